/*
 * Decides tab and path questions from the arguments alone, without touching any window.
 * LocationRename::Make strips trailing backslashes before it measures roots with RootLength, and
 * that order matters: "C:\" becomes "C:", whose root length is 0, so a bare drive is turned down.
 */
#include "app/window/tab_close_rules.h"

#include <utility>

namespace quorl {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";

void StripTrailingBackslashes(std::wstring& path) {
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
}

}  // namespace

bool ClosingTabClosesWindow(size_t tab_count, bool tab_pinned, bool close_window_with_last_tab) {
    return close_window_with_last_tab && tab_count == 1 && !tab_pinned;
}

bool IsTabDoubleClickClose(bool close_tab_on_double_click, int64_t clicked_tab, int64_t previous_tab,
                           uint32_t elapsed_ms, uint32_t double_click_ms) {
    // The test for a negative index keeps two clicks beside the tabs (-1 and -1) from counting as
    // a pair.
    return close_tab_on_double_click && clicked_tab >= 0 && clicked_tab == previous_tab &&
           elapsed_ms <= double_click_ms;
}

size_t RootLength(std::wstring_view path) {
    size_t prefix = 0;
    if (path.size() > kExtendedUncPrefix.size() && path.starts_with(kExtendedUncPrefix)) {
        // An extended drive path also begins with two backslashes; it is kept out of the share
        // branch, where "?" would be taken for a server name.
        prefix = kExtendedUncPrefix.size();
    } else if (path.starts_with(L"\\\\") && !path.starts_with(kExtendedPrefix)) {
        prefix = 2;
    }
    if (prefix != 0) {
        const size_t server_end = path.find(L'\\', prefix);
        if (server_end == std::wstring_view::npos || server_end == prefix) return 0;
        const size_t share_end = path.find(L'\\', server_end + 1);
        if (share_end == std::wstring_view::npos || share_end == server_end + 1) return 0;
        // For "\\srv\pub\x" the search starts at 2, the server ends at 5 and the share at 9, which
        // gives 10. An empty server or share name gives 0.
        return share_end + 1;
    }
    const size_t drive = path.starts_with(kExtendedPrefix) ? kExtendedPrefix.size() : 0;
    if (path.size() < drive + 3 || path[drive + 1] != L':' || path[drive + 2] != L'\\') return 0;
    return drive + 3;
}

LocationRename LocationRename::Make(std::wstring old_path, std::wstring new_path) {
    LocationRename rename;
    StripTrailingBackslashes(old_path);
    StripTrailingBackslashes(new_path);
    const size_t old_root = RootLength(old_path);
    const size_t new_root = RootLength(new_path);
    // "C:\a" passes with root 3 below length 4.
    rename.valid = old_root != 0 && old_root < old_path.size() && new_root != 0 && new_root < new_path.size() &&
                   old_path != new_path;
    rename.old_location = std::move(old_path);
    rename.new_location = std::move(new_path);
    return rename;
}

}  // namespace quorl
