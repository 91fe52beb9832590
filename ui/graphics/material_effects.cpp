/*
 * Makes blurred and tinted materials with Direct2D effects and draws them behind windows, cards
 * and popups. WindowMaterial works on an image: it builds a reduced bitmap, keeps it until the
 * image, the settings, the context or the size changes enough, and stretches it over the
 * rectangle. For cards, CaptureTargetRegion first copies what is already drawn in the target, and
 * DrawMaterialRegion then draws that copy through the effects, cut to a rounded shape.
 * CreateMaterialEffectGraph supplies the tinted effect chain to both ways, while the untinted
 * blurred image has a shorter chain of its own. The drawing happens inside the caller's BeginDraw,
 * and target and transform are put back after use.
 */
#include "ui/graphics/material_effects.h"

#include "ui/graphics/card_colors.h"
#include "ui/graphics/compat_mode.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/window_material.h"

#include <d2d1effects.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Limit in pixels for the longer side of a processed image: a rectangle of 2560 by 1440 is
// processed at 1024 by 576 and scaled up when drawn.
constexpr float kLongestProcessedSide = 1024;
// Smallest difference in pixels that a kept bitmap may have from the wanted size. It matters for
// sides below 136, where an eighth is less than 16.
constexpr int32_t kMinimumReuseSlack = 16;

