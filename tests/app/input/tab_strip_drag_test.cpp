// Reordering the title bar's tabs and groups with the left button over a real main window: the
// threshold, the swap past a neighbour's centre and its slide, the pinned zone, the group a dropped
// tab ends up in, the group chip's click, the loss of capture, and the slides' steps.

#include "app/input/tab_strip_drag.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/window/main_timer.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_tabs.h"
#include "tests/app/first_window_fixture.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

using namespace std::chrono_literals;

// One tab of a strip to build: its folder name, whether it is pinned, its group id (0 none).
struct TabSpec {
    std::wstring name;
    bool pinned = false;
    int32_t group = 0;
};

// Drives a drag through real mouse messages to the main window and reads the outcome from its
// state. SendMessageW returns only after the window has handled the message, so the state can be
// checked right after each step.
class TabStripDragTest : public test::FirstWindowTest {
protected:
    void SetUp() override {
        FirstWindowTest::SetUp();
        window_ = first_->hwnd;
        ASSERT_NE(window_, nullptr);
        // The key state may be left over from an earlier test, so each test begins and ends with
        // the button up.
        SetButton(false);
    }

    void TearDown() override {
        SetButton(false);
        // A test that stopped at a failed assertion can leave the window holding the capture. It
        // is given back here before the base class takes the window down.
        if (GetCapture() == window_) ReleaseCapture();
        FirstWindowTest::TearDown();
    }

    AppState& State() { return *first_; }

    // Replaces the strip; groups named by the specs are made, expanded, with ids as given.
    void Fill(const std::vector<TabSpec>& specs, size_t active = 0) {
        app::WindowTabs& tabs = State().tabs;
        tabs.tabs.clear();
        tabs.groups.clear();
        for (const TabSpec& spec : specs) {
            auto tab = ListedTab(L"C:\\" + spec.name);
            tab->pinned = spec.pinned;
            tab->group_id = spec.group;
            // A group is made when the first tab naming it is met. Later tabs with the same id
            // find it and add nothing.
            if (spec.group != 0 && std::none_of(tabs.groups.begin(), tabs.groups.end(),
                                                [&](const app::TabGroup& g) { return g.id == spec.group; })) {
                tabs.groups.push_back(app::TabGroup{spec.group, L"", 0x3366CC, false});
            }
            tabs.tabs.push_back(std::move(tab));
        }
        // Well above the ids used in the specs, so a group made during a test cannot get an id
        // that is already taken.
        tabs.next_group_id = 100;
        tabs.active_tab = active;
        // The active index was set directly, so what depends on it has to be brought in line. The
        // press is reset as well, since it could still refer to the old strip.
        SyncActiveTab(State());
        ResetTabPress(State());
        // Taken last, when the strip is complete. These raw pointers are the tabs' identities for
        // Positions and SlideOf, and they hold only until the tab is closed or the strip is filled
        // again.
        initial_ = Order();
    }

    // Reordering moves the owning pointers and not the tabs, so a tab's address stays the same
    // wherever it stands.
    std::vector<const app::LayoutTab*> Order() const {
        std::vector<const app::LayoutTab*> order;
        for (const auto& tab : first_->tabs.tabs) order.push_back(tab.get());
        return order;
    }

    // The strip order as positions of the tabs in the order Fill made them.
    std::vector<int> Positions() const {
        std::vector<int> positions;
        for (const auto& tab : first_->tabs.tabs) {
            // With A, B and C made in that order, {1, 0, 2} means that the strip now reads B, A,
            // C.
            positions.push_back(static_cast<int>(std::find(initial_.begin(), initial_.end(), tab.get()) - initial_.begin()));
        }
        return positions;
    }

    // The same for the order the drag shows.
    std::vector<int> DisplayOrder() const { return State().tabStrip.order; }
    const AppState& State() const { return *first_; }

    float Width() const {
        RECT client{};
        GetClientRect(window_, &client);
        return static_cast<float>(client.right - client.left);
    }

    // The index is a place in the strip as it is shown now, not the order of Fill. The view model
    // is built anew at each call, so the rectangle follows a drag in progress.
    D2D1_RECT_F TabRect(int32_t index) {
        const ui::WindowViewModel vm = BuildWindowViewModel(State(), false);
        D2D1_RECT_F rect{};
        EXPECT_TRUE(ui::TabStripTabRect(State().renderer, vm, Width(), index, &rect)) << "tab " << index;
        return rect;
    }

