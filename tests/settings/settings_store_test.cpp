// The settings store against an in-memory key-value store: the first run,
// reading stored texts back into an engine's real settings and rewriting
// them in their canonical forms, values that are skipped and left in place,
// and a store that refuses keys, fails writes or never ends its values.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "tests/settings/engine_owner.h"
#include "tests/settings/fake_store.h"

namespace {

using pd_test::EngineOwner;
using pd_test::FakeStore;
using pd_test::kNewEngineTexts;
using pd_test::kPrimaryScreen;
using pd_test::kPrimaryScreenTexts;
using pd_test::SettingPairs;
using pd_test::other_value;
using pd_test::StoredValue;
using pd_test::string_value;
using pd_test::with_texts;
using Op = FakeStore::Op;
using pd_test::ValueKind;

const std::string kKeyPath = "Software\\Quelmir\\Pellidrift";

std::vector<Op> repeated(Op op, std::size_t n) { return std::vector<Op>(n, op); }

std::vector<Op> concat(std::initializer_list<std::vector<Op>> parts) {
    std::vector<Op> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The (name, text) pairs of a run of writes.
SettingPairs written(const std::vector<FakeStore::Call>& writes) {
    SettingPairs out;
    for (const auto& c : writes) out.emplace_back(c.text, c.bytes);
    return out;
}

class SettingsStore : public ::testing::Test {
protected:
    void TearDown() override { expect_handles_closed(); }

    void expect_handles_closed() {
        EXPECT_TRUE(store.open_keys.empty()) << "a key was not closed";
        EXPECT_EQ(store.bad_key_uses, 0) << "a call used a key that was not open";
    }

    // The key holds exactly the thirteen settings as texts (with the zero the
    // fake stores after a text), and besides them exactly `others`, byte for
    // byte.
    void expect_key_holds(const SettingPairs& settings, const std::vector<StoredValue>& others = {}) {
        const std::vector<StoredValue>* values = store.find_key(kKeyPath);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), settings.size() + others.size());
        for (const auto& [name, text] : settings) {
            const StoredValue* v = FakeStore::find_value(*values, name);
            ASSERT_NE(v, nullptr) << name;
            EXPECT_EQ(v->kind, ValueKind::text) << name;
            EXPECT_EQ(v->bytes, text + '\0') << name;
        }
        for (const StoredValue& other : others) {
            const StoredValue* v = FakeStore::find_value(*values, other.name);
            ASSERT_NE(v, nullptr) << other.name.substr(0, 40);
            EXPECT_EQ(*v, other) << other.name.substr(0, 40);
        }
    }

    FakeStore store;
    EngineOwner owner;
};

TEST_F(SettingsStore, FirstRunStoresTheScreenDefaultsReadsThemBackAndStoresThemAgain) {
    load_settings(owner, store, kPrimaryScreen);

    EXPECT_EQ(store.ops(), concat({{Op::open_reading, Op::open_writing},
                                   repeated(Op::write, 13),
                                   {Op::close, Op::open_reading},
                                   repeated(Op::read, 14),
                                   {Op::close, Op::open_writing},
                                   repeated(Op::write, 13),
                                   {Op::close}}));
    for (const auto& c : store.calls_of(Op::open_reading)) EXPECT_EQ(c.text, kKeyPath);
    for (const auto& c : store.calls_of(Op::open_writing)) EXPECT_EQ(c.text, kKeyPath);
    const auto reads = store.calls_of(Op::read);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].number, i);
        EXPECT_EQ(reads[i].name_offered, 1023u);
        EXPECT_EQ(reads[i].text_offered, 1023u);
    }
    EXPECT_EQ(reads.back().outcome, StoreOutcome::no_more_values);

    const auto sets = store.calls_of(Op::write);
    EXPECT_EQ(written({sets.begin(), sets.begin() + 13}), kPrimaryScreenTexts);
    EXPECT_EQ(written({sets.begin() + 13, sets.end()}), kPrimaryScreenTexts);

    ASSERT_EQ(owner.areas.size(), 1u);
    EXPECT_EQ(owner.areas[0].right, 1024);
    EXPECT_EQ(owner.areas[0].bottom, 768);
    EXPECT_EQ(owner.applied, kPrimaryScreenTexts);  // read back in the order stored
    EXPECT_EQ(owner.texts(), kPrimaryScreenTexts);
    expect_key_holds(kPrimaryScreenTexts);
}

