// The sidebar's hit test: its scroll bar, then the elements of its layout with the last drawn first,
// the parts of the tray block, and the section band under the background.

#include "ui/view_model/hit_test/sidebar_hit_test.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/graphics/text_formats.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/rect_contains.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

float Width(const D2D1_RECT_F& r) { return r.right - r.left; }

// Whether the view is one of the cards at rest in the stack; a card that is leaving is drawn but not
// tested.
bool Shown(const TrayCardView& view) { return !view.leaving; }

// Without a compositor, its text factory or its small format nothing can be measured, so a fixed
// 30 DIP stands in, 45 pixels at scale 1.5. The width feeds the footer layout and so can move the
// pager's buttons.
float CounterWidth(const MainRenderer& renderer, const std::wstring& text) {
    const Compositor* compositor = renderer.compositor;
    if (compositor == nullptr || !compositor->dwriteFactory || !compositor->smallFormat) return 30.0f * renderer.scale;
    return MeasureTextWidthCached(compositor->dwriteFactory.Get(), compositor->smallFormat.Get(), text);
}

HitResult Hit(ElementId element, int32_t index = -1, int32_t subIndex = -1) {
    HitResult hit;
    hit.element = element;
    hit.index = index;
    hit.sub_index = subIndex;
    return hit;
}

// The tray block in the expanded sidebar; None where nothing of it lies under the point.
HitResult HitTestTrayBlock(MainRenderer& renderer, const TrayView& tray, const D2D1_RECT_F& block, float x, float y) {
    const float s = renderer.scale;
    // With no card at rest the whole block answers None, the destinations included. An empty card
    // list takes this path too, because none_of is true for it.
    if (std::none_of(tray.cards.begin(), tray.cards.end(), Shown)) return HitResult{};

    for (size_t i = 0; i < tray.destinations.size(); ++i) {
        const D2D1_RECT_F button = TrayDestinationRect(block, tray, s, static_cast<int32_t>(i));
        if (RectContains(button, x, y)) {
            HitResult hit = Hit(ElementId::TrayDestination, static_cast<int32_t>(i));
            // The destination's path travels with the hit, beside its position in the list.
            hit.text = tray.destinations[i].path;
            return hit;
        }
    }
    for (int32_t button = 0; button < 2; ++button) {
        if (RectContains(TrayMissingButtonRect(block, tray, s, button), x, y)) {
            return Hit(ElementId::TrayMissingAction, button);
        }
    }

    const D2D1_RECT_F area = TrayCardArea(block, tray, s);
    // An open comparison counts as a single page however many items the tray holds; with 5 items
    // the footer is laid out for 1 page instead of 5.
    const int32_t pages = tray.compare_open ? 1 : tray.item_count;
    const TrayFooter pager =
        TrayFooterLayout(area, s, pages, CounterWidth(renderer, TrayCounterText(tray)), tray.compare_available);
    // TrayCompare uses its index to tell actions apart: 0 is this footer button, 1 and 2 come from
    // the cell of the open comparison below.
    if (tray.compare_available && RectContains(pager.compare, x, y)) return Hit(ElementId::TrayCompare, 0);
    if (pager.pager) {
        if (RectContains(pager.previous, x, y)) return Hit(ElementId::TrayPrevious);
        if (RectContains(pager.next, x, y)) return Hit(ElementId::TrayNext);
    }

    if (tray.compare_open) {
        const TrayCompareLayout compare = LayoutTrayCompare(area, tray.icon_size, s);
        // Of the comparison only this one cell takes a click, and only in two states: content
        // state 0 gives index 1, content state 3 with text verdict 1 gives index 2. Any other
        // combination ends in None, and the cards are not tested at all while the comparison is
        // open.
        if (RectContains(TrayCompareCellRect(compare, s, 4, 2), x, y)) {
            if (tray.compare.content_state == 0) return Hit(ElementId::TrayCompare, 1);
            if (tray.compare.content_state == 3 && tray.compare.text_verdict == 1) return Hit(ElementId::TrayCompare, 2);
        }
        return HitResult{};
    }

    const D2D1_RECT_F card = LayoutTrayCard(area, tray.icon_size, s);
    for (size_t i = 0; i < tray.cards.size(); ++i) {
        const TrayCardView& view = tray.cards[i];
        // The cards behind the front one only peek out; they take no clicks.
        if (!Shown(view) || view.depth > 0.5f) continue;
        const TrayCardPart part = HitTestTrayCard(card, view, tray.hover_amount, s, x, y);
        if (part == TrayCardPart::kNone) continue;
        const int32_t position = static_cast<int32_t>(i);
        // Removal names the card by group and item, while a plain card hit carries only its
        // position among the cards.
        if (part == TrayCardPart::kRemove) return Hit(ElementId::TrayCardRemove, view.group, view.item);
        // A mode hit needs a group; with a negative one the point falls through and counts as a
        // hit on the card itself.
        if (part == TrayCardPart::kMode && view.group >= 0) return Hit(ElementId::TrayCardMode, view.group, position);
        return Hit(ElementId::TrayCard, position);
    }
    return HitResult{};
}

