// The pictures of the popup menu: each panel drawn with Direct2D on the owner's compositor into an
// off-screen bitmap, read back into the panel's DIB section and shown with UpdateLayeredWindow; the
// translucent backdrop, the icon bitmaps, the tooltip, and the picture written as PNG.

#include "ui/popups/fluent_menu.h"
#include "ui/graphics/png_writer.h"

#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/graphics/material_effects.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Render and RenderTip turn the menu's state into a 32-bit premultiplied picture, and
// PresentSurface hands that picture to a layered window. A panel goes through PictureBitmapsFor, a
// pass that clears and draws the shadow, a pass for backdrop, background and rows, and finally
// ReadBack. FluentMenuSurface keeps the results between calls, so a new position or alpha needs no
// new drawing, but a picture must have been rendered before it can be presented. The passes borrow
// the compositor's device context and call BeginDraw themselves, so they must start outside any
// open BeginDraw. Coordinates are picture pixels, with sizes multiplied by scale by hand and
// kMargin unscaled pixels left around the panel.
constexpr int32_t kMargin = 20;
constexpr D2D1_MATRIX_3X2_F kIdentity{1, 0, 0, 1, 0, 0};
constexpr D2D1_COLOR_F kTransparent{0, 0, 0, 0};

D2D1_COLOR_F PanelColour(bool dark) {
    return dark ? D2D1_COLOR_F{43 / 255.0f, 43 / 255.0f, 43 / 255.0f, 1} : D2D1_COLOR_F{249 / 255.0f, 249 / 255.0f, 249 / 255.0f, 1};
}

// High contrast wins over both arguments: dark and accent have no effect while it is on.
Theme MenuTheme(bool dark, const D2D1_COLOR_F& accent) {
    return IsHighContrast() ? BuildHighContrastTheme() : BuildTheme(dark, accent);
}

// At 96 DPI a bitmap's size in DIPs equals its size in pixels, so the drawing code can use pixel
// sizes as coordinates without converting them.
D2D1_BITMAP_PROPERTIES1 BitmapProperties(D2D1_BITMAP_OPTIONS options) {
    return {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
}

// Draws into another bitmap inside a BeginDraw of its own and puts the context's target, transform and
// text antialiasing back afterwards.
class PictureScope {
public:
    // Saves the state before changing it. The context is held as a plain pointer and must outlive
    // the scope; BeginDraw and EndDraw remain the caller's job.
    PictureScope(ID2D1DeviceContext* dc, ID2D1Image* picture) : dc_(dc) {
        dc_->GetTarget(&savedTarget_);
        dc_->GetTransform(&savedTransform_);
        savedAntialias_ = dc_->GetTextAntialiasMode();
        dc_->SetTarget(picture);
        // The owner may have left a transform on the shared context; the panel's coordinates count
        // from the picture's own corner.
        dc_->SetTransform(kIdentity);
        // ClearType needs an opaque background to blend its colour fringes against, and these
        // pictures start out transparent.
        dc_->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    }
    ~PictureScope() {
        dc_->SetTextAntialiasMode(savedAntialias_);
        dc_->SetTransform(savedTransform_);
        dc_->SetTarget(savedTarget_.Get());
    }
    PictureScope(const PictureScope&) = delete;
    PictureScope& operator=(const PictureScope&) = delete;

private:
    ID2D1DeviceContext* dc_;
    ComPtr<ID2D1Image> savedTarget_;
    D2D1_MATRIX_3X2_F savedTransform_{};
    D2D1_TEXT_ANTIALIAS_MODE savedAntialias_ = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
};

// The target bitmap of a picture of the given size, and the CPU-readable bitmap it is copied into; both
// kept between pictures of the same size on the same device.
struct PictureBitmaps {
    ComPtr<ID2D1Bitmap1> target;
    ComPtr<ID2D1Bitmap1> readable;
};

// Makes a pair because Direct2D does not let one bitmap be both a render target and readable by
// the CPU: the picture is drawn into the first and copied to the second for mapping. On false, out
// may hold only one of them and must not be used.
bool MakePictureBitmaps(ID2D1DeviceContext* dc, UINT32 width, UINT32 height, PictureBitmaps& out) {
    const D2D1_SIZE_U size{width, height};
    const D2D1_BITMAP_PROPERTIES1 target = BitmapProperties(D2D1_BITMAP_OPTIONS_TARGET);
    const D2D1_BITMAP_PROPERTIES1 readable =
        BitmapProperties(static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW));
    if (FAILED(dc->CreateBitmap(size, nullptr, 0, &target, out.target.ReleaseAndGetAddressOf())) || !out.target) {
        return false;
    }
    if (FAILED(dc->CreateBitmap(size, nullptr, 0, &readable, out.readable.ReleaseAndGetAddressOf())) || !out.readable) {
        return false;
    }
    return true;
}

