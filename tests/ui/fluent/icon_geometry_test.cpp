/*
 * Checks vector icons from three sides: which glyph maps to which geometry id, how each geometry
 * is composed, and where its ink lands on an offscreen canvas. Two tables hold the expectations in
 * 24-unit design coordinates, and the drawing tests scale those probe points to pixels to look for
 * ink or for its absence. Pixels are read after Begin, the draw call and End, in that order. Two
 * pieces of state outlast a single call: the geometry cache behind DrawIconGeometry, watched
 * through factory reference counts, and the QUORL_COMPAT_81 variable, which the fallback tests
 * set.
 */
#include "ui/fluent/icon_figures.h"
#include "ui/graphics/text_formats.h"
#include "ui/fluent/icon_geometry.h"

#include "tests/ui/offscreen_canvas.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorl::ui::fluent {
namespace {

using Microsoft::WRL::ComPtr;
using quorl::test::ComScope;
using quorl::test::OffscreenCanvas;
using quorl::test::RefCount;

// Private-use glyphs have no readable form in a test log, so failures name them by code: 0xE721
// becomes "U+E721". Six characters and the terminator fit well within the buffer.
std::string Hex(wchar_t glyph) {
    char text[16];
    snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(glyph));
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// Glyph keys

TEST(IconGeometryForGlyph, MapsEveryListedGlyph) {
    struct Case {
        wchar_t glyph;
        int id;
    };
    // Several glyphs may share an id, as 0xE711 and 0xE8BB both give 2. Ids 39, 40, 57 to 60, 62
    // and 63 have no glyph in this list, so only the tests that go through the ids directly cover
    // them.
    const Case cases[] = {
        {0xE710, 1},  {0xE711, 2},  {0xE8BB, 2},  {0xE921, 3},  {0xE922, 4},  {0xE923, 5},  {0xE72B, 6},
        {0xE72A, 7},  {0xE898, 8},  {0xE76C, 9},  {0xE76B, 10}, {0xE70D, 11}, {0xE70E, 12}, {0xE72C, 13},
        {0xE721, 14}, {0xE8B7, 15}, {0xE838, 16}, {0xE7F4, 17}, {0xE977, 18}, {0xE734, 19}, {0xE787, 20},
        {0xE823, 20}, {0xE896, 21}, {0xE8A5, 22}, {0xE91B, 23}, {0xEB9F, 23}, {0xE7F1, 24}, {0xE968, 25},
        {0xE74D, 26}, {0xE75C, 27}, {0xE8EC, 28}, {0xE713, 29}, {0xE706, 30}, {0xE8C6, 31}, {0xE8C8, 32},
        {0xE8EF, 32}, {0xE77F, 33}, {0xE8AC, 34}, {0xE8CB, 35}, {0xE71C, 36}, {0xE700, 37}, {0xE8FD, 37},
        {0xE80A, 38}, {0xE8A9, 38}, {0xE8A0, 41}, {0xE89F, 42}, {0xE73E, 43}, {0xE890, 44}, {0xE946, 45},
        {0xE80F, 46}, {0xE8A1, 47}, {0xE718, 48}, {0xE840, 48}, {0xE841, 48}, {0xE71B, 49}, {0xE790, 50},
        {0xE8A4, 51}, {0xE9E9, 51}, {0xE7BA, 52}, {0xE72E, 53}, {0xE8A7, 54}, {0xE735, 55}, {0xE712, 56},
        {0xE793, 61},
    };
    for (const auto& c : cases) {
        // The lookup takes a text, not a character, so the glyph is wrapped as a string of one
        // unit with its terminator.
        const wchar_t text[] = {c.glyph, 0};
        EXPECT_EQ(IconGeometryForGlyph(text), c.id) << Hex(c.glyph);
    }
}

TEST(IconGeometryForGlyph, OtherTextsHaveNoGeometry) {
    struct Case {
        const char* name;
        std::wstring text;
    };
    // A text qualifies only if it is exactly one listed unit, and 0 is the answer for everything
    // else. U+E77A shows that the two drawing paths have separate lists: FallbackCases has a
    // drawing for it, yet it has no geometry id.
    const Case cases[] = {
        {"empty", std::wstring()},
        {"two units, both listed", std::wstring(L"\uE721\uE721")},
        {"listed unit followed by a letter", std::wstring(L"\uE721a")},
        {"a letter", std::wstring(L"A")},
        {"unlisted private-use unit", std::wstring(L"\uE000")},
        {"unlisted neighbour of a listed unit", std::wstring(L"\uE722")},
        {"fallback-only glyph", std::wstring(L"\uE77A")},
    };
    for (const auto& c : cases) EXPECT_EQ(IconGeometryForGlyph(c.text), 0) << c.name;
}

// ---------------------------------------------------------------------------------------------------------------
// Geometry table: composition, probes on the strokes and points that must stay clear, in design units.

struct IconCase {
    // Ids run from 1 without gaps; 0 is kept for "no geometry".
    int id;
    UINT figures;  // as composed: each line, polyline, rounded rectangle, circle and free figure is one
    // Points in the 24 by 24 design square that must have ink close by once the icon is drawn.
    std::vector<D2D1_POINT_2F> on;
    // Points that must stay clear, chosen in gaps or hollow interiors. They catch a wrong fill, a
    // mirrored shape or a stray line, which the points with ink alone would miss.
    std::vector<D2D1_POINT_2F> off;
};

// One row for each id, shared by the composition test and the drawing test. The table is built on
// the first call and lives until the process ends, so the returned reference stays valid. The row
// for id 1, for example, expects two figures, ink at (12, 8) and (8, 12), and nothing at (7, 7). A
// change to an icon's shape usually means changing its figure count or its probes here as well.
const std::vector<IconCase>& IconCases() {
    static const std::vector<IconCase> cases = {
        {1, 2, {{12, 8}, {8, 12}}, {{7, 7}}},
        {2, 2, {{9, 9}, {15, 9}}, {{12, 7}}},
        {3, 1, {{8, 12}}, {{12, 8}}},
        {4, 1, {{12, 5}, {19, 12}}, {{12, 12}}},
        {5, 2, {{9.5f, 8}, {21, 10}}, {{18.5f, 12}}},
        {6, 2, {{16, 12}, {8, 8}}, {{16, 8}}},
        {7, 2, {{8, 12}, {16, 8}}, {{8, 8}}},
        {8, 2, {{12, 17}, {8, 7}}, {{16, 16}}},
        {9, 1, {{12, 9}}, {{9, 12}}},
        {10, 1, {{12, 9}}, {{15, 12}}},
        {11, 1, {{9, 12}}, {{12, 9}}},
        {12, 1, {{9, 12}}, {{12, 15}}},
        {13, 4, {{12, 4}, {12, 20}, {21.2f, 5.6f}}, {{12, 12}, {4, 12}}},
        {14, 2, {{3, 10}, {18, 18}}, {{10, 10}}},
        {15, 2, {{2, 14}, {17, 9}, {12, 21}, {6, 9}}, {{12, 15}}},
        {16, 2, {{2, 12}, {12, 11}, {11, 20}}, {{12, 15.5f}}},
        {17, 3, {{12, 3}, {12, 19.5f}, {10, 21.5f}}, {{12, 10}}},
        {18, 5, {{8, 4}, {19.5f, 20}, {8.5f, 16}}, {{8.5f, 9}}},
        {19, 1, {{12, 3.3f}, {14.75f, 8.56f}}, {{12, 12}}},
        {20, 2, {{12, 3}, {12, 8}, {15, 13}}, {{7, 12}}},
        {21, 3, {{12, 8}, {9, 13}, {12, 21}, {3, 18}}, {{17, 4}}},
        {22, 3, {{5, 12}, {19, 14}, {12, 13}, {14, 5}}, {{12, 9}}},
        {23, 3, {{12, 4}, {6, 14.5f}, {10.25f, 9}}, {{16, 8}}},
        {24, 4, {{12, 7}, {12, 11}, {7, 15}}, {{12, 16.5f}}},
        {25, 5, {{12, 2}, {1, 20}, {23, 20}, {12, 10.5f}, {8, 13}}, {{12, 18}}},
        {26, 5, {{12, 6}, {12, 21}, {12, 3}, {9.5f, 14}}, {{12, 14}}},
        {27, 5, {{12, 6}, {12, 21}, {12, 3}, {14.5f, 14}}, {{12, 14}}},
        {28, 2, {{8, 3}, {17.5f, 7.5f}, {9.4f, 8}}, {{14, 12}}},
        {29, 2, {{21.9f, 12}, {15, 12}}, {{12, 12}}},
        {30, 9, {{17, 12}, {21, 12}, {12, 3}}, {{12, 12}}},
        {31, 5, {{3, 17}, {17.5f, 13.5f}, {16, 6.02f}}, {{12, 18}}},
        {32, 2, {{7, 14}, {10, 3}, {3, 10}}, {{14, 14}}},
        {33, 4, {{5, 14}, {12, 2}, {12, 12}}, {{12, 19}}},
        {34, 4, {{9.5f, 10.6f}, {17.5f, 21.5f}}, {{4, 4}}},
        {35, 5, {{5, 12}, {17, 5}, {15, 11}}, {{17, 14}}},
        {36, 1, {{12, 3.5f}, {14.5f, 16}}, {{12, 15}}},
        {37, 6, {{14, 5.5f}, {4, 12}, {14, 18.5f}}, {{14, 9}}},
        {38, 4, {{6, 2}, {18, 22}, {2, 18}, {22, 6}}, {{12, 12}}},
        {39, 2, {{3, 12}, {12, 8}}, {{7.5f, 12}}},
        {40, 3, {{12, 8}, {16.5f, 12}}, {{16.5f, 8}}},
        {41, 4, {{2, 12}, {15, 12}, {19.5f, 12}}, {{8.5f, 7}}},
        {42, 4, {{2, 12}, {15, 12}, {19.5f, 12}}, {{8.5f, 7}}},
        {43, 1, {{6.5f, 14.5f}, {14.5f, 11}}, {{9, 11}}},
        {44, 2, {{12, 5.5f}, {15.5f, 12}}, {{12, 12}}},
        {45, 3, {{2, 12}, {12, 14}, {12, 7.1f}}, {{8, 12}}},
        {46, 2, {{7, 7}, {5, 15}, {12, 15}, {19, 15}}, {{12, 8}}},
        {47, 1, {{5, 15}, {12, 18}, {12, 21}, {21, 18}}, {{12, 10}}},
        {48, 2, {{12, 3}, {12, 15}, {12, 20}}, {{4, 6}}},
        {49, 2, {{5.9f, 11.8f}, {18.1f, 12.2f}}, {{8, 9}}},
        {50, 5, {{12, 3}, {3, 12}, {9, 11}}, {{12, 12}}},
        {51, 6, {{7, 8}, {19, 16}, {15, 10.5f}}, {{12, 12}}},
        {52, 3, {{12, 20.5f}, {7, 11.75f}, {12, 12}}, {{9, 17}}},
        {53, 5, {{5, 15}, {12, 3}, {8, 8.5f}, {12, 15.5f}}, {{12, 7}}},
        {54, 3, {{3, 14}, {10, 21}, {18, 3}, {16.5f, 7.5f}}, {{8, 16}}},
        {55, 1, {{12, 3.3f}, {12, 12}}, {{2, 22}}},
        {56, 3, {{12, 12}, {5.5f, 12}}, {{12, 16}}},
        {57, 1, {{3, 12}, {12, 4}}, {{12, 12}}},
        {58, 2, {{12, 12}, {3, 8}}, {{12, 8}}},
        {59, 3, {{9, 12}, {15, 12}}, {{12, 12}}},
        {60, 3, {{12, 8}, {7, 12}}, {{7, 8}}},
        {61, 2, {{3.5f, 12}, {16, 12}}, {{8, 12}}},
        {62, 4, {{12, 8}, {12, 16}, {18, 6}}, {{12, 12}}},
        {63, 4, {{8, 12}, {16, 12}, {10, 18}}, {{12, 12}}},
    };
    return cases;
}

// Records the figures of a geometry as Direct2D hands them back.
class FigureRecorder : public ID2D1SimplifiedGeometrySink {
public:
    // The size of this vector doubles as the number of figures, since BeginFigure adds exactly one
    // entry.
    std::vector<bool> filled;  // one entry per figure
    // Lines and Beziers are counted together; the tests only need to know that there is something
    // to draw.
    int segments = 0;
    // Runs parallel to beziers. A D2D1_BEZIER_SEGMENT holds two control points and an end point
    // but no start, so the start has to be kept separately before the curve can be evaluated.
    std::vector<D2D1_POINT_2F> starts;  // where each Bezier begins
    std::vector<D2D1_BEZIER_SEGMENT> beziers;