// At 96 dpi the bitmap's size in units equals its size in pixels, so pixel counts can serve as
// coordinates when it is drawn or fed to an effect.
constexpr D2D1_BITMAP_PROPERTIES1 TargetBitmapProperties() {
    return {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
}

constexpr D2D1_MATRIX_3X2_F kIdentity{1, 0, 0, 1, 0, 0};
constexpr D2D1_COLOR_F kOpaqueBlack{0, 0, 0, 1};

// Turns a level from 0 to 255 into the range 0 to 1 that Direct2D colours use: 243 becomes about
// 0.953.
MaterialTint Grey(float level) { return {level / 255.0f, level / 255.0f, level / 255.0f}; }

// The material of the background image for one effect and theme.
struct BackdropParameters {
    MaterialTint tint;
    // Opacity of the tint in the first blend. At 0 that blend would pass the blurred image on
    // unchanged.
    float luminosityOpacity;
    // The same for the second blend; 0 is in use here and leaves the first blend's result as it
    // is.
    float colourOpacity;
    // Standard deviation of the blur, measured at the size of the window's rectangle and not of
    // the reduced bitmap.
    float blurAmount;
};

// Acrylic blurs less and tints at 0.64, so more of the image stays visible than with the other
// materials. The default also takes in WindowEffect::None, but DrawBackdrop has returned before
// that can get here.
BackdropParameters BackdropParametersFor(WindowEffect effect, bool dark) {
    switch (effect) {
        case WindowEffect::Acrylic:
            return {Grey(dark ? 84 : 211), 0.64f, 0.0f, 30};
        case WindowEffect::MicaAlt:
            return {Grey(dark ? 10 : 218), 1.0f, dark ? 0.0f : 0.5f, 80};
        default:
            return {Grey(dark ? 32 : 243), 1.0f, dark ? 0.8f : 0.5f, 80};
    }
}

// Sets and restores the context's target and transform around drawing into another target, inside the
// caller's BeginDraw.
class TargetSwap {
public:
    // The old target and transform are read before they are replaced. The identity transform makes
    // coordinates count from the new target's own corner, whatever offset the caller had set.
    TargetSwap(ID2D1DeviceContext* dc, ID2D1Image* target) : dc_(dc) {
        dc_->GetTarget(&saved_);
        dc_->GetTransform(&transform_);
        dc_->SetTarget(target);
        dc_->SetTransform(kIdentity);
    }
    // Runs on early returns too, so a failure halfway through a drawing does not leave the caller
    // drawing into a temporary bitmap.
    ~TargetSwap() {
        dc_->SetTarget(saved_.Get());
        dc_->SetTransform(transform_);
    }
    // A copy would restore the state a second time, possibly after the caller had changed it
    // again.
    TargetSwap(const TargetSwap&) = delete;
    TargetSwap& operator=(const TargetSwap&) = delete;

private:
    ID2D1DeviceContext* dc_;
    // Holds a reference, so the caller's target stays alive while it is not set on the context.
    ComPtr<ID2D1Image> saved_;
    D2D1_MATRIX_3X2_F transform_{};
};

// A success without an object is turned into a failure, so callers may use the effect after
// testing the result alone.
HRESULT MakeEffect(ID2D1DeviceContext* dc, const GUID& id, ComPtr<ID2D1Effect>& effect) {
    const HRESULT hr = dc->CreateEffect(id, &effect);
    if (SUCCEEDED(hr) && !effect) return E_FAIL;
    return hr;
}

// GetOutput hands over a reference, which the ComPtr gives back; the receiving effect keeps its
// own on the input.
void Connect(ID2D1Effect* effect, UINT32 index, ID2D1Effect* input) {
    ComPtr<ID2D1Image> output;
    input->GetOutput(&output);
    effect->SetInput(index, output.Get());
}

// Counts pixels instead of units, so an image file's own dpi does not affect how it is fitted.
D2D1_SIZE_F SizeOf(ID2D1Bitmap* bitmap) {
    const D2D1_SIZE_U pixels = bitmap->GetPixelSize();
    return {static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
}

// A bitmap made through another context is not reused, even at the right size. The caller still
// has to compare what is specific to its cache, such as the path and the effect.
bool CacheMatches(ID2D1Bitmap1* bitmap, ID2D1DeviceContext* context, ID2D1DeviceContext* dc, int32_t width,
                  int32_t height, const ProcessingSize& wanted) {
    return bitmap && context == dc && ProcessingSizeReusable({width, height}, wanted);
}

}  // namespace

// Goes from the end of the chain to its start, so an effect is dropped before the ones it reads
// from.
void MaterialEffectGraph::Release() {
    colorBlend.Reset();
    colorOpacity.Reset();
    colorFlood.Reset();
    luminosityBlend.Reset();
    luminosityOpacity.Reset();
    luminosityFlood.Reset();
    blur.Reset();
}

// Connects the effects without drawing anything. The source is blurred and becomes the backdrop of
// a luminosity blend with the tint; that result becomes the backdrop of a colour blend with the
// same tint. The finished picture is the output of graph.colorBlend. After a failure the graph
// holds the effects made so far and must not be drawn.
HRESULT CreateMaterialEffectGraph(ID2D1DeviceContext* dc, ID2D1Image* source, MaterialTint tint,
                                  float standardDeviation, float luminosityOpacity, float colourOpacity,
                                  MaterialEffectGraph& graph) {
    if (!dc || !source) return E_POINTER;
    const D2D1_VECTOR_4F colour{tint.r, tint.g, tint.b, 1.0f};

    HRESULT hr = MakeEffect(dc, CLSID_D2D1GaussianBlur, graph.blur);
    if (FAILED(hr)) return hr;
    graph.blur->SetInput(0, source);
    graph.blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, standardDeviation);
    // The hard border keeps the output as large as the input. A soft one would spread beyond it
    // and fade out along the edges.
    graph.blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
    graph.blur->SetValue(D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION, static_cast<UINT32>(D2D1_GAUSSIANBLUR_OPTIMIZATION_SPEED));

    hr = MakeEffect(dc, CLSID_D2D1Flood, graph.luminosityFlood);
    if (FAILED(hr)) return hr;
    // The flood is opaque; how strongly it acts is set by the opacity effect that follows.
    graph.luminosityFlood->SetValue(D2D1_FLOOD_PROP_COLOR, colour);

    hr = MakeEffect(dc, CLSID_D2D1Opacity, graph.luminosityOpacity);
    if (FAILED(hr)) return hr;
    Connect(graph.luminosityOpacity.Get(), 0, graph.luminosityFlood.Get());
    graph.luminosityOpacity->SetValue(D2D1_OPACITY_PROP_OPACITY, luminosityOpacity);

    hr = MakeEffect(dc, CLSID_D2D1Blend, graph.luminosityBlend);
    if (FAILED(hr)) return hr;
    // Input 0 is the backdrop and input 1 the layer blended onto it. Swapping them would take the
    // luminosity from the wrong picture.
    Connect(graph.luminosityBlend.Get(), 0, graph.blur.Get());
    Connect(graph.luminosityBlend.Get(), 1, graph.luminosityOpacity.Get());
    graph.luminosityBlend->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_LUMINOSITY));

    // The same tint a second time, because this blend needs an opacity that is independent of the
    // first one's.
    hr = MakeEffect(dc, CLSID_D2D1Flood, graph.colorFlood);
    if (FAILED(hr)) return hr;
    graph.colorFlood->SetValue(D2D1_FLOOD_PROP_COLOR, colour);

    hr = MakeEffect(dc, CLSID_D2D1Opacity, graph.colorOpacity);
    if (FAILED(hr)) return hr;
    Connect(graph.colorOpacity.Get(), 0, graph.colorFlood.Get());
    graph.colorOpacity->SetValue(D2D1_OPACITY_PROP_OPACITY, colourOpacity);

    hr = MakeEffect(dc, CLSID_D2D1Blend, graph.colorBlend);
    if (FAILED(hr)) return hr;
    Connect(graph.colorBlend.Get(), 0, graph.luminosityBlend.Get());
    Connect(graph.colorBlend.Get(), 1, graph.colorOpacity.Get());
    graph.colorBlend->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_COLOR));
    return S_OK;
}

