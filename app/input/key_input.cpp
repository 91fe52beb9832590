#include "app/input/key_input.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "app/commands/command_availability.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/omnibar_command.h"
#include "app/commands/settings_change.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "ui/view_model/window_ops/column_view_input.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "ui/preview/window_ops/hover_card.h"
#include "app/input/marquee.h"
#include "app/commands/context_menus.h"
#include "app/commands/menu_commands.h"
#include "app/panes/window_ops/open_selection.h"
#include "ops/operation_undo.h"
#include "app/panes/window_ops/pane_commands.h"
#include "app/input/omnibar_search.h"
#include "app/input/pane_edits.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/input/pane_scroll.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/settings/settings_store.h"
#include "app/integration/system_menu_editor.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/commands/view_mode_command.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_switcher.h"
#include "app/panes/window_tabs.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

// The thread's key state, read once per key: every read is a round trip to the window system on
// some platforms, and one snapshot also keeps the modifiers consistent with each other.
class KeySnapshot {
public:
    KeySnapshot() {
        if (!GetKeyboardState(keys_)) std::fill(std::begin(keys_), std::end(keys_), BYTE{0});
    }
    bool Held(int key) const { return (keys_[key & 0xFF] & 0x80) != 0; }

private:
    BYTE keys_[256];
};

bool IsDigit(UINT key, UINT last) { return key >= '1' && key <= last; }

// Layouts such as German send AltGr as right Alt together with a left Ctrl that no finger holds.
// While it is down, Ctrl and Alt are held only to type a character ("@" is AltGr+Q, "€" AltGr+E),
// and a Ctrl+Alt chord must not run: AltGr+C would otherwise copy the selection away. A real right
// Ctrl or a left Alt held as well means the user holds the chord on purpose.
bool AltGrHeld(const KeySnapshot& keys) {
    return keys.Held(VK_RMENU) && !keys.Held(VK_RCONTROL) && !keys.Held(VK_LMENU);
}

// The kinds of window-level chords that need Ctrl and Alt held together.
bool ChordNeedsCtrlAlt(int32_t kind) { return kind == 2 || kind == 6 || kind == 8; }

// The visible position `position` as a listing row for Tab::MoveCaret.
int32_t PositionToRow(const ui::PaneView& view, int64_t position) {
    if (view.content_results) return static_cast<int32_t>(position);
    if (view.visible_rows) {
        const std::vector<int32_t>& rows = *view.visible_rows;
        if (position < 0 || static_cast<uint64_t>(position) >= rows.size()) return -1;
        return rows[static_cast<size_t>(position)];
    }
    if (view.listing_pending) return -1;
    return static_cast<int32_t>(position);
}

// The caret's visible position, 0 when it is unset or not shown.
int32_t CaretPosition(const ui::PaneView& view, const app::Tab& pane) {
    return std::max(ui::PaneViewVisibleIndex(view, pane.caret), 0);
}

// Ends the edits that belong to the tab being left and shows another layout tab.
void SwitchToTab(AppState& state, HWND window, size_t index) {
    if (state.rename.row >= 0) EndRenameEdit(state, false);
    EndTagRenameEdit(state, false);
    if (state.filterEdit.open) EndFilterEdit(state, true);
    EndOmnibarEdit(state, false);
    SetFocus(window);
    ActivateTab(state, index);
}

// Ctrl+1 to Ctrl+8 pick a visible tab by its place, Ctrl+9 the last one.
void SwitchToVisibleTab(AppState& state, HWND window, int32_t index) {
    const std::vector<size_t> visible = VisibleTabIndices(state.tabs);
    if (visible.empty()) return;
    size_t chosen = 0;
    if (index == 8) {
        chosen = visible.back();
    } else if (index >= 0 && static_cast<size_t>(index) < visible.size()) {
        chosen = visible[static_cast<size_t>(index)];
    } else {
        return;
    }
    if (chosen != state.tabs.active_tab) SwitchToTab(state, window, chosen);
}

