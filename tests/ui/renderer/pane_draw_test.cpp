// The pane drawing pass drawn into a real window and read back: the header band with its title and
// view buttons, the borders of active, second and other panes, the splitters with their swap
// buttons, a row's status chip, the thin scroll thumb, the details column header and the info strip;
// with the geometry queries that need text measurement (the rename box, the name under a point).
// Frames are drawn at scale 1 with animations off, in a theme whose slots have colours of their own.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/chrome_canvas.h"
#include "tests/ui/rect_checks.h"
#include "ui/view_model/empty_state_layout.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/hit_test/pane_hit_test.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/pane_strips.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

// At scale 1 one layout unit is one pixel, so these sizes and the rectangles below index straight
// into the pixels read back. The panes leave a 20 pixel gap between x 390 and 410 for the
// splitter.
constexpr int kPaneDrawWidth = 800;
constexpr int kPaneDrawHeight = 480;
constexpr D2D1_RECT_F kLeftPane{10, 10, 390, 470};
constexpr D2D1_RECT_F kRightPane{410, 10, 790, 470};

// Splits 0xRRGGBB into channels from 0 to 1 with alpha fixed at 1, so a slot filled this way reads
// back as the same number instead of a mix with what lies under it.
D2D1_COLOR_F Opaque(uint32_t rgb) {
    return D2D1_COLOR_F{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
}

using quorl::test::ToRgb;

// `top` at alpha `a` over the opaque `under`, as 0xRRGGBB.
uint32_t PaneDrawOver(uint32_t top, float a, uint32_t under) {
    // Each channel is blended and rounded on its own. The accent 0x0078D4 at 0.14 over white gives
    // red 219.3, green 236.1 and blue 248.98, so 0xDBECF9.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float t = static_cast<float>((top >> shift) & 0xFF);
        const float u = static_cast<float>((under >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::lround(t * a + u * (1 - a))) << shift;
    }
    return out;
}

// The largest difference in a single channel, from 0 to 255, not a sum over the three. White
// against kBackground is 14, set by blue (0xFF against 0xF1), so checks that must tell those two
// apart need a margin below 14.
int Distance(uint32_t p, uint32_t rgb) {
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        d = std::max(d, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)));
    }
    return d;
}

// Pixels of the rectangle that differ from `ground` by more than `margin`.
int PaneDrawInkIn(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t ground, int margin = 40) {
    // The edges are truncated to whole pixels, and the right and bottom ones are excluded: a
    // rectangle from 10.7 to 20.7 covers columns 10 to 19. Nothing is clipped here, so callers
    // keep their rectangles inside the canvas.
    int count = 0;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            count += Distance(test::Rgb(p.At(x, y)), ground) > margin;
        }
    }
    return count;
}

// The smallest distance to `rgb` of any pixel in the rectangle.
int PaneDrawBestMatch(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t rgb) {
    // 255 is the largest distance there is, so an empty rectangle reports no match at all: a check
    // for a colour being present then fails, but a check for it being absent passes.
    int best = 255;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            best = std::min(best, Distance(test::Rgb(p.At(x, y)), rgb));
        }
    }
    return best;
}

// The rightmost column of the rectangle holding ink, -1 for none.
int InkRight(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t ground) {
    // Walks the columns from the right and stops at the first one with a pixel more than 40 from
    // the ground, the same limit as the default margin of PaneDrawInkIn.
    for (int x = static_cast<int>(r.right) - 1; x >= static_cast<int>(r.left); --x) {
        for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
            if (Distance(test::Rgb(p.At(x, y)), ground) > 40) return x;
        }
    }
    return -1;
}

// The slots the pass uses, each a colour of its own so that a pixel tells which slot drew it.
constexpr uint32_t kBackground = 0xF3F5F1;
// Black and the accent both have no red, which the fading test relies on to read the alpha of
// either from the red channel. Keep that if these colours change.
constexpr uint32_t kText = 0x000000;
// Lies 144 from black in each channel, far enough that primary and secondary text stay apart even
// with the wide tolerances used for antialiased glyphs.
constexpr uint32_t kSecondary = 0x909090;
constexpr uint32_t kSurface = 0xFFFFFF;
constexpr uint32_t kAccent = 0x0078D4;
constexpr uint32_t kBorder = 0xE00000;
// Full red with no blue. The column header test recognises a divider by those two channels against
// kHeaderFill, whose blue is 0xC0.
constexpr uint32_t kDivider = 0xFF8000;
constexpr uint32_t kSwapHover = 0x00C000;
constexpr uint32_t kHeaderFill = 0xFFF0C0;
constexpr uint32_t kThumb = 0xFF00FF;

// Starts from a built theme so that the slots not overridden hold usable values. One of them,
// hoverFill, is read back from theme_ by the tests rather than having a constant here.
Theme PassTheme() {
    Theme theme = BuildTheme(false, Opaque(kAccent));
    theme.background = Opaque(kBackground);
    theme.text = Opaque(kText);
    theme.textSecondary = Opaque(kSecondary);
    theme.cardBackground = Opaque(kSurface);
    theme.accent = Opaque(kAccent);
    theme.border = Opaque(kBorder);
    theme.divider = Opaque(kDivider);
    theme.controlFillHover = Opaque(kSwapHover);
    theme.controlFill = Opaque(kHeaderFill);
    theme.scrollThumb = Opaque(kThumb);
    return theme;
}

// Names run from "file 0.txt" upwards, and fields other than name and attributes keep their
// defaults. A count of 0 gives an empty vector; a negative one would turn into a huge size in the
// cast.
std::vector<fs::DirEntry> PaneDrawFiles(int count) {
    std::vector<fs::DirEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries[static_cast<size_t>(i)].name = L"file " + std::to_wstring(i) + L".txt";
        entries[static_cast<size_t>(i)].attributes = FILE_ATTRIBUTE_ARCHIVE;
    }
    return entries;
}

// With rows at 0 the listing is an empty vector behind a non-null pointer, which is a different
// state from a listing that was reset; the empty folder test uses both.
PaneView PaneDrawFolder(const std::wstring& title, int rows = 3) {
    PaneView view;
    view.title = title;
    view.address = L"C:\\Quorl test";
    view.is_real_folder = true;
    view.has_location = true;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(PaneDrawFiles(rows));
    return view;
}

