/*
 * Builds and moves the card that follows the pointer while a tab is dragged. On each call
 * ShowDragHint finds the window under the pointer, takes the card off a different window that held
 * it, then fills in position, title, pane count and texts and asks for a repaint. SetDragHintTexts
 * picks the wording from the drop target, and for a pane drop DropPositionTextId turns the preview
 * rectangles into a side or corner name. The drag state's `hint_window` links the calls: it
 * records which window carries the card, so that the next move or ClearDragHint can remove it
 * there.
 */
#include "app/panes/window_ops/drag_hint.h"

#include <algorithm>

#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/window/window_display_name.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

// The name of the target's window for "%1": the program's window that takes the drop, else the
// one under the pointer; empty over no window of the program.
std::wstring TargetWindowName(const TabDropTarget& target) {
    const AppState* state = FindRegisteredWindow(target.window);
    if (state == nullptr) state = FindRegisteredWindow(target.hover_window);
    return state != nullptr ? WindowDisplayName(*state) : std::wstring();
}

// The name the card gives the dragged tab: its own title, else its focused pane's title or the
// name of that pane's location, else the tab's strip title.
std::wstring DraggedTabTitle(const app::LayoutTab& tab) {
    if (!tab.title.empty()) return tab.title;
    // An active pane settles the name here, so the strip title below is reached only by a tab
    // without one.
    if (const app::Pane* pane = tab.ActivePane(); pane != nullptr) {
        return !pane->title_override.empty() ? pane->title_override : LocationDisplayName(pane->path);
    }
    return app::LayoutTabTitle(tab);
}

uint32_t ShownPaneCount(const app::LayoutTab& tab) {
    std::vector<app::Pane*> panes;
    app::CollectLayoutPanes(tab.layout_root.get(), panes);
    // A layout that yields no panes still counts as one.
    return std::max<uint32_t>(1, static_cast<uint32_t>(panes.size()));
}

const app::LayoutTab* FirstTab(const AppState& state) {
    // Slots may be empty, so the first tab is the first non-null one, not simply the front
    // element.
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (tab) return tab.get();
    }
    return nullptr;
}

// -1 when the bounds keep to the low edge and stay clear of the high one, +1 in the mirrored case,
// otherwise 0.
int32_t EdgeSide(float low, float high, float area_low, float area_high) {
    // For an area from 0 to 1000 the margin is 40: bounds 0 to 500 give -1, 500 to 1000 give +1,
    // and 0 to 1000 touch both edges and give 0.
    const float margin = 0.04f * (area_high - area_low);
    const bool at_low = low <= area_low + margin;
    const bool at_high = high >= area_high - margin;
    if (at_low && !at_high) return -1;
    if (at_high && !at_low) return 1;
    return 0;
}

}  // namespace

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view pattern, std::wstring_view replacement) {
    std::wstring result;
    if (pattern.empty()) return std::wstring(text);
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(pattern, from);
        if (at == std::wstring_view::npos) break;
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + pattern.size();
    }
    // The rest after the last match; without a match `from` is still 0 and this copies the whole
    // text.
    result.append(text.substr(from));
    return result;
}

void DragHint::SetAction(int32_t text_id, const std::wstring& first, const std::wstring& second) {
    const std::wstring& text = ui::LocalizedString(text_id);
    action.clear();
    highlight_start = 0;
    highlight_length = 0;
    bool emphasized = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' at the very end or before any other character is copied literally. The length
        // check comes first, so `i + 1` is never read past the end.
        if (text[i] == L'%' && i + 1 < text.size() && (text[i + 1] == L'1' || text[i + 1] == L'2')) {
            // Only the first "%2" is highlighted. The start is an offset into the built `action`,
            // not the template: "Into %1 as tab %2" with "Work" and "3" gives start 17 and length
            // 1.
            if (text[i + 1] == L'2' && !emphasized) {
                emphasized = true;
                highlight_start = action.size();
                highlight_length = second.size();
            }
            action += text[i + 1] == L'1' ? first : second;
            // Skips the digit. Inserted text is not scanned again, so a window name that contains
            // "%2" stays as it is.
            ++i;
            continue;
        }
        action += text[i];
    }
}