    D2D1_RECT_F ChipRect(int32_t group) {
        const ui::WindowViewModel vm = BuildWindowViewModel(State(), false);
        D2D1_RECT_F rect{};
        for (size_t i = 0; i < vm.tab_groups.size(); ++i) {
            // The renderer wants the chip's place in the view model's list, so the id is looked up
            // first. An id that is not there leaves the rectangle at zero.
            if (vm.tab_groups[i].group_id != group) continue;
            EXPECT_TRUE(State().renderer.TabGroupChipRect(vm, Width(), static_cast<int32_t>(i), &rect));
        }
        return rect;
    }

    // A point on the tab away from its close button.
    POINT OnTab(int32_t index) {
        const D2D1_RECT_F rect = TabRect(index);
        // 12 px in from the left edge, at half the tab's height.
        return POINT{static_cast<LONG>(rect.left + 12.0f), static_cast<LONG>((rect.top + rect.bottom) / 2.0f)};
    }

    // Lets a test make sure that a point lies on the element it means to press before it relies on
    // that.
    ui::HitResult HitAt(POINT p) {
        const ui::WindowViewModel vm = BuildWindowViewModel(State(), false);
        RECT client{};
        GetClientRect(window_, &client);
        return ui::HitTestWindow(State().renderer, vm,
                                 D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)},
                                 static_cast<float>(p.x), static_cast<float>(p.y));
    }

    // The left button as GetKeyState reports it to the window's handlers.
    static void SetButton(bool down) {
        BYTE keys[256]{};
        // The whole table is read first and only the left button is changed, so the other keys
        // keep their state. The high bit, 0x80, means that a key is down.
        GetKeyboardState(keys);
        keys[VK_LBUTTON] = down ? 0x80 : 0x00;
        SetKeyboardState(keys);
    }

    void Send(UINT message, POINT p, bool button) {
        // The key state is set before the message goes out, so a handler that asks GetKeyState
        // gets the same answer as the message's own flags give.
        SetButton(button);
        SendMessageW(window_, message, button ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
    }
    void Press(POINT p) { Send(WM_LBUTTONDOWN, p, true); }
    void Move(POINT p) { Send(WM_MOUSEMOVE, p, true); }
    void Release(POINT p) { Send(WM_LBUTTONUP, p, false); }
    // Moves sideways from `from` in steps of 3 px until `to`.
    void MoveAlong(POINT from, int to) {
        // From x = 100 to 107 the moves go to 103, 106 and 107. The loop stops short of the target
        // and the last move lands exactly on it. If both are equal, a single move is sent.
        const int step = to >= from.x ? 3 : -3;
        for (int x = from.x + step; step > 0 ? x < to : x > to; x += step) Move(POINT{x, from.y});
        Move(POINT{to, from.y});
    }

    // Takes the tab's place in the order of Fill, not its present one. Slides are kept under the
    // tab's serial, so they are found however the strip has changed. Null means that the tab is
    // not sliding.
    const TabSlide* SlideOf(int position_made) const {
        const auto& slides = State().tabStrip.slides.tabSlides;
        const auto found = slides.find(initial_[static_cast<size_t>(position_made)]->serial);
        return found != slides.end() ? &found->second : nullptr;
    }

    HWND window_ = nullptr;
    std::vector<const app::LayoutTab*> initial_;
};

