#pragma once

// The program's own modal question window: a custom-drawn popup with a title, an icon in a tone
// colour, a message, an optional card of detail lines (usually paths), an optional footnote and two
// or three buttons. A caller fills a ConfirmDialogSpec and calls Confirm (yes or no) or
// ShowConfirmDialog (which of up to three buttons); the answer comes when the window has closed.
// The dialog runs as a modal popup (ui/popups/modal_popup.h) over its owner. UI thread only.

#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

struct Theme;

// The request; the dialog works on a prepared copy and never changes the caller's.
struct ConfirmDialogSpec {
    std::wstring title;            // also the window's caption text
    std::wstring message;          // may hold line breaks
    std::wstring primary_label;    // rightmost button; empty shows "OK"
    std::wstring secondary_label;  // leftmost button; empty shows "Cancel"
    bool destructive = false;      // danger-filled primary, danger tone when the tone is automatic
    std::wstring alternate_label;  // a third button between the two, only when non-empty
    std::vector<std::wstring> detail_lines;
    std::wstring detail_glyph;     // icon-font glyph of every detail row; empty draws U+E8A5
    std::wstring footnote;
    int32_t tone = 0;              // 0 automatic, 1 information, 2 question, 3 warning, 4 danger
    std::wstring icon_glyph;       // overrides the tone's glyph
    // The button focused when the dialog opens: 1 primary; 2 the alternate, or the secondary without
    // one; anything else the secondary.
    uint32_t default_button = 1;
};

// Button ids of the hit test, the visual state and the focus.
inline constexpr uint32_t kConfirmNone = 0;
inline constexpr uint32_t kConfirmPrimary = 1;
inline constexpr uint32_t kConfirmSecondary = 2;
inline constexpr uint32_t kConfirmClose = 3;
inline constexpr uint32_t kConfirmAlternate = 4;

// Results: 0 cancelled (secondary, close button, Esc, WM_CLOSE, WM_QUIT, creation failure), 1 the
// primary button, 2 the alternate button.
inline constexpr int32_t kConfirmCancelled = 0;
inline constexpr int32_t kConfirmAnsweredPrimary = 1;
inline constexpr int32_t kConfirmAnsweredAlternate = 2;

struct ConfirmDialogVisual {
    uint32_t hovered = 0;
    uint32_t pressed = 0;
    uint32_t focused = kConfirmPrimary;
    bool focus_visible = false;
};

// The dialog's own wrapping text formats: title (display 18, weight 600), body (UI 14) and small
// (UI 12.5).
struct ConfirmDialogFormats {
    Microsoft::WRL::ComPtr<IDWriteTextFormat> title;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> body;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> smallText;

    // Releases the three and makes them again for the scale; false without a factory or when a
    // format cannot be made (the dialog still lays out and draws what it can).
    bool Create(IDWriteFactory* factory, float scale);
};

// The computed geometry in client pixels.
struct ConfirmDialogLayout {
    float width = 0;
    float height = 0;
    float caption_height = 0;  // the strip that drags the window
    D2D1_RECT_F close_button{};
    D2D1_RECT_F icon{};
    D2D1_RECT_F title_rect{};
    D2D1_RECT_F message_rect{};
    D2D1_RECT_F detail_rect{};
    std::vector<D2D1_RECT_F> detail_rows;
    D2D1_RECT_F footnote_rect{};
    D2D1_RECT_F footer_rect{};
    D2D1_RECT_F primary_rect{};
    D2D1_RECT_F alternate_rect{};  // empty without an alternate button
    D2D1_RECT_F secondary_rect{};
};

// The request made ready for showing: paths in the texts made plain, default button labels, and the
// message's trailing line feeds and spaces removed.
ConfirmDialogSpec PrepareConfirmSpec(ConfirmDialogSpec spec);
// The detail rows shown: every line up to five; else the first four and a "%zu more" row.
std::vector<std::wstring> ConfirmDisplayLines(const ConfirmDialogSpec& spec);
// The text Ctrl+C puts on the clipboard: title, message, every detail line and the footnote.
std::wstring ConfirmCopyText(const ConfirmDialogSpec& spec);
// The focus cycle: secondary, alternate, primary; or secondary, primary without an alternate.
std::vector<uint32_t> ConfirmFocusOrder(const ConfirmDialogSpec& spec);
// The visual state the dialog opens with: the default button focused, the ring shown unless that is
// the primary button.
ConfirmDialogVisual ConfirmInitialVisual(const ConfirmDialogSpec& spec);
// The result of closing with a button id: 1 for the primary, 2 for the alternate, 0 for the
// secondary and the close button, -1 for any other id (which does not close).
int32_t ConfirmResultOfButton(uint32_t button);

ConfirmDialogLayout ComputeConfirmLayout(const ConfirmDialogSpec& spec, fluent::Painter& painter,
                                         IDWriteFactory* factory, const ConfirmDialogFormats& formats, float scale);
uint32_t ConfirmHitTest(const ConfirmDialogLayout& layout, bool hasAlternate, float x, float y);

// One frame of the dialog, drawn between Compositor::BeginPopupDraw and Compositor::EndPopupDraw.
void DrawConfirmDialog(Compositor& compositor, fluent::Painter& painter, const Theme& theme,
                       const ConfirmDialogSpec& spec, const ConfirmDialogLayout& layout,
                       const ConfirmDialogFormats& formats, const ConfirmDialogVisual& visual, bool dark,
                       bool highContrast);

// The state of one open dialog; lives on the stack of the call.
struct ConfirmWindow {
    HWND window = nullptr;
    HWND owner = nullptr;
    Compositor compositor;
    fluent::Painter painter;
    ConfirmDialogFormats formats;
    ConfirmDialogLayout layout;
    ConfirmDialogVisual visual;
    ConfirmDialogSpec spec;
    D2D1_COLOR_F accent{0.0f, 0.4706f, 0.8314f, 1.0f};
    int32_t result = kConfirmCancelled;
    float scale = 1.0f;
    bool dark = false;
    bool backdrop = false;
    bool done = false;
    bool resizing = false;
};

// The window class of the dialog.
inline constexpr wchar_t kConfirmWindowClass[] = L"QuorlConfirmWindow";

int32_t RunConfirmWindow(ConfirmWindow& dialog, HWND owner, const ConfirmDialogSpec& spec, bool dark,
                         const D2D1_COLOR_F& accent);
// True when the primary button answered.
bool Confirm(HWND owner, const ConfirmDialogSpec& spec, bool dark, const D2D1_COLOR_F& accent);
// 0, 1 or 2 (see the results above).
int32_t ShowConfirmDialog(HWND owner, const ConfirmDialogSpec& spec, bool dark, const D2D1_COLOR_F& accent);

}  // namespace quorl::ui
