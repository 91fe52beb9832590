// The hover tooltips of a main window built from its state, their first line in the status bar, and
// the main timer's wait before a tooltip is built.

#include "ui/view_model/builder/hover_tooltip.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/index_clients/window_ops/folder_sizes.h"
#include "app/window/app_state.h"
#include "common/size_and_date_text.h"
#include "app/window/main_timer.h"
#include "app/commands/toolbar_commands.h"
#include "app/input/tab_strip_drag.h"
#include "app/places/places_catalog.h"
#include "core/ui_language.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/view_model/tray_cards.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

using ui::ElementId;

// Builds tooltips from an AppState filled by hand and compares the whole text, where an empty
// string means no tooltip. A test arranges panes, places, tray, settings or renderer records in
// state_, then Tip sets the hovered element and asks the builder. Later tests follow the text
// further: into pending_tooltip through the main timer, into the status bar through the window
// view model, and back to the string tables it comes from. The tray tests check the card order by
// itself before the card tooltips rely on it. The UI language is not part of state_, so TearDown
// sets it back for the next test.
class HoverTooltipTest : public ::testing::Test {
protected:
    void SetUp() override { test::UseTestStrings(); }
    void TearDown() override { ui::SetUiLanguage(L"en-US"); }

    // All four hover fields are written on each call, so an omitted argument resets its field and
    // nothing is carried over from the call before. The start tick and the pending text are left
    // alone.
    std::wstring Tip(ElementId element, int32_t index = -1, const std::wstring& text = {}, const std::wstring& key = {}) {
        state_.hover.element = element;
        state_.hover.index = index;
        state_.hover.text = text;
        state_.hover.key = key;
        return ui::BuildHoverTooltip(state_);
    }

    // A window whose active pane at `folder` lists the entries.
    app::Pane& PaneWith(const std::wstring& folder, std::vector<fs::DirEntry> entries) {
        std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {folder});
        // Relies on AddLayoutTab having appended the new tab. The index must be set before
        // SyncActiveTab runs, since that call is given nothing but the state. A second PaneWith in
        // one test adds another tab and makes that one active.
        state_.tabs.active_tab = state_.tabs.tabs.size() - 1;
        SyncActiveTab(state_);
        panes[0]->SetListing(std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries)));
        return *panes[0];
    }

    static fs::DirEntry Entry(const std::wstring& name) {
        fs::DirEntry entry;
        entry.name = name;
        return entry;
    }

    void Tag(const std::wstring& name, const std::wstring& path) {
        app::TagEntry tag;
        tag.id = L"id-" + name;
        tag.name = name;
        tag.paths.push_back(app::CatalogPath(path));
        state_.places.tags.push_back(tag);
        // The tag list is changed directly, so the index has to be rebuilt after it. Two calls for
        // one path make two tags, which the tooltip lists in the order they were added.
        state_.places.RebuildTagIndex();
    }

    AppState state_;
};

TEST_F(HoverTooltipTest, ATabNamesItsTitleAndLocation) {
    test::AddLayoutTab(state_, {L"\\\\?\\C:\\Data"});
    const std::wstring title = app::LayoutTabTitle(*state_.tabs.tabs[0]);
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(Tip(ElementId::Tab, 0), title + L" \u2014 C:\\Data");
    EXPECT_EQ(Tip(ElementId::Tab, -1), L"");
    EXPECT_EQ(Tip(ElementId::Tab, 1), L"") << "past the end";
    // This PC has no location to show.
    test::AddLayoutTab(state_, {L""});
    EXPECT_EQ(Tip(ElementId::Tab, 1), app::LayoutTabTitle(*state_.tabs.tabs[1]));
}

