#include "app/folder_sizes.h"

#include <pthread.h>

namespace quorl::app {

void FolderSizes::Stop() {
    stop.store(true);
    if (wakeEvent) SetEvent(wakeEvent.Get());
    {
        std::lock_guard lock(mutex);
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
        if (!thread.joinable()) continue;
        // A scan can sit in a slow directory read on a network share for a long time.
        CancelSynchronousIo(pthread_gethandle(thread.native_handle()));
        thread.join();
    }
    threads.clear();
    wakeEvent.Reset();
}

}  // namespace quorl::app
