/*
 * Maps view modes between their numbers and their stored names through one table. Both directions
 * fall back to the default mode, so an unknown number or name still yields a valid one.
 */
#include "ui/view_mode.h"

#include <array>
#include <cstddef>

namespace quorl::ui {

namespace {

// A mode's number is its position here, so the order must stay as it is.
constexpr std::array<std::wstring_view, kViewModeCount> kViewModeNames = {
    L"extra-large-icons", L"large-icons", L"medium-icons", L"small-icons",
    L"list",              L"details",     L"tiles",        L"content",
};

}  // namespace

uint8_t NormalizeViewMode(int32_t mode) {
    return (mode >= 0 && mode < kViewModeCount) ? static_cast<uint8_t>(mode) : kDefaultViewMode;
}

uint8_t NormalizeViewModeByte(uint8_t mode) { return mode < kViewModeCount ? mode : kDefaultViewMode; }

std::wstring_view ViewModeName(uint8_t mode) { return kViewModeNames[NormalizeViewModeByte(mode)]; }

uint8_t ParseViewMode(std::wstring_view name) {
    for (uint8_t mode = 0; mode < kViewModeCount; ++mode) {
        const std::wstring_view candidate = kViewModeNames[mode];
        // Equal lengths keep candidate[i] in range in the loop below.
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            const wchar_t unit = name[i] >= L'A' && name[i] <= L'Z' ? static_cast<wchar_t>(name[i] + 32) : name[i];
            same = unit == candidate[i];
        }
        if (same) return mode;
    }
    return kDefaultViewMode;
}

}  // namespace quorl::ui
