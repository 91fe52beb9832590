#pragma once

// What a cache fed by a background thread keeps of Direct2D: the device of the windows that draw with
// it, and a device context of its own on that device. Bitmaps made through the own context can be
// drawn on every context of the same device, so one cache serves all windows of a device; a context
// of another device makes the owner drop its bitmaps.

#include <d2d1_1.h>
#include <wrl/client.h>

namespace quorl::ui {

class DeviceBinding {
public:
    // Takes the device of `context` (none for null). When it differs from the device held, or a device
    // is given and no own context exists yet, the own context is made again on the new device (none for
    // no device) and the answer is true; otherwise nothing changes and the answer is false. A context
    // that cannot be made leaves the binding without one, so the next call tries again.
    bool Bind(ID2D1DeviceContext* context);

    // The own context; null while unbound.
    ID2D1DeviceContext* Context() const { return ownContext.Get(); }
    ID2D1Device* Device() const { return device.Get(); }

private:
    Microsoft::WRL::ComPtr<ID2D1Device> device;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> ownContext;
};

}  // namespace quorl::ui
