// The thread's shared Direct3D device: made by the first window of a thread, with WARP when the
// hardware device fails; shared by the thread's windows; replaced after a removal; released with the
// last window. Every test here starts on a thread whose windows hold no device, so each makes devices
// of its own, and they have a program of their own.

#include "ui/graphics/compositor.h"

#include "tests/support/render_harness.h"
#include "tests/support/text.h"
#include "tests/ui/graphics/compositor_fixture.h"
#include "ui/graphics/compositor_hooks.h"
#include "ui/graphics/text_formats.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using namespace compositor_test;
using quorl::test::Narrow;
using Microsoft::WRL::ComPtr;
using test::RenderWindow;

// The thread's shared device itself: its making, sharing, loss and release. These tests start on a
// thread whose windows hold no device.
class CompositorDeviceTest : public CompositorTestBase {};

// A failed recovery must leave the compositor lost but still bound to its window, so that a later
// call can succeed. The test loses the device, makes every creation fail, then lifts the failure
// and recovers the same compositor.
TEST_F(CompositorDeviceTest, FailedRecoveryStaysLostAndRetries) {
    RenderWindow window(16, 16);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    GraphicsLog log;
    c.MarkDeviceLost();

    // The driver type is ignored, so the hardware attempt and the WARP attempt both fail and no
    // fallback can hide the failure.
    compositor_hooks::SetCreateDevice([](D3D_DRIVER_TYPE, ID3D11Device** device) {
        *device = nullptr;
        return DXGI_ERROR_UNSUPPORTED;
    });
    EXPECT_FALSE(c.RecoverDevice());
    EXPECT_TRUE(c.deviceLost);
    EXPECT_EQ(c.hwnd, window.Hwnd()) << "the window stays bound for the next try";
    // 0x887A0004 is the value of DXGI_ERROR_UNSUPPORTED, so the message carries the very code the
    // hook returned.
    EXPECT_EQ(Narrow(c.lastError), "D3D11CreateDevice (hardware/WARP) failed (HRESULT 0x887A0004)");

    compositor_hooks::SetCreateDevice(nullptr);
    EXPECT_TRUE(c.RecoverDevice());
    EXPECT_FALSE(c.deviceLost);
    EXPECT_TRUE(c.targetBitmap);
}

