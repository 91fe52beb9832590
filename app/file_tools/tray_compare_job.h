#pragma once

// The byte-by-byte comparison of the staging tray's two files, run on a detached thread.

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/panes/tray.h"

namespace quorl {

inline constexpr int32_t kTrayCompareRunning = 1;
inline constexpr int32_t kTrayCompareIdentical = 2;
inline constexpr int32_t kTrayCompareDifferent = 3;
inline constexpr int32_t kTrayCompareFailed = 4;

// Shared between the UI thread and its comparing thread; the verdict is the only thing written.
struct TrayCompareJob {
    std::wstring left;
    std::wstring right;
    std::atomic<int32_t> verdict{kTrayCompareRunning};
};

// Compares the two files in blocks of 1 MiB: identical when both end together with equal bytes,
// different at the first block that differs in length or content, failed when a file cannot be
// opened or read.
int32_t CompareFileContents(const std::wstring& left, const std::wstring& right);

// The tray's two items in tray order when it holds exactly two, else two nulls.
std::array<const app::TrayItem*, 2> TrayCompareItems(const app::Tray& tray);

}  // namespace quorl
