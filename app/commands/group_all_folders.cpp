#include "app/commands/group_all_folders.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/settings/settings_store.h"
#include "app/panes/window_ops/sort_group.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "fs/folder_group_modes.h"
#include "fs/path_forms.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {
namespace {

constexpr int kLocationGroups = 6;
constexpr int32_t kTextTitle = 2358;
constexpr int32_t kTextQuestion = 2505;
constexpr int32_t kTextQuestionFlat = 2506;
constexpr int32_t kTextApply = 2360;
constexpr int32_t kTextCancel = 1331;
// The labels of group modes 1 to 5 as the group panel names them.
constexpr int32_t kModeLabels[] = {2277, 2278, 2279, 2280, 2328};

bool Accepted(AppState& state, int mode) {
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(kTextTitle);
    spec.message = mode == 0 ? ui::LocalizedString(kTextQuestionFlat)
                             : FillText(ui::LocalizedString(kTextQuestion),
                                        {ui::LocalizedString(kModeLabels[mode - 1])}, 0);
    spec.primary_label = ui::LocalizedString(kTextApply);
    spec.secondary_label = ui::LocalizedString(kTextCancel);
    spec.tone = 2;
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    return ui::Confirm(state.hwnd, spec, state.dark, accent);
}

// A pane whose grouping can stand for all folders: a real folder, not content results.
bool GroupsRealFolder(const app::Tab* pane) {
    return pane != nullptr && !pane->content_results && !pane->path.empty() && !fs::IsVirtualPath(pane->path);
}

}  // namespace

bool ApplyGroupingToAllFolders(AppState& state, int mode, bool confirm) {
    if (!GroupsRealFolder(state.activePane)) return false;
    if (mode == kLocationGroups) return false;
    if (mode < 1 || mode > 5) mode = 0;
    // The dialog runs a message loop, in which the pane may have moved on or gone.
    if (confirm && (!Accepted(state, mode) || !GroupsRealFolder(state.activePane))) return false;
    SetGroupMode(state, mode);
    app::SetDefaultFolderGroupMode(state.settings.folder_group_modes, static_cast<uint8_t>(mode));
    app::SaveAppSettings(state.settings);
    return true;
}

}  // namespace quorl
