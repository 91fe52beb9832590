#pragma once

// The windows that a cache invalidates when its worker has stored new results, so that their next
// frame draws them. Every window that draws with a cache registers here and moves its registration
// when its handle changes.

#include <windows.h>

#include <mutex>
#include <vector>

namespace quorl::ui {

class RepaintTargets {
public:
    // A null handle is ignored; a handle already present is not added twice.
    void Add(HWND window);
    // Removes every occurrence.
    void Remove(HWND window);
    // Invalidates the whole client area of every window, without erasing. Called by workers.
    void InvalidateAll() const;
    bool Contains(HWND window) const;
    size_t Count() const;

private:
    mutable std::mutex lock;
    std::vector<HWND> windows;
};

}  // namespace quorl::ui
