#pragma once
// An in-memory key-value store that records every call and can refuse keys,
// fail chosen writes and stand in for a hostile source of values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/key_value_store.h"

namespace pd_test {

enum class ValueKind { text, other };

struct StoredValue {
    std::string name;
    ValueKind kind;
    std::string bytes;  // raw data, any zero bytes included
    bool operator==(const StoredValue&) const = default;
};

// A text as the store writes it: its bytes and a zero.
inline StoredValue string_value(const std::string& name, const std::string& text) {
    return {name, ValueKind::text, text + '\0'};
}

inline StoredValue other_value(const std::string& name, const std::string& bytes) {
    return {name, ValueKind::other, bytes};
}

// Names of keys and values are compared without regard to ASCII letter case,
// as the store does; a write to an existing value keeps its name as first
// written.
inline bool same_value_name(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

class FakeStore : public KeyValueStore {
public:
    enum class Op { open_reading, open_writing, read, write, close };

    struct Call {
        Op op;
        std::string text;           // opens: key path; write: value name
        uint32_t number = 0;        // read: index
        uint32_t name_offered = 0;  // read: capacities offered
        uint32_t text_offered = 0;
        std::string bytes;          // write: the text written
        StoreOutcome outcome = StoreOutcome::done;
    };

    // Answers a read in place of the stored values (arguments as for
    // read_value, after the key check).
    using ReadHook = std::function<StoreOutcome(uint32_t index, ValueBuffer& name, ValueBuffer& text)>;

    bool refuse_open_for_writing = false;
    bool refuse_open_for_reading = false;
    std::set<std::size_t> failing_writes;  // ordinals (0-based, over the fake's life) of writes that fail
    ReadHook read_hook;
    uint32_t limit = 4096;  // the enumeration bound it states

    std::vector<Call> calls;
    std::map<uintptr_t, std::pair<std::string, bool>> open_keys;  // key -> (path, opened for writing)
    int bad_key_uses = 0;

    const std::vector<StoredValue>* find_key(const std::string& path) const {
        for (const auto& [held_path, values] : keys_)
            if (same_value_name(held_path, path)) return &values;
        return nullptr;
    }

    // The key's values, the key made empty if it is missing.
    const std::vector<StoredValue>& key(const std::string& path) { return values_of(path); }

    // Gives the key these values, as a store holds them: one value per name
    // in any letter case, the first spelling and data kept.
    void store(const std::string& path, const std::vector<StoredValue>& values) {
        std::vector<StoredValue>& held = values_of(path);
        held.clear();
        for (const StoredValue& v : values)
            if (find_value(held, v.name) == nullptr) held.push_back(v);
    }

    static const StoredValue* find_value(const std::vector<StoredValue>& values, const std::string& name) {
        for (const StoredValue& v : values)
            if (same_value_name(v.name, name)) return &v;
        return nullptr;
    }

    std::vector<Op> ops() const {
        std::vector<Op> out;
        for (const Call& c : calls) out.push_back(c.op);
        return out;
    }

    std::vector<Call> calls_of(Op op) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }

    StoreOutcome open_for_writing(const char* path, StoreKey* out) override {
        *out = nullptr;
        StoreOutcome outcome = StoreOutcome::denied;
        if (!refuse_open_for_writing) {
            values_of(path);
            *out = new_key(path, true);
            outcome = StoreOutcome::done;
        }
        calls.push_back({Op::open_writing, path, 0, 0, 0, {}, outcome});
        return outcome;
    }

    StoreOutcome open_for_reading(const char* path, StoreKey* out) override {
        *out = nullptr;
        StoreOutcome outcome = refuse_open_for_reading ? StoreOutcome::denied : StoreOutcome::absent;
        if (!refuse_open_for_reading && find_key(path) != nullptr) {
            *out = new_key(path, false);
            outcome = StoreOutcome::done;
        }
        calls.push_back({Op::open_reading, path, 0, 0, 0, {}, outcome});
        return outcome;
    }

    StoreOutcome read_value(StoreKey key, uint32_t index, ValueBuffer& name, ValueBuffer& text) override {
        Call call{Op::read, {}, index, name.capacity, text.capacity, {}, StoreOutcome::done};
        call.outcome = read(key, index, name, text);
        calls.push_back(call);
        return call.outcome;
    }

    StoreOutcome write_text(StoreKey key, const char* name, const char* text) override {
        const std::size_t ordinal = calls_of(Op::write).size();
        Call call{Op::write, name, 0, 0, 0, text, StoreOutcome::done};
        const auto it = open_keys.find(reinterpret_cast<uintptr_t>(key));
        if (it == open_keys.end()) {
            ++bad_key_uses;
            call.outcome = StoreOutcome::unreadable;
        } else if (!it->second.second || failing_writes.count(ordinal) != 0) {
            call.outcome = StoreOutcome::denied;
        } else {
            std::vector<StoredValue>& values = values_of(it->second.first);
            auto found = std::find_if(values.begin(), values.end(),
                                      [&](const StoredValue& v) { return same_value_name(v.name, name); });
            if (found == values.end())
                values.push_back(string_value(name, text));
            else
                *found = string_value(found->name, text);
        }
        calls.push_back(call);
        return call.outcome;
    }

    void close(StoreKey key) override {
        if (open_keys.erase(reinterpret_cast<uintptr_t>(key)) == 0) ++bad_key_uses;
        calls.push_back({Op::close, {}, 0, 0, 0, {}, StoreOutcome::done});
    }

    uint32_t enumeration_limit() const override { return limit; }

private:
    std::vector<StoredValue>& values_of(const std::string& path) {
        for (auto& [held_path, values] : keys_)
            if (same_value_name(held_path, path)) return values;
        keys_.emplace_back(path, std::vector<StoredValue>{});
        return keys_.back().second;
    }

    StoreKey new_key(const std::string& path, bool writing) {
        const uintptr_t key = next_key_++;
        open_keys[key] = {path, writing};
        return reinterpret_cast<StoreKey>(key);
    }

    StoreOutcome read(StoreKey key, uint32_t index, ValueBuffer& name, ValueBuffer& text) {
        const auto it = open_keys.find(reinterpret_cast<uintptr_t>(key));
        if (it == open_keys.end()) {
            ++bad_key_uses;
            return StoreOutcome::unreadable;
        }
        if (read_hook) return read_hook(index, name, text);
        const std::vector<StoredValue>& values = values_of(it->second.first);
        if (index >= values.size()) return StoreOutcome::no_more_values;
        const StoredValue& v = values[index];
        if (v.name.size() + 1 > name.capacity || v.bytes.size() > text.capacity) {
            // The buffers say nothing after a failure: leave something in
            // them that must not be taken for a value.
            std::memset(name.bytes, 'N', name.capacity);
            std::memset(text.bytes, '9', text.capacity);
            name.length = name.capacity;
            text.length = static_cast<uint32_t>(std::max<std::size_t>(v.bytes.size(), text.capacity));
            return StoreOutcome::too_long;
        }
        std::memcpy(name.bytes, v.name.c_str(), v.name.size() + 1);
        name.length = static_cast<uint32_t>(v.name.size());
        std::memcpy(text.bytes, v.bytes.data(), v.bytes.size());
        text.length = static_cast<uint32_t>(v.bytes.size());
        return v.kind == ValueKind::text ? StoreOutcome::done : StoreOutcome::other_kind;
    }

    // Key path -> its values in the store's order.
    std::vector<std::pair<std::string, std::vector<StoredValue>>> keys_;
    uintptr_t next_key_ = 0x1000;
};

}  // namespace pd_test
