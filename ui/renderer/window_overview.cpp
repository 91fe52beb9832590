// The window overview's view: its layout, hit test, scrolling and drag state, and its drawing over
// the frame.

#include "ui/renderer/window_overview.h"

#include <algorithm>
#include <cmath>

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/rect_contains.h"
#include "ui/renderer/frame_overlays.h"
#include "ui/renderer/overlay_canvas.h"
#include "ui/renderer/overlay_text.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

constexpr D2D1_COLOR_F kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Layout places the cells as if unscrolled. The hit test and the drawing both shift them by the
// scroll, so scrolling needs no new layout, and the two must go on using the same shift.
D2D1_RECT_F MovedUp(const D2D1_RECT_F& r, float by) { return D2D1_RECT_F{r.left, r.top - by, r.right, r.bottom - by}; }

// A card without a switch button or more-line keeps an empty rectangle, and the drawing tests for
// that instead of a flag. A size that is not a number counts as empty.
bool Empty(const D2D1_RECT_F& r) { return !(r.right > r.left && r.bottom > r.top); }

// Used for both the card's height and its rows, so the two agree however many tabs the window has.
size_t ListedTabs(const WindowOverviewCard& card) { return std::min(card.tabs.size(), kOverviewListedTabs); }

}  // namespace

WindowOverviewView::~WindowOverviewView() {
    ReleaseFormats();
    cardLayouts.clear();
    cards.clear();
    for (std::wstring& text : texts) text.clear();
}

// Takes over the strings and cards by move. Scroll, hover and drag state are kept, so content can
// be refreshed while the overview is open; Layout then fits the scroll to the new height.
void WindowOverviewView::SetContent(WindowOverviewContent&& incoming, const D2D1_RECT_F& clientArea, float overlayScale) {
    texts = std::move(incoming.texts);
    mergeEnabled = incoming.merge_enabled;
    cards = std::move(incoming.cards);
    area = clientArea;
    // Layout divides by the scale, so a zero or negative one is replaced by 1.
    scale = overlayScale > 0.0f ? overlayScale : 1.0f;
    open = true;
    Layout();
}

// Before the first drawing there is no factory or format, and the width is estimated at 13 DIP a
// character: four characters at scale 1 give 52 pixels. DrawWindowOverview lays out again once it
// can measure.
float WindowOverviewView::ButtonTextWidth(const std::wstring& text) const {
    IDWriteTextFormat* label = formats[kLabel].Get();
    if (layoutFactory && label) return OverlayTextWidth(layoutFactory.Get(), label, text);
    return 13.0f * scale * static_cast<float>(text.size());
}

// 0 when the content fits, so that clamping a scroll against it has a valid range.
float WindowOverviewView::MaxScroll() const { return std::max(0.0f, contentHeight - (content.bottom - content.top)); }

