#pragma once

// The machinery that a main window's four inline EDIT controls share (the omnibar, the filter box,
// the row rename and the tag rename): making one, its font and background brush, the first and the
// last step of every inline EDIT's subclass procedure, the background fill and the placement of an
// EDIT over a rectangle of the drawn frame. Also the window procedure's duties towards the four:
// their colours, fonts after a DPI or text-scale change, brush after a theme change, placement on
// every frame and destruction with the window. UI thread only.
//
// Every inline EDIT procedure has this shape: installed with SetWindowSubclass under id 1 with the
// window's AppState as reference data, it first calls PreHandleInlineEditMessage and returns its
// result when that handled the message; then it handles its own messages (keys, focus loss,
// background erase); everything else goes to ForwardInlineEditMessage, whose result it returns.

#include <windows.h>
#include <commctrl.h>
#include <d2d1.h>

#include <string>

namespace quorl {

class AppState;

// The subclass id of every inline EDIT procedure.
inline constexpr UINT_PTR kInlineEditSubclassId = 1;

// Makes the inline-edit font (14 DIP at the window's scale) and brush when they are missing; never
// replaces existing ones.
void EnsureEditResources(AppState& state);

// A new hidden EDIT child of the main window, layered with alpha 255, unthemed, in the inline-edit
// font and subclassed with `proc`; null when it cannot be made or made layered.
HWND CreateInlineEdit(AppState& state, SUBCLASSPROC proc);

// The first step of every inline EDIT procedure: Ctrl+Tab (Alt up) goes to the window's key handler
// and never reaches the EDIT; everything else is offered to the compositor's EDIT hooks. True when
// the message was handled, with its result in `*result`.
bool PreHandleInlineEditMessage(AppState& state, HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                LRESULT* result);

// The default processing that ends an inline EDIT procedure.
LRESULT ForwardInlineEditMessage(AppState* state, HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the EDIT's client area with the edit background; false only without a state.
bool PaintInlineEditBackground(HWND edit, HDC dc, AppState* state);

// Puts the EDIT one text line high, at least 40 px wide, centred in `rect` (client pixels of the
// main window, at least 18 px high), with the margins in DIP at `scale`.
void PlaceInlineEdit(HWND edit, HWND main, D2D1_RECT_F rect, float scale, int leftMarginDip, int rightMarginDip);

// The whole text of an EDIT (empty for a null or destroyed window).
std::wstring InlineEditText(HWND edit);

// The window procedure's answer to WM_CTLCOLOREDIT of its child EDITs.
LRESULT AnswerInlineEditColours(AppState& state, HDC dc);

// After a DPI or text-scale change: a new font for every existing inline EDIT.
void RefreshInlineEditFonts(AppState& state);

// After a dark or light change: a new brush, and the four EDITs erased again.
void ApplyThemeMode(AppState& state);

// Puts every open inline EDIT where the frame shows its field; called on every rendered frame.
void PlaceOpenInlineEdits(AppState& state);

// At WM_DESTROY of the main window: destroys the four EDITs and frees the font and the brush.
void DestroyInlineEdits(AppState& state);

}  // namespace quorl
