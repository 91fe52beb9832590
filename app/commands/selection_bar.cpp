/*
 * Turns the item menu's entries into the short row of command buttons for a selection, and carries
 * out clicks on that row. BuildSelectionCommands filters, sorts and cuts the entries and keeps the
 * result in one cache shared by the whole process. A click carries just a slot index, so
 * RunSelectionBarButton asks for the same list again to learn which command the slot holds. Clicks
 * on the pinned toolbar row take their own path through HandleSelectionBarClick and never touch
 * the cache.
 */
#include "app/commands/selection_bar.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/commands/item_menu_items.h"
#include "app/commands/context_menus.h"
#include "app/commands/menu_commands.h"
#include "app/commands/toolbar_commands.h"
#include "app/places/window_ops/quick_access_pins.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "ui/popups/window_ops/toolbar_apps.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/toolbar_layout.h"
#include "ui/view_model/own_menu_commands.h"

namespace quorl {

namespace {

// The position in this table is the rank: 3902 has rank 0 and 175 rank 3. An id that is not listed
// ranks 21, behind all listed ones.
constexpr std::array<int32_t, 21> kSelectionBarOrder = {3902, 3900, 3901, 175, 3903, 3904, 173, 3910, 3911, 183, 63,
                                                        9,    15,   14,   178, 179,  7,    8,   180,  57,   58};

// Commands of the item menu that are no own menu commands but act on the selection.
bool IsSelectionOnlyCommand(int32_t id) {
    return id == 14 || id == 173 || id == 175 || id == 183 || (id >= 3900 && id <= 3904) || id == 3910 ||
           id == 3911;
}

// A command pinned to the toolbar is already one click away there.
bool PinnedToToolbar(int32_t id, uint32_t pins) {
    // Each pair ties a bit of `pins` to a menu id. With pins = 6, bits 1 and 2 are set, so ids 9
    // and 8 are left out while 7 may still appear.
    static constexpr std::pair<uint32_t, int32_t> kPins[] = {{1u << 0, 12}, {1u << 1, 9}, {1u << 2, 8},
                                                             {1u << 3, 7},  {1u << 4, 10}};
    for (const auto& [bit, pinned] : kPins) {
        if ((pins & bit) != 0 && id == pinned) return true;
    }
    return false;
}

bool BecomesButton(const ui::FluentMenuItem& entry, uint32_t pins) {
    // A button has one glyph and one command, so an entry that opens something further or has no
    // icon cannot be shown as one.
    if (!entry.enabled || entry.id == 0 || !entry.submenu.empty() || !entry.buttons.empty() || entry.icon.empty()) {
        return false;
    }
    const int32_t id = static_cast<int32_t>(entry.id);
    // `own` is numbered separately from the menu ids: the 8 and 9 tested below are not the menu
    // ids 8 and 9 of the order table.
    const uint8_t own = app::OwnCommandOfMenuId(id);
    // Selecting and undoing act on the folder, not on the selected items.
    if (own == 8 || own == 9) return false;
    if (own == app::kNoOwnMenuCommand && !IsSelectionOnlyCommand(id)) return false;
    return !PinnedToToolbar(id, pins);
}

std::wstring ButtonLabel(const ui::FluentMenuItem& entry) {
    std::wstring label = entry.label;
    // A button runs its command at once, so the mark of an entry that asks first goes.
    if (label.ends_with(L"...")) {
        // Three dots are three characters, the single ellipsis character is one. The mark goes
        // before the detail is added, so "Rename..." with the detail "F2" becomes "Rename (F2)".
        label.resize(label.size() - 3);
    } else if (label.ends_with(L"\u2026")) {
        label.pop_back();
    }
    if (!entry.detail.empty()) label += L" (" + entry.detail + L")";
    return label;
}

// What the last list was built from. The window is only compared, never followed.
struct SelectionBarKeys {
    const AppState* window = nullptr;
    const app::Tab* tab = nullptr;
    // Compared along with the pointer, since a new tab can be given the address of a freed one.
    uint64_t tab_serial = 0;
    std::wstring location;
    // A selection keeps its generation until it changes, so an equal generation of the same pane
    // and listing spares building the sorted row list every frame.
    uint64_t selection_generation = 0;
    uint64_t row_count = 0;
    std::vector<int32_t> rows;
    // Bare addresses for comparison; the cache does not keep the listing or the results alive.
    const void* listing = nullptr;
    const void* content_results = nullptr;
    uint32_t hidden_own_commands = 0;
    std::vector<uint8_t> item_order;
    uint32_t toolbar_pins = 0;
    ui::UiLanguage language{};
    // The Quick access pin button turns into the unpin button when the folders are pinned.
    std::vector<std::wstring> quick_access;
};

struct SelectionBarCache {
    bool filled = false;
    SelectionBarKeys keys;
    std::vector<SelectionBarButton> buttons;
};

// There is one entry for all windows and panes, so a list built for another pane replaces this
// one. It has no lock and relies on being used from the UI thread.
SelectionBarCache& TheSelectionBarCache() {
    static SelectionBarCache cache;
    return cache;
}

// The keys other than the selected rows; true when every one is as stored.
bool SameFrameKeys(const SelectionBarKeys& keys, const AppState& state, const app::Tab& tab) {
    // Pointers and numbers come first and strings and vectors last, so most mismatches are found
    // before the costlier comparisons. The selection itself is left to the caller, which has two
    // ways to compare it.
    return keys.window == &state && keys.tab == &tab && keys.tab_serial == tab.serial &&
           keys.listing == tab.listing.get() && keys.content_results == tab.content_results.get() &&
           keys.row_count == tab.RowCount() && keys.toolbar_pins == state.settings.toolbar_pins &&
           keys.hidden_own_commands == state.contextMenuConfig.hiddenOwnCommands &&
           keys.language == ui::CurrentUiLanguage() && keys.location == tab.path &&
           keys.item_order == state.contextMenuConfig.ownOrders[0] &&
           keys.quick_access == state.places.quick_access_paths;
}

// The left-bottom corner of slot `index` of the bar as the renderer lays it out now, in screen
// coordinates.
POINT SelectionBarAnchor(AppState& state, const app::Tab& tab, int32_t index) {
    ui::MainRenderer& renderer = state.renderer;
    const float width = static_cast<float>(state.compositor.width);
    // The threshold grows with the scale: at 1.5 it is 900, so a width of 1200 with a sidebar of
    // 330 leaves 870 and counts as compact.
    const bool compact = width - renderer.SidebarWidth(width) < 600.0f * renderer.scale;
    ui::ToolbarLayout toolbar;
    renderer.LayoutToolbar(toolbar, width, renderer.NewButtonWidth(compact), tab.filter_box_progress);
    ui::SelectionBarLayout bar;
    renderer.LayoutSelectionBar(bar, toolbar, width, tab.SelectedCount(),
                                static_cast<int32_t>(BuildSelectionCommands(state).size()));
    // The clamp keeps a larger index on the close button's slot instead of reading past it.
    const D2D1_RECT_F& slot =
        bar[ui::SelectionBarLayout::kFirstCommand + static_cast<size_t>(std::min(index, kSelectionBarClose))];
    POINT point{static_cast<LONG>(slot.left), static_cast<LONG>(slot.bottom)};
    if (state.hwnd != nullptr) ClientToScreen(state.hwnd, &point);
    return point;
}

}  // namespace

int32_t SelectionBarRank(int32_t id) {
    // A failed search returns end(), whose distance from the start is the table's size; that is
    // how an unlisted id gets its rank.
    const auto found = std::find(kSelectionBarOrder.begin(), kSelectionBarOrder.end(), id);
    return static_cast<int32_t>(found - kSelectionBarOrder.begin());
}

std::vector<SelectionBarButton> SelectionBarButtonsFromEntries(const std::vector<ui::FluentMenuItem>& entries,
                                                               uint32_t toolbar_pins) {
    std::vector<SelectionBarButton> buttons;
    for (const ui::FluentMenuItem& entry : entries) {
        if (!BecomesButton(entry, toolbar_pins)) continue;
        SelectionBarButton button;
        button.command_id = static_cast<int32_t>(entry.id);
        button.glyph = entry.icon;
        button.label = ButtonLabel(entry);
        button.enabled = true;
        buttons.push_back(std::move(button));
    }
    // Unlisted commands all share one rank, so the sort has to be stable to keep them in menu
    // order.
    std::stable_sort(buttons.begin(), buttons.end(), [](const SelectionBarButton& a, const SelectionBarButton& b) {
        return SelectionBarRank(a.command_id) < SelectionBarRank(b.command_id);
    });
    // Cut after sorting, so that the buttons dropped are those of the lowest priority and not
    // simply the last in the menu.
    if (buttons.size() > kSelectionBarCommandLimit) buttons.resize(kSelectionBarCommandLimit);
    return buttons;
}

std::vector<SelectionBarButton> BuildSelectionCommands(const AppState& state) {
    const app::Tab* tab = state.activePane;
    if (tab == nullptr || tab->SelectedCount() <= 0) return {};
    SelectionBarCache& cache = TheSelectionBarCache();
    const bool frame_keys = cache.filled && SameFrameKeys(cache.keys, state, *tab);
    // The cheapest way out: with an equal generation the selected rows are not even collected.
    if (frame_keys && cache.keys.selection_generation == tab->selection_generation) return cache.buttons;
    std::vector<int32_t> rows = tab->SelectedRows();
    if (frame_keys && rows == cache.keys.rows) {
        // The generation moved on but the same rows are selected, as after deselecting and
        // reselecting one. Storing the new generation lets the next call leave by the shorter way
        // above.
        cache.keys.selection_generation = tab->selection_generation;
        return cache.buttons;
    }

    // From here on the list is rebuilt. Each field that SameFrameKeys compares must be stored here
    // too, or the cache would never match again or would match wrongly.
    SelectionBarKeys& keys = cache.keys;
    keys.window = &state;
    keys.tab = tab;
    keys.tab_serial = tab->serial;
    keys.location = tab->path;
    keys.selection_generation = tab->selection_generation;
    keys.row_count = tab->RowCount();
    keys.rows = std::move(rows);
    keys.listing = tab->listing.get();
    keys.content_results = tab->content_results.get();
    keys.hidden_own_commands = state.contextMenuConfig.hiddenOwnCommands;
    keys.item_order = state.contextMenuConfig.ownOrders[0];
    keys.toolbar_pins = state.settings.toolbar_pins;
    keys.language = ui::CurrentUiLanguage();
    keys.quick_access = state.places.quick_access_paths;
    cache.buttons = SelectionBarButtonsFromEntries(BuildItemMenuItems(state, false, std::wstring()),
                                                   state.settings.toolbar_pins);
    cache.filled = true;
    return cache.buttons;
}

void RunSelectionBarButton(AppState& state, int32_t index) {
    app::Tab* tab = state.activePane;
    if (tab == nullptr || tab->SelectedCount() <= 0 || index < 0) return;
    // Slots 6 and 7 have fixed meanings however many command buttons there are, so they are
    // handled before the index is looked up in the list.
    if (index == kSelectionBarClose) {
        tab->ClearSelection();
        // A row pressed before the click would otherwise select itself at its release.
        state.pointer.row.deferredRow = -1;
        state.pointer.row.deferredToggle = false;
        if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
        return;
    }
    if (index > kSelectionBarClose) return;
    if (index == kSelectionBarMore) {
        ShowItemContextMenu(state, SelectionBarAnchor(state, *tab, index), true);
        return;
    }
    const std::vector<SelectionBarButton> buttons = BuildSelectionCommands(state);
    // The bar can hold fewer than six commands: with three buttons, index 4 names none and does
    // nothing.
    if (static_cast<size_t>(index) >= buttons.size()) return;
    const int32_t id = buttons[static_cast<size_t>(index)].command_id;
    // Pinning gets the first chance at the command and ends the click when it reports it handled;
    // otherwise the command is dispatched like any menu command.
    if (id > 0 && HandleQuickAccessPin(state, static_cast<uint32_t>(id), PinnableFolderPaths(tab, false))) return;
    DispatchMenuCommand(state, id);
}

void HandleSelectionBarClick(AppState& state, bool pinned_row, int32_t index) {
    if (!pinned_row) {
        RunSelectionBarButton(state, index);
        return;
    }
    if (index < 0) return;
    const std::vector<ui::CommandEntry> commands = ToolbarOptionalButtons(state);
    if (static_cast<size_t>(index) < commands.size()) {
        const ui::CommandEntry& entry = commands[static_cast<size_t>(index)];
        // A disabled command still uses up the click, so it does not fall through to the
        // applications.
        if (entry.enabled) DispatchMenuCommand(state, entry.command_id);
        return;
    }
    // Applications are numbered after the commands: with five commands, index 7 is application 2.
    const size_t app = static_cast<size_t>(index) - commands.size();
    if (app < state.settings.toolbar_apps.size()) OpenSelectionWithToolbarApp(state, static_cast<int32_t>(app));
}

}  // namespace quorl
