/*
 * Supplies what the sidebar and the status bar show and keeps stored place items current.
 * File-system questions go through two process-wide atomic pointers, so a replacement installed on
 * one thread is picked up by the next pass on another. The entry helpers fill app::SidebarRow
 * records, which BuildSidebarSection turns into view form. A frame takes a separate path:
 * BuildSidebarAndPaneView resets the view model, has BuildRowPresentation fill the active pane,
 * copies flags out of that result, adds the status and then lays out the sections.
 * RefreshPlaceExistence and RebasePlacePaths edit the place items in place.
 */
#include "app/panes/window_ops/sidebar_model.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "app/settings/default_settings.h"
#include "app/panes/location_texts.h"
#include "common/critical_errors.h"
#include "common/size_and_date_text.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/commands/command_availability.h"
#include "app/commands/selection_commands.h"
#include "app/commands/toolbar_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "app/panes/tray.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

std::atomic<FileAttributesQuery> g_attributes{&GetFileAttributesW};
std::atomic<DiskSpaceQuery> g_disk_space{&GetDiskFreeSpaceExW};

// SHGetKnownFolderPath hands out memory of the COM task allocator, so the owning pointer must
// release it with CoTaskMemFree and not with delete.
struct TaskMemoryFree {
    void operator()(wchar_t* memory) const { CoTaskMemFree(memory); }
};

