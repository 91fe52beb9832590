/*
 * Draws the icons as Direct2D figures from fixed coordinates with y growing downward.
 * WriteIconFigures selects by id and calls the writer's shape methods, which come down to Begin,
 * then lines and curves, then End, all sent to one sink. The writer follows the pen in current_,
 * because an arc turned into Beziers needs its start point. Each figure must be ended before the
 * next begins, and nothing in the writer's methods here closes the sink. GeometrySinkKeepsArcs
 * separately tests whether Direct2D really draws arcs, the case for which ArcTo has a Bezier
 * route.
 */
#include "ui/fluent/icon_figures.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorl::ui::fluent {

namespace {

// Distance of a corner's Bezier control points from its ends, as a fraction of the radius: the usual
// four-segment approximation of a circle.
constexpr float kCornerControl = 0.5522848f;

// Since y grows downward, rising angles turn clockwise on screen: 0 is right of the centre, 90
// below it and -90 above it.
D2D1_POINT_2F OnCircle(float cx, float cy, float r, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    return D2D1_POINT_2F{cx + static_cast<float>(r * std::cos(radians)),
                         cy + static_cast<float>(r * std::sin(radians))};
}

// The closed five-pointed star of ids 19 and 55.
void Star(IconFigureWriter& w) {
    // Ten corners clockwise from the top tip; the first is repeated at the end, which makes
    // Polyline close the figure.
    w.Polyline({{12, 3}, {14.75f, 8.56f}, {20.9f, 9.46f}, {16.45f, 13.8f}, {17.5f, 19.9f}, {12, 17.03f},
                {6.5f, 19.9f}, {7.55f, 13.8f}, {3.1f, 9.46f}, {9.25f, 8.56f}, {12, 3}});
}

// A gear of eight teeth: each tooth two points on the outer radius, then one valley point between teeth.
void Gear(IconFigureWriter& w) {
    constexpr float kOuter = 10.0f;
    constexpr float kValley = 7.2f;
    // Tooth 0 is centred on 0 degrees, so its first corner lies at -8. It is the figure's start,
    // which is why the loop adds a first corner only from tooth 1 on.
    const D2D1_POINT_2F start = OnCircle(12, 12, kOuter, -8.0);
    w.Begin(start.x, start.y);
    for (int tooth = 0; tooth < 8; ++tooth) {
        const double centre = 45.0 * tooth;
        if (tooth > 0) {
            const D2D1_POINT_2F first = OnCircle(12, 12, kOuter, centre - 8.0);
            w.LineTo(first.x, first.y);
        }
        const D2D1_POINT_2F second = OnCircle(12, 12, kOuter, centre + 8.0);
        w.LineTo(second.x, second.y);
        // Tooth centres are 45 degrees apart, so the valley falls midway: tooth 0 ends at 8, the
        // valley is at 22.5 and tooth 1 starts at 37.
        const D2D1_POINT_2F valley = OnCircle(12, 12, kValley, centre + 22.5);
        w.LineTo(valley.x, valley.y);
    }
    // Closing draws the last flank, from the valley at 337.5 degrees to the start at 352, which is
    // the same direction as -8.
    w.End(true);
}

// Eight rays around (12, 12) from radius `from` to radius `to`, the first pointing right.
void Rays(IconFigureWriter& w, float from, float to) {
    for (int k = 0; k < 8; ++k) {
        // Both ends share one angle, so each ray points straight away from the centre: for radii 8
        // and 10.5, ray 0 runs from (20, 12) to (22.5, 12).
        const D2D1_POINT_2F a = OnCircle(12, 12, from, 45.0 * k);
        const D2D1_POINT_2F b = OnCircle(12, 12, to, 45.0 * k);
        w.Line(a.x, a.y, b.x, b.y);
    }
}

// The frame shared by the pane layout buttons.
void PaneFrame(IconFigureWriter& w) { w.RoundRect(3, 4, 21, 20, 2); }

}  // namespace

void IconFigureWriter::Line(float x0, float y0, float x1, float y1) {
    Begin(x0, y0);
    LineTo(x1, y1);
    End(false);
}

void IconFigureWriter::Polyline(std::initializer_list<D2D1_POINT_2F> points) {
    // A single point has no segment to draw, and an empty list has no first or last point to read.
    if (points.size() < 2) return;
    const D2D1_POINT_2F* first = points.begin();
    const D2D1_POINT_2F* last = points.end() - 1;
    // Repeating the first point exactly asks for a closed figure. The comparison has no tolerance,
    // so a nearly equal last point leaves the figure open.
    const bool closed = first->x == last->x && first->y == last->y;
    Begin(first->x, first->y);
    // In a closed figure the repeated point is left out, because End draws that edge itself and
    // joins it to the first. The warning triangle's four points thus give two LineTo calls and a
    // closing edge.
    for (const D2D1_POINT_2F* p = first + 1; p != (closed ? last : points.end()); ++p) LineTo(p->x, p->y);
    End(closed);
}

