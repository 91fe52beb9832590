#pragma once

// The state of the main program in two records.
//
// SharedAppState holds what all windows of the process share: settings, engines, clients of the
// helper processes, caches, the staging tray, the notification-area icon, the instance endpoint,
// the host window and the registry of open windows. One per process.
//
// AppState is the state of one top-level window. The first AppState of the process creates and
// owns the SharedAppState and lives for the whole run; every further window's AppState is built
// against the same record. An AppState carries, for the shared members, references of the same
// names bound at construction, so code written against one window reaches a process-wide service
// as `state.settings` or `state.ops` without knowing that it is shared.
//
// Members are declared in construction order and destroyed in reverse: the window's own members
// first, then, in the first AppState only, the shared record from the host window down to the
// listing cache (see app/window/services.h for what each service stops). Only the UI thread constructs,
// touches and destroys either record.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/settings/app_settings.h"
#include "app/commands/clipboard_bookkeeping.h"
#include "app/commands/omnibar_popup_state.h"
#include "ui/view_model/window_ops/background_tasks.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/panes/window_ops/closed_tabs.h"
#include "app/shell_menus/context_menu_config.h"
#include "app/settings/default_settings.h"
#include "app/panes/window_ops/directory_changes.h"
#include "app/file_tools/duplicate_finder.h"
#include "app/input/edit_state.h"
#include "app/file_tools/file_tools.h"
#include "app/index_clients/window_ops/folder_sizes.h"
#include "app/window/frame_pump.h"
#include "app/search/global_search_hotkey.h"
#include "app/window/host_window.h"
#include "app/window/instance_endpoint.h"
#include "app/window/launch_options.h"
#include "app/window/main_timer.h"
#include "app/window/main_window.h"
#include "app/window/open_routing.h"
#include "app/window/operation_events.h"
#include "app/window/window_session.h"
#include "app/places/places_catalog.h"
#include "app/panes/pointer_state.h"
#include "app/input/file_drop.h"
#include "app/settings/saved_searches.h"
#include "app/settings/search_history.h"
#include "app/window/services.h"
#include "app/packs/settings_controller.h"
#include "app/shell_menus/shell_menu_model.h"
#include "app/shell_menus/shell_menu_session.h"
#include "app/integration/shell_windows.h"
#include "app/panes/window_ops/tab_controller.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/input/tab_strip_drag.h"
#include "app/input/type_ahead_buffer.h"
#include "app/packs/software_update.h"
#include "app/panes/tray.h"
#include "app/commands/tray_destinations.h"
#include "app/window/tray_icon.h"
#include "ui/view_model/tray_cards.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "app/window/window_registry.h"
#include "app/panes/window_tabs.h"
#include "app/window/window_merge.h"
#include "app/window/window_overview.h"
#include "app/window/window_switcher.h"
#include "common/unique_handle.h"
#include "fs/dir_watch_set.h"
#include "fs/listing_cache.h"
#include "fs/work_result_sink.h"
#include "fs/worker_pool.h"
#include "app/index_clients/change_feed_client.h"
#include "app/index_clients/content_search_client.h"
#include "app/index_clients/index_host_connection.h"
#include "app/index_clients/network_index_client.h"
#include "ops/ops_manager.h"
#include "ui/graphics/accent_motion.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/graphics/compositor.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_ops/folder_totals.h"
#include "app/search/global_search_popup.h"
#include "ui/view_model/window_ops/item_details.h"
#include "ui/renderer/main_renderer.h"
#include "ui/popups/operation_window.h"
#include "ui/fluent/painter.h"
#include "ui/quick_preview/quick_preview_window.h"
#include "app/file_tools/tray_compare_job.h"
#include "ui/view_model/window_ops/recycle_occupancy.h"
#include "ui/view_model/settings_page_rows.h"
#include "ui/view_model/scrollbar_reveal.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/view_model/window_ops/tag_discovery.h"
#include "ui/popups/toast.h"