// Runs the chord's command; false when that command cannot run, so that the key is passed on.
bool ActOnChord(AppState& state, HWND window, const KeyChord& chord) {
    static constexpr int32_t kSplitPresets[] = {0, 1, 3, 4};
    switch (chord.kind) {
        case 1:
            // Ctrl+D deletes like Del; with Shift, for good.
            DeleteSelected(state, chord.flag != 0);
            break;
        case 3:
            CreateNewItem(state, true);
            break;
        case 2:
            MarkActivePaneAsTarget(state);
            break;
        case 4:
            if (IsSearchTab(state.activePane)) {
                BeginOmnibarEdit(state);
            } else {
                BeginFilterEdit(state, false);
            }
            break;
        case 5:
            SwitchToVisibleTab(state, window, chord.index);
            break;
        case 6:
            if (chord.index >= 0 && chord.index < 4) DispatchMenuCommand(state, 50 + kSplitPresets[chord.index]);
            break;
        case 7:
            if (chord.index >= 0 && chord.index < 8) DispatchMenuCommand(state, 80 + chord.index);
            break;
        // Tagging the selection cannot run (command_availability).
        case 8: return false;
        case 9:
            GoBack(state);
            break;
        case 10:
            ShowContextMenuFromKeyboard(state);
            break;
        case 11:
            ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_SHOWMAXIMIZED);
            break;
        case 12:
            PostMessageW(window, AppMessage::OpenInNewWindow, 0, 0);
            break;
        case 13:
            PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        case 14:
            PostMessageW(window, AppMessage::MoveTabToNewWindow, 0, 0);
            break;
        default:
            break;
    }
    return true;
}

void EscapeKey(AppState& state, app::Tab& pane) {
    state.pendingContentSelection.reset();
    if (pane.search_unavailable && &pane == state.activePane && IsSearchTab(&pane)) {
        // A search that cannot run has nothing to stay for: back to the folder it began in.
        CancelOmnibarSearch(state);
        return;
    }
    if (pane.content_search_running) {
        StopTabContentSearch(state, pane);
        return;
    }
    pane.ClearSelection();
    EndMarquee(state);
    state.pointer.row.deferredRow = -1;
}

// Moves the caret to visible position `target`, extending the selection with Shift.
void MoveCaretTo(app::Tab& pane, const ui::PaneView& view, int64_t target, bool extend) {
    const app::ShownRowOrder order = ui::PaneViewRowOrder(view);
    pane.MoveCaret(PositionToRow(view, target), extend, &order);
}

void CaretKey(AppState& state, app::Tab& pane, const ui::PaneView& view, UINT key, bool shift) {
    StopSmoothScroll(state);
    const int64_t count = static_cast<int64_t>(std::min<uint64_t>(ui::PaneViewRowCount(view), INT32_MAX));
    if (count <= 0) return;
    const int32_t dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
    const int32_t dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
    int32_t target = 0;
    // A pane untouched since it loaded shows its first row as where the focus starts; the first
    // arrow selects that row rather than the one after it.
    const bool untouched = pane.selection_generation == pane.selection_reset_generation && pane.caret < 0;
    if (!untouched) {
        target = state.renderer.PaneNeighbourItem(view, ActivePaneRect(state), CaretPosition(view, pane), dx, dy);
        if (target < 0) return;
    }
    MoveCaretTo(pane, view, target, shift);
    EnsureRowVisible(state, pane, pane.caret);
}

void PageKey(AppState& state, app::Tab& pane, const ui::PaneView& view, UINT key, bool shift) {
    StopSmoothScroll(state);
    const int64_t count = static_cast<int64_t>(std::min<uint64_t>(ui::PaneViewRowCount(view), INT32_MAX));
    if (count <= 0) return;
    const int64_t current = CaretPosition(view, pane);
    const int64_t page = std::max(state.renderer.PanePageSize(view, ActivePaneRect(state)), 1);
    switch (key) {
        case VK_NEXT:
            MoveCaretTo(pane, view, std::min(current + page, count - 1), shift);
            EnsureRowVisible(state, pane, pane.caret);
            break;
        case VK_PRIOR:
            MoveCaretTo(pane, view, std::max(current - page, int64_t{0}), shift);
            EnsureRowVisible(state, pane, pane.caret);
            break;
        case VK_HOME:
            MoveCaretTo(pane, view, 0, shift);
            pane.scroll_y = 0.0;
            break;
        case VK_END:
            MoveCaretTo(pane, view, count - 1, shift);
            EnsureRowVisible(state, pane, pane.caret);
            state.smoothScroll.targetY = pane.scroll_y;
            RefreshActiveTab(state);
            break;
        default:
            break;
    }
}

