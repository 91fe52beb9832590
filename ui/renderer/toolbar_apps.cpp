// The middle of the toolbar's command row: the pinned applications with the hint shown while files
// are dragged over the window, and the selection bar with the count and the commands for the
// selected rows.

#include "ui/fluent/painter_colours.h"
#include "ui/renderer/main_renderer.h"

#include <algorithm>
#include <cmath>

#include "core/ui_language.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/toolbar_draw.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using T = ToolbarLayout;

// Reaching this count empties the whole cache instead of evicting one entry, which keeps the
// linear search in AppIconBitmap short.
constexpr size_t kMaxAppIcons = 32;
constexpr int32_t kMaxIconSide = 64;

// Only the horizontal extent counts: a rectangle of zero or negative width is one the layout gave
// no room.
bool Shown(const D2D1_RECT_F& r) { return r.left < r.right; }

}  // namespace

// Clears the context along with the bitmaps, so the next icon request sees a changed context and
// rebuilds from nothing.
void MainRenderer::DropAppIconBitmaps() {
    appIcons.clear();
    appIconContext.Reset();
}

// Looks the icon up in the cache and creates its bitmap on a miss. The cache owns the result: a
// later call may clear the list, so draw the returned pointer before asking for another icon. Null
// means the caller must draw a substitute.
ID2D1Bitmap* MainRenderer::AppIconBitmap(const std::shared_ptr<const common::MenuIconPixels>& pixels) {
    ID2D1DeviceContext* dc = painter.deviceContext;
    // The pixel count must equal width times height because CreateBitmap reads that many pixels
    // from the buffer; a shorter one would be read past its end. The side limit also keeps the
    // products below small.
    if (!dc || !pixels || pixels->width <= 0 || pixels->height <= 0 || pixels->width > kMaxIconSide ||
        pixels->height > kMaxIconSide ||
        pixels->pixels.size() != static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->height)) {
        return nullptr;
    }
    // Bitmaps are tied to the device resources they were made with, so a different context makes
    // the whole cache unusable.
    if (appIconContext.Get() != dc) {
        appIcons.clear();
        appIconContext = dc;
    }
    // Compares the shared pointers and not the pixels: an equal image held by another object gets
    // a bitmap of its own.
    for (const auto& [cached, bitmap] : appIcons) {
        if (cached == pixels) return bitmap.Get();
    }
    if (appIcons.size() >= kMaxAppIcons) appIcons.clear();
    const D2D1_BITMAP_PROPERTIES properties{
        D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    ID2D1RenderTarget* target = dc;
    const auto width = static_cast<UINT32>(pixels->width);
    const auto height = static_cast<UINT32>(pixels->height);
    // The pitch is four bytes a pixel with no row padding, so a 32 pixel wide icon has rows of 128
    // bytes.
    if (FAILED(target->CreateBitmap(D2D1_SIZE_U{width, height}, pixels->pixels.data(), width * 4, &properties,
                                    bitmap.GetAddressOf()))) {
        bitmap.Reset();
    }
    // A failure is stored too, as a null bitmap, so the same pixels are not tried again on each
    // frame until the cache is cleared.
    appIcons.emplace_back(pixels, bitmap);
    return appIcons.back().second.Get();
}

