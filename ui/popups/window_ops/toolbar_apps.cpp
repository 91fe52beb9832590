/*
 * Works out which pinned programs can open the selected or dragged items, and uses the answer for
 * toolbar buttons, tooltips, menu entries, drop hints and launches. Items are first reduced to
 * counts per lower-case extension, the counts then become opens, cannot and undecided tallies for
 * one program, and the tallies become a verdict from 0 to 3. Painting goes through two static
 * caches, one for the selection's counts and one for the finished buttons, tied together by a
 * serial number. Commands and launches instead resolve a program on the spot when its record is
 * not ready.
 */
#include "ui/popups/window_ops/toolbar_apps.h"

#include <oleidl.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "app/window/app_state.h"
#include "app/commands/menu_commands.h"
#include "app/commands/pickers.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/settings/settings_store.h"
#include "app/window/window_repaint.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"
#include "fs/link_targets.h"
#include "fs/path_forms.h"
#include "ops/drop_paths.h"
#include "ops/shell_open_queue.h"
#include "ui/view_model/hit_result.h"
#include "ui/popups/toolbar_customize.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

// Most items a frame looks at, and the largest selection it judges at all.
constexpr size_t kMaxCountedItems = 256;
constexpr int32_t kMaxJudgedSelection = 2000;

// Compares one UTF-16 unit at a time through towlower, so the outcome for letters outside ASCII
// depends on the C locale in force.
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

// The first "{app}" and the first "{n}" of a string-table text replaced.
std::wstring AppText(int32_t id, const std::wstring& app, uint64_t n = 0) {
    std::wstring text = ui::LocalizedString(id);
    // A text without a placeholder passes through unchanged, so callers whose text takes no number
    // can leave n at 0.
    const size_t at = text.find(L"{app}");
    if (at != std::wstring::npos) text.replace(at, 5, app);
    const size_t count = text.find(L"{n}");
    if (count != std::wstring::npos) text.replace(count, 3, std::to_wstring(n));
    return text;
}

// The file-name part without a trailing ".lnk" of any case.
std::wstring NameWithoutShortcutExtension(const std::wstring& path) {
    std::wstring name = FileNamePart(path);
    if (name.size() >= 4 && EqualIgnoringCase(name.substr(name.size() - 4), L".lnk")) name.resize(name.size() - 4);
    return name;
}

// Adds the file name of the pinned path when another pinned entry has the same name: two programs
// both called "Editor", pinned as one.lnk and two.exe, become "Editor (one)" and "Editor
// (two.exe)". Both get a suffix because each is compared with the other's unchanged name. The
// entry at index is skipped, since it would match itself.
void MakeNameUnique(const AppState& state, size_t index, app::ToolbarAppInfo& info) {
    const std::vector<std::wstring>& apps = state.settings.toolbar_apps;
    const app::Launcher work = Work(state);
    for (size_t j = 0; j < apps.size(); ++j) {
        if (j == index) continue;
        const app::ToolbarAppInfo other = app::ToolbarApp(apps[j], state.hwnd, work);
        if (!other.name.empty() && EqualIgnoringCase(other.name, info.name)) {
            info.name += L" (" + NameWithoutShortcutExtension(info.path) + L")";
            return;
        }
    }
}

// Folders, names without an extension and shortcuts go to others, because their extension does not
// tell whether a program can open them. The total therefore equals others plus the sum over types.
void AddItem(ToolbarTypeCounts& counts, const std::wstring& path, bool folder) {
    counts.total += 1;
    const std::wstring type = folder ? std::wstring() : LowerExtension(path);
    if (type.empty() || type == L".lnk") {
        counts.others += 1;
    } else {
        counts.types[type] += 1;
    }
}

// The active tab when it has a listing and does not show the Recycle Bin.
const app::Tab* JudgedTab(const AppState& state) {
    const app::Tab* tab = state.activePane;
    if (tab == nullptr || IsRecycleBinTab(tab)) return nullptr;
    if (!tab->listing) return nullptr;
    return tab;
}

void SaveUnlessTesting(AppState& state) {
    // A test instance keeps its changes in memory and leaves the stored settings alone.
    if (!state.testInstance) app::SaveAppSettings(state.settings);
}

// Shared by ToolbarAppMenuItems, which fills it, and HandleToolbarAppCommand, which finds an entry
// by its position. The list must stay as it is between building a menu and handling its command.
std::vector<app::ToolbarAppSuggestion>& SuggestionList() {
    static std::vector<app::ToolbarAppSuggestion> list;
    return list;
}

}  // namespace

