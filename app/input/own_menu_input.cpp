/*
 * Turns mouse presses, moves and releases on the settings page's menu preview into a drag that
 * reorders commands. The drag lives in the window's settings controller, where a negative
 * drag_item means that none is running; a press begins it, moves feed it positions along one axis,
 * and a release or an abandon clears it. Press and release both lay the page out again from a view
 * model to find the preview. A release that changed the order hands the controller's outcome to
 * the function that refreshes the row buttons in the windows.
 */
#include "app/input/own_menu_input.h"

#include <algorithm>
#include <vector>

#include "app/packs/settings_controller.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/window/window_client.h"
#include "app/window/window_registry.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/own_menu_commands.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

// The settings toggles of the preview's own commands start here.
constexpr int32_t kPreviewCommandToggle = 100000;

// The area the preview lays its entries out in, from the page laid out as the window draws it;
// empty when the page shows no preview.
D2D1_RECT_F OwnMenuPreviewAreaIn(AppState& state, HWND window, const ui::WindowViewModel& vm) {
    RECT client{};
    if (window == nullptr || !GetClientRect(window, &client)) return {};
    const ui::MainRenderer& renderer = state.renderer;
    ui::SettingsLayout layout;
    ui::LayoutSettingsPage(layout, vm,
                           D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)},
                           renderer.scale, renderer.titleBarHeight, renderer.statusBarHeight, renderer.SettingsPainter());
    if (!(layout.own_menu_preview.left < layout.own_menu_preview.right)) return {};
    return ui::OwnMenuPreviewArea(layout.own_menu_preview, renderer.scale);
}

// The coordinate a drag of the kind follows: x for the row buttons, which stand in a line, y for
// the menus.
float DragAxis(uint32_t kind, int x, int y) { return static_cast<float>(kind == app::kOwnMenuRowButtons ? x : y); }

}  // namespace

bool PressOwnMenuPreviewEntry(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit,
                              int x, int y) {
    if (hit.element != ui::ElementId::SettingsToggle || hit.index < kPreviewCommandToggle ||
        hit.index >= kPreviewCommandToggle + app::kOwnMenuCommandCount) {
        return false;
    }
    // The range check above comes before the narrowing: index 100003 gives command 3.
    const auto command = static_cast<uint8_t>(hit.index - kPreviewCommandToggle);
    const D2D1_RECT_F area = OwnMenuPreviewAreaIn(state, window, vm);
    if (!(area.left < area.right)) return false;
    const uint32_t kind = ui::OwnMenuPreviewKind(vm);
    const std::vector<ui::OwnMenuPreviewRow> rows = ui::LayoutOwnMenuRows(
        vm, app::NormalizeMenuOrder(kind, ui::CurrentMenuOrder(vm)), area, state.renderer.scale);
    // Rows whose fixed field is not zero are passed over, even if their command number matches, so
    // they cannot be dragged.
    const auto row = std::find_if(rows.begin(), rows.end(), [command](const ui::OwnMenuPreviewRow& r) {
        return r.slot.slot.fixed == 0 && r.slot.slot.command == command;
    });
    if (row == rows.end()) return false;
    const float position = DragAxis(kind, x, y);
    const float start = kind == app::kOwnMenuRowButtons ? row->rect.left : row->rect.top;
    SetCapture(window);
    // The last argument is where inside the row the pointer took hold: a press at y 130 on a row
    // whose top is 120 passes 10.
    state.settingsController.BeginMenuItemDrag(command, position, position - start);
    return true;
}

bool MoveOwnMenuDrag(AppState& state, HWND window, int x, int y) {
    app::SettingsController& controller = state.settingsController;
    if (controller.drag_item < 0) return false;
    const uint32_t kind = controller.menu_kind == 1   ? app::kOwnMenuBackground
                          : controller.menu_kind == 2 ? app::kOwnMenuRowButtons
                                                      : app::kOwnMenuItem;
    // The window is repainted only when the controller reports a change, but the move counts as
    // handled either way.
    if (controller.UpdateMenuItemDrag(DragAxis(kind, x, y))) InvalidateRect(window, nullptr, FALSE);
    return true;
}

bool ReleaseOwnMenuDrag(AppState& state, HWND window) {
    app::SettingsController& controller = state.settingsController;
    if (controller.drag_item < 0) return false;
    // Read before the fields are reset below. A press released without movement skips the layout
    // and leaves the order as it was.
    const bool moved = controller.drag_moved;
    std::vector<uint8_t> order;
    bool reordered = false;
    if (moved) {
        // The frame record carries the drag while it has moved, so the preview lays out the drop
        // exactly as it was last drawn.
        const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
        const D2D1_RECT_F area = OwnMenuPreviewAreaIn(state, window, vm);
        if (area.left < area.right) {
            ui::OwnMenuPreviewLayout preview;
            ui::LayoutOwnMenuPreview(preview, vm, area, state.renderer.scale);
            const uint32_t kind = ui::OwnMenuPreviewKind(vm);
            // Both sides are full orders, so a command dropped back in its old place compares
            // equal and nothing is stored.
            reordered = preview.dragging && preview.order != app::NormalizeMenuOrder(kind, ui::CurrentMenuOrder(vm));
            order = std::move(preview.order);
        }
    }
    // Reset only after the view model above was built, since that takes the dragged state from the
    // controller.
    controller.drag_item = -1;
    controller.drag_moved = false;
    ReleaseCaptureOf(window);
    if (reordered) ShowMenuConfigChange(state, controller.SetMenuItemOrder(state.contextMenuConfig, order));
    // Needed even after a stored order, because ShowMenuConfigChange returns without repainting
    // when the row buttons are not affected.
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

void AbandonOwnMenuDrag(AppState& state) {
    state.settingsController.drag_item = -1;
    state.settingsController.drag_moved = false;
}

void ShowMenuConfigChange(AppState& state, const app::MenuToggleOutcome& outcome) {
    if (!outcome.rowButtons) return;
    ForEachWindow(state, [](AppState& window) {
        // The mask is written before the repaint is requested, and also for a window that has no
        // handle.
        WriteRowButtonsMask(window);
        if (window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
    });
}

}  // namespace quorl
