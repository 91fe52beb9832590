#pragma once

// The program's own locations: views that are not folders of the file system (search results,
// recent changes, a tag's items, the Recycle Bin, settings pages, ...) are addressed by texts of
// the form "quorl:" kind [":" argument], which panes keep as their location like a path.

#include <string>
#include <string_view>

#include "app/window_tabs.h"

namespace quorl {

// True for a text that begins with "quorl:" (letter case counts); it is then split at the first
// ':' after the prefix into the kind and the argument, which is taken literally and may itself hold
// ':' and '\' (a folder path). Without a second ':' the whole rest is the kind and the argument is
// empty. Only the outputs that are given are written, and neither is touched when the text is no
// such location.
bool ParseVirtualLocation(std::wstring_view text, std::wstring* kind, std::wstring* argument);

class AppState;

// Sets a pane up for a "quorl:" location: its title, view, listing and the request that fills it.
// Mode 1: the location is being restored rather than opened by the user.
void LoadVirtualLocation(AppState& state, app::Tab& pane, const std::wstring& location, int mode);

// Whether the pane shows a location of kind "settings"; false for null.
bool IsSettingsTab(const app::Tab* pane);

}  // namespace quorl
