// The popup window helpers: fitting paths and texts to a width with a one-unit-per-code-unit measure, the
// non-client hit test of a real borderless window, keyboard redirection from a disabled owner, the DWM
// styling through recorded calls, and the opacity of the popup background.

#include "ui/graphics/popup_window.h"

#include "tests/support/render_harness.h"
#include "tests/ui/graphics/dwm_style_recorder.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/theme.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

// Every UTF-16 code unit is one unit wide; the measured texts are kept in order.
struct CountingMeasure {
    // Holds the texts in call order, so its size is the number of measure calls and an index names
    // a single probe.
    std::vector<std::wstring> measured;
    // The returned function captures this, so the CountingMeasure has to outlive it and stay where
    // it is. Each text is copied into a string of its own, because a view may point at a temporary
    // that is gone by the time the test compares it.
    TextWidthMeasure Function() {
        return [this](std::wstring_view text) {
            measured.emplace_back(text);
            return static_cast<float>(text.size());
        };
    }
};

// With one unit per code unit, each expected result can be checked by counting. The six-part path
// at width 36 is measured at 42 units, then as candidates of 24, 34 and 38 units. The last one is
// too wide, so the 34-unit text is the result, after four calls.
TEST(FitPathMiddleTest, KeepsTheHeadAndTheNearestPartsAndBoundsTheMeasuring) {
    struct Case {
        const char* name;
        std::wstring path;
        float maxWidth;
        std::wstring expected;
        // Exact number of calls, not a bound: a change that measures once more fails here even
        // when the fitted text is still right.
        std::size_t measureCalls;
    };
    const std::wstring drive = L"C:\\Users\\Ann\\Documents\\Projects\\report.pdf";  // six parts, 42 units
    // The UNC case at width 28 measures the whole path (30 units), then the head with folder and
    // file.txt (26, fits), then the same with share added (32, too wide). Adding the ellipsis can
    // thus make a candidate longer than the path itself. For server and share alone the three
    // measures are 14, 16 and 5 units.
    const Case cases[] = {
        {"empty path, nothing measured", L"", 1, L"", 0},
        {"a path that fits is kept", drive, 42, drive, 1},
        // Candidates: 24 and 34 units fit, the next (38) does not.
        {"six-part drive path keeps two folders", drive, 36, L"C:\\\u2026\\Documents\\Projects\\report.pdf", 4},
        {"six-part drive path, exact fit of the first candidate", drive, 24, L"C:\\\u2026\\Projects\\report.pdf", 3},
        // The head is two separators, the server and a separator; the share is the first part in the middle.
        {"UNC path keeps its server head", L"\\\\server\\share\\folder\\file.txt", 28,
         L"\\\\server\\\u2026\\folder\\file.txt", 3},
        // Only server and share: no middle part to try; head + ellipsis + share is longer than the path, so
        // the share alone is cut at the end (and fits here).
        {"UNC server and share only", L"\\\\server\\share", 10, L"share", 3},
        // Fewer than three parts: the whole path cut at the end (measured once, then three probes).
        {"two parts are cut at the end", L"C:\\report.pdf", 8, L"C:\\repo\u2026", 4},
        {"a trailing separator is cut at the end", L"C:\\Users\\Ann\\", 6, L"C:\\Us\u2026", 5},
        // The first candidate (lead + Documents + last) and head + last are too wide: the last part alone,
        // cut at the end.
        {"head and last part too wide", L"C:\\Users\\Ann\\Documents\\averyveryverylongname.txt", 12,
         L"averyveryve\u2026", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, since the count of calls is compared per case.
        CountingMeasure measure;
        EXPECT_EQ(FitPathMiddle(c.path, c.maxWidth, measure.Function()), c.expected);
        EXPECT_EQ(measure.measured.size(), c.measureCalls);
        // The whole path is measured at most once.
        std::size_t wholePath = 0;
        // Counts the measures whose text equals the input path. This covers the cases that fall
        // back to cutting the whole path at its end: the cut has to reuse the width that is
        // already known. The empty path gives zero, as nothing was measured.
        for (const std::wstring& text : measure.measured) wholePath += text == c.path ? 1 : 0;
        EXPECT_LE(wholePath, 1u);
    }
}

// Each candidate is the one before it plus one more folder, so with this measure it can only be
// wider. Once delta makes the text 27 units against a limit of 24, trying gamma, beta or alpha
// would cost measures without a chance of fitting.
TEST(FitPathMiddleTest, NeverTriesAFartherPartOnceANearerOneFailed) {
    CountingMeasure measure;
    // 42 units; the candidates are 21 and 27 units (too wide at 24) and, were the loop to go on, longer ones.
    const std::wstring path = L"D:\\alpha\\beta\\gamma\\delta\\epsilon\\file.bin";
    const std::wstring result = FitPathMiddle(path, 24, measure.Function());
    EXPECT_EQ(result, L"D:\\\u2026\\epsilon\\file.bin");
    // An ASSERT, because the next lines index into the vector. The three entries are the whole
    // path, the candidate that fits and the first one that does not.
    ASSERT_EQ(measure.measured.size(), 3u);
    EXPECT_EQ(measure.measured[1], L"D:\\\u2026\\epsilon\\file.bin");
    EXPECT_EQ(measure.measured[2], L"D:\\\u2026\\delta\\epsilon\\file.bin");
}

// The width limit includes the ellipsis: report at width 4 keeps three letters and spends the
// fourth unit on the ellipsis. At width 0 the ellipsis is still returned, so the result can be
// wider than the limit.
TEST(FitTextEndTest, CutsAtTheEndWithoutSplittingASurrogatePair) {
    struct Case {
        const char* name;
        std::wstring text;
        float maxWidth;
        std::wstring expected;
    };
    const std::wstring emoji = L"ab\U0001F600cd";  // a b, a surrogate pair, c d: six units
    // For the emoji text at width 4, three units remain beside the ellipsis: a, b and the first
    // half of the pair. That half alone is no valid character, so it goes too and the result is
    // three units wide. At width 5 both halves fit.
    const Case cases[] = {
        {"fits unchanged", L"report", 6, L"report"},
        {"cut with an ellipsis", L"report", 4, L"rep\u2026"},
        {"the cut would split the pair: both halves dropped", emoji, 4, L"ab\u2026"},
        {"the cut after the pair keeps it whole", emoji, 5, L"ab\U0001F600\u2026"},
        {"too narrow for any character: the ellipsis alone", L"report", 0, L"\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingMeasure measure;
        EXPECT_EQ(FitTextEnd(c.text, c.maxWidth, measure.Function()), c.expected);
        // One measure of the whole text, then a binary search: at most ceil(log2(length + 1)) probes.
        const auto bound = 1 + static_cast<std::size_t>(std::ceil(std::log2(c.text.size() + 1.0)));
        // For the six units of the report and emoji texts the bound is 1 + ceil(log2(7)) = 4
        // measures. A search that shortened the text one unit at a time could go over it.
        EXPECT_LE(measure.measured.size(), bound);
    }
}

// The value-initialised TextWidthMeasure holds no function, and calling it throws
// std::bad_function_call. The test fixes that the exception reaches the caller instead of being
// turned into an uncut or empty text.
TEST(FitTextEndTest, AnEmptyMeasureIsAProgrammingError) {
    EXPECT_THROW(FitTextEnd(L"text", 3, TextWidthMeasure{}), std::bad_function_call);
}

// The arguments are scale, x, y, width and height, while the result holds edges. Right is (10 +
// 100) * 1.5 = 165 and bottom is (20 + 40) * 1.5 = 90.
TEST(ScaledRectTest, ScalesOriginAndSize) {
    const D2D1_RECT_F r = ScaledRect(1.5f, 10, 20, 100, 40);
    EXPECT_FLOAT_EQ(r.left, 15);
    EXPECT_FLOAT_EQ(r.top, 30);
    EXPECT_FLOAT_EQ(r.right, 165);
    EXPECT_FLOAT_EQ(r.bottom, 90);
    EXPECT_FLOAT_EQ(ScaleLength(12, 1.25f), 15);
}

// A borderless top-level window of this thread, destroyed at the end of the scope.
class TestWindow {
public:
    // Leaves hwnd_ null when the window cannot be created, so a test has to check Hwnd() before it
    // relies on the window.
    TestWindow(DWORD style, HWND owner, int x, int y, int width, int height) {
        // The static initialiser runs once per process. Registering the same class name a second
        // time would fail, and the tests create several of these windows.
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            // The default procedure adds no hit testing or key handling of its own, so what the
            // tests see comes from the helpers they call.
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"QuorlPopupHelperTestWindow";
            return RegisterClassExW(&wc);
        }();
        (void)atom;
        hwnd_ = CreateWindowExW(0, L"QuorlPopupHelperTestWindow", L"", style, x, y, width, height, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    ~TestWindow() {
        // A window can be destroyed only by the thread that created it, so a TestWindow has to
        // begin and end on the same thread.
        if (hwnd_) DestroyWindow(hwnd_);
    }
    // A copy would hold the same handle, and both destructors would then destroy it.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND Hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

// Packs the point as the lParam of WM_NCHITTEST does, in screen coordinates. The cast to WORD
// keeps the low 16 bits, so a negative coordinate from a monitor left of the primary survives: -8
// becomes 0xFFF8, which reads back as -8 when taken as a signed 16-bit value.
LPARAM ScreenPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// The cases fix an order of precedence: corners win over edges, edges win over the caption, and
// the exclusion turns caption into client area. They sit on the last pixel inside a band or the
// first one outside it, where an error of one shows.
TEST(PopupHitTestTest, CornersEdgesCaptionAndExclusion) {
    TestWindow window(WS_POPUP | WS_VISIBLE, nullptr, 100, 120, 400, 300);
    ASSERT_NE(window.Hwnd(), nullptr);
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(window.Hwnd(), &frame));
    const UINT dpi = GetDpiForWindow(window.Hwnd());
    // The resize band is the sized frame plus the padded border, both taken at the DPI of the
    // window. Metrics for another DPI would move the bands, and the cases at their borders would
    // fail.
    const int padded = GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
    const int h = padded + GetSystemMetricsForDpi(SM_CXFRAME, dpi);
    const int v = padded + GetSystemMetricsForDpi(SM_CYFRAME, dpi);
    ASSERT_GT(h, 0);
    ASSERT_GT(v, 0);
    const float caption = 36;
    // The caption cases use a row at v + 2. With a thicker resize band that row could lie below
    // the caption, and the expected HTCAPTION would be wrong for a reason unrelated to the hit
    // test.
    ASSERT_GT(caption, v + 4.0f) << "the caption band reaches below the top resize band";
    const D2D1_RECT_F closeButton{350, 0, 400, 36};
    POINT origin{0, 0};
    // The caption height and the exclusion rectangle are in client coordinates while the tested
    // points are in screen coordinates, so those cases are built from the client origin.
    ClientToScreen(window.Hwnd(), &origin);
    struct Case {
        const char* name;
        int x;  // screen
        int y;
        UINT expected;
    };
    const int cx = (frame.left + frame.right) / 2;
    const int cy = (frame.top + frame.bottom) / 2;
    // Right and bottom of the frame are exclusive. If h were 8 and the window reached from x 100
    // to 500, the right band would be x 492 to 499, and 491 would already be client area. The
    // caption likewise covers client rows 0 to 35, so row 36 is outside it.
    const Case cases[] = {
        {"top-left corner, inside the caption band too", frame.left, frame.top, HTTOPLEFT},
        {"top-right corner over the caption", frame.right - 1, frame.top + v - 1, HTTOPRIGHT},
        {"bottom-left corner", frame.left + h - 1, frame.bottom - 1, HTBOTTOMLEFT},
        {"bottom-right corner", frame.right - h, frame.bottom - v, HTBOTTOMRIGHT},
        {"left edge in the caption band", frame.left, frame.top + v + 2, HTLEFT},
        {"right edge", frame.right - h, cy, HTRIGHT},
        {"just inside the right band", frame.right - h - 1, cy, HTCLIENT},
        {"top edge", cx, frame.top + v - 1, HTTOP},
        {"bottom edge", cx, frame.bottom - v, HTBOTTOM},
        {"caption", origin.x + 150, origin.y + v + 2, HTCAPTION},
        {"last caption row", origin.x + 150, origin.y + 35, HTCAPTION},
        {"just below the caption", origin.x + 150, origin.y + 36, HTCLIENT},
        {"inside the caption exclusion", origin.x + 360, origin.y + v + 2, HTCLIENT},
        {"client area", cx, cy, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopupHitTest(window.Hwnd(), ScreenPoint(c.x, c.y), caption, closeButton), c.expected);
    }
}

TEST(PopupHitTestTest, AWindowLowerThanTwoBandsIsTopWhereBothBandsMeet) {
    TestWindow probe(WS_POPUP | WS_VISIBLE, nullptr, 100, 120, 400, 100);
    ASSERT_NE(probe.Hwnd(), nullptr);
    const UINT dpi = GetDpiForWindow(probe.Hwnd());
    const int v = GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi) + GetSystemMetricsForDpi(SM_CYFRAME, dpi);
    // With v below 2 the height 2 * v - 2 used next would be zero or less.
    ASSERT_GE(v, 2);
    // Two units less than both bands together makes them overlap. If v were 8, the window would be
    // 14 high, from y 120 to 134, and row 126 would lie in the bottom band (from 126) and in the
    // top band (up to 127).
    SetWindowPos(probe.Hwnd(), nullptr, 100, 120, 400, 2 * v - 2, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(probe.Hwnd(), &frame));
    ASSERT_LT(frame.bottom - frame.top, 2 * v) << "the window must be lower than two bands";
    const int y = frame.bottom - v;  // in the bottom band, and in the top band as well
    ASSERT_LT(y, frame.top + v);
    // The caption of 36 can cover this row as well, so the result shows the top edge winning over
    // both the bottom edge and the caption. The empty rectangle excludes nothing.
    EXPECT_EQ(PopupHitTest(probe.Hwnd(), ScreenPoint((frame.left + frame.right) / 2, y), 36, D2D1_RECT_F{}),
              static_cast<UINT>(HTTOP));
}

TEST(CenterPopupWindowTest, CentresOverTheOwnerOrTheWorkAreaAndStaysInside) {
    TestWindow popup(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 50, 50);
    ASSERT_NE(popup.Hwnd(), nullptr);
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in first.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(popup.Hwnd(), MONITOR_DEFAULTTONEAREST), &info));
    const RECT work = info.rcWork;
    const int workWidth = work.right - work.left;
    // The first case places the popup from 200 to 400 units right of the work area's left edge,
    // which needs a work area at least that wide.
    ASSERT_GT(workWidth, 400);
    struct Case {
        const char* name;
        RECT owner;  // empty: no owner
        int width;
        int height;
        int x;
        int y;
    };
    // Over the owner: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2 = 200 down. For
    // the owner at the right edge, plain centring would put the left side at work.right - 200 and
    // the right side 400 units beyond the work area, so the popup is moved back until its right
    // side touches work.right.
    const Case cases[] = {
        {"over the owner", {work.left + 100, work.top + 100, work.left + 500, work.top + 400}, 200, 100,
         work.left + 200, work.top + 200},
        {"no owner: the work area", {}, 200, 100, work.left + (workWidth - 200) / 2,
         work.top + (work.bottom - work.top - 100) / 2},
        {"wider than the work area: at its left edge", {}, workWidth + 100, 100, work.left,
         work.top + (work.bottom - work.top - 100) / 2},
        {"an owner at the right edge: kept inside", {work.right - 100, work.top + 100, work.right + 300, work.top + 400},
         600, 100, work.right - 600, work.top + 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty rectangle of a case without an owner still creates a window of no size, but
        // the helper is given nullptr instead of its handle.
        const bool hasOwner = c.owner.right > c.owner.left;
        TestWindow owner(WS_POPUP | WS_VISIBLE, nullptr, c.owner.left, c.owner.top, c.owner.right - c.owner.left,
                         c.owner.bottom - c.owner.top);
        CenterPopupWindow(popup.Hwnd(), hasOwner ? owner.Hwnd() : nullptr, c.width, c.height, true);
        RECT placed{};
        ASSERT_TRUE(GetWindowRect(popup.Hwnd(), &placed));
        EXPECT_EQ(placed.left, c.x);
        EXPECT_EQ(placed.top, c.y);
        EXPECT_EQ(placed.right - placed.left, c.width);
        EXPECT_EQ(placed.bottom - placed.top, c.height);
    }
}

// Sets up the state of a modal popup: the owner is disabled, the popup belongs to it, and an edit
// control inside the popup has the focus. A key message is redirected only when its target is
// disabled, which the cases with the enabled window, the popup and the edit control confirm from
// the other side.
TEST(RedirectKeyToPopupTest, KeysOfTheDisabledOwnerReachThePopupsFocus) {
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 50, 50, 500, 400);
    TestWindow other(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 600, 50, 200, 200);
    // Declared after its owner and therefore destroyed before it. Destroying the owner first would
    // take the popup along, and its handle would be stale in the destructor.
    TestWindow popup(WS_POPUP | WS_VISIBLE, owner.Hwnd(), 100, 100, 300, 200);
    ASSERT_NE(owner.Hwnd(), nullptr);
    ASSERT_NE(popup.Hwnd(), nullptr);
    const HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, popup.Hwnd(), nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    EnableWindow(owner.Hwnd(), FALSE);
    SetForegroundWindow(popup.Hwnd());
    SetFocus(edit);
    // The expected window of the redirected cases is whatever has the focus, so without it the
    // table would mean nothing.
    ASSERT_EQ(GetFocus(), edit);

    // Bit 29 of the lParam of a key message is set while Alt is held. F10 arrives as a system key
    // without it, and this bit is what separates F10 from Alt+F4 in the cases below.
    constexpr LPARAM kAlt = LPARAM{1} << 29;
    struct Case {
        const char* name;
        HWND target;
        UINT message;
        WPARAM key;
        LPARAM lParam;
        HWND expectedWindow;
        UINT expectedMessage;
    };
    // Two things can change: the target window and the kind of message. F10 down with lParam 1 has
    // no Alt bit, so WM_SYSKEYDOWN becomes WM_KEYDOWN; Alt+F4 moves to the edit control but stays
    // WM_SYSKEYDOWN, which keeps its meaning of closing the window.
    const Case cases[] = {
        {"F10 becomes a plain key down at the focus", owner.Hwnd(), WM_SYSKEYDOWN, VK_F10, 1, edit, WM_KEYDOWN},
        {"F10 released becomes a plain key up", owner.Hwnd(), WM_SYSKEYUP, VK_F10, 1, edit, WM_KEYUP},
        {"Alt+F4 stays a system key", owner.Hwnd(), WM_SYSKEYDOWN, VK_F4, 1 | kAlt, edit, WM_SYSKEYDOWN},
        {"a system character without Alt becomes a character", owner.Hwnd(), WM_SYSCHAR, L'x', 1, edit, WM_CHAR},
        {"a system dead character keeps its kind", owner.Hwnd(), WM_SYSDEADCHAR, L'`', 1, edit, WM_SYSDEADCHAR},
        {"a plain key is moved only", owner.Hwnd(), WM_KEYDOWN, L'A', 1, edit, WM_KEYDOWN},
        {"a mouse message is left alone", owner.Hwnd(), WM_MOUSEMOVE, 0, 0, owner.Hwnd(), WM_MOUSEMOVE},
        {"a key of the popup itself is left alone", popup.Hwnd(), WM_SYSKEYDOWN, VK_F10, 1, popup.Hwnd(),
         WM_SYSKEYDOWN},
        {"a key of the popup's child is left alone", edit, WM_SYSKEYDOWN, VK_F10, 1, edit, WM_SYSKEYDOWN},
        {"a key of an enabled window is left alone", other.Hwnd(), WM_SYSKEYDOWN, VK_F10, 1, other.Hwnd(),
         WM_SYSKEYDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG message{};
        message.hwnd = c.target;
        message.message = c.message;
        message.wParam = c.key;
        message.lParam = c.lParam;
        RedirectKeyToPopup(message, popup.Hwnd());
        EXPECT_EQ(message.hwnd, c.expectedWindow);
        EXPECT_EQ(message.message, c.expectedMessage);
        // The key or character code has to come through unchanged, whether or not the message was
        // moved.
        EXPECT_EQ(message.wParam, c.key);
    }
    MSG none{};
    none.hwnd = owner.Hwnd();
    none.message = WM_SYSKEYDOWN;
    RedirectKeyToPopup(none, nullptr);
    EXPECT_EQ(none.hwnd, owner.Hwnd()) << "without a popup nothing is redirected";
    EXPECT_EQ(none.message, static_cast<UINT>(WM_SYSKEYDOWN));
    // The popup is destroyed first at the end of the scope. With its owner enabled again,
    // activation can return there instead of going to some other window.
    EnableWindow(owner.Hwnd(), TRUE);
}

// ---- DWM styling through recorded calls ------------------------------------------------------------

class PopupStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, because only the address is handed over and the calls are made after SetUp has
        // returned.
        static const PopupStyleCalls calls{test::DwmStyleRecorder::SetAttribute, test::DwmStyleRecorder::Extend,
                                           test::DwmStyleRecorder::HighContrast};
        SetPopupStyleCallsForTesting(&calls);
    }
    // The table is process-wide state, so it is withdrawn after each test; otherwise later tests
    // would still reach the recorder.
    void TearDown() override { SetPopupStyleCallsForTesting(nullptr); }
};

