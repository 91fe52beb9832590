#include "index/engine/start_path.h"

namespace quorl::index {

StartChoice ChooseStartPath(const StartFacts& facts) noexcept {
    StartChoice choice;
    if (!facts.loaded) return choice;
    // A saved index of this build under an unchanged configuration is caught up, not rebuilt: a
    // service that re-read every volume at each boot would spend its start on nothing.
    const bool upgrade = facts.format_outdated || (facts.machine_scope && facts.configuration_rewritten);
    choice.cold_reason = upgrade ? "snapshot_upgrade" : "startup_stale";
    choice.try_warm = !upgrade && facts.admin;
    return choice;
}

}  // namespace quorl::index
