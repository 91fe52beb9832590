// The pane record as a whole: installing a listing, the item count of its status line, the
// back and forward history and the selection remembered by name for a reload.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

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

void AlignHistoryOrigins(const std::deque<std::wstring>& paths, std::deque<std::optional<std::wstring>>& origins) {
    // The two deques can only drift apart through a bug elsewhere; an origin shifted onto the
    // wrong entry would be worse than none, so the whole deque starts over.
    if (origins.size() != paths.size()) origins.assign(paths.size(), std::nullopt);
}

bool IsSearchLocation(const std::wstring& location) {
    std::wstring kind;
    return ParseVirtualLocation(location, &kind, nullptr) && kind == L"search";
}

std::optional<std::wstring> Tab::CurrentSearchOrigin() const {
    if (has_search_origin && IsSearchLocation(path)) return search_origin;
    return std::nullopt;
}

void Tab::RestoreSearchOrigin(const std::optional<std::wstring>& origin) {
    has_search_origin = IsSearchLocation(path) && origin.has_value();
    search_origin = has_search_origin ? *origin : std::wstring();
}

void Tab::PushLocation(const std::wstring& new_path) {
    ++view_serial;
    if (!path.empty() || !new_path.empty()) {
        AlignHistoryOrigins(back_paths, back_search_origins);
        back_paths.push_back(path);
        back_search_origins.push_back(CurrentSearchOrigin());
    }
    forward_paths.clear();
    forward_search_origins.clear();
    const bool into_search = IsSearchLocation(new_path);
    if (into_search && !IsSearchLocation(path)) {
        search_origin = path;
        has_search_origin = true;
    } else if (!into_search) {
        search_origin.clear();
        has_search_origin = false;
    }
    path = new_path;
    ClearSelection();
    scroll_y = 0.0f;
    scroll_x = 0.0f;
    filter_text.clear();
    title_override.clear();
    banner_title.clear();
    banner_text.clear();
    repository_root.clear();
    offline = false;
    snapshot_cache_time = 0;
    loading = true;
}

namespace {

// One step through the history from the `from` side to the `to` side.
std::wstring StepThroughHistory(Tab& pane, std::deque<std::wstring>& from_paths,
                                std::deque<std::optional<std::wstring>>& from_origins,
                                std::deque<std::wstring>& to_paths, std::deque<std::optional<std::wstring>>& to_origins) {
    if (from_paths.empty()) return pane.path;
    AlignHistoryOrigins(from_paths, from_origins);
    AlignHistoryOrigins(to_paths, to_origins);
    to_paths.push_back(pane.path);
    to_origins.push_back(pane.CurrentSearchOrigin());
    ++pane.view_serial;
    pane.path = std::move(from_paths.back());
    pane.RestoreSearchOrigin(from_origins.back());
    from_paths.pop_back();
    from_origins.pop_back();
    pane.ClearSelection();
    pane.scroll_y = 0.0f;
    pane.scroll_x = 0.0f;
    pane.filter_text.clear();
    pane.title_override.clear();
    // The banner, repository root and offline state stay until the load resets them, so that a
    // failing move does not blank them first.
    pane.loading = true;
    return pane.path;
}

}  // namespace

std::wstring Tab::StepBack() {
    return StepThroughHistory(*this, back_paths, back_search_origins, forward_paths, forward_search_origins);
}

std::wstring Tab::StepForward() {
    return StepThroughHistory(*this, forward_paths, forward_search_origins, back_paths, back_search_origins);
}

}  // namespace quorl::app
