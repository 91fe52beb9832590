#pragma once

// Small decisions of the tab strip and the navigation code: whether closing a tab closes its
// window, whether a second click on a tab closes it, and how a renamed or moved folder is described
// so that the panes showing it, or a place inside it, can follow.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorl {

// True when closing the window's one unpinned tab closes the window ("close_window_with_last_tab").
bool ClosingTabClosesWindow(size_t tab_count, bool tab_pinned, bool close_window_with_last_tab);

// True when a click on `clicked_tab` (negative: no tab) is the second click on the tab of the
// previous click within the system's double-click time ("close_tab_on_double_click").
bool IsTabDoubleClickClose(bool close_tab_on_double_click, int64_t clicked_tab, int64_t previous_tab,
                           uint32_t elapsed_ms, uint32_t double_click_ms);

// The length of the path's root ("C:\" 3, "\\?\C:\" 7, "\\server\share\" up to and with its second
// backslash), or 0 when it has none.
size_t RootLength(std::wstring_view path);

// A folder's location before and after a rename or move, both in extended form without trailing
// backslashes.
struct LocationRename {
    std::wstring old_location;
    std::wstring new_location;
    // Neither side is a bare drive or share root, and the two differ (a change of letter case
    // counts).
    bool valid = false;

    // From paths the caller already brought to extended form.
    static LocationRename Make(std::wstring old_path, std::wstring new_path);
};

}  // namespace quorl