// Copies the drawn picture into the surface's DIB section, made (again) when missing or of another size.
bool ReadBack(const PictureBitmaps& bitmaps, int32_t width, int32_t height, FluentMenuSurface& surface) {
    if (FAILED(bitmaps.readable->CopyFromBitmap(nullptr, bitmaps.target.Get(), nullptr))) return false;
    D2D1_MAPPED_RECT mapped{};
    if (FAILED(bitmaps.readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return false;
    if (!surface.dc) surface.dc = CreateCompatibleDC(nullptr);
    if (surface.dc && (!surface.bitmap || surface.pixelWidth != width || surface.pixelHeight != height)) {
        if (surface.bitmap) DeleteObject(surface.bitmap);
        surface.bitmap = nullptr;
        surface.bits = nullptr;
        surface.pixelWidth = 0;
        surface.pixelHeight = 0;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, matching the row order of the mapped bitmap;
        // with a positive one the copy below would turn the picture upside down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(surface.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The size is recorded only together with a usable bitmap. After a failure it stays 0 × 0
        // with no bits, so this call returns false and the next one tries again.
        if (dib && bits) {
            surface.bitmap = dib;
            surface.bits = bits;
            surface.pixelWidth = width;
            surface.pixelHeight = height;
            SelectObject(surface.dc, dib);
        } else if (dib) {
            DeleteObject(dib);
        }
    }
    const bool ready = surface.dc && surface.bits;
    if (ready) {
        const size_t row = static_cast<size_t>(width) * 4;
        auto* destination = static_cast<uint8_t*>(surface.bits);
        for (int32_t y = 0; y < height; ++y) {
            // Rows are copied one by one because the mapped pitch may be larger than width * 4.
            // The DIB's own rows are tightly packed: a width of 240 gives 960 bytes, and 32-bit
            // rows need no padding.
            std::memcpy(destination + row * static_cast<size_t>(y), mapped.bits + static_cast<size_t>(mapped.pitch) * y, row);
        }
    }
    // Reached whether or not the DIB was ready, so that a successful Map is always paired with its
    // Unmap.
    bitmaps.readable->Unmap();
    return ready;
}

// The surface's picture bitmaps for a picture of the size, made again for another size or device.
bool PictureBitmapsFor(Compositor& compositor, UINT32 width, UINT32 height, FluentMenuSurface& surface,
                       PictureBitmaps& out) {
    // The generation is compared as well as the size because Direct2D bitmaps belong to the device
    // that made them and cannot be used with its successor.
    if (surface.pictureTarget && surface.pictureReadable && surface.pictureGeneration == compositor.deviceGeneration &&
        surface.pictureTargetWidth == width && surface.pictureTargetHeight == height) {
        out.target = surface.pictureTarget;
        out.readable = surface.pictureReadable;
        return true;
    }
    // Dropped before the new pair is made: a failure then leaves the surface with no pair at all,
    // and the next call starts afresh. The fields are filled only once both bitmaps exist.
    surface.DropPictureBitmaps();
    if (!MakePictureBitmaps(compositor.deviceContext.Get(), width, height, out)) return false;
    surface.pictureTarget = out.target;
    surface.pictureReadable = out.readable;
    surface.pictureGeneration = compositor.deviceGeneration;
    surface.pictureTargetWidth = width;
    surface.pictureTargetHeight = height;
    return true;
}

// The soft shadow of the panel: the rounded shape recorded into a command list and fed to the shadow
// effect. Where command lists or the effect are missing, nothing is drawn.
void DrawPanelShadow(ID2D1DeviceContext* dc, const D2D1_RECT_F& panel, float radius, float scale) {
    ComPtr<ID2D1CommandList> shape;
    if (FAILED(dc->CreateCommandList(&shape)) || !shape) return;
    ComPtr<ID2D1SolidColorBrush> black;
    if (FAILED(dc->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &black)) || !black) return;
    ComPtr<ID2D1Image> picture;
    dc->GetTarget(&picture);
    dc->SetTarget(shape.Get());
    dc->FillRoundedRectangle(D2D1_ROUNDED_RECT{panel, radius, radius}, black.Get());
    // The picture becomes the target again before Close is checked, so that a failure there cannot
    // leave later drawing going into the command list. The list has to be closed before an effect
    // can read it.
    dc->SetTarget(picture.Get());
    if (FAILED(shape->Close())) return;
    DrawShadow(dc, shape.Get(), 7.0f, 4 * scale, D2D1_COLOR_F{0, 0, 0, 0.36f});
}

// Clips the backdrop to the panel's rounded corners with a layer whose mask is the rounded
// rectangle. Returns false without having pushed a layer if the geometry cannot be made, and the
// caller then paints the background as one without a backdrop.
bool DrawBackdropInPanel(ID2D1DeviceContext* dc, ID2D1Bitmap1* backdrop, const D2D1_RECT_F& panel, float radius) {
    ComPtr<ID2D1Factory> factory;
    dc->GetFactory(&factory);
    ComPtr<ID2D1RoundedRectangleGeometry> shape;
    if (!factory || FAILED(factory->CreateRoundedRectangleGeometry(D2D1_ROUNDED_RECT{panel, radius, radius}, &shape)) ||
        !shape) {
        return false;
    }
    const D2D1_LAYER_PARAMETERS1 layer{D2D1::InfiniteRect(), shape.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, kIdentity,
                                       1.0f, nullptr, D2D1_LAYER_OPTIONS1_NONE};
    dc->PushLayer(&layer, nullptr);
    const D2D1_SIZE_U size = backdrop->GetPixelSize();
    // The corner is floored just as BuildBackdrop floors it when it picks the screen area.
    // Whole-pixel placement at the bitmap's own size maps each backdrop pixel to one picture
    // pixel, so nearest-neighbour sampling loses nothing.
    const float left = std::floor(panel.left);
    const float top = std::floor(panel.top);
    const D2D1_RECT_F where{left, top, left + static_cast<float>(size.width), top + static_cast<float>(size.height)};
    dc->DrawBitmap(backdrop, &where, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr, nullptr);
    dc->PopLayer();
    return true;
}

}  // namespace

