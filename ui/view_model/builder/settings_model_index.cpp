// The index part of the settings page model: the index service, its volumes and exclusions, the
// network roots and the about page's lines, with the samples of the index page in test runs.

#include <windows.h>

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/file_tools/duplicate_finder.h"
#include "app/packs/settings_controller.h"
#include "common/fill_text.h"
#include "core/about.h"
#include "core/chinese_text.h"
#include "core/ui_language.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kTextMovingIndex = 1442;
constexpr int32_t kTextLocalDisk = 1054;
constexpr int32_t kTextItems = 1102;
constexpr int32_t kTextRemovableDrive = 1279;
constexpr int32_t kTextFixedDrive = 1280;

constexpr int32_t kPageIndex = 1;
constexpr int32_t kPageAbout = 3;

// The groups of the built-in exclusions and their bits, and the groups a test run shows.
constexpr const wchar_t* kExclusionGroups[] = {L"windows", L"temp", L"old", L"programdata", L"node_modules"};
// The sum is 23, which selects windows, temp, old and node_modules and leaves out programdata,
// whose bit is 8.
constexpr uint32_t kTestExclusionGroups = 1 | 2 | 4 | 16;

constexpr wchar_t kTestIndexPath[] = L"C:\\ProgramData\\Quorl\\Index";
constexpr wchar_t kTestNetworkPath[] = L"\\\\nas\\team\\\u9879\u76EE\u8D44\u6599";
constexpr wchar_t kTestNetworkState[] = L"\u5DF2\u540C\u6B65 \u00B7 128,420 \u9879";

// A test variable of at most `capacity - 1` characters; empty when missing or longer.
std::wstring TestVariable(const wchar_t* name, DWORD capacity) {
    std::wstring value(capacity, L'\0');
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed, which is at least the capacity. That is why one comparison
    // rejects values that are too long.
    const DWORD length = GetEnvironmentVariableW(name, value.data(), capacity);
    if (length == 0 || length >= capacity) return {};
    value.resize(length);
    return value;
}

ui::IndexVolumeRow VolumeRow(const index::VolumeInfo& volume, const app::SettingsController& controller,
                             bool connected) {
    ui::IndexVolumeRow row;
    row.volume_key = volume.key;
    row.label = volume.label.empty() ? ui::LocalizedString(kTextLocalDisk) : volume.label;
    // Only the first two characters of the root are shown, so "D:\" adds " (D:)" to the label.
    if (!volume.rootPath.empty()) row.label += L" (" + volume.rootPath.substr(0, 2) + L")";
    const wchar_t* const separator = L" \u00B7 ";
    row.detail_text = (volume.fileSystem.empty() ? std::wstring(L"NTFS") : volume.fileSystem) + separator +
                      ui::LocalizedString(volume.kind == index::kVolumeRemovable ? kTextRemovableDrive : kTextFixedDrive);
    // Files and folders are counted together, and a total of zero leaves the item count out of the
    // line altogether.
    const uint64_t items = volume.fileCount + volume.folderCount;
    if (items != 0) {
        row.detail_text += separator + FillText(ui::LocalizedString(kTextItems), {std::to_wstring(items)}, 64);
    }
    // The code keeps the state text as the volume reports it, while state_text holds its
    // translation for display.
    row.state_code = volume.stateText;
    row.state_text = ui::TranslateChineseMessage(volume.stateText);
    row.enabled = (volume.flags & index::kVolumeIndexEnabled) != 0;
    // Without a connection no volume is marked as NTFS, whatever its flags say, although the
    // detail text may still name that file system.
    row.ntfs = connected && (volume.flags & index::kVolumeNtfs) != 0;
    row.pending = controller.IsVolumePending(volume.key);
    row.state = volume.state;
    return row;
}

