#include "app/input/omnibar_search.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/content_notices.h"
#include "app/input/inline_edits.h"
#include "app/panes/location_texts.h"
#include "app/commands/menu_commands.h"
#include "app/commands/pickers.h"
#include "app/input/omnibar_edit.h"
#include "app/panes/window_ops/pane_commands.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/search_history_popup.h"
#include "app/input/search_run.h"
#include "app/settings/settings_store.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/address_bar_layout.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

constexpr int32_t kStringSearch = 1051;
constexpr int32_t kStringEntireIndex = 1388;
constexpr int32_t kStringCurrentFolder = 1389;
constexpr int32_t kStringChooseSearchFolder = 1833;
constexpr int32_t kStringAll = 1834;
constexpr int32_t kStringSearchNames = 1836;

// The pause after the last change before the live search runs: content searches cost more.
constexpr uint64_t kLiveNameDelayMs = 100;
constexpr uint64_t kLiveContentDelayMs = 150;

bool EditExists(const AppState& state) { return state.omnibar.edit != nullptr && IsWindow(state.omnibar.edit); }

// The tab's own search state belongs to the location it shows. A state never derived (no location
// recorded) belongs to none, also not to This PC, whose location is empty too.
bool TabSearchStateIsCurrent(const app::Tab& tab) {
    return !tab.search_state_location.empty() && tab.path == tab.search_state_location;
}

// The omnibar's menu (history, scope) is the window's popup menu; dismissed when it is open.
void DismissPopupMenu(AppState& state) {
    if (state.popupMenu != nullptr) state.popupMenu->Dismiss();
}

}  // namespace

void SetOmnibarSearchCue(AppState& state) {
    if (!EditExists(state)) return;
    const std::wstring& cue = ui::LocalizedString(kStringSearchNames + (state.omnibar.contentSearch ? 1 : 0));
    SendMessageW(state.omnibar.edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
}

void BeginOmnibarEdit(AppState& state) {
    OmnibarState& omnibar = state.omnibar;
    if (omnibar.searching && EditExists(state)) {
        FocusOmnibarEdit(state);
        SendMessageW(omnibar.edit, EM_SETSEL, 0, -1);
        return;
    }
    app::Tab* tab = ActivePane(state);
    if (tab == nullptr) return;
    if (IsSearchTab(tab)) tab->SyncSearchState();

    std::wstring text;
    if (TabSearchStateIsCurrent(*tab)) {
        text = tab->search_text;
        omnibar.scopeFolder = tab->search_scope_folder;
        omnibar.scopeIsCurrentFolder = tab->search_scope_option;
        omnibar.contentSearch = tab->search_content_option;
    } else {
        omnibar.scopeFolder = fs::IsVirtualPath(tab->path) ? std::wstring() : tab->path;
        omnibar.scopeIsCurrentFolder = state.settings.address_search_current && !omnibar.scopeFolder.empty();
        omnibar.contentSearch = state.settings.address_search_content;
    }

    BeginAddressEdit(state);
    if (!omnibar.shown || !EditExists(state)) return;

    omnibar.searching = true;
    omnibar.lastAnimationTick = GetTickCount64();
    SetWindowTextW(omnibar.edit, text.c_str());
    SendMessageW(omnibar.edit, EM_SETSEL, 0, -1);
    omnibar.textAtBegin = text;
    SetOmnibarSearchCue(state);
    PlaceOmnibarEdit(state);
    Repaint(state);
    // The history popup opens once the EDIT has the focus (the window procedure checks it); typed
    // text already says what is wanted.
    if (text.empty() && !omnibar.historyOpen && state.hwnd != nullptr) {
        PostMessageW(state.hwnd, AppMessage::ShowAddressHistory, 0, 0);
    }
}

void ActivateOmnibarAt(AppState& state, int x, int y) {
    BeginOmnibarEdit(state);
    OmnibarState& omnibar = state.omnibar;
    if (!omnibar.searching || !EditExists(state)) return;

    POINT point{x, y};
    MapWindowPoints(state.hwnd, omnibar.edit, &point, 1);
    RECT client{};
    GetClientRect(omnibar.edit, &client);
    const int width = client.right - client.left;
    const int edit_x = width < 2 ? 0 : std::clamp<int>(point.x, 0, width - 1);
    const int edit_y = (client.bottom - client.top) / 2;
    // The EDIT itself puts the caret under the click, between the characters the user pointed at.
    SendMessageW(omnibar.edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edit_x, edit_y));
    SendMessageW(omnibar.edit, WM_LBUTTONUP, 0, MAKELPARAM(edit_x, edit_y));

    // The button-up asked for the history popup, and so may the beginning; a click that places the
    // caret is not a request for it.
    if (state.hwnd != nullptr) {
        MSG message{};
        while (PeekMessageW(&message, state.hwnd, AppMessage::ShowAddressHistory, AppMessage::ShowAddressHistory,
                            PM_REMOVE)) {
        }
    }
}

