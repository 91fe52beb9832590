/*
 * Decides which folders a Quick access pin applies to, offers the matching menu entry and carries
 * out the choice. PinnableFolderPaths yields the paths, AddQuickAccessMenuItems turns them into a
 * pin or an unpin entry, and HandleQuickAccessPin takes the chosen id with the paths and changes
 * the catalog. An empty path list means that nothing can be pinned, and then no entry is added.
 */
#include "app/places/window_ops/quick_access_pins.h"

#include <algorithm>
#include <utility>

#include "app/panes/window_tabs.h"
#include "app/places/places_catalog.h"
#include "app/shell_menus/context_menu_config.h"
#include "app/shell_menus/context_menu_file.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

// The key under which the context-menu configuration keeps the user's switch for the entry.
constexpr wchar_t kQuickAccessMenuKey[] = L"quorl:quick-access";
constexpr wchar_t kPinGlyph[] = L"\uE718";
constexpr uint32_t kPinAsWorkspace = 57;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::vector<std::wstring> PinnableFolderPaths(const app::Tab* tab, bool own_folder) {
    if (tab == nullptr || IsRecycleBinTab(tab)) return {};
    if (own_folder) {
        if (tab->path.empty() || fs::IsVirtualPath(tab->path)) return {};
        return {tab->path};
    }
    std::vector<int32_t> rows = tab->SelectedRows();
    std::sort(rows.begin(), rows.end());
    // A tab with neither a listing nor content results counts as having no rows, so a leftover
    // selection fails the range check below and gives an empty list.
    const uint64_t count = tab->listing || tab->content_results ? tab->RowCount() : 0;
    std::vector<std::wstring> paths;
    paths.reserve(rows.size());
    for (const int32_t row : rows) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) return {};
        // One unsuitable row rejects the whole selection, so that the entry never acts on just a
        // part of what is selected.
        if (!tab->EntryAt(static_cast<uint64_t>(row)).is_directory) return {};
        std::wstring path = TabRowPath(*tab, row);
        if (path.empty() || fs::IsVirtualPath(path)) return {};
        paths.push_back(std::move(path));
    }
    return paths;
}

void AddQuickAccessMenuItems(const AppState& state, std::vector<ui::FluentMenuItem>& items,
                             const std::vector<std::wstring>& paths) {
    if (paths.empty()) return;
    const bool all_pinned = std::all_of(paths.begin(), paths.end(),
                                        [&](const std::wstring& path) { return state.places.IsQuickAccessPath(path); });
    app::ContextMenuConfig& config = state.contextMenuConfig;
    if (config.NoteSeenItem(kQuickAccessMenuKey, ui::LocalizedString(1439))) app::SaveContextMenuConfig(config);
    const auto decision = config.items.find(kQuickAccessMenuKey);
    if (decision != config.items.end() && !decision->second) return;

    ui::FluentMenuItem item;
    item.id = all_pinned ? kUnpinFromQuickAccess : kPinToQuickAccess;
    item.label = ui::LocalizedString(all_pinned ? 1440 : 1439);
    item.icon = kPinGlyph;
    const auto workspace = std::find_if(items.begin(), items.end(),
                                        [](const ui::FluentMenuItem& entry) { return entry.id == kPinAsWorkspace; });
    // Without a workspace entry find_if returns end(), and the insert appends.
    items.insert(workspace, std::move(item));
}

bool HandleQuickAccessPin(AppState& state, uint32_t id, const std::vector<std::wstring>& paths) {
    if (id != kPinToQuickAccess && id != kUnpinFromQuickAccess) return false;
    state.places.SetQuickAccessPinned(paths, id == kPinToQuickAccess);
    Repaint(state);
    return true;
}

std::wstring QuickAccessFolderLabel(const std::wstring& location) {
    std::wstring label = location;
    // "D:\Work\" is searched from index 6 down to the separator at index 2, which leaves "Work\"
    // and, once trimmed, "Work". "C:\" is too short for the search and is just trimmed to "C:".
    if (location.size() >= 4) {
        // The separator is looked for no later than the second-to-last character, so that a
        // trailing one ("D:\Work\") still leaves the component before it.
        for (size_t i = location.size() - 1; i-- > 0;) {
            if (IsSeparator(location[i])) {
                label = location.substr(i + 1);
                break;
            }
        }
    }
    while (label.size() > 1 && IsSeparator(label.back())) label.pop_back();
    return label;
}

}  // namespace quorl