// The view is taken by value and moved into the slot, so a caller passing a named view keeps its
// own copy and can go on using it for geometry queries.
PaneSlot Slot(PaneView view, const D2D1_RECT_F& rect, bool active, bool second) {
    PaneSlot slot;
    slot.view = std::move(view);
    slot.rect = rect;
    slot.is_active = active;
    slot.is_second = second;
    return slot;
}

// The view model holds the hovered element as a plain integer, with 0 used in these tests for no
// hover.
int Code(ElementId id) { return static_cast<int>(id); }

using quorl::test::AnimationsOff;

// The base supplies the canvas, the renderer and Paint; this class adds the fixed theme and the
// ways to build and draw panes.
class PaneDrawTest : public chrome_test::ChromeCanvasTest<kPaneDrawWidth, kPaneDrawHeight> {
protected:
    // The base goes first, since the renderer is adjusted afterwards. Scale 1 makes layout units
    // equal pixels, and the fixed time with animations off keeps one frame comparable with the
    // next; the search chip test compares two frames pixel by pixel.
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        renderer_.animationsQuery = &AnimationsOff;
        renderer_.frameTimeMs = 1000;
        theme_ = PassTheme();
    }

    // Draws the model over the theme's background and returns the pixels. The frame number goes up
    // before every draw, so that painting twice in one test counts as two frames. Drawing also
    // updates renderer fields such as noticeBarHeight and paneColumnMasks, which tests read
    // afterwards.
    test::Pixels Panes(const WindowViewModel& vm) {
        return Paint(theme_, theme_.background, [&] {
            ++renderer_.frameId;
            renderer_.DrawPanes(vm, D2D1_RECT_F{0, 0, kPaneDrawWidth, kPaneDrawHeight}, theme_);
        });
    }

    // Two panes side by side, the left one active, with a splitter between them.
    WindowViewModel TwoPanes(float rightActivation, bool rightSecond) {
        // The left pane is index 0 and the right one index 1, the numbers that hover_index and
        // hover_pane refer to. The activation is set on the right pane alone, independently of
        // is_active, so a test can fade its buttons in while it still counts as inactive.
        WindowViewModel vm;
        PaneView left = PaneDrawFolder(L"Left folder");
        PaneView right = PaneDrawFolder(L"Right folder");
        right.focus_amount = rightActivation;
        vm.panes.push_back(Slot(left, kLeftPane, true, false));
        vm.panes.push_back(Slot(right, kRightPane, false, rightSecond));
        DividerView divider;
        divider.band = D2D1_RECT_F{392, 10, 408, 470};
        divider.vertical = true;
        // Centred on the band at x 400 but 24 wide, so it reaches 2 pixels over each pane beyond
        // the 20 pixel gap.
        divider.swap_button = D2D1_RECT_F{388, 60, 412, 84};
        vm.dividers.push_back(divider);
        return vm;
    }

    Theme theme_{};
};

// ---- The header band --------------------------------------------------------------------------

TEST_F(PaneDrawTest, OnePaneFillsThePanesAreaWithItsTitleAndItsThreeButtons) {
    // With no entries in vm.panes the pass draws active_pane, and PanesRect gives the rectangle it
    // fills.
    WindowViewModel vm;
    vm.active_pane = PaneDrawFolder(L"Documents");
    const test::Pixels p = Panes(vm);
    const D2D1_RECT_F pane = renderer_.PanesRect(kPaneDrawWidth, kPaneDrawHeight);
    // The checks below reach 160 pixels in from the left for the title and take the buttons from
    // the other end, so a narrower pane would make the samples meaningless.
    ASSERT_GT(pane.right - pane.left, 200.0f);
    // The surface is the pane's own colour where nothing else is drawn.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(pane.left) + 60, static_cast<int>(pane.bottom) - 20)), kSurface),
              2);

    // The header band is 40 high; the title is looked for in its left part, clear of the buttons.
    const D2D1_RECT_F title{pane.left + 8, pane.top, pane.left + 160, pane.top + 40};
    EXPECT_GT(PaneDrawInkIn(p, title, kSurface), 30) << "title ink";
    EXPECT_LE(PaneDrawBestMatch(p, title, kText), 48) << "a single pane's title is slot 1";

    // Order matters: index 1 is the medium icons toggle and index 2 the details toggle in the
    // checks below.
    const D2D1_RECT_F buttons[] = {renderer_.PaneHeaderEndButtonRect(pane), renderer_.PaneHeaderSecondButtonRect(pane),
                                   renderer_.PaneHeaderThirdButtonRect(pane)};
    for (const D2D1_RECT_F& button : buttons) {
        // The inset of 7 leaves the glyph's area. The fill of the checked toggle is not counted as
        // ink either: its red is 219 against 255, a difference of 36, under the default margin of
        // 40.
        EXPECT_GT(PaneDrawInkIn(p, D2D1_RECT_F{button.left + 7, button.top + 7, button.right - 7, button.bottom - 7}, kSurface),
                  10)
            << "glyph at " << button.left;
    }
    // Details is the pane's view: its toggle is filled with the accent at 0.14.
    const D2D1_RECT_F& details = buttons[2];
    // Four pixels in from the left edge and 16 down is on the button's fill but beside its glyph.
    // The expected colour is 0xDBECF9.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(details.left) + 4, static_cast<int>(details.top) + 16)),
                       PaneDrawOver(kAccent, 0.14f, kSurface)),
              3);
    // Medium icons is not checked and not hovered: no fill.
    const D2D1_RECT_F& medium = buttons[1];
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(medium.left) + 4, static_cast<int>(medium.top) + 16)), kSurface),
              2);
    // One pane has no activity mark; its border is the accent at 0.24.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(pane.left) + 2, static_cast<int>(pane.top) + 20)), kSurface), 2);
    // Sampled 200 down the left edge, away from the header and the rounded corners. The accent at
    // 0.24 over white is 0xC2DFF5.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(pane.left), static_cast<int>(pane.top) + 200)),
                       PaneDrawOver(kAccent, 0.24f, kSurface)),
              4);
}