namespace quorl {

// A running asynchronous load of the sidebar model; defined with the sidebar.
struct SidebarRefreshLoad;
struct NetworkLocationLoad;

// The staging tray's content comparison and text probe; defined with them.
struct TrayCompareJob;
struct TrayTextProbe;

// The search-history writer of the process runs from the moment it exists, writing
// "search_history.json" in the data folder, so that a change made during start-up is not lost.
class RunningSearchHistoryWriter : public app::SearchHistoryWriter {
public:
    RunningSearchHistoryWriter() { Start(std::wstring()); }
};

// The shared record's second limit of the listing cache: 24 MiB of listings.
inline constexpr uint64_t kSharedListingCacheLimit = 0x1800000;

// Reachability probes of network paths: the id the next probe takes and the pending probe of
// each path.
struct NetworkProbeTable {
    uint64_t nextId = 1;
    std::unordered_map<std::wstring, uint64_t> pending;
    // The window that the probe in flight reports to; null when none is in flight.
    HWND inFlightWindow = nullptr;
};

// A command that waits for the content-result selection to be resolved; defined with it.
struct PendingContentSelection;

struct AccentColor {
    float r = 0, g = 0, b = 0, a = 0;
};

class SharedAppState {
public:
    // Zero-filled before construction, so that members without an initialiser of their own
    // start as zero.
    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    SharedAppState();
    ~SharedAppState();
    SharedAppState(const SharedAppState&) = delete;
    SharedAppState& operator=(const SharedAppState&) = delete;