TEST_F(HoverTooltipTest, ATabDraggedAlongTheStripNamesTheTabDrawnUnderThePointer) {
    test::AddLayoutTab(state_, {L"\\\\?\\C:\\One"});
    test::AddLayoutTab(state_, {L"\\\\?\\C:\\Two"});
    test::AddLayoutTab(state_, {L"\\\\?\\C:\\Three"});
    const auto tip = [this](size_t tab) {
        return app::LayoutTabTitle(*state_.tabs.tabs[tab]) + L" \u2014 " +
               std::wstring(tab == 0 ? L"C:\\One" : tab == 1 ? L"C:\\Two" : L"C:\\Three");
    };
    // The third tab is dragged to the front: the strip draws Three, One, Two.
    state_.tabStrip.order = {2, 0, 1};
    // The entry at a position is the index of the tab drawn there: {2, 0, 1} puts tab 2 at
    // position 0, tab 0 at 1 and tab 1 at 2. The order counts only while this flag is set.
    state_.pointer.parts.tabDragging = true;
    ui::WindowViewModel strip;
    ui::FillTabStrip(strip, state_.tabs);
    // Builds the strip the way it is drawn, so the assertions below tie the tooltip cases to the
    // drawing. If the two read the order differently, the pointer would rest on one tab and the
    // tooltip name another.
    ApplyTabStripDrag(strip, state_);
    ASSERT_EQ(strip.tabs.size(), 3u);
    ASSERT_EQ(strip.tabs[0].title, app::LayoutTabTitle(*state_.tabs.tabs[2])) << "the strip draws the third first";
    // {2, 2, 1} repeats 2 and lacks 0, so the drag order is ignored and position 0 is tab 0 again.
    // The last case leaves a valid order in the state with the flag off, and it must have no
    // effect.
    const struct {
        const char* name;
        bool dragging;
        std::vector<int32_t> order;
        int32_t position;
        std::wstring expected;
    } cases[] = {
        {"the first place during the drag", true, {2, 0, 1}, 0, tip(2)},
        {"the second place during the drag", true, {2, 0, 1}, 1, tip(0)},
        {"the last place during the drag", true, {2, 0, 1}, 2, tip(1)},
        {"past the end", true, {2, 0, 1}, 3, L""},
        {"an order that is no permutation is not drawn", true, {2, 2, 1}, 0, tip(0)},
        {"after the drag the strip's own order", false, {2, 0, 1}, 0, tip(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_.pointer.parts.tabDragging = c.dragging;
        state_.tabStrip.order = c.order;
        EXPECT_EQ(Tip(ElementId::Tab, c.position), c.expected);
    }
    state_.pointer.parts.tabDragging = false;
    state_.tabStrip.order.clear();
}

TEST_F(HoverTooltipTest, ARowNameDrawnInFullNeedsNoTooltipUnlessItHasMore) {
    PaneWith(L"C:\\Docs", {Entry(L"report.txt"), Entry(L"b.txt")});
    EXPECT_EQ(Tip(ElementId::Item, 0), L"report.txt") << "the renderer drew no name yet";
    // The record holds a row and whether its name was cut. Row 0 loses its tooltip only when the
    // record is for row 0 and says the name was not cut; with no record, or one for another row,
    // the name is given.
    state_.renderer.drawnHoverNames[0] = {0, false};
    EXPECT_EQ(Tip(ElementId::Item, 0), L"");
    state_.renderer.drawnHoverNames[0] = {0, true};
    EXPECT_EQ(Tip(ElementId::Item, 0), L"report.txt") << "a cut name";
    state_.renderer.drawnHoverNames[0] = {1, false};
    EXPECT_EQ(Tip(ElementId::Item, 0), L"report.txt") << "another row's name was drawn";

    state_.renderer.drawnHoverNames[0] = {0, false};
    // Once there is something more to tell, the name returns as the first line even though it was
    // drawn in full. Several tag names are joined by U+3001.
    Tag(L"tag", L"C:\\Docs\\report.txt");
    EXPECT_EQ(Tip(ElementId::Item, 0), L"report.txt\nTags: tag");
    Tag(L"blue", L"C:\\Docs\\report.txt");
    EXPECT_EQ(Tip(ElementId::Item, 0), L"report.txt\nTags: tag\u3001blue");
    EXPECT_EQ(Tip(ElementId::Item, 2), L"") << "no such row";
    EXPECT_EQ(Tip(ElementId::Item, -1), L"");
}

TEST_F(HoverTooltipTest, TheRowTellsWhatItsColumnsDoNotShow) {
    fs::DirEntry dated = Entry(L"a.txt");
    dated.modified = FILETIME{0x11111111, 0x01D00000};
    app::Pane& pane = PaneWith(L"C:\\Docs", {dated});
    // The high part 0x01D00000 and the low part 0x11111111 join to 0x01D0000011111111. Taking the
    // expected text from the formatter keeps the test independent of the machine's time zone.
    const std::wstring date =
        L" \u00B7 Date modified " + FormatLocalFileTime(0x01D0000011111111ull, std::wstring());
    pane.view_mode = ui::ViewMode::kDetails;
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt") << "column mask 0: nothing is known of the columns";
    // Bit k for column kind k: Name 0, Path 1, Date modified 2, Type 3, Size 4.
    state_.renderer.paneColumnMasks[0] = 1 | 8 | 16;
    // Bit 2 has the value 4. The mask 1 | 8 | 16 = 25 lacks it, so the date is told; 29 contains
    // it, so the date is left out; 19 has the Path bit (2) but not the date bit, so the date is
    // told again.
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt" + date);
    state_.renderer.paneColumnMasks[0] = 1 | 4 | 8 | 16;
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt") << "the date column shows it";
    state_.renderer.paneColumnMasks[0] = 1 | 2 | 16;
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt" + date) << "a Path column does not show the date";
    state_.renderer.paneColumnMasks[0] = 1;
    // The mask 1 lacks the date bit too, so the view mode alone keeps the date out here.
    pane.view_mode = ui::ViewMode::kLargeIcons;
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt") << "only in details view";

    // Compare marks follow the listing row.
    pane.view_mode = ui::ViewMode::kDetails;
    // Mask 0 means the columns are unknown, which drops the date and leaves the compare mark as
    // the only addition.
    state_.renderer.paneColumnMasks[0] = 0;
    // One byte per listing row; the value 2 in row 0 gives the "Newer" text.
    pane.compare_status = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{2});
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt \u00B7 Newer than the other side");
}

TEST_F(HoverTooltipTest, ASearchResultNamesItsFolderWhenNoColumnDoes) {
    fs::DirEntry hit = Entry(L"a.txt");
    hit.path = L"C:\\Docs\\Sub\\a.txt";
    app::Pane& pane = PaneWith(L"quorl:search:a", {hit});
    pane.view_mode = ui::ViewMode::kDetails;
    // The mask 21 lacks bit 1 (value 2), the Path column, so the folder is named; 23 contains it.
    // Only the folder part of the hit's path is shown, since the name already stands in front.
    state_.renderer.paneColumnMasks[0] = 1 | 4 | 16;
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt \u00B7 C:\\Docs\\Sub") << "no Path column";
    state_.renderer.paneColumnMasks[0] = 1 | 2 | 4 | 16;
    EXPECT_EQ(Tip(ElementId::Item, 0), L"a.txt") << "the Path column shows the folder";

    fs::DirEntry noted = Entry(L"b.lnk");
    noted.path = L"C:\\b.lnk";
    noted.note = L"Shortcut";
    noted.related_path = L"D:\\target";
    PaneWith(L"quorl:search:b", {noted});
    // The note comes right after the name, then the hit's own path, then the related path with an
    // arrow to the hit. The mask still has its Path bit set from above, and the path is expected
    // all the same.
    EXPECT_EQ(Tip(ElementId::Item, 0), L"b.lnk \u00B7 Shortcut \u00B7 C:\\b.lnk (D:\\target \u2192 C:\\b.lnk)");
}

TEST_F(HoverTooltipTest, IndexedElementsOutOfTheirRangeGiveNothing) {
    EXPECT_EQ(Tip(ElementId::InfoBarAction, 7), L"");
    EXPECT_EQ(Tip(ElementId::InfoBarAction, 8), L"Close");
    EXPECT_EQ(Tip(ElementId::DetailsAttribute, 3), L"");
    EXPECT_EQ(Tip(ElementId::DetailsAttribute, 1), L"Hidden");
    EXPECT_EQ(Tip(ElementId::SettingsNavItem, 6), L"");
    EXPECT_EQ(Tip(ElementId::SettingsNavItem, 2), L"Context menu");
    EXPECT_EQ(Tip(ElementId::SettingsAboutChoice, 2), L"Export diagnostics");
    EXPECT_EQ(Tip(ElementId::SettingsAboutChoice, 3), L"");
    EXPECT_EQ(Tip(ElementId::SettingsExclusion, 2), L"");
    EXPECT_EQ(Tip(ElementId::SelectionCommand, -1), L"");
    // With no selection commands index 0 gives nothing, yet 6 and 7 below still answer. Checking
    // the index against the number of commands alone would lose those two texts.
    EXPECT_EQ(Tip(ElementId::SelectionCommand, 0), L"") << "no selection commands";
    EXPECT_EQ(Tip(ElementId::SelectionCommand, 6), L"More actions");
    EXPECT_EQ(Tip(ElementId::SelectionCommand, 7), L"Clear selection (Esc)");
    EXPECT_EQ(Tip(ElementId::None), L"");
    EXPECT_EQ(Tip(ElementId::PaneBackground), L"");
}

TEST_F(HoverTooltipTest, FixedTextsAndTheirStates) {
    EXPECT_EQ(Tip(ElementId::MaximizeRestore), L"Maximize");
    state_.maximized = true;
    EXPECT_EQ(Tip(ElementId::MaximizeRestore), L"Restore");
    EXPECT_EQ(Tip(ElementId::SettingsWindowEffect, 2), L"Window effect: Mica");
    // An effect index without a name falls back to the bare label here, not to an empty text.
    EXPECT_EQ(Tip(ElementId::SettingsWindowEffect, 4), L"Window effect");
    // The hover text decides between the two buttons: "quorl:tab:" must be followed by a number to
    // mean a tab. The bare prefix and an ordinary path both count as pinned entries.
    EXPECT_EQ(Tip(ElementId::SidebarItemButton, -1, L"quorl:tab:3"), L"Close tab");
    EXPECT_EQ(Tip(ElementId::SidebarItemButton, -1, L"quorl:tab:"), L"Unpin");
    EXPECT_EQ(Tip(ElementId::SidebarItemButton, -1, L"C:\\x"), L"Unpin");
    EXPECT_EQ(Tip(ElementId::PaneSplitter, 0), L"Drag to resize panes");
    test::AddLayoutTab(state_, {L"C:\\a", L"C:\\b"});
    state_.tabs.tabs[0]->layout_kind = 2;
    // Index 1000 asks for the swap text where index 0 gave the drag text. The direction follows
    // the tab's layout_kind: 2 is top and bottom, 1 is left and right.
    EXPECT_EQ(Tip(ElementId::PaneSplitter, 1000), L"Swap top and bottom");
    state_.tabs.tabs[0]->layout_kind = 1;
    EXPECT_EQ(Tip(ElementId::PaneSplitter, 1000), L"Swap left and right");
    EXPECT_EQ(Tip(ElementId::NewItem), L"New folder (Ctrl+Shift+N)");
    state_.settings.toolbar_new_primary = 1;
    state_.settings.toolbar_last_new = 1;
    EXPECT_EQ(Tip(ElementId::NewItem), L"New text document");

    // With hints on, some elements give a second line.
    state_.settings.show_hints = true;
    EXPECT_EQ(Tip(ElementId::ItemOpenInNewTab), L"Open in new tab\nOr middle-click the folder");
    state_.settings.show_hints = false;
    EXPECT_EQ(Tip(ElementId::ItemOpenInNewTab), L"Open in new tab");
    EXPECT_EQ(Tip(ElementId::SidebarToggle), L"Collapse or expand sidebar (Ctrl+B)");
    state_.settings.show_hints = true;
    state_.settings.sidebar_collapsed = true;
    // The shortcut belongs to the text itself, so it shows with hints on or off, and a collapsed
    // sidebar adds no second line.
    EXPECT_EQ(Tip(ElementId::SidebarToggle), L"Collapse or expand sidebar (Ctrl+B)");
}

TEST_F(HoverTooltipTest, PinnedApplicationsNameTheirProgram) {
    state_.settings.toolbar_apps = {L"C:\\Tools\\notepad.exe"};
    // The name is the file name without folder and extension. ToolbarAppTooltip has to return the
    // same text, as the next line checks.
    EXPECT_EQ(Tip(ElementId::ToolbarAppButton, 0), L"notepad: click to start it, drop files here to open them");
    EXPECT_EQ(ToolbarAppTooltip(state_, 0), L"notepad: click to start it, drop files here to open them");
    EXPECT_EQ(Tip(ElementId::ToolbarAppButton, 1), L"");
    EXPECT_EQ(Tip(ElementId::ToolbarAppButton, -1), L"");
}

TEST_F(HoverTooltipTest, AGoneDestinationSaysSoFromTheCachedProbe) {
    // The probe stands for the file system and holds its answer until the gate opens: the tooltip
    // never waits for it, and until it has answered the destination counts as present.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    // Shared ownership keeps the gate alive for as long as the probe holds its function, even if
    // the test body ends first.
    auto gate = std::make_shared<Gate>();
    state_.shared.trayDestinationProbe.SetExistsFunction([gate](const std::wstring&) {
        std::unique_lock lock(gate->mutex);
        // The predicate also covers a gate opened before the wait began. The limit of ten seconds
        // lets the probe end even if the gate never opens.
        gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
        return false;
    });
    const std::wstring path = L"C:\\quorl-tooltip-destination";
    // The probe cannot have answered yet. If building the tooltip waited for it, the call would
    // stall until the limit, get false and return the "no longer exists" text instead.
    EXPECT_EQ(Tip(ElementId::TrayDestination, 0, path), path + L"\nClick: copy the tray here  \u00B7  Shift+click: move");
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    // Opening the gate only lets the probe go on; its answer must be stored before the next Tip,
    // or the destination could still count as present.
    ASSERT_TRUE(state_.shared.trayDestinationProbe.WaitIdle(10000));
    EXPECT_EQ(Tip(ElementId::TrayDestination, 0, path), path + L"\nThis folder no longer exists");
}

// A tray group of the paths, as collected: the items exist and are files.
app::TrayGroup TrayGroupOf(std::initializer_list<const wchar_t*> paths) {
    app::TrayGroup group;
    for (const wchar_t* path : paths) {
        app::TrayItem item;
        item.path = path;
        item.exists = true;
        group.items.push_back(item);
    }
    return group;
}

// Here n is the number of cards wanted, not of items visited: items passed over as duplicates do
// not use it up.
std::vector<std::wstring> CardPaths(const app::Tray& tray, uint64_t start, uint64_t n) {
    std::vector<std::wstring> paths;
    for (const TrayCardRef& card : TrayCardsFrom(tray, start, n)) paths.push_back(card.entry->path);
    return paths;
}

TEST(TrayCardsTest, TheNewestGroupComesFirstAndEachPathShowsOnce) {
    app::Tray tray;
    EXPECT_TRUE(TrayCardsFrom(tray, 0, 4).empty());
    tray.groups.push_back(TrayGroupOf({L"C:\\a", L"C:\\b"}));
    tray.groups.push_back(TrayGroupOf({L"C:\\c", L"C:\\a", L"C:\\d"}));
    ASSERT_EQ(tray.ItemCount(), 5);
    // The card order is c, a, d of the newer group, then a, b of the older one.
    using Paths = std::vector<std::wstring>;
    EXPECT_EQ(CardPaths(tray, 0, 4), (Paths{L"C:\\c", L"C:\\a", L"C:\\d", L"C:\\b"})) << "the second a is passed over";
    EXPECT_EQ(CardPaths(tray, 0, 10).size(), 4u) << "every item is visited once, so duplicates shorten the stack";
    // Numbering the order c, a, d, a, b from 0, the walk starts at 3 and wraps: a, b, c, then the
    // second a is skipped, then d. A start of 8 gives 8 % 5 = 3 and so the same beginning.
    EXPECT_EQ(CardPaths(tray, 3, 4), (Paths{L"C:\\a", L"C:\\b", L"C:\\c", L"C:\\d"}));
    EXPECT_EQ(CardPaths(tray, 8, 2), (Paths{L"C:\\a", L"C:\\b"})) << "the start is taken modulo the items";
    EXPECT_EQ(CardPaths(tray, 1, 0), Paths{});

    // The indexes refer to the tray as stored, where the older group is 0, not to the newest-first
    // card order. The entry points into the tray's own items, so changing the groups can leave it
    // dangling.
    const std::vector<TrayCardRef> front = TrayCardsFrom(tray, 3, 2);
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[0].group, 0);
    EXPECT_EQ(front[0].item, 0);
    EXPECT_EQ(front[1].group, 0);
    EXPECT_EQ(front[1].item, 1);
    EXPECT_EQ(front[1].entry, &tray.groups[0].items[1]);
}

