#pragma once

// The names a transfer gives what it makes beside existing items: the copy of an item in its own
// folder or under a keep-both answer, and the side names under which a copy is written, or a
// replaced item kept, until the transfer ends.

#include <cstdint>
#include <string>

namespace quorl::ops {

inline constexpr wchar_t kCopySidePrefix[] = L".quorl-copy-";
inline constexpr wchar_t kBackupSidePrefix[] = L".quorl-backup-";

// The target itself when nothing is there; else the first free "<stem> - Copy<ext>",
// "<stem> - Copy (2)<ext>", ... up to (9999) in the target's folder (" - 副本" in Chinese). A file's
// extension is what follows its last dot, unless that dot starts the name; a folder keeps its
// whole name as stem.
std::wstring MakeCopyName(const std::wstring& target, bool isFolder);

// target + prefix + "<pid>-<seq>-<index>", or with "-2" ... "-9999" after it when that is taken.
// The name lies beside the target, so that its last rename stays on one volume.
std::wstring MakeSideName(const std::wstring& target, const std::wstring& prefix, uint64_t seq, uint64_t index);
// The first of those names, taken or not: the one to try first where the attempt itself fails when
// the name is taken.
std::wstring FirstSideName(const std::wstring& target, const std::wstring& prefix, uint64_t seq, uint64_t index);
// The same for a given process id.
std::wstring MakeSideNameForProcess(const std::wstring& target, const std::wstring& prefix, uint32_t processId,
                                    uint64_t seq, uint64_t index);

}  // namespace quorl::ops