TEST_F(TabStripDragTest, OnePixelDoesNothingAndASingleTabNeverStartsAStripDrag) {
    Fill({{L"A"}, {L"B"}, {L"C"}});
    const POINT p = OnTab(1);
    ASSERT_EQ(HitAt(p).element, ui::ElementId::Tab);
    Press(p);
    EXPECT_EQ(State().tabs.active_tab, 1u) << "the pressed tab becomes active";
    EXPECT_TRUE(State().pointer.parts.tabPressed);
    EXPECT_EQ(GetCapture(), window_);
    Move(POINT{p.x + 1, p.y});
    EXPECT_FALSE(State().pointer.parts.tabDragging) << "1 px is below the threshold";
    Move(POINT{p.x + 2, p.y});
    EXPECT_TRUE(State().pointer.parts.tabDragging) << "2 px starts it";
    Release(POINT{p.x + 2, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(State().pointer.parts.tabPressed);
    EXPECT_EQ(GetCapture(), nullptr);

    Fill({{L"Only"}});
    const POINT only = OnTab(0);
    Press(only);
    Move(POINT{only.x + 2, only.y});
    // Far beyond the 2 px that start a drag in a longer strip, so it is the lone tab that prevents
    // it and not the distance.
    Move(POINT{only.x + 40, only.y});
    EXPECT_FALSE(State().pointer.parts.tabDragging);
    Release(POINT{only.x + 40, only.y});
    EXPECT_EQ(State().tabs.tabs.size(), 1u);
}

TEST_F(TabStripDragTest, PastTheNeighboursCentreTheTwoSwapAndTheNeighbourSlides) {
    Fill({{L"A"}, {L"B"}, {L"C"}});
    const POINT p = OnTab(0);
    Press(p);
    // Both rectangles are taken before the first move, while the tabs stand in their own places.
    const D2D1_RECT_F a = TabRect(0);
    const D2D1_RECT_F b = TabRect(1);
    const float width = a.right - a.left;
    // The swap comes once the dragged tab's right edge passes B's centre (B's left + half the
    // dragged tab's width).
    const int threshold = static_cast<int>(std::ceil(b.left + width / 2.0f - (a.left + width)));
    // The first stretch stops 2 px short of the threshold and must still be long enough to start a
    // drag, which takes 2 px.
    ASSERT_GT(threshold, 4);
    // If A starts at 0, B at 100 and both are 100 wide, the threshold is 100 + 50 - 100 = 50. The
    // pointer stops at 48 px here, and the next move takes it to 52.
    MoveAlong(p, p.x + threshold - 2);
    ASSERT_TRUE(State().pointer.parts.tabDragging);
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{0, 1, 2})) << "short of the centre";
    EXPECT_TRUE(State().tabStrip.slides.Empty());
    // Cleared so that a nonzero value afterwards can only come from the move that swaps the two.
    State().tickBoostUntil = 0;
    const auto before = SlideClock::now();
    Move(POINT{p.x + threshold + 2, p.y});
    const auto after = SlideClock::now();
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{1, 0, 2})) << "past the centre";
    EXPECT_GT(State().tickBoostUntil, 0u) << "the main timer hurries for the slide";
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 2})) << "the strip changes only at the release";

    const TabSlide* slide = SlideOf(1);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->durationMs, 150);
    // Tab offsets are counted in pitches, the distance from one tab to the next, and not in
    // pixels.
    EXPECT_FLOAT_EQ(slide->startOffset, 1.0f) << "B starts one pitch right of its new place";
    EXPECT_GE(slide->start, before);
    EXPECT_LE(slide->start, after);
    EXPECT_EQ(SlideOf(2), nullptr);

    // The frame shows the drag's order and B moved by its slide.
    {
        const ui::WindowViewModel vm = BuildWindowViewModel(State(), false);
        ASSERT_EQ(vm.tabs.size(), 3u);
        // The dragged tab is named by its place in the order shown, which is 1 after the swap,
        // while the strip itself still has it at 0.
        EXPECT_EQ(vm.tab_drag_first, 1);
        EXPECT_EQ(vm.tab_drag_count, 1);
        EXPECT_FALSE(vm.tab_drag_group);
        EXPECT_TRUE(vm.tabs[1].is_active) << "the dragged tab stands at its display place";
        EXPECT_FLOAT_EQ(vm.tabs[0].slide_offset, 1.0f);
        EXPECT_FLOAT_EQ(vm.tab_drag_offset, State().tabStrip.currentLeft);
    }

    // Eased in and out: a quarter through it has covered an eighth, halfway a half.
    const SlideClock::time_point start = slide->start;
    // Start and serial are copied because the slide pointer leads into the table, and the step at
    // the full 150 ms removes that entry.
    const uint64_t b_serial = initial_[1]->serial;
    StepTabSlideAnimations(State(), start + 37500us);
    EXPECT_NEAR(State().tabStrip.slides.tabOffsets.at(b_serial), 0.875f, 1e-4f);
    StepTabSlideAnimations(State(), start + 75ms);
    EXPECT_NEAR(State().tabStrip.slides.tabOffsets.at(b_serial), 0.5f, 1e-5f);
    // 112.5 ms is three quarters of the time. Seven eighths of the way are covered by then, so an
    // offset of 0.125 is left.
    StepTabSlideAnimations(State(), start + 112500us);
    EXPECT_NEAR(State().tabStrip.slides.tabOffsets.at(b_serial), 0.125f, 1e-4f);
    StepTabSlideAnimations(State(), start + 150ms);
    EXPECT_EQ(State().tabStrip.slides.tabOffsets.count(b_serial), 0u) << "ended";
    EXPECT_EQ(SlideOf(1), nullptr);

    Release(POINT{p.x + threshold + 2, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{1, 0, 2}));
    // The active tab is kept as an index, so it has to go from 0 to 1 for A to stay active.
    EXPECT_EQ(State().tabs.active_tab, 1u) << "the active tab follows its tab";
    EXPECT_EQ(State().tabs.ActiveTab(), initial_[0]);
    // A moved back from where it was dropped into its slot.
    const TabSlide* settle = SlideOf(0);
    const float offset = State().tabStrip.currentLeft - TabRect(1).left;
    // A tab dropped close to its slot gets no slide. With a width of 200, an offset of 40 px gives
    // 40 * 250 / 200 = 50 and a slide is expected, while 39 px gives 48.75 and none is.
    if (std::fabs(offset) * 250.0f / width >= 50.0f) {
        ASSERT_NE(settle, nullptr);
        // The start offset is in pitches, so it is multiplied by the pitch to compare it with the
        // distance in pixels.
        EXPECT_NEAR(settle->startOffset * State().tabStrip.pitch, offset, 0.01f);
    } else {
        EXPECT_EQ(settle, nullptr);
    }
}

