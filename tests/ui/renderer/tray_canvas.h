#pragma once

// The staging tray drawn by a main window's renderer into a real window and read back: a window as
// wide as a wide sidebar, a hand-built view model, and a high-contrast theme built by hand (not from
// the session's system colours, which other test programs change) with its high-contrast answer set
// through the theme's test seam.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/render_harness.h"
#include "tests/ui/chrome_canvas.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui::tray_test {

using quorl::test::kTestAccent;

// A yellow-on-black scheme whose surface, text and secondary text differ from every colour the dark
// and light cards use, so that a pixel tells which one was drawn.
inline Theme ContrastTheme() {
    Theme theme = BuildTheme(true, kTestAccent);
    theme.background = D2D1_COLOR_F{0, 0, 0, 1};
    theme.flyoutBackground = D2D1_COLOR_F{0, 0, 96 / 255.0f, 1};
    theme.text = D2D1_COLOR_F{1, 1, 0, 1};
    theme.textSecondary = D2D1_COLOR_F{0, 1, 1, 1};
    theme.textTertiary = D2D1_COLOR_F{0.5f, 0.5f, 0.5f, 1};
    return theme;
}

class TrayCanvasTest : public chrome_test::ChromeCanvasTest<360, 260> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        SetHighContrastForTesting(false);
    }
    void TearDown() override {
        SetHighContrastForTesting(std::nullopt);
        ChromeCanvasTest::TearDown();
    }

    // The panel drawn over the theme's background.
    test::Pixels PaintTray(const WindowViewModel& vm, const D2D1_RECT_F& panel, const Theme& theme) {
        return Paint(theme, theme.background, [&] { renderer_.DrawTrayPanel(vm, panel, theme); });
    }
};

}  // namespace quorl::ui::tray_test