TEST(TrayCardsTest, TheFrontIndexIsTheRotationWithinTheItems) {
    AppState state;
    state.tray_rotation = 3;
    // Without items there is nothing to take the remainder by, so zero items must be handled
    // before the division.
    EXPECT_EQ(TrayFrontIndex(state.tray, state.tray_rotation), 0) << "no items";
    state.tray.groups.push_back(TrayGroupOf({L"C:\\a", L"C:\\b", L"C:\\c", L"C:\\d", L"C:\\e"}));
    const struct {
        int32_t rotation;
        int32_t front;
    } cases[] = {{0, 0}, {3, 3}, {7, 2}, {-1, 4}, {-6, 4}, {-5, 0}};
    // The remainder is brought into 0 to 4 for negative rotations as well. In C++ -6 % 5 is -1,
    // and adding 5 gives 4; for -5 the remainder is already 0 and must not become 5.
    for (const auto& c : cases) {
        state.tray_rotation = c.rotation;
        EXPECT_EQ(TrayFrontIndex(state.tray, state.tray_rotation), c.front) << c.rotation;
    }
}

TEST_F(HoverTooltipTest, ACardTellsItsPathAndHowTheStackTurns) {
    const std::wstring hint = L"\nHold a card and fling it sideways to send it to the back";
    state_.tray.groups.push_back(TrayGroupOf({L"\\\\?\\C:\\docs\\one.txt"}));
    EXPECT_EQ(Tip(ElementId::TrayCard, 0), L"C:\\docs\\one.txt") << "a single card cannot be turned";
    EXPECT_EQ(Tip(ElementId::TrayCard, 1), L"") << "no second card";
    EXPECT_EQ(Tip(ElementId::TrayCard, -1), L"");

    state_.tray.groups.push_back(TrayGroupOf({L"\\\\?\\UNC\\srv\\share\\two.txt"}));
    EXPECT_EQ(Tip(ElementId::TrayCard, 0), L"\\\\srv\\share\\two.txt" + hint) << "the newest card is in front";
    EXPECT_EQ(Tip(ElementId::TrayCard, 1), L"C:\\docs\\one.txt" + hint);
    // Of two items the newer is at 0 and the older at 1, so a rotation of 1 brings the older one
    // to the front.
    state_.tray_rotation = 1;
    EXPECT_EQ(Tip(ElementId::TrayCard, 0), L"C:\\docs\\one.txt" + hint) << "the stack has been turned by one";
    EXPECT_EQ(Tip(ElementId::TrayCard, 4), L"") << "beyond the cards shown";

    // Two items of one path make one card; the tray still holds more than one item.
    state_.tray.groups.clear();
    state_.tray_rotation = 0;
    state_.tray.groups.push_back(TrayGroupOf({L"C:\\same.txt"}));
    state_.tray.groups.push_back(TrayGroupOf({L"C:\\same.txt"}));
    // The hint depends on the number of items, not of visible cards. Here two items give one card,
    // and the hint is still expected.
    EXPECT_EQ(Tip(ElementId::TrayCard, 0), L"C:\\same.txt" + hint);
    EXPECT_EQ(Tip(ElementId::TrayCard, 1), L"");
}

