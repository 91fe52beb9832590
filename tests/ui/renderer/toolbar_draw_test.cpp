// The toolbar drawn by the renderer into a real window and read back: the New button's accent, the
// divider between the rows, ink in every button and breadcrumb, the collapsed and the editing search
// box, dimmed navigation, the selection bar, the folder picker's single row, and the application
// icon bitmaps.

#include "ui/renderer/main_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "ui/view_model/address_bar_layout.h"
#include "ui/view_model/hit_result.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using fluent::paint_test::ChannelDistance;
using fluent::paint_test::Contrast;
using fluent::paint_test::Ink;
using fluent::paint_test::InkSpan;
using fluent::paint_test::Matching;
using fluent::paint_test::kTestAccent;
using fluent::paint_test::OverRgb;
using fluent::paint_test::ToRgb;
using T = ToolbarLayout;

// The right edge doubles as the default width of PaintToolbar, Layout and SearchBox, so rectangles
// measured with the defaults line up with pixels painted with them. Pass an explicit width to all
// of them or to none.
constexpr D2D1_RECT_F kToolbarDrawClient{0, 0, 1280, 800};

// The view model stores the hovered element as a plain int, and a scoped enum does not convert to
// one by itself.
int Code(ElementId id) { return static_cast<int>(id); }

// Shrinks a rectangle by d on each side, so {10, 10, 42, 42} with d = 2 becomes {12, 12, 40, 40}.
// The tests use it to keep a box's own edge out of an ink count. Nothing is clamped: a d above
// half the width or height would turn the rectangle inside out.
D2D1_RECT_F Inset(const D2D1_RECT_F& r, float d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Fixture behind each test here. A test sets state in vm_ and renderer_, asks Layout or SearchBox
// where things are, paints, and compares single pixels or ink counts with colours blended from the
// theme. Measuring and painting are separate frames, so state that moves a rectangle has to be in
// place before both. LayoutToolbar receives only the filter amount from vm_; item counts, group
// mode and the like have to be set on renderer_ as well.
class ToolbarDrawTest : public chrome_test::ChromeCanvasTest<1280, 140> {
protected:
    // The base fixture is set up first, then the view model gets a plain folder. This address lays
    // out as four crumbs, which the breadcrumb tests assert. The real folder keeps the New button
    // enabled, and can_go_up gives the dimming test an enabled glyph to compare with.
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        vm_.active_pane.address = L"C:\\Users\\demo";
        vm_.active_pane.is_real_folder = true;
        vm_.can_go_up = true;
    }

    // One frame cleared to the theme's background, then `draw`; saved as a picture when TOOLBAR_SHOT
    // names a path prefix.
    test::Pixels Paint(const Theme& theme, const std::function<void()>& draw) {
        // Clearing to theme.background is what lets the tests treat ToRgb(theme.background) as the
        // colour of a pixel nothing was drawn on.
        test::Pixels pixels = ChromeCanvasTest::Paint(theme, theme.background, draw);
        if (const char* shot = std::getenv("TOOLBAR_SHOT")) {
            // Static, so numbering runs on across the tests of one process and later pictures do
            // not overwrite earlier ones. Frames begun through InFrame only to measure take a
            // number too.
            static int n = 0;
            const std::string path = std::string(shot) + std::to_string(n++) + ".png";
            // Each byte of the path is widened by itself, which suits a prefix in plain ASCII.
            window_->Compositor().SaveBackBufferPng(std::wstring(path.begin(), path.end()));
        }
        return pixels;
    }
    // Paints vm_ as it stands at the moment of the call, so a test changes a field and calls again
    // to get a before and an after picture. A width below the canvas width narrows only the client
    // rectangle given to the renderer; the canvas stays the same size.
    test::Pixels PaintToolbar(const Theme& theme, float width = kToolbarDrawClient.right) {
        return Paint(theme, [&] { renderer_.DrawToolbar(vm_, D2D1_RECT_F{0, 0, width, 800}, theme); });
    }
    // Geometry as a frame measures it: inside a begun frame, where the painter has its text formats.
    void InFrame(const std::function<void()>& query) { Paint(BuildTheme(false, kTestAccent), query); }
    // Returns the button rectangles for a window of this width. It reads renderer_ state and the
    // filter amount when called, so a test that changes either has to call it again.
    ToolbarLayout Layout(float width = kToolbarDrawClient.right) {
        ToolbarLayout layout;
        // The frame callback returns nothing, so the result leaves through the captured reference.
        InFrame([&] {
            // The New button is measured compact when less than 600 DIP remain beside the sidebar.
            // At the narrow test width of 527 that holds for a sidebar of any width; at 1280 it
            // would take a sidebar wider than 680.
            const bool compact = width - renderer_.SidebarWidth(width) < 600.0f;
            renderer_.LayoutToolbar(layout, width, renderer_.NewButtonWidth(compact),
                                    vm_.active_pane.filter_bar_amount);
        });
        return layout;
    }
    // Measures the search box in a frame of its own. The width comes from renderer_, so tests that
    // set wideSearchWidthDip do it before this call.
    D2D1_RECT_F SearchBox(float width = kToolbarDrawClient.right) {
        D2D1_RECT_F r{};
        InFrame([&] { r = renderer_.SearchBoxRect(width); });
        return r;
    }

    // Belongs to one test only, as GoogleTest builds a new fixture for each, so tests need not
    // undo what they change.
    WindowViewModel vm_;
};

