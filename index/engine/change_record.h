#pragma once

// One entry of the change feed and the rules that judge and combine entries: the recycle-bin
// rule, which kind wins when changes of one item are combined, and the key that groups the
// changes of one item.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::index {

enum class ChangeKind : uint32_t {
    Created = 0,  // also: moved out of a recycle bin
    Modified = 1,
    Deleted = 2,  // also: moved into a recycle bin
    PathChanged = 3,
    MovedIn = 4,   // only in folder queries
    MovedOut = 5,  // only in folder queries
};

// The largest kind value a feed file may hold.
inline constexpr uint32_t kLastChangeKind = 5;

struct ChangeRecord {
    uint64_t seq = 0;
    uint64_t time = 0;      // Unix seconds; 0 is replaced by now when recorded
    uint64_t identity = 0;  // (drive letter << 56) ^ file reference; 0 without a reference
    ChangeKind kind = ChangeKind::Modified;
    bool is_directory = false;
    uint32_t marker = 0;  // never recorded unless 0
    std::wstring path;
    std::wstring old_path;  // the former path of a PathChanged change

    // Rewrites a move into or out of a recycle bin as a deletion or creation; false when the
    // change concerns only bin items and is to be dropped.
    bool ApplyRecycleBinRule();
    // Combines the later entry of the same item into this one.
    void Merge(const ChangeRecord& later);
};

// Whether the path lies inside a user's recycle-bin folder (not the folder itself).
bool IsRecycleBinItemPath(std::wstring_view path);

// 5 Deleted, 4 Created, 3 MovedIn and MovedOut, 2 PathChanged, 1 the rest.
uint32_t ChangeKindRank(ChangeKind kind) noexcept;

// The first two units of the normalized path, ':' and the identity in decimal; the normalized
// path itself when the entry has no identity.
std::wstring ChangeIdentityKey(const ChangeRecord& entry);

}  // namespace quorl::index
