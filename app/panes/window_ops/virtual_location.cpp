/*
 * Fills a pane from one of the program's own locations (a tag, a search, the settings, the recycle
 * bin and so on) instead of a folder. LoadVirtualLocation drops the pane's earlier request, stores
 * the new location and passes its argument to the loader of its kind; the tag, starred, recent and
 * recycle loaders submit work to the worker pool and keep the returned number in the pane's
 * requested_generation. Mode 1 is a restoring load, which holds back workspaces and certain
 * content searches. Opening a workspace changes the tabs, so a nesting counter and one deferred
 * index in AppState move an open reached during a load to a later message. Other functions here
 * reload or open such locations and handle network probes and banner buttons.
 */
#include "app/panes/window_ops/virtual_location.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "app/places/window_ops/network_locations.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "app/input/pane_edits.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/pane_search.h"
#include "app/places/window_ops/recent_changes.h"
#include "ui/view_model/window_ops/recycle_summary.h"
#include "app/search/search_form.h"
#include "app/settings/search_history.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/commands/view_mode_command.h"
#include "app/window/window_repaint.h"
#include "common/fill_text.h"
#include "common/path_text.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "fs/listing_request.h"
#include "fs/network_path_probe.h"
#include "fs/path_forms.h"
#include "ops/program_lookup.h"
#include "ui/graphics/view_mode.h"

namespace quorl {

namespace {

// Text ids. A title made from them is stored in the pane as finished text, so it keeps the
// language of the load that set it until it is set again.
constexpr int32_t kTextSettings = 1000;
constexpr int32_t kTextStarred = 1049;
constexpr int32_t kTextRecent = 1050;
constexpr int32_t kTextSearch = 1051;
constexpr int32_t kTextSearchCount = 1251;
constexpr int32_t kTextSearchCountTotal = 1252;
constexpr int32_t kTextSavedSearchUnavailable = 1253;
constexpr int32_t kTextCouldNotOpenSavedSearch = 1254;
constexpr int32_t kTextSavedSearchDeleted = 1255;
constexpr int32_t kTextSearching = 1261;
constexpr int32_t kTextRecycleBin = 1312;

// Titles are made for buffers of this many characters.
constexpr size_t kTitleCapacity = 512;

// The row limit BuildPaneNameQuery puts into a request; with 2048, a second page would be asked
// for with offset 2048.
constexpr uint64_t kNameSearchPageLimit = 2048;

// The hit element whose commands HandleNetworkBannerCommandWith accepts; it leaves other elements
// to its caller.
constexpr int32_t kBannerButtonElement = 39;

// Installs a list without rows, which is not the same as the null listing the loaders set while
// they wait for an answer: use this one when nothing more is to come.
void InstallEmptyListing(app::Tab& pane) { pane.SetListing(std::make_shared<const std::vector<fs::DirEntry>>()); }

// Leading blanks, an optional sign and decimal digits up to the first other unit; nothing when no
// digit follows. Digits past the range of the result keep it at its largest value.
std::optional<int64_t> ReadLeadingNumber(std::wstring_view text, bool* ends_text = nullptr) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    const size_t first_digit = i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const int64_t digit = text[i] - L'0';
        // The test runs before the multiplication, so the product cannot overflow. With
        // 922337203685477580 read so far, a 7 still gives exactly the maximum, but an 8 lowers the
        // bound to 922337203685477579 and sets the maximum. From there every further digit fails
        // the test as well, so the value stays put.
        value = value > (std::numeric_limits<int64_t>::max() - digit) / 10 ? std::numeric_limits<int64_t>::max()
                                                                            : value * 10 + digit;
    }
    if (ends_text != nullptr) *ends_text = i == text.size();
    if (i == first_digit) return std::nullopt;
    // Cannot overflow: the value is never negative here, and the largest one has a negative
    // counterpart in int64_t.
    return negative ? -value : value;
}

