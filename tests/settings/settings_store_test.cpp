// The settings store against an in-memory settings place: the first run,
// reading stored texts back into an engine's real settings and rewriting
// them in their canonical forms, foreign texts left in place, and a place
// that refuses to be read or written, fails writes or holds any number of
// values. What a place skips (values of other kinds, too long, unreadable)
// is the place's own: the registry's is tested in
// win32_registry_store_test.cpp, the settings file's and the page's storage
// in their own tests.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "tests/settings/engine_owner.h"
#include "tests/settings/fake_store.h"

namespace {

using pd_test::concat;
using pd_test::EngineOwner;
using pd_test::FakeStore;
using pd_test::kNewEngineTexts;
using pd_test::kPrimaryScreenTexts;
using pd_test::repeated;
using pd_test::SettingPairs;
using pd_test::StoredText;
using pd_test::with_texts;
using Op = FakeStore::Op;

// The (name, text) pairs of a run of writes.
SettingPairs written(const std::vector<FakeStore::Call>& writes) {
    SettingPairs out;
    for (const auto& c : writes) out.emplace_back(c.name, c.text);
    return out;
}

class SettingsStore : public ::testing::Test {
protected:
    void TearDown() override { expect_writing_ended(); }

    void expect_writing_ended() {
        EXPECT_FALSE(store.writing) << "a writing was not ended";
        EXPECT_EQ(store.bad_uses, 0) << "a write outside writing, or an end without a beginning";
    }

    // The place holds exactly the thirteen settings' texts, and besides
    // them exactly `others`.
    void expect_place_holds(const SettingPairs& settings, const std::vector<StoredText>& others = {}) {
        const std::vector<StoredText>* values = store.held();
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), settings.size() + others.size());
        for (const auto& [name, text] : settings) {
            const StoredText* v = FakeStore::find_value(*values, name);
            ASSERT_NE(v, nullptr) << name;
            EXPECT_EQ(v->text, text) << name;
        }
        for (const StoredText& other : others) {
            const StoredText* v = FakeStore::find_value(*values, other.name);
            ASSERT_NE(v, nullptr) << other.name.substr(0, 40);
            EXPECT_EQ(*v, other) << other.name.substr(0, 40);
        }
    }

    FakeStore store;
    EngineOwner owner;
};

TEST_F(SettingsStore, FirstRunStoresTheScreenDefaultsReadsThemBackAndStoresThemAgain) {
    load_settings(owner, store);

    EXPECT_EQ(store.ops(), concat({{Op::visit, Op::begin_writing},
                                   repeated(Op::write, 13),
                                   {Op::end_writing, Op::visit, Op::begin_writing},
                                   repeated(Op::write, 13),
                                   {Op::end_writing}}));
    const auto visits = store.calls_of(Op::visit);
    EXPECT_EQ(visits[0].outcome, StoreOutcome::absent);
    EXPECT_EQ(visits[1].outcome, StoreOutcome::done);
    EXPECT_EQ(visits[1].visited, 13u);

    const auto sets = store.calls_of(Op::write);
    EXPECT_EQ(written({sets.begin(), sets.begin() + 13}), kPrimaryScreenTexts);
    EXPECT_EQ(written({sets.begin() + 13, sets.end()}), kPrimaryScreenTexts);

    ASSERT_EQ(owner.areas.size(), 1u);
    EXPECT_EQ(owner.areas[0].right, 1024);
    EXPECT_EQ(owner.areas[0].bottom, 768);
    EXPECT_EQ(owner.applied, kPrimaryScreenTexts);  // read back in the order stored
    EXPECT_EQ(owner.texts(), kPrimaryScreenTexts);
    expect_place_holds(kPrimaryScreenTexts);
}

struct StoredCase {
    const char* what;
    std::vector<StoredText> stored;  // the place's texts before the load, in order
    SettingPairs changes;            // settings that differ from a new engine's afterwards
    std::vector<StoredText> left;    // texts other than the thirteen, unchanged afterwards
};

const StoredText kForeignText{"colour_scheme", "dark"};

