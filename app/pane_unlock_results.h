#pragma once

// The panes' side of an unlocked BitLocker drive and of a network share that answers again: the
// panes of one window that show a location there are loaded afresh.

namespace quorl {

class AppState;
struct BitLockerUnlockResult;
struct ShareConnectResult;

// When the drive was unlocked: collects the locations the window shows on that drive (the drive
// compared ignoring case, an extended-length prefix allowed) and This PC, and reloads one pane per
// location, the first that is not loading; when every pane that shows it is loading, the window
// reloads them all. The window is repainted when anything was reloaded.
void ReloadPanesOnDrive(AppState& window, const BitLockerUnlockResult& result);

// When the share answered (error 0): collects the locations of the window's offline panes that
// are not loading and lie on that share (share roots compared ignoring case), and reloads them as
// ReloadPanesOnDrive does.
void ReloadPanesOnShare(AppState& window, const ShareConnectResult& result);

}  // namespace quorl