TEST_F(ToolbarDrawTest, DefaultToolbarInBothThemes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme theme = BuildTheme(dark, kTestAccent);
        const uint32_t background = ToRgb(theme.background);
        const test::Pixels p = PaintToolbar(theme);
        // Without pixels each later read would be meaningless, so the test stops here instead of
        // reporting a string of colour mismatches.
        ASSERT_FALSE(p.Empty());
        const ToolbarLayout L = Layout();

        // New is filled with the accent; most of the button, away from its glyph and label, is accent.
        const D2D1_RECT_F newRect = L[T::kNew];
        // The area in whole pixels. Asking for more than half of it leaves room for the glyph, the
        // label and the antialiased corners, which are not pure accent.
        const int area = static_cast<int>((newRect.right - newRect.left) * (newRect.bottom - newRect.top));
        EXPECT_GT(Matching(p, newRect, ToRgb(theme.accent), 16), area / 2);
        EXPECT_LT(
            ChannelDistance(test::Rgb(p.At(static_cast<int>(newRect.left) + 6, static_cast<int>(newRect.bottom) - 4)),
                            ToRgb(theme.accent)),
            16);

        // The divider between the rows lies on y 92 and nowhere above or below it.
        const uint32_t divider = OverRgb(theme.divider, theme.background);
        // Three columns spread over the width, so a line that stops short or changes height along
        // the way is caught. Rows 91 and 93 must still be background, which pins the divider to a
        // thickness of one pixel.
        for (const int x : {240, 700, 1260}) {
            EXPECT_LE(ChannelDistance(test::Rgb(p.At(x, 92)), divider), 3) << x;
            EXPECT_LE(ChannelDistance(test::Rgb(p.At(x, 91)), background), 3) << x;
            EXPECT_LE(ChannelDistance(test::Rgb(p.At(x, 93)), background), 3) << x;
        }
        // At x 226 there is no divider while at x 240 there is, so its left end lies between the
        // two.
        EXPECT_LE(ChannelDistance(test::Rgb(p.At(226, 92)), background), 3);

        // Every button's glyph leaves ink in its box.
        const struct {
            const char* name;
            size_t element;
        } buttons[] = {
            {"back", T::kBack},
            {"forward", T::kForward},
            {"up", T::kUp},
            {"refresh", T::kRefresh},
            {"cut", T::kCut},
            {"copy", T::kCopy},
            {"paste", T::kPaste},
            {"rename", T::kRename},
            {"delete", T::kDelete},
            {"split", T::kSplitLayout},
            {"details", T::kDetailsPane},
            {"more", T::kMore},
            {"sort", T::kSort},
            {"filter", T::kFilter},
        };
        // The bar is set at a few pixels because some of these glyphs, such as Cut with nothing
        // selected, are drawn dimmed in the default state. The inset of 2 keeps the box edge from
        // counting as ink.
        for (const auto& button : buttons) {
            EXPECT_GT(Ink(p, Inset(L[button.element], 2), background), 4) << button.name;
        }
    }
}

TEST_F(ToolbarDrawTest, BreadcrumbsEachShowTheirLabel) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const test::Pixels p = PaintToolbar(theme);
    BreadcrumbLocation location;
    location.location = vm_.active_pane.address;
    std::vector<BreadcrumbItem> items;
    renderer_.LayoutBreadcrumbs(location, kToolbarDrawClient.right, items);
    // An assertion, not an expectation, because a wrong count would make the loop below judge the
    // wrong labels.
    ASSERT_EQ(items.size(), 4u);
    const D2D1_RECT_F box = Layout()[T::kAddress];
    // The box's own fill, read where no crumb reaches.
    const uint32_t fill =
        test::Rgb(p.At(static_cast<int>(box.right) - 20, static_cast<int>((box.top + box.bottom) / 2)));
    for (size_t i = 0; i < items.size(); ++i) {
        // Starts 8 DIP into the crumb and stays 4 DIP clear of its top and bottom, so what is
        // counted is the label and not an edge.
        const D2D1_RECT_F label{items[i].rect.left + 8, items[i].rect.top + 4, items[i].rect.right,
                                items[i].rect.bottom - 4};
        // The threshold of 40 ignores pixels that barely differ from the fill, so faint edge
        // blending cannot pass for a label.
        EXPECT_GT(Ink(p, label, fill, 40), 8) << i;
        // The separator glyph before every crumb but the first.
        if (i > 0) {
            // The separator is looked for in the 14 DIP to the left of the crumb's rectangle. One
            // inked pixel is enough, as the glyph is small and thin.
            EXPECT_GT(
                Ink(p, D2D1_RECT_F{items[i].rect.left - 14, box.top + 4, items[i].rect.left, box.bottom - 4}, fill), 0)
                << i;
        }
    }
    // Nothing before the first crumb.
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(box.left) + 2, 70)), fill), 8);
}

TEST_F(ToolbarDrawTest, HoveredAndDropTargetCrumbs) {
    const Theme theme = BuildTheme(false, kTestAccent);
    std::vector<BreadcrumbItem> items;
    BreadcrumbLocation location;
    location.location = vm_.active_pane.address;
    renderer_.LayoutBreadcrumbs(location, kToolbarDrawClient.right, items);
    // Both items[1] and items[2] are indexed below, so the count has to hold before going on.
    ASSERT_EQ(items.size(), 4u);
    const test::Pixels plain = PaintToolbar(theme);
    // Hover and drop target go on different crumbs, so each mark can be checked without the other
    // lying over it. Apart from these two fields the frames are painted from the same state.
    vm_.breadcrumb_hover = 1;
    vm_.breadcrumb_drop_target = 2;
    const test::Pixels marked = PaintToolbar(theme);
    // The hovered crumb is filled at its left end, below its label; the drop target is outlined in
    // the accent, not filled.
    const int y = static_cast<int>(items[1].rect.bottom) - 3;
    EXPECT_NE(test::Rgb(marked.At(static_cast<int>(items[1].rect.left) + 4, y)),
              test::Rgb(plain.At(static_cast<int>(items[1].rect.left) + 4, y)));
    const D2D1_RECT_F target = items[2].rect;
    const int middle = static_cast<int>((target.top + target.bottom) / 2);
    // One pixel in from the left edge, at mid height, falls on the outline. The tolerance is as
    // wide as 60 because a thin antialiased line mixes with what lies beneath it.
    EXPECT_LT(ChannelDistance(test::Rgb(marked.At(static_cast<int>(target.left) + 1, middle)), ToRgb(theme.accent)),
              60);
    // Five pixels in from the corner is inside the outline. An exact match with the unmarked frame
    // shows that the interior was left unfilled.
    EXPECT_EQ(test::Rgb(marked.At(static_cast<int>(target.left) + 5, static_cast<int>(target.bottom) - 5)),
              test::Rgb(plain.At(static_cast<int>(target.left) + 5, static_cast<int>(target.bottom) - 5)));
}

