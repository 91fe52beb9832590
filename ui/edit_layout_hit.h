#pragma once

// Caret and point hit tests of the layouts that the engine-drawn EDIT controls paint, so that a
// click lands where the painted text is. They ask DirectWrite first and fall back to the program's
// own hit test from cluster and line metrics where DirectWrite declines (ui/text_hit_test.h).

#include <windows.h>
#include <dwrite.h>

#include <cstdint>

namespace quorl::ui {

// The x of a caret at `position`: the leading edge of the unit there, or the trailing edge of the
// last unit when the position is at or past the end; 0 for an empty text or a failed hit test.
float EditCaretX(IDWriteTextLayout* layout, int32_t position, int32_t textLength);

// Where a caret at `position` stands: its x, and the top and height of its line (all 0 when the hit
// test fails). At or past the end it is the last unit's trailing edge.
struct EditCaretPlace {
    float x = 0;
    float top = 0;
    float height = 0;
};
EditCaretPlace EditCaretPlaceAt(IDWriteTextLayout* layout, int32_t position, int32_t textLength);

// The caret position nearest to a point in layout coordinates: the hit unit's position, plus its
// length when the trailing half was hit, clamped to 0..n; n when the hit test fails, 0 when n < 1.
int32_t EditPositionHitTest(IDWriteTextLayout* layout, float x, float y, int32_t textLength);

// The unit under a point in layout coordinates, clamped to 0..n-1; n-1 when the hit test fails,
// 0 when n < 1.
int32_t EditCharacterHitTest(IDWriteTextLayout* layout, float x, float y, int32_t textLength);

// The horizontal scroll offset of a single-line EDIT that keeps the caret visible: starting from
// the stored offset, the caret stays at least 2 pixels from the left edge and inside the available
// width, and the offset never runs past the end of the text.
float EditScrollOffsetFor(float storedOffset, IDWriteTextLayout* layout, float caretX, int clientWidth);

}  // namespace quorl::ui
