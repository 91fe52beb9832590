// The system context-menu editor page: the top row, the page cards, the banner, the scene column,
// the entry list or the overview, the side panel of a wide page and the apply bar.

#include "ui/view_model/settings_system_menu_layout.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ui/fluent/painter.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using system_menu_measure::ButtonWidth;
using system_menu_measure::ChipWidth;
using system_menu_measure::WrappedHeight;

constexpr float kWidePageDip = 960.0f;
constexpr float kSidePanelDip = 310.0f;

D2D1_RECT_F Offset(const D2D1_RECT_F& r, float dx, float dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool IsEmpty(const D2D1_RECT_F& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

bool ValidEntry(const SysCtxView& view, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < view.entries.size();
}

// The three top-row buttons from the right edge leftwards (on screen: Undo, Activity log, Restore
// all…); they are measured as chips. Returns the left edge that the intro text must keep clear of.
float LayoutTopRow(SystemMenuPageLayout& page, float right, float top, const fluent::Painter* painter, float s) {
    float x = right;
    const std::pair<D2D1_RECT_F*, const wchar_t*> buttons[] = {
        {&page.restore_all_button, SystemMenuRestoreAllText()},
        {&page.activity_log_button, SystemMenuActivityLogText()},
        {&page.undo_button, SystemMenuUndoText()},
    };
    for (const auto& [rect, label] : buttons) {
        const float w = ChipWidth(painter, label, 12.0f, s);
        *rect = {x - w - 18.0f * s, top + 2.0f * s, x, top + 28.0f * s};
        x -= w + 18.0f * s + 2.0f * s;
    }
    return x;
}

// The scene column with its rows and group headers, relative to the column's top-left corner.
// Returns the column's content height.
float LayoutSceneColumn(SystemMenuPageLayout& page, const SysCtxView& view, float sceneW, float s) {
    page.overview_row = {6.0f * s, 8.0f * s, sceneW - 6.0f * s, 40.0f * s};
    page.scene_rows.reserve(view.scenes.size());
    float y = 44.0f * s;
    int32_t lastHeader = -1;
    for (const SysCtxView::Scene& scene : view.scenes) {
        // A group outside the three known ones gets no header and leaves the last group open.
        if (scene.group >= 0 && scene.group <= 2 && scene.group != lastHeader) {
            page.group_headers[static_cast<size_t>(scene.group)] = {6.0f * s, y, sceneW - 6.0f * s, y + 26.0f * s};
            lastHeader = scene.group;
            y += 26.0f * s;
        }
        page.scene_rows.push_back({6.0f * s, y, sceneW - 6.0f * s, y + 32.0f * s});
        y += 34.0f * s;
    }
    return y + 6.0f * s;
}

// The filter chips and, for scenes with sub-scopes, the sub-scope chips below the list header.
// Returns the y below the last chip line.
float LayoutChips(SystemMenuPageLayout& page, const SysCtxView& view, float listLeft, float listRight,
                  const fluent::Painter* painter, float s) {
    const float lineLeft = listLeft + 12.0f * s;
    const float lineEnd = listRight - 12.0f * s;
    float x = lineLeft;
    float y = page.list_header.bottom + 8.0f * s;
    page.filter_chips.reserve(view.filter_counts.size());
    for (int filter = 0; filter < static_cast<int>(view.filter_counts.size()); ++filter) {
        const std::wstring label = SystemMenuFilterLabel(view, filter);
        const float w = ChipWidth(painter, label, 8.0f, s) + 10.0f * s;
        if (x + w > lineEnd && x > lineLeft) {
            y += 32.0f * s;
            x = lineLeft;
        }
        page.filter_chips.push_back({x, y, x + w, y + 26.0f * s});
        x += w + 6.0f * s;
    }
    float t = y + 26.0f * s + 8.0f * s;

    if (view.sub_scopes.empty()) return t;
    x = lineLeft + ChipWidth(painter, SystemMenuSubScopeLabel(view.scene_index), 8.0f, s);
    y = t;
    page.sub_scope_chips.reserve(view.sub_scopes.size());
    for (const std::wstring& scope : view.sub_scopes) {
        const float w = ChipWidth(painter, scope, 8.0f, s) + 6.0f * s;
        // A short label keeps its first chip beside it: only a chip that starts well into the line wraps.
        if (x + w > lineEnd && x > listLeft + 80.0f * s) {
            y += 32.0f * s;
            x = lineLeft;
        }
        page.sub_scope_chips.push_back({x, y, x + w, y + 26.0f * s});
        x += w + 6.0f * s;
    }
    return y + 26.0f * s + 8.0f * s;
}

// One row per entry from y with its switch, More button and leftover button; on a narrow page the
// selected entry's details follow inline inside its row. Returns the y below the last row.
float LayoutEntryRows(SystemMenuPageLayout& page, const SysCtxView& view, float listLeft, float listRight, float y,
                      const fluent::Painter* painter, float s) {
    const float rl = listLeft + 6.0f * s;
    const float rr = listRight - 6.0f * s;
    const size_t count = view.entries.size();
    page.entry_rows.reserve(count);
    page.entry_switches.reserve(count);
    page.entry_more_buttons.reserve(count);
    page.entry_leftover_buttons.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const SysCtxView::Entry& entry = view.entries[i];
        float b = y + 52.0f * s;
        if (!page.wide && view.selected_entry == static_cast<int32_t>(i)) {
            const float d = LayoutSystemMenuEntryDetails(page.details, entry, rl + 46.0f * s, rr - 12.0f * s,
                                                         y + 52.0f * s, painter, s, true);
            b = d + 12.0f * s;
        }
        page.entry_rows.push_back({rl, y, rr, b});
        // The controls stay on the row's first 52 DIP, also when details lengthen the row.
        const float yc = y + 26.0f * s;
        page.entry_more_buttons.push_back({rr - 36.0f * s, yc - 14.0f * s, rr - 8.0f * s, yc + 14.0f * s});
        page.entry_switches.push_back({rr - 88.0f * s, yc - 11.0f * s, rr - 44.0f * s, yc + 11.0f * s});
        D2D1_RECT_F leftover{};
        if (entry.leftover) {
            const float w = ButtonWidth(painter, SystemMenuLeftoverRowText(entry.marked_for_delete),
                                        kSystemMenuDeleteGlyph, 72.0f, s);
            leftover = {rr - 44.0f * s - w, yc - 14.0f * s, rr - 44.0f * s, yc + 14.0f * s};
        }
        page.entry_leftover_buttons.push_back(leftover);
        y = b + 2.0f * s;
    }
    return y;
}

// The side panel of a wide page: sized for the details of the selected entry on the Details tab,
// else for the sketch, and kept in view while the page scrolls without leaving the body. Returns
// the body's new bottom.
float LayoutSidePanel(SystemMenuPageLayout& page, const SysCtxView& view, float right, float e, float bodyBottom,
                      float vt, float vb, const fluent::Painter* painter, float s) {
    const float pl = right - kSidePanelDip * s;
    const bool showDetails = view.panel_tab == 1 && ValidEntry(view, view.selected_entry);
    const SysCtxView::Entry* selected =
        showDetails ? &view.entries[static_cast<size_t>(view.selected_entry)] : nullptr;
    float h;
    if (selected) {
        SystemMenuEntryDetailsLayout scratch;
        h = LayoutSystemMenuEntryDetails(scratch, *selected, pl + 16.0f * s, right - 16.0f * s, 0.0f, painter, s,
                                         false) +
            32.0f * s;
    } else {
        h = (28.0f * static_cast<float>(view.sketch_entries.size()) + 220.0f) * s;
    }
    h += 52.0f * s;

    const float band = std::max(vb - vt, 240.0f * s);
    const float upper = std::max(320.0f * s, std::min(band, vb - std::max(vt, e) - 8.0f * s));
    const float p = std::clamp(h, 320.0f * s, upper);
    const float b = std::max(bodyBottom, e + p);
    // A panel taller than the visible band starts at the body's top and does not follow the scroll.
    const float pt = band >= p ? std::min(std::max(e, vt), b - p) : e;

    page.side_panel = {pl, pt, right, pt + p};
    page.preview_tab = {pl + 8.0f * s, pt + 8.0f * s, pl + 8.0f * s + 145.0f * s, pt + 36.0f * s};
    page.details_tab = {page.preview_tab.right + 4.0f * s, pt + 8.0f * s, right - 8.0f * s, pt + 36.0f * s};
    page.side_panel_content = {pl + 16.0f * s, pt + 52.0f * s, right - 16.0f * s, pt + p - 12.0f * s};
    if (selected) {
        LayoutSystemMenuEntryDetails(page.details, *selected, pl + 16.0f * s, right - 16.0f * s, pt + 52.0f * s,
                                     painter, s, false);
    }
    return b;
}

// The bar of waiting changes, 16 DIP above the bottom of the visible content; its Apply and
// Discard buttons only while the editor is ready (while it applies the bar shows without them).
void LayoutApplyBar(SystemMenuPageLayout& page, const SysCtxView& view, const D2D1_RECT_F& column, float left,
                    float right, const fluent::Painter* painter, float s) {
    if (view.pending_count < 1 && view.state != SysCtxView::kStateApplying) return;
    const float cx = (column.left + column.right) / 2.0f;
    const float hw = std::min(600.0f * s, right - left) / 2.0f;
    page.apply_bar = {cx - hw, column.bottom - 72.0f * s, cx + hw, column.bottom - 16.0f * s};
    if (view.pending_count < 1 || view.state != SysCtxView::kStateReady) return;
    const float m = (page.apply_bar.top + page.apply_bar.bottom) / 2.0f;
    const float ar = page.apply_bar.right - 12.0f * s;
    const float applyW = ButtonWidth(painter, SystemMenuApplyText(), kSystemMenuApplyGlyph, 96.0f, s);
    page.apply_button = {ar - applyW, m - 16.0f * s, ar, m + 16.0f * s};
    const float dr = page.apply_button.left - 8.0f * s;
    const float discardW = ButtonWidth(painter, SystemMenuDiscardText(), {}, 96.0f, s);
    page.discard_button = {dr - discardW, m - 16.0f * s, dr, m + 16.0f * s};
}

}  // namespace

