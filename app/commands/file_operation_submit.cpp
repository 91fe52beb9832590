#include "app/commands/file_operation_commands.h"

#include <utility>

#include "app/window/app_state.h"
#include "common/file_time.h"
#include "core/ui_language.h"

namespace quorl {

bool SubmitFileOperation(AppState& state, ops::OpRequest request, uint64_t* sequence) {
    const uint64_t taken = state.ops.Enqueue(std::move(request));
    if (sequence != nullptr) *sequence = taken;
    if (taken == 0) {
        // The manager is closing for an update, or cannot take this kind of request: nothing will
        // happen, and the user is told so instead of waiting for it.
        state.toast.ShowError(state.hwnd, ui::PickLocalized(L"无法开始此操作", L"The operation could not be started"),
                              std::wstring());
        return false;
    }
    return state.ops.RunsFileOperations();
}

uint64_t NewOperationGroupId() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return FileTimeValue(now);
}

}  // namespace quorl
