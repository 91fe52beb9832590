/*
 * Turns a window handle into a callback that moves a task's result to the heap and posts it there
 * from any thread.
 */
#include "app/commands/settings_completion.h"

#include <memory>
#include <utility>

#include "app/window/app_messages.h"
#include "common/owned_payload.h"

namespace quorl {

std::function<void(app::SettingsTaskResult)> SettingsCompletion(HWND window) {
    return [window](app::SettingsTaskResult result) {
        PostOwnedPayload(window, AppMessage::SettingsTaskDone, std::make_unique<app::SettingsTaskResult>(std::move(result)));
    };
}

}  // namespace quorl
