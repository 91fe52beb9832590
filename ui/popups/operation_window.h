#pragma once

// The progress window of file operations: a small custom-drawn popup that shows the operation one
// operations manager runs (what it does, how far it is, how fast it goes, how long it will take)
// with buttons to pause, resume, cancel, answer an administrator-permission question or close it.
// Its owner hands it a copy of the manager's status on every change and decides when to show and
// hide it; the window draws what it was given, animates while an operation is active, holds back
// two kinds of change for a short while so that they do not flicker, and turns clicks into the
// callbacks it was created with. One operation is shown at a time; a new operation id resets the
// speed history. UI thread only.

#include "ops/op_request.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/compositor.h"

#include <windows.h>
#include <d2d1_1.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace quorl::ui {

inline constexpr wchar_t kOperationWindowClass[] = L"QuorlFileOperationWindow";

// The window's size in DIPs: collapsed, and with the speed history shown.
inline constexpr float kOperationWindowWidth = 460;
inline constexpr float kOperationWindowHeight = 268;
inline constexpr float kOperationWindowExpandedHeight = 424;

// Element codes of the hit test, the hovered and the pressed element.
enum OperationElement : int32_t {
    kOperationNone = 0,
    kOperationClose = 1,
    kOperationMinimize = 2,
    kOperationPause = 3,   // pause or resume
    kOperationCancel = 4,  // cancel or close
    kOperationDetails = 5,
    kOperationRetry = 6,   // retry authorization
    kOperationSkip = 7,    // skip item
};

// What the window's buttons do; an empty callback is not called.
struct OperationCallbacks {
    std::function<void()> cancel;
    std::function<void()> pause;
    std::function<void()> resume;
    std::function<void()> dismissed;
    // Each takes the operation id of the displayed status.
    std::function<void(uint64_t)> retryAuthorization;
    std::function<void(uint64_t)> skipItem;
};

// The footer's labels and which buttons are offered, for one status and expanded flag.
struct OperationButtons {
    std::wstring details;
    std::wstring pause;
    std::wstring cancel;
    std::wstring retry;
    std::wstring skip;
    // The longer of the two retry labels, so that the retry button keeps its width when its label
    // changes.
    std::wstring retrySizing;
    bool detailsShown = false;
    bool pauseShown = false;
    bool retryShown = false;
    bool skipShown = false;
    // Retry and skip, while no authorization retry is under way.
    bool retryEnabled = false;
    bool expanded = false;
};
OperationButtons MakeOperationButtons(const ops::OpStatus& status, bool expanded);

// Icon-font glyphs of the window.
inline constexpr wchar_t kOperationPermissionGlyph[] = L"\uEA18";
// The details toggle's chevron: up while the history is shown, else down.
const wchar_t* OperationDetailsChevron(const OperationButtons& buttons);

// The seven hit rectangles in client pixels; the footer buttons that are not shown keep their
// place but are never hit.
struct OperationButtonRects {
    D2D1_RECT_F minimize{};
    D2D1_RECT_F close{};
    D2D1_RECT_F pause{};
    D2D1_RECT_F cancel{};
    D2D1_RECT_F details{};
    D2D1_RECT_F retry{};
    D2D1_RECT_F skip{};
};
// width and height are the client size in pixels; the painter measures the labels and must be
// attached to a compositor with text formats.
OperationButtonRects LayoutOperationButtons(const OperationButtons& buttons, fluent::Painter& painter, float width,
                                            float height, float scale);
// Close, minimise, retry (shown and enabled), skip (shown and enabled), pause (shown), cancel and
// details (shown), in that order; kOperationNone elsewhere.
int32_t HitTestOperationButtons(const OperationButtonRects& rects, const OperationButtons& buttons, float x, float y);

// "Estimating" for 0, "45 sec", "2 min 5 sec", "1 hr 2 min".
std::wstring FormatRemainingTime(uint64_t seconds);
// Kind 2: "2.5 items/s", "1,234 items/s"; any other kind a byte size per second, "1.5 MB/s".
std::wstring FormatTransferRate(uint32_t kind, double value);

// The texts of one frame, built from the displayed status.
struct OperationTexts {
    std::wstring title;
    std::wstring subtitle;
    // Empty with a prompt and for an unknown percent.
    std::wstring percent;
    std::wstring statusLine;
    std::wstring badge;
    int32_t badgeKind = fluent::kBadgePlain;
    std::wstring timeRemaining;
    std::wstring itemsRemaining;
    std::wstring currentSpeed;
    // The prompt's message; empty without a prompt.
    std::wstring prompt;
    // "Peak: " and the peak rate.
    std::wstring peak;
};
OperationTexts MakeOperationTexts(const ops::OpStatus& status);