TEST_F(HoverTooltipTest, TheRailNamesSectionsAndRows) {
    state_.compositor.width = 800;
    state_.compositor.height = 600;
    // The same sidebar is a rail at 800 by 600 and not at 1280 by 800. A rail has no room for
    // labels, so the tooltip supplies the label from the hover key; outside it the section header
    // gives nothing.
    EXPECT_TRUE(IsSidebarRail(state_));
    EXPECT_EQ(Tip(ElementId::SidebarSectionHeader, 0, {}, L"Tags"), L"Tags");
    EXPECT_EQ(Tip(ElementId::SidebarItem, 0, L"C:\\x", L"Documents"), L"Documents");
    state_.compositor.width = 1280;
    state_.compositor.height = 800;
    EXPECT_FALSE(IsSidebarRail(state_));
    EXPECT_EQ(Tip(ElementId::SidebarSectionHeader, 0, {}, L"Tags"), L"");
    // Collapsing the sidebar in the renderer makes it a rail even at the size that was wide enough
    // just above.
    state_.renderer.SetSidebarCollapsed(true, false);
    EXPECT_TRUE(IsSidebarRail(state_));
}

TEST_F(HoverTooltipTest, SidebarRowsOutsideTheRailTellTheirNoteOrBadge) {
    state_.compositor.width = 1280;
    state_.compositor.height = 800;
    ASSERT_FALSE(IsSidebarRail(state_));
    app::StarredItem starred;
    starred.path = L"\\\\?\\C:\\Data\\Plan.docx";
    starred.badge_text = L"Tax";
    app::StarredItem plain;
    plain.path = L"\\\\?\\C:\\Data\\Notes.txt";
    state_.places.starred_items = {starred, plain};
    state_.places.quick_access_badges = {{L"\\\\?\\C:\\Projects", L"Work", 0xFF0000},
                                         {L"\\\\?\\C:\\Data\\Plan.docx", L"Ignored", 0x00FF00}};
    EXPECT_EQ(Tip(ElementId::SidebarItem, 0, L"c:\\data\\PLAN.docx", L"Plan"), L"Tax") << "the starred note first";
    EXPECT_EQ(Tip(ElementId::SidebarItem, 1, L"C:\\Projects", L"Projects"), L"Work") << "a Quick access badge";
    EXPECT_EQ(Tip(ElementId::SidebarItem, 2, L"C:\\Data\\Notes.txt", L"Notes"), L"")
        << "a starred item without a note";
    EXPECT_EQ(Tip(ElementId::SidebarItem, 3, L"C:\\Other", L"Other"), L"");
    EXPECT_EQ(Tip(ElementId::SidebarItem, 4, L"", L"Label"), L"");
    // In the rail the label comes first; without one the note still tells.
    state_.compositor.width = 800;
    state_.compositor.height = 600;
    ASSERT_TRUE(IsSidebarRail(state_));
    EXPECT_EQ(Tip(ElementId::SidebarItem, 0, L"C:\\Data\\Plan.docx", L"Plan"), L"Plan");
    // An empty label must not end the search for a text: the rail then falls through to the
    // starred note.
    EXPECT_EQ(Tip(ElementId::SidebarItem, 0, L"C:\\Data\\Plan.docx", L""), L"Tax");
}

