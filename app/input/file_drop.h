#pragma once

// Files dragged over and dropped onto a main window: what lies under the pointer, how a drop there
// would act, the effect the drag source is told and the hint drawn beside the pointer; a dragged
// folder springs a tab or a folder open when the pointer rests on it. The drop carries the same
// evaluation out: a copy or move through the operation manager, opening with a program, pinning to
// Quick access, a tag, the staging tray, a pane's navigation or the toolbar's actions.

#include <windows.h>
#include <oleidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {
struct WindowViewModel;
}

namespace quorl::app {
struct Tab;
}

namespace quorl {

class AppState;

// What the dragged paths are, worked out once per drag rather than at every move: the attributes of
// thousands of items, or of items on a share that answers slowly, would stall each move otherwise.
struct DragPathFacts {
    bool valid = false;
    // The list the facts belong to: its length and its first and last path.
    size_t count = 0;
    std::wstring first;
    std::wstring last;
    // The comparison forms of the paths, for the tests whether a target lies in a dragged item.
    std::vector<std::wstring> normalized;
    bool folderOrShortcutKnown = false;
    std::wstring folderOrShortcut;
    bool folderTargetKnown = false;
    std::wstring folderTarget;
};

// The drop-target state of a window, rebuilt by every evaluation. The target pane and row are the
// window's `dropTargetPane` and `dropTargetRow`, and `dropTargetFlag` marks a row that would open
// the files with its program.
struct FileDropState {
    int32_t breadcrumbTarget = -1;
    bool openInPane = false;
    int32_t sidebarTarget = -1;
    bool trayTarget = false;
    bool quickAccessTarget = false;
    // The kind of the Quick access section whose header is the target.
    int32_t quickAccessSection = -1;
    std::wstring hintText;
    float hintX = 0.0f;
    float hintY = 0.0f;
    bool hintShowsMove = false;
    std::wstring targetPath;
    std::wstring openWithProgram;
    // The row (-1 none) and the tab (-1 none) under the pointer that may spring open, with the
    // GetTickCount64 value at which the pointer arrived on it.
    int32_t springRow = -1;
    uint64_t springRowTick = 0;
    int32_t springTab = -1;
    uint64_t springTabTick = 0;
    // A folder sprang open during this drag.
    bool springHappened = false;
    DragPathFacts facts;
    // The window's registered drop target; null while none is registered.
    Microsoft::WRL::ComPtr<IDropTarget> target;
};

// The hint beside the pointer shows while the last evaluation of a drag over the window gave it a
// text; the frame draws it and the other cards give way to it.
inline bool DropHintShowing(const FileDropState& drop) { return !drop.hintText.empty(); }

// A drag out of a pane of this process runs; set around the blocking drag call.
bool ListDragActive();
void SetListDragActive(bool active);

// How long the pointer rests on a tab before it is activated, and on a folder row before it opens.
inline constexpr uint64_t kTabSpringMs = 650;
inline constexpr uint64_t kFolderSpringMs = 800;

// The drop callbacks. Enter and over evaluate; the result is the drop effect, with the drop-target
// state and hint filled. The drop evaluates once more and carries the drop out; it returns the effect
// performed (0 when nothing was done). `now_ms` is GetTickCount64 at the call.
DWORD HandleFileDragOver(AppState& state, const std::vector<std::wstring>& paths, POINT point, DWORD key_state,
                       DWORD allowed, DWORD preferred, uint64_t now_ms);
DWORD HandleFileDrop(AppState& state, const std::vector<std::wstring>& paths, POINT point, DWORD key_state,
                     DWORD allowed, DWORD preferred, uint64_t now_ms);
// Resets the drop-target state, the toolbar's drag state and the springs, and repaints.
void ClearDropFeedback(AppState& state);

// Makes the window a drop target for files, its callbacks finding the window's state through the
// window's user data (effect 0 without one); removes the drop-staging trees of processes that ended.
// The revoke at WM_DESTROY removes this process's trees as well when `last_window` is set.
void RegisterWindowDropTarget(AppState& state, HWND window);
void RevokeWindowDropTarget(AppState& state, HWND window, bool last_window);

// The first path that is an existing folder, else the first ending in ".lnk", else empty.
std::wstring FirstFolderOrShortcut(const std::vector<std::wstring>& paths);
// The first existing folder in extended form, else the folder target of the first shortcut that has
// one, in extended form, else empty.
std::wstring DroppedFolderTarget(const std::vector<std::wstring>& paths);
// The program that files dropped on the row would be opened with, or empty.
std::wstring DropRowOpenTarget(const app::Tab& pane, int32_t row);
// The last component of a path: one trailing separator ignored, the text after the last '\' or '/'.
std::wstring PathLeafName(const std::wstring& path);

// Queues a Copy (or, for DROPEFFECT_MOVE, a Move) of the paths into the folder; true when the
// operation manager accepted it.
bool SubmitDropTransfer(DWORD effect, const std::wstring& target, AppState& state,
                        const std::vector<std::wstring>& paths);

// The runner a drop hands its final source list to: it submits the transfer and keeps whether the
// manager accepted it.
struct DropTransferRunner {
    AppState* state = nullptr;
    DWORD effect = 0;
    std::wstring target;
    bool accepted = false;
    void operator()(const std::vector<std::wstring>& paths) { accepted = SubmitDropTransfer(effect, target, *state, paths); }
};

}  // namespace quorl
