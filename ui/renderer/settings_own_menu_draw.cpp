// The context-menu settings page: the card of the program's own menu with its presets, the tabs of
// the menu kind edited and one row per entry of that kind, drawn into the rectangles the page's
// layout gives them, so that what is drawn is what the hit test answers for.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/theme.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/scoped_clip.h"
#include "ui/renderer/text_fitting.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/own_menu_commands.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/settings_context_menu_layout.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

namespace {

// The theme colours the page draws with, by their place in the theme record.
constexpr size_t kOwnMenuText = 1;
// Indices passed to ThemeColour. They have to move together with the order of the theme record,
// because a wrong number still compiles and just draws in another colour.
constexpr size_t kOwnMenuTextSecondary = 2;
constexpr size_t kOwnMenuTextDisabled = 3;
constexpr size_t kOwnMenuHoverFill = 4;
constexpr size_t kOwnMenuPressedFill = 5;
constexpr size_t kOwnMenuCardFill = 11;
constexpr size_t kOwnMenuCardHoverFill = 12;
constexpr size_t kOwnMenuCardBorder = 15;
constexpr size_t kOwnMenuDivider = 16;
constexpr size_t kOwnMenuAccent = 23;

constexpr int32_t kOwnMenuTitleText = 2549;
constexpr int32_t kOwnMenuSubtitleText = 2550;
constexpr int32_t kRestoreDefaultsLabel = 1178;
// Preset i takes its title from 2554 + i and its subtitle from 2563 + i. The title run can hold
// four ids, 2554 to 2557, before it meets kAlwaysShownText at 2558.
constexpr int32_t kPresetTitleFirst = 2554;
constexpr int32_t kPresetSubtitleFirst = 2563;
// Tab i reads 2551 + i, so the three tabs use 2551 to 2553 and end right before the preset titles.
constexpr int32_t kKindTabFirst = 2551;
constexpr int32_t kAlwaysShownText = 2558;
constexpr int32_t kBothMenusText = 2559;
constexpr int32_t kMenuDescriptionText = 1167;
// The menu kind is added to this id. The row button kind draws no caption, so it needs no string
// in this run.
constexpr int32_t kPreviewCaptionFirst = 2560;
constexpr int32_t kRestoreOrderLabel = 2569;
constexpr int32_t kTagsEntryText = 1225;
constexpr int32_t kDragHintMenus = 2570;
constexpr int32_t kDragHintRowButtons = 2571;
// A theme index like the first group, not a string id, although it stands next to them.
constexpr size_t kOwnMenuPopupFill = 18;
// The preview's entries report these plus a fixed entry's number or a command's.
constexpr int32_t kPreviewFixedHover = 99990;
// The number is added and the sum is compared with the hover index, so the two ranges must not
// meet: fixed entry 2 reports 99992 and command 5 reports 100005. A fixed number of 10 or more
// would be taken for a command.
constexpr int32_t kPreviewCommandHover = 100000;

// Both extents must be strictly positive, so a zeroed or inverted rectangle counts as absent. The
// drawing methods use this to leave out parts that the layout gave no room.
bool HasArea(const D2D1_RECT_F& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

// Works on a copy, so the theme's own colour stays as it is. The opacity multiplies the existing
// alpha instead of replacing it: a colour with alpha 0.5 faded by 0.8 ends at 0.4.
D2D1_COLOR_F Faded(D2D1_COLOR_F colour, float opacity) {
    colour.a *= opacity;
    return colour;
}

// The element is compared as well as the index, because the same index can be reported under
// another element. The indices drawn here are 64 to 66 for the kind tabs, 67 and 68 for the two
// restore buttons, and the preset, entry switch and preview ranges.
bool SettingsToggleHovered(const WindowViewModel& vm, int32_t index) {
    return vm.hover_element == static_cast<int32_t>(ElementId::SettingsToggle) && vm.hover_index == index;
}

// A filled circle of radius r around (x, y).
void FillDot(fluent::Painter& painter, float x, float y, float r, const D2D1_COLOR_F& colour) {
    // A square of side 2r whose corner radius is r is a circle.
    painter.FillRoundedRect(D2D1_RECT_F{x - r, y - r, x + r, y + r}, r, colour);
}

// The six dots of the handle that an entry of the preview is dragged by, centred on y.
void DrawGripDots(fluent::Painter& painter, float x, float y, float s, const D2D1_COLOR_F& colour) {
    // Two columns of three dots. x is the centre of the left column, not of the whole handle: at s
    // = 1 the dots cover x - 1.1 to x + 4.6 and y - 5.6 to y + 5.6.
    for (int i = 0; i < 2; ++i) {
        for (int j = -1; j <= 1; ++j) {
            FillDot(painter, x + static_cast<float>(i) * 3.5f * s, y + static_cast<float>(j) * 4.5f * s, 1.1f * s, colour);
        }
    }
}

// The floating card of a dragged entry, with its two soft shadows.
void DrawDragGhost(fluent::Painter& painter, const D2D1_RECT_F& r, float s, const Theme& theme) {
    const D2D1_COLOR_F shadow{0.16f, 0.2f, 0.35f, 0.08f};
    // Painted from back to front: the wide shadow, the tighter one, the card, then its border. A
    // shadow painted after the card would tint its surface.
    painter.FillRoundedRect(D2D1_RECT_F{r.left - s, r.top + 3.0f * s, r.right + s, r.bottom + 6.0f * s}, 7.0f * s, shadow);
    painter.FillRoundedRect(D2D1_RECT_F{r.left, r.top + s, r.right, r.bottom + 3.0f * s}, 6.0f * s, shadow);
    painter.FillRoundedRect(r, 6.0f * s, ThemeColour(theme, kOwnMenuPopupFill));
    painter.StrokeRoundedRect(r, 6.0f * s, ThemeColour(theme, kOwnMenuCardBorder), 1.0f);
}

// Where a dragged entry will land: an accent line from (x0, y0) to (x1, y1), which runs along one
// axis only, with a ring at its start.
void DrawDropMarker(fluent::Painter& painter, float x0, float y0, float x1, float y1, float s, const Theme& theme) {
    const D2D1_COLOR_F& accent = ThemeColour(theme, kOwnMenuAccent);
    const float half = s;
    // The line is 2s thick. Growing it by half on all four sides gives the flat axis its thickness
    // and lengthens the other by s at each end: at s = 1, (10, 20) to (110, 20) fills 9, 19 to
    // 111, 21. The min and max accept the ends in either order.
    painter.FillRoundedRect(D2D1_RECT_F{std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
                                        std::max(y0, y1) + half},
                            0.0f, accent);
    // Covers the start of the line so that the ring looks hollow, and therefore comes after the
    // line and before the ring. Its radius of 3.5 stays just inside the ring's 3.75, so its edge
    // is hidden by the stroke.
    FillDot(painter, x0, y0, 3.5f * s, ThemeColour(theme, kOwnMenuPopupFill));
    painter.StrokeRoundedRect(D2D1_RECT_F{x0 - 3.75f * s, y0 - 3.75f * s, x0 + 3.75f * s, y0 + 3.75f * s}, 3.75f * s, accent,
                              1.5f * s);
}

}  // namespace

// Draws the content of one entry relative to rect alone, which lets the same code serve both a
// resting row and the card being dragged. Hover fill, grip dots and separators are left to
// DrawOwnMenuPreview.
void MainRenderer::DrawOwnMenuPreviewEntry(const app::VisibleMenuSlot& entry, const D2D1_RECT_F& rect,
                                           const Theme& theme) {
    const float s = scale;
    const app::OwnMenuSlot& slot = entry.slot;
    const D2D1_COLOR_F text = ThemeColour(theme, kOwnMenuText);
    const D2D1_COLOR_F secondary = ThemeColour(theme, kOwnMenuTextSecondary);
    // Top of the 34 DIP text line. The tags entry moves it down by another 34 for its dots, so
    // that entry needs a rectangle 68 DIP high where a plain one needs 34.
    float lineTop = rect.top;
    // The command counts only while fixed is 0; without the first test a fixed entry could be
    // taken for the tags entry by its command value.
    const bool tags = slot.fixed == 0 && slot.command == app::kOwnTags;
    if (tags) {
        // The tag colours the entry offers, above its text line.
        static constexpr D2D1_COLOR_F kTagDots[7] = {{0.93f, 0.27f, 0.27f, 1.0f}, {0.96f, 0.56f, 0.13f, 1.0f},
                                                      {0.13f, 0.73f, 0.38f, 1.0f}, {0.92f, 0.70f, 0.03f, 1.0f},
                                                      {0.66f, 0.33f, 0.97f, 1.0f}, {0.23f, 0.51f, 0.96f, 1.0f},
                                                      {0.58f, 0.64f, 0.72f, 1.0f}};
        // The centres lie at 21, 49 and so on up to 21 + 28 * 6 = 189 DIP from the left, halfway
        // down the 34 DIP band above the text.
        for (int i = 0; i < 7; ++i) {
            FillDot(painter, rect.left + (21.0f + 28.0f * static_cast<float>(i)) * s, rect.top + 17.0f * s, 5.0f * s,
                    kTagDots[i]);
        }
        lineTop += 34.0f * s;
    }
    // This fixed entry is a strip of four icons without text. They start at 28, 72, 116 and 160
    // DIP, and the early return skips the label, arrow and shortcut below.
    if (slot.fixed == 2) {
        static constexpr const wchar_t* kEditGlyphs[4] = {L"\uE8C6", L"\uE8C8", L"\uE74D", L"\uE8AC"};
        for (int i = 0; i < 4; ++i) {
            const float left = rect.left + (28.0f + 44.0f * static_cast<float>(i)) * s;
            painter.DrawIconGlyph(kEditGlyphs[i], D2D1_RECT_F{left, rect.top + 9.0f * s, left + 16.0f * s, rect.top + 25.0f * s},
                                  Faded(text, 0.8f));
        }
        return;
    }
    IDWriteTextFormat* small = painter.SmallTextFormat();
    // An entry without a glyph leaves the icon column empty; its label still starts at 36 DIP, so
    // the labels of neighbouring entries stay aligned.
    if (slot.glyph != nullptr) {
        const float left = rect.left + 10.0f * s;
        painter.DrawIconGlyph(slot.glyph, D2D1_RECT_F{left, lineTop + 9.0f * s, left + 16.0f * s, lineTop + 25.0f * s},
                              Faded(text, 0.8f));
    }
    const std::wstring label = tags ? LocalizedString(kTagsEntryText) : app::MenuSlotLabel(slot);
    painter.DrawText(label, D2D1_RECT_F{rect.left + 36.0f * s, lineTop, rect.right - 8.0f * s, lineTop + 34.0f * s}, small,
                     text, 0);
    // The arrow and the shortcut share the right end of the line and the arrow wins: an entry with
    // both shows no shortcut.
    if (slot.opensSubmenu) {
        const float left = rect.right - 22.0f * s;
        painter.DrawIconGlyph(L"\uE76C", D2D1_RECT_F{left, lineTop + 11.0f * s, left + 12.0f * s, lineTop + 23.0f * s},
                              Faded(secondary, 0.7f));
    } else if (slot.shortcut != nullptr) {
        // The width is used without the scale while the fixed distances are multiplied by it, so
        // MeasureText has to return the units that rect is in. The text box starts 10 DIP plus
        // this width before the right edge and keeps 4 DIP to spare behind the text.
        const float width = MeasureText(slot.shortcut, kSmallTextRole);
        painter.DrawText(slot.shortcut,
                         D2D1_RECT_F{rect.right - 10.0f * s - width, lineTop, rect.right - 6.0f * s, lineTop + 34.0f * s},
                         small, secondary, 0);
    }
}

// Paints from back to front: caption and restore button, the popup box, its entries, then whatever
// belongs to a running drag. Entry positions come from LayoutOwnMenuPreview, which must be given
// the same box that is painted here, or the entries would not sit inside it.
void MainRenderer::DrawOwnMenuPreview(const WindowViewModel& vm, const SettingsLayout& layout, const Theme& theme) {
    const D2D1_RECT_F& preview = layout.own_menu_preview;
    if (!HasArea(preview)) return;
    const float s = scale;
    const auto colour = [&theme](size_t slot) { return ThemeColour(theme, slot); };
    IDWriteTextFormat* small = painter.SmallTextFormat();
    const uint32_t kind = OwnMenuPreviewKind(vm);
    if (kind != app::kOwnMenuRowButtons) {
        painter.DrawText(LocalizedString(kPreviewCaptionFirst + static_cast<int32_t>(kind)),
                         D2D1_RECT_F{preview.left, preview.top, preview.right, preview.top + 18.0f * s}, small,
                         colour(kOwnMenuTextSecondary), 0);
    }
    // The label hangs on the right edge of this rectangle and its left edge is not used. With s =
    // 1, right = 400 and a text width of 60, the hover fill covers 332 to 404 and the text box 338
    // to 402, so the fill follows the label's length in either language.
    const D2D1_RECT_F& restore = layout.restore_order_button;
    if (HasArea(restore)) {
        const std::wstring label = LocalizedString(kRestoreOrderLabel);
        const float width = MeasureText(label, kSmallTextRole);
        if (SettingsToggleHovered(vm, 68)) {
            painter.FillRoundedRect(D2D1_RECT_F{restore.right - width - 8.0f * s, restore.top, restore.right + 4.0f * s,
                                                restore.bottom},
                                    4.0f * s, colour(kOwnMenuHoverFill));
        }
        painter.DrawText(label, D2D1_RECT_F{restore.right - width - 2.0f * s, restore.top, restore.right + 2.0f * s, restore.bottom},
                         small, colour(kOwnMenuAccent), 0);
    }

    // The box is smaller than the preview area, which also holds the caption above and the drag
    // hint below.
    const D2D1_RECT_F box = OwnMenuPreviewArea(preview, s);
    painter.FillRoundedRect(D2D1_RECT_F{box.left + s, box.top + 2.0f * s, box.right + s, box.bottom + 3.0f * s}, 8.0f * s,
                            D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.06f});
    painter.FillRoundedRect(box, 8.0f * s, colour(kOwnMenuPopupFill));
    painter.StrokeRoundedRect(box, 8.0f * s, colour(kOwnMenuCardBorder), 1.0f);
    painter.DrawSmallText(LocalizedString(kind == app::kOwnMenuRowButtons ? kDragHintRowButtons : kDragHintMenus),
                          D2D1_POINT_2F{box.left + 2.0f * s, box.bottom + 6.0f * s}, box.right - box.left,
                          colour(kOwnMenuTextSecondary));

