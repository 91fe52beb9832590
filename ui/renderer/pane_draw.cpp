// The pane drawing pass: every visible pane with its surface, header band (title, change badge and
// view buttons), column view, strips, body and border, then the splitters between split panes with
// their swap buttons; and the small pieces that the pane body borrows from it (the status chip of a
// row and the thin scroll thumb).

#include <algorithm>
#include <cmath>

#include "ui/view_model/hit_result.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/primitives.h"
#include "ui/view_model/status_chip.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {
namespace {

using fluent::paint_colours::WithAlpha;
using fluent::paint_colours::ScaleAlpha;

// The pane glyphs of the header and of the swap buttons.
constexpr int kGlyphIcons = 4;
constexpr int kGlyphList = 5;
constexpr int kGlyphMore = 7;
constexpr int kGlyphSwapSideBySide = 13;
constexpr int kGlyphSwapStacked = 14;

// The view model holds the hovered element as a plain int, so element ids are converted here
// before they are compared with it.
int Code(ElementId id) { return static_cast<int>(id); }

// Pushes an axis-aligned clip for the life of the scope.
class ScopedClip {
public:
    // Keeps a raw pointer that it does not own and does not check, so the context must be non-null
    // and outlive the scope. Clips nest: the destructor pops the latest one, so scopes have to
    // close in reverse order of opening, which block scope ensures.
    ScopedClip(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect) : dc_(dc) {
        dc_->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    }
    ~ScopedClip() { dc_->PopAxisAlignedClip(); }
    // A copy would pop the same clip a second time and unbalance the context's clip stack.
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    ID2D1DeviceContext* dc_;
};

bool IsDarkBackground(const Theme& theme) { return fluent::paint_colours::Luminance(theme.background) < 0.5f; }

}  // namespace

// Draws the panes first and the splitters after them, so that a swap button lies over the pane
// surfaces beside it. With no pane slots, the active pane alone fills the panes area as index 0,
// active and not second.
void MainRenderer::DrawPanes(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    if (vm.panes.empty()) {
        DrawPane(vm, vm.active_pane, PanesRect(client.right, client.bottom), 0, true, false, theme);
    } else {
        for (size_t i = 0; i < vm.panes.size(); ++i) {
            const PaneSlot& slot = vm.panes[i];
            DrawPane(vm, slot.view, slot.rect, static_cast<int>(i), slot.is_active, slot.is_second, theme);
        }
    }

    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    for (size_t i = 0; i < vm.dividers.size(); ++i) {
        const DividerView& divider = vm.dividers[i];
        const int index = static_cast<int>(i);
        // One hover index serves both parts of a splitter. For divider 1, the value 1 means its
        // band and kSplitterSwapButtonBase + 1 its swap button. Either one counts as hovering the
        // band, so the button stays visible when the pointer moves from the band onto it.
        const bool onSplitter = vm.hover_element == Code(ElementId::PaneSplitter);
        const bool swapHovered = onSplitter && vm.hover_index == kSplitterSwapButtonBase + index;
        const bool hovered = onSplitter && (vm.hover_index == index || swapHovered);
        // The dragging flag belongs to the window, not to one divider; the hover test picks out
        // which splitter it applies to.
        const bool dragged = hovered && vm.splitter_dragging;
        fluent::SplitterSpec spec;
        spec.rect = divider.band;
        spec.vertical = divider.vertical;
        spec.hover = hovered;
        spec.dragging = dragged;
        painter.DrawSplitter(spec);

        const D2D1_RECT_F& button = divider.swap_button;
        // The swap button appears only on a hovered splitter that is not being dragged. The
        // negated comparison skips an empty rectangle and also one whose width is NaN.
        if (!hovered || dragged || !(button.right - button.left > 0.0f)) continue;
        // The radius comes from the width alone and also places the centre vertically, so the
        // circle fits the rectangle only when the button is square.
        const float r = (button.right - button.left) / 2.0f;
        const D2D1_ELLIPSE circle = D2D1::Ellipse(D2D1::Point2F(button.left + r, button.top + r), r, r);
        // The fill and the outline both go through paneBrush, so the circle is filled before the
        // brush is requested again in the outline's colour.
        if (ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, ThemeColour(theme, swapHovered ? 12 : 22))) {
            dc->FillEllipse(circle, brush);
        }
        if (ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, ThemeColour(theme, swapHovered ? 23 : 15))) {
            dc->DrawEllipse(circle, brush, std::max(s, 1.0f));
        }
        DrawPaneGlyph(button, divider.vertical ? kGlyphSwapSideBySide : kGlyphSwapStacked,
                      ThemeColour(theme, swapHovered ? 23 : 2));
    }
}