    // Answers for the two interfaces this object really implements and clears the output for any
    // other, as COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1SimplifiedGeometrySink)) {
            *out = this;
            // No reference is counted here, which agrees with AddRef and Release: both report a
            // constant 1 and change nothing.
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // Must never delete the object: its lifetime is that of the enclosing test scope, however many
    // references Direct2D takes and gives back.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override {}
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
    // Besides the fill flag, the start point is remembered, because the first Bezier of a figure
    // begins there.
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override {
        filled.push_back(begin == D2D1_FIGURE_BEGIN_FILLED);
        current_ = start;
    }
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT32 count) override {
        segments += count;
        // With a count of zero there is no last point, and count - 1 would wrap around to a huge
        // unsigned index.
        if (count) current_ = points[count - 1];
    }
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* added, UINT32 count) override {
        segments += count;
        // The pieces are chained: each begins where the one before it ended, so current_ has to
        // move on inside the loop and not after it.
        for (UINT32 i = 0; i < count; ++i) {
            starts.push_back(current_);
            beziers.push_back(added[i]);
            current_ = added[i].point3;
        }
    }
    // Whether a figure was closed is not recorded, so the closing line of a closed figure does not
    // appear in segments either.
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END) override {}
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

private:
    // The pen position: the start of the figure, or the end of the last segment added to it.
    D2D1_POINT_2F current_{};
};

// Takes over the one reference a creating call returned (mingw's ComPtr::Attach would add a second).
ComPtr<ID2D1PathGeometry> Adopt(ID2D1PathGeometry* geometry) {
    // GetAddressOf hands out the inner pointer without releasing or counting anything, so the raw
    // pointer is stored with the reference it already carries. The ComPtr is still empty at that
    // moment, so nothing is overwritten, and a null geometry simply leaves it empty.
    ComPtr<ID2D1PathGeometry> owned;
    *owned.GetAddressOf() = geometry;
    return owned;
}

// Compares each built geometry with its row in IconCases in two ways: by the figure count that
// Direct2D reports, and by replaying the geometry into a FigureRecorder, which also shows the fill
// flag of each figure.
TEST(BuildIconGeometry, EveryIdBuildsItsComposition) {
    // Declared first so that it is destroyed last, after all interface pointers below have been
    // released. The other tests keep the same order.
    ComScope com;
    ComPtr<ID2D1Factory> factory = quorl::test::NewD2DFactory();
    ASSERT_TRUE(factory);
    // A geometry added without a row in the table stops the test here, so no new id can go
    // unchecked.
    ASSERT_EQ(IconCases().size(), size_t{kIconGeometryCount});
    for (const auto& c : IconCases()) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        ComPtr<ID2D1PathGeometry> geometry = Adopt(BuildIconGeometry(factory.Get(), c.id));
        ASSERT_TRUE(geometry);
        // More than one reference would mean that the builder kept one for itself or that one
        // leaked.
        EXPECT_EQ(RefCount(geometry.Get()), 1u) << "the caller owns the one reference";
        UINT32 figures = 0;
        ASSERT_HRESULT_SUCCEEDED(geometry->GetFigureCount(&figures));
        EXPECT_EQ(figures, c.figures);

        FigureRecorder recorder;
        // A null transform keeps the replayed points in design units. This simplification option
        // turns arcs into cubic Beziers, so the recorder only has to understand lines and Beziers.
        ASSERT_HRESULT_SUCCEEDED(
            geometry->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES, nullptr, 0.05f, &recorder));
        ASSERT_EQ(recorder.filled.size(), size_t{c.figures});
        EXPECT_GT(recorder.segments, 0);
        // Figures are filled for the solid icons 55 and 56, hollow for the rest, except the half disc of 61.
        const auto filledFigures = std::count(recorder.filled.begin(), recorder.filled.end(), true);
        // Id 56 has three figures and expects all three filled, id 61 expects one of its two, and
        // id 19, the outlined star, expects none.
        const long expectedFilled = c.id == 55 || c.id == 56 ? static_cast<long>(c.figures) : c.id == 61 ? 1 : 0;
        EXPECT_EQ(filledFigures, expectedFilled);
    }
}

