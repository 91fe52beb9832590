#pragma once

// The per-window file tools: the metadata comparison of the staging tray and the text compare
// window.

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/owned_window.h"

namespace quorl::app {

// What the metadata job knows of the two tray files. `state` 0 pending, 1 ready, 2 failed.
struct TrayCompareSnapshot {
    int32_t state = 0;
    uint64_t job_id = 0;
    // The Win32 error of a failed job (ERROR_BUSY when no worker could be had).
    DWORD error = 0;
    std::array<WIN32_FILE_ATTRIBUTE_DATA, 2> data{};
};

// Reads the facts of both tray files on a worker of its own, so that a slow or unreachable drive
// never holds up a frame. The view-model builder asks at every build; the answer is kept and read
// again 2 s after a success or 5 s after a failure.
class TrayCompareMetadata {
public:
    // Fills the facts of one path; returns 0 or the Win32 error. Runs on the worker.
    using Reader = std::function<DWORD(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data)>;
    // The GetTickCount64 the refresh times are counted in.
    using Clock = std::function<uint64_t()>;

    static constexpr uint64_t kRefreshAfterSuccessMs = 2000;
    static constexpr uint64_t kRefreshAfterFailureMs = 5000;
    // Metadata workers of the whole process; a request beyond them fails at once.
    static constexpr int32_t kMaxWorkers = 4;

    // Without a reader, GetFileAttributesExW is asked; without a clock, GetTickCount64.
    explicit TrayCompareMetadata(Reader reader = {}, Clock clock = {});
    // Stops the job: stop and cancel flags, a directory read in progress cancelled, the thread
    // woken and waited for within kWorkerCloseBoundMs. A window closing must not wait on a share
    // that does not answer: a job still reading then is logged as
    // "tray_metadata_worker_left_running" and left to end on its own. It holds its own share of
    // the job's state (reader and clock included), so it never reaches back into this object.
    ~TrayCompareMetadata();
    TrayCompareMetadata(const TrayCompareMetadata&) = delete;
    TrayCompareMetadata& operator=(const TrayCompareMetadata&) = delete;

    // The current snapshot for the two items. Other ids or paths start a new job; the same ones
    // start one only once the stored answer is due for a refresh (the old answer stays shown
    // while it runs). The worker repaints `window` when it stores an answer.
    TrayCompareSnapshot Request(uint64_t first_id, uint64_t second_id, const std::wstring& first_path,
                                const std::wstring& second_path, HWND window);
    // Forgets the job: an answer still being read is thrown away, and the next request starts anew.
    void Drop();

    // The metadata workers of the process that are running now.
    static int32_t RunningWorkers();

private:
    // What the owner and its job share; the job keeps it alive for as long as it runs.
    struct JobState;
    // The job's loop. It owns its share of the state, so it may outlive the object that started
    // it; the window it repaints may be gone by then, which InvalidateRect survives.
    static void Work(const std::shared_ptr<JobState>& state);

    // With the state's mutex held.
    void StartJob(uint64_t now);

    std::shared_ptr<JobState> state_;
    std::thread job_;
};

}  // namespace quorl::app

namespace quorl::diff {

// What the window and its diff worker share; the worker holds its own reference, so that a worker
// left running after the window's owner is gone still finds it.
struct TextDiffShared {
    std::atomic<bool> stop{false};
};

class TextDiffWindow {
public:
    TextDiffWindow() = default;
    // The worker goes first: it posts to the window. It is waited for within kWorkerCloseBoundMs;
    // one still reading a file on a share then is logged as "text_diff_worker_left_running" and
    // left to end on its own, touching only `shared`.
    ~TextDiffWindow();
    TextDiffWindow(const TextDiffWindow&) = delete;
    TextDiffWindow& operator=(const TextDiffWindow&) = delete;

    std::shared_ptr<TextDiffShared> shared = std::make_shared<TextDiffShared>();
    std::thread worker;
    ui::OwnedWindow window;
};

}  // namespace quorl::diff
