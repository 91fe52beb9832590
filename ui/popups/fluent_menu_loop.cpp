// The popup menu while it is open: its own message loop with the opening and closing animation, the
// delayed submenu and the auto-scroll; the window procedure of its windows; pointer, wheel and keyboard
// input with the access keys; the highlight, the submenu and the tooltip.

#include "ui/popups/fluent_menu.h"
#include "ui/graphics/popup_window.h"

#include <windowsx.h>
#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

using Millis = std::chrono::duration<double, std::milli>;

// The loop runs one pass at a time: it draws a frame of the opening or closing animation, fires a
// due submenu or auto-scroll step, waits, then drains the message queue. Keys are intercepted in
// that drain, while pointer messages go on to the window procedure, which finds its menu through
// the window's user data. Both sides meet in a few shared fields: result holds the answer, closing
// starts the fade, and isOpen ends the loop. Choose sets a result and fades out, whereas Cancel
// clears the result and ends the loop at once. Highlight changes go through render and present
// calls, which must run in that order.
constexpr UINT_PTR kOwnerSubclassId = 0x51554D;  // "QUM"

// Waits for input or the time-out. Where the touch and pointer input flags are refused the wait fails
// at once; it is then made again for the ordinary input, so that the loop never spins.
void WaitForInput(DWORD milliseconds) {
    const DWORD waited =
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT | QS_TOUCH | QS_POINTER);
    if (waited == WAIT_FAILED) MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

// Falls back to the primary monitor's work area when the monitor is null or cannot be queried.
RECT WorkAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// GetKeyState reflects the keyboard as of the message last taken from the queue, so it matches the
// key message being handled. The high bit means held down.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Removes the owner's activation watch however the loop ends.
class OwnerWatch {
public:
    // A null owner or a failed installation leaves installed_ false, and the destructor then has
    // nothing to remove.
    OwnerWatch(HWND owner, SUBCLASSPROC proc, DWORD_PTR data) : owner_(owner), proc_(proc) {
        installed_ = owner_ && SetWindowSubclass(owner_, proc_, kOwnerSubclassId, data);
    }
    ~OwnerWatch() {
        // The owner may be destroyed while the loop runs, hence the window check before removal.
        if (installed_ && IsWindow(owner_)) RemoveWindowSubclass(owner_, proc_, kOwnerSubclassId);
    }
    // A copy would remove the subclass when it went out of scope, while the loop still relied on
    // it.
    OwnerWatch(const OwnerWatch&) = delete;
    OwnerWatch& operator=(const OwnerWatch&) = delete;

private:
    HWND owner_;
    SUBCLASSPROC proc_;
    bool installed_ = false;
};

}  // namespace

// The null test matters because the optional edits may be null themselves and would otherwise
// compare equal to a null candidate. The tooltip window does not count as part of the menu.
bool FluentMenu::IsMenuWindow(HWND candidate) const {
    return candidate != nullptr && (candidate == window.Get() || candidate == searchEdit ||
                                    candidate == attachedEdit || candidate == submenuWindow.Get());
}

void FluentMenu::HideTip() {
    // ShowTip returns early when the text is unchanged, so the stored text must be cleared here or
    // the same tip could not be shown again.
    tipText.clear();
    if (tipWindow.Get()) ShowWindow(tipWindow.Get(), SW_HIDE);
}

// Closes without a fade. The state is set before the windows are hidden, so a handler entered
// during the hiding finds the menu closed and does nothing.
void FluentMenu::Cancel() {
    result = 0;
    isOpen = false;
    HideTip();
    if (searchEdit) ShowWindow(searchEdit, SW_HIDE);
    HideSubmenu();
    if (window.Get()) ShowWindow(window.Get(), SW_HIDE);
}

// Only records the answer and starts the fade. RunModalLoop returns the id about 80 ms later, once
// the fade is over.
void FluentMenu::Choose(uint32_t id) {
    result = id;
    FadeOut();
}

// isOpen stays true so that the loop keeps running and can draw the fade. Resetting
// transitionStart makes the loop measure the fade from this moment instead of from the opening.
// The caller sets result first.
void FluentMenu::FadeOut() {
    HideTip();
    if (searchEdit) ShowWindow(searchEdit, SW_HIDE);
    HideSubmenu();
    closing = true;
    transitionStart = Clock::now();
}

