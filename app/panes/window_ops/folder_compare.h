#pragma once

// Comparing the folders of the two panes of a layout tab: every entry of each side is marked as
// the same, only on this side, newer, older or different, with the counts of the visible entries
// per mark, and both panes can be narrowed to the differing entries. The result is computed on
// the UI thread from the listings the panes already hold and kept until a listing or a
// visibility option of either pane changes. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

namespace app {

// The marks of one entry.
inline constexpr uint8_t kCompareSame = 0;
inline constexpr uint8_t kCompareOnlyHere = 1;
inline constexpr uint8_t kCompareNewer = 2;
inline constexpr uint8_t kCompareOlder = 3;
inline constexpr uint8_t kCompareDifferent = 4;

// One comparison: for each pane a mark per entry of its listing (indexed like the listing) and the
// numbers of its visible entries per mark. An empty result has no vectors and zero counts.
struct FolderCompareResult {
    std::shared_ptr<const std::vector<uint8_t>> first_status;
    std::array<int32_t, 5> first_counts{};
    std::shared_ptr<const std::vector<uint8_t>> second_status;
    std::array<int32_t, 5> second_counts{};
};

}  // namespace app

// Switches the compare of the active layout tab on or off. Switching on needs a tab that shows
// exactly two panes; otherwise nothing happens. Either way the display of differing entries only
// ends (the panes scroll back to the top when it was on), the result is worked out afresh and the
// window is repainted.
void SetFolderCompare(AppState& state, bool on);

// While the active layout tab compares, shows only the differing entries or all of them again;
// the panes scroll back to the top, the result is reused and the window is repainted.
void ToggleCompareDifferencesOnly(AppState& state);

// Brings the compare data of the active layout tab's panes up to date: computes the result when a
// listing or a visibility option of either pane changed since the last one, and clears the data of
// every pane that is not compared. Cheap when nothing changed, so it can run before every frame.
void UpdateFolderCompare(AppState& state);

// Compares the listings of the two panes: entries are matched by name ignoring case, among the
// entries each pane shows; files are compared by modified time, with two seconds of tolerance, and
// then by size. Empty when either pane has no listing or shows content-search results.
app::FolderCompareResult CompareFolderListings(const app::Pane& first, const app::Pane& second);

}  // namespace quorl
