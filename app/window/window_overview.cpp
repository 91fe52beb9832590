/*
 * Runs the card overlay of one window, from its messages to the tab moves and merges they cause.
 * Rebuild brings the handle list in line with the registry, builds one card per handle and gives
 * them to the renderer's view. HandleMessage hit-tests the pointer against that view: a press on a
 * tab row records card and tab, movement may turn it into a drag, and the release ends in
 * ActivateItem or DropTab. A card number is an index into the overview's handle list, so both must
 * keep the same order, and Close empties that list. Windows are looked up again through WindowAt
 * when they are needed.
 */
#include "app/window/window_overview.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/window/tray_icon.h"
#include "app/window/window_cards.h"
#include "app/window/window_display_name.h"
#include "app/window/window_identity.h"
#include "app/window/window_merge.h"
#include "app/window/window_registry.h"
#include "app/window/window_switcher.h"
#include "common/fill_text.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/renderer/main_renderer.h"

namespace quorl {
namespace {

constexpr int32_t kTextMinimized = 2616;
constexpr int32_t kTextOwnWindowAlready = 2617;
constexpr int32_t kTextMoreTabs = 2618;
constexpr size_t kCountTextCapacity = 160;

// A negative index or one past the palette means no colour, so a window's stored index need not be
// checked beforehand.
uint32_t CardColour(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < kWindowColors.size() ? kWindowColors[static_cast<size_t>(index)]
                                                                            : kNoWindowColour;
}

// Counts only filled slots, as the strip's vector can hold null entries. A strip of one tab and
// one null counts as 1, and dropping that tab is then treated as moving the window's only tab.
size_t WindowOverviewLiveTabs(const AppState& state) {
    return static_cast<size_t>(std::count_if(state.tabs.tabs.begin(), state.tabs.tabs.end(),
                                             [](const std::unique_ptr<app::LayoutTab>& tab) { return tab != nullptr; }));
}

// The signed macros matter: with the mouse captured, a pointer left of or above the client area
// has negative coordinates, which LOWORD would turn into large positive ones.
POINT ClientPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

ui::OverviewHit HitAt(const AppState& state, POINT point) {
    return state.renderer.windowOverview.HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
}

// The drop may have activated another window, so this one is brought forward again. Once the flag
// is cleared, losing activation closes the overview as usual.
void EndDrop(AppState& state) {
    state.overview.dropInProgress = false;
    if (state.hwnd != nullptr && GetForegroundWindow() != state.hwnd) SetForegroundWindow(state.hwnd);
}

}  // namespace

std::wstring FormatCountText(int32_t id, size_t count) {
    return FillText(ui::LocalizedString(id), {std::to_wstring(count)}, kCountTextCapacity);
}

std::array<std::wstring, kOverviewTextCount> WindowOverviewTexts(const std::wstring& status) {
    std::array<std::wstring, kOverviewTextCount> texts;
    texts[kOverviewTitle] = ui::LocalizedString(2609);
    texts[kOverviewHint] = ui::LocalizedString(2610);
    texts[kOverviewStatus] = status;
    texts[kOverviewMerge] = ui::LocalizedString(2611);
    texts[kOverviewDone] = ui::LocalizedString(2612);
    texts[kOverviewSwitch] = ui::LocalizedString(2613);
    texts[kOverviewCurrent] = ui::LocalizedString(2615);
    texts[kOverviewNewWindow] = ui::LocalizedString(2614);
    return texts;
}

WindowOverviewCard MakeWindowOverviewCard(std::wstring name, uint32_t colour, std::vector<WindowOverviewTab> tabs,
                                          bool minimized, bool current) {
    WindowOverviewCard card;
    card.window_name = std::move(name);
    card.window_color = colour;
    // Counted before the list is cut, so the subtitle covers the hidden tabs too. With three tabs
    // more than kOverviewListedTabs, the extra line is filled with 3 and the vector shrinks to the
    // limit.
    const size_t count = tabs.size();
    card.subtitle = count == 1 ? ui::LocalizedString(kTextOneTab) : FormatCountText(kTextTabsCount, count);
    if (minimized) card.subtitle += L" \u00B7 " + ui::LocalizedString(kTextMinimized);
    if (count > kOverviewListedTabs) {
        card.more_text = FormatCountText(kTextMoreTabs, count - kOverviewListedTabs);
        tabs.resize(kOverviewListedTabs);
    }
    card.tabs = std::move(tabs);
    card.current = current;
    return card;
}

std::wstring TabLocationText(const app::LayoutTab& tab) {
    const app::Pane* pane = tab.ActivePane();
    if (pane == nullptr) return {};
    if (fs::IsVirtualPath(pane->path)) return LocationDisplayName(pane->path);
    return StripLongPathPrefix(pane->path);
}

WindowOverviewCard BuildWindowOverviewCard(const AppState& own, const AppState& window) {
    std::vector<WindowOverviewTab> tabs;
    for (size_t index = 0; index < window.tabs.tabs.size(); ++index) {
        const app::LayoutTab* tab = window.tabs.tabs[index].get();
        if (tab == nullptr) continue;
        // The strip index travels with the row because skipped null slots make the two differ: in
        // a strip of A, null, B, tab B is row 1 but index 2. A press later reads this index to
        // find the tab.
        tabs.push_back({app::LayoutTabTitle(*tab), TabLocationText(*tab), static_cast<int32_t>(index),
                        index == window.tabs.active_tab});
    }
    const bool minimized = window.hwnd != nullptr && IsIconic(window.hwnd);
    return MakeWindowOverviewCard(WindowDisplayName(window), CardColour(window.windowColor), std::move(tabs), minimized,
                                  &own == &window);
}

// The new-window area is tested before the target card. A source with 3 tabs gives 3 on that area
// and 1 on another card; with a single tab the results are 4 and 2. Dropping on the source's own
// card, or on nothing, gives 0.
int32_t OverviewDropAction(int32_t source_card, size_t source_tabs, int32_t target_card, bool on_drop_area) {
    if (source_card < 0 || source_tabs == 0) return 0;
    if (on_drop_area) return source_tabs == 1 ? 4 : 3;
    if (target_card >= 0 && target_card != source_card) return source_tabs == 1 ? 2 : 1;
    return 0;
}

bool IsBeyondDragThreshold(POINT press, POINT current, SIZE drag) {
    // Strictly greater on either axis: with a drag size of 4, a shift of 4 pixels is still a click
    // and 5 starts a drag.
    return std::abs(current.x - press.x) > drag.cx || std::abs(current.y - press.y) > drag.cy;
}

bool IsWindowOverviewShortcut(UINT key) {
    // Alt is excluded because AltGr is reported as Ctrl plus Alt, and typing with it must not open
    // the overview.
    return key == 'O' && IsKeyDown(VK_CONTROL) && IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_MENU);
}