// Scales by the larger of the two ratios, so the image keeps its proportions, fills the target and
// sticks out equally on two opposite sides. An image of 1600 by 900 in a target of 1000 by 1000
// gets k = 1.111, a width of about 1778 and a left edge 389 before the target's.
D2D1_RECT_F FitRectCover(float imageWidth, float imageHeight, const D2D1_RECT_F& target) {
    const float targetWidth = target.right - target.left;
    const float targetHeight = target.bottom - target.top;
    // Written as negated comparisons so that NaN is caught along with zero and negative sizes,
    // before the divisions below.
    if (!(imageWidth > 0) || !(imageHeight > 0) || !(targetWidth > 0) || !(targetHeight > 0)) return target;
    const float k = std::max(targetHeight / imageHeight, targetWidth / imageWidth);
    const float left = target.left + (targetWidth - k * imageWidth) * 0.5f;
    const float top = target.top + (targetHeight - k * imageHeight) * 0.5f;
    return {left, top, left + k * imageWidth, top + k * imageHeight};
}

bool ProcessingSizeFor(const D2D1_RECT_F& rect, ProcessingSize& size) {
    const float w = rect.right - rect.left;
    const float h = rect.bottom - rect.top;
    // Also turns away NaN. The size is left untouched, so callers must not use it after false.
    if (!(w >= 2) || !(h >= 2)) return false;
    // Capped at 1, so a small rectangle is never processed larger than it is.
    const float scale = std::min(1.0f, kLongestProcessedSide / std::max(w, h));
    // Adding 0.5 rounds to the nearest pixel, and the lower limit keeps thin strips usable: 3000
    // by 4 scales to a height of 1.37, which rounds to 1 and is raised to 2.
    size.width = std::max(2, static_cast<int32_t>(scale * w + 0.5f));
    size.height = std::max(2, static_cast<int32_t>(scale * h + 0.5f));
    return true;
}

// Allows an eighth of the wanted side in either direction, so that resizing a window stretches the
// kept bitmap for a while instead of rebuilding it at each step. A wanted width of 800 accepts 700
// to 900; a wanted width of 100 accepts 84 to 116.
bool ProcessingSizeReusable(const ProcessingSize& stored, const ProcessingSize& wanted) {
    return std::abs(stored.width - wanted.width) <= std::max(kMinimumReuseSlack, wanted.width / 8) &&
           std::abs(stored.height - wanted.height) <= std::max(kMinimumReuseSlack, wanted.height / 8);
}

// ---- The window material's drawing ------------------------------------------------------------------

