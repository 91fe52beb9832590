// The progress window's window: its class, creation, the statuses it holds back, the 33 ms timer
// with its speed samples, and the messages.

#include "ui/popups/operation_window.h"

#include "core/ui_language.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/window_dpi.h"
#include "ui/popups/modal_popup.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

// Shows the progress of a running operation from statuses handed in through SetStatus, which
// either holds a status back for a moment or gives it to Apply to be stored and drawn. While the
// window is visible, a timer releases the held status, samples the speed for the graph and asks
// for new frames, and it stops once the operation is no longer active. Clicks are matched to a
// button by HitTest and leave through the callbacks given to Create, so pausing and cancelling
// happen elsewhere. `hwnd_` is set in WM_NCCREATE and cleared on destruction; null means there is
// no window.
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameInterval = 33;
// A status that takes a permission prompt away stays behind the prompt this long, and the
// retrying label stays at least this long after the retry began, so that neither flickers.
constexpr uint64_t kPromptHold = 400;
constexpr uint64_t kRetryHold = 350;
// Checked only on the frame timer, so a sample falls on the first tick at or after 250 ms: with
// exact 33 ms ticks that is the eighth, at 264 ms.
constexpr uint64_t kSampleInterval = 250;
// 30 s of history at one sample per 250 ms.
constexpr size_t kSampleLimit = 120;

// The static makes the registration run once; later calls return the remembered result, a failure
// included.
bool RegisterOperationClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_NCCREATE) {
                const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
                // Create passes `this` as the creation parameter. Storing it at WM_NCCREATE lets
                // the following messages find their object.
                SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            }
            auto* self = reinterpret_cast<OperationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // Some messages arrive before WM_NCCREATE, when no object is stored yet, and get the
            // default handling.
            if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
            // The link is cut before the last message is handled; `self` was already read, so this
            // message still reaches the object.
            if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            return self->HandleMessage(window, message, wParam, lParam);
        };
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kOperationWindowClass;
        // A class that is already registered counts as success.
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// Turns a length in 96 dpi units into whole pixels, rounded to the nearest: 41 at scale 1.5 is
// 61.5 and becomes 62.
int Dips(float length, float scale) { return static_cast<int>(std::lround(length * scale)); }

}  // namespace

// An answer from `exportedDark` decides, even when it is false. The registry is asked only when
// that source is absent or gives no value, and without either the result is light.
bool SystemDarkFrom(const OperationSystemTheme& system) {
    if (system.exportedDark) {
        if (const std::optional<bool> exported = system.exportedDark()) return *exported;
    }
    return system.registryDark && system.registryDark();
}

D2D1_COLOR_F SystemAccentFrom(const OperationSystemTheme& system) {
    if (!system.colorization) return kOperationDefaultAccent;
    const std::optional<uint32_t> colour = system.colorization();
    if (!colour) return kOperationDefaultAccent;
    // The colour holds red, green and blue in its low 24 bits, and the top byte is ignored:
    // 0xC40078D4 gives red 0, green 120/255 and blue 212/255, always fully opaque.
    return D2D1_COLOR_F{((*colour >> 16) & 0xFF) / 255.0f, ((*colour >> 8) & 0xFF) / 255.0f, (*colour & 0xFF) / 255.0f,
                        1.0f};
}

// The window must go before the object, because its messages reach the object through a bare
// pointer.
OperationWindow::~OperationWindow() { Destroy(); }

// Milliseconds. The deadline, the retry start and the last sample are compared with this value, so
// they must all come from the same clock.
uint64_t OperationWindow::Now() const { return clock_ ? clock_() : GetTickCount64(); }