TEST_F(PaneDrawTest, HoveredButtonsOfTheActivePaneAreFilled) {
    WindowViewModel vm;
    vm.active_pane = PaneDrawFolder(L"Documents");
    const D2D1_RECT_F pane = renderer_.PanesRect(kPaneDrawWidth, kPaneDrawHeight);
    const D2D1_RECT_F medium = renderer_.PaneHeaderSecondButtonRect(pane);
    const D2D1_RECT_F details = renderer_.PaneHeaderThirdButtonRect(pane);
    // The element says which button is hovered and hover_index says in which pane; a single pane
    // counts as index 0.
    vm.hover_element = Code(ElementId::ViewMediumIcons);
    vm.hover_index = 0;
    test::Pixels p = Panes(vm);
    // hoverFill may be translucent, so the expected pixel is the slot blended over the surface at
    // the slot's own alpha.
    const uint32_t hover = PaneDrawOver(ToRgb(theme_.hoverFill), theme_.hoverFill.a, kSurface);
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(medium.left) + 4, static_cast<int>(medium.top) + 16)), hover),
              2);
    // Hovering raises the alpha of a checked toggle from 0.14 to 0.24. Red falls from 219 to 194,
    // so the tolerance of 3 separates the two states.
    vm.hover_element = Code(ElementId::ViewDetails);
    p = Panes(vm);
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(details.left) + 4, static_cast<int>(details.top) + 16)),
                       PaneDrawOver(kAccent, 0.24f, kSurface)),
              3)
        << "a hovered checked toggle";
}

TEST_F(PaneDrawTest, AnInactivePaneDimsItsTitleAndHidesItsButtonsUntilItsActivationGrows) {
    // The same strip as for a single pane's title, moved to the right pane, which is the inactive
    // one here.
    const D2D1_RECT_F title{kRightPane.left + 8, kRightPane.top, kRightPane.left + 160, kRightPane.top + 40};
    const D2D1_RECT_F buttons[] = {renderer_.PaneHeaderEndButtonRect(kRightPane),
                                   renderer_.PaneHeaderSecondButtonRect(kRightPane),
                                   renderer_.PaneHeaderThirdButtonRect(kRightPane)};
    WindowViewModel vm = TwoPanes(0.0f, false);
    // Hover over an inactive pane's button shows nothing.
    vm.hover_element = Code(ElementId::ViewMediumIcons);
    // Names the right pane, so the hover is aimed at a button that is not shown.
    vm.hover_index = 1;
    test::Pixels p = Panes(vm);
    EXPECT_GT(PaneDrawInkIn(p, title, kSurface), 30);
    // Antialiased strokes seldom reach the exact text colour, hence the wide limit. Blending
    // 0x909090 with white only makes it lighter, so a secondary title stays at least 144 from
    // black and cannot pass for primary text.
    EXPECT_LE(PaneDrawBestMatch(p, title, kSecondary), 48) << "slot 2";
    EXPECT_GT(PaneDrawBestMatch(p, title, kText), 60) << "not slot 1";
    // The margin of 4 over the whole button rules out a faint hover fill as well as the glyph.
    for (const D2D1_RECT_F& button : buttons) EXPECT_EQ(PaneDrawInkIn(p, button, kSurface, 4), 0) << button.left;

    int faint = 0;
    int full = 0;
    // Only the activation differs between the two passes; the pane stays inactive in both, which
    // shows that the glyphs' opacity follows focus_amount and not is_active.
    for (const float activation : {0.5f, 1.0f}) {
        WindowViewModel fading = TwoPanes(activation, false);
        fading.hover_element = Code(ElementId::ViewMediumIcons);
        fading.hover_index = 1;
        p = Panes(fading);
        // The glyphs are black and the accent, both without red: the darkest red tells their alpha.
        int darkest = 255;
        for (const D2D1_RECT_F& button : buttons) {
            // Half faded strokes differ less from white, so the margin is 20 here instead of 40.
            EXPECT_GT(PaneDrawInkIn(p, button, kSurface, 20), 5) << activation << " at " << button.left;
            for (int y = static_cast<int>(button.top); y < static_cast<int>(button.bottom); ++y) {
                for (int x = static_cast<int>(button.left); x < static_cast<int>(button.right); ++x) {
                    darkest = std::min(darkest, static_cast<int>((test::Rgb(p.At(x, y)) >> 16) & 0xFF));
                }
            }
        }
        (activation < 1.0f ? faint : full) = darkest;
    }
    // A fully covered pixel over white has red near 128 at half alpha and near 0 at full alpha, so
    // a gap of 40 leaves room for thin, partly covered strokes.
    EXPECT_GT(faint, full + 40) << "half faded glyphs are lighter";
    // The medium icons toggle was hovered on an inactive pane: no hover fill, only the faded glyph.
    const D2D1_RECT_F& medium = buttons[1];
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(medium.left) + 4, static_cast<int>(medium.top) + 16)), kSurface),
              2);
}

