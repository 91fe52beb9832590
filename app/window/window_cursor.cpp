/*
 * Answers WM_SETCURSOR in three steps: HandleWindowSetCursor gathers facts about running drags and
 * the element under the pointer, ChooseWindowCursor picks a cursor from those facts alone, and
 * CursorHandle turns the choice into a handle. A null handle means the class cursor, and the
 * message is then reported as not handled. Costly facts are gathered only when the choice can
 * depend on them, so the order of tests in the choice and the conditions in the gathering must be
 * changed together.
 */
#include "app/window/window_cursor.h"

#include <initializer_list>

#include "app/window/app_state.h"
#include "app/input/pane_hover.h"
#include "app/window/sidebar_splitter.h"
#include "app/window/drag_cursor.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

using E = ui::ElementId;

bool IsOneOf(E element, std::initializer_list<E> elements) {
    for (const E candidate : elements) {
        if (candidate == element) return true;
    }
    return false;
}

// The system cursors are loaded with a null instance and are shared, so nobody has to destroy
// them. Default gives null, which the caller reads as leaving the cursor to the class.
HCURSOR CursorHandle(WindowCursor cursor) {
    switch (cursor) {
        case WindowCursor::SizeAll:
            return LoadCursorW(nullptr, IDC_SIZEALL);
        case WindowCursor::SizeWestEast:
            return LoadCursorW(nullptr, IDC_SIZEWE);
        case WindowCursor::SizeNorthSouth:
            return LoadCursorW(nullptr, IDC_SIZENS);
        case WindowCursor::Hand:
            return LoadCursorW(nullptr, IDC_HAND);
        case WindowCursor::Arrow:
            return LoadCursorW(nullptr, IDC_ARROW);
        case WindowCursor::IBeam:
            return LoadCursorW(nullptr, IDC_IBEAM);
        case WindowCursor::OpenHand:
            return ui::DragCursor(false);
        case WindowCursor::ClosedHand:
            return ui::DragCursor(true);
        case WindowCursor::Default:
            break;
    }
    return nullptr;
}

}  // namespace

WindowCursor ChooseWindowCursor(const CursorFacts& facts) {
    if (facts.tabDrag) return WindowCursor::SizeAll;
    if (facts.sidebarSplitter) return WindowCursor::SizeWestEast;
    const E element = facts.hit.element;
    if (facts.previewPanning) return WindowCursor::ClosedHand;
    if (element == E::DetailsPreviewBox && facts.previewIsPicture) return WindowCursor::OpenHand;
    if (element == E::DetailsCollapse) return WindowCursor::Hand;
    if (facts.columnResize || element == E::DetailsSplitter || facts.detailsResize || element == E::ColumnDivider ||
        facts.columnViewResize || element == E::ColumnViewDivider) {
        return WindowCursor::SizeWestEast;
    }
    // Uses the direction of the splitter being dragged, not of what lies under the pointer, so the
    // arrow holds when the pointer runs ahead of the splitter.
    if (facts.paneSplitterDrag) {
        return facts.paneSplitterDragVertical ? WindowCursor::SizeWestEast : WindowCursor::SizeNorthSouth;
    }
    if (element == E::PaneSplitter) {
        // Has to precede the direction test: indexes from this base up get the hand, whatever
        // direction was looked up for them.
        if (facts.hit.index >= ui::kSplitterSwapButtonBase) return WindowCursor::Hand;
        return facts.hitSplitterVertical ? WindowCursor::SizeWestEast : WindowCursor::SizeNorthSouth;
    }
    if (IsOneOf(element, {E::SearchBox, E::SearchScope, E::SearchClear, E::SearchBack, E::FilterClear,
                          E::ItemFolderSize, E::StatusOperations, E::StatusCancelSearch, E::SettingsAccent,
                          E::StatusSideText, E::SearchSuggestion, E::TipAction, E::TipClose, E::TipsOff,
                          E::EmptyStateAction})) {
        return WindowCursor::Hand;
    }
    // Arrow is set explicitly and ends the message, unlike Default, which hands it on.
    if (IsOneOf(element, {E::SearchModeToggle, E::SearchContents, E::SearchOptions})) return WindowCursor::Arrow;
    if (element == E::AddressBox) return WindowCursor::IBeam;
    // An index of 100000 gets the hand, while 99999 falls through to the class cursor.
    if (element == E::SettingsToggle && facts.hit.index >= 100000) return WindowCursor::Hand;
    return WindowCursor::Default;
}

bool HandleWindowSetCursor(AppState& state, HWND window, LPARAM lParam) {
    if (LOWORD(lParam) != HTCLIENT) return false;
    // A tag or starred folder being dragged keeps the cursor it has.
    if (state.pointer.tag.dragging || state.pointer.starred.dragging) return true;
    POINT point{};
    if (!GetCursorPos(&point) || !ScreenToClient(window, &point)) return false;
    CursorFacts facts;
    const PartPress& parts = state.pointer.parts;
    facts.tabDrag = parts.tabDragging;
    facts.sidebarSplitter = state.sidebarDragging || HitSidebarSplitter(state, point.x, point.y);
    facts.previewPanning = state.renderer.previewPointer.dragging;
    facts.previewIsPicture = state.renderer.detailsPreviewShown && !state.renderer.PreviewShowsListing();
    facts.columnResize = parts.columnResize;
    facts.detailsResize = parts.detailsSplitterDrag;
    facts.columnViewResize = state.column_divider_drag;
    facts.paneSplitterDrag = parts.paneSplitterDrag;
    // The drags and the splitter decide without the hit test, which builds a view model.
    if (!facts.tabDrag && !facts.sidebarSplitter && !facts.previewPanning) {
        // When this is skipped, facts.hit keeps its initial value. That does no harm, because each
        // of the three facts tested above decides the choice before the element matters.
        facts.hit = HitTestClientPoint(state, point.x, point.y);
        if (facts.hit.element == ui::ElementId::PaneSplitter || facts.paneSplitterDrag) {
            // Only pane splitters need a direction, so the view model is built here just for them.
            const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
            // An index that is negative or past the end gives false instead of reading outside the
            // list: with two dividers, 1 is looked up and 2 is not.
            const auto divider_vertical = [&vm](int32_t index) {
                return index >= 0 && static_cast<size_t>(index) < vm.dividers.size() &&
                       vm.dividers[static_cast<size_t>(index)].vertical;
            };
            facts.hitSplitterVertical = divider_vertical(facts.hit.index);
            facts.paneSplitterDragVertical = divider_vertical(parts.splitterIndex);
        }
    }
    const HCURSOR cursor = CursorHandle(ChooseWindowCursor(facts));
    if (cursor == nullptr) return false;
    SetCursor(cursor);
    return true;
}

}  // namespace quorl
