/*
 * Walks a folder tree with an explicit stack of paths, tests the entries against the parsed query
 * and publishes matches into a state shared with the owner. Run takes folders off the stack,
 * ReadFolder lists one, TakeEntry fills the batch and stacks subfolders, and Publish hands the
 * batch over. Stack, batch and path buffers belong to the walking thread, so the mutex is held
 * only to reset the state, publish, note an error or finish.
 */
#include "index/query/folder_search.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "index/query/folder_enumerator.h"
#include "index/query/name_match.h"
#include "index/query/network_paths.h"
#include "index/query/query.h"
#include "index/query/result_order.h"

namespace quorl {

namespace {

// The root as walked: '/' read as '\' and trailing backslashes removed, except the one of a drive
// root ("C:\").
std::wstring WalkRoot(std::wstring root) {
    // "C:/data//" becomes "C:\data\\" and then "C:\data"; "C:/" becomes "C:\" and stays, being
    // only three characters long.
    std::replace(root.begin(), root.end(), L'/', L'\\');
    while (root.size() > 3 && root.back() == L'\\') root.pop_back();
    return root;
}

bool EndsWithBackslash(const std::wstring& text) { return !text.empty() && text.back() == L'\\'; }

bool IsDotEntry(std::wstring_view name) { return name == L"." || name == L".."; }

bool MatchesQuery(const index::Query& query, std::wstring_view path, std::wstring_view name, bool isFolder,
                  uint64_t size, uint64_t modified) {
    // A query without groups matches everything. Otherwise groups are alternatives: one group
    // whose terms all hold is enough.
    if (query.groups.empty()) return true;
    for (const auto& group : query.groups) {
        const bool all = std::all_of(group.begin(), group.end(), [&](const index::QueryTerm& term) {
            return index::MatchTerm(path, name, isFolder, size, modified, term);
        });
        if (all) return true;
    }
    return false;
}

// The state's first error stays; a failure without a code is noted as ERROR_GEN_FAILURE so that
// it is not mistaken for success.
void NoteError(FolderSearchState& state, std::mutex& mutex, uint32_t error) {
    std::lock_guard lock(mutex);
    if (state.error == 0) state.error = error != 0 ? error : ERROR_GEN_FAILURE;
}

// One object serves one walk: after a cancel `stopped_` stays set and unread folders stay stacked.
class FolderWalk {
public:
    FolderWalk(const FolderSearchRequest& request, FolderSearchState& state, std::mutex& mutex,
               const FolderSearchCancelTest& cancelled, const FolderSearchProgress& progress, FolderEnumerator& system)
        : request_(request),
          state_(state),
          mutex_(mutex),
          cancelled_(cancelled),
          progress_(progress),
          system_(system),
          query_(index::ParseQuery(request.query)),
          ordered_(IsOrderedRequest(request)) {}

    void Run() {
        {
            std::lock_guard lock(mutex_);
            state_.hits.clear();
            // Stored under the same lock as the reset, because a snapshot compares its order with
            // this request once matches have been dropped.
            state_.request = request_;
            state_.total = 0;
            state_.error = 0;
            state_.finished = false;
            state_.complete = false;
        }
        folders_.push_back(WalkRoot(request_.root));
        // Counted from the start of the walk, so even an immediate match is not reported before
        // 250 ms have passed.
        lastProgress_ = system_.TickCount();
        batch_.reserve(kFolderSearchBatch);
        while (!folders_.empty() && !stopped_) {
            if (Cancelled()) break;
            // Taking the last folder makes the walk depth first. The path is moved out because
            // ReadFolder pushes onto this vector, which could invalidate a reference into it.
            std::wstring folder = std::move(folders_.back());
            folders_.pop_back();
            ReadFolder(folder);
        }
        std::lock_guard lock(mutex_);
        state_.finished = true;
        // Errors do not clear `complete`, so a reader must also look at `error` to learn of
        // skipped folders. No progress call follows: news still held back by the interval shows
        // only in the state.
        state_.complete = !stopped_;
    }

private:
    // Latches the answer: once the test has said true, a later false does not resume the walk.
    bool Cancelled() {
        if (cancelled_ && cancelled_()) stopped_ = true;
        return stopped_;
    }

    void ReadFolder(const std::wstring& folder) {
        // Only the pattern takes the long form; the paths of hits and subfolders are built from
        // `folder` as walked.
        std::wstring pattern = LongPathForm(folder);
        if (!EndsWithBackslash(pattern)) pattern.push_back(L'\\');
        pattern.push_back(L'*');
        uint32_t error = 0;
        // Large fetches are refused by some older servers and file systems.
        std::unique_ptr<FolderListing> listing = system_.Open(pattern, FIND_FIRST_EX_LARGE_FETCH, entry_, error);
        if (!listing && error == ERROR_INVALID_PARAMETER) listing = system_.Open(pattern, 0, entry_, error);
        if (!listing) {
            // A folder that vanished or holds nothing is not worth a message.
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) NoteError(state_, mutex_, error);
            return;
        }
        prefix_ = folder;
        if (!EndsWithBackslash(prefix_)) prefix_.push_back(L'\\');
        // Clears the code a refused first attempt may have left, so that only Next can report a
        // failure below.
        error = ERROR_NO_MORE_FILES;
        // Open has already put the first entry into `entry_`, so it is taken before Next
        // overwrites it.
        do {
            if (Cancelled()) break;
            TakeEntry();
        } while (listing->Next(entry_, error));
        if (!stopped_ && error != ERROR_NO_MORE_FILES) NoteError(state_, mutex_, error);
        // Closed first, so that the listing is not held open while waiting for the mutex or
        // running the progress callback.
        listing.reset();
        Publish();
    }

