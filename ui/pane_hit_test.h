#pragma once

// Which element of one file pane lies under a point of a main window.

#include <cstdint>

#include "ui/d2d1_declarations.h"
#include "ui/hit_result.h"

namespace quorl::ui {

class MainRenderer;
struct PaneView;

// Fills `result` for the point in pane `paneIndex` whose view is `view` and whose rectangle is
// `pane`, and returns it; `result.pane` is set in every case. For now the pane answers as a whole:
// a point inside its rectangle is the pane background, its header, bands and items are not told
// apart yet.
HitResult& HitTestPane(MainRenderer& renderer, float x, float y, HitResult& result, const PaneView& view,
                       const D2D1_RECT_F& pane, int32_t paneIndex, bool active);

}  // namespace quorl::ui
