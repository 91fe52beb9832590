// The menu and pack parts of the settings page model: the packs page's state and the codec
// extensions, the system context-menu page's snapshot, and the context-menu page's entries.

#include <windows.h>

#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/shell_menus/context_menu_config.h"
#include "ui/view_model/own_menu_commands.h"
#include "app/packs/settings_controller.h"
#include "app/integration/system_ctx_model.h"
#include "core/ui_language.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/preview/system_extensions.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

// Lies outside the categories 0 to 4 whose shown switches FillContextMenuSettings copies.
constexpr int32_t kOwnCommandCategory = 5;

// The packs' state with every pack installing at the test's progress.
void ApplyTestPackProgress(app::PackPageState& packs) {
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TEST_PACK_PROGRESS", value, 8);
    if (length == 0 || length >= 8) return;
    // The variable is a percentage: "45" becomes 0.45, and text that does not begin with a number
    // becomes 0.
    const float progress = static_cast<float>(std::wcstol(value, nullptr, 10)) / 100.0f;
    for (app::PackStatus& pack : packs.packs) {
        pack.installing = true;
        pack.progress = progress;
    }
}

int32_t ShotContextTab(AppState& state) {
    SharedAppState& shared = state.shared;
    // The variable is read once for the shared state, so a change to it during the run has no
    // effect.
    std::call_once(shared.shotContextTabOnce, [&shared]() {
        wchar_t value[4] = {};
        const DWORD length = GetEnvironmentVariableW(L"QUORL_SHOT_CONTEXT_TAB", value, 4);
        // A missing variable gives length 0 and one that is too long is cut to 4. Neither is 1, so
        // the parser answers -1 for both.
        shared.shotContextTab = ParseShotContextTab(value, length < 4 ? length : 4);
    });
    return shared.shotContextTab;
}

}  // namespace

// Accepts exactly one digit from 0 to 2: "2" gives 2, while "3" and "12" give -1, which callers
// read as no choice.
int32_t ParseShotContextTab(const wchar_t* value, uint32_t length) {
    if (value == nullptr || length != 1 || value[0] < L'0' || value[0] > L'2') return -1;
    return value[0] - L'0';
}

// Reads an entry index with an optional position after a comma: "3,120.5" gives index 3 and x
// 120.5. "3" and "3,abc" give the index alone. When the text does not start with a digit it
// returns false and leaves index and x untouched, but has_x is cleared in every case.
bool ParseShotMenuDrag(const wchar_t* value, int32_t* index, float* x, bool* has_x) {
    *has_x = false;
    if (value == nullptr || value[0] < L'0' || value[0] > L'9') return false;
    int64_t number = 0;
    size_t i = 0;
    while (value[i] >= L'0' && value[i] <= L'9') {
        // Digits are taken in only while the number is below 100,000,000, so it ends at
        // 999,999,999 at most and fits an int32_t. Further digits are skipped: "12345678901" gives
        // 123456789.
        if (number < 100000000) number = number * 10 + (value[i] - L'0');
        ++i;
    }
    *index = static_cast<int32_t>(number);
    if (value[i] == L',') {
        wchar_t* end = nullptr;
        const float parsed = std::wcstof(value + i + 1, &end);
        // wcstof leaves end at its starting point when it finds no number, which tells a missing
        // position from a real 0.
        if (end != value + i + 1) {
            *x = parsed;
            *has_x = true;
        }
    }
    return true;
}

void ApplyShotMenuDrag(const AppState& state, ui::WindowViewModel& vm) {
    // Requires both a test instance and a screenshot launch; otherwise the drag fields stay as
    // they are.
    if (!state.testInstance || !state.launch.shot) return;
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_SHOT_MENU_DRAG", value, 32);
    if (length == 0 || length >= 32) return;
    int32_t index = -1;
    float x = 0.0f;
    bool has_x = false;
    if (!ParseShotMenuDrag(value, &index, &x, &has_x)) return;
    // FillContextMenuSettings writes the same drag fields for a real drag, so whichever of the two
    // runs later decides what is shown.
    vm.drag_entry_index = index;
    if (has_x) vm.drag_x = x;
}

void FillPackSettings(AppState& state, ui::WindowViewModel& vm) {
    vm.system_extensions = ui::QuerySystemExtensions(false, state.hwnd, AppMessage::SettingsSnapshotReady);
    app::PackPageState packs = state.settingsController.PackPageState(state.hwnd, GetTickCount64());
    // Changes the local copy only, so the controller's own pack state keeps its real progress.
    if (SettingsTestMode(state)) ApplyTestPackProgress(packs);
    // The packs are found by position, so this order must match the controller's: media, image,
    // raw, archive.
    const app::PackStatus& media = packs.packs[0];
    const app::PackStatus& image = packs.packs[1];
    const app::PackStatus& raw = packs.packs[2];
    const app::PackStatus& archive = packs.packs[3];
    vm.media_engine_state = static_cast<uint32_t>(packs.media_source);
    vm.ffmpeg_enabled = media.enabled;
    vm.ffmpeg_use_custom = packs.use_custom_ffmpeg;
    vm.remove_on_uninstall = packs.remove_on_uninstall;
    vm.auto_update_packs = packs.auto_update;
    vm.installed_pack_count = static_cast<uint32_t>(packs.installed_count);
    // The published flags do not follow the pack positions: 0 and 1 both belong to media, 2 to raw
    // and 3 to archive, and the image pack has none here.
    vm.media_flag_a = packs.published[0];
    vm.media_flag_b = packs.published[1];
    vm.media_pack_present = media.found;
    vm.packs_folder_bytes = packs.packs_size;
    vm.media_pack_path = media.program_path;
    vm.ffmpeg_custom_path = packs.custom_ffmpeg_path;
    vm.system_ffmpeg_path = packs.system_ffmpeg_path;
    vm.packs_folder = packs.packs_folder;
    vm.media_message = media.message;
    vm.media_installing = media.installing;
    vm.media_progress = media.progress;
    vm.media_status_text = media.version;
    vm.image_pack_present = image.found;
    vm.images_enabled = image.enabled;
    vm.image_installing = image.installing;
    vm.image_progress = image.progress;
    vm.image_pack_path = image.program_path;
    vm.image_message = image.message;
    vm.image_status_text = image.version;
    vm.raw_pack_present = raw.found;
    vm.raw_enabled = raw.enabled;
    vm.raw_installing = raw.installing;
    vm.raw_flag = packs.published[2];
    vm.raw_progress = raw.progress;
    vm.raw_pack_path = raw.program_path;
    vm.raw_message = raw.message;
    vm.raw_status_text = raw.version;
    vm.archive_pack_present = archive.found;
    vm.archive_enabled = archive.enabled;
    vm.archive_installing = archive.installing;
    vm.archive_flag = packs.published[3];
    vm.archive_progress = archive.progress;
    vm.archive_pack_path = archive.program_path;
    vm.archive_message = archive.message;
    vm.archive_status_text = archive.version;
}

