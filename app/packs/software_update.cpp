#include "app/packs/software_update.h"

#include "app/window/app_state.h"
#include "app/window/window_session.h"
#include "core/runtime_log.h"
#include "common/modal_loops.h"

namespace quorl {

namespace {

constexpr uint32_t kInfo = 0;

}  // namespace

int CloseForUpdate(AppState& state) {
    const uint64_t operation = diag::NewOperationId();
    const uint64_t started = GetTickCount64();
    diag::RecordEvent("update_shutdown_request", {{"operation", operation}}, kInfo);
    int answer = kCloseForUpdateBusy;
    static const UINT request = RegisterWindowMessageW(L"Quorl.PrepareUpdateShutdown.v1");
    // A menu or dialog running its loop over the window keeps it for now (refused); the request is
    // carried out once that loop returned.
    const bool waits = state.updateInstaller.InstallerRunning() && ui::DeferWhileModal(state.hwnd, request, 0, 0);
    if (state.updateInstaller.InstallerRunning() && !waits) {
        // The settings tasks and the hold of file operations are asked here once they exist.
        diag::RecordEvent("update_session_save_start", {{"operation", operation}}, kInfo);
        const bool saved = SaveSessionBeforeUpdate(state);
        diag::RecordEvent("update_session_save_end",
                          {{"operation", operation}, {"ok", saved ? 1u : 0u}, {"elapsed_ms", GetTickCount64() - started}},
                          kInfo);
        if (!saved) {
            answer = kCloseForUpdateFailed;
        } else {
            diag::RecordEvent("update_shutdown_destroy", {{"operation", operation}}, kInfo);
            if (state.hwnd != nullptr && DestroyWindow(state.hwnd)) {
                answer = kCloseForUpdateReady;
            } else {
                diag::RecordEvent("update_shutdown_destroy_failed",
                                  {{"operation", operation}, {"code", static_cast<uint64_t>(GetLastError())}}, kInfo);
                state.sessionSaved = false;
            }
        }
    }
    diag::RecordEvent("update_shutdown_result",
                      {{"operation", operation},
                       {"result", static_cast<uint64_t>(answer)},
                       {"elapsed_ms", GetTickCount64() - started}},
                      kInfo);
    return answer;
}

}  // namespace quorl