// With a window already present this returns true and leaves the arguments unused.
bool OperationWindow::Create(HWND owner, OperationCallbacks callbacks, const OperationSystemTheme& system) {
    if (hwnd_ != nullptr) return true;
    if (!RegisterOperationClass()) return false;
    owner_ = owner;
    callbacks_ = std::move(callbacks);
    // Set before the window is created, because WM_CREATE runs inside that call and already styles
    // the window with `dark_`.
    dark_ = SystemDarkFrom(system);
    accent_ = SystemAccentFrom(system);
    const int dpi = static_cast<int>(owner != nullptr ? GetWindowDpi(owner) : 96);
    // Created without an owner window (see the header); the owner only places and sizes it.
    CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, kOperationWindowClass, LocalizedString(1620).c_str(),
                    WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                    MulDiv(static_cast<int>(kOperationWindowWidth), dpi, 96),
                    MulDiv(static_cast<int>(kOperationWindowHeight), dpi, 96), nullptr, nullptr,
                    GetModuleHandleW(nullptr), this);
    // Message handling keeps `hwnd_` up to date: WM_NCCREATE sets it, and a creation that fails
    // later clears it again when the window is destroyed.
    return hwnd_ != nullptr;
}

// Without a window the values are only stored, and a later Create replaces them with those of the
// system.
void OperationWindow::SetTheme(bool dark, const D2D1_COLOR_F& accent) {
    dark_ = dark;
    accent_ = accent;
    if (hwnd_ == nullptr) return;
    backdrop_ = ApplyPopupWindowStyle(hwnd_, dark_);
    Repaint();
}

// Compares the new status with the one on display. If a prompt disappears at 1000, the status
// waits until 1400; if a retry that began at 5000 ends at 5100, it waits until 5350, but one that
// ends at 5400 is shown at once.
void OperationWindow::SetStatus(const ops::OpStatus& status) {
    const uint64_t now = Now();
    // Only changes within one active task are delayed. A new task or the end of the operation is
    // applied immediately.
    if (status.taskSeq == status_.taskSeq && status.active && status_.active) {
        const bool leavesPrompt = status.authorizationState == 0 && status_.authorizationState != 0;
        const bool endsRetry = status_.runningElevated && !status.runningElevated;
        // The deadline is set once per hold, so a stream of further statuses cannot keep pushing
        // it back.
        if (deadline_ == 0) {
            if (leavesPrompt) {
                deadline_ = now + kPromptHold;
            } else if (endsRetry) {
                deadline_ = retryStart_ + kRetryHold;
            }
        } else if (!leavesPrompt && !endsRetry) {
            // The new status shows the prompt or the retry again, so there is nothing left to hide
            // and the hold ends.
            deadline_ = 0;
        }
        if (deadline_ != 0 && now < deadline_) {
            // Only the newest status is kept; one held earlier is overwritten.
            pendingStatus_ = status;
            pending_ = true;
            return;
        }
    }
    Apply(status, now);
}

// Makes a status the displayed one and ends any hold. The comparisons with the old status must
// come before `status_` is replaced.
void OperationWindow::Apply(const ops::OpStatus& status, uint64_t now) {
    deadline_ = 0;
    pending_ = false;
    pendingStatus_ = ops::OpStatus{};
    if (status.runningElevated && !status_.runningElevated) retryStart_ = now;
    const bool newOperation = status.taskSeq != status_.taskSeq;
    // The buttons may change with the task or the prompt, so a press begun on the old ones is
    // forgotten and its release triggers nothing.
    if (newOperation || status.authorizationState != status_.authorizationState) pressed_ = kOperationNone;
    status_ = ops::MakeDisplayStatus(status);
    if (newOperation) {
        samples_.clear();
        // Zero means that no sample exists yet, so the next tick of an active operation takes one
        // without waiting.
        lastSampleTick_ = 0;
    }
    if (hwnd_ == nullptr) return;
    // A prompt needs at least the minimum size. The window is only enlarged, each side on its own,
    // and a larger one stays as it is.
    if (status_.authorizationState != 0) {
        RECT frame{};
        GetWindowRect(hwnd_, &frame);
        const int width = std::max<int>(frame.right - frame.left, MinTrackWidth());
        const int height = std::max<int>(frame.bottom - frame.top, MinTrackHeight());
        if (width != frame.right - frame.left || height != frame.bottom - frame.top) {
            SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    Repaint();
    // OnTimer stops the timer when nothing is active, so a new active status has to start it
    // again. A hidden window waits for WM_SHOWWINDOW.
    if (status_.active && IsVisible()) StartTimer();
}

// Centres the window only the first time, so a position chosen by the user survives hiding and
// showing.
void OperationWindow::Show(bool activate) {
    if (hwnd_ == nullptr) return;
    const bool wasVisible = IsVisible();
    if (!centred_) {
        RECT frame{};
        GetWindowRect(hwnd_, &frame);
        CenterPopupWindow(hwnd_, owner_, frame.right - frame.left, frame.bottom - frame.top, true);
        centred_ = true;
    }
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, activate ? SW_RESTORE : SW_SHOWNOACTIVATE);
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | (activate ? 0u : static_cast<UINT>(SWP_NOACTIVATE)));
    if (!wasVisible) StartTimer();
    if (activate) SetForegroundWindow(hwnd_);
}

