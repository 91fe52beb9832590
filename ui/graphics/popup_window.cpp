/*
 * Styles, places and hit-tests popup windows, shortens texts and paths to a width, and hands
 * keyboard messages to a popup. ApplyPopupWindowStyle reaches DWM and the high contrast setting
 * through one table of calls, which a test can replace. The text functions measure nothing
 * themselves but ask the caller's function, and FitPathMiddle falls back on the same end cut that
 * FitTextEnd uses. The per-DPI metrics and the DWM flush are looked up once at run time, and the
 * code manages without them.
 */
#include "ui/graphics/popup_window.h"

#include "ui/graphics/compat_mode.h"
#include "ui/graphics/dwm_attributes.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace quorl::ui {
namespace {

constexpr wchar_t kEllipsis = L'\u2026';
constexpr wchar_t kSeparator = L'\\';

HRESULT SystemSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
    return DwmSetWindowAttribute(window, attribute, value, size);
}

HRESULT SystemExtendFrame(HWND window, const MARGINS* margins) { return DwmExtendFrameIntoClientArea(window, margins); }

bool SystemHighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

const PopupStyleCalls kSystemCalls{SystemSetWindowAttribute, SystemExtendFrame, SystemHighContrastOn, nullptr};
// Never null: the setter turns null back into the system's table. Only the pointer is kept, so a
// test's table must live until it is replaced.
const PopupStyleCalls* g_styleCalls = &kSystemCalls;

HRESULT SetDword(HWND window, DWORD attribute, DWORD value) {
    return g_styleCalls->setWindowAttribute(window, attribute, &value, sizeof(value));
}

// The resize band of the window's DPI. The per-DPI user32 functions are looked up, not imported, so that the
// program still starts where they are missing, and are left alone in the compatibility mode.
struct FrameBands {
    int horizontal;
    int vertical;
};

FrameBands FrameBandsOf(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using MetricForDpi = int(WINAPI*)(int, UINT);
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(user32 ? GetProcAddress(user32, "GetDpiForWindow") : nullptr));
    static const auto metric_for_dpi = reinterpret_cast<MetricForDpi>(
        reinterpret_cast<void*>(user32 ? GetProcAddress(user32, "GetSystemMetricsForDpi") : nullptr));
    const UINT dpi = !CompatibilityMode81() && dpi_for_window ? dpi_for_window(window) : 0;
    auto metric = [&](int index) {
        return dpi != 0 && metric_for_dpi ? metric_for_dpi(index, dpi) : GetSystemMetrics(index);
    };
    const int padded = metric(SM_CXPADDEDBORDER);
    return {padded + metric(SM_CXFRAME), padded + metric(SM_CYFRAME)};
}

bool WorkAreaOf(HMONITOR monitor, RECT& work) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return false;
    work = info.rcWork;
    return true;
}

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

void SetPopupStyleCallsForTesting(const PopupStyleCalls* calls) { g_styleCalls = calls ? calls : &kSystemCalls; }

const PopupStyleCalls& CurrentPopupStyleCalls() { return *g_styleCalls; }

bool ApplyPopupWindowStyle(HWND window, bool dark) {
    // The look is only asked for; a system that refuses it keeps its default, which is not worth reporting.
    SetDword(window, dwm::kImmersiveDarkMode, dark ? 1 : 0);
    SetDword(window, dwm::kBorderColor, dwm::kColorNone);
    SetDword(window, dwm::kWindowCornerPreference, dwm::kCornerRound);
    const bool highContrast = g_styleCalls->highContrastOn();
    HRESULT backdrop =
        SetDword(window, dwm::kSystemBackdropType, highContrast ? dwm::kBackdropNone : dwm::kBackdropMicaAlt);
    // A system that refuses the first backdrop is asked for plain Mica before giving up. Under
    // high contrast no backdrop is wanted, so nothing is tried again and the answer is false.
    if (FAILED(backdrop) && !highContrast) backdrop = SetDword(window, dwm::kSystemBackdropType, dwm::kBackdropMica);
    // A margin of -1 is DWM's sign for extending the frame over the whole client area.
    const MARGINS margins{-1, 0, 0, 0};
    g_styleCalls->extendFrameIntoClientArea(window, &margins);
    return !highContrast && SUCCEEDED(backdrop);
}

