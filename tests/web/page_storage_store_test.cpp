// The page's storage as the settings' place: the settings store's first
// run and its load of hostile stored texts over it, storage that cannot be
// read or refuses writes, and the place's own rules (which items are its
// values, their spelling, what is too long).
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/setting_table.h"
#include "settings/settings_store.h"
#include "tests/settings/engine_owner.h"
#include "tests/web/page_fakes.h"
#include "web/page_storage_store.h"

namespace {

using pd_test::EngineOwner;
using pd_test::FakeStorage;
using pd_test::kNewEngineTexts;
using pd_test::kPrimaryScreenTexts;
using pd_test::settings_item;
using pd_test::SettingPairs;
using pd_test::with_texts;

// The thirteen settings as the storage's items, in the table's order.
FakeStorage::Items as_items(const SettingPairs& settings) {
    // The order of `settings` carries over to the items, which matters because the tests compare
    // item lists position by position.
    FakeStorage::Items items;
    for (const auto& [name, text] : settings) items.emplace_back(settings_item(name), text);
    return items;
}

// The storage after a load that leaves the owner with `settings`: every
// item in its place, a setting's item (in any letter case) holding the
// setting's text, and the settings that had no item after them.
FakeStorage::Items after_load(const FakeStorage::Items& before, const SettingPairs& settings) {
    // Starting from a copy keeps items that belong to no setting at their place and with their
    // text.
    FakeStorage::Items items = before;
    for (const auto& [name, text] : settings) {
        bool found = false;
        for (auto& [item, stored] : items)
            if (value_names_equal(item.c_str(), settings_item(name).c_str())) {
                // Only the text is replaced, so the item keeps the spelling it was stored with:
                // "TargetFPS" holding "  75abc" becomes "TargetFPS" holding "75".
                stored = text;
                found = true;
                // The first matching item takes the text; a later one that differs only in letter
                // case would be expected to stay as it was.
                break;
            }
        // Settings without an item go to the end in the order of `settings`, just as
        // FakeStorage::write_item appends a name it does not hold.
        if (!found) items.emplace_back(settings_item(name), text);
    }
    return items;
}

// The (name, text) pairs a visit hands on.
struct Visited {
    SettingPairs pairs;
    // Has the shape of the store's visit callback; `context` must point to a Visited. The name and
    // text are copied into `pairs`, so they can be compared after the visit is over.
    static void add(const char* name, const char* text, void* context) {
        static_cast<Visited*>(context)->pairs.emplace_back(name, text);
    }
};

TEST(PageStorageStore, FirstRunStoresTheScreenDefaults) {
    FakeStorage storage;
    // An item outside the settings' prefix must not count as a stored setting: the load below is
    // still a first run, and this item stays in front.
    storage.items = {{"unrelated", "kept"}};
    PageStorageStore store(storage);
    EngineOwner owner;

    load_settings(owner, store);

    ASSERT_EQ(owner.areas.size(), 1u);
    EXPECT_EQ(owner.texts(), kPrimaryScreenTexts);
    FakeStorage::Items want = {{"unrelated", "kept"}};
    for (const auto& item : as_items(kPrimaryScreenTexts)) want.push_back(item);
    EXPECT_EQ(storage.items, want);

    // The next load finds them and keeps them.
    EngineOwner next;
    // The same store serves a second owner. An empty `areas` shows that the texts came from the
    // storage this time and not from the screen defaults again.
    load_settings(next, store);
    EXPECT_TRUE(next.areas.empty());
    EXPECT_EQ(next.texts(), kPrimaryScreenTexts);
    EXPECT_EQ(storage.items, want);
}

// `changes` names just the settings whose text differs from kNewEngineTexts after the load. An
// empty list therefore means that the stored text had no effect on the engine.
struct StoredCase {
    const char* what;
    FakeStorage::Items stored;  // the storage before the load
    SettingPairs changes;       // settings that differ from a new engine's afterwards
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// The length cases sit on both sides of the limit: "7" and 1022 spaces make 1023 bytes and are
// read as 7, while one space more makes 1024 and the setting keeps the new engine's text. The text
// with a zero in it is built with an explicit length of 4, since a string made from the bare
// literal would end at the zero. "PellidriftX" is a different key because the prefix ends in a
// backslash, and "sub\dot_num" is not the setting dot_num.
const std::vector<StoredCase> kStoredCases = {
    {"lenient integer", {{settings_item("targetfps"), "  75abc"}}, {{"targetfps", "75"}}},
    {"lenient real", {{settings_item("radius1"), "1e2xyz"}}, {{"radius1", "100.000000"}}},
    {"no number at all", {{settings_item("dot_num"), "many"}}, {{"dot_num", "0"}}},
    {"empty text", {{settings_item("showfps"), ""}}, {{"showfps", "0"}}},
    {"5000-character text is too long and is rewritten", {{settings_item("dot_num"), repeat('7', 5000)}}, {}},
    {"1023 bytes fit", {{settings_item("dot_num"), "7" + repeat(' ', 1022)}}, {{"dot_num", "7"}}},
    {"1024 bytes do not", {{settings_item("dot_num"), "7" + repeat(' ', 1023)}}, {}},
    {"a zero ends the text", {{settings_item("dot_num"), std::string("7\0 9", 4)}}, {{"dot_num", "7"}}},
    {"names in other letter cases",
     {{settings_item("TargetFPS"), "30"}, {settings_item("DOT_NUM"), "7"}, {settings_item("Radius1"), "1e2"}},
     {{"targetfps", "30"}, {"dot_num", "7"}, {"radius1", "100.000000"}}},
    {"foreign values and items of other keys stay",
     {{settings_item("notes"), "dark"},
      {settings_item(repeat('n', 5000)), "1"},
      {settings_item("sub\\dot_num"), "3"},
      {"Software\\Quelmir\\PellidriftX\\dot_num", "4"},
      {"Software\\Quelmir\\Pellidrift", "5"},
      {settings_item(""), "6"},
      {"dot_num", "8"},
      {settings_item("dot_size"), "3"}},
     {{"dot_size", "3"}}},
    {"all thirteen in another order",
     {{settings_item("maxstartspd"), "9"}, {settings_item("minstartspd"), "8"}, {settings_item("spri"), "7"},
      {settings_item("sott"), "6"}, {settings_item("radius2"), "5"}, {settings_item("radius1"), "4"},
      {settings_item("color2"), "3"}, {settings_item("color1"), "2"}, {settings_item("dot_size"), "1"},
      {settings_item("dot_num"), "0"}, {settings_item("showcpu"), "12"}, {settings_item("showfps"), "11"},
      {settings_item("targetfps"), "10"}},
     {{"targetfps", "10"}, {"showfps", "11"}, {"showcpu", "12"}, {"dot_num", "0"}, {"dot_size", "1"},
      {"color1", "2"}, {"color2", "3"}, {"radius1", "4.000000"}, {"radius2", "5.000000"},
      {"sott", "6.000000"}, {"spri", "7.000000"}, {"minstartspd", "8.000000"}, {"maxstartspd", "9.000000"}}},
};

TEST(PageStorageStore, StoredTextsAreReadLenientlyAndRewrittenCanonically) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.what);
        FakeStorage storage;
        storage.items = c.stored;
        PageStorageStore store(storage);
        EngineOwner owner;

