#pragma once

// What the operations manager uses of the process's shell-host client. The engine is built into the
// elevated helper too and includes no client of another process, so the program hands the client's
// operations in; a link left empty is a disabled client: no reader, no request ever gets an id, and
// what needs a connection does nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/shell_menu_item.h"

namespace quorl::ops {

struct ShellHostLink {
    // Request id, percent, current item, items total, items done.
    using ProgressCallback = std::function<void(uint32_t, float, const std::wstring&, uint32_t, uint32_t)>;
    // Request id, result code, flag, message.
    using RequestDoneCallback = std::function<void(uint32_t, uint32_t, bool, const std::wstring&)>;
    // Request id, the entries (converted by the link), whether they came, the extras.
    using MenuItemsCallback = std::function<void(uint32_t, std::vector<ShellMenuItem>, bool, ShellMenuAnswer)>;
    // Receives a request's id before its frame is written.
    using RequestIdCallback = std::function<void(uint32_t)>;

    // Installs the three callbacks and starts the reader; the client keeps the first ones it gets.
    std::function<void(ProgressCallback, RequestDoneCallback, MenuItemsCallback)> startReader;
    // The request id of the query or invocation, 0 when the client is disabled.
    std::function<uint32_t(const std::vector<std::wstring>& paths, uint32_t queryValue, bool flagA, bool flagB,
                           const std::vector<std::wstring>& secondPaths, const RequestIdCallback& onId)>
        startMenuQuery;
    std::function<uint32_t(uint32_t queryRequestId, uint32_t commandId, const std::wstring& text1,
                           const std::wstring& text2, const RequestIdCallback& onId)>
        invokeMenuCommand;
    std::function<void(uint32_t queryRequestId)> endMenuSession;
    // Forgets a request the waiter gave up on and reports it done as timed out.
    std::function<void(uint32_t requestId)> abandonRequest;
    std::function<void(uint32_t requestId)> cancelRequest;
    std::function<void()> disconnect;
};

}  // namespace quorl::ops
