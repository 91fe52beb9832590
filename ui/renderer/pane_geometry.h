#pragma once

// Where the items of a pane lie: its body and content rectangles, its row height, the item under a
// point, an item's rectangle, the visible items and the scroll bars, all answered from the pane's
// item layout. Declared with the renderer; these are the free helpers they share.

#include <cstdint>
#include <string>
#include <utility>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

class MainRenderer;
struct PaneView;

// The rectangle of the pane's current list: in column view the list between the ancestor strip
// and the preview column, else the pane rectangle.
D2D1_RECT_F PaneBodyRect(const MainRenderer& renderer, const PaneView& view, const D2D1_RECT_F& pane);

// The pane's folder joined with an entry's name by one backslash; an empty name gives the folder, an
// empty folder the name.
std::wstring PaneRowPath(const PaneView& view, const std::wstring& name);

}  // namespace quorl::ui
