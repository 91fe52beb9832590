// The texts of the views built around the items' pictures: the names wrapped under large icons with
// a folder's size below them, the usage bar of drive tiles, and the detail lines of tiles and
// content view.

#include "ui/renderer/picture_item_texts.h"

#include <algorithm>

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/body_frame.h"
#include "ui/renderer/size_states.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {

namespace {

constexpr std::wstring_view kSeparator = L" \u00B7 ";

void AppendPart(std::wstring& line, const std::wstring& part) {
    if (part.empty()) return;
    if (!line.empty()) line += kSeparator;
    line += part;
}

// The folder-size colour of a text under a picture; a dimmed row's at the alpha of the others.
D2D1_COLOR_F SizeTextColour(const FolderSizeState& state, bool dimmed) {
    D2D1_COLOR_F colour = state.colour;
    if (dimmed) colour.a = 0.55f;
    return colour;
}

}  // namespace

D2D1_RECT_F TaggedLargeIconNameRect(const D2D1_RECT_F& name, float textWidth, int32_t tagCount, float scale) {
    const float s = scale;
    const float count = static_cast<float>(std::max(tagCount, 1));
    const float nameWidth = name.right - name.left;
    float dots = count * 8.0f * s + (count - 1.0f) * 4.0f * s;
    // Dots that find no room beside the name overlap each other.
    if (std::max(nameWidth - textWidth - 4.0f * s, 0.0f) + 0.5f < dots) {
        dots = 8.0f * s + 8.0f * s * (count - 1.0f) * 0.52f;
    }
    const float group = std::min(4.0f * s + textWidth + dots, nameWidth);
    D2D1_RECT_F box = name;
    box.left += std::max((nameWidth - group) / 2.0f, 0.0f);
    box.bottom = box.top + std::min(24.0f * s, name.bottom - name.top);
    return box;
}

std::wstring ItemDetailLine(const RowPresentation& row, bool contentView) {
    if (!row.detail_text.empty()) return row.detail_text;
    std::wstring line = row.type_text;
    AppendPart(line, row.size_text);
    if (contentView) AppendPart(line, row.modified_text);
    return line;
}

void MainRenderer::DrawWrappedItemName(BodyFrame& frame, const BodyItemState& item, const D2D1_COLOR_F& colour,
                                       const std::vector<HighlightRange>& ranges) {
    if (item.row == nullptr || !frame.view || !frame.theme) return;
    const PaneView& view = *frame.view;
    const RowPresentation& row = *item.row;
    // A folder whose size shows below keeps its name to the first line.
    const bool sizeBelow = row.is_folder && HasFolderSizeState(view, row.name);
    const bool truncated =
        DrawWrappedName(row.name, item.name_rect, colour, *frame.theme, ranges, sizeBelow ? 1 : 2, nullptr, nullptr);

    // The whole name of the single selected item is shown over the items once they are drawn.
    if (truncated && item.selected && view.selected_count == 1 && !view.marquee_visible && !item.transition_pass &&
        !sizeBelow) {
        frame.expanded.shown = true;
        frame.expanded.name = row.name;
        frame.expanded.rect = D2D1_RECT_F{item.name_rect.left + item.dx, item.name_rect.top + item.dy,
                                          item.name_rect.right + item.dx, item.name_rect.bottom + item.dy};
        frame.expanded.colour = colour;
        frame.expanded.ranges = ranges;
    }
    if (item.hovered && frame.slot >= 0 && frame.slot < kBodySlots) {
        drawnHoverNames[static_cast<size_t>(frame.slot)] = {item.source_index, truncated};
    }
}

void MainRenderer::DrawLargeIconFolderSize(BodyFrame& frame, const BodyItemState& item) {
    if (!compositor || !compositor->deviceContext || item.row == nullptr || !frame.view || !frame.theme) return;
    const PaneView& view = *frame.view;
    const RowPresentation& row = *item.row;
    if (!row.is_folder || item.source_index == view.rename_row || !HasFolderSizeState(view, row.name)) return;
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    if (!small) return;
    // Nothing is timed under a picture: a calculation that takes too long is given up in the details
    // view's Size column, which offers it again.
    const FolderSizeState state = FolderSizeStateOf(view, row.name, item.hovered, 0, frame.click_to_calculate,
                                                    frame.calculating, *frame.theme);
    if (state.text.empty()) return;
    ID2D1SolidColorBrush* brush = SolidBrush(bodySecondaryBrush, SizeTextColour(state, item.dimmed));
    const D2D1_RECT_F rect = frame.layout.InfoLineRect(item.item_index);
    const DWRITE_TEXT_ALIGNMENT alignment = small->GetTextAlignment();
    small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    DrawIconText(compositor->deviceContext.Get(), small, brush, state.text, rect.left, rect.top,
                 rect.right - rect.left, rect.bottom - rect.top, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    small->SetTextAlignment(alignment);
}

void MainRenderer::DrawItemDetailLine(BodyFrame& frame, const BodyItemState& item) {
    if (!compositor || !compositor->deviceContext || item.row == nullptr || !frame.view || !frame.theme) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    ID2D1SolidColorBrush* secondary = bodySecondaryBrush.Get();
    if (!small || !secondary) return;
    const PaneView& view = *frame.view;
    const Theme& theme = *frame.theme;
    const RowPresentation& row = *item.row;
    const float s = scale;
    const D2D1_RECT_F& n = item.name_rect;
    const float width = std::max(n.right - n.left, 0.0f);

    // A drive's tile shows how full it is, with its free space below the bar.
    if (view.view_mode == ViewMode::kTiles && row.used_fraction >= 0.0f) {
        const D2D1_RECT_F bar{n.left, n.top + 27.0f * s, n.left + std::min(240.0f * s, width), n.top + 33.0f * s};
        painter.DrawUsageBar(bar, row.used_fraction, ThemeColour(theme, 23));
        DrawIconText(dc, small, secondary, row.capacity_text, n.left, bar.bottom + 2.0f * s, width, 20.0f * s,
                     D2D1_DRAW_TEXT_OPTIONS_CLIP);
        return;
    }

    std::wstring line = ItemDetailLine(row, view.view_mode == ViewMode::kContent);
    const D2D1_COLOR_F remembered = secondary->GetColor();
    if (row.is_folder) {
        const bool hasText = view.folder_size_texts.contains(row.name);
        const bool offered = item.hovered && view.folder_size_sets[kFolderSizeOfferedSet].contains(row.name);
        if (hasText || offered) {
            FolderSizeState state = FolderSizeStateOf(view, row.name, item.hovered, 0, frame.click_to_calculate,
                                                      frame.calculating, theme);
            line = std::move(state.text);
            secondary->SetColor(SizeTextColour(state, item.dimmed));
        }
    }
    DrawIconText(dc, small, secondary, line, n.left, n.top + 25.0f * s, width, 22.0f * s,
                 D2D1_DRAW_TEXT_OPTIONS_CLIP);
    secondary->SetColor(remembered);
}

}  // namespace quorl::ui