TEST_F(PaneDrawTest, BordersTellTheActivePaneTheSecondPaneAndTheOthers) {
    // Halfway down the panes, which run from 10 to 470, well away from the corners and from the
    // header.
    const int mid = 240;
    test::Pixels p = Panes(TwoPanes(0.0f, false));
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(kLeftPane.left), mid)), PaneDrawOver(kAccent, 0.24f, kSurface)), 4)
        << "active";
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(kRightPane.left), mid)), kBorder), 6) << "other";
    // The active one of several panes carries the activity mark in its header.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(kLeftPane.left) + 2, static_cast<int>(kLeftPane.top) + 20)),
                       kAccent),
              6);
    // The header of the inactive pane has no mark at the matching point.
    EXPECT_GT(Distance(test::Rgb(p.At(static_cast<int>(kRightPane.left) + 2, static_cast<int>(kRightPane.top) + 20)),
                       kAccent),
              60);

    // The second pane's border is the accent at 0.22 in dashes; Wine draws dashed strokes solid, so
    // the dashes are checked on the stroke style the border is drawn with.
    p = Panes(TwoPanes(0.0f, true));
    // Samples many heights along the edge, so the whole straight part of the border is covered and
    // not one lucky pixel.
    for (int y = 100; y < 420; y += 7) {
        // At 0.22 the red channel is 199 and at 0.24 it is 194. Those are 5 apart, so the
        // tolerance of 3 here rejects the active border's colour, and the 4 used for the active
        // pane rejects this one.
        EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(kRightPane.left), y)), PaneDrawOver(kAccent, 0.22f, kSurface)), 3)
            << y;
    }
    // Asked for after a frame has been drawn with it. The pointer is borrowed from the renderer,
    // so it is not released here.
    ID2D1StrokeStyle* dashes = renderer_.DashedStrokeStyle();
    ASSERT_NE(dashes, nullptr);
    EXPECT_EQ(dashes->GetDashStyle(), D2D1_DASH_STYLE_DASH);
    EXPECT_EQ(dashes->GetStartCap(), D2D1_CAP_STYLE_FLAT);

    // A second pane that is active gets the active border.
    WindowViewModel vm = TwoPanes(1.0f, true);
    // TwoPanes marks the left pane active, so both flags are changed to keep exactly one active
    // pane. The right one is still flagged as second, so this shows which of its two states
    // decides the border.
    vm.panes[0].is_active = false;
    vm.panes[1].is_active = true;
    p = Panes(vm);
    for (int y = 100; y < 420; y += 7) {
        EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(kRightPane.left), y)), PaneDrawOver(kAccent, 0.24f, kSurface)), 4)
            << y;
    }
}

