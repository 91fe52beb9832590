/*
 * Builds and runs the toolbar's drop-down menu and the dialog that customizes the toolbar. For the
 * menu, the pinned buttons are gathered once, the toolbar is laid out with their counts, entries
 * are made for what got no room, and the chosen id goes to the application handler or, if that
 * declines it, to the command dispatcher. The dialog works on one spec: it is filled from the
 * settings, and after confirmation the choices are read back from the same rows by position, so
 * filling and reading must keep the same order.
 */
#include "app/commands/toolbar_menus.h"

#include <windows.h>

#include <string>
#include <utility>

#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/menu_builders.h"
#include "app/commands/menu_commands.h"
#include "app/commands/path_commands.h"
#include "app/commands/selection_commands.h"
#include "app/commands/toolbar_commands.h"
#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "ui/popups/toolbar_customize.h"
#include "ui/popups/window_ops/toolbar_apps.h"

namespace quorl {

namespace {

// Items count from 0 across the pinned commands and then the pinned applications. An index at or
// past the layout's limit has no rectangle to read, so it is answered first; an item without width
// has no room either.
bool HasRoom(const ui::ToolbarLayout& layout, size_t item) {
    if (item >= ui::ToolbarLayout::kMaxItems) return false;
    const D2D1_RECT_F& rect = layout[ui::ToolbarLayout::kFirstItem + item];
    return rect.right - rect.left > 0.0f;
}

// The file-action buttons are the first the toolbar drops when it narrows.
bool ToolbarIsCompact(const ui::ToolbarLayout& layout) {
    const D2D1_RECT_F& cut = layout[ui::ToolbarLayout::kCut];
    return !(cut.right - cut.left > 0.0f);
}

// The caller's condition is half of the answer: the entry is enabled only when
// MenuCommandAvailable agrees for its id as well.
void AddCommandEntry(std::vector<ui::FluentMenuItem>& items, uint32_t id, int32_t label, const wchar_t* glyph,
                     const wchar_t* keys, bool enabled) {
    items.push_back(MakeMenuItem(id, ui::LocalizedString(label), glyph, keys,
                                 enabled && MenuCommandAvailable(static_cast<int32_t>(id))));
}

void AddFileActionEntries(std::vector<ui::FluentMenuItem>& items, AppState& state, const app::Tab& pane) {
    const SelectionTraits traits = DescribeSelection(pane, &state.places);
    // Pasting needs a plain folder as its target and something to paste, from the tray or from the
    // clipboard.
    const bool paste = IsPlainFolderTab(&pane) && (state.tray.ItemCount() > 0 || ClipboardHasFiles());
    AddCommandEntry(items, 2, 1217, menu_glyph::kCut, L"Ctrl+X", traits.can_cut);
    AddCommandEntry(items, 3, 1218, menu_glyph::kCopy, L"Ctrl+C", traits.can_copy);
    AddCommandEntry(items, 4, 1219, menu_glyph::kPaste, L"Ctrl+V", paste);
    AddCommandEntry(items, 6, 1209, menu_glyph::kRename, L"F2", traits.can_rename);
    AddCommandEntry(items, 5, 1220, menu_glyph::kDelete, L"Delete", traits.can_delete);
}

void AddCompactViewEntries(std::vector<ui::FluentMenuItem>& items, AppState& state, const app::Tab& pane) {
    // The id is 0 because this entry opens a submenu; ShowToolbarActionsMenu treats 0 as nothing
    // to run.
    ui::FluentMenuItem layouts = MakeMenuItem(0, ui::LocalizedString(1200), std::wstring());
    layouts.submenu = LayoutMenu(-1);
    items.push_back(std::move(layouts));
    ui::FluentMenuItem details = MakeMenuItem(101, ui::LocalizedString(1243), std::wstring());
    details.isChecked = state.detailsPanel;
    details.enabled = MenuCommandAvailable(101);
    items.push_back(std::move(details));
    ui::FluentMenuItem columns = MakeMenuItem(181, ui::LocalizedString(2006), std::wstring());
    columns.isChecked = pane.column_view_on;
    columns.enabled = MenuCommandAvailable(181);
    columns.separatorAfter = true;
    items.push_back(std::move(columns));
}

}  // namespace

std::vector<ui::FluentMenuItem> ToolbarActionsMenuItems(AppState& state, const ui::ToolbarLayout& layout,
                                                        const std::vector<ui::CommandEntry>& optional,
                                                        const std::vector<ui::ToolbarAppButton>& apps) {
    std::vector<ui::FluentMenuItem> items;
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return items;
    const bool compact = ToolbarIsCompact(layout);
    if (compact) AddFileActionEntries(items, state, *pane);
    for (size_t i = 0; i < optional.size(); ++i) {
        if (HasRoom(layout, i)) continue;
        const ui::CommandEntry& button = optional[i];
        items.push_back(MakeMenuItem(static_cast<uint32_t>(button.command_id), button.label, button.glyph,
                                     button.shortcut, button.enabled));
    }
    for (size_t i = 0; i < apps.size(); ++i) {
        // Applications follow the commands in the layout: with three pinned commands the second
        // application (i = 1) is item 4. Its menu id is built from i alone, so it gives the
        // position in the application list whatever the number of commands.
        if (HasRoom(layout, optional.size() + i)) continue;
        ui::FluentMenuItem item = MakeMenuItem(kToolbarAppOpenFirst + static_cast<uint32_t>(i), apps[i].name,
                                               std::wstring());
        item.iconPixels = apps[i].icon;
        items.push_back(std::move(item));
    }
    // Calling back() needs an entry, and there is none when the toolbar is not compact and all
    // pinned items fit.
    if (!items.empty()) items.back().separatorAfter = true;
    if (compact) AddCompactViewEntries(items, state, *pane);
    AddCommandEntry(items, 16, 1311, menu_glyph::kSelect, L"Ctrl+A", pane->listing && pane->RowCount() > 0);
    AddCommandEntry(items, 8, 1276, menu_glyph::kTerminal, L"", !TerminalTargetFolder(state).empty());
    AddCommandEntry(items, 7, 1221, menu_glyph::kProperties, L"Alt+Enter", pane->SelectedCount() > 0);
    items.back().separatorAfter = true;
    AddCommandEntry(items, 197, 2657, L"\uE9E9", L"", true);
    items.push_back(KeyboardShortcutsMenuItem());
    return items;
}

void ShowToolbarActionsMenu(AppState& state) {
    if (!EnsureFluentMenu(state)) return;
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    const std::vector<ui::CommandEntry> optional = ToolbarOptionalButtons(state);
    const std::vector<ui::ToolbarAppButton> apps = BuildToolbarAppButtons(state);
    ui::MainRenderer& renderer = state.renderer;
    // The toolbar as the next frame draws it: the counts are the ones the frame build sets.
    renderer.toolbarItemCount = static_cast<int32_t>(optional.size() + apps.size());
    renderer.pinnedCommandCount = static_cast<int32_t>(optional.size());
    const float width = static_cast<float>(state.compositor.width);
    // The limit grows with the scale: at 1.5 the room beside the sidebar must reach 900 pixels,
    // not 600, to count as wide.
    const bool narrow = width - renderer.SidebarWidth(width) < 600.0f * renderer.scale;
    ui::ToolbarLayout layout;
    renderer.LayoutToolbar(layout, width, renderer.NewButtonWidth(narrow), pane->filter_box_progress);
    std::vector<ui::FluentMenuItem> items = ToolbarActionsMenuItems(state, layout, optional, apps);
    const D2D1_RECT_F& more = layout[ui::ToolbarLayout::kMore];
    POINT corners[2] = {{static_cast<LONG>(more.left), static_cast<LONG>(more.top)},
                        {static_cast<LONG>(more.right), static_cast<LONG>(more.bottom)}};
    // The layout's rectangle is relative to the window, while the anchor is given in screen
    // coordinates; both corners are converted in one call.
    if (state.hwnd != nullptr) MapWindowPoints(state.hwnd, nullptr, corners, 2);
    const RECT anchor{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    const uint32_t id = state.popupMenu->DropDown(anchor, std::move(items));
    if (id == 0) return;
    if (!HandleToolbarAppCommand(state, id)) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

// No setting changes until the dialog returns true. Row positions carry the meaning: in the first
// list the index is the toolbar_new_primary value; in the second, row 0 is the locked folder
// button and rows 1 to 5 are the optional commands in table order.
void ShowToolbarCustomization(AppState& state) {
    ui::ToolbarCustomizeSpec spec;
    spec.title = ui::LocalizedString(2656);
    spec.description = ui::LocalizedString(2658);
    spec.first_heading = ui::LocalizedString(2659);
    spec.second_heading = ui::LocalizedString(2663);
    spec.primary_text = ui::LocalizedString(2666);
    spec.secondary_text = ui::LocalizedString(1331);
    static constexpr int32_t kNewChoices[] = {2660, 2661, 2662};
    for (int32_t i = 0; i < 3; ++i) {
        ui::ToolbarCustomizeRow row;
        row.label = ui::LocalizedString(kNewChoices[i]);
        if (i == 0) row.detail = L"Ctrl+Shift+N";
        row.checked = state.settings.toolbar_new_primary == i;
        spec.first_rows.push_back(std::move(row));
    }
    ui::ToolbarCustomizeRow folder;
    folder.glyph = menu_glyph::kNewFolder;
    folder.label = ui::LocalizedString(1099);
    folder.badge = ui::LocalizedString(2664);
    folder.locked = true;
    folder.checked = true;
    spec.second_rows.push_back(std::move(folder));
    for (uint32_t bit = 0; bit < kToolbarOptionalCount; ++bit) {
        const ToolbarOptionalCommand& command = kToolbarOptionalCommands[bit];
        ui::ToolbarCustomizeRow row;
        row.glyph = command.glyph;
        row.label = ui::LocalizedString(command.label_id);
        row.detail = command.shortcut;
        row.checked = (state.settings.toolbar_pins & (1u << bit)) != 0;
        spec.second_rows.push_back(std::move(row));
    }
    // Has to come after the command rows, which are read back below at the fixed positions 1 to 5.
    FillToolbarAppRows(state, spec);
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    if (!ui::ShowToolbarCustomize(state.hwnd, spec, state.dark, accent)) return;
    // The first checked row wins; with none checked the earlier choice stays.
    for (size_t i = 0; i < spec.first_rows.size() && i < 3; ++i) {
        if (spec.first_rows[i].checked) {
            state.settings.toolbar_new_primary = static_cast<int32_t>(i);
            break;
        }
    }
    // Rebuilt from zero, so an unchecked row loses its bit. Adding 1 skips the locked folder row:
    // with rows 1 and 5 checked, bits 0 and 4 are set and pins becomes 17.
    uint32_t pins = 0;
    for (uint32_t bit = 0; bit < kToolbarOptionalCount && bit + 1 < spec.second_rows.size(); ++bit) {
        if (spec.second_rows[bit + 1].checked) pins |= 1u << bit;
    }
    state.settings.toolbar_pins = pins;
    // Runs before the save, so that any change it makes to the settings is written in the same
    // step.
    ApplyToolbarCustomization(state, spec);
    // A test instance keeps the choices in memory and does not save them.
    if (!state.testInstance) app::SaveAppSettings(state.settings);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