// Gives 0 when nothing is known, 1 when something opens and nothing is ruled out, 2 for a mix, and
// 3 when everything counted is ruled out. With opens 3, cannot 0, undecided 2 the verdict is 1;
// with 0, 2, 1 it is 2, since the undecided item may still open; with 0, 2, 0 it is 3.
int32_t ToolbarVerdict(const ToolbarVerdictCounts& counts) {
    if (counts.cannot == 0) return counts.opens > 0 ? 1 : 0;
    return counts.opens > 0 || counts.undecided > 0 ? 2 : 3;
}

// The returned function holds the address of the pool and nothing else of the state, so the pool
// must outlive every copy of it.
app::Launcher Work(const AppState& state) {
    app::WorkerPool* pool = &state.workerPool;
    return [pool](std::function<void()> task) { pool->Post(std::move(task)); };
}

// The record may still be unresolved, with an empty target; callers that need the target at once
// use PinnedToolbarAppNow. An index past the end gives a default record.
app::ToolbarAppInfo PinnedToolbarApp(const AppState& state, size_t index) {
    const std::vector<std::wstring>& apps = state.settings.toolbar_apps;
    if (index >= apps.size()) return {};
    app::ToolbarAppInfo info = app::ToolbarApp(apps[index], state.hwnd, Work(state));
    MakeNameUnique(state, index, info);
    return info;
}

app::ToolbarAppInfo PinnedToolbarAppNow(const AppState& state, size_t index) {
    app::ToolbarAppInfo info = PinnedToolbarApp(state, index);
    // The range check guards the subscript below, as an index past the end also arrives here with
    // a default record. The name has to be made unique again because resolving replaces the whole
    // record.
    if (!info.resolved && index < state.settings.toolbar_apps.size()) {
        info = app::ResolveToolbarApp(state.settings.toolbar_apps[index]);
        MakeNameUnique(state, index, info);
    }
    return info;
}

// Two spellings count as the same program when their keys match, whatever their text. An empty
// path, a full list and a duplicate all leave the list as it was and return false. It works on any
// list, so ApplyToolbarCustomization can build a new one with the same rules.
bool AddToolbarAppPath(std::vector<std::wstring>& list, const std::wstring& path) {
    if (path.empty() || list.size() >= kMaxToolbarApps) return false;
    const std::wstring key = app::ToolbarAppPathKey(path);
    for (const std::wstring& entry : list) {
        if (app::ToolbarAppPathKey(entry) == key) return false;
    }
    list.push_back(path);
    return true;
}

bool PinToolbarApp(AppState& state, const std::wstring& path) {
    if (!AddToolbarAppPath(state.settings.toolbar_apps, path)) return false;
    SaveUnlessTesting(state);
    Repaint(state);
    return true;
}

ToolbarTypeCounts CountPathTypes(const std::vector<std::wstring>& paths) {
    ToolbarTypeCounts counts;
    const size_t n = std::min(paths.size(), kMaxCountedItems);
    // Dragged paths are judged by name alone, without asking the disk, so a folder among them is
    // treated like a file here.
    for (size_t i = 0; i < n; ++i) AddItem(counts, paths[i], false);
    return counts;
}

namespace {

// The counts of the last selection counted, so that the frames between two selection changes count
// nothing. The listing and the content store are held, so that their addresses cannot come back for
// other objects while they key the entry.
struct SelectionCountsCache {
    // Serves only for comparing addresses; nothing is read through it, so it may be left over from
    // a tab that is gone.
    const app::Tab* tab = nullptr;
    uint64_t generation = 0;
    app::ListingSnapshot listing;
    std::shared_ptr<index::ContentResultStore> content;
    uint64_t row_count = 0;
    int32_t selected = 0;
    ToolbarTypeCounts counts;
    // Counts the recounts.
    uint64_t serial = 0;
};

// One entry for the whole process and no lock around it, so the functions that reach it have to
// stay on one thread.
SelectionCountsCache& LastSelectionCounts() {
    static SelectionCountsCache cache;
    return cache;
}

ToolbarTypeCounts CountSelectionTypesUncached(const app::Tab* tab);

}  // namespace

ToolbarTypeCounts CountSelectionTypes(const AppState& state) {
    const app::Tab* tab = JudgedTab(state);
    if (tab == nullptr) return {};
    SelectionCountsCache& cache = LastSelectionCounts();
    const int32_t selected = tab->SelectedCount();
    // Any difference in the key forces a recount. The entry starts with a null tab, so the first
    // judged tab is counted too and the serial is at least 1 from then on. The serial lets
    // BuildToolbarAppButtons compare one number instead of whole count maps.
    if (cache.tab != tab || cache.generation != tab->selection_generation || cache.listing != tab->listing ||
        cache.content != tab->content_results || cache.row_count != tab->RowCount() || cache.selected != selected) {
        cache.tab = tab;
        cache.generation = tab->selection_generation;
        cache.listing = tab->listing;
        cache.content = tab->content_results;
        cache.row_count = tab->RowCount();
        cache.selected = selected;
        cache.counts = CountSelectionTypesUncached(tab);
        ++cache.serial;
    }
    return cache.counts;
}

