#pragma once

// A small two-volume base written, mapped and installed in a temporary index folder, and the
// helpers the delta log tests write logs and read nodes with.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::test_delta {

inline constexpr uint64_t kBuilt = 1700000000;
inline const std::wstring kKeyC = L"\\\\?\\Volume{c0000000-0000-0000-0000-00000000000c}\\";
inline const std::wstring kKeyD = L"\\\\?\\Volume{d0000000-0000-0000-0000-00000000000d}\\";

// Base ids: C: 0 root, 1 "Work", 2 "docs" (in Work), 3 "a.txt" (in docs), 4 "b.txt" (in Work);
// D: 5 root, 6 "pics", 7 "p.jpg" (in pics). The overlay's first id is therefore 8.
namespace Base {
inline constexpr int32_t CRoot = 0, Work = 1, Docs = 2, ATxt = 3, BTxt = 4, DRoot = 5, Pics = 6, PJpg = 7;
inline constexpr int32_t Count = 8;
}  // namespace Base

// Makes the index folder the override while it lives, and writes the base once into it.
class DeltaFolder {
public:
    DeltaFolder();
    ~DeltaFolder();
    DeltaFolder(const DeltaFolder&) = delete;
    DeltaFolder& operator=(const DeltaFolder&) = delete;

    const std::wstring& Path() const { return dir_.Path(); }
    // Installs the base into `engine` as the cache loader does (index_lock held); `with_volumes`
    // false gives a base with the same nodes and no volume records.
    void Install(Engine& engine, bool with_volumes = true) const;
    // The log file of each volume, as the engine chooses it.
    std::wstring LogOf(const std::wstring& volume_key) const;

private:
    test::TempDir dir_;
    std::wstring with_volumes_;
    std::wstring without_volumes_;
};

// Replays under the exclusive lock, as the cache loader does.
bool ReplayLocked(Engine& engine);

// Writes records to a log file through the writer and closes it.
template <typename Write>
bool WriteLog(const std::wstring& path, uint64_t built, Write write) {
    DeltaLog log;
    if (!log.Open(path, built)) return false;
    write(log);
    const bool flushed = log.Flush();
    log.Close();
    return flushed;
}

// What a node looks like through the engine's reads.
struct NodeView {
    int32_t parent = kNoNode;
    uint8_t flags = 0;
    std::wstring name;
    uint32_t modified = 0;
    uint64_t size = 0;
    bool deleted = false;
    bool operator==(const NodeView&) const = default;
};
NodeView ViewOf(const Engine& engine, int32_t id);
std::vector<NodeView> AllNodes(const Engine& engine);

std::string HexOf(const std::vector<uint8_t>& bytes);

}  // namespace quorl::index::test_delta
