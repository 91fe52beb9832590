// What a pane's selection allows, from fixture listings: the drive list with fixed, optical and
// locked drives, the network locations view with saved and found places, servers, the Recycle Bin
// and ordinary folders; and which selections may be grouped into a folder or ungrouped.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/commands/selection_commands.h"
#include "app/places/places_catalog.h"
#include "fs/dir_entry.h"

namespace quorl {
namespace {

// One fixture row, copied field by field into an fs::DirEntry by PaneWith. The defaults describe
// an unlocked plain file without a path of its own, so a test sets just what makes its row
// special.
struct Row {
    std::wstring name;
    uint8_t drive_type = 0;
    bool locked = false;
    bool folder = false;
    bool reparse = false;
    bool missing = false;
    std::wstring path;
};

// Drives are directories too, so folder is set here as well. The drive type is what separates such
// a row from a Folder row in the same list: with an empty location, Drive rows are expected to
// give kind 2 and the Desktop folder kind 1.
Row Drive(const wchar_t* name, uint8_t type, bool locked = false) {
    Row row;
    row.name = name;
    row.drive_type = type;
    row.locked = locked;
    row.folder = true;
    return row;
}

Row Folder(const wchar_t* name) {
    Row row;
    row.name = name;
    row.folder = true;
    return row;
}

Row File(const wchar_t* name) {
    Row row;
    row.name = name;
    return row;
}

// The path doubles as the name, and it is also stored in the path field, which the other helpers
// leave empty. It is written in the same form as a catalog place's unc, so that the two can be
// matched.
Row Place(const wchar_t* path) {
    Row row;
    row.name = path;
    row.path = path;
    row.folder = true;
    return row;
}

// Builds a pane without any window or disk access. The numbers in selected are indices into rows,
// which keep their order in the listing. The pane's offline flag stays at its default; a test that
// needs it sets it on the returned pane.
std::unique_ptr<app::Tab> PaneWith(const std::wstring& location, const std::vector<Row>& rows,
                                   const std::vector<int32_t>& selected) {
    auto pane = std::make_unique<app::Tab>();
    pane->path = location;
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const Row& row : rows) {
        fs::DirEntry entry;
        entry.name = row.name;
        entry.drive_type = row.drive_type;
        entry.drive_locked = row.locked;
        entry.is_directory = row.folder;
        entry.is_reparse_point = row.reparse;
        // The attribute bits are filled in for reparse rows alone, so that such a row carries the
        // flag and the matching Windows attributes together.
        if (row.reparse) entry.attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        entry.missing = row.missing;
        entry.path = row.path;
        entries->push_back(std::move(entry));
    }
    // The listing goes in before the selection because the selected numbers refer to its rows.
    pane->SetListing(entries);
    pane->SetSelectedRows(selected);
    return pane;
}

// The eleven fields in their order, for one comparison that names every field on failure.
auto Fields(const SelectionTraits& t) {
    // The kind is a uint8_t, which a test failure would print as a character; the cast makes it
    // print as a number.
    return std::make_tuple(static_cast<int>(t.kind), t.can_cut, t.can_copy, t.can_delete, t.can_rename, t.can_tag,
                           t.has_ejectable_drive, t.has_network_drive, t.any_drive_locked, t.all_drives_locked,
                           t.saved_place_selected);
}

// The five trailing flags default to false, so a case spells out flags up to the last one it
// needs. The saved place case passes four false values after can_tag just to reach saved.
SelectionTraits Traits(int kind, bool cut, bool copy, bool del, bool rename, bool tag, bool ejectable = false,
                       bool network = false, bool any_locked = false, bool all_locked = false, bool saved = false) {
    SelectionTraits t;
    t.kind = static_cast<uint8_t>(kind);
    t.can_cut = cut;
    t.can_copy = copy;
    t.can_delete = del;
    t.can_rename = rename;
    t.can_tag = tag;
    t.has_ejectable_drive = ejectable;
    t.has_network_drive = network;
    t.any_drive_locked = any_locked;
    t.all_drives_locked = all_locked;
    t.saved_place_selected = saved;
    return t;
}

struct TraitsCase {
    const char* what;
    std::wstring location;
    std::vector<Row> rows;
    std::vector<int32_t> selected;
    SelectionTraits expected;
};

// The expected kinds are 1 for ordinary rows, 2 for drives, 3 for a bare server, 4 for network
// places and 5 for the Recycle Bin. The location does not settle the kind alone, as the folder row
// of the drive list shows.
TEST(SelectionTraitsTest, EachLocationKindGivesItsFields) {
    // Rows 0 to 5 are C:, D:, E:, F:, Z: and Desktop. Selecting {2, 3} takes two locked drives, so
    // any and all locked are both true, and F: alone makes the selection ejectable. Selecting {0,
    // 2} mixes unlocked C: with locked E:, so any is true and all is false.
    const std::vector<Row> drives = {Drive(L"C:", DRIVE_FIXED), Drive(L"D:", DRIVE_CDROM),
                                     Drive(L"E:", DRIVE_FIXED, true), Drive(L"F:", DRIVE_REMOVABLE, true),
                                     Drive(L"Z:", DRIVE_REMOTE), Folder(L"Desktop")};
    // Row 0 is the place put into the catalog below and row 1 is not in it. Selecting both still
    // expects can_delete and saved_place_selected, so one saved place among found ones is enough.
    const std::vector<Row> places = {Place(L"\\\\srv\\share"), Place(L"\\\\other\\found")};
    const std::vector<Row> folder = {Folder(L"a"), File(L"b.txt"), File(L"c.txt")};
    const TraitsCase cases[] = {
        {"nothing selected", L"C:\\data", folder, {}, SelectionTraits{}},
        {"C: alone", L"", drives, {0}, Traits(2, false, false, false, true, false)},
        {"a DVD drive", L"", drives, {1}, Traits(2, false, false, false, false, false, true)},
        {"two locked drives", L"", drives, {2, 3},
         Traits(2, false, false, false, false, false, true, false, true, true)},
        {"one locked, one unlocked", L"", drives, {0, 2}, Traits(2, false, false, false, false, false, false, false, true)},
        {"a locked removable drive alone", L"", drives, {3},
         Traits(2, false, false, false, false, false, true, false, true, true)},
        {"a mapped network drive", L"", drives, {4}, Traits(2, false, false, false, true, false, false, true)},
        {"a folder row of the drive list", L"", drives, {5}, Traits(1, true, true, true, true, true)},
        {"found network places only", L"quorl:networks", places, {1}, Traits(4, false, false, false, false, false)},
        {"a saved network place", L"quorl:networks", places, {0, 1},
         Traits(4, false, false, true, false, false, false, false, false, false, true)},
        {"a bare server", L"\\\\srv", places, {0}, Traits(3, false, false, false, false, false)},
        {"the Recycle Bin", L"quorl:recycle", folder, {0, 1}, Traits(5, false, false, true, false, false)},
        {"one row of a folder", L"C:\\data", folder, {1}, Traits(1, true, true, true, true, true)},
        {"two rows of a folder", L"C:\\data", folder, {0, 2}, Traits(1, true, true, true, false, true)},
    };
    app::PlacesCatalog catalog;
    app::NetworkPlace saved;
    saved.unc = L"\\\\srv\\share";
    catalog.network_places.push_back(saved);
    for (const TraitsCase& c : cases) {
        const auto pane = PaneWith(c.location, c.rows, c.selected);
        EXPECT_EQ(Fields(DescribeSelection(*pane, &catalog)), Fields(c.expected)) << c.what;
    }
}

// The same row counts as saved when the catalog holds it. A null catalog is a valid argument and
// takes away both the saved flag and the delete that comes with it.
TEST(SelectionTraitsTest, WithoutACatalogNoNetworkPlaceCountsAsSaved) {
    const auto pane = PaneWith(L"quorl:networks", {Place(L"\\\\srv\\share")}, {0});
    EXPECT_EQ(Fields(DescribeSelection(*pane, nullptr)), Fields(Traits(4, false, false, false, false, false)));
}

// The result is an index into network_places, or -1 for no match. The first place is stored
// plainly and looked up with the long UNC prefix; the second is stored with the prefix and looked
// up plainly with a trailing backslash, so both sides of the comparison have to be normalised.
TEST(SelectionTraitsTest, SavedNetworkPlacesAreFoundInAnySpelling) {
    app::PlacesCatalog catalog;
    app::NetworkPlace first;
    first.unc = L"\\\\srv\\share";
    app::NetworkPlace second;
    second.unc = L"\\\\?\\UNC\\box\\media";
    catalog.network_places = {first, second};
    EXPECT_EQ(catalog.FindNetworkPlace(L"\\\\?\\UNC\\srv\\share"), 0);
    EXPECT_EQ(catalog.FindNetworkPlace(L"\\\\box\\media\\"), 1);
    EXPECT_EQ(catalog.FindNetworkPlace(L"\\\\box\\other"), -1);
    EXPECT_EQ(catalog.FindNetworkPlace(L""), -1);
}

// The live list is what LiveSelectedRows must return: the selected indices without the missing
// rows, in order. The two flags are the answers expected for the whole selection.
struct GroupCase {
    const char* what;
    std::wstring location;
    std::vector<Row> rows;
    std::vector<int32_t> selected;
    bool offline;
    std::vector<int32_t> live;
    bool group;
    bool ungroup;
};

TEST(SelectionTraitsTest, GroupingNeedsLiveRowsOfAPlainFolder) {
    Row junction = Folder(L"link");
    junction.reparse = true;
    Row gone = Folder(L"gone");
    gone.missing = true;
    // Indices used by the cases: 0 and 1 are real folders, 2 is the junction, 3 is a file and 4 is
    // a missing folder.
    const std::vector<Row> rows = {Folder(L"a"), Folder(L"b"), junction, File(L"c.txt"), gone};
    // Grouping counts live rows: {0, 1, 4} leaves two and passes, while {0, 4} leaves one and
    // fails. Ungrouping accepts a single folder but looks at the whole selection, so one junction,
    // file or missing row refuses it even when the live rows are all folders.
    const GroupCase cases[] = {
        {"two folders", L"C:\\data", rows, {0, 1}, false, {0, 1}, true, true},
        {"a folder and a junction", L"C:\\data", rows, {0, 2}, false, {0, 2}, true, false},
        {"a folder and a file", L"C:\\data", rows, {1, 3}, false, {1, 3}, true, false},
        {"one folder", L"C:\\data", rows, {0}, false, {0}, false, true},
        {"a folder and a missing one", L"C:\\data", rows, {0, 4}, false, {0}, false, false},
        {"two folders and a missing one", L"C:\\data", rows, {0, 1, 4}, false, {0, 1}, true, false},
        {"an offline folder", L"\\\\srv\\share", rows, {0, 1}, true, {0, 1}, false, false},
        {"the Recycle Bin", L"quorl:recycle", rows, {0, 1}, false, {0, 1}, false, false},
        {"a bare server", L"\\\\srv", rows, {0, 1}, false, {0, 1}, false, false},
        {"the drive list", L"", rows, {0, 1}, false, {0, 1}, false, false},
    };
    for (const GroupCase& c : cases) {
        const auto pane = PaneWith(c.location, c.rows, c.selected);
        pane->offline = c.offline;
        // Live rows do not depend on where the pane is: the offline share and the Recycle Bin
        // still report {0, 1}, and it is the two checks below that refuse them.
        EXPECT_EQ(LiveSelectedRows(*pane), c.live) << c.what;
        EXPECT_EQ(CanGroupSelection(pane.get()), c.group) << c.what;
        EXPECT_EQ(CanUngroupSelection(pane.get()), c.ungroup) << c.what;
    }
    EXPECT_FALSE(CanGroupSelection(nullptr));
    EXPECT_FALSE(CanUngroupSelection(nullptr));
}

TEST(SelectionTraitsTest, LiveRowsNeedAListing) {
    app::Tab pane;
    pane.path = L"C:\\data";
    // The field is written directly because there is no listing to select from. Indices left
    // without a listing must give an empty result rather than be looked up.
    pane.selected_rows = {0, 1};
    EXPECT_TRUE(LiveSelectedRows(pane).empty());
}

TEST(SelectionTraitsTest, PlainFoldersAreRealReachableFolders) {
    // The share appears twice with the same path and differs in the offline flag alone, so
    // reachability is tested apart from the spelling of the location.
    const struct {
        const wchar_t* location;
        bool offline;
        bool plain;
    } cases[] = {{L"C:\\data", false, true},        {L"\\\\srv\\share", false, true}, {L"\\\\srv\\share", true, false},
                 {L"\\\\srv", false, false},        {L"quorl:recycle", false, false}, {L"quorl:networks", false, false},
                 {L"", false, false}};
    for (const auto& c : cases) {
        app::Tab pane;
        pane.path = c.location;
        pane.offline = c.offline;
        EXPECT_EQ(IsPlainFolderTab(&pane), c.plain) << static_cast<int>(c.offline);
    }
    EXPECT_FALSE(IsPlainFolderTab(nullptr));
}

}  // namespace
}  // namespace quorl
