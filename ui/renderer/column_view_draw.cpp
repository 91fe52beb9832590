// The column view of a pane as it is drawn: each column with its title, its rows (selection, hover,
// icon, link mark, shield, name and chevron) or the text of an empty or failed column, and its
// scroll thumb; the dividers between the columns, lit while one is hovered or dragged; and the
// ancestor strip's scroll bar.

#include "ui/renderer/column_view_draw.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <string_view>

#include "core/ui_language.h"
#include "fs/dir_entry.h"
#include "ui/view_model/column_view_layout.h"
#include "ui/graphics/compositor.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/item_icons.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/scoped_clip.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using fluent::paint_colours::WithAlpha;

// The title band of a column above its list.
constexpr float kColumnTitleDip = 28.0f;
// String ids for a column without rows: the first when its folder failed to open, the second when
// it was listed and holds nothing.
constexpr int32_t kTextCouldNotOpen = 1265;
constexpr int32_t kTextFolderEmpty = 1097;
// Compared with == against the masked attributes, so that both bits must be set; a file that is
// only hidden or only a system file does not match.
constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// The theme's thin and wide scroll-thumb thicknesses.
constexpr size_t kThinThumbMetric = 12;
constexpr size_t kWideThumbMetric = 13;

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
    // Without this check the subtraction below would wrap round for a text shorter than the
    // suffix.
    if (text.size() < suffix.size()) return false;
    const std::wstring_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// One line of text in the box, vertically centred in it, in the format's own text alignment.
void DrawCentredLine(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, ID2D1Brush* brush,
                     const std::wstring& text, float x, float y, float width, float height) {
    if (!format) return;
    // The format is shared with other drawing, so its paragraph alignment is saved here and put
    // back after the draw; otherwise later text in the same format would move vertically.
    const DWRITE_PARAGRAPH_ALIGNMENT paragraph = format->GetParagraphAlignment();
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    DrawTrimmedText(dc, factory, format, brush, text, x, y, width, height);
    format->SetParagraphAlignment(paragraph);
}

}  // namespace

// Builds the full path under which DrawColumn asks for an entry's icon. A path that already ends
// in a separator gets no second one: "C:\" and "Users" give "C:\Users".
std::wstring JoinColumnPath(const ColumnView& column, const fs::DirEntry& entry) {
    if (column.path.empty()) return entry.name;
    if (entry.name.empty()) return column.path;
    const wchar_t last = column.path.back();
    if (last == L'\\' || last == L'/') return column.path + entry.name;
    return column.path + L'\\' + entry.name;
}

// Stands in for a column without a title of its own. Trailing separators are cut only down to
// three characters, so "C:\Users\" gives "Users" while the root "C:\" stays whole.
std::wstring ColumnTitleFromPath(const ColumnView& column) {
    std::wstring path = column.path;
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    const size_t slash = path.find_last_of(L"\\/");
    // When nothing follows the last separator, as in "C:\", the whole path is the title instead of
    // an empty string.
    if (slash != std::wstring::npos && slash + 1 < path.size()) return path.substr(slash + 1);
    return path;
}

bool ColumnEntryShowsLinkMark(const fs::DirEntry& entry) {
    // Other reparse tags do not count as links by themselves; such an entry goes on to the
    // extension test below.
    if (entry.is_reparse_point &&
        (entry.reparse_tag == IO_REPARSE_TAG_SYMLINK || entry.reparse_tag == IO_REPARSE_TAG_MOUNT_POINT)) {
        return true;
    }
    // Shortcuts are known by extension, and only for files: a folder named "x.lnk" gets no mark.
    return !entry.is_directory && entry.name.size() >= 4 &&
           (EndsWithNoCase(entry.name, L".lnk") || EndsWithNoCase(entry.name, L".url"));
}

