// The two pieces of a view-mode transition that are not ordinary item drawing: the previous view's
// layer (its names, details cells and the icons of items that lost their place), fading out over
// the first 140 ms; and the icon of an item in flight between its old and its new square.

#include "ui/renderer/view_transition_layers.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/graphics/compositor.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/badges_and_chips.h"
#include "ui/renderer/friendly_dates.h"
#include "ui/renderer/item_icons.h"
#include "ui/renderer/pane_body.h"
#include "ui/renderer/size_text_split.h"
#include "ui/renderer/view_transition.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {

namespace {

// The previous layer is gone after 0.35 of the 400 ms scale.
constexpr float kOutgoingScaleMs = 400.0f;
constexpr float kOutgoingSpan = 0.35f;
// The unit of a split size keeps the last 28 DIP of its cell, 4 DIP after the number's room.
constexpr float kUnitWidthDip = 28.0f;
constexpr float kUnitGapDip = 4.0f;
// Both bits together are the stronger case, so Dimming compares against the whole mask instead of
// testing for any bit.
constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Extra-large, large and medium icons, whose names wrap under their pictures.
bool IsIconMode(ViewMode mode) { return static_cast<uint8_t>(mode) < static_cast<uint8_t>(ViewMode::kSmallIcons); }

// Opacity by attributes: hidden and system gives 0.42, hidden alone 0.5, and system alone stays at
// 1.
float Dimming(const RowPresentation& row) {
    if ((row.attributes & kHiddenSystem) == kHiddenSystem) return 0.42f;
    return (row.attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? 0.5f : 1.0f;
}

// The floor of 1 keeps an empty or inverted rectangle from giving a zero or negative icon size to
// the bitmap and thumbnail requests.
float ShorterSide(const D2D1_RECT_F& r) { return std::max(std::min(r.right - r.left, r.bottom - r.top), 1.0f); }

// Pushes an aliased clip and a layer of the opacity for the life of the scope. Where layers ignore
// their opacity the content shows whole; nothing else depends on it.
class FadedLayer {
public:
    // The context is kept as a plain pointer without a reference of its own, so it must outlive
    // the scope.
    FadedLayer(ID2D1DeviceContext* dc, const D2D1_RECT_F& clip, float opacity) : dc_(dc) {
        dc_->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_ALIASED);
        dc_->PushLayer(D2D1::LayerParameters1(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                              D2D1::IdentityMatrix(), opacity),
                       nullptr);
    }
    // Direct2D wants clips and layers popped in the reverse order of their pushes, so the layer
    // goes before the clip.
    ~FadedLayer() {
        dc_->PopLayer();
        dc_->PopAxisAlignedClip();
    }
    // A copy would pop the same clip and layer a second time.
    FadedLayer(const FadedLayer&) = delete;
    FadedLayer& operator=(const FadedLayer&) = delete;

private:
    ID2D1DeviceContext* dc_;
};

// One cell text of the previous details view: through DirectWrite, clipped, in the format's
// paragraph alignment that the caller set, between y and y + height.
void DrawOutgoingCellText(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format,
                          ID2D1Brush* brush, std::wstring_view text, float x, float width, float y, float height,
                          DWRITE_TEXT_ALIGNMENT alignment) {
    // Written as a negated comparison so that a width that is not a number is turned away too.
    if (text.empty() || !(width > 1.0f) || !format) return;
    // The format is shared with other drawing, so its alignment is put back after this one text.
    const DWRITE_TEXT_ALIGNMENT remembered = format->GetTextAlignment();
    format->SetTextAlignment(alignment);
    DrawTrimmedText(dc, factory, format, brush, std::wstring(text), x, y, width, height);
    format->SetTextAlignment(remembered);
}

}  // namespace

float OutgoingLayerOpacity(const ViewTransition& transition) {
    if (!transition.animating) return 0.0f;
    const float c = std::clamp(transition.elapsedMs / kOutgoingScaleMs / kOutgoingSpan, 0.0f, 1.0f);
    // This is one minus the smooth step of c. At 35 ms c is 0.25 and the opacity about 0.84; at
    // 140 ms c reaches 1 and the layer is gone.
    return 1.0f - (3.0f - 2.0f * c) * c * c;
}