// Apps share the toolbar's item slots with the pinned commands and come after them. With three
// commands, app 0 is in slot kFirstItem + 3 and is hovered as index 3, so n has to be added
// wherever a slot or hover index is formed.
void MainRenderer::DrawToolbarApps(const WindowViewModel& vm, const ToolbarLayout& layout, const Theme& theme) {
    ID2D1DeviceContext* dc = painter.deviceContext;
    if (!dc) return;
    const float s = scale;
    const size_t n = vm.toolbar_commands.size();
    const D2D1_RECT_F& hint = layout[T::kDragHint];

    // The area: the hint and every shown app, with the first one's top and bottom.
    size_t shownApps = 0;
    D2D1_RECT_F area{};
    bool any = false;
    const auto take = [&](const D2D1_RECT_F& r) {
        if (!Shown(r)) return;
        if (!any) {
            area = r;
            any = true;
        } else {
            area.left = std::min(area.left, r.left);
            area.right = std::max(area.right, r.right);
        }
    };
    take(hint);
    // With more than 12 commands no app is considered and only the hint can make an area. The
    // bound on n + i keeps the slot inside the item range.
    if (n <= 12) {
        for (size_t i = 0; i < vm.toolbar_apps.size() && n + i < T::kMaxItems; ++i) {
            if (!Shown(layout[T::kFirstItem + n + i])) continue;
            take(layout[T::kFirstItem + n + i]);
            // Holds the last shown index plus one, not a count: if apps 0 and 2 are shown it is 3,
            // and the drawing loop skips app 1 again.
            shownApps = i + 1;
        }
    }
    if (!any) return;

    const bool dragging = vm.app_drop_active;
    if (dragging) {
        // The tint reaches 3 DIP past the area sideways and 2 DIP above and below. It is filled
        // before the hint and the icons so that it lies behind them.
        const D2D1_RECT_F wide{area.left - 3.0f * s, area.top - 2.0f * s, area.right + 3.0f * s,
                               area.bottom + 2.0f * s};
        painter.FillRoundedRect(wide, 8.0f * s, fluent::paint_colours::ScaleAlpha(theme.accent, 0.07f));
    }
    ID2D1SolidColorBrush* divider = ThemeBrush(16);
    FillRect(dc, divider, area.left - 7.0f * s, area.top + 7.0f * s, s, 18.0f * s);

    if (Shown(hint) && !vm.app_drop_text.empty()) {
        if (vm.app_drop_pin) painter.FillRoundedRect(hint, 7.0f * s, fluent::paint_colours::ScaleAlpha(theme.accent, 0.18f));
        DrawGlyphIn(*this, D2D1_RECT_F{hint.left + 8.0f * s, hint.top, hint.left + 28.0f * s, hint.bottom},
                    vm.app_drop_pin ? L"\uE718" : L"\uE8E5", L"+", theme.accent, 0.85f);
        painter.DrawText(vm.app_drop_text,
                         D2D1_RECT_F{hint.left + 32.0f * s, hint.top, hint.right - 6.0f * s, hint.bottom},
                         compositor ? compositor->smallFormat.Get() : nullptr, theme.accent, 0);
    }

    for (size_t i = 0; i < shownApps; ++i) {
        const D2D1_RECT_F& item = layout[T::kFirstItem + n + i];
        if (!Shown(item)) continue;
        const ToolbarAppButton& app = vm.toolbar_apps[i];
        // This shorter line parts the apps from the commands, so it is left out when there are no
        // commands.
        if (i == 0 && n > 0) {
            FillRect(dc, divider, item.left - 6.5f * s, item.top + 9.0f * s, s, 14.0f * s);
        }
        // The drop target is tested before hover, so an app that is both gets the accent outline
        // and not the hover fill.
        const bool target = static_cast<int32_t>(i) == vm.app_drop_target;
        if (target) {
            painter.FillRoundedRect(item, 6.0f * s, fluent::paint_colours::ScaleAlpha(theme.accent, 0.16f));
            painter.StrokeRoundedRect(D2D1_RECT_F{item.left + s, item.top + s, item.right - s, item.bottom - s},
                                      6.0f * s, theme.accent, 2.0f * s);
        } else if (vm.hover_element == static_cast<int32_t>(ElementId::ToolbarAppButton) &&
                   vm.hover_index == static_cast<int32_t>(n + i)) {
            painter.FillRoundedRect(item, 6.0f * s, theme.hoverFill);
        }
        const int32_t verdict = app.open_verdict;
        const float cx = std::round((item.left + item.right) * 0.5f);
        // Each non-zero verdict lifts the icon by 1.5 DIP to leave room for the mark below it.
        // Rounding puts the centre on a whole pixel.
        const float cy = std::round((item.top + item.bottom) * 0.5f - (verdict != 0 ? 1.5f * s : 0.0f));
        // Verdict 3 dims the icon to 0.35, except on the current target while the drop is forced.
        const float opacity = verdict == 3 && !(target && vm.app_drop_forced) ? 0.35f : 1.0f;
        if (ID2D1Bitmap* bitmap = AppIconBitmap(app.icon)) {
            // The icon fills a 16 DIP square whatever its pixel size, so larger images are scaled
            // down to match the others.
            const float half = 8.0f * s;
            const D2D1_RECT_F square{cx - half, cy - half, cx + half, cy + half};
            dc->DrawBitmap(bitmap, &square, opacity, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
        } else {
            DrawGlyphIn(*this, D2D1_RECT_F{item.left, cy - 15.0f * s, item.right, cy + 15.0f * s}, L"\uECAA",
                        app.name.substr(0, 1), fluent::paint_colours::ScaleAlpha(theme.textSecondary, opacity), 0.9f);
        }
        const D2D1_POINT_2F mark{cx, item.bottom - 4.5f * s};
        if (ID2D1SolidColorBrush* brush = SpareBrush(kToolbarTextBrush, theme.accent)) {
            if (verdict == 1) {
                const D2D1_ELLIPSE dot{mark, 2.0f * s, 2.0f * s};
                dc->FillEllipse(&dot, brush);
            } else if (verdict == 2) {
                // The ring's 1 DIP stroke is centred on its radius, so it reaches 1.75 + 0.5 =
                // 2.25 DIP, close to the 2 DIP dot of verdict 1.
                const D2D1_ELLIPSE ring{mark, 1.75f * s, 1.75f * s};
                dc->DrawEllipse(&ring, brush, 1.0f * s, nullptr);
            }
        }
    }
}

void MainRenderer::DrawSelectionBar(const WindowViewModel& vm, const ToolbarLayout& layout, float width,
                                    const Theme& theme) {
    ID2D1DeviceContext* dc = painter.deviceContext;
    if (!dc) return;
    const float s = scale;
    // While files are dragged over the apps the bar is laid out as if nothing were selected.
    const int32_t count = vm.app_drop_active ? 0 : vm.active_pane.selected_count;
    const int32_t commands = static_cast<int32_t>(vm.selection_commands.size());
    SelectionBarLayout bar;
    LayoutSelectionBar(bar, layout, width, count, commands);
    const D2D1_RECT_F& whole = bar[SelectionBarLayout::kBar];
    if (!Shown(whole)) return;

    ID2D1SolidColorBrush* divider = ThemeBrush(16);
    FillRect(dc, divider, whole.left - 7.0f * s, whole.top + 7.0f * s, s, 18.0f * s);
    painter.FillRoundedRect(whole, 7.0f * s, fluent::paint_colours::ScaleAlpha(theme.accent, 0.1f));
    painter.StrokeRoundedRect(whole, 7.0f * s, fluent::paint_colours::ScaleAlpha(theme.accent, 0.28f), 1.0f * s);
    if (Shown(bar[SelectionBarLayout::kText])) {
        painter.DrawText(SelectedCountText(count), bar[SelectionBarLayout::kText],
                         compositor ? compositor->smallFormat.Get() : nullptr, theme.accent, 0);
    }
    const D2D1_RECT_F* lastCommand = nullptr;
    // Slots 0 to 5 hold the view model's commands, slot 6 the three dots and slot 7 the cross. All
    // eight share one hover element and are told apart by the slot number in hover_index.
    for (size_t k = 0; k < 8; ++k) {
        const D2D1_RECT_F& r = bar[SelectionBarLayout::kFirstCommand + k];
        if (!Shown(r)) continue;
        std::wstring_view glyph = k == 6 ? L"\uE712" : L"\uE711";
        std::wstring_view fallback = k == 6 ? L"..." : L"x";
        if (k < 6) {
            // The command list may be shorter than six, so this check has to come before the list
            // is indexed.
            if (k >= vm.selection_commands.size()) continue;
            glyph = vm.selection_commands[k].glyph;
            fallback = vm.selection_commands[k].label;
            // Points into `bar`, which lives until the end of this function; the last command
            // drawn decides where the separator goes.
            lastCommand = &r;
        }
        const bool hovered = vm.hover_element == static_cast<int32_t>(ElementId::SelectionCommand) &&
                             vm.hover_index == static_cast<int32_t>(k);
        DrawIconButton(r, theme, hovered ? fluent::paint_colours::ScaleAlpha(theme.accent, 0.22f) : D2D1_COLOR_F{0, 0, 0, 0}, glyph, fallback,
                       theme.accent, k == 7 ? 0.6f : 0.85f);
    }
    if (lastCommand) {
        const float x = lastCommand->right + 4.5f * s;
        // The line leaves 7 DIP free at both ends: a button 32 DIP tall gets one of 18.
        FillRect(dc, divider, x, lastCommand->top + 7.0f * s, s, lastCommand->bottom - lastCommand->top - 14.0f * s);
    }
}

}  // namespace quorl::ui
