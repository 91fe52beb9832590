// The high-contrast theme from the session's system colours. These tests change the colours of the
// whole session with SetSysColors (and put them back), so they run in a program of their own that
// ctest never runs beside another program that reads those colours.

#include "ui/graphics/theme.h"

#include "tests/ui/theme_colours.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace quorl::ui {
namespace {

using namespace theme_test;

// Installs a system colour scheme for the test and puts the previous colours back afterwards.
class SystemColours : public ::testing::Test {
protected:
    // This order is the contract for every colour array here: entry i of saved_ and of Install's
    // argument belongs to kIndices[i], so 0 is the window colour and 3 the highlight.
    static constexpr int kIndices[] = {COLOR_WINDOW,        COLOR_WINDOWTEXT, COLOR_GRAYTEXT,  COLOR_HIGHLIGHT,
                                       COLOR_HIGHLIGHTTEXT, COLOR_BTNFACE,    COLOR_WINDOWFRAME};

    void SetUp() override {
        // Read before the test body runs, so these are the session's own colours and not those of
        // a test.
        for (size_t i = 0; i < std::size(kIndices); ++i) saved_[i] = GetSysColor(kIndices[i]);
    }
    void TearDown() override {
        // Runs after a skipped or failed test body as well. A test that never called Install
        // leaves the session's colours untouched.
        if (changed_) SetSysColors(static_cast<int>(std::size(kIndices)), kIndices, saved_);
    }

