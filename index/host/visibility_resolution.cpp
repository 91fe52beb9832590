/*
 * Shares the undecided folders out among threads through one atomic counter and collects the
 * answers in slots. The cache is written only after every helper has ended, so only the calling
 * thread touches it here.
 */
#include "index/host/visibility_resolution.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "index/host/directory_access.h"

namespace quorl::index {

uint32_t VisibilityWorkerCount(size_t pending, uint32_t hardwareThreads) {
    if (pending <= kSingleWorkerFolders) return 1;
    // For 128 folders, 4 hardware threads give 4 workers, an unknown count of 0 gives 2, and 16
    // gives 8.
    return std::clamp(hardwareThreads, kMinVisibilityWorkers, kMaxVisibilityWorkers);
}

uint32_t ResolveVisibility(HANDLE token, const std::vector<FolderToCheck>& pending,
                           const std::function<bool()>& stillWanted, ClientVisibility& cache) {
    // -1 undecided, 0 hidden, 1 visible; each slot is written by the one worker that took it.
    std::vector<std::atomic<int>> answers(pending.size());
    for (std::atomic<int>& answer : answers) answer.store(-1, std::memory_order_relaxed);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (;;) {
            const size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= pending.size()) return;
            // Asked before each check; a folder taken but given up here keeps its -1 and never
            // reaches the cache.
            if (stillWanted && !stillWanted()) return;
            answers[index].store(CheckDirectoryAccess(token, pending[index].path) ? 1 : 0,
                                 std::memory_order_relaxed);
        }
    };

    const uint32_t wanted = VisibilityWorkerCount(pending.size(), std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    helpers.reserve(wanted - 1);
    for (uint32_t k = 1; k < wanted; ++k) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // The threads that did start share the folders with this one.
            break;
        }
    }
    work();
    // Joining makes the helpers' relaxed stores visible to the loop below, and it must come before
    // the locals they refer to go away.
    for (std::thread& helper : helpers) helper.join();

    for (size_t i = 0; i < pending.size(); ++i) {
        const int answer = answers[i].load(std::memory_order_relaxed);
        if (answer != -1) cache.SetVisible(pending[i].folderId, answer == 1);
    }
    return static_cast<uint32_t>(helpers.size()) + 1;
}

}  // namespace quorl::index