        load_settings(owner, store);

        // This holds for the too long texts as well: an item that is skipped still makes the place
        // one with stored settings, so the load is not taken for a first run.
        EXPECT_TRUE(owner.areas.empty()) << "stored settings must not bring the screen defaults";
        const SettingPairs want = with_texts(kNewEngineTexts, c.changes);
        EXPECT_EQ(owner.texts(), want);
        // The expectation covers all of the settings, not just the changed ones: a load writes
        // each back in its canonical text, so "1e2xyz" for radius1 ends up as "100.000000".
        const FakeStorage::Items stored_after = after_load(c.stored, want);
        // Has to stop the test on a mismatch, because the loop below indexes `storage.items` by
        // the expected size.
        ASSERT_EQ(storage.items.size(), stored_after.size());
        for (std::size_t i = 0; i < stored_after.size(); ++i) {
            EXPECT_EQ(storage.items[i].first, stored_after[i].first) << i;
            // The name is cut to 60 characters for the message, since one case has a name of 5000
            // letters.
            EXPECT_EQ(storage.items[i].second, stored_after[i].second) << storage.items[i].first.substr(0, 60);
        }
    }
}

TEST(PageStorageStore, ASettingStoredInAnotherLetterCaseKeepsItsSpelling) {
    FakeStorage storage;
    storage.items = {{settings_item("TargetFPS"), "  75abc"}};
    PageStorageStore store(storage);
    EngineOwner owner;
    load_settings(owner, store);
    EXPECT_EQ(owner.text_of("targetfps"), "75");
    EXPECT_EQ(storage.item(settings_item("TargetFPS")), "75");
    EXPECT_EQ(storage.item(settings_item("targetfps")), "(none)");
    // One item was there and twelve were added. A fourteenth would mean that targetfps had been
    // written a second time under its own spelling.
    EXPECT_EQ(storage.items.size(), 13u);
}

