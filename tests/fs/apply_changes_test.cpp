/*
 * Checks the code that brings a sorted folder listing up to date from a batch of change events
 * instead of listing the folder again. Small helpers build events and rows, and a fake disk
 * answers the re-read of each changed name, so a large table of cases can run without touching
 * files. Every case compares the return code and the resulting rows, because a batch that cannot
 * be applied exactly must ask for a reload and leave the rows alone. Later tests cover the pieces
 * underneath, which read one child, join paths and recognise links. Two tests use real files, one
 * of them under a grouping scope.
 */
#include "fs/apply_changes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "common/utf8.h"
#include "fs/dir_entry.h"
#include "fs/dir_notify_event.h"
#include "fs/enumerate.h"
#include "fs/group_listing.h"
#include "fs/path_forms.h"
#include "fs/sort_listing.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

using quorl::test::Narrow;
using quorl::app::ApplyDirectoryChanges;
using quorl::app::DirectoryChangeSources;
using quorl::app::kChangesApplied;
using quorl::app::kChangesNeedReload;
using quorl::fs::DirEntry;
using quorl::fs::DirNotifyEvent;

// An event as a watch reports it; the old name is set only for renames.
DirNotifyEvent ApplyChangesEv(uint32_t action, const wchar_t* name, const wchar_t* old_name = nullptr) {
    // A null old name becomes an empty string, so a rename that lost its old name reaches the code
    // under test as action 5 with an empty second name.
    return DirNotifyEvent{action, name, old_name != nullptr ? std::wstring(old_name) : std::wstring()};
}
// Wide literals pick the pointer overload above, as that needs no conversion to a class type. This
// one serves names that are already strings, such as the empty name in the reload cases.
DirNotifyEvent ApplyChangesEv(uint32_t action, std::wstring name) {
    return DirNotifyEvent{action, std::move(name), std::wstring()};
}

// A file row: its size tells versions apart, its group (a stand-in for a date group) lives in the
// high part of the modification time.
DirEntry ApplyChangesFile(const std::wstring& name, uint64_t size, DWORD group = 0) {
    DirEntry e;
    e.name = name;
    e.size = size;
    e.attributes = FILE_ATTRIBUTE_ARCHIVE;
    // Only the high part is set, and the fake group functions compare nothing else, so equal
    // values here mean the same group and smaller values mean an earlier one.
    e.modified.dwHighDateTime = group;
    return e;
}

// The size is left at its default, which is why folder rows show up as "dir.lnk:0" in the expected
// results.
DirEntry ApplyChangesFolder(const std::wstring& name) {
    DirEntry e;
    e.name = name;
    e.attributes = FILE_ATTRIBUTE_DIRECTORY;
    e.is_directory = true;
    return e;
}

// Sets the attribute, the flag and the tag together, as they belong together on a real link. The
// IsLinkLikeEntry test builds an entry by hand where only the tag is set.
DirEntry Reparse(const std::wstring& name, uint32_t tag, bool directory) {
    DirEntry e;
    e.name = name;
    e.attributes = FILE_ATTRIBUTE_REPARSE_POINT | (directory ? FILE_ATTRIBUTE_DIRECTORY : 0);
    e.is_directory = directory;
    e.is_reparse_point = true;
    e.reparse_tag = tag;
    return e;
}

// These are the Windows values IO_REPARSE_TAG_SYMLINK and, below, IO_REPARSE_TAG_MOUNT_POINT, the
// tag that directory junctions carry.
constexpr uint32_t kSymlink = 0xA000000C;
constexpr uint32_t kJunction = 0xA0000003;

// The folder as the re-read finds it: names compared exactly, as the cache keys them.
struct FakeDisk {
    std::map<std::wstring, DirEntry> items;
    // How often each name was asked for, counting misses too. A name that was never asked for has
    // no key at all, so comparing the whole map also catches unexpected reads.
    std::map<std::wstring, int> reads;
};

