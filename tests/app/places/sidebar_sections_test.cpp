// The sidebar sections of a window's frame record: the rows of the model as the view holds them,
// the order and masks of the window, the rows made from the catalog and the active tab, the
// network rows without doubles, and which empty sections still take room.

#include "app/places/window_ops/sidebar_sections.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"
#include "app/places/places_catalog.h"
#include "app/places/sidebar_model.h"
#include "core/ui_language.h"
#include "tests/support/text.h"
#include "ui/view_model/sidebar_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

using app::BuildSidebarSection;
using test::Narrow;

// A colour already in RGBA form, which has to reach the view entry unchanged, unlike the packed
// badge colours that are converted.
constexpr std::array<float, 4> kSectionSky = {0.22f, 0.74f, 0.97f, 1.0f};

// Sets only the title and location. Tests add the fields they are about, and the rest keep their
// defaults.
app::SidebarRow ModelRow(std::wstring title, std::wstring path) {
    app::SidebarRow entry;
    entry.title = std::move(title);
    entry.location = std::move(path);
    return entry;
}

// The slot numbers the fixed places from 0 to 3 in the sample model, in step with their position
// in the list. The hidden-places mask 0b10 used further down leaves out Desktop, which has slot 1.
app::SidebarRow PlaceRow(const wchar_t* title, const wchar_t* location, int32_t slot) {
    app::SidebarRow row = ModelRow(title, location);
    row.slot = slot;
    return row;
}

// The model a full load gives on a machine with one drive.
app::SidebarModel SampleModel() {
    app::SidebarModel model;
    app::SidebarRow starred = ModelRow(L"Starred", L"quorl:starred");
    starred.expandable = true;
    model.starred.push_back(starred);
    model.places = {PlaceRow(L"Recent", L"quorl:recent", 0), PlaceRow(L"Desktop", L"\\\\?\\C:\\Users\\me\\Desktop", 1),
                    PlaceRow(L"Downloads", L"\\\\?\\C:\\Users\\me\\Downloads", 2),
                    PlaceRow(L"Recycle Bin", L"quorl:recycle", 3)};
    app::SidebarRow drive = ModelRow(L"Local Disk (C:)", L"\\\\?\\C:\\");
    drive.is_drive = true;
    model.drives.push_back(drive);
    model.onedrive.push_back(ModelRow(L"OneDrive", L"\\\\?\\C:\\Users\\me\\OneDrive"));
    return model;
}

// Tests change the tab, the model or the catalog and then call Build, which makes a new record
// from their current state. gtest constructs a new fixture for each test, so such changes do not
// carry over.
class SidebarSectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        tab_.path = L"\\\\?\\C:\\work";
    }

    // The sections of a frame of the tab, with the window's state.
    ui::WindowViewModel Build(const app::PlacesCatalog* catalog, uint32_t collapsed = 0, uint32_t hidden = 0,
                              bool starred_expanded = true, const std::vector<int32_t>& order = {},
                              uint32_t hidden_places = 0) {
        // With the default arguments nothing is collapsed or hidden, Starred is open and the
        // built-in section order applies. The catalog has no default because several tests pass
        // null to see what remains without one.
        ui::WindowViewModel vm;
        app::BuildSidebarSections(vm, &tab_, model_, true, false, false, catalog, collapsed, hidden, starred_expanded,
                                  order, hidden_places);
        return vm;
    }

    // The reference points into the given record, so tests that keep it store the result of Build
    // in a variable first. Passing Build(...) directly works only where the section is used up
    // within the same expression.
    static const ui::SidebarSection& Section(const ui::WindowViewModel& vm, int32_t id) {
        const int32_t index = vm.SidebarSectionIndex(id);
        EXPECT_GE(index, 0) << id;
        // A missing section has index -1, which becomes a huge size_t. The checked at() then
        // throws, so the test fails instead of reading outside the vector.
        return vm.sidebar_sections.at(static_cast<size_t>(index));
    }

    // Reduces a section to its locations in display order, so one comparison covers the order, the
    // number of rows and any double.
    static std::vector<std::wstring> Locations(const ui::SidebarSection& section) {
        std::vector<std::wstring> locations;
        for (const ui::SidebarEntry& entry : section.entries) locations.push_back(entry.location);
        return locations;
    }

    app::Tab tab_;
    app::SidebarModel model_ = SampleModel();
    app::PlacesCatalog catalog_;
};

