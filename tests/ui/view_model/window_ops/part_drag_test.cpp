// Dragging the parts of a shown main window with the left button: the details pane's edge, the pane
// splitter, the details column dividers, the scrollbar thumb, and the sidebar's tags, starred
// folders, sections and Quick access entries, with the tag slides and the loss of capture.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/places/window_ops/sidebar_refresh.h"
#include "app/window/app_state.h"
#include "app/window/main_timer.h"
#include "app/window/main_window.h"
#include "app/input/pane_hover.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/part_drags.h"
#include "app/input/sidebar_drags.h"
#include "app/panes/window_ops/tab_commands.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/details_columns.h"
#include "ui/renderer/pane_geometry.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

using E = ui::ElementId;
using Clock = std::chrono::steady_clock;

// The size passed to window creation. Positions in the tests are worked out from the client area
// and the drawn rectangles.
constexpr int kWidth = 1240;
constexpr int kHeight = 760;
// Section numbers as they appear in sidebarOrder, in the bits of sidebarCollapsed and in the calls
// that look up a sidebar row.
constexpr int32_t kTagsSection = 4;
constexpr int32_t kStarredSection = 7;
constexpr int32_t kQuickAccessSection = 1;

// One real window and one AppState serve the whole suite, as creating them for each test would be
// slow. SetUp must therefore undo whatever an earlier test may have changed.
class PartDragTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // COM is set up before the window and its state, and released after them in
        // TearDownTestSuite.
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        // The names run from row100 to row179, equal in length, so their text order is also their
        // number order. Eighty rows are more than the details view can show, which the scrollbar
        // tests need.
        for (int i = 0; i < 80; ++i) test::WriteBytes(folder_->Child(L"row" + std::to_wstring(100 + i) + L".txt"), "x");
        wide_ = std::make_unique<test::TempDir>();
        for (int i = 0; i < 700; ++i) test::WriteBytes(wide_->Child(L"w" + std::to_wstring(1000 + i) + L".txt"), "x");
        for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma", L"Delta"}) {
            CreateDirectoryW(folder_->Child(name).c_str(), nullptr);
        }
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kWidth, kHeight);
        // Leaves window_ null without a failure of its own. SetUp then reports it for each test.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        UpdateWindow(window_);
        Pump();
    }

    static void TearDownTestSuite() {
        // The window goes before the state its messages work on, and the pump in between handles
        // what its destruction left in the queue. The temporary folders follow once nothing shows
        // them.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        Pump();
        window_ = nullptr;
        state_.reset();
        wide_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // Moves the real pointer to a corner of the screen, so that mouse messages of the system
        // do not mix with the ones the tests send.
        SetCursorPos(2, 2);
        SetButton(false);
        SetSplitLayout(*state_, 0);
        state_->detailsPanel = false;
        // The renderer keeps its own copy of this flag, so both have to be switched off together.
        state_->renderer.detailsPaneShown = false;
        // The sidebar shows only what a test puts there: the machine's rows of the window's own
        // load are not taken.
        StopSidebarLoads(*state_);
        state_->shared.sidebar = app::SidebarModel();
        state_->places.tags.clear();
        state_->places.starred_items.clear();
        state_->places.quick_access_paths.clear();
        // The tags were cleared directly in the list, so the index built from them has to be
        // brought up to date by hand.
        state_->places.RebuildTagIndex();
        state_->sidebarScroll = 0.0f;
        state_->sidebarCollapsed = 0;
        state_->sidebarOrder = app::DefaultSidebarOrder();
        NavigateTo(*state_, folder_->Path());
        // The listing must belong to the current path. Checking for a listing alone could accept
        // the rows that an earlier test left in the pane.
        ASSERT_TRUE(WaitFor([] {
            const app::Tab& pane = Pane();
            return !pane.loading && pane.listing && pane.listing_path == pane.path;
        }));
        Pane().view_mode = ui::ViewMode::kDetails;
        Pane().scroll_y = 0.0;
        // Zeros stand for widths not yet set by the user. A press on a column divider fills in the
        // widths as drawn.
        Pane().column_fractions = {};
    }

    void TearDown() override {
        SetButton(false);
        // Capture left over from a failed test would send the next test's mouse input to the wrong
        // drag.
        if (GetCapture() == window_) ReleaseCapture();
        // Slides go on after a drag has ended, so they would otherwise run into the next test.
        state_->pointer.tag.slides.clear();
        state_->pointer.tag.offsets.clear();
    }

    static app::Tab& Pane() { return *state_->activePane; }
    static void Pump() { test::PumpWindowMessages(); }
    static bool WaitFor(const std::function<bool()>& done) { return test::PumpMessagesUntil(done, 5000); }

    // SendMessageW does not touch the key state, so code that asks GetKeyState would see the real
    // mouse button. The high bit, 0x80, marks a key as down. The modifiers are cleared so that a
    // key held on the machine does not change a drag.
    static void SetButton(bool down) {
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_LBUTTON] = down ? 0x80 : 0x00;
        keys[VK_CONTROL] = keys[VK_SHIFT] = keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }
    // Sets the button in both places a handler can look: the thread's key state and the message's
    // own flags.
    static void Send(UINT message, POINT p, bool button) {
        SetButton(button);
        SendMessageW(window_, message, button ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
    }
    static void Press(POINT p) { Send(WM_LBUTTONDOWN, p, true); }
    static void Move(POINT p) { Send(WM_MOUSEMOVE, p, true); }
    static void Release(POINT p) { Send(WM_LBUTTONUP, p, false); }
    // Moves in steps of `step` pixels from `from` to `to` with the button held.
    static void MoveAlong(POINT from, POINT to, int step) {
        const int dx = to.x - from.x;
        const int dy = to.y - from.y;
        // Works out the number of steps from the longer side and the step size. 40 px at a step of
        // 3 make 40 / 3 = 13 moves, and the last lands exactly on the target since i equals steps
        // there.
        const int steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / step);
        for (int i = 1; i <= steps; ++i) Move(POINT{from.x + dx * i / steps, from.y + dy * i / steps});
    }

    static D2D1_SIZE_F Client() {
        RECT client{};
        GetClientRect(window_, &client);
        return D2D1_SIZE_F{static_cast<float>(client.right), static_cast<float>(client.bottom)};
    }
    static POINT Centre(const D2D1_RECT_F& r) {
        return POINT{static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
    }
    // Built anew from the state at each call, so a model kept from before a move shows the old
    // positions.
    static ui::WindowViewModel Model() { return BuildWindowViewModel(*state_, false); }

    // Shows rows at these locations in the sidebar section `kind`: pinned folders in Quick access,
    // the catalog's starred folders under the Starred row, the catalog's tags in Tags, and rows of
    // the shared sidebar model in the other sections.
    static void ShowEntries(int32_t kind, const std::vector<std::wstring>& locations) {
        app::SidebarModel& model = state_->shared.sidebar;
        if (kind == kQuickAccessSection) {
            // Quick access rows come from the catalog, not from the sidebar model, so setting the
            // paths is enough.
            state_->places.quick_access_paths = locations;
            return;
        }
        // The tags are already in the catalog when ShowTags calls this, and the locations are not
        // needed.
        if (kind == kTagsSection) return;
        if (kind == kStarredSection) {
            // Only the expandable parent row is made here. Its children are the catalog's starred
            // folders, which is why the locations passed in are not used.
            app::SidebarRow starred;
            starred.title = L"Starred";
            starred.location = L"quorl:starred";
            starred.expandable = true;
            model.starred = {starred};
            state_->starredExpanded = true;
            return;
        }
        // 3 stands for the drives and 6 for OneDrive; whatever is left, such as 2, goes to the
        // saved searches.
        std::vector<app::SidebarRow>& rows = kind == 3 ? model.drives : kind == 6 ? model.onedrive : model.saved_searches;
        rows.clear();
        for (const std::wstring& location : locations) {
            app::SidebarRow row;
            row.title = location;
            row.location = location;
            rows.push_back(std::move(row));
        }
    }
    // Gives the row's rectangle as the renderer lays it out now. If the row is not there, the test
    // is marked as failed and gets an empty rectangle.
    static D2D1_RECT_F EntryRect(int32_t kind, int32_t row) {
        const D2D1_SIZE_F client = Client();
        D2D1_RECT_F rect{};
        EXPECT_TRUE(state_->renderer.SidebarEntryRect(Model(), client.width, client.height, kind, row, &rect))
            << "sidebar row " << row << " of section " << kind;
        return rect;
    }

    static std::vector<std::wstring> TagIds() {
        std::vector<std::wstring> ids;
        for (const app::TagEntry& tag : state_->places.tags) ids.push_back(tag.id);
        return ids;
    }
    static void ShowTags(const std::vector<std::wstring>& ids) {
        state_->places.tags.clear();
        std::vector<std::wstring> locations;
        for (const std::wstring& id : ids) {
            // The id becomes the tag's key and its location ends in it, so "t2" opens as
            // "quorl:tag:t2".
            state_->places.tags.push_back(app::TagEntry{id, L"Tag " + id, 0x0078D4, {}});
            locations.push_back(L"quorl:tag:" + id);
        }
        state_->places.RebuildTagIndex();
        ShowEntries(kTagsSection, locations);
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    // Enough files for a list view wider than its pane.
    static inline std::unique_ptr<test::TempDir> wide_;
    // The window works on this very object, so tests may read and set its fields directly between
    // two messages.
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

// ---- Details pane edge ----------------------------------------------------------------------------

TEST_F(PartDragTest, TheDetailsPaneEdgeStopsAt300DipAndAtTheWidestTheWindowAllows) {
    state_->detailsPanel = true;
    // Shown flag and width are held by both the state and the renderer. They are set together
    // here, as the test does not go through the command that opens the pane.
    state_->renderer.detailsPaneShown = true;
    state_->detailsPanelWidth = 340.0f;
    state_->renderer.SetDetailsPaneWidthSetting(340.0f);
    const D2D1_SIZE_F client = Client();
    const D2D1_RECT_F details = state_->renderer.DetailsPaneRect(client.width, client.height);
    ASSERT_GT(details.right, details.left) << "the window is wide enough for the details pane";
    const POINT edge{static_cast<LONG>(details.left), static_cast<LONG>((details.top + details.bottom) / 2)};
    // The edge can be grabbed from either side, at least 3 px away from the line itself.
    ASSERT_EQ(HitTestClientPoint(*state_, edge.x - 3, edge.y).element, E::DetailsSplitter);
    ASSERT_EQ(HitTestClientPoint(*state_, edge.x + 3, edge.y).element, E::DetailsSplitter);

    const float s = state_->renderer.scale;
    // Depends on the client width, so the upper limit is asked for instead of being written down.
    const float widest = state_->renderer.DetailsPaneWidthLimit(client.width);
    ASSERT_GT(widest, 300.0f);
    Press(edge);
    EXPECT_TRUE(state_->pointer.parts.detailsSplitterDrag);
    EXPECT_EQ(GetCapture(), window_);
    // The pane's width runs from the pointer to the right margin, divided by the scale. For the
    // last row that is 420 * s / s = 420. The first row would be far below the least width and
    // stops at 300, the second would exceed the limit and stops there.
    const struct {
        const char* name;
        LONG x;
        float width;
    } cases[] = {
        {"far right", static_cast<LONG>(client.width) - 5, 300.0f},
        {"far left", 5, widest},
        {"in between", static_cast<LONG>(client.width - state_->renderer.outerMargin - 420.0f * s), 420.0f},
    };
    for (const auto& c : cases) {
        Move(POINT{c.x, edge.y});
        EXPECT_NEAR(state_->detailsPanelWidth, c.width, 0.01f) << c.name;
        // The drag has to update the renderer's copy too, or the frame would go on drawing the old
        // width.
        EXPECT_NEAR(state_->renderer.detailsPaneWidthSettingDip, c.width, 0.01f) << c.name;
    }
    const D2D1_RECT_F moved = state_->renderer.DetailsPaneRect(client.width, client.height);
    EXPECT_NEAR(moved.left, static_cast<float>(cases[2].x), 1.0f) << "the edge follows the pointer";
    Release(POINT{cases[2].x, edge.y});
    EXPECT_FALSE(state_->pointer.parts.detailsSplitterDrag);
    EXPECT_EQ(GetCapture(), nullptr);
    // The move reports the button as held, so the width stays because the drag has ended, not
    // because the button is up.
    Move(POINT{5, edge.y});
    EXPECT_NEAR(state_->detailsPanelWidth, 420.0f, 0.01f) << "after the release a move changes nothing";
}

// ---- Pane splitter --------------------------------------------------------------------------------

TEST_F(PartDragTest, ThePaneSplitterRatioFollowsThePointerWithinItsLimits) {
    SetSplitLayout(*state_, 1);
    // Building the model also fills dividerNodes, in which entry 0 is the layout node behind the
    // first divider.
    ui::WindowViewModel vm = Model();
    ASSERT_EQ(vm.dividers.size(), 1u);
    const ui::DividerView divider = vm.dividers[0];
    ASSERT_TRUE(divider.vertical);
    ASSERT_EQ(state_->dividerNodes.size(), 1u);
    app::PaneLayoutNode* node = state_->dividerNodes[0];
    // A point of the band away from the swap button.
    const POINT grab{static_cast<LONG>((divider.band.left + divider.band.right) / 2),
                     static_cast<LONG>(divider.area.bottom - 60.0f)};
    const ui::HitResult hit = HitTestClientPoint(*state_, grab.x, grab.y);
    ASSERT_EQ(hit.element, E::PaneSplitter);
    ASSERT_EQ(hit.index, 0);
    Press(grab);
    EXPECT_TRUE(state_->pointer.parts.paneSplitterDrag);
    const float gap = 8.0f * state_->renderer.scale;
    const float length = divider.area.right - divider.area.left - gap;
    // Finds the pointer position for a ratio of 0.25. With a scale of 1 and an area 1008 px wide,
    // the gap is 8 and the length 1000, so the target lies 4 + 250 = 254 px from the left edge.
    const LONG quarter = static_cast<LONG>(divider.area.left + gap / 2 + length * 0.25f);
    Move(POINT{quarter, grab.y});
    EXPECT_NEAR(node->ratio, 0.25f, 0.01f);
    // 200 px outside the area, where the unlimited ratio would be negative. What remains is the
    // least share.
    Move(POINT{static_cast<LONG>(divider.area.left) - 200, grab.y});
    const float smallest = node->ratio;
    EXPECT_GT(smallest, 0.0f) << "the left pane keeps its least share";
    EXPECT_LT(smallest, 0.25f);
    Move(POINT{static_cast<LONG>(divider.area.right) + 200, grab.y});
    // The value of the limit is not fixed here, just that it is the same on both sides: a least
    // share of 0.1 on the left would mean at most 0.9 on the right.
    EXPECT_NEAR(node->ratio, 1.0f - smallest, 0.001f) << "the same limit on the other side";
    Release(POINT{static_cast<LONG>(divider.area.right) + 200, grab.y});
    EXPECT_FALSE(state_->pointer.parts.paneSplitterDrag);
    EXPECT_EQ(state_->pointer.parts.splitterIndex, -1);
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Details column divider -----------------------------------------------------------------------

TEST_F(PartDragTest, ADividerDragSavesTheWidthAndAButtonFoundUpEndsIt) {
    // The header has no rectangle of its own to ask for, so the strip of 40 px above the list is
    // searched, from the bottom up, for a point that hits the divider with index 1.
    const D2D1_RECT_F list = ActivePaneListRect(*state_);
    POINT divider{-1, -1};
    for (LONG y = static_cast<LONG>(list.top) - 2; y > static_cast<LONG>(list.top) - 40 && divider.x < 0; --y) {
        for (LONG x = static_cast<LONG>(list.left); x < static_cast<LONG>(list.right); ++x) {
            const ui::HitResult hit = HitTestClientPoint(*state_, x, y);
            if (hit.element == E::ColumnDivider && hit.index == 1) {
                divider = POINT{x, y};
                break;
            }
        }
    }
    // Still at -1 if the search found nothing. The test must stop then, as a press there would
    // miss the window's header.
    ASSERT_GE(divider.x, 0) << "the divider after the date column";
    Press(divider);
    EXPECT_TRUE(state_->pointer.parts.columnResize);
    EXPECT_EQ(state_->pointer.parts.resizeColumn, 1);
    EXPECT_EQ(GetCapture(), window_);
    // Taken after the press, because the press replaces the zeros from SetUp with the drawn
    // widths. The changes below are measured from here.
    const std::array<float, 5> atPress = Pane().column_fractions;
    EXPECT_GT(atPress[0], 1.0f) << "the press fixes the date column's width as drawn";
    EXPECT_GT(atPress[1], 1.0f) << "and the Type column's";

    Move(POINT{divider.x + 40, divider.y});
    // The pointer moved 40 px. The check asks for more than 30 and leaves the rest for the
    // difference between pixels and stored units.
    EXPECT_GT(Pane().column_fractions[0], atPress[0] + 30.0f) << "the date column grows";
    // Entry 0 is the date column and entry 1 the Type column, so the divider between them only
    // shifts width from one to the other.
    EXPECT_NEAR(Pane().column_fractions[0] + Pane().column_fractions[1], atPress[0] + atPress[1], 0.5f)
        << "at the Type column's expense";
    EXPECT_EQ(Pane().column_fractions[2], atPress[2]) << "the other columns keep their widths";
    {
        const ui::WindowViewModel vm = Model();
        const ui::PaneSlot& slot = vm.panes[0];
        const ui::DetailsColumns columns = state_->renderer.LayoutDetailsColumns(
            ui::PaneBodyRect(state_->renderer, slot.view, slot.rect), slot.view);
        // The drawn columns include the name column in front, so the date column is widths[1] here
        // but column_fractions[0] in the pane. The divider with index 1 lies after these first
        // two.
        const float edge = columns.left + columns.widths[0] + columns.widths[1];
        const ui::HitResult hit = HitTestClientPoint(*state_, static_cast<int>(edge), divider.y);
        EXPECT_EQ(hit.element, E::ColumnDivider) << "the moved divider is drawn where it was let go";
        EXPECT_EQ(hit.index, 1);
        EXPECT_NEAR(edge, static_cast<float>(divider.x + 40), 4.0f);
    }
    EXPECT_EQ(state_->hover.element, E::ColumnDivider);
    // Kept to show that the next move, 50 px further on, is used to end the drag and not to set a
    // width.
    const std::array<float, 5> dragged = Pane().column_fractions;

    // The release happened outside the window and was lost.
    Send(WM_MOUSEMOVE, POINT{divider.x + 90, divider.y}, false);
    // The message came without the button flag, which is how the window learns that the release
    // happened elsewhere.
    EXPECT_FALSE(state_->pointer.parts.columnResize);
    EXPECT_EQ(state_->pointer.parts.resizeColumn, -1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Pane().column_fractions, dragged) << "the move that found the button up sets no width";
}

TEST_F(PartDragTest, ADividerDragActsOnTheColumnsThePaneDrawsAfterAKeyChangedThem) {
    // The divider of the second and third columns, found in the header as the view draws it now.
    const auto divider_point = [] {
        // Searched again at each call, since the header of search results and that of a folder
        // have different columns.
        const D2D1_RECT_F list = ActivePaneListRect(*state_);
        for (LONG y = static_cast<LONG>(list.top) - 2; y > static_cast<LONG>(list.top) - 40; --y) {
            for (LONG x = static_cast<LONG>(list.left); x < static_cast<LONG>(list.right); ++x) {
                const ui::HitResult hit = HitTestClientPoint(*state_, x, y);
                if (hit.element == E::ColumnDivider && hit.index == 1) return POINT{x, y};
            }
        }
        return POINT{-1, -1};
    };
    const auto drawn = [] {
        // Gives the column positions for the view as it is now, from the same layout code that
        // draws them.
        const ui::WindowViewModel vm = Model();
        const ui::PaneSlot& slot = vm.panes[0];
        return state_->renderer.LayoutDetailsColumns(ui::PaneBodyRect(state_->renderer, slot.view, slot.rect),
                                                     slot.view);
    };
    // Keys go down with the left button still held.
    const auto key = [](UINT message, UINT vk, bool ctrl, bool shift, bool alt) {
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_LBUTTON] = 0x80;
        // The general key and its left-hand variant are set together, as a real key press would
        // leave them.
        keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
        keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0;
        SetKeyboardState(keys);
        // Bit 29 of lParam says that Alt is held, as Windows does for WM_SYSKEYDOWN.
        SendMessageW(window_, message, vk, alt ? (LPARAM{1} << 29) : 0);
        // Lets go of the modifiers but keeps the mouse button down, so the drag goes on after the
        // key.
        SetButton(true);
    };

    // The folder's rows shown as the results of a search from the folder, so that Alt+Up goes back.
    const std::wstring folder = Pane().path;
    // Changing the path alone turns the view into search results while the loaded rows stay, so no
    // search has to run.
    Pane().path = L"quorl:search:row";
    Pane().back_paths = {folder};
    // Has one entry for each back path, so it is resized together with back_paths.
    Pane().back_search_origins.assign(1, std::nullopt);
    Pane().search_column_fractions = {};
    ASSERT_TRUE(Model().panes[0].view.is_search_like);
    const POINT divider = divider_point();
    ASSERT_GE(divider.x, 0) << "the results draw their column header";
    Press(divider);
    ASSERT_TRUE(state_->pointer.parts.columnResize);
    // Search results keep their widths in a separate array. The copy shows later that the drag no
    // longer writes there once the folder is back.
    const std::array<float, 4> results = Pane().search_column_fractions;

    key(WM_SYSKEYDOWN, VK_UP, false, false, true);
    // The folder is loaded in the background, so the test waits until the listing belongs to the
    // folder and not to the search.
    ASSERT_TRUE(WaitFor([&] {
        const app::Tab& pane = Pane();
        return pane.path == folder && !pane.loading && pane.listing && pane.listing_path == pane.path;
    })) << "Alt+Up shows the folder again";
    ASSERT_TRUE(state_->pointer.parts.columnResize) << "the button is still held";
    ASSERT_FALSE(Model().panes[0].view.is_search_like);
    const ui::DetailsColumns before = drawn();
    // The comparison below starts at column 3, so fewer than four columns would leave it without
    // anything to check.
    ASSERT_GE(before.count, 4);
    // The right edge of the folder's second column. It need not be where the search results had
    // theirs, so the target is measured from the new edge.
    const float edge = before.left + before.widths[0] + before.widths[1];
    const LONG to = static_cast<LONG>(edge) + 30;
    Move(POINT{to, divider.y});
    const ui::DetailsColumns after = drawn();
    // Measured on the folder's own columns: using the results' layout after the key would move the
    // edge to another place.
    EXPECT_NEAR(after.left + after.widths[0] + after.widths[1], static_cast<float>(to), 4.0f)
        << "the divider that moved is the folder's second, under the pointer";
    for (int32_t c = 3; c < before.count; ++c) {
        EXPECT_NEAR(after.widths[static_cast<size_t>(c)], before.widths[static_cast<size_t>(c)], 0.5f)
            << "column " << c << " keeps the width it was drawn with";
    }
    EXPECT_EQ(Pane().search_column_fractions, results) << "the results keep the widths the press fixed";

    // A view without the column header takes no width from the drag.
    key(WM_KEYDOWN, '2', true, true, false);
    // Ctrl+Shift+2 has switched to large icons, which have no columns, while the divider drag is
    // still on.
    ASSERT_EQ(Pane().view_mode, ui::ViewMode::kLargeIcons);
    const std::array<float, 5> fixed = Pane().column_fractions;
    Move(POINT{to + 40, divider.y});
    // The move arrives during a drag that is still active, but without a header there is no column
    // for it to act on.
    EXPECT_EQ(Pane().column_fractions, fixed);
    Release(POINT{to + 40, divider.y});
    EXPECT_FALSE(state_->pointer.parts.columnResize);
    Pane().view_mode = ui::ViewMode::kDetails;
}

// ---- Scrollbar thumb ------------------------------------------------------------------------------

TEST_F(PartDragTest, ATrackPressCentresTheThumbAndADragMovesIt) {
    ui::WindowViewModel vm = Model();
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    double largest = 0.0;
    ASSERT_TRUE(ActivePaneScrollbar(*state_, vm.active_pane, track, thumb, largest));
    // The press below is at 70 percent of the track. The thumb has to end above 60 percent, or the
    // press could hit the thumb instead of the empty track.
    ASSERT_LT(thumb.bottom, track.top + (track.bottom - track.top) * 0.6f) << "the thumb sits at the top";
    const POINT press{static_cast<LONG>((track.left + track.right) / 2),
                      static_cast<LONG>(track.top + (track.bottom - track.top) * 0.7f)};
    ASSERT_EQ(HitTestClientPoint(*state_, press.x, press.y).element, E::Scrollbar);
    Press(press);
    EXPECT_TRUE(state_->pointer.parts.scrollbarDrag);
    EXPECT_GT(Pane().scroll_y, 0.0);
    // The model holds the scroll position from when it was built, so it is built again before the
    // thumb is measured.
    vm = Model();
    ASSERT_TRUE(ActivePaneScrollbar(*state_, vm.active_pane, track, thumb, largest));
    // The 1.5 px allow for the pointer's whole pixels and the thumb's fractional edges.
    EXPECT_NEAR((thumb.top + thumb.bottom) / 2, static_cast<float>(press.y), 1.5f) << "centred on the pointer";

    Move(POINT{press.x, press.y - 30});
    vm = Model();
    ASSERT_TRUE(ActivePaneScrollbar(*state_, vm.active_pane, track, thumb, largest));
    EXPECT_NEAR((thumb.top + thumb.bottom) / 2, static_cast<float>(press.y - 30), 1.5f) << "the thumb follows";
    Move(POINT{press.x, static_cast<LONG>(track.bottom) + 300});
    // Compared with the largest offset itself, since a pointer 300 px below the track must give
    // the end and nothing beyond it.
    EXPECT_DOUBLE_EQ(Pane().scroll_y, largest) << "no further than the end";
    Release(POINT{press.x, static_cast<LONG>(track.bottom) + 300});
    EXPECT_FALSE(state_->pointer.parts.scrollbarDrag);
    EXPECT_EQ(GetCapture(), nullptr);

    // A press on the thumb keeps the offset and holds the thumb where it was grabbed.
    Pane().scroll_y = largest / 2;
    vm = Model();
    ASSERT_TRUE(ActivePaneScrollbar(*state_, vm.active_pane, track, thumb, largest));
    // 4 px below the thumb's top edge and well off its centre, so a thumb that jumped to be
    // centred on the pointer would be noticed.
    const POINT onThumb{press.x, static_cast<LONG>(thumb.top + 4.0f)};
    Press(onThumb);
    // Unlike a press on the empty track, this one must not scroll.
    EXPECT_DOUBLE_EQ(Pane().scroll_y, largest / 2);
    const float top = thumb.top;
    Move(POINT{onThumb.x, onThumb.y + 25});
    vm = Model();
    ASSERT_TRUE(ActivePaneScrollbar(*state_, vm.active_pane, track, thumb, largest));
    // The top edge moves by the same 25 px as the pointer, so the grab point keeps its distance
    // from the edge.
    EXPECT_NEAR(thumb.top, top + 25.0f, 1.5f);
    Release(POINT{onThumb.x, onThumb.y + 25});
}

TEST_F(PartDragTest, TheHorizontalThumbOfTheListViewFollowsThePress) {
    NavigateTo(*state_, wide_->Path());
    ASSERT_TRUE(WaitFor([] {
        const app::Tab& pane = Pane();
        return !pane.loading && pane.listing && pane.listing_path == pane.path;
    }));
    // The list view runs its rows in columns and scrolls sideways, which gives the horizontal bar.
    Pane().view_mode = ui::ViewMode::kList;
    Pane().scroll_x = 0.0;
    ui::WindowViewModel vm = Model();
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    double largest = 0.0;
    ASSERT_TRUE(ActivePaneHScrollbar(*state_, vm.active_pane, track, thumb, largest)) << "the list is wider than the pane";
    const POINT press{static_cast<LONG>(track.left + (track.right - track.left) * 0.8f),
                      static_cast<LONG>((track.top + track.bottom) / 2)};
    // Makes sure that the press meets the free part of the track, where the thumb jumps to the
    // pointer.
    ASSERT_GT(press.x, static_cast<LONG>(thumb.right)) << "right of the thumb";
    const ui::HitResult hit = HitTestClientPoint(*state_, press.x, press.y);
    ASSERT_EQ(hit.element, E::Scrollbar);
    // The bars share one element and are told apart by this number: 1 is the pane's horizontal bar
    // and 2 the sidebar's.
    ASSERT_EQ(hit.sub_index, 1);
    Press(press);
    EXPECT_TRUE(state_->pointer.parts.horizontalScrollbarDrag);
    EXPECT_EQ(Pane().scroll_y, 0.0) << "the vertical offset is left alone";
    vm = Model();
    ASSERT_TRUE(ActivePaneHScrollbar(*state_, vm.active_pane, track, thumb, largest));
    EXPECT_NEAR((thumb.left + thumb.right) / 2, static_cast<float>(press.x), 1.5f) << "centred on the pointer";
    const double atPress = Pane().scroll_x;
    // The scroll range divided by the free length of the track. With a track of 1000, a thumb of
    // 200 and a range of 1600, one pixel scrolls by 2 and a move of 30 px by 60. The lower limit
    // of 1 avoids a division by zero when the thumb fills the track.
    const double perPixel = largest / std::max(static_cast<double>(track.right - track.left - (thumb.right - thumb.left)), 1.0);
    // The 50 px downwards would show up in the result if the drag used the vertical move.
    Move(POINT{press.x - 30, press.y + 50});
    EXPECT_NEAR(Pane().scroll_x, atPress - 30.0 * perPixel, 0.01) << "only the horizontal move counts";
    Release(POINT{press.x - 30, press.y + 50});
    // scrollbarDrag is set for whichever bar is dragged, with a second flag naming the bar. Both
    // have to be cleared, or the next drag would be taken for a horizontal one.
    EXPECT_FALSE(state_->pointer.parts.scrollbarDrag);
    EXPECT_FALSE(state_->pointer.parts.horizontalScrollbarDrag);
}

// ---- Sidebar tags ---------------------------------------------------------------------------------

TEST_F(PartDragTest, ATagDraggedToTheTopSavesTheNewOrder) {
    ShowTags({L"t1", L"t2", L"t3", L"t4"});
    // Measured before the drag, because the rows are moved about while it is running.
    const D2D1_RECT_F first = EntryRect(kTagsSection, 0);
    const POINT start = Centre(EntryRect(kTagsSection, 3));
    // Grows when the catalog changes, so comparing it before and after tells whether the drop was
    // stored.
    const uint64_t generation = state_->places.places_generation;
    Press(start);
    EXPECT_TRUE(state_->pointer.tag.pressed);
    MoveAlong(start, POINT{start.x, static_cast<LONG>(first.top) - 40}, 3);
    ASSERT_TRUE(state_->pointer.tag.dragging);
    // Holds the original positions in their new order: the fourth tag, number 3, comes first and
    // the others follow. The catalog itself keeps its order until the release.
    EXPECT_EQ(state_->pointer.tag.order, (std::vector<int32_t>{3, 0, 1, 2}));
    const ui::WindowViewModel vm = Model();
    EXPECT_GE(vm.sidebar_drag_section, 0) << "the frame lifts the dragged tag";
    EXPECT_EQ(vm.sidebar_drag_position, 0);
    EXPECT_FALSE(state_->pointer.tag.slides.empty()) << "the other tags slide down";
    // The window draws the lifted tag, its drop marker and the sliding rows.
    UpdateWindow(window_);
    EXPECT_TRUE(state_->pointer.tag.dragging);
    Release(POINT{start.x, static_cast<LONG>(first.top) - 40});
    EXPECT_EQ(TagIds(), (std::vector<std::wstring>{L"t4", L"t1", L"t2", L"t3"}));
    EXPECT_GT(state_->places.places_generation, generation) << "the order is stored";
    EXPECT_FALSE(state_->pointer.tag.pressed);
    EXPECT_FALSE(state_->pointer.tag.dragging);
    EXPECT_EQ(GetCapture(), nullptr);
    // The release gives up the capture, and losing the capture clears the slides when it breaks
    // off a drag. After a proper drop they must be left to finish.
    EXPECT_FALSE(state_->pointer.tag.slides.empty()) << "the slides outlive the drag and its capture";
}

TEST_F(PartDragTest, ATagReleasedInPlaceSavesNothingAndOpensTheTag) {
    ShowTags({L"t1", L"t2", L"t3"});
    const uint64_t generation = state_->places.places_generation;
    const POINT start = Centre(EntryRect(kTagsSection, 1));
    Press(start);
    // 6 px to the side and 1 px down: the distance that starts a drag is measured vertically, so
    // this remains a click.
    Move(POINT{start.x + 6, start.y + 1});
    EXPECT_FALSE(state_->pointer.tag.dragging) << "a move of 1 px down does not start the drag";
    Release(POINT{start.x + 6, start.y + 1});
    EXPECT_EQ(TagIds(), (std::vector<std::wstring>{L"t1", L"t2", L"t3"}));
    // Opening the tag leaves the catalog as it was, so the counter stands still for a click.
    EXPECT_EQ(state_->places.places_generation, generation);
    EXPECT_EQ(Pane().path, L"quorl:tag:t2") << "the click opens the tag";

    // Dragged away and back into its own slot: nothing to store either.
    NavigateTo(*state_, folder_->Path());
    // Read again after the navigation, so a difference at the end can only come from the drag.
    const uint64_t visited = state_->places.places_generation;
    const POINT again = Centre(EntryRect(kTagsSection, 1));
    Press(again);
    MoveAlong(again, POINT{again.x, again.y + 40}, 3);
    ASSERT_TRUE(state_->pointer.tag.dragging);
    // Coming back to the starting point does not turn the drag into a click. It ends as a drop in
    // the tag's own slot, which neither stores an order nor opens the tag.
    MoveAlong(POINT{again.x, again.y + 40}, again, 3);
    Release(again);
    EXPECT_EQ(TagIds(), (std::vector<std::wstring>{L"t1", L"t2", L"t3"}));
    EXPECT_EQ(state_->places.places_generation, visited);
    EXPECT_NE(Pane().path, L"quorl:tag:t2") << "a drag does not navigate";
}

// Times are passed in, so the curve can be checked at exact moments. What is left of a slide is
// its offset times (1 - t) cubed, where t is the elapsed share of its duration.
TEST_F(PartDragTest, TagSlidesEaseOutAndTheDropMarkerGlidesToItsSlot) {
    TagDrag& drag = state_->pointer.tag;
    const Clock::time_point start = Clock::now();
    drag.slides[L"quorl:tag:a"] = TagSlide{1.0f, 200, start};
    drag.slides[L"quorl:tag:b"] = TagSlide{-2.0f, 400, start};
    // The marker starts at 10 and heads for 90. slotBase is where the glide began and slotY where
    // it is now.
    drag.slotBase = drag.slotY = 10.0f;
    drag.slotTarget = 90.0f;
    drag.slotStart = start;
    ASSERT_TRUE(SidebarTagsAnimating(*state_));

    StepSidebarTagAnimations(*state_, start + std::chrono::milliseconds(100));
    // t is 100 / 200 = 0.5, and 0.5 cubed leaves 0.125 of the offset.
    EXPECT_NEAR(drag.offsets[L"quorl:tag:a"], 0.125f, 1e-5f) << "halfway through 200 ms";
    // t is 100 / 400 = 0.25, so 0.75 cubed times -2 leaves -0.84375. Slides of different lengths
    // run side by side, and the sign gives the direction.
    EXPECT_NEAR(drag.offsets[L"quorl:tag:b"], -2.0f * 0.75f * 0.75f * 0.75f, 1e-5f);
    // The marker takes 180 ms. After 100 ms the rest is about 0.444 cubed, or 0.088, which puts it
    // near 83 of the 90.
    const double r = 100.0 / 180.0;
    EXPECT_NEAR(drag.slotY, 10.0 + 80.0 * (1.0 - std::pow(1.0 - r, 3.0)), 1e-3);

    StepSidebarTagAnimations(*state_, start + std::chrono::milliseconds(200));
    EXPECT_EQ(drag.slides.count(L"quorl:tag:a"), 0u) << "a slide ends at its duration";
    EXPECT_EQ(drag.offsets.count(L"quorl:tag:a"), 0u);
    EXPECT_FLOAT_EQ(drag.slotY, 90.0f);
    // On arrival the base moves to the target as well, so the next glide begins from where the
    // marker stands.
    EXPECT_FLOAT_EQ(drag.slotBase, 90.0f);
    // The second slide lasts 400 ms, so the animation is not over although the first slide and the
    // marker are done.
    EXPECT_TRUE(SidebarTagsAnimating(*state_));
    StepSidebarTagAnimations(*state_, start + std::chrono::milliseconds(400));
    EXPECT_FALSE(SidebarTagsAnimating(*state_));
    EXPECT_TRUE(drag.offsets.empty());
}

TEST_F(PartDragTest, TheMainTimerStepsTheTagSlidesUntilTheyEnd) {
    TagDrag& drag = state_->pointer.tag;
    const Clock::time_point now = Clock::now();
    // Began a second ago and lasts 180 ms, so the first tick must remove it.
    drag.slides[L"quorl:tag:a"] = TagSlide{1.0f, 180, now - std::chrono::seconds(1)};
    // Lasts a minute, so a single tick takes off very little. The offset stays above 0.9 for about
    // the first two seconds, which leaves time for a slow machine.
    drag.slides[L"quorl:tag:b"] = TagSlide{1.0f, 60000, now};
    drag.offsets[L"quorl:tag:a"] = 1.0f;
    drag.offsets[L"quorl:tag:b"] = 1.0f;
    // Clears repaints that are already pending, so the update region found below comes from the
    // tick.
    ValidateRect(window_, nullptr);
    RunMainTimerTick(*state_, window_);
    EXPECT_EQ(drag.slides.count(L"quorl:tag:a"), 0u) << "a slide whose time ran out is gone";
    EXPECT_EQ(drag.offsets.count(L"quorl:tag:a"), 0u);
    ASSERT_EQ(drag.offsets.count(L"quorl:tag:b"), 1u);
    EXPECT_LT(drag.offsets[L"quorl:tag:b"], 1.0f) << "a running slide moved on";
    EXPECT_GT(drag.offsets[L"quorl:tag:b"], 0.9f);
    RECT dirty{};
    EXPECT_TRUE(GetUpdateRect(window_, &dirty, FALSE)) << "the window repaints while tags slide";
}

// ---- Sidebar scrollbar ----------------------------------------------------------------------------

TEST_F(PartDragTest, TheSidebarThumbJumpsToATrackPressAndFollowsTheDrag) {
    std::vector<std::wstring> many;
    for (int i = 0; i < 60; ++i) many.push_back(folder_->Child(L"row" + std::to_wstring(100 + i) + L".txt"));
    // Section 2 is filled through the shared sidebar model. The rows just have to be numerous;
    // where they lead does not matter here.
    ShowEntries(2, many);
    const D2D1_SIZE_F client = Client();
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    float largest = 0.0f;
    ASSERT_TRUE(state_->renderer.SidebarScrollbar(Model(), client.width, client.height, track, thumb, largest))
        << "sixty rows overflow the sidebar";
    const POINT press{static_cast<LONG>((track.left + track.right) / 2),
                      static_cast<LONG>(track.top + (track.bottom - track.top) * 0.6f)};
    const ui::HitResult hit = HitTestClientPoint(*state_, press.x, press.y);
    ASSERT_EQ(hit.element, E::Scrollbar);
    ASSERT_EQ(hit.sub_index, 2);
    Press(press);
    EXPECT_TRUE(state_->pointer.parts.sidebarScrollbarDrag);
    // The press has scrolled the sidebar, so track and thumb are measured again from a new model.
    ASSERT_TRUE(state_->renderer.SidebarScrollbar(Model(), client.width, client.height, track, thumb, largest));
    EXPECT_NEAR((thumb.top + thumb.bottom) / 2, static_cast<float>(press.y), 1.5f) << "centred on the pointer";
    // The press itself has moved the thumb to the pointer, so the drag is measured from this
    // offset and not from zero.
    const float atPress = state_->sidebarScroll;
    Move(POINT{press.x, press.y - 20});
    // The scroll distance for one pixel of the thumb's free way. The 20 px upwards must reduce the
    // offset by 20 times this value.
    const float perPixel = largest / std::max(track.bottom - track.top - (thumb.bottom - thumb.top), 1.0f);
    EXPECT_NEAR(state_->sidebarScroll, atPress - 20.0f * perPixel, 0.01f) << "the drag moves from the press";
    Release(POINT{press.x, press.y - 20});
    EXPECT_FALSE(state_->pointer.parts.scrollbarDrag);
    EXPECT_FALSE(state_->pointer.parts.sidebarScrollbarDrag);
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Starred folders ------------------------------------------------------------------------------

TEST_F(PartDragTest, AStarredFolderDroppedOnAnotherTakesItsPlace) {
    std::vector<std::wstring> folders;
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"}) {
        folders.push_back(folder_->Child(name));
        state_->places.ToggleStarred(folders.back(), 2);
    }
    // Makes the Starred row and expands it. The folders below it come from the catalog filled just
    // before.
    ShowEntries(kStarredSection, state_->places.StarredFolders());
    // The folders follow the Starred row.
    const POINT from = Centre(EntryRect(kStarredSection, 3));
    const POINT to = Centre(EntryRect(kStarredSection, 1));
    Press(from);
    EXPECT_TRUE(state_->pointer.starred.pressed);
    EXPECT_EQ(state_->pointer.starred.position, 2);
    MoveAlong(from, to, 4);
    EXPECT_TRUE(state_->pointer.starred.dragging);
    EXPECT_EQ(state_->pointer.starred.dropPosition, 0);
    Release(to);
    const std::vector<std::wstring> order = state_->places.StarredFolders();
    ASSERT_EQ(order.size(), 3u);
    // Compared by key, since the catalog may spell a path differently from the test. Gamma takes
    // Alpha's place, and Alpha and Beta move down by one.
    EXPECT_EQ(app::PathKey(order[0]), app::PathKey(folders[2]));
    EXPECT_EQ(app::PathKey(order[1]), app::PathKey(folders[0]));
    EXPECT_EQ(app::PathKey(order[2]), app::PathKey(folders[1]));
    EXPECT_FALSE(state_->pointer.starred.pressed);
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Sections -------------------------------------------------------------------------------------

TEST(SidebarSectionOrder, TheInsertionFollowsTheHeaderMiddles) {
    // Section numbers in display order. The headers below give section, top and bottom, and leave
    // out some sections, as the sidebar does with those it does not show.
    const std::vector<int32_t> order{6, 7, 1, 0, 2, 4, 3, 5};
    const std::vector<SectionHeaderRecord> headers{{1, 100, 136}, {0, 200, 236}, {2, 300, 336}, {4, 400, 436}};
    // The index counts in the order without the dragged section. For 4 at y 90, above the middle
    // of section 1 at 118, that is position 2, with the line at its top. At y 120 it is past that
    // middle, so the slot before section 0 is taken. Dragging 0 skips its own header, and section
    // 2 is then at 3.
    const struct {
        const char* name;
        int32_t dragged;
        float y;
        int32_t index;
        float line;
    } cases[] = {
        {"above the first header", 4, 90.0f, 2, 100.0f},
        {"below the middle of the first", 4, 120.0f, 3, 200.0f},
        {"its own header is skipped", 0, 210.0f, 3, 300.0f},
        {"below the last header goes last", 1, 500.0f, 7, 436.0f},
    };
    for (const auto& c : cases) {
        const SectionInsertion at = SectionInsertionAt(order, c.dragged, headers, c.y);
        EXPECT_EQ(at.index, c.index) << c.name;
        EXPECT_FLOAT_EQ(at.lineY, c.line) << c.name;
    }
    const SectionInsertion none = SectionInsertionAt(order, 4, {}, 50.0f);
    // 7 is the last place among eight sections once the dragged one is taken out.
    EXPECT_EQ(none.index, 7);
    EXPECT_FLOAT_EQ(none.lineY, 0.0f) << "no headers, no line";
    // The pointer is above the middle of section 1, at -2, so the index is 2 as before. The line
    // would belong at -20, outside the view, and goes to the bottom of the last header instead.
    const SectionInsertion scrolled = SectionInsertionAt(order, 4, {{1, -20, 16}, {0, 200, 236}}, -10.0f);
    EXPECT_EQ(scrolled.index, 2);
    EXPECT_FLOAT_EQ(scrolled.lineY, 236.0f) << "a header scrolled off the top puts the line after the last one";
}

TEST(SidebarSectionOrder, TheDropNeverLosesOrRepeatsASection) {
    const std::vector<int32_t> order{6, 7, 1, 0, 2, 4, 3, 5};
    // Tries the eight sections with thirteen insertion indices, from -2 to 10, so both ends are
    // overstepped.
    for (int32_t dragged = 0; dragged < 8; ++dragged) {
        for (int32_t insertion = -2; insertion <= 10; ++insertion) {
            // Passed by reference and corrected by the call, so a copy is needed to keep the
            // loop's own counter unchanged.
            int32_t stored = insertion;
            const std::vector<int32_t> result = OrderWithSectionAt(order, dragged, stored);
            // Sorting removes the order from the comparison: a lost section would leave a gap and
            // a repeated one a double.
            std::vector<int32_t> sorted = result;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7})) << dragged << " at " << insertion;
            // With the dragged section taken out, seven remain, so 0 to 7 are the valid places.
            // Negative values go to the end as well, not to the front.
            if (insertion < 0 || insertion > 7) {
                EXPECT_EQ(stored, 7) << "an index outside the order becomes its end";
                EXPECT_EQ(result.back(), dragged);
            } else {
                EXPECT_EQ(stored, insertion);
                EXPECT_EQ(result[static_cast<size_t>(insertion)], dragged);
            }
        }
    }
}