bool WindowMaterial::DrawBackdrop(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, WindowEffect effect, bool dark,
                                  const std::wstring& imagePath) {
    // False means that nothing was drawn, and the caller needs another background.
    if (!dc || imagePath.empty() || effect == WindowEffect::None || IsHighContrast() || !UseModernGraphics()) {
        return false;
    }
    ID2D1Bitmap1* const material = BuildMaterialBitmap(dc, rect, effect, dark, imagePath);
    if (!material) return false;
    // The stretch makes up both for the reduced processing size and for the size difference that
    // the cache allows.
    dc->DrawBitmap(material, &rect, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
    return true;
}

// The result belongs to materialBitmap and is valid until that is replaced, so callers must not
// release it. The cache fields change together at the very end, which means a failure on the way
// leaves the previous bitmap and its keys matching.
ID2D1Bitmap1* WindowMaterial::BuildMaterialBitmap(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect,
                                                  WindowEffect effect, bool dark, const std::wstring& imagePath) {
    // Asked for before the cache is looked at, so without a source there is no material even if
    // one is kept.
    ID2D1Bitmap1* const source = AcquireSourceBitmap(imagePath);
    if (!source || !dc) return nullptr;
    ProcessingSize size;
    if (!ProcessingSizeFor(rect, size)) return nullptr;
    if (CacheMatches(materialBitmap.Get(), materialContext, dc, materialWidth, materialHeight, size) &&
        materialPath == imagePath && materialEffect == effect && materialDark == dark) {
        return materialBitmap.Get();
    }
    const BackdropParameters parameters = BackdropParametersFor(effect, dark);
    // The width also sets the blur's scale: for a rectangle 2048 wide the bitmap is 1024 wide, and
    // a blur of 80 becomes 40.
    const float pw = static_cast<float>(size.width);
    const float ph = static_cast<float>(size.height);
    // The blur is given for the window's size; the material is made smaller and scaled up.
    const float deviation = parameters.blurAmount * pw / (rect.right - rect.left);

    // The fitted image is recorded as drawing commands, which serve directly as the input of the
    // effects without a bitmap in between.
    ComPtr<ID2D1CommandList> recorded;
    if (FAILED(dc->CreateCommandList(&recorded)) || !recorded) return nullptr;
    {
        const TargetSwap swap(dc, recorded.Get());
        // Transparent parts of the image come out over black, so the material is opaque.
        dc->Clear(kOpaqueBlack);
        // One pixel beyond the bitmap on every side, so that the blur finds no transparent edge.
        const D2D1_RECT_F cover = FitRectCover(SizeOf(source).width, SizeOf(source).height, {-1, -1, pw + 1, ph + 1});
        dc->DrawBitmap(source, &cover, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
    }
    // A command list must be closed before an effect can read it. The block above has ended by
    // now, so it is no longer the context's target.
    if (FAILED(recorded->Close())) return nullptr;

    MaterialEffectGraph graph;
    if (FAILED(CreateMaterialEffectGraph(dc, recorded.Get(), parameters.tint, deviation, parameters.luminosityOpacity,
                                         parameters.colourOpacity, graph))) {
        return nullptr;
    }
    const D2D1_BITMAP_PROPERTIES1 properties = TargetBitmapProperties();
    ComPtr<ID2D1Bitmap1> made;
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(size.width), static_cast<UINT32>(size.height)},
                                nullptr, 0, &properties, &made)) ||
        !made) {
        return nullptr;
    }
    {
        const TargetSwap swap(dc, made.Get());
        dc->Clear(kOpaqueBlack);
        DrawEffectOutput(dc, graph.colorBlend.Get(), D2D1_POINT_2F{0, 0}, D2D1_INTERPOLATION_MODE_LINEAR,
                         D2D1_COMPOSITE_MODE_SOURCE_OVER);
    }
    materialBitmap = std::move(made);
    materialPath = imagePath;
    materialEffect = effect;
    materialDark = dark;
    materialWidth = size.width;
    materialHeight = size.height;
    // The context is part of the key, so a call with a different one builds its own bitmap.
    materialContext = dc;
    return materialBitmap.Get();
}

