// The places catalog following the program's own copies, moves and deletions: which lists take
// the new paths, which keep theirs, and the batch of moves that gives what one move after the
// other gives.
#include "app/places/places_catalog.h"
#include "app/places/places_follow.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/app/places/catalog_store_watch.h"

namespace {

using quorl::app::CatalogPath;
using quorl::app::PlacesCatalog;
using quorl::app::StarredItem;
using quorl::app::TagEntry;
using quorl::test::Stored;
using quorl::test::StoredName;
using quorl::test::StoreWatch;

// Builds a starred item from a plainly written path. CatalogPath puts it in the form the catalog
// keys on, so a test can write D:\Tmp and still compare with stored paths. The badge colour stays
// at the default of StarredItem.
StarredItem Starred(const std::wstring& path, int32_t kind, std::wstring badge = {}) {
    StarredItem item;
    item.path = CatalogPath(path);
    item.kind = kind;
    item.badge_text = std::move(badge);
    return item;
}

// Makes a tag whose id doubles as its name. The paths are put in catalog form but neither sorted
// nor freed of repeats, so a test decides their order. The caller still has to run RebuildTagIndex
// once the tags are in the catalog.
TagEntry Tag(std::wstring id, std::vector<std::wstring> paths) {
    TagEntry tag;
    // The id is copied here because the next statement moves the string away; the two cannot
    // change places.
    tag.id = id;
    tag.name = std::move(id);
    for (const std::wstring& path : paths) tag.paths.push_back(CatalogPath(path));
    return tag;
}

// Gives the expected side of a comparison the catalog form. The order is kept, so an EXPECT_EQ
// against it checks the order of a list as well as its members.
std::vector<std::wstring> Catalogued(std::vector<std::wstring> paths) {
    for (std::wstring& path : paths) path = CatalogPath(path);
    return paths;
}

std::vector<std::wstring> StarredPathsInOrder(const PlacesCatalog& catalog) {
    std::vector<std::wstring> paths;
    for (const StarredItem& item : catalog.starred_items) paths.push_back(item.path);
    return paths;
}

std::vector<std::wstring> RecentPaths(const PlacesCatalog& catalog) {
    std::vector<std::wstring> paths;
    for (const quorl::app::RecentItem& item : catalog.recent_items) paths.push_back(item.path);
    return paths;
}

std::vector<std::wstring> BadgePaths(const PlacesCatalog& catalog) {
    std::vector<std::wstring> paths;
    for (const quorl::app::QuickAccessBadge& badge : catalog.quick_access_badges) paths.push_back(badge.path);
    return paths;
}

// Every list a file operation can change, in one text, for comparing two catalogs.
std::wstring Lists(const PlacesCatalog& catalog) {
    // Only paths and their order go into the text. Kinds, badge texts, colours and opening times
    // are left out, so two catalogs that differ just in those compare as equal here.
    std::wstring text;
    for (const TagEntry& tag : catalog.tags) {
        text += L"tag " + tag.id + L":";
        for (const std::wstring& path : tag.paths) text += L" " + path;
        text += L"\n";
    }
    // Appends to the captured text, so the order of the calls below is the order of the lines, the
    // same for both catalogs being compared.
    const auto add = [&text](const wchar_t* name, const std::vector<std::wstring>& paths) {
        text += name;
        for (const std::wstring& path : paths) text += L" " + path;
        text += L"\n";
    };
    add(L"quick:", catalog.quick_access_paths);
    add(L"starred:", StarredPathsInOrder(catalog));
    add(L"badges:", BadgePaths(catalog));
    add(L"recent:", RecentPaths(catalog));
    return text;
}

// SetUp runs anew before each test, so a test may change the catalog freely. folder_ is declared
// before catalog_ and is therefore constructed first and destroyed last, which keeps it there for
// the whole life of the catalog.
class CatalogFollow : public ::testing::Test {
protected:
    // A catalog with something of every list under D:\Projects, D:\ProjectsOld and D:\Tmp.
    void SetUp() override {
        // D:\ProjectsOld begins with the same letters as D:\Projects and must not be taken along
        // with it. The paths are deliberately out of order here, which lets the rename test see
        // that a move sorts them.
        catalog_.tags = {Tag(L"work", {L"D:\\Projects\\Plan.docx", L"D:\\ProjectsOld\\x.txt", L"D:\\Projects"}),
                         Tag(L"other", {L"E:\\Elsewhere.txt"})};
        // The lists are assigned directly instead of through catalog operations, so the tag index
        // has to be built by hand, and the starred keys likewise below.
        catalog_.RebuildTagIndex();
        catalog_.starred_items = {Starred(L"D:\\Projects", 2), Starred(L"D:\\Tmp", 2),
                                  Starred(L"D:\\Projects\\Plan.docx", 1, L"Plan"), Starred(L"D:\\ProjectsOld", 1),
                                  Starred(L"D:\\Tmp\\a.txt", 1)};
        catalog_.RebuildStarredKeys();
        // D:\Archive is already pinned, so a rename of D:\Projects to that name meets an entry
        // that is there.
        catalog_.quick_access_paths = Catalogued({L"D:\\Projects", L"D:\\Archive", L"D:\\Tmp"});
        // Each badge has its own letter, which tells the surviving record when two end up with one
        // path.
        catalog_.quick_access_badges = {{CatalogPath(L"D:\\Projects"), L"P", 0x112233},
                                        {CatalogPath(L"D:\\Archive"), L"A", 0x445566},
                                        {CatalogPath(L"D:\\Tmp"), L"T", 0x778899}};
        // Listed from the newest time, 3, to the oldest, 1, the order in which the catalog keeps
        // recent items.
        catalog_.recent_items = {{CatalogPath(L"D:\\Tmp"), 2, 3},
                                 {CatalogPath(L"D:\\Projects\\Plan.docx"), 1, 2},
                                 {CatalogPath(L"D:\\ProjectsOld"), 2, 1}};
        // These two lists are here to show that a move leaves them alone.
        catalog_.workspaces.push_back(quorl::app::Workspace{L"P", CatalogPath(L"D:\\Projects"), 0, {}, {}, {}});
        catalog_.network_places.push_back(quorl::app::NetworkPlace{L"", L"\\\\srv\\share", 0, 0});
    }

