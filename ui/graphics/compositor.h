#pragma once

// The graphics owner of one custom-drawn window: the thread's shared Direct3D device, a flip-model
// swap chain (shown by DirectComposition, or an HWND swap chain where composition is missing), the
// Direct2D device context drawing into its back buffer, the DirectWrite factory with the rendering
// parameters of the window's monitor, and the seven shared text formats. It draws nothing itself:
// the window's frame code calls BeginDraw on `deviceContext`, draws, calls EndDraw and `Present`.
//
// Calling order of a window: construct; Init; OnDpiChanged (the text formats do not exist before
// it); per frame Resize when the client size changed, draw, Present; OnDpiChanged again after a
// DPI change of the window or a change of the text scale, text backend or UI language; when
// `deviceLost` is set, RecoverDevice and, when it succeeds, OnDpiChanged before drawing;
// ReleaseDeviceResources on window destruction; then destroy. Everything runs on the window's UI
// thread.

#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dwrite_2.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::ui {

struct Theme;
namespace fluent {
class Painter;
}  // namespace fluent

// The text engine's state record with its rendered-text cache statistics.
struct ZintraEngineState;
class ZintraTextEngine;

// The Direct3D device shared by every compositor of one UI thread.
struct SharedDevice {
    // Declared so that destruction releases them in reverse order.
    Microsoft::WRL::ComPtr<ID3D11Device> device;
    Microsoft::WRL::ComPtr<IDXGIDevice1> dxgiDevice;
    Microsoft::WRL::ComPtr<ID2D1Factory1> d2dFactory;
    Microsoft::WRL::ComPtr<ID2D1Device> d2dDevice;
    int32_t users = 0;  // compositors that took this record
    // Whether the device's linear gradients draw their stops' straight colours
    // (MeasureGradientStops), measured once when the device is made; unset until then.
    std::optional<bool> straightGradientStops;
};

// The calling thread's shared device record, or null when no compositor of the thread holds one.
SharedDevice* ThreadSharedDevice();

// The process-wide switch under which every Present keeps a copy of the presented frame
// (`frameCopy`); popup translucency turns it on so that popup menus can read their owner's frame.
void SetFrameCopyEnabled(bool on);
bool FrameCopyEnabled();

// True for the four results that mean the device is gone: D2DERR_RECREATE_TARGET,
// DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET and DXGI_ERROR_DRIVER_INTERNAL_ERROR.
bool IsDeviceLossResult(HRESULT result);

// One cubic animation segment value(t) = constant + linear t + quadratic t^2 + cubic t^3 that
// runs from `from` to `to` in `duration` seconds: ease-out when opening, ease-in when closing.
struct CubicSegment {
    float constant = 0;
    float linear = 0;
    float quadratic = 0;
    float cubic = 0;
};
CubicSegment PopupAnimationSegment(double from, double to, double duration, bool opening);

class Compositor {
public:
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Binds to the window and builds everything but the text formats; true when the target
    // bitmap exists afterwards.
    bool Init(HWND window);
    // Records a new client size and, with a swap chain, resizes its buffers.
    void Resize(int32_t newWidth, int32_t newHeight);
    void ResizeTarget();
    // Refreshes the rendering parameters, keeps the frame copy, presents and commits. Nothing
    // while the device is lost.
    void Present();
    void MarkDeviceLost();
    // After a device loss: releases everything and builds it again for the same window. True
    // without doing anything when the device is not lost.
    bool RecoverDevice();
    // Releases every device object and unbinds the window.
    void ReleaseDeviceResources();
    // Refreshes the rendering parameters and rebuilds the seven text formats for the scale
    // (the window's DPI / 96).
    void OnDpiChanged(float scale);
    // New rendering parameters when the monitor (null: nearest to the window) or the text backend
    // changed; false without a factory or context, or when they cannot be made.
    bool UpdateRenderingParams(HMONITOR monitor);

    // One frame of a borderless popup: BeginDraw, a clear to transparent, the painter's frame, the
    // background in the theme's colour and the 12-DIP rounded border. The background is translucent
    // only when the backdrop is active and this compositor presents through composition.
    void BeginPopupDraw(fluent::Painter& painter, const Theme& theme, bool dark, bool highContrast,
                        bool backdropActive, float scale);
    // EndDraw, then Present; a lost device is marked instead and the frame is not presented.
    void EndPopupDraw();

