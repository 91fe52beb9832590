/*
 * Carries out the mouse drags of a window's movable parts: column dividers, pane splitters,
 * scrollbar thumbs and the inner edge of the details pane. PressWindowPart records in
 * `state.pointer.parts` what was grabbed and captures the mouse. DragWindowPart then reads those
 * flags on each move, passes the move to the matching drag, and ends that drag once the left
 * button is up. Column and scrollbar drags rebuild the view model on every move, so they follow a
 * layout that changes under the held button, while a pane splitter keeps the area it had at the
 * press. Pointer positions are client pixels; saved widths are in DIPs.
 */
#include "ui/view_model/window_ops/part_drags.h"

#include <algorithm>

#include "app/window/app_state.h"
#include "app/input/pane_input.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/rename_edit.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/details_columns.h"
#include "ui/renderer/pane_geometry.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

using E = ui::ElementId;

// Both are in DIPs. The gap is multiplied by the scale before use, so 8 becomes 12 pixels at a
// scale of 1.5; the minimum is compared with a width already divided by the scale.
constexpr float kMinimumDetailsDip = 300.0f;
constexpr float kSplitterGapDip = 8.0f;

// GetKeyState sets the high bit while the key is down, which makes the returned SHORT negative. It
// reports the state as of the input message being handled, not the state of the hardware at this
// instant.
bool ButtonDown() { return GetKeyState(VK_LBUTTON) < 0; }

// The capture is given up only while this window holds it, so that a capture taken by another
// window in the meantime is left alone.
void ReleaseOwnCapture(HWND window) {
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
}

