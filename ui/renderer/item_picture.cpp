// The picture of one item of a pane body, in every view mode: the empty-folder glyph, a thumbnail
// with its type badge, the system icon (stood on its visible bottom in the icon views) with the
// generic icon in its place while it loads, the link overlay and the shield of protected system
// entries.

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/item_icons.h"
#include "ui/renderer/scoped_translation.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {

namespace {

// Left and top rounded, width and height rounded and at least one pixel.
D2D1_RECT_F RoundedBox(const D2D1_RECT_F& r) {
    const float left = std::round(r.left);
    const float top = std::round(r.top);
    const float width = std::max(std::round(r.right - r.left), 1.0f);
    const float height = std::max(std::round(r.bottom - r.top), 1.0f);
    return D2D1_RECT_F{left, top, left + width, top + height};
}

}  // namespace

void MainRenderer::DrawItemPicture(const BodyItemState& item, const PaneView& view, const Theme& theme) {
    if (!compositor || !compositor->deviceContext || !item.row) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const RowPresentation& row = *item.row;
    const ViewMode mode = view.view_mode;
    const bool large = item.large_icons;
    const bool missing = row.entry_flag;
    const bool transition = item.transition_pass;
    const float opacity = item.icon_opacity;

    const D2D1_RECT_F icon = RoundedBox(item.icon_rect);
    const D2D1_RECT_F thumbnail = RoundedBox(item.thumbnail_rect);
    const float q = std::min(icon.right - icon.left, icon.bottom - icon.top);
    // What the type badge, the link badge and the shield are placed against.
    D2D1_RECT_F badge = icon;

    bool pictured = false;
    if (row.is_folder && !missing && view.folder_size_sets[kFolderSizeEmptySet].contains(row.name)) {
        float top = icon.top;
        if (large) {
            badge = D2D1_RECT_F{icon.left + q / 12.0f, icon.top + q / 3.0f, icon.left + 11.0f * q / 12.0f, icon.bottom};
            top = icon.top + q / 6.0f;
        }
        DrawFolderGlyph(icon.left, top, q, theme, opacity);
        pictured = true;
    } else if (!missing && ViewModeUsesThumbnails(mode)) {
        const float side = std::max(thumbnail.right - thumbnail.left, thumbnail.bottom - thumbnail.top);
        D2D1_RECT_F covered = thumbnail;
        uint32_t media = 0;
        const int status =
            DrawItemThumbnail(dc, thumbnail, row, mode, view.thumbnail_source,
                              ThumbnailPixelSize(static_cast<uint8_t>(mode), side), opacity, large, &covered, &media);
        if (status == preview::kThumbnailDrawn) {
            badge = covered;
            if (listThumbnailBadges && large && !row.is_folder && row.link_kind == 0) {
                DrawTypeBadge(row, badge, q, media, theme);
            }
            pictured = true;
        }
    }

    if (!pictured) {
        const float sizeDip = q / std::max(scale, 0.01f);
        const bool lookUp = !transition && !missing;
        ID2D1Bitmap* bitmap = nullptr;
        float drop = 0.0f;
        if (lookUp) bitmap = shellIcons.BitmapFor(row.path, row.name, row.is_folder, sizeDip);
        if (large && !missing) {
            // Icons with empty space at their bottom are moved down onto one line with the others.
            const D2D1_RECT_F visible = shellIcons.BoundsFor(row.path, row.name, row.is_folder, sizeDip);
            drop = (1.0f - visible.bottom) * q;
            badge = D2D1_RECT_F{icon.left + q * visible.left, icon.top + q * visible.top + drop,
                                icon.left + q * visible.right, icon.bottom};
        }
        // The bitmap found may be the icon of the row's type standing in for its own (a program's, a
        // shortcut's), which the cache converts only when asked: a row with a path keeps asking.
        if (lookUp && (!bitmap || !row.path.empty())) {
            shellIcons.RequestBitmap(row.path, row.name, row.is_folder, sizeDip);
        }
        const ScopedTranslation shift(dc, 0.0f, drop);
        const D2D1_RECT_F square{icon.left, icon.top, icon.left + q, icon.top + q};
        if (bitmap) {
            dc->DrawBitmap(bitmap, square, opacity, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
        } else if (lookUp) {
            if (row.is_folder) {
                DrawGenericFolderIcon(icon.left, icon.top, q, opacity);
            } else {
                DrawGenericFileIcon(icon.left, icon.top, q, opacity);
            }
        } else {
            DrawItemIcon(row, icon.left, icon.top, q, theme, opacity);
        }
    }

    if (row.link_kind != 0 && !missing) {
        std::wstring target;
        float progress = 0.0f;
        if (large && item.reveal > 0.0f) {
            target = LinkTargetFolderText(row.link_text);
            progress = item.reveal;
        }
        DrawLinkBadge(icon.left, icon.top, std::min(icon.bottom - icon.top, icon.right - icon.left), theme,
                      item.dimmed ? 0.55f : opacity, target, progress, item.item_rect.right - 8.0f * scale, &badge);
    }

    constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (!missing && (row.attributes & kHiddenSystem) == kHiddenSystem) {
        DrawSystemItemShield(dc, large ? badge : icon, scale, theme);
    }
}

}  // namespace quorl::ui
