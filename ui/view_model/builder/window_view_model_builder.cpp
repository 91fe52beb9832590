/*
 * Turns the window's AppState into the ui::WindowViewModel that a frame is drawn from.
 * BuildWindowViewModel runs a chain of fill functions that each write their own part of the model,
 * while BuildTitleBarViewModel runs just the title bar step on a const state. The long chain is
 * not a pure read: it also clamps the sidebar scroll, tracks which item the details panel
 * describes, requests or cancels folder totals and copies toolbar counts into the renderer. Later
 * steps read what earlier ones wrote, such as the running-operation flag and the tray's front
 * index, so the order of the calls matters.
 */
#include "ui/view_model/builder/window_view_model_builder.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/places/window_ops/recent_changes.h"
#include "ui/view_model/window_ops/column_view.h"
#include "app/input/marquee.h"
#include "app/panes/window_ops/folder_compare.h"
#include "app/panes/location_texts.h"
#include "common/path_text.h"
#include "common/size_and_date_text.h"
#include "app/input/sidebar_drags.h"
#include "app/places/window_ops/sidebar_sections.h"
#include "app/packs/software_update.h"
#include "app/input/tab_strip_drag.h"
#include "app/input/omnibar_search.h"
#include "app/commands/command_availability.h"
#include "app/commands/menu_commands.h"
#include "app/commands/selection_bar.h"
#include "app/commands/toolbar_commands.h"
#include "app/file_tools/tray_compare_job.h"
#include "app/commands/tray_destinations.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_display_name.h"
#include "app/window/window_identity.h"
#include "app/window/window_registry.h"
#include "ui/graphics/window_dpi.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/folder_totals.h"
#include "ui/view_model/builder/hover_tooltip.h"
#include "ui/view_model/window_ops/item_details.h"
#include "ui/view_model/builder/pane_placement.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/builder/sidebar_tabs.h"
#include "ui/view_model/tray_cards.h"
#include "ui/view_model/builder/tray_compare_texts.h"
#include "ui/view_model/builder/update_status.h"
#include "ui/view_model/builder/window_state_texts.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/graphics/window_material.h"
#include "ui/view_model/window_ops/window_title.h"

