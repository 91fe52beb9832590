/*
 * Lays out the split tree of the active layout tab and turns it into pane slots and divider views.
 * The active pane's slot copies the view the model already holds, while every other pane's rows
 * are built here. Each slot then gets the part of the window's hover, column drag, drop, rename
 * and marquee state that concerns it. Slots follow the order of the layout's cells, and the window
 * state refers to panes by that slot number. Cut files are marked through a set of extended paths
 * added to each slot's view.
 */
#include "ui/view_model/builder/pane_placement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/window/app_state.h"
#include "app/input/marquee.h"
#include "app/panes/pane_layout.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "fs/path_forms.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/builder/window_state_texts.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

D2D1_RECT_F ToRect(const app::LayoutRect& rect) { return D2D1_RECT_F{rect.left, rect.top, rect.right, rect.bottom}; }

D2D1_RECT_F SquareAround(float x, float y, float half) { return D2D1_RECT_F{x - half, y - half, x + half, y + half}; }

// The per-pane state of the window that slot `index` (showing `pane`) carries.
void FillSlotState(AppState& state, int32_t index, app::Tab& pane, ui::PaneSlot& slot) {
    ui::PaneView& view = slot.view;
    FillChangesView(state, pane, view, slot.rect);
    AddCutPaths(state.cutPaths, pane.path, view.cut_paths);
    // The hover, column drag and drop target name their pane by slot index, not by pointer, so
    // they match only while the slots keep the order of the layout's cells.
    if (index == state.hover.row_pane) view.hover_row = state.hover.row;
    if (index == state.column_drag_pane) {
        if (state.column_divider_drag) view.aux_index = state.column_drag_column;
        view.aux_flag = state.column_thumb_drag;
    }
    if (index == state.dropTargetPane) {
        view.drop_row = state.dropTargetRow;
        view.drop_row_flag = state.dropTargetFlag;
    }
    // The window holds a single rename and a single marquee, and both go to the active pane, so
    // other slots stop here.
    if (!slot.is_active) return;
    view.rename_row = state.rename.row;
    view.rename_text = RenameEditText(state);
    if (state.pointer.empty.marqueeActive) {
        view.marquee_visible = true;
        view.marquee_rect = MarqueeRect(state);
    }
}

}  // namespace

void FillPaneAreaAndSettings(AppState& state, ui::WindowViewModel& model) {
    // A scale that is zero or negative would collapse the layout, so 1 stands in for it.
    const float scale = state.dpiScale > 0.0f ? state.dpiScale : 1.0f;
    const D2D1_RECT_F area =
        state.renderer.PanesRect(static_cast<float>(state.compositor.width), static_cast<float>(state.compositor.height));
    std::vector<app::PaneRect> cells;
    std::vector<app::SplitterHit> splits;
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab != nullptr && tab->layout_root) {
        tab->layout_root->LayoutScaled(app::LayoutRect{area.left, area.top, area.right, area.bottom}, scale, cells,
                                       &splits);
    }
    model.panes.clear();
    model.dividers.clear();
    // Cleared and refilled together with the divider views: entry i of both lists describes the
    // same split.
    state.dividerNodes.clear();
    model.filter_open = state.filterEdit.open;
    if (state.activePane != nullptr) FillSettingsPageModel(state, model);

    const bool swap_button = cells.size() == 2 && splits.size() == 1;
    for (const app::SplitterHit& split : splits) {
        ui::DividerView divider;
        divider.band = ToRect(split.hit_rect);
        divider.area = ToRect(split.parent_rect);
        divider.vertical = split.vertical == 1;
        if (swap_button) {
            // At scale 1.5 the half side is 24 pixels, so the square is 48 wide, and on a vertical
            // divider its centre lies 43.5 pixels below the top of the split.
            const float half = kSwapButtonHalfDip * scale;
            divider.swap_button =
                divider.vertical
                    ? SquareAround((divider.band.left + divider.band.right) / 2,
                                   divider.area.top + kSwapButtonDropDip * scale, half)
                    : SquareAround((divider.area.left + divider.area.right) / 2,
                                   (divider.band.top + divider.band.bottom) / 2, half);
        }
        model.dividers.push_back(divider);
        state.dividerNodes.push_back(split.node);
    }

    model.panes.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        app::Tab* pane = cells[i].pane;
        ui::PaneSlot slot;
        slot.rect = ToRect(cells[i].rect);
        // The null test keeps an empty cell from counting as active when the window has no active
        // pane.
        slot.is_active = pane != nullptr && pane == state.activePane;
        slot.is_second = pane != nullptr && pane == state.secondPane;
        if (pane != nullptr) {
            if (slot.is_active) {
                slot.view = model.active_pane;
            } else {
                BuildRowPresentation(slot.view, pane, &state.places);
            }
            FillSlotState(state, static_cast<int32_t>(i), *pane, slot);
        }
        // A cell without a pane still takes a slot, which keeps slot numbers equal to cell
        // numbers.
        model.panes.push_back(std::move(slot));
    }
}

void AddCutPaths(const std::vector<std::wstring>& cut_paths, const std::wstring& location,
                 std::unordered_set<std::wstring>& paths) {
    if (cut_paths.empty() || location.empty()) return;
    const bool many_folders = fs::IsVirtualPath(location);
    const std::wstring folder = many_folders ? std::wstring() : fs::ToExtendedPath(location);
    if (!many_folders && folder.empty()) return;
    for (const std::wstring& path : cut_paths) {
        if (!many_folders) {
            std::wstring parent;
            try {
                parent = fs::ParentDirectory(path);
            } catch (const std::runtime_error&) {
                // One path whose parent cannot be worked out is passed over, and the remaining
                // paths are still examined.
                continue;
            }
            if (parent != folder) continue;
        }
        std::wstring full = fs::ToExtendedPath(path);
        // The set drops duplicates, so a path cut twice or added earlier does no harm.
        if (!full.empty() && !fs::IsVirtualPath(full)) paths.insert(std::move(full));
    }
}

}  // namespace quorl
