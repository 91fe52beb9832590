#pragma once

// Opening a path that reached a window from outside the program: a forwarded launch, a routed open
// request, a path handed over by the shell. A file opens its parent folder.

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// Opens a path that reached the window from outside. This PC opens a start tab (or starts a window
// that was closed into the notification area over); any other path starts such a window over with
// its folder, activates the tab that shows the folder or opens it in a new tab. The window is
// revealed either way.
void OpenForwardedPath(AppState& state, const std::wstring& path);

// Opens a path handed to the window from outside, its quotes stripped: the window is brought back
// from the notification area, then the tab that shows the folder is activated or a new tab opens it.
void OpenExternalPath(AppState& state, const std::wstring& path);

// The folder to show for a path: quotes stripped, a file replaced by its parent folder, brought to
// the extended form. Empty when nothing is left or the path cannot be normalised; a path that does
// not exist is kept.
std::wstring ResolveOpenTarget(const std::wstring& path);

// The path's attributes as GetFileAttributesW gives them, INVALID_FILE_ATTRIBUTES when it is empty,
// does not exist or does not answer. A drive root is a directory without touching the drive; an
// answer of this thread is reused for 3000 ms; a path on the network or on a removable or disc
// drive gets at most 1000 ms.
uint32_t LaunchArgumentAttributes(const std::wstring& path);
// The same at the tick `now` (GetTickCount64 milliseconds).
uint32_t LaunchArgumentAttributesAt(const std::wstring& path, uint64_t now);

// As LaunchArgumentAttributes, without the drive-root shortcut and the reuse. A path on the
// network or on a removable or disc drive is read on a probe thread (with critical-error dialogs
// off) that may outlive the wait. At most kMaxLaunchAttributeProbes probes run at a time and at
// most one per path (letter case aside); a path that finds its own probe still running, or them
// all busy, is not asked again and counts as not answering.
uint32_t QueryLaunchArgumentAttributes(const std::wstring& path);

// Selects the file a launch path names in the active pane, at once or as soon as the pane's
// listing holds it; a folder, a path that does not exist or only quotes select nothing.
void SelectLaunchedFile(AppState& state, const std::wstring& path);

inline constexpr int kMaxLaunchAttributeProbes = 4;

// The probes still running.
int LaunchAttributeProbesInFlight();

// The call a probe makes (GetFileAttributesW unless replaced); returns the one it replaced, null
// puts the system's back. For tests that need a server or a drive that does not answer.
using LaunchAttributeProbe = uint32_t (*)(const wchar_t* path);
LaunchAttributeProbe ReplaceLaunchAttributeProbe(LaunchAttributeProbe probe);

// Opens one path handed over by another part of the program: a folder is navigated to in the
// active pane, anything else is opened by the shell and noted as a recent file, and a path that
// does not exist is ignored. A local path is looked at at once; a network path is asked on a probe
// thread, and the open completes when its answer reaches the window (OnOpenPathAnswer), so that the
// UI thread never waits on a server.
void OpenPath(AppState& state, const std::wstring& path);

// A network path's attributes as a probe found them, with the active pane at the time of the
// request: the answer is dropped when the pane has moved on since.
struct OpenPathAnswer {
    std::wstring path;
    uint32_t attributes = 0xFFFFFFFFu;
    // Compared only, never followed.
    const void* pane = nullptr;
    std::wstring panePath;
};

// Completes an OpenPath of a network path when the window's active pane is still where it was.
void OnOpenPathAnswer(AppState& state, const OpenPathAnswer& answer);

// The open itself once the attributes are known.
void CompleteOpenPath(AppState& state, const std::wstring& path, uint32_t attributes);

}  // namespace quorl
