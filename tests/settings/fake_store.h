#pragma once
// An in-memory settings place that records every call and can refuse to be
// read or written, fail chosen writes and stand in for a source of values
// of any size.
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_place.h"
#include "tests/common/recorded_calls.h"

namespace pd_test {

struct StoredText {
    std::string name;
    std::string text;
    bool operator==(const StoredText&) const = default;
};

// Names are compared without regard to ASCII letter case, as a place's are;
// a write to an existing value keeps its name as first written.
class FakeStore final : public SettingsPlace {
public:
    enum class Op { visit, begin_writing, write, end_writing };

    struct Call {
        Op op;
        std::string name;  // write: the value's name
        std::string text;  // write: the text written
        StoreOutcome outcome = StoreOutcome::done;
        std::size_t visited = 0;  // visit: the pairs handed to the visitor
    };

    // Hands pairs to the visitor in place of the stored texts, once the
    // place holds settings.
    using VisitHook = std::function<void(SettingVisitor visitor, void* context)>;

    bool refuse_visit = false;    // a visit is denied
    bool refuse_writing = false;  // begin_writing is denied
    std::set<std::size_t> failing_writes;  // ordinals (0-based, over the fake's life) of writes that fail
    VisitHook visit_hook;

    std::vector<Call> calls;
    bool writing = false;
    int bad_uses = 0;  // writes outside writing, ends without a beginning, a beginning while writing

    // The stored texts; null while the place holds no settings.
    const std::vector<StoredText>* held() const { return values_ ? &*values_ : nullptr; }

    // Gives the place these texts, as a place holds them: one per name in
    // any letter case, the first spelling and text kept. No texts at all is
    // a place that holds settings, none of them given.
    void store(const std::vector<StoredText>& values) {
        values_.emplace();
        for (const StoredText& v : values)
            if (find_value(*values_, v.name) == nullptr) values_->push_back(v);
    }

    static const StoredText* find_value(const std::vector<StoredText>& values, const std::string& name) {
        return find_named(values, name);
    }

    std::vector<Op> ops() const { return ops_of(calls); }
    std::vector<Call> calls_of(Op op) const { return calls_with(calls, op); }

    StoreOutcome visit(SettingVisitor visitor, void* context) override {
        Call call{Op::visit, {}, {}, StoreOutcome::done, 0};
        if (refuse_visit) {
            call.outcome = StoreOutcome::denied;
        } else if (!values_) {
            call.outcome = StoreOutcome::absent;
        } else {
            Counted counted{visitor, context, 0};
            const auto counting = [](const char* name, const char* text, void* counted_context) {
                auto* c = static_cast<Counted*>(counted_context);
                ++c->visited;
                c->visitor(name, text, c->context);
            };
            if (visit_hook) {
                visit_hook(counting, &counted);
            } else {
                // What is visited is what was held when the visit began.
                const std::vector<StoredText> values = *values_;
                for (const StoredText& v : values) counting(v.name.c_str(), v.text.c_str(), &counted);
            }
            call.visited = counted.visited;
        }
        calls.push_back(call);
        return call.outcome;
    }

    StoreOutcome begin_writing() override {
        Call call{Op::begin_writing, {}, {}, StoreOutcome::done, 0};
        if (writing) ++bad_uses;
        if (refuse_writing) {
            call.outcome = StoreOutcome::denied;
        } else {
            if (!values_) values_.emplace();
            writing = true;
        }
        calls.push_back(call);
        return call.outcome;
    }

    StoreOutcome write(const char* name, const char* text) override {
        const std::size_t ordinal = calls_of(Op::write).size();
        Call call{Op::write, name, text, StoreOutcome::done, 0};
        if (!writing) {
            ++bad_uses;
            call.outcome = StoreOutcome::unreadable;
        } else if (failing_writes.count(ordinal) != 0) {
            call.outcome = StoreOutcome::denied;
        } else {
            StoredText* found = find_named(*values_, name);
            if (found == nullptr)
                values_->push_back({name, text});
            else
                found->text = text;
        }
        calls.push_back(call);
        return call.outcome;
    }

    void end_writing() override {
        if (!writing) ++bad_uses;
        writing = false;
        calls.push_back({Op::end_writing, {}, {}, StoreOutcome::done, 0});
    }

private:
    struct Counted {
        SettingVisitor visitor;
        void* context;
        std::size_t visited;
    };

    std::optional<std::vector<StoredText>> values_;
};

}  // namespace pd_test
