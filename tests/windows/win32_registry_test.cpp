// The settings store on the real registry (Windows, or Wine's registry in a
// test prefix): HKEY_CURRENT_USER\Software\Quelmir\Pellidrift, removed
// before every test.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "windows/registry_store.h"
#include "tests/settings/engine_owner.h"

namespace {

using pd_test::EngineOwner;
using pd_test::kNewEngineTexts;
using pd_test::kPrimaryScreenTexts;
using pd_test::SettingPairs;
using pd_test::with_texts;

// Runs whole loads and saves through the store against the current user's real registry. The
// fixture plants values and inspects the results with direct registry calls that bypass the store,
// so a mistake in the store cannot hide itself. A typical test plants raw values, loads them into
// an owner, then checks both the owner's texts and the bytes left in the key. All tests share this
// one key, so they must not run at the same time under the same user.
constexpr const char* kKey = "Software\\Quelmir\\Pellidrift";

// The bytes are kept as stored, closing zero included; `found` tells a missing value from an empty
// one.
struct RawValue {
    DWORD type = REG_NONE;
    std::string bytes;
    bool found = false;
};

class StoreOnRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // RegDeleteKeyA refuses a key that has subkeys, so the inner key goes first, and the outer
        // one goes only if nothing else is under it. The results are ignored because the keys may
        // not exist; the failed open below is what proves the key is gone.
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quelmir");
        HKEY probe = nullptr;
        ASSERT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &probe), ERROR_SUCCESS);
    }

    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }

    // Creates the key when it is missing, so a later load finds an existing key and does not take
    // the first-run path. Type and bytes are stored exactly as given, which lets a test plant a
    // text without its zero.
    static void put(const std::string& name, DWORD type, const std::string& bytes) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static void put_text(const std::string& name, const std::string& text) {
        put(name, REG_SZ, text + '\0');
    }

    // A missing key or value comes back with `found` false, and so does a value over 8192 bytes.
    // The longest one planted here has 2001.
    static RawValue get(const std::string& name) {
        RawValue v;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
        std::vector<BYTE> data(8192);
        // Goes in as the buffer's capacity and comes back as the number of bytes stored.
        DWORD size = static_cast<DWORD>(data.size());
        if (RegQueryValueExA(key, name.c_str(), nullptr, &v.type, data.data(), &size) == ERROR_SUCCESS) {
            v.found = true;
            v.bytes.assign(reinterpret_cast<const char*>(data.data()), size);
        }
        RegCloseKey(key);
        return v;
    }

    static DWORD value_count() {
        HKEY key = nullptr;
        DWORD count = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
        return count;
    }

    // Gives the names in the spelling the registry holds, which a lookup by name would not reveal.
    static std::vector<std::string> value_names() {
        std::vector<std::string> names;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
        for (DWORD index = 0;; ++index) {
            char name[2048];
            // Must be set again for each index: the call replaces it with the length of the name
            // returned, so after "Dot_Num" only 7 would be offered to the next name.
            DWORD length = sizeof name;
            if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, length);
        }
        RegCloseKey(key);
        return names;
    }

    // Each setting is a REG_SZ value holding its text and one zero.
    static void expect_settings_stored(const SettingPairs& settings) {
        for (const auto& [name, text] : settings) {
            const RawValue v = get(name);
            ASSERT_TRUE(v.found) << name;
            EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ)) << name;
            EXPECT_EQ(v.bytes, text + '\0') << name;
        }
    }

    Advapi32Registry advapi32;
    // Declared after `advapi32`, which it is built from, so it is constructed later and destroyed
    // earlier.
    Win32RegistryStore registry{advapi32};
    EngineOwner owner;
};

