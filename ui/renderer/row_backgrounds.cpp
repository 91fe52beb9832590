// The backgrounds under the items of a pane body: zebra stripes, the colour label's tint and bar,
// the selection, the glow of rows that just arrived, the keyboard focus ring and the cue on the
// first item of a pane that has no caret yet.

#include "ui/renderer/row_backgrounds.h"

#include <algorithm>

#include "ui/renderer/main_renderer.h"
#include "ui/renderer/body_frame.h"
#include "ui/renderer/primitives.h"
#include "ui/graphics/gradient_stops.h"
#include "ui/graphics/theme.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

using fluent::paint_colours::WithAlpha;

// A row's backgrounds are inset by 4 DIP at the sides and 1 DIP at the top and bottom.
D2D1_RECT_F RowPlate(const D2D1_RECT_F& item, float s) { return InsetRowRect(item, 4.0f * s, s); }

// Turns the rectangle's edges into the origin and size FillRoundedRect takes. That call draws
// nothing for a null brush or an empty box, so callers here pass SolidBrush's result on unchecked.
void FillPlate(ID2D1DeviceContext* dc, ID2D1Brush* brush, const D2D1_RECT_F& r, float radius) {
    FillRoundedRect(dc, brush, r.left, r.top, r.right - r.left, r.bottom - r.top, radius);
}

}  // namespace

bool ColourLabelColour(uint8_t label, bool dark, D2D1_COLOR_F* out) {
    if (label == 0 || out == nullptr) return false;
    // Labels beyond the palette wrap round: 1 gives entry 0, 6 gives entry 5, 7 gives entry 0
    // again and 255 gives 254 % 6 = 2. Label 0 has returned above, so the subtraction can't go
    // below zero.
    const uint32_t rgb = kColourLabelPalette[static_cast<size_t>(label - 1) % kColourLabelPalette.size()];
    // For label 1 (0x4CC2FF) the red byte is 0x4C = 76, so red comes out as 76 / 255 = 0.298 on a
    // dark background and 0.209 on a light one.
    const float factor = dark ? 1.0f : 0.7f;
    *out = D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f * factor,
                        static_cast<float>((rgb >> 8) & 0xFF) / 255.0f * factor,
                        static_cast<float>(rgb & 0xFF) / 255.0f * factor, 1.0f};
    return true;
}

D2D1_RECT_F InsetRowRect(const D2D1_RECT_F& rect, float dx, float dy) {
    D2D1_RECT_F r{rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
    // When the insets meet, the right and bottom edges give way and the size becomes zero. With
    // left 10, right 16 and dx 4 the edges would be 14 and 12; right is raised to 14.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Makes the brushes once, so DrawSelection can run for row after row without creating any. The
// device context is kept as a plain pointer and must outlive the painter; the theme is read here
// and not kept.
RowSelectionPainter::RowSelectionPainter(ID2D1DeviceContext* dc, const Theme& theme, float scale, bool active,
                                         bool highContrast, bool outline)
    : dc_(dc),
      scale_(scale),
      radius_(theme.metrics[Theme::controlCornerRadius] * scale),
      active_(active),
      outline_(outline) {
    if (!dc_) return;
    // The plain fill is made for an active pane too, because the gradient may be given up further
    // down and DrawSelection then falls back to this brush.
    if (FAILED(dc_->CreateSolidColorBrush(ThemeColour(theme, active ? 6 : 7), &fill_))) fill_.Reset();
    if (FAILED(dc_->CreateSolidColorBrush(ThemeColour(theme, 23), &accent_))) accent_.Reset();
    const D2D1_COLOR_F outlineColour = active ? ThemeColour(theme, 10) : WithAlpha(ThemeColour(theme, 1), 0.3f);
    if (FAILED(dc_->CreateSolidColorBrush(outlineColour, &outlineBrush_))) outlineBrush_.Reset();
    // Where the device blends the translucent stops as if they were premultiplied, the gradient
    // comes out almost white and the selection looks like none: the plain fill shows it instead.
    if (!active || highContrast || !GradientStopsDrawStraight(dc_)) return;
    const D2D1_GRADIENT_STOP stops[2] = {{0.0f, ThemeColour(theme, 8)}, {1.0f, ThemeColour(theme, 9)}};
    ComPtr<ID2D1GradientStopCollection> collection;
    // The end points given here are placeholders; DrawSelection moves them to each row's plate
    // before filling. If either call fails, gradient_ stays null, which is what selects the plain
    // fill.
    if (FAILED(dc_->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection)) ||
        FAILED(dc_->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(D2D1::Point2F(0.0f, 0.0f), D2D1::Point2F(1.0f, 0.0f)),
            collection.Get(), &gradient_))) {
        gradient_.Reset();
    }
}