namespace quorl {

namespace {

constexpr int32_t kTextFilesAndFolders = 1246;
constexpr int32_t kTextFiles = 1247;
constexpr int32_t kTextFolders = 1248;
constexpr int32_t kTextMultipleLocations = 1249;
// The tip card: its buttons, and the title of tip 0 (tip k's title is 2215 + 2k, its body the id
// after it).
constexpr int32_t kTextTipGotIt = 2212;
constexpr int32_t kTextTipsOff = 2213;
constexpr int32_t kTextTipTryIt = 2214;
constexpr int32_t kTextTipTitleFirst = 2215;
constexpr int32_t kTextFolderTotals = 1250;

// How long the tab that was last revealed blinks.
constexpr uint64_t kTabFlashMs = 900;

constexpr size_t kCountTextCapacity = 96;

std::wstring SpacedSize(uint64_t bytes) { return FormatByteSize(bytes, true, kByteSizeSpaced); }

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// The result counts 100 ns units, and 0 stands for a time that was not set.
uint64_t FileTimeValue(const FILETIME& time) {
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The client size of the window, from its window when it has one, else from its compositor.
std::pair<float, float> ClientSize(const AppState& state) {
    if (state.hwnd != nullptr) {
        RECT client{};
        // A failed call falls through to the compositor's size as well, so a caller gets numbers
        // in either case.
        if (GetClientRect(state.hwnd, &client)) {
            return {static_cast<float>(client.right - client.left), static_cast<float>(client.bottom - client.top)};
        }
    }
    return {static_cast<float>(state.compositor.width), static_cast<float>(state.compositor.height)};
}

// Both flags are needed: the environment override in FillHover must have no effect in an ordinary
// run.
bool TestShotRun(const AppState& state) { return state.testInstance && state.launch.shot; }

void CopySettings(ui::WindowViewModel& vm, const app::AppSettings& settings) {
    vm.list_smart_date = settings.list_smart_date;
    vm.list_zebra_rows = settings.list_zebra_rows;
    vm.menu_acrylic = settings.menu_acrylic;
    vm.list_size_bar = settings.list_size_bar;
    vm.list_tag_name_color = settings.list_tag_name_color;
    vm.list_selection_outline = settings.list_selection_outline;
    vm.list_thumbnail_badges = settings.list_thumbnail_badges;
    vm.vertical_tabs = settings.vertical_tabs;
    vm.show_hints = settings.show_hints;
    // Reduced to a yes or no; the drawing does not learn which tips were seen.
    vm.tips_seen_any = settings.tips_seen != 0;
    vm.folder_sort_mode = settings.folder_sort_mode;
    vm.startup_open = settings.startup_open;
    vm.notify_icon_mode = settings.notify_icon_mode;
    vm.new_tab_open = settings.new_tab_open;
    vm.external_open = settings.external_open;
    vm.close_window_with_last_tab = settings.close_window_with_last_tab;
    vm.close_tab_on_double_click = settings.close_tab_on_double_click;
    vm.confirm_recycle_delete = settings.confirm_recycle_delete;
    vm.home_folder = settings.home_folder;
    vm.text_render = settings.text_render;
    vm.ui_font_scale = settings.ui_font_scale;
}

void FillOperationStatus(AppState& state, ui::StatusView& status) {
    const ops::OpStatus op = state.ops.GetStatus();
    // While an operation runs the line names the item it works on; after it, what went wrong.
    const std::wstring& detail = op.active ? op.currentItem : op.message;
    // With nothing running and nothing to report the view keeps its defaults. A finished operation
    // with a title or a message still gets its line.
    if (!op.active && op.title.empty() && detail.empty()) return;
    // A title "Copy" with the detail "a.txt" gives "Copy — a.txt"; without a detail the title
    // stands alone, so no dash is left dangling.
    status.task_text = detail.empty() ? op.title : op.title + L" \u2014 " + detail;
    // -1 means no progress to draw. It is used after the operation has ended and also while one
    // runs with a negative percent; 0 is a real value and passes through.
    status.task_progress = op.active && op.percent >= 0.0f ? op.percent : -1.0f;
    status.op_running = op.active;
    status.op_has_detail = !detail.empty();
}

void FillHint(const AppState& state, ui::StatusView& status) {
    // The hovered element's tooltip, first line only, unless the pointer rests on something that
    // already shows its own text or an edit has the line.
    if (ShowsTooltipInStatusBar(state.hover.element) && !state.omnibar.shown && !state.filterEdit.open) {
        // Cuts the tooltip at its first line break, as the status bar has a single line. An empty
        // tooltip does not end the function: the context hint below then replaces the empty text.
        std::wstring tooltip = ui::BuildHoverTooltip(state);
        const size_t end = tooltip.find(L'\n');
        if (end != std::wstring::npos) tooltip.resize(end);
        status.hint_text = std::move(tooltip);
        if (!status.hint_text.empty()) return;
    }
    int32_t kind = kHintNone;
    status.hint_text = StatusHintText(state, kind);
    // The hint still teaches; its link is left out while the command behind it cannot run.
    const bool runs = kind == kHintAddToTray      ? CommandAvailable(CommandKind::Copy)
                      : kind == kHintAdvancedSearch ? CommandAvailable(CommandKind::AdvancedSearch)
                                                    : true;
    // The kind and the label are set together or not at all, so a hint without an action, or with
    // a command that cannot run now, keeps its text and shows no link.
    if (kind != kHintNone && runs) {
        status.hint_kind = kind;
        status.hint_action = StatusHintActionLabel(kind) + L" \u2192";
    }
}

// The tab blink: sin²(t·π/450) for the first 900 ms after the reveal.
float TabFlash(uint64_t start, uint64_t now) {
    // A start of 0 means no reveal was recorded. The test for now before start also keeps the
    // unsigned difference from wrapping to a huge value.
    if (start == 0 || now < start || now - start > kTabFlashMs) return 0.0f;
    // The square gives two even blinks: 0 at 0 ms, 1 at 225 ms, 0 at 450 ms, 1 at 675 ms and 0
    // again at 900 ms, so the blink ends without a jump.
    const double s = std::sin(static_cast<double>(now - start) * std::numbers::pi / 450.0);
    return static_cast<float>(s * s);
}

void FillTabFlash(AppState& state, ui::WindowViewModel& vm, uint64_t now) {
    // Needs vm.tabs to be filled already, which is why the builder calls it after FillTitleBar.
    // The loop below stops at the shorter of the two lists, and the flashed tab is compared by
    // address without being dereferenced.
    if (state.flashedTab == nullptr) return;
    const std::vector<std::unique_ptr<app::LayoutTab>>& tabs = state.tabs.tabs;
    for (size_t i = 0; i < tabs.size() && i < vm.tabs.size(); ++i) {
        if (tabs[i].get() == state.flashedTab) vm.tabs[i].flash = TabFlash(state.flashTick, now);
    }
}

// What a card's motion puts on its view: the texts taken when the card was seen, and where and how
// the card stands in this frame.
void CopyCardMotion(const TrayCardMotion& m, ui::TrayCardView& card) {
    card.name = m.name;
    card.folder = m.folder;
    card.depth = m.depth;
    card.highlight = m.highlight;
    card.appear = m.appear;
    card.fly = m.fly;
    card.dx = m.dx;
    card.dy = m.dy;
    card.tilt = m.tilt;
    card.scale = m.scale;
    card.opacity = m.opacity;
}

// The shown cards in display order with their motion after the frame's tick, then the cards still
// animating out, and the started particles of a throw burst. The view's path is the plain form the
// drawing and its previews can open.
void FillTrayCards(AppState& state, ui::TrayView& tray, uint64_t now) {
    const app::Tray& items = state.tray;
    // Starts at tray.front_index, so FillTray must have set that before calling here. At most
    // TrayCardSlots cards come back, which means a long tray shows just a window of its items.
    const std::vector<TrayCardRef> cards = TrayCardsFrom(items, static_cast<uint64_t>(tray.front_index),
                                                         static_cast<uint64_t>(ui::TrayCardSlots()));
    const bool dragging = state.tray_drag.dragging;
    for (size_t k = 0; k < cards.size(); ++k) {
        const TrayCardRef& ref = cards[k];
        const app::TrayItem& item = *ref.entry;
        ui::TrayCardView card;
        card.path = PlainPathsInText(item.path);
        card.attributes = item.attributes;
        card.is_folder = item.is_directory;
        card.missing = !item.exists;
        const size_t group = static_cast<size_t>(ref.group);
        // The group index is checked against the list before use; an index outside it gives a card
        // that is not marked as a move.
        card.move_group = group < items.groups.size() && items.groups[group].move;
        card.group = ref.group;
        card.item = ref.item;
        card.size = item.size;
        // Motions are keyed by the item's stored path, not by the plain form put on the view. A
        // motion that is already leaving is passed over here, because the second loop draws it as
        // a card of its own.
        const auto found = state.tray_motion.find(item.path);
        if (found != state.tray_motion.end() && !found->second.leaving) {
            const TrayCardMotion& m = found->second;
            CopyCardMotion(m, card);
            // This comes down to: the card's own motion is of kind 1, or a drag is under way and
            // this is the front card, k = 0. During a drag the cards behind the front one stay
            // down unless their own motion lifts them.
            card.lifted = (m.motion_kind == 1 || dragging) && (k == 0 || m.motion_kind == 1);
        } else {
            // No motion is known for this item, so the texts are derived from its path and its
            // depth is simply its place in the row: 0 for the front card, 1 for the next.
            card.name = TrayCardNameOf(item.path);
            card.folder = TrayCardFolderOf(item.path);
            card.depth = static_cast<float>(k);
        }
        tray.cards.push_back(std::move(card));
    }
    // Taken before the leaving cards are appended: the first card_count entries are the live ones
    // and anything after them is on its way out. With 3 live and 1 leaving card the list holds 4
    // and the count says 3.
    tray.card_count = static_cast<int32_t>(tray.cards.size());
    // Leaving cards take their facts from the motion record, since their item may no longer be in
    // the tray. They get no group or item index for the same reason.
    for (const auto& [path, m] : state.tray_motion) {
        if (!m.leaving) continue;
        ui::TrayCardView card;
        card.path = PlainPathsInText(path);
        card.attributes = m.attributes;
        card.is_folder = m.is_folder;
        card.missing = m.missing;
        card.move_group = m.move_group;
        card.size = m.size;
        CopyCardMotion(m, card);
        card.leaving = true;
        card.lifted = m.motion_kind == 1 || m.leave_kind == 1;
        tray.cards.push_back(std::move(card));
    }
    for (const TrayParticle& particle : state.tray_particles) {
        // A particle may be given a start later than this frame, and it is left out until then.
        // The skip also keeps the unsigned subtraction below from wrapping.
        if (particle.start > now) continue;
        ui::TrayParticleView view;
        // Runs from 0 at the start to 1 at the end of the particle's life; one that has outlived
        // it is held at 1.
        view.progress = std::clamp(static_cast<float>(now - particle.start) / static_cast<float>(kTrayParticleLifeMs),
                                   0.0f, 1.0f);
        view.angle = particle.angle;
        view.distance = particle.distance;
        view.scale = particle.scale;
        tray.particles.push_back(view);
    }
    const int32_t hovered = HoveredTrayCardIndex(state.tray, state.tray_rotation, state.hover.element,
                                                 state.hover.index, state.hover.sub_index);
    // The hovered index is dropped when it lies past the live cards, so a leaving card is never
    // marked as hovered. The signed cast lets -1, for no hovered card, pass through unchanged.
    tray.hovered_card = hovered < static_cast<int32_t>(cards.size()) ? hovered : -1;
    tray.drop_highlight = state.tray_drop_highlight;
    tray.hover_amount = state.tray_hover_amount;
}

void FillTray(AppState& state, ui::TrayView& tray, uint64_t now) {
    const app::Tray& items = state.tray;
    tray.icon_size = static_cast<float>(state.settings.tray_icon_size);
    tray.group_count = static_cast<int32_t>(items.groups.size());
    // The newest group is the last one in the list; an empty tray reports false rather than
    // calling back() on an empty vector.
    tray.newest_group_moves = !items.groups.empty() && items.groups.back().move;
    int32_t count = 0;
    int32_t missing = 0;
    int32_t folders = 0;
    // An item whose facts are still being read may turn out a folder: no comparison before then.
    int32_t unknown = 0;
    for (const app::TrayGroup& group : items.groups) {
        tray.total_size += group.total_bytes;
        for (const app::TrayItem& item : group.items) {
            ++count;
            if (!item.exists) ++missing;
            if (item.is_directory) ++folders;
            if (item.facts_pending) ++unknown;
        }
    }
    tray.item_count = count;
    // Must come before FillTrayCards, which picks its cards from this index.
    tray.front_index = TrayFrontIndex(state.tray, state.tray_rotation);
    tray.missing_count = missing;
    // A comparison takes exactly two items, both present, both files and both with their facts
    // read. Two files with one still pending give unknown = 1, so the button stays off until the
    // facts arrive.
    tray.compare_available = count == 2 && missing == 0 && folders == 0 && unknown == 0;
    FillTrayCards(state, tray, now);
    // The open flag in the state does not suffice: when the tray's contents change so that no
    // comparison is possible, the view closes although the flag is still set.
    tray.compare_open = tray.compare_available && state.tray_compare_open;
    if (tray.compare_open) {
        BuildTrayCompareTexts(state, TrayCompareItems(items), tray.compare);
    } else if (state.tray_compare_metadata) {
        // Releases the metadata kept for the comparison once it is not shown.
        state.tray_compare_metadata->Drop();
    }
    tray.transfers_available = CommandAvailable(CommandKind::TrayTransfer);
    for (const std::wstring& path : TrayDestinations(state)) {
        ui::TrayDestinationView destination;
        destination.path = path;
        destination.name = LocationDisplayName(path);
        // The probe is shared through state.shared and is given this window's handle and the
        // frame's time along with the path.
        destination.missing = state.shared.trayDestinationProbe.IsMissing(path, state.hwnd, now);
        tray.destinations.push_back(std::move(destination));
    }
}

// The details of the one selected row; returns the folder whose totals are wanted, if it is one.
std::wstring FillSingleDetails(AppState& state, app::Pane& pane, ui::DetailsView& details, bool refresh_details) {
    // The caret's row is preferred; without a caret the first selected row is used, and -1 if
    // there is none. The early return below leaves the details without a name and yields an empty
    // path, so no folder totals are wanted.
    const int32_t row = pane.caret >= 0 ? pane.caret : (pane.SelectedRows().empty() ? -1 : pane.SelectedRows()[0]);
    if (row < 0 || (!pane.listing && !pane.content_results)) return {};
    const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
    // When the entry carries a link target, the path, size, time and folder flag come from the
    // target, while the name, the attributes and the link kind stay those of the link itself.
    const bool has_target = !entry.link_target_path.empty();
    details.name = entry.name;
    details.is_directory = has_target ? entry.link_target_is_directory : entry.is_directory;
    details.attributes = entry.attributes;
    details.link_kind = LinkKindOf(entry.attributes, entry.reparse_tag);
    // A shortcut file counts as a link by its name although it is no reparse point; a folder whose
    // name merely looks like a shortcut does not.
    details.is_link = details.link_kind != kLinkNone || (!entry.is_directory && IsShortcutFileName(entry.name));
    // The link's own attributes may lack the directory bit, so it is added when the target is a
    // folder; the attributes text built further down then agrees with is_directory.
    if (has_target && entry.link_target_is_directory) details.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    details.size = has_target ? entry.link_target_size : entry.size;
    details.modified = FileTimeValue(has_target ? entry.link_target_modified : entry.modified);
    details.view_size = 1;
    details.path = has_target ? entry.link_target_path : TabRowPath(pane, row);
    if (details.path.empty()) return {};
    // Recorded only for the item the panel already tracks and never with 0, so a row without a
    // time does not wipe out a known one.
    if (state.detailsPath == details.path && details.modified != 0) state.detailsModified = details.modified;

    // The panel moves on to another item: the stored results are emptied before the new request
    // goes out, so the previous item's facts cannot be taken for this one. Without refresh_details
    // the row's own data is still shown, but nothing is reset or requested.
    if (refresh_details && details.path != state.detailsPath) {
        state.detailsPath = details.path;
        state.detailsScroll = 0.0f;
        // FillDetails copied the old scroll offset into the view before this call, so both the
        // state and the view have to be set back to the top.
        details.details_scroll = 0.0f;
        state.detailsReady = false;
        state.itemDetails = ItemDetails();
        // A virtual location has no file behind it to ask about; its panel shows what the row
        // itself supplies.
        if (!fs::IsVirtualPath(details.path)) RequestItemDetails(state.hwnd, details.path);
    }
    details.starred = state.places.IsStarred(details.path);
    state.detailsStarred = details.starred;
    // An answer counts only if it carries the path shown now. The request is answered later, and
    // by then another row may be selected.
    const bool result_is_ours = state.detailsReady && state.itemDetails.path == details.path;
    if (result_is_ours && state.itemDetails.has_times) {
        details.created_text = FormatLocalFileTime(FileTimeValue(state.itemDetails.created), std::wstring());
        details.modified_text = FormatLocalFileTime(FileTimeValue(state.itemDetails.modified), std::wstring());
        details.accessed_text = FormatLocalFileTime(FileTimeValue(state.itemDetails.accessed), std::wstring());
    }
    std::wstring parent;
    // ParentDirectory may throw for a path it cannot split. The location then stays empty and the
    // rest of the panel is still filled.
    try {
        parent = fs::ParentDirectory(details.path);
    } catch (const std::runtime_error&) {
        parent.clear();
    }
    details.location = PlainPathText(parent);
    details.attributes_text = AttributesText(details.attributes);
    details.kind_text = details.link_kind != kLinkNone ? LinkKindText(details.link_kind)
                                                       : (result_is_ours ? state.itemDetails.type_name : std::wstring());
    if (!details.is_directory) {
        const std::wstring units = SpacedSize(details.size);
        // With a known kind the line reads like "Text file · 12 KB"; while the type name has not
        // arrived yet, the size stands alone.
        details.kind_size_text = details.kind_text.empty() ? units : details.kind_text + L" \u00B7 " + units;
        details.size_text = SpacedSize(details.size) + L" (" + FormatCount(details.size) +
                            ui::PickLocalized(L" \u5B57\u8282)", L" bytes)");
    }
    if (result_is_ours) {
        details.extra_1 = state.itemDetails.properties.owner;
        details.extra_2 = state.itemDetails.properties.rights;
        details.extra_3 = state.itemDetails.properties.volume_label;
        details.extra_4 = state.itemDetails.properties.file_system;
        details.extra_5 = state.itemDetails.properties.usage;
    }
    const std::vector<app::TagEntry>& tags = state.places.tags;
    for (size_t i = 0; i < tags.size(); ++i) {
        ui::TagChip chip;
        chip.name = tags[i].name;
        // Unpacks 0xRRGGBB into channels from 0 to 1: 0xFF8000 gives red 255/255 = 1.0, green
        // 128/255 ≈ 0.50 and blue 0. Alpha is fixed at 1.
        chip.color = {static_cast<float>(tags[i].rgb >> 16 & 0xFF) / 255.0f, static_cast<float>(tags[i].rgb >> 8 & 0xFF) / 255.0f,
                      static_cast<float>(tags[i].rgb & 0xFF) / 255.0f, 1.0f};
        // Every defined tag gets a chip, whether the item has it or not. The chip keeps the tag's
        // index in places.tags, so its place in that list is what identifies it.
        chip.tag_index = static_cast<int32_t>(i);
        chip.has_tag = state.places.PathHasTag(details.path, static_cast<int32_t>(i));
        details.tags.push_back(std::move(chip));
    }
    // The result steers FillFolderTotals: a folder's path asks for its totals, and an empty string
    // for a file asks for none.
    return details.is_directory ? details.path : std::wstring();
}

void FillSeveralDetails(app::Pane& pane, ui::DetailsView& details) {
    if (!pane.listing && !pane.content_results) return;
    uint64_t bytes = 0;
    int32_t files = 0;
    int32_t folders = 0;
    if (pane.content_results) {
        // The selected content results count as files. Their sizes are not summed anywhere yet, so
        // no size is shown rather than a "Loading..." that would never end.
        files = details.selected_count;
    } else {
        // Fills all three counts from the pane in one call; the size text is set here because the
        // bytes are known at once.
        pane.SelectionStats(&bytes, &files, &folders);
        details.size_text = SpacedSize(bytes);
    }
    // 3 files and 2 folders use the text with two numbers, 3 files alone the files text. Anything
    // else falls to the folders text, including the case where both counts are 0.
    const int32_t id = files != 0 && folders != 0 ? kTextFilesAndFolders : (files != 0 ? kTextFiles : kTextFolders);
    const std::wstring files_text = std::to_wstring(files);
    const std::wstring folders_text = std::to_wstring(folders);
    if (id == kTextFilesAndFolders) {
        details.kind_text = FillText(ui::LocalizedString(id), {files_text, folders_text}, kCountTextCapacity);
    } else {
        details.kind_text = FillText(ui::LocalizedString(id), {id == kTextFiles ? files_text : folders_text},
                                     kCountTextCapacity);
    }
    // Rows of a virtual location can come from different folders, so one path would mislead; a
    // real folder is shown by its path.
    details.location = fs::IsVirtualPath(pane.path) ? ui::LocalizedString(kTextMultipleLocations)
                                                     : PlainPathText(pane.path);
}

// The request side of the folder totals: ask for the wanted folder once, show what is known, or
// cancel a request nobody wants any more.
void FillFolderTotals(AppState& state, const std::wstring& wanted, ui::DetailsView& details) {
    FolderTotalsState& totals = state.folderTotals;
    std::wstring stored;
    {
        // The path is copied in a scope of its own, so the mutex is free again before
        // CancelFolderTotals or RequestFolderTotals is called with the same state.
        std::lock_guard lock(totals.mutex);
        stored = totals.requested_path;
    }
    // Reached with an empty path when the panel is closed, nothing or several rows are selected,
    // or the selected item is a file. The request is cancelled just if one is on record, so idle
    // frames do nothing.
    if (wanted.empty()) {
        if (!stored.empty()) CancelFolderTotals(state);
        return;
    }
    // Runs on every build, so the comparison with the stored path is what keeps a folder from
    // being requested again each frame.
    if (stored != wanted) RequestFolderTotals(state, wanted);
    std::lock_guard lock(totals.mutex);
    const FolderTotals& result = totals.result;
    // A finished result may still belong to the folder selected before, so its path has to match
    // too; otherwise the view shows the totals as pending.
    if (result.done && result.path == wanted) {
        details.size_text = SpacedSize(result.bytes);
        details.totals_text = FillText(ui::LocalizedString(kTextFolderTotals),
                                       {std::to_wstring(result.files), std::to_wstring(result.folders)},
                                       kCountTextCapacity);
    } else {
        details.totals_pending = true;
    }
}

// Fills the panel only while it is visible, but calls FillFolderTotals in every case: with the
// panel closed `wanted` stays empty, and that is what stops a count still running.
void FillDetails(AppState& state, ui::WindowViewModel& vm, app::Pane& pane, bool refresh_details) {
    state.tabs.EnsureTab();
    vm.details_visible = state.detailsPanel;
    vm.details.tags_editable = CommandAvailable(CommandKind::TagItems) && CommandAvailable(CommandKind::TagPicker);
    if (const app::LayoutTab* tab = state.tabs.ActiveTab()) vm.layout_kind = tab->layout_kind;
    std::wstring wanted;
    if (vm.details_visible) {
        ui::DetailsView& details = vm.details;
        details.details_scroll = state.detailsScroll;
        details.details_collapsed = state.detailsPreviewOnly;
        details.preview_shown = state.detailsPreview;
        details.collapsed_sections = state.detailsCollapsedSections;
        const int32_t selected = pane.SelectedCount();
        if (selected > 0) {
            details.has_selection = true;
            details.selected_count = selected;
            // One selected item can name a folder whose totals are wanted; a selection of several
            // never does, so it also ends a count started for a single folder.
            if (selected == 1) {
                wanted = FillSingleDetails(state, pane, details, refresh_details);
            } else {
                FillSeveralDetails(pane, details);
            }
        }
    }
    FillFolderTotals(state, wanted, vm.details);
}

// The tooltip of the element the pointer rests on, once the window has built it, anchored at the
// pointer. One line goes on the tooltip card; a text of several lines, and the texts of the
// folder-size cell and the cancel-search button (whose tips open where they leave the cell and the
// status bar visible), go on the info tip.
void FillHoverTips(const AppState& state, ui::WindowViewModel& vm) {
    const HoverStore& hover = state.hover;
    // pending_tooltip stays empty until the tooltip is due, and then neither the card nor the info
    // tip gets a text.
    if (hover.pending_tooltip.empty()) return;
    // The line break decides first: "Name\nSize" goes on the info tip whatever the element is,
    // while a single line does so just for the two elements named here.
    const bool info = hover.pending_tooltip.find(L'\n') != std::wstring::npos ||
                      hover.element == ui::ElementId::ItemFolderSize ||
                      hover.element == ui::ElementId::StatusCancelSearch;
    if (info) {
        vm.info_tip_text = hover.pending_tooltip;
        vm.info_tip_x = hover.last_point.x;
        vm.info_tip_y = hover.last_point.y;
    } else {
        vm.tooltip_text = hover.pending_tooltip;
        vm.tooltip_x = hover.last_point.x;
        vm.tooltip_y = hover.last_point.y;
    }
}

// The texts of the interaction tip the window shows, if any: a title and a body per kind, "Try it →"
// on the compare tip and "Got it" on the others.
void FillTipCard(const AppState& state, ui::WindowViewModel& vm) {
    const int32_t kind = state.tip_kind;
    // A kind outside 0 to 5 shows no card. The limits also keep the ids in range: kind 2 gives the
    // title 2219 and the body 2220, kind 5 gives 2225 and 2226.
    if (kind < 0 || kind > 5) return;
    vm.tip_visible = true;
    vm.tip_title = ui::LocalizedString(kTextTipTitleFirst + 2 * kind);
    vm.tip_text = ui::LocalizedString(kTextTipTitleFirst + 1 + 2 * kind);
    vm.tip_action = kind == 2 ? ui::LocalizedString(kTextTipTryIt) + L" \u2192" : ui::LocalizedString(kTextTipGotIt);
    vm.tip_dismiss = ui::LocalizedString(kTextTipsOff);
}

void FillHover(const AppState& state, ui::WindowViewModel& vm) {
    vm.hover_element = static_cast<int32_t>(state.hover.element);
    vm.hover_index = state.hover.index;
    vm.hover_sub_index = state.hover.sub_index;
    if (TestShotRun(state)) {
        // Room for 31 characters and the terminator. GetEnvironmentVariableW returns 0 for an
        // unset variable and the needed size when the buffer is too small, so a length from 1 to
        // 31 means the whole value was read.
        wchar_t value[32] = {};
        const DWORD length = GetEnvironmentVariableW(L"QUORL_SHOT_MENU_HOVER", value, 32);
        int32_t index = 0;
        if (length > 0 && length < 32 && ShotMenuHoverIndex(value, &index)) {
            // Replaces the real pointer position in the model alone; state.hover keeps its values,
            // and the tips filled below still go by them.
            vm.hover_element = static_cast<int32_t>(ui::ElementId::SettingsToggle);
            vm.hover_index = index;
        }
    }
    vm.hover_pane = state.hover.row_pane;
    vm.hover_text = state.hover.text;
    FillHoverTips(state, vm);
    FillTipCard(state, vm);
}

// Grouping is offered for real folders and for the program locations that list files, in the
// views that show groups, without content results and outside a folder compare.
// Files dragged over the window: the targets drawn as such and the hint beside the pointer.
void FillDropFeedback(const AppState& state, ui::WindowViewModel& vm) {
    const FileDropState& drop = state.fileDrop;
    // The targets are written before the early return, so a row or the breadcrumb can be marked
    // while no hint is showing. A section of -1 means the quick access area is not the target.
    vm.breadcrumb_drop_target = drop.breadcrumbTarget;
    vm.sidebar_drop_row = drop.sidebarTarget;
    vm.sidebar_drop_section = drop.quickAccessTarget ? drop.quickAccessSection : -1;
    if (!DropHintShowing(drop)) return;
    vm.drop_hint_visible = true;
    vm.drop_hint_text = drop.hintText;
    vm.drop_hint_x = static_cast<int32_t>(drop.hintX);
    vm.drop_hint_y = static_cast<int32_t>(drop.hintY);
    vm.drop_hint_move = drop.hintShowsMove;
    // Set for a move hint when the drag started in this window; files dragged in from elsewhere do
    // not get it.
    vm.drop_hint_alternate = drop.hintShowsMove && state.dragOutActive;
}

// A tab or window dragged over this window: the strip's insertion marker, the preview over the
// panes, and the hint card with the tab's name, what the drop would do (its emphasized run) and the
// note.
void FillTabDragFeedback(const AppState& state, ui::WindowViewModel& vm) {
    // The insertion marker and the zones are set even when no hint card is visible; just the ghost
    // below depends on hint.visible.
    vm.tab_insert_index = state.drop_insert_index;
    vm.pane_drop_zones_visible = state.drop_on_panes;
    // True when the drop over the panes would make a new tab; it is forced to false while the
    // pointer is not over the panes, whatever drop_as_new_tab still holds.
    vm.pane_drop_zone_kind = state.drop_on_panes && state.drop_as_new_tab;
    vm.pane_drop_zones.clear();
    if (state.drop_on_panes) {
        for (const app::LayoutRect& rect : state.drop_preview) {
            vm.pane_drop_zones.push_back(D2D1_RECT_F{rect.left, rect.top, rect.right, rect.bottom});
        }
    }
    const DragHint& hint = state.drag_hint;
    if (!hint.visible) return;
    ui::TabDragGhost& ghost = vm.tab_drag_ghost;
    ghost.visible = true;
    ghost.x = hint.x;
    ghost.y = hint.y;
    ghost.title = hint.title;
    // The count is capped before the cast, because an unsigned value above INT32_MAX would turn
    // negative.
    ghost.pane_count = static_cast<int32_t>(std::min<uint32_t>(hint.pane_count, INT32_MAX));
    ghost.path = hint.action;
    // Start and length mark the emphasized run inside the action text that was put into
    // ghost.path, so the three must come from the same hint.
    ghost.match_start = hint.highlight_start;
    ghost.match_length = hint.highlight_length;
    ghost.hint = state.drag_hint_note;
}

// What the title bar's strip is laid out from: the tabs and groups as the strip shows them (with a
// reorder drag's order and slides), the window's identity badge and the width of pinned tabs.
void FillTitleBar(const AppState& state, ui::WindowViewModel& vm) {
    ui::FillTabStrip(vm, state.tabs);
    // Works on the strip that FillTabStrip has just laid into the model, so the two calls cannot
    // change places.
    ApplyTabStripDrag(vm, state);
    // The badge tells windows apart, so a lone window has none. The index is checked as well,
    // since a window may have no valid colour.
    if (HasSeveralWindows(state) && IsWindowColorIndex(state.windowColor)) {
        vm.has_window_identity = true;
        vm.window_name = WindowDisplayName(state);
        vm.window_color = WindowIdentityColor(state.windowColor);
    }
    vm.show_pinned_tab_names = state.settings.show_pinned_tab_names;
}

// Decides whether the renderer gets the pane's group mode. Content results, an active compare and
// views other than details and content rule it out first.
bool OffersGrouping(const app::Pane& pane, const ui::PaneView& view) {
    if (pane.content_results || view.compare_active) return false;
    if (view.view_mode != ui::ViewMode::kDetails && view.view_mode != ui::ViewMode::kContent) return false;
    std::wstring kind;
    // A path that does not parse as a virtual location is taken as a folder and may be grouped.
    // Otherwise just the five kinds below qualify, all of which list items.
    if (!ParseVirtualLocation(pane.path, &kind, nullptr)) return true;
    return kind == L"recent" || kind == L"search" || kind == L"saved-search" || kind == L"tag" || kind == L"recycle";
}

void FillToolbar(AppState& state, ui::WindowViewModel& vm) {
    ui::MainRenderer& renderer = state.renderer;
    vm.app_drop_active = state.toolbarDragActive;
    vm.app_drop_target = state.toolbarDropApp;
    vm.app_drop_forced = state.toolbarDropForce;
    vm.app_drop_pin = state.toolbarPinHover;
    // The hint text is cleared when no drag is active, so an old text left in the state is not
    // shown.
    vm.app_drop_text = state.toolbarDragActive ? state.toolbarDropHint : std::wstring();
    const bool dropping = vm.app_drop_active;
    // While something is dragged onto the toolbar the selection commands stay empty and the
    // renderer is told that 0 items are selected, so the bar does not switch to its selection form
    // under the pointer.
    if (vm.active_pane.selected_count > 0 && !dropping) vm.selection_commands = BuildSelectionCommands(state);
    // The renderer keeps its own copies of these counts and modes. They have to be written after
    // the lists above them are built, and agree with the lists in the same model.
    renderer.selectedCount = dropping ? 0 : vm.active_pane.selected_count;
    renderer.selectionCommandCount = static_cast<int32_t>(vm.selection_commands.size());
    if (!dropping) vm.toolbar_commands = ToolbarOptionalButtons(state);
    vm.toolbar_apps = BuildToolbarAppButtons(state);
    renderer.newPrimaryMode = state.settings.toolbar_new_primary;
    renderer.lastNewIsText = state.settings.toolbar_last_new == 1;
    // Apps and optional commands together: 3 apps and 2 commands make 5 items, of which
    // pinnedCommandCount says 2 are commands. During a drop the commands are left out, so the same
    // toolbar counts 3 and 0.
    renderer.toolbarItemCount = static_cast<int32_t>(vm.toolbar_apps.size() + vm.toolbar_commands.size());
    renderer.pinnedCommandCount = static_cast<int32_t>(vm.toolbar_commands.size());
    renderer.appDropActive = dropping;
    renderer.appDropText = vm.app_drop_text;
}

}  // namespace

// Reads "f" with one digit, or a decimal number, into an index; the two forms land in separate
// ranges, "f3" at 99993 and "12" at 100012. On false `index` is left unwritten, so the caller must
// test the result first.
bool ShotMenuHoverIndex(const wchar_t* value, int32_t* index) {
    if (value == nullptr || value[0] == L'\0') return false;
    if (value[0] == L'f') {
        if (value[1] < L'0' || value[1] > L'9' || value[2] != L'\0') return false;
        *index = 99990 + (value[1] - L'0');
        return true;
    }
    // Reading stops once the number has nine digits, at most 999999999. With the offset of 100000
    // that still fits an int32_t.
    int64_t number = 0;
    size_t i = 0;
    while (value[i] >= L'0' && value[i] <= L'9' && number < 100000000) number = number * 10 + (value[i++] - L'0');
    if (i == 0) return false;
    *index = static_cast<int32_t>(100000 + number);
    return true;
}

// The index is checked before the table is read; an index that is no window colour gives 0.
uint32_t WindowIdentityColor(int32_t index) { return IsWindowColorIndex(index) ? kWindowColors[index] : 0; }

// Pushes the two settings to the panes of every tab, not just the visible ones, so a tab in the
// background already follows them when it is switched to. Empty slots in either list are skipped.
void ApplyHiddenFileSettings(AppState& state) {
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
            if (!pane) continue;
            pane->SetShowHidden(state.settings.show_hidden_files);
            pane->SetShowProtectedOsFiles(state.settings.show_protected_os_files);
        }
    }
}