void FillSystemMenuSettings(AppState& state, ui::WindowViewModel& vm) {
    // Holding the shared pointer keeps the model alive until the rows are built.
    const std::shared_ptr<app::SystemCtxModel> model = state.settingsController.SystemCtxModel();
    model->SetOwnerWindow(state.hwnd);
    // Starts the model's scan on its worker the first time; later builds copy what it published.
    model->Refresh();
    const app::ContextMenuConfig& config = state.contextMenuConfig;
    const app::ShellMenuModel& menus = state.shared.shellMenuModel;
    // Handed over as references: on most frames nothing changed and nothing is copied.
    const std::vector<app::ShellMenuHandler>& known = menus.HandlerKeys();
    // Runs parallel to the handler list: slow[i] belongs to known[i], so both must keep the same
    // length and order.
    std::vector<bool> slow(known.size());
    std::wstring key;
    for (size_t i = 0; i < known.size(); ++i) {
        // Writes into one string that is reused for all handlers, which saves an allocation for
        // most of them.
        app::ContextMenuHandlerKeyInto(known[i].key, key);
        slow[i] = config.ItemSlowDisabled(key);
    }
    model->SetHandlerInfo(known, slow);
    model->SetHandlerTable(menus.HandlerTable());
    model->SetHiddenKeys(config.HiddenKeyRefs());
    // Comes last because the rows are built from the model, which by now has the handlers, their
    // slow marks and the hidden keys of this build.
    vm.system_menu_rows = app::BuildSystemCtxRows(*model);
}

void FillContextMenuSettings(AppState& state, ui::WindowViewModel& vm) {
    const app::ContextMenuConfig& config = state.contextMenuConfig;
    const app::SettingsController& controller = state.settingsController;
    for (int32_t section = 0; section < 5; ++section) vm.menu_category_shown[section] = config.CategoryShown(section);
    vm.context_menu_entries.clear();
    // Makes room for both groups at once: the seen shell items, then the program's own commands.
    vm.context_menu_entries.reserve(config.seen.size() + app::kOwnMenuCommandCount);
    for (const app::ContextMenuSeenItem& item : config.seen) {
        ui::ContextMenuEntryRow row;
        row.key = item.key;
        // Every compress-to and add-to-archive item stands under this one entry, whatever the
        // text it was first met with.
        row.label = item.key == L"v:compress-to" ? std::wstring(ui::LocalizeChineseLiteral(L"\u538B\u7F29\u4E3A\u2026"))
                                                 : item.text;
        row.category = app::ShellItemCategory(item.type);
        row.enabled = config.ItemEnabled(item);
        row.slow_disabled = config.ItemSlowDisabled(item.key);
        vm.context_menu_entries.push_back(std::move(row));
    }
    // Taken before the own commands are appended, so it marks the border between the groups. With
    // 12 seen items, rows 0 to 11 are shell items and own command 0 is row 12.
    vm.shell_entry_count = vm.context_menu_entries.size();
    vm.own_items_disabled_mask = config.hiddenOwnCommands;
    vm.context_menu_tab = controller.menu_kind;
    if (SettingsTestMode(state)) {
        const int32_t tab = ShotContextTab(state);
        // A valid test choice replaces the controller's tab; -1 leaves that tab in place.
        if (tab >= 0) vm.context_menu_tab = tab;
    }
    vm.own_order_item = config.ItemOrder(0);
    vm.own_order_background = config.ItemOrder(1);
    vm.own_order_row_buttons = config.ItemOrder(2);
    // A press that has not moved yet is not shown as a drag. Without a drag the three fields are
    // left unchanged.
    if (controller.drag_item >= 0 && controller.drag_moved) {
        vm.drag_entry_index = controller.drag_item;
        vm.drag_x = controller.drag_current;
        vm.drag_y = controller.drag_grab;
    }
    for (uint32_t command = 0; command < app::kOwnMenuCommandCount; ++command) {
        ui::ContextMenuEntryRow row;
        row.key = std::wstring(app::OwnMenuItemKey(command));
        row.label = app::OwnMenuItemLabel(command);
        row.category = kOwnCommandCategory;
        // A set bit means hidden, so the test is inverted: a mask of 5 turns off commands 0 and 2.
        // One bit per command limits the mask to 32 commands.
        row.enabled = (config.hiddenOwnCommands & (1u << command)) == 0;
        vm.context_menu_entries.push_back(std::move(row));
    }
}

}  // namespace quorl
