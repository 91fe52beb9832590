#pragma once

// Opening a path that reached a window from outside the program: a forwarded launch, a routed open
// request, a path handed over by the shell.

#include <string>

namespace quorl {

class AppState;

// Opens a path that reached the window from outside (a forwarded launch or a routed request).
void OpenForwardedPath(AppState& state, const std::wstring& path);

// Opens a path handed to the window from outside, its surrounding quotes stripped.
void OpenExternalPath(AppState& state, const std::wstring& path);

// The text with surrounding double quotes removed repeatedly from both ends.
std::wstring StripQuotes(const std::wstring& path);

}  // namespace quorl
