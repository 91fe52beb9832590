/*
 * Keeps a list of window handles behind one mutex, so that a worker can invalidate them while
 * other threads register or remove theirs. A handle stays listed until Remove is called with it.
 */
#include "ui/graphics/repaint_targets.h"

#include <algorithm>

namespace quorl::ui {

void RepaintTargets::Add(HWND window) {
    if (!window) return;
    std::lock_guard guard(lock);
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
}

void RepaintTargets::Remove(HWND window) {
    std::lock_guard guard(lock);
    std::erase(windows, window);
}

void RepaintTargets::InvalidateAll() const {
    std::lock_guard guard(lock);
    // InvalidateRect only marks the area for a later WM_PAINT, so the lock is not held during
    // painting.
    for (HWND window : windows) InvalidateRect(window, nullptr, FALSE);
}

bool RepaintTargets::Contains(HWND window) const {
    std::lock_guard guard(lock);
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

size_t RepaintTargets::Count() const {
    std::lock_guard guard(lock);
    return windows.size();
}

}  // namespace quorl::ui
