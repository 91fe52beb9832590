#pragma once

// The shell context-menu session: the handler objects of the menu being shown and the callback
// that answers their messages. Built empty.

#include <unknwn.h>
#include <wrl/client.h>

#include <functional>
#include <vector>

namespace quorl::app {

class ShellMenuSession {
public:
    ShellMenuSession() = default;
    ShellMenuSession(const ShellMenuSession&) = delete;
    ShellMenuSession& operator=(const ShellMenuSession&) = delete;

    std::vector<Microsoft::WRL::ComPtr<IUnknown>> handlers;
    std::function<void()> callback;
};

}  // namespace quorl::app