// A section header of the expanded sidebar.
HitResult HitTestHeader(MainRenderer& renderer, const SidebarSection& section, int32_t position,
                        const D2D1_RECT_F& rect, float x, float y) {
    const float s = renderer.scale;
    HitResult hit;
    // These fields are filled before the parts are told apart, so the section button and the
    // header both carry them.
    hit.flags = section.action_kind;
    hit.index = position;
    hit.section = section.kind;
    hit.key = section.title;
    // Only x is compared because the caller has already found the point inside `rect`. The range
    // is half open: with the right edge at 240 and scale 1 it runs from 184 up to, but not
    // including, 212.
    if (HeaderButtonOffered(section) && x >= rect.right - 56.0f * s && x < rect.right - 28.0f * s) {
        hit.element = ElementId::SidebarSectionButton;
        return hit;
    }
    hit.element = ElementId::SidebarSectionHeader;
    // Sub-index 1 and the location are set only on the label itself; elsewhere on the header the
    // hit keeps -1, which is how the two are told apart.
    if (section.header_action &&
        RectContains(renderer.painter.LayoutLabelRow(rect, section.title, !section.glyph.empty()), x, y)) {
        hit.sub_index = 1;
        hit.text = section.header_location;
    }
    return hit;
}

}  // namespace

HitResult HitTestSidebar(MainRenderer& renderer, const WindowViewModel& vm, float width, float height, float x,
                         float y) {
    const float s = renderer.scale;
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    float largest = 0.0f;
    // The track is tested before the elements, so a row reaching under it does not take its
    // points.
    if (renderer.SidebarScrollbar(vm, width, height, track, thumb, largest) && RectContains(track, x, y)) {
        return Hit(ElementId::Scrollbar, -1, 2);
    }

    const D2D1_RECT_F rect = renderer.SidebarRect(width, height);
    // Up to 60 DIP wide, 90 pixels at scale 1.5, the sidebar counts as a rail, where the tray's
    // parts and the row buttons do not answer.
    const bool rail = Width(rect) <= 60.0f * s;
    std::vector<SidebarElement> elements;
    std::vector<SidebarSectionExtent> bands;
    vm.LayoutSidebar(rect, s, elements, &bands);
    const auto& sections = vm.sidebar_sections;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const SidebarElement& element = *it;
        if (!RectContains(element.rect, x, y)) continue;
        // The section number is checked before it indexes the list; an element that fails is
        // skipped with `continue`, so whatever lies beneath it can still answer.
        const bool inSection = element.section >= 0 && static_cast<size_t>(element.section) < sections.size();
        switch (static_cast<SidebarElementKind>(element.kind)) {
            case SidebarElementKind::kSectionHeader:
                if (!inSection) continue;
                return HitTestHeader(renderer, sections[static_cast<size_t>(element.section)], element.section,
                                     element.rect, x, y);
            case SidebarElementKind::kSectionIcon: {
                if (!inSection) continue;
                const SidebarSection& section = sections[static_cast<size_t>(element.section)];
                // The icon answers as its section's header but never with sub-index 1 or a
                // location, so it does not trigger the label's action.
                HitResult hit = Hit(ElementId::SidebarSectionHeader, element.section);
                hit.flags = section.action_kind;
                hit.section = section.kind;
                hit.key = section.title;
                return hit;
            }
            case SidebarElementKind::kOverflow:
                // The "+n" marker only counts what did not fit; the rows under it answer instead.
                continue;
            case SidebarElementKind::kTray:
                // This returns instead of continuing, so a point on the tray block never reaches
                // the background, even where no part of the block answers.
                if (rail) return HitResult{};
                return HitTestTrayBlock(renderer, vm.tray, element.rect, x, y);
            case SidebarElementKind::kTrayTransfer:
                return Hit(ElementId::TrayTransfer, element.value);
            case SidebarElementKind::kTrayClear:
                return Hit(ElementId::TrayClear);
            case SidebarElementKind::kRow:
            case SidebarElementKind::kDriveRow:
            case SidebarElementKind::kTagRow: {
                if (!inSection) continue;
                const SidebarSection& section = sections[static_cast<size_t>(element.section)];
                if (element.row < 0 || static_cast<size_t>(element.row) >= section.entries.size()) continue;
                const SidebarEntry& entry = section.entries[static_cast<size_t>(element.row)];
                // The index is the element's ordinal; the row's number within its section goes
                // into `item` further down.
                HitResult hit = Hit(ElementId::SidebarItem, element.ordinal);
                hit.text = entry.location;
                if (!rail) {
                    // The close button and the chevron return early, with the location and ordinal
                    // but without section, item and key, which only a hit on the row itself
                    // carries.
                    if (SidebarRowIsClosable(entry) && RectContains(SidebarCloseButtonRect(element.rect, s), x, y)) {
                        hit.element = ElementId::SidebarItemButton;
                        return hit;
                    }
                    if (entry.expandable && RectContains(SidebarChevronRect(element.rect, s), x, y)) {
                        hit.element = ElementId::SidebarItemEject;
                        return hit;
                    }
                }
                hit.section = section.kind;
                hit.item = element.row;
                hit.key = entry.label;
                return hit;
            }
        }
    }

    HitResult background = Hit(ElementId::SidebarBackground);
    for (const SidebarSectionExtent& band : bands) {
        // Bands are half open, so adjoining ones never share a point: with bands 100 to 200 and
        // 200 to 300, y = 200 belongs to the second. Outside them the background keeps index -1.
        if (y >= band.top && y < band.bottom && band.section >= 0 && static_cast<size_t>(band.section) < sections.size()) {
            background.index = band.section;
            background.section = sections[static_cast<size_t>(band.section)].kind;
            break;
        }
    }
    return background;
}

}  // namespace quorl::ui