TEST_F(CompositorDeviceTest, HardwareFailureRetriesWithWarpAndOnlyTheSecondFailureIsLogged) {
    // A device already held by the thread would be shared with the new window, the hook would not
    // be called and the list of tried types would stay empty.
    ASSERT_EQ(ThreadSharedDevice(), nullptr) << "no other compositor may hold the thread's device";
    struct Case {
        const char* name;
        bool hardwareFails;
        bool warpFails;
        // Compared element by element, so the order counts: hardware has to come before WARP.
        std::vector<D3D_DRIVER_TYPE> tried;
        bool ready;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"hardware works", false, false, {D3D_DRIVER_TYPE_HARDWARE}, true, {}},
        {"warp after hardware", true, false, {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}, true, {}},
        {"both fail",
         true,
         true,
         {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP},
         false,
         {"D3D11CreateDevice (hardware/WARP) failed (HRESULT 0x887A0004)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<D3D_DRIVER_TYPE> tried;
        // The hook refers to this pass's own case and list, so each pass installs a new one before
        // it makes its window.
        compositor_hooks::SetCreateDevice([&](D3D_DRIVER_TYPE type, ID3D11Device** device) -> HRESULT {
            tried.push_back(type);
            // In the second case the hardware type reads true and fails, then WARP reads false and
            // goes on to the real creation.
            const bool fail = type == D3D_DRIVER_TYPE_HARDWARE ? c.hardwareFails : c.warpFails;
            if (fail) {
                *device = nullptr;
                return DXGI_ERROR_UNSUPPORTED;
            }
            return compositor_hooks::RealCreateDevice(type, device);
        });
        GraphicsLog log;
        {
            // The window lives in an inner scope so that it is gone before the last check of the
            // pass, and the next pass again starts without a device.
            RenderWindow window(16, 16);
            EXPECT_EQ(tried, c.tried);
            EXPECT_EQ(window.Ready(), c.ready);
            // When WARP succeeds the expected list is empty: the hardware failure before it leaves
            // no line in the log.
            EXPECT_EQ(log.NewLines(), c.logged);
            EXPECT_EQ(ThreadSharedDevice() != nullptr, c.ready);
            if (c.ready) {
                EXPECT_TRUE(window.Compositor().lastError.empty());
                ASSERT_NE(ThreadSharedDevice(), nullptr);
                EXPECT_EQ(ThreadSharedDevice()->users, 1);
            } else {
                EXPECT_EQ(window.Compositor().hwnd, window.Hwnd()) << "bound but not drawable";
                EXPECT_FALSE(window.Compositor().d3dDevice);
            }
        }
        // Holds for the failed case too: a window that got no device leaves no shared entry
        // behind.
        EXPECT_EQ(ThreadSharedDevice(), nullptr);
    }
}

TEST_F(CompositorDeviceTest, WindowsOfOneThreadShareOneDevice) {
    ASSERT_EQ(ThreadSharedDevice(), nullptr);
    // Held by pointer so that the windows can be destroyed one at a time, in the middle of the
    // test.
    auto first = std::make_unique<RenderWindow>(16, 16);
    auto second = std::make_unique<RenderWindow>(20, 20);
    ASSERT_TRUE(first->Ready() && second->Ready());
    SharedDevice* shared = ThreadSharedDevice();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->users, 2);
    EXPECT_EQ(first->Compositor().d3dDevice.Get(), shared->device.Get());
    EXPECT_EQ(second->Compositor().d3dDevice.Get(), shared->device.Get());
    EXPECT_EQ(first->Compositor().d2dDevice.Get(), second->Compositor().d2dDevice.Get());
    // The devices are common to both windows, but each draws through a context of its own.
    EXPECT_NE(first->Compositor().deviceContext.Get(), second->Compositor().deviceContext.Get());
    EXPECT_NE(first->Compositor().deviceGeneration, second->Compositor().deviceGeneration)
        << "each context has a number of its own";
    // Copied out now because both compositors are destroyed before the third window's number is
    // compared with them.
    const uint64_t earlier[] = {first->Compositor().deviceGeneration, second->Compositor().deviceGeneration};

    first.reset();
    // The same object must survive, not an equal replacement: the second window still counts as a
    // user.
    ASSERT_EQ(ThreadSharedDevice(), shared);
    EXPECT_EQ(shared->users, 1);
    ASSERT_HRESULT_SUCCEEDED(second->Draw([](ID2D1DeviceContext* dc) { Clear(dc, kRed); }));
    // (19, 19) is the last pixel of the 20 by 20 window and lies outside a 16 by 16 one, so the
    // surviving window's whole target is still drawable.
    EXPECT_EQ(test::Rgb(second->ReadBack().At(19, 19)), kRed);

    second.reset();
    EXPECT_EQ(ThreadSharedDevice(), nullptr);

    RenderWindow third(16, 16);
    ASSERT_TRUE(third.Ready());
    ASSERT_NE(ThreadSharedDevice(), nullptr);
    EXPECT_EQ(ThreadSharedDevice()->users, 1);
    for (uint64_t generation : earlier) {
        EXPECT_NE(third.Compositor().deviceGeneration, generation) << "numbers are not repeated by a new compositor";
    }
}

