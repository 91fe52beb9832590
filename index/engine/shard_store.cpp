/*
 * Keeps each shard's base in one of two slots and decides which one is in force. Loading trusts
 * the manifest first, then tries its previous slot, then scans both slots by stamp; taking the
 * previous slot also rewrites the manifest, so a load can write to disk. Publishing validates the
 * new base, loads the current state to find the other slot, moves the file there and saves the
 * manifest last. Base files are checked in two strengths: header, version and size from a short
 * read, and a hash over the whole file when one is expected.
 */
#include "index/engine/shard_store.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <memory>

#include "common/unique_handle.h"
#include "index/engine/index_directory.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/volume_wal_path.h"

namespace quorl::index {

namespace {

// Stored manifests hold hashes made with this basis and prime; changing either would make their
// active bases fail validation.
constexpr uint64_t kShardHashBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kShardHashPrime = 0x100000001B3ull;
constexpr size_t kShardHashBlock = 1u << 20;
constexpr size_t kShardHeaderPrefix = 24;

struct alignas(32) ShardHashBuffer {
    unsigned char bytes[kShardHashBlock];
};

void SetShardError(std::wstring* error, const wchar_t* text) {
    if (error) *error = text;
}

// Sharing read, write and delete lets the open succeed while another handle has the file open for
// writing or deletion.
common::UniqueFile OpenShardFileForReading(const std::wstring& path) {
    return common::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The version and stamp of a base, from its first 24 bytes.
struct ShardBaseStamp {
    uint32_t version = 0;
    uint64_t built = 0;
    uint64_t size = 0;  // 0 when the size could not be read
};

bool ReadShardBaseStamp(const std::wstring& path, ShardBaseStamp& stamp) {
    common::UniqueFile file = OpenShardFileForReading(path);
    if (!file) return false;
    unsigned char prefix[kShardHeaderPrefix] = {};
    DWORD read = 0;
    // The stamp sits at bytes 16 to 23, so 24 bytes are enough; a shorter file is no base and
    // fails here.
    if (!ReadFile(file.Get(), prefix, sizeof(prefix), &read, nullptr) || read != sizeof(prefix)) return false;
    if (std::memcmp(prefix, kSnapshotMagic, sizeof(kSnapshotMagic)) != 0) return false;
    std::memcpy(&stamp.version, prefix + 4, sizeof(stamp.version));
    std::memcpy(&stamp.built, prefix + 16, sizeof(stamp.built));
    LARGE_INTEGER size{};
    // A size of 0 makes ValidateShardBase refuse the file, as it is below the header size.
    stamp.size = GetFileSizeEx(file.Get(), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    return true;
}

}  // namespace

ShardPaths MakeShardPaths(const std::wstring& root, std::wstring_view key) {
    ShardPaths paths;
    if (root.empty() || key.empty()) return paths;
    paths.directory = root + L"\\" + ShardDirectoryId(key);
    // An existing folder or a failure is found out by whoever opens the files in it.
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(paths.directory.c_str(), nullptr);
    paths.manifest = paths.directory + L"\\manifest.json";
    paths.base_a = paths.directory + L"\\base-a.bin";
    paths.base_b = paths.directory + L"\\base-b.bin";
    paths.wal_a = paths.directory + L"\\wal-a.log";
    paths.wal_b = paths.directory + L"\\wal-b.log";
    return paths;
}

std::wstring ShardStoreRoot() {
    const std::wstring directory = EnsureIndexDirectory();
    // The empty case is kept apart, since appending to an empty string would name a folder at the
    // root of the current drive.
    return directory.empty() ? std::wstring() : directory + L"\\v9";
}

std::wstring VolumeShardRoot() {
    const std::wstring root = ShardStoreRoot();
    return root.empty() ? std::wstring() : root + L"\\volumes";
}

ShardPaths AggregateShardPaths() {
    if (!IsMachineScope()) return {};
    return MakeShardPaths(ShardStoreRoot(), L"aggregate");
}

std::wstring CurrentSnapshotPath() {
    if (!IsMachineScope()) return SnapshotPath();
    const ShardPaths paths = AggregateShardPaths();
    ShardManifest manifest;
    std::wstring base;
    // This load may rewrite the manifest when it falls back. With no index directory the paths are
    // empty and so is the result.
    if (LoadActiveShard(paths, manifest, base, nullptr)) return base;
    return paths.base_a;
}

uint64_t HashFile(const std::wstring& path) {
    common::UniqueFile file = OpenShardFileForReading(path);
    if (!file) return 0;
    // One block is 1 MiB, as large as a default thread stack, so it lives on the heap.
    auto buffer = std::make_unique<ShardHashBuffer>();
    uint64_t hash = kShardHashBasis;
    for (;;) {
        DWORD read = 0;
        // A read failing part-way gives 0, which callers take as "no hash to check".
        if (!ReadFile(file.Get(), buffer->bytes, static_cast<DWORD>(kShardHashBlock), &read, nullptr)) return 0;
        // A successful read of 0 bytes is the end of the file. An empty file therefore hashes to
        // the basis, not to 0.
        if (read == 0) break;
        for (DWORD i = 0; i < read; ++i) {
            hash ^= buffer->bytes[i];
            hash *= kShardHashPrime;
        }
    }
    return hash;
}

bool ValidateShardBase(const std::wstring& path, uint64_t expected_size, uint64_t expected_hash) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    ShardBaseStamp stamp;
    if (!ReadShardBaseStamp(path, stamp)) return false;
    if (stamp.size < kSnapshotHeaderSize) return false;
    if (stamp.version < kOldestSnapshotVersion || stamp.version > kSnapshotVersion) return false;
    // An expected 0 switches a check off. The size is compared before the hash, so a truncated
    // base is refused without reading it through.
    if (expected_size != 0 && stamp.size != expected_size) return false;
    if (expected_hash != 0 && HashFile(path) != expected_hash) return false;
    // From version 9 on a stamp of 0 is accepted; an older base needs a nonzero one.
    return stamp.built != 0 || stamp.version >= 9;
}

// The outputs are assigned only on success. An error string should come in empty, because the
// closing message is set only when nothing is there yet.
bool LoadActiveShard(const ShardPaths& paths, ShardManifest& out, std::wstring& base_path, std::wstring* error) {
    ShardManifest manifest;
    if (ReadShardManifest(paths.manifest, manifest, error) && !manifest.source_id.empty()) {
        const std::wstring& active = paths.Slot(manifest.active_slot);
        if (ValidateShardBase(active, manifest.active_bytes, manifest.active_crc64)) {
            out = manifest;
            base_path = active;
            return true;
        }
        const std::wstring& previous = paths.Slot(manifest.previous_slot);
        // The manifest records size and hash for the active slot only, so the previous one is
        // checked by its header alone. If both numbers name the same slot, it has just failed and
        // is not tried again.
        if (manifest.previous_slot != manifest.active_slot && ValidateShardBase(previous, 0, 0)) {
            ShardBaseStamp stamp;
            if (!ReadShardBaseStamp(previous, stamp)) return false;
            ShardManifest fallback = manifest;
            fallback.active_slot = manifest.previous_slot;
            // With slot 0 active and damaged at generation 5, the result is slot 1 active, slot 0
            // previous, generation 4. The next publish then overwrites the damaged slot 0 and is
            // generation 5 again.
            fallback.previous_slot = static_cast<uint8_t>(1 - manifest.previous_slot);
            fallback.active_built = stamp.built;
            fallback.active_bytes = stamp.size;
            // The new active slot needs its own hash, or the next load would compare it with that
            // of the damaged base.
            fallback.active_crc64 = HashFile(previous);
            fallback.generation = manifest.generation == 0 ? 0 : manifest.generation - 1;
            // A manifest that cannot be rewritten is found damaged again next time and falls back
            // the same way.
            SaveShardManifest(paths.manifest, fallback, nullptr);
            out = fallback;
            base_path = previous;
            return true;
        }
    }
    // Reached when the manifest cannot be read, names no source, or neither slot it names passes.
    int best_slot = -1;
    uint64_t best_built = 0;
    for (uint8_t slot = 0; slot < 2; ++slot) {
        const std::wstring& path = paths.Slot(slot);
        ShardBaseStamp stamp;
        if (!ValidateShardBase(path, 0, 0) || !ReadShardBaseStamp(path, stamp)) continue;
        // On equal stamps the later slot, 1, wins.
        if (best_slot < 0 || stamp.built >= best_built) {
            best_slot = slot;
            best_built = stamp.built;
        }
    }
    if (best_slot >= 0 && best_built != 0) {
        // Size and hash stay 0, so no later check is made against them. This manifest is handed
        // back but not saved; the next publish continues from generation 1 to 2.
        ShardManifest found;
        found.version = kShardLayoutVersion;
        found.generation = 1;
        found.active_built = best_built;
        found.active_slot = static_cast<uint8_t>(best_slot);
        found.previous_slot = static_cast<uint8_t>(1 - best_slot);
        found.source_id = L"unknown";
        out = found;
        base_path = paths.Slot(found.active_slot);
        return true;
    }
    // Keeps the message ReadShardManifest may have set, which tells more than this one.
    if (error && error->empty()) *error = L"没有可用的 V9 分片";
    return false;
}

bool PublishShardBase(const ShardPaths& paths, const std::wstring& new_base, uint64_t built, uint64_t wal_bytes,
                      ShardManifest& out, std::wstring* error, const std::wstring& source_id) {
    if (!ValidateShardBase(new_base, 0, 0)) {
        SetShardError(error, L"V9 base 校验失败");
        return false;
    }
    ShardManifest current;
    std::wstring current_base;
    if (!LoadActiveShard(paths, current, current_base, nullptr)) current = ShardManifest{};
    // With slot 0 in force the target is 1; a shard without any base starts in slot 0 at
    // generation 1.
    const uint8_t target = current.source_id.empty() ? 0 : static_cast<uint8_t>(1 - current.active_slot);
    const std::wstring& target_path = paths.Slot(target);
    // From here new_base no longer exists under its old name. Until the manifest is saved, an
    // existing one still names the other slot.
    if (!MoveFileExW(new_base.c_str(), target_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetShardError(error, L"无法发布 V9 base");
        return false;
    }
    ShardManifest published;
    published.version = kShardLayoutVersion;
    published.generation = current.generation + 1;
    published.active_built = built;
    published.active_wal_bytes = wal_bytes;
    published.active_slot = target;
    published.previous_slot = static_cast<uint8_t>(1 - target);
    // All ones matches no real file size, whereas 0 would switch the loader's size check off.
    published.active_bytes = std::numeric_limits<uint64_t>::max();
    {
        common::UniqueFile file = OpenShardFileForReading(target_path);
        LARGE_INTEGER size{};
        if (file && GetFileSizeEx(file.Get(), &size)) published.active_bytes = static_cast<uint64_t>(size.QuadPart);
    }
    published.active_crc64 = HashFile(target_path);
    // The caller's source wins, then the one already in force, then the aggregate. It must not end
    // up empty, because SaveShardManifest refuses that.
    published.source_id = !source_id.empty()                 ? source_id
                          : !current.source_id.empty() ? current.source_id
                                                       : std::wstring(L"aggregate");
    if (!SaveShardManifest(paths.manifest, published, error)) return false;
    out = published;
    return true;
}

}  // namespace quorl::index
