#pragma once

// Putting back what a run of the program that ended in the middle of a transfer left in a folder:
// "X.quorl-backup-<pid>-…", a target moved aside to be replaced, goes back to X when X is absent,
// and "….quorl-copy-<pid>-…", a copy not finished, is deleted. Only side files of a process that no
// longer runs are touched; a process of that id that started after the side file was last written
// is another process.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::ops {

// The process id in a side name after `marker` (".quorl-copy-" or ".quorl-backup-"), and in
// `stem` the name before the marker; 0 when the name carries no such part.
uint32_t SideNameProcess(std::wstring_view name, std::wstring_view marker, std::wstring* stem);

// Whether the process that wrote a side file last written (or created) at `fileTime` is gone.
bool SideFileOwnerGone(uint32_t processId, uint64_t fileTime);

// What the tidy step did in one folder.
struct TidyCounts {
    uint32_t restored = 0;
    uint32_t deleted = 0;
};

// Tidies the side files directly in the folder.
TidyCounts TidySideFiles(const std::wstring& folder);

}  // namespace quorl::ops
