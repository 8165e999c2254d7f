// The registry as the settings' place, over an in-memory registry in
// advapi32's terms: statuses and types in the place's words, the access
// rights of each open, the enumeration's buffers and bound, REG_SZ texts
// written with their zero, and whole loads and saves through it: values of
// other types, too long for the buffers, stored without their zero or
// failing are skipped and left in place.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "windows/registry_store.h"
#include "tests/settings/engine_owner.h"
#include "tests/windows/fake_registry_calls.h"

namespace {

using pd_test::concat;
using pd_test::EngineOwner;
using pd_test::FakeRegistryCalls;
using pd_test::kNewEngineTexts;
using pd_test::kPrimaryScreenTexts;
using pd_test::repeated;
using pd_test::registry_string;
using pd_test::RegistryValue;
using pd_test::SettingPairs;
using pd_test::with_texts;
using Op = FakeRegistryCalls::Op;

const std::string kKeyPath = "Software\\Quelmir\\Pellidrift";

// The (name, text) pairs of a run of set calls, each REG_SZ with its zero.
SettingPairs written(const std::vector<FakeRegistryCalls::Call>& sets) {
    SettingPairs out;
    for (const auto& c : sets) {
        if (c.bytes.empty() || c.bytes.back() != '\0') {
            ADD_FAILURE() << c.text << " written without its zero";
            continue;
        }
        out.emplace_back(c.text, c.bytes.substr(0, c.bytes.size() - 1));
    }
    return out;
}

// Each status as the outcome of an open, a create or a write, and as what
// a load makes of a REG_SZ value enumerated with it: ERROR_MORE_DATA (too
// long for the buffers) and every other failure skip the value,
// ERROR_NO_MORE_ITEMS ends the values.
TEST(RegistryOutcomes, EachStatusInThePlacesWords) {
    struct Case {
        RegistryStatus status;
        StoreOutcome outcome;
        EnumeratedValue value;
    };
    const Case cases[] = {
        {0, StoreOutcome::done, EnumeratedValue::text},
        {2, StoreOutcome::absent, EnumeratedValue::skipped},
        {3, StoreOutcome::absent, EnumeratedValue::skipped},
        {5, StoreOutcome::denied, EnumeratedValue::skipped},
        {234, StoreOutcome::unreadable, EnumeratedValue::skipped},
        {259, StoreOutcome::unreadable, EnumeratedValue::end},
        {6, StoreOutcome::unreadable, EnumeratedValue::skipped},
        {87, StoreOutcome::unreadable, EnumeratedValue::skipped},
        {1, StoreOutcome::unreadable, EnumeratedValue::skipped},
        {-1, StoreOutcome::unreadable, EnumeratedValue::skipped},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store_outcome(c.status), c.outcome) << c.status;
        EXPECT_EQ(enumerated_value(c.status, kRegistryString), c.value) << c.status;
    }
    // A value of any other type is skipped, whatever the status says.
    for (uint32_t type : {0u, 2u, 3u, 4u, 7u, 11u})
        EXPECT_EQ(enumerated_value(kRegistrySuccess, type), EnumeratedValue::skipped) << type;
    EXPECT_EQ(enumerated_value(kRegistryNoMoreItems, kRegistryDword), EnumeratedValue::end);
}

// The (name, text) pairs a visit hands on.
struct Visited {
    SettingPairs pairs;
    static void add(const char* name, const char* text, void* context) {
        static_cast<Visited*>(context)->pairs.emplace_back(name, text);
    }
};

class RegistryStore : public ::testing::Test {
protected:
    void TearDown() override { expect_handles_closed(); }

    void expect_handles_closed() {
        EXPECT_TRUE(calls.open_handles.empty()) << "a key handle was not closed";
        EXPECT_EQ(calls.bad_handle_uses, 0) << "a call used a handle that was not open";
    }

