/*
 * Answers where the active pane, its list and its scroll bars lie, which pane sits in a cell and
 * which path the caret is on. The rectangles build on each other: the client size gives the panes
 * area, laying out the current layout tab's tree gives the active pane's cell, and the renderer
 * derives the list area from that cell. No rectangle is cached, so each query lays the tree out
 * again. SetHoveredElement instead records the pointer's target, and NormalizedPathKey makes a
 * spelling of a path fit for comparison.
 */
#include "ui/view_model/window_ops/active_pane_queries.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/window/app_state.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/panes/window_ops/row_presentation.h"
#include "fs/path_forms.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/pane_geometry.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

void SetHoveredElement(AppState& state, const ui::HitResult& hit) {
    // The store's row, breadcrumb and scroll bar fields are not touched here and keep their
    // earlier values.
    HoverStore& hover = state.hover;
    hover.element = hit.element;
    hover.index = hit.index;
    hover.sub_index = hit.sub_index;
    hover.pane = hit.pane;
    hover.text = hit.text;
    hover.key = hit.key;
    hover.start_tick = GetTickCount64();
    hover.pending_tooltip.clear();
}

D2D1_RECT_F ActivePaneCell(const app::PaneLayoutNode* root, const app::Tab* active, const D2D1_RECT_F& panes,
                           float scale) {
    if (root == nullptr || active == nullptr) return panes;
    std::vector<app::PaneRect> cells;
    // Laying out only reads the tree; the layout function is simply not marked const.
    const_cast<app::PaneLayoutNode*>(root)->LayoutScaled(
        app::LayoutRect{panes.left, panes.top, panes.right, panes.bottom}, scale, cells);
    if (cells.empty()) return panes;
    const app::LayoutRect* chosen = &cells.front().rect;
    for (const app::PaneRect& cell : cells) {
        // Panes are matched by address, so two panes on the same folder are told apart.
        if (cell.pane == active) {
            chosen = &cell.rect;
            break;
        }
    }
    return D2D1::RectF(chosen->left, chosen->top, chosen->right, chosen->bottom);
}

namespace {

const app::PaneLayoutNode* CurrentLayoutTree(const AppState& state) {
    const app::WindowTabs& strip = state.tabs;
    // A null result makes ActivePaneCell fall back to the whole panes area.
    if (strip.active_tab >= strip.tabs.size() || !strip.tabs[strip.active_tab]) return nullptr;
    return strip.tabs[strip.active_tab]->layout_root.get();
}

}  // namespace

D2D1_RECT_F ActivePaneRect(const AppState& state) {
    const D2D1_RECT_F panes = state.renderer.PanesRect(static_cast<float>(state.compositor.width),
                                                       static_cast<float>(state.compositor.height));
    return ActivePaneCell(CurrentLayoutTree(state), state.activePane, panes, state.renderer.scale);
}

D2D1_RECT_F ActivePaneListRect(const AppState& state) {
    const D2D1_RECT_F rect = ActivePaneRect(state);
    // The bands are measured from the pane's view as a frame builds it, so that the list starts
    // where the frame draws it and the pane hit test finds it.
    ui::PaneView view;
    if (app::Tab* pane = state.activePane; pane != nullptr) {
        BuildRowPresentation(view, pane, &state.places);
        FillChangesView(const_cast<AppState&>(state), *pane, view, rect);
    }
    return state.renderer.PaneContentRect(view, rect);
}

bool ActivePaneHScrollbar(const AppState& state, const ui::PaneView& view, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                          double& maximum) {
    const float s = state.renderer.scale;
    track = ActivePaneListRect(state);
    const float w = std::max(0.0f, track.right - track.left);
    maximum = state.renderer.PaneMaxScrollX(view, ActivePaneRect(state));
    if (maximum <= 0.0 || w <= 0.0f) return false;
    // The offset is clamped so that a scroll position past either end still leaves the thumb at
    // that end.
    const float ratio = static_cast<float>(std::clamp(view.scroll_x / maximum, 0.0, 1.0));
    track.top = track.bottom - 12.0f * s;
    // The thumb takes the visible share of the content, but at least 28 scaled units. With w = 400
    // and maximum = 400 it is 400 * 400 / 800 = 200 long, and a half-way scroll puts it 100 from
    // the left. With w = 100 and maximum = 900 the share would be 10, so at scale 1 it is raised
    // to 28.
    const float length = static_cast<float>(std::max(w * w / (w + maximum), 28.0 * s));
    const float left = track.left + std::max(w - length, 1.0f) * ratio;
    thumb = D2D1_RECT_F{left, track.top, left + length, track.bottom};
    return true;
}

bool ActivePaneScrollbar(const AppState& state, const ui::PaneView& view, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                         double& maximum) {
    return state.renderer.PaneScrollbar(view, ActivePaneRect(state), track, thumb, maximum);
}

app::Tab* PaneTabAt(AppState& state, int32_t index) {
    state.tabs.EnsureTab();
    const app::WindowTabs& strip = state.tabs;
    if (strip.active_tab >= strip.tabs.size() || !strip.tabs[strip.active_tab]) return state.activePane;
    const app::LayoutTab& tab = *strip.tabs[strip.active_tab];
    if (!tab.layout_root) return state.activePane;
    std::vector<app::Pane*> panes;
    app::CollectLayoutPanes(tab.layout_root.get(), panes);
    // The index follows the order in which CollectLayoutPanes lists the panes, so callers must
    // number the cells the same way.
    if (index >= 0 && static_cast<size_t>(index) < panes.size()) return panes[static_cast<size_t>(index)];
    return state.activePane;
}

std::wstring FocusedRowPath(const AppState& state) {
    if (state.activePane == nullptr) return std::wstring();
    // A caret of -1 needs no test here, since TabRowPath answers a negative row with an empty
    // path.
    return TabRowPath(*state.activePane, state.activePane->caret);
}

std::wstring NormalizedPathKey(const std::wstring& path) {
    std::wstring key = fs::ToExtendedPath(path);
    // LCMapStringEx fails on a source length of zero, so an empty key leaves before it.
    if (key.empty()) return key;
    const int length = static_cast<int>(key.size());
    // Sized without a terminator: with an explicit source length the mapping writes none, and its
    // return value can be compared with the length directly.
    std::wstring folded(key.size(), L'\0');
    // Lower-casing keeps the length; a mapping that fails leaves the key as it was.
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, key.c_str(), length, folded.data(), length, nullptr,
                      nullptr, 0) == length) {
        return folded;
    }
    return key;
}

}  // namespace quorl
