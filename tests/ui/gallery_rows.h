#pragma once

// Gallery pages of the painter's rows, menu items and cards: each function draws one kind in every
// state it has, as a grid of labelled cells inside the given rectangle, with a painter that is already
// attached and inside BeginFrame. Lengths are in scaled DIPs like every painter length.

#include <d2d1.h>

#include <span>

namespace quorl::ui::fluent {
class Painter;
}

namespace quorl::test::gallery {

using DrawSection = void (*)(ui::fluent::Painter& painter, const D2D1_RECT_F& area);

void DrawListItems(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
void DrawIconButtons(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
void DrawDriveRows(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
void DrawPlaceRows(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
void DrawSectionHeaders(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
void DrawNoticeCards(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
// The menu frame with items in every state inside it.
void DrawMenuItems(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
void DrawTagChips(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
// Colour dots and swatches: plain, selected, hovered, with a halo.
void DrawSwatches(ui::fluent::Painter& painter, const D2D1_RECT_F& area);
void DrawLayoutGlyphs(ui::fluent::Painter& painter, const D2D1_RECT_F& area);

// One gallery section: its title, its drawing and the height in DIPs (before scaling) it wants.
struct RowGallerySection {
    const wchar_t* title;
    DrawSection draw;
    float height;
};

// Every section above in page order.
std::span<const RowGallerySection> RowGallerySections();

}  // namespace quorl::test::gallery