HWND TearOffTabToNewWindow(AppState& source, size_t tab) {
    // An index past the strip or an empty slot creates no window.
    if (tab >= source.tabs.tabs.size() || !source.tabs.tabs[tab]) return nullptr;
    NewWindowRequest request;
    request.start_path = TabLocationText(*source.tabs.tabs[tab]);
    request.source_window = &source;
    request.source_tab = tab;
    return CreateBrowserWindow(source, request);
}

// Cards keep their places while the overview is open, even when the registry's order changes. For
// a list of A, B, C and a registry of C, A, D, the first step drops B and the second appends D,
// giving A, C, D.
void SyncWindowOrder(std::vector<HWND>& order) {
    const std::vector<HWND> registered = CollectRegisteredWindows();
    std::erase_if(order, [&](HWND handle) {
        return handle == nullptr || std::find(registered.begin(), registered.end(), handle) == registered.end();
    });
    for (const HWND handle : registered) {
        if (std::find(order.begin(), order.end(), handle) == order.end()) order.push_back(handle);
    }
}

void WindowOverview::ShowContent(WindowOverviewContent content, float width, float height, float scale) {
    renderer_.windowOverview.SetContent(std::move(content), D2D1_RECT_F{0.0f, 0.0f, width, height}, scale);
}

bool WindowOverview::Wheel(int32_t delta) {
    // The sign is flipped because a turn towards the user has a negative delta: -120 scrolls by
    // 64, and a fine wheel's -30 by 16.
    return renderer_.windowOverview.ScrollBy(static_cast<float>(delta) / -120.0f * 64.0f);
}