    // The drop slot, the ghost rectangle and the dragged slot are read only while dragging is set.
    OwnMenuPreviewLayout entries;
    LayoutOwnMenuPreview(entries, vm, box, s);
    if (kind == app::kOwnMenuRowButtons) {
        // A file row as the list shows it, with the buttons it keeps at its end.
        const D2D1_RECT_F row{box.left + 8.0f * s, box.top + 12.0f * s, box.right - 8.0f * s, box.bottom - 12.0f * s};
        painter.FillRoundedRect(row, 4.0f * s, colour(kOwnMenuHoverFill));
        painter.DrawIconGlyph(L"\uE8A5", D2D1_RECT_F{row.left + 8.0f * s, row.top + 6.0f * s, row.left + 28.0f * s, row.top + 26.0f * s},
                              Faded(colour(kOwnMenuTextSecondary), 0.8f));
        painter.DrawText(L"notes.txt", D2D1_RECT_F{row.left + 36.0f * s, row.top, row.right - 90.0f * s, row.bottom},
                         painter.BodyFormat(), colour(kOwnMenuText), 0);
        for (const OwnMenuPreviewRow& button : entries.rows) {
            const app::OwnMenuSlot& slot = button.slot.slot;
            // The row underneath already carries the hover fill, so a hovered button needs the
            // pressed fill to stand out. During a drag the hover is suppressed.
            if (!entries.dragging && SettingsToggleHovered(vm, kPreviewCommandHover + slot.command)) {
                painter.FillRoundedRect(button.rect, 4.0f * s, colour(kOwnMenuPressedFill));
            }
            // Comes after the hover fill, so a button without a glyph still answers the pointer.
            if (slot.glyph == nullptr) continue;
            const D2D1_RECT_F& r = button.rect;
            painter.DrawIconGlyph(slot.glyph, D2D1_RECT_F{r.left + 4.0f * s, r.top + 4.0f * s, r.left + 20.0f * s, r.top + 20.0f * s},
                                  Faded(colour(kOwnMenuTextSecondary), 0.75f));
        }
        if (entries.dragging) {
            const D2D1_RECT_F& drop = entries.drop_slot;
            // The buttons stand side by side, so the marker is vertical: it runs down the left
            // edge of the drop slot with its ring at the top.
            DrawDropMarker(painter, drop.left, drop.top, drop.left, drop.bottom, s, theme);
            const D2D1_RECT_F& ghost = entries.drag_ghost;
            DrawDragGhost(painter, ghost, s, theme);
            if (entries.dragged_slot.slot.glyph != nullptr) {
                painter.DrawIconGlyph(entries.dragged_slot.slot.glyph,
                                      D2D1_RECT_F{ghost.left + 4.0f * s, ghost.top + 4.0f * s, ghost.left + 20.0f * s, ghost.top + 20.0f * s},
                                      Faded(colour(kOwnMenuText), 0.8f));
            }
        }
        // The row button kind is complete here; the loop below would draw its buttons a second
        // time as menu lines.
        return;
    }
    for (const OwnMenuPreviewRow& entry : entries.rows) {
        const app::OwnMenuSlot& slot = entry.slot.slot;
        const D2D1_RECT_F& r = entry.rect;
        const float middle = (r.top + r.bottom) / 2.0f;
        if (entries.dragging) {
            // While an entry is dragged nothing else shows a hover.
        } else if (slot.fixed != 0) {
            // A fixed entry gets neither fill nor grip dots on hover, only a glyph in the box's
            // left margin.
            if (SettingsToggleHovered(vm, kPreviewFixedHover + slot.fixed)) {
                painter.DrawIconGlyph(L"\uE72E", D2D1_RECT_F{box.left + 3.0f * s, middle - 6.0f * s, box.left + 15.0f * s, middle + 6.0f * s},
                                      Faded(colour(kOwnMenuTextSecondary), 0.7f));
            }
        } else if (SettingsToggleHovered(vm, kPreviewCommandHover + slot.command)) {
            // The fill has to precede DrawOwnMenuPreviewEntry, or it would lie over the entry's
            // icon and text.
            painter.FillRoundedRect(r, 4.0f * s, colour(kOwnMenuHoverFill));
            DrawGripDots(painter, box.left + 7.0f * s, middle, s, colour(kOwnMenuTextSecondary));
        }
        DrawOwnMenuPreviewEntry(entry.slot, r, theme);
        if (entry.separator_after) {
            // The line sits in the gap below the row, which the layout has to leave free. Its
            // thickness of 1 is not scaled, so it stays a hairline at higher scales.
            const float y = r.bottom + 4.5f * s;
            painter.FillRoundedRect(D2D1_RECT_F{box.left + 10.0f * s, y, box.right - 10.0f * s, y + 1.0f}, 0.0f,
                                    colour(kOwnMenuDivider));
        }
    }
    if (entries.dragging) {
        // Drawn after the loop so that marker and card lie above the entries. Menu entries are
        // stacked, so the marker runs along the top edge of the drop slot. The grip dots stay in
        // the box's margin but follow the card's height, as if the handle were still held.
        const D2D1_RECT_F& drop = entries.drop_slot;
        DrawDropMarker(painter, drop.left, drop.top, drop.right, drop.top, s, theme);
        const D2D1_RECT_F& ghost = entries.drag_ghost;
        DrawDragGhost(painter, ghost, s, theme);
        DrawOwnMenuPreviewEntry(entries.dragged_slot, ghost, theme);
        DrawGripDots(painter, box.left + 7.0f * s, (ghost.top + ghost.bottom) / 2.0f, s, colour(kOwnMenuTextSecondary));
    }
}

