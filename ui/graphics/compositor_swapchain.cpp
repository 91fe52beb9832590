// The swap chain (composition first, HWND as fallback), its target bitmap and the frame copy.

#include "ui/graphics/compositor.h"

#include "ui/graphics/compat_mode.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Flip-discard needs the Windows 10 presentation model; without it (the compatibility mode, or a
// user32 too old to know per-monitor DPI) flip-sequential is the newest effect that works.
DXGI_SWAP_EFFECT PreferredSwapEffect() {
    if (CompatibilityMode81()) return DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // The export first appeared in Windows 10 version 1607, so earlier Windows 10 releases get
    // flip-sequential as well.
    if (!user32 || !GetProcAddress(user32, "GetDpiForWindow")) return DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    return DXGI_SWAP_EFFECT_FLIP_DISCARD;
}

}  // namespace

bool Compositor::CreateSwapChain() {
    // The factory is reached through the device's own adapter, because a swap chain has to come
    // from the factory that the device belongs to.
    ComPtr<IDXGIAdapter> adapter;
    if (!LogFailure(dxgiDevice->GetAdapter(&adapter), L"DXGI GetAdapter")) return false;
    ComPtr<IDXGIFactory2> factory;
    if (!LogFailure(adapter->GetParent(IID_PPV_ARGS(&factory)), L"IDXGIFactory2")) return false;

    DXGI_SWAP_CHAIN_DESC1 desc{};
    // A composition swap chain cannot be created with a zero size, so a window of 0 x 0 starts
    // with 1 x 1 buffers until ResizeTarget sets the real size.
    desc.Width = static_cast<UINT>(std::max<int32_t>(1, width));
    desc.Height = static_cast<UINT>(std::max<int32_t>(1, height));
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.Stereo = FALSE;
    // The flip effects allow no multisampling and need at least two buffers.
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Scaling = DXGI_SCALING_STRETCH;
    desc.SwapEffect = PreferredSwapEffect();
    desc.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
    desc.Flags = 0;

    // Composition is an optimisation and a requirement of the popup animations only; any failure
    // on its path quietly selects the HWND swap chain.
    bool composed = false;
    if (SUCCEEDED(DCompositionCreateDevice(dxgiDevice.Get(), IID_PPV_ARGS(&compositionDevice))) && compositionDevice) {
        HRESULT hr = factory->CreateSwapChainForComposition(d3dDevice.Get(), &desc, nullptr, &swapChain);
        // The system may refuse flip-discard although PreferredSwapEffect chose it, so composition
        // gets a second try with flip-sequential before it is given up.
        if (FAILED(hr) && desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD) {
            swapChain.Reset();
            desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
            hr = factory->CreateSwapChainForComposition(d3dDevice.Get(), &desc, nullptr, &swapChain);
        }
        // The chain stops at the first failing step. Commit comes last because DirectComposition
        // applies the target, visual and content only then.
        composed = SUCCEEDED(hr) && swapChain &&
                   SUCCEEDED(compositionDevice->CreateTargetForHwnd(hwnd, FALSE, &compositionTarget)) &&
                   SUCCEEDED(compositionDevice->CreateVisual(&compositionVisual)) &&
                   SUCCEEDED(compositionVisual->SetContent(swapChain.Get())) &&
                   SUCCEEDED(compositionTarget->SetRoot(compositionVisual.Get())) &&
                   SUCCEEDED(compositionDevice->Commit());
    }

    if (composed) {
        usesComposition = true;
    } else {
        // Composition may have failed halfway, so whatever it created is released before the
        // window gets a swap chain of its own.
        compositionVisual.Reset();
        compositionTarget.Reset();
        compositionDevice.Reset();
        swapChain.Reset();
        desc.Scaling = DXGI_SCALING_STRETCH;
        desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
        // A swap chain made for an HWND does not accept premultiplied alpha, so the window is
        // opaque on this path.
        desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
        const HRESULT hr = factory->CreateSwapChainForHwnd(d3dDevice.Get(), hwnd, &desc, nullptr, nullptr, &swapChain);
        if (!LogFailure(hr, L"CreateSwapChainForHwnd")) {
            swapChain.Reset();
            return false;
        }
    }
    // At most one frame may wait for presentation, which keeps the delay between drawing and
    // display short.
    dxgiDevice->SetMaximumFrameLatency(1);
    return true;
}

void Compositor::ResizeTarget() {
    // A size of zero leaves the present buffers and target in place.
    if (!swapChain || width <= 0 || height <= 0) return;
    // ResizeBuffers fails while anything still refers to a back buffer. Both the target bitmap and
    // the device context's target do, so both are let go first.
    frameCopy.Reset();
    targetBitmap.Reset();
    if (deviceContext) deviceContext->SetTarget(nullptr);

    // Returns true on failure, the reverse of LogFailure. When a step fails, the early return
    // leaves targetBitmap null and the device context without a target.
    const auto failed = [this](HRESULT hr, const wchar_t* step) {
        if (LogFailure(hr, step)) return false;
        if (IsDeviceLossResult(hr)) MarkDeviceLost();
        return true;
    };
    // Zero buffers and the unknown format keep the existing count and format.
    if (failed(swapChain->ResizeBuffers(0, static_cast<UINT>(width), static_cast<UINT>(height), DXGI_FORMAT_UNKNOWN, 0),
               L"ResizeBuffers")) {
        return;
    }
    ComPtr<IDXGISurface> surface;
    if (failed(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)), L"SwapChain GetBuffer")) return;
    if (!deviceContext) return;
    // The buffers were created for render target output only, so Direct2D requires the cannot-draw
    // option. The alpha mode follows the kind of swap chain, and 96 DPI makes one Direct2D unit
    // equal one pixel.
    const D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM,
                          usesComposition ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE),
        96.0f, 96.0f);
    ComPtr<ID2D1Bitmap1> bitmap;
    if (failed(deviceContext->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &bitmap),
               L"CreateBitmapFromDxgiSurface")) {
        return;
    }
    targetBitmap = bitmap;
    deviceContext->SetTarget(targetBitmap.Get());
}

void Compositor::CaptureFrameCopy() {
    // Dropping the copy here also frees its memory once copying is switched off.
    if (!FrameCopyEnabled() || !deviceContext || !targetBitmap) {
        frameCopy.Reset();
        return;
    }
    const D2D1_SIZE_U size = targetBitmap->GetPixelSize();
    if (frameCopy) {
        const D2D1_SIZE_U held = frameCopy->GetPixelSize();
        // A copy of equal size is reused from frame to frame. If it holds 800 x 600 and the target
        // is now 1024 x 768, it is released and created anew below.
        if (held.width != size.width || held.height != size.height) frameCopy.Reset();
    }
    if (!frameCopy) {
        // Without the target's cannot-draw option this bitmap can itself be drawn. The pixel
        // format is taken from the target because CopyFromBitmap converts nothing.
        const D2D1_BITMAP_PROPERTIES1 properties =
            D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE, targetBitmap->GetPixelFormat(), 96.0f, 96.0f);
        if (FAILED(deviceContext->CreateBitmap(size, nullptr, 0, &properties, &frameCopy))) {
            frameCopy.Reset();
            return;
        }
    }
    // Null arguments copy the whole target to the top left corner. A failed copy is discarded, so
    // an older frame is not mistaken for the current one.
    if (FAILED(frameCopy->CopyFromBitmap(nullptr, targetBitmap.Get(), nullptr))) frameCopy.Reset();
}

}  // namespace quorl::ui
