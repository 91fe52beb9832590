/*
 * Moves the slow registry and cache reads of the shell menu off the UI thread. A start function
 * copies the target window and the generations into a record, a detached thread takes that record
 * over, and the result returns as a posted message with the generation for the receiver to
 * compare. The threads share an atomic cache generation: each new cache load raises it, and a
 * running one that finds another number stops. The registry watch posts the message that sets the
 * cache and layout loads going again.
 */
#include "app/commands/shell_verb_loaders.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "app/shell_menus/registry_watch.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "common/unique_handle.h"
#include "core/version.h"

namespace quorl {
namespace {

// The verb cache job refreshes at most this many keys from the live registry.
constexpr size_t kVerbCacheRefreshKeys = 401;

std::atomic<uint32_t>& VerbCacheGeneration() {
    static std::atomic<uint32_t> generation{0};
    return generation;
}

// Starts a detached thread that takes `record` over; false, and the record freed, when it cannot start.
template <typename Record>
bool StartDetachedLoad(LPTHREAD_START_ROUTINE body, std::unique_ptr<Record> record) {
    // Closing the handle on return does not end the thread; it just gives up this reference to it.
    const common::UniqueKernelHandle thread(CreateThread(nullptr, 0, body, record.get(), 0, nullptr));
    if (!thread) return false;
    // The thread may already have freed the record. release() merely forgets the pointer, so that
    // it is not freed twice.
    record.release();
    return true;
}

}  // namespace

DWORD WINAPI LoadShellVerbsJob(void* parameter) {
    // The starter has given the record up, so this thread must free it on every way out.
    const std::unique_ptr<ShellVerbsJobStart> start(static_cast<ShellVerbsJobStart*>(parameter));
    auto loaded = std::make_unique<ShellVerbsLoaded>();
    loaded->key = start->key;
    loaded->verbs = app::EnumerateShellVerbs(start->key);
    loaded->generation = start->generation;
    PostOwnedPayload(start->window, AppMessage::ShellMenuItemsReady, std::move(loaded));
    return 0;
}

DWORD WINAPI LoadShellVerbCacheJob(void* parameter) {
    const std::unique_ptr<ShellVerbCacheJobStart> start(static_cast<ShellVerbCacheJobStart*>(parameter));
    std::atomic<uint32_t>& current = VerbCacheGeneration();
    app::ShellVerbMap verbs;
    // Without cached verbs there are no keys to read again either, so the job ends without a
    // message.
    if (!app::ReadShellVerbCache(verbs) || verbs.empty()) return 0;
    std::vector<std::wstring> keys;
    keys.reserve(verbs.size());
    // The keys are copied now because the map is moved into the message before the refresh needs
    // them.
    for (const auto& entry : verbs) keys.push_back(entry.first);
    // Another load may have been started during the read; its number then differs and this result
    // is not posted.
    if (current.load() != start->cacheGeneration) return 0;
    auto cache = std::make_unique<ShellVerbCacheLoaded>();
    cache->cacheGeneration = start->cacheGeneration;
    cache->verbs = std::move(verbs);
    // The refreshed keys would go to the same window, so a failed post ends the job.
    if (!PostOwnedPayload(start->window, AppMessage::ShellVerbCacheLoaded, std::move(cache))) return 0;
    // The cache may be older than the registry; the keys it names are read again, in its order.
    for (size_t index = 0; index < keys.size() && index < kVerbCacheRefreshKeys; ++index) {
        // Checked before each key, so an overtaken load finishes at most the key it is reading. Of
        // 500 cached keys the first 401 are read again and the other 99 stay as cached.
        if (current.load() != start->cacheGeneration) break;
        auto loaded = std::make_unique<ShellVerbsLoaded>();
        loaded->key = keys[index];
        loaded->verbs = app::EnumerateShellVerbs(keys[index]);
        loaded->generation = start->generation;
        PostOwnedPayload(start->window, AppMessage::ShellMenuItemsReady, std::move(loaded));
    }
    return 0;
}

DWORD WINAPI LoadContextLayoutJob(void* parameter) {
    const std::unique_ptr<ContextLayoutJobStart> start(static_cast<ContextLayoutJobStart*>(parameter));
    auto loaded = std::make_unique<ContextLayoutLoaded>();
    loaded->generation = start->generation;
    // Just the map is looked at afterwards: a read that leaves it empty, for whatever reason, is
    // reported as no layouts.
    app::ReadContextLayoutCache(app::ContextLayoutCachePath(), ContextCacheVersion(), {}, loaded->layouts);
    // A load that found nothing needs no record: the generation alone tells the window that the
    // layouts are known (to be none) and may be saved from now on.
    if (loaded->layouts.empty()) {
        PostMessageW(start->window, AppMessage::ContextLayoutLoaded, start->generation, 0);
    } else {
        PostOwnedPayload(start->window, AppMessage::ContextLayoutLoaded, std::move(loaded), start->generation);
    }
    return 0;
}

HWND ShellLoadTarget(const AppState& state) {
    return state.shared.hostWindow.hwnd != nullptr ? state.shared.hostWindow.hwnd : state.hwnd;
}

bool StartShellVerbsLoad(AppState& state, const std::wstring& key) {
    auto start = std::make_unique<ShellVerbsJobStart>();
    start->window = ShellLoadTarget(state);
    start->key = key;
    // Read here, before the thread starts, so that the job needs no access to the AppState.
    start->generation = state.shellMenu.Generation();
    return StartDetachedLoad(&LoadShellVerbsJob, std::move(start));
}

uint32_t CurrentShellVerbCacheGeneration() { return VerbCacheGeneration().load(); }

void StartShellVerbCacheLoad(AppState& state) {
    auto start = std::make_unique<ShellVerbCacheJobStart>();
    start->window = ShellLoadTarget(state);
    // fetch_add returns the old number, hence the added 1: from 4 the counter moves to 5 and the
    // job carries 5. This also overtakes a load that is still running.
    start->cacheGeneration = VerbCacheGeneration().fetch_add(1) + 1;
    start->generation = state.shellMenu.Generation();
    StartDetachedLoad(&LoadShellVerbCacheJob, std::move(start));
}

bool ContextLayoutLoadAllowed(const AppState& state) {
    // Without a buffer the call returns the size needed with the terminating null, or 0 when the
    // variable is not set: a value of four characters gives 5.
    return !state.settings.save_blocked || state.shared.contextLayoutLoadAllowed ||
           GetEnvironmentVariableW(L"QUORL_CTX_LAYOUT_PATH", nullptr, 0) > 0;
}

void StartContextLayoutLoad(AppState& state) {
    if (!ContextLayoutLoadAllowed(state)) return;
    auto start = std::make_unique<ContextLayoutJobStart>();
    start->window = ShellLoadTarget(state);
    start->generation = state.shellMenu.Generation();
    StartDetachedLoad(&LoadContextLayoutJob, std::move(start));
}

void StartShellRegistryWatch(HWND window) {
    static std::once_flag started;
    // The callback keeps the window of the first call for good. It posts instead of sending, so it
    // does not wait for that window.
    std::call_once(started, [window] {
        app::StartRegistryWatch({{HKEY_CURRENT_USER, L"Software"}, {HKEY_LOCAL_MACHINE, L"Software"}},
                                [window] { PostMessageW(window, AppMessage::ShellRegistryChanged, 0, 0); });
    });
}

void StopShellRegistryWatch() { app::StopRegistryWatch(); }

// A version of 3.1 and a stamp of 9f give "3.1+9f", so a new stamp alone changes the text.
std::wstring ContextCacheVersion() { return std::wstring(kProgramVersion) + L"+" + kBuildId; }

}  // namespace quorl
