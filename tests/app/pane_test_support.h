#pragma once

// Panes for the tests of the pane and broadcast code: layout tabs built from locations, listings
// built from entries, and the string table of the test program.

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"

namespace quorl::test {

// Appends a layout tab with one pane per location and returns the panes in order.
inline std::vector<app::Pane*> AddLayoutTab(AppState& state, std::initializer_list<std::wstring> locations) {
    auto tab = std::make_unique<app::LayoutTab>();
    std::vector<app::Pane*> panes;
    for (const std::wstring& location : locations) {
        tab->panes.push_back(std::make_unique<app::Pane>());
        tab->panes.back()->path = location;
        panes.push_back(tab->panes.back().get());
    }
    state.tabs.tabs.push_back(std::move(tab));
    return panes;
}

// A listing whose rows carry full paths, as search answers do.
inline app::ListingSnapshot ListingOfPaths(std::initializer_list<std::wstring> paths) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const std::wstring& path : paths) {
        fs::DirEntry entry;
        entry.path = path;
        entry.name = path.substr(path.find_last_of(L'\\') + 1);
        entries->push_back(std::move(entry));
    }
    return entries;
}

// The notices come from the program's string table, linked into the test program, in English.
inline void UseTestStrings() { ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }

// The names of the pane's selected rows, in row order.
inline std::vector<std::wstring> SelectedNames(const app::Pane& pane) {
    std::vector<std::wstring> names;
    for (const int32_t row : pane.SelectedRows()) names.push_back(pane.EntryAt(static_cast<uint64_t>(row)).name);
    return names;
}

// The row whose entry has exactly this name, or -1.
inline int32_t RowNamed(const app::Pane& pane, const std::wstring& name) {
    for (int32_t row = 0; row < pane.RowCountClamped(); ++row) {
        if (pane.EntryAt(static_cast<uint64_t>(row)).name == name) return row;
    }
    return -1;
}

}  // namespace quorl::test