TEST_F(CompositorDeviceTest, AfterARemovalEachWindowRecoversOntoTheNewDevice) {
    RenderWindow a(16, 16);
    RenderWindow b(16, 16);
    ASSERT_TRUE(a.Ready() && b.Ready());
    // This reference keeps the old device alive, so a new device cannot be given the same address
    // and the pointer comparisons below stay meaningful.
    ComPtr<ID3D11Device> removed = ThreadSharedDevice()->device;
    // Only the old device reports a removal. The replacement gives its real state, otherwise it
    // would look removed as well.
    compositor_hooks::SetDeviceRemovedReason([removed](ID3D11Device* device) {
        return device == removed.Get() ? DXGI_ERROR_DEVICE_REMOVED : compositor_hooks::RealDeviceRemovedReason(device);
    });
    // The swap chain is asked for the device it was made on, so a window's presents fail until it
    // has a swap chain on the new device.
    compositor_hooks::SetPresent([removed](IDXGISwapChain1* swapChain) {
        ComPtr<ID3D11Device> device;
        swapChain->GetDevice(IID_PPV_ARGS(&device));
        return device.Get() == removed.Get() ? DXGI_ERROR_DEVICE_REMOVED : compositor_hooks::RealPresent(swapChain);
    });

    a.Compositor().Present();
    ASSERT_TRUE(a.Compositor().deviceLost);
    ASSERT_TRUE(a.Compositor().RecoverDevice());
    SharedDevice* fresh = ThreadSharedDevice();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->device.Get(), removed.Get()) << "the removed device was replaced";
    // Only a has moved over; b still holds the old device and is not counted here.
    EXPECT_EQ(fresh->users, 1);
    EXPECT_EQ(a.Compositor().d3dDevice.Get(), fresh->device.Get());

    EXPECT_EQ(b.Compositor().d3dDevice.Get(), removed.Get()) << "b has not noticed yet";
    b.Compositor().Present();
    ASSERT_TRUE(b.Compositor().deviceLost);
    ASSERT_TRUE(b.Compositor().RecoverDevice());
    EXPECT_EQ(ThreadSharedDevice(), fresh);
    // The count goes from 1 to 2. Had b's release of the old device been charged to the new one,
    // it would end lower.
    EXPECT_EQ(fresh->users, 2) << "releasing the old references leaves the new count alone";
    EXPECT_EQ(b.Compositor().d3dDevice.Get(), fresh->device.Get());

    for (RenderWindow* window : {&a, &b}) {
        window->Compositor().Present();
        EXPECT_FALSE(window->Compositor().deviceLost);
    }
}

TEST_F(CompositorDeviceTest, ReleaseUnbindsAndDropsEverything) {
    RenderWindow window(16, 16);
    ASSERT_TRUE(window.Ready());
    Compositor& c = window.Compositor();
    // Read before the release, so that the checks below can tell one step of the number from two.
    const uint64_t generation = TextGeneration();
    c.ReleaseDeviceResources();
    EXPECT_EQ(TextGeneration(), generation + 1);
    EXPECT_EQ(c.hwnd, nullptr);
    EXPECT_FALSE(c.d3dDevice || c.dxgiDevice || c.swapChain || c.compositionDevice || c.compositionTarget ||
                 c.compositionVisual || c.d2dFactory || c.d2dDevice || c.deviceContext || c.targetBitmap ||
                 c.frameCopy || c.dwriteFactory || c.renderingParams);
    EXPECT_FALSE(c.bodyFormat || c.secondaryFormat || c.smallFormat || c.titleFormat || c.labelFormat ||
                 c.wrapFormat || c.iconFormat);
    EXPECT_EQ(c.paramsMonitor, nullptr);
    EXPECT_FALSE(c.usesComposition);
    EXPECT_FALSE(c.deviceLost);
    EXPECT_EQ(ThreadSharedDevice(), nullptr);

    // A repeated release must be harmless: the number stays one above the start instead of rising
    // to two above it.
    c.ReleaseDeviceResources();
    EXPECT_EQ(TextGeneration(), generation + 1) << "nothing held, nothing done";
    EXPECT_TRUE(c.RecoverDevice()) << "not lost: nothing to recover";
    // A compositor without a window can still be marked lost, but recovery then fails and the mark
    // stays.
    c.MarkDeviceLost();
    EXPECT_TRUE(c.deviceLost);
    EXPECT_FALSE(c.RecoverDevice()) << "no window to rebuild for";
    EXPECT_TRUE(c.deviceLost);
    EXPECT_FALSE(c.SaveBackBufferPng(L"unused.png"));
}

}  // namespace
}  // namespace quorl::ui
