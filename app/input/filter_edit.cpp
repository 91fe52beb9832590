#include "app/input/filter_edit.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_results_filter.h"
#include "app/input/inline_edits.h"
#include "ui/graphics/easing.h"
#include "app/input/omnibar_edit.h"
#include "app/input/pane_scroll.h"
#include "app/input/rename_edit.h"
#include "app/panes/window_tabs.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "ui/renderer/main_renderer.h"

namespace quorl {

namespace {

constexpr int32_t kCueLiveFilter = 1100;  // "Filter by name or tag..."
constexpr int32_t kCuePattern = 1335;     // "e.g. *.jpg"

bool EditExists(const FilterEditState& filter) { return filter.edit != nullptr && IsWindow(filter.edit); }

// The rows a filter text computed are cached with the text as their key; a filter that is taken
// away must not leave them behind for the same text typed again later.
void DropFilteredView(app::Tab& tab) {
    tab.visible_rows.reset();
    tab.visible_rows_filter.clear();
}

// Brings the window to the front and gives the EDIT the focus with its whole text selected.
void FocusEdit(AppState& state) {
    FilterEditState& filter = state.filterEdit;
    if (state.hwnd != nullptr) SetForegroundWindow(GetAncestor(state.hwnd, GA_ROOT));
    SetFocus(filter.edit);
    SendMessageW(filter.edit, EM_SETSEL, 0, -1);
}

// Gives every pane of the window its box's next value at `nowMs`; true while any still moves.
bool StepPaneBox(app::Tab& pane, float target, uint64_t nowMs) {
    if (target != pane.filter_box_target) {
        // A change in mid-flight continues from where the box is rather than jumping to either end.
        pane.filter_box_start = pane.filter_box_progress;
        pane.filter_box_target = target;
        pane.filter_box_start_ms = nowMs;
    }
    const float t = ElapsedFraction(pane.filter_box_start_ms, nowMs, kFilterBoxEaseMs);
    pane.filter_box_progress =
        t >= 1.0f ? target : pane.filter_box_start + (target - pane.filter_box_start) * EaseOutCubic(t);
    return pane.filter_box_progress != target;
}

}  // namespace

void BeginFilterEdit(AppState& state, bool pattern) {
    app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    FilterEditState& filter = state.filterEdit;
    if (pattern) {
        // Asked again while the pattern is typed, the filter to go back to stays the one from before
        // the pattern: the tab's filter text is the pattern's preview by then.
        if (!(filter.open && filter.patternMode)) filter.savedFilter = tab->filter_text;
        filter.patternMode = true;
    } else if (!filter.open) {
        filter.patternMode = false;
        filter.savedFilter.clear();
    }

    if (filter.open && EditExists(filter) && !filter.showPending) {
        SetFilterCueBanner(state);
        FocusEdit(state);
        return;
    }

    // Text typed into another edit belongs to what that edit was opened for.
    if (state.rename.row >= 0) EndRenameEdit(state, false);
    if (!state.tagRename.tagId.empty()) EndTagRenameEdit(state, true);
    if (state.omnibar.shown) EndOmnibarEdit(state, false);

    filter.open = true;
    if (!EditExists(filter)) {
        filter.edit = CreateInlineEdit(state, FilterEditProc);
        if (filter.edit == nullptr) {
            filter.open = false;
            filter.patternMode = false;
            filter.savedFilter.clear();
            return;
        }
    }
    filter.quiet = true;
    SetWindowTextW(filter.edit, tab->filter_text.c_str());
    SetFilterCueBanner(state);
    filter.quiet = false;
    // The EDIT stays hidden until the box has slid open; the frame tick shows it.
    filter.showPending = true;
    Repaint(state);
}

void BeginPatternSelect(AppState& state) { BeginFilterEdit(state, true); }

void EndFilterEdit(AppState& state, bool commit) {
    FilterEditState& filter = state.filterEdit;
    if (!EditExists(filter)) {
        // Without an EDIT there is no text to apply; the edit is only marked closed.
        filter.open = false;
        filter.showPending = false;
        filter.patternMode = false;
        filter.savedFilter.clear();
        return;
    }
    if (!filter.open) return;
    const HWND focus = GetFocus();
    const bool pattern = filter.patternMode;
    const std::wstring saved = filter.savedFilter;

    const std::wstring text = InlineEditText(filter.edit);
    filter.quiet = true;
    ShowWindow(filter.edit, SW_HIDE);
    filter.open = false;
    filter.showPending = false;
    filter.patternMode = false;
    filter.savedFilter.clear();
    if (state.hwnd != nullptr && focus == filter.edit) SetFocus(state.hwnd);
    filter.quiet = false;

    if (app::Tab* tab = state.activePane) {
        if (pattern && commit) {
            if (tab->content_results) {
                FilterContentResults(state, text);
            } else {
                // The pattern picks the rows it lets through; then every row is shown again, with
                // the picked ones selected.
                tab->filter_text = text;
                std::vector<int32_t> rows;
                tab->ComputeVisibleRows(&state.places, rows);
                tab->SetSelectedRows(rows);
                tab->filter_text.clear();
                DropFilteredView(*tab);
                if (tab->caret >= 0) {
                    EnsureRowVisible(state, *tab, tab->caret);
                    state.smoothScroll.targetY = tab->scroll_y;
                }
            }
        } else if (pattern) {
            tab->filter_text = saved;
        } else if (commit) {
            tab->filter_text = text;
        }
    }
    Repaint(state);
}

void ClearFilter(AppState& state) {
    if (state.filterEdit.open) EndFilterEdit(state, false);
    StopSmoothScroll(state);
    if (app::Tab* tab = state.activePane) {
        tab->filter_text.clear();
        DropFilteredView(*tab);
        tab->scroll_y = 0.0;
        state.smoothScroll.targetY = 0.0;
    }
    if (state.hwnd != nullptr) {
        SetFocus(state.hwnd);
        InvalidateRect(state.hwnd, nullptr, FALSE);
    }
}

void PlaceFilterEdit(AppState& state) {
    FilterEditState& filter = state.filterEdit;
    if (!EditExists(filter) || state.hwnd == nullptr || !filter.open) return;
    RECT client{};
    GetClientRect(state.hwnd, &client);
    const D2D1_RECT_F area{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
    const app::Tab* tab = state.activePane;
    const float progress = tab != nullptr ? tab->filter_box_progress : 0.0f;
    // With a text the box keeps room for its clear button.
    const bool has_text = tab != nullptr && !tab->filter_text.empty();
    const D2D1_RECT_F rect = state.renderer.FilterEditRect(area, progress, has_text);
    const FilterEditPlacement placement{filter.edit,
                                        state.editResources.font.Get(),
                                        state.dpiScale,
                                        rect.left,
                                        rect.top,
                                        rect.right,
                                        rect.bottom};
    if (placement == filter.placed) return;
    PlaceInlineEdit(filter.edit, state.hwnd, rect, state.dpiScale, 0, 0);
    filter.placed = placement;
}

void OnFilterEditChanged(AppState& state) {
    FilterEditState& filter = state.filterEdit;
    app::Tab* tab = state.activePane;
    if (!filter.open || filter.quiet || !EditExists(filter) || tab == nullptr) return;
    std::wstring text = InlineEditText(filter.edit);
    if (text != tab->filter_text) {
        // The rows change under the pane: it shows the first of the new rows.
        StopSmoothScroll(state);
        tab->filter_text = std::move(text);
        tab->scroll_y = 0.0;
        state.smoothScroll.targetY = 0.0;
    }
    if (!filter.showPending) PlaceFilterEdit(state);
    Repaint(state);
}

void SetFilterCueBanner(AppState& state) {
    FilterEditState& filter = state.filterEdit;
    filter.cueText = ui::LocalizedString(filter.patternMode ? kCuePattern : kCueLiveFilter);
    if (!EditExists(filter)) return;
    // Shown also while the EDIT has the focus, since it is focused whenever it is shown.
    SendMessageW(filter.edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(filter.cueText.c_str()));
}

LRESULT CALLBACK FilterEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    AppState* state = reinterpret_cast<AppState*>(data);
    if (state == nullptr) return DefSubclassProc(edit, message, wParam, lParam);
    LRESULT handled = 0;
    if (PreHandleInlineEditMessage(*state, edit, message, wParam, lParam, &handled)) return handled;
    switch (message) {
        case WM_KILLFOCUS:
            if (!state->filterEdit.quiet) EndFilterEdit(*state, true);
            return ForwardInlineEditMessage(state, edit, message, wParam, lParam);
        case WM_ERASEBKGND:
            return PaintInlineEditBackground(edit, reinterpret_cast<HDC>(wParam), state) ? 1 : 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                EndFilterEdit(*state, true);
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                EndFilterEdit(*state, false);
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam != VK_RETURN && wParam != VK_ESCAPE) {
                const LRESULT result = ForwardInlineEditMessage(state, edit, message, wParam, lParam);
                OnFilterEditChanged(*state);
                return result;
            }
            break;
        default:
            break;
    }
    return ForwardInlineEditMessage(state, edit, message, wParam, lParam);
}

