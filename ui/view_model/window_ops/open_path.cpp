#include "ui/view_model/window_ops/open_path.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/launch_path.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "ui/view_model/window_ops/recent_paths.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/tray_icon.h"
#include "app/window/window_repaint.h"
#include "common/owned_payload.h"
#include "common/path_text.h"
#include "common/worker_thread.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "ui/graphics/fiber_local.h"

namespace quorl {

namespace {

constexpr uint64_t kAttributeReuseMs = 3000;
constexpr DWORD kProbeWaitMs = 1000;

// The last answer of this thread.
struct LaunchAttributeCache {
    std::wstring path;
    uint32_t attributes = INVALID_FILE_ATTRIBUTES;
    uint64_t queriedAt = 0;
};

// Shared by the caller and its probe thread; whichever lets go last frees it.
struct AttributeQuery {
    std::wstring path;
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
    uint32_t attributes = INVALID_FILE_ATTRIBUTES;
};

// The paths whose probes still run. Every probe thread holds a share, so the table outlives the
// last of them even when the program is ending.
struct ProbeTable {
    std::mutex lock;
    std::vector<std::wstring> paths;
};

uint32_t SystemAttributeProbe(const wchar_t* path) { return GetFileAttributesW(path); }

std::atomic<LaunchAttributeProbe> g_probe{SystemAttributeProbe};

const std::shared_ptr<ProbeTable>& Probes() {
    static const std::shared_ptr<ProbeTable> table = std::make_shared<ProbeTable>();
    return table;
}

// Paths compare without regard to letter case, as the file system names them.
std::wstring ProbeKey(const std::wstring& path) {
    std::wstring key = path;
    for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
    return key;
}

// Reading the path may wait on something other than a fixed disk: a server, or a card reader or
// disc drive that is empty (which may also ask for a disk to be inserted).
bool NeedsBoundedProbe(const std::wstring& path) { return fs::IsRemoteOrRemovablePath(path); }

bool IsDriveRoot(const std::wstring& path) {
    const bool letter = path.size() >= 2 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (!letter || path[1] != L':') return false;
    return path.size() == 2 || (path.size() == 3 && (path[2] == L'\\' || path[2] == L'/'));
}

bool IsVisible(const AppState& state) { return state.hwnd != nullptr && IsWindowVisible(state.hwnd); }

void ShowFolder(AppState& state, const std::wstring& folder) {
    if (folder.empty() || ActivateTabShowing(state, folder)) {
        Repaint(state);
        return;
    }
    OpenInNewTab(state, folder);
}

}  // namespace

int LaunchAttributeProbesInFlight() {
    const std::shared_ptr<ProbeTable>& table = Probes();
    std::lock_guard<std::mutex> hold(table->lock);
    return static_cast<int>(table->paths.size());
}

LaunchAttributeProbe ReplaceLaunchAttributeProbe(LaunchAttributeProbe probe) {
    return g_probe.exchange(probe != nullptr ? probe : SystemAttributeProbe);
}

namespace {

// Starts a probe of the path's attributes on a thread of its own, which hands the answer to `done`
// there. False, with `done` never called, when a probe of the same path still runs, when
// kMaxLaunchAttributeProbes probes still wait, or when no thread could be started.
bool StartAttributeProbe(const std::wstring& path, std::function<void(uint32_t)> done) {
    // A probe of a server that does not answer outlives whoever asked, and every open can bring a
    // path: asking again for a path still being asked would only add threads waiting on the same
    // server, and the threads left waiting are bounded.
    std::shared_ptr<ProbeTable> table = Probes();
    std::wstring key = ProbeKey(path);
    {
        std::lock_guard<std::mutex> hold(table->lock);
        if (static_cast<int>(table->paths.size()) >= kMaxLaunchAttributeProbes) return false;
        if (std::find(table->paths.begin(), table->paths.end(), key) != table->paths.end()) return false;
        table->paths.push_back(key);
    }
    const auto finish = [](ProbeTable& probes, const std::wstring& finished) {
        std::lock_guard<std::mutex> hold(probes.lock);
        const auto entry = std::find(probes.paths.begin(), probes.paths.end(), finished);
        if (entry != probes.paths.end()) probes.paths.erase(entry);
    };
    const bool started = common::StartDetachedThread(
        [table, key, finish, path, done = std::move(done), probe = g_probe.load()] {
            // An empty card reader or disc drive answers "not ready" instead of asking the user
            // for a disk.
            SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
            done(probe(path.c_str()));
            finish(*table, key);
        });
    if (!started) finish(*table, key);
    return started;
}

}  // namespace

uint32_t QueryLaunchArgumentAttributes(const std::wstring& path) {
    if (!NeedsBoundedProbe(path)) return GetFileAttributesW(path.c_str());
    // A server that does not answer, or an empty drive, would hold the UI thread for as long as the
    // network or the drive takes; the probe runs on a thread of its own that may outlive the wait.
    auto query = std::make_shared<AttributeQuery>();
    query->path = path;
    const bool started = StartAttributeProbe(path, [query](uint32_t attributes) {
        std::lock_guard<std::mutex> hold(query->lock);
        query->attributes = attributes;
        query->answered = true;
        query->done.notify_all();
    });
    if (!started) return INVALID_FILE_ATTRIBUTES;
    std::unique_lock<std::mutex> hold(query->lock);
    if (!query->done.wait_for(hold, std::chrono::milliseconds(kProbeWaitMs), [&] { return query->answered; })) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return query->attributes;
}

uint32_t LaunchArgumentAttributes(const std::wstring& path) { return LaunchArgumentAttributesAt(path, GetTickCount64()); }

uint32_t LaunchArgumentAttributesAt(const std::wstring& path, uint64_t now) {
    if (path.empty()) return INVALID_FILE_ATTRIBUTES;
    if (IsDriveRoot(path)) return FILE_ATTRIBUTE_DIRECTORY;
    LaunchAttributeCache* cache = ui::FiberLocal<LaunchAttributeCache>::Get();
    if (cache != nullptr && cache->queriedAt != 0 && cache->path == path && now - cache->queriedAt < kAttributeReuseMs) {
        return cache->attributes;
    }
    const uint32_t attributes = QueryLaunchArgumentAttributes(path);
    if (cache != nullptr) *cache = {path, attributes, now};
    return attributes;
}

std::wstring ResolveOpenTarget(const std::wstring& path) {
    std::wstring text = StripQuotes(path);
    if (text.empty()) return {};
    const uint32_t attributes = LaunchArgumentAttributes(text);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A file whose folder cannot be named is shown as the path it came as, normalised; an
        // exception must not leave the window procedure.
        try {
            return fs::ParentDirectory(text);
        } catch (const std::exception&) {
        }
    }
    return fs::ToExtendedPath(text);
}

