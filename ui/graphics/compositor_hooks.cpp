/*
 * Keeps one module-wide function slot for each of three graphics calls: creating the device,
 * asking why it was removed, and presenting. Each setter moves its argument into a slot, and the
 * matching dispatcher tests that slot on every call, so a replacement takes effect from the next
 * call on. The slots have no lock, so setting and dispatching belong on one thread.
 */
#include "ui/graphics/compositor_hooks.h"

#include <iterator>
#include <utility>

namespace quorl::ui::compositor_hooks {
namespace {

CreateDeviceFunction g_createDevice;
DeviceRemovedReasonFunction g_deviceRemovedReason;
PresentFunction g_present;

}  // namespace

void SetCreateDevice(CreateDeviceFunction function) { g_createDevice = std::move(function); }
void SetDeviceRemovedReason(DeviceRemovedReasonFunction function) { g_deviceRemovedReason = std::move(function); }
void SetPresent(PresentFunction function) { g_present = std::move(function); }

HRESULT RealCreateDevice(D3D_DRIVER_TYPE driverType, ID3D11Device** device) {
    // Tried in this order, so the device gets the first level the driver supports.
    static const D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                D3D_FEATURE_LEVEL_10_1};
    return D3D11CreateDevice(nullptr, driverType, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels,
                             static_cast<UINT>(std::size(kLevels)), D3D11_SDK_VERSION, device, nullptr, nullptr);
}

HRESULT RealDeviceRemovedReason(ID3D11Device* device) { return device->GetDeviceRemovedReason(); }

HRESULT RealPresent(IDXGISwapChain1* swapChain) { return swapChain->Present(1, 0); }

HRESULT CreateDevice(D3D_DRIVER_TYPE driverType, ID3D11Device** device) {
    // A replacement that wants the real result must call RealCreateDevice; calling CreateDevice
    // would enter the replacement again without end.
    return g_createDevice ? g_createDevice(driverType, device) : RealCreateDevice(driverType, device);
}

HRESULT DeviceRemovedReason(ID3D11Device* device) {
    return g_deviceRemovedReason ? g_deviceRemovedReason(device) : RealDeviceRemovedReason(device);
}

HRESULT Present(IDXGISwapChain1* swapChain) { return g_present ? g_present(swapChain) : RealPresent(swapChain); }

}  // namespace quorl::ui::compositor_hooks
