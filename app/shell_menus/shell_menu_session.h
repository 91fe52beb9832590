#pragma once

// The shell context-menu session: the query a right press started for the verbs of a selection or
// a folder background, the handler objects of the menu being shown and the callback that answers
// their messages. Built empty.

#include <unknwn.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

namespace quorl::app {

class ShellMenuSession {
public:
    ShellMenuSession() = default;
    ShellMenuSession(const ShellMenuSession&) = delete;
    ShellMenuSession& operator=(const ShellMenuSession&) = delete;

    // Drops the pending query and the shown menu's handlers: the next menu asks afresh.
    void End() {
        queryPaths.clear();
        queryBackground = false;
        queryKey.clear();
        queryPending = false;
        handlers.clear();
        callback = nullptr;
    }

    // The query the shell host is to answer: the full paths, whether they stand for a folder
    // background, and the context key of the row set (":bg" for a background).
    std::vector<std::wstring> queryPaths;
    bool queryBackground = false;
    std::wstring queryKey;
    // A query was started and neither a menu took it nor did the session end since.
    bool queryPending = false;

    std::vector<Microsoft::WRL::ComPtr<IUnknown>> handlers;
    std::function<void()> callback;
};

}  // namespace quorl::app
