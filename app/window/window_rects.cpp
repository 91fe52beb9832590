#include "app/window/window_rects.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

class SystemMonitors final : public MonitorLookup {
public:
    HMONITOR FromRect(const RECT& rect, DWORD flags) const override { return MonitorFromRect(&rect, flags); }
    HMONITOR FromPoint(POINT point, DWORD flags) const override { return MonitorFromPoint(point, flags); }
    HMONITOR FromWindow(HWND window, DWORD flags) const override { return MonitorFromWindow(window, flags); }
    std::optional<MONITORINFO> Info(HMONITOR monitor) const override {
        if (monitor == nullptr) return std::nullopt;
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
        return info;
    }
};

const MonitorLookup* g_installed = nullptr;

bool HasSize(const RECT& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

LONG Width(const RECT& rect) { return rect.right - rect.left; }
LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

RECT Moved(const RECT& rect, LONG dx, LONG dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

POINT TopLeft(const RECT& rect) { return POINT{rect.left, rect.top}; }

bool Inside(const RECT& rect, const RECT& area) {
    return rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom;
}

// Limits the size to the work area and puts a rectangle that leaves it at the work area's corner.
RECT KeepInWorkArea(RECT rect, const RECT& work) {
    rect.right = rect.left + std::min(Width(rect), Width(work));
    rect.bottom = rect.top + std::min(Height(rect), Height(work));
    if (!Inside(rect, work)) rect = {work.left, work.top, work.left + Width(rect), work.top + Height(rect)};
    return rect;
}

}  // namespace

const MonitorLookup& Monitors() {
    static const SystemMonitors system;
    return g_installed != nullptr ? *g_installed : system;
}

void SetMonitorLookup(const MonitorLookup* lookup) { g_installed = lookup; }

RECT CascadeRectInWorkArea(const RECT& rect, const RECT& work_area, int offset) {
    const RECT moved = Moved(rect, offset, offset);
    if (!HasSize(work_area)) return moved;
    return KeepInWorkArea(moved, work_area);
}

RECT MoveRectToWorkArea(const RECT& rect, POINT origin, const RECT& target_work_area) {
    const RECT& target = target_work_area;
    if (!HasSize(target)) return rect;
    const LONG width = std::min(Width(target), Width(rect));
    const LONG height = std::min(Height(target), Height(rect));
    // Where the rectangle cannot keep its distance from the corner, it lies flush with the nearest
    // edges; the left and top edges win over the right and bottom ones.
    const LONG left =
        std::max(target.left, std::min(target.right - width, rect.left + target.left - origin.x));
    const LONG top =
        std::max(target.top, std::min(target.bottom - height, rect.top + target.top - origin.y));
    return {left, top, left + width, top + height};
}

RECT CascadeNewWindowRect(const RECT& rect, bool keep_position, const RECT& work_area, const std::vector<RECT>& open,
                          int step) {
    RECT fitted = rect;
    if (!keep_position) {
        LONG width = Width(rect);
        LONG height = Height(rect);
        if (HasSize(work_area)) {
            width = std::min(width, Width(work_area));
            height = std::min(height, Height(work_area));
        }
        fitted = {work_area.left, work_area.top, work_area.left + width, work_area.top + height};
    }
    // Each move can only land on another open window's corner, so the list's length plus one moves
    // settle every case; the bound also ends a cascade that the work area keeps sending back.
    for (size_t moves = 0; moves <= open.size(); ++moves) {
        const bool taken = std::any_of(open.begin(), open.end(), [&](const RECT& other) {
            return other.left == fitted.left && other.top == fitted.top;
        });
        if (!taken) return fitted;
        fitted = CascadeRectInWorkArea(fitted, work_area, step);
    }
    return fitted;
}

std::optional<RECT> FitDefaultWindowToWorkArea(int width, int height) {
    const MonitorLookup& monitors = Monitors();
    const std::optional<MONITORINFO> primary = monitors.Info(monitors.FromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    if (!primary || !HasSize(primary->rcWork)) return std::nullopt;
    const RECT& work = primary->rcWork;
    if (width <= Width(work) && height <= Height(work)) return std::nullopt;
    // The system would keep the size and let the window run past the work area's edges, where the
    // bottom of the window (its status bar) is lost under the screen's edge or the taskbar.
    return CascadeNewWindowRect(RECT{0, 0, width, height}, false, work, {}, 0);
}

RECT WorkspaceRectToScreen(const RECT& rect) {
    const MonitorLookup& monitors = Monitors();
    const HMONITOR nearest = monitors.FromRect(rect, MONITOR_DEFAULTTONEAREST);
    const std::optional<MONITORINFO> info = monitors.Info(nearest);
    if (!info) return rect;
    const RECT moved = OffsetRectBetweenOrigins(rect, TopLeft(info->rcMonitor), TopLeft(info->rcWork));
    // The offset may carry the rectangle onto another monitor, whose own offset is then the one
    // that applies.
    const HMONITOR second = monitors.FromRect(moved, MONITOR_DEFAULTTONEAREST);
    if (second != nearest) {
        if (const std::optional<MONITORINFO> other = monitors.Info(second)) {
            return OffsetRectBetweenOrigins(rect, TopLeft(other->rcMonitor), TopLeft(other->rcWork));
        }
    }
    return moved;
}

RECT OffsetRectBetweenOrigins(const RECT& rect, POINT from, POINT to) { return Moved(rect, to.x - from.x, to.y - from.y); }

int CascadeOffset(float scale) {
    const float effective = scale > 0.0f ? scale : 1.0f;
    return static_cast<int>(std::lround(32.0f * effective));
}

}  // namespace quorl
