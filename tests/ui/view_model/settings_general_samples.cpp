// The general settings page in the gallery and the layout tests: the switch on and in effect with
// "More options" open, changed back by another copy of the program, and a failed task.

#include "tests/ui/view_model/settings_page_samples.h"

#include "ui/view_model/window_view_model.h"

namespace quorl::test {
namespace {

using ui::SettingsLayout;
using ui::WindowViewModel;
using Kind = SettingsRectKind;

// A general page whose default-file-manager switch is on and in effect, with "More options" open.
void FillGeneralOn(WindowViewModel& vm) {
    // The fill functions assign only the fields their state needs and reset nothing, so a field
    // not named here keeps the value it had on entry. Each sample therefore needs a model of its
    // own; running FillGeneralFailed after this one would leave integration_enabled true.
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageGeneral;
    // The value is a set of bits, one for each section that can open. 7 is 1 + 2 + 4, while the
    // other two samples use 6, which drops bit 0 and so closes "More options".
    vm.expanded_sections = 7;
    vm.integration_enabled = true;
    // The three samples tell the states apart by this number: 1 is on and in effect, 2 is changed
    // back by another copy, 3 is a failed task.
    vm.default_manager_state = 1;
    vm.default_manager_any_on = true;
    vm.take_over_explorer_windows_saved = true;
    vm.keep_running_on_close = true;
    vm.launch_on_startup = true;
    vm.tips_seen_any = true;
}

// The switch changed back by another copy of the program: the attention box with both buttons,
// "More options" closed.
void FillGeneralAttention(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageGeneral;
    vm.expanded_sections = 6;
    // The setting itself stays on here although the state is 2. The sample depends on that
    // difference: wanted by the user, but no longer in effect.
    vm.integration_enabled = true;
    vm.default_manager_state = 2;
    vm.default_manager_attention = true;
    vm.default_manager_any_on = true;
    // The path of the other copy. It holds spaces and parentheses, so the attention box is laid
    // out with a realistic path and not with a single short word.
    vm.default_manager_drift_text = L"C:\\Program Files\\Quorl (2)\\quorl.exe";
}

// A failed integration task with its reason, the switch off.
void FillGeneralFailed(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageGeneral;
    vm.expanded_sections = 6;
    // integration_enabled is not assigned in this function, so the switch is off only if the model
    // came in with it off.
    vm.default_manager_state = 3;
    vm.default_manager_attention = true;
    // One string carries both the reason and the place of the log. %LOCALAPPDATA% is plain text in
    // this literal; nothing here expands it.
    vm.default_manager_text =
        L"Could not apply: Access is denied. Details: %LOCALAPPDATA%\\Quorl\\logs\\integration.log.";
}

}  // namespace

// Turns a finished layout into a flat list of named rectangles with a kind each. Every field is
// handed on without asking whether the layout placed it, so this one list serves all three
// samples, with "More options" open or closed. A new rectangle on the page has to be added here to
// appear in the list.
void AppendGeneralPageRects(const SettingsLayout& layout, SettingsRectList& out) {
    const SettingsLayout& l = layout;
    // AddRects takes the fields that hold several rectangles under one name, AddRect those that
    // hold a single one.
    AddRects(out, "section_titles", l.section_titles, Kind::kText);
    AddRects(out, "group_cards", l.group_cards, Kind::kCard);
    AddRect(out, "footer_text", l.footer_text, Kind::kText);
    AddRect(out, "theme_card", l.theme_card, Kind::kCard);
    AddRects(out, "theme_tiles", l.theme_tiles, Kind::kControl);
    AddRects(out, "language_controls", l.language_controls, Kind::kControl);
    AddRect(out, "performance_row", l.performance_row, Kind::kControl);
    AddRects(out, "section_expanders", l.section_expanders, Kind::kControl);

    // This group nests cards: the note box and the attention box are kCard like the card around
    // them. Chips and labels are kText, and only the parts the user can press are kControl.
    AddRect(out, "default_manager_card", l.default_manager_card, Kind::kCard);
    AddRect(out, "default_manager_note_box", l.default_manager_note_box, Kind::kCard);
    AddRects(out, "default_manager_actions", l.default_manager_actions, Kind::kControl);
    AddRect(out, "default_manager_title", l.default_manager_title, Kind::kText);
    AddRect(out, "default_manager_status_chip", l.default_manager_status_chip, Kind::kText);
    AddRect(out, "default_manager_attention_box", l.default_manager_attention_box, Kind::kCard);
    AddRect(out, "default_manager_targets_label", l.default_manager_targets_label, Kind::kText);
    AddRect(out, "experimental_chip", l.experimental_chip, Kind::kText);
    AddRects(out, "default_manager_target_chips", l.default_manager_target_chips, Kind::kText);
    AddRect(out, "default_manager_also_label", l.default_manager_also_label, Kind::kText);
    AddRect(out, "try_it_button", l.try_it_button, Kind::kControl);
    AddRect(out, "default_manager_note", l.default_manager_note, Kind::kText);

    // From here on the kind follows the structure of the row. A row with separate parts to press
    // is kRow, and its picker, tiles, segments, buttons or track follow as kControl. A row without
    // such parts is kControl as a whole, as acrylic_menus_row is. Keep to this when adding a row,
    // or the row and its own controls end up with the same kind.
    AddRect(out, "accent_row", l.accent_row, Kind::kRow);
    AddRect(out, "accent_picker", l.accent_picker, Kind::kControl);
    AddRect(out, "window_effect_row", l.window_effect_row, Kind::kRow);
    AddRects(out, "window_effect_tiles", l.window_effect_tiles, Kind::kControl);
    AddRect(out, "acrylic_menus_row", l.acrylic_menus_row, Kind::kControl);
    AddRect(out, "row_height_row", l.row_height_row, Kind::kRow);
    AddRects(out, "file_list_switch_rows", l.file_list_switch_rows, Kind::kControl);
    AddRects(out, "row_height_segments", l.row_height_segments, Kind::kControl);
    AddRect(out, "folders_first_row", l.folders_first_row, Kind::kRow);
    AddRects(out, "folders_first_segments", l.folders_first_segments, Kind::kControl);
    AddRect(out, "default_location_row", l.default_location_row, Kind::kRow);
    AddRects(out, "default_location_buttons", l.default_location_buttons, Kind::kControl);
    AddRect(out, "startup_row", l.startup_row, Kind::kRow);
    AddRects(out, "startup_segments", l.startup_segments, Kind::kControl);
    AddRect(out, "tray_icon_row", l.tray_icon_row, Kind::kRow);
    AddRects(out, "tray_icon_segments", l.tray_icon_segments, Kind::kControl);
    AddRect(out, "new_tabs_row", l.new_tabs_row, Kind::kRow);
    AddRects(out, "new_tabs_segments", l.new_tabs_segments, Kind::kControl);
    AddRect(out, "external_folders_row", l.external_folders_row, Kind::kRow);
    AddRects(out, "external_folders_segments", l.external_folders_segments, Kind::kControl);
    AddRect(out, "close_with_last_tab_row", l.close_with_last_tab_row, Kind::kControl);
    AddRect(out, "double_click_tab_row", l.double_click_tab_row, Kind::kControl);
    AddRect(out, "confirm_delete_row", l.confirm_delete_row, Kind::kControl);
    AddRect(out, "start_in_tray_row", l.start_in_tray_row, Kind::kControl);
    AddRect(out, "text_rendering_row", l.text_rendering_row, Kind::kRow);
    AddRects(out, "text_rendering_segments", l.text_rendering_segments, Kind::kControl);
    AddRect(out, "font_size_row", l.font_size_row, Kind::kRow);
    AddRects(out, "font_size_segments", l.font_size_segments, Kind::kControl);
    AddRect(out, "staging_icon_row", l.staging_icon_row, Kind::kRow);
    AddRects(out, "staging_icon_segments", l.staging_icon_segments, Kind::kControl);
    // The controls of this row were already added near the top as "language_controls", so the pair
    // does not stand together like the others.
    AddRect(out, "language_row", l.language_row, Kind::kRow);
    AddRect(out, "background_image_row", l.background_image_row, Kind::kRow);
    // The preview gets kText, the kind used in this list for parts of a row or card that are not
    // pressed; the buttons beside it are the controls.
    AddRect(out, "background_image_thumb", l.background_image_thumb, Kind::kText);
    AddRects(out, "background_image_buttons", l.background_image_buttons, Kind::kControl);
    AddRect(out, "transparency_row", l.transparency_row, Kind::kRow);
    AddRects(out, "transparency_track", l.transparency_track, Kind::kControl);
    AddRect(out, "blur_row", l.blur_row, Kind::kRow);
    AddRects(out, "blur_track", l.blur_track, Kind::kControl);
    AddRect(out, "launch_at_sign_in_row", l.launch_at_sign_in_row, Kind::kControl);
    AddRect(out, "keep_running_row", l.keep_running_row, Kind::kControl);
    AddRects(out, "more_options_switch_rows", l.more_options_switch_rows, Kind::kControl);
    AddRect(out, "reset_tips_button", l.reset_tips_button, Kind::kControl);
    AddRect(out, "blank_double_click_row", l.blank_double_click_row, Kind::kRow);
    AddRects(out, "blank_double_click_segments", l.blank_double_click_segments, Kind::kControl);
    AddRect(out, "recycle_bin_row", l.recycle_bin_row, Kind::kControl);
    AddRect(out, "external_apps_row", l.external_apps_row, Kind::kControl);
    AddRect(out, "default_manager_switch_row", l.default_manager_switch_row, Kind::kControl);
    AddRect(out, "shell_tag_menu_row", l.shell_tag_menu_row, Kind::kControl);
    AddRect(out, "change_tracking_row", l.change_tracking_row, Kind::kControl);
    AddRect(out, "change_days_row", l.change_days_row, Kind::kRow);
    AddRects(out, "change_days_segments", l.change_days_segments, Kind::kControl);
}

// Only ties the page name to functions; nothing is filled or laid out here. The caller has to run
// a fill function on a model, lay that model out and pass the layout to AppendGeneralPageRects.
// The fill functions are local to this file, so this list is the way to reach them.
SettingsGalleryPage GeneralSettingsSamples() {
    return {"general",
            AppendGeneralPageRects,
            {{"", FillGeneralOn}, {"attention", FillGeneralAttention}, {"failed", FillGeneralFailed}}};
}

}  // namespace quorl::test
