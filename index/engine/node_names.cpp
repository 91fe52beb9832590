/*
 * Names are folded unit by unit and then hashed or compared, FILETIME values become 32-bit Unix
 * seconds, and records are resolved to views into a name pool. The hash joins a parent id in a
 * child key, while the table search compares the names themselves. A view from the pool stays good
 * only while that pool is neither grown nor freed.
 */
#include "index/engine/node_names.h"

#include "index/query/query.h"

namespace quorl::index {

namespace {

constexpr uint32_t kFnvOffsetBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ull;

}  // namespace

uint32_t NameHash32(std::wstring_view name) noexcept {
    uint32_t hash = kFnvOffsetBasis;
    for (const wchar_t unit : name) {
        hash ^= static_cast<uint16_t>(FoldUnit(unit));
        hash *= kFnvPrime;
    }
    return hash;
}

uint64_t ChildKey(int32_t parent, std::wstring_view name) noexcept {
    // A parent of -1 fills the high half with 0xFFFFFFFF, so top nodes share one range of keys.
    // Different names can hash alike, so equal keys do not prove equal names.
    return (static_cast<uint64_t>(static_cast<uint32_t>(parent)) << 32) | NameHash32(name);
}

bool NamesEqualFolded(std::wstring_view a, std::wstring_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldUnit(a[i]) != FoldUnit(b[i])) return false;
    }
    return true;
}

uint32_t FileTimeToUnixSeconds(uint64_t filetime) noexcept {
    // The values are unsigned: without this test an earlier time would wrap to a huge count.
    // 116444736010000000 gives 1.
    if (filetime < kUnixEpochFileTime) return 0;
    const uint64_t seconds = (filetime - kUnixEpochFileTime) / kFileTimeUnitsPerSecond;
    return seconds > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);
}

uint32_t FileTimeToUnixSeconds(const FILETIME& time) noexcept {
    return FileTimeToUnixSeconds((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

std::wstring_view PoolName(const wchar_t* pool, uint64_t pool_units, const NodeRecord& record) noexcept {
    if (pool == nullptr || record.name_length == 0) return {};
    // Subtracting after the first test cannot wrap, and the sum of offset and length is never
    // formed.
    if (record.name_offset > pool_units || record.name_length > pool_units - record.name_offset) return {};
    return {pool + record.name_offset, record.name_length};
}

int32_t FindChildInTables(const NodeTables& tables, int32_t parent, std::wstring_view name) noexcept {
    const int32_t count = tables.Count();
    for (int32_t i = 0; i < count; ++i) {
        const NodeRecord& record = tables.nodes[static_cast<size_t>(i)];
        if (record.parent != parent || (record.flags & NodeFlags::Deleted) != 0) continue;
        if (NamesEqualFolded(PoolName(tables.names.data(), tables.names.size(), record), name)) return i;
    }
    return kNoNode;
}

}  // namespace quorl::index
