// The title bar of a main window: the sidebar toggle, the program icon, the program name or the window's
// identity badge, the tab strip and the buttons at its right end.

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ui_language.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/fluent/painter_colours.h"
#include "ui/renderer/chrome_draw.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

using namespace chrome;  // the theme colour numbers

constexpr int kProgramIconId = 101;
constexpr int kFileManagerText = 2034;
constexpr int kSettingsText = 1000;

bool Hovered(const WindowViewModel& vm, ElementId element) { return vm.hover_element == static_cast<int32_t>(element); }

// Tabs, group labels and scroll arrows share one element per kind, so the index is needed to tell
// which of them is under the pointer.
bool Hovered(const WindowViewModel& vm, ElementId element, int32_t index) {
    return Hovered(vm, element) && vm.hover_index == index;
}

// Strict comparisons make a zero or inverted rectangle count as empty, which is how absent parts
// of the layout are recognised.
bool NonEmpty(const D2D1_RECT_F& r) { return r.right > r.left && r.bottom > r.top; }

D2D1_COLOR_F White() { return D2D1_COLOR_F{1.0f, 1.0f, 1.0f, 1.0f}; }

// The colour mixed `k` of the way towards white or black, opaque.
void FillRoundedBox(ID2D1DeviceContext* dc, ID2D1Brush* brush, const D2D1_RECT_F& r, float radius) {
    FillRoundedRect(dc, brush, r.left, r.top, r.right - r.left, r.bottom - r.top, radius);
}

// A null brush draws nothing, so callers can pass a brush without testing it first.
void FillCircle(ID2D1DeviceContext* dc, ID2D1Brush* brush, float x, float y, float radius) {
    if (brush) dc->FillEllipse(D2D1_ELLIPSE{D2D1_POINT_2F{x, y}, radius, radius}, brush);
}

}  // namespace

// The pointer returned belongs to the cached list. A later call may clear that list, so the
// pointer should be used before the next call and not stored.
ID2D1Geometry* MainRenderer::TabOutline(float width, float height, const CornerRadii& radii) {
    for (const TabOutlineShape& outline : tabOutlines) {
        // Sizes are compared exactly, so a width that differs by a fraction of a pixel makes its
        // own entry.
        if (outline.width == width && outline.height == height && outline.radii.topRadius == radii.topRadius &&
            outline.radii.bottomRadius == radii.bottomRadius && outline.radii.flaredBottom == radii.flaredBottom) {
            return outline.shape.Get();
        }
    }
    if (!compositor || !compositor->d2dFactory) return nullptr;
    ComPtr<ID2D1Geometry> shape;
    // The shape is built at the origin, so tabs of equal size can share it wherever they stand.
    if (FAILED(RoundedRectGeometry(compositor->d2dFactory.Get(), D2D1_RECT_F{0.0f, 0.0f, width, height}, radii,
                                   &shape)) ||
        !shape) {
        return nullptr;
    }
    // A handful of sizes are drawn at rest; while tabs resize, the list is simply started again.
    if (tabOutlines.size() >= kTabOutlineLimit) tabOutlines.clear();
    tabOutlines.push_back(TabOutlineShape{width, height, radii, shape});
    return shape.Get();
}

// True means a layer was pushed, and the caller must then pop it once. False leaves the device
// context without a new layer, and the strip is drawn without a fade.
bool MainRenderer::PushStripFade(const TitleBarLayout& layout, float height) {
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float visible = layout.visible_right - layout.visible_left;
    if (!layout.overflow || !(visible > 0.0f)) return false;
    // The fade's width as a fraction of the strip. At scale 1 a strip of 400 pixels gives 24/400 =
    // 0.06 and one of 60 gives 15/60 = 0.25. It cannot pass a quarter, so the two ramps do not
    // meet.
    const float f = std::min(0.25f * visible, 24.0f * scale) / visible;
    // Alpha 0 at an end fades it out and 1 leaves it solid. Half a pixel of scroll is tolerated,
    // so a tiny remainder does not bring up a fade.
    const float a0 = layout.scroll > 0.5f ? 0.0f : 1.0f;
    const float a1 = layout.largest_scroll - 0.5f > layout.scroll ? 0.0f : 1.0f;
    // Only a side with hidden tabs beyond it fades. The ramp's stops are made again only when they
    // change; its ends follow the strip.
    if (!stripFade || stripFadeStops[0] != f || stripFadeStops[1] != a0 || stripFadeStops[2] != a1) {
        stripFade.Reset();
        const D2D1_GRADIENT_STOP stops[] = {
            {0.0f, D2D1_COLOR_F{0, 0, 0, a0}},
            {f, D2D1_COLOR_F{0, 0, 0, 1}},
            {1.0f - f, D2D1_COLOR_F{0, 0, 0, 1}},
            {1.0f, D2D1_COLOR_F{0, 0, 0, a1}},
        };
        ComPtr<ID2D1GradientStopCollection> collection;
        if (FAILED(dc->CreateGradientStopCollection(stops, 4, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection))) {
            return false;
        }
        // The line here is a placeholder of length one; the real ends are set below on each call,
        // so scrolling or resizing alone needs no new brush.
        const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line{D2D1_POINT_2F{0.0f, 0.0f}, D2D1_POINT_2F{1.0f, 0.0f}};
        if (FAILED(dc->CreateLinearGradientBrush(line, collection.Get(), &stripFade))) {
            stripFade.Reset();
            return false;
        }
        // Remembered only once the brush exists, so that the stops describe the brush in hand.
        stripFadeStops = {f, a0, a1};
    }
    stripFade->SetStartPoint(D2D1_POINT_2F{layout.visible_left, 0.0f});
    stripFade->SetEndPoint(D2D1_POINT_2F{layout.visible_right, 0.0f});
    D2D1_LAYER_PARAMETERS1 parameters{};
    parameters.contentBounds = D2D1_RECT_F{layout.visible_left, 0.0f, layout.visible_right, height};
    parameters.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
    parameters.maskTransform = D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0};
    parameters.opacity = 1.0f;
    parameters.opacityBrush = stripFade.Get();
    parameters.layerOptions = D2D1_LAYER_OPTIONS1_NONE;
    // Everything drawn from here until the matching pop is multiplied by the brush's alpha. With
    // no layer object given, Direct2D manages the layer's resources itself.
    dc->PushLayer(parameters, nullptr);
    return true;
}

