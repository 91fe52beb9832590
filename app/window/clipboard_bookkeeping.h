#pragma once

// What the process remembers of the clipboard's file lists, one record for all its windows: a cut
// made in one window is pasted in another, and every window draws the same items as cut.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

struct ClipboardBookkeeping {
    // The clipboard's sequence number right after the program last put a tray group there (0 when
    // that write failed or none was made), and that group's id: while the clipboard still carries
    // this number, what it holds is that group.
    uint32_t own_sequence = 0;
    uint64_t own_group_id = 0;
    // The paths the panes draw as cut.
    std::vector<std::wstring> cut_marks;
    // A cut whose paste has been handed to the operations manager: the clipboard's sequence number
    // it was read at (0 none), its paths, and the paths moved so far. Once every path has moved,
    // the clipboard's cut is marked as performed, so that no other program moves it again.
    uint32_t pending_cut_sequence = 0;
    std::vector<std::wstring> pending_cut_paths;
    std::vector<std::wstring> pending_cut_moved;
};

}  // namespace quorl
