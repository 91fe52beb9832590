#pragma once

// Where a top-level window of the program is placed: cascaded from the current window, moved from
// one monitor's work area to another's, kept clear of the windows already open, and saved
// normal-position rectangles turned into screen coordinates. Rectangles are in pixels, left and top
// inclusive, right and bottom exclusive; a work area is a monitor's rcWork.
//
// Monitors are read only through MonitorLookup, so that the placement rules can be tested on
// fixture monitors (a taskbar on the left, a monitor that is gone) where the machine has one.

#include <windows.h>

#include <optional>
#include <vector>

namespace quorl {

// The monitor queries the placement code makes. The system's answers unless a test installs its
// own.
class MonitorLookup {
public:
    virtual ~MonitorLookup() = default;
    // MonitorFromRect, MonitorFromPoint and MonitorFromWindow with the given default flag.
    virtual HMONITOR FromRect(const RECT& rect, DWORD flags) const = 0;
    virtual HMONITOR FromPoint(POINT point, DWORD flags) const = 0;
    virtual HMONITOR FromWindow(HWND window, DWORD flags) const = 0;
    // The monitor's rectangle and work area; nothing when they cannot be read.
    virtual std::optional<MONITORINFO> Info(HMONITOR monitor) const = 0;
};

// The lookup in use: the installed one, else the system's.
const MonitorLookup& Monitors();

// Installs a lookup for the placement code of this process (null puts the system's back). The
// caller keeps it alive while it is installed. UI thread only, as every placement.
void SetMonitorLookup(const MonitorLookup* lookup);

// The rectangle moved `offset` right and down. When the work area has a size, the rectangle's size is
// limited to it and a rectangle that would leave it is put at its top-left corner.
RECT CascadeRectInWorkArea(const RECT& rect, const RECT& work_area, int offset);

// A rectangle placed relative to `origin`, the top-left corner of the work area it stood in, carried
// to the target work area at the same distance from its top-left corner, pushed back inside where
// it does not fit, and limited to the target's size. Unchanged when the target has no size.
RECT MoveRectToWorkArea(const RECT& rect, POINT origin, const RECT& target_work_area);

// A rectangle for a new window that does not start where an open window starts: unless
// `keep_position` is set it is first put at the work area's corner, its size limited to the work
// area; then it moves `step` right and down, as by CascadeRectInWorkArea, as long as its top-left
// coincides with that of an entry of `open`, at most (entries + 1) times.
RECT CascadeNewWindowRect(const RECT& rect, bool keep_position, const RECT& work_area, const std::vector<RECT>& open,
                          int step);

// A new window of `width` x `height` that the system would place (CW_USEDEFAULT) when it does not
// fit the primary monitor's work area: put at that work area's top-left corner, its size limited to
// the work area. Nothing when it fits, so the system's placement stands, or when the monitor cannot
// be read.
std::optional<RECT> FitDefaultWindowToWorkArea(int width, int height);

// A rectangle in workspace coordinates (WINDOWPLACEMENT's rcNormalPosition) in screen
// coordinates: moved by the work area's offset within its nearest monitor, as the system's own
// placement functions do. Unchanged when the monitor cannot be read.
RECT WorkspaceRectToScreen(const RECT& rect);

// The rectangle moved by `to` minus `from`. With a monitor's top-left as `from` and its work
// area's top-left as `to` it turns a workspace rectangle on that monitor into screen coordinates.
RECT OffsetRectBetweenOrigins(const RECT& rect, POINT from, POINT to);

// The cascade offset of a new window opened next to one at this DPI scale: 32 pixels times the
// scale, rounded, a scale of 0 or less counting as 1.
int CascadeOffset(float scale);

}  // namespace quorl
