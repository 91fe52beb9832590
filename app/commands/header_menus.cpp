/*
 * Shows the popup menus of the toolbar, the pane header, the sidebar folders and the search filter
 * chips, and carries out the choice. The usual path is to ensure that the shared popup menu
 * exists, build the entries, show them at a screen point and wait for the chosen id, where 0 means
 * that nothing was chosen. Most ids go on to DispatchMenuCommand; folder entries go to
 * RunPathMenuCommand, which needs the path as well. The search filters change no state directly:
 * they write the edited form back as a search location and navigate to it. EnsureFluentMenu must
 * succeed before state.popupMenu is used.
 */
#include "app/commands/header_menus.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/settings/search_history.h"
#include "app/commands/clipboard_files.h"
#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/context_menus.h"
#include "app/commands/menu_builders.h"
#include "app/commands/menu_commands.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/search/search_form.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/renderer/toolbar_layout.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/window_ops/popup_panels.h"

namespace quorl {

namespace {

// Only marks the window for painting, without erasing its background; the drawing itself happens
// later.
void RepaintWindow(const AppState& state) {
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

// A path that names a folder of the file system, not a "quorl:" location.
bool IsRealFolderPath(const std::wstring& path) { return !path.empty() && !fs::IsVirtualPath(path); }

// The toolbar as the next frame lays it out.
ui::ToolbarLayout CurrentToolbarLayout(AppState& state) {
    // Laid out afresh on each call, so that a menu's anchor follows the current window width,
    // scale and filter box.
    ui::MainRenderer& renderer = state.renderer;
    const float width = static_cast<float>(state.compositor.width);
    // The limit applies to the width beside the sidebar and grows with the scale. At scale 1.5 it
    // is 900 pixels: a 1200 pixel window with a 330 pixel sidebar leaves 870 and counts as narrow.
    const bool narrow = width - renderer.SidebarWidth(width) < 600.0f * renderer.scale;
    const float filter = state.activePane != nullptr ? state.activePane->filter_box_progress : 0.0f;
    ui::ToolbarLayout layout;
    renderer.LayoutToolbar(layout, width, renderer.NewButtonWidth(narrow), filter);
    return layout;
}

// A popup at the bottom-left corner of a client rectangle.
uint32_t PopupBelow(AppState& state, const D2D1_RECT_F& button, std::vector<ui::FluentMenuItem>&& entries) {
    // Layout rectangles are fractional client coordinates; the cast drops the fraction, so 120.6
    // becomes 120. The menu wants screen coordinates, hence the conversion.
    POINT anchor{static_cast<LONG>(button.left), static_cast<LONG>(button.bottom)};
    if (state.hwnd != nullptr) ClientToScreen(state.hwnd, &anchor);
    return state.popupMenu->Popup(anchor, std::move(entries));
}

// The id is what the popup returns for this entry, so it must not be 0, which stands for a
// dismissed menu.
ui::FluentMenuItem OptionEntry(uint32_t id, const std::wstring& label, bool checked, bool enabled = true) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    item.isChecked = checked;
    item.enabled = enabled;
    return item;
}

// The option texts of the type, date and size chips, in option order.
constexpr std::array<int32_t, 8> kTypeOptionTexts = {1379, 1380, 1381, 1382, 1383, 1384, 1385, 1386};
// The position in each table is the numeric value of the preset, so the order must match the enum.
// Reordering one alone would apply a different filter than the label says.
constexpr std::array<int32_t, 6> kDateOptionTexts = {1393, 1394, 1395, 1396, 1397, 1398};
constexpr std::array<int32_t, 7> kSizeOptionTexts = {1400, 1401, 1402, 1403, 1404, 2149, 2150};
// Lies just past the ids 1 to 8 of the type table. A ninth entry in that table would collide with
// it.
constexpr uint32_t kCustomTypeOption = 9;

// Entry ids are the option index plus one, and ShowSearchFilterMenu subtracts the one again: size
// preset 3 is shown with id 4 and comes back as 4 - 1 = 3. A filter other than 0 or 1 is taken as
// size, so the caller checks the range first.
std::vector<ui::FluentMenuItem> SearchFilterOptions(int32_t filter, const app::SearchForm& form) {
    std::vector<ui::FluentMenuItem> entries;
    if (filter == 0) {
        const auto kind = static_cast<uint32_t>(form.kind);
        for (uint32_t i = 0; i < kTypeOptionTexts.size(); ++i) {
            entries.push_back(OptionEntry(i + 1, ui::LocalizedString(kTypeOptionTexts[i]), kind == i));
        }
        const bool has_custom = !form.extensions.empty();
        // Without an extension of its own the option would open the advanced search window, which
        // is not part of the program yet.
        entries.push_back(OptionEntry(kCustomTypeOption,
                                      has_custom ? form.extensions : ui::LocalizedString(1419),
                                      form.kind == index::SearchKind::Custom,
                                      has_custom || CommandAvailable(CommandKind::AdvancedSearch)));
    } else if (filter == 1) {
        const auto preset = static_cast<uint32_t>(form.date_preset);
        for (uint32_t i = 0; i < kDateOptionTexts.size(); ++i) {
            entries.push_back(OptionEntry(i + 1, ui::LocalizedString(kDateOptionTexts[i]), preset == i));
        }
    } else {
        const auto preset = static_cast<uint32_t>(form.size_preset);
        for (uint32_t i = 0; i < kSizeOptionTexts.size(); ++i) {
            entries.push_back(OptionEntry(i + 1, ui::LocalizedString(kSizeOptionTexts[i]), preset == i));
        }
    }
    return entries;
}

}  // namespace

// Carries out a choice from the folder menu. Navigating, copying the path as text and opening a
// tab also work for a "quorl:" location; the other commands need a real folder and do nothing
// without one. An unknown id, or 0 from a dismissed menu, only repaints.
void RunPathMenuCommand(AppState& state, const std::wstring& path, bool realFolder, int id) {
    // The long-path prefix is removed once for all commands, so that it does not reach the
    // clipboard or the address of a pane.
    const std::wstring shown = StripLongPathPrefix(path);
    switch (id) {
        case 1: NavigateTo(state, shown); break;
        case 3:
            if (realFolder) PutFilesOnClipboard({shown}, false);
            break;
        case 7:
            if (realFolder) state.ops.QueueProperties(shown);
            break;
        case 8:
            if (realFolder) state.ops.QueueOpenTerminal(shown);
            break;
        case 9: PutTextOnClipboard(shown); break;
        case 15: OpenInTab(state, shown); break;
        default: break;
    }
    RepaintWindow(state);
}

void ShowPathSegmentMenu(AppState& state, const std::wstring& path, POINT screen) {
    if (path.empty()) return;
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    const bool real_folder = IsRealFolderPath(path);
    const uint32_t id = state.popupMenu->Popup(screen, SidebarFolderMenu(real_folder));
    // The id is passed on unchecked, because 0 falls into the default case there.
    RunPathMenuCommand(state, path, real_folder, static_cast<int>(id));
}

void ShowOneDriveSidebarMenu(AppState& state, const std::wstring& path, POINT screen) {
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    const bool real_folder = IsRealFolderPath(path);
    std::vector<ui::FluentMenuItem> entries;
    // Without a path there is no folder to act on, and the menu holds only the entry that hides
    // the section.
    if (!path.empty()) {
        entries = SidebarFolderMenu(real_folder);
        entries.back().separatorAfter = true;
    }
    entries.push_back(MakeMenuItem(kHideOneDriveCommand, ui::LocalizedString(2515), L"\uED1A"));
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    // Handled here because hiding concerns the sidebar section, not the path, and it must also
    // work when the path is empty.
    if (id == kHideOneDriveCommand) {
        // The bit is added with OR, so sections that are already hidden stay hidden.
        state.sidebarHidden |= kOneDriveSectionBit;
        state.toast.Show(state.hwnd, L"OneDrive", ui::LocalizedString(2516), false, 0);
        RepaintWindow(state);
        return;
    }
    if (id != 0 && !path.empty()) RunPathMenuCommand(state, path, real_folder, static_cast<int>(id));
}

void ShowRecycleBinSidebarMenu(AppState& state, POINT screen) {
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    // Until the shell has been asked, the bin counts as holding something: emptying it asks first.
    const RecycleOccupancy& occupancy = state.recycleOccupancy;
    // Only a valid count of 0 passes false; an invalid record passes true whatever its count says.
    const uint32_t id =
        state.popupMenu->Popup(screen, RecycleBinEntryMenu(!occupancy.valid || occupancy.items > 0));
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

std::vector<ui::FluentMenuItem> LayoutMenuEntries(const AppState& state) {
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    // A custom split tree (kind 5) marks none of the presets.
    const int32_t current = tab != nullptr && tab->layout_kind <= 4 ? tab->layout_kind : -1;
    std::vector<ui::FluentMenuItem> entries = LayoutMenu(current);
    // Separates the presets from the comparison entries. This relies on LayoutMenu returning at
    // least one entry, since back() on an empty vector is undefined.
    entries.back().separatorAfter = true;
    // A comparison needs exactly two panes. With another number the entry is still listed but
    // disabled, so the menu keeps its shape.
    const bool two_panes = tab != nullptr && ListLayoutPanes(*tab).size() == 2;
    const bool comparing = tab != nullptr && tab->compare_folders;
    ui::FluentMenuItem compare = MakeMenuItem(184, ui::LocalizedString(2140), L"\uE8F1", std::wstring(), two_panes);
    compare.toggle = true;
    compare.isChecked = comparing;
    entries.push_back(std::move(compare));
    // Showing only the differences has a meaning only during a comparison, so this entry comes and
    // goes with it. Here tab cannot be null, because comparing is true only for an existing tab.
    if (comparing) {
        ui::FluentMenuItem diff = MakeMenuItem(185, ui::LocalizedString(2137), L"\uE71C");
        diff.toggle = true;
        diff.isChecked = tab->compare_only_differences;
        entries.push_back(std::move(diff));
    }
    return entries;
}

void ShowLayoutMenu(AppState& state) {
    if (!EnsureFluentMenu(state)) return;
    const ui::ToolbarLayout layout = CurrentToolbarLayout(state);
    // The entries are built at the moment of showing, so the check marks reflect the active tab as
    // it is now.
    const uint32_t id = PopupBelow(state, layout[ui::ToolbarLayout::kSplitLayout], LayoutMenuEntries(state));
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

void ShowSortMenu(AppState& state) {
    if (!EnsureFluentMenu(state)) return;
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    ViewMenuState view = BackgroundViewMenuState(state, *pane);
    // Only the sort entries are shown: the view mode and the details pane keep their defaults.
    const ViewMenuState defaults;
    view.view_mode = defaults.view_mode;
    view.details_pane_shown = defaults.details_pane_shown;
    // A pane that can be sorted gets the full sort panel. The plain menu below is therefore built
    // only for a pane whose sorting is disabled.
    if (view.sort_enabled) {
        ShowSortPanel(state);
        return;
    }
    const ui::ToolbarLayout layout = CurrentToolbarLayout(state);
    const uint32_t id = PopupBelow(state, layout[ui::ToolbarLayout::kSort], SortSubmenu(view));
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

void ShowPaneMoreMenu(AppState& state, int32_t element_index) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr || !EnsureFluentMenu(state)) return;
    // The header's buttons answer only on the active pane, whose cell this is.
    (void)element_index;
    // The anchor comes from the active pane's own rectangle, not from the toolbar, so the menu
    // opens under the button of the right pane in a split window.
    const D2D1_RECT_F more = state.renderer.PaneHeaderEndButtonRect(ActivePaneRect(state));
    // Only the fields set below describe the pane; the others keep the defaults of ViewMenuState.
    ViewMenuState view;
    view.view_mode = static_cast<uint8_t>(pane->view_mode);
    view.details_pane_shown = state.detailsPanel;
    view.folder_properties = IsRealFolderPath(pane->path);
    std::vector<ui::FluentMenuItem> entries = ViewSubmenu(view);
    // The check guards back(), which must not be called on an empty list. The shortcuts entry is
    // added either way.
    if (!entries.empty()) entries.back().separatorAfter = true;
    entries.push_back(KeyboardShortcutsMenuItem());
    const uint32_t id = PopupBelow(state, more, std::move(entries));
    if (id != 0) DispatchMenuCommand(state, static_cast<int32_t>(id));
}

void ShowSearchFilterMenu(AppState& state, int32_t filter, const RECT& chip) {
    // The further chips open the advanced search window, which is not part of the program yet; they
    // are drawn disabled and never reach here.
    if (filter < 0 || filter > 2) return;
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    std::wstring kind;
    std::wstring query;
    // The chips edit a search, so a pane that shows anything other than a search location is left
    // alone.
    if (!ParseVirtualLocation(pane->path, &kind, &query) || kind != L"search") return;
    if (!EnsureFluentMenu(state)) return;
    // The form is a copy, complete before the menu opens. The pane is not read again after the
    // choice, so nothing depends on what happens to it while the menu is up.
    app::SearchForm form =
        app::ParseSearchForm(query, pane->has_search_origin ? std::wstring_view(pane->search_origin) : std::wstring_view());
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    state.popupMenu->SetAccent(state.dark, accent);
    const uint32_t choice = state.popupMenu->DropDown(chip, SearchFilterOptions(filter, form));
    if (choice == 0) return;
    if (filter == 1) {
        // Date ids run from 1 to 6. The check keeps a larger id from being cast to a preset that
        // does not exist.
        if (choice > kDateOptionTexts.size()) return;
        form.date_preset = static_cast<app::SearchDatePreset>(choice - 1);
    } else if (filter == 2) {
        if (choice > kSizeOptionTexts.size()) return;
        form.size_preset = static_cast<app::SearchSizePreset>(choice - 1);
    } else if (choice == kCustomTypeOption) {
        // The custom kind filters by the form's own extensions; without them there is nothing to
        // apply and the search stays as it is.
        if (form.extensions.empty()) return;
        form.kind = index::SearchKind::Custom;
    } else {
        if (choice > kTypeOptionTexts.size()) return;
        // Id 3 becomes the kind with value 2, the third text in the table.
        form.kind = static_cast<index::SearchKind>(choice - 1);
        // A fixed kind replaces the custom one, so the form must not carry the old extension list
        // into the new location.
        form.extensions.clear();
    }
    // The whole form is written out again, so the filters that were not touched keep their values.
    // Choosing the option that is already checked navigates as well.
    NavigateTo(state, std::wstring(app::kSearchLocationPrefix) + app::FormatSearchForm(form));
}

}  // namespace quorl