// Places everything from `area`, `scale`, `texts` and `cards`, so these must be set first. Header
// and content are in the coordinates of the area; cells start from the content's top and are not
// yet scrolled.
void WindowOverviewView::Layout() {
    const float a = scale;
    panel = D2D1_RECT_F{area.left + 14 * a, area.top + 14 * a, area.right - 14 * a, area.bottom - 14 * a};
    const float doneWidth = ButtonTextWidth(texts[kOverviewDone]) + 32 * a;
    doneButton = D2D1_RECT_F{panel.right - 20 * a - doneWidth, panel.top + 13 * a, panel.right - 20 * a,
                             panel.top + 45 * a};
    // The header is filled from the right: this button ends 8 DIP before the done button, which
    // therefore has to be placed first.
    const float mergeWidth = ButtonTextWidth(texts[kOverviewMerge]) + 32 * a;
    mergeButton = D2D1_RECT_F{doneButton.left - 8 * a - mergeWidth, doneButton.top, doneButton.left - 8 * a,
                              doneButton.bottom};
    content = D2D1_RECT_F{panel.left + 20 * a, panel.top + 58 * a, panel.right - 20 * a, panel.bottom - 10 * a};

    // The extra cell is the one for a new window, so there is a cell even without any cards.
    const size_t cells = cards.size() + 1;
    const float width = std::max(1.0f, content.right - content.left);
    // A column needs at least 250 DIP and a gap of 14, and the last one has no gap, hence the 14
    // added to the width. At scale 1 a width of 800 gives 814 / 264, so 3 columns of about 257
    // pixels each.
    const size_t fit = static_cast<size_t>(std::max(0.0f, std::floor((14 * a + width) / (264 * a))));
    // At least one column, however narrow the area, and no more columns than cells, so that few
    // cards share the whole width.
    const size_t columns = std::clamp<size_t>(fit, 1, cells);
    const float cellWidth = (width - static_cast<float>(columns - 1) * 14 * a) / static_cast<float>(columns);
    const auto cellHeight = [&](size_t cell) {
        if (cell >= cards.size()) return 140 * a;
        const WindowOverviewCard& card = cards[cell];
        const float n = static_cast<float>(ListedTabs(card));
        // Header 58, rows of 30 with gaps of 4, 24 for the more-line and 12 below. Three tabs give
        // 58 + 90 + 8 + 12 = 168, or 192 with the more-line; one tab gives 100, which the minimum
        // raises to 140.
        const float wanted = 58 + 30 * n + 4 * std::max(0.0f, n - 1) + (card.more_text.empty() ? 0 : 24) + 12;
        return std::max(140.0f, wanted) * a;
    };

    // Starts from fresh entries, because the tab rows are appended below and would pile up from
    // one layout to the next.
    cardLayouts.assign(cards.size(), OverviewCardLayout{});
    float y = content.top + 4 * a;
    float height = 4 * a;
    for (size_t first = 0; first < cells; first += columns) {
        const size_t last = std::min(first + columns, cells);
        float rowHeight = 0.0f;
        // The tallest cell sets the height of the whole row, so it must be known before the first
        // cell of the row is placed.
        for (size_t cell = first; cell < last; ++cell) rowHeight = std::max(rowHeight, cellHeight(cell));
        for (size_t cell = first; cell < last; ++cell) {
            const float x = content.left + static_cast<float>(cell - first) * (cellWidth + 14 * a);
            const float r = x + cellWidth;
            const D2D1_RECT_F rect{x, y, r, y + rowHeight};
            // The last index is the new-window cell, which has no card and must not be used to
            // index `cards`.
            if (cell >= cards.size()) {
                newWindowCell = rect;
                continue;
            }
            const WindowOverviewCard& card = cards[cell];
            OverviewCardLayout& layout = cardLayouts[cell];
            layout.card = rect;
            // The current window gets no button to switch to itself; its rectangle stays empty.
            if (!card.current) {
                const float buttonWidth = ButtonTextWidth(texts[kOverviewSwitch]) + 24 * a;
                layout.switchButton = D2D1_RECT_F{r - 10 * a - buttonWidth, y + 12 * a, r - 10 * a, y + 40 * a};
            }
            const size_t n = ListedTabs(card);
            for (size_t k = 0; k < n; ++k) {
                // 34 is a row of 30 plus its gap of 4, in step with the heights counted in
                // cellHeight. A change to one needs the other.
                const float top = y + (58 + 34 * static_cast<float>(k)) * a;
                layout.tabRows.push_back(D2D1_RECT_F{x + 10 * a, top, r - 10 * a, top + 30 * a});
            }
            if (!card.more_text.empty()) {
                const float top = y + (58 + 34 * static_cast<float>(n)) * a;
                layout.moreLine = D2D1_RECT_F{x + 12 * a, top, r - 12 * a, top + 24 * a};
            }
        }
        // Gaps count between rows and not after the last. Two rows of 140 at scale 1 give 4 + 140
        // + 14 + 140, and 8 more below make 306.
        height += rowHeight + (last < cells ? 14 * a : 0.0f);
        y += rowHeight + 14 * a;
    }
    contentHeight = height + 8 * a;
    // Content that became shorter, or a larger area, may leave the old scroll past the end.
    scroll = std::clamp(scroll, 0.0f, MaxScroll());
    laidOut = true;
}

