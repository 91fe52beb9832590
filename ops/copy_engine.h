#pragma once

// The part of the copy and move engine that the copy call sees: the context each file's copy
// carries and the progress routine the copy calls after each chunk.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace quorl::ops {

// The context of one file's copy, handed to the copy as its callback context.
struct CopyContext {
    const std::atomic<bool>* cancel = nullptr;
    const std::atomic<bool>* pause = nullptr;
    // Called with (bytes done, file total) at most once per 100 ms, and when the file is done.
    std::function<void(uint64_t done, uint64_t total)> progress;
    // The copy was asked to pause once; a pause flag still up is not asked again in the same call.
    bool pauseAsked = false;
    uint64_t lastReportTick = 0;
};

// The copy's progress routine: reports progress through the context, and answers cancel when the
// cancel flag is up, pause once when the pause flag is, else continue.
COPYFILE2_MESSAGE_ACTION CALLBACK CopyProgressRoutine(const COPYFILE2_MESSAGE* message, PVOID context);

}  // namespace quorl::ops
