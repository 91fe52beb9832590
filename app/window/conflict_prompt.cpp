#include "app/window/conflict_prompt.h"

#include <windows.h>

#include <unordered_set>

#include "app/window/app_state.h"
#include "ops/ops_manager.h"
#include "ui/popups/conflict_window.h"

namespace quorl {

namespace {

// The managers whose question is on screen now; one manager serves every window of the process.
std::unordered_set<const ops::OpsManager*>& ManagersAsking() {
    static std::unordered_set<const ops::OpsManager*> asking;
    return asking;
}

class AskingScope {
public:
    explicit AskingScope(const ops::OpsManager& manager) : manager_(manager) { ManagersAsking().insert(&manager_); }
    ~AskingScope() { ManagersAsking().erase(&manager_); }
    AskingScope(const AskingScope&) = delete;
    AskingScope& operator=(const AskingScope&) = delete;

private:
    const ops::OpsManager& manager_;
};

}  // namespace

bool AskPendingConflict(AppState& state) {
    if (state.hwnd == nullptr || state.ops.ownerWindow.load() != state.hwnd) return false;
    if (ManagersAsking().contains(&state.ops)) return false;
    const auto [prompt, present] = state.ops.GetPendingPrompt();
    if (!present || prompt.promptId == state.operationResult.lastPromptId) return false;
    state.operationResult.lastPromptId = prompt.promptId;
    ui::ConflictChoice answer;
    {
        const AskingScope asking(state.ops);
        const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, 1.0f};
        answer = ui::ShowConflictDialog(state.hwnd, prompt, state.dark, accent);
    }
    // An answer to a question that was withdrawn meanwhile (the copy was cancelled) is ignored.
    state.ops.AnswerPrompt(prompt.promptId, answer.choice, answer.applyToAll);
    return true;
}

}  // namespace quorl