TEST_F(HoverTooltipTest, ARowTellsTheBadgeOfItsStarredItem) {
    PaneWith(L"C:\\Docs", {Entry(L"report.txt"), Entry(L"plain.txt")});
    app::StarredItem starred;
    starred.path = L"\\\\?\\C:\\Docs\\report.txt";
    starred.badge_text = L"Q3";
    app::StarredItem plain;
    plain.path = L"\\\\?\\C:\\Docs\\plain.txt";
    state_.places.starred_items = {starred, plain};
    state_.renderer.drawnHoverNames[0] = {0, false};
    EXPECT_EQ(Tip(ElementId::Item, 0), L"report.txt\nBadge: Q3") << "drawn in full, yet the badge is more";
    Tag(L"tag", L"C:\\Docs\\report.txt");
    // The lines have a set order: name, tags, badge.
    EXPECT_EQ(Tip(ElementId::Item, 0), L"report.txt\nTags: tag\nBadge: Q3");
    // Row 1 is recorded as drawn in full, so an empty badge that counted as something to tell
    // would show up as an unwanted tooltip.
    state_.renderer.drawnHoverNames[0] = {1, false};
    EXPECT_EQ(Tip(ElementId::Item, 1), L"") << "a starred item without a badge adds nothing";
}

TEST_F(HoverTooltipTest, AFolderSizeCellTellsWhatIsKnownOfTheSize) {
    PaneWith(L"C:\\Docs", {Entry(L"Projects"), Entry(L"b")});
    // Asked before folderSizes is set, so the text has to come out without that object.
    const std::wstring unknown = Tip(ElementId::ItemFolderSize, 0);
    EXPECT_EQ(unknown, FolderSizeStatusText(state_, L"C:\\Docs\\Projects"));
    EXPECT_EQ(unknown, L"Folder size not calculated\nClick to recalculate");
    EXPECT_EQ(Tip(ElementId::ItemFolderSize, 2), L"") << "no such row";
    EXPECT_EQ(Tip(ElementId::ItemFolderSize, -1), L"");
    state_.folderSizes = std::make_unique<app::FolderSizes>();
    // Sizes are looked up by the full path, the pane's folder joined with the entry's name.
    state_.folderSizes->known_sizes[L"C:\\Docs\\Projects"] = 2048;
    const std::wstring known = Tip(ElementId::ItemFolderSize, 0);
    EXPECT_NE(known, unknown);
    EXPECT_EQ(known, FolderSizeStatusText(state_, L"C:\\Docs\\Projects"));
    // Looks only for the digit of 2048 bytes, or 2 KB, and leaves the number format open.
    EXPECT_NE(known.find(L"2"), std::wstring::npos) << known;
}

