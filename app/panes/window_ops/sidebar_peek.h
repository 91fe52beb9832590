#pragma once

// The peek of a collapsed sidebar: when the pointer rests on the rail for 450 ms, the sidebar shows
// expanded over the panes until the pointer leaves it to the right, leaves the window, or the sidebar
// is toggled. The renderer holds whether the peek shows (MainRenderer::sidebarPeekOpen); the window
// holds the tick at which the pointer came to rest on the rail. UI thread only.

#include <cstdint>

namespace quorl {

class AppState;
struct CursorServices;

// The sidebar may peek: "sidebar_collapsed" is set, no collapse animation runs, the window is at
// least 900 DIP wide, the left button is up and the active pane shows no settings page.
bool CanPeekSidebar(const AppState& state);

// Whether the peek shows now (MainRenderer::SidebarPeeking at the window's width).
bool SidebarPeekShown(const AppState& state);

// On every pointer move, with the pointer at (x, y) in client pixels. While the sidebar is collapsed
// and no peek shows, a pointer on the rail (x below 48 DIP, y at or below the title bar's height)
// starts the rest unless one is pending, and anywhere else ends it. A shown peek ends when the pointer
// lies more than 12 DIP right of the expanded sidebar. An expanded sidebar ends both.
void TrackSidebarPeek(AppState& state, float x, float y);

// On the main timer at tick `now`: once the pointer has rested more than 449 ms, the rest ends and,
// when the sidebar may peek and the cursor is still on the rail, the peek shows. True when it was
// shown (the caller repaints).
bool UpdateSidebarPeek(AppState& state, uint64_t now);
bool UpdateSidebarPeek(AppState& state, uint64_t now, const CursorServices& cursor);

// When the pointer leaves the window: the rest ends, and a shown peek ends with the sidebar scrolled
// back to its top.
void CancelSidebarPeek(AppState& state);

}  // namespace quorl
