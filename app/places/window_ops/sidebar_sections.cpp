/*
 * Turns the active tab, the loaded sidebar model and the places catalog into the view model that
 * the window draws. BuildSidebarSections resets the view model, fills navigation, selection and
 * status from the tab, then fills eight sections in a fixed array. Each section's array index is
 * also its kind, its bit in the collapsed and hidden masks and its value in the order list. Later
 * steps build on earlier rows: badges go onto rows already added, and system network rows are
 * compared with the saved ones. Only at the end are the sections moved out in the user's order.
 * The catalog may be null, which leaves out the rows that come from it.
 */
#include "app/places/window_ops/sidebar_sections.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/commands/command_availability.h"
#include "app/commands/selection_commands.h"
#include "app/commands/toolbar_commands.h"
#include "app/panes/location_texts.h"
#include "app/panes/network_path_key.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_tabs.h"
#include "app/places/sidebar_model.h"
#include "app/places/window_ops/network_locations.h"
#include "app/settings/default_settings.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

constexpr int32_t kTextSectionThisPc = 1048;
constexpr int32_t kTextSectionStarred = 1049;
constexpr int32_t kTextSectionWorkspaces = 1055;
constexpr int32_t kTextSectionQuickAccess = 1056;
constexpr int32_t kTextSectionSavedSearches = 1057;
constexpr int32_t kTextSectionDrives = 1058;
constexpr int32_t kTextSectionTags = 1059;
constexpr int32_t kTextSectionNetwork = 1060;
constexpr int32_t kTextBadgeServer = 1061;
constexpr int32_t kTextBadgeCurrent = 1062;
constexpr int32_t kTextBadgeCurrentServer = 1063;
constexpr int32_t kTextProjectRow = 1064;
constexpr int32_t kTextWorkspacePanes = 2081;
constexpr int32_t kTextItemCount = 1065;
constexpr int32_t kTextMatchingFiles = 1937;
constexpr int32_t kTextSearching = 1271;
constexpr int32_t kTextSearchingCount = 1938;

constexpr wchar_t kFolderGlyph[] = L"\uE8B7";
constexpr wchar_t kNetworkGlyph[] = L"\uE968";
// These values are passed through SidebarColour before they reach an entry.
constexpr uint32_t kGreen = 0x34D399;
constexpr uint32_t kSky = 0x38BDF8;
constexpr uint32_t kSlate = 0x94A3B8;
constexpr uint32_t kAmber = 0xFBBF24;

// The "+" buttons of the section headers, as the header's click handler tells them apart.
constexpr int32_t kAddTagButton = 1;
constexpr int32_t kAddNetworkButton = 2;
constexpr int32_t kAddQuickAccessButton = 3;
// Adding a section means extending the header table too, and giving the new id a bit in both
// masks.
constexpr size_t kSectionCount = 8;
// Caps the folder rows under one workspace, both in the reserved size and in the request for
// paths.
constexpr size_t kWorkspaceFolderRows = 8;

std::wstring Decimal(uint64_t value) { return std::to_wstring(value); }

