#pragma once

// A child EDIT whose own painting reaches no pixels: where a window presents its content through a
// swap chain, some systems give its child windows device contexts with nothing behind them, so the
// EDIT's text, selection and caret never show although it keeps working. The EDIT's picture is then
// painted onto its parent's own surface at the EDIT's place, which the system shows there.

#include <windows.h>

namespace quorl::ui {

// True when the visible child EDIT paints into nothing: a pixel inside its device context's
// clipping region cannot be read back. False for a hidden EDIT, a top-level one and an EDIT whose
// clipping region is empty (covered: there is nothing to tell).
bool EditPaintingIsLost(HWND edit);

// The same test for a device context the caller holds (an EDIT's window DC): true when it has a
// non-empty clipping region and a point inside it cannot be read back.
bool DeviceContextPaintsIntoNothing(HDC dc);

// Paints the EDIT's client area as the EDIT itself paints it (its background erase, then its own
// painting of text and selection), adds its caret when it has the focus, and copies the picture
// onto its parent's surface over the EDIT's rectangle. False when the EDIT is no visible child or
// the picture could not be made or copied.
bool CopyEditOntoParent(HWND edit);

}  // namespace quorl::ui
