// The about and diagnostics page in the gallery and the layout tests: an update offered with the
// newest version's notes open, and a build without an update service whose controller has a message.

#include <string>
#include <vector>

#include "core/about.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::test {
namespace {

using ui::SettingsLayout;
using ui::WindowViewModel;
using Kind = SettingsRectKind;

// Three versions of notes; the frame record only points at them, so they live as long as the process.
const std::vector<ReleaseNote>& SampleReleaseNotes() {
    static const std::vector<ReleaseNote> notes = {
        {L"1.0.56",
         true,
         {L"What's new", L"Folder listings of network shares start while the share is still answering.",
          L"The duplicate finder skips Windows and the Recycle Bin in full-disk scans and can be cancelled at any "
          L"time, also while it compares contents.",
          std::wstring()},
         {false, true, true, false}},
        {L"1.0.55", false, {L"Tabs can be dragged between windows."}, {true}},
        {L"1.0.54", false, {L"Fixes"}, {false}},
    };
    return notes;
}

void FillAboutCommon(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageAbout;
    vm.version_text = L"Version 1.0.56";
    vm.build_text = L"Build ID: 20261016T005022Z-C715C169";
    vm.about_lines = {{L"Version", L"1.0.56"},
                      {L"Built", L"2026-10-16 00:50"},
                      {L"Build ID", L"20261016T005022Z-C715C169"},
                      {L"Windows", L"Windows 11 Pro 23H2 (22631.2861)"},
                      {L"Location", L"C:\\Program Files\\Quorl"},
                      {L"Index service", L"Running"},
                      {L"Display", L"150 %"}};
    vm.release_notes = &SampleReleaseNotes();
    vm.about_expanded_item = -1;
}

// An update offered by the configured service, the newest notes open.
void FillAboutUpdate(WindowViewModel& vm) {
    FillAboutCommon(vm);
    vm.update_service_configured = true;
    vm.update_available = true;
    vm.update_version = L"1.0.57";
    vm.update_status_text = L"Quorl 1.0.57 is available";
    vm.about_expanded_item = 0;
}

// No update service in this build, an export of diagnostics running and the controller's message
// above "What's new".
void FillAboutNoService(WindowViewModel& vm) {
    FillAboutCommon(vm);
    vm.update_status_text = L"Signed update service is not configured in this build";
    vm.diagnostics_exporting = true;
    vm.index_move_message = L"The index could not be moved: the folder is not empty.";
    vm.about_expanded_item = 1;
}

void AppendAboutPageRects(const SettingsLayout& layout, SettingsRectList& out) {
    const SettingsLayout& l = layout;
    AddRect(out, "about_card", l.about_card, Kind::kCard);
    AddRect(out, "more_apps_card", l.more_apps_card, Kind::kCard);
    AddRects(out, "more_apps_rows", l.more_apps_rows, Kind::kControl);
    AddRect(out, "diagnostics_card", l.diagnostics_card, Kind::kCard);
    AddRect(out, "about_performance_row", l.about_performance_row, Kind::kControl);
    AddRects(out, "diagnostics_buttons", l.diagnostics_buttons, Kind::kControl);
    AddRect(out, "update_card", l.update_card, Kind::kCard);
    AddRect(out, "check_updates_button", l.check_updates_button, Kind::kControl);
    AddRect(out, "update_button", l.update_button, Kind::kControl);
    AddRect(out, "auto_check_row", l.auto_check_row, Kind::kControl);
    AddRect(out, "copy_info_button", l.copy_info_button, Kind::kControl);
    AddRect(out, "project_page_button", l.project_page_button, Kind::kControl);
    AddRect(out, "whats_new_card", l.whats_new_card, Kind::kCard);
    AddRect(out, "all_releases_button", l.all_releases_button, Kind::kControl);
    AddRects(out, "version_rows", l.version_rows, Kind::kControl);
    AddRect(out, "expanded_notes", l.expanded_notes, Kind::kText);
}

}  // namespace

SettingsGalleryPage AboutSettingsSamples() {
    return {"about", AppendAboutPageRects, {{"", FillAboutUpdate}, {"no-service", FillAboutNoService}}};
}

}  // namespace quorl::test