// The null test matters: InvalidateRect with a null window would invalidate every window on the
// desktop.
void Repaint(HWND window) {
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

// Falls back to the compositor's size when there is no window or its client area cannot be read.
D2D1_SIZE_F ClientSizeOf(const AppState& state, HWND window) {
    RECT client{};
    if (window != nullptr && GetClientRect(window, &client)) {
        return D2D1_SIZE_F{static_cast<float>(client.right - client.left), static_cast<float>(client.bottom - client.top)};
    }
    return D2D1_SIZE_F{static_cast<float>(state.compositor.width), static_cast<float>(state.compositor.height)};
}

// A scale that is not set yet counts as 1, because callers divide by this value.
float Scale(const AppState& state) { return state.renderer.scale > 0.0f ? state.renderer.scale : 1.0f; }

// ---- Details column divider ---------------------------------------------------------------------

// The widths the columns have now become the saved widths, so that the drag moves one divider and
// every other column stays where it is drawn. The column without a fixed width stays free.
void SaveShownColumnWidths(AppState& state, app::Tab& pane, const ui::PaneSlot& slot) {
    const ui::MainRenderer& renderer = state.renderer;
    const D2D1_RECT_F body = ui::PaneBodyRect(renderer, slot.view, slot.rect);
    const ui::DetailsColumns columns = renderer.LayoutDetailsColumns(body, slot.view);
    // Result views and plain folders keep separate saved widths; this picks which array is written
    // and how a column kind maps to its slot.
    const bool multiFolder = slot.view.is_search_like;
    const int32_t count = std::clamp(columns.count, 0, ui::kMaxDetailsColumns);
    // The path column takes the free width when it is shown, otherwise the name column does. The
    // whole list has to be searched before the loop below can tell whether the name width is to be
    // saved.
    bool pathShown = false;
    for (int32_t i = 0; i < count; ++i) pathShown |= columns.kinds[static_cast<size_t>(i)] == ui::DetailsColumnKind::kPath;
    const float s = Scale(state);
    for (int32_t i = 0; i < count; ++i) {
        const ui::DetailsColumnKind kind = columns.kinds[static_cast<size_t>(i)];
        if (kind == ui::DetailsColumnKind::kPath) continue;
        if (kind == ui::DetailsColumnKind::kName && !pathShown) continue;
        // A negative slot means that this kind has no saved width in this sort of view.
        const int32_t at = ui::DetailsWidthSlot(kind, multiFolder);
        if (at < 0) continue;
        // Laid-out widths are pixels and saved ones DIPs: a column drawn 180 pixels wide at a
        // scale of 1.5 is stored as 120, despite the word "fractions" in the array names.
        const float dip = columns.widths[static_cast<size_t>(i)] / s;
        if (multiFolder) {
            if (static_cast<size_t>(at) < pane.search_column_fractions.size()) pane.search_column_fractions[static_cast<size_t>(at)] = dip;
        } else if (static_cast<size_t>(at) < pane.column_fractions.size()) {
            pane.column_fractions[static_cast<size_t>(at)] = dip;
        }
    }
}

// A hit that names no existing pane or column starts no drag and takes no capture, yet
// PressWindowPart still reports the press as handled.
void PressColumnDivider(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit) {
    if (hit.pane < 0 || static_cast<size_t>(hit.pane) >= vm.panes.size() || hit.index < 0) return;
    app::Tab* pane = PaneTabAt(state, hit.pane);
    if (pane == nullptr) return;
    SaveShownColumnWidths(state, *pane, vm.panes[static_cast<size_t>(hit.pane)]);
    PartPress& parts = state.pointer.parts;
    parts.columnResize = true;
    parts.resizeColumn = hit.index;
    parts.resizePane = hit.pane;
    // Remembered so that DragColumnDivider notices when the pane changes between a result view and
    // a folder during the drag.
    parts.resizeResultColumns = vm.panes[static_cast<size_t>(hit.pane)].view.is_search_like;
    state.hover.element = E::ColumnDivider;
    state.hover.index = hit.index;
    state.hover.pane = hit.pane;
    SetCapture(window);
}

// The flags are cleared before the capture is released, because ReleaseCapture sends
// WM_CAPTURECHANGED at once and its handler should find the drag already over.
void EndColumnResize(AppState& state, HWND window) {
    PartPress& parts = state.pointer.parts;
    parts.columnResize = false;
    parts.resizeColumn = -1;
    parts.resizePane = -1;
    ReleaseOwnCapture(window);
}

void DragColumnDivider(AppState& state, HWND window, int x) {
    PartPress& parts = state.pointer.parts;
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    // A pane that went away makes the move do nothing; the release still ends the drag.
    if (parts.resizePane < 0 || static_cast<size_t>(parts.resizePane) >= vm.panes.size()) return;
    app::Tab* pane = PaneTabAt(state, parts.resizePane);
    if (pane == nullptr) return;
    const ui::PaneSlot& slot = vm.panes[static_cast<size_t>(parts.resizePane)];
    // The drag acts on the columns the pane draws now, which a key (Alt+Up) may have changed under
    // the held button: a view without the column header takes no width, and after a move between
    // result views and folders the columns of the other kind first keep the widths they are drawn
    // with, as the press fixed those of its own kind.
    if (slot.view.view_mode != ui::ViewMode::kDetails || slot.view.is_starred_recent_or_changes) return;
    if (slot.view.is_search_like != parts.resizeResultColumns) {
        SaveShownColumnWidths(state, *pane, slot);
        parts.resizeResultColumns = slot.view.is_search_like;
    }
    SetColumnWidthAt(*pane, slot.view, state.renderer, ui::PaneBodyRect(state.renderer, slot.view, slot.rect),
                     parts.resizeColumn, static_cast<float>(x));
    // The divider stays the hovered element even when the pointer runs ahead of it, for instance
    // once a width stops changing.
    state.hover.element = E::ColumnDivider;
    state.hover.index = parts.resizeColumn;
    state.hover.pane = parts.resizePane;
    // New column widths can move the cell under an open rename box, so the box is placed again
    // along with them.
    PlaceRenameEdit(state);
    Repaint(window);
}

// ---- Pane splitter ------------------------------------------------------------------------------

void PressPaneSplitter(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit) {
    if (hit.index < 0 || static_cast<size_t>(hit.index) >= vm.dividers.size()) return;
    const ui::DividerView& divider = vm.dividers[static_cast<size_t>(hit.index)];
    PartPress& parts = state.pointer.parts;
    parts.paneSplitterDrag = true;
    parts.splitterIndex = hit.index;
    // The order left, top, right, bottom is the one DragPaneSplitter reads back. The area stays as
    // it was at the press for the whole drag.
    parts.splitterArea = {divider.area.left, divider.area.top, divider.area.right, divider.area.bottom};
    parts.splitterVertical = divider.vertical;
    SetCapture(window);
}

void DragPaneSplitter(AppState& state, HWND window, int x, int y) {
    PartPress& parts = state.pointer.parts;
    // The split nodes in divider order as the last view model listed them.
    if (parts.splitterIndex < 0 || static_cast<size_t>(parts.splitterIndex) >= state.dividerNodes.size()) return;
    // The node is looked up again on each move instead of being kept from the press, so a layout
    // that changes during the drag leaves no stale pointer here; an index past the end, a null
    // entry or a leaf makes the move do nothing.
    app::PaneLayoutNode* node = state.dividerNodes[static_cast<size_t>(parts.splitterIndex)];
    if (node == nullptr || node->is_leaf) return;
    const app::LayoutRect area{parts.splitterArea[0], parts.splitterArea[1], parts.splitterArea[2],
                               parts.splitterArea[3]};
    node->DragSplitter(area, kSplitterGapDip * Scale(state), static_cast<float>(x), static_cast<float>(y));
    state.hover.element = E::PaneSplitter;
    state.hover.index = parts.splitterIndex;
    Repaint(window);
}

// ---- Scrollbar thumbs ---------------------------------------------------------------------------

enum class BarKind { kVertical, kHorizontal, kSidebar };

// A scrollbar's geometry along its own axis.
struct BarGeometry {
    float trackStart = 0.0f;
    float trackLength = 0.0f;
    float thumbStart = 0.0f;
    float thumbLength = 0.0f;
    // The scroll offset at which the thumb reaches the end of its track.
    double largest = 0.0;
};

// Returns false when the bar is not drawn or there is nothing to scroll. `out` may then be partly
// filled and must not be used.
bool ReadBar(AppState& state, HWND window, const ui::WindowViewModel& vm, BarKind kind, BarGeometry& out) {
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    bool shown = false;
    if (kind == BarKind::kSidebar) {
        const D2D1_SIZE_F client = ClientSizeOf(state, window);
        float largest = 0.0f;
        shown = state.renderer.SidebarScrollbar(vm, client.width, client.height, track, thumb, largest);
        out.largest = largest;
    } else if (kind == BarKind::kHorizontal) {
        shown = ActivePaneHScrollbar(state, vm.active_pane, track, thumb, out.largest);
    } else {
        shown = ActivePaneScrollbar(state, vm.active_pane, track, thumb, out.largest);
    }
    if (!shown || out.largest <= 0.0) return false;
    const bool across = kind == BarKind::kHorizontal;
    out.trackStart = across ? track.left : track.top;
    out.trackLength = across ? track.right - track.left : track.bottom - track.top;
    out.thumbStart = across ? thumb.left : thumb.top;
    out.thumbLength = across ? thumb.right - thumb.left : thumb.bottom - thumb.top;
    return true;
}

// The vertical bar has no flag of its own: it is the answer when neither of the other two is set.
BarKind PressedBar(const PartPress& parts) {
    if (parts.sidebarScrollbarDrag) return BarKind::kSidebar;
    return parts.horizontalScrollbarDrag ? BarKind::kHorizontal : BarKind::kVertical;
}

double ReadOffset(const AppState& state, BarKind kind) {
    if (kind == BarKind::kSidebar) return state.sidebarScroll;
    if (state.activePane == nullptr) return 0.0;
    return kind == BarKind::kHorizontal ? state.activePane->scroll_x : state.activePane->scroll_y;
}

// Expects an offset already clamped to the bar's range. Only a vertical change of the active pane
// refreshes the tab; the other two just store the number and rely on the caller's repaint.
void WriteOffset(AppState& state, BarKind kind, double offset) {
    if (kind == BarKind::kSidebar) {
        state.sidebarScroll = static_cast<float>(offset);
        return;
    }
    app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    if (kind == BarKind::kHorizontal) {
        tab->scroll_x = offset;
        return;
    }
    tab->scroll_y = offset;
    RefreshActiveTab(state);
}

// How far the content scrolls for one pixel of thumb travel. With a largest offset of 1800, a
// track of 600 and a thumb of 150, the thumb can travel 450 pixels and each is worth 4. The lower
// bound of 1 avoids a division by zero when the thumb fills its track.
double OffsetPerPixel(const BarGeometry& bar) {
    return bar.largest / std::max(static_cast<double>(bar.trackLength - bar.thumbLength), 1.0);
}

void PressScrollbar(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                    int y) {
    // The hit's sub_index tells the bars apart: 2 is the sidebar, 1 the horizontal bar, and
    // anything else the vertical one.
    const BarKind kind = hit.sub_index == 2 ? BarKind::kSidebar : hit.sub_index == 1 ? BarKind::kHorizontal
                                                                                     : BarKind::kVertical;
    BarGeometry bar;
    if (!ReadBar(state, window, vm, kind, bar)) return;
    const float pointer = static_cast<float>(kind == BarKind::kHorizontal ? x : y);
    PartPress& parts = state.pointer.parts;
    if (pointer < bar.thumbStart || pointer >= bar.thumbStart + bar.thumbLength) {
        // A press on the track jumps so that the thumb is centred on the pointer.
        const double offset = (pointer - bar.trackStart - bar.thumbLength / 2.0f) * OffsetPerPixel(bar);
        // With a track starting at 100, a thumb of 150 and 4 units per pixel, a press at 400 gives
        // (400 - 100 - 75) * 4 = 900. Near either end the clamp wins and the thumb stops short of
        // being centred.
        WriteOffset(state, kind, std::clamp(offset, 0.0, bar.largest));
        // Half the thumb matches the centring above, so the first move of a vertical drag
        // continues from there without a second jump.
        parts.scrollbarGrab = bar.thumbLength / 2.0f;
    } else {
        parts.scrollbarGrab = pointer - bar.thumbStart;
    }
    parts.scrollbarDrag = true;
    parts.sidebarScrollbarDrag = kind == BarKind::kSidebar;
    parts.horizontalScrollbarDrag = kind == BarKind::kHorizontal;
    parts.scrollbarPress = POINT{x, y};
    // Read after a possible jump, so that horizontal and sidebar drags start from the offset now
    // shown.
    parts.scrollbarOffsetAtPress = ReadOffset(state, kind);
    SetCapture(window);
    Repaint(window);
}

void EndScrollbarDrag(AppState& state, HWND window) {
    PartPress& parts = state.pointer.parts;
    parts.scrollbarDrag = false;
    parts.sidebarScrollbarDrag = false;
    parts.horizontalScrollbarDrag = false;
    ReleaseOwnCapture(window);
}

void DragScrollbar(AppState& state, HWND window, int x, int y) {
    const PartPress& parts = state.pointer.parts;
    const BarKind kind = PressedBar(parts);
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    BarGeometry bar;
    // A bar that has vanished during the drag ignores the move; the drag itself lasts until the
    // button is up.
    if (!ReadBar(state, window, vm, kind, bar)) return;
    double offset = 0.0;
    // With the track at 100, a grab 30 pixels into the thumb and 4 units per pixel, a pointer at
    // 430 gives (430 - 100 - 30) * 4 = 1200. The grab is limited to the thumb's present length,
    // which may have shrunk since the press.
    if (kind == BarKind::kVertical) {
        // The vertical bar follows the pointer itself, at the place it was grabbed.
        offset = (static_cast<float>(y) - bar.trackStart - std::min(bar.thumbLength, parts.scrollbarGrab)) *
                 OffsetPerPixel(bar);
    } else {
        // The other two bars measure from the press: 20 pixels at 4 units each from an offset of
        // 300 give 380. Nothing is accumulated between moves, so overshooting an end and coming
        // back to the press point restores the offset, as long as the range is unchanged.
        const int moved = kind == BarKind::kHorizontal ? x - parts.scrollbarPress.x : y - parts.scrollbarPress.y;
        offset = moved * OffsetPerPixel(bar) + parts.scrollbarOffsetAtPress;
    }
    WriteOffset(state, kind, std::clamp(offset, 0.0, bar.largest));
    Repaint(window);
}

// ---- Details pane edge --------------------------------------------------------------------------

void DragDetailsEdge(AppState& state, HWND window, int x) {
    const float width = DetailsWidthForEdge(state, ClientSizeOf(state, window).width, x);
    state.detailsPanelWidth = width;
    // The renderer holds its own copy of the setting, so both are updated before the repaint.
    state.renderer.SetDetailsPaneWidthSetting(width);
    Repaint(window);
}

}  // namespace