float FilterBoxTarget(const AppState& state, const app::Tab& pane) {
    const bool edited_here = state.filterEdit.open && &pane == state.activePane;
    return edited_here || !pane.filter_text.empty() ? 1.0f : 0.0f;
}

bool StepFilterBoxes(AppState& state, uint64_t nowMs) {
    bool moving = false;
    for (app::Tab* pane : state.tabs.Panes()) moving |= StepPaneBox(*pane, FilterBoxTarget(state, *pane), nowMs);

    FilterEditState& filter = state.filterEdit;
    app::Tab* active = state.activePane;
    // An EDIT that can no longer be shown over its pane waits for nothing.
    if (filter.showPending && (active == nullptr || !EditExists(filter))) filter.showPending = false;
    if (filter.showPending && active != nullptr && active->filter_box_progress >= 1.0f && EditExists(filter)) {
        active->filter_box_progress = 1.0f;
        PlaceFilterEdit(state);
        filter.quiet = true;
        ShowWindow(filter.edit, SW_SHOW);
        FocusEdit(state);
        filter.showPending = false;
        filter.quiet = false;
        Repaint(state);
    }
    return moving || filter.showPending;
}

bool FilterBoxesWantFrames(const AppState& state) {
    if (state.filterEdit.showPending) return true;
    for (const app::Tab* pane : state.tabs.Panes()) {
        if (pane->filter_box_progress != FilterBoxTarget(state, *pane)) return true;
    }
    return false;
}

}  // namespace quorl