float MorphThumbnailWeight(bool oldThumbnail, bool newThumbnail, float progress) {
    if (oldThumbnail && newThumbnail) return 1.0f;
    // The fade is centred on three quarters of the way: at progress 0.75 the step's argument is
    // 0.5 and so is the weight.
    if (oldThumbnail) return 1.0f - SmoothStep((progress - 0.55f) / 0.4f);
    // The mirror case is half arrived at progress 0.25, so the thumbnail is whole well before the
    // icon reaches its place.
    if (newThumbnail) return SmoothStep((progress - 0.05f) / 0.4f);
    return 0.0f;
}

// The cell holds views and no copies, so the characters behind `text` must stay alive for as long
// as the cell is used.
OutgoingSizeCell LayoutOutgoingSizeCell(std::wstring_view text, float textLeft, float R, float s) {
    OutgoingSizeCell cell;
    const float unitRoom = kUnitWidthDip * s;
    // At scale 1 the split needs R above 50.4. With R = 84 the number gets the first 56 pixels,
    // and the unit starts 60 pixels after textLeft with 24 pixels of width. At R = 50, or without
    // a space, the text stays whole.
    if (text.find(L' ') != std::wstring_view::npos && R > 1.8f * unitRoom) {
        const auto [number, unit] = SplitSizeText(text);
        cell.split = true;
        cell.number = number;
        cell.unit = unit;
        cell.numberLeft = textLeft;
        cell.numberWidth = R - unitRoom;
        cell.unitLeft = textLeft + R - unitRoom + kUnitGapDip * s;
        cell.unitWidth = unitRoom - kUnitGapDip * s;
        return cell;
    }
    cell.number = text;
    cell.numberLeft = textLeft;
    cell.numberWidth = R;
    return cell;
}

