// The floating elements of a frame, over the content and the status bar: the drop zones of a tab
// dragged in from another window, the pill and drop hint that follow a dragged tab, the hover
// tooltip, the recent-changes card, the tip card and the info tip.

#include "ui/renderer/frame_overlays.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>

#include "core/ui_language.h"
#include "ui/graphics/card_colors.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/popup_window.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/row_cells.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The text into which PaneCountText puts the number of panes.
constexpr int32_t kTextPanes = 2633;
constexpr int32_t kTextViewRecentChanges = 1724;
// InfoTipLines drops what follows the sixth line, which bounds the height of the info tip.
constexpr size_t kInfoTipLineLimit = 6;
// The amber of a tooltip that warns.
constexpr D2D1_COLOR_F kWarningAmber{0.8314f, 0.5412f, 0.1020f, 1.0f};

// clamp(v, lo, hi) where the lower bound wins when the range is empty.
float ClampLowWins(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }

float Width(const D2D1_RECT_F& r) { return r.right - r.left; }

// Works on its own copy, so the theme's colour keeps its alpha.
D2D1_COLOR_F WithAlpha(D2D1_COLOR_F colour, float alpha) {
    colour.a = alpha;
    return colour;
}

// The renderer's background for text is the card's colour while text is drawn on a card.
class CardTextBackground {
public:
    // The old colour is saved in the initialiser list, before the body overwrites it. The object
    // needs a name at the place of use: a temporary would restore the colour before the text is
    // drawn.
    CardTextBackground(MainRenderer& renderer, const D2D1_COLOR_F& card)
        : renderer_(renderer), saved_(renderer.textBackground) {
        renderer.textBackground = card;
    }
    // Restoring here covers the early returns too, such as a drop hint without secondary text or
    // an info tip of one line.
    ~CardTextBackground() { renderer_.textBackground = saved_; }
    // A copy would put the saved colour back a second time, possibly over a newer one.
    CardTextBackground(const CardTextBackground&) = delete;
    CardTextBackground& operator=(const CardTextBackground&) = delete;

private:
    MainRenderer& renderer_;
    D2D1_COLOR_F saved_;
};

// Empty text or a missing format measures 0, which the layout functions take as a part that needs
// no room.
float TextWidth(const MainRenderer& renderer, IDWriteTextFormat* format, std::wstring_view text) {
    return text.empty() || !format ? 0.0f : CachedTextWidth(renderer.compositor, format, text);
}

