#pragma once

#include <string_view>
#include <utility>

namespace quorl::ui {

// A size text such as "12.3 MB" or "≥ 4.1 GB" as its number and its unit. The split is at the last
// space, so a lower bound keeps its sign with the number; a text without a space is all unit.
inline std::pair<std::wstring_view, std::wstring_view> SplitSizeText(std::wstring_view text) {
    const size_t space = text.rfind(L' ');
    if (space == std::wstring_view::npos) return {std::wstring_view(), text};
    return {text.substr(0, space), text.substr(space + 1)};
}

}  // namespace quorl::ui
