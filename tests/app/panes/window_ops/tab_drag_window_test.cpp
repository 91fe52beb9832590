// A tab dragged over real shown windows of this process, the pointer put there by SetCursorPos:
// where its drop would go (the insertion position in another window's strip with its bands, the
// panes of a window, the rest over the source window), the markers every window shows, the hint
// card's texts with their emphasized runs, the dragged window's opacity, the Esc hook, and the
// target window's frame mid-drag read back from its pixels.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/drag_hint.h"
#include "app/window/main_window.h"
#include "app/panes/window_ops/tab_drag.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "tests/app/shown_window.h"
#include "tests/app/panes/window_ops/tab_drag_fixture.h"
#include "tests/support/render_harness.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/text.h"
#include "ui/graphics/card_colors.h"
#include "ui/renderer/frame_overlays.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

namespace quorl {
namespace {

using test::Narrow;

// Packs red, green and blue into 0xRRGGBB and drops alpha. Each channel is clamped to 0 to 1
// first, so a value outside that range cannot spill into its neighbour's byte, and 0.5 is added to
// round: 0.5 gives 127.5 + 0.5 = 128, or 0x80.
uint32_t RgbOf(const D2D1_COLOR_F& colour) {
    const auto channel = [](float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); };
    return channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

// How far a pixel lies from `ground` towards `ink` (0 to 1), and how far off that line it lies.
struct Blend {
    // The share of ink in the pixel, clamped to 0 to 1: 0 is bare ground, 1 is full ink.
    float amount = 0.0f;
    // A straight-line distance over the three channels in units of 0 to 255. Small means the pixel
    // can be explained as a mix of this ground and this ink.
    float off = 0.0f;
};

// Treats the colours as points in RGB space and projects the pixel, measured from the ground, onto
// the line from ground to ink. With black ground, white ink and pixel 0x808080, along / length is
// 128 / 255, so the amount is about 0.50 and the distance off the line is 0. Antialiased glyph
// edges lie near such a line.
Blend BlendOf(uint32_t pixel, uint32_t ground, uint32_t ink) {
    float d[3], p[3];
    float length = 0.0f, along = 0.0f;
    for (int c = 0; c < 3; ++c) {
        // The shifts are 16, 8 and 0, so the channels are taken as red, green, blue from a
        // 0xRRGGBB value.
        const int shift = 16 - 8 * c;
        const float g = static_cast<float>((ground >> shift) & 0xFF);
        d[c] = static_cast<float>((ink >> shift) & 0xFF) - g;
        p[c] = static_cast<float>((pixel >> shift) & 0xFF) - g;
        length += d[c] * d[c];
        along += d[c] * p[c];
    }
    Blend blend;
    // When ink and ground are the same colour there is no line to project on. The amount is then
    // 0, which avoids a division by zero, and the remaining distance is simply how far the pixel
    // is from the ground.
    blend.amount = length > 0 ? std::clamp(along / length, 0.0f, 1.0f) : 0.0f;
    float off = 0.0f;
    for (int c = 0; c < 3; ++c) off += (p[c] - blend.amount * d[c]) * (p[c] - blend.amount * d[c]);
    blend.off = std::sqrt(off);
    return blend;
}

// The pixels of a box that are glyph ink over `ground`, by the colour they were drawn in: each is
// counted for the ink colour whose blend with the ground it lies closest to.
struct InkCount {
    int text = 0;
    int accent = 0;
};

// The box is half open: right and bottom are not counted. The ground has to be the colour actually
// behind the glyphs, since every blend is measured from it.
InkCount CountInk(const test::Pixels& pixels, int left, int top, int right, int bottom, uint32_t ground, uint32_t text,
                  uint32_t accent) {
    InkCount count;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t pixel = test::Rgb(pixels.At(x, y));
            const Blend as_text = BlendOf(pixel, ground, text);
            const Blend as_accent = BlendOf(pixel, ground, accent);
            // A tie goes to the text colour. Both operands are named variables of one type, so the
            // reference binds to one of them without a copy, and the address comparison below
            // relies on that.
            const Blend& nearer = as_text.off <= as_accent.off ? as_text : as_accent;
            // Pixels with less than 40 % ink are skipped, because near the ground the blends
            // towards both inks look alike. Pixels more than 24 units off the nearer line are
            // neither ink and are skipped too.
            if (nearer.amount < 0.4f || nearer.off > 24.0f) continue;
            if (&nearer == &as_text) {
                ++count.text;
            } else {
                ++count.accent;
            }
        }
    }
    return count;
}

class TabDragTargetTest : public test::TabDragWindowTest {
protected:
    static std::string Action(const AppState& state) { return Narrow(state.drag_hint.action); }
    // Cuts the emphasized run out of the action text by the hint's own start and length, so a
    // check on the result tests both the position and the extent of the run. A length of 0 means
    // nothing is emphasized; a start past the end of the text would make substr throw.
    static std::string Emphasized(const AppState& state) {
        const DragHint& hint = state.drag_hint;
        if (hint.highlight_length == 0) return std::string();
        return Narrow(hint.action.substr(hint.highlight_start, hint.highlight_length));
    }

    // The pointer at the window's client point, then one update of the drag.
    static void PointAt(AppState& dragged, const AppState& over, POINT client) {
        // UpdateDrag is given no position, so the real cursor has to be moved before it is called.
        // The point is in client coordinates of the window pointed over, not of the dragged one.
        const POINT screen = ToScreen(over, client);
        // A failed assertion leaves only this helper: the calling test goes on, with the drag not
        // updated.
        ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
        UpdateDrag(dragged);
    }
};