    fs::ListingCache listingCache{fs::kSharedListingCacheCapacity, kSharedListingCacheLimit};
    app::WorkerPool workerPool;
    fs::DirWatchSet dirWatches;
    // The sidebar's load cycle, shared with the load that runs on the worker pool; made by the first
    // main timer tick that asks for a load.
    std::shared_ptr<SidebarRefreshLoad> sidebarLoad;
    // The load of the system network locations, made by the first request and shared with the job
    // that runs on the worker pool.
    std::shared_ptr<NetworkLocationLoad> networkLocations;
    // The sidebar entries that all windows share.
    app::SidebarModel sidebar;
    app::Tray tray;
    // The tray group last put on the clipboard, the cut marks and the cut a paste has consumed.
    ClipboardBookkeeping clipboard;
    app::PlacesCatalog places;
    app::ContextMenuConfig contextMenuConfig;
    app::ShellMenuSession shellMenu;
    // Lets a launch that must not save still load the remembered context-menu layouts.
    bool contextLayoutLoadAllowed = false;
    // What the shell menus met so far told about their handlers.
    app::ShellMenuModel shellMenuModel;
    // The context-menu tab a test run asks for ("QUORL_SHOT_CONTEXT_TAB"), read once for the
    // process on first use: 0 to 2, or -1 when it asks for none.
    std::once_flag shotContextTabOnce;
    int32_t shotContextTab = -1;
    app::AppSettings settings;
    app::SearchHistory searchHistory;
    RunningSearchHistoryWriter searchHistoryWriter;
    app::SettingsController settingsController;
    app::UpdateChecker updateChecker;
    app::UpdateInstaller updateInstaller;
    uint64_t nextUpdateCheckTick = 0;
    uint64_t nextPackUpdateCheckTick = 0;
    TrayIcon trayIcon;
    GlobalSearchHotkey searchHotkey;
    std::unique_ptr<ui::GlobalSearchPopup> globalSearch;
    InstanceEndpoint instanceEndpoint;
    index::IndexHostConnection indexClient;
    std::unique_ptr<app::FolderSizes> folderSizes;
    // Raised when the folder-size service reported new sizes and kept raised while the views
    // still wait for some, so that every later tick of any window fills them again.
    bool folderSizesPending = false;
    // Named from the user identity of the process; an identity without a logon SID leaves the
    // name empty, with no agent pipe to open.
    index::NetworkIndexClient networkIndex;
    index::ContentSearchClient contentSearch;
    index::ContentSearchClient duplicateSearch;
    app::DuplicateFinderState duplicates;
    app::SavedSearchStore savedSearches;
    std::unordered_map<uint64_t, uint32_t> searchKeys;
    app::BackgroundTaskTable backgroundTasks;
    std::wstring lastSessionText;
    bool sessionSaved = false;
    // session.json held something at start-up that could not be read; it is set aside before the
    // first write replaces it.
    bool sessionFileUnreadable = false;
    bool restoreUpdateSession = false;
    std::wstring lastSettingsText;
    uint64_t nextSessionSaveTick = 0;
    uint32_t searchRequestCounter = 1;
    NetworkProbeTable networkProbes;
    // The network folder whose probe runs now (empty when none) and the folders waiting for one.
    std::wstring networkProbeInFlight;
    std::deque<std::wstring> networkProbeQueue;
    bool dark = false;
    int32_t themeOverride = 0;
    bool crashLoop = false;
    bool sessionPersistence = false;
    bool testInstance = false;
    // The program runs a built-in self-test ("--selftest"), which may point it at test fixtures.
    bool selfTest = false;
    bool contentIndexObserver = false;
    AccentColor accentColor;
    std::wstring sessionStartPath;
    // Listing results waiting for the UI thread, with the lock that guards them.
    WorkResultQueue listingResults;
    ops::OpsManager ops;
    std::unique_ptr<app::ShellWindowRegistry> shellWindows;
    std::unique_ptr<app::ExplorerWindowTakeover> explorerTakeover;
    ui::PreviewCacheBundle previewCaches;
    WindowRegistry windows;
    bool windowsCreated = false;
    // The recently closed windows, oldest first, at most ten, and the closed tabs, oldest first, at
    // most 25. One counter numbers both: every batch of closed tabs and every closed window takes
    // the next number, so that the newest of either can be told.
    std::deque<app::ClosedWindow> closedWindows;
    std::deque<app::ClosedTab> closed_tabs;
    uint64_t closed_sequence = 0;
    bool closingAll = false;
    // Windows of the restored session not yet opened, and windows kept with the last one closed;
    // written into every saved session until they are opened.
    std::vector<app::WindowSnapshot> pendingSessionWindows;
    // The window a request to open them is posted to, until it is handled, so that activations
    // before then (the system's own among them) post no second one. A window destroyed with the
    // request still queued takes it along, so a live window asks again.
    HWND sessionWindowsRequestedOf = nullptr;
    // The undo history of the last session as raw JSON text, carried unread into every saved
    // session.
    std::wstring sessionUndo;
    // Restored panes on network paths that have not been probed or listed yet: they wait until
    // their layout tab is on screen in a shown window, so that a saved session never makes the
    // program reach a server nobody looks at. Keyed by the panes' serials: a pane made later at the
    // address of one that closed while it waited must not start in its place.
    std::unordered_set<uint64_t> networkPanesWaiting;
    // The default the window-choice offer would make: 0 none, 1 always in a tab, 2 always a new
    // window.
    uint8_t pendingWindowChoice = 0;
    // Where the previous open requests from outside went, and the notice about the last one.
    RoutingState routing;
    HostWindow hostWindow;

    // Listing results and directory changes. The repository root of each folder's last listing
    // that did not fail (an empty root included), read when a pane starts loading the folder.
    std::unordered_map<std::wstring, std::wstring> repositoryRoots;
    // Change batches of the directory watches, filled by the watch threads under the queue's own
    // mutex and drained by the main timer. Shared with the watches' callback, so that a watch that
    // reports while the record is destroyed still reaches a live queue.
    std::shared_ptr<PendingFolderChanges> folderChanges = std::make_shared<PendingFolderChanges>();
    // Modified files whose rows are refreshed once their due tick has passed, so that a burst of
    // writes to one file refreshes its row once.
    std::vector<ChangedName> changedNames;
    // The tick of the last pass over the shown network folders that have no working watch, and
    // the poll schedule of each such folder.
    uint64_t lastFullChangePassTick = 0;
    std::unordered_map<std::wstring, UnwatchedFolderPoll> unwatchedPolls;
    // Window background tasks. The key sets of the tag discovery, shared with the pool tasks that
    // may give keys back, and how those tasks read a file's tag stream.
    std::shared_ptr<TagDiscoverySets> tagDiscovery = std::make_shared<TagDiscoverySets>();
    TagStreamReader tagStreamReader;
    // Whether the staging tray's destination folders exist, probed off the UI thread.
    TrayDestinationProbe trayDestinationProbe;
    // The Recycle Bin occupancy that every window shows, and the re-checks after an operation:
    // when the next one is due (0 none), how many are left, and the item count from before the
    // operation, which an answer must differ from while `recycle_baseline_active` is set.
    RecycleOccupancy recycleOccupancy;
    uint64_t recycle_recheck_due = 0;
    int32_t recycle_rechecks_left = 0;
    uint64_t recycle_baseline_items = 0;
    bool recycle_baseline_active = false;

