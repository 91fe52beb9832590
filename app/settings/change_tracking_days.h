#pragma once

// The default time window of the recent-changes view, as the settings page sets it.

#include <cstdint>

#include "app/settings/app_settings.h"

namespace quorl::app {

// Sets "change_tracking_days" to 1, 3 or 7 days. True when it changed; any other value, or the
// current one, changes nothing.
inline bool SetChangeTrackingDays(AppSettings& settings, int32_t days) {
    if (days != 1 && days != 3 && days != 7) return false;
    if (settings.change_tracking_days == days) return false;
    settings.change_tracking_days = days;
    return true;
}

}  // namespace quorl::app