// Converts a pointer position into a pane width in DIPs. With a client width of 1600, an outer
// margin of 12, x at 988 and a scale of 1.5, the result is 600 / 1.5 = 400, if the limits allow
// it.
float DetailsWidthForEdge(const AppState& state, float clientWidth, int x) {
    const ui::MainRenderer& renderer = state.renderer;
    // The pane's left edge lies one outer margin and its width from the client's right edge.
    const float wanted = (clientWidth - renderer.outerMargin - static_cast<float>(x)) / Scale(state);
    const float widest = renderer.DetailsPaneWidthLimit(clientWidth);
    if (wanted < kMinimumDetailsDip) return kMinimumDetailsDip;
    if (wanted > widest) return widest;
    return wanted;
}

// True means the press landed on a draggable part and the caller should not treat it as anything
// else; false leaves the press to the caller.
bool PressWindowPart(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                     int y) {
    switch (hit.element) {
        case E::ColumnDivider: PressColumnDivider(state, window, vm, hit); break;
        case E::PaneSplitter:
            // The swap button shares the element; it is not dragged.
            if (hit.index >= ui::kSplitterSwapButtonBase) return false;
            PressPaneSplitter(state, window, vm, hit);
            break;
        case E::Scrollbar: PressScrollbar(state, window, vm, hit, x, y); break;
        case E::DetailsSplitter:
            // No start position is needed: each move computes the width from the pointer alone, so
            // the edge goes to the pointer.
            state.pointer.parts.detailsSplitterDrag = true;
            SetCapture(window);
            break;
        default: return false;
    }
    // Drops a row press left in the pointer state, so that the same movement does not also act on
    // a row.
    state.pointer.row.pressed = false;
    return true;
}

