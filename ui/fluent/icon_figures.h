#pragma once

#include <d2d1.h>

#include <initializer_list>

namespace quorl::ui::fluent {

// Writes the figures of the icon geometries into an open geometry sink, in design units. Every figure is
// begun filled or hollow as the writer was told, unless a free figure says otherwise. Arcs go to the sink as
// arcs, or as cubic Beziers of the same circle when the sink would turn arcs into straight chords.
class IconFigureWriter {
public:
    IconFigureWriter(ID2D1GeometrySink* sink, bool filled, bool arcsAsBeziers = false)
        : sink_(sink), filled_(filled), arcsAsBeziers_(arcsAsBeziers) {}

    // An open figure of one segment.
    void Line(float x0, float y0, float x1, float y1);
    // Lines through the points; closed (without repeating the first point) when the last equals the first.
    void Polyline(std::initializer_list<D2D1_POINT_2F> points);
    // A closed figure from (left + radius, top) with Bezier corners.
    void RoundRect(float left, float top, float right, float bottom, float radius);
    // A closed figure from (cx + r, cy) of two clockwise arcs.
    void Circle(float cx, float cy, float r);

    // Free figures.
    void Begin(float x, float y);
    void Begin(float x, float y, bool filled);
    void LineTo(float x, float y);
    void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    // A small arc of radius r to (x, y), clockwise unless told otherwise.
    void ArcTo(float x, float y, float r, D2D1_SWEEP_DIRECTION sweep = D2D1_SWEEP_DIRECTION_CLOCKWISE);
    // Continues the figure along the circle (cx, cy, r) from startDegrees to endDegrees with cubic Beziers; the
    // figure must stand at the arc's start. Angles grow clockwise on screen (toward +y).
    void BezierArcTo(float cx, float cy, float r, float startDegrees, float endDegrees);
    void End(bool closed);

    // An open Bezier stroke along the circle (cx, cy, r) from startDegrees to endDegrees.
    void BezierArc(float cx, float cy, float r, float startDegrees, float endDegrees);
    // A closed stadium whose axis runs at axisDegrees through (cx, cy): straight sides of 2 * halfLength and
    // half-round ends of the radius.
    void Capsule(float cx, float cy, float halfLength, float radius, float axisDegrees);

private:
    ID2D1GeometrySink* sink_;
    bool filled_;
    bool arcsAsBeziers_;
    D2D1_POINT_2F current_{0, 0};
};

// Whether the factory's path geometries keep arcs as arcs. Some Direct2D implementations (Wine's) store an arc
// as the straight chord to its end point, which turns every circle into a line. Asked once per process.
bool GeometrySinkKeepsArcs(ID2D1Factory* factory);

// Adds the figures of an icon id (1..63); other ids add nothing.
void WriteIconFigures(IconFigureWriter& w, int id);

// Whether the figures of an id are begun filled.
bool IconFiguresFilled(int id);

}  // namespace quorl::ui::fluent
