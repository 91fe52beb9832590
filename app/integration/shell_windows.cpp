#include "app/integration/shell_windows.h"

#include "app/window/app_messages.h"
#include "common/owned_payload.h"

namespace quorl::app {

namespace {

void StopThread(std::atomic<bool>& stop, common::UniqueKernelHandle& wake, common::UniqueKernelHandle& thread) {
    stop.store(true);
    if (wake) SetEvent(wake.Get());
    if (thread) WaitForSingleObject(thread.Get(), kShellThreadStopWaitMs);
    thread.Reset();
}

}  // namespace

ShellWindowRegistry::~ShellWindowRegistry() { StopThread(stop, wakeEvent, thread); }

void ExplorerWindowTakeover::Stop() {
    StopThread(stop, wakeEvent, thread);
    if (targetWindow != nullptr) {
        // Requests that were posted but not handled yet would open folders after the takeover
        // ended; their messages are removed and their payloads freed with them.
        MSG message;
        while (PeekMessageW(&message, targetWindow, AppMessage::ExplorerTakeoverRequest,
                            AppMessage::ExplorerTakeoverRequest, PM_REMOVE)) {
            DiscardOwnedPayload(message.message, message.lParam);
        }
        targetWindow = nullptr;
    }
}

}  // namespace quorl::app
