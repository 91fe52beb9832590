/*
 * Drives a tray, an ordered list of groups of paths, through its methods and its open fields,
 * while a fake query stands in for the disk. Groups come in through AddGroup or ReadJson; their
 * items get facts at once, or wait for ApplyReadFacts when the path is remote or removable. Items
 * can then be taken by a numbered operation, and go when a moving operation reports them done or
 * when a removal call names them. Ids come from one running counter and group totals follow the
 * items, so many expected numbers depend on the calls made earlier in the same test.
 */
#include "app/panes/tray.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "fs/path_forms.h"
#include "tests/app/fake_tray_query.h"
#include "tests/fs/remote_drives.h"
#include "tests/support/text.h"

namespace quorl::app {
namespace {

using test::Narrow;

// Flattens the tray in group and item order. A comparison with it therefore checks order and
// content but not where one group ends, so tests that care about that look at groups as well.
std::vector<std::wstring> TrayPathsOf(const Tray& tray) {
    std::vector<std::wstring> paths;
    for (const TrayGroup& group : tray.groups) {
        for (const TrayItem& item : group.items) paths.push_back(item.path);
    }
    return paths;
}

// The test framework builds a new fixture for each test, so the first group a test adds to tray_
// draws id 1.
class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Answers are keyed by the extended form of a path. This size is 21474836487, which does
        // not fit in 32 bits; cut to 32 bits it would come out as 7.
        query_.Answer(L"\\\\?\\C:\\t\\big.bin", {FILE_ATTRIBUTE_ARCHIVE, (5ull << 32) + 7});
        query_.Answer(L"\\\\?\\C:\\t\\small.txt", {FILE_ATTRIBUTE_READONLY, 30});
        // The folder answers with a size on purpose: items are expected to show 0 for it, which a
        // zero answer could not prove.
        query_.Answer(L"\\\\?\\C:\\t\\folder", {FILE_ATTRIBUTE_DIRECTORY, 4096});
    }

    // The tray is not handed this object, yet its questions are answered from here. Other trays
    // made inside a test get the same answers, and the asked paths are read back through the
    // class, not the object.
    test::FakeTrayQuery query_;
    Tray tray_;
};

// A group draws its own id before its items draw theirs: here 1 for the group, then 2 and 3.
// Clearing leaves the counter at 4, so an id held from before the clearing cannot come to mean a
// newer item.
TEST_F(TrayTest, GroupsAndItemsDrawIdsThatClearingKeeps) {
    tray_.AddGroup({L"C:\\t\\small.txt", L"C:\\t\\big.bin"}, true);
    ASSERT_EQ(tray_.groups.size(), 1u);
    EXPECT_EQ(tray_.groups[0].id, 1u);
    ASSERT_EQ(tray_.groups[0].items.size(), 2u);
    EXPECT_EQ(tray_.groups[0].items[0].id, 2u);
    EXPECT_EQ(tray_.groups[0].items[1].id, 3u);
    EXPECT_TRUE(tray_.groups[0].move);

    // Operation 9 takes the item with id 2 without moving it. The record by operation outlives the
    // item, because the operation may still be running when the tray is emptied.
    tray_.TakeItems(9, {2}, false);
    tray_.Clear();
    EXPECT_TRUE(tray_.groups.empty());
    EXPECT_EQ(tray_.operation_paths.count(9), 1u) << "clearing keeps the taken paths";
    tray_.AddGroup({L"C:\\t\\small.txt"}, false);
    ASSERT_EQ(tray_.groups.size(), 1u);
    EXPECT_EQ(tray_.groups[0].id, 4u);
    EXPECT_EQ(tray_.groups[0].items[0].id, 5u);
    EXPECT_FALSE(tray_.groups[0].move);
    EXPECT_EQ(tray_.next_id, 6u);

    // An empty list must be turned away before an id is drawn, hence the unchanged 6. Reading JSON
    // differs: there a group without items does use up an id.
    tray_.AddGroup({}, true);
    EXPECT_EQ(tray_.groups.size(), 1u) << "no paths, no group";
    EXPECT_EQ(tray_.next_id, 6u);
}

