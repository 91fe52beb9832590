#include "app/window_session.h"

#include "app/app_state.h"
#include "app/settings_store.h"
#include "app/window_registry.h"
#include "core/runtime_log.h"

namespace quorl {

void HandleCloseRequest(AppState& state) {
    if (state.hwnd == nullptr) return;
    if (!IsOnlyRegisteredWindow(state.hwnd)) {
        DestroyWindow(state.hwnd);
        return;
    }
    // The last window: its searches are stopped, the global search popup hidden and the windows
    // closed just before it kept with the session here once those exist.
    DestroyWindow(state.hwnd);
}

void ExitAllWindows(AppState& state) {
    // The session is saved here first, once it is kept.
    state.shared.closingAll = true;
    const HWND own = state.hwnd;
    for (HWND window : RegisteredHandlesBackToFront()) {
        if (window != own && IsWindow(window)) DestroyWindow(window);
    }
    if (own != nullptr && IsWindow(own)) DestroyWindow(own);
}

void SaveOnLastWindowDestroy(AppState& state) {
    if (!state.sessionPersistence || state.launch.shot || state.launch.menuShot || state.testInstance) return;
    // The session, the places catalog and the context-menu configuration are saved here first
    // once they are kept.
    if (state.sessionSaved) return;
    if (!app::SaveAppSettings(state.settings)) {
        diag::RecordEvent("settings_save_failed", {}, diag::kSeverityFailure);
    }
}

}  // namespace quorl