// The saved-search argument: blanks, then an unsigned decimal number that ends the text; an empty
// argument reads as 0.
std::optional<uint64_t> ReadSavedSearchIndex(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(text[i] - L'0');
        // Refuses instead of capping: 18446744073709551615 is still read, one more is not.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Used to keep one workspace from opening another, both for a workspace's root and for the paths
// of its panes. A location that does not parse is no workspace.
bool IsWorkspaceLocation(const std::wstring& location) {
    std::wstring kind;
    return ParseVirtualLocation(location, &kind, nullptr) && kind == L"workspace";
}

// Saved searches of kind 1 and 2 search file contents; kind 2 in the other content mode.
int32_t SavedSearchKind(const app::SavedSearch& search) { return static_cast<int32_t>(search.mode); }

// Counts the loads and workspace opens that are running, so that a workspace open reached from
// inside one waits until it ended.
class NestingGuard {
public:
    // Must live for the whole load or open; the destructor takes the count back on every way out,
    // early returns included. Copying is ruled out because a copy would count down without having
    // counted up.
    explicit NestingGuard(AppState& state) : state_(state) { ++state_.virtualLocationNesting; }
    ~NestingGuard() { --state_.virtualLocationNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    AppState& state_;
};

// Puts a workspace open off until the running load or open has ended: one posted message, however
// many calls arrive meanwhile; the last index asked for wins.
void DeferWorkspaceOpen(AppState& state, int32_t index) {
    // An index of 0 or more doubles as the mark that a message is under way. If 3 is asked for and
    // then 5 before the message runs, the second call only replaces the index, and 5 is opened.
    const bool posted = state.deferredWorkspace >= 0;
    state.deferredWorkspace = index;
    if (posted || state.hwnd == nullptr) return;
    // When posting fails the mark is taken back; otherwise later calls would take a message for
    // pending and post none.
    if (!PostMessageW(state.hwnd, AppMessage::OpenDeferredWorkspace, 0, 0)) state.deferredWorkspace = -1;
}

// Accepts a tag by whatever ResolveTagId understands, or else by its position. A tag that is not
// found leaves the pane with a title saying so and an empty list, with no request running.
void LoadTag(AppState& state, app::Tab& pane, const std::wstring& argument) {
    const app::PlacesCatalog& places = state.places;
    std::wstring id = places.ResolveTagId(argument);
    if (id.empty()) {
        // The tag's position in catalog order, also written with blanks or a sign before it.
        bool whole = false;
        const std::optional<int64_t> position = ReadLeadingNumber(argument, &whole);
        // The range is checked before the cast to size_t. "+2" names the third tag; "2x" fails
        // `whole`, and a negative or too large number names none.
        if (position && whole && *position >= 0 && static_cast<uint64_t>(*position) < places.tags.size()) {
            id = places.tags[static_cast<size_t>(*position)].id;
        }
    }
    const int32_t index = id.empty() ? -1 : places.TagIndex(id);
    if (index < 0) {
        pane.title_override = ui::PickLocalized(L"标签已删除", L"Tag deleted");
        InstallEmptyListing(pane);
        return;
    }
    const app::TagEntry& tag = places.tags[static_cast<size_t>(index)];
    // The path is rewritten to the tag's id, so panes opened by another spelling or by position
    // end up with the same location. This has to come before the comparison with listing_path and
    // before the submit, which both use it.
    pane.path = L"quorl:tag:" + tag.id;
    pane.title_override = tag.name;
    pane.loading = true;
    // Until the tag's items arrive the pane shows that it loads, not the rows of the folder it
    // came from; a reload of the same tag keeps its rows meanwhile.
    if (pane.listing_path != pane.path) {
        pane.SetListing(nullptr);
        pane.listing_generation = 0;
    }
    // Unlike the starred and recent loads, this passes false for the flag that keeps the given
    // order, and the pane's own group mode, so a tag's items follow the pane's sorting.
    pane.requested_generation = state.workerPool.SubmitPaths(pane.path, tag.paths, pane.sort_column,
                                                             pane.sort_direction, false, {}, EffectiveGroupMode(pane));
}

// Runs the search, except in a restoring load whose text has content terms, wanted or excluded:
// then the pane gets its title with a count of 0 and an empty list, and its search is stopped. A
// search by name starts in either mode.
void LoadSearch(AppState& state, app::Tab& pane, const std::wstring& argument, int mode) {
    pane.title_override = FillText(ui::LocalizedString(kTextSearching), {argument}, kTitleCapacity);
    pane.view_mode = ui::ViewMode::kDetails;
    if (mode == 1) {
        const app::SearchTextParts parts = app::SplitSearchText(argument);
        if (!parts.content_terms.empty() || !parts.excluded_content_terms.empty()) {
            // A content search restored from the session would scan again at every start.
            pane.search_content_option = true;
            InstallEmptyListing(pane);
            pane.SetSearchTitle(argument, 0, std::numeric_limits<size_t>::max());
            pane.StopSearch();
            return;
        }
    }
    StartTabSearch(state, pane, argument, true);
}

void LoadSavedSearch(AppState& state, app::Tab& pane, const std::wstring& argument, int mode) {
    // An empty argument reads as 0 and so names the first saved search.
    const std::optional<uint64_t> index = ReadSavedSearchIndex(argument);
    if (!index) {
        pane.title_override = ui::LocalizedString(kTextSavedSearchUnavailable);
        InstallEmptyListing(pane);
        return;
    }
    // The 64-bit index is compared with the size before it is narrowed to size_t. A search that no
    // longer exists is not handled here: the null falls through to RunSavedSearch, which looks it
    // up again and shows the banner for it.
    const app::SavedSearch* search = *index < state.savedSearches.Searches().size()
                                         ? state.savedSearches.Find(static_cast<size_t>(*index))
                                         : nullptr;
    // Holds back a restored search of kind 1 only; kind 2 and name searches go on to
    // RunSavedSearch in this mode too.
    if (mode == 1 && search != nullptr && SavedSearchKind(*search) == 1) {
        pane.title_override = search->name;
        pane.view_mode = ui::ViewMode::kDetails;
        pane.search_content_option = true;
        InstallEmptyListing(pane);
        pane.StopSearch();
        return;
    }
    RunSavedSearch(state, pane, *index);
}

void LoadStarred(AppState& state, app::Tab& pane) {
    pane.title_override = ui::LocalizedString(kTextStarred);
    pane.loading = true;
    pane.view_mode = ui::ViewMode::kDetails;
    pane.SetListing(nullptr);
    // The catalog's order (folders first) is the order shown, whatever the pane sorts by.
    pane.requested_generation = state.workerPool.SubmitPaths(pane.path, state.places.StarredPaths(), pane.sort_column,
                                                             pane.sort_direction, true, {}, 0);
}

// Lists the recent items of the sub-view chosen in the pane, in the order the catalog returns
// them.
void LoadRecent(AppState& state, app::Tab& pane) {
    pane.title_override = ui::LocalizedString(kTextRecent);
    pane.loading = true;
    pane.view_mode = ui::ViewMode::kDetails;
    pane.SetListing(nullptr);
    // An out-of-range sub-view index is brought to the nearest of the three, so 7 shows sub-view
    // 2; the pane's own field is left as it is.
    const int32_t sub_view = std::clamp(pane.places_view_index, 0, 2);
    std::vector<std::wstring> paths;
    // Runs parallel to `paths`: entry i is the opening time of path i. Both must be filled
    // together and stay in the same order, since the request takes them as two separate lists.
    std::vector<uint64_t> times;
    for (const app::RecentItem& item : state.places.RecentItems(sub_view)) {
        paths.push_back(item.path);
        times.push_back(item.opened_at);
    }
    pane.requested_generation = state.workerPool.SubmitPaths(pane.path, std::move(paths), pane.sort_column,
                                                             pane.sort_direction, true, std::move(times), 0);
}

// Submits the location itself rather than a list of paths, because the items do not come from the
// catalog. The banner text is built from the occupancy the window holds at this moment.
void LoadRecycleBin(AppState& state, app::Tab& pane) {
    pane.title_override = ui::LocalizedString(kTextRecycleBin);
    pane.banner_title = pane.title_override;
    pane.banner_text = RecycleSummaryText(state.recycleOccupancy);
    pane.loading = true;
    pane.view_mode = ui::ViewMode::kDetails;
    pane.SetListing(nullptr);
    pane.requested_generation = state.workerPool.Submit(pane.path, pane.sort_column, pane.sort_direction,
                                                        EffectiveGroupMode(pane));
}

// The page is kept in the window's settings controller, not in the pane. The pane carries just the
// location and an empty list, so nothing is awaited and `loading` is off.
void LoadSettings(AppState& state, app::Tab& pane, const std::wstring& argument) {
    pane.title_override = ui::LocalizedString(kTextSettings);
    pane.loading = false;
    InstallEmptyListing(pane);
    state.settingsController.SelectPage(app::ParseSettingsPage(argument));
}

void LoadWorkspace(AppState& state, app::Tab& pane, const std::wstring& argument, int mode) {
    InstallEmptyListing(pane);
    // A workspace restored with the session stays closed: opening it would add its tabs again at
    // every start, while the strip is being rebuilt.
    if (mode == 1) return;
    // Trailing text is tolerated here, as `ends_text` is not asked for: "2abc" gives index 2, and
    // an argument without a number gives 0.
    const std::optional<int64_t> number = ReadLeadingNumber(argument);
    const int64_t index = number.value_or(0);
    // Numbers past 64 bits arrive here as the int64_t maximum, so they are refused by this test
    // instead of wrapping into a valid index in the cast below.
    if (index < 0 || index > std::numeric_limits<int32_t>::max()) return;
    // Opening inside a load would change the tabs under the code that loads this pane.
    DeferWorkspaceOpen(state, static_cast<int32_t>(index));
}

}  // namespace

// Resets what the previous location left behind before the kind is known, so that a location that
// does not parse or has an unknown kind still ends as an untitled, empty, idle pane. The order
// matters: the old request is cancelled first, and the loaders then set the title, loading state
// and request number over the cleared values.
void LoadVirtualLocation(AppState& state, app::Tab& pane, const std::wstring& location, int mode) {
    NestingGuard nesting(state);
    CancelPaneListingRequest(state, pane);
    pane.pending_listing.reset();
    // Must stand before the path is overwritten, since it compares with the old one: reloading the
    // same location keeps the selections still waiting for its rows, while another location drops
    // them.
    if (!app::EqualFoldingAscii(location, pane.path)) pane.pending_selections.records.clear();
    pane.path = location;
    pane.loading = false;
    pane.requested_generation = 0;
    pane.title_override.clear();
    // Runs after the path is stored, so that the watches are matched to the new location and not
    // to the one being left.
    SyncVisibleWatches(state);

    std::wstring kind;
    std::wstring argument;
    if (!ParseVirtualLocation(location, &kind, &argument)) {
        InstallEmptyListing(pane);
        return;
    }
    if (kind == L"tag") {
        LoadTag(state, pane, argument);
    } else if (kind == L"search") {
        LoadSearch(state, pane, argument, mode);
    } else if (kind == L"saved-search") {
        LoadSavedSearch(state, pane, argument, mode);
    } else if (kind == L"starred") {
        LoadStarred(state, pane);
    } else if (kind == L"recent") {
        LoadRecent(state, pane);
    } else if (kind == L"recycle") {
        LoadRecycleBin(state, pane);
    } else if (kind == L"settings") {
        LoadSettings(state, pane, argument);
    } else if (kind == L"workspace") {
        LoadWorkspace(state, pane, argument, mode);
    } else if (kind == L"changes") {
        RequestFolderChanges(state, pane, argument, false, false);
    } else if (kind == L"networks") {
        RequestNetworkLocations(state);
        FillNetworkLocationRows(state, pane);
    } else {
        InstallEmptyListing(pane);
    }
}

namespace {

// Reloads the panes of one kind in all layout tabs, background ones included. The collected
// pointers are not owned, so they hold only as long as no load destroys a pane.
void ReloadPanesOfKind(AppState& state, std::wstring_view wanted) {
    // A load may open or close nothing, but keep to a copy of the panes all the same.
    std::vector<app::Pane*> panes;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
            std::wstring kind;
            if (pane && ParseVirtualLocation(pane->path, &kind, nullptr) && kind == wanted) panes.push_back(pane.get());
        }
    }
    for (app::Pane* pane : panes) {
        // A copy, because LoadVirtualLocation takes the location by reference and writes the
        // pane's path while it still uses it.
        const std::wstring location = pane->path;
        LoadVirtualLocation(state, *pane, location, 0);
    }
}

}  // namespace