float ColumnEntryIconOpacity(const fs::DirEntry& entry) {
    // Hidden system entries are tested first, because they also carry the hidden bit and would
    // otherwise get 0.5.
    if ((entry.attributes & kHiddenSystem) == kHiddenSystem) return 0.42f;
    return (entry.attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? 0.5f : 1.0f;
}

D2D1_COLOR_F ColumnEntryNameColour(const Theme& theme, const fs::DirEntry& entry, bool highContrast) {
    // High contrast uses the full text colour for every entry, so that dimming does not cost
    // legibility.
    if (highContrast) return ThemeColour(theme, 1);
    if ((entry.attributes & kHiddenSystem) == kHiddenSystem) {
        D2D1_COLOR_F dimmed = ThemeColour(theme, 2);
        // Scales the alpha the theme already gives: a secondary colour at 1.0 ends at 0.78,
        // fainter than that of an entry that is only hidden.
        dimmed.a *= 0.78f;
        return dimmed;
    }
    return ThemeColour(theme, (entry.attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? 2 : 1);
}

// Works in three passes: the columns, then the dividers, then the strip's scroll bar. The order
// matters, because the later parts lie over the column edges and would be painted over if drawn
// first.
void MainRenderer::DrawColumnView(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& paneRect,
                                  int paneIndex, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    const ColumnViewLayout layout = LayoutColumnView(view, paneRect);
    if (!layout.valid) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const D2D1_RECT_F& strip = layout.strip_rect;
    const bool hasStrip = strip.right > strip.left;

    for (const ColumnSlot& slot : layout.slots) {
        const ColumnView* column = view.ColumnAt(slot.index);
        if (!column) continue;
        const D2D1_RECT_F rect{slot.left, slot.top, slot.right, slot.bottom};
        if (slot.index == kPreviewColumnIndex) {
            DrawColumn(vm, view, *column, slot.index, rect, paneIndex, theme);
        } else {
            // A scrolled ancestor may stick out of the strip; its clip keeps it off its neighbours.
            ScopedAliasedClip clip(dc, rect);
            DrawColumn(vm, view, *column, slot.index, rect, paneIndex, theme);
        }
    }

    for (const ColumnSlot& slot : layout.slots) {
        const bool trailing = slot.index == kPreviewColumnIndex;
        // The divider of the preview column is its left edge; the others have theirs on the right.
        const float x = trailing ? slot.left : slot.right;
        // A scrolled ancestor's edge can lie outside the strip, and its divider is then left out.
        // The half pixel keeps the one that falls on the strip's right edge despite rounding.
        if (!trailing && hasStrip && (x < strip.left || x > strip.right + 0.5f)) continue;
        const bool hovered = vm.hover_element == static_cast<int>(ElementId::ColumnViewDivider) &&
                             vm.hover_pane == paneIndex && vm.hover_sub_index == slot.index;
        // A divider is lit when aux_index names its column, whether or not the pointer is over it,
        // or when it is hovered in this very pane.
        if (view.aux_index == slot.index || hovered) {
            FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 23)), x - 1.0f * s, slot.top, 2.0f * s,
                     slot.bottom - slot.top);
        } else {
            // At least one physical pixel wide, so that the line does not fade at scales below 1.
            const float w = std::max(s, 1.0f);
            FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 16)), x - w / 2.0f, slot.top + 6.0f * s, w,
                     slot.bottom - slot.top - 12.0f * s);
        }
    }

    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    if (!ColumnStripScrollbar(layout, track, thumb)) return;
    // The half pixel keeps rounding from showing this line when the strip is already scrolled to
    // its end.
    if (layout.scroll_offset < layout.max_scroll - 0.5f) {
        // More columns lie to the right of the strip.
        const float w = 1.0f * s;
        FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 16)), strip.right - w / 2.0f, strip.top + 6.0f * s, w,
                 strip.bottom - strip.top - 12.0f * s);
    }
    const bool grabbed = view.aux_flag || (vm.hover_element == static_cast<int>(ElementId::ColumnViewStrip) &&
                                           vm.hover_pane == paneIndex);
    const float thickness =
        s * (grabbed ? theme.metrics[kWideThumbMetric] : theme.metrics[kThinThumbMetric] + 1.0f);
    // The thickness grows both ways from a fixed centre line, so the thumb does not shift when it
    // widens. Only the horizontal extent of thumb is used.
    const float centre = strip.bottom - 7.0f * s;
    FillRoundedRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 33)), thumb.left, centre - thickness / 2.0f,
                    thumb.right - thumb.left, thickness, thickness / 2.0f);
}