void OperationWindow::Hide() {
    if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_HIDE);
}

// Takes over position and size without showing the window, and marks it as centred so that Show
// does not move it away again.
void OperationWindow::TakePlacement(const WINDOWPLACEMENT& placement) {
    if (hwnd_ == nullptr) return;
    WINDOWPLACEMENT hidden = placement;
    hidden.showCmd = SW_HIDE;
    SetWindowPlacement(hwnd_, &hidden);
    centred_ = true;
}

bool OperationWindow::IsVisible() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_); }

void OperationWindow::DismissWindow() {
    if (hwnd_ == nullptr) return;
    // DestroyWindow clears `hwnd_` through WM_DESTROY while it runs, so the handle is kept in a
    // local.
    const HWND window = hwnd_;
    // No owner was disabled for this window, so none is passed; the call serves to hide the window
    // and those it owns without closing animations.
    DismissModalPopup(window, nullptr);
    DestroyWindow(window);
    hwnd_ = nullptr;
}

// Also works without a window: it then only clears the statuses, the hold and the samples.
void OperationWindow::Destroy() {
    DismissWindow();
    status_ = ops::OpStatus{};
    pendingStatus_ = ops::OpStatus{};
    pending_ = false;
    deadline_ = 0;
    samples_.clear();
    lastSampleTick_ = 0;
}

// Closing a running operation only asks for its cancellation and leaves the window open. Otherwise
// the window is hidden but not destroyed; emptying the recycle bin counts as this case even while
// it runs.
void OperationWindow::RequestClose() {
    const bool running = status_.active && status_.phase != ops::kPhaseFinished && status_.phase != ops::kPhaseFailed &&
                         status_.operationType != ops::OpType::EmptyRecycleBin;
    if (running) {
        if (callbacks_.cancel) callbacks_.cancel();
        return;
    }
    if (callbacks_.dismissed) callbacks_.dismissed();
    // Hide checks the handle itself, so the callback above may already have destroyed the window.
    Hide();
}

// Takes client pixels and lays the buttons out afresh for the current status, size and scale, so
// no stored rectangles can go stale.
int32_t OperationWindow::HitTest(float x, float y) {
    if (hwnd_ == nullptr) return kOperationNone;
    RECT client{};
    GetClientRect(hwnd_, &client);
    // The layout gets the painter as an argument, so its text formats are prepared first.
    painter_.EnsureTextFormats();
    const OperationButtons buttons = MakeOperationButtons(status_, expanded_);
    const OperationButtonRects rects = LayoutOperationButtons(buttons, painter_, static_cast<float>(client.right),
                                                              static_cast<float>(client.bottom), scale_);
    return HitTestOperationButtons(rects, buttons, x, y);
}

