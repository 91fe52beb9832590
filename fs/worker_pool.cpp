#include "fs/worker_pool.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "fs/drive_type.h"
#include "fs/net_snapshot_cache.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

constexpr wchar_t kKeySeparator = L'\x1f';

uint64_t Flag(bool value) { return value ? 1 : 0; }

}  // namespace

WorkerPool::WorkerPlan WorkerPool::PlanWorkers(unsigned hardware_threads) {
    WorkerPlan plan;
    plan.workers = hardware_threads < 3 ? 2 : std::min(hardware_threads, 4u);
    plan.max_unc = plan.workers - 1;
    return plan;
}

std::wstring WorkerPool::SupersedeKey(const std::wstring& path, int32_t sort_column, int32_t sort_direction,
                                      int32_t group_mode) {
    std::wstring key = path;
    key += kKeySeparator;
    key += std::to_wstring(sort_column);
    key += L':';
    key += std::to_wstring(sort_direction);
    if (group_mode != 0) {
        key += L'g';
        key += std::to_wstring(group_mode);
    }
    return key;
}

WorkerPool::WorkerPool() : WorkerPool(SystemListingSource()) {}

WorkerPool::WorkerPool(ListingSource source, unsigned hardware_threads)
    : source_(std::move(source)), hardware_threads_(hardware_threads) {}

WorkerPool::~WorkerPool() {
    try {
        Stop();
    } catch (...) {
        // Only a worker destroying its own pool gets here, and then nothing can be joined.
    }
}

void WorkerPool::Start(ResultSink sink) {
    Stop();
    sink_ = std::move(sink);
    const WorkerPlan plan = PlanWorkers(hardware_threads_);
    {
        std::lock_guard lock(mutex_);
        running_.store(true);
        stopping_ = false;
        max_unc_ = plan.max_unc;
        active_unc_ = 0;
    }
    workers_.reserve(plan.workers);
    for (unsigned i = 0; i < plan.workers; ++i) workers_.emplace_back([this] { Run(); });
}

void WorkerPool::Stop() { StopWithin(INFINITE); }

bool WorkerPool::StopWithin(DWORD milliseconds) {
    const std::thread::id self = std::this_thread::get_id();
    for (const std::thread& worker : workers_) {
        if (worker.get_id() == self) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    {
        std::lock_guard lock(mutex_);
        running_.store(false);
        stopping_ = true;
        requests_.clear();
        latest_.clear();
    }
    wake_.notify_all();
    // One bound for the whole pool: the workers are waited for side by side, not one bound each.
    const ULONGLONG started = GetTickCount64();
    bool joined = true;
    for (std::thread& worker : workers_) {
        DWORD remaining = milliseconds;
        if (milliseconds != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - started;
            remaining = spent >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - spent);
        }
        if (!diag::JoinWithin(worker, remaining, "listing_worker_left_running")) joined = false;
    }
    // Workers left running stay in the list, joinable, until a later stop or the destructor waits
    // for them.
    if (joined) workers_.clear();
    return joined;
}

uint64_t WorkerPool::Submit(const std::wstring& path, int32_t sort_column, int32_t sort_direction, int32_t group_mode,
                            std::shared_ptr<const FolderSizeMap> folder_sizes) {
    std::lock_guard lock(mutex_);
    const uint64_t generation = ++generation_counter_;
    WorkItem item;
    item.path = path;
    item.key = SupersedeKey(path, sort_column, sort_direction, group_mode);
    item.generation = generation;
    item.sort_column = sort_column;
    item.sort_direction = sort_direction;
    item.group_mode = group_mode;
    item.folder_sizes = std::move(folder_sizes);
    item.network = fs::IsUncPath(path);
    latest_[item.key] = generation;

    // A burst of navigations to one folder with one sort costs one listing: the newest.
    std::erase_if(requests_, [&item](const WorkItem& queued) {
        if (queued.key != item.key) return false;
        diag::RecordEvent("navigation_superseded", {{"generation", queued.generation}}, 0);
        return true;
    });

    item.snapshot_ticket = fs::NetSnapshotCache::AcquireTicket(path);
    requests_.push_back(std::move(item));
    diag::RecordEvent("navigation_request", {{"generation", generation}, {"load_paths", 0}}, 0);
    wake_.notify_one();
    return generation;
}

uint64_t WorkerPool::SubmitPaths(const std::wstring& path, std::vector<std::wstring> paths, int32_t sort_column,
                                 int32_t sort_direction, bool skip_sort, std::vector<uint64_t> path_times,
                                 int32_t group_mode) {
    // Each path is queried in turn, and one on a server that stopped answering holds its worker
    // for the network's time-out; with every worker so held, no pane could list a local folder.
    // The drive types are asked before the lock is taken.
    fs::RemotePathTest remote;
    const bool network = remote(path) || std::any_of(paths.begin(), paths.end(), std::ref(remote));

    std::lock_guard lock(mutex_);
    const uint64_t generation = ++generation_counter_;
    WorkItem item;
    item.path = path;
    // The generation makes the key unique: a path list answers one question only once.
    item.key = SupersedeKey(path, sort_column, sort_direction, group_mode);
    item.key += kKeySeparator;
    item.key += L"paths:";
    item.key += std::to_wstring(generation);
    item.generation = generation;
    item.sort_column = sort_column;
    item.sort_direction = sort_direction;
    item.load_paths = true;
    item.skip_sort = skip_sort;
    item.paths = std::move(paths);
    item.group_mode = group_mode;
    item.path_times = std::move(path_times);
    item.network = network;
    latest_[item.key] = generation;
    requests_.push_back(std::move(item));
    diag::RecordEvent("navigation_request", {{"generation", generation}, {"load_paths", 1}}, 0);
    wake_.notify_one();
    return generation;
}

