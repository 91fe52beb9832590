#pragma once

// Applies settings and runs the settings tasks. Built idle; the settings window puts it to work.

#include <memory>
#include <mutex>
#include <string>

namespace quorl::app {

class SettingsController {
public:
    // Shared with the settings tasks running on other threads, so it outlives the controller
    // while one of them still holds it.
    struct TaskState {
        std::mutex lock;
        std::wstring text;
    };

    SettingsController() : taskState(std::make_shared<TaskState>()) {}
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    std::shared_ptr<TaskState> taskState;
    // Status of the global search shortcut registration; empty while it is fine.
    std::wstring shortcutStatusText;
};

}  // namespace quorl::app
