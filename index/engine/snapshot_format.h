#pragma once

// The layout of the snapshot file: a 128-byte header, then flat tables at 16-aligned offsets that
// a mapped base uses in place. Little-endian throughout; the records are packed so that their
// bytes are the file's.

#include <cstddef>
#include <cstdint>

#include "index/engine/node_records.h"

namespace quorl::index {

inline constexpr char kSnapshotMagic[4] = {'Q', 'I', 'D', 'X'};
inline constexpr uint32_t kSnapshotVersion = 14;
inline constexpr uint32_t kOldestSnapshotVersion = 7;
inline constexpr uint64_t kSnapshotHeaderSize = 128;
inline constexpr uint32_t kMaxSnapshotNodes = 0x7FFFFFFF;
inline constexpr uint64_t kMaxSnapshotNameUnits = 0xFFFFFFFF;

// Every posting table: 65537 bucket starts, then start[65536] node ids.
inline constexpr uint32_t kPostingBuckets = 65536;
inline constexpr uint64_t kPostingStartsBytes = (kPostingBuckets + 1) * 4;
// The pair table's bucket of two folded units; the writer lists names under it and queries look
// their text's first two units up under it.
constexpr uint16_t PairPostingKey(uint32_t first, uint32_t second) noexcept {
    return static_cast<uint16_t>((first * 131 + second) & 0xFFFF);
}
// Bit 63 of the single-character table's offset says the table is usable.
inline constexpr uint64_t kPostingUsableMark = 1ull << 63;

inline constexpr uint32_t kVolumeKeyUnits = 64;
// The optional order tables after the name order (order2 to order4 in the header).
inline constexpr size_t kSnapshotOrderTables = 3;

#pragma pack(push, 1)
struct SnapshotHeader {
    char magic[4];
    uint32_t version;
    uint32_t node_count;
    uint32_t volume_count;
    uint64_t built;  // Unix seconds
    uint64_t nodes_offset;
    uint64_t details_offset;
    uint64_t names_offset;
    uint64_t name_units;
    uint64_t volumes_offset;
    uint64_t frn_offset;
    uint64_t frn_count;
    uint64_t name_order_offset;
    uint64_t order2_offset;
    uint64_t order3_offset;
    uint64_t order4_offset;
    uint64_t char_table;  // bit 63: usable; 0 = absent
    uint64_t pair_table;  // 0 = absent
};

struct SnapshotVolume {
    uint16_t drive_letter;
    uint16_t kind;
    uint32_t frn_count;
    uint64_t node_count;
    uint64_t journal_id;
    int64_t next_usn;
    int32_t root_id;
    int32_t first_id;
    uint64_t frn_entries_offset;
    wchar_t volume_key[kVolumeKeyUnits];  // NUL-terminated when shorter than the field
};
#pragma pack(pop)

static_assert(sizeof(SnapshotHeader) == kSnapshotHeaderSize);
static_assert(sizeof(SnapshotVolume) == 176);
static_assert(sizeof(wchar_t) == 2);

// Whether `count` records of `width` bytes starting at `offset` lie inside a file of `size` bytes.
// Written so that no product or sum can wrap, whatever the counts on disk say.
constexpr bool TableFits(uint64_t offset, uint64_t count, uint64_t width, uint64_t size) noexcept {
    if (offset > size) return false;
    return width == 0 || count <= (size - offset) / width;
}

constexpr uint64_t AlignSnapshotOffset(uint64_t offset) noexcept { return (offset + 15) & ~uint64_t{15}; }

}  // namespace quorl::index
