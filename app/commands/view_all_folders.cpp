/*
 * Turns the active pane's view mode and sort order into the defaults for all folders, after an
 * optional question to the user. The pane is checked before the question and again after it, and
 * the settings are changed and saved only when both checks pass.
 */
#include "app/commands/view_all_folders.h"

#include <windows.h>

#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {
namespace {

constexpr int32_t kViewTextTitle = 2358;
constexpr int32_t kViewTextQuestion = 2359;
constexpr int32_t kViewTextApply = 2360;
constexpr int32_t kViewTextCancel = 1331;

// A pane whose view can stand for all folders: a real folder.
bool ShowsRealFolder(const app::Tab* pane) {
    return pane != nullptr && !pane->path.empty() && !fs::IsVirtualPath(pane->path);
}

bool ViewQuestionAccepted(AppState& state) {
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(kViewTextTitle);
    spec.message = ui::LocalizedString(kViewTextQuestion);
    spec.primary_label = ui::LocalizedString(kViewTextApply);
    spec.secondary_label = ui::LocalizedString(kViewTextCancel);
    spec.tone = 2;
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    return ui::Confirm(state.hwnd, spec, state.dark, accent);
}

}  // namespace

bool ApplyViewToAllFolders(AppState& state, bool confirm) {
    if (!ShowsRealFolder(state.activePane)) return false;
    // The dialog runs a message loop, in which the pane may have moved on or gone.
    if (confirm && (!ViewQuestionAccepted(state) || !ShowsRealFolder(state.activePane))) return false;
    // The reference is taken only after the dialog has closed, since one taken earlier could point
    // to a pane that is gone. The values applied are those of the pane active now.
    const app::Tab& pane = *state.activePane;
    // Both resets come before the single save, so view and sort order are stored together.
    state.settings.folder_view_defaults.Reset(static_cast<int32_t>(pane.view_mode));
    state.settings.folder_sort_defaults.Reset(pane.sort_column, pane.sort_direction);
    app::SaveAppSettings(state.settings);
    return true;
}

}  // namespace quorl
