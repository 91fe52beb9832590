// The inside of the staging-tray block of the expanded sidebar: the empty state, the card stack with
// the particles of a throw (or the two-file comparison in place of the stack), and the footer with the
// pager, the total, Compare and "Clear all".

#include "ui/renderer/tray_panel.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/size_and_date_text.h"
#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/fluent/painter_colours.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using fluent::paint_colours::Rgb;

// String ids for LocalizedString. The two totals carry placeholders, %s for the size and, in the
// batch form, %d for the number of batches, which TrayTotalText fills in.
constexpr int32_t kTextTrayEmpty = 2028;
constexpr int32_t kTextTrayDropHint = 1104;
constexpr int32_t kTextTotal = 1106;
constexpr int32_t kTextTotalBatches = 1107;
constexpr int32_t kTextClearAll = 1108;
constexpr int32_t kTextCompare = 2262;


// The text with its first `token` replaced by `value`; unchanged when a translation lacks the token.
std::wstring ReplaceFirst(std::wstring text, std::wstring_view token, std::wstring_view value) {
    const size_t at = text.find(token);
    if (at != std::wstring::npos) text.replace(at, token.size(), value);
    return text;
}

// One line of text in the box with the given alignment, paragraph centred.
void DrawLineIn(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, ID2D1Brush* brush,
                std::wstring_view text, const D2D1_RECT_F& box, DWRITE_TEXT_ALIGNMENT alignment) {
    const float width = box.right - box.left;
    const float height = box.bottom - box.top;
    // Unlike the fitted drawing in the empty state, this does not shorten anything: text that is
    // too wide is clipped at the box, so callers shorten it first where that matters.
    if (!dc || !format || !brush || text.empty() || !(width > 0.0f) || !(height > 0.0f)) return;
    if (IDWriteTextLayout* layout = fluent::GetLineLayout(factory, format, text, width, height, alignment,
                                                          DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false)) {
        dc->DrawTextLayout(D2D1::Point2F(box.left, box.top), layout, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
        return;
    }
    // The view need not end in a null character, so its length is passed explicitly. The alignment
    // argument has no effect on this path; the format's own setting applies.
    dc->DrawText(text.data(), static_cast<UINT32>(text.size()), format, box, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP,
                 DWRITE_MEASURING_MODE_NATURAL);
}

// A pill of the row's height: radius half of it.
void FillPill(ID2D1DeviceContext* dc, ID2D1Brush* brush, const D2D1_RECT_F& rect) {
    const float radius = (rect.bottom - rect.top) / 2.0f;
    dc->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush);
}

// What the footer's pager buttons need of the panel being drawn.
struct PagerPaint {
    // References and a borrowed brush, valid only while DrawTrayFooter runs; do not keep one
    // beyond the call.
    MainRenderer& renderer;
    const WindowViewModel& vm;
    const Theme& theme;
    ID2D1SolidColorBrush* brush;
};

// Previous or Next of the pager: the hover fill while element `id` is hovered (any index), then the glyph.
void DrawTrayPagerButton(const PagerPaint& paint, const D2D1_RECT_F& rect, std::wstring_view glyph,
                         std::wstring_view fallback, int32_t id) {
    ID2D1DeviceContext* dc = paint.renderer.compositor->deviceContext.Get();
    const float s = paint.renderer.scale;
    const bool hovered = paint.vm.hover_element == id;
    if (hovered) {
        dc->FillRoundedRectangle(D2D1::RoundedRect(rect, 6.0f * s, 6.0f * s),
                                 TintBrush(paint.brush, paint.theme.hoverFill, 1.0f));
    }
    paint.renderer.DrawIconGlyph(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, glyph, fallback,
                                 hovered ? paint.theme.text : paint.theme.textSecondary, 0.62f);
}

}  // namespace

ID2D1SolidColorBrush* TintBrush(ID2D1SolidColorBrush* brush, const D2D1_COLOR_F& colour, float factor) {
    if (!brush) return nullptr;
    D2D1_COLOR_F tinted = colour;
    tinted.a *= factor;
    brush->SetColor(tinted);
    return brush;
}

