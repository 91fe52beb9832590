#include "app/panes/window_ops/folder_compare.h"

#include <windows.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/file_time.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/pane_layout.h"
#include "app/window/window_repaint.h"

namespace quorl {

namespace {

// Modified times within two seconds (in 100-nanosecond units) count as the same: copies to and from
// FAT volumes keep times to two seconds only.
constexpr uint64_t kModifiedTolerance = 20'000'000;

// Bits of the visibility key that a result was computed under.
constexpr int32_t kKeyFirstHidden = 1;
constexpr int32_t kKeyFirstProtected = 2;
constexpr int32_t kKeySecondHidden = 4;
constexpr int32_t kKeySecondProtected = 8;

// The two panes to compare: the tree shows exactly two and both exist.
bool ShowsTwoPanes(const std::vector<app::Pane*>& panes) {
    return panes.size() == 2 && panes[0] != nullptr && panes[1] != nullptr;
}

// A pane whose rows are the entries of a file-system folder.
bool ShowsComparableFolder(const app::Pane& pane) {
    return pane.listing && !pane.content_results && !pane.path.empty() && !pane.path.starts_with(L"quorl:");
}

// The name as the matching sees it. The whole name goes through the system's lower-casing, so
// letters beyond ASCII match as the file system matches them.
void LowerName(const std::wstring& name, std::wstring& lowered) {
    lowered.assign(name);
    if (!lowered.empty()) CharLowerBuffW(lowered.data(), static_cast<DWORD>(lowered.size()));
}

// The marks of two files of the same name. The difference of the times is taken only in the
// direction in which it is positive, so that times near the top of the range cannot wrap around
// and make a file two seconds older look much newer.
std::pair<uint8_t, uint8_t> CompareFiles(const fs::DirEntry& first, const fs::DirEntry& second) {
    const uint64_t m1 = FileTimeValue(first.modified);
    const uint64_t m2 = FileTimeValue(second.modified);
    if (m1 > m2 && m1 - m2 > kModifiedTolerance) return {app::kCompareNewer, app::kCompareOlder};
    if (m2 > m1 && m2 - m1 > kModifiedTolerance) return {app::kCompareOlder, app::kCompareNewer};
    if (first.size == second.size) return {app::kCompareSame, app::kCompareSame};
    return {app::kCompareDifferent, app::kCompareDifferent};
}

std::array<int32_t, 5> CountVisible(const app::Pane& pane, const std::vector<uint8_t>& status) {
    std::array<int32_t, 5> counts{};
    for (size_t row = 0; row < status.size(); ++row) {
        if (pane.IsRowVisible(static_cast<int32_t>(row))) ++counts[status[row]];
    }
    return counts;
}

int32_t VisibilityKey(const app::Pane& first, const app::Pane& second) {
    return (first.show_hidden ? kKeyFirstHidden : 0) | (first.show_protected_os_files ? kKeyFirstProtected : 0) |
           (second.show_hidden ? kKeySecondHidden : 0) | (second.show_protected_os_files ? kKeySecondProtected : 0);
}

}  // namespace

namespace app {

void Tab::ClearFolderCompare() {
    const bool holds_data = compare_status || compare_rows_source || compare_rows_status || compare_rows ||
                            compare_differences_only || compare_counts != std::array<int32_t, 5>{};
    if (!holds_data) return;
    compare_status.reset();
    compare_counts = {};
    compare_differences_only = false;
    compare_rows_source.reset();
    compare_rows_status.reset();
    compare_rows.reset();
}

}  // namespace app

app::FolderCompareResult CompareFolderListings(const app::Pane& first, const app::Pane& second) {
    app::FolderCompareResult result;
    if (!first.listing || !second.listing || first.content_results || second.content_results) return result;
    const std::vector<fs::DirEntry>& left = *first.listing;
    const std::vector<fs::DirEntry>& right = *second.listing;
    auto first_status = std::make_shared<std::vector<uint8_t>>(left.size(), app::kCompareSame);
    auto second_status = std::make_shared<std::vector<uint8_t>>(right.size(), app::kCompareSame);

    // The second side by name; of two names that differ only in case the first entry keeps it.
    std::unordered_map<std::wstring, int32_t> second_by_name;
    second_by_name.reserve(right.size());
    std::wstring lowered;
    for (size_t j = 0; j < right.size(); ++j) {
        if (!second.IsRowVisible(static_cast<int32_t>(j))) continue;
        LowerName(right[j].name, lowered);
        second_by_name.try_emplace(lowered, static_cast<int32_t>(j));
    }

    std::vector<bool> matched(right.size(), false);
    for (size_t i = 0; i < left.size(); ++i) {
        if (!first.IsRowVisible(static_cast<int32_t>(i))) continue;
        LowerName(left[i].name, lowered);
        const auto found = second_by_name.find(lowered);
        if (found == second_by_name.end()) {
            (*first_status)[i] = app::kCompareOnlyHere;
            continue;
        }
        const size_t j = static_cast<size_t>(found->second);
        matched[j] = true;
        // Every branch writes both marks: when two entries of the first side match one of the
        // second, the later match decides.
        std::pair<uint8_t, uint8_t> marks{app::kCompareSame, app::kCompareSame};
        if (left[i].is_directory != right[j].is_directory) {
            marks = {app::kCompareDifferent, app::kCompareDifferent};
        } else if (!left[i].is_directory) {
            marks = CompareFiles(left[i], right[j]);
        }
        (*first_status)[i] = marks.first;
        (*second_status)[j] = marks.second;
    }
    for (size_t j = 0; j < right.size(); ++j) {
        if (!matched[j] && second.IsRowVisible(static_cast<int32_t>(j))) (*second_status)[j] = app::kCompareOnlyHere;
    }

    result.first_counts = CountVisible(first, *first_status);
    result.second_counts = CountVisible(second, *second_status);
    result.first_status = std::move(first_status);
    result.second_status = std::move(second_status);
    return result;
}

void UpdateFolderCompare(AppState& state) {
    app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr) return;
    const std::vector<app::Pane*> shown = ListLayoutPanes(*tab);
    const bool valid = tab->compare_folders && ShowsTwoPanes(shown) && ShowsComparableFolder(*shown[0]) &&
                       ShowsComparableFolder(*shown[1]);