void OperationWindow::OnTimer() {
    if (!IsVisible()) {
        StopTimer();
        return;
    }
    const uint64_t now = Now();
    if (pending_ && now >= deadline_) {
        // A copy is needed: SetStatus takes a reference, and Apply empties `pendingStatus_` while
        // that reference is still in use.
        const ops::OpStatus held = pendingStatus_;
        SetStatus(held);
    }
    if (!status_.active) {
        StopTimer();
        return;
    }
    // A frame is drawn when it can differ from the last one: a new sample of the graph or the endless
    // bar's next step. Status changes draw their own frame. Where a frame costs more than the timer's
    // period (software drawing), repainting on every tick would leave the window's thread no rest.
    bool changed = ShowsIndeterminateBar(status_);
    if (lastSampleTick_ == 0 || now - lastSampleTick_ >= kSampleInterval) {
        changed = true;
        double sample = 0;
        // Outside the running phase the sample stays 0, so a pause shows as a drop to zero in the
        // graph. While running, the progress unit picks the byte or the item rate.
        if (status_.phase == ops::kPhaseRunning) {
            if (status_.progressUnit == ops::kUnitBytes) sample = status_.byteRate;
            if (status_.progressUnit == ops::kUnitItems) sample = status_.itemRate;
        }
        // Negative values and NaN fail this comparison and are stored as 0.
        samples_.push_back(sample > 0 ? sample : 0);
        while (samples_.size() > kSampleLimit) samples_.pop_front();
        lastSampleTick_ = now;
    }
    if (changed) Repaint();
}

// May be called while the timer runs: SetTimer with the same window and id replaces the timer
// rather than adding one.
void OperationWindow::StartTimer() {
    if (hwnd_ != nullptr && SetTimer(hwnd_, kFrameTimer, kFrameInterval, nullptr) != 0) timerRunning_ = true;
}

void OperationWindow::StopTimer() {
    if (hwnd_ != nullptr && timerRunning_) KillTimer(hwnd_, kFrameTimer);
    timerRunning_ = false;
}

