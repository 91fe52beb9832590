#pragma once

// The icons that the shell shows for files and folders, from the four system image lists, as Direct2D
// bitmaps. An item's icon is an index into the system image list, learnt once per extension (the
// generic icon of a type) and once per full path (programs, shortcuts, folders with an icon of their
// own); the list it is drawn from follows the size it is drawn at. Index lookups and pixel conversions
// run on one background worker, which invalidates the attached windows when it has something new; the
// UI thread turns finished pixels into bitmaps on its next frame. Nothing here waits for the shell.
//
// Every public operation runs on the UI thread, which must have COM initialised (apartment-threaded)
// for as long as the cache holds image lists, that is until Stop or destruction.

#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/graphics/device_binding.h"
#include "ui/graphics/repaint_targets.h"

// Declared here so that the renderer's users need not include the common controls and imaging headers.
struct IImageList;
struct IWICImagingFactory;

namespace quorl::ui {

// One icon of one system image list: the list's kind (the SHIL_ value of SHGetImageList: 1 small,
// 0 large, 2 extra-large, 4 jumbo) in the high 32 bits, the image list index in the low 32 bits.
using IconKey = uint64_t;

constexpr IconKey MakeIconKey(int kind, int index) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(kind)) << 32) | static_cast<uint32_t>(index);
}

class ShellIconCache {
public:
    // Pixels the worker converted and the UI thread has not made a bitmap of yet.
    struct PendingPixels {
        uint32_t width = 0;
        uint32_t height = 0;
        // Premultiplied BGRA, width * 4 bytes per row, top row first.
        std::vector<uint8_t> pixels;
        // OpaqueBounds of the pixels.
        D2D1_RECT_F bounds{0.0f, 0.0f, 1.0f, 1.0f};
    };

    // Empty, unbound, no worker: the first queued lookup starts one.
    ShellIconCache();
    // Stop, then frees everything.
    ~ShellIconCache();
    ShellIconCache(const ShellIconCache&) = delete;
    ShellIconCache& operator=(const ShellIconCache&) = delete;

    // Called at the start of every frame with that frame's device context, and again when the window
    // recreates its device resources. A context of another device (or null) drops every bitmap; the
    // indices, queues and pixels still pending stay, so pending pixels become bitmaps on the new device.
    void BindDevice(ID2D1DeviceContext* deviceContext);
    // The window joins the windows invalidated when the worker has results (once, however often it is
    // attached), and the generic folder and file icons are looked up early. Null does nothing.
    void AttachWindow(HWND window);
    void DetachWindow(HWND window);
    // The display scale of the window drawing with the cache. Kept for its callers; the list an icon
    // comes from follows the size in DIPs alone.
    void SetScale(float s) { scale = s; }
    float Scale() const { return scale; }

    // The lookups below take the item: its full path (may be empty), the name its extension is taken
    // from, whether it is a folder, and the size in DIPs it is drawn at. A returned bitmap stays owned
    // by the cache and is valid until the next call into the cache.

    // The best bitmap there is now: the path's own icon before the type's, at the list of the size
    // first, else scaled from another list. Null when none is ready; nothing is queued.
    ID2D1Bitmap* BitmapFor(std::wstring_view path, std::wstring_view name, bool isDirectory, float size);
    // The visible part of the bitmap that BitmapFor would pick, as fractions of it, without making a
    // bitmap of pending pixels; (0, 0, 1, 1) when there is none.
    D2D1_RECT_F BoundsFor(std::wstring_view path, std::wstring_view name, bool isDirectory, float size);
    // Queues the background work after which BitmapFor finds the icon at the list of the size. The
    // renderer calls it for every row whose BitmapFor gave null and draws the generic icon meanwhile.
    void RequestBitmap(std::wstring_view path, std::wstring_view name, bool isDirectory, float size);
    // The icon at the list of the size, converted on the calling thread when the index is known but no
    // bitmap is; else the generic folder or file icon; null while neither index is known. For single
    // icons outside the row loop.
    ID2D1Bitmap* BitmapForNow(std::wstring_view path, std::wstring_view name, bool isDirectory, float size);
    // BitmapForNow at the larger side of the rectangle, drawn into it with the opacity (high-quality
    // cubic). False, drawing nothing, for a null context or when there is no bitmap.
    bool DrawIcon(ID2D1DeviceContext* deviceContext, const D2D1_RECT_F& rectangle, std::wstring_view path,
                  std::wstring_view name, bool isDirectory, float opacity);
    // Stops and joins the worker and empties the cache: bitmaps, indices, failures, queues, image lists
    // and the device binding. The cache stays usable: a later lookup starts a new worker, and bitmaps
    // are made again after the next BindDevice.
    void Stop();
    // Stop, waiting for the worker no longer than the bound: the worker may be inside a shell query on
    // a share. False when the bound passed: the cache is emptied all the same, the runtime log says
    // "shell_icon_worker_left_running", and the worker ends once its query returns; no other worker
    // starts before it has. The cache must then outlive the worker: its destructor waits for it.
    bool StopWithin(DWORD milliseconds);

