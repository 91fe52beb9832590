/*
 * Asks DWM for a window's system backdrop, and turns a background image path into a device bitmap
 * without blocking the window's thread. AcquireSourceBitmap takes an image through its stages over
 * repeated calls: a request to the worker, decoded pixels in memory, then a bitmap tied to one
 * device context. Material and worker share a mutex-guarded record whose generation number rises
 * with each request, and a result counts only while its number is the latest. Storing a result
 * invalidates the window, so that the next paint can call AcquireSourceBitmap again and collect
 * it.
 */
#include "ui/graphics/window_material.h"

#include "ui/graphics/compat_mode.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/dwm_attributes.h"
#include "ui/graphics/popup_window.h"

#include <atomic>
#include <utility>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The solid caption colours while no backdrop is in force.
constexpr DWORD kCaptionDark = 0x001A1A1A;
constexpr DWORD kCaptionLight = 0x00F3F3F3;
constexpr DWORD kFirstWindows11Build = 22000;

HRESULT SetDword(const PopupStyleCalls& calls, HWND window, DWORD attribute, DWORD value) {
    return calls.setWindowAttribute(window, attribute, &value, sizeof(value));
}

// RtlGetVersion, unlike GetVersionEx, is not subject to the compatibility shims that report an older
// system to programs without a manifest entry for it.
bool SystemIsWindows11() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    const auto getVersion =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!getVersion) return false;
    OSVERSIONINFOW version{};
    static_assert(sizeof(version) == 276);
    // The call uses this size to tell which version structure it was given, so it must be set
    // beforehand.
    version.dwOSVersionInfoSize = sizeof(version);
    if (getVersion(&version) < 0) return false;
    // Windows 11 still reports major version 10, so the build decides: 10.0 build 19045 is
    // refused, build 22000 accepted.
    return version.dwMajorVersion > 10 ||
           (version.dwMajorVersion == 10 && version.dwBuildNumber >= kFirstWindows11Build);
}

bool IsWindows11(const PopupStyleCalls& calls) {
    // An answer supplied through the styling calls is asked for each time; the real one is cached,
    // since the system version cannot change while the process runs.
    if (calls.windows11) return calls.windows11();
    static const bool windows11 = SystemIsWindows11();
    return windows11;
}

DWORD BackdropTypeFor(WindowEffect effect) {
    switch (effect) {
        case WindowEffect::Acrylic:
            return dwm::kBackdropAcrylic;
        case WindowEffect::Mica:
            return dwm::kBackdropMica;
        case WindowEffect::MicaAlt:
            return dwm::kBackdropMicaAlt;
        default:
            return dwm::kBackdropNone;
    }
}

std::atomic<ImageDecoder> g_decoder{nullptr};

DecodedImage Decode(const std::wstring& path) {
    const ImageDecoder decoder = g_decoder.load();
    return decoder ? decoder(path) : DecodeImageFile(path);
}

