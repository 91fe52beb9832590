/*
 * Splits "quorl:" texts into kind and argument, and stores such a location in a pane as its path.
 * IsSettingsTab later parses that stored path again, so the path alone decides the kind.
 */
#include "app/virtual_location.h"

namespace quorl {

namespace {

constexpr std::wstring_view kVirtualPrefix = L"quorl:";

}  // namespace

bool ParseVirtualLocation(std::wstring_view text, std::wstring* kind, std::wstring* argument) {
    if (text.size() < kVirtualPrefix.size() || text.substr(0, kVirtualPrefix.size()) != kVirtualPrefix) return false;
    const std::wstring_view rest = text.substr(kVirtualPrefix.size());
    const size_t colon = rest.find(L':');
    // Without a second colon the count is npos, which takes the whole rest: "quorl:settings" gives
    // "settings".
    if (kind) kind->assign(rest.substr(0, colon));
    if (argument) {
        if (colon == std::wstring_view::npos) {
            argument->clear();
        } else {
            argument->assign(rest.substr(colon + 1));
        }
    }
    return true;
}

void LoadVirtualLocation(AppState&, app::Tab& pane, const std::wstring& location, int) {
    pane.path = location;
    pane.loading = false;
    pane.requested_generation = 0;
}

bool IsSettingsTab(const app::Tab* pane) {
    std::wstring kind;
    return pane != nullptr && ParseVirtualLocation(pane->path, &kind, nullptr) && kind == L"settings";
}

}  // namespace quorl