TEST_F(TabDragTargetTest, TheStripTakesTheDropBetweenTabMiddlesAndWithinItsBands) {
    AppState* target = Window({L"A", L"B", L"C/1", L"D/1"}, kTargetRect, L"Work");
    ASSERT_NE(target, nullptr);
    // Hidden tabs still count in insertion positions. With C and D collapsed, a drop past B has
    // index 4, the end of the whole tab list, and not 2.
    target->tabs.groups[0].collapsed = true;
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    BeginDragOf(dragged);

    // Lays out and measures the strip anew on each call, so the same rows hold for both scales.
    // The assertions in here return from the lambda only, so a failed precondition at one scale
    // does not keep the other from being checked.
    const auto check = [&](const char* scale) {
        const std::vector<std::optional<RECT>> rects = StripRects(*target);
        ASSERT_EQ(rects.size(), 4u);
        ASSERT_TRUE(rects[0] && rects[1]);
        ASSERT_FALSE(rects[2] || rects[3]) << "the collapsed group's tabs have no rectangles";
        const float s = target->dpiScale > 0 ? target->dpiScale : 1.0f;
        const LONG tolerance = std::lround(12 * s);
        const LONG band = std::lround(138 * s);
        const RECT first = *rects[0];
        const RECT second = *rects[1];
        // The middle pixel itself belongs to the position after the tab: mid0 - 1 gives index 0
        // and mid0 gives index 1.
        const LONG mid0 = (first.left + first.right) / 2;
        const LONG mid1 = (second.left + second.right) / 2;
        const LONG y = (first.top + first.bottom) / 2;
        const LONG width = ClientWidth(*target);
        // These two preconditions keep the rows meaningful: the point just beyond the left
        // tolerance must still be inside the client area, and the caption band must begin right of
        // the last shown tab.
        ASSERT_GT(first.left, tolerance + 1) << "room left of the strip";
        ASSERT_LT(second.right, width - band) << "room right of the tabs";
        struct Row {
            const char* name;
            POINT client;
            bool taken;
            uint64_t index;
        };
        // Limits are tested in pairs one pixel apart, and the limit itself still counts as the
        // strip. At 100 % a point 12 pixels left of the first tab is taken and one 13 pixels left
        // is not. The index of a row that is not taken is a filler and is not compared.
        const Row rows[] = {
            {"left of the first tab's middle", {mid0 - 1, y}, true, 0},
            {"on the first tab's middle", {mid0, y}, true, 1},
            {"left of the second tab's middle", {mid1 - 1, y}, true, 1},
            {"past the last shown tab, its collapsed group hidden", {mid1, y}, true, 4},
            {"where the caption buttons' band begins", {width - band, y}, true, 4},
            {"inside the caption buttons' band", {width - band + 1, y}, false, 0},
            {"the tolerance left of the first tab", {first.left - tolerance, y}, true, 0},
            {"beyond the tolerance on the left", {first.left - tolerance - 1, y}, false, 0},
            {"the tolerance below the tabs", {mid0 - 1, first.bottom + tolerance}, true, 0},
            {"beyond the tolerance below", {mid0 - 1, first.bottom + tolerance + 1}, false, 0},
            {"above the tabs at the window's top edge", {mid1 - 1, 0}, true, 1},
        };
        // Panes are not allowed in these calls, so a point off the strip has nowhere else to go.
        // The hovered window is reported even then: hover_window says what is under the pointer,
        // window says whether a drop there is accepted.
        for (const Row& row : rows) {
            const TabDropTarget found = FindDropTarget(dragged, ToScreen(*target, row.client), false, 0);
            EXPECT_EQ(found.hover_window, target->hwnd) << scale << ": " << row.name;
            if (!row.taken) {
                EXPECT_EQ(found.window, nullptr) << scale << ": " << row.name;
                continue;
            }
            EXPECT_EQ(found.window, target->hwnd) << scale << ": " << row.name;
            EXPECT_EQ(found.kind, kDropIntoStrip) << scale << ": " << row.name;
            EXPECT_EQ(found.index, row.index) << scale << ": " << row.name;
        }
    };
    check("at 100 %");
    // At 150 % the bands grow to 18 and 207 pixels.
    target->dpiScale = 1.5f;
    // The scale is kept both in the window's state and in its renderer, so the two are changed
    // together. The check derives its expected bands from the state's value.
    target->renderer.SetDpiScale(1.5f);
    check("at 150 %");
}

// The drop targets lay the strip out from the title bar's part of the frame record alone; it must
// give the rectangles the whole record gives, which is what the frame draws.
TEST_F(TabDragTargetTest, TheTitleBarsRecordLaysTheStripOutAsTheWholeRecordDoes) {
    AppState* target = Window({L"P1", L"P2", L"A", L"B/1", L"C/1", L"D/2", L"E/2", L"F"}, kTargetRect, L"Work");
    ASSERT_NE(target, nullptr);
    target->tabs.tabs[0]->pinned = true;
    target->tabs.tabs[1]->pinned = true;
    target->tabs.groups[1].collapsed = true;
    target->tabs.active_tab = 2;
    SyncActiveTab(*target);
    // Turns each rectangle into text so that a mismatch is printed readably and a hidden tab shows
    // up as "none". Coordinates are therefore compared to the six decimals that std::to_string
    // writes.
    const auto rects = [&](const ui::WindowViewModel& vm) {
        std::vector<std::string> text;
        for (const std::optional<D2D1_RECT_F>& rect :
             ui::TabStripTabRects(target->renderer, vm, static_cast<float>(ClientWidth(*target)))) {
            text.push_back(rect ? std::to_string(rect->left) + "-" + std::to_string(rect->right) + "/" +
                                      std::to_string(rect->top) + "-" + std::to_string(rect->bottom)
                                : std::string("none"));
        }
        return text;
    };
    struct Row {
        const char* name;
        int32_t color;
        bool pinned_names;
    };
    const Row rows[] = {
        {"plain", -1, true},
        {"with the identity badge", 2, true},
        {"narrow pinned tabs", 2, false},
    };
    for (const Row& row : rows) {
        target->windowColor = row.color;
        target->settings.show_pinned_tab_names = row.pinned_names;
        const std::vector<std::string> whole = rects(BuildWindowViewModel(*target, false));
        EXPECT_EQ(rects(BuildTitleBarViewModel(*target)), whole) << row.name;
        // Guards against an empty success: two empty lists would also be equal. Exactly the two
        // tabs of the collapsed group must lack a rectangle.
        EXPECT_EQ(std::count(whole.begin(), whole.end(), "none"), 2) << row.name << ": the collapsed group";
    }
    // The last row of the loop is still in force here, so the window has colour 2 and the record
    // must carry the identity badge.
    const ui::WindowViewModel badge = BuildTitleBarViewModel(*target);
    EXPECT_TRUE(badge.has_window_identity) << "two windows, one with a colour";
    EXPECT_EQ(Narrow(badge.window_name), "Work");
    target->settings.show_pinned_tab_names = true;
    target->windowColor = -1;
}