// Evaluates the cubic from p0 through the three points of b, with t from 0 to 1. The four weights
// add up to 1: t = 0 gives p0, t = 1 gives point3, and t = 0.5 weighs the points 1/8, 3/8, 3/8 and
// 1/8.
D2D1_POINT_2F BezierAt(const D2D1_POINT_2F& p0, const D2D1_BEZIER_SEGMENT& b, float t) {
    const float u = 1 - t;
    const float a = u * u * u, c1 = 3 * u * u * t, c2 = 3 * u * t * t, d = t * t * t;
    return D2D1_POINT_2F{a * p0.x + c1 * b.point1.x + c2 * b.point2.x + d * b.point3.x,
                         a * p0.y + c1 * b.point1.y + c2 * b.point2.y + d * b.point3.y};
}

// Where a sink would keep arcs only as chords, the writer draws them as Beziers of the same circle; on
// Direct2D proper that path is never taken by the table, so it is checked here on its own.
TEST(IconFigureWriter, ArcsAsBeziersFollowTheirCircle) {
    ComScope com;
    ComPtr<ID2D1Factory> factory = quorl::test::NewD2DFactory();
    ASSERT_TRUE(factory);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*write)(IconFigureWriter&);
        D2D1_POINT_2F centre;
        float radius;
        // One Bezier covers a quarter of a circle. A full circle therefore needs 4, the two
        // quarter arcs of the half disc need 2, and the single half circle from left to right
        // needs 2.
        size_t beziers;
        D2D1_POINT_2F passes;  // a point the drawn arc must come near
    };
    const Case cases[] = {
        {"circle: two half circles", [](IconFigureWriter& w) { w.Circle(12, 12, 8); }, {12, 12}, 8, 4, {12, 20}},
        {"quarter arcs of the half disc",
         [](IconFigureWriter& w) {
             w.Begin(12, 3.5f, true);
             w.ArcTo(20.5f, 12, 8.5f);
             w.ArcTo(12, 20.5f, 8.5f);
             w.End(true);
         },
         {12, 12}, 8.5f, 2, {20.5f, 12}},
        {"clockwise from left to right goes over the top",
         [](IconFigureWriter& w) {
             w.Begin(8, 7);
             w.ArcTo(16, 7, 4);
             w.End(false);
         },
         {12, 7}, 4, 2, {12, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<ID2D1PathGeometry> geometry;
        ASSERT_HRESULT_SUCCEEDED(factory->CreatePathGeometry(&geometry));
        ComPtr<ID2D1GeometrySink> sink;
        ASSERT_HRESULT_SUCCEEDED(geometry->Open(&sink));
        IconFigureWriter writer(sink.Get(), false, true);
        c.write(writer);
        // Direct2D lets a geometry be read only after its sink is closed. Close also reports
        // mistakes made in between, such as a figure that was begun but not ended.
        ASSERT_HRESULT_SUCCEEDED(sink->Close());
        FigureRecorder recorder;
        ASSERT_HRESULT_SUCCEEDED(
            geometry->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES, nullptr, 0.05f, &recorder));
        ASSERT_EQ(recorder.beziers.size(), c.beziers);
        // Starts far above any possible distance so that the first sample replaces it.
        float nearest = 1e9f;
        for (size_t i = 0; i < recorder.beziers.size(); ++i) {
            // The ends and three inner points are sampled, so a curve that joins correctly but
            // bulges in between is noticed. The tolerance grows with the radius: for the circle of
            // radius 8 a sample may be 0.08 units off.
            for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                const D2D1_POINT_2F p = BezierAt(recorder.starts[i], recorder.beziers[i], t);
                EXPECT_NEAR(std::hypot(p.x - c.centre.x, p.y - c.centre.y), c.radius, 0.01f * c.radius)
                    << "piece " << i << " at " << t;
                nearest = std::min(nearest, std::hypot(p.x - c.passes.x, p.y - c.passes.y));
            }
        }
        // The radius check alone cannot tell which way round an arc went, as both halves of a
        // circle keep the same distance from the centre. The half circle from (8, 7) to (16, 7)
        // must come near (12, 3); the opposite way would pass (12, 11) and fail here.
        EXPECT_LT(nearest, 0.05f);
    }
}

TEST(BuildIconGeometry, IdsOutsideTheTableAreEmptyAndNoFactoryGivesNothing) {
    ComScope com;
    ComPtr<ID2D1Factory> factory = quorl::test::NewD2DFactory();
    ASSERT_TRUE(factory);
    // 0 and 64 are the direct neighbours of the valid range 1 to 63, so an error of one in the
    // bounds check shows up at either end.
    for (int id : {0, -1, 64, 1000}) {
        ComPtr<ID2D1PathGeometry> geometry = Adopt(BuildIconGeometry(factory.Get(), id));
        ASSERT_TRUE(geometry) << id;
        // Starts at 1, not 0, so that a call that left the value untouched could not pass for an
        // empty geometry.
        UINT32 figures = 1;
        EXPECT_HRESULT_SUCCEEDED(geometry->GetFigureCount(&figures));
        EXPECT_EQ(figures, 0u) << id;
    }
    // Without a factory not even an empty geometry can be created, so the result is null, unlike
    // for an unknown id.
    EXPECT_EQ(BuildIconGeometry(nullptr, 1), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// DrawIconGeometry

// The icon box of the drawing tests: 96 DIPs, 4 pixels per design unit, at (16, 16) in a 128-pixel canvas.
constexpr float kBoxLeft = 16;
constexpr float kBoxSide = 96;
// 96 / 24 gives 4 pixels per design unit, so a probe radius of 2 pixels means half a design unit.
constexpr float kScale = kBoxSide / 24;
// 16 + 96 + 16: the box has a margin of 16 pixels on each side, in which InkOutside can find
// whatever leaves the box.
constexpr UINT kCanvas = 128;

// The defaults place the point in the icon box, where the left and top offsets are equal: (12, 8)
// becomes (16 + 48, 16 + 32) = (64, 48). The fallback tests pass their own offset and scale.
D2D1_POINT_2F ToPixels(const D2D1_POINT_2F& design, float left = kBoxLeft, float top = kBoxLeft,
                       float scale = kScale) {
    return D2D1_POINT_2F{left + design.x * scale, top + design.y * scale};
}

// With QUORL_ICON_DUMP naming a folder, the drawing tests also write every icon there as a PNG file.
void DumpIcon(const OffscreenCanvas& canvas, const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QUORL_ICON_DUMP", folder, MAX_PATH);
    // The call returns 0 when the variable is not set, and the required size when the folder name
    // does not fit the buffer. In both cases nothing usable is in the buffer, so no file is
    // written.
    if (length == 0 || length >= MAX_PATH) return;
    EXPECT_HRESULT_SUCCEEDED(canvas.SavePng((std::wstring(folder) + L"\\" + name + L".png").c_str()));
}

// Draws each id on its own and checks three things: there is a real amount of ink in the box, none
// outside it, and the probes of the IconCases row hold. The first two alone would accept any
// drawing of the right size.
TEST(DrawIconGeometry, EveryIdDrawsInkInItsBoxWhereTheShapeIs) {
    ComScope com;
    OffscreenCanvas canvas(kCanvas, kCanvas);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    ASSERT_TRUE(brush);
    const D2D1_RECT_F box{kBoxLeft, kBoxLeft, kBoxLeft + kBoxSide, kBoxLeft + kBoxSide};
    for (const auto& c : IconCases()) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        canvas.Begin();
        EXPECT_TRUE(DrawIconGeometry(canvas.dc(), brush.Get(), nullptr, c.id, box, 1.0f));
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        // Written before the checks, so the picture of a failing icon is available as well.
        DumpIcon(canvas, L"geometry-" + std::to_wstring(c.id));
        EXPECT_GT(canvas.InkInside(box.left, box.top, box.right, box.bottom), 100);
        EXPECT_EQ(canvas.InkOutside(box.left, box.top, box.right, box.bottom, 1), 0);
        // The search radius of 1.5 pixels is 0.375 design units, which allows for antialiasing and
        // for probes rounded to a convenient coordinate.
        for (const auto& p : c.on) {
            const auto px = ToPixels(p);
            EXPECT_TRUE(canvas.InkNear(px.x, px.y, 1.5f)) << "no ink at (" << p.x << ", " << p.y << ")";
        }
        // The radius is wider than for the points with ink: a clear point must be at least half a
        // design unit away from any ink. New probes need to be chosen with that distance in mind.
        for (const auto& p : c.off) {
            const auto px = ToPixels(p);
            EXPECT_FALSE(canvas.InkNear(px.x, px.y, 2.0f)) << "ink at (" << p.x << ", " << p.y << ")";
        }
    }
}

// Round caps reach half a stroke width beyond the end of a line, so a line ending close to the
// edge of the design square could leave the box. The test passes such a style for every id; the
// probes are not repeated, since caps change only the ends.
TEST(DrawIconGeometry, RoundCapsOfTheCallersStrokeStyleStayInTheBox) {
    ComScope com;
    OffscreenCanvas canvas(kCanvas, kCanvas);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    ComPtr<ID2D1StrokeStyle> round;
    ASSERT_HRESULT_SUCCEEDED(canvas.factory()->CreateStrokeStyle(
        D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                    D2D1_LINE_JOIN_ROUND),
        nullptr, 0, &round));
    const D2D1_RECT_F box{kBoxLeft, kBoxLeft, kBoxLeft + kBoxSide, kBoxLeft + kBoxSide};
    for (int id = 1; id <= kIconGeometryCount; ++id) {
        SCOPED_TRACE("id " + std::to_string(id));
        canvas.Begin();
        EXPECT_TRUE(DrawIconGeometry(canvas.dc(), brush.Get(), round.Get(), id, box, 1.0f));
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        EXPECT_GT(canvas.InkInside(box.left, box.top, box.right, box.bottom), 100);
        EXPECT_EQ(canvas.InkOutside(box.left, box.top, box.right, box.bottom, 1), 0);
    }
}

