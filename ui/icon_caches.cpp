/*
 * Ties each icon cache to a Direct2D device: the context member is a plain copy of the binding's
 * pointer, refreshed when Bind returns true, and stopping joins the worker before unbinding.
 */
#include "ui/icon_caches.h"

namespace quorl::ui {

void ShellIconCache::BindDevice(ID2D1DeviceContext* deviceContext) {
    if (binding.Bind(deviceContext)) context = binding.Context();
}

void ShellIconCache::AttachWindow(HWND window) { repaintTargets.Add(window); }

void ShellIconCache::DetachWindow(HWND window) { repaintTargets.Remove(window); }

void ShellIconCache::SetScale(float s) { scale = s; }

void ShellIconCache::Stop() {
    worker.StopWorker();
    binding.Bind(nullptr);
    // Bind's result is not used here, so the copied pointer has to be cleared separately.
    context = nullptr;
}

void FileTypeIconCache::BindDevice(ID2D1DeviceContext* deviceContext) {
    if (binding.Bind(deviceContext)) context = binding.Context();
}

void FileTypeIconCache::Stop() {
    worker.StopWorker();
    binding.Bind(nullptr);
    context = nullptr;
}

}  // namespace quorl::ui