LRESULT CALLBACK FluentMenu::OwnerSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR data) {
    auto* menu = reinterpret_cast<FluentMenu*>(data);
    // When a window is deactivated, lParam names the window being activated. Moving to one of the
    // menu's own windows, such as the search edit, keeps the menu open; any other window, or null,
    // cancels it. The message is passed on in either case.
    if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && menu && menu->isOpen && !menu->closing &&
        !menu->IsMenuWindow(reinterpret_cast<HWND>(lParam))) {
        menu->Cancel();
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Blocks until the menu closes and returns the chosen id, or 0 after Cancel or Escape. isOpen and
// transitionStart must be set beforehand: with isOpen false the loop body is skipped.
uint32_t FluentMenu::RunModalLoop() {
    const OwnerWatch watch(owner, &FluentMenu::OwnerSubclassProc, reinterpret_cast<DWORD_PTR>(this));
    bool fadeStarted = false;
    uint8_t fadeAlpha = 255;
    int32_t fadeOffset = 0;
    while (isOpen) {
        bool animating = false;
        Clock::time_point now = Clock::now();
        if (window.Get()) {
            const double ms = Millis(now - transitionStart).count();
            if (closing) {
                // The starting opacity and offset are captured once, on the first closing pass, so
                // that a menu dismissed halfway through opening fades from where it stood. With a
                // start of 200, the opacity 40 ms into the 80 ms fade is 100.
                if (!fadeStarted) {
                    fadeStarted = true;
                    fadeAlpha = alpha;
                    fadeOffset = slideOffset;
                }
                const double s = ms / 80.0;
                if (s >= 1) {
                    isOpen = false;
                    ShowWindow(window.Get(), SW_HIDE);
                    break;
                }
                Present(static_cast<uint8_t>(std::lround((1 - s) * fadeAlpha)), fadeOffset);
                animating = true;
            } else {
                // An ease-out over 120 ms: fast at first, then slowing. At 60 ms t is 0.5 and p is
                // 0.75, giving an opacity of 191 and, at scale 1, a remaining slide of 2 pixels
                // out of 8.
                const double t = std::clamp(ms / 120.0, 0.0, 1.0);
                const double p = 1 - (1 - t) * (1 - t);
                if (p < 1) {
                    // A menu with an item provider and an edit rectangle only fades in and does
                    // not slide.
                    const float slide = hasEditRect && itemProvider ? 0.0f : 8 * scale;
                    Present(static_cast<uint8_t>(p * 255),
                            static_cast<int32_t>(std::lround(slideDirection * slide * (1 - p))));
                    animating = true;
                } else {
                    Present(255, 0);
                }
            }
        }

        // The delay keeps submenus from flashing open as the pointer crosses rows. The highlight
        // is compared again because it may have moved, or been cleared by the pointer leaving,
        // since the row was noted.
        if (isOpen && !closing && pendingSubmenu >= 0 && now - pendingSince >= std::chrono::milliseconds(200)) {
            const int32_t row = pendingSubmenu;
            pendingSubmenu = -1;
            if (row == highlight) OpenSubmenu(row);
        }

        // Scrolls one row per 60 ms of hovering and carries the remainder over: a carry of 50 plus
        // 30 ms elapsed gives one row and leaves 20. An empty autoScrollLast means the hover has
        // just begun and counts as no elapsed time. The 100 ms cap keeps a stalled loop from
        // jumping many rows.
        if (isOpen && !closing && scrollable) {
            if (scrollZoneHover != 0) {
                now = Clock::now();
                float dt = 0;
                if (autoScrollLast != Clock::time_point{}) dt = static_cast<float>(Millis(now - autoScrollLast).count());
                autoScrollLast = now;
                autoScrollCarry += std::min(dt, 100.0f);
                const auto steps = static_cast<int32_t>(autoScrollCarry / 60.0f);
                autoScrollCarry -= static_cast<float>(steps) * 60.0f;
                if (steps > 0 && ScrollByRows(scrollZoneHover * steps) && RenderMain()) Present(alpha, slideOffset);
            } else {
                autoScrollLast = {};
                autoScrollCarry = 0;
            }
        }

        if (animating) {
            // If the flush fails it cannot pace the frames, so a 1 ms wait keeps the animation
            // from spinning.
            if (FAILED(FlushDwmComposition())) WaitForInput(1);
        } else {
            WaitForInput(16);
        }

        // Clicks on windows of other threads do not arrive in this queue, so a topmost menu polls
        // the buttons instead. Windows of this thread are left to the message switch below, which
        // cancels and still delivers the click.
        if (topmost && isOpen && !closing &&
            ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 || (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0)) {
            POINT cursor{};
            GetCursorPos(&cursor);
            HWND under = WindowFromPoint(cursor);
            if (under && !IsMenuWindow(under) && GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) {
                Cancel();
            }
        }
        if (!isOpen) break;

        MSG message{};
        while (isOpen && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The quit message is posted again so that the message loop outside this one also sees
            // it and ends.
            if (message.message == WM_QUIT) {
                isOpen = false;
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            // During the fade the menu no longer interprets input; messages go straight to their
            // windows.
            if (closing) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
                continue;
            }
            // In this switch, continue swallows a message and break delivers it. A swallowed
            // key-down also skips TranslateMessage, so no character message follows for the owner.
            switch (message.message) {
                case WM_NCLBUTTONDOWN:
                case WM_NCRBUTTONDOWN:
                case WM_LBUTTONDOWN:
                case WM_RBUTTONDOWN:
                case WM_MBUTTONDOWN:
                    // The click also acts on what it hit.
                    if (!IsMenuWindow(message.hwnd)) Cancel();
                    break;
                case WM_KEYDOWN:
                case WM_SYSKEYDOWN:
                    if (itemProvider) {
                        if (HandleSearchLoopMessage(message)) continue;
                    } else if (!imeComposing && HandlePlainKey(message)) {
                        continue;
                    }
                    break;
                case WM_KEYUP:
                case WM_SYSKEYUP:
                case WM_CHAR:
                case WM_SYSCHAR:
                    if (itemProvider && HandleSearchLoopMessage(message)) continue;
                    break;
                // The wheel message may be addressed to the focused window, which for a plain menu
                // is the owner, so a scrolling menu sends it to its own window.
                case WM_MOUSEWHEEL:
                    if (maxRows > 0 || scrollable) {
                        SendMessageW(window.Get(), WM_MOUSEWHEEL, message.wParam, message.lParam);
                        continue;
                    }
                    break;
                default:
                    break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Needed for exits that hid nothing, such as a quit message; after Cancel these calls change
    // nothing.
    HideSubmenu();
    if (window.Get()) ShowWindow(window.Get(), SW_HIDE);
    if (searchEdit) ShowWindow(searchEdit, SW_HIDE);
    return result;
}

// Returns true when the key is used up and false when it should be delivered normally. While a
// submenu is open, Escape, the vertical arrows and Enter act on it instead of the main list.
bool FluentMenu::HandlePlainKey(const MSG& message) {
    const auto key = static_cast<UINT>(message.wParam);
    const bool submenuOpen = submenuIndex >= 0;
    switch (key) {
        case VK_ESCAPE:
            if (submenuOpen) {
                CloseSubmenu();
            } else {
                result = 0;
                FadeOut();
            }
            return true;
        case VK_UP:
        case VK_DOWN: {
            const int32_t direction = key == VK_DOWN ? 1 : -1;
            if (submenuOpen) {
                MoveSubmenuHighlight(direction);
            } else {
                // With nothing highlighted, both Up and Down start at the first enabled row.
                SetHighlight(highlight < 0 ? mainLayout.FirstEnabled() : mainLayout.NextEnabled(highlight, direction), -1);
            }
            return true;
        }
        case VK_RIGHT: {
            const FluentMenuItem* item = mainLayout.ItemAt(highlight);
            if (!submenuOpen && item && item->enabled && !item->submenu.empty()) {
                OpenSubmenuWithFirst(highlight);
                return true;
            }
            break;
        }
        case VK_LEFT:
            if (submenuOpen) {
                CloseSubmenu();
                return true;
            }
            break;
        case VK_RETURN:
            if (!submenuOpen) {
                const FluentMenuItem* item = mainLayout.ItemAt(highlight);
                if (item && item->enabled) {
                    if (!item->submenu.empty()) {
                        OpenSubmenuWithFirst(highlight);
                    } else if (item->id != 0) {
                        // An id of 0 stands for no command, so Enter on such a row leaves the menu
                        // open. Enter is used up all the same and does not reach the owner.
                        Choose(item->id);
                    }
                }
            } else {
                const FluentMenuItem* item = submenuLayout.ItemAt(submenuHighlight);
                if (item && item->enabled && item->id != 0) Choose(item->id);
            }
            return true;
        default:
            break;
    }
    // Other Ctrl combinations go on to the focused window instead of being taken as access keys.
    // The keys handled above act even with Ctrl held.
    if (KeyDown(VK_CONTROL)) return false;
    return HandleAccessKey(message);
}

bool FluentMenu::HandleAccessKey(const MSG& message) {
    auto key = static_cast<UINT>(message.wParam);
    // An IME replaces the key code with VK_PROCESSKEY. The real key has to be asked for before the
    // message is translated.
    if (key == VK_PROCESSKEY) key = ImmGetVirtualKey(message.hwnd);
    wchar_t letter = 0;
    // Virtual key codes for letters and digits equal their uppercase characters. Numpad digits are
    // mapped to the same characters, so VK_NUMPAD5 also matches '5'.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        letter = static_cast<wchar_t>(key);
    } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        letter = static_cast<wchar_t>(L'0' + (key - VK_NUMPAD0));
    }
    // The mask drops the high flag that marks dead keys. The character depends on the keyboard
    // layout, which covers keys outside A to Z and 0 to 9. Space and control characters are
    // discarded, and with neither value the key is not consumed.
    const UINT mapped = MapVirtualKeyW(key, MAPVK_VK_TO_CHAR) & 0xFFFF;
    const wchar_t character = mapped > 0x20 ? static_cast<wchar_t>(mapped) : 0;
    if (letter == 0 && character == 0) return false;

    // A submenu opened by hovering has no highlighted row yet; the access keys then still address
    // the main list.
    const bool inSubmenu = submenuIndex >= 0 && submenuHighlight >= 0;
    const std::vector<FluentMenuItem>& list = inSubmenu ? submenuLayout.items : mainLayout.items;
    const std::vector<FluentMenuKeyMatch> matches = FindAccessKeys(list, letter, character);
    // An unmatched letter is swallowed, so typing over an open menu does not reach the owner.
    if (matches.empty()) return true;
    // A single match acts at once: it chooses the button or the item, or opens the item's submenu.
    // Submenus do not nest, so inside one an item is only ever chosen.
    if (matches.size() == 1) {
        const FluentMenuKeyMatch& match = matches.front();
        const FluentMenuItem& item = list[static_cast<size_t>(match.entry)];
        if (match.button >= 0) {
            Choose(static_cast<uint32_t>(item.buttons[static_cast<size_t>(match.button)].id));
        } else if (inSubmenu || item.submenu.empty()) {
            if (item.id != 0) Choose(item.id);
        } else {
            SetHighlight(match.entry, -1);
            OpenSubmenuWithFirst(match.entry);
        }
        return true;
    }
    // Several matches only move the highlight, so pressing the key again cycles through them. The
    // search takes the first match after the current position, by row and then button, and wraps
    // to the front: with matches in rows 2, 5 and 7, row 5 leads to 7 and row 7 back to 2. This
    // relies on the matches being in ascending order. A button of -1 means the row itself and
    // sorts before its buttons.
    const FluentMenuKeyMatch current =
        inSubmenu ? FluentMenuKeyMatch{submenuHighlight, submenuHighlightButton} : FluentMenuKeyMatch{highlight, highlightButton};
    FluentMenuKeyMatch next = matches.front();
    for (const FluentMenuKeyMatch& match : matches) {
        if (match.entry > current.entry || (match.entry == current.entry && match.button > current.button)) {
            next = match;
            break;
        }
    }
    if (inSubmenu) {
        submenuHighlight = next.entry;
        submenuHighlightButton = next.button;
        if (RenderSubmenu()) PresentSubmenu(255);
    } else {
        // The open submenu belongs to another position of the main highlight, so it is closed
        // before that moves.
        CloseSubmenu();
        SetHighlight(next.entry, next.button);
    }
    return true;
}

void FluentMenu::MoveSubmenuHighlight(int32_t direction) {
    submenuHighlight = submenuHighlight < 0 ? submenuLayout.FirstEnabled()
                                            : submenuLayout.NextEnabled(submenuHighlight, direction);
    submenuHighlightButton = -1;
    if (RenderSubmenu()) PresentSubmenu(255);
}

void FluentMenu::OpenSubmenuWithFirst(int32_t row) {
    OpenSubmenu(row);
    // OpenSubmenu can refuse, and submenuIndex then differs from row. If hovering had already
    // opened this submenu, the index matches and its first enabled row is still selected.
    if (submenuIndex != row) return;
    submenuHighlight = submenuLayout.FirstEnabled();
    submenuHighlightButton = -1;
    if (RenderSubmenu()) PresentSubmenu(255);
}

// Missing or disabled rows become no highlight, and a row without buttons drops its button index.
// An unchanged result returns before any redraw, so pointer moves may call this freely.
void FluentMenu::SetHighlight(int32_t row, int32_t button) {
    if (row >= 0) {
        const FluentMenuItem* item = mainLayout.ItemAt(row);
        if (!item || !item->enabled) {
            row = -1;
            button = -1;
        } else if (item->buttons.empty()) {
            button = -1;
        }
    }
    if (row == highlight && button == highlightButton) return;
    HideTip();
    highlight = row;
    highlightButton = button;
    // Scrolls just far enough to show the row. With a row height of 32, a viewport of 160 and no
    // scrolling so far, a row at 196 ends at 228 and moves the offset to 68. The first row scrolls
    // to 0 and the last to the full end, so that the space above and below the rows shows too.
    if (row >= 0 && (maxRows > 0 || scrollable)) {
        const float top = mainLayout.RowTop(row);
        if (top < scrollOffset) scrollOffset = top <= mainLayout.inset + 0.5f ? 0.0f : top;
        const float bottom = top + mainLayout.rowHeight;
        const float viewport = ListViewportHeight();
        if (bottom > viewport + scrollOffset) {
            scrollOffset = row == mainLayout.Count() - 1
                               ? std::max(0.0f, static_cast<float>(mainLayout.height) - viewport)
                               : bottom - viewport;
        }
    }
    if (RenderMain()) Present(alpha, slideOffset);
}

void FluentMenu::OpenSubmenu(int32_t row) {
    const FluentMenuItem* item = mainLayout.ItemAt(row);
    // Opening the submenu that is already open returns early, which preserves its highlight.
    if (!item || !item->enabled || item->submenu.empty() || !compositor || row == submenuIndex) return;
    if (!submenuWindow.Get() && window.Get()) {
        // The window is created on first use and then kept for later submenus. Passing this lets
        // the window procedure find the menu.
        submenuWindow.Adopt(CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"QuorlFluentMenu",
                                            L"QuorlSubMenu", WS_POPUP, 0, 0, 10, 10, window.Get(), nullptr,
                                            GetModuleHandleW(nullptr), this));
    }
    if (!submenuWindow.Get()) return;
    // The items are copied, so the submenu layout has its own list to measure and draw.
    submenuLayout.items = item->submenu;
    MeasureLayout(submenuLayout, 0);
    submenuIndex = row;
    submenuHighlight = -1;
    submenuHighlightButton = -1;
    pendingSubmenu = -1;

    // The panel has a margin of 20 pixels on each side inside its window, hence the 20 and 40
    // below. The submenu overlaps its parent by the gap: at scale 1, with windowX 500 and a width
    // of 200, x is 696.
    const auto gap = static_cast<int32_t>(std::lround(4 * scale));
    const float Z = ScrollZoneHeight();
    int32_t x = windowX + mainLayout.width - gap;
    int32_t y = static_cast<int32_t>(mainLayout.RowTop(row) + SearchBoxHeight() + Z - scrollOffset) + windowY +
                slideOffset - static_cast<int32_t>(submenuLayout.RowTop(0));
    const RECT work = WorkAreaOf(MonitorFromWindow(window.Get(), MONITOR_DEFAULTTONEAREST));
    // If the panel would pass the right edge it flips to the other side: a 180 wide submenu from
    // the case above would end at 896, so with a work area ending at 800 it moves to x 324.
    if (x + submenuLayout.width + 20 > work.right) x = windowX + gap - submenuLayout.width;
    if (y + submenuLayout.height + 20 > work.bottom) y = work.bottom - submenuLayout.height - 20;
    // Applied last, so a submenu taller than the work area keeps its top visible and overflows at
    // the bottom.
    y = std::max<int32_t>(y, work.top - 20);
    submenuX = x;
    submenuY = y;
    submenuSurface.DropBackdrop();
    SetWindowPos(submenuWindow.Get(), topmost ? HWND_TOPMOST : HWND_TOP, x, y, submenuLayout.width + 40,
                 submenuLayout.height + 40, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (RenderSubmenu()) PresentSubmenu(255);
    if (RenderMain()) Present(alpha, slideOffset);
}

// Unlike HideSubmenu, this also redraws the main list, and only if a submenu was open and the menu
// is not on its way out.
void FluentMenu::CloseSubmenu() {
    const bool wasOpen = submenuIndex >= 0;
    HideSubmenu();
    if (wasOpen && isOpen && !closing && RenderMain()) Present(alpha, slideOffset);
}

void FluentMenu::HideSubmenu() {
    submenuIndex = -1;
    submenuHighlight = -1;
    submenuHighlightButton = -1;
    // Dropping the pending row as well stops a delayed opening from firing after the submenu was
    // dismissed.
    pendingSubmenu = -1;
    if (submenuWindow.Get()) ShowWindow(submenuWindow.Get(), SW_HIDE);
}

// An item's own tooltip wins; otherwise a label that was cut off is shown in full. A row with
// neither hides the tip.
void FluentMenu::ShowTip(int32_t row) {
    std::wstring text;
    if (const FluentMenuItem* item = mainLayout.ItemAt(row)) {
        if (!item->tooltip.empty()) {
            text = item->tooltip;
        } else if (static_cast<size_t>(row) < mainLayout.truncated.size() && mainLayout.truncated[static_cast<size_t>(row)]) {
            text = item->label;
        }
    }
    // Unchanged text leaves the tip where it first appeared, so it does not follow the pointer
    // along a row.
    if (text == tipText) return;
    tipText = text;
    if (text.empty()) {
        if (tipWindow.Get()) ShowWindow(tipWindow.Get(), SW_HIDE);
        return;
    }
    if (!tipWindow.Get() && window.Get()) {
        // No menu is passed as creation data, so the window procedure gives this window default
        // handling. The transparent style lets the pointer reach what lies below.
        tipWindow.Adopt(CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT |
                                            WS_EX_TOPMOST,
                                        L"QuorlFluentMenu", L"QuorlMenuTip", WS_POPUP, 0, 0, 1, 1, window.Get(), nullptr,
                                        GetModuleHandleW(nullptr), nullptr));
    }
    if (!tipWindow.Get() || !RenderTip(text)) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    const RECT work = WorkAreaOf(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST));
    // The left limit is applied after the right one and wins for a very wide tip. Near the bottom
    // the tip goes above the pointer: at scale 1, with the pointer at 1000, a height of 40 and a
    // work area ending at 1040, 1018 would overflow, so y becomes 952.
    int32_t x = std::min<int32_t>(cursor.x + static_cast<int32_t>(12 * scale), work.right - tipSurface.pixelWidth);
    x = std::max<int32_t>(x, work.left);
    int32_t y = cursor.y + static_cast<int32_t>(18 * scale);
    if (y + tipSurface.pixelHeight > work.bottom) y = cursor.y - static_cast<int32_t>(8 * scale) - tipSurface.pixelHeight;
    // The content is presented before the window is shown, so the previous tip's text does not
    // appear first.
    PresentSurface(tipWindow.Get(), tipSurface, x, y, 255);
    SetWindowPos(tipWindow.Get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void FluentMenu::HandleMainPointer(POINT point, bool buttonUp) {
    if (!isOpen || closing) return;
    // Converts to list coordinates by removing the panel margin and the search box. x stays in
    // window coordinates, as the layout's hit tests are given it.
    const float y = static_cast<float>(point.y) - 20 - SearchBoxHeight();
    const auto x = static_cast<float>(point.x);
    const float V = VisibleListHeight();
    const float Z = ScrollZoneHeight();
    int32_t zone = 0;
    // The scroll zones are strips at both ends of the visible list. With V 200 and Z 24, a y of 10
    // gives -1, 180 gives 1, and 100 gives 0.
    if (Z > 0 && y >= 0 && y < V) zone = y < Z ? -1 : (y >= V - Z ? 1 : 0);
    const int32_t previousZone = scrollZoneHover;
    scrollZoneHover = zone;
    // Entering or changing zones restarts the clock, so time spent elsewhere is not counted as
    // scrolling time.
    if (zone != previousZone) autoScrollLast = {};
    if (zone != 0) {
        pendingSubmenu = -1;
        if (buttonUp) {
            // A click pages by one row less than fits, keeping a row of context, and by at least
            // one row. A viewport of 330 with rows of 32 gives 9.
            const auto page = static_cast<int32_t>(ListViewportHeight() / mainLayout.rowHeight) - 1;
            if (ScrollByRows(zone * std::max(1, page)) && RenderMain()) Present(alpha, slideOffset);
        } else {
            HideTip();
            // SetHighlight redraws by itself when it clears a row; otherwise a redraw is needed
            // only when the zone changed.
            if (highlight >= 0) {
                SetHighlight(-1, -1);
            } else if (zone != previousZone && RenderMain()) {
                Present(alpha, slideOffset);
            }
        }
        return;
    }
    if (previousZone != 0 && RenderMain()) Present(alpha, slideOffset);

    const int32_t row = y >= 0 && y < V ? mainLayout.RowAt(y - Z + scrollOffset) : -1;
    const FluentMenuItem* item = mainLayout.ItemAt(row);
    const bool hasSub = item && item->enabled && !item->submenu.empty();
    if (buttonUp) {
        if (hasSub) {
            OpenSubmenu(row);
        } else if (row >= 0) {
            const uint32_t command = mainLayout.CommandAt(row, x, scale);
            if (command != 0) Choose(command);
        }
        return;
    }
    // The highlight must come first: a change of row hides the tip, which would undo a tip shown
    // before it.
    SetHighlight(row, mainLayout.ButtonAt(row, x, scale));
    ShowTip(row);
    // A row without a submenu closes the open one, but empty space leaves it open. The start time
    // is set only when the pending row changes, or each small move would restart the 200 ms delay.
    if (!hasSub) {
        pendingSubmenu = -1;
        if (row >= 0 && submenuIndex >= 0) CloseSubmenu();
    } else if (row != submenuIndex && row != pendingSubmenu) {
        pendingSubmenu = row;
        pendingSince = Clock::now();
    }
}

void FluentMenu::HandleSubmenuPointer(POINT point, bool buttonUp) {
    if (!isOpen || closing || submenuIndex < 0) return;
    int32_t row = submenuLayout.RowAt(static_cast<float>(point.y) - 20);
    const FluentMenuItem* item = submenuLayout.ItemAt(row);
    // A disabled row counts as no row, so it gets neither highlight nor command.
    if (item && !item->enabled) row = -1;
    const auto x = static_cast<float>(point.x);
    if (buttonUp) {
        const uint32_t command = submenuLayout.CommandAt(row, x, scale);
        if (command != 0) Choose(command);
        return;
    }
    const int32_t button = submenuLayout.ButtonAt(row, x, scale);
    if (row == submenuHighlight && button == submenuHighlightButton) return;
    submenuHighlight = row;
    submenuHighlightButton = button;
    if (RenderSubmenu()) PresentSubmenu(255);
}

LRESULT CALLBACK FluentMenu::MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Messages that arrive before WM_NCCREATE find no menu pointer and get default handling
        // below.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* menu = reinterpret_cast<FluentMenu*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!menu) return DefWindowProcW(hwnd, message, wParam, lParam);
    const bool submenu = hwnd == menu->submenuWindow.Get();
    const bool searchMode = static_cast<bool>(menu->itemProvider);
    switch (message) {
        case WM_MOUSEACTIVATE:
            // A plain menu answers for its no-activate style itself: some systems (Wine) activate such a
            // window on a click all the same, and the keyboard would leave the owner.
            if (menu->attachedEdit || !searchMode) return MA_NOACTIVATE;
            SetFocus(menu->searchEdit ? menu->searchEdit : hwnd);
            return MA_ACTIVATE;
        case WM_ERASEBKGND:
            // Reports the background as erased, so that Windows does not paint over the presented
            // surface.
            return 1;
        case WM_GETDLGCODE:
            if (searchMode) return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
            break;
        case WM_CHAR:
            if (searchMode && !submenu && menu->HandleSearchKey(message, wParam)) return 0;
            break;
        case WM_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE && menu->searchEdit &&
                reinterpret_cast<HWND>(lParam) == menu->searchEdit) {
                menu->SyncQueryFromEdit();
                return 0;
            }
            break;
        case WM_CTLCOLOREDIT:
            if (menu->searchEdit && reinterpret_cast<HWND>(lParam) == menu->searchEdit) {
                return menu->AnswerSearchEditColours(reinterpret_cast<HDC>(wParam));
            }
            break;
        case WM_CLOSE:
            // Alt+F4 in the search edit, or a key redirected here, asks the menu window to close. The
            // windows belong to the menu record and live as long as it does: the menu is cancelled,
            // its window is never destroyed under the running loop.
            if (menu->isOpen && !menu->closing) menu->Cancel();
            return 0;
        case WM_MOUSEMOVE: {
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (submenu) {
                menu->HandleSubmenuPointer(point, false);
            } else {
                menu->HandleMainPointer(point, false);
            }
            // Leave tracking is used up by a single WM_MOUSELEAVE, so it is requested again on
            // each move.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&track);
            return 0;
        }
        case WM_LBUTTONDOWN:
            // A plain menu never takes the focus: the keyboard stays with the owner.
            if (!submenu) {
                if (menu->attachedEdit) {
                    SetFocus(menu->attachedEdit);
                } else if (menu->searchEdit && searchMode) {
                    SetFocus(menu->searchEdit);
                }
            }
            return 0;
        case WM_LBUTTONUP: {
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (submenu) {
                menu->HandleSubmenuPointer(point, true);
            } else {
                menu->HandleMainPointer(point, true);
            }
            return 0;
        }
        case WM_MOUSEWHEEL: {
            if (submenu || (menu->maxRows <= 0 && !menu->scrollable)) break;
            const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
            // A full wheel notch scrolls three rows, and turning away from the user scrolls up: a
            // delta of 240 gives -6. Smaller deltas from fine-grained devices move one row per
            // message.
            const int32_t rows = std::abs(delta) >= WHEEL_DELTA ? -3 * (delta / WHEEL_DELTA) : (delta <= 0 ? 1 : -1);
            if (menu->ScrollByRows(rows) && menu->RenderMain()) menu->Present(menu->alpha, menu->slideOffset);
            return 0;
        }
        case WM_MOUSELEAVE:
            if (submenu) {
                if (menu->submenuHighlight != -1) {
                    menu->submenuHighlight = -1;
                    menu->submenuHighlightButton = -1;
                    if (menu->RenderSubmenu()) menu->PresentSubmenu(255);
                }
            } else {
                if (menu->scrollZoneHover != 0) {
                    menu->scrollZoneHover = 0;
                    // Redraws here only when no row is highlighted; otherwise the SetHighlight
                    // call below does it. Clearing the zone also stops the auto-scroll.
                    if (menu->highlight < 0 && menu->RenderMain()) menu->Present(menu->alpha, menu->slideOffset);
                }
                menu->SetHighlight(-1, -1);
            }
            return 0;
        case WM_APP:
            // A request that arrives after the menu closed, or during its fade, is dropped.
            if (menu->isOpen && !menu->closing) menu->Requery();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace quorl::ui