// Lays the card out from both ends: the icon tile from the left, the measured label from the
// right, and the title and description share what remains. At s = 1 a card from 0 to 400 with a
// label 50 wide puts the label box at 328 to 386 and the two texts at 56 to 328.
void MainRenderer::DrawContextMenuPageCard(const D2D1_RECT_F& rect, std::wstring_view glyph, std::wstring_view title,
                                           std::wstring_view description, std::wstring_view label, bool selected,
                                           bool hovered, const D2D1_COLOR_F& tint, const Theme& theme) {
    // Only the width is tested. The negated comparison also rejects coordinates that are not
    // numbers.
    if (!(rect.left < rect.right)) return;
    const float s = scale;
    const float middle = (rect.top + rect.bottom) / 2.0f;
    // Selection takes precedence: a selected card ignores the hovered flag.
    if (selected) {
        painter.FillRoundedRect(rect, 10.0f * s, Faded(theme.accent, 0.14f));
        painter.StrokeRoundedRect(rect, 10.0f * s, Faded(theme.accent, 0.55f), s);
    } else {
        painter.FillRoundedRect(rect, 10.0f * s, ThemeColour(theme, hovered ? kOwnMenuCardHoverFill : kOwnMenuCardFill));
        painter.StrokeRoundedRect(rect, 10.0f * s, ThemeColour(theme, kOwnMenuCardBorder), s);
    }
    const D2D1_RECT_F tile{rect.left + 14.0f * s, middle - 15.0f * s, rect.left + 44.0f * s, middle + 15.0f * s};
    painter.FillRoundedRect(tile, 8.0f * s, tint);
    painter.DrawIconGlyph(glyph, D2D1_RECT_F{tile.left + 7.0f * s, tile.top + 7.0f * s, tile.left + 23.0f * s, tile.top + 23.0f * s},
                          Faded(ThemeColour(theme, kOwnMenuText), 0.8f));
    // The 8 DIP are spare room around the measured label. Title and description end where the
    // label box begins, so a longer label narrows them instead of being overdrawn.
    const float labelWidth = MeasureText(label, kSmallTextRole) + 8.0f * s;
    const float textRight = rect.right - 14.0f * s - labelWidth;
    IDWriteTextFormat* small = painter.SmallTextFormat();
    painter.DrawText(label, D2D1_RECT_F{textRight, rect.top, rect.right - 14.0f * s, rect.bottom}, small,
                     ThemeColour(theme, kOwnMenuTextSecondary), 2);
    painter.DrawText(title, D2D1_RECT_F{tile.right + 12.0f * s, middle - 19.0f * s, textRight, middle + s},
                     painter.TitleFormat(), ThemeColour(theme, kOwnMenuText), 0);
    painter.DrawText(description, D2D1_RECT_F{tile.right + 12.0f * s, middle + s, textRight, middle + 19.0f * s}, small,
                     ThemeColour(theme, kOwnMenuTextSecondary), 0);
}