// The cheap path for redrawing the strip alone: the state is const, so no request starts and no
// scroll position changes. Without an active pane the model comes back empty.
ui::WindowViewModel BuildTitleBarViewModel(const AppState& state) {
    ui::WindowViewModel vm;
    if (state.activePane == nullptr) return vm;
    FillTitleBar(state, vm);
    return vm;
}

ui::WindowViewModel BuildWindowViewModel(AppState& state, bool refresh_details) {
    // Done before the test for an active pane, so the title is kept up to date even when an empty
    // model is returned.
    UpdateWindowTitle(state);
    app::Pane* pane = state.activePane;
    if (pane == nullptr) return ui::WindowViewModel();

    UpdateFolderCompare(state);
    ApplyHiddenFileSettings(state);
    RefreshAllColumnViews(state);

    // Each shown pane's header buttons fade toward its activation; the pane pass asks for the frames
    // while a fade runs.
    const std::vector<app::Pane*> shown = ActiveLayoutPanes(state);
    const int64_t frameMs = QpcMilliseconds();
    const bool animate = state.renderer.animationsQuery != nullptr && state.renderer.animationsQuery();
    // The active pane fades in and the others fade out. A pane shown alone counts as active in any
    // case, so its buttons do not fade away.
    for (app::Pane* each : shown) {
        if (each != nullptr) StepPaneActivation(*each, each == pane || shown.size() <= 1, frameMs, animate);
    }
    // With no shown panes the loop above did nothing, and the active pane still needs its step.
    if (shown.empty()) StepPaneActivation(*pane, true, frameMs, animate);

    // The frame's panes collect the folders whose change badges they show; the timer polls those.
    state.changeFeed.collected_folders.clear();

    ui::WindowViewModel vm;
    app::BuildSidebarSections(vm, pane, state.shared.sidebar, pane->is_active, state.maximized, state.dark, &state.places,
                              static_cast<uint32_t>(state.sidebarCollapsed), static_cast<uint32_t>(state.sidebarHidden),
                              state.starredExpanded, state.sidebarOrder, static_cast<uint32_t>(state.quickAccessHidden));
    // A New button that only opens the New menu can be pressed while that menu can open.
    vm.new_item_available =
        state.settings.toolbar_new_primary == 2
            ? CommandAvailable(CommandKind::NewMenu)
            : CommandAvailable(NewButtonMakesFolder(state) ? CommandKind::NewFolder : CommandKind::NewFile);
    vm.new_menu_available = CommandAvailable(CommandKind::NewMenu);
    vm.toolbar_more_available = CommandAvailable(CommandKind::ToolbarActions);
    vm.pane_more_available = CommandAvailable(CommandKind::PaneViewMenu);
    vm.search_chips_available = CommandAvailable(CommandKind::SearchChipMenu);
    vm.advanced_search_chips_available = CommandAvailable(CommandKind::AdvancedSearch);
    vm.search_options_available = CommandAvailable(CommandKind::SearchOptions);
    vm.duplicates_available = CommandAvailable(CommandKind::DuplicateFinder);
    FillTitleBar(state, vm);
    CopySettings(vm, state.settings);

    FillOperationStatus(state, vm.status);
    // Takes the running flag that FillOperationStatus has just set, so it has to follow that call;
    // otherwise it would see the default and not the file operation.
    ui::StatusView::ShowInstallStatus(vm.status, CurrentUpdateInstallStatus(state), vm.status.op_running);
    FillHint(state, vm.status);

    // Gets the active pane's path together with the cut list, and the result goes to the active
    // pane's view alone.
    AddCutPaths(state.cutPaths, pane->path, vm.active_pane.cut_paths);
    vm.active_pane.drop_row = state.dropTargetRow;
    vm.active_pane.rename_row = state.rename.row;
    vm.active_pane.rename_text = RenameEditText(state);

    const OmnibarState& omnibar = state.omnibar;
    vm.omnibar_open = omnibar.shown;
    vm.omnibar_search_mode = omnibar.searching;
    // Asks the edit control itself, and only when the box is shown and its window exists.
    vm.omnibar_edit_has_text = omnibar.shown && omnibar.edit != nullptr && GetWindowTextLengthW(omnibar.edit) > 0;
    vm.omnibar_expansion = omnibar.expansion;
    vm.omnibar_scope_flash = omnibar.scopeFlash;
    // Updates the width kept in the state before FillSearchBoxView puts the box into the model.
    UpdateSearchBoxWidth(state);
    FillSearchBoxView(state, vm);
    vm.splitter_dragging = state.pointer.parts.paneSplitterDrag;
    vm.details_splitter_dragging = state.pointer.parts.detailsSplitterDrag;
    if (state.pointer.empty.marqueeActive) {
        vm.active_pane.marquee_visible = true;
        vm.active_pane.marquee_rect = MarqueeRect(state);
    }

    // One time for the whole frame, so the tab blink, the tray cards and the destination probe
    // agree on when it is.
    const uint64_t now = GetTickCount64();
    FillTabFlash(state, vm, now);
    FillTray(state, vm.tray, now);
    BuildSidebarTabs(state, vm);
    FillSidebarDragView(state, vm);

    const auto [width, height] = ClientSize(state);
    // The range is measured from the model, so the sidebar's sections, tabs and drag view must be
    // in it by now. The clamped value is written back to the state: if sections collapse and the
    // range drops from 400 to 150, an offset of 300 becomes 150 and does not spring back later.
    const float largest = state.renderer.SidebarScrollRange(vm, width, height);
    state.sidebarScroll = std::clamp(state.sidebarScroll, 0.0f, largest);
    vm.sidebar_scroll = state.sidebarScroll;
    vm.sidebar_scrollbar_anim_a = state.sidebarScrollReveal.hot;
    vm.sidebar_scrollbar_anim_b = state.sidebarScrollReveal.shown;

    FillDetails(state, vm, *pane, refresh_details);
    FillHover(state, vm);
    FillDropFeedback(state, vm);
    FillTabDragFeedback(state, vm);
    FillPaneAreaAndSettings(state, vm);
    FillChangeCardView(state, vm);
    // Comes after the hover and pane parts are filled, so it works on a model that already holds
    // them.
    ApplyShotMenuDrag(state, vm);

    // The setting is parsed into an effect here, while system_backdrop reports separately whether
    // a material was really applied to the window.
    vm.window_effect = static_cast<int32_t>(ui::ParseWindowEffect(state.settings.window_effect));
    vm.background_image = state.settings.background_image;
    vm.panel_transparency = state.settings.panel_transparency;
    vm.wallpaper_blur_px = state.settings.wallpaper_blur_px;
    vm.system_backdrop = state.materialApplied;

    // Reads the view mode and the compare flag from the active pane's view, so it has to stay
    // after the pane area is filled. -1 tells the renderer that grouping is not offered, which
    // differs from a pane whose own mode is no grouping.
    state.renderer.groupMode = OffersGrouping(*pane, vm.active_pane) ? pane->group_mode : -1;
    // Last, because the selection count it reads from the active pane's view decides whether the
    // selection commands are built at all.
    FillToolbar(state, vm);
    return vm;
}

}  // namespace quorl