// The lambda holds its own shared pointer to the disk, so the disk outlives the returned sources
// and the test sees the same read counts. Without grouping the two group functions stay empty, and
// they must be set as a pair.
DirectoryChangeSources Sources(const std::shared_ptr<FakeDisk>& disk, bool grouped) {
    DirectoryChangeSources sources;
    sources.stat_child = [disk](const std::wstring&, const std::wstring& name, DirEntry& out) {
        // Counted before the lookup so that a name missing from the disk is recorded as well.
        ++disk->reads[name];
        const auto it = disk->items.find(name);
        // A missing item is reported by the return value alone and the output entry stays
        // untouched.
        if (it == disk->items.end()) return false;
        out = it->second;
        // The row takes the spelling that was asked for, the same rule the StatChild test checks
        // against real files.
        out.name = name;
        return true;
    };
    if (grouped) {
        sources.group_sorts_before = [](const DirEntry& a, const DirEntry& b, int32_t, int32_t) {
            return a.modified.dwHighDateTime < b.modified.dwHighDateTime;
        };
        // Must agree with the ordering above: two rows share a group exactly when neither sorts
        // before the other.
        sources.in_same_group = [](const DirEntry& a, const DirEntry& b, int32_t, int32_t) {
            return a.modified.dwHighDateTime == b.modified.dwHighDateTime;
        };
    }
    return sources;
}

// Rows as "name:size" so that a failure shows the whole listing at a glance.
std::vector<std::string> Rows(const std::vector<DirEntry>& listing) {
    std::vector<std::string> rows;
    for (const DirEntry& e : listing) rows.push_back(Narrow(e.name) + ":" + std::to_string(e.size));
    return rows;
}