// Goes from the outside in and reports the innermost part under the point. The window index refers
// to `cards` and the tab index to that card's listed tabs; -1 stands for none.
OverviewHit WindowOverviewView::HitTest(float x, float y) const {
    if (!open) return OverviewHit{};
    if (!RectContains(panel, x, y)) return OverviewHit{kOverviewOutside, -1, -1};
    if (RectContains(doneButton, x, y)) return OverviewHit{kOverviewDoneButton, -1, -1};
    // A disabled button answers as plain panel, so callers need no check of their own, and the
    // hover shade in the drawing does not come up either.
    if (RectContains(mergeButton, x, y)) return OverviewHit{mergeEnabled ? kOverviewMergeButton : kOverviewPanel, -1, -1};
    // Must come before the cells: a card scrolled under the header is clipped from view, but its
    // shifted rectangle still reaches there.
    if (!RectContains(content, x, y)) return OverviewHit{kOverviewPanel, -1, -1};
    if (RectContains(MovedUp(newWindowCell, scroll), x, y)) return OverviewHit{kOverviewNewWindow, -1, -1};
    for (size_t i = 0; i < cardLayouts.size(); ++i) {
        const OverviewCardLayout& layout = cardLayouts[i];
        if (!RectContains(MovedUp(layout.card, scroll), x, y)) continue;
        const int32_t window = static_cast<int32_t>(i);
        if (RectContains(MovedUp(layout.switchButton, scroll), x, y)) return OverviewHit{kOverviewSwitchButton, window, -1};
        if (RectContains(MovedUp(layout.moreLine, scroll), x, y)) return OverviewHit{kOverviewMoreLine, window, -1};
        for (size_t k = 0; k < layout.tabRows.size(); ++k) {
            if (RectContains(MovedUp(layout.tabRows[k], scroll), x, y)) {
                return OverviewHit{kOverviewTabRow, window, static_cast<int32_t>(k)};
            }
        }
        // Reached for any place on the card that is none of its parts, such as its header or the
        // space below the rows.
        return OverviewHit{kOverviewCard, window, -1};
    }
    return OverviewHit{kOverviewPanel, -1, -1};
}

// Tells whether the hover changed, so that a caller can skip redrawing for moves within the same
// part.
bool WindowOverviewView::SetHover(const OverviewHit& hit) {
    if (hover == hit) return false;
    hover = hit;
    return true;
}

// Stores the state as given. The indices may go stale when SetContent replaces the cards, and the
// drawing checks them before use.
void WindowOverviewView::UpdateDrag(int32_t window, int32_t tab, float x, float y, const OverviewHit& target) {
    dragging = true;
    draggedWindow = window;
    draggedTab = tab;
    pointerX = x;
    pointerY = y;
    dropTarget = target;
}

// The dragged indices keep their last values; they are read together with `dragging`, which makes
// them count for nothing.
void WindowOverviewView::EndDrag() {
    dragging = false;
    dropTarget = OverviewHit{kOverviewClosed, -1, -1};
}

// The step is in DIP and the scroll in pixels: 40 at scale 1.5 moves 60. At either end, or for
// less than half a pixel, nothing changes and the result is false.
bool WindowOverviewView::ScrollBy(float deltaDip) {
    const float moved = std::clamp(scroll + deltaDip * scale, 0.0f, MaxScroll());
    if (std::fabs(moved - scroll) < 0.5f) return false;
    scroll = moved;
    return true;
}

// Cards, layouts and formats stay for the next opening. The scroll is reset here because
// SetContent keeps it, so a new opening starts at the top.
void WindowOverviewView::Close() {
    open = false;
    dragging = false;
    hover = OverviewHit{kOverviewClosed, -1, -1};
    scroll = 0.0f;
}