// The bitmap is kept for one device generation and one scale, since a bitmap made on another
// device cannot be drawn. On failure it returns null and keeps nothing, so the next call tries
// again.
ID2D1Bitmap* MainRenderer::ProgramIconBitmap() {
    if (!compositor || !compositor->deviceContext) return nullptr;
    if (programIcon && programIconDevice == compositor->deviceGeneration &&
        std::fabs(programIconScale - scale) < 0.001f) {
        return programIcon.Get();
    }
    programIcon.Reset();
    // Twice the 24 DIP at which the icon is drawn, and at least 32 pixels: scale 1 loads 48, scale
    // 1.5 loads 72, and scale 0.5 would give 24 and loads 32.
    const int n = std::max(32, static_cast<int>(std::lround(48.0f * scale)));
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON, n, n, LR_DEFAULTCOLOR));
    if (!icon) return nullptr;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmap> source;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<ID2D1Bitmap> bitmap;
    // The steps run in order and stop at the first failure, so a later one does not meet a missing
    // object. The conversion gives premultiplied BGRA, a format Direct2D accepts for bitmaps.
    const bool made =
        SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) &&
        SUCCEEDED(wic->CreateBitmapFromHICON(icon, &source)) && SUCCEEDED(wic->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                        0.0, WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(compositor->deviceContext->CreateBitmapFromWicBitmap(converter.Get(), nullptr, &bitmap));
    // The icon was loaded without sharing, so it is owned here and is destroyed whether or not the
    // bitmap was made.
    DestroyIcon(icon);
    if (!made) return nullptr;
    programIcon = bitmap;
    programIconDevice = compositor->deviceGeneration;
    programIconScale = scale;
    return programIcon.Get();
}

