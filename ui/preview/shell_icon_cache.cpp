#include "ui/preview/shell_icon_cache.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <wincodec.h>

#include <algorithm>
#include <system_error>

#include "common/path_text.h"
#include "common/unique_handle.h"
#include "core/bounded_join.h"
#include "ui/graphics/opaque_bounds.h"
#include "ui/preview/icon_location.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

// Bounds of the tables. The bitmap queue has none: its pending keys keep it free of repeats, and it
// holds only keys of indices the shell has handed out.
constexpr size_t kMaxBitmaps = 128;
constexpr size_t kMaxPendingPixels = 256;
constexpr size_t kMaxExtensionIndices = 512;
constexpr size_t kMaxPathIndices = 4096;
constexpr size_t kMaxFailures = 4096;
constexpr size_t kMaxIndexQueue = 4096;
// How long a key whose lookup failed is left alone before it may be asked again.
constexpr uint64_t kRetryDelayMs = 2000;
// The jumbo list holds 256-pixel icons; anything far larger is not an icon worth a bitmap.
constexpr UINT kMaxIconSide = 1024;

constexpr std::wstring_view kGenericPrefix = L"GEN:";
constexpr std::wstring_view kDirectoryKey = L"<dir>";
constexpr std::wstring_view kFileKey = L"<file>";

// The kinds in ascending order of their icons' size.
constexpr std::array<int, 4> kAscendingKinds{SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO};

ComPtr<IImageList> OpenImageList(int kind) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ComPtr<IImageList> list;
    if (FAILED(SHGetImageList(kind, IID_PPV_ARGS(&list)))) list.Reset();
    return list;
}

ComPtr<IWICImagingFactory> CreateImagingFactory() {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        factory.Reset();
    }
    return factory;
}

// The icon of one index of one image list as premultiplied BGRA pixels. The same steps run on the UI
// thread and on the worker, each with image lists and a factory of its own.
// The icon of a type (an extension key of ShellIconCache::ExtensionKey), asked of the shell by a
// made-up name so that no file is touched; -1 when the shell has none.
int TypeIconIndex(std::wstring_view extension) {
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    std::wstring queryName = L"dummy";
    if (extension == kDirectoryKey) {
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (extension != kFileKey) {
        queryName += extension;
    }
    SHFILEINFOW info{};
    if (SHGetFileInfoW(queryName.c_str(), attributes, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES) == 0) {
        return -1;
    }
    if (info.hIcon) DestroyIcon(info.hIcon);
    return info.iIcon;
}

bool ConvertIcon(IImageList* list, int index, IWICImagingFactory* factory, ShellIconCache::PendingPixels& out) {
    if (!list || !factory || index < 0) return false;
    common::UniqueIcon icon;
    if (FAILED(list->GetIcon(index, ILD_TRANSPARENT, icon.Put())) || !icon) return false;
    ComPtr<IWICBitmap> source;
    const HRESULT created = factory->CreateBitmapFromHICON(icon.Get(), &source);
    icon.Reset();
    if (FAILED(created)) return false;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeMedianCut))) {
        return false;
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(converter->GetSize(&width, &height))) return false;
    if (width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) return false;
    const UINT stride = width * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 0);
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data()))) return false;
    out.width = width;
    out.height = height;
    out.bounds = OpaqueBounds(pixels, width, height, stride);
    out.pixels = std::move(pixels);
    return true;
}

ComPtr<ID2D1Bitmap> MakeBitmap(ID2D1DeviceContext* context, const ShellIconCache::PendingPixels& pixels) {
    ComPtr<ID2D1Bitmap> bitmap;
    if (!context || pixels.width == 0 || pixels.height == 0 ||
        pixels.pixels.size() < static_cast<size_t>(pixels.width) * 4 * pixels.height) {
        return bitmap;
    }
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
    // Through the render target's own overload: the device context's overloads of the name hide it.
    ID2D1RenderTarget* target = context;
    if (FAILED(target->CreateBitmap(D2D1::SizeU(pixels.width, pixels.height), pixels.pixels.data(), pixels.width * 4,
                                    &properties, &bitmap))) {
        bitmap.Reset();
    }
    return bitmap;
}

