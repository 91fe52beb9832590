// The settings controller's switches of the context-menu page: the presets of the hidden own
// commands, the menu kind edited, the two restore buttons and the entry rows, which are the only
// switches of the settings pages that do their work; and the drag that reorders the own commands in
// the page's preview.

#include "app/packs/settings_controller.h"

#include <cmath>

#include "app/shell_menus/context_menu_config.h"
#include "app/shell_menus/context_menu_file.h"
#include "common/data_folder.h"
#include "ui/view_model/own_menu_commands.h"

namespace quorl::app {

namespace {

constexpr int32_t kPresetFirstToggle = 60;
constexpr int32_t kPresetCount = 3;
constexpr int32_t kKindFirstToggle = 64;
constexpr int32_t kKindCount = 3;
constexpr int32_t kRestoreDefaultsToggle = 67;
constexpr int32_t kRestoreOrderToggle = 68;
constexpr int32_t kEntryFirstToggle = 100;
// The own commands shown as buttons on file rows.
constexpr uint32_t kRowButtonCommandBits = (1u << kOwnRowNewTab) | (1u << kOwnRowStar) | (1u << kOwnRowMore);

void ShowShellSection(ContextMenuConfig& config, int32_t section) {
    ContextMenuCategories& c = config.categories;
    switch (section) {
        case kShellSectionOpenWith: c.openWith = true; break;
        case kShellSectionShare: c.share = true; break;
        case kShellSectionExtras: c.wallpaper = c.rotate = c.shortcut = c.systemExtra = true; break;
        case kShellSectionPrint: c.print = true; break;
        default: c.software = true; break;
    }
}

// Flips whether the shell entry shows. Switching it on also lets a handler that was switched off
// as slow be asked again, since the user asked for its entry.
void FlipShellEntry(ContextMenuConfig& config, const ContextMenuSeenItem& item) {
    const bool show = !config.ItemEnabled(item);
    config.items[item.key] = show;
    if (!show) return;
    HandlerTiming& timing = config.handlers[item.key];
    timing.skipped = false;
    timing.slowAnswers = 0;
    ShowShellSection(config, ShellItemCategory(item.type));
}

}  // namespace

bool SettingsSwitchBuilt(int32_t id) {
    return (id >= kPresetFirstToggle && id < kPresetFirstToggle + kPresetCount) ||
           (id >= kKindFirstToggle && id < kKindFirstToggle + kKindCount) || id == kRestoreDefaultsToggle ||
           id == kRestoreOrderToggle || id >= kEntryFirstToggle;
}

MenuToggleOutcome SettingsController::ToggleMenuSetting(ContextMenuConfig& config, int32_t id) {
    return ToggleMenuSetting(config, id, GetUserDataDirectory());
}

MenuToggleOutcome SettingsController::ToggleMenuSetting(ContextMenuConfig& config, int32_t id,
                                                        const std::wstring& data_folder) {
    MenuToggleOutcome outcome;
    if (!SettingsSwitchBuilt(id)) return outcome;
    if (id >= kPresetFirstToggle && id < kPresetFirstToggle + kPresetCount) {
        config.hiddenOwnCommands = OwnMenuPresetMask(static_cast<uint32_t>(id - kPresetFirstToggle));
        outcome.rowButtons = true;
    } else if (id >= kKindFirstToggle && id < kKindFirstToggle + kKindCount) {
        menu_kind = id - kKindFirstToggle;
        outcome.handled = true;
        return outcome;
    } else if (id == kRestoreDefaultsToggle) {
        config.hiddenOwnCommands = 0;
        for (std::vector<uint8_t>& order : config.ownOrders) order.clear();
        outcome.rowButtons = true;
    } else if (id == kRestoreOrderToggle) {
        return SetMenuItemOrder(config, {}, data_folder);
    } else {
        const uint64_t entry = static_cast<uint64_t>(id - kEntryFirstToggle);
        if (entry < config.seen.size()) {
            FlipShellEntry(config, config.seen[static_cast<size_t>(entry)]);
        } else if (entry - config.seen.size() < kOwnMenuCommandCount) {
            const uint32_t bit = 1u << (entry - config.seen.size());
            config.hiddenOwnCommands ^= bit;
            outcome.rowButtons = (bit & kRowButtonCommandBits) != 0;
        } else {
            return outcome;
        }
    }
    outcome.handled = true;
    outcome.changed = true;
    outcome.saved = SaveContextMenuConfig(config, data_folder);
    return outcome;
}

MenuToggleOutcome SettingsController::SetMenuItemOrder(ContextMenuConfig& config, const std::vector<uint8_t>& order,
                                                       const std::wstring& data_folder) {
    const uint32_t kind = menu_kind == 1 ? kOwnMenuBackground : menu_kind == 2 ? kOwnMenuRowButtons : kOwnMenuItem;
    config.SetItemOrder(kind, order);
    MenuToggleOutcome outcome;
    outcome.handled = true;
    outcome.changed = true;
    outcome.saved = SaveContextMenuConfig(config, data_folder);
    outcome.rowButtons = kind == kOwnMenuRowButtons;
    return outcome;
}

MenuToggleOutcome SettingsController::SetMenuItemOrder(ContextMenuConfig& config, const std::vector<uint8_t>& order) {
    return SetMenuItemOrder(config, order, GetUserDataDirectory());
}

void SettingsController::BeginMenuItemDrag(int32_t item, float position, float grab) {
    drag_item = item;
    drag_start = position;
    drag_current = position;
    drag_grab = grab;
    drag_moved = false;
}

bool SettingsController::UpdateMenuItemDrag(float position) {
    if (drag_item < 0) return false;
    // A press that wanders less than 3 pixels is no drag yet.
    if (!drag_moved && std::fabs(position - drag_start) < 3.0f) return false;
    drag_current = position;
    drag_moved = true;
    return true;
}

}  // namespace quorl::app
