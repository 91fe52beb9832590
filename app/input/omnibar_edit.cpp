#include "app/input/omnibar_edit.h"

#include <commctrl.h>

#include <string>

#include "app/commands/omnibar_command.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/filter_edit.h"
#include "app/input/inline_edits.h"
#include "app/commands/menu_commands.h"
#include "app/input/omnibar_search.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/rename_edit.h"
#include "app/input/search_history_popup.h"
#include "app/input/search_run.h"
#include "app/input/typed_paths.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/address_bar_layout.h"

namespace quorl {

namespace {

constexpr int32_t kStringThisPc = 1048;

bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

float ClientWidth(const AppState& state) {
    RECT client{};
    if (state.hwnd != nullptr) GetClientRect(state.hwnd, &client);
    return static_cast<float>(client.right - client.left);
}

bool OmnibarMenuOpen(const AppState& state) { return state.popupMenu != nullptr && state.popupMenu->isOpen; }

// Closes the edit. `takeFocus` is false when the focus is already on its way to another window (the
// user clicked into another program): taking it back would undo the user's click.
void CloseOmnibarEdit(AppState& state, bool commit, bool takeFocus) {
    OmnibarState& omnibar = state.omnibar;
    HWND edit = omnibar.edit;
    // An edit that has ended already is left alone: navigations end the edit before they act, and
    // the focus may meanwhile belong to another edit box that must keep it.
    if (edit == nullptr || !IsWindow(edit) || !omnibar.shown) return;

    FlushOmnibarTimers(state);
    StoreOmnibarStateInTab(state);
    // The whole text: a typed path cut at a buffer's end would name another location.
    const std::wstring text = commit ? InlineEditText(edit) : std::wstring();

    omnibar.keepEditOnFocusLoss = true;
    ShowWindow(edit, SW_HIDE);
    omnibar.shown = false;
    omnibar.searching = false;
    omnibar.endTick = GetTickCount64();
    if (takeFocus && state.hwnd != nullptr) SetFocus(state.hwnd);
    omnibar.keepEditOnFocusLoss = false;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);