TEST(BuildSidebarSection, CarriesEveryEntryOverInOrder) {
    // The three rows divide the fields between them: a folder with texts and colours, a drive with
    // usage figures, and a tag with a count. A flag set on one of them can then be checked as
    // unset on another.
    app::SidebarRow desktop = ModelRow(L"Desktop", L"\\\\?\\C:\\Users\\me\\Desktop");
    desktop.detail = L"note";
    desktop.glyph = L"\uE7F4";
    desktop.key = L"Desktop";
    desktop.icon_colour = kSectionSky;
    desktop.badge_text = L"Desktop";
    desktop.badge_colour = 0xFF8000;
    desktop.second_colour = {0.5f, 0.25f, 0.125f, 1.0f};
    app::SidebarRow drive = ModelRow(L"Local Disk (C:)", L"\\\\?\\C:\\");
    drive.detail = L"5.0G / 100G";
    drive.low_space = true;
    drive.used_fraction = 0.95f;
    drive.is_drive = true;
    drive.badge_colour = 0x123456;
    app::SidebarRow tag = ModelRow(L"Red", L"quorl:tag:red");
    tag.tag_style = true;
    tag.count_shown = true;
    tag.count = 4;
    tag.expandable = true;

    // Both states must give the same entries. Collapsing only sets the flag on the section and
    // does not remove its rows.
    for (const bool collapsed : {false, true}) {
        const ui::SidebarSection section = BuildSidebarSection(L"Quick access", {desktop, drive, tag}, collapsed);
        // This function is given a title and rows but no section id, so the kind stays at -1. The
        // ids 0 to 7 appear in the records that BuildSidebarSections makes.
        EXPECT_EQ(section.kind, -1);
        EXPECT_EQ(section.title, L"Quick access");
        EXPECT_EQ(section.glyph, L"");
        EXPECT_EQ(section.collapsed, collapsed);
        EXPECT_EQ(section.action_kind, 0);
        EXPECT_FALSE(section.hidden);
        ASSERT_EQ(section.entries.size(), 3u);
        const ui::SidebarEntry& first = section.entries[0];
        EXPECT_EQ(first.label, L"Desktop");
        EXPECT_EQ(first.location, desktop.location);
        EXPECT_EQ(first.detail, L"note");
        EXPECT_EQ(first.glyph, L"\uE7F4");
        EXPECT_EQ(first.tag_text, L"Desktop");
        EXPECT_EQ(first.side_text, L"Desktop");
        EXPECT_EQ(first.glyph_colour, kSectionSky);
        EXPECT_EQ(first.accent_colour, desktop.second_colour) << "the second colour is the dot colour";
        EXPECT_FALSE(first.low_space);
        EXPECT_FALSE(first.large);
        EXPECT_FALSE(first.is_tab);
        const ui::SidebarEntry& second = section.entries[1];
        EXPECT_EQ(second.label, L"Local Disk (C:)");
        EXPECT_EQ(second.location, L"\\\\?\\C:\\");
        EXPECT_EQ(second.detail, L"5.0G / 100G");
        EXPECT_TRUE(second.low_space);
        // The view's large flag follows is_drive from the model; the Desktop row, which does not
        // set it, stays at normal size.
        EXPECT_TRUE(second.large) << "a drive row is drawn with its usage bar";
        EXPECT_FLOAT_EQ(second.used_fraction, 0.95f);
        const ui::SidebarEntry& third = section.entries[2];
        // In the view, tag_style becomes compact and count_shown becomes show_count.
        EXPECT_TRUE(third.compact);
        EXPECT_TRUE(third.show_count);
        EXPECT_EQ(third.count, 4u);
        EXPECT_TRUE(third.expandable);
    }
    EXPECT_TRUE(BuildSidebarSection(L"Empty", {}, false).entries.empty());
}

