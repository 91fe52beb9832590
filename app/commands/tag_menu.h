#pragma once

// What the menu of a tag in the sidebar does besides recolouring: the rename entry of its second
// popup and deleting the tag. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// Menu ids of the sidebar tag menu.
inline constexpr uint32_t kTagMenuRename = 31000;
inline constexpr uint32_t kTagMenuColourBase = 31100;
inline constexpr uint32_t kTagMenuDelete = 31200;
inline constexpr uint32_t kTagMenuRenameTo = 31300;

// The rename popup's one entry: "Rename to “…”" for the typed text, a disabled hint without one.
std::vector<ui::FluentMenuItem> BuildRenameTagItems(const std::wstring& typed);

// Removes the tag, queues the stream rewrites of its former paths and reloads every pane of the
// window that shows it (which then tells that the tag is gone). False for an unknown id.
bool DeleteTag(AppState& state, const std::wstring& tag_id);

}  // namespace quorl