// Ordinal comparison that ignores case, so \\nas\media and \\NAS\Media are the same key. The
// lengths are compared first, and a failed system call returns a value other than CSTR_EQUAL, so
// it counts as different.
bool SameNetworkKey(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// Shared base for rows that are made here and not taken from the model. Fields not set here keep
// their defaults, and callers add detail, badge and indent afterwards.
ui::SidebarEntry PlainRow(std::wstring title, std::wstring location, const wchar_t* glyph, const wchar_t* key,
                          uint32_t icon) {
    ui::SidebarEntry entry;
    entry.label = std::move(title);
    entry.location = std::move(location);
    entry.glyph = glyph;
    entry.tag_text = key;
    entry.glyph_colour = SidebarColour(icon);
    return entry;
}

// Chooses one of two count texts, then adds progress for a search that is still loading. Other
// virtual locations get no count text here, unless the tab holds content results.
void FillSectionStatus(ui::StatusView& status, const Tab& tab) {
    status.loading = tab.loading;
    std::wstring kind;
    const bool is_virtual = ParseVirtualLocation(tab.path, &kind, nullptr);
    const bool search = kind == L"search" || kind == L"saved-search";
    if (tab.content_results || (search && tab.listing)) {
        status.count_text = FillText(ui::LocalizedString(kTextMatchingFiles), {Decimal(tab.RowCount())}, 64);
    } else if (tab.listing && !is_virtual) {
        // The total goes first, then its two parts: 3 folders and 5 files pass 8, 3 and 5.
        status.count_text = FillText(ui::LocalizedString(kTextItemCount),
                                     {Decimal(tab.shown_folder_count + tab.shown_file_count),
                                      Decimal(tab.shown_folder_count), Decimal(tab.shown_file_count)},
                                     96);
    }
    status.selection_text = SelectionSummaryText(tab);
    if (!search || !tab.loading) return;
    const uint64_t total = tab.search_total;
    // Clamped so that a loaded count above the total cannot push the bar past its end.
    const uint64_t done = std::min(tab.search_loaded, total);
    // Without a known total there is nothing to divide by, so only the plain searching text is
    // shown and the bar stays off.
    if (total == 0) {
        status.progress_text = ui::LocalizedString(kTextSearching);
        return;
    }
    // Integer division rounds down, so 100 is shown only when everything is done: 1 of 3 gives 33,
    // and 999 of 1000 gives 99.
    const uint64_t percent = done == total ? 100 : std::min<uint64_t>(99, done * 100 / total);
    status.progress_visible = true;
    status.progress = static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
    status.progress_text = Decimal(percent) + L"% \u00B7 " +
                           FillText(ui::LocalizedString(kTextSearchingCount), {Decimal(done), Decimal(total)}, 96);
}

void FillNavigation(ui::WindowViewModel& vm, Tab& tab, const PlacesCatalog* catalog) {
    vm.active_location = tab.path;
    // Must run before the three flags below are copied, since it fills the active pane they are
    // read from.
    BuildRowPresentation(vm.active_pane, &tab, catalog);
    vm.can_go_back = vm.active_pane.can_go_back;
    vm.can_go_forward = vm.active_pane.can_go_forward;
    vm.can_go_up = vm.active_pane.can_go_up;
    // The clipboard is looked at only when the paste command is available at all.
    vm.can_paste = CommandAvailable(CommandKind::Paste) && ClipboardHasFiles();
    const SelectionTraits traits = DescribeSelection(tab, catalog);
    // Cut, copy and delete need both a suitable selection and an available command; rename depends
    // on the selection alone.
    vm.selection_traits = {traits.can_cut && CommandAvailable(CommandKind::Cut),
                           traits.can_copy && CommandAvailable(CommandKind::Copy), traits.can_rename,
                           traits.can_delete && CommandAvailable(CommandKind::Delete)};
    FillSectionStatus(vm.status, tab);
}

// Adds a row for each workspace, directly followed by its indented frequent folders. A first pass
// counts the rows so that the vector can reserve its space once.
void FillWorkspaces(ui::SidebarSection& section, const PlacesCatalog& catalog) {
    size_t rows = 0;
    for (const Workspace& workspace : catalog.workspaces) {
        // One row for the workspace plus its capped folders: 11 frequent folders count as 1 + 8 =
        // 9 rows.
        rows += 1 + std::min(workspace.frequent_folders.size(), kWorkspaceFolderRows);
    }
    section.entries.reserve(rows);
    for (size_t i = 0; i < catalog.workspaces.size(); ++i) {
        const Workspace& workspace = catalog.workspaces[i];
        const bool unc = fs::IsUncPath(workspace.root);
        const bool active = catalog.active_workspace == static_cast<int32_t>(i);
        const wchar_t* glyph = unc ? kNetworkGlyph : kFolderGlyph;
        // The location carries the workspace's position in the list, not its name, so it is valid
        // only until the list changes. A workspace without a name shows the display name of its
        // root.
        ui::SidebarEntry entry =
            PlainRow(workspace.name.empty() ? LocationDisplayName(workspace.root) : workspace.name,
                     L"quorl:workspace:" + Decimal(i), glyph, L"WS", unc ? kSky : kGreen);
        entry.detail = workspace.root.empty() ? ui::LocalizedString(kTextSectionThisPc) : PlainPathsInText(workspace.root);
        // Being active and being on a server combine into one badge text. An inactive local
        // workspace gets none here, which leaves room for the pane count below.
        if (active) {
            entry.side_text = ui::LocalizedString(unc ? kTextBadgeCurrentServer : kTextBadgeCurrent);
        } else if (unc) {
            entry.side_text = ui::LocalizedString(kTextBadgeServer);
        }
        // Empty pane paths are not counted, so a workspace with two folders and one blank pane
        // counts as 2.
        const auto panes = std::count_if(workspace.panes.begin(), workspace.panes.end(),
                                         [](const std::wstring& pane) { return !pane.empty(); });
        if (panes >= 2) {
            const std::wstring count =
                FillText(ui::LocalizedString(kTextWorkspacePanes), {Decimal(static_cast<uint64_t>(panes))}, 64);
            entry.detail += L" \u00B7 " + count;
            // The count is always added to the detail line, but takes the badge place only when no
            // current or server badge holds it.
            if (entry.side_text.empty()) entry.side_text = count;
        }
        section.entries.push_back(std::move(entry));
        for (std::wstring& path : catalog.WorkspaceFrequentPaths(static_cast<int32_t>(i), kWorkspaceFolderRows)) {
            // The title is made in its own statement because the path is moved in the next one;
            // the order in which call arguments are evaluated is not fixed.
            std::wstring title = LocationDisplayName(path);
            ui::SidebarEntry child = PlainRow(std::move(title), std::move(path), glyph, L"Dir", unc ? kSky : kSlate);
            child.indent_level = 1;
            section.entries.push_back(std::move(child));
        }
    }
}

// Adds three groups in order: the model's places that are not hidden, the repository of the
// current tab, and the pinned folders from the catalog.
void FillQuickAccess(ui::SidebarSection& section, const Tab& tab, const SidebarModel& model,
                     const PlacesCatalog* catalog, uint32_t hidden_places_mask) {
    section.entries.reserve(model.places.size() + 1 + (catalog != nullptr ? catalog->quick_access_paths.size() : 0));
    for (const SidebarRow& row : model.places) {
        // Bit n of the mask hides slot n, so a mask of 5 hides slots 0 and 2. The range test keeps
        // the shift within 32 bits, and a row whose slot lies outside it cannot be hidden this
        // way.
        if (row.slot >= 0 && row.slot < 32 && (hidden_places_mask >> row.slot & 1u) != 0) continue;
        section.entries.push_back(ToSidebarEntry(row));
    }
    const std::wstring& root = tab.repository_root;
    // A repository root that is already starred gets no project row. With no catalog nothing
    // counts as starred, so the row is shown.
    if (!root.empty() && (catalog == nullptr || !catalog->IsStarred(root))) {
        ui::SidebarEntry project =
            PlainRow(FillText(ui::LocalizedString(kTextProjectRow), {LocationDisplayName(root)}, 0), root, kFolderGlyph,
                     L"Repo", kGreen);
        // The renderer's own badge colour.
        project.side_text = L"Git";
        section.entries.push_back(std::move(project));
    }
    if (catalog == nullptr) return;
    for (const std::wstring& path : catalog->quick_access_paths) {
        section.entries.push_back(PlainRow(LocationDisplayName(path), path, kFolderGlyph, L"Dir", kAmber));
    }
}

// The first model row acts as the parent of the expandable group; the catalog's folders are added
// after it only while it is expanded.
void FillStarred(ui::SidebarSection& section, const SidebarModel& model, const PlacesCatalog* catalog,
                 bool expanded) {
    for (const SidebarRow& row : model.starred) section.entries.push_back(ToSidebarEntry(row));
    // Guards the calls to front below, which are undefined on an empty vector.
    if (section.entries.empty()) return;
    section.entries.front().expandable = true;
    section.entries.front().expanded = expanded;
    if (!expanded || catalog == nullptr) return;
    for (const StarredItem& item : catalog->starred_items) {
        // Other kinds are skipped, as the child rows built here carry the folder glyph and open
        // the item's path.
        if (item.kind != 2) continue;
        ui::SidebarEntry child = PlainRow(LocationDisplayName(item.path), item.path, kFolderGlyph, L"Dir", kAmber);
        child.indent_level = 1;
        child.rail_hidden = true;
        child.side_text = item.badge_text;
        child.side_colour = SidebarColour(item.badge_colour);
        section.entries.push_back(std::move(child));
    }
}

void ApplyQuickAccessBadges(ui::SidebarSection& section, const PlacesCatalog& catalog) {
    // Each look-up puts the row's location in catalog form first; most catalogs keep no badge.
    if (catalog.quick_access_badges.empty()) return;
    for (ui::SidebarEntry& entry : section.entries) {
        const QuickAccessBadge* badge = catalog.FindQuickAccessBadge(entry.location);
        // A row without a catalog badge keeps the side text it already had, such as the one on the
        // project row; a found badge replaces both text and colour.
        if (badge == nullptr) continue;
        entry.side_text = badge->badge_text;
        entry.side_colour = SidebarColour(badge->badge_colour);
    }
}

// A tag's location is built from its id and its label from its name, so a row still points to the
// same tag after a rename.
void FillTags(ui::SidebarSection& section, const PlacesCatalog& catalog) {
    section.entries.reserve(catalog.tags.size());
    for (const TagEntry& tag : catalog.tags) {
        ui::SidebarEntry entry;
        entry.label = tag.name;
        entry.location = L"quorl:tag:" + tag.id;
        entry.compact = true;
        entry.show_count = true;
        // The number of paths kept in the catalog for the tag; the files themselves are not looked
        // at.
        entry.count = static_cast<uint32_t>(tag.paths.size());
        entry.accent_colour = SidebarColour(tag.rgb);
        section.entries.push_back(std::move(entry));
    }
}

void FillNetworkPlaces(ui::SidebarSection& section, const PlacesCatalog& catalog) {
    static constexpr std::array<uint32_t, 3> kStatusColours = {0x22C55E, 0xF59E0B, 0x94A3B8};
    section.entries.reserve(catalog.network_places.size());
    for (const NetworkPlace& place : catalog.network_places) {
        ui::SidebarEntry entry = PlainRow(place.name.empty() ? LocationDisplayName(place.unc) : place.name, place.unc,
                                          kNetworkGlyph, L"Net", kSky);
        entry.detail = place.unc.empty() ? ui::LocalizedString(kTextSectionThisPc) : PlainPathsInText(place.unc);
        // State 0 shows no dot, and ruling it out here also keeps the subtraction below from
        // wrapping around.
        if (place.probe_state != 0) {
            entry.status_dot = true;
            // States 1, 2 and 3 map to indexes 0, 1 and 2. A higher state is clamped to the last
            // colour: 5 becomes 3, then index 2.
            const size_t colour = std::min<size_t>(place.probe_state, kStatusColours.size()) - 1;
            entry.status_colour = SidebarColour(kStatusColours[colour]);
        }
        section.entries.push_back(std::move(entry));
    }
}

}  // namespace