TEST(PageStorageStore, AnItemThatCannotBeReadIsSkippedAndTheRestIsApplied) {
    FakeStorage storage;
    storage.items = {{settings_item("targetfps"), "30"}, {settings_item("dot_num"), "7"},
                     {settings_item("dot_size"), "3"}};
    // item_names still lists this item; only read_item fails for it.
    storage.unreadable = {settings_item("dot_num")};
    PageStorageStore store(storage);
    EngineOwner owner;
    load_settings(owner, store);
    // dot_num falls back to the new engine's text, not to the screen default, because the other
    // items show that settings are stored.
    EXPECT_EQ(owner.texts(), with_texts(kNewEngineTexts, {{"targetfps", "30"}, {"dot_size", "3"}}));
}

TEST(PageStorageStore, UnreadableStorageLeavesTheScreenDefaultsAndWritesNothing) {
    FakeStorage storage;
    // The stored dot_num differs from a new engine's, so that a load which used the items in spite
    // of the failure would have something to show.
    storage.items = as_items(with_texts(kNewEngineTexts, {{"dot_num", "7"}}));
    const FakeStorage::Items before = storage.items;
    storage.names_fail = true;
    PageStorageStore store(storage);
    EngineOwner owner;

    load_settings(owner, store);

    ASSERT_EQ(owner.areas.size(), 1u);
    EXPECT_EQ(owner.texts(), kPrimaryScreenTexts);
    // FakeStorage counts an attempt before it decides on refusal, so zero means that no write was
    // even tried. Unlike on a first run, the defaults are not stored, which leaves the settings
    // that could not be read untouched.
    EXPECT_EQ(storage.write_attempts, 0);
    EXPECT_EQ(storage.items, before);

    Visited visited;
    EXPECT_EQ(store.visit(Visited::add, &visited), StoreOutcome::unreadable);
    EXPECT_TRUE(visited.pairs.empty());
    EXPECT_EQ(store.begin_writing(), StoreOutcome::unreadable);
}

TEST(PageStorageStore, RefusedWritesLeaveTheStorageAsItWas) {
    // First run: the defaults are applied, though none can be kept.
    FakeStorage empty;
    empty.writes_refused = true;
    PageStorageStore empty_store(empty);
    EngineOwner first;
    load_settings(first, empty_store);
    EXPECT_EQ(first.texts(), kPrimaryScreenTexts);
    // Here the names can be read and there are none, so the load does try to store the defaults;
    // each attempt is refused.
    EXPECT_GT(empty.write_attempts, 0);
    EXPECT_TRUE(empty.items.empty());

    // Stored settings are still read.
    FakeStorage full;
    full.items = {{settings_item("targetfps"), " 75abc"}, {settings_item("dot_num"), "9"}};
    const FakeStorage::Items before = full.items;
    full.writes_refused = true;
    PageStorageStore full_store(full);
    EngineOwner owner;
    load_settings(owner, full_store);
    EXPECT_EQ(owner.texts(), with_texts(kNewEngineTexts, {{"targetfps", "75"}, {"dot_num", "9"}}));
    EXPECT_EQ(full.items, before);

    // Beginning needs only the names, which can be read; the refusal shows at the write itself, as
    // `denied`.
    ASSERT_EQ(full_store.begin_writing(), StoreOutcome::done);
    EXPECT_EQ(full_store.write("dot_num", "1"), StoreOutcome::denied);
    full_store.end_writing();
}

