#pragma once

// The per-window file tools: the metadata comparison of the staging tray and the text compare
// window.

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/owned_window.h"

namespace quorl::app {

class TrayCompareMetadata {
public:
    TrayCompareMetadata() = default;
    // Stops the job: stop and cancel flags, a directory read in progress cancelled, the thread
    // woken and joined.
    ~TrayCompareMetadata();
    TrayCompareMetadata(const TrayCompareMetadata&) = delete;
    TrayCompareMetadata& operator=(const TrayCompareMetadata&) = delete;

    std::atomic<bool> stop{false};
    std::atomic<bool> cancelJob{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread job;
};

}  // namespace quorl::app

namespace quorl::diff {

class TextDiffWindow {
public:
    TextDiffWindow() = default;
    // The worker goes first: it posts to the window.
    ~TextDiffWindow();
    TextDiffWindow(const TextDiffWindow&) = delete;
    TextDiffWindow& operator=(const TextDiffWindow&) = delete;

    std::atomic<bool> stop{false};
    std::thread worker;
    ui::OwnedWindow window;
};

}  // namespace quorl::diff