void RefreshRecentTabs(AppState& state) { ReloadPanesOfKind(state, L"recent"); }

void RefreshStarredTabs(AppState& state) { ReloadPanesOfKind(state, L"starred"); }

// Despite its name this toggles the star, and returns the new state. False therefore means either
// that the star was removed or that the path was refused for being empty or virtual. The starred
// panes are reloaded after the toggle, since their loader reads the catalog's current list.
bool SetPathStarred(AppState& state, const std::wstring& path, int32_t kind) {
    if (path.empty() || fs::IsVirtualPath(path)) return false;
    const bool starred = state.places.ToggleStarred(path, kind);
    state.detailsStarred = starred;
    RefreshStarredTabs(state);
    Repaint(state);
    return starred;
}

// Turns the active pane's filter into a search of its folder. Nothing happens without a pane, for
// a virtual location or when the text is empty; an open filter edit that has been emptied counts
// as empty even if an applied filter remains.
void SearchFilterInFolder(AppState& state) {
    const app::Tab* tab = state.activePane;
    if (tab == nullptr || tab->path.empty() || fs::IsVirtualPath(tab->path)) return;
    std::wstring text = tab->filter_text;
    if (state.filterEdit.open && state.filterEdit.edit != nullptr) {
        // What is typed but not yet applied is what the user means to search for.
        wchar_t typed[512] = {};
        // Takes at most 511 characters plus the terminator; longer text is cut.
        GetWindowTextW(state.filterEdit.edit, typed, 512);
        text = typed;
    }
    if (text.empty()) return;
    app::SearchForm form;
    form.name_text = text;
    form.keep_raw_text = true;
    form.path_mode = app::SearchPathMode::CurrentFolder;
    // Text and folder are both copied into the form before ClearFilter and NavigateTo run, as
    // those act on the very pane they were read from.
    form.current_folder = StripLongPathPrefix(tab->path);
    ClearFilter(state);
    std::wstring location(app::kSearchLocationPrefix);
    location += app::FormatSearchForm(form);
    NavigateTo(state, location);
}