float PopupBackgroundAlpha(bool dark, bool highContrast, bool backdropActive, bool presentsThroughComposition) {
    if (highContrast || !backdropActive || !presentsThroughComposition) return 1.0f;
    return dark ? 0.76f : 0.82f;
}

// Each band is half-open and corners are tested before sides. In a frame from 0 to 100 with bands
// of 8, x = 7 is left, 8 is inside and 92 is right, while (3, 3) is the top left corner and not
// just the left side.
UINT ResizeEdgeHit(const RECT& frame, POINT point, int horizontal, int vertical) {
    const bool left = point.x >= frame.left && point.x < frame.left + horizontal;
    const bool right = point.x >= frame.right - horizontal && point.x < frame.right;
    const bool top = point.y >= frame.top && point.y < frame.top + vertical;
    const bool bottom = point.y >= frame.bottom - vertical && point.y < frame.bottom;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return HTNOWHERE;
}

UINT PopupHitTest(HWND window, LPARAM lParam, float captionHeight, const D2D1_RECT_F& captionExclusion) {
    // These macros keep the sign, which screen coordinates left of or above the primary monitor
    // need.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT frame{};
    GetWindowRect(window, &frame);
    const FrameBands bands = FrameBandsOf(window);
    const UINT edge = ResizeEdgeHit(frame, point, bands.horizontal, bands.vertical);
    // The edge wins over the caption, so the top band still resizes; only then is the point turned
    // into client coordinates, in which the caption is tested.
    if (edge != HTNOWHERE) return edge;
    ScreenToClient(window, &point);
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    if (y >= 0 && y < captionHeight) {
        const bool excluded = x >= captionExclusion.left && x < captionExclusion.right && y >= captionExclusion.top &&
                              y < captionExclusion.bottom;
        return excluded ? HTCLIENT : HTCAPTION;
    }
    return HTCLIENT;
}

void CenterPopupWindow(HWND window, HWND owner, int width, int height, bool clampToWorkArea) {
    RECT reference{};
    if (!owner || !GetWindowRect(owner, &reference)) {
        WorkAreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), reference);
    }
    int x = reference.left + (reference.right - width - reference.left) / 2;
    int y = reference.top + (reference.bottom - height - reference.top) / 2;
    RECT work{};
    if (clampToWorkArea && WorkAreaOf(MonitorFromRect(&reference, MONITOR_DEFAULTTONEAREST), work)) {
        // The inner maximum keeps the upper limit from falling below the lower, which std::clamp
        // requires. A popup 1200 wide in a work area from 0 to 1000 gets the limits 0 and 0 and so
        // shows its left edge.
        x = std::clamp(x, static_cast<int>(work.left), std::max<int>(work.left, work.right - width));
        y = std::clamp(y, static_cast<int>(work.top), std::max<int>(work.top, work.bottom - height));
    }
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

D2D1_RECT_F ScaledRect(float scale, float x, float y, float width, float height) {
    return D2D1_RECT_F{x * scale, y * scale, (x + width) * scale, (y + height) * scale};
}

float ScaleLength(float length, float scale) { return length * scale; }