namespace {

ToolbarTypeCounts CountSelectionTypesUncached(const app::Tab* tab) {
    ToolbarTypeCounts counts;
    const int32_t selected = tab->SelectedCount();
    // Too large a selection gives empty counts, which callers see as total 0 and so as no verdict.
    // Between the two limits only the first rows are looked at: 1000 selected rows give a total of
    // at most 256.
    if (selected < 1 || selected > kMaxJudgedSelection) return counts;
    const std::vector<int32_t> rows = tab->SelectedRows();
    const uint64_t row_count = tab->RowCount();
    const size_t n = std::min(rows.size(), kMaxCountedItems);
    for (size_t i = 0; i < n; ++i) {
        // Rows that no longer lie within the tab are skipped, yet they still use up one of the 256
        // places. The sign is tested before the cast to an unsigned number.
        if (rows[i] < 0 || static_cast<uint64_t>(rows[i]) >= row_count) continue;
        const auto row = static_cast<uint64_t>(rows[i]);
        // Read in place for a plain listing: a frame must not copy its rows' entries.
        if (!tab->content_results && tab->listing && row < tab->listing->size()) {
            const fs::DirEntry& entry = (*tab->listing)[row];
            AddItem(counts, entry.name, entry.is_directory);
            continue;
        }
        const fs::DirEntry entry = tab->EntryAt(row);
        AddItem(counts, entry.name, entry.is_directory);
    }
    return counts;
}

}  // namespace

// Asks once per extension and weighs the answer by the number of items. With three .txt that open,
// two .zip that do not and one folder, the result is opens 3, cannot 2, undecided 1, which
// ToolbarVerdict turns into 2.
ToolbarVerdictCounts CountToolbarAppVerdicts(const AppState& state, const std::wstring& target,
                                             const ToolbarTypeCounts& counts) {
    ToolbarVerdictCounts verdicts;
    verdicts.undecided = counts.others;
    const app::Launcher work = target.empty() ? app::Launcher() : Work(state);
    for (const auto& [type, count] : counts.types) {
        // Without a target no question is asked and everything stays undecided. Any answer other
        // than 0 or 1 counts as undecided too, so a program is not ruled out before its answer is
        // known.
        const int verdict = target.empty() ? -1 : app::ToolbarAppOpens(target, type, state.hwnd, work);
        if (verdict == 1) {
            verdicts.opens += count;
        } else if (verdict == 0) {
            verdicts.cannot += count;
        } else {
            verdicts.undecided += count;
        }
    }
    return verdicts;
}

namespace {

// The buttons of the last frame with what they were made from: the window, the pinned list, the
// counted items (the selection's recount serial, or the dragged paths) and the cache's generation.
// Frames in between ask nothing of the cache.
struct ButtonsMemo {
    bool valid = false;
    HWND window = nullptr;
    std::vector<std::wstring> apps;
    bool dragging = false;
    // Filled and compared only during a drag; otherwise it is kept empty.
    std::vector<std::wstring> dragged;
    uint64_t counts_serial = 0;
    uint64_t cache_generation = 0;
    std::vector<ui::ToolbarAppButton> buttons;
};

// The lock is released on return, so the number can already be behind when it is used. That does
// no harm as long as it is read before the records: an old number only causes one more rebuild.
uint64_t CacheGeneration() {
    app::ToolbarAppCache& cache = app::TheToolbarAppCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.generation;
}

}  // namespace