// Copies a model row field by field. Only the badge colour goes through SidebarColour; icon_colour
// and second_colour are taken as the row holds them.
ui::SidebarEntry ToSidebarEntry(const SidebarRow& row) {
    ui::SidebarEntry entry;
    entry.label = row.title;
    entry.detail = row.detail;
    entry.glyph = row.glyph;
    entry.tag_text = row.key;
    entry.side_text = row.badge_text;
    entry.side_colour = SidebarColour(row.badge_colour);
    entry.glyph_colour = row.icon_colour;
    entry.accent_colour = row.second_colour;
    entry.low_space = row.low_space;
    entry.compact = row.tag_style;
    entry.show_count = row.count_shown;
    entry.count = row.count;
    entry.location = row.location;
    entry.large = row.is_drive;
    entry.used_fraction = row.used_fraction;
    entry.expandable = row.expandable;
    return entry;
}

// Makes a section on its own from ready rows. It leaves kind, glyph and the hidden flag at their
// defaults, unlike the sections set up in BuildSidebarSections.
ui::SidebarSection BuildSidebarSection(const std::wstring& title, const std::vector<SidebarRow>& rows, bool collapsed) {
    ui::SidebarSection section;
    section.title = title;
    section.collapsed = collapsed;
    section.entries.reserve(rows.size());
    for (const SidebarRow& row : rows) section.entries.push_back(ToSidebarEntry(row));
    return section;
}

