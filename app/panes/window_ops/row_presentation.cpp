/*
 * Turns the state of one pane into the view the renderer draws, and a window's tabs and tab groups
 * into the entries of its tab strip. BuildRowPresentation works in order of need: the kind of
 * location and the search facts, the banner that is chosen from them, the selection and columns,
 * the shown rows, the folder compare that can narrow those rows, and last the list groups, which
 * are built over the rows finally shown. Costly results stay on the pane as shared pointers beside
 * the inputs they were made from, so an unchanged pane hands out the same objects again.
 */
#include "app/panes/window_ops/row_presentation.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/panes/location_texts.h"
#include "common/path_text.h"
#include "app/places/places_catalog.h"
#include "app/search/search_form.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "fs/group_listing.h"
#include "fs/path_forms.h"
#include "app/index_clients/content_result_store.h"
#include "ui/renderer/breadcrumbs.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kTextSearch = 1051;
constexpr int32_t kTextDateModified = 1073;
constexpr int32_t kTextLastOpened = 1074;
constexpr int32_t kTextDateDeleted = 1317;
constexpr int32_t kTextSearchTitle = 2113;
constexpr int32_t kTextCompareCounts = 2135;
constexpr int32_t kTextCompareMatch = 2136;

// Banner titles, told apart by their text in the current language.
constexpr int32_t kTitleSearchIncomplete = 1259;
constexpr int32_t kTitleNoLocalIndexDrives = 1819;
constexpr int32_t kTitleOutsideSharedIndex = 1821;
constexpr int32_t kTitleLiveUpdatesPaused = 1941;
constexpr int32_t kTitleDriveLocked = 2580;
constexpr int32_t kTitleOffline = 1264;
constexpr int32_t kTitleCouldNotOpen = 1265;
constexpr int32_t kTitleSavedSearchFailed = 1254;
constexpr int32_t kTitleNetworkDiscoveryOff = 2731;
constexpr int32_t kTitleNetworkIndexAddFailed = 2498;
constexpr int32_t kTitleNetworkIndexAdded = 2496;
constexpr int32_t kTitleNetworkNotIndexed = 2491;
constexpr int32_t kTitleRecycleBin = 1312;
constexpr int32_t kTitleCache = 1262;
constexpr int32_t kTextNetworkSnapshot = 2490;

// Banner button codes.
constexpr int32_t kActionRetry = 1;
// A code of 0 stands for no button: Style fills both slots with 0 unless told otherwise, and
// ManageIndexAction returns 0 to leave its button out. A new code must therefore not be 0.
constexpr int32_t kActionUp = 2;
constexpr int32_t kActionReconnect = 3;
constexpr int32_t kActionUnlock = 4;
constexpr int32_t kActionRefresh = 5;
constexpr int32_t kActionManageIndex = 6;
constexpr int32_t kActionAddNetworkIndex = 7;
constexpr int32_t kActionNetworkSettings = 9;

// A search name longer than this is cut in the title.
constexpr size_t kSearchTitleLongest = 24;
// One less than the longest name, because the ellipsis takes the last place: a name of 24
// characters stays whole, and one of 25 becomes 23 characters and the ellipsis, 24 again.
constexpr size_t kSearchTitleKept = 23;

// The flag keeps its default here; PaneBannerStyle sets it by hand for the one title that needs
// it.
ui::BannerStyle Style(int32_t tone, int32_t first = 0, int32_t second = 0) {
    ui::BannerStyle style;
    style.tone = tone;
    style.actions = {first, second};
    return style;
}

// The whole text must be equal. Code that sets a banner has to take its title from the same string
// id in the same language, or the banner falls through to the last lines of PaneBannerStyle and
// loses its own buttons.
bool IsTitle(const std::wstring& title, int32_t id) { return title == ui::LocalizedString(id); }

// "Manage index" opens the search options at the index, which cannot run yet
// (command_availability): a banner leaves the button out.
int32_t ManageIndexAction() { return CommandAvailable(CommandKind::SearchOptions) ? kActionManageIndex : 0; }

// The views that show list groups: details and content.
bool ShowsGroups(ui::ViewMode mode) { return mode == ui::ViewMode::kDetails || mode == ui::ViewMode::kContent; }

