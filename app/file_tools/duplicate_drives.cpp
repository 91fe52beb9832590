// The duplicate finder's list of local drives: listed on a detached worker, because asking every
// drive for its volume information can take long on a sleeping one, and delivered to the window
// as a heap payload.

#include <memory>
#include <utility>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/file_tools/duplicate_finder.h"
#include "common/owned_payload.h"
#include "common/worker_thread.h"
#include "app/index_clients/index_volumes.h"

namespace quorl {

namespace {

constexpr uint64_t kDriveListIntervalMs = 2000;

}  // namespace

void RefreshDuplicateDrives(AppState& state, bool force) {
    if (state.hwnd == nullptr || state.duplicateDrivesLoading) return;
    const uint64_t now = GetTickCount64();
    if (!force && state.duplicateDrivesStarted != 0 && now - state.duplicateDrivesStarted < kDriveListIntervalMs) return;
    state.duplicateDrivesLoading = true;
    state.duplicateDrivesStarted = now;
    const HWND window = state.hwnd;
    const bool started = common::StartDetachedThread([window]() {
        auto list = std::make_unique<DuplicateDriveList>();
        list->drives = index::ListIndexVolumes(index::DefaultIndexConfig());
        // A window that is gone takes nothing; the payload is freed here then.
        PostOwnedPayload(window, AppMessage::DuplicateScanProgress, std::move(list));
    });
    if (!started) state.duplicateDrivesLoading = false;
}

void ApplyDuplicateDrives(AppState& state, DuplicateDriveList list) {
    state.duplicateDrives = std::move(list.drives);
    state.duplicateDrivesLoading = false;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
