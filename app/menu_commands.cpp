#include "app/menu_commands.h"

#include "app/app_state.h"
#include "app/content_selection.h"
#include "app/pane_paths.h"
#include "common/path_text.h"
#include "core/about.h"
#include "ui/fluent_menu.h"

#include <memory>

namespace quorl {

bool EnsureFluentMenu(AppState& state) {
    if (!state.popupMenu) state.popupMenu = std::make_unique<ui::FluentMenu>();
    if (!state.popupMenu->Create(state.hwnd, &state.compositor, state.dpiScale)) {
        state.popupMenu.reset();
        return false;
    }
    return true;
}

// The omnibar's popup and its address edit are not built yet; opening it does nothing.
void ShowOmnibar(AppState&, int32_t) {}

// The command table, the file commands, the tray, the tags and the menus are not built yet: each
// command exists so that its keys and clicks reach it, and does nothing.
void DispatchMenuCommand(AppState&, int32_t) {}
void DeleteSelected(AppState&, bool) {}
void CreateNewItem(AppState&, bool) {}
void CollectToTray(AppState&, bool) {}
void PasteFromClipboard(AppState&) {}
void RenameSelected(AppState&) {}
void ShowBatchRename(AppState&) {}
void ShowAdvancedSearch(AppState&) {}
void ToggleQuickPreview(AppState&) {}
void ToggleTagOnPaths(AppState&, const std::wstring&, const std::vector<std::wstring>&) {}
void ShowBackgroundMenu(AppState&, POINT) {}
void ShowItemContextMenu(AppState&, POINT, bool) {}

void CopySelectedPath(AppState& state) {
    // Content results whose selected rows have not all arrived yet copy once they have.
    if (DeferContentSelection(state, [](AppState& later) { CopySelectedPath(later); }, false)) return;
    if (state.activePane == nullptr) return;
    const std::vector<std::wstring> paths = SelectedPaths(*state.activePane);
    if (paths.empty()) return;
    std::wstring text;
    for (const std::wstring& path : paths) {
        if (!text.empty()) text += L"\r\n";
        text += StripLongPathPrefix(path);
    }
    CopyTextToClipboard(state.hwnd, text);
}

}  // namespace quorl