// Without grouping, surviving rows keep their places and new ones are appended in event order:
// adding z and then a to a listing of m gives m, z, a. With grouping, a new row goes to the end of
// its group, and a changed row moves only if its group changed.
TEST(ApplyDirectoryChanges, AppliesBatchesKeepingTheListingOrder) {
    struct Case {
        const char* name;
        std::vector<DirEntry> listing;
        // The folder as it stands when names are re-read, after the whole batch has happened, not
        // after each event. So a modified b that is missing here is dropped from the listing,
        // while an n that was added and then removed stays out even if the disk still has it.
        std::vector<DirEntry> disk;
        // Actions are the Windows FILE_ACTION values: 1 added, 2 removed, 3 modified, 4 renamed
        // from, 5 renamed to. Their order matters: removing and then adding a turns a, b, c into
        // b, c, a, whereas a lone add for the listed a refreshes it where it stands.
        std::vector<DirNotifyEvent> events;
        // Chooses whether the fake group functions are supplied. For example, rows a, b, c, d in
        // groups 0, 0, 1, 2 become a, c, b, d when b is modified into group 1, since b joins the
        // end of that group.
        bool grouped;
        // Adding, modifying or renaming something link-like calls for a reload, and for a rename
        // either the old or the new name is enough. Removing a shortcut is simply applied, and a
        // real folder called dir.lnk does not count as a shortcut.
        int32_t expected_result;
        // For a reload these are the original rows. In the case with a plain event before a
        // link-like one, the disk has a at size 2 but "a:1" is expected, so the earlier event must
        // leave no trace.
        std::vector<std::string> expected_rows;
    };
    // Two cases worth tracing. Renaming a.txt over b.txt in a:1, b:2, c:3 puts the new b.txt:1 in
    // the first slot and drops the old b.txt:2. In the case with several groups, removing a, c and
    // e leaves b, d, f in groups 0, 1, 3; then p joins after b, q fills the emptied group 2
    // between d and f, r follows f, and s opens group 4 at the end.
    const Case cases[] = {
        {"empty batch touches nothing",
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFile(L"a", 99)},
         {},
         false,
         kChangesApplied,
         {"a:1", "b:2"}},
        {"add, remove and modify without grouping",
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2), ApplyChangesFile(L"c", 3)},
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"c", 30), ApplyChangesFile(L"n", 5)},
         {ApplyChangesEv(1, L"n"), ApplyChangesEv(2, L"b"), ApplyChangesEv(3, L"c")},
         false,
         kChangesApplied,
         {"a:1", "c:30", "n:5"}},
        {"new files go last in event order",
         {ApplyChangesFile(L"m", 1)},
         {ApplyChangesFile(L"m", 1), ApplyChangesFile(L"z", 2), ApplyChangesFile(L"a", 3)},
         {ApplyChangesEv(1, L"z"), ApplyChangesEv(1, L"a")},
         false,
         kChangesApplied,
         {"m:1", "z:2", "a:3"}},
        {"added and removed again: gone before the re-read",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesEv(1, L"n"), ApplyChangesEv(2, L"n")},
         false,
         kChangesApplied,
         {"a:1"}},
        {"added and removed again: still there at the re-read",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"n", 4)},
         {ApplyChangesEv(1, L"n"), ApplyChangesEv(2, L"n")},
         false,
         kChangesApplied,
         {"a:1"}},
        {"removed and added again moves to the end",
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2), ApplyChangesFile(L"c", 3)},
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2), ApplyChangesFile(L"c", 3)},
         {ApplyChangesEv(2, L"a"), ApplyChangesEv(1, L"a")},
         false,
         kChangesApplied,
         {"b:2", "c:3", "a:1"}},
        {"added for a listed name refreshes it in place",
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFile(L"a", 7), ApplyChangesFile(L"b", 2)},
         {ApplyChangesEv(1, L"a")},
         false,
         kChangesApplied,
         {"a:7", "b:2"}},
        {"modified but vanished before the re-read is removed",
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesEv(3, L"b")},
         false,
         kChangesApplied,
         {"a:1"}},
        {"removal of an unlisted name changes nothing",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesEv(2, L"x")},
         false,
         kChangesApplied,
         {"a:1"}},
        {"rename keeps the place",
         {ApplyChangesFile(L"a.txt", 1), ApplyChangesFile(L"c.txt", 3)},
         {ApplyChangesFile(L"b.txt", 1), ApplyChangesFile(L"c.txt", 3)},
         {ApplyChangesEv(5, L"b.txt", L"a.txt")},
         false,
         kChangesApplied,
         {"b.txt:1", "c.txt:3"}},
        {"rename that only changes case",
         {ApplyChangesFile(L"x", 1), ApplyChangesFile(L"a.txt", 2), ApplyChangesFile(L"z", 3)},
         {ApplyChangesFile(L"x", 1), ApplyChangesFile(L"A.txt", 2), ApplyChangesFile(L"z", 3)},
         {ApplyChangesEv(5, L"A.txt", L"a.txt")},
         false,
         kChangesApplied,
         {"x:1", "A.txt:2", "z:3"}},
        {"rename over an existing name keeps the renamed file's place",
         {ApplyChangesFile(L"a.txt", 1), ApplyChangesFile(L"b.txt", 2), ApplyChangesFile(L"c.txt", 3)},
         {ApplyChangesFile(L"b.txt", 1), ApplyChangesFile(L"c.txt", 3)},
         {ApplyChangesEv(5, L"b.txt", L"a.txt")},
         false,
         kChangesApplied,
         {"b.txt:1", "c.txt:3"}},
        {"rename without old name refreshes a listed new name",
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 20)},
         {ApplyChangesEv(5, L"b")},
         false,
         kChangesApplied,
         {"a:1", "b:20"}},
        {"rename without old name adds an unlisted new name",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesEv(5, L"b")},
         false,
         kChangesApplied,
         {"a:1", "b:2"}},
        {"rename whose new name vanished drops the old entry",
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFile(L"b", 2)},
         {ApplyChangesEv(5, L"c", L"a")},
         false,
         kChangesApplied,
         {"b:2"}},
        {"names match ignoring case; the first listed one is updated",
         {ApplyChangesFile(L"Readme", 1), ApplyChangesFile(L"README", 2)},
         {ApplyChangesFile(L"readme", 5)},
         {ApplyChangesEv(3, L"readme")},
         false,
         kChangesApplied,
         {"readme:5", "README:2"}},
        {"removal matches ignoring case",
         {ApplyChangesFile(L"Photo.JPG", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFile(L"b", 2)},
         {ApplyChangesEv(2, L"photo.jpg")},
         false,
         kChangesApplied,
         {"b:2"}},
        {"listed folder named like a shortcut is not link-like",
         {ApplyChangesFolder(L"dir.lnk"), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFolder(L"dir.lnk"), ApplyChangesFile(L"b", 2), ApplyChangesFile(L"c", 3)},
         {ApplyChangesEv(3, L"dir.lnk"), ApplyChangesEv(1, L"c")},
         false,
         kChangesApplied,
         {"dir.lnk:0", "b:2", "c:3"}},
        {"removal of a shortcut alone is applied",
         {ApplyChangesFile(L"x.lnk", 1), ApplyChangesFile(L"b", 2)},
         {ApplyChangesFile(L"b", 2)},
         {ApplyChangesEv(2, L"x.lnk")},
         false,
         kChangesApplied,
         {"b:2"}},

        // Batches that cannot be applied exactly leave the listing as it was.
        {"modified shortcut",
         {ApplyChangesFile(L"x.lnk", 1)},
         {ApplyChangesFile(L"x.lnk", 2)},
         {ApplyChangesEv(3, L"x.lnk")},
         false,
         kChangesNeedReload,
         {"x.lnk:1"}},
        {"added internet shortcut, upper case",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1), ApplyChangesFile(L"Y.URL", 2)},
         {ApplyChangesEv(1, L"Y.URL")},
         false,
         kChangesNeedReload,
         {"a:1"}},
        {"re-read finds a symbolic link",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1), Reparse(L"link", kSymlink, false)},
         {ApplyChangesEv(1, L"link")},
         false,
         kChangesNeedReload,
         {"a:1"}},
        {"listed junction modified",
         {Reparse(L"j", kJunction, true)},
         {Reparse(L"j", kJunction, true)},
         {ApplyChangesEv(3, L"j")},
         false,
         kChangesNeedReload,
         {"j:0"}},
        {"renamed to a shortcut",
         {ApplyChangesFile(L"a.txt", 1)},
         {ApplyChangesFile(L"b.lnk", 1)},
         {ApplyChangesEv(5, L"b.lnk", L"a.txt")},
         false,
         kChangesNeedReload,
         {"a.txt:1"}},
        {"shortcut renamed away",
         {ApplyChangesFile(L"x.lnk", 1)},
         {ApplyChangesFile(L"y.txt", 1)},
         {ApplyChangesEv(5, L"y.txt", L"x.lnk")},
         false,
         kChangesNeedReload,
         {"x.lnk:1"}},
        {"link-like event after a plain one",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 2), ApplyChangesFile(L"s.lnk", 1)},
         {ApplyChangesEv(3, L"a"), ApplyChangesEv(1, L"s.lnk")},
         false,
         kChangesNeedReload,
         {"a:1"}},
        {"name with a backslash",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesEv(1, L"sub\\x")},
         false,
         kChangesNeedReload,
         {"a:1"}},
        {"name with a slash",
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesFile(L"a", 1)},
         {ApplyChangesEv(3, L"a"), ApplyChangesEv(2, L"sub/x")},
         false,
         kChangesNeedReload,
         {"a:1"}},
        {"empty name", {ApplyChangesFile(L"a", 1)}, {ApplyChangesFile(L"a", 1)}, {ApplyChangesEv(2, std::wstring())}, false, kChangesNeedReload, {"a:1"}},
        {"old-name action", {ApplyChangesFile(L"a", 1)}, {ApplyChangesFile(L"a", 1)}, {ApplyChangesEv(4, L"a")}, false, kChangesNeedReload, {"a:1"}},
        {"action above five", {ApplyChangesFile(L"a", 1)}, {ApplyChangesFile(L"a", 1)}, {ApplyChangesEv(6, L"a")}, false, kChangesNeedReload, {"a:1"}},
        {"action zero", {ApplyChangesFile(L"a", 1)}, {ApplyChangesFile(L"a", 1)}, {ApplyChangesEv(0, L"a")}, false, kChangesNeedReload, {"a:1"}},

        // Grouped listings: the group is the high part of the modification time.
        {"modified into a later group goes to the end of that group",
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"b", 2, 0), ApplyChangesFile(L"c", 3, 1), ApplyChangesFile(L"d", 4, 2)},
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"b", 20, 1), ApplyChangesFile(L"c", 3, 1), ApplyChangesFile(L"d", 4, 2)},
         {ApplyChangesEv(3, L"b")},
         true,
         kChangesApplied,
         {"a:1", "c:3", "b:20", "d:4"}},
        {"modified within its group keeps its place",
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"b", 2, 0), ApplyChangesFile(L"c", 3, 1)},
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"b", 99, 0), ApplyChangesFile(L"c", 3, 1)},
         {ApplyChangesEv(3, L"b")},
         true,
         kChangesApplied,
         {"a:1", "b:99", "c:3"}},
        {"new files join their groups, in event order within a group",
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"c", 3, 1), ApplyChangesFile(L"d", 4, 2)},
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"c", 3, 1), ApplyChangesFile(L"d", 4, 2), ApplyChangesFile(L"x", 5, 1), ApplyChangesFile(L"y", 6, 0), ApplyChangesFile(L"z", 7, 1),
          ApplyChangesFile(L"w", 8, 3)},
         {ApplyChangesEv(1, L"x"), ApplyChangesEv(1, L"y"), ApplyChangesEv(1, L"z"), ApplyChangesEv(1, L"w")},
         true,
         kChangesApplied,
         {"a:1", "y:6", "c:3", "x:5", "z:7", "d:4", "w:8"}},
        {"rows leave and join several groups in one batch",
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"b", 2, 0), ApplyChangesFile(L"c", 3, 1), ApplyChangesFile(L"d", 4, 1), ApplyChangesFile(L"e", 5, 2), ApplyChangesFile(L"f", 6, 3)},
         {ApplyChangesFile(L"b", 2, 0), ApplyChangesFile(L"d", 4, 1), ApplyChangesFile(L"f", 6, 3), ApplyChangesFile(L"p", 7, 0), ApplyChangesFile(L"q", 8, 2), ApplyChangesFile(L"r", 9, 3),
          ApplyChangesFile(L"s", 10, 4)},
         {ApplyChangesEv(2, L"a"), ApplyChangesEv(1, L"q"), ApplyChangesEv(2, L"c"), ApplyChangesEv(1, L"p"), ApplyChangesEv(2, L"e"), ApplyChangesEv(1, L"s"), ApplyChangesEv(1, L"r")},
         true,
         kChangesApplied,
         {"b:2", "p:7", "d:4", "q:8", "f:6", "r:9", "s:10"}},
        {"new file of the first group goes before the listing",
         {ApplyChangesFile(L"c", 3, 1)},
         {ApplyChangesFile(L"c", 3, 1), ApplyChangesFile(L"n", 1, 0)},
         {ApplyChangesEv(1, L"n")},
         true,
         kChangesApplied,
         {"n:1", "c:3"}},
        {"rename into another group moves the entry",
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"b", 2, 0), ApplyChangesFile(L"c", 3, 1)},
         {ApplyChangesFile(L"a", 1, 0), ApplyChangesFile(L"bb", 2, 1), ApplyChangesFile(L"c", 3, 1)},
         {ApplyChangesEv(5, L"bb", L"b")},
         true,
         kChangesApplied,
         {"a:1", "c:3", "bb:2"}},
    };
    for (const Case& c : cases) {
        // A new disk for each case keeps items and read counts from leaking into the next one.
        auto disk = std::make_shared<FakeDisk>();
        for (const DirEntry& e : c.disk) disk->items[e.name] = e;
        // The listing is edited in place, so the constant table entry is copied first.
        std::vector<DirEntry> listing = c.listing;
        // The folder path is never opened here, because the fake re-read ignores it.
        const int32_t result =
            ApplyDirectoryChanges(listing, L"\\\\?\\C:\\folder", c.events, 0, 0, Sources(disk, c.grouped));
        // A failed expectation lets the loop go on, and the case name tells which row of the table
        // it came from.
        EXPECT_EQ(result, c.expected_result) << c.name;
        EXPECT_EQ(Rows(listing), c.expected_rows) << c.name;
    }
}