// Paints one pane from back to front: surface, header, column view, strips, body, border. While it
// runs, panePaint carries the pane's context to helpers such as DrawHeaderToggle, which do not
// receive the view model or theme as arguments.
void MainRenderer::DrawPane(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& paneRect,
                            int paneIndex, bool active, bool second, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    const float width = paneRect.right - paneRect.left;
    const float height = paneRect.bottom - paneRect.top;
    // Written as negations so that NaN sizes are rejected together with panes of one unit or less.
    if (!(width > 1.0f) || !(height > 1.0f)) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    const float s = scale;
    const float H = paneHeaderHeight;
    const float radius = theme.metrics[Theme::controlCornerRadius] * s;
    const bool severalPanes = vm.panes.size() > 1;
    // Stays in force until the method returns, so the border and the active mark are clipped to
    // the pane as well.
    ScopedClip paneClip(dc, paneRect);

    // Starting from a fresh value keeps the previous pane's fade and index out of this one. The
    // pointers set below refer to the caller's arguments and are valid only during this call.
    panePaint = PanePaint{};
    panePaint.vm = &vm;
    panePaint.view = &view;
    panePaint.theme = &theme;
    panePaint.paneIndex = paneIndex;
    panePaint.active = active;

    FillRoundedRect(dc, SolidBrush(paneBrush, WithAlpha(ThemeColour(theme, 22), paneSurfaceAlpha)), paneRect.left,
                    paneRect.top, width, height, radius);

    // The header band: the title with the change badge of its folder, and the three view buttons
    // faded in with the pane's activation.
    const D2D1_RECT_F more = PaneHeaderEndButtonRect(paneRect);
    const D2D1_RECT_F medium = PaneHeaderSecondButtonRect(paneRect);
    const D2D1_RECT_F details = PaneHeaderThirdButtonRect(paneRect);
    const D2D1_RECT_F chip = PaneHeaderChipRect(view, paneRect);
    const bool chipShown = chip.right > chip.left;
    const float titleLeft = paneRect.left + 8.0f * s;
    // The title ends before the chip if there is one, otherwise before the leftmost view button.
    // At scale 1, a chip starting at 150 ends the title at 144; without it, buttons starting at
    // 200 end it at 192. The lower bound keeps the text width from going negative in a narrow
    // pane.
    const float titleRight = std::max(chipShown ? chip.left - 6.0f * s : details.left - 8.0f * s, titleLeft);
    // A lone pane keeps the full title colour even when inactive, since there is no other pane to
    // tell it from.
    const bool dimTitle = severalPanes && !active;
    DrawTrimmedText(dc, factory, compositor->titleFormat.Get(),
                    SolidBrush(paneBrush, ThemeColour(theme, dimTitle ? 2 : 1)), view.title, titleLeft, paneRect.top,
                    titleRight - titleLeft, H);
    if (chipShown) DrawStatusChip(theme, view.path_chip, chip, s);

    const float activation = std::clamp(view.focus_amount, 0.0f, 1.0f);
    // The activation moves between frames: another frame follows until it reaches its end.
    if (activation > 0.0f && activation < 1.0f) keepAnimating = true;
    if (activation > 0.0f) {
        // A layer's opacity is not honoured everywhere the program runs; the buttons' shapes do not
        // overlap, so fading each colour gives the same picture.
        panePaint.buttonFade = activation;
        DrawHeaderToggle(details, Code(ElementId::ViewDetails), kGlyphList, view.view_mode == ViewMode::kDetails, true);
        DrawHeaderToggle(medium, Code(ElementId::ViewMediumIcons), kGlyphIcons,
                         view.view_mode == ViewMode::kMediumIcons, true);
        const bool moreAvailable = vm.pane_more_available;
        // Hover feedback needs an active pane and a hover index equal to this pane's index,
        // because every pane's button shares the same element id.
        if (moreAvailable && active && vm.hover_element == Code(ElementId::ViewMore) && vm.hover_index == paneIndex) {
            FillRoundedRect(dc, SolidBrush(paneBrush, ScaleAlpha(ThemeColour(theme, 4), activation)), more.left, more.top,
                            more.right - more.left, more.bottom - more.top, radius);
        }
        DrawPaneGlyph(more, kGlyphMore, ScaleAlpha(moreAvailable ? ThemeColour(theme, 1) : theme.textTertiary, activation));
    }

    // The column view takes the left of the pane; the strips and the body stand over its current list.
    float left = paneRect.left;
    float listWidth = width;
    // When the layout is valid, left and listWidth shrink to the current list, and everything
    // below the header uses them. The surface, header and border keep the full pane rectangle.
    const ColumnViewLayout columns = LayoutColumnView(view, paneRect);
    if (columns.valid) {
        DrawColumnView(vm, view, paneRect, paneIndex, theme);
        left = columns.list_rect.left;
        listWidth = columns.list_rect.right - columns.list_rect.left;
    }

    float y = paneRect.top + H;
    // Each strip is drawn at the current y and returns the height it took, so the order of these
    // calls is the order from top to bottom. A new strip must return its height in the same way,
    // or the next one will cover it.
    y += DrawInfoArea(vm, view, paneIndex, active, theme, left, listWidth, y);
    if (view.is_recent) y += DrawRecentFilterRow(vm, view, paneIndex, left, listWidth, y);
    if (view.is_search) y += DrawSearchFacetStrip(vm, view, paneIndex, left, y);
    if (IsChangesView(view)) y += DrawChangeViewControls(view, left, listWidth, y);
    if (view.view_mode == ViewMode::kDetails) {
        y += DrawDetailsColumnHeader(vm, view, paneIndex, theme, left, listWidth, y, paneRect.bottom);
    }
    // The strips can be taller than a short pane; capping y here leaves the body a height of zero
    // instead of a negative one.
    y = std::min(y, paneRect.bottom);

    {
        // The extra block ends the body clip before the border is drawn; otherwise the border
        // would be cut to the body area.
        const D2D1_RECT_F body{left, y, left + listWidth, paneRect.bottom};
        ScopedClip bodyClip(dc, body);
        // A list with no rows yet is not reported as empty while its listing is pending, which
        // avoids a false message during loading. A changes view is the exception and shows its
        // empty state even then.
        if (PaneViewRowCount(view) == 0 && (!view.listing_pending || IsChangesView(view))) {
            DrawPaneEmptyState(vm, view, body, paneIndex, theme);
        } else {
            hoveredPaneSlot = vm.hover_pane;
        }
        // Runs in both cases, after the empty state if there is one. A single pane is passed as
        // active whatever its own flag says.
        DrawPaneBody(view, left, y, listWidth, paneRect.bottom - y, theme, vm.hover_element, vm.hover_index,
                     active || !severalPanes, paneIndex);
    }

    // The border over everything, on the whole pane; the active pane of several carries a mark at the
    // left of its header.
    const float inset = 0.5f * s;
    // A stroke is centred on its path. At scale 1, the inset of 0.5 puts a stroke of width 1
    // between 0 and 1 from the pane's edge, just inside the clip; without it the outer half would
    // be cut off.
    const D2D1_ROUNDED_RECT outline =
        D2D1::RoundedRect(D2D1::RectF(paneRect.left + inset, paneRect.top + inset, paneRect.right - inset,
                                      paneRect.bottom - inset),
                          radius, radius);
    if (severalPanes && active && !highContrast) {
        // With a header of 40 at scale 1 the mark is min(32, 22) = 22 high and starts 9 below the
        // top, which centres it. In a header lower than 30 it shrinks to keep 4 free above and
        // below.
        const float markHeight = std::min(H - 8.0f * s, 22.0f * s);
        FillRoundedRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 23)), paneRect.left + 1.5f * s,
                        paneRect.top + (H - markHeight) / 2.0f, 2.5f * s, markHeight, 1.25f * s);
    }
    // The first match wins: active, then second with a dashed line, then the plain border. High
    // contrast draws the active border in the full accent colour and thicker, which makes up for
    // the mark left out above.
    if (active) {
        const D2D1_COLOR_F accent = ThemeColour(theme, 23);
        if (ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, highContrast ? accent : WithAlpha(accent, 0.24f))) {
            dc->DrawRoundedRectangle(outline, brush, (highContrast ? 1.5f : 1.0f) * s);
        }
    } else if (second) {
        if (ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, WithAlpha(ThemeColour(theme, 23), 0.22f))) {
            dc->DrawRoundedRectangle(outline, brush, 1.5f * s, DashedStrokeStyle());
        }
    } else if (ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, ThemeColour(theme, 15))) {
        dc->DrawRoundedRectangle(outline, brush, 1.0f * s);
    }
    // Drops the pointers to this call's arguments. DrawHeaderToggle checks them and draws nothing
    // once they are null.
    panePaint = PanePaint{};
}