    // Panes the tree does not show are held by the tab as well and may still carry an old result.
    for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
        if (!pane) continue;
        if (valid && (pane.get() == shown[0] || pane.get() == shown[1])) continue;
        pane->ClearFolderCompare();
    }

    if (!valid) {
        tab->compare_left.reset();
        tab->compare_right.reset();
        tab->compare_key = -1;
        return;
    }

    app::Pane& first = *shown[0];
    app::Pane& second = *shown[1];
    first.compare_differences_only = tab->compare_only_differences;
    second.compare_differences_only = tab->compare_only_differences;
    const int32_t key = VisibilityKey(first, second);
    // A listing is immutable once installed, so the same pointer means the same entries.
    if (first.compare_status && second.compare_status && tab->compare_left == first.listing &&
        tab->compare_right == second.listing && tab->compare_key == key) {
        return;
    }
    app::FolderCompareResult result = CompareFolderListings(first, second);
    first.compare_status = std::move(result.first_status);
    first.compare_counts = result.first_counts;
    second.compare_status = std::move(result.second_status);
    second.compare_counts = result.second_counts;
    tab->compare_left = first.listing;
    tab->compare_right = second.listing;
    tab->compare_key = key;
}

void SetFolderCompare(AppState& state, bool on) {
    app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr) return;
    if (on && !ShowsTwoPanes(ActiveLayoutPanes(state))) return;
    if (tab->compare_only_differences) ScrollLayoutPanesToTop(state);
    tab->compare_folders = on;
    tab->compare_only_differences = false;
    tab->compare_key = -1;
    UpdateFolderCompare(state);
    Repaint(state);
}

void ToggleCompareDifferencesOnly(AppState& state) {
    app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr || !tab->compare_folders) return;
    tab->compare_only_differences = !tab->compare_only_differences;
    ScrollLayoutPanesToTop(state);
    UpdateFolderCompare(state);
    Repaint(state);
}

}  // namespace quorl
