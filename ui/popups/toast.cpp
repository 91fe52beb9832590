// The toast's notices, its timer, its mouse and key handling, and its two card layouts.

#include "ui/popups/toast.h"

#include <d2d1helper.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/graphics/compositor.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Shows one notice at a time as a card near the bottom of a window: a plain card at the lower
// right, or a centred bar with actions. The Show methods replace the notice's state and start a
// timer; HandleMouse takes the window's timer, key and mouse messages, counts the lifetime down
// and turns clicks into posted messages. Drawing computes the rectangles of the card, its close
// button and its actions, and mouse handling tests against those of the last frame. A notice
// therefore has to be drawn before it can be clicked.
constexpr UINT kEntranceTimerMs = 16;
// The action bar shows its remaining time and is redrawn at each tick, so it ticks faster. The
// plain card shows no progress, and its period only limits how late it disappears.
constexpr UINT kActionTimerMs = 100;
constexpr UINT kPlainTimerMs = 200;

// Left and top inclusive, right and bottom exclusive.
bool ToastContains(const D2D1_RECT_F& rect, float x, float y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}
bool ToastContains(const D2D1_RECT_F& rect, POINT point) {
    return ToastContains(rect, static_cast<float>(point.x), static_cast<float>(point.y));
}

void Invalidate(HWND window) {
    // A null window is skipped because InvalidateRect would take it to mean all windows.
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

// Draws a layout at (x, y), clipped to its box. The explicit clip also holds where the text engine
// neither trims the lines that overflow the box nor honours the clip option (Wine), so that a long
// message never runs out of the card.
void DrawLayout(ID2D1DeviceContext* dc, fluent::Painter& painter, IDWriteTextLayout* layout, float x, float y,
                float width, float height, const D2D1_COLOR_F& colour) {
    // Written as a negated comparison so that a width or height that is not a number is refused as
    // well.
    if (dc == nullptr || layout == nullptr || !(width > 0) || !(height > 0)) return;
    // The box given here replaces the one the layout was made with. A text measured at full width
    // and then given less room is trimmed to its ellipsis by this call.
    layout->SetMaxWidth(width);
    layout->SetMaxHeight(height);
    ID2D1SolidColorBrush* brush = painter.SharedBrush(colour);
    if (brush == nullptr) return;
    dc->PushAxisAlignedClip(D2D1::RectF(x, y, x + width, y + height), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    dc->DrawTextLayout(D2D1::Point2F(x, y), layout, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    dc->PopAxisAlignedClip();
}

D2D1_COLOR_F WithAlpha(D2D1_COLOR_F colour, float alpha) {
    colour.a = alpha;
    return colour;
}

}  // namespace

// Makes a single line of text, centred vertically, that ends in an ellipsis once its box is too
// narrow. Callers measure it with TextLayoutWidth and set the final box in DrawLayout. The result
// is null without a factory or format or when creation fails, and both of those helpers accept
// null.
ComPtr<IDWriteTextLayout> CreateCardTextLayout(std::wstring_view text, Compositor& compositor,
                                               IDWriteTextFormat* format, float maxWidth, float maxHeight,
                                               bool bold) {
    ComPtr<IDWriteTextLayout> layout;
    if (!compositor.dwriteFactory || format == nullptr) return layout;
    if (FAILED(compositor.dwriteFactory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format,
                                                          std::max(maxWidth, 1.0f), std::max(maxHeight, 1.0f),
                                                          &layout)) ||
        !layout) {
        return nullptr;
    }
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    if (bold) layout->SetFontWeight(static_cast<DWRITE_FONT_WEIGHT>(600), {0, static_cast<UINT32>(text.size())});
    ComPtr<IDWriteInlineObject> ellipsis;
    compositor.dwriteFactory->CreateEllipsisTrimmingSign(layout.Get(), &ellipsis);
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    layout->SetTrimming(&trimming, ellipsis.Get());
    return layout;
}

float TextLayoutWidth(IDWriteTextLayout* layout) {
    if (layout == nullptr) return 0;
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return 0;
    // Rounded up so that a box of this width is never narrower than its text: 41.2 becomes 42. A
    // missing layout measures 0 and so takes no room in the bar.
    return std::ceil(metrics.widthIncludingTrailingWhitespace);
}

const wchar_t* Toast::IconGlyph(int32_t iconKind) {
    switch (iconKind) {
        case 1:
            return L"\xE8A7";
        case 2:
            return L"\xE7A7";
        case 3:
            return L"\xE7C4";
        case 4:
            return L"\xEA80";
        // Any kind outside 1 to 4, such as 0, gets this glyph.
        default:
            return L"\xE8B7";
    }
}

// Replaces whatever notice was showing, without a queue: the texts, actions, press state and
// countdown all start over. A warning is sticky, so it stays until it is dismissed or replaced.
// ShowError and ShowActions call this first and then change what differs.
void Toast::Show(HWND window, std::wstring titleText, std::wstring messageText, bool warning, int32_t command) {
    title = std::move(titleText);
    message = std::move(messageText);
    sticky = warning;
    status = warning ? 2 : 0;
    actionLayout = false;
    actions.clear();
    actionRects.clear();
    hint.clear();
    pressedAction = -1;
    commandId = command;
    lifetime = kLifetimeMs;
    visible = true;
    hovered = false;
    closePressed = false;
    pressed = false;
    remaining = kLifetimeMs;
    // One clock reading starts both times. shownAt stays fixed for the entrance, while lastTick
    // moves on with the countdown and with hover changes.
    lastTick = shownAt = GetTickCount64();
    // Without a window there is nothing to time or repaint; a timer without one would be the thread's.
    if (window != nullptr) SetTimer(window, kTimerId, kEntranceTimerMs, nullptr);
    Invalidate(window);
}

void Toast::ShowError(HWND window, std::wstring titleText, std::wstring messageText) {
    // Passing true makes the notice sticky, and command 0 means that a click on its body does
    // nothing.
    Show(window, std::move(titleText), std::move(messageText), true, 0);
    // Set after Show, which has just stored the warning status 2. Status 3 also gives the card its
    // outline in DrawPlain.
    status = 3;
}

void Toast::ShowActions(HWND window, int32_t iconKind, std::wstring titleText, std::wstring messageText,
                        std::vector<ToastAction> shownActions, std::wstring hintText, uint32_t durationMs) {
    // Show has to come first, because it clears the actions, the hint and the layout flag that are
    // set below.
    Show(window, std::move(titleText), std::move(messageText), false, 0);
    // Actions beyond the limit are dropped from the end, so the first one, which is drawn as the
    // main action, is kept.
    if (shownActions.size() > kMaxActions) shownActions.resize(kMaxActions);
    actionLayout = true;
    icon = iconKind;
    actions = std::move(shownActions);
    // An empty rectangle contains no point, as its right and bottom edges are exclusive, so no
    // action can be hit before the first frame has placed it.
    actionRects.assign(actions.size(), D2D1_RECT_F{});
    hint = std::move(hintText);
    // Both values start equal, so the countdown bar begins full. Durations that are too short are
    // raised to the minimum.
    remaining = lifetime = std::max(durationMs, kMinimumActionLifeMs);
}

void Toast::Hide(HWND window) {
    // The texts and rectangles stay as they were; this flag alone keeps the drawing and the mouse
    // handling away from them.
    visible = false;
    hovered = false;
    closePressed = false;
    pressed = false;
    pressedAction = -1;
    if (window != nullptr) KillTimer(window, kTimerId);
    Invalidate(window);
}

bool Toast::ClickAction(HWND window, std::size_t index) {
    if (!visible || index >= actions.size()) return false;
    const uint32_t posted = actions[index].messageId;
    // Posted rather than sent, so the receiver runs from the message loop after the card has been
    // hidden. An action with message id 0 only closes the notice.
    if (posted != 0 && window != nullptr) PostMessageW(window, posted, 0, 0);
    Hide(window);
    return true;
}

bool Toast::PostsMessage(uint32_t posted) const {
    // Id 0 stands for no message, so it must not match an action or command that has none.
    if (!visible || posted == 0) return false;
    if (commandId != 0 && static_cast<uint32_t>(commandId) == posted) return true;
    return std::any_of(actions.begin(), actions.end(),
                       [&](const ToastAction& action) { return action.messageId == posted; });
}

bool Toast::OnTimer(HWND window, uint64_t now) {
    if (!sticky && !hovered) {
        // A clock value before lastTick counts as no time, where the unsigned subtraction would
        // give a huge one. With 150 ms remaining, a tick after 100 ms leaves 50, and the next one
        // after 100 ms reaches 0 and hides the card.
        const uint64_t elapsed = now > lastTick ? now - lastTick : 0;
        remaining = elapsed >= remaining ? 0 : remaining - elapsed;
        if (remaining == 0) {
            Hide(window);
            return true;
        }
    }
    // Every change of `hovered` also moves lastTick, so the time spent on the card is never counted.
    lastTick = now;
    // Once the entrance is over, a sticky card has nothing left to animate or count, so its timer
    // stops. The others change to the slower period under the same timer id.
    if (now - std::min(now, shownAt) >= kEntranceMs && window != nullptr) {
        if (sticky) {
            KillTimer(window, kTimerId);
        } else {
            SetTimer(window, kTimerId, actionLayout ? kActionTimerMs : kPlainTimerMs, nullptr);
        }
    }
    Invalidate(window);
    return true;
}

bool Toast::WindowDragHoldsPointer(HWND window) const {
    // The toast captures the same window during its own press, so the capture alone cannot tell
    // the two apart. The pressed flag does: a capture without it belongs to the window's drag.
    return !pressed && window != nullptr && GetCapture() == window;
}

bool Toast::HandleMouse(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return HandleMouseAt(window, msg, wParam, lParam, GetTickCount64());
}

// Returns true for messages the toast has used up and false for those the window should still
// handle. The time is a parameter, so the countdown follows the caller's clock.
bool Toast::HandleMouseAt(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, uint64_t now) {
    // Handled ahead of the visibility check, so the timer is stopped whatever state the notice is
    // in.
    if (msg == WM_DESTROY) {
        if (window != nullptr) KillTimer(window, kTimerId);
        return false;
    }
    if (!visible) return false;
    const float x = static_cast<float>(GET_X_LPARAM(lParam));
    const float y = static_cast<float>(GET_Y_LPARAM(lParam));
    switch (msg) {
        case WM_TIMER:
            return wParam == kTimerId && OnTimer(window, now);
        case WM_KEYDOWN:
            if (wParam != VK_ESCAPE) return false;
            Hide(window);
            return true;
        case WM_MOUSEMOVE: {
            // A marquee or another drag of the window passing over the card keeps its moves.
            if (WindowDragHoldsPointer(window)) return false;
            const bool inside = ToastContains(cardRect, x, y);
            // Entering the card freezes the countdown at its value from the last tick. Moving
            // lastTick on leaving lets the count continue from there.
            if (inside != hovered) {
                hovered = inside;
                lastTick = now;
                Invalidate(window);
            }
            if (hovered && window != nullptr) {
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof(track);
                // The request for WM_MOUSELEAVE is used up once the message is sent, so it is
                // renewed on moves over the card. It catches a pointer that goes straight from the
                // card out of the window, with no further move to report.
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = window;
                TrackMouseEvent(&track);
                // The close button's highlight follows the pointer.
                Invalidate(window);
            }
            // During a press that began on the card, moves stay with the toast even when the
            // pointer has left it.
            return pressed || hovered;
        }
        case WM_MOUSELEAVE:
            hovered = false;
            lastTick = now;
            return false;
        case WM_LBUTTONDOWN: {
            if (!ToastContains(cardRect, x, y)) return false;
            pressed = true;
            closePressed = ToastContains(closeRect, x, y);
            pressedAction = -1;
            if (actionLayout) {
                for (std::size_t i = 0; i < actionRects.size(); ++i) {
                    if (ToastContains(actionRects[i], x, y)) pressedAction = static_cast<int32_t>(i);
                }
            }
            // With the mouse captured, the release arrives here even when it happens outside the
            // window.
            if (window != nullptr) SetCapture(window);
            Invalidate(window);
            return true;
        }
        case WM_LBUTTONUP: {
            // The release that ends the window's own drag must reach it, also over the card.
            if (WindowDragHoldsPointer(window)) return false;
            const bool inCard = ToastContains(cardRect, x, y);
            if (!pressed && !inCard) return false;
            // A click needs its press and its release on the same target. A press on the close
            // button released on the body matches neither test, so nothing is closed or posted.
            const bool close = closePressed && ToastContains(closeRect, x, y);
            const bool body = !actionLayout && pressed && !closePressed && inCard && commandId != 0;
            // The outcome is worked out and the index copied before the press state is cleared.
            // ReleaseCapture sends WM_CAPTURECHANGED at once, and the case for it below resets the
            // same fields.
            const int32_t p = pressedAction;
            pressed = false;
            closePressed = false;
            pressedAction = -1;
            if (window != nullptr && GetCapture() == window) ReleaseCapture();
            if (close) {
                Hide(window);
                return true;
            }
            if (body) {
                // The command is posted as a message number of its own, not as the parameter of a
                // WM_COMMAND.
                if (window != nullptr) PostMessageW(window, static_cast<UINT>(commandId), 0, 0);
                Hide(window);
                return true;
            }
            if (actionLayout && p >= 0 && static_cast<std::size_t>(p) < actions.size() &&
                static_cast<std::size_t>(p) < actionRects.size() && ToastContains(actionRects[p], x, y)) {
                ClickAction(window, static_cast<std::size_t>(p));
                return true;
            }
            Invalidate(window);
            // A release on the card is consumed even when it triggers nothing, so it does not act
            // on what lies beneath.
            return true;
        }
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            // These clicks have no effect on the card, but they are kept from the content under
            // it.
            return ToastContains(cardRect, x, y);
        case WM_CAPTURECHANGED:
            // Losing the capture cancels the press, so a later release cannot complete a click.
            // The window still gets the message for its own handling.
            pressed = false;
            closePressed = false;
            pressedAction = -1;
            return false;
        default:
            return false;
    }
}

void Toast::Draw(Compositor& compositor, const Theme& theme, float scale, bool highContrast) {
    if (!visible) return;
    POINT pointer{-1, -1};
    if (!GetCursorPos(&pointer) || compositor.hwnd == nullptr || !ScreenToClient(compositor.hwnd, &pointer)) {
        // When the pointer cannot be found, a point outside the client area stands in for it and
        // nothing is highlighted.
        pointer = POINT{-1, -1};
    }
    DrawAt(compositor, theme, scale, highContrast, GetTickCount64(), pointer);
}

// Draws one frame for a given time and pointer, which Draw takes from the system. The painter is
// attached and scaled before its frame begins, since the colours and sizes below depend on it.
void Toast::DrawAt(Compositor& compositor, const Theme& theme, float scale, bool highContrast, uint64_t now,
                   POINT pointer) {
    if (!visible) return;
    painter.Attach(&compositor);
    painter.SetScale(scale);
    if (!compositor.deviceContext || !compositor.dwriteFactory) return;
    if (!painter.BeginFrame(theme, highContrast)) return;
    const CardColors colours = MakeCardColors(theme, highContrast);
    const float s = painter.scale;
    // The card rises into place over the entrance, decelerating.
    const float age = static_cast<float>(now - std::min(now, shownAt));
    // Falls from 1 to 0 over the entrance, and the offset uses its square. At scale 1 a plain card
    // starts 12 pixels low and is 3 pixels low at half time, 12 times 0.25. High contrast skips
    // the movement.
    const float k = 1.0f - std::min(age / static_cast<float>(kEntranceMs), 1.0f);
    const float drop = highContrast ? 0.0f : (actionLayout ? 10.0f : 12.0f) * s * k * k;
    if (actionLayout) {
        DrawActionBar(compositor, colours, drop, pointer);
    } else {
        DrawPlain(compositor, colours, drop, pointer);
    }
}

void Toast::DrawCloseButton(const CardColors& colours, float cy, POINT pointer) {
    const float s = painter.scale;
    // Uses closeRect, so both layouts set it before calling this. The rectangle is 24 DIP square,
    // which makes a radius of 12 DIP a circle.
    if (closePressed || ToastContains(closeRect, pointer)) painter.FillRoundedRect(closeRect, 12 * s, colours.hoverFill);
    ID2D1DeviceContext* dc = painter.deviceContext;
    ID2D1SolidColorBrush* brush = painter.SharedBrush(colours.secondaryText);
    if (dc == nullptr || brush == nullptr) return;
    const float cx = (closeRect.left + closeRect.right) / 2;
    const float arm = 3.5f * s;
    dc->DrawLine({cx - arm, cy - arm}, {cx + arm, cy + arm}, brush, 1.2f * s, painter.strokeStyle.Get());
    dc->DrawLine({cx + arm, cy - arm}, {cx - arm, cy + arm}, brush, 1.2f * s, painter.strokeStyle.Get());
}

void Toast::DrawPlain(Compositor& compositor, const CardColors& colours, float entrance, POINT pointer) {
    const float s = painter.scale;
    const float W = static_cast<float>(compositor.width);
    const float H = static_cast<float>(compositor.height);
    // The card is 360 DIP wide, or as wide as the window allows with 16 DIP free on both sides. A
    // 300 pixel window at scale 1 gives 268; below 100 DIP nothing is drawn.
    const float cw = std::min(W - 32 * s, 360 * s);
    if (cw < 100 * s) return;
    ID2D1DeviceContext* dc = compositor.deviceContext.Get();
    // The 84 DIP are 46 before the text, for the icon, and 38 after it, for the close button.
    const float tw = std::max(cw - 84 * s, 40 * s);
    ComPtr<IDWriteTextLayout> titleLayout =
        CreateCardTextLayout(title, compositor, compositor.bodyFormat.Get(), tw, 22 * s, true);

    // At most two lines of the message; a longer one ends in an ellipsis after a whole word.
    ComPtr<IDWriteTextLayout> messageLayout;
    float mh2 = 0;
    // The generous height of 400 DIP lets the whole message be measured before it is cut to two
    // lines.
    if (!message.empty() && compositor.smallFormat &&
        SUCCEEDED(compositor.dwriteFactory->CreateTextLayout(message.data(), static_cast<UINT32>(message.size()),
                                                             compositor.smallFormat.Get(), tw, 400 * s,
                                                             &messageLayout)) &&
        messageLayout) {
        messageLayout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        messageLayout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        DWRITE_TEXT_METRICS metrics{};
        if (SUCCEEDED(messageLayout->GetMetrics(&metrics))) {
            const float mh = metrics.height;
            const uint32_t lines = metrics.lineCount;
            const float lineHeight = lines > 0 ? mh / static_cast<float>(lines) : 16 * s;
            mh2 = std::min(std::ceil(2 * lineHeight), mh);
            messageLayout->SetMaxHeight(mh2 + 0.5f);
            if (lines > 2) {
                ComPtr<IDWriteInlineObject> ellipsis;
                compositor.dwriteFactory->CreateEllipsisTrimmingSign(messageLayout.Get(), &ellipsis);
                const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_WORD, 0, 0};
                messageLayout->SetTrimming(&trimming, ellipsis.Get());
            }
        } else {
            // A message that cannot be measured is left out, and the card shrinks to its title.
            messageLayout.Reset();
        }
    }
    const float mb = mh2 > 0 ? mh2 + 2 * s : 0;

    // Padding, title, message and padding: with a 32 pixel message at scale 1 this is 12 + 22 + 34
    // + 12 = 80, and without a message 46.
    const float ch = std::round(12 * s + 22 * s + mb + 12 * s);
    const float right = std::round(W - 16 * s);
    const float left = right - cw;
    // The bottom edge rests 48 DIP above the window's. The entrance offset is part of the stored
    // rectangle, so the clickable area moves with the card.
    const float top = std::round(H - 48 * s + entrance - ch);
    cardRect = {left, top, right, top + ch};
    const bool highContrast = painter.highContrast;
    DrawElevatedCard(dc, cardRect, 10 * s, colours, s, highContrast);
    if (status == 3 && !highContrast) {
        const D2D1_COLOR_F error = WithAlpha(painter.InfoBarAccent(3), 0.55f);
        // The one pixel stroke is centred on its path, so moving the path in by half a pixel keeps
        // the outline inside the card. The radius shrinks by the same amount.
        painter.StrokeRoundedRect({left + 0.5f, top + 0.5f, right - 0.5f, top + ch - 0.5f}, 10 * s - 0.5f, error, 1);
    }
    // The middle of the title line, 12 DIP of padding plus half of its 22. The icon and the close
    // button are centred on it.
    const float cy = top + 23 * s;
    painter.DrawStatusIcon(status, {left + 14 * s, cy - 10 * s, left + 34 * s, cy + 10 * s}, colours.fill);
    DrawLayout(dc, painter, titleLayout.Get(), left + 46 * s, top + 12 * s, tw, 22 * s, colours.text);
    if (mh2 > 0) DrawLayout(dc, painter, messageLayout.Get(), left + 46 * s, top + 36 * s, tw, mh2 + 0.5f, colours.secondaryText);
    closeRect = {right - 32 * s, cy - 12 * s, right - 8 * s, cy + 12 * s};
    DrawCloseButton(colours, cy, pointer);
}

