#pragma once

// The window side of the process's operations manager: the main window that the manager names as
// its notify window owns the file-operation progress window, wires its buttons to the manager,
// decides after each status change whether it is shown or hidden, shows the outcome of failed
// renames and new items as error toasts, and asks the conflict and "File in use" questions. All of
// it moves to another main window when the user works there or the owning window closes. UI thread
// only; the manager's threads only publish their status and post AppMessage::OperationEvents.

#include <cstdint>
#include <string>

namespace quorl::ops {
struct OpStatus;
}  // namespace quorl::ops

namespace quorl {

class AppState;

// How long a progress window that opened itself stays up after its operation finished.
inline constexpr int64_t kFinishedWindowLingerNs = 600'000'000;

// Creates the window's progress window once, over the main window, with its six callbacks and the
// window's theme; false without a main window or when the window cannot be made.
bool EnsureOperationWindow(AppState& state);

// Presents the manager's status in the notify window's state (a call in another window state is
// handed there): the conflict question and the "File in use" question (only with `prompts`, which
// the operation-events message passes and the timer does not), the progress window shown for a
// permission question or a failed transfer and hidden for a cancelled one, 600 ms after a finished
// one it opened for, and an error toast for a failed rename or new item, each outcome once.
void ShowOperationResult(AppState& state, bool prompts);

// The user asks for the progress window (the "Details" element): this window takes the display over
// from the notify window and shows it, activated and kept open (pinned) until the user closes it or
// the next task starts, when there is a status to show.
void ShowOperationWindow(AppState& state);

// Moves the operation-result state and the notify window from one window state to another; a
// progress window that `from` showed is shown by `to` in its place. Nothing when both are the same
// or `to` has no main window.
void HandOverOperationWindow(AppState& from, AppState& to);

void HideOperationWindow(AppState& state);

// Whether a status message is the Chinese literal, its Traditional form or the English literal.
bool MatchesStatusMessage(const std::wstring& message, const wchar_t* chinese, const wchar_t* english);

// The error toast of a failed rename, new folder, new text document or batch rename: its title and
// message from the operation type and the status message.
struct OperationFailureText {
    std::wstring title;
    std::wstring message;
    // The string-table ids of the two texts, as the runtime log names them; the message's is 0
    // when it is the engine's own text.
    int32_t title_id = 0;
    int32_t message_id = 0;
};
OperationFailureText DescribeOperationFailure(uint32_t operationType, const std::wstring& message);

// The monotonic clock of the 600 ms rule, in nanoseconds.
int64_t OperationClockNs();

}  // namespace quorl