bool IsSettingsTab(const app::Tab* pane) {
    std::wstring kind;
    return pane != nullptr && ParseVirtualLocation(pane->path, &kind, nullptr) && kind == L"settings";
}

bool IsSearchTab(const app::Tab* pane) { return pane != nullptr && app::IsSearchLocation(pane->path); }

// Recognises the answer to LoadRecycleBin, which submits the pane's location as the path of its
// request.
bool IsRecycleResult(const app::WorkResult& result) { return result.path == app::kRecycleBinLocation; }

// Shows the settings in the first tab of the strip that has a settings pane, or in a new tab when
// there is none. In both cases the layout is set to 0 afterwards.
void OpenSettingsPage(AppState& state, int32_t page) {
    app::SettingsController& controller = state.settingsController;
    controller.SelectPage(page);
    // The name is taken from the page the controller holds after the selection, not from the
    // argument, so location and controller agree.
    const std::wstring location = std::wstring(L"quorl:settings:") + app::SettingsPageName(controller.page);

    std::optional<size_t> found;
    for (size_t i = 0; i < state.tabs.tabs.size() && !found; ++i) {
        const std::unique_ptr<app::LayoutTab>& tab = state.tabs.tabs[i];
        if (!tab) continue;
        for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
            if (IsSettingsTab(pane.get())) {
                found = i;
                break;
            }
        }
    }
    if (found) {
        // Stores the active tab's pane indices before the switch. It must come before
        // active_pane_index is set below: when the settings are already in the active tab, it
        // would otherwise put the old focus back. SyncActiveTab then points the window at the
        // panes of the tab made active.
        RememberActiveTabIndices(state);
        app::LayoutTab& tab = *state.tabs.tabs[*found];
        // The settings pane becomes the focused one, so that the single-pane layout keeps it.
        for (size_t p = 0; p < tab.panes.size(); ++p) {
            if (IsSettingsTab(tab.panes[p].get())) {
                tab.active_pane_index = static_cast<int32_t>(p);
                break;
            }
        }
        state.tabs.SetActive(*found);
        SyncActiveTab(state);
        ResumeShownFolders(state);
        SetSplitLayout(state, 0);
        if (state.activePane != nullptr) {
            // Switching pages inside the settings is no navigation: the history stays as it is.
            state.activePane->path = location;
            state.activePane->title_override = ui::LocalizedString(kTextSettings);
        }
        // Selected once more because any load of the pane's former location during the switch
        // would have gone through LoadSettings and selected that location's page.
        controller.SelectPage(page);
    } else {
        OpenInNewTab(state, location);
        SetSplitLayout(state, 0);
        if (state.activePane != nullptr) state.activePane->title_override = ui::LocalizedString(kTextSettings);
    }
    Repaint(state);
}

