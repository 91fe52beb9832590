#include "app/virtual_location.h"

namespace quorl {

namespace {

constexpr std::wstring_view kVirtualPrefix = L"quorl:";

}  // namespace

bool ParseVirtualLocation(std::wstring_view text, std::wstring* kind, std::wstring* argument) {
    if (text.size() < kVirtualPrefix.size() || text.substr(0, kVirtualPrefix.size()) != kVirtualPrefix) return false;
    const std::wstring_view rest = text.substr(kVirtualPrefix.size());
    const size_t colon = rest.find(L':');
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

}  // namespace quorl
