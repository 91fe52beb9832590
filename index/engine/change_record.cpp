/*
 * Decides what a change entry means and how entries of one item combine. ApplyRecycleBinRule
 * restates moves into and out of a bin, ChangeIdentityKey gives the key entries are grouped by,
 * and Merge folds a later entry into an earlier one, choosing the kind by ChangeKindRank.
 */
#include "index/engine/change_record.h"

#include <algorithm>

#include "index/engine/feed_paths.h"

namespace quorl::index {

namespace {

// Offsets into a path like c:\$recycle.bin\s-1-5-21\x.txt: the 14 units of the bin folder start at
// 2, the user folder at 16, the part after s-1- at 20.
constexpr std::wstring_view kBinFolder = L"\\$recycle.bin\\";
constexpr size_t kBinFolderStart = 2;
constexpr size_t kUserFolderStart = 16;
constexpr size_t kUserDigitsStart = 20;

}  // namespace

bool IsRecycleBinItemPath(std::wstring_view path) {
    const std::wstring normalized = NormalizeFeedPath(path);
    // The length test also keeps the fixed offsets below in range; compare throws when its
    // position is past the end.
    if (normalized.size() <= 23 || normalized[1] != L':') return false;
    if (normalized.compare(kBinFolderStart, kBinFolder.size(), kBinFolder) != 0) return false;
    if (normalized.compare(kUserFolderStart, 4, L"s-1-") != 0) return false;
    const size_t separator = normalized.find(L'\\', kUserFolderStart);
    if (separator == std::wstring::npos || separator + 1 == normalized.size()) return false;
    for (size_t i = kUserDigitsStart; i < separator; ++i) {
        const wchar_t unit = normalized[i];
        if (!((unit >= L'0' && unit <= L'9') || unit == L'-')) return false;
    }
    return true;
}

bool ChangeRecord::ApplyRecycleBinRule() {
    const bool path_in_bin = IsRecycleBinItemPath(path);
    const bool old_in_bin = IsRecycleBinItemPath(old_path);
    if (kind != ChangeKind::PathChanged) return !path_in_bin && !old_in_bin;
    if (path_in_bin) {
        if (old_in_bin || old_path.empty()) return false;
        // The deletion is reported at the place the item left, not at its path in the bin.
        path = std::move(old_path);
        old_path.clear();
        kind = ChangeKind::Deleted;
        return true;
    }
    if (old_in_bin) {
        old_path.clear();
        kind = ChangeKind::Created;
    }
    return true;
}

uint32_t ChangeKindRank(ChangeKind kind) noexcept {
    switch (kind) {
        case ChangeKind::Deleted: return 5;
        case ChangeKind::Created: return 4;
        case ChangeKind::MovedIn:
        case ChangeKind::MovedOut: return 3;
        case ChangeKind::PathChanged: return 2;
        default: return 1;
    }
}

void ChangeRecord::Merge(const ChangeRecord& later) {
    ChangeKind merged_kind = kind;
    // Created after Deleted wins despite its lower rank. At equal rank the earlier kind stays.
    if (kind == ChangeKind::Deleted && later.kind == ChangeKind::Created) {
        merged_kind = ChangeKind::Created;
    } else if (ChangeKindRank(kind) < ChangeKindRank(later.kind)) {
        merged_kind = later.kind;
    }
    const uint64_t merged_time = std::max(time, later.time);
    // Worked out before the assignment below overwrites this entry; an earlier old path outlives a
    // later entry without one.
    std::wstring merged_old = later.old_path.empty() ? old_path : later.old_path;
    if (later.seq >= seq) *this = later;
    kind = merged_kind;
    time = merged_time;
    old_path = std::move(merged_old);
}

std::wstring ChangeIdentityKey(const ChangeRecord& entry) {
    std::wstring key = NormalizeFeedPath(entry.path);
    if (entry.identity == 0) return key;
    // Without the min, resize would pad a shorter path with null units. Identity 7 on drive c
    // gives c::7, which a rename on that drive does not change.
    key.resize(std::min<size_t>(key.size(), 2));
    key += L':';
    key += std::to_wstring(entry.identity);
    return key;
}

}  // namespace quorl::index
