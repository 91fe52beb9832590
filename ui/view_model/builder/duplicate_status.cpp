// The duplicate finder's part of the settings page model: the scope and drives, the progress and
// rate lines, the result line and the group rows, which the window caches and rebuilds only for a
// new result or another language.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "app/window/app_state.h"
#include "app/file_tools/duplicate_finder.h"
#include "common/size_and_date_text.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/settings_duplicates_layout.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kTextScopeHint = 1351;
constexpr int32_t kTextDeleteAllExtras = 1358;
constexpr int32_t kTextListing = 1359;
constexpr int32_t kTextComparing = 1360;
constexpr int32_t kTextFileRate = 1361;
constexpr int32_t kTextByteAndFileRate = 1362;
constexpr int32_t kTextGroupHeader = 1363;
constexpr int32_t kTextNoDuplicates = 1364;
constexpr int32_t kTextTruncated = 1366;
constexpr int32_t kTextErrorCode = 1260;

constexpr int32_t kPageDuplicates = 4;
constexpr size_t kShownGroups = 80;
constexpr size_t kShownFiles = 40;
// The indeterminate bar runs through one cycle in 1952 ms.
constexpr uint64_t kBarCycleMs = 1952;

const wchar_t* const kSeparator = L" \u00B7 ";

// Rounds to the nearest whole number, 2.5 to 3. A rate that is not above zero, NaN included, shows
// as 0 and never reaches the unsigned conversion.
std::wstring RoundedRate(double rate) {
    return std::to_wstring(rate > 0.0 ? static_cast<uint64_t>(std::llround(rate)) : 0);
}

// Local time as "2024-03-05 09:07", built the same way in each language. A time that either
// conversion rejects gives an empty string, which the caller has to handle.
std::wstring TimeText(const FILETIME& time) {
    FILETIME local{};
    SYSTEMTIME parts{};
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &parts)) return {};
    wchar_t text[32] = {};
    std::swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u", parts.wYear, parts.wMonth, parts.wDay, parts.wHour,
                  parts.wMinute);
    return text;
}

// Ordinal comparison without regard to case, so "c:\" matches "C:\" whatever the user's locale.
bool SameRoot(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Fills the page from the finder's state in the order drives, start button, progress, rate, result
// and groups. The drive picked at the top feeds both the row selection and the check whether a
// scan can start, so it has to be settled first.
void FillDuplicatesPage(AppState& state, ui::WindowViewModel& vm) {
    const app::DuplicateFinderState& finder = state.duplicates;
    // At most one listing every 2 s, on a worker; this build shows the drives the last one found.
    RefreshDuplicateDrives(state, false);
    const std::vector<index::VolumeInfo>& drives = state.duplicateDrives;
    std::wstring chosen = app::DriveRootFromPath(finder.drive);
    // Without a chosen drive the first listed one that has a root path stands in. This affects
    // only what the page shows; the finder's own drive stays unchanged.
    if (chosen.empty()) {
        for (const index::VolumeInfo& drive : drives) {
            if (drive.rootPath.empty()) continue;
            chosen = app::DriveRootFromPath(drive.rootPath);
            break;
        }
    }
    for (const index::VolumeInfo& drive : drives) {
        if (drive.rootPath.empty()) continue;
        ui::DuplicateDriveRow row;
        // The root "D:\" with the label "Data" gives "D: Data"; without a label just "D:".
        row.label = drive.rootPath.substr(0, 2);
        if (!drive.label.empty()) row.label += L" " + drive.label;
        row.root = app::DriveRootFromPath(drive.rootPath);
        row.selected = SameRoot(row.root, chosen);
        vm.duplicate_drives.push_back(std::move(row));
    }
    // A folder scan can be started whatever the folder field holds. The other scopes need at least
    // one root to scan, so they stay disabled while the drive list yields none.
    vm.duplicate_can_start =
        !(finder.scope != app::kDuplicateScopeFolder &&
          app::DuplicateScanRoots(finder.scope, finder.folder, chosen, drives).empty());
    vm.duplicate_running = finder.running;
    const bool comparing = finder.phase == app::kDuplicatePhaseComparing;
    // A fraction exists only while comparing with a known number of files to compare; until then
    // the bar just moves.
    vm.duplicate_progress_indeterminate = !(comparing && finder.toCompare != 0);
    vm.duplicate_progress =
        finder.toCompare != 0 ? static_cast<float>(static_cast<double>(finder.compared) / static_cast<double>(finder.toCompare))
                              : 0.0f;
    // The position within the current cycle, from 0 up to but not including 1: 976 ms into it
    // gives 0.5. It comes from the system tick count, so no animation state has to be kept between
    // frames.
    vm.duplicate_anim_phase = static_cast<float>(GetTickCount64() % kBarCycleMs) / static_cast<float>(kBarCycleMs);

    std::wstring place = finder.currentPath;
    // A path with a drive letter shrinks to the drive, "D:\Photos\a.jpg" to "D:"; a path of
    // another form, such as a network path, is shown whole.
    if (place.size() > 1 && place[1] == L':') place.resize(2);
    // Until the scan reports a path, a drive scan names its drive; the other scopes fall through
    // to the dash below.
    if (place.empty() && finder.scope == app::kDuplicateScopeDrive) place = finder.drive.substr(0, 2);
    if (comparing && finder.toCompare != 0) {
        vm.duplicate_progress_text = FillText(ui::LocalizedString(kTextComparing),
                                              {FormatCount(finder.compared), FormatCount(finder.toCompare)}, 192);
    } else {
        vm.duplicate_progress_text = FillText(ui::LocalizedString(kTextListing),
                                              {place.empty() ? std::wstring(L"\u2014") : place, FormatCount(finder.filesSeen)},
                                              192);
    }
    if (comparing) {
        wchar_t megabytes[32] = {};
        std::swprintf(megabytes, std::size(megabytes), L"%.1f", finder.byteRate);
        vm.duplicate_rate_text =
            FillText(ui::LocalizedString(kTextByteAndFileRate), {megabytes, RoundedRate(finder.fileRate)}, 128);
    } else {
        vm.duplicate_rate_text = FillText(ui::LocalizedString(kTextFileRate), {RoundedRate(finder.fileRate)}, 128);
    }
    // Later assignments win: an error replaces the truncation text, which replaces the text for no
    // duplicates. A cancelled scan sets no error text of its own, and a run that found groups
    // without error or truncation sets none at all.
    if (!finder.running && finder.finished) {
        if (finder.groups.empty() && finder.error == 0) vm.duplicate_result_text = ui::LocalizedString(kTextNoDuplicates);
        if (finder.truncated) vm.duplicate_result_text = ui::LocalizedString(kTextTruncated);
        if (finder.error != 0 && finder.error != app::kDuplicateScanCancelled) {
            vm.duplicate_result_text = FillText(ui::LocalizedString(kTextErrorCode), {std::to_wstring(finder.error)}, 0);
        }
    }
    const DuplicateGroupCache& cache = state.duplicateGroupCache;
    // The generation tells a new result from the cached one. The language counts as well, because
    // the row headers hold translated text.
    if (!cache.built || cache.generation != finder.generation || cache.language != state.settings.language) {
        RebuildDuplicateGroupCache(state);
    }
    vm.duplicate_groups = state.duplicateGroupCache.rows;
    const uint64_t extras = app::DuplicateExtrasCount(finder);
    // Deleting waits for the scan to end, since the groups may still change while it runs.
    vm.duplicate_can_delete_all = extras != 0 && !finder.running;
    vm.duplicate_delete_all_text = ui::LocalizedString(kTextDeleteAllExtras) + kSeparator + FormatCount(extras);
}

}  // namespace

