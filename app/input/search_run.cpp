#include "app/input/search_run.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/input/inline_edits.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/pane_search.h"
#include "app/search/search_form.h"
#include "app/settings/search_history.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/window_title.h"

namespace quorl {

namespace {

constexpr int32_t kTextEnterTextToFind = 1831;

// A live search becomes a history entry only once its result has stood this long.
constexpr uint64_t kLiveHistoryDelayMs = 800;

bool IsSearchBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The text without the blanks, tabs and line breaks around it; false when nothing else is left.
bool TrimSearchText(std::wstring& text) {
    size_t begin = 0;
    while (begin < text.size() && IsSearchBlank(text[begin])) ++begin;
    if (begin == text.size()) {
        text.clear();
        return false;
    }
    size_t end = text.size();
    while (IsSearchBlank(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
    return true;
}

std::wstring LocationArgument(const std::wstring& location) {
    std::wstring argument;
    ParseVirtualLocation(location, nullptr, &argument);
    return argument;
}

// A content search without text asks for text instead of searching: the query that ran is given
// up, and a search tab shows the prompt over an empty list. The next run restarts the search even
// when its location turns out to be the one shown before the text was cleared.
void ShowContentPrompt(AppState& state, app::Tab& tab, bool was_search) {
    if (tab.content_session || tab.content_search_request_id != 0) {
        state.contentSearch.Cancel(tab.content_search_request_id);
        tab.content_session.reset();
        tab.content_search_request_id = 0;
    }
    if (!was_search) return;
    ForgetTabSearchRequest(state, tab);
    tab.search_request_id = 0;
    tab.requested_generation = 0;
    tab.loading = false;
    tab.search_fetching = false;
    tab.content_search_running = false;
    tab.search_content_option = true;
    tab.search_restart_pending = true;
    tab.search_text.clear();
    DropContentSelection(state, tab);
    tab.content_results.reset();
    tab.SetListing(std::make_shared<const std::vector<fs::DirEntry>>());
    tab.banner_title = ui::LocalizedString(kTextEnterTextToFind);
    tab.banner_text.clear();
    Repaint(state);
}

// The query of a content search: the search tab's own form with the typed text as its content and
// the omnibar's scope as its folder.
std::wstring ContentQuery(const AppState& state, const app::Tab& tab, bool was_search, const std::wstring& text) {
    app::SearchForm form;
    if (was_search) form = app::ParseSearchForm(LocationArgument(tab.path), std::wstring_view());
    // The name words of a name search become the content words; a search of contents keeps its
    // name words beside the new content.
    if (form.content_text.empty()) form.name_text.clear();
    form.content_text = text;
    const OmnibarState& omnibar = state.omnibar;
    form.current_folder = omnibar.scopeFolder;
    form.scope_path.clear();
    form.path_mode = omnibar.scopeIsCurrentFolder && !omnibar.scopeFolder.empty() ? app::SearchPathMode::CurrentFolder
                                                                                   : app::SearchPathMode::None;
    return app::FormatSearchForm(form);
}

void NoteHistory(AppState& state, bool live, const std::wstring& text, const std::wstring& location) {
    if (text.empty()) return;
    if (live) {
        state.omnibar.historyLocation = location;
        state.omnibar.historyDue = GetTickCount64() + kLiveHistoryDelayMs;
    } else {
        state.omnibar.historyDue = 0;
        RecordSearchHistory(state, location);
    }
}

}  // namespace

void RunOmnibarSearch(AppState& state, bool live) {
    app::Tab* const active = ActivePane(state);
    if (active == nullptr) return;
    app::Tab& tab = *active;
    OmnibarState& omnibar = state.omnibar;
    std::wstring text = InlineEditText(omnibar.edit);

    omnibar.liveQueryDue = 0;
    // The text of an unfinished composition is not what the user means to search for yet.
    if (omnibar.composing) return;
    if (!TrimSearchText(text) && !(live && IsSearchTab(&tab)) && !omnibar.contentSearch) return;

    const bool was_search = IsSearchTab(&tab);
    // The tab's kind of search is compared below; it must describe the location shown.
    if (was_search) tab.SyncSearchState();
    if (omnibar.contentSearch && text.empty()) {
        ShowContentPrompt(state, tab, was_search);
        return;
    }
    const bool restart = tab.search_restart_pending;
    tab.search_restart_pending = false;

    const std::wstring query = omnibar.contentSearch ? ContentQuery(state, tab, was_search, text)
                               : omnibar.scopeIsCurrentFolder ? app::QueryWithScopePath(text, omnibar.scopeFolder)
                                                              : text;
    const std::wstring location = MakeSearchLocation(query);

    if (location == tab.path) {
        if (restart || (!live && tab.results_frozen)) {
            tab.search_text = text;
            RememberFocusedRowPath(tab);
            StartTabSearch(state, tab, query, true);
            Repaint(state);
        }
        NoteHistory(state, live, text, location);
        return;
    }

    const bool kind_changed = was_search && tab.search_content_option != omnibar.contentSearch;
    // Results of the same kind stay on screen until the new ones arrive.
    app::ListingSnapshot kept;
    if (was_search && !kind_changed) kept = tab.listing;
    const std::wstring kept_for = tab.listing_path;
    const bool had_rows = tab.RowCount() > 0;

    if (was_search) {
        // Typing on refines the search in place: the back history keeps only the folder the
        // search started from.
        ++tab.view_serial;
    } else {
        // The listing request of the folder is given up while the path still says what it was for.
        CancelPaneListingRequest(state, tab);
        tab.requested_generation = 0;
        tab.PushLocation(location);
    }
    LoadTabLocation(state, tab, location, 0);
    UpdateWindowTitle(state);
    NoteHistory(state, live, text, location);

    if (kept && !kept->empty() && tab.listing) {
        if (tab.listing != kept) {
            tab.SetListing(kept);
            // The rows are still the earlier search's answer, not this one's.
            tab.listing_path = kept_for;
        }
    } else if (kind_changed && had_rows) {
        tab.SetListing(std::make_shared<const std::vector<fs::DirEntry>>());
    }

    tab.search_state_location = tab.path;
    tab.search_text = text;
    tab.search_scope_folder = omnibar.scopeFolder;
    tab.search_scope_option = omnibar.scopeIsCurrentFolder;
    tab.search_content_option = omnibar.contentSearch;
    Repaint(state);
}

std::wstring MakeSearchLocation(std::wstring_view query) {
    return std::wstring(app::kSearchLocationPrefix) + std::wstring(query);
}

void app::Tab::SyncSearchState() {
    // Only a search location describes a search; any other location keeps the state the omnibar
    // stored for it.
    if (path == search_state_location || !IsSearchLocation(path)) return;
    const std::wstring argument = LocationArgument(path);
    const SearchForm form = ParseSearchForm(argument, std::wstring_view());
    search_state_location = path;
    search_content_option = !form.content_text.empty();
    search_text = search_content_option ? form.content_text : QueryWithoutScopePath(argument);
    search_scope_option = form.path_mode != SearchPathMode::None;
    search_scope_folder = form.scope_path;
    if (search_scope_folder.empty()) {
        std::wstring folder = LastFolderLocation(*this);
        if (!fs::IsVirtualPath(folder)) search_scope_folder = std::move(folder);
    }
}

std::wstring LastFolderLocation(const app::Tab& tab) {
    if (tab.has_search_origin) return tab.search_origin;
    for (auto entry = tab.back_paths.rbegin(); entry != tab.back_paths.rend(); ++entry) {
        if (!app::IsSearchLocation(*entry)) return *entry;
    }
    return {};
}

void RecordSearchHistory(AppState& state, const std::wstring& location) {
    std::wstring kind;
    std::wstring argument;
    if (!ParseVirtualLocation(location, &kind, &argument) || kind != L"search") return;
    std::wstring query = app::SearchNameText(argument);
    if (query.empty()) query = argument;
    if (state.searchHistory.Add(query, location)) PostSearchHistorySave(state);
}

void PostSearchHistorySave(AppState& state) {
    if (!state.searchHistory.persistent) return;
    state.searchHistoryWriter.Submit(state.searchHistory.Snapshot());
}

app::Tab* ActivePane(AppState& state) { return state.activePane; }

}  // namespace quorl
