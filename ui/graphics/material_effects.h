#pragma once

// The program's "material" look made with Direct2D effects: a blur of what lies beneath, then a
// luminosity tint and a colour tint. The window material draws it from the background image
// (WindowMaterial::DrawBackdrop in ui/graphics/window_material.h); floating cards and popup menus draw it from a
// copy of what is already drawn under them. Every operation draws on the calling thread inside the
// caller's BeginDraw and EndDraw and returns false for a failed step, so that the caller draws its
// opaque colour instead: where the system lacks the blur, flood, opacity or blend effects (Wine), no
// material is ever drawn.

#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstdio>

namespace quorl::ui {

// Seven effects created together and released together in reverse order; only `colorBlend`'s output is
// drawn.
struct MaterialEffectGraph {
    Microsoft::WRL::ComPtr<ID2D1Effect> blur;
    Microsoft::WRL::ComPtr<ID2D1Effect> luminosityFlood;
    Microsoft::WRL::ComPtr<ID2D1Effect> luminosityOpacity;
    Microsoft::WRL::ComPtr<ID2D1Effect> luminosityBlend;
    Microsoft::WRL::ComPtr<ID2D1Effect> colorFlood;
    Microsoft::WRL::ComPtr<ID2D1Effect> colorOpacity;
    Microsoft::WRL::ComPtr<ID2D1Effect> colorBlend;

    MaterialEffectGraph() = default;
    ~MaterialEffectGraph() { Release(); }
    MaterialEffectGraph(const MaterialEffectGraph&) = delete;
    MaterialEffectGraph& operator=(const MaterialEffectGraph&) = delete;
    void Release();
};

struct MaterialTint {
    float r = 0;
    float g = 0;
    float b = 0;
};

// Builds the graph on `source`: E_POINTER without a context or source, else the first failing effect
// creation's result or S_OK. Effects made before a failure stay in `graph`.
HRESULT CreateMaterialEffectGraph(ID2D1DeviceContext* dc, ID2D1Image* source, MaterialTint tint,
                                  float standardDeviation, float luminosityOpacity, float colourOpacity,
                                  MaterialEffectGraph& graph);

// The rectangle with the image's aspect ratio that covers `target`, centred; `target` itself for an
// image or target without area.
D2D1_RECT_F FitRectCover(float imageWidth, float imageHeight, const D2D1_RECT_F& target);

// The pixel size at which the material and the blurred image are made for a rectangle: at most 1024 on
// the longer side, at least 2 on each. False for a rectangle under 2 pixels in either direction.
struct ProcessingSize {
    int32_t width = 0;
    int32_t height = 0;
};
bool ProcessingSizeFor(const D2D1_RECT_F& rect, ProcessingSize& size);
// Whether a bitmap made at `stored` can serve for `wanted`: within 16 pixels, or an eighth of the wanted
// size when that is more, in each direction. Small resizes of a window then reuse it.
bool ProcessingSizeReusable(const ProcessingSize& stored, const ProcessingSize& wanted);

// A copy of what is drawn under a region, placed by its offsets in the caller's drawing coordinates.
struct CapturedRegion {
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> bitmap;  // null when nothing was captured
    float offsetX = 0;
    float offsetY = 0;
};

// Copies the target's pixels under `rect` grown by `margin`, clamped to the target. False, with `out`
// empty, without a context, for an empty rectangle, or when the target is not a 96-DPI bitmap drawn with
// a translation-only transform (any other transform would capture the wrong pixels).
bool CaptureTargetRegion(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, float margin, CapturedRegion& out);

// The material made from a captured region, drawn into the rounded rectangle.
bool DrawMaterialRegion(ID2D1DeviceContext* dc, const CapturedRegion& captured, const D2D1_RECT_F& rect, float radius,
                        bool dark, float standardDeviation, float luminosityOpacity, float colourOpacity);
// The acrylic material of a popup: `source` drawn at `offset`, blurred, with a luminosity tint and a colour
// tint of #2C2C2C (dark) or #FCFCFC (light) at the two opacities, into the destination rectangle. False
// when an effect cannot be made (nothing is drawn then).
bool DrawAcrylicLayer(ID2D1DeviceContext* dc, ID2D1Bitmap* source, D2D1_POINT_2F offset, const D2D1_RECT_F& destination,
                      bool dark, float standardDeviation, float luminosityOpacity, float colourOpacity);
// DrawMaterialRegion with the card opacities.
bool DrawCardMaterial(ID2D1DeviceContext* dc, const CapturedRegion& captured, const D2D1_RECT_F& rect, float radius,
                      bool dark, float standardDeviation);

// One line of "%LOCALAPPDATA%\Quorl\material.log", printf-formatted (cut at 1023 characters) and
// stamped with the local time; also sent to the debugger and the standard error stream. Returns the
// formatted length, or -1 for a formatting error.
int MaterialLog(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

// The check behind "--material-selftest": blurs and tints a checkerboard off screen and measures the
// results. 0 when every check passed, 1 when the graphics set-up failed, 2 when a check failed.
int RunMaterialSelfTest();

}  // namespace quorl::ui
