/*
 * Remembers folder decisions and forgets them by age or when the node ids change.
 */
#include "index/host/client_visibility.h"

namespace quorl::index {

int ClientVisibility::IsVisible(int32_t folder) const noexcept {
    const auto found = answers_.find(folder);
    if (found == answers_.end()) return -1;
    return found->second ? 1 : 0;
}

void ClientVisibility::StartQuery(uint64_t nowMs) {
    // An age of exactly the lifetime still counts as fresh: after a reset at 1000, a query at
    // 601000 keeps the answers and one at 601001 clears them.
    if (reset_time_ != 0 && nowMs - reset_time_ <= kVisibilityCacheLifetimeMs) return;
    answers_.clear();
    reset_time_ = nowMs;
}

bool ClientVisibility::AdoptEpoch(uint64_t epoch) {
    if (epoch == 0 || epoch == epoch_) return true;
    const bool hadAnswers = !answers_.empty();
    answers_.clear();
    epoch_ = epoch;
    // With an empty cache no older answer can have shaped the result, so it may be kept.
    return !hadAnswers;
}

}  // namespace quorl::index
