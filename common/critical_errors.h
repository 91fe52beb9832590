#pragma once

#include <windows.h>

namespace quorl::common {

// Keeps critical-error boxes off for the calling thread while it lives, and then puts back the
// mode it found. An empty card reader or disc drive then answers "not ready" at once instead of
// asking the user for a disk, which would hold the thread until someone answers.
class CriticalErrorsSilenced {
public:
    CriticalErrorsSilenced() noexcept {
        switched_ = SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous_) != FALSE;
    }
    ~CriticalErrorsSilenced() {
        if (switched_) SetThreadErrorMode(previous_, nullptr);
    }
    CriticalErrorsSilenced(const CriticalErrorsSilenced&) = delete;
    CriticalErrorsSilenced& operator=(const CriticalErrorsSilenced&) = delete;

private:
    DWORD previous_ = 0;
    bool switched_ = false;
};

// Switches critical-error boxes off for the rest of the calling thread's life: for a worker whose
// every file-system call may reach a removable drive.
inline void SilenceCriticalErrorsForThread() noexcept {
    SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, nullptr);
}

}  // namespace quorl::common