namespace {

// The binary search of FitTextEnd, for a text already known not to fit.
std::wstring CutAtEnd(const std::wstring& text, float maxWidth, const TextWidthMeasure& measure) {
    std::size_t lo = 0;
    std::size_t hi = text.size();
    std::wstring probe;
    while (lo < hi) {
        // Rounded up, or lo = 3 and hi = 4 would give 3 again and the loop might not end. The
        // search relies on a longer prefix never measuring narrower.
        const std::size_t mid = (lo + hi + 1) / 2;
        probe.assign(text, 0, mid);
        probe.push_back(kEllipsis);
        if (measure(probe) <= maxWidth) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // A cut after the first half of a surrogate pair would leave a broken character, so that half
    // goes too.
    if (lo > 0 && IsHighSurrogate(text[lo - 1])) --lo;
    std::wstring result(text, 0, lo);
    result.push_back(kEllipsis);
    return result;
}

}  // namespace

std::wstring FitTextEnd(const std::wstring& text, float maxWidth, const TextWidthMeasure& measure) {
    if (measure(text) <= maxWidth) return text;
    return CutAtEnd(text, maxWidth, measure);
}

// Keeps the root and as many folders next to the file name as fit: C:\work\a\b\x.txt may become
// C:\…\b\x.txt. If not even the root and the name fit, the name alone is used, cut at its end
// where needed.
std::wstring FitPathMiddle(const std::wstring& path, float maxWidth, const TextWidthMeasure& measure) {
    if (path.empty() || measure(path) <= maxWidth) return path;
    std::vector<std::wstring> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find(kSeparator, start);
        parts.emplace_back(path, start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // The whole path was measured already and is too wide.
    if (parts.size() < 3 || parts.back().empty()) return CutAtEnd(path, maxWidth, measure);

    std::wstring head = parts[0] + kSeparator;
    std::size_t consumed = 1;
    // A path like \\server\share\dir\x.txt splits into two empty parts, then server, share, dir
    // and x.txt. The server belongs to the head, so the folders that may be added start at part 3.
    if (parts[0].empty() && parts[1].empty() && parts.size() >= 4) {
        head = std::wstring(2, kSeparator) + parts[2] + kSeparator;
        consumed = 3;
    }
    const std::wstring lead = head + kEllipsis + kSeparator;
    std::wstring tail = parts.back();
    std::wstring best;
    // Parts nearest the file name are added first; once one does not fit, a farther one is never tried.
    for (std::size_t i = parts.size() - 1; i-- > consumed;) {
        std::wstring candidate = lead + parts[i] + kSeparator + tail;
        if (measure(candidate) > maxWidth) break;
        best = std::move(candidate);
        tail = parts[i] + kSeparator + tail;
    }
    if (!best.empty()) return best;
    std::wstring shortest = lead + parts.back();
    if (measure(shortest) <= maxWidth) return shortest;
    return FitTextEnd(parts.back(), maxWidth, measure);
}

HRESULT FlushDwmComposition() {
    using DwmFlushFunction = HRESULT(WINAPI*)();
    static const DwmFlushFunction flush = [] {
        // The library is looked for in the system directory alone and is never freed here, so the
        // stored pointer stays valid.
        HMODULE dwmapi = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return dwmapi ? reinterpret_cast<DwmFlushFunction>(reinterpret_cast<void*>(GetProcAddress(dwmapi, "DwmFlush")))
                      : nullptr;
    }();
    return flush ? flush() : E_NOTIMPL;
}

void RedirectKeyToPopup(MSG& message, HWND popup) {
    if (message.message < WM_KEYDOWN || message.message > WM_UNICHAR) return;
    if (!popup || !message.hwnd || message.hwnd == popup || IsChild(popup, message.hwnd)) return;
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    // An enabled root window keeps its keys; only those meant for a disabled one, as the owner of
    // a modal popup is, move to the popup.
    if (!root || IsWindowEnabled(root)) return;
    if (GetForegroundWindow() != popup) SetForegroundWindow(popup);
    const HWND focus = GetFocus();
    message.hwnd = focus && (focus == popup || IsChild(popup, focus)) ? focus : popup;
    // Bit 29 of a key message is set while Alt is down. Such messages stay system keys, so that
    // shortcuts like Alt+F4 keep their meaning; without Alt they become ordinary keys, as Windows
    // also sends the system kind when no window has the focus.
    const bool altHeld = (message.lParam & (LPARAM{1} << 29)) != 0;
    if (altHeld) return;
    switch (message.message) {
        case WM_SYSKEYDOWN: message.message = WM_KEYDOWN; break;
        case WM_SYSKEYUP: message.message = WM_KEYUP; break;
        case WM_SYSCHAR: message.message = WM_CHAR; break;
        default: break;
    }
}

}  // namespace quorl::ui
