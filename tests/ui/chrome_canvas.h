#pragma once

// One real window of the program's width that the chrome pixel tests draw a renderer's frames into,
// shared by the tests of a program: COM, the English string table, the window and its compositor, and
// a main window's renderer over a cache bundle of its own, attached for each test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/graphics/theme.h"

namespace quorl::ui::chrome_test {

template <int Width, int Height>
class ChromeCanvasTest : public ::testing::Test {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        window_ = std::make_unique<test::RenderWindow>(Width, Height);
    }
    static void TearDownTestSuite() {
        window_.reset();
        com_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(window_ && window_->Ready()) << (window_ ? window_->Compositor().lastError : std::wstring());
        renderer_.AttachCompositor(&window_->Compositor());
    }
    void TearDown() override { renderer_.AttachCompositor(nullptr); }

    // One frame begun as the renderer's frame begins it: cleared to `clear`, the theme brushes bound,
    // the painter's frame begun and the text background set; then `draw`, then the pixels read back.
    test::Pixels Paint(const Theme& theme, const D2D1_COLOR_F& clear, const std::function<void()>& draw) {
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(clear);
            renderer_.painter.Attach(&window_->Compositor());
            renderer_.painter.SetScale(renderer_.scale);
            renderer_.BindThemeBrushes(theme);
            renderer_.textBackground = theme.background;
            EXPECT_TRUE(renderer_.painter.BeginFrame(theme, false));
            draw();
        });
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        return window_->ReadBack();
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
    PreviewCacheBundle services_;
    MainRenderer renderer_{services_};
};

}  // namespace quorl::ui::chrome_test
