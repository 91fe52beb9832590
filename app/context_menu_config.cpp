/*
 * Turns the answer times of menu handlers into the two flags kept per handler key. An empty or
 * excluded key returns before the map is touched, so it gets no entry; a fast answer still updates
 * lastMs.
 */
#include "app/context_menu_config.h"

#include <windows.h>

#include <cwctype>

namespace quorl::app {

namespace {

// The shell's own menu handler answers fast however it is timed; it is never throttled.
constexpr std::wstring_view kExcludedHandler = L"{7ba4c740-9e81-11cf-99d3-00aa004ae837}";

}  // namespace

std::wstring ContextMenuHandlerKey(std::wstring_view handler_name) {
    std::wstring key = L"h:";
    key.reserve(2 + handler_name.size());
    for (const wchar_t c : handler_name) key.push_back(static_cast<wchar_t>(std::towlower(c)));
    return key;
}

bool IsExcludedMenuHandler(std::wstring_view clsid) {
    if (clsid.size() != kExcludedHandler.size()) return false;
    for (size_t i = 0; i < clsid.size(); ++i) {
        if (static_cast<wchar_t>(std::towlower(clsid[i])) != kExcludedHandler[i]) return false;
    }
    return true;
}

bool RecordHandlerTiming(ContextMenuConfig& config, const std::wstring& key, uint32_t ms) {
    // substr(2) cuts off the "h:" that ContextMenuHandlerKey puts in front.
    if (key.empty() || (key.starts_with(L"h:") && IsExcludedMenuHandler(std::wstring_view(key).substr(2)))) {
        return false;
    }
    HandlerTiming& timing = config.handlers[key];
    timing.lastMs = ms;
    if (ms < 500) return false;
    if (ms >= 1000) {
        // The counters only grow, so three answers of 1200 ms set both flags, even with fast ones
        // between them.
        if (++timing.slowAnswers > 2) {
            timing.delayed = true;
            timing.skipped = true;
        }
    } else if (++timing.mediumAnswers > 2) {
        timing.delayed = true;
    }
    return true;
}

}  // namespace quorl::app
