// The layout tabs listed in the sidebar over a shown main window with "vertical_tabs": what the
// Tabs section holds, the presses, middle clicks and menu on its items, the drag's insertion point
// and the move it ends in. The popup menu's test hook stands in for the menu's window.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/places/window_ops/sidebar_refresh.h"
#include "app/window/app_state.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_ops/sidebar_tab_input.h"
#include "app/panes/window_ops/tab_commands.h"
#include "tests/app/place_probe_recorder.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/builder/sidebar_tabs.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

// Runs the sidebar's tab list against one real main window and one AppState that the whole suite
// shares. Before each test the fixture closes the extra tabs, drops the groups and loads a
// temporary folder, so a test starts from a single untitled tab. Tests then give titles through
// Tabs, act either by sending mouse messages at rectangles asked from the renderer or by calling
// the handlers with a hand-made hit, and read the outcome from the state. Rectangles come from a
// view model built at that moment, so they must be asked for after the tabs are set up and before
// an action changes the list.
constexpr int kWidth = 1000;
constexpr int kHeight = 680;

// Item identifiers read as the run-time's unsigned conversion reads numbers: blanks and a sign
// before the digits are taken, a minus wraps within 32 bits, and anything after the digits refuses
// the whole text.
TEST(ParseTabItemIdTest, ReadsTheNumberAfterThePrefixAndNothingElse) {
    // The number is compared only for texts that parse; refused ones carry a 0 that is not looked
    // at.
    struct Case {
        const wchar_t* text;
        bool parses;
        uint64_t number;
    };
    const Case cases[] = {
        {L"quorl:tab:3", true, 3},
        {L"quorl:tab:+3", true, 3},
        {L"quorl:tab:0", true, 0},
        {L"quorl:tab:12", true, 12},
        {L"quorl:tab: 3", true, 3},
        {L"quorl:tab:\t+7", true, 7},
        {L"quorl:tab:-1", true, 4294967295u},
        {L"quorl:tab:-3", true, 4294967293u},
        {L"quorl:tab:4294967295", true, 4294967295u},
        {L"quorl:tab:3x", false, 0},
        {L"quorl:tab:3 ", false, 0},
        {L"quorl:tab:new", false, 0},
        {L"quorl:tab:", false, 0},
        {L"quorl:tab:+", false, 0},
        {L"quorl:tab: ", false, 0},
        {L"quorl:tab:0x1", false, 0},
        {L"quorl:tab3", false, 0},
        {L"Quorl:tab:3", false, 0},
        {L"quorl:tabs:3", false, 0},
        {L"", false, 0},
        {L"3", false, 0},
    };
    for (const Case& c : cases) {
        // No case parses to 99, so this start value tells an output left alone from one that was
        // written, including a written 0.
        uint64_t number = 99;
        EXPECT_EQ(ParseTabItemId(c.text, &number), c.parses) << test::Narrow(c.text);
        EXPECT_EQ(number, c.parses ? c.number : 99u) << test::Narrow(c.text) << ": only a parsed number is given back";
        EXPECT_EQ(ParseTabItemId(c.text, nullptr), c.parses) << test::Narrow(c.text) << " without a place for the number";
    }
    // Every text of ten units or fewer is too short to name a tab, whatever its digits.
    for (const wchar_t* text : {L"quorl:tab:", L"quorl:tab", L"quorl:ta:3", L"orl:tab:30", L"1234567890"}) {
        // Checks the samples themselves: the prefix is ten units long, so the first digit of a
        // valid text is the eleventh unit.
        EXPECT_LE(std::wstring(text).size(), 10u);
        EXPECT_FALSE(ParseTabItemId(text, nullptr)) << test::Narrow(text);
    }
    // A number the text ends early cannot be mistaken for the whole text.
    EXPECT_FALSE(ParseTabItemId(std::wstring(L"quorl:tab:3\0x", 13), nullptr));
    // The view covers 11 of the literal's 12 units, so the parser sees "quorl:tab:3" and must not
    // read on to the 5 or look for a terminator.
    EXPECT_TRUE(ParseTabItemId(std::wstring_view(L"quorl:tab:35", 11), nullptr)) << "the view's own end counts";
}

