/*
 * Builds and runs the pop-up menus for sidebar places and carries out the chosen command. Each
 * menu function ends the shell menu, gets the fluent menu ready, fills a list of entries and waits
 * for the id that Popup returns. An id only has meaning inside the menu that showed it, since
 * several of the constants share a value. After the menu closes, the shared places catalog in the
 * app state is changed or a navigation starts. State read before Popup may be stale by then, so
 * folders and indexes are checked again before use.
 */
#include "app/places/window_ops/sidebar_place_menus.h"

#include <string>
#include <utility>
#include <vector>

#include "app/commands/menu_commands.h"
#include "app/commands/pickers.h"
#include "app/commands/tag_palette.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/network_place_pins.h"
#include "app/places/window_ops/quick_access_pins.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

constexpr wchar_t kOpenGlyph[] = L"\uE8B7";
constexpr wchar_t kUnpinGlyph[] = L"\uE77A";
constexpr int32_t kCustomLayoutKind = 5;

// The label is looked up on each call, so a menu built after a language change gets the new text.
// Callers set the optional fields, such as the separator and the disabled state, on the returned
// item.
ui::FluentMenuItem PlaceEntry(uint32_t id, int32_t text, const wchar_t* glyph) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = ui::LocalizedString(text);
    item.icon = glyph;
    return item;
}

// The active Tab's folder that "Add current folder" would pin: none for the Recycle Bin and for
// "quorl:" locations (searches, tags and the like).
std::wstring CurrentFolder(const AppState& state) {
    // An empty result stands for no folder to pin; callers test for that instead of looking at the
    // tab themselves.
    const app::Tab* tab = state.activePane;
    if (tab == nullptr || IsRecycleBinTab(tab) || tab->path.empty() || fs::IsVirtualPath(tab->path)) return {};
    return tab->path;
}

}  // namespace

// Only the custom kind depends on the pane count. Kind 5 with 2 panes gives 1, with 3 panes gives
// 3, and with 7 panes gives 4; kind 3 stays 3 whatever the count is.
int32_t WorkspaceLayoutKind(int32_t kind, size_t panes) {
    if (kind != kCustomLayoutKind) return kind;
    if (panes <= 1) return 0;
    if (panes == 2) return 1;
    if (panes == 3) return 3;
    return 4;
}

void ShowQuickAccessAddMenu(AppState& state, POINT screen) {
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    const std::wstring folder = CurrentFolder(state);
    std::vector<ui::FluentMenuItem> entries;
    ui::FluentMenuItem add = PlaceEntry(kQuickAccessAddCurrent, 2076, L"\uE8B7");
    // The empty test comes first, so the catalog is not asked about an empty path. The entry stays
    // in the menu when disabled.
    add.enabled = !folder.empty() && !state.places.IsQuickAccessPath(folder);
    // The long-path prefix is removed for display only; the unstripped path is what gets pinned.
    if (!folder.empty()) add.detail = QuickAccessFolderLabel(StripLongPathPrefix(folder));
    entries.push_back(std::move(add));
    ui::FluentMenuItem choose = PlaceEntry(kQuickAccessChooseFolder, 2077, L"\uED25");
    choose.separatorAfter = true;
    entries.push_back(std::move(choose));
    // Files are starred rather than pinned; the entry only says so.
    ui::FluentMenuItem hint = PlaceEntry(kQuickAccessStarHint, 2078, L"\uE734");
    hint.enabled = false;
    hint.accentText = true;
    entries.push_back(std::move(hint));
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    if (id == kQuickAccessAddCurrent) {
        // The folder is read again: the menu ran modally and the Tab may have moved on.
        const std::wstring current = CurrentFolder(state);
        // The entry was enabled for the earlier folder, but the tab may now show a location that
        // cannot be pinned.
        if (current.empty()) return;
        state.places.SetQuickAccessPinned({current}, true);
        Repaint(state);
    } else if (id == kQuickAccessChooseFolder) {
        std::wstring chosen;
        // A cancelled picker and an empty choice both leave the catalog unchanged. The dialog
        // reuses the menu entry's text, 2077, as its title.
        if (!PickFolder(state, chosen, ui::LocalizedString(2077)) || chosen.empty()) return;
        state.places.SetQuickAccessPinned({chosen}, true);
        Repaint(state);
    }
}

