#pragma once

// The outcome of a transfer or delete carried out item by item, whether in this process or
// through the elevated helper.

#include <windows.h>

#include <string>
#include <vector>

namespace quorl::ops {

struct ShellTransferResult {
    HRESULT hr = S_OK;
    // Text for the user; may be empty.
    std::wstring message;
    // The request ended because of a cancel, or because the user declined the administrator prompt.
    bool cancelled = false;
    // Files may have changed: an item was reported done, the final result says so, or the request
    // broke off.
    bool changed = false;
    // Never set on the paths that fill this record today.
    bool thirdFlag = false;
    // Sources of transferred pairs, or deleted paths, in arrival order.
    std::vector<std::wstring> completed;
    // Destinations of transferred pairs, parallel to `completed` (transfers only).
    std::vector<std::wstring> destinations;
};

}  // namespace quorl::ops
