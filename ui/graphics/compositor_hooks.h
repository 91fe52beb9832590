#pragma once

// The three platform calls of the compositor whose failures cannot be caused on demand: device
// creation (to reach the WARP retry and its failure), the removal check of the thread's shared
// device, and Present (to report device loss). Each goes through one replaceable function; an
// empty function means the real call. Tests set them on the UI thread and clear them afterwards.

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <functional>

namespace quorl::ui::compositor_hooks {

// Creates a device of the driver type with the compositor's flags and feature levels.
using CreateDeviceFunction = std::function<HRESULT(D3D_DRIVER_TYPE driverType, ID3D11Device** device)>;
// The device's GetDeviceRemovedReason.
using DeviceRemovedReasonFunction = std::function<HRESULT(ID3D11Device* device)>;
// The swap chain's Present(1, 0).
using PresentFunction = std::function<HRESULT(IDXGISwapChain1* swapChain)>;

void SetCreateDevice(CreateDeviceFunction function);
void SetDeviceRemovedReason(DeviceRemovedReasonFunction function);
void SetPresent(PresentFunction function);

// The real calls, also used by the replacements that only observe.
HRESULT RealCreateDevice(D3D_DRIVER_TYPE driverType, ID3D11Device** device);
HRESULT RealDeviceRemovedReason(ID3D11Device* device);
HRESULT RealPresent(IDXGISwapChain1* swapChain);

// What the compositor calls: the replacement when one is set, else the real call.
HRESULT CreateDevice(D3D_DRIVER_TYPE driverType, ID3D11Device** device);
HRESULT DeviceRemovedReason(ID3D11Device* device);
HRESULT Present(IDXGISwapChain1* swapChain);

}  // namespace quorl::ui::compositor_hooks