TEST_F(TabStripDragTest, PinnedAndUnpinnedTabsKeepTheirZones) {
    Fill({{L"P1", true}, {L"P2", true}, {L"A"}, {L"B"}});
    // An unpinned tab dragged far left stops at the first unpinned place.
    POINT p = OnTab(3);
    Press(p);
    MoveAlong(p, 2);
    // B passes A and then stops, although the pointer goes on across both pinned tabs.
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{0, 1, 3, 2}));
    // The dragged tab's left edge is held at the strip's lower limit, which for an unpinned tab
    // lies behind the pinned ones.
    EXPECT_FLOAT_EQ(State().tabStrip.currentLeft, State().tabStrip.stripMin);
    Release(POINT{2, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_FALSE(State().tabs.tabs[2]->pinned);

    // A pinned tab dragged far right passes the other pinned one and no more.
    p = OnTab(0);
    Press(p);
    MoveAlong(p, static_cast<int>(Width()) - 4);
    // The numbers here are places in the strip as it stood at the press, which already read P1,
    // P2, B, A. Positions below counts from the order of Fill, so the same strip ends in 2, 3 here
    // and in 3, 2 there.
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{1, 0, 2, 3}));
    Release(POINT{static_cast<int>(Width()) - 4, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{1, 0, 3, 2}));
    EXPECT_TRUE(State().tabs.tabs[0]->pinned);
    EXPECT_TRUE(State().tabs.tabs[1]->pinned);
}

TEST_F(TabStripDragTest, AnUngroupedTabDroppedAtAGroupsEdgeJoinsIt) {
    Fill({{L"X"}, {L"G1", false, 7}, {L"G2", false, 7}, {L"Y"}});
    const POINT p = OnTab(0);
    Press(p);
    // 6 px is enough to start a drag and not enough to change the order, so the group is decided
    // by the drop alone.
    MoveAlong(p, p.x + 6);
    ASSERT_TRUE(State().pointer.parts.tabDragging);
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{0, 1, 2, 3})) << "the group's middle is far";
    Release(POINT{p.x + 6, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 2, 3}));
    // X lies directly before the group's first tab and takes its group. Y also touches the group
    // but was not dragged, so it stays out.
    EXPECT_EQ(State().tabs.tabs[0]->group_id, 7);
    EXPECT_EQ(State().tabs.tabs[3]->group_id, 0);
}