    // Declared last so that it is destroyed first: its thread is joined before the watch set it
    // works on goes.
    VisibleWatchSync watchSync{dirWatches};
};

class AppState {
public:
    // The first AppState of the process, with a new shared record that it owns.
    AppState();
    // A further window's state, built against the existing shared record.
    explicit AppState(SharedAppState& shared_state);
    ~AppState() = default;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
    AppState(AppState&&) = delete;
    AppState& operator=(AppState&&) = delete;

    // Applies the selection rules of a click on row `row` of the active tab without a pointer: no
    // capture, no slow click, the deferred row cleared first.
    void ClickRow(int32_t row, bool ctrl, bool shift);

    // Applies and saves a theme mode (0 the system, 1 light, 2 dark; others are clamped into that
    // range) and shows it at once in the window's colours, backdrop and edit boxes.
    void SetThemeMode(int32_t mode);

    // Takes the changed groups of settings again (the bits of app/commands/settings_change.h), in
    // a fixed order, and repaints.
    void ApplySettingsChange(uint32_t groups);

private:
    AppState(std::unique_ptr<SharedAppState> owned, SharedAppState* other);

public:
    // Non-null in the first AppState only.
    std::unique_ptr<SharedAppState> ownedShared;
    SharedAppState& shared;

    fs::ListingCache& listingCache;
    app::WorkerPool& workerPool;
    fs::DirWatchSet& dirWatches;
    std::shared_ptr<SidebarRefreshLoad>& sidebarLoad;
    app::Tray& tray;
    app::PlacesCatalog& places;
    app::ContextMenuConfig& contextMenuConfig;
    app::ShellMenuSession& shellMenu;
    app::AppSettings& settings;
    app::SearchHistory& searchHistory;
    RunningSearchHistoryWriter& searchHistoryWriter;
    app::SettingsController& settingsController;
    app::UpdateChecker& updateChecker;
    app::UpdateInstaller& updateInstaller;
    uint64_t& nextUpdateCheckTick;
    TrayIcon& trayIcon;
    GlobalSearchHotkey& searchHotkey;
    std::unique_ptr<ui::GlobalSearchPopup>& globalSearch;
    InstanceEndpoint& instanceEndpoint;
    index::IndexHostConnection& indexClient;
    std::unique_ptr<app::FolderSizes>& folderSizes;
    bool& folderSizesPending;
    index::NetworkIndexClient& networkIndex;
    index::ContentSearchClient& contentSearch;
    index::ContentSearchClient& duplicateSearch;
    app::DuplicateFinderState& duplicates;
    app::SavedSearchStore& savedSearches;
    std::unordered_map<uint64_t, uint32_t>& searchKeys;
    app::BackgroundTaskTable& backgroundTasks;
    std::wstring& lastSessionText;
    bool& sessionSaved;
    bool& restoreUpdateSession;
    std::wstring& lastSettingsText;
    uint64_t& nextSessionSaveTick;
    uint32_t& searchRequestCounter;
    NetworkProbeTable& networkProbes;
    std::wstring& networkProbeInFlight;
    std::deque<std::wstring>& networkProbeQueue;
    bool& dark;
    int32_t& themeOverride;
    bool& crashLoop;
    bool& sessionPersistence;
    bool& testInstance;
    bool& contentIndexObserver;
    AccentColor& accentColor;
    std::wstring& sessionStartPath;
    WorkResultQueue& listingResults;
    ops::OpsManager& ops;
    std::unique_ptr<app::ShellWindowRegistry>& shellWindows;
    std::unique_ptr<app::ExplorerWindowTakeover>& explorerTakeover;

