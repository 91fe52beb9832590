/*
 * Answers questions about two tray files from a stored snapshot while one worker per object does
 * the reading. Request compares ids and paths, StartJob hands over a job number through
 * wanted_job, and Work reads, stores the answer only if that number is still current, sets the
 * refresh time and repaints. Owner and worker share JobState under its mutex. Both destructors
 * raise stop before a bounded wait and detach a worker that is late.
 */
#include "app/file_tools/file_tools.h"

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/bounded_join.h"

namespace quorl::app {

namespace {

// ClaimWorker takes a place; the end of Work or a failed thread start gives it back. A detached
// worker counts until it ends.
std::atomic<int32_t> g_running_workers{0};

DWORD ReadAttributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    const DWORD error = GetLastError();
    // 0 means success to the worker, so a failure without a code needs another value.
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

// Takes one of the process's worker places; false when all are taken.
bool ClaimWorker() {
    int32_t running = g_running_workers.load();
    while (running < TrayCompareMetadata::kMaxWorkers) {
        // A failed exchange reloads running, so the limit is tested again before the next try and
        // two callers cannot both take the last place.
        if (g_running_workers.compare_exchange_weak(running, running + 1)) return true;
    }
    return false;
}

}  // namespace

struct TrayCompareMetadata::JobState {
    JobState(Reader read, Clock time) : reader(std::move(read)), clock(std::move(time)) {}

