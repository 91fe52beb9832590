/*
 * Checks how AppState, the state of one window, relates to the SharedAppState record behind all
 * windows: who owns it, what a fresh state holds, and which threads and services live as long as
 * it does. A default-built state makes and owns the record, while a state built from an existing
 * record refers to it, so the owner must be destroyed last. Thread checks compare system snapshots
 * taken before and after a step. The teardown check gives callbacks an object that logs its own
 * destruction, which makes the order of release readable once the state is gone.
 */
#include "app/window/app_state.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::AppState;
using quorl::SharedAppState;

// Ids of the threads of this process right now, from a system snapshot.
std::set<DWORD> ProcessThreads() {
    std::set<DWORD> ids;
    quorl::common::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    // An empty set stands for a failed snapshot, which is why the thread test asserts that its
    // baseline is not empty: against an empty baseline all threads would look new.
    if (!snapshot) return ids;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize holds the size of the structure.
    entry.dwSize = sizeof(entry);
    const DWORD pid = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        // A thread snapshot covers the whole system whatever process id was passed, so the owner
        // has to be compared here.
        if (entry.th32OwnerProcessID == pid) ids.insert(entry.th32ThreadID);
    }
    return ids;
}

// Threads in `now` that were not in `before`. Threads that ended meanwhile (the system's own pool
// threads come and go) do not count.
std::set<DWORD> NewThreads(const std::set<DWORD>& before, const std::set<DWORD>& now) {
    std::set<DWORD> added;
    // set_difference needs both ranges sorted, which std::set guarantees. With before {10, 20} and
    // now {20, 30} the result is {30}: 20 was there already, and 10 has ended and is left out.
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::inserter(added, added.end()));
    return added;
}

// True when any of the threads has not ended yet. A system snapshot may still list a thread for a
// moment after it ended, so each listed thread is asked itself.
bool AnyStillRuns(const std::set<DWORD>& threads) {
    const std::set<DWORD> now = ProcessThreads();
    for (DWORD id : threads) {
        if (now.count(id) == 0) continue;
        quorl::common::UniqueKernelHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id));
        DWORD code = 0;
        // GetExitCodeThread reports STILL_ACTIVE for a thread that has not ended. A thread that
        // cannot be opened any more counts as ended.
        if (thread && GetExitCodeThread(thread.Get(), &code) && code == STILL_ACTIVE) return true;
    }
    return false;
}

// Appends its name to a log when it is destroyed; captured by a service's callback, it shows when
// that service let go of the callback.
class Farewell {
public:
    Farewell(std::shared_ptr<std::vector<std::string>> log, std::string name)
        : log_(std::move(log)), name_(std::move(name)) {}
    ~Farewell() { log_->push_back(name_); }

private:
    // Shared with the test, so the log can still be written and read after the state that held the
    // callbacks is destroyed.
    std::shared_ptr<std::vector<std::string>> log_;
    std::string name_;
};

TEST(AppStateTest, FirstStateOwnsTheSharedRecordAndFurtherStatesReferToIt) {
    AppState first;
    ASSERT_NE(first.ownedShared, nullptr);
    EXPECT_EQ(&first.shared, first.ownedShared.get());

    AppState second(first.shared);
    EXPECT_EQ(second.ownedShared, nullptr);
    EXPECT_EQ(&second.shared, &first.shared);

    // Addresses are compared, not values: two separate copies with equal contents would pass a
    // value check. Pointers to void let members of different types share one table.
    struct Case {
        const char* name;
        const void* first;
        const void* second;
        const void* shared;
    } cases[] = {
        {"settings", &first.settings, &second.settings, &first.shared.settings},
        {"listingCache", &first.listingCache, &second.listingCache, &first.shared.listingCache},
        {"workerPool", &first.workerPool, &second.workerPool, &first.shared.workerPool},
        {"tray", &first.tray, &second.tray, &first.shared.tray},
        {"places", &first.places, &second.places, &first.shared.places},
        {"ops", &first.ops, &second.ops, &first.shared.ops},
        {"indexClient", &first.indexClient, &second.indexClient, &first.shared.indexClient},
        {"listingResults", &first.listingResults, &second.listingResults, &first.shared.listingResults},
        {"dark", &first.dark, &second.dark, &first.shared.dark},
        {"explorerTakeover", &first.explorerTakeover, &second.explorerTakeover, &first.shared.explorerTakeover},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.first, c.shared) << c.name;
        EXPECT_EQ(c.second, c.shared) << c.name;
    }

    // A change through one window is seen by every other window at once.
    second.settings.row_height = 40;
    second.dark = true;
    ++second.searchRequestCounter;
    EXPECT_EQ(first.settings.row_height, 40);
    EXPECT_TRUE(first.dark);
    // The counter starts at 1, so the single increment made through the second state reads as 2
    // here.
    EXPECT_EQ(first.searchRequestCounter, 2u);
    // The window's own members are its own.
    second.windowColor = 3;
    // Still the initial -1, although the second state's colour was just set to 3.
    EXPECT_EQ(first.windowColor, -1);
}