    // Zoom-and-fade of the window's content around a point; false without DirectComposition.
    bool AnimatePopup(float x, float y, bool opening, double seconds);
    // Makes the content invisible ahead of an opening animation; false without DirectComposition.
    bool HideVisual();
    void ResetVisualAnimation();

    // Writes back buffer 0 to a PNG file (32 bpp BGRA); the caller has initialised COM.
    bool SaveBackBufferPng(const std::wstring& path);
    // The same picture encoded into memory, for a caller that writes it through a file it opened
    // and checked itself; false, and `png` empty, when it cannot be made.
    bool EncodeBackBufferPng(std::vector<uint8_t>& png);

    // A block of text wrapped at word boundaries to the rectangle's width, from its top-left corner,
    // not cut. Nothing without a factory, device context or format, for empty text or for a
    // rectangle without width.
    void DrawWrappedText(IDWriteTextFormat* format, const D2D1_RECT_F& rect, const wchar_t* text, uint32_t length,
                         const D2D1_COLOR_F& colour);

    // One text in the rectangle, from its top-left corner: on one line unless `wrap` is asked, cut
    // at a character with an ellipsis where it does not fit, clipped to the rectangle. Nothing
    // without a factory or device context, for empty text or an empty rectangle. Its layout is made
    // for every draw: the callers redraw changing texts many times a second.
    void DrawTrimmedText(IDWriteTextFormat* format, const D2D1_RECT_F& rect, std::wstring_view text,
                         const D2D1_COLOR_F& colour, bool wrap);

    // True for a success. A failure is formatted as "<step> failed (HRESULT 0x%08X)" into
    // `lastError` and appended to "%LOCALAPPDATA%\Quorl\quorl_graphics.log"; then false.
    bool LogFailure(HRESULT result, const wchar_t* step);