const std::vector<StoredCase> kStoredCases = {
    {"lenient integer", {{"dot_num", "  42abc"}}, {{"dot_num", "42"}}, {}},
    {"double with exponent", {{"radius1", "1e2"}}, {{"radius1", "100.000000"}}, {}},
    {"negative integer's unsigned text", {{"dot_num", "4294967291"}}, {{"dot_num", "4294967291"}}, {}},
    {"double rounded to six decimals", {{"spri", "12.3456789"}}, {{"spri", "12.345679"}}, {}},
    {"text that is no number", {{"maxstartspd", "fast"}}, {{"maxstartspd", "0.000000"}}, {}},
    {"empty text", {{"targetfps", ""}}, {{"targetfps", "0"}}, {}},
    {"engine's own settings", {{"showcpu", "1"}, {"showfps", "-1"}, {"targetfps", "30"}},
     {{"targetfps", "30"}, {"showfps", "-1"}, {"showcpu", "1"}}, {}},
    {"all thirteen", {{"maxstartspd", "9"}, {"minstartspd", "8"}, {"spri", "7"}, {"sott", "6"}, {"radius2", "5"},
                      {"radius1", "4"}, {"color2", "3"}, {"color1", "2"}, {"dot_size", "1"}, {"dot_num", "0"},
                      {"showcpu", "12"}, {"showfps", "11"}, {"targetfps", "10"}},
     {{"targetfps", "10"}, {"showfps", "11"}, {"showcpu", "12"}, {"dot_num", "0"}, {"dot_size", "1"},
      {"color1", "2"}, {"color2", "3"}, {"radius1", "4.000000"}, {"radius2", "5.000000"},
      {"sott", "6.000000"}, {"spri", "7.000000"}, {"minstartspd", "8.000000"}, {"maxstartspd", "9.000000"}},
     {}},
    // The place's names ignore case: these are the settings' own values,
    // applied, and the closing save writes into them.
    {"names in other letter cases",
     {{"TargetFPS", "30"}, {"DOT_NUM", "7"}, {"Radius1", "1e2"}, {"ShowCpu", "1"}},
     {{"targetfps", "30"}, {"dot_num", "7"}, {"radius1", "100.000000"}, {"showcpu", "1"}}, {}},
    {"foreign texts", {kForeignText, {"dot_size", "3"}}, {{"dot_size", "3"}}, {kForeignText}},
};

TEST_F(SettingsStore, StoredTextsAreAppliedAndRewrittenCanonically) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.what);
        store = FakeStore();
        store.store(c.stored);
        EngineOwner fresh;

        load_settings(fresh, store);

        EXPECT_TRUE(fresh.areas.empty()) << "stored settings must not bring the screen defaults";
        const SettingPairs want = with_texts(kNewEngineTexts, c.changes);
        EXPECT_EQ(fresh.texts(), want);
        expect_place_holds(want, c.left);
        EXPECT_EQ(store.ops(), concat({{Op::visit, Op::begin_writing}, repeated(Op::write, 13), {Op::end_writing}}));
        EXPECT_EQ(store.calls_of(Op::visit)[0].visited, c.stored.size());
        expect_writing_ended();
    }
}

TEST_F(SettingsStore, SettingsStoredUnderOtherSpellingsKeepTheirValueAndSpelling) {
    store.store({{"TargetFPS", "30"}, {"Dot_Num", "7"}, kForeignText});
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first load" : "second load");
        EngineOwner fresh;
        load_settings(fresh, store);
        EXPECT_EQ(fresh.texts(), with_texts(kNewEngineTexts, {{"targetfps", "30"}, {"dot_num", "7"}}));
        // A setting's name reaches the owner in the owner's spelling.
        EXPECT_EQ(fresh.applied[0], (std::pair<std::string, std::string>{"targetfps", "30"}));
        EXPECT_EQ(fresh.applied[1], (std::pair<std::string, std::string>{"dot_num", "7"}));
        const std::vector<StoredText>& values = *store.held();
        ASSERT_EQ(values.size(), 14u);
        EXPECT_EQ(values[0], (StoredText{"TargetFPS", "30"}));
        EXPECT_EQ(values[1], (StoredText{"Dot_Num", "7"}));
        EXPECT_EQ(values[2], kForeignText);
    }
}

TEST_F(SettingsStore, UnknownNamesReachTheOwnerAsTheyAre) {
    store.store({{"TargetFPS", "30"}, {"colour_scheme", "dark"}, {"Dot_Nums", "2"}});
    load_settings(owner, store);
    EXPECT_EQ(owner.applied, (SettingPairs{{"targetfps", "30"}, {"colour_scheme", "dark"}, {"Dot_Nums", "2"}}));
    EXPECT_EQ(owner.texts(), with_texts(kNewEngineTexts, {{"targetfps", "30"}}));
}

TEST(FakeStoreNames, OneValuePerNameInAnyLetterCaseFirstSpellingKept) {
    FakeStore store;
    store.store({{"TargetFPS", "1"}, {"targetfps", "2"}, {"x", "3"}});
    EXPECT_EQ(*store.held(), (std::vector<StoredText>{{"TargetFPS", "1"}, {"x", "3"}}));
    ASSERT_EQ(store.begin_writing(), StoreOutcome::done);
    store.write("TARGETFPS", "4");
    store.write("X", "5");
    store.end_writing();
    EXPECT_EQ(*store.held(), (std::vector<StoredText>{{"TargetFPS", "4"}, {"x", "5"}}));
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
    store.store({{"dot_num", "7"}});

    load_settings(owner, store);

    EXPECT_TRUE(owner.areas.empty());
    const SettingPairs want = with_texts(kNewEngineTexts, {{"dot_num", "7"}, {"radius2", "7.500000"}, {"showfps", "1"}});
    EXPECT_EQ(owner.texts(), want);
    expect_place_holds(want);
}