void ShowQuickAccessRowMenu(AppState& state, const std::wstring& path, POINT screen) {
    state.shellMenu.End();
    if (path.empty() || !EnsureFluentMenu(state)) return;
    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(PlaceEntry(kPlaceMenuOpen, 1115, kOpenGlyph));
    entries.push_back(PlaceEntry(kUnpinFromQuickAccess, 1440, kUnpinGlyph));
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    if (id == kPlaceMenuOpen) {
        NavigateTo(state, path);
    } else if (id == kPinToQuickAccess || id == kUnpinFromQuickAccess) {
        // Unpinning goes through the shared pin command handler with this one path, not straight
        // to the catalog.
        HandleQuickAccessPin(state, id, {path});
    }
}

void ShowNetworkPlaceMenu(AppState& state, const std::wstring& path, POINT screen) {
    state.shellMenu.End();
    if (path.empty() || !EnsureFluentMenu(state)) return;
    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(PlaceEntry(kPlaceMenuOpen, 1115, kOpenGlyph));
    entries.push_back(PlaceEntry(kUnpinFromQuickAccess, 1215, kUnpinGlyph));
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    if (id == kPlaceMenuOpen) {
        NavigateTo(state, path);
    } else if (id == kUnpinFromQuickAccess) {
        // A place forgotten meanwhile (another window, the network view) changes nothing.
        if (!state.places.RemoveNetworkPlace(path)) return;
        // Runs after the removal, so that the refilled panes no longer take the forgotten place
        // from the catalog.
        RefillNetworkLocationPanes(state);
        Repaint(state);
    }
}

void ShowWorkspaceMenu(AppState& state, int32_t index, POINT screen) {
    state.shellMenu.End();
    // The negative test precedes the cast to an unsigned type, and the menu is prepared last, so a
    // bad index returns before any menu work.
    if (index < 0 || static_cast<size_t>(index) >= state.places.workspaces.size() || !EnsureFluentMenu(state)) return;
    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(PlaceEntry(kPlaceMenuOpen, 1115, kOpenGlyph));
    ui::FluentMenuItem update = PlaceEntry(kWorkspaceUpdateLayout, 2079, L"\uE72C");
    update.separatorAfter = true;
    entries.push_back(std::move(update));
    entries.push_back(PlaceEntry(kWorkspaceUnpin, 1368, kUnpinGlyph));
    const uint32_t id = state.popupMenu->Popup(screen, std::move(entries));
    // The list may have changed while the menu was open.
    if (static_cast<size_t>(index) >= state.places.workspaces.size()) return;
    if (id == kPlaceMenuOpen) {
        OpenWorkspace(state, index);
    } else if (id == kWorkspaceUpdateLayout) {
        // Paths and view modes are both read from the active tab after the menu has closed, so the
        // workspace stores the panes as they are at that moment.
        const std::vector<std::wstring> panes = ActiveTabPanePaths(state);
        const std::vector<uint8_t> views = ActiveTabPaneViewModes(state);
        // Called before ActiveTab so that there is a tab to ask for. The null test below still
        // falls back to layout kind 0.
        state.tabs.EnsureTab();
        const app::LayoutTab* tab = state.tabs.ActiveTab();
        const int32_t kind = tab != nullptr ? WorkspaceLayoutKind(tab->layout_kind, ListLayoutPanes(*tab).size()) : 0;
        state.places.UpdateWorkspaceLayout(index, kind, panes, views);
        // The workspace now matches what is on screen, so it becomes the active one, and the save
        // that follows comes after both changes.
        state.places.active_workspace = index;
        state.places.SavePlaces();
        // The reference points into the workspace list, so nothing may add or remove workspaces
        // before the toast text has been formatted.
        const std::wstring& name = state.places.workspaces[static_cast<size_t>(index)].name;
        state.toast.Show(state.hwnd, ui::LocalizedString(1055), FormatLocalized(2080, name, 0), false, 0);
    } else if (id == kWorkspaceUnpin) {
        state.places.RemoveWorkspaceAt(index);
    } else {
        // A dismissed menu changed nothing, so the repaint below is skipped; the three commands
        // all reach it.
        return;
    }
    Repaint(state);
}

}  // namespace quorl
