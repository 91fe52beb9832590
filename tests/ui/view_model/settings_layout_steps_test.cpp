// The layout steps that the settings pages share: measuring with and without a painter, chips that
// flow into lines, the segments of a choice control and rows with a wrapped description.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/fluent/painter.h"

namespace quorl::ui {
namespace {

// Pins down the small layout helpers by calling them directly, without laying out a page. Expected
// values are written in DIP and multiplied by the scale, because the helpers take and return
// pixels; only the fallback sizes are passed in DIP and scaled inside. The measuring tests compare
// a null painter with a real one, and the placement tests run tables of cases through
// PlaceFlowChip and LayoutSegments. This text is long enough to wrap, which the height checks
// depend on.
constexpr wchar_t kLongText[] =
    L"Folders you open anywhere in Windows show up in Quorl instead of File Explorer. Turn it off to put "
    L"everything back the way Windows had it.";

TEST(SettingsLayoutStepsTest, WithoutAPainterEveryMeasurementTakesItsFallback) {
    for (const float s : {1.0f, 1.5f}) {
        // With the last argument left out the button falls back to 88 DIP, which is 132 pixels at
        // scale 1.5. The next call passes 80 DIP and gets 120 pixels there.
        EXPECT_FLOAT_EQ(MeasureButtonOrDefault(nullptr, L"Restore defaults", s), 88.0f * s);
        EXPECT_FLOAT_EQ(MeasureButtonOrDefault(nullptr, L"Clear", s, 80.0f), 80.0f * s);
        EXPECT_FLOAT_EQ(MeasureChipOrDefault(nullptr, L"Experimental", s, 60.0f), 60.0f * s);
        // The given width has no effect without a painter: the text counts as 42 DIP high however
        // narrow the column is.
        EXPECT_FLOAT_EQ(WrappedTextHeightOrDefault(nullptr, kLongText, 300.0f * s, s, 42.0f), 42.0f * s);
    }
}

TEST(SettingsLayoutStepsTest, APainterMeasuresWithItsFonts) {
    for (const float s : {1.0f, 1.5f}) {
        test::TextMeasuringPainter measuring(s);
        // The painter is used right after this, so the test has to stop here if its fonts are not
        // available.
        ASSERT_TRUE(measuring.Ready());
        const fluent::Painter* painter = measuring.Get();
        const float shortButton = MeasureButtonOrDefault(painter, L"Clear", s, 80.0f);
        const float longButton = MeasureButtonOrDefault(painter, L"Switch everything back to File Explorer", s, 80.0f);
        // With a painter the 80 DIP fallback plays no part; the result is exactly the painter's
        // own measurement.
        EXPECT_FLOAT_EQ(shortButton, painter->MeasureButtonWidth(L"Clear", {}, false));
        EXPECT_GT(longButton, shortButton + 100.0f * s) << "a longer label makes a wider button";
        EXPECT_FLOAT_EQ(MeasureChipOrDefault(painter, L"Experimental", s, 60.0f), painter->MeasureChipWidth(L"Experimental"));

        const float wide = WrappedTextHeightOrDefault(painter, kLongText, 900.0f * s, s, 42.0f);
        const float narrow = WrappedTextHeightOrDefault(painter, kLongText, 200.0f * s, s, 42.0f);
        EXPECT_FLOAT_EQ(wide, painter->MeasureSmallTextHeight(kLongText, 900.0f * s));
        EXPECT_GT(wide, 0.0f);
        // The column is 4.5 times narrower, but lines break at words and heights grow by whole
        // lines, so the ratio is only required to pass 2.5.
        EXPECT_GT(narrow, 2.5f * wide) << "the text wraps into more lines in a narrow column";
        // Nothing to measure takes no room.
        EXPECT_EQ(WrappedTextHeightOrDefault(painter, L"", 200.0f * s, s, 42.0f), 0.0f);
    }
}

TEST(SettingsLayoutStepsTest, AChipThatDoesNotFitStartsANewLine28DipLower) {
    struct Case {
        const char* name;
        float s;
        FlowCursor cursor;
        float w, h;  // DIP
        D2D1_RECT_F chip;  // DIP
        FlowCursor after;  // DIP
    };
    // The flow runs from 100 to 300 DIP.
    const Case cases[] = {
        {"first on its line", 1.0f, {100, 50}, 80, 18, {100, 52, 180, 70}, {186, 50}},
        {"fits after another", 1.0f, {186, 50}, 80, 18, {186, 52, 266, 70}, {272, 50}},
        {"ends exactly at the edge", 1.0f, {220, 50}, 80, 22, {220, 50, 300, 72}, {306, 50}},
        {"passes the edge", 1.0f, {272, 50}, 80, 18, {100, 80, 180, 98}, {186, 78}},
        {"wider than the flow, first", 1.0f, {100, 50}, 260, 22, {100, 50, 300, 72}, {306, 50}},
        {"wider than the flow, after another", 1.0f, {150, 50}, 260, 22, {100, 78, 300, 100}, {306, 78}},
        {"taller than the band", 1.0f, {100, 50}, 40, 30, {100, 46, 140, 76}, {146, 50}},
        {"at scale 1.5", 1.5f, {272, 50}, 80, 18, {100, 80, 180, 98}, {186, 78}},
    };
    for (const Case& c : cases) {
        const float s = c.s;
        // The cursor is both input and output, so each case needs its own copy in pixels.
        FlowCursor cursor{c.cursor.x * s, c.cursor.line_y * s};
        const D2D1_RECT_F chip = PlaceFlowChip(cursor, 100.0f * s, 300.0f * s, c.w * s, c.h * s, s);
        ExpectRectNear(chip, {c.chip.left * s, c.chip.top * s, c.chip.right * s, c.chip.bottom * s}, c.name);
        // The cursor stops 6 DIP after the chip's right edge. After a chip cut at 300 it stands at
        // 306, beyond the flow, so that the next one has to wrap.
        EXPECT_NEAR(cursor.x, c.after.x * s, kPixelTolerance) << c.name;
        EXPECT_NEAR(cursor.line_y, c.after.line_y * s, kPixelTolerance) << c.name;
    }
}

// Wide segments end 16 DIP before the row's right edge and take the given total: 282 DIP run from
// 602 to 884, 94 for each of three. Narrow ones ignore the total and fill the row between its 16
// DIP margins, 116 to 884, which gives four segments 192 each. Both stand 44 to 12 DIP above the
// row's bottom, here y 60 to 92.
TEST(SettingsLayoutStepsTest, SegmentsShareTheControlEquallyOnTheRowsBottomBand) {
    struct Case {
        const char* name;
        float s;
        int count;
        float totalDip;
        bool narrow;
        float startDip, endDip;
    };
    // A row from 100 to 900 DIP, 64 DIP high from y 40.
    const Case cases[] = {
        {"three wide", 1.0f, 3, 282, false, 900 - 16 - 282, 884},
        {"two wide", 1.0f, 2, 282, false, 900 - 16 - 282, 884},
        {"four wide", 1.0f, 4, 340, false, 900 - 16 - 340, 884},
        {"three narrow", 1.0f, 3, 282, true, 116, 884},
        {"four narrow at scale 1.5", 1.5f, 4, 340, true, 116, 884},
        {"three wide at scale 1.5", 1.5f, 3, 282, false, 900 - 16 - 282, 884},
    };
    for (const Case& c : cases) {
        const float s = c.s;
        const D2D1_RECT_F row{100 * s, 40 * s, 900 * s, 104 * s};
        std::array<D2D1_RECT_F, 4> segments{};
        LayoutSegments(std::span<D2D1_RECT_F>(segments.data(), c.count), row, c.totalDip, c.narrow, s);
        const float step = (c.endDip - c.startDip) / static_cast<float>(c.count);
        for (int i = 0; i < c.count; ++i) {
            ExpectRectNear(segments[i], {(c.startDip + i * step) * s, 60 * s, (c.startDip + (i + 1) * step) * s, 92 * s},
                           std::string(c.name) + " segment " + std::to_string(i));
        }
        // The array started at zero, so a segment written past the span's count would show here.
        for (int i = c.count; i < 4; ++i) EXPECT_TRUE(IsZero(segments[i])) << c.name;
    }
    // No segments: nothing is written, not even the rectangle that an empty span starts at.
    std::array<D2D1_RECT_F, 4> segments;
    // Values other than zero are needed here, since a helper that wrote an empty rectangle into a
    // zeroed array would go unnoticed.
    segments.fill(D2D1_RECT_F{1, 2, 3, 4});
    LayoutSegments(std::span<D2D1_RECT_F>(segments.data(), 0), D2D1_RECT_F{0, 0, 100, 64}, 282, false, 1.0f);
    for (const D2D1_RECT_F& r : segments) {
        EXPECT_TRUE(r.left == 1 && r.top == 2 && r.right == 3 && r.bottom == 4) << Describe(r);
    }
}

TEST(SettingsLayoutStepsTest, ADescribedRowGrowsWithItsWrappedDescription) {
    for (const float s : {1.0f, 1.5f}) {
        // Without a painter: 31 + 42 + 12 DIP.
        ExpectRectNear(LayoutDescribedRow(100 * s, 700 * s, 50 * s, 684 * s, kLongText, nullptr, s),
                       {100 * s, 50 * s, 700 * s, 135 * s}, "without a painter");

        test::TextMeasuringPainter measuring(s);
        ASSERT_TRUE(measuring.Ready());
        const fluent::Painter* painter = measuring.Get();
        // An empty description adds no height: 31 + 0 + 12 DIP make 43, and the minimum lifts the
        // row to 52.
        const D2D1_RECT_F empty = LayoutDescribedRow(100 * s, 700 * s, 50 * s, 684 * s, L"", painter, s);
        EXPECT_NEAR(Height(empty), 52.0f * s, kPixelTolerance) << "at least 52 DIP";

        // The limits give text widths of 472 and 188 DIP; for 220 and 120 the difference is 8 and
        // -92, so both are measured at the 40 DIP minimum.
        for (const float limitDip : {684.0f, 400.0f, 220.0f, 120.0f}) {
            // The description wraps from 112 DIP inside the row to the limit, in no less than 40 DIP.
            const float width = std::max((limitDip - 212.0f) * s, 40.0f * s);
            const float expected = std::max(31.0f * s + painter->MeasureSmallTextHeight(kLongText, width) + 12.0f * s,
                                            52.0f * s);
            const D2D1_RECT_F row = LayoutDescribedRow(100 * s, 700 * s, 50 * s, limitDip * s, kLongText, painter, s);
            EXPECT_NEAR(Height(row), expected, kPixelTolerance) << "limit " << limitDip;
            EXPECT_EQ(row.left, 100 * s);
            EXPECT_EQ(row.right, 700 * s);
        }
        const D2D1_RECT_F wide = LayoutDescribedRow(100 * s, 700 * s, 0, 684 * s, kLongText, painter, s);
        const D2D1_RECT_F narrow = LayoutDescribedRow(100 * s, 700 * s, 0, 400 * s, kLongText, painter, s);
        EXPECT_GT(Height(narrow), Height(wide));
    }
}

}  // namespace
}  // namespace quorl::ui
