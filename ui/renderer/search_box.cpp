// The search box of the toolbar in its three looks: a square button in a narrow window, the
// collapsed field with the idle text and its key chip, and the look of a search with the scope and
// mode toggles, the options button and the clear button around the native edit.

#include "ui/fluent/painter_colours.h"
#include "ui/renderer/search_box.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/view_model/address_bar_layout.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/toolbar_draw.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Draws the toolbar's search box and the progress line at its bottom edge.
// MainRenderer::DrawSearchBox picks the look from the window's width and the view model: a narrow
// window without a shown search ends at a single button, the collapsed field draws its own text
// over the painter's field, and the search look places its parts by LayoutAddressBar.
// SearchBoxPainter draws the buttons and toggle fills of that last look and takes the hover state
// from the view model. Texts and the progress line recolour the same spare toolbar brush, so a
// colour holds just until the next request for it.
constexpr std::wstring_view kKeyChip = L"Ctrl+K";

// A part without width is one the layout has left out, so the callers skip drawing it.
bool Shown(const D2D1_RECT_F& r) { return r.left < r.right; }

int32_t Code(ElementId id) { return static_cast<int32_t>(id); }

// Uses the compositor without a check, so callers must have made sure of it first, as
// DrawSearchBox does at its start.
void TrimmedText(MainRenderer& renderer, IDWriteTextFormat* format, const D2D1_COLOR_F& colour,
                 const std::wstring& text, const D2D1_RECT_F& box) {
    Compositor* compositor = renderer.compositor;
    DrawTrimmedText(compositor->deviceContext.Get(), compositor->dwriteFactory.Get(), format,
                    renderer.SpareBrush(kToolbarTextBrush, colour), text, box.left, box.top, box.right - box.left,
                    box.bottom - box.top);
}

}  // namespace

// A result of 0 means that no line is drawn; the clamp keeps the line within the box for values
// beyond 1.
float SearchBoxProgress(const WindowViewModel& vm) {
    // The status bar's progress belongs to the active pane's listing or search; it is the search's
    // while the pane shows one.
    if (!vm.active_pane.is_search || !vm.status.progress_visible) return 0.0f;
    return std::clamp(vm.status.progress, 0.0f, 1.0f);
}

// The painter draws the button's surface and label, and the glyph is laid over it here, which is
// why iconDrawnByCaller is set.
void SearchBoxPainter::DrawButton(const D2D1_RECT_F& rect, std::wstring_view label, std::wstring_view glyph,
                                  int32_t element, bool on) {
    const float s = renderer.scale;
    fluent::ButtonSpec spec;
    spec.rect = rect;
    spec.label = label;
    spec.kind = fluent::kButtonSubtle;
    spec.hover = vm.hover_element == element;
    spec.checked = on;
    spec.iconDrawnByCaller = true;
    renderer.painter.DrawButton(spec);
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    // The glyph box is 20 units, or smaller to leave 2 units free on either side: at scale 1 a
    // button 20 wide gets a box of 16. A tiny button ends at 0 and not at a negative size.
    const float g = std::max(0.0f, std::min({20.0f * s, width - 4.0f * s, height - 4.0f * s}));
    // Without a label the glyph is centred; with one it keeps to the left part of the button.
    const float cx = label.empty() ? (rect.left + rect.right) * 0.5f : rect.left + 18.0f * s;
    const float cy = (rect.top + rect.bottom) * 0.5f;
    DrawGlyphIn(renderer, D2D1_RECT_F{cx - g * 0.5f, cy - g * 0.5f, cx + g * 0.5f, cy + g * 0.5f}, glyph, L"",
                theme.text, 0.8f);
}

// Hovering adds a fixed 0.06 to the alpha whether the toggle is on or off, so an opaque accent
// goes from 0.18 to 0.24 and the two states stay apart.
void SearchBoxPainter::DrawToggleFill(const D2D1_RECT_F& rect, bool on, int32_t element) {
    D2D1_COLOR_F colour = on ? fluent::paint_colours::ScaleAlpha(theme.accent, 0.18f) : fluent::paint_colours::ScaleAlpha(theme.text, 0.07f);
    if (vm.hover_element == element) colour.a = std::min(1.0f, colour.a + 0.06f);
    renderer.painter.FillRoundedRect(rect, 4.0f * renderer.scale, colour);
}