using RowVector = std::shared_ptr<const std::vector<int32_t>>;

// The rows of the differences-only view: the shown rows whose compare status is not "same".
RowVector DifferingRows(const app::Tab& pane, const RowVector& shown, const std::vector<uint8_t>& status) {
    // Keeps the order of the shown rows, so sorting survives. With the statuses {0, 2, 0, 1} and
    // the shown rows {3, 2, 1} the result is {3, 1}. A shown row outside the status list is
    // dropped. When nothing differs the result is an empty list, not null: null would mean that
    // every row is shown.
    auto rows = std::make_shared<std::vector<int32_t>>();
    if (shown) {
        for (const int32_t row : *shown) {
            if (row >= 0 && static_cast<size_t>(row) < status.size() && status[static_cast<size_t>(row)] != 0) {
                rows->push_back(row);
            }
        }
        return rows;
    }
    // Without a list of shown rows the whole pane is walked, and status[row] is read with no range
    // check. The caller must have made sure that there is one status per row, as
    // BuildRowPresentation does by comparing the sizes before it calls.
    const uint64_t count = pane.RowCount();
    for (uint64_t row = 0; row < count; ++row) {
        if (status[row] != 0 && pane.IsRowVisible(static_cast<int32_t>(row))) rows->push_back(static_cast<int32_t>(row));
    }
    return rows;
}

// Walks the shown rows in order and starts a group wherever the group changes. A key seen in an
// earlier group means the rows of one group are not together, and then nothing is grouped.
std::shared_ptr<const std::vector<ui::ListGroup>> BuildGroups(const app::Tab& pane, const RowVector& shown,
                                                              uint8_t mode, const app::GroupContext& context,
                                                              const app::TagCatalogSnapshot* tags) {
    // A group's first_row is a position among the shown rows, while its source_index is a row of
    // the listing. With the shown rows {4, 7, 2}, where 4 and 7 share a group, the first group has
    // first_row 0, source_index 4 and row_count 2, and the second has first_row 2, source_index 2
    // and row_count 1.
    auto groups = std::make_shared<std::vector<ui::ListGroup>>();
    const std::vector<fs::DirEntry>& listing = *pane.listing;
    // Collapsed groups are remembered per folder path and by group key, so the same key can be
    // collapsed in one folder and open in another.
    const auto collapsed_entry = pane.collapsed_groups.find(pane.path);
    const std::set<std::wstring>* collapsed =
        collapsed_entry != pane.collapsed_groups.end() ? &collapsed_entry->second : nullptr;
    std::unordered_set<std::wstring> used_keys;
    const fs::DirEntry* previous = nullptr;
    const size_t count = shown ? shown->size() : listing.size();
    for (size_t p = 0; p < count; ++p) {
        const int64_t source = shown ? (*shown)[p] : static_cast<int64_t>(p);
        if (source < 0 || static_cast<uint64_t>(source) >= listing.size()) {
            // A shown row that names no entry still takes up a position, so it is counted in the
            // open group; otherwise row_count would fall short of the next group's first_row.
            // Before the first group there is nothing to count it in. The previous entry stays as
            // it was, so the next valid row is compared with the last valid one.
            if (!groups->empty()) ++groups->back().row_count;
            continue;
        }
        const fs::DirEntry& entry = listing[static_cast<size_t>(source)];
        // Each entry is compared with its neighbour alone, so a key and a heading are worked out
        // just once per group and not for every row.
        if (previous == nullptr ||
            app::CompareGroups(*previous, entry, mode, context, pane.sort_column, pane.sort_direction) != 0) {
            ui::ListGroup group;
            group.first_row = static_cast<int32_t>(p);
            group.group_index = app::GroupOf(entry, mode, context);
            group.source_index = static_cast<int32_t>(source);
            group.key = app::GroupKeyOf(entry, mode, context);
            group.collapsed = collapsed != nullptr && collapsed->contains(group.key);
            // In this mode the group index is also the position of the tag in the catalog
            // snapshot. An index outside the snapshot leaves the heading and the colour at their
            // defaults.
            if (mode == 5 && tags != nullptr && group.group_index >= 0 &&
                static_cast<size_t>(group.group_index) < tags->tags.size()) {
                const app::TagCatalogTag& tag = tags->tags[static_cast<size_t>(group.group_index)];
                group.header_text = tag.name;
                group.colour = static_cast<uint32_t>(tag.color);
            } else if (mode == 6) {
                group.header_text = app::EntryLocationText(entry);
            }
            // With the keys A, B, A the third group finds A already used and the whole result is
            // emptied. The empty list is returned instead of null, so BuildRowPresentation can
            // keep it as a finished result and does not walk the rows again each time.
            if (!used_keys.insert(group.key).second) {
                groups->clear();
                return groups;
            }
            groups->push_back(std::move(group));
        }
        ui::ListGroup& current = groups->back();
        ++current.row_count;
        // Folders count as rows but add nothing to the group's size.
        if (!entry.is_directory) current.total_bytes += entry.size;
        previous = &entry;
    }
    return groups;
}

}  // namespace