std::vector<ui::ToolbarAppButton> BuildToolbarAppButtons(AppState& state) {
    std::vector<ui::ToolbarAppButton> buttons;
    const std::vector<std::wstring>& apps = state.settings.toolbar_apps;
    if (apps.empty()) return buttons;
    // Has to run before the serial is read below, because CountSelectionTypes is what advances it
    // when the selection has changed.
    const ToolbarTypeCounts counts =
        state.toolbarDragActive ? CountPathTypes(state.toolbarDragPaths) : CountSelectionTypes(state);
    static ButtonsMemo memo;
    // 0 stands for no counted selection: every recount gives a serial above it.
    const uint64_t serial =
        state.toolbarDragActive || JudgedTab(state) == nullptr ? 0 : LastSelectionCounts().serial;
    // Read before the records are asked: an answer stored meanwhile makes the next frame ask again.
    const uint64_t generation = CacheGeneration();
    // Serial 0 stands both for a drag and for no judged tab, so the drag flag is compared as well.
    // The dragged paths are compared last, and only while a drag is on.
    if (memo.valid && memo.window == state.hwnd && memo.apps == apps && memo.dragging == state.toolbarDragActive &&
        memo.counts_serial == serial && memo.cache_generation == generation &&
        (!state.toolbarDragActive || memo.dragged == state.toolbarDragPaths)) {
        return memo.buttons;
    }
    const size_t n = std::min(apps.size(), kMaxToolbarApps);
    buttons.reserve(n);
    // One cache lookup per pinned path; the unique names are made from these records, as
    // PinnedToolbarApp makes them.
    const app::Launcher work = Work(state);
    std::vector<app::ToolbarAppInfo> records;
    records.reserve(apps.size());
    // All pinned paths are asked, even those beyond the button limit, because their names also
    // take part in the search for equal names.
    for (const std::wstring& path : apps) records.push_back(app::ToolbarApp(path, state.hwnd, work));
    std::vector<std::wstring> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The new names go to a list of their own. Written straight into the records, the first
        // "Editor" would become "Editor (one)" and the second would no longer find its double.
        std::wstring name = records[i].name;
        for (size_t j = 0; j < records.size(); ++j) {
            if (j != i && !records[j].name.empty() && EqualIgnoringCase(records[j].name, records[i].name)) {
                name += L" (" + NameWithoutShortcutExtension(records[i].path) + L")";
                break;
            }
        }
        names.push_back(std::move(name));
    }
    for (size_t i = 0; i < n; ++i) {
        app::ToolbarAppInfo& info = records[i];
        info.name = std::move(names[i]);
        ui::ToolbarAppButton button;
        // Name, path and icon are moved out of the record, but the target must stay in place for
        // the verdict below.
        button.name = std::move(info.name);
        button.path = std::move(info.path);
        button.icon = std::move(info.icon);
        button.open_verdict = counts.total == 0 ? 0 : ToolbarVerdict(CountToolbarAppVerdicts(state, info.target, counts));
        buttons.push_back(std::move(button));
    }
    memo.valid = true;
    memo.window = state.hwnd;
    memo.apps = apps;
    memo.dragging = state.toolbarDragActive;
    memo.dragged = state.toolbarDragActive ? state.toolbarDragPaths : std::vector<std::wstring>();
    memo.counts_serial = serial;
    memo.cache_generation = generation;
    memo.buttons = buttons;
    return buttons;
}

// Speaks of the selection, not of a drag, and splits the cases as ToolbarVerdict does. The number
// in text 2679 is the count of items not ruled out, undecided ones included, and covers at most
// the 256 items counted.
std::wstring ToolbarAppTooltip(const AppState& state, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= state.settings.toolbar_apps.size()) return std::wstring();
    const app::ToolbarAppInfo info = PinnedToolbarApp(state, static_cast<size_t>(index));
    const ToolbarVerdictCounts v = CountToolbarAppVerdicts(state, info.target, CountSelectionTypes(state));
    if (v.cannot == 0) return AppText(v.opens > 0 ? 1573 : 2681, info.name);
    if (v.opens + v.undecided > 0) return AppText(2679, info.name, v.opens + v.undecided);
    return AppText(2677, info.name);
}

// The reference stays valid, but the next ToolbarAppMenuItems call clears the list and may refill
// it.
const std::vector<app::ToolbarAppSuggestion>& ToolbarAppSuggestions() { return SuggestionList(); }

