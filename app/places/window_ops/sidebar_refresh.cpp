/*
 * Runs the sidebar's load cycle between the UI thread and the worker pool. RequestSidebarRefresh
 * marks what is wanted and StartPending posts one job; LoadSidebarModel builds the rows on the
 * worker and leaves them in the shared load state. ApplySidebarRefresh later takes that result on
 * the UI thread, and only there is the visible model changed. The request flags need no lock
 * because the worker never touches them, while the result fields are accessed under the mutex.
 */
#include "app/places/window_ops/sidebar_refresh.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "app/places/sidebar_model.h"
#include "app/places/window_ops/sidebar_build.h"
#include "app/window/app_state.h"
#include "ui/view_model/window_ops/recycle_occupancy.h"
#include "ui/view_model/window_ops/saved_search_sidebar.h"

namespace quorl {

namespace {

// Counted from the tick at which a result is taken, not from the start of its load: one taken at
// 100000 makes the next due at 130000.
constexpr uint64_t kSidebarSpaceRefreshMs = 30000;

// Atomic because a worker may read the pointer while another thread replaces it.
std::atomic<SidebarComInitialize> g_sidebar_com_initialize{&CoInitializeEx};

// The job of one load, on a worker thread. A full load builds every list under COM; a light one
// reads the free space of its copy of the drive rows.
void LoadSidebarModel(const std::shared_ptr<SidebarRefreshLoad>& load, bool full, const RecycleOccupancy& occupancy,
                      std::vector<app::SidebarRow> drives) {
    if (load->closed.load()) return;
    // Empty card readers and disc drives answer without a system dialog.
    DWORD previous_mode = 0;
    // The mode belongs to the pool thread, which outlives this job, so the previous value is saved
    // here and put back after the load.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode);
    app::SidebarModel model;
    bool ok = true;
    if (full) {
        // S_FALSE also counts as success and needs its own CoUninitialize. RPC_E_CHANGED_MODE
        // means the thread already has COM in another mode: the load can go on, but must not
        // uninitialize what it did not initialize.
        const HRESULT com = g_sidebar_com_initialize.load()(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        if (SUCCEEDED(com) || com == RPC_E_CHANGED_MODE) {
            model = BuildSidebarModel(&occupancy);
        } else {
            ok = false;
        }
        if (SUCCEEDED(com)) CoUninitialize();
    } else {
        app::FillDriveFreeSpace(drives);
        model.drives = std::move(drives);
    }
    SetThreadErrorMode(previous_mode, nullptr);
    // Checked a second time because the build may have taken long enough for the last window to
    // close.
    if (load->closed.load()) return;
    const std::lock_guard<std::mutex> lock(load->mutex);
    load->result = std::move(model);
    load->resultFull = full;
    load->resultOk = ok;
    load->ready = true;
}

// Starts the asked load when none runs.
void StartPending(AppState& state) {
    SidebarRefreshLoad& load = *state.sidebarLoad;
    if (load.running || !load.pending) return;
    // After a failed full load, even a light request or the timer's own refresh is raised to a
    // full one.
    const bool full = load.wantFull || load.lastFullFailed;
    load.pending = false;
    load.wantFull = false;
    load.running = true;
    // The drive rows are copied on the UI thread, so the worker never reads the live model. A full
    // load builds its own rows and gets an empty list.
    std::vector<app::SidebarRow> drives = full ? std::vector<app::SidebarRow>() : state.shared.sidebar.drives;
    // The captured shared pointer keeps the load state alive until the job ends, and the occupancy
    // is captured by value. The lambda is mutable so that the drive rows can be moved out of it.
    state.workerPool.Post([shared = state.sidebarLoad, full, occupancy = state.recycleOccupancy,
                           drives = std::move(drives)]() mutable {
        LoadSidebarModel(shared, full, occupancy, std::move(drives));
    });
}

}  // namespace

SidebarComInitialize ReplaceSidebarComInitialize(SidebarComInitialize call) {
    return g_sidebar_com_initialize.exchange(call != nullptr ? call : &CoInitializeEx);
}

void RequestSidebarRefresh(AppState& state, bool full) {
    if (!state.sidebarLoad) state.sidebarLoad = std::make_shared<SidebarRefreshLoad>();
    SidebarRefreshLoad& load = *state.sidebarLoad;
    if (load.closed.load()) return;
    load.pending = true;
    // A full request sticks until a load starts; a light request made after it does not weaken it.
    load.wantFull = load.wantFull || full;
    StartPending(state);
}

bool ApplySidebarRefresh(AppState& state, uint64_t now) {
    if (!state.sidebarLoad) return false;
    SidebarRefreshLoad& load = *state.sidebarLoad;
    if (load.closed.load()) return false;

    bool changed = false;
    app::SidebarModel result;
    bool taken = false;
    bool full = false;
    bool ok = false;
    {
        // The lock covers only the hand-over, so the worker is not held up while the model is
        // updated.
        const std::lock_guard<std::mutex> lock(load.mutex);
        if (load.ready) {
            load.ready = false;
            taken = true;
            full = load.resultFull;
            ok = load.resultOk;
            result = std::move(load.result);
        }
    }
    if (taken) {
        // Cleared even when the result is failed or dropped, otherwise no further load could ever
        // start.
        load.running = false;
        load.nextDue = now + kSidebarSpaceRefreshMs;
        if (full) load.lastFullFailed = !ok;
        // A newer full load is asked for: what this one found is already out of date.
        if (ok && !load.wantFull) {
            app::SidebarModel& model = state.shared.sidebar;
            if (full) {
                // The system network locations come from their own load.
                result.networks = std::move(model.networks);
                model = std::move(result);
                // The whole model, saved searches included, was just replaced, so these two
                // updates must follow the assignment.
                RefreshSavedSearchSidebar(state);
                UpdateRecycleBinEntries(state);
            } else {
                model.drives = std::move(result.drives);
            }
            changed = true;
        }
    }
    // While a load runs, the due time is ignored; it is set afresh once that result is taken.
    if (!load.running && now >= load.nextDue) load.pending = true;
    StartPending(state);
    return changed;
}

void StopSidebarLoads(AppState& state) {
    // The flag is not cleared again here, so later requests and timer steps return early.
    if (state.sidebarLoad) state.sidebarLoad->closed.exchange(true);
}

}  // namespace quorl
