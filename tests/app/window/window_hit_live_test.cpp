// A real main window on the test display: its non-client answers in the title band, the glyphs of
// its caption buttons, and the hover that a pointer moved by SendInput leaves on the close button,
// read back from the next frame.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "tests/support/render_harness.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "ui/graphics/theme.h"

namespace quorl {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

class LiveWindowHitTest : public ::testing::Test {
protected:
    // One shown window for the suite: making a first window starts the process's services, which
    // takes longer than the tests themselves.
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 40, 40, kWidth, kHeight);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(window_);
        UpdateWindow(window_);
        Pump();
    }

    static void TearDownTestSuite() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        Pump();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        RECT client{};
        GetClientRect(window_, &client);
        ASSERT_EQ(client.right, kWidth);
        ASSERT_EQ(client.bottom, kHeight);
    }

    static void Pump() { test::PumpWindowMessages(); }

    static POINT Screen(int x, int y) {
        POINT point{x, y};
        ClientToScreen(window_, &point);
        return point;
    }

    static LRESULT NcHit(int x, int y) {
        const POINT point = Screen(x, y);
        return SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    }

    // Moves the system pointer to a client point as a mouse would, then lets the window handle what
    // that sends until the hovered element is `expected` or five seconds have passed.
    bool MoveTo(int x, int y, ui::ElementId expected) {
        const POINT point = Screen(x, y);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        if (SendInput(1, &input, sizeof(input)) != 1) return false;
        const ULONGLONG deadline = GetTickCount64() + 5000;
        for (;;) {
            Pump();
            if (state_->hover.element == expected) return true;
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        }
    }

    // The next frame of the window, drawn now and read back before it is presented.
    test::Pixels Frame() { return test::DrawnFrame(*state_, folder_->Child(L"frame.png")); }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

TEST_F(LiveWindowHitTest, TheTitleBandAnswersTheCaptionButtonsTabsAndCaption) {
    EXPECT_EQ(NcHit(kWidth - 20, 24), HTCLOSE);
    EXPECT_EQ(NcHit(kWidth - 70, 24), HTMAXBUTTON);
    EXPECT_EQ(NcHit(kWidth - 110, 24), HTMINBUTTON);
    // The first tab starts 4 DIP right of the 224 DIP sidebar; the settings and theme buttons sit
    // left of the caption buttons.
    EXPECT_EQ(NcHit(300, 24), HTCLIENT);
    EXPECT_EQ(NcHit(kWidth - 210, 24), HTCLIENT);
    EXPECT_EQ(NcHit(kWidth - 170, 24), HTCLIENT);
    // Free title space, and the gap between the theme button and the caption buttons.
    EXPECT_EQ(NcHit(700, 24), HTCAPTION);
    EXPECT_EQ(NcHit(kWidth - 145, 24), HTCAPTION);
    // Below the title band the window sorts things out itself.
    EXPECT_EQ(NcHit(700, 400), HTCLIENT);
    EXPECT_EQ(NcHit(300, 70), HTCLIENT);
}

TEST_F(LiveWindowHitTest, EachCaptionButtonShowsItsGlyph) {
    ASSERT_TRUE(MoveTo(700, 400, ui::ElementId::PaneBackground)) << static_cast<int>(state_->hover.element);
    const test::Pixels p = Frame();
    ASSERT_FALSE(p.Empty());
    // The three 46 DIP buttons from the right edge; each glyph lies in the middle of its button.
    const struct {
        const char* name;
        int left;
    } buttons[] = {{"close", kWidth - 46}, {"maximize", kWidth - 92}, {"minimize", kWidth - 138}};
    for (const auto& button : buttons) {
        const uint32_t ground = test::Rgb(p.At(button.left + 3, 3));
        int ink = 0;
        int rows = 0;
        for (int y = 8; y < 40; ++y) {
            bool inked = false;
            for (int x = button.left + 8; x < button.left + 38; ++x) {
                if (!test::NearRgb(p.At(x, y), ground, 60)) ++ink, inked = true;
            }
            rows += inked;
        }
        EXPECT_GE(ink, 8) << button.name << std::hex << " on " << ground;
        EXPECT_LE(ink, 400) << button.name << ": a glyph, not a fill";
        if (std::string(button.name) == "minimize") {
            EXPECT_LE(rows, 4) << "a single stroke across";
        }
    }
}

TEST_F(LiveWindowHitTest, MovingOntoCloseShowsItsHoverFillInTheNextFrame) {
    ASSERT_TRUE(MoveTo(700, 400, ui::ElementId::PaneBackground)) << static_cast<int>(state_->hover.element);
    const test::Pixels calm = Frame();
    ASSERT_FALSE(calm.Empty());

    ASSERT_TRUE(MoveTo(kWidth - 20, 24, ui::ElementId::CloseWindow)) << static_cast<int>(state_->hover.element);
    // A busy machine may have spent the tooltip's short delay in the move already; the tooltip card
    // would then cover a corner of the button, and it is not what this frame is about.
    state_->hover.pending_tooltip = {};
    state_->hover.start_tick = GetTickCount64();
    const test::Pixels hovered = Frame();
    ASSERT_FALSE(hovered.Empty());

    const D2D1_COLOR_F accent{state_->accentColor.r, state_->accentColor.g, state_->accentColor.b,
                              state_->accentColor.a};
    const ui::Theme theme = ui::BuildTheme(state_->dark, accent);
    const D2D1_COLOR_F& fill = ui::ThemeColour(theme, 27);
    const uint32_t red = static_cast<uint32_t>(fill.r * 255.0f + 0.5f) << 16 |
                         static_cast<uint32_t>(fill.g * 255.0f + 0.5f) << 8 | static_cast<uint32_t>(fill.b * 255.0f + 0.5f);
    // Corners of the 46 DIP button, away from its glyph.
    for (const POINT p : {POINT{kWidth - 44, 2}, POINT{kWidth - 2, 2}, POINT{kWidth - 44, 45}, POINT{kWidth - 2, 45}}) {
        EXPECT_TRUE(test::NearRgb(hovered.At(p.x, p.y), red, 3))
            << p.x << ", " << p.y << ": " << std::hex << test::Rgb(hovered.At(p.x, p.y)) ;
        EXPECT_FALSE(test::NearRgb(calm.At(p.x, p.y), red, 40)) << "not filled before, " << p.x << ", " << p.y;
    }
    // The maximize button beside it stays as it was.
    EXPECT_EQ(test::Rgb(hovered.At(kWidth - 70, 4)), test::Rgb(calm.At(kWidth - 70, 4)));

    // Moving off it takes the fill away again.
    ASSERT_TRUE(MoveTo(700, 400, ui::ElementId::PaneBackground)) << static_cast<int>(state_->hover.element);
    EXPECT_FALSE(test::NearRgb(Frame().At(kWidth - 2, 2), red, 40));
}

}  // namespace
}  // namespace quorl
