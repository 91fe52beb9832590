#pragma once

// Where the items of a pane lie: its body and content rectangles, its row height, the item under a
// point, an item's rectangle, the visible items and the scroll bar. Items are placed as the rows of
// the details view in every view mode for now.

#include <cstdint>
#include <string>
#include <utility>

#include "ui/d2d1_declarations.h"

namespace quorl::ui {

struct PaneView;

// The rectangle of the pane's current list. The column view's own columns are not laid out yet, so
// this is the pane rectangle in every view.
D2D1_RECT_F PaneBodyRect(const PaneView& view, const D2D1_RECT_F& pane);

// The height (pixels) of the bands between the pane header and the items: 40 DIP for the recent
// view's strip and 40 DIP for a search's chip bar.
float PaneBandsHeight(const PaneView& view, float scale);

// The pane's folder joined with an entry's name by one backslash; an empty name gives the folder, an
// empty folder the name.
std::wstring PaneRowPath(const PaneView& view, const std::wstring& name);

}  // namespace quorl::ui
