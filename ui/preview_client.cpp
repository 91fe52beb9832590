#include "ui/preview_client.h"

namespace quorl::preview {

void PreviewClient::Shutdown() {
    stop.store(true);
    if (worker.joinable()) worker.join();
    // The host has no work of value once its client is gone, and a host stuck in a bad decoder
    // would otherwise outlive the program.
    if (hostProcess) {
        TerminateProcess(hostProcess.Get(), 0);
        WaitForSingleObject(hostProcess.Get(), 1000);
        hostProcess.Reset();
    }
    stop.store(false);
}

}  // namespace quorl::preview
