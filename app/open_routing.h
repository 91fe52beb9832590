#pragma once

// Which window opens a path that reaches the process from outside.

#include <windows.h>

#include <string>

namespace quorl {

class AppState;

// Opens the path in the window the routing chooses and returns that window's state.
AppState* RouteOpenRequest(AppState& state, const std::wstring& path);

// Sees every message of the message loop before it is translated; never swallows one.
void PreTranslateAppMessage(AppState& first, const MSG& message);

}  // namespace quorl