void IconFigureWriter::RoundRect(float left, float top, float right, float bottom, float r) {
    // The control points lie c beyond the straight edge's end, toward the corner. For RoundRect(3,
    // 4, 21, 20, 2), c is about 1.10 and the first corner bends from (19, 4) to (21, 6) by way of
    // (20.10, 4) and (21, 4.90). The radius must not exceed half the shorter side, or the straight
    // edges would run backwards.
    const float c = r * kCornerControl;
    Begin(left + r, top);
    LineTo(right - r, top);
    CurveTo(right - r + c, top, right, top + r - c, right, top + r);
    LineTo(right, bottom - r);
    CurveTo(right, bottom - r + c, right - r + c, bottom, right - r, bottom);
    LineTo(left + r, bottom);
    CurveTo(left + r - c, bottom, left, bottom - r + c, left, bottom - r);
    LineTo(left, top + r);
    CurveTo(left, top + r - c, left + r - c, top, left + r, top);
    End(true);
}

void IconFigureWriter::Circle(float cx, float cy, float r) {
    // A circle takes two half arcs, because an arc that ends where it starts has no chord to fix
    // its centre. Both halves use the same sweep, so the second returns along the opposite side.
    Begin(cx + r, cy);
    ArcTo(cx - r, cy, r);
    ArcTo(cx + r, cy, r);
    End(true);
}

// Uses the writer's own fill setting; the overload below lets a single figure differ from it, as
// the solid half of id 61 does.
void IconFigureWriter::Begin(float x, float y) { Begin(x, y, filled_); }

void IconFigureWriter::Begin(float x, float y, bool filled) {
    sink_->BeginFigure(D2D1_POINT_2F{x, y}, filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    // The sink does not report its pen position, so each method that moves the pen must record the
    // end point here for a following ArcTo.
    current_ = D2D1_POINT_2F{x, y};
}

void IconFigureWriter::LineTo(float x, float y) {
    sink_->AddLine(D2D1_POINT_2F{x, y});
    current_ = D2D1_POINT_2F{x, y};
}

void IconFigureWriter::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    sink_->AddBezier(D2D1_BEZIER_SEGMENT{{x1, y1}, {x2, y2}, {x3, y3}});
    current_ = D2D1_POINT_2F{x3, y3};
}

void IconFigureWriter::ArcTo(float x, float y, float r, D2D1_SWEEP_DIRECTION sweep) {
    if (!arcsAsBeziers_) {
        // Direct2D takes the start from the previous segment, so only the end point is passed. The
        // pen is still recorded, so that both routes leave the same state.
        sink_->AddArc(D2D1_ARC_SEGMENT{{x, y}, {r, r}, 0.0f, sweep, D2D1_ARC_SIZE_SMALL});
        current_ = D2D1_POINT_2F{x, y};
        return;
    }
    // The centre of a clockwise small arc lies a quarter turn clockwise (toward +y on screen) from the
    // direction of travel, that of a counter-clockwise one a quarter turn the other way; a radius too small for
    // the chord grows to half the chord, as Direct2D does.
    const bool clockwise = sweep == D2D1_SWEEP_DIRECTION_CLOCKWISE;
    // The side flips the centre across the chord. From (12, 3.5) to (20.5, 12) with radius 8.5,
    // the clockwise centre is (12, 12) and the counter-clockwise one (20.5, 3.5).
    const double side = clockwise ? 1.0 : -1.0;
    const double x0 = current_.x, y0 = current_.y;
    const double dx = x - x0, dy = y - y0;
    const double chord = std::sqrt(dx * dx + dy * dy);
    // Equal end points give no direction, and the centre calculation below divides by the chord.
    if (chord == 0) return;
    const double radius = std::max<double>(r, chord / 2);
    // Distance from the chord's middle to the centre, by Pythagoras. It is 0 for a half circle,
    // where rounding could otherwise put a tiny negative number under the root.
    const double rise = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4));
    const double cx = (x0 + x) / 2 - side * dy / chord * rise;
    const double cy = (y0 + y) / 2 + side * dx / chord * rise;
    double start = std::atan2(y0 - cy, x0 - cx) * 180.0 / std::numbers::pi;
    double end = std::atan2(y - cy, x - cx) * 180.0 / std::numbers::pi;
    // atan2 answers within -180 to 180, so an arc crossing that seam needs a full turn added to
    // keep its direction. A clockwise arc from (8, 7) to (16, 7) with radius 4 starts at 180 and
    // ends at 0; the end becomes 360, and the arc passes 270, the top.
    if (clockwise && end <= start) end += 360.0;
    if (!clockwise && end >= start) end -= 360.0;
    BezierArcTo(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(radius), static_cast<float>(start),
                static_cast<float>(end));
    // The last Bezier ends where the arc was asked to end, up to rounding; keep the exact point.
    current_ = D2D1_POINT_2F{x, y};
}