struct StoredCase {
    const char* what;
    std::vector<StoredValue> stored;  // the key's values before the load, in order
    SettingPairs changes;             // settings that differ from a new engine's afterwards
    std::vector<StoredValue> left;    // values other than the thirteen, unchanged afterwards
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const StoredValue kForeignText = string_value("colour_scheme", "dark");
const StoredValue kForeignBinary = other_value("blob", std::string("\x01\x00\xff", 3));

const std::vector<StoredCase> kStoredCases = {
    {"lenient integer", {string_value("dot_num", "  42abc")}, {{"dot_num", "42"}}, {}},
    {"double with exponent", {string_value("radius1", "1e2")}, {{"radius1", "100.000000"}}, {}},
    {"negative integer's unsigned text", {string_value("dot_num", "4294967291")}, {{"dot_num", "4294967291"}}, {}},
    {"double rounded to six decimals", {string_value("spri", "12.3456789")}, {{"spri", "12.345679"}}, {}},
    {"text that is no number", {string_value("maxstartspd", "fast")}, {{"maxstartspd", "0.000000"}}, {}},
    {"empty text", {{"targetfps", ValueKind::text, ""}}, {{"targetfps", "0"}}, {}},
    {"engine's own settings", {string_value("showcpu", "1"), string_value("showfps", "-1"),
                               string_value("targetfps", "30")},
     {{"targetfps", "30"}, {"showfps", "-1"}, {"showcpu", "1"}}, {}},
    {"all thirteen", {string_value("maxstartspd", "9"), string_value("minstartspd", "8"),
                      string_value("spri", "7"), string_value("sott", "6"), string_value("radius2", "5"),
                      string_value("radius1", "4"), string_value("color2", "3"), string_value("color1", "2"),
                      string_value("dot_size", "1"), string_value("dot_num", "0"), string_value("showcpu", "12"),
                      string_value("showfps", "11"), string_value("targetfps", "10")},
     {{"targetfps", "10"}, {"showfps", "11"}, {"showcpu", "12"}, {"dot_num", "0"}, {"dot_size", "1"},
      {"color1", "2"}, {"color2", "3"}, {"radius1", "4.000000"}, {"radius2", "5.000000"},
      {"sott", "6.000000"}, {"spri", "7.000000"}, {"minstartspd", "8.000000"}, {"maxstartspd", "9.000000"}},
     {}},
    // The store's names ignore case: these are the settings' own values,
    // applied, and the closing save writes into them.
    {"names in other letter cases",
     {string_value("TargetFPS", "30"), string_value("DOT_NUM", "7"), string_value("Radius1", "1e2"),
      string_value("ShowCpu", "1")},
     {{"targetfps", "30"}, {"dot_num", "7"}, {"radius1", "100.000000"}, {"showcpu", "1"}}, {}},
    {"a number of another kind", {other_value("targetfps", std::string("\x1e\0\0\0", 4))}, {}, {}},
    {"a text of another kind", {other_value("dot_num", std::string("7\0", 2))}, {}, {}},
    {"foreign values", {kForeignText, kForeignBinary, string_value("dot_size", "3")}, {{"dot_size", "3"}},
     {kForeignText, kForeignBinary}},
    {"2000-character text", {string_value("dot_num", repeat('7', 2000))}, {}, {}},
    {"1023 bytes fit", {{"dot_num", ValueKind::text, "7" + repeat(' ', 1021) + '\0'}}, {{"dot_num", "7"}}, {}},
    {"1024 bytes do not", {{"dot_num", ValueKind::text, "7" + repeat(' ', 1022) + '\0'}}, {}, {}},
    {"too long foreign values stay",
     {string_value(repeat('n', 1500), "1"), string_value("notes", repeat('x', 2000)), string_value("dot_num", "9")},
     {{"dot_num", "9"}},
     {string_value(repeat('n', 1500), "1"), string_value("notes", repeat('x', 2000))}},
    // Texts stored without their zero end at their length, not at bytes an
    // earlier, longer value left behind.
    {"text without zero", {string_value("zz", "123456789"), {"dot_num", ValueKind::text, "42"}},
     {{"dot_num", "42"}}, {string_value("zz", "123456789")}},
};

TEST_F(SettingsStore, StoredTextsAreAppliedAndRewrittenCanonically) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.what);
        store = FakeStore();
        store.store(kKeyPath, c.stored);
        EngineOwner fresh;

        load_settings(fresh, store, kPrimaryScreen);

        EXPECT_TRUE(fresh.areas.empty()) << "an existing key must not bring the screen defaults";
        const SettingPairs want = with_texts(kNewEngineTexts, c.changes);
        EXPECT_EQ(fresh.texts(), want);
        expect_key_holds(want, c.left);
        EXPECT_EQ(store.calls_of(Op::read).size(), c.stored.size() + 1);
        expect_handles_closed();
    }
}

