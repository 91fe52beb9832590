#pragma once

// The window messages by which background work of the main program reaches the UI thread, and
// the registered messages and WM_COPYDATA kinds that the program's windows answer. Header only.
// The folders below the window never include it: a component there that wakes a window (the
// listing result sink, the codec check) is handed the number to post by the code that starts it.
//
// Heap payloads: a message that carries a record in lParam is posted with
// quorl::PostOwnedPayload and taken with quorl::TakeOwnedPayload<Record>(message, lParam)
// (common/owned_payload.h). lParam is then a token, never a pointer, because any process on the
// desktop can post WM_APP messages to our windows. The sender keeps and frees the record when the
// post fails or it has no window to post to; once posted, the handler that takes the record owns
// it on every path (also when the window has no application state any more, and also when the
// result is stale and ignored). An lParam that TakeOwnedPayload does not know is refused and left
// alone.
//
// Queue-drain messages carry nothing: the sender first queues its result with the component that
// owns the queue (under that component's mutex) and then posts; the handler drains the queue
// completely, so a post may find it empty.
//
// Route: "direct" messages go to one main window. "host" messages go to the hidden host window
// when one exists (else to the main window that owns the service), and the host passes them on
// with SendMessageW to the front window of the window registry. "host only" messages are the host
// window's own and mean nothing to a main window.
//
// Offsets 3 to 39 mean nothing to the main window; other windows of the program use WM_APP+1 to
// WM_APP+3 for purposes of their own. The numbers are part of the contract between the program's
// threads and never change once given out.

#include <windows.h>