// Draws one column from top to bottom: the title band, then either one message or the visible
// rows, then the scroll thumb. Row positions come from the scroll offset alone, so rows outside
// the viewport cost nothing.
void MainRenderer::DrawColumn(const WindowViewModel& vm, const PaneView& view, const ColumnView& column,
                              int32_t columnIndex, const D2D1_RECT_F& rect, int paneIndex, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    (void)view;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    const float s = scale;
    const float width = rect.right - rect.left;
    // Released when the scope ends, so the early return for an empty column needs no clean-up.
    ScopedAliasedClip columnClip(dc, rect);

    const std::wstring title = column.title.empty() ? ColumnTitleFromPath(column) : column.title;
    DrawCentredLine(dc, factory, compositor->smallFormat.Get(), SolidBrush(paneBrush, ThemeColour(theme, 2)), title,
                    rect.left + 12.0f * s, rect.top, width - 24.0f * s, kColumnTitleDip * s);

    const float listTop = rect.top + kColumnTitleDip * s;
    const float viewport = ColumnListViewport(rect);
    const size_t n = column.rows ? column.rows->size() : 0;
    if (n == 0) {
        std::wstring text;
        // A failure is reported before anything else. A column still loading, or one with no
        // listing yet, stays blank, so that it is not called empty too early.
        if (column.failed) {
            text = LocalizedString(kTextCouldNotOpen);
        } else if (!column.loading && column.listing) {
            text = LocalizedString(kTextFolderEmpty);
        }
        if (!text.empty()) {
            DrawCentredLine(dc, factory, compositor->smallFormat.Get(), SolidBrush(paneBrush, ThemeColour(theme, 2)),
                            text, rect.left + 12.0f * s, listTop, width - 24.0f * s, rowHeight);
        }
        return;
    }

    const float offset = ColumnScrollOffset(column, viewport);
    const float maxScroll = ColumnMaxScroll(column, viewport);
    const float corner = theme.metrics[Theme::controlCornerRadius] * s;
    {
        ScopedAliasedClip listClip(dc, D2D1_RECT_F{rect.left, listTop, rect.right, listTop + viewport});
        // Limits the loop to rows that can show. With rows of 32, an offset of 50 and a viewport
        // of 100, first is 1 and last is 5, or 3 when there are only four rows. Rows cut at either
        // end are left to the clip.
        const double first = std::max(std::floor(offset / rowHeight), 0.0f);
        const double last = std::min(std::ceil((offset + viewport) / rowHeight), static_cast<float>(n) - 1.0f);
        const bool overThisColumn = vm.hover_element == static_cast<int>(ElementId::ColumnViewEntry) &&
                                    vm.hover_pane == paneIndex && vm.hover_sub_index == columnIndex;
        // Without hover here the value is -1, which matches no row, since i starts at 0 or above.
        // Hover and selection are both row positions, not indices into the listing.
        const int64_t hoveredRow = overThisColumn ? vm.hover_index : -1;
        const size_t entries = column.listing ? column.listing->size() : 0;
        const float L = rect.left + 6.0f * s;
        const float R = rect.right - 6.0f * s;
        const float side = 16.0f * s;

        for (int64_t i = static_cast<int64_t>(first); i <= static_cast<int64_t>(last); ++i) {
            const int32_t entryIndex = (*column.rows)[static_cast<size_t>(i)];
            // Rows hold indices into the listing, and one that is out of range is skipped. Its
            // place stays blank, because top is computed from i. A missing listing counts as zero
            // entries, so no row is drawn.
            if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= entries) continue;
            const fs::DirEntry& entry = (*column.listing)[static_cast<size_t>(entryIndex)];
            const float top = listTop + static_cast<float>(i) * rowHeight - offset;
            // One DIP is left free above and below, which puts 2 DIP between the fills of
            // neighbouring rows.
            const D2D1_RECT_F inner{L, top + 1.0f * s, R, top + rowHeight - 1.0f * s};
            const bool selected = i == column.selected_row;
            const bool hovered = i == hoveredRow;
            if (selected) {
                FillRoundedRect(dc, SolidBrush(paneBrush, WithAlpha(ThemeColour(theme, 23), 0.26f)), inner.left,
                                inner.top, inner.right - inner.left, inner.bottom - inner.top, corner);
                // The accent bar is half as high as the fill and centred in it: a 32 DIP row has a
                // fill of 30 and a bar of 15.
                const float markHeight = (inner.bottom - inner.top) / 2.0f;
                FillRoundedRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 23)), L + 1.0f * s,
                                (inner.top + inner.bottom - markHeight) / 2.0f, 3.0f * s, markHeight, 1.5f * s);
            }
            // Painted over the selection fill rather than in place of it, so a selected row under
            // the pointer shows both.
            if (hovered) {
                FillRoundedRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 4)), inner.left, inner.top,
                                inner.right - inner.left, inner.bottom - inner.top, corner);
            }

            const float iconX = L + 8.0f * s;
            // Rounded to a whole pixel, since the scroll offset can be fractional and the icon
            // would blur between two pixel rows.
            const float iconY = std::round(top + (rowHeight - side) / 2.0f);
            const D2D1_RECT_F icon{iconX, iconY, iconX + side, iconY + side};
            const float opacity = ColumnEntryIconOpacity(entry);
            // A folder whose index is in the column's marks gets the generic icon without the
            // shell being asked, and no chevron.
            const bool generic = entry.is_directory && column.marks.contains(entryIndex);
            if (generic) {
                // DrawIcon returning false means that it drew no icon, and the generic one for a
                // folder or a file takes its place.
                DrawGenericFolderIcon(iconX, iconY, side, opacity);
            } else if (!shellIcons.DrawIcon(dc, icon, JoinColumnPath(column, entry), entry.name, entry.is_directory,
                                            opacity)) {
                if (entry.is_directory) {
                    DrawGenericFolderIcon(iconX, iconY, side, opacity);
                } else {
                    DrawGenericFileIcon(iconX, iconY, side, opacity);
                }
            }
            if (ColumnEntryShowsLinkMark(entry)) DrawLinkBadge(iconX, iconY, side, theme, opacity, L"", 0.0f, R, nullptr);
            // Comes after the icon so that the shield lies on top of it.
            if ((entry.attributes & kHiddenSystem) == kHiddenSystem) DrawSystemItemShield(dc, icon, s, theme);

            const bool chevron = entry.is_directory && !generic;
            const float nameLeft = icon.right + 8.0f * s;
            // With a chevron the name ends 22 DIP before R, and the glyph's box starts 20 DIP
            // before it, so 2 DIP stay between them.
            const float nameRight = R - 4.0f * s - (chevron ? 18.0f * s : 0.0f);
            DrawCentredLine(dc, factory, compositor->labelFormat.Get(),
                            SolidBrush(paneBrush, ColumnEntryNameColour(theme, entry, highContrast)), entry.name,
                            nameLeft, top, nameRight - nameLeft, rowHeight);
            if (chevron) {
                DrawIconGlyph(R - 20.0f * s, top, 18.0f * s, rowHeight, L"\uE76C", L">", ThemeColour(theme, 2), 0.55f);
            }
        }
    }

    // The division by maxScroll below relies on this test; a list that fits in its viewport has no
    // thumb.
    if (maxScroll > 0.0f && viewport > 0.0f) {
        const float thickness = s * theme.metrics[kThinThumbMetric];
        // The thumb's share of the track is the visible share of the rows: a viewport of 400 over
        // 50 rows of 32 (1600) gives 100. The minimum of 24 DIP keeps it visible in long lists.
        const float length = std::max(viewport * viewport / (static_cast<float>(n) * rowHeight), 24.0f * s);
        // The thumb travels over the viewport less its own length, so it meets the bottom at full
        // scroll. With a length of 100 in 400, an offset of 600 out of 1200 puts it 150 below
        // listTop.
        const float top = offset / maxScroll * (viewport - length) + listTop;
        FillRoundedRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 33)), rect.right - thickness - 3.0f * s, top,
                        thickness, length, thickness / 2.0f);
    }
}

}  // namespace quorl::ui
