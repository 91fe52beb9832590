#pragma once

// What lies under a point of a main window's client area. Nothing is kept between calls: every call
// lays out again, from the renderer's metrics, the view model and the client size, exactly the band
// that the frame drew there, so that what is hit is what is seen. The mouse handlers call it after
// building a fresh view model, and the window procedure uses it for its non-client answers.

#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/hit_result.h"

namespace quorl::ui {

class MainRenderer;
struct TitleBarLayout;
struct WindowViewModel;

// Tab `index` of the strip laid out in `layout`: Tab, TabClose over its close button, or false
// when the point misses it (a tab of a collapsed group is never hit).
bool HitTestTab(const WindowViewModel& vm, const TitleBarLayout& layout, int32_t index, float x, float y, float s,
                HitResult& out);

// The element under (x, y); `client` is {0, 0, client width, client height} in pixels. A None in
// the title band is the caption.
HitResult HitTestWindow(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, float x,
                        float y);

}  // namespace quorl::ui
