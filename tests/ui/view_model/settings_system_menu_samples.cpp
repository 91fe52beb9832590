// The system context-menu page in the gallery and the layout tests: a scene with leftovers, waiting
// changes and the selected entry's details in the side panel; a scene of extensions with its
// sub-scopes, the last message and a drag in the live sketch; and the overview while changes apply.

#include <memory>
#include <string>

#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/view_model/system_menu_sketch_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::test {
namespace {

using ui::SettingsLayout;
using ui::SysCtxView;
using ui::WindowViewModel;
using Kind = SettingsRectKind;

// The sketch is not part of the page's record: the drawing lays it out from the view into the side
// panel. The gallery fills, lays out and lists one state at a time, so the view of the state being
// listed is the one filled last.
std::shared_ptr<const SysCtxView>& LastSampleView() {
    static std::shared_ptr<const SysCtxView> view;
    return view;
}

SysCtxView SampleView() {
    SysCtxView view;
    view.state = SysCtxView::kStateReady;
    view.scenes.resize(16);
    for (int i = 0; i < 16; ++i) view.scenes[static_cast<size_t>(i)].group = i < 8 ? 0 : i < 12 ? 1 : 2;
    view.filter_counts = {6, 2, 3, 4, 2, 1};
    view.undo_count = 1;

    SysCtxView::Entry plain;
    plain.registry_path = L"HKEY_CLASSES_ROOT\\*\\shell\\OpenWithEditor";
    plain.file_path = L"C:\\Program Files\\Editor\\editor.exe";
    plain.publisher = L"Editor Ltd";
    plain.note = L"Adds \"Open with Editor\" to the menu of every file.";
    SysCtxView::Entry machine = plain;
    machine.machine_scope = true;
    machine.quorl_menu_key = 4;
    SysCtxView::Entry windows = plain;
    windows.owned_by_windows = true;
    windows.registry_path = L"HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\Sharing";
    windows.file_path.clear();
    windows.publisher = L"Microsoft Corporation";
    SysCtxView::Entry leftover = plain;
    leftover.leftover = true;
    leftover.file_path = L"C:\\Program Files\\Gone\\gone.dll";
    SysCtxView::Entry marked = leftover;
    marked.marked_for_delete = true;
    view.entries = {plain, machine, windows, leftover, marked, plain};
    view.leftover_count = 2;
    view.selected_entry = 1;

    view.sketch_entries.resize(9);
    view.sketch_entries[0].position = 0;
    view.sketch_entries[0].positionable = true;
    view.sketch_entries[3].positionable = true;
    view.sketch_entries[5].position = 3;
    view.sketch_entries[6].hidden = true;
    view.sketch_entries[7].hidden = true;
    view.sketch_entries[7].pending_visibility = 1;
    return view;
}

void Show(WindowViewModel& vm, SysCtxView view) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPageSystemMenu;
    auto shared = std::make_shared<const SysCtxView>(std::move(view));
    LastSampleView() = shared;
    vm.system_menu_rows = std::move(shared);
}

// Files: two changes wait, two leftovers, the machine-wide entry selected on the Details tab.
void FillScene(WindowViewModel& vm) {
    SysCtxView view = SampleView();
    view.pending_count = 2;
    view.panel_tab = 1;
    Show(vm, std::move(view));
}

// By extension: its sub-scopes, the last message, and entry 3 dragged in the live sketch.
void FillExtensionsDrag(WindowViewModel& vm) {
    SysCtxView view = SampleView();
    view.scene_index = 10;
    view.sub_scopes = {L".txt", L".log", L".md", L".json", L".xml", L".csv", L".ini", L".reg", L".ps1", L".bat"};
    view.message = L"Applied 2 changes; a backup was saved first.";
    view.panel_tab = 0;
    view.dragging = true;
    view.drag_entry = 3;
    view.drag_grab = 10.0f;
    // Near the top of the sketch in a window of the gallery's heights.
    view.drag_y = 330.0f;
    Show(vm, std::move(view));
}

// The overview while a batch applies: the bar without its buttons.
void FillOverviewApplying(WindowViewModel& vm) {
    SysCtxView view = SampleView();
    view.overview = true;
    view.state = SysCtxView::kStateApplying;
    view.pending_count = 1;
    view.slow_extensions = {{true, false, true}, {true, true, true}, {false, false, false}};
    view.foreign_marks.resize(2);
    view.journal.resize(3);
    Show(vm, std::move(view));
}

void AppendDetailsRects(const ui::SystemMenuEntryDetailsLayout& d, SettingsRectList& out) {
    AddRect(out, "details.frame", d.frame, Kind::kCard);
    AddRect(out, "details.header", d.header, Kind::kText);
    AddRect(out, "details.windows_switch_row", d.windows_switch_row, Kind::kRow);
    AddRect(out, "details.windows_switch", d.windows_switch, Kind::kControl);
    AddRect(out, "details.quorl_switch_row", d.quorl_switch_row, Kind::kRow);
    AddRect(out, "details.quorl_switch", d.quorl_switch, Kind::kControl);
    AddRect(out, "details.note_box", d.note_box, Kind::kText);
    AddRect(out, "details.copy_path_button", d.copy_path_button, Kind::kControl);
    AddRect(out, "details.open_folder_button", d.open_folder_button, Kind::kControl);
    AddRect(out, "details.leftover_button", d.leftover_button, Kind::kControl);
    AddRects(out, "details.lines", d.lines, Kind::kText);
}

