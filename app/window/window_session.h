#pragma once

// The session of the process in memory: what is collected from the open windows when the session
// is saved, when it is saved, the short list of recently closed windows with their reopening, the
// windows kept together with the last one, and what closing and destroying a window mean for all
// of this. Everything runs on the main UI thread.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/panes/window_ops/browser_windows.h"
#include "app/settings/session_data.h"

namespace quorl::app {

// The saved form of one window, as it stands in the session's windows list.
using WindowSnapshot = WindowSessionSnapshot;
// A remembered closed window: the record that reopens it.
using ClosedWindow = quorl::WindowRestoreRecord;

}  // namespace quorl::app

namespace quorl {

class AppState;

// How many closed windows the process remembers.
inline constexpr size_t kClosedWindowLimit = 10;
// The periodic save runs at most this often.
inline constexpr uint64_t kSessionSaveIntervalMs = 3000;

// The closed-window notice: an information ("Window closed") naming the closed window, with one
// action, "Restore", which posts AppMessage::ReopenClosedWindow, and the key hint, for 6 s.
inline constexpr int32_t kClosedNoticeStatusKind = 2;
inline constexpr int32_t kWindowClosedStringId = 2583;
inline constexpr int32_t kRestoreStringId = 2642;
inline constexpr uint32_t kClosedNoticeDurationMs = 6000;

// The sidebar and details-panel state that a session record carries: the top level of the file
// or one of its windows, which hold the same members.
template <class Record>
app::WindowChromeState ChromeOfRecord(const Record& record) {
    app::WindowChromeState chrome;
    chrome.sidebar_collapsed_bits = record.sidebar_collapsed;
    chrome.sidebar_hidden_bits = record.sidebar_hidden;
    chrome.sidebar_order = record.sidebar_order;
    chrome.quick_access_hidden = record.quick_access_hidden;
    chrome.starred_expanded = record.starred_expanded;
    chrome.details_panel = record.details_panel;
    chrome.details_panel_width = record.details_panel_width;
    chrome.details_preview_only = record.details_preview_only;
    chrome.details_preview = record.details_preview;
    return chrome;
}

// Whether this run reads and writes session.json: every run but a test instance, so that test
// instances can run beside the user's own and never replace the session.
bool KeepsSessionFile(const AppState& state);
// Whether this run writes session.json and app.json when it saves the session: not in a test
// instance, nor in a screenshot, menu-screenshot, colour-picker screenshot, colour-dialog or
// self-test run. Those runs skip the single-instance check and may run beside the user's own
// instance, whose session they must never replace.
bool WritesSessionFile(const AppState& state);

// Saves the session and the settings; true when both are on disk (written now or unchanged). A
// save is refused, writing nothing, before the first window finished loading its start location,
// in the runs that do not write the session (WritesSessionFile) and while the process serves shell
// tag commands. Unless `force` is set, a text equal to the one last written is not written again. When
// the settings record refuses saving (its file exists but could not be read), app.json is left as
// it is and counts as unchanged, while the session is still written.
bool SaveSession(AppState& state, HWND window, bool force);

// The session half of a save: turns the session into the session file's text and writes it unless
// the text equals the one last written and `force` is not set. True when saved or unchanged; the
// last text changes only after a successful write.
bool WriteSessionFile(AppState& state, const app::SessionData& session, bool force);

// Replaces the session half of every save, so that a test sees what would be written; an empty
// function gives the half back to WriteSessionFile.
using SessionFileWriter = std::function<bool(AppState&, const app::SessionData&, bool)>;
void SetSessionFileWriter(SessionFileWriter writer);

// The session as it is saved, always taken from the front window of the registry whoever asks: its
// placement, tabs and chrome at the top, then the windows (the front one, every other registered
// window with tabs, in registry order, then the windows still pending), then the closed windows,
// oldest first.
app::SessionData CollectSession(AppState& state, HWND window);
// The saved form of a window.
app::WindowSnapshot SnapshotWindow(AppState& state);
// The record of a closing window; maximized also when the window is zoomed, titled with its active
// layout tab.
app::ClosedWindow SnapshotClosedWindow(AppState& state, HWND window);
// A closed window read from the session file: no closing tick, the given sequence.
app::ClosedWindow ClosedWindowFromSession(const app::ClosedWindowSnapshot& entry, uint64_t sequence);
// The saved window form of a closed window; the default chrome when it has none.
app::WindowSnapshot WindowSnapshotOf(const app::ClosedWindow& closed);

// Appends a closed window (one without tabs is dropped); the oldest go once more than ten are kept.
void PushClosedWindow(std::deque<app::ClosedWindow>& list, app::ClosedWindow&& closed);
// Moves out, oldest first, every entry closed in this run at or after `tick`.
std::vector<app::ClosedWindow> TakeClosedWindowsSince(std::deque<app::ClosedWindow>& list, uint64_t tick);

// AppMessage::ReopenClosedWindow: opens the newest closed window again in a new window.
void ReopenClosedWindow(AppState& state);

// WM_CLOSE and the title bar's close button. A window that is not the last one is destroyed. The
// last one stops its searches, keeps the windows closed just before it with the session, and then
// hides into the notification area when "keep_running_on_close" is on and it can come back from
// there; otherwise it is destroyed.
void HandleCloseRequest(AppState& state);

// When the last window closes: the windows closed since the start of the current run of inputs
// move from the closed list to the session's pending windows, newest first, so that they come back
// with the session. Not when "startup_open" is 1, which starts over instead of restoring.
void KeepRecentlyClosedWindows(AppState& state);
void KeepRecentlyClosedWindows(AppState& state, uint64_t now);

// Ends the program from one window: saves the session (unless a save before an update did) and
// remembers whether that save put both files on disk, marks
// the process as closing (so the windows being destroyed make no closed-window entries or notices
// and the last one does not save the session again), then destroys every other registered window,
// back to front, and finally this one.
void ExitAllWindows(AppState& state);

// The save the update installer makes before it closes the windows; remembered, so that the last
// window's own saves are skipped when it succeeded.
bool SaveSessionBeforeUpdate(AppState& state);

// The main timer's save: at most every three seconds, and never while a window of the thread holds
// the mouse capture (a drag is under way).
void PeriodicSessionSave(AppState& state, HWND window, uint64_t now);

// The session part of WM_DESTROY of a window that is not the last one: the notification icon moves
// to the first other window, and unless the process is closing, the window is remembered as closed
// and that window shows the closed-window notice.
void RememberClosingWindow(AppState& state);

// The saves of the last window's WM_DESTROY: unless this run does not write the session
// (WritesSessionFile) or the first window never finished loading, the session is saved (unless a
// save before an update or the exit already did it) and a complete save is remembered; then, unless
// a save of this ending put both files on disk, the settings are written, and
// "settings_save_failed" is recorded when that fails too.
void SaveOnLastWindowDestroy(AppState& state);

// Shows the closed-window notice in a window, replacing one it already shows.
void ShowClosedWindowNotice(AppState& window, const std::wstring& title);
// Hides the notice tied to a command (its own command or one of its actions posts it), such as the
// closed-window notices once their windows came back another way: in every registered window when
// `state` is the registered state of its window, else in `state`'s window alone. Nothing for 0.
void DismissNotices(AppState& state, int32_t command);

}  // namespace quorl
