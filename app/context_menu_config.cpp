#include "app/context_menu_config.h"

#include <windows.h>

namespace quorl::app {

std::wstring ContextMenuHandlerKey(std::wstring_view handler_name) {
    std::wstring key = L"h:";
    key.append(handler_name);
    if (key.size() > 2) CharLowerBuffW(key.data() + 2, static_cast<DWORD>(key.size() - 2));
    return key;
}

bool RecordHandlerTiming(ContextMenuConfig& config, const std::wstring& key, uint32_t ms) {
    // This handler is never throttled however slowly it answers, so its times are not kept.
    static constexpr wchar_t kIgnoredKey[] = L"h:{7ba4c740-9e81-11cf-99d3-00aa004ae837}";
    if (key.empty() || key == kIgnoredKey) return false;
    HandlerTiming& timing = config.handlers[key];
    timing.lastMs = ms;
    if (ms < 500) return false;
    if (ms >= 1000) {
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