int32_t DropPositionTextId(const std::vector<app::LayoutRect>& preview, const app::LayoutRect& panes, int32_t kind) {
    if (preview.empty()) return kTextPositionLeft;
    // The union of all rectangles is judged, so a preview made of several pieces is named as one
    // area.
    app::LayoutRect bounds = preview.front();
    for (const app::LayoutRect& rect : preview) {
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    // With panes 1000 wide and 800 high, a preview of 500 to 1000 across and 0 to 400 down gives h
    // = 1 and v = -1, hence top right.
    const int32_t h = EdgeSide(bounds.left, bounds.right, panes.left, panes.right);
    const int32_t v = EdgeSide(bounds.top, bounds.bottom, panes.top, panes.bottom);
    if (h < 0) return v < 0 ? kTextPositionTopLeft : v > 0 ? kTextPositionBottomLeft : kTextPositionLeft;
    if (h > 0) return v < 0 ? kTextPositionTopRight : v > 0 ? kTextPositionBottomRight : kTextPositionRight;
    if (v < 0) return kTextPositionTop;
    if (v > 0) return kTextPositionBottom;
    // Reached only when the bounds favour no edge on either axis, for example when the preview
    // covers the whole area.
    switch (kind) {
        case app::kDropLeft:
            return kTextPositionLeft;
        case app::kDropTop:
            return kTextPositionTop;
        case app::kDropRight:
            return kTextPositionRight;
        default:
            return kTextPositionBottom;
    }
}

void SetDragHintTexts(const TabDropTarget& target, DragHint& hint, std::wstring& note) {
    const std::wstring name = TargetWindowName(target);
    // The previous target's texts are dropped first, because several branches below set no note or
    // no highlight.
    note.clear();
    hint.action.clear();
    hint.highlight_start = 0;
    hint.highlight_length = 0;
    if (target.window == nullptr) {
        hint.action = ui::LocalizedString(kTextReleaseForWindow);
        if (target.rest_here) note = ReplaceAll(ui::LocalizedString(kTextRestToDrop), L"%1", name);
        return;
    }
    if (target.kind == kDropIntoStrip) {
        // The index counts from zero, the card from one: index 2 reads as tab 3.
        hint.SetAction(kTextDropIntoStrip, name, std::to_wstring(target.index + 1));
        return;
    }
    if (target.kind == kDropAsNewTab) {
        hint.action = ReplaceAll(ui::LocalizedString(kTextDropAsNewTab), L"%1", name);
        note = ui::LocalizedString(target.split_status == 1   ? kTextFourPanes
                                   : target.split_status == 2 ? kTextNoSplitHere
                                                              : kTextDragToEdge);
        return;
    }
    app::LayoutRect panes;
    if (AppState* state = FindRegisteredWindow(target.window); state != nullptr) panes = ClientPanesRect(*state);
    hint.SetAction(kTextDropAsPane, name, ui::LocalizedString(DropPositionTextId(target.preview, panes, target.kind)));
}

namespace {

// Takes the hint card and its note off the window that shows them, if there is one.
void TakeDownHint(AppState* shower) {
    if (shower == nullptr) return;
    shower->drag_hint.Clear();
    shower->drag_hint_note.clear();
    RepaintForDrag(shower->hwnd);
}

}  // namespace

void ShowDragHint(AppState& dragged, const TabDropTarget& target, POINT screen_point) {
    TabDragState& drag = ProcessTabDrag();
    AppState* shower = FindWindowState(dragged, target.hover_window);
    // Compared before `hint_window` is overwritten, since it is the only record of the old holder.
    // Moves within one window skip this and keep the card up.
    if (drag.hint_window != nullptr && (shower == nullptr || drag.hint_window != shower->hwnd)) {
        TakeDownHint(FindWindowState(dragged, drag.hint_window));
    }
    if (shower == nullptr) {
        drag.hint_window = nullptr;
        return;
    }
    drag.hint_window = shower->hwnd;
    const app::LayoutTab* tab = FirstTab(dragged);
    if (tab == nullptr) return;

    DragHint& hint = shower->drag_hint;
    POINT client = screen_point;
    // The card is placed in client coordinates, while the drag reports the pointer in screen
    // coordinates.
    if (shower->hwnd != nullptr) ScreenToClient(shower->hwnd, &client);
    hint.visible = true;
    hint.x = static_cast<float>(client.x);
    hint.y = static_cast<float>(client.y);
    hint.title = DraggedTabTitle(*tab);
    hint.pane_count = ShownPaneCount(*tab);
    SetDragHintTexts(target, hint, shower->drag_hint_note);
    RepaintForDrag(shower->hwnd);
}

void ClearDragHint() {
    TabDragState& drag = ProcessTabDrag();
    // The lookup may find no window; TakeDownHint then does nothing, and the record is still
    // reset.
    TakeDownHint(FindRegisteredWindow(drag.hint_window));
    drag.hint_window = nullptr;
}

}  // namespace quorl