    quorl::test::CatalogDataFolder folder_;
    PlacesCatalog catalog_;
};

TEST(IsPathAtOrUnder, TheRootItselfOrBelowASeparator) {
    // A root counts as matched only when the path ends there or a separator comes next. In
    // D:\ProjectsOld the character after the root is O, so the answer is no. A drive root ends
    // with its own separator, so the name follows directly. Letter case is ignored for ASCII only,
    // hence the false for the accented pair, and an empty path is at an empty root.
    const struct {
        const wchar_t* path;
        const wchar_t* root;
        bool under;
    } cases[] = {
        {L"\\\\?\\D:\\Projects", L"\\\\?\\D:\\Projects", true},
        {L"\\\\?\\d:\\PROJECTS", L"\\\\?\\D:\\Projects", true},
        {L"\\\\?\\D:\\Projects\\Plan.docx", L"\\\\?\\D:\\Projects", true},
        {L"\\\\?\\D:\\Projects/Plan.docx", L"\\\\?\\D:\\Projects", true},
        {L"\\\\?\\D:\\ProjectsOld", L"\\\\?\\D:\\Projects", false},
        {L"\\\\?\\D:\\Proj", L"\\\\?\\D:\\Projects", false},
        {L"\\\\?\\D:\\a", L"\\\\?\\D:\\", true},
        {L"\\\\?\\D:\\", L"\\\\?\\D:\\", true},
        {L"\\\\?\\E:\\a", L"\\\\?\\D:\\", false},
        {L"\\\\?\\D:\\\u00C9t\u00E9", L"\\\\?\\D:\\\u00E9t\u00E9", false},
        {L"", L"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorl::app::IsPathAtOrUnder(c.path, c.root), c.under)
            << testing::PrintToString(std::wstring(c.path)) << " under " << testing::PrintToString(std::wstring(c.root));
    }
}

TEST_F(CatalogFollow, ARenameReRootsEveryListButWorkspacesAndNetworkPlaces) {
    // A watch reports what happens from its construction on, so it has to be made after the set-up
    // and before the change under test.
    const StoreWatch watch(catalog_);
    // The source is spelled in lower case to show that matching ignores the case, while the
    // results below carry the spelling of the destination.
    EXPECT_TRUE(catalog_.MovePathEntries(L"d:\\projects", L"D:\\Archive"));
    EXPECT_EQ(catalog_.tags[0].paths, Catalogued({L"D:\\Archive", L"D:\\Archive\\Plan.docx", L"D:\\ProjectsOld\\x.txt"}))
        << "re-rooted and sorted";
    // PathTags gives positions in the tags list, so 0 is the tag "work". The old path below must
    // be gone from the index too, not only from the list.
    EXPECT_EQ(catalog_.PathTags(L"D:\\Archive\\Plan.docx"), std::vector<int32_t>{0});
    EXPECT_TRUE(catalog_.PathTags(L"D:\\Projects\\Plan.docx").empty());
    // Unlike the tag paths, the starred items keep their places: each is re-rooted where it stands
    // and nothing is sorted.
    EXPECT_EQ(StarredPathsInOrder(catalog_), Catalogued({L"D:\\Archive", L"D:\\Tmp", L"D:\\Archive\\Plan.docx",
                                                         L"D:\\ProjectsOld", L"D:\\Tmp\\a.txt"}));
    EXPECT_TRUE(catalog_.IsStarred(L"D:\\Archive\\Plan.docx"));
    EXPECT_FALSE(catalog_.IsStarred(L"D:\\Projects\\Plan.docx"));
    EXPECT_EQ(catalog_.starred_items[2].badge_text, L"Plan");
    // D:\Projects stood first and becomes D:\Archive there, so the older D:\Archive entry behind
    // it is the one that goes: three entries become two.
    EXPECT_EQ(catalog_.quick_access_paths, Catalogued({L"D:\\Archive", L"D:\\Tmp"}))
        << "moving onto a pinned path leaves one entry";
    ASSERT_EQ(catalog_.quick_access_badges.size(), 2u);
    // Both P and A now belong to D:\Archive. P came first in the list and wins, although A was the
    // badge of that path before the move.
    EXPECT_EQ(catalog_.quick_access_badges[0].badge_text, L"P") << "the first badge of the key stays";
    EXPECT_EQ(BadgePaths(catalog_), Catalogued({L"D:\\Archive", L"D:\\Tmp"}));
    EXPECT_EQ(RecentPaths(catalog_), Catalogued({L"D:\\Tmp", L"D:\\Archive\\Plan.docx", L"D:\\ProjectsOld"}));
    // A workspace keeps its root even though the folder it names has moved.
    EXPECT_EQ(catalog_.workspaces[0].root, CatalogPath(L"D:\\Projects"));
    EXPECT_EQ(catalog_.network_places[0].unc, L"\\\\srv\\share");
    // The tags are reported apart from the other lists, so a change has to be checked with both
    // How and TagsSaved.
    EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::AtOnce));
    EXPECT_TRUE(watch.TagsSaved());
    // Only a lower bound: how many revisions one move counts is left open here.
    EXPECT_GE(watch.Revisions(), 1u);
}

