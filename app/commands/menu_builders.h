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

// What the View, Sort by and Group by submenus show of the active pane.
struct ViewMenuState {
    uint8_t view_mode = 5;
    bool details_pane_shown = false;
    // 0 name, 1 date modified, 2 type, 3 size, 4 path, 5 date created, 6 date accessed.
    int32_t sort_column = 0;
    bool descending = false;
    // 0 folders always on top, 1 folders follow the order, 2 mixed with files.
    int32_t folder_placement = 0;
    bool sort_enabled = true;
    // Search results without content results cannot be sorted by type or path.
    bool type_and_path_sort_disabled = false;
    // The rows come from many folders (searches and the Recycle Bin): Path is offered, the created
    // and accessed dates are not.
    bool multi_folder = false;
    // The pane shows a real folder, whose properties can be opened.
    bool folder_properties = false;
    // 0 none, 1 name, 2 date modified, 3 type, 4 size, 5 tag, 6 location.
    int32_t group_mode = 0;
    bool grouping_enabled = false;
    // Rows from many folders are grouped by Location, where other folders offer Tag.
    bool location_grouping = false;
    bool apply_grouping_offered = false;
};

// The fixed entries of the item menu: Open, the row of Cut, Copy, Delete and Rename, Open in new tab
// (with a folder selected), Copy path, Open terminal here, Properties, the two pins, Tags... and Undo.
std::vector<ui::FluentMenuItem> ItemMenuBase(bool undo_available, const std::wstring& undo_label, bool has_folder);

// The item menu of rows in the Recycle Bin: Restore, Delete permanently, Copy path and Undo.
std::vector<ui::FluentMenuItem> RecycleItemMenu(bool undo_available, const std::wstring& undo_label);

// The fixed entries of the background menu: the new items, Paste (enabled as given), Copy path, the
// three selection entries, Open terminal here, the two pins and Undo.
std::vector<ui::FluentMenuItem> BackgroundMenuBase(bool paste_enabled, bool undo_available,
                                                   const std::wstring& undo_label);

// The background menu of the Recycle Bin: Empty Recycle Bin and Restore all items while it holds
// anything, and Undo.
std::vector<ui::FluentMenuItem> RecycleBackgroundMenu(bool undo_available, const std::wstring& undo_label,
                                                      bool bin_not_empty);

// The menu of the Recycle Bin as a place: Open and Empty Recycle Bin.
std::vector<ui::FluentMenuItem> RecycleBinEntryMenu(bool bin_not_empty);

// Puts View, Sort by, Group by (while grouping is possible) and Refresh in front of the menu and, for a
// real folder, the folder's Properties at its end.
void PrependViewEntries(std::vector<ui::FluentMenuItem>& items, const ViewMenuState& view);

// The eight view modes with the dot on the current one, Details pane, and for a real folder the view
// applied to all folders.
std::vector<ui::FluentMenuItem> ViewSubmenu(const ViewMenuState& view);
// The sort columns the location allows, the two directions and the three folder placements.
std::vector<ui::FluentMenuItem> SortSubmenu(const ViewMenuState& view);
// "Group by" with its submenu: the group modes the location allows (Tag or Location), (None), and for
// a real folder the grouping applied to all folders.
ui::FluentMenuItem GroupByEntry(const ViewMenuState& view);

// Inserts "View recent folder changes" for a real folder: after the Cut/Copy/Delete/Rename row, else
// before Undo, else at the end. Nothing for an empty folder or a "quorl:" location.
void InsertRecentChangesEntry(std::vector<ui::FluentMenuItem>& items, const std::wstring& folder);

// The most folders of other windows that "Copy to window" and "Move to window" list.
inline constexpr size_t kMaxWindowTransferTargets = 32;
// The first command ids of the two submenus; entry i of a submenu has the first id + i.
inline constexpr uint32_t kCopyToWindowFirst = 5000;
inline constexpr uint32_t kMoveToWindowFirst = 5032;

// Inserts "Copy to window" and, right after it, "Move to window" (enabled as given), one entry per
// folder of the list (at most 32), before Copy path, else before Properties or Undo, else at the
// end. Nothing for an empty list.
void InsertWindowTransferEntries(std::vector<ui::FluentMenuItem>& items, const std::vector<std::wstring>& folders,
                                 bool move_enabled);

// The menu of a folder in the sidebar: Open in new tab, Open and Copy path, and when `full` also Copy,
// Open terminal here and Properties.
std::vector<ui::FluentMenuItem> SidebarFolderMenu(bool full);

}  // namespace quorl