std::vector<int32_t> TrayCardDrawOrder(const std::vector<TrayCardView>& cards) {
    // Painted before `b`: the order of the stack from the back. Depths within 0.001 are equal, which
    // is no strict weak order, so the few cards are sorted by insertion rather than by std::sort.
    const auto before = [&](int32_t a, int32_t b) {
        const TrayCardView& x = cards[static_cast<size_t>(a)];
        const TrayCardView& y = cards[static_cast<size_t>(b)];
        if (x.lifted != y.lifted) return !x.lifted;
        // The tolerance is not transitive: depths 0, 0.0008 and 0.0016 are equal pairwise between
        // neighbours, yet the first and last differ.
        if (std::fabs(x.depth - y.depth) > 0.001f) return x.depth > y.depth;
        if (x.leaving != y.leaving) return x.leaving;
        // The higher index is painted first, so among otherwise equal cards the lowest index ends
        // up on top.
        return a > b;
    };
    std::vector<int32_t> order;
    order.reserve(cards.size());
    for (int32_t i = 0; i < static_cast<int32_t>(cards.size()); ++i) {
        // Walks the new card towards the back past each neighbour it must be painted before.
        // Resting cards with depths 0, 1 and 2 give [0], then [1, 0], then [2, 1, 0], so card 0 is
        // painted last.
        auto at = order.end();
        while (at != order.begin() && before(i, *(at - 1))) --at;
        order.insert(at, i);
    }
    return order;
}

float TrayDepartingVisibility(const TrayView& tray) {
    float f = 0.0f;
    for (const TrayCardView& card : tray.cards) {
        // Clamping each opacity keeps the caller's 1 - f within 0..1. Departing cards at 0.3 and
        // 0.8 give 0.8, so the empty state shows at 0.2.
        if (card.leaving) f = std::max(f, std::clamp(card.opacity, 0.0f, 1.0f));
    }
    return f;
}

D2D1_POINT_2F TrayParticleOrigin(const D2D1_RECT_F& card, float s) {
    return D2D1::Point2F(card.right - 17.0f * s, card.top + 17.0f * s);
}

TrayParticleShape TrayParticleShapeAt(const TrayParticleView& particle, D2D1_POINT_2F origin, float s) {
    TrayParticleShape out;
    const float p = particle.progress;
    // Also turns away a NaN progress; the default shape that is returned has drawn = false.
    if (!(p > 0.0f && p < 1.0f)) return out;
    // Fast at first, then slowing down: halfway through, at p = 0.5, e is already 0.875.
    const float e = 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
    // The two pieces meet at 0.8 when p = 0.7, so there is no jump. Opacity falls slowly from 0.95
    // to 0.8 and then quickly to 0; at p = 0.85 it is 0.4.
    const float opacity = p < 0.7f ? 0.95f - 0.15f * p / 0.7f : 0.8f * (1.0f - (p - 0.7f) / 0.3f);
    out.opacity = std::clamp(opacity, 0.0f, 1.0f);
    // With a size factor of 1 at p = 0.5 this is (0.8 * 0.875 + 0.2) * 9 = 8.1 DIP, times s.
    out.radius = ((particle.scale - 0.2f) * e + 0.2f) * 9.0f * s;
    out.centre.x = origin.x + std::cos(particle.angle) * particle.distance * e * s;
    // Pixel y grows downwards, so the -6 lifts the particle. It is multiplied by e, which makes
    // the lift grow with the flight: 5.25 DIP at p = 0.5 and close to 6 at the end.
    out.centre.y = origin.y + (std::sin(particle.angle) * particle.distance - 6.0f) * e * s;
    out.drawn = out.radius > 0.0f && out.opacity > 0.0f;
    return out;
}

std::wstring TrayTotalText(uint64_t totalBytes, int32_t groups, bool pagerShown, float boxWidth,
                           const TextWidthMeasure& measure) {
    const std::wstring size = FormatByteSize(totalBytes, false, kByteSizeCompact);
    // Fewer than two groups, zero included, use the form without a count. A translation that lacks
    // a token keeps its text and simply leaves that value out.
    std::wstring text = groups < 2 ? ReplaceFirst(LocalizedString(kTextTotal), L"%s", size)
                                   : ReplaceFirst(ReplaceFirst(LocalizedString(kTextTotalBatches), L"%s", size), L"%d",
                                                  std::to_wstring(groups));
    // Added before measuring, so that the separator's width counts too. The bare size used as a
    // fallback below drops it.
    if (pagerShown) text = L"\u00B7 " + text;
    if (measure(text) > boxWidth) {
        text = size;
        if (measure(text) > boxWidth) text.clear();
    }
    return FitTextEnd(text, boxWidth, measure);
}