TEST(AppStateTest, FreshStateHoldsItsInitialValues) {
    // The two tick readings bracket the construction, so a due time computed inside it can be
    // checked as a range without a fake clock.
    const ULONGLONG before = GetTickCount64();
    AppState state;
    const ULONGLONG after = GetTickCount64();

    EXPECT_EQ(state.hwnd, nullptr);
    EXPECT_EQ(state.activePane, nullptr);
    EXPECT_EQ(state.secondPane, nullptr);
    EXPECT_TRUE(state.tabs.tabs.empty());
    EXPECT_EQ(state.tabs.next_group_id, 1);
    EXPECT_EQ(state.sidebarOrder, (std::vector<int32_t>{6, 7, 1, 0, 2, 4, 3, 5}));
    EXPECT_EQ(state.detailsPanelWidth, 340.0f);
    EXPECT_TRUE(state.detailsPreview);
    EXPECT_FALSE(state.detailsPanel);
    EXPECT_TRUE(state.starredExpanded);
    EXPECT_EQ(state.dpiScale, 1.0f);
    EXPECT_EQ(state.windowColor, -1);
    EXPECT_EQ(state.quickPreviewRow, -1);
    EXPECT_EQ(state.tickTimerPeriod, 16u);
    EXPECT_EQ(state.quickPreview.window.Get(), nullptr);
    // 0x3000000 bytes are 48 MiB; the shared limits below are 96 MiB (0x6000000), 48 MiB and 32
    // MiB (0x2000000).
    EXPECT_EQ(state.quickPreview.previews.cacheBytes, 0x3000000u);
    EXPECT_EQ(state.quickPreview.previews.cacheEntries, 192u);
    EXPECT_EQ(state.operationWindow, nullptr);
    EXPECT_EQ(state.popupMenu, nullptr);
    // Same address, so the renderer draws on the shared caches and holds no thumbnails or hover
    // previews of its own.
    EXPECT_EQ(&state.renderer.thumbnails, &state.shared.previewCaches.thumbnails);
    EXPECT_EQ(&state.renderer.hoverPreviews, &state.shared.previewCaches.hoverPreviews);

    SharedAppState& shared = state.shared;
    EXPECT_EQ(shared.searchRequestCounter, 1u);
    EXPECT_EQ(shared.networkProbes.nextId, 1u);
    EXPECT_EQ(shared.tray.next_id, 1u);
    EXPECT_EQ(shared.duplicates.minimumSize, 1024u);
    EXPECT_EQ(shared.hostWindow.hwnd, nullptr);
    EXPECT_EQ(shared.globalSearch, nullptr);
    EXPECT_EQ(shared.shellWindows, nullptr);
    EXPECT_NE(shared.folderSizes, nullptr);
    EXPECT_FALSE(shared.trayIcon.present);
    EXPECT_FALSE(shared.searchHotkey.registered);
    EXPECT_FALSE(shared.instanceEndpoint.IsPublished());
    EXPECT_TRUE(shared.instanceEndpoint.InstanceKeyText().empty()) << "the mutex is not taken at construction";
    EXPECT_FALSE(shared.indexClient.pipe.IsValid());
    EXPECT_EQ(shared.indexClient.StatusText(), L"索引未连接");
    EXPECT_EQ(shared.indexClient.pipeName, L"\\\\.\\pipe\\QuorlIndex");
    EXPECT_TRUE(shared.windows.Entries().empty());
    EXPECT_EQ(shared.previewCaches.thumbnails.cacheBytes, 0x6000000u);
    EXPECT_EQ(shared.previewCaches.thumbnails.cacheEntries, 1024u);
    EXPECT_EQ(shared.previewCaches.previews.cacheBytes, 0x3000000u);
    EXPECT_EQ(shared.previewCaches.hoverPreviews.cacheBytes, 0x2000000u);
    EXPECT_EQ(shared.previewCaches.hoverPreviews.cacheEntries, 24u);
    EXPECT_EQ(shared.accentColor.a, 0.0f);

    // If the readings were 1000 and 1016, the due time must lie from 16000 to 16016.
    EXPECT_GE(state.nextUpdateCheckTick, before + 15000);
    EXPECT_LE(state.nextUpdateCheckTick, after + 15000);
    EXPECT_GE(shared.nextPackUpdateCheckTick, before + 30000);
    EXPECT_LE(shared.nextPackUpdateCheckTick, after + 30000);
}