    // False when the system refuses to change its colours.
    bool Install(const COLORREF (&colours)[std::size(kIndices)]) {
        // Set before the attempt, so that TearDown restores the colours even when the call fails
        // or the check below finds a difference.
        changed_ = true;
        if (!SetSysColors(static_cast<int>(std::size(kIndices)), kIndices, colours)) return false;
        for (size_t i = 0; i < std::size(kIndices); ++i) {
            // Success from SetSysColors is not enough: each colour is read back, and one that
            // differs counts as a refusal, since the expected values would then be wrong.
            if (GetSysColor(kIndices[i]) != colours[i]) return false;
        }
        return true;
    }

private:
    COLORREF saved_[std::size(kIndices)] = {};
    bool changed_ = false;
};

TEST_F(SystemColours, HighContrastFieldsComeFromTheirSystemColours) {
    // Distinct channels in every colour, so a swapped source or swapped red and blue bytes show.
    const COLORREF window = RGB(0, 0, 0);
    // With red and blue swapped this would read as (5, 240, 250), which no other colour here
    // matches.
    const COLORREF windowText = RGB(250, 240, 5);
    const COLORREF grayText = RGB(10, 20, 30);
    const COLORREF highlight = RGB(255, 0, 0);
    const COLORREF highlightText = RGB(40, 50, 60);
    const COLORREF btnFace = RGB(70, 80, 90);
    const COLORREF windowFrame = RGB(100, 110, 120);
    // The list follows the order of kIndices. A refusal depends on the machine and not on the
    // theme, so the test is skipped, not failed.
    if (!Install({window, windowText, grayText, highlight, highlightText, btnFace, windowFrame})) {
        GTEST_SKIP() << "the system did not accept a colour scheme (SetSysColors)";
    }
    // A COLORREF keeps red in its lowest byte, so the channels are taken with the macros and
    // scaled to 0..1. For windowText, red 250 becomes about 0.98. Alpha is always 1, so the
    // theme's system colours must be opaque.
    const auto sys = [](COLORREF c) {
        return Colour(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 1);
    };
    struct Row {
        Field field;
        D2D1_COLOR_F expected;
    };
    // Several fields share one source, for example all the hover, pressed and selection fills take
    // the highlight. The accent and danger colours and textOnAccent are expected as fixed values,
    // whatever the scheme.
    const Row rows[] = {
        {{"background", &Theme::background}, sys(window)},
        {{"text", &Theme::text}, sys(windowText)},
        {{"textSecondary", &Theme::textSecondary}, sys(grayText)},
        {{"textTertiary", &Theme::textTertiary}, sys(grayText)},
        {{"hoverFill", &Theme::hoverFill}, sys(highlight)},
        {{"pressedFill", &Theme::pressedFill}, sys(highlight)},
        {{"selectionFill", &Theme::selectionFill}, sys(highlight)},
        {{"selectionFillInactive", &Theme::selectionFillInactive}, sys(highlight)},
        {{"selectionFillStrong", &Theme::selectionFillStrong}, sys(highlight)},
        {{"selectionFillSubtle", &Theme::selectionFillSubtle}, sys(highlight)},
        {{"selectionText", &Theme::selectionText}, sys(highlightText)},
        {{"controlFill", &Theme::controlFill}, sys(window)},
        {{"controlFillHover", &Theme::controlFillHover}, sys(window)},
        {{"controlFillFocused", &Theme::controlFillFocused}, sys(window)},
        {{"controlFillDisabled", &Theme::controlFillDisabled}, sys(btnFace)},
        {{"border", &Theme::border}, sys(windowFrame)},
        {{"divider", &Theme::divider}, sys(windowFrame)},
        {{"strongStroke", &Theme::strongStroke}, sys(highlight)},
        {{"flyoutBackground", &Theme::flyoutBackground}, sys(window)},
        {{"textSecondaryTranslucent", &Theme::textSecondaryTranslucent}, sys(grayText)},
        {{"chromeBackground", &Theme::chromeBackground}, sys(window)},
        {{"layerBackground", &Theme::layerBackground}, sys(window)},
        {{"cardBackground", &Theme::cardBackground}, sys(window)},
        {{"accent", &Theme::accent}, Hex(0x0078D4, 1)},
        {{"accentLight", &Theme::accentLight}, Hex(0x005A9E, 1)},
        {{"accentDark", &Theme::accentDark}, Hex(0x004578, 1)},
        {{"textOnAccent", &Theme::textOnAccent}, Hex(0xFFFFFF, 1)},
        {{"danger", &Theme::danger}, Hex(0xC42B1C, 1)},
        {{"dangerPressed", &Theme::dangerPressed}, Hex(0xA51910, 1)},
        {{"surfaceAlt", &Theme::surfaceAlt}, sys(window)},
        {{"dividerAlt", &Theme::dividerAlt}, sys(windowFrame)},
        {{"hoverFillAlt", &Theme::hoverFillAlt}, sys(highlight)},
        {{"selectionFillAlt", &Theme::selectionFillAlt}, sys(highlight)},
        {{"scrollThumb", &Theme::scrollThumb}, sys(windowText)},
        {{"chromeBackgroundAlt", &Theme::chromeBackgroundAlt}, sys(btnFace)},
        {{"surfaceRaised", &Theme::surfaceRaised}, sys(window)},
        {{"surfaceBase", &Theme::surfaceBase}, sys(window)},
        {{"surfaceSunken", &Theme::surfaceSunken}, sys(btnFace)},
        {{"markAmber", &Theme::markAmber}, sys(windowText)},
        {{"markBlue", &Theme::markBlue}, sys(windowText)},
        {{"overlayBackground", &Theme::overlayBackground}, sys(windowText)},
        {{"overlayText", &Theme::overlayText}, sys(window)},
    };
    // Stops the build when the number of rows and the theme's colour count differ, so a newly
    // counted colour needs a row here.
    static_assert(std::size(rows) == kThemeColourCount);

    // Built only after Install has succeeded, because the system colours are read during the call.
    const Theme t = BuildHighContrastTheme();
    for (const auto& row : rows) {
        // Names the field in a failure message, since all rows go through the same check.
        SCOPED_TRACE(row.field.name);
        EXPECT_TRUE(SameColour(t.*row.field.member, row.expected));
    }
    // The worked cases: a black window colour and a pure red highlight.
    EXPECT_TRUE(SameColour(t.background, Colour(0, 0, 0, 1)));
    // Written out as plain numbers, so these checks do not depend on the conversion in sys:
    // RGB(255, 0, 0) must give (1, 0, 0, 1).
    EXPECT_TRUE(SameColour(t.selectionFill, Colour(1, 0, 0, 1)));
    EXPECT_TRUE(SameColour(t.textOnAccent, Colour(1, 1, 1, 1)));
}

// Two builds under two schemes must differ where the schemes differ, which would fail if the first
// colours read were kept for later builds.
TEST_F(SystemColours, HighContrastReadsTheColoursAtEachBuild) {
    const COLORREF first[] = {RGB(255, 255, 255), RGB(0, 0, 0),   RGB(96, 96, 96),   RGB(0, 0, 255),
                              RGB(255, 255, 255), RGB(200, 200, 200), RGB(0, 0, 0)};
    if (!Install(first)) GTEST_SKIP() << "the system did not accept a colour scheme (SetSysColors)";
    const Theme before = BuildHighContrastTheme();
    // Starts as a copy of the first scheme, so that only the two entries changed below can account
    // for a difference between the themes.
    COLORREF second[std::size(first)];
    std::copy(std::begin(first), std::end(first), second);
    second[0] = RGB(0, 0, 0);       // window
    second[3] = RGB(0, 255, 255);   // highlight
    // Even after this second change TearDown goes back to the colours saved in SetUp, not to the
    // first scheme.
    if (!Install(second)) GTEST_SKIP() << "the system did not accept a colour scheme (SetSysColors)";
    const Theme after = BuildHighContrastTheme();
    // Checked after the second build, so it also shows that a theme already built keeps its
    // colours when the scheme changes.
    EXPECT_TRUE(SameColour(before.background, Colour(1, 1, 1, 1)));
    EXPECT_TRUE(SameColour(after.background, Colour(0, 0, 0, 1)));
    EXPECT_TRUE(SameColour(before.selectionFill, Colour(0, 0, 1, 1)));
    // The highlight went from RGB(0, 0, 255) to RGB(0, 255, 255), so only the green channel moves,
    // from 0 to 1.
    EXPECT_TRUE(SameColour(after.selectionFill, Colour(0, 1, 1, 1)));
    // The accent family never follows the scheme.
    EXPECT_TRUE(SameColour(before.accent, after.accent));
}

}  // namespace
}  // namespace quorl::ui
