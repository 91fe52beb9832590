#include "app/commands/queued_preview_commands.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/clipboard_files.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/path_commands.h"
#include "app/input/pane_scroll.h"
#include "app/input/rename_edit.h"
#include "app/panes/pending_selections.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/open_path.h"

namespace quorl {

namespace {

using ui::PreviewItemCommand;

// The row of the active pane that shows the command's item: the first from the top with the
// item's name and full path, both exact; -1 when none does.
int32_t PreviewCommandRow(const AppState& state, const QueuedPreviewCommand& command) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr || (!pane->listing && !pane->content_results)) return -1;
    const int32_t count = pane->RowCountClamped();
    for (int32_t row = 0; row < count; ++row) {
        if (pane->EntryAt(static_cast<uint64_t>(row)).name != command.name) continue;
        if (TabRowPath(*pane, row) == command.path) return row;
    }
    return -1;
}

// Makes the command's row the pane's only selection and its focused row, scrolled into view; false
// when no row shows the item.
bool SelectPreviewCommandRow(AppState& state, const QueuedPreviewCommand& command) {
    const int32_t row = PreviewCommandRow(state, command);
    if (row < 0) return false;
    app::Tab& pane = *state.activePane;
    pane.SelectOnly(row);
    EnsureRowVisible(state, pane, row);
    return pane.caret == row;
}

// Where the previewed row stands in the pane's view, kept before a command takes the row out of
// the listing, so that the preview moves on to the row that takes its place.
void RememberPreviewedPosition(AppState& state) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || pane->caret < 0) return;
    ui::PaneView view;
    BuildRowPresentation(view, pane, &state.places);
    state.quickPreviewRow = ui::PaneViewVisibleIndex(view, pane->caret);
}

// The folder that holds the item, in extended form; empty when the path has none.
std::wstring PreviewItemFolder(const std::wstring& path) {
    std::wstring folder;
    try {
        folder = fs::ParentDirectory(path);
    } catch (const std::runtime_error&) {
        return {};
    }
    return folder == fs::ToExtendedPath(path) ? std::wstring() : folder;
}

// An item outside the pane is renamed in its own folder: the active pane goes there, and the name
// waits in the pane until a listing of the folder shows it, unless the listing at hand does.
void RenameInItsFolder(AppState& state, const QueuedPreviewCommand& command) {
    const std::wstring folder = PreviewItemFolder(command.path);
    if (folder.empty() || command.name.empty()) return;
    NavigateTo(state, folder);
    app::Tab* pane = state.activePane;
    // A pane that did not arrive there must not rename an item of the same name elsewhere.
    if (pane == nullptr || !app::SameLocationPath(pane->path, folder)) return;
    pane->pending_rename_name = command.name;
    // A listing of the folder kept from an earlier visit may show the item now, and the fresh one
    // that replaces it must keep it selected.
    pane->pending_caret_name = command.name;
    pane->pending_select_names = {command.name};
    pane->pending_select_active = true;
    StartPendingRename(state, *pane);
    pane->pending_select_generation = static_cast<int64_t>(pane->selection_generation);
}

}  // namespace

void RunQueuedPreviewCommand(AppState& state, QueuedPreviewCommand command) {
    if (!state.quickPreview.IsOpen() || command.path.empty()) return;
    const auto kind = static_cast<PreviewItemCommand>(command.kind);
    // This build installs no enhancement packs, so the preview offers none and an install it asks
    // for has nothing to start.
    if (kind == PreviewItemCommand::InstallMediaPack || kind == PreviewItemCommand::InstallImagePack) return;
    if (command.notModifiable &&
        (kind == PreviewItemCommand::Cut || kind == PreviewItemCommand::Rename || kind == PreviewItemCommand::Delete)) {
        return;
    }
    const bool in_pane = !command.outsidePane;
    switch (kind) {
        case PreviewItemCommand::Open:
            if (!in_pane) {
                OpenPath(state, command.path);
            } else if (SelectPreviewCommandRow(state, command)) {
                OpenSelected(state);
            }
            break;
        case PreviewItemCommand::Cut:
        case PreviewItemCommand::Copy: {
            const bool cut = kind == PreviewItemCommand::Cut;
            if (!in_pane) {
                StageTrayGroupOnClipboard(state, {command.path}, cut);
            } else if (SelectPreviewCommandRow(state, command)) {
                CollectToTray(state, cut);
            }
            break;
        }
        case PreviewItemCommand::CopyPath:
            if (!in_pane) {
                PutTextOnClipboard(StripLongPathPrefix(command.path));
            } else if (SelectPreviewCommandRow(state, command)) {
                CopySelectedPath(state);
            }
            break;
        case PreviewItemCommand::Star: {
            const int32_t star_kind = (command.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 2 : 1;
            SetPathStarred(state, command.path, star_kind);
            // An entry of a previewed folder is not the item whose mark the preview shows.
            if (in_pane) state.quickPreview.SetStarred(state.places.IsStarred(command.path));
            break;
        }
        case PreviewItemCommand::Rename:
            // The rename's edit sits in the main window, which the preview would cover.
            state.quickPreview.Close();
            if (!in_pane) {
                RenameInItsFolder(state, command);
            } else if (SelectPreviewCommandRow(state, command)) {
                ShowRenameOverlay(state);
            }
            break;
        case PreviewItemCommand::Delete:
            if (!in_pane) {
                DeletePaths(state, {command.path}, command.permanent);
            } else if (SelectPreviewCommandRow(state, command)) {
                RememberPreviewedPosition(state);
                DeleteSelected(state, command.permanent);
            }
            break;
        case PreviewItemCommand::Properties: state.ops.QueueProperties(StripLongPathPrefix(command.path)); break;
        default: return;
    }
    Repaint(state);
}

void RunQueuedPreviewCommandByKey(AppState& state, uint64_t key) {
    QueuedPreviewCommand command;
    if (state.quickPreview.TakeQueuedCommand(key, command)) RunQueuedPreviewCommand(state, std::move(command));
}

}  // namespace quorl
