// Where the progress window's caption boxes and footer buttons lie, and which one a point hits.

#include "ui/popups/operation_window.h"

#include <algorithm>

namespace quorl::ui {
namespace {


// Places the caption boxes and footer buttons in client pixels and maps a point back to an element
// code. The layout works leftwards from cancel at the right margin, with details set apart at the
// left, and the hit test then checks those rectangles against the shown and enabled flags. Right
// and bottom edges are exclusive, so a point on the border between minimise and close belongs to
// close.
bool Inside(const D2D1_RECT_F& rect, float x, float y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// A button of the footer row whose right edge is given.
D2D1_RECT_F EndingAt(float right, float width, float top, float bottom) {
    return D2D1_RECT_F{right - width, top, right, bottom};
}

}  // namespace

// Layout and Paint both ask here, so the details button is measured with the glyph it is drawn
// with.
const wchar_t* OperationDetailsChevron(const OperationButtons& buttons) {
    return buttons.expanded ? L"\uE70E" : L"\uE70D";
}

OperationButtonRects LayoutOperationButtons(const OperationButtons& buttons, fluent::Painter& painter, float width,
                                            float height, float scale) {
    OperationButtonRects rects;
    rects.minimize = D2D1_RECT_F{width - 80 * scale, 0, width - 40 * scale, 36 * scale};
    rects.close = D2D1_RECT_F{width - 40 * scale, 0, width, 36 * scale};

    const float row = painter.TextRowHeight();
    const float band = 52 * scale;
    // Centres the row in the footer band: height 268 with a row of 32 at scale 1 gives top 226 and
    // bottom 258.
    const float top = height - band + (band - row) / 2;
    const float bottom = top + row;
    const float gap = 8 * scale;

    rects.cancel = EndingAt(width - 20 * scale, painter.MeasureButtonWidth(buttons.cancel, {}, false), top, bottom);
    // Pause and skip take the same place beside cancel, so they must not be shown together.
    rects.pause = EndingAt(rects.cancel.left - gap, painter.MeasureButtonWidth(buttons.pause, {}, false), top, bottom);
    rects.skip = EndingAt(rects.cancel.left - gap, painter.MeasureButtonWidth(buttons.skip, {}, false), top, bottom);
    const float retryWidth = std::max(painter.MeasureButtonWidth(buttons.retrySizing, kOperationPermissionGlyph, false),
                                      painter.MeasureButtonWidth(buttons.retry, kOperationPermissionGlyph, false));
    // Without skip, retry moves up beside cancel. With cancel starting at 340, a gap of 8 and skip
    // 80 wide, retry ends at 244 with skip and at 332 without.
    const float retryRight = (buttons.skipShown ? rects.skip.left : rects.cancel.left) - gap;
    rects.retry = EndingAt(retryRight, retryWidth, top, bottom);

    const wchar_t* chevron = OperationDetailsChevron(buttons);
    const float detailsLeft = 20 * scale;
    rects.details = D2D1_RECT_F{detailsLeft, top, detailsLeft + painter.MeasureButtonWidth(buttons.details, chevron, false),
                                bottom};
    return rects;
}

int32_t HitTestOperationButtons(const OperationButtonRects& rects, const OperationButtons& buttons, float x, float y) {
    if (Inside(rects.close, x, y)) return kOperationClose;
    if (Inside(rects.minimize, x, y)) return kOperationMinimize;
    // Hidden buttons still have rectangles that can overlap shown ones, so the flags must be
    // tested along with the position.
    if (buttons.retryShown && buttons.retryEnabled && Inside(rects.retry, x, y)) return kOperationRetry;
    if (buttons.skipShown && buttons.retryEnabled && Inside(rects.skip, x, y)) return kOperationSkip;
    if (buttons.pauseShown && Inside(rects.pause, x, y)) return kOperationPause;
    if (Inside(rects.cancel, x, y)) return kOperationCancel;
    if (buttons.detailsShown && Inside(rects.details, x, y)) return kOperationDetails;
    return kOperationNone;
}

}  // namespace quorl::ui