    void TakeEntry() {
        const std::wstring_view name(entry_.cFileName, wcsnlen(entry_.cFileName, std::size(entry_.cFileName)));
        if (IsDotEntry(name)) return;
        const bool isFolder = (entry_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        path_.assign(prefix_).append(name);
        // Limits the hits only: a folder that does not match is still stacked below, since matches
        // may lie inside it.
        if (!request_.folders_only || isFolder) {
            // The high half is widened before the shift, which a 32-bit value could not take. High
            // 1 and low 5 give 4294967301 bytes.
            const uint64_t size =
                isFolder ? 0 : (static_cast<uint64_t>(entry_.nFileSizeHigh) << 32) | entry_.nFileSizeLow;
            const uint64_t modified = (static_cast<uint64_t>(entry_.ftLastWriteTime.dwHighDateTime) << 32) |
                                      entry_.ftLastWriteTime.dwLowDateTime;
            if (MatchesQuery(query_, path_, name, isFolder, size, modified)) {
                batch_.push_back(index::FileNameHit{path_, std::wstring(name), isFolder, size, modified});
                if (batch_.size() >= kFolderSearchBatch) Publish();
            }
        }
        // Junctions and symbolic links are not followed, so a link cycle cannot trap the walk.
        if (isFolder && (entry_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) folders_.push_back(path_);
    }

    // Hands the batch to the state and reports progress when news waited long enough.
    void Publish() {
        // An empty batch still reaches the time check, because earlier matches may be waiting. If
        // some were published 100 ms after the last report, a call at 260 ms reports them without
        // new ones.
        if (!batch_.empty()) {
            std::lock_guard lock(mutex_);
            PublishBatchLocked();
            news_ = true;
        }
        if (!news_ || !progress_) return;
        const uint64_t now = system_.TickCount();
        if (now - lastProgress_ < kFolderSearchProgressMs) return;
        lastProgress_ = now;
        news_ = false;
        progress_();
    }

    void PublishBatchLocked() {
        std::vector<index::FileNameHit>& kept = state_.hits;
        // Counts the whole batch, kept or not; a total above the number of kept hits tells the
        // snapshot that some were dropped.
        state_.total += batch_.size();
        const auto ranksBefore = [this](const index::FileNameHit& a, const index::FileNameHit& b) {
            return HitRanksBefore(a, b, request_, query_);
        };
        for (index::FileNameHit& hit : batch_) {
            if (kept.size() < kFolderSearchKeptHits) {
                kept.push_back(std::move(hit));
                if (ordered_) std::push_heap(kept.begin(), kept.end(), ranksBefore);
            } else if (ordered_ && ranksBefore(hit, kept.front())) {
                // The front ranks last among the kept hits. If the cap were three and ranks 1, 4
                // and 6 were kept, rank 5 would replace 6, while 7 would only be counted. pop_heap
                // moves the front to the back, where it is overwritten.
                std::pop_heap(kept.begin(), kept.end(), ranksBefore);
                kept.back() = std::move(hit);
                std::push_heap(kept.begin(), kept.end(), ranksBefore);
            }
        }
        batch_.clear();
    }

    // A copy: the caller may pass the state's own request, which the reset below writes.
    const FolderSearchRequest request_;
    FolderSearchState& state_;
    std::mutex& mutex_;
    const FolderSearchCancelTest& cancelled_;
    const FolderSearchProgress& progress_;
    FolderEnumerator& system_;
    const index::Query query_;
    const bool ordered_;

    std::vector<std::wstring> folders_;
    std::vector<index::FileNameHit> batch_;
    WIN32_FIND_DATAW entry_{};
    std::wstring prefix_;
    std::wstring path_;
    uint64_t lastProgress_ = 0;
    // True while published matches have not yet been reported.
    bool news_ = false;
    bool stopped_ = false;
};

}  // namespace

void SearchFolderWithoutIndex(const FolderSearchRequest& request, FolderSearchState& state, std::mutex& mutex,
                              const FolderSearchCancelTest& cancelled, const FolderSearchProgress& progress) {
    SearchFolderWithoutIndex(request, state, mutex, cancelled, progress, SystemFolderEnumerator());
}

void SearchFolderWithoutIndex(const FolderSearchRequest& request, FolderSearchState& state, std::mutex& mutex,
                              const FolderSearchCancelTest& cancelled, const FolderSearchProgress& progress,
                              FolderEnumerator& system) {
    // The walk locks the mutex itself, so the caller must not hold it here.
    FolderWalk(request, state, mutex, cancelled, progress, system).Run();
}

}  // namespace quorl