// Builds the text formats for the present scale and text size, and returns early while both still
// hold. The card name's format stands for the whole set; if it could not be made, the next call
// tries again.
void WindowOverviewView::EnsureFormats(IDWriteFactory* factory, IDWriteTextFormat* reference) {
    const float k = scale * TextScale();
    if (formats[kCardName] && std::fabs(formatScale - k) < 0.001f) return;
    ReleaseFormats();
    formatScale = k;
    const OverlayFont font = OverlayFontOf(reference);
    const auto make = [&](Format role, float size, float weight) {
        formats[role] = MakeOverlayTextFormat(factory, font.family.c_str(), font.locale.c_str(), size, weight, k);
    };
    make(kHeading, 18.0f, 600.0f);
    make(kCardName, 14.0f, 600.0f);
    make(kLabel, 12.0f, 400.0f);
    make(kTab, 12.5f, 400.0f);
    make(kPath, 11.0f, 400.0f);
    make(kButton, 12.5f, 400.0f);
    make(kPlus, 26.0f, 300.0f);
    // Paths end at the right edge of their row, while titles start at the left. Making a format
    // can fail, hence the test before each setting.
    if (formats[kPath]) formats[kPath]->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
    if (formats[kButton]) formats[kButton]->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    if (formats[kPlus]) formats[kPlus]->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
}

void WindowOverviewView::ReleaseFormats() {
    for (auto& format : formats) format.Reset();
}