void OpenForwardedPath(AppState& state, const std::wstring& path) {
    if (IsThisPcAlias(path)) {
        if (IsVisible(state) || !TakeClosedToTrayFlag(state)) {
            NewTab(state, std::wstring());
        } else {
            ResetToSingleTab(state, std::wstring());
        }
        RevealWindow(state);
        return;
    }
    const std::wstring folder = ResolveOpenTarget(path);
    if (!folder.empty() && !IsVisible(state) && TakeClosedToTrayFlag(state)) ResetToSingleTab(state, folder);
    RevealWindow(state);
    ShowFolder(state, folder);
    if (!folder.empty()) SelectLaunchedFile(state, path);
}

void OpenExternalPath(AppState& state, const std::wstring& path) {
    const std::wstring folder = ResolveOpenTarget(StripQuotes(path));
    if (!folder.empty() && !IsVisible(state) && TakeClosedToTrayFlag(state)) ResetToSingleTab(state, folder);
    if (!IsVisible(state)) RevealWindow(state);
    ShowFolder(state, folder);
    if (!folder.empty()) SelectLaunchedFile(state, path);
}

void SelectLaunchedFile(AppState& state, const std::wstring& path) {
    const std::wstring text = StripQuotes(path);
    const uint32_t attributes = LaunchArgumentAttributes(text);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    const size_t slash = text.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
    if (name.empty() || state.activePane == nullptr) return;
    SelectNameInTab(state, *state.activePane, name);
}

void OpenPath(AppState& state, const std::wstring& path) {
    if (path.empty()) return;
    if (!NeedsBoundedProbe(path)) {
        // A fixed local disk answers at once; the open completes here.
        CompleteOpenPath(state, path, GetFileAttributesW(path.c_str()));
        return;
    }
    // A share that is gone, or an empty drive, would hold the window for the network's or the
    // drive's time-out: the attributes are
    // asked on a probe thread and the open completes when its answer reaches the window, unless the
    // user has moved the pane on by then.
    if (state.hwnd == nullptr) return;
    auto request = std::make_shared<OpenPathAnswer>();
    request->path = path;
    request->pane = state.activePane;
    request->panePath = state.activePane != nullptr ? state.activePane->path : std::wstring();
    const HWND window = state.hwnd;
    StartAttributeProbe(path, [request, window](uint32_t attributes) {
        auto answer = std::make_unique<OpenPathAnswer>(*request);
        answer->attributes = attributes;
        PostOwnedPayload(window, AppMessage::OpenPathAttributes, std::move(answer));
    });
}

void OnOpenPathAnswer(AppState& state, const OpenPathAnswer& answer) {
    if (state.activePane != answer.pane || state.activePane == nullptr || state.activePane->path != answer.panePath) {
        return;
    }
    CompleteOpenPath(state, answer.path, answer.attributes);
}

void CompleteOpenPath(AppState& state, const std::wstring& path, uint32_t attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        NavigateTo(state, path);
        return;
    }
    state.ops.QueueOpen(path);
    NoteRecentPath(state, path, 1);
}

}  // namespace quorl