// Measures all the parts at full width first, drops or shortens what does not fit, then draws from
// left to right with x as the running position.
void Toast::DrawActionBar(Compositor& compositor, const CardColors& colours, float entrance, POINT pointer) {
    const float s = painter.scale;
    const float W = static_cast<float>(compositor.width);
    const float H = static_cast<float>(compositor.height);
    const float K = W - 32 * s;
    if (K < 160 * s) return;
    ID2D1DeviceContext* dc = compositor.deviceContext.Get();
    IDWriteTextFormat* body = compositor.bodyFormat.Get();

    ComPtr<IDWriteTextLayout> titleLayout = CreateCardTextLayout(title, compositor, body, K, 36 * s, true);
    ComPtr<IDWriteTextLayout> messageLayout;
    // The separating dot is part of the message's text, so it disappears together with the
    // message.
    if (!message.empty()) messageLayout = CreateCardTextLayout(L" \x00B7 " + message, compositor, body, K, 36 * s, false);
    std::vector<ComPtr<IDWriteTextLayout>> labels;
    std::vector<float> aw;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        labels.push_back(CreateCardTextLayout(actions[i].label, compositor, body, K, 36 * s, i == 0));
        aw.push_back(TextLayoutWidth(labels.back().Get()));
    }
    ComPtr<IDWriteTextLayout> hintLayout;
    if (!hint.empty()) hintLayout = CreateCardTextLayout(hint, compositor, compositor.smallFormat.Get(), K, 18 * s, true);

    float tw = TextLayoutWidth(titleLayout.Get());
    float mw = TextLayoutWidth(messageLayout.Get());
    // The 16 DIP are a gap of 6 before the hint's frame and 5 of padding on either side of its
    // text.
    float hw = hint.empty() ? 0 : TextLayoutWidth(hintLayout.Get()) + 16 * s;
    float A = 0;
    // A label has 8 DIP of padding on both sides, and neighbours are 2 DIP apart. Labels of 40 and
    // 50 pixels at scale 1 need 56 + 2 + 66 = 124.
    for (std::size_t i = 0; i < aw.size(); ++i) A += aw[i] + 16 * s + (i > 0 ? 2 * s : 0);
    const float sep = actions.empty() ? 0 : 15 * s;
    // Captures by reference, so each check below sees what the previous one removed. The fixed
    // parts are 39 DIP for the icon and 34 for the close button.
    auto total = [&] { return 39 * s + tw + mw + sep + A + hw + 34 * s; };
    // What does not fit goes in this order: the message, the hint, then the title down to 40 DIP.
    if (total() > K) mw = 0;
    if (total() > K) hw = 0;
    // With room for 400 pixels at scale 1, actions of 124 and a title of 250, the total is 39 +
    // 250 + 15 + 124 + 34 = 462, so the title is cut to 188.
    if (total() > K) tw = std::max(tw - (total() - K), 40 * s);
    const float width = std::min(total(), K);

    const float left = std::round((W - width) / 2);
    const float top = std::round(H - 48 * s - 36 * s + entrance);
    const float right = left + width;
    const float bottom = top + 36 * s;
    cardRect = {left, top, right, bottom};
    const float cy = top + 18 * s;
    const bool highContrast = painter.highContrast;
    DrawElevatedCard(dc, cardRect, 18 * s, colours, s, highContrast);
    painter.DrawIconGlyph(IconGlyph(icon), {left + 12 * s, cy - 10 * s, left + 32 * s, cy + 10 * s}, colours.accent);

    float x = left + 39 * s;
    DrawLayout(dc, painter, titleLayout.Get(), x, top, tw, 36 * s, colours.text);
    x += tw;
    if (mw > 0) {
        DrawLayout(dc, painter, messageLayout.Get(), x, top, mw, 36 * s, colours.secondaryText);
        x += mw;
    }
    if (!actions.empty()) {
        painter.FillRoundedRect({x + 10 * s, cy - 8 * s, x + 11 * s, cy + 8 * s}, 0, colours.divider);
        x += 15 * s;
    }
    // Keeps one rectangle per action at the same index, which is how HandleMouseAt gets from a hit
    // to the action to run.
    actionRects.resize(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i > 0) x += 2 * s;
        const D2D1_RECT_F rect{x, cy - 13 * s, x + aw[i] + 16 * s, cy + 13 * s};
        actionRects[i] = rect;
        // A pressed action stays highlighted while the pointer is dragged off it, although
        // releasing there does nothing.
        const bool hot = ToastContains(rect, pointer) || pressedAction == static_cast<int32_t>(i);
        // The first action has a tinted background even at rest, and hovering only strengthens it.
        // In high contrast it is filled on hover like the others.
        if (i == 0 && !highContrast) {
            D2D1_COLOR_F wash = colours.accentWash;
            if (hot) wash.a *= 1.8f;
            painter.FillRoundedRect(rect, 13 * s, wash);
        } else if (hot) {
            painter.FillRoundedRect(rect, 13 * s, colours.hoverFill);
        }
        // One pixel more than the measured width, so rounding does not trim a label that fits.
        DrawLayout(dc, painter, labels[i].Get(), x + 8 * s, top, aw[i] + 1, 36 * s,
                   i == 0 ? colours.accent : colours.secondaryText);
        x = rect.right;
    }
    if (hw > 0 && hintLayout) {
        x += 6 * s;
        const D2D1_COLOR_F outline = WithAlpha(colours.secondaryText, colours.secondaryText.a * 0.6f);
        painter.StrokeRoundedRect({x, cy - 9 * s, x + hw - 6 * s, cy + 9 * s}, 4 * s, outline, s);
        DrawLayout(dc, painter, hintLayout.Get(), x + 5 * s, cy - 9 * s, hw - 16 * s + 1, 18 * s, colours.secondaryText);
    }
    closeRect = {right - 30 * s, cy - 12 * s, right - 6 * s, cy + 12 * s};
    DrawCloseButton(colours, cy, pointer);

    // Shows the time left as a line along the bottom that shrinks towards the left. With 2000 of
    // 8000 ms left on a card 427 pixels wide at scale 1, it is (427 - 27) * 0.25 = 100 pixels
    // long. The inset keeps it clear of the rounded ends, and the lifetime check avoids a division
    // by zero.
    if (!highContrast && lifetime > 0) {
        const float f = std::clamp(static_cast<float>(remaining) / static_cast<float>(lifetime), 0.0f, 1.0f);
        const float inset = 13.5f * s;
        const float bar = (width - 27 * s) * f;
        if (bar > 0) {
            painter.FillRoundedRect({left + inset, bottom - 2.5f * s, left + inset + bar, bottom - s}, 0.75f * s,
                                    colours.themeAccent);
        }
    }
}

}  // namespace quorl::ui