TEST_F(TabStripDragTest, AGroupedTabPushesItsGroupPastAnUngroupedTabAndKeepsItsGroup) {
    Fill({{L"G1", false, 7}, {L"G2", false, 7}, {L"A"}, {L"B"}}, 1);
    const POINT p = OnTab(1);
    Press(p);
    const D2D1_RECT_F a = TabRect(2);
    const D2D1_RECT_F g2 = TabRect(1);
    // Just past A's centre.
    const int to = p.x + static_cast<int>(std::ceil(a.left + (g2.right - g2.left) / 2.0f - g2.right)) + 2;
    MoveAlong(p, to);
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{2, 0, 1, 3})) << "A jumps to the group's other side";
    const TabSlide* aSlide = SlideOf(2);
    ASSERT_NE(aSlide, nullptr);
    // A went from place 2 to place 0, so it starts two pitches to the right of its new place.
    EXPECT_FLOAT_EQ(aSlide->startOffset, 2.0f);
    const TabSlide* g1Slide = SlideOf(0);
    ASSERT_NE(g1Slide, nullptr);
    // G1 made room and went from 0 to 1, so it starts one pitch to the left.
    EXPECT_FLOAT_EQ(g1Slide->startOffset, -1.0f);
    Release(POINT{to, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(State().tabs.tabs[1]->group_id, 7);
    EXPECT_EQ(State().tabs.tabs[2]->group_id, 7);
    EXPECT_EQ(State().tabs.tabs[0]->group_id, 0);
}

TEST_F(TabStripDragTest, AGroupedTabDroppedBeyondAnotherGroupKeepsItsGroupWhichIsPulledTogether) {
    Fill({{L"G1", false, 7}, {L"G2", false, 7}, {L"H1", false, 8}, {L"H2", false, 8}}, 1);
    const POINT p = OnTab(1);
    Press(p);
    const D2D1_RECT_F h1 = TabRect(2);
    const D2D1_RECT_F h2 = TabRect(3);
    const D2D1_RECT_F g2 = TabRect(1);
    // The middle of the whole group counts, not that of its first tab: the dragged tab's right
    // edge has to pass it before anything moves.
    const float middle = (h1.left + h2.right) / 2.0f;
    const int to = p.x + static_cast<int>(std::ceil(middle - g2.right)) + 2;
    // Held 2 px inside the client area, in case the computed target lies beyond the window's right
    // edge.
    MoveAlong(p, std::min(to, static_cast<int>(Width()) - 2));
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{0, 2, 3, 1})) << "the tab passed the whole group";
    ASSERT_NE(SlideOf(2), nullptr);
    // H1 and H2 both moved one place to the left, from 2 to 1 and from 3 to 2, so they slide by
    // the same amount.
    EXPECT_FLOAT_EQ(SlideOf(2)->startOffset, 1.0f);
    EXPECT_FLOAT_EQ(SlideOf(3)->startOffset, 1.0f);
    Release(POINT{to, p.y});
    // The drop leaves G1, H1, H2, G2. G2 has no neighbour from its own group there and is not
    // between two tabs of the other, so it keeps group 7 and is brought back next to G1.
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 2, 3})) << "its group stands together again";
    EXPECT_EQ(State().tabs.tabs[1]->group_id, 7);
    EXPECT_EQ(State().tabs.groups.size(), 2u);
}

TEST_F(TabStripDragTest, ATabPassesACollapsedGroupByItsChipWhichSlidesInPixels) {
    Fill({{L"X"}, {L"G1", false, 7}, {L"G2", false, 7}, {L"Y"}}, 0);
    // Fill makes groups expanded, so this one is collapsed afterwards, and before anything is
    // measured.
    State().tabs.groups.at(0).collapsed = true;
    const POINT p = OnTab(0);
    Press(p);
    const D2D1_RECT_F x = TabRect(0);
    const D2D1_RECT_F chip = ChipRect(7);
    // The two tabs of the collapsed group are not shown, so the chip's centre takes the place of
    // the group's middle.
    const int to = p.x + static_cast<int>(std::ceil((chip.left + chip.right) / 2.0f - x.right)) + 2;
    MoveAlong(p, to);
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{1, 2, 0, 3})) << "X passed the whole group";
    const auto& groups = State().tabStrip.slides.groupSlides;
    ASSERT_EQ(groups.count(7), 1u);
    // A group's offset is in pixels, so it equals the pitch itself, where a tab's offset would be
    // 1.
    EXPECT_FLOAT_EQ(groups.at(7).startOffset, State().tabStrip.pitch) << "the chip moved one pitch left";
    EXPECT_EQ(groups.at(7).durationMs, 150);
    Release(POINT{to, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{1, 2, 0, 3}));
    // X ends up directly behind the group's last tab. In an expanded group that place would make
    // it a member.
    EXPECT_EQ(State().tabs.tabs[2]->group_id, 0) << "the active tab stays out of the collapsed group";
    EXPECT_EQ(State().tabs.ActiveTab(), initial_[0]);
}

