#pragma once

// Whether the system's own painting of a child EDIT reaches any pixels. Where a window presents its
// content through a swap chain, some systems give its child windows device contexts with nothing
// behind them: the EDIT keeps its text, selection and caret, but what it paints shows nowhere and the
// window's presented frame appears in its place. The answer is measured once per process, on the
// first child EDIT that is shown, by reading a pixel of its device context.
//
// On such a system that read is answered by the display server with a failure, and a failure met
// while the device's own thread presents to the same connection has stopped both threads for good.
// So the read is made once only, and only after the device has carried out all the work it was
// given.

#include <windows.h>
#include <d3d11.h>

#include <optional>

namespace quorl::ui {

// Reads a pixel inside the clipping region of the EDIT's device context: true when it reads back,
// false when it cannot be read. Nothing when there is no point to ask: the window is not a shown
// child EDIT, or its clipping region is empty (covered). The caller makes sure that no other thread
// draws to the display meanwhile.
std::optional<bool> MeasureEditPaintingReachesPixels(HWND edit);

// Waits, a bounded time, until `device` has carried out all the work given to it; false when it did
// not say so in time. Whoever reads the display's pixels waits first, so that no present of the
// device's thread meets the read.
bool WaitForDeviceWork(ID3D11Device* device);

// The process's measurement; unset until one was made.
std::optional<bool> EditPaintingReachesPixels();

// Before a frame of `window`: when nothing is measured yet and one of its child EDITs can be
// measured, waits (a bounded time) until `device` has carried out all the work given to it, then
// measures that EDIT and keeps the answer for the process. True when this call measured.
bool MeasureEditPaintingOnce(HWND window, ID3D11Device* device);

}  // namespace quorl::ui