// The shell objects of one worker's life. Image lists and WIC objects never leave the thread that
// made them.
class WorkerShell {
public:
    IImageList* ListFor(int kind) {
        // A list that could not be had stays missing for the rest of the worker's life.
        if (failedKinds.contains(kind)) return nullptr;
        auto found = lists.find(kind);
        if (found != lists.end()) return found->second.Get();
        ComPtr<IImageList> list = OpenImageList(kind);
        if (!list) {
            failedKinds.insert(kind);
            return nullptr;
        }
        return lists.emplace(kind, std::move(list)).first->second.Get();
    }
    // Tried again at every job until it can be made.
    IWICImagingFactory* Factory() {
        if (!factory) factory = CreateImagingFactory();
        return factory.Get();
    }

private:
    std::unordered_map<int, ComPtr<IImageList>> lists;
    std::unordered_set<int> failedKinds;
    ComPtr<IWICImagingFactory> factory;
};

}  // namespace

ShellIconCache::ShellIconCache() = default;

ShellIconCache::~ShellIconCache() { Stop(); }

std::wstring ShellIconCache::ExtensionKey(std::wstring_view name, bool isDirectory) {
    if (isDirectory) return std::wstring(kDirectoryKey);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot + 1 == name.size()) return std::wstring(kFileKey);
    std::wstring key(name.substr(dot));
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

int ShellIconCache::KindForSize(float size) {
    if (size <= 16.0f) return SHIL_SMALL;
    if (size <= 32.0f) return SHIL_LARGE;
    if (size <= 64.0f) return SHIL_EXTRALARGE;
    return SHIL_JUMBO;
}

std::array<int, 4> ShellIconCache::CandidateKinds(float size) {
    const int own = KindForSize(size);
    const size_t position =
        static_cast<size_t>(std::find(kAscendingKinds.begin(), kAscendingKinds.end(), own) - kAscendingKinds.begin());
    std::array<int, 4> order{};
    size_t n = 0;
    for (size_t i = position; i < kAscendingKinds.size(); ++i) order[n++] = kAscendingKinds[i];
    for (size_t i = position; i-- > 0;) order[n++] = kAscendingKinds[i];
    return order;
}

uint64_t ShellIconCache::Now() const { return tickCount ? tickCount() : GetTickCount64(); }

void ShellIconCache::BindDevice(ID2D1DeviceContext* deviceContext) {
    if (!binding.Bind(deviceContext)) return;
    context = binding.Context();
    // Bitmaps of the old device cannot be drawn on the new one; pending pixels stay for it.
    bitmaps.clear();
}

void ShellIconCache::AttachWindow(HWND window) {
    if (!window) return;
    repaintTargets.Add(window);
    // The generic folder and file icons stand in for every icon still pending, so ask for them first.
    IndexForName(L"", true);
    IndexForName(L"", false);
}

void ShellIconCache::DetachWindow(HWND window) { repaintTargets.Remove(window); }

int ShellIconCache::IndexForName(std::wstring_view name, bool isDirectory) {
    const std::wstring key = ExtensionKey(name, isDirectory);
    {
        std::lock_guard guard(stateLock);
        auto found = extensionIndices.find(key);
        if (found != extensionIndices.end()) return found->second.index;
    }
    QueueIndexJob(std::wstring(kGenericPrefix) + key);
    return -1;
}

void ShellIconCache::QueueIndexJob(std::wstring_view key) {
    if (key.empty()) return;
    {
        std::lock_guard guard(stateLock);
        auto known = pathIndices.find(key);
        if (known != pathIndices.end()) {
            known->second.stamp = ++stampCounter;
            return;
        }
        if (pendingIndexKeys.contains(key)) return;
        // A key whose lookup failed is left alone until its retry time, and then it must not cost a
        // queued job its place either: the full queue drops its oldest only for a key that joins.
        auto failed = failures.find(key);
        if (failed != failures.end() && Now() < failed->second) return;
        if (indexQueue.size() >= kMaxIndexQueue) {
            pendingIndexKeys.erase(indexQueue.front());
            indexQueue.pop_front();
        }
        pendingIndexKeys.emplace(key);
        indexQueue.emplace_back(key);
        EnsureWorker();
    }
    wake.notify_one();
}

void ShellIconCache::EnsureWorker() {
    if (running.load()) return;
    // A worker that a bounded stop left inside a shell query still holds its thread; the jobs wait
    // for it to return rather than for two workers, or a join under the state lock it needs.
    if (!diag::ThreadEnded(worker)) return;
    running.store(true);
    if (worker.joinable()) worker.join();
    try {
        worker = std::thread([this] { WorkerMain(); });
    } catch (const std::system_error&) {
        // The jobs stay queued; the next one queued tries to start a worker again.
        running.store(false);
    }
}