void RowSelectionPainter::DrawSelection(const D2D1_RECT_F& rect) {
    if (!dc_) return;
    const float s = scale_;
    const D2D1_RECT_F q = RowPlate(rect, s);
    if (gradient_) {
        // Gradient points are in the brush's coordinate space, not relative to the shape being
        // filled, so they must be set again for each row. Equal y values make the blend run purely
        // from left to right.
        gradient_->SetStartPoint(D2D1::Point2F(q.left, 0.0f));
        gradient_->SetEndPoint(D2D1::Point2F(q.right, 0.0f));
        FillPlate(dc_, gradient_.Get(), q, radius_);
    } else if (fill_) {
        FillPlate(dc_, fill_.Get(), q, radius_);
    }
    // A stroke is centred on its path, so insetting by half its width keeps the whole line inside
    // the plate. Plates of 2 DIP or less get no outline.
    if (outline_ && outlineBrush_ && q.right - q.left > 2.0f * s) {
        const D2D1_RECT_F inner = InsetRowRect(q, s / 2.0f, s / 2.0f);
        dc_->DrawRoundedRectangle(D2D1::RoundedRect(inner, radius_, radius_), outlineBrush_.Get(), s);
    }
    if (active_ && accent_) {
        // The bar leaves 4 DIP free above and below, up to a height of 18 DIP. At scale 1 a 24 DIP
        // row has a 22 DIP plate and a 14 DIP bar; a 40 DIP row would allow 30 and gets 18.
        const float height = std::min(std::max(q.bottom - q.top - 8.0f * s, 0.0f), 18.0f * s);
        const float top = (q.top + q.bottom - height) / 2.0f;
        FillRoundedRect(dc_, accent_.Get(), q.left + s, top, 2.0f * s, height, s);
    }
}

// Paints from the bottom up, so the order of the blocks is the stacking order. frame.view and
// frame.theme must be set, as they are dereferenced untested, and `selection` should be built for
// the same device context and pane.
void MainRenderer::DrawItemBackgrounds(const BodyFrame& frame, const BodyItemState& item,
                                       RowSelectionPainter& selection) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const PaneView& view = *frame.view;
    const Theme& theme = *frame.theme;
    const float s = scale;
    const float radius = frame.corner_radius;
    const D2D1_RECT_F& r = item.item_rect;

    // Stripes follow the item's index in the body, so items 1, 3, 5 get one. Unlike the other
    // plates a stripe keeps the full row height and is inset at the sides only.
    if (view.view_mode == ViewMode::kDetails && listZebraRows && (item.item_index % 2) == 1 && !item.selected &&
        !item.hovered && !highContrast) {
        const D2D1_RECT_F stripe{r.left + 4.0f * s, r.top, std::max(r.right - 4.0f * s, r.left + 4.0f * s), r.bottom};
        FillPlate(dc, SolidBrush(bodyFillBrush, frame.zebra), stripe, radius);
    }

    uint8_t label = 0;
    // Labels are looked up by source_index, not by item_index. A negative index, or one past the
    // end of the labels, leaves label at 0, and ColourLabelColour then returns false, which skips
    // both tint and bar.
    if (view.colour_labels && item.source_index >= 0 &&
        static_cast<size_t>(item.source_index) < view.colour_labels->size()) {
        label = (*view.colour_labels)[static_cast<size_t>(item.source_index)];
    }
    D2D1_COLOR_F labelColour{};
    if (ColourLabelColour(label, frame.dark_by_luminance, &labelColour)) {
        // Only the tint gives way to the selection and to high contrast; the bar below is still
        // drawn, so the label stays recognisable.
        if (!item.selected && !highContrast) {
            FillPlate(dc, SolidBrush(bodyFillBrush, WithAlpha(labelColour, frame.dark_by_luminance ? 0.1f : 0.08f)),
                      RowPlate(r, s), radius);
        }
        // The bar covers 0.5 to 3 DIP from the row's left edge, outside the plate that starts at 4
        // DIP, so the selection's fill and accent bar don't cover it.
        const float height = std::max(r.bottom - r.top - 10.0f * s, 0.0f);
        FillRoundedRect(dc, SolidBrush(bodyFillBrush, labelColour), r.left + 0.5f * s,
                        (r.top + r.bottom - height) / 2.0f, 2.5f * s, height, 1.25f * s);
    }

    if (item.selected) selection.DrawSelection(r);

    // The glow comes after the selection and so tints selected rows too. Its alpha follows
    // arrival: 1 gives 0.2 and 0.5 gives 0.1.
    if (item.arrival > 0.0f && !highContrast) {
        FillPlate(dc, SolidBrush(bodyFillBrush, WithAlpha(ThemeColour(theme, 23), 0.2f * item.arrival)),
                  RowPlate(r, s), radius);
    }

    const D2D1_RECT_F ring = RowPlate(r, s);
    // The test for a non-negative index keeps an item without a source row from matching a
    // negative focus_ring_row. The 2 DIP stroke is centred on the plate's edge, which lies 1 DIP
    // inside the row, so it just reaches the row's top and bottom.
    if (item.source_index >= 0 && item.source_index == view.focus_ring_row) {
        if (ID2D1SolidColorBrush* accent = SolidBrush(bodyAccentBrush, ThemeColour(theme, 23))) {
            dc->DrawRoundedRectangle(D2D1::RoundedRect(ring, radius, radius), accent, 2.0f * s);
        }
    }
    if (item.item_index == 0 && frame.active && view.caret_pending && !item.selected) {
        const D2D1_COLOR_F cue = highContrast ? ThemeColour(theme, 1) : WithAlpha(ThemeColour(theme, 23), 0.75f);
        if (ID2D1SolidColorBrush* brush = SolidBrush(bodyFillBrush, cue)) {
            dc->DrawRoundedRectangle(D2D1::RoundedRect(ring, radius, radius), brush, s, DashedStrokeStyle());
        }
    }
}

}  // namespace quorl::ui