    HWND hwnd = nullptr;
    ui::Compositor compositor;
    ui::MainRenderer renderer;
    FramePump framePump;
    ui::QuickPreviewWindow quickPreview;
    int32_t quickPreviewRow = -1;
    // What the preview commands drive: the window above, or a stand-in put there by a test.
    ui::QuickPreviewSurface* quickPreviewSurface = &quickPreview;
    // The path of the item the preview was last opened for.
    std::wstring quickPreviewPath;
    // What was typed to select a row by name, and the Tab and location it was typed in.
    TypeAheadBuffer typeAhead;
    const app::Tab* typeAheadTab = nullptr;
    std::wstring typeAheadLocation;
    // The caret item the quick preview is to follow and when (GetTickCount64; 0 for none).
    std::wstring quickPreviewFollowPath;
    uint64_t quickPreviewFollowDeadline = 0;
    // The advanced search window's count request while it is open: the request id (0 none) and
    // the window the count goes to.
    uint32_t advancedSearchCountId = 0;
    HWND advancedSearchCountWindow = nullptr;
    app::WindowTabs tabs;
    app::Pane* activePane = nullptr;
    app::Pane* secondPane = nullptr;
    int32_t sidebarCollapsed = 0;
    int32_t sidebarHidden = 0;
    // The peek of the collapsed sidebar (app/panes/window_ops/sidebar_peek.h): GetTickCount64 at which the pointer came
    // to rest on the rail, 0 while no peek is pending.
    uint64_t sidebarPeekHoverTick = 0;
    std::vector<int32_t> sidebarOrder = app::DefaultSidebarOrder();
    // The window's place items by sidebar section, whose existence the main timer follows, and the
    // tick of its last look.
    std::vector<app::PlaceSection> placeSections;
    uint64_t placeExistenceTick = 0;
    int32_t quickAccessHidden = 0;
    bool starredExpanded = true;
    bool closedToTray = false;
    bool secondaryWindow = false;
    // What a further window opens when it is created; taken at its WM_CREATE.
    std::unique_ptr<NewWindowRequest> pendingOpen;
    // The first window's tab strip from the saved session, restored at its WM_CREATE.
    std::vector<app::LayoutTabSnapshot> pendingLayoutTabs;
    std::vector<app::GroupSessionSnapshot> pendingTabGroups;
    int32_t pendingActiveTab = 0;
    AppState* tabOriginWindow = nullptr;
    uint64_t tabOriginIndex = 0;
    // The window's identity: its own name (empty for the automatic one), its palette index (-1 while
    // none is assigned) and the badge set on its taskbar button (null when none).
    std::wstring windowName;
    int32_t windowColor = -1;
    common::UniqueIcon overlayIcon;
    uint32_t tickTimerPeriod = 16;
    uint64_t tickBoostUntil = 0;
    // Animations and checks of the main timer's tick.
    DetailsPanelMotion detailsPanelMotion;
    // Keyed by the panes of the active layout tab; entries of panes no longer shown are dropped.
    std::unordered_map<const app::Pane*, PaneHighlight> paneHighlights;
    PanelOffsetMotion panelOffset;
    TrayExistence trayExistence;
    // The staging tray's card stack (ui/view_model/tray_cards.h): the motion of every card shown or still
    // leaving, the throw burst and the throw marks of cards about to leave, the front card's drag,
    // the card the Previous button just brought forward, the drop and hover glows, the last tick,
    // the rotation (the front card's position in the card order, taken modulo the item count by
    // every reader: TrayFrontIndex), the item count the last tick saw, whether dragged files are
    // over the block, and whether the last tick still moved something.
    TrayMotionMap tray_motion;
    std::vector<TrayParticle> tray_particles;
    TrayLeaveMarks tray_leave_marks;
    TrayCardDrag tray_drag;
    std::wstring tray_brought_back_path;
    float tray_drop_highlight = 0.0f;
    float tray_hover_amount = 0.0f;
    uint64_t tray_last_tick = 0;
    int32_t tray_rotation = 0;
    int64_t tray_previous_count = 0;
    bool tray_drop_over = false;
    // Files dragged over the toolbar: whether the toolbar takes part in the drag, the dragged paths,
    // the one program that could be pinned (empty for none), the hint shown and the client point it
    // belongs to, the application button under the pointer (-1 none), whether Shift forces the drop
    // past the type filter, and whether the pin area is hovered.
    bool toolbarDragActive = false;
    std::vector<std::wstring> toolbarDragPaths;
    std::wstring toolbarPinCandidate;
    std::wstring toolbarDropHint;
    int32_t toolbarDropHintX = 0;
    int32_t toolbarDropHintY = 0;
    int32_t toolbarDropApp = -1;
    bool toolbarDropForce = false;
    bool toolbarPinHover = false;
    bool tray_moving = false;
    float dpiScale = 1.0f;
    bool materialApplied = false;
    // The animation springs of the window.
    ui::MotionState motion;
    std::unique_ptr<ui::OperationWindow> operationWindow;
    // File operations: the status change counter the window saw last, and the locations that
    // reload when the operation they wait for reports its result.
    uint64_t lastOperationChange = 0;
    // What the window presented of the file operations: the newest task seen running, the task
    // whose outcome was shown or dismissed, the last conflict question and "File in use" task asked,
    // whether the user opened the progress window by hand, and when a finished status was first seen
    // with the window open (app/commands/operation_results.h).
    struct OperationResultState {
        uint64_t lastTask = 0;
        uint64_t handledTask = 0;
        uint64_t lastPromptId = 0;
        uint64_t inUseTask = 0;
        bool pinned = false;
        // Nanoseconds of the monotonic clock; 0 = not yet.
        int64_t finishedSince = 0;
    };
    OperationResultState operationResult;
    std::vector<OperationWait> operationWaits;
    // A drag of the sidebar's right edge runs; the window holds the mouse capture meanwhile.
    bool sidebarDragging = false;
    std::unique_ptr<ui::FluentMenu> popupMenu;
    // The menus of the tab strip; empty until WM_CREATE connects it to the window.
    app::TabController tabController;
    // The staging tray's compare card: whether the user opened it, the metadata of its two files,
    // the last content comparison (set by the compare command) and the last text probe.
    bool tray_compare_open = false;
    std::unique_ptr<app::TrayCompareMetadata> tray_compare_metadata;
    std::shared_ptr<TrayCompareJob> tray_compare_job;
    // Declared after the comparison it stops, so that it goes first.
    TrayCompareCancelOnExit tray_compare_cancel{tray_compare_job};
    std::shared_ptr<TrayTextProbe> tray_text_probe;
    std::unique_ptr<diff::TextDiffWindow> textDiff;
    bool detailsPanel = false;
    float detailsPanelWidth = app::kDefaultDetailsPanelWidth;
    bool detailsPreviewOnly = false;
    bool detailsPreview = true;
    // A press on the details pane's preview holds the mouse until it ends as a click or a pan.
    bool detailsPreviewPress = false;
    // Bit k set: the details panel's section k is collapsed.
    int32_t detailsCollapsedSections = 0;
    FolderTotalsState folderTotals;
    // The window's own client of the change feed, with the state of its recent-changes views and
    // change badges: its request ids, badges and change card are this window's alone.
    index::ChangeFeedClient changeFeed;
    // The folder whose size a click on its size cell asked for, with the GetMessageTime of the
    // click, for the size cell's feedback.
    std::wstring folderSizeClickPath;
    LONG folderSizeClickTime = 0;