// current is 0 for the first card and 1 for the second. Only the card that is not current can show
// a hover, so one flag is enough for both.
void MainRenderer::DrawContextMenuPageSwitch(const D2D1_RECT_F& first, const D2D1_RECT_F& second, int current,
                                             bool otherHovered, const Theme& theme) {
    const D2D1_COLOR_F& background = theme.background;
    // A weighted brightness of the background. The weights add up to 1, so the result stays
    // between 0 and 1 for colours in that range. A dark background of 0.1 in each channel gives
    // 0.1 and the 0.06 tint; a light one of 0.95 gives 0.95 and the 0.05 tint.
    const float lightness = 0.3f * background.r + 0.59f * background.g + 0.11f * background.b;
    const D2D1_COLOR_F tint = Faded(theme.text, lightness < 0.5f ? 0.06f : 0.05f);
    const wchar_t* currentLabel = PickLocalized(L"\u5F53\u524D", L"Current");
    const wchar_t* switchLabel = PickLocalized(L"\u5207\u6362 \u2192", L"Switch \u2192");
    DrawContextMenuPageCard(first, L"\uE8FD", PickLocalized(L"Quorl \u53F3\u952E\u83DC\u5355", L"Quorl context menu"),
                            PickLocalized(L"\u4EC5\u5728 Quorl \u5185 \u00B7 \u65E0\u9700\u6743\u9650 \u00B7 "
                                          L"\u968F\u65F6\u53EF\u6062\u590D",
                                          L"Only inside Quorl \u00B7 no permission needed \u00B7 always reversible"),
                            current == 0 ? currentLabel : switchLabel, current == 0, current != 0 && otherHovered, tint,
                            theme);
    DrawContextMenuPageCard(second, L"\uE7F4", PickLocalized(L"\u7CFB\u7EDF\u53F3\u952E\u83DC\u5355", L"System context menu"),
                            PickLocalized(L"\u6587\u4EF6\u8D44\u6E90\u7BA1\u7406\u5668\u548C\u6240\u6709\u5E94\u7528 "
                                          L"\u00B7 \u5E94\u7528\u65F6\u5199\u5165\uFF1B\u6240\u6709\u7528\u6237\u7684"
                                          L"\u66F4\u6539\u9700\u8981\u4E00\u6B21\u7BA1\u7406\u5458\u786E\u8BA4",
                                          L"File Explorer and every app \u00B7 written when you apply; all-user changes need "
                                          L"one admin confirmation"),
                            current == 1 ? currentLabel : switchLabel, current == 1, current != 1 && otherHovered, tint,
                            theme);
}