TEST_F(CatalogFollow, MovesThatTakeNothingChangeNothing) {
    // Taken once for all cases. The catalog is not set up again between them, so a case that
    // changed something would show in the later ones as well.
    const std::wstring before = Lists(catalog_);
    const struct {
        const char* name;
        const wchar_t* from;
        const wchar_t* to;
    } cases[] = {
        {"a path the catalog does not hold", L"D:\\Elsewhere", L"D:\\Moved"},
        {"onto itself in another letter case", L"D:\\Projects", L"d:\\PROJECTS"},
        {"an empty source", L"", L"D:\\Moved"},
        {"an empty destination", L"D:\\Projects", L""},
        {"a program location", L"quorl:recent", L"D:\\Moved"},
        {"the beginning of a name only", L"D:\\Proj", L"D:\\Moved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoreWatch watch(catalog_);
        // The false result matters as much as the unchanged lists, since it tells the caller that
        // nothing was taken and goes together with nothing being stored.
        EXPECT_FALSE(catalog_.MovePathEntries(c.from, c.to));
        EXPECT_EQ(Lists(catalog_), before);
        EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::Nothing));
        EXPECT_FALSE(watch.TagsSaved());
    }
}

TEST_F(CatalogFollow, ADeletionForgetsTagsStarsAndRecentItemsButKeepsThePins) {
    const StoreWatch watch(catalog_);
    // Takes the folder and what lies below it: the stars of D:\Tmp and D:\Tmp\a.txt and the recent
    // D:\Tmp. No tag holds a path there, yet the tags are expected to be saved as well.
    EXPECT_TRUE(catalog_.ForgetPathEntries(L"d:\\tmp"));
    EXPECT_EQ(StarredPathsInOrder(catalog_), Catalogued({L"D:\\Projects", L"D:\\Projects\\Plan.docx", L"D:\\ProjectsOld"}));
    EXPECT_FALSE(catalog_.IsStarred(L"D:\\Tmp\\a.txt"));
    EXPECT_EQ(RecentPaths(catalog_), Catalogued({L"D:\\Projects\\Plan.docx", L"D:\\ProjectsOld"}));
    // A deletion differs from a move here: a move re-roots pins and badges, a deletion leaves both
    // as they are.
    EXPECT_TRUE(catalog_.IsQuickAccessPath(L"D:\\Tmp")) << "the pin stays";
    EXPECT_NE(catalog_.FindQuickAccessBadge(L"D:\\Tmp"), nullptr) << "and so does its badge";
    EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::AtOnce));
    EXPECT_TRUE(watch.TagsSaved());

    EXPECT_TRUE(catalog_.ForgetPathEntries(L"D:\\Projects"));
    EXPECT_EQ(catalog_.tags[0].paths, Catalogued({L"D:\\ProjectsOld\\x.txt"}));
    EXPECT_TRUE(catalog_.PathTags(L"D:\\Projects\\Plan.docx").empty());
    EXPECT_EQ(StarredPathsInOrder(catalog_), Catalogued({L"D:\\ProjectsOld"}));

    const StoreWatch again(catalog_);
    // The pin of D:\Projects is still in the list, but pins are not forgotten and so do not turn
    // the result to true.
    EXPECT_FALSE(catalog_.ForgetPathEntries(L"D:\\Projects"));
    EXPECT_FALSE(catalog_.ForgetPathEntries(L"quorl:starred"));
    EXPECT_FALSE(catalog_.ForgetPathEntries(L""));
    EXPECT_STREQ(StoredName(again.How()), StoredName(Stored::Nothing));
}