TEST_F(TrayTest, ItemFactsComeFromOneQueryInExtendedForm) {
    // Forward slashes and ".." have to be resolved before the extended prefix goes on, since
    // Windows takes a prefixed path literally. The questions follow the order of the given paths,
    // one for each.
    tray_.AddGroup({L"C:/t/x/../big.bin", L"C:\\t\\folder", L"C:\\t\\missing.txt", L"C:\\t\\small.txt"}, false);
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths(),
              (std::vector<std::wstring>{L"\\\\?\\C:\\t\\big.bin", L"\\\\?\\C:\\t\\folder", L"\\\\?\\C:\\t\\missing.txt",
                                         L"\\\\?\\C:\\t\\small.txt"}));
    ASSERT_EQ(tray_.groups.size(), 1u);
    const TrayGroup& group = tray_.groups[0];
    // The rows stand in the order of the paths above. The folder's reported 4096 becomes 0, and a
    // missing item has zero in its attributes and size.
    const struct {
        const char* name;
        bool exists;
        bool is_directory;
        uint32_t attributes;
        uint64_t size;
    } rows[] = {
        {"file above 4 GiB", true, false, FILE_ATTRIBUTE_ARCHIVE, (5ull << 32) + 7},
        {"folder", true, true, FILE_ATTRIBUTE_DIRECTORY, 0},
        {"missing", false, false, 0, 0},
        {"small file", true, false, FILE_ATTRIBUTE_READONLY, 30},
    };
    ASSERT_EQ(group.items.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const TrayItem& item = group.items[i];
        EXPECT_EQ(item.exists, rows[i].exists) << rows[i].name;
        EXPECT_EQ(item.is_directory, rows[i].is_directory) << rows[i].name;
        EXPECT_EQ(item.attributes, rows[i].attributes) << rows[i].name;
        EXPECT_EQ(item.size, rows[i].size) << rows[i].name;
        EXPECT_EQ(item.operation, 0u) << rows[i].name;
        EXPECT_TRUE(item.taken_path.empty()) << rows[i].name;
    }
    // 21474836487 + 30 = 21474836517. Adding the folder's reported size as well would give 4096
    // more.
    EXPECT_EQ(group.total_bytes, (5ull << 32) + 7 + 30) << "folders and missing items add nothing";
}

// Known facts are matched to paths by position. An entry with a value is used without asking, and
// an entry without one, or a position past the end of the list, sends the path to the query.
TEST_F(TrayTest, FactsHandedInAreTakenAsTheyAreAndOnlyTheOthersAreAsked) {
    // The handed-in facts differ from what the query answers, so that a fact that was asked shows.
    TrayItemFacts listed_file;
    listed_file.exists = true;
    listed_file.attributes = FILE_ATTRIBUTE_HIDDEN;
    listed_file.size = 77;
    TrayItemFacts listed_folder;
    listed_folder.exists = true;
    listed_folder.is_directory = true;
    listed_folder.attributes = FILE_ATTRIBUTE_DIRECTORY;
    // Even a handed-in size is dropped for a folder, so the item is expected to show 0.
    listed_folder.size = 4096;
    const struct {
        const char* name;
        std::wstring path;
        // An empty optional and default facts mean different things. The two rows for big.bin show
        // it: default facts make it a missing item with no question asked, while no value gets it
        // asked and found.
        std::optional<TrayItemFacts> known;
        bool asked;
        bool exists;
        bool is_directory;
        uint32_t attributes;
        uint64_t size;
    } rows[] = {
        {"listed file, not asked", L"C:\\t\\small.txt", listed_file, false, true, false, FILE_ATTRIBUTE_HIDDEN, 77},
        {"listed folder keeps no size", L"C:\\t\\folder", listed_folder, false, true, true, FILE_ATTRIBUTE_DIRECTORY, 0},
        {"listed as missing", L"C:\\t\\big.bin", TrayItemFacts{}, false, false, false, 0, 0},
        {"nothing known: asked", L"C:\\t\\big.bin", std::nullopt, true, true, false, FILE_ATTRIBUTE_ARCHIVE,
         (5ull << 32) + 7},
        {"nothing known, not there", L"C:\\t\\gone.txt", std::nullopt, true, false, false, 0, 0},
    };
    std::vector<std::wstring> paths;
    std::vector<std::optional<TrayItemFacts>> known;
    std::vector<std::wstring> asked;
    for (const auto& row : rows) {
        paths.push_back(row.path);
        known.push_back(row.known);
        // The query sees the extended form, so the expected list has to hold that form rather than
        // the row's spelling.
        if (row.asked) asked.push_back(fs::ToExtendedPath(row.path));
    }
    // One path more than there are facts: it is asked.
    paths.push_back(L"C:\\t\\small.txt");
    asked.push_back(L"\\\\?\\C:\\t\\small.txt");
    // The result is the number of items added, here 6: five rows and the extra path. The same path
    // may stand in a group more than once.
    ASSERT_EQ(tray_.AddGroup(paths, false, known), paths.size());
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths(), asked);
    const TrayGroup& group = tray_.groups[0];
    // Runs over the five rows, not the six items; the last item has no row and is checked after
    // the loop.
    for (size_t i = 0; i < std::size(rows); ++i) {
        const TrayItem& item = group.items[i];
        EXPECT_EQ(item.exists, rows[i].exists) << rows[i].name;
        EXPECT_EQ(item.is_directory, rows[i].is_directory) << rows[i].name;
        EXPECT_EQ(item.attributes, rows[i].attributes) << rows[i].name;
        EXPECT_EQ(item.size, rows[i].size) << rows[i].name;
        EXPECT_FALSE(item.facts_pending) << rows[i].name;
    }
    EXPECT_EQ(group.items.back().size, 30u) << "the path beyond the facts, asked";
    // 77 from the handed-in facts, 21474836487 and 30 from the query. The folder and both missing
    // items add 0.
    EXPECT_EQ(group.total_bytes, 77 + (5ull << 32) + 7 + 30);
}