TEST_F(TabDragTargetTest, OnlyShownWindowsOfTheProgramAreTargetsAndOthersHideThem) {
    AppState* target = Window({L"A", L"B"}, kTargetRect, L"Work");
    ASSERT_NE(target, nullptr);
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    BeginDragOf(dragged);
    const std::vector<std::optional<RECT>> rects = StripRects(*target);
    ASSERT_TRUE(rects[0]);
    const POINT on_strip = ToScreen(*target, POINT{rects[0]->left + 4, (rects[0]->top + rects[0]->bottom) / 2});
    // Establishes that this point is a valid target while nothing covers it; without that, the
    // null results below would prove nothing.
    ASSERT_EQ(FindDropTarget(dragged, on_strip, true, 0).window, target->hwnd);

    // A window of another kind over the strip is no target and hides the strip behind it.
    WNDCLASSW plain{};
    plain.lpfnWndProc = DefWindowProcW;
    plain.hInstance = GetModuleHandleW(nullptr);
    plain.lpszClassName = L"QuorlDragTestCover";
    RegisterClassW(&plain);
    // The 40 by 40 popup is centred on the tested point, from 20 pixels before it to 20 after it
    // on both axes. It is created visible but never takes the activation.
    const HWND cover = CreateWindowExW(WS_EX_NOACTIVATE, plain.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                                       on_strip.x - 20, on_strip.y - 20, 40, 40, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(cover, nullptr);
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The order of the two calls matters: the cover goes to the top first and the dragged window
    // then goes above it. The search has to look past the dragged window and stop at the cover.
    SetWindowPos(dragged.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TabDropTarget found = FindDropTarget(dragged, on_strip, true, 0);
    EXPECT_EQ(found.window, nullptr);
    EXPECT_EQ(found.hover_window, nullptr);
    DestroyWindow(cover);
    // With the cover destroyed the strip is a target again, so it was the cover alone that hid it.
    ASSERT_EQ(FindDropTarget(dragged, on_strip, true, 0).window, target->hwnd);

    // A hidden or minimized window is passed over.
    ShowWindow(target->hwnd, SW_HIDE);
    found = FindDropTarget(dragged, on_strip, true, 0);
    EXPECT_EQ(found.window, nullptr);
    EXPECT_EQ(found.hover_window, nullptr);
    ShowWindow(target->hwnd, SW_SHOWMINNOACTIVE);
    // A minimized window still has the WS_VISIBLE style, so this case is not already covered by
    // the hidden one.
    EXPECT_EQ(FindDropTarget(dragged, on_strip, true, 0).hover_window, nullptr);
    ShowWindow(target->hwnd, SW_SHOWNOACTIVATE);

    // Over the dragged window's own rectangle the window below it decides; over nothing there is
    // no target.
    RECT own{};
    GetWindowRect(dragged.hwnd, &own);
    // The point lies 10 pixels inside the lower left corner of the dragged window, with no other
    // window of the program beneath it. The dragged window must not be found as its own target.
    found = FindDropTarget(dragged, POINT{own.left + 10, own.bottom - 10}, true, 0);
    EXPECT_EQ(found.window, nullptr);
    EXPECT_EQ(found.hover_window, nullptr);
}

TEST_F(TabDragTargetTest, OverAStripTheCardNamesTheTabNumberAndTheWindowTurnsInvisible) {
    AppState* target = Window({L"A", L"B", L"C"}, kTargetRect, L"Work");
    ASSERT_NE(target, nullptr);
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    BeginDragOf(dragged);
    const std::vector<std::optional<RECT>> rects = StripRects(*target);
    ASSERT_TRUE(rects[0]);
    const RECT first = *rects[0];

    PointAt(dragged, *target, POINT{(first.left + first.right) / 2 + 1, (first.top + first.bottom) / 2});
    // A reference to the process-wide drag state, not a snapshot: the checks further down read
    // what later updates have written to it.
    const TabDragState& drag = ProcessTabDrag();
    EXPECT_EQ(drag.drop_target.window, target->hwnd);
    EXPECT_EQ(drag.drop_target.index, 1u);
    // One pixel right of the first tab's middle gives insertion position 1. Positions count from 0
    // and the card counts from 1, hence "tab 2". The window's own copy is signed because -1 stands
    // for no marker.
    EXPECT_EQ(target->drop_insert_index, 1);
    EXPECT_FALSE(target->drop_on_panes);
    EXPECT_EQ(drag.hint_window, target->hwnd);
    const DragHint& hint = target->drag_hint;
    EXPECT_TRUE(hint.visible);
    EXPECT_EQ(Narrow(hint.title), "Only");
    EXPECT_EQ(hint.pane_count, 1u);
    EXPECT_EQ(Action(*target), "Into “Work” as tab 2");
    EXPECT_EQ(Emphasized(*target), "2");
    EXPECT_TRUE(target->drag_hint_note.empty());
    // Opacity 0 still leaves the window layered. Only once the pointer is off the program's
    // windows is the layered style taken away, as checked below.
    EXPECT_EQ(Alpha(dragged.hwnd), 0) << "over the program's windows only the card shows the tab";

    // What the window draws comes from these members.
    const ui::WindowViewModel vm = BuildWindowViewModel(*target, false);
    EXPECT_EQ(vm.tab_insert_index, 1);
    EXPECT_FALSE(vm.pane_drop_zones_visible);
    EXPECT_TRUE(vm.tab_drag_ghost.visible);
    EXPECT_EQ(Narrow(vm.tab_drag_ghost.title), "Only");
    EXPECT_EQ(Narrow(vm.tab_drag_ghost.path), "Into “Work” as tab 2");
    // "Into “Work” as tab " is 19 characters long, each curly quote counting as one, so the
    // emphasized "2" starts at offset 19.
    EXPECT_EQ(vm.tab_drag_ghost.match_start, 19u);
    EXPECT_EQ(vm.tab_drag_ghost.match_length, 1u);

    // Off every window: no target, no card, the window seen again.
    ASSERT_TRUE(SetCursorPos(20, 1060));
    UpdateDrag(dragged);
    EXPECT_EQ(drag.drop_target.window, nullptr);
    EXPECT_EQ(target->drop_insert_index, -1);
    EXPECT_FALSE(target->drag_hint.visible);
    EXPECT_EQ(drag.hint_window, nullptr);
    EXPECT_FALSE(Layered(dragged.hwnd));

    // A window that is not the dragged one is not updated.
    PointAt(*target, *target, POINT{first.left + 2, (first.top + first.bottom) / 2});
    // The pointer is now over a strip, which would be a target for the real dragged window. The
    // target is still the empty one of the step before, so the call changed nothing.
    EXPECT_EQ(drag.drop_target.window, nullptr);
}

TEST_F(TabDragTargetTest, ALeftEdgeDropOnOnePaneNamesTheLeftPaneEmphasized) {
    AppState* target = Window({L"A"}, kTargetRect, L"Work");
    ASSERT_NE(target, nullptr);
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    BeginDragOf(dragged);
    const app::LayoutRect panes = ClientPanesRect(*target);
    // Six pixels inside the left edge of the panes and halfway down, which is close enough to the
    // edge to ask for a split.
    PointAt(dragged, *target, POINT{std::lround(panes.left) + 6, std::lround((panes.top + panes.bottom) / 2)});

    const TabDropTarget& found = ProcessTabDrag().drop_target;
    ASSERT_EQ(found.window, target->hwnd);
    EXPECT_EQ(found.kind, app::kDropLeft);
    // Compares addresses: the plan must refer to the very pane object held by the target's tab.
    EXPECT_EQ(found.plan.target_pane, target->tabs.tabs[0]->panes[0].get());
    EXPECT_EQ(found.plan.zone, static_cast<uint32_t>(app::kDropLeft));
    ASSERT_EQ(found.preview.size(), 1u);
    const app::LayoutRect& left = found.preview[0];
    EXPECT_EQ(left.left, panes.left);
    // The extra pixel leaves room for rounding where the halves meet.
    EXPECT_LT(left.right, (panes.left + panes.right) / 2 + 1) << "the left half or less";
    EXPECT_EQ(left.top, panes.top);
    EXPECT_EQ(left.bottom, panes.bottom);
    EXPECT_EQ(target->drop_insert_index, -1);
    EXPECT_TRUE(target->drop_on_panes);
    EXPECT_FALSE(target->drop_as_new_tab);
    EXPECT_EQ(target->drop_preview, found.preview);
    EXPECT_EQ(Action(*target), "As the left pane of the current tab in “Work”");
    EXPECT_EQ(Emphasized(*target), "left");
    EXPECT_TRUE(target->drag_hint_note.empty());

    const ui::WindowViewModel vm = BuildWindowViewModel(*target, false);
    EXPECT_TRUE(vm.pane_drop_zones_visible);
    // False for a split and true for a new tab, as the test of the refused split shows; the
    // drawing code gets this flag besides the rectangles.
    EXPECT_FALSE(vm.pane_drop_zone_kind);
    ASSERT_EQ(vm.pane_drop_zones.size(), 1u);
    EXPECT_EQ(vm.pane_drop_zones[0].right, left.right);
    EXPECT_EQ(Narrow(vm.tab_drag_ghost.hint), "");

    // The frame tints the preview and outlines it in the accent colour; the other half stays as it is.
    {
        // Declared before the directory and the frame, so it is destroyed after them and COM stays
        // initialised as long as they exist.
        test::ComApartment com;
        const test::TempDir dir;
        const test::Pixels frame = test::DrawnFrame(*target, dir.Child(L"left-preview.png"));
        ASSERT_FALSE(frame.Empty());
        const D2D1_COLOR_F window_accent{target->accentColor.r, target->accentColor.g, target->accentColor.b,
                                         target->accentColor.a};
        // The expected colour is built from the window's own dark flag and accent, so it follows
        // whatever theme the window has.
        const uint32_t accent = RgbOf(ui::ThemeColour(ui::BuildTheme(target->dark, window_accent), 23));
        // Above the pointer, whose card lies over the preview's middle.
        const int y = static_cast<int>(left.top + (left.bottom - left.top) / 4);
        EXPECT_TRUE(test::NearRgb(frame.At(static_cast<int>(left.left) + 1, y), accent, 40))
            << std::hex << frame.At(static_cast<int>(left.left) + 1, y) << " the outline";
        EXPECT_TRUE(test::NearRgb(frame.At(static_cast<int>(left.right) - 2, y), accent, 40)) << "its right edge";
        // The tolerance is wider than in the two checks above, 60 instead of 40. For a check that
        // a colour is absent, a wider tolerance is the stricter one.
        EXPECT_FALSE(test::NearRgb(frame.At(static_cast<int>(left.right) + 20, y), accent, 60)) << "right of it";
    }

    // The right edge names the right pane.
    PointAt(dragged, *target, POINT{std::lround(panes.right) - 6, std::lround((panes.top + panes.bottom) / 2)});
    EXPECT_EQ(ProcessTabDrag().drop_target.kind, app::kDropRight);
    EXPECT_EQ(Action(*target), "As the right pane of the current tab in “Work”");
    EXPECT_EQ(Emphasized(*target), "right");

    // Without panes allowed (more than one tab dragged) the panes are no target.
    Fill(dragged, {L"One", L"Two"});
    // The same point was accepted at the start of the test, so the number of dragged tabs is the
    // only thing that can make the difference.
    PointAt(dragged, *target, POINT{std::lround(panes.left) + 6, std::lround((panes.top + panes.bottom) / 2)});
    EXPECT_EQ(ProcessTabDrag().drop_target.window, nullptr);
    EXPECT_FALSE(target->drop_on_panes);
}

TEST_F(TabDragTargetTest, WhereNoSplitIsPossibleTheTabGoesInAsANewTabWithTheReason) {
    AppState* target = Window({L"A", L"B"}, kTargetRect, L"Work");
    ASSERT_NE(target, nullptr);
    // Four panes is the case in which the target's tab refuses another one. The tab list and the
    // active index are set directly, so SyncActiveTab comes after both and before the drag looks
    // at the window.
    target->tabs.tabs[0] = Tab(L"Four", 4);
    target->tabs.active_tab = 0;
    SyncActiveTab(*target);
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    BeginDragOf(dragged);
    const app::LayoutRect panes = ClientPanesRect(*target);
    // Near the left edge, where a split would be offered if the tab had room, so the new tab is a
    // fallback and not what the position asks for.
    const POINT edge{std::lround(panes.left) + 6, std::lround(panes.top + (panes.bottom - panes.top) / 4)};

    PointAt(dragged, *target, edge);
    TabDropTarget found = ProcessTabDrag().drop_target;
    ASSERT_EQ(found.window, target->hwnd);
    EXPECT_EQ(found.kind, kDropAsNewTab);
    EXPECT_EQ(found.index, 1u) << "after the active tab";
    // The status selects the note on the card. This test meets 1 for a tab that is full, 2 for a
    // dragged page that cannot split, and 0 where a split is possible.
    EXPECT_EQ(found.split_status, 1);
    // A new tab would fill the whole panes area, so the preview is that one rectangle and not a
    // half.
    EXPECT_EQ(found.preview, std::vector<app::LayoutRect>{panes});
    EXPECT_TRUE(target->drop_on_panes);
    EXPECT_TRUE(target->drop_as_new_tab);
    EXPECT_EQ(Action(*target), "As a new tab in “Work”");
    EXPECT_EQ(Emphasized(*target), "");
    EXPECT_EQ(Narrow(target->drag_hint_note), "The current tab already has 4 panes");
    EXPECT_TRUE(BuildWindowViewModel(*target, false).pane_drop_zone_kind);

    // A dragged settings page never splits a tab.
    target->tabs.tabs[0] = Tab(L"One");
    SyncActiveTab(*target);
    dragged.tabs.tabs[0]->panes[0]->path = L"quorl:settings";
    PointAt(dragged, *target, edge);
    // The drag's target is the same place as before, so it is kept as it was; the card shows the
    // new reason.
    found = FindDropTarget(dragged, ToScreen(*target, edge), true, 0);
    EXPECT_EQ(found.kind, kDropAsNewTab);
    EXPECT_EQ(found.split_status, 2);
    EXPECT_EQ(Narrow(target->drag_hint_note), "Can't split here, only a new tab");

    // A new-tab target that could split asks for an edge.
    DragHint hint;
    std::wstring note;
    TabDropTarget could;
    could.window = target->hwnd;
    could.kind = kDropAsNewTab;
    could.split_status = 0;
    // Only the two output arguments are filled, so the texts can be checked without a pointer or a
    // drag. The window still has to be a real one, because its name appears in the action text.
    SetDragHintTexts(could, hint, note);
    EXPECT_EQ(Narrow(hint.action), "As a new tab in “Work”");
    EXPECT_EQ(Narrow(note), "Drag to an edge to split");
}

TEST_F(TabDragTargetTest, OverTheSourcesPanesTheDropArmsOnlyAfterARestOf150Ms) {
    AppState* source = Window({L"A", L"B"}, kTargetRect, L"Work");
    ASSERT_NE(source, nullptr);
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    BeginDragOf(dragged, source->hwnd);
    const POINT rest = ToScreen(*source, InPanes(*source, 0.02f, 0.5f));
    const TabDragState& drag = ProcessTabDrag();

    // The last argument is the time in milliseconds, so the rest is tested without waiting. It
    // begins at 1000; at 1149 only 149 ms have passed and the drop is refused, at 1150 the full
    // 150 ms have passed and it is accepted.
    TabDropTarget found = FindDropTarget(dragged, rest, true, 1000);
    EXPECT_EQ(found.window, nullptr);
    EXPECT_TRUE(found.rest_here);
    // The window is reported as hovered although it is not a target yet, which lets the card
    // appear there and ask for the rest.
    EXPECT_EQ(found.hover_window, source->hwnd);
    EXPECT_EQ(drag.dwell_window, source->hwnd);
    EXPECT_EQ(drag.dwell_start, 1000u);
    found = FindDropTarget(dragged, rest, true, 1149);
    EXPECT_EQ(found.window, nullptr) << "149 ms at rest";
    EXPECT_TRUE(found.rest_here);
    found = FindDropTarget(dragged, rest, true, 1150);
    EXPECT_EQ(found.window, source->hwnd) << "150 ms at rest";
    EXPECT_EQ(found.kind, app::kDropLeft);
    EXPECT_FALSE(found.rest_here);
    // Armed, it stays armed while the pointer moves over the window.
    found = FindDropTarget(dragged, ToScreen(*source, InPanes(*source, 0.98f, 0.5f)), true, 1160);
    // The pointer has crossed to the other side only 10 ms later. Once armed, the distance moved
    // no longer matters, and the target simply follows the pointer to the right edge.
    EXPECT_EQ(found.window, source->hwnd);
    EXPECT_EQ(found.kind, app::kDropRight);

    // A strip target ends the rest; the next rest starts anew, and a pointer that moves more than
    // twice the drag distance starts it again.
    const std::vector<std::optional<RECT>> rects = StripRects(*source);
    ASSERT_TRUE(rects[0]);
    found = FindDropTarget(dragged, ToScreen(*source, POINT{rects[0]->left + 2, rects[0]->top + 2}), true, 1200);
    EXPECT_EQ(found.kind, kDropIntoStrip);
    EXPECT_EQ(drag.dwell_window, nullptr);
    EXPECT_FALSE(drag.dwell_armed);
    // The earlier arming does not carry over: after the strip, the same point has to be rested on
    // again from 5000 on.
    EXPECT_EQ(FindDropTarget(dragged, rest, true, 5000).window, nullptr);
    // One pixel more than the distance allowed, so the rest restarts at 5200 even though 200 ms
    // have passed since 5000.
    const POINT moved{rest.x, rest.y + 2 * GetSystemMetrics(SM_CYDRAG) + 1};
    EXPECT_EQ(FindDropTarget(dragged, moved, true, 5200).window, nullptr) << "moved: a new rest";
    EXPECT_EQ(drag.dwell_start, 5200u);
    // Exactly the distance allowed from where the new rest began, so the start stays at 5200: 5349
    // is 149 ms and is refused, 5350 is 150 ms and arms the drop.
    const POINT nudged{moved.x + 2 * GetSystemMetrics(SM_CXDRAG), moved.y};
    EXPECT_EQ(FindDropTarget(dragged, nudged, true, 5349).window, nullptr);
    EXPECT_EQ(FindDropTarget(dragged, nudged, true, 5350).window, source->hwnd) << "within the rest's distance";

    // While it waits, the card offers a new window and asks for the rest.
    CancelDwell();
    ASSERT_TRUE(SetCursorPos(rest.x, rest.y));
    // From here on the real clock counts, which is why the rest with made-up times was cancelled
    // first. The time is read before the update that starts the rest, so the span measured at the
    // end cannot come out shorter than the rest itself.
    const uint64_t started = GetTickCount64();
    UpdateDrag(dragged);
    EXPECT_EQ(drag.drop_target.window, nullptr);
    EXPECT_EQ(Action(*source), "Release for a new window");
    EXPECT_EQ(Narrow(source->drag_hint_note), "Rest here to drop into “Work”");
    EXPECT_FALSE(source->drop_on_panes);
    // The rest's timer looks again by itself and arms the drop.
    ASSERT_TRUE(test::PumpMessagesUntil([&] { return drag.drop_target.window == source->hwnd; }, 5000));
    // Messages were pumped without moving the pointer or calling UpdateDrag again, so the arming
    // came from the timer. The 5000 ms above is only a limit for failure.
    EXPECT_GE(GetTickCount64() - started, kDwellMs);
    EXPECT_TRUE(source->drop_on_panes);
    EXPECT_EQ(Action(*source), "As the left pane of the current tab in “Work”");
    EXPECT_TRUE(source->drag_hint_note.empty());
}

TEST_F(TabDragTargetTest, EachWindowsMarkerFollowsTheDragsTarget) {
    AppState* x = Window({L"A", L"B", L"C"}, kTargetRect, L"X");
    AppState* y = Window({L"D"}, kOtherRect, L"Y");
    AppState* z = Window({L"E"}, kDraggedRect, L"Z");
    ASSERT_TRUE(x && y && z);
    // Writes each window's marker as insertion index, P or - for a drop on the panes, and the
    // number of preview rectangles, in the order x, y, z. "-1P1" is a window with no insertion
    // line and one previewed rectangle.
    const auto markers = [&] {
        std::string text;
        for (const AppState* state : {x, y, z}) {
            if (!text.empty()) text += " ";
            text += std::to_string(state->drop_insert_index) + (state->drop_on_panes ? "P" : "-") +
                    std::to_string(state->drop_preview.size());
        }
        return text;
    };
    // The targets are built by hand and given straight to SetDropTarget, so neither the pointer
    // nor the window positions play a part. The kind is left at its default, which is shown as an
    // insertion in the strip.
    TabDropTarget strip;
    strip.window = x->hwnd;
    strip.index = 2;
    SetDropTarget(strip);
    EXPECT_EQ(markers(), "2-0 -1-0 -1-0");
    strip.index = 3;
    SetDropTarget(strip);
    EXPECT_EQ(markers(), "3-0 -1-0 -1-0") << "another position in the same window";

    TabDropTarget new_tab;
    new_tab.window = y->hwnd;
    new_tab.kind = kDropAsNewTab;
    new_tab.preview = {app::LayoutRect{10, 20, 300, 400}};
    SetDropTarget(new_tab);
    // Moving the target to another window must also clear the marker of the one before, so all
    // three windows are compared each time.
    EXPECT_EQ(markers(), "-1-0 -1P1 -1-0");
    EXPECT_TRUE(y->drop_as_new_tab);

    TabDropTarget split;
    split.window = z->hwnd;
    split.kind = app::kDropBottom;
    split.preview = {app::LayoutRect{10, 200, 300, 400}, app::LayoutRect{300, 200, 600, 400}};
    SetDropTarget(split);
    EXPECT_EQ(markers(), "-1-0 -1-0 -1P2");
    EXPECT_FALSE(z->drop_as_new_tab);
    // Window, kind and number of rectangles stay the same and only one edge moves, from 600 to
    // 500. A comparison of targets that left out the preview would miss this and keep the old
    // outline.
    split.preview[1].right = 500;
    SetDropTarget(split);
    EXPECT_EQ(z->drop_preview[1].right, 500.0f) << "a changed preview is shown";

    // A window no longer shown by the target keeps no marker; no target clears every one.
    SetDropTarget(strip);
    EXPECT_EQ(markers(), "3-0 -1-0 -1-0");
    SetDropTarget(TabDropTarget{});
    EXPECT_EQ(markers(), "-1-0 -1-0 -1-0");
    EXPECT_EQ(BuildWindowViewModel(*x, false).tab_insert_index, -1);
}

TEST_F(TabDragTargetTest, TheCardMovesToTheWindowUnderThePointer) {
    AppState* x = Window({L"A", L"B"}, kTargetRect, L"X");
    AppState* y = Window({L"C"}, kOtherRect, L"Y");
    ASSERT_TRUE(x && y);
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    dragged.tabs.tabs[0]->title = L"Reports";
    BeginDragOf(dragged);
    const std::vector<std::optional<RECT>> in_x = StripRects(*x);
    const std::vector<std::optional<RECT>> in_y = StripRects(*y);
    ASSERT_TRUE(in_x[0] && in_y[0]);
    PointAt(dragged, *x, POINT{in_x[0]->left + 2, in_x[0]->top + 4});
    EXPECT_TRUE(x->drag_hint.visible);
    EXPECT_EQ(Narrow(x->drag_hint.title), "Reports") << "the tab's own title";
    EXPECT_EQ(Action(*x), "Into “X” as tab 1");
    // Two pixels inside the right edge is past the tab's middle, so the drop goes after it: index
    // 1, shown as tab 2. The point in the other window was left of the middle and gave tab 1.
    PointAt(dragged, *y, POINT{in_y[0]->right - 2, in_y[0]->top + 4});
    EXPECT_FALSE(x->drag_hint.visible);
    EXPECT_TRUE(x->drag_hint.action.empty());
    EXPECT_TRUE(y->drag_hint.visible);
    EXPECT_EQ(Action(*y), "Into “Y” as tab 2");
    EXPECT_EQ(ProcessTabDrag().hint_window, y->hwnd);
    // The card's point is the pointer in the window's client coordinates.
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(y->hwnd, &cursor);
    EXPECT_EQ(y->drag_hint.x, static_cast<float>(cursor.x));
    EXPECT_EQ(y->drag_hint.y, static_cast<float>(cursor.y));

    // A tab of two panes is named by its focused pane and counts both.
    dragged.tabs.tabs[0] = Tab(L"Pair", 2);
    PointAt(dragged, *y, POINT{in_y[0]->right - 2, in_y[0]->top + 4});
    // The pointer has not moved and the target is the same, yet title and pane count are new: the
    // card is refreshed on an update even if the target is not.
    EXPECT_EQ(Narrow(y->drag_hint.title), "Pair");
    EXPECT_EQ(y->drag_hint.pane_count, 2u);

    ClearDragHint();
    EXPECT_FALSE(y->drag_hint.visible);
    EXPECT_EQ(ProcessTabDrag().hint_window, nullptr);
}

TEST_F(TabDragTargetTest, OnlyAnOpacityBelowFullMakesTheWindowLayered) {
    const HWND window = first_->hwnd;
    Place(*first_, kDraggedRect);
    ASSERT_FALSE(Layered(window));
    SetWindowAlpha(window, kMovedWindowAlpha);
    EXPECT_EQ(Alpha(window), 97);
    // Setting the same opacity twice must change nothing.
    SetWindowAlpha(window, kMovedWindowAlpha);
    EXPECT_EQ(Alpha(window), 97);
    // Fully transparent is still an opacity below full, so the window stays layered. Only 255
    // removes the style, and setting 255 again on a plain window is harmless.
    SetWindowAlpha(window, 0);
    EXPECT_EQ(Alpha(window), 0);
    SetWindowAlpha(window, 255);
    EXPECT_FALSE(Layered(window));
    SetWindowAlpha(window, 255);
    EXPECT_FALSE(Layered(window));
}

TEST_F(TabDragTargetTest, TheEscapeHookMarksTheDragOnlyForEscGoingDown) {
    Place(*first_, kDraggedRect);
    SetForegroundWindow(first_->hwnd);
    SetFocus(first_->hwnd);
    Pump();
    // Synthesised keys go to the foreground window. Without the foreground the waits below could
    // only run into their deadline, so the test is skipped instead of failing.
    if (GetForegroundWindow() != first_->hwnd) GTEST_SKIP() << "Wine did not give the window the foreground";
    InstallEscapeHook();
    ASSERT_TRUE(ProcessTabDrag().keyboard_hook);
    // Handles messages until one of them is a key going up; whether it came in time.
    const auto until_key_up = [](WORD key) {
        // Messages have to be retrieved for the key messages to arrive and the keyboard hook to
        // run. The queue is emptied completely before each wait, and a wait lasts at most 50 ms or
        // the time left until the deadline, whichever is shorter.
        const ULONGLONG deadline = GetTickCount64() + 5000;
        for (;;) {
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                const bool seen = message.message == WM_KEYUP && message.wParam == key;
                DispatchMessageW(&message);
                if (seen) return true;
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                                      QS_ALLINPUT);
        }
    };
    // Another key goes first, while the mark is still unset, to show that the hook tells keys
    // apart. A key's release comes after its press, so once the release is seen the hook has had
    // its chance to react to the press.
    test::PressKey(VK_CONTROL);
    ASSERT_TRUE(until_key_up(VK_CONTROL));
    EXPECT_FALSE(ProcessTabDrag().escape_pressed) << "another key";
    test::PressKey(VK_ESCAPE);
    ASSERT_TRUE(until_key_up(VK_ESCAPE));
    EXPECT_TRUE(ProcessTabDrag().escape_pressed);
    RemoveEscapeHook();
    EXPECT_FALSE(ProcessTabDrag().keyboard_hook);
}

// The target window's frame while a tab is dragged over its strip: the insertion line between its
// first and second tab, and the card with the tab number in the accent colour.
TEST_F(TabDragTargetTest, AFrameOfTheTargetMidDragShowsTheInsertionLineAndTheCard) {
    test::ComApartment com;
    AppState* target = Window({L"Alpha", L"Beta", L"Gamma"}, kTargetRect, L"Work");
    ASSERT_NE(target, nullptr);
    AppState& dragged = Dragged({L"Only"}, kDraggedRect);
    BeginDragOf(dragged);
    const std::vector<std::optional<RECT>> rects = StripRects(*target);
    ASSERT_TRUE(rects[0] && rects[1]);
    const RECT first = *rects[0];
    const RECT second = *rects[1];
    // Right of the first tab's middle and 40 px into the second tab, so that the card beside the
    // pointer leaves the line between them free.
    const POINT pointer{second.left + 40, (second.top + second.bottom) / 2};
    // The pointer must stay left of the second tab's middle, or the insertion position would be 2
    // and the line would stand in another gap.
    ASSERT_LT(pointer.x, (second.left + second.right) / 2);
    PointAt(dragged, *target, pointer);
    ASSERT_EQ(target->drop_insert_index, 1);
    ASSERT_EQ(Action(*target), "Into “Work” as tab 2");

    const test::TempDir dir;
    const test::Pixels frame = test::DrawnFrame(*target, dir.Child(L"mid-drag.png"));
    ASSERT_FALSE(frame.Empty());
    // The theme the frame was drawn with.
    const D2D1_COLOR_F window_accent{target->accentColor.r, target->accentColor.g, target->accentColor.b,
                                     target->accentColor.a};
    const ui::Theme theme = ui::BuildTheme(target->dark, window_accent);
    const ui::CardColors colours = ui::MakeCardColors(theme, target->renderer.highContrast);
    const uint32_t accent = RgbOf(ui::ThemeColour(theme, 23));
    // Counts pixels near one colour in a half-open box; each match adds 1 because the bool
    // converts to an int.
    const auto count_near = [](const test::Pixels& pixels, int left, int top, int right, int bottom, uint32_t colour) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) count += test::NearRgb(pixels.At(x, y), colour, 40);
        }
        return count;
    };

    // The line stands in the gap between the two tabs, over the middle of the tabs' height; the same
    // frame without a target has none.
    const int line_x = (first.right + second.left) / 2;
    const int middle_y = (first.top + first.bottom) / 2;
    // The box is 7 pixels wide and 5 high, 35 in all. At least 8 must be near the accent, which is
    // more than a single column of 5 could supply.
    EXPECT_GE(count_near(frame, line_x - 3, middle_y - 2, line_x + 4, middle_y + 3, accent), 8)
        << "the insertion line at x " << line_x;

    // The card below and right of the pointer: "Into “Work” as tab " in the text colour, then "2"
    // in the accent colour.
    ui::Compositor& compositor = target->compositor;
    const float s = target->renderer.scale;
    // The trailing space belongs to the measured prefix, so the number starts right where this
    // width ends.
    const float prefix_width = ui::CachedTextWidth(&compositor, compositor.bodyFormat.Get(), L"Into “Work” as tab ");
    const float number_width = ui::CachedTextWidth(&compositor, compositor.bodyFormat.Get(), L"2");
    ASSERT_GT(prefix_width, 0.0f);
    ASSERT_GT(number_width, 0.0f);
    RECT client{};
    GetClientRect(target->hwnd, &client);
    const D2D1_RECT_F bounds{0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom)};
    // Works out the card's place with the layout function itself, from the same pointer and the
    // measured text width, so the boxes below can be laid over the right part of the frame.
    const D2D1_RECT_F card = ui::LayoutDropHint(bounds, static_cast<float>(pointer.x), static_cast<float>(pointer.y),
                                                prefix_width + number_width, false, 0.0f, s);
    const uint32_t fill = RgbOf(colours.fill);
    const int top = static_cast<int>(card.top);
    const int text_left = static_cast<int>(card.left + 14 * s);
    // Seven pixels in from the left lies before the text, which at 100 % starts 14 pixels in, so
    // the bare fill is seen here. It must match, as the ink counts below take this colour as their
    // ground.
    EXPECT_TRUE(test::NearRgb(frame.At(static_cast<int>(card.left) + 7, top + 14), fill, 8))
        << std::hex << frame.At(static_cast<int>(card.left) + 7, top + 14) << " the card's fill";
    // The box ends one pixel short of the prefix's width to keep the edge of the accent-coloured
    // number out of the count.
    const InkCount prefix = CountInk(frame, text_left, top + 4, text_left + static_cast<int>(prefix_width) - 1, top + 24,
                                     fill, RgbOf(colours.text), RgbOf(colours.accent));
    EXPECT_GT(prefix.text, 40) << "the prefix is written in the text colour";
    // Allows about one stray pixel in twenty, since blended edges can come out nearer to the
    // accent: with 100 text pixels, up to 5 accent pixels pass.
    EXPECT_LT(prefix.accent, prefix.text / 20 + 1) << "the prefix is not emphasized";
    const int number_left = text_left + static_cast<int>(prefix_width);
    const InkCount number = CountInk(frame, number_left, top + 4, number_left + static_cast<int>(number_width) + 2,
                                     top + 24, fill, RgbOf(colours.text), RgbOf(colours.accent));
    EXPECT_GT(number.accent, 4) << "the tab number in the accent colour";
    // A minimum count alone could come from stray edge pixels, so the accent must also outnumber
    // the text colour within the number's box.
    EXPECT_GT(number.accent, number.text) << "the tab number in the accent colour";

    // Without a target the gap shows no line and the card is gone.
    SetDropTarget(TabDropTarget{});
    // The marker and the card are cleared by separate calls; leaving out either one would leave
    // its part in the next frame.
    ClearDragHint();
    const test::Pixels after = test::DrawnFrame(*target, dir.Child(L"after-drag.png"));
    ASSERT_FALSE(after.Empty());
    EXPECT_EQ(count_near(after, line_x - 3, middle_y - 2, line_x + 4, middle_y + 3, accent), 0) << "no line";
    // Looks at the same box where the number stood. One accent-like pixel is tolerated here,
    // because whatever the window draws beneath the card is now measured against the card's fill.
    EXPECT_LE(CountInk(after, number_left, top + 4, number_left + static_cast<int>(number_width) + 2, top + 24, fill,
                       RgbOf(colours.text), RgbOf(colours.accent))
                  .accent,
              1)
        << "no emphasized number without the card";
}

}  // namespace
}  // namespace quorl
