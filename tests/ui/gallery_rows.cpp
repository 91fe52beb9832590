// Gallery pages of the row, menu and card drawers: every state side by side, so a change to a drawer
// can be judged by eye in both themes and at every scale.

#include "tests/ui/gallery_rows.h"

#include "ui/fluent/painter.h"
#include "ui/graphics/theme.h"

#include <algorithm>
#include <array>
#include <functional>

namespace quorl::test::gallery {
namespace {

using namespace ui::fluent;

// Paints sample pages for the row, menu, card and swatch drawers by filling a spec, or direct
// arguments, for each state and handing it to the painter. A caller takes the table from
// RowGallerySections and calls a page function with a painter and an area. Most pages let Grid
// place their cells, while the icon buttons, menu, swatches and layout glyphs step along the area
// themselves. Positions are multiplied by the painter's scale, so that must be set before a page
// is drawn. A page that runs out of room stops early without reporting it, so the heights in the
// table must keep up with the cell counts.
constexpr wchar_t kFolder[] = L"\uE8B7";
constexpr wchar_t kAdd[] = L"\uE710";
constexpr wchar_t kSettings[] = L"\uE713";

// Splits the area into `columns` columns of cells `cellHeight` DIPs (scaled) high with a small gap, and
// calls `draw` for cell 0, 1, ... until `count` cells are drawn or the area is full.
void Grid(Painter& painter, const D2D1_RECT_F& area, int columns, float cellHeight, int count,
          const std::function<void(int, const D2D1_RECT_F&)>& draw) {
    // The gap is scaled like the cells, so the proportions of a page hold at every scale. The
    // table's heights count on this value of 8.
    const float s = painter.scale;
    const float gap = 8 * s;
    // There is one gap fewer than there are columns. At scale 1, an area 424 wide with 4 columns
    // gives (424 - 24) / 4 = 100 per cell.
    const float width = (area.right - area.left - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float height = cellHeight * s;
    // Written as negated comparisons so that a NaN size is refused too, along with an area too
    // narrow for its gaps.
    if (!(width > 0) || !(height > 0)) return;
    for (int i = 0; i < count; ++i) {
        // Cells fill row by row. With 4 columns, cell 5 lands in row 1, column 1.
        const int row = i / columns;
        const int column = i % columns;
        const float left = area.left + static_cast<float>(column) * (width + gap);
        const float top = area.top + static_cast<float>(row) * (height + gap);
        // Tops never decrease as i grows, so once one cell does not fit, no later one can and the
        // loop may end. A cell is drawn whole or not at all.
        if (top + height > area.bottom) return;
        draw(i, D2D1_RECT_F{left, top, left + width, top + height});
    }
}

// The common states of a row as flag sets, in gallery order.
struct RowState {
    // The entries below are filled by position and all five fields are bool, so reordering these
    // compiles but silently changes which state each entry shows.
    bool enabled, hover, pressed, selected, focused;
};
// The list, drive and place pages index this table. The disabled entry also sets hover, so the
// pages show what a drawer does when both are asked for.
constexpr RowState kRowStates[] = {
    {true, false, false, false, false},  // rest
    {true, true, false, false, false},   // hover
    {true, true, true, false, false},    // pressed
    {true, false, false, true, false},   // selected
    {true, false, false, true, true},    // selected and focused
    {false, true, false, false, false},  // disabled
};
// Drives the cell counts of three pages. Adding a state also means a new entry in the drive page's
// usages and a check of the section heights at the end.
constexpr int kRowStateCount = static_cast<int>(std::size(kRowStates));

}  // namespace

void DrawListItems(Painter& painter, const D2D1_RECT_F& area) {
    // Each state once as a normal item, once compact, once square and once as a bare icon.
    Grid(painter, area, 4, 36, kRowStateCount * 4, [&](int i, const D2D1_RECT_F& cell) {
        // The 4 here, in i % 4 and in the column count belong together: they give each state a row
        // and each variant a column. Cell 13 is state 3 (selected) in variant 1 (compact).
        const RowState& state = kRowStates[i / 4];
        ListItemSpec spec;
        spec.rect = cell;
        spec.enabled = state.enabled;
        spec.hover = state.hover;
        spec.pressed = state.pressed;
        spec.selected = state.selected;
        spec.focused = state.focused;
        switch (i % 4) {
            case 0: spec.text = L"Documents"; spec.icon = kFolder; break;
            // Only the compact variant sets current, and it follows selected, so it is on in the
            // two selected rows.
            case 1: spec.text = L"Compact"; spec.compact = true; spec.current = state.selected; break;
            case 2: spec.text = L"Square corners"; spec.style = 2; break;
            default: spec.icon = kSettings; break;
        }
        painter.DrawListItem(spec);
    });
}

void DrawIconButtons(Painter& painter, const D2D1_RECT_F& area) {
    struct State {
        bool enabled, hover, checked, focused;
    };
    // Entries are enabled, hover, checked, focused. The last one is disabled while hovered and
    // checked.
    constexpr State states[] = {{true, false, false, false}, {true, true, false, false}, {true, false, true, false},
                                {true, true, true, false},    {true, false, false, true}, {false, true, true, false}};
    const float side = 32 * painter.scale;
    for (std::size_t i = 0; i < std::size(states); ++i) {
        // Buttons have a fixed size instead of sharing the width as Grid cells do. At scale 1 they
        // start 40 apart, so all six need 5 * 40 + 32 = 232.
        const float left = area.left + static_cast<float>(i) * (side + 8 * painter.scale);
        if (left + side > area.right) break;
        IconButtonSpec spec;
        // Only the width decides whether a button is dropped; a short area cuts its height
        // instead.
        spec.rect = D2D1_RECT_F{left, area.top, left + side, std::min(area.top + side, area.bottom)};
        spec.icon = i % 2 ? kAdd : kFolder;
        spec.enabled = states[i].enabled;
        spec.hover = states[i].hover;
        spec.checked = states[i].checked;
        spec.focused = states[i].focused;
        painter.DrawIconButton(spec);
    }
}

void DrawDriveRows(Painter& painter, const D2D1_RECT_F& area) {
    // One entry per row state, read with the same index, so it must be at least as long as
    // kRowStates. The values run from an empty bar to a nearly full one.
    constexpr float usages[] = {0.2f, 0.5f, 0.75f, 0.95f, 0.4f, 0.0f};
    // The one cell beyond the row states shows the drop target with its own bar colour.
    Grid(painter, area, 3, 44, kRowStateCount + 1, [&](int i, const D2D1_RECT_F& cell) {
        DriveRowSpec spec;
        spec.rect = cell;
        spec.label = L"Local Disk (C:)";
        spec.detail = L"120 GB free";
        spec.icon = kFolder;
        if (i < kRowStateCount) {
            const RowState& state = kRowStates[i];
            spec.enabled = state.enabled;
            spec.hover = state.hover;
            spec.pressed = state.pressed;
            spec.selected = state.selected;
            spec.focused = state.focused;
            spec.usage = usages[i];
        } else {
            spec.dropTarget = true;
            spec.usage = 0.6f;
            spec.barColour = D2D1_COLOR_F{0.2f, 0.7f, 0.4f, 1};
        }
        painter.DrawDriveRow(spec);
    });
}

void DrawPlaceRows(Painter& painter, const D2D1_RECT_F& area) {
    Grid(painter, area, 3, 32, kRowStateCount + 6, [&](int i, const D2D1_RECT_F& cell) {
        PlaceRowSpec spec;
        spec.rect = cell;
        spec.label = L"Pictures";
        spec.icon = kFolder;
        if (i < kRowStateCount) {
            const RowState& state = kRowStates[i];
            spec.enabled = state.enabled;
            spec.hover = state.hover;
            spec.pressed = state.pressed;
            spec.selected = state.selected;
            // Gives counts 0, 4, 8 and so on up to 20, so the first cell shows how a zero count is
            // handled.
            spec.count = i * 4;
            return painter.DrawPlaceRow(spec);
        }
        // The cells after the row states each show one extra feature at rest. The 6 added to the
        // count above must match the number of cases here, default included.
        switch (i - kRowStateCount) {
            case 0: spec.count = 150; break;
            case 1: spec.detail = L"D:\\Photos"; break;
            case 2: spec.badge = L"New"; break;
            case 3:
                spec.badge = L"Work";
                spec.compactBadge = true;
                spec.badgeColour = D2D1_COLOR_F{0.85f, 0.3f, 0.2f, 1};
                break;
            case 4:
                spec.colourDotIcon = true;
                spec.dotColour = D2D1_COLOR_F{0.9f, 0.6f, 0.1f, 1};
                spec.leadingDot = true;
                break;
            default:
                spec.dropTarget = true;
                spec.showCount = true;
                break;
        }
        painter.DrawPlaceRow(spec);
    });
}

void DrawSectionHeaders(Painter& painter, const D2D1_RECT_F& area) {
    // Two rows of three: the first has icons, the second none. Cell 4 is hovered and pressed while
    // expanded, and cell 5 is disabled and collapsed.
    Grid(painter, area, 3, 28, 6, [&](int i, const D2D1_RECT_F& cell) {
        SectionHeaderSpec spec;
        spec.rect = cell;
        spec.label = L"Places";
        spec.icon = i < 3 ? kFolder : L"";
        spec.expanded = i % 2 == 0;
        spec.hover = i == 1 || i == 4;
        spec.pressed = i == 4;
        spec.enabled = i != 5;
        painter.DrawSectionHeader(spec);
    });
}

void DrawNoticeCards(Painter& painter, const D2D1_RECT_F& area) {
    // Card 0 is plain, card 1 is highlighted with a pill, and card 2 has a title that competes
    // with the count for room.
    Grid(painter, area, 3, 110, 3, [&](int i, const D2D1_RECT_F& cell) {
        NoticeCardSpec spec;
        spec.rect = cell;
        spec.title = i == 2 ? L"A title long enough to push its count out of the card" : L"Indexing files";
        spec.body = L"Searches find your files faster once the index is built; this takes a few minutes.";
        spec.pill = i == 1 ? L"Resume" : L"";
        spec.pillAccentLight = i == 1;
        spec.count = 128;
        spec.highlighted = i == 1;
        painter.DrawNoticeCard(spec);
    });
}

void DrawMenuItems(Painter& painter, const D2D1_RECT_F& area) {
    const float s = painter.scale;
    const float itemHeight = 32 * s;
    // Sizes both the frame and the loop, and must match the cases of the switch; any further item
    // would repeat the default one.
    constexpr int kItems = 12;
    // The extra 8 is a margin of 4 above the first item and 4 below the last. At scale 1 the full
    // frame is 12 * 32 + 8 = 392 high.
    const D2D1_RECT_F frame{area.left, area.top, std::min(area.right, area.left + 320 * s),
                            std::min(area.bottom, area.top + itemHeight * kItems + 8 * s)};
    // Must come before the items, which are painted on top of it.
    painter.DrawMenuBackground(frame, false);
    for (int i = 0; i < kItems; ++i) {
        MenuItemSpec spec;
        spec.rect = D2D1_RECT_F{frame.left, frame.top + 4 * s + itemHeight * static_cast<float>(i), frame.right,
                                frame.top + 4 * s + itemHeight * static_cast<float>(i + 1)};
        // The frame may have been cut to the area. At scale 1 and a height of 200, item 5 ends at
        // 196 and is drawn, while item 6 would end at 228 and stops the loop.
        if (spec.rect.bottom > frame.bottom) break;
        // Set ahead of the switch so that a case can clear it, as the toggle item does.
        spec.icon = kFolder;
        switch (i) {
            case 0: spec.label = L"Open"; spec.shortcut = L"Enter"; break;
            case 1: spec.label = L"Copy"; spec.shortcut = L"Ctrl+C"; spec.hover = true; break;
            case 2: spec.label = L"Paste"; spec.shortcut = L"Ctrl+V"; spec.pressed = true; spec.hover = true; break;
            case 3: spec.label = L"Rename"; spec.keyboardHot = true; spec.separatorBelow = true; break;
            case 4: spec.label = L"Delete"; spec.enabled = false; spec.shortcut = L"Del"; break;
            case 5: spec.label = L"Open with"; spec.submenu = true; break;
            case 6: spec.label = L"Show hidden files"; spec.icon = L""; spec.toggle = true; spec.checked = true; break;
            case 7: spec.label = L"Sort by"; spec.shortcut = L"Name"; spec.shortcutAtColumn = true; spec.shortcutColumn = 100 * s; break;
            case 8: spec.label = L"Details"; spec.checkColumn = true; spec.showCheckDot = true; break;
            case 9: spec.label = L"Accent"; spec.swatch = true; spec.checked = true; spec.swatchColour = D2D1_COLOR_F{0.9f, 0.3f, 0.5f, 1}; break;
            case 10: spec.label = L"Two panes"; spec.layoutGlyph = 2; spec.badge = L"Beta"; break;
            default: spec.label = L"Secondary, small icon"; spec.secondary = true; spec.iconScale = 0.7f; break;
        }
        painter.DrawMenuItem(spec);
    }
}

void DrawTagChips(Painter& painter, const D2D1_RECT_F& area) {
    // Paired by index with the names below, so both arrays need the same length and order, and the
    // 6 in i % 6 must follow it.
    constexpr D2D1_COLOR_F colours[] = {{0.85f, 0.2f, 0.2f, 1}, {0.95f, 0.6f, 0.1f, 1}, {0.2f, 0.7f, 0.3f, 1},
                                        {0.2f, 0.4f, 0.9f, 1},   {0.6f, 0.3f, 0.8f, 1},  {0, 0, 0, 0}};
    constexpr const wchar_t* names[] = {L"Red", L"Orange", L"Green", L"Blue", L"Purple", L"Accent"};
    Grid(painter, area, 6, 22, 12, [&](int i, const D2D1_RECT_F& cell) {
        TagChipSpec spec;
        // Caps a chip at 80 DIPs, so in a wide area it keeps to the left of its cell instead of
        // stretching.
        spec.rect = D2D1_RECT_F{cell.left, cell.top, std::min(cell.right, cell.left + 80 * painter.scale), cell.bottom};
        spec.text = names[i % 6];
        spec.colour = colours[i % 6];
        // Six columns and twelve cells put each outlined chip directly below the filled one of the
        // same colour.
        spec.outlined = i >= 6;
        painter.DrawTagChip(spec);
    });
}

void DrawSwatches(Painter& painter, const D2D1_RECT_F& area) {
    const float s = painter.scale;
    constexpr D2D1_COLOR_F colours[] = {{0.0f, 0.47f, 0.83f, 1}, {0.85f, 0.2f, 0.2f, 1}, {0.2f, 0.7f, 0.3f, 1},
                                        {0.6f, 0.3f, 0.8f, 1}};
    const float cy = area.top + 16 * s;
    for (int i = 0; i < 8; ++i) {
        // Centres stand 36 DIPs apart, the first 20 in. The last is at 20 + 7 * 36 = 272, so with
        // the 16 kept free beside it the page needs 288 DIPs of width.
        const D2D1_POINT_2F centre{area.left + 20 * s + static_cast<float>(i) * 36 * s, cy};
        if (centre.x + 16 * s > area.right) break;
        // Four colours serve eight samples, so samples 4 to 7 reuse them in the same order.
        const D2D1_COLOR_F& colour = colours[i % 4];
        switch (i) {
            // The sizes given here are not multiplied by the scale, unlike the centre.
            case 0: painter.DrawColorDot(centre, 5, colour); break;
            case 1: painter.DrawColorDot(centre, 3, colour); break;
            case 2: painter.DrawColorSwatch(centre, 10, colour, false, false, false); break;
            case 3: painter.DrawColorSwatch(centre, 10, colour, true, false, false); break;
            case 4: painter.DrawColorSwatch(centre, 10, colour, false, true, false); break;
            case 5: painter.DrawColorSwatch(centre, 10, colour, true, false, true); break;
            case 6: painter.DrawColorSwatch(centre, 10, colour, false, true, true); break;
            default: painter.DrawColorSwatch(centre, 5, colour, true, false, false); break;
        }
    }
}

void DrawLayoutGlyphs(Painter& painter, const D2D1_RECT_F& area) {
    const float s = painter.scale;
    // The painter's theme pointer may be null, in which case the glyphs are drawn in black.
    const D2D1_COLOR_F colour = painter.theme ? painter.theme->text : D2D1_COLOR_F{0, 0, 0, 1};
    // Layout numbers start at 1, so the position uses layout - 1. Five glyphs of 24 at a step of
    // 32 need 152 DIPs of width.
    for (int layout = 1; layout <= 5; ++layout) {
        const float left = area.left + static_cast<float>(layout - 1) * 32 * s;
        if (left + 24 * s > area.right) break;
        painter.DrawLayoutGlyph(D2D1_RECT_F{left, area.top, left + 24 * s, area.top + 24 * s}, layout, colour);
    }
}

std::span<const RowGallerySection> RowGallerySections() {
    // Static, so the returned span stays valid after the call. The last number is the page's
    // unscaled height, for Grid pages the rows times cell height plus gap: list items have 6 rows
    // of 36 + 8 = 44. If a page gains a row and its number stays, Grid leaves the last row out.
    static constexpr RowGallerySection kSections[] = {
        {L"List items", &DrawListItems, 6 * 44},
        {L"Icon buttons", &DrawIconButtons, 40},
        {L"Drive rows", &DrawDriveRows, 3 * 52},
        {L"Place rows", &DrawPlaceRows, 4 * 40},
        {L"Section headers", &DrawSectionHeaders, 2 * 36},
        {L"Notice cards", &DrawNoticeCards, 118},
        {L"Menu items", &DrawMenuItems, 12 * 32 + 16},
        {L"Tag chips", &DrawTagChips, 2 * 30},
        {L"Colour dots and swatches", &DrawSwatches, 40},
        {L"Layout glyphs", &DrawLayoutGlyphs, 32},
    };
    return kSections;
}

}  // namespace quorl::test::gallery
