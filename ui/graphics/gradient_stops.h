#pragma once

// Whether a device's linear gradients draw the straight colours of their stops. Direct2D takes stop
// colours as straight (not premultiplied) and blends them so; a device that takes them as
// premultiplied instead lightens a translucent stop towards white (Wine's does: an accent at alpha
// 0.3 over a light surface comes out as a pale cyan that reads as no colour at all). Drawers that
// fill with translucent stops use their plain fill on such a device.

#include <d2d1_1.h>

#include <optional>

namespace quorl::ui {

// Draws white at alpha 0.5 through a two-stop linear gradient over opaque black into a small
// target of the device and reads it back: true when the result is grey near 50 %, false when it is
// near white. Nothing when the target cannot be made, drawn or read. UI thread of the device.
std::optional<bool> MeasureGradientStops(ID2D1Device* device);

// The measurement for the device the context draws with: the one the thread's shared device record
// took when it was made, or a new one for another device. A device that cannot be measured counts
// as drawing straight stops, as Direct2D promises.
bool GradientStopsDrawStraight(ID2D1DeviceContext* context);

}  // namespace quorl::ui