    // Hooks to the optional zintra text engine. Without a ready engine they decline, and the
    // callers draw and measure with DirectWrite and let the EDIT controls paint themselves.
    bool UsesZintraEdit() const;
    bool UsesZintraText() const;
    // alignment: 0 leading, 1 trailing, 2 centre; background may be null.
    bool TryZintraDrawText(std::wstring_view text, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
                           const D2D1_COLOR_F& textColor, const D2D1_COLOR_F* background, uint32_t alignment);
    // height may be null; both outputs are 0 when the engine does not measure.
    bool TryZintraMeasureText(std::wstring_view text, IDWriteTextFormat* format, float* widthOut,
                              float* heightOut);
    // For the mouse messages of a subclassed EDIT: the engine's answer, else DefSubclassProc's.
    LRESULT ForwardEditMouseMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                    IDWriteTextFormat* format);
    void NoteEditSelection(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    // Paints the EDIT through the engine; the EDIT is validated in every case.
    bool PaintZintraEdit(HWND edit, IDWriteTextFormat* format, const D2D1_COLOR_F& textColor,
                         const D2D1_COLOR_F& background);
    const ZintraEngineState* ZintraStats() const;

    // The drawing of the native EDIT controls of the window's own subclass procedures. An EDIT is
    // drawn by the text engine while the engine is ready, high contrast is off and no engine paint
    // of it has failed; otherwise the system draws it. Four window properties on the EDIT record
    // which drawing is in force ("Quorl.NativeEditFallback", "Quorl.NativeEditPolicy",
    // "Quorl.EditRestoreUploaded", "Quorl.EditMigrating"); timer 71 on the EDIT blinks the caret
    // that the engine draws.
    //
    // Decides the EDIT's drawing and switches it over when the decision differs from the drawing in
    // force; true for engine drawing.
    bool SyncEditRenderMode(HWND edit);
    // False for a null handle, else SyncEditRenderMode.
    bool IsEditComposited(HWND edit);
    // The first step of an EDIT's subclass procedure: true when the message was handled, with its
    // result in `*result`; the procedure then returns it and does nothing else.
    bool HandleEditMessage(IDWriteTextFormat* format, const D2D1_COLOR_F& text, const D2D1_COLOR_F& background,
                           HWND edit, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The default processing that ends an EDIT's subclass procedure, instead of a bare
    // DefSubclassProc: it repaints an engine-drawn EDIT after every message that can change what it
    // shows.
    LRESULT ForwardEditMessage(IDWriteTextFormat* format, const D2D1_COLOR_F& text, const D2D1_COLOR_F& background,
                               HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    // Paints an engine-drawn EDIT now; false when it is not engine-drawn or the paint failed.
    bool DrawEdit(IDWriteTextFormat* format, const D2D1_COLOR_F& text, const D2D1_COLOR_F& background, HWND edit);
    // One engine paint; a failure turns the EDIT over to system drawing for the rest of its life.
    // While the engine may not draw the EDIT (not ready, high contrast) nothing is painted and the
    // EDIT goes to system drawing only until the engine may again.
    bool RepaintEdit(HWND edit, IDWriteTextFormat* format, const D2D1_COLOR_F& text, const D2D1_COLOR_F& background);

    std::wstring lastError;
    HWND hwnd = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    Microsoft::WRL::ComPtr<ID3D11Device> d3dDevice;
    Microsoft::WRL::ComPtr<IDXGIDevice1> dxgiDevice;
    Microsoft::WRL::ComPtr<IDXGISwapChain1> swapChain;
    Microsoft::WRL::ComPtr<IDCompositionDevice> compositionDevice;
    Microsoft::WRL::ComPtr<IDCompositionTarget> compositionTarget;
    Microsoft::WRL::ComPtr<IDCompositionVisual> compositionVisual;
    Microsoft::WRL::ComPtr<ID2D1Factory1> d2dFactory;
    Microsoft::WRL::ComPtr<ID2D1Device> d2dDevice;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> deviceContext;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> targetBitmap;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> frameCopy;
    Microsoft::WRL::ComPtr<IDWriteFactory2> dwriteFactory;
    Microsoft::WRL::ComPtr<IDWriteRenderingParams> renderingParams;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> bodyFormat;       // UI text 14, no wrap
    Microsoft::WRL::ComPtr<IDWriteTextFormat> secondaryFormat;  // UI text 13, no wrap
    Microsoft::WRL::ComPtr<IDWriteTextFormat> smallFormat;      // UI text 12, no wrap
    Microsoft::WRL::ComPtr<IDWriteTextFormat> titleFormat;      // display 14 semibold, wrap
    Microsoft::WRL::ComPtr<IDWriteTextFormat> labelFormat;      // UI text 13, no wrap
    Microsoft::WRL::ComPtr<IDWriteTextFormat> wrapFormat;       // UI text 14, wrap
    Microsoft::WRL::ComPtr<IDWriteTextFormat> iconFormat;       // icons 16, centred
    HMONITOR paramsMonitor = nullptr;
    uint32_t paramsBackend = 0;
    bool usesComposition = false;
    bool deviceLost = false;
    // Identifies `deviceContext`: a new number, unique in the process, each time a device context is
    // made (RecoverDevice included); 0 before the first. Objects made for one context (a painter's
    // brushes) compare it, since a new context can have the address of the one it replaced.
    uint64_t deviceGeneration = 0;
    // Made at the first successful device creation, enabled for every device after it, and kept
    // until the compositor is destroyed.
    std::unique_ptr<ZintraTextEngine> textEngine;

private:
    bool CreateDevice();
    bool CreateSwapChain();
    void CaptureFrameCopy();
    void ReleaseTextFormats();
    // Whether the text engine exists and is ready for this compositor's device.
    bool EngineReady() const;
};

// The layout DrawTrimmedText draws: the rectangle's size, leading alignment, word wrapping only
// with `wrap`, character trimming with an ellipsis sign. Null when it cannot be made or for an
// empty text or rectangle.
Microsoft::WRL::ComPtr<IDWriteTextLayout> MakeTrimmedTextLayout(IDWriteFactory* factory, IDWriteTextFormat* format,
                                                                const D2D1_RECT_F& rect, std::wstring_view text,
                                                                bool wrap);

// Shows the system caret again for an EDIT that goes back to system drawing, at the place the
// engine's caret had; only while the EDIT has the focus.
void RestoreNativeCaret(HWND edit);

}  // namespace quorl::ui