TEST_F(CatalogFollow, ACopyRepeatsTheTagsAndStarsOfTheOriginal) {
    const StoreWatch watch(catalog_);
    EXPECT_TRUE(catalog_.CopyPathEntries(L"D:\\Projects", L"E:\\Projects"));
    // Copies are appended in the order of their originals, Plan.docx before its folder. The list
    // is not sorted, in contrast to what a move does.
    EXPECT_EQ(catalog_.tags[0].paths, Catalogued({L"D:\\Projects\\Plan.docx", L"D:\\ProjectsOld\\x.txt", L"D:\\Projects",
                                                  L"E:\\Projects\\Plan.docx", L"E:\\Projects"}));
    EXPECT_EQ(catalog_.PathTags(L"E:\\Projects\\Plan.docx"), std::vector<int32_t>{0});
    EXPECT_EQ(StarredPathsInOrder(catalog_),
              Catalogued({L"D:\\Projects", L"D:\\Tmp", L"D:\\Projects\\Plan.docx", L"D:\\ProjectsOld", L"D:\\Tmp\\a.txt",
                          L"E:\\Projects", L"E:\\Projects\\Plan.docx"}))
        << "the copies join at the end, a folder too";
    // The five originals fill places 0 to 4, so the copies are at 5, the folder, and 6, the file.
    // Each takes over the kind and the badge of its original.
    EXPECT_EQ(catalog_.starred_items[5].kind, 2);
    EXPECT_EQ(catalog_.starred_items[6].badge_text, L"Plan");
    EXPECT_TRUE(catalog_.IsStarred(L"E:\\Projects"));
    EXPECT_FALSE(catalog_.IsQuickAccessPath(L"E:\\Projects")) << "pins are not copied";
    EXPECT_EQ(catalog_.FindRecentItem(L"E:\\Projects\\Plan.docx"), nullptr) << "nor recent items";
    EXPECT_STREQ(StoredName(watch.How()), StoredName(Stored::AtOnce));
    EXPECT_TRUE(watch.TagsSaved());

    // The same copy a second time finds its paths tagged and starred already, so it returns false
    // and stores nothing.
    const std::wstring after = Lists(catalog_);
    const StoreWatch again(catalog_);
    EXPECT_FALSE(catalog_.CopyPathEntries(L"D:\\Projects", L"E:\\Projects")) << "nothing is added twice";
    EXPECT_FALSE(catalog_.CopyPathEntries(L"D:\\Nothing", L"E:\\Nothing"));
    EXPECT_FALSE(catalog_.CopyPathEntries(L"quorl:recent", L"E:\\Nothing"));
    EXPECT_EQ(Lists(catalog_), after);
    EXPECT_STREQ(StoredName(again.How()), StoredName(Stored::Nothing));
}

