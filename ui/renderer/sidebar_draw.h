#pragma once

// The parts of the sidebar's drawing that are plain functions of their inputs: which row holds the
// active location, the key by which its highlight slides from row to row, the colours that depend on
// state, the scroll bar's record and the insertion marker of drags.

#include <d2d1_1.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fluent/painter.h"
#include "ui/view_model/sidebar_layout.h"

namespace quorl::ui {

struct Theme;
struct WindowViewModel;

// Whether the place `path` holds the location: both made plain ("\\?\" prefixes removed), neither
// empty, and equal ignoring case or the location lying below the path ("C:\Users\demo" holds
// "C:\Users\demo\Documents" but not "C:\Users\demonstration").
bool PathIsWithin(std::wstring_view path, std::wstring_view location);

// The position in `elements` of the row that holds the active pane's location (vm.active_location):
// of the rows (not tab rows) whose path holds it, the one with the longest path, the earlier one of equal lengths; -1 when
// no row holds it.
int32_t CurrentSidebarElement(const WindowViewModel& vm, const std::vector<SidebarElement>& elements);

// The identity under which the highlight of a row slides: the 64-bit FNV-1a of the path's UTF-16
// bytes, XOR the section's position shifted left by 48.
uint64_t SidebarHighlightKey(std::wstring_view path, int32_t section);

// The text of the tray's missing-items line: "⚠ {n} moved or deleted" with the first "{n}" replaced by
// the number, in the user's language.
std::wstring TrayMissingItemsText(int32_t missing);

// The ink of a tray destination button: the text colour while it is hovered, else the secondary text
// colour, at 45 % of its alpha when the folder is missing.
D2D1_COLOR_F TrayDestinationInk(const Theme& theme, bool hovered, bool missing);

// The painter's scroll-bar record of the sidebar's scroll state.
fluent::ScrollBarSpec SidebarScrollBarSpec(const SidebarScrollState& state);

// A bar from rect.left + 10 DIP to rect.right - 10 DIP, 2.5 DIP high and centred on y, and a dot of
// radius 3 DIP at (rect.left + 14 DIP, y), in the brush.
void DrawInsertionMarker(ID2D1DeviceContext* dc, ID2D1Brush* brush, const D2D1_RECT_F& rect, float s, float y);

}  // namespace quorl::ui