// The place's values are the items under the settings' prefix with a name
// after it; a visit hands on those there were when it began, and writing
// writes into those there were when it began and those it added.
TEST(PageStorageStore, ThePlacesValuesAreItsItemsAtTheBeginningAndThoseWrittenSince) {
    FakeStorage storage;
    PageStorageStore store(storage);
    Visited visited;
    // Neither item has the prefix with its closing backslash, so the place is absent, which is a
    // different outcome from unreadable. The store already exists when the items are set, so it
    // has to look at the storage at each visit.
    storage.items = {{"Software\\Quelmir\\PellidriftX\\one", "1"}, {"Software\\Quelmir\\Pellidrift", "2"}};
    EXPECT_EQ(store.visit(Visited::add, &visited), StoreOutcome::absent);
    EXPECT_TRUE(visited.pairs.empty());

    storage.items = {{settings_item("one"), "1"},
                     {"Software\\Quelmir\\PellidriftX\\two", "2"},
                     {settings_item(""), "empty"},
                     {settings_item("Three"), "3"}};
    // The names to write into are gathered at this call; what the writes below match depends on it
    // coming before "late" is added.
    ASSERT_EQ(store.begin_writing(), StoreOutcome::done);
    storage.items.emplace_back(settings_item("late"), "4");  // set by someone else after the beginning
    EXPECT_EQ(store.write("THREE", "33"), StoreOutcome::done);
    EXPECT_EQ(store.write("four", "44"), StoreOutcome::done);
    // "four" was added by the write before, so it is matched in any letter case and no second item
    // appears.
    EXPECT_EQ(store.write("FOUR", "45"), StoreOutcome::done);
    EXPECT_EQ(store.write("LATE", "5"), StoreOutcome::done);
    store.end_writing();
    EXPECT_EQ(storage.item(settings_item("Three")), "33");
    EXPECT_EQ(storage.item(settings_item("THREE")), "(none)");
    EXPECT_EQ(storage.item(settings_item("four")), "45");
    EXPECT_EQ(storage.item(settings_item("FOUR")), "(none)");
    // The item set after the beginning was not among the values written into.
    EXPECT_EQ(storage.item(settings_item("late")), "4");
    // With "late" unknown to the store, the write went out under the name as given, and the
    // storage tells names apart by letter case, so both items exist.
    EXPECT_EQ(storage.item(settings_item("LATE")), "5");

    // An item set while a visit goes on is not visited.
    const auto add_during_visit = [](const char* name, const char* text, void* context) {
        auto* target = static_cast<std::pair<Visited*, FakeStorage*>*>(context);
        // Adds the item once, on the first call, while `pairs` is still empty. The push can move
        // the storage's items in memory, so the visit must not rely on references into them.
        if (target->first->pairs.empty()) target->second->items.emplace_back(settings_item("during"), "6");
        Visited::add(name, text, target->first);
    };
    std::pair<Visited*, FakeStorage*> target{&visited, &storage};
    // `visited` has to be empty here, and it is, because the first visit found nothing.
    ASSERT_EQ(store.visit(add_during_visit, &target), StoreOutcome::done);
    // The pairs come in the storage's order, and "late" and "LATE" are both handed on: a visit
    // does not merge names that differ in letter case.
    EXPECT_EQ(visited.pairs, (SettingPairs{{"one", "1"}, {"Three", "33"}, {"late", "4"}, {"four", "45"}, {"LATE", "5"}}));
    EXPECT_EQ(storage.item(settings_item("during")), "6");
}

TEST(PageStorageStore, NamesAndTextsLongerThan1023BytesAreSkipped) {
    FakeStorage storage;
    // The first item fails by its name alone, the second by its text alone, and the third has both
    // at the limit. The limit applies to the name after the prefix, as the third item's full name
    // is longer than 1023 bytes.
    storage.items = {{settings_item(std::string(1024, 'n')), "1"},
                     {settings_item("n"), std::string(1024, '7')},
                     {settings_item(std::string(1023, 'f')), std::string(1023, '7')}};
    PageStorageStore store(storage);
    Visited visited;
    // Skipped items do not turn the outcome into a failure.
    ASSERT_EQ(store.visit(Visited::add, &visited), StoreOutcome::done);
    EXPECT_EQ(visited.pairs, (SettingPairs{{std::string(1023, 'f'), std::string(1023, '7')}}));
}

}  // namespace