TEST(CatalogFollowCopy, CopyingAStarredFolderAddsItsCopyAtTheEnd) {
    quorl::test::CatalogDataFolder folder;
    PlacesCatalog catalog;
    catalog.starred_items = {Starred(L"D:\\A", 2), Starred(L"D:\\b.txt", 1)};
    catalog.RebuildStarredKeys();
    // The copied folder lands behind the file b.txt, not behind the last folder as a newly starred
    // one would.
    EXPECT_TRUE(catalog.CopyPathEntries(L"D:\\A", L"E:\\A"));
    EXPECT_EQ(StarredPathsInOrder(catalog), Catalogued({L"D:\\A", L"D:\\b.txt", L"E:\\A"}));
    EXPECT_EQ(catalog.starred_items[2].kind, 2);
}

TEST(CatalogFollowSpellings, AStoredPathOutsideTheCatalogFormFollowsItsItem) {
    quorl::test::CatalogDataFolder folder;
    PlacesCatalog catalog;
    TagEntry tag;
    tag.id = L"old";
    // Written without CatalogPath on purpose: one path in plain form and one with forward slashes
    // and lower case, both to be found by a move of D:\Projects.
    tag.paths = {L"D:\\Projects\\plain.txt", L"d:/projects/slashed.txt", L"D:\\ProjectsOld\\plain.txt"};
    catalog.tags = {tag};
    catalog.RebuildTagIndex();
    EXPECT_TRUE(catalog.MovePathEntries(L"D:\\Projects", L"E:\\Moved"));
    // The moved paths come out in catalog form while the untouched one keeps its plain spelling.
    // It sorts first because the letter D comes before the backslash that begins the catalog form.
    EXPECT_EQ(catalog.tags[0].paths, (std::vector<std::wstring>{L"D:\\ProjectsOld\\plain.txt", CatalogPath(L"E:\\Moved\\plain.txt"),
                                                               CatalogPath(L"E:\\Moved\\slashed.txt")}));
    EXPECT_TRUE(catalog.CopyPathEntries(L"E:\\Moved\\plain.txt", L"F:\\plain.txt"));
    EXPECT_EQ(catalog.PathTags(L"F:\\plain.txt"), std::vector<int32_t>{0});
    EXPECT_TRUE(catalog.ForgetPathEntries(L"d:\\projectsold"));
    // Three paths after the move and a fourth from the copy to F:\, less the forgotten one, leaves
    // three.
    EXPECT_EQ(catalog.tags[0].paths.size(), 3u);
    EXPECT_TRUE(catalog.PathTags(L"D:\\ProjectsOld\\plain.txt").empty());
}

