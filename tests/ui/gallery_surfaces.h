#pragma once

// Gallery pages of the rendering helpers: a popup's frame, flat and raised cards, the flared tab with
// the band along its top edge, and a name row with the marks of a search hit. bench/ui_gallery draws them
// into files and a test reads the same drawings back, so the pixels a person looks at are the ones the
// test asserts. Positions are in pixels at the given scale (DIPs times the scale).

#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

namespace quorl::ui {
class Compositor;
struct Theme;
namespace fluent {
class Painter;
}
}  // namespace quorl::ui

namespace quorl::test::gallery {

// The client size of each page, in DIPs.
inline constexpr D2D1_SIZE_F kPopupPageSize{260, 150};
inline constexpr D2D1_SIZE_F kCardsPageSize{400, 160};
inline constexpr D2D1_SIZE_F kTabPageSize{260, 100};
inline constexpr D2D1_SIZE_F kNamePageSize{300, 60};

// The popup's frame as a popup draws it, with the backdrop reported as accepted: BeginPopupDraw, then a
// title and two lines of text. The caller ends the frame (EndPopupDraw).
void BeginPopupFrame(ui::Compositor& compositor, ui::fluent::Painter& painter, const ui::Theme& theme, bool dark,
                     float scale);

// Two cards side by side, a flat one and a raised one, over the theme's background.
struct CardsLayout {
    D2D1_RECT_F flat;
    D2D1_RECT_F raised;
    float radius;
};
CardsLayout CardsLayoutFor(float scale);
void DrawCards(ID2D1DeviceContext* dc, const ui::Theme& theme, float scale);

// A flared tab in the theme's card colour with an accent band along its top edge.
struct TabLayout {
    D2D1_RECT_F tab;
    float topRadius;
    float bottomRadius;
    float band;
};
TabLayout TabLayoutFor(float scale);
void DrawFlaredTab(ID2D1DeviceContext* dc, const ui::Theme& theme, float scale);

// "Annual Report.pdf" with the marks of the query "report", drawn at the origin in the body format. Returns
// the layout it drew, so that a reader can find where the marks went; null when it could not draw.
inline constexpr wchar_t kHighlightedName[] = L"Annual Report.pdf";
inline constexpr wchar_t kHighlightQuery[] = L"report";
D2D1_POINT_2F NameOriginFor(float scale);
Microsoft::WRL::ComPtr<IDWriteTextLayout> DrawHighlightedName(ui::Compositor& compositor, const ui::Theme& theme,
                                                              float scale);

}  // namespace quorl::test::gallery
