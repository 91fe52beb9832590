// The colours of the native EDIT controls in dark, light and high-contrast mode, as COLORREF for the
// system's drawing and as Direct2D colours for the engine's.

#include "ui/graphics/edit_colors.h"

#include "ui/graphics/theme.h"

#include <gtest/gtest.h>

namespace quorl::ui {
namespace {

// Checks that the EDIT colour functions follow two inputs: the dark flag passed by the caller and
// the high-contrast state, which tests force through SetHighContrastForTesting. That override
// outlives a single test, so TearDown clears it with nullopt, also after a failed assertion, or a
// forced mode would leak into the next test. Expected high-contrast values are read from the
// running system with GetSysColor.
class EditColours : public ::testing::Test {
protected:
    void TearDown() override { SetHighContrastForTesting(std::nullopt); }
};

void ExpectColour(const D2D1_COLOR_F& actual, COLORREF expected) {
    EXPECT_FLOAT_EQ(actual.r, GetRValue(expected) / 255.0f);
    EXPECT_FLOAT_EQ(actual.g, GetGValue(expected) / 255.0f);
    EXPECT_FLOAT_EQ(actual.b, GetBValue(expected) / 255.0f);
    EXPECT_FLOAT_EQ(actual.a, 1.0f);
}

TEST_F(EditColours, BackgroundAndTextInEachMode) {
    struct Row {
        const char* name;
        bool highContrast;
        bool dark;
        COLORREF background;
        COLORREF text;
    };
    // The fixed colours are greys, whose three bytes are equal, so these rows cannot reveal
    // swapped red and blue channels. The conversion test below uses three different channels for
    // that.
    const Row rows[] = {
        {"dark", false, true, 0x1E1E1E, 0xFFFFFF},
        {"light", false, false, 0xFFFFFF, 0x1A1A1A},
        {"high contrast over dark", true, true, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)},
        {"high contrast over light", true, false, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetHighContrastForTesting(row.highContrast);
        EXPECT_EQ(EditBackgroundColor(row.dark), row.background);
        EXPECT_EQ(EditTextColor(row.dark), row.text);
        ExpectColour(EditBackgroundColorF(row.dark), row.background);
        ExpectColour(EditTextColorF(row.dark), row.text);
        // The brush's own colour does not follow high contrast: the brush is swapped instead.
        EXPECT_EQ(EditBrushColor(row.dark), row.dark ? COLORREF{0x1E1E1E} : COLORREF{0xFFFFFF});
    }
}

TEST_F(EditColours, TheContrastAwareChoicesTakeTheSystemColoursOnlyInHighContrast) {
    const HBRUSH own = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    ASSERT_NE(own, nullptr);
    const COLORREF chosen = RGB(0x12, 0x34, 0x56);

    SetHighContrastForTesting(false);
    EXPECT_EQ(ContrastAwareBrush(own), own);
    EXPECT_EQ(ContrastAwareBackColor(chosen), chosen);
    EXPECT_EQ(ContrastAwareTextColor(chosen), chosen);

    SetHighContrastForTesting(true);
    // Brushes are compared by handle. GetSysColorBrush returns a brush the system owns, so only
    // the brush created here is deleted.
    EXPECT_EQ(ContrastAwareBrush(own), GetSysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(ContrastAwareBackColor(chosen), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ContrastAwareTextColor(chosen), GetSysColor(COLOR_WINDOWTEXT));
    DeleteObject(own);
}

TEST_F(EditColours, AColorRefBecomesChannelsOverTwoHundredFiftyFive) {
    const D2D1_COLOR_F colour = ColorRefToColorF(RGB(0xFF, 0x80, 0x00));
    EXPECT_FLOAT_EQ(colour.r, 1.0f);
    EXPECT_FLOAT_EQ(colour.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour.b, 0.0f);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
}

TEST_F(EditColours, HighContrastIsAskedOfTheSystemAgainOnceTheTestLetsGo) {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    const bool system = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
                        (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
    // Forcing the opposite of the real setting makes the override visible on either kind of
    // machine: with high contrast off, the answer must turn true here and false again after
    // nullopt.
    SetHighContrastForTesting(!system);
    EXPECT_EQ(IsHighContrast(), !system);
    SetHighContrastForTesting(std::nullopt);
    EXPECT_EQ(IsHighContrast(), system);
}

}  // namespace
}  // namespace quorl::ui
