/*
 * Builds the process-wide record and the per-window states that refer to it. The first window's
 * state allocates the record and keeps it in `ownedShared`; a further window passes in the
 * existing one, and both routes meet in one private constructor that binds the references. A write
 * through such a reference, say to `dark`, is therefore seen by every window at once. The record
 * must outlive each state built on it.
 */
#include "app/window/app_state.h"

#include <cstring>
#include <new>

namespace quorl {

void* SharedAppState::operator new(size_t size) {
    void* memory = ::operator new(size);
    // Has to happen here, before the constructor runs: member initialisers then overwrite the
    // zeros where they exist. Only a heap allocation through this operator gets the fill. A failed
    // allocation throws above, so `memory` is not null.
    std::memset(memory, 0, size);
    return memory;
}

void SharedAppState::operator delete(void* memory) noexcept { ::operator delete(memory); }

// Both ticks count from now, replacing the 0 defaults in the class.
SharedAppState::SharedAppState()
    : nextUpdateCheckTick(GetTickCount64() + kFirstUpdateCheckDelayMs),
      nextPackUpdateCheckTick(GetTickCount64() + kFirstPackUpdateCheckDelayMs),
      folderSizes(std::make_unique<app::FolderSizes>()) {
    // Runs in the body, when all members, `windows` included, are constructed; the destructor's
    // body detaches it before any of them is destroyed.
    AttachProcessWindowRegistry(windows);
}

SharedAppState::~SharedAppState() { DetachProcessWindowRegistry(windows); }

AppState::AppState() : AppState(std::make_unique<SharedAppState>(), nullptr) {}

// `shared_state` stays the caller's; `ownedShared` remains null, so destroying this window leaves
// the record alone.
AppState::AppState(SharedAppState& shared_state) : AppState(nullptr, &shared_state) {}

// Exactly one argument must be non-null. `ownedShared` is declared before `shared`, so the move is
// complete when the choice tests the member; testing `owned` there would find it empty. Being
// declared first also makes it the last member destroyed, after the renderer that uses the
// record's preview caches.
AppState::AppState(std::unique_ptr<SharedAppState> owned, SharedAppState* other)
    : ownedShared(std::move(owned)),
      shared(ownedShared ? *ownedShared : *other),
      listingCache(shared.listingCache),
      workerPool(shared.workerPool),
      dirWatches(shared.dirWatches),
      sidebarLoad(shared.sidebarLoad),
      tray(shared.tray),
      places(shared.places),
      contextMenuConfig(shared.contextMenuConfig),
      shellMenu(shared.shellMenu),
      settings(shared.settings),
      searchHistory(shared.searchHistory),
      searchHistoryWriter(shared.searchHistoryWriter),
      settingsController(shared.settingsController),
      updateChecker(shared.updateChecker),
      updateInstaller(shared.updateInstaller),
      nextUpdateCheckTick(shared.nextUpdateCheckTick),
      trayIcon(shared.trayIcon),
      searchHotkey(shared.searchHotkey),
      globalSearch(shared.globalSearch),
      instanceEndpoint(shared.instanceEndpoint),
      indexClient(shared.indexClient),
      folderSizes(shared.folderSizes),
      folderSizesPending(shared.folderSizesPending),
      networkIndex(shared.networkIndex),
      contentSearch(shared.contentSearch),
      duplicateSearch(shared.duplicateSearch),
      duplicates(shared.duplicates),
      savedSearches(shared.savedSearches),
      searchKeys(shared.searchKeys),
      backgroundTasks(shared.backgroundTasks),
      lastSessionText(shared.lastSessionText),
      sessionSaved(shared.sessionSaved),
      restoreUpdateSession(shared.restoreUpdateSession),
      lastSettingsText(shared.lastSettingsText),
      nextSessionSaveTick(shared.nextSessionSaveTick),
      searchRequestCounter(shared.searchRequestCounter),
      networkProbes(shared.networkProbes),
      networkProbeInFlight(shared.networkProbeInFlight),
      networkProbeQueue(shared.networkProbeQueue),
      dark(shared.dark),
      themeOverride(shared.themeOverride),
      crashLoop(shared.crashLoop),
      sessionPersistence(shared.sessionPersistence),
      testInstance(shared.testInstance),
      contentIndexObserver(shared.contentIndexObserver),
      accentColor(shared.accentColor),
      sessionStartPath(shared.sessionStartPath),
      listingResults(shared.listingResults),
      ops(shared.ops),
      shellWindows(shared.shellWindows),
      explorerTakeover(shared.explorerTakeover),
      renderer(shared.previewCaches),
      clipboard(shared.clipboard),
      cutPaths(shared.clipboard.cutMarks),
      repositoryRoots(shared.repositoryRoots),
      recycleOccupancy(shared.recycleOccupancy) {}

}  // namespace quorl
