// The material effects: the processing size and its reuse, the cover rectangle, the capture of a drawn
// region, the window material's drawing on a real window's compositor, material.log and the self-test.
// Where the system lacks the blur, flood, opacity and blend effects (Wine), every material step must
// draw nothing and say so, so that the caller's plain colours stay.

#include "ui/graphics/material_effects.h"

#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/ui/graphics/material_fixture.h"
#include "ui/graphics/window_material.h"

#include <windows.h>
#include <d2d1effects.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The literal lies above the signed 32-bit range, so the cast turns it into the negative value
// that FAILED() recognises. The self-test at the end expects the same code as text in
// material.log, so the two must stay in step.
constexpr HRESULT kEffectNotRegistered = static_cast<HRESULT>(0x88990028);
// These colours are 0xRRGGBB without an alpha byte, unlike the 0xAARRGGBB values that LoadImage
// passes to WriteSplitPng.
constexpr uint32_t kMaterialEffectsWhite = 0xFFFFFF;
constexpr uint32_t kMaterialEffectsRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// ---- Sizes and rectangles -------------------------------------------------------------------------------

TEST(ProcessingSizeTest, AtMost1024OnTheLongerSideAndTwoOnEach) {
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        bool made;
        int32_t width;
        int32_t height;
    };
    // One scale serves both sides: 3000 x 1000 is scaled by 1024 / 3000, and 1000 * 0.3413 = 341.3
    // gives 341. For 4000 x 2 the height would come to 0.5 and is raised to 2. A rectangle that is
    // already under two pixels on a side is refused instead of raised. Only the extent counts, so
    // 10..510 is 500 wide.
    const Case cases[] = {
        {"3000 x 1000 is scaled down", {0, 0, 3000, 1000}, true, 1024, 341},
        {"500 x 300 at full size", {10, 20, 510, 320}, true, 500, 300},
        {"1000 x 600 at full size", {0, 0, 1000, 600}, true, 1000, 600},
        {"a tall 100 x 4096", {0, 0, 100, 4096}, true, 25, 1024},
        {"a thin 4000 x 2 keeps two pixels", {0, 0, 4000, 2}, true, 1024, 2},
        {"1.5 wide makes nothing", {0, 0, 1.5f, 300}, false, 0, 0},
        {"1.9 high makes nothing", {0, 0, 300, 1.9f}, false, 0, 0},
        {"inverted makes nothing", {300, 0, 0, 300}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingSize size;
        ASSERT_EQ(ProcessingSizeFor(c.rect, size), c.made);
        // After a refusal the test makes no claim about what the size holds, so callers must go by
        // the returned bool.
        if (!c.made) continue;
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// Each axis may differ by an eighth of the wanted size or by 16 pixels, whichever is more, and
// both axes must pass. The eighth is taken from the wanted size, not the stored one: 1142 / 8 =
// 142 allows the step of 142 from 1000, where 1000 / 8 = 125 would refuse it.
TEST(ProcessingSizeTest, SmallResizesReuseTheBitmap) {
    struct Case {
        const char* name;
        ProcessingSize stored;
        ProcessingSize wanted;
        bool reused;
    };
    const Case cases[] = {
        {"1010 x 600 reuses 1000 x 600", {1000, 600}, {1010, 600}, true},
        {"1000 x 700 rebuilds 1000 x 600 (100 > 700 / 8)", {1000, 600}, {1000, 700}, false},
        {"an eighth of the width is allowed", {1000, 600}, {1142, 600}, true},
        {"just over an eighth", {1000, 600}, {1143, 600}, false},
        {"16 pixels at least for small sizes", {100, 100}, {116, 84}, true},
        {"17 pixels on a small size", {100, 100}, {117, 100}, false},
        {"the same size", {341, 1024}, {341, 1024}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessingSizeReusable(c.stored, c.wanted), c.reused);
    }
}

// The larger of the two axis ratios is the scale, and the overhang is split evenly. For 100 x 400
// into 200 x 100 the ratios are 2 and 0.25, so the image becomes 200 x 800; centred on y = 60 it
// runs from -340 to 460. An image size or target that cannot be scaled gives the target back
// unchanged, which also avoids a division by zero.
TEST(FitRectCoverTest, CoversTheTargetCentred) {
    struct Case {
        const char* name;
        float imageWidth;
        float imageHeight;
        D2D1_RECT_F target;
        D2D1_RECT_F expected;
    };
    const Case cases[] = {
        {"wide image into a square", 200, 100, {0, 0, 100, 100}, {-50, 0, 150, 100}},
        {"tall image into a wide target", 100, 400, {10, 10, 210, 110}, {10, -340, 210, 460}},
        {"same aspect, scaled up", 50, 25, {0, 0, 200, 100}, {0, 0, 200, 100}},
        {"no image width", 0, 100, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"negative image height", 100, -5, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"empty target", 100, 100, {5, 5, 5, 50}, {5, 5, 5, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D2D1_RECT_F r = FitRectCover(c.imageWidth, c.imageHeight, c.target);
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(MaterialGraphTest, RefusesAMissingContextOrSource) {
    MaterialEffectGraph graph;
    // The refusal comes before anything is built, so the graph passed in is still empty
    // afterwards.
    EXPECT_EQ(CreateMaterialEffectGraph(nullptr, nullptr, {}, 8, 1, 0.8f, graph), E_POINTER);
    EXPECT_EQ(graph.blur.Get(), nullptr);
}

// ---- On a window's compositor ---------------------------------------------------------------------------

class MaterialDrawTest : public ::testing::Test {
protected:
    // One window keeps the thread's shared device for the whole suite, so that each test's window takes
    // it instead of building its own.
    static void SetUpTestSuite() { keeper_ = std::make_unique<test::RenderWindow>(1, 1); }
    // Without this reset the window would live on until static destruction, after main has
    // returned.
    static void TearDownTestSuite() { keeper_.reset(); }
    static inline std::unique_ptr<test::RenderWindow> keeper_;

    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // window's context without checking it.
    void SetUp() override { ASSERT_TRUE(window_.Ready()) << window_.Compositor().lastError; }

    // The compositor keeps its reference; the pointer returned here is only borrowed and must not
    // outlive window_.
    ID2D1DeviceContext* Context() { return window_.Compositor().deviceContext.Get(); }

    // One frame on white; the callback draws; the frame is read back.
    test::Pixels Frame(const std::function<void(ID2D1DeviceContext*)>& draw) {
        // The white clear is the baseline of the suite: a pixel that is not white afterwards was
        // drawn by the callback. That is how the tests prove that a refused material step left the
        // frame alone.
        const HRESULT hr = window_.Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(D2D1_COLOR_F{1, 1, 1, 1});
            draw(dc);
        });
        // An ASSERT cannot be used in a function that returns a value, so a failed draw is
        // recorded and the read-back still runs. Callers that sample single pixels check Empty()
        // first.
        EXPECT_HRESULT_SUCCEEDED(hr);
        return window_.ReadBack();
    }

    // Whether this system's Direct2D can build the whole material graph, and its answer.
    HRESULT GraphResult() {
        ComPtr<ID2D1Bitmap1> bitmap;
        const D2D1_BITMAP_PROPERTIES1 properties{
            {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_NONE, nullptr};
        EXPECT_HRESULT_SUCCEEDED(Context()->CreateBitmap(D2D1_SIZE_U{8, 8}, nullptr, 0, &properties, &bitmap));
        // The graph is a probe and is dropped on return; only the result code matters. Nothing is
        // drawn with it, so a small 8 x 8 bitmap without content is enough as its source.
        MaterialEffectGraph graph;
        return CreateMaterialEffectGraph(Context(), bitmap.Get(), {0.5f, 0.5f, 0.5f}, 8, 1, 0.8f, graph);
    }

    // This asks for the blur alone, whereas GraphResult needs the whole chain of effects. The
    // background image test depends only on this answer.
    bool BlurAvailable() {
        ComPtr<ID2D1Effect> blur;
        return SUCCEEDED(Context()->CreateEffect(CLSID_D2D1GaussianBlur, &blur));
    }

    // A material bound to the window with a decoded 200 x 100 image, red on the left and blue on the right.
    void LoadImage(WindowMaterial& material) {
        path_ = folder_.Child(L"background.png");
        ASSERT_HRESULT_SUCCEEDED(test::WriteSplitPng(path_, 200, 100, 0xFFFF0000, 0xFF0000FF));
        material.Attach(&window_.Compositor());
        // An update region left from the window's creation would end the first wait at once,
        // before the decode worker has stored anything. It therefore has to be cleared before the
        // first request for the bitmap, not after it.
        ValidateRect(window_.Hwnd(), nullptr);
        ID2D1Bitmap1* bitmap = material.AcquireSourceBitmap(path_);
        // The first request may return null while the image is still being decoded. Each
        // invalidation allows one more try, up to three, and a wait that times out ends the loop
        // early.
        for (int i = 0; !bitmap && i < 3 && test::WaitForInvalidation(window_.Hwnd()); ++i) {
            bitmap = material.AcquireSourceBitmap(path_);
        }
        ASSERT_NE(bitmap, nullptr) << "the image was not decoded";
    }

    // Members are destroyed in reverse order, so COM stays initialised until the folder and the
    // window are gone. Keep this one first.
    test::ComApartment com_;
    // The backdrop tests pass {0, 0, 200, 120} as the full window, so a change of this size has to
    // be made there too.
    test::RenderWindow window_{200, 120};
    test::TempDir folder_;
    // Empty until LoadImage has run; an empty path means "no image" to the material.
    std::wstring path_;
};

bool MaterialEffectsIsWhite(uint32_t pixel) { return test::NearRgb(pixel, kMaterialEffectsWhite, 4); }

TEST_F(MaterialDrawTest, TheMaterialGraphNeedsEffectsWineLacks) {
    const HRESULT hr = GraphResult();
    if (test::IsRunningUnderWine()) {
        EXPECT_EQ(hr, kEffectNotRegistered) << "Wine registers no Gaussian blur";
    } else {
        // On real Windows a graph that cannot be built is a failure. Without this branch, the
        // tests below that adapt to GraphResult would pass there without having checked any
        // drawing.
        EXPECT_HRESULT_SUCCEEDED(hr);
    }
}

TEST_F(MaterialDrawTest, TheBackdropIsDrawnOnlyWhereTheGraphCanBeMade) {
    WindowMaterial material;
    LoadImage(material);
    const bool graph = SUCCEEDED(GraphResult());
    // This starts as the opposite of the expected answer, so the comparison below also fails when
    // the frame never runs the callback.
    bool drawn = !graph;
    const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc) {
        drawn = material.DrawBackdrop(dc, {0, 0, 200, 120}, WindowEffect::Mica, true, path_);
    });
    ASSERT_FALSE(pixels.Empty());
    EXPECT_EQ(drawn, graph);
    if (!graph) {
        EXPECT_EQ(pixels.Count([](uint32_t p) { return !MaterialEffectsIsWhite(p); }), 0) << "the plain background stays";
        EXPECT_EQ(material.materialBitmap.Get(), nullptr);
    } else {
        EXPECT_NE(material.materialBitmap.Get(), nullptr);
        // Both sides are below the 1024 limit, so the processed bitmap has the full size of the
        // rectangle.
        EXPECT_EQ(material.materialWidth, 200);
        EXPECT_EQ(material.materialHeight, 120);
    }
}

TEST_F(MaterialDrawTest, NoBackdropForNoEffectNoImageATinyRectOrTheCompatibilityMode) {
    WindowMaterial material;
    LoadImage(material);
    struct Case {
        const char* name;
        WindowEffect effect;
        bool withPath;
        D2D1_RECT_F rect;
        bool compatibility;
    };
    // Each case breaks one condition and keeps the others valid, so a refusal can be traced to
    // that condition alone.
    const Case cases[] = {
        {"effect none", WindowEffect::None, true, {0, 0, 200, 120}, false},
        {"no image", WindowEffect::Mica, false, {0, 0, 200, 120}, false},
        {"1.5 pixels wide", WindowEffect::MicaAlt, true, {0, 0, 1.5f, 120}, false},
        {"compatibility mode", WindowEffect::Acrylic, true, {0, 0, 200, 120}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard lives for one iteration, and its destructor runs before the next case begins,
        // so the compatibility mode cannot leak from one case into another.
        const test::ScopedEnvironment compat(L"QUORL_COMPAT_81", c.compatibility ? L"1" : nullptr);
        // Starting from true means that the false expected below must come from DrawBackdrop
        // itself.
        bool drawn = true;
        const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc) {
            drawn = material.DrawBackdrop(dc, c.rect, c.effect, false, c.withPath ? path_ : std::wstring());
        });
        EXPECT_FALSE(drawn);
        EXPECT_EQ(pixels.Count([](uint32_t p) { return !MaterialEffectsIsWhite(p); }), 0);
    }
    EXPECT_FALSE(material.DrawBackdrop(nullptr, {0, 0, 200, 120}, WindowEffect::Mica, false, path_));
}

TEST_F(MaterialDrawTest, TheBackgroundImageCoversTheRectangleAndIsClippedToIt) {
    WindowMaterial material;
    LoadImage(material);
    // The 200 x 100 image covers the 100 x 100 rectangle at its own scale, its middle half visible: red
    // in the left half of the rectangle, blue in the right.
    const D2D1_RECT_F rect{50, 10, 150, 110};
    // The blur effect may be missing. A blur of 0.6 must then still draw the image, only sharp, so
    // DrawBackgroundImage returns true in all three cases, unlike the backdrop, which is refused
    // as a whole.
    const bool blurred = BlurAvailable();
    struct Case {
        const char* name;
        float blur;
        bool sharp;
    };
    const Case cases[] = {
        {"no blur", 0, true},
        {"a blur of 0.5 is still sharp", 0.5f, true},
        {"a blur of 0.6", 0.6f, !blurred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool drawn = false;
        const test::Pixels pixels =
            Frame([&](ID2D1DeviceContext* dc) { drawn = material.DrawBackgroundImage(dc, rect, path_, c.blur); });
        ASSERT_FALSE(pixels.Empty());
        EXPECT_TRUE(drawn);
        // The scaled image spans x = 0..200, well beyond the rectangle's 50..150. A white pixel
        // five pixels outside the left or right edge therefore shows that the clip works, not that
        // the image ended there.
        EXPECT_TRUE(MaterialEffectsIsWhite(pixels.At(45, 60))) << "clipped on the left";
        EXPECT_TRUE(MaterialEffectsIsWhite(pixels.At(155, 60))) << "clipped on the right";
        EXPECT_TRUE(MaterialEffectsIsWhite(pixels.At(100, 5))) << "clipped above";
        EXPECT_TRUE(MaterialEffectsIsWhite(pixels.At(100, 115))) << "clipped below";
        if (c.sharp) {
            EXPECT_TRUE(test::NearRgb(pixels.At(52, 12), kMaterialEffectsRed, 8)) << std::hex << pixels.At(52, 12);
            // The scale is max(100 / 200, 100 / 100) = 1 and the image is centred on x = 100,
            // where red meets blue. The samples at 98 and 102 keep two pixels away from that seam,
            // so smoothing at the edge cannot disturb them.
            EXPECT_TRUE(test::NearRgb(pixels.At(98, 60), kMaterialEffectsRed, 8)) << std::hex << pixels.At(98, 60);
            EXPECT_TRUE(test::NearRgb(pixels.At(102, 60), kBlue, 8)) << std::hex << pixels.At(102, 60);
            EXPECT_TRUE(test::NearRgb(pixels.At(148, 108), kBlue, 8)) << std::hex << pixels.At(148, 108);
        } else {
            // Blurred, the two halves meet in a soft edge but keep their colours away from it.
            EXPECT_GT((pixels.At(60, 60) >> 16) & 0xFF, pixels.At(60, 60) & 0xFF);
            EXPECT_GT(pixels.At(140, 60) & 0xFF, (pixels.At(140, 60) >> 16) & 0xFF);
        }
    }
    EXPECT_FALSE(material.DrawBackgroundImage(Context(), rect, std::wstring(), 0)) << "no image, nothing drawn";
}

// ---- Region capture and card material ---------------------------------------------------------------

TEST_F(MaterialDrawTest, CapturesTheTargetUnderARegionWhereTheTransformAllows) {
    struct Case {
        const char* name;
        D2D1_MATRIX_3X2_F transform;
        D2D1_RECT_F rect;
        float margin;
        bool captured;
        UINT32 width;
        UINT32 height;
        float offsetX;
        float offsetY;
    };
    const D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
    // The rectangle is moved into target pixels, grown by the margin, rounded outwards and clamped
    // to the 200 x 120 target. At the bottom right, 190 - 4 = 186 up to 200 gives a width of 14,
    // and 100 - 4 = 96 up to 120 gives a height of 24. The offset is expressed in the caller's
    // coordinates, so the translated case expects 20, 10 and not 30, 15.
    const Case cases[] = {
        {"with a margin", identity, {20, 10, 60, 40}, 4, true, 48, 38, 16, 6},
        {"translated", {1, 0, 0, 1, 10, 5}, {20, 10, 60, 40}, 0, true, 40, 30, 20, 10},
        {"fractional edges grow outwards", identity, {20.5f, 10.5f, 59.5f, 39.5f}, 0, true, 40, 30, 20, 10},
        {"clamped at the top left", identity, {-10, -10, 20, 20}, 4, true, 24, 24, 0, 0},
        {"clamped at the bottom right", identity, {190, 100, 230, 140}, 4, true, 14, 24, 186, 96},
        {"outside the target", identity, {300, 300, 320, 320}, 4, false, 0, 0, 0, 0},
        {"a scaled transform is refused", {2, 0, 0, 2, 0, 0}, {20, 10, 60, 40}, 4, false, 0, 0, 0, 0},
        {"a rotation is refused", {0, 1, -1, 0, 100, 0}, {20, 10, 60, 40}, 4, false, 0, 0, 0, 0},
        {"a skew is refused", {1, 0, 0.5f, 1, 0, 0}, {20, 10, 60, 40}, 4, false, 0, 0, 0, 0},
        {"an empty rectangle", identity, {20, 10, 20, 40}, 4, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedRegion region;
        bool captured = false;
        test::Pixels copy;
        Frame([&](ID2D1DeviceContext* dc) {
            ComPtr<ID2D1SolidColorBrush> red;
            ASSERT_HRESULT_SUCCEEDED(dc->CreateSolidColorBrush(D2D1_COLOR_F{1, 0, 0, 1}, &red));
            dc->FillRectangle(D2D1_RECT_F{40, 20, 60, 40}, red.Get());
            // Whatever the region held before is released by a refused capture too.
            CaptureTargetRegion(dc, {0, 0, 10, 10}, 0, region);
            dc->SetTransform(c.transform);
            captured = CaptureTargetRegion(dc, c.rect, c.margin, region);
            // The region has been taken by now, and the identity is put back so that the case's
            // transform does not affect the rest of the frame.
            dc->SetTransform(identity);
            // The copy is read inside the callback because reading needs the context that is
            // passed to it.
            if (captured) copy = test::ReadBitmap(dc, region.bitmap.Get());
        });
        ASSERT_EQ(captured, c.captured);
        // A refused capture must leave an empty region, so that a caller cannot go on to draw with
        // the pixels of an earlier one.
        if (!c.captured) {
            EXPECT_EQ(region.bitmap.Get(), nullptr);
            EXPECT_EQ(region.offsetX, 0);
            continue;
        }
        ASSERT_NE(region.bitmap.Get(), nullptr);
        EXPECT_EQ(region.bitmap->GetPixelSize().width, c.width);
        EXPECT_EQ(region.bitmap->GetPixelSize().height, c.height);
        EXPECT_FLOAT_EQ(region.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(region.offsetY, c.offsetY);
        // The copy holds the target's pixels: the red square at target (40..60, 20..40).
        const int left = static_cast<int>(c.offsetX + c.transform._31);
        const int top = static_cast<int>(c.offsetY + c.transform._32);
        ASSERT_FALSE(copy.Empty());
        for (int y = 0; y < copy.height; ++y) {
            for (int x = 0; x < copy.width; ++x) {
                const int tx = left + x;
                const int ty = top + y;
                const bool red = tx >= 40 && tx < 60 && ty >= 20 && ty < 40;
                // ASSERT stops at the first wrong pixel; EXPECT could report over a thousand for
                // one shifted copy.
                ASSERT_TRUE(test::NearRgb(copy.At(x, y), red ? kMaterialEffectsRed : kMaterialEffectsWhite, 4))
                    << "copy pixel " << x << "," << y << " = " << std::hex << copy.At(x, y);
            }
        }
    }
}

TEST_F(MaterialDrawTest, CaptureRefusesATargetOfAnotherDpiOrNoBitmap) {
    Frame([&](ID2D1DeviceContext* dc) {
        CapturedRegion region;
        dc->SetDpi(192, 192);
        EXPECT_FALSE(CaptureTargetRegion(dc, {0, 0, 20, 20}, 0, region)) << "192 DPI";
        // The DPI goes back to 96 first, so that the next refusal can only come from the kind of
        // target.
        dc->SetDpi(96, 96);
        ComPtr<ID2D1CommandList> list;
        ASSERT_HRESULT_SUCCEEDED(dc->CreateCommandList(&list));
        ComPtr<ID2D1Image> target;
        // This holds a reference to the frame's own target while the command list takes its place.
        // It must be set again before the callback returns, because the frame is finished and read
        // back through it.
        dc->GetTarget(&target);
        dc->SetTarget(list.Get());
        EXPECT_FALSE(CaptureTargetRegion(dc, {0, 0, 20, 20}, 0, region)) << "a command list is no bitmap";
        dc->SetTarget(target.Get());
        EXPECT_FALSE(CaptureTargetRegion(nullptr, {0, 0, 20, 20}, 0, region));
        EXPECT_EQ(region.bitmap.Get(), nullptr);
    });
}

TEST_F(MaterialDrawTest, TheCardMaterialIsDrawnOnlyWhereTheGraphCanBeMade) {
    const bool graph = SUCCEEDED(GraphResult());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        bool captured = false;
        // As in the backdrop test, the start value is the opposite of the expected one, so a
        // callback that never runs is noticed.
        bool drawn = !graph;
        const test::Pixels pixels = Frame([&](ID2D1DeviceContext* dc) {
            CapturedRegion region;
            // With the margin of 32 the capture spans x 8..192, while its top would be at -12 and
            // is clamped to 0, so it reaches from 0 to 112.
            captured = CaptureTargetRegion(dc, {40, 20, 160, 80}, 32, region);
            drawn = DrawCardMaterial(dc, region, {40, 20, 160, 80}, 8, dark, 16);
            EXPECT_FALSE(DrawCardMaterial(dc, CapturedRegion{}, {40, 20, 160, 80}, 8, dark, 16))
                << "nothing without a captured bitmap";
        });
        // The capture needs none of the effects and must succeed on every system. Checking it
        // first means that a card which is not drawn is explained by the graph and not by a
        // missing source.
        ASSERT_TRUE(captured);
        EXPECT_EQ(drawn, graph);
        if (!graph) {
            EXPECT_EQ(pixels.Count([](uint32_t p) { return !MaterialEffectsIsWhite(p); }), 0);
        }
    }
}

// ---- material.log and the self-test ---------------------------------------------------------------------

std::string MaterialLogText() {
    wchar_t base[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    std::string text;
    // The call returns 0 when the variable is not set, and the size it needs when the buffer is
    // too small. In both cases base holds no usable path, so the log counts as empty.
    if (length == 0 || length >= MAX_PATH) return text;
    test::ReadBytes(std::wstring(base) + L"\\Quorl\\material.log", text);
    return text;
}

// The last complete line of the log, without its line end (the file is written in text mode, CR LF).
std::string LastLine(const std::string& text) {
    // Text that does not end in a line feed has an unfinished last line and gives an empty result.
    // The size check also keeps size() - 2 below from wrapping around.
    if (text.size() < 2 || text.back() != '\n') return {};
    // The search starts before the final line feed, which would otherwise be found itself. For
    // "a\nbc\r\n" it starts at index 4 and finds the line feed at 1, so the line starts at 2; its
    // three characters "bc\r" then lose the carriage return.
    const size_t previous = text.rfind('\n', text.size() - 2);
    const size_t start = previous == std::string::npos ? 0 : previous + 1;
    std::string line = text.substr(start, text.size() - 1 - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

TEST(MaterialLogTest, StampsEachLineAndCutsLongMessages) {
    // The returned count covers the message alone: "short 7 line" has 12 characters, while the
    // line in the file is longer by the 13 characters of the time stamp and its space.
    ASSERT_EQ(MaterialLog("short %d %s", 7, "line"), 12);
    std::string line = LastLine(MaterialLogText());
    ASSERT_EQ(line.size(), 13u + 12u) << line;
    // "hh:mm:ss.mmm " before the message.
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 9u, 10u, 11u}) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i]))) << i;
    }
    EXPECT_EQ(line[2], ':');
    EXPECT_EQ(line[5], ':');
    EXPECT_EQ(line[8], '.');
    EXPECT_EQ(line.substr(12), " short 7 line");

    const std::string longText(2000, 'x');
    // The result is the number of characters kept, not the 2000 that snprintf would report for the
    // uncut text. The stamp does not count towards the limit, so the line in the file has 13 +
    // 1023 characters.
    EXPECT_EQ(MaterialLog("%s", longText.c_str()), 1023) << "the message is cut";
    line = LastLine(MaterialLogText());
    EXPECT_EQ(line.size(), 13u + 1023u);
    EXPECT_EQ(line.substr(13), std::string(1023, 'x'));
}

