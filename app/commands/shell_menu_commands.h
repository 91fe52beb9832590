#pragma once

// The shell entries of the program's item and background menus as a window drives them: the
// query started as early as possible (right press, hover), the verbs asked for per key, the merge
// with the own entries, the in-place refresh of an open menu, and a chosen shell entry run with
// the reloads of the pane that follow it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// How long a row must be hovered before its shell menu is asked for.
inline constexpr uint64_t kShellHoverPrefetchMs = 150;
// How long a chosen shell entry waits for the live answer.
inline constexpr uint32_t kShellMenuWaitMs = 15000;

// The short form of a path for the shell host: "\\?\" removed, "\\?\UNC\server\share" as
// "\\server\share".
std::wstring ShellQueryDisplayPath(const std::wstring& path);

// Asks the window's session to start the shell query for the paths (a folder background when
// `background` is set) under the context-menu key; the answer arrives later as
// AppMessage::ShellMenuReady.
void StartCtxQuery(AppState& state, std::vector<std::wstring> paths, bool background, std::wstring key);

// The session's verb request for a key: starts the key's verb load when the session agrees.
void RequestShellVerbs(AppState& state, const std::wstring& key);
// Replaces what starts a key's verb load (a detached LoadShellVerbsJob); an empty function puts the
// real one back.
void SetShellVerbsLoadStarterForTesting(std::function<bool(AppState&, const std::wstring&)> starter);

// The right press on row `row` of `tab`: the row alone when it is not selected or the pane shows
// content-search results, else the whole selection.
void StartRowPressQuery(AppState& state, app::Tab& tab, int32_t row);
// The hover prefetch of the periodic timer: the hovered row's shell menu once it was hovered for
// 150 ms, never twice in a row for the same path.
void PrefetchHoveredContextMenu(AppState& state);
void PrefetchHoveredContextMenu(AppState& state, uint64_t now);

// The entries to show: the own entries merged with the session's shell entries; the context-menu
// configuration is saved when the merge met shell entries it had not seen.
std::vector<ui::FluentMenuItem> MergeShellMenuItems(AppState& state, std::vector<ui::FluentMenuItem> own);
// Merges again into the open popup when the verbs of its selection changed.
void RefreshOpenContextMenu(AppState& state);

// Runs a chosen shell entry; false for ids below 6000, which are not shell entries. The session is
// ended in every case.
bool HandleShellMenuCommand(AppState& state, int32_t id);
// Waits up to 15000 ms for the live answer, dispatching only the two shell-menu messages meanwhile.
void WaitForShellMenuReady(AppState& state);
// The reload after a shell command: the active pane's folder at once, and twice more later.
void ReloadAfterShellCommand(AppState& state);
// Reloads the active pane once for each late reload that is due; true when one was.
bool RunDueShellReloads(AppState& state, uint64_t now);

}  // namespace quorl
