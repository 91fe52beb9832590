#include "app/places/stream_volume.h"

#include <windows.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace quorl::app {

namespace {

bool ReadSystemVolumeFlags(const std::wstring& root, uint32_t* flags) {
    DWORD read = 0;
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &read, nullptr, 0)) return false;
    *flags = read;
    return true;
}

struct VolumeFlagsCache {
    std::mutex lock;
    VolumeFlagsReader reader = &ReadSystemVolumeFlags;
    // Volume root with A to Z folded, to its flags.
    std::unordered_map<std::wstring, uint32_t> flags;
};

VolumeFlagsCache& StreamVolumeCache() {
    static VolumeFlagsCache cache;
    return cache;
}

std::wstring FoldedVolumeRoot(const wchar_t* root) {
    std::wstring folded(root);
    for (wchar_t& unit : folded) {
        if (unit >= L'A' && unit <= L'Z') unit = static_cast<wchar_t>(unit - L'A' + L'a');
    }
    return folded;
}

// The flags of the volume that holds the path, read once per volume; false when the volume cannot
// be found or asked.
bool CachedVolumeFlags(const std::wstring& path, uint32_t* flags) {
    if (path.empty()) return false;
    std::vector<wchar_t> root(path.size() + 2, L'\0');
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) return false;
    const std::wstring key = FoldedVolumeRoot(root.data());
    VolumeFlagsCache& cache = StreamVolumeCache();
    VolumeFlagsReader reader = nullptr;
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        const auto known = cache.flags.find(key);
        if (known != cache.flags.end()) {
            *flags = known->second;
            return true;
        }
        reader = cache.reader;
    }
    // Asked outside the lock: a slow share must not hold up the questions about other volumes.
    uint32_t read = 0;
    if (!reader(std::wstring(root.data()), &read)) return false;
    std::lock_guard<std::mutex> hold(cache.lock);
    // A reader replaced meanwhile has cleared the cache; this answer belongs to the old one.
    if (cache.reader == reader) cache.flags[key] = read;
    *flags = read;
    return true;
}

}  // namespace

void SetVolumeFlagsReader(VolumeFlagsReader reader) {
    VolumeFlagsCache& cache = StreamVolumeCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.reader = reader != nullptr ? reader : &ReadSystemVolumeFlags;
    cache.flags.clear();
}

bool VolumeHasNamedStreams(const std::wstring& path) {
    uint32_t flags = 0;
    return CachedVolumeFlags(path, &flags) && (flags & FILE_NAMED_STREAMS) != 0;
}

bool VolumeLacksNamedStreams(const std::wstring& path) {
    uint32_t flags = 0;
    return CachedVolumeFlags(path, &flags) && (flags & FILE_NAMED_STREAMS) == 0;
}

}  // namespace quorl::app
