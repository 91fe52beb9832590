#include "app/commands/omnibar_command.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/settings/search_history.h"
#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/menu_commands.h"
#include "app/index_clients/window_ops/name_search.h"
#include "app/input/filter_edit.h"
#include "app/input/omnibar_edit.h"
#include "app/input/rename_edit.h"
#include "app/input/typed_paths.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/search/search_form.h"
#include "app/window/app_state.h"
#include "app/window/window_client.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"

namespace quorl {
namespace {

constexpr int32_t kTextCueGeneral = 1270;
constexpr int32_t kTextCueCommands = 1268;
constexpr int32_t kTextCueProject = 1269;
constexpr int32_t kTextSearching = 1271;
constexpr int32_t kTextNoMatches = 1089;
constexpr int32_t kTextTypeToSearch = 1272;

OmnibarAttributeReader& AttributeReaderHook() {
    static OmnibarAttributeReader reader;
    return reader;
}

DWORD ReadOmnibarAttributes(const std::wstring& path) {
    if (AttributeReaderHook()) return AttributeReaderHook()(path);
    return GetFileAttributesW(fs::ToExtendedPath(path).c_str());
}

int32_t NextOmnibarRequestId(AppState& state) {
    return static_cast<int32_t>(++state.searchRequestCounter);
}

void RepaintOmnibar(const AppState& state) {
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

ui::FluentMenuItem OmnibarNotice(int32_t text) {
    ui::FluentMenuItem item;
    item.label = ui::LocalizedString(text);
    item.enabled = false;
    return item;
}

std::wstring OmnibarCueText(OmnibarMode mode) {
    switch (mode) {
        case OmnibarMode::Commands: return ui::LocalizedString(kTextCueCommands);
        case OmnibarMode::ProjectFolder: return ui::LocalizedString(kTextCueProject);
        default: return ui::LocalizedString(kTextCueGeneral);
    }
}

// Enter without a chosen entry: a search by the text, or a location the text names.
void ActOnTypedOmnibarText(AppState& state, const std::wstring& typed, bool project) {
    const OmnibarInput input = ParseOmnibarInput(typed, project);
    if (input.mode == kOmnibarModeCommands || input.text.empty()) return;
    if (input.mode == kOmnibarModeSearch) {
        NavigateTo(state, std::wstring(app::kSearchLocationPrefix) + input.text);
        return;
    }
    bool special = false;
    const std::wstring path = ResolveOmnibarPath(input.text, special);
    // A share or a removable drive may keep the UI thread waiting on the attribute read: such a path
    // is gone to unchecked, and its listing tells what is there.
    if (special || IsPathLikeText(input.text) || fs::IsRemoteOrRemovablePath(path) ||
        ReadOmnibarAttributes(path) != INVALID_FILE_ATTRIBUTES) {
        NavigateTo(state, path);
    }
}

}  // namespace

void SetOmnibarAttributeReaderForTesting(OmnibarAttributeReader reader) { AttributeReaderHook() = std::move(reader); }

std::wstring ResolveOmnibarPath(const std::wstring& typed, bool& special) {
    return NormalizeTypedLocation(typed, &special);
}

std::wstring ProjectScopeFolder(const AppState& state) {
    const app::PlacesCatalog& places = state.places;
    if (places.active_workspace >= 0 && static_cast<size_t>(places.active_workspace) < places.workspaces.size()) {
        const std::wstring& root = places.workspaces[static_cast<size_t>(places.active_workspace)].root;
        if (!root.empty()) return root;
    }
    const app::Tab* tab = state.activePane;
    if (tab == nullptr) return {};
    if (!tab->repository_root.empty()) return tab->repository_root;
    if (!tab->path.empty() && !fs::IsVirtualPath(tab->path)) return tab->path;
    return {};
}

std::vector<ui::FluentMenuItem> BuildOmnibarSuggestions(AppState& state, bool project, const std::wstring& typed) {
    OmnibarPopupState& omnibar = state.omnibarPopup;
    const OmnibarInput input = ParseOmnibarInput(typed, project);
    omnibar.typed = typed;
    const std::wstring scope = input.mode == kOmnibarModeForcedSearch ? ProjectScopeFolder(state) : std::wstring();
    const bool wants_search = input.mode != kOmnibarModeCommands && (!input.text.empty() || project) &&
                              (input.mode == kOmnibarModeSearch || !IsPathLikeText(input.text));

    const app::SearchTextParts parts = app::SplitSearchText(input.text);
    if (!wants_search || app::IsContentOnly(parts)) {
        omnibar.request_id = NextOmnibarRequestId(state);
        omnibar.last_query.clear();
        omnibar.last_scope.clear();
        omnibar.last_project = false;
        omnibar.hits.clear();
        omnibar.hit_total = 0;
        omnibar.searching = false;
    } else if (input.text != omnibar.last_query || scope != omnibar.last_scope || project != omnibar.last_project) {
        omnibar.last_query = input.text;
        omnibar.last_scope = scope;
        omnibar.last_project = project;
        omnibar.hits.clear();
        omnibar.hit_total = 0;
        omnibar.searching = true;
        NameSearchQuery query;
        query.text = parts.name_query.empty() ? input.text : parts.name_query;
        query.scope = scope.empty() ? parts.scope_path : scope;
        query.project = project;
        query.limit = kOmnibarSearchLimit;
        query.ranked = true;
        omnibar.request_id = NextOmnibarRequestId(state);
        StartNameSearch(state, query, omnibar.request_id);
    }

    const app::Tab* tab = state.activePane;
    std::vector<ui::FluentMenuItem> entries =
        BuildOmnibarEntries(typed, state.places.RecentFolders(kOmnibarRecentFolderLimit), omnibar.hits, project,
                            omnibar.hit_total, tab != nullptr ? tab->path : std::wstring());
    // A command whose routine is not part of the program yet is shown disabled, not dropped on choice.
    for (ui::FluentMenuItem& entry : entries) {
        if (entry.id != 0 && !MenuCommandAvailable(static_cast<int32_t>(entry.id))) entry.enabled = false;
    }
    if (omnibar.searching) entries.insert(entries.begin(), OmnibarNotice(kTextSearching));
    if (entries.empty()) entries.push_back(OmnibarNotice(typed.empty() ? kTextTypeToSearch : kTextNoMatches));
    return entries;
}

void TakeOmnibarSearchResults(AppState& state, int32_t request_id, std::vector<OmnibarResult> hits,
                              uint64_t hit_total) {
    OmnibarPopupState& omnibar = state.omnibarPopup;
    if (request_id == 0 || request_id != omnibar.request_id) return;
    omnibar.hits = std::move(hits);
    omnibar.hit_total = hit_total;
    omnibar.searching = false;
    if (omnibar.shown && state.popupMenu != nullptr) state.popupMenu->RequestRefresh();
    RepaintOmnibar(state);
}

void ShowOmnibar(AppState& state, OmnibarMode mode) {
    if (mode == OmnibarMode::AddressEdit) {
        // A new omnibar replaces the one that is up, whose typing is dropped.
        EndOmnibarEdit(state, false);
        BeginAddressEdit(state);
        return;
    }
    if (!EnsureFluentMenu(state)) return;
    EndOmnibarEdit(state, false);
    EndRenameEdit(state, false);
    EndTagRenameEdit(state, true);
    EndFilterEdit(state, true);

    const bool project = mode == OmnibarMode::ProjectFolder;
    const std::wstring initial = mode == OmnibarMode::Commands ? L">" : L"";
    OmnibarPopupState& omnibar = state.omnibarPopup;
    omnibar.shown = true;
    RepaintOmnibar(state);

    const D2D1_RECT_F bar = state.renderer.AddressBarRect(ClientWidthOf(state));
    POINT top_left{static_cast<LONG>(std::lround(bar.left)), static_cast<LONG>(std::lround(bar.top))};
    POINT bottom_right{static_cast<LONG>(std::lround(bar.right)), static_cast<LONG>(std::lround(bar.bottom))};
    if (state.hwnd != nullptr) {
        ClientToScreen(state.hwnd, &top_left);
        ClientToScreen(state.hwnd, &bottom_right);
    }
    const RECT anchor{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    ui::FluentMenu& menu = *state.popupMenu;
    menu.SetAnchor(anchor);
    menu.SetWidthDip(static_cast<float>(std::max<LONG>(anchor.right - anchor.left, 1)) /
                     std::max(state.dpiScale, 0.01f));
    menu.SetInitialQuery(initial);
    // The commands popup keeps the caret after its ">", so that typing goes on from there.
    menu.SetSelectAllOnOpen(mode != OmnibarMode::Commands);
    menu.SetPlaceholder(OmnibarCueText(mode));

    std::vector<ui::FluentMenuItem> entries = BuildOmnibarSuggestions(state, project, initial);
    AppState* owner = &state;
    const uint32_t chosen =
        menu.Popup(POINT{anchor.left, anchor.bottom}, std::move(entries),
                   [owner, project](const std::wstring& typed) { return BuildOmnibarSuggestions(*owner, project, typed); });

    // Late answers of the closed omnibar must not reach a popup opened later.
    omnibar.request_id = NextOmnibarRequestId(state);
    omnibar.searching = false;
    omnibar.last_query.clear();
    omnibar.last_scope.clear();
    omnibar.last_project = false;
    omnibar.shown = false;
    RepaintOmnibar(state);

    if (chosen != 0) {
        DispatchMenuCommand(state, static_cast<int32_t>(chosen));
        return;
    }
    if (state.popupMenu != nullptr && state.popupMenu->EnterWithoutChoice()) {
        ActOnTypedOmnibarText(state, state.popupMenu->Query(), project);
    }
}

}  // namespace quorl
