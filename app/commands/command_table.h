#pragma once

// The program's command ids and the order in which the dispatcher tells them apart. Every own
// menu, the toolbar, the selection bar, the omnibar, keys and clickable elements hand one signed
// id to DispatchMenuCommand; 0 means that a menu closed without a choice.

#include <cstdint>

namespace quorl {

// Where the dispatcher sends an id, in the order it tests them.
enum class CommandBranch : int32_t {
    // No command: 0, negative ids and the ids the table leaves free; only the window repaints.
    None,
    // One of the fixed commands 1 to 198.
    Fixed,
    // 80 to 87: the eight views.
    ViewMode,
    // 3900 to 3902: eject, disconnect and unlock the selected drive.
    Drive,
    // 3903 and 3904: map a network drive, forget saved network locations.
    Network,
    // 3910 and 3911: new folder with the selection, ungroup the selected folders.
    Grouping,
    // 1000 and above (and 3905 to 3909, whose index no list reaches): a hit of the omnibar.
    OmnibarHit,
    // 200 to 999: one of the recent folders.
    RecentFolder,
};

CommandBranch ClassifyCommand(int32_t id);

// The commands on the selection that wait while content-search rows are still being resolved and
// then run again: rename, properties, open path, open in new tab and the two grouping commands.
bool IsDeferrableCommand(int32_t id);

// The first recent folder's id and how many recent folders the ids reach.
inline constexpr int32_t kFirstRecentFolderCommand = 200;
inline constexpr int32_t kRecentFolderCommands = 16;
// The first omnibar hit's id.
inline constexpr int32_t kFirstOmnibarHitCommand = 1000;

}  // namespace quorl
