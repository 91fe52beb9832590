#pragma once

// Set-up and teardown of the main program's services.
//
// Constructing the application state only prepares: no service constructor opens a pipe or a
// file, starts a helper process, creates a window or registers anything with the system, and the
// search-history writer is the one service that starts a thread (it runs from construction so
// that no change is lost). Start-up, the first main window's creation and first use start the
// others. Destruction stops actively, each service ending its own threads, helper processes,
// windows and registrations in its destructor, in reverse order of declaration.
//
// The one exception is the folder-totals thread of a window (ui/view_model/window_ops/folder_totals.h): its WM_DESTROY
// handler stops it with StopFolderTotals before the window's state is destroyed.

#include <cstdint>

namespace quorl {

// The update deadlines of a fresh shared state: the first update check is due 15 s after it was
// built and the first enhancement-pack check 30 s after; each check then moves its deadline 6 h on.
inline constexpr uint64_t kFirstUpdateCheckDelayMs = 15000;
inline constexpr uint64_t kFirstPackUpdateCheckDelayMs = 30000;
inline constexpr uint64_t kUpdateCheckIntervalMs = 21600000;

}  // namespace quorl