// The query is parsed with an empty scope, since the facets do not use one. The suggestion count
// is held to 0 to 3 before it serves as an index into the suggestion arrays, and each suggested
// query is made from the full original query, so the suggestions do not build on one another.
ui::SearchFacets SearchFacetsOf(std::wstring_view query) {
    ui::SearchFacets facets;
    const app::SearchForm form = app::ParseSearchForm(query, std::wstring_view());
    facets.kind = form.kind;
    facets.extensions = form.extensions;
    facets.date_preset = static_cast<int32_t>(form.date_preset);
    facets.size_preset = static_cast<int32_t>(form.size_preset);
    facets.content_text = form.content_text;
    facets.suggestion_count = std::clamp(app::SearchFacetKinds(query, facets.suggestion_kinds), 0, 3);
    for (int32_t k = 0; k < facets.suggestion_count; ++k) {
        const auto slot = static_cast<size_t>(k);
        facets.suggestion_queries[slot] = app::ApplySearchSuggestion(query, facets.suggestion_kinds[slot]);
    }
    return facets;
}

ui::ProgramLocation ReadProgramLocation(const std::wstring& location) {
    ui::ProgramLocation read;
    read.is_program = ParseVirtualLocation(ui::BreadcrumbPath(location), &read.kind, &read.argument);
    return read;
}

// The first title that matches decides, so the order of the tests matters. When the search has
// content terms the first block returns in every case, and the titles tested further down are not
// reached; "Search incomplete" and "Live updates paused" are therefore handled in both parts, with
// the index button added in the first.
ui::BannerStyle PaneBannerStyle(const app::Tab& pane, bool up_enabled, bool has_content_terms,
                                bool offers_network_index) {
    const std::wstring& title = pane.banner_title;
    if (has_content_terms) {
        const int32_t manage = ManageIndexAction();
        if (IsTitle(title, kTitleSearchIncomplete)) return Style(3, kActionRetry, manage);
        if (IsTitle(title, kTitleNoLocalIndexDrives) || IsTitle(title, kTitleOutsideSharedIndex)) {
            return Style(2, manage);
        }
        if (IsTitle(title, kTitleLiveUpdatesPaused)) return Style(0, kActionRefresh, manage);
        return Style(0, manage);
    }
    if (IsTitle(title, kTitleDriveLocked)) return Style(2, kActionUnlock);
    if (IsTitle(title, kTitleOffline)) return Style(2, kActionReconnect);
    // One title covers several causes, and the start of the banner text tells them apart: a text
    // that begins with the "Not signed in" words gets Reconnect, any other gets Retry. The words
    // here must stay the same as those the banner is written with, in both languages.
    if (IsTitle(title, kTitleCouldNotOpen)) {
        const std::wstring_view not_signed_in = ui::PickLocalized(L"未登录", L"Not signed in");
        const int32_t first = pane.banner_text.starts_with(not_signed_in) ? kActionReconnect : kActionRetry;
        return Style(3, first, up_enabled ? kActionUp : 0);
    }
    if (IsTitle(title, kTitleSearchIncomplete)) return Style(3, kActionRetry);
    if (IsTitle(title, kTitleSavedSearchFailed)) return Style(3);
    if (IsTitle(title, kTitleNetworkDiscoveryOff)) return Style(2, kActionNetworkSettings);
    if (IsTitle(title, kTitleNetworkIndexAddFailed)) return Style(3, offers_network_index ? kActionAddNetworkIndex : 0);
    if (IsTitle(title, kTitleNetworkIndexAdded)) {
        ui::BannerStyle style = Style(1);
        style.flag = 1;
        return style;
    }
    if (IsTitle(title, kTitleNetworkNotIndexed)) return Style(0, offers_network_index ? kActionAddNetworkIndex : 0);
    if (IsTitle(title, kTitleLiveUpdatesPaused)) return Style(0, kActionRefresh);
    if (IsTitle(title, kTitleRecycleBin) || IsTitle(title, kTitleCache)) return Style(4);
    // The snapshot banner has no title, so it is recognised by its text. This must come before the
    // general cases below, which would give it other buttons.
    if (title.empty() && IsTitle(pane.banner_text, kTextNetworkSnapshot)) return Style(0, kActionRefresh);
    if (offers_network_index) return Style(0, kActionAddNetworkIndex);
    return Style(pane.offline ? 2 : 0);
}