    const Reader reader;
    const Clock clock;
    std::atomic<bool> stop{false};
    std::atomic<bool> cancelJob{false};
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by `mutex`.
    uint64_t ids[2] = {0, 0};
    std::wstring paths[2];
    bool has_key = false;
    HWND window = nullptr;
    TrayCompareSnapshot snapshot;
    // The job the worker is to read next (0 none), the job whose answer is taken (0 none), and the
    // GetTickCount64 at which the stored answer is read again (0 while none is due).
    uint64_t wanted_job = 0;
    uint64_t current_job = 0;
    // Starts at 1 because 0 means no job.
    uint64_t next_job_id = 1;
    uint64_t refresh_due = 0;
};

TrayCompareMetadata::TrayCompareMetadata(Reader reader, Clock clock)
    : state_(std::make_shared<JobState>(reader ? std::move(reader) : Reader(ReadAttributes),
                                        clock ? std::move(clock) : Clock([] { return GetTickCount64(); }))) {}

TrayCompareMetadata::~TrayCompareMetadata() {
    state_->stop.store(true);
    state_->cancelJob.store(true);
    if (job_.joinable()) CancelSynchronousIo(pthread_gethandle(job_.native_handle()));
    {
        // The worker holds this mutex from testing its predicate until it sleeps, so taking it
        // once here means the wake below cannot be missed.
        std::lock_guard lock(state_->mutex);
    }
    state_->wake.notify_all();
    if (!diag::JoinWithin(job_, diag::kWorkerCloseBoundMs, "tray_metadata_worker_left_running")) job_.detach();
}

int32_t TrayCompareMetadata::RunningWorkers() { return g_running_workers.load(); }

TrayCompareSnapshot TrayCompareMetadata::Request(uint64_t first_id, uint64_t second_id,
                                                 const std::wstring& first_path, const std::wstring& second_path,
                                                 HWND window) {
    JobState& s = *state_;
    std::lock_guard lock(s.mutex);
    const uint64_t now = s.clock();
    s.window = window;
    const bool same = s.has_key && s.ids[0] == first_id && s.ids[1] == second_id && s.paths[0] == first_path &&
                      s.paths[1] == second_path;
    if (!same) {
        s.ids[0] = first_id;
        s.ids[1] = second_id;
        s.paths[0] = first_path;
        s.paths[1] = second_path;
        s.has_key = true;
        // Cleared first, so the facts of the previous pair never show for the new one.
        s.snapshot = {};
        StartJob(now);
    } else if (s.refresh_due != 0 && now >= s.refresh_due) {
        StartJob(now);
    }
    return s.snapshot;
}

void TrayCompareMetadata::StartJob(uint64_t now) {
    JobState& s = *state_;
    const uint64_t id = s.next_job_id++;
    s.refresh_due = 0;
    // The thread is started by the first job and reused by later ones; after a failed start job_
    // is still not joinable, so the next job tries again.
    if (!job_.joinable()) {
        DWORD failure = ERROR_BUSY;
        if (ClaimWorker()) {
            try {
                // The lambda holds its own reference to the state, which a detached worker goes on
                // using.
                job_ = std::thread([state = state_] { Work(state); });
                failure = 0;
            } catch (const std::system_error& e) {
                g_running_workers.fetch_sub(1);
                failure = e.code().value() != 0 ? static_cast<DWORD>(e.code().value()) : ERROR_NOT_ENOUGH_MEMORY;
            }
        }
        if (failure != 0) {
            s.snapshot = {};
            s.snapshot.state = 2;
            s.snapshot.job_id = id;
            s.snapshot.error = failure;
            s.current_job = 0;
            s.wanted_job = 0;
            // A failure at 10000 is tried again by the first request at 15000 or later, not at
            // every build.
            s.refresh_due = now + kRefreshAfterFailureMs;
            return;
        }
    }
    // During a refresh the answer still shown keeps the number of the job that produced it.
    if (s.snapshot.state == 0) s.snapshot.job_id = id;
    s.current_job = id;
    s.wanted_job = id;
    // Drop leaves this flag set, and the new job would then skip its second file.
    s.cancelJob.store(false);
    s.wake.notify_all();
}

void TrayCompareMetadata::Drop() {
    JobState& s = *state_;
    std::lock_guard lock(s.mutex);
    s.has_key = false;
    s.snapshot = {};
    s.wanted_job = 0;
    s.current_job = 0;
    s.refresh_due = 0;
    s.cancelJob.store(true);
}

void TrayCompareMetadata::Work(const std::shared_ptr<JobState>& state) {
    JobState& s = *state;
    std::unique_lock lock(s.mutex);
    while (true) {
        // wanted_job is tested before sleeping, so a job requested during the last read starts
        // without another wake. Of several such requests only the newest is read.
        s.wake.wait(lock, [&] { return s.stop.load() || s.wanted_job != 0; });
        if (s.stop.load()) break;
        const uint64_t id = s.wanted_job;
        s.wanted_job = 0;
        const std::wstring first = s.paths[0];
        const std::wstring second = s.paths[1];
        // The reads run unlocked so that Request does not wait for a slow drive; the paths are
        // copies because Request may replace them meanwhile.
        lock.unlock();

        std::array<WIN32_FILE_ATTRIBUTE_DATA, 2> data{};
        DWORD error = s.reader(first, data[0]);
        // A cancelled job can get here with error 0 and one file read. It is not stored, since
        // Drop also changed current_job and the destructor set stop first.
        if (error == 0 && !s.cancelJob.load()) error = s.reader(second, data[1]);

        lock.lock();
        // A dropped or superseded job leaves no trace.
        if (id != s.current_job || s.stop.load()) continue;
        s.snapshot.job_id = id;
        s.snapshot.error = error;
        s.snapshot.state = error == 0 ? 1 : 2;
        s.snapshot.data = error == 0 ? data : std::array<WIN32_FILE_ATTRIBUTE_DATA, 2>{};
        s.refresh_due = s.clock() + (error == 0 ? kRefreshAfterSuccessMs
                                                : kRefreshAfterFailureMs);
        const HWND window = s.window;
        // The repaint call runs unlocked too, and the lock is taken again because the wait needs
        // it.
        lock.unlock();
        if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
        lock.lock();
    }
    lock.unlock();
    g_running_workers.fetch_sub(1);
}

}  // namespace quorl::app

namespace quorl::diff {

// The window is destroyed only after the worker has ended or the bounded wait has run out.
TextDiffWindow::~TextDiffWindow() {
    shared->stop.store(true);
    if (!diag::JoinWithin(worker, diag::kWorkerCloseBoundMs, "text_diff_worker_left_running")) worker.detach();
    window.Destroy();
}

}  // namespace quorl::diff