// The whole card reacts as one target: a hover changes its fill and turns the label at its end to
// the accent.
void MainRenderer::DrawSystemMenuLink(const WindowViewModel& vm, const D2D1_RECT_F& link, const Theme& theme) {
    if (!HasArea(link)) return;
    const float s = scale;
    // This card reports itself as a navigation item, while the summary card for the same page uses
    // SettingsNavSystemMenu. Both carry the same page index, so the element is what keeps them
    // from lighting up together.
    const bool hovered =
        vm.hover_element == static_cast<int32_t>(ElementId::SettingsNavItem) && vm.hover_index == kSettingsPageSystemMenu;
    const float middle = (link.top + link.bottom) / 2.0f;
    painter.FillRoundedRect(link, 8.0f * s, ThemeColour(theme, hovered ? kOwnMenuCardHoverFill : kOwnMenuCardFill));
    painter.StrokeRoundedRect(link, 8.0f * s, ThemeColour(theme, kOwnMenuCardBorder), 1.0f);
    painter.DrawIconGlyph(L"\uE7F4", D2D1_RECT_F{link.left + 16.0f * s, middle - 12.0f * s, link.left + 40.0f * s, middle + 12.0f * s},
                          Faded(ThemeColour(theme, kOwnMenuTextSecondary), 0.85f));
    const wchar_t* open = PickLocalized(L"\u6253\u5F00 \u2192", L"Open \u2192");
    // Measured first, because the title and the description must stop where this label starts.
    const float openWidth = MeasureText(open, kSmallTextRole) + 8.0f * s;
    const float textRight = link.right - 20.0f * s - openWidth;
    painter.DrawText(PickLocalized(L"Windows \u548C\u5176\u4ED6\u5E94\u7528\u6DFB\u52A0\u7684\u547D\u4EE4",
                                   L"Commands added by Windows and other apps"),
                     D2D1_RECT_F{link.left + 54.0f * s, middle - 21.0f * s, textRight, middle - s}, painter.BodyFormat(),
                     ThemeColour(theme, kOwnMenuText), 0);
    painter.DrawText(PickLocalized(L"\u5728\u7CFB\u7EDF\u53F3\u952E\u83DC\u5355\u4E2D\u7BA1\u7406\uFF1A\u5728 Windows "
                                   L"\u4E2D\u5173\u95ED\uFF0C\u6216\u4EC5\u5728 Quorl \u4E2D\u9690\u85CF",
                                   L"Managed on System context menu: switch off in Windows, or hide in Quorl only"),
                     D2D1_RECT_F{link.left + 54.0f * s, middle + s, textRight, middle + 21.0f * s}, painter.SmallTextFormat(),
                     ThemeColour(theme, kOwnMenuTextSecondary), 0);
    painter.DrawText(open, D2D1_RECT_F{textRight, link.top, link.right - 20.0f * s, link.bottom}, painter.SmallTextFormat(),
                     ThemeColour(theme, hovered ? kOwnMenuAccent : kOwnMenuTextSecondary), 2);
}