    // Start-up values of the command line (the first window's; empty for further windows).
    LaunchOptions launch;
    FrameStats frameStats;
    // A shot run's request for the picture of the next frame, which the frame encodes between its
    // EndDraw and its Present.
    struct ShotCapture {
        bool requested = false;
        // The encoded PNG; empty when the frame drew nothing or the encoding failed.
        std::vector<uint8_t> png;
    } shotCapture;
    HoverStore hover;
    // The row path whose shell menu a hover asked for last.
    std::wstring lastPrefetchedPath;
    bool maximized = false;
    bool highContrastForced = false;
    // The font and brush of the window's inline edit controls.
    InlineEditResources editResources;
    // GetTickCount64 of the last input to the window (0 before any), and the last input before the
    // current run of inputs closer than 1500 ms to each other (0 when none).
    uint64_t lastInputTick = 0;
    uint64_t inputRunStart = 0;
    ui::Toast toast;
    // The window overview and the window switcher drawn over this window, and the merges into
    // this window that its undo toast can take back.
    WindowOverview overview{renderer};
    WindowSwitcher switcher{renderer};
    std::vector<WindowMergeRecord> mergeUndoRecords;
    // Interaction tips: the tip shown now and the one waiting for its 700 ms (-1 none), when each
    // began, and whether this window has shown a tip.
    int32_t tip_kind = -1;
    int32_t tip_candidate = -1;
    uint64_t tip_candidate_since = 0;
    uint64_t tip_shown_at = 0;
    bool tip_shown_once = false;

