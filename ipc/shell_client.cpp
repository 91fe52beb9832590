// The disabled client of the shell host.

#include "ipc/shell_client.h"

#include <windows.h>

namespace quorl::ipc {

ShellClient& ShellClient::Instance() {
    static ShellClient client;
    return client;
}

// These three act on a connection to the host; the disabled client never holds one, so there is
// nothing for them to end, cancel or close.
void ShellClient::Disconnect() {}

void ShellClient::CancelRequest(uint32_t) {}

void ShellClient::EndMenuSession(uint32_t) {}

// Requests are refused with 0 before anything is sent, and on_id is left uncalled, so a caller
// never waits for an answer that cannot come.
uint32_t ShellClient::StartRestore(const std::vector<std::wstring>&, const RequestIdCallback&) { return 0; }

uint32_t ShellClient::StartMenuQuery(const std::vector<std::wstring>&, uint32_t, bool, bool,
                                     const std::vector<std::wstring>&, const RequestIdCallback&) {
    return 0;
}

uint32_t ShellClient::InvokeMenuCommand(uint32_t, uint32_t, const std::wstring&, const std::wstring&,
                                        const RequestIdCallback&) {
    return 0;
}

void ShellClient::StartReader(ProgressCallback progress, RequestDoneCallback request_done,
                              MenuItemsCallback menu_items) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callbacksInstalled_) return;
    callbacksInstalled_ = true;
    progress_ = std::move(progress);
    requestDone_ = std::move(request_done);
    menuItems_ = std::move(menu_items);
}

void ShellClient::AbandonRequest(uint32_t request_id) {
    RequestDoneCallback done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done = requestDone_;
    }
    // Called outside the lock: the callback may ask the client for more.
    if (done) done(request_id, static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_TIMEOUT)), false, L"shell host timed out");
}

}  // namespace quorl::ipc