TEST_F(TrayTest, ItemsOnAShareOrARemovableDriveAreNotAskedAndCountAsPresentUntilTheirFactsCome) {
    // Makes N: and R: count as a network and a removable drive. It has to exist before AddGroup,
    // which decides there and then whether a path may be asked.
    const test::RemoteDrives drives(L"N", L"R");
    // The same kinds of place in several spellings: a share with backslashes, with the extended
    // UNC prefix and with forward slashes, and drive letters in both cases with and without the
    // prefix. The last path is the local one for contrast.
    const std::vector<std::wstring> paths = {L"\\\\srv\\share\\a.txt", L"\\\\?\\UNC\\srv\\share\\b.txt", L"//srv/share/c.txt",
                                             L"N:\\d.txt",            L"\\\\?\\n:\\e.txt",             L"R:\\DCIM\\f.jpg",
                                             L"\\\\?\\r:\\g.jpg",      L"C:\\t\\small.txt"};
    ASSERT_EQ(tray_.AddGroup(paths, true), paths.size());
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths(), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\small.txt"}))
        << "only the fixed-disk path is asked";
    const TrayGroup& group = tray_.groups[0];
    // The bound i + 1 leaves out the last path, which is local and has its facts already.
    for (size_t i = 0; i + 1 < paths.size(); ++i) {
        const TrayItem& item = group.items[i];
        // A waiting item claims to exist with no size and no attributes. Were it marked as absent,
        // RemoveMissingItems would throw out files on a share that is merely slow to answer.
        EXPECT_TRUE(item.facts_pending) << Narrow(paths[i]);
        EXPECT_TRUE(item.exists) << Narrow(paths[i]);
        EXPECT_EQ(item.size, 0u) << Narrow(paths[i]);
        EXPECT_EQ(item.attributes, 0u) << Narrow(paths[i]);
    }
    EXPECT_FALSE(group.items.back().facts_pending);
    EXPECT_EQ(group.total_bytes, 30u);
    EXPECT_EQ(tray_.RemoveMissingItems(), 0u) << "waiting items are not missing";

    // Facts handed in are taken on a share too, and nothing waits then.
    TrayItemFacts listed;
    listed.exists = true;
    listed.attributes = FILE_ATTRIBUTE_ARCHIVE;
    listed.size = 9;
    const std::vector<std::optional<TrayItemFacts>> known = {listed};
    tray_.AddGroup({L"\\\\srv\\share\\listed.txt"}, false, known);
    EXPECT_FALSE(tray_.groups.back().items[0].facts_pending);
    EXPECT_EQ(tray_.groups.back().total_bytes, 9u);
    // The one question is still that for small.txt from the first call, so listed.txt was not
    // asked.
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths().size(), 1u);
}

