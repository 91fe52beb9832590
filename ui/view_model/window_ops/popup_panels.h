#pragma once

// The sort and group panels of the toolbar: the options they offer for the active pane, their
// previews (seven sample entries sorted as a real listing would be, or the pane's own rows
// grouped), and the opening of the window's popup list under the button. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/dir_entry.h"
#include "ui/popups/popup_list.h"

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// Opens the sort panel for the active pane under the Sort by button; nothing without an active
// pane, or in the starred and recent views, which keep their own order.
void ShowSortPanel(AppState& state);

// Opens the group panel for the active pane under the group chip; nothing without an active pane.
void ShowGroupPanel(AppState& state);

// The parts between '|' characters, empty parts included.
std::vector<std::wstring> SplitOnBar(std::wstring_view text);

// "MM-DD" of the local date in the current year, "YYYY-MM-DD" in another, "-" when the time cannot
// be made local.
std::wstring ShortDateText(const FILETIME& time);

// "Folders" for a folder; for a file its extension upper-cased, "-" when it has none.
std::wstring EntryTypeText(const fs::DirEntry& entry);

// What a sort preview shows beside a sample for the sort column: its date, size, folder or type.
std::wstring SortPreviewDetail(const fs::DirEntry& entry, int column);

// One option of the group panel: its mode and what the popup list draws for it.
struct GroupOptionRow {
    int32_t value = 0;  // group mode
    int32_t label = 0;  // string id
    int32_t icon = 0;
    uint32_t color_a = 0;
    uint32_t color_b = 0;
};

// Fills the option of `row` for the pane's `rows` (in display order, none of them null): the flat
// option counts them, every other option counts its groups and names the first eight in the order
// the pane shows them.
void BuildGroupOption(ui::PopupListRow& option, const app::Tab& pane, const GroupOptionRow& row,
                      const std::vector<const fs::DirEntry*>& rows);

// The name of a group of `mode` as its band would title it: from its rank (GroupOf), its key
// (GroupKeyOf), its first row and, for tags, the catalog's tag names.
std::wstring GroupDisplayName(int mode, int rank, const std::wstring& key, const fs::DirEntry& first,
                              const std::vector<std::wstring>& tag_names);

}  // namespace quorl

namespace quorl::ui {

// The string-table text of `id` with its one number place filled with the count, written with
// thousands separators ("20,000 items"); at most 127 characters.
std::wstring FormatLocalizedCount(int32_t id, uint32_t count);

}  // namespace quorl::ui