TEST(BuildSidebarSection, BadgeColoursBecomeRgbaWithFullAlpha) {
    // The value is read as 0xRRGGBB: in 0xFF8000 red is 255 / 255, green is 128 / 255 and blue is
    // 0. Alpha is 1 in each case, so a black badge stays distinct from the all-zero colour that a
    // project row carries.
    const struct {
        const char* name;
        uint32_t rgb;
        std::array<float, 4> rgba;
    } rows[] = {
        {"black", 0x000000, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"orange", 0xFF8000, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {"each byte in its place", 0x123456, {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1.0f}},
        {"the top byte is ignored", 0xAB0000FF, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const auto& row : rows) {
        app::SidebarRow entry;
        entry.badge_colour = row.rgb;
        const ui::SidebarSection section = BuildSidebarSection(L"x", {entry}, false);
        ASSERT_EQ(section.entries.size(), 1u) << row.name;
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(section.entries[0].side_colour[i], row.rgba[i]) << row.name << i;
    }
}

TEST(WindowViewModel, SidebarSectionIndexFindsTheFirstSectionOfTheKind) {
    ui::WindowViewModel model;
    // Kind 7 is in the list twice, at positions 2 and 4, and the lookup has to give 2. Kind 30
    // shows that the search compares the numbers as they are, without limiting them to the known
    // sections.
    for (const int32_t id : {30, 6, 7, 1, 7}) {
        ui::SidebarSection section;
        section.kind = id;
        model.sidebar_sections.push_back(section);
    }
    const struct {
        int32_t id;
        int32_t index;
    } rows[] = {{30, 0}, {6, 1}, {7, 2}, {1, 3}, {5, -1}, {-1, -1}};
    for (const auto& row : rows) EXPECT_EQ(model.SidebarSectionIndex(row.id), row.index) << row.id;
    // A record without sections answers -1, even for kind 0.
    EXPECT_EQ(ui::WindowViewModel{}.SidebarSectionIndex(0), -1);
}

TEST_F(SidebarSectionsTest, SectionsFollowTheNormalisedOrderWithTheirBitsAndHeaders) {
    // Unknown ids are dropped and a repeated id counts once, at its first place. Ids that were not
    // named follow in ascending order, so {3, 3, 1} becomes 3, 1 and then 0, 2, 4, 5, 6, 7. Only
    // an order without a single valid id falls back to the built-in one, which is not ascending.
    const struct {
        const char* name;
        std::vector<int32_t> order;
        std::vector<int32_t> ids;
    } rows[] = {
        {"no order", {}, {6, 7, 1, 0, 2, 4, 3, 5}},
        {"no valid id", {9, -1, 31}, {6, 7, 1, 0, 2, 4, 3, 5}},
        {"a repeated id", {3, 3, 1}, {3, 1, 0, 2, 4, 5, 6, 7}},
        {"a full order", {5, 4, 3, 2, 1, 0, 7, 6}, {5, 4, 3, 2, 1, 0, 7, 6}},
    };
    for (const auto& row : rows) {
        // The masks go by section id, not by position: 0b1001 collapses sections 0 and 3, and
        // 0b100000 hides section 5, wherever the order puts them. The hidden section stays in the
        // record with its flag set, so the id lists below are complete.
        const ui::WindowViewModel vm = Build(&catalog_, 0b1001, 0b100000, true, row.order);
        std::vector<int32_t> ids;
        for (const ui::SidebarSection& section : vm.sidebar_sections) {
            ids.push_back(section.kind);
            EXPECT_EQ(section.collapsed, section.kind == 0 || section.kind == 3) << row.name << section.kind;
            EXPECT_EQ(section.hidden, section.kind == 5) << row.name << section.kind;
        }
        EXPECT_EQ(ids, row.ids) << row.name;
    }

    const ui::WindowViewModel vm = Build(&catalog_);
    // The link flag and the link location are separate: This PC has a link with an empty location,
    // while Network locations names a page. Sections 6 and 7 have neither title nor glyph for a
    // header.
    const struct {
        int32_t id;
        std::wstring title;
        std::wstring glyph;
        int32_t add_button;
        bool link;
        std::wstring link_location;
    } headers[] = {
        {0, L"Workspaces", L"\uE8B7", 0, false, L""},
        {1, L"Quick access", L"\uE8A9", 3, false, L""},
        {2, L"Saved searches", L"\uE721", 0, false, L""},
        {3, L"This PC", L"\uE977", 0, true, L""},
        {4, L"Tags", L"\uE8EC", 1, false, L""},
        {5, L"Network locations", L"\uE968", 2, true, L"quorl:networks"},
        {6, L"", L"", 0, false, L""},
        {7, L"", L"", 0, false, L""},
    };
    for (const auto& header : headers) {
        const ui::SidebarSection& section = Section(vm, header.id);
        EXPECT_EQ(section.title, header.title) << header.id;
        EXPECT_EQ(section.glyph, header.glyph) << header.id;
        EXPECT_EQ(section.action_kind, header.add_button) << header.id;
        EXPECT_EQ(section.header_action, header.link) << header.id;
        EXPECT_EQ(section.header_location, header.link_location) << header.id;
    }
    EXPECT_EQ(Locations(Section(vm, 3)), std::vector<std::wstring>{L"\\\\?\\C:\\"});
    EXPECT_EQ(Locations(Section(vm, 6)), std::vector<std::wstring>{L"\\\\?\\C:\\Users\\me\\OneDrive"});

    ui::WindowViewModel none;
    // Two leftover sections show that the call clears the record before it gives up for lack of a
    // tab. The flags passed as true must not reach the record either.
    none.sidebar_sections.resize(2);
    app::BuildSidebarSections(none, nullptr, model_, true, true, true, &catalog_, 0, 0, true, {}, 0);
    EXPECT_TRUE(none.sidebar_sections.empty()) << "without a tab the record is only reset";
    EXPECT_FALSE(none.maximized);
}

TEST_F(SidebarSectionsTest, WorkspacesShowTheirBadgesPaneCountsAndFrequentFolders) {
    app::Workspace server;
    server.name = L"Reports";
    server.root = L"\\\\?\\UNC\\files\\reports";
    // The empty pane path is not counted, which is why this workspace shows 2 panes and not 3.
    server.panes = {L"\\\\?\\UNC\\files\\reports", L"", L"\\\\?\\UNC\\files\\reports\\2024"};
    // Ten folders are offered and the first eight, f0 to f7, are expected as child rows.
    for (int i = 0; i < 10; ++i) server.frequent_folders.push_back({L"\\\\?\\UNC\\files\\reports\\f" + std::to_wstring(i), 10 - i});
    app::Workspace local;
    // There is no name, so the label has to come from the last part of the root. The single pane
    // is not worth a count, and the detail shows the path alone.
    local.root = L"\\\\?\\C:\\src\\quorl";
    local.panes = {L"\\\\?\\C:\\src\\quorl"};
    app::Workspace other_server;
    other_server.name = L"Share";
    // The short network form without the \\?\UNC prefix must be recognised as a server just like
    // the long form above.
    other_server.root = L"\\\\nas\\media";
    app::Workspace pc;
    // Without a root the workspace belongs to no single folder, and its detail starts with "This
    // PC" instead of a path.
    pc.name = L"Everything";
    pc.panes = {L"\\\\?\\C:\\a", L"\\\\?\\D:\\b"};
    catalog_.workspaces = {server, local, other_server, pc};
    catalog_.active_workspace = 0;

    const ui::WindowViewModel section_vm = Build(&catalog_);
    const ui::SidebarSection& section = Section(section_vm, 0);
    // Four workspaces and the eight child rows of the first. The children follow their parent
    // directly, so the other workspaces are found at 9, 10 and 11.
    ASSERT_EQ(section.entries.size(), 4u + 8u);
    const ui::SidebarEntry& active = section.entries[0];
    EXPECT_EQ(active.label, L"Reports");
    EXPECT_EQ(active.location, L"quorl:workspace:0");
    EXPECT_EQ(active.side_text, L"Current \u00B7 Server");
    // The detail shows the path in its readable form: \\?\UNC\files\reports is written as
    // \\files\reports.
    EXPECT_EQ(active.detail, L"\\\\files\\reports \u00B7 2 panes");
    EXPECT_EQ(active.glyph, L"\uE968");
    EXPECT_EQ(active.tag_text, L"WS");
    EXPECT_EQ(active.glyph_colour, app::SidebarColour(0x38BDF8));
    for (size_t i = 1; i <= 8; ++i) {
        const ui::SidebarEntry& child = section.entries[i];
        EXPECT_EQ(child.location, L"\\\\?\\UNC\\files\\reports\\f" + std::to_wstring(i - 1)) << i;
        EXPECT_EQ(child.label, L"f" + std::to_wstring(i - 1)) << i;
        EXPECT_EQ(child.indent_level, 1) << i;
        EXPECT_EQ(child.tag_text, L"Dir") << i;
        // The child rows take the glyph and colour of a server folder because they lie under a
        // network root.
        EXPECT_EQ(child.glyph, L"\uE968") << i;
        EXPECT_EQ(child.glyph_colour, app::SidebarColour(0x38BDF8)) << i;
    }
    const ui::SidebarEntry& plain = section.entries[9];
    EXPECT_EQ(plain.label, L"quorl") << "an unnamed workspace takes its folder's name";
    EXPECT_EQ(plain.location, L"quorl:workspace:1");
    EXPECT_EQ(plain.detail, L"C:\\src\\quorl");
    EXPECT_EQ(plain.side_text, L"");
    EXPECT_EQ(plain.glyph, L"\uE8B7");
    EXPECT_EQ(plain.glyph_colour, app::SidebarColour(0x34D399));
    EXPECT_EQ(section.entries[10].side_text, L"Server");
    EXPECT_EQ(section.entries[10].detail, L"\\\\nas\\media");
    EXPECT_EQ(section.entries[11].detail, L"This PC \u00B7 2 panes");
    EXPECT_EQ(section.entries[11].side_text, L"2 panes") << "the pane count is the badge when there is none";

    // Only the "Current" part of the badge moves. The second workspace is still at index 9, which
    // means that the first one keeps its eight child rows even when it is not active.
    catalog_.active_workspace = 1;
    const ui::WindowViewModel again_vm = Build(&catalog_);
    const ui::SidebarSection& again = Section(again_vm, 0);
    EXPECT_EQ(again.entries[0].side_text, L"Server");
    EXPECT_EQ(again.entries[9].side_text, L"Current");
    EXPECT_TRUE(Section(Build(nullptr), 0).entries.empty()) << "without a catalog there are no workspaces";
}

TEST_F(SidebarSectionsTest, QuickAccessLeavesOutHiddenPlacesAndShowsTheProjectAndThePinnedFolders) {
    // Downloads is also one of the fixed places. Pinned folders are not compared with those, so it
    // is expected twice, once from each source.
    catalog_.quick_access_paths = {L"\\\\?\\D:\\Photos", L"\\\\?\\C:\\Users\\me\\Downloads"};
    // Badges are found by path and do not need a pinned folder: the second one belongs to the
    // OneDrive row, which lies in another section.
    catalog_.quick_access_badges = {{L"\\\\?\\D:\\Photos", L"Cam", 0xFF0000},
                                    {L"\\\\?\\C:\\Users\\me\\OneDrive", L"Sync", 0x00FF00}};
    tab_.repository_root = L"\\\\?\\C:\\src\\quorl";

    // Here 0b10 is the mask of hidden places, not of hidden sections, and bit 1 is Desktop. Three
    // fixed places, the project and two pinned folders make six rows.
    const ui::WindowViewModel vm = Build(&catalog_, 0, 0, true, {}, 0b10);
    const ui::SidebarSection& quick = Section(vm, 1);
    EXPECT_EQ(Locations(quick),
              (std::vector<std::wstring>{L"quorl:recent", L"\\\\?\\C:\\Users\\me\\Downloads", L"quorl:recycle",
                                         L"\\\\?\\C:\\src\\quorl", L"\\\\?\\D:\\Photos",
                                         L"\\\\?\\C:\\Users\\me\\Downloads"}));
    EXPECT_EQ(model_.places.size(), 4u) << "the hidden Desktop stays in the model";
    const ui::SidebarEntry& project = quick.entries[3];
    EXPECT_EQ(project.label, L"Project quorl");
    EXPECT_EQ(project.tag_text, L"Repo");
    EXPECT_EQ(project.side_text, L"Git");
    EXPECT_EQ(project.side_colour, (std::array<float, 4>{})) << "the renderer's own badge colour";
    EXPECT_EQ(project.glyph_colour, app::SidebarColour(0x34D399));
    const ui::SidebarEntry& pinned = quick.entries[4];
    EXPECT_EQ(pinned.label, L"Photos");
    EXPECT_EQ(pinned.tag_text, L"Dir");
    EXPECT_EQ(pinned.glyph, L"\uE8B7");
    EXPECT_EQ(pinned.glyph_colour, app::SidebarColour(0xFBBF24));
    EXPECT_EQ(pinned.side_text, L"Cam");
    EXPECT_EQ(pinned.side_colour, app::SidebarColour(0xFF0000));
    const ui::SidebarEntry& onedrive = Section(vm, 6).entries.at(0);
    EXPECT_EQ(onedrive.side_text, L"Sync") << "OneDrive rows take their Quick access badge too";

    // A starred project root is reached through Starred already.
    catalog_.starred_items = {{L"\\\\?\\C:\\src\\quorl", 2, L"", 0x0078D4}};
    // The starred list is edited directly here, so its keys are rebuilt to match it. The same is
    // done after the list is cleared below.
    catalog_.RebuildStarredKeys();
    // The mask is back at 0, so all four fixed places show. With the two pinned folders that makes
    // six, and no room is left for a project row.
    EXPECT_EQ(Section(Build(&catalog_), 1).entries.size(), 4u + 2u);
    tab_.repository_root.clear();
    // The star is removed together with the repository, so the missing project row can only be due
    // to the missing repository.
    catalog_.starred_items.clear();
    catalog_.RebuildStarredKeys();
    EXPECT_EQ(Section(Build(&catalog_), 1).entries.size(), 4u + 2u) << "outside a repository there is no project row";
    EXPECT_EQ(Locations(Section(Build(nullptr, 0, 0, true, {}, 0b1111), 1)), std::vector<std::wstring>{})
        << "every fixed place hidden and no catalog";
}

TEST_F(SidebarSectionsTest, StarredListsOnlyFoldersAndOnlyWhileExpanded) {
    // The second field decides what is listed: rows with 2 appear as folders, while 1 and 0 are
    // left out. The third is the badge text and does not replace the folder's name.
    catalog_.starred_items = {{L"\\\\?\\C:\\Projects", 2, L"Work", 0x112233},
                              {L"\\\\?\\C:\\notes.txt", 1, L"", 0x0078D4},
                              {L"\\\\?\\C:\\unknown", 0, L"", 0x0078D4},
                              {L"\\\\?\\D:\\Music", 2, L"", 0x0078D4}};
    catalog_.RebuildStarredKeys();

    const ui::WindowViewModel expanded_vm = Build(&catalog_, 0, 0, true);
    const ui::SidebarSection& expanded = Section(expanded_vm, 7);
    EXPECT_EQ(Locations(expanded),
              (std::vector<std::wstring>{L"quorl:starred", L"\\\\?\\C:\\Projects", L"\\\\?\\D:\\Music"}));
    EXPECT_TRUE(expanded.entries[0].expandable);
    EXPECT_TRUE(expanded.entries[0].expanded);
    const ui::SidebarEntry& folder = expanded.entries[1];
    EXPECT_EQ(folder.label, L"Projects");
    EXPECT_EQ(folder.indent_level, 1);
    EXPECT_TRUE(folder.rail_hidden) << "a child of the Starred row";
    EXPECT_EQ(folder.tag_text, L"Dir");
    EXPECT_EQ(folder.glyph_colour, app::SidebarColour(0xFBBF24));
    EXPECT_EQ(folder.side_text, L"Work");
    EXPECT_EQ(folder.side_colour, app::SidebarColour(0x112233));

    // Folding removes only the child rows. The Starred row itself stays and remains expandable,
    // otherwise there would be nothing left to open it with.
    const ui::WindowViewModel collapsed_vm = Build(&catalog_, 0, 0, false);
    const ui::SidebarSection& collapsed = Section(collapsed_vm, 7);
    EXPECT_EQ(Locations(collapsed), std::vector<std::wstring>{L"quorl:starred"});
    EXPECT_TRUE(collapsed.entries[0].expandable);
    EXPECT_FALSE(collapsed.entries[0].expanded);
    // The Starred row comes from the model and its children from the catalog, so without a catalog
    // the row stands alone even while expanded.
    EXPECT_EQ(Locations(Section(Build(nullptr, 0, 0, true), 7)), std::vector<std::wstring>{L"quorl:starred"});
}

TEST_F(SidebarSectionsTest, TagsShowTheirCountsAndColourDots) {
    app::TagEntry red;
    // The id and the name are kept apart: the location is built from the id, as in quorl:tag:t-2,
    // and the label is the name "Later".
    red.id = L"red";
    red.name = L"Red";
    red.rgb = 0xE81123;
    red.paths = {L"\\\\?\\C:\\a", L"\\\\?\\C:\\b", L"\\\\?\\C:\\c"};
    app::TagEntry empty;
    empty.id = L"t-2";
    empty.name = L"Later";
    empty.rgb = 0x0078D4;
    catalog_.tags = {red, empty};

    const ui::WindowViewModel tags_vm = Build(&catalog_);
    const ui::SidebarSection& tags = Section(tags_vm, 4);
    ASSERT_EQ(tags.entries.size(), 2u);
    EXPECT_EQ(tags.entries[0].label, L"Red");
    EXPECT_EQ(tags.entries[0].location, L"quorl:tag:red");
    EXPECT_TRUE(tags.entries[0].compact);
    EXPECT_TRUE(tags.entries[0].show_count);
    // The count is the number of paths stored in the tag.
    EXPECT_EQ(tags.entries[0].count, 3u);
    EXPECT_EQ(tags.entries[0].accent_colour, app::SidebarColour(0xE81123));
    EXPECT_EQ(tags.entries[1].location, L"quorl:tag:t-2");
    EXPECT_EQ(tags.entries[1].count, 0u);
    EXPECT_TRUE(tags.entries[1].show_count) << "a tag without items still shows its 0";
}

TEST_F(SidebarSectionsTest, NetworkLocationsListSavedPlacesThenNewSystemLocations) {
    // The third field runs through 1, 2, 3 and 0. The first three values each select a dot colour,
    // and 0 gives no dot.
    catalog_.network_places = {{L"Team", L"\\\\server\\Share", 1, 20}, {L"", L"\\\\?\\UNC\\nas\\media", 2, 900},
                               {L"Old", L"\\\\gone\\x", 3, 0}, {L"Fresh", L"\\\\new\\y", 0, 0}};
    // The system rows repeat saved or earlier ones in other spellings: upper and lower case, a
    // trailing backslash, the \\?\UNC prefix, forward slashes. All of them must compare equal, so
    // of these four only Printers is new, which makes five rows with the four saved ones.
    app::SidebarRow same = ModelRow(L"Share on server", L"\\\\?\\UNC\\SERVER\\share\\");
    same.detail = L"system copy";
    app::SidebarRow slashes = ModelRow(L"Media", L"//nas/MEDIA");
    app::SidebarRow other = ModelRow(L"Printers", L"\\\\print\\docs");
    other.detail = L"Windows";
    app::SidebarRow twice = ModelRow(L"Printers again", L"\\\\PRINT\\docs\\");
    model_.networks = {same, slashes, other, twice};

    const ui::WindowViewModel section_vm = Build(&catalog_);
    const ui::SidebarSection& section = Section(section_vm, 5);
    EXPECT_EQ(Locations(section), (std::vector<std::wstring>{L"\\\\server\\Share", L"\\\\?\\UNC\\nas\\media",
                                                             L"\\\\gone\\x", L"\\\\new\\y", L"\\\\print\\docs"}));
    const ui::SidebarEntry& saved = section.entries[0];
    EXPECT_EQ(saved.label, L"Team") << "the saved location wins over the system one";
    EXPECT_EQ(saved.detail, L"\\\\server\\Share");
    EXPECT_EQ(saved.tag_text, L"Net");
    EXPECT_EQ(saved.glyph, L"\uE968");
    EXPECT_EQ(saved.glyph_colour, app::SidebarColour(0x38BDF8));
    // A saved place without a name takes the last part of its path. Its location keeps the long
    // form as saved, and only the detail is shortened.
    EXPECT_EQ(section.entries[1].label, L"media");
    EXPECT_EQ(section.entries[1].detail, L"\\\\nas\\media");
    // Index i holds the colour for status i + 1, matching the order of the saved places above.
    const std::array<float, 4> status[] = {app::SidebarColour(0x22C55E), app::SidebarColour(0xF59E0B),
                                           app::SidebarColour(0x94A3B8)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(section.entries[i].status_dot) << i;
        EXPECT_EQ(section.entries[i].status_colour, status[i]) << i;
    }
    EXPECT_FALSE(section.entries[3].status_dot) << "never probed";
    const ui::SidebarEntry& system = section.entries[4];
    EXPECT_EQ(system.label, L"Printers");
    EXPECT_EQ(system.detail, L"Windows");
    EXPECT_EQ(system.tag_text, L"Net");
    EXPECT_EQ(system.glyph, L"\uE968");

    const ui::WindowViewModel without_vm = Build(nullptr);
    const ui::SidebarSection& without = Section(without_vm, 5);
    // With no saved places to repeat, the first three system rows all stay. The fourth is still
    // dropped, because it names the same share as the third.
    EXPECT_EQ(Locations(without).size(), 3u) << "the system locations alone, each once";
    EXPECT_TRUE(without.header_action);
}

TEST_F(SidebarSectionsTest, AnEmptySectionTakesRoomOnlyWithAnAddButton) {
    // An empty model together with no catalog leaves each section without rows, so whatever is
    // laid out is there for its header alone.
    model_ = app::SidebarModel();
    const ui::WindowViewModel vm = Build(nullptr);
    std::vector<ui::SidebarElement> elements;
    // The area is 2000 high, which leaves plenty of room for the few headers expected here.
    vm.LayoutSidebar(D2D1_RECT_F{0.0f, 0.0f, 260.0f, 2000.0f}, 1.0f, elements);
    std::vector<int32_t> headers;
    for (const ui::SidebarElement& element : elements) {
        if (element.kind != static_cast<uint32_t>(ui::SidebarElementKind::kSectionHeader)) continue;
        // An element refers to its section by position in the record, so the position is turned
        // back into the section's id before comparing.
        headers.push_back(vm.sidebar_sections.at(static_cast<size_t>(element.section)).kind);
    }
    // These are the three sections with an add button. This PC has a header link but no such
    // button, and the link alone does not earn an empty section any room.
    EXPECT_EQ(headers, (std::vector<int32_t>{1, 4, 5})) << "Quick access, Tags and Network locations, in the order";

    // As a section mask, 0b10 is Quick access. Hiding wins over the add button that gave the
    // section its header above.
    const ui::WindowViewModel hidden = Build(nullptr, 0, 0b10);
    // Cleared so that no header of the first layout is checked against the second record.
    elements.clear();
    hidden.LayoutSidebar(D2D1_RECT_F{0.0f, 0.0f, 260.0f, 2000.0f}, 1.0f, elements);
    for (const ui::SidebarElement& element : elements) {
        if (element.kind != static_cast<uint32_t>(ui::SidebarElementKind::kSectionHeader)) continue;
        EXPECT_NE(hidden.sidebar_sections.at(static_cast<size_t>(element.section)).kind, 1) << "a hidden section";
    }
}

}  // namespace
}  // namespace quorl
