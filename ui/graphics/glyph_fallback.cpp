/*
 * Draws simple line drawings in place of icon characters, for when the compatibility switch is on
 * or the icon font is not available. DrawFallbackGlyph decides whether a drawing is wanted, sets a
 * transform that maps design units to a centred square in the caller's rectangle, and passes a
 * FallbackPen to DrawFallbackShapes, whose switch picks the shapes by character code. The shapes
 * are laid out around the point (12, 12) with y growing downwards, and know nothing of the real
 * size or place. The caller's transform is put back afterwards, and the result tells the caller
 * whether the character has been dealt with.
 */
#include "ui/fluent/icon_geometry.h"

#include "ui/graphics/compat_mode.h"
#include "ui/graphics/text_formats.h"

#include <d2d1helper.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace quorl::ui::fluent {

namespace {

constexpr float kFallbackStroke = 1.7f;

// Draws the fallback shapes in design units with one brush: outlines of width 1.7 without a stroke style
// (flat caps), and the few filled shapes.
class FallbackPen {
public:
    FallbackPen(ID2D1DeviceContext* dc, ID2D1Brush* brush) : dc_(dc), brush_(brush) {}

    void Line(float x0, float y0, float x1, float y1) {
        dc_->DrawLine(D2D1_POINT_2F{x0, y0}, D2D1_POINT_2F{x1, y1}, brush_, kFallbackStroke, nullptr);
    }
    // A chain of separate segments through the points.
    void Chain(std::initializer_list<D2D1_POINT_2F> points) {
        // Three points give two segments and a single point gives none. Nothing closes the outline
        // by itself, so a closed shape must repeat its first point at the end. The segments are
        // drawn one by one, so the corners have no joins.
        for (const D2D1_POINT_2F* p = points.begin(); p + 1 < points.end(); ++p) Line(p->x, p->y, p[1].x, p[1].y);
    }
    void Rect(float left, float top, float right, float bottom) {
        dc_->DrawRectangle(D2D1_RECT_F{left, top, right, bottom}, brush_, kFallbackStroke, nullptr);
    }
    void FillRect(float left, float top, float right, float bottom) {
        dc_->FillRectangle(D2D1_RECT_F{left, top, right, bottom}, brush_);
    }
    void RoundRect(float left, float top, float right, float bottom, float rx, float ry) {
        dc_->DrawRoundedRectangle(D2D1_ROUNDED_RECT{{left, top, right, bottom}, rx, ry}, brush_, kFallbackStroke,
                                  nullptr);
    }
    void Circle(float cx, float cy, float r) {
        dc_->DrawEllipse(D2D1_ELLIPSE{{cx, cy}, r, r}, brush_, kFallbackStroke, nullptr);
    }
    void FillCircle(float cx, float cy, float r) { dc_->FillEllipse(D2D1_ELLIPSE{{cx, cy}, r, r}, brush_); }
    // Eight rays around (12, 12) at 45-degree steps from 0 (pointing right), from radius `from` to `to`.
    void Rays(float from, float to) {
        for (int k = 0; k < 8; ++k) {
            // With y growing downwards the rays go round clockwise. For k = 1 both c and s are
            // about 0.707, so Rays(8, 11) draws from (17.66, 17.66) to (19.78, 19.78).
            const double a = k * std::numbers::pi / 4.0;
            const float c = static_cast<float>(std::cos(a));
            const float s = static_cast<float>(std::sin(a));
            Line(12 + from * c, 12 + from * s, 12 + to * c, 12 + to * s);
        }
    }
    // Five-pointed star outline: ten vertices, outer radius 10 and inner 4.5, the first pointing up.
    void Star() {
        D2D1_POINT_2F vertices[10];
        for (int k = 0; k < 10; ++k) {
            // The 90 degrees taken off turn the first vertex from right to up: k = 0 gives (12,
            // 2). Then k = 1 is at -54 degrees on the inner radius, about (14.65, 8.36).
            const double a = (36.0 * k - 90.0) * std::numbers::pi / 180.0;
            const double r = k % 2 == 0 ? 10.0 : 4.5;
            vertices[k] = D2D1_POINT_2F{12 + static_cast<float>(r * std::cos(a)), 12 + static_cast<float>(r * std::sin(a))};
        }
        for (int k = 0; k < 10; ++k) {
            const D2D1_POINT_2F& a = vertices[k];
            // The remainder closes the star: the last segment runs from vertex 9 back to vertex 0.
            const D2D1_POINT_2F& b = vertices[(k + 1) % 10];
            Line(a.x, a.y, b.x, b.y);
        }
    }

private:
    // Both pointers are borrowed without a reference, so the pen must not outlive the call that
    // made it.
    ID2D1DeviceContext* dc_;
    ID2D1Brush* brush_;
};

// A head, two slanted sides, a base line and a needle down to y = 23. It is shared by the plain
// pin codes and by the one that adds a diagonal stroke across it.
void Pin(FallbackPen& p) {
    p.Rect(8, 3, 16, 10);
    p.Line(8, 10, 5, 15);
    p.Line(16, 10, 19, 15);
    p.Line(5, 15, 19, 15);
    p.Line(12, 15, 12, 23);
}

void CheckMark(FallbackPen& p) { p.Chain({{4, 12}, {9, 17}, {20, 5}}); }

// Seven points give six segments, the last of which returns to (2, 6). One code uses the outline
// alone, another adds a plus sign inside it.
void FolderOutline(FallbackPen& p) { p.Chain({{2, 6}, {9, 6}, {12, 9}, {22, 9}, {22, 21}, {2, 21}, {2, 6}}); }

// Draws the fallback of a glyph; false for a glyph without one.
bool DrawFallbackShapes(FallbackPen& p, wchar_t glyph) {
    // Codes that share a body get the same drawing. A new case must return true after drawing,
    // because false tells DrawFallbackGlyph's caller that nothing was drawn.
    switch (glyph) {
        case 0xE700:
            p.Line(3, 5, 21, 5);
            p.Line(3, 12, 21, 12);
            p.Line(3, 19, 21, 19);
            return true;
        case 0xE706:
            p.Circle(12, 12, 5);
            // The circle's outline ends at 5.85 (5 plus half the stroke), so a gap stays free
            // before the rays begin at 8.
            p.Rays(8, 11);
            return true;
        case 0xE70D:
            p.Chain({{4, 8}, {12, 16}, {20, 8}});
            return true;
        case 0xE70E:
            p.Chain({{4, 16}, {12, 8}, {20, 16}});
            return true;
        case 0xE710:
            p.Line(12, 3, 12, 21);
            p.Line(3, 12, 21, 12);
            return true;
        case 0xE711:
        case 0xE8BB:
            p.Line(5, 5, 19, 19);
            p.Line(5, 19, 19, 5);
            return true;
        case 0xE712:
            // Filled dots 2.8 across, as there is no outline to add to their size.
            p.FillCircle(5, 12, 1.4f);
            p.FillCircle(12, 12, 1.4f);
            p.FillCircle(19, 12, 1.4f);
            return true;
        case 0xE713:
            p.Circle(12, 12, 8);
            p.Circle(12, 12, 3);
            // The rays start on the outer circle's own radius, so here they join it as teeth
            // instead of standing apart.
            p.Rays(8, 11);
            return true;
        case 0xE718:
        case 0xE841:
            Pin(p);
            return true;
        case 0xE77A:
            Pin(p);
            p.Line(2, 2, 22, 22);
            return true;
        case 0xE71B:
            p.Circle(8, 9, 5);
            p.Circle(16, 15, 5);
            p.Line(8, 9, 16, 15);
            return true;
        case 0xE71C:
            // The chain ends where it began. The spout is cut at a slant, from (15, 22) up to (9,
            // 18).
            p.Chain({{2, 3}, {22, 3}, {15, 12}, {15, 22}, {9, 18}, {9, 12}, {2, 3}});
            return true;
        case 0xE721:
            p.Circle(10, 10, 7);
            p.Line(15, 15, 22, 22);
            return true;
        case 0xE72A:
        case 0xE7C2:
        case 0xE8E5:
            // The shaft and both strokes of the head meet in the tip at (20, 12). The next group
            // is its mirror image with the tip at (4, 12).
            p.Line(4, 12, 20, 12);
            p.Line(20, 12, 12, 4);
            p.Line(20, 12, 12, 20);
            return true;
        case 0xE72B:
        case 0xE7A7:
            p.Line(4, 12, 20, 12);
            p.Line(4, 12, 12, 4);
            p.Line(4, 12, 12, 20);
            return true;
        case 0xE72C:
            // The circle is drawn whole. The corner of the arrow head at (21, 9) lies about 9.5
            // from the centre, just beyond the circle's radius of 9.
            p.Circle(12, 12, 9);
            p.Chain({{19, 2}, {21, 9}, {14, 9}});
            return true;
        case 0xE734:
        case 0xE735:
            // Both codes draw the same outline, so switching between them makes no visible
            // difference here.
            p.Star();
            return true;
        case 0xE738:
            p.Rect(3, 3, 21, 21);
            return true;
        case 0xE8B3:
            p.Rect(3, 3, 21, 21);
            CheckMark(p);
            return true;
        case 0xE73E:
        case 0xE777:
            CheckMark(p);
            return true;
        case 0xE74D:
        case 0xE75C:
            p.Line(3, 6, 21, 6);
            p.Rect(5, 6, 19, 21);
            p.Rect(9, 3, 15, 6);
            p.Line(9, 10, 9, 18);
            p.Line(15, 10, 15, 18);
            return true;
        case 0xE756:
            p.Rect(1, 3, 23, 21);
            p.Chain({{5, 8}, {9, 12}, {5, 16}});
            p.Line(12, 16, 19, 16);
            return true;
        case 0xE76C:
            p.Chain({{8, 4}, {16, 12}, {8, 20}});
            return true;
        case 0xE77F:
            p.Rect(5, 5, 19, 22);
            p.Rect(9, 2, 15, 7);
            return true;
        case 0xE7A1:
            p.Circle(12, 12, 9);
            p.FillRect(5, 5, 12, 19);
            return true;
        case 0xE7BA:
        case 0xEA39:
            p.Chain({{12, 2}, {23, 21}, {1, 21}, {12, 2}});
            p.Line(12, 9, 12, 15);
            // Half the stroke, 0.85, is more than the radius, so the outline closes over its own
            // middle and looks like a dot of radius 1.45.
            p.Circle(12, 18, 0.6f);
            return true;
        case 0xE7F1:
            p.Rect(2, 7, 22, 19);
            p.Circle(18, 15, 1);
            p.Line(4, 11, 20, 11);
            return true;
        case 0xE7F4:
            p.Rect(2, 3, 22, 17);
            p.Line(12, 17, 12, 22);
            p.Line(7, 22, 17, 22);
            return true;
        case 0xE80F:
            p.Chain({{1, 11}, {12, 2}, {23, 11}});
            p.Chain({{5, 9}, {5, 22}, {19, 22}, {19, 9}});
            p.Rect(10, 15, 14, 22);
            return true;
        case 0xE823:
            p.Circle(12, 12, 9);
            p.Line(12, 5, 12, 12);
            p.Line(12, 12, 18, 14);
            return true;
        case 0xE896:
            p.Line(12, 3, 12, 16);
            p.Line(12, 16, 6, 10);
            p.Line(12, 16, 18, 10);
            p.Chain({{3, 17}, {3, 21}, {21, 21}, {21, 17}});
            return true;
        case 0xE898:
            p.Line(12, 3, 12, 21);
            p.Line(12, 3, 4, 11);
            p.Line(12, 3, 20, 11);
            return true;
        case 0xE89F:
        case 0xE8A0:
            p.Rect(2, 3, 22, 21);
            p.Line(15, 3, 15, 21);
            return true;
        case 0xE8A1:
        case 0xE8F1:
            p.Chain({{3, 6}, {3, 21}, {21, 21}, {21, 6}});
            p.Chain({{3, 15}, {8, 15}, {10, 18}, {14, 18}, {16, 15}, {21, 15}});
            return true;
        case 0xE8A5:
        case 0xE8FD:
            p.Rect(5, 2, 19, 22);
            p.Line(8, 9, 16, 9);
            p.Line(8, 13, 16, 13);
            p.Line(8, 17, 14, 17);
            return true;
        case 0xE8A7:
            p.Rect(3, 7, 17, 21);
            p.Line(12, 12, 22, 2);
            p.Line(15, 2, 22, 2);
            p.Line(22, 2, 22, 9);
            return true;
        case 0xE8A9:
        case 0xEA37:
        case 0xECA5:
            p.Rect(2, 2, 10, 10);
            p.Rect(14, 2, 22, 10);
            p.Rect(2, 14, 10, 22);
            p.Rect(14, 14, 22, 22);
            return true;
        case 0xE8AC:
            p.Chain({{4, 17}, {16, 3}, {21, 7}, {9, 21}, {4, 22}, {4, 17}});
            return true;
        case 0xE8B7:
            FolderOutline(p);
            return true;
        case 0xE8C6:
            p.Circle(6, 17, 4);
            p.Circle(18, 17, 4);
            p.Line(9, 14, 19, 2);
            p.Line(15, 14, 5, 2);
            return true;
        case 0xE8C8:
        case 0xE8EF:
            p.Rect(7, 7, 21, 21);
            // The sheet behind is an open chain that starts and ends on the front sheet's edges,
            // at (17, 7) and (7, 17). Its covered part is left out, since the front sheet is not
            // filled and would not hide it.
            p.Chain({{17, 7}, {17, 3}, {3, 3}, {3, 17}, {7, 17}});
            return true;
        case 0xE8CB:
            p.Line(5, 3, 5, 21);
            p.Chain({{1, 17}, {5, 21}, {9, 17}});
            p.Line(12, 5, 23, 5);
            p.Line(12, 11, 20, 11);
            p.Line(12, 17, 17, 17);
            return true;
        case 0xE8D2:
        case 0xE8EC:
            p.Chain({{3, 3}, {13, 3}, {22, 12}, {12, 22}, {3, 13}, {3, 3}});
            // This radius is larger than half the stroke, so a small hole of radius 0.55 stays
            // open.
            p.Circle(8, 8, 1.4f);
            return true;
        case 0xE8F4:
            FolderOutline(p);
            p.Line(9, 15, 17, 15);
            p.Line(13, 11, 13, 19);
            return true;
        case 0xE921:
            p.Line(4, 17, 20, 17);
            return true;
        case 0xE922:
            p.Rect(4, 4, 20, 20);
            return true;
        case 0xE923:
            p.Rect(3, 7, 17, 21);
            // As with the two sheets above, the chain leaves out the part of the rear window that
            // the front one covers.
            p.Chain({{7, 7}, {7, 3}, {21, 3}, {21, 17}, {17, 17}});
            return true;
        case 0xE946:
            p.Circle(12, 12, 10);
            p.Line(12, 10, 12, 18);
            // The same trick as for the warning triangle's dot: a ring too small to have a hole,
            // 1.55 in radius.
            p.Circle(12, 6, 0.7f);
            return true;
        case 0xE962:
            // The corner radius is half of the width of 12, so the top and the bottom become half
            // circles.
            p.RoundRect(6, 2, 18, 22, 6, 6);
            p.Line(12, 2, 12, 9);
            return true;
        case 0xE968:
            p.Rect(9, 2, 15, 8);
            p.Rect(1, 17, 7, 23);
            p.Rect(17, 17, 23, 23);
            p.Line(12, 8, 12, 13);
            p.Line(4, 13, 20, 13);
            p.Line(4, 13, 4, 17);
            p.Line(20, 13, 20, 17);
            return true;
        default:
            return false;
    }
}

}  // namespace

