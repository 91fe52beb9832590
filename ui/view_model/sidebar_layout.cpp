// The sidebar laid out for a rectangle: its sections and rows, its collapse to the rail, the tray
// block with its buttons, and the scroll bar with the extent of what scrolls. The renderer draws this
// layout and the hit tests test points against it, so what is drawn is what is hit.

#include "ui/view_model/sidebar_layout.h"

#include <algorithm>
#include <limits>

#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Turns a WindowViewModel and a rectangle into a flat list of elements by walking a running y down
// the sections. LayoutSidebar picks the rail or the expanded column by width; both skip the same
// sections and add the tray after the rows. The expanded column, the tray block and the scroll bar
// share TrayArea, ExpandedRowHeight and the same gaps, but SidebarScrollStateOf sums the content
// height separately. A changed height or gap must therefore be changed in both places, or the
// scroll range no longer fits the rows.
constexpr uint32_t Kind(SidebarElementKind kind) { return static_cast<uint32_t>(kind); }

// A section that takes no room: hidden by the user, or with neither rows nor an add action.
bool Skipped(const SidebarSection& section) {
    return section.hidden || (section.entries.empty() && section.action_kind == 0);
}

// Tests `large` before `compact`, in the same order as ExpandedRowHeight, so a row with both flags
// gets a drive row's kind together with its height.
uint32_t RowKind(const SidebarEntry& row) {
    if (row.large) return Kind(SidebarElementKind::kDriveRow);
    if (row.compact) return Kind(SidebarElementKind::kTagRow);
    return Kind(SidebarElementKind::kRow);
}

float ExpandedRowHeight(const SidebarEntry& row, float s) {
    if (row.large) return 48.0f * s;
    if (row.compact) return 26.0f * s;
    return 32.0f * s;
}

SidebarElement Element(SidebarElementKind kind, D2D1_RECT_F rect, int32_t section, int32_t row, int32_t ordinal,
                       int32_t value = -1) {
    SidebarElement element;
    element.kind = Kind(kind);
    element.rect = rect;
    element.section = section;
    element.row = row;
    element.ordinal = ordinal;
    element.value = value;
    return element;
}

// The rail ignores the scroll offset and fills from the top until the next item would cross
// `limit`, which leaves 44 DIP for the tray unless it is hidden.
void LayoutRail(const WindowViewModel& vm, const D2D1_RECT_F& rect, float s, std::vector<SidebarElement>& out) {
    const float reserve = vm.tray.hidden ? 0.0f : 44.0f * s;
    const float left = rect.left + 4.0f * s;
    const float right = rect.right - 4.0f * s;
    const float limit = rect.bottom - reserve;
    float y = rect.top;
    int32_t ordinal = 0;
    const auto& sections = vm.sidebar_sections;
    for (size_t si = 0; si < sections.size(); ++si) {
        const SidebarSection& section = sections[si];
        if (Skipped(section)) continue;
        const int32_t sectionIndex = static_cast<int32_t>(si);
        if (!section.title.empty()) {
            if (y + 38.0f * s > limit) break;
            out.push_back(Element(SidebarElementKind::kSectionIcon, D2D1_RECT_F{left, y, right, y + 38.0f * s},
                                  sectionIndex, -1, ordinal++));
            y += 38.0f * s;
            // Only a titled section can be collapsed; without a title its rows are laid out
            // whatever the flag says, as in the expanded layout.
            if (section.collapsed) continue;
        }
        for (size_t ri = 0; ri < section.entries.size(); ++ri) {
            const SidebarEntry& row = section.entries[ri];
            if (row.rail_hidden) continue;
            const float h = (row.compact ? 32.0f : 38.0f) * s;
            if (y + h > limit) {
                if (row.compact) {
                    // Counts from the row that did not fit. With 10 tags and `ri` at 6, 4 remain;
                    // if tag 5 gives up its place to the marker, the value becomes 5.
                    const int32_t remaining = static_cast<int32_t>(section.entries.size() - ri);
                    SidebarElement* last = out.empty() ? nullptr : &out.back();
                    if (last && last->kind == Kind(SidebarElementKind::kTagRow) && last->section == sectionIndex) {
                        // The last tag that fitted makes room for the marker that counts it too.
                        last->kind = Kind(SidebarElementKind::kOverflow);
                        last->value = remaining + 1;
                    } else if (y + 26.0f * s <= limit) {
                        // Reached when no tag of this section is the last element, for instance
                        // right after its icon. The marker needs 26 DIP, so it can still fit where
                        // a 32 DIP tag did not.
                        out.push_back(Element(SidebarElementKind::kOverflow, D2D1_RECT_F{left, y, right, y + 26.0f * s},
                                              sectionIndex, -1, -1, remaining));
                    }
                }
                // Leaves this section only; a later section is still tried at the same y.
                break;
            }
            SidebarElement element =
                Element(SidebarElementKind::kRow, D2D1_RECT_F{left, y, right, y + h}, sectionIndex,
                        static_cast<int32_t>(ri), ordinal++);
            element.kind = RowKind(row);
            out.push_back(element);
            y += h;
        }
    }
    if (!vm.tray.hidden) {
        out.push_back(Element(SidebarElementKind::kTray,
                              D2D1_RECT_F{left, rect.bottom - 44.0f * s, right, rect.bottom - 4.0f * s}, -1, -1, -1));
    }
}

