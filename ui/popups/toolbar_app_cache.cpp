#include "ui/popups/toolbar_app_cache.h"

#include <objbase.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <cwctype>
#include <map>

#include "common/path_text.h"
#include "fs/dir_entry.h"
#include "fs/link_targets.h"
#include "common/app_shell_info.h"

namespace quorl {

namespace {

// Lower-cased character by character; ASCII without the runtime's locale call, which the frames
// would pay per character of every key.
std::wstring Lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c < 128) {
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
        } else {
            c = static_cast<wchar_t>(std::towlower(c));
        }
    }
    return out;
}

}  // namespace

std::wstring FileNamePart(std::wstring_view path) {
    // A path ending in a separator gives an empty name: "C:\Tools\" leaves nothing after its last
    // backslash.
    const size_t slash = path.find_last_of(L"\\/");
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring LowerExtension(std::wstring_view path) {
    // The search for the dot is confined to the last component, so "C:\v1.2\tool" has no
    // extension.
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    // Only the last dot counts: "a.tar.gz" gives ".gz", while ".profile" (dot at 0) and "name."
    // (nothing after the dot) give an empty string.
    if (dot == std::wstring_view::npos || dot < 1 || dot + 1 >= name.size()) return std::wstring();
    return Lower(name.substr(dot));
}

std::wstring FileStem(std::wstring_view path) {
    std::wstring name = FileNamePart(path);
    const size_t dot = name.find_last_of(L'.');
    // Unlike LowerExtension, a dot at the very end is cut too: "name." becomes "name". ".profile"
    // stays whole because its dot is at 0.
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

namespace {

// The display form of a path as a view: the long-path prefixes are only skipped ("\\?\UNC\" is
// compared as "\\" through DisplayHead), so that a frame's comparisons allocate nothing.
struct DisplayView {
    std::wstring_view head;  // "\\" for a "\\?\UNC\" path, else empty
    std::wstring_view rest;
    size_t size() const { return head.size() + rest.size(); }
    // Reads head and rest as one string: with a head of two backslashes, index 2 is the first
    // character of rest.
    wchar_t at(size_t i) const { return i < head.size() ? head[i] : rest[i - head.size()]; }
};

DisplayView ViewOf(std::wstring_view path) {
    // The longer prefix has to be tested first, since it also starts with the shorter one;
    // otherwise "\\?\UNC\srv\a" would turn into "UNC\srv\a" and no longer equal "\\srv\a".
    if (path.substr(0, 8) == L"\\\\?\\UNC\\") return {L"\\\\", path.substr(8)};
    if (path.substr(0, 4) == L"\\\\?\\") return {{}, path.substr(4)};
    return {{}, path};
}

bool SameIgnoringCase(const DisplayView& a, const DisplayView& b) {
    const size_t n = a.size();
    // Sizes are those of the display forms: "\\?\UNC\srv\a" counts 2 + 5 = 7, the same as
    // "\\srv\a".
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        const wchar_t x = a.at(i);
        const wchar_t y = b.at(i);
        if (x == y) continue;
        // ASCII folds without the runtime's locale call, which the frames would pay per character.
        if (x < 128 && y < 128) {
            const wchar_t fx = x >= L'A' && x <= L'Z' ? static_cast<wchar_t>(x + 32) : x;
            const wchar_t fy = y >= L'A' && y <= L'Z' ? static_cast<wchar_t>(y + 32) : y;
            if (fx != fy) return false;
            continue;
        }
        // Reached when at least one of the two characters is outside ASCII; a mixed pair also
        // comes here.
        if (std::towlower(x) != std::towlower(y)) return false;
    }
    return true;
}

// The allocation-free counterpart of FileNamePart; the result points into the caller's text and
// must not outlive it.
std::wstring_view NameOf(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool PathListHasSameApp(const std::vector<std::wstring>& list, std::wstring_view path) {
    const DisplayView key = ViewOf(path);
    // The display form's file name: a prefix never holds the last separator of a path with a name.
    const std::wstring_view name = NameOf(key.rest);
    const DisplayView name_view{{}, name};
    for (const std::wstring& entry : list) {
        const DisplayView entry_view = ViewOf(entry);
        if (SameIgnoringCase(entry_view, key)) return true;
        // "C:\A\app.exe" and "D:\B\APP.EXE" match here by name alone. The empty check keeps a path
        // that ends in a separator from matching every entry that also ends in one.
        if (!name.empty() && SameIgnoringCase(DisplayView{{}, NameOf(entry_view.rest)}, name_view)) return true;
    }
    return false;
}

}  // namespace quorl

namespace quorl::app {

using Microsoft::WRL::ComPtr;

namespace {

// Frees a string the shell allocated.
struct CoTaskText {
    LPWSTR text = nullptr;
    CoTaskText() = default;
    // Copying is ruled out because two owners would free the same string twice.
    CoTaskText(const CoTaskText&) = delete;
    CoTaskText& operator=(const CoTaskText&) = delete;
    ~CoTaskText() { CoTaskMemFree(text); }
    std::wstring Value() const { return text != nullptr ? std::wstring(text) : std::wstring(); }
};

std::wstring HandlerName(IAssocHandler* handler) {
    CoTaskText name;
    if (FAILED(handler->GetName(&name.text))) return std::wstring();
    return name.Value();
}

std::wstring HandlerUiName(IAssocHandler* handler) {
    CoTaskText name;
    if (FAILED(handler->GetUIName(&name.text))) return std::wstring();
    return name.Value();
}

// Takes the cache mutex itself, so it must not be called by code that already holds it. Empty
// names are ignored, so a failed query never wipes a name learnt earlier.
void RememberUiName(const std::wstring& handler_name, const std::wstring& ui_name) {
    if (handler_name.empty() || ui_name.empty()) return;
    ToolbarAppCache& cache = TheToolbarAppCache();
    const std::wstring key = ToolbarAppPathKey(handler_name);
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.ui_names[key] = ui_name;
    ++cache.generation;
}

// The UI name learnt for a program, replacing the name the record carries; the caller holds the
// cache mutex.
void ApplyUiNameLocked(ToolbarAppCache& cache, ToolbarAppInfo& info) {
    // Names are learnt for programs, so a record without a known program, such as an unresolved
    // shortcut, keeps the name it has.
    if (info.target.empty() || LowerExtension(info.target) == L".lnk") return;
    const auto found = cache.ui_names.find(ToolbarAppPathKey(info.target));
    if (found != cache.ui_names.end()) info.name = found->second;
}

// Built from the path's text alone, which makes it cheap enough for a frame. A shortcut's target
// stays empty, because finding it takes the shell, and resolved stays false.
ToolbarAppInfo ProvisionalRecord(const std::wstring& path) {
    ToolbarAppInfo info;
    info.path = path;
    if (LowerExtension(path) != L".lnk") info.target = StripLongPathPrefix(path);
    info.name = FileStem(path);
    return info;
}

// Compares with lower-case ".lnk" only, so callers that accept mixed case test again after
// lowering.
bool Accepted(const std::wstring& extension) { return !extension.empty() && extension != L".lnk"; }

}  // namespace

ToolbarAppCache& TheToolbarAppCache() {
    static ToolbarAppCache cache;
    return cache;
}

std::wstring ToolbarAppPathKey(std::wstring_view path) { return Lower(StripLongPathPrefix(path)); }

// Does its slow work before taking the cache mutex and locks only to look up the learnt name, so
// the caller must not hold the mutex.
ToolbarAppInfo ResolveToolbarApp(const std::wstring& path) {
    ToolbarAppInfo info = ProvisionalRecord(path);
    if (LowerExtension(path) == L".lnk") {
        fs::DirEntry entry;
        // A shortcut that cannot be resolved, or that leads to a folder, keeps an empty target and
        // its file stem as name.
        if (fs::ResolveShortcutTarget(path, entry) && !entry.link_target_is_directory) {
            const std::wstring& target = entry.link_target_path.empty() ? entry.link_target : entry.link_target_path;
            info.target = StripLongPathPrefix(target);
        }
    } else {
        info.name = AppDisplayName(info.target);
        if (info.name.empty()) info.name = FileStem(path);
    }
    // With no target, the icon is asked for with the shortcut's own path.
    info.icon = LoadMenuIcon(!info.target.empty() ? info.target : StripLongPathPrefix(path));
    info.resolved = true;
    ToolbarAppCache& cache = TheToolbarAppCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    // Comes last so that a learnt name wins over the display name or the stem, also for a shortcut
    // whose target is known.
    ApplyUiNameLocked(cache, info);
    return info;
}

ToolbarAppInfo ToolbarApp(const std::wstring& path, HWND window, const Launcher& launcher) {
    const std::wstring key = ToolbarAppPathKey(path);
    ToolbarAppCache& cache = TheToolbarAppCache();
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        const auto found = cache.apps.find(key);
        if (found != cache.apps.end()) {
            // The name is applied to a copy on each hit, because it may have been learnt after the
            // record was stored. Returning by value also keeps the result valid once the lock is
            // gone.
            ToolbarAppInfo copy = found->second;
            ApplyUiNameLocked(cache, copy);
            return copy;
        }
        // A failed insert means that a resolution of this key is already under way, so repeated
        // frames start only one. The lock ends with this block, before the launcher is called,
        // since a task run in place would lock the same mutex again.
        if (!cache.pending_apps.insert(key).second) return ProvisionalRecord(path);
    }
    RunOnWorker(
        launcher,
        [path, key] {
            // Must come before the lock, because ResolveToolbarApp locks the same mutex.
            ToolbarAppInfo resolved = ResolveToolbarApp(path);
            ToolbarAppCache& c = TheToolbarAppCache();
            const std::lock_guard<std::mutex> lock(c.mutex);
            // Leaving the pending set and entering the cache happen under one lock; a frame
            // between the two would otherwise find neither and start the work again.
            c.pending_apps.erase(key);
            c.apps[key] = std::move(resolved);
            ++c.generation;
        },
        window);
    return ProvisionalRecord(path);
}

int ToolbarAppOpens(const std::wstring& app, const std::wstring& extension, HWND window, const Launcher& launcher) {
    if (app.empty()) return -1;
    if (!Accepted(extension)) return 0;
    // An extension that is already lower-case is used as it is, which spares an allocation on each
    // call; ".TXT" gets a lowered copy in key.
    const bool lower = std::none_of(extension.begin(), extension.end(),
                                    [](wchar_t c) { return std::towlower(c) != c; });
    const std::wstring key = lower ? std::wstring() : Lower(extension);
    const std::wstring& type = lower ? extension : key;
    if (type == L".lnk") return 0;
    ToolbarAppCache& cache = TheToolbarAppCache();
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        const auto found = cache.openers.find(type);
        if (found != cache.openers.end()) return PathListHasSameApp(found->second, app) ? 1 : 0;
        // The first caller goes on to start the worker; later ones get -1 until the list is
        // stored.
        if (!cache.pending_types.insert(type).second) return -1;
    }
    RunOnWorker(
        launcher,
        [key = type] {
            // The closure holds its own copy of the extension, since the caller's string may be
            // gone when the worker runs. The query stays outside the lock because it stores UI
            // names under the same mutex.
            std::vector<std::wstring> list = OpenWithHandlers(key);
            ToolbarAppCache& c = TheToolbarAppCache();
            const std::lock_guard<std::mutex> lock(c.mutex);
            c.pending_types.erase(key);
            c.openers[key] = std::move(list);
            ++c.generation;
        },
        window);
    return -1;
}

bool ToolbarAppOpensNow(const std::wstring& app, const std::wstring& extension) {
    if (app.empty() || !Accepted(extension)) return false;
    const std::wstring key = Lower(extension);
    if (key == L".lnk") return false;
    ToolbarAppCache& cache = TheToolbarAppCache();
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        const auto found = cache.openers.find(key);
        if (found != cache.openers.end()) return PathListHasSameApp(found->second, app);
    }
    // Neither looks at nor sets the pending mark, so a worker may be building the same list;
    // whichever stores last replaces the other's.
    std::vector<std::wstring> list = OpenWithHandlers(key);
    // The answer has to be taken before the list is moved into the cache.
    const bool opens = PathListHasSameApp(list, app);
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.openers[key] = std::move(list);
    ++cache.generation;
    return opens;
}

