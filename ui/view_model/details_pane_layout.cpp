// The details pane's layout. It flows from the top: the preview, the bar that collapses the details
// under it, the three small buttons of one item, the row of four actions, then the five sections
// with their headers and controls.

#include "ui/view_model/details_pane_layout.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/ui_language.h"
#include "ui/graphics/text_formats.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// "Open", "Open in new tab", "Copy path" and "More", in the order of the action row.
constexpr std::array<int32_t, 4> kActionLabels = {1115, 1116, 1117, 1118};

D2D1_RECT_F Rect(float left, float top, float right, float bottom) { return D2D1_RECT_F{left, top, right, bottom}; }

// The four actions of one item, 48 DIP tall and 6 DIP apart, across the inner width `inner` from
// `left`. Each wants its label and 12 DIP; room to spare is shared equally, too little room shrinks
// them all alike, though none below 40 DIP.
void PlaceActionRow(float left, float y, float inner, float s, IDWriteFactory* factory, IDWriteTextFormat* format,
                    DetailsPaneLayout& out) {
    const float room = std::max(inner - 18.0f * s, 0.0f);
    std::array<float, 4> widths{};
    if (factory && format) {
        float total = 0.0f;
        for (size_t i = 0; i < widths.size(); ++i) {
            widths[i] = MeasureTextWidthCached(factory, format, LocalizedString(kActionLabels[i])) + 12.0f * s;
            total += widths[i];
        }
        if (total < room) {
            const float extra = (room - total) / 4.0f;
            for (float& w : widths) w += extra;
        } else {
            const float factor = room / total;
            for (float& w : widths) w = std::max(w * factor, 40.0f * s);
        }
    } else {
        widths.fill(room / 4.0f);
    }
    D2D1_RECT_F* const buttons[] = {&out.open_button, &out.open_in_tab_button, &out.copy_path_button, &out.more_button};
    float x = left;
    for (size_t i = 0; i < widths.size(); ++i) {
        *buttons[i] = Rect(x, y, x + widths[i], y + 48.0f * s);
        x += widths[i] + 6.0f * s;
    }
}

// The tag chips flow from `left` in lines 28 DIP apart; returns the y below the tags section's
// chips.
float PlaceTagChips(const DetailsView& details, float left, float right, float y, float s, IDWriteFactory* factory,
                    IDWriteTextFormat* format, DetailsPaneLayout& out) {
    float x = left;
    for (const TagChip& tag : details.tags) {
        const float name = (factory && format) ? MeasureTextWidthCached(factory, format, tag.name) : 0.0f;
        const float w = std::min(name, 72.0f * s) + 24.0f * s;
        // A chip that would pass the right edge starts a new line, unless it is the first of its line.
        if (x > left && x + w > right) {
            x = left;
            y += 28.0f * s;
        }
        out.tag_chips.push_back(Rect(x, y, x + w, y + 22.0f * s));
        out.tag_chip_indexes.push_back(tag.tag_index);
        x += w + 8.0f * s;
    }
    if (!details.tags.empty()) y += 22.0f * s;
    return y + 8.0f * s;
}

}  // namespace

float DetailsPreviewHeight(const DetailsView& details, const D2D1_RECT_F& pane, float s) {
    if (!details.preview_shown) return 0.0f;
    const float width = pane.right - pane.left;
    const float height = pane.bottom - pane.top;
    const float base = std::clamp((width - 48.0f * s) * 10.0f / 16.0f, 160.0f * s, 360.0f * s);
    const float room = std::max(height - 40.0f * s, 1.0f);
    const float low = std::min(base, room);
    return low + (room - low) * std::clamp(details.preview_expansion, 0.0f, 1.0f);
}

void LayoutDetailsPane(const D2D1_RECT_F& pane, float s, const DetailsView& details, IDWriteFactory* factory,
                       IDWriteTextFormat* format, float previewHeight, DetailsPaneLayout& out) {
    out = DetailsPaneLayout{};
    if (!details.has_selection) return;

    const float left = pane.left + 12.0f * s;
    const float right = pane.right - 12.0f * s;
    const float inner = (pane.right - pane.left) - 24.0f * s;

    out.preview_box = Rect(left, pane.top + 12.0f * s, right, pane.top + 12.0f * s + previewHeight);
    const float under = out.preview_box.bottom;
    if (details.preview_shown) out.collapse_bar = Rect(left, under, right, std::min(under + 28.0f * s, pane.bottom));

    // Details collapsed under a shown preview: the preview fills the pane and nothing else is placed.
    if (details.details_collapsed && details.preview_shown) {
        out.content_height = (pane.bottom - pane.top) / s;
        return;
    }

    const float scroll = details.details_scroll * s;
    float y = under + 32.0f * s - scroll;
    const bool one = details.selected_count <= 1;
    if (one) {
        out.rename_button = Rect(right - 22.0f * s, y, right, y + 22.0f * s);
        out.favorite_button = Rect(right - 48.0f * s, y, right - 26.0f * s, y + 22.0f * s);
        out.preview_toggle = Rect(right - 74.0f * s, y, right - 52.0f * s, y + 22.0f * s);
    }
    y += 46.0f * s;
    if (one) {
        PlaceActionRow(left, y, inner, s, factory, format, out);
        y += 52.0f * s;
    } else {
        y += 64.0f * s;
    }

    for (const int32_t kind : kDetailsSectionOrder) {
        y += 8.0f * s;
        out.section_headers.push_back(Rect(left, y, left + inner, y + 28.0f * s));
        out.section_kinds.push_back(kind);
        y += 28.0f * s;
        if ((details.collapsed_sections >> kind) & 1) {
            y += 6.0f * s;
            continue;
        }
        switch (kind) {
            case 0: {
                // The general lines: the properties and seven more, one fewer for a file.
                const int32_t lines = static_cast<int32_t>(details.properties.size()) + 7 - (details.is_directory ? 0 : 1);
                y += static_cast<float>(lines) * 18.0f * s + 8.0f * s;
                break;
            }
            case 1: {
                const float f = (inner - 80.0f * s) / 2.0f;
                out.read_only_toggle = Rect(left, y, left + f, y + 24.0f * s);
                out.hidden_toggle = Rect(left + f + 8.0f * s, y, left + 2.0f * f + 8.0f * s, y + 24.0f * s);
                out.system_attribute_button = Rect(left + inner - 64.0f * s, y, left + inner, y + 24.0f * s);
                y += 32.0f * s;
                break;
            }
            case 2:
                out.add_tag_button = Rect(left, y, left + inner, y + 26.0f * s);
                y = PlaceTagChips(details, left, right, y + 32.0f * s, s, factory, format, out);
                break;
            case 3:
                out.system_properties_link = Rect(left + inner - 48.0f * s, y, left + inner, y + 18.0f * s);
                y += 44.0f * s;
                break;
            default:
                y += 62.0f * s;
                break;
        }
    }
    out.content_height = (y + scroll - pane.top) / s;
}

}  // namespace quorl::ui
