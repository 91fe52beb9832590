/*
 * Turns a volume's key into a stable folder name and into the path of its log below the index
 * directory.
 */
#include "index/engine/volume_wal_path.h"

#include <cstdint>
#include <cwchar>
#include <iterator>

#include "app/index_clients/index_volumes.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"

namespace quorl::index {

std::wstring ShardDirectoryId(std::wstring_view key) {
    // The folders on disk carry this hash, so a change to its constants or steps would leave the
    // existing ones unfound.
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
    // Checked first, so that an empty key does not touch the index directory.
    if (key.empty()) return {};
    const std::wstring directory = EnsureIndexDirectory();
    if (directory.empty()) return {};
    return MakeShardPaths(directory + L"\\Volumes", key).wal_a;
}

}  // namespace quorl::index