// Lets go of the Direct2D bitmaps only. The DC and the DIB section stay, so the last picture can
// still be presented.
void FluentMenuSurface::DropPictureBitmaps() {
    pictureTarget.Reset();
    pictureReadable.Reset();
    pictureGeneration = 0;
    pictureTargetWidth = 0;
    pictureTargetHeight = 0;
}

// Leaves the surface in its empty state, from which a later Render can build everything again.
void FluentMenuSurface::Release() {
    backdrop.Reset();
    DropPictureBitmaps();
    // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    bits = nullptr;
    pixelWidth = 0;
    pixelHeight = 0;
}

// Height in pixels of the strip above the list, or 0 when there is none. With an edit rectangle
// the strip is as high as the edit but at least 32 * scale: at scale 1.5 an edit 40 pixels high
// gives 48. Without one it is 44 * scale.
float FluentMenu::SearchBoxHeight() const {
    if (!itemProvider || attachedEdit) return 0;
    if (hasEditRect) return std::max(32 * scale, static_cast<float>(editRect.bottom - editRect.top));
    return 44 * scale;
}

// Finds the bitmap by the identity of the shared pixel object, not by its contents, so two equal
// icons held in separate objects get an entry each. The cache keeps the pixel object alive, so its
// address cannot be reused by another icon. The returned pointer is owned by the cache; null means
// the row gets no bitmap.
ID2D1Bitmap* FluentMenu::IconBitmapFor(const std::shared_ptr<const common::MenuIconPixels>& pixels) {
    if (!pixels) return nullptr;
    for (const auto& entry : iconCache) {
        if (entry.first == pixels) return entry.second.Get();
    }
    const common::MenuIconPixels& icon = *pixels;
    // CreateBitmap reads width * height pixels through a bare pointer, so the vector must hold
    // exactly that many. A 16 × 16 icon needs 256 elements and is read with a pitch of 64 bytes.
    const bool valid = icon.width >= 1 && icon.width <= 64 && icon.height >= 1 && icon.height <= 64 &&
                       icon.pixels.size() == static_cast<size_t>(icon.width) * icon.height;
    if (!valid || !compositor || !compositor->deviceContext) return nullptr;
    ComPtr<ID2D1Bitmap> bitmap;
    const D2D1_BITMAP_PROPERTIES properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
    if (FAILED(compositor->deviceContext->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(icon.width), static_cast<UINT32>(icon.height)},
                                                       icon.pixels.data(), static_cast<UINT32>(icon.width) * 4, &properties, &bitmap))) {
        // A failed creation is cached as null too, so the same icon is not tried again on every
        // redraw. Icons turned away by the check above, or asked for while there is no device, are
        // not cached.
        bitmap.Reset();
    }
    iconCache.emplace_back(pixels, bitmap);
    return bitmap.Get();
}

