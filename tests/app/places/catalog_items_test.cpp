// The starred, recent and Quick access lists of the places catalog: what each operation changes,
// whether it counts a revision and how it is stored.
#include "app/places/places_catalog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/places/catalog_store_watch.h"

namespace {

using quorl::app::CatalogPath;
using quorl::app::PlacesCatalog;
using quorl::app::RecentItem;
using quorl::app::StarredItem;
using quorl::test::Stored;
using quorl::test::StoredName;
using quorl::test::StoreWatch;

// The colour defaults to the one a StarredItem starts with, so an item made without a badge
// matches one that never had its badge set. The path is put in catalog form.
StarredItem Starred(const std::wstring& path, int32_t kind, std::wstring badge = {}, uint32_t colour = 0x0078D4) {
    StarredItem item;
    item.path = CatalogPath(path);
    item.kind = kind;
    item.badge_text = std::move(badge);
    item.badge_colour = colour;
    return item;
}

// Without a backslash find_last_of returns npos, and npos + 1 wraps to 0, so the whole text comes
// back. Forward slashes are not treated as separators.
std::wstring LastPart(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// Keeps order and letter case, so a test can check which spelling of a path was stored without
// writing the full catalog form.
std::vector<std::wstring> Names(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> names;
    for (const std::wstring& path : paths) names.push_back(LastPart(path));
    return names;
}

// The starred items as "name:kind", in list order.
std::vector<std::wstring> StarredList(const PlacesCatalog& catalog) {
    std::vector<std::wstring> list;
    for (const StarredItem& item : catalog.starred_items) list.push_back(LastPart(item.path) + L":" + std::to_wstring(item.kind));
    return list;
}

// The recent items as "name:kind", newest first as stored. The opening time is not part of the
// text, so a case that depends on it has to check it on its own.
std::vector<std::wstring> RecentList(const PlacesCatalog& catalog) {
    std::vector<std::wstring> list;
    for (const RecentItem& item : catalog.recent_items) list.push_back(LastPart(item.path) + L":" + std::to_wstring(item.kind));
    return list;
}

// The current time in the unit of FILETIME, 100-nanosecond steps, for comparison with opened_at.
// The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined.
uint64_t SystemTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Gives every test its own data folder. The catalogs are locals of the test bodies, so they are
// gone before the folder member is destroyed.
class CatalogItems : public ::testing::Test {
protected:
    quorl::test::CatalogDataFolder folder_;
};

TEST_F(CatalogItems, StarredOperationsKeepTheFoldersFirstAndSaveOrDebounceAsTheyShould) {
    // One operation on one starting list, with all that can be seen from outside afterwards: the
    // return value, the list, the way it was stored and the revisions counted.
    struct Case {
        const char* name;
        std::vector<StarredItem> start;
        // Performs the operation on the prepared catalog and passes on its answer. A case may
        // chain two calls into one answer, as the one that stars and unstars does.
        std::function<bool(PlacesCatalog&)> change;
        bool result;
        std::vector<std::wstring> list;
        // AtOnce is expected for what the user orders, such as starring, moving or setting a
        // badge; Later for a kind that was merely found out; Nothing when the call changed
        // nothing.
        Stored stored;
        // Counted exactly: one for each call that changes the list, so starring and unstarring in
        // one case gives 2.
        uint64_t revisions;
    };
    // Three folders followed by two files, the start of the cases that move folders. Each case
    // copies it, so none sees what another has changed.
    const std::vector<StarredItem> folders_and_files{Starred(L"C:\\S\\A", 2), Starred(L"C:\\S\\B", 2),
                                                     Starred(L"C:\\S\\C", 2), Starred(L"C:\\S\\f.txt", 1),
                                                     Starred(L"C:\\S\\g.txt", 1)};
    // ToggleStarred returns whether the path is starred afterwards. An item whose kind changes
    // goes to the border between folders and files: g leaves place 3 of A, B, f, g, h for place 2,
    // and folder A, become a file, lands right behind B. It keeps its stored spelling even when
    // asked for as G. A folder's target is its place among the folders once moved, cut to the
    // valid range: 99 becomes 2 of three, and -4 becomes 0.
    const Case cases[] = {
        {"a new folder goes between the folders and the files",
         {Starred(L"C:\\S\\A", 2), Starred(L"C:\\S\\B.txt", 1)},
         [](PlacesCatalog& c) { return c.ToggleStarred(L"C:\\S\\N", 2); },
         true, {L"A:2", L"N:2", L"B.txt:1"}, Stored::AtOnce, 1},
        {"a new file goes to the end",
         {Starred(L"C:\\S\\A", 2), Starred(L"C:\\S\\B.txt", 1)},
         [](PlacesCatalog& c) { return c.ToggleStarred(L"C:\\S\\n.txt", 1); },
         true, {L"A:2", L"B.txt:1", L"n.txt:1"}, Stored::AtOnce, 1},
        {"starring and then the same path in lower case unstars it",
         {},
         [](PlacesCatalog& c) { return c.ToggleStarred(L"C:\\Work", 2) && !c.ToggleStarred(L"c:\\work", 2); },
         true, {}, Stored::AtOnce, 2},
        {"a program location is never starred",
         {},
         [](PlacesCatalog& c) { return c.ToggleStarred(L"quorl:recent", 2); },
         false, {}, Stored::Nothing, 0},
        {"an empty path is never starred",
         {},
         [](PlacesCatalog& c) { return c.ToggleStarred(std::wstring(), 1); },
         false, {}, Stored::Nothing, 0},
        {"a file that turns out to be a folder moves behind the folders",
         {Starred(L"C:\\S\\A", 2), Starred(L"C:\\S\\B", 2), Starred(L"C:\\S\\f", 1), Starred(L"C:\\S\\g", 1),
          Starred(L"C:\\S\\h", 1)},
         [](PlacesCatalog& c) { return c.SetStarredKind(L"c:\\s\\G", 2); },
         true, {L"A:2", L"B:2", L"g:2", L"f:1", L"h:1"}, Stored::Later, 1},
        {"a folder that turns out to be a file moves behind the folders",
         {Starred(L"C:\\S\\A", 2), Starred(L"C:\\S\\B", 2), Starred(L"C:\\S\\f", 1)},
         [](PlacesCatalog& c) { return c.SetStarredKind(L"C:\\S\\A", 1); },
         true, {L"B:2", L"A:1", L"f:1"}, Stored::Later, 1},
        {"kind 0 tells nothing",
         {Starred(L"C:\\S\\f", 1)},
         [](PlacesCatalog& c) { return c.SetStarredKind(L"C:\\S\\f", 0); },
         false, {L"f:1"}, Stored::Nothing, 0},
        {"the same kind changes nothing",
         {Starred(L"C:\\S\\f", 1)},
         [](PlacesCatalog& c) { return c.SetStarredKind(L"C:\\S\\f", 1); },
         false, {L"f:1"}, Stored::Nothing, 0},
        {"the kind of an item that is not starred",
         {Starred(L"C:\\S\\f", 1)},
         [](PlacesCatalog& c) { return c.SetStarredKind(L"C:\\S\\g", 2); },
         false, {L"f:1"}, Stored::Nothing, 0},
        {"moving a folder to target 99 puts it third of three; the files stay",
         folders_and_files,
         [](PlacesCatalog& c) { return c.MoveStarredFolder(L"C:\\S\\A", 99); },
         true, {L"B:2", L"C:2", L"A:2", L"f.txt:1", L"g.txt:1"}, Stored::AtOnce, 1},
        {"the last folder to the front, any spelling",
         folders_and_files,
         [](PlacesCatalog& c) { return c.MoveStarredFolder(L"c:\\s\\c", 0); },
         true, {L"C:2", L"A:2", L"B:2", L"f.txt:1", L"g.txt:1"}, Stored::AtOnce, 1},
        {"a negative target is the front",
         folders_and_files,
         [](PlacesCatalog& c) { return c.MoveStarredFolder(L"C:\\S\\B", -4); },
         true, {L"B:2", L"A:2", L"C:2", L"f.txt:1", L"g.txt:1"}, Stored::AtOnce, 1},
        {"a folder's own place",
         folders_and_files,
         [](PlacesCatalog& c) { return c.MoveStarredFolder(L"C:\\S\\B", 1); },
         false, {L"A:2", L"B:2", L"C:2", L"f.txt:1", L"g.txt:1"}, Stored::Nothing, 0},
        {"a starred file is no folder to move",
         folders_and_files,
         [](PlacesCatalog& c) { return c.MoveStarredFolder(L"C:\\S\\f.txt", 0); },
         false, {L"A:2", L"B:2", L"C:2", L"f.txt:1", L"g.txt:1"}, Stored::Nothing, 0},
        {"a badge is saved",
         {Starred(L"C:\\S\\A", 2)},
         [](PlacesCatalog& c) { return c.SetStarredBadge(L"c:\\s\\a", L"  Work  ", 0xAB112233); },
         true, {L"A:2"}, Stored::AtOnce, 1},
        {"the badge it has already",
         {Starred(L"C:\\S\\A", 2, L"Work", 0x112233)},
         [](PlacesCatalog& c) { return c.SetStarredBadge(L"C:\\S\\A", L"Work", 0x112233); },
         false, {L"A:2"}, Stored::Nothing, 0},
        {"a badge for an item that is not starred",
         {Starred(L"C:\\S\\A", 2)},
         [](PlacesCatalog& c) { return c.SetStarredBadge(L"C:\\S\\B", L"x", 0x112233); },
         false, {L"A:2"}, Stored::Nothing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacesCatalog catalog;
        catalog.starred_items = c.start;
        // The starting list is assigned directly, so the keys that IsStarred asks have to be built
        // before the operation runs.
        catalog.RebuildStarredKeys();
        const StoreWatch watch(catalog);
        EXPECT_EQ(c.change(catalog), c.result);
        EXPECT_EQ(StarredList(catalog), c.list);
        EXPECT_STREQ(StoredName(watch.How()), StoredName(c.stored));
        EXPECT_EQ(watch.Revisions(), c.revisions);
        // Starred items are stored apart from the tags, so none of these operations may save the
        // tags.
        EXPECT_FALSE(watch.TagsSaved());
        // Every item must be found through its key, and the equal sizes below rule out keys left
        // over from removed items. The size check works because no case holds two items of one
        // key.
        for (const StarredItem& item : catalog.starred_items) EXPECT_TRUE(catalog.IsStarred(item.path));
        EXPECT_EQ(catalog.starred_keys.size(), catalog.starred_items.size()) << "the keys follow the list";
    }
}

TEST_F(CatalogItems, BadgeTextsAreTrimmedCutToTwelveAndTheColourToTwentyFourBits) {
    PlacesCatalog catalog;
    catalog.starred_items = {Starred(L"C:\\Work", 2)};
    catalog.RebuildStarredKeys();
    // The bits above the lower 24 are dropped, so 0xAB112233 is stored as 0x112233.
    ASSERT_TRUE(catalog.SetStarredBadge(L"C:\\Work", L"  Work  ", 0xAB112233));
    EXPECT_EQ(catalog.starred_items[0].badge_text, L"Work");
    EXPECT_EQ(catalog.starred_items[0].badge_colour, 0x112233u);
    // Twenty letters, A to T, of which the first twelve, A to L, are kept.
    ASSERT_TRUE(catalog.SetStarredBadge(L"C:\\Work", L"ABCDEFGHIJKLMNOPQRST", 0x112233));
    EXPECT_EQ(catalog.starred_items[0].badge_text, L"ABCDEFGHIJKL");
    // Tabs and line ends are trimmed like spaces. The function is also called directly here,
    // without a catalog.
    EXPECT_EQ(quorl::app::NormalizeBadgeText(L"\t\r\n Work \n"), L"Work");
}

TEST_F(CatalogItems, IsStarredAsksTheKeysThatTheListWasLastRebuiltWith) {
    PlacesCatalog catalog;
    // The two paths differ in letter case alone and so share one key, but they carry different
    // kinds and only the first has a badge. That shows which of them a lookup returns.
    catalog.starred_items = {Starred(L"C:\\Data\\Plan.docx", 1, L"Tax", 0x336699), Starred(L"C:\\Data\\plan.DOCX", 2)};
    // Changing starred_items directly does not update the keys; until RebuildStarredKeys runs,
    // IsStarred answers from the old ones.
    EXPECT_FALSE(catalog.IsStarred(L"C:\\Data\\Plan.docx")) << "no keys before the rebuild";
    catalog.RebuildStarredKeys();
    catalog.recent_items = {{CatalogPath(L"D:\\Work"), 2, 5}};
    const struct {
        const char* name;
        std::wstring path;
        bool starred;
        bool recent;
    } cases[] = {
        {"plain form, other case", L"c:\\data\\PLAN.docx", true, false},
        {"extended form", L"\\\\?\\C:\\Data\\Plan.docx", true, false},
        {"forward slashes", L"C:/Data/Plan.docx", true, false},
        {"a recent folder", L"d:\\work", false, true},
        {"another file", L"C:\\Data\\Plan.doc", false, false},
        {"empty", L"", false, false},
    };
    // Each spelling goes through both lookups, by key and by item, which must agree. Starred and
    // recent are asked separately, so a recent folder does not pass as starred.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StarredItem* starred = catalog.FindStarredItem(c.path);
        EXPECT_EQ(starred != nullptr, c.starred);
        EXPECT_EQ(catalog.IsStarred(c.path), c.starred);
        EXPECT_EQ(catalog.FindRecentItem(c.path) != nullptr, c.recent);
        if (starred != nullptr) {
            // Compares addresses, not contents: the lookup returns a pointer into the list itself.
            // Such a pointer is good only until the vector is changed.
            EXPECT_EQ(starred, &catalog.starred_items[0]) << "the first item of the same key";
            EXPECT_EQ(starred->badge_text, L"Tax");
        }
    }
    // Fewer keys than items is therefore a valid state when paths repeat in another letter case.
    EXPECT_EQ(catalog.starred_keys.size(), 1u) << "two items of one key";
    EXPECT_EQ(StarredItem().badge_colour, 0x0078D4u) << "the default badge colour";
}

TEST_F(CatalogItems, StarredPathsListTheFoldersFirst) {
    PlacesCatalog catalog;
    // Files and folders are mixed on purpose. The order is made when the paths are asked for:
    // folders first, then the rest, each group in list order. Kind 0 goes with the files and is no
    // folder for StarredFolders. The keys are not built, as neither call needs them.
    catalog.starred_items = {Starred(L"C:\\a.txt", 1), Starred(L"C:\\B", 2), Starred(L"C:\\unknown", 0), Starred(L"C:\\D", 2)};
    EXPECT_EQ(Names(catalog.StarredPaths()), (std::vector<std::wstring>{L"B", L"D", L"a.txt", L"unknown"}));
    EXPECT_EQ(Names(catalog.StarredFolders()), (std::vector<std::wstring>{L"B", L"D"}));
}

TEST_F(CatalogItems, RecentOperationsKeepTheNewestFirstAndDebounceOrSave) {
    struct Case {
        const char* name;
        // AddRecent has no result of its own to check, so its cases return true or test the time
        // of the front item. The other operations pass on their own answer.
        std::function<bool(PlacesCatalog&)> change;
        bool result;
        std::vector<std::wstring> list;
        // Opening an item or learning its kind can wait and is stored later, whereas removing and
        // clearing are stored at once.
        Stored stored;
    };
    // AddRecent takes the new spelling of a known path, so opening c:\r\b turns B into b at the
    // front, and kind 0 leaves the known kind as it was. SetRecentKind changes an item in place,
    // since learning a kind is not opening it. In the last case the first clearing is stored at
    // once, which is why AtOnce stands beside a false result.
    const Case cases[] = {
        {"a new item goes to the front",
         [](PlacesCatalog& c) { c.AddRecent(L"C:\\R\\new.txt", 1, 50); return true; },
         true, {L"new.txt:1", L"a.txt:1", L"B:2", L"c.txt:0"}, Stored::Later},
        {"an item opened again moves to the front with its new time and kind",
         [](PlacesCatalog& c) { c.AddRecent(L"c:\\r\\b", 1, 50); return c.recent_items[0].opened_at == 50; },
         true, {L"b:1", L"a.txt:1", L"c.txt:0"}, Stored::Later},
        {"kind 0 keeps the kind it had",
         [](PlacesCatalog& c) { c.AddRecent(L"C:\\R\\B", 0, 50); return c.recent_items[0].opened_at == 50; },
         true, {L"B:2", L"a.txt:1", L"c.txt:0"}, Stored::Later},
        {"a program location is not recorded",
         [](PlacesCatalog& c) { c.AddRecent(L"quorl:starred", 2, 50); return true; },
         true, {L"a.txt:1", L"B:2", L"c.txt:0"}, Stored::Nothing},
        {"an empty path is not recorded",
         [](PlacesCatalog& c) { c.AddRecent(std::wstring(), 2, 50); return true; },
         true, {L"a.txt:1", L"B:2", L"c.txt:0"}, Stored::Nothing},
        {"a listing tells the kind, which keeps the item's place",
         [](PlacesCatalog& c) { return c.SetRecentKind(L"C:\\R\\c.txt", 1); },
         true, {L"a.txt:1", L"B:2", L"c.txt:1"}, Stored::Later},
        {"kind 0 tells nothing",
         [](PlacesCatalog& c) { return c.SetRecentKind(L"C:\\R\\c.txt", 0); },
         false, {L"a.txt:1", L"B:2", L"c.txt:0"}, Stored::Nothing},
        {"the same kind changes nothing",
         [](PlacesCatalog& c) { return c.SetRecentKind(L"C:\\R\\B", 2); },
         false, {L"a.txt:1", L"B:2", L"c.txt:0"}, Stored::Nothing},
        {"the kind of an item that is not recent",
         [](PlacesCatalog& c) { return c.SetRecentKind(L"C:\\R\\z", 2); },
         false, {L"a.txt:1", L"B:2", L"c.txt:0"}, Stored::Nothing},
        {"removing an item in another spelling",
         [](PlacesCatalog& c) { return c.RemoveRecent(L"\\\\?\\c:\\r\\A.TXT"); },
         true, {L"B:2", L"c.txt:0"}, Stored::AtOnce},
        {"removing an item that is not there",
         [](PlacesCatalog& c) { return c.RemoveRecent(L"C:\\R\\z"); },
         false, {L"a.txt:1", L"B:2", L"c.txt:0"}, Stored::Nothing},
        {"clearing the list",
         [](PlacesCatalog& c) { return c.ClearRecent(); },
         true, {}, Stored::AtOnce},
        {"clearing an empty list",
         [](PlacesCatalog& c) { c.ClearRecent(); return c.ClearRecent(); },
         false, {}, Stored::AtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacesCatalog catalog;
        // The times 30, 20 and 10 fall along the list, so an item added with time 50 belongs at
        // the front.
        catalog.recent_items = {{CatalogPath(L"C:\\R\\a.txt"), 1, 30}, {CatalogPath(L"C:\\R\\B"), 2, 20},
                                {CatalogPath(L"C:\\R\\c.txt"), 0, 10}};
        const StoreWatch watch(catalog);
        EXPECT_EQ(c.change(catalog), c.result);
        EXPECT_EQ(RecentList(catalog), c.list);
        EXPECT_STREQ(StoredName(watch.How()), StoredName(c.stored));
        // In contrast to the starred items, whose changes are counted.
        EXPECT_EQ(watch.Revisions(), 0u) << "the recent list counts no revision";
    }
}

TEST_F(CatalogItems, TheHundredAndFirstRecentItemDropsTheOldest) {
    PlacesCatalog catalog;
    // Each item is newer than the one before, f0 with time 100 up to f100 with 200. The last one
    // makes 101 entries, and f0 at the back goes, leaving f100 in front and f1 at the end.
    for (int i = 0; i < 101; ++i) catalog.AddRecent(L"C:\\R\\f" + std::to_wstring(i), 1, 100 + static_cast<uint64_t>(i));
    ASSERT_EQ(catalog.recent_items.size(), 100u);
    EXPECT_EQ(LastPart(catalog.recent_items.front().path), L"f100");
    EXPECT_EQ(LastPart(catalog.recent_items.back().path), L"f1");
    EXPECT_EQ(catalog.FindRecentItem(L"C:\\R\\f0"), nullptr);
}

TEST_F(CatalogItems, ARecentItemWithoutAGivenTimeIsOpenedNow) {
    PlacesCatalog catalog;
    // The clock is read on both sides of the call, so the stored time has to lie between the two.
    // The bounds are inclusive because the clock may not advance in between.
    const uint64_t before = SystemTimeNow();
    catalog.AddRecent(L"C:\\R\\now.txt", 1);
    const uint64_t after = SystemTimeNow();
    ASSERT_EQ(catalog.recent_items.size(), 1u);
    EXPECT_GE(catalog.recent_items[0].opened_at, before);
    EXPECT_LE(catalog.recent_items[0].opened_at, after);
    EXPECT_EQ(catalog.recent_items[0].path, CatalogPath(L"C:\\R\\now.txt"));
}

TEST_F(CatalogItems, RecentItemsAndFoldersBySubView) {
    PlacesCatalog catalog;
    // The short names are stored as they stand, without CatalogPath, because these calls only
    // filter by kind and return the paths unchanged.
    catalog.recent_items = {{L"f1", 1, 9}, {L"d1", 2, 8}, {L"u", 0, 7}, {L"f2", 1, 6}, {L"d2", 2, 5}};
    // Sub-view 1 gives the folders and 2 the files, while 0 and a value outside the range, such as
    // -3, give everything. The item of kind 0 shows up only in the full list.
    const struct {
        int32_t sub_view;
        std::vector<std::wstring> paths;
    } cases[] = {
        {0, {L"f1", L"d1", L"u", L"f2", L"d2"}},
        {1, {L"d1", L"d2"}},
        {2, {L"f1", L"f2"}},
        {-3, {L"f1", L"d1", L"u", L"f2", L"d2"}},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> paths;
        for (const RecentItem& item : catalog.RecentItems(c.sub_view)) paths.push_back(item.path);
        EXPECT_EQ(paths, c.paths) << c.sub_view;
    }
    // The argument is an upper limit: 16 still gives just the two folders there are, and 1 cuts to
    // the newest. A limit of 0 is raised to 1.
    EXPECT_EQ(catalog.RecentFolders(16), (std::vector<std::wstring>{L"d1", L"d2"}));
    EXPECT_EQ(catalog.RecentFolders(1), std::vector<std::wstring>{L"d1"});
    EXPECT_EQ(catalog.RecentFolders(0), std::vector<std::wstring>{L"d1"}) << "at least one";
}

// The index names a gap in the list as it is before the move. Taking A out shifts what follows, so
// index 2 in A, B, C means before C and gives B, A, C. The gaps directly before and after an entry
// both leave it where it is: index 1 changes nothing for A and nothing for B. This differs from
// MoveStarredFolder, whose target is the final place.
TEST_F(CatalogItems, MovingAQuickAccessEntryTakesAnInsertionPointOfTheCurrentList) {
    const struct {
        const char* name;
        const wchar_t* moved;
        int32_t index;
        bool result;
        std::vector<std::wstring> order;
    } cases[] = {
        {"the first before the third", L"C:\\Q\\A", 2, true, {L"B", L"A", L"C"}},
        {"the first after the last", L"C:\\Q\\A", 3, true, {L"B", L"C", L"A"}},
        {"past the end is after the last", L"C:\\Q\\A", 40, true, {L"B", L"C", L"A"}},
        {"right after itself", L"C:\\Q\\A", 1, false, {L"A", L"B", L"C"}},
        {"before itself", L"C:\\Q\\B", 1, false, {L"A", L"B", L"C"}},
        {"last to the front, any spelling", L"c:\\q\\c", 0, true, {L"C", L"A", L"B"}},
        {"no such entry", L"C:\\Q\\D", 0, false, {L"A", L"B", L"C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlacesCatalog catalog;
        catalog.quick_access_paths = {CatalogPath(L"C:\\Q\\A"), CatalogPath(L"C:\\Q\\B"), CatalogPath(L"C:\\Q\\C")};
        const StoreWatch watch(catalog);
        EXPECT_EQ(catalog.MoveQuickAccessPath(c.moved, c.index), c.result);
        EXPECT_EQ(Names(catalog.quick_access_paths), c.order);
        // The expected way of storing follows from the result: a move that changes the order is
        // stored at once, any other stores nothing.
        EXPECT_STREQ(StoredName(watch.How()), StoredName(c.result ? Stored::AtOnce : Stored::Nothing));
        EXPECT_EQ(watch.Revisions(), 0u);
    }
    PlacesCatalog catalog;
    catalog.quick_access_paths = {CatalogPath(L"C:\\Q\\A")};
    EXPECT_TRUE(catalog.IsQuickAccessPath(L"c:\\q\\a"));
    // A folder is not pinned just because one of its children is.
    EXPECT_FALSE(catalog.IsQuickAccessPath(L"C:\\Q"));
    EXPECT_FALSE(catalog.IsQuickAccessPath(L""));
}

TEST_F(CatalogItems, PinningAddsEachFolderOnceInOrderAndUnpinningTakesEverySpelling) {
    PlacesCatalog catalog;
    {
        // The watch lives in a block of its own, so the stores of one step are not counted in the
        // next.
        const StoreWatch watch(catalog);
        // Five paths become two entries: the empty one and the program location are skipped, and
        // c:\q\a is the same folder as the first. The spelling given first is the one stored.
        EXPECT_TRUE(catalog.SetQuickAccessPinned({L"C:\\Q\\A", L"", L"quorl:recent", L"c:\\q\\a", L"C:\\Q\\B"}, true));
        EXPECT_EQ(catalog.quick_access_paths, (std::vector<std::wstring>{CatalogPath(L"C:\\Q\\A"), CatalogPath(L"C:\\Q\\B")}));
        EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::AtOnce));
    }
    {
        const StoreWatch watch(catalog);
        EXPECT_FALSE(catalog.SetQuickAccessPinned({L"C:\\Q\\B"}, true)) << "pinned already";
        EXPECT_FALSE(catalog.SetQuickAccessPinned({L"C:\\Q\\Z"}, false)) << "not pinned";
        EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::Nothing));
    }
    // Appended directly, because pinning would not add a second entry of the same key. Unpinning
    // has to cope with a list that holds one.
    catalog.quick_access_paths.push_back(L"\\\\?\\c:\\q\\A");
    // Set before the next watch is made, so that storing the badge is not taken for storing the
    // unpinning.
    catalog.SetQuickAccessBadge(L"C:\\Q\\A", L"Keep", 0x0078D4);
    const StoreWatch watch(catalog);
    EXPECT_TRUE(catalog.SetQuickAccessPinned({L"c:\\Q\\a"}, false));
    EXPECT_EQ(Names(catalog.quick_access_paths), std::vector<std::wstring>{L"B"}) << "both entries of the key go";
    EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::AtOnce));
    // The record outlives the pin, so the folder would have its badge again when pinned once more.
    EXPECT_NE(catalog.FindQuickAccessBadge(L"C:\\Q\\A"), nullptr) << "unpinning leaves the badge";
    EXPECT_EQ(watch.Revisions(), 0u);
}