// ShowsColumn repeats each of these derivations to decide whether a finished column can be used
// again, so the two must change together.
ui::ColumnView ToColumnView(const app::ColumnState& state) {
    ui::ColumnView column;
    column.path = state.path;
    column.title = state.title;
    // The rows go with the listing they index, never with a newer one they were not built for.
    if (state.rows && state.rows_listing) {
        column.listing = state.rows_listing;
        column.rows = state.rows;
    }
    column.selected_row = static_cast<int32_t>(std::clamp<int64_t>(state.selected_row, -1, INT32_MAX));
    column.scroll = state.scroll;
    column.follow_selection = state.follow_selection;
    // A listing outweighs a failure. With neither a listing nor a failure the column is loading,
    // with a failure and no listing it has failed, and with a listing it is neither, even when the
    // failure flag is set.
    column.loading = !state.listing && !state.failed;
    column.failed = state.failed && !state.listing;
    return column;
}

namespace {

// Whether `column` is what ToColumnView makes of `state`.
bool ShowsColumn(const ui::ColumnView& column, const app::ColumnState& state) {
    // Compares without building a ColumnView first. A field that ToColumnView fills but this
    // function does not compare would let CopyColumnView go on showing the old value. ToColumnView
    // leaves the marks empty, so a column that has marks does not count as a match.
    const bool with_rows = state.rows && state.rows_listing;
    return column.path == state.path && column.title == state.title &&
           column.listing == (with_rows ? state.rows_listing : nullptr) &&
           column.rows == (with_rows ? state.rows : nullptr) &&
           column.selected_row == static_cast<int32_t>(std::clamp<int64_t>(state.selected_row, -1, INT32_MAX)) &&
           column.scroll == state.scroll && column.follow_selection == state.follow_selection &&
           column.loading == (!state.listing && !state.failed) && column.failed == (state.failed && !state.listing) &&
           column.marks.empty();
}

bool ShowsColumns(const ui::ColumnViewColumns& shown, const app::ColumnViewState& columns) {
    if (shown.columns.size() != columns.ancestor_columns.size()) return false;
    for (size_t i = 0; i < shown.columns.size(); ++i) {
        if (!ShowsColumn(shown.columns[i], columns.ancestor_columns[i])) return false;
    }
    // An empty path means that there is no preview column. The shown preview is compared just when
    // both sides agree that there is one.
    const bool with_preview = !columns.preview_column.path.empty();
    return shown.has_preview_column == with_preview &&
           (!with_preview || ShowsColumn(shown.preview_column, columns.preview_column));
}

}  // namespace