std::wstring DuplicateSizeText(uint64_t bytes) { return FormatByteSize(bytes, false, kByteSizeSpaced); }

// Builds the rows for at most the first 80 groups and 40 files in each, which bounds the work and
// memory of a large result. The stamps are written at the end, so the next frame finds the cache
// current and skips the rebuild.
void RebuildDuplicateGroupCache(AppState& state) {
    const app::DuplicateFinderState& finder = state.duplicates;
    DuplicateGroupCache& cache = state.duplicateGroupCache;
    cache.rows.clear();
    cache.rows.reserve(std::min(finder.groups.size(), kShownGroups));
    for (size_t g = 0; g < finder.groups.size() && g < kShownGroups; ++g) {
        const app::DuplicateGroup& group = finder.groups[g];
        ui::DuplicateGroupRow row;
        // Counts the files of the whole group: one of 100 files says 100 above its 40 rows.
        row.header = FillText(ui::LocalizedString(kTextGroupHeader),
                              {DuplicateSizeText(group.size), std::to_wstring(group.files.size())}, 128);
        row.files.reserve(std::min(group.files.size(), kShownFiles));
        for (size_t f = 0; f < group.files.size() && f < kShownFiles; ++f) {
            const app::DuplicateFile& file = group.files[f];
            ui::DuplicateFileRow file_row;
            file_row.title = file.display_path.empty() ? file.path : file.display_path;
            file_row.path = file.path;
            const std::wstring time = TimeText(file.time);
            // A time that cannot be shown leaves the path alone rather than a dangling separator.
            file_row.detail = time.empty() ? file.path : file.path + kSeparator + time;
            // `keep` is an index into group.files, so the rows must follow the order of that list.
            file_row.keep = f == group.keep;
            row.files.push_back(std::move(file_row));
        }
        cache.rows.push_back(std::move(row));
    }
    cache.generation = finder.generation;
    cache.language = state.settings.language;
    cache.built = true;
}

// The page reads the finder's scope through the frame record's own numbers, which are copied as
// they are.
static_assert(ui::kDuplicateScopeFolder == app::kDuplicateScopeFolder &&
              ui::kDuplicateScopeDrive == app::kDuplicateScopeDrive &&
              ui::kDuplicateScopeAllDisks == app::kDuplicateScopeAllDisks);

// The scan options are filled for every settings page, the rest only for the page on show, because
// that part refreshes the drives and may rebuild the group rows.
void FillDuplicateSettings(AppState& state, ui::WindowViewModel& vm) {
    const app::DuplicateFinderState& finder = state.duplicates;
    vm.duplicate_scan_scope = finder.scope;
    vm.duplicate_scan_folder = finder.folder;
    // The bounds are inclusive: 1024 bytes is class 0, 1025 to 1048576 bytes is class 1, and
    // anything larger is class 2.
    vm.duplicate_min_size_class = finder.minimumSize <= 1024 ? 0 : (finder.minimumSize <= 1048576 ? 1 : 2);
    vm.duplicate_scan_running = finder.running;
    vm.duplicate_scope_hint = ui::LocalizedString(kTextScopeHint);
    if (vm.settings_page == kPageDuplicates) FillDuplicatesPage(state, vm);
}

}  // namespace quorl