// Six events name only two files, so the disk should be asked twice, not six times.
TEST(ApplyDirectoryChanges, ReadsEachNameOnceAndKeepsOtherFields) {
    auto disk = std::make_shared<FakeDisk>();
    DirEntry fresh = ApplyChangesFile(L"a", 10);
    // Set only on the disk's version, so finding it in the listing later proves that the whole
    // entry was taken over and not just the size.
    fresh.created.dwLowDateTime = 77;
    disk->items[L"a"] = fresh;
    disk->items[L"b"] = ApplyChangesFile(L"b", 2);
    DirEntry listed = ApplyChangesFile(L"a", 1);
    // Set only on the listed version, so it must be gone after the refresh.
    listed.note = L"stale";
    // The fake disk has no c, yet the row must survive because no event names it and it is
    // therefore not looked up.
    std::vector<DirEntry> listing = {listed, ApplyChangesFile(L"c", 3)};
    // Mixes repeated changes, an add, remove and add of b, and a rename of a to itself. The last
    // state of b is added, so it ends up behind c, while a keeps the first place.
    const std::vector<DirNotifyEvent> events = {ApplyChangesEv(3, L"a"), ApplyChangesEv(3, L"a"), ApplyChangesEv(1, L"b"),
                                                ApplyChangesEv(2, L"b"), ApplyChangesEv(1, L"b"), ApplyChangesEv(5, L"a", L"a")};
    // Stops on failure, since the checks below index into the listing.
    ASSERT_EQ(ApplyDirectoryChanges(listing, L"C:\\folder", events, 0, 0, Sources(disk, false)), kChangesApplied);
    // Also shows that c was not read, as even a failed lookup would have left a key here.
    EXPECT_EQ(disk->reads, (std::map<std::wstring, int>{{L"a", 1}, {L"b", 1}}));
    EXPECT_EQ(Rows(listing), (std::vector<std::string>{"a:10", "c:3", "b:2"}));
    // The refreshed row is the re-read entry, not a merge with the stale one.
    EXPECT_EQ(listing[0].created.dwLowDateTime, 77u);
    EXPECT_EQ(listing[0].note, std::wstring());
}