// What a test changes in the static state outlives it, so a test that touches a new field has to
// put it back itself or have SetUp or TearDown do so. Only menus_ belongs to the single test.
class SidebarTabsTest : public ::testing::Test {
protected:
    // COM comes up before the window and goes down after it. When the window cannot be created
    // this returns early, and the check at the start of SetUp then fails each test instead of
    // letting it use a null handle.
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        CreateDirectoryW(folder_->Child(L"docs").c_str(), nullptr);
        test::WriteBytes(folder_->Child(L"note.txt"), "x");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kWidth, kHeight);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        state_->settings.save_blocked = true;
    }

    // The order matters: the window goes first and its remaining messages are pumped while the
    // state it works on still exists. Only then are the state, the folder and the COM apartment
    // released. IsWindow covers a handle whose window is already gone.
    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // Parks the real pointer outside the window, which was asked for at 20, 20, so that
        // pointer messages from the system do not mix with the ones the tests send.
        SetCursorPos(2, 2);
        menus_ = 0;
        // Counts the call and returns 0 at once, so no test waits for a choice. The function
        // captures this fixture, which is why TearDown has to remove it before the object is
        // destroyed.
        ui::SetFluentMenuPopupHookForTesting([this](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>&) {
            ++menus_;
            return 0u;
        });
        state_->settings.vertical_tabs = true;
        state_->settings.sidebar_collapsed = false;
        // A bit mask with one bit per section kind, the bit being 1 << kind; zero means that no
        // section is folded.
        state_->sidebarCollapsed = 0;
        // The sidebar shows only what a test puts there: the machine's rows of the window's own
        // load are not taken.
        StopSidebarLoads(*state_);
        state_->shared.sidebar = app::SidebarModel();
        while (state_->tabs.tabs.size() > 1) CloseTab(*state_, state_->tabs.tabs.size() - 1);
        // The loop above leaves the first tab open, so the title and group an earlier test gave it
        // are cleared by hand.
        state_->tabs.tabs[0]->title.clear();
        state_->tabs.tabs[0]->group_id = 0;
        state_->tabs.groups.clear();
        Open(folder_->Path());
    }

    // A handler test can end with the mouse captured or a press recorded, as no release message
    // follows a direct call. Both would reach the next test through the shared window and state.
    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        if (GetCapture() == window_) ReleaseCapture();
        state_->pointer.quickAccess = QuickAccessDrag{};
    }

    // Waiting has to pump messages, because the window lives on this thread and would otherwise
    // not get the results it waits for. After the limit of 5000 it gives up, so a missing result
    // fails the test instead of hanging it.
    static bool WaitFor(const std::function<bool()>& done) { return test::PumpMessagesUntil(done, 5000); }

    static void Open(const std::wstring& path) {
        NavigateTo(*state_, path);
        ASSERT_TRUE(WaitFor([] {
            // All three conditions are needed: right after a navigation the pane may still hold
            // the listing of the folder before, which only the comparison of listing_path with
            // path rules out.
            const app::Tab& pane = *state_->activePane;
            return !pane.loading && pane.listing && pane.listing_path == pane.path;
        })) << "the listing arrives";
    }

    // Tabs titled by the names, all at the test folder, the first one active.
    static void Tabs(const std::vector<std::wstring>& titles) {
        // Starts at 1 because the fixture already holds one tab: three titles need two new tabs.
        // Calling this with more than one tab open fails the size check below.
        for (size_t i = 1; i < titles.size(); ++i) NewTab(*state_, folder_->Path());
        ASSERT_EQ(state_->tabs.tabs.size(), titles.size());
        for (size_t i = 0; i < titles.size(); ++i) state_->tabs.tabs[i]->title = titles[i];
        // Makes the starting point the same whichever tab was left active by the openings above,
        // then waits, since the tests look for rows in the active pane.
        ActivateTab(*state_, 0);
        ASSERT_TRUE(WaitFor([] { return !state_->activePane->loading; }));
    }

    // Joins the titles from left to right, as in "A,C,B". Titles have to be non-empty and
    // different for the text to identify an order.
    static std::wstring Order() {
        std::wstring order;
        for (const auto& tab : state_->tabs.tabs) order += (order.empty() ? L"" : L",") + tab->title;
        return order;
    }

    // The result points into the model passed in and is valid only as long as that model; null
    // means that the model has no Tabs section.
    static const ui::SidebarSection* TabsSection(const ui::WindowViewModel& vm) {
        const int32_t index = vm.SidebarSectionIndex(kTabsSectionKind);
        return index < 0 ? nullptr : &vm.sidebar_sections[static_cast<size_t>(index)];
    }

    // The section is given by its kind and not by its position in the model, and the row counts
    // that section's entries from 0. A failed lookup is reported and gives back an empty
    // rectangle, so the caller continues with a point at the origin.
    static D2D1_RECT_F EntryRect(int32_t section, int32_t row) {
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        RECT client{};
        GetClientRect(window_, &client);
        D2D1_RECT_F rect{};
        EXPECT_TRUE(state_->renderer.SidebarEntryRect(vm, static_cast<float>(client.right),
                                                      static_cast<float>(client.bottom), section, row, &rect));
        return rect;
    }

    static POINT Centre(const D2D1_RECT_F& r) {
        return POINT{static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
    }

    // A sent message is handled before SendMessageW returns, as the window belongs to this thread,
    // so callers can check the tabs straight away. The point is in client coordinates.
    static void MiddleClick(POINT p) {
        SendMessageW(window_, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageW(window_, WM_MBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }

    // Finds a point on the row of the active pane that has this name. The name must be listed
    // already; otherwise the test is marked as failed and the origin is returned.
    static POINT RowPoint(const std::wstring& name) {
        ui::PaneView view;
        BuildRowPresentation(view, state_->activePane, &state_->places);
        const app::Tab& pane = *state_->activePane;
        for (int32_t row = 0; row < pane.RowCountClamped(); ++row) {
            if (pane.EntryAt(static_cast<uint64_t>(row)).name != name) continue;
            // Rows are searched in the listing's order, while the rectangle is asked for by the
            // position on display, so the index has to be converted in between.
            const int32_t position = ui::PaneViewVisibleIndex(view, row);
            const D2D1_RECT_F r = state_->renderer.PaneItemRect(view, ActivePaneRect(*state_), position);
            return POINT{static_cast<LONG>(r.left + 40), static_cast<LONG>((r.top + r.bottom) / 2)};
        }
        ADD_FAILURE() << "no row " << std::string(name.begin(), name.end());
        return POINT{};
    }

    // Builds a hit without a pointer position, so the handlers can be tested apart from hit
    // testing, also with texts that no item on display has, such as "quorl:tab:9".
    static ui::HitResult Item(const std::wstring& text, ui::ElementId element = ui::ElementId::SidebarItem) {
        ui::HitResult hit;
        hit.element = element;
        hit.section = kTabsSectionKind;
        hit.text = text;
        return hit;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    int menus_ = 0;
};

// Each of the three tabs carries a different mix of title, panes, marker and group, so one build
// covers the fallback label, the pane count and the sources of the accent colour.
TEST_F(SidebarTabsTest, TheTabsSectionComesFirstWithOneItemPerTabAndTheNewTabItem) {
    Tabs({L"", L"Wide", L"Settings"});
    // The second tab holds three panes, of which its tree shows one.
    state_->tabs.tabs[1]->panes.push_back(std::make_unique<app::Pane>());
    state_->tabs.tabs[1]->panes.push_back(std::make_unique<app::Pane>());
    // The colour is packed as red, green, blue from the high byte down: 0x00, 0x78 and 0xD4 become
    // 0, 120/255 and 212/255 in the checks below.
    state_->tabs.tabs[0]->marker_rgb = 0x0078D4;
    state_->tabs.groups.push_back(app::TabGroup{});
    state_->tabs.groups.back().id = 4;
    state_->tabs.groups.back().color = 0xE74856;
    state_->tabs.tabs[1]->group_id = 4;

    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ASSERT_FALSE(vm.sidebar_sections.empty());
    const ui::SidebarSection& section = vm.sidebar_sections.front();
    EXPECT_EQ(section.kind, kTabsSectionKind);
    EXPECT_EQ(section.title, L"Tabs");
    EXPECT_EQ(section.glyph, L"\uE7C4");
    EXPECT_EQ(section.action_kind, 4);
    EXPECT_FALSE(section.collapsed);
    EXPECT_FLOAT_EQ(state_->renderer.toolbarHeight, 44.0f * state_->renderer.scale) << "the compact title bar";
    // Three tabs and the item that opens a new one.
    ASSERT_EQ(section.entries.size(), 4u);

    const ui::SidebarEntry& first = section.entries[0];
    EXPECT_EQ(first.location, L"quorl:tab:0");
    EXPECT_TRUE(first.is_tab);
    // The location counts tabs from 0 while tab_number counts from 1, which leaves 0 for an item
    // that is no tab, as checked on the last entry.
    EXPECT_EQ(first.tab_number, 1);
    EXPECT_TRUE(first.is_current);
    EXPECT_EQ(first.tag_text, L"Tab");
    EXPECT_EQ(first.glyph, L"\uE8B7");
    EXPECT_TRUE(first.side_text.empty()) << "one pane";
    EXPECT_FLOAT_EQ(first.accent_colour[0], 0.0f) << "the marker without a group";
    EXPECT_FLOAT_EQ(first.accent_colour[1], 0x78 / 255.0f);
    EXPECT_FLOAT_EQ(first.accent_colour[2], 0xD4 / 255.0f);
    EXPECT_FLOAT_EQ(first.accent_colour[3], 1.0f);

    const ui::SidebarEntry& wide = section.entries[1];
    EXPECT_EQ(wide.label, L"Wide");
    EXPECT_FALSE(wide.is_current);
    EXPECT_EQ(wide.side_text, L"3 panes");
    EXPECT_FLOAT_EQ(wide.accent_colour[0], 0xE7 / 255.0f) << "the group's colour";
    EXPECT_FLOAT_EQ(wide.accent_colour[1], 0x48 / 255.0f);

    const ui::SidebarEntry& settings = section.entries[2];
    // This tab is at the same test folder as the first, so the gear follows from its title and not
    // from its path.
    EXPECT_EQ(settings.glyph, L"\uE713") << "the gear";
    EXPECT_FLOAT_EQ(settings.glyph_colour[0], 0.580f);
    EXPECT_FLOAT_EQ(settings.accent_colour[3], 0.0f) << "no group, no marker";

    const ui::SidebarEntry& add = section.entries[3];
    EXPECT_EQ(add.location, L"quorl:tab:new");
    EXPECT_EQ(add.label, L"New tab");
    EXPECT_FALSE(add.is_tab);
    EXPECT_EQ(add.tab_number, 0);
    EXPECT_EQ(add.tag_text, L"+");
    EXPECT_EQ(add.glyph, L"\uE710");
    EXPECT_EQ(add.side_text, L"Ctrl+T");
    EXPECT_FLOAT_EQ(add.side_colour[1], 0.639f);

    state_->sidebarCollapsed = 1 << kTabsSectionKind;
    // The temporary model lives until the end of this full expression, so the pointer into it can
    // still be read here.
    EXPECT_TRUE(TabsSection(BuildWindowViewModel(*state_, false))->collapsed);
}

// Two conditions put the tabs in the sidebar: the setting is on, and the active tab shows no
// settings page. The test breaks each in turn and expects the section to vanish and the title bar
// to have its full height of 88 again.
TEST_F(SidebarTabsTest, TabsGoBackToTheTitleBarWhileASettingsPageShows) {
    Tabs({L"a", L"b"});
    NavigateTo(*state_, L"quorl:settings");
    // Waits for the end of loading only. Open cannot be used here, since it also asks for a folder
    // listing of the path.
    WaitFor([] { return !state_->activePane->loading; });
    EXPECT_EQ(TabsSection(BuildWindowViewModel(*state_, false)), nullptr);
    EXPECT_FLOAT_EQ(state_->renderer.toolbarHeight, 88.0f * state_->renderer.scale);
    Open(folder_->Path());
    EXPECT_NE(TabsSection(BuildWindowViewModel(*state_, false)), nullptr);
    state_->settings.vertical_tabs = false;
    EXPECT_EQ(TabsSection(BuildWindowViewModel(*state_, false)), nullptr);
    // No message is pumped between switching the setting and this check, so the height has to
    // follow without a repaint of the window.
    EXPECT_FLOAT_EQ(state_->renderer.toolbarHeight, 88.0f * state_->renderer.scale);
}

TEST_F(SidebarTabsTest, ADroppedItemLandsBeforeTheTabAtItsInsertionIndex) {
    struct Case {
        const wchar_t* item;
        int32_t insertion;
        const wchar_t* order;
        bool moved;
    };
    // The insertion index names a gap in the order before the move. With B at index 1, gap 4 lies
    // before E; taking B out shifts that gap to index 3, which gives A,C,D,B,E. Gaps 1 and 2 are
    // the two sides of B itself, so nothing moves. Gap 5 is behind the last tab. An index with no
    // tab, the new-tab item and a gap of -1 are refused.
    const Case cases[] = {
        {L"quorl:tab:1", 4, L"A,C,D,B,E", true},
        {L"quorl:tab:1", 1, L"A,B,C,D,E", false},
        {L"quorl:tab:1", 2, L"A,B,C,D,E", false},
        {L"quorl:tab:1", 0, L"B,A,C,D,E", true},
        {L"quorl:tab:1", 5, L"A,C,D,E,B", true},
        {L"quorl:tab:4", 0, L"E,A,B,C,D", true},
        {L"quorl:tab:5", 0, L"A,B,C,D,E", false},
        {L"quorl:tab:new", 0, L"A,B,C,D,E", false},
        {L"quorl:tab:1", -1, L"A,B,C,D,E", false},
    };
    for (const Case& c : cases) {
        while (state_->tabs.tabs.size() > 1) CloseTab(*state_, state_->tabs.tabs.size() - 1);
        // Tabs adds to the tabs that are open and expects a single one, hence the closing loop
        // before it.
        Tabs({L"A", L"B", L"C", L"D", L"E"});
        EXPECT_EQ(MoveTabByItemId(*state_, c.item, c.insertion), c.moved) << c.item << " at " << c.insertion;
        EXPECT_EQ(Order(), c.order) << c.item << " at " << c.insertion;
    }
}

TEST_F(SidebarTabsTest, AMoveKeepsGroupsTogetherDropsEmptyGroupsAndSlidesNothing) {
    Tabs({L"A", L"B", L"C", L"D", L"E"});
    // Group 7 gets two tabs and group 9 none, so the move has one group to keep together and one
    // to drop.
    for (int32_t id : {7, 9}) {
        state_->tabs.groups.push_back(app::TabGroup{});
        state_->tabs.groups.back().id = id;
    }
    state_->tabs.tabs[1]->group_id = 7;
    state_->tabs.tabs[2]->group_id = 7;
    // Plants an unfinished slide under the serial of a tab that is not the one moved; the map
    // found empty afterwards shows that the move clears all offsets.
    state_->tabStrip.slides.tabOffsets[state_->tabs.tabs[3]->serial] = 0.5f;
    // Kept by address, so the later check is about the same tab object and not about an index.
    const app::LayoutTab* active = state_->tabs.ActiveTab();

    // Gap 5 alone would give A,C,D,E,B and tear B from C, the other member of group 7. The
    // regrouping puts B directly behind C, so it ends at index 2.
    ASSERT_TRUE(MoveTabByItemId(*state_, L"quorl:tab:1", 5));
    EXPECT_EQ(Order(), L"A,C,B,D,E") << "B is brought back beside the rest of its group";
    EXPECT_EQ(state_->tabs.tabs[2]->group_id, 7);
    ASSERT_EQ(state_->tabs.groups.size(), 1u) << "the group no tab carries is gone";
    EXPECT_EQ(state_->tabs.groups[0].id, 7);
    EXPECT_TRUE(state_->tabStrip.slides.tabOffsets.empty());
    EXPECT_EQ(state_->tabs.ActiveTab(), active);
}

TEST_F(SidebarTabsTest, PressesOnTheSectionActCloseOpenAndStartADrag) {
    Tabs({L"A", L"B", L"C"});
    // The tab becomes active on the press already, before it is known whether a drag follows. An
    // insertion of -1 says that no gap has been chosen yet.
    EXPECT_TRUE(HandleSidebarTabClick(*state_, window_, Item(L"quorl:tab:2"), 30, 200));
    EXPECT_EQ(state_->tabs.active_tab, 2u);
    EXPECT_TRUE(state_->pointer.quickAccess.pressed) << "the press may become a drag";
    EXPECT_EQ(state_->pointer.quickAccess.path, L"quorl:tab:2");
    EXPECT_EQ(state_->pointer.quickAccess.insertion, -1);
    EXPECT_EQ(state_->pointer.tabClick.tab, 2);
    EXPECT_EQ(GetCapture(), window_);
    // No release message follows a direct call, so the press is ended by hand; otherwise the next
    // checks would see its leftovers.
    ReleaseCapture();
    state_->pointer.quickAccess = QuickAccessDrag{};

    // The text parses but index 9 has no tab. The press still counts as handled, the recorded tab
    // becomes -1 and the active tab stays.
    EXPECT_TRUE(HandleSidebarTabClick(*state_, window_, Item(L"quorl:tab:9"), 30, 200));
    EXPECT_EQ(state_->pointer.tabClick.tab, -1) << "no tab at that index";
    EXPECT_EQ(state_->tabs.active_tab, 2u);
    if (GetCapture() == window_) ReleaseCapture();

    // The button on an item closes its tab: index 0 is A, so B and C remain, and the next step
    // brings the count from two to three.
    EXPECT_TRUE(HandleSidebarTabClick(*state_, window_, Item(L"quorl:tab:0", ui::ElementId::SidebarItemButton), 0, 0));
    EXPECT_EQ(Order(), L"B,C");

    EXPECT_TRUE(HandleSidebarTabClick(*state_, window_, Item(L"quorl:tab:new"), 0, 0));
    EXPECT_EQ(state_->tabs.tabs.size(), 3u);

    ui::HitResult header = Item(L"", ui::ElementId::SidebarSectionHeader);
    // The first press sets the section's bit in the mask and the second clears it, so the value
    // goes from 0 to 1 << kTabsSectionKind and back.
    EXPECT_TRUE(HandleSidebarTabClick(*state_, window_, header, 0, 0));
    EXPECT_EQ(state_->sidebarCollapsed, 1 << kTabsSectionKind);
    EXPECT_TRUE(HandleSidebarTabClick(*state_, window_, header, 0, 0));
    EXPECT_EQ(state_->sidebarCollapsed, 0);
    header.section = 2;
    EXPECT_FALSE(HandleSidebarTabClick(*state_, window_, header, 0, 0)) << "another section's header";

    ui::HitResult button = Item(L"", ui::ElementId::SidebarSectionButton);
    // The same number that the first test finds in the section's action_kind; with it the press
    // opens a fourth tab.
    button.flags = 4;
    EXPECT_TRUE(HandleSidebarTabClick(*state_, window_, button, 0, 0));
    EXPECT_EQ(state_->tabs.tabs.size(), 4u);
    // A location without the tab prefix gives false and changes nothing here, which leaves the
    // press to the caller.
    EXPECT_FALSE(HandleSidebarTabClick(*state_, window_, Item(folder_->Path()), 0, 0)) << "a folder item";
}

TEST_F(SidebarTabsTest, AMiddleClickClosesATabItemOrOpensTheFolderUnderIt) {
    Tabs({L"A", L"B", L"C"});
    // Row 1 is the item of B. The tab closed is not the active one, so A stays in front for the
    // row clicks that follow.
    MiddleClick(Centre(EntryRect(kTabsSectionKind, 1)));
    EXPECT_EQ(Order(), L"A,C");

    // A folder row opens behind the current tab, which stays active.
    const std::wstring docs = folder_->Child(L"docs");
    MiddleClick(RowPoint(L"docs"));
    ASSERT_EQ(state_->tabs.tabs.size(), 3u);
    EXPECT_EQ(state_->tabs.active_tab, 0u);
    const int32_t shown = FindTabShowing(*state_, docs);
    EXPECT_EQ(shown, 1) << "right after the current tab";

    // A file row opens nothing.
    MiddleClick(RowPoint(L"note.txt"));
    EXPECT_EQ(state_->tabs.tabs.size(), 3u);

    // With Ctrl the tab that shows the folder comes forward instead of a new one.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    // The high bit marks a key as held. It is set in this thread's key table because
    // WM_MBUTTONDOWN is sent here without MK_CONTROL, and it is cleared right after the click so
    // that later input does not see Ctrl held.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MiddleClick(RowPoint(L"docs"));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(state_->tabs.tabs.size(), 3u);
    // The folder was opened at index 1 above, so coming forward shows as that index while the
    // count stays at three.
    EXPECT_EQ(state_->tabs.active_tab, 1u);
}

// A return of true means that the Tabs section has dealt with the request, not that a menu was
// shown. The count therefore stays at 1 through the three calls after the first.
TEST_F(SidebarTabsTest, TheMenuOpensForTabItemsAndOtherTabsSectionPartsWantNone) {
    Tabs({L"A", L"B"});
    POINT screen{100, 100};
    EXPECT_TRUE(ShowSidebarTabMenu(*state_, Item(L"quorl:tab:1"), screen));
    EXPECT_EQ(menus_, 1);
    EXPECT_TRUE(ShowSidebarTabMenu(*state_, Item(L"quorl:tab:7"), screen)) << "no tab there, and no other menu";
    EXPECT_TRUE(ShowSidebarTabMenu(*state_, Item(L"quorl:tab:new"), screen));
    EXPECT_TRUE(ShowSidebarTabMenu(*state_, Item(L"", ui::ElementId::SidebarSectionHeader), screen));
    EXPECT_EQ(menus_, 1);
    ui::HitResult other = Item(L"", ui::ElementId::SidebarSectionHeader);
    other.section = 1;
    EXPECT_FALSE(ShowSidebarTabMenu(*state_, other, screen));
    EXPECT_FALSE(ShowSidebarTabMenu(*state_, Item(folder_->Path()), screen));
}

// The whole drag through the window's pointer messages: a press on the first tab item, a move past
// the third item's middle and the release, which moves the tab to the place the line showed.
TEST_F(SidebarTabsTest, ATabItemDraggedDownTheListMovesItsTabWhereTheLineShowed) {
    Tabs({L"A", L"B", L"C", L"D", L"E"});
    const POINT press = Centre(EntryRect(kTabsSectionKind, 0));
    const D2D1_RECT_F third = EntryRect(kTabsSectionKind, 2);
    // Converting to LONG drops less than one pixel, so the two added keep the point past the
    // middle of the third item. That selects gap 3, and since the tab leaves index 0 first, it
    // lands at index 2.
    const POINT over{press.x, static_cast<LONG>((third.top + third.bottom) / 2.0f) + 2};
    // The drag reads the button from the thread's key state, which sent messages do not set.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[VK_LBUTTON] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
    // Copied and not referenced, because the release below resets the drag in the state.
    const QuickAccessDrag during = state_->pointer.quickAccess;
    // The button is lifted in the key table before the release is sent, so that both agree and no
    // later test finds it held.
    keys[VK_LBUTTON] = 0;
    SetKeyboardState(keys);
    SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));

    EXPECT_TRUE(during.dragging);
    EXPECT_EQ(during.insertion, 3) << "before the fourth tab";
    EXPECT_TRUE(during.lineShown);
    EXPECT_EQ(Order(), L"B,C,A,D,E");
    EXPECT_EQ(state_->tabs.active_tab, 2u) << "the pressed tab stays active where it landed";
    EXPECT_FALSE(state_->pointer.quickAccess.pressed) << "the release ends the drag";
    EXPECT_NE(GetCapture(), window_);
}

TEST_F(SidebarTabsTest, TheDragsInsertionPointFollowsTheMiddlesOfTheTabItems) {
    Tabs({L"A", L"B", L"C"});
    const D2D1_RECT_F first = EntryRect(kTabsSectionKind, 0);
    const D2D1_RECT_F second = EntryRect(kTabsSectionKind, 1);
    const D2D1_RECT_F last = EntryRect(kTabsSectionKind, 2);
    // A reference to the live drag, which TrackSidebarTabDrag updates. No press comes first: the
    // path alone tells it what is being dragged.
    QuickAccessDrag& drag = state_->pointer.quickAccess;
    drag.path = L"quorl:tab:0";

    // One unit below its top the pointer is still above the first item's middle, so the gap is 0
    // and the line lies on that item's top edge.
    ASSERT_TRUE(TrackSidebarTabDrag(*state_, first.top + 1.0f));
    EXPECT_EQ(drag.insertion, 0);
    EXPECT_FLOAT_EQ(drag.lineY, first.top);
    EXPECT_TRUE(drag.lineShown);
    ASSERT_TRUE(TrackSidebarTabDrag(*state_, (second.top + second.bottom) / 2.0f + 1.0f));
    EXPECT_EQ(drag.insertion, 2) << "past the second item's middle";
    // Far below the last tab the gap is held at the number of tabs, 3, and the line stays at the
    // last tab's bottom edge.
    ASSERT_TRUE(TrackSidebarTabDrag(*state_, last.bottom + 40.0f));
    EXPECT_EQ(drag.insertion, 3) << "the new-tab item is no place to insert";
    EXPECT_FLOAT_EQ(drag.lineY, last.bottom);

    drag.path = folder_->Path();
    EXPECT_FALSE(TrackSidebarTabDrag(*state_, first.top));
}

// A sidebar item under the middle button: a local one must be an existing folder, while a share or a
// drive mapped to one is taken as a folder without a look at it, since a server that does not
// answer would hold the window. The recorder answers every lookup and tells N: as a mapped drive;
// the tab opened for each network place reports on its own that its folder cannot be read.
TEST_F(SidebarTabsTest, AMiddleClickOnASidebarPlaceLooksUpLocalPathsOnlyAndNetworkTabsReportTheirFailure) {
    const std::wstring share = L"\\\\quorl-no-such-host\\share";
    const std::wstring mapped = L"N:\\Reports";
    const std::wstring file = folder_->Child(L"note.txt");
    const std::wstring docs = folder_->Child(L"docs");
    const test::PlaceProbeRecorder recorder(L"N", {}, true);
    // The folders pinned to the Quick access section.
    constexpr int32_t kQuickAccess = 1;
    std::vector<std::wstring>& places = state_->places.quick_access_paths;
    places = {docs, file, share, mapped};
    const auto point_of = [&](const std::wstring& location) {
        // Built anew for each lookup, since the clicks before it have changed the tabs. The row
        // found is the index within the section's entries, which is what EntryRect expects.
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        const int32_t section = vm.SidebarSectionIndex(kQuickAccess);
        if (section >= 0) {
            const auto& entries = vm.sidebar_sections[static_cast<size_t>(section)].entries;
            for (size_t row = 0; row < entries.size(); ++row) {
                if (entries[row].location == location) return Centre(EntryRect(kQuickAccess, static_cast<int32_t>(row)));
            }
        }
        ADD_FAILURE() << "no sidebar item for " << test::Narrow(location);
        return POINT{};
    };
    const auto looked_up = [](const std::wstring& path) {
        const std::vector<std::wstring> calls = test::PlaceProbeRecorder::Calls();
        // The recorder notes a lookup as the word "attributes", a blank and the path, so the whole
        // text has to match.
        return std::find(calls.begin(), calls.end(), L"attributes " + path) != calls.end();
    };

    MiddleClick(point_of(file));
    EXPECT_EQ(state_->tabs.tabs.size(), 1u) << "a file opens nothing";
    EXPECT_TRUE(looked_up(file));
    MiddleClick(point_of(docs));
    EXPECT_EQ(state_->tabs.tabs.size(), 2u);
    EXPECT_TRUE(looked_up(docs));
    MiddleClick(point_of(share));
    MiddleClick(point_of(mapped));
    // The list is in the suite's shared state and SetUp does not reset it. Clearing it ahead of
    // the next ASSERT keeps a failure there from leaving the places to later tests.
    places.clear();
    EXPECT_FALSE(looked_up(share)) << "the share was looked up on the window's thread";
    EXPECT_FALSE(looked_up(mapped)) << "the mapped drive was looked up on the window's thread";
    // The file added no tab, while the folder, the share and the mapped drive added one each to
    // the first.
    ASSERT_EQ(state_->tabs.tabs.size(), 4u);
    EXPECT_EQ(state_->tabs.active_tab, 0u) << "all open in the background";

    for (const std::wstring& path : {share, mapped}) {
        app::Pane* pane = nullptr;
        ASSERT_GE(FindTabShowing(*state_, path, &pane), 1) << test::Narrow(path);
        ASSERT_NE(pane, nullptr);
        // Waits far longer than WaitFor does, since an attempt to reach an absent host can take
        // long to fail. The pumping lets the pane receive its answer.
        EXPECT_TRUE(test::PumpMessagesUntil([pane] { return !pane->loading; }, 30000))
            << test::Narrow(path) << ": the listing never answered";
        EXPECT_FALSE(pane->banner_title.empty()) << test::Narrow(path) << ": the failure is reported in the tab";
        EXPECT_EQ(pane->RowCount(), 0u) << test::Narrow(path);
    }
}

}  // namespace
}  // namespace quorl
