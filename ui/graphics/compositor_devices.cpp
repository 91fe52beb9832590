// The thread's shared device, device creation and the release of every device object.

#include "ui/graphics/compositor.h"

#include "ui/graphics/compositor_hooks.h"
#include "ui/graphics/fiber_local.h"
#include "ui/graphics/gradient_stops.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/zintra_engine.h"

#include <atomic>
#include <cstdlib>
#include <memory>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// One record per UI thread: every window of the thread draws with the same device. It lives in a
// fibre-local slot, which releases a record still held when its thread ends.
using SharedDeviceSlot = FiberLocal<SharedDevice>;

// The thread that ends the process releases its record from the C++ run time's exit handlers:
// Direct3D and Direct2D objects released from the slot callback inside ExitProcess can hang there
// (they do under Wine).
void ReleaseExitingThreadDevice() { SharedDeviceSlot::Reset(); }

// Stores a new record for the calling thread; false when no slot is left, and the record is freed.
bool StoreThreadDevice(std::unique_ptr<SharedDevice> record) {
    static const bool exitHandler = std::atexit(&ReleaseExitingThreadDevice) == 0;
    (void)exitHandler;
    return SharedDeviceSlot::Set(std::move(record));
}

// Counted across the process, so that a compositor made at the address of a destroyed one does not
// repeat its numbers either.
uint64_t NextDeviceGeneration() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

SharedDevice* ThreadSharedDevice() { return SharedDeviceSlot::Peek(); }

bool Compositor::CreateDevice() {
    // A removed device is useless to every window of the thread, whoever still counts on it;
    // those windows find out at their own next present and join the new record.
    SharedDevice* current = SharedDeviceSlot::Peek();
    if (current && compositor_hooks::DeviceRemovedReason(current->device.Get()) != S_OK) {
        SharedDeviceSlot::Reset();
        current = nullptr;
    }

    if (!current) {
        auto record = std::make_unique<SharedDevice>();
        HRESULT hr = compositor_hooks::CreateDevice(D3D_DRIVER_TYPE_HARDWARE, record->device.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            // Machines without a usable GPU driver still draw through the software rasteriser.
            hr = compositor_hooks::CreateDevice(D3D_DRIVER_TYPE_WARP, record->device.ReleaseAndGetAddressOf());
        }
        if (!LogFailure(hr, L"D3D11CreateDevice (hardware/WARP)")) return false;
        if (!LogFailure(record->device.As(&record->dxgiDevice), L"IDXGIDevice1")) return false;
        D2D1_FACTORY_OPTIONS options{};
        options.debugLevel = D2D1_DEBUG_LEVEL_NONE;
        hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                               reinterpret_cast<void**>(record->d2dFactory.ReleaseAndGetAddressOf()));
        if (!LogFailure(hr, L"D2D1CreateFactory")) return false;
        hr = record->d2dFactory->CreateDevice(record->dxgiDevice.Get(), &record->d2dDevice);
        if (!LogFailure(hr, L"D2D CreateDevice")) return false;
        // Measured here, before any window draws: the selection painters of every frame ask for it.
        record->straightGradientStops = MeasureGradientStops(record->d2dDevice.Get()).value_or(true);
        current = record.get();
        if (!StoreThreadDevice(std::move(record))) return LogFailure(E_OUTOFMEMORY, L"FlsSetValue");
    }

    SharedDevice& shared = *current;
    if (shared.device.Get() != d3dDevice.Get()) ++shared.users;
    d3dDevice = shared.device;
    dxgiDevice = shared.dxgiDevice;
    d2dFactory = shared.d2dFactory;
    d2dDevice = shared.d2dDevice;

    HRESULT hr = d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, deviceContext.ReleaseAndGetAddressOf());
    if (!LogFailure(hr, L"D2D CreateDeviceContext")) return false;
    deviceGeneration = NextDeviceGeneration();
    deviceContext->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    deviceContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);

    hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                             reinterpret_cast<IUnknown**>(dwriteFactory.ReleaseAndGetAddressOf()));
    if (!LogFailure(hr, L"DWriteCreateFactory")) return false;

    UpdateRenderingParams(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));

    // The engine only adds to the device: when it cannot be enabled, text goes through DirectWrite.
    if (!textEngine) textEngine = std::make_unique<ZintraTextEngine>();
    textEngine->Initialize(dwriteFactory.Get(), deviceContext.Get());
    return true;
}

void Compositor::ReleaseDeviceResources() {
    if (!deviceContext && !d3dDevice) return;

    SharedDevice* shared = SharedDeviceSlot::Peek();
    if (shared && shared->device.Get() == d3dDevice.Get() && --shared->users <= 0) SharedDeviceSlot::Reset();

    if (textEngine) textEngine->ReleaseResources();

    frameCopy.Reset();
    targetBitmap.Reset();
    if (deviceContext) deviceContext->SetTarget(nullptr);
    if (compositionTarget) compositionTarget->SetRoot(nullptr);
    if (compositionDevice) compositionDevice->Commit();

    compositionVisual.Reset();
    compositionTarget.Reset();
    compositionDevice.Reset();
    swapChain.Reset();
    deviceContext.Reset();
    d2dDevice.Reset();
    d2dFactory.Reset();
    dxgiDevice.Reset();
    d3dDevice.Reset();
    dwriteFactory.Reset();
    renderingParams.Reset();
    paramsMonitor = nullptr;

    ResetFontFallback();
    ReleaseTextFormats();

    usesComposition = false;
    deviceLost = false;
    hwnd = nullptr;
}

// Out of line, where the text engine's type is complete.
Compositor::Compositor() = default;

Compositor::~Compositor() {
    ReleaseDeviceResources();
    textEngine.reset();
}

}  // namespace quorl::ui
