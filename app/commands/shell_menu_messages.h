#pragma once

// The main window's handlers of the messages that the shell-menu loaders, the shell host's menu
// callback and the registry watch post: the live answer, a key's verbs, a registry change, the
// machine-wide verb cache and the remembered layouts.

#include <windows.h>

namespace quorl {

class AppState;

// Handles AppMessage::ShellMenuReady, ShellMenuItemsReady, ShellRegistryChanged,
// ShellVerbCacheLoaded and ContextLayoutLoaded; false for any other message. A payload is taken and
// freed also when `state` is null.
bool HandleShellMenuMessage(AppState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quorl
