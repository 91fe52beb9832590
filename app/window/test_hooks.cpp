#include "app/window/test_hooks.h"

#include <algorithm>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/search_history_popup.h"
#include "app/window/shot_output.h"
#include "app/panes/window_ops/tab_commands.h"
#include "common/utf8.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/hit_result.h"

namespace quorl {

namespace {

void PumpMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// How long a shot waits for a pane to be done with its folder. A loaded machine may take many seconds
// to start the window and list a folder, and the picture of a pane still listing is a wrong picture,
// so the wait ends on the pane's own state; the bound only keeps a folder that never answers from
// holding the run for ever, and stays below the minute a test gives a whole run.
constexpr uint64_t kShotFolderWaitMs = 40000;

// The pane is done with its folder: it shows the listing, or the failure to list it.
bool PaneSettled(const app::Pane& pane) {
    return !pane.loading && (pane.listing != nullptr || !pane.banner_title.empty());
}

bool StartFolderShown(const AppState& state) { return state.activePane != nullptr && PaneSettled(*state.activePane); }

// Pumps messages and applies listing results until `settled` answers true; false when the bound
// passed first, which is said on standard error so that a wrong picture comes with its reason.
template <typename Settled>
bool PumpUntilSettled(AppState& state, Settled settled, const wchar_t* what) {
    const uint64_t until = GetTickCount64() + kShotFolderWaitMs;
    while (!settled()) {
        if (GetTickCount64() >= until) {
            ReportToStandardError(std::wstring(what) + L" was not listed within " +
                                  std::to_wstring(kShotFolderWaitMs / 1000) + L" s; the picture shows it unfinished.");
            return false;
        }
        PumpMessages();
        ApplyListingResults(state);
        RedrawWindow(state.hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_INTERNALPAINT);
        Sleep(20);
    }
    return true;
}

// Whether the environment variable is set at all, and its value when it fits in `capacity` - 1
// characters (empty otherwise).
bool ReadVariable(const wchar_t* name, size_t capacity, std::wstring& value) {
    std::vector<wchar_t> text(capacity, L'\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name, text.data(), static_cast<DWORD>(capacity));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value = length < capacity ? std::wstring(text.data(), length) : std::wstring();
    return true;
}

// A two-pane split with the second pane on the folder of QUORL_SHOT_SPLIT_PATH, focused, swapped or
// with its splitter hovered as the other variables ask; then waits for its listing.
void StageSplitShot(AppState& state) {
    std::wstring path;
    if (!ReadVariable(L"QUORL_SHOT_SPLIT_PATH", 260, path) || path.empty()) return;
    std::wstring unused;
    SetSplitLayout(state, ReadVariable(L"QUORL_SHOT_SPLIT_STACKED", 2, unused) ? 2 : 1);
    state.tabs.EnsureTab();
    const std::vector<app::Pane*> panes = ActiveLayoutPanes(state);
    if (panes.size() != 2 || panes[1] == nullptr) return;
    app::Pane& second = *panes[1];
    LoadTabLocation(state, second, path, 0);
    if (ReadVariable(L"QUORL_SHOT_SPLIT_FOCUS", 2, unused)) SetActivePane(state, &second);
    if (ReadVariable(L"QUORL_SHOT_SPLIT_SWAP", 2, unused)) SwapSplitPanes(state);
    std::wstring hover;
    if (ReadVariable(L"QUORL_SHOT_SPLIT_HOVER", 8, hover)) {
        ui::HitResult hit;
        hit.element = ui::ElementId::PaneSplitter;
        hit.index = !hover.empty() && hover[0] == L'2' ? ui::kSplitterSwapButtonBase : 0;
        SetHoveredElement(state, hit);
    }
    PumpUntilSettled(state, [&second] { return PaneSettled(second); }, L"the second pane's folder");
}

// The first row of the active pane selected, and with the multiple form rows 1 and 2 as well.
void StageDetailsShot(AppState& state) {
    app::Pane* pane = state.activePane;
    if (pane == nullptr) return;
    // The start folder's wait gives up only at its bound; a folder listed again since is waited for here.
    PumpUntilSettled(state, [pane] { return PaneSettled(*pane); }, L"the active pane's folder");
    const int32_t rows = pane->RowCountClamped();
    if (rows <= 0) return;
    pane->SelectOnly(0);
    if (state.launch.shotDetailsMulti) {
        for (int32_t row = 1; row < std::min(rows, 3); ++row) pane->ToggleSelected(row);
    }
}

// The sidebar row "Project" hovered with the pointer resting at (60, 320), its tooltip already up.
void StageTooltipShot(AppState& state) {
    ui::HitResult hit;
    hit.element = ui::ElementId::SidebarItem;
    // The staged row is not one of the rows the sidebar shows, so none of them takes the hover's
    // highlight (an index below 0 would light them all).
    hit.index = std::numeric_limits<int32_t>::max();
    hit.text = L"Project";
    hit.key = L"Project";
    SetHoveredElement(state, hit);
    state.hover.last_point = POINT{60, 320};
    state.hover.pending_tooltip = L"Project";
}

}  // namespace

std::wstring TimingFilePath(const std::wstring& shot_path) {
    std::wstring name = shot_path.substr(0, std::min<size_t>(shot_path.size(), 259));
    // Only the file name's extension goes: a dot in a folder name ("C:\work\v1.2\shot") must not
    // cut the path short and name a file in another folder.
    const size_t slash = name.find_last_of(L"\\/");
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) name.resize(dot);
    name += L".timing.txt";
    if (name.size() >= 260) return {};
    return name;
}

std::string FormatTimingText(const std::wstring& location, double first_frame_ms, double enum_sort_done_ms) {
    char text[256] = {};
    std::vector<char> bytes;
    if (!WideToUtf8(location, bytes)) return {};
    const std::string path(bytes.begin(), bytes.end());
    const int length = std::snprintf(text, sizeof(text), "path=%s\nfirst_frame_ms=%.2f\nenum_sort_done_ms=%.2f\n",
                                     path.c_str(), first_frame_ms, enum_sort_done_ms);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(text)) return {};
    return std::string(text, static_cast<size_t>(length));
}

