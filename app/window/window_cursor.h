#pragma once

// The cursor of a main window's client area (WM_SETCURSOR): sizing arrows over the edges that can
// be dragged, hands over what can be clicked or panned, the text beam over the address box, and
// the class cursor everywhere else.

#include <windows.h>

#include <cstdint>

#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

enum class WindowCursor : uint8_t {
    // The class cursor: the window procedure lets the default procedure set it.
    Default,
    SizeAll,
    SizeWestEast,
    SizeNorthSouth,
    Hand,
    Arrow,
    IBeam,
    OpenHand,
    ClosedHand,
};

// What the cursor choice reads of the window, gathered for the cursor's position.
struct CursorFacts {
    // A tab of the strip is being dragged.
    bool tabDrag = false;
    // The sidebar's splitter is being dragged, or the pointer is over it.
    bool sidebarSplitter = false;
    // The details pane's picture is being panned.
    bool previewPanning = false;
    // The details pane shows a preview that is not a listing.
    bool previewIsPicture = false;
    // Drags of a column edge, the details pane's edge and a column-view divider.
    bool columnResize = false;
    bool detailsResize = false;
    bool columnViewResize = false;
    // A pane splitter is being dragged, and whether it divides side by side.
    bool paneSplitterDrag = false;
    bool paneSplitterDragVertical = false;
    // The element under the pointer, and for a pane splitter whether the one hit divides side by
    // side (false also for an index that names no splitter).
    ui::HitResult hit;
    bool hitSplitterVertical = false;
};

// The choice in its order: drags first, then the element under the pointer.
WindowCursor ChooseWindowCursor(const CursorFacts& facts);

// WM_SETCURSOR of a main window: true when the cursor was set (the procedure returns TRUE), false
// for hit codes other than HTCLIENT and where the class cursor applies.
bool HandleWindowSetCursor(AppState& state, HWND window, LPARAM lParam);

}  // namespace quorl
