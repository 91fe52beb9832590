#pragma once

// The applications pinned to the toolbar ("toolbar_apps", at most eight): their buttons with the
// verdict on the selected or dragged files, the tooltip, the context-menu entries and their command
// ids, opening files with them, the feedback while files are dragged over the toolbar, pinning, and
// their section of the toolbar customise window.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"
#include "ui/popups/toolbar_app_cache.h"
#include "ui/view_model/toolbar_entries.h"

namespace quorl {

class AppState;

namespace ui {
struct WindowViewModel;
struct HitResult;
struct ToolbarCustomizeSpec;
}  // namespace ui

inline constexpr size_t kMaxToolbarApps = 8;
// Command ids: open the selection with pinned application i, pin suggestion k of the context menu.
inline constexpr uint32_t kToolbarAppOpenFirst = 5100;
inline constexpr uint32_t kToolbarAppOpenLast = 5107;
inline constexpr uint32_t kToolbarAppPinFirst = 5120;
inline constexpr uint32_t kToolbarAppPinLast = 5135;

// What a set of items is made of: counts by lower-case extension, the items without a type of their
// own (folders, files without extension, shortcuts), and all items counted.
struct ToolbarTypeCounts {
    std::map<std::wstring, uint64_t> types;
    uint64_t others = 0;
    uint64_t total = 0;
};

// How many counted items an application opens, does not open, or has no answer for yet.
struct ToolbarVerdictCounts {
    uint64_t opens = 0;
    uint64_t cannot = 0;
    uint64_t undecided = 0;
};

// 0 nothing to judge, 1 opens everything judged, 2 opens part of it, 3 opens none of it.
int32_t ToolbarVerdict(const ToolbarVerdictCounts& counts);

// The launcher that posts a task to the window's worker pool.
app::Launcher Work(const AppState& state);

// The pinned application at `index` with its name made unique among the pinned ones; an empty
// record out of range. The Now form resolves a provisional record on the calling thread.
app::ToolbarAppInfo PinnedToolbarApp(const AppState& state, size_t index);
app::ToolbarAppInfo PinnedToolbarAppNow(const AppState& state, size_t index);

// Appends a path under the pinned-list rules: not empty, at most eight, no two with one path key.
bool AddToolbarAppPath(std::vector<std::wstring>& list, const std::wstring& path);
// Adds a path to the pinned list; saves (not in test mode) and repaints when it was added.
bool PinToolbarApp(AppState& state, const std::wstring& path);

// Counting types: the first 256 paths, each as a file; the active tab's selection (1 to 2000 rows,
// the first 256 counted).
ToolbarTypeCounts CountPathTypes(const std::vector<std::wstring>& paths);
ToolbarTypeCounts CountSelectionTypes(const AppState& state);
ToolbarVerdictCounts CountToolbarAppVerdicts(const AppState& state, const std::wstring& target,
                                             const ToolbarTypeCounts& counts);

// One button per pinned application, for every frame; only cached answers are asked.
std::vector<ui::ToolbarAppButton> BuildToolbarAppButtons(AppState& state);

// The tooltip of application button `index`; empty out of range.
std::wstring ToolbarAppTooltip(const AppState& state, int32_t index);

// The entries of the item context menu: "Open with {app}" per pinned application and the "Pin to
// toolbar" submenu of suggestions, which it keeps for the pin commands.
std::vector<ui::FluentMenuItem> ToolbarAppMenuItems(AppState& state);
// Runs commands 5100-5107 and 5120-5135; false for any other id.
bool HandleToolbarAppCommand(AppState& state, uint32_t command_id);
// The suggestions of the last context menu.
const std::vector<app::ToolbarAppSuggestion>& ToolbarAppSuggestions();

// Opening with pinned application `index`: the selection, or the given paths (filtered by the
// types it opens unless forced). Without files the application starts alone.
void OpenSelectionWithToolbarApp(AppState& state, int32_t index);
void OpenPathsWithToolbarApp(AppState& state, int32_t index, const std::vector<std::wstring>& paths, bool force);
std::vector<std::wstring> FilterPathsForToolbarApp(const std::wstring& target, const std::vector<std::wstring>& paths,
                                                   bool force);
// Queues the program's start with the files as its arguments on the shell-open thread; refused with
// a toast when a file's name cannot be one argument of it (ui::FirstPathRefusedAsArgument) and when
// the arguments would not fit a command line; ';' is escaped for Windows Terminal. True when the
// start was queued.
bool LaunchToolbarApp(AppState& state, const std::wstring& program, const std::vector<std::wstring>& files);

// Drag feedback: the drag state at each drag-over, and the hint and effect at the drag point.
void TrackToolbarDrag(AppState& state, const std::vector<std::wstring>& paths);
bool ToolbarDropHint(AppState& state, const ui::WindowViewModel& vm, const ui::HitResult& hit,
                     const std::vector<std::wstring>& paths, POINTL point, DWORD key_state, DWORD allowed,
                     DWORD* effect);

// The application section of the customise window, and taking it back (true when the pinned list
// changed; the caller saves).
void FillToolbarAppRows(AppState& state, ui::ToolbarCustomizeSpec& spec);
bool ApplyToolbarCustomization(AppState& state, const ui::ToolbarCustomizeSpec& spec);
std::vector<std::wstring> CommonFolderTypes(const AppState& state, size_t max_count);
std::wstring ToolbarAppTypesText(const std::wstring& app, const std::vector<std::wstring>& types);

}  // namespace quorl
