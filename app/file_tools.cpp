/*
 * Ends each tool's worker in its destructor: flags first, then the join, and the window last.
 */
#include "app/file_tools.h"

#include <pthread.h>

namespace quorl::app {

TrayCompareMetadata::~TrayCompareMetadata() {
    stop.store(true);
    cancelJob.store(true);
    if (job.joinable()) CancelSynchronousIo(pthread_gethandle(job.native_handle()));
    {
        // Passing through the mutex keeps the wake from falling between a waiter's check and its
        // sleep.
        std::lock_guard lock(mutex);
    }
    wake.notify_all();
    if (job.joinable()) job.join();
}

}  // namespace quorl::app

namespace quorl::diff {

TextDiffWindow::~TextDiffWindow() {
    stop.store(true);
    if (worker.joinable()) worker.join();
    window.Destroy();
}

}  // namespace quorl::diff