TEST_F(SettingsStore, APlaceHoldingNoTextsIsNoFirstRun) {
    store.store({});
    load_settings(owner, store);
    EXPECT_TRUE(owner.areas.empty());
    EXPECT_EQ(store.ops(), concat({{Op::visit, Op::begin_writing}, repeated(Op::write, 13), {Op::end_writing}}));
    expect_place_holds(kNewEngineTexts);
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
        const StoredText* v = FakeStore::find_value(*store.held(), c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->text, c.stored);

        EngineOwner reading;
        load_settings(reading, store);
        EXPECT_EQ(reading.text_of(c.name), c.stored);
        expect_writing_ended();
    }
}

TEST_F(SettingsStore, NegativeAndTinyValuesReadBackAsTheSameNumbers) {
    owner.set_setting("dot_num", "-5");
    owner.set_setting("sott", "0.0000004");
    save_settings(owner, store);
    EngineOwner reading;
    load_settings(reading, store);
    EXPECT_EQ(reading.field.params.dot_num, -5);
    EXPECT_EQ(reading.field.params.sott, 0.0);
}

TEST_F(SettingsStore, ForeignValuesSurviveRepeatedLoadsAndSaves) {
    const StoredText other{"notes", "x=1"};
    store.store({kForeignText, other});
    for (int i = 0; i < 3; ++i) {
        load_settings(owner, store);
        save_settings(owner, store);
    }
    expect_place_holds(kNewEngineTexts, {kForeignText, other});
}

struct RefusalCase {
    const char* what;
    bool refuse_visit;
    bool refuse_writing;
    std::vector<Op> ops;
    bool values_written;
};

TEST_F(SettingsStore, FirstRunWithoutAReadablePlaceEndsWithTheScreenDefaults) {
    const RefusalCase cases[] = {
        {"neither read nor written", true, true, {Op::visit, Op::begin_writing, Op::visit, Op::begin_writing}, false},
        {"written but never read", true, false,
         concat({{Op::visit, Op::begin_writing}, repeated(Op::write, 13), {Op::end_writing, Op::visit, Op::begin_writing},
                 repeated(Op::write, 13), {Op::end_writing}}),
         true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        store = FakeStore();
        store.refuse_visit = c.refuse_visit;
        store.refuse_writing = c.refuse_writing;
        EngineOwner fresh;

        load_settings(fresh, store);

        EXPECT_EQ(store.ops(), c.ops);
        EXPECT_TRUE(fresh.applied.empty());
        EXPECT_EQ(fresh.areas.size(), 1u);
        EXPECT_EQ(fresh.texts(), kPrimaryScreenTexts);
        if (c.values_written) expect_place_holds(kPrimaryScreenTexts);
        else EXPECT_EQ(store.held(), nullptr);
        expect_writing_ended();
    }
}

TEST_F(SettingsStore, LoadFromAPlaceThatCannotBeWrittenStillApplies) {
    store.store({{"dot_num", "7"}});
    store.refuse_writing = true;
    load_settings(owner, store);
    EXPECT_EQ(store.ops(), (std::vector<Op>{Op::visit, Op::begin_writing}));
    EXPECT_EQ(owner.text_of("dot_num"), "7");
    EXPECT_EQ(store.held()->size(), 1u);
}

TEST_F(SettingsStore, SaveToAPlaceThatCannotBeWrittenWritesNothing) {
    store.refuse_writing = true;
    save_settings(owner, store);
    EXPECT_EQ(store.ops(), std::vector<Op>{Op::begin_writing});
    EXPECT_EQ(store.held(), nullptr);
}

TEST_F(SettingsStore, FailedWritesDoNotStopTheOthers) {
    store.failing_writes = {0, 5, 12};
    save_settings(owner, store);
    EXPECT_EQ(store.ops(), concat({{Op::begin_writing}, repeated(Op::write, 13), {Op::end_writing}}));
    SettingPairs survivors;
    for (std::size_t i = 0; i < kNewEngineTexts.size(); ++i)
        if (store.failing_writes.count(i) == 0) survivors.push_back(kNewEngineTexts[i]);
    expect_place_holds(survivors);
}

// The load has no bound of its own on the values: a place that hands on
// 100,000 pairs has every one applied, the last one a setting.
TEST_F(SettingsStore, EveryPairAPlaceHandsOnIsApplied) {
    store.store({});
    store.visit_hook = [](SettingVisitor visitor, void* context) {
        for (uint32_t index = 0; index < 100000; ++index) visitor(index == 99999 ? "dot_num" : "foreign", "77", context);
    };
    load_settings(owner, store);
    EXPECT_EQ(store.calls_of(Op::visit)[0].visited, 100000u);
    ASSERT_EQ(owner.applied.size(), 100000u);
    EXPECT_EQ(owner.applied.back(), (std::pair<std::string, std::string>{"dot_num", "77"}));
    EXPECT_EQ(owner.texts(), with_texts(kNewEngineTexts, {{"dot_num", "77"}}));
}

}  // namespace