// One line of text in the box with the renderer's text drawer, in the colour.
void CardText(MainRenderer& renderer, IDWriteTextFormat* format, std::wstring_view text, const D2D1_COLOR_F& colour,
              float x, float y, float width, float height) {
    if (text.empty() || !format) return;
    ID2D1SolidColorBrush* brush = renderer.painter.SharedBrush(colour);
    renderer.DrawIconText(renderer.compositor->deviceContext.Get(), format, brush, text, x, y, width, height,
                          D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

// The zones are used as they come from the view model, in the frame's coordinates; only the corner
// radius and the outline are scaled here.
void DrawDropZones(MainRenderer& renderer, const WindowViewModel& vm, const Theme& theme) {
    if (!vm.pane_drop_zones_visible) return;
    const float s = renderer.scale;
    const D2D1_COLOR_F accent = ThemeColour(theme, 23);
    for (const D2D1_RECT_F& zone : vm.pane_drop_zones) {
        renderer.painter.FillRoundedRect(zone, 8.0f * s, WithAlpha(accent, 0.16f));
        renderer.painter.StrokeRoundedRect(zone, 8.0f * s, accent, 2.0f * s);
    }
}

// Measures title and count, lets LayoutTabPill place the card, then draws at the same offsets that
// the layout added up: icon at 10 DIP, title at 30, count 7 after the title.
void DrawTabPill(MainRenderer& renderer, const TabDragGhost& ghost, const D2D1_RECT_F& client, const Theme& theme,
                 const CardColors& colours) {
    Compositor* compositor = renderer.compositor;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteTextFormat* titleFormat = compositor->secondaryFormat.Get();
    IDWriteTextFormat* countFormat = compositor->smallFormat.Get();
    const float s = renderer.scale;
    // Empty for a single pane; its width is then 0, and both the layout and the drawing below
    // leave the count out.
    const std::wstring count = PaneCountText(ghost.pane_count);
    const TabPillLayout pill = LayoutTabPill(client, ghost.x, ghost.y, TextWidth(renderer, titleFormat, ghost.title),
                                             TextWidth(renderer, countFormat, count), s);
    const D2D1_RECT_F& card = pill.card;
    DrawElevatedCard(dc, card, 14.0f * s, colours, s, renderer.highContrast);
    const CardTextBackground background(renderer, colours.fill);
    renderer.DrawIconGlyph(card.left + 10.0f * s, card.top, 16.0f * s, 28.0f * s, L"\xE8B7", L"[]",
                           ThemeColour(theme, 38), 0.95f);
    if (titleFormat && !ghost.title.empty()) {
        // The layout caps the title's width at 220 DIP, so a long title gets less room here than
        // it measured.
        DrawNameKeepingExtension(dc, compositor->dwriteFactory.Get(), titleFormat,
                                 renderer.painter.SharedBrush(colours.text), ghost.title, card.left + 30.0f * s,
                                 card.top, pill.titleWidth, 28.0f * s, s);
    }
    if (pill.countWidth > 0.0f) {
        // The box is one pixel wider than the measured text because CardText clips to it, and a
        // rounding difference could otherwise cut the last glyph.
        CardText(renderer, countFormat, count, colours.accent, card.left + 30.0f * s + pill.titleWidth + 7.0f * s,
                 card.top, pill.countWidth + 1.0f, 28.0f * s);
    }
}

// Draws the text as three runs side by side with the middle one in the accent colour, then an
// optional secondary text behind a thin line. Serves a dragged tab as well as files dragged over
// the window.
void DrawDropHint(MainRenderer& renderer, const TabDragGhost& ghost, const D2D1_RECT_F& client,
                  const CardColors& colours) {
    if (ghost.path.empty()) return;
    Compositor* compositor = renderer.compositor;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteTextFormat* body = compositor->bodyFormat.Get();
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    const float s = renderer.scale;
    const DropHintParts parts = SplitDropHint(ghost.path, ghost.match_start, ghost.match_length);
    // The runs are measured one by one, and their sum sizes the card. The same widths advance x
    // below, so the last run ends 14 DIP before the right edge when there is no secondary text.
    const float f = TextWidth(renderer, body, parts.prefix);
    const float g = TextWidth(renderer, body, parts.highlight);
    const float h = TextWidth(renderer, body, parts.suffix);
    const bool secondary = !ghost.hint.empty();
    const float b = secondary ? TextWidth(renderer, small, ghost.hint) : 0.0f;
    const D2D1_RECT_F card = LayoutDropHint(client, ghost.x, ghost.y, f + g + h, secondary, b, s);
    DrawElevatedCard(dc, card, 14.0f * s, colours, s, renderer.highContrast);
    const CardTextBackground background(renderer, colours.fill);
    const float height = 28.0f * s;
    float x = card.left + 14.0f * s;
    CardText(renderer, body, parts.prefix, colours.text, x, card.top, f + 1.0f, height);
    x += f;
    CardText(renderer, body, parts.highlight, colours.accent, x, card.top, g + 1.0f, height);
    x += g;
    CardText(renderer, body, parts.suffix, colours.text, x, card.top, h + 1.0f, height);
    x += h;
    if (!secondary) return;
    // The line stands 8 DIP after the text and the secondary text starts 8 DIP after the line;
    // LayoutDropHint reserves 17 DIP for this. Rounding keeps the one-pixel line on a whole pixel.
    const float line = std::round(x + 8.0f * s);
    if (ID2D1SolidColorBrush* brush = renderer.painter.SharedBrush(colours.border)) {
        dc->FillRectangle(D2D1::RectF(line, card.top + 8.0f * s, line + 1.0f, card.top + 20.0f * s), brush);
    }
    CardText(renderer, small, ghost.hint, colours.secondaryText, line + 8.0f * s, card.top, b + 1.0f, height);
}

// The card is sized from the full text first; only when the client is too narrow for it is the
// text cut to the width that the layout leaves.
void DrawTooltip(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (vm.tooltip_text.empty()) return;
    Compositor* compositor = renderer.compositor;
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    const float s = renderer.scale;
    const TooltipLayout tip = LayoutTooltip(client, static_cast<float>(vm.tooltip_x), static_cast<float>(vm.tooltip_y),
                                            TextWidth(renderer, small, vm.tooltip_text), s);
    const D2D1_RECT_F& card = tip.card;
    fluent::Painter& painter = renderer.painter;
    painter.FillRoundedRect(card, 4.0f * s, ThemeColour(theme, 18));
    if (vm.tooltip_warning) {
        painter.StrokeRoundedRect(card, 4.0f * s, kWarningAmber, 1.5f * s);
        // The bar takes 3 to 6 DIP from the left, within the 10 DIP inset of the text, so a
        // warning needs no layout of its own. Its height of 14 leaves 5 DIP above and below in the
        // 24 DIP card.
        painter.FillRoundedRect(D2D1::RectF(card.left + 3.0f * s, card.top + 5.0f * s, card.left + 6.0f * s,
                                            card.top + 19.0f * s),
                                1.5f * s, kWarningAmber);
    } else {
        painter.StrokeRoundedRect(card, 4.0f * s, ThemeColour(theme, 15), 1.0f);
    }
    const std::wstring text =
        tip.shortened ? FitTextEnd(vm.tooltip_text, tip.textWidth,
                                   [&](std::wstring_view part) { return TextWidth(renderer, small, part); })
                      : vm.tooltip_text;
    // The card's fill can be translucent, so text drawing is told the opaque colour that results
    // over the window's background.
    const CardTextBackground background(renderer, CardSurfaceColour(theme));
    CardText(renderer, small, text, ThemeColour(theme, 1), card.left + 10.0f * s, card.top, tip.textWidth, 24.0f * s);
}

// Draws the lines of the text from the top and the localized action line from the bottom of the
// card. The offsets must stay in step with the height computed in ChangesPopupRect.
void DrawChangesCard(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    const ChangesCardView& changes = vm.changes_popup;
    if (!changes.visible) return;
    Compositor* compositor = renderer.compositor;
    const float s = renderer.scale;
    const D2D1_RECT_F card = ChangesPopupRect(changes, client, s);
    fluent::Painter& painter = renderer.painter;
    painter.FillRoundedRect(card, 8.0f * s, ThemeColour(theme, 18));
    const D2D1_COLOR_F surface = CardSurfaceColour(theme);
    const int32_t lines = changes.LineCount();
    std::wstring_view rest = changes.text;
    for (int32_t i = 0; i < lines; ++i) {
        // Without a further line break `end` is npos: substr then takes the whole rest, and the
        // loop stops after drawing it even if more lines were counted.
        const size_t end = rest.find(L'\n');
        const std::wstring_view line = rest.substr(0, end);
        const float top = card.top + 10.0f * s + 24.0f * s * static_cast<float>(i);
        painter.DrawTextWithTint(line, D2D1::RectF(card.left + 14.0f * s, top, card.right - 14.0f * s, top + 24.0f * s),
                                 compositor->smallFormat.Get(), ThemeColour(theme, 1), 0, surface);
        if (end == std::wstring_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    painter.DrawTextWithTint(LocalizedString(kTextViewRecentChanges),
                             D2D1::RectF(card.left + 14.0f * s, card.bottom - 38.0f * s, card.right - 14.0f * s,
                                         card.bottom - 8.0f * s),
                             compositor->bodyFormat.Get(), ThemeColour(theme, 23), 0, surface);
}

// The info tip has the lowest claim to the screen: it stays away while the changes card, a
// tooltip, a popup list, the window overview or the window switcher is up.
void DrawInfoTip(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (vm.info_tip_text.empty() || vm.changes_popup.visible || !vm.tooltip_text.empty()) return;
    if (renderer.popupList.OpenOrClosing() || renderer.windowOverview.open || renderer.windowSwitcher.open) return;
    IDWriteTextFormat* small = renderer.compositor->smallFormat.Get();
    const float s = renderer.scale;
    // The lines are views into the view model's string and hold no text of their own.
    const std::vector<std::wstring_view> lines = InfoTipLines(vm.info_tip_text);
    float widest = 0.0f;
    for (std::wstring_view line : lines) widest = std::max(widest, TextWidth(renderer, small, line));
    const D2D1_RECT_F card =
        LayoutInfoTip(client, static_cast<float>(vm.info_tip_x), static_cast<float>(vm.info_tip_y),
                      static_cast<int32_t>(lines.size()), widest, vm.hover_element, renderer.statusBarHeight, s);
    fluent::Painter& painter = renderer.painter;
    painter.FillRoundedRect(card, 4.0f * s, ThemeColour(theme, 18));
    painter.StrokeRoundedRect(card, 4.0f * s, ThemeColour(theme, 15), 1.0f);
    const CardTextBackground background(renderer, CardSurfaceColour(theme));
    // Taken from the card and not from the widest line, because the layout may have narrowed the
    // card to fit the client. The 20 DIP are the insets of both sides.
    const float textWidth = Width(card) - 20.0f * s;
    // One line uses the full height of the 28 DIP card; several lines start 5 DIP down in rows of
    // 18 DIP, as LayoutInfoTip counts them.
    if (lines.size() == 1) {
        CardText(renderer, small, lines[0], ThemeColour(theme, 1), card.left + 10.0f * s, card.top, textWidth,
                 card.bottom - card.top);
        return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        CardText(renderer, small, lines[i], ThemeColour(theme, 1), card.left + 10.0f * s,
                 card.top + 5.0f * s + 18.0f * s * static_cast<float>(i), textWidth, 18.0f * s);
    }
}

}  // namespace

// At scale 1 a title of 100 and a count of 40 give 30 + 100 + 7 + 40 + 13 = 190 pixels; without a
// count the card is 143 wide. The returned widths are the ones to draw with.
TabPillLayout LayoutTabPill(const D2D1_RECT_F& client, float anchorX, float anchorY, float titleWidth,
                            float countWidth, float s) {
    TabPillLayout out;
    out.titleWidth = std::min(220.0f * s, std::max(titleWidth, 0.0f));
    out.countWidth = std::max(countWidth, 0.0f);
    const float width = 30.0f * s + out.titleWidth + (out.countWidth > 0.0f ? 7.0f * s + out.countWidth : 0.0f) + 13.0f * s;
    const float height = 28.0f * s;
    // The anchor falls 28 DIP into the card and on its middle line. Near an edge the card slides
    // to stay inside; in a client smaller than the card its left and top edges win.
    const float x = std::round(ClampLowWins(anchorX - 28.0f * s, client.left, client.right - width));
    const float y = std::round(ClampLowWins(anchorY - 14.0f * s, client.top, client.bottom - height));
    out.card = D2D1::RectF(x, y, x + width, y + height);
    return out;
}

std::wstring PaneCountText(int32_t paneCount) {
    return paneCount > 1 ? FormatCountText(LocalizedString(kTextPanes), paneCount) : std::wstring();
}

// Splits at a range that may reach past the text. With ten characters, start 8 and length 5 the
// parts have 8, 2 and 0 characters; a start beyond the end leaves everything in the prefix. The
// parts are views, so the text must outlive them.
DropHintParts SplitDropHint(std::wstring_view text, uint64_t start, uint64_t length) {
    // The minimum is taken in 64 bits before the cast, so a huge value cannot wrap where size_t is
    // smaller. It also keeps `first` within the text, so the subtraction below cannot underflow.
    const size_t first = static_cast<size_t>(std::min<uint64_t>(start, text.size()));
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, text.size() - first));
    return DropHintParts{text.substr(0, first), text.substr(first, count), text.substr(first + count)};
}

// Places the card right of and below the anchor, and flips it to the other side where it would
// come within 6 DIP of the edge. In a client 800 wide at scale 1, a card of 200 at anchor 700
// would reach 914, so it starts at 700 - 200 - 10 = 490.
D2D1_RECT_F LayoutDropHint(const D2D1_RECT_F& client, float anchorX, float anchorY, float textWidth,
                           bool hasSecondary, float secondaryWidth, float s) {
    const float width = textWidth + 28.0f * s + (hasSecondary ? 17.0f * s + secondaryWidth : 0.0f);
    const float height = 28.0f * s;
    float x = anchorX + 14.0f * s;
    if (x + width > client.right - 6.0f * s) x = anchorX - width - 10.0f * s;
    float y = anchorY + 22.0f * s;
    if (y + height > client.bottom - 6.0f * s) y = anchorY - height - 22.0f * s;
    // After a flip the card may stick out on the left or top. These limits are applied last and
    // win, so a card too large for the client runs over the right or bottom edge.
    x = std::round(std::max(x, client.left + 6.0f * s));
    y = std::round(std::max(y, client.top + 6.0f * s));
    return D2D1::RectF(x, y, x + width, y + height);
}

// Sizes the tooltip to its text plus 10 DIP on both sides, or to the client less its margins. In a
// client 200 wide at scale 1, a text of 300 gives a card of 192, a text width of 172 and
// `shortened` set.
TooltipLayout LayoutTooltip(const D2D1_RECT_F& client, float anchorX, float anchorY, float textWidth, float s) {
    TooltipLayout out;
    const float margin = 4.0f * s;
    const float room = std::max(Width(client) - 2.0f * margin, 0.0f);
    float width = std::max(textWidth, 0.0f) + 20.0f * s;
    out.textWidth = std::max(textWidth, 0.0f);
    if (width > room) {
        width = room;
        out.textWidth = std::max(room - 20.0f * s, 0.0f);
        out.shortened = true;
    }
    const float height = 24.0f * s;
    // Near the right or bottom edge the tooltip slides back inside instead of flipping, with the
    // left and top margins winning in a client too small for it.
    const float x = std::max(std::min(client.right - width - margin, anchorX + 14.0f * s), client.left + margin);
    const float y = std::max(std::min(client.bottom - height - margin, anchorY + 16.0f * s), client.top + margin);
    out.card = D2D1::RectF(x, y, x + width, y + height);
    return out;
}

// Returns at least one line: empty text gives one empty line, and a line break at the end adds an
// empty line after it. The views point into the caller's text.
std::vector<std::wstring_view> InfoTipLines(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    while (lines.size() < kInfoTipLineLimit) {
        const size_t end = text.find(L'\n');
        lines.push_back(text.substr(0, end));
        if (end == std::wstring_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Places the tip below and right of the anchor, with exceptions for two hovered elements. The left
// and top limits are a bare 8 DIP, so the client is taken to start at 0, 0.
D2D1_RECT_F LayoutInfoTip(const D2D1_RECT_F& client, float anchorX, float anchorY, int32_t lineCount,
                          float widestLine, int32_t hoveredElement, float statusHeight, float s) {
    const int32_t lines = std::max(lineCount, 1);
    const float width = std::min(client.right - 16.0f * s, widestLine + 20.0f * s);
    // Three lines at scale 1 take 3 x 18 + 10 = 64 pixels, the 10 being the 5 DIP above and below
    // the rows that DrawInfoTip leaves.
    const float height = lines == 1 ? 28.0f * s : 18.0f * s * static_cast<float>(lines) + 10.0f * s;
    const float x = ClampLowWins(anchorX + 12.0f * s, 8.0f * s, client.right - width - 8.0f * s);
    float y0 = anchorY + 18.0f * s;
    // For this element the height of the anchor is ignored and the tip sits 8 DIP above the status
    // bar.
    if (hoveredElement == static_cast<int32_t>(ElementId::StatusCancelSearch)) {
        y0 = client.bottom - statusHeight - height - 8.0f * s;
    } else if (hoveredElement == static_cast<int32_t>(ElementId::ItemFolderSize) &&
               y0 + height > client.bottom - 8.0f * s && anchorY - height - 18.0f * s >= 8.0f * s) {
        // Reached only when the tip would not fit below and has room above. For other elements the
        // clamp below just pushes the tip up, which may bring it over the anchor.
        y0 = anchorY - height - 18.0f * s;
    }
    const float y = ClampLowWins(y0, 8.0f * s, client.bottom - height - 8.0f * s);
    return D2D1::RectF(x, y, x + width, y + height);
}

// Anchors the card to the bottom right, above the status bar. At scale 1, a client of 1000 by 800
// with a status bar of 28 gives a card from 644, 610 to 984, 760.
TipCardLayout LayoutTipCard(const D2D1_RECT_F& client, float statusHeight, float s) {
    TipCardLayout out;
    const float right = client.right - 16.0f * s;
    // A very narrow client gives width 0, not a negative one. The inner rectangles are not fitted
    // to such a card; DrawTipCard refuses cards under 200 DIP.
    const float width = std::max(std::min(Width(client) - 32.0f * s, 340.0f * s), 0.0f);
    const float bottom = client.bottom - statusHeight - 12.0f * s;
    const float top = bottom - 150.0f * s;
    const float left = right - width;
    out.card = D2D1_RECT_F{left, top, right, bottom};
    out.close = D2D1_RECT_F{right - 34.0f * s, top + 8.0f * s, right - 8.0f * s, top + 34.0f * s};
    out.icon = D2D1_RECT_F{left + 12.0f * s, top + 12.0f * s, left + 36.0f * s, top + 36.0f * s};
    // Runs from 4 DIP after the icon to 4 DIP before the close button, so a long title has to end
    // short of both.
    out.title = D2D1_RECT_F{out.icon.right + 4.0f * s, top + 12.0f * s, right - 38.0f * s, top + 36.0f * s};
    // The body is 56 DIP high and ends 10 DIP above the buttons, whose top lies 106 DIP down the
    // 150 DIP card.
    out.body = D2D1_RECT_F{left + 16.0f * s, top + 40.0f * s, right - 16.0f * s, top + 96.0f * s};
    out.primary = D2D1_RECT_F{right - 132.0f * s, bottom - 44.0f * s, right - 16.0f * s, bottom - 14.0f * s};
    // On a full card of 340 DIP this spans 8 to 200 from the left, 8 short of the primary button.
    // The lower bound keeps the right edge from passing the left one on a narrow card.
    out.secondary = D2D1_RECT_F{left + 8.0f * s, bottom - 44.0f * s, std::max(out.primary.left - 8.0f * s, left + 8.0f * s),
                                bottom - 14.0f * s};
    return out;
}

D2D1_RECT_F ChangesPopupRect(const ChangesCardView& popup, const D2D1_RECT_F& client, float s) {
    const int32_t lines = popup.LineCount();
    const float width = std::min(Width(client) - 16.0f * s, 320.0f * s);
    // The 54 DIP hold the 10 above the lines, a gap of 6, the action line of 30 and 8 below it.
    // Two lines at scale 1 make 102 pixels: text from 10 to 58, action from 64 to 94.
    const float height = (static_cast<float>(lines) * 24.0f + 54.0f) * s;
    // The lower bound wins when the client is too small for both.
    const auto clampLow = [](float v, float lo, float hi) { return std::max(std::min(v, hi), lo); };
    const float left = clampLow(static_cast<float>(popup.anchor_x), client.left + 8.0f * s, client.right - width - 8.0f * s);
    const float top = clampLow(static_cast<float>(popup.anchor_y) + 10.0f * s, client.top + 8.0f * s,
                               client.bottom - height - 8.0f * s);
    return D2D1_RECT_F{left, top, left + width, top + height};
}

// Blends the card's colour over the window background by the card's alpha and returns it opaque.
// With alpha 0.5, a channel of 1.0 over 0.2 becomes 0.6.
D2D1_COLOR_F CardSurfaceColour(const Theme& theme) {
    const D2D1_COLOR_F& card = ThemeColour(theme, 18);
    const D2D1_COLOR_F& ground = ThemeColour(theme, 0);
    const float t = std::clamp(card.a, 0.0f, 1.0f);
    return D2D1_COLOR_F{ground.r + (card.r - ground.r) * t, ground.g + (card.g - ground.g) * t,
                        ground.b + (card.b - ground.b) * t, 1.0f};
}

// The order of the calls is the stacking order, with later elements lying on top. A dragged tab
// takes precedence over the hint for dragged files, so one drop hint at most is drawn.
void MainRenderer::DrawFrameOverlays(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    DrawDropZones(*this, vm, theme);
    if (vm.tab_drag_ghost.visible) {
        const CardColors colours = MakeCardColors(theme, highContrast);
        DrawTabPill(*this, vm.tab_drag_ghost, client, theme, colours);
        DrawDropHint(*this, vm.tab_drag_ghost, client, colours);
    } else if (vm.drop_hint_visible && !vm.drop_hint_text.empty()) {
        // Files dragged over the window: the same card beside the pointer, a move's text in the
        // accent colour.
        TabDragGhost hint;
        hint.x = static_cast<float>(vm.drop_hint_x);
        hint.y = static_cast<float>(vm.drop_hint_y);
        hint.path = vm.drop_hint_text;
        if (vm.drop_hint_move) hint.match_length = hint.path.size();
        DrawDropHint(*this, hint, client, MakeCardColors(theme, highContrast));
    }
    DrawTooltip(*this, vm, client, theme);
    DrawChangesCard(*this, vm, client, theme);
    // The tip card gives way to a tooltip, whereas DrawInfoTip makes its own checks of what else
    // is showing.
    if (vm.tip_visible && vm.tooltip_text.empty()) DrawTipCard(vm, client, theme);
    DrawInfoTip(*this, vm, client, theme);
}

void MainRenderer::DrawTipCard(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    const float s = scale;
    const TipCardLayout layout = LayoutTipCard(client, statusBarHeight, s);
    // The card is the client's width less 32 DIP, so in a window narrower than 232 DIP no tip is
    // drawn.
    if (Width(layout.card) < 200.0f * s) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const D2D1_COLOR_F accent = ThemeColour(theme, 23);
    painter.FillRoundedRect(layout.card, 8.0f * s, ThemeColour(theme, 18));
    painter.StrokeRoundedRect(layout.card, 8.0f * s, WithAlpha(accent, 0.55f), s);
    const D2D1_COLOR_F surface = CardSurfaceColour(theme);
    // Holds until the end of the method, so the icon and the buttons are drawn against the card's
    // colour too.
    const CardTextBackground background(*this, surface);
    DrawIconGlyph(layout.icon.left, layout.icon.top, Width(layout.icon), layout.icon.bottom - layout.icon.top,
                  L"\xE82F", L"!", accent, 0.72f);
    painter.DrawTextWithTint(vm.tip_title, layout.title, compositor->titleFormat.Get(), ThemeColour(theme, 1), 0,
                             surface);
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    const D2D1_RECT_F& body = layout.body;
    ComPtr<IDWriteTextLayout> text;
    // The body wraps over several lines, which needs a layout of its own. Its size is kept at 1 or
    // more, so a collapsed rectangle is not passed on.
    if (small && factory && !vm.tip_text.empty() &&
        SUCCEEDED(factory->CreateTextLayout(vm.tip_text.c_str(), static_cast<UINT32>(vm.tip_text.size()), small,
                                            std::max(Width(body), 1.0f), std::max(body.bottom - body.top, 1.0f),
                                            &text))) {
        // Wrapping and alignment are set on this layout only; the shared small format stays as the
        // other texts expect it.
        text->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        text->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        text->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        if (ID2D1SolidColorBrush* brush = painter.SharedBrush(ThemeColour(theme, 2))) {
            // The layout's own clip is not honoured everywhere; the body must not run into the buttons.
            dc->PushAxisAlignedClip(body, D2D1_ANTIALIAS_MODE_ALIASED);
            dc->DrawTextLayout(D2D1::Point2F(body.left, body.top), text.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
            dc->PopAxisAlignedClip();
        }
    }
    // A button without a label shows its icon alone. The hover look comes from comparing the view
    // model's hovered element with the one that the button stands for.
    const auto button = [&](const D2D1_RECT_F& rect, std::wstring_view label, std::wstring_view icon,
                            fluent::ButtonKind kind, ElementId element) {
        fluent::ButtonSpec spec;
        spec.rect = rect;
        spec.label = label;
        spec.icon = icon;
        spec.iconOnly = label.empty();
        spec.kind = kind;
        spec.hover = vm.hover_element == static_cast<int32_t>(element);
        painter.DrawButton(spec);
    };
    button(layout.close, {}, L"\xE711", fluent::kButtonSubtle, ElementId::TipClose);
    button(layout.secondary, vm.tip_dismiss, {}, fluent::kButtonSubtle, ElementId::TipsOff);
    button(layout.primary, vm.tip_action, {}, fluent::kButtonAccent, ElementId::TipAction);
}

}  // namespace quorl::ui