// Runs the same kind of batch with empty sources, where the re-read has to fall back to real
// files.
TEST(ApplyDirectoryChanges, ReReadsTheRealDiskWhenNothingIsInjected) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"keep.txt"), "1"));
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"grow.txt"), "1"));
    std::vector<DirEntry> listing;
    for (const wchar_t* name : {L"keep.txt", L"grow.txt", L"gone.txt"}) {
        DirEntry e;
        // Each row is filled from keep.txt, because gone.txt never exists on disk and could not be
        // read. All three rows therefore start with size 1, and the real name has to be set
        // afterwards, since the read stores the name it was given.
        ASSERT_TRUE(quorl::app::StatChild(dir.Path(), L"keep.txt", e));
        e.name = name;
        listing.push_back(e);
    }
    // Written after the listing was built, so the listed size of 1 is out of date and only a
    // re-read can give the 5 expected below.
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"grow.txt"), "12345"));
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"new.txt"), "123"));
    const std::vector<DirNotifyEvent> events = {ApplyChangesEv(3, L"grow.txt"), ApplyChangesEv(2, L"gone.txt"), ApplyChangesEv(1, L"new.txt")};
    ASSERT_EQ(ApplyDirectoryChanges(listing, dir.Path(), events, 0, 0, DirectoryChangeSources{}), kChangesApplied);
    // keep.txt had no event and keeps its row, grow.txt is refreshed in place, and new.txt is
    // appended.
    EXPECT_EQ(Rows(listing), (std::vector<std::string>{"keep.txt:1", "grow.txt:5", "new.txt:3"}));
}