TEST_F(HoverTooltipTest, TheUiLanguageChoosesTheTable) {
    ui::SetUiLanguage(L"zh-CN");
    EXPECT_EQ(Tip(ElementId::SettingsNavItem, 2), L"\u53F3\u952E\u83DC\u5355");
    EXPECT_EQ(Tip(ElementId::Minimize), L"\u6700\u5C0F\u5316");
    // The switch happens in the middle of the test with the same state, so the table has to be
    // chosen when the tooltip is built.
    ui::SetUiLanguage(L"zh-TW");
    EXPECT_EQ(Tip(ElementId::CloseWindow), L"\u95DC\u9589");
}

TEST_F(HoverTooltipTest, TheTimerWaits150MsAndBuildsOnce) {
    state_.hover.element = ElementId::Minimize;
    state_.hover.start_tick = 1000;
    // Hovering began at 1000: at 1149 only 149 ms have passed, and at 1150 the wait is over.
    EXPECT_FALSE(UpdateHoverTooltip(state_, 1149));
    EXPECT_EQ(state_.hover.pending_tooltip, L"");
    EXPECT_TRUE(UpdateHoverTooltip(state_, 1150));
    EXPECT_EQ(state_.hover.pending_tooltip, L"Minimize");
    state_.hover.element = ElementId::CloseWindow;
    // A second has passed since the start, so the wait is not what stops this call. A pending text
    // blocks a new one until it is cleared, and the old text stays although the element has
    // changed.
    EXPECT_FALSE(UpdateHoverTooltip(state_, 2000)) << "a text is pending";
    EXPECT_EQ(state_.hover.pending_tooltip, L"Minimize");

    ui::HitResult hit;
    hit.element = ElementId::PaneBackground;
    SetHoveredElement(state_, hit);
    // The time is taken from the start tick in the state, so the test does not depend on the
    // clock. 500 ms is well past the wait, so the false comes from the element.
    EXPECT_FALSE(UpdateHoverTooltip(state_, state_.hover.start_tick + 500)) << "no tooltip for the background";
    SetHoveredElement(state_, ui::HitResult{});
    EXPECT_FALSE(UpdateHoverTooltip(state_, state_.hover.start_tick + 500));
    EXPECT_EQ(state_.hover.pending_tooltip, L"");
}

