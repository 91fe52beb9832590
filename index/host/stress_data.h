#pragma once

// The test host's index when it is given no tree: one folder and 50,000 files with made-up names,
// sizes and times, so that a test can query a known, large index without reading any volume.

#include <cstdint>

#include "index/host/host_threads.h"

namespace quorl::index {

inline constexpr wchar_t kStressFolder[] = L"C:\\QuorlIndexStress";
inline constexpr uint32_t kStressFileCount = 50000;
inline constexpr uint64_t kStressSizeStep = 17;

// Adds the folder "C:\QuorlIndexStress\.codex", then the files "stress-item-<n>.txt" in
// "C:\QuorlIndexStress" for n from 0 to 49,999, each of size n * 17 and time n.
void AddStressData(const AddIndexEntry& add);

}  // namespace quorl::index
