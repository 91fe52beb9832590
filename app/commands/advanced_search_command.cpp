#include "app/commands/advanced_search_command.h"

#include <utility>
#include <vector>

#include "app/settings/search_history.h"
#include "app/index_clients/window_ops/name_search.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "index/query/query.h"

namespace quorl {

namespace {

std::wstring EditText(HWND edit) {
    const int length = GetWindowTextLengthW(edit);
    if (length <= 0) return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int copied = GetWindowTextW(edit, buffer.data(), length + 1);
    return std::wstring(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

}  // namespace

void ShowAdvancedSearch(AppState& state, bool from_search_box, const AdvancedSearchWindowRunner& run,
                        const CountSearchStarter& start) {
    if (!run) return;
    const app::Tab* tab = state.activePane;
    const std::wstring location = tab != nullptr ? tab->path : std::wstring();
    std::wstring kind;
    std::wstring argument;
    const bool is_virtual = ParseVirtualLocation(location, &kind, &argument);
    const std::wstring base = location.empty() || is_virtual ? std::wstring() : StripLongPathPrefix(location);
    const std::wstring query = is_virtual && kind == L"search" ? argument : std::wstring();

    app::SearchForm form = app::ParseSearchForm(query, base);
    const OmnibarState& box = state.omnibar;
    const bool box_shown = box.shown && box.searching;
    if (box_shown && box.edit != nullptr && IsWindow(box.edit)) {
        // What is typed in the box is what the user is about to search for: it replaces the
        // location's query. An empty box leaves the location's query as the start.
        const std::wstring typed = EditText(box.edit);
        if (!typed.empty()) {
            if (box.contentSearch) {
                // The box searches file contents: its text is the form's content text.
                form = app::ParseSearchForm(std::wstring_view(), base);
                form.content_text = typed;
                form.name_text.clear();
                if (!base.empty()) form.path_mode = app::SearchPathMode::CurrentFolder;
            } else {
                form = app::ParseSearchForm(typed, base);
            }
        }
    }
    // Asked for from the box, or from a folder with nothing searched yet, the search is about the
    // folder on screen.
    if (form.path_mode == app::SearchPathMode::None && !base.empty() &&
        (from_search_box || (query.empty() && from_search_box == box_shown))) {
        form.path_mode = app::SearchPathMode::CurrentFolder;
        form.current_folder = base;
    }

    AdvancedSearchWindowArgs args;
    args.owner = state.hwnd;
    args.form = std::move(form);
    args.dark = state.dark;
    args.accent_r = state.accentColor.r;
    args.accent_g = state.accentColor.g;
    args.accent_b = state.accentColor.b;
    args.accent_a = state.accentColor.a;
    args.count = AdvancedSearchCountCallback(state, start);
    args.selection_outline = state.settings.list_selection_outline;
    const std::wstring result = run(args);
    // Counts that arrive after the window closed have no one to go to.
    state.advancedSearchCountId = 0;
    state.advancedSearchCountWindow = nullptr;
    if (!result.empty()) NavigateTo(state, std::wstring(app::kSearchLocationPrefix) + result);
}

void StartCountSearch(AppState& state, const FolderSearchRequest& request, uint32_t id) {
    NameSearchQuery query;
    query.text = request.query;
    query.scope = request.root;
    query.limit = static_cast<uint32_t>(request.limit);
    query.ranked = true;
    StartNameSearch(state, query, static_cast<int32_t>(id));
}

AdvancedSearchCount AdvancedSearchCountCallback(AppState& state, CountSearchStarter start) {
    return [&state, start = std::move(start)](HWND window, const std::wstring& text) {
        FolderSearchRequest request;
        request.query = text;
        request.root = index::ParseQuery(text).path_scope;
        // Only the total is wanted: one result carries it.
        request.limit = 1;
        request.owner_kind = 0;
        // Every window search takes the next value of the shared counter; 0 stays "no request".
        uint32_t id = ++state.searchRequestCounter;
        if (id == 0) id = ++state.searchRequestCounter;
        state.advancedSearchCountWindow = window;
        state.advancedSearchCountId = id;
        if (start) start(state, request, id);
    };
}

bool PostAdvancedSearchCount(const AppState& state, uint32_t id, uint64_t total) {
    if (id == 0 || id != state.advancedSearchCountId || state.advancedSearchCountWindow == nullptr) return false;
    return PostMessageW(state.advancedSearchCountWindow, kAdvancedSearchCountMessage, static_cast<WPARAM>(total), 0) != 0;
}

}  // namespace quorl