void UpdateOmnibarSearchScope(AppState& state) {
    OmnibarState& omnibar = state.omnibar;
    app::Tab* tab = ActivePane(state);
    if (!omnibar.searching || tab == nullptr) return;
    omnibar.liveQueryLocation = tab->path;

    app::AppSettings& settings = state.settings;
    if (settings.address_search_current != omnibar.scopeIsCurrentFolder ||
        settings.address_search_content != omnibar.contentSearch) {
        settings.address_search_current = omnibar.scopeIsCurrentFolder;
        settings.address_search_content = omnibar.contentSearch;
        if (!state.testInstance) app::SaveAppSettings(settings);
    }

    omnibar.liveQueryDue = GetTickCount64() + (omnibar.contentSearch ? kLiveContentDelayMs : kLiveNameDelayMs);
    tab->keep_index_notice = false;
    omnibar.historyDue = 0;
}

void SetOmnibarContentSearch(AppState& state, bool content) {
    OmnibarState& omnibar = state.omnibar;
    if (!omnibar.searching) BeginOmnibarEdit(state);
    if (omnibar.contentSearch == content) return;
    if (omnibar.historyOpen) DismissPopupMenu(state);
    omnibar.contentSearch = content;
    SetOmnibarSearchCue(state);
    UpdateOmnibarSearchScope(state);
    Repaint(state);
}

void ShowOmnibarScopeMenu(AppState& state) {
    OmnibarState& omnibar = state.omnibar;
    if (omnibar.historyOpen) {
        // The history popup opens the menu once it has closed; two popups never run together.
        omnibar.scopeMenuWanted = true;
        DismissPopupMenu(state);
        return;
    }
    if (!omnibar.searching || !EnsureFluentMenu(state)) return;

    std::vector<ui::FluentMenuItem> entries(3);
    entries[0].id = 1;
    entries[0].label = ui::LocalizedString(kStringCurrentFolder);
    entries[0].enabled = !omnibar.scopeFolder.empty();
    entries[0].isChecked = entries[0].dot = omnibar.scopeIsCurrentFolder;
    entries[0].markerColumn = true;
    entries[1].id = 2;
    entries[1].label = ui::LocalizedString(kStringEntireIndex);
    entries[1].isChecked = entries[1].dot = !omnibar.scopeIsCurrentFolder;
    entries[1].markerColumn = true;
    entries[2].id = 3;
    entries[2].label = ui::LocalizedString(kStringChooseSearchFolder);
    entries[2].enabled = CommandAvailable(CommandKind::FolderPicker);

    // Under the scope chip; the menu's point is its window's corner, 20 pixels of shadow included.
    RECT client{};
    if (state.hwnd != nullptr) GetClientRect(state.hwnd, &client);
    const ui::AddressBarLayout layout =
        ui::LayoutAddressBar(state.renderer.SearchBoxRect(static_cast<float>(client.right)), state.dpiScale);
    POINT anchor{static_cast<LONG>(layout.scope.left), static_cast<LONG>(layout.scope.bottom)};
    if (state.hwnd != nullptr) ClientToScreen(state.hwnd, &anchor);
    anchor.x -= 20;
    anchor.y -= 20 - static_cast<LONG>(std::trunc(4.0f * state.dpiScale));

    omnibar.keepEditOnFocusLoss = true;
    const uint32_t chosen = state.popupMenu->Popup(anchor, std::move(entries));
    if (chosen == 1 || chosen == 2) {
        omnibar.scopeIsCurrentFolder = chosen == 1;
        omnibar.scopeFlash = 1.0f;
        omnibar.lastAnimationTick = GetTickCount64();
        UpdateOmnibarSearchScope(state);
    } else if (chosen == 3) {
        std::wstring folder;
        if (PickFolder(state, folder, ui::LocalizedString(kStringChooseSearchFolder))) {
            // The panes' own form of a path, as the scope folder taken from a pane has it.
            omnibar.scopeFolder = fs::ToExtendedPath(folder);
            omnibar.scopeIsCurrentFolder = true;
            UpdateOmnibarSearchScope(state);
        }
    }
    FocusOmnibarEdit(state);
    omnibar.keepEditOnFocusLoss = false;
    Repaint(state);
}