// The speed graph over the rectangle: a faint grid, the samples as a filled area under a line, and
// a dot on the last one. Nothing is drawn when a geometry or brush cannot be made.
void DrawSpeedHistory(ID2D1DeviceContext* context, const D2D1_RECT_F& rect, const std::deque<double>& samples,
                      const D2D1_COLOR_F& colour, float scale);

// Whether the progress bar runs its endless animation instead of showing a percent: while
// permission is requested, and while the Recycle Bin is emptied without a percent.
bool ShowsIndeterminateBar(const ops::OpStatus& status);

// Where the window learns the system's theme. The exported answer (uxtheme.dll's export 132) wins
// when there is one; the registry's "AppsUseLightTheme" decides without it. Empty sources count as
// missing.
struct OperationSystemTheme {
    std::function<std::optional<bool>()> exportedDark;
    std::function<bool()> registryDark;
    // DwmGetColorizationColor's 0xAARRGGBB, or nothing when the call fails.
    std::function<std::optional<uint32_t>()> colorization;
};
// The default accent, 0, 120, 212.
inline constexpr D2D1_COLOR_F kOperationDefaultAccent{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
bool SystemDarkFrom(const OperationSystemTheme& system);
D2D1_COLOR_F SystemAccentFrom(const OperationSystemTheme& system);

class OperationWindow {
public:
    OperationWindow() = default;
    ~OperationWindow();
    OperationWindow(const OperationWindow&) = delete;
    OperationWindow& operator=(const OperationWindow&) = delete;

    // Creates the hidden window over `owner` (whose DPI sizes it); true when the window exists. An
    // existing window keeps its callbacks. The window is not owned by `owner`: the system would
    // destroy an owned window before the owner's WM_DESTROY, where the owner hands the display on
    // to the window that stays.
    bool Create(HWND owner, OperationCallbacks callbacks, const OperationSystemTheme& system = {});
    void SetTheme(bool dark, const D2D1_COLOR_F& accent);
    void SetStatus(const ops::OpStatus& status);
    void Show(bool activate);
    void Hide();
    bool IsVisible() const;
    // Puts the hidden window where another one stood; that counts as its first placement, so the
    // next Show does not centre it.
    void TakePlacement(const WINDOWPLACEMENT& placement);
    // Dismisses and destroys the window and frees the statuses and samples.
    void Destroy();
    // Dismisses and destroys the window and keeps the state.
    void DismissWindow();
    // Esc, WM_CLOSE, the close box and the cancel or close button: a running operation other than
    // emptying the Recycle Bin is cancelled and the window stays; otherwise the window is hidden.
    void RequestClose();
    int32_t HitTest(float x, float y);
    void Paint();
    // One tick of the 33 ms timer.
    void OnTimer();

    HWND Handle() const { return hwnd_; }
    HWND Owner() const { return owner_; }
    const ops::OpStatus& Displayed() const { return status_; }
    const std::deque<double>& Samples() const { return samples_; }
    bool Expanded() const { return expanded_; }
    bool HasPending() const { return pending_; }
    bool Dark() const { return dark_; }
    const D2D1_COLOR_F& Accent() const { return accent_; }
    float Scale() const { return scale_; }
    int32_t Hovered() const { return hovered_; }
    int32_t Pressed() const { return pressed_; }
    Compositor& Graphics() { return compositor_; }
    fluent::Painter& Drawing() { return painter_; }

    // The milliseconds clock of holding back and sampling; GetTickCount64 when empty.
    void SetClockForTesting(std::function<uint64_t()> clock) { clock_ = std::move(clock); }

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    uint64_t Now() const;
    void Apply(const ops::OpStatus& status, uint64_t now);
    void StartTimer();
    void StopTimer();
    void Repaint();
    void SetUpDrawing();
    void OnButtonUp(int32_t element);
    void ToggleDetails();
    int MinTrackWidth() const;
    int MinTrackHeight() const;

    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    Compositor compositor_;
    fluent::Painter painter_;
    OperationCallbacks callbacks_;
    ops::OpStatus status_;
    std::deque<double> samples_;
    uint64_t lastSampleTick_ = 0;
    bool dark_ = false;
    bool backdrop_ = false;
    bool expanded_ = false;
    bool centred_ = false;
    float scale_ = 1.0f;
    D2D1_COLOR_F accent_ = kOperationDefaultAccent;
    int32_t hovered_ = kOperationNone;
    int32_t pressed_ = kOperationNone;
    ops::OpStatus pendingStatus_;
    bool pending_ = false;
    uint64_t deadline_ = 0;
    uint64_t retryStart_ = 0;
    bool timerRunning_ = false;
    std::function<uint64_t()> clock_;
};

}  // namespace quorl::ui