void MainRenderer::EnsureTrayFormats() {
    // Both formats must exist for the early return, so one that could not be created is tried
    // again at the next DrawTrayPanel. A change of scale rebuilds both, because the font sizes
    // have the scale multiplied in.
    if (trayTitleFormat && trayDetailFormat && trayFormatScale == scale) return;
    trayTitleFormat.Reset();
    trayDetailFormat.Reset();
    trayFormatScale = scale;
    IDWriteFactory* factory = compositor ? compositor->dwriteFactory.Get() : nullptr;
    if (!factory) return;
    const auto make = [&](float dip, uint32_t weight, ComPtr<IDWriteTextFormat>& slot) {
        FontSpec spec;
        spec.size = dip * scale;
        spec.weight = weight;
        // A failed slot is left empty on purpose: TrayTitleFormat and TrayDetailFormat then fall
        // back to the compositor's formats.
        if (FAILED(CreateTextFormat(factory, spec, &slot)) || !slot) {
            slot.Reset();
            return;
        }
        // Names and details are single lines, so a long one must not wrap. The centring set next
        // also serves text drawn directly with the format, without a layout.
        slot->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        slot->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    };
    make(13.0f, DWRITE_FONT_WEIGHT_SEMI_BOLD, trayTitleFormat);
    make(11.0f, DWRITE_FONT_WEIGHT_NORMAL, trayDetailFormat);
}

// Returns a borrowed pointer, which may be null without a compositor. Do not keep it across
// frames: EnsureTrayFormats releases the format when the scale changes.
IDWriteTextFormat* MainRenderer::TrayTitleFormat() const {
    if (trayTitleFormat) return trayTitleFormat.Get();
    return compositor ? compositor->bodyFormat.Get() : nullptr;
}

IDWriteTextFormat* MainRenderer::TrayDetailFormat() const {
    if (trayDetailFormat) return trayDetailFormat.Get();
    return compositor ? compositor->smallFormat.Get() : nullptr;
}

