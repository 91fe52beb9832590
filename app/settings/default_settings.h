#pragma once

// Default values of the configuration records that the main program builds before it reads any
// file. A first run without files shows exactly these, and a value that its file does not mention
// keeps them. The settings record (app/settings/app_settings.h), the context-menu configuration
// (app/shell_menus/context_menu_config.h), the content index configuration (app/index_clients/content_search_client.h)
// and the duplicate finder state (app/file_tools/duplicate_finder.h) set theirs in their own constructors;
// this header holds the window values. The session record builds its own (app/settings/session_data.h).

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::app {

// Sidebar sections in the order a window shows them when the session names none.
inline constexpr std::array<int32_t, 8> kDefaultSidebarOrder = {6, 7, 1, 0, 2, 4, 3, 5};
std::vector<int32_t> DefaultSidebarOrder();
// Each section id 0 to 7 once, in the position where it first occurs; the ids that do not occur
// follow in ascending order. Other values and repeats are dropped, and a list without any valid
// id gives the default order.
std::vector<int32_t> NormalizeSidebarOrder(const std::vector<int32_t>& order);

inline constexpr float kDefaultDetailsPanelWidth = 340.0f;

// The folder names that the content index skips by default, in order.
std::vector<std::wstring> DefaultIgnoredFolderNames();

}  // namespace quorl::app
