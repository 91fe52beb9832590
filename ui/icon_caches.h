#pragma once

// The icon caches that the renderers of all main windows share (the folder picker has its own). Each
// binds to the device of the windows that draw with it and invalidates those windows when its worker
// has new icons. Built empty and unbound, without a worker; the first icon request starts the worker.

#include <windows.h>
#include <d2d1_1.h>

#include <atomic>
#include <thread>

#include "ui/device_binding.h"
#include "ui/repaint_targets.h"

namespace quorl::ui {

// What both caches do with their worker thread.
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

// Icons of individual items as the shell draws them, from the system image lists.
class ShellIconCache {
public:
    ShellIconCache() = default;
    ~ShellIconCache() { Stop(); }
    ShellIconCache(const ShellIconCache&) = delete;
    ShellIconCache& operator=(const ShellIconCache&) = delete;

    // Called with each frame's device context: a context of another device drops every bitmap made
    // for the old one. Null unbinds.
    void BindDevice(ID2D1DeviceContext* deviceContext);
    // The window joins the windows invalidated when icons arrive; null is ignored.
    void AttachWindow(HWND window);
    void DetachWindow(HWND window);
    // The display scale the icons are drawn at.
    void SetScale(float s);
    // Stops the worker, empties the cache and drops the device binding; the cache stays usable.
    void Stop();

    // The cache's own context on the bound device; null while unbound.
    ID2D1DeviceContext* BoundContext() const { return context; }
    float Scale() const { return scale; }
    const RepaintTargets& Targets() const { return repaintTargets; }

private:
    DeviceBinding binding;
    ID2D1DeviceContext* context = nullptr;
    RepaintTargets repaintTargets;
    float scale = 1.0f;
    IconCacheWorker worker;
};

// Icons of the applications that open each file type; emptied when the file associations change.
class FileTypeIconCache {
public:
    FileTypeIconCache() = default;
    ~FileTypeIconCache() { Stop(); }
    FileTypeIconCache(const FileTypeIconCache&) = delete;
    FileTypeIconCache& operator=(const FileTypeIconCache&) = delete;

    // As ShellIconCache::BindDevice.
    void BindDevice(ID2D1DeviceContext* deviceContext);
    // Stops the worker, releases the bitmaps and unbinds the device; the cache stays usable.
    void Stop();

    ID2D1DeviceContext* BoundContext() const { return context; }

    // The windows invalidated when icons arrive.
    RepaintTargets repaint;

private:
    DeviceBinding binding;
    ID2D1DeviceContext* context = nullptr;
    IconCacheWorker worker;
};

}  // namespace quorl::ui
