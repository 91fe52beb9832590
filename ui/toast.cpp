/*
 * Fills and clears the toast record, and asks the owner window to repaint after each change made
 * here. ShowActions overwrites the fields in place, so nothing queues behind a toast on show;
 * ClickAction later works from the stored actions and owner.
 */
#include "ui/toast.h"

#include <algorithm>
#include <utility>

namespace quorl::ui {

void Toast::ShowActions(HWND owner_window, int32_t icon_kind, std::wstring title_text, std::wstring message_text,
                        std::vector<ToastAction> shown_actions, std::wstring extra, uint32_t duration_ms,
                        uint64_t now) {
    if (shown_actions.size() > kMaxActions) shown_actions.resize(kMaxActions);
    owner = owner_window;
    iconKind = icon_kind;
    title = std::move(title_text);
    message = std::move(message_text);
    actions = std::move(shown_actions);
    extraText = std::move(extra);
    durationMs = std::max(duration_ms, kMinimumDurationMs);
    shownTick = now;
    visible = true;
    if (owner != nullptr) InvalidateRect(owner, nullptr, FALSE);
}

bool Toast::ClickAction(size_t index) {
    if (!visible || index >= actions.size()) return false;
    const UINT posted = actions[index].message;
    // Hidden before the post, so a second click on the same toast returns false and cannot post
    // twice.
    visible = false;
    if (posted != 0 && owner != nullptr) PostMessageW(owner, posted, 0, 0);
    if (owner != nullptr) InvalidateRect(owner, nullptr, FALSE);
    return true;
}

bool Toast::PostsMessage(UINT posted) const {
    return visible && posted != 0 &&
           std::any_of(actions.begin(), actions.end(), [&](const ToastAction& action) { return action.message == posted; });
}

}  // namespace quorl::ui