// Draws one panel into surface without showing it. The main panel is recognised by the address of
// its layout and the submenu's position by the address of its surface, so callers must pass the
// members themselves and not copies. On false, nothing new has been made ready to present.
bool FluentMenu::Render(FluentMenuLayout& layout, int32_t highlightRow, int32_t highlightButtonIndex,
                        float searchBoxHeight, bool searchMode, FluentMenuSurface& surface) {
    if (!compositor || !compositor->deviceContext || layout.items.empty()) return false;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const bool isMain = &layout == &mainLayout;
    const auto W = static_cast<float>(layout.width);
    // The main list can be taller than what is shown and scrolls, so its picture takes the visible
    // height; a submenu is drawn at its full height.
    const float L = isMain ? std::ceil(VisibleListHeight()) : static_cast<float>(layout.height);
    const float S = searchBoxHeight;
    const auto pictureWidth = static_cast<int32_t>(W) + 2 * kMargin;
    // The margin counts on both sides. A list 200 wide and 300 high under a search box of 44 gives
    // a picture of 240 × 384.
    const int32_t pictureHeight = static_cast<int32_t>(L) + static_cast<int32_t>(S) + 2 * kMargin;
    if (pictureWidth <= 0 || pictureHeight <= 0) return false;
    PictureBitmaps picture;
    if (!PictureBitmapsFor(*compositor, static_cast<UINT32>(pictureWidth), static_cast<UINT32>(pictureHeight), surface,
                           picture)) {
        return false;
    }
    const PictureBitmaps* bitmaps = &picture;

    const float s = scale;
    // With an edit rectangle the input frame stands apart above the panel, so the panel starts
    // below it: a strip of 32 puts its top at 52. Otherwise the panel starts at the margin, 20,
    // and encloses the search box.
    const float top = hasEditRect && S > 0 ? S + kMargin : kMargin;
    const D2D1_RECT_F panel{static_cast<float>(kMargin), top, W + kMargin, L + S + kMargin};
    const bool panelHasArea = panel.right > panel.left && panel.bottom > panel.top;
    const bool highContrast = IsHighContrast();
    const Theme theme = MenuTheme(dark, accent);
    const float radius = theme.metrics[Theme::cardCornerRadius] * s;
    const POINT panelWindow = &surface == &submenuSurface ? POINT{submenuX, submenuY} : POINT{windowX, windowY};

    PictureScope scope(dc, bitmaps->target.Get());

    // The shadow and the backdrop are decorations: a system that cannot make one (Wine records no
    // command lists and has no blur) gets the panel without it, never no menu. Each is drawn in a pass of
    // its own so that its failure cannot spoil the passes after it.
    const auto clearPass = [&](bool withShadow) {
        dc->BeginDraw();
        dc->Clear(kTransparent);
        if (withShadow && panelHasArea) DrawPanelShadow(dc, panel, radius, s);
        return dc->EndDraw();
    };
    // Direct2D reports drawing errors at EndDraw, so only the result of the whole pass tells
    // whether the shadow worked. A lost device ends the render, as a retry on it would fail too;
    // after another error the pass is repeated with the clear alone.
    HRESULT hr = clearPass(true);
    bool shadowDrawn = SUCCEEDED(hr);
    if (!shadowDrawn) {
        if (IsDeviceLossResult(hr)) {
            compositor->MarkDeviceLost();
            return false;
        }
        if (FAILED(clearPass(false))) return false;
    }

    const bool wantBackdrop = translucent && !highContrast && panelHasArea;
    bool backdropDrawn = false;
    // May run twice, so it resets backdropDrawn each time. The flag tells DrawMenuBackground
    // whether a backdrop lies beneath it and tells the code below whether a retry makes sense.
    const auto contentPass = [&](bool withBackdrop) {
        dc->BeginDraw();
        backdropDrawn = false;
        // BuildBackdrop changes the target within this same BeginDraw; it is given the picture's
        // bitmap so that it can set it back before the panel is drawn.
        if (withBackdrop && BuildBackdrop(surface, panel, panelWindow, bitmaps->target.Get()) && surface.backdrop) {
            backdropDrawn = DrawBackdropInPanel(dc, surface.backdrop.Get(), panel, radius);
        }
        painter.Attach(compositor);
        painter.SetScale(s);
        if (painter.BeginFrame(theme, highContrast)) {
            painter.DrawMenuBackground(panel, backdropDrawn);
            // With an edit rectangle only the frame is painted here, in the strip above the panel.
            // The other branch paints a whole search field inside the panel.
            if (hasEditRect && S > 0) {
                fluent::InputState state;
                state.enabled = true;
                state.focused = true;
                painter.DrawInputFrame(D2D1_RECT_F{static_cast<float>(kMargin), static_cast<float>(kMargin), W + kMargin, S + kMargin},
                                       state, true);
            } else if (searchMode) {
                fluent::InputFieldSpec field;
                field.rect = D2D1_RECT_F{kMargin + 8 * s, kMargin + 6 * s, W + kMargin - 8 * s, S + kMargin - 4 * s};
                field.leadingIcon = L"\uE721";
                field.placeholder = placeholder.empty() ? std::wstring_view(LocalizedString(1476)) : std::wstring_view(placeholder);
                field.text = query;
                // When an edit window exists it lies over this field and shows the text itself, so
                // the painter is told to leave the query out.
                field.hideText = searchEdit != nullptr;
                field.state.enabled = true;
                field.state.focused = true;
                painter.DrawInputField(field);
            }
            DrawRows(layout, highlightRow, highlightButtonIndex, S, theme);
        }
        return dc->EndDraw();
    };
    hr = contentPass(wantBackdrop);
    // A retry helps only if the backdrop was really drawn; a pass that failed without it would
    // fail the same way again.
    if (FAILED(hr) && !IsDeviceLossResult(hr) && backdropDrawn) {
        // The backdrop's pass failed: the picture starts again without it.
        surface.DropBackdrop();
        // The failed pass may have left part of its drawing behind, so the picture is cleared
        // first. The shadow is drawn again if it worked before, and given up if it now fails.
        if (FAILED(clearPass(shadowDrawn)) && FAILED(clearPass(false))) return false;
        hr = contentPass(false);
    }
    if (FAILED(hr)) {
        if (IsDeviceLossResult(hr)) compositor->MarkDeviceLost();
        return false;
    }
    return ReadBack(*bitmaps, pictureWidth, pictureHeight, surface);
}