// Also records each handler's UI name in the cache, which locks the mutex, so callers must not
// hold it.
std::vector<std::wstring> OpenWithHandlers(const std::wstring& extension) {
    constexpr size_t kMaxHandlers = 64;
    std::vector<std::wstring> list;
    ComPtr<IEnumAssocHandlers> handlers;
    if (SUCCEEDED(SHAssocEnumHandlers(extension.c_str(), ASSOC_FILTER_RECOMMENDED, handlers.GetAddressOf())) &&
        handlers) {
        while (list.size() < kMaxHandlers) {
            ComPtr<IAssocHandler> handler;
            ULONG fetched = 0;
            if (handlers->Next(1, handler.GetAddressOf(), &fetched) != S_OK || fetched == 0 || !handler) break;
            std::wstring name = HandlerName(handler.Get());
            RememberUiName(name, HandlerUiName(handler.Get()));
            // A handler whose name cannot be read still adds an empty entry and counts toward the
            // limit.
            list.push_back(std::move(name));
        }
    }
    wchar_t buffer[520] = {};
    DWORD length = static_cast<DWORD>(std::size(buffer));
    if (SUCCEEDED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, extension.c_str(), nullptr, buffer,
                                    &length)) &&
        buffer[0] != L'\0') {
        // Added after the limit, so the list can reach 65 entries, and the program may repeat one
        // of the handlers; that does no harm to a membership test.
        list.emplace_back(buffer);
    }
    return list;
}

