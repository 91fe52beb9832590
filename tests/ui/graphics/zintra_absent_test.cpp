// The zintra engine when no usable library is beside the program: built once into a folder with
// no "zintra.dll", and once beside a build of the stand-in that lacks zt_frame_get_stats. Either
// way the library counts as absent, every engine stays not ready and every compositor hook
// declines, so text goes through DirectWrite and EDIT controls paint natively.

#include "ui/graphics/zintra_engine.h"

#include "tests/support/render_harness.h"
#include "tests/ui/graphics/zintra_test_support.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

namespace quorl::ui {
namespace {

using namespace zintra_test;
using Microsoft::WRL::ComPtr;
using test::RenderWindow;

bool HasPendingPaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

TEST(ZintraWithoutLibrary, TheLibraryCountsAsAbsent) {
    EXPECT_EQ(LoadZintraLibrary(), nullptr);
    EXPECT_EQ(LoadZintraLibrary(), nullptr) << "a failed load is not retried";
#ifdef QUORL_ZINTRA_PARTIAL_LIBRARY
    // The file was there and loaded; only the missing entry point made it unusable.
    EXPECT_NE(GetModuleHandleW(L"zintra.dll"), nullptr);
#else
    EXPECT_EQ(GetModuleHandleW(L"zintra.dll"), nullptr);
#endif
}

TEST(ZintraWithoutLibrary, EveryHookDeclines) {
    // The font files are all there, so only the library keeps the engine off.
    const FontFolder fonts;
    RenderWindow window(200, 40);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    ASSERT_TRUE(c.textEngine) << "the engine is made with the first device";
    EXPECT_FALSE(c.textEngine->IsReady());
    const int32_t backend = TextBackend();
    SetTextBackend(0);
    EXPECT_FALSE(c.UsesZintraText());
    EXPECT_FALSE(c.UsesZintraEdit());

    const ComPtr<IDWriteTextFormat> format = MakeFormat(c.dwriteFactory.Get(), L"Segoe UI", 14);
    float width = -1;
    float height = -1;
    EXPECT_FALSE(c.TryZintraMeasureText(L"Report", format.Get(), &width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    bool drawn = true;
    ASSERT_HRESULT_SUCCEEDED(window.Draw([&](ID2D1DeviceContext*) {
        drawn = c.TryZintraDrawText(L"Report", format.Get(), D2D1_RECT_F{0, 0, 200, 40}, D2D1::ColorF(0), nullptr, 0);
    }));
    EXPECT_FALSE(drawn);

    const ZintraEngineState* stats = c.ZintraStats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->hits + stats->misses + stats->evictions, 0u);

    // EDITs are validated but left to paint themselves, and keep their own mouse handling.
    HWND edit = CreateWindowExW(0, L"EDIT", L"some text", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 190, 30,
                                window.Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(edit);
    InvalidateRect(edit, nullptr, FALSE);
    EXPECT_FALSE(c.PaintZintraEdit(edit, format.Get(), D2D1::ColorF(0), D2D1::ColorF(1, 1, 1)));
    EXPECT_FALSE(HasPendingPaint(edit));
    c.NoteEditSelection(edit, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_TRUE(c.textEngine->SubclassedEdits().empty());
    SetTextBackend(backend);
    DestroyWindow(edit);
}

TEST(ZintraWithoutLibrary, AnEngineOfItsOwnStaysNotReady) {
    const FontFolder fonts;
    RenderWindow window(40, 20);
    ASSERT_TRUE(window.Ready());
    ZintraTextEngine engine;
    EXPECT_FALSE(engine.Initialize(window.Compositor().dwriteFactory.Get(), window.Compositor().deviceContext.Get()));
    EXPECT_FALSE(engine.IsReady());
    const ComPtr<IDWriteTextFormat> format = MakeFormat(window.Compositor().dwriteFactory.Get(), L"Segoe UI", 14);
    float width = -1;
    EXPECT_TRUE(engine.MeasureText(L"", 0, format.Get(), &width, nullptr)) << "an empty text is always 0 wide";
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(engine.MeasureText(L"Report", 6, format.Get(), &width, nullptr));
    EXPECT_FALSE(engine.DrawText(L"Report", 6, format.Get(), D2D1_RECT_F{0, 0, 40, 20}, D2D1::ColorF(0), nullptr, 0));
}

}  // namespace
}  // namespace quorl::ui