TEST(MaterialSelfTest, ReportsWhetherTheMaterialWorksHere) {
    const int result = RunMaterialSelfTest();
    const std::string log = MaterialLogText();
    // The log may still hold earlier runs, so the search goes backwards to the latest start
    // marker. Everything below looks only at the text from there on, and an old verdict cannot
    // satisfy it.
    const size_t begin = log.rfind("selftest begin");
    ASSERT_NE(begin, std::string::npos);
    const std::string run = log.substr(begin);
    // The source values and the summary are expected on every system, so they stand outside the
    // Wine branch: the self-test has to reach its end even when the effects cannot be created.
    EXPECT_NE(run.find(" source first=FF000000 last=FF000000 mean="), std::string::npos) << run;
    EXPECT_NE(run.find("summary src_var="), std::string::npos) << run;
    if (test::IsRunningUnderWine()) {
        // Missing effects count as failed checks and are not skipped. The result is therefore 2,
        // and the log must name the failing step with its code as well as give FAIL for all three
        // verdicts.
        EXPECT_EQ(result, 2) << "a check failed";
        EXPECT_NE(run.find("bitmap-std40 CreateEffect blur hr=0x88990028"), std::string::npos) << run;
        EXPECT_NE(run.find("mica-graph Create hr=0x88990028"), std::string::npos) << run;
        EXPECT_NE(run.find("verdict bitmap_blur=FAIL cmdlist_blur=FAIL mica_graph=FAIL"), std::string::npos) << run;
    } else {
        EXPECT_EQ(result, 0) << run;
        EXPECT_NE(run.find("verdict bitmap_blur=PASS cmdlist_blur=PASS mica_graph=PASS"), std::string::npos) << run;
    }
}

}  // namespace
}  // namespace quorl::ui