// Gathers the handlers of all types into one candidate per program, counts how often each was
// offered, sorts by that count and loads names and icons only for those returned.
std::vector<ToolbarAppSuggestion> SuggestToolbarApps(const std::vector<std::wstring>& types,
                                                     const std::vector<std::wstring>& excluded, size_t max_count) {
    struct Candidate {
        std::wstring path;
        size_t order = 0;
        std::wstring ui_name;
        std::wstring icon_location;
        uint64_t count = 0;
    };
    std::map<std::wstring, Candidate> candidates;
    for (const std::wstring& type : types) {
        if (!Accepted(type)) continue;
        ComPtr<IEnumAssocHandlers> handlers;
        if (FAILED(SHAssocEnumHandlers(type.c_str(), ASSOC_FILTER_RECOMMENDED, handlers.GetAddressOf())) || !handlers) {
            continue;
        }
        for (;;) {
            ComPtr<IAssocHandler> handler;
            ULONG fetched = 0;
            if (handlers->Next(1, handler.GetAddressOf(), &fetched) != S_OK || fetched == 0 || !handler) break;
            const std::wstring name = HandlerName(handler.Get());
            if (LowerExtension(name) != L".exe") continue;
            const DWORD attributes = GetFileAttributesW(name.c_str());
            // Drops handlers that do not name an existing file, so that each suggestion is a
            // program path that can be pinned.
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
            if (PathListHasSameApp(excluded, name)) continue;
            auto [it, created] = candidates.try_emplace(Lower(name));
            Candidate& candidate = it->second;
            if (created) {
                candidate.path = name;
                // try_emplace has already added the entry, so the first candidate gets order 0 and
                // the second 1.
                candidate.order = candidates.size() - 1;
                candidate.ui_name = HandlerUiName(handler.Get());
                RememberUiName(name, candidate.ui_name);
                CoTaskText location;
                int index = 0;
                if (SUCCEEDED(handler->GetIconLocation(&location.text, &index)) && !location.Value().empty()) {
                    // Path and index are joined into one text: "app.dll" with index -3 gives
                    // "app.dll,-3".
                    candidate.icon_location = location.Value() + L"," + std::to_wstring(index);
                }
            }
            // Counts each offer, including the one that created the candidate: a program offered
            // for ".txt" and ".log" ends at 2.
            ++candidate.count;
        }
    }
    std::vector<Candidate> ordered;
    ordered.reserve(candidates.size());
    for (auto& [key, candidate] : candidates) ordered.push_back(std::move(candidate));
    std::sort(ordered.begin(), ordered.end(), [](const Candidate& a, const Candidate& b) {
        if (a.count != b.count) return a.count > b.count;
        // The map yields candidates in key order, so ties go back to the order of discovery.
        // Orders are unique, which makes the result definite without a stable sort.
        return a.order < b.order;
    });
    std::vector<ToolbarAppSuggestion> out;
    for (const Candidate& candidate : ordered) {
        if (out.size() >= max_count) break;
        ToolbarAppSuggestion suggestion;
        suggestion.path = candidate.path;
        suggestion.name = !candidate.ui_name.empty() ? candidate.ui_name : AppDisplayName(candidate.path);
        suggestion.icon = LoadMenuIcon(!candidate.icon_location.empty() ? candidate.icon_location : candidate.path);
        // A handler's icon location may yield nothing; the program file itself is then tried.
        if (!suggestion.icon && !candidate.icon_location.empty()) suggestion.icon = LoadMenuIcon(candidate.path);
        out.push_back(std::move(suggestion));
    }
    return out;
}

void RunOnWorker(const Launcher& launcher, std::function<void()> task, HWND window) {
    if (!launcher) return;
    launcher([task = std::move(task), window] {
        // The shell calls in the task need COM on the worker's thread, so it is set up before the
        // task and left after it, when the task's own interface pointers have been released.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        task();
        // Only a successful initialisation is balanced, and S_FALSE (already initialised) counts
        // as one; after a failure there is nothing to undo.
        if (SUCCEEDED(com)) CoUninitialize();
        // Comes after the task so that the repaint finds the stored answer. The window may have
        // been destroyed while the task ran, hence the check.
        if (window != nullptr && IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
    });
}

}  // namespace quorl::app
