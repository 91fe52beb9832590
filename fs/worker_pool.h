#pragma once

// The listing worker pool of the main program: every folder a window shows is listed here, away
// from the UI thread, and the windows' other background chores run here too. Finished listings
// leave through one result sink; results of superseded or cancelled requests never do.

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "fs/listing_request.h"
#include "fs/sort_listing.h"
#include "fs/work_item.h"

namespace quorl::app {

class WorkerPool {
public:
    // Receives each delivered result on a worker thread; must not wait for the UI thread and must
    // be safe to call from several workers at once.
    using ResultSink = std::function<void(WorkResult)>;
    using Task = std::function<void()>;

    // How many workers a machine gets, and how many of them may be busy with network paths.
    struct WorkerPlan {
        unsigned workers = 0;
        unsigned max_unc = 0;
    };
    // Two to four workers, one of which always stays free for local paths.
    static WorkerPlan PlanWorkers(unsigned hardware_threads);

    // The key under which requests supersede each other: the path exactly as given (two spellings
    // of one folder make two keys), the sort and, when grouped, the group mode.
    static std::wstring SupersedeKey(const std::wstring& path, int32_t sort_column, int32_t sort_direction,
                                     int32_t group_mode);

    // Built stopped. The pool of the program lists through the system; tests hand in their own
    // listing calls and processor count.
    WorkerPool();
    explicit WorkerPool(ListingSource source, unsigned hardware_threads = std::thread::hardware_concurrency());
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Stops the pool, installs the sink and starts the workers. Throws std::system_error when a
    // worker cannot be created; the pool is then partly started.
    void Start(ResultSink sink);

    // Forgets every queued request and joins the workers after they finished what they hold; a
    // request being processed is then cancelled. Queued tasks stay queued but do not run until
    // the next Start. Throws std::system_error (resource deadlock) on a worker thread.
    void Stop();
    // Stop, waiting for the workers no longer than the bound altogether: a listing can wait on a
    // share. False when it passed: every worker still running is counted in ThreadsLeftRunning and
    // logged as "listing_worker_left_running", and ends once its listing returns. The pool must outlive them: its
    // destructor and the next Start wait for them.
    bool StopWithin(DWORD milliseconds);

    // Queues a listing of `path` and returns its generation, by which the caller recognises the
    // result. A queued request with the same key is dropped.
    uint64_t Submit(const std::wstring& path, int32_t sort_column, int32_t sort_direction, int32_t group_mode,
                    std::shared_ptr<const FolderSizeMap> folder_sizes = nullptr);

    // Queues a listing of explicit paths that belongs to `path`; `path_times` holds one FILETIME per
    // path, 0 keeping the file's own time. It never supersedes nor is superseded. It counts as network
    // work, kept from the last worker, when `path` or any of the paths lies on the network (a share or
    // a mapped network drive).
    uint64_t SubmitPaths(const std::wstring& path, std::vector<std::wstring> paths, int32_t sort_column,
                         int32_t sort_direction, bool skip_sort, std::vector<uint64_t> path_times,
                         int32_t group_mode);

    // Forgets the request of that generation: a queued one never runs, a running one ends as
    // cancelled and is not delivered.
    void Cancel(uint64_t generation);

    // Background tasks. Ordinary ones run whenever a worker is free; exclusive ones never two at a
    // time. Empty tasks, and every task while the pool is not running, are dropped.
    void Post(Task task);
    void PostExclusive(Task task);

    // True when the request is no longer wanted: the pool does not run, or a newer request with the
    // same key exists, or it was cancelled.
    bool IsSuperseded(const WorkItem& item) const;

    // The work of one request, from loading its rows to the sorted snapshot.
    WorkResult Process(const WorkItem& item) const;

private:
    struct QueuedTask {
        Task run;
        bool exclusive = false;
    };

    void Run();
    void ServeRequest(const WorkItem& item, bool network);
    void Enqueue(Task task, bool exclusive);
    bool IsSupersededLocked(const WorkItem& item) const;
    bool CanTakeLocked(const WorkItem& item) const;
    bool IsRunnableLocked(const QueuedTask& task) const;
    bool HasWorkLocked() const;

    ResultSink sink_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<WorkItem> requests_;
    unsigned active_unc_ = 0;
    unsigned max_unc_ = 0;
    std::deque<QueuedTask> tasks_;
    bool exclusive_running_ = false;
    // Also read without the lock, so that a worker can leave before taking it.
    std::atomic<bool> running_{false};
    bool stopping_ = false;
    uint64_t generation_counter_ = 0;
    std::unordered_map<std::wstring, uint64_t> latest_;

    const ListingSource source_;
    const unsigned hardware_threads_;
};

}  // namespace quorl::app