// Appends to the open figure, so the pen must already stand at startDegrees on this circle. An end
// angle below the start runs counter-clockwise.
void IconFigureWriter::BezierArcTo(float cx, float cy, float r, float startDegrees, float endDegrees) {
    // Pieces of at most 90 degrees keep the cubic approximation within a small fraction of the radius.
    const double span = endDegrees - startDegrees;
    // Rounding up keeps the pieces equal and within the limit: 140 degrees becomes two of 70, and
    // 180 two of 90. A zero span gives no pieces and must return before the division by their
    // number.
    const int pieces = static_cast<int>(std::ceil(std::fabs(span) / 90.0));
    if (pieces == 0) return;
    const double step = span / pieces;
    // Length of the control handles along the tangent. For a 90 degree piece it is about 0.5523
    // times the radius, the same fraction as kCornerControl. A negative step makes it negative,
    // which turns the tangents round for counter-clockwise arcs.
    const double handle = 4.0 / 3.0 * std::tan(step * std::numbers::pi / 180.0 / 4.0) * r;
    for (int i = 0; i < pieces; ++i) {
        // Each angle is worked out from the start rather than added to the previous one, so
        // rounding does not build up and neighbouring pieces meet.
        const double a0 = (startDegrees + step * i) * std::numbers::pi / 180.0;
        const double a1 = (startDegrees + step * (i + 1)) * std::numbers::pi / 180.0;
        const double x0 = cx + r * std::cos(a0), y0 = cy + r * std::sin(a0);
        const double x3 = cx + r * std::cos(a1), y3 = cy + r * std::sin(a1);
        // The tangent at an angle is (-sin, cos): the first control point goes forward from the
        // start of the piece, the second back from its end.
        CurveTo(static_cast<float>(x0 - handle * std::sin(a0)), static_cast<float>(y0 + handle * std::cos(a0)),
                static_cast<float>(x3 + handle * std::sin(a1)), static_cast<float>(y3 - handle * std::cos(a1)),
                static_cast<float>(x3), static_cast<float>(y3));
    }
}

// A closed figure gets a straight edge from its last point to its first; an open one ends where
// the pen stopped.
void IconFigureWriter::End(bool closed) { sink_->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN); }

// Uses Beziers whatever arcsAsBeziers_ says, and takes angles instead of end points, so an arc may
// span more than a half circle.
void IconFigureWriter::BezierArc(float cx, float cy, float r, float startDegrees, float endDegrees) {
    const D2D1_POINT_2F start = OnCircle(cx, cy, r, startDegrees);
    Begin(start.x, start.y);
    BezierArcTo(cx, cy, r, startDegrees, endDegrees);
    End(false);
}

void IconFigureWriter::Capsule(float cx, float cy, float halfLength, float radius, float axisDegrees) {
    const double axis = axisDegrees * std::numbers::pi / 180.0;
    // halfLength reaches from the middle to the centre of each round cap, not to the tip, so the
    // whole shape is 2 * (halfLength + radius) long.
    const float ux = static_cast<float>(std::cos(axis)) * halfLength;
    const float uy = static_cast<float>(std::sin(axis)) * halfLength;
    // For an axis of 0 degrees the outline runs right along the top, round the right cap, back
    // along the bottom and round the left cap.
    const D2D1_POINT_2F start = OnCircle(cx - ux, cy - uy, radius, axisDegrees - 90.0);
    const D2D1_POINT_2F side = OnCircle(cx + ux, cy + uy, radius, axisDegrees - 90.0);
    const D2D1_POINT_2F back = OnCircle(cx - ux, cy - uy, radius, axisDegrees + 90.0);
    Begin(start.x, start.y);
    LineTo(side.x, side.y);
    BezierArcTo(cx + ux, cy + uy, radius, axisDegrees - 90.0f, axisDegrees + 90.0f);
    LineTo(back.x, back.y);
    // The cap ends at axisDegrees + 270, the same direction as the start's -90, so the outline is
    // back at its first point before End closes it.
    BezierArcTo(cx - ux, cy - uy, radius, axisDegrees + 90.0f, axisDegrees + 270.0f);
    End(true);
}

