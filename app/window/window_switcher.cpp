/*
 * Runs the keyboard window switcher: a selection moves through the registered windows while Ctrl
 * is held, and letting go of Ctrl reveals the chosen one. OnKeyDown starts it and HandleMessage
 * then turns the window's messages into steps, a confirm or a cancel. Each step goes through Show,
 * which drops closed windows from the order, keeps the hook installed and rebuilds the overlay
 * content for the renderer. Confirm and Cancel both remove the hook, reset the selection and hide
 * the overlay. The hook handle and its owner are process-wide, while the order and selection
 * belong to each window's switcher.
 */
#include "app/window/window_switcher.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "app/window/app_state.h"
#include "app/window/tray_icon.h"
#include "app/window/window_cards.h"
#include "app/window/window_display_name.h"
#include "app/window/window_identity.h"
#include "app/window/window_overview.h"
#include "app/window/window_registry.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/renderer/main_renderer.h"

namespace quorl {

namespace {

constexpr int32_t kTextSwitcherHint = 2606;
constexpr size_t kHintCapacity = 256;
constexpr size_t kCountCapacity = 64;
constexpr UINT kSwitchScanCode = 0x29;
constexpr size_t kListedTitles = 3;
// Used for a handle that is still in the order but has no registered state when the overlay is
// built.
constexpr uint32_t kGoneWindowColour = 0x60A5FA;
// The lParam of the Esc that the hook posts: repeat count 1 and the letters "SW" where a real key
// message has its scan code and flags, so that the switcher knows it from a typed Esc.
constexpr LPARAM kHookEscapeLParam = 0x53570001;

// One switcher runs at a time in the process: the hook and the window it serves.
HHOOK g_hook = nullptr;
HWND g_hook_owner = nullptr;

// Can be called with no hook installed. The owner is cleared as well, because HandleMessage takes
// a matching owner as a sign that a switcher still needs ending on WM_DESTROY.
void RemoveHook() {
    if (g_hook != nullptr) UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_hook_owner = nullptr;
}

// Closing the overlay only clears a flag, so a new frame has to be requested: the pump is woken if
// it runs, and the window is invalidated without erasing its background.
void HideAndRedraw(AppState& state) {
    state.switcher.HideContent();
    if (state.framePump.Running()) state.framePump.Wake();
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

int32_t ShiftDirection() { return IsKeyDown(VK_SHIFT) ? -1 : 1; }

}  // namespace

bool IsWindowSwitchKey(LPARAM lParam) {
    // In a key message's lParam, bits 16 to 23 hold the scan code and bit 24 the extended-key
    // flag. For 0x00290001 the shift and mask give 0x29 with bit 24 clear, so it matches;
    // 0x01290001 is refused as extended.
    const auto bits = static_cast<uint32_t>(lParam);
    return ((bits >> 16) & 0xFF) == kSwitchScanCode && (bits & (1u << 24)) == 0;
}

// The registry lists windows back to front, so the list is reversed to put the frontmost at index
// 0, the place that Step and TakeSelection treat as the current window.
std::vector<HWND> CollectRegisteredWindows() {
    std::vector<HWND> handles = RegisteredHandlesBackToFront();
    std::reverse(handles.begin(), handles.end());
    return handles;
}

WindowSwitcherEntry BuildWindowSwitcherItem(const AppState& window) {
    WindowSwitcherEntry entry;
    entry.window_name = WindowDisplayName(window);
    // The negative test comes before the cast, since a negative index would turn into a huge
    // size_t. An index outside the palette gives the colour for no window colour.
    entry.window_color = window.windowColor >= 0 && static_cast<size_t>(window.windowColor) < kWindowColors.size()
                             ? kWindowColors[static_cast<size_t>(window.windowColor)]
                             : kNoWindowColour;
    if (const app::LayoutTab* active = window.tabs.ActiveTab(); active != nullptr) {
        entry.path = TabLocationText(*active);
    }
    const auto& tabs = window.tabs.tabs;
    entry.subtitle = tabs.size() == 1 ? ui::LocalizedString(kTextOneTab)
                                      : FillText(ui::LocalizedString(kTextTabsCount), {std::to_wstring(tabs.size())},
                                                 kCountCapacity);
    if (tabs.empty()) return entry;
    // Clamped so that an active index past the end falls on the last tab; the list is known not to
    // be empty here.
    const size_t active = std::min(window.tabs.active_tab, tabs.size() - 1);
    // The active tab is listed last of three where it can be, so that the two before it show too.
    const size_t first = active < 3 ? 0 : active - 2;
    // With five tabs and index 4 active, first is 2 and tabs 2, 3 and 4 are listed, so active_tab
    // becomes 2. It counts listed titles, not tabs, because null tabs are skipped and take no
    // place in the list.
    for (size_t index = first; index < tabs.size() && entry.tab_titles.size() < kListedTitles; ++index) {
        if (!tabs[index]) continue;
        if (index == active) entry.active_tab = static_cast<int32_t>(entry.tab_titles.size());
        entry.tab_titles.push_back(app::LayoutTabTitle(*tabs[index]));
    }
    return entry;
}

std::wstring WindowSwitchKeyName() {
    const UINT key = MapVirtualKeyW(kSwitchScanCode, MAPVK_VSC_TO_VK);
    if (key != 0) {
        // A dead key reports its character with the top bit set.
        const UINT character = MapVirtualKeyW(key, MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
        // Zero (no character) and control characters cannot be shown as a label, so they fall
        // through to the key's name.
        if (character >= 0x20) return std::wstring(1, static_cast<wchar_t>(character));
    }
    wchar_t name[32] = {};
    // GetKeyNameTextW expects the scan code where a key message's lParam has it, from bit 16 up.
    if (GetKeyNameTextW(static_cast<LONG>(kSwitchScanCode << 16), name, 32) > 0) return name;
    return L"`";
}

std::wstring WindowSwitcherHint(std::wstring_view keyName) {
    return FillText(ui::LocalizedString(kTextSwitcherHint), {keyName}, kHintCapacity);
}

HHOOK SwitcherHookHandle() { return g_hook; }
HWND SwitcherHookOwner() { return g_hook_owner; }

// Windows calls a low-level hook on the thread that installed it, through that thread's message
// loop. Returning 1 swallows both the press and the release of Esc, but only the press is posted
// to the owner; everything else goes on down the hook chain.
LRESULT CALLBACK SwitcherKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // An owner destroyed without ending its switcher is no window to hand keys to.
    if (code == HC_ACTION && g_hook_owner != nullptr && IsWindow(g_hook_owner) &&
        GetForegroundWindow() == g_hook_owner) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (key != nullptr && key->vkCode == VK_ESCAPE) {
            if (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN) {
                PostMessageW(g_hook_owner, WM_KEYDOWN, VK_ESCAPE, kHookEscapeLParam);
            }
            return 1;
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

bool WindowSwitcher::Step(const std::vector<HWND>& windows, int32_t direction) {
    if (!IsActive()) {
        if (windows.size() < 2) return false;
        order = windows;
        // Index 0 is the current window, so a forward start selects 1, the window used just before
        // it, and a backward start selects the last. With four windows that is 1 or 3.
        selected = direction < 0 ? static_cast<int32_t>(order.size()) - 1 : 1;
        return true;
    }
    const auto n = static_cast<int32_t>(order.size());
    if (n < 2) {
        Reset();
        return false;
    }
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder. With n = 3, stepping -1 from 0 gives -1, then 2.
    selected = (n + (selected + direction) % n) % n;
    return true;
}

// Windows opened since the start are not added. The switcher ends when its first window is gone or
// fewer than two remain.
void WindowSwitcher::Sync(const std::vector<HWND>& registered) {
    if (!IsActive()) return;
    const auto is_registered = [&](HWND handle) {
        return std::find(registered.begin(), registered.end(), handle) != registered.end();
    };
    if (order.empty() || !is_registered(order.front())) {
        Reset();
        return;
    }
    std::vector<HWND> kept;
    int32_t follow = -1;
    for (size_t index = 0; index < order.size(); ++index) {
        if (!is_registered(order[index])) continue;
        // The selection stays on its window, or moves to the first kept window after it.
        if (follow < 0 && static_cast<int32_t>(index) >= selected) follow = static_cast<int32_t>(kept.size());
        kept.push_back(order[index]);
    }
    order = std::move(kept);
    if (order.size() < 2) {
        Reset();
        return;
    }
    // With A, B, C, D and C selected, closing C leaves A, B, D and the selection lands on D at
    // index 2. If the selected window was last and closed, nothing follows it and the new last one
    // is taken.
    selected = follow >= 0 ? follow : static_cast<int32_t>(order.size()) - 1;
}

void WindowSwitcher::Select(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < order.size()) selected = index;
}

void WindowSwitcher::Reset() {
    order.clear();
    selected = -1;
}

HWND WindowSwitcher::TakeSelection() {
    // Read before Reset clears the order. Index 0 gives null, so confirming on the current window
    // just closes the overlay.
    const HWND taken = selected >= 1 && static_cast<size_t>(selected) < order.size() ? order[static_cast<size_t>(selected)]
                                                                                     : nullptr;
    Reset();
    return taken;
}

bool WindowSwitcher::OnKeyDown(AppState& state, LPARAM lParam) {
    // Alt is refused because AltGr reaches Windows as Ctrl plus Alt, and typing with it must not
    // start a switch.
    if (!IsWindowSwitchKey(lParam) || !IsKeyDown(VK_CONTROL) || IsKeyDown(VK_MENU)) return false;
    const int32_t direction = ShiftDirection();
    if (state.switcher.IsActive()) {
        StepAndShow(state, direction);
        return true;
    }
    // With fewer than two windows Step fails, and the key is left for other handling.
    if (!state.switcher.Step(CollectRegisteredWindows(), direction)) return false;
    Show(state);
    return true;
}

void WindowSwitcher::StepAndShow(AppState& state, int32_t direction) {
    // A failed step has reset the switcher; showing then ends it.
    state.switcher.Step({}, direction);
    Show(state);
}

void WindowSwitcher::Show(AppState& state) {
    WindowSwitcher& switcher = state.switcher;
    switcher.Sync(CollectRegisteredWindows());
    if (!switcher.IsActive()) {
        RemoveHook();
        HideAndRedraw(state);
        return;
    }
    // A hook that is already installed is kept and only its owner changes. If installing fails,
    // g_hook stays null, the overlay still appears and the next Show tries again.
    g_hook_owner = state.hwnd;
    if (g_hook == nullptr) {
        g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, SwitcherKeyboardHookProc, GetModuleHandleW(nullptr), 0);
    }

    WindowSwitcherContent content;
    // Every handle gets an entry, even one without state, so that entry indexes match the order:
    // both the selection and a clicked entry are used as indexes into it.
    for (const HWND handle : switcher.order) {
        if (const AppState* window = FindRegisteredWindow(handle); window != nullptr) {
            content.entries.push_back(BuildWindowSwitcherItem(*window));
        } else {
            WindowSwitcherEntry gone;
            gone.window_color = kGoneWindowColour;
            content.entries.push_back(std::move(gone));
        }
    }
    content.selected = switcher.selected;
    content.hint = WindowSwitcherHint(WindowSwitchKeyName());
    RECT client{};
    if (state.hwnd != nullptr) GetClientRect(state.hwnd, &client);
    switcher.ShowContent(std::move(content), static_cast<float>(client.right - client.left),
                         static_cast<float>(client.bottom - client.top), state.dpiScale);
    if (state.framePump.Running()) state.framePump.Wake();
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void WindowSwitcher::Confirm(AppState& state) {
    WindowSwitcher& switcher = state.switcher;
    switcher.Sync(CollectRegisteredWindows());
    // Taking the selection resets the switcher before the other window is revealed, so focus and
    // activation messages that follow find it inactive and do not cancel it again.
    const HWND chosen = switcher.TakeSelection();
    RemoveHook();
    HideAndRedraw(state);
    if (chosen == nullptr) return;
    if (AppState* window = FindRegisteredWindow(chosen); window != nullptr) RevealWindow(*window);
}

void WindowSwitcher::Cancel(AppState& state) {
    RemoveHook();
    state.switcher.Reset();
    HideAndRedraw(state);
}

bool WindowSwitcher::HandleMessage(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSwitcher& switcher = state.switcher;
    // Consumed even when the switcher has already ended, so that a late posted Esc does not act on
    // the window as a typed one.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE && lParam == kHookEscapeLParam) {
        if (switcher.IsActive()) Cancel(state);
        return true;
    }
    // A window destroyed while its switcher runs takes the hook with it, so that the hook never
    // serves a handle that is gone.
    if (message == WM_DESTROY && window == state.hwnd && (switcher.IsActive() || g_hook_owner == window)) {
        Cancel(state);
        return false;
    }
    if (!switcher.IsActive() || window != state.hwnd) return false;

    switch (message) {
        // These end the switcher but return false, so the window still does its own handling of
        // them.
        case WM_SIZE:
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
        case WM_SYSKEYDOWN:
            Cancel(state);
            return false;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) Cancel(state);
            return false;
        case WM_KEYDOWN:
            if (IsWindowSwitchKey(lParam) || wParam == VK_TAB) {
                StepAndShow(state, ShiftDirection());
            } else if (wParam == VK_RETURN || wParam == VK_SPACE) {
                Confirm(state);
            } else if (wParam == VK_ESCAPE) {
                Cancel(state);
            } else if (wParam == VK_LEFT || wParam == VK_UP) {
                StepAndShow(state, -1);
            } else if (wParam == VK_RIGHT || wParam == VK_DOWN) {
                StepAndShow(state, 1);
            }
            // Keys without a meaning here are consumed too, so that they do not reach the window
            // beneath the overlay.
            return true;
        case WM_KEYUP:
            // Releasing Ctrl is the usual way to confirm, as the switcher is started with Ctrl
            // held.
            if (wParam == VK_CONTROL) Confirm(state);
            return true;
        case WM_CHAR:
        case WM_DEADCHAR:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const auto x = static_cast<float>(GET_X_LPARAM(lParam));
            const auto y = static_cast<float>(GET_Y_LPARAM(lParam));
            // A press on an entry confirms it, one elsewhere on the panel does nothing, and one
            // outside the panel cancels.
            if (const int32_t entry = switcher.EntryAt(x, y); entry >= 0) {
                switcher.Select(entry);
                Confirm(state);
            } else if (!switcher.PanelContains(x, y)) {
                Cancel(state);
            }
            return true;
        }
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            Cancel(state);
            return true;
        case WM_MOUSEWHEEL:
            // Turning the wheel away from the user gives a positive delta: 120 steps back, -120
            // steps forward.
            StepAndShow(state, GET_WHEEL_DELTA_WPARAM(wParam) < 1 ? 1 : -1);
            return true;
        default:
            return false;
    }
}

void WindowSwitcher::ShowContent(WindowSwitcherContent content, float width, float height, float scale) {
    renderer_.windowSwitcher.SetContent(std::move(content), D2D1_RECT_F{0.0f, 0.0f, width, height}, scale);
}

void WindowSwitcher::HideContent() { renderer_.windowSwitcher.open = false; }

bool WindowSwitcher::IsOpen() const { return renderer_.windowSwitcher.open; }

int32_t WindowSwitcher::EntryAt(float x, float y) const { return renderer_.windowSwitcher.EntryAt(x, y); }

bool WindowSwitcher::PanelContains(float x, float y) const { return renderer_.windowSwitcher.PanelContains(x, y); }

}  // namespace quorl
