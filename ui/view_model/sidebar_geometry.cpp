// The sidebar's row queries and buttons, the staging-tray block's geometry with its card stack, and
// the sidebar's hit test. The layout itself is the one the renderer draws (WindowViewModel::
// LayoutSidebar), so that a point is tested against what the frame showed there.

#include "ui/view_model/sidebar_geometry.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <numbers>
#include <vector>

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/rect_contains.h"
#include "ui/renderer/tray_panel.h"
#include "ui/graphics/text_formats.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr uint32_t Kind(SidebarElementKind kind) { return static_cast<uint32_t>(kind); }

float Width(const D2D1_RECT_F& r) { return r.right - r.left; }

// The card size of the tray: the icon size setting plus 2, within 40..66 DIP.
float CardIconDip(float iconSizeDip) { return std::clamp(iconSizeDip + 2.0f, 40.0f, 66.0f); }

D2D1_RECT_F CentredSquare(const D2D1_RECT_F& row, float side, float rightInset) {
    const float mid = (row.top + row.bottom) / 2.0f;
    return D2D1_RECT_F{row.right - rightInset - side, mid - side / 2.0f, row.right - rightInset, mid + side / 2.0f};
}

// The depth tables of the card stack, by depth level 0 to 3.
constexpr float kLift[4] = {0.0f, 9.0f, 17.0f, 17.0f};
constexpr float kHoverLift[4] = {0.0f, 4.0f, 8.0f, 8.0f};
constexpr float kScale[4] = {1.0f, 0.94f, 0.88f, 0.88f};
constexpr float kHoverScale[4] = {0.0f, 0.01f, 0.02f, 0.02f};
constexpr float kShade[4] = {0.0f, 1.0f, 1.8f, 1.8f};

// Row vectors times matrices, as Direct2D composes them: `first` applies before `second`.
D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& first, const D2D1_MATRIX_3X2_F& second) {
    D2D1_MATRIX_3X2_F m;
    m._11 = first._11 * second._11 + first._12 * second._21;
    m._12 = first._11 * second._12 + first._12 * second._22;
    m._21 = first._21 * second._11 + first._22 * second._21;
    m._22 = first._21 * second._12 + first._22 * second._22;
    m._31 = first._31 * second._11 + first._32 * second._21 + second._31;
    m._32 = first._31 * second._12 + first._32 * second._22 + second._32;
    return m;
}

