// The layout steps that several settings pages share: measuring with fallbacks, chips that flow in
// lines, choice controls of equal segments and rows with a wrapped description.

#include "ui/view_model/settings_layout.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/fluent/painter.h"

namespace quorl::ui {

float MeasureButtonOrDefault(const fluent::Painter* painter, std::wstring_view text, float scale, float fallbackDip) {
    if (!painter) return fallbackDip * scale;
    // The painter's width is returned without the scale, so it has to be in pixels already; only
    // the fallback is in DIP.
    return painter->MeasureButtonWidth(text, {}, false);
}

float MeasureButtonOrDefault(const fluent::Painter* painter, int32_t textId, float scale, float fallbackDip) {
    if (!painter) return fallbackDip * scale;
    // The painter is checked before this call so that no string is looked up when the width cannot
    // depend on it.
    return MeasureButtonOrDefault(painter, LocalizedString(textId), scale, fallbackDip);
}

float MeasureChipOrDefault(const fluent::Painter* painter, std::wstring_view text, float scale, float fallbackDip) {
    if (!painter) return fallbackDip * scale;
    return painter->MeasureChipWidth(text);
}

float WrappedTextHeightOrDefault(const fluent::Painter* painter, std::wstring_view text, float width, float scale,
                                 float fallbackDip) {
    if (!painter) return fallbackDip * scale;
    const float height = painter->MeasureSmallTextHeight(text, width);
    // A painter without text formats measures nothing; a text that is there still takes room.
    if (!(height > 0.0f) && !text.empty()) return fallbackDip * scale;
    // Zero gets here only for an empty text; without a painter even that takes the fallback
    // height, so a caller that wants no room for it must check first.
    return height;
}

D2D1_RECT_F PlaceFlowChip(FlowCursor& cursor, float minX, float maxX, float w, float h, float scale) {
    w = std::min(w, maxX - minX);
    // At scale 1 with minX 0, maxX 200 and the cursor at 150, a 60 wide chip would end at 210, so
    // it goes to x 0, 28 lower, and leaves the cursor at 66.
    if (cursor.x > minX && cursor.x + w > maxX) {
        cursor.x = minX;
        cursor.line_y += 28.0f * scale;
    }
    const float band = 22.0f * scale;
    const D2D1_RECT_F chip{cursor.x, cursor.line_y + (band - h) / 2.0f, cursor.x + w, cursor.line_y + (band + h) / 2.0f};
    cursor.x += w + 6.0f * scale;
    return chip;
}

void LayoutSegments(std::span<D2D1_RECT_F> segments, const D2D1_RECT_F& row, float totalDip, bool narrow,
                    float scale) {
    if (segments.empty()) return;
    const float start = narrow ? row.left + 16.0f * scale : row.right - (16.0f + totalDip) * scale;
    const float end = row.right - 16.0f * scale;
    // Measured from the bottom, the band leaves a taller row's extra height above it: at scale 1 a
    // 112 high row has it from 68 to 100.
    const float top = row.bottom - 44.0f * scale;
    const float bottom = row.bottom - 12.0f * scale;
    const float n = static_cast<float>(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const float k = static_cast<float>(i);
        // Both edges are computed from the start instead of being summed up, so neighbours share
        // the same edge without gaps or drift.
        segments[i] = {start + k * (end - start) / n, top, start + (k + 1.0f) * (end - start) / n, bottom};
    }
}

D2D1_RECT_F LayoutDescribedRow(float left, float right, float top, float rightLimit, std::wstring_view description,
                               const fluent::Painter* painter, float scale) {
    const float width = std::max(rightLimit - (left + 112.0f * scale), 40.0f * scale);
    const float descriptionHeight = WrappedTextHeightOrDefault(painter, description, width, scale, 42.0f);
    // At scale 1 the 42 fallback gives 31 + 42 + 12 = 85, while an empty description measured as 0
    // gives 43 and is raised to 52.
    const float height = std::max(31.0f * scale + descriptionHeight + 12.0f * scale, 52.0f * scale);
    return {left, top, right, top + height};
}

}  // namespace quorl::ui
