// The registry's translation to and from the store's words, over an
// in-memory registry in advapi32's terms: statuses and types as outcomes,
// the access rights of each open, REG_SZ texts written with their zero, the
// registry's bound on values, and whole loads and saves through it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "windows/registry_store.h"
#include "tests/settings/engine_owner.h"
#include "tests/settings/fake_registry_calls.h"

namespace {

using pd_test::EngineOwner;
using pd_test::FakeRegistryCalls;
using pd_test::kNewEngineTexts;
using pd_test::kPrimaryScreen;
using pd_test::kPrimaryScreenTexts;
using pd_test::registry_string;
using pd_test::RegistryValue;
using pd_test::SettingPairs;
using pd_test::with_texts;
using Op = FakeRegistryCalls::Op;

// Checks the registry store at three levels: how a status becomes an outcome, what one open, read
// or write asks of the registry, and what a whole load_settings does through it. The fixture's
// store works on the fake `calls`, which logs each call in order, refused ones included, and keeps
// the stored values. Tests set failures or contents on the fake, drive the store, then compare the
// log, the values left in the key and the engine owner's texts. Assigning a new fake to `calls`
// resets it for the next table case, while the store goes on using the same object.
const std::string kKeyPath = "Software\\Quelmir\\Pellidrift";

std::vector<Op> repeated(Op op, std::size_t n) { return std::vector<Op>(n, op); }

std::vector<Op> concat(std::initializer_list<std::vector<Op>> parts) {
    std::vector<Op> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The (name, text) pairs of a run of set calls, each REG_SZ with its zero.
SettingPairs written(const std::vector<FakeRegistryCalls::Call>& sets) {
    SettingPairs out;
    for (const auto& c : sets) {
        // The `continue` matters as well as the failure: with no bytes at all, size() - 1 below
        // would wrap. A good "42" is three bytes and gives back "42", and an empty text is one
        // zero byte and gives back "".
        if (c.bytes.empty() || c.bytes.back() != '\0') {
            ADD_FAILURE() << c.text << " written without its zero";
            continue;
        }
        out.emplace_back(c.text, c.bytes.substr(0, c.bytes.size() - 1));
    }
    return out;
}

TEST(RegistryOutcomes, EachStatusInTheStoresWords) {
    struct Case {
        RegistryStatus status;
        StoreOutcome outcome;
    };
    // Several statuses share an outcome: 2 and 3 both mean absent. The last four rows, -1 among
    // them, have no outcome of their own and must come out as unreadable, so an unexpected status
    // is not taken for an end of values or a missing key.
    const Case cases[] = {
        {0, StoreOutcome::done},         {2, StoreOutcome::absent},        {3, StoreOutcome::absent},
        {5, StoreOutcome::denied},       {234, StoreOutcome::too_long},    {259, StoreOutcome::no_more_values},
        {6, StoreOutcome::unreadable},   {87, StoreOutcome::unreadable},   {1, StoreOutcome::unreadable},
        {-1, StoreOutcome::unreadable},
    };
    for (const Case& c : cases) EXPECT_EQ(store_outcome(c.status), c.outcome) << c.status;
}

class RegistryStore : public ::testing::Test {
protected:
    // Runs even when an ASSERT left the test body early, so such a test may report an open handle
    // on top of its real failure.
    void TearDown() override { expect_handles_closed(); }

    void expect_handles_closed() {
        EXPECT_TRUE(calls.open_handles.empty()) << "a key handle was not closed";
        EXPECT_EQ(calls.bad_handle_uses, 0) << "a call used a handle that was not open";
    }

    // The key holds exactly the thirteen settings as REG_SZ texts with their
    // zero, and besides them exactly `others`, byte for byte.
    void expect_key_holds(const SettingPairs& settings, const std::vector<RegistryValue>& others = {}) {
        const std::vector<RegistryValue>* values = calls.find_key(kKeyPath);
        // An ASSERT in a helper returns from the helper alone. The calling test carries on, but
        // the null pointer is not dereferenced here.
        ASSERT_NE(values, nullptr);
        // The count turns the lookups below into "exactly": as the expected names are distinct,
        // one value too many shows up here and nowhere else.
        EXPECT_EQ(values->size(), settings.size() + others.size());
        for (const auto& [name, text] : settings) {
            const RegistryValue* v = FakeRegistryCalls::find_value(*values, name);
            ASSERT_NE(v, nullptr) << name;
            EXPECT_EQ(v->type, kRegistryString) << name;
            // Appending the character adds one real zero byte, so "42" must be stored as three
            // bytes.
            EXPECT_EQ(v->bytes, text + '\0') << name;
        }
        for (const RegistryValue& other : others) {
            const RegistryValue* v = FakeRegistryCalls::find_value(*values, other.name);
            // Names can be over a thousand characters long, so messages show the first 40 only.
            ASSERT_NE(v, nullptr) << other.name.substr(0, 40);
            EXPECT_EQ(*v, other) << other.name.substr(0, 40);
        }
    }

    // Must stay declared before `registry`, which is built from it. Members are constructed in
    // this order and destroyed in reverse.
    FakeRegistryCalls calls;
    Win32RegistryStore registry{calls};
    EngineOwner owner;
};

TEST_F(RegistryStore, ReadingOpensWithKeyReadAndWritingCreatesWithKeyReadAndWrite) {
    // Starts as a non-null dummy, so the nullptr check proves that a failed open clears the
    // caller's key rather than leaving it untouched.
    StoreKey key = reinterpret_cast<StoreKey>(1);
    EXPECT_EQ(registry.open_for_reading(kKeyPath.c_str(), &key), StoreOutcome::absent);
    EXPECT_EQ(key, nullptr);
    calls.refuse_create = true;
    key = reinterpret_cast<StoreKey>(1);
    EXPECT_EQ(registry.open_for_writing(kKeyPath.c_str(), &key), StoreOutcome::denied);
    EXPECT_EQ(key, nullptr);
    calls.refuse_create = false;
    ASSERT_EQ(registry.open_for_writing(kKeyPath.c_str(), &key), StoreOutcome::done);
    ASSERT_NE(key, nullptr);
    registry.close(key);
    calls.refuse_open = true;
    EXPECT_EQ(registry.open_for_reading(kKeyPath.c_str(), &key), StoreOutcome::denied);
    calls.refuse_open = false;
    ASSERT_EQ(registry.open_for_reading(kKeyPath.c_str(), &key), StoreOutcome::done);
    registry.close(key);

    // The first open finds no key, the first create and the second open are refused. None of these
    // three yields a handle, so seven calls hold just two closes.
    EXPECT_EQ(calls.ops(), (std::vector<Op>{Op::open, Op::create, Op::create, Op::close, Op::open, Op::open,
                                            Op::close}));
    for (const auto& c : calls.calls_of(Op::open)) {
        EXPECT_EQ(c.text, kKeyPath);
        // KEY_READ alone: a load must not need write access to the key.
        EXPECT_EQ(c.number, 0x20019u);
    }
    for (const auto& c : calls.calls_of(Op::create)) {
        EXPECT_EQ(c.text, kKeyPath);
        // KEY_READ (0x20019) combined with KEY_WRITE (0x20006) gives 0x2001F.
        EXPECT_EQ(c.number, 0x2001Fu);
    }
}

TEST_F(RegistryStore, ValuesReadAsTextsOnlyWhenTheyAreRegSz) {
    struct Case {
        const char* what;
        RegistryValue value;
        StoreOutcome outcome;
    };
    // Binary values carry explicit lengths because a plain literal would end at its first zero.
    // The two long cases are one over the limit: 1023 characters and their zero need 1024, and
    // 1023 are offered.
    const Case cases[] = {
        {"REG_SZ", registry_string("dot_num", "42"), StoreOutcome::done},
        {"REG_SZ without its zero", {"dot_num", kRegistryString, "42"}, StoreOutcome::done},
        {"REG_DWORD", {"targetfps", kRegistryDword, std::string("\x1e\0\0\0", 4)}, StoreOutcome::other_kind},
        {"REG_EXPAND_SZ", {"dot_num", 2, std::string("7\0", 2)}, StoreOutcome::other_kind},
        {"REG_BINARY", {"blob", 3, std::string("\x01\x00\xff", 3)}, StoreOutcome::other_kind},
        {"REG_MULTI_SZ", {"dot_num", 7, std::string("7\0\0", 3)}, StoreOutcome::other_kind},
        {"name too long", registry_string(std::string(1023, 'n'), "1"), StoreOutcome::too_long},
        {"data too long", registry_string("dot_num", std::string(1023, '7')), StoreOutcome::too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls = FakeRegistryCalls();
        calls.store(kKeyPath, {c.value});
        StoreKey key = nullptr;
        ASSERT_EQ(registry.open_for_reading(kKeyPath.c_str(), &key), StoreOutcome::done);
        char name[1024];
        char text[1024];
        ValueBuffer name_buffer{name, 1023};
        ValueBuffer text_buffer{text, 1023};
        EXPECT_EQ(registry.read_value(key, 0, name_buffer, text_buffer), c.outcome);
        // The length is the stored byte count, zero included if there is one: 3 for the first
        // case, 2 for the one stored without its zero. Whoever reads the text has to cope with
        // both.
        if (c.outcome == StoreOutcome::done) {
            EXPECT_EQ(std::string(name, name_buffer.length), c.value.name);
            EXPECT_EQ(std::string(text, text_buffer.length), c.value.bytes);
        }
        // A value that was refused still takes up its index, so a caller can step past it and meet
        // the end at index 1.
        EXPECT_EQ(registry.read_value(key, 1, name_buffer, text_buffer), StoreOutcome::no_more_values);
        registry.close(key);
        const auto enums = calls.calls_of(Op::enumerate);
        // One read is one enumeration call. A value that is too long is reported at once and not
        // tried again with a bigger buffer.
        ASSERT_EQ(enums.size(), 2u);
        EXPECT_EQ(enums[0].name_offered, 1023u);
        EXPECT_EQ(enums[0].data_offered, 1023u);
        EXPECT_EQ(enums[1].status, kRegistryNoMoreItems);
        // Checked within the loop because the next case replaces the fake, and its record of open
        // handles with it.
        expect_handles_closed();
    }
}

TEST_F(RegistryStore, TextsAreWrittenAsRegSzWithTheirZero) {
    StoreKey key = nullptr;
    ASSERT_EQ(registry.open_for_writing(kKeyPath.c_str(), &key), StoreOutcome::done);
    EXPECT_EQ(registry.write_text(key, "dot_num", "42"), StoreOutcome::done);
    EXPECT_EQ(registry.write_text(key, "notes", ""), StoreOutcome::done);
    // Set calls are counted from 0. Two have been made, so 2 picks the next one.
    calls.failing_sets = {2};
    EXPECT_EQ(registry.write_text(key, "dot_size", "3"), StoreOutcome::denied);
    registry.close(key);
    // The log holds the refused third write too, while the key below holds only the two that
    // succeeded.
    EXPECT_EQ(written(calls.calls_of(Op::set)), (SettingPairs{{"dot_num", "42"}, {"notes", ""}, {"dot_size", "3"}}));
    EXPECT_EQ(calls.key(kKeyPath), (std::vector<RegistryValue>{registry_string("dot_num", "42"),
                                                               registry_string("notes", "")}));
}

TEST_F(RegistryStore, TheRegistryStatesItsBoundOnValues) {
    // The literal pins the number itself; the second check ties it to the constant that the
    // cut-off test below relies on.
    EXPECT_EQ(registry.enumeration_limit(), 65536u);
    EXPECT_EQ(registry.enumeration_limit(), kMaxEnumeratedValues);
}

TEST_F(RegistryStore, FirstRunStoresTheScreenDefaultsReadsThemBackAndStoresThemAgain) {
    load_settings(owner, registry, kPrimaryScreen);

    // The first open finds no key, so it has no close. Reading back takes 14 enumerations for 13
    // values, as the last one is answered with "no more items".
    EXPECT_EQ(calls.ops(), concat({{Op::open, Op::create},
                                   repeated(Op::set, 13),
                                   {Op::close, Op::open},
                                   repeated(Op::enumerate, 14),
                                   {Op::close, Op::create},
                                   repeated(Op::set, 13),
                                   {Op::close}}));
    for (const auto& c : calls.calls_of(Op::open)) {
        EXPECT_EQ(c.text, kKeyPath);
        EXPECT_EQ(c.number, 0x20019u);
    }
    for (const auto& c : calls.calls_of(Op::create)) {
        EXPECT_EQ(c.text, kKeyPath);
        EXPECT_EQ(c.number, 0x2001Fu);
    }
    const auto enums = calls.calls_of(Op::enumerate);
    for (std::size_t i = 0; i < enums.size(); ++i) {
        EXPECT_EQ(enums[i].number, i);
        EXPECT_EQ(enums[i].name_offered, 1023u);
        EXPECT_EQ(enums[i].data_offered, 1023u);
    }
    EXPECT_EQ(enums.back().status, kRegistryNoMoreItems);

    const auto sets = calls.calls_of(Op::set);
    // The 26 set calls split into the save before the read-back and the closing save, and both
    // must write the same texts in the same order.
    EXPECT_EQ(written({sets.begin(), sets.begin() + 13}), kPrimaryScreenTexts);
    EXPECT_EQ(written({sets.begin() + 13, sets.end()}), kPrimaryScreenTexts);
    EXPECT_EQ(owner.texts(), kPrimaryScreenTexts);
    // Still thirteen values after two saves: the second replaces values by name and adds none.
    expect_key_holds(kPrimaryScreenTexts);
}

// A targetfps stored as REG_DWORD is not applied, and the closing save
// writes the REG_SZ text in its place; values of other types stay.
TEST_F(RegistryStore, ValuesOfOtherTypesAreSkippedAndSettingsRewrittenAsRegSz) {
    const RegistryValue binary{"blob", 3, std::string("\x01\x00\xff", 3)};
    const RegistryValue expandable{"path", 2, std::string("%TEMP%\0", 7)};
    calls.store(kKeyPath, {{"targetfps", kRegistryDword, std::string("\x1e\0\0\0", 4)},
                           {"dot_num", 2, std::string("7\0", 2)}, binary, expandable,
                           registry_string("dot_size", "3")});
    load_settings(owner, registry, kPrimaryScreen);
    // The key exists, so the expected base is the new engine's texts and not the screen defaults
    // of a first run. The dot_num of type 2 holding "7" is ignored just like the REG_DWORD.
    const SettingPairs want = with_texts(kNewEngineTexts, {{"dot_size", "3"}});
    EXPECT_EQ(owner.applied, (SettingPairs{{"dot_size", "3"}}));
    EXPECT_EQ(owner.texts(), want);
    // Thirteen settings and two foreign values make 15; targetfps and dot_num were replaced under
    // their own names, not doubled.
    expect_key_holds(want, {binary, expandable});
}

// A registry whose enumeration never says "no more items": the load looks at
// a bounded number of indices, each once, and still ends with its save.
TEST_F(RegistryStore, EnumerationThatNeverEndsIsCutOff) {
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
        {"every index the same value",
         [](uint32_t, char* name, uint32_t* name_length, uint32_t* type, unsigned char* data, uint32_t* data_length) {
             // Copies seven letters and the zero but reports 7, since a name's length leaves out
             // its zero. The data length below counts it, so "7" reports 2.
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
        // Creates the key with no values, so the load finds it and goes straight to enumerating
        // instead of storing first-run defaults.
        calls.key(kKeyPath);
        calls.enum_hook = c.hook;
        EngineOwner fresh;

        load_settings(fresh, registry, kPrimaryScreen);

        const auto enums = calls.calls_of(Op::enumerate);
        // With the checks on the first and last index, this means indices 0 to 65535. Neither a
        // too-long value nor a failing call ends the load early.
        ASSERT_EQ(enums.size(), kMaxEnumeratedValues);
        EXPECT_EQ(enums.front().number, 0u);
        EXPECT_EQ(enums.back().number, kMaxEnumeratedValues - 1);
        // Applying the same value 65536 times leaves the same result as once; the two failing
        // cases change nothing.
        EXPECT_EQ(fresh.texts(), with_texts(kNewEngineTexts, c.changes));
        EXPECT_EQ(calls.calls_of(Op::set).size(), 13u);
        expect_handles_closed();
    }
}

}  // namespace
