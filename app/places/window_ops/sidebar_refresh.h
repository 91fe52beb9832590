#pragma once

// The drive rows of the process's sidebar model and their refresh. Reading the drives touches every
// volume, which can take seconds on a slow or disconnected one, so the rows are read on the worker
// pool and the UI thread takes them from the main window's timer. A request only marks what is
// wanted; at most one load runs at a time, and the requests made while it runs collapse into one
// more load after it. A full load lists the drives anew (a volume arrived or left); a light one reads
// the free space of the rows already known again (a file operation may have changed it), as it is
// also read 30 s after the last load. The first load of the process is full.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"

namespace quorl {

class AppState;

// The state of the load cycle, shared by the UI thread and the running load.
struct SidebarRefreshLoad {
    // Set when the last window closes: no result is stored or taken after it.
    std::atomic<bool> closed{false};
    // UI thread only: a load is posted and its result not taken yet; a load is wanted; the wanted
    // load is full; a full result was taken once; the tick at which a light load is next due.
    bool running = false;
    bool pending = false;
    bool wantFull = false;
    bool fullTaken = false;
    uint64_t nextDue = 0;
    // Under the mutex: the rows of the last load, waiting to be taken.
    std::mutex mutex;
    std::vector<app::SidebarRow> drives;
    bool ready = false;
    bool resultFull = false;
};

// Asks for the drive rows to be read again, in full or only their free space.
void RequestSidebarRefresh(AppState& state, bool full = true);

// The main timer's step at the tick `now` (GetTickCount64): takes a finished load into the model,
// then starts the load that was asked for or is due. A light result that arrives while a full load
// is wanted is dropped. True when the model changed; the caller repaints every window.
bool ApplySidebarRefresh(AppState& state, uint64_t now);

// The last window closes: a load that still runs leaves its result unstored.
void StopSidebarLoads(AppState& state);

// The drive rows of the machine, on a worker: one per drive letter, titled with its volume label (or
// `unlabelled`) and its letter as "Data (D:)", at its root in extended form, with its free space.
std::vector<app::SidebarRow> ReadDriveEntries(const std::wstring& unlabelled);

}  // namespace quorl
