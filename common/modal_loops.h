#pragma once

// The modal loops (popup menu, dialogs, pickers) running over each window. Those loops dispatch the
// thread's messages, so a request that closes or destroys their owner would pull the window and its state
// out from under the loop; while any loop runs over a window, such a request waits and is posted again
// once the outermost loop has returned.

#include <windows.h>

namespace quorl::ui {

// Held by a modal loop for as long as it runs over `owner` (nothing for a null owner).
class ModalLoopScope {
public:
    explicit ModalLoopScope(HWND owner);
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;

private:
    HWND owner_ = nullptr;
};

// The number of modal loops running over the window.
int ModalLoopDepth(HWND window);

// When a modal loop runs over `window`, keeps the message to be posted to it again after the outermost
// loop returned and answers true: the caller then does nothing now. False (nothing kept) otherwise.
bool DeferWhileModal(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quorl::ui
