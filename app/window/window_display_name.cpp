/*
 * Works out what to call a window: its own name if set, else a folder its panes have in common,
 * else the active tab's title, else the program's name. AutoWindowName does the folder part by
 * climbing with ParentFolderPath and counting with IsPathWithin. Both look for backslashes only,
 * so paths pass through NormaliseForName first.
 */
#include "app/window/window_display_name.h"

#include <cwctype>

#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "app/panes/pane_layout.h"

namespace quorl {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

std::wstring NormaliseForName(std::wstring path) {
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    // A bare drive becomes "C:\", the same form ParentFolderPath gives, so both spellings compare
    // equal. The trimming below stops at a root and so keeps that backslash.
    if (path.size() == 2 && path[1] == L':') path += L'\\';
    while (path.size() >= 2 && path.back() == L'\\' && !IsRootPath(path)) path.pop_back();
    return path;
}

}  // namespace

bool IsRootPath(const std::wstring& path) {
    if (path.size() == 2 && path[1] == L':') return true;
    if (path.size() == 3 && path[1] == L':' && IsSeparator(path[2])) return true;
    if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t separators = 0;
        size_t last = 0;
        for (size_t i = 2; i < path.size(); ++i) {
            if (IsSeparator(path[i])) {
                ++separators;
                last = i;
            }
        }
        // Exactly one separator after the leading pair, and not at the end: "\\server\share" is a
        // root, while "\\server", "\\server\" and "\\server\share\" are not.
        return separators == 1 && last != path.size() - 1;
    }
    return false;
}

bool IsPathWithin(const std::wstring& path, const std::wstring& folder) {
    if (path.size() < folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (std::towlower(path[i]) != std::towlower(folder[i])) return false;
    }
    if (path.size() == folder.size()) return true;
    // The match must end at a folder boundary: "C:\Data" holds "C:\Data\x" but not "C:\Database",
    // where the next character is "b". A folder such as "C:\" brings its own boundary.
    return (!folder.empty() && folder.back() == L'\\') || path[folder.size()] == L'\\';
}

// Each result is shorter than its input and a root gives an empty string, so loops that climb with
// it come to an end. "C:\a" leads to "C:\", and a server name without a share is not returned as a
// parent.
std::wstring ParentFolderPath(const std::wstring& path) {
    if (IsRootPath(path)) return std::wstring();
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut == 0) return std::wstring();
    std::wstring parent = path.substr(0, cut);
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    if (parent.size() >= 2 && parent[0] == L'\\' && parent[1] == L'\\' && parent.find(L'\\', 2) == std::wstring::npos) {
        return std::wstring();
    }
    return parent;
}

std::wstring AutoWindowName(const std::vector<std::wstring>& input) {
    std::vector<std::wstring> paths;
    for (const std::wstring& path : input) {
        if (path.empty() || path.rfind(L"quorl:", 0) == 0 || path.rfind(L"::", 0) == 0) continue;
        paths.push_back(NormaliseForName(path));
    }
    if (paths.empty()) return std::wstring();
    const auto count_within = [&](const std::wstring& folder) {
        size_t count = 0;
        for (const std::wstring& path : paths) count += IsPathWithin(path, folder) ? 1 : 0;
        return count;
    };
    std::wstring candidate = paths.front();
    while (!candidate.empty() && count_within(candidate) != paths.size()) candidate = ParentFolderPath(candidate);
    if (!candidate.empty()) {
        bool all_equal = true;
        for (const std::wstring& path : paths) all_equal = all_equal && EqualNoCase(path, paths.front());
        // A shared root says too little to be a name, so "C:\a" and "C:\b" do not give "C:\". It
        // is accepted when every path is that root.
        if (!IsRootPath(candidate) || all_equal) return candidate;
    }
    // Otherwise the folder holding the most paths wins, at least two, and the longer one on a tie.
    // For "D:\work\a", "D:\work\b" and "C:\x" that is "D:\work" with two. The result is empty when
    // no folder below a root holds two.
    std::wstring best;
    size_t best_count = 0;
    for (const std::wstring& path : paths) {
        for (std::wstring folder = path; !folder.empty() && !IsRootPath(folder); folder = ParentFolderPath(folder)) {
            const size_t count = count_within(folder);
            if (count >= 2 && (count > best_count || (count == best_count && folder.size() > best.size()))) {
                best = folder;
                best_count = count;
            }
        }
    }
    return best;
}

std::wstring WindowDisplayName(const AppState& state) {
    if (!state.windowName.empty()) return state.windowName;
    std::vector<std::wstring> paths;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        std::vector<app::Pane*> panes;
        app::CollectLayoutPanes(tab->layout_root.get(), panes);
        // A tab without a layout tree contributes the panes it owns directly; the pointers are
        // only borrowed.
        if (!tab->layout_root) {
            for (const std::unique_ptr<app::Pane>& pane : tab->panes) panes.push_back(pane.get());
        }
        for (const app::Pane* pane : panes) {
            if (pane != nullptr) paths.push_back(pane->path);
        }
    }
    const std::wstring folder = AutoWindowName(paths);
    if (!folder.empty()) return LocationDisplayName(folder);
    const app::WindowTabs& strip = state.tabs;
    // The active index is checked against the list, and the entry for null, before use.
    if (strip.active_tab < strip.tabs.size() && strip.tabs[strip.active_tab]) {
        std::wstring title = app::LayoutTabTitle(*strip.tabs[strip.active_tab]);
        if (!title.empty()) return title;
    }
    return L"Quorl";
}

}  // namespace quorl