TEST_F(ToolbarDrawTest, CollapsedSearchShowsItsTextAndKeyChip) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const test::Pixels p = PaintToolbar(theme);
    const D2D1_RECT_F r = SearchBox();
    // The box's own colour, read near its top edge and well to the right of the short label,
    // becomes the reference for the ink counts below.
    const uint32_t fill = test::Rgb(p.At(static_cast<int>(r.left) + 200, static_cast<int>(r.top) + 6));
    float chip = 0.0f;
    // The chip is measured rather than assumed, because the text strip ends 14 DIP before it and a
    // fixed width would break with another font.
    InFrame([&] { chip = renderer_.painter.MeasureChipWidth(L"Ctrl+K"); });
    ASSERT_GT(chip, 0.0f);
    // "Search" from 36 DIP in, about as wide as the text measures.
    const auto [first, last] = InkSpan(p, D2D1_RECT_F{r.left + 34, r.top + 8, r.right - 14 - chip, r.bottom - 8}, fill);
    // A negative start means that no ink was found in the strip, in which case the position and
    // width checks would say nothing.
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, r.left + 36, 3);
    // The expected width comes from the same localized string and text format, so the check does
    // not depend on the language in use.
    const float measured = MeasureTextWidthCached(renderer_.compositor->dwriteFactory.Get(),
                                                  renderer_.compositor->bodyFormat.Get(), LocalizedString(1051));
    // Ink is usually a little narrower than the measured advance width, since glyphs carry blank
    // space at their sides. Six pixels absorb that and rounding.
    EXPECT_NEAR(static_cast<float>(last - first), measured, 6.0f);
    // The chip at the right end.
    EXPECT_GT(Ink(p, D2D1_RECT_F{r.right - 8 - chip, r.top + 4, r.right - 8, r.bottom - 4}, fill), 20);
    // The leading magnifier.
    EXPECT_GT(Ink(p, D2D1_RECT_F{r.left + 10, r.top + 6, r.left + 28, r.bottom - 6}, fill), 4);

    // The idle text that names the scope is shown instead of "Search".
    vm_.search_placeholder = L"Search quarterly reports";
    const test::Pixels summary = PaintToolbar(theme);
    const auto [sFirst, sLast] =
        InkSpan(summary, D2D1_RECT_F{r.left + 34, r.top + 8, r.right - 14 - chip, r.bottom - 8}, fill);
    // The longer sentence must span at least 40 pixels more than the default label. If that
    // covered 38 pixels, this one has to cover more than 78.
    EXPECT_GT(sLast - sFirst, last - first + 40);
}

TEST_F(ToolbarDrawTest, NarrowWindowShowsASearchButtonUntilEdited) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    // 527 DIP, narrow enough for the search box to collapse into a button.
    const float width = 479 + 48;
    const test::Pixels p = PaintToolbar(theme, width);
    // Measured once, before editing starts, and used for both paints. While collapsed, only the
    // last 32 DIP at its right end hold the button.
    const D2D1_RECT_F r = SearchBox(width);
    EXPECT_GT(Ink(p, D2D1_RECT_F{r.right - 32, r.top, r.right, r.bottom}, background), 4);
    // Left of the button the address box and the navigation buttons are drawn.
    const ToolbarLayout L = Layout(width);
    EXPECT_GT(Ink(p, Inset(L[T::kBack], 2), background), 4);

    // Being edited, the box covers the whole navigation row: no Back button, the frame across the row.
    vm_.omnibar_search_mode = true;
    // With the native edit open the renderer draws no text in the edit area, so the two samples
    // below can be expected to show the same bare fill.
    vm_.omnibar_open = true;
    const test::Pixels editing = PaintToolbar(theme, width);
    const int y = static_cast<int>((r.top + r.bottom) / 2);
    // Where Back was, the edit area of the box.
    EXPECT_EQ(test::Rgb(editing.At(static_cast<int>(r.left) + 140, y)),
              test::Rgb(editing.At(static_cast<int>(r.left) + 200, y)));
    // Equal samples alone would also be true of an empty row, so the colour must differ from the
    // window background as well.
    EXPECT_NE(test::Rgb(editing.At(static_cast<int>(r.left) + 140, y)), background);
    EXPECT_LT(L[T::kBack].left, r.left + 4);
}

