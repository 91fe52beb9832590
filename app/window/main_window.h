#pragma once

// The main window: its procedure, the custom frame's non-client answers, creation and teardown,
// and the per-frame rendering entry.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

#include "app/settings/app_settings.h"
#include "app/window/launch_options.h"
#include "ui/view_model/hit_result.h"

namespace quorl::ui {
class MainRenderer;
}  // namespace quorl::ui

namespace quorl {

class AppState;
class FramePump;

inline constexpr wchar_t kMainWindowClass[] = L"QuorlMainWindow";
inline constexpr wchar_t kMainWindowTitle[] = L"Quorl";
inline constexpr DWORD kMainWindowStyle = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD kMainWindowExStyle = WS_EX_NOREDIRECTIONBITMAP;
inline constexpr int kMinTrackWidth = 320;
inline constexpr int kMinTrackHeight = 420;


// Frame statistics of one window, written only by RenderWindowFrame.
struct FrameStats {
    double frameMs = 0;
    double drawMs = 0;
    double presentMs = 0;
    double framesPerSecond = 0;
    std::deque<int64_t> frameEndTimes;
    int64_t lastFrameEnd = 0;
    double cpuPercent = 0;
    double workingSetMb = 0;
    uint64_t statsSampleTick = 0;
    uint64_t cpuTimeTotal = 0;
    bool firstPresentLogged = false;
    double firstFrameMs = 0;
    bool firstFrameRecorded = false;
    // Enumeration plus sort time of the active pane's first listing.
    double enumSortDoneMs = 0;
    bool enumSortRecorded = false;
};

// Where the first window of the process starts: the location its active pane loads and the load
// mode (1 for a location the program was launched with, else 0).
struct FirstWindowStart {
    std::wstring path;
    int mode = 0;
};
// The start of the first window from the command line and the settings, for a window that has no
// saved tabs to restore. A screenshot run shows its start path; otherwise the launch path, else a
// plain command-line path (test runs keep one), else the home folder when the settings say to start
// there, else "C:". A This PC alias gives the empty path (This PC itself).
FirstWindowStart ChooseFirstWindowStart(const LaunchOptions& launch, const app::AppSettings& settings,
                                        bool restore_forced);

// The window procedure of every main window.
LRESULT CALLBACK WndProcImpl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the class `QuorlMainWindow`; the result is not checked by start-up.
ATOM RegisterMainWindowClass(HINSTANCE instance, HICON large_icon, HICON small_icon);

// The non-client code of an element of the title band: the three caption buttons, the caption for
// None (the free title space), and client area for everything else (tabs, buttons, chips).
UINT TitleBandHitCode(ui::ElementId element);
// The non-client answer for a screen point (WM_NCHITTEST): the resize borders of a restored window,
// then the window's own hit test in the title band.
LRESULT MainWindowHitTest(AppState* state, HWND window, int x, int y);

// One complete frame of the window.
void RenderWindowFrame(AppState& state);

// Copies the display settings and the window's details-pane state into its renderer. Called when
// the window is created and again whenever either changes.
void WriteRendererSettings(AppState& state);

// Gives the window's renderer the row buttons that the context-menu configuration keeps, which
// file rows draw and hit-test by. Called by WriteRendererSettings and whenever the configuration's
// hidden commands or row order change.
void WriteRowButtonsMask(AppState& state);

// Adds a frame's end instant (steady-clock ns) to the frame-rate window and updates the rate.
void NoteFrameEnd(FrameStats& stats, int64_t end_ns);

// The end of a frame: while something still animates, a running frame pump is woken (also one
// that went to sleep), so that the next frame follows.
void WakePumpAfterFrame(FramePump& pump, bool animating);

// Whether the renderer needs another frame without input at `nowMs` (QpcMilliseconds): its sidebar
// collapse runs, a drawer asked to keep animating, the status spinner turns or its completion mark is
// younger than 2 s, a click flash is younger than 272 ms (one older than 1200 ms is cleared, with one
// more frame), or the popup list, which steps its motion to `nowMs`, still moves.
bool RendererWantsFrame(ui::MainRenderer& renderer, uint64_t nowMs);
// The renderer's wish, or a smooth scroll, marquee auto-scroll or pointer animation in progress.
bool WindowWantsFrame(AppState& state, uint64_t nowMs);

}  // namespace quorl
