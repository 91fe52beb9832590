// The search and indexing page in the gallery and the layout tests: everything open with drives,
// excluded folders, the system exclusions listed and a server folder; and a fresh install with the
// storage section closed, nothing indexed and contents searched on demand.

#include "tests/ui/view_model/settings_page_samples.h"

#include "ui/view_model/window_view_model.h"

namespace quorl::test {
namespace {

using ui::SettingsLayout;
using ui::WindowViewModel;
using Kind = SettingsRectKind;

// Feeds the index settings page to the tests in three states and turns its layout into a flat list
// of named rectangles. Each fill function writes one state into a record that the caller supplies,
// AppendIndexPageRects reads a finished layout, and IndexSettingsSamples hands them over together
// as the page "index". The fills set only the fields in which a state departs from the record's
// defaults, and the full one appends rows with push_back, so each expects a newly made record:
// filling one twice would list the drives twice.
void FillIndexFull(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageIndex;
    // One bit stands for each collapsible section. 7 is binary 111, so the three lowest bits are
    // set and those sections are open.
    vm.expanded_sections = 7;
    vm.index_service_connected = true;
    vm.index_status_text = L"Up to date";
    vm.index_path = L"C:\\ProgramData\\Quorl\\Index";
    for (const wchar_t* label : {L"Local Disk (C:)", L"Data (D:)"}) {
        ui::IndexVolumeRow row;
        row.label = label;
        row.detail_text = L"NTFS \u00B7 Fixed drive";
        row.enabled = true;
        row.ntfs = true;
        vm.index_volumes.push_back(row);
    }
    vm.index_excluded_paths = {L"D:\\Builds", L"C:\\Users\\Public\\Videos"};
    vm.system_exclusions_reported = true;
    vm.system_exclusions_on = true;
    vm.system_exclusion_groups = 23;
    vm.system_exclusions_expanded = true;
    ui::NetworkRootRow root;
    // In the literal each doubled backslash gives one, and the third backslash before the u starts
    // a character escape. The path therefore has a server, a share and a folder named with two
    // Chinese characters, which puts non-Latin text into a row.
    root.path = L"\\\\nas\\share\\\u7167\u7247";
    root.state_text = L"Synced \u00B7 128,420 items";
    vm.network_roots.push_back(root);
    vm.content_roots.push_back({L"C:\\", L"Indexing contents", false});
    vm.content_summary_text = L"1 drives \u00B7 48,210 files";
}

void FillIndexFresh(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageIndex;
    // 5 is binary 101: the middle bit, the one of the storage section, is clear, while the
    // sections on either side of it stay open. The empty state below differs by setting this bit
    // too.
    vm.expanded_sections = 5;
    vm.content_on_demand = true;
}

// The storage section open on a fresh install: the empty boxes and the service to install.
void FillIndexEmpty(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageIndex;
    vm.expanded_sections = 7;
}

// Gives each rectangle the name of its layout field, so a report can be traced back to the field.
// Nothing is tested here for being laid out: a field that the current state leaves at zero is
// handed on like the others. A new field of the page has to be added here to reach the list.
void AppendIndexPageRects(const SettingsLayout& layout, SettingsRectList& out) {
    const SettingsLayout& l = layout;
    AddRects(out, "section_titles", l.section_titles, Kind::kText);
    AddRects(out, "group_cards", l.group_cards, Kind::kCard);
    AddRect(out, "footer_text", l.footer_text, Kind::kText);
    AddRects(out, "section_expanders", l.section_expanders, Kind::kControl);
    AddRect(out, "file_name_index_row", l.file_name_index_row, Kind::kRow);
    AddRect(out, "content_summary_row", l.content_summary_row, Kind::kRow);
    AddRect(out, "content_types_box", l.content_types_box, Kind::kRow);
    AddRect(out, "content_pause_button", l.content_pause_button, Kind::kControl);
    AddRect(out, "content_encoding_row", l.content_encoding_row, Kind::kControl);
    AddRect(out, "content_rebuild_row", l.content_rebuild_row, Kind::kControl);
    AddRect(out, "content_empty_box", l.content_empty_box, Kind::kCard);
    AddRect(out, "pinyin_row", l.pinyin_row, Kind::kControl);
    AddRect(out, "global_search_row", l.global_search_row, Kind::kControl);
    AddRect(out, "hotkey_row", l.hotkey_row, Kind::kRow);
    AddRect(out, "hotkey_box", l.hotkey_box, Kind::kControl);
    AddRect(out, "index_status_row", l.index_status_row, Kind::kRow);
    AddRect(out, "index_location_row", l.index_location_row, Kind::kRow);
    AddRect(out, "index_actions_card", l.index_actions_card, Kind::kCard);
    AddRects(out, "index_action_buttons", l.index_action_buttons, Kind::kControl);
    AddRects(out, "volume_rows", l.volume_rows, Kind::kControl);
    AddRect(out, "add_exclusion_button", l.add_exclusion_button, Kind::kControl);
    AddRect(out, "exclusions_empty_box", l.exclusions_empty_box, Kind::kCard);
    AddRect(out, "exclusions_card", l.exclusions_card, Kind::kCard);
    AddRect(out, "system_exclusions_row", l.system_exclusions_row, Kind::kControl);
    AddRect(out, "customize_chip", l.customize_chip, Kind::kControl);
    AddRects(out, "system_exclusion_chips", l.system_exclusion_chips, Kind::kText);
    AddRects(out, "system_exclusion_rows", l.system_exclusion_rows, Kind::kControl);
    AddRects(out, "excluded_path_rows", l.excluded_path_rows, Kind::kRow);
    AddRects(out, "excluded_path_remove_buttons", l.excluded_path_remove_buttons, Kind::kControl);
    AddRects(out, "server_folder_buttons", l.server_folder_buttons, Kind::kControl);
    AddRects(out, "server_folder_rows", l.server_folder_rows, Kind::kRow);
    AddRects(out, "server_folder_remove_buttons", l.server_folder_remove_buttons, Kind::kControl);
}

}  // namespace

// The three states share one rectangle collector, so the same field names come up for each of them
// and the states can be compared field by field.
SettingsGalleryPage IndexSettingsSamples() {
    return {"index",
            AppendIndexPageRects,
            {{"", FillIndexFull}, {"fresh", FillIndexFresh}, {"empty", FillIndexEmpty}}};
}

}  // namespace quorl::test
