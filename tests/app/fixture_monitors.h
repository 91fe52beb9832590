#pragma once

// Monitors made up for a test: the placement code asks them instead of the machine, which has one
// monitor whose work area cannot be changed. Installed for the fixture's lifetime.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "app/window/window_rects.h"

namespace quorl::test {

class FixtureMonitors final : public MonitorLookup {
public:
    struct Monitor {
        RECT bounds;
        RECT work;
        // A monitor that the lookup still names but whose information can no longer be read.
        bool unreadable = false;
    };

    explicit FixtureMonitors(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {
        SetMonitorLookup(this);
    }
    ~FixtureMonitors() override { SetMonitorLookup(nullptr); }
    FixtureMonitors(const FixtureMonitors&) = delete;
    FixtureMonitors& operator=(const FixtureMonitors&) = delete;

    // The handle the lookup gives the monitor at `index`.
    static HMONITOR Handle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

    HMONITOR FromRect(const RECT& rect, DWORD flags) const override {
        // The monitor with the largest intersection, else (when asked for) the nearest one.
        int64_t best_area = 0;
        std::optional<size_t> best;
        for (size_t i = 0; i < monitors_.size(); ++i) {
            RECT overlap{};
            if (!IntersectRect(&overlap, &rect, &monitors_[i].bounds)) continue;
            const int64_t area = int64_t{overlap.right - overlap.left} * (overlap.bottom - overlap.top);
            if (area > best_area) {
                best_area = area;
                best = i;
            }
        }
        if (best) return Handle(*best);
        if (flags == MONITOR_DEFAULTTONULL || monitors_.empty()) return nullptr;
        int64_t best_distance = std::numeric_limits<int64_t>::max();
        size_t nearest = 0;
        for (size_t i = 0; i < monitors_.size(); ++i) {
            const RECT& m = monitors_[i].bounds;
            const int64_t dx = std::max<int64_t>({0, m.left - rect.right, rect.left - m.right});
            const int64_t dy = std::max<int64_t>({0, m.top - rect.bottom, rect.top - m.bottom});
            if (dx * dx + dy * dy < best_distance) {
                best_distance = dx * dx + dy * dy;
                nearest = i;
            }
        }
        return Handle(nearest);
    }

    HMONITOR FromPoint(POINT point, DWORD flags) const override {
        return FromRect({point.x, point.y, point.x + 1, point.y + 1}, flags);
    }

    HMONITOR FromWindow(HWND window, DWORD flags) const override {
        RECT rect{};
        if (!GetWindowRect(window, &rect)) return flags == MONITOR_DEFAULTTONULL ? nullptr : Handle(0);
        return FromRect(rect, flags);
    }

    std::optional<MONITORINFO> Info(HMONITOR monitor) const override {
        const uintptr_t index = reinterpret_cast<uintptr_t>(monitor);
        if (index == 0 || index > monitors_.size() || monitors_[index - 1].unreadable) return std::nullopt;
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        info.rcMonitor = monitors_[index - 1].bounds;
        info.rcWork = monitors_[index - 1].work;
        info.dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
        return info;
    }

private:
    std::vector<Monitor> monitors_;
};

}  // namespace quorl::test
