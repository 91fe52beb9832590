// The conflict window's class, messages, keys, path tooltips and modal run.

#include "ui/popups/conflict_window.h"

#include "common/path_text.h"
#include "core/ui_language.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/window_dpi.h"
#include "ui/popups/modal_popup.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>

namespace quorl::ui {
namespace {

constexpr int32_t kTextConflictTitle = 1605;
// The tooltip control tells its tools apart by window and id together, so the two ids only have to
// differ from each other.
constexpr UINT kSourceTool = 1;
constexpr UINT kExistingTool = 2;

// The window procedure is a static member, as Windows passes no object to it. No background brush
// is set; WM_ERASEBKGND is answered by the window itself.
bool RegisterConflictClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kConflictWindowClass, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ConflictWindow::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kConflictWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The tool record of the window's path tooltip, sized for every version of the common controls.
TTTOOLINFOW PathTool(HWND window, UINT id) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window;
    // Without TTF_IDISHWND the id is a plain number and the tool is a rectangle in the window, not
    // a child window.
    tool.uId = id;
    return tool;
}

}  // namespace

void ConflictWindow::Repaint() const {
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

// Has to follow compositor.Init at creation, and runs again with each change of the scale.
void ConflictWindow::SetUpDrawing() {
    compositor.OnDpiChanged(scale);
    painter.Attach(&compositor);
    painter.SetScale(scale);
}

// Called from WM_CREATE, when Run has already stored both paths and the window's own scale is
// known. If the control cannot be made, the dialog works on without tooltips.
void ConflictWindow::CreateTooltip() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    // TTS_NOPREFIX keeps an ampersand in a path visible instead of taking it as a shortcut mark.
    // TTS_ALWAYSTIP shows the tips even while the window is not active.
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    if (tip == nullptr) return;
    tooltip.Adopt(tip);
    // Setting a maximum width also lets the tooltip break long text into several lines; at scale
    // 1.5 the limit is 840 pixels.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, static_cast<LPARAM>(560 * scale));
    // The tooltip copies the texts; the rectangles stay empty until the details show the paths.
    for (const auto& [id, text] : {std::pair<UINT, const std::wstring*>{kSourceTool, &sourcePath},
                                   std::pair<UINT, const std::wstring*>{kExistingTool, &existingPath}}) {
        TTTOOLINFOW tool = PathTool(window, id);
        // The tooltip watches the window's mouse messages by itself, so HandleMessage does not
        // have to relay them.
        tool.uFlags = TTF_SUBCLASS;
        // The field is not const, though adding a tool only reads the text.
        tool.lpszText = const_cast<wchar_t*>(text->c_str());
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Does nothing when there is no tooltip or the window is gone. The edges are rounded outwards so
// that the area covers the whole text: 10.4 to 20.2 becomes 10 to 21.
void ConflictWindow::UpdatePathTooltip(UINT tool, const D2D1_RECT_F& rect) {
    if (tooltip.Get() == nullptr || window == nullptr) return;
    TTTOOLINFOW info = PathTool(window, tool);
    info.rect = RECT{static_cast<LONG>(std::floor(rect.left)), static_cast<LONG>(std::floor(rect.top)),
                     static_cast<LONG>(std::ceil(rect.right)), static_cast<LONG>(std::ceil(rect.bottom))};
    SendMessageW(tooltip.Get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

// The flag is flipped first, because both the new height and the layout are taken from it. The
// width is read from the window and kept, and the top left corner stays in place.
void ConflictWindow::ToggleDetails() {
    detailsExpanded = !detailsExpanded;
    if (window != nullptr) {
        RECT frame{};
        GetWindowRect(window, &frame);
        const int height = static_cast<int>((detailsExpanded ? kConflictExpandedHeightDip : kConflictHeightDip) * scale);
        // Sends WM_SIZE before it returns, and that handler brings the compositor to the new
        // height.
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The full paths show as tooltips only over the path texts that are on screen.
    const ConflictLayout layout = ComputeConflictLayout(scale, detailsExpanded);
    UpdatePathTooltip(kSourceTool, layout.sourcePath);
    UpdatePathTooltip(kExistingTool, layout.existingPath);
    Repaint();
}

// Stores the choice together with the state of the check box at that moment, then destroys the
// window. WM_NCDESTROY clears the window member during DestroyWindow, so the handle is copied
// first. Callers must check done before they go on with the window.
void ConflictWindow::Finish(uint32_t choice) {
    result.choice = choice;
    result.applyToAll = applyToAll;
    done = true;
    if (window != nullptr && IsWindow(window)) {
        const HWND closing = window;
        DismissModalPopup(closing, owner);
        DestroyWindow(closing);
    }
}

// The layout is computed afresh from the scale and the details state, so there is no stored copy
// to keep in step after a toggle or a change of dpi.
uint32_t ConflictWindow::HitTest(float x, float y) const {
    return ConflictHitTest(ComputeConflictLayout(scale, detailsExpanded), ShowsCheckBox(), x, y);
}

// Shared by mouse and keyboard. A card's element number goes to Finish as the choice, so the three
// card values must equal ops::kConflictReplace, ops::kConflictSkip and ops::kConflictKeepBoth,
// which the Alt shortcuts pass directly.
void ConflictWindow::ActOnElement(uint32_t element) {
    switch (element) {
        case kConflictReplaceCard:
        case kConflictSkipCard:
        case kConflictKeepBothCard:
            // The cards' elements are their choices.
            Finish(element);
            return;
        case kConflictApplyToAll:
            // No repaint here: both ways in, the key handler and the mouse release, repaint
            // afterwards unless the dialog is done.
            applyToAll = !applyToAll;
            return;
        case kConflictDetails:
            ToggleDetails();
            return;
        case kConflictCancelButton:
        case kConflictClose:
            Finish(ops::kConflictCancel);
            return;
        default:
            return;
    }
}

// The same stop number can mean another element depending on whether the check box is shown, so
// the lookup must use the same ShowsCheckBox answer as the stop count in the Tab handling.
void ConflictWindow::ActOnStop(int32_t stop) { ActOnElement(ConflictStopElement(stop, ShowsCheckBox())); }

LRESULT ConflictWindow::HandleKeyDown(WPARAM key, LPARAM lParam) {
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    // Alt with a letter normally arrives as WM_SYSKEYDOWN, which HandleMessage answers. With Ctrl
    // held as well it comes as WM_KEYDOWN and is caught here.
    if (alt && (key == 'R' || key == 'S' || key == 'K')) {
        Finish(key == 'R' ? ops::kConflictReplace : key == 'S' ? ops::kConflictSkip : ops::kConflictKeepBoth);
        return 0;
    }
    switch (key) {
        case VK_TAB: {
            const int32_t count = ConflictStopCount(ShowsCheckBox());
            const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            // Going back adds count - 1 instead of subtracting one, so the value never turns
            // negative. With five stops, Shift+Tab from stop 0 gives (0 + 4) % 5 = 4.
            focused = (focused + (shift ? count - 1 : 1)) % count;
            Repaint();
            return 0;
        }
        case VK_RETURN:
        case VK_SPACE:
            ActOnStop(focused);
            // A card or the cancel button has destroyed the window by now; the check box and the
            // details button leave it open and need the new state drawn.
            if (!done) Repaint();
            return 0;
        case VK_ESCAPE:
            Finish(ops::kConflictCancel);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, WM_KEYDOWN, key, lParam);
}

LRESULT ConflictWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            scale = static_cast<float>(GetWindowDpi(window)) / 96.0f;
            backdrop = ApplyPopupWindowStyle(window, dark);
            // Makes CreateWindowExW return null, and Run then returns a default ConflictChoice.
            if (!compositor.Init(window)) return -1;
            SetUpDrawing();
            // After the scale is read, since the width limit of the tips depends on it.
            CreateTooltip();
            return 0;
        case WM_NCCALCSIZE:
            // The client area fills the whole window, so layout coordinates count from the
            // window's corner.
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_DESTROY:
            tooltip.Destroy();
            compositor.ReleaseDeviceResources();
            // However the window goes, its loop ends.
            done = true;
            return 0;
        case WM_NCDESTROY: {
            // The member is cleared before the default handling, which still needs the handle,
            // hence the copy. With the stored pointer set to zero, no later message reaches this
            // object.
            const HWND closing = window;
            SetWindowLongPtrW(closing, GWLP_USERDATA, 0);
            window = nullptr;
            return DefWindowProcW(closing, message, wParam, lParam);
        }
        case WM_MOVE:
            compositor.UpdateRenderingParams(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
            return 0;
        case WM_SIZE:
            // The message can arrive while there is no device context, and then there is nothing
            // to resize.
            if (compositor.deviceContext) compositor.Resize(LOWORD(lParam), HIWORD(lParam));
            Repaint();
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_NCHITTEST:
            // The close box is taken from the collapsed layout in either state, while HitTest uses
            // the current one. Opening the details must therefore not move it.
            return PopupHitTest(window, lParam, kConflictCaptionDip * scale, ComputeConflictLayout(scale, false).closeBox);
        case WM_KEYDOWN:
            return HandleKeyDown(wParam, lParam);
        case WM_SYSKEYDOWN:
            // Other Alt keys go on to the default handling. That is how Alt+F4 turns into WM_CLOSE
            // and cancels.
            if (wParam == 'R' || wParam == 'S' || wParam == 'K') {
                Finish(wParam == 'R' ? ops::kConflictReplace
                                     : wParam == 'S' ? ops::kConflictSkip : ops::kConflictKeepBoth);
                return 0;
            }
            break;
        case WM_CLOSE:
            Finish(ops::kConflictCancel);
            return 0;
        case WM_MOUSEMOVE: {
            const uint32_t hit = HitTest(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
            // Repaints only when the mouse has passed to another element, not for each move.
            if (hit != hovered) {
                hovered = hit;
                Repaint();
            }
            // Leave tracking is used up by one WM_MOUSELEAVE, so it is asked for again each time;
            // otherwise the hover look could stay after the mouse has gone.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = window;
            TrackMouseEvent(&track);
            return 0;
        }
        case WM_MOUSELEAVE:
            hovered = kConflictNone;
            Repaint();
            return 0;
        case WM_LBUTTONDOWN:
            pressed = HitTest(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
            // Keeps the release coming to this window when the button is let go outside it.
            SetCapture(window);
            Repaint();
            return 0;
        case WM_LBUTTONUP: {
            const uint32_t hit = HitTest(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
            // Kept in a local, because the member is cleared before the comparison so that the
            // pressed look goes away in either case.
            const uint32_t wasPressed = pressed;
            pressed = kConflictNone;
            if (GetCapture() == window) ReleaseCapture();
            if (hit != kConflictNone && hit == wasPressed) {
                // A clicked card also takes the keyboard focus. The subtraction needs the card
                // elements to be consecutive and to be the first stops in the same order: the
                // replace card gives stop 0.
                if (hit >= kConflictReplaceCard && hit <= kConflictKeepBothCard) {
                    focused = static_cast<int32_t>(hit - kConflictReplaceCard);
                }
                ActOnElement(hit);
                // The click closed the dialog, so there is nothing left to draw.
                if (done) return 0;
            }
            Repaint();
            return 0;
        }
        case WM_DPICHANGED: {
            // The high word holds the new dpi: 192 gives 2. The scale is set before the window is
            // resized, so whatever is computed after that uses the new one.
            scale = static_cast<float>(HIWORD(wParam)) / 96.0f;
            SetUpDrawing();
            if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
                // The suggested size is taken as well as the position, because the dialog's size
                // is a fixed measure times the scale and does not depend on its texts.
                SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // The path rectangles are in pixels, so they have to be set again at the new scale.
            // While the details are closed there are no path areas to move.
            if (detailsExpanded) {
                const ConflictLayout layout = ComputeConflictLayout(scale, true);
                UpdatePathTooltip(kSourceTool, layout.sourcePath);
                UpdatePathTooltip(kExistingTool, layout.existingPath);
            }
            Repaint();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The object arrives as the creation parameter and is tied to the window at WM_NCCREATE. Setting
// the window member there lets WM_CREATE use it, although CreateWindowExW has not returned yet.
// Messages without an object get the default handling.
LRESULT CALLBACK ConflictWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<ConflictWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self != nullptr) self->window = hwnd;
    }
    auto* self = reinterpret_cast<ConflictWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

// Blocks until the dialog is done. All state is set anew first, so nothing of an earlier run
// carries over, and it is set before the window is created because WM_CREATE already uses the
// paths and the theme flag.
ConflictChoice ConflictWindow::Run(HWND ownerWindow, const ops::ConflictItemInfo& prompt, bool darkTheme,
                                   const D2D1_COLOR_F& accentColour) {
    owner = ownerWindow;
    sourcePath = PlainPathsInText(prompt.sourcePath);
    existingPath = PlainPathsInText(prompt.targetPath);
    sourceSize = prompt.sourceSize;
    existingSize = prompt.targetSize;
    sourceTime = prompt.sourceWriteTime;
    existingTime = prompt.targetWriteTime;
    remaining = prompt.conflictsAhead;
    dark = darkTheme;
    accent = accentColour;
    result = ConflictChoice{};
    detailsExpanded = false;
    applyToAll = false;
    done = false;
    hovered = kConflictNone;
    pressed = kConflictNone;
    focused = 0;
    // Serves only the starting size; WM_CREATE reads the scale again from the window itself.
    // Without an owner the desktop's dpi is used.
    scale = static_cast<float>(GetWindowDpi(owner != nullptr ? owner : GetDesktopWindow())) / 96.0f;

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterConflictClass(instance)) return ConflictChoice{};
    const int width = static_cast<int>(kConflictWidthDip * scale);
    const int height = static_cast<int>(kConflictHeightDip * scale);
    const HWND created = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, kConflictWindowClass,
                                         LocalizedString(kTextConflictTitle).c_str(),
                                         WS_POPUP | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT, width,
                                         height, owner, nullptr, instance, this);
    if (created == nullptr) {
        window = nullptr;
        return ConflictChoice{};
    }
    // The shared loop re-posts a WM_QUIT it takes off the queue once the window is gone, so that
    // the program's own loop still ends; the answer then stays cancel.
    RunModalPopup(window, owner, done);
    // Finish has already stored the check box for an answered dialog. For a window destroyed
    // without Finish, this line still hands on whether it was ticked.
    if (result.choice == ops::kConflictCancel) result.applyToAll = applyToAll;
    return result;
}

// The dialog object can live on the stack, because Run returns only when the modal run is over.
ConflictChoice ShowConflictDialog(HWND owner, const ops::ConflictItemInfo& prompt, bool dark,
                                  const D2D1_COLOR_F& accent) {
    ConflictWindow dialog;
    return dialog.Run(owner, prompt, dark, accent);
}

}  // namespace quorl::ui
