// Where the parts of the toolbar customise window lie, its hit test and its focus order.

#include <algorithm>
#include <cmath>

#include "ui/graphics/text_formats.h"
#include "ui/popups/toolbar_customize.h"

namespace quorl::ui {

namespace {

// The left and top edges belong to the rectangle, the right and bottom ones don't. Rows that touch
// therefore never both match: with rows at 64 to 100 and 100 to 136, y = 100 hits the second. An
// empty rectangle matches nothing.
bool Inside(const D2D1_RECT_F& r, float x, float y) {
    return r.left < r.right && r.top < r.bottom && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Rounded up to a whole pixel so the last line isn't clipped. Empty text or a missing format takes
// no height.
float Measured(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text, float width) {
    if (text.empty() || format == nullptr) return 0.0f;
    return std::ceil(MeasureWrappedTextHeight(factory, format, text, width));
}

}  // namespace

// Works from top to bottom in scaled pixels from the window's top-left corner. The painter must
// already have its scale, as it measures the buttons. Drawing and hit testing both read the
// result, so it has to be computed again whenever the texts, row counts or scale change.
ToolbarCustomizeLayout LayoutToolbarCustomize(const ToolbarCustomizeSpec& spec, fluent::Painter& painter,
                                              IDWriteFactory* factory, IDWriteTextFormat* title_format,
                                              IDWriteTextFormat* body_format, float scale, float max_height,
                                              bool two_columns) {
    const float s = scale;
    const float pad = 24 * s;
    const float column = std::ceil(460 * s);
    ToolbarCustomizeLayout L;
    // The columns overlap by one padding, which leaves a single padding between their contents. At
    // scale 1 the window is 896 wide, with contents at 24 to 436 and 460 to 872.
    const float W = two_columns ? 2 * column - pad : column;
    L.width = W;
    L.caption_height = 36 * s;
    L.close_button = D2D1_RECT_F{W - 46 * s, 0, W, 36 * s};
    const float m = W - 2 * pad;
    const float title_height = std::max(pad, Measured(factory, title_format, spec.title, m));
    L.title = D2D1_RECT_F{pad, 28 * s, W - pad, 28 * s + title_height};
    const float description_top = L.title.bottom + 4 * s;
    L.description = D2D1_RECT_F{pad, description_top,  W - pad,
                                description_top + Measured(factory, body_format, spec.description, m)};
    const float section_top = L.description.bottom + 14 * s;
    float y = section_top;
    // Stacks a heading and its rows from y downwards and leaves y below the last one, so the order
    // of the calls sets the order on screen. Rows reach 10 units past the heading on both sides;
    // DrawRow insets its mark by the same 10, which aligns it with the heading.
    const auto section = [&](float x, D2D1_RECT_F& heading, std::vector<D2D1_RECT_F>& rows, size_t count) {
        heading = D2D1_RECT_F{x + pad, y, x + column - pad, y + 26 * s};
        y += 26 * s;
        rows.clear();
        for (size_t i = 0; i < count; ++i) {
            rows.push_back(D2D1_RECT_F{x + pad - 10 * s, y, x + column - pad + 10 * s, y + 36 * s});
            y += 36 * s;
        }
    };
    section(0, L.first_heading, L.first_rows, spec.first_rows.size());
    y += 10 * s;
    section(0, L.second_heading, L.second_rows, spec.second_rows.size());
    // Remembers where the first column ends, because y starts again at the top for a second
    // column.
    float bottom = y;
    if (!spec.app_heading.empty()) {
        float x = 0;
        if (two_columns) {
            x = column - pad;
            y = section_top;
        } else {
            y += 10 * s;
        }
        section(x, L.app_heading, L.app_rows, spec.app_rows.size());
        // This space is taken whether or not spec.add is set; drawing and hit testing check
        // spec.add themselves.
        L.add_row = D2D1_RECT_F{x + pad - 10 * s, y, x + column - pad + 10 * s, y + 36 * s};
        y += 36 * s + 4 * s;
        const float note_width = column - 2 * pad;
        L.app_note = D2D1_RECT_F{x + pad, y, x + pad + note_width, y + Measured(factory, body_format, spec.app_note, note_width)};
        // With two columns the footer goes below the longer one.
        bottom = std::max(L.app_note.bottom, bottom);
    }
    const float footer_top = bottom + 20 * s;
    const float h = painter.TextRowHeight();
    L.footer = D2D1_RECT_F{0, footer_top, W, footer_top + h + 2 * 18 * s};
    L.height = std::ceil(L.footer.bottom);
    const float button_top = footer_top + 18 * s;
    // Buttons are placed from the right edge inwards, so the primary width also decides where the
    // secondary button ends.
    const float primary_width = std::max(96 * s, std::ceil(painter.MeasureButtonWidth(spec.primary_text, L"", false)));
    L.primary_button = D2D1_RECT_F{W - pad - primary_width, button_top, W - pad, button_top + h};
    const float secondary_width =
        std::max(96 * s, std::ceil(painter.MeasureButtonWidth(spec.secondary_text, L"", false)));
    const float secondary_right = L.primary_button.left - 8 * s;
    L.secondary_button = D2D1_RECT_F{secondary_right - secondary_width, button_top, secondary_right, button_top + h};
    // Tries again with two columns when one is too tall. The retry passes true, so it happens at
    // most once, and its result stands even if it is still too tall. A max_height of 0 means no
    // limit, and without an app section there is nothing to move.
    if (!two_columns && max_height > 0 && L.height > max_height && !spec.app_heading.empty()) {
        return LayoutToolbarCustomize(spec, painter, factory, title_format, body_format, scale, max_height, true);
    }
    return L;
}

int ToolbarCustomizeHitTest(const ToolbarCustomizeSpec& spec, const ToolbarCustomizeLayout& L, float x, float y) {
    if (Inside(L.close_button, x, y)) return kCustomizeClose;
    if (Inside(L.primary_button, x, y)) return kCustomizePrimary;
    if (Inside(L.secondary_button, x, y)) return kCustomizeSecondary;
    for (size_t i = 0; i < L.first_rows.size(); ++i) {
        if (Inside(L.first_rows[i], x, y)) return kCustomizeFirstBase + static_cast<int>(i);
    }
    for (size_t i = 0; i < L.second_rows.size(); ++i) {
        if (!Inside(L.second_rows[i], x, y)) continue;
        // A locked row answers kCustomizeNone, so it gets neither hover nor clicks. The index
        // check covers a layout with more rows than the spec.
        const bool locked = i < spec.second_rows.size() && spec.second_rows[i].locked;
        return locked ? kCustomizeNone : kCustomizeSecondBase + static_cast<int>(i);
    }
    for (size_t i = 0; i < L.app_rows.size(); ++i) {
        if (Inside(L.app_rows[i], x, y)) return kCustomizeAppBase + static_cast<int>(i);
    }
    if (spec.add && Inside(L.add_row, x, y)) return kCustomizeAddRow;
    return kCustomizeNone;
}

// Follows the order on screen, without locked rows and the close button. The two footer buttons
// are always added, so the list is never empty, which the modulo in MoveFocus depends on.
std::vector<int> ToolbarCustomizeFocusOrder(const ToolbarCustomizeSpec& spec) {
    std::vector<int> order;
    for (size_t i = 0; i < spec.first_rows.size(); ++i) order.push_back(kCustomizeFirstBase + static_cast<int>(i));
    for (size_t i = 0; i < spec.second_rows.size(); ++i) {
        if (!spec.second_rows[i].locked) order.push_back(kCustomizeSecondBase + static_cast<int>(i));
    }
    for (size_t i = 0; i < spec.app_rows.size(); ++i) order.push_back(kCustomizeAppBase + static_cast<int>(i));
    if (spec.add) order.push_back(kCustomizeAddRow);
    order.push_back(kCustomizeSecondary);
    order.push_back(kCustomizePrimary);
    return order;
}

}  // namespace quorl::ui