TEST(AppStateTest, BuildingStartsOnlyTheHistoryWriterAndDestroyingEndsIt) {
    // Must be taken before the first state exists, or the writer's thread would be part of the
    // baseline and not count as started.
    const std::set<DWORD> baseline = ProcessThreads();
    ASSERT_FALSE(baseline.empty());
    std::set<DWORD> started;
    {
        AppState first;
        started = NewThreads(baseline, ProcessThreads());
        EXPECT_EQ(started.size(), 1u) << "only the search-history writer runs";
        const std::set<DWORD> with_first = ProcessThreads();
        // Declared after the owner and therefore destroyed before it, so its reference to the
        // shared record stays valid throughout.
        AppState second(first.shared);
        EXPECT_TRUE(NewThreads(with_first, ProcessThreads()).empty()) << "a further window starts nothing";
    }
    EXPECT_FALSE(AnyStillRuns(started));
}

TEST(AppStateTest, DestructionStopsTheStartedServicesInReverseOrder) {
    auto log = std::make_shared<std::vector<std::string>>();
    quorl::test::TempDir folder;
    // Held by the test as well, so the cancel flag can be read after the state has gone.
    std::shared_ptr<quorl::app::BackgroundTask> task = std::make_shared<quorl::app::BackgroundTask>();
    const std::set<DWORD> baseline = ProcessThreads();
    std::set<DWORD> started;
    {
        auto state = std::make_unique<AppState>();
        auto further = std::make_unique<AppState>(state->shared);

        auto pool_farewell = std::make_shared<Farewell>(log, "workerPool");
        // The lambda captures its own shared_ptr, so the name is logged when the last copy of this
        // callback is destroyed.
        state->workerPool.Start([pool_farewell](quorl::app::WorkResult) {});
        auto watch_farewell = std::make_shared<Farewell>(log, "dirWatches");
        state->dirWatches.Sync({folder.Path()}, [watch_farewell](const std::wstring&, bool,
                                                                 std::vector<quorl::fs::DirNotifyEvent>) {});
        // The watch may not be running yet when Sync returns, so it is polled every 10 ms for up
        // to 30 seconds.
        const ULONGLONG deadline = GetTickCount64() + 30000;
        while (!state->dirWatches.IsWatching(folder.Path()) && GetTickCount64() < deadline) Sleep(10);
        ASSERT_TRUE(state->dirWatches.IsWatching(folder.Path()));
        auto menu_farewell = std::make_shared<Farewell>(log, "shellMenu");
        state->shellMenu.callback = [menu_farewell] {};
        auto tray_farewell = std::make_shared<Farewell>(log, "trayIcon");
        state->trayIcon.revealCallback = [tray_farewell] { return true; };
        auto host_farewell = std::make_shared<Farewell>(log, "hostWindow");
        state->shared.hostWindow.handler = [host_farewell](HWND, UINT, WPARAM, LPARAM) {
            return quorl::HostWindow::Result{0, false};
        };
        // Just an entry in the map; the test starts no work for it, and its cancel flag is what
        // gets checked.
        state->backgroundTasks.tasks.emplace(1, task);
        // From here the callbacks alone keep the Farewell objects alive. If the locals still held
        // them, a callback dropped by further.reset() would leave no trace and the check for an
        // empty log would prove nothing.
        pool_farewell.reset();
        watch_farewell.reset();
        menu_farewell.reset();
        tray_farewell.reset();
        host_farewell.reset();

        started = NewThreads(baseline, ProcessThreads());
        EXPECT_GT(started.size(), 1u) << "the history writer, the pool's workers and the watch should run";

        further.reset();
        EXPECT_TRUE(log->empty()) << "a further window's state leaves the shared services alone";
        EXPECT_FALSE(task->cancel.load());
    }
    // The state was destroyed at the end of the block. Comparing the whole vector checks the order
    // and also that each name was logged exactly once.
    EXPECT_EQ(*log, (std::vector<std::string>{"hostWindow", "trayIcon", "shellMenu", "dirWatches", "workerPool"}));
    EXPECT_TRUE(task->cancel.load()) << "a task still running is told to stop";
    EXPECT_FALSE(AnyStillRuns(started)) << "no service thread outlives the state";
}

}  // namespace