// The block gets its wanted height up to 52% of the sidebar's height, with that cap never below
// 120 DIP. At scale 1 a sidebar 600 high allows 312, and one 200 high allows 120 rather than 104.
// A hidden tray yields 0.
float TrayArea(const WindowViewModel& vm, const D2D1_RECT_F& rect, float s) {
    return std::min(std::max(120.0f * s, 0.52f * (rect.bottom - rect.top)), vm.TrayBlockHeight(s));
}

void LayoutExpanded(const WindowViewModel& vm, const D2D1_RECT_F& rect, float s, std::vector<SidebarElement>& out,
                    std::vector<SidebarSectionExtent>* extents) {
    const float top = rect.top;
    const float trayTop = rect.bottom - 8.0f * s - TrayArea(vm, rect, s);
    const float contentBottom = trayTop - 8.0f * s;
    const float xl = rect.left + 8.0f * s;
    const float xr = rect.right - 8.0f * s;
    float y = top + 8.0f * s - std::max(0.0f, vm.sidebar_scroll);
    int32_t ordinal = 0;
    // Tests the bottom edge alone: a row partly scrolled off the top is kept, while one that would
    // reach past the content's bottom is left out whole.
    const auto shown = [&](float bottom) { return bottom > top && bottom <= contentBottom; };
    const auto& sections = vm.sidebar_sections;
    for (size_t si = 0; si < sections.size(); ++si) {
        const SidebarSection& section = sections[si];
        if (Skipped(section)) continue;
        if (y >= contentBottom) break;
        const int32_t sectionIndex = static_cast<int32_t>(si);
        const float sectionTop = y;
        if (!section.title.empty()) {
            const D2D1_RECT_F header{xl, y, xr, y + 36.0f * s};
            if (shown(header.bottom)) out.push_back(Element(SidebarElementKind::kSectionHeader, header, sectionIndex, -1, -1));
            y += 40.0f * s;
            if (section.collapsed) {
                if (section.grouped) y += 8.0f * s;
                // The extent reaches 14 DIP past the header, but y does not advance by them, so it
                // overlaps the start of the next section.
                if (extents) extents->push_back(SidebarSectionExtent{sectionIndex, sectionTop, std::min(contentBottom, y + 14.0f * s)});
                continue;
            }
        }
        for (size_t ri = 0; ri < section.entries.size(); ++ri) {
            const SidebarEntry& row = section.entries[ri];
            const float h = ExpandedRowHeight(row, s);
            const bool dragged = vm.sidebar_drag_section == sectionIndex &&
                                 vm.sidebar_drag_position == static_cast<int32_t>(ri);
            if (dragged) {
                // The dragged row keeps its place open; its ghost follows the pointer below.
                y += 2.0f * s + h;
                // Skips the ordinal as well: the dragged row gets the number after all the other
                // rows when its ghost is added.
                continue;
            }
            if (y >= contentBottom) break;
            float rowTop = y;
            // 28 DIP is one tag row of 26 plus the gap of 2, so a slide of -1 draws the row one
            // place higher. y stays as it was, and the rows below do not move with it.
            if (row.compact && row.slide_offset != 0.0f) rowTop = y + 28.0f * s * row.slide_offset;
            const D2D1_RECT_F box{xl + static_cast<float>(row.indent_level) * 16.0f * s, rowTop, xr, rowTop + h};
            // The ordinal is taken before the visibility test, so rows scrolled off the top still
            // count and a row keeps its number while the list scrolls.
            SidebarElement element = Element(SidebarElementKind::kRow, box, sectionIndex, static_cast<int32_t>(ri), ordinal++);
            element.kind = RowKind(row);
            if (shown(box.bottom)) out.push_back(element);
            y += 2.0f * s + h;
        }
        y += 14.0f * s;
        if (section.grouped) y += 8.0f * s;
        if (extents) extents->push_back(SidebarSectionExtent{sectionIndex, sectionTop, std::min(contentBottom, y)});
    }

    const int32_t dragSection = vm.sidebar_drag_section;
    if (dragSection >= 0 && static_cast<size_t>(dragSection) < sections.size() && vm.sidebar_drag_position >= 0 &&
        static_cast<size_t>(vm.sidebar_drag_position) < sections[dragSection].entries.size()) {
        float minTop = std::numeric_limits<float>::max();
        float maxBottom = std::numeric_limits<float>::lowest();
        for (const SidebarElement& element : out) {
            if (element.kind != Kind(SidebarElementKind::kTagRow) || element.section != dragSection) continue;
            const float slide = sections[dragSection].entries[static_cast<size_t>(element.row)].slide_offset;
            // Takes the slide back out, so that the limits for the ghost stay still while the rows
            // move.
            const float restingTop = element.rect.top - 28.0f * s * slide;
            minTop = std::min(minTop, restingTop);
            maxBottom = std::max(maxBottom, restingTop + (element.rect.bottom - element.rect.top));
        }
        float p = vm.sidebar_drag_offset;
        // `p` is the ghost's centre and 15 is half its height plus the gap, so it can go one place
        // beyond the other laid-out tags. With the first tag dragged from 100 and the next at 128,
        // p stops at 113 and the ghost covers 100 to 126, its own place. Without other tags the
        // limits are still reversed, which std::clamp does not allow, hence the test.
        if (minTop <= maxBottom) p = std::clamp(p, minTop - 15.0f * s, maxBottom + 15.0f * s);
        out.push_back(Element(SidebarElementKind::kTagRow, D2D1_RECT_F{xl, p - 13.0f * s, xr, p + 13.0f * s}, dragSection,
                              vm.sidebar_drag_position, ordinal));
    }

    if (vm.tray.hidden) return;
    out.push_back(Element(SidebarElementKind::kTray, D2D1_RECT_F{xl, trayTop, xr, rect.bottom - 8.0f * s}, -1, -1, -1));
    if (vm.tray.item_count < 1) return;
    const float r = xr - 10.0f * s;
    if (vm.tray.transfers_available) {
        out.push_back(Element(SidebarElementKind::kTrayTransfer,
                              D2D1_RECT_F{r - 72.0f * s, trayTop + 6.0f * s, r, trayTop + 28.0f * s}, -1, -1, -1,
                              vm.tray.group_count - 1));
    }
    // Measured up from the block's bottom, past the same 30 and 28 DIP rows that TrayBlockHeight
    // adds. With both rows and a block ending at 592, b is 526 and the button spans 504 to 526 at
    // scale 1.
    const float b = rect.bottom - 8.0f * s - (vm.tray.destinations.empty() ? 0.0f : 30.0f * s) -
                    (vm.tray.missing_count >= 1 ? 28.0f * s : 0.0f) - 8.0f * s;
    out.push_back(Element(SidebarElementKind::kTrayClear, D2D1_RECT_F{r - 72.0f * s, b - 22.0f * s, r, b}, -1, -1, -1));
}

}  // namespace

