/*
 * Reduces window messages on settings, devices and session end to a kind, from which a second step
 * derives the message result and any repaint.
 */
#include "app/system_change.h"

#include <dbt.h>

#include <cwchar>

#include "app/app_state.h"

namespace quorl {

int ClassifySystemMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTINGCHANGE: {
            // No section name means the changed setting is unknown, so colours are assumed; wcscmp
            // must not get null.
            if (lParam == 0) return kSystemChangeColours;
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            if (std::wcscmp(text, L"ImmersiveColorSet") == 0 || std::wcscmp(text, L"HighContrast") == 0) {
                return kSystemChangeColours;
            }
            return kSystemChangeNone;
        }
        case WM_DEVICECHANGE: {
            if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) return kSystemChangeNone;
            // Without a header the device type can't be read, so a volume is assumed.
            if (lParam == 0) return kSystemChangeVolumes;
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            return header->dbch_devicetype == DBT_DEVTYP_VOLUME ? kSystemChangeVolumes : kSystemChangeNone;
        }
        case WM_QUERYENDSESSION:
            return kSystemChangeQueryEnd;
        case WM_ENDSESSION:
            return kSystemChangeEnd;
        default:
            return kSystemChangeNone;
    }
}

// Query-end must yield TRUE, since 0 would veto the end of the Windows session.
LRESULT ApplySystemChange(AppState& state, int kind, WPARAM) {
    // Until the theme, drive list and session code react, a change only repaints the window.
    if (kind == kSystemChangeQueryEnd) return TRUE;
    // InvalidateRect with a null window would repaint every window on the desktop.
    if ((kind == kSystemChangeColours || kind == kSystemChangeVolumes) && state.hwnd != nullptr) {
        InvalidateRect(state.hwnd, nullptr, FALSE);
    }
    return 0;
}

}  // namespace quorl
