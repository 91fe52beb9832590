#pragma once

// Deciding the folders a query could not answer for yet, with the client's token, in parallel
// when there are many of them.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "index/engine/query_result.h"
#include "index/host/client_visibility.h"

namespace quorl::index {

// Up to this many undecided folders are checked on the calling thread alone.
inline constexpr size_t kSingleWorkerFolders = 127;
inline constexpr uint32_t kMinVisibilityWorkers = 2;
inline constexpr uint32_t kMaxVisibilityWorkers = 8;  // the calling thread and seven started ones

// How many threads, the calling one included, check `pending` folders on a machine with
// `hardwareThreads` (0 when unknown).
uint32_t VisibilityWorkerCount(size_t pending, uint32_t hardwareThreads);

// Checks each pending folder with CheckDirectoryAccess and records every decided answer in
// `cache`. Workers stop taking folders once `stillWanted` answers false (the client left or the
// request was replaced); what they did not decide stays undecided. `stillWanted` is called from
// every worker at once. Returns the number of workers
// that ran, the calling thread included.
uint32_t ResolveVisibility(HANDLE token, const std::vector<FolderToCheck>& pending,
                           const std::function<bool()>& stillWanted, ClientVisibility& cache);

}  // namespace quorl::index
