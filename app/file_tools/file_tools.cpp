#include "app/file_tools/file_tools.h"

#include <pthread.h>

#include <system_error>
#include <utility>

namespace quorl::app {

namespace {

std::atomic<int32_t> g_running_workers{0};

DWORD ReadAttributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

// Takes one of the process's worker places; false when all are taken.
bool ClaimWorker() {
    int32_t running = g_running_workers.load();
    while (running < TrayCompareMetadata::kMaxWorkers) {
        if (g_running_workers.compare_exchange_weak(running, running + 1)) return true;
    }
    return false;
}

}  // namespace

TrayCompareMetadata::TrayCompareMetadata(Reader reader, Clock clock)
    : reader_(reader ? std::move(reader) : Reader(ReadAttributes)),
      clock_(clock ? std::move(clock) : Clock([] { return GetTickCount64(); })) {}

TrayCompareMetadata::~TrayCompareMetadata() {
    stop.store(true);
    cancelJob.store(true);
    if (job.joinable()) CancelSynchronousIo(pthread_gethandle(job.native_handle()));
    {
        std::lock_guard lock(mutex);
    }
    wake.notify_all();
    if (job.joinable()) job.join();
}

int32_t TrayCompareMetadata::RunningWorkers() { return g_running_workers.load(); }

TrayCompareSnapshot TrayCompareMetadata::Request(uint64_t first_id, uint64_t second_id,
                                                 const std::wstring& first_path, const std::wstring& second_path,
                                                 HWND window) {
    std::lock_guard lock(mutex);
    const uint64_t now = clock_();
    window_ = window;
    const bool same = has_key_ && ids_[0] == first_id && ids_[1] == second_id && paths_[0] == first_path &&
                      paths_[1] == second_path;
    if (!same) {
        ids_[0] = first_id;
        ids_[1] = second_id;
        paths_[0] = first_path;
        paths_[1] = second_path;
        has_key_ = true;
        snapshot_ = {};
        StartJob(now);
    } else if (refresh_due_ != 0 && now >= refresh_due_) {
        StartJob(now);
    }
    return snapshot_;
}

void TrayCompareMetadata::StartJob(uint64_t now) {
    const uint64_t id = next_job_id_++;
    refresh_due_ = 0;
    if (!job.joinable()) {
        DWORD failure = ERROR_BUSY;
        if (ClaimWorker()) {
            try {
                job = std::thread([this] { Work(); });
                failure = 0;
            } catch (const std::system_error& e) {
                g_running_workers.fetch_sub(1);
                failure = e.code().value() != 0 ? static_cast<DWORD>(e.code().value()) : ERROR_NOT_ENOUGH_MEMORY;
            }
        }
        if (failure != 0) {
            snapshot_ = {};
            snapshot_.state = 2;
            snapshot_.job_id = id;
            snapshot_.error = failure;
            current_job_ = 0;
            wanted_job_ = 0;
            refresh_due_ = now + kRefreshAfterFailureMs;
            return;
        }
    }
    if (snapshot_.state == 0) snapshot_.job_id = id;
    current_job_ = id;
    wanted_job_ = id;
    cancelJob.store(false);
    wake.notify_all();
}

void TrayCompareMetadata::Drop() {
    std::lock_guard lock(mutex);
    has_key_ = false;
    snapshot_ = {};
    wanted_job_ = 0;
    current_job_ = 0;
    refresh_due_ = 0;
    cancelJob.store(true);
}

void TrayCompareMetadata::Work() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [&] { return stop.load() || wanted_job_ != 0; });
        if (stop.load()) break;
        const uint64_t id = wanted_job_;
        wanted_job_ = 0;
        const std::wstring first = paths_[0];
        const std::wstring second = paths_[1];
        lock.unlock();

        std::array<WIN32_FILE_ATTRIBUTE_DATA, 2> data{};
        DWORD error = reader_(first, data[0]);
        if (error == 0 && !cancelJob.load()) error = reader_(second, data[1]);

        lock.lock();
        // A dropped or superseded job leaves no trace.
        if (id != current_job_ || stop.load()) continue;
        snapshot_.job_id = id;
        snapshot_.error = error;
        snapshot_.state = error == 0 ? 1 : 2;
        snapshot_.data = error == 0 ? data : std::array<WIN32_FILE_ATTRIBUTE_DATA, 2>{};
        refresh_due_ = clock_() + (error == 0 ? kRefreshAfterSuccessMs : kRefreshAfterFailureMs);
        const HWND window = window_;
        lock.unlock();
        if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
        lock.lock();
    }
    lock.unlock();
    g_running_workers.fetch_sub(1);
}

}  // namespace quorl::app

namespace quorl::diff {

TextDiffWindow::~TextDiffWindow() {
    stop.store(true);
    if (worker.joinable()) worker.join();
    window.Destroy();
}

}  // namespace quorl::diff