// Adds the system's network locations that the section does not list yet. The saved places must
// already be in the section: their rows then win and keep their own name and status dot.
void AppendSystemNetworkRows(ui::SidebarSection& section, const SidebarModel& model) {
    std::vector<std::wstring> keys;
    keys.reserve(section.entries.size() + model.networks.size());
    // Keys are normalized once and kept beside the rows, so each new row is compared by key
    // without normalizing the others again.
    for (const ui::SidebarEntry& entry : section.entries) keys.push_back(NormalizeNetworkPath(entry.location));
    for (const SidebarRow& row : model.networks) {
        std::wstring key = NormalizeNetworkPath(row.location);
        const bool listed = std::any_of(keys.begin(), keys.end(),
                                        [&key](const std::wstring& other) { return SameNetworkKey(key, other); });
        if (listed) continue;
        ui::SidebarEntry entry = PlainRow(row.title, row.location, kNetworkGlyph, L"Net", kSky);
        entry.detail = row.detail;
        section.entries.push_back(std::move(entry));
        // Remembering the new key also filters out repeats within the model's own list.
        keys.push_back(std::move(key));
    }
    // Set even when no row was added, so an empty section still has a working header.
    section.header_action = true;
    section.header_location = L"quorl:networks";
}

void BuildSidebarSections(ui::WindowViewModel& vm, Tab* tab, const SidebarModel& model, bool active_pane,
                          bool maximized, bool dark, const PlacesCatalog* catalog, uint32_t collapsed_mask,
                          uint32_t hidden_mask, bool starred_expanded, const std::vector<int32_t>& order,
                          uint32_t hidden_places_mask) {
    // Starts from defaults so that nothing from the previous tab remains. With a null tab the
    // caller gets this empty view model, without any sections.
    vm = ui::WindowViewModel();
    if (tab == nullptr) return;
    vm.active_pane_focused = active_pane;
    vm.maximized = maximized;
    vm.dark_theme = dark;
    FillNavigation(vm, *tab, catalog);

    std::array<ui::SidebarSection, kSectionCount> sections;
    // Listed in id order, because the loop below pairs row n with section n. Reordering the table
    // would put titles and glyphs on the wrong sections; the order on screen is decided further
    // down.
    const struct {
        int32_t text;
        const wchar_t* glyph;
    } headers[kSectionCount] = {
        {kTextSectionWorkspaces, L"\uE8B7"}, {kTextSectionQuickAccess, L"\uE8A9"},
        {kTextSectionSavedSearches, L"\uE721"}, {kTextSectionDrives, L"\uE977"},
        {kTextSectionTags, L"\uE8EC"}, {kTextSectionNetwork, L"\uE968"},
        {0, L""}, {kTextSectionStarred, L""},
    };
    for (size_t id = 0; id < kSectionCount; ++id) {
        sections[id].kind = static_cast<int32_t>(id);
        sections[id].glyph = headers[id].glyph;
        // OneDrive and Starred show their rows without a header.
        if (id != 6 && id != 7) sections[id].title = ui::LocalizedString(headers[id].text);
    }
    if (catalog != nullptr) FillWorkspaces(sections[0], *catalog);
    sections[1].action_kind = kAddQuickAccessButton;
    FillQuickAccess(sections[1], *tab, model, catalog, hidden_places_mask);
    // Filled outside the catalog test because the starred rows of the model are shown without a
    // catalog too; the function checks the pointer itself before it adds children.
    FillStarred(sections[7], model, catalog, starred_expanded);
    for (const SidebarRow& row : model.saved_searches) sections[2].entries.push_back(ToSidebarEntry(row));
    for (const SidebarRow& row : model.onedrive) sections[6].entries.push_back(ToSidebarEntry(row));
    if (catalog != nullptr) {
        // Runs after both sections have their rows, since a badge is found through the location of
        // an existing row.
        ApplyQuickAccessBadges(sections[1], *catalog);
        ApplyQuickAccessBadges(sections[6], *catalog);
    }
    for (const SidebarRow& row : model.drives) sections[3].entries.push_back(ToSidebarEntry(row));
    // The title opens the drive list, the empty location.
    sections[3].header_action = true;
    sections[4].action_kind = kAddTagButton;
    if (catalog != nullptr) FillTags(sections[4], *catalog);
    sections[5].action_kind = kAddNetworkButton;
    if (catalog != nullptr) FillNetworkPlaces(sections[5], *catalog);
    // Comes after FillNetworkPlaces so that saved places are seen as duplicates. Without a catalog
    // the system rows are still added.
    AppendSystemNetworkRows(sections[5], model);

    vm.sidebar_sections.reserve(kSectionCount);
    // Each id indexes the array unchecked and its section is moved away, so the normalized order
    // has to hold ids from 0 to 7 with no repeats.
    for (const int32_t id : NormalizeSidebarOrder(order)) {
        ui::SidebarSection& section = sections[static_cast<size_t>(id)];
        // Bit n belongs to section n in both masks: a collapsed mask of 8 has bit 3 set and
        // collapses the drives.
        section.collapsed = (collapsed_mask >> id & 1u) != 0;
        // A hidden section is still handed over with its rows; the flag alone marks it as hidden.
        section.hidden = (hidden_mask >> id & 1u) != 0;
        vm.sidebar_sections.push_back(std::move(section));
    }
}

}  // namespace quorl::app
