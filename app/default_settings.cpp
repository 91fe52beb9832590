/*
 * Copies the constant default lists into fresh vectors, so a caller can change its copy without
 * touching the constants.
 */
#include "app/default_settings.h"

#include <iterator>

#include "index/content_search_client.h"

namespace quorl::app {

std::vector<int32_t> DefaultSidebarOrder() { return {kDefaultSidebarOrder.begin(), kDefaultSidebarOrder.end()}; }

std::vector<std::wstring> DefaultIgnoredFolderNames() {
    return {std::begin(index::kDefaultIgnoredFolderNames), std::end(index::kDefaultIgnoredFolderNames)};
}

}  // namespace quorl::app