// Shows the workspace's root in a tab, sets the split layout, then fills the panes that layout
// offers. An index outside the catalog does nothing; during a running load or open, the request is
// put off. The steps depend on each other: the tab must be active before its layout is set, and
// the layout set before its panes are listed.
void OpenWorkspace(AppState& state, int32_t index) {
    app::PlacesCatalog& places = state.places;
    if (index < 0 || static_cast<size_t>(index) >= places.workspaces.size()) return;
    if (state.virtualLocationNesting > 0) {
        DeferWorkspaceOpen(state, index);
        return;
    }
    NestingGuard nesting(state);
    // A copy, so that root, panes and views stay valid whatever the navigation below does to the
    // catalog.
    const app::Workspace workspace = places.workspaces[static_cast<size_t>(index)];
    places.active_workspace = index;

    // A root that is itself a workspace location would open the next workspace from this one.
    std::wstring root = IsWorkspaceLocation(workspace.root) ? std::wstring() : fs::ToExtendedPath(workspace.root);
    bool shown = false;
    if (!root.empty()) {
        for (size_t i = 0; i < state.tabs.tabs.size(); ++i) {
            const app::LayoutTab* tab = state.tabs.tabs[i].get();
            const app::Pane* active = tab != nullptr ? tab->ActivePane() : nullptr;
            // Both sides are brought to the extended form first, so a plain and a prefixed
            // spelling of the same folder match. Only a tab's active pane counts; a root shown in
            // another pane of a split does not.
            if (active != nullptr && app::EqualFoldingAscii(fs::ToExtendedPath(active->path), root)) {
                ActivateTab(state, i);
                shown = true;
                break;
            }
        }
    }
    if (!shown) OpenInNewTab(state, root.empty() ? std::wstring(L"C:\\") : root);
    SetSplitLayout(state, std::clamp(workspace.layout, 0, 4));

    if (workspace.panes.empty()) {
        if (!root.empty()) NavigateTo(state, root);
    } else {
        const std::vector<app::Pane*> panes = ActiveLayoutPanes(state);
        // The shorter list decides. With two panes on screen and three stored paths the third is
        // not loaded; with four panes and two paths the last two keep what they show.
        const size_t count = std::min(panes.size(), workspace.panes.size());
        for (size_t i = 0; i < count; ++i) {
            app::Pane& pane = *panes[i];
            // There may be fewer stored views than paths; a pane without one keeps its view mode.
            // It is set before the load, so that a location that demands the details view can
            // still override it.
            if (i < workspace.views.size()) {
                pane.view_mode = ui::NormalizeViewMode(workspace.views[i]);
            }
            const std::wstring& path = workspace.panes[i];
            // A pane path that names a workspace is shown empty: a restoring load never opens one.
            if (IsWorkspaceLocation(path)) {
                LoadVirtualLocation(state, pane, path, 1);
            } else {
                LoadTabLocation(state, pane, path, 1);
            }
        }
    }

    ++places.places_generation;
    for (const app::NetworkPlace& place : places.network_places) PrefetchNetworkFolder(state, place.unc);
    // Covers every stored pane path, also those beyond the number of panes the layout could show.
    for (const std::wstring& path : workspace.panes) PrefetchNetworkFolder(state, path);
    Repaint(state);
}