// The columns are handed over when they were built for the pane's present path. Until then
// column_view is already true while column_view_ready is false and column_set is null, so a reader
// must check the latter two before it uses the set.
void CopyColumnView(ui::PaneView& view, const app::Tab& pane) {
    const app::ColumnViewState& columns = pane.column_state;
    view.column_view = pane.column_view_on;
    view.column_view_ready = pane.column_view_on && columns.columns_built_for == pane.path;
    view.column_widths = pane.column_widths;
    view.column_scroll = columns.column_scroll;
    view.column_set = nullptr;
    if (!view.column_view_ready) return;
    // While nothing has changed the same set is handed out again, so its pointer stays equal.
    // After a change a new set is built and replaces the old one; the old one is not altered,
    // because an earlier view may still hold it.
    if (!columns.shown || !ShowsColumns(*columns.shown, columns)) {
        auto shown = std::make_shared<ui::ColumnViewColumns>();
        shown->columns.reserve(columns.ancestor_columns.size());
        for (const app::ColumnState& column : columns.ancestor_columns) shown->columns.push_back(ToColumnView(column));
        if (!columns.preview_column.path.empty()) {
            shown->has_preview_column = true;
            shown->preview_column = ToColumnView(columns.preview_column);
        }
        columns.shown = std::move(shown);
    }
    view.column_set = columns.shown;
}

