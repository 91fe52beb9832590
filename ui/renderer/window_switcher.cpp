// The window switcher's view: the centred panel of window cells, its mouse questions and its drawing
// over everything else in the frame.

#include "ui/renderer/window_switcher.h"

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

using Microsoft::WRL::ComPtr;

WindowSwitcherView::~WindowSwitcherView() {
    ReleaseFormats();
    cells.clear();
    hint.clear();
    entries.clear();
}

// Layout runs last because it reads the entries, selection, area and scale stored before it. An
// empty entry list closes the view, and a later call with entries opens it again.
void WindowSwitcherView::SetContent(WindowSwitcherContent&& content, const D2D1_RECT_F& clientArea,
                                    float overlayScale) {
    entries = std::move(content.entries);
    selected = content.selected;
    hint = std::move(content.hint);
    area = clientArea;
    // Layout divides by the scale, so zero or a negative value falls back to 1.
    scale = overlayScale > 0.0f ? overlayScale : 1.0f;
    open = !entries.empty();
    Layout();
}

void WindowSwitcherView::Layout() {
    const int32_t count = static_cast<int32_t>(entries.size());
    // Cells keep the index of their entry. Those in rows scrolled out of view stay at this empty
    // rectangle, which the drawing skips.
    cells.assign(entries.size(), D2D1_RECT_F{});
    // Without entries the clamps below would get an upper bound under their lower bound. The panel
    // keeps its old rectangle here, which is why PanelContains checks open first.
    if (count == 0) return;
    const float a = scale;
    const float width = area.right - area.left;
    const float height = area.bottom - area.top;
    // A column takes 218 DIP, a 208 DIP cell and a 10 DIP gap. At scale 1 a width of 1000 gives
    // 954 / 218, so 4 columns, but no more than there are entries and at least one.
    const int32_t columns = std::clamp(static_cast<int32_t>(std::trunc((width - 46 * a) / (218 * a))), 1, count);
    // Rounds up: 7 entries in 4 columns make (7 + 3) / 4 = 2 rows.
    const int32_t rows = (count + columns - 1) / columns;
    const float panelWidth = static_cast<float>(columns - 1) * 10 * a + static_cast<float>(columns) * 208 * a + 32 * a;
    // A row takes 138 DIP, a 128 DIP cell and a 10 DIP gap. At scale 1 a height of 400 gives 324 /
    // 138, so 2 rows are shown when there are that many.
    const int32_t shownRows = std::clamp(static_cast<int32_t>(std::trunc((height - 76 * a) / (138 * a))), 1, rows);
    // An out-of-range selection is clamped only for choosing the visible rows; the stored value
    // stays as it was.
    const int32_t focus = std::clamp(selected, 0, count - 1);
    // When not every row fits, the rows scroll so that the selection's row is the last one shown.
    const int32_t firstRow = std::clamp(focus / columns - shownRows + 1, 0, rows - shownRows);
    // Two gapped rows plus 32 DIP of padding and 30 for the hint: 10 + 256 + 62 = 328 DIP, half of
    // it on each side of the centre.
    const float halfHeight =
        (static_cast<float>(shownRows - 1) * 10 + static_cast<float>(shownRows) * 128 + 32 + 30) * a / 2;
    // Leaves at least 8 DIP of the client area free on each side of the panel.
    const float halfWidth = std::min(width - 16 * a, panelWidth) / 2;
    const float centreX = (area.left + area.right) / 2;
    const float centreY = (area.top + area.bottom) / 2;
    panel = D2D1_RECT_F{centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = i / columns;
        const int32_t shown = row - firstRow;
        if (shown < 0 || shown >= shownRows) continue;
        // A short last row is centred like the full ones.
        const int32_t inRow = std::min(columns, count - columns * row);
        // With 7 entries in 4 columns the second row holds 3 cells, 20 + 624 = 644 DIP, and starts
        // 322 DIP left of the centre; the full row, 862 DIP wide, starts 431 left.
        const float rowWidth = (static_cast<float>(inRow - 1) * 10 + static_cast<float>(inRow) * 208) * a;
        const float x = centreX - rowWidth / 2 + static_cast<float>(i % columns) * 218 * a;
        // Counts from the first visible row, so that row sits at the panel's top padding however
        // far the rows are scrolled.
        const float y = panel.top + 16 * a + static_cast<float>(shown) * 138 * a;
        cells[static_cast<size_t>(i)] = D2D1_RECT_F{x, y, x + 208 * a, y + 128 * a};
    }
}

bool WindowSwitcherView::PanelContains(float x, float y) const { return open && RectContains(panel, x, y); }

// A point in a gap, the padding or the hint gives -1 although PanelContains is true there; a
// caller needs both to tell the panel's background from the outside.
int32_t WindowSwitcherView::EntryAt(float x, float y) const {
    if (!open) return -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (RectContains(cells[i], x, y)) return static_cast<int32_t>(i);
    }
    return -1;
}

void WindowSwitcherView::EnsureFormats(IDWriteFactory* factory, IDWriteTextFormat* reference) {
    const float k = scale * TextScale();
    // The name format stands for all three: if it is missing, the whole set is made again. A
    // different reference font alone does not rebuild them; ReleaseFormats has to come first.
    if (formats[kName] && std::fabs(formatScale - k) < 0.001f) return;
    ReleaseFormats();
    formatScale = k;
    const OverlayFont font = OverlayFontOf(reference);
    formats[kName] = MakeOverlayTextFormat(factory, font.family.c_str(), font.locale.c_str(), 14.0f, 600.0f, k);
    formats[kLabel] = MakeOverlayTextFormat(factory, font.family.c_str(), font.locale.c_str(), 12.0f, 400.0f, k);
    formats[kHint] = MakeOverlayTextFormat(factory, font.family.c_str(), font.locale.c_str(), 12.0f, 400.0f, k);
    if (formats[kHint]) formats[kHint]->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
}

