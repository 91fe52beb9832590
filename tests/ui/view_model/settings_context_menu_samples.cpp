// The context-menu settings page in the gallery and the layout tests: the item menu as it ships, the
// background menu in an order of the user's, the row buttons, the item menu with every own command
// switched off, and a command dragged in the preview. The preview's own entries are listed with the
// page's rectangles, laid out as the drawing and the hit test lay them out.

#include <memory>

#include "ui/view_model/own_menu_commands.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::test {
namespace {

using ui::SettingsLayout;
using ui::WindowViewModel;
using Kind = SettingsRectKind;

// Three shell entries ahead of the 22 own commands, the orders as the configuration gives them.
void FillMenuPage(WindowViewModel& vm, int tab) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageContextMenu;
    vm.context_menu_tab = tab;
    vm.context_menu_entries.clear();
    for (const wchar_t* label : {L"Open with", L"Share", L"Scan with Defender"}) {
        ui::ContextMenuEntryRow row;
        row.label = label;
        row.enabled = true;
        vm.context_menu_entries.push_back(row);
    }
    vm.shell_entry_count = vm.context_menu_entries.size();
    for (uint32_t command = 0; command < app::kOwnMenuCommandCount; ++command) {
        ui::ContextMenuEntryRow row;
        row.key = std::wstring(app::OwnMenuItemKey(command));
        row.label = app::OwnMenuItemLabel(command);
        row.category = 5;
        row.enabled = true;
        vm.context_menu_entries.push_back(row);
    }
    vm.own_order_item = app::ReorderableMenuSlots(0);
    vm.own_order_background = app::ReorderableMenuSlots(1);
    vm.own_order_row_buttons = app::ReorderableMenuSlots(2);
}

void AppendPreviewRects(const SettingsLayout& l, const WindowViewModel& vm, SettingsRectList& out) {
    if (l.own_menu_preview.bottom <= l.own_menu_preview.top) return;
    ui::OwnMenuPreviewLayout preview;
    // The navigation entries are 40 DIP high at every scale.
    const float s = (l.nav_items[0].bottom - l.nav_items[0].top) / 40.0f;
    ui::LayoutOwnMenuPreview(preview, vm, ui::OwnMenuPreviewArea(l.own_menu_preview, s), s);
    for (size_t i = 0; i < preview.rows.size(); ++i) {
        out.push_back({"preview_rows[" + std::to_string(i) + "]", preview.rows[i].rect, Kind::kControl});
    }
    if (preview.dragging) {
        AddRect(out, "preview_drop_slot", preview.drop_slot, Kind::kRow);
        AddRect(out, "preview_drag_ghost", preview.drag_ghost, Kind::kText);
    }
}

void AppendContextMenuPageRects(const SettingsLayout& layout, SettingsRectList& out) {
    const SettingsLayout& l = layout;
    AddRect(out, "menu_intro_text", l.menu_intro_text, Kind::kText);
    AddRect(out, "menu_summary_cards[0]", l.menu_summary_cards[0], Kind::kCard);
    AddRect(out, "menu_summary_cards[1]", l.menu_summary_cards[1], Kind::kControl);
    AddRect(out, "menu_items_card", l.menu_items_card, Kind::kCard);
    AddRect(out, "restore_defaults_button", l.restore_defaults_button, Kind::kControl);
    for (int i = 0; i < 3; ++i) {
        AddRect(out, ("menu_preset_buttons[" + std::to_string(i) + "]").c_str(), l.menu_preset_buttons[i],
                Kind::kControl);
    }
    // The mark of a hand-made mask only shows.
    AddRect(out, "menu_preset_buttons[3]", l.menu_preset_buttons[3], Kind::kText);
    AddRect(out, "menu_kind_frame", l.menu_kind_frame, Kind::kCard);
    AddRects(out, "menu_kind_tabs", l.menu_kind_tabs, Kind::kControl);
    AddRects(out, "menu_fixed_rows", l.menu_fixed_rows, Kind::kRow);
    AddRects(out, "menu_entry_rows", l.menu_entry_rows, Kind::kControl);
    AddRect(out, "own_menu_preview", l.own_menu_preview, Kind::kCard);
    AddRect(out, "restore_order_button", l.restore_order_button, Kind::kControl);
    AddRect(out, "system_menu_link", l.system_menu_link, Kind::kControl);
}

}  // namespace

SettingsGalleryPage ContextMenuSettingsSamples() {
    // The rectangle list has only the layout; the preview's entries need the frame record too, so
    // each state leaves its record here for the list that follows its layout.
    auto shown = std::make_shared<WindowViewModel>();
    auto state = [shown](std::string name, std::function<void(WindowViewModel&)> fill) {
        return SettingsGalleryState{std::move(name), [shown, fill](WindowViewModel& vm) {
                                        fill(vm);
                                        *shown = vm;
                                    }};
    };
    SettingsGalleryPage page;
    page.name = "context-menu";
    page.rects = [shown](const SettingsLayout& layout, SettingsRectList& out) {
        AppendContextMenuPageRects(layout, out);
        AppendPreviewRects(layout, *shown, out);
    };
    page.states = {
        state("", [](WindowViewModel& vm) { FillMenuPage(vm, 0); }),
        state("background-reordered",
              [](WindowViewModel& vm) {
                  FillMenuPage(vm, 1);
                  vm.own_order_background = app::NormalizeMenuOrder(1, {19, 17});
              }),
        state("row-buttons", [](WindowViewModel& vm) { FillMenuPage(vm, 2); }),
        // The fixed entries stay in the menu and in its preview with every own command off.
        state("all-off",
              [](WindowViewModel& vm) {
                  FillMenuPage(vm, 0);
                  vm.own_items_disabled_mask = (1u << app::kOwnMenuCommandCount) - 1;
              }),
        // Pin to Quick access dragged, the pointer well down the preview.
        state("drag",
              [](WindowViewModel& vm) {
                  FillMenuPage(vm, 0);
                  vm.drag_entry_index = 3;
                  vm.drag_x = 560.0f;
                  vm.drag_y = 12.0f;
              }),
    };
    return page;
}

}  // namespace quorl::test
