/*
 * Creates and ends the engine and carries its news to the host. The status text sits behind
 * status_mutex; setting it posts nothing, so a caller that wants it shown posts progress
 * afterwards. A window message carries just its kind, no text.
 */
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/host/search_trace.h"

namespace quorl::index {

namespace {

constexpr uint64_t kProgressIntervalMs = 50;

}  // namespace

Engine::Engine() : Engine(WindowsVolumeAccess()) {}

Engine::Engine(const VolumeAccess& access) : volume_access(access), change_feed(access) {
    feed_generation.store((volume_access.GetTickCount64() << 20) ^ GetCurrentProcessId());
}

// The worker and the builder thread read the engine until they are joined.
Engine::~Engine() {
    if (worker_thread.joinable()) Stop();
    // Stop is skipped when no thread is joinable, so the builder is ended here as well.
    StopPinyinBuild();
}

std::wstring Engine::GetStatusText() const {
    std::lock_guard lock(status_mutex);
    return status_text;
}

void Engine::SetStatusText(std::wstring text) {
    std::lock_guard lock(status_mutex);
    status_text = std::move(text);
}

// With the last post at tick 1000, an unforced call at 1030 is dropped and one at 1050 posts. A
// forced post moves the tick too, so it holds back the unforced ones that follow.
void Engine::PostProgress(bool force) {
    if (notify_window == nullptr || notify_message == 0) return;
    const uint64_t now = volume_access.GetTickCount64();
    uint64_t last = last_progress_post.load();
    if (force) {
        last_progress_post.store(now);
    } else {
        // Of the threads that find the interval passed, only the one that moves the tick on posts.
        if (now < last + kProgressIntervalMs || !last_progress_post.compare_exchange_strong(last, now)) return;
    }
    PostNotification(kNotifyProgress);
}

void Engine::PostNotification(WPARAM kind) const {
    if (notify_window == nullptr || notify_message == 0) return;
    PostMessageW(notify_window, notify_message, kind, 0);
}

std::wstring FormatIndexedStatus(uint64_t count, std::wstring_view suffix) {
    std::wstring text = L"已索引 " + std::to_wstring(count) + L" 项";
    if (!suffix.empty()) {
        text += L" · ";
        text += suffix;
    }
    return text;
}

bool Engine::FailOperation(const char* event, uint32_t error, std::wstring_view detail) {
    TraceSearchEvent(event, error, detail);
    const uint32_t severity = error == ERROR_OPERATION_ABORTED ? 0 : diag::kSeverityFailure;
    diag::RecordEvent(event, {{"operation", diag::CurrentOperation()}, {"error", error}}, severity);
    // Set last, since the tracing and recording above may change the thread's last error.
    SetLastError(error);
    return false;
}

}  // namespace quorl::index