// An icon size of 48 gives c = 50 and a height of 164 DIP. An open comparison needs 98 DIP where
// the card rule gives 92, so it adds 6; from c = 56 on it adds nothing. The destination and
// missing rows then bring 170 to 228.
float WindowViewModel::TrayBlockHeight(float s) const {
    if (tray.hidden) return 0.0f;
    if (tray.group_count <= 0) return 112.0f * s;
    const float c = std::clamp(tray.icon_size + 2.0f, 40.0f, 66.0f);
    const float extra = tray.compare_open ? std::max(0.0f, 98.0f - (c + 42.0f)) : 0.0f;
    float height = c + 114.0f + extra;
    if (tray.item_count >= 1 && !tray.destinations.empty()) height += 30.0f;
    if (tray.item_count >= 1 && tray.missing_count >= 1) height += 28.0f;
    return height * s;
}

// `out` is cleared first, but `extents` is only appended to, and the rail leaves it untouched; a
// caller that reuses the vector must empty it.
void WindowViewModel::LayoutSidebar(const D2D1_RECT_F& rect, float s, std::vector<SidebarElement>& out,
                                    std::vector<SidebarSectionExtent>* extents) const {
    out.clear();
    if (rect.right - rect.left <= 60.0f * s) {
        LayoutRail(*this, rect, s, out);
    } else {
        LayoutExpanded(*this, rect, s, out, extents);
    }
}

