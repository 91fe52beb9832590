#include "app/commands/file_operation_commands.h"

#include "app/commands/selection_commands.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "app/commands/clipboard_files.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

void StageTrayGroupOnClipboard(AppState& state, const std::vector<std::wstring>& paths, bool cut) {
    if (paths.empty()) return;
    // A full tray takes no group; the stamp then names none, so that a paste cannot take an older
    // group for what the clipboard holds.
    const bool added = state.tray.AddGroup(paths, cut) > 0;
    const uint64_t group = added && !state.tray.groups.empty() ? state.tray.groups.back().id : 0;
    if (cut) {
        state.clipboard.cutMarks = paths;
    } else {
        state.clipboard.cutMarks.clear();
    }
    std::vector<std::wstring> shown;
    shown.reserve(paths.size());
    for (const std::wstring& path : paths) shown.push_back(StripLongPathPrefix(path));
    const bool written = PutFilesOnClipboard(shown, cut);
    state.clipboard.stamp.sequence = written ? GetClipboardSequenceNumber() : 0;
    state.clipboard.stamp.group = group;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void CollectToTray(AppState& state, bool cut) {
    if (DeferContentSelection(state, [cut](AppState& later) { CollectToTray(later, cut); }, false)) return;
    const app::Tab* pane = state.activePane;
    if (pane == nullptr || !pane->listing || IsRecycleBinTab(pane)) return;
    const SelectionTraits traits = DescribeSelection(*pane, &state.places);
    if (cut ? !traits.can_cut : !traits.can_copy) return;
    StageTrayGroupOnClipboard(state, SelectedPaths(*pane), cut);
}

}  // namespace quorl