void WorkerPool::Cancel(uint64_t generation) {
    std::lock_guard lock(mutex_);
    std::erase_if(latest_, [generation](const auto& entry) { return entry.second == generation; });
    std::erase_if(requests_, [generation](const WorkItem& queued) { return queued.generation == generation; });
}

void WorkerPool::Post(Task task) { Enqueue(std::move(task), false); }

void WorkerPool::PostExclusive(Task task) { Enqueue(std::move(task), true); }

void WorkerPool::Enqueue(Task task, bool exclusive) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    if (!running_.load() || stopping_) return;
    tasks_.push_back({std::move(task), exclusive});
    wake_.notify_one();
}

bool WorkerPool::IsSuperseded(const WorkItem& item) const {
    std::lock_guard lock(mutex_);
    return IsSupersededLocked(item);
}

bool WorkerPool::IsSupersededLocked(const WorkItem& item) const {
    if (!running_.load()) return true;
    const auto it = latest_.find(item.key);
    return it == latest_.end() || it->second != item.generation;
}

bool WorkerPool::CanTakeLocked(const WorkItem& item) const { return !item.network || active_unc_ < max_unc_; }

bool WorkerPool::IsRunnableLocked(const QueuedTask& task) const { return !task.exclusive || !exclusive_running_; }

bool WorkerPool::HasWorkLocked() const {
    for (const WorkItem& item : requests_) {
        if (CanTakeLocked(item)) return true;
    }
    for (const QueuedTask& task : tasks_) {
        if (IsRunnableLocked(task)) return true;
    }
    return false;
}

void WorkerPool::Run() {
    for (;;) {
        if (!running_.load()) return;

        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !running_.load() || HasWorkLocked(); });
        if (stopping_ || !running_.load()) return;

        // Requests come before tasks: a shown folder matters more than a background chore.
        const auto request = std::find_if(requests_.begin(), requests_.end(),
                                          [this](const WorkItem& item) { return CanTakeLocked(item); });
        if (request != requests_.end()) {
            WorkItem item = std::move(*request);
            requests_.erase(request);
            const bool network = item.network;
            if (network) ++active_unc_;
            lock.unlock();
            ServeRequest(item, network);
            continue;
        }

        const auto found = std::find_if(tasks_.begin(), tasks_.end(),
                                        [this](const QueuedTask& task) { return IsRunnableLocked(task); });
        if (found == tasks_.end()) continue;
        QueuedTask task = std::move(*found);
        tasks_.erase(found);
        if (task.exclusive) exclusive_running_ = true;
        lock.unlock();

        try {
            task.run();
        } catch (...) {
            // A failing chore must not take a worker with it.
        }
        task.run = nullptr;

        lock.lock();
        if (task.exclusive) exclusive_running_ = false;
        lock.unlock();
        // A finished exclusive task can make tasks runnable that every waiting worker passed over.
        wake_.notify_all();
    }
}

void WorkerPool::ServeRequest(const WorkItem& item, bool network) {
    const ULONGLONG start = GetTickCount64();
    diag::RecordEvent("navigation_start", {{"generation", item.generation}, {"load_paths", Flag(item.load_paths)}}, 0);

    WorkResult result;
    try {
        result = Process(item);
    } catch (...) {
        // Processing reports its own failures as flags; what still escapes (memory exhaustion)
        // fails this listing only.
        result = WorkResult();
        result.path = item.path;
        result.generation = item.generation;
        result.failed = true;
    }

    {
        std::lock_guard lock(mutex_);
        if (IsSupersededLocked(item)) {
            // Cancellation is never a failure: nobody will show this result.
            result.cancelled = true;
            result.failed = false;
            result.volume_locked = false;
            result.error = 0;
        }
    }

    const uint64_t rows = result.entries ? result.entries->size() : 0;
    diag::RecordEvent("navigation_end",
                      {{"generation", item.generation},
                       {"cancelled", Flag(result.cancelled)},
                       {"error", Flag(result.failed)},
                       {"entries", rows},
                       {"has_snapshot", Flag(result.entries != nullptr)},
                       {"elapsed_ms", GetTickCount64() - start}},
                      0);

    const ListingSnapshot snapshot = result.entries;
    if (!result.cancelled && sink_) {
        try {
            sink_(std::move(result));
        } catch (...) {
            // The sink fails only when its own lock fails; the next request must still be served.
        }
    }
    // The snapshot cache ignores tickets of local paths and tickets a newer request outdated.
    if (snapshot && item.snapshot_ticket.state) fs::NetSnapshotCache::Write(item.snapshot_ticket, snapshot);

    {
        std::lock_guard lock(mutex_);
        if (network) --active_unc_;
        const auto it = latest_.find(item.key);
        if (it != latest_.end() && it->second == item.generation) latest_.erase(it);
    }
    // A finished network request can make queued network work takeable for every waiting worker.
    wake_.notify_all();
}

}  // namespace quorl::app