SidebarScrollState SidebarScrollStateOf(const WindowViewModel& vm, const D2D1_RECT_F& rect, float s) {
    SidebarScrollState state;
    // Same bottom as the expanded content, kept from rising above the top so that the viewport
    // cannot be negative in a short sidebar.
    const float trackBottom = std::max(rect.top, rect.bottom - TrayArea(vm, rect, s) - 16.0f * s);
    state.track = D2D1_RECT_F{rect.right - 12.0f * s, rect.top, rect.right - 2.0f * s, trackBottom};
    state.viewport = trackBottom - rect.top;
    // Repeats the steps of LayoutExpanded without its cut-offs. One titled, ungrouped section with
    // two plain rows gives 8 + 40 + 2 * 34 + 14 + 8 = 138 DIP.
    float content = 8.0f * s;
    for (const SidebarSection& section : vm.sidebar_sections) {
        if (Skipped(section)) continue;
        if (!section.title.empty()) content += 40.0f * s;
        if (section.title.empty() || !section.collapsed) {
            for (const SidebarEntry& row : section.entries) content += 2.0f * s + ExpandedRowHeight(row, s);
            content += 14.0f * s;
        }
        if (section.grouped) content += 8.0f * s;
    }
    state.content = content + 8.0f * s;
    // Limits the offset for the bar only and leaves the view model's value alone. Content of 138
    // in a viewport of 100 allows at most 38; content that fits gives 0.
    state.offset = std::min(std::max(vm.sidebar_scroll, 0.0f), std::max(0.0f, state.content - state.viewport));
    state.hover_progress = vm.sidebar_scrollbar_anim_a;
    state.opacity = vm.sidebar_scrollbar_anim_b;
    state.enabled = rect.right - rect.left > 60.0f * s;
    return state;
}

}  // namespace quorl::ui
