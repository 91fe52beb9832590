/*
 * Divides the bar into its parts from both ends inward, with scope on the left and clear, options
 * and mode from the right, and gives the edit area what remains.
 */
#include "ui/address_bar_layout.h"

namespace quorl::ui {
namespace {

// A part from `left` to `right` on the button rows; zero when it has no width.
D2D1_RECT_F Part(float left, float right, float top, float bottom) {
    // The negated test also turns NaN edges into a zero part.
    if (!(left < right)) return D2D1_RECT_F{};
    return D2D1_RECT_F{left, top, right, bottom};
}

}  // namespace

AddressBarLayout LayoutAddressBar(const D2D1_RECT_F& rect, float scale) {
    // The thresholds below apply to the unscaled width, so 600 px at scale 2 gets the layout of
    // 300 px at scale 1.
    const float s = scale > 0.0f ? scale : 1.0f;
    const float w = (rect.right - rect.left) / s;
    const float button = w < 140.0f ? 14.0f : 24.0f;
    const float top = rect.top + 3.0f * s;
    const float bottom = rect.bottom - 3.0f * s;

    AddressBarLayout out;
    const float scopeWidth = w >= 340.0f ? 104.0f : w >= 280.0f ? 88.0f : w >= 200.0f ? 28.0f : 0.0f;
    const float scopeLeft = rect.left + 4.0f * s;
    out.scope = Part(scopeLeft, scopeLeft + scopeWidth * s, top, bottom);

    const float clearRight = rect.right - 4.0f * s;
    const float clearLeft = clearRight - (w >= 140.0f ? button * s : 0.0f);
    out.clear = Part(clearLeft, clearRight, top, bottom);
    const float optionsLeft = clearLeft - (w >= 260.0f ? button * s : 0.0f);
    out.options = Part(optionsLeft, clearLeft, top, bottom);
    const float modeRight = optionsLeft - 2.0f * s;
    const float modeWidth = w >= 400.0f ? 92.0f : w >= 140.0f ? 26.0f : 12.0f;
    out.mode = Part(modeRight - modeWidth * s, modeRight, top, bottom);

    // A 300 px bar from x = 0 at scale 1 has scope at 4 to 92, clear at 272 to 296, options at 248
    // to 272 and mode at 220 to 246, which leaves 98 to 216 for the edit.
    const float editLeft = scopeLeft + scopeWidth * s + (scopeWidth > 0.0f ? 6.0f * s : 0.0f);
    const float editRight = modeRight - modeWidth * s - 4.0f * s;
    out.edit = Part(editLeft, editRight, rect.top + 2.0f * s, rect.bottom - 2.0f * s);
    out.scope_label = w >= 280.0f;
    out.mode_label = w >= 400.0f;
    return out;
}

}  // namespace quorl::ui