// Whether the view is one of the cards at rest in the stack; a card that is leaving is drawn but not
// tested.
bool Shown(const TrayCardView& view) { return !view.leaving; }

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
    if (std::none_of(tray.cards.begin(), tray.cards.end(), Shown)) return HitResult{};

    for (size_t i = 0; i < tray.destinations.size(); ++i) {
        const D2D1_RECT_F button = TrayDestinationRect(block, tray, s, static_cast<int32_t>(i));
        if (RectContains(button, x, y)) {
            HitResult hit = Hit(ElementId::TrayDestination, static_cast<int32_t>(i));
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
    const int32_t pages = tray.compare_open ? 1 : tray.item_count;
    const TrayFooter pager =
        TrayFooterLayout(area, s, pages, CounterWidth(renderer, TrayCounterText(tray)), tray.compare_available);
    if (tray.compare_available && RectContains(pager.compare, x, y)) return Hit(ElementId::TrayCompare, 0);
    if (pager.pager) {
        if (RectContains(pager.previous, x, y)) return Hit(ElementId::TrayPrevious);
        if (RectContains(pager.next, x, y)) return Hit(ElementId::TrayNext);
    }

    if (tray.compare_open) {
        const TrayCompareLayout compare = LayoutTrayCompare(area, tray.icon_size, s);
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
        if (part == TrayCardPart::kRemove) return Hit(ElementId::TrayCardRemove, view.group, view.item);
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
    hit.flags = section.action_kind;
    hit.index = position;
    hit.section = section.kind;
    hit.key = section.title;
    if (section.action_kind != 0 && x >= rect.right - 56.0f * s && x < rect.right - 28.0f * s) {
        hit.element = ElementId::SidebarSectionButton;
        return hit;
    }
    hit.element = ElementId::SidebarSectionHeader;
    if (section.header_action &&
        RectContains(renderer.painter.LayoutLabelRow(rect, section.title, !section.glyph.empty()), x, y)) {
        hit.sub_index = 1;
    }
    return hit;
}

}  // namespace

D2D1_RECT_F SidebarCloseButtonRect(const D2D1_RECT_F& row, float s) { return CentredSquare(row, 18.0f * s, 8.0f * s); }

D2D1_RECT_F SidebarChevronRect(const D2D1_RECT_F& row, float s) { return CentredSquare(row, 22.0f * s, 6.0f * s); }

bool SidebarRowIsClosable(const SidebarEntry& row) {
    if (row.closable) return true;
    static constexpr wchar_t kWorkspace[] = L"quorl:workspace:";
    return row.indent_level == 0 && row.location.rfind(kWorkspace, 0) == 0;
}

float TrayDestinationRowHeight(const TrayView& tray, float s) {
    return tray.item_count >= 1 && !tray.destinations.empty() ? 30.0f * s : 0.0f;
}

float TrayMissingRowHeight(const TrayView& tray, float s) {
    return tray.item_count >= 1 && tray.missing_count >= 1 ? 28.0f * s : 0.0f;
}

D2D1_RECT_F TrayCardArea(const D2D1_RECT_F& block, const TrayView& tray, float s) {
    D2D1_RECT_F area = block;
    area.bottom -= TrayDestinationRowHeight(tray, s) + TrayMissingRowHeight(tray, s);
    return area;
}

D2D1_RECT_F TrayDestinationRect(const D2D1_RECT_F& block, const TrayView& tray, float s, int32_t i) {
    const int32_t n = static_cast<int32_t>(tray.destinations.size());
    if (TrayDestinationRowHeight(tray, s) <= 0.0f || i < 0 || i >= n) return D2D1_RECT_F{};
    const float w = std::max((Width(block) - 20.0f * s - static_cast<float>(n - 1) * 6.0f * s) / static_cast<float>(n), 1.0f);
    const float left = block.left + 10.0f * s + static_cast<float>(i) * (w + 6.0f * s);
    const float bottom = block.bottom - 8.0f * s;
    return D2D1_RECT_F{left, bottom - 24.0f * s, left + w, bottom};
}

D2D1_RECT_F TrayMissingLineRect(const D2D1_RECT_F& block, const TrayView& tray, float s) {
    if (TrayMissingRowHeight(tray, s) <= 0.0f) return D2D1_RECT_F{};
    const float bottom = block.bottom - TrayDestinationRowHeight(tray, s) - 8.0f * s;
    return D2D1_RECT_F{block.left + 10.0f * s, bottom - 22.0f * s, block.right - 10.0f * s, bottom};
}

D2D1_RECT_F TrayMissingButtonRect(const D2D1_RECT_F& block, const TrayView& tray, float s, int32_t button) {
    if (button < 0 || button > 1) return D2D1_RECT_F{};
    const D2D1_RECT_F line = TrayMissingLineRect(block, tray, s);
    if (!(line.bottom > line.top)) return D2D1_RECT_F{};
    const float right = line.right - (button == 0 ? 56.0f * s : 0.0f);
    return D2D1_RECT_F{right - 52.0f * s, line.top, right, line.bottom};
}

TrayFooter TrayFooterLayout(const D2D1_RECT_F& area, float s, int32_t pages, float pagerTextWidth,
                            bool compareAvailable) {
    TrayFooter out;
    out.row = D2D1_RECT_F{area.left + 10.0f * s, area.bottom - 30.0f * s, area.right - 10.0f * s, area.bottom - 8.0f * s};
    const float top = out.row.top;
    const float bottom = out.row.bottom;
    float x = out.row.left;
    if (pages > 1) {
        out.pager = true;
        const float start = out.row.left - 4.0f * s;
        out.previous = D2D1_RECT_F{start, top, start + 22.0f * s, bottom};
        out.pagerText = D2D1_RECT_F{out.previous.right, top, out.previous.right + pagerTextWidth + 4.0f * s, bottom};
        out.next = D2D1_RECT_F{out.pagerText.right, top, out.pagerText.right + 22.0f * s, bottom};
        x = out.next.right + 4.0f * s;
    }
    float totalRight = out.row.right - 76.0f * s;
    if (compareAvailable) {
        const float right = out.row.right - 78.0f * s;
        out.compare = D2D1_RECT_F{right - 76.0f * s, top, right, bottom};
        totalRight = std::min(totalRight, out.compare.left - 4.0f * s);
    }
    out.total = D2D1_RECT_F{x, top, std::max(x, totalRight), bottom};
    return out;
}

D2D1_RECT_F LayoutTrayCard(const D2D1_RECT_F& area, float iconSizeDip, float s) {
    const float top = area.top + 38.0f * s;
    return D2D1_RECT_F{area.left + 10.0f * s, top, area.right - 10.0f * s, top + (CardIconDip(iconSizeDip) + 20.0f) * s};
}

TrayCompareLayout LayoutTrayCompare(const D2D1_RECT_F& area, float iconSizeDip, float s) {
    TrayCompareLayout out;
    const float top = area.top + 38.0f * s;
    const float height = TrayCompareHeight(iconSizeDip) * s;
    out.panel = D2D1_RECT_F{area.left + 10.0f * s, top, area.right - 10.0f * s, top + height};
    out.row_height = std::min((height - 8.0f * s) / 5.0f, 20.0f * s);
    out.column_width = std::max(0.0f, (Width(out.panel) - 64.0f * s) / 2.0f);
    return out;
}

D2D1_RECT_F TrayCompareCellRect(const TrayCompareLayout& layout, float s, int32_t row, int32_t column) {
    const D2D1_RECT_F& panel = layout.panel;
    const float top = panel.top + 4.0f * s + static_cast<float>(row) * layout.row_height;
    const float bottom = top + layout.row_height;
    switch (column) {
        case -1:
            return D2D1_RECT_F{panel.left + 10.0f * s, top, panel.left + 58.0f * s, bottom};
        case 0:
        case 1: {
            const float left = panel.left + 58.0f * s + static_cast<float>(column) * layout.column_width;
            return D2D1_RECT_F{left, top, left + layout.column_width - 4.0f * s, bottom};
        }
        case 2:
            return D2D1_RECT_F{panel.left + 58.0f * s, top, panel.right - 6.0f * s, bottom};
        default:
            return D2D1_RECT_F{};
    }
}

std::wstring TrayCounterText(const TrayView& tray) {
    if (tray.item_count <= 0) return std::wstring();
    const int32_t count = tray.item_count;
    const int32_t front = ((tray.front_index % count) + count) % count;
    wchar_t text[32] = {};
    std::swprintf(text, 32, L"%d / %d", front + 1, count);
    return text;
}

TrayCardTransform TrayCardTransformFor(const D2D1_RECT_F& card, const TrayCardView& view, float hover, float s) {
    const float h = std::clamp(hover, 0.0f, 1.0f);
    const float depth = std::clamp(view.depth, 0.0f, 3.0f);
    const int c = std::min(static_cast<int>(std::floor(depth)), 2);
    const float t = depth - static_cast<float>(c);
    const auto lerp = [&](const float (&table)[4], const float (&hoverTable)[4]) {
        const float from = table[c] + h * hoverTable[c];
        const float to = table[c + 1] + h * hoverTable[c + 1];
        return from + (to - from) * t;
    };
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float lift = lerp(kLift, kHoverLift);
    const float k = lerp(kScale, kHoverScale);
    const float a = std::clamp(view.appear, 0.0f, 1.0f);
    const float g = std::clamp(view.highlight, 0.0f, 1.0f);

    TrayCardTransform out;
    out.shade = lerp(kShade, zero);
    const float total = k * view.scale * (1.0f + 0.05f * (1.0f - a));
    const float bx = (card.left + card.right) / 2.0f;
    const float by = card.bottom;
    const D2D1_MATRIX_3X2_F scaling{total, 0.0f, 0.0f, total, bx - total * bx, by - total * by};
    const float radians = view.tilt * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const float cx = (card.left + card.right) / 2.0f;
    const float cy = (card.top + card.bottom) / 2.0f;
    const D2D1_MATRIX_3X2_F rotation{cosine, sine, -sine, cosine, cx - cx * cosine + cy * sine, cy - cx * sine - cy * cosine};
    out.matrix = Multiply(scaling, rotation);
    out.matrix._31 += Width(card) * view.fly + s * view.dx;
    out.matrix._32 += (lift + view.dy - 2.0f * g - 34.0f * (1.0f - a)) * s;
    const float fade = depth <= 2.0f ? 1.0f : std::clamp(3.0f - depth, 0.0f, 1.0f);
    out.opacity = fade * std::clamp(view.opacity, 0.0f, 1.0f) * (0.15f + 0.85f * a);
    return out;
}

TrayCardPart HitTestTrayCard(const D2D1_RECT_F& card, const TrayCardView& view, float hover, float s, float x,
                             float y) {
    const D2D1_MATRIX_3X2_F m = TrayCardTransformFor(card, view, hover, s).matrix;
    const float det = m._11 * m._22 - m._12 * m._21;
    if (!std::isfinite(det) || std::fabs(det) < 1e-9f) return TrayCardPart::kNone;
    // The point in the card's resting space: undo the move, then the 2 x 2 part.
    const float px = x - m._31;
    const float py = y - m._32;
    const float cx = (px * m._22 - py * m._21) / det;
    const float cy = (py * m._11 - px * m._12) / det;
    if (!RectContains(card, cx, cy)) return TrayCardPart::kNone;
    const float dx = cx - (card.right - 17.0f * s);
    const float dy = cy - (card.top + 17.0f * s);
    if (dx * dx + dy * dy <= 11.0f * s * 11.0f * s) return TrayCardPart::kRemove;
    if (cx >= card.right - 51.0f * s && cx < card.right - 5.0f * s && cy >= card.bottom - 29.0f * s &&
        cy < card.bottom - 5.0f * s) {
        return TrayCardPart::kMode;
    }
    return TrayCardPart::kCard;
}

bool MainRenderer::SidebarEntryRect(const WindowViewModel& vm, float width, float height, int32_t sectionKind,
                                    int32_t row, D2D1_RECT_F* out) const {
    if (out == nullptr || row < 0 || sectionKind < 0) return false;
    const int32_t section = vm.SidebarSectionIndex(sectionKind);
    if (section < 0) return false;
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(SidebarRect(width, height), scale, elements);
    for (const SidebarElement& element : elements) {
        const bool isRow = element.kind == Kind(SidebarElementKind::kRow) ||
                           element.kind == Kind(SidebarElementKind::kDriveRow) ||
                           element.kind == Kind(SidebarElementKind::kTagRow);
        if (isRow && element.section == section && element.row == row) {
            *out = element.rect;
            return true;
        }
    }
    return false;
}

bool MainRenderer::SidebarRowRect(const WindowViewModel& vm, float width, float height, int32_t section, int32_t row,
                                  D2D1_RECT_F* out) const {
    if (out == nullptr || row < 0 || section < 0) return false;
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(SidebarRect(width, height), scale, elements);
    for (const SidebarElement& element : elements) {
        if (element.kind == Kind(SidebarElementKind::kTagRow) && element.section == section && element.row == row) {
            *out = element.rect;
            return true;
        }
    }
    return false;
}

HitResult HitTestSidebar(MainRenderer& renderer, const WindowViewModel& vm, float width, float height, float x,
                         float y) {
    const float s = renderer.scale;
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    float largest = 0.0f;
    if (renderer.SidebarScrollbar(vm, width, height, track, thumb, largest) && RectContains(track, x, y)) {
        return Hit(ElementId::Scrollbar, -1, 2);
    }

    const D2D1_RECT_F rect = renderer.SidebarRect(width, height);
    const bool rail = Width(rect) <= 60.0f * s;
    std::vector<SidebarElement> elements;
    std::vector<SidebarSectionExtent> bands;
    vm.LayoutSidebar(rect, s, elements, &bands);
    const auto& sections = vm.sidebar_sections;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const SidebarElement& element = *it;
        if (!RectContains(element.rect, x, y)) continue;
        const bool inSection = element.section >= 0 && static_cast<size_t>(element.section) < sections.size();
        switch (static_cast<SidebarElementKind>(element.kind)) {
            case SidebarElementKind::kSectionHeader:
                if (!inSection) continue;
                return HitTestHeader(renderer, sections[static_cast<size_t>(element.section)], element.section,
                                     element.rect, x, y);
            case SidebarElementKind::kSectionIcon: {
                if (!inSection) continue;
                const SidebarSection& section = sections[static_cast<size_t>(element.section)];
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
                HitResult hit = Hit(ElementId::SidebarItem, element.ordinal);
                hit.text = entry.location;
                if (!rail) {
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
        if (y >= band.top && y < band.bottom && band.section >= 0 && static_cast<size_t>(band.section) < sections.size()) {
            background.index = band.section;
            background.section = sections[static_cast<size_t>(band.section)].kind;
            break;
        }
    }
    return background;
}

}  // namespace quorl::ui
