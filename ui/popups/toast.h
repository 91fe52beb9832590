#pragma once

// The in-window toast of a main window: a card drawn into the window's own frame near its bottom edge,
// over everything else, with a title, an optional message, a close button and, in the one-line action
// layout, up to two buttons that post a window message. It is no window: the window procedure offers it
// every message before its own handling, the frame drawing calls Draw after everything else, and one
// window timer (kTimerId) on the owning window counts its life and drives its entrance.
//
// The life runs only while the pointer is off the card; a warning or an error toast has none and stays
// until it is closed. Everything runs on the owning window's UI thread.

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/graphics/card_colors.h"
#include "ui/fluent/painter.h"

namespace quorl::ui {

class Compositor;
struct Theme;

struct ToastAction {
    std::wstring label;
    // Posted to the window, with wParam and lParam 0, when the action is clicked; 0 posts nothing.
    uint32_t messageId = 0;
};

class Toast {
public:
    static constexpr UINT_PTR kTimerId = 0x51554F54;
    static constexpr uint64_t kLifetimeMs = 6000;
    static constexpr uint32_t kMinimumActionLifeMs = 1500;
    static constexpr uint64_t kEntranceMs = 180;
    static constexpr std::size_t kMaxActions = 2;

    // A plain notice. A warning gets the warning icon and does not expire; a non-zero commandId is
    // posted to the window when the card is clicked. Replaces whatever was shown and restarts the life
    // and the entrance.
    void Show(HWND window, std::wstring titleText, std::wstring messageText, bool warning, int32_t command);
    // A plain notice with the error icon and a red border; it does not expire.
    void ShowError(HWND window, std::wstring titleText, std::wstring messageText);
    // The one-line action layout with a glyph (icon 1 to 4, see IconGlyph), up to two actions (later
    // ones are dropped), a hint in a chip after them and a life of at least kMinimumActionLifeMs.
    void ShowActions(HWND window, int32_t iconKind, std::wstring titleText, std::wstring messageText,
                     std::vector<ToastAction> shownActions, std::wstring hintText, uint32_t durationMs);
    void Hide(HWND window);

    // The toast's share of the window's messages: its timer, Esc and the mouse over its card. True when
    // it consumed the message, which the window procedure then answers with 0.
    bool HandleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // HandleMouse at the GetTickCount64 time `now`.
    bool HandleMouseAt(HWND window, UINT message, WPARAM wParam, LPARAM lParam, uint64_t now);

    // Draws the toast into the frame being drawn on the compositor's device context (between the
    // frame's BeginDraw and EndDraw); nothing while it is hidden.
    void Draw(Compositor& compositor, const Theme& theme, float scale, bool highContrast);
    // Draw at the time `now` with the pointer at the client point `pointer` ((-1, -1) when unknown).
    void DrawAt(Compositor& compositor, const Theme& theme, float scale, bool highContrast, uint64_t now,
                POINT pointer);

    // A click on action `index`: posts its message when it has one and hides the toast. False when the
    // toast is hidden or has no such action.
    bool ClickAction(HWND window, std::size_t index);
    // Shown, and a click on its card or on one of its actions posts `posted` (never 0).
    bool PostsMessage(uint32_t posted) const;

    // The code point of the action layout's glyph for an icon kind.
    static const wchar_t* IconGlyph(int32_t iconKind);

    fluent::Painter painter;
    std::wstring title;
    std::wstring message;
    int32_t commandId = 0;
    D2D1_RECT_F cardRect{};
    D2D1_RECT_F closeRect{};
    uint64_t shownAt = 0;
    uint64_t lastTick = 0;
    uint64_t remaining = 0;
    bool visible = false;
    bool hovered = false;
    bool closePressed = false;
    bool pressed = false;
    bool sticky = false;
    int32_t status = 0;  // 0 information, 2 warning, 3 error
    bool actionLayout = false;
    int32_t icon = 0;
    std::wstring hint;
    std::vector<ToastAction> actions;
    std::vector<D2D1_RECT_F> actionRects;
    int32_t pressedAction = -1;
    uint64_t lifetime = kLifetimeMs;

private:
    bool OnTimer(HWND window, uint64_t now);
    // Whether the window holds the mouse for a drag of its own (a marquee, a splitter), which the
    // toast must not take the moves and the release of.
    bool WindowDragHoldsPointer(HWND window) const;
    void DrawPlain(Compositor& compositor, const CardColors& colours, float entrance, POINT pointer);
    void DrawActionBar(Compositor& compositor, const CardColors& colours, float entrance, POINT pointer);
    void DrawCloseButton(const CardColors& colours, float cy, POINT pointer);
};

// A one-line layout of a card text: no word wrapping, leading alignment, vertically centred in the
// maximum height, weight 600 when bold, cut by character with an ellipsis sign. Null without a factory
// or format or when it cannot be made.
Microsoft::WRL::ComPtr<IDWriteTextLayout> CreateCardTextLayout(std::wstring_view text, Compositor& compositor,
                                                              IDWriteTextFormat* format, float maxWidth,
                                                              float maxHeight, bool bold);
// The layout's width with trailing white space, rounded up; 0 for null or when it cannot be measured.
float TextLayoutWidth(IDWriteTextLayout* layout);

}  // namespace quorl::ui