void RunDeferredWorkspaceOpen(AppState& state) {
    const int32_t index = state.deferredWorkspace;
    if (index < 0) return;
    // Cleared before the open: if this message arrives while a load is still running,
    // OpenWorkspace defers again, and DeferWorkspaceOpen posts a new message only when no index is
    // set.
    state.deferredWorkspace = -1;
    OpenWorkspace(state, index);
}

void RunSavedSearch(AppState& state, app::Tab& pane, uint64_t index) {
    pane.results_frozen = false;
    pane.content_search_status = 0;
    pane.content_agent_error = 0;
    pane.content_agent_error_detail = 0;
    // The session id is given once and kept for the pane's later searches, while each run gets a
    // request id of its own below. Both come from one counter, so they do not coincide.
    if (pane.search_session_id == 0) pane.search_session_id = ++state.searchRequestCounter;

    const app::SavedSearch* search =
        index < state.savedSearches.Searches().size() ? state.savedSearches.Find(static_cast<size_t>(index)) : nullptr;
    if (search == nullptr) {
        pane.title_override = ui::LocalizedString(kTextSavedSearchUnavailable);
        pane.banner_title = ui::LocalizedString(kTextCouldNotOpenSavedSearch);
        pane.banner_text = ui::LocalizedString(kTextSavedSearchDeleted);
        InstallEmptyListing(pane);
        return;
    }

    pane.content_results.reset();
    pane.content_session.reset();
    pane.content_search_complete = false;

    pane.title_override = search->name + L"\u2026";
    pane.view_mode = ui::ViewMode::kDetails;
    // One empty list serves both as the pane's search result and as its shown listing.
    auto results = std::make_shared<const std::vector<fs::DirEntry>>();
    pane.search_listing = results;
    pane.SetListing(results);
    pane.search_total = 0;
    pane.loading = true;
    const uint64_t request_id = ++state.searchRequestCounter;
    pane.requested_generation = request_id;

    const int32_t kind = SavedSearchKind(*search);
    if (kind == 1 || kind == 2) {
        pane.search_row_details = std::make_shared<std::vector<std::wstring>>();
        pane.content_search_running = kind == 1;
        pane.content_files_scanned = 0;
        pane.content_progress_b = 0;
        pane.content_search_request_id = kind == 1 ? request_id : 0;
        pane.content_search_option = search->recursive;
        // The content agents take the request once the content-search client can start queries;
        // until then the pane waits with its empty result list.
        return;
    }
    FolderSearchRequest request = BuildPaneNameQuery(pane, search->query, 0);
    request.owner_id = pane.search_session_id;
    request.owner_kind = 1;
    request.root = search->root;
    pane.search_request_id = request_id;
    // The request goes to the index host and the network index once the pane search submits
    // requests; the pane waits for its answer by `search_request_id`.
}