void WindowOverview::Redraw(AppState& state) {
    if (state.framePump.Running()) state.framePump.Wake();
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void WindowOverview::Open(AppState& state) {
    WindowOverview& overview = state.overview;
    // Any press left over is dropped first, together with its mouse capture, before the card
    // numbers it refers to change their meaning.
    CancelPress(state);
    overview.order = CollectRegisteredWindows();
    overview.pressed = false;
    overview.dragging = false;
    overview.pressedCard = -1;
    overview.pressedRow = -1;
    overview.pressedTab = 0;
    overview.pressPoint = {};
    overview.dropInProgress = false;
    overview.statusText.clear();
    // Must be set before Rebuild, which closes the view when the flag is false.
    overview.open = true;
    Rebuild(state);
}

// Harmless when already closed, so callers need not check. Callers that still need a window from
// the order must look it up first, since the list is emptied here.
void WindowOverview::Close(AppState& state) {
    WindowOverview& overview = state.overview;
    CancelPress(state);
    overview.open = false;
    overview.order.clear();
    overview.statusText.clear();
    state.renderer.windowOverview.Close();
    Redraw(state);
}

void WindowOverview::Toggle(AppState& state) {
    if (state.overview.open) {
        Close(state);
    } else {
        Open(state);
    }
}

void WindowOverview::Rebuild(AppState& state) {
    WindowOverview& overview = state.overview;
    if (!overview.open) {
        state.renderer.windowOverview.Close();
        Redraw(state);
        return;
    }
    SyncWindowOrder(overview.order);
    WindowOverviewContent content;
    content.texts = WindowOverviewTexts(overview.statusText);
    // With only one window there is nothing to merge.
    content.merge_enabled = overview.order.size() >= 2;
    for (const HWND handle : overview.order) {
        if (const AppState* window = FindRegisteredWindow(handle); window != nullptr) {
            content.cards.push_back(BuildWindowOverviewCard(state, *window));
        } else {
            // A handle without a registered state still gets a blank card, as leaving it out would
            // shift each later card away from its handle in the order.
            WindowOverviewCard empty;
            empty.window_color = kNoWindowColour;
            content.cards.push_back(std::move(empty));
        }
    }
    // Stays zeroed without a window, so the view then gets an area of 0 by 0.
    RECT client{};
    if (state.hwnd != nullptr) GetClientRect(state.hwnd, &client);
    overview.ShowContent(std::move(content), static_cast<float>(client.right - client.left),
                         static_cast<float>(client.bottom - client.top), state.dpiScale);
    Redraw(state);
}

// The flags are cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight away; that
// handler then finds no press and does not cancel a second time. The pressed card becomes -1 here,
// so callers that still need it copy it beforehand.
void WindowOverview::CancelPress(AppState& state) {
    WindowOverview& overview = state.overview;
    overview.pressed = false;
    overview.dragging = false;
    overview.pressedCard = -1;
    state.renderer.windowOverview.EndDrag();
    if (state.hwnd != nullptr && GetCapture() == state.hwnd) ReleaseCapture();
}

void WindowOverview::UpdateHover(AppState& state, POINT client) {
    if (state.renderer.windowOverview.SetHover(HitAt(state, client))) Redraw(state);
}

// Goes from card number to handle to registry and keeps no pointer, so a window that has closed
// since the last rebuild yields null. A card of -1 does too.
AppState* WindowOverview::WindowAt(const AppState& state, int32_t card) {
    const std::vector<HWND>& order = state.overview.order;
    if (card < 0 || static_cast<size_t>(card) >= order.size()) return nullptr;
    return FindRegisteredWindow(order[static_cast<size_t>(card)]);
}

void WindowOverview::ActivateItem(AppState& state, int32_t card, std::optional<size_t> tab) {
    if (card < 0 || static_cast<size_t>(card) >= state.overview.order.size()) {
        Close(state);
        return;
    }
    // Looked up before Close, which clears the order.
    AppState* window = WindowAt(state, card);
    Close(state);
    if (window == nullptr) return;
    // The row may be older than the strip, so the index is checked against the current tabs; a
    // stale one still brings the window forward. The tab that is already active is not activated
    // again.
    if (tab && *tab < window->tabs.tabs.size() && *tab != window->tabs.active_tab) ActivateTab(*window, *tab);
    if (window != &state) RevealWindow(*window);
}

void WindowOverview::MergeAll(AppState& state) {
    // The handles are copied out first because Close empties the order. This window is left out,
    // being the target.
    std::vector<HWND> others;
    for (const HWND handle : state.overview.order) {
        if (handle != state.hwnd) others.push_back(handle);
    }
    Close(state);
    MergeWindowsInto(others, state);
}

// Works on the card and tab recorded at the press and checks them again, since the strip may have
// changed during the drag. The result is false only when this very window was merged away; the
// caller must then leave the overview's state alone.
bool WindowOverview::DropTab(AppState& state, const ui::OverviewHit& hit) {
    WindowOverview& overview = state.overview;
    AppState* source = WindowAt(state, overview.pressedCard);
    if (source == nullptr || overview.pressedTab >= source->tabs.tabs.size() ||
        !source->tabs.tabs[overview.pressedTab]) {
        return true;
    }
    int32_t target_card = -1;
    bool on_drop_area = false;
    // Any part of a card counts as the card. Other hits leave the target at -1, for which WindowAt
    // gives null and OverviewDropAction 0 unless the pointer is on the new-window area.
    if (hit.kind == ui::kOverviewCard || hit.kind == ui::kOverviewTabRow || hit.kind == ui::kOverviewSwitchButton ||
        hit.kind == ui::kOverviewMoreLine) {
        target_card = hit.window;
    } else if (hit.kind == ui::kOverviewNewWindow) {
        on_drop_area = true;
    }
    AppState* target = WindowAt(state, target_card);
    const size_t tab = overview.pressedTab;
    switch (OverviewDropAction(overview.pressedCard, WindowOverviewLiveTabs(*source), target_card, on_drop_area)) {
        case 1:
            // The tab goes to the end of the target's strip, as the strip's size is the position
            // after its last entry.
            if (target != nullptr) MoveTabToWindow(*source, tab, *target, target->tabs.tabs.size(), false);
            return true;
        case 2: {
            if (target == nullptr) return true;
            if (source == &state) {
                // This window is itself the source, so the merge destroys the window showing the
                // overview. The placement is read while it still stands, and the overview closes
                // first. The negated result stops the release handler after a merge; after a
                // failed one the overview is already closed, so no rebuild follows.
                WINDOWPLACEMENT placement{};
                placement.length = sizeof(placement);
                if (state.hwnd != nullptr) GetWindowPlacement(state.hwnd, &placement);
                Close(state);
                return !MergeWindowInto(state, *target, target->tabs.tabs.size(), placement);
            }
            // Set before the source is hidden, because hiding and destroying windows can shift
            // activation and focus, and those messages would otherwise close the overview.
            overview.dropInProgress = true;
            // The handle is kept apart so that the source state is not read after the move.
            // IsWindow is asked again afterwards, as the window may already be gone by then.
            const HWND gone = source->hwnd;
            if (gone != nullptr) ShowWindow(gone, SW_HIDE);
            if (MoveTabToWindow(*source, tab, *target, target->tabs.tabs.size(), true)) {
                if (gone != nullptr && IsWindow(gone)) DestroyWindow(gone);
            } else if (gone != nullptr && IsWindow(gone)) {
                // The tab did not move, so its window comes back, without taking activation from
                // this one.
                ShowWindow(gone, SW_SHOWNOACTIVATE);
            }
            EndDrop(state);
            return true;
        }
        case 3:
            overview.dropInProgress = true;
            TearOffTabToNewWindow(*source, tab);
            EndDrop(state);
            return true;
        case 4:
            // Nothing moves; the rebuild after the drop shows this message, and the next left
            // press clears it.
            overview.statusText = ui::LocalizedString(kTextOwnWindowAlready);
            return true;
        default:
            return true;
    }
}

// Returns true when the caller must answer with the value in result, which may be null if it does
// not want one. Many cases return false after acting, so that the window still handles the message
// in its usual way.
bool WindowOverview::HandleMessage(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   LRESULT* result) {
    WindowOverview& overview = state.overview;
    if (window != state.hwnd) return false;
    const auto consumed = [result](LRESULT value) {
        if (result != nullptr) *result = value;
        return true;
    };
    // While closed, only the shortcut is of interest, and not while the window switcher is active.
    if (!overview.open) {
        if (message == WM_KEYDOWN && !state.switcher.IsActive() && IsWindowOverviewShortcut(static_cast<UINT>(wParam))) {
            Open(state);
            return consumed(0);
        }
        return false;
    }

    switch (message) {
        case WM_SIZE:
            // A minimized window has no area to lay cards out in; any other size needs a new
            // layout.
            if (wParam == SIZE_MINIMIZED) {
                Close(state);
            } else {
                Rebuild(state);
            }
            return false;
        // A press on the frame or a system key closes the overview and then still does its normal
        // work, such as starting a title-bar move.
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_SYSKEYDOWN:
            Close(state);
            return false;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && !overview.dropInProgress) Close(state);
            return false;
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
            if (!overview.dropInProgress) Close(state);
            return false;
        case WM_SETCURSOR:
            // Only the client area gets the overlay's cursor, so the frame keeps its resize
            // cursors. Answering TRUE stops further cursor handling.
            if (LOWORD(lParam) != HTCLIENT) return false;
            SetCursor(LoadCursorW(nullptr, overview.dragging ? IDC_SIZEALL : IDC_ARROW));
            return consumed(TRUE);
        case WM_NCHITTEST: {
            // This message carries screen coordinates, while the view is tested in client ones.
            // Answering HTCLIENT over the overlay makes clicks arrive as client messages even
            // where the window would otherwise report a caption or border.
            POINT point = ClientPoint(lParam);
            ScreenToClient(window, &point);
            if (HitAt(state, point).kind == ui::kOverviewOutside) return false;
            return consumed(HTCLIENT);
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                // Esc works in two steps: during a drag it only drops the tab being carried,
                // otherwise it closes the overview.
                if (overview.dragging) {
                    CancelPress(state);
                    Redraw(state);
                } else {
                    Close(state);
                }
            } else if (IsWindowOverviewShortcut(static_cast<UINT>(wParam))) {
                Close(state);
            }
            // Keys without a meaning here are consumed as well, so typing does not reach the
            // window beneath the overlay.
            return consumed(0);
        case WM_KEYUP:
        case WM_CHAR:
        case WM_DEADCHAR:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_MOUSEHWHEEL:
            return consumed(0);
        case WM_MOUSEMOVE: {
            const POINT point = ClientPoint(lParam);
            if (!overview.pressed) {
                UpdateHover(state, point);
                return consumed(0);
            }
            // Once set, dragging holds until the press ends, so returning to the starting point
            // does not turn it back into a click.
            if (!overview.dragging &&
                IsBeyondDragThreshold(overview.pressPoint, point,
                                      SIZE{GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG)})) {
                overview.dragging = true;
            }
            if (overview.dragging) {
                state.renderer.windowOverview.UpdateDrag(overview.pressedCard, overview.pressedRow,
                                                         static_cast<float>(point.x), static_cast<float>(point.y),
                                                         HitAt(state, point));
                SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
                Redraw(state);
            }
            return consumed(0);
        }
        case WM_LBUTTONDOWN:
        // A double click arrives in place of the second press, so it is handled like one;
        // otherwise every second quick click would be lost.
        case WM_LBUTTONDBLCLK: {
            overview.statusText.clear();
            const POINT point = ClientPoint(lParam);
            const ui::OverviewHit hit = HitAt(state, point);
            // A reference into the view's own cards, so it must be read before Rebuild or Close
            // replaces or drops them.
            const std::vector<WindowOverviewCard>& cards = state.renderer.windowOverview.cards;
            switch (hit.kind) {
                case ui::kOverviewOutside:
                case ui::kOverviewDoneButton:
                    Close(state);
                    break;
                case ui::kOverviewTabRow:
                    if (hit.window >= 0 && static_cast<size_t>(hit.window) < cards.size() && hit.tab >= 0 &&
                        static_cast<size_t>(hit.tab) < cards[static_cast<size_t>(hit.window)].tabs.size()) {
                        overview.pressed = true;
                        overview.dragging = false;
                        overview.pressedCard = hit.window;
                        overview.pressedRow = hit.tab;
                        // Translates the row into the strip index stored with it. A negative index
                        // becomes 0 before the cast, which would otherwise make it huge.
                        overview.pressedTab = static_cast<size_t>(
                            std::max(0, cards[static_cast<size_t>(hit.window)].tabs[static_cast<size_t>(hit.tab)].tab_index));
                        overview.pressPoint = point;
                        // Capture keeps the moves and the release coming here when the pointer
                        // leaves the window.
                        SetCapture(window);
                    }
                    Rebuild(state);
                    break;
                case ui::kOverviewSwitchButton:
                case ui::kOverviewMoreLine:
                    ActivateItem(state, hit.window, std::nullopt);
                    break;
                case ui::kOverviewMergeButton:
                    MergeAll(state);
                    break;
                default:
                    // A press on an inactive part still rebuilds, which takes the cleared status
                    // message off the screen.
                    Rebuild(state);
                    break;
            }
            return consumed(0);
        }
        case WM_LBUTTONUP: {
            if (!overview.pressed) return consumed(0);
            const POINT point = ClientPoint(lParam);
            const ui::OverviewHit hit = HitAt(state, point);
            if (overview.dragging) {
                // The order of the test matters: when DropTab returns false this window has been
                // merged away, and the overview must not be read again.
                if (DropTab(state, hit) && overview.open) {
                    CancelPress(state);
                    Rebuild(state);
                    UpdateHover(state, point);
                }
            } else {
                // Copied because CancelPress resets the card to -1. The press is ended first so
                // that the capture is free before another window comes forward.
                const int32_t card = overview.pressedCard;
                const size_t tab = overview.pressedTab;
                CancelPress(state);
                ActivateItem(state, card, tab);
            }
            return consumed(0);
        }
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // Another mouse button abandons a running drag, but leaves a press that has not become
            // a drag as it is.
            if (overview.dragging) {
                CancelPress(state);
                Redraw(state);
            }
            return consumed(0);
        case WM_MOUSEWHEEL:
            if (overview.Wheel(GET_WHEEL_DELTA_WPARAM(wParam))) Redraw(state);
            return consumed(0);
        case WM_CAPTURECHANGED:
            // Here lParam is the window gaining the capture. When another window takes it, the
            // release may never arrive, so the press is given up.
            if (overview.pressed && reinterpret_cast<HWND>(lParam) != window) {
                CancelPress(state);
                Redraw(state);
            }
            return false;
        default:
            return false;
    }
}

}  // namespace quorl
