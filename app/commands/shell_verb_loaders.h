#pragma once

// The background loads behind the shell entries of the program's menus: the registry verbs of one
// key, the machine-wide verb cache and the remembered layouts, each on a detached thread of its own
// that reports by a posted message; and the registry watch that makes them start again.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell_menus/context_layout_cache.h"
#include "app/shell_menus/shell_verbs.h"

namespace quorl {

class AppState;

// The payload of AppMessage::ShellMenuItemsReady.
struct ShellVerbsLoaded {
    std::wstring key;
    std::vector<app::ShellVerb> verbs;
    uint32_t generation = 0;
};

// The payload of AppMessage::ShellVerbCacheLoaded.
struct ShellVerbCacheLoaded {
    uint32_t cacheGeneration = 0;
    app::ShellVerbMap verbs;
};

// The payload of AppMessage::ContextLayoutLoaded, whose wParam is the generation too; a load that
// found no layouts posts no payload (lParam 0).
struct ContextLayoutLoaded {
    uint32_t generation = 0;
    app::ContextLayoutMap layouts;
};

// The start records of the three jobs; each thread takes its record over and frees it.
struct ShellVerbsJobStart {
    HWND window = nullptr;
    std::wstring key;
    uint32_t generation = 0;
};
struct ShellVerbCacheJobStart {
    HWND window = nullptr;
    uint32_t cacheGeneration = 0;
    uint32_t generation = 0;
};
struct ContextLayoutJobStart {
    HWND window = nullptr;
    uint32_t generation = 0;
};

// The thread bodies; `parameter` is the job's start record.
DWORD WINAPI LoadShellVerbsJob(void* parameter);
DWORD WINAPI LoadShellVerbCacheJob(void* parameter);
DWORD WINAPI LoadContextLayoutJob(void* parameter);

// The window that the loaders report to: the process's host window, else the window itself.
HWND ShellLoadTarget(const AppState& state);

// Starts the verb load of one key on a detached thread; false when the thread did not start.
bool StartShellVerbsLoad(AppState& state, const std::wstring& key);
// Starts the machine-wide verb cache load; a load already running stops at its next look at the
// cache generation, which this moves on.
void StartShellVerbCacheLoad(AppState& state);
// The cache generation the verb cache load checks.
uint32_t CurrentShellVerbCacheGeneration();
// Whether the layouts are loaded: in a launch that may save, or when the shared state allows it
// anyway, or when QUORL_CTX_LAYOUT_PATH names a cache of its own.
bool ContextLayoutLoadAllowed(const AppState& state);
// Starts the layout load when it is allowed.
void StartContextLayoutLoad(AppState& state);

// The first call of the process watches HKEY_CURRENT_USER\Software and HKEY_LOCAL_MACHINE\Software
// and posts AppMessage::ShellRegistryChanged to `window` on every change; later calls do nothing.
void StartShellRegistryWatch(HWND window);
// Ends the watch at exit.
void StopShellRegistryWatch();

// The version text the layout cache is written with: the program version, "+", the build stamp.
std::wstring ContextCacheVersion();

}  // namespace quorl