// Ids 19 and 55 write the same star, so this answer is what tells the solid one from the outline.
// Id 61 is not listed because only one of its figures is solid, and it asks for that itself.
bool IconFiguresFilled(int id) { return id == 55 || id == 56; }

bool GeometrySinkKeepsArcs(ID2D1Factory* factory) {
    // The static runs the probe once, on the first call, with that call's factory; later calls
    // return the stored answer whatever factory they pass.
    static const bool keeps = [factory] {
        // A filled half circle of radius 1 from (1, 0) through (0, 1) to (-1, 0) is 1 high when the arc is kept
        // and flat when it became its chord. Anything that fails here counts as keeping arcs, the normal case.
        Microsoft::WRL::ComPtr<ID2D1PathGeometry> probe;
        if (!factory || FAILED(factory->CreatePathGeometry(&probe)) || !probe) return true;
        Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(probe->Open(&sink)) || !sink) return true;
        sink->BeginFigure(D2D1_POINT_2F{1, 0}, D2D1_FIGURE_BEGIN_FILLED);
        sink->AddArc(D2D1_ARC_SEGMENT{{-1, 0}, {1, 1}, 0.0f, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        // The geometry can be measured only after its sink is closed.
        if (FAILED(sink->Close())) return true;
        D2D1_RECT_F bounds{};
        if (FAILED(probe->GetBounds(nullptr, &bounds))) return true;
        // The height is about 1 for a real arc and 0 for a chord, so 0.5 separates them clearly.
        // The negated test also counts a height that is not a number as keeping arcs.
        return !(bounds.bottom - bounds.top < 0.5f);
    }();
    return keeps;
}

// An unknown id writes no figure. Coordinates are laid out around (12, 12) and stay between 1 and
// 23, which leaves room at the rim for the stroke's width.
void WriteIconFigures(IconFigureWriter& w, int id) {
    switch (id) {
        case 1:  // add
            w.Line(12, 5, 12, 19);
            w.Line(5, 12, 19, 12);
            break;
        case 2:  // close
            w.Line(6, 6, 18, 18);
            w.Line(18, 6, 6, 18);
            break;
        case 3:  // minimise
            w.Line(5, 12, 19, 12);
            break;
        case 4:  // maximise
            w.RoundRect(5, 5, 19, 19, 1.5f);
            break;
        case 5:  // restore
            w.RoundRect(3, 8, 16, 21, 1.5f);
            // Only the visible part of the rear window is drawn: the line stops at (8, 5) and (18,
            // 16), short of the front frame's edges at y 8 and x 16.
            w.Polyline({{8, 5}, {8, 3}, {21, 3}, {21, 16}, {18, 16}});
            break;
        case 6:  // back
            w.Line(20, 12, 4, 12);
            // The middle point repeats the shaft's end, so that head and shaft meet in one tip;
            // the other arrows do the same.
            w.Polyline({{12, 4}, {4, 12}, {12, 20}});
            break;
        case 7:  // forward
            w.Line(4, 12, 20, 12);
            w.Polyline({{12, 4}, {20, 12}, {12, 20}});
            break;
        case 8:  // up
            w.Line(12, 21, 12, 3);
            w.Polyline({{4, 11}, {12, 3}, {20, 11}});
            break;
        // Ids 9 to 12 are bare chevrons pointing right, left, down and up.
        case 9:
            w.Polyline({{9, 6}, {15, 12}, {9, 18}});
            break;
        case 10:
            w.Polyline({{15, 6}, {9, 12}, {15, 18}});
            break;
        case 11:
            w.Polyline({{6, 9}, {12, 15}, {18, 9}});
            break;
        case 12:
            w.Polyline({{6, 15}, {12, 9}, {18, 15}});
            break;
        case 13:  // refresh: two arcs of one circle, each ending in a head
            // From -160 to -20 the arc passes over the top and ends at (19.52, 9.26), the middle
            // point of the head below. Changing the radius or an angle means moving the heads too.
            w.BezierArc(12, 12, 8, -160, -20);
            w.Polyline({{21.2f, 5.6f}, {19.52f, 9.26f}, {15.9f, 7.6f}});
            w.BezierArc(12, 12, 8, 20, 160);
            w.Polyline({{2.8f, 18.4f}, {4.48f, 14.74f}, {8.1f, 16.4f}});
            break;
        case 14:  // search
            w.Circle(10, 10, 7);
            // The handle starts at the rim: 45 degrees down the circle is 10 + 7 * 0.707, about
            // 14.95.
            w.Line(15, 15, 21.5f, 21.5f);
            break;
        case 15:  // folder
            w.Begin(3.5f, 6);
            w.LineTo(9, 6);
            w.LineTo(12, 9);
            w.LineTo(20.5f, 9);
            // Corners written by hand use the same fraction as RoundRect: a radius of 1.5 gives
            // 0.83, hence 20.5 to 21.33 and 10.5 back to 9.67.
            w.CurveTo(21.33f, 9, 22, 9.67f, 22, 10.5f);
            w.LineTo(22, 19.5f);
            w.CurveTo(22, 20.33f, 21.33f, 21, 20.5f, 21);
            w.LineTo(3.5f, 21);
            w.CurveTo(2.67f, 21, 2, 20.33f, 2, 19.5f);
            w.LineTo(2, 7.5f);
            w.CurveTo(2, 6.67f, 2.67f, 6, 3.5f, 6);
            w.End(true);
            // Carries the body's top edge at y 9 on to the left side, which sets the tab apart.
            w.Line(2, 9, 12, 9);
            break;
        case 16:  // open folder: the back with its tab, and the front tilted open
            w.Begin(2, 18.5f);
            w.LineTo(2, 6.5f);
            w.CurveTo(2, 5.67f, 2.67f, 5, 3.5f, 5);
            w.LineTo(8.5f, 5);
            w.LineTo(11, 7.5f);
            w.LineTo(17.5f, 7.5f);
            w.CurveTo(18.33f, 7.5f, 19, 8.17f, 19, 9);
            w.LineTo(19, 11);
            // Left open at (19, 11), on the front's top edge; closing it would draw a slanting
            // line across the icon.
            w.End(false);
            w.Begin(5.2f, 11);
            w.LineTo(21.2f, 11);
            w.CurveTo(21.9f, 11, 22.4f, 11.7f, 22.2f, 12.4f);
            w.LineTo(19.8f, 19);
            w.CurveTo(19.6f, 19.6f, 19, 20, 18.4f, 20);
            w.LineTo(3.3f, 20);
            w.CurveTo(2.6f, 20, 2.1f, 19.3f, 2.3f, 18.6f);
            w.LineTo(4, 12);
            w.CurveTo(4.2f, 11.4f, 4.6f, 11, 5.2f, 11);
            w.End(true);
            break;
        case 17:  // monitor
            w.RoundRect(2, 3, 22, 17, 1.5f);
            w.Line(12, 17, 12, 21.5f);
            w.Line(7, 21.5f, 17, 21.5f);
            break;
        case 18:  // computer: a screen on its stand beside a tower
            w.RoundRect(2, 4, 15, 14, 1.5f);
            w.Line(8.5f, 14, 8.5f, 18);
            w.Line(5, 18, 12, 18);
            w.RoundRect(17, 4, 22, 20, 1.5f);
            w.Line(18.5f, 7, 20.5f, 7);
            break;
        case 19:  // favourite, outlined
        case 55:  // favourite, filled
            Star(w);
            break;
        case 20:  // recent
            w.Circle(12, 12, 9);
            w.Polyline({{12, 5}, {12, 12}, {18, 14}});
            break;
        case 21:  // download
            w.Line(12, 3, 12, 16);
            w.Polyline({{6, 10}, {12, 16}, {18, 10}});
            w.Begin(3, 17);
            w.LineTo(3, 19.5f);
            w.CurveTo(3, 20.33f, 3.67f, 21, 4.5f, 21);
            w.LineTo(19.5f, 21);
            w.CurveTo(20.33f, 21, 21, 20.33f, 21, 19.5f);
            w.LineTo(21, 17);
            // Open, because a closing edge at y 17 would run just below the arrow's tip at y 16.
            w.End(false);
            break;
        case 22:  // document: the outline runs round once and ends on the folded corner's edge
            w.Begin(14, 2);
            w.LineTo(14, 7);
            w.LineTo(19, 7);
            w.LineTo(19, 20.5f);
            w.CurveTo(19, 21.33f, 18.33f, 22, 17.5f, 22);
            w.LineTo(6.5f, 22);
            w.CurveTo(5.67f, 22, 5, 21.33f, 5, 20.5f);
            w.LineTo(5, 3.5f);
            w.CurveTo(5, 2.67f, 5.67f, 2, 6.5f, 2);
            w.LineTo(14, 2);
            w.LineTo(19, 7);
            // The last line has already drawn the fold's diagonal from (14, 2) to (19, 7); closing
            // would only retrace it.
            w.End(false);
            w.Line(8, 13, 16, 13);
            w.Line(8, 17, 16, 17);
            break;
        case 23:  // picture
            w.RoundRect(3, 4, 21, 20, 1.5f);
            w.Circle(8.5f, 9, 1.75f);
            w.Polyline({{3, 17}, {9, 12}, {13, 15.5f}, {16, 13}, {21, 17.5f}});
            break;
        case 24:  // drive
            w.RoundRect(2, 7, 22, 19, 2);
            w.Line(4, 11, 20, 11);
            w.Line(5.5f, 15, 10, 15);
            w.Line(17, 15, 19, 15);
            break;
        case 25:  // network
            w.RoundRect(9, 2, 15, 8, 1);
            w.RoundRect(1, 17, 7, 23, 1);
            w.RoundRect(17, 17, 23, 23, 1);
            w.Line(12, 8, 12, 13);
            // The rail at y 13 meets the trunk from the upper box, and its ends drop to y 17, the
            // tops of the lower boxes, at their middles x 4 and 20.
            w.Polyline({{4, 17}, {4, 13}, {20, 13}, {20, 17}});
            break;
        case 26:  // delete
        case 27:
            w.Line(3, 6, 21, 6);
            w.Begin(5, 6);
            w.LineTo(6, 19.5f);
            w.CurveTo(6.07f, 20.33f, 6.8f, 21, 7.6f, 21);
            w.LineTo(16.4f, 21);
            w.CurveTo(17.2f, 21, 17.93f, 20.33f, 18, 19.5f);
            w.LineTo(19, 6);
            // The rim needs no closing edge, since the lid line at y 6 already covers it.
            w.End(false);
            w.Begin(9, 6);
            w.LineTo(9, 4.5f);
            w.CurveTo(9, 3.67f, 9.67f, 3, 10.5f, 3);
            w.LineTo(13.5f, 3);
            w.CurveTo(14.33f, 3, 15, 3.67f, 15, 4.5f);
            w.LineTo(15, 6);
            w.End(false);
            w.Line(9.5f, 10, 9.5f, 17.5f);
            w.Line(14.5f, 10, 14.5f, 17.5f);
            break;
        case 28:  // tag
            w.Polyline({{3, 3}, {13, 3}, {22, 12}, {12, 22}, {3, 13}, {3, 3}});
            w.Circle(8, 8, 1.4f);
            break;
        case 29:  // settings
            Gear(w);
            w.Circle(12, 12, 3);
            break;
        case 30:  // brightness
            w.Circle(12, 12, 5);
            // The rays start 3 units outside the circle of radius 5, so they stay separate from
            // it.
            Rays(w, 8, 10.5f);
            break;
        case 31:  // cut
            w.Circle(6.5f, 17, 3.5f);
            w.Circle(17.5f, 17, 3.5f);
            // Each blade starts on its ring's rim, 3.5 * 0.707 or about 2.47 from the centre in x
            // and y. The blades cross at about (12, 10.86), where the short line marks the pivot.
            w.Line(8.97f, 14.53f, 18.5f, 3);
            w.Line(15.03f, 14.53f, 5.5f, 3);
            w.Line(11.3f, 10.86f, 12.7f, 10.86f);
            break;
        case 32:  // copy
            w.RoundRect(7, 7, 21, 21, 1.5f);
            w.Begin(17, 7);
            w.LineTo(17, 4.5f);
            w.CurveTo(17, 3.67f, 16.33f, 3, 15.5f, 3);
            w.LineTo(4.5f, 3);
            w.CurveTo(3.67f, 3, 3, 3.67f, 3, 4.5f);
            w.LineTo(3, 15.5f);
            w.CurveTo(3, 16.33f, 3.67f, 17, 4.5f, 17);
            w.LineTo(7, 17);
            // The rear sheet starts and ends on the front sheet's edges, at (17, 7) and (7, 17),
            // and stays open so that no line crosses the front.
            w.End(false);
            break;
        case 33:  // paste
            w.RoundRect(5, 5, 19, 22, 1.5f);
            w.Begin(10.5f, 2);
            w.LineTo(13.5f, 2);
            w.CurveTo(14.33f, 2, 15, 2.67f, 15, 3.5f);
            w.LineTo(15, 7);
            w.LineTo(9, 7);
            w.LineTo(9, 3.5f);
            w.CurveTo(9, 2.67f, 9.67f, 2, 10.5f, 2);
            w.End(true);
            w.Line(8, 12, 16, 12);
            w.Line(8, 16, 14, 16);
            break;
        case 34:  // rename
            w.Begin(4, 17);
            w.LineTo(15, 4.2f);
            w.CurveTo(15.6f, 3.5f, 16.6f, 3.4f, 17.3f, 4);
            w.LineTo(20.2f, 6.5f);
            w.CurveTo(20.9f, 7.1f, 21, 8.1f, 20.4f, 8.8f);
            w.LineTo(9, 21);
            w.LineTo(4, 22);
            w.End(true);
            w.Line(13.5f, 6, 18.7f, 10.6f);
            w.Line(4, 17, 9, 21);
            w.Line(14, 21.5f, 21, 21.5f);
            break;
        case 35:  // sort
            w.Line(5, 3, 5, 21);
            w.Polyline({{1.5f, 17.5f}, {5, 21}, {8.5f, 17.5f}});
            w.Line(12, 5, 22, 5);
            w.Line(12, 11, 19.5f, 11);
            w.Line(12, 17, 16.5f, 17);
            break;
        case 36:  // filter
            w.Polyline({{2.5f, 3.5f}, {21.5f, 3.5f}, {14.5f, 12}, {14.5f, 21}, {9.5f, 18}, {9.5f, 12}, {2.5f, 3.5f}});
            break;
        case 37:  // list
            w.Line(3, 5.5f, 5, 5.5f);
            w.Line(8, 5.5f, 21, 5.5f);
            w.Line(3, 12, 5, 12);
            w.Line(8, 12, 21, 12);
            w.Line(3, 18.5f, 5, 18.5f);
            w.Line(8, 18.5f, 21, 18.5f);
            break;
        case 38:  // tiles
            w.RoundRect(2, 2, 10, 10, 1.5f);
            w.RoundRect(14, 2, 22, 10, 1.5f);
            w.RoundRect(2, 14, 10, 22, 1.5f);
            w.RoundRect(14, 14, 22, 22, 1.5f);
            break;
        case 39:  // two panes side by side
            PaneFrame(w);
            // Dividers end on PaneFrame's edges, x 3 and 21 and y 4 and 20, so a change to the
            // frame must be carried into ids 39, 40 and 58 to 60.
            w.Line(12, 4, 12, 20);
            break;
        case 40:  // one pane beside two stacked
            PaneFrame(w);
            w.Line(12, 4, 12, 20);
            w.Line(12, 12, 21, 12);
            break;
        case 41:  // preview pane
        case 42:
            w.RoundRect(2, 3, 22, 21, 1.5f);
            w.Line(15, 3, 15, 21);
            w.Polyline({{5, 16}, {8, 12.5f}, {10, 14.5f}, {12.5f, 11.5f}});
            w.Polyline({{17.5f, 9}, {19.5f, 12}, {17.5f, 15}});
            break;
        case 43:  // check mark
            w.Polyline({{4, 12}, {9, 17}, {20, 5}});
            break;
        case 44:  // view
            w.Begin(2.5f, 12);
            // The control points beside (12, 5.5) and (12, 18.5) are level with them, so the lids
            // are smooth there, while the ends at x 2.5 and 21.5 stay pointed.
            w.CurveTo(4.8f, 7.5f, 8.2f, 5.5f, 12, 5.5f);
            w.CurveTo(15.8f, 5.5f, 19.2f, 7.5f, 21.5f, 12);
            w.CurveTo(19.2f, 16.5f, 15.8f, 18.5f, 12, 18.5f);
            w.CurveTo(8.2f, 18.5f, 4.8f, 16.5f, 2.5f, 12);
            w.End(true);
            w.Circle(12, 12, 3.5f);
            break;
        case 45:  // information
            w.Circle(12, 12, 10);
            w.Line(12, 10.5f, 12, 17);
            w.Line(12, 6.6f, 12, 7.6f);
            break;
        case 46:  // home
            w.Polyline({{2, 11}, {12, 3}, {22, 11}});
            // The door is a notch in the wall line rather than a figure of its own, and the line
            // stays open under the roof because its ends differ.
            w.Polyline({{5, 9}, {5, 21}, {10, 21}, {10, 15}, {14, 15}, {14, 21}, {19, 21}, {19, 9}});
            break;
        case 47:  // tray
            w.Polyline({{3, 15}, {8, 15}, {10, 18}, {14, 18}, {16, 15}, {21, 15}, {21, 21}, {3, 21}, {3, 15}});
            break;
        case 48:  // pin
            w.Polyline({{8, 3}, {16, 3}, {16, 10}, {19, 15}, {5, 15}, {8, 10}, {8, 3}});
            w.Line(12, 15, 12, 22);
            break;
        case 49:  // link: two interlocking links along the diagonal
            // Each link is 12 long and the middles are 10 apart along the shared axis, so the two
            // overlap by 2.
            w.Capsule(8, 9, 2.5f, 3.5f, 36.87f);
            w.Capsule(16, 15, 2.5f, 3.5f, 36.87f);
            break;
        case 50:  // colour palette
            // The line sits at the top: a line running on from the end of a Bezier in the same direction makes
            // Wine's stroker throw a spike across the box.
            w.Begin(11, 3);
            w.LineTo(13, 3);
            w.CurveTo(17.4f, 3.3f, 21, 6.8f, 21, 11);
            w.CurveTo(21, 14, 19, 15.5f, 16.5f, 15.5f);
            w.CurveTo(14.3f, 15.5f, 12.9f, 16.6f, 13.4f, 17.6f);
            w.CurveTo(14.3f, 19, 13.3f, 21, 11.5f, 21);
            w.CurveTo(6.8f, 21, 3, 17, 3, 12);
            w.CurveTo(3, 7, 6.6f, 3.1f, 11, 3);
            w.End(true);
            w.Circle(7.8f, 11, 1.2f);
            w.Circle(10.5f, 7.2f, 1.2f);
            w.Circle(15, 7.2f, 1.2f);
            w.Circle(17.5f, 11, 1.2f);
            break;
        case 51:  // options: two sliders
            // The track breaks where the knob sits: centre 15 and radius 2.5 leave the gap from
            // 12.5 to 17.5, and the lower knob at 9 the gap from 6.5 to 11.5.
            w.Line(3, 8, 12.5f, 8);
            w.Line(17.5f, 8, 21, 8);
            w.Circle(15, 8, 2.5f);
            w.Line(3, 16, 6.5f, 16);
            w.Line(11.5f, 16, 21, 16);
            w.Circle(9, 16, 2.5f);
            break;
        case 52:  // warning
            w.Polyline({{12, 3}, {22, 20.5f}, {2, 20.5f}, {12, 3}});
            w.Line(12, 9, 12, 14.5f);
            w.Line(12, 16.8f, 12, 18.2f);
            break;
        case 53:  // lock
            w.RoundRect(5, 10, 19, 21, 1.5f);
            w.Begin(8, 7);
            // The chord from x 8 to 16 is twice the radius, which makes the shackle a half circle;
            // the two lines below carry it down to the body at y 10.
            w.ArcTo(16, 7, 4);
            w.End(false);
            w.Line(8, 7, 8, 10);
            w.Line(16, 7, 16, 10);
            w.Line(12, 14, 12, 17);
            break;
        case 54:  // open in a new window
            w.Begin(11, 7);
            w.LineTo(4.5f, 7);
            w.CurveTo(3.67f, 7, 3, 7.67f, 3, 8.5f);
            w.LineTo(3, 19.5f);
            w.CurveTo(3, 20.33f, 3.67f, 21, 4.5f, 21);
            w.LineTo(15.5f, 21);
            w.CurveTo(16.33f, 21, 17, 20.33f, 17, 19.5f);
            w.LineTo(17, 13);
            // The frame stays open between (11, 7) and (17, 13), so the corner is free for the
            // arrow.
            w.End(false);
            w.Polyline({{15, 3}, {21, 3}, {21, 9}});
            w.Line(12, 12, 21, 3);
            break;
        case 56:  // more
            w.Circle(5.5f, 12, 1.6f);
            w.Circle(12, 12, 1.6f);
            w.Circle(18.5f, 12, 1.6f);
            break;
        case 57:  // one pane
            PaneFrame(w);
            break;
        case 58:  // two panes stacked
            PaneFrame(w);
            w.Line(3, 12, 21, 12);
            break;
        case 59:  // three panes side by side
            PaneFrame(w);
            w.Line(9, 4, 9, 20);
            w.Line(15, 4, 15, 20);
            break;
        case 60:  // four panes
            PaneFrame(w);
            w.Line(12, 4, 12, 20);
            w.Line(3, 12, 21, 12);
            break;
        case 61:  // half-filled circle
            w.Circle(12, 12, 8.5f);
            // This figure is filled even when the writer's setting is hollow. Two quarter arcs run
            // from the top through (20.5, 12) to the bottom, and the closing edge is the vertical
            // diameter, so the right half is solid.
            w.Begin(12, 3.5f, true);
            w.ArcTo(20.5f, 12, 8.5f);
            w.ArcTo(12, 20.5f, 8.5f);
            w.End(true);
            break;
        case 62:  // swap left and right
            w.Line(4, 8, 20, 8);
            w.Polyline({{16, 4}, {20, 8}, {16, 12}});
            w.Line(20, 16, 4, 16);
            w.Polyline({{8, 12}, {4, 16}, {8, 20}});
            break;
        case 63:  // swap top and bottom
            w.Line(8, 4, 8, 20);
            w.Polyline({{4, 16}, {8, 20}, {12, 16}});
            w.Line(16, 20, 16, 4);
            w.Polyline({{12, 8}, {16, 4}, {20, 8}});
            break;
        default:
            break;
    }
}

}  // namespace quorl::ui::fluent