// Draws the sidebar toggle, icon and name first, then the tab strip, and the right-end buttons
// last. With horizontal tabs it lends its layout to DrawTab through `titlePaint` for the length of
// the strip's drawing.
void MainRenderer::DrawTitleBar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const float H = titleBarHeight;
    const float W = client.right;
    const float radius = theme.metrics[Theme::controlCornerRadius] * s;
    const D2D1_COLOR_F& text = ThemeColour(theme, kText);
    const D2D1_COLOR_F& secondary = ThemeColour(theme, kSecondaryText);
    const D2D1_COLOR_F& hoverFill = ThemeColour(theme, kHoverFill);
    const bool dark = vm.dark_theme;

    // The sidebar toggle: its hover, and a picture of a window with its sidebar open or folded.
    const D2D1_RECT_F toggle = SidebarToggleRect(W);
    // An empty rectangle means that the toggle is absent at this width, and the program icon is
    // then shown even with a collapsed sidebar.
    const bool togglePresent = toggle.right > toggle.left;
    if (togglePresent) {
        if (Hovered(vm, ElementId::SidebarToggle)) FillRoundedBox(dc, painter.SharedBrush(hoverFill), toggle, radius);
        const float cx = (toggle.left + toggle.right) / 2.0f;
        const float cy = (toggle.top + toggle.bottom) / 2.0f;
        const D2D1_RECT_F outline{cx - 7.5f * s, cy - 6.5f * s, cx + 7.5f * s, cy + 6.5f * s};
        const float stroke = 1.25f * s;
        if (ID2D1SolidColorBrush* brush = painter.SharedBrush(secondary)) {
            dc->DrawRoundedRectangle(D2D1_ROUNDED_RECT{outline, 2.75f * s, 2.75f * s}, brush, stroke);
            // A collapsed sidebar still shows the open picture while it peeks out, but not during
            // the collapse animation and not in a window under 900 DIP. At scale 1.5 that limit is
            // 1350 pixels.
            const bool open = !sidebarCollapsed || (SidebarPeeking(W) && !collapseAnimating && W / s >= 900.0f);
            if (open) {
                const float x = outline.left + 5.0f * s;
                dc->DrawLine(D2D1_POINT_2F{x, outline.top}, D2D1_POINT_2F{x, outline.bottom}, brush, stroke);
            } else {
                // The folded picture has a shorter line with a dot at each end. The dots' radius
                // is half the stroke, so they act as round caps.
                const float x = outline.left + 3.75f * s;
                const float top = outline.top + 3.25f * s;
                const float bottom = outline.bottom - 3.25f * s;
                dc->DrawLine(D2D1_POINT_2F{x, top}, D2D1_POINT_2F{x, bottom}, brush, stroke);
                FillCircle(dc, brush, x, top, 0.625f * s);
                FillCircle(dc, brush, x, bottom, 0.625f * s);
            }
        }
    }

    // The program icon, or a lettered disc where the icon cannot be had.
    if (!togglePresent || !sidebarCollapsed) {
        const D2D1_RECT_F box = chrome::Box(12.0f * s, (H - 24.0f * s) / 2.0f, 24.0f * s, 24.0f * s);
        if (ID2D1Bitmap* icon = ProgramIconBitmap()) {
            dc->DrawBitmap(icon, box, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
        } else {
            FillCircle(dc, painter.SharedBrush(ThemeColour(theme, kAccent)), (box.left + box.right) / 2.0f,
                       (box.top + box.bottom) / 2.0f, 12.0f * s);
            // The letter's size is in pixels, so a new scale needs a new format. If creation
            // fails, the format stays null, the letter is left out and the next draw tries again.
            if (!programLetterFormat || programLetterScale != s) {
                programLetterFormat.Reset();
                programLetterScale = s;
                FontSpec spec;
                spec.role = kDisplay;
                spec.size = 11.0f * s;
                spec.weight = 600;
                if (SUCCEEDED(CreateTextFormat(compositor->dwriteFactory.Get(), spec, &programLetterFormat))) {
                    programLetterFormat->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
                    programLetterFormat->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
                }
            }
            if (programLetterFormat) {
                DrawIconText(dc, programLetterFormat.Get(), painter.SharedBrush(ThemeColour(theme, kTextOnAccent)),
                             L"Q", box.left, box.top, box.right - box.left, box.bottom - box.top,
                             D2D1_DRAW_TEXT_OPTIONS_CLIP);
            }
        }
    }

    // The program's name, or the window's name on its badge.
    {
        float x = 44.0f * s;
        // The names must end 12 DIP before the sidebar's right edge.
        const float limit = SidebarWidth(W) - 12.0f * s;
        const IdentityBadgeLayout badge = LayoutIdentityBadge(vm, W);
        const D2D1_COLOR_F windowColour = chrome::FromRgb(vm.window_color, 1.0f);
        // A badge that is missing or reduced to its dot leaves the place to the program's name.
        if (!NonEmpty(badge.rect) || badge.dot_only) {
            IDWriteTextFormat* title = compositor->titleFormat.Get();
            const std::wstring name = L"Quorl";
            const float nameWidth = CachedTextWidth(compositor, title, name);
            // A name is drawn whole or left out. The second label is considered only after the
            // first has fitted, and it starts 12 DIP behind it.
            if (title && x + nameWidth <= limit) {
                DrawIconText(dc, title, painter.SharedBrush(text), name, x, 0.0f, nameWidth + 1.0f * s, H,
                             D2D1_DRAW_TEXT_OPTIONS_CLIP);
                x += 12.0f * s + nameWidth;
                IDWriteTextFormat* label = compositor->smallFormat.Get();
                const std::wstring& second = LocalizedString(kFileManagerText);
                const float secondWidth = CachedTextWidth(compositor, label, second);
                if (label && x + secondWidth <= limit) {
                    DrawIconText(dc, label, painter.SharedBrush(secondary), second, x, 0.0f, secondWidth + 1.0f * s, H,
                                 D2D1_DRAW_TEXT_OPTIONS_CLIP);
                }
            }
            if (badge.dot_only && NonEmpty(badge.rect)) {
                // A disc in the background colour, 1.5 DIP larger than the dot, goes under it and
                // leaves a ring that sets the dot apart from what is beneath.
                FillCircle(dc, painter.SharedBrush(ThemeColour(theme, kWindowBackground)), badge.dot_x, badge.dot_y,
                           badge.dot_radius + 1.5f * s);
                FillCircle(dc, painter.SharedBrush(windowColour), badge.dot_x, badge.dot_y, badge.dot_radius);
            }
        } else {
            // The hover fill goes down before the dot and the name, so that it does not cover
            // them.
            if (Hovered(vm, ElementId::WindowIdentity)) {
                FillRoundedBox(dc, painter.SharedBrush(hoverFill), badge.rect, radius);
            }
            FillCircle(dc, painter.SharedBrush(windowColour), badge.dot_x, badge.dot_y, badge.dot_radius);
            chrome::TrimmedText(*this, compositor->titleFormat.Get(), vm.window_name,
                                D2D1_RECT_F{badge.rect.left + 22.0f * s, 0.0f, badge.rect.right - 6.0f * s, H}, text);
        }
    }

    // Laid out before the tab modes part, because the buttons are drawn in both.
    const TitleBarButtons buttons = LayoutTitleBarButtons(W);

    if (verticalTabs) {
        // The tabs live in the sidebar: only the hairline that closes the band.
        FillRect(dc, painter.SharedBrush(ThemeColour(theme, kSeparator)), 0.0f, H - 1.0f, W, 1.0f);
    } else {
        const TitleBarLayout layout = LayoutTitleBar(vm, W, TitleBarPass::kFrame);
        // These are pointers to the caller's data and to a layout that lives only in this block.
        // They are cleared at its end, so an early exit added in between would leave DrawTab with
        // a pointer to a layout that is gone.
        titlePaint = TitleBarPaint{&vm, &theme, &layout};
        // An overflowing strip is cut at its arrows, whether or not the fade's layer could be pushed: tabs
        // scrolled out of view must not run under the arrows, the new-tab button or the buttons beyond.
        const bool clipped = layout.overflow && layout.visible_right > layout.visible_left;
        if (clipped) {
            dc->PushAxisAlignedClip(D2D1_RECT_F{layout.visible_left, 0.0f, layout.visible_right, H},
                                    D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        }
        // The layer goes inside the clip, and the two must be taken off again in the reverse
        // order.
        const bool faded = clipped && PushStripFade(layout, H);

        // Group labels in front of their runs.
        const bool dragging = vm.tab_drag_first >= 0 && static_cast<size_t>(vm.tab_drag_first) < vm.tabs.size();
        const float labelTop = layout.tab_top + 4.0f * s;
        const float labelHeight = layout.tab_height - 8.0f * s;
        for (const GroupLabelSlot& slot : layout.group_labels) {
            // A label whose group is not in the list is passed over.
            if (slot.group_index < 0 || static_cast<size_t>(slot.group_index) >= vm.tab_groups.size()) continue;
            const TabGroupEntry& group = vm.tab_groups[static_cast<size_t>(slot.group_index)];
            // A label's slide is in pixels, unlike a tab's, which counts in tab places.
            float x = slot.x + group.slide_offset;
            // When a whole group is dragged, its label follows the pointer. A collapsed group puts
            // the label at the drag position itself; an open one puts it a label's width and 4 DIP
            // before the first dragged tab.
            if (dragging && vm.tab_drag_group &&
                vm.tabs[static_cast<size_t>(vm.tab_drag_first)].group_index == slot.group_index) {
                x = vm.tab_drag_offset;
                if (!group.collapsed) x -= slot.width + 4.0f * s;
            }
            const bool hovered = Hovered(vm, ElementId::TabGroupChip, slot.group_index);
            const bool named = !group.name.empty();
            // A named label is a pale fill with its name over it. One without a name has just its
            // colour to show and is drawn nearly opaque.
            const float alpha = named ? (hovered ? 0.42f : 0.32f) : (hovered ? 1.0f : 0.85f);
            const D2D1_COLOR_F colour = chrome::FromRgb(group.color, alpha);
            FillRoundedBox(dc, painter.SharedBrush(colour), chrome::Box(x, labelTop, slot.width, labelHeight), 5.0f * s);
            if (named) {
                chrome::TrimmedText(*this, compositor->smallFormat.Get(), group.name,
                                    chrome::Box(x + 8.0f * s, labelTop, slot.width - 16.0f * s, labelHeight),
                                    fluent::paint_colours::Mix(colour, dark ? fluent::paint_colours::White(1.0f) : fluent::paint_colours::Black(1.0f), 0.35f));
            }
        }

        // The tabs: the resting ones, the active one above them, then the dragged ones above all.
        const int32_t count = static_cast<int32_t>(vm.tabs.size());
        const int32_t dragFirst = dragging ? vm.tab_drag_first : -1;
        // The range is cut at the end of the list, and a count below 1 drags one tab. With 5 tabs,
        // a first index of 3 and a count of 4, the end is min(5, 7) = 5.
        const int32_t dragEnd = dragging ? std::min(count, dragFirst + std::max(vm.tab_drag_count, 1)) : -1;
        const auto inDrag = [&](int32_t i) { return dragging && i >= dragFirst && i < dragEnd; };
        // The left edge of a tab that is not being dragged. With the strip at 100, a stride of 120
        // and no extra offset, tab 2 with a slide of 0.5 stands at 2.5 * 120 + 100 = 400. A tab
        // without an entry in the offsets gets 0.
        const auto restingX = [&](int32_t i) {
            const size_t k = static_cast<size_t>(i);
            const float offset = k < layout.offsets.size() ? layout.offsets[k] : 0.0f;
            return (static_cast<float>(i) + vm.tabs[k].slide_offset) * layout.stride + layout.strip_left + offset;
        };
        for (int32_t i = 0; i < count; ++i) {
            // The dragged tabs and the active one are left to the passes below, so they cover
            // their neighbours. Tabs of a collapsed group are not drawn.
            if (vm.tabs[static_cast<size_t>(i)].group_collapsed || inDrag(i) || i == layout.active_index) continue;
            DrawTab(i, restingX(i), false);
        }
        // An active tab that is being dragged is left to the next pass, or it would be drawn
        // twice.
        if (layout.active_index >= 0 && layout.active_index < count && !inDrag(layout.active_index)) {
            DrawTab(layout.active_index, restingX(layout.active_index), false);
        }
        if (dragging) {
            // The dragged tabs stand one stride apart from the drag position on, and hidden ones
            // among them take no room.
            float x = vm.tab_drag_offset;
            for (int32_t i = dragFirst; i < dragEnd; ++i) {
                if (vm.tabs[static_cast<size_t>(i)].group_collapsed) continue;
                DrawTab(i, x, true);
                x += layout.stride;
            }
        }

        // Where a dragged tab would land.
        if (vm.tab_insert_index >= 0) {
            // The strip's end serves when no visible tab stands at or after the landing index.
            float x = layout.strip_end;
            for (int32_t i = vm.tab_insert_index; i < count; ++i) {
                if (vm.tabs[static_cast<size_t>(i)].group_collapsed) continue;
                // Moves the marker to the middle of the gap before the tab: a stride of 124 with
                // tabs of 120 puts its centre 2 pixels left of the tab.
                x = restingX(i) - std::max(layout.stride - layout.tab_width, 0.0f) / 2.0f;
                break;
            }
            // The marker is 3 DIP wide and covers the middle 64 percent of the tab's height.
            const D2D1_RECT_F marker{x - 1.5f * s, layout.tab_top + 0.18f * layout.tab_height, x + 1.5f * s,
                                     layout.tab_top + 0.82f * layout.tab_height};
            FillRoundedBox(dc, painter.SharedBrush(ThemeColour(theme, kAccent)), marker, 1.5f * s);
        }

        // A tab whose work is in progress.
        D2D1_RECT_F progressTab{};
        // The rectangle is filled only when the tab has a place in the strip. Drawing here, before
        // the layer and clip are taken off, cuts and fades the progress together with its tab.
        if (vm.tab_progress_index >= 0 && TabStripTabRect(*this, vm, W, vm.tab_progress_index, &progressTab)) {
            D2D1_COLOR_F wash = ThemeColour(theme, kAccent);
            // The wash lies over the finished tab, so it is kept faint enough for the title to
            // show through.
            wash.a *= 0.16f;
            const D2D1_RECT_F inset{progressTab.left + 3.0f * s, progressTab.top + 3.0f * s,
                                    progressTab.right - 3.0f * s, progressTab.bottom - 3.0f * s};
            FillRoundedBox(dc, painter.SharedBrush(wash), inset, 6.0f * s);
            // Clamping passes a value that is not a number straight through, so it is turned into
            // 0 first.
            const float p = std::clamp(std::isnan(vm.tab_progress) ? 0.0f : vm.tab_progress, 0.0f, 1.0f);
            const float barLeft = progressTab.left + 9.0f * s;
            // The bar leaves 9 DIP free on either side: at scale 1, a tab of 200 at half progress
            // gets (200 - 18) * 0.5 = 91 pixels.
            const float barRight = barLeft + (progressTab.right - progressTab.left - 18.0f * s) * p;
            // No progress, or a tab no wider than 18 DIP, leaves no bar to draw.
            if (barRight > barLeft) {
                FillRoundedBox(dc, painter.SharedBrush(ThemeColour(theme, kAccent)),
                               D2D1_RECT_F{barLeft, progressTab.bottom - 5.5f * s, barRight, progressTab.bottom - 3.0f * s},
                               1.25f * s);
            }
        }

        // The layer was pushed last and must come off first. Each pop depends on the flag of its
        // own push, which keeps the calls paired when the fade could not be made.
        if (faded) dc->PopLayer();
        if (clipped) dc->PopAxisAlignedClip();

        if (layout.overflow) {
            // The same half-pixel tolerance as in PushStripFade, so an arrow is enabled exactly
            // when its side has hidden tabs to fade.
            const bool leftEnabled = layout.scroll > 0.5f;
            const bool rightEnabled = layout.largest_scroll - 0.5f > layout.scroll;
            const struct {
                D2D1_RECT_F rect;
                // The arrow's hit index: -1 for the left arrow and 1 for the right one.
                int32_t index;
                bool enabled;
                const wchar_t* glyph;
                const wchar_t* fallback;
            } arrows[] = {
                {chrome::Box(layout.visible_left - layout.arrow_width, layout.tab_top, layout.arrow_width,
                             layout.tab_height),
                 -1, leftEnabled, L"\uE76B", L"<"},
                {chrome::Box(layout.visible_right, layout.tab_top, layout.arrow_width, layout.tab_height), 1,
                 rightEnabled, L"\uE76C", L">"},
            };
            for (const auto& arrow : arrows) {
                // An arrow with nothing left to scroll to ignores the pointer and is drawn at 35
                // percent.
                const bool hovered = arrow.enabled && Hovered(vm, ElementId::TabScroll, arrow.index);
                DrawIconButton(arrow.rect, theme, hovered ? hoverFill : D2D1_COLOR_F{0, 0, 0, 0}, arrow.glyph,
                               arrow.fallback, fluent::paint_colours::ScaleAlpha(secondary, arrow.enabled ? 1.0f : 0.35f), 0.7f);
            }
        }

        // Drawn after the clip is gone, since the new-tab button lies outside the scrolling part.
        const D2D1_RECT_F newTab = chrome::Box(layout.new_tab_x, layout.tab_top, 32.0f * s, layout.tab_height);
        DrawIconButton(newTab, theme, Hovered(vm, ElementId::NewTab) ? hoverFill : D2D1_COLOR_F{0, 0, 0, 0}, L"\uE710",
                       L"+", secondary, 1.0f);
        // Takes back the borrowed pointers before the layout ends; DrawTab returns at once when it
        // finds none.
        titlePaint = TitleBarPaint{};
    }

    // The right end: the settings and theme buttons on a faint pill, then the caption buttons.
    const float mid = buttons.mid;
    // High contrast drops the faint pill, and the divider below uses the theme's full separator
    // colour instead of a thin tint of the text.
    if (!highContrast) {
        const D2D1_RECT_F pill{buttons.settings.left - 2.0f * s, mid - 18.0f * s, buttons.caption_gap_left,
                               mid + 18.0f * s};
        FillRoundedBox(dc, painter.SharedBrush(fluent::paint_colours::ScaleAlpha(text, dark ? 0.06f : 0.045f)), pill, 8.0f * s);
    }
    FillRect(dc,
             painter.SharedBrush(highContrast ? ThemeColour(theme, kSeparator) : fluent::paint_colours::ScaleAlpha(text, 0.12f)),
             buttons.theme.left - 1.0f * s, mid - 8.0f * s, 1.0f * s, 16.0f * s);
    const D2D1_COLOR_F none{0, 0, 0, 0};
    DrawIconButton(buttons.settings, theme, Hovered(vm, ElementId::SettingsButton) ? hoverFill : none, L"\uE713", L"S",
                   text, 1.0f);
    {
        const D2D1_RECT_F& r = buttons.theme;
        if (Hovered(vm, ElementId::ThemeToggle)) FillRoundedBox(dc, painter.SharedBrush(hoverFill), r, radius);
        D2D1::Matrix3x2F saved;
        dc->GetTransform(&saved);
        if (dark) {
            // Upside down in the dark theme, composed with the transform in force.
            const D2D1_POINT_2F centre{(r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f};
            // The turn is applied first, about the button's own centre, and the surrounding
            // transform after it, so the glyph stays on its button.
            dc->SetTransform(D2D1::Matrix3x2F::Rotation(180.0f, centre) * saved);
        }
        DrawIconGlyph(r.left, r.top, r.right - r.left, r.bottom - r.top, L"\uE793", L"T", text, 1.0f);
        // Put back in both themes; otherwise the caption buttons below would be drawn upside down
        // in the dark one.
        dc->SetTransform(saved);
    }

    const bool closeHovered = Hovered(vm, ElementId::CloseWindow);
    if (closeHovered) {
        const D2D1_RECT_F& r = buttons.close;
        // The red goes down before the glyph, which turns white on it.
        FillRect(dc, painter.SharedBrush(ThemeColour(theme, kCloseRed)), r.left, r.top, r.right - r.left,
                 r.bottom - r.top);
    }
    DrawIconGlyph(buttons.close.left, buttons.close.top, buttons.close.right - buttons.close.left, H, L"\uE711", L"x",
                  closeHovered ? White() : text, 0.66f);
    const struct {
        // A reference into `buttons`, which lives until the function returns and so outlasts this
        // array.
        const D2D1_RECT_F& rect;
        ElementId element;
        const wchar_t* glyph;
        const wchar_t* fallback;
    } captions[] = {
        {buttons.maximize, ElementId::MaximizeRestore, vm.maximized ? L"\uE923" : L"\uE922",
         vm.maximized ? L"[]" : L"\u25A1"},
        {buttons.minimize, ElementId::Minimize, L"\uE921", L"_"},
    };
    for (const auto& caption : captions) {
        const D2D1_RECT_F& r = caption.rect;
        if (Hovered(vm, caption.element)) {
            FillRect(dc, painter.SharedBrush(hoverFill), r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        // The minimise glyph is one level stroke thinner than a pixel through the glyph's middle.
        // Between two pixel rows it covers neither row's centre, and a rasteriser that samples
        // pixel centres without antialiasing (Wine's) draws nothing of it; the middle is put on a
        // row's centre instead.
        const float middle = (r.top + r.bottom) / 2.0f;
        // With a top of 0 and a bottom of 48 the middle is 24, on the border of two rows, and the
        // glyph moves down by 0.5. With a bottom of 47 the middle is 23.5, already a row's centre,
        // and the shift is 0.
        const float dy = std::floor(middle) + 0.5f - middle;
        DrawIconGlyph(r.left, r.top + dy, r.right - r.left, r.bottom - r.top, caption.glyph, caption.fallback, text,
                      0.66f);
    }
}

// Works only while DrawTitleBar has `titlePaint` set. The caller chooses the left edge, so the
// same code serves resting and dragged tabs. The fills go down first, then the group band and
// active line, and the icon, title and close button last.
void MainRenderer::DrawTab(int32_t index, float x, bool dragged) {
    if (!titlePaint.vm || !compositor || !compositor->deviceContext) return;
    const WindowViewModel& vm = *titlePaint.vm;
    const Theme& theme = *titlePaint.theme;
    const TitleBarLayout& layout = *titlePaint.layout;
    if (index < 0 || static_cast<size_t>(index) >= vm.tabs.size()) return;
    const TabStripEntry& entry = vm.tabs[static_cast<size_t>(index)];
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const bool dark = vm.dark_theme;
    const float r = theme.metrics[Theme::controlCornerRadius] * s;

    const bool active = index == layout.active_index;
    // Being pinned decides the width before being active does, so a pinned tab keeps its width
    // when it is selected.
    const float w = entry.pinned ? layout.pinned_width : active ? layout.active_width : layout.tab_width;
    // The pointer on the close button also counts as on the tab. Without that, a narrow tab's
    // button would vanish as soon as the pointer reached it.
    const bool hovered = Hovered(vm, ElementId::Tab, index) || Hovered(vm, ElementId::TabClose, index);
    const bool flared = entry.is_active || dragged;
    const float top = layout.tab_top;
    // A flared tab runs down to the band's lower edge and joins what lies below; the others stop a
    // gap above it.
    const float bottom = std::round(titleBarHeight) - (flared ? 0.0f : tabGap);
    if (!(w > 0.0f)) return;

    const D2D1_RECT_F rect{x, top, x + w, bottom};
    // The flare's radius is larger than the upper corners' by the gap that the resting tabs leave
    // at the bottom.
    const CornerRadii radii = flared ? CornerRadii{r, r + tabGap, true} : CornerRadii{r, 0.0f, false};
    // The outline is made once per size and corners and placed by a translation.
    const auto fillOutline = [&](const D2D1_RECT_F& box, const D2D1_COLOR_F& colour) {
        // Width and height select the cached outline, and the position enters only through the
        // transform below.
        ID2D1Geometry* shape = TabOutline(box.right - box.left, box.bottom - box.top, radii);
        ID2D1SolidColorBrush* brush = painter.SharedBrush(colour);
        if (!shape || !brush) return;
        D2D1_MATRIX_3X2_F saved;
        dc->GetTransform(&saved);
        // The translation comes first and the transform in force after it, so the tab keeps its
        // place under whatever transform the title bar is drawn with.
        dc->SetTransform(D2D1::Matrix3x2F::Translation(box.left, box.top) * D2D1::Matrix3x2F(
                             saved._11, saved._12, saved._21, saved._22, saved._31, saved._32));
        dc->FillGeometry(shape, brush);
        dc->SetTransform(saved);
    };
    const D2D1_COLOR_F& chromeColour = ThemeColour(theme, kChrome);
    // One base fill is chosen, and the order sets the precedence: dragged, active, grouped,
    // hovered. An ungrouped tab at rest gets none and shows the title bar behind it.
    if (dragged) {
        // A faint dark copy, one pixel narrower on each side and slightly lower, is drawn first as
        // the dragged tab's shadow.
        fillOutline(D2D1_RECT_F{x + 1.0f, top + 2.0f, x + w - 1.0f, bottom + 1.0f * s},
                    D2D1_COLOR_F{0, 0, 0, dark ? 0.09f : 0.07f});
        fillOutline(rect, fluent::paint_colours::ScaleAlpha(chromeColour, contentTintAlpha));
    } else if (entry.is_active) {
        fillOutline(rect, dark ? fluent::paint_colours::ScaleAlpha(chromeColour, contentTintAlpha) : White());
    } else if (entry.group_color != 0) {
        // Inside a group the pointer deepens the group's tint instead of bringing the usual hover
        // colour.
        fillOutline(rect, chrome::FromRgb(entry.group_color, hovered ? 0.16f : 0.1f));
    } else if (hovered) {
        fillOutline(rect, ThemeColour(theme, kHoverFill));
    }
    if (entry.flash > 0.0f) {
        // The tint follows the flash value down to nothing and lies over whichever base fill was
        // chosen.
        fillOutline(rect, fluent::paint_colours::ScaleAlpha(ThemeColour(theme, kAccent), (dark ? 0.34f : 0.26f) * entry.flash));
    }
    if (entry.group_color != 0) {
        // A group colour of 0 means no group; otherwise the active tab's band is opaque and the
        // others' is paler.
        FillRoundedRectEdgeBand(dc, painter.SharedBrush(chrome::FromRgb(entry.group_color, entry.is_active ? 1.0f : 0.55f)),
                                rect, radii, 2.0f * s, false);
    }
    if (entry.is_active) {
        const D2D1_COLOR_F line =
            entry.group_color != 0 ? chrome::FromRgb(entry.group_color, 1.0f) : ThemeColour(theme, kAccent);
        // The line is 28 DIP long, or shorter in a narrow tab: at scale 1 a tab of 200 gets 28 and
        // one of 40 gets 16.
        FillRoundedRect(dc, painter.SharedBrush(line), x + 15.0f * s, bottom - 3.0f * s,
                        std::min(w - 24.0f * s, 28.0f * s), 2.0f * s, 1.0f * s);
    }

    // The settings tab is known by its title alone, in the current interface language, so the
    // comparison depends on the tab having been named from the same text.
    const bool settingsTab = entry.title == LocalizedString(kSettingsText);
    const wchar_t* glyph = settingsTab ? L"\uE713" : L"\uE8B7";
    const D2D1_COLOR_F glyphColour = ThemeColour(theme, entry.is_active ? kFolder : kSecondaryText);
    const float th = layout.tab_height;
    // A pinned tab without its name, or a resting tab in a compressed strip, shows just its
    // centred icon. The return leaves out the marker, the title and the close button.
    if ((entry.pinned && !vm.show_pinned_tab_names) || (layout.compressed && !entry.pinned && !entry.is_active)) {
        DrawIconGlyph(x, top, w, th, glyph, L"[]", glyphColour, 0.85f);
        return;
    }
    // The marker pushes the icon and the title 12 DIP to the right; without one they keep their
    // places.
    float m = 0.0f;
    if (entry.marker_color != 0) {
        FillCircle(dc, painter.SharedBrush(chrome::FromRgb(entry.marker_color, 1.0f)), x + 10.0f * s, top + th / 2.0f,
                   3.0f * s);
        m = 12.0f * s;
    }
    DrawIconGlyph(x + 6.0f * s + m, top, 16.0f * s, th, glyph, L"[]", glyphColour, 0.85f);
    // A narrow tab offers its close button while it is active or under the pointer, which leaves
    // more room for titles at rest. A pinned tab has none.
    const bool closeShown = !entry.pinned && (w >= 96.0f * s || entry.is_active || hovered);
    // The 32 DIP are the button's 26 from the right edge and a gap of 6. At scale 1 a tab of 180
    // without a marker leaves its title 180 - 24 - 32 = 124 pixels.
    const float reserve = (closeShown ? 32.0f : 6.0f) * s;
    // The width is held at zero or more, since a very narrow tab can have less room than the icon
    // and the reserve take.
    DrawNameKeepingExtension(dc, compositor->dwriteFactory.Get(), compositor->secondaryFormat.Get(),
                             painter.SharedBrush(ThemeColour(theme, kText)), entry.title, x + 24.0f * s + m, top,
                             std::max(0.0f, w - 24.0f * s - m - reserve), th, s);
    if (closeShown) {
        const D2D1_RECT_F box = chrome::Box(x + w - 26.0f * s, top + (th - 16.0f * s) / 2.0f, 16.0f * s, 16.0f * s);
        const bool closeHovered = Hovered(vm, ElementId::TabClose, index);
        DrawIconButton(box, theme, closeHovered ? ThemeColour(theme, kHoverFill) : D2D1_COLOR_F{0, 0, 0, 0},
                       L"\uE711", L"x", ThemeColour(theme, kSecondaryText), 0.62f);
    }
}

}  // namespace quorl::ui
