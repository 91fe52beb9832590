#pragma once

// Probing, and where the server asks for it signing in to, a network share whose folder could not
// be listed. The connection runs on a thread of its own, since the redirector may take many
// seconds to give up on a server, and its answer comes back to a window as a ShareConnectResult
// (app/places/share_connect.h). One connection per share runs at a time, and a share that was just
// connected is left alone for a while, so that the failed listings of several panes open one
// sign-in prompt. UI thread for the starts; the bookkeeping is shared with the threads.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl {

// The connection call: WNetAddConnection3W for the share root as a disk resource, without a
// password or user name and with the system's sign-in prompt allowed, owned by `owner` when it is a
// window; its Win32 result (0 when the share answers).
using ShareConnectCall = uint32_t (*)(HWND owner, const std::wstring& share_root);

// Installs a connection call for the whole process and returns the one it replaced; null installs
// the system's call again.
ShareConnectCall ReplaceShareConnectCall(ShareConnectCall call);

// The clock of the quiet time after a connection, in milliseconds (GetTickCount64 by default).
using ShareConnectClock = uint64_t (*)();

// Installs a clock for the whole process and returns the one it replaced; null installs
// GetTickCount64 again.
ShareConnectClock ReplaceShareConnectClock(ShareConnectClock clock);

// Starts connecting to the share of a network path (plain or extended form) on a detached thread,
// whose result is posted to `notify` with `message` as an owned payload. False, and nothing starts,
// for a path without a share, without a window to report to, while a connection to the same share
// (letter case ignored) runs, within 15 s after it last connected, or when no thread can start.
bool StartNetworkShareConnect(HWND owner, HWND notify, UINT message, const std::wstring& path);

// True while a connection to the share of the path runs.
bool IsShareConnectPending(const std::wstring& path);

}  // namespace quorl
