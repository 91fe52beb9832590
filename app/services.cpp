#include "app/services.h"


#include "app/app_state.h"

namespace quorl {

FolderTotalsWorker::~FolderTotalsWorker() {
    // std::thread would call std::terminate here anyway; stopping first makes the mistake
    // harmless in a release build.
    if (thread.joinable()) StopFolderTotals(*this);
}

void StopFolderTotals(FolderTotalsWorker& worker) {
    {
        std::lock_guard lock(worker.mutex);
        worker.generation.fetch_add(1);
        worker.stop = true;
        worker.path.clear();
    }
    worker.wake.notify_all();
    if (worker.thread.joinable()) worker.thread.join();
}

void StopFolderTotals(AppState& state) { StopFolderTotals(state.folderTotals); }

}  // namespace quorl