void MainRenderer::DrawHeaderToggle(const D2D1_RECT_F& rect, int elementKind, int glyphKind, bool checked,
                                    bool enabled) {
    if (!compositor || !compositor->deviceContext || !panePaint.vm || !panePaint.theme) return;
    const WindowViewModel& vm = *panePaint.vm;
    const Theme& theme = *panePaint.theme;
    const float fade = panePaint.buttonFade;
    const bool hovered = panePaint.active && enabled && vm.hover_element == elementKind &&
                         vm.hover_index == panePaint.paneIndex;
    // Starts fully transparent, so a button neither checked nor hovered gets no background. The
    // fade multiplies the chosen alpha: a checked and hovered button at half activation has 0.24 *
    // 0.5 = 0.12.
    D2D1_COLOR_F fill{};
    if (checked) {
        fill = WithAlpha(ThemeColour(theme, 23), hovered ? 0.24f : 0.14f);
    } else if (hovered) {
        fill = ThemeColour(theme, 4);
    }
    fill.a *= fade;
    if (fill.a > 0.0f) {
        const float radius = theme.metrics[Theme::controlCornerRadius] * scale;
        FillRoundedRect(compositor->deviceContext.Get(), SolidBrush(paneBrush, fill), rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, radius);
    }
    // Disabled takes precedence over checked, so a disabled button shows the disabled colour even
    // when its view is the current one.
    const int glyphColour = !enabled ? 3 : checked ? 23 : 1;
    DrawPaneGlyph(rect, glyphKind, ScaleAlpha(ThemeColour(theme, glyphColour), fade));
}