void AppendOverviewRects(const ui::SystemMenuOverviewLayout& o, SettingsRectList& out) {
    AddRect(out, "overview.stats_card", o.stats_card, Kind::kCard);
    AddRect(out, "overview.slow_card", o.slow_card, Kind::kCard);
    AddRect(out, "overview.marks_card", o.marks_card, Kind::kCard);
    AddRect(out, "overview.journal_card", o.journal_card, Kind::kCard);
    AddRects(out, "overview.stat_tiles", o.stat_tiles, Kind::kText);
    AddRects(out, "overview.slow_rows", o.slow_rows, Kind::kRow);
    AddRects(out, "overview.skip_buttons", o.skip_buttons, Kind::kControl);
    AddRects(out, "overview.turn_off_buttons", o.turn_off_buttons, Kind::kControl);
    AddRects(out, "overview.mark_rows", o.mark_rows, Kind::kRow);
    AddRects(out, "overview.restore_buttons", o.restore_buttons, Kind::kControl);
    AddRects(out, "overview.journal_rows", o.journal_rows, Kind::kRow);
    AddRect(out, "overview.slow_empty", o.slow_empty, Kind::kText);
    AddRect(out, "overview.marks_empty", o.marks_empty, Kind::kText);
    AddRect(out, "overview.journal_empty", o.journal_empty, Kind::kText);
}

// The live sketch as the drawing lays it out into the side panel, drag included.
void AppendSketchRects(const ui::SystemMenuPageLayout& p, SettingsRectList& out) {
    const std::shared_ptr<const SysCtxView>& view = LastSampleView();
    if (!view || !p.wide || view->panel_tab != 0 || view->overview) return;
    ui::SystemMenuSketchLayout sketch;
    ui::LayoutSystemMenuEntries(sketch, *view, p.side_panel_content, p.scale, true);
    AddRect(out, "sketch.caption", sketch.caption, Kind::kText);
    AddRect(out, "sketch.menu_frame", sketch.menu_frame, Kind::kCard);
    AddRect(out, "sketch.hidden_header", sketch.hidden_header, Kind::kText);
    AddRect(out, "sketch.hidden_frame", sketch.hidden_frame, Kind::kCard);
    AddRect(out, "sketch.footer_hint", sketch.footer_hint, Kind::kText);
    AddRects(out, "sketch.entry_rects", sketch.entry_rects, Kind::kRow);
    AddRects(out, "sketch.section_headers", sketch.section_headers, Kind::kText);
    AddRect(out, "sketch.more_visible", sketch.more_visible, Kind::kRow);
    AddRect(out, "sketch.more_hidden", sketch.more_hidden, Kind::kRow);
    AddRect(out, "sketch.drop_slot", sketch.drop_slot, Kind::kCard);
    AddRect(out, "sketch.drag_ghost", sketch.drag_ghost, Kind::kControl);
}

// Every rectangle that the system context-menu page writes, and the live sketch of its side panel.
void AppendSystemMenuPageRects(const SettingsLayout& layout, SettingsRectList& out) {
    const ui::SystemMenuPageLayout& p = layout.system_menu_layout;
    AddRect(out, "intro_text", p.intro_text, Kind::kText);
    AddRect(out, "undo_button", p.undo_button, Kind::kControl);
    AddRect(out, "activity_log_button", p.activity_log_button, Kind::kControl);
    AddRect(out, "restore_all_button", p.restore_all_button, Kind::kControl);
    AddRect(out, "own_menu_card", p.own_menu_card, Kind::kControl);
    AddRect(out, "system_menu_card", p.system_menu_card, Kind::kCard);
    AddRect(out, "scene_panel", p.scene_panel, Kind::kCard);
    AddRects(out, "scene_rows", p.scene_rows, Kind::kControl);
    AddRect(out, "overview_row", p.overview_row, Kind::kControl);
    AddRects(out, "group_headers", p.group_headers, Kind::kText);
    AddRect(out, "list_panel", p.list_panel, Kind::kCard);
    AddRect(out, "list_header", p.list_header, Kind::kText);
    AddRect(out, "refresh_button", p.refresh_button, Kind::kControl);
    AddRect(out, "clean_up_button", p.clean_up_button, Kind::kControl);
    AddRects(out, "filter_chips", p.filter_chips, Kind::kControl);
    AddRects(out, "sub_scope_chips", p.sub_scope_chips, Kind::kControl);
    AddRect(out, "separator", p.separator, Kind::kFrame);
    AddRect(out, "empty_list", p.empty_list, Kind::kText);
    AddRects(out, "entry_rows", p.entry_rows, Kind::kRow);
    AddRects(out, "entry_switches", p.entry_switches, Kind::kControl);
    AddRects(out, "entry_more_buttons", p.entry_more_buttons, Kind::kControl);
    AddRects(out, "entry_leftover_buttons", p.entry_leftover_buttons, Kind::kControl);
    AppendOverviewRects(p.overview_content, out);
    AddRect(out, "side_panel", p.side_panel, Kind::kCard);
    AddRect(out, "preview_tab", p.preview_tab, Kind::kControl);
    AddRect(out, "details_tab", p.details_tab, Kind::kControl);
    AddRect(out, "side_panel_content", p.side_panel_content, Kind::kFrame);
    AppendDetailsRects(p.details, out);
    AppendSketchRects(p, out);
    AddRect(out, "message_banner", p.message_banner, Kind::kText);
    AddRect(out, "apply_bar", p.apply_bar, Kind::kCard);
    AddRect(out, "apply_button", p.apply_button, Kind::kControl);
    AddRect(out, "discard_button", p.discard_button, Kind::kControl);
}

}  // namespace

SettingsGalleryPage SystemMenuSettingsSamples() {
    return {"system-menu",
            AppendSystemMenuPageRects,
            {{"", FillScene}, {"extensions-drag", FillExtensionsDrag}, {"overview-applying", FillOverviewApplying}}};
}

}  // namespace quorl::test
