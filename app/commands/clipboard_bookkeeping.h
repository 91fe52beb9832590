#pragma once

// What the process remembers of the clipboard between commands: the tray group it last put there,
// the paths the panes draw as cut, and a cut that a paste has consumed, whose clipboard copy is marked
// performed once every one of its items has been moved. One set per process, kept with the shared
// application state; UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

// The tray group the program last put on the clipboard: the clipboard sequence number right after
// the write (0 none, also after a failed write) and the group's id.
struct OwnClipboardStamp {
    uint32_t sequence = 0;
    uint64_t group = 0;
};

// A cut that a paste has consumed: the clipboard sequence number at which the list was read (0 none),
// the paths of that list, and those of them moved so far.
struct PendingCut {
    uint32_t sequence = 0;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> moved;
};

struct ClipboardBookkeeping {
    OwnClipboardStamp stamp;
    // The paths that the panes draw as cut.
    std::vector<std::wstring> cutMarks;
    PendingCut pendingCut;
};

// Whether the clipboard still holds what the program last put there: the stamp is set and the
// clipboard has not changed since (`clipboard_sequence`, GetClipboardSequenceNumber() in the
// overload without it). A paste that finds no file list on the clipboard transfers the newest tray
// group only then; text or nothing written by another program since means there is nothing to paste.
bool OwnClipboardStampIsCurrent(const OwnClipboardStamp& stamp, uint32_t clipboard_sequence);
bool OwnClipboardStampIsCurrent(const OwnClipboardStamp& stamp);

// Adds the sources of a finished move that belong to the pending cut to its moved paths (each once;
// the paths compare in extended form, letter case aside). True when the cut is pending and every one
// of its paths has now been moved.
bool RecordMovedSources(PendingCut& cut, const std::vector<std::wstring>& sources);

}  // namespace quorl
