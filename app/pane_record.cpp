// The pane record as a whole: installing a listing and the item count of its status line.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/window_tabs.h"
#include "core/ui_language.h"

namespace quorl::app {

namespace {

constexpr int32_t kTextItemCount = 1065;
constexpr int32_t kTextMatchingFiles = 1937;

// The status line's count texts were sized for a buffer of this many units, the terminator
// included.
constexpr size_t kCountTextCapacity = 128;

// Fills the "%zu" places of a translated text with the numbers in order ("%%" is a percent sign),
// cut to the capacity of the buffer the text was made for. The text comes from the string table, so
// it is never handed to printf as a format: a translation with a stray "%s" must not read memory.
std::wstring FillCounts(std::wstring_view format, std::initializer_list<uint64_t> values) {
    std::wstring text;
    auto value = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L'%') {
            text += L'%';
            ++i;
            continue;
        }
        if (format.substr(i).starts_with(L"%zu")) {
            if (value != values.end()) text += std::to_wstring(*value++);
            i += 2;
            continue;
        }
        text += format[i];
    }
    if (text.size() >= kCountTextCapacity) text.resize(kCountTextCapacity - 1);
    return text;
}

// The first row of the selection: the lowest selected row, or under a select-all the first row
// that is shown; -1 when nothing is selected.
int32_t FirstSelectedRow(const Tab& pane) {
    if (pane.select_all) {
        const int32_t count = pane.RowCountClamped();
        for (int32_t row = 0; row < count; ++row) {
            if (pane.IsRowVisible(row)) return row;
        }
        return -1;
    }
    int32_t first = -1;
    for (const int32_t row : pane.selected_rows) {
        if (first == -1 || row < first) first = row;
    }
    return first;
}

}  // namespace

void Tab::SetListing(ListingSnapshot snapshot) {
    listing = std::move(snapshot);
    // Everything cached for the rows of the old listing would describe the wrong rows.
    tag_colours_listing.reset();
    visible_rows.reset();
    tag_colours.reset();
    tag_colours_places = nullptr;
    tag_colours_places_generation = 0;
    visible_rows_filter.clear();
    listing_path = listing ? path : std::wstring();
    // A new listing may sit where the last one was freed, so its address alone cannot tell the
    // selection totals that they are stale.
    stats_generation = UINT64_MAX;

    if (content_results) {
        // The rows come from the store, which counts them; the listing is only kept beside it.
        shown_folder_count = 0;
        shown_file_count = content_results->VisibleCount();
        return;
    }

    // A select-all covers only the shown rows of the new listing, which may hide some of them; the
    // explicit set is then trimmed like any other.
    if (select_all && (!show_hidden || !show_protected_os_files)) ExpandSelectAll();
    std::erase_if(selected_rows, [this](int32_t row) { return !IsRowVisible(row); });
    if (caret >= 0 && !IsRowVisible(caret)) {
        caret = FirstSelectedRow(*this);
        anchor = caret;
    }

    shown_folder_count = 0;
    shown_file_count = 0;
    if (!listing) return;
    for (const fs::DirEntry& entry : *listing) {
        if (!IsEntryShown(entry.attributes)) continue;
        if (entry.is_directory) {
            ++shown_folder_count;
        } else {
            ++shown_file_count;
        }
    }
}

std::wstring PaneItemCountText(const Tab& pane) {
    if (pane.content_search_running || pane.content_results) {
        return FillCounts(ui::LocalizedString(kTextMatchingFiles), {pane.search_total});
    }
    if (pane.loading || !pane.listing) return {};
    const uint64_t folders = pane.shown_folder_count;
    const uint64_t files = pane.shown_file_count;
    return FillCounts(ui::LocalizedString(kTextItemCount), {folders + files, folders, files});
}

}  // namespace quorl::app