TEST(DrawIconGeometry, AWideRectangleDrawsInItsCentredSquare) {
    ComScope com;
    OffscreenCanvas canvas(192, 64);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    struct Case {
        // In each row the square is as high as the rectangle and centred on its width. For 160 x
        // 40 the centre is at x = 96 and half the side is 20, which gives 76 to 116; for 40 x 10
        // the centre is at 24, which gives 19 to 29.
        const char* name;
        D2D1_RECT_F rect;
        D2D1_RECT_F square;
        int minimumInk;
    };
    const Case cases[] = {
        // Strokes 0.73 pixels wide: every touched pixel counts.
        {"40 x 10", {4, 10, 44, 20}, {19, 10, 29, 20}, 1},
        {"160 x 40", {16, 12, 176, 52}, {76, 12, 116, 52}, 40},
    };
    for (const auto& c : cases) {
        // The huge size never limits the square, so the rectangle alone decides. The edges are
        // whole numbers here, which is why they can be compared exactly.
        const D2D1_RECT_F square = CenteredSquare(c.rect, 1e9f);
        EXPECT_EQ(square.left, c.square.left) << c.name;
        EXPECT_EQ(square.right, c.square.right) << c.name;
        for (int id : {4, 14, 38, 57}) {
            SCOPED_TRACE(std::string(c.name) + ", id " + std::to_string(id));
            canvas.Begin();
            EXPECT_TRUE(DrawIconGeometry(canvas.dc(), brush.Get(), nullptr, id, c.rect, 1.0f));
            ASSERT_HRESULT_SUCCEEDED(canvas.End());
            EXPECT_GE(canvas.InkInside(square.left, square.top, square.right, square.bottom, 1), c.minimumInk);
            EXPECT_EQ(canvas.InkOutside(square.left, square.top, square.right, square.bottom, 1), 0);
        }
    }
}

// Separates two outcomes that look the same on the canvas. False means the call could not be
// served: no device context, no brush, or an id outside the table. True means the request was
// understood but the rectangle or opacity leaves nothing to draw. No row may leave any ink.
TEST(DrawIconGeometry, RefusesOrSkipsWhatItCannotDraw) {
    ComScope com;
    OffscreenCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool withDc, withBrush;
        int id;
        D2D1_RECT_F rect;
        float opacity;
        bool result;
    };
    // A usable rectangle for the rows that test something else, so that each row has a single
    // reason for its result.
    const D2D1_RECT_F good{8, 8, 56, 56};
    const Case cases[] = {
        {"no device context", false, true, 4, good, 1, false},
        {"no brush", true, false, 4, good, 1, false},
        {"id 0", true, true, 0, good, 1, false},
        {"id 64", true, true, 64, good, 1, false},
        {"negative id", true, true, -3, good, 1, false},
        {"empty rectangle", true, true, 4, {8, 8, 8, 56}, 1, true},
        {"inverted rectangle", true, true, 4, {56, 8, 8, 56}, 1, true},
        {"infinite edge", true, true, 4, {8, 8, inf, 56}, 1, true},
        {"not-a-number edge", true, true, 4, {nan, 8, 56, 56}, 1, true},
        {"not-a-number opacity", true, true, 4, good, nan, true},
        {"infinite opacity", true, true, 4, good, inf, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Begin();
        EXPECT_EQ(DrawIconGeometry(c.withDc ? canvas.dc() : nullptr, c.withBrush ? brush.Get() : nullptr, nullptr,
                                   c.id, c.rect, c.opacity),
                  c.result);
        // A skipped or refused call must not leave the device context in an error state, which
        // would only surface when drawing ends.
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        EXPECT_EQ(canvas.InkInside(0, 0, 64, 64), 0);
    }
}

// Sum of alpha over the canvas, a measure of how much ink there is and how dark.
uint64_t TotalAlpha(const OffscreenCanvas& canvas) {
    uint64_t total = 0;
    // Alpha is the top byte of a pixel, so an opaque black pixel adds 255 and an untouched one
    // adds 0.
    for (uint32_t p : canvas.pixels()) total += p >> 24;
    return total;
}

TEST(DrawIconGeometry, OpacityIsClampedAndTheBrushAndTransformAreRestored) {
    ComScope com;
    OffscreenCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    // A starting value other than 1 makes it possible to tell an opacity that was restored from
    // one that was merely reset to 1.
    brush->SetOpacity(0.5f);
    const D2D1_RECT_F rect{8, 8, 56, 56};
    // Draws the same icon with the given opacity and returns its alpha sum. Transform and brush
    // are inspected right after the call, while drawing is still open; the pixels are summed after
    // End.
    const auto draw = [&](float opacity) {
        canvas.Begin();
        // Likewise not the identity, so resetting the transform is not mistaken for restoring it.
        // The fractional shift is the same in all runs, so their alpha sums remain comparable.
        const D2D1_MATRIX_3X2_F shift = D2D1::Matrix3x2F::Translation(0.25f, 0.5f);
        canvas.dc()->SetTransform(shift);
        EXPECT_TRUE(DrawIconGeometry(canvas.dc(), brush.Get(), nullptr, 4, rect, opacity));
        D2D1_MATRIX_3X2_F after{};
        canvas.dc()->GetTransform(&after);
        EXPECT_EQ(std::memcmp(&after, &shift, sizeof(after)), 0) << "transform restored";
        EXPECT_EQ(brush->GetOpacity(), 0.5f) << "brush opacity restored";
        EXPECT_HRESULT_SUCCEEDED(canvas.End());
        return TotalAlpha(canvas);
    };
    const uint64_t full = draw(1.0f);
    const uint64_t half = draw(0.5f);
    EXPECT_GT(full, 0u);
    // Exact equality is possible because a clamped 1.5 leads to the very same drawing as 1.0.
    EXPECT_EQ(draw(1.5f), full) << "1.5 counts as 1";
    EXPECT_EQ(draw(-0.2f), 0u) << "-0.2 counts as 0";
    // Half the opacity gives about half the ink.
    EXPECT_NEAR(static_cast<double>(half) / full, 0.5, 0.03);
}