// Paints from back to front: empty state, cards or comparison, particles, footer. The helpers get
// their shared data through trayPaint, which is filled here and valid only until the end of this
// call.
void MainRenderer::DrawTrayPanel(const WindowViewModel& vm, const D2D1_RECT_F& panel, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    const TrayView& tray = vm.tray;
    const float s = scale;
    // Must come before the cards and the comparison, which ask for these formats.
    EnsureTrayFormats();
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(dc->CreateSolidColorBrush(theme.text, &brush)) || !brush) return;
    ID2D1Factory* d2d = compositor->d2dFactory.Get();

    // Holds raw pointers to the arguments and to the local brush. There is no return between here
    // and the reset at the end, so none of them outlives this call; keep it that way when adding
    // an exit.
    trayPaint = TrayPaint{};
    trayPaint.vm = &vm;
    trayPaint.theme = &theme;
    trayPaint.brush = brush.Get();
    trayPaint.card = LayoutTrayCard(panel, tray.icon_size, s);
    trayPaint.dark = vm.dark_theme;
    trayPaint.highContrast = IsHighContrast();
    dc->GetTransform(&trayPaint.saved);

    // The empty state fades in while the last card is thrown away.
    const float shown = 1.0f - TrayDepartingVisibility(tray);
    const float l = panel.left + 10.0f * s;
    const float r = panel.right - 10.0f * s;
    const float t = panel.top + 36.0f * s;
    const float b = panel.bottom - 10.0f * s;
    // card_count can already be 0 while a departing card is still in tray.cards, so the empty
    // state and that card are drawn in the same frame. A box of 24 DIP or less in height is left
    // blank.
    if (tray.card_count <= 0 && shown > 0.01f && b - t > 24.0f * s) {
        ComPtr<ID2D1StrokeStyle> dashes;
        if (d2d) {
            // Direct2D measures dashes in stroke widths, so at 1.5 DIP these are 6 DIP dashes with
            // 4.5 DIP gaps, before the round caps.
            const float pattern[2] = {4.0f, 3.0f};
            const D2D1_STROKE_STYLE_PROPERTIES properties =
                D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                            D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_CUSTOM, 0.0f);
            // Without a stroke style the outline is drawn solid, which is what a null style means
            // to Direct2D.
            if (FAILED(d2d->CreateStrokeStyle(properties, pattern, 2, &dashes))) dashes.Reset();
        }
        const D2D1_COLOR_F outline = vm.tray.drop_highlight > 0.0f ? theme.accent
                                     : trayPaint.dark              ? Rgb(140, 160, 190, 0.35f)
                                                                   : Rgb(80, 100, 130, 0.30f);
        // The stroke is centred on its path, so at scale 1 the inset of half its 1.5 width keeps
        // it within the box.
        const D2D1_RECT_F box{l + 0.75f, t + 0.75f, r - 0.75f, b - 0.75f};
        dc->DrawRoundedRectangle(D2D1::RoundedRect(box, 12.0f * s, 12.0f * s), TintBrush(brush.Get(), outline, shown),
                                 1.5f * s, dashes.Get());

        const float cy = (t + b) / 2.0f;
        IDWriteTextFormat* body = compositor->bodyFormat.Get();
        IDWriteTextFormat* small = compositor->smallFormat.Get();
        const D2D1_RECT_F titleBox{l + 8.0f * s, cy - 20.0f * s, r - 8.0f * s, cy};
        const D2D1_RECT_F hintBox{l + 8.0f * s, cy + 1.0f * s, r - 8.0f * s, cy + 19.0f * s};
        // Shortened rather than spilling past the outline in a narrow sidebar.
        const auto fitted = [&](IDWriteTextFormat* format, int32_t id, float width) {
            return FitTextEnd(LocalizedString(id), width, [&](std::wstring_view text) {
                return MeasureTextWidthCached(factory, format, std::wstring(text));
            });
        };
        if (body) {
            DrawLineIn(dc, factory, body, TintBrush(brush.Get(), theme.textSecondary, shown),
                       fitted(body, kTextTrayEmpty, titleBox.right - titleBox.left), titleBox,
                       DWRITE_TEXT_ALIGNMENT_CENTER);
        }
        // The hint uses the title's colour at three quarters of its visibility, so it looks
        // quieter and still fades in step with it.
        if (small) {
            DrawLineIn(dc, factory, small, TintBrush(brush.Get(), theme.textSecondary, shown * 0.75f),
                       fitted(small, kTextTrayDropHint, hintBox.right - hintBox.left), hintBox,
                       DWRITE_TEXT_ALIGNMENT_CENTER);
        }
    }

    if (!tray.cards.empty() || !tray.particles.empty()) {
        if (tray.compare_open) {
            DrawTrayCompare(panel);
        } else {
            for (const int32_t index : TrayCardDrawOrder(tray.cards)) {
                const TrayCardView& card = tray.cards[static_cast<size_t>(index)];
                // Only the first card can be passed true, and not once it is departing; every
                // other card gets false.
                DrawTrayCard(card, index == 0 && !card.leaving);
            }
        }
        // Puts back the transform read at the start, so that the particles and the footer are
        // placed in the panel's own coordinates whatever the cards have set.
        dc->SetTransform(trayPaint.saved);
    }

    // The burst is decoration and is left out in high contrast.
    if (!tray.particles.empty() && !trayPaint.highContrast) {
        const D2D1_COLOR_F a = trayPaint.dark ? Rgb(255, 255, 255) : Rgb(227, 232, 239);
        const D2D1_COLOR_F c = trayPaint.dark ? Rgb(216, 222, 232) : Rgb(195, 204, 216);
        const D2D1_COLOR_F clear{c.r, c.g, c.b, 0.0f};
        // The clear stop repeats the colour of c with zero alpha, so only the opacity falls
        // between 0.55 and 0.72. For a radius of 10 the glow starts fading at 5.5 and is gone at
        // 7.2, inside the ellipse's edge.
        const D2D1_GRADIENT_STOP stops[4] = {{0.0f, a}, {0.55f, c}, {0.72f, clear}, {1.0f, clear}};
        ComPtr<ID2D1GradientStopCollection> collection;
        ComPtr<ID2D1RadialGradientBrush> glow;
        const D2D1_POINT_2F origin = TrayParticleOrigin(trayPaint.card, s);
        // One brush is made with placeholder geometry and moved, resized and faded for each
        // particle below. If creating it fails, the burst is skipped and the footer is still
        // drawn.
        if (SUCCEEDED(dc->CreateGradientStopCollection(stops, 4, &collection)) && collection &&
            SUCCEEDED(dc->CreateRadialGradientBrush(
                D2D1::RadialGradientBrushProperties(origin, D2D1::Point2F(), 1.0f, 1.0f), collection.Get(), &glow)) &&
            glow) {
            for (const TrayParticleView& particle : tray.particles) {
                const TrayParticleShape shape = TrayParticleShapeAt(particle, origin, s);
                if (!shape.drawn) continue;
                glow->SetCenter(shape.centre);
                // The offset is relative to the centre and puts the brightest point up and to the
                // left by 30 % of the radius, which makes the disc look like a lit ball.
                glow->SetGradientOriginOffset(D2D1::Point2F(-0.3f * shape.radius, -0.3f * shape.radius));
                glow->SetRadiusX(shape.radius);
                glow->SetRadiusY(shape.radius);
                glow->SetOpacity(shape.opacity);
                dc->FillEllipse(D2D1::Ellipse(shape.centre, shape.radius, shape.radius), glow.Get());
            }
        }
    }

    if (tray.card_count >= 1) DrawTrayFooter(panel);
    // Drops the pointers before the local brush is released on return.
    trayPaint = TrayPaint{};
}

