#pragma once

// The folder the frame benchmarks draw: 40 folders, then files of seven kinds with growing sizes and
// dates, shown as the only pane of a window titled "Reports".

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fs/dir_entry.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::bench {

// `count` entries; every file's name is `fileStem`, its number and its extension.
inline app::ListingSnapshot MakeReportListing(size_t count, const std::wstring& fileStem) {
    auto listing = std::make_shared<std::vector<fs::DirEntry>>();
    listing->reserve(count);
    static const wchar_t* const kExtensions[] = {L".docx", L".xlsx", L".txt", L".jpg", L".zip", L".pdf", L".lnk"};
    for (size_t i = 0; i < count; ++i) {
        fs::DirEntry entry;
        entry.is_directory = i < 40;
        entry.name = (entry.is_directory ? L"Project " : fileStem) + std::to_wstring(i) +
                     (entry.is_directory ? L"" : kExtensions[i % 7]);
        entry.size = entry.is_directory ? 0 : 4096 + i * 1337;
        entry.attributes = entry.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        const uint64_t time = 133500000000000000ull + i * 6000000000ull;
        entry.modified = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        entry.created = entry.modified;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// A window with one tab, "Reports", whose pane shows the listing in the details view.
inline ui::WindowViewModel ReportsViewModel(app::ListingSnapshot listing) {
    ui::WindowViewModel vm;
    ui::TabStripEntry tab;
    tab.title = L"Reports";
    tab.is_active = true;
    vm.tabs.push_back(tab);
    vm.active_tab = 0;
    vm.can_go_up = true;
    vm.search_placeholder = L"Search";
    vm.status.count_text = L"10,000 items";
    ui::PaneView& pane = vm.active_pane;
    pane.address = L"C:\\Reports";
    pane.title = L"Reports";
    pane.view_mode = ui::ViewMode::kDetails;
    pane.is_real_folder = true;
    pane.has_location = true;
    pane.listing = std::move(listing);
    return vm;
}

}  // namespace quorl::bench