// Draws nothing without a device context, a compositor or a visible box. The parts are painted
// from back to front, with the progress line last, over whichever field was drawn.
void MainRenderer::DrawSearchBox(const WindowViewModel& vm, float width, const Theme& theme) {
    ID2D1DeviceContext* dc = painter.deviceContext;
    if (!dc || !compositor) return;
    const float s = scale;
    const float A = width - SidebarWidth(width);
    const D2D1_RECT_F r = SearchBoxRect(width);
    if (!Shown(r)) return;
    // A search tab keeps the look of a search; only a search being edited covers the navigation row
    // of a narrow window, so there a search tab shows the plain button.
    const bool narrow = A < 480.0f * s;
    const bool showsSearch = SearchBoxShowsSearch(vm, narrow);
    const bool hovered = vm.hover_element == Code(ElementId::SearchBox);

    // The button takes the rightmost 32 units of the box. Returning here also means that this look
    // has no progress line.
    if (!showsSearch && narrow) {
        DrawIconButton(D2D1_RECT_F{r.right - 32.0f * s, r.top, r.right, r.bottom}, theme,
                       hovered ? theme.hoverFill : D2D1_COLOR_F{0, 0, 0, 0}, L"\uE721", L"", theme.textSecondary, 1.0f);
        return;
    }

    fluent::InputState state;
    state.hover = hovered;
    state.focused = vm.omnibar_search_mode;
    IDWriteTextFormat* small = compositor ? compositor->smallFormat.Get() : nullptr;
    if (!showsSearch) {
        fluent::InputFieldSpec field;
        field.rect = r;
        field.state = state;
        field.leadingIcon = L"\uE721";
        field.chip = kKeyChip;
        // The painter is told to leave the text out because it is drawn below, trimmed to end
        // before the key chip.
        field.hideText = true;
        painter.DrawInputField(field);
        const std::wstring& text = vm.search_placeholder.empty() ? LocalizedString(1051) : vm.search_placeholder;
        const float chip = painter.MeasureChipWidth(kKeyChip);
        const float left = r.left + 36.0f * s;
        // With a box from 0 to 300, a chip of 50 and scale 1, the text runs from 36 to 236. The
        // maximum keeps the width from going negative in a box too small for both.
        const float right = std::max(left, r.right - 14.0f * s - chip);
        TrimmedText(*this, compositor->bodyFormat.Get(), theme.textSecondary, text,
                    D2D1_RECT_F{left, r.top, right, r.bottom});
    } else {
        painter.DrawInputFrame(r, state, true);
        SearchBoxPainter box{vm, *this, theme};
        const AddressBarLayout parts = LayoutAddressBar(r, s);
        const bool content = vm.omnibar_search_content;
        // While the omnibar is up its EDIT shows the text itself.
        if (!vm.omnibar_open) {
            // Without typed text the field shows a hint in the secondary colour, and the hint
            // depends on whether contents are searched.
            const bool typed = vm.omnibar_has_text;
            const std::wstring& text = typed ? vm.omnibar_text : LocalizedString(content ? 1837 : 1836);
            DrawIconText(dc, compositor->wrapFormat.Get(),
                         SpareBrush(kToolbarTextBrush, typed ? theme.text : theme.textSecondary), text, parts.edit.left,
                         parts.edit.top, parts.edit.right - parts.edit.left, parts.edit.bottom - parts.edit.top,
                         D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
        // The flash lies beneath the toggle's own fill, so it has to be drawn before it. Its
        // strength fades with the value and is capped at that of 1.
        const float flash = vm.omnibar_scope_flash;
        if (flash > 0.0f && Shown(parts.scope)) {
            painter.FillRoundedRect(parts.scope, 4.0f * s, fluent::paint_colours::ScaleAlpha(theme.accent, 0.18f * std::min(flash, 1.0f)));
        }
        if (Shown(parts.scope)) {
            const D2D1_RECT_F& t = parts.scope;
            const bool current = vm.omnibar_scope_current;
            box.DrawToggleFill(t, current, Code(ElementId::SearchScope));
            const std::wstring_view glyph = current ? L"\uE8B7" : L"\uE774";
            const std::wstring_view fallback = current ? L"." : L"*";
            const D2D1_COLOR_F colour = current ? theme.accent : theme.textSecondary;
            // Without room for a label the glyph has the whole toggle. Otherwise the glyph stands
            // on the left, the arrow on the right and the label between them: in a toggle 100 wide
            // at scale 1 the label runs from 23 to 82.
            if (!parts.scope_label) {
                DrawGlyphIn(*this, t, glyph, fallback, colour, 0.7f);
            } else {
                DrawGlyphIn(*this, D2D1_RECT_F{t.left + 3.0f * s, t.top, t.left + 21.0f * s, t.bottom}, glyph, fallback,
                            colour, 0.7f);
                DrawGlyphIn(*this, D2D1_RECT_F{t.right - 16.0f * s, t.top, t.right - 2.0f * s, t.bottom}, L"\uE70D",
                            L"v", theme.textSecondary, 0.45f);
                // A scope label supplied by the view model has precedence over the two general
                // texts.
                const std::wstring& label =
                    !vm.search_scope_label.empty() ? vm.search_scope_label : LocalizedString(current ? 1835 : 1834);
                TrimmedText(*this, small, theme.text, label,
                            D2D1_RECT_F{t.left + 23.0f * s, t.top, t.right - 18.0f * s, t.bottom});
            }
        }
        if (Shown(parts.mode)) {
            const D2D1_RECT_F& t = parts.mode;
            box.DrawToggleFill(t, content, Code(ElementId::SearchModeToggle));
            const std::wstring_view glyph = content ? L"\uE8A5" : L"\uE8D2";
            const std::wstring_view fallback = content ? L"T" : L"Aa";
            if (!parts.mode_label) {
                DrawGlyphIn(*this, t, glyph, fallback, content ? theme.accent : theme.text, 0.8f);
            } else {
                const std::wstring& label = LocalizedString(content ? 1801 : 1800);
                const float w =
                    compositor ? MeasureTextWidthCached(compositor->dwriteFactory.Get(), small, label) : 0.0f;
                // Centres glyph, gap and label as one group. At scale 1, a toggle from 0 to 100
                // with a label of 43 gives (100 - 43 - 14 - 3) / 2 = 20, and the label starts at
                // 37. A long label stops the group 4 units from the left edge and is trimmed on
                // the right.
                const float x = std::max(t.left + 4.0f * s, (t.left + t.right - w - 14.0f * s - 3.0f * s) * 0.5f);
                DrawGlyphIn(*this, D2D1_RECT_F{x, t.top, x + 14.0f * s, t.bottom}, glyph, fallback,
                            content ? theme.accent : theme.textSecondary, 0.6f);
                TrimmedText(*this, small, theme.text, label, D2D1_RECT_F{x + 17.0f * s, t.top, t.right, t.bottom});
            }
        }
        if (vm.search_options_available && Shown(parts.options)) box.DrawButton(parts.options, L"", L"\uE9E9", Code(ElementId::SearchOptions), false);
        if (Shown(parts.last_button)) {
            // The same button either clears or goes back. The element chosen here is compared with
            // the hovered one, so it has to agree with the element reported for this place or the
            // hover look is lost.
            box.DrawButton(parts.last_button, L"", L"\uE711",
                           Code(SearchLastButtonClears(vm) ? ElementId::SearchClear : ElementId::SearchBack), false);
        }
    }

    const float progress = SearchBoxProgress(vm);
    if (progress > 0.0f) {
        const float y = r.bottom - 1.0f * s;
        const float right = r.right - 6.0f * s;
        // The line is anchored 6 units from the right edge and grows to the left, gaining opacity
        // as it does. At scale 1 a box 312 wide with a progress of 0.5 gets a line of 150 at half
        // the accent's alpha.
        const float length = (r.right - r.left - 12.0f * s) * progress;
        if (ID2D1SolidColorBrush* brush = SpareBrush(kToolbarTextBrush, fluent::paint_colours::ScaleAlpha(theme.accent, progress))) {
            dc->DrawLine(D2D1_POINT_2F{right - length, y}, D2D1_POINT_2F{right, y}, brush, 2.0f * s);
        }
    }
}

}  // namespace quorl::ui