TEST(DrawIconGeometry, TheCallersTransformPlacesTheIcon) {
    ComScope com;
    OffscreenCanvas canvas(96, 64);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    canvas.Begin();
    // The shift of 32 moves the rectangle from 8..56 to 40..88 on the x axis. An implementation
    // that replaced the caller's transform instead of combining with it would leave ink to the
    // left of 40 and fail the second check below.
    canvas.dc()->SetTransform(D2D1::Matrix3x2F::Translation(32, 0));
    EXPECT_TRUE(DrawIconGeometry(canvas.dc(), brush.Get(), nullptr, 4, D2D1_RECT_F{8, 8, 56, 56}, 1.0f));
    ASSERT_HRESULT_SUCCEEDED(canvas.End());
    EXPECT_GT(canvas.InkInside(40, 8, 88, 56), 100);
    EXPECT_EQ(canvas.InkOutside(40, 8, 88, 56), 0);
}

// Probes single points at a large scale to tell filled shapes from outlined ones, including icons
// where fill and outline are mixed or where only one of them may appear.
TEST(DrawIconGeometry, FillsAndOutlinesAsEachIconNeeds) {
    ComScope com;
    // 10 pixels per design unit.
    OffscreenCanvas canvas(240, 240);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    struct Case {
        const char* name;
        int id;
        D2D1_POINT_2F point;
        bool ink;
    };
    // The dot probe lies 2.1 units from the centre. With a search radius of 2 pixels it covers 1.9
    // to 2.3 units, which is outside the filled dot of 1.6 but inside the 2.475 that an additional
    // outline would reach. Ids 55 and 19 share the same two probes, so the star's centre is what
    // sets them apart.
    const Case cases[] = {
        // A 1.6 dot stroked with 1.75 would reach 2.475 from its centre.
        {"more: dot is filled", 56, {12, 12}, true},
        {"more: dot has no outline", 56, {12 + 2.1f, 12}, false},
        {"filled star: centre", 55, {12, 12}, true},
        {"filled star: outline outside the fill", 55, {12, 3 - 0.6f}, true},
        {"outlined star: centre stays clear", 19, {12, 12}, false},
        {"outlined star: outline", 19, {12, 3 - 0.6f}, true},
        {"half disc: right half filled", 61, {16, 12}, true},
        {"half disc: left half clear", 61, {8, 12}, false},
        {"half disc: left outline", 61, {3.5f, 12}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Begin();
        EXPECT_TRUE(DrawIconGeometry(canvas.dc(), brush.Get(), nullptr, c.id, D2D1_RECT_F{0, 0, 240, 240}, 1.0f));
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        EXPECT_EQ(canvas.InkNear(c.point.x * 10, c.point.y * 10, 2.0f), c.ink);
    }
}

// Follows the cache through the first factory's reference count: it rises when an icon is cached,
// stays level when the icon is drawn again, and falls back once an icon is drawn with another
// factory on the same thread.
TEST(DrawIconGeometry, ANewFactoryEmptiesTheCacheOfTheOldOne) {
    ComScope com;
    ComPtr<ID2D1Factory> first = quorl::test::NewD2DFactory();
    ComPtr<ID2D1Factory> second = quorl::test::NewD2DFactory();
    ASSERT_TRUE(first && second);
    std::optional<OffscreenCanvas> a(std::in_place, 64u, 64u, first.Get());
    OffscreenCanvas b(64, 64, second.Get());
    ASSERT_TRUE(a->ok() && b.ok());
    auto brushA = a->Brush(D2D1_COLOR_F{0, 0, 0, 1});
    // Taken after the canvas and its brush exist, so the references they hold are already included
    // and any later rise comes from the cache.
    const ULONG baseline = RefCount(first.Get());
    const D2D1_RECT_F rect{8, 8, 56, 56};

    a->Begin();
    EXPECT_TRUE(DrawIconGeometry(a->dc(), brushA.Get(), nullptr, 14, rect, 1.0f));
    EXPECT_TRUE(DrawIconGeometry(a->dc(), brushA.Get(), nullptr, 14, rect, 1.0f));
    ASSERT_HRESULT_SUCCEEDED(a->End());
    EXPECT_GT(a->InkInside(8, 8, 56, 56), 100);
    const ULONG cached = RefCount(first.Get());
    EXPECT_GT(cached, baseline) << "the cache holds the factory";
    a->Begin();
    EXPECT_TRUE(DrawIconGeometry(a->dc(), brushA.Get(), nullptr, 14, rect, 1.0f));
    ASSERT_HRESULT_SUCCEEDED(a->End());
    // A geometry rebuilt and kept on each draw would raise the count again here.
    EXPECT_EQ(RefCount(first.Get()), cached) << "a cached geometry is reused without new references";

    // Geometries of one factory cannot be drawn on a target of another: EndDraw would fail.
    auto brushB = b.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    b.Begin();
    // This one call does two things: it drops what was cached for the first factory and builds the
    // geometry anew for the second.
    EXPECT_TRUE(DrawIconGeometry(b.dc(), brushB.Get(), nullptr, 14, rect, 1.0f));
    ASSERT_HRESULT_SUCCEEDED(b.End());
    EXPECT_GT(b.InkInside(8, 8, 56, 56), 100);
    // Canvas a and its brush are still alive, so the count returns to the baseline and not to a
    // lower value.
    EXPECT_EQ(RefCount(first.Get()), baseline) << "the old factory's geometries were released";
}

// The cache belongs to the thread that draws. The factory is created out here so that its
// reference count can still be read after the worker, and with it the worker's cache, is gone.
TEST(DrawIconGeometry, AThreadReleasesItsCacheWhenItEnds) {
    ComScope com;
    ComPtr<ID2D1Factory> factory = quorl::test::NewD2DFactory();
    ASSERT_TRUE(factory);
    const ULONG baseline = RefCount(factory.Get());
    int ink = 0;
    ULONG during = 0;
    std::thread worker([&] {
        // COM is initialised per thread, so the scope of the test's own thread does not cover the
        // worker.
        ComScope threadCom;
        {
            // The inner block destroys canvas and brush before the references are counted below.
            // Without it their references would be counted too, and a missing cache would go
            // unnoticed.
            OffscreenCanvas canvas(64, 64, factory.Get());
            // Leaving early keeps ink and during at 0, and the checks after the join then report
            // the failure.
            if (!canvas.ok()) return;
            auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
            canvas.Begin();
            DrawIconGeometry(canvas.dc(), brush.Get(), nullptr, 29, D2D1_RECT_F{8, 8, 56, 56}, 1.0f);
            if (FAILED(canvas.End())) return;
            ink = canvas.InkInside(8, 8, 56, 56);
        }
        during = RefCount(factory.Get());
    });
    // Must come before the checks: it waits for the thread to end and makes the worker's writes to
    // ink and during visible here.
    worker.join();
    EXPECT_GT(ink, 100);
    EXPECT_GT(during, baseline) << "the thread's cache held the factory until the thread ended";
    EXPECT_EQ(RefCount(factory.Get()), baseline);
}

TEST(CenteredSquare, SideIsTheSmallestOfSizeWidthAndHeight) {
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        float size;
        D2D1_RECT_F expected;
    };
    // For the tall rectangle the width of 10 is the smallest value and the centre is (15, 40),
    // which gives 10..20 by 35..45. A negative size or an inverted rectangle counts as a side of
    // 0, so the result shrinks to the centre point (20, 5) and is never inverted itself.
    const Case cases[] = {
        {"wide rectangle, large size", {0, 0, 40, 10}, 100, {15, 0, 25, 10}},
        {"tall rectangle", {10, 20, 20, 60}, 50, {10, 35, 20, 45}},
        {"size smaller than both", {0, 0, 40, 10}, 6, {17, 2, 23, 8}},
        {"negative size", {0, 0, 40, 10}, -3, {20, 5, 20, 5}},
        {"inverted rectangle", {40, 0, 0, 10}, 5, {20, 5, 20, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const D2D1_RECT_F r = CenteredSquare(c.rect, c.size);
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// DrawFallbackGlyph

struct FallbackCase {
    // Glyphs in one row share one drawing and therefore one set of probes.
    std::vector<wchar_t> glyphs;
    std::vector<D2D1_POINT_2F> on;
    std::vector<D2D1_POINT_2F> off;
};

// The counterpart of IconCases for the fallback drawings, keyed by glyph and not by id. The two
// tables overlap without matching: U+E738 and U+E756, for instance, have a drawing here but no
// geometry id, and the probes of a shared glyph can differ. A glyph added here also changes the
// total checked in EveryListedGlyphDrawsInItsBoxWhereTheShapeIs.
const std::vector<FallbackCase>& FallbackCases() {
    static const std::vector<FallbackCase> cases = {
        {{0xE700}, {{12, 5}, {12, 19}}, {{12, 8.5f}}},
        {{0xE706}, {{17, 12}, {21.5f, 12}}, {{12, 12}}},
        {{0xE70D}, {{8, 12}, {16, 12}}, {{12, 8}}},
        {{0xE70E}, {{8, 12}, {16, 12}}, {{12, 16}}},
        {{0xE710}, {{12, 6}, {6, 12}}, {{7, 7}}},
        {{0xE711, 0xE8BB}, {{8, 8}, {8, 16}}, {{12, 8}}},
        {{0xE712}, {{5, 12}, {19, 12}}, {{8.5f, 12}}},
        {{0xE713}, {{20, 12}, {15, 12}, {21.5f, 12}}, {{12, 12}}},
        {{0xE718, 0xE841}, {{12, 3}, {12, 15}, {12, 20}}, {{4, 6}, {18, 18}}},
        {{0xE77A}, {{12, 3}, {12, 20}, {18, 18}}, {{4, 8}}},
        {{0xE71B}, {{3, 9}, {21, 15}, {12, 12}}, {{4, 18}}},
        {{0xE71C}, {{12, 3}, {15, 17}}, {{12, 14}}},
        {{0xE721}, {{3, 10}, {18.5f, 18.5f}}, {{10, 10}}},
        {{0xE72A, 0xE7C2, 0xE8E5}, {{8, 12}, {16, 8}}, {{8, 8}}},
        {{0xE72B, 0xE7A7}, {{16, 12}, {8, 8}}, {{16, 8}}},
        {{0xE72C}, {{3, 12}, {20, 5.5f}}, {{12, 12}}},
        {{0xE734, 0xE735}, {{13.32f, 5.18f}}, {{12, 12}}},
        {{0xE738}, {{3, 12}, {12, 21}}, {{12, 12}}},
        {{0xE8B3}, {{3, 12}, {6.5f, 14.5f}}, {{12, 18}}},
        {{0xE73E, 0xE777}, {{6.5f, 14.5f}, {14.5f, 11}}, {{9, 11}}},
        {{0xE74D, 0xE75C}, {{12, 6}, {12, 21}, {12, 3}, {9, 14}}, {{12, 14}}},
        {{0xE756}, {{1, 12}, {7, 10}, {15, 16}}, {{16, 9}}},
        {{0xE76C}, {{12, 8}}, {{8, 12}}},
        {{0xE77F}, {{5, 14}, {12, 2}}, {{12, 14}}},
        {{0xE7A1}, {{21, 12}, {8, 12}}, {{16, 12}}},
        {{0xE7BA, 0xEA39}, {{17.5f, 11.5f}, {12, 12}, {12, 18}}, {{8, 17}}},
        {{0xE7F1}, {{12, 7}, {19, 15}, {12, 11}}, {{10, 15}}},
        {{0xE7F4}, {{12, 3}, {12, 20}, {9, 22}}, {{12, 10}}},
        {{0xE80F}, {{6.5f, 6.5f}, {5, 15}, {12, 15}}, {{12, 10}}},
        {{0xE823}, {{3, 12}, {12, 8}, {15, 13}}, {{7, 15}}},
        {{0xE896}, {{12, 8}, {9, 13}, {12, 21}, {3, 19}}, {{17, 4}}},
        {{0xE898}, {{12, 15}, {8, 7}}, {{16, 16}}},
        {{0xE89F, 0xE8A0}, {{2, 12}, {15, 12}}, {{8.5f, 12}}},
        {{0xE8A1, 0xE8F1}, {{3, 10}, {12, 21}, {12, 18}}, {{12, 10}}},
        {{0xE8A5, 0xE8FD}, {{5, 12}, {12, 9}, {11, 17}}, {{12, 5.5f}}},
        {{0xE8A7}, {{3, 14}, {10, 21}, {18, 2}, {17, 7}}, {{8, 14}}},
        {{0xE8A9, 0xEA37, 0xECA5}, {{6, 2}, {18, 22}}, {{12, 12}}},
        {{0xE8AC}, {{10, 10}, {15, 14}}, {{4, 4}}},
        {{0xE8B7}, {{2, 14}, {17, 9}, {12, 21}}, {{12, 15}}},
        {{0xE8C6}, {{2, 17}, {14, 8}}, {{12, 18}}},
        {{0xE8C8, 0xE8EF}, {{7, 14}, {10, 3}}, {{14, 14}}},
        {{0xE8CB}, {{5, 12}, {17, 5}, {16, 11}}, {{17, 14}}},
        {{0xE8D2, 0xE8EC}, {{8, 3}, {17.5f, 7.5f}, {9.4f, 8}}, {{14, 12}}},
        {{0xE8F4}, {{2, 14}, {13, 15}, {13, 12}}, {{6, 17}}},
        {{0xE921}, {{12, 17}}, {{12, 12}}},
        {{0xE922}, {{4, 12}, {12, 20}}, {{12, 12}}},
        {{0xE923}, {{3, 14}, {14, 3}, {21, 10}}, {{10, 14}}},
        {{0xE946}, {{2, 12}, {12, 14}, {12, 6.7f}}, {{8, 12}}},
        {{0xE962}, {{6, 12}, {12, 5}}, {{9, 15}}},
        {{0xE968}, {{12, 2}, {1, 20}, {23, 20}, {12, 10}, {8, 13}}, {{12, 18}}},
    };
    return cases;
}

ComPtr<IDWriteFactory> NewDWriteFactory() {
    ComPtr<IDWriteFactory> factory;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. On
    // failure the caller receives an empty pointer.
    EXPECT_HRESULT_SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                 reinterpret_cast<IUnknown**>(factory.GetAddressOf())));
    return factory;
}

// Sets QUORL_COMPAT_81 for a test and puts back whatever the process had.
class FallbackGlyphs : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t value[256];
        const DWORD length = GetEnvironmentVariableW(kName, value, 256);
        if (length > 0 && length < 256) saved_ = std::wstring(value, length);
        dwrite_ = NewDWriteFactory();
    }
    // Passing null deletes the variable, so a variable that was not set before the test is not set
    // after it either.
    void TearDown() override { SetEnvironmentVariableW(kName, saved_ ? saved_->c_str() : nullptr); }

    // Null removes the variable; an empty string is a separate case, which
    // CompatibilitySwitchIsExactlyOne also tries.
    static void SetCompat(const wchar_t* value) { SetEnvironmentVariableW(kName, value); }

    static constexpr const wchar_t* kName = L"QUORL_COMPAT_81";
    // Declared before the factory because members are destroyed in reverse order: the factory is
    // released while this scope still exists.
    ComScope com_;
    ComPtr<IDWriteFactory> dwrite_;

private:
    // Empty means there is no earlier value to put back.
    std::optional<std::wstring> saved_;
};

