#pragma once

// Default values of the configuration records that the main program builds before it reads any
// file. A first run without files shows exactly these, and a value that its file does not mention
// keeps them. The settings record (app/app_settings.h), the context-menu configuration
// (app/context_menu_config.h), the content index configuration (index/content_search_client.h)
// and the duplicate finder state (app/duplicate_finder.h) set theirs in their own constructors;
// this header holds the window and session values.

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/tray.h"

namespace quorl::app {

// Sidebar sections in the order a window shows them when the session names none.
inline constexpr std::array<int32_t, 8> kDefaultSidebarOrder = {6, 7, 1, 0, 2, 4, 3, 5};
std::vector<int32_t> DefaultSidebarOrder();

inline constexpr float kDefaultDetailsPanelWidth = 340.0f;

// The folder names that the content index skips by default, in order.
std::vector<std::wstring> DefaultIgnoredFolderNames();

// The contents of "session.json" in memory as start-up builds it before reading the file.
struct SessionRecord {
    SessionRecord() = default;

    // No window placement: all zero.
    RECT normalRect{};
    bool maximized = false;
    bool tray = false;
    bool dark = false;
    std::wstring path;
    Tray stagingTray;
    std::string undo;
    int32_t sidebarCollapsed = 0;
    int32_t sidebarHidden = 0;
    // Empty: a window then takes kDefaultSidebarOrder.
    std::vector<int32_t> sidebarOrder;
    bool quickAccessHidden = false;
    bool starredExpanded = true;
    bool detailsPanel = false;
    int32_t detailsPanelWidth = 340;
    bool detailsPreviewOnly = false;
    bool detailsPreview = true;
    int32_t activeTab = 0;
    int32_t focusedWindow = 0;
};

}  // namespace quorl::app