bool WindowMaterial::DrawBackgroundImage(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect,
                                         const std::wstring& imagePath, float blur) {
    // A blur of 0.5 or less counts as none. If the blurred bitmap cannot be made, the sharp image
    // below is drawn in its place.
    if (blur > 0.5f) {
        if (ID2D1Bitmap1* const blurred = BuildBlurredImage(dc, rect, imagePath, blur)) {
            dc->DrawBitmap(blurred, &rect, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
            return true;
        }
    }
    ID2D1Bitmap1* const source = AcquireSourceBitmap(imagePath);
    if (!dc || !source) return false;
    const D2D1_SIZE_F size = SizeOf(source);
    const D2D1_RECT_F cover = FitRectCover(size.width, size.height, rect);
    // The fitted image usually sticks out of the rectangle on two sides, and the clip cuts that
    // off. The blurred bitmap above needs no clip, as it was cut when it was made.
    dc->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    dc->DrawBitmap(source, &cover, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
    dc->PopAxisAlignedClip();
    return true;
}

// Fits the image into a reduced bitmap, then blurs it into a second one without any tint.
// Ownership and caching work as in BuildMaterialBitmap, with the blur amount as a further key.
ID2D1Bitmap1* WindowMaterial::BuildBlurredImage(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect,
                                                const std::wstring& imagePath, float blur) {
    ID2D1Bitmap1* const source = AcquireSourceBitmap(imagePath);
    if (!source || !dc) return nullptr;
    ProcessingSize size;
    if (!ProcessingSizeFor(rect, size)) return nullptr;
    // The blur is compared with the amount the bitmap was made for, not with the last request, so
    // small steps cannot add up unnoticed: made for 10, it serves 10.4 and is rebuilt at 10.5.
    if (CacheMatches(blurredBitmap.Get(), blurredContext, dc, blurredWidth, blurredHeight, size) &&
        blurredPath == imagePath && std::fabs(blurredAmount - blur) < 0.5f) {
        return blurredBitmap.Get();
    }
    const float pw = static_cast<float>(size.width);
    const float ph = static_cast<float>(size.height);
    // Converts the blur from the rectangle's size to that of the reduced bitmap.
    const float scale = pw / (rect.right - rect.left);
    const D2D1_BITMAP_PROPERTIES1 properties = TargetBitmapProperties();
    const D2D1_SIZE_U pixelSize{static_cast<UINT32>(size.width), static_cast<UINT32>(size.height)};

    ComPtr<ID2D1Bitmap1> sharp;
    if (FAILED(dc->CreateBitmap(pixelSize, nullptr, 0, &properties, &sharp)) || !sharp) return nullptr;
    {
        const TargetSwap swap(dc, sharp.Get());
        dc->Clear(kOpaqueBlack);
        const D2D1_RECT_F cover = FitRectCover(SizeOf(source).width, SizeOf(source).height, {0, 0, pw, ph});
        dc->DrawBitmap(source, &cover, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
    }
    // The border effect repeats the edge pixels, so that the blur does not darken the edges.
    ComPtr<ID2D1Effect> border;
    if (FAILED(MakeEffect(dc, CLSID_D2D1Border, border))) return nullptr;
    border->SetInput(0, sharp.Get());
    border->SetValue(D2D1_BORDER_PROP_EDGE_MODE_X, static_cast<UINT32>(D2D1_BORDER_EDGE_MODE_CLAMP));
    border->SetValue(D2D1_BORDER_PROP_EDGE_MODE_Y, static_cast<UINT32>(D2D1_BORDER_EDGE_MODE_CLAMP));
    ComPtr<ID2D1Effect> gaussian;
    if (FAILED(MakeEffect(dc, CLSID_D2D1GaussianBlur, gaussian))) return nullptr;
    Connect(gaussian.Get(), 0, border.Get());
    gaussian->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, scale * blur);
    gaussian->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
    gaussian->SetValue(D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION,
                       static_cast<UINT32>(D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED));

    ComPtr<ID2D1Bitmap1> blurred;
    if (FAILED(dc->CreateBitmap(pixelSize, nullptr, 0, &properties, &blurred)) || !blurred) return nullptr;
    {
        const TargetSwap swap(dc, blurred.Get());
        dc->Clear(kOpaqueBlack);
        ComPtr<ID2D1Image> output;
        gaussian->GetOutput(&output);
        // The swap's destructor still puts the caller's target back on this return.
        if (!output) return nullptr;
        const D2D1_POINT_2F origin{0, 0};
        // Clamped edges make the border effect's output endless, so the part to draw has to be
        // named.
        const D2D1_RECT_F imageRect{0, 0, pw, ph};
        dc->DrawImage(output.Get(), &origin, &imageRect, D2D1_INTERPOLATION_MODE_LINEAR,
                      D2D1_COMPOSITE_MODE_SOURCE_OVER);
    }
    blurredBitmap = std::move(blurred);
    blurredPath = imagePath;
    blurredAmount = blur;
    blurredWidth = size.width;
    blurredHeight = size.height;
    blurredContext = dc;
    return blurredBitmap.Get();
}

// ---- Materials of cards and popups --------------------------------------------------------------------

bool CaptureTargetRegion(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, float margin, CapturedRegion& out) {
    // Emptied first, so that after a failure no bitmap from an earlier capture can be drawn by
    // mistake.
    out.bitmap.Reset();
    out.offsetX = 0;
    out.offsetY = 0;
    if (!dc || !(rect.right > rect.left) || !(rect.bottom > rect.top)) return false;
    // The target has to be a bitmap to be copied from; a context that is recording into a command
    // list fails here.
    ComPtr<ID2D1Image> image;
    dc->GetTarget(&image);
    ComPtr<ID2D1Bitmap1> target;
    if (!image || FAILED(image.As(&target)) || !target) return false;
    D2D1_MATRIX_3X2_F transform{};
    dc->GetTransform(&transform);
    // The copy moves whole pixels without resampling, so apart from an offset the transform must
    // be the identity.
    if (transform._11 != 1 || transform._22 != 1 || transform._12 != 0 || transform._21 != 0) return false;
    float dpiX = 0;
    float dpiY = 0;
    dc->GetDpi(&dpiX, &dpiY);
    // Only at 96 dpi is a unit one pixel, as the arithmetic below assumes.
    if (dpiX != 96 || dpiY != 96) return false;

    const float dx = transform._31;
    const float dy = transform._32;
    const D2D1_SIZE_U targetSize = target->GetPixelSize();
    const float w = static_cast<float>(targetSize.width);
    const float h = static_cast<float>(targetSize.height);
    // Edges are rounded outwards, and the margin gives the blur real pixels from around the
    // rectangle. With dx = 10, rect.left = 50.5 and a margin of 30, left is 30. Clamping comes
    // before the conversion because a negative float has no valid UINT32 value.
    const auto left = static_cast<UINT32>(std::clamp(std::floor(dx + rect.left - margin), 0.0f, w));
    const auto top = static_cast<UINT32>(std::clamp(std::floor(dy + rect.top - margin), 0.0f, h));
    const auto right = static_cast<UINT32>(std::clamp(std::ceil(dx + rect.right + margin), 0.0f, w));
    const auto bottom = static_cast<UINT32>(std::clamp(std::ceil(dy + rect.bottom + margin), 0.0f, h));
    // Nothing is left when the rectangle lies wholly outside the target.
    if (left >= right || top >= bottom) return false;

    // CopyFromBitmap needs the same pixel format on both sides. A separate copy is needed because
    // a bitmap cannot be read as an input while it is the target.
    const D2D1_BITMAP_PROPERTIES1 properties{target->GetPixelFormat(), 96, 96, D2D1_BITMAP_OPTIONS_NONE, nullptr};
    ComPtr<ID2D1Bitmap1> copy;
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{right - left, bottom - top}, nullptr, 0, &properties, &copy)) || !copy) {
        return false;
    }
    // What is drawn so far must reach the target before it is copied.
    dc->Flush();
    const D2D1_POINT_2U origin{0, 0};
    const D2D1_RECT_U source{left, top, right, bottom};
    if (FAILED(copy->CopyFromBitmap(&origin, target.Get(), &source))) return false;
    out.bitmap = std::move(copy);
    // Turns the corner back into the caller's coordinates: 30 - 10 = 20 in the example above.
    // Drawn there under the same transform, the copy lands exactly on the pixels it came from.
    out.offsetX = static_cast<float>(left) - dx;
    out.offsetY = static_cast<float>(top) - dy;
    return true;
}