// Entry point of the page. It computes the layout once and hands it down, so the intro, the cards
// and the preview agree on their places within a frame.
void MainRenderer::DrawSettingsOwnMenu(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    // The clip below needs the device context, so without one nothing is laid out or drawn.
    if (!compositor || !compositor->deviceContext) return;
    SettingsLayout layout;
    LayoutSettingsPage(layout, vm, client, scale, titleBarHeight, statusBarHeight, SettingsPainter());
    // The clip holds until the end of the method and so covers the calls below as well. It has to
    // remain a named local: a temporary would end its clip at the semicolon.
    ScopedAliasedClip clip(compositor->deviceContext.Get(), layout.content_column);
    const float s = scale;
    const D2D1_RECT_F& intro = layout.menu_intro_text;
    if (HasArea(intro)) {
        painter.DrawSmallText(LocalizedString(kMenuDescriptionText), D2D1_POINT_2F{intro.left, intro.top + 6.0f * s},
                              intro.right - intro.left, ThemeColour(theme, kOwnMenuTextSecondary));
    }
    const bool systemCardHovered = vm.hover_element == static_cast<int32_t>(ElementId::SettingsNavSystemMenu) &&
                                   vm.hover_index == kSettingsPageSystemMenu;
    DrawContextMenuPageSwitch(layout.menu_summary_cards[0], layout.menu_summary_cards[1], 0, systemCardHovered, theme);
    DrawOwnMenuCard(vm, layout, theme);
    DrawSystemMenuLink(vm, layout.system_menu_link, theme);
}