// Runs inside Render's content pass, after the background, and works out the same W and L as
// Render so that the rows fit the panel. S is the height of the search strip, 0 for none.
void FluentMenu::DrawRows(FluentMenuLayout& layout, int32_t highlightRow, int32_t highlightButtonIndex, float S,
                          const Theme& theme) {
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const bool isMain = &layout == &mainLayout;
    const float s = scale;
    const auto W = static_cast<float>(layout.width);
    const float L = isMain ? std::ceil(VisibleListHeight()) : static_cast<float>(layout.height);
    const float T = S < 1 ? static_cast<float>(kMargin) : S + kMargin;
    // The scroll zones take Z from the top and the bottom of the main list. The clip leaves both
    // out, so scrolled rows cannot show through the arrows.
    const float Z = isMain ? ScrollZoneHeight() : 0;
    const D2D1_RECT_F clip{static_cast<float>(kMargin), T + Z, W + kMargin, T + L - Z};
    dc->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_ALIASED);
    const D2D1_COLOR_F disabledText = painter.dark ? D2D1_COLOR_F{1, 1, 1, 0.4f} : D2D1_COLOR_F{0, 0, 0, 0.44f};
    // The scroll offset moves the first row up, possibly far above the clip; scrolling changes
    // only this starting value.
    float y = T + Z + layout.inset - (isMain ? scrollOffset : 0);
    for (size_t i = 0; i < layout.items.size(); ++i) {
        const FluentMenuItem& item = layout.items[i];
        const float rowTop = y;
        // Advanced before the visibility test, so that skipped rows still take up their height and
        // the rows after them land in the right place.
        y += layout.rowHeight;
        if (item.separatorAfter) y += layout.separatorGap;
        // Rows outside the clip would draw nothing: a long scrolled list costs only its visible rows.
        if (rowTop + layout.rowHeight <= clip.top || rowTop >= clip.bottom) continue;
        const auto index = static_cast<int32_t>(i);
        const D2D1_RECT_F row{static_cast<float>(kMargin), rowTop, W + kMargin, rowTop + layout.rowHeight};
        fluent::MenuItemSpec spec;
        spec.rect = row;
        // Only the spec is narrowed; row keeps the full width. The freed 32 * s at the right holds
        // the trailing glyph, which is drawn below from 28 * s to 8 * s short of the row's edge.
        if (item.trailingId != 0) spec.rect.right = W + kMargin - 32 * s;
        spec.label = item.label;
        spec.icon = item.icon;
        spec.shortcut = item.detail;
        spec.badge = item.badge;
        spec.iconScale = EffectiveIconScale(item.iconScale);
        spec.shortcutAtColumn = item.alignDetail;
        spec.shortcutColumn = layout.detailColumn;
        spec.submenu = !item.submenu.empty();
        spec.enabled = item.enabled;
        // A row of buttons is not lit as a whole, because its hovered button gets a highlight of
        // its own.
        spec.hover = index == highlightRow && item.buttons.empty();
        spec.separatorBelow = item.separatorAfter;
        spec.swatch = item.swatch;
        spec.checked = item.isChecked;
        spec.partial = item.partial;
        spec.toggle = item.toggle;
        spec.secondary = item.dimmed;
        spec.accentText = item.accentText;
        spec.showCheckDot = item.dot;
        spec.checkColumn = item.markerColumn;
        spec.layoutGlyph = item.layoutIcon;
        spec.swatchColour = item.swatchColor;
        if (item.iconPixels) spec.bitmap = IconBitmapFor(item.iconPixels);
        painter.DrawMenuItem(spec);

        const float centreY = (row.top + row.bottom) / 2;
        if (item.trailingId != 0 && index == highlightRow && item.enabled) {
            const float right = row.right - 8 * s;
            painter.DrawIconGlyph(L"\uE711", D2D1_RECT_F{right - 20 * s, centreY - 10 * s, right, centreY + 10 * s},
                                  theme.textSecondary);
        }
        if (!item.buttons.empty()) {
            // One button with a glyph makes the whole row a glyph row with wider spacing; a row
            // without any is drawn as colour swatches.
            const bool glyphs = std::any_of(item.buttons.begin(), item.buttons.end(),
                                            [](const FluentMenuButton& b) { return !b.glyph.empty(); });
            const float spacing = (glyphs ? 44.0f : 28.0f) * s;
            const auto n = static_cast<float>(item.buttons.size());
            // Centres the group: n buttons span n - 1 gaps. With W = 240, three swatches and s =
            // 1, first is (240 - 56) / 2 = 92 from the row's left, so the centres are at 92, 120
            // and 148, the middle one at half the width.
            const float first = row.left + (W - (n - 1) * spacing) / 2;
            for (size_t b = 0; b < item.buttons.size(); ++b) {
                const FluentMenuButton& button = item.buttons[b];
                const D2D1_POINT_2F centre{first + static_cast<float>(b) * spacing, centreY};
                const bool hovered = index == highlightRow && static_cast<int32_t>(b) == highlightButtonIndex;
                if (glyphs) {
                    if (hovered && item.enabled) {
                        painter.FillRoundedRect(D2D1_RECT_F{centre.x - 18 * s, centre.y - 13 * s, centre.x + 18 * s,
                                                            centre.y + 13 * s},
                                                4 * s, theme.hoverFill);
                    }
                    painter.DrawIconGlyph(button.glyph,
                                          D2D1_RECT_F{centre.x - 8 * s, centre.y - 8 * s, centre.x + 8 * s, centre.y + 8 * s},
                                          item.enabled ? theme.text : disabledText);
                } else {
                    painter.DrawColorSwatch(centre, 6, button.color, button.selected, button.partial, hovered);
                }
            }
        }
    }
    // Popped before the scroll zones are drawn, since they lie outside this clip. Direct2D also
    // requires every pushed clip to be popped before EndDraw.
    dc->PopAxisAlignedClip();

    if (Z > 0) {
        const float maxOffset = std::max(0.0f, static_cast<float>(layout.height) - ListViewportHeight());
        // The value -1 stands for the upper zone and 1 for the lower, the same values that
        // scrollZoneHover is compared with.
        for (int zone = -1; zone <= 1; zone += 2) {
            const float Y = zone < 0 ? T : T + L - Z;
            const D2D1_RECT_F rect{kMargin + 4 * s, Y + 2 * s, W + kMargin - 4 * s, Y + Z - 2 * s};
            // The half pixel of tolerance keeps a rounding remainder in the offset from showing an
            // arrow as active when the list is already at its end.
            const bool enabled = zone < 0 ? scrollOffset > 0.5f : scrollOffset < maxOffset - 0.5f;
            if (enabled && scrollZoneHover == zone) painter.FillRoundedRect(rect, 4 * s, theme.hoverFill);
            const float cx = (rect.left + rect.right) / 2;
            const float cy = (rect.top + rect.bottom) / 2;
            painter.DrawIconGlyph(zone < 0 ? L"\uE70E" : L"\uE70D",
                                  D2D1_RECT_F{cx - 6 * s, cy - 6 * s, cx + 6 * s, cy + 6 * s},
                                  enabled ? theme.textSecondary : theme.textTertiary);
        }
    }
}

