#include "app/window/main_window.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

#include "app/commands/advanced_search_command.h"
#include "app/commands/omnibar_command.h"
#include "app/commands/settings_change.h"
#include "app/shell_menus/client_link.h"
#include "app/shell_menus/context_menu_file.h"
#include "app/places/window_ops/network_locations.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/input/details_preview_input.h"
#include "app/input/file_drop.h"
#include "app/window/app_messages.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/places/window_ops/tag_sync_report.h"
#include "app/window/app_state.h"
#include "ui/preview/window_ops/hover_card.h"
#include "app/window/main_timer.h"
#include "app/window/launch_path.h"
#include "app/input/key_input.h"
#include "app/commands/drive_commands.h"
#include "app/commands/settings_completion.h"
#include "app/commands/folder_grouping.h"
#include "app/commands/tray_item_facts.h"
#include "app/commands/menu_commands.h"
#include "app/commands/shell_menu_messages.h"
#include "app/commands/shell_verb_loaders.h"
#include "app/commands/new_menu.h"
#include "app/commands/operation_prompts.h"
#include "app/commands/operation_results.h"
#include "app/commands/queued_preview_commands.h"
#include "app/commands/quick_preview_commands.h"
#include "ui/view_model/window_ops/saved_search_sidebar.h"
#include "app/input/marquee.h"
#include "app/input/hover_refresh.h"
#include "app/input/inline_edits.h"
#include "app/input/pane_edits.h"
#include "app/input/search_history_popup.h"
#include "app/input/pane_hover.h"
#include "app/input/pane_input.h"
#include "app/input/pane_scroll.h"
#include "app/input/type_to_select.h"
#include "ui/view_model/window_ops/popup_list_input.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/bitlocker_unlock.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/panes/window_ops/closed_tabs.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "ui/view_model/window_ops/open_path.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/window/open_routing.h"
#include "app/window/operation_events.h"
#include "app/window/sidebar_splitter.h"
#include "app/window/window_cursor.h"
#include "app/window/session_startup.h"
#include "app/places/share_connect.h"
#include "app/window/system_change.h"
#include "app/window/tab_controller_setup.h"
#include "app/window/tray_icon.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/data_folder.h"
#include "common/owned_payload.h"
#include "fs/network_path_probe.h"
#include "app/settings/settings_store.h"
#include "app/commands/theme_colours.h"
#include "ui/graphics/window_dpi.h"
#include "app/window/window_identity.h"
#include "app/window/window_move_merge.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "ui/view_model/own_menu_commands.h"
#include "app/window/window_registry.h"
#include "app/window/window_session.h"
#include "common/path_text.h"
#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "fs/sort_listing.h"
#include "fs/work_result_sink.h"
#include "common/modal_loops.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/window_material.h"
#include "app/places/shell_tag_server.h"