namespace system_menu_measure {

float ChipWidth(const fluent::Painter* painter, std::wstring_view text, float perCharDip, float s) {
    if (painter) return painter->MeasureChipWidth(text);
    return perCharDip * static_cast<float>(text.size()) * s + 14.0f * s;
}

float ButtonWidth(const fluent::Painter* painter, std::wstring_view text, std::wstring_view glyph, float fallbackDip,
                  float s) {
    if (painter) return painter->MeasureButtonWidth(text, glyph, false);
    return fallbackDip * s;
}

float WrappedHeight(const fluent::Painter* painter, std::wstring_view text, float width, float s) {
    if (text.empty()) return 18.0f * s;
    float height = 36.0f * s;
    if (painter) {
        // A painter that cannot lay the text out answers 0; the fallback keeps the text's room.
        const float measured = painter->MeasureSmallTextHeight(text, width);
        if (measured > 0.0f) height = measured;
    }
    return std::max(height, 18.0f * s);
}

}  // namespace system_menu_measure

float LayoutSystemMenuPage(SettingsLayout& layout, const WindowViewModel& vm, float s, float top,
                           const fluent::Painter* painter) {
    SystemMenuPageLayout& page = layout.system_menu_layout;
    page = SystemMenuPageLayout{};
    page.scale = s;
    const D2D1_RECT_F& column = layout.content_column;
    const float left = column.left + 20.0f * s;
    const float right = column.right - 20.0f * s;

    const float rowLeftEdge = LayoutTopRow(page, right, top, painter, s);
    const float introW = std::max(rowLeftEdge - 8.0f * s - left, 80.0f * s);
    const float introH = WrappedHeight(painter, SystemMenuIntroText(), introW, s);
    page.intro_text = {left, top, left + introW, top + introH};

    const float cardTop = top + std::max(introH, 32.0f * s) + 14.0f * s;
    const float mid = left + (right - left - 10.0f * s) / 2.0f;
    page.own_menu_card = {left, cardTop, mid, cardTop + 58.0f * s};
    page.system_menu_card = {mid + 10.0f * s, cardTop, right, cardTop + 58.0f * s};
    float e = cardTop + 58.0f * s + 12.0f * s;

    const SysCtxView* view = vm.system_menu_rows.get();
    if (!view) return e;

    // The model's last message shows only while nothing waits and the editor is idle and ready.
    if (view->pending_count == 0 && !view->message.empty() && view->state == SysCtxView::kStateReady) {
        page.message_banner = {left, e, right, e + 40.0f * s};
        e += 50.0f * s;
    }

    page.wide = right - left >= kWidePageDip * s;
    const float sceneW = (page.wide ? 200.0f : 176.0f) * s;
    const float listLeft = left + sceneW + 12.0f * s;
    const float listRight = page.wide ? right - kSidePanelDip * s - 12.0f * s : right;
    const float vt = column.top + 12.0f * s;
    const float vb = column.bottom - 12.0f * s;

    const float sceneH = LayoutSceneColumn(page, *view, sceneW, s);

    page.list_header = {listLeft, e, listRight, e + 48.0f * s};
    page.refresh_button = {listRight - 40.0f * s, e + 9.0f * s, listRight - 10.0f * s, e + 39.0f * s};
    if (view->leftover_count >= 1 && !view->overview) {
        const float w = ButtonWidth(painter, CleanUpLeftoversLabel(view->leftover_count), kSystemMenuDeleteGlyph,
                                    96.0f, s);
        const float hx = page.refresh_button.left - 6.0f * s;
        page.clean_up_button = {hx - w, e + 10.0f * s, hx, e + 38.0f * s};
    }

    if (view->overview) {
        // The overview replaces the chips and the entries; its separator sits under the header.
        const float hb = page.list_header.bottom;
        page.separator = {listLeft, hb, listRight, hb + 1.0f};
        const float o = LayoutSystemMenuOverview(page.overview_content, *view, listLeft + 12.0f * s,
                                                 listRight - 12.0f * s, hb + 12.0f * s, painter, s);
        page.list_panel = {listLeft, e, listRight, o + 12.0f * s};
    } else {
        const float t = LayoutChips(page, *view, listLeft, listRight, painter, s);
        page.separator = {listLeft, t, listRight, t + 1.0f};
        float y = LayoutEntryRows(page, *view, listLeft, listRight, t + 4.0f * s, painter, s);
        if (view->entries.empty()) {
            page.empty_list = {listLeft, y, listRight, y + 96.0f * s};
            y += 96.0f * s;
        }
        page.list_panel = {listLeft, e, listRight, y + 8.0f * s};
    }

    float bodyBottom = std::max(e + sceneH, page.list_panel.bottom);
    if (page.wide) bodyBottom = LayoutSidePanel(page, *view, right, e, bodyBottom, vt, vb, painter, s);

    // The scene column follows the scroll like the side panel while it fits the visible band.
    const float st = vb - vt >= sceneH ? std::min(std::max(e, vt), bodyBottom - sceneH) : e;
    page.scene_panel = {left, st, left + sceneW, st + sceneH};
    page.overview_row = Offset(page.overview_row, left, st);
    for (D2D1_RECT_F& row : page.scene_rows) row = Offset(row, left, st);
    for (D2D1_RECT_F& header : page.group_headers) {
        if (!IsEmpty(header)) header = Offset(header, left, st);
    }

    LayoutApplyBar(page, *view, column, left, right, painter, s);
    // The bar floats over the content's end; the page reserves room so the last rows can scroll
    // out from under it.
    return IsEmpty(page.apply_bar) ? bodyBottom + 24.0f * s : bodyBottom + 88.0f * s;
}

}  // namespace quorl::ui