TEST_F(PartDragTest, ASectionClickFlipsItsCollapsedBitAndADragMovesItInstead) {
    // The hit is filled in by hand and given to the press directly, so the test does not depend on
    // where the header is drawn.
    ui::HitResult header;
    header.element = E::SidebarSectionHeader;
    header.section = 2;
    const POINT at{60, 400};
    SetButton(true);
    ASSERT_TRUE(PressSidebarDrag(*state_, window_, header, at.x, at.y));
    Move(POINT{at.x + 5, at.y + 3});
    EXPECT_FALSE(state_->pointer.section.dragging) << "3 px do not start a drag";
    Release(POINT{at.x + 5, at.y + 3});
    // The release without a drag flips the bit with the section's number, here 1 << 2 = 4.
    EXPECT_EQ(state_->sidebarCollapsed, 1 << 2);
    EXPECT_EQ(state_->sidebarOrder, app::DefaultSidebarOrder());
    EXPECT_EQ(GetCapture(), nullptr);

    SetButton(true);
    ASSERT_TRUE(PressSidebarDrag(*state_, window_, header, at.x, at.y));
    // The fourth vertical pixel starts the drag, where 3 px above still counted as a click.
    Move(POINT{at.x, at.y + 4});
    EXPECT_TRUE(state_->pointer.section.dragging);
    // An index far outside the order, put in place of the one the move worked out, to test the
    // limit applied on release.
    state_->pointer.section.insertion = 40;
    Release(POINT{at.x, at.y + 4});
    EXPECT_EQ(state_->sidebarCollapsed, 1 << 2) << "a drag collapses nothing";
    // Section 2 is taken out of the default order 6, 7, 1, 0, 2, 4, 3, 5 and added at its end.
    EXPECT_EQ(state_->sidebarOrder, (std::vector<int32_t>{6, 7, 1, 0, 4, 3, 5, 2})) << "clamped to the end";
    EXPECT_EQ(state_->pointer.section.section, -1);
    EXPECT_FALSE(state_->pointer.section.pressed);
}

