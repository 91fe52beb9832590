#pragma once

// The client of a preview host process: thumbnails and previews are made out of process and kept in a
// bounded cache, whose bitmaps are made through a device context of the client's own on the device of
// the windows that draw them. Built with its cache limits, unbound, without a host process or worker.

#include <windows.h>
#include <d2d1_1.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

#include "common/unique_handle.h"
#include "ui/graphics/device_binding.h"
#include "ui/graphics/repaint_targets.h"

namespace quorl::preview {

// The answers of DrawThumbnail that its callers tell apart; any other value is a failure or notice
// state of the host.
inline constexpr int kThumbnailDrawn = 1;
inline constexpr int kThumbnailPending = 2;
inline constexpr int kThumbnailNotApplicable = 4;
// The kinds of picture DrawPreview draws.
inline constexpr int32_t kPreviewThumbnail = 0;

class PreviewClient {
public:
    // A limit of 0 counts as 1.
    PreviewClient(uint64_t cache_bytes, uint32_t cache_entries)
        : cacheBytes(cache_bytes ? cache_bytes : 1), cacheEntries(cache_entries ? cache_entries : 1) {}
    // Stops and joins the worker and ends the host process.
    ~PreviewClient() { Shutdown(); }
    PreviewClient(const PreviewClient&) = delete;
    PreviewClient& operator=(const PreviewClient&) = delete;

    // Like the destructor, but the client stays usable and starts again on the next request. The device
    // binding is dropped too.
    void Shutdown();
    // Binds to the device of `context` (null unbinds). When the device changed, bitmaps are made
    // through the new own context from now on and those of the old device are released; the answers
    // themselves stay. Owners call it before they draw with the client.
    void SetDeviceContext(ID2D1DeviceContext* context);
    // The context bitmaps are made through; null while unbound.
    ID2D1DeviceContext* DrawContext() const;

    // Draws the cached thumbnail of the file at `path` (of those attributes, last-write time and size)
    // into `rect` with the opacity: 1 drawn (`covered`, which starts as `rect`, receives the rectangle
    // the image covers, and `mediaMs` the media duration, 0 when none), 2 a request is pending, 4 no
    // thumbnail applies, other values the host's failure and notice states. `generation` is the
    // caller's revision of what it shows and `flag` aligns the image to the bottom of the rectangle.
    // The host is not asked for thumbnails yet: every file answers 4.
    int DrawThumbnail(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, std::wstring_view path, uint32_t attributes,
                      int32_t pixelSize, uint64_t generation, uint64_t modified, uint64_t size, float opacity,
                      bool flag, D2D1_RECT_F* covered, uint32_t* mediaMs);

    // Draws the cached preview picture of `kind` (kPreviewThumbnail: the item's thumbnail) of the file at
    // `path` into `rect`, asking for `requestedSize` pixels: 1 drawn, other values pending or not
    // applicable, when a request is queued. Never waits. The host is not asked for previews yet: every
    // file answers 4, and callers draw their icons instead.
    int DrawPreview(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, std::wstring_view path, int32_t kind,
                    int32_t requestedSize);

    const uint64_t cacheBytes;
    const uint32_t cacheEntries;
    // The windows invalidated after each stored answer.
    ui::RepaintTargets repaint;
    // Set by the quick-preview window: full previews of the item in focus.
    std::atomic<bool> fullPreviewMode{false};
    // Set by the folder thumbnailer: its host runs below normal priority.
    std::atomic<bool> lowPriorityHost{false};
    // Or-ed into the flags of every request.
    std::atomic<uint32_t> extraFlags{0};
    // How long a request waits for a newer one of the same item to supersede it; 0 off.
    std::atomic<uint32_t> supersedeDelayMs{0};

    std::atomic<bool> running{false};
    std::thread worker;
    common::UniqueKernelHandle hostProcess;

private:
    mutable std::mutex lock;
    ui::DeviceBinding binding;
    ID2D1DeviceContext* drawContext = nullptr;
};

}  // namespace quorl::preview