void TogglePerformanceReadout(AppState& state) {
    state.settings.show_status_performance = !state.settings.show_status_performance;
    app::SaveAppSettings(state.settings);
    // Every window's status bar follows the setting, not only this one's.
    BroadcastSettingsChange(state, kSettingsStatus);
}

// Runs the key table's rule `row`; false when the row has no rule or its command cannot run, so
// that the key is passed on.
bool ActOnRule(AppState& state, app::Tab& pane, const ui::PaneView& view, int32_t row, UINT key, bool shift) {
    switch (row) {
        case 1:
            ToggleSidebarCollapsed(state);
            break;
        case 2:
            DispatchMenuCommand(state, 182);
            break;
        case 3:
            OpenDefaultNewTab(state);
            break;
        case 4:
            ReopenLastClosed(state);
            break;
        case 5:
            if (shift) {
                ShowOmnibar(state, OmnibarMode::General);
            } else {
                BeginOmnibarEdit(state);
            }
            break;
        case 6:
            ShowOmnibar(state, OmnibarMode::ProjectFolder);
            break;
        // The advanced search cannot run (command_availability).
        case 7: return false;
        case 8:
            if (IsSearchTab(&pane)) {
                BeginOmnibarEdit(state);
            } else {
                BeginFilterEdit(state, false);
            }
            break;
        case 9:
            FocusNextPane(state);
            break;
        case 10:
            DispatchMenuCommand(state, key == 'X' ? 56 : 55);
            break;
        case 11:
            CloseActiveTab(state);
            break;
        case 12:
        case 13:
            ShowOmnibar(state, OmnibarMode::AddressEdit);
            break;
        case 14:
            if (shift) {
                // Ctrl+Shift+C copies the selection's paths, or the folder's own without one.
                DispatchMenuCommand(state, 9);
            } else {
                CollectToTray(state, false);
            }
            break;
        case 15:
            CollectToTray(state, true);
            break;
        case 16:
            PasteFromClipboard(state);
            break;
        case 17:
            DispatchMenuCommand(state, 10);
            break;
        // Batch rename cannot run (command_availability).
        case 18: return false;
        case 19:
            RenameSelected(state);
            break;
        case 20:
            CreateNewItem(state, true);
            break;
        case 21:
            DispatchMenuCommand(state, 7);
            break;
        case 22:
            DeleteSelected(state, shift);
            break;
        case 23:
            OpenSelected(state);
            break;
        case 24:
            if (key == VK_UP) GoUp(state);
            if (key == VK_LEFT) GoBack(state);
            if (key == VK_RIGHT) GoForward(state);
            break;
        case 25:
            DispatchMenuCommand(state, 19);
            break;
        case 26:
            TogglePerformanceReadout(state);
            break;
        // Space, the quick preview, cannot run (command_availability).
        case 27: return false;
        case 28:
            DispatchMenuCommand(state, shift ? 18 : 16);
            break;
        case 29:
            DispatchMenuCommand(state, 17);
            break;
        case 30:
            EscapeKey(state, pane);
            break;
        case 32:
            CaretKey(state, pane, view, key, shift);
            break;
        case 33:
            PageKey(state, pane, view, key, shift);
            break;
        default:
            return false;
    }
    return true;
}

}  // namespace

KeyChord ClassifyKeyChord(UINT key, bool ctrl, bool shift, bool alt) {
    if (ctrl && alt) {
        if (key == 'D' && !shift) return {2, 0, 0};
        if (!shift && IsDigit(key, '4')) return {6, static_cast<int32_t>(key - '1'), 0};
        if (shift && IsDigit(key, '7')) return {8, static_cast<int32_t>(key - '1'), 0};
        return {};
    }
    if (ctrl) {
        if (key == 'D') return {1, 0, static_cast<uint8_t>(shift ? 1 : 0)};
        if (shift) {
            if (key == 'N') return {3, 0, 0};
            if (key == 'W') return {13, 0, 0};
            if (key == 'M') return {14, 0, 0};
        } else {
            if (key == 'N') return {12, 0, 0};
            if (key == 'E') return {4, 0, 0};
        }
        if (!shift && IsDigit(key, '9')) return {5, static_cast<int32_t>(key - '1'), 0};
        if (shift && IsDigit(key, '8')) return {7, static_cast<int32_t>(key - '1'), 0};
        return {};
    }
    if (alt) return {};
    if (key == VK_F3 && !shift) return {4, 0, 0};
    if (key == VK_BACK && !shift) return {9, 0, 0};
    if (key == VK_F10 && shift) return {10, 0, 0};
    if (key == VK_APPS) return {10, 0, 0};
    if (key == VK_F11 && !shift) return {11, 0, 0};
    return {};
}

