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
struct ChangesCardView;
struct TitleBarLayout;
struct WindowViewModel;

// The tip card over the lower right corner of the window, in client pixels.
struct TipCardLayout {
    D2D1_RECT_F card{};
    D2D1_RECT_F close{};
    D2D1_RECT_F icon{};
    D2D1_RECT_F title{};
    D2D1_RECT_F body{};
    D2D1_RECT_F secondary{};
    D2D1_RECT_F primary{};
};

// The card 16 DIP from the client's right edge and 12 DIP above the status bar (`statusHeight`
// pixels), at most 340 DIP wide and 150 DIP high, with its buttons. A window too narrow for the
// card leaves it less than 200 DIP wide, and such a card is neither drawn nor hit.
TipCardLayout LayoutTipCard(const D2D1_RECT_F& client, float statusHeight, float s);

// The recent-changes card below its anchor: 24 DIP per line of its text (one to eight lines) and
// 54 DIP more, at most 320 DIP wide, kept 8 DIP inside the client rectangle where it fits. The frame
// draws the card in this rectangle.
D2D1_RECT_F ChangesPopupRect(const ChangesCardView& popup, const D2D1_RECT_F& client, float s);

// Tab `index` of the strip laid out in `layout`: Tab, TabClose over its close button, or false
// when the point misses it (a tab of a collapsed group is never hit).
bool HitTestTab(const WindowViewModel& vm, const TitleBarLayout& layout, int32_t index, float x, float y, float s,
                HitResult& out);

// The element under (x, y); `client` is {0, 0, client width, client height} in pixels. A None in
// the title band is the caption.
HitResult HitTestWindow(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, float x,
                        float y);

}  // namespace quorl::ui