namespace quorl {

namespace {

constexpr uint32_t kInfo = 0;

AppState* StateOf(HWND window) { return reinterpret_cast<AppState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }


// The messages after which the housekeeping timer runs at 16 ms for a second.
bool IsActivityMessage(UINT message) {
    switch (message) {
        case WM_SIZE:
        case WM_ACTIVATE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_PAINT:
        case WM_CAPTURECHANGED:
        case WM_NCMOUSELEAVE:
        case WM_MOUSELEAVE:
        case WM_DPICHANGED:
            return true;
        default:
            break;
    }
    return (message >= 0x00A0 && message <= 0x00AD) || (message >= 0x0100 && message <= 0x0109) ||
           (message >= 0x0200 && message <= 0x020E);
}

// The owner of the process-wide services: the host window when one exists, else this window.
HWND ServicesOwner(const AppState& state, HWND window) {
    return state.shared.hostWindow.hwnd != nullptr ? state.shared.hostWindow.hwnd : window;
}

// Whether the search history reads and writes its file in this run: not in a screenshot of the
// window, a menu or the colour picker, not in the colour-dialog run and not in a test instance.
bool SearchHistoryPersists(const LaunchOptions& launch, bool test_instance) {
    return !(launch.shot || launch.menuShot || launch.colorPickShot || launch.colorDialog || test_instance);
}

// The operations manager: the first window gives it its journal and starts it; later windows find
// it running, so their calls change nothing but the window that shows its progress and prompts.
void StartOperations(AppState& state, HWND window) {
    // Screenshot and test runs keep no journal, as they keep no search history.
    const bool journaled = SearchHistoryPersists(state.launch, state.testInstance);
    if (journaled) {
        const std::wstring data = app::GetUserDataDirectory();
        if (!data.empty()) state.ops.SetJournalPath(data + L"\\operations.json");
    }
    state.ops.verifyCopies = state.settings.verify_copies;
    // The progress stays with the window that shows it; activation moves it to another window.
    const HWND shower = state.ops.ownerWindow.load();
    if (shower == nullptr || !IsWindow(shower)) state.ops.ownerWindow = window;
    // A test run may force copies, moves and deletes onto the road through the elevated helper,
    // which the account the tests run under (an administrator, whom no folder refuses) never takes.
    if (state.testInstance) {
        wchar_t forced[4] = {};
        if (GetEnvironmentVariableW(L"QUORL_TEST_FORCE_AUTHORIZED", forced, 4) == 1 && forced[0] == L'1') {
            state.ops.SetAccessProbe([](const std::wstring&, DWORD) -> DWORD { return ERROR_ACCESS_DENIED; });
        }
    }
    // The shell host's client is handed over before the worker starts, which installs its callbacks.
    if (!state.ops.RunsFileOperations()) state.ops.SetShellHostLink(app::ShellClientLink());
    // The manager's reports go to the window that shows the progress at the time.
    state.ops.Start([&ops = state.ops] {
        const HWND owner = ops.ownerWindow.load();
        if (owner != nullptr) PostMessageW(owner, AppMessage::OperationEvents, 0, 0);
    });
    if (!journaled) return;
    // The operations a previous run left unfinished run again only when the user says so; the
    // journal is read once, so only the first window asks.
    const auto [entries, activePermanentDelete] = state.ops.LoadedJournalEntries();
    if (entries.empty()) return;
    bool duplicateCleanup = false;
    bool emptiesRecycleBin = false;
    for (const ops::JournalEntry& entry : entries) {
        duplicateCleanup = duplicateCleanup || entry.request.duplicate_cleanup;
        emptiesRecycleBin = emptiesRecycleBin || entry.request.type == ops::OpType::EmptyRecycleBin;
    }
    // Emptying the Recycle Bin cannot tell how far it got and is never run again, like a permanent
    // delete that was under way: the note on deletions of uncertain status covers it too.
    const bool retry = PromptUnfinishedOperations(window, entries.size(), activePermanentDelete || emptiesRecycleBin,
                                                  duplicateCleanup);
    diag::RecordEvent(retry ? "file_operations_unfinished_resumed" : "file_operations_unfinished_discarded",
                      {{"count", static_cast<uint64_t>(entries.size())}}, kInfo);
    if (retry) {
        state.ops.ResumeJournalEntries();
    } else {
        state.ops.DiscardJournalEntries();
    }
}

// The first window reads the settings and applies what the process takes from them before any
// frame is drawn.
void ApplyStartupSettings(AppState& state) {
    LaunchOptions& launch = state.launch;
    if (state.testInstance) {
        // A test instance never writes the user's settings or touches the system's state.
        state.settings.persistent = false;
    }
    // Whether the saved searches could be read is not shown to the user: a damaged file leaves
    // the list as it was; the sidebar's saved-search entries are rebuilt from it.
    state.savedSearches.Load();
    RefreshSavedSearchSidebar(state);
    // The places and tags of every window. A self-test and the screenshot modes read them but never
    // write them back; a test instance, like its session, keeps away from the user's files and
    // starts with the default tags.
    state.places.persist_enabled = state.settings.persistent && WritesSessionFile(state);
    if (state.testInstance) {
        state.places.SeedDefaultTags();
    } else {
        state.places.Load();
    }
    if (!app::LoadAppSettings(state.settings)) {
        diag::RecordEvent("settings_load_failed", {}, diag::kSeverityFailure);
    }
    // The context-menu configuration is the process's and is read once; a run that writes no
    // settings writes none of it either. An unreadable file blocks its own saves for the run.
    state.contextMenuConfig.persist = state.settings.persistent;
    app::LoadContextMenuConfig(state.contextMenuConfig);
    WriteRowButtonsMask(state);
    if (!launch.shot && state.settings.theme_mode >= 0) {
        const int32_t mode = state.settings.theme_mode;
        state.themeOverride = mode == 1 || mode == 2 ? mode : 0;
        state.dark = IsDarkTheme(state.themeOverride);
    }
    // Screenshot and test runs neither show the user's searches nor record their own.
    state.searchHistory.persistent = SearchHistoryPersists(launch, state.testInstance);
    if (state.searchHistory.persistent) state.searchHistory.Load();
    launch.framesShown = launch.framesForced || state.settings.show_status_performance;
    if (launch.shotUpdateAvailable) state.updateChecker.StoreResult({0, true, app::kSampleUpdateVersion});
    if (launch.shot) {
        if (ui::IsUiLanguageSetting(launch.shotLanguage) && launch.shotLanguage != L"system") state.settings.language = launch.shotLanguage;
        wchar_t show_hidden[4] = {};
        if (GetEnvironmentVariableW(L"QUORL_TEST_SHOW_HIDDEN", show_hidden, 4) == 1 && show_hidden[0] == L'1') {
            state.settings.show_hidden_files = true;
            state.settings.show_protected_os_files = true;
        }
    }
    ui::InitUiLanguage(GetModuleHandleW(nullptr), state.settings.language.c_str());
    ui::SetTextScalePercent(state.settings.ui_font_scale);
    ui::ResetFontFallback();
    state.compositor.OnDpiChanged(state.dpiScale);
    if (state.crashLoop) {
        // After repeated crashes the program starts without the effects that need the most of
        // the graphics stack.
        state.settings.window_effect = L"none";
        state.settings.background_image.clear();
    }
}

// Every window takes these settings at creation.
void ApplyWindowSettings(AppState& state) {
    const int32_t sort_mode = state.settings.folder_sort_mode;
    app::SetFolderSortMode(static_cast<uint8_t>(sort_mode == 1 || sort_mode == 2 ? sort_mode : 0));
    ui::SetTextBackend(state.settings.text_render);
    state.compositor.UpdateRenderingParams(nullptr);
    ApplyAccentColor(state, false);
    RefreshWindowBackdrop(state);
}

// The settings, then the scale, the compositor and the notify window, in the order the renderer
// expects them.
void BindRenderer(AppState& state, HWND window) {
    WriteRendererSettings(state);
    state.renderer.SetDpiScale(state.dpiScale);
    state.renderer.AttachCompositor(&state.compositor);
    state.renderer.SetNotifyWindow(window);
}

LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
    auto* state = static_cast<AppState*>(create->lpCreateParams);
    if (state == nullptr) return -1;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    state->hwnd = window;
    RegisterWindow(window, state);
    const bool first = !state->shared.windowsCreated;
    if (first) {
        state->trayIcon.Attach(window, GetModuleHandleW(nullptr), ServicesOwner(*state, window));
        InstallTrayRevealHook(*state);
    }

