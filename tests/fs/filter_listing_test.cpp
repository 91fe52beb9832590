/*
 * Checks the merge of a freshly read folder listing into the rows a pane already shows. Rows on
 * screen keep their relative order, while names missing from the reload go and new ones are
 * slotted in by sort order and group. Renames made in the pane are passed in too, so a reload that
 * still holds the old name does not undo them. The tests build both lists by hand and compare the
 * resulting names, and one looks at size, time and attributes. The grouped cases depend on a scope
 * object that has to be alive while the merge runs.
 */
#include "fs/filter_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/group_listing.h"
#include "tests/fs/entry_builders.h"

namespace {

using quorl::app::FilterListing;
using quorl::app::GroupScope;
using quorl::app::LocalRename;
using quorl::fs::DirEntry;
using quorl::test::File;
using quorl::test::Folder;
using quorl::test::Names;

std::vector<DirEntry> Files(const std::vector<std::wstring>& names) {
    std::vector<DirEntry> entries;
    for (const std::wstring& name : names) entries.push_back(File(name));
    return entries;
}

TEST(FilterListing, MergesAReloadIntoTheShownOrder) {
    struct Case {
        const char* name;
        // The rows on screen, in whatever order they stand, which need not be sorted.
        std::vector<DirEntry> installed;
        std::vector<DirEntry> fresh;  // in the worker's sorted order
        // Pairs of old and new name, oldest first, so a chain such as x to q, then q to y, ends at
        // y.
        std::vector<LocalRename> local_changes;
        // 0 is ascending and 1 descending; it has to agree with the order of fresh.
        int direction;
        std::vector<std::wstring> expected;
    };
    // A new row goes before the first shown row it sorts before: with c, a on screen, b lands
    // ahead of c although a comes later. A rename from b to zeta applies while the reload has b
    // but no zeta, and the row then keeps zeta's shown place. Once the reload holds zeta itself, a
    // b beside it is a different item and is inserted as new.
    const Case cases[] = {
        {"nothing shown yet", {}, Files({L"a", L"b"}), {}, 0, {L"a", L"b"}},
        {"empty reload", Files({L"a", L"b"}), {}, {}, 0, {}},
        {"shown rows keep their order", Files({L"b", L"a"}), Files({L"a", L"b"}), {}, 0, {L"b", L"a"}},
        {"new rows take their sorted place", Files({L"a", L"c", L"e"}), Files({L"a", L"b", L"c", L"d", L"e", L"f"}),
         {}, 0, {L"a", L"b", L"c", L"d", L"e", L"f"}},
        {"new row before the first shown row it sorts before", Files({L"c", L"a"}), Files({L"a", L"b", L"c"}), {}, 0,
         {L"b", L"c", L"a"}},
        {"new rows in a descending sort", Files({L"c", L"a"}), Files({L"d", L"c", L"b", L"a"}), {}, 1,
         {L"d", L"c", L"b", L"a"}},
        {"removed rows go", Files({L"a", L"gone", L"c"}), Files({L"a", L"c"}), {}, 0, {L"a", L"c"}},
        {"removed and added at once", Files({L"a", L"b", L"c"}), Files({L"a", L"bb", L"c"}), {}, 0,
         {L"a", L"bb", L"c"}},
        {"new folder goes with the folders", {Folder(L"d"), File(L"a")}, {Folder(L"d"), Folder(L"e"), File(L"a")}, {}, 0,
         {L"d", L"e", L"a"}},
        {"names matched ignoring case take the fresh spelling", Files({L"B", L"a"}), Files({L"a", L"b"}), {}, 0,
         {L"b", L"a"}},
        {"a name shown twice counts once", Files({L"b", L"b", L"a"}), Files({L"a", L"b"}), {}, 0, {L"b", L"a"}},
        {"a local rename stays applied in its place", Files({L"a", L"zeta", L"c"}), Files({L"a", L"b", L"c"}),
         {{L"b", L"zeta"}}, 0, {L"a", L"zeta", L"c"}},
        {"a reload that saw the rename", Files({L"a", L"zeta", L"c"}), Files({L"a", L"c", L"zeta"}), {{L"b", L"zeta"}},
         0, {L"a", L"zeta", L"c"}},
        {"a later item under the old name is new", Files({L"a", L"zeta", L"c"}), Files({L"a", L"b", L"c", L"zeta"}),
         {{L"b", L"zeta"}}, 0, {L"a", L"b", L"zeta", L"c"}},
        {"renames of a rename end at the last name", Files({L"a", L"y"}), Files({L"a", L"x"}),
         {{L"x", L"q"}, {L"q", L"y"}}, 0, {L"a", L"y"}},
        {"rename found ignoring case", Files({L"a", L"new"}), Files({L"a", L"OLD"}), {{L"old", L"new"}}, 0,
         {L"a", L"new"}},
        {"a rename in letter case only", Files({L"a", L"Report"}), Files({L"a", L"report"}), {{L"report", L"Report"}},
         0, {L"a", L"Report"}},
        {"renames of other names change nothing", Files({L"a", L"b"}), Files({L"a", L"b"}), {{L"x", L"y"}}, 0,
         {L"a", L"b"}},
        {"an empty rename is ignored", Files({L"a", L"b"}), Files({L"a", L"b"}), {{L"b", L""}}, 0, {L"a", L"b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(FilterListing(c.installed, c.fresh, c.local_changes, 0, c.direction)), c.expected) << c.name;
    }
}

// The installed rows decide only the order here; the contents come from the reload. The 30 bytes
// of draft.txt therefore end up under final.txt, replacing the 5 bytes shown before.
TEST(FilterListing, TheFreshDataOfAShownRowWins) {
    DirEntry shown = File(L"report.txt", 10);
    shown.modified = {1, 0};
    DirEntry changed = File(L"report.txt", 2000);
    changed.modified = {7, 0};
    changed.attributes = FILE_ATTRIBUTE_READONLY;
    DirEntry stale_name = File(L"draft.txt", 30);  // renamed by the pane to "final.txt"

    const std::vector<DirEntry> merged = FilterListing({File(L"final.txt", 5), shown}, {stale_name, changed},
                                                       {{L"draft.txt", L"final.txt"}}, 0, 0);

    // Stops the test on a wrong row count, since the lines below index into merged.
    ASSERT_EQ(Names(merged), (std::vector<std::wstring>{L"final.txt", L"report.txt"}));
    EXPECT_EQ(merged[0].size, 30u) << "the renamed row carries what the folder holds now";
    EXPECT_EQ(merged[1].size, 2000u);
    EXPECT_EQ(merged[1].modified.dwLowDateTime, 7u);
    EXPECT_EQ(merged[1].attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_READONLY));
}

// The merge takes no group argument, so the mode reaches it through scope, which must be created
// before the calls and outlive the loop.
TEST(FilterListing, NewRowsStayInsideTheirGroup) {
    // Size groups while sorted by name: empty files form one group, small files (up to 16 KB) the
    // next.
    GroupScope scope(4, std::wstring());
    struct Case {
        const char* name;
        std::vector<DirEntry> installed;
        std::vector<DirEntry> fresh;  // groups in order, names sorted inside them
        std::vector<std::wstring> expected;
    };
    // In the second case x grows from 0 to 300 bytes and so leaves the empty files for the small
    // ones. Its old place no longer counts, and it is inserted between m and y by name. In the
    // third, y and m keep their unsorted order and the new x goes before y.
    const Case cases[] = {
        {"new rows in their sorted place in each group", {File(L"x", 0), File(L"y", 100)},
         {File(L"n", 0), File(L"x", 0), File(L"m", 200), File(L"y", 100), File(L"z", 100)},
         {L"n", L"x", L"m", L"y", L"z"}},
        {"a row that changed group moves like a new one", {File(L"x", 0), File(L"y", 100)},
         {File(L"n", 0), File(L"m", 200), File(L"x", 300), File(L"y", 100)}, {L"n", L"m", L"x", L"y"}},
        {"shown order inside a group is kept", {File(L"y", 100), File(L"m", 200)},
         {File(L"m", 200), File(L"x", 150), File(L"y", 100)}, {L"x", L"y", L"m"}},
        {"a new group before every shown row", {File(L"y", 100)}, {File(L"a", 0), File(L"y", 100)}, {L"a", L"y"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(FilterListing(c.installed, c.fresh, {}, 0, 0)), c.expected) << c.name;
    }
}

}  // namespace