// Draws nothing for an empty label, a count below 1, a state other than 0 or 1, or an empty
// rectangle, so callers need not test these first.
void MainRenderer::DrawStatusChip(const Theme& theme, const PathChip& chip, const D2D1_RECT_F& rect, float s) {
    if (chip.label.empty() || chip.count < 1 || chip.state >= 2 || chip.state < 0 || !(rect.left < rect.right)) return;
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float l = rect.left;
    const float r = rect.right;
    const float cy = (rect.top + rect.bottom) / 2.0f;
    const bool dark = IsDarkBackground(theme);
    const D2D1_COLOR_F colour = chip.state == 0 ? (dark ? D2D1::ColorF(101 / 255.0f, 217 / 255.0f, 232 / 255.0f)
                                                        : D2D1::ColorF(8 / 255.0f, 127 / 255.0f, 153 / 255.0f))
                                                : (dark ? D2D1::ColorF(133 / 255.0f, 173 / 255.0f, 180 / 255.0f)
                                                        : D2D1::ColorF(74 / 255.0f, 117 / 255.0f, 128 / 255.0f));
    // A single brush is recoloured as the chip is drawn: separator, then circle and label, then
    // the dash. Each part must be drawn before the next SetColor call.
    ID2D1SolidColorBrush* brush = SolidBrush(chipBrush, ThemeColour(theme, 15));
    if (!brush) return;
    dc->DrawLine(D2D1::Point2F(l + 2.0f * s, cy - 6.0f * s), D2D1::Point2F(l + 2.0f * s, cy + 6.0f * s), brush, s);

    brush->SetColor(colour);
    const float cx = l + 14.0f * s;
    dc->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), 4.5f * s, 4.5f * s), brush, s);
    dc->DrawLine(D2D1::Point2F(cx, cy - 3.0f * s), D2D1::Point2F(cx, cy), brush, s);
    dc->DrawLine(D2D1::Point2F(cx, cy), D2D1::Point2F(cx + 2.0f * s, cy + s), brush, s);

    const float textLeft = l + 23.0f * s;
    // The dash drawn below spans from 10 to 4 units before the right edge; reserving 14 keeps the
    // label 4 units clear of it.
    const float textRight = chip.icon ? r - 14.0f * s : r;
    DrawTrimmedText(dc, compositor->dwriteFactory.Get(), compositor->smallFormat.Get(), brush, chip.label, textLeft,
                    rect.top, std::max(textRight - textLeft, 0.0f), rect.bottom - rect.top);

    if (chip.icon) {
        brush->SetColor(D2D1::ColorF(197 / 255.0f, 138 / 255.0f, 56 / 255.0f));
        dc->DrawLine(D2D1::Point2F(r - 10.0f * s, cy), D2D1::Point2F(r - 4.0f * s, cy), brush, 2.0f * s);
    }
}

