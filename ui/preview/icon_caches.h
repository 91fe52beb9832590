#pragma once

// The icon caches that the renderers of all main windows share (the folder picker has its own). Each
// binds to the device of the windows that draw with it and invalidates those windows when its worker
// has new icons. Built empty and unbound, without a worker; the first icon request starts the worker.

#include <windows.h>
#include <d2d1_1.h>

#include <atomic>
#include <cstdint>
#include <string_view>
#include <thread>

#include "ui/graphics/device_binding.h"
#include "ui/graphics/repaint_targets.h"
#include "ui/preview/shell_icon_cache.h"

namespace quorl::ui {

// The worker thread of the file-type icon cache.
class IconCacheWorker {
public:
    IconCacheWorker() = default;
    ~IconCacheWorker() { StopWorker(); }
    IconCacheWorker(const IconCacheWorker&) = delete;
    IconCacheWorker& operator=(const IconCacheWorker&) = delete;

    // Clears the running flag and joins the worker; a later request starts a new one.
    void StopWorker() {
        running.store(false);
        if (worker.joinable()) worker.join();
    }

    std::atomic<bool> running{false};
    std::thread worker;
};

// The icon of the application that opens a type, and whether it needs a dark plate behind it.
struct FileTypeIcon {
    ID2D1Bitmap* bitmap = nullptr;
    bool darkPlate = false;
};

// Icons of the applications that open each file type; emptied when the file associations change.
class FileTypeIconCache {
public:
    FileTypeIconCache() = default;
    ~FileTypeIconCache() { Stop(); }
    FileTypeIconCache(const FileTypeIconCache&) = delete;
    FileTypeIconCache& operator=(const FileTypeIconCache&) = delete;

    // Called with each frame's device context: a context of another device drops every bitmap made
    // for the old one. Null unbinds.
    void BindDevice(ID2D1DeviceContext* deviceContext);
    // Stops the worker, releases the bitmaps and unbinds the device; the cache stays usable.
    void Stop();

    ID2D1DeviceContext* BoundContext() const { return context; }

    // The icon of the application that opens the name's type at `pixelSize` pixels, owned by the
    // cache; no bitmap while it is not available. No application icons are looked up yet, so there
    // never is one.
    FileTypeIcon AppIconFor(std::wstring_view name, int32_t pixelSize);

    // The windows invalidated when icons arrive.
    RepaintTargets repaint;

private:
    DeviceBinding binding;
    ID2D1DeviceContext* context = nullptr;
    IconCacheWorker worker;
};

}  // namespace quorl::ui