// A null pane returns before anything is written and leaves the view as the caller passed it.
// Otherwise the pane is changed too: its tag colours, row texts, shown rows, compare rows and
// groups are refreshed here as caches.
void BuildRowPresentation(ui::PaneView& view, app::Tab* pane_pointer, const app::PlacesCatalog* catalog) {
    if (pane_pointer == nullptr) return;
    app::Tab& pane = *pane_pointer;

    // The location and the title. A crumb or a row path made of a title would name a folder of that
    // name in the working directory. A "quorl:" location stays as it is, so that its crumb leads
    // back to exactly it.
    view.address = fs::IsVirtualPath(pane.path) ? pane.path : PlainPathsInText(pane.path);
    view.title = PaneTitle(pane);

    view.filter_text = pane.filter_text;
    view.filter_bar_amount = pane.filter_box_progress;
    view.focus_amount = pane.anim_value_b;
    view.notice_title = pane.banner_title;
    view.notice_text = pane.banner_text;
    // The style for a pane without banner text. Two later steps can replace it, the banner's own
    // style and then the folder compare's, and it is copied into the view after both.
    ui::BannerStyle notice = Style(pane.offline ? 2 : 0);
    view.visible_rows = nullptr;
    view.row_marks = nullptr;
    view.flag_b = pane.placeholder;
    view.can_go_back = !pane.back_paths.empty();
    view.can_go_forward = !pane.forward_paths.empty();

    // The kind of location.
    std::wstring kind;
    std::wstring argument;
    const bool is_virtual = ParseVirtualLocation(pane.path, &kind, &argument);
    // The recycle bin always counts as a location, another program location does when there is
    // something to go back to, and a folder does when its path is not empty. PaneBannerStyle later
    // takes this as its condition for the Up button.
    if (kind == L"recycle") {
        view.has_location = true;
    } else if (is_virtual) {
        view.has_location = !pane.back_paths.empty();
    } else {
        view.has_location = !pane.path.empty();
    }
    view.is_real_folder = !pane.path.empty() && !is_virtual;
    view.can_go_up = view.is_real_folder && !pane.offline && !IsUncServerPath(pane.path);
    view.listing_pending = pane.loading;
    // An offline folder shows a read-only snapshot, and a folder that did not list has nothing to
    // make items in.
    view.offers_new_folder = view.is_real_folder && !pane.offline && pane.listing != nullptr;
    view.new_folder_runs = CommandAvailable(CommandKind::NewFolder);
    view.is_starred = kind == L"starred";
    view.is_recent = kind == L"recent";
    view.is_recycle_bin = kind == L"recycle";
    view.is_search = kind == L"search";
    view.search_view = view.is_search;
    view.is_starred_recent_or_changes = view.is_starred || view.is_recent || kind == L"changes";
    view.is_search_like = kind == L"search" || kind == L"saved-search" || kind == L"recycle" || kind == L"changes";

    if (view.is_search) {
        view.search_query = argument;
        view.search_facets = SearchFacetsOf(argument);
        const app::SearchTextParts parts = app::SplitSearchText(argument);
        view.search_has_filters = !parts.content_terms.empty() || !parts.excluded_content_terms.empty();
        // The network index is offered when the search has no content terms, wanted or excluded,
        // and a banner is there to carry the button. PaneBannerStyle receives this flag together
        // with search_has_filters, so both must be set before the banner is styled.
        view.search_flag =
            !view.search_has_filters && !pane.network_index_offer.empty() && !pane.banner_text.empty();
        view.search_scope =
            pane.has_search_origin ? pane.search_origin : app::ParseSearchForm(argument, pane.search_origin).scope_path;
        std::wstring name = app::SearchNameText(argument);
        if (name.size() > kSearchTitleLongest) {
            name.resize(kSearchTitleKept);
            name += L"\u2026";
        }
        view.search_title = FillText(ui::LocalizedString(kTextSearchTitle), {name}, 0);
        if (view.search_title.empty()) view.search_title = ui::LocalizedString(kTextSearch);
        view.address = pane.path;
    }

    // A banner is styled by its text: a title with an empty text keeps the plain style chosen
    // above.
    if (!pane.banner_text.empty()) {
        notice = PaneBannerStyle(pane, view.has_location, view.search_has_filters, view.search_flag);
    }

    view.content_results = pane.content_results;
    ui::SetSecondaryTexts(view, pane.search_row_details);
    view.aux_value = pane.places_view_index;
    view.recent_count = view.is_recent && catalog != nullptr ? catalog->RecentItemCount() : 0;

    if (view.is_recycle_bin) {
        view.address = L"quorl:recycle";
        view.date_column_title = ui::LocalizedString(kTextDateDeleted);
    } else if (view.is_recent) {
        view.date_column_title = ui::LocalizedString(kTextLastOpened);
    } else {
        view.date_column_title = ui::LocalizedString(kTextDateModified);
    }
    // Read after the recycle bin has replaced the address, so that the parsed location agrees with
    // the address that is shown.
    view.address_location = ReadProgramLocation(view.address);
    view.scope_location = ReadProgramLocation(view.search_scope);

    // Selection; the set is handed over by pointer.
    view.caret = pane.caret;
    // With everything selected the count comes from the pane's row total and selected_rows is not
    // consulted; a placeholder pane counts as 0. Readers must test select_all first, because
    // selected_set is null in that case.
    if (pane.select_all) {
        const uint64_t count = pane.RowCount();
        view.selected_count = pane.placeholder ? 0 : static_cast<int32_t>(std::min<uint64_t>(count, INT32_MAX));
    } else {
        view.selected_count = static_cast<int32_t>(std::min<size_t>(pane.selected_rows.size(), INT32_MAX));
    }
    view.select_all = pane.select_all;
    // Points into the pane itself and is not shared ownership, so the view must not be used once
    // the pane is gone.
    view.selected_set = pane.select_all ? nullptr : &pane.selected_rows;
    view.caret_pending = pane.selection_reset_generation == pane.selection_generation && pane.caret < 0 &&
                               !pane.placeholder && pane.RowCountClamped() > 0;

    view.scroll_y = pane.scroll_y;
    view.scroll_x = pane.scroll_x;
    view.view_mode = pane.view_mode;
    view.sort_column = pane.sort_column;
    view.sort_direction = pane.sort_direction;
    view.column_layout.fractions = pane.column_fractions;
    view.column_layout.search_fractions = pane.search_column_fractions;
    CopyColumnView(view, pane);
    view.is_focused_pane = pane.is_active;
    view.listing = pane.listing;
    view.thumbnail_source = static_cast<uint32_t>(pane.listing_generation);
    view.catalog = catalog;

    // The tag colours and row texts belong to one listing and one state of the catalog; the shown
    // rows depend on the catalog's tags too, so they go with them.
    const uint64_t places_generation = catalog != nullptr ? catalog->places_generation : 0;
    // A new listing, another catalog or a new generation of its places makes the row numbers or
    // tags out of date. The map is replaced instead of cleared, so that a view that still holds
    // the old one keeps its contents. Dropping visible_rows forces a full computation below, since
    // narrowing would start from rows of the former state.
    if (pane.tag_colours_listing != pane.listing || pane.tag_colours_places != catalog ||
        pane.tag_colours_places_generation != places_generation || !pane.tag_colours) {
        pane.tag_colours = std::make_shared<std::unordered_map<int32_t, std::vector<uint32_t>>>();
        pane.tag_colours_listing = pane.listing;
        pane.tag_colours_places = catalog;
        pane.tag_colours_places_generation = places_generation;
        pane.visible_rows = nullptr;
        pane.row_presentation = std::make_shared<ui::RowPresentationCache>(pane.listing);
    }
    if (!pane.row_presentation) pane.row_presentation = std::make_shared<ui::RowPresentationCache>(pane.listing);
    view.row_marks = pane.tag_colours;
    view.row_texts = pane.row_presentation;

    // The shown rows, when something is left out.
    if (!pane.content_results && pane.listing &&
        (!pane.show_hidden || !pane.show_protected_os_files || !pane.filter_text.empty())) {
        // When the filter goes from "re" to "rep", the rows kept for "re" are the starting point;
        // if NarrowVisibleRows returns false, all rows are computed afresh. The test looks at the
        // filter text and not at the two show flags, so code that changes a flag must drop
        // visible_rows itself. When nothing is left out the view's visible_rows stays null, which
        // means every row.
        if (!pane.visible_rows || pane.visible_rows_filter != pane.filter_text) {
            // While a filter is typed, each character narrows the rows the last one kept.
            auto rows = std::make_shared<std::vector<int32_t>>();
            if (!pane.visible_rows || !pane.NarrowVisibleRows(pane.visible_rows_filter, *pane.visible_rows, *rows)) {
                pane.ComputeVisibleRows(catalog, *rows);
            }
            pane.visible_rows = std::move(rows);
        }
        pane.visible_rows_filter = pane.filter_text;
        view.visible_rows = pane.visible_rows;
    }

    // Folder compare.
    view.compare_marks = pane.compare_status;
    view.compare_active = pane.compare_status != nullptr;
    view.compare_differences_only = view.compare_active && pane.compare_differences_only;
    view.compare_counts = {};
    view.compare_total = 0;
    if (view.compare_active) {
        const std::array<int32_t, 5>& counts = pane.compare_counts;
        // The first count is left out of the four shown but is part of the total: the counts {10,
        // 1, 2, 0, 3} give {1, 2, 0, 3} and a total of 16.
        view.compare_counts = {counts[1], counts[2], counts[3], counts[4]};
        for (const int32_t count : counts) view.compare_total += count;
        // The compare result takes the place of any banner the pane has, in the view alone; the
        // pane keeps its banner for when the compare ends.
        view.notice_title.clear();
        if (counts[1] == 0 && counts[2] == 0 && counts[3] == 0 && counts[4] == 0) {
            view.notice_text = ui::LocalizedString(kTextCompareMatch);
        } else {
            view.notice_text = FillText(ui::LocalizedString(kTextCompareCounts),
                                        {std::to_wstring(counts[1]), std::to_wstring(counts[2]),
                                         std::to_wstring(counts[3]), std::to_wstring(counts[4])},
                                        0);
        }
        notice = Style(4);
        if (pane.compare_differences_only && pane.listing && !pane.content_results &&
            pane.compare_status->size() == pane.RowCount()) {
            // The rows already narrowed by the filter are the source, so both limits hold
            // together. Their pointer and that of the statuses serve as the cache key: a new list
            // on either side leads to new compare rows.
            const RowVector shown = view.visible_rows;
            if (!pane.compare_rows || pane.compare_rows_source != shown ||
                pane.compare_rows_status != pane.compare_status) {
                pane.compare_rows = DifferingRows(pane, shown, *pane.compare_status);
                pane.compare_rows_source = shown;
                pane.compare_rows_status = pane.compare_status;
            }
            view.visible_rows = pane.compare_rows;
        }
    }

    // Must stay below the compare block, which may have replaced the style.
    view.notice_kind = notice.tone;
    view.notice_values = {notice.actions[0], notice.actions[1], notice.flag};

    // List groups, in the views that show them.
    view.list_groups = nullptr;
    // Returns early for the other views, so anything that concerns every view has to be set above
    // this point.
    if (!ShowsGroups(pane.view_mode)) {
        view.group_mode = 0;
        return;
    }
    view.group_mode = pane.group_mode;
    if (pane.group_mode == 0 || !pane.listing || pane.content_results || view.compare_active) return;

    // A group mode outside 1 to 6 becomes 0 for the grouping calls, while the view and the cache
    // key keep the number as it was set.
    const uint8_t mode = pane.group_mode >= 1 && pane.group_mode <= 6 ? static_cast<uint8_t>(pane.group_mode) : 0;
    app::GroupContext context;
    std::shared_ptr<const app::TagCatalogSnapshot> tags;
    // Stands for what the groups depend on besides the rows: the first date boundary in mode 2, so
    // that the groups are rebuilt when that boundary moves, and the key that comes with the tag
    // snapshot in mode 5.
    uint64_t context_key = 0;
    if (mode == 2) {
        context = app::DateGroupBoundaries(pane.sort_column);
        context_key = context.boundaries[0];
    } else if (mode == 5) {
        tags = app::GetTagCatalogSnapshot(&context_key);
    } else {
        context_key = context.boundaries[0];
    }
    // Packs both sort settings into one number, which is unambiguous while the direction is 0 or
    // 1: column 3 gives 6 or 7, column 4 gives 8 or 9.
    const int32_t sort_key = pane.sort_direction + 2 * pane.sort_column;
    // Rows are compared by pointer, so a newly built list counts as a change even with equal
    // contents. The collapsed version belongs to the key because each group carries its own
    // collapsed flag, which would otherwise stay as it was after a click.
    const bool cached = pane.groups && pane.groups_listing == pane.listing && pane.groups_rows == view.visible_rows &&
                        pane.groups_mode == static_cast<uint32_t>(pane.group_mode) &&
                        pane.groups_sort_key == sort_key && pane.groups_context_key == context_key &&
                        pane.groups_collapsed_version == pane.collapsed_groups_version;
    if (!cached) {
        // The tag map is needed for building alone, so it is made after the cache has missed, and
        // before BuildGroups, which reads it through the context.
        if (mode == 5) context.tags = app::BuildTagGroupMap(pane.path);
        pane.groups = BuildGroups(pane, view.visible_rows, mode, context, tags.get());
        pane.groups_listing = pane.listing;
        pane.groups_rows = view.visible_rows;
        pane.groups_mode = static_cast<uint32_t>(pane.group_mode);
        pane.groups_sort_key = sort_key;
        pane.groups_context_key = context_key;
        pane.groups_collapsed_version = pane.collapsed_groups_version;
    }
    view.list_groups = pane.groups;
}

}  // namespace quorl

