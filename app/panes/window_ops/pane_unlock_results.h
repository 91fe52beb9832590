#pragma once

// The panes' side of a BitLocker unlock and of a network share probe: the panes of one window that
// show a location there are loaded afresh, or their banners say why they still cannot be.

namespace quorl {

class AppState;
struct BitLockerUnlockResult;
struct ShareConnectResult;

// When the drive was unlocked: collects the locations the window shows on that drive (the drive
// compared ignoring case, an extended-length prefix allowed) and This PC, and reloads one pane per
// location, the first that is not loading; when every pane that shows it is loading, the window
// reloads them all. When it is still locked, a pane on it that is not loading and whose banner
// says "Drive is locked" is told that the drive is still locked. The window is repainted.
void ApplyBitLockerUnlockResult(AppState& window, const BitLockerUnlockResult& result);

// For the window's offline panes that are not loading and lie on that share (share roots compared
// ignoring case): when the share answered (error 0) their locations are reloaded as
// ApplyBitLockerUnlockResult does; otherwise their banners say "Offline" (server unreachable) or
// "Could not open" with the error's text, or, without one, that the snapshot is read-only or that
// the user is not signed in. The window is repainted.
void ApplyShareProbeResult(AppState& window, const ShareConnectResult& result);

}  // namespace quorl