TEST_F(PaneDrawTest, TheHeaderChangeBadgeIsDrawnWhereItIsHitAndNothingIsWithoutIt) {
    const struct {
        const char* name;
        std::wstring title;
        bool badge;
    } cases[] = {
        {"a short title", L"Site", true},
        {"a title too long for the header", std::wstring(60, L'W'), true},
        {"no badge", L"Site", false},
    };
    // Serves as the source of the chip for the cases that have one, and fixes the place to look at
    // for the case that has none.
    PaneView badged = PaneDrawFolder(L"Site");
    badged.path_chip.label = L"Just now";
    badged.path_chip.count = 3;
    // Where the badge of the short title lies: the same place is looked at when there is none.
    const D2D1_RECT_F shortChip = renderer_.PaneHeaderChipRect(badged, kLeftPane);
    // Guards the rest of the test: a chip no wider than this would mean its label added nothing to
    // the width.
    ASSERT_GT(shortChip.right - shortChip.left, 34.0f) << "the label is measured";
    for (const auto& c : cases) {
        PaneView view = PaneDrawFolder(c.title);
        if (c.badge) view.path_chip = badged.path_chip;
        const D2D1_RECT_F chip = renderer_.PaneHeaderChipRect(view, kLeftPane);
        // Without a count the chip rectangle comes back empty, with right not beyond left.
        EXPECT_EQ(chip.right > chip.left, c.badge) << c.name;
        const D2D1_RECT_F place = c.badge ? chip : shortChip;
        if (c.badge) {
            EXPECT_FLOAT_EQ(chip.top, kLeftPane.top) << c.name;
            EXPECT_FLOAT_EQ(chip.bottom, kLeftPane.top + 40) << c.name;
            // The chip takes the full header height but ends at least 8 pixels before the third
            // button, even when the title is too long to fit.
            EXPECT_LE(chip.right, renderer_.PaneHeaderThirdButtonRect(kLeftPane).left - 8) << c.name;
        }
        WindowViewModel vm;
        vm.panes.push_back(Slot(view, kLeftPane, true, false));
        const test::Pixels p = Panes(vm);

        const D2D1_POINT_2F centre{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        HitResult hit;
        // Uses the same view and rectangle as the drawing, so what is hit and what is visible are
        // compared at one point. Without a chip that point falls through to the header itself.
        HitTestPane(renderer_, centre.x, centre.y, hit, view, kLeftPane, 0, true);
        EXPECT_EQ(hit.element, c.badge ? ElementId::ChangesPathChip : ElementId::PaneHeader) << c.name;
        EXPECT_EQ(hit.index, -1) << c.name;

        // The clock and the label in the chip's colour, inside the rectangle that is hit.
        if (c.badge) {
            EXPECT_GT(PaneDrawInkIn(p, place, kSurface), 40) << c.name;
            EXPECT_LE(PaneDrawBestMatch(p, place, 0x087F99), 40) << c.name;
            // The clock's square near the chip's left end: 13 wide, and with 12 cut from the top
            // and bottom of the 40 high band.
            const D2D1_RECT_F clock{place.left + 8, place.top + 12, place.left + 21, place.bottom - 12};
            EXPECT_GT(PaneDrawInkIn(p, clock, kSurface), 10) << c.name;
        } else {
            // Below the pane's border along the top of the header.
            const D2D1_RECT_F below{place.left, place.top + 2, place.right, place.bottom};
            EXPECT_EQ(PaneDrawInkIn(p, below, kSurface, 4), 0) << c.name;
        }
        // The title stops before the badge rather than running under it.
        const D2D1_RECT_F gap{place.left - 5, place.top + 2, place.left, place.bottom};
        // Five clear columns just left of the badge. The long title is the case that would break
        // this, if it were cut off by the pane's width and not by the badge.
        EXPECT_EQ(PaneDrawInkIn(p, gap, kSurface, 4), 0) << c.name;
        EXPECT_GT(PaneDrawInkIn(p, D2D1_RECT_F{kLeftPane.left + 8, place.top, kLeftPane.left + 40, place.bottom},
                                kSurface),
                  30)
            << c.name << ": the title is drawn";
        // Away from the badge it draws nothing in the chip's colour.
        EXPECT_GT(PaneDrawBestMatch(p, D2D1_RECT_F{kLeftPane.left + 8, place.top, place.left, place.bottom}, 0x087F99),
                  60)
            << c.name;
    }
}

// ---- Splitters ----------------------------------------------------------------------------------

TEST_F(PaneDrawTest, AHoveredSplitterShowsItsSwapButtonUnlessItIsDragged) {
    // Inside the swap button's left edge (388) and halfway down it (60 to 84), beside the glyph.
    // Column 391 is already past the left pane, which ends at 390, so the window background shows
    // when no button is drawn.
    const int cx = 391;
    const int cy = 72;
    // The middle of the splitter band, below the swap button, where ink can come only from the
    // splitter's own highlight.
    const D2D1_RECT_F band{397, 200, 403, 260};
    const struct {
        const char* name;
        // The hover index: -1 for none, 0 for the first splitter itself and 1000 for that
        // splitter's swap button.
        int index;
        bool dragging;
        uint32_t fill;
        bool highlight;
    } cases[] = {
        {"not hovered", -1, false, kBackground, false},
        {"the splitter hovered", 0, false, kSurface, true},
        {"its swap button hovered", 1000, false, kSwapHover, true},
        {"dragged", 0, true, kBackground, true},
    };
    for (const auto& c : cases) {
        WindowViewModel vm = TwoPanes(0.0f, false);
        // Without a hover the element is cleared along with the index, so neither field points at
        // a splitter.
        vm.hover_element = c.index < 0 ? 0 : Code(ElementId::PaneSplitter);
        vm.hover_index = c.index;
        // While dragging, the band stays highlighted but the button gives way to the background,
        // although the hover index is the same as in the second case.
        vm.splitter_dragging = c.dragging;
        const test::Pixels p = Panes(vm);
        EXPECT_LE(Distance(test::Rgb(p.At(cx, cy)), c.fill), 3) << c.name;
        EXPECT_EQ(PaneDrawInkIn(p, band, kBackground, 4) > 0, c.highlight) << c.name;
        if (c.index == 1000) {
            // Outline and glyph turn to the accent.
            EXPECT_LE(PaneDrawBestMatch(p, D2D1_RECT_F{388, 60, 412, 84}, kAccent), 40) << c.name;
        }
    }
}

// ---- Pieces the body borrows ----------------------------------------------------------------------

TEST_F(PaneDrawTest, AStatusChipDrawsItsClockAndTextOnlyWhenItCounts) {
    // Drawn at a chip scale of 2, so that its one-unit strokes cover whole pixels.
    const D2D1_RECT_F rect{100, 100, 300, 124};
    // A chip with only a label and a count; icon and state keep their defaults until the checks
    // below change them one by one.
    PathChip chip;
    chip.label = L"src\\tools";
    chip.count = 2;
    // Captures the chip by reference, so each change to it shows in the next call. The chip is
    // drawn directly on the background, with no pane around it.
    const auto draw = [&] {
        return Paint(theme_, theme_.background, [&] { renderer_.DrawStatusChip(theme_, chip, rect, 2.0f); });
    };
    test::Pixels p = draw();
    // The text begins right of the clock, which ends at 139, so ink from 146 on is the label's.
    EXPECT_GT(PaneDrawInkIn(p, D2D1_RECT_F{146, 100, 300, 124}, kBackground), 20) << "text";
    const D2D1_RECT_F clock{118, 102, 139, 123};
    EXPECT_GT(PaneDrawInkIn(p, clock, kBackground), 20) << "clock";
    EXPECT_LE(PaneDrawBestMatch(p, clock, 0x087F99), 12) << "in the chip colour";
    EXPECT_LE(PaneDrawBestMatch(p, D2D1_RECT_F{102, 104, 106, 120}, kBorder), 12) << "the bar in slot 15";
    // The right end stays empty with this short label, leaving the place where the flag's dash
    // appears in the next check.
    EXPECT_EQ(PaneDrawInkIn(p, D2D1_RECT_F{276, 100, 300, 124}, kBackground, 30), 0) << "no dash without the flag";

    chip.icon = true;
    p = draw();
    // The middle of the chip is y 112; a one-unit stroke at scale 2 covers the two rows 111 and
    // 112.
    EXPECT_LE(PaneDrawBestMatch(p, D2D1_RECT_F{282, 111, 290, 113}, 0xC58A38), 12) << "the flag's dash";

    // For these states nothing is drawn, although the count is still 2 and the flag is set. The
    // rectangle reaches 10 pixels beyond the chip on every side, to catch strokes outside it too.
    for (const int state : {2, -1}) {
        chip.state = state;
        p = draw();
        EXPECT_EQ(PaneDrawInkIn(p, D2D1_RECT_F{90, 90, 310, 134}, kBackground, 4), 0) << state;
    }
    chip.state = 1;
    p = draw();
    EXPECT_LE(PaneDrawBestMatch(p, clock, 0x4A7580), 12) << "state 1 in its own colour";
    // State 1 was drawn a moment ago, so it is the count of 0 that hides the chip here.
    chip.count = 0;
    p = draw();
    EXPECT_EQ(PaneDrawInkIn(p, D2D1_RECT_F{90, 90, 310, 134}, kBackground, 4), 0) << "no count";
}

TEST_F(PaneDrawTest, TheScrollThumbShowsOnlyWhenTheRowsDoNotFit) {
    const struct {
        const char* name;
        int rows;
        double scroll;
        bool thumb;
        // Where the thumb starts. A hundred rows of 34 make 3400 units in a view of 300, so the
        // furthest scroll is 3100, and there the thumb of 34 sits at 300 - 34 = 266.
        int top;
    } cases[] = {
        {"fits", 3, 0, false, 0},
        {"at the top", 100, 0, true, 0},
        {"scrolled to the end", 100, 3400 - 300, true, 300 - 34},
    };
    for (const auto& c : cases) {
        PaneView view = PaneDrawFolder(L"x", c.rows);
        view.scroll_y = c.scroll;
        const test::Pixels p = Paint(theme_, theme_.background, [&] {
            // The result is 0 whether or not a thumb is drawn.
            EXPECT_EQ(renderer_.DrawPaneScrollIndicator(view, 0, 0, 300, 300), 0.0f);
        });
        // 6 DIP wide from 10 DIP before the right edge; 300 * 300 / 3400 = 26.5 long, so a row's
        // height of 34.
        const D2D1_RECT_F column{290, 0, 296, 300};
        // The ten columns left of the thumb stay empty, which pins its left edge at 290.
        EXPECT_EQ(PaneDrawInkIn(p, D2D1_RECT_F{280, 0, 290, 300}, kBackground, 4), 0) << c.name;
        if (!c.thumb) {
            EXPECT_EQ(PaneDrawInkIn(p, column, kBackground, 4), 0) << c.name;
            continue;
        }
        EXPECT_LE(Distance(test::Rgb(p.At(293, c.top + 10)), kThumb), 4) << c.name;
        // The rectangle is one column wide, so the count of ink pixels is the thumb's length. One
        // pixel of slack allows for its antialiased ends.
        const int length = PaneDrawInkIn(p, D2D1_RECT_F{293, 0, 294, 300}, kBackground);
        EXPECT_NEAR(length, 34, 1) << c.name;
    }
}

// ---- Strips -------------------------------------------------------------------------------------

TEST_F(PaneDrawTest, TheColumnHeaderLabelsItsColumnsAndMarksTheSortedOne) {
    WindowViewModel vm;
    vm.active_pane = PaneDrawFolder(L"Documents");
    // Sorted by the first column, so in the loop below the accent label is expected at index 0.
    vm.active_pane.sort_column = 0;
    const D2D1_RECT_F pane = renderer_.PanesRect(kPaneDrawWidth, kPaneDrawHeight);
    const test::Pixels p = Panes(vm);
    const D2D1_RECT_F content = renderer_.PaneContentRect(vm.active_pane, pane);
    // Lays the columns out with the same content rectangle and view as the drawing; expected
    // positions follow the renderer's own measurements, not fixed numbers.
    const DetailsColumns columns = renderer_.LayoutDetailsColumns(content, vm.active_pane);
    ASSERT_GE(columns.count, 3);
    const float top = pane.top + 40;
    // The ground for the labels is the header's fill over the surface. The slot is opaque in this
    // theme, so this is kHeaderFill itself.
    const uint32_t ground = PaneDrawOver(ToRgb(theme_.controlFill), theme_.controlFill.a, kSurface);
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(columns.left) + 2, static_cast<int>(top) + 3)), ground), 3)
        << "the header's fill";
    uint32_t mask = 0;
    float x = columns.left;
    for (int32_t c = 0; c < columns.count; ++c) {
        const float w = columns.widths[static_cast<size_t>(c)];
        const DetailsColumnKind kind = columns.kinds[static_cast<size_t>(c)];
        // One bit for each kind of column shown, to be compared with the mask the renderer
        // recorded while drawing.
        mask |= 1u << static_cast<uint32_t>(kind);
        // Inset by 8 at each side, so that the dividers at the column edges are not counted as
        // label ink.
        const D2D1_RECT_F cell{x + 8, top + 6, x + w - 8, top + 26};
        EXPECT_GT(PaneDrawInkIn(p, cell, ground), 10) << "label of column " << c;
        if (c == 0) {
            EXPECT_LE(PaneDrawBestMatch(p, cell, kAccent), 48) << "the sorted column's label is the accent";
        } else {
            EXPECT_GT(PaneDrawBestMatch(p, cell, kAccent), 60) << "column " << c;
        }
        if (kind == DetailsColumnKind::kSize) {
            // Ink must end near the cell's right edge; a left-aligned label would stop well short
            // of it in a column wider than its text.
            EXPECT_NEAR(InkRight(p, cell, ground), x + w - 8, 8) << "Size is right-aligned";
        }
        x += w;
        // Dividers are looked for between columns only; nothing is asserted at the right edge of
        // the last one.
        if (c + 1 < columns.count) {
            // One pixel of slot 16 at the column's edge, which may fall between two pixels.
            bool divider = false;
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t at = test::Rgb(p.At(static_cast<int>(x) + dx, static_cast<int>(top) + 16));
                // The divider has blue 0 and the fill 0xC0, that is 192. A line split evenly over
                // two pixels gives blue 96, still under 0x90 (144), while red stays at 255. Dark
                // label text fails on red.
                divider = divider || ((at & 0xFF) < 0x90 && ((at >> 16) & 0xFF) > 0xF0);
            }
            EXPECT_TRUE(divider) << "divider after column " << c;
        }
    }
    // Entry 0 belongs to the first pane, here the only one, and is read after drawing because the
    // pass fills it in.
    EXPECT_EQ(renderer_.paneColumnMasks[0], mask);
    EXPECT_EQ(renderer_.paneColumnMasks[0] & 1u, 1u) << "Name";
}