bool FluentMenu::RenderMain() {
    // With no highlighted row, the row numbered submenuIndex is lit instead, so the submenu's
    // parent stays marked while the pointer is elsewhere.
    const int32_t row = highlight >= 0 ? highlight : submenuIndex;
    return Render(mainLayout, row, highlightButton, SearchBoxHeight(), static_cast<bool>(itemProvider), mainSurface);
}

bool FluentMenu::RenderSubmenu() {
    return Render(submenuLayout, submenuHighlight, submenuHighlightButton, 0, false, submenuSurface);
}

// Needs a surface that ReadBack has filled; without a window, DC or pixels it returns false and
// changes nothing. Position and size are set in the same call as the picture, so the window never
// shows one without the other.
bool FluentMenu::PresentSurface(HWND target, const FluentMenuSurface& surface, int32_t x, int32_t y,
                                uint8_t constantAlpha) {
    if (!target || !surface.dc || !surface.bits) return false;
    POINT position{x, y};
    SIZE size{surface.pixelWidth, surface.pixelHeight};
    POINT source{0, 0};
    // AC_SRC_ALPHA expects premultiplied pixels, which is the format the pictures are drawn in.
    // The constant alpha is applied on top of each pixel's own, so a fade needs no redraw.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
    return UpdateLayeredWindow(target, nullptr, &position, &size, surface.dc, &source, 0, &blend, ULW_ALPHA) != FALSE;
}

// Shows the last rendered main picture and remembers the alpha and offset used. The offset moves
// only the window: with windowY at 300 and an offset of -8 it appears at 292, while windowY itself
// stays unchanged.
void FluentMenu::Present(uint8_t constantAlpha, int32_t yOffset) {
    alpha = constantAlpha;
    slideOffset = yOffset;
    PresentSurface(window.Get(), mainSurface, windowX, windowY + yOffset, constantAlpha);
    // The edit is a window of its own over the picture: it follows the opening glide and every move.
    if (searchEdit && isOpen && !closing) PlaceSearchEdit(yOffset);
}

void FluentMenu::PresentSubmenu(uint8_t constantAlpha) {
    PresentSurface(submenuWindow.Get(), submenuSurface, submenuX, submenuY, constantAlpha);
}