namespace quorl {

struct AppMessage {
    enum : UINT {
        // host; 0 / 0, queue drain: the listing worker pool's result sink queued a listing result.
        ListingResults = WM_APP + 1,
        // host; 0 / 0, queue drain: the file-operation engine has progress or results.
        OperationEvents = WM_APP + 2,
        // host; 0 / 0: the index-host connection changed its state.
        IndexConnectionState = WM_APP + 40,
        // host; 0 / payload quorl::fs::NetworkPathProbeResult: a network folder's reachability probe.
        NetworkPathProbeResult = WM_APP + 41,
        // host; request id / 0: an index-host query finished.
        IndexSearchResults = WM_APP + 42,
        // host; 0 / payload (sequence number, per-path outcomes): a tag-writing job finished.
        TagSyncDone = WM_APP + 43,
        // host; 0 / payload list of (path, tags): tags discovered for the visible rows.
        ImportedTagsReady = WM_APP + 44,
        // host; request id / payload shell-host menu answer with a flag byte.
        ShellMenuReady = WM_APP + 45,
        // host; 0 / payload (path, verb list, generation): shell verbs were loaded.
        ShellMenuItemsReady = WM_APP + 46,
        // direct; 0 / payload (path, flag, rectangles, texts) from the details worker.
        ItemDetailsReady = WM_APP + 47,
        // host; 0 / payload settings task result.
        SettingsTaskDone = WM_APP + 48,
        // host; 0 / 0: the shell verb registrations in the registry changed.
        ShellRegistryChanged = WM_APP + 49,
        // host; icon id / mouse message: callback message of the notification-area icon.
        TrayIconCallback = WM_APP + 50,
        // host; 0 / 0: the network-index client changed its state.
        SearchTabsRefresh = WM_APP + 51,
        // host; request id / 0: a network-index query finished.
        NetworkSearchResults = WM_APP + 52,
        // host; 0 / 0, queue drain: content-search events are queued.
        ContentSearchResults = WM_APP + 53,
        // direct; signed step / 0: the quick preview asks to move the selection.
        QuickPreviewNavigate = WM_APP + 54,
        // direct; 1 to open the previewed item / 0.
        QuickPreviewOpen = WM_APP + 55,
        // host; 0 / 0: the update check finished.
        UpdateCheckDone = WM_APP + 56,
        // host; 0 / payload 24-byte Recycle Bin occupancy record.
        RecycleOccupancyReady = WM_APP + 57,
        // host; 0 / 0, queue drain: duplicate finder events are queued.
        DuplicateScanResults = WM_APP + 58,
        // direct; 0 / payload: the duplicate finder's drive list (quorl::DuplicateDriveList) or a
        // scan progress record. One number carries both; the handler tells them apart by the
        // payload's type, which the owned-payload table checks.
        DuplicateScanProgress = WM_APP + 59,
        // host; 0 / 0: the update installer changed its state.
        UpdateReady = WM_APP + 60,
        // direct; 0 / 0: action of the update toast.
        UpdateAndRestart = WM_APP + 61,
        // direct; 0 / 0: the omnibar edit asks for its history popup.
        ShowAddressHistory = WM_APP + 62,
        // host; change-feed value / non-zero flag: the recent-changes view has new results.
        ChangesViewRefresh = WM_APP + 63,
        // direct; 0 / 0: a pending content-result selection can complete.
        ContentSelectionReady = WM_APP + 64,
        // direct; command / key of a command queued in the quick-preview window (a number, not a
        // payload).
        QueuedCommand = WM_APP + 65,
        // direct; 0 / 0: action of the enhancement-pack toast.
        OpenPackSettings = WM_APP + 66,
        // direct; 0 / 0: the window's frame pump, at most one post in flight.
        FrameTick = WM_APP + 67,
        // direct; 0 / payload (key, path) from the shell-window registration.
        ExplorerSelectRequest = WM_APP + 68,
        // host; 0 / payload (folder path, names to select, shell item) from the Explorer takeover.
        ExplorerTakeoverRequest = WM_APP + 69,
        // host; 0 / payload cached verb set, posted only while its generation is current.
        ShellVerbCacheLoaded = WM_APP + 70,
        // host; 0 / payload search result batch carrying its request id.
        SearchResultsAppend = WM_APP + 71,
        // direct; 0 / 0: the menu command that ends the program.
        ExitAllWindows = WM_APP + 72,
        // host; 0 / 0: the network locations were loaded.
        NetworkLocationsReady = WM_APP + 73,
        // host; shell notification values (ignored): file associations changed.
        ShellChangeNotify = WM_APP + 74,
        // host; 0 / payload (drive path, state) from a BitLocker unlock.
        DriveUnlockDone = WM_APP + 75,
        // host only; 0 / 0: retired window states wait to be deleted.
        ReapWindows = WM_APP + 76,
        // direct; 0 / 0: open the active location in a new window.
        OpenInNewWindow = WM_APP + 77,
        // direct; 0 / 0: reopen the most recently closed window.
        ReopenClosedWindow = WM_APP + 78,
        // direct; 0 / 0: create the windows of the session still pending.
        RestoreSessionWindows = WM_APP + 79,
        // direct; 0 / 0: move the active tab to a new window.
        MoveTabToNewWindow = WM_APP + 80,
        // direct; source window or 0 / the tab's index in the source: start the drag of the window a
        // tab was torn off into, or of a window dragged by its only tab.
        TabDragDrop = WM_APP + 81,
        // direct; 0 / 0: "Undo" of the window-merge toast.
        UndoWindowMerge = WM_APP + 82,
        // direct; target window / insertion index: the window, moved by its title bar, was released
        // over the target's tab strip and merges into it.
        WindowDragDrop = WM_APP + 83,
        // direct; 0 / 0: action of the new-window notice.
        ApplyWindowChoice = WM_APP + 84,
        // direct; 0 / 0: make the pending new-window choice the default.
        MakeWindowChoiceDefault = WM_APP + 85,
        // direct; 0 / 0: action of the "tabs closed" notice.
        ReopenClosedTabs = WM_APP + 86,
        // host; generation / payload context-menu layout record with generation, or 0 when the load
        // found no layouts.
        ContextLayoutLoaded = WM_APP + 87,
        // host; 0 / payload record with the share path: a share was probed or connected.
        ShareConnectDone = WM_APP + 88,
        // host only; 0 / payload path of a forwarded launch.
        OpenPathInWindow = WM_APP + 89,
        // direct; 0 / payload (action kind, drive path, result code, text, "may force" flag).
        DriveActionResult = WM_APP + 90,
        // direct; 0 / payload (path, attributes, pane asked for): a network path's attributes for an open.
        OpenPathAttributes = WM_APP + 91,
        // direct; 0 / 0: run the workspace open that was put off until a load had ended.
        OpenDeferredWorkspace = WM_APP + 92,
        // direct; 0 / 0: a background refresh of what a settings page shows finished (the packs
        // page state, the system codec check, the system context-menu model); the window repaints
        // and its next frame copies the new snapshot.
        SettingsSnapshotReady = WM_APP + 93,
        // direct; 0 / payload (grouping plan, pane, location): the requests of "New folder with
        // selection" or "Ungroup folder" planned on the worker pool for a share or a removable drive.
        GroupingPlanReady = WM_APP + 94,
        // direct; 0 / payload (item ids, paths and their facts): the facts of staged tray items on
        // a share or a removable drive, read on the worker pool.
        TrayItemFactsReady = WM_APP + 95,
        // direct; 0 / payload quorl::TemplateProgramFailure: the program of a New template (the
        // shortcut wizard or the template's command), started on the worker pool for a folder on a
        // share or a removable drive, could not be started.
        TemplateProgramFailed = WM_APP + 96,
    };
};

// Names of the registered window messages (RegisterWindowMessageW, once per process on first use).
// The update shutdown request; the main window answers 1 ready, 2 refused (an operation is busy)
// or 3 failed, and tests it before any other message.
inline constexpr wchar_t kPrepareUpdateShutdownMessageName[] = L"Quorl.PrepareUpdateShutdown.v1";
// The shell restarted; the notification-area icon is added again.
inline constexpr wchar_t kTaskbarCreatedMessageName[] = L"TaskbarCreated";
// A window's taskbar button exists; its identity badge is set as the overlay icon.
inline constexpr wchar_t kTaskbarButtonCreatedMessageName[] = L"TaskbarButtonCreated";
// The text backend changed; sent (not posted) to every window of the UI thread.
inline constexpr wchar_t kTextBackendChangedMessageName[] = L"Quorl.TextBackendChanged";

// dwData of the WM_COPYDATA kinds of a forwarded launch that reach the host window (version 2 and
// version 1; a tag batch's kind is app::kTagBatchCopyData, with the batch code). Each is the
// 32-bit number whose bytes, from the most significant down, are the four letters; the upper half
// of the pointer-sized field is zero.
inline constexpr ULONG_PTR CopyDataKind(char a, char b, char c, char d) {
    return static_cast<ULONG_PTR>(static_cast<unsigned char>(a)) << 24 |
           static_cast<ULONG_PTR>(static_cast<unsigned char>(b)) << 16 |
           static_cast<ULONG_PTR>(static_cast<unsigned char>(c)) << 8 |
           static_cast<ULONG_PTR>(static_cast<unsigned char>(d));
}
inline constexpr ULONG_PTR kCopyDataLaunch = CopyDataKind('Q', 'U', 'O', '2');
inline constexpr ULONG_PTR kCopyDataLaunchV1 = CopyDataKind('Q', 'U', 'O', 'R');
// Other programs' senders build these numbers themselves; they never change.
static_assert(kCopyDataLaunch == 0x51554F32u);
static_assert(kCopyDataLaunchV1 == 0x51554F52u);

// True for the offsets that the host window forwards to the front window of the registry (the
// "host" route); WM_HOTKEY is forwarded as well.
inline constexpr bool IsHostRoutedMessage(UINT message) {
    switch (message) {
        case AppMessage::ListingResults:
        case AppMessage::OperationEvents:
        case AppMessage::IndexConnectionState:
        case AppMessage::NetworkPathProbeResult:
        case AppMessage::IndexSearchResults:
        case AppMessage::TagSyncDone:
        case AppMessage::ImportedTagsReady:
        case AppMessage::ShellMenuReady:
        case AppMessage::ShellMenuItemsReady:
        case AppMessage::SettingsTaskDone:
        case AppMessage::ShellRegistryChanged:
        case AppMessage::TrayIconCallback:
        case AppMessage::SearchTabsRefresh:
        case AppMessage::NetworkSearchResults:
        case AppMessage::ContentSearchResults:
        case AppMessage::UpdateCheckDone:
        case AppMessage::RecycleOccupancyReady:
        case AppMessage::DuplicateScanResults:
        case AppMessage::UpdateReady:
        case AppMessage::ChangesViewRefresh:
        case AppMessage::ExplorerTakeoverRequest:
        case AppMessage::ShellVerbCacheLoaded:
        case AppMessage::SearchResultsAppend:
        case AppMessage::NetworkLocationsReady:
        case AppMessage::ShellChangeNotify:
        case AppMessage::DriveUnlockDone:
        case AppMessage::ContextLayoutLoaded:
        case AppMessage::ShareConnectDone:
        case WM_HOTKEY:
            return true;
        default:
            return false;
    }
}

}  // namespace quorl
