#pragma once

// The records of the file-name index's node store: one node per name of a file or folder, its
// size and time apart so that name scans touch one array, and the names in a shared pool. The
// records have the same bytes in the snapshot file as in memory, so a mapped base is used in place.

#include <cstdint>
#include <vector>

namespace quorl::index {

namespace NodeFlags {
inline constexpr uint8_t Directory = 0x01;
// The node and everything below it are indexed but never reported.
inline constexpr uint8_t Excluded = 0x02;
// A tombstone: the node no longer exists.
inline constexpr uint8_t Deleted = 0x04;
}  // namespace NodeFlags

// The id that names no node: no parent, a failed lookup.
inline constexpr int32_t kNoNode = -1;

// Names of 65536 units or more are stored cut to this length.
inline constexpr uint32_t kMaxStoredNameUnits = 65535;

#pragma pack(push, 1)
struct NodeRecord {
    int32_t parent = kNoNode;  // -1 for a top node (C: or \\server\share)
    uint32_t name_offset = 0;  // UTF-16 units into the pool of the store that holds the name
    uint16_t name_length = 0;
    uint8_t flags = 0;
    uint8_t reserved = 0;
    uint32_t subtree_end = 0;  // one past the subtree's last id in a pre-order base; 0 = not known
};

struct NodeDetails {
    uint32_t modified = 0;  // Unix seconds; 0 = unknown
    uint64_t size = 0;      // bytes; 0 for folders
};

// One file reference of a volume and the node it names.
struct FrnEntry {
    uint64_t file_reference = 0;
    int32_t node = kNoNode;
    uint32_t reserved = 0;
};
#pragma pack(pop)

static_assert(sizeof(NodeRecord) == 16);
static_assert(sizeof(NodeDetails) == 12);
static_assert(sizeof(FrnEntry) == 16);

// A growable node store: entry i of `nodes` and of `details` belong to node i.
struct NodeTables {
    std::vector<wchar_t> names;
    std::vector<NodeRecord> nodes;
    std::vector<NodeDetails> details;

    int32_t Count() const noexcept { return static_cast<int32_t>(nodes.size()); }
};

// A change to a base node, whose stored record is never written.
struct NodeOverride {
    int32_t parent = kNoNode;
    uint32_t name_offset = 0;  // in the overlay's pool
    uint16_t name_length = 0;
    uint8_t flags = 0;
    bool has_parent = false;  // `parent` and `flags` are valid
    bool has_name = false;    // `name_offset` and `name_length` are valid
    bool has_details = false;
    NodeDetails details{};
};

// A file reference and the node it resolves to, as the volumes keep them beside the base's table.
struct FrnPair {
    uint64_t file_reference = 0;
    int32_t node = kNoNode;
};

}  // namespace quorl::index