TEST_F(TabStripDragTest, AGroupDraggedByItsChipMovesAsOneBlock) {
    // A, outside the group, is the active one, so the press on the chip can be seen to leave it
    // active.
    Fill({{L"G1", false, 7}, {L"G2", false, 7}, {L"A"}}, 2);
    const D2D1_RECT_F chip = ChipRect(7);
    const POINT p{static_cast<LONG>((chip.left + chip.right) / 2.0f), static_cast<LONG>((chip.top + chip.bottom) / 2.0f)};
    ASSERT_EQ(HitAt(p).element, ui::ElementId::TabGroupChip);
    Press(p);
    EXPECT_EQ(State().tabs.active_tab, 2u) << "a chip press activates nothing";
    const D2D1_RECT_F g1 = TabRect(0);
    const D2D1_RECT_F a = TabRect(2);
    const float blockWidth = 2.0f * (g1.right - g1.left);
    // The block's right edge has to pass A's centre. With tabs 100 wide and G1 at 50, the block
    // ends at 250 and A's centre is at 300, so 50 px are needed, and 2 more make sure of it.
    const int to = p.x + static_cast<int>(std::ceil((a.left + a.right) / 2.0f - (g1.left + blockWidth))) + 2;
    MoveAlong(p, to);
    ASSERT_TRUE(State().pointer.parts.tabDragging);
    EXPECT_EQ(DisplayOrder(), (std::vector<int>{2, 0, 1}));
    ASSERT_NE(SlideOf(2), nullptr);
    EXPECT_FLOAT_EQ(SlideOf(2)->startOffset, 2.0f) << "A moved two places";
    // Set for a block dragged by its chip. For a tab dragged alone it is false, as the swap test
    // checks.
    EXPECT_TRUE(BuildWindowViewModel(State(), false).tab_drag_group);
    Release(POINT{to, p.y});
    EXPECT_EQ(Positions(), (std::vector<int>{2, 0, 1}));
    // A's index changed from 2 to 0 with the block's move, and the active index followed it.
    EXPECT_EQ(State().tabs.ActiveTab(), initial_[2]);
    EXPECT_FALSE(State().tabs.groups.at(0).collapsed) << "a drag is no click";
}

TEST_F(TabStripDragTest, AGroupChipClickedInPlaceCollapsesAndExpandsTheGroup) {
    Fill({{L"A"}, {L"G1", false, 7}, {L"G2", false, 7}}, 0);
    D2D1_RECT_F chip = ChipRect(7);
    POINT p{static_cast<LONG>((chip.left + chip.right) / 2.0f), static_cast<LONG>((chip.top + chip.bottom) / 2.0f)};
    Press(p);
    // A move of 1 px stays below the drag threshold, so the release still counts as a click.
    Move(POINT{p.x + 1, p.y});
    Release(POINT{p.x + 1, p.y});
    EXPECT_TRUE(State().tabs.groups.at(0).collapsed);
    EXPECT_EQ(State().tabs.active_tab, 0u);
    // Measured again before each press, since the strip has been laid out anew since the last one.
    chip = ChipRect(7);
    p = POINT{static_cast<LONG>((chip.left + chip.right) / 2.0f), static_cast<LONG>((chip.top + chip.bottom) / 2.0f)};
    Press(p);
    Release(p);
    EXPECT_FALSE(State().tabs.groups.at(0).collapsed);

    // Collapsing the active tab's group hands the activity to a shown tab: none to the right, so
    // the nearest to the left.
    State().tabs.active_tab = 2;
    // The active index was changed directly here, so the rest of the state has to follow before
    // the click.
    SyncActiveTab(State());
    chip = ChipRect(7);
    p = POINT{static_cast<LONG>((chip.left + chip.right) / 2.0f), static_cast<LONG>((chip.top + chip.bottom) / 2.0f)};
    Press(p);
    Release(p);
    EXPECT_TRUE(State().tabs.groups.at(0).collapsed);
    // Tab 1 is nearer but belongs to the group just collapsed and is not shown, so the choice
    // falls on tab 0.
    EXPECT_EQ(State().tabs.active_tab, 0u);
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 2}));
}