// Handles at most one drag per move. The move that finds the button up only ends the drag and
// still returns true. Testing the button here also ends a drag whose release never reached the
// window.
bool DragWindowPart(AppState& state, HWND window, int x, int y) {
    PartPress& parts = state.pointer.parts;
    if (parts.columnResize) {
        if (ButtonDown()) {
            DragColumnDivider(state, window, x);
        } else {
            EndColumnResize(state, window);
        }
        return true;
    }
    if (parts.detailsSplitterDrag) {
        if (ButtonDown()) {
            DragDetailsEdge(state, window, x);
        } else {
            parts.detailsSplitterDrag = false;
            ReleaseOwnCapture(window);
        }
        return true;
    }
    if (parts.paneSplitterDrag) {
        if (ButtonDown()) {
            DragPaneSplitter(state, window, x, y);
        } else {
            parts.paneSplitterDrag = false;
            // With the index at -1, DragPaneSplitter ignores any further move.
            parts.splitterIndex = -1;
            ReleaseOwnCapture(window);
        }
        return true;
    }
    if (parts.scrollbarDrag) {
        // Losing the active pane ends the drag too, even one of the sidebar's bar.
        if (ButtonDown() && state.activePane != nullptr) {
            DragScrollbar(state, window, x, y);
        } else {
            EndScrollbarDrag(state, window);
        }
        return true;
    }
    return false;
}

}  // namespace quorl