// ---- Quick access ---------------------------------------------------------------------------------

TEST_F(PartDragTest, AQuickAccessEntryMovesToTheSlotUnderThePointer) {
    std::vector<std::wstring> paths;
    // Stored in the catalog's own form, so that the order after the drop can be compared directly.
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma", L"Delta"}) paths.push_back(app::CatalogPath(folder_->Child(name)));
    state_->places.quick_access_paths = paths;
    ShowEntries(kQuickAccessSection, paths);
    const D2D1_RECT_F third = EntryRect(kQuickAccessSection, 2);
    const POINT from = Centre(EntryRect(kQuickAccessSection, 0));
    Press(from);
    EXPECT_TRUE(state_->pointer.quickAccess.pressed);
    // 3 px above the lower edge of the third entry, which is past its middle, so the slot behind
    // it is meant.
    const POINT to{from.x, static_cast<LONG>(third.bottom - 3.0f)};
    MoveAlong(from, to, 4);
    EXPECT_TRUE(state_->pointer.quickAccess.dragging);
    // Counted with the dragged entry still in the list, unlike the sections: 3 means in front of
    // Delta. Once Alpha is taken out, it lands at index 2.
    EXPECT_EQ(state_->pointer.quickAccess.insertion, 3) << "past the middle of the third entry";
    EXPECT_FLOAT_EQ(state_->pointer.quickAccess.lineY, EntryRect(kQuickAccessSection, 3).top);
    EXPECT_FLOAT_EQ(Model().sidebar_drop_row_y, state_->pointer.quickAccess.lineY) << "the frame draws the line";
    UpdateWindow(window_);
    Release(to);
    EXPECT_EQ(state_->places.quick_access_paths,
              (std::vector<std::wstring>{paths[1], paths[2], paths[0], paths[3]}));
    EXPECT_FALSE(state_->pointer.quickAccess.pressed);
    // Back to -1, which means no slot, so the next frame has no line to draw.
    EXPECT_EQ(state_->pointer.quickAccess.insertion, -1);
}

