#pragma once

// The main program's own screenshot test: drives the first window to a settled frame, captures
// its back buffer to a PNG file and writes the timing file beside it.

#include <windows.h>

#include <string>

namespace quorl {

class AppState;

// Waits (pumping messages) until the active pane shows its listing or its failure to list, at most
// 40 s, then for QUORL_TEST_SHOT_SETTLE_MS more. False when the bound passed.
bool WaitForStartFolder(AppState& state);
// The window-state switches of a screenshot run, applied once the first window has asked for its
// start folder: the details panel, the collapsed sidebar (the rail) and the active pane's grouping
// (which lists the folder again).
void ApplyShotSwitches(AppState& state);
// A test instance's screenshot run with QUORL_TEST_HISTORY_SHOT set: two sample searches join the
// (not persisted) history, the omnibar enters search mode and its history popup writes its picture
// to the file the variable names. Nothing otherwise.
void StageHistoryShot(AppState& state);
// The shot run: 0 when the picture was written to `state.launch.shotPath`, a full path that
// start-up checked (CheckOutputPath), 1 otherwise, with the reason on standard error. The write
// itself checks the path once more through the handle it writes with. Destroys the window.
int RunShot(AppState& state, HWND window);

// "<shot path without its file name's extension>.timing.txt"; empty when it does not fit in 259
// characters.
std::wstring TimingFilePath(const std::wstring& shot_path);
// The timing file's text.
std::string FormatTimingText(const std::wstring& location, double first_frame_ms, double enum_sort_done_ms);

}  // namespace quorl