// Dereferences trayPaint and the compositor without checks, so it may be called only from within
// DrawTrayPanel, after trayPaint has been filled.
void MainRenderer::DrawTrayFooter(const D2D1_RECT_F& panel) {
    const WindowViewModel& vm = *trayPaint.vm;
    const Theme& theme = *trayPaint.theme;
    const TrayView& tray = vm.tray;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    ID2D1SolidColorBrush* brush = trayPaint.brush;
    const float s = scale;
    const auto measure = [&](std::wstring_view text) {
        return MeasureTextWidthCached(factory, small, std::wstring(text));
    };

    const std::wstring pagerText = TrayCounterText(tray);
    // An open comparison is laid out as a single page, however many items the tray holds.
    const int32_t pages = tray.compare_open ? 1 : tray.item_count;
    // The pager text is measured first because the layout needs its width to place the parts of
    // the row.
    const TrayFooter footer = TrayFooterLayout(panel, s, pages, measure(pagerText), tray.compare_available);

    if (footer.pager) {
        const PagerPaint paint{*this, vm, theme, brush};
        DrawTrayPagerButton(paint, footer.previous, L"\uE76B", L"\u2039",
                            static_cast<int32_t>(ElementId::TrayPrevious));
        DrawTrayPagerButton(paint, footer.next, L"\uE76C", L"\u203A", static_cast<int32_t>(ElementId::TrayNext));
        DrawLineIn(dc, factory, small, TintBrush(brush, theme.textSecondary, 1.0f), pagerText, footer.pagerText,
                   DWRITE_TEXT_ALIGNMENT_CENTER);
    }

    const std::wstring total =
        TrayTotalText(tray.total_size, tray.group_count, footer.pager, footer.total.right - footer.total.left, measure);
    DrawLineIn(dc, factory, small, TintBrush(brush, theme.textSecondary, 1.0f), total, footer.total,
               DWRITE_TEXT_ALIGNMENT_LEADING);

    if (tray.compare_available) {
        // Index 0 is the pill itself; 1 and 2 of the same element belong to the verdict in the
        // comparison, so hovering over that does not light up the pill.
        const bool hovered = vm.hover_element == static_cast<int32_t>(ElementId::TrayCompare) && vm.hover_index == 0;
        // An open comparison keeps the pill filled as a pressed state, and hovering only
        // strengthens it from 0.18 to 0.28. When closed, the pill is filled only under the
        // pointer.
        if (tray.compare_open) {
            FillPill(dc, TintBrush(brush, theme.accent, hovered ? 0.28f : 0.18f), footer.compare);
        } else if (hovered) {
            FillPill(dc, TintBrush(brush, theme.hoverFill, 1.0f), footer.compare);
        }
        DrawLineIn(dc, factory, small,
                   TintBrush(brush, tray.compare_open || hovered ? theme.accent : theme.textSecondary, 1.0f),
                   LocalizedString(kTextCompare), footer.compare, DWRITE_TEXT_ALIGNMENT_CENTER);
    }

    // Built here from the right end of the row, 72 DIP wide, rather than taken from a field of the
    // footer layout, so a change to that width has to be made here too.
    const D2D1_RECT_F clear{footer.row.right - 72.0f * s, footer.row.top, footer.row.right, footer.row.bottom};
    if (vm.hover_element == static_cast<int32_t>(ElementId::TrayClear)) {
        FillPill(dc, TintBrush(brush, theme.danger, 0.12f), clear);
    }
    DrawLineIn(dc, factory, small, TintBrush(brush, theme.danger, 1.0f), LocalizedString(kTextClearAll), clear,
               DWRITE_TEXT_ALIGNMENT_CENTER);
}

}  // namespace quorl::ui