// True means the character needs no further drawing, false that nothing was drawn and the caller
// has to go on without this fallback. The context must be between BeginDraw and EndDraw, and
// drawing errors show up at its EndDraw.
bool DrawFallbackGlyph(ID2D1DeviceContext* dc, IDWriteFactory* factory, std::wstring_view text,
                       const D2D1_RECT_F& rect, ID2D1Brush* brush, float fontSize) {
    // The cheap tests come first, so ordinary text is turned away before the font is looked up.
    if (!dc || !factory || !brush || text.size() != 1 || text[0] < 0xE000 || text[0] > 0xEFFF) return false;
    // The compatibility switch forces the vector drawings; otherwise the font check decides.
    if (!CompatibilityMode81() && IconFontAvailable(factory)) return false;

    // The icon takes 72 % of the shorter side, but no more than the font size. A rectangle of 40
    // by 32 allows 23.04, so a font size of 20 gives 20 and one of 30 gives 23.04.
    const float size = std::min(std::min(rect.right - rect.left, rect.bottom - rect.top) * 0.72f, fontSize);
    // Non-finite sizes and rectangles have nothing sensible to draw either (std::min would let a NaN font size
    // through).
    if (!(size > 0) || !std::isfinite(size) || !std::isfinite(fontSize) || !std::isfinite(rect.left) ||
        !std::isfinite(rect.top) || !std::isfinite(rect.right) || !std::isfinite(rect.bottom)) {
        // True although nothing is drawn: the request counts as dealt with. This comes before the
        // switch, so it also holds for a code without a drawing.
        return true;
    }

    // Kept for two uses: the placement is combined with it, and it is restored after drawing.
    D2D1_MATRIX_3X2_F saved{};
    dc->GetTransform(&saved);
    // Scaling comes first and the move second, so the move is in the caller's units. A size of 20
    // in the rectangle from (0, 0) to (40, 32) moves the square to (10, 6), which centres it.
    const D2D1::Matrix3x2F place =
        D2D1::Matrix3x2F::Scale(size / kIconDesignSize, size / kIconDesignSize) *
        D2D1::Matrix3x2F::Translation((rect.left + rect.right - size) / 2.0f, (rect.top + rect.bottom - size) / 2.0f);
    // Direct2D multiplies points from the left, so the placement works first and the caller's own
    // offset or scale after it. The reverse order would scale the caller's offset as well.
    dc->SetTransform(place * *D2D1::Matrix3x2F::ReinterpretBaseType(&saved));
    FallbackPen pen(dc, brush);
    const bool drawn = DrawFallbackShapes(pen, text[0]);
    // Restored before the result is returned, so a code without a drawing leaves the context
    // unchanged too.
    dc->SetTransform(saved);
    return drawn;
}

}  // namespace quorl::ui::fluent