TEST_F(ToolbarDrawTest, EditingSearchShowsPlaceholderToggleAndButtons) {
    const Theme theme = BuildTheme(false, kTestAccent);
    vm_.omnibar_search_mode = true;
    // Has to be set before SearchBox is called, because the rectangle and every part derived from
    // it follow this width.
    renderer_.wideSearchWidthDip = 520;
    const D2D1_RECT_F r = SearchBox();
    const AddressBarLayout parts = LayoutAddressBar(r, 1.0f);
    // Both toggles must have room for their labels at this width, otherwise the ink check on the
    // scope toggle further down would look for text that was not laid out.
    ASSERT_TRUE(parts.scope_label && parts.mode_label);
    const test::Pixels names = PaintToolbar(theme);
    // Taken at the far end of the edit area and near the top, where the placeholder does not
    // reach.
    const uint32_t fill = test::Rgb(names.At(static_cast<int>(parts.edit.right) - 4, static_cast<int>(r.top) + 5));
    const auto [first, last] = InkSpan(names, parts.edit, fill);
    ASSERT_GE(first, 0);
    // String 1836 is the placeholder for the mode that searches names and 1837 the one for
    // contents. Each is measured in the format the box draws with, so a placeholder that ignored
    // the mode would miss one of the two widths.
    const float namesWidth = MeasureTextWidthCached(renderer_.compositor->dwriteFactory.Get(),
                                                    renderer_.compositor->wrapFormat.Get(), LocalizedString(1836));
    EXPECT_NEAR(static_cast<float>(last - first), namesWidth, 6.0f);
    // The placeholder follows the mode.
    vm_.omnibar_search_content = true;
    const test::Pixels contents = PaintToolbar(theme);
    const auto [cFirst, cLast] = InkSpan(contents, parts.edit, fill);
    const float contentsWidth = MeasureTextWidthCached(renderer_.compositor->dwriteFactory.Get(),
                                                       renderer_.compositor->wrapFormat.Get(), LocalizedString(1837));
    EXPECT_NEAR(static_cast<float>(cLast - cFirst), contentsWidth, 6.0f);
    // The mode toggle is on: its fill is the accent's tint, where the scope toggle (off) has the text's.
    const int y = static_cast<int>(parts.mode.top) + 2;
    // Both samples sit 2 DIP below the top and 3 DIP in from an outer edge, clear of glyph and
    // label, so only the fills are compared.
    const uint32_t modeFill = test::Rgb(contents.At(static_cast<int>(parts.mode.left) + 3, y));
    const uint32_t scopeFill = test::Rgb(contents.At(static_cast<int>(parts.scope.right) - 3, y));
    EXPECT_NE(modeFill, scopeFill);
    // Differing from the scope toggle is not enough, because the mode toggle could then have no
    // fill at all. It must stand out from the box too.
    EXPECT_GT(ChannelDistance(modeFill, fill), 4);
    // The options and clear buttons draw their glyphs; the scope toggle its glyph and label.
    EXPECT_GT(Ink(contents, parts.options, fill), 4);
    EXPECT_GT(Ink(contents, parts.last_button, fill), 4);
    // Leaves out 23 DIP on the left and 18 on the right, so the ink counted belongs to the label.
    // It is measured against the toggle's own fill, as the box's colour would make the whole
    // toggle count as ink.
    EXPECT_GT(
        Ink(contents, D2D1_RECT_F{parts.scope.left + 23, parts.scope.top, parts.scope.right - 18, parts.scope.bottom},
            scopeFill),
        8);

    // A native edit shows the typed text itself: nothing is drawn in the edit area.
    vm_.omnibar_open = true;
    const test::Pixels native = PaintToolbar(theme);
    // The inset skips the border pixels of the edit area, which lets the count be held to exactly
    // zero.
    EXPECT_EQ(Ink(native, Inset(parts.edit, 2), fill), 0);
}

TEST_F(ToolbarDrawTest, ASearchTabShowsItsSearchUnlessTheWindowIsNarrow) {
    const Theme theme = BuildTheme(false, kTestAccent);
    vm_.search_tab = true;
    vm_.omnibar_text = L"quarterly report draft";
    // The text and the flag saying there is text are separate fields, so both are set to describe
    // one state.
    vm_.omnibar_has_text = true;
    renderer_.wideSearchWidthDip = 360;
    const D2D1_RECT_F r = SearchBox();
    const AddressBarLayout parts = LayoutAddressBar(r, 1.0f);
    const test::Pixels tab = PaintToolbar(theme);
    const uint32_t fill = test::Rgb(tab.At(static_cast<int>(parts.edit.right) - 4, static_cast<int>(r.top) + 5));
    const auto [first, last] = InkSpan(tab, parts.edit, fill);
    ASSERT_GE(first, 0);
    const float width = MeasureTextWidthCached(renderer_.compositor->dwriteFactory.Get(),
                                               renderer_.compositor->wrapFormat.Get(), vm_.omnibar_text);
    // Text wider than the edit area is cut off at its end, so the smaller of the two widths is
    // expected. A text measuring 150 in an area of 120 should span about 120.
    EXPECT_NEAR(static_cast<float>(last - first), std::min(width, parts.edit.right - parts.edit.left), 6.0f)
        << "the search's own text in the text box";
    // With text, its last button clears: drawn like the editing search's.
    EXPECT_GT(Ink(tab, parts.last_button, fill), 4);

    // In a narrow window only a search being edited covers the navigation row.
    const float narrow = 479 + 48;
    // search_tab is still set but omnibar_search_mode never was, and that is the difference this
    // half of the test is about.
    const test::Pixels small = PaintToolbar(theme, narrow);
    const ToolbarLayout L = Layout(narrow);
    EXPECT_GT(Ink(small, Inset(L[T::kBack], 2), ToRgb(theme.background)), 4) << "Back is still drawn";
}

TEST_F(ToolbarDrawTest, SearchProgressLineGrowsFromTheRight) {
    const Theme theme = BuildTheme(false, kTestAccent);
    vm_.active_pane.is_search = true;
    vm_.status.progress_visible = true;
    vm_.status.progress = 0.5f;
    const D2D1_RECT_F r = SearchBox();
    const test::Pixels half = PaintToolbar(theme);
    // Only the visibility changes between the two frames, so a pixel that differs belongs to the
    // progress line.
    vm_.status.progress_visible = false;
    const test::Pixels none = PaintToolbar(theme);
    // The line is drawn along the bottom edge of the box, so its last pixel row is sampled.
    const int y = static_cast<int>(r.bottom) - 1;
    // The track keeps 6 DIP free at each end. For a box from x 900 to 1260 it is 348 long and half
    // of it is 174, so the line covers 1080 to 1254. The inside sample then falls at 1167, the
    // middle of the line, and the outside one at 1060, 20 beyond its end.
    const float length = (r.right - r.left - 12) * 0.5f;
    const int inside = static_cast<int>(r.right - 6 - length / 2);
    const int outside = static_cast<int>(r.right - 6 - length - 20);
    EXPECT_NE(test::Rgb(half.At(inside, y)), test::Rgb(none.At(inside, y)));
    EXPECT_EQ(test::Rgb(half.At(outside, y)), test::Rgb(none.At(outside, y)));
}