    // Every open of the settings' key asks KEY_READ, every create
    // KEY_READ | KEY_WRITE.
    void expect_key_opened_to_read_and_created_to_write() {
        for (const auto& c : calls.calls_of(Op::open)) {
            EXPECT_EQ(c.text, kKeyPath);
            EXPECT_EQ(c.number, 0x20019u);
        }
        for (const auto& c : calls.calls_of(Op::create)) {
            EXPECT_EQ(c.text, kKeyPath);
            EXPECT_EQ(c.number, 0x2001Fu);
        }
    }

    // The key holds exactly the thirteen settings as REG_SZ texts with their
    // zero, and besides them exactly `others`, byte for byte.
    void expect_key_holds(const SettingPairs& settings, const std::vector<RegistryValue>& others = {}) {
        const std::vector<RegistryValue>* values = calls.find_key(kKeyPath);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), settings.size() + others.size());
        for (const auto& [name, text] : settings) {
            const RegistryValue* v = FakeRegistryCalls::find_value(*values, name);
            ASSERT_NE(v, nullptr) << name;
            EXPECT_EQ(v->type, kRegistryString) << name;
            EXPECT_EQ(v->bytes, text + '\0') << name;
        }
        for (const RegistryValue& other : others) {
            const RegistryValue* v = FakeRegistryCalls::find_value(*values, other.name);
            ASSERT_NE(v, nullptr) << other.name.substr(0, 40);
            EXPECT_EQ(*v, other) << other.name.substr(0, 40);
        }
    }

    FakeRegistryCalls calls;
    Win32RegistryStore registry{calls};
    EngineOwner owner;
};

TEST_F(RegistryStore, ReadingOpensWithKeyReadAndWritingCreatesWithKeyReadAndWrite) {
    Visited visited;
    EXPECT_EQ(registry.visit(Visited::add, &visited), StoreOutcome::absent);
    calls.refuse_create = true;
    EXPECT_EQ(registry.begin_writing(), StoreOutcome::denied);
    calls.refuse_create = false;
    ASSERT_EQ(registry.begin_writing(), StoreOutcome::done);
    registry.end_writing();
    calls.refuse_open = true;
    EXPECT_EQ(registry.visit(Visited::add, &visited), StoreOutcome::denied);
    calls.refuse_open = false;
    ASSERT_EQ(registry.visit(Visited::add, &visited), StoreOutcome::done);
    EXPECT_TRUE(visited.pairs.empty());

    // A failed open or create leaves no key to close.
    EXPECT_EQ(calls.ops(), (std::vector<Op>{Op::open, Op::create, Op::create, Op::close, Op::open, Op::open,
                                            Op::enumerate, Op::close}));
    expect_key_opened_to_read_and_created_to_write();
}