// Draws the heading, the presets, the kind tabs and the rows, and finally the preview. The preview
// is reached only through here, so a layout without this card shows no preview either.
void MainRenderer::DrawOwnMenuCard(const WindowViewModel& vm, const SettingsLayout& layout, const Theme& theme) {
    const D2D1_RECT_F& card = layout.menu_items_card;
    if (!HasArea(card)) return;
    const float s = scale;
    const auto colour = [&theme](size_t slot) { return ThemeColour(theme, slot); };
    IDWriteTextFormat* normal = painter.BodyFormat();
    IDWriteTextFormat* small = painter.SmallTextFormat();

    painter.FillRoundedRect(card, 8.0f * s, colour(kOwnMenuCardFill));
    painter.StrokeRoundedRect(card, 8.0f * s, colour(kOwnMenuCardBorder), 1.0f);
    const float glyphLeft = card.left + 16.0f * s;
    const float glyphTop = card.top + 20.0f * s;
    painter.DrawIconGlyph(L"\uE8FD", D2D1_RECT_F{glyphLeft, glyphTop, glyphLeft + 24.0f * s, glyphTop + 24.0f * s},
                          Faded(colour(kOwnMenuTextSecondary), 0.85f));
    painter.DrawText(LocalizedString(kOwnMenuTitleText),
                     D2D1_RECT_F{card.left + 54.0f * s, card.top + 12.0f * s, card.right - 12.0f * s, card.top + 36.0f * s},
                     normal, colour(kOwnMenuText), 0);
    painter.DrawText(LocalizedString(kOwnMenuSubtitleText),
                     D2D1_RECT_F{card.left + 54.0f * s, card.top + 39.0f * s, card.right - 12.0f * s, card.top + 65.0f * s},
                     small, colour(kOwnMenuTextSecondary), 0);

    // "Restore defaults" has something to restore while a command is hidden or an order was changed.
    const D2D1_RECT_F& restore = layout.restore_defaults_button;
    if (HasArea(restore)) {
        bool active = vm.own_items_disabled_mask != 0;
        // The orders of all three kinds count, not just that of the tab shown: a changed order in
        // one menu keeps the button active while another is edited. When inactive, the button is
        // still drawn, in the disabled colour and without a hover.
        for (int kind = 0; kind < 3; ++kind) active = active || MenuOrderChanged(vm, kind);
        if (active && SettingsToggleHovered(vm, 67)) painter.FillRoundedRect(restore, 4.0f * s, colour(kOwnMenuHoverFill));
        painter.DrawText(LocalizedString(kRestoreDefaultsLabel),
                         D2D1_RECT_F{restore.left + 4.0f * s, restore.top, restore.right, restore.bottom}, small,
                         colour(active ? kOwnMenuAccent : kOwnMenuTextDisabled), 0);
    }

    // The presets: the one the hidden commands match is outlined in the accent; the last only marks a
    // set adjusted by hand and takes no press.
    const int current = app::OwnMenuPresetOf(vm.own_items_disabled_mask);
    for (int i = 0; i < kMenuPresetCount; ++i) {
        const D2D1_RECT_F& chip = layout.menu_preset_buttons[static_cast<size_t>(i)];
        if (!HasArea(chip)) continue;
        const bool isCurrent = i == current;
        // A negative toggle index marks a preset that cannot be pressed. Such a preset looks
        // disabled, except while it is the current one: then it gets the accent like the others.
        const bool pressable = MenuPresetToggleIndex(i) >= 0;
        const bool disabled = !pressable && !isCurrent;
        if (!isCurrent && pressable && SettingsToggleHovered(vm, MenuPresetToggleIndex(i))) {
            painter.FillRoundedRect(chip, 6.0f * s, colour(kOwnMenuHoverFill));
        }
        if (isCurrent) {
            painter.StrokeRoundedRect(chip, 6.0f * s, colour(kOwnMenuAccent), 1.5f * s);
        } else {
            painter.StrokeRoundedRect(chip, 6.0f * s, colour(kOwnMenuCardBorder), 1.0f);
        }
        const D2D1_COLOR_F titleColour =
            disabled ? colour(kOwnMenuTextDisabled) : colour(isCurrent ? kOwnMenuAccent : kOwnMenuText);
        painter.DrawText(LocalizedString(kPresetTitleFirst + i),
                         D2D1_RECT_F{chip.left + 10.0f * s, chip.top + 5.0f * s, chip.right - 6.0f * s, chip.top + 25.0f * s},
                         normal, titleColour, 0);
        painter.DrawText(LocalizedString(kPresetSubtitleFirst + i),
                         D2D1_RECT_F{chip.left + 10.0f * s, chip.top + 24.0f * s, chip.right - 4.0f * s, chip.bottom - 4.0f * s},
                         small, colour(disabled ? kOwnMenuTextDisabled : kOwnMenuTextSecondary), 0);
    }

    // The tabs of the menu kind edited.
    const uint32_t kind = OwnMenuPreviewKind(vm);
    // The frame goes down first because the tabs are painted on it. It already uses the hover
    // fill, which is why a hovered tab takes the pressed fill instead.
    if (HasArea(layout.menu_kind_frame)) painter.FillRoundedRect(layout.menu_kind_frame, 7.0f * s, colour(kOwnMenuHoverFill));
    for (int i = 0; i < 3; ++i) {
        const D2D1_RECT_F& tab = layout.menu_kind_tabs[static_cast<size_t>(i)];
        if (!HasArea(tab)) continue;
        const bool isCurrent = static_cast<uint32_t>(i) == kind;
        if (isCurrent) {
            painter.FillRoundedRect(tab, 5.0f * s, colour(kOwnMenuCardFill));
            painter.StrokeRoundedRect(tab, 5.0f * s, colour(kOwnMenuCardBorder), 1.0f);
        } else if (SettingsToggleHovered(vm, 64 + i)) {
            painter.FillRoundedRect(tab, 5.0f * s, colour(kOwnMenuPressedFill));
        }
        painter.DrawText(LocalizedString(kKindTabFirst + i), tab, normal, colour(isCurrent ? kOwnMenuAccent : kOwnMenuText), 1);
    }

    // One row per entry of the kind, in its saved order: the two fixed entries of the item menu are
    // always shown, every own command has its switch.
    bool firstRow = true;
    for (const app::OwnMenuSlot& slot : app::OrderedMenuSlots(kind, CurrentMenuOrder(vm))) {
        D2D1_RECT_F row{};
        size_t entry = 0;
        // Slots arrive in the saved order, but each row's rectangle is looked up by what the slot
        // is, not by its turn in the loop. Testing for exactly 1 or 2 also keeps the index into
        // menu_fixed_rows at 0 or 1.
        const bool fixed = slot.fixed == 1 || slot.fixed == 2;
        if (fixed) {
            row = layout.menu_fixed_rows[slot.fixed - 1u];
        } else {
            // Own commands follow the shell entries in the shared arrays: with 12 shell entries,
            // command 3 is entry 15. A command that lies past the end of either array is skipped,
            // and the switch further down relies on that when it reads the entry.
            entry = static_cast<size_t>(vm.shell_entry_count) + slot.command;
            if (entry >= layout.menu_entry_rows.size() || entry >= vm.context_menu_entries.size()) continue;
            row = layout.menu_entry_rows[entry];
        }
        // Skipping before firstRow is cleared matters: a row without area neither draws a divider
        // nor makes the first visible row draw one.
        if (!HasArea(row)) continue;
        if (!firstRow) painter.FillRoundedRect(D2D1_RECT_F{row.left, row.top, row.right, row.top + 1.0f}, 0.0f, colour(kOwnMenuDivider));
        firstRow = false;
        // For a fixed row entry is still 0, so this id belongs to another entry's switch. The test
        // for fixed in hovered keeps the fixed row from lighting up along with that switch.
        const int32_t id = kSettingsEntrySwitchFirst + static_cast<int32_t>(entry);
        // A switch that is not built leaves its row visible but inert: disabled label colour, no
        // hover and a disabled toggle.
        const bool built = vm.SettingsSwitchBuilt(id);
        const bool hovered = !fixed && built && SettingsToggleHovered(vm, id);
        if (hovered) {
            painter.FillRoundedRect(D2D1_RECT_F{row.left - 8.0f * s, row.top + 2.0f * s, row.right + 8.0f * s, row.bottom - 2.0f * s},
                                    4.0f * s, colour(kOwnMenuHoverFill));
        }
        const std::wstring label = app::MenuSlotLabel(slot);
        painter.DrawText(label, D2D1_RECT_F{row.left, row.top, row.right - 120.0f * s, row.bottom}, normal,
                         colour(fixed || built ? kOwnMenuText : kOwnMenuTextDisabled), 0);
        if (fixed) {
            // The text is aligned to the right, so its measured width serves only to place the
            // glyph before it. At s = 1, with the row ending at 500 and a width of 60, the text
            // starts at 438 and the glyph covers 416 to 432.
            const std::wstring always = LocalizedString(kAlwaysShownText);
            const float textRight = row.right - 2.0f * s;
            const float textLeft = textRight - MeasureText(always, kSmallTextRole);
            painter.DrawText(always, D2D1_RECT_F{row.left, row.top, textRight, row.bottom}, small,
                             colour(kOwnMenuTextSecondary), 2);
            const float middle = (row.top + row.bottom) / 2.0f;
            painter.DrawIconGlyph(L"\uE72E",
                                  D2D1_RECT_F{textLeft - 22.0f * s, middle - 8.0f * s, textLeft - 6.0f * s, middle + 8.0f * s},
                                  Faded(colour(kOwnMenuTextSecondary), 0.7f));
            // A fixed entry has no switch. Going on would read entry 0, which stands for something
            // else or may not exist.
            continue;
        }
        // The note follows the label directly, so the label is measured in the role of the row
        // text and not in that of the small text the note uses.
        if (kind != app::kOwnMenuRowButtons && app::IsInBothMenus(slot.command)) {
            const float labelRight = row.left + MeasureText(label, kRowTextRole);
            painter.DrawText(LocalizedString(kBothMenusText),
                             D2D1_RECT_F{labelRight + 10.0f * s, row.top, row.right - 60.0f * s, row.bottom}, small,
                             colour(kOwnMenuTextSecondary), 0);
        }
        fluent::SwitchState toggle;
        // Two different states: enabled says whether the switch can be operated, checked whether
        // the entry is currently turned on. A switch can therefore be on and greyed out at once.
        toggle.enabled = built;
        toggle.checked = vm.context_menu_entries[entry].enabled;
        toggle.hover = hovered;
        painter.DrawToggleSwitch(D2D1_RECT_F{row.right - 44.0f * s, row.top + 6.0f * s, row.right, row.bottom - 6.0f * s}, L"",
                                 toggle);
    }
    DrawOwnMenuPreview(vm, layout, theme);
}

}  // namespace quorl::ui