// Must be drawn under the transform that was set during the capture, or the blurred picture shifts
// against what lies behind it. The tests that return false come before the first drawing call, so
// the caller can still draw a plain fill.
bool DrawMaterialRegion(ID2D1DeviceContext* dc, const CapturedRegion& captured, const D2D1_RECT_F& rect, float radius,
                        bool dark, float standardDeviation, float luminosityOpacity, float colourOpacity) {
    if (!dc || !captured.bitmap) return false;
    MaterialEffectGraph graph;
    if (FAILED(CreateMaterialEffectGraph(dc, captured.bitmap.Get(), Grey(dark ? 44 : 252), standardDeviation,
                                         luminosityOpacity, colourOpacity, graph))) {
        return false;
    }
    ComPtr<ID2D1Factory> factory;
    dc->GetFactory(&factory);
    ComPtr<ID2D1RoundedRectangleGeometry> shape;
    if (!factory || FAILED(factory->CreateRoundedRectangleGeometry(D2D1_ROUNDED_RECT{rect, radius, radius}, &shape)) ||
        !shape) {
        return false;
    }
    // The geometry alone does the cutting, with smooth round corners; the content bounds are left
    // practically unlimited.
    const D2D1_LAYER_PARAMETERS1 layer{
        D2D1_RECT_F{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX}, shape.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, kIdentity, 1.0f,
        nullptr, D2D1_LAYER_OPTIONS1_NONE};
    dc->PushLayer(&layer, nullptr);
    // Draws the whole copy with its margin, and the layer hides what lies outside the rounded
    // rectangle.
    DrawEffectOutput(dc, graph.colorBlend.Get(), D2D1_POINT_2F{captured.offsetX, captured.offsetY},
                     D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    // Must match PushLayer, so no return may be added between the two.
    dc->PopLayer();
    return true;
}

// Works like DrawMaterialRegion, but on a bitmap supplied by the caller and with square corners.
// The offset is where the bitmap's top left corner goes in the caller's coordinates, and the
// destination cuts out the visible part.
bool DrawAcrylicLayer(ID2D1DeviceContext* dc, ID2D1Bitmap* source, D2D1_POINT_2F offset, const D2D1_RECT_F& destination,
                      bool dark, float standardDeviation, float luminosityOpacity, float colourOpacity) {
    if (!dc || !source || !(destination.right > destination.left) || !(destination.bottom > destination.top)) {
        return false;
    }
    MaterialEffectGraph graph;
    if (FAILED(CreateMaterialEffectGraph(dc, source, Grey(dark ? 44 : 252), standardDeviation, luminosityOpacity,
                                         colourOpacity, graph))) {
        return false;
    }
    // Without antialiasing the edge falls on whole pixels, so no half-covered rim mixes with the
    // background.
    dc->PushAxisAlignedClip(destination, D2D1_ANTIALIAS_MODE_ALIASED);
    DrawEffectOutput(dc, graph.colorBlend.Get(), offset, D2D1_INTERPOLATION_MODE_LINEAR,
                     D2D1_COMPOSITE_MODE_SOURCE_OVER);
    dc->PopAxisAlignedClip();
    return true;
}

// In the light theme the second opacity is 0, so the colour blend leaves the picture as it is; the
// dark theme adds a little of the grey tint there.
bool DrawCardMaterial(ID2D1DeviceContext* dc, const CapturedRegion& captured, const D2D1_RECT_F& rect, float radius,
                      bool dark, float standardDeviation) {
    return DrawMaterialRegion(dc, captured, rect, radius, dark, standardDeviation, dark ? 0.96f : 0.85f,
                              dark ? 0.15f : 0.0f);
}

}  // namespace quorl::ui
