#pragma once

// A session.json that the start could not read is the user's last session in a form this program
// no longer understands. It is moved aside under a stamped name before the first save replaces it,
// so that it can still be looked at or mended; only the newest few such copies are kept.

#include <windows.h>

#include <cstddef>
#include <string>

namespace quorl::app {

// How many set-aside copies stay in the data folder; older ones are removed.
inline constexpr size_t kKeptUnreadableSessions = 3;
// Every set-aside copy is named with this prefix and its stamp.
inline constexpr wchar_t kUnreadableSessionPrefix[] = L"session.json.bad.";

// Whether "<data folder>\session.json" is a file with content: after a failed LoadSession, such a
// file is one the program could not read, while a missing or empty one held nothing to keep.
bool SessionFileHasContent();
bool SessionFileHasContent(const std::wstring& data_folder);

// The name of a copy set aside at `utc`: the prefix and "YYYYMMDD-HHMMSS-mmm", so that the names
// sort by age.
std::wstring UnreadableSessionName(const SYSTEMTIME& utc);

// Moves "<data folder>\session.json" to its set-aside name for `utc`, then removes the oldest copies
// beyond kKeptUnreadableSessions. Records "session_file_set_aside" with how many copies are kept and
// how many were removed, or "session_file_set_aside_failed" with the Win32 error of the move (a
// file that is no longer there is no failure). True when the file was moved.
bool SetAsideUnreadableSession(const std::wstring& data_folder, const SYSTEMTIME& utc);
// The same in the user's data folder, now.
bool SetAsideUnreadableSession();

}  // namespace quorl::app