TEST_F(TabStripDragTest, LosingTheCaptureLeavesTheOldOrderWithNoSlide) {
    Fill({{L"A"}, {L"B"}, {L"C"}});
    const POINT p = OnTab(0);
    Press(p);
    MoveAlong(p, static_cast<int>(TabRect(2).right));
    // Both assertions make sure that there is a changed order and a running slide to give up.
    // Otherwise the checks below would hold without proving anything.
    ASSERT_NE(DisplayOrder(), (std::vector<int>{0, 1, 2}));
    ASSERT_FALSE(State().tabStrip.slides.Empty());
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    // Windows tells the old owner at once, within this call, that it has lost the capture, so the
    // result can be checked on the next line.
    SetCapture(other);
    EXPECT_FALSE(State().pointer.parts.tabPressed);
    EXPECT_FALSE(State().pointer.parts.tabDragging);
    EXPECT_TRUE(State().tabStrip.order.empty());
    EXPECT_FALSE(HasTabSlides(State()));
    EXPECT_TRUE(State().tabStrip.slides.tabOffsets.empty());
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 2}));
    ReleaseCapture();
    DestroyWindow(other);
    // A first index of -1 is how the view model says that no tab is being dragged.
    EXPECT_EQ(BuildWindowViewModel(State(), false).tab_drag_first, -1);

    // A release lost outside the window ends the press at the next move the same way.
    Press(OnTab(1));
    MoveAlong(OnTab(1), static_cast<int>(TabRect(2).right));
    // A move with the button up is what the window gets when the release happened elsewhere.
    Send(WM_MOUSEMOVE, OnTab(2), false);
    EXPECT_FALSE(State().pointer.parts.tabPressed);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Positions(), (std::vector<int>{0, 1, 2}));
}

TEST_F(TabStripDragTest, AClosedTabsSlideIsDroppedAtTheNextStepAndTheTimerStepsTheRest) {
    Fill({{L"A"}, {L"B"}, {L"C"}});
    TabSlideTables& slides = State().tabStrip.slides;
    const SlideClock::time_point start = SlideClock::now();
    // The serials are read before the tab is closed, because the pointer to B is no longer valid
    // after that.
    const uint64_t b = initial_[1]->serial;
    const uint64_t c = initial_[2]->serial;
    // The slides are put straight into the tables, with no drag, so that their start and offsets
    // are known exactly.
    slides.tabSlides[b] = TabSlide{1.0f, 150, start};
    slides.tabOffsets[b] = 1.0f;
    slides.tabSlides[c] = TabSlide{-2.0f, 150, start};
    slides.tabOffsets[c] = -2.0f;
    slides.groupSlides[42] = TabSlide{30.0f, 150, start};
    slides.groupOffsets[42] = 30.0f;
    CloseTab(State(), 1);
    ASSERT_EQ(State().tabs.tabs.size(), 2u);
    // True means that slides are left to step. C's still is, although two others were dropped in
    // the same call.
    EXPECT_TRUE(StepTabSlideAnimations(State(), start + 10ms));
    EXPECT_EQ(slides.tabSlides.count(b), 0u);
    EXPECT_EQ(slides.tabOffsets.count(b), 0u);
    EXPECT_EQ(slides.groupSlides.count(42), 0u) << "no group has that id";
    ASSERT_EQ(slides.tabOffsets.count(c), 1u);
    // 10 ms of 150 is about 0.067 of the time and covers only 0.009 of the way, so the offset is
    // still about -1.98.
    EXPECT_LT(slides.tabOffsets.at(c), -1.9f);

    // The frame draws C moved by its offset.
    const ui::WindowViewModel vm = BuildWindowViewModel(State(), false);
    // With B closed, C stands at place 1, and its offset is found there through its serial.
    EXPECT_FLOAT_EQ(vm.tabs[1].slide_offset, slides.tabOffsets.at(c));
    EXPECT_FLOAT_EQ(vm.tabs[0].slide_offset, 0.0f);

    // The main timer steps what is left; a slide whose time is up is gone after its tick.
    slides.tabSlides[c].start = SlideClock::now() - 1s;
    // The slide was moved to start one second ago, far more than its 150 ms, so a single tick ends
    // it without any waiting.
    RunMainTimerTick(State(), window_);
    EXPECT_FALSE(HasTabSlides(State()));
    EXPECT_TRUE(slides.tabOffsets.empty());
}

// The group of a single tab dropped at `index`, from the tabs beside it.
struct SettleCase {
    const char* what;
    std::vector<TabSpec> tabs;
    // The place in the list above at which the tab was dropped, before any tidying of the strip.
    size_t dropped;
    int32_t expectedGroup;
    // The strip afterwards, as the names of the tabs.
    std::vector<std::wstring> expectedOrder;
    // Groups still there afterwards. A group whose last tab went over to another one is gone, so
    // this can be lower than the number in the specs.
    size_t expectedGroups;
};