TEST(CatalogFollowMoves, ABatchGivesWhatOneMoveAfterTheOtherGives) {
    using Moves = std::vector<std::pair<std::wstring, std::wstring>>;
    // Later moves must see the results of earlier ones. In the chain, Plan.docx first goes to
    // D:\Mid and from there to E:\Plan.docx. In the old child case it is already under D:\New, so
    // the second move finds nothing. In the swap, D:\Projects ends as D:\Tmp and D:\Tmp as
    // D:\Projects.
    const struct {
        const char* name;
        Moves moves;
    } cases[] = {
        {"one folder", {{L"D:\\Projects", L"D:\\Archive"}}},
        {"a chain: a moved item is moved again", {{L"D:\\Projects", L"D:\\Mid"}, {L"D:\\Mid\\Plan.docx", L"E:\\Plan.docx"}}},
        {"a folder and then its old child path, which is gone", {{L"D:\\Projects", L"D:\\New"}, {L"D:\\Projects\\Plan.docx", L"F:\\x"}}},
        {"two folders swapped through a third",
         {{L"D:\\Projects", L"D:\\Swap"}, {L"D:\\Tmp", L"D:\\Projects"}, {L"D:\\Swap", L"D:\\Tmp"}}},
        {"onto a pinned path", {{L"D:\\Tmp", L"D:\\Archive"}}},
        {"a drive root", {{L"D:\\", L"G:\\"}}},
        {"moves that take nothing mixed in",
         {{L"D:\\Nowhere", L"D:\\Else"}, {L"D:\\Projects", L"d:\\projects"}, {L"d:\\PROJECTSOLD", L"H:\\Old"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quorl::test::CatalogDataFolder folder;
        PlacesCatalog batch;
        PlacesCatalog sequence;
        // Both catalogs are filled alike and anew for each case, so any difference at the end
        // comes from how the moves were applied.
        for (PlacesCatalog* catalog : {&batch, &sequence}) {
            catalog->tags = {Tag(L"work", {L"D:\\Projects\\Plan.docx", L"D:\\ProjectsOld\\x.txt", L"D:\\Projects",
                                           L"D:\\Tmp\\Notes.txt"})};
            catalog->starred_items = {Starred(L"D:\\Projects", 2), Starred(L"D:\\Tmp", 2), Starred(L"D:\\Projects\\Plan.docx", 1)};
            catalog->quick_access_paths = Catalogued({L"D:\\Projects", L"D:\\Archive", L"D:\\Tmp"});
            // The badge of D:\Tmp stands before that of D:\Archive, so moving the one onto the
            // other makes two records of one key.
            catalog->quick_access_badges = {{CatalogPath(L"D:\\Tmp"), L"T", 1}, {CatalogPath(L"D:\\Archive"), L"A", 2}};
            catalog->recent_items = {{CatalogPath(L"D:\\Tmp\\Notes.txt"), 1, 2}, {CatalogPath(L"D:\\ProjectsOld"), 2, 1}};
            catalog->RebuildTagIndex();
            catalog->RebuildStarredKeys();
        }
        bool one_by_one = false;
        // The |= evaluates its right side each time, so no move is skipped once one has returned
        // true. An || with the old value on the left would stop there.
        for (const auto& [from, to] : c.moves) one_by_one |= sequence.MovePathEntries(from, to);
        // The batch has to return true when at least one of its moves took something.
        EXPECT_EQ(quorl::app::MoveCatalogPaths(batch, c.moves), one_by_one);
        EXPECT_EQ(Lists(batch), Lists(sequence));
        // Entries left behind in the index under old paths would not show in Lists, so the sizes
        // are compared separately.
        EXPECT_EQ(batch.path_tags.size(), sequence.path_tags.size());
    }
}

}  // namespace