void RevertOmnibarEdit(AppState& state) {
    OmnibarState& omnibar = state.omnibar;
    const std::wstring text = InlineEditText(omnibar.edit);
    app::Tab* tab = ActivePane(state);
    if (tab != nullptr && text != omnibar.textAtBegin) {
        if (!omnibar.textAtBegin.empty()) {
            // The typing is undone; a search tab shows the search it began with again.
            SetWindowTextW(omnibar.edit, omnibar.textAtBegin.c_str());
            const WPARAM end = omnibar.textAtBegin.size();
            SendMessageW(omnibar.edit, EM_SETSEL, end, static_cast<LPARAM>(end));
            if (IsSearchTab(tab)) RunOmnibarSearch(state, true);
            Repaint(state);
            return;
        }
        if (!IsSearchTab(tab)) {
            // Nothing was searched yet: the edit only forgets what was typed. Emptying it schedules
            // a live search, which is dropped again.
            SetWindowTextW(omnibar.edit, L"");
            omnibar.liveQueryDue = 0;
            Repaint(state);
            return;
        }
    }
    CancelOmnibarSearch(state);
}

void CancelOmnibarSearch(AppState& state) {
    OmnibarState& omnibar = state.omnibar;
    app::Tab* tab = ActivePane(state);
    const bool search_tab = IsSearchTab(tab);
    const std::wstring target = search_tab ? LastFolderLocation(*tab) : std::wstring();

    omnibar.liveQueryDue = 0;
    omnibar.historyDue = 0;
    omnibar.liveQueryLocation.clear();
    omnibar.historyLocation.clear();
    omnibar.composing = false;

    if (!search_tab) {
        EndOmnibarEdit(state, false);
        return;
    }
    // Late answers to the search being left would land in a tab that shows its folder again.
    if (tab->search_request_id != 0) {
        const uint64_t request = tab->search_request_id;
        std::erase_if(state.searchKeys, [request](const auto& entry) { return entry.second == request; });
    }
    StopTabContentSearch(state, *tab);
    tab->search_fetching = false;
    EndOmnibarEdit(state, false);
    NavigateTo(state, target);
}

void FinishOmnibarSearchEdit(AppState& state, bool moveToResults) {
    if (!IsSearchTab(ActivePane(state))) return;
    EndOmnibarEdit(state, false);
    if (moveToResults && state.hwnd != nullptr) SendMessageW(state.hwnd, WM_KEYDOWN, VK_HOME, 0);
}

void FlushOmnibarTimers(AppState& state) {
    OmnibarState& omnibar = state.omnibar;
    app::Tab* tab = ActivePane(state);
    if (omnibar.searching && omnibar.liveQueryDue != 0 && !omnibar.composing && tab != nullptr &&
        tab->path == omnibar.liveQueryLocation) {
        RunOmnibarSearch(state, true);
    }
    // The search run may have moved the tab; the entry is recorded only where the tab still is.
    tab = ActivePane(state);
    if (omnibar.historyDue != 0 && tab != nullptr && tab->path == omnibar.historyLocation) {
        RecordSearchHistory(state, omnibar.historyLocation);
    }
    omnibar.liveQueryDue = 0;
    omnibar.historyDue = 0;
    omnibar.composing = false;
}

void StoreOmnibarStateInTab(AppState& state) {
    const OmnibarState& omnibar = state.omnibar;
    app::Tab* tab = ActivePane(state);
    if (!omnibar.searching || tab == nullptr || !EditExists(state)) return;
    tab->search_state_location = tab->path;
    tab->search_text = InlineEditText(omnibar.edit);
    tab->search_scope_folder = omnibar.scopeFolder;
    tab->search_scope_option = omnibar.scopeIsCurrentFolder;
    tab->search_content_option = omnibar.contentSearch;
}

