#pragma once

// The commands of the command table that act on the paths of the active pane: copying them as
// text, the folder a terminal opens in, the items a property sheet shows and the location of the
// focused row. UI thread only; nothing here touches the file system.

#include <string>
#include <vector>

namespace quorl {

class AppState;

// Puts the display forms of the active pane's selected paths on the clipboard, one per line
// (CR LF between them, none after the last). Nothing without selected paths. Content results whose
// selected rows are still being resolved copy once they are.
void CopySelectedPath(AppState& state);

// The "Copy path" command: the selection's paths, or with nothing selected the display form of the
// pane's own location.
void CopyPathOrLocation(AppState& state);

// The folder a terminal opens in: the active pane's location when it is a real folder other than a
// bare network server; otherwise the one selected row when it is a folder (and not a locked drive)
// with a real path. Empty when there is none.
std::wstring TerminalTargetFolder(const AppState& state);

// The items the "Properties" command shows in one property sheet, in display form: in the Recycle
// Bin every selected row's stored item (else its path); elsewhere the focused row first, then the
// other selected paths in row order, none twice.
std::vector<std::wstring> SelectionPropertiesPaths(const AppState& state);

// The "Open path" command: shows the folder of the focused row and selects the row's item there,
// at once when the folder's listing is at hand, else when it arrives.
void OpenFocusedRowLocation(AppState& state);

}  // namespace quorl