std::vector<ui::FluentMenuItem> ToolbarAppMenuItems(AppState& state) {
    std::vector<app::ToolbarAppSuggestion>& suggestions = SuggestionList();
    // Cleared before the early return, so that a pin command left from an earlier menu finds no
    // entry when this menu has none.
    suggestions.clear();
    std::vector<ui::FluentMenuItem> items;
    const app::Tab* tab = state.activePane;
    // A tab without a listing passes here although JudgedTab refuses it. Its counts are empty, so
    // every pinned program within the limit is offered and nothing is suggested.
    if (tab == nullptr || IsRecycleBinTab(tab) || tab->SelectedCount() < 1) return items;
    const ToolbarTypeCounts counts = CountSelectionTypes(state);
    const std::vector<std::wstring>& apps = state.settings.toolbar_apps;
    const size_t pinned = std::min(apps.size(), kMaxToolbarApps);
    for (size_t i = 0; i < pinned; ++i) {
        const app::ToolbarAppInfo info = PinnedToolbarAppNow(state, i);
        // Only programs for which everything counted is ruled out are left out; a mixed verdict
        // keeps the entry, and OpenPathsWithToolbarApp filters the files later.
        if (counts.total != 0 && ToolbarVerdict(CountToolbarAppVerdicts(state, info.target, counts)) == 3) continue;
        ui::FluentMenuItem item;
        // The id carries the position in the pinned list, not in the menu. When program 0 is left
        // out, program 1 still gets kToolbarAppOpenFirst + 1, which HandleToolbarAppCommand turns
        // back into index 1.
        item.id = kToolbarAppOpenFirst + static_cast<uint32_t>(i);
        item.label = AppText(1573, info.name);
        item.iconPixels = info.icon;
        items.push_back(std::move(item));
    }
    if (apps.size() < kMaxToolbarApps && !counts.types.empty()) {
        // Holds the pinned paths and also their targets, so that a program pinned through a
        // shortcut is known by its own path as well.
        std::vector<std::wstring> exclusions = apps;
        for (size_t i = 0; i < apps.size(); ++i) {
            app::ToolbarAppInfo info = PinnedToolbarApp(state, i);
            if (!info.target.empty()) exclusions.push_back(std::move(info.target));
        }
        std::vector<std::wstring> types;
        for (const auto& [type, count] : counts.types) types.push_back(type);
        suggestions = app::SuggestToolbarApps(types, exclusions, 6);
        if (!suggestions.empty()) {
            ui::FluentMenuItem pin;
            pin.label = ui::LocalizedString(2663);
            pin.icon = L"\uE718";
            for (size_t k = 0; k < suggestions.size(); ++k) {
                ui::FluentMenuItem entry;
                // The position in the suggestion list is the only link back to the program, which
                // is why that list outlives this call.
                entry.id = kToolbarAppPinFirst + static_cast<uint32_t>(k);
                entry.label = suggestions[k].name;
                entry.iconPixels = suggestions[k].icon;
                pin.submenu.push_back(std::move(entry));
            }
            items.push_back(std::move(pin));
        }
    }
    return items;
}

// True means that the id lies in one of the two ranges, not that anything was done: a position
// past the end of the suggestions or a refused pin also returns true.
bool HandleToolbarAppCommand(AppState& state, uint32_t command_id) {
    if (command_id >= kToolbarAppOpenFirst && command_id <= kToolbarAppOpenLast) {
        OpenSelectionWithToolbarApp(state, static_cast<int32_t>(command_id - kToolbarAppOpenFirst));
        return true;
    }
    if (command_id >= kToolbarAppPinFirst && command_id <= kToolbarAppPinLast) {
        const std::vector<app::ToolbarAppSuggestion>& suggestions = SuggestionList();
        const size_t k = command_id - kToolbarAppPinFirst;
        if (k < suggestions.size() && AddToolbarAppPath(state.settings.toolbar_apps, suggestions[k].path)) {
            SaveUnlessTesting(state);
            Repaint(state);
        }
        return true;
    }
    return false;
}

void OpenSelectionWithToolbarApp(AppState& state, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= state.settings.toolbar_apps.size()) return;
    std::vector<std::wstring> paths;
    const app::Tab* tab = state.activePane;
    // With nothing usable selected the paths stay empty and the program is started without files.
    if (tab != nullptr && !IsRecycleBinTab(tab) && tab->SelectedCount() > 0) paths = SelectedPaths(*tab);
    OpenPathsWithToolbarApp(state, index, paths, false);
}

// Resolves the program first if need be, then drops the files it cannot open unless force is set.
// When none are left the program still starts, without arguments.
void OpenPathsWithToolbarApp(AppState& state, int32_t index, const std::vector<std::wstring>& paths, bool force) {
    if (index < 0 || static_cast<size_t>(index) >= state.settings.toolbar_apps.size()) return;
    const app::ToolbarAppInfo info = PinnedToolbarAppNow(state, static_cast<size_t>(index));
    const std::vector<std::wstring> files = FilterPathsForToolbarApp(info.target, paths, force);
    // With no known target the pinned path itself is launched.
    const std::wstring program = !info.target.empty() ? info.target : StripLongPathPrefix(info.path);
    LaunchToolbarApp(state, program, files);
}

