#pragma once

// Two mutexes taken together without a fixed order: lock one, try the other; when it is taken,
// release, let the other thread run and start again from the one that was busy. No thread then
// waits holding one of the two.

#include <windows.h>

#include <mutex>

namespace quorl::ops {

class JointLock {
public:
    JointLock(std::mutex& first, std::mutex& second) : first_(first, std::defer_lock), second_(second, std::defer_lock) {
        bool fromFirst = true;
        for (;;) {
            std::unique_lock<std::mutex>& held = fromFirst ? first_ : second_;
            std::unique_lock<std::mutex>& tried = fromFirst ? second_ : first_;
            held.lock();
            if (tried.try_lock()) return;
            held.unlock();
            SwitchToThread();
            fromFirst = !fromFirst;
        }
    }
    JointLock(const JointLock&) = delete;
    JointLock& operator=(const JointLock&) = delete;

private:
    std::unique_lock<std::mutex> first_;
    std::unique_lock<std::mutex> second_;
};

}  // namespace quorl::ops
