#pragma once

// The shared pieces of the program's borderless popup windows (dialogs, progress and conflict windows,
// pickers): their DWM styling, the non-client hit test that gives them resize edges and a caption, centring
// over the owner, rectangle scaling, the shortening of paths and texts to a width, and the redirection of
// keyboard messages while a modal popup disables its owner. The frame itself is begun and ended by
// Compositor::BeginPopupDraw and Compositor::EndPopupDraw. Everything runs on the popup's own thread.

#include <windows.h>
#include <d2d1.h>
#include <dwmapi.h>

#include <functional>
#include <string>
#include <string_view>

namespace quorl::ui {

// The width of a drawn text, in the unit of the width it is compared with.
using TextWidthMeasure = std::function<float(std::wstring_view)>;

// The DWM and system calls of the window styling (the popups' ApplyPopupWindowStyle and the main windows'
// ApplyWindowBackdrop), replaceable so that a test can record the attribute calls and refuse one; Wine
// answers every attribute with S_OK and shows nothing.
struct PopupStyleCalls {
    HRESULT (*setWindowAttribute)(HWND window, DWORD attribute, const void* value, DWORD size) = nullptr;
    HRESULT (*extendFrameIntoClientArea)(HWND window, const MARGINS* margins) = nullptr;
    bool (*highContrastOn)() = nullptr;
    // Whether the system is Windows 11, which alone offers the system backdrops of ApplyWindowBackdrop;
    // null keeps the system's answer, decided once per process.
    bool (*windows11)() = nullptr;
};
// Installs the calls used by the styling functions; null puts back the system's.
void SetPopupStyleCallsForTesting(const PopupStyleCalls* calls);
// The calls in use: the system's, or those a test installed.
const PopupStyleCalls& CurrentPopupStyleCalls();

// Styles the popup for the theme and asks for the system backdrop. True only when high contrast is off and
// the backdrop was accepted; the caller keeps the result and passes it to every BeginPopupDraw.
bool ApplyPopupWindowStyle(HWND window, bool dark);

// The alpha of a popup's background. A translucent background shows the system backdrop only when the
// frame is presented through composition and the backdrop was accepted; in every other case (an HWND swap
// chain in particular, whose transparent pixels come out black) the background is opaque.
float PopupBackgroundAlpha(bool dark, bool highContrast, bool backdropActive, bool presentsThroughComposition);

// The answer to WM_NCHITTEST: resize edges in the frame bands, the caption in the top captionHeight pixels of
// the client area except inside captionExclusion (client pixels), the client area elsewhere.
UINT PopupHitTest(HWND window, LPARAM lParam, float captionHeight, const D2D1_RECT_F& captionExclusion);

// The resize edge or corner of a window rectangle under a screen point, with resize bands of
// `horizontal` pixels at the left and right and `vertical` at the top and bottom; HTNOWHERE inside
// the bands. Corners win over edges.
UINT ResizeEdgeHit(const RECT& frame, POINT point, int horizontal, int vertical);

// Moves the window of the given outer size to the centre of its owner (or of its monitor's work area), kept
// inside the work area when clampToWorkArea is set.
void CenterPopupWindow(HWND window, HWND owner, int width, int height, bool clampToWorkArea);

// { x, y, x + width, y + height }, each times the scale.
D2D1_RECT_F ScaledRect(float scale, float x, float y, float width, float height);
float ScaleLength(float length, float scale);

// The path shortened in the middle, at its separators, to fit maxWidth; the head (drive or UNC server) and
// the parts nearest the file name are kept in preference.
std::wstring FitPathMiddle(const std::wstring& path, float maxWidth, const TextWidthMeasure& measure);
// The text cut at the end with an ellipsis to fit maxWidth; a surrogate pair is never split.
std::wstring FitTextEnd(const std::wstring& text, float maxWidth, const TextWidthMeasure& measure);

// DwmFlush of dwmapi.dll, looked up by name: the import library of dcomp.dll also offers a DwmFlush,
// and a call bound to that one reaches a function that some systems do not implement (Wine aborts
// the process). E_NOTIMPL when dwmapi.dll or its export is missing.
HRESULT FlushDwmComposition();

// For a modal popup's message loop, before TranslateMessage: a keyboard message aimed at the owner that the
// popup disabled goes to the popup's focus instead, and a system key without Alt becomes the plain key, so
// that F10 reaches the popup as an ordinary key.
void RedirectKeyToPopup(MSG& message, HWND popup);

}  // namespace quorl::ui
