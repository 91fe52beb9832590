#pragma once

// What the settings layout tests share: a frame record on a settings page, a page laid out in a
// client area given in DIP with the window's 48 DIP title bar and 28 DIP status bar, and rectangle
// checks in DIP.

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "core/ui_language.h"
#include "tests/ui/rect_checks.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

inline constexpr float kTitleBarDip = 48.0f;
inline constexpr float kStatusBarDip = 28.0f;
// The layouts are checked at 100 % and 150 %.
inline constexpr float kScales[] = {1.0f, 1.5f};
// A 1100 DIP window has an 840 DIP column (ClientWidthForPageColumn gives that window for it).
inline constexpr float kWideWindowDip = 1100.0f;
inline constexpr float kWideColumnDip = 840.0f;

// Loads this program's string tables in English, so that a painter measures the texts a user sees
// (without it every string-table text is empty).
inline void UseEnglishTexts() { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }

// A test that measures and reads the English texts; a test that switches the language leaves the
// English texts loaded for the tests after it.
class EnglishTextsTest : public ::testing::Test {
protected:
    void SetUp() override { UseEnglishTexts(); }
    void TearDown() override { UseEnglishTexts(); }
};

// The frame record of a window that shows settings page `page`.
inline WindowViewModel SettingsModel(int page) {
    WindowViewModel vm;
    vm.settings_shown = true;
    vm.settings_page = page;
    // Every collapsible section open, so that every control is laid out.
    vm.expanded_sections = 7;
    return vm;
}

// The client rectangle of a window `widthDip` × `heightDip` at scale s.
inline D2D1_RECT_F ClientDip(float widthDip, float heightDip, float s) { return {0.0f, 0.0f, widthDip * s, heightDip * s}; }

inline SettingsLayout LayoutPage(const WindowViewModel& vm, float widthDip, float heightDip, float s,
                                 const fluent::Painter* painter = nullptr) {
    SettingsLayout layout;
    LayoutSettingsPage(layout, vm, ClientDip(widthDip, heightDip, s), s, kTitleBarDip * s, kStatusBarDip * s, painter);
    return layout;
}

// The client width in DIP whose page column is `columnDip` wide: the column is the content column
// less 40 DIP, and the navigation column is 64 DIP below a 760 DIP window, 200 DIP below 1000 DIP
// and 220 DIP from there on.
inline float ClientWidthForPageColumn(float columnDip) {
    if (columnDip + 40.0f + 64.0f < 760.0f) return columnDip + 40.0f + 64.0f;
    if (columnDip + 40.0f + 200.0f < 1000.0f) return columnDip + 40.0f + 200.0f;
    return columnDip + 40.0f + 220.0f;
}

// The page laid out in a window `heightDip` high whose column is `columnDip` wide.
inline SettingsLayout LayoutPageColumn(const WindowViewModel& vm, float columnDip, float heightDip, float s,
                                       const fluent::Painter* painter = nullptr) {
    return LayoutPage(vm, ClientWidthForPageColumn(columnDip), heightDip, s, painter);
}

// The first content y of a laid-out page, where the frame hands the page its content: 64 DIP below
// the content's origin.
inline float FirstContentY(const SettingsLayout& layout, float s) { return layout.content_origin_y + 64.0f * s; }

inline float Height(const D2D1_RECT_F& r) { return r.bottom - r.top; }
inline float Width(const D2D1_RECT_F& r) { return r.right - r.left; }

inline std::string Describe(const D2D1_RECT_F& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "}";
}

// Pixels compared with a tolerance that float sums over a long page keep within.
inline constexpr float kPixelTolerance = 0.02f;

inline void ExpectRectNear(const D2D1_RECT_F& actual, const D2D1_RECT_F& expected, const std::string& what) {
    EXPECT_NEAR(actual.left, expected.left, kPixelTolerance) << what << " " << Describe(actual);
    EXPECT_NEAR(actual.top, expected.top, kPixelTolerance) << what << " " << Describe(actual);
    EXPECT_NEAR(actual.right, expected.right, kPixelTolerance) << what << " " << Describe(actual);
    EXPECT_NEAR(actual.bottom, expected.bottom, kPixelTolerance) << what << " " << Describe(actual);
}

}  // namespace quorl::ui
