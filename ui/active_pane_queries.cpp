/*
 * Answers questions about the active pane from the application state: where its cell lies, which
 * pane has a given index and which path its caret is on. It also records what the pointer hovers
 * over and turns a path into a lower-cased key. Where the layout gives no answer, the pane queries
 * fall back to a default instead of failing.
 */
#include "ui/active_pane_queries.h"

#include <windows.h>

#include <vector>

#include "app/app_state.h"
#include "app/pane_paths.h"
#include "fs/path_forms.h"
#include "ui/view_model_texts.h"

namespace quorl {

void SetHoveredElement(AppState& state, const ui::HitResult& hit) {
    HoverStore& hover = state.hover;
    hover.element = hit.element;
    hover.index = hit.index;
    hover.sub_index = hit.sub_index;
    hover.text = hit.text;
    hover.key = hit.key;
    // Each call restarts the hover clock and drops the waiting tooltip, even when the hit is the
    // same as before.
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
    // The first cell stands in when the active tab is not in the tree.
    const app::LayoutRect* chosen = &cells.front().rect;
    for (const app::PaneRect& cell : cells) {
        if (cell.pane == active) {
            chosen = &cell.rect;
            break;
        }
    }
    return D2D1::RectF(chosen->left, chosen->top, chosen->right, chosen->bottom);
}

// The index follows the order in which CollectLayoutPanes yields the panes. An index out of range
// gives the active pane, which may be null.
app::Tab* PaneTabAt(AppState& state, int32_t index) {
    state.tabs.EnsureTab();
    const app::WindowTabs& strip = state.tabs;
    if (strip.active_tab >= strip.tabs.size() || !strip.tabs[strip.active_tab]) return state.activePane;
    const app::LayoutTab& tab = *strip.tabs[strip.active_tab];
    if (!tab.layout_root) return state.activePane;
    std::vector<app::Pane*> panes;
    app::CollectLayoutPanes(tab.layout_root.get(), panes);
    if (index >= 0 && static_cast<size_t>(index) < panes.size()) return panes[static_cast<size_t>(index)];
    return state.activePane;
}

std::wstring FocusedRowPath(const AppState& state) {
    if (state.activePane == nullptr) return std::wstring();
    return TabRowPath(*state.activePane, state.activePane->caret);
}

std::wstring NormalizedPathKey(const std::wstring& path) {
    std::wstring key = fs::ToExtendedPath(path);
    if (key.empty()) return key;
    // This length leaves out the terminator, so success returns exactly this count and failure
    // returns 0. An empty key has to leave earlier, since LCMapStringEx rejects a length of 0.
    const int length = static_cast<int>(key.size());
    std::wstring folded(key.size(), L'\0');
    // Lower-casing keeps the length; a mapping that fails leaves the key as it was.
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, key.c_str(), length, folded.data(), length, nullptr,
                      nullptr, 0) == length) {
        return folded;
    }
    return key;
}

}  // namespace quorl