    state->dpiScale = state->launch.shotScale > 0 ? state->launch.shotScale
                                                   : static_cast<float>(GetWindowDpi(window)) / 96.0f;
    // The settings' accent and window effect are applied once they are read (ApplyWindowSettings);
    // until then the window draws with the default accent and no backdrop.
    state->accentColor = {0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    state->dark = IsDarkTheme(state->themeOverride);

    if (!state->compositor.Init(window)) {
        const std::wstring text = L"Failed to initialize D3D/D2D/DWrite\n\n" + state->compositor.lastError +
                                  L"\n\nLog: %LOCALAPPDATA%\\Quorl\\quorl_graphics.log";
        MessageBoxW(window, text.c_str(), L"Quorl", MB_ICONERROR);
        return -1;
    }
    state->compositor.OnDpiChanged(state->dpiScale);
    BindRenderer(*state, window);
    // The first window creates its quick-preview window here.
    if (first) RegisterAssociationChanges(ServicesOwner(*state, window));
    state->tabs.EnsureTab();
    SyncActiveTab(*state);
    ConnectTabController(*state);

    if (first) {
        ApplyStartupSettings(*state);
    } else {
        state->compositor.OnDpiChanged(state->dpiScale);
    }
    ApplyWindowSettings(*state);

    if (first) {
        // Services block: of the process-wide services only the listing worker pool exists so far;
        // the index, search, settings and file-operation services start here, in that order,
        // before it, once they exist.
        const HWND owner = ServicesOwner(*state, window);
        state->workerPool.Start(WorkResultSink(state->listingResults, nullptr, owner, AppMessage::ListingResults));
        diag::RecordEvent("worker_pool_started", {}, kInfo);
        RequestRecycleOccupancy(*state);
        // The saved network places are known once the settings and places are read.
        ProbeNetworkPlaces(*state);
    }
    // Every new window shows the machine's rows as they are now.
    RequestSidebarRefresh(*state, true);
    // Every window asks; only the first request of the process starts a read.
    RequestNetworkLocations(*state);
    StartOperations(*state, window);
    // Tag streams still waiting in the journal from an earlier run or another window are written.
    QueueTagAds(*state, {});
    RegisterWindowDropTarget(*state, window);
    AddClipboardFormatListener(window);
    StartChangeFeed(*state);
    if (first) {
        OpenFirstWindowStart(*state);
    } else {
        OpenPendingRequest(*state);
    }
    state->sessionPersistence = true;
    // A details panel restored open starts open, without its opening animation. A further window
    // took its panel's state, motion included, from the window that asked for it or from its record.
    if (first) state->detailsPanelMotion.weight = state->detailsPreviewOnly ? 0.0f : 1.0f;
    state->tickTimerPeriod = 16;
    SetTimer(window, kMainTimerId, state->tickTimerPeriod, nullptr);
    state->framePump.Start(window, AppMessage::FrameTick);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    state->shared.windowsCreated = true;
    EnsureOperationWindow(*state);
    // The caches behind the shell entries of the menus load in the background from the start.
    StartShellVerbCacheLoad(*state);
    StartContextLayoutLoad(*state);
    StartShellRegistryWatch(window);
    // Now registered, the window takes a colour, and every window shows whether it has company.
    RefreshWindowIdentities(*state);
    diag::RecordEvent("main_window_created", {}, kInfo);
    return 0;
}

LRESULT OnDestroy(HWND window, AppState* state) {
    const bool last = state == nullptr || IsOnlyRegisteredWindow(window);
    if (state != nullptr) state->framePump.Stop();
    if (last && state != nullptr) {
        // The process-wide services stop in reverse dependency order, the listing worker pool
        // last: pending network probes are forgotten, then the folder sizes, the index and search
        // clients, and the pool.
        state->networkProbes.pending.clear();
        state->networkProbeInFlight.clear();
        state->networkProbes.inFlightWindow = nullptr;
        state->networkProbeQueue.clear();
        if (state->folderSizes) state->folderSizes->Stop();
        state->contentSearch.Shutdown();
        state->duplicateSearch.Shutdown();
        state->networkIndex.Stop();
        state->indexClient.Stop();
        CancelNetworkLocations(*state);
        StopSidebarLoads(*state);
        // A listing can wait on a share; closing waits for the pool within its bound only.
        state->workerPool.StopWithin(diag::kWorkerCloseBoundMs);
        diag::RecordEvent("worker_pool_stopped", {}, kInfo);
    }
    if (state != nullptr) {
        state->changeFeed.Stop();
        DestroyInlineEdits(*state);
        StopFolderTotals(*state);
        RevokeWindowDropTarget(*state, window, last);
        RemoveClipboardFormatListener(window);
        KillTimer(window, kMainTimerId);
    }
    if (!last && state != nullptr) RememberClosingWindow(*state);
    if (last && state != nullptr) {
        SaveOnLastWindowDestroy(*state);
        // The history file is the user's: it is given longer than the workers that only wait.
        state->searchHistoryWriter.StopWithin(diag::kSaveCloseBoundMs);
        state->shared.watchSync.StopWithin(diag::kWorkerCloseBoundMs);
        state->trayIcon.Remove();
        state->ops.StopWithin(diag::kWorkerCloseBoundMs);
        state->instanceEndpoint.Close();
        UnregisterAssociationChanges();
        StopShellRegistryWatch();
    }
    if (state != nullptr) {
        state->renderer.SetNotifyWindow(nullptr);
        state->renderer.AttachCompositor(nullptr);
        if (last) state->shared.previewCaches.Shutdown();
        state->compositor.ReleaseDeviceResources();
        DestroyTaskbarIdentityIcon(*state);
        UnregisterWindow(window);
        state->hwnd = nullptr;
    }
    if (!last) {
        // The windows left lose the badge, chip and named caption when only one remains.
        if (AppState* remaining = state->shared.windows.Front(); remaining != nullptr && remaining != state) {
            RefreshWindowIdentities(*remaining);
        }
        // Probe answers and retries that this window received go to one that remains.
        if (AppState* successor = FrontWindow(); successor != nullptr && successor != state) {
            if (state != nullptr && state->ops.ownerWindow.load() == window) HandOverOperationWindow(*state, *successor);
            HandNetworkProbesOver(*successor, window);
            // The folders only this window showed are no longer watched.
            SyncVisibleWatches(*successor);
        }
        return 0;
    }
    diag::RecordEvent("main_window_destroyed", {}, kInfo);
    // With the last window gone nothing would apply the verb's jobs any more.
    app::shell_tags::StopServer();
    PostQuitMessage(0);
    return 0;
}

// A reachability answer for a network folder. Only the answer of the probe that is pending for the
// path counts; it marks the panes that show the folder offline (or online again) in every window.
// The first answer of a probe, final or early, frees the queue for the next folder, and a final one
// ends the probe.
void OnNetworkPathProbeResult(AppState& state, const fs::NetworkPathProbeResult& result) {
    const auto pending = state.networkProbes.pending.find(result.path);
    if (pending == state.networkProbes.pending.end() || pending->second != result.token) return;
    const bool unreachable = result.state == fs::kProbeUnreachable;
    BroadcastNetworkPathState(state, result.path, unreachable);
    // The sidebar marks a saved network place that stopped or started answering.
    const int32_t place = state.places.FindNetworkPlace(result.path);
    if (place >= 0) {
        const uint32_t before = state.places.network_places[static_cast<size_t>(place)].probe_state;
        state.places.SetNetworkPlaceStatus(result.path, result.state, result.duration_ms);
        const uint32_t after = state.places.network_places[static_cast<size_t>(place)].probe_state;
        if (after != before && state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    }
    if (result.final) state.networkProbes.pending.erase(pending);
    if (state.networkProbeInFlight == result.path) {
        state.networkProbeInFlight.clear();
        state.networkProbes.inFlightWindow = nullptr;
        RunNextNetworkPathProbe(state);
    }
}

LRESULT OnFrameTick(HWND window, AppState& state) {
    state.framePump.tickPending.store(false, std::memory_order_release);
    if (!IsVisibleAndNotMinimized(window)) {
        state.framePump.awake.store(false);
        return 0;
    }
    // The pointer's motions step before the frame that shows them.
    if (state.smoothScroll.active) StepSmoothScroll(state, SystemCursorServices());
    StepMarqueeAutoScroll(state);
    StepScrollbarStrip(state);
    const bool filter_boxes_moving = StepFilterBoxes(state, static_cast<uint64_t>(QpcMilliseconds()));
    // Asked in every tick: it steps the popup list.
    const bool wanted = WindowWantsFrame(state, static_cast<uint64_t>(QpcMilliseconds()));
    if (!wanted && !filter_boxes_moving) {
        state.framePump.awake.store(false);
        return 0;
    }
    // Input waiting in the queue is handled before the next frame is drawn.
    if (HIWORD(GetQueueStatus(QS_INPUT)) != 0) {
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return 0;
}

LRESULT OnGetMinMaxInfo(HWND window, AppState* state, MINMAXINFO* info) {
    const float scale = state != nullptr ? state->dpiScale : 1.0f;
    info->ptMinTrackSize.x = static_cast<LONG>(kMinTrackWidth * scale);
    info->ptMinTrackSize.y = static_cast<LONG>(kMinTrackHeight * scale);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        const RECT& full = monitor.rcMonitor;
        info->ptMaxPosition.x = work.left - full.left;
        info->ptMaxPosition.y = work.top - full.top;
        info->ptMaxSize.x = work.right - work.left;
        info->ptMaxSize.y = work.bottom - work.top;
        info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
        info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
    }
    return 0;
}

}  // namespace

void WriteRendererSettings(AppState& state) {
    ui::MainRenderer& renderer = state.renderer;
    const app::AppSettings& settings = state.settings;
    renderer.SetVerticalTabs(settings.vertical_tabs);
    // The date samples and the shown columns may have changed with the settings.
    WriteListDisplaySettings(state);
    renderer.SetTrayIconSize(settings.tray_icon_size);
    renderer.SetSidebarWidth(static_cast<float>(settings.sidebar_width));
    renderer.SetSidebarCollapsed(settings.sidebar_collapsed, false);
    renderer.SetRowHeightSetting(settings.row_height, settings.ui_font_scale);
    renderer.detailsPaneShown = state.detailsPanel;
    renderer.SetDetailsPaneWidthSetting(state.detailsPanelWidth);
}

void WriteRowButtonsMask(AppState& state) {
    state.renderer.nameRowButtons =
        app::RowButtonsMask(state.contextMenuConfig.hiddenOwnCommands, state.contextMenuConfig.ownOrders[2]) & 0x1FF;
}

FirstWindowStart ChooseFirstWindowStart(const LaunchOptions& launch, const app::AppSettings& settings,
                                        bool restore_forced) {
    FirstWindowStart start;
    if (launch.shot) {
        start.path = IsThisPcAlias(launch.startPath) ? std::wstring() : launch.startPath;
        return start;
    }
    const bool start_over = settings.startup_open == 1 && !restore_forced;
    start.path = L"C:\\";
    if (!launch.launchPath.empty()) {
        // The launch path keeps a This PC alias as it was given; it stands for This PC itself.
        start.path = IsThisPcAlias(launch.launchPath) ? std::wstring() : launch.launchPath;
        start.mode = 1;
    } else if (!launch.startPath.empty()) {
        const std::wstring stripped = StripQuotes(launch.startPath);
        start.path = IsThisPcAlias(stripped) ? std::wstring() : stripped;
    } else if (start_over) {
        start.path = settings.home_folder;
    }
    return start;
}

UINT TitleBandHitCode(ui::ElementId element) {
    switch (element) {
        case ui::ElementId::Minimize:
            return HTMINBUTTON;
        case ui::ElementId::MaximizeRestore:
            return HTMAXBUTTON;
        case ui::ElementId::CloseWindow:
            return HTCLOSE;
        case ui::ElementId::None:
            return HTCAPTION;
        default:
            return HTCLIENT;
    }
}

LRESULT MainWindowHitTest(AppState* state, HWND window, int x, int y) {
    RECT rect{};
    GetWindowRect(window, &rect);
    if (!IsZoomed(window)) {
        const unsigned dpi = GetWindowDpi(window);
        const int padded = ScaledSystemMetric(SM_CXPADDEDBORDER, dpi);
        const int band = padded + ScaledSystemMetric(SM_CXFRAME, dpi);
        const int vband = padded + ScaledSystemMetric(SM_CYFRAME, dpi);
        const UINT edge = ui::ResizeEdgeHit(rect, POINT{x, y}, band, vband);
        if (edge != HTNOWHERE) return edge;
    }
    if (state != nullptr) {
        POINT client{x, y};
        ScreenToClient(window, &client);
        // Below the title band everything is client area, which the window's own hit test sorts out
        // on the mouse messages; only the title band needs the frame's answer here.
        if (client.y >= 0 && static_cast<float>(client.y) < state->renderer.titleBarHeight) {
            return TitleBandHitCode(HitTestClientPoint(*state, client.x, client.y).element);
        }
    }
    return DefWindowProcW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
}

ATOM RegisterMainWindowClass(HINSTANCE instance, HICON large_icon, HICON small_icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = WndProcImpl;
    wc.hInstance = instance;
    wc.hIcon = large_icon;
    wc.hIconSm = small_icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&wc);
}

LRESULT CALLBACK WndProcImpl(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AppState* state = StateOf(window);
    static const UINT prepare_update_shutdown = RegisterWindowMessageW(L"Quorl.PrepareUpdateShutdown.v1");
    if (state != nullptr && message != 0 && message == prepare_update_shutdown) return CloseForUpdate(*state);
    if (state != nullptr && message != 0 && message == TaskbarButtonCreatedMessage()) {
        // The button exists now (or again, after the shell restarted): it takes the badge.
        UpdateTaskbarIdentityIcon(*state);
        return 0;
    }
    if (state != nullptr && IsActivityMessage(message)) {
        state->tickBoostUntil = GetTickCount64() + 1000;
        ScheduleTickTimer(*state, window, IsVisibleAndNotMinimized(window));
    }
    // The toast sees every message first, then the hover card, the window switcher, the window
    // overview and the open popup list.
    if (state != nullptr && state->toast.HandleMouse(window, message, wParam, lParam)) return 0;
    if (state != nullptr && HandleHoverCardMessage(window, message, wParam, lParam)) return 0;
    if (state != nullptr && WindowSwitcher::HandleMessage(*state, window, message, wParam, lParam)) return 0;
    if (LRESULT answer = 0;
        state != nullptr && WindowOverview::HandleMessage(*state, window, message, wParam, lParam, &answer)) {
        return answer;
    }
    if (state != nullptr && HandlePopupListKey(*state, window, message, wParam, lParam)) return 0;
    if (state != nullptr && HandleDetailsPreviewMouse(*state, window, message, wParam, lParam)) return 0;

    switch (message) {
        case WM_CREATE:
            return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        case WM_DESTROY:
            return OnDestroy(window, state);
        case WM_NCDESTROY:
            // Results still queued for the window are freed here, or they would stay in the
            // payload table for good. The first window's state belongs to start-up.
            DiscardOwnedPayloads(window);
            // A further window's state is deleted later, never inside its own window procedure.
            if (state != nullptr && RetireWindowState(*state)) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        case WM_NCCALCSIZE:
            if (wParam != 0 && IsZoomed(window)) {
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
                MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
                if (GetMonitorInfoW(MonitorFromRect(&params->rgrc[0], MONITOR_DEFAULTTONEAREST), &monitor)) {
                    params->rgrc[0] = monitor.rcWork;
                }
            }
            return 0;
        case WM_NCACTIVATE:
            return DefWindowProcW(window, message, wParam, -1);
        case WM_NCHITTEST:
            return MainWindowHitTest(state, window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        case WM_NCMOUSEMOVE:
            if (state != nullptr) {
                POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ScreenToClient(window, &client);
                if (ApplyHover(*state, HitTestClientPoint(*state, client.x, client.y), client)) {
                    InvalidateRect(window, nullptr, FALSE);
                }
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof(track);
                track.dwFlags = TME_LEAVE | TME_NONCLIENT;
                track.hwndTrack = window;
                TrackMouseEvent(&track);
            }
            break;
        case WM_NCMOUSELEAVE: {
            if (state == nullptr) break;
            // Leaving the frame clears its hover, unless the pointer went on into the client part,
            // whose move came first.
            POINT point = state->hover.last_point;
            const ui::HitResult client = HitInWindowPart(*state, window, true, &point);
            if (ApplyHover(*state, client, point)) InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_NCLBUTTONDOWN:
            if (state == nullptr) break;
            if (wParam == HTMINBUTTON) {
                ShowWindow(window, SW_MINIMIZE);
                return 0;
            }
            if (wParam == HTMAXBUTTON) {
                ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
                return 0;
            }
            if (wParam == HTCLOSE) {
                HandleCloseRequest(*state);
                return 0;
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            BeginPaint(window, &paint);
            if (state != nullptr) RenderWindowFrame(*state);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            if (state == nullptr) break;
            state->compositor.Resize(LOWORD(lParam), HIWORD(lParam));
            state->maximized = wParam == SIZE_MAXIMIZED;
            if (wParam != SIZE_MINIMIZED && IsWindowVisible(window)) BoostTickTimer(*state, window, true);
            // The edit boxes follow their fields at once, before the next frame is drawn.
            if (state->omnibar.shown) PlaceOmnibarEdit(*state);
            if (state->filterEdit.open && !state->filterEdit.showPending) PlaceFilterEdit(*state);
            if (!state->tagRename.tagId.empty()) PlaceTagRenameEdit(*state);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_MOVE:
            if (state != nullptr) state->compositor.UpdateRenderingParams(nullptr);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_GETMINMAXINFO:
            return OnGetMinMaxInfo(window, state, reinterpret_cast<MINMAXINFO*>(lParam));
        case WM_SHOWWINDOW:
            if (state != nullptr && wParam != 0 && !IsIconic(window)) BoostTickTimer(*state, window, true);
            break;
        case WM_DPICHANGED: {
            if (state == nullptr) break;
            state->dpiScale = static_cast<float>(HIWORD(wParam)) / 96.0f;
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            state->compositor.OnDpiChanged(state->dpiScale);
            state->renderer.SetDpiScale(state->dpiScale);
            RefreshInlineEditFonts(*state);
            PlaceOmnibarEdit(*state);
            PlaceTagRenameEdit(*state);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_ACTIVATE:
            if (state != nullptr && LOWORD(wParam) != 0) {
                MoveWindowToFront(window);
                RequestSessionWindows(*state, window);
                // The progress display follows the window the user works in.
                const HWND owner = state->ops.ownerWindow.load();
                if (owner != window) {
                    if (AppState* shower = FindRegisteredWindow(owner); shower != nullptr && shower != state) {
                        HandOverOperationWindow(*shower, *state);
                    }
                }
            }
            break;
        case WM_SYSCHAR:
            if (wParam == 13) return 0;
            break;
        case WM_CLIPBOARDUPDATE:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_CLOSE:
            if (state == nullptr) break;
            HandleCloseRequest(*state);
            return 0;
        case WM_ACTIVATEAPP:
            if (state == nullptr) break;
            // Leaving the program ends any drag that holds the mouse.
            if (wParam == 0 && GetCapture() == window) ReleaseCapture();
            return 0;
        case WM_CANCELMODE:
            HandleSidebarSplitterMouse(state, window, message, lParam);
            if (state != nullptr && GetCapture() == window) ReleaseCapture();
            break;
        case WM_CAPTURECHANGED:
            if (state == nullptr) break;
            HandleSidebarSplitterMouse(state, window, message, lParam);
            return HandleCaptureChanged(*state, window, message, wParam, lParam);
        case WM_SETCURSOR:
            if (state != nullptr && HandleWindowSetCursor(*state, window, lParam)) return TRUE;
            break;
        case WM_KEYDOWN:
            return HandleKeyDown(state, window, message, wParam, lParam);
        case WM_CHAR:
            if (state != nullptr && TypeToSelect(*state, static_cast<wchar_t>(wParam))) return 0;
            break;
        case WM_SYSKEYDOWN: {
            if (state == nullptr) break;
            // The message says itself whether Alt was down (context bit), also when the key state
            // of the thread has moved on. Of the system keys only these belong to the panes; the
            // rest (Alt+F4, Alt+Space, the menu letters) stay with the default procedure.
            const bool alt = (lParam & (LPARAM{1} << 29)) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0;
            if (alt && wParam == 'D') {
                ShowOmnibar(*state, OmnibarMode::AddressEdit);
                return 0;
            }
            if (wParam == VK_F10 || (alt && (wParam == VK_RETURN || wParam == VK_LEFT || wParam == VK_UP ||
                                             wParam == VK_RIGHT))) {
                return HandleKeyDown(state, window, message, wParam, lParam);
            }
            break;
        }
        // Typed letters go on to the default procedure: type-to-select cannot run
        // (command_availability).
        case WM_MOUSEMOVE:
            if (state == nullptr) break;
            if (HandleSidebarSplitterMouse(state, window, message, lParam)) return 0;
            return HandleMouseMove(*state, window, message, wParam, lParam);
        case WM_LBUTTONDOWN:
            if (state == nullptr) break;
            if (HandleSidebarSplitterMouse(state, window, message, lParam)) return 0;
            return HandleLButtonDown(*state, window, message, wParam, lParam);
        case WM_LBUTTONUP:
            if (state == nullptr) break;
            if (HandleSidebarSplitterMouse(state, window, message, lParam)) return 0;
            return HandleLButtonUp(*state, window, message, wParam, lParam);
        case WM_LBUTTONDBLCLK:
            if (state == nullptr) break;
            return HandleLButtonDoubleClick(*state, window, message, wParam, lParam);
        case WM_RBUTTONDOWN:
            if (state == nullptr) break;
            return HandleRButtonDown(*state, window, message, wParam, lParam);
        case WM_RBUTTONUP:
            if (state == nullptr) break;
            return HandleRButtonUp(*state, window, message, wParam, lParam);
        case WM_MBUTTONUP:
            if (state == nullptr) break;
            return HandleMButtonUp(*state, window, message, wParam, lParam);
        case WM_MOUSEWHEEL:
            if (state == nullptr) break;
            return HandleMouseWheel(*state, window, message, wParam, lParam);
        case WM_MOUSELEAVE:
            if (state == nullptr) break;
            return HandleMouseLeave(*state, window, message, wParam, lParam);
        case WM_CTLCOLOREDIT:
            if (state == nullptr) break;
            return AnswerInlineEditColours(*state, reinterpret_cast<HDC>(wParam));
        case WM_QUERYENDSESSION:
        case WM_ENDSESSION:
        case WM_SETTINGCHANGE:
        case WM_DEVICECHANGE: {
            // Every top-level window receives these broadcasts; the change is applied once for the
            // process. The messages never reach the default procedure.
            LRESULT result = message == WM_QUERYENDSESSION ? TRUE : 0;
            if (state != nullptr) HandleMainWindowSystemMessage(*state, window, message, wParam, lParam, result);
            return result;
        }
        case WM_COMMAND:
            if (state != nullptr && HIWORD(wParam) == EN_CHANGE && lParam != 0) {
                const HWND source = reinterpret_cast<HWND>(lParam);
                if (source == state->filterEdit.edit) {
                    OnFilterEditChanged(*state);
                    return 0;
                }
                if (source == state->omnibar.edit) {
                    UpdateOmnibarSearchScope(*state);
                    return 0;
                }
            }
            if (state != nullptr && wParam == 1001) {
                ReloadActiveTab(*state, 0);
                InvalidateRect(window, nullptr, FALSE);
                return 0;
            }
            break;
        case WM_APPCOMMAND: {
            if (state != nullptr && HandleAppCommand(*state, lParam)) return TRUE;
            break;
        }
        case WM_XBUTTONUP: {
            if (state == nullptr) break;
            // The mouse's back and forward buttons. Handled here, so the default procedure does not
            // send the same move again as WM_APPCOMMAND.
            const WORD button = GET_XBUTTON_WPARAM(wParam);
            if (button == XBUTTON1) GoBack(*state);
            if (button == XBUTTON2) GoForward(*state);
            return TRUE;
        }
        case WM_TIMER:
            if (state != nullptr && HandleMainWindowTimer(*state, window, wParam)) return 0;
            break;
        case AppMessage::ListingResults: {
            if (state == nullptr) return 0;
            const ListingDrain drain = DrainListingResults(*state, GetTickCount64());
            diag::RecordEvent("listing_results_applied",
                              {{"changed", drain.changed ? 1u : 0u},
                               {"operation_rows_selected", drain.operation_rows_selected}},
                              kInfo);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case AppMessage::OperationEvents:
            if (state == nullptr) return 0;
            return HandleOperationEvents(*state);
        case AppMessage::FrameTick:
            if (state == nullptr) return 0;
            return OnFrameTick(window, *state);
        case AppMessage::NetworkPathProbeResult: {
            std::unique_ptr<fs::NetworkPathProbeResult> result =
                TakeOwnedPayload<fs::NetworkPathProbeResult>(message, lParam);
            if (state != nullptr && result) OnNetworkPathProbeResult(*state, *result);
            return 0;
        }
        case AppMessage::OpenPathAttributes: {
            std::unique_ptr<OpenPathAnswer> answer = TakeOwnedPayload<OpenPathAnswer>(message, lParam);
            if (state != nullptr && answer) OnOpenPathAnswer(*state, *answer);
            return 0;
        }
        case AppMessage::GroupingPlanReady: {
            const std::unique_ptr<GroupingPlanAnswer> answer = TakeOwnedPayload<GroupingPlanAnswer>(message, lParam);
            if (state != nullptr && answer) OnGroupingPlanReady(*state, *answer);
            return 0;
        }
        case AppMessage::TrayItemFactsReady: {
            const std::unique_ptr<TrayItemFactsAnswer> answer = TakeOwnedPayload<TrayItemFactsAnswer>(message, lParam);
            if (state != nullptr && answer) OnTrayItemFactsReady(*state, *answer);
            return 0;
        }
        case AppMessage::TemplateProgramFailed: {
            const std::unique_ptr<TemplateProgramFailure> failure =
                TakeOwnedPayload<TemplateProgramFailure>(message, lParam);
            if (state != nullptr && failure) OnTemplateProgramFailed(*state, *failure);
            return 0;
        }
        case AppMessage::TagSyncDone: {
            const std::unique_ptr<app::TagAdsReport> report = TakeOwnedPayload<app::TagAdsReport>(message, lParam);
            if (state != nullptr && report && ApplyTagSyncReport(*state, *report)) {
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        }
        case AppMessage::ImportedTagsReady: {
            const std::unique_ptr<std::vector<DiscoveredTags>> found =
                TakeOwnedPayload<std::vector<DiscoveredTags>>(message, lParam);
            if (state != nullptr && found) ApplyDiscoveredTags(*state, *found);
            return 0;
        }
        case AppMessage::RecycleOccupancyReady: {
            const std::unique_ptr<RecycleOccupancy> answer = TakeOwnedPayload<RecycleOccupancy>(message, lParam);
            if (state != nullptr && answer && ApplyRecycleOccupancy(*state, *answer)) {
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        }
        case AppMessage::ItemDetailsReady: {
            std::unique_ptr<ItemDetails> details = TakeOwnedPayload<ItemDetails>(message, lParam);
            // An answer for a path the details panel no longer shows is dropped.
            if (state != nullptr && details && details->path == state->detailsPath) {
                state->itemDetails = std::move(*details);
                state->detailsReady = true;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        }
        case AppMessage::ShowAddressHistory:
            if (state != nullptr && state->omnibar.searching && state->omnibar.edit != nullptr &&
                GetFocus() == state->omnibar.edit) {
                ShowAddressSearchHistory(*state);
            }
            return 0;
        case AppMessage::ContentSelectionReady:
            if (state != nullptr) CompleteContentSelection(*state);
            return 0;
        case AppMessage::QueuedCommand:
            // lParam is only a key into the preview's own queue; a key it does not hold is ignored.
            if (state != nullptr) RunQueuedPreviewCommandByKey(*state, static_cast<uint64_t>(lParam));
            return 0;
        case AppMessage::QuickPreviewNavigate:
            // wParam carries a signed step; only its sign counts.
            if (state != nullptr) NavigateQuickPreview(*state, static_cast<int32_t>(static_cast<INT_PTR>(wParam)));
            return 0;
        case AppMessage::DriveUnlockDone: {
            std::unique_ptr<BitLockerUnlockResult> result = TakeOwnedPayload<BitLockerUnlockResult>(message, lParam);
            if (state != nullptr && result) ApplyDriveUnlock(*state, *result);
            return 0;
        }
        case AppMessage::DriveActionResult: {
            const std::unique_ptr<DriveActionResult> report = TakeOwnedPayload<DriveActionResult>(message, lParam);
            if (state != nullptr && report) ConfirmDriveDisconnect(*state, *report);
            return 0;
        }
        case AppMessage::NetworkLocationsReady:
            if (state != nullptr) ApplyNetworkLocations(*state);
            return 0;
        case AppMessage::ChangesViewRefresh:
            if (state != nullptr) HandleChangeFeedMessage(*state, static_cast<uint32_t>(wParam), lParam != 0);
            return 0;
        case AppMessage::ShareConnectDone: {
            std::unique_ptr<ShareConnectResult> result = TakeOwnedPayload<ShareConnectResult>(message, lParam);
            if (state != nullptr && result) ApplyShareProbe(*state, *result);
            return 0;
        }
        case AppMessage::IndexSearchResults:
            // Only the one-shot searches answer here yet (the omnibar's and the advanced search
            // window's count), and an answer without a payload found nothing.
            if (state != nullptr) {
                const auto id = static_cast<uint32_t>(wParam);
                if (!PostAdvancedSearchCount(*state, id, 0)) {
                    TakeOmnibarSearchResults(*state, static_cast<int32_t>(id), {}, 0);
                }
            }
            return 0;
        case AppMessage::IndexConnectionState:
        case AppMessage::SearchTabsRefresh:
            // The pure name searches are re-run here when the index connection has just come up,
            // once the connection reports its state.
            if (state != nullptr && ShowsSearchOrSettingsTab(*state)) InvalidateRect(window, nullptr, FALSE);
            return 0;
        case AppMessage::TrayIconCallback: {
            if (state == nullptr) return 0;
            TrayIcon& icon = state->trayIcon;
            if (icon.ownerWindow != nullptr && icon.ownerWindow != window) {
                icon.SetOwnerWindow(window);
                InstallTrayRevealHook(*state);
            }
            if (icon.HandleCallback(lParam) == kTrayCallbackExit) ExitAllWindows(*state);
            return 0;
        }
        case AppMessage::OpenInNewWindow:
            if (state != nullptr) OpenActiveLocationInNewWindow(*state);
            return 0;
        case AppMessage::ReopenClosedWindow:
            if (state != nullptr) ReopenClosedWindow(*state);
            return 0;
        case AppMessage::ReopenClosedTabs:
            if (state != nullptr) ReopenClosedTabs(*state);
            return 0;
        case AppMessage::RestoreSessionWindows:
            if (state != nullptr) RestoreSessionWindows(*state);
            return 0;
        case AppMessage::MoveTabToNewWindow:
            if (state != nullptr) MoveActiveTabToNewWindow(*state);
            return 0;
        case AppMessage::ExitAllWindows:
            if (state == nullptr) {
                if (ui::DeferWhileModal(window, message, wParam, lParam)) return 0;
                DestroyWindow(window);
                return 0;
            }
            ExitAllWindows(*state);
            return 0;
        case AppMessage::UndoWindowMerge:
            if (state != nullptr) UndoWindowMerges(*state);
            return 0;
        case WM_ENTERSIZEMOVE:
        case WM_MOVING:
        case WM_EXITSIZEMOVE:
        case AppMessage::TabDragDrop:
        case AppMessage::WindowDragDrop:
            if (state != nullptr && HandleWindowDragMessage(*state, message, wParam, lParam)) return 0;
            break;
        case AppMessage::ApplyWindowChoice:
            if (state != nullptr) ApplyNewWindowChoice(*state);
            return 0;
        case AppMessage::MakeWindowChoiceDefault:
            if (state != nullptr) MakeWindowChoiceDefault(*state);
            return 0;
        case AppMessage::OpenDeferredWorkspace:
            if (state != nullptr) RunDeferredWorkspaceOpen(*state);
            return 0;
        case AppMessage::DuplicateScanProgress: {
            // The number also carries the scan's progress records, which no scan posts yet; the
            // table hands out only a payload of the type asked for.
            std::unique_ptr<DuplicateDriveList> drives = TakeOwnedPayload<DuplicateDriveList>(message, lParam);
            if (state != nullptr && drives) ApplyDuplicateDrives(*state, std::move(*drives));
            return 0;
        }
        case AppMessage::SettingsSnapshotReady:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case AppMessage::SettingsTaskDone: {
            // No settings task posts through the completion yet; its result is taken and freed so
            // that none is left in the table.
            const std::unique_ptr<app::SettingsTaskResult> result =
                TakeOwnedPayload<app::SettingsTaskResult>(message, lParam);
            if (result) InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case AppMessage::ShellMenuReady:
        case AppMessage::ShellMenuItemsReady:
        case AppMessage::ShellRegistryChanged:
        case AppMessage::ShellVerbCacheLoaded:
        case AppMessage::ContextLayoutLoaded:
            HandleShellMenuMessage(state, window, message, wParam, lParam);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quorl
