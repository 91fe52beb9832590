// Pending selections of created items and of the copies a paste makes: adding, resolving with
// created paths in their many spellings, matching listing rows, and the records that a change of
// folder or view drops.

#include "app/panes/pending_selections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using quorl::app::PendingSelection;
using quorl::app::PendingSelectionRow;
using quorl::app::PendingSelections;
using quorl::app::SameLocationPath;

// Takes a list of pending selections through its life: Add stores a record under an operation id,
// a folder and a view serial, Resolve or ResolveItems attaches created paths, and Match or
// FindFlagged reads the result back. The order matters, because a record has no target and cannot
// match before it is resolved. These calls also receive the pane's current folder and serial, and
// records that disagree with them are dropped along the way. The table tests that use a list build
// a fresh one for each case, so nothing carries over, and they stream the case name into the
// expectations to show which case failed.
constexpr uint64_t kSerial = 3;
// This is the plain spelling, without a long-path prefix or trailing separator, and so the same
// text that Add stores. Tests that need another spelling of the folder write it out.
const std::wstring kFolder = L"C:\\Work";

// Reduces a list to its operation ids in list order and keeps duplicates, so one comparison checks
// which records survived, how many there are and where they stand.
std::vector<uint64_t> OpIds(const PendingSelections& list) {
    std::vector<uint64_t> ids;
    for (const PendingSelection& record : list.records) ids.push_back(record.op_id);
    return ids;
}