TEST(SettleDroppedTabGroupTest, TheNeighboursDecideTheDroppedTabsGroup) {
    // In the third case X lies between the ungrouped A and B, keeps group 1 and has C brought up
    // behind it, giving A, X, C, B. In the second X leaves group 2 for group 1, and since it was
    // group 2's only tab, one group remains.
    const std::vector<SettleCase> cases = {
        {"between two tabs of a group it joins it", {{L"A", false, 1}, {L"X"}, {L"B", false, 1}}, 1, 1,
         {L"A", L"X", L"B"}, 1},
        {"a grouped tab between two of another group joins that one", {{L"A", false, 1}, {L"X", false, 2}, {L"B", false, 1}},
         1, 1, {L"A", L"X", L"B"}, 1},
        {"a grouped tab elsewhere keeps its group, pulled together",
         {{L"A"}, {L"X", false, 1}, {L"B"}, {L"C", false, 1}}, 1, 1, {L"A", L"X", L"C", L"B"}, 1},
        {"between two different groups it stays out", {{L"A", false, 1}, {L"X"}, {L"B", false, 2}}, 1, 0,
         {L"A", L"X", L"B"}, 2},
        {"before a group's first tab it joins it", {{L"X"}, {L"A", false, 1}}, 0, 1, {L"X", L"A"}, 1},
        {"after a group's last tab it joins it", {{L"B"}, {L"A", false, 1}, {L"X"}}, 2, 1, {L"B", L"A", L"X"}, 1},
        {"among ungrouped tabs it stays out", {{L"A"}, {L"X"}, {L"B"}}, 1, 0, {L"A", L"X", L"B"}, 0},
        {"a pinned tab joins no group", {{L"X", true}, {L"A", false, 1}}, 0, 0, {L"X", L"A"}, 1},
        {"a collapsed group takes no tab", {{L"A", false, 9}, {L"B", false, 9}, {L"X"}}, 2, 0, {L"A", L"B", L"X"}, 1},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on the tab list alone. No window or drag is needed, since the group follows from
        // the neighbours.
        app::WindowTabs tabs;
        for (const TabSpec& spec : c.tabs) {
            auto tab = app::NewLayoutTab(L"C:\\" + spec.name, nullptr);
            tab->pinned = spec.pinned;
            tab->group_id = spec.group;
            // The title serves as the tab's name when the order is read back.
            tab->title = spec.name;
            if (spec.group != 0 && std::none_of(tabs.groups.begin(), tabs.groups.end(),
                                                [&](const app::TabGroup& g) { return g.id == spec.group; })) {
                // Group 9 stands for a collapsed one.
                tabs.groups.push_back(app::TabGroup{spec.group, L"", 0, spec.group == 9});
            }
            tabs.tabs.push_back(std::move(tab));
        }
        // The tab is held by address because settling can move tabs, and the index might then name
        // another one.
        const app::LayoutTab* dropped = tabs.tabs[c.dropped].get();
        SettleDroppedTabGroup(tabs, c.dropped);
        EXPECT_EQ(dropped->group_id, c.expectedGroup);
        std::vector<std::wstring> order;
        for (const auto& tab : tabs.tabs) order.push_back(tab->title);
        EXPECT_EQ(order, c.expectedOrder);
        EXPECT_EQ(tabs.groups.size(), c.expectedGroups) << "groups left without tabs are removed";
    }
}

TEST(TabSlideEaseTest, EasesInThenOut) {
    EXPECT_FLOAT_EQ(EaseInOutQuad(0.0f), 0.0f);
    // The first half follows twice the square of the time, 2 * 0.25 * 0.25 = 0.125. The second
    // half mirrors it, so 0.75 gives 1 - 0.125 = 0.875.
    EXPECT_FLOAT_EQ(EaseInOutQuad(0.25f), 0.125f);
    EXPECT_FLOAT_EQ(EaseInOutQuad(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(EaseInOutQuad(0.75f), 0.875f);
    EXPECT_FLOAT_EQ(EaseInOutQuad(1.0f), 1.0f);
    // Time past the end counts as the end, so a late step cannot carry a tab beyond its place.
    EXPECT_FLOAT_EQ(EaseInOutQuad(2.0f), 1.0f);
}

}  // namespace
}  // namespace quorl
