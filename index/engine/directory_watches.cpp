/*
 * Turns change notifications of watched folders into index updates. The engine makes one heap-held
 * watch per folder, and each goes round the same cycle: issue a read, poll it without waiting,
 * take its result, rearm. ProcessDirectoryWatches drives that cycle for the open watches and
 * either applies the bytes read or, when there are none, requests a rebuild. Buffer, overlapped
 * and event are reused by every read of a watch, so a result must be used up before the next read
 * is issued.
 */
#include <windows.h>

#include <memory>
#include <mutex>
#include <utility>

#include "index/engine/directory_watch.h"
#include "index/engine/engine.h"
#include "index/host/search_trace.h"

namespace quorl::index {

DirectoryWatch::DirectoryWatch(std::wstring watched_root)
    : root(std::move(watched_root)), buffer(kDirectoryWatchBufferBytes, 0) {}

DirectoryWatch::~DirectoryWatch() {
    if (!directory.IsValid() || !read_issued_) return;
    // The system writes into the overlapped and the buffer until the cancelled read has ended.
    CancelIoEx(directory.Get(), &overlapped);
    DWORD bytes = 0;
    GetOverlappedResult(directory.Get(), &overlapped, &bytes, TRUE);
}

bool DirectoryWatch::Open() {
    event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all; the full sharing
    // mode lets other programs rename or delete it while it is watched.
    directory.Reset(CreateFileW(root.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!directory) {
        event.Reset();
        return false;
    }
    overlapped.hEvent = event.Get();
    return true;
}

void DirectoryWatch::IssueRead() {
    read_issued_ = ReadDirectoryChangesW(directory.Get(), buffer.data(), kDirectoryWatchBufferBytes, TRUE,
                                         kDirectoryWatchFilter, nullptr, &overlapped, nullptr) != FALSE;
}

DirectoryWatch::ReadState DirectoryWatch::Poll(DWORD& bytes) {
    bytes = 0;
    if (!read_issued_) return ReadState::Completed;
    DWORD transferred = 0;
    // An error other than ERROR_IO_INCOMPLETE falls through with bytes still 0, so the caller
    // treats it like lost changes.
    if (GetOverlappedResult(directory.Get(), &overlapped, &transferred, FALSE)) {
        bytes = transferred;
    } else if (GetLastError() == ERROR_IO_INCOMPLETE) {
        return ReadState::Pending;
    }
    read_issued_ = false;
    return ReadState::Completed;
}

void DirectoryWatch::Rearm() {
    ResetEvent(event.Get());
    overlapped.Internal = 0;
    overlapped.InternalHigh = 0;
    overlapped.Offset = 0;
    overlapped.OffsetHigh = 0;
    overlapped.hEvent = event.Get();
    IssueRead();
}

void Engine::StartDirectoryWatches(const std::vector<std::wstring>& paths) {
    StopDirectoryWatches();
    dir_watches.reserve(paths.size());
    for (const std::wstring& path : paths) {
        if (path.empty()) continue;
        auto watch = std::make_unique<DirectoryWatch>(path);
        if (!watch->Open()) continue;
        // The pending read holds addresses inside the heap object, so moving the pointer into the
        // vector afterwards, or clearing it from there, does not disturb them.
        watch->IssueRead();
        dir_watches.push_back(std::move(watch));
    }
}

void Engine::StopDirectoryWatches() { dir_watches.clear(); }

void Engine::ProcessDirectoryWatches() {
    for (const std::unique_ptr<DirectoryWatch>& watch : dir_watches) {
        if (!watch->IsOpen()) continue;
        DWORD bytes = 0;
        if (watch->Poll(bytes) == DirectoryWatch::ReadState::Pending) continue;
        if (bytes == 0) {
            // The buffer overflowed (Windows reports no bytes, Wine ERROR_NOTIFY_ENUM_DIR) or the
            // read failed: changes were lost and only a new walk of the tree can tell them.
            MarkJournalGap();
            // The record with the new name may be among those lost, and a later, unrelated one
            // must not be paired with this old path.
            pending_old_paths.erase(watch->root);
            rebuild_requested.store(true);
        } else {
            const StageClock start = BeginStageTiming();
            std::lock_guard exclusive(index_lock);
            const uint64_t applied = ApplyDirectoryChange(watch->root, watch->buffer.data(), bytes);
            // A buffer that held only records the engine leaves out gives 0: no commit is counted
            // and the host is not told.
            if (applied > 0) {
                // fetch_add returns the old value: a counter at 1 becomes 2, and 2 is traced.
                const uint64_t commits = commit_count.fetch_add(1) + 1;
                TraceSearchEvent("filename_commit", commits, watch->root);
                if (notify_window != nullptr && notify_message != 0) {
                    PostMessageW(notify_window, notify_message, 2, 0);
                }
            }
            EndStageTiming(stage_metrics, StageId::Notify, start, applied, 0, "directory_changes", 0);
        }
        // Comes last because the new read writes into the buffer just applied. Windows keeps
        // changes made between two reads with the folder handle and delivers them to the next one.
        watch->Rearm();
    }
}

}  // namespace quorl::index