TEST_F(StoreOnRegistry, FirstRunLoadStoresThirteenTextsOfTheScreenDefaults) {
    load_settings(owner, registry);
    EXPECT_EQ(owner.texts(), kPrimaryScreenTexts);
    // Read back once each, in whatever order the registry lists them.
    SettingPairs applied = owner.applied;
    // Sorting keeps duplicates, so a setting applied twice would still fail the comparison.
    SettingPairs stored = kPrimaryScreenTexts;
    std::sort(applied.begin(), applied.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(applied, stored);
    EXPECT_EQ(value_count(), 13u);
    expect_settings_stored(kPrimaryScreenTexts);
}

// Leading blanks and trailing letters are dropped, so "  42abc" becomes "42"; "1e2" becomes
// "100.000000", and "12.3456789" is rounded to six decimals.
TEST_F(StoreOnRegistry, HandEditedValuesAreAppliedAndRewrittenCanonically) {
    put_text("dot_num", "  42abc");
    put_text("radius1", "1e2");
    put_text("spri", "12.3456789");
    // The four bytes are 30 as a little-endian DWORD. The value is skipped for its type, so the
    // new engine's 60 stands. The explicit length keeps the zeros in the string.
    put("targetfps", REG_DWORD, std::string("\x1e\0\0\0", 4));
    put_text("colour_scheme", "dark");
    put("blob", REG_BINARY, std::string("\x01\x00\xff", 3));

    load_settings(owner, registry);

    const SettingPairs want =
        with_texts(kNewEngineTexts, {{"dot_num", "42"}, {"radius1", "100.000000"}, {"spri", "12.345679"}});
    EXPECT_TRUE(owner.areas.empty());
    EXPECT_EQ(owner.texts(), want);
    expect_settings_stored(want);  // targetfps among them, now REG_SZ "60"
    // The thirteen settings and the two foreign values, colour_scheme and blob.
    EXPECT_EQ(value_count(), 15u);
    const RawValue text = get("colour_scheme");
    EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text.bytes, std::string("dark\0", 5));
    const RawValue blob = get("blob");
    EXPECT_EQ(blob.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(blob.bytes, std::string("\x01\x00\xff", 3));
}

TEST_F(StoreOnRegistry, ValuesTooLongForTheBuffersAreSkippedAndLeftInPlace) {
    const std::string long_name(1500, 'n');
    // This one is a setting, so after being skipped it is overwritten by the closing save with the
    // new engine's text. The long values that are not settings keep their bytes.
    put_text("dot_num", std::string(2000, '7'));
    put_text("notes", std::string(2000, 'x'));
    put_text(long_name, "1");
    put_text("dot_size", "3");

    load_settings(owner, registry);

    const SettingPairs want = with_texts(kNewEngineTexts, {{"dot_size", "3"}});
    EXPECT_EQ(owner.texts(), want);
    expect_settings_stored(want);
    EXPECT_EQ(get("notes").bytes, std::string(2000, 'x') + '\0');
    EXPECT_EQ(get(long_name).bytes, std::string("1\0", 2));
    EXPECT_EQ(value_count(), 15u);
}

TEST_F(StoreOnRegistry, NamesInOtherLetterCasesAreTheSettingsThemselves) {
    put_text("TargetFPS", "30");
    put_text("Dot_Num", "7");
    put_text("RADIUS2", "1e1");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first load" : "second load");
        // A fresh owner each round, so the second load can get these numbers only from what the
        // first one saved.
        EngineOwner reading;
        load_settings(reading, registry);
        const SettingPairs want =
            with_texts(kNewEngineTexts, {{"targetfps", "30"}, {"dot_num", "7"}, {"radius2", "10.000000"}});
        EXPECT_EQ(reading.texts(), want);
        // The registry looks names up without regard to case: the save wrote
        // into those values, which keep the spelling they had.
        expect_settings_stored(want);
        // Still thirteen: no lower-case twin was added beside the three planted names.
        EXPECT_EQ(value_count(), 13u);
        const std::vector<std::string> names = value_names();
        for (const char* spelt : {"TargetFPS", "Dot_Num", "RADIUS2"})
            EXPECT_NE(std::find(names.begin(), names.end(), spelt), names.end()) << spelt;
    }
}

TEST_F(StoreOnRegistry, TextStoredWithoutItsZeroEndsAtItsLength) {
    // Longer than the text under test: if it is read first and its bytes were taken for part of
    // the next value, dot_num would become 423456789.
    put_text("zz", "123456789");
    put("dot_num", REG_SZ, "42");
    load_settings(owner, registry);
    EXPECT_EQ(owner.text_of("dot_num"), "42");
}

// A negative number is stored as its unsigned 32-bit form: -5 becomes 4294967296 - 5 = 4294967291,
// ten digits and a zero, and loading turns it back into -5.
TEST_F(StoreOnRegistry, SavedTextsReadBackAsTheSameNumbers) {
    owner.set_setting("dot_num", "-5");
    owner.set_setting("targetfps", "-12");
    save_settings(owner, registry);
    EXPECT_EQ(get("dot_num").bytes, std::string("4294967291\0", 11));
    EXPECT_EQ(value_count(), 13u);

    EngineOwner reading;
    load_settings(reading, registry);
    // The save alone created the key, so this load does not count as a first run.
    EXPECT_TRUE(reading.areas.empty());
    EXPECT_EQ(reading.field.params.dot_num, -5);
    EXPECT_EQ(reading.settings.targetfps, -12);
}

}  // namespace