bool TickOmnibar(AppState& state, uint64_t now) {
    OmnibarState& omnibar = state.omnibar;
    bool repaint = false;

    // Runs at most every 750 ms; it keeps its own time of the last refresh.
    repaint |= RefreshContentStatus(state, now);

    if (omnibar.liveQueryDue != 0 && now >= omnibar.liveQueryDue && !omnibar.composing) {
        omnibar.liveQueryDue = 0;
        const app::Tab* tab = ActivePane(state);
        // A tab that moved elsewhere since the typing drops the search silently.
        if (omnibar.searching && tab != nullptr && tab->path == omnibar.liveQueryLocation) {
            RunOmnibarSearch(state, true);
            repaint = true;
        }
    }

    if (omnibar.historyDue != 0 && now >= omnibar.historyDue) {
        omnibar.historyDue = 0;
        const app::Tab* tab = ActivePane(state);
        if (tab != nullptr && tab->path == omnibar.historyLocation) RecordSearchHistory(state, omnibar.historyLocation);
    }

    const float target = omnibar.searching ? 1.0f : 0.0f;
    if (omnibar.expansion == target && omnibar.scopeFlash == 0.0f) return repaint;
    // The measured time between ticks, capped, so that a stalled window takes one capped step.
    uint64_t elapsed = 16;
    if (omnibar.lastAnimationTick != 0) elapsed = now > omnibar.lastAnimationTick ? now - omnibar.lastAnimationTick : 0;
    omnibar.lastAnimationTick = now;
    const bool animate = state.renderer.animationsQuery == nullptr || state.renderer.animationsQuery();
    const float k =
        animate ? 1.0f - std::exp(-static_cast<float>(std::min<uint64_t>(elapsed, 100)) / 55.0f) : 1.0f;
    omnibar.expansion += (target - omnibar.expansion) * k;
    if (std::fabs(target - omnibar.expansion) < 0.005f) omnibar.expansion = target;
    omnibar.scopeFlash *= 1.0f - k;
    if (omnibar.scopeFlash < 0.005f) omnibar.scopeFlash = 0.0f;
    return true;
}

void UpdateSearchBoxWidth(AppState& state) {
    state.renderer.wideSearchWidthDip =
        state.omnibar.searching ? 520.0f : IsSearchTab(ActivePane(state)) ? 360.0f : 0.0f;
}

void FillSearchBoxView(AppState& state, ui::WindowViewModel& vm) {
    const OmnibarState& omnibar = state.omnibar;
    app::Tab* tab = ActivePane(state);
    vm.omnibar_search_content = omnibar.contentSearch;

    // A search tab not being edited shows its own search.
    vm.search_tab = false;
    if (!omnibar.shown && IsSearchTab(tab)) {
        tab->SyncSearchState();
        vm.search_tab = true;
        vm.omnibar_search_content = tab->search_content_option;
        vm.omnibar_text = tab->search_text;
        vm.omnibar_has_text = !tab->search_text.empty();
    }

    // The scope the chip and the idle text name.
    std::wstring folder;
    bool current = false;
    if (omnibar.searching) {
        folder = omnibar.scopeFolder;
        current = omnibar.scopeIsCurrentFolder;
    } else if (tab != nullptr) {
        if (TabSearchStateIsCurrent(*tab)) {
            folder = tab->search_scope_folder;
            current = tab->search_scope_option;
        } else if (!fs::IsVirtualPath(tab->path)) {
            folder = tab->path;
            current = state.settings.address_search_current;
        }
    }
    vm.omnibar_scope_current = vm.search_tab ? tab->search_scope_option : current;
    vm.search_scope_label =
        current && !folder.empty() ? LocationDisplayName(folder) : ui::LocalizedString(kStringAll);

    // Chinese runs the words together.
    const wchar_t* language = ui::UiLanguageTag();
    const bool chinese = language != nullptr && std::wstring_view(language).starts_with(L"zh");
    vm.search_placeholder = ui::LocalizedString(kStringSearch) + (chinese ? L"" : L" ") + vm.search_scope_label;
}

}  // namespace quorl