TEST_F(SettingsStore, OnlyReadableStringValuesReachTheOwner) {
    store.store(kKeyPath, {string_value("TargetFPS", "30"),
                           string_value("showfps", repeat('1', 1023)),
                           string_value(repeat('n', 1023), "1"),
                           string_value(repeat('n', 1022), "2"),
                           string_value("colour_scheme", "dark"),
                           other_value("dot_num", std::string("\x1e\0\0\0", 4))});
    load_settings(owner, store, kPrimaryScreen);
    // A setting's name reaches the owner in the owner's spelling; unknown
    // names go to the owner as they are, and it ignores them.
    EXPECT_EQ(owner.applied,
              (SettingPairs{{"targetfps", "30"}, {repeat('n', 1022), "2"}, {"colour_scheme", "dark"}}));
}

TEST_F(SettingsStore, SettingsStoredUnderOtherSpellingsKeepTheirValueAndSpelling) {
    store.store(kKeyPath, {string_value("TargetFPS", "30"), string_value("Dot_Num", "7"), kForeignText});
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first load" : "second load");
        EngineOwner fresh;
        load_settings(fresh, store, kPrimaryScreen);
        EXPECT_EQ(fresh.texts(), with_texts(kNewEngineTexts, {{"targetfps", "30"}, {"dot_num", "7"}}));
        const std::vector<StoredValue>& values = *store.find_key(kKeyPath);
        ASSERT_EQ(values.size(), 14u);
        EXPECT_EQ(values[0], string_value("TargetFPS", "30"));
        EXPECT_EQ(values[1], string_value("Dot_Num", "7"));
        EXPECT_EQ(values[2], kForeignText);
    }
}

TEST(FakeStoreNames, OneValuePerNameInAnyLetterCaseFirstSpellingKept) {
    FakeStore store;
    store.store(kKeyPath, {string_value("TargetFPS", "1"), string_value("targetfps", "2"), string_value("x", "3")});
    EXPECT_EQ(store.key(kKeyPath), (std::vector<StoredValue>{string_value("TargetFPS", "1"), string_value("x", "3")}));
    StoreKey key = nullptr;
    ASSERT_EQ(store.open_for_writing("software\\QUELMIR\\pellidrift", &key), StoreOutcome::done);
    store.write_text(key, "TARGETFPS", "4");
    store.write_text(key, "X", "5");
    store.close(key);
    EXPECT_EQ(store.key(kKeyPath), (std::vector<StoredValue>{string_value("TargetFPS", "4"), string_value("x", "5")}));
}

TEST(ValueNames, CompareWithoutRegardToAsciiLetterCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"targetfps", "targetfps", true}, {"targetfps", "TargetFPS", true}, {"DOT_NUM", "dot_num", true},
        {"dot_num", "dot_nu", false},     {"dot_nu", "dot_num", false},     {"", "", true},
        {"", "a", false},                 {"dot_num", "dot-num", false},    {"a@", "A`", false},
        {"[", "{", false},                {"radius1", "RADIUS1", true},     {"\xc9", "\xe9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(value_names_equal(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(SettingsStore, MissingValuesKeepWhatTheOwnerHeld) {
    owner.set_setting("radius2", "7.5");
    owner.set_setting("showfps", "1");
    store.store(kKeyPath, {string_value("dot_num", "7")});

    load_settings(owner, store, kPrimaryScreen);

    EXPECT_TRUE(owner.areas.empty());
    const SettingPairs want = with_texts(kNewEngineTexts, {{"dot_num", "7"}, {"radius2", "7.500000"}, {"showfps", "1"}});
    EXPECT_EQ(owner.texts(), want);
    expect_key_holds(want);
}

struct RoundTripCase {
    const char* name;
    const char* entered;
    const char* stored;
};