// Keeps folders and the files the program opens, in their order, and puts a shortcut's target in
// place of the shortcut: notes.lnk leading to D:\docs\notes.txt is judged as .txt and passed on as
// D:\docs\notes.txt. With force or without a target the paths come back untouched, shortcuts
// included. It asks the file system for each path it filters, so it does not belong in painting.
std::vector<std::wstring> FilterPathsForToolbarApp(const std::wstring& target, const std::vector<std::wstring>& paths,
                                                   bool force) {
    if (force || target.empty()) return paths;
    std::vector<std::wstring> kept;
    for (const std::wstring& path : paths) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory test, so it is
        // ruled out first. A path whose attributes cannot be read is then judged by its extension.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            kept.push_back(path);
            continue;
        }
        const std::wstring type = LowerExtension(path);
        if (type != L".lnk") {
            if (app::ToolbarAppOpensNow(target, type)) kept.push_back(path);
            continue;
        }
        fs::DirEntry entry;
        // A shortcut that cannot be resolved, or that has no target path, is dropped.
        if (!fs::ResolveShortcutTarget(path, entry) || entry.link_target_path.empty()) continue;
        const std::wstring resolved = StripLongPathPrefix(entry.link_target_path);
        if (entry.link_target_is_directory || app::ToolbarAppOpensNow(target, LowerExtension(resolved))) {
            kept.push_back(resolved);
        }
    }
    return kept;
}

// Checks everything before queuing, and one refused path stops the whole launch instead of passing
// on the remaining files. True means that the start was queued, not that the program is running.
bool LaunchToolbarApp(AppState& state, const std::wstring& program, const std::vector<std::wstring>& files) {
    std::wstring folder;
    try {
        folder = fs::ParentDirectory(fs::ToExtendedPath(program));
    } catch (const std::exception&) {
        // A program whose folder cannot be told is not started.
        return false;
    }
    if (folder.empty()) return false;
    // A program gets each file as one quoted argument: a name that would end the quoting, or that
    // cmd would read again for a batch file, would hand it other files than these.
    const bool batch = ui::IsBatchFilePath(program);
    const std::wstring refused = ui::FirstPathRefusedAsArgument(files, batch);
    if (!refused.empty()) {
        std::wstring title = AppText(2796, FileStem(program));
        const size_t name = title.find(L"{name}");
        if (name != std::wstring::npos) title.replace(name, 6, FileNamePart(refused));
        // Tests the refused path again without the batch rule. If it is still refused, the name is
        // unfit for any program and text 2797 is shown; otherwise only the batch file stands in
        // the way and text 2798 is shown.
        const bool split = !ui::FirstPathRefusedAsArgument({refused}, false).empty();
        state.toast.Show(state.hwnd, std::move(title), ui::LocalizedString(split ? 2797 : 2798), true, 0);
        return false;
    }
    const std::wstring arguments =
        files.empty() ? std::wstring() : ui::JoinPathsAsArguments(files, ops::IsWindowsTerminal(program));
    // The program, a space and the quotes around it come before the arguments on the command line.
    if (program.size() + 3 + arguments.size() > ui::kMaxCommandLineChars) {
        state.toast.Show(state.hwnd, AppText(2686, FileStem(program)), std::wstring(), true, 0);
        return false;
    }
    // The program's own folder in display form: batch files run by cmd cannot start in a
    // long-path working folder.
    state.ops.QueueOpenWith(program, StripLongPathPrefix(folder), arguments);
    return true;
}

// Records the dragged paths for BuildToolbarAppButtons and decides whether the drag offers
// something to pin: a single shortcut or executable, not pinned yet, while there is room. The drag
// counts as active when there are pinned programs or such a candidate.
void TrackToolbarDrag(AppState& state, const std::vector<std::wstring>& paths) {
    const std::vector<std::wstring>& apps = state.settings.toolbar_apps;
    std::wstring candidate;
    if (paths.size() == 1 && (LowerExtension(paths[0]) == L".lnk" || ui::IsExecutablePath(paths[0])) &&
        !PathListHasSameApp(apps, paths[0]) && apps.size() < kMaxToolbarApps) {
        candidate = paths[0];
    }
    const bool active = !apps.empty() || !candidate.empty();
    // Repeated calls with the same paths during an active drag end here, without another repaint.
    if (active && state.toolbarDragActive && candidate == state.toolbarPinCandidate &&
        paths == state.toolbarDragPaths) {
        return;
    }
    state.toolbarDragActive = active;
    state.toolbarPinCandidate = std::move(candidate);
    state.toolbarDragPaths = active ? paths : std::vector<std::wstring>();
    Repaint(state);
}

