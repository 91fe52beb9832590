/*
 * Converts between caret positions and layout coordinates of drawn text and keeps a caret scrolled
 * into view. EditCaretPlaceAt supplies the x that EditScrollOffsetFor can take as caretX. The
 * functions hold no state, and a null layout or failed query yields a fallback value.
 */
#include "ui/edit_layout_hit.h"

#include "ui/text_hit_test.h"

#include <algorithm>

namespace quorl::ui {

EditCaretPlace EditCaretPlaceAt(IDWriteTextLayout* layout, int32_t position, int32_t textLength) {
    EditCaretPlace place;
    if (!layout || textLength <= 0) return place;
    const bool atEnd = position >= textLength;
    // The end has no unit of its own: with textLength 5, position 5 asks for the trailing edge of
    // unit 4.
    const uint32_t unit = static_cast<uint32_t>(atEnd ? textLength - 1 : std::max(position, 0));
    float x = 0;
    float y = 0;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (FAILED(LayoutHitTestPosition(layout, unit, atEnd, &x, &y, &metrics))) return place;
    place.x = x;
    place.top = metrics.top;
    place.height = metrics.height;
    return place;
}

float EditCaretX(IDWriteTextLayout* layout, int32_t position, int32_t textLength) {
    return EditCaretPlaceAt(layout, position, textLength).x;
}

int32_t EditPositionHitTest(IDWriteTextLayout* layout, float x, float y, int32_t textLength) {
    if (textLength < 1) return 0;
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (!layout || FAILED(LayoutHitTestPoint(layout, x, y, &trailing, &inside, &metrics))) return textLength;
    // A hit cluster may span several units: a trailing hit at 3 with length 2 gives 5, never the
    // middle of the cluster.
    const int64_t position = static_cast<int64_t>(metrics.textPosition) + (trailing ? metrics.length : 0);
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, textLength));
}

int32_t EditCharacterHitTest(IDWriteTextLayout* layout, float x, float y, int32_t textLength) {
    if (textLength < 1) return 0;
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (!layout || FAILED(LayoutHitTestPoint(layout, x, y, &trailing, &inside, &metrics))) return textLength - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(metrics.textPosition, 0, textLength - 1));
}

float EditScrollOffsetFor(float storedOffset, IDWriteTextLayout* layout, float caretX, int clientWidth) {
    float offset = std::max(storedOffset, 0.0f);
    const float available = static_cast<float>(std::max(clientWidth - 2, 1));
    // With clientWidth 102, available is 100, so a caret at 250 seen from offset 0 moves the
    // offset to 150.
    if (caretX - offset > available) offset = caretX - available;
    if (caretX - offset < 2) offset = std::max(caretX - 2, 0.0f);
    DWRITE_TEXT_METRICS metrics{};
    if (layout && SUCCEEDED(layout->GetMetrics(&metrics))) {
        offset = std::min(offset, std::max(metrics.widthIncludingTrailingWhitespace - available, 0.0f));
    }
    return std::max(offset, 0.0f);
}

}  // namespace quorl::ui
