// The duplicate files page in the gallery and the layout tests: a finished folder scan with its
// groups, a running scan of chosen drives, and a truncated result of all local disks.

#include <string>

#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::test {
namespace {

using ui::SettingsLayout;
using ui::WindowViewModel;
using Kind = SettingsRectKind;

ui::DuplicateGroupRow SampleGroup(size_t g, size_t files) {
    ui::DuplicateGroupRow group;
    group.header = L"2.4 MB · " + std::to_wstring(files) + L" copies";
    for (size_t f = 0; f < files; ++f) {
        const std::wstring path = L"C:\\Users\\Ada\\Pictures\\Trip " + std::to_wstring(g) + L"\\IMG_" +
                                  std::to_wstring(4000 + f) + L".jpg";
        group.files.push_back({path, path, path + L" · 2026-10-16 00:50", f == 0});
    }
    return group;
}

void FillDuplicatesCommon(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageDuplicates;
    vm.duplicate_scope_hint = L"Full-disk scans skip Windows and Recycle Bin, may take a while, and can be cancelled.";
}

// A finished scan of a folder: three groups and "Delete all extras".
void FillDuplicatesFolder(WindowViewModel& vm) {
    FillDuplicatesCommon(vm);
    vm.duplicate_scan_scope = 0;
    vm.duplicate_scan_folder = L"C:\\Users\\Ada\\Pictures";
    vm.duplicate_can_start = true;
    vm.duplicate_groups = {SampleGroup(0, 2), SampleGroup(1, 3), SampleGroup(2, 1)};
    vm.duplicate_can_delete_all = true;
    vm.duplicate_delete_all_text = L"Delete all extras · 3";
}

// A scan of two of six drives comparing contents.
void FillDuplicatesDrives(WindowViewModel& vm) {
    FillDuplicatesCommon(vm);
    vm.duplicate_scan_scope = 1;
    for (const wchar_t* label : {L"C: Windows", L"D: Data", L"E: Backup", L"F:", L"G: Photos and videos", L"Z:"}) {
        const std::wstring text = label;
        vm.duplicate_drives.push_back({text, text.substr(0, 2) + L"\\", text[0] == L'D' || text[0] == L'G'});
    }
    vm.duplicate_scan_running = true;
    vm.duplicate_running = true;
    vm.duplicate_progress = 0.4f;
    vm.duplicate_progress_text = L"Comparing contents · 1,204 / 3,010";
    vm.duplicate_rate_text = L"84.2 MB/s · 312 files/s";
}

// A truncated result of all local disks: eight groups of two to nine files. (The gallery draws the
// whole page as tall as its content, so every group there gets its files.)
void FillDuplicatesAllDisks(WindowViewModel& vm) {
    FillDuplicatesCommon(vm);
    vm.duplicate_scan_scope = 2;
    vm.duplicate_can_start = true;
    vm.duplicate_result_text = L"Results truncated; only some groups are shown.";
    for (size_t g = 0; g < 8; ++g) vm.duplicate_groups.push_back(SampleGroup(g, 2 + g));
    vm.duplicate_can_delete_all = true;
    vm.duplicate_delete_all_text = L"Delete all extras · 44";
}

void AppendDuplicatesPageRects(const SettingsLayout& layout, SettingsRectList& out) {
    const SettingsLayout& l = layout;
    AddRect(out, "duplicates_scan_card", l.duplicates_scan_card, Kind::kCard);
    AddRects(out, "scope_tabs", l.scope_tabs, Kind::kControl);
    AddRect(out, "browse_folder_button", l.browse_folder_button, Kind::kControl);
    AddRect(out, "scan_button", l.scan_button, Kind::kControl);
    AddRect(out, "cancel_scan_button", l.cancel_scan_button, Kind::kControl);
    AddRects(out, "min_size_chips", l.min_size_chips, Kind::kControl);
    AddRects(out, "drive_chips", l.drive_chips, Kind::kControl);
    AddRect(out, "progress_box", l.progress_box, Kind::kCard);
    AddRect(out, "delete_all_button", l.delete_all_button, Kind::kControl);
    AddRects(out, "duplicate_group_cards", l.duplicate_group_cards, Kind::kCard);
    AddRects(out, "item_keep_boxes", l.item_keep_boxes, Kind::kControl);
    AddRects(out, "item_rows", l.item_rows, Kind::kRow);
    AddRects(out, "group_delete_buttons", l.group_delete_buttons, Kind::kControl);
}

}  // namespace

SettingsGalleryPage DuplicatesSettingsSamples() {
    return {"duplicates",
            AppendDuplicatesPageRects,
            {{"", FillDuplicatesFolder}, {"drives", FillDuplicatesDrives}, {"all-disks", FillDuplicatesAllDisks}}};
}

}  // namespace quorl::test
