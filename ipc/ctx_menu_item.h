#pragma once

// The context-menu entries that the shell host reports for a selection, as its client keeps them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/menu_icon_pixels.h"

namespace quorl::ipc {

struct CtxMenuItem {
    uint32_t commandId = 0;
    bool enabled = false;
    bool separatorFollows = false;
    bool submenuHeader = false;
    bool childOfHeader = false;
    std::wstring verb;
    std::wstring text;
    std::wstring handlerIdentity;
    std::wstring handlerName;
    // The high half of the entry's flags word: its access key.
    uint16_t accessKey = 0;
    // Empty when the entry has no icon.
    std::shared_ptr<const common::MenuIconPixels> icon;
};

// How long one handler took and what it added.
struct CtxHandlerReport {
    std::wstring identity;
    uint32_t flags = 0;
    uint32_t milliseconds = 0;
    uint32_t rows = 0;
};

// What follows the entries in a host answer: the handlers that did not finish, and the reports of
// all of them. Both empty when the answer carries neither.
struct CtxItemsExtra {
    std::vector<std::wstring> unfinishedHandlers;
    std::vector<CtxHandlerReport> handlerReports;
};

}  // namespace quorl::ipc
