#include "ui/view_model/window_ops/folder_totals.h"

#include <system_error>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "common/critical_errors.h"
#include "common/worker_thread.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

bool IsDotOrDotDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// The folder in the form the count lists it in: extended, so that a tree deeper than MAX_PATH is
// counted whole. A path that cannot be made extended is counted as given.
std::wstring CountedForm(const std::wstring& folder) {
    std::wstring extended = fs::ToExtendedPath(folder);
    return extended.empty() ? folder : extended;
}

void StartThreadIfNeeded(FolderTotalsState& totals) {
    if (totals.thread) return;
    // A thread that cannot be started leaves the request stored; the next request starts the thread
    // and it counts the request that is current then.
    totals.thread = common::StartWorkerThread([core = totals.core] { FolderTotalsThread(core); });
}

}  // namespace

bool EnumerateFolderForTotals(const std::wstring& folder, const FolderTotalsVisitor& visit) {
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return false;
    fs::DirEntry entry;
    do {
        if (IsDotOrDotDot(data.cFileName)) continue;
        entry.name = data.cFileName;
        entry.attributes = data.dwFileAttributes;
        entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.is_reparse_point = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (!visit(entry)) break;
    } while (FindNextFileW(find.Get(), &data));
    return true;
}

FolderTotalsState::~FolderTotalsState() {
    if (thread) StopFolderTotals(*this);
}

void RequestFolderTotals(FolderTotalsState& totals, const std::wstring& folder, HWND window) {
    totals.generation.fetch_add(1);
    {
        std::lock_guard lock(totals.mutex);
        totals.result = FolderTotals{};
        totals.result.path = folder;
        totals.requested_path = folder;
        if (window != nullptr && !totals.stop) totals.core->window = window;
        StartThreadIfNeeded(totals);
    }
    totals.wake.notify_one();
}

void RequestFolderTotals(AppState& state, const std::wstring& folder) {
    RequestFolderTotals(state.folderTotals, folder, state.hwnd);
}

void CancelFolderTotals(FolderTotalsState& totals) {
    totals.generation.fetch_add(1);
    {
        std::lock_guard lock(totals.mutex);
        totals.requested_path.clear();
        totals.result = FolderTotals{};
    }
    totals.wake.notify_one();
}

void CancelFolderTotals(AppState& state) { CancelFolderTotals(state.folderTotals); }

void StopFolderTotals(FolderTotalsState& totals) {
    if (totals.thread && GetThreadId(totals.thread.Get()) == GetCurrentThreadId()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    totals.generation.fetch_add(1);
    HANDLE running = nullptr;
    {
        std::lock_guard lock(totals.mutex);
        totals.stop = true;
        totals.requested_path.clear();
        totals.core->window = nullptr;
        running = totals.core->thread_handle.Get();
        // A listing that hangs in the redirector (a dead server) returns once its I/O is cancelled.
        if (running != nullptr) CancelSynchronousIo(running);
    }
    totals.wake.notify_one();
    if (!totals.thread) return;
    // The wait is bounded also when the thread has not yet published its handle for the cancel
    // above: whatever it does, the window's close does not wait on it for longer.
    WaitForSingleObject(totals.thread.Get(), kFolderTotalsStopWaitMs);
    // A thread still stuck owns its share of the core and ends on its own once the listing returns,
    // seeing the stop flag; closing its handle lets it go.
    totals.thread.Reset();
}

void StopFolderTotals(AppState& state) { StopFolderTotals(state.folderTotals); }

void FolderTotalsThread(std::shared_ptr<FolderTotalsCore> core) {
    // A folder on an empty card reader or disc drive fails at once instead of asking for a disk.
    common::SilenceCriticalErrorsForThread();
    {
        HANDLE own = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own, 0, FALSE,
                            DUPLICATE_SAME_ACCESS)) {
            std::lock_guard lock(core->mutex);
            core->thread_handle.Reset(own);
        }
    }
    uint64_t last = 0;
    for (;;) {
        std::wstring folder;
        uint64_t gen = 0;
        {
            std::unique_lock lock(core->mutex);
            core->wake.wait(lock, [&] {
                return core->stop || (!core->requested_path.empty() && core->generation.load() != last);
            });
            if (core->stop) return;
            folder = core->requested_path;
            gen = core->generation.load();
        }

        uint64_t bytes = 0;
        uint64_t files = 0;
        uint64_t folders = 0;
        std::vector<std::wstring> stack{CountedForm(folder)};
        while (!stack.empty() && core->generation.load() == gen) {
            const std::wstring current = std::move(stack.back());
            stack.pop_back();
            core->enumerate(current, [&](const fs::DirEntry& entry) {
                if (core->generation.load() != gen) return false;
                if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    ++folders;
                    // Junctions and folder links are counted but never followed: they may loop or
                    // lead to another volume.
                    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                        std::wstring child = current;
                        if (child.back() != L'\\') child += L'\\';
                        child += entry.name;
                        stack.push_back(std::move(child));
                    }
                } else {
                    ++files;
                    bytes += entry.size;
                }
                return true;
            });
        }

        if (core->generation.load() == gen) {
            HWND window = nullptr;
            bool published = false;
            {
                std::lock_guard lock(core->mutex);
                if (core->requested_path == folder) {
                    core->result = FolderTotals{folder, bytes, files, folders, true};
                    window = core->window;
                    published = true;
                }
            }
            if (published) {
                core->published.notify_all();
                if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
            }
        }
        last = gen;
    }
}

bool WaitForFolderTotals(FolderTotalsState& totals, const std::wstring& folder, std::chrono::milliseconds timeout) {
    std::unique_lock lock(totals.mutex);
    return totals.core->published.wait_for(lock, timeout,
                                           [&] { return totals.result.done && totals.result.path == folder; });
}

}  // namespace quorl