// Emptying the name format is what makes the next EnsureFormats rebuild, even at an unchanged
// scale.
void WindowSwitcherView::ReleaseFormats() {
    for (auto& format : formats) format.Reset();
}

// Paints back to front with the rectangles of the last Layout and computes none of its own, so a
// changed window size needs a new SetContent or Layout first.
void MainRenderer::DrawWindowSwitcher(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* reference,
                                      const Theme& theme) {
    WindowSwitcherView& view = windowSwitcher;
    if (!view.open || view.entries.empty() || !dc || !factory) return;
    // Has to precede the raw format pointers taken below, since a rebuild releases the old
    // formats.
    view.EnsureFormats(factory, reference);
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(dc->CreateSolidColorBrush(kOverlayBlack, &brush)) || !brush) return;
    const OverlayCanvas canvas{dc, brush.Get(), view.scale};
    const float a = view.scale;
    IDWriteTextFormat* name = view.formats[WindowSwitcherView::kName].Get();
    IDWriteTextFormat* label = view.formats[WindowSwitcherView::kLabel].Get();
    const D2D1_COLOR_F text = ThemeColour(theme, 1);
    const D2D1_COLOR_F secondary = ThemeColour(theme, 2);
    const D2D1_COLOR_F accent = ThemeColour(theme, 23);

    dc->FillRectangle(view.area, canvas.In(Times(kOverlayBlack, 0.30f)));
    canvas.Shadow(view.panel, 6, 2.5f, 8.0f, 14.0f, 0.04f);
    canvas.Fill(view.panel, 14.0f, CardSurfaceColour(theme));
    canvas.Stroke(view.panel, 14.0f, ThemeColour(theme, 15), canvas.Hairline());

    // Entries and cells are public and can differ in length until Layout runs, so only indices
    // present in both are drawn.
    const size_t count = std::min(view.entries.size(), view.cells.size());
    for (size_t i = 0; i < count; ++i) {
        const D2D1_RECT_F& cell = view.cells[i];
        // Written as a negation so that a rectangle with NaN edges is skipped as well.
        if (!(cell.right > cell.left && cell.bottom > cell.top)) continue;
        const WindowSwitcherEntry& entry = view.entries[i];
        const float x = cell.left, y = cell.top, r = cell.right, b = cell.bottom;
        const bool chosen = static_cast<int32_t>(i) == view.selected;
        if (chosen) {
            canvas.Fill(cell, 10.0f, Times(accent, 0.12f));
            // The outline is moved in by 1 DIP, half the stroke's width, so that a stroke centred
            // on it stays within the cell.
            canvas.Stroke(Grown(cell, -1 * a), 10.0f, accent, 2 * a);
        } else {
            canvas.Fill(cell, 10.0f, Times(text, 0.035f));
        }
        const D2D1_COLOR_F colour = WindowColour(entry.window_color);
        canvas.Fill(D2D1_RECT_F{x + 1 * a, y + 16 * a, x + 4 * a, b - 16 * a}, 1.5f, Times(colour, chosen ? 1.0f : 0.7f));
        canvas.Dot(x + 19 * a, y + 21 * a, 5.0f, colour);
        canvas.Text(entry.window_name, name, D2D1_RECT_F{x + 30 * a, y + 10 * a, r - 12 * a, y + 32 * a}, text);
        // The width passed for shortening equals that of the rectangle drawn into, 208 - 14 - 12 =
        // 182 DIP; change both together.
        canvas.Text(ElideLeadingFolders(factory, label, entry.path, (r - 12 * a) - (x + 14 * a)), label,
                    D2D1_RECT_F{x + 14 * a, y + 34 * a, r - 12 * a, y + 52 * a}, secondary);
        canvas.Text(entry.subtitle, label, D2D1_RECT_F{x + 14 * a, y + 52 * a, r - 12 * a, y + 70 * a}, secondary);
        float line = y + 74 * a;
        for (size_t k = 0; k < entry.tab_titles.size() && k < 3; ++k) {
            if (line + 16 * a > b - 6 * a) break;
            // When the active tab is not among the titles listed, no line is highlighted.
            const bool active = static_cast<int32_t>(k) == entry.active_tab;
            canvas.Fill(D2D1_RECT_F{x + 14 * a, line + 5 * a, x + 20 * a, line + 11 * a}, 1.5f,
                        active ? accent : Times(text, 0.25f));
            canvas.Text(entry.tab_titles[k], label, D2D1_RECT_F{x + 26 * a, line, r - 12 * a, line + 16 * a},
                        active ? text : Times(secondary, 0.85f));
            line += 16 * a;
        }
    }
    const D2D1_RECT_F& panel = view.panel;
    // The cells end 46 DIP above the panel's bottom, so the hint, starting at 34, stays 12 DIP
    // clear of them.
    canvas.Text(view.hint, view.formats[WindowSwitcherView::kHint].Get(),
                D2D1_RECT_F{panel.left + 16 * a, panel.bottom - 34 * a, panel.right - 16 * a, panel.bottom - 4 * a},
                secondary);
}

}  // namespace quorl::ui