// Draws the tooltip's picture into tipSurface but does not show it. Unlike the panels, it makes
// its Direct2D bitmaps anew on every call, as the size follows the text.
bool FluentMenu::RenderTip(const std::wstring& text) {
    if (text.empty() || !compositor || !compositor->deviceContext || !compositor->dwriteFactory ||
        !compositor->smallFormat) {
        return false;
    }
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    IDWriteTextFormat* format = compositor->smallFormat.Get();
    std::vector<std::wstring> lines;
    size_t start = 0;
    // At most six lines are kept and the rest of the text is dropped. An empty line between two
    // breaks counts as a line and keeps its height.
    while (lines.size() < 6) {
        const size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    const float s = scale;
    float widest = 0;
    for (const std::wstring& line : lines) widest = std::max(widest, FluentMenuLayout::TextWidth(factory, format, line));
    // 10 * s of padding on each side, up to 480 * s in all. At scale 1 a widest line of 100.3
    // gives 121 pixels.
    const auto width = static_cast<int32_t>(std::ceil(std::min(480 * s, 20 * s + widest)));
    // A single line gets a fixed 28 * s. Several lines take 18 * s each plus 5 * s above and
    // below, so three lines at scale 1 make 64.
    const auto height = static_cast<int32_t>(lines.size() == 1 ? std::ceil(28 * s)
                                                               : std::ceil(18 * s * static_cast<float>(lines.size()) + 10 * s));
    if (width <= 0 || height <= 0) return false;
    PictureBitmaps bitmaps;
    if (!MakePictureBitmaps(dc, static_cast<UINT32>(width), static_cast<UINT32>(height), bitmaps)) return false;
    const Theme theme = MenuTheme(dark, accent);
    const D2D1_COLOR_F card = theme.cardBackground;
    const D2D1_COLOR_F back = theme.background;
    // Blends the card colour over the window background into one opaque colour, because the tip
    // has nothing behind it in its own picture. A card channel of 1.0 at alpha 0.7 over 0.2
    // becomes 0.7 + 0.06 = 0.76.
    const D2D1_COLOR_F fill{card.r * card.a + back.r * (1 - card.a), card.g * card.a + back.g * (1 - card.a),
                            card.b * card.a + back.b * (1 - card.a), 1};
    HRESULT hr = S_OK;
    {
        PictureScope scope(dc, bitmaps.target.Get());
        dc->BeginDraw();
        dc->Clear(kTransparent);
        ComPtr<ID2D1SolidColorBrush> brush;
        if (SUCCEEDED(dc->CreateSolidColorBrush(fill, &brush)) && brush) {
            // The half-pixel inset puts the middle of the one-pixel border on pixel centres, so
            // its straight edges cover exactly one row or column instead of blurring over two.
            const D2D1_ROUNDED_RECT shape{{0.5f, 0.5f, width - 0.5f, height - 0.5f}, 4 * s, 4 * s};
            dc->FillRoundedRectangle(shape, brush.Get());
            brush->SetColor(theme.border);
            dc->DrawRoundedRectangle(shape, brush.Get(), 1.0f);
            brush->SetColor(theme.text);
            const float boxWidth = std::max(1.0f, width - 20 * s);
            for (size_t j = 0; j < lines.size(); ++j) {
                // A single line is centred in the full height of the tip. With several, line j
                // starts at 5 * s + j * 18 * s: 5, 23 and 41 at scale 1.
                const float boxHeight = lines.size() == 1 ? static_cast<float>(height) : 18 * s;
                const float y = lines.size() == 1 ? 0 : 5 * s + static_cast<float>(j) * 18 * s;
                ComPtr<IDWriteTextLayout> layout;
                if (FAILED(factory->CreateTextLayout(lines[j].c_str(), static_cast<UINT32>(lines[j].size()), format, boxWidth,
                                                     boxHeight, &layout)) ||
                    !layout) {
                    continue;
                }
                // The width may have been capped at 480 * s. Wrapping would push a long line into
                // the one below it, so it stays on one line and is clipped at its box.
                layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
                layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
                dc->DrawTextLayout(D2D1_POINT_2F{10 * s, y}, layout.Get(), brush.Get(), D2D1_DRAW_TEXT_OPTIONS_CLIP);
            }
        }
        hr = dc->EndDraw();
    }
    if (FAILED(hr)) {
        if (IsDeviceLossResult(hr)) compositor->MarkDeviceLost();
        return false;
    }
    return ReadBack(bitmaps, width, height, tipSurface);
}

// Makes the blurred picture of the owner's content behind the panel and keeps it in
// surface.backdrop. It must be called inside an open BeginDraw with the identity transform set,
// and on return the target is the one it was given. False means there is no backdrop to draw,
// which is not an error for the menu.
bool FluentMenu::BuildBackdrop(FluentMenuSurface& surface, const D2D1_RECT_F& panel, POINT windowPosition,
                               ID2D1Image* target) {
    if (!compositor || !compositor->deviceContext) return false;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const auto e = static_cast<int32_t>(std::ceil(panel.right - panel.left));
    const auto h = static_cast<int32_t>(std::ceil(panel.bottom - panel.top));
    if (e <= 0 || h <= 0) return false;
    // The last two fields hold the width and height, not the right and bottom edges. The rectangle
    // serves as a cache key for EqualRect and as the panel's corner in screen coordinates.
    const RECT wanted{windowPosition.x + static_cast<LONG>(std::floor(panel.left)),
                      windowPosition.y + static_cast<LONG>(std::floor(panel.top)), e, h};
    // The backdrop is reused while place, size and dark mode stay the same; a change in the
    // owner's content alone does not renew it until it is dropped.
    if (surface.backdrop && EqualRect(&surface.backdropRect, &wanted) && surface.backdropDark == dark) return true;
    surface.backdrop.Reset();

    ID2D1Bitmap1* snapshot = compositor->frameCopy.Get();
    if (!snapshot || !owner || !IsWindowVisible(owner) || IsIconic(owner)) return false;
    POINT origin{0, 0};
    if (!ClientToScreen(owner, &origin)) return false;
    // The extra border around the panel, twice the 16 * scale given to DrawAcrylicLayer, so that
    // pixels near the panel's edge have neighbours to blur with. At scale 1.25 it is 40.
    const auto g = static_cast<int32_t>(std::ceil(2 * 16 * scale));
    const D2D1_SIZE_U snapshotSize = snapshot->GetPixelSize();
    // The wanted area plus border, in the owner's client coordinates and cut to the snapshot. A
    // panel 100 wide at client x = 10 with g = 32 would start at -22, so it reads from 0 to 142.
    const LONG left = std::max<LONG>(wanted.left - origin.x - g, 0);
    const LONG topEdge = std::max<LONG>(wanted.top - origin.y - g, 0);
    const LONG right = std::min<LONG>(wanted.left - origin.x + e + g, static_cast<LONG>(snapshotSize.width));
    const LONG bottom = std::min<LONG>(wanted.top - origin.y + h + g, static_cast<LONG>(snapshotSize.height));
    // The panel lies too far outside the owner's content for any pixel to reach it, even with the
    // border.
    if (left >= right || topEdge >= bottom) return false;

    const D2D1_BITMAP_PROPERTIES1 targetProperties = BitmapProperties(D2D1_BITMAP_OPTIONS_TARGET);
    ComPtr<ID2D1Bitmap1> expanded;
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(e + 2 * g), static_cast<UINT32>(h + 2 * g)}, nullptr, 0,
                                &targetProperties, &expanded)) ||
        !expanded) {
        return false;
    }
    ComPtr<ID2D1Bitmap1> result;
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(e), static_cast<UINT32>(h)}, nullptr, 0, &targetProperties,
                                &result)) ||
        !result) {
        return false;
    }
    // Where the source area lands in the expanded bitmap, whose origin is the panel's corner less g.
    const auto fx = [](LONG v) { return static_cast<float>(v); };
    // These may be negative, and that is what keeps the picture aligned after the cut: in the
    // example above ox is -22, so the source lands at 22 to 164 in an expanded bitmap 164 wide,
    // leaving 22 columns to fill.
    const float ox = fx(wanted.left - origin.x - g);
    const float oy = fx(wanted.top - origin.y - g);
    const D2D1_RECT_F source{fx(left), fx(topEdge), fx(right), fx(bottom)};
    const D2D1_RECT_F placed{source.left - ox, source.top - oy, source.right - ox, source.bottom - oy};
    const float fullWidth = static_cast<float>(e + 2 * g);
    const float fullHeight = static_cast<float>(h + 2 * g);

    // From here on the target is switched within the caller's BeginDraw. The returns above all
    // come earlier and so leave the caller's target untouched.
    dc->SetTarget(expanded.Get());
    dc->Clear(PanelColour(dark));
    dc->DrawBitmap(snapshot, &placed, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &source);
    // The cells of the 3 × 3 grid around the source area, filled by stretching its outermost pixels so that
    // the blur sees the picture's edges continued.
    const float xs[4] = {0, placed.left, placed.right, fullWidth};
    const float ys[4] = {0, placed.top, placed.bottom, fullHeight};
    // Source strips for each column and row of the grid: the first or last pixel line for the
    // outer cells, the full extent for the middle. A corner cell therefore stretches a single
    // pixel.
    const float sx[3][2] = {{source.left, source.left + 1}, {source.left, source.right}, {source.right - 1, source.right}};
    const float sy[3][2] = {{source.top, source.top + 1}, {source.top, source.bottom}, {source.bottom - 1, source.bottom}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1) continue;
            const D2D1_RECT_F cell{xs[column], ys[row], xs[column + 1], ys[row + 1]};
            // Where the source was not cut at a side, the cell there has no width or height and is
            // skipped.
            if (!(cell.right > cell.left) || !(cell.bottom > cell.top)) continue;
            const D2D1_RECT_F from{sx[column][0], sy[row][0], sx[column][1], sy[row][1]};
            dc->DrawBitmap(snapshot, &cell, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &from);
        }
    }
    // The expanded bitmap has to stop being the target before it can serve as the effect's input.
    dc->SetTarget(result.Get());
    dc->Clear(kTransparent);
    // Drawn at (-g, -g), so the panel's corner falls on the result's origin and the border, needed
    // only by the blur, is cut away.
    const bool drawn = DrawAcrylicLayer(dc, expanded.Get(), D2D1_POINT_2F{static_cast<float>(-g), static_cast<float>(-g)},
                                        D2D1_RECT_F{0, 0, static_cast<float>(e), static_cast<float>(h)}, dark, 16 * scale,
                                        dark ? 0.8f : 0.72f, dark ? 0.2f : 0.05f);
    // Put back before the result is tested, so that both ways out leave the caller's target in
    // place.
    dc->SetTarget(target);
    if (!drawn) return false;
    // Stored only after a successful draw, together with its key; a failed attempt leaves the
    // backdrop empty and the next call tries again.
    surface.backdrop = std::move(result);
    surface.backdropRect = wanted;
    surface.backdropDark = dark;
    return true;
}

