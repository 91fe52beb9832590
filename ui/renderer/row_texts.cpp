// The text pass of a pane body's rows: the name line (the name with its search marks, the tag dots,
// a row chip or a starred item's badge, a link's revealed target and, in details view, the star,
// open and more buttons and a second line), then in details view the cells of the other columns.

#include <algorithm>
#include <cmath>

#include "core/ui_language.h"
#include "ui/view_model/file_kind.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/highlight_terms.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/fluent/painter.h"
#include "ui/renderer/body_frame.h"
#include "ui/renderer/friendly_dates.h"
#include "ui/view_model/group_texts.h"
#include "ui/renderer/picture_item_texts.h"
#include "ui/renderer/text_fitting.h"
#include "ui/view_model/row_name_line.h"
#include "ui/view_model/row_tags.h"
#include "ui/view_model/status_chip.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {

namespace {

using fluent::paint_colours::FromRgb;
using fluent::paint_colours::WithAlpha;

// Draws the texts of one row of a pane body and, in details view, its cells and row buttons.
// DrawRowTexts works out the name box, the line heights and the chip width, hands them to
// LayoutRowNameLine and places the name, chip, link badge, dots and buttons by the result.
// DrawDetailsCells then walks the columns after the name and leaves the type label to
// DrawTypePill. The passes share brushes held by the renderer and recolour them as they go, so the
// order of steps matters: bodySecondaryBrush must have its colour before the cells are drawn,
// since they read it back from the brush.
constexpr int32_t kTextDeleted = 1734;
// The colour of the type text of a row whose item was deleted, in the recent-changes view.
constexpr D2D1_COLOR_F kDeletedTypeColour{0.772549f, 0.541176f, 0.219608f, 1.0f};

bool IsLargeIconMode(ViewMode mode) {
    return mode == ViewMode::kExtraLargeIcons || mode == ViewMode::kLargeIcons || mode == ViewMode::kMediumIcons;
}

// The colour of a row's name: the text colour, or with "list_tag_name_color" its first tag's colour
// drawn towards it; fainter when the row is dimmed, the secondary colour for hidden entries.
D2D1_COLOR_F RowNameColour(const Theme& theme, const RowTags& tags, const RowPresentation& row, bool dimmed,
                           bool tagColour, bool highContrast, bool darkByRed) {
    // Both bits have to be set for the faintest look; an entry with the system bit alone keeps the
    // normal name colour.
    constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    D2D1_COLOR_F colour = ThemeColour(theme, 1);
    // A first tag with zero alpha counts as having no colour, and the name then keeps the text
    // colour.
    if (tagColour && tags.count > 0 && !highContrast && tags.colours[0].a > 0.0f) {
        const float k = darkByRed ? 0.22f : 0.3f;
        const D2D1_COLOR_F& tag = tags.colours[0];
        const D2D1_COLOR_F& text = ThemeColour(theme, 1);
        // k is the share of the text colour in the mix. A tag red of 1.0 with a text red of 0.0
        // and k = 0.3 gives 1.0 + (0.0 - 1.0) * 0.3 = 0.7.
        colour = D2D1_COLOR_F{tag.r + (text.r - tag.r) * k, tag.g + (text.g - tag.g) * k,
                              tag.b + (text.b - tag.b) * k, 1.0f};
    }
    // Dimming is tested first, so a dimmed hidden row gets the dimmed look. It replaces the alpha
    // alone and keeps a tag's hue, while the hidden branches below replace the whole colour and
    // drop the tag's.
    if (dimmed) {
        colour.a = 0.55f;
    } else if (!highContrast && (row.attributes & kHiddenSystem) == kHiddenSystem) {
        colour = ThemeColour(theme, 2);
        colour.a *= 0.78f;
    } else if (!highContrast && (row.attributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
        colour = ThemeColour(theme, 2);
    }
    return colour;
}

}  // namespace

// Draws one item from its name down to its buttons, and nothing without a device context or a row.
// Untagged large icons leave early through the wrapped name; the other items go through the
// one-line layout. A row being renamed still gets its second line, cells and buttons' layout, but
// not its name, chip, link badge or dots.
void MainRenderer::DrawRowTexts(BodyFrame& frame, const BodyItemState& item) {
    if (!compositor || !compositor->deviceContext || item.row == nullptr) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const PaneView& view = *frame.view;
    const Theme& theme = *frame.theme;
    const RowPresentation& row = *item.row;
    const float s = scale;
    const ViewMode mode = view.view_mode;
    const bool details = mode == ViewMode::kDetails;
    const bool largeIcons = IsLargeIconMode(mode);
    // The test for a non-negative index keeps an item without a source row from matching a
    // rename_row that is negative too.
    const bool renaming = item.source_index >= 0 && item.source_index == view.rename_row;
    const D2D1_RECT_F& r = item.item_rect;

    const RowTags tags = TagsOfRow(view, item.source_index, row);
    const std::vector<HighlightRange> ranges = FindHighlightRanges(row.name, frame.terms);
    // Names of the large-icon views without tags wrap under their pictures.
    if (largeIcons && tags.count == 0) {
        if (!renaming) {
            DrawWrappedItemName(frame, item,
                                RowNameColour(theme, tags, row, item.dimmed, listTagNameColor, highContrast,
                                              frame.dark_by_red),
                                ranges);
        }
        DrawLargeIconFolderSize(frame, item);
        return;
    }

    // 1-3: the name box, the tags and the buttons.
    D2D1_RECT_F n = item.name_rect;
    // A tagged name under a large icon stands on one line, centred under the picture with its dots.
    if (largeIcons) {
        // The search marks take up room beyond the plain text, so their extra width is added
        // before the name is centred; otherwise a marked name would be placed by too small a
        // width.
        const float textWidth = CachedTextWidth(compositor, compositor->secondaryFormat.Get(), row.name) +
                                MatchHighlightExtraWidth(row.name, row.name, ranges, s);
        n = TaggedLargeIconNameRect(n, textWidth, tags.count, s);
    }
    const float nameHeight = std::max(n.bottom - n.top, 1.0f);
    // With several rows selected, selection alone brings up no buttons, so a large selection does
    // not fill the pane with them.
    const bool onlySelected = item.selected && view.selected_count == 1;
    // A starred row asks for its star even when it is neither hovered nor the one selected row. In
    // that case buttonsActive stays false and the more button is not requested, and the open
    // button needs a hovered folder in addition.
    const bool buttonsShown = details && !renaming && (item.hovered || onlySelected || row.starred);
    const bool openOffered = buttonsShown && item.hovered && row.is_folder;
    const bool buttonsActive = buttonsShown && (item.hovered || onlySelected);
    // In details view the line may reach to the inset edge of the first column, whatever the right
    // side of name_rect says.
    const float nameRight = details ? frame.columns.left + frame.columns.widths[0] - nameInset : n.right;

    // 4: two lines in details view when the row has a second line or the Path column is left out.
    const bool twoLines = details && (!row.detail_text.empty() || frame.columns.pathHidden);
    float nameTop = n.top;
    float lineHeight = nameHeight;
    float secondTop = 0.0f;
    float secondHeight = 0.0f;
    if (twoLines) {
        const float itemHeight = r.bottom - r.top;
        const float t0 = r.top + s;
        // Full heights need 16 + 14 units and a margin of 1 above and below. At scale 1 that is
        // 32, and the tolerance of 0.5 lets a row of 31.5 pass.
        if (itemHeight + 0.5f >= 16.0f * s + 14.0f * s + 2.0f * s) {
            lineHeight = 16.0f * s;
            secondTop = t0 + 16.0f * s;
            secondHeight = 14.0f * s;
        } else {
            // Lower rows share their height in the same proportion, 16 of 30. At scale 1 a row of
            // 28 gives a first line of 26 * 0.533 = 13.9 and a second of 28 - 1 - 14.9 = 12.1. The
            // minimums of 12 and 10 take precedence over these shares.
            lineHeight = std::max((itemHeight - 2.0f * s) * 0.53333336f, 12.0f * s);
            secondTop = t0 + lineHeight;
            secondHeight = std::max(r.bottom - s - secondTop, 10.0f * s);
        }
        nameTop = t0;
    }

    // 6-7: the chip and the layout of the line.
    float chipWidth = 0.0f;
    // A status chip has precedence over the starred label, so the line reserves room for one of
    // them at most. The label's width is capped at 108 units, which is 162 pixels at scale 1.5.
    if (item.chip != nullptr && !largeIcons) {
        chipWidth = MeasureStatusChip(*item.chip, s, compositor);
    } else if (details && !row.star_label.empty()) {
        chipWidth = std::min(painter.MeasureChipWidth(row.star_label), 108.0f * s);
    }
    const bool rowChip = item.chip != nullptr && !largeIcons;
    // The link target competes for the room behind the name, so it gives way to a status chip or a
    // starred label.
    const bool linkWanted = !largeIcons && row.link_kind != 0 && item.reveal > 0.0f && !renaming &&
                            item.chip == nullptr && row.star_label.empty();

    // The button flags set here are requests. What is drawn later follows the flags and rectangles
    // in the returned line, so an element the layout leaves out must not be drawn from the
    // request.
    RowNameLineInput in;
    in.name_left = n.left;
    in.name_top = nameTop;
    in.name_height = lineHeight;
    in.right_limit = nameRight;
    in.item_top = r.top;
    in.item_bottom = r.bottom;
    in.name = row.name;
    in.tag_count = tags.count;
    in.chip_width = chipWidth;
    in.star_shown = buttonsShown;
    in.open_shown = openOffered;
    in.more_shown = buttonsActive;
    in.compositor = compositor;
    in.format = compositor->secondaryFormat.Get();
    in.changes_chip = rowChip;
    in.row_kind = !details ? kNameLineOutsideDetails : (row.is_folder ? kNameLineDetailsFolder : kNameLineDetailsFile);
    in.match_ranges = ranges;
    in.row_buttons = nameRowButtons;
    in.scale = s;
    const RowNameLine line = LayoutRowNameLine(in);
    const float dotRadius = 4.0f * s;

    // 8-15, left out while the row is renamed in place.
    if (!renaming) {
        const D2D1_COLOR_F nameColour =
            RowNameColour(theme, tags, row, item.dimmed, listTagNameColor, highContrast, frame.dark_by_red);
        SolidBrush(bodyNameBrush, nameColour);

        // DrawItemName takes its colours from a theme, so the name colour travels in a copy and
        // the pane's theme stays unchanged for the later steps.
        Theme named = theme;
        named.text = nameColour;
        const bool truncated =
            DrawItemName(row.name, line.left, nameTop, line.name_width, lineHeight, named, ranges, details && !row.is_folder);
        // Records for the pane's slot which row is hovered and whether its name was cut. The range
        // check must come before the cast, since a negative slot would turn into a huge index.
        if (item.hovered && frame.slot >= 0 && frame.slot < kBodySlots) {
            drawnHoverNames[static_cast<size_t>(frame.slot)] = {item.source_index, truncated};
        }

        if (rowChip) DrawStatusChip(theme, *item.chip, line.chip_rect, s);

        if (linkWanted) {
            // The badge starts behind the last dot, or behind the name when there are no dots.
            // With first_dot_x = 100, three dots, a step of 6 and a radius of 4 the end is 100 + 2
            // * 6 + 8 = 120.
            const float end = line.tag_dots > 0 ? line.first_dot_x + static_cast<float>(line.tag_dots - 1) * line.dot_step +
                                                      2.0f * dotRadius
                                                : line.left + line.name_width;
            const float x0 = end + 6.0f * s;
            // The badge takes 220 units at most and stops where the line's room ends. With less
            // than 36 units left it is skipped, as too little of the target would be readable.
            const float limit = std::min(line.left + line.room, x0 + 220.0f * s);
            if (limit - x0 >= 36.0f * s) {
                // The icon's box is a square of up to 18 units, centred on the name line; a lower
                // line shrinks it.
                const float b = std::min(lineHeight, 18.0f * s);
                const D2D1_RECT_F box{x0, nameTop + (lineHeight - b) / 2.0f, x0 + b, nameTop + (lineHeight + b) / 2.0f};
                DrawLinkBadge(x0, box.top, b / 0.3f, theme, item.reveal, item.secondary_text, item.reveal, limit, &box);
            }
        }

        // An empty chip rectangle from the layout means that the label got no place on the line.
        if (!rowChip && !row.star_label.empty() && line.chip_rect.right > line.chip_rect.left) {
            fluent::TagChipSpec chip;
            chip.rect = line.chip_rect;
            chip.text = row.star_label;
            chip.colour = D2D1_COLOR_F{row.star_colour[0], row.star_colour[1], row.star_colour[2], row.star_colour[3]};
            chip.outlined = true;
            painter.DrawTagChip(chip);
        }

        // The dots from the last to the first, so that an earlier dot lies over a later one.
        ID2D1SolidColorBrush* ring = SolidBrush(bodyFillBrush, WithAlpha(ThemeColour(theme, 0), 1.0f));
        for (int32_t k = line.tag_dots - 1; k >= 0; --k) {
            // first_dot_x is the left edge of the first dot, so the radius is added to reach its
            // centre.
            const D2D1_POINT_2F centre{line.first_dot_x + dotRadius + static_cast<float>(k) * line.dot_step,
                                       line.centre_y};
            if (ring) {
                dc->FillEllipse(D2D1::Ellipse(centre, dotRadius + 1.5f * s, dotRadius + 1.5f * s), ring);
            }
            if (ID2D1SolidColorBrush* tag = SolidBrush(bodyTagBrush, tags.colours[static_cast<size_t>(k)])) {
                dc->FillEllipse(D2D1::Ellipse(centre, dotRadius, dotRadius), tag);
                if (highContrast) {
                    // The outline reuses the tag brush in the text colour, after the fill has been
                    // drawn. The next round sets the brush to its own tag's colour again.
                    tag->SetColor(ThemeColour(theme, 1));
                    dc->DrawEllipse(D2D1::Ellipse(centre, dotRadius, dotRadius), tag, s);
                }
            }
        }
    }

    // 16: the second line, or the folder of a row whose Path column was left out.
    if (twoLines) {
        IDWriteTextFormat* small = compositor->smallFormat.Get();
        // This colour is set without dimming, and the second line is drawn before step 17 sets the
        // brush anew, so a dimmed row keeps its second line at full strength.
        ID2D1SolidColorBrush* secondary = SolidBrush(bodySecondaryBrush, ThemeColour(theme, 2));
        if (!row.detail_text.empty()) {
            DrawIconText(dc, small, secondary, row.detail_text, line.left, secondTop, line.room, secondHeight,
                         D2D1_DRAW_TEXT_OPTIONS_CLIP);
        } else {
            // The folder text may run to the name column's right limit, while a detail text is
            // held to line.room.
            const float w = std::max(nameRight - line.left, 0.0f);
            // Measures with the small text role because the text is drawn in the small format;
            // another role would cut the path at the wrong place.
            const TextWidthMeasure measure = [this](std::wstring_view text) {
                return MeasureText(text, kSmallTextRole);
            };
            const FittedPath fitted = FitPathParts(DisplayFolderOfPath(row.path), w, measure);
            // The two parts were fitted as a path; joined, they are cut once more at the end so
            // that the whole string keeps within w.
            const std::wstring shown = FitTextEnd(fitted.folderPart + fitted.namePart, w, measure);
            DrawIconText(dc, small, secondary, shown, line.left, secondTop, w, secondHeight,
                         D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
    }

    // 17: the rest of the row's texts in the secondary colour, fainter when the row is dimmed.
    D2D1_COLOR_F secondaryColour = ThemeColour(theme, 2);
    if (item.dimmed) secondaryColour.a = 0.55f;
    // Sets the shared brush for the calls that follow. DrawDetailsCells takes its base colour,
    // dimming included, from this brush, so this line has to stay ahead of it.
    SolidBrush(bodySecondaryBrush, secondaryColour);

    if (details) DrawDetailsCells(frame, item);
    if (largeIcons) DrawLargeIconFolderSize(frame, item);
    // The detail lines of tiles and content view.
    if (mode == ViewMode::kTiles || mode == ViewMode::kContent) DrawItemDetailLine(frame, item);

    // Goes by what the layout granted, so a row whose buttons found no place ends here.
    if (line.star_shown == 0 && line.open_shown == 0 && line.more_shown == 0) return;
    const bool hoveredRow = frame.hover_index == item.source_index;
    const bool starHovered = hoveredRow && frame.hover_element == static_cast<int32_t>(ElementId::ItemStar);
    const bool openHovered = hoveredRow && frame.hover_element == static_cast<int32_t>(ElementId::ItemOpenInNewTab);
    const bool moreHovered = hoveredRow && frame.hover_element == static_cast<int32_t>(ElementId::ItemMore);
    if (line.star_shown != 0) {
        if (row.starred) {
            const D2D1_RECT_F& star = line.star_rect;
            // A starred row carries its own backing, stronger under the pointer. The button below
            // is therefore told of hovering only for an unstarred row, which avoids two fills on
            // top of each other.
            FillRoundedRect(dc, SolidBrush(bodyHoverBrush, WithAlpha(ThemeColour(theme, 23), starHovered ? 0.28f : 0.18f)),
                            star.left, star.top, star.right - star.left, star.bottom - star.top, 5.0f * s);
        }
        DrawRowButton(line.star_rect, starHovered && !row.starred, row.starred ? L"\uE735" : L"\uE734", L"*",
                      ThemeColour(theme, row.starred ? 23 : 2), 1.0f, theme);
    }
    if (line.open_shown != 0) {
        DrawRowButton(line.open_rect, openHovered, L"\uE8A7", L"\u2197", ThemeColour(theme, 2), 0.9f, theme);
    }
    if (line.more_shown != 0) {
        DrawRowButton(line.more_rect, moreHovered, L"\uE712", L"...", ThemeColour(theme, 2), 0.72f, theme);
    }
}

// Draws the columns after the name from left to right. bodySecondaryBrush must exist and hold the
// row's secondary colour on entry; without the brush nothing is drawn. Cells that need another
// colour change the brush and put the remembered colour back, so a new case has to do the same or
// it tints the columns after it.
void MainRenderer::DrawDetailsCells(BodyFrame& frame, const BodyItemState& item) {
    if (!compositor || !compositor->deviceContext || item.row == nullptr) return;
    const PaneView& view = *frame.view;
    const Theme& theme = *frame.theme;
    const RowPresentation& row = *item.row;
    const DetailsColumns& columns = frame.columns;
    const float s = scale;
    const float p = 8.0f * s;
    const D2D1_RECT_F& r = item.item_rect;
    ID2D1SolidColorBrush* secondary = bodySecondaryBrush.Get();
    if (!secondary) return;
    const D2D1_COLOR_F remembered = secondary->GetColor();
    const TextWidthMeasure measure = [this](std::wstring_view text) { return MeasureText(text, kRowTextRole); };
    const auto fitted = [&](const std::wstring& text, float width) { return FitTextEnd(text, width, measure); };
    // The friendly form needs the setting, a time other than 0 and a text that is not empty;
    // otherwise the row's prepared text is used as it is.
    const auto dateText = [&](uint64_t time, const std::wstring& text) {
        return listSmartDate && time != 0 && !text.empty() ? FriendlyDateText(time) : text;
    };

    float left = columns.left;
    // The clamp keeps the indexes within the column arrays and turns a count of 0 into 1, for
    // which the loop does not run.
    const int32_t count = std::clamp(columns.count, 1, kMaxDetailsColumns);
    for (int32_t c = 1; c < count; ++c) {
        // The left edge advances before the width test, so a column too narrow for text still
        // shifts the ones after it. With left = 0 and widths of 300 and 120 at scale 1, column 1
        // starts at 300, its text at 308, and 104 units remain for it.
        left += columns.widths[static_cast<size_t>(c - 1)];
        const float x = left + p;
        const float w = std::max(columns.widths[static_cast<size_t>(c)] - 2.0f * p, 0.0f);
        if (w <= 1.0f) continue;
        switch (columns.kinds[static_cast<size_t>(c)]) {
            case DetailsColumnKind::kPath: {
                const FittedPath path = FitPathParts(DisplayFolderOfPath(row.path), w, measure);
                if (path.namePart.empty()) {
                    DrawCellText(fitted(path.folderPart, w), x, w, DWRITE_TEXT_ALIGNMENT_LEADING, r);
                    break;
                }
                // The path is drawn in two colours as two texts side by side. The folder's box
                // gets 2 units more than its measured width so that its last character is not cut,
                // but the name part starts right after the measured width. Of w = 200 with a
                // folder of 150, 50 remain for the name.
                const float folderWidth = std::min(measure(path.folderPart), w);
                DrawCellText(path.folderPart, x, folderWidth + 2.0f * s, DWRITE_TEXT_ALIGNMENT_LEADING, r);
                secondary->SetColor(WithAlpha(ThemeColour(theme, 1), item.dimmed ? 0.5f : 0.82f));
                const float rest = std::max(w - folderWidth, 0.0f);
                DrawCellText(fitted(path.namePart, rest), x + folderWidth, rest, DWRITE_TEXT_ALIGNMENT_LEADING, r);
                secondary->SetColor(remembered);
                break;
            }
            case DetailsColumnKind::kDate:
                DrawCellText(fitted(dateText(row.modified, row.modified_text), w), x, w, DWRITE_TEXT_ALIGNMENT_LEADING,
                             r);
                break;
            case DetailsColumnKind::kCreated:
                if (!row.created_text.empty()) {
                    DrawCellText(fitted(dateText(row.created, row.created_text), w), x, w,
                                 DWRITE_TEXT_ALIGNMENT_LEADING, r);
                }
                break;
            case DetailsColumnKind::kAccessed:
                if (!row.accessed_text.empty()) {
                    DrawCellText(fitted(dateText(row.accessed, row.accessed_text), w), x, w,
                                 DWRITE_TEXT_ALIGNMENT_LEADING, r);
                }
                break;
            case DetailsColumnKind::kType: {
                const bool changes = IsChangesView(view);
                // Deletion is recognised by the localized text itself, so the row's type text has
                // to come from the same string in the same language.
                const bool deleted = changes && row.type_text == LocalizedString(kTextDeleted);
                const std::wstring label = changes ? std::wstring() : TypeChipText(row.name, row.is_folder);
                const float labelWidth = TypeChipWidth(label) * s;
                // The label must stay under 60 % of the cell, or the type text would have too
                // little room: a label of 40 needs a cell wider than about 66.7. In the changes
                // view the label is empty, so there is no pill.
                const bool pill = !label.empty() && w * 0.6f > labelWidth && !highContrast;
                if (pill) DrawTypePill(label, x, labelWidth, r, remembered, item.dimmed, theme, frame.dark_by_red);
                const float textLeft = pill ? x + labelWidth : x;
                const float rest = std::max(w - (pill ? labelWidth : 0.0f), 0.0f);
                if (deleted) secondary->SetColor(kDeletedTypeColour);
                DrawCellText(fitted(row.type_text, rest), textLeft, rest, DWRITE_TEXT_ALIGNMENT_LEADING, r);
                secondary->SetColor(remembered);
                break;
            }
            case DetailsColumnKind::kSize:
                DrawSizeCell(frame, item, x, w);
                break;
            // The name column has been drawn by DrawRowTexts, and unknown kinds leave their cell
            // empty.
            case DetailsColumnKind::kName:
            default:
                break;
        }
    }
}

// Draws the label as a filled, outlined pill in the middle of the row's height. labelWidth
// includes the gap to the type text, so the pill itself is 6 units narrower and the caller can
// start its text at x + labelWidth.
void MainRenderer::DrawTypePill(const std::wstring& label, float x, float labelWidth, const D2D1_RECT_F& row,
                                const D2D1_COLOR_F& secondaryColour, bool dimmed, const Theme& theme, bool dark) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    D2D1_COLOR_F fill{};
    D2D1_COLOR_F border{};
    D2D1_COLOR_F text{};
    if (IsTempOrBackupExtension(label)) {
        fill = dark ? D2D1_COLOR_F{1, 1, 1, 0.05f} : D2D1_COLOR_F{0, 0, 0, 0.04f};
        border = dark ? D2D1_COLOR_F{1, 1, 1, 0.08f} : D2D1_COLOR_F{0, 0, 0, 0.07f};
        text = secondaryColour;
    } else {
        const D2D1_COLOR_F c = FromRgb(KindColorForExtension(label));
        fill = WithAlpha(c, dark ? 0.15f : 0.09f);
        border = WithAlpha(c, dark ? 0.28f : 0.2f);
        // On dark, the text moves 38 % of the way to white, so a channel of 0.5 becomes 0.69; on
        // light, it drops to 70 %, so 0.5 becomes 0.35. Both raise its contrast against the faint
        // fill of the same hue.
        text = dark ? D2D1_COLOR_F{c.r + (1 - c.r) * 0.38f, c.g + (1 - c.g) * 0.38f, c.b + (1 - c.b) * 0.38f, 1.0f}
                    : D2D1_COLOR_F{0.7f * c.r, 0.7f * c.g, 0.7f * c.b, 1.0f};
    }
    if (dimmed) text.a *= 0.55f;
    const float height = 17.0f * s;
    // Rounding puts the pill on a whole pixel: in a row from 0 to 32 at scale 1, (32 - 17) / 2 =
    // 7.5 becomes 8.
    const float top = std::round((row.top + row.bottom - height) / 2.0f);
    const D2D1_RECT_F pill{x, top, x + std::max(labelWidth - 6.0f * s, 0.0f), top + height};
    const float radius = 4.0f * s;
    FillRoundedRect(dc, SolidBrush(bodyFillBrush, fill), pill.left, pill.top, pill.right - pill.left, height, radius);
    // Fill and border share one brush, so the fill has to be drawn before the brush takes the
    // border colour.
    if (ID2D1SolidColorBrush* outline = SolidBrush(bodyFillBrush, border)) {
        // A stroke is centred on its outline, so the half-pixel inset keeps the 1-pixel border
        // inside the pill; the radius shrinks by the same amount to stay parallel.
        const D2D1_RECT_F inner{pill.left + 0.5f, pill.top + 0.5f, pill.right - 0.5f, pill.bottom - 0.5f};
        const float innerRadius = std::max(radius - 0.5f, 0.0f);
        dc->DrawRoundedRectangle(D2D1::RoundedRect(inner, innerRadius, innerRadius), outline, 1.0f);
    }
    DrawChipText(dc, label, pill, text, theme);
}

}  // namespace quorl::ui