TEST_F(CatalogItems, QuickAccessBadgesAreTrimmedCutAndGoWhenCleared) {
    // One call of SetQuickAccessBadge on a catalog that holds a single badge, "Old" on C:\Q, and
    // the record expected afterwards.
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* text;
        uint32_t colour;
        bool result;
        // The record of the path afterwards (that of C:\Q for an empty path): its text and colour,
        // or none.
        bool kept;
        const wchar_t* stored_text;
        uint32_t stored_colour;
    };
    // A record goes only when the trimmed text is empty and the colour is the default 0x0078D4. An
    // empty text with another colour is kept, as that colour still has to be shown. Setting what
    // is there already returns false, whatever the case of the path. Of 0xFF123456 the lower 24
    // bits remain, 0x123456.
    const Case cases[] = {
        {"clearing a badge that is not there", L"C:\\Other", L"", 0x0078D4, false, false, L"", 0},
        {"a new badge is trimmed", L"C:\\New", L"  Work  ", 0x0078D4, true, true, L"Work", 0x0078D4},
        {"twenty characters are cut to twelve", L"C:\\New", L"ABCDEFGHIJKLMNOPQRST", 0xFF123456, true, true,
         L"ABCDEFGHIJKL", 0x123456},
        {"the same badge in another case of the path", L"c:\\q", L"Old", 0x22C55E, false, true, L"Old", 0x22C55E},
        {"a colour alone keeps the record", L"C:\\Q", L"", 0x22C55E, true, true, L"", 0x22C55E},
        {"blank text and the default colour remove it", L"C:\\Q", L" ", 0x0078D4, true, false, L"", 0},
        {"an empty path", L"", L"x", 0x112233, false, true, L"Old", 0x22C55E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacesCatalog catalog;
        catalog.quick_access_badges = {{CatalogPath(L"C:\\Q"), L"Old", 0x22C55E}};
        const StoreWatch watch(catalog);
        EXPECT_EQ(catalog.SetQuickAccessBadge(c.path, c.text, c.colour), c.result);
        // An empty path finds no badge, so for that case the existing record of C:\Q is looked up
        // instead, to show that it was not touched.
        const quorl::app::QuickAccessBadge* badge = catalog.FindQuickAccessBadge(c.path[0] != L'\0' ? c.path : L"C:\\Q");
        // An ASSERT, so the test ends here on a mismatch and the later cases do not run.
        ASSERT_EQ(badge != nullptr, c.kept);
        if (badge != nullptr) {
            EXPECT_EQ(badge->badge_text, c.stored_text);
            EXPECT_EQ(badge->badge_colour, c.stored_colour);
        }
        EXPECT_STREQ(StoredName(watch.How()), StoredName(c.result ? Stored::AtOnce : Stored::Nothing));
        // Quick access badges count no revision, whereas setting the badge of a starred item
        // counts one.
        EXPECT_EQ(watch.Revisions(), 0u);
    }
}

TEST_F(CatalogItems, QuickAccessBadgesMatchTheCatalogFormIgnoringAsciiCase) {
    PlacesCatalog catalog;
    // Two records that differ only in the case of the path and so have one key. Lookups return the
    // first, "Work", and the second is never reached.
    catalog.quick_access_badges = {{L"\\\\?\\C:\\Projects", L"Work", 0xFF0000}, {L"\\\\?\\C:\\projects", L"Second", 0x00FF00}};
    const quorl::app::QuickAccessBadge* badge = catalog.FindQuickAccessBadge(L"c:\\PROJECTS");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->badge_text, L"Work");
    // The extended spelling must give the very same record, so the pointers are compared.
    EXPECT_EQ(catalog.FindQuickAccessBadge(L"\\\\?\\C:\\Projects"), badge);
    // A badge belongs to its own folder and is not passed on to what lies below it.
    EXPECT_EQ(catalog.FindQuickAccessBadge(L"C:\\Projects\\sub"), nullptr);
    EXPECT_EQ(catalog.FindQuickAccessBadge(L""), nullptr);
}

}  // namespace