TEST_F(HoverTooltipTest, TheStatusBarShowsTheFirstLineForTheElementsItSelects) {
    PaneWith(L"C:\\Docs", {Entry(L"a.txt")});
    state_.settings.show_hints = true;
    state_.hover.element = ElementId::NewTab;
    EXPECT_EQ(BuildWindowViewModel(state_, false).status.hint_text, L"New tab \u00B7 Ctrl+T");
    state_.hover.element = ElementId::Refresh;
    EXPECT_EQ(BuildWindowViewModel(state_, false).status.hint_text, L"Refresh");

    // A tab names itself; the line shows the context hint instead.
    state_.hover.element = ElementId::Tab;
    state_.hover.index = 0;
    // Two checks show that a tab does not select the line: it differs from the tab's own tooltip,
    // and it equals the line built with nothing hovered.
    const ui::WindowViewModel onTab = BuildWindowViewModel(state_, false);
    EXPECT_NE(onTab.status.hint_text, ui::BuildHoverTooltip(state_));
    state_.hover.element = ElementId::None;
    EXPECT_EQ(onTab.status.hint_text, BuildWindowViewModel(state_, false).status.hint_text);

    // While the omnibar is edited its keys stand there.
    state_.hover.element = ElementId::Refresh;
    state_.omnibar.shown = true;
    state_.omnibar.searching = true;
    EXPECT_NE(BuildWindowViewModel(state_, false).status.hint_text, L"Refresh");
}

