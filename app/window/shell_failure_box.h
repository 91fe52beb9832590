#pragma once

// The boxes that tell the user a file did not open or a program did not start. The shell-open
// thread only queues their texts (ops::OpsManager::TakeShellFailures); the window shows them on its
// own thread, owned by itself, so that each is the standard modal box of that window: it draws, and
// Enter or Esc closes it. A box that a worker thread made for a window of another thread did
// neither reliably.

#include <windows.h>

#include <string>
#include <vector>

namespace quorl {

// MessageBoxW's signature; tests hand in one that records the call.
using MessageBoxCall = int(WINAPI*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The box's caption and type: "Quorl", an OK button and the error icon.
inline constexpr wchar_t kShellFailureCaption[] = L"Quorl";
inline constexpr UINT kShellFailureBoxType = MB_OK | MB_ICONERROR;

// Shows each text, oldest first, in a box owned by `owner`, one after the other. Call it on the
// owner's thread.
void ShowShellFailures(HWND owner, const std::vector<std::wstring>& texts, MessageBoxCall box = MessageBoxW);

}  // namespace quorl