TEST_F(ToolbarDrawTest, NavigationWithoutHistoryIsDimmedAndShowsNoHover) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    const ToolbarLayout L = Layout();
    vm_.can_go_back = false;
    vm_.can_go_forward = false;
    // Back is hovered in both frames, so the second frame, which only gains history, shows that
    // the hover was held back by the missing history.
    vm_.hover_element = Code(ElementId::Back);
    const test::Pixels dimmed = PaintToolbar(theme);
    vm_.can_go_back = true;
    const test::Pixels enabled = PaintToolbar(theme);
    // Dimmed glyphs are fainter than the enabled Up and Refresh beside them.
    const int back = Contrast(dimmed, L[T::kBack], background);
    const int forward = Contrast(dimmed, L[T::kForward], background);
    const int up = Contrast(dimmed, L[T::kUp], background);
    // Dimmed must not mean gone: the glyph still has to stand out from the background, only less
    // than Up does.
    EXPECT_GT(back, 8);
    EXPECT_LT(back, up);
    EXPECT_LT(forward, Contrast(dimmed, L[T::kRefresh], background));
    // A hovered Back without history is not filled; with history it is.
    const int cx = static_cast<int>(L[T::kBack].left) + 4;
    const int cy = static_cast<int>(L[T::kBack].bottom) - 4;
    EXPECT_EQ(test::Rgb(dimmed.At(cx, cy)), background);
    // The hover colour is translucent, so the expected value is blended over the background first.
    // A tolerance of 3 covers rounding in the blend.
    EXPECT_LE(ChannelDistance(test::Rgb(enabled.At(cx, cy)), OverRgb(theme.hoverFill, theme.background)), 3);
}

TEST_F(ToolbarDrawTest, NewButtonHighlightsOnlyTheHoveredPart) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const ToolbarLayout L = Layout();
    const D2D1_RECT_F menu = renderer_.NewButtonMenuRect(L[T::kNew], false);
    // The menu part has to start right of the button's left edge, or the two sample points would
    // lie on the same part and prove nothing.
    ASSERT_GT(menu.left, L[T::kNew].left);
    const int y = static_cast<int>(L[T::kNew].bottom) - 4;
    const int mainX = static_cast<int>(L[T::kNew].left) + 6;
    const int menuX = static_cast<int>(menu.right) - 6;
    const test::Pixels rest = PaintToolbar(theme);
    // Each hover is checked twice: the hovered part changes and the other part stays exactly as it
    // was at rest.
    vm_.hover_element = Code(ElementId::NewItemMenu);
    const test::Pixels menuHovered = PaintToolbar(theme);
    EXPECT_NE(test::Rgb(menuHovered.At(menuX, y)), test::Rgb(rest.At(menuX, y)));
    EXPECT_EQ(test::Rgb(menuHovered.At(mainX, y)), test::Rgb(rest.At(mainX, y)));
    vm_.hover_element = Code(ElementId::NewItem);
    const test::Pixels mainHovered = PaintToolbar(theme);
    EXPECT_NE(test::Rgb(mainHovered.At(mainX, y)), test::Rgb(rest.At(mainX, y)));
    EXPECT_EQ(test::Rgb(mainHovered.At(menuX, y)), test::Rgb(rest.At(menuX, y)));
    // A New button that cannot create here shows no hover on its main part.
    vm_.active_pane.is_real_folder = false;
    // The hover left from the previous frame is cleared first, so this picture is the disabled
    // button at rest. Otherwise both disabled frames would be painted with the same hover and
    // could not differ.
    const test::Pixels disabledRest = [&] {
        vm_.hover_element = 0;
        return PaintToolbar(theme);
    }();
    vm_.hover_element = Code(ElementId::NewItem);
    const test::Pixels disabledHovered = PaintToolbar(theme);
    EXPECT_EQ(test::Rgb(disabledHovered.At(mainX, y)), test::Rgb(disabledRest.At(mainX, y)));
    // Compared with the enabled button at rest, to show that the disabled state has a look of its
    // own.
    EXPECT_NE(test::Rgb(disabledRest.At(mainX, y)), test::Rgb(rest.At(mainX, y)));
}

TEST_F(ToolbarDrawTest, CheckedTogglesAndEnabledEditButtons) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    const ToolbarLayout L = Layout();
    const test::Pixels off = PaintToolbar(theme);
    vm_.details_visible = true;
    vm_.selection_traits = {true, true, true, true};
    const test::Pixels on = PaintToolbar(theme);
    // The checked fill is translucent too, so it is blended over the background before comparing.
    const uint32_t checked = OverRgb(theme.selectionFill, theme.background);
    const D2D1_RECT_F details = L[T::kDetailsPane];
    EXPECT_LE(ChannelDistance(
                  test::Rgb(on.At(static_cast<int>(details.left) + 4, static_cast<int>(details.bottom) - 4)), checked),
              3);
    EXPECT_EQ(test::Rgb(off.At(static_cast<int>(details.left) + 4, static_cast<int>(details.bottom) - 4)), background);
    // Enabled edit buttons draw their glyphs stronger than disabled ones.
    for (size_t e = T::kCut; e <= T::kDelete; ++e) {
        // Paste is left out because the frames differ in selection and details state, and pasting
        // needs no selection. The loop relies on the elements from kCut to kDelete being numbered
        // in a row.
        if (e == T::kPaste) continue;
        EXPECT_GT(Contrast(on, L[e], background), Contrast(off, L[e], background)) << e;
    }
}

