#pragma once

// Node tables for the snapshot tests, made with the node store's AddNode, and helpers that read
// and patch a written file.

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/snapshot_format.h"

namespace quorl::index::test_snapshot {

// Two volumes: C: with folders and files (names that differ only in case, repeated characters,
// a one-unit name, CJK) and D: with a few files; each node's file reference is 0x1000 + id on C:
// and 0x2000 + id on D:, recorded in frn_unsorted out of order.
struct SampleIndex {
    Engine engine;
    NodeTables tables;
    std::vector<Engine::VolState> volumes;
};
void BuildSample(SampleIndex& sample);

// Installing and publishing as the engine's worker does, with index_lock held exclusive: the base
// installed starts the pinyin builder, which reads it under the shared lock.
inline void InstallLocked(Engine& engine, std::unique_ptr<MappedIndex> mapped) {
    std::lock_guard exclusive(engine.index_lock);
    engine.InstallBase(std::move(mapped));
}
inline bool PublishLocked(Engine& engine, const std::wstring& path) {
    std::lock_guard exclusive(engine.index_lock);
    return engine.PublishSnapshot(path);
}

// The header of a written file.
SnapshotHeader HeaderOf(const std::string& bytes);

template <typename T>
void Poke(std::string& bytes, uint64_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}
template <typename T>
T Peek(const std::string& bytes, uint64_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

}  // namespace quorl::index::test_snapshot
