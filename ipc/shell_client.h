#pragma once

// The process's client of the shell host, the helper program that loads other programs' context-
// menu handlers and runs the shell's own file operations away from this process.
//
// There is no shell host program yet, so this client is disabled: it never starts or connects to a
// host, every request that would be sent returns 0 without calling its id callback, and requests
// that need a connection do nothing. Callers treat 0 as a refused request and keep to their own
// ways (deleting and restoring in process, menus without the shell's entries).

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ipc/ctx_menu_item.h"

namespace quorl::ipc {

class ShellClient {
public:
    // Request id, percent, current item, items done, items total.
    using ProgressCallback = std::function<void(uint32_t, float, const std::wstring&, uint32_t, uint32_t)>;
    // Request id, HRESULT, cancelled, message.
    using RequestDoneCallback = std::function<void(uint32_t, uint32_t, bool, const std::wstring&)>;
    // Request id, the entries, partial, the extras; the entries and the extras are handed over.
    using MenuItemsCallback = std::function<void(uint32_t, std::vector<CtxMenuItem>, bool, CtxItemsExtra)>;
    // Receives a request's id before its frame would be written.
    using RequestIdCallback = std::function<void(uint32_t)>;

    // Made on first use.
    static ShellClient& Instance();

    ShellClient() = default;
    ShellClient(const ShellClient&) = delete;
    ShellClient& operator=(const ShellClient&) = delete;

    // Without a connection there is nothing to drop or cancel.
    void Disconnect();
    void CancelRequest(uint32_t request_id);
    void EndMenuSession(uint32_t query_request_id);

    // 0: the client is disabled; on_id is not called.
    uint32_t StartRestore(const std::vector<std::wstring>& paths, const RequestIdCallback& on_id);
    uint32_t StartMenuQuery(const std::vector<std::wstring>& paths, uint32_t query_value, bool flag_a, bool flag_b,
                            const std::vector<std::wstring>& second_paths, const RequestIdCallback& on_id);
    uint32_t InvokeMenuCommand(uint32_t query_request_id, uint32_t command_id, const std::wstring& text1,
                               const std::wstring& text2, const RequestIdCallback& on_id);

    // The first call installs the callbacks; later calls keep them and drop the ones given. No
    // reader thread runs while there is no host to read from.
    void StartReader(ProgressCallback progress, RequestDoneCallback request_done, MenuItemsCallback menu_items);

    // A waiter gave the request up: it is reported done with ERROR_TIMEOUT and "shell host timed
    // out" through the request-done callback, so whoever waits on it is woken.
    void AbandonRequest(uint32_t request_id);

private:
    std::mutex mutex_;
    bool callbacksInstalled_ = false;
    ProgressCallback progress_;
    RequestDoneCallback requestDone_;
    MenuItemsCallback menuItems_;
};

}  // namespace quorl::ipc