TEST(StatChild, ReadsOneChild) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"file.txt"), "hello"));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"sub").c_str(), nullptr));
    // Zeroed first so that the low part is defined. Only the high part is compared later.
    FILETIME when{};
    when.dwHighDateTime = 0x01D00000;
    {
        // The right to write attributes is all that SetFileTime needs. The inner block ends the
        // handle's life before the file is read back.
        quorl::common::UniqueFile f(
            CreateFileW(dir.Child(L"file.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(f);
        // The null arguments leave the creation and last access times as they are; only the last
        // write time changes.
        ASSERT_TRUE(SetFileTime(f.Get(), nullptr, nullptr, &when));
    }

    DirEntry file;
    // The entry starts out dirty to show that StatChild replaces what a reused entry held before.
    file.note = L"left over";
    ASSERT_TRUE(quorl::app::StatChild(dir.Path(), L"file.txt", file));
    EXPECT_EQ(file.name, L"file.txt");
    EXPECT_EQ(file.size, 5u);
    EXPECT_FALSE(file.is_directory);
    EXPECT_FALSE(file.is_reparse_point);
    EXPECT_EQ(file.reparse_tag, 0u);
    EXPECT_EQ(file.modified.dwHighDateTime, when.dwHighDateTime);
    EXPECT_EQ(file.note, std::wstring());
    // The full path is not filled in; a caller gets the bare name only.
    EXPECT_EQ(file.path, std::wstring());

    // The entry carries the name the event gave, whatever the disk spells.
    DirEntry upper;
    // The trailing backslash shows that the folder may be given with or without a final separator.
    ASSERT_TRUE(quorl::app::StatChild(dir.Path() + L"\\", L"FILE.TXT", upper));
    EXPECT_EQ(upper.name, L"FILE.TXT");
    EXPECT_EQ(upper.size, 5u);

    DirEntry sub;
    ASSERT_TRUE(quorl::app::StatChild(dir.Path(), L"sub", sub));
    EXPECT_TRUE(sub.is_directory);
    EXPECT_NE(sub.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    struct Case {
        const char* name;
        std::wstring child;
    };
    // Besides a file that does not exist, names that are no single child are refused. An empty
    // name would stand for the folder itself, and a separator would lead below a child. The batch
    // code asks for a reload on the same kinds of name.
    const Case refused[] = {
        {"missing", L"nothing.txt"},
        {"empty name", std::wstring()},
        {"backslash", L"sub\\x"},
        {"slash", L"sub/x"},
    };
    for (const Case& c : refused) {
        DirEntry e;
        // Only the return value is checked, so nothing is promised about the entry's contents
        // after a refusal.
        EXPECT_FALSE(quorl::app::StatChild(dir.Path(), c.child, e)) << c.name;
    }
}

TEST(JoinChildPath, JoinsWithOneSeparator) {
    struct Case {
        const char* name;
        std::wstring folder;
        std::wstring child;
        std::wstring expected;
    };
    // A backslash is added only when the folder does not already end in either kind of separator:
    // "C:\data" gains one, while "C:/data/" keeps its own slash. An empty folder returns the child
    // alone, since a leading separator would turn a relative name into one that starts at the
    // drive's root.
    const Case cases[] = {
        {"empty folder", std::wstring(), L"a.txt", L"a.txt"},
        {"plain folder", L"C:\\data", L"a.txt", L"C:\\data\\a.txt"},
        {"trailing backslash", L"C:\\", L"a.txt", L"C:\\a.txt"},
        {"trailing slash", L"C:/data/", L"a.txt", L"C:/data/a.txt"},
        {"extended folder", L"\\\\?\\C:\\data", L"a", L"\\\\?\\C:\\data\\a"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::JoinChildPath(c.folder, c.child), c.expected) << c.name;
}

TEST(IsLinkLikeEntry, ShortcutsLinksAndJunctions) {
    DirEntry reparse_without_attribute = ApplyChangesFile(L"plain", 0);
    // A tag means something only on an entry marked as a reparse point, so this otherwise plain
    // file must not be taken for a link.
    reparse_without_attribute.reparse_tag = kSymlink;
    struct Case {
        const char* name;
        DirEntry entry;
        bool expected;
    };
    // Files are judged by a four-character ending in any case, so ".lnk" itself counts but "lnk"
    // and "x.lnkx" do not. Folders are exempt from that rule, yet a folder that is a symbolic link
    // or a junction still counts through its tag. A reparse point with another tag does not.
    const Case cases[] = {
        {"shortcut", ApplyChangesFile(L"x.lnk", 1), true},
        {"internet shortcut, mixed case", ApplyChangesFile(L"Y.Url", 1), true},
        {"bare extension is four characters", ApplyChangesFile(L".lnk", 1), true},
        {"too short", ApplyChangesFile(L"lnk", 1), false},
        {"folder named like a shortcut", ApplyChangesFolder(L"x.lnk"), false},
        {"other extension", ApplyChangesFile(L"x.lnkx", 1), false},
        {"symbolic link file", Reparse(L"s", kSymlink, false), true},
        {"symbolic link folder", Reparse(L"s", kSymlink, true), true},
        {"junction", Reparse(L"j", kJunction, true), true},
        {"other reparse point", Reparse(L"d", 0x80000023, false), false},
        {"tag without the reparse attribute", reparse_without_attribute, false},
        {"plain file", ApplyChangesFile(L"a.txt", 1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::IsLinkLikeEntry(c.entry), c.expected) << c.name;
}

}  // namespace

namespace {

// The form the panes call reads the disk and consults the calling thread's grouping scope: a new
// file goes to the end of the listing without grouping, and to the end of its own group with it.
TEST(ApplyDirectoryChangesOnDisk, PlacesANewFileByTheCallersGroupingScope) {
    quorl::test::TempDir dir;
    for (const wchar_t* name : {L"a.txt", L"q.txt"}) ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(name), "x"));
    const std::wstring folder = quorl::fs::ToExtendedPath(dir.Path());
    std::vector<quorl::fs::DirEntry> sorted;
    quorl::fs::ListDirectory(folder, sorted, nullptr);
    // Listing a directory promises no order of its own, so the rows are sorted to give both runs a
    // known start: a.txt, then q.txt.
    quorl::app::SortListing(sorted, 0, 0, nullptr);
    ASSERT_EQ(sorted.size(), 2u);
    // Created after the listing was taken, so the event below is the only thing that tells the
    // listing about it.
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"b.txt"), "hello"));
    quorl::fs::DirNotifyEvent added;
    added.action = FILE_ACTION_ADDED;
    added.name = L"b.txt";

    // Joins the names in listing order, so one string comparison checks the order and the number
    // of rows together.
    auto names = [](const std::vector<quorl::fs::DirEntry>& listing) {
        std::wstring joined;
        for (const auto& e : listing) joined += e.name + L";";
        return joined;
    };
    // Each run gets its own copy, as applying the event changes the listing.
    std::vector<quorl::fs::DirEntry> plain = sorted;
    EXPECT_EQ(ApplyDirectoryChanges(plain, folder, {added}, 0, 0), quorl::app::kChangesApplied);
    EXPECT_EQ(names(plain), L"a.txt;q.txt;b.txt;");
    // The event carries no size, so 5 can only have come from reading the file.
    EXPECT_EQ(plain[2].size, 5u);

    std::vector<quorl::fs::DirEntry> grouped = sorted;
    {
        // Grouping holds only while this object lives, so the call has to sit inside the block.
        // a.txt and b.txt both fall in A-H and q.txt in Q-Z, which puts b.txt right after a.txt
        // instead of at the end.
        quorl::app::GroupScope scope(1, folder);  // by name: A-H, I-P, Q-Z
        EXPECT_EQ(ApplyDirectoryChanges(grouped, folder, {added}, 0, 0), quorl::app::kChangesApplied);
    }
    EXPECT_EQ(names(grouped), L"a.txt;b.txt;q.txt;");
}

}  // namespace
