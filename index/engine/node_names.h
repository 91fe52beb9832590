#pragma once

// Comparing and hashing node names and converting the times stored with them. Every comparison of
// names without regard to case folds both sides through the query language's one fold table, so
// the child index, the name order of a base and the lookups agree.

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "index/engine/node_records.h"

namespace quorl::index {

// FNV-1a over the folded UTF-16 units, each unit XORed in as one 16-bit value.
uint32_t NameHash32(std::wstring_view name) noexcept;

// The key of a child in the child index: the parent id in the high half, the name's hash below.
uint64_t ChildKey(int32_t parent, std::wstring_view name) noexcept;

// Equal lengths and equal folded units.
bool NamesEqualFolded(std::wstring_view a, std::wstring_view b) noexcept;

// Unix seconds of a FILETIME: 0 before 1970, 0xFFFFFFFF from 2^32 seconds on.
uint32_t FileTimeToUnixSeconds(const FILETIME& time) noexcept;
uint32_t FileTimeToUnixSeconds(uint64_t filetime) noexcept;

// The name a record refers to in a pool, empty when its range does not lie inside the pool.
std::wstring_view PoolName(const wchar_t* pool, uint64_t pool_units, const NodeRecord& record) noexcept;

// The first entry of the tables whose parent is the given one, that is not deleted and whose name
// equals the given one after folding; -1 when there is none.
int32_t FindChildInTables(const NodeTables& tables, int32_t parent, std::wstring_view name) noexcept;

}  // namespace quorl::index