TEST_F(RegistryStore, ValuesReadAsTextsOnlyWhenTheyAreRegSz) {
    struct Case {
        const char* what;
        RegistryValue value;
        SettingPairs visited;
    };
    const Case cases[] = {
        {"REG_SZ", registry_string("dot_num", "42"), {{"dot_num", "42"}}},
        {"REG_SZ without its zero", {"dot_num", kRegistryString, "42"}, {{"dot_num", "42"}}},
        {"REG_SZ of no bytes", {"dot_num", kRegistryString, ""}, {{"dot_num", ""}}},
        {"REG_SZ with bytes after its zero", {"dot_num", kRegistryString, std::string("4\0" "2", 3)}, {{"dot_num", "4"}}},
        {"REG_DWORD", {"targetfps", kRegistryDword, std::string("\x1e\0\0\0", 4)}, {}},
        {"REG_EXPAND_SZ", {"dot_num", 2, std::string("7\0", 2)}, {}},
        {"REG_BINARY", {"blob", 3, std::string("\x01\x00\xff", 3)}, {}},
        {"REG_MULTI_SZ", {"dot_num", 7, std::string("7\0\0", 3)}, {}},
        {"name too long", registry_string(std::string(1023, 'n'), "1"), {}},
        {"data too long", registry_string("dot_num", std::string(1023, '7')), {}},
        {"the longest name and data that fit", registry_string(std::string(1022, 'n'), std::string(1022, '7')),
         {{std::string(1022, 'n'), std::string(1022, '7')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls = FakeRegistryCalls();
        calls.store(kKeyPath, {c.value});
        Visited visited;
        ASSERT_EQ(registry.visit(Visited::add, &visited), StoreOutcome::done);
        EXPECT_EQ(visited.pairs, c.visited);
        const auto enums = calls.calls_of(Op::enumerate);
        ASSERT_EQ(enums.size(), 2u);
        EXPECT_EQ(enums[0].number, 0u);
        EXPECT_EQ(enums[0].name_offered, 1023u);
        EXPECT_EQ(enums[0].data_offered, 1023u);
        EXPECT_EQ(enums[1].number, 1u);
        EXPECT_EQ(enums[1].status, kRegistryNoMoreItems);
        expect_handles_closed();
    }
}

TEST_F(RegistryStore, TextsAreWrittenAsRegSzWithTheirZero) {
    ASSERT_EQ(registry.begin_writing(), StoreOutcome::done);
    EXPECT_EQ(registry.write("dot_num", "42"), StoreOutcome::done);
    EXPECT_EQ(registry.write("notes", ""), StoreOutcome::done);
    calls.failing_sets = {2};
    EXPECT_EQ(registry.write("dot_size", "3"), StoreOutcome::denied);
    registry.end_writing();
    EXPECT_EQ(written(calls.calls_of(Op::set)), (SettingPairs{{"dot_num", "42"}, {"notes", ""}, {"dot_size", "3"}}));
    EXPECT_EQ(calls.key(kKeyPath), (std::vector<RegistryValue>{registry_string("dot_num", "42"),
                                                               registry_string("notes", "")}));
}

TEST_F(RegistryStore, FirstRunStoresTheScreenDefaultsReadsThemBackAndStoresThemAgain) {
    load_settings(owner, registry);

    EXPECT_EQ(calls.ops(), concat({{Op::open, Op::create},
                                   repeated(Op::set, 13),
                                   {Op::close, Op::open},
                                   repeated(Op::enumerate, 14),
                                   {Op::close, Op::create},
                                   repeated(Op::set, 13),
                                   {Op::close}}));
    expect_key_opened_to_read_and_created_to_write();
    const auto enums = calls.calls_of(Op::enumerate);
    for (std::size_t i = 0; i < enums.size(); ++i) {
        EXPECT_EQ(enums[i].number, i);
        EXPECT_EQ(enums[i].name_offered, 1023u);
        EXPECT_EQ(enums[i].data_offered, 1023u);
    }
    EXPECT_EQ(enums.back().status, kRegistryNoMoreItems);

    const auto sets = calls.calls_of(Op::set);
    EXPECT_EQ(written({sets.begin(), sets.begin() + 13}), kPrimaryScreenTexts);
    EXPECT_EQ(written({sets.begin() + 13, sets.end()}), kPrimaryScreenTexts);
    ASSERT_EQ(owner.areas.size(), 1u);
    EXPECT_EQ(owner.applied, kPrimaryScreenTexts);  // read back in the order stored
    EXPECT_EQ(owner.texts(), kPrimaryScreenTexts);
    expect_key_holds(kPrimaryScreenTexts);
}

struct StoredCase {
    const char* what;
    std::vector<RegistryValue> stored;  // the key's values before the load, in order
    SettingPairs changes;               // settings that differ from a new engine's afterwards
    std::vector<RegistryValue> left;    // values other than the thirteen, unchanged afterwards
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const RegistryValue kForeignText = registry_string("colour_scheme", "dark");
const RegistryValue kForeignBinary{"blob", 3, std::string("\x01\x00\xff", 3)};

const std::vector<StoredCase> kStoredCases = {
    {"a number of another type", {{"targetfps", kRegistryDword, std::string("\x1e\0\0\0", 4)}}, {}, {}},
    {"a text of another type", {{"dot_num", 2, std::string("7\0", 2)}}, {}, {}},
    {"foreign values", {kForeignText, kForeignBinary, registry_string("dot_size", "3")}, {{"dot_size", "3"}},
     {kForeignText, kForeignBinary}},
    {"empty data", {{"targetfps", kRegistryString, ""}}, {{"targetfps", "0"}}, {}},
    {"2000-character text", {registry_string("dot_num", repeat('7', 2000))}, {}, {}},
    {"1023 bytes fit", {{"dot_num", kRegistryString, "7" + repeat(' ', 1021) + '\0'}}, {{"dot_num", "7"}}, {}},
    {"1024 bytes do not", {{"dot_num", kRegistryString, "7" + repeat(' ', 1022) + '\0'}}, {}, {}},
    {"too long foreign values stay",
     {registry_string(repeat('n', 1500), "1"), registry_string("notes", repeat('x', 2000)),
      registry_string("dot_num", "9")},
     {{"dot_num", "9"}},
     {registry_string(repeat('n', 1500), "1"), registry_string("notes", repeat('x', 2000))}},
    // Texts stored without their zero end at their length, not at bytes an
    // earlier, longer value left behind.
    {"text without zero", {registry_string("zz", "123456789"), {"dot_num", kRegistryString, "42"}},
     {{"dot_num", "42"}}, {registry_string("zz", "123456789")}},
};

TEST_F(RegistryStore, StoredValuesAreAppliedOrSkippedAndLeftInPlace) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.what);
        calls = FakeRegistryCalls();
        calls.store(kKeyPath, c.stored);
        EngineOwner fresh;

        load_settings(fresh, registry);

        EXPECT_TRUE(fresh.areas.empty()) << "an existing key must not bring the screen defaults";
        const SettingPairs want = with_texts(kNewEngineTexts, c.changes);
        EXPECT_EQ(fresh.texts(), want);
        expect_key_holds(want, c.left);
        EXPECT_EQ(calls.calls_of(Op::enumerate).size(), c.stored.size() + 1);
        expect_handles_closed();
    }
}

TEST_F(RegistryStore, OnlyReadableStringValuesReachTheOwner) {
    calls.store(kKeyPath, {registry_string("TargetFPS", "30"),
                           registry_string("showfps", repeat('1', 1023)),
                           registry_string(repeat('n', 1023), "1"),
                           registry_string(repeat('n', 1022), "2"),
                           registry_string("colour_scheme", "dark"),
                           {"dot_num", kRegistryDword, std::string("\x1e\0\0\0", 4)}});
    load_settings(owner, registry);
    // A setting's name reaches the owner in the owner's spelling; unknown
    // names go to the owner as they are, and it ignores them.
    EXPECT_EQ(owner.applied,
              (SettingPairs{{"targetfps", "30"}, {repeat('n', 1022), "2"}, {"colour_scheme", "dark"}}));
}

// A targetfps stored as REG_DWORD is not applied, and the closing save
// writes the REG_SZ text in its place; values of other types stay.
TEST_F(RegistryStore, ValuesOfOtherTypesAreSkippedAndSettingsRewrittenAsRegSz) {
    const RegistryValue binary{"blob", 3, std::string("\x01\x00\xff", 3)};
    const RegistryValue expandable{"path", 2, std::string("%TEMP%\0", 7)};
    calls.store(kKeyPath, {{"targetfps", kRegistryDword, std::string("\x1e\0\0\0", 4)},
                           {"dot_num", 2, std::string("7\0", 2)}, binary, expandable,
                           registry_string("dot_size", "3")});
    load_settings(owner, registry);
    const SettingPairs want = with_texts(kNewEngineTexts, {{"dot_size", "3"}});
    EXPECT_EQ(owner.applied, (SettingPairs{{"dot_size", "3"}}));
    EXPECT_EQ(owner.texts(), want);
    expect_key_holds(want, {binary, expandable});
}

TEST_F(RegistryStore, ForeignValuesSurviveRepeatedLoadsAndSaves) {
    calls.store(kKeyPath, {kForeignText, kForeignBinary});
    for (int i = 0; i < 3; ++i) {
        load_settings(owner, registry);
        save_settings(owner, registry);
    }
    expect_key_holds(kNewEngineTexts, {kForeignText, kForeignBinary});
}

// A registry whose enumeration never says "no more items": the load looks at
// 65,536 indices, each once, and still ends with its save.
TEST_F(RegistryStore, EnumerationThatNeverEndsIsCutOff) {
    EXPECT_EQ(kMaxEnumeratedValues, 65536u);
    struct Endless {
        const char* what;
        FakeRegistryCalls::EnumHook hook;
        SettingPairs changes;
    };
    const Endless cases[] = {
        {"every index too long",
         [](uint32_t, char*, uint32_t*, uint32_t*, unsigned char*, uint32_t*) { return kRegistryMoreData; }, {}},
        {"every index a bad handle",
         [](uint32_t, char*, uint32_t*, uint32_t*, unsigned char*, uint32_t*) {
             return pd_test::kRegistryInvalidHandle;
         },
         {}},
        {"every index of another type",
         [](uint32_t, char* name, uint32_t* name_length, uint32_t* type, unsigned char* data, uint32_t* data_length) {
             std::memcpy(name, "dot_num", 8);
             *name_length = 7;
             std::memcpy(data, "\x07\0\0\0", 4);
             *data_length = 4;
             *type = kRegistryDword;
             return kRegistrySuccess;
         },
         {}},
        {"every index the same value",
         [](uint32_t, char* name, uint32_t* name_length, uint32_t* type, unsigned char* data, uint32_t* data_length) {
             std::memcpy(name, "dot_num", 8);
             *name_length = 7;
             std::memcpy(data, "7", 2);
             *data_length = 2;
             *type = kRegistryString;
             return kRegistrySuccess;
         },
         {{"dot_num", "7"}}},
    };
    for (const Endless& c : cases) {
        SCOPED_TRACE(c.what);
        calls = FakeRegistryCalls();
        calls.key(kKeyPath);
        calls.enum_hook = c.hook;
        EngineOwner fresh;

        load_settings(fresh, registry);

        const auto enums = calls.calls_of(Op::enumerate);
        ASSERT_EQ(enums.size(), kMaxEnumeratedValues);
        EXPECT_EQ(enums.front().number, 0u);
        EXPECT_EQ(enums.back().number, kMaxEnumeratedValues - 1);
        EXPECT_EQ(fresh.texts(), with_texts(kNewEngineTexts, c.changes));
        EXPECT_EQ(calls.calls_of(Op::set).size(), 13u);
        expect_handles_closed();
    }
}

// An enumeration that writes no zeros, or claims more than it was offered:
// name and text end at the returned lengths, cut at the offered capacity,
// with the zero inside the buffers.
TEST_F(RegistryStore, TextsEndAtTheReturnedLengthsWithinTheCapacity) {
    struct Hostile {
        const char* what;
        uint32_t name_length;
        uint32_t data_length;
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
        calls = FakeRegistryCalls();
        calls.key(kKeyPath);
        calls.enum_hook = [&c](uint32_t index, char* name, uint32_t* name_length, uint32_t* type,
                               unsigned char* data, uint32_t* data_length) {
            if (index > 0) return kRegistryNoMoreItems;
            std::memset(name, 'n', *name_length);
            std::memcpy(name, "dot_num", 7);
            std::memset(data, '9', *data_length);
            std::memcpy(data, "  42", 4);
            *name_length = c.name_length;
            *data_length = c.data_length;
            *type = kRegistryString;
            return kRegistrySuccess;
        };
        EngineOwner fresh;
        load_settings(fresh, registry);
        EXPECT_EQ(fresh.applied, (SettingPairs{{c.applied_name, c.applied_text}}));
        EXPECT_EQ(fresh.text_of("dot_num"), c.dot_num);
        expect_handles_closed();
    }
}

}  // namespace
