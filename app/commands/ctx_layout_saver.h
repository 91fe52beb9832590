#pragma once

// The process's writer of the remembered context-menu layouts: changes are collected and written
// once, 1500 ms after the last of a burst, on a thread of its own, and a registry change throws
// pending work away, also a write already under way.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/shell_menus/context_layout_cache.h"

namespace quorl {

// How long after the last change the layouts are written.
inline constexpr uint64_t kCtxLayoutSaveDelayMs = 1500;

class CtxLayoutSaver {
public:
    // Writes the layouts; `stillWanted` says whether the write may still replace the file.
    using Writer = std::function<void(const app::ContextLayoutMap& layouts, const std::function<bool()>& stillWanted)>;
    struct Seams {
        Writer writer;
        // Milliseconds; GetTickCount64 when empty.
        std::function<uint64_t()> clock;
        // Called under the saver's lock whenever the thread goes to sleep: with the due time while
        // work is pending, 0 while there is none.
        std::function<void(uint64_t due)> waiting;
    };

    // The process's saver, writing the layout cache file (ContextLayoutCachePath) for this build.
    static CtxLayoutSaver& Instance();

    explicit CtxLayoutSaver(Seams seams);
    // Stops the thread once pending work is written.
    ~CtxLayoutSaver();
    CtxLayoutSaver(const CtxLayoutSaver&) = delete;
    CtxLayoutSaver& operator=(const CtxLayoutSaver&) = delete;

    // Replaces the pending layouts and makes them due 1500 ms from now; starts the thread on first use.
    void Enqueue(uint32_t generation, app::ContextLayoutMap layouts);
    // Throws pending work away; a write under way finds its cancel check false.
    void Discard();
    // Makes the thread look at the clock again (for a clock that is not the system's).
    void Wake();

private:
    void Run();

    Seams seams_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    app::ContextLayoutMap pending_;
    uint32_t pendingGeneration_ = 0;
    bool dirty_ = false;
    bool stop_ = false;
    uint64_t due_ = 0;
    uint32_t epoch_ = 0;
};

}  // namespace quorl