// Returns true when the pin zone or a program button handles the point, even if the drop is
// refused there; the effect tells which. False leaves the effect untouched.
bool ToolbarDropHint(AppState& state, const ui::WindowViewModel& vm, const ui::HitResult& hit,
                     const std::vector<std::wstring>& paths, POINTL point, DWORD key_state, DWORD allowed,
                     DWORD* effect) {
    // Reset on every call, so that a target from the previous position does not survive once the
    // pointer has moved on.
    state.toolbarDropApp = -1;
    state.toolbarDropForce = false;
    state.toolbarPinHover = false;
    if (!vm.app_drop_active) return false;
    DWORD none = DROPEFFECT_NONE;
    // Writes go to a local when no effect pointer is given, so the branches below need no null
    // test.
    DWORD& out = effect != nullptr ? *effect : none;
    // Copy is preferred to link, and a move is not accepted: a source that allows only a move ends
    // up with no effect and is refused.
    const DWORD effect0 = (allowed & DROPEFFECT_COPY) != 0   ? DROPEFFECT_COPY
                          : (allowed & DROPEFFECT_LINK) != 0 ? DROPEFFECT_LINK
                                                             : DROPEFFECT_NONE;
    const auto set_hint = [&](std::wstring text) {
        state.toolbarDropHint = std::move(text);
        state.toolbarDropHintX = static_cast<int32_t>(point.x);
        state.toolbarDropHintY = static_cast<int32_t>(point.y);
        Repaint(state);
    };
    if (hit.element == ui::ElementId::ToolbarPinDropZone) {
        out = DROPEFFECT_NONE;
        if (!state.toolbarPinCandidate.empty() && effect0 != DROPEFFECT_NONE) {
            state.toolbarPinHover = true;
            set_hint(AppText(2680, NameWithoutShortcutExtension(state.toolbarPinCandidate)));
            // Pinning prefers link where the buttons prefer copy. A source that allows both gets
            // link here, and one that allows only copy gets copy.
            out = (allowed & DROPEFFECT_LINK) != 0 ? DROPEFFECT_LINK : effect0;
        } else {
            Repaint(state);
        }
        return true;
    }
    if (hit.element != ui::ElementId::ToolbarAppButton) return false;
    // The hit index runs over the command buttons first: with 8 commands, hit 10 is program 2. The
    // result is checked against the view model and the settings, because it is used on the
    // settings list, which may differ from what was drawn.
    const int32_t index = hit.index - static_cast<int32_t>(vm.toolbar_commands.size());
    if (index < 0 || static_cast<size_t>(index) >= vm.toolbar_apps.size() ||
        static_cast<size_t>(index) >= state.settings.toolbar_apps.size()) {
        return false;
    }
    state.dropTargetPane = -1;
    state.dropTargetRow = -1;
    out = DROPEFFECT_NONE;
    const app::ToolbarAppInfo info = PinnedToolbarApp(state, static_cast<size_t>(index));
    // Also refuses to drop a program onto its own button.
    if (effect0 == DROPEFFECT_NONE || (!info.target.empty() && ui::PathListContains(paths, info.target))) {
        Repaint(state);
        return true;
    }
    const ToolbarVerdictCounts v = CountToolbarAppVerdicts(state, info.target, CountPathTypes(paths));
    const int32_t verdict = ToolbarVerdict(v);
    const bool shift = (key_state & MK_SHIFT) != 0;
    state.toolbarDropApp = index;
    // The hint explains the refusal while the effect stays at none, and clearing the target index
    // leaves no button marked for the drop.
    if (verdict == 3 && !shift) {
        state.toolbarDropApp = -1;
        set_hint(AppText(2677, info.name) + L" \u00B7 " + ui::LocalizedString(2678));
    } else if ((verdict == 2 || verdict == 3) && shift) {
        state.toolbarDropForce = true;
        set_hint(AppText(2682, info.name));
        out = effect0;
    } else if (verdict == 2) {
        // Paths past the counting limit were not judged and are added as possible. Of 300 paths,
        // 256 are counted; with 200 opens, 6 undecided and 50 ruled out, the hint says 200 + 6 +
        // 44 = 250.
        const uint64_t beyond = paths.size() > kMaxCountedItems ? paths.size() - kMaxCountedItems : 0;
        set_hint(AppText(2679, info.name, v.opens + v.undecided + beyond));
        out = effect0;
    } else {
        set_hint(AppText(1573, info.name));
        out = effect0;
    }
    return true;
}

