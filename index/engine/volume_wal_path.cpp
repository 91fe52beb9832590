#include "index/engine/volume_wal_path.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <iterator>

#include "app/index_clients/index_volumes.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

std::wstring ShardDirectoryId(std::wstring_view key) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (wchar_t unit : key) {
        if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
        hash ^= static_cast<uint16_t>(unit);
        hash *= 0x100000001B3ull;
    }
    wchar_t text[17] = {};
    std::swprintf(text, std::size(text), L"%016llX", static_cast<unsigned long long>(hash));
    return text;
}

std::wstring VolumeWalPath(std::wstring_view volume_key) {
    const std::wstring key = NormalizeComparePath(volume_key);
    if (key.empty()) return {};
    const std::wstring directory = EnsureIndexDirectory();
    if (directory.empty()) return {};
    const std::wstring root = directory + L"\\Volumes";
    const std::wstring folder = root + L"\\" + ShardDirectoryId(key);
    // Made as the shard store makes its folders: an existing folder or a failure is found out by
    // the log's own opening.
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\wal-a.log";
}

}  // namespace quorl::index