TEST_F(PaneDrawTest, AHoveredColumnDividerIsLitOnlyInItsOwnPane) {
    WindowViewModel vm = TwoPanes(0.0f, false);
    vm.hover_element = Code(ElementId::ColumnDivider);
    vm.hover_index = 0;
    // Both panes have a divider with index 0, so hover_pane alone decides which of them is lit.
    vm.hover_pane = 1;
    const test::Pixels p = Panes(vm);
    for (const int pane : {0, 1}) {
        const D2D1_RECT_F rect = vm.panes[static_cast<size_t>(pane)].rect;
        const PaneView& view = vm.panes[static_cast<size_t>(pane)].view;
        const DetailsColumns columns = renderer_.LayoutDetailsColumns(renderer_.PaneContentRect(view, rect), view);
        const int x = static_cast<int>(columns.left + columns.widths[0]);
        // Five pixels into the column header, which starts under the 40 high header band.
        const uint32_t at = test::Rgb(p.At(x, static_cast<int>(rect.top) + 40 + 5));
        if (pane == 1) {
            EXPECT_LE(Distance(at, kAccent), 4);
        } else {
            EXPECT_GT(Distance(at, kAccent), 60);
        }
    }
}

TEST_F(PaneDrawTest, SearchFilterChipsWhoseMenusCannotOpenAreDimmedAndShowNoHover) {
    WindowViewModel vm;
    vm.active_pane = PaneDrawFolder(L"Search");
    vm.active_pane.is_search = true;
    vm.active_pane.is_search_like = true;
    // Compares the whole window exactly, with no tolerance, so one changed pixel anywhere counts.
    const auto differing = [](const test::Pixels& a, const test::Pixels& b) {
        int count = 0;
        for (int y = 0; y < static_cast<int>(kPaneDrawHeight); ++y) {
            for (int x = 0; x < static_cast<int>(kPaneDrawWidth); ++x) count += a.At(x, y) != b.At(x, y) ? 1 : 0;
        }
        return count;
    };
    // Sets the three hover fields together, or puts all three back to neutral, and draws the model
    // as it stands, including a later change to search_chips_available.
    const auto hovering = [&](bool hovered) {
        vm.hover_element = hovered ? Code(ElementId::SearchFilterChip) : 0;
        vm.hover_index = hovered ? 0 : -1;
        vm.hover_pane = hovered ? 0 : -1;
        return Panes(vm);
    };
    const test::Pixels enabled_rest = hovering(false);
    const test::Pixels enabled_hover = hovering(true);
    // Proves that hovering chip 0 is visible at all. Without this the zero difference expected
    // further down could just mean that the hover never reached a chip.
    ASSERT_GT(differing(enabled_rest, enabled_hover), 20) << "a chip that opens its menu shows the hover";

    vm.search_chips_available = false;
    const test::Pixels disabled_rest = hovering(false);
    const test::Pixels disabled_hover = hovering(true);
    // Exact equality holds only because time, scale and theme are the same for both frames.
    EXPECT_EQ(differing(disabled_rest, disabled_hover), 0) << "no hover";
    EXPECT_GT(differing(enabled_rest, disabled_rest), 20) << "drawn disabled";
}

