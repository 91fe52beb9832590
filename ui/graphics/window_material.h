#pragma once

// The window material: the system backdrop that DWM shows behind a top-level window, and the user's
// background image drawn inside it.
//
// `WindowEffect` is the "window_effect" setting. `ApplyWindowBackdrop` asks DWM for the backdrop of an
// effect and tells whether one is in force; `IsTransparencyAllowed` is the system's permission for
// translucent drawing. `WindowMaterial` belongs to one surface (a main window's renderer, the global
// search popup): it decodes the background image on a worker thread, keeps the decoded pixels across
// device loss, makes the device bitmap for the compositor it is attached to and caches the bitmaps that
// the material effects derive from it (ui/graphics/material_effects.h). Everything but the decode worker runs on
// the thread of the window the material draws for.

#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::ui {

class Compositor;

enum class WindowEffect : int32_t {
    None = 0,
    Acrylic = 1,
    Mica = 2,
    MicaAlt = 3,
};

// The effect of a setting text, compared whole and case-sensitively: "none" 0; "acrylic-material",
// "acrylic" and "dwm-blur" 1; "mica" 2; "mica-alt" and "miac-alt" 3. Any other text, the empty one
// included, reads as Mica Alt.
WindowEffect ParseWindowEffect(const std::wstring& text);
// The text written for an effect: "acrylic-material", "mica", "mica-alt", and "none" for any other value.
const wchar_t* WindowEffectName(WindowEffect effect);

// Styles a top-level window for the effect and theme through DWM (dark title bar, no border colour,
// round corners, the backdrop type, the caption colour, the frame extended into the client area). True
// when a system backdrop is in force: only on Windows 11, outside high contrast and the compatibility
// mode, for an effect other than none, and when DWM accepted the backdrop (Mica standing in for a
// refused Mica Alt). The calls go through the styling seam of ui/graphics/popup_window.h.
bool ApplyWindowBackdrop(HWND window, WindowEffect effect, bool dark);

// False in high contrast, when the user switched the transparency effects off, or while battery saver
// is on.
bool IsTransparencyAllowed();

// One decoded image: rows of premultiplied BGRA, `stride` bytes each, at most 2048 pixels on the longer
// side.
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    std::vector<uint8_t> pixels;
    HRESULT hr = E_FAIL;
};

// Decodes the first frame of an image file into sRGB premultiplied BGRA, scaled down (Fant) when a side
// exceeds 2048 pixels. Runs on the decode worker; the caller has initialised COM.
DecodedImage DecodeImageFile(const std::wstring& path);

// The function the decode workers call; tests put one in that counts or holds the decodes. Null puts
// back DecodeImageFile. Workers read it at each decode, from their own threads.
using ImageDecoder = DecodedImage (*)(const std::wstring& path);
void SetImageDecoderForTesting(ImageDecoder decoder);

class WindowMaterial {
public:
    struct DecodeResult {
        std::wstring path;
        uint64_t generation = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t stride = 0;
        std::vector<uint8_t> pixels;
        HRESULT hr = E_FAIL;
    };

    // The state shared by one material and its worker thread; each holds a reference, so a thread still
    // decoding when the material goes keeps it alive until it has seen `stop`.
    struct DecodeWorker {
        std::mutex mutex;  // guards every member below but the two handles
        std::wstring path;  // empty: nothing to decode
        uint64_t generation = 0;  // raised for every request, clear and stop
        HWND window = nullptr;  // invalidated when a result is stored
        std::optional<DecodeResult> result;
        bool stop = false;
        common::UniqueKernelHandle wakeEvent;  // auto-reset
        common::UniqueKernelHandle thread;     // declared last so that it is closed first

        // The thread procedure; `parameter` is a heap std::shared_ptr<DecodeWorker> the thread takes over.
        static DWORD WINAPI Run(void* parameter);
    };

    WindowMaterial() = default;
    ~WindowMaterial();
    WindowMaterial(const WindowMaterial&) = delete;
    WindowMaterial& operator=(const WindowMaterial&) = delete;

    // Binds the material to a compositor (null unbinds); the bitmaps of the old one are released, a
    // pending decode is kept.
    void Attach(Compositor* compositor);
    // Forgets the image and abandons a pending decode.
    void ClearImage();
    // Releases the source, material and blurred bitmaps with their keys.
    void ReleaseBitmaps();
    // The device bitmap of the image at `path`, owned by the material and valid until the next call that
    // releases bitmaps; null while the image is decoding, when it cannot be decoded or without a device.
    // A path not asked for before starts its decode; the worker invalidates the window when it is done.
    ID2D1Bitmap1* AcquireSourceBitmap(const std::wstring& path);

    // The material made from the background image for the window effect, drawn into `rect`; false when
    // nothing was drawn (no image yet, effect none, high contrast, the compatibility mode, or an effect
    // the system lacks), and the caller draws its plain background.
    bool DrawBackdrop(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, WindowEffect effect, bool dark,
                      const std::wstring& imagePath);
    // The background image covering `rect`, blurred when `blur` is above 0.5 (the sharp image when the
    // blur cannot be made); false when nothing was drawn.
    bool DrawBackgroundImage(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, const std::wstring& imagePath,
                             float blur);
    // The cached material bitmap for the key, built when the key changed; null on any failure, with the
    // old cache kept.
    ID2D1Bitmap1* BuildMaterialBitmap(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, WindowEffect effect,
                                      bool dark, const std::wstring& imagePath);
    // The cached blurred image for the key, built when the key changed; null on any failure.
    ID2D1Bitmap1* BuildBlurredImage(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, const std::wstring& imagePath,
                                    float blur);

    Compositor* compositor = nullptr;  // not owned
    std::shared_ptr<DecodeWorker> worker;
    std::wstring requestedPath;
    uint64_t requestGeneration = 0;
    std::vector<uint8_t> pixels;
    std::wstring decodedPath;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    uint32_t stride = 0;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> sourceBitmap;
    std::wstring sourceBitmapPath;
    std::wstring failedPath;
    ID2D1DeviceContext* sourceBitmapContext = nullptr;  // identity only
    // The compositor's device generation the source bitmap was made in. A recreated device context can
    // have the address of the one it replaced, so the address alone cannot tell a stale bitmap.
    uint64_t sourceBitmapGeneration = 0;

    Microsoft::WRL::ComPtr<ID2D1Bitmap1> materialBitmap;
    std::wstring materialPath;
    WindowEffect materialEffect = WindowEffect::None;
    bool materialDark = false;
    int32_t materialWidth = 0;
    int32_t materialHeight = 0;
    ID2D1DeviceContext* materialContext = nullptr;  // identity only

    Microsoft::WRL::ComPtr<ID2D1Bitmap1> blurredBitmap;
    std::wstring blurredPath;
    float blurredAmount = 0;
    int32_t blurredWidth = 0;
    int32_t blurredHeight = 0;
    ID2D1DeviceContext* blurredContext = nullptr;  // identity only

private:
    // Takes a finished decode from the worker when it answers the current request.
    void CollectResult();
    // Creates the event and the thread; leaves `worker` null when either cannot be made.
    void CreateWorker();
    // Forgets the decoded pixels, their path and size.
    void ClearPixels();
    HWND CompositorWindow() const;
};

}  // namespace quorl::ui
