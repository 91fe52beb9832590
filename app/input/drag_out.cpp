#include "app/input/drag_out.h"

#include <oleidl.h>

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/input/file_drop.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/input/pane_scroll.h"
#include "app/commands/selection_commands.h"
#include "app/window/window_repaint.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "ops/file_drag.h"

namespace quorl {

namespace {

// What the drag source asks when Escape is pressed: after a folder sprang open, Escape goes back
// in the pane instead of ending the drag.
std::function<bool()> ContinueAfterSpring(AppState& state) {
    return [&state] { return state.fileDrop.springHappened; };
}

}  // namespace

void StartDragOut(AppState& state) {
    const auto retry = [](AppState& again) {
        if (GetKeyState(VK_LBUTTON) < 0) StartDragOut(again);
    };
    if (DeferContentSelection(state, retry, false)) return;
    app::Tab* pane = state.activePane;
    if (pane == nullptr || !pane->listing || IsRecycleBinTab(pane)) return;
    const SelectionTraits traits = DescribeSelection(*pane, &state.places);
    if (!traits.can_cut && !traits.can_copy) return;
    std::vector<std::wstring> paths;
    for (const std::wstring& path : SelectedPaths(*pane)) {
        std::wstring display = StripLongPathPrefix(path);
        if (!display.empty()) paths.push_back(std::move(display));
    }
    if (paths.empty()) return;

    state.pointer.row.deferredRow = -1;
    state.pointer.row.deferredToggle = false;
    StopSmoothScroll(state);

    const std::wstring source = pane->path;
    SetListDragActive(true);
    state.dragOutActive = true;
    state.dragOutFromTray = false;
    const DWORD effect =
        ui::StartFileDrag(paths, DROPEFFECT_COPY | DROPEFFECT_MOVE, ContinueAfterSpring(state), source);
    state.dragOutActive = false;
    SetListDragActive(false);

    state.fileDrop.springHappened = false;
    ClearDropFeedback(state);
    // The active pane may have changed during the drag (a spring opened another folder or tab); the
    // panes to read again are those that show the folder the items moved out of.
    if (effect == DROPEFFECT_MOVE) {
        state.listingCache.MarkStale(source);
        ReloadTabsShowing(state, source, 3);
    }
    Repaint(state);
}

void StartTrayDragOut(AppState& state) {
    std::vector<std::wstring> paths;
    for (const std::wstring& path : app::PresentTrayPaths(state.tray)) {
        std::wstring display = StripLongPathPrefix(path);
        if (!display.empty()) paths.push_back(std::move(display));
    }
    if (paths.empty()) return;
    StopSmoothScroll(state);
    state.dragOutActive = true;
    state.dragOutFromTray = true;
    ui::StartFileDrag(paths, DROPEFFECT_COPY, ContinueAfterSpring(state), std::wstring());
    state.dragOutActive = false;
    state.dragOutFromTray = false;
    state.fileDrop.springHappened = false;
    ClearDropFeedback(state);
    Repaint(state);
}

}  // namespace quorl
