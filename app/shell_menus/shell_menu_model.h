#pragma once

// The merged shell menu model: what the shell menus met so far told about their handlers. Kept for
// the whole process; the menu code records into it as handlers answer, and the system context-menu
// page reads which handlers exist and how they behaved. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::app {

// One record of the merged model: the handler's identity and the 32-bit value recorded for it (the
// time it took to answer, in milliseconds).
struct ShellMenuHandler {
    std::wstring key;
    uint32_t value = 0;

    bool operator==(const ShellMenuHandler&) const = default;
};

class ShellMenuModel {
public:
    // Adds one record of a handler; a handler can be recorded many times.
    void Record(std::wstring key, uint32_t value);
    // The distinct handler keys, compared ignoring case, in the order they were first recorded, each
    // with the largest value recorded for it. Worked out again only after a new record, since the
    // system context-menu page asks for them on every frame.
    const std::vector<ShellMenuHandler>& HandlerKeys() const;
    // Every record of the model in the order they were made.
    const std::vector<ShellMenuHandler>& HandlerTable() const { return table_; }

private:
    std::vector<ShellMenuHandler> table_;
    mutable std::vector<ShellMenuHandler> keys_;
    mutable bool keysStale_ = false;
};

}  // namespace quorl::app