    // "<dir>" for a folder; else the lower-case extension of the name from its last dot, dot included
    // (".txt"); "<file>" when the name has no dot or ends in its last dot.
    static std::wstring ExtensionKey(std::wstring_view name, bool isDirectory);
    // The image list drawn from at a size in DIPs: small up to 16, large up to 32, extra-large up to 64,
    // jumbo above.
    static int KindForSize(float size);
    // The lists tried for a size: its own, then every larger one in ascending order, then every smaller
    // one in descending order (48: extra-large, jumbo, large, small).
    static std::array<int, 4> CandidateKinds(float size);

    // The cache's own context on the bound device; null while unbound.
    ID2D1DeviceContext* BoundContext() const { return context; }
    const RepaintTargets& Targets() const { return repaintTargets; }

    // --- Test hooks --------------------------------------------------------------------------------

    // What the worker has just finished: an index job (indexKey: "GEN:" and an extension key, or a full
    // path; index: what the shell gave, -1 for a failed lookup) or a bitmap job (indexKey empty,
    // bitmapKey, stored: whether its pixels are now pending).
    struct FinishedJob {
        std::wstring indexKey;
        int index = -1;
        IconKey bitmapKey = 0;
        bool stored = false;
    };
    // Run by the worker on its own thread after each job, once its result is stored and the windows
    // invalidated, with no lock held. Set it while no worker runs (before the first lookup, or after
    // Stop); a hook that blocks holds the worker, and with it Stop.
    std::function<void(const FinishedJob&)> jobFinished;
    // The millisecond clock of the retry times of failed lookups; GetTickCount64 when empty. Set it
    // while no worker runs.
    std::function<uint64_t()> tickCount;
    // When set, the worker asks it instead of the shell for the image list index of an index job key
    // (-1 for a failed lookup): the shell of a test machine may know only a handful of icons. Set it
    // while no worker runs.
    std::function<int(std::wstring_view key)> indexLookup;

    // A copy of the tables, taken under the state lock (bitmaps are the UI thread's own).
    struct Snapshot {
        bool workerRunning = false;
        std::vector<std::wstring> indexQueue;  // oldest first
        std::vector<IconKey> bitmapQueue;      // oldest first
        std::unordered_map<std::wstring, int> extensionIndices;
        std::unordered_map<std::wstring, int> pathIndices;
        std::unordered_map<std::wstring, uint64_t> failures;  // key to its retry time
        size_t pendingPixels = 0;
        size_t bitmaps = 0;
    };
    Snapshot Inspect() const;

private:
    // Hashing of wide strings that finds std::wstring keys by std::wstring_view without a copy.
    struct WideHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view text) const noexcept { return std::hash<std::wstring_view>{}(text); }
    };
    template <typename Value>
    using WideMap = std::unordered_map<std::wstring, Value, WideHash, std::equal_to<>>;
    using WideSet = std::unordered_set<std::wstring, WideHash, std::equal_to<>>;

    struct BitmapEntry {
        Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
        D2D1_RECT_F bounds{0.0f, 0.0f, 1.0f, 1.0f};
        uint64_t order = 0;  // when it was stored, for dropping the oldest
    };
    struct ExtensionIndex {
        int index = -1;
        uint64_t order = 0;
    };
    struct PathIndex {
        int index = -1;
        uint64_t stamp = 0;  // last use, for dropping the least recently used
    };
    struct QueuedPixels {
        PendingPixels pixels;
        uint64_t order = 0;
    };

    uint64_t Now() const;
    int IndexForName(std::wstring_view name, bool isDirectory);
    void QueueIndexJob(std::wstring_view key);
    // State lock held.
    void EnsureWorker();
    // The key of the bitmap BitmapFor and BoundsFor pick; none when no bitmap is ready.
    std::optional<IconKey> FindBitmapKey(std::wstring_view path, std::wstring_view name, bool isDirectory,
                                         float size, bool materialize);
    ID2D1Bitmap* BitmapForIndex(int index, int kind);
    ID2D1Bitmap* TakePendingPixels(IconKey key);
    ID2D1Bitmap* StoreBitmap(IconKey key, Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap, const D2D1_RECT_F& bounds);
    IImageList* UiImageList(int kind);

    void WorkerMain();
    void RunIndexJob(const std::wstring& key);
    void FinishJob(const FinishedJob& job) const;

    DeviceBinding binding;
    ID2D1DeviceContext* context = nullptr;
    RepaintTargets repaintTargets;
    float scale = 1.0f;

    // The UI thread's own.
    std::unordered_map<int, Microsoft::WRL::ComPtr<IImageList>> imageLists;
    Microsoft::WRL::ComPtr<IWICImagingFactory> imagingFactory;
    std::unordered_map<IconKey, BitmapEntry> bitmaps;
    uint64_t bitmapOrder = 0;

    // Guarded by the state lock.
    mutable std::mutex stateLock;
    std::condition_variable wake;
    WideMap<ExtensionIndex> extensionIndices;
    uint64_t extensionOrder = 0;
    std::deque<std::wstring> indexQueue;
    WideSet pendingIndexKeys;
    WideMap<PathIndex> pathIndices;
    WideMap<uint64_t> failures;
    std::deque<IconKey> bitmapQueue;
    std::unordered_set<IconKey> pendingBitmapKeys;
    std::unordered_map<IconKey, QueuedPixels> pendingPixels;
    uint64_t pixelsOrder = 0;
    uint64_t stampCounter = 0;
    std::thread worker;
    std::atomic<bool> running{false};
};

}  // namespace quorl::ui
