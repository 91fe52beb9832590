/*
 * Measures window DPI and scales system metrics with the newest interface present, falling back to
 * older ones, and reads a millisecond clock. The newer functions are looked up at run time, so a
 * system without them can still load the program. Their pointers are cached at first use, while
 * the compatibility switch is asked again on each call.
 */
#include "ui/graphics/window_dpi.h"

#include <shellscalingapi.h>

#include "common/screen_dc.h"
#include "ui/graphics/compat_mode.h"

namespace quorl {

namespace {

template <typename Function>
Function User32Proc(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

// Falls back to 96 instead of 0 because ScaledSystemMetric divides by this value.
int ScreenDpi() {
    const common::ScreenDc screen;
    if (screen.Get() == nullptr) return 96;
    const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSX);
    return dpi < 1 ? 96 : dpi;
}

}  // namespace

bool CompatibilityModeRequested() { return ui::CompatibilityMode81(); }

FARPROC ShcoreProc(const char* name) {
    static HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore == nullptr ? nullptr : GetProcAddress(shcore, name);
}

unsigned GetWindowDpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    static const DpiForWindow dpi_for_window = User32Proc<DpiForWindow>("GetDpiForWindow");
    // The compatibility mode skips only this user32 call; the shcore query below is still tried.
    if (!CompatibilityModeRequested() && dpi_for_window != nullptr) {
        const UINT dpi = dpi_for_window(window);
        if (dpi != 0) return dpi;
    }
    static const auto dpi_for_monitor =
        reinterpret_cast<DpiForMonitor>(reinterpret_cast<void*>(ShcoreProc("GetDpiForMonitor")));
    if (dpi_for_monitor != nullptr) {
        UINT x = 0;
        UINT y = 0;
        if (SUCCEEDED(dpi_for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x,
                                      &y)) &&
            x != 0) {
            return x;
        }
    }
    return static_cast<unsigned>(ScreenDpi());
}

int ScaledSystemMetric(int index, unsigned dpi) {
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    static const MetricsForDpi metrics_for_dpi = User32Proc<MetricsForDpi>("GetSystemMetricsForDpi");
    if (!CompatibilityModeRequested() && metrics_for_dpi != nullptr) return metrics_for_dpi(index, dpi);
    // The plain metric is taken to be at the screen's DPI and scaled from there: 17 at 96 becomes
    // 26 at 144, as MulDiv rounds 25.5 up.
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), ScreenDpi());
}

int64_t QpcMilliseconds() {
    static const int64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        // A frequency of 1 stands in for a failed query, so the divisions below never divide by
        // zero.
        return value.QuadPart <= 0 ? int64_t{1} : static_cast<int64_t>(value.QuadPart);
    }();
    // With a frequency of 10,000,000, a count of 25,000,000 gives 500 from the remainder and 2000
    // from the whole seconds, 2500 in all.
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    // Split so that count * 1000 cannot overflow.
    return (count.QuadPart % frequency) * 1000 / frequency + (count.QuadPart / frequency) * 1000;
}

}  // namespace quorl
