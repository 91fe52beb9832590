/*
 * Holds four functions without effects: the refresh reports no repaint, and the key function
 * returns its text unchanged.
 */
#include "app/content_notices.h"

#include "app/app_state.h"

namespace quorl {

bool RefreshContentStatus(AppState&, uint64_t) { return false; }

std::wstring NormalizeRootKey(std::wstring path) { return path; }

void SerializeContentConfig(const index::ContentIndexConfig&, std::vector<uint8_t>&) {}

void ApplyChangeTrackingToTabs(AppState&, bool, int32_t) {}

}  // namespace quorl