// The fallback box of the drawing tests: a 120-DIP rectangle with font size 96 draws at 0.72 * 120 = 86.4 DIPs.
constexpr float kFallbackRect = 120;
constexpr float kFallbackSize = 86.4f;
// 8 + (120 - 86.4) / 2 = 24.8. The rectangle is square and starts at 8 in both directions, so the
// tests use this value for the top edge too.
constexpr float kFallbackLeft = 8 + (kFallbackRect - kFallbackSize) / 2;
// 86.4 / 24 = 3.6 pixels per design unit.
constexpr float kFallbackScale = kFallbackSize / 24;

TEST_F(FallbackGlyphs, EveryListedGlyphDrawsInItsBoxWhereTheShapeIs) {
    // Forces the vector drawings, so the result does not depend on whether the icon font is
    // installed.
    SetCompat(L"1");
    OffscreenCanvas canvas(136, 136);
    ASSERT_TRUE(canvas.ok());
    ASSERT_TRUE(dwrite_);
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    const D2D1_RECT_F rect{8, 8, 8 + kFallbackRect, 8 + kFallbackRect};
    const float boxRight = kFallbackLeft + kFallbackSize;
    size_t glyphs = 0;
    for (const auto& c : FallbackCases()) {
        for (wchar_t glyph : c.glyphs) {
            SCOPED_TRACE(Hex(glyph));
            ++glyphs;
            const wchar_t text[] = {glyph, 0};
            canvas.Begin();
            EXPECT_TRUE(DrawFallbackGlyph(canvas.dc(), dwrite_.Get(), text, rect, brush.Get(), 96));
            ASSERT_HRESULT_SUCCEEDED(canvas.End());
            wchar_t name[16];
            swprintf(name, 16, L"fallback-%04X", static_cast<unsigned>(glyph));
            DumpIcon(canvas, name);
            EXPECT_GT(canvas.InkInside(kFallbackLeft, kFallbackLeft, boxRight, boxRight), 50);
            EXPECT_EQ(canvas.InkOutside(kFallbackLeft, kFallbackLeft, boxRight, boxRight, 1), 0);
            for (const auto& p : c.on) {
                // The design centre (12, 12) lands at 24.8 + 43.2 = 68, which is the middle of the
                // 136-pixel canvas.
                const auto px = ToPixels(p, kFallbackLeft, kFallbackLeft, kFallbackScale);
                EXPECT_TRUE(canvas.InkNear(px.x, px.y, 1.5f)) << "no ink at (" << p.x << ", " << p.y << ")";
            }
            for (const auto& p : c.off) {
                const auto px = ToPixels(p, kFallbackLeft, kFallbackLeft, kFallbackScale);
                EXPECT_FALSE(canvas.InkNear(px.x, px.y, 2.0f)) << "ink at (" << p.x << ", " << p.y << ")";
            }
        }
    }
    // Guards the table itself: a glyph dropped or added by accident changes the total, while the
    // loop above would simply skip or accept it.
    EXPECT_EQ(glyphs, 66u);
}

