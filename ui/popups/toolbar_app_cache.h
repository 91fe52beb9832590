#pragma once

// What the toolbar's pinned applications resolve to (the program that runs, a display name, an
// icon) and which file types they open, from the programs Windows offers under Open with. Answers
// that need the shell are worked out on the window's worker threads and kept in one process-wide
// cache, so that a frame never waits for them: a miss returns a provisional answer at once, and the
// window is repainted when the answer is in.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/menu_icon_pixels.h"

namespace quorl {

// The text after the last '\' or '/', the whole path when there is none.
std::wstring FileNamePart(std::wstring_view path);
// The file-name part's extension, lower-cased, with its dot; empty when the name has no dot, begins
// with its only dot or ends with a dot.
std::wstring LowerExtension(std::wstring_view path);
// The file-name part without its extension (a leading dot is no extension).
std::wstring FileStem(std::wstring_view path);
// Whether the list names the same program as `path`: the same display form ignoring case, or the
// same file name ignoring case (two copies of one program in different folders are one application).
bool PathListHasSameApp(const std::vector<std::wstring>& list, std::wstring_view path);

}  // namespace quorl

namespace quorl::app {

// One resolved or provisional application.
struct ToolbarAppInfo {
    // The pinned path exactly as stored.
    std::wstring path;
    // The program that runs, in display form; empty for a shortcut that leads to no file.
    std::wstring target;
    std::wstring name;
    std::shared_ptr<const common::MenuIconPixels> icon;
    // False for a provisional record.
    bool resolved = false;
};

// One proposed application.
struct ToolbarAppSuggestion {
    std::wstring path;
    std::wstring name;
    std::shared_ptr<const common::MenuIconPixels> icon;
};

// Runs a task on another thread.
using Launcher = std::function<void(std::function<void()>)>;

// The process-wide cache. Keys of `apps`, `pending_apps` and `ui_names` are path keys (display form,
// lower-cased); keys of `openers` and `pending_types` are lower-case extensions with their dot.
// Nothing is ever removed: a program installed or removed during the run is seen after a restart.
struct ToolbarAppCache {
    std::mutex mutex;
    std::unordered_map<std::wstring, ToolbarAppInfo> apps;
    std::unordered_set<std::wstring> pending_apps;
    std::unordered_map<std::wstring, std::vector<std::wstring>> openers;
    std::unordered_set<std::wstring> pending_types;
    std::unordered_map<std::wstring, std::wstring> ui_names;
    // Counts every change of the answers above, so that callers can keep what they made of them.
    uint64_t generation = 0;
};

// The cache, created on first use.
ToolbarAppCache& TheToolbarAppCache();

// The display form of a path, lower-cased.
std::wstring ToolbarAppPathKey(std::wstring_view path);

// The cached resolution of `path`; on a miss a provisional record while the resolution runs through
// the launcher, after which `window` is repainted.
ToolbarAppInfo ToolbarApp(const std::wstring& path, HWND window, const Launcher& launcher);

// Whether the program `app` opens files of type `extension`: 1 yes, 0 no, -1 no answer yet (the
// opener list of the type is then worked out through the launcher).
int ToolbarAppOpens(const std::wstring& app, const std::wstring& extension, HWND window, const Launcher& launcher);

// The same question answered on the calling thread; may block on the shell.
bool ToolbarAppOpensNow(const std::wstring& app, const std::wstring& extension);

// The full resolution of `path` on the calling thread; not stored in the cache.
ToolbarAppInfo ResolveToolbarApp(const std::wstring& path);

// At most `max_count` programs that open the given types and are not excluded, the ones that open
// the most types first; on the calling thread.
std::vector<ToolbarAppSuggestion> SuggestToolbarApps(const std::vector<std::wstring>& types,
                                                     const std::vector<std::wstring>& excluded, size_t max_count);

// The program paths offered for a type: its recommended handlers (at most 64) and its associated
// program.
std::vector<std::wstring> OpenWithHandlers(const std::wstring& extension);

// Hands the task to the launcher wrapped so that it runs with COM initialised as a single-threaded
// apartment and repaints `window` (when it still exists) once it is done.
void RunOnWorker(const Launcher& launcher, std::function<void()> task, HWND window);

}  // namespace quorl::app
