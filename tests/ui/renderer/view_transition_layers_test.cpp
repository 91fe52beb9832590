// The values of a view-mode transition's own layers: the fading of the previous view, the
// crossfade between thumbnail and type icon of an icon in flight, and the previous details view's
// size cell.

#include "ui/renderer/view_transition_layers.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/renderer/view_transition.h"

namespace quorl::ui {
namespace {

// Each expected opacity is 1 - t * t * (3 - 2t) with t = elapsed / 140, held at 0 once t reaches
// 1. For 35 ms, t = 0.25 gives 1 - 2.5 x 0.0625 = 0.84375, and 105 ms mirrors it with 0.15625. The
// rows after 140 ms matter because the transition is still animating then, while the old view must
// stay gone.
TEST(OutgoingLayerOpacityTest, WholeAtTheStartHalfAt70MsGoneAt140Ms) {
    const struct {
        float elapsed;
        float opacity;
    } rows[] = {{0, 1}, {35, 1 - (3 - 2 * 0.25f) * 0.0625f}, {70, 0.5f}, {105, 1 - (3 - 1.5f) * 0.5625f},
                {140, 0}, {300, 0}, {489, 0}};
    for (const auto& row : rows) {
        ViewTransition transition;
        transition.animating = true;
        transition.elapsedMs = row.elapsed;
        EXPECT_NEAR(OutgoingLayerOpacity(transition), row.opacity, 1e-5) << row.elapsed << " ms";
    }
    ViewTransition idle;
    EXPECT_FLOAT_EQ(OutgoingLayerOpacity(idle), 0.0f) << "no transition, no previous view";
    // The layer is skipped from an opacity of 0.01 on, a little before 140 ms.
    ViewTransition late;
    // The fade gives about 0.0094 at 132 ms and about 0.055 at 120 ms, so the two samples stand on
    // either side of the limit.
    late.animating = true;
    late.elapsedMs = 132;
    EXPECT_LE(OutgoingLayerOpacity(late), 0.01f);
    late.elapsedMs = 120;
    EXPECT_GT(OutgoingLayerOpacity(late), 0.01f);
}

// Where the two views differ, the change takes 40 % of the progress: up between 0.05 and 0.45, or
// down between 0.55 and 0.95, with one half in the middle at 0.25 and 0.75.
TEST(MorphThumbnailWeightTest, WhenTheThumbnailComesAndGoes) {
    const struct {
        const char* name;
        bool oldThumb, newThumb;
        float progress, weight;
    } rows[] = {
        {"between two thumbnail views, at the start", true, true, 0.0f, 1.0f},
        {"between two thumbnail views, half way", true, true, 0.5f, 1.0f},
        {"into thumbnails, before 5 %", false, true, 0.05f, 0.0f},
        {"into thumbnails, at 25 %", false, true, 0.25f, 0.5f},
        {"into thumbnails, from 45 %", false, true, 0.45f, 1.0f},
        {"out of thumbnails, until 55 %", true, false, 0.55f, 1.0f},
        {"out of thumbnails, at 75 %", true, false, 0.75f, 0.5f},
        {"out of thumbnails, from 95 %", true, false, 0.95f, 0.0f},
        {"no thumbnails either side", false, false, 0.5f, 0.0f},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(MorphThumbnailWeight(row.oldThumb, row.newThumb, row.progress), row.weight, 1e-5) << row.name;
    }
}

TEST(LayoutOutgoingSizeCellTest, ANumberAndItsUnitSplitAtTheLastSpace) {
    // At scale 1 the unit keeps 28 pixels and the split needs more than 50.4.
    const OutgoingSizeCell lower = LayoutOutgoingSizeCell(L"\u2265 4.1 GB", 100, 80, 1.0f);
    ASSERT_TRUE(lower.split);
    EXPECT_EQ(std::wstring(lower.number), L"\u2265 4.1") << "a lower bound keeps its sign with the number";
    EXPECT_EQ(std::wstring(lower.unit), L"GB");
    EXPECT_FLOAT_EQ(lower.numberLeft, 100);
    EXPECT_FLOAT_EQ(lower.numberWidth, 52);
    EXPECT_FLOAT_EQ(lower.unitLeft, 156);
    EXPECT_FLOAT_EQ(lower.unitWidth, 24);

    // The same sums at scale 2: 110 - 56 = 54 for the number, then the unit at 54 + 8 = 62, 56 - 8
    // = 48 wide.
    const OutgoingSizeCell plain = LayoutOutgoingSizeCell(L"12.3 MB", 0, 110, 2.0f);
    ASSERT_TRUE(plain.split) << "110 > 1.8 x 56";
    EXPECT_EQ(std::wstring(plain.number), L"12.3");
    EXPECT_EQ(std::wstring(plain.unit), L"MB");
    EXPECT_FLOAT_EQ(plain.numberWidth, 54);
    EXPECT_FLOAT_EQ(plain.unitLeft, 62);
    EXPECT_FLOAT_EQ(plain.unitWidth, 48);

    const struct {
        const char* name;
        const wchar_t* text;
        float R;
    } whole[] = {
        {"R below 1.8 x 28", L"12.3 MB", 50.0f},
        {"a text without a space", L"Calculating...", 200.0f},
        {"an empty text", L"", 200.0f},
    };
    // Without a split the number carries the whole text over the full width R. The first row's 50
    // falls just short of 50.4.
    for (const auto& row : whole) {
        const OutgoingSizeCell cell = LayoutOutgoingSizeCell(row.text, 10, row.R, 1.0f);
        EXPECT_FALSE(cell.split) << row.name;
        EXPECT_EQ(std::wstring(cell.number), row.text) << row.name;
        EXPECT_FLOAT_EQ(cell.numberLeft, 10) << row.name;
        EXPECT_FLOAT_EQ(cell.numberWidth, row.R) << row.name;
    }
}

}  // namespace
}  // namespace quorl::ui