float MainRenderer::DrawPaneScrollIndicator(const PaneView& view, float x, float y, float width, float height) {
    if (!compositor || !compositor->deviceContext || !(height > 0.0f)) return 0.0f;
    const float s = scale;
    const D2D1_RECT_F area{x, y, x + width, y + height};
    // Rebuilds the item layout from the view and area, and takes only the content height and cell
    // height from it.
    const ItemLayout layout = BuildItemLayout(view.view_mode, area, PaneViewRowCount(view), view.scroll_x,
                                              view.scroll_y, s, PaneRowHeight(view, area), PaneViewGroupBands(view));
    const double content = layout.content_height;
    // Content that fits needs no thumb. Passing this test also makes content - height positive, so
    // the division below cannot be by zero.
    if (!(height < content)) return 0.0f;
    // The thumb takes the visible share of the height, but at least one cell. For a height of 400
    // and cells of 30, content of 1600 gives 100, while content of 40000 gives 4, raised to 30.
    // The outer limit applies when a cell is taller than the view.
    const double length = std::min(std::max(double{height} * height / content, double{layout.cell_height}),
                                   double{height});
    // Clamped so that a scroll position outside the range leaves the thumb at an end of its track.
    // With height 400, content 1600 and scroll 600, the ratio is 0.5, and a thumb of 100 starts
    // 150 below y.
    const double ratio = std::clamp(view.scroll_y / (content - height), 0.0, 1.0);
    const float top = y + static_cast<float>((height - length) * ratio);
    // Theme colour 33 is bound for the frame.
    FillRoundedRect(compositor->deviceContext.Get(), ThemeBrush(33), x + width - 10.0f * s, top, 6.0f * s,
                    static_cast<float>(length), 3.0f * s);
    return 0.0f;
}

}  // namespace quorl::ui