TEST_F(SettingsStore, EnteredTextsAreStoredCanonicallyAndReadBack) {
    const RoundTripCase cases[] = {
        {"dot_num", "-5", "4294967291"},
        {"color1", "-1", "4294967295"},
        {"targetfps", "-12", "-12"},
        {"radius1", "12.3456789", "12.345679"},
        {"sott", "0.0000004", "0.000000"},
        {"minstartspd", "-0.5", "-0.500000"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        store = FakeStore();
        EngineOwner editing;
        editing.set_setting(c.name, c.entered);
        save_settings(editing, store);
        const StoredValue* v = FakeStore::find_value(*store.find_key(kKeyPath), c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->bytes, std::string(c.stored) + '\0');

        EngineOwner reading;
        load_settings(reading, store, kPrimaryScreen);
        EXPECT_EQ(reading.text_of(c.name), c.stored);
        expect_handles_closed();
    }
}

TEST_F(SettingsStore, NegativeAndTinyValuesReadBackAsTheSameNumbers) {
    owner.set_setting("dot_num", "-5");
    owner.set_setting("sott", "0.0000004");
    save_settings(owner, store);
    EngineOwner reading;
    load_settings(reading, store, kPrimaryScreen);
    EXPECT_EQ(reading.field.params.dot_num, -5);
    EXPECT_EQ(reading.field.params.sott, 0.0);
}

TEST_F(SettingsStore, ForeignValuesSurviveRepeatedLoadsAndSaves) {
    store.store(kKeyPath, {kForeignText, kForeignBinary});
    for (int i = 0; i < 3; ++i) {
        load_settings(owner, store, kPrimaryScreen);
        save_settings(owner, store);
    }
    expect_key_holds(kNewEngineTexts, {kForeignText, kForeignBinary});
}

struct RefusalCase {
    const char* what;
    bool refuse_open;
    bool refuse_create;
    std::vector<Op> ops;
    bool values_written;
};

TEST_F(SettingsStore, FirstRunWithoutAReadableKeyEndsWithTheScreenDefaults) {
    const RefusalCase cases[] = {
        {"neither open nor create", true, true, {Op::open_reading, Op::open_writing, Op::open_reading, Op::open_writing}, false},
        {"create but never open", true, false,
         concat({{Op::open_reading, Op::open_writing}, repeated(Op::write, 13), {Op::close, Op::open_reading, Op::open_writing},
                 repeated(Op::write, 13), {Op::close}}),
         true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        store = FakeStore();
        store.refuse_open_for_reading = c.refuse_open;
        store.refuse_open_for_writing = c.refuse_create;
        EngineOwner fresh;

        load_settings(fresh, store, kPrimaryScreen);

        EXPECT_EQ(store.ops(), c.ops);
        EXPECT_TRUE(fresh.applied.empty());
        EXPECT_EQ(fresh.areas.size(), 1u);
        EXPECT_EQ(fresh.texts(), kPrimaryScreenTexts);
        if (c.values_written) expect_key_holds(kPrimaryScreenTexts);
        else EXPECT_EQ(store.find_key(kKeyPath), nullptr);
        expect_handles_closed();
    }
}

TEST_F(SettingsStore, LoadWithAKeyThatCannotBeWrittenStillApplies) {
    store.store(kKeyPath, {string_value("dot_num", "7")});
    store.refuse_open_for_writing = true;
    load_settings(owner, store, kPrimaryScreen);
    EXPECT_EQ(store.ops(), (std::vector<Op>{Op::open_reading, Op::read, Op::read, Op::close, Op::open_writing}));
    EXPECT_EQ(owner.text_of("dot_num"), "7");
    EXPECT_EQ(store.find_key(kKeyPath)->size(), 1u);
}

TEST_F(SettingsStore, SaveWithoutAKeyWritesNothing) {
    store.refuse_open_for_writing = true;
    save_settings(owner, store);
    EXPECT_EQ(store.ops(), std::vector<Op>{Op::open_writing});
    EXPECT_EQ(store.find_key(kKeyPath), nullptr);
}

TEST_F(SettingsStore, FailedWritesDoNotStopTheOthers) {
    store.failing_writes = {0, 5, 12};
    save_settings(owner, store);
    EXPECT_EQ(store.ops(), concat({{Op::open_writing}, repeated(Op::write, 13), {Op::close}}));
    SettingPairs survivors;
    for (std::size_t i = 0; i < kNewEngineTexts.size(); ++i)
        if (store.failing_writes.count(i) == 0) survivors.push_back(kNewEngineTexts[i]);
    expect_key_holds(survivors);
}

// A store whose values never end: the load looks at as many indices as the
// store states, each once, and still ends with its save.
TEST_F(SettingsStore, ValuesThatNeverEndAreCutOffAtTheStatedBound) {
    struct Endless {
        const char* what;
        FakeStore::ReadHook hook;
        SettingPairs changes;
    };
    const Endless cases[] = {
        {"every index too long", [](uint32_t, ValueBuffer&, ValueBuffer&) { return StoreOutcome::too_long; }, {}},
        {"every index unreadable", [](uint32_t, ValueBuffer&, ValueBuffer&) { return StoreOutcome::unreadable; }, {}},
        {"every index of another kind", [](uint32_t, ValueBuffer&, ValueBuffer&) { return StoreOutcome::other_kind; },
         {}},
        {"every index the same value",
         [](uint32_t, ValueBuffer& name, ValueBuffer& text) {
             std::memcpy(name.bytes, "dot_num", 8);
             name.length = 7;
             std::memcpy(text.bytes, "7", 2);
             text.length = 2;
             return StoreOutcome::done;
         },
         {{"dot_num", "7"}}},
    };
    for (const Endless& c : cases) {
        SCOPED_TRACE(c.what);
        store = FakeStore();
        store.key(kKeyPath);
        store.read_hook = c.hook;
        EngineOwner fresh;

        load_settings(fresh, store, kPrimaryScreen);

        const auto reads = store.calls_of(Op::read);
        ASSERT_EQ(reads.size(), store.limit);
        EXPECT_EQ(reads.front().number, 0u);
        EXPECT_EQ(reads.back().number, store.limit - 1);
        EXPECT_EQ(fresh.texts(), with_texts(kNewEngineTexts, c.changes));
        EXPECT_EQ(store.calls_of(Op::write).size(), 13u);
        expect_handles_closed();
    }
}

// A source that states how many values it holds is enumerated that far,
// past any bound of the load's own, and no further.
TEST_F(SettingsStore, ASourceThatStatesItsCountIsEnumeratedToTheEnd) {
    store.limit = 100000;
    store.key(kKeyPath);
    // Every index a foreign value, the last one a setting.
    store.read_hook = [](uint32_t index, ValueBuffer& name, ValueBuffer& text) {
        const char* own = index == 99999 ? "dot_num" : "foreign";
        std::memcpy(name.bytes, own, 8);
        name.length = 7;
        std::memcpy(text.bytes, "77", 3);
        text.length = 3;
        return StoreOutcome::done;
    };
    load_settings(owner, store, kPrimaryScreen);
    const auto reads = store.calls_of(Op::read);
    ASSERT_EQ(reads.size(), 100000u);
    EXPECT_EQ(reads.back().number, 99999u);
    EXPECT_EQ(owner.texts(), with_texts(kNewEngineTexts, {{"dot_num", "77"}}));
    EXPECT_TRUE(store.open_keys.empty());
}

// A source that writes no zeros, or claims more than it was offered: name
// and text end at the returned lengths, cut at the offered capacity, with
// the zero inside the buffers.
TEST_F(SettingsStore, TextsEndAtTheReturnedLengthsWithinTheCapacity) {
    struct Hostile {
        const char* what;
        uint32_t name_length;
        uint32_t text_length;
        std::string applied_name;
        std::string applied_text;
        const char* dot_num;
    };
    const Hostile cases[] = {
        {"exact lengths, no zeros", 7, 4, "dot_num", "  42", "42"},
        {"lengths beyond the buffers", 0xFFFFFFFFu, 0xFFFFFFFFu, "dot_num" + repeat('n', 1016),
         "  42" + repeat('9', 1019), "50"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        store = FakeStore();
        store.key(kKeyPath);
        store.read_hook = [&c](uint32_t index, ValueBuffer& name, ValueBuffer& text) {
            if (index > 0) return StoreOutcome::no_more_values;
            std::memset(name.bytes, 'n', name.capacity);
            std::memcpy(name.bytes, "dot_num", 7);
            std::memset(text.bytes, '9', text.capacity);
            std::memcpy(text.bytes, "  42", 4);
            name.length = c.name_length;
            text.length = c.text_length;
            return StoreOutcome::done;
        };
        EngineOwner fresh;
        load_settings(fresh, store, kPrimaryScreen);
        EXPECT_EQ(fresh.applied, (SettingPairs{{c.applied_name, c.applied_text}}));
        EXPECT_EQ(fresh.text_of("dot_num"), c.dot_num);
        expect_handles_closed();
    }
}

}  // namespace