    // Tab and pane commands. The layout tab flashed to show the user where an opened path already
    // is, with the GetTickCount64 value at which the flash began; the pointer is only compared,
    // and closing the tab clears it.
    app::LayoutTab* flashedTab = nullptr;
    uint64_t flashTick = 0;
    // The active pane's smooth scroll.
    SmoothScroll smoothScroll;
    // The pane position of the active layout tab that a press went down on; -1 for none.
    int32_t pressedPaneSlot = -1;
    // The window's text edits: the omnibar, the filter box, the inline rename of a row and the
    // rename of a sidebar tag.
    OmnibarState omnibar;
    FilterEditState filterEdit;
    RenameEditState rename;
    TagRenameEditState tagRename;
    // The omnibar's popup: its typed text and its live name-search results.
    OmnibarPopupState omnibarPopup;

    // The records of a left-button press and what it became.
    PointerState pointer;
    // The tab strip press and drag beyond the flags of `pointer.parts`, and the strip's slides.
    TabStripDrag tabStrip;
    // Drags between windows (app/panes/window_ops/tab_drag_state.h), as this window shows them: the insertion marker
    // of its strip (-1 none); the preview over its panes (shown, whether the drop would be a new tab,
    // the rectangles in client pixels); and the hint card of a one-tab drag with its note.
    int32_t drop_insert_index = -1;
    bool drop_on_panes = false;
    bool drop_as_new_tab = false;
    std::vector<app::LayoutRect> drop_preview;
    DragHint drag_hint;
    std::wstring drag_hint_note;
    // A press on a pane header of a split layout that may tear the pane off: whether it is armed, the
    // pane pressed (owned by its layout tab) and the press point in client pixels.
    bool pane_drag_armed = false;
    app::Pane* pane_drag_pane = nullptr;
    POINT pane_drag_press{};
    // The wheel turned over the staging tray's card stack and not yet spent on whole notches, in
    // units of WHEEL_DELTA.
    int32_t tray_wheel_remainder = 0;
    // The pane, row and flag of the current drop target (-1 none); the flag marks a row that would
    // open the dropped files with its program. The rest of the drop-target state and the springs.
    int32_t dropTargetPane = -1;
    int32_t dropTargetRow = -1;
    bool dropTargetFlag = false;
    FileDropState fileDrop;
    // A drag of items out of this window runs, and its items come from the staging tray.
    bool dragOutActive = false;
    bool dragOutFromTray = false;
    // The column view's drags: a column divider of pane `column_drag_pane` (index among the shown
    // panes, -1 none) and column `column_drag_column`, started at client x `column_drag_start_x`
    // with the column `column_drag_start_width` DIP wide; or the scroll thumb of the pane's ancestor
    // strip, started at strip scroll `column_thumb_start_scroll` (DIP), moving the strip by
    // `column_thumb_scroll_per_pixel` scroll pixels per pixel up to `column_thumb_max_scroll` DIP.
    // `last_column_click_tick` is the tick count of the last click on a column entry, 0 for none;
    // `last_column_click_time` the message time of that click, which a double click compares with
    // its own (the system timed the two presses by their message times, not by when they were
    // handled).
    bool column_divider_drag = false;
    int32_t column_drag_pane = -1;
    int32_t column_drag_column = -1;
    int32_t column_drag_start_x = 0;
    float column_drag_start_width = 0.0f;
    uint64_t last_column_click_tick = 0;
    int32_t last_column_click_time = 0;
    bool column_thumb_drag = false;
    float column_thumb_start_scroll = 0.0f;
    float column_thumb_scroll_per_pixel = 0.0f;
    float column_thumb_max_scroll = 0.0f;
    // The split nodes of the active layout tab in the order of the last frame's dividers, so that a
    // drag of divider k changes node k. Not owned; rebuilt with every frame.
    std::vector<app::PaneLayoutNode*> dividerNodes;