bool WaitForStartFolder(AppState& state) {
    if (!PumpUntilSettled(state, [&state] { return StartFolderShown(state); }, L"the start folder")) return false;
    // The sidebar's rows come from a load of their own, which the main timer takes; a picture
    // taken before it would show the sidebar empty, or not, by chance.
    const auto sidebar_loaded = [&state] {
        return !state.sidebarLoad || (!state.sidebarLoad->running && !state.sidebarLoad->pending);
    };
    if (!PumpUntilSettled(state, sidebar_loaded, L"the sidebar's drives")) return false;
    wchar_t settle[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TEST_SHOT_SETTLE_MS", settle, 16);
    if (length > 0 && length < 16) {
        const long value = std::min(std::wcstol(settle, nullptr, 10), 15000L);
        const uint64_t until = GetTickCount64() + static_cast<uint64_t>(std::max(0L, value));
        while (GetTickCount64() < until) {
            PumpMessages();
            ApplyListingResults(state);
            RedrawWindow(state.hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_INTERNALPAINT);
            Sleep(20);
        }
    }
    return true;
}

void ApplyShotSwitches(AppState& state) {
    const LaunchOptions& launch = state.launch;
    if (launch.shotDetails) {
        state.detailsPanel = true;
        WriteRendererSettings(state);
    }
    if (launch.shotRail) {
        // The sidebar of the picture is the rail; the setting changes in memory only, as a shot run
        // saves no settings.
        state.settings.sidebar_collapsed = true;
        state.renderer.SetSidebarCollapsed(true, false);
    }
    app::Pane* pane = state.activePane;
    if (pane == nullptr || launch.shotGroup <= 0) return;
    // The run's grouping is the pane's alone: it is neither remembered for the folder nor saved.
    pane->group_mode = launch.shotGroup;
    if (pane->view_mode != ui::ViewMode::kDetails && pane->view_mode != ui::ViewMode::kContent) {
        pane->view_mode = ui::ViewMode::kDetails;
    }
    ++pane->view_serial;
    if (!pane->path.empty()) ReloadTabsShowing(state, pane->path, 0);
}

void StageHistoryShot(AppState& state) {
    if (!state.launch.shot || !state.testInstance) return;
    if (GetEnvironmentVariableW(L"QUORL_TEST_HISTORY_SHOT", nullptr, 0) == 0) return;
    state.searchHistory.Add(L"quarterly report", std::wstring(app::kSearchLocationPrefix) +
                                                     L"quarterly report path:C:\\Users\\Public\\Documents");
    state.searchHistory.Add(L"invoice", std::wstring(app::kSearchLocationPrefix) + L"invoice content:total");
    BeginOmnibarEdit(state);
    ShowAddressSearchHistory(state);
}

int RunShot(AppState& state, HWND window) {
    WaitForStartFolder(state);
    if (state.testInstance) StageSplitShot(state);
    if (state.launch.shotDetails) StageDetailsShot(state);
    for (int i = 0; i < 20; ++i) {
        PumpMessages();
        Sleep(40);
    }
    // Staged after the pumping, so that no pointer message replaces the hovered element first.
    if (state.launch.shotTooltip) StageTooltipShot(state);
    // The frame encodes its back buffer before it presents it: after Present the back buffer of a
    // flip-model swap chain holds no defined picture.
    state.shotCapture.requested = true;
    RenderWindowFrame(state);
    state.shotCapture.requested = false;
    const std::vector<uint8_t> png = std::move(state.shotCapture.png);
    state.shotCapture.png.clear();
    bool captured = !png.empty();
    if (!captured) ReportToStandardError(L"the window's picture could not be captured.");
    if (captured) {
        const std::wstring& path = state.launch.shotPath;
        const std::wstring refusal = WriteOutputFile(path, png.data(), png.size());
        if (!refusal.empty()) {
            ReportToStandardError(L"the picture was not written to \"" + path + L"\": " + refusal + L".");
            captured = false;
        }
    }
    if (captured) {
        // The timing file is a by-product: failing to write it is silent and fails nothing.
        const std::wstring timing = TimingFilePath(state.launch.shotPath);
        const std::wstring location = state.activePane != nullptr ? state.activePane->path : std::wstring();
        const std::string text = FormatTimingText(location, state.frameStats.firstFrameMs,
                                                  state.frameStats.enumSortDoneMs);
        if (!timing.empty() && !text.empty()) WriteOutputFile(timing, text.data(), text.size());
    }
    // The search box's edit goes before its window: destroyed with the window, it leaves Wine's
    // Direct3D a device that the process's exit then waits on for good.
    EndOmnibarEdit(state, false);
    PumpMessages();
    DestroyWindow(window);
    PumpMessages();
    return captured ? 0 : 1;
}

}  // namespace quorl
