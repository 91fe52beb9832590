/*
 * Takes a new context only when the binding reports a change; Stop joins the worker before it
 * unbinds the device.
 */
#include "ui/preview/icon_caches.h"

namespace quorl::ui {

void FileTypeIconCache::BindDevice(ID2D1DeviceContext* deviceContext) {
    if (binding.Bind(deviceContext)) context = binding.Context();
}

FileTypeIcon FileTypeIconCache::AppIconFor(std::wstring_view, int32_t) { return FileTypeIcon{}; }

void FileTypeIconCache::Stop() {
    worker.StopWorker();
    binding.Bind(nullptr);
    context = nullptr;
}

}  // namespace quorl::ui