int32_t KeyRuleRow(UINT key, bool ctrl, bool shift, bool alt, bool ctrlAltRules) {
    // With AltGr, Ctrl and Alt come with a character key, and no rule that needs Ctrl is meant:
    // AltGr+F, AltGr+V and AltGr+Z type characters on some layouts.
    const bool ctrl_rules = ctrl && (ctrlAltRules || !alt);
    if (ctrl_rules && !shift && !alt && key == 'B') return 1;
    if (ctrl_rules && !shift && !alt && key == VK_OEM_2) return 2;
    if (ctrl_rules && !shift && key == 'T') return 3;
    if (ctrl_rules && shift && !alt && key == 'T') return 4;
    if (ctrl_rules && key == 'K') return 5;
    if (ctrl_rules && key == 'P') return 6;
    if (ctrl_rules && shift && key == 'F') return 7;
    if (ctrl_rules && !shift && key == 'F') return 8;
    if (key == VK_F6) return 9;
    if (ctrl_rules && alt && (key == 'C' || key == 'X')) return 10;
    if (ctrl_rules && !shift && key == 'W') return 11;
    if (ctrl_rules && key == 'L') return 12;
    if (key == VK_F4) return 13;
    if (ctrl_rules && !alt && key == 'C') return 14;
    if (ctrl_rules && !alt && key == 'X') return 15;
    if (ctrl_rules && key == 'V') return 16;
    if (ctrl_rules && key == 'Z') return 17;
    if (ctrl_rules && shift && key == 'R') return 18;
    if (key == VK_F2) return 19;
    if (key == VK_F7) return 20;
    if (alt && key == VK_RETURN) return 21;
    if (key == VK_DELETE) return 22;
    if (key == VK_RETURN) return 23;
    if (alt && (key == VK_UP || key == VK_LEFT || key == VK_RIGHT)) return 24;
    if (key == VK_F5) return 25;
    if (key == VK_F1) return 26;
    if (key == VK_SPACE) return 27;
    if (ctrl_rules && key == 'A') return 28;
    if (ctrl_rules && key == 'I') return 29;
    if (key == VK_ESCAPE) return 30;
    if (!shift && (key == VK_LEFT || key == VK_RIGHT)) return 31;
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) return 32;
    if (key == VK_NEXT || key == VK_PRIOR || key == VK_HOME || key == VK_END) return 33;
    return 34;
}

std::vector<size_t> VisibleTabIndices(const app::WindowTabs& tabs) {
    std::vector<size_t> visible;
    for (size_t i = 0; i < tabs.tabs.size(); ++i) {
        const app::LayoutTab* tab = tabs.tabs[i].get();
        if (tab == nullptr) continue;
        const auto group = std::find_if(tabs.groups.begin(), tabs.groups.end(),
                                        [tab](const app::TabGroup& g) { return g.id == tab->group_id; });
        if (tab->group_id != 0 && group != tabs.groups.end() && group->collapsed) continue;
        visible.push_back(i);
    }
    return visible;
}

VisibleTabChoice NextVisibleTab(const app::WindowTabs& tabs, bool backwards) {
    const std::vector<size_t> visible = VisibleTabIndices(tabs);
    if (visible.empty()) return {};
    const size_t active = tabs.active_tab;
    if (backwards) {
        for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
            if (*it < active) return {*it, true};
        }
        return {visible.back(), true};
    }
    for (size_t index : visible) {
        if (index > active) return {index, true};
    }
    return {visible.front(), true};
}