TEST_F(PaneDrawTest, TheInfoStripShowsTheNoticeAndTheCompareLegend) {
    WindowViewModel vm;
    vm.active_pane = PaneDrawFolder(L"Documents");
    vm.active_pane.notice_title = L"Offline";
    vm.active_pane.notice_text = L"Browsing the last snapshot";
    const D2D1_RECT_F pane = renderer_.PanesRect(kPaneDrawWidth, kPaneDrawHeight);
    const D2D1_RECT_F bar{pane.left + 8, pane.top + 40, pane.right - 8, pane.top + 72};
    // A height cannot be -1, so any value found afterwards was written by the draw.
    renderer_.noticeBarHeight = -1;
    test::Pixels p = Panes(vm);
    // The recorded area is 36 high while the bar looked at is 32, so 4 units separate the bar from
    // the column header.
    EXPECT_FLOAT_EQ(renderer_.noticeBarHeight, 36.0f) << "the active pane's info-area height";
    // The bar's own fill, left of its icon.
    const auto fill = [&](const test::Pixels& q) {
        // Reads the fill from the frame itself, because the bar's colour is not among the slots
        // this theme fixes.
        return test::Rgb(q.At(static_cast<int>(bar.left) + 6, static_cast<int>(bar.top) + 16));
    };
    EXPECT_GT(PaneDrawInkIn(p, bar, fill(p)), 60);
    // The column header moved down by the strip.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(pane.left) + 12, static_cast<int>(pane.top) + 40 + 36 + 3)),
                       PaneDrawOver(ToRgb(theme_.controlFill), theme_.controlFill.a, kSurface)),
              3);

    // Both notice strings are cleared so that the strip is free for the compare legend.
    vm.active_pane.notice_title.clear();
    vm.active_pane.notice_text.clear();
    vm.active_pane.compare_active = true;
    // Each count goes with the legend colour numbered one higher than its position: 12 uses colour
    // 1 and 3 uses colour 3. The last count is 0, so colour 4 must not appear.
    vm.active_pane.compare_counts = {12, 0, 3, 0};
    p = Panes(vm);
    EXPECT_LE(PaneDrawBestMatch(p, bar, ToRgb(CompareLegendColor(1, false))), 12) << "only here";
    EXPECT_LE(PaneDrawBestMatch(p, bar, ToRgb(CompareLegendColor(3, false))), 12) << "older";
    EXPECT_GT(PaneDrawBestMatch(p, bar, ToRgb(CompareLegendColor(4, false))), 30) << "no differing entries";

    // Comparing with all counts at zero replaces the coloured entries with a message, so ink is
    // expected where its text stands but none in the first legend colour.
    vm.active_pane.compare_counts = {};
    const test::Pixels match = Panes(vm);
    EXPECT_GT(PaneDrawBestMatch(match, bar, ToRgb(CompareLegendColor(1, false))), 30);
    EXPECT_GT(PaneDrawInkIn(match, D2D1_RECT_F{bar.left + 36, bar.top, bar.left + 200, bar.bottom}, fill(match)), 40)
        << "both sides match";

    renderer_.noticeBarHeight = -1;
    vm.active_pane.compare_active = false;
    // The pixels are not needed; the draw is made for the height it records. Going from -1 to 0
    // shows that an absent strip is written too, so no old height lingers.
    Panes(vm);
    EXPECT_FLOAT_EQ(renderer_.noticeBarHeight, 0.0f) << "recorded also when there is none";
}

TEST_F(PaneDrawTest, AnEmptyFolderSaysSo) {
    WindowViewModel vm;
    vm.active_pane = PaneDrawFolder(L"Empty", 0);
    const D2D1_RECT_F pane = renderer_.PanesRect(kPaneDrawWidth, kPaneDrawHeight);
    const D2D1_RECT_F content = renderer_.PaneContentRect(vm.active_pane, pane);
    const float cx = (content.left + content.right) / 2;
    test::Pixels p = Panes(vm);
    // The title stands under the place of the folder picture, centred in the body.
    const D2D1_RECT_F title = LayoutEmptyStatePanel(content, 1.0f, false, 1.4222223f).title;
    // A strip 240 wide around the body's centre, as high as the title, since the text's exact
    // width is not known here.
    EXPECT_GT(PaneDrawInkIn(p, D2D1_RECT_F{cx - 120, title.top, cx + 120, title.bottom}, kSurface), 40);
    // A folder whose listing has not arrived, with its info area explaining why, shows nothing more.
    vm.active_pane.listing.reset();
    vm.active_pane.notice_title = L"Offline";
    p = Panes(vm);
    // Asked for again because the notice takes space above the body and moves its middle down.
    const D2D1_RECT_F lower = renderer_.PaneContentRect(vm.active_pane, pane);
    const float middle = (lower.top + lower.bottom) / 2;
    EXPECT_EQ(PaneDrawInkIn(p, D2D1_RECT_F{cx - 120, middle - 12, cx + 120, middle + 12}, kSurface, 4), 0);
}

// ---- Geometry that measures text ----------------------------------------------------------------