// Renders the main panel and writes it to path without presenting it to a window. The menu object
// is changed for good: its items, highlight and translucent setting are replaced, and entries is
// left empty even when the call returns false.
bool FluentMenu::RenderToPng(const std::wstring& path, std::vector<FluentMenuItem>&& entries, int32_t highlightRow) {
    std::vector<FluentMenuItem> shown = std::move(entries);
    entries.clear();
    if (!compositor || shown.empty()) return false;
    // Turned off so that the picture does not depend on what the owner window shows behind the
    // panel.
    translucent = false;
    mainLayout.items = std::move(shown);
    // Must come before RenderMain, which takes the panel's size from the measured layout. An
    // anchor gives its width in pixels; widthDip has to be scaled first.
    MeasureLayout(mainLayout, hasAnchor ? static_cast<float>(anchorRect.right - anchorRect.left) : widthDip * scale);
    highlight = highlightRow;
    highlightButton = -1;
    if (!RenderMain() || !mainSurface.bits) return false;

    const UINT width = static_cast<UINT>(mainSurface.pixelWidth);
    // The pitch is exactly width * 4, as ReadBack packs the rows. The image includes the margin
    // around the panel, with the shadow if one could be drawn.
    return WritePixelsPng(path, width, static_cast<UINT>(mainSurface.pixelHeight), width * 4, mainSurface.bits, true);
}

}  // namespace quorl::ui