// Translates the pane's sorting into the request's keys: column 1 becomes 3, column 3 becomes 2,
// other columns 1, and an unset sorting 0 with relevance on. The root comes from the scope written
// in the text; a caller with a root of its own overwrites it, as RunSavedSearch does.
FolderSearchRequest BuildPaneNameQuery(const app::Tab& pane, const std::wstring& text, uint64_t offset) {
    FolderSearchRequest request;
    request.query = text;
    request.root = app::ParseSearchForm(text, L"").scope_path;
    request.offset = offset;
    request.limit = kNameSearchPageLimit;
    request.relevance = pane.sort_unset;
    if (pane.sort_unset) {
        request.sort_key = 0;
    } else if (pane.sort_column == 1) {
        request.sort_key = 3;
    } else if (pane.sort_column == 3) {
        request.sort_key = 2;
    } else {
        request.sort_key = 1;
    }
    request.descending = pane.sort_direction == 1;
    return request;
}

void ProbeNetworkPlaces(AppState& state) {
    ProbeNetworkPlacesWith(state, [](HWND window, UINT message, std::wstring path, uint64_t id) {
        return fs::StartNetworkPathProbe(window, message, std::move(path), id);
    });
}

// Takes the function that starts a probe as a parameter; ProbeNetworkPlaces passes the real one.
void ProbeNetworkPlacesWith(AppState& state, const NetworkProbeStarter& start) {
    // Copied first: a probe answer may change the catalog's list while the queue runs.
    std::vector<std::wstring> paths;
    for (const app::NetworkPlace& place : state.places.network_places) paths.push_back(place.unc);
    for (const std::wstring& path : paths) QueueNetworkPathProbeWith(state, path, start);
}