// COM for the worker's own apartment, released when the thread ends.
class WorkerApartment {
public:
    WorkerApartment() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~WorkerApartment() {
        // Only a successful CoInitializeEx may be balanced by CoUninitialize. A failure stays in
        // Result(), and Run reports it as the decode's error.
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    WorkerApartment(const WorkerApartment&) = delete;
    WorkerApartment& operator=(const WorkerApartment&) = delete;
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

// The longest the material's destructor holds up its thread for the worker to end.
constexpr DWORD kStopWaitMs = 100;

}  // namespace

WindowEffect ParseWindowEffect(const std::wstring& text) {
    if (text == L"none") return WindowEffect::None;
    if (text == L"acrylic-material" || text == L"acrylic" || text == L"dwm-blur") return WindowEffect::Acrylic;
    if (text == L"mica") return WindowEffect::Mica;
    // "miac-alt" is a misspelling that earlier versions wrote; like any unknown text it means Mica Alt.
    return WindowEffect::MicaAlt;
}

// Not an exact inverse of ParseWindowEffect: "acrylic" and "dwm-blur" are both read as Acrylic and
// come back as "acrylic-material".
const wchar_t* WindowEffectName(WindowEffect effect) {
    switch (effect) {
        case WindowEffect::Acrylic:
            return L"acrylic-material";
        case WindowEffect::Mica:
            return L"mica";
        case WindowEffect::MicaAlt:
            return L"mica-alt";
        default:
            return L"none";
    }
}

bool ApplyWindowBackdrop(HWND window, WindowEffect effect, bool dark) {
    if (!window) return false;
    const PopupStyleCalls& calls = CurrentPopupStyleCalls();
    // The look is only asked for; a system that refuses it keeps its default, which is not worth reporting.
    SetDword(calls, window, dwm::kImmersiveDarkMode, dark ? 1 : 0);
    SetDword(calls, window, dwm::kBorderColor, dwm::kColorNone);
    SetDword(calls, window, dwm::kWindowCornerPreference, dwm::kCornerRound);

    DWORD type = dwm::kBackdropNone;
    // Even here the backdrop type is still written below, as none, so a backdrop set by an earlier
    // call is taken away.
    if (calls.highContrastOn() || !UseModernGraphics() || !IsWindows11(calls)) {
        effect = WindowEffect::None;
    } else {
        type = BackdropTypeFor(effect);
        // A value outside the three effects asks for no backdrop, so it cannot report one in force.
        if (type == dwm::kBackdropNone) effect = WindowEffect::None;
    }
    bool backdrop = SUCCEEDED(SetDword(calls, window, dwm::kSystemBackdropType, type));
    if (!backdrop && type == dwm::kBackdropMicaAlt) {
        // Builds of Windows 11 before Mica Alt know Mica.
        backdrop = SUCCEEDED(SetDword(calls, window, dwm::kSystemBackdropType, dwm::kBackdropMica));
    }
    if (!backdrop) {
        SetDword(calls, window, dwm::kSystemBackdropType, dwm::kBackdropNone);
        effect = WindowEffect::None;
    }
    // Setting the type to none can succeed as well, so success alone does not mean that a backdrop
    // is in force.
    const bool inForce = effect != WindowEffect::None && backdrop;
    SetDword(calls, window, dwm::kCaptionColor, inForce ? dwm::kColorNone : (dark ? kCaptionDark : kCaptionLight));
    // A negative margin extends the frame over the whole client area, not just a strip at its
    // edge.
    const MARGINS margins{-1, 0, 0, 0};
    calls.extendFrameIntoClientArea(window, &margins);
    return inForce;
}

bool IsTransparencyAllowed() {
    if (CurrentPopupStyleCalls().highContrastOn()) return false;
    DWORD value = 1;
    DWORD size = sizeof(value);
    // Only a successful read of 0 forbids transparency; a missing or unreadable value leaves it
    // allowed.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"EnableTransparency", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
        value == 0) {
        return false;
    }
    SYSTEM_POWER_STATUS power{};
    // mingw's headers name the battery-saver byte (SystemStatusFlag) Reserved1.
    if (GetSystemPowerStatus(&power) && power.Reserved1 == 1) return false;
    return true;
}

void SetImageDecoderForTesting(ImageDecoder decoder) { g_decoder.store(decoder); }

// ---- The decode worker --------------------------------------------------------------------------------