// Draws the old view once more from the snapshot, over which the caller's new view takes shape.
// The old layout is rebuilt, each visible row is matched by key to its start rectangle, and its
// texts are drawn shifted along with its icon. This frame's items must already have gone through
// Record, because a key absent from currentFrame is treated as an item that lost its place.
void MainRenderer::DrawOutgoingViewLayer(const PaneView& view, const ViewTransition& transition,
                                         const D2D1_RECT_F& itemRect, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    const float opacity = OutgoingLayerOpacity(transition);
    const ViewTransition::Snapshot& before = transition.previous;
    // The old layout is filled with the rows the view holds now. With another row count, positions
    // and rows would no longer belong together, so the layer is left out.
    if (opacity <= 0.01f || !before.valid || PaneViewRowCount(view) != before.rowCount) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    const float s = scale;

    const auto mode = static_cast<ViewMode>(transition.previousViewMode);
    const bool details = mode == ViewMode::kDetails;
    // Body, scroll position, row height and groups come from the snapshot, so the positions are
    // the old ones even though the view has moved on. The scale is the renderer's present one.
    const ItemLayout layout = BuildItemLayout(mode, before.body, before.rowCount, before.scrollX, before.scrollY, s,
                                              before.rowHeight, before.groups.get());
    const auto [first, last] = layout.VisibleRange();
    // A negative first index means that no item was in sight.
    if (first < 0) return;
    DetailsColumns columns;
    if (details) columns = LayoutDetailsColumns(before.body, view);
    const bool changes = IsChangesView(view);

    // Both alignments are read before anything changes them, and are put back at the end of the
    // method.
    const DWRITE_TEXT_ALIGNMENT textAlignment = format ? format->GetTextAlignment() : DWRITE_TEXT_ALIGNMENT_LEADING;
    const DWRITE_PARAGRAPH_ALIGNMENT paragraph = format ? format->GetParagraphAlignment() : DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
    if (details && format) format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    {
        // The enclosing braces end the layer, and with it the clip, before the format is restored.
        FadedLayer layer(dc, itemRect, opacity);
        for (int64_t position = first; position <= last; ++position) {
            const auto i = static_cast<int32_t>(position);
            const int32_t source = PaneViewSourceIndex(view, i);
            if (source < 0) continue;
            // A content result whose row is not cached is passed over for this frame.
            if (view.content_results && !PaneViewContentRowCached(view, static_cast<uint64_t>(source))) continue;
            const RowPresentation& row = view.RowPresentation(source);
            const uint64_t key = BodyItemKey(row);
            const auto old = transition.start.find(key);
            // Without a start rectangle there is no old place to draw from, as for items beyond
            // the limit of Record.
            if (old == transition.start.end()) continue;
            const auto now = transition.currentFrame.find(key);
            const bool present = now != transition.currentFrame.end();
            // The old texts travel with the icon, in whole pixels: from an icon at 100 to one
            // recorded at 140.4 the shift is 40. An item that lost its place fades where it stood.
            const float dx = present ? std::round(now->second.icon.left - old->second.icon.left) : 0.0f;
            const float dy = present ? std::round(now->second.icon.top - old->second.icon.top) : 0.0f;

            D2D1_RECT_F name = layout.NameRect(i);
            if (details) {
                // The name keeps to its own column, as the previous frame drew it.
                name.right = std::min(name.right, columns.left + columns.widths[0] - nameInset);
            }
            // Shifted after the cut to the column, so that the column's limit travels with the
            // name and does not cut it on the way.
            name = D2D1_RECT_F{name.left + dx, name.top + dy, name.right + dx, name.bottom + dy};
            if (IsIconMode(mode)) {
                DrawWrappedName(row.name, name, ThemeColour(theme, 1), theme, {}, 2, nullptr, nullptr);
            } else {
                DrawItemName(row.name, name.left, name.top, std::max(name.right - name.left, 1.0f),
                             std::max(name.bottom - name.top, 1.0f), theme, {}, false);
            }

            if (details) {
                ID2D1SolidColorBrush* brush = SolidBrush(bodySecondaryBrush, ThemeColour(theme, 2));
                const D2D1_RECT_F r = layout.ItemRect(i);
                // The text keeps one DIP free at the top and bottom of the row: a row of 30 pixels
                // at scale 1 gives a cell of 28.
                const float cellTop = r.top + s + dy;
                const float cellHeight = std::max(r.bottom - r.top - 2.0f * s, 1.0f);
                float x = columns.left;
                // Keeps the loop within the column arrays whatever count the layout reports.
                // Column 0 is the name, drawn above, so the cells start at 1.
                const int32_t count = std::clamp(columns.count, 1, kMaxDetailsColumns);
                for (int32_t c = 1; c < count; ++c) {
                    // Added before the narrow-column test, so that a skipped column still pushes
                    // the following ones to the right.
                    x += columns.widths[static_cast<size_t>(c - 1)];
                    // 8 DIP are kept free on both sides: a column of 120 pixels at scale 1 leaves
                    // 104 for text.
                    const float R = columns.widths[static_cast<size_t>(c)] - 16.0f * s;
                    if (R <= 1.0f) continue;
                    const float textLeft = x + 8.0f * s + dx;
                    const auto date = [&](uint64_t time, const std::wstring& text) {
                        // The friendly form replaces a text that is there; an empty text or a zero
                        // time falls back to the row's own text, so an empty cell stays empty.
                        const std::wstring shown = listSmartDate && time != 0 && !text.empty() ? FriendlyDateText(time) : text;
                        DrawOutgoingCellText(dc, factory, format, brush, shown, textLeft, R, cellTop, cellHeight,
                                             DWRITE_TEXT_ALIGNMENT_LEADING);
                    };
                    switch (columns.kinds[static_cast<size_t>(c)]) {
                        case DetailsColumnKind::kDate:
                            date(row.modified, row.modified_text);
                            break;
                        case DetailsColumnKind::kCreated:
                            date(row.created, row.created_text);
                            break;
                        case DetailsColumnKind::kAccessed:
                            date(row.accessed, row.accessed_text);
                            break;
                        case DetailsColumnKind::kType: {
                            // Leaves the room of the type chip before the text; the chip itself is
                            // not drawn here. With R = 100, a chip of 55 leaves 45 pixels for the
                            // text, while one of 70 is ignored and the text takes the whole width.
                            // TypeChipWidth is multiplied by the scale to get pixels.
                            float B = changes ? 0.0f : TypeChipWidth(TypeChipText(row.name, row.is_folder)) * s;
                            if (B >= 0.6f * R || highContrast) B = 0.0f;
                            DrawOutgoingCellText(dc, factory, format, brush, row.type_text, textLeft + B, R - B, cellTop,
                                                 cellHeight, DWRITE_TEXT_ALIGNMENT_LEADING);
                            break;
                        }
                        case DetailsColumnKind::kSize: {
                            const OutgoingSizeCell cell = LayoutOutgoingSizeCell(row.size_text, textLeft, R, s);
                            // Used for both outcomes of the split: an unsplit cell has its whole
                            // text in `number` and the full width in `numberWidth`.
                            DrawOutgoingCellText(dc, factory, format, brush, cell.number, cell.numberLeft,
                                                 cell.numberWidth, cellTop, cellHeight, DWRITE_TEXT_ALIGNMENT_TRAILING);
                            if (cell.split) {
                                DrawOutgoingCellText(dc, factory, format, brush, cell.unit, cell.unitLeft,
                                                     cell.unitWidth, cellTop, cellHeight,
                                                     DWRITE_TEXT_ALIGNMENT_LEADING);
                            }
                            break;
                        }
                        case DetailsColumnKind::kName:
                        case DetailsColumnKind::kPath:
                        default:
                            break;
                    }
                }
            }

            // Items still present are drawn in flight by the body; only those that lost their
            // place leave their icon here.
            if (present) continue;
            const D2D1_RECT_F& was = old->second.icon;
            const float M = ShorterSide(was);
            // Anchored at the top left corner of the old rectangle, with the shorter side, so a
            // rectangle that is not square does not stretch the icon.
            const D2D1_RECT_F square{was.left, was.top, was.left + M, was.top + M};
            const float t = Dimming(row);
            if (row.entry_flag) {
                // A removed entry keeps the glyph of a removed item, as it has throughout.
                DrawItemIcon(row, square.left, square.top, M, theme, t);
                continue;
            }
            // The pictures are tried in order: thumbnail, shell icon, generic glyph. Any thumbnail
            // result other than drawn falls through, so the item does not vanish before its layer
            // has faded.
            if (ViewModeUsesThumbnails(mode) &&
                DrawItemThumbnail(dc, square, row, mode, view.thumbnail_source,
                                  ThumbnailPixelSize(static_cast<uint8_t>(mode), M), t, IsIconMode(mode), nullptr,
                                  nullptr) == preview::kThumbnailDrawn) {
                continue;
            }
            // The shell icon is asked for by its size in DIP, hence the division by the scale; the
            // square to draw it in stays in pixels.
            if (ID2D1Bitmap* bitmap = shellIcons.BitmapFor(row.path, row.name, row.is_folder, M / s)) {
                dc->DrawBitmap(bitmap, square, t, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
                continue;
            }
            if (row.is_folder) {
                DrawGenericFolderIcon(square.left, square.top, M, t);
            } else {
                DrawGenericFileIcon(square.left, square.top, M, t);
            }
        }
    }
    // The other half of the reading above: later drawing with the same format must find the
    // alignments it had.
    if (format) {
        format->SetTextAlignment(textAlignment);
        format->SetParagraphAlignment(paragraph);
    }
}

// Draws one icon at its interpolated square, blending thumbnail and shell icon. The thumbnail
// comes first with weight u, then the icon over it with the rest, and the link badge last so that
// neither covers it.
void MainRenderer::DrawMorphingIcon(const RowPresentation& row, const PaneView& view,
                                    const ItemTransitionSample& morph, float offsetX, float offsetY,
                                    const D2D1_RECT_F& iconRect, ViewMode previousMode, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const D2D1_RECT_F& c = morph.iconRect;
    const float m = ShorterSide(c);
    // The offsets are taken off the interpolated place, and the size is left alone.
    const D2D1_RECT_F square{c.left - offsetX, c.top - offsetY, c.left - offsetX + m, c.top - offsetY + m};
    const float A = ShorterSide(iconRect);
    const float L = ShorterSide(morph.outgoingIconRect);
    const bool removed = row.entry_flag;
    const ViewMode mode = view.view_mode;
    // A new item has no old picture to leave behind, so it counts as without a thumbnail even when
    // the previous view shows them.
    const bool oldThumb = !removed && !morph.newItem && ViewModeUsesThumbnails(previousMode);
    const bool newThumb = !removed && ViewModeUsesThumbnails(mode);
    const float t = Dimming(row);
    const float a = morph.opacity;
    const float p = morph.progress;
    const bool link = row.link_kind != 0 && !removed;

    const float u = MorphThumbnailWeight(oldThumb, newThumb, p);
    bool thumbnailDrawn = false;
    // The weight, the item's fade and its dimming multiply; at 0.01 or less the thumbnail is not
    // even looked up, and the icon below takes over in full.
    if (u * a * t > 0.01f) {
        // Sized for the view the thumbnail belongs to: the new one, unless only the old one shows it.
        const bool oldOnly = oldThumb && !newThumb;
        const ViewMode thumbMode = oldOnly ? previousMode : mode;
        const float side = oldOnly ? L : A;
        thumbnailDrawn = DrawItemThumbnail(dc, square, row, thumbMode, view.thumbnail_source,
                                           ThumbnailPixelSize(static_cast<uint8_t>(thumbMode), side), u * a * t,
                                           IsIconMode(thumbMode), nullptr, nullptr) == preview::kThumbnailDrawn;
    }
    // Asks for the size of the final place during the flight. It stands before the early return,
    // so it also happens while a thumbnail covers the icon.
    if (!removed) shellIcons.RequestBitmap(row.path, row.name, row.is_folder, A / s);

    // A thumbnail that could not be drawn leaves the icon its full opacity, so there is no hole.
    // With u = 0.25, a = 1 and t = 0.5, a drawn thumbnail has 0.125 and the icon 0.375.
    const float D = a * t * (thumbnailDrawn ? 1.0f - u : 1.0f);
    // Between two thumbnail views u is 1, so with a drawn thumbnail this ends the work, and the
    // badge is placed on the square itself.
    if (D <= 0.01f) {
        if (link) DrawLinkBadge(square.left, square.top, m, theme, a * t, L"", 0.0f, square.right, nullptr);
        return;
    }
    if (removed) {
        DrawItemIcon(row, square.left, square.top, m, theme, t);
        return;
    }
    // One bitmap size serves the whole flight. The larger side, 32 of 16 and 32, means scaling
    // down and not up. When the old view alone had thumbnails, its large side belonged to the
    // thumbnail, so the new side is used.
    const float S = oldThumb && !newThumb ? A : std::max(A, L);
    ID2D1Bitmap* bitmap = shellIcons.BitmapFor(row.path, row.name, row.is_folder, S / s);
    // Until the bitmap is there, the generic glyph below stands in for an item that already had a
    // place.
    if (!bitmap) shellIcons.RequestBitmap(row.path, row.name, row.is_folder, S / s);
    const D2D1_RECT_F visible = shellIcons.BoundsFor(row.path, row.name, row.is_folder, S / s);
    // Icons rest on the bottom of their cells in the icon views: the drop follows the progress out
    // of an icon view and into one.
    const float G = IsIconMode(previousMode) ? 1.0f - p : 0.0f;
    const float H = IsIconMode(mode) ? p : 0.0f;
    // `visible` is in fractions of the square: with a bottom of 0.9 and a side of 48 pixels, the
    // full drop is 4.8 pixels.
    const float drop = (1.0f - visible.bottom) * m * (G + H);
    const D2D1_RECT_F placed{square.left, square.top + drop, square.right, square.bottom + drop};
    if (bitmap) {
        dc->DrawBitmap(bitmap, placed, D, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
    } else if (!morph.newItem) {
        // A new item is kept out of this branch: it shows no glyph while its bitmap is missing.
        if (row.is_folder) {
            DrawGenericFolderIcon(placed.left, placed.top, m, D);
        } else {
            DrawGenericFileIcon(placed.left, placed.top, m, D);
        }
    }
    if (link) {
        // The visible part of the picture in pixels, so that the badge can keep to the picture and
        // not to the transparent margin around it.
        const D2D1_RECT_F box{placed.left + m * visible.left, placed.top + m * visible.top,
                              placed.left + m * visible.right, placed.top + m * visible.bottom};
        DrawLinkBadge(placed.left, placed.top, m, theme, a * t, L"", 0.0f, square.right, &box);
    }
}

}  // namespace quorl::ui
