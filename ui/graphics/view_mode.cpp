/*
 * Converts view modes between their number and their stored name and tells what a mode shows.
 * Numbers are range-checked before use, and both directions share one table whose positions are
 * the mode values. Unrecognised input becomes details rather than an error.
 */
#include "ui/graphics/view_mode.h"

#include <array>
#include <cstddef>

namespace quorl::ui {

namespace {

// Indexed by the enum value, so each name must stay at its mode's number: "details" is entry 5.
// Raising kViewModeCount without adding a name would leave an empty entry, which ParseViewMode
// would then match to empty text.
constexpr std::array<std::wstring_view, kViewModeCount> kViewModeNames = {
    L"extra-large-icons", L"large-icons", L"medium-icons", L"small-icons",
    L"list",              L"details",     L"tiles",        L"content",
};

}  // namespace

ViewMode NormalizeViewMode(int32_t mode) {
    return (mode >= 0 && mode < kViewModeCount) ? static_cast<ViewMode>(mode) : ViewMode::kDetails;
}

ViewMode NormalizeViewModeByte(uint8_t mode) {
    return mode < kViewModeCount ? static_cast<ViewMode>(mode) : ViewMode::kDetails;
}

std::wstring_view ViewModeName(ViewMode mode) {
    // Normalising first keeps a cast value such as 9 inside the table: it becomes 5 and reads
    // "details".
    return kViewModeNames[static_cast<uint8_t>(NormalizeViewModeByte(static_cast<uint8_t>(mode)))];
}

ViewMode ParseViewMode(std::wstring_view name) {
    for (uint8_t mode = 0; mode < kViewModeCount; ++mode) {
        const std::wstring_view candidate = kViewModeNames[mode];
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            // Folds A to Z only, whatever the locale: 'L' (76) becomes 'l' (108). The table side
            // is not folded, so its names must stay lower case.
            const wchar_t unit = name[i] >= L'A' && name[i] <= L'Z' ? static_cast<wchar_t>(name[i] + 32) : name[i];
            same = unit == candidate[i];
        }
        if (same) return static_cast<ViewMode>(mode);
    }
    return ViewMode::kDetails;
}

bool IsDetailsView(ViewMode mode) { return mode == ViewMode::kDetails; }

bool ViewModeUsesThumbnails(ViewMode mode) {
    switch (mode) {
        case ViewMode::kExtraLargeIcons:
        case ViewMode::kLargeIcons:
        case ViewMode::kMediumIcons:
        case ViewMode::kTiles:
        case ViewMode::kContent:
            return true;
        default:
            return false;
    }
}

bool ViewModeShowsSize(ViewMode mode) {
    switch (mode) {
        case ViewMode::kExtraLargeIcons:
        case ViewMode::kLargeIcons:
        case ViewMode::kMediumIcons:
        case ViewMode::kDetails:
        case ViewMode::kTiles:
        case ViewMode::kContent:
            return true;
        default:
            return false;
    }
}

}  // namespace quorl::ui