DWORD WINAPI WindowMaterial::DecodeWorker::Run(void* parameter) {
    // Frees the thread's reference on every way out. Declared first, it is destroyed last, so the
    // shared record outlives all use of `self`.
    const std::unique_ptr<std::shared_ptr<DecodeWorker>> reference(static_cast<std::shared_ptr<DecodeWorker>*>(parameter));
    DecodeWorker& self = **reference;
    const WorkerApartment apartment;
    // The shared generation also starts at 0, so a new thread waits until the first request raises
    // it to 1.
    uint64_t handled = 0;
    for (;;) {
        std::wstring path;
        uint64_t generation = 0;
        {
            const std::lock_guard lock(self.mutex);
            if (self.stop) break;
            path = self.path;
            generation = self.generation;
        }
        if (generation == handled) {
            // The event stays signalled when it is set before this wait begins, so a request
            // arriving after the lock was released is not lost. Several requests may share one
            // wake-up; the loop then reads only the newest path.
            WaitForSingleObject(self.wakeEvent.Get(), INFINITE);
            continue;
        }
        // An empty path is a cleared request. Marking it handled sends the loop back to waiting
        // instead of spinning.
        if (path.empty()) {
            handled = generation;
            continue;
        }
        // The decode runs without the lock, so the window's thread can make or clear a request
        // meanwhile without waiting for it.
        DecodedImage image;
        if (FAILED(apartment.Result())) {
            image.hr = apartment.Result();
        } else {
            image = Decode(path);
        }
        HWND window = nullptr;
        {
            const std::lock_guard lock(self.mutex);
            // A request, a clear or a stop that came while this one decoded makes its result outdated.
            if (!self.stop && self.generation == generation) {
                DecodeResult result;
                result.path = path;
                result.generation = generation;
                result.width = image.width;
                result.height = image.height;
                result.stride = image.stride;
                result.pixels = std::move(image.pixels);
                result.hr = image.hr;
                self.result = std::move(result);
                window = self.window;
            }
        }
        // The handle was copied under the lock and the window may be gone by now. Null must not
        // get through, because InvalidateRect would then repaint every window.
        if (window && IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
        // Records the generation that was decoded, not the current one, so a request that came in
        // meanwhile is taken up on the next turn without a wait.
        handled = generation;
    }
    return 0;
}

// ---- The material -------------------------------------------------------------------------------------

WindowMaterial::~WindowMaterial() {
    if (worker) {
        {
            const std::lock_guard lock(worker->mutex);
            worker->stop = true;
            worker->window = nullptr;
            ++worker->generation;
        }
        // Signalled after `stop` is stored, so a waiting thread wakes to find it set.
        SetEvent(worker->wakeEvent.Get());
        // A decode in progress is not waited for: the thread finds `stop` when it is done, stores nothing
        // and drops the last reference.
        WaitForSingleObject(worker->thread.Get(), kStopWaitMs);
        worker.reset();
    }
    ReleaseBitmaps();
}

HWND WindowMaterial::CompositorWindow() const { return compositor ? compositor->hwnd : nullptr; }

void WindowMaterial::Attach(Compositor* target) {
    // Must come before CompositorWindow() is read below. The decoded pixels are kept, so the new
    // compositor's bitmap can be made without another decode.
    compositor = target;
    ReleaseBitmaps();
    if (worker) {
        const std::lock_guard lock(worker->mutex);
        worker->window = CompositorWindow();
    }
}

// The material and blurred bitmaps derive from the source bitmap, so all three go together.
// Decoded pixels and the pending request are untouched.
void WindowMaterial::ReleaseBitmaps() {
    sourceBitmap.Reset();
    sourceBitmapPath.clear();
    sourceBitmapContext = nullptr;
    sourceBitmapGeneration = 0;
    materialBitmap.Reset();
    materialPath.clear();
    materialEffect = WindowEffect::None;
    materialDark = false;
    materialWidth = 0;
    materialHeight = 0;
    materialContext = nullptr;
    blurredBitmap.Reset();
    blurredPath.clear();
    blurredAmount = 0;
    blurredWidth = 0;
    blurredHeight = 0;
    blurredContext = nullptr;
}

void WindowMaterial::ClearPixels() {
    pixels.clear();
    // clear() alone would keep the capacity, and an image of 2048 by 2048 pixels takes 16 MiB.
    pixels.shrink_to_fit();
    decodedPath.clear();
    imageWidth = 0;
    imageHeight = 0;
    stride = 0;
}

void WindowMaterial::ClearImage() {
    ReleaseBitmaps();
    ClearPixels();
    failedPath.clear();
    // Without this, asking for the same path again would look like a request still pending and
    // start no decode.
    requestedPath.clear();
    if (worker) {
        const std::lock_guard lock(worker->mutex);
        // The raised number outdates a decode in progress, and the local copy is what
        // CollectResult compares against.
        requestGeneration = ++worker->generation;
        worker->path.clear();
        worker->window = CompositorWindow();
        worker->result.reset();
        SetEvent(worker->wakeEvent.Get());
    }
}

void WindowMaterial::CollectResult() {
    if (!worker) return;
    std::optional<DecodeResult> taken;
    {
        const std::lock_guard lock(worker->mutex);
        // Swapping moves the pixel buffer instead of copying it, and an outdated result is freed
        // after the lock is released.
        taken.swap(worker->result);
    }
    if (!taken || taken->generation != requestGeneration || taken->path != requestedPath) return;
    ReleaseBitmaps();
    if (FAILED(taken->hr)) {
        ClearPixels();
        // Remembered so that later paints do not decode the same bad file again; ClearImage or a
        // request for another path forgets it.
        failedPath = taken->path;
        return;
    }
    pixels = std::move(taken->pixels);
    decodedPath = std::move(taken->path);
    imageWidth = taken->width;
    imageHeight = taken->height;
    stride = taken->stride;
    failedPath.clear();
}

// `worker` is assigned last, so each early return leaves it null, which AcquireSourceBitmap treats
// as a failed image.
void WindowMaterial::CreateWorker() {
    auto made = std::make_shared<DecodeWorker>();
    made->wakeEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!made->wakeEvent) return;
    auto reference = std::make_unique<std::shared_ptr<DecodeWorker>>(made);
    // Until the thread exists, the unique_ptr owns the heap reference and frees it if creation
    // fails.
    const HANDLE thread = CreateThread(nullptr, 0, &DecodeWorker::Run, reference.get(), 0, nullptr);
    if (!thread) return;
    reference.release();  // the thread's own reference from here on
    // The thread may already be running, but Run never reads this handle, so storing it needs no
    // lock.
    made->thread.Reset(thread);
    worker = std::move(made);
}

