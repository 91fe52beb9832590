#pragma once

// The manifest of one shard: which of its two base slots is in force, and the size, hash and stamp
// that base had when it was published. "manifest.json" is UTF-16LE text without a byte-order mark.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::index {

// The layout version written into every manifest (the store's folder is "v9").
inline constexpr uint32_t kShardLayoutVersion = 9;
// Longer manifests are damaged: they are read in one call.
inline constexpr uint64_t kMaxShardManifestBytes = 65536;

struct ShardManifest {
    uint32_t version = 1;
    // Publishes into the shard; one less when the loader falls back to the previous slot.
    uint64_t generation = 0;
    uint64_t active_built = 0;  // Unix seconds, the active base's own stamp
    uint64_t active_wal_bytes = 0;
    uint8_t active_slot = 0;  // 0 = base-a.bin, 1 = base-b.bin
    uint8_t previous_slot = 1;
    uint64_t active_bytes = 0;  // all ones when the size could not be read at publish
    uint64_t active_crc64 = 0;  // FNV-1a 64 over the base's bytes
    // "aggregate", a volume key, or "unknown" for a base found without a usable manifest; empty
    // counts as no manifest.
    std::wstring source_id;
};

// The unsigned decimal value of a member: 0 when it is missing or does not start with a digit,
// all ones when it does not fit in 64 bits.
uint64_t JsonGetUInt64(std::wstring_view text, std::wstring_view key);

// A missing file reads as success with the defaults; one that cannot be opened sets
// "无法读取分片清单", and an empty, odd-sized, oversized or unreadable one, or one without "{",
// "分片清单损坏" (both return false). Members of a text that is not one well-formed object read as
// missing.
bool ReadShardManifest(const std::wstring& path, ShardManifest& out, std::wstring* error);

// The manifest's text, exactly as it is stored.
std::wstring WriteShardManifest(const ShardManifest& manifest);

// Writes path + ".tmp" and moves it over the manifest, so a reader sees the old or the new file.
bool SaveShardManifest(const std::wstring& path, const ShardManifest& manifest, std::wstring* error);

}  // namespace quorl::index