TEST_F(HoverTooltipTest, TabRowsOfTheSidebarCloseTheirTab) {
    PaneWith(L"C:\\Docs", {Entry(L"a.txt")});
    state_.settings.vertical_tabs = true;
    const ui::WindowViewModel vm = BuildWindowViewModel(state_, false);
    const int32_t section = vm.SidebarSectionIndex(30);
    // A negative index means the section is absent. Stopping here matters, because the cast below
    // would turn -1 into a huge index.
    ASSERT_GE(section, 0);
    const ui::SidebarEntry& row = vm.sidebar_sections[static_cast<size_t>(section)].entries.at(0);
    EXPECT_TRUE(ui::SidebarRowIsClosable(row));
    // Passes the location made by the view model on to the tooltip, which says "Close tab" only
    // for the tab form of the text. If the two disagreed about that form, the button would read
    // "Unpin".
    EXPECT_EQ(Tip(ElementId::SidebarItemButton, 0, row.location), L"Close tab");
}

TEST(HoverTooltipStrings, EveryTooltipTextExistsTranslatedInEveryTable) {
    // The ids are listed by hand, so a new tooltip text is checked only once its id is added here.
    const int32_t ids[] = {
        1001, 1002, 1005, 1007, 1009, 1010, 1011, 1012, 1013, 1018, 1031, 1037, 1047, 1116,
        1117, 1118, 1126, 1127, 1129, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186, 1187,
        1188, 1189, 1190, 1191, 1192, 1193, 1194, 1195, 1196, 1197, 1198, 1199, 1200, 1201,
        1202, 1203, 1205, 1206, 1207, 1209, 1210, 1212, 1213, 1214, 1215, 1240, 1282, 1288,
        1289, 1290, 1299, 1306, 1345, 1388, 1389, 1427, 1434, 1436, 1566, 1690, 1692, 1693,
        1802, 1806, 1943, 1990, 1991, 2006, 2007, 2012, 2017, 2029, 2030, 2085, 2119, 2130,
        2131, 2132, 2141, 2142, 2143, 2144, 2151, 2152, 2199, 2200, 2201, 2202, 2203, 2204,
        2205, 2255, 2260, 2261, 2273, 2274, 2275, 2304, 2327, 2362, 2364, 2368, 2495, 2507,
        2519, 2546, 2567, 2568, 2591, 2605, 2665, 2681, 1567, 2031
    };
    // Reads the resources of the running test program itself, so the string tables have to be
    // linked into it.
    const HMODULE module = GetModuleHandleW(nullptr);
    for (const int32_t id : ids) {
        const std::wstring english = ui::LoadResourceStringFrom(module, id, ui::kLangIdEnUs);
        // An empty English text would make the comparison below pass for whatever the other tables
        // hold, so the test stops at once.
        ASSERT_FALSE(english.empty()) << "id " << id;
        for (const LANGID language : {ui::kLangIdZhCn, ui::kLangIdZhTw}) {
            const std::wstring text = ui::LoadResourceStringFrom(module, id, language);
            EXPECT_FALSE(text.empty()) << "id " << id << " table " << language;
            // Equal text counts as untranslated, so an id whose wording is meant to be the same in
            // each language cannot be in the list.
            EXPECT_NE(text, english) << "id " << id << " untranslated in table " << language;
        }
    }
}

}  // namespace
}  // namespace quorl