std::optional<IconKey> ShellIconCache::FindBitmapKey(std::wstring_view path, std::wstring_view name,
                                                     bool isDirectory, float size, bool materialize) {
    const std::wstring extension = ExtensionKey(name, isDirectory);
    int pathIndex = -1;
    int extensionIndex = -1;
    {
        std::lock_guard guard(stateLock);
        if (!path.empty()) {
            auto found = pathIndices.find(path);
            if (found != pathIndices.end()) pathIndex = found->second.index;
        }
        auto found = extensionIndices.find(extension);
        if (found != extensionIndices.end()) extensionIndex = found->second.index;
    }
    const std::array<int, 4> kinds = CandidateKinds(size);
    for (const int index : {pathIndex, extensionIndex}) {
        if (index < 0) continue;
        for (const int kind : kinds) {
            const IconKey key = MakeIconKey(kind, index);
            if (bitmaps.contains(key)) return key;
            if (materialize && TakePendingPixels(key)) return key;
        }
    }
    return std::nullopt;
}

ID2D1Bitmap* ShellIconCache::BitmapFor(std::wstring_view path, std::wstring_view name, bool isDirectory,
                                       float size) {
    const std::optional<IconKey> key = FindBitmapKey(path, name, isDirectory, size, true);
    if (!key) return nullptr;
    auto found = bitmaps.find(*key);
    return found != bitmaps.end() ? found->second.bitmap.Get() : nullptr;
}

D2D1_RECT_F ShellIconCache::BoundsFor(std::wstring_view path, std::wstring_view name, bool isDirectory,
                                      float size) {
    constexpr D2D1_RECT_F whole{0.0f, 0.0f, 1.0f, 1.0f};
    const std::optional<IconKey> key = FindBitmapKey(path, name, isDirectory, size, false);
    if (!key) return whole;
    auto found = bitmaps.find(*key);
    return found != bitmaps.end() ? found->second.bounds : whole;
}

void ShellIconCache::RequestBitmap(std::wstring_view path, std::wstring_view name, bool isDirectory, float size) {
    int index = -1;
    bool known = false;
    if (!path.empty()) {
        std::lock_guard guard(stateLock);
        auto found = pathIndices.find(path);
        if (found != pathIndices.end()) {
            index = found->second.index;
            known = true;
        }
    }
    if (!known) {
        // The path's own icon is looked up in the background; its type's icon serves meanwhile.
        if (!path.empty()) QueueIndexJob(path);
        index = IndexForName(name, isDirectory);
    }
    if (index < 0) return;
    const IconKey key = MakeIconKey(KindForSize(size), index);
    if (bitmaps.contains(key)) return;
    {
        std::lock_guard guard(stateLock);
        if (pendingPixels.contains(key) || pendingBitmapKeys.contains(key)) return;
        pendingBitmapKeys.insert(key);
        bitmapQueue.push_back(key);
        EnsureWorker();
    }
    wake.notify_one();
}

ID2D1Bitmap* ShellIconCache::BitmapForNow(std::wstring_view path, std::wstring_view name, bool isDirectory,
                                          float size) {
    int index = -1;
    bool known = false;
    if (!path.empty()) {
        std::lock_guard guard(stateLock);
        auto found = pathIndices.find(path);
        if (found != pathIndices.end()) {
            found->second.stamp = ++stampCounter;
            index = found->second.index;
            known = true;
        }
    }
    if (!known) {
        if (!path.empty()) QueueIndexJob(path);
        index = IndexForName(name, isDirectory);
    }
    const int kind = KindForSize(size);
    if (ID2D1Bitmap* bitmap = BitmapForIndex(index, kind)) return bitmap;
    return BitmapForIndex(IndexForName(L"", isDirectory), kind);
}

bool ShellIconCache::DrawIcon(ID2D1DeviceContext* deviceContext, const D2D1_RECT_F& rectangle,
                              std::wstring_view path, std::wstring_view name, bool isDirectory, float opacity) {
    if (!deviceContext) return false;
    const float size = std::max(rectangle.right - rectangle.left, rectangle.bottom - rectangle.top);
    ID2D1Bitmap* bitmap = BitmapForNow(path, name, isDirectory, size);
    if (!bitmap) return false;
    deviceContext->DrawBitmap(bitmap, rectangle, opacity, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr,
                              nullptr);
    return true;
}

