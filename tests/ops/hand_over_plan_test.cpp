/*
 * Checks how a half-finished copy or move is cut into requests for someone else to complete. Each
 * table row lists planned items with their state, and PlanHandOver must return pieces that each
 * name a destination folder, the sources to send there and, at times, a new name. The rows compare
 * the order of pieces and sources as well as their content.
 */
#include "ops/hand_over_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl::ops {
namespace {

// A planned item by its flags: F a folder, M its target made here, D done here, S skipped.
HandOverEntry Entry(const std::wstring& source, const std::wstring& target, const char* flags = "") {
    HandOverEntry entry;
    entry.source = source;
    entry.target = target;
    // Flags are only ever switched on, so their order doesn't matter and "" leaves the entry as
    // built. "FM" gives a folder whose target was made here but which isn't finished.
    for (const char* flag = flags; *flag != '\0'; ++flag) {
        entry.isFolder = entry.isFolder || *flag == 'F';
        entry.folderMade = entry.folderMade || *flag == 'M';
        entry.finished = entry.finished || *flag == 'D';
        entry.leftOut = entry.leftOut || *flag == 'S';
    }
    return entry;
}

TEST(PlanHandOverTest, SendsOnlyWhatIsUnfinishedGroupedByTheFolderItGoesInto) {
    struct Row {
        const char* name;
        // Folders stand before what they hold, as each row lists a parent ahead of its children.
        std::vector<HandOverEntry> entries;
        // With true, a target name that differs from the source's goes into the piece's name. With
        // false that name is dropped and the item is grouped like the others.
        bool namesAllowed;
        std::vector<HandOverPiece> expected;
    };
    // In the row of the folder begun here, p itself isn't sent as its target exists, and a.txt is
    // done. b.txt and the unmade q go into D:\t\p, q covering c.txt, and d.txt forms a second
    // piece for D:\t. Pieces come in the order their first item is met, so in the deeper row q's
    // precedes p's. Destinations differing in case share a piece under the first spelling.
    const Row rows[] = {
        {"nothing begun: every source to the destination",
         {Entry(L"C:\\s\\a.txt", L"D:\\t\\a.txt"), Entry(L"C:\\s\\b.txt", L"D:\\t\\b.txt")},
         false,
         {{L"D:\\t", {L"C:\\s\\a.txt", L"C:\\s\\b.txt"}, L""}}},
        {"what was done here is not sent again",
         {Entry(L"C:\\s\\a.txt", L"D:\\t\\a.txt", "D"), Entry(L"C:\\s\\b.txt", L"D:\\t\\b.txt")},
         false,
         {{L"D:\\t", {L"C:\\s\\b.txt"}, L""}}},
        {"a folder not yet made goes whole, with nothing of it listed",
         {Entry(L"C:\\s\\p", L"D:\\t\\p", "F"), Entry(L"C:\\s\\p\\a.txt", L"D:\\t\\p\\a.txt"),
          Entry(L"C:\\s\\p\\q", L"D:\\t\\p\\q", "F"), Entry(L"C:\\s\\p\\q\\b.txt", L"D:\\t\\p\\q\\b.txt")},
         false,
         {{L"D:\\t", {L"C:\\s\\p"}, L""}}},
        {"a folder begun here sends what of it is missing, into its own target",
         {Entry(L"C:\\s\\p", L"D:\\t\\p", "FM"), Entry(L"C:\\s\\p\\a.txt", L"D:\\t\\p\\a.txt", "D"),
          Entry(L"C:\\s\\p\\b.txt", L"D:\\t\\p\\b.txt"), Entry(L"C:\\s\\p\\q", L"D:\\t\\p\\q", "F"),
          Entry(L"C:\\s\\p\\q\\c.txt", L"D:\\t\\p\\q\\c.txt"), Entry(L"C:\\s\\d.txt", L"D:\\t\\d.txt")},
         false,
         {{L"D:\\t\\p", {L"C:\\s\\p\\b.txt", L"C:\\s\\p\\q"}, L""}, {L"D:\\t", {L"C:\\s\\d.txt"}, L""}}},
        {"deeper folders begun here each get their own request",
         {Entry(L"C:\\s\\p", L"D:\\t\\p", "FM"), Entry(L"C:\\s\\p\\q", L"D:\\t\\p\\q", "FM"),
          Entry(L"C:\\s\\p\\q\\a.txt", L"D:\\t\\p\\q\\a.txt"), Entry(L"C:\\s\\p\\z.txt", L"D:\\t\\p\\z.txt")},
         false,
         {{L"D:\\t\\p\\q", {L"C:\\s\\p\\q\\a.txt"}, L""}, {L"D:\\t\\p", {L"C:\\s\\p\\z.txt"}, L""}}},
        {"a skipped folder leaves out all it holds, a skipped file itself",
         {Entry(L"C:\\s\\p", L"D:\\t\\p", "FS"), Entry(L"C:\\s\\p\\a.txt", L"D:\\t\\p\\a.txt"),
          Entry(L"C:\\s\\b.txt", L"D:\\t\\b.txt", "S"), Entry(L"C:\\s\\c.txt", L"D:\\t\\c.txt")},
         false,
         {{L"D:\\t", {L"C:\\s\\c.txt"}, L""}}},
        {"a folder moved here whole holds nothing to send",
         {Entry(L"C:\\s\\p", L"D:\\t\\p", "FD"), Entry(L"C:\\s\\p\\a.txt", L"D:\\t\\p\\a.txt")},
         false,
         {}},
        {"letter case does not split a destination",
         {Entry(L"C:\\s\\a.txt", L"D:\\T\\a.txt"), Entry(L"C:\\s\\b.txt", L"d:\\t\\b.txt")},
         false,
         {{L"D:\\T", {L"C:\\s\\a.txt", L"C:\\s\\b.txt"}, L""}}},
        {"a move's new name goes alone with its source",
         {Entry(L"C:\\s\\a.txt", L"D:\\t\\renamed.txt")},
         true,
         {{L"D:\\t", {L"C:\\s\\a.txt"}, L"renamed.txt"}}},
        {"where no name may be given the item goes under its own",
         {Entry(L"C:\\s\\a.txt", L"D:\\t\\a - Copy.txt"), Entry(L"C:\\s\\b.txt", L"D:\\t\\b.txt")},
         false,
         {{L"D:\\t", {L"C:\\s\\a.txt", L"C:\\s\\b.txt"}, L""}}},
        {"everything done: no request", {Entry(L"C:\\s\\a.txt", L"D:\\t\\a.txt", "D")}, false, {}},
    };
    for (const Row& row : rows) {
        const std::vector<HandOverPiece> pieces = PlanHandOver(row.entries, row.namesAllowed);
        // Stops here on a wrong count, because the loop indexes both lists by i.
        ASSERT_EQ(pieces.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].dest, row.expected[i].dest) << row.name << " #" << i;
            EXPECT_EQ(pieces[i].sources, row.expected[i].sources) << row.name << " #" << i;
            EXPECT_EQ(pieces[i].name, row.expected[i].name) << row.name << " #" << i;
        }
    }
}

}  // namespace
}  // namespace quorl::ops
