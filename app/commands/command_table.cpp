/*
 * Sorts command ids by number alone, without reading any state. Narrow ranges are tested before
 * the wide ones that contain them.
 */
#include "app/commands/command_table.h"

namespace quorl {

namespace {

// The fixed ids that have a command; the others up to 199 only repaint.
bool IsFixedCommand(int32_t id) {
    if (id >= 1 && id <= 12) return true;
    if (id >= 14 && id <= 32) return true;
    if (id >= 50 && id <= 63) return true;
    if (id == 101) return true;
    return id >= 173 && id <= 198 && id != 178 && id != 179;
}

}  // namespace

CommandBranch ClassifyCommand(int32_t id) {
    // The views lie within 1 to 198; tested later, 80 would fall to the fixed ids and give None.
    if (id >= 80 && id <= 87) return CommandBranch::ViewMode;
    if (id == 3900) return CommandBranch::Drive;
    if (id > 3900) {
        if (id == 3901 || id == 3902) return CommandBranch::Drive;
        if (id == 3903 || id == 3904) return CommandBranch::Network;
        if (id == 3910 || id == 3911) return CommandBranch::Grouping;
        // What remains above 3900 belongs to the hits: 3950 is hit 2950.
        return CommandBranch::OmnibarHit;
    }
    if (id >= 1 && id <= 198) return IsFixedCommand(id) ? CommandBranch::Fixed : CommandBranch::None;
    if (id >= kFirstOmnibarHitCommand) return CommandBranch::OmnibarHit;
    if (id >= kFirstRecentFolderCommand && id <= 999) return CommandBranch::RecentFolder;
    return CommandBranch::None;
}

bool IsDeferrableCommand(int32_t id) {
    return id == 6 || id == 7 || id == 14 || id == 15 || id == 3910 || id == 3911;
}

}  // namespace quorl