ID2D1Bitmap1* WindowMaterial::AcquireSourceBitmap(const std::wstring& path) {
    if (!compositor) {
        // A finished decode is taken even without a compositor, so its pixels are ready at the
        // next Attach.
        CollectResult();
        ReleaseBitmaps();
        return nullptr;
    }
    CollectResult();
    ID2D1DeviceContext* const context = compositor->deviceContext.Get();
    if (!context || path.empty()) {
        ReleaseBitmaps();
        return nullptr;
    }
    // The cached bitmap is reused only if context, device generation and path all match; otherwise
    // it is rebuilt from the pixels or the image is requested.
    if (sourceBitmap && sourceBitmapContext == context && sourceBitmapGeneration == compositor->deviceGeneration &&
        sourceBitmapPath == path) {
        return sourceBitmap.Get();
    }
    if (failedPath == path) return nullptr;
    if (decodedPath == path && !pixels.empty()) {
        // A bitmap of another context (a recreated device) or another image: the bitmaps derived from it
        // belong to that one too.
        ReleaseBitmaps();
        ComPtr<ID2D1Bitmap1> made;
        const D2D1_BITMAP_PROPERTIES1 properties{
            {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_NONE, nullptr};
        const HRESULT hr =
            context->CreateBitmap(D2D1_SIZE_U{imageWidth, imageHeight}, pixels.data(), stride, &properties, &made);
        if (FAILED(hr) || !made) {
            // The pixels stay in memory, so a later call can build the bitmap on the recreated
            // device.
            if (IsDeviceLossResult(hr)) compositor->MarkDeviceLost();
            return nullptr;
        }
        sourceBitmap = std::move(made);
        sourceBitmapPath = path;
        sourceBitmapContext = context;
        sourceBitmapGeneration = compositor->deviceGeneration;
        return sourceBitmap.Get();
    }
    // This path is already with the worker. Without this test, each paint during a decode would
    // raise the generation and outdate that decode.
    if (requestedPath == path) return nullptr;

    ReleaseBitmaps();
    ClearPixels();
    failedPath.clear();
    if (!worker) CreateWorker();
    requestedPath = path;
    if (!worker) {
        // Marking the path as failed makes later paints return early instead of trying to create a
        // thread each time.
        failedPath = path;
        return nullptr;
    }
    {
        const std::lock_guard lock(worker->mutex);
        // Path and number change under one lock, so the worker cannot pair the new generation with
        // the old path.
        requestGeneration = ++worker->generation;
        worker->path = path;
        worker->window = CompositorWindow();
        worker->result.reset();
    }
    SetEvent(worker->wakeEvent.Get());
    return nullptr;
}

}  // namespace quorl::ui
