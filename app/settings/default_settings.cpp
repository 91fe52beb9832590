/*
 * Supplies the default sidebar order and ignored folder names as vectors, and repairs a given
 * sidebar order so that it names each section exactly once.
 */
#include "app/settings/default_settings.h"

#include <iterator>

#include "app/index_clients/content_search_client.h"

namespace quorl::app {

std::vector<int32_t> DefaultSidebarOrder() { return {kDefaultSidebarOrder.begin(), kDefaultSidebarOrder.end()}; }

std::vector<int32_t> NormalizeSidebarOrder(const std::vector<int32_t>& order) {
    constexpr int32_t kSections = static_cast<int32_t>(kDefaultSidebarOrder.size());
    std::array<bool, kDefaultSidebarOrder.size()> kept{};
    std::vector<int32_t> normal;
    for (const int32_t id : order) {
        // The range tests must come before the lookup in kept, which id indexes.
        if (id < 0 || id >= kSections || kept[static_cast<size_t>(id)]) continue;
        kept[static_cast<size_t>(id)] = true;
        normal.push_back(id);
    }
    // Without this return, an empty result would be filled as 0 to 7 instead of the default order.
    if (normal.empty()) return DefaultSidebarOrder();
    // For example, {3, 9, 3, 0} keeps 3 and 0, then gains 1, 2, 4, 5, 6 and 7.
    for (int32_t id = 0; id < kSections; ++id) {
        if (!kept[static_cast<size_t>(id)]) normal.push_back(id);
    }
    return normal;
}

std::vector<std::wstring> DefaultIgnoredFolderNames() {
    return {std::begin(index::kDefaultIgnoredFolderNames), std::end(index::kDefaultIgnoredFolderNames)};
}

}  // namespace quorl::app