LRESULT HandleKeyDown(AppState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const UINT key = static_cast<UINT>(wParam);
    const KeySnapshot keys;
    const bool ctrl = keys.Held(VK_CONTROL);
    const bool shift = keys.Held(VK_SHIFT);
    // A system key message says itself whether Alt was down when it was sent (its context bit),
    // also when the thread's key state has moved on since.
    const bool alt = keys.Held(VK_MENU) || (message == WM_SYSKEYDOWN && (lParam & (LPARAM{1} << 29)) != 0);
    const bool ctrl_alt_chords = !(ctrl && alt && AltGrHeld(keys));

    if (key == VK_ESCAPE && CancelSystemCtxPress(*state)) return 0;
    if (WindowSwitcher::OnKeyDown(*state, lParam)) return 0;
    // A key between two clicks makes them two separate clicks: neither a rename nor the double
    // click on empty space follows.
    ClearEmptySpaceDoubleClick(*state);
    ClearPressState(*state);
    if (state->activePane == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state, false);

    const auto handled = [state, window]() -> LRESULT {
        ClampPaneScroll(*state);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    };

    if (key == VK_TAB && ctrl && !alt) {
        const VisibleTabChoice next = NextVisibleTab(state->tabs, shift);
        if (next.found && next.index != state->tabs.active_tab) SwitchToTab(*state, window, next.index);
        return handled();
    }

    KeyChord chord = ClassifyKeyChord(key, ctrl, shift, alt);
    if (!ctrl_alt_chords && ChordNeedsCtrlAlt(chord.kind)) chord = KeyChord{};
    if (chord.kind != 0) {
        if (ActOnChord(*state, window, chord)) return handled();
        return DefWindowProcW(window, message, wParam, lParam);
    }

    int32_t row = KeyRuleRow(key, ctrl, shift, alt, ctrl_alt_chords);
    if (row == 31) {
        // Outside the column view the arrow moves the caret.
        if (HandleColumnViewArrowKey(*state, key == VK_RIGHT)) {
            StopSmoothScroll(*state);
            return handled();
        }
        row = 32;
    }
    if (ActOnRule(*state, *state->activePane, vm.active_pane, row, key, shift)) return handled();
    return DefWindowProcW(window, message, wParam, lParam);
}

void ShowContextMenuFromKeyboard(AppState& state) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || state.hwnd == nullptr) return;
    const float s = state.dpiScale;
    const D2D1_RECT_F list = ActivePaneListRect(state);
    POINT point{static_cast<LONG>(list.left + 24.0f * s), static_cast<LONG>(list.top + 12.0f * s)};
    // The menu opens at the focused row only when that row is part of the selection it is for.
    if (pane->SelectedCount() == 0 || pane->caret < 0 || !pane->IsSelected(pane->caret)) {
        ClientToScreen(state.hwnd, &point);
        if (pane->SelectedCount() == 0) {
            ShowBackgroundMenu(state, point);
        } else {
            ShowItemContextMenu(state, point, false);
        }
    } else {
        EnsureRowVisible(state, *pane, pane->caret);
        ui::PaneView view;
        BuildRowPresentation(view, pane, &state.places);
        const int32_t position = ui::PaneViewVisibleIndex(view, pane->caret);
        const D2D1_RECT_F item = state.renderer.PaneItemRect(view, ActivePaneRect(state), position);
        if (item.bottom > item.top) {
            point.x = static_cast<LONG>(std::clamp(item.left + 24.0f * s, list.left, std::max(list.left, list.right - 1.0f)));
            point.y = static_cast<LONG>(std::clamp(item.bottom, list.top, std::max(list.top, list.bottom - 1.0f)));
        }
        ClientToScreen(state.hwnd, &point);
        ShowItemContextMenu(state, point, false);
    }
    InvalidateRect(state.hwnd, nullptr, FALSE);
}

bool HandleAppCommand(AppState& state, LPARAM lParam) {
    switch (GET_APPCOMMAND_LPARAM(lParam)) {
        case APPCOMMAND_BROWSER_BACKWARD:
            GoBack(state);
            return true;
        case APPCOMMAND_BROWSER_FORWARD:
            GoForward(state);
            return true;
        default:
            return false;
    }
}

}  // namespace quorl