// Both buffers must hold at least `length` characters; callers check the sizes first. The
// comparison is ordinal, so the result does not depend on the user's language.
bool PrefixEqualsIgnoringCase(const wchar_t* a, const wchar_t* b, size_t length) {
    if (length == 0) return true;
    return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

// Takes the colour as 0xRRGGBB and returns it opaque: 0xFF8000 gives red 1.0, green about 0.502,
// blue 0.0 and alpha 1.0.
std::array<float, 4> RgbToColour(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

}  // namespace

// The exchange hands back the former query in the same atomic step, so a caller can restore it
// later by passing it in again.
FileAttributesQuery ReplacePlaceAttributesQuery(FileAttributesQuery query) {
    return g_attributes.exchange(query != nullptr ? query : &GetFileAttributesW);
}

DiskSpaceQuery ReplaceDiskSpaceQuery(DiskSpaceQuery query) {
    return g_disk_space.exchange(query != nullptr ? query : &GetDiskFreeSpaceExW);
}

// The guard lives until the function returns and so covers the query itself.
DWORD QueryPlaceAttributes(const std::wstring& path) {
    const common::CriticalErrorsSilenced quiet;
    return g_attributes.load()(path.c_str());
}

app::SidebarRow MakeKnownFolderEntry(const KNOWNFOLDERID& id, const std::wstring& glyph,
                                       const std::wstring& english_name, const std::array<float, 4>& glyph_colour,
                                       const std::optional<std::wstring>& title) {
    app::SidebarRow entry;
    entry.glyph = glyph;
    // The key is set before the shell is asked, so resolved and unresolved entries alike carry the
    // English name.
    entry.key = english_name;
    entry.icon_colour = glyph_colour;
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    // The shell's buffer is the caller's also when the call fails.
    const std::unique_ptr<wchar_t, TaskMemoryFree> folder(raw);
    std::wstring path;
    if (SUCCEEDED(result) && folder && folder.get()[0] != L'\0') path = fs::ToExtendedPath(folder.get());
    // A folder whose path cannot be put in extended form is treated as one the shell did not know,
    // rather than as an entry for This PC.
    if (path.empty()) {
        entry.title = english_name;
        return entry;
    }
    entry.location = std::move(path);
    entry.title = title ? *title : LocationDisplayName(entry.location);
    return entry;
}

// The three figures of an entry are cleared before its drive is asked. A drive that has stopped
// answering therefore shows no numbers from an earlier pass, and one failure does not end the
// loop.
void UpdateDriveSpaceTexts(std::vector<app::SidebarRow>& entries) {
    const common::CriticalErrorsSilenced silenced;
    // Loaded once, so a single pass puts the same query to every entry even if it is replaced
    // meanwhile.
    const DiskSpaceQuery query = g_disk_space.load();
    for (app::SidebarRow& entry : entries) {
        entry.detail.clear();
        entry.used_fraction = 0.0f;
        entry.low_space = false;
        // An empty path would be taken for the current directory's drive.
        if (entry.location.empty()) continue;
        ULARGE_INTEGER available{};
        ULARGE_INTEGER total{};
        if (!query(entry.location.c_str(), &available, &total, nullptr)) continue;
        const uint64_t size = total.QuadPart;
        // The first figure is what the calling user may still use, which a quota can make smaller
        // than the free space of the volume. Capping it at the size keeps the unsigned subtraction
        // below from wrapping.
        const uint64_t free = std::min<uint64_t>(available.QuadPart, size);
        // Written as free space, then total. The text is set before the test for zero, so a volume
        // of size zero gets a text but no fraction, and nothing is divided by zero.
        entry.detail = FormatByteSize(free, false, kByteSizeCompact) + L" / " + FormatByteSize(size, false, kByteSizeCompact);
        if (size == 0) continue;
        // With 50 GB free of 200 GB the fraction is 150 / 200 = 0.75.
        entry.used_fraction = static_cast<float>(static_cast<double>(size - free) / static_cast<double>(size));
        // Compared in integers, so that exactly a tenth free is never taken for less.
        entry.low_space = static_cast<unsigned __int128>(free) * 10 < size;
    }
}

std::wstring ReadRegistryText(HKEY root, const std::wstring& subkey, const std::wstring& value) {
    wchar_t buffer[1024];
    // The size counts bytes, not characters, both on the way in and on the way out.
    DWORD size = sizeof(buffer);
    if (RegGetValueW(root, subkey.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS ||
        size < sizeof(wchar_t)) {
        return {};
    }
    // The returned size includes the terminator: "abc" comes back as 8 bytes, which makes 4
    // characters, and the loop below takes the NUL off again.
    std::wstring text(buffer, size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// Keeps the order and number of the entries; one without a path is copied like the others, so
// callers drop those beforehand. The badge colour is stored packed and is expanded here, while the
// other colours are copied as they are.
ui::SidebarSection BuildSidebarSection(const std::wstring& title, const std::vector<app::SidebarRow>& entries,
                                       bool collapsed) {
    ui::SidebarSection section;
    section.title = title;
    section.collapsed = collapsed;
    section.entries.reserve(entries.size());
    for (const app::SidebarRow& entry : entries) {
        ui::SidebarEntry item;
        item.label = entry.title;
        item.location = entry.location;
        item.detail = entry.detail;
        item.glyph = entry.glyph;
        item.glyph_colour = entry.icon_colour;
        item.tag_text = entry.key;
        item.side_text = entry.badge_text;
        item.side_colour = RgbToColour(entry.badge_colour);
        item.accent_colour = entry.second_colour;
        item.low_space = entry.low_space;
        item.used_fraction = entry.used_fraction;
        section.entries.push_back(std::move(item));
    }
    return section;
}

// The return value reports changed flags, not missing places: a pass that finds the same places
// missing as before returns false.
bool RefreshPlaceExistence(std::vector<app::PlaceSection>& sections) {
    const FileAttributesQuery query = g_attributes.load();
    const common::CriticalErrorsSilenced quiet;
    // One drive-type question per letter and pass; a drive can be mapped between two passes.
    fs::RemotePathTest drives;
    bool changed = false;
    for (app::PlaceSection& section : sections) {
        for (app::PlaceItem& item : section.items) {
            if (item.path.empty() || fs::IsVirtualPath(item.path)) continue;
            // Shares in any spelling and mapped drives are never asked on this thread.
            if (drives(item.path)) continue;
            const bool exists = query(item.path.c_str()) != INVALID_FILE_ATTRIBUTES;
            if (exists != item.exists) {
                item.exists = exists;
                changed = true;
            }
        }
    }
    return changed;
}

void RebasePlacePaths(std::vector<app::PlaceSection>& sections, const std::wstring& old_path,
                      const std::wstring& new_path) {
    // Item paths are compared as they are stored, so they match only when they are already in the
    // extended form both arguments are brought into here.
    const std::wstring from = fs::ToExtendedPath(old_path);
    const std::wstring to = fs::ToExtendedPath(new_path);
    if (from.empty() || to.empty()) return;
    // The base loses its trailing backslashes because the remainder added below starts with one. A
    // move to "D:\" would otherwise give "D:\\2024".
    std::wstring base = to;
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    for (app::PlaceSection& section : sections) {
        for (app::PlaceItem& item : section.items) {
            // Items that carry a special_item are not plain folders and keep their path.
            if (!item.special_item.empty()) continue;
            std::wstring& path = item.path;
            // The folder itself takes the new path as given, with the trailing backslash of a
            // drive root where there is one.
            if (path.size() == from.size() && PrefixEqualsIgnoringCase(path.c_str(), from.c_str(), from.size())) {
                path = to;
                continue;
            }
            if (path.size() <= from.size() || !PrefixEqualsIgnoringCase(path.c_str(), from.c_str(), from.size())) continue;
            // "C:\Photos" is no folder above "C:\Photos 2024".
            if (from.back() != L'\\' && path[from.size()] != L'\\') continue;
            // Leaving out the extended prefix, a move from "C:\Photos" to "D:\Pics" turns
            // "C:\Photos\2024" into the rest "\2024" and then "D:\Pics\2024". When the old path is
            // a root such as "C:\", the rest is "Photos" and needs its backslash put in front.
            std::wstring rest = path.substr(from.size());
            if (rest.front() != L'\\') rest.insert(rest.begin(), L'\\');
            path = base + rest;
        }
    }
}

namespace {

// Ids for ui::LocalizedString. FillText puts the numbers into the texts, so the order of the
// values passed with an id matters.
constexpr int32_t kTextItemCount = 1065;
constexpr int32_t kTextMatchingFiles = 1937;
constexpr int32_t kTextSearching = 1271;
constexpr int32_t kTextSearchingCount = 1938;

std::wstring Number(uint64_t value) { return std::to_wstring(value); }

// Expects a freshly reset status, since fields that do not apply are left untouched. Content
// results and searches with a listing show the number of rows, ordinary folders show folder and
// file counts, and other virtual locations get no count.
void FillStatus(ui::StatusView& status, const app::Pane& pane) {
    status.loading = pane.loading;
    std::wstring kind;
    const bool is_virtual = ParseVirtualLocation(pane.path, &kind, nullptr);
    const bool search = kind == L"search" || kind == L"saved-search";
    if (pane.content_results || (search && pane.listing)) {
        status.count_text = FillText(ui::LocalizedString(kTextMatchingFiles), {Number(pane.RowCount())}, 64);
    } else if (pane.listing && !is_virtual) {
        // The values go in as total, folders, files: 3 folders and 5 files are passed as 8, 3, 5.
        status.count_text = FillText(ui::LocalizedString(kTextItemCount),
                                     {Number(pane.shown_folder_count + pane.shown_file_count),
                                      Number(pane.shown_folder_count), Number(pane.shown_file_count)},
                                     96);
    }
    status.selection_text = SelectionSummaryText(pane);
    if (!search || !pane.loading) return;
    const uint64_t done = pane.search_loaded;
    const uint64_t total = pane.search_total;
    // Until the total is known there is nothing to divide by, so a text stands in for the bar.
    if (total == 0) {
        status.progress_text = ui::LocalizedString(kTextSearching);
        return;
    }
    // Integer division rounds down, so 100 appears only when the work done has reached the total:
    // 999 of 1000 gives 99.
    const uint64_t percent = done >= total ? 100 : std::min<uint64_t>(99, done * 100 / total);
    status.progress_visible = true;
    status.progress = static_cast<float>(static_cast<double>(std::min(done, total)) / static_cast<double>(total));
    status.progress_text = Number(percent) + L"% \u00B7 " +
                           FillText(ui::LocalizedString(kTextSearchingCount), {Number(done), Number(total)}, 96);
}

}  // namespace

void BuildSidebarAndPaneView(ui::WindowViewModel& vm, app::Pane* pane, const std::vector<app::PlaceSection>& places,
                             bool active_pane_focused, bool maximized, bool dark_theme,
                             const app::PlacesCatalog* catalog, int32_t collapsed_mask, int32_t hidden_mask,
                             const std::vector<int32_t>& order) {
    // Starting from a fresh record keeps anything of the previous frame from surviving, above all
    // when there is no pane and the block below is skipped.
    vm = ui::WindowViewModel();
    vm.active_pane_focused = active_pane_focused;
    vm.maximized = maximized;
    vm.dark_theme = dark_theme;
    if (pane != nullptr) {
        vm.active_location = pane->path;
        // Must come before the three navigation flags, which are copied from the pane view it
        // fills.
        BuildRowPresentation(vm.active_pane, pane, catalog);
        vm.can_go_back = vm.active_pane.can_go_back;
        vm.can_go_forward = vm.active_pane.can_go_forward;
        vm.can_go_up = vm.active_pane.can_go_up;
        vm.can_paste = CommandAvailable(CommandKind::Paste) && ClipboardHasFiles();
        // What the selection permits and what the command state permits are separate questions;
        // cut, copy and delete need both.
        const SelectionTraits traits = DescribeSelection(*pane, catalog);
        vm.selection_traits = {traits.can_cut && CommandAvailable(CommandKind::Cut),
                               traits.can_copy && CommandAvailable(CommandKind::Copy), traits.can_rename,
                               traits.can_delete && CommandAvailable(CommandKind::Delete)};
        FillStatus(vm.status, *pane);
    }
    // The order decides only where a section appears. Its kind remains the index into `places` and
    // the bit in both masks, so reordering does not mix up contents or flags.
    for (const int32_t kind : app::NormalizeSidebarOrder(order)) {
        ui::SidebarSection section;
        section.kind = kind;
        // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such
        // kinds count as neither collapsed nor hidden. A collapsed mask of 5 collapses kinds 0 and
        // 2.
        const bool in_mask = kind >= 0 && kind < 32;
        section.collapsed = in_mask && (collapsed_mask >> kind & 1) != 0;
        section.hidden = in_mask && (hidden_mask >> kind & 1) != 0;
        // A kind beyond the end of `places` still gets its section, with no entries.
        if (kind >= 0 && static_cast<size_t>(kind) < places.size()) {
            for (const app::PlaceItem& item : places[static_cast<size_t>(kind)].items) {
                ui::SidebarEntry entry;
                entry.location = item.path;
                entry.label = LocationDisplayName(item.path);
                // Tags are the sidebar's compact rows, the ones that can be reordered by dragging.
                entry.compact = item.path.size() > 10 && item.path.starts_with(L"quorl:tag:");
                section.entries.push_back(std::move(entry));
            }
        }
        vm.sidebar_sections.push_back(std::move(section));
    }
}

}  // namespace quorl
