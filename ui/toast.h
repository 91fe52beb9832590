#pragma once

// The in-window toast of a main window: what it shows (icon, title, message, up to two actions, an
// extra text such as a key hint) and for how long, and the message each action posts to its owner
// window. The toast's drawing and mouse hit testing build on this record.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

struct ToastAction {
    std::wstring label;
    // Posted to the owner window without parameters when the action is clicked; 0 only dismisses.
    UINT message = 0;
};

class Toast {
public:
    static constexpr uint32_t kDefaultDurationMs = 6000;
    static constexpr uint32_t kMinimumDurationMs = 1500;
    static constexpr size_t kMaxActions = 2;

    // Shows the toast on `owner` from `now` (GetTickCount64) on, replacing what it showed. Icon
    // kinds 1 to 4 select the glyph the drawing shows (kind 3 is U+E7C4). Actions past the second
    // are dropped and a duration under the minimum is raised to it.
    void ShowActions(HWND owner, int32_t icon_kind, std::wstring title, std::wstring message,
                     std::vector<ToastAction> actions, std::wstring extra_text, uint32_t duration_ms, uint64_t now);

    // A click on an action: posts its message to the owner window (none for a dismiss-only action)
    // and hides the toast. False when the toast is hidden or has no such action.
    bool ClickAction(size_t index);
    void Hide() { visible = false; }

    // Shown and not yet expired at `now`.
    bool IsShownAt(uint64_t now) const { return visible && now - shownTick < durationMs; }
    // True when one of the shown actions posts `message`.
    bool PostsMessage(UINT message) const;

    bool visible = false;
    HWND owner = nullptr;
    int32_t iconKind = 0;
    std::wstring title;
    std::wstring message;
    std::vector<ToastAction> actions;
    std::wstring extraText;
    uint32_t durationMs = kDefaultDurationMs;
    uint64_t shownTick = 0;
};

}  // namespace quorl::ui