// Returns the most frequent extensions among the first 5000 rows, folders and programs left aside.
// Five .jpg, three .txt and three .pdf give .jpg, .pdf, .txt. Nothing is cached and every row's
// entry is fetched, so this is work for opening a dialog, not for a frame.
std::vector<std::wstring> CommonFolderTypes(const AppState& state, size_t max_count) {
    constexpr uint64_t kMaxRows = 5000;
    std::map<std::wstring, uint64_t> counts;
    const app::Tab* tab = JudgedTab(state);
    if (tab == nullptr || !tab->listing) return {};
    const uint64_t rows = std::min<uint64_t>(tab->RowCount(), kMaxRows);
    for (uint64_t row = 0; row < rows; ++row) {
        const fs::DirEntry entry = tab->EntryAt(row);
        if (entry.is_directory) continue;
        const std::wstring type = LowerExtension(entry.name);
        if (type.empty() || type == L".lnk" || type == L".exe") continue;
        counts[type] += 1;
    }
    std::vector<std::pair<std::wstring, uint64_t>> ordered(counts.begin(), counts.end());
    // The map gives ascending extensions; a stable sort by count keeps them so among equals.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::wstring> types;
    for (size_t i = 0; i < ordered.size() && i < max_count; ++i) types.push_back(ordered[i].first);
    return types;
}

std::wstring ToolbarAppTypesText(const std::wstring& app, const std::vector<std::wstring>& types) {
    std::wstring text;
    int shown = 0;
    for (const std::wstring& type : types) {
        if (!app::ToolbarAppOpensNow(app, type)) continue;
        // Reached only for a type that opens, so the ellipsis appears when a fifth match exists;
        // exactly four matches are listed without it.
        if (shown == 4) {
            text += L" \u2026";
            break;
        }
        if (!text.empty()) text += L' ';
        text += type;
        ++shown;
    }
    return text;
}

void FillToolbarAppRows(AppState& state, ui::ToolbarCustomizeSpec& spec) {
    spec.app_heading = ui::LocalizedString(2671);
    spec.app_subheading = ui::LocalizedString(2672);
    spec.app_note = ui::LocalizedString(2685);
    spec.app_limit = kMaxToolbarApps;
    // Up to twelve types feed the detail texts, while only the first six, the most frequent, are
    // used to look for suggestions.
    const std::vector<std::wstring> types = CommonFolderTypes(state, 12);
    std::vector<std::wstring> exclusions = state.settings.toolbar_apps;
    for (size_t i = 0; i < state.settings.toolbar_apps.size(); ++i) {
        const app::ToolbarAppInfo info = PinnedToolbarAppNow(state, i);
        ui::ToolbarCustomizeRow row;
        row.path = info.path;
        row.label = info.name;
        row.icon = info.icon;
        row.detail = ToolbarAppTypesText(info.target, types);
        row.checked = true;
        spec.app_rows.push_back(std::move(row));
        if (!info.target.empty()) exclusions.push_back(info.target);
    }
    if (!types.empty()) {
        const std::vector<std::wstring> first(types.begin(), types.begin() + std::min<size_t>(types.size(), 6));
        for (const app::ToolbarAppSuggestion& suggestion : app::SuggestToolbarApps(first, exclusions, 2)) {
            ui::ToolbarCustomizeRow row;
            row.path = suggestion.path;
            row.label = suggestion.name;
            row.icon = suggestion.icon;
            row.badge = ui::LocalizedString(2675);
            row.detail = ToolbarAppTypesText(suggestion.path, types);
            spec.app_rows.push_back(std::move(row));
        }
    }
    spec.add_text = ui::LocalizedString(2673);
    spec.add_hint = ui::LocalizedString(2674);
    // The types are captured by value because the local list is gone when the dialog calls this.
    // The state is captured by reference and must outlive the spec. The row is written only after
    // all checks, so a cancelled or refused choice leaves it as it was.
    spec.add = [&state, types](HWND owner, ui::ToolbarCustomizeRow& row) {
        std::wstring chosen;
        if (!PickProgram(state, owner, chosen)) return false;
        const app::ToolbarAppInfo info = app::ResolveToolbarApp(chosen);
        // A shortcut must lead to a program: anything else could not open the selection.
        if (info.target.empty() || !ui::IsExecutablePath(info.target)) {
            MessageBeep(MB_ICONWARNING);
            return false;
        }
        // Keeps the path as chosen, so a shortcut is pinned as the shortcut and not as the program
        // it leads to.
        row.path = chosen;
        row.label = info.name;
        row.icon = info.icon;
        row.detail = ToolbarAppTypesText(info.target, types);
        return true;
    };
}

// The checked rows become the pinned list in row order, with empty, duplicate and surplus paths
// dropped by AddToolbarAppPath. The result tells whether the list changed, order included; saving
// and repainting are left to the caller.
bool ApplyToolbarCustomization(AppState& state, const ui::ToolbarCustomizeSpec& spec) {
    std::vector<std::wstring> list;
    for (const ui::ToolbarCustomizeRow& row : spec.app_rows) {
        if (row.checked) AddToolbarAppPath(list, row.path);
    }
    if (list == state.settings.toolbar_apps) return false;
    state.settings.toolbar_apps = std::move(list);
    return true;
}

}  // namespace quorl