TEST_F(PaneDrawTest, TheRenameBoxFollowsTheViewMode) {
    const D2D1_RECT_F content{0, 72, 800, 480};
    const struct {
        const char* name;
        ViewMode mode;
        std::wstring text;
    } cases[] = {
        {"details", ViewMode::kDetails, L"file 1.txt"},
        {"medium icons, a short name", ViewMode::kMediumIcons, L"a"},
        {"medium icons, a long name", ViewMode::kMediumIcons, std::wstring(80, L'w')},
        {"list, a long name", ViewMode::kList, std::wstring(120, L'w')},
    };
    for (const auto& c : cases) {
        PaneView view = PaneDrawFolder(L"x", 5);
        view.view_mode = c.mode;
        view.rename_row = 1;
        view.rename_text = c.text;
        // The renderer measures the text being edited, not the file's own name, so each case
        // controls the width through rename_text.
        const D2D1_RECT_F box = renderer_.RenameBoxRect(view, content, 1);
        const float width = box.right - box.left;
        ASSERT_GT(width, 0.0f) << c.name;
        EXPECT_GE(box.bottom - box.top, 22.0f) << c.name;
        const float rowHeight = renderer_.PaneRowHeight(view, content);
        // Built from the same mode, rectangle, item count and measured row height as the renderer
        // has for this view; a different row height would shift the expected item.
        const ItemLayout layout = BuildItemLayout(c.mode, content, 5, 0, 0, 1.0f, rowHeight, nullptr);
        const D2D1_RECT_F item = layout.ItemRect(1);
        switch (c.mode) {
            case ViewMode::kDetails: {
                const DetailsColumns columns = renderer_.LayoutDetailsColumns(content, view);
                // In details the box ends 4 before the right edge of the first column, whatever
                // the length of the text.
                EXPECT_FLOAT_EQ(box.right, columns.left + columns.widths[0] - 4) << c.name;
                EXPECT_FLOAT_EQ(box.top, layout.NameRect(1).top) << c.name;
                break;
            }
            case ViewMode::kMediumIcons:
                // A one-letter name still gets 48, or the whole item if that is narrower. The
                // upper bound below keeps a long name within its item.
                EXPECT_GE(width, std::min(48.0f, item.right - item.left)) << c.name;
                EXPECT_LE(width, item.right - item.left + 0.01f) << c.name;
                EXPECT_NEAR((box.left + box.right) / 2, (item.left + item.right) / 2, 0.5f) << c.name;
                break;
            default:
                // The list case: 120 letters would need far more room, so this shows the width
                // stopping at 360.
                EXPECT_FLOAT_EQ(width, 360.0f) << c.name;
                break;
        }
    }
    PaneView view = PaneDrawFolder(L"x", 5);
    // Five rows are numbered 0 to 4; an index outside them on either side gives a zero rectangle.
    EXPECT_TRUE(IsZero(renderer_.RenameBoxRect(view, content, 9)));
    EXPECT_TRUE(IsZero(renderer_.RenameBoxRect(view, content, -1)));
}

TEST_F(PaneDrawTest, APointIsOnANameOnlyOverItsDrawnText) {
    PaneView view = PaneDrawFolder(L"x", 5);
    // The scan below relies on the details layout, where the name comes first in the row with the
    // icon to its left.
    ASSERT_EQ(view.view_mode, ViewMode::kDetails);
    const D2D1_RECT_F pane{0, 0, 800, 480};
    WindowViewModel vm;
    vm.panes.push_back(Slot(view, pane, true, false));
    const test::Pixels p = Panes(vm);

    // The drawn name of the second row: from its first column in the text colour (the icon left of
    // it is drawn in the secondary one) up to a gap wider than any gap between its letters, the
    // extension in the secondary colour included.
    const D2D1_RECT_F row = renderer_.PaneItemRect(view, pane, 1);
    ASSERT_GT(row.bottom - row.top, 10.0f);
    int left = -1;
    int right = -1;
    for (int x = static_cast<int>(row.left); x < static_cast<int>(row.right); ++x) {
        bool ink = false;
        for (int y = static_cast<int>(row.top); y < static_cast<int>(row.bottom) && !ink; ++y) {
            const uint32_t pixel = test::Rgb(p.At(x, y));
            // The secondary colour counts only once a pixel in the text colour has been found.
            // Otherwise the icon would be taken for the start of the name; afterwards the
            // extension still has to extend it.
            ink = Distance(pixel, kText) < 60 || (left >= 0 && Distance(pixel, kSecondary) < 24);
        }
        if (ink) {
            if (left < 0) left = x;
            right = x;
        } else if (right >= 0 && x - right > 16) {
            // More than 16 empty columns end the name, so text of the next column in the row is
            // not joined to it.
            break;
        }
    }
    ASSERT_GE(left, 0) << "the name is drawn";
    const float middle = (row.top + row.bottom) / 2;
    const float l = static_cast<float>(left);
    const float r = static_cast<float>(right);
    // One pixel inside the first inked column, to stay clear of rounding at the measured edge.
    EXPECT_TRUE(renderer_.PointOnItemName(view, pane, 1, l + 1, middle)) << "the name's first letter";
    EXPECT_TRUE(renderer_.PointOnItemName(view, pane, 1, r, middle)) << "the name's last letter";
    EXPECT_TRUE(renderer_.PointOnItemName(view, pane, 1, (l + r) / 2, middle));
    // Six pixels out on either side must miss, which bounds how much slack the measured name may
    // have around the ink.
    EXPECT_FALSE(renderer_.PointOnItemName(view, pane, 1, l - 6, middle)) << "left of the drawn text";
    EXPECT_FALSE(renderer_.PointOnItemName(view, pane, 1, r + 6, middle)) << "beyond the text";
    EXPECT_FALSE(renderer_.PointOnItemName(view, pane, 1, l + 1, row.top + 0.5f)) << "no slack above";
    // The point is still in row 1 while the question is about row 2, so the vertical position has
    // to be checked and not just the horizontal one.
    EXPECT_FALSE(renderer_.PointOnItemName(view, pane, 2, l + 1, middle)) << "another row's name";
    // An index below the first row is answered with false.
    EXPECT_FALSE(renderer_.PointOnItemName(view, pane, -1, l + 1, middle));
}

}  // namespace
}  // namespace quorl::ui
