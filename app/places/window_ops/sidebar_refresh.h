#pragma once

// The load cycle of the process's sidebar model. Collecting the rows touches the registry, the
// shell's known folders and every volume, which can take seconds on a slow or disconnected drive,
// so a load runs on the worker pool and the UI thread takes its result from the main window's
// timer. A request only marks what is wanted; at most one load runs at a time, and the requests
// made while it runs collapse into one more load after it. A full load builds every list anew (a
// window opened, a volume arrived or left, the language changed); a light one reads the free space
// of the drive rows already shown again (a file operation may have changed it), as it is also read
// 30 s after the last load.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <objbase.h>

#include "app/places/places_catalog.h"

namespace quorl {

class AppState;

// The state of the load cycle, shared by the UI thread and the running load.
struct SidebarRefreshLoad {
    // Set when the last window closes: no result is stored or taken after it.
    std::atomic<bool> closed{false};
    // Guards the result fields below.
    std::mutex mutex;
    // UI thread only: a load is posted and its result not taken yet; a load is asked for and not
    // started; the asked load is full; the tick at which the next light load is due.
    bool running = false;
    bool pending = false;
    bool wantFull = false;
    uint64_t nextDue = 0;
    // Under the mutex: the six lists of the last load, waiting to be taken.
    app::SidebarModel result;
    bool ready = false;
    bool resultFull = false;
    bool resultOk = false;
    // UI thread only: the last full result taken could not be built, so the next load is full.
    bool lastFullFailed = false;
};

// CoInitializeEx, or a replacement with its signature for the full load's worker.
using SidebarComInitialize = HRESULT(WINAPI*)(LPVOID reserved, DWORD flags);
// Installs the call for the whole process and returns the one replaced; null installs the
// system's call again.
SidebarComInitialize ReplaceSidebarComInitialize(SidebarComInitialize call);

// Asks for a load, full or light. Nothing happens once the loads are stopped.
void RequestSidebarRefresh(AppState& state, bool full);

// The main timer's step at the tick `now` (GetTickCount64): takes a finished load into the model,
// then starts the load that was asked for or is due. A result that could not be built, or that
// arrives while a full load is asked for, is dropped. True when the model changed; the caller
// repaints every window.
bool ApplySidebarRefresh(AppState& state, uint64_t now);

// The last window closes: a load that still runs leaves its result unstored.
void StopSidebarLoads(AppState& state);

}  // namespace quorl