TEST_F(ToolbarDrawTest, ButtonsWhoseCommandsCannotRunDrawDimmedAndShowNoHover) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    const ToolbarLayout L = Layout();
    const D2D1_RECT_F more = L[T::kMore];
    const D2D1_RECT_F menu = renderer_.NewButtonMenuRect(L[T::kNew], false);
    // Makes sure that the sample taken near the right end lies on a separate menu part.
    ASSERT_GT(menu.left, L[T::kNew].left);
    const int menuX = static_cast<int>(menu.right) - 6;
    const int menuY = static_cast<int>(L[T::kNew].bottom) - 4;
    const int moreX = static_cast<int>(more.left) + 4;
    const int moreY = static_cast<int>(more.bottom) - 4;

    // Painted before the flags are cleared, as the reference for how the enabled buttons look.
    const test::Pixels available = PaintToolbar(theme);
    vm_.toolbar_more_available = false;
    vm_.new_item_available = false;
    vm_.new_menu_available = false;
    const test::Pixels unavailable = PaintToolbar(theme);
    EXPECT_GT(Contrast(unavailable, more, background), 8) << "the button is still drawn";
    EXPECT_LT(Contrast(unavailable, more, background), Contrast(available, more, background))
        << "its glyph is fainter";
    EXPECT_NE(test::Rgb(unavailable.At(menuX, menuY)), test::Rgb(available.At(menuX, menuY)))
        << "the New button is drawn disabled";

    // Hovering them changes nothing.
    vm_.hover_element = Code(ElementId::ToolbarMore);
    const test::Pixels moreHovered = PaintToolbar(theme);
    // An exact match with the unhovered frame, since even a faint fill would suggest that the
    // button can be pressed.
    EXPECT_EQ(test::Rgb(moreHovered.At(moreX, moreY)), test::Rgb(unavailable.At(moreX, moreY)));
    vm_.hover_element = Code(ElementId::NewItemMenu);
    const test::Pixels menuHovered = PaintToolbar(theme);
    EXPECT_EQ(test::Rgb(menuHovered.At(menuX, menuY)), test::Rgb(unavailable.At(menuX, menuY)));
    vm_.toolbar_more_available = true;
    vm_.hover_element = Code(ElementId::ToolbarMore);
    // The counterpart to the checks above. It shows that a hover does reach this sample point, so
    // the earlier equality was not due to a badly placed sample.
    EXPECT_NE(test::Rgb(PaintToolbar(theme).At(moreX, moreY)), test::Rgb(unavailable.At(moreX, moreY)))
        << "a button that runs shows its hover";
}

TEST_F(ToolbarDrawTest, SelectionBarWithCount) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    vm_.active_pane.selected_count = 3;
    // The count is kept in two places, the view model for drawing and the renderer for its own
    // state, and both are set so that they agree.
    renderer_.selectedCount = 3;
    const ToolbarLayout L = Layout();
    SelectionBarLayout bar;
    InFrame([&] { renderer_.LayoutSelectionBar(bar, L, kToolbarDrawClient.right, 3, 0); });
    // An empty rectangle is how the layout says that a part is absent, so the samples below only
    // make sense once these have a width.
    ASSERT_LT(bar[SelectionBarLayout::kBar].left, bar[SelectionBarLayout::kBar].right);
    ASSERT_LT(bar[SelectionBarLayout::kText].left, bar[SelectionBarLayout::kText].right);
    const test::Pixels p = PaintToolbar(theme);
    const D2D1_RECT_F& whole = bar[SelectionBarLayout::kBar];
    // Its tint away from the text and buttons.
    D2D1_COLOR_F tint = theme.accent;
    // The bar is the accent at a tenth of its opacity. For an opaque accent, a channel of 200 over
    // a background of 250 gives 20 + 225 = 245.
    tint.a *= 0.1f;
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(whole.left) + 5, static_cast<int>(whole.bottom) - 4)),
                              OverRgb(tint, theme.background)),
              4);
    // Text and glyphs sit on the tint, so their ink is counted against it and not against the
    // window background.
    const uint32_t tinted = OverRgb(tint, theme.background);
    EXPECT_GT(Ink(p, bar[SelectionBarLayout::kText], tinted), 10);
    EXPECT_GT(Ink(p, bar[SelectionBarLayout::kMore], tinted), 4);
    EXPECT_GT(Ink(p, bar[SelectionBarLayout::kClear], tinted), 4);
    // Its separator 7 DIP to the left.
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(whole.left) - 7, static_cast<int>(whole.top) + 16)),
                              OverRgb(theme.divider, theme.background)),
              3);
    // No selection, no bar.
    vm_.active_pane.selected_count = 0;
    const test::Pixels none = PaintToolbar(theme);
    // The area where the bar was is compared with a one pixel strip at the very top of the same
    // columns, which serves as the measure of an undrawn area. Only the view model's count was
    // cleared for this frame.
    EXPECT_EQ(Ink(none, whole, background, 3), Ink(none, D2D1_RECT_F{whole.left, 0, whole.right, 1}, background, 3));
}

TEST_F(ToolbarDrawTest, GroupedButtonIsAnAccentPill) {
    const Theme theme = BuildTheme(false, kTestAccent);
    // Set before Layout, because the wider button that holds the label and the remove glyph
    // depends on it.
    renderer_.groupMode = 2;
    const ToolbarLayout L = Layout();
    const D2D1_RECT_F group = L[T::kGroup];
    // The label is looked for between 30 DIP from the left and 30 from the right, so a button
    // narrower than 60 would turn that strip inside out.
    ASSERT_GE(group.right - group.left, 60.0f);
    const test::Pixels p = PaintToolbar(theme);
    D2D1_COLOR_F pill = theme.accent;
    // Same blending as for the selection bar, with 16 percent of the accent's opacity.
    pill.a *= 0.16f;
    const uint32_t pillRgb = OverRgb(pill, theme.background);
    const int middle = static_cast<int>((group.top + group.bottom) / 2);
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(group.left) + 28, static_cast<int>(group.bottom) - 3)),
                              pillRgb),
              4);
    // The label and the remove glyph leave ink on the pill.
    EXPECT_GT(Ink(p, D2D1_RECT_F{group.left + 30, group.top + 4, group.right - 30, group.bottom - 4}, pillRgb), 10);
    // The last 28 DIP, less a margin of 6, hold the remove glyph. The label strip above ends
    // before them, so neither count can stand in for the other.
    EXPECT_GT(Ink(p, D2D1_RECT_F{group.right - 28, group.top + 5, group.right - 6, group.bottom - 5}, pillRgb), 2);
    (void)middle;
}

