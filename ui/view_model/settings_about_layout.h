#pragma once

// The about and diagnostics settings page (page 3): the program's card with its info lines and the
// "Copy info" and "Project page" buttons, the card of the maker's other applications, the
// diagnostics card (the performance switch and the diagnostics folder's actions), the software-update
// card and "What's new" with one row per version, the expanded one followed by its notes. The column
// is the content column less 20 DIP on each side.

#include <cstdint>

#include "ui/view_model/settings_layout.h"

namespace quorl::ui {

// String-table ids of the button texts the page measures; the drawing labels them with the same.
inline constexpr int32_t kOpenDiagnosticsFolderId = 1288;   // "Open folder"
inline constexpr int32_t kClearDiagnosticsId = 1289;        // "Clear diagnostics"
inline constexpr int32_t kExportDiagnosticsId = 1290;       // "Export diagnostics"
inline constexpr int32_t kCheckForUpdatesId = 1299;         // "Check for updates"
inline constexpr int32_t kUpdateAndRestartId = 1306;        // "Update and restart"
inline constexpr int32_t kCopyInfoId = 2057;                // "Copy info"
inline constexpr int32_t kProjectPageId = 2058;             // "Project page"
inline constexpr int32_t kAllReleasesId = 2063;             // "All releases"

// Below this column width (in DIP) the diagnostics buttons stack, one per line.
inline constexpr float kDiagnosticsWideDip = 650.0f;
// From this column width (in DIP) the program card's info lines run in two columns.
inline constexpr float kAboutTwoColumnsDip = 680.0f;

// Lays the page out from y into the about fields and returns the page's bottom.
float LayoutSettingsAbout(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                          const fluent::Painter* painter);

// The lines the program card reserves for the view model's about lines in a column `width` pixels
// wide: one per line, or half of them rounded up when the column is at least 680 DIP wide and the
// lines run in two columns.
int32_t AboutInfoRowCount(const WindowViewModel& vm, float width, float scale);

}  // namespace quorl::ui
