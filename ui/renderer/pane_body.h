#pragma once

// The free helpers of the pane body (MainRenderer::DrawPaneBody): how it finds an item again from
// frame to frame, which rows are cut, what content its animation records belong to and whether a
// rename frame is drawn.

#include <cstdint>

namespace quorl::ui {

struct PaneView;
struct RowPresentation;

// The key that finds an item across frames: 64-bit FNV-1a over the UTF-16 bytes of its full path,
// or of its name when it has none, so that rows of one name in different folders of a listing of
// many folders keep apart.
uint64_t BodyItemKey(const RowPresentation& row);

// The row's item was cut to the clipboard: its full path, in extended form, is one of the pane's
// cut paths. A row without a path is never cut.
bool IsCutRow(const PaneView& view, const RowPresentation& row);

// What the body's animation records belong to: the pane's location, its filter and its view mode.
// A change restarts them.
uint64_t BodyContentKey(const PaneView& view);
// The same without the view mode: the key of the view-mode transition, which a change of mode
// starts rather than restarts.
uint64_t BodyLocationKey(const PaneView& view);

// The frame of the inline rename is drawn when a row is being renamed and the view shows it.
bool RenameFrameShown(const PaneView& view);

}  // namespace quorl::ui