TEST_F(ToolbarDrawTest, PickerDrawsOnlyTheNavigationRowAndDivider) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    renderer_.pickerLayout = true;
    const test::Pixels p = PaintToolbar(theme);
    // Counting starts at 94, just past the divider on row 92, and runs to the bottom of the
    // canvas. A single pixel of a command row would fail it.
    EXPECT_EQ(Ink(p, D2D1_RECT_F{0, 94, kToolbarDrawClient.right, kHeight}, background, 2), 0);
    EXPECT_GT(Ink(p, D2D1_RECT_F{0, 48, kToolbarDrawClient.right, 92}, background), 100);
}

TEST_F(ToolbarDrawTest, AppIconBitmapsAndTheirCache) {
    const Theme theme = BuildTheme(false, kTestAccent);
    // The pixel count is given apart from width and height so that a test can build an icon whose
    // buffer does not fit its stated size.
    const auto icon = [](int32_t w, int32_t h, size_t count) {
        auto pixels = std::make_shared<common::MenuIconPixels>();
        pixels->width = w;
        pixels->height = h;
        pixels->pixels.assign(count, 0xFFFFFFFFu);
        return std::shared_ptr<const common::MenuIconPixels>(pixels);
    };
    Paint(theme, [&] {
        EXPECT_EQ(renderer_.AppIconBitmap(nullptr), nullptr);
        // One pixel over the largest accepted side. Icons of 64 by 64 are taken further down, so
        // the limit lies exactly between the two.
        EXPECT_EQ(renderer_.AppIconBitmap(icon(65, 65, 65 * 65)), nullptr);
        // One pixel short of 256. Such an icon is turned down, as copying rows by its stated size
        // would read past the end of the buffer.
        EXPECT_EQ(renderer_.AppIconBitmap(icon(16, 16, 16 * 16 - 1)), nullptr);
        EXPECT_EQ(renderer_.AppIconBitmap(icon(0, 16, 0)), nullptr);
        const auto first = icon(16, 16, 16 * 16);
        ID2D1Bitmap* bitmap = renderer_.AppIconBitmap(first);
        // Inside a callback this assertion leaves only the lambda. The frame still ends and the
        // checks after Paint still run.
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(renderer_.AppIconBitmap(first), bitmap);
        // The size is still one after four refused icons and a repeated one, so refusals are not
        // stored and a repeat reuses its entry.
        EXPECT_EQ(renderer_.appIcons.size(), 1u);
        // Holding on to the icons keeps each at its own address, so no new icon can be mistaken
        // for one already freed.
        std::vector<std::shared_ptr<const common::MenuIconPixels>> more;
        // 31 more icons on top of the first fill the cache to its limit of 32 without dropping
        // any.
        for (int i = 0; i < 31; ++i) {
            more.push_back(icon(64, 64, 64 * 64));
            EXPECT_NE(renderer_.AppIconBitmap(more.back()), nullptr);
        }
        EXPECT_EQ(renderer_.appIcons.size(), 32u);
        // The 33rd distinct icon empties the cache before its own entry.
        EXPECT_NE(renderer_.AppIconBitmap(icon(8, 8, 8 * 8)), nullptr);
        EXPECT_EQ(renderer_.appIcons.size(), 1u);
    });
    // Called after the frame has ended, which shows that the cache can be emptied outside drawing.
    renderer_.DropAppIconBitmaps();
    EXPECT_TRUE(renderer_.appIcons.empty());
}

TEST_F(ToolbarDrawTest, PinnedAppsShowIconOrFallbackAndDimWhenTheyCannotOpen) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    auto red = std::make_shared<common::MenuIconPixels>();
    red->width = 16;
    red->height = 16;
    // Fully opaque red in each pixel, so the centre of a drawn icon has one known colour wherever
    // scaling puts it.
    red->pixels.assign(16 * 16, 0xFFFF0000u);
    vm_.toolbar_apps.push_back(ToolbarAppButton{L"Editor", L"C:\\editor.exe", red, 0});
    // Same icon as the first entry, but with a last field of 3 in place of 0. That alone makes the
    // renderer draw it faint.
    vm_.toolbar_apps.push_back(ToolbarAppButton{L"Viewer", L"C:\\viewer.exe", red, 3});
    // Has no icon, so the renderer has to draw something in its place.
    vm_.toolbar_apps.push_back(ToolbarAppButton{L"Broken", L"C:\\broken.exe", nullptr, 0});
    // The layout learns the number of pinned items from the renderer and not from vm_, so it has
    // to match the three entries pushed above.
    renderer_.toolbarItemCount = 3;
    const ToolbarLayout L = Layout();
    const test::Pixels p = PaintToolbar(theme);
    for (size_t i = 0; i < 3; ++i) ASSERT_LT(L[T::kFirstItem + i].left, L[T::kFirstItem + i].right) << i;
    const auto centre = [&](size_t i) {
        const D2D1_RECT_F& r = L[T::kFirstItem + i];
        return test::Rgb(p.At(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)));
    };
    EXPECT_LE(ChannelDistance(centre(0), 0xFF0000u), 3);
    // Red at 35 percent. Over pure white that would keep red at 255 and bring green and blue to
    // about 166.
    D2D1_COLOR_F faint{1, 0, 0, 0.35f};
    EXPECT_LE(ChannelDistance(centre(1), OverRgb(faint, theme.background)), 4);
    // The fallback is checked for ink only, as its shape and colour are not what matters here.
    EXPECT_GT(Ink(p, Inset(L[T::kFirstItem + 2], 2), background), 4);
    // The separator left of the apps.
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(L[T::kFirstItem].left) - 7,
                                             static_cast<int>(L[T::kFirstItem].top) + 16)),
                              OverRgb(theme.divider, theme.background)),
              3);
    // While the user forces opening, the drop target is drawn at full strength.
    vm_.app_drop_active = true;
    // An index into the pinned apps, so this is the second one, drawn faint in the frame before.
    vm_.app_drop_target = 1;
    vm_.app_drop_forced = true;
    const test::Pixels forced = PaintToolbar(theme);
    const D2D1_RECT_F& second = L[T::kFirstItem + 1];
    // The icon that was blended at 35 percent must now show undiluted red.
    EXPECT_LE(ChannelDistance(test::Rgb(forced.At(static_cast<int>((second.left + second.right) / 2),
                                                  static_cast<int>((second.top + second.bottom) / 2) - 1)),
                              0xFF0000u),
              3);
}