void FillExclusions(const AppState& state, ui::WindowViewModel& vm, bool test) {
    bool on = false;
    std::vector<std::wstring> groups;
    vm.system_exclusions_reported = state.indexClient.SystemExclusions(on, groups);
    vm.system_exclusions_on = vm.system_exclusions_reported && on;
    for (const std::wstring& group : groups) {
        for (uint32_t bit = 0; bit < std::size(kExclusionGroups); ++bit) {
            // Each name sets the bit of its position in the table: "temp" and "node_modules" give
            // 2 + 16 = 18. A name missing from the table is ignored. Bits are only added, so the
            // mask must be zero on entry.
            if (group == kExclusionGroups[bit]) vm.system_exclusion_groups |= 1u << bit;
        }
    }
    vm.system_exclusions_expanded = state.settingsController.system_exclusions_expanded;
    if (!test || vm.settings_page != kPageIndex) return;
    const std::wstring expanded = TestVariable(L"QUORL_SHOT_SYSTEM_EXPANDED", 4);
    const bool expand = !expanded.empty() && expanded[0] == L'1';
    // The sample replaces the reported exclusions when there are none, or when the variable starts
    // with "1". In the second case it wins even over a real report and also opens the list.
    if (!vm.system_exclusions_reported || expand) {
        vm.system_exclusions_reported = true;
        vm.system_exclusions_on = true;
        vm.system_exclusion_groups = kTestExclusionGroups;
        vm.system_exclusions_expanded = expand;
    }
}

}  // namespace

void FillIndexSettings(AppState& state, ui::WindowViewModel& vm) {
    const app::SettingsController& controller = state.settingsController;
    const bool test = SettingsTestMode(state);
    // The model receives the address of the window's own object, so it must not be used after the
    // window state is gone.
    vm.motion = &state.motion;
    vm.index_service_connected = state.indexClient.connected.load() != 0 && state.indexClient.HasConfiguration();
    vm.index_service_installed = controller.index_service_installed;
    vm.index_status_text = ui::TranslateChineseMessage(state.indexClient.StatusText());
    vm.index_migrating = controller.IndexMigrating() || (test && TestVariable(L"QUORL_TEST_INDEX_MIGRATING", 8) == L"1");
    // Overrides the client's status text, so it must follow the line that fills it.
    if (vm.index_migrating) vm.index_status_text = ui::LocalizedString(kTextMovingIndex);
    // Relies on the caller having set settings_page already; the about lines are built for that
    // page alone.
    if (vm.settings_page == kPageAbout) {
        vm.about_lines = AboutText(vm.index_service_connected, vm.index_service_installed,
                                   state.dpiScale > 0.0f ? state.dpiScale : 1.0f);
        vm.release_notes = &ReleaseNotes();
        vm.about_expanded_item = state.aboutExpandedItem;
    }
    vm.index_path = state.indexClient.IndexPath();
    vm.index_move_message = ui::TranslateChineseMessage(controller.index_move_message);
    vm.index_excluded_paths = state.indexClient.ExcludedPaths();
    FillExclusions(state, vm, test);

    std::vector<index::VolumeInfo> volumes = state.indexClient.Volumes();
    if (test && vm.settings_page == kPageIndex && volumes.empty()) {
        // The local drives stand in for a host that reported none. Listing them asks every drive
        // for its volume information, so the listing runs on a worker and this build shows what
        // the last one delivered.
        RefreshDuplicateDrives(state, false);
        volumes = state.duplicateDrives;
        // Changed before the rows are built, because VolumeRow takes the connection into account
        // for its NTFS mark.
        vm.index_service_connected = !vm.index_service_installed;
        vm.index_path = kTestIndexPath;
    }
    vm.index_volumes.reserve(volumes.size());
    for (const index::VolumeInfo& volume : volumes) {
        // Rows are appended without clearing the list, here and for the network roots, so the
        // model must arrive with both lists empty.
        vm.index_volumes.push_back(VolumeRow(volume, controller, vm.index_service_connected));
    }

    const std::vector<index::NetworkIndexRoot> roots = state.networkIndex.Roots();
    for (const index::NetworkIndexRoot& root : roots) {
        ui::NetworkRootRow row;
        row.path = root.path;
        row.name = ui::TranslateChineseMessage(root.name);
        row.state_text = ui::TranslateChineseMessage(root.stateText);
        // The two lowest bits are separate flags: a value of 2 sets only the second, and 3 sets
        // both.
        row.state_flag_0 = (root.stateFlags & 1u) != 0;
        row.state_flag_1 = (root.stateFlags & 2u) != 0;
        vm.network_roots.push_back(std::move(row));
    }
    // Tests the roots the index returned, so the sample row appears only when there is no real
    // one. Its name stays empty.
    if (test && vm.settings_page == kPageIndex && roots.empty()) {
        ui::NetworkRootRow row;
        row.path = kTestNetworkPath;
        row.state_text = ui::TranslateChineseMessage(kTestNetworkState);
        row.state_flag_0 = true;
        vm.network_roots.push_back(std::move(row));
    }
}

}  // namespace quorl
