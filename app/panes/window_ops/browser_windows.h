#pragma once

// Further top-level windows of the process. The first window's state belongs to start-up; every
// further window gets a state on the heap that shares the first one's process-wide record. Such a
// state lives in the live list while its window exists, moves to the retired list when the window
// receives WM_NCDESTROY, and is deleted by the next reap, so that no state is ever destroyed while
// its own window procedure is still on the stack. Only the UI thread touches the lists.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/session_data.h"

namespace quorl {

class AppState;

// The saved state of a window to reopen or restore.
struct WindowRestoreRecord {
    // The title it was offered under when it closed.
    std::wstring title;
    // Placement in screen coordinates.
    RECT rect{};
    bool maximized = false;
    std::vector<app::LayoutTabSnapshot> tabs;
    std::vector<app::GroupSessionSnapshot> groups;
    int32_t activeTab = 0;
    std::optional<app::WindowChromeState> chrome;
    std::wstring windowName;
    int32_t windowColor = -1;
    // The closing bookkeeping of a closed window, carried unchanged.
    uint64_t sequence = 0;
    uint64_t closedTick = 0;
};

// What a new window opens.
struct NewWindowRequest {
    // The first pane's location when the request carries no saved tabs; may be empty.
    std::wstring start_path;
    std::optional<WindowRestoreRecord> window;
    // A window that gives up one of its tabs to the new window, and the tab's index there.
    AppState* source_window = nullptr;
    uint64_t source_tab = 0;
    // Screen rectangle of the new window.
    std::optional<RECT> placement;
    // Monitor on which the new window should appear, or null.
    HMONITOR monitor = nullptr;
};

// Creates and shows a new window for the request, with a state bound to the source window's
// shared record. The window handle, or null when the window could not be created (the new state is
// then destroyed and nothing of the request is kept).
HWND CreateBrowserWindow(AppState& source, const NewWindowRequest& request);

// At WM_CREATE of a further window: opens what its request asked for, the saved tabs of a window
// record or else the start location in the first pane.
void OpenPendingRequest(AppState& state);

// At WM_CREATE of a window opened for a torn-off tab (its tab origin set): takes and clears the
// origin and moves that tab from the origin window into this one in place of the placeholder tab it
// was created with. False, with the placeholder kept, when there is no origin that is still open or
// the origin cannot give the tab (its last one, or no such tab).
bool TakeOverTornOffTab(AppState& state);

// At WM_NCDESTROY of a further window: moves its state from the live list to the retired list and
// posts the reap to the host window. False for a state that is not in the live list (the first
// window's).
bool RetireWindowState(AppState& state);

// Deletes the retired states.
void ReapWindows();

// At the end of the program, after the message loop: destroys every further window that still
// exists, then deletes every further window's state.
void CloseExtraWindows();

// The number of further windows' states in the live list.
size_t LiveWindowStateCount();

// The window's sidebar and details-panel state as it is saved with the window.
app::WindowChromeState CaptureWindowChromeState(const AppState& state);

// Gives the window a saved sidebar and details-panel state; an empty section order means the
// default order.
void ApplyWindowChromeState(AppState& state, const app::WindowChromeState& chrome);

// Where a window opened next to the source window goes: the source's rectangle (its restored one
// when it is minimised or maximised) moved 32 DIP right and down inside its monitor's work area.
// Empty when the source has no window or a query fails.
RECT CascadePlacement(const AppState& source);

// The window's restored rectangle in screen coordinates; empty without a window or when a query
// fails.
RECT NormalPlacementRect(HWND window);

// At the activation of a window: when windows of the last session wait and the first window has
// completed its creation, the window posts AppMessage::RestoreSessionWindows to itself, once
// until that message is handled.
void RequestSessionWindows(AppState& state, HWND window);

// AppMessage::RestoreSessionWindows: takes the queued windows of the last session out of the
// process-wide record and opens them, the last record first, each at its saved rectangle (turned
// into screen coordinates; one on no monitor goes to the primary work area's corner) moved 32 DIP
// right and down until no window opened before it, nor the first window, starts at the same
// corner. Records without layout tabs are dropped. The first window is then brought to the front
// again.
void RestoreSessionWindows(AppState& first);

// AppMessage::OpenInNewWindow: opens the active pane's location in a new window. Nothing (null)
// before the window may keep a session, and in screenshot and menu-screenshot runs.
HWND OpenActiveLocationInNewWindow(AppState& state);

// AppMessage::MoveTabToNewWindow: a new window takes the active layout tab over. Nothing (null)
// when the window has fewer than two layout tabs.
HWND MoveActiveTabToNewWindow(AppState& state);

}  // namespace quorl
