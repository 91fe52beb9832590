#pragma once

// The duplicate files settings page (page 4), the duplicate finder: the scan card (the scope tabs,
// the folder's "Browse" button or the drive chips, the minimum-size chips, "Scan" and "Cancel"),
// the progress box while a scan runs, one card per group of identical files with a keep switch and
// an open row per file and its "Delete extras" button, and "Delete all extras" at the end. The
// column is the content column less 20 DIP on each side.
//
// Only the groups whose cards reach into the viewport, widened by 64 DIP above and below, get
// rectangles for their files; the others get their card and button alone, so that a long result
// costs what its visible part costs.

#include <cstdint>
#include <string>

#include "ui/view_model/settings_layout.h"

namespace quorl::ui {

// String-table ids of the button texts the page measures; the drawing labels them with the same.
inline constexpr int32_t kDuplicatesBrowseId = 1349;     // "Browse"
inline constexpr int32_t kDuplicatesScanId = 1350;       // "Scan"
inline constexpr int32_t kDuplicatesCancelId = 1331;     // "Cancel"
inline constexpr int32_t kDeleteExtrasId = 1357;         // "Delete extras"
inline constexpr int32_t kDeleteAllExtrasId = 1358;      // "Delete all extras"

// The scan scopes of the frame record's duplicate_scan_scope: a folder, one drive, every local fixed
// disk. The builder copies the finder's scope into it, and checks at compile time that the finder
// numbers its scopes the same way, so the page never needs the finder itself.
inline constexpr int32_t kDuplicateScopeFolder = 0;
inline constexpr int32_t kDuplicateScopeDrive = 1;
inline constexpr int32_t kDuplicateScopeAllDisks = 2;

// How far above and below the viewport a group's files are still laid out.
inline constexpr float kDuplicateFileBandDip = 64.0f;

// Lays the page out from y into the duplicates fields and returns the page's bottom.
float LayoutSettingsDuplicates(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                               const fluent::Painter* painter);

// The label of the button that deletes the extras of every group: the frame record's text, or
// "Delete all extras" while it has none.
const std::wstring& DuplicateDeleteAllLabel(const WindowViewModel& vm);

}  // namespace quorl::ui