IImageList* ShellIconCache::UiImageList(int kind) {
    auto found = imageLists.find(kind);
    if (found != imageLists.end()) return found->second.Get();
    // A failure is not remembered: the next lookup asks the shell again.
    ComPtr<IImageList> list = OpenImageList(kind);
    if (!list) return nullptr;
    return imageLists.emplace(kind, std::move(list)).first->second.Get();
}

ID2D1Bitmap* ShellIconCache::BitmapForIndex(int index, int kind) {
    if (index < 0 || !context) return nullptr;
    IImageList* list = UiImageList(kind);
    if (!list) return nullptr;
    const IconKey key = MakeIconKey(kind, index);
    auto found = bitmaps.find(key);
    if (found != bitmaps.end()) return found->second.bitmap.Get();
    if (ID2D1Bitmap* bitmap = TakePendingPixels(key)) return bitmap;
    if (!imagingFactory) imagingFactory = CreateImagingFactory();
    PendingPixels pixels;
    if (!ConvertIcon(list, index, imagingFactory.Get(), pixels)) return nullptr;
    return StoreBitmap(key, MakeBitmap(context, pixels), pixels.bounds);
}

ID2D1Bitmap* ShellIconCache::TakePendingPixels(IconKey key) {
    if (!context) return nullptr;
    PendingPixels pixels;
    {
        std::lock_guard guard(stateLock);
        auto found = pendingPixels.find(key);
        if (found == pendingPixels.end()) return nullptr;
        pixels = std::move(found->second.pixels);
        pendingPixels.erase(found);
    }
    // Pixels that fail to become a bitmap are dropped; the key can be requested again.
    return StoreBitmap(key, MakeBitmap(context, pixels), pixels.bounds);
}