TEST(SameLocationPath, ComparesTheSpellingsOfOneLocation) {
    struct Case {
        const char* name;
        const wchar_t* a;
        const wchar_t* b;
        bool expected;
    };
    const Case cases[] = {
        {"identical", L"C:\\Work", L"C:\\Work", true},
        {"letter case", L"C:\\Work\\New", L"c:\\WORK\\new", true},
        {"trailing separators", L"C:\\Work\\\\", L"C:\\Work", true},
        {"extended prefix", L"\\\\?\\C:\\Work", L"C:\\Work", true},
        {"extended prefix and case and separator", L"\\\\?\\c:\\work\\", L"C:\\Work", true},
        {"extended network prefix", L"\\\\?\\UNC\\srv\\share\\docs", L"\\\\srv\\share\\docs", true},
        {"extended network prefix and case", L"\\\\?\\UNC\\SRV\\Share\\", L"\\\\srv\\share", true},
        {"forward slashes", L"C:/Work/New", L"C:\\Work\\New", true},
        {"a drive root keeps its separator", L"C:\\\\", L"C:\\", true},
        {"both empty", L"", L"", true},
        {"another folder", L"C:\\Work", L"C:\\Other", false},
        {"a longer name is not the folder", L"C:\\Work", L"C:\\Workshop", false},
        {"a child is not the folder", L"C:\\Work", L"C:\\Work\\a", false},
        {"a drive letter without its root", L"C:", L"C:\\", false},
        {"another drive", L"C:\\Work", L"D:\\Work", false},
        {"a share is not its server's other share", L"\\\\srv\\a", L"\\\\?\\UNC\\srv\\b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameLocationPath(c.a, c.b), c.expected) << c.name;
        // The answer must not depend on which side holds the unusual spelling. Normalising only
        // one of the two arguments would pass one direction and fail the other.
        EXPECT_EQ(SameLocationPath(c.b, c.a), c.expected) << c.name << " (swapped)";
    }
}

TEST(PendingSelections, AddKeepsANormalisedRecord) {
    struct Case {
        const char* name;
        uint64_t op_id;
        const wchar_t* folder;
        const wchar_t* expect_folder;  // null: nothing is added
    };
    const Case cases[] = {
        {"a plain folder", 7, L"C:\\Work", L"C:\\Work"},
        {"an extended folder is kept plain", 7, L"\\\\?\\C:\\Work\\", L"C:\\Work"},
        {"a network folder is kept plain", 7, L"\\\\?\\UNC\\srv\\share\\docs", L"\\\\srv\\share\\docs"},
        {"forward slashes", 7, L"C:/Work/", L"C:\\Work"},
        {"a drive root keeps its separator", 7, L"\\\\?\\D:\\", L"D:\\"},
        {"op id 0 adds nothing", 0, L"C:\\Work", nullptr},
        {"an empty folder adds nothing", 7, L"", nullptr},
    };
    for (const Case& c : cases) {
        PendingSelections list;
        list.Add(c.op_id, c.folder, kSerial);
        // A null expectation stands for input that Add refuses. The rest of the loop body reads
        // records[0], so such a case has to stop here.
        if (!c.expect_folder) {
            EXPECT_TRUE(list.records.empty()) << c.name;
            continue;
        }
        // This must be an ASSERT, since the lines below index the vector and an EXPECT would carry
        // on into an empty one. A failure leaves the whole test, so later cases do not run.
        ASSERT_EQ(list.records.size(), 1u) << c.name;
        const PendingSelection& record = list.records[0];
        EXPECT_EQ(record.op_id, c.op_id) << c.name;
        EXPECT_EQ(record.folder, c.expect_folder) << c.name;
        EXPECT_EQ(record.view_serial, kSerial) << c.name;
        // A new record waits for its path: the target is empty and the resolved flag is off until
        // Resolve or ResolveItems fills them.
        EXPECT_TRUE(record.target.empty()) << c.name;
        EXPECT_FALSE(record.resolved) << c.name;
    }
}

TEST(PendingSelections, AddPrunesRecordsOfAnotherFolderOrView) {
    PendingSelections list;
    list.Add(1, kFolder, kSerial);
    list.Add(2, L"\\\\?\\c:\\work", kSerial);  // the same folder, spelt otherwise
    // The extra parentheses keep the comma inside the braces from being read by the preprocessor
    // as a separator between macro arguments.
    ASSERT_EQ(OpIds(list), (std::vector<uint64_t>{1, 2}));

    // Op id 0 adds nothing but still prunes.
    list.Add(0, L"C:\\Other", kSerial);
    EXPECT_TRUE(list.records.empty());

    list.Add(3, kFolder, kSerial);
    // The folder is the same but the serial is now 4 instead of 3, which is enough to make record
    // 3 stale. Only the record added under the new serial is left.
    list.Add(4, kFolder, kSerial + 1);
    EXPECT_EQ(OpIds(list), (std::vector<uint64_t>{4}));
}

TEST(PendingSelections, ResolveAcceptsAnItemDirectlyInTheFolder) {
    struct Case {
        const char* name;
        const wchar_t* added_folder;
        const wchar_t* pane_folder;
        uint64_t op_id;
        uint64_t view_serial;
        const wchar_t* created;
        bool expected;
        // An empty string, unlike null, means that the record stays in the list without a target,
        // as when the call names operation 8 and the record belongs to operation 7.
        const wchar_t* expect_target;  // null: the record is gone
    };
    const Case cases[] = {
        {"the folder itself", L"C:\\Work", L"C:\\Work", 7, kSerial, L"C:\\Work\\New folder", true,
         L"C:\\Work\\New folder"},
        {"a parent differing by case", L"C:\\Work", L"C:\\Work", 7, kSerial, L"c:\\wORK\\New folder", true,
         L"c:\\wORK\\New folder"},
        {"a parent with a trailing separator", L"C:\\Work", L"C:\\Work", 7, kSerial, L"C:\\Work\\\\New.txt", true,
         L"C:\\Work\\\\New.txt"},
        {"a created path with a long-path prefix", L"C:\\Work", L"C:\\Work", 7, kSerial,
         L"\\\\?\\C:\\Work\\New folder", true, L"C:\\Work\\New folder"},
        {"a record made in long-path form", L"\\\\?\\C:\\Work\\", L"\\\\?\\C:\\Work", 7, kSerial,
         L"C:\\work\\New folder", true, L"C:\\work\\New folder"},
        {"a created path with a trailing separator", L"C:\\Work", L"C:\\Work", 7, kSerial, L"C:\\Work\\New folder\\",
         true, L"C:\\Work\\New folder"},
        {"forward slashes", L"C:\\Work", L"C:\\Work", 7, kSerial, L"C:/Work/New folder", true,
         L"C:\\Work\\New folder"},
        {"a network folder in both forms", L"\\\\?\\UNC\\srv\\share\\docs", L"\\\\srv\\share\\docs", 7, kSerial,
         L"\\\\srv\\SHARE\\docs\\New.txt", true, L"\\\\srv\\SHARE\\docs\\New.txt"},
        {"an item directly on a drive root", L"D:\\", L"\\\\?\\D:\\", 7, kSerial, L"\\\\?\\D:\\New folder", true,
         L"D:\\New folder"},
        {"an item deeper down", L"C:\\Work", L"C:\\Work", 7, kSerial, L"C:\\Work\\sub\\New", false, nullptr},
        {"an item in a folder with a longer name", L"C:\\Work", L"C:\\Work", 7, kSerial, L"C:\\Workshop\\New", false,
         nullptr},
        {"a drive root itself", L"C:\\", L"C:\\", 7, kSerial, L"C:\\", false, nullptr},
        {"a name without a folder", L"C:\\Work", L"C:\\Work", 7, kSerial, L"New folder", false, nullptr},
        {"another operation leaves the record", L"C:\\Work", L"C:\\Work", 8, kSerial, L"C:\\Work\\New", false,
         L""},
        {"another view drops the record", L"C:\\Work", L"C:\\Work", 7, kSerial + 1, L"C:\\Work\\New", false,
         nullptr},
        {"another pane folder drops the record", L"C:\\Work", L"C:\\Other", 7, kSerial, L"C:\\Work\\New", false,
         nullptr},
    };
    for (const Case& c : cases) {
        PendingSelections list;
        // The record is made under operation 7 and kSerial in each case, so a row creates a
        // mismatch by giving Resolve a different operation, serial or pane folder.
        list.Add(7, c.added_folder, kSerial);
        ASSERT_EQ(list.records.size(), 1u) << c.name;
        EXPECT_EQ(list.Resolve(c.op_id, c.pane_folder, c.view_serial, c.created), c.expected) << c.name;
        // Resolve can refuse a path in two ways. It drops the record when the view, the pane
        // folder or the path does not fit, and it leaves the record waiting when the operation is
        // not the record's own.
        if (!c.expect_target) {
            EXPECT_TRUE(list.records.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(list.records.size(), 1u) << c.name;
        // The target keeps the letter case of the created path and a doubled separator in its
        // middle, as in C:\Work\\New.txt. The long-path prefix, forward slashes and a trailing
        // separator are normalised away.
        EXPECT_EQ(list.records[0].target, c.expect_target) << c.name;
        EXPECT_EQ(list.records[0].resolved, c.expected) << c.name;
    }
}

TEST(PendingSelections, ResolveLooksOnlyAtTheFirstRecordOfTheOperation) {
    PendingSelections list;
    list.Add(5, kFolder, kSerial);
    list.Add(6, kFolder, kSerial);
    list.Add(5, kFolder, kSerial);

    // The first record of operation 5 does not hold the path and goes; the second stays untouched.
    EXPECT_FALSE(list.Resolve(5, kFolder, kSerial, L"C:\\Elsewhere\\New"));
    // The ids were 5, 6, 5 and the first one went, so index 1 now holds what was the third record.
    // The checks below rely on that shift.
    ASSERT_EQ(OpIds(list), (std::vector<uint64_t>{6, 5}));
    EXPECT_FALSE(list.records[1].resolved);

    EXPECT_TRUE(list.Resolve(5, kFolder, kSerial, L"C:\\Work\\New"));
    EXPECT_TRUE(list.records[1].resolved);
    EXPECT_FALSE(list.records[0].resolved);

    // A further path of the same operation is told to the same, first record.
    list.Add(5, kFolder, kSerial);
    EXPECT_TRUE(list.Resolve(5, kFolder, kSerial, L"C:\\Work\\Second"));
    ASSERT_EQ(OpIds(list), (std::vector<uint64_t>{6, 5, 5}));
    // The record that is already resolved is not skipped in favour of the waiting one at index 2.
    // Its target changes from C:\Work\New to the newer path.
    EXPECT_EQ(list.records[1].target, L"C:\\Work\\Second");
    EXPECT_FALSE(list.records[2].resolved);
}

TEST(PendingSelections, RemovingByOperation) {
    // Gives each removal the same start: ids 5, 5, 6, where only the first record is resolved.
    const auto make = [] {
        PendingSelections list;
        list.Add(5, kFolder, kSerial);
        list.Add(5, kFolder, kSerial);
        list.Add(6, kFolder, kSerial);
        // EXPECT is required here, because a failing ASSERT returns without a value and this
        // lambda has to return the list.
        EXPECT_TRUE(list.Resolve(5, kFolder, kSerial, L"C:\\Work\\New"));
        return list;
    };

    PendingSelections unresolved = make();
    unresolved.RemoveUnresolved(5);
    // Of the two records of operation 5 only the waiting one goes. Record 6 is waiting as well but
    // stays, because the removal is limited to the given operation.
    ASSERT_EQ(OpIds(unresolved), (std::vector<uint64_t>{5, 6}));
    EXPECT_TRUE(unresolved.records[0].resolved);

    PendingSelections whole = make();
    // Unlike RemoveUnresolved, this ignores the resolved flag and takes both records of operation
    // 5.
    whole.RemoveOperation(5);
    EXPECT_EQ(OpIds(whole), (std::vector<uint64_t>{6}));

    PendingSelections other = make();
    // An id that no record carries is not an error; both removals leave the list as it was.
    other.RemoveOperation(9);
    other.RemoveUnresolved(9);
    EXPECT_EQ(OpIds(other), (std::vector<uint64_t>{5, 5, 6}));
}

TEST(PendingSelections, FindFlaggedGivesTheFirstResolvedRecord) {
    PendingSelections list;
    list.Add(5, kFolder, kSerial);
    list.Add(6, kFolder, kSerial);
    list.Add(7, kFolder, kSerial);
    // Three records are present but none is resolved, so there is nothing to give back.
    EXPECT_FALSE(list.FindFlagged(kFolder, kSerial).has_value());

    // Operation 7 is resolved before operation 6 on purpose. The expected answer is 6, which shows
    // that the position in the list decides and not the order of resolving.
    ASSERT_TRUE(list.Resolve(7, kFolder, kSerial, L"C:\\Work\\Seven"));
    ASSERT_TRUE(list.Resolve(6, kFolder, kSerial, L"C:\\Work\\Six"));
    const std::optional<PendingSelection> flagged = list.FindFlagged(L"\\\\?\\C:\\Work", kSerial);
    ASSERT_TRUE(flagged.has_value());
    EXPECT_EQ(flagged->op_id, 6u);
    EXPECT_EQ(flagged->target, L"C:\\Work\\Six");
    // A copy: the list keeps its records.
    EXPECT_EQ(list.records.size(), 3u);
}

TEST(PendingSelections, ANewViewOrFolderDiscardsEveryRecord) {
    const auto make = [] {
        PendingSelections list;
        list.Add(5, kFolder, kSerial);
        list.Add(6, kFolder, kSerial);
        EXPECT_TRUE(list.Resolve(5, kFolder, kSerial, L"C:\\Work\\New"));
        return list;
    };
    // This row would match the resolved target C:\Work\New if the serial still agreed, so the
    // empty result below comes from the change of view and not from a missing row.
    const PendingSelectionRow rows[] = {{L"New", L""}};

    PendingSelections navigated = make();
    // Looking up a record is not a pure read: the stale serial empties the list as a side effect,
    // including the resolved record.
    EXPECT_FALSE(navigated.FindFlagged(kFolder, kSerial + 1).has_value());
    EXPECT_TRUE(navigated.records.empty());

    PendingSelections matched = make();
    EXPECT_FALSE(matched.Match(kFolder, kSerial + 1, rows, true, false).has_value());
    EXPECT_TRUE(matched.records.empty());

    PendingSelections moved = make();
    // The pane has entered the very folder that was created. That is a child of the record's
    // folder and not the folder itself, so the records go although the serial is unchanged.
    EXPECT_FALSE(moved.FindFlagged(L"C:\\Work\\New", kSerial).has_value());
    EXPECT_TRUE(moved.records.empty());

    PendingSelections pruned = make();
    // The counterpart to the cases above: with the same serial and only another spelling of the
    // folder, nothing may be dropped.
    pruned.Prune(kSerial, L"c:\\work\\");
    EXPECT_EQ(OpIds(pruned), (std::vector<uint64_t>{5, 6}));
}

TEST(PendingSelections, MatchFindsTheCreatedRow) {
    struct Case {
        const char* name;
        // A row holds a name and a full path. With an empty path the name alone decides; a path
        // that is given must also be the location of the target. Where two rows are called New
        // folder, the one under D:\Other fails on its path and the match is row 1.
        std::vector<PendingSelectionRow> rows;
        bool enabled;
        bool suppress;
        // An index into rows, or nullopt when nothing may match.
        std::optional<size_t> expect_row;
    };
    const Case cases[] = {
        {"the name", {{L"a.txt", L""}, {L"New folder", L""}}, true, false, 1},
        {"the name in another case", {{L"NEW FOLDER", L""}}, true, false, 0},
        {"a full path that agrees", {{L"New folder", L"\\\\?\\C:\\Work\\New folder"}}, true, false, 0},
        {"a row of that name elsewhere is passed over",
         {{L"New folder", L"D:\\Other\\New folder"}, {L"New folder", L"C:\\work\\new folder"}},
         true,
         false,
         1},
        {"another name", {{L"New folder (2)", L""}}, true, false, std::nullopt},
        {"a name with a separator", {{L"Work\\New folder", L""}, {L"x/New folder", L""}}, true, false, std::nullopt},
        {"an empty name", {{L"", L"C:\\Work\\New folder"}}, true, false, std::nullopt},
        {"not enabled", {{L"New folder", L""}}, false, false, std::nullopt},
        {"suppressed", {{L"New folder", L""}}, true, true, std::nullopt},
        {"no rows", {}, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        PendingSelections list;
        list.Add(4, L"C:\\Other", kSerial);
        list.Add(5, kFolder, kSerial);
        list.Add(6, kFolder, kSerial);
        // Record 5 is left unresolved, so the match has to step over it and come from record 6.
        ASSERT_TRUE(list.Resolve(6, kFolder, kSerial, L"C:\\Work\\New folder")) << c.name;
        const auto match = list.Match(kFolder, kSerial, c.rows, c.enabled, c.suppress);
        // Once this holds, either both optionals have a value or neither does, so expect_row can
        // be read wherever match is set.
        ASSERT_EQ(match.has_value(), c.expect_row.has_value()) << c.name;
        if (match) {
            EXPECT_EQ(match->op_id, 6u) << c.name;
            EXPECT_EQ(match->row, *c.expect_row) << c.name;
        }
        // Matching prunes (the other folder's record) but removes nothing else.
        EXPECT_EQ(OpIds(list), (std::vector<uint64_t>{5, 6})) << c.name;
    }
}

TEST(PendingSelections, MatchTriesTheRecordsInOrder) {
    PendingSelections list;
    list.Add(1, kFolder, kSerial);
    list.Add(2, kFolder, kSerial);
    ASSERT_TRUE(list.Resolve(1, kFolder, kSerial, L"C:\\Work\\First"));
    ASSERT_TRUE(list.Resolve(2, kFolder, kSerial, L"C:\\Work\\Second"));
    // The rows stand in the opposite order to the records. Searching row by row would give
    // operation 2 at row 0; taking the records first gives operation 1 at row 1.
    const PendingSelectionRow rows[] = {{L"Second", L""}, {L"First", L""}};
    const auto match = list.Match(kFolder, kSerial, rows, true, false);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->op_id, 1u);
    EXPECT_EQ(match->row, 1u);
}

TEST(PendingSelection, MatchesOnlyARealNameInItsFolder) {
    struct Case {
        const char* name;
        const wchar_t* folder;
        const wchar_t* target;
        bool resolved;
        const wchar_t* row_name;
        const wchar_t* full_path;
        bool expected;
    };
    const Case cases[] = {
        {"a resolved item", L"C:\\Work", L"C:\\Work\\New", true, L"new", L"", true},
        {"an unresolved record", L"C:\\Work", L"C:\\Work\\New", false, L"New", L"", false},
        {"a drive root folder adds no second separator", L"D:\\", L"D:\\New", true, L"New", L"", true},
        {"a target elsewhere than the folder", L"C:\\Work", L"C:\\Other\\New", true, L"New", L"", false},
        {"a dot-dot row, even when the target ends in it", L"C:\\Work", L"C:\\Work\\..", true, L"..", L"", false},
        {"a dot row, even when the target ends in it", L"C:\\Work", L"C:\\Work\\.", true, L".", L"", false},
        {"a full path of the target in another spelling", L"C:\\Work", L"C:\\Work\\New", true, L"New",
         L"\\\\?\\c:\\work\\new\\", true},
        {"a full path elsewhere", L"C:\\Work", L"C:\\Work\\New", true, L"New", L"C:\\Work\\sub\\New", false},
    };
    for (const Case& c : cases) {
        // The record is filled in by hand instead of through Add and Resolve, which allows states
        // that Resolve refuses, such as a target in C:\Other under the folder C:\Work.
        PendingSelection record;
        record.op_id = 1;
        record.folder = c.folder;
        record.view_serial = kSerial;
        record.target = c.target;
        record.resolved = c.resolved;
        EXPECT_EQ(record.Matches(c.row_name, c.full_path), c.expected) << c.name;
    }
}

TEST(PendingSelections, ADotDotItemResolvesButNeverMatches) {
    // An operation could report a path ending in "..": it lies in the folder by its text, yet no
    // listing row of that name is the created item.
    PendingSelections list;
    list.Add(3, kFolder, kSerial);
    ASSERT_TRUE(list.Resolve(3, kFolder, kSerial, L"C:\\Work\\.."));
    // The second row carries the exact text of the target as its full path, so the test shows that
    // even complete agreement does not let a dot-dot row match.
    const PendingSelectionRow rows[] = {{L"..", L""}, {L"..", L"C:\\Work\\.."}};
    EXPECT_FALSE(list.Match(kFolder, kSerial, rows, true, false).has_value());
}

// ---- The items of a copy or move ---------------------------------------------------------------

std::vector<std::wstring> ItemsOf(const PendingSelection& record) {
    std::vector<std::wstring> items;
    // An unresolved record counts as having no items, which lets a case that resolves nothing
    // expect an empty list.
    if (!record.resolved) return items;
    // The first item is kept in target and the others in more_targets. Joining them in this order
    // gives back the order in which the operation reported them.
    items.push_back(record.target);
    items.insert(items.end(), record.more_targets.begin(), record.more_targets.end());
    return items;
}

TEST(PendingSelections, ResolveItemsKeepsEveryTargetDirectlyInTheFolder) {
    struct Case {
        const char* name;
        std::vector<std::wstring> reported;
        bool expected;
        std::vector<std::wstring> expect_items;
    };
    const Case cases[] = {
        {"two copies", {L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"}, true, {L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"}},
        {"a keep-both name", {L"\\\\?\\C:\\Work\\a - Copy.txt"}, true, {L"C:\\Work\\a - Copy.txt"}},
        {"the order the operation told", {L"C:\\Work\\z", L"C:\\Work\\a"}, true, {L"C:\\Work\\z", L"C:\\Work\\a"}},
        {"files inside a copied folder are passed over",
         {L"C:\\Work\\sub\\x.txt", L"C:\\Work\\sub", L"C:\\Work\\sub\\y.txt"},
         true,
         {L"C:\\Work\\sub"}},
        {"targets elsewhere leave the record waiting", {L"D:\\Out\\a.txt", L"C:\\Workshop\\b.txt"}, false, {}},
        {"an item told twice is one item", {L"C:\\Work\\a.txt", L"c:\\work\\A.TXT"}, true, {L"C:\\Work\\a.txt"}},
        {"nothing reported", {}, false, {}},
    };
    for (const Case& c : cases) {
        PendingSelections list;
        list.Add(7, kFolder, kSerial);
        // This differs from Resolve, which drops its record when the path lies elsewhere. Here
        // unsuitable paths are skipped one by one, and if none fits the record goes on waiting for
        // a later report.
        EXPECT_EQ(list.ResolveItems(7, kFolder, kSerial, c.reported), c.expected) << c.name;
        ASSERT_EQ(list.records.size(), 1u) << c.name << ": a record is never dropped for what lies elsewhere";
        EXPECT_EQ(list.records[0].resolved, c.expected) << c.name;
        // Order and spelling both count. When a.txt is reported again as A.TXT, the two are one
        // location and the first spelling is the one kept.
        EXPECT_EQ(ItemsOf(list.records[0]), c.expect_items) << c.name;
    }
}

TEST(PendingSelections, ResolveItemsAddsTheItemsOfLaterReportsAndOnlyToItsOperation) {
    PendingSelections list;
    list.Add(5, kFolder, kSerial);
    list.Add(6, kFolder, kSerial);
    const std::vector<std::wstring> first = {L"C:\\Work\\a.txt"};
    // The second report repeats a.txt, so merging it has to recognise the known item and append
    // only b.txt, giving two items and not three.
    const std::vector<std::wstring> second = {L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"};
    EXPECT_TRUE(list.ResolveItems(5, kFolder, kSerial, first));
    // A transfer that was handed on reports the rest of its items apart.
    EXPECT_TRUE(list.ResolveItems(5, kFolder, kSerial, second));
    EXPECT_EQ(ItemsOf(list.records[0]), (std::vector<std::wstring>{L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"}));
    EXPECT_FALSE(list.records[1].resolved) << "another operation's record is left alone";
    EXPECT_FALSE(list.ResolveItems(9, kFolder, kSerial, second)) << "no record of that operation";
    // The pane went elsewhere: the records of the old folder go.
    EXPECT_FALSE(list.ResolveItems(5, L"C:\\Other", kSerial, second));
    EXPECT_TRUE(list.records.empty());
}

// Which rows the copies of a paste select, and which one is focused, in a folder whose rows are
// listed in the order given.
TEST(PendingSelections, MatchSelectsEveryListedItemAndFocusesTheFirst) {
    struct Case {
        const char* name;
        std::vector<std::wstring> reported;
        std::vector<std::wstring> rows;
        uint64_t view_serial;  // of the listing
        const wchar_t* folder;  // of the listing
        std::vector<size_t> expect_rows;  // empty: no match
        // An index into rows and not into expect_rows: for z.txt and a.txt the selected rows are 0
        // and 2 and the focus is 2. It is not read when no match is expected.
        size_t expect_focus;
    };
    const Case cases[] = {
        {"two copies among other rows",
         {L"C:\\Work\\b.txt", L"C:\\Work\\c.txt"},
         {L"a.txt", L"b.txt", L"c.txt", L"d.txt"},
         kSerial,
         L"C:\\Work",
         {1, 2},
         1},
        {"the first item focused wherever the listing sorts it",
         {L"C:\\Work\\z.txt", L"C:\\Work\\a.txt"},
         {L"a.txt", L"m.txt", L"z.txt"},
         kSerial,
         L"C:\\Work",
         {0, 2},
         2},
        {"a keep-both copy, not the file it kept",
         {L"C:\\Work\\a - Copy.txt"},
         {L"a - Copy.txt", L"a.txt"},
         kSerial,
         L"C:\\Work",
         {0},
         0},
        {"names in another case", {L"C:\\Work\\Report.TXT"}, {L"report.txt"}, kSerial, L"C:\\Work", {0}, 0},
        {"an item not listed yet leaves the others selected",
         {L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"},
         {L"b.txt", L"x.txt"},
         kSerial,
         L"C:\\Work",
         {0},
         0},
        {"targets elsewhere select nothing",
         {L"D:\\Out\\a.txt", L"C:\\Work\\sub\\b.txt"},
         {L"a.txt", L"b.txt", L"sub"},
         kSerial,
         L"C:\\Work",
         {},
         0},
        {"after navigating away nothing",
         {L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"},
         {L"a.txt", L"b.txt"},
         kSerial,
         L"C:\\Other",
         {},
         0},
        {"after a change of view nothing",
         {L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"},
         {L"a.txt", L"b.txt"},
         kSerial + 1,
         L"C:\\Work",
         {},
         0},
    };
    for (const Case& c : cases) {
        PendingSelections list;
        list.Add(7, kFolder, kSerial);
        // The result is ignored because a case whose targets all lie elsewhere resolves nothing.
        // The record then stays unresolved and Match has to come back empty.
        list.ResolveItems(7, kFolder, kSerial, c.reported);
        std::vector<PendingSelectionRow> rows;
        // The full path is left empty, so these rows are matched by name within the listing's
        // folder.
        for (const std::wstring& row : c.rows) rows.push_back({row, L""});
        const auto match = list.Match(c.folder, c.view_serial, rows, true, false);
        ASSERT_EQ(match.has_value(), !c.expect_rows.empty()) << c.name;
        if (!match) continue;
        EXPECT_EQ(match->op_id, 7u) << c.name;
        // The selected rows come in listing order, whatever order the operation reported its items
        // in.
        EXPECT_EQ(match->rows, c.expect_rows) << c.name;
        // The focus follows the reported order instead, taking the first item that is listed. With
        // z.txt reported before a.txt it is row 2; with a.txt not listed yet it falls to b.txt at
        // row 0.
        EXPECT_EQ(match->row, c.expect_focus) << c.name;
    }
}

TEST(PendingSelections, AMatchOfASingleItemNamesItsOneRow) {
    PendingSelections list;
    list.Add(4, kFolder, kSerial);
    ASSERT_TRUE(list.Resolve(4, kFolder, kSerial, L"C:\\Work\\New folder"));
    const PendingSelectionRow rows[] = {{L"a", L""}, {L"New folder", L""}};
    const auto match = list.Match(kFolder, kSerial, rows, true, false);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->row, 1u);
    // A single item appears in rows as well as in row. The braces make a vector with the one
    // element 1, not a vector of size 1.
    EXPECT_EQ(match->rows, std::vector<size_t>{1});
}

TEST(PendingSelection, MatchesAnyOfItsItems) {
    PendingSelections list;
    list.Add(7, kFolder, kSerial);
    const std::vector<std::wstring> reported = {L"C:\\Work\\a.txt", L"C:\\Work\\b.txt"};
    ASSERT_TRUE(list.ResolveItems(7, kFolder, kSerial, reported));
    const PendingSelection& record = list.records[0];
    EXPECT_TRUE(record.Matches(L"a.txt", L""));
    // This item is the second one reported, so the match must look beyond target into
    // more_targets, and it still has to accept another letter case and a long-path prefix.
    EXPECT_TRUE(record.Matches(L"B.TXT", L"\\\\?\\C:\\Work\\b.txt"));
    // The name belongs to an item of the record, but the full path places the row in another
    // folder, and the path decides.
    EXPECT_FALSE(record.Matches(L"b.txt", L"C:\\Other\\b.txt"));
    EXPECT_FALSE(record.Matches(L"c.txt", L""));
}

}  // namespace