TEST_F(ToolbarDrawTest, VerticalTabsPutTheNavigationRowInTheTitleBar) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    // Has to come before Layout, since it moves both rows.
    renderer_.SetVerticalTabs(true);
    const ToolbarLayout L = Layout();
    // These two positions are the premise of the test: the navigation row starts at 6 and the
    // command row at 52. Without them, the pixel checks below would look in the wrong places.
    ASSERT_FLOAT_EQ(L[T::kAddress].top, 6.0f);
    ASSERT_FLOAT_EQ(L[T::kNew].top, 52.0f);
    const test::Pixels p = PaintToolbar(theme);
    EXPECT_GT(Ink(p, Inset(L[T::kBack], 2), background), 4);
    EXPECT_GT(Ink(p, Inset(L[T::kAddress], 2), background), 100);
    EXPECT_GT(Matching(p, L[T::kNew], ToRgb(theme.accent), 16),
              static_cast<int>((L[T::kNew].right - L[T::kNew].left) * (L[T::kNew].bottom - L[T::kNew].top)) / 2);
    // The divider closes the one-row toolbar at y 92; nothing lies between the command row and it.
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(700, 92)), OverRgb(theme.divider, theme.background)), 3);
    // The six rows above the divider must be empty, which would catch a command row placed too
    // low.
    EXPECT_EQ(Ink(p, D2D1_RECT_F{0, 86, kToolbarDrawClient.right, 92}, background, 2), 0);
}

TEST_F(ToolbarDrawTest, FilterOpensIntoAFieldWithItsClearButton) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    vm_.active_pane.filter_text = L"report";
    vm_.active_pane.filter_bar_amount = 0.5f;
    vm_.filter_open = true;
    D2D1_RECT_F half{};
    D2D1_RECT_F clearHalf{};
    InFrame([&] {
        // The amount passed here equals the one in vm_, so the rectangles describe the same half
        // open box that is painted next.
        half = renderer_.FilterBoxRect(kToolbarDrawClient, 0.5f);
        clearHalf = renderer_.FilterClearButtonRect(kToolbarDrawClient, 0.5f);
    });
    const test::Pixels opening = PaintToolbar(theme);
    // A field already: its own fill across the box, not the window's background.
    const int y = static_cast<int>(half.top) + 4;
    EXPECT_NE(test::Rgb(opening.At(static_cast<int>((half.left + half.right) / 2), y)), background);
    // Sampled just left of where the clear button will be, as the reference for deciding whether
    // anything is drawn there.
    const uint32_t fill = test::Rgb(opening.At(static_cast<int>(clearHalf.left) - 2, y));
    // No clear button before the box is open.
    EXPECT_EQ(Ink(opening, Inset(clearHalf, 3), fill, 30), 0);

    vm_.active_pane.filter_bar_amount = 1.0f;
    D2D1_RECT_F clear{};
    // Measured again, because the button's rectangle depends on how far the box is open and the
    // earlier one belongs to the half open state.
    InFrame([&] { clear = renderer_.FilterClearButtonRect(kToolbarDrawClient, 1.0f); });
    const test::Pixels open = PaintToolbar(theme);
    EXPECT_GT(Ink(open, Inset(clear, 3), fill, 30), 2);
    // The typed text shows after the leading icon.
    D2D1_RECT_F box{};
    InFrame([&] { box = renderer_.FilterBoxRect(kToolbarDrawClient, 1.0f); });
    // The strip begins 34 DIP in, past the leading icon, and ends at the clear button, so neither
    // glyph can be taken for text.
    EXPECT_GT(Ink(open, D2D1_RECT_F{box.left + 34, box.top + 6, clear.left, box.bottom - 6}, fill, 40), 10);
}

TEST_F(ToolbarDrawTest, PinnedCommandsFollowTheirSeparator) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    vm_.toolbar_commands.push_back(CommandEntry{L"Copy path (Ctrl+Shift+C)", L"\uE8C8", 1, true, L"", L""});
    // The fourth field is false here and true in the entry above: this command cannot run and
    // should be drawn dimmed.
    vm_.toolbar_commands.push_back(CommandEntry{L"Delete (Del)", L"\uE74D", 2, false, L"", L""});
    renderer_.toolbarItemCount = 2;
    // Equal to the item count, so both pinned items are commands and no app follows them.
    renderer_.pinnedCommandCount = 2;
    const ToolbarLayout L = Layout();
    const D2D1_RECT_F& first = L[T::kFirstItem];
    const D2D1_RECT_F& second = L[T::kFirstItem + 1];
    ASSERT_LT(second.left, second.right);
    // Pinned commands share the hover element of pinned apps. The index then picks the item, here
    // the first.
    vm_.hover_element = Code(ElementId::ToolbarAppButton);
    vm_.hover_index = 0;
    const test::Pixels p = PaintToolbar(theme);
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(first.left) - 7, static_cast<int>(first.top) + 16)),
                              OverRgb(theme.divider, theme.background)),
              3);
    // The hovered enabled command is filled; the disabled one is fainter than it.
    EXPECT_LE(ChannelDistance(test::Rgb(p.At(static_cast<int>(first.left) + 3, static_cast<int>(first.bottom) - 4)),
                              OverRgb(theme.hoverFill, theme.background)),
              3);
    EXPECT_GT(Ink(p, Inset(second, 2), background), 4);
    // Each glyph is measured against what lies behind it. The first command is hovered, so its
    // fill is the base; against the plain background the fill itself would add to the contrast.
    EXPECT_LT(Contrast(p, second, background), Contrast(p, first, OverRgb(theme.hoverFill, theme.background)));
}

}  // namespace
}  // namespace quorl::ui
