#pragma once

// The search of a folder tree that no index covers, above all a folder on a server share: a worker
// thread walks the tree and publishes the matches into a state that its owner reads page by page
// while the walk goes on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "index/query/file_name_results.h"
#include "index/query/folder_search_request.h"

namespace quorl {

class FolderEnumerator;

// At most this many matches are kept; the others are only counted.
inline constexpr size_t kFolderSearchKeptHits = 100000;
// Matches are collected without the lock and published this many at a time.
inline constexpr size_t kFolderSearchBatch = 256;
// The least time between two progress reports.
inline constexpr uint64_t kFolderSearchProgressMs = 250;

// What one walk has found, shared by the walking thread and its owner under the owner's mutex.
struct FolderSearchState {
    // The kept matches. For an ordered request they form a heap in the request's order whose top
    // is the kept hit that ranks last, so a later match that ranks before it takes its place.
    std::vector<index::FileNameHit> hits;
    // The request the walk runs for; its order decides which hits are kept.
    FolderSearchRequest request;
    uint64_t total = 0;  // matches found so far, also those not kept
    uint32_t error = 0;  // the first Windows error met while reading folders; 0 when none
    bool finished = false;
    bool complete = false;  // the walk ended without being cancelled
};

// Answers true once the owner wants the walk to stop.
using FolderSearchCancelTest = std::function<bool()>;
// Tells the owner that new matches were published; it must only signal (post a message), never
// wait for the owner's thread.
using FolderSearchProgress = std::function<void()>;

// Walks every folder below the request's root, depth first and without entering junctions or
// symbolic links, tests each entry against the request's query and publishes the matches into
// `state`, which is reset first. `cancelled` is asked before each folder and each entry and
// `progress` is called at most every 250 ms; both run on the calling thread without the mutex and
// may be empty. A folder that cannot be read is skipped after its error is noted. Returns when the
// walk is done or cancelled, with `finished` set.
void SearchFolderWithoutIndex(const FolderSearchRequest& request, FolderSearchState& state, std::mutex& mutex,
                              const FolderSearchCancelTest& cancelled, const FolderSearchProgress& progress);
// The same walk over the listings and the clock of `system`.
void SearchFolderWithoutIndex(const FolderSearchRequest& request, FolderSearchState& state, std::mutex& mutex,
                              const FolderSearchCancelTest& cancelled, const FolderSearchProgress& progress,
                              FolderEnumerator& system);

// One page of the state in the order of `request`; the caller holds the state's mutex. When the
// walk kept only some of its matches and those were chosen for another order, the page carries
// error 87 (ERROR_INVALID_PARAMETER) and no hits.
index::FileNameResults SnapshotFolderSearchResults(const FolderSearchRequest& request, const FolderSearchState& state);

}  // namespace quorl
