#pragma once

// The texts of the staging tray's compare card: the two files' names, folders, dates and sizes,
// which one is newer, and how far the content comparison and the text check have come. The
// facts come from background jobs that repaint the window when they finish; a build only asks.

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/panes/tray.h"
#include "ui/view_model/tray_view.h"

namespace quorl {

class AppState;

// Whether both tray files are text, shared between the UI thread and its probe thread.
struct TrayTextProbe {
    std::wstring left;
    std::wstring right;
    // 0 pending, 1 both are text, 2 at least one is not.
    std::atomic<int32_t> verdict{0};
};

// What the probe thread is handed, and owns and frees.
struct TrayTextProbeLaunch {
    std::shared_ptr<TrayTextProbe> probe;
    HWND window = nullptr;
};

// The body of the probe thread: decides, stores the verdict, repaints the window and frees the
// record. The right file is not read when the left one is not text.
void TrayTextProbeThread(TrayTextProbeLaunch* record);

// Runs `body` with `record` on a new detached thread, or throws std::system_error when no thread
// can be started (the record then still belongs to the caller).
using TrayProbeThreadStart = void (*)(void (*body)(TrayTextProbeLaunch*), TrayTextProbeLaunch* record);
void StartDetachedProbeThread(void (*body)(TrayTextProbeLaunch*), TrayTextProbeLaunch* record);

// Fills `out` for the tray's two files. Fields whose facts are not known yet keep the values the
// caller gave them. A text probe that cannot start is dropped without a trace, so that a later
// build tries again.
void BuildTrayCompareTexts(AppState& state, const std::array<const app::TrayItem*, 2>& items,
                           ui::TrayCompareView& out, TrayProbeThreadStart start = StartDetachedProbeThread);

// The modification time as the card shows it: "MM-DD hh:mm" in the current local year, else
// "YYYY-MM-DD"; empty when it cannot be converted.
std::wstring TrayCompareDateText(const FILETIME& utc);

}  // namespace quorl
