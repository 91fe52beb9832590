/*
 * Turns Windows broadcasts about colours, volumes and the end of the session into work on a
 * window's state. HandleMainWindowSystemMessage classifies a message first, then either applies
 * the change through ApplySystemChange or merely answers it. Colour and volume changes spread to
 * the registered windows when the state is the registry's front window; session ends work on the
 * given state alone. The association-change registration stands apart: one process-wide id, set by
 * a successful register call and cleared by unregister.
 */
#include "app/window/system_change.h"

#include <dbt.h>
#include <shlobj.h>

#include <cwchar>
#include <memory>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/inline_edits.h"
#include "app/places/window_ops/network_locations.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/commands/theme_colours.h"
#include "app/window/window_registry.h"
#include "app/window/window_repaint.h"
#include "app/window/window_session.h"

namespace quorl {

namespace {

// The shell allocates the id list with the COM task allocator, so the unique_ptr needs this
// deleter; plain delete would use the wrong heap.
struct TaskMemoryFree {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};

// The registration of the process for association changes; 0 when none.
ULONG g_associationChanges = 0;

// Runs `operation` for every registered window when `state` is the front window of the registry,
// else for `state` alone.
template <typename Operation>
void ForFrontOrSelf(AppState& state, Operation operation) {
    if (FrontWindow() != &state) {
        operation(state);
        return;
    }
    for (const auto& [handle, window] : state.shared.windows.Entries()) {
        if (window != nullptr) operation(*window);
    }
}

}  // namespace

int ClassifySystemMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTINGCHANGE: {
            // The null test must come before the text is compared. A broadcast that names no area
            // may include the colours, so it counts as a colour change.
            if (lParam == 0) return kSystemChangeColours;
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            if (std::wcscmp(text, L"ImmersiveColorSet") == 0 || std::wcscmp(text, L"HighContrast") == 0) {
                return kSystemChangeColours;
            }
            return kSystemChangeNone;
        }
        case WM_DEVICECHANGE: {
            // The event is tested before lParam, because other device events also come with a null
            // lParam and would otherwise pass for volume changes.
            if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) return kSystemChangeNone;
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

LRESULT ApplySystemChange(AppState& state, int kind, WPARAM wParam) {
    switch (kind) {
        case kSystemChangeColours:
            // The flag flips only when it differs from the system, so a repeated broadcast does
            // not apply the same theme again. With a fixed theme it stays, yet the steps below
            // still run.
            if (state.themeOverride == 0 && state.dark != IsDarkTheme(0)) {
                state.dark = !state.dark;
                // The edit boxes take the background of the new theme.
                ApplyThemeMode(state);
            }
            ForFrontOrSelf(state, [](AppState& window) {
                if (window.settings.accent_rgb.empty()) ApplyAccentColor(window, true);
                RefreshWindowBackdrop(window);
                Repaint(window);
            });
            return 0;
        case kSystemChangeVolumes:
            RequestSidebarRefresh(state, true);
            // A network shortcut may live on the volume that came or went; only a list read before is read again.
            if (NetworkLocationsLoaded(state)) RequestNetworkLocations(state);
            ForFrontOrSelf(state, Repaint);
            return 0;
        case kSystemChangeQueryEnd:
            // The save's outcome does not change the answer: TRUE lets the session end go on.
            // Another program can still cancel it, and WM_ENDSESSION then arrives with a wParam of
            // FALSE.
            SaveSession(state, state.hwnd, true);
            return TRUE;
        case kSystemChangeEnd:
            if (wParam != TRUE) return 0;
            // Windows may end the process without another message: the places go to disk now.
            state.places.SavePlaces();
            if (state.sessionPersistence && WritesSessionFile(state)) SaveSession(state, state.hwnd, true);
            return 0;
        default:
            return 0;
    }
}

bool IsSystemMessageWindow(const AppState& state, HWND window) {
    const HWND host = state.shared.hostWindow.hwnd;
    // Without a host there is no handle to compare with, so any non-null window passes; the caller
    // has to hand in its own main window.
    return host != nullptr ? host == window : window != nullptr;
}

bool HandleMainWindowSystemMessage(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   LRESULT& result) {
    const int kind = ClassifySystemMessage(message, wParam, lParam);
    if (kind == kSystemChangeNone) return false;
    if (IsSystemMessageWindow(state, window)) {
        result = ApplySystemChange(state, kind, wParam);
    } else {
        // An answer of 0 to WM_QUERYENDSESSION would refuse the end of the session, so even a
        // window that applies nothing must say TRUE.
        result = kind == kSystemChangeQueryEnd ? TRUE : 0;
    }
    return true;
}

void RegisterAssociationChanges(HWND window) {
    // A second call while registered changes nothing. A failed attempt leaves the id at 0, so a
    // later call can try again.
    if (g_associationChanges != 0 || window == nullptr) return;
    PIDLIST_ABSOLUTE located = nullptr;
    if (FAILED(SHGetFolderLocation(nullptr, CSIDL_DESKTOP, nullptr, 0, &located))) return;
    const std::unique_ptr<ITEMIDLIST_ABSOLUTE, TaskMemoryFree> desktop(located);
    if (!desktop) return;
    SHChangeNotifyEntry entry{};
    entry.pidl = desktop.get();
    // The desktop is the root of the shell's namespace; with the recursive flag, the single entry
    // covers everything below it.
    entry.fRecursive = TRUE;
    g_associationChanges =
        SHChangeNotifyRegister(window, SHCNRF_ShellLevel, SHCNE_ASSOCCHANGED, AppMessage::ShellChangeNotify, 1, &entry);
}

void UnregisterAssociationChanges() {
    if (g_associationChanges == 0) return;
    SHChangeNotifyDeregister(g_associationChanges);
    g_associationChanges = 0;
}

}  // namespace quorl