    // The edit is closed before the typed text is acted on, so that a navigation that ends pending
    // edits finds nothing of it left to end.
    if (!commit) return;
    const TerminalCommand terminal = ParseTerminalCommand(text);
    if (terminal.kind != 0) {
        OpenTerminalFromOmnibar(state, terminal);
        return;
    }
    std::wstring location = NormalizeTypedLocation(text);
    // This PC has no path to show, so the edit shows its name; taken back unchanged it still means
    // This PC rather than a folder of that name.
    if (location == ui::LocalizedString(kStringThisPc)) location.clear();
    NavigateTo(state, location);
}

// The keys of the EDIT; true when the key was taken.
bool HandleOmnibarKey(AppState& state, WPARAM key) {
    OmnibarState& omnibar = state.omnibar;
    const bool searching = omnibar.searching;
    const bool ctrl = Held(VK_CONTROL);
    const bool shift = Held(VK_SHIFT);
    const bool alt = Held(VK_MENU);
    switch (key) {
        case VK_DOWN:
            if (!searching) return false;
            if (IsSearchTab(ActivePane(state))) {
                FinishOmnibarSearchEdit(state, true);
            } else {
                ShowAddressSearchHistory(state);
            }
            return true;
        case 'K':
            if (!ctrl || alt) return false;
            if (shift) {
                EndOmnibarEdit(state, false);
                ShowOmnibar(state, OmnibarMode::General);
            } else {
                BeginOmnibarEdit(state);
            }
            return true;
        case 'L':
            if (!ctrl || alt) return false;
            EndOmnibarEdit(state, false);
            ShowOmnibar(state, OmnibarMode::AddressEdit);
            return true;
        case VK_TAB:
            if (!searching || ctrl || alt) return false;
            ShowOmnibarScopeMenu(state);
            return true;
        case VK_RETURN:
            if (!searching) {
                EndOmnibarEdit(state, true);
                return true;
            }
            if (shift) omnibar.scopeIsCurrentFolder = false;
            RunOmnibarSearch(state, false);
            FinishOmnibarSearchEdit(state, false);
            return true;
        case VK_ESCAPE:
            if (OmnibarMenuOpen(state)) {
                state.popupMenu->Dismiss();
            } else if (searching) {
                RevertOmnibarEdit(state);
            } else {
                EndOmnibarEdit(state, false);
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

void BeginAddressEdit(AppState& state) {
    const app::Tab* tab = ActivePane(state);
    if (tab == nullptr) return;
    if (state.rename.row >= 0) EndRenameEdit(state, false);
    if (!state.tagRename.tagId.empty()) EndTagRenameEdit(state, true);
    if (state.filterEdit.open) EndFilterEdit(state, true);

    OmnibarState& omnibar = state.omnibar;
    omnibar.shown = true;
    omnibar.searching = false;
    omnibar.keepEditOnFocusLoss = true;
    if (omnibar.edit != nullptr && IsWindow(omnibar.edit)) DestroyWindow(omnibar.edit);
    omnibar.edit = CreateInlineEdit(state, OmnibarEditProc);
    if (omnibar.edit == nullptr) {
        omnibar.shown = false;
        omnibar.keepEditOnFocusLoss = false;
        return;
    }

    std::wstring text = StripLongPathPrefix(tab->path);
    if (text.empty()) text = ui::LocalizedString(kStringThisPc);
    SetWindowTextW(omnibar.edit, text.c_str());
    SendMessageW(omnibar.edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L""));

    PlaceOmnibarEdit(state);
    ShowWindow(omnibar.edit, SW_SHOW);
    if (state.hwnd != nullptr) SetForegroundWindow(GetAncestor(state.hwnd, GA_ROOT));
    SetFocus(omnibar.edit);
    SendMessageW(omnibar.edit, EM_SETSEL, 0, -1);
    omnibar.keepEditOnFocusLoss = false;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void EndOmnibarEdit(AppState& state, bool commit) { CloseOmnibarEdit(state, commit, true); }

void FocusOmnibarEdit(AppState& state) {
    HWND edit = state.omnibar.edit;
    if (edit == nullptr || !IsWindow(edit)) return;
    SetForegroundWindow(GetAncestor(edit, GA_ROOT));
    SetFocus(edit);
}

void PlaceOmnibarEdit(AppState& state) {
    const OmnibarState& omnibar = state.omnibar;
    if (omnibar.edit == nullptr || !IsWindow(omnibar.edit) || state.hwnd == nullptr) return;
    UpdateSearchBoxWidth(state);
    const float width = ClientWidth(state);
    const float s = state.dpiScale;
    D2D1_RECT_F rect{};
    if (omnibar.searching) {
        rect = ui::LayoutAddressBar(state.renderer.SearchBoxRect(width), s).edit;
    } else {
        const D2D1_RECT_F box = state.renderer.AddressBarRect(width);
        rect = D2D1_RECT_F{box.left + 10.0f * s, box.top + 2.0f * s, box.right - 10.0f * s, box.bottom - 2.0f * s};
    }
    PlaceInlineEdit(omnibar.edit, state.hwnd, rect, s, 0, 0);
}

void CancelAddressEditOnPress(AppState& state, int x, int y) {
    if (!state.omnibar.shown || state.omnibar.searching) return;
    const D2D1_RECT_F box = state.renderer.AddressBarRect(ClientWidth(state));
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    const bool inside = box.left <= px && px < box.right && box.top <= py && py < box.bottom;
    if (!inside) EndOmnibarEdit(state, false);
}

LRESULT CALLBACK OmnibarEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    AppState* state = reinterpret_cast<AppState*>(data);
    if (state == nullptr) return DefSubclassProc(edit, message, wParam, lParam);
    OmnibarState& omnibar = state->omnibar;

    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, OmnibarEditProc, kInlineEditSubclassId);
        if (omnibar.edit == edit) omnibar.edit = nullptr;
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    if (message == WM_IME_STARTCOMPOSITION) {
        omnibar.composing = true;
    } else if (message == WM_IME_ENDCOMPOSITION) {
        omnibar.composing = false;
        // The live search waited for the composed text.
        UpdateOmnibarSearchScope(*state);
    }
    // The input method owns the keys while it composes: Enter and Esc take or drop the composition.
    if (omnibar.composing && (message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSKEYDOWN)) {
        return ForwardInlineEditMessage(state, edit, message, wParam, lParam);
    }
    if (message == WM_LBUTTONUP && omnibar.searching && !omnibar.historyOpen && state->hwnd != nullptr) {
        PostMessageW(state->hwnd, AppMessage::ShowAddressHistory, 0, 0);
    }

    LRESULT result = 0;
    if (PreHandleInlineEditMessage(*state, edit, message, wParam, lParam, &result)) return result;

    switch (message) {
        case WM_KILLFOCUS: {
            const HWND to = reinterpret_cast<HWND>(wParam);
            const bool keep = omnibar.keepEditOnFocusLoss || (omnibar.searching && to == state->hwnd);
            if (!keep) CloseOmnibarEdit(*state, false, false);
            break;
        }
        case WM_ERASEBKGND:
            return PaintInlineEditBackground(edit, reinterpret_cast<HDC>(wParam), state) ? 1 : 0;
        case WM_KEYDOWN:
            if (HandleOmnibarKey(*state, wParam)) return 0;
            break;
        case WM_CHAR:
            // Enter and Esc act on their key press; their characters would only make the EDIT beep.
            // In search mode Tab opens the scope menu and types nothing either.
            if (wParam == 13 || wParam == 27 || (wParam == 9 && omnibar.searching)) return 0;
            break;
        case WM_SYSKEYDOWN:
            if (omnibar.searching && wParam == VK_RETURN) {
                if (!omnibar.contentSearch) SetOmnibarContentSearch(*state, true);
                RunOmnibarSearch(*state, false);
                FinishOmnibarSearchEdit(*state, false);
                return 0;
            }
            break;
        case WM_SYSCHAR:
            if (omnibar.searching && wParam == 13) return 0;
            break;
        default:
            break;
    }
    return ForwardInlineEditMessage(state, edit, message, wParam, lParam);
}

void OpenTerminalFromOmnibar(AppState& state, const TerminalCommand& command) {
    std::wstring folder;
    const app::Tab* tab = ActivePane(state);
    if (tab != nullptr && !tab->path.empty() && !fs::IsVirtualPath(tab->path)) folder = StripLongPathPrefix(tab->path);
    if (folder.empty()) {
        wchar_t profile[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
        // A longer value does not fit the buffer (the call then reports the size it needs).
        if (length >= 1 && length < MAX_PATH) folder.assign(profile, length);
    }
    const wchar_t* program = TerminalProgramName(command.kind);
    if (program == nullptr) return;
    state.ops.QueueOpenWith(program, folder, command.arguments);
}

}  // namespace quorl