// Facts read in the background arrive after the tray may have changed. An answer is applied when
// the item is still there, still has the path that was read, is not taken by an operation and
// still waits.
TEST_F(TrayTest, ReadFactsReachOnlyTheItemsThatStillWaitForThem) {
    const test::RemoteDrives drives(L"N");
    tray_.AddGroup({L"N:\\keep.bin", L"N:\\gone.txt", L"N:\\taken.txt", L"N:\\moved.txt", L"N:\\folder", L"N:\\lost.txt"},
                   false);  // ids 1; 2 to 7
    // This reference stays usable because nothing below adds a group or empties this one before
    // its last use.
    const TrayGroup& group = tray_.groups[0];
    ASSERT_EQ(group.items.size(), 6u);
    const auto facts_of = [](bool exists, bool folder, uint32_t attributes, uint64_t size) {
        TrayItemFacts facts;
        facts.exists = exists;
        facts.is_directory = folder;
        facts.attributes = attributes;
        facts.size = size;
        return facts;
    };
    std::vector<Tray::ReadFacts> read;
    // Copies id and path as they are now, as a reader would before it starts. Each answer gets
    // size 100 at first, so one applied to the wrong item would show up in the sizes or the total.
    for (const TrayItem& item : group.items) {
        read.push_back({item.id, item.path, facts_of(true, false, FILE_ATTRIBUTE_ARCHIVE, 100)});
    }
    // Index 4 is the folder, id 6, and index 5 the lost file, id 7. Default facts say that the
    // file is not there.
    read[4].facts = facts_of(true, true, FILE_ATTRIBUTE_DIRECTORY, 4096);
    read[5].facts = TrayItemFacts{};
    // An id the tray has not drawn, paired with a path it holds. It must count for nothing: the
    // expected result stays 3 and the size of keep.bin stays 100 rather than 5.
    read.push_back({99, L"\\\\?\\N:\\keep.bin", facts_of(true, false, 0, 5)});

    // Before the answer: one item leaves the tray, one is taken, one follows a rename.
    tray_.RemoveItem(0, 1);
    // Id 4 is taken.txt. Ids do not shift when an item goes, unlike positions: the removal above
    // moved this item from position 2 to 1.
    tray_.TakeItems(40, {4}, false);
    tray_.FollowMovedPath(L"N:\\moved.txt", L"N:\\renamed.txt");

    // Of seven answers, id 3 has left, id 4 is taken, id 5 has another path and id 99 is unknown.
    // Ids 2, 6 and 7 remain.
    EXPECT_EQ(tray_.ApplyReadFacts(read), 3u) << "the kept file, the folder and the lost file";
    ASSERT_EQ(group.items.size(), 5u);
    const struct {
        const char* name;
        bool pending;
        bool exists;
        bool is_directory;
        uint64_t size;
    } rows[] = {
        {"kept", false, true, false, 100},
        {"taken meanwhile: left alone", true, true, false, 0},
        {"renamed meanwhile: left alone", true, true, false, 0},
        {"a folder has no size", false, true, true, 0},
        {"not there: missing now", false, false, false, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(group.items[i].facts_pending, rows[i].pending) << rows[i].name;
        EXPECT_EQ(group.items[i].exists, rows[i].exists) << rows[i].name;
        EXPECT_EQ(group.items[i].is_directory, rows[i].is_directory) << rows[i].name;
        EXPECT_EQ(group.items[i].size, rows[i].size) << rows[i].name;
    }
    EXPECT_EQ(group.items[0].attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(group.total_bytes, 100u);
    // The three updated items no longer wait, and the taken and renamed ones still do not qualify,
    // so a repeated delivery cannot add the 100 bytes twice.
    EXPECT_EQ(tray_.ApplyReadFacts(read), 0u) << "facts come once";
    EXPECT_EQ(group.total_bytes, 100u);
    EXPECT_EQ(tray_.RemoveMissingItems(), 1u) << "the lost file, now known to be missing";
    EXPECT_TRUE(test::FakeTrayQuery::AskedPaths().empty());
}

// RemoveItem goes by group position and item position, not by ids. Dropping a group shifts the
// later ones down, so position 0 names another group after the second call.
TEST_F(TrayTest, RemovingItemsLowersTotalsAndDropsEmptyGroups) {
    tray_.AddGroup({L"C:\\t\\small.txt", L"C:\\t\\big.bin"}, false);
    tray_.AddGroup({L"C:\\t\\small.txt"}, false);
    tray_.RemoveItem(0, 1);
    EXPECT_EQ(tray_.groups[0].total_bytes, 30u);
    // Puts the total below the 30 bytes of the one item left, so that removing it meets a total
    // too small to subtract from.
    tray_.groups[0].total_bytes = 10;
    tray_.RemoveItem(0, 0);
    ASSERT_EQ(tray_.groups.size(), 1u) << "a group whose last item goes disappears";
    // The first group used ids 1 to 3, so the survivor is the second group with id 4.
    EXPECT_EQ(tray_.groups[0].id, 4u);

    tray_.groups[0].total_bytes = 10;
    // A second copy of the item keeps the group alive, so its total can be read after the removal.
    // Taking 30 from 10 has to stop at 0.
    tray_.groups[0].items.push_back(tray_.groups[0].items[0]);
    tray_.RemoveItem(0, 0);
    EXPECT_EQ(tray_.groups[0].total_bytes, 0u) << "an item larger than the total leaves 0";

    // Comparing the whole tray catches side effects anywhere. With one group left, position 1 is
    // the first one out of range; the calls cover a bad item in a good group as well as a bad
    // group.
    const Tray before = tray_;
    tray_.RemoveItem(0, 5);
    tray_.RemoveItem(3, 0);
    tray_.RemoveGroup(1);
    tray_.SetGroupMove(1, true);
    EXPECT_EQ(tray_, before) << "out-of-range positions do nothing";
    tray_.SetGroupMove(0, true);
    EXPECT_TRUE(tray_.groups[0].move);
    tray_.RemoveGroup(0);
    EXPECT_TRUE(tray_.groups.empty());
}

TEST_F(TrayTest, RemoveMissingItemsCountsWhatWent) {
    tray_.AddGroup({L"C:\\t\\gone1.txt", L"C:\\t\\small.txt"}, false);
    tray_.AddGroup({L"C:\\t\\gone2.txt", L"C:\\t\\gone3.txt"}, false);
    // One item comes from a group that survives through small.txt, and two from a group that
    // vanishes. The result counts items, not groups.
    EXPECT_EQ(tray_.RemoveMissingItems(), 3u);
    EXPECT_EQ(TrayPathsOf(tray_), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\small.txt"}));
    EXPECT_EQ(tray_.RemoveMissingItems(), 0u);
}

// Matching ignores case and must end at a separator. "C:\a" therefore takes "C:\a\x.txt" and
// "c:\A\Y\z" but leaves "C:\ab" and "C:\b\a".
TEST_F(TrayTest, RemovePathsTakesItemsAtOrBeneathAPath) {
    // Stored paths keep the letter case they came with, which is why the expected lists spell one
    // of them with a small drive letter.
    const std::vector<std::wstring> items = {L"C:\\a", L"C:\\ab", L"C:\\a\\x.txt", L"c:\\A\\Y\\z", L"C:\\b\\a", L"D:\\a"};
    const struct {
        const char* name;
        // Some rows pass an empty path as well. It has to match nothing; as a plain prefix it
        // would match every item.
        std::vector<std::wstring> remove;
        std::vector<std::wstring> left;
    } rows[] = {
        {"folder keeps its namesake sibling", {L"C:\\a"}, {L"\\\\?\\C:\\ab", L"\\\\?\\C:\\b\\a", L"\\\\?\\D:\\a"}},
        {"folder with a trailing backslash", {L"c:\\A\\"}, {L"\\\\?\\C:\\ab", L"\\\\?\\C:\\b\\a", L"\\\\?\\D:\\a"}},
        {"one file, any case", {L"C:\\A\\X.TXT"},
         {L"\\\\?\\C:\\a", L"\\\\?\\C:\\ab", L"\\\\?\\c:\\A\\Y\\z", L"\\\\?\\C:\\b\\a", L"\\\\?\\D:\\a"}},
        {"drive root", {L"C:\\"}, {L"\\\\?\\D:\\a"}},
        {"several paths", {L"C:\\ab", L"D:\\a", L""}, {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a\\x.txt", L"\\\\?\\c:\\A\\Y\\z", L"\\\\?\\C:\\b\\a"}},
        {"nothing matches", {L"E:\\a", L""},
         {L"\\\\?\\C:\\a", L"\\\\?\\C:\\ab", L"\\\\?\\C:\\a\\x.txt", L"\\\\?\\c:\\A\\Y\\z", L"\\\\?\\C:\\b\\a", L"\\\\?\\D:\\a"}},
    };
    // Removal changes the tray, so each row starts with a new one. The split into groups of two,
    // three and one lets rows empty some groups and thin out others.
    for (const auto& row : rows) {
        Tray tray;
        tray.AddGroup({items[0], items[1]}, false);
        tray.AddGroup({items[2], items[3], items[4]}, false);
        tray.AddGroup({items[5]}, false);
        tray.RemovePaths(row.remove);
        EXPECT_EQ(TrayPathsOf(tray), row.left) << row.name;
        for (const TrayGroup& group : tray.groups) EXPECT_FALSE(group.items.empty()) << row.name;
    }
}

TEST_F(TrayTest, TakenItemsStayWithTheirFirstOperationUntilItCompletes) {
    tray_.AddGroup({L"C:\\t\\small.txt", L"C:\\t\\big.bin"}, true);  // ids 1; 2, 3
    // Operation 0 is the value of an item nobody holds, so it cannot be used to take one.
    tray_.TakeItems(0, {2, 3}, true);
    EXPECT_TRUE(tray_.operation_paths.empty()) << "operation 0 takes nothing";

    tray_.TakeItems(7, {2}, true);
    // Id 2 already belongs to operation 7, so operation 8 gets id 3 alone, and its recorded paths
    // hold big.bin alone.
    tray_.TakeItems(8, {2, 3}, false);
    // References into the items stay valid while none is erased. The copying operation erases
    // none; the moving one below does, and they are not used after it.
    const TrayItem& first = tray_.groups[0].items[0];
    const TrayItem& second = tray_.groups[0].items[1];
    EXPECT_EQ(first.operation, 7u);
    EXPECT_TRUE(first.moving);
    EXPECT_EQ(first.taken_path, L"\\\\?\\C:\\t\\small.txt");
    EXPECT_EQ(second.operation, 8u);
    EXPECT_FALSE(second.moving);
    EXPECT_EQ(tray_.operation_paths.at(7), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\small.txt"}));
    EXPECT_EQ(tray_.operation_paths.at(8), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\big.bin"}));
    EXPECT_TRUE(tray_.IsPathTaken(L"c:\\T\\SMALL.txt"));
    EXPECT_FALSE(tray_.IsPathTaken(L"C:\\t\\other.txt"));

    // A copying operation releases its items and removes none, done or not.
    tray_.CompleteOperation(8, {L"C:\\t\\big.bin"});
    EXPECT_EQ(second.operation, 0u);
    EXPECT_TRUE(second.taken_path.empty());
    EXPECT_EQ(tray_.operation_paths.count(8), 0u);
    EXPECT_EQ(tray_.groups[0].items.size(), 2u);
    EXPECT_TRUE(tray_.IsPathTaken(L"C:\\t\\small.txt")) << "still the first operation's";

    // The done path is matched without regard to case or prefix. As operation 7 moves, its
    // finished item leaves the tray and takes its 30 bytes off the total.
    tray_.CompleteOperation(7, {L"C:\\T\\small.txt"});
    EXPECT_FALSE(tray_.IsPathTaken(L"C:\\t\\small.txt"));
    EXPECT_EQ(TrayPathsOf(tray_), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\big.bin"}));
    EXPECT_EQ(tray_.groups[0].total_bytes, (5ull << 32) + 7);
}

// Three groups share paths, so the test can tell whether an operation touches its own items or all
// items with the same path.
TEST_F(TrayTest, MovingOperationRemovesOnlyItsDoneItems) {
    tray_.AddGroup({L"C:\\t\\small.txt", L"C:\\t\\big.bin"}, true);  // ids 1; 2, 3
    tray_.AddGroup({L"C:\\t\\folder"}, true);                         // ids 4; 5
    tray_.AddGroup({L"C:\\t\\small.txt"}, true);                      // ids 6; 7
    // The last argument is a group position. Operation 3 gets both items of the first group, while
    // the folder it also names lies in the second group and stays free.
    tray_.TakeItemsByPath(3, {L"c:\\t\\SMALL.TXT", L"C:\\t\\folder", L"C:\\t\\big.bin"}, 0);
    EXPECT_EQ(tray_.groups[1].items[0].operation, 0u) << "only the given group";
    EXPECT_EQ(tray_.groups[2].items[0].operation, 0u);
    // Without a position all groups are searched. The small.txt in the first group is held by
    // operation 3, so operation 4 gets the folder and the small.txt of the third group.
    tray_.TakeItemsByPath(4, {L"C:\\t\\folder", L"C:\\t\\small.txt"});
    EXPECT_EQ(tray_.groups[1].items[0].operation, 4u);
    // No moving flag was passed; the item comes out as moving in a group that was added with move
    // set.
    EXPECT_TRUE(tray_.groups[1].items[0].moving);
    EXPECT_EQ(tray_.groups[2].items[0].operation, 4u);
    EXPECT_EQ(tray_.groups[0].items[0].operation, 3u) << "taken items stay with their operation";

    // Operation 3 reports small.txt done. The copy in the third group has the same path but
    // belongs to operation 4, so it must stay.
    tray_.CompleteOperation(3, {L"C:\\t\\small.txt"});
    EXPECT_EQ(TrayPathsOf(tray_), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\big.bin", L"\\\\?\\C:\\t\\folder",
                                                         L"\\\\?\\C:\\t\\small.txt"}));
    EXPECT_EQ(tray_.groups[0].items[0].operation, 0u) << "not done: released";
    EXPECT_EQ(tray_.groups[0].total_bytes, (5ull << 32) + 7);

    tray_.CompleteOperation(4, {L"C:\\t\\folder", L"C:\\t\\small.txt"});
    EXPECT_EQ(TrayPathsOf(tray_), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\big.bin"}));
    EXPECT_EQ(tray_.groups.size(), 1u);
    // The remaining item has operation 0. Completing operation 0 must not take it for one of its
    // own and remove it.
    tray_.CompleteOperation(0, {L"C:\\t\\big.bin"});
    EXPECT_EQ(tray_.groups.size(), 1u);
}

TEST_F(TrayTest, TheTrayHoldsNoMoreThanItsCapOfItems) {
    std::vector<std::wstring> paths;
    // These paths have no answer, so the items are missing; they fill the tray all the same. Two
    // places are left free.
    for (size_t i = 0; i < kMaxTrayItems - 2; ++i) paths.push_back(L"C:\\t\\many\\" + std::to_wstring(i));
    EXPECT_EQ(tray_.AddGroup(paths, false), kMaxTrayItems - 2);
    EXPECT_EQ(tray_.AddGroup({L"C:\\t\\small.txt", L"C:\\t\\big.bin", L"C:\\t\\folder"}, true), 2u)
        << "only the room that is left";
    ASSERT_EQ(tray_.groups.size(), 2u);
    EXPECT_EQ(tray_.groups[1].items.back().path, L"\\\\?\\C:\\t\\big.bin") << "the first paths are the ones kept";
    EXPECT_EQ(tray_.groups[1].total_bytes, (5ull << 32) + 7 + 30);
    EXPECT_EQ(static_cast<size_t>(tray_.ItemCount()), kMaxTrayItems);
    // The result is 0 and no empty group is left behind.
    EXPECT_EQ(tray_.AddGroup({L"C:\\t\\folder"}, false), 0u);
    EXPECT_EQ(tray_.groups.size(), 2u) << "a full tray takes no further group";

    // A saved tray larger than the cap is read back cut to it, in its order.
    std::wstring text;
    tray_.WriteJson(text);
    // The text ends in a line break and "]", so the insertion point is just before the bracket.
    // The leading comma joins the new group to the last one, giving well-formed JSON with one item
    // too many.
    text.insert(text.size() - 1, L",{\"move\":false,\"items\":[\"C:\\\\t\\\\folder\"]}\n");
    Tray read;
    ASSERT_TRUE(read.ReadJson(text));
    EXPECT_EQ(static_cast<size_t>(read.ItemCount()), kMaxTrayItems);
    // When the added group is read there is no room left, so it ends up without items and is
    // dropped.
    ASSERT_EQ(read.groups.size(), 2u);
    EXPECT_EQ(read.groups[1].items.size(), 2u);
}

TEST_F(TrayTest, SessionFormIsWrittenAndReadBack) {
    std::wstring text = L"stale";
    // The text is replaced, not appended to. An empty tray gives an empty array over two lines.
    tray_.WriteJson(text);
    EXPECT_EQ(text, L"[\n]");
    EXPECT_TRUE(tray_.ReadJson(text));
    EXPECT_TRUE(tray_.groups.empty());

    // The quotation marks make the writer escape them, and the item is missing, which does not
    // keep it from being written.
    tray_.AddGroup({L"C:\\t\\small.txt", L"C:\\t\\say \"hi\".txt"}, true);
    tray_.AddGroup({L"C:\\t\\folder"}, false);
    tray_.WriteJson(text);
    // Just the move flag and the paths are stored, one group to a line. Sizes and other facts are
    // asked again on reading.
    EXPECT_EQ(text, L"[\n"
                    LR"(  {"move":true,"items":["\\\\?\\C:\\t\\small.txt","\\\\?\\C:\\t\\say \"hi\".txt"]},)" L"\n"
                    LR"(  {"move":false,"items":["\\\\?\\C:\\t\\folder"]})" L"\n"
                    L"]");
    Tray read;
    ASSERT_TRUE(read.ReadJson(text));
    // Ids are part of this comparison though they are not in the text. They agree because both
    // trays count from 1 and draw in the same order: 1; 2, 3; 4; 5, with 6 next.
    EXPECT_EQ(read.groups, tray_.groups);
    EXPECT_EQ(read.next_id, tray_.next_id);
}

// The text must be accepted as a whole before the groups are replaced. In the first row a good
// group precedes the error, and still the old groups have to stand.
TEST_F(TrayTest, ReadJsonNeedsOneWellFormedArray) {
    tray_.AddGroup({L"C:\\t\\small.txt"}, true);
    const Tray before = tray_;
    const struct {
        const char* name;
        std::wstring text;
    } rejected[] = {
        {"trailing comma", LR"([{"move":true,"items":["C:\\x"]},])"},
        {"junk after", L"[]x"},
        {"object", L"{}"},
        {"hexadecimal", LR"([{"move":0x1,"items":[]}])"},
        {"empty", L""},
    };
    for (const auto& row : rejected) {
        EXPECT_FALSE(tray_.ReadJson(row.text)) << row.name;
        EXPECT_EQ(tray_.groups, before.groups) << row.name;
    }

    // Well-formed JSON with unsuitable elements is accepted: the number and the string are passed
    // over. The new groups replace the old one instead of joining it, which would make four.
    ASSERT_TRUE(tray_.ReadJson(LR"( [ {"move":true,"items":[]}, 5, "x", {"items":["C:\\t\\small.txt"]},)"
                               LR"( {"move":"true","items":["C:\\t\\folder"]}, {"move":true,"items":["C:\\t\\big.bin"]} ] )"));
    ASSERT_EQ(tray_.groups.size(), 3u) << "the group without items is dropped";
    EXPECT_FALSE(tray_.groups[0].move) << "no move member";
    EXPECT_FALSE(tray_.groups[1].move) << "a string is not true";
    EXPECT_TRUE(tray_.groups[2].move);
    // The tray held ids 1 and 2; the dropped group drew 3.
    EXPECT_EQ(tray_.groups[0].id, 4u);
    EXPECT_EQ(tray_.groups[0].items[0].id, 5u);
    EXPECT_EQ(tray_.groups[2].total_bytes, (5ull << 32) + 7);
}

TEST_F(TrayTest, ItemsHandedOnAreTheOnesPresentAndNetworkItemsAreNeverAsked) {
    const test::RemoteDrives drives(L"N");
    // Built item by item, so that nothing but PresentTrayPaths asks the query below.
    const std::wstring items[] = {L"\\\\?\\C:\\t\\small.txt", L"\\\\?\\C:\\t\\gone.txt",
                                  L"\\\\?\\UNC\\srv\\share\\a.txt", L"\\\\?\\unc\\srv\\share\\b.txt",
                                  L"\\\\?\\N:\\c.txt", L"\\\\?\\C:\\t\\folder"};
    // AddGroup would ask the query itself and spoil the list of asked paths checked below.
    TrayGroup group;
    for (const std::wstring& path : items) {
        TrayItem item;
        item.path = path;
        // Every path is marked as present, even gone.txt. It can be dropped through a new
        // question, not through the stored flag.
        item.exists = true;
        group.items.push_back(item);
    }
    tray_.groups.push_back(group);
    TrayGroup empty_path;
    // An item with an empty path is neither asked nor handed on, as both expected lists show.
    empty_path.items.emplace_back();
    tray_.groups.push_back(empty_path);

    // The check starts from a thread that shows critical-error boxes.
    const DWORD original = GetThreadErrorMode();
    // The flag that suppresses the boxes is cleared first. If it were set already, the checks
    // below would pass even when PresentTrayPaths did not set it.
    const DWORD before = original & ~static_cast<DWORD>(SEM_FAILCRITICALERRORS);
    ASSERT_TRUE(SetThreadErrorMode(before, nullptr));
    // Index 1 is gone.txt, the one local item the query does not find. The three network items are
    // handed on unasked.
    EXPECT_EQ(PresentTrayPaths(tray_),
              (std::vector<std::wstring>{items[0], items[2], items[3], items[4], items[5]}));
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths(), (std::vector<std::wstring>{items[0], items[1], items[5]}))
        << "only the local items are asked";
    EXPECT_TRUE(test::FakeTrayQuery::AskedLoudly().empty()) << "each ask has critical-error boxes off";
    EXPECT_EQ(GetThreadErrorMode(), before) << "the thread's mode comes back";
    // The mode belongs to the thread and would otherwise carry over into later tests.
    SetThreadErrorMode(original, nullptr);
}

TEST_F(TrayTest, ReadingNeverQueriesANetworkPathAndKeepsSuchItems) {
    const test::RemoteDrives drives(L"N");
    const std::wstring network[] = {L"\\\\srv\\share\\a.txt", L"\\\\?\\UNC\\srv\\share\\b.txt",
                                    L"\\\\?\\unc\\srv\\share\\c.txt", L"N:\\d.txt", L"\\\\?\\n:\\e.txt"};
    std::wstring text = L"[{\"move\":true,\"items\":[";
    for (const std::wstring& path : network) {
        text += L'"';
        // Backslashes have to be doubled inside JSON strings. The comma after each entry is right
        // because the local path always follows last.
        JsonAppendEscaped(path, text);
        text += L"\",";
    }
    text += L"\"C:\\\\t\\\\small.txt\"]}]";
    ASSERT_TRUE(tray_.ReadJson(text)) << Narrow(text);
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths(), (std::vector<std::wstring>{L"\\\\?\\C:\\t\\small.txt"}));
    ASSERT_EQ(tray_.groups.size(), 1u);
    const TrayGroup& group = tray_.groups[0];
    ASSERT_EQ(group.items.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        // Checks the stored form, so a path must still be recognised as remote after its
        // conversion to the extended form.
        EXPECT_TRUE(fs::IsRemotePath(group.items[i].path)) << Narrow(group.items[i].path);
        EXPECT_TRUE(group.items[i].exists) << Narrow(network[i]);
        EXPECT_EQ(group.items[i].size, 0u) << Narrow(network[i]);
    }
    EXPECT_EQ(group.total_bytes, 30u);
    EXPECT_EQ(tray_.RemoveMissingItems(), 0u) << "unknown facts are never taken for missing";
}

TEST_F(TrayTest, MovedItemsAndTheItemsBeneathThemTakeTheNewPath) {
    Tray tray;
    tray.AddGroup({L"C:\\a", L"C:\\ab", L"C:\\a\\x.txt", L"D:\\a"}, true);
    // The matched front part is exchanged and the rest kept: "C:\a\x.txt" becomes
    // "E:\moved\x.txt". "C:\ab" and "D:\a" are not beneath the old path.
    tray.FollowMovedPath(L"c:\\A", L"E:\\moved");
    EXPECT_EQ(TrayPathsOf(tray), (std::vector<std::wstring>{L"\\\\?\\E:\\moved", L"\\\\?\\C:\\ab", L"\\\\?\\E:\\moved\\x.txt",
                                                         L"\\\\?\\D:\\a"}));
    // Into a drive root, and nothing for empty paths.
    tray.FollowMovedPath(L"E:\\moved", L"F:\\");
    // An empty old path must not count as the start of every item, or the whole tray would move to
    // G:.
    tray.FollowMovedPath(L"", L"G:\\x");
    // A drive root already ends in a backslash, so joining "x.txt" to it must not add a second
    // one.
    EXPECT_EQ(TrayPathsOf(tray), (std::vector<std::wstring>{L"\\\\?\\F:\\", L"\\\\?\\C:\\ab", L"\\\\?\\F:\\x.txt",
                                                         L"\\\\?\\D:\\a"}));
}

}  // namespace
}  // namespace quorl::app
