#pragma once

// The rectangles of the system context-menu editor page (settings page 6), held inside the settings
// page layout: the top row and page cards, the scene column, the entry list with its chips and
// rows, the overview, the details of the selected entry and the side panel, and the apply bar.
// LayoutSystemMenuPage fills it afresh for every frame and hit test; a fresh record has the scale 1
// and nothing placed, and an empty rectangle is never hit.

#include <array>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

// The overview that the Overview row opens in place of a scene's entries.
struct SystemMenuOverviewLayout {
    D2D1_RECT_F stats_card{};
    D2D1_RECT_F slow_card{};
    D2D1_RECT_F marks_card{};
    D2D1_RECT_F journal_card{};
    // "Switched off", "Off by Tolvrik", "Extensions slowing the menu ≥150 ms", "Changes made by Quorl".
    std::array<D2D1_RECT_F, 4> stat_tiles{};
    // One element per slow extension; a button that is not offered stays empty.
    std::vector<D2D1_RECT_F> slow_rows;
    std::vector<D2D1_RECT_F> skip_buttons;
    std::vector<D2D1_RECT_F> turn_off_buttons;
    // One element per mark that another program left.
    std::vector<D2D1_RECT_F> mark_rows;
    std::vector<D2D1_RECT_F> restore_buttons;
    // One per applied batch of the journal.
    std::vector<D2D1_RECT_F> journal_rows;
    // The lines that say a card has nothing to list.
    D2D1_RECT_F slow_empty{};
    D2D1_RECT_F marks_empty{};
    D2D1_RECT_F journal_empty{};
};

// The details of one entry: inline under its row on a narrow page, in the side panel on a wide one.
struct SystemMenuEntryDetailsLayout {
    D2D1_RECT_F frame{};
    D2D1_RECT_F header{};
    // The row that switches the entry in Windows, and its switch (absent for entries that cannot
    // be changed).
    D2D1_RECT_F windows_switch_row{};
    D2D1_RECT_F windows_switch{};
    // The row that shows or hides the entry in the program's own context menu, and its switch.
    D2D1_RECT_F quorl_switch_row{};
    D2D1_RECT_F quorl_switch{};
    D2D1_RECT_F note_box{};
    D2D1_RECT_F copy_path_button{};
    D2D1_RECT_F open_folder_button{};
    D2D1_RECT_F leftover_button{};
    // Registry path, file, publisher, permission.
    std::array<D2D1_RECT_F, 4> lines{};
};

struct SystemMenuPageLayout {
    // The UI scale of the last layout.
    float scale = 1.0f;
    // The page is wide enough for its side panel.
    bool wide = false;
    D2D1_RECT_F intro_text{};
    D2D1_RECT_F undo_button{};
    D2D1_RECT_F activity_log_button{};
    D2D1_RECT_F restore_all_button{};
    // The program's own context-menu page (left) and this page (right).
    D2D1_RECT_F own_menu_card{};
    D2D1_RECT_F system_menu_card{};
    D2D1_RECT_F scene_panel{};
    // One row per scene, in scene order.
    std::vector<D2D1_RECT_F> scene_rows;
    D2D1_RECT_F overview_row{};
    // Basic objects, specific types, special menus; a group without a header stays empty.
    std::array<D2D1_RECT_F, 3> group_headers{};
    // The entry list, from the body's top to below its last row.
    D2D1_RECT_F list_panel{};
    D2D1_RECT_F list_header{};
    D2D1_RECT_F refresh_button{};
    // Only while the open scene has leftovers and the overview is closed.
    D2D1_RECT_F clean_up_button{};
    std::vector<D2D1_RECT_F> filter_chips;
    std::vector<D2D1_RECT_F> sub_scope_chips;
    // The 1-pixel line above the entry rows (above the overview while it is open).
    D2D1_RECT_F separator{};
    D2D1_RECT_F empty_list{};
    // One per entry of the open scene; a narrow page's selected row includes its inline details.
    // The four vectors stay parallel: a row that is no leftover has an empty leftover button.
    std::vector<D2D1_RECT_F> entry_rows;
    std::vector<D2D1_RECT_F> entry_switches;
    std::vector<D2D1_RECT_F> entry_more_buttons;
    std::vector<D2D1_RECT_F> entry_leftover_buttons;
    SystemMenuOverviewLayout overview_content;
    // The side panel of a wide page, its Live preview and Details tabs, and the area below the
    // tabs that the sketch of the scene's menu is laid out in.
    D2D1_RECT_F side_panel{};
    D2D1_RECT_F preview_tab{};
    D2D1_RECT_F details_tab{};
    D2D1_RECT_F side_panel_content{};
    SystemMenuEntryDetailsLayout details;
    D2D1_RECT_F message_banner{};
    // The bar of waiting changes; its buttons only while the editor is ready.
    D2D1_RECT_F apply_bar{};
    D2D1_RECT_F apply_button{};
    D2D1_RECT_F discard_button{};
};

}  // namespace quorl::ui
