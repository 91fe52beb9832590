#pragma once

// Which element of one file pane lies under a point of a main window.

#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/hit_result.h"

namespace quorl::ui {

class MainRenderer;
struct PaneView;

// Fills `result` for the point in pane `paneIndex` whose view is `view` and whose rectangle is
// `pane`, and returns it; `result.pane` is set in every case, the element is None outside the pane.
// The pane is laid out band by band as the renderer draws it: header chip and view buttons (only on
// the active pane while its buttons are faded in), the column view, the info bar, the strips, the
// details column header, the empty states, the scroll bars, group headers and the row under the
// point with its name, buttons, folder-size cell and recent-changes chip. Without a compositor texts
// measure 0 wide and a row answers as a whole. A content-search row whose page is not loaded yet
// asks the result store for it and answers as the background.
HitResult& HitTestPane(MainRenderer& renderer, float x, float y, HitResult& result, const PaneView& view,
                       const D2D1_RECT_F& pane, int32_t paneIndex, bool active);

}  // namespace quorl::ui