    // Opening and transferring the selection. The process's clipboard bookkeeping (shared) and in
    // it the paths marked as cut, drawn dimmed in every window until a move takes them; the layout
    // tab that background tabs were last opened from, by its serial (0 none), and how many were
    // opened from it, so that they line up in the order they were opened; and the command waiting
    // for its content-result rows.
    ClipboardBookkeeping& clipboard;
    std::vector<std::wstring>& cutPaths;
    uint64_t backgroundTabOrigin = 0;
    uint64_t backgroundTabCount = 0;
    std::shared_ptr<PendingContentSelection> pendingContentSelection;

    // Navigation: the shared repository-root map, and the places-catalog revision from which this
    // window last published the tag catalog snapshot (0 before it published one).
    std::unordered_map<std::wstring, std::wstring>& repositoryRoots;
    uint64_t publishedTagRevision = 0;

    // Virtual locations. Loads of "quorl:" locations and workspace opens that are running (a
    // workspace open reached inside one is put off), the workspace whose open was put off (-1
    // none), and the Recycle Bin occupancy that the Recycle Bin pane's banner shows (shared).
    int32_t virtualLocationNesting = 0;
    int32_t deferredWorkspace = -1;
    RecycleOccupancy& recycleOccupancy;

    // Window background tasks. The path the details panel wants details of (empty when none) and
    // whether `itemDetails` holds the worker's answer for it.
    std::wstring detailsPath;
    bool detailsReady = false;
    ItemDetails itemDetails;

    // Settings pages. The expanded collapsible sections (bit 0 the general page's "More options",
    // bit 2 the packs page's supported formats) and the expanded item of the about page (-1 none);
    // the duplicate group rows built from the finder's groups; the local drives the duplicate
    // finder offers, as the last listing delivered them, with whether a listing runs and when the
    // last one started (GetTickCount64, 0 never).
    uint32_t expandedSections = 7;
    int32_t aboutExpandedItem = -1;
    DuplicateGroupCache duplicateGroupCache;
    std::vector<index::VolumeInfo> duplicateDrives;
    bool duplicateDrivesLoading = false;
    uint64_t duplicateDrivesStarted = 0;

    // Written back by every frame record: the sidebar scroll offset clamped to what can scroll; the
    // details panel's scroll offset (DIP), reset when another item becomes the single selection;
    // whether the item it shows is starred, and that item's last-modified time.
    float sidebarScroll = 0.0f;
    // The sidebar scroll bar's reveal, and the scroll offset its last timer step saw.
    ui::ScrollbarReveal sidebarScrollReveal;
    float sidebarScrollSeen = 0.0f;
    float detailsScroll = 0.0f;
    bool detailsStarred = false;
    uint64_t detailsModified = 0;
};

}  // namespace quorl
