#pragma once

// The entries the program's popup menus are assembled from. Every builder returns plain entries and
// keeps no state; the menus add their own, apply the user's configuration and show the result.
// UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

// Glyphs of the "Segoe Fluent Icons" font, by meaning.
namespace menu_glyph {
inline constexpr wchar_t kOpen[] = L"\uE8E5";
inline constexpr wchar_t kOpenNewTab[] = L"\uE8A7";
inline constexpr wchar_t kCut[] = L"\uE8C6";
inline constexpr wchar_t kCopy[] = L"\uE8C8";
inline constexpr wchar_t kPaste[] = L"\uE77F";
inline constexpr wchar_t kDelete[] = L"\uE74D";
inline constexpr wchar_t kRename[] = L"\uE8AC";
inline constexpr wchar_t kCopyPath[] = L"\uE71B";
inline constexpr wchar_t kTerminal[] = L"\uE756";
inline constexpr wchar_t kProperties[] = L"\uE946";
inline constexpr wchar_t kUndo[] = L"\uE7A7";
inline constexpr wchar_t kRestore[] = L"\uE7A7";
inline constexpr wchar_t kNewFolder[] = L"\uE8F4";
inline constexpr wchar_t kNewDocument[] = L"\uE8A5";
inline constexpr wchar_t kSelect[] = L"\uE8B3";
inline constexpr wchar_t kInvert[] = L"\uE7A1";
inline constexpr wchar_t kSelectPattern[] = L"\uE71C";
inline constexpr wchar_t kWorkspace[] = L"\uE8B7";
inline constexpr wchar_t kNetworkLocation[] = L"\uE71B";
inline constexpr wchar_t kTags[] = L"\uE8EC";
inline constexpr wchar_t kRecentChanges[] = L"\uE81C";
inline constexpr wchar_t kRecycle[] = L"\uE75C";
inline constexpr wchar_t kKeyboard[] = L"\uE765";
inline constexpr wchar_t kView[] = L"\uE8A9";
inline constexpr wchar_t kSort[] = L"\uE8CB";
inline constexpr wchar_t kGroup[] = L"\uF168";
inline constexpr wchar_t kRefresh[] = L"\uE72C";
}  // namespace menu_glyph

namespace app {
// The access key of a command id: Open O, Cut T, Copy C, Paste P, Delete D, Rename M, Properties R,
// Copy path A, Undo U, Refresh and Restore E, Empty Recycle Bin B; 0 for any other id.
wchar_t MenuAccessKey(uint32_t id);
}  // namespace app

// An entry with the access key of its id; an entry without an id takes the key of its glyph (View V,
// Sort by O, Group by P).
ui::FluentMenuItem MakeMenuItem(uint32_t id, const std::wstring& label, const std::wstring& glyph,
                                const std::wstring& detail = std::wstring(), bool enabled = true);

// Appends an entry whose label is the string `label_id`.
void AddMenuItem(std::vector<ui::FluentMenuItem>& items, uint32_t id, int32_t label_id, const std::wstring& glyph,
                 bool enabled, bool separator_after);

// The Undo entry: the operation's undo label when undo is available and the label is not empty, else
// "Undo"; enabled only when undo is available.
ui::FluentMenuItem UndoMenuItem(bool undo_available, const std::wstring& undo_label);

// Folder, Text document and Markdown document: the fixed entries of the New menus.
std::vector<ui::FluentMenuItem> NewSubmenuEntries();

// The split layouts with the dot on `current_layout` (0 to 4; -1 marks none), then the copy and move
// to the target pane.
std::vector<ui::FluentMenuItem> LayoutMenu(int32_t current_layout);

ui::FluentMenuItem KeyboardShortcutsMenuItem();

}  // namespace quorl