// Only marks the window as dirty, so several calls in a row end in a single WM_PAINT.
void OperationWindow::Repaint() {
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

void OperationWindow::SetUpDrawing() {
    compositor_.OnDpiChanged(scale_);
    painter_.Attach(&compositor_);
    painter_.SetScale(scale_);
}

int OperationWindow::MinTrackWidth() const { return Dips(kOperationWindowWidth, scale_); }
int OperationWindow::MinTrackHeight() const { return Dips(kOperationWindowHeight, scale_); }

// Changes the height and moves the top by half the difference: growing from 300 to 500 pixels
// turns a top of 400 into 300.
void OperationWindow::ToggleDetails() {
    expanded_ = !expanded_;
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    const int height = Dips(expanded_ ? kOperationWindowExpandedHeight : kOperationWindowHeight, scale_);
    // The window keeps its vertical centre, and is not clamped to the screen.
    const int top = frame.top + ((frame.bottom - frame.top) - height) / 2;
    SetWindowPos(hwnd_, nullptr, frame.left, top, frame.right - frame.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void OperationWindow::OnButtonUp(int32_t element) {
    const ops::OpStatus& s = status_;
    switch (element) {
        case kOperationClose:
        case kOperationCancel:
            RequestClose();
            return;
        case kOperationMinimize:
            ShowWindow(hwnd_, SW_MINIMIZE);
            return;
        case kOperationPause:
            // Pausing makes no sense while a conflict waits for an answer or a cancellation is
            // under way, so the click is ignored.
            if (!s.active || s.phase == ops::kPhaseConflict || s.phase == ops::kPhaseCancelling) return;
            if (s.phase == ops::kPhasePaused) {
                if (callbacks_.resume) callbacks_.resume();
            } else if (callbacks_.pause) {
                callbacks_.pause();
            }
            return;
        case kOperationRetry:
        case kOperationSkip: {
            // Retry and skip apply only while the authorization state is 2; skipping also needs
            // the permission prompt to be on display.
            if (!s.active || s.authorizationState != 2 || s.phase == ops::kPhaseCancelling) return;
            // `s` refers to `status_`, which a callback can replace through SetStatus; the copy
            // keeps the id of the task that was clicked.
            const uint64_t id = s.taskSeq;
            if (element == kOperationRetry) {
                if (callbacks_.retryAuthorization) callbacks_.retryAuthorization(id);
            } else if (s.permissionPromptShown && callbacks_.skipItem) {
                callbacks_.skipItem(id);
            }
            return;
        }
        case kOperationDetails:
            ToggleDetails();
            return;
        default:
            return;
    }
}

LRESULT OperationWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            hwnd_ = window;
            break;
        case WM_CREATE:
            scale_ = static_cast<float>(GetWindowDpi(window)) / 96.0f;
            backdrop_ = ApplyPopupWindowStyle(window, dark_);
            // Returning -1 makes the window creation fail, and Create then reports false.
            if (!compositor_.Init(window)) return -1;
            SetUpDrawing();
            return 0;
        case WM_DESTROY:
            // Must come before `hwnd_` is cleared, since StopTimer needs the handle to remove the
            // timer.
            StopTimer();
            compositor_.ReleaseDeviceResources();
            hwnd_ = nullptr;
            return 0;
        case WM_NCDESTROY:
            hwnd_ = nullptr;
            break;
        case WM_MOVE:
            compositor_.UpdateRenderingParams(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                // A size message can arrive before the compositor has its device context; there is
                // nothing to resize then.
                if (compositor_.deviceContext) compositor_.Resize(LOWORD(lParam), HIWORD(lParam));
                Repaint();
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            // BeginPaint validates the dirty region; without it the system would keep sending
            // WM_PAINT.
            BeginPaint(window, &paint);
            Paint();
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_NCCALCSIZE:
            // Makes the whole window client area, so the sizing style adds no visible frame.
            return 0;
        case WM_SHOWWINDOW:
            // Ties the timer to visibility, so a hidden window causes no ticks.
            if (wParam != FALSE) {
                StartTimer();
            } else {
                StopTimer();
            }
            break;
        case WM_TIMER:
            if (wParam == kFrameTimer) {
                OnTimer();
                return 0;
            }
            break;
        case WM_GETMINMAXINFO:
            // The minimum size binds only while a prompt is shown; otherwise the default limits
            // apply.
            if (status_.authorizationState != 0) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize.x = MinTrackWidth();
                info->ptMinTrackSize.y = MinTrackHeight();
                return 0;
            }
            break;
        case WM_NCHITTEST: {
            RECT client{};
            GetClientRect(window, &client);
            const float width = static_cast<float>(client.right);
            // The title strip is 36 units high and its rightmost 80 hold the window buttons: at
            // scale 1.5 that is 54 and 120 pixels.
            const D2D1_RECT_F boxes{width - 80 * scale_, 0, width, 36 * scale_};
            return PopupHitTest(window, lParam, 36 * scale_, boxes);
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                RequestClose();
                return 0;
            }
            break;
        case WM_CLOSE:
            RequestClose();
            return 0;
        case WM_MOUSEMOVE: {
            const int32_t hit = HitTest(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
            if (hit != hovered_) {
                hovered_ = hit;
                Repaint();
            }
            // A request for WM_MOUSELEAVE is used up when the message arrives, so every mouse move
            // renews it.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = window;
            TrackMouseEvent(&track);
            return 0;
        }
        case WM_MOUSELEAVE:
            hovered_ = kOperationNone;
            Repaint();
            return 0;
        case WM_LBUTTONDOWN:
            pressed_ = HitTest(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
            // With the capture, the release reaches this window even when the mouse has left it.
            SetCapture(window);
            Repaint();
            return 0;
        case WM_LBUTTONUP: {
            if (GetCapture() == window) ReleaseCapture();
            // Saved and cleared before the action, which may run callbacks. A click counts only
            // when press and release hit the same button, so dragging off it cancels the click.
            const int32_t pressed = pressed_;
            pressed_ = kOperationNone;
            const int32_t hit = HitTest(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
            if (hit != kOperationNone && hit == pressed) OnButtonUp(hit);
            Repaint();
            return 0;
        }
        case WM_DPICHANGED: {
            // The scale changes first, because resizing below sends messages that already use it;
            // 144 dpi gives 1.5.
            scale_ = static_cast<float>(HIWORD(wParam)) / 96.0f;
            compositor_.OnDpiChanged(scale_);
            painter_.SetScale(scale_);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quorl::ui
