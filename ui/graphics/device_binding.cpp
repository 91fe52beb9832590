/*
 * Compares the given context's device with the held one and, on a change, releases the old own
 * context before creating its replacement.
 */
#include "ui/graphics/device_binding.h"

namespace quorl::ui {

bool DeviceBinding::Bind(ID2D1DeviceContext* context) {
    Microsoft::WRL::ComPtr<ID2D1Device> next;
    if (context) context->GetDevice(&next);
    // Null against null counts as unchanged; a matching device without an own context goes on to
    // retry.
    if (next.Get() == device.Get() && (!next || ownContext)) return false;
    ownContext.Reset();
    device = next;
    if (device && FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &ownContext))) {
        ownContext.Reset();
    }
    return true;
}

}  // namespace quorl::ui