// Draws from the back to the front: the dimmed window, the panel with its header, the clipped
// cards and new-window cell, the scroll thumb, and last the dragged tab. Positions come from
// Layout, so what is drawn matches what HitTest reports.
void MainRenderer::DrawWindowOverview(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* reference,
                                      const Theme& theme) {
    WindowOverviewView& view = windowOverview;
    if (!view.open || !dc || !factory) return;
    // Has to be read before EnsureFormats, which would hide that the formats are new.
    const bool hadFormats = static_cast<bool>(view.formats[WindowOverviewView::kCardName]);
    view.EnsureFormats(factory, reference);
    // With the first formats or another factory, the button widths were estimated or measured by
    // other means, so the layout is done again before anything is drawn.
    if (view.layoutFactory.Get() != factory || !hadFormats || !view.laidOut) {
        view.layoutFactory = factory;
        view.Layout();
    }
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(dc->CreateSolidColorBrush(kOverlayBlack, &brush)) || !brush) return;
    const OverlayCanvas canvas{dc, brush.Get(), view.scale};
    const float a = view.scale;
    const auto& f = view.formats;
    const D2D1_COLOR_F text = ThemeColour(theme, 1);
    const D2D1_COLOR_F secondary = ThemeColour(theme, 2);
    const D2D1_COLOR_F border = ThemeColour(theme, 15);
    const D2D1_COLOR_F accent = ThemeColour(theme, 23);
    const D2D1_COLOR_F panelColour = CardSurfaceColour(theme);

    dc->FillRectangle(view.area, canvas.In(Times(kOverlayBlack, 0.32f)));
    canvas.Shadow(view.panel, 6, 2.5f, 8.0f, 14.0f, 0.04f);
    canvas.Fill(view.panel, 14.0f, panelColour);
    canvas.Stroke(view.panel, 14.0f, border, canvas.Hairline());

    const D2D1_RECT_F& panel = view.panel;
    // Measured because the hint or status text starts 16 DIP after the title's end.
    const float titleWidth = OverlayTextWidth(factory, f[WindowOverviewView::kHeading].Get(), view.texts[kOverviewTitle]);
    canvas.Text(view.texts[kOverviewTitle], f[WindowOverviewView::kHeading].Get(),
                D2D1_RECT_F{panel.left + 20 * a, panel.top, panel.left + 20 * a + titleWidth + 2 * a, panel.top + 58 * a},
                text);
    // A status text takes the place of the hint and is set off by the accent colour.
    const bool status = !view.texts[kOverviewStatus].empty();
    canvas.Text(status ? view.texts[kOverviewStatus] : view.texts[kOverviewHint], f[WindowOverviewView::kLabel].Get(),
                D2D1_RECT_F{panel.left + 20 * a + titleWidth + 16 * a, panel.top, view.mergeButton.left - 16 * a,
                            panel.top + 58 * a},
                status ? accent : secondary);

    canvas.Fill(view.mergeButton, 6.0f, Times(text, view.hover.kind == kOverviewMergeButton ? 0.1f : 0.05f));
    canvas.Stroke(view.mergeButton, 6.0f, border, canvas.Hairline());
    canvas.Text(view.texts[kOverviewMerge], f[WindowOverviewView::kButton].Get(), view.mergeButton,
                view.mergeEnabled ? text : Times(text, 0.4f));
    canvas.Fill(view.doneButton, 6.0f, Times(accent, view.hover.kind == kOverviewDoneButton ? 0.88f : 1.0f));
    canvas.Text(view.texts[kOverviewDone], f[WindowOverviewView::kButton].Get(), view.doneButton, kWhite);

    const D2D1_RECT_F& content = view.content;
    // Keeps scrolled cards out of the header and the panel's lower margin. It is popped before the
    // scroll thumb and the dragged tab, which lie outside this area or may leave it.
    dc->PushAxisAlignedClip(content, D2D1_ANTIALIAS_MODE_ALIASED);
    const size_t shown = std::min(view.cards.size(), view.cardLayouts.size());
    for (size_t i = 0; i < shown; ++i) {
        const WindowOverviewCard& card = view.cards[i];
        const OverviewCardLayout& layout = view.cardLayouts[i];
        const D2D1_RECT_F cell = MovedUp(layout.card, view.scroll);
        // Cards wholly above or below the visible part are skipped, which saves measuring their
        // texts.
        if (!(cell.bottom > content.top && cell.top < content.bottom)) continue;
        const int32_t window = static_cast<int32_t>(i);
        const float x = cell.left, y = cell.top, r = cell.right;
        // A card lights up as a target for tabs of other windows; the dragged tab's own card does
        // not.
        const bool dropHere = view.dragging && view.dropTarget.window == window && view.draggedWindow != window &&
                              view.dropTarget.kind != kOverviewNewWindow;
        if (dropHere) {
            canvas.Fill(cell, 10.0f, Times(accent, 0.1f));
            // A stroke runs centred on its outline, so the outline is drawn in by 1 DIP to keep
            // the 2 DIP line inside the cell.
            canvas.Stroke(Grown(cell, -1 * a), 10.0f, accent, 2 * a);
        } else {
            canvas.Fill(cell, 10.0f, Times(text, 0.035f));
            canvas.Stroke(cell, 10.0f, border, canvas.Hairline());
        }
        const D2D1_COLOR_F colour = WindowColour(card.window_color);
        canvas.Fill(D2D1_RECT_F{x + 12 * a, y + 1 * a, r - 12 * a, y + 4 * a}, 1.5f, colour);
        canvas.Dot(x + 19 * a, y + 23 * a, 5.0f, colour);

        const D2D1_RECT_F button = MovedUp(layout.switchButton, view.scroll);
        // The window's name ends 8 DIP before whatever stands to its right: the switch button, the
        // current-window badge set below, or the card's edge.
        float limit = (Empty(layout.switchButton) ? r : button.left) - 8 * a;
        if (card.current) {
            const float badgeWidth =
                OverlayTextWidth(factory, f[WindowOverviewView::kLabel].Get(), view.texts[kOverviewCurrent]) + 16 * a;
            const D2D1_RECT_F badge{r - 12 * a - badgeWidth, y + 13 * a, r - 12 * a, y + 33 * a};
            canvas.Fill(badge, 10.0f, Times(accent, 0.14f));
            canvas.Text(view.texts[kOverviewCurrent], f[WindowOverviewView::kButton].Get(), badge, accent);
            limit = badge.left - 8 * a;
        }
        canvas.Text(card.window_name, f[WindowOverviewView::kCardName].Get(),
                    D2D1_RECT_F{x + 30 * a, y + 12 * a, limit, y + 34 * a}, text);
        canvas.Text(card.subtitle, f[WindowOverviewView::kLabel].Get(),
                    D2D1_RECT_F{x + 14 * a, y + 34 * a, r - 12 * a, y + 52 * a}, secondary);
        if (!Empty(layout.switchButton)) {
            const bool hovered = view.hover.kind == kOverviewSwitchButton && view.hover.window == window;
            canvas.Fill(button, 6.0f, Times(text, hovered ? 0.1f : 0.05f));
            canvas.Stroke(button, 6.0f, border, canvas.Hairline());
            canvas.Text(view.texts[kOverviewSwitch], f[WindowOverviewView::kButton].Get(), button, text);
        }

        const size_t rows = std::min(card.tabs.size(), layout.tabRows.size());
        for (size_t k = 0; k < rows; ++k) {
            const WindowOverviewTab& tab = card.tabs[k];
            const D2D1_RECT_F row = MovedUp(layout.tabRows[k], view.scroll);
            const int32_t index = static_cast<int32_t>(k);
            // The dragged tab stays in its row at 35 %, while its moving copy is drawn at the
            // pointer.
            const float fade =
                view.dragging && view.draggedWindow == window && view.draggedTab == index ? 0.35f : 1.0f;
            // During a drag the row outlines are left out, so the drop target's highlight stands
            // alone.
            const bool hovered = !view.dragging && view.hover.kind == kOverviewTabRow && view.hover.window == window &&
                                 view.hover.tab == index;
            canvas.Fill(row, 6.0f, Times(text, (tab.active ? 0.09f : 0.05f) * fade));
            if (hovered) canvas.Stroke(row, 6.0f, Times(text, 0.28f), canvas.Hairline());
            if (tab.active) {
                canvas.Fill(D2D1_RECT_F{row.left + 3 * a, row.top + 8 * a, row.left + 6 * a, row.bottom - 8 * a}, 1.5f,
                            Times(accent, fade));
            }
            IDWriteTextFormat* tabFormat = f[WindowOverviewView::kTab].Get();
            // 22 is the margin of 12 on the left and 10 on the right. In a row of 322 pixels at
            // scale 1 the title gets at most 174; a shorter title takes its own width and leaves
            // the rest to the path.
            const float titleRoom = 0.58f * ((row.right - row.left) - 22 * a);
            const float titleRight =
                row.left + 12 * a + std::min(titleRoom, OverlayTextWidth(factory, tabFormat, tab.title) + 2 * a);
            canvas.Text(tab.title, tabFormat, D2D1_RECT_F{row.left + 12 * a, row.top, titleRight, row.bottom},
                        Times(text, fade));
            const float pathLeft = titleRight + 10 * a;
            const float pathRight = row.right - 10 * a;
            // A path with 24 DIP or less is left out, as too little of it could be read.
            if (pathRight - pathLeft > 24 * a) {
                IDWriteTextFormat* pathFormat = f[WindowOverviewView::kPath].Get();
                // Shortened with the same format and width it is drawn with, so the measured cut
                // fits the space.
                canvas.Text(ElideLeadingFolders(factory, pathFormat, tab.path, pathRight - pathLeft), pathFormat,
                            D2D1_RECT_F{pathLeft, row.top, pathRight, row.bottom}, Times(secondary, fade * 0.9f));
            }
        }
        if (!Empty(layout.moreLine)) {
            const bool hovered = view.hover.kind == kOverviewMoreLine && view.hover.window == window;
            canvas.Text(card.more_text, f[WindowOverviewView::kLabel].Get(), MovedUp(layout.moreLine, view.scroll),
                        hovered ? accent : secondary);
        }
    }

    const D2D1_RECT_F cell = MovedUp(view.newWindowCell, view.scroll);
    const bool active = view.dragging && view.dropTarget.kind == kOverviewNewWindow;
    ComPtr<ID2D1Factory> d2d;
    dc->GetFactory(&d2d);
    ComPtr<ID2D1StrokeStyle> dashes;
    if (d2d) {
        // Without a factory or on failure `dashes` stays null, and the outline is drawn without
        // this style.
        d2d->CreateStrokeStyle(D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                           D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 10.0f,
                                                           D2D1_DASH_STYLE_DASH, 0.0f),
                               nullptr, 0, &dashes);
    }
    if (active) canvas.Fill(cell, 10.0f, Times(accent, 0.1f));
    canvas.Stroke(Grown(cell, -1 * a), 10.0f, active ? accent : Times(text, 0.3f), (active ? 2.0f : 1.5f) * a,
                  dashes.Get());
    const float middle = (cell.top + cell.bottom) / 2;
    const D2D1_COLOR_F label = active ? accent : secondary;
    canvas.Text(L"+", f[WindowOverviewView::kPlus].Get(), D2D1_RECT_F{cell.left, middle - 34 * a, cell.right, middle},
                label);
    canvas.Text(view.texts[kOverviewNewWindow], f[WindowOverviewView::kButton].Get(),
                D2D1_RECT_F{cell.left + 10 * a, middle, cell.right - 10 * a, middle + 24 * a}, label);
    dc->PopAxisAlignedClip();

    const float viewport = content.bottom - content.top;
    // The thumb appears when there is something to scroll; the test also keeps the divisor below
    // above zero.
    if (view.contentHeight > viewport + 1.0f) {
        // The thumb has the share of the track that the visible part has of the content: 400 of
        // 1000 gives 160. Scrolled by 300 of 600, it stands halfway down the remaining 240, at
        // 120. Subtracting the thumb from the track lets it reach the end exactly, even at its
        // minimum of 24 DIP.
        const float thumb = std::max(24 * a, viewport * viewport / view.contentHeight);
        const float top = content.top + view.scroll / (view.contentHeight - viewport) * (viewport - thumb);
        canvas.Fill(D2D1_RECT_F{panel.right - 8 * a, top, panel.right - 5 * a, top + thumb}, 1.5f, Times(text, 0.25f));
    }

    // Both indices are checked against the present cards, which may have been replaced since the
    // drag began.
    if (view.dragging && view.draggedWindow >= 0 && static_cast<size_t>(view.draggedWindow) < view.cards.size()) {
        const WindowOverviewCard& card = view.cards[static_cast<size_t>(view.draggedWindow)];
        if (view.draggedTab >= 0 && static_cast<size_t>(view.draggedTab) < card.tabs.size()) {
            const WindowOverviewTab& tab = card.tabs[static_cast<size_t>(view.draggedTab)];
            IDWriteTextFormat* tabFormat = f[WindowOverviewView::kTab].Get();
            // The copy starts 14 DIP left of the pointer and is centred on it in height, so its
            // coloured dot lies almost under the pointer.
            const float left = view.pointerX - 14 * a;
            // 24 DIP before the title and 10 after it leave 6 to spare: a title of 100 pixels at
            // scale 1 makes a copy of 140, and a long one stops at 280.
            const float width = std::min(280 * a, OverlayTextWidth(factory, tabFormat, tab.title) + 40 * a);
            const D2D1_RECT_F ghost{left, view.pointerY - 15 * a, left + width, view.pointerY + 15 * a};
            canvas.Shadow(ghost, 3, 2.0f, 4.0f, 6.0f, 0.06f);
            canvas.Fill(ghost, 6.0f, panelColour);
            canvas.Stroke(ghost, 6.0f, accent, 1.5f * a);
            canvas.Dot(left + 13 * a, view.pointerY, 4.0f, WindowColour(card.window_color));
            canvas.Text(tab.title, tabFormat, D2D1_RECT_F{left + 24 * a, ghost.top, ghost.right - 10 * a, ghost.bottom},
                        text);
        }
    }
}

}  // namespace quorl::ui
