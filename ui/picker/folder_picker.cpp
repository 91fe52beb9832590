/*
 * Sends a modal pick request to a replaceable runner or, while that is empty, to the system's item
 * dialog. The single-path call goes through the multi-path one, so both obey the same runner and
 * write to the caller's output only after a choice.
 */
#include "ui/picker/folder_picker.h"

#include <utility>

namespace quorl::ui {

namespace {

FolderPickerRunner& PickerRunner() {
    static FolderPickerRunner runner;
    return runner;
}

}  // namespace

FolderPickerRunner SetFolderPickerRunnerForTesting(FolderPickerRunner runner) {
    return std::exchange(PickerRunner(), std::move(runner));
}

bool ShowFolderPicker(HWND owner, const FolderPickerSpec& spec, bool dark, const D2D1_COLOR_F& accent,
                      std::vector<std::wstring>& out) {
    std::vector<std::wstring> chosen;
    const FolderPickerRunner& runner = PickerRunner();
    // The system dialog draws in the system's own theme, so it takes no dark flag or accent.
    const bool picked = runner ? runner(owner, spec, dark, accent, chosen) : RunItemDialogPicker(owner, spec, chosen);
    // A runner that reports success without any path counts as no choice, which keeps front()
    // valid in the single-path call.
    if (!picked || chosen.empty()) return false;
    out = std::move(chosen);
    return true;
}

bool ShowFolderPickerSingle(HWND owner, const FolderPickerSpec& spec, bool dark, const D2D1_COLOR_F& accent,
                            std::wstring& out) {
    std::vector<std::wstring> chosen;
    if (!ShowFolderPicker(owner, spec, dark, accent, chosen)) return false;
    out = std::move(chosen.front());
    return true;
}

}  // namespace quorl::ui
