// The probe that tells whether a child EDIT's own painting reaches pixels, over windows that paint
// with GDI alone: what it answers for EDITs it cannot tell about, and that an EDIT whose device
// context reads back is measured as reaching pixels.

#include "ui/graphics/edit_paint_probe.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/message_pump.h"

namespace quorl::ui {
namespace {

// A shown top-level window painted by GDI, destroyed with the test.
class PlainParent {
public:
    PlainParent() {
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60, 320, 120,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~PlainParent() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    PlainParent(const PlainParent&) = delete;
    PlainParent& operator=(const PlainParent&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

HWND MakeChild(HWND parent, const wchar_t* kind, DWORD style, int x, int y) {
    return CreateWindowExW(0, kind, L"probe", WS_CHILD | WS_CLIPSIBLINGS | style, x, y, 200, 24, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

std::optional<bool> MeasuredAfterPaints(HWND window) {
    test::PumpWindowMessages();
    return MeasureEditPaintingReachesPixels(window);
}

TEST(EditPaintProbe, TellsNothingOfWindowsItCannotMeasure) {
    PlainParent parent;
    ASSERT_NE(parent.Get(), nullptr);
    HWND hidden = MakeChild(parent.Get(), L"EDIT", 0, 8, 8);
    HWND label = MakeChild(parent.Get(), L"STATIC", WS_VISIBLE, 8, 40);
    // Shown, but wholly under a sibling above it.
    HWND covered = MakeChild(parent.Get(), L"EDIT", WS_VISIBLE, 8, 80);
    HWND cover = MakeChild(parent.Get(), L"STATIC", WS_VISIBLE, 8, 80);
    ASSERT_TRUE(hidden && label && covered && cover);
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(covered, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const HWND topLevel = CreateWindowExW(0, L"EDIT", L"probe", WS_POPUP | WS_VISIBLE, 60, 240, 200, 24, nullptr,
                                          nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(topLevel, nullptr);
    const struct {
        const char* name;
        HWND window;
    } rows[] = {
        {"no window", nullptr},
        {"a hidden child EDIT", hidden},
        {"a shown child that is no EDIT", label},
        {"a shown child EDIT covered by a sibling", covered},
        {"a shown top-level EDIT", topLevel},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(MeasuredAfterPaints(row.window).has_value());
    }
    DestroyWindow(topLevel);
}

TEST(EditPaintProbe, AChildEditOfAWindowPaintedByGdiReachesPixels) {
    PlainParent parent;
    ASSERT_NE(parent.Get(), nullptr);
    HWND edit = MakeChild(parent.Get(), L"EDIT", WS_VISIBLE, 8, 8);
    ASSERT_NE(edit, nullptr);
    const std::optional<bool> measured = MeasuredAfterPaints(edit);
    ASSERT_TRUE(measured.has_value());
    EXPECT_TRUE(*measured);
}

}  // namespace
}  // namespace quorl::ui