// ---- Capture loss ---------------------------------------------------------------------------------

TEST_F(PartDragTest, LosingTheCaptureEndsEveryDragWithoutEffect) {
    ShowTags({L"t1", L"t2", L"t3"});
    std::vector<std::wstring> paths{app::CatalogPath(folder_->Child(L"Alpha")), app::CatalogPath(folder_->Child(L"Beta"))};
    state_->places.quick_access_paths = paths;
    ShowEntries(kQuickAccessSection, paths);
    ui::WindowViewModel vm = Model();
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    double largest = 0.0;
    // Measured before the cases run. The scrollbar case comes last, and the drags before it do not
    // scroll the pane, so the thumb is still there.
    ASSERT_TRUE(ActivePaneScrollbar(*state_, vm.active_pane, track, thumb, largest));
    const POINT tag = Centre(EntryRect(kTagsSection, 2));
    const POINT entry = Centre(EntryRect(kQuickAccessSection, 0));
    const POINT bar = Centre(thumb);
    // Each case starts its drag and names the flag that proves it is running, so that the same
    // capture loss can be tried on all three.
    const struct {
        const char* name;
        std::function<void()> start;
        std::function<bool()> active;
    } cases[] = {
        {"tag drag",
         [&] {
             Press(tag);
             MoveAlong(tag, POINT{tag.x, tag.y - 40}, 3);
         },
         [] { return state_->pointer.tag.dragging; }},
        {"Quick access drag",
         [&] {
             Press(entry);
             MoveAlong(entry, POINT{entry.x, entry.y + 30}, 4);
         },
         [] { return state_->pointer.quickAccess.dragging; }},
        {"scrollbar thumb", [&] { Press(bar); }, [] { return state_->pointer.parts.scrollbarDrag; }},
    };
    for (const auto& c : cases) {
        c.start();
        ASSERT_TRUE(c.active()) << c.name;
        // Any other window will do. It stays hidden and is needed just as a new owner of the
        // capture.
        const HWND thief = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                           GetModuleHandleW(nullptr), nullptr);
        // Windows tells the old owner at once, within this call, so the drag must already be over
        // on the next line.
        SetCapture(thief);
        EXPECT_FALSE(c.active()) << c.name;
        ReleaseCapture();
        DestroyWindow(thief);
        // The broken drag got no release message, so the button is put up by hand before the next
        // case presses it.
        SetButton(false);
    }
    const PointerState& pointer = state_->pointer;
    EXPECT_FALSE(pointer.tag.pressed);
    // Differs from a drop, after which the slides go on: here the order was not taken over, so the
    // rows have no new place to slide to.
    EXPECT_TRUE(pointer.tag.slides.empty()) << "the tag slides end with the drag";
    EXPECT_TRUE(pointer.tag.order.empty());
    // The tag had been moved 40 px up when the capture went, yet the catalog keeps its order,
    // since only a release stores one.
    EXPECT_EQ(TagIds(), (std::vector<std::wstring>{L"t1", L"t2", L"t3"}));
    EXPECT_FALSE(pointer.quickAccess.pressed);
    EXPECT_EQ(pointer.quickAccess.insertion, -1);
    EXPECT_EQ(state_->places.quick_access_paths, paths);
    EXPECT_FALSE(pointer.parts.scrollbarDrag);
    EXPECT_FALSE(pointer.parts.sidebarScrollbarDrag);
    EXPECT_FALSE(pointer.section.pressed);
    EXPECT_FALSE(pointer.starred.pressed);
}

}  // namespace
}  // namespace quorl