// False tells the caller that this text was not handled. Apart from the missing arguments, the
// rows cover wrong lengths, both ends of the accepted character range, and glyphs within that
// range that have no drawing.
TEST_F(FallbackGlyphs, TextsItDoesNotHandle) {
    SetCompat(L"1");
    OffscreenCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    const D2D1_RECT_F rect{0, 0, 64, 64};
    struct Case {
        const char* name;
        std::wstring text;
        bool withDc, withFactory, withBrush;
    };
    const Case cases[] = {
        {"no device context", std::wstring(L"\uE721"), false, true, true},
        {"no factory", std::wstring(L"\uE721"), true, false, true},
        {"no brush", std::wstring(L"\uE721"), true, true, false},
        {"empty text", std::wstring(), true, true, true},
        {"two units", std::wstring(L"\uE721\uE721"), true, true, true},
        {"a letter", std::wstring(L"A"), true, true, true},
        {"below the private-use block", std::wstring(1, static_cast<wchar_t>(0xDFFF)), true, true, true},
        {"above U+EFFF", std::wstring(L"\uF000"), true, true, true},
        {"private-use glyph without a drawing", std::wstring(L"\uE000"), true, true, true},
        {"last private-use unit", std::wstring(L"\uEFFF"), true, true, true},
        {"glyph with a geometry but no drawing", std::wstring(L"\uE838"), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Begin();
        EXPECT_FALSE(DrawFallbackGlyph(c.withDc ? canvas.dc() : nullptr, c.withFactory ? dwrite_.Get() : nullptr,
                                       c.text, rect, c.withBrush ? brush.Get() : nullptr, 48));
        // The test sets no transform of its own, so scale 1 and shift 0 are expected back: a
        // refusal must not leave a partly applied scaling behind.
        D2D1_MATRIX_3X2_F after{};
        canvas.dc()->GetTransform(&after);
        EXPECT_EQ(after.m11, 1.0f) << "transform restored";
        EXPECT_EQ(after.dx, 0.0f) << "transform restored";
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        EXPECT_EQ(canvas.InkInside(0, 0, 64, 64), 0);
    }
}

TEST_F(FallbackGlyphs, SizeIsTheSmallerOfTheFontSizeAndSeventyTwoPercentOfTheRectangle) {
    SetCompat(L"1");
    OffscreenCanvas canvas(128, 128);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        float fontSize;
        float side;  // of the box the glyph is drawn in
    };
    // The factor applies to the shorter side: 0.72 * 100 = 72 for both rectangles that decide,
    // since the wide one is 128 by 100. A font size of 48 is below 72 and wins.
    const Case cases[] = {
        {"font size decides", {0, 0, 100, 100}, 48, 48},
        {"rectangle decides", {0, 0, 100, 100}, 200, 72},
        {"wide rectangle uses its height", {0, 14, 128, 114}, 500, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Begin();
        canvas.dc()->SetTransform(D2D1::Matrix3x2F::Translation(0, 0));
        // U+E738 is a square outline from 3 to 21: its ink marks the box exactly.
        EXPECT_TRUE(DrawFallbackGlyph(canvas.dc(), dwrite_.Get(), L"\uE738", c.rect, brush.Get(), c.fontSize));
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        const float cx = (c.rect.left + c.rect.right) / 2;
        const float cy = (c.rect.top + c.rect.bottom) / 2;
        // The square's edges at 3 and 21 are 9 units from the centre at 12. With a side of 48 a
        // unit is 2 pixels and the edges are 18 pixels out; with 72 it is 3 pixels and they are 27
        // out.
        const float unit = c.side / 24;
        EXPECT_TRUE(canvas.InkNear(cx - 9 * unit, cy, 1.0f)) << "left edge";
        EXPECT_TRUE(canvas.InkNear(cx + 9 * unit, cy, 1.0f)) << "right edge";
        EXPECT_TRUE(canvas.InkNear(cx, cy - 9 * unit, 1.0f)) << "top edge";
        // The probes at 10.5 and 7.5 units enclose the edge from both sides, so a box that is
        // noticeably too large or too small fails.
        EXPECT_FALSE(canvas.InkNear(cx - 10.5f * unit, cy, 1.0f)) << "outside the left edge";
        EXPECT_FALSE(canvas.InkNear(cx - 7.5f * unit, cy, 1.0f)) << "inside the left edge";
    }
}

TEST_F(FallbackGlyphs, CompatibilitySwitchIsExactlyOne) {
    ASSERT_TRUE(dwrite_);
    // Asked once, outside the loop, as the rows change only the variable and not the installed
    // fonts.
    const bool fontAvailable = IconFontAvailable(dwrite_.Get());
    OffscreenCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    struct Case {
        const char* name;
        const wchar_t* value;  // null: not set
        bool forced;
    };
    const Case cases[] = {
        {"exactly 1", L"1", true},        {"10", L"10", false}, {"true", L"true", false},
        {"1 with a blank", L"1 ", false}, {"0", L"0", false},   {"empty", L"", false},
        {"not set", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCompat(c.value);
        // Without the switch the font check decides; the icon font is missing under Wine and on systems
        // without it, and then the vectors are drawn as well.
        const bool drawn = c.forced || !fontAvailable;
        canvas.Begin();
        EXPECT_EQ(DrawFallbackGlyph(canvas.dc(), dwrite_.Get(), L"\uE721", D2D1_RECT_F{0, 0, 64, 64}, brush.Get(), 32),
                  drawn);
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        EXPECT_EQ(canvas.InkInside(0, 0, 64, 64) > 50, drawn);

        // A zero font size is fully handled (nothing to draw) while the fallback is active, and refused before
        // the size is looked at while it is not.
        canvas.Begin();
        EXPECT_EQ(DrawFallbackGlyph(canvas.dc(), dwrite_.Get(), L"\uE721", D2D1_RECT_F{0, 0, 64, 64}, brush.Get(), 0),
                  drawn);
        // U+E000 has no drawing and is refused at a normal size, but here it gives the same answer
        // as a listed glyph: the zero size settles the call before the glyph is looked up.
        EXPECT_EQ(DrawFallbackGlyph(canvas.dc(), dwrite_.Get(), L"\uE000", D2D1_RECT_F{0, 0, 64, 64}, brush.Get(), 0),
                  drawn);
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        EXPECT_EQ(canvas.InkInside(0, 0, 64, 64), 0);
    }
    if (!fontAvailable) {
        // Only a note, since a missing font is a legitimate setup; the log then shows that the
        // rows without the switch proved less.
        std::printf("[   NOTE   ] the icon font is missing here; the font-present branch was not exercised\n");
    }
}

TEST_F(FallbackGlyphs, NonFiniteSizesDrawNothing) {
    SetCompat(L"1");
    OffscreenCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    auto brush = canvas.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        float fontSize;
    };
    // In every row the fallback is active and the glyph has a drawing, so the call counts as
    // handled and returns true although nothing can be drawn. In the infinite row neither the font
    // size nor the rectangle supplies a finite limit.
    const Case cases[] = {
        {"not-a-number font size", {0, 0, 64, 64}, nan},
        {"negative font size", {0, 0, 64, 64}, -4},
        {"infinite rectangle, infinite font size", {0, 0, inf, inf}, inf},
        {"not-a-number edge", {nan, 0, 64, 64}, 32},
        {"empty rectangle", {10, 10, 10, 50}, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Begin();
        EXPECT_TRUE(DrawFallbackGlyph(canvas.dc(), dwrite_.Get(), L"\uE721", c.rect, brush.Get(), c.fontSize));
        ASSERT_HRESULT_SUCCEEDED(canvas.End());
        EXPECT_EQ(canvas.InkInside(0, 0, 64, 64), 0);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Geometries and fallback drawings of the same glyph

// The share of `a`'s ink pixels that lie within `reach` pixels of some ink pixel of `b`.
double ShareNear(const OffscreenCanvas& a, const OffscreenCanvas& b, int reach) {
    const int w = static_cast<int>(a.width());
    const int h = static_cast<int>(a.height());
    int ink = 0;
    int close = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (a.Alpha(x, y) < OffscreenCanvas::kInk) continue;
            ++ink;
            bool found = false;
            // Both loops also test found, so the search ends at the first ink pixel within reach.
            for (int dy = -reach; dy <= reach && !found; ++dy) {
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    // The squared distance makes the search area a disc and not a square: with a
                    // reach of 6, the offset (6, 0) counts but (5, 5) does not, as 50 is more than
                    // 36. The caller's box keeps 16 pixels from the canvas edge, so for ink inside
                    // it this reach stays within the canvas.
                    found = dx * dx + dy * dy <= reach * reach && b.Alpha(x + dx, y + dy) >= OffscreenCanvas::kInk;
                }
            }
            if (found) ++close;
        }
    }
    // A drawing without ink yields 0 and not a division by zero, so a blank canvas can never count
    // as a match.
    return ink ? static_cast<double>(close) / ink : 0.0;
}

TEST_F(FallbackGlyphs, GeometriesLookLikeTheFallbackOfTheirGlyph) {
    SetCompat(L"1");
    ASSERT_TRUE(dwrite_);
    // Both drawn into the same 96-pixel box: 4 pixels per design unit, so 6 pixels are 1.5 design units.
    OffscreenCanvas geometry(kCanvas, kCanvas);
    OffscreenCanvas fallback(kCanvas, kCanvas);
    ASSERT_TRUE(geometry.ok() && fallback.ok());
    auto geometryBrush = geometry.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    auto fallbackBrush = fallback.Brush(D2D1_COLOR_F{0, 0, 0, 1});
    const D2D1_RECT_F box{kBoxLeft, kBoxLeft, kBoxLeft + kBoxSide, kBoxLeft + kBoxSide};
    // The fallback uses only 72 percent of its rectangle, so the rectangle is enlarged to make
    // both drawings equal in size. 96 / 0.72 is about 133.3, which adds about 18.7 on each side.
    // It then extends slightly beyond the canvas, but the drawing itself stays in the box.
    const float grow = (kBoxSide / 0.72f - kBoxSide) / 2;
    const D2D1_RECT_F fallbackRect{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
    // Left out: U+E8FD is the list geometry (37) but its fallback draws a document, and the minus geometry (3)
    // is a line at the middle while the fallback of U+E921 lies at 17 units, so those pairs cannot agree.
    const wchar_t glyphs[] = {0xE700, 0xE706, 0xE70D, 0xE70E, 0xE710, 0xE711, 0xE712, 0xE713, 0xE718, 0xE71B,
                              0xE71C, 0xE721, 0xE72A, 0xE72B, 0xE72C, 0xE734, 0xE735, 0xE73E, 0xE74D, 0xE75C,
                              0xE76C, 0xE77F, 0xE7BA, 0xE7F1, 0xE7F4, 0xE80F, 0xE823, 0xE841, 0xE896, 0xE898,
                              0xE89F, 0xE8A0, 0xE8A1, 0xE8A5, 0xE8A7, 0xE8A9, 0xE8AC, 0xE8B7, 0xE8BB, 0xE8C6,
                              0xE8C8, 0xE8CB, 0xE8EC, 0xE8EF, 0xE922, 0xE923, 0xE946, 0xE968};
    for (wchar_t glyph : glyphs) {
        const wchar_t text[] = {glyph, 0};
        const int id = IconGeometryForGlyph(text);
        SCOPED_TRACE(Hex(glyph) + " id " + std::to_string(id));
        // A glyph without a geometry would otherwise go on to a draw call with id 0 and fail there
        // with a less direct message.
        ASSERT_NE(id, 0);
        geometry.Begin();
        EXPECT_TRUE(DrawIconGeometry(geometry.dc(), geometryBrush.Get(), nullptr, id, box, 1.0f));
        ASSERT_HRESULT_SUCCEEDED(geometry.End());
        fallback.Begin();
        EXPECT_TRUE(DrawFallbackGlyph(fallback.dc(), dwrite_.Get(), text, fallbackRect, fallbackBrush.Get(),
                                      kBoxSide));
        ASSERT_HRESULT_SUCCEEDED(fallback.End());
        const double geometryNearFallback = ShareNear(geometry, fallback, 6);
        const double fallbackNearGeometry = ShareNear(fallback, geometry, 6);
        // Both shares are needed. If one drawing lacked a part, all of its ink would still lie
        // near the complete one, and only the share taken the other way round would drop. A
        // quarter of the ink may differ, which leaves room for details drawn differently in the
        // two sets.
        EXPECT_GE(geometryNearFallback, 0.75);
        EXPECT_GE(fallbackNearGeometry, 0.75);
    }
}

}  // namespace
}  // namespace quorl::ui::fluent