namespace quorl::ui {

// Groups and tabs are copied in the window's own order, so an index into the window's lists is
// also valid in the view model. The group indexes and active_tab rely on this.
void FillTabStrip(WindowViewModel& vm, const app::WindowTabs& window_tabs) {
    vm.tabs.clear();
    vm.tab_groups.clear();
    vm.tabs.reserve(window_tabs.tabs.size());
    vm.tab_groups.reserve(window_tabs.groups.size());
    for (const app::TabGroup& group : window_tabs.groups) {
        TabGroupEntry entry;
        entry.group_id = group.id;
        entry.name = group.name;
        entry.color = group.color;
        entry.collapsed = group.collapsed;
        vm.tab_groups.push_back(std::move(entry));
    }
    for (size_t i = 0; i < window_tabs.tabs.size(); ++i) {
        const app::LayoutTab* tab = window_tabs.tabs[i].get();
        TabStripEntry entry;
        entry.is_active = i == window_tabs.active_tab;
        // A null tab still gets an entry, with default values; leaving it out would shift every
        // later tab against active_tab.
        if (tab != nullptr) {
            entry.title = app::LayoutTabTitle(*tab);
            entry.marker_color = tab->marker_rgb;
            entry.pinned = tab->pinned;
            // A group id of 0 means no group. With groups of the ids 5 and 9, a tab with group_id
            // 9 gets group_index 1. An id that no group has leaves the group fields at their
            // defaults.
            if (tab->group_id != 0) {
                for (size_t g = 0; g < window_tabs.groups.size(); ++g) {
                    const app::TabGroup& group = window_tabs.groups[g];
                    if (group.id != tab->group_id) continue;
                    entry.group_index = static_cast<int32_t>(g);
                    entry.group_color = group.color;
                    entry.group_collapsed = group.collapsed;
                    break;
                }
            }
        }
        vm.tabs.push_back(std::move(entry));
    }
    vm.active_tab = static_cast<int32_t>(window_tabs.active_tab);
}

}  // namespace quorl::ui