ID2D1Bitmap* ShellIconCache::StoreBitmap(IconKey key, ComPtr<ID2D1Bitmap> bitmap, const D2D1_RECT_F& bounds) {
    if (!bitmap) return nullptr;
    if (bitmaps.size() >= kMaxBitmaps) {
        auto oldest = std::min_element(bitmaps.begin(), bitmaps.end(),
                                       [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        bitmaps.erase(oldest);
    }
    BitmapEntry& entry = bitmaps[key];
    entry.bitmap = std::move(bitmap);
    entry.bounds = bounds;
    entry.order = ++bitmapOrder;
    return entry.bitmap.Get();
}

void ShellIconCache::Stop() { StopWithin(INFINITE); }

bool ShellIconCache::StopWithin(DWORD milliseconds) {
    {
        std::lock_guard guard(stateLock);
        running.store(false);
    }
    wake.notify_all();
    // A worker left running finds the tables empty and the running flag clear once its query returns,
    // and ends; everything it touches is guarded by the state lock.
    const bool joined = diag::JoinWithin(worker, milliseconds, "shell_icon_worker_left_running");
    bitmaps.clear();
    imageLists.clear();
    imagingFactory.Reset();
    binding.Bind(nullptr);
    context = nullptr;
    std::lock_guard guard(stateLock);
    extensionIndices.clear();
    pathIndices.clear();
    failures.clear();
    pendingIndexKeys.clear();
    indexQueue.clear();
    bitmapQueue.clear();
    pendingBitmapKeys.clear();
    pendingPixels.clear();
    // The stamp counter keeps counting: stamps only ever grow.
    return joined;
}

ShellIconCache::Snapshot ShellIconCache::Inspect() const {
    Snapshot snapshot;
    snapshot.bitmaps = bitmaps.size();
    std::lock_guard guard(stateLock);
    snapshot.workerRunning = running.load();
    snapshot.indexQueue.assign(indexQueue.begin(), indexQueue.end());
    snapshot.bitmapQueue.assign(bitmapQueue.begin(), bitmapQueue.end());
    for (const auto& [key, entry] : extensionIndices) snapshot.extensionIndices.emplace(key, entry.index);
    for (const auto& [key, entry] : pathIndices) snapshot.pathIndices.emplace(key, entry.index);
    for (const auto& [key, time] : failures) snapshot.failures.emplace(key, time);
    snapshot.pendingPixels = pendingPixels.size();
    return snapshot;
}

void ShellIconCache::FinishJob(const FinishedJob& job) const {
    if (jobFinished) jobFinished(job);
}

void ShellIconCache::WorkerMain() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    {
        WorkerShell shell;
        std::unique_lock lock(stateLock);
        for (;;) {
            wake.wait(lock, [this] { return !running.load() || !indexQueue.empty() || !bitmapQueue.empty(); });
            if (!running.load()) break;
            // Index jobs go first: a bitmap is worth little while rows still wait for their index.
            if (!indexQueue.empty()) {
                std::wstring key = std::move(indexQueue.front());
                indexQueue.pop_front();
                lock.unlock();
                RunIndexJob(key);
                lock.lock();
                continue;
            }
            const IconKey key = bitmapQueue.front();
            bitmapQueue.pop_front();
            lock.unlock();

            const int kind = static_cast<int>(key >> 32);
            const int index = static_cast<int>(static_cast<uint32_t>(key));
            PendingPixels pixels;
            IImageList* list = shell.ListFor(kind);
            IWICImagingFactory* factory = list ? shell.Factory() : nullptr;
            const bool converted = factory && ConvertIcon(list, index, factory, pixels);
            {
                std::lock_guard guard(stateLock);
                pendingBitmapKeys.erase(key);
                if (converted) {
                    if (pendingPixels.size() >= kMaxPendingPixels) {
                        auto oldest = std::min_element(
                            pendingPixels.begin(), pendingPixels.end(),
                            [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
                        pendingPixels.erase(oldest);
                    }
                    pendingPixels[key] = QueuedPixels{std::move(pixels), ++pixelsOrder};
                }
            }
            // A failed conversion leaves nothing behind, so a later frame can ask again.
            if (converted) repaintTargets.InvalidateAll();
            FinishJob(FinishedJob{std::wstring(), -1, key, converted});
            lock.lock();
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

void ShellIconCache::RunIndexJob(const std::wstring& key) {
    const bool generic = key.size() > kGenericPrefix.size() && key.starts_with(kGenericPrefix);
    int index = -1;
    SHFILEINFOW info{};
    if (indexLookup) {
        index = indexLookup(key);
    } else if (generic) {
        index = TypeIconIndex(std::wstring_view(key).substr(kGenericPrefix.size()));
    } else {
        const std::wstring display = StripLongPathPrefix(key);
        const DWORD attributes = GetFileAttributesW(key.c_str());
        if (IconComesFromNetwork(key, attributes)) {
            // A shortcut or folder whose icon lives on a server shows its type's icon: asking the
            // shell for its own would fetch it from there, and a folder is not shown by waiting on
            // a server or by handing it the user's credentials.
            const size_t slash = display.find_last_of(L"\\/");
            const std::wstring name = slash == std::wstring::npos ? display : display.substr(slash + 1);
            index = TypeIconIndex(ExtensionKey(name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0));
        } else if (SHGetFileInfoW(display.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON) != 0) {
            index = info.iIcon;
        }
    }
    if (info.hIcon) DestroyIcon(info.hIcon);

    {
        std::lock_guard guard(stateLock);
        pendingIndexKeys.erase(key);
        if (index < 0) {
            if (!failures.contains(key) && failures.size() >= kMaxFailures) {
                // The earliest retry time belongs to the oldest failure.
                auto oldest = std::min_element(failures.begin(), failures.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
                failures.erase(oldest);
            }
            failures[key] = Now() + kRetryDelayMs;
        } else {
            failures.erase(key);
            if (generic) {
                const std::wstring extension = key.substr(kGenericPrefix.size());
                if (!extensionIndices.contains(extension) && extensionIndices.size() >= kMaxExtensionIndices) {
                    // The generic folder and file icons stand in for every other, so they always stay.
                    auto oldest = extensionIndices.end();
                    for (auto it = extensionIndices.begin(); it != extensionIndices.end(); ++it) {
                        if (it->first == kDirectoryKey || it->first == kFileKey) continue;
                        if (oldest == extensionIndices.end() || it->second.order < oldest->second.order) oldest = it;
                    }
                    if (oldest != extensionIndices.end()) extensionIndices.erase(oldest);
                }
                extensionIndices[extension] = ExtensionIndex{index, ++extensionOrder};
            } else {
                if (!pathIndices.contains(key) && pathIndices.size() >= kMaxPathIndices) {
                    auto leastUsed =
                        std::min_element(pathIndices.begin(), pathIndices.end(),
                                         [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
                    pathIndices.erase(leastUsed);
                }
                pathIndices[key] = PathIndex{index, ++stampCounter};
            }
        }
    }
    // Repainted whether or not the lookup succeeded: the rows keep drawing their type's icon either way.
    repaintTargets.InvalidateAll();
    FinishJob(FinishedJob{key, index, 0, false});
}

}  // namespace quorl::ui