// The return value says whether a backdrop is in force, not whether a call succeeded: in high
// contrast the request for none (1) is accepted and the result is still false. Otherwise Mica Alt
// (4) is asked for first, and Mica (2) only after a refusal.
TEST_F(PopupStyleTest, AsksForTheBackdropAndReportsWhetherItIsInForce) {
    struct Case {
        const char* name;
        bool dark;
        bool highContrast;
        std::vector<DWORD> refused;
        std::vector<DWORD> backdropsAsked;
        bool expected;
    };
    const Case cases[] = {
        {"Mica Alt accepted", true, false, {}, {4}, true},
        {"Mica Alt refused, Mica accepted", false, false, {4}, {4, 2}, true},
        {"both refused", false, false, {4, 2}, {4, 2}, false},
        {"high contrast asks for none and reports none", false, true, {}, {1}, false},
        {"high contrast refused is not retried", true, true, {1}, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is static and keeps its contents between cases, so everything a case counts
        // or sets is reset before the call.
        test::DwmStyleRecorder::calls.clear();
        test::DwmStyleRecorder::refusedBackdrops = c.refused;
        test::DwmStyleRecorder::highContrast = c.highContrast;
        test::DwmStyleRecorder::extendCalls = 0;
        // The handle is a made-up value, not a window created here; the recorder receives the
        // styling calls.
        EXPECT_EQ(ApplyPopupWindowStyle(reinterpret_cast<HWND>(1), c.dark), c.expected);
        // Three attributes come first in a fixed order, then one call for each backdrop tried.
        // When Mica Alt is refused there are 3 + 2 = 5 calls, and entries 3 and 4 carry the values
        // 4 and 2. The ASSERT protects the indexing below.
        ASSERT_EQ(test::DwmStyleRecorder::calls.size(), 3 + c.backdropsAsked.size());
        EXPECT_EQ(test::DwmStyleRecorder::calls[0].attribute, 20u);
        EXPECT_EQ(test::DwmStyleRecorder::calls[0].value, c.dark ? 1u : 0u);
        EXPECT_EQ(test::DwmStyleRecorder::calls[1].attribute, 34u);
        EXPECT_EQ(test::DwmStyleRecorder::calls[1].value, 0xFFFFFFFEu);
        EXPECT_EQ(test::DwmStyleRecorder::calls[2].attribute, 33u);
        EXPECT_EQ(test::DwmStyleRecorder::calls[2].value, 2u);
        for (std::size_t i = 0; i < c.backdropsAsked.size(); ++i) {
            EXPECT_EQ(test::DwmStyleRecorder::calls[3 + i].attribute, 38u);
            EXPECT_EQ(test::DwmStyleRecorder::calls[3 + i].value, c.backdropsAsked[i]);
        }
        EXPECT_EQ(test::DwmStyleRecorder::extendCalls, 1);
        // A margin of -1 extends the frame over the whole client area, so the other three do not
        // matter and stay zero. It is expected exactly once in each case, also when no backdrop is
        // in force.
        EXPECT_EQ(test::DwmStyleRecorder::margins.cxLeftWidth, -1);
        EXPECT_EQ(test::DwmStyleRecorder::margins.cxRightWidth, 0);
        EXPECT_EQ(test::DwmStyleRecorder::margins.cyTopHeight, 0);
        EXPECT_EQ(test::DwmStyleRecorder::margins.cyBottomHeight, 0);
    }
}

// ---- The popup background --------------------------------------------------------------------------

TEST(PopupBackgroundTest, TranslucentOnlyWithCompositionAndAnAcceptedBackdrop) {
    struct Case {
        const char* name;
        bool dark;
        bool highContrast;
        bool backdrop;
        bool composition;
        float expected;
    };
    // The first two rows have everything translucency needs. Each of the others takes away one
    // condition, and a single missing one is enough for an alpha of 1.
    const Case cases[] = {
        {"dark over the backdrop", true, false, true, true, 0.76f},
        {"light over the backdrop", false, false, true, true, 0.82f},
        {"HWND swap chain: opaque although the backdrop was accepted", true, false, true, false, 1.0f},
        {"no backdrop", false, false, false, true, 1.0f},
        {"high contrast", true, true, true, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(PopupBackgroundAlpha(c.dark, c.highContrast, c.backdrop, c.composition), c.expected);
    }
}

// The pixels have red at shift 16 and blue at shift 0. The result is an int so that a difference
// from the expected value can be negative.
int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

TEST(PopupBackgroundTest, BeginPopupDrawPaintsTheBackgroundAndTheBorder) {
    // Created before the window and so destroyed after it, which keeps COM available while the
    // window's interfaces are released.
    test::ComApartment com;
    test::RenderWindow window(120, 80);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    Compositor& compositor = window.Compositor();
    // The cases overwrite this member to choose a path, so the real value is kept for putting
    // back.
    const bool presentsThroughComposition = compositor.usesComposition;
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1.0f});
    struct Case {
        const char* name;
        bool composition;  // what the compositor is taken to present through
        bool backdrop;
        float alpha;       // of the background over the transparent clear
    };
    const Case cases[] = {
        {"backdrop accepted but an HWND swap chain: opaque", false, true, 1.0f},
        {"no backdrop: opaque", true, false, 1.0f},
        {"backdrop over composition: translucent", true, true, 0.82f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fluent::Painter painter;
        compositor.usesComposition = c.composition;
        compositor.BeginPopupDraw(painter, theme, false, false, c.backdrop, 1.0f);
        // BeginPopupDraw leaves the drawing open for the caller to add content, so it has to be
        // ended here before anything can be read back.
        const HRESULT ended = compositor.deviceContext->EndDraw();
        // Put back before the ASSERT, which may leave the test early; the read-back and the
        // teardown then see how the window really presents.
        compositor.usesComposition = presentsThroughComposition;
        ASSERT_HRESULT_SUCCEEDED(ended);
        const test::Pixels pixels = window.ReadBack();
        ASSERT_FALSE(pixels.Empty());
        // The back buffer holds premultiplied colour over transparent black: a translucent background comes
        // out darker by its alpha, which is what an HWND swap chain would show.
        const uint32_t centre = pixels.At(60, 40);
        // A background red of 0.95, for example, would give 242 when opaque and 199 at alpha 0.82.
        // That is far beyond the tolerance of 2, so the two outcomes cannot be confused.
        const int expectedRed = static_cast<int>(std::lround(theme.background.r * c.alpha * 255));
        const int expectedBlue = static_cast<int>(std::lround(theme.background.b * c.alpha * 255));
        EXPECT_NEAR(Channel(centre, 16), expectedRed, 2);
        EXPECT_NEAR(Channel(centre, 0), expectedBlue, 2);
        // The border lies on the outermost ring, in the middle of the left edge, and differs from the fill.
        const uint32_t edge = pixels.At(0, 40);
        const D2D1_COLOR_F& b = theme.border;
        const float over = 1 - b.a;
        // Source-over blending: the border's colour times its alpha, plus what is below times the
        // rest. The background below is already multiplied by its own alpha, which is why c.alpha
        // appears in the second term only.
        const int borderRed = static_cast<int>(std::lround((b.r * b.a + theme.background.r * c.alpha * over) * 255));
        EXPECT_NEAR(Channel(edge, 16), borderRed, 4);
        // A faint border could lie within the tolerance of 4 even if it had not been drawn at all,
        // so the edge also has to differ from the fill.
        EXPECT_NE(Channel(edge, 16), Channel(centre, 16));
    }
}

}  // namespace
}  // namespace quorl::ui
