#pragma once

// The shard store of machine scope: each shard is a folder with a manifest and two base slots, and
// a publish always writes the slot that is not in force before it rewrites the manifest, so a crash
// at any point leaves the last good base in force.

#include <cstdint>
#include <string>
#include <string_view>

#include "index/engine/shard_manifest.h"

namespace quorl::index {

// Every path of one shard; all empty when the root or the key was empty.
struct ShardPaths {
    std::wstring directory;
    std::wstring manifest;
    std::wstring base_a;  // slot 0
    std::wstring base_b;  // slot 1
    std::wstring wal_a;
    std::wstring wal_b;  // formed with the others; no file of this name is made or read

    const std::wstring& Slot(uint8_t slot) const { return slot == 1 ? base_b : base_a; }
};

// root + "\" + the key's id, and the files in it; makes root and the shard folder (no parents,
// errors left to whoever opens the files).
ShardPaths MakeShardPaths(const std::wstring& root, std::wstring_view key);

// The index directory + "\v9" and its "\volumes": the aggregate shard's root and the volume
// shards' root; empty without an index directory.
std::wstring ShardStoreRoot();
std::wstring VolumeShardRoot();

// The aggregate shard's paths in machine scope; empty in user scope.
ShardPaths AggregateShardPaths();

// The base the engine maps: in machine scope the aggregate shard's active base (its base-a.bin
// when none is usable), in user scope the snapshot file.
std::wstring CurrentSnapshotPath();

// FNV-1a 64 of the file's bytes; 0 when it cannot be opened or a read fails part-way.
uint64_t HashFile(const std::wstring& path);

// True for a snapshot file of a version the loader reads, of the expected size and hash when these
// are not 0, with a stamp unless its version has no use for one.
bool ValidateShardBase(const std::wstring& path, uint64_t expected_size, uint64_t expected_hash);

// The shard's base in force: the manifest's active slot, else its previous slot (the manifest is
// then rewritten), else the newest valid slot with source "unknown". False with "没有可用的 V9 分片"
// when no slot holds a usable base.
bool LoadActiveShard(const ShardPaths& paths, ShardManifest& out, std::wstring& base_path, std::wstring* error);

// Moves new_base into the slot not in force and then names it in a new manifest.
bool PublishShardBase(const ShardPaths& paths, const std::wstring& new_base, uint64_t built, uint64_t wal_bytes,
                      ShardManifest& out, std::wstring* error, const std::wstring& source_id = {});

}  // namespace quorl::index