// Picks the plain count text when the limit does not cut the result, and the other one when it
// does: 10 hits under a limit of 2048 use the first, 5000 hits the second. Text without a name
// part falls back to the general search title.
void app::Tab::SetSearchTitle(const std::wstring& text, size_t count, size_t limit) {
    std::wstring name = app::SearchNameText(text);
    if (name.empty()) name = ui::LocalizedString(kTextSearch);
    const bool unlimited = limit == std::numeric_limits<size_t>::max() || limit >= count;
    title_override = FillText(ui::LocalizedString(unlimited ? kTextSearchCount : kTextSearchCountTotal),
                              {name, std::to_wstring(count)}, kTitleCapacity);
}

void app::Tab::ShowSignInHint() {
    banner_title = ui::PickLocalized(L"正在连接", L"Connecting");
    banner_text = ui::PickLocalized(L"如果服务器要求登录，请在弹出的窗口中输入用户名和密码。",
                                    L"If the server asks you to sign in, enter the user name and password in the "
                                    L"window that opens.");
}

bool HandleNetworkBannerCommand(AppState& state, int32_t element, int32_t command) {
    return HandleNetworkBannerCommandWith(state, element, command,
                                          [](const std::wstring& file, const std::wstring& parameters) {
                                              // ShellExecuteW reports success as a value above 32,
                                              // which is why the handle is passed on as a number.
                                              // Empty parameters are turned into null.
                                              return reinterpret_cast<intptr_t>(ShellExecuteW(
                                                  nullptr, L"open", file.c_str(),
                                                  parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                                                  SW_SHOWNORMAL));
                                          });
}

// False means that the element is not the banner's button and nothing was done. For that element
// the answer is true whatever the command, and the window is repainted even when the command is
// unknown or there is no active pane.
bool HandleNetworkBannerCommandWith(AppState& state, int32_t element, int32_t command, const ShellOpenCall& open) {
    if (element != kBannerButtonElement) return false;
    switch (command) {
        case 1:
        case 3:
        case 4:
        case 5:
            if (state.activePane != nullptr) {
                // A live network walk of the pane is stopped by the search code that runs it.
                const std::wstring location = state.activePane->path;
                ReloadTabsShowing(state, location, 0);
            }
            break;
        case 2:
            GoUp(state);
            break;
        case 8:
            if (state.activePane != nullptr) {
                state.activePane->banner_title.clear();
                state.activePane->banner_text.clear();
            }
            break;
        case 9:
            // Each call is made only if the one before it failed. A first result of 42 ends the
            // chain; results of 2 and then 5 lead to the third call, whose own result is not
            // looked at.
            if (open(L"ms-settings:network-advancedsettings", std::wstring()) <= 32 &&
                // By its full path: a bare name is looked for in the working folder first.
                open(ops::SystemFolderProgram(L"control.exe"), L"/name Microsoft.NetworkAndSharingCenter") <= 32) {
                open(L"ms-settings:network-status", std::wstring());
            }
            break;
        default:
            break;
    }
    Repaint(state);
    return true;
}

}  // namespace quorl
