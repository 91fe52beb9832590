#pragma once

// The keyboard shortcut help: a modal overlay that covers a main window's client area with a dimmed
// layer and lists the program's shortcuts on a centred card, in six groups of rows, each an action
// and its keys in a key chip. It scrolls with the keyboard and the wheel and closes with Esc, Enter,
// its close button or a click outside the card. It draws with its own compositor, clearing to the
// dimmed layer every frame (translucent over the owner through composition; where composition is
// missing the HWND swap chain is opaque and the layer hides the owner), and runs its own message loop
// over the disabled owner. UI thread only.
//
// The texts listed here are this window's only: the keys themselves are handled by the main
// window's key handler and the command switch.

#include "ui/graphics/compositor.h"

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::ui {

struct ShortcutRow {
    int32_t action = 0;  // string id of the action
    std::wstring keys;   // the key combination as shown in the chip
};

struct ShortcutGroup {
    int32_t title = 0;  // string id of the group's title
    std::vector<ShortcutRow> rows;
};

// The six groups in their order, built afresh on every call: some key texts follow the UI language
// and the keyboard layout. The rows whose action text is one of `hidden_actions` are left out (their
// commands cannot run).
std::vector<ShortcutGroup> ShortcutGroups(const std::vector<int32_t>& hidden_actions = {});

// The name of the key left of 1 (scan code 0x29) on the thread's keyboard layout: its character
// when it types a printable one, else the layout's name of the key, else "`".
std::wstring KeyNameLeftOfOne();
// The rule behind KeyNameLeftOfOne with the layout's answers passed in: the virtual key of the scan
// code (0 for none), that key's character (the dead-key bit may be set) and the key's name.
std::wstring ChooseKeyName(UINT virtualKey, UINT character, std::wstring_view keyName);

// The geometry of one frame in client pixels.
struct ShortcutHelpLayout {
    D2D1_RECT_F card{};
    D2D1_RECT_F closeButton{};
    D2D1_RECT_F content{};  // the scrolled list area
    float contentHeight = 0;  // in DIP
    float maxScroll = 0;      // in pixels
    bool oneColumn = false;
};

// The layout for a client size in pixels at a scale (DPI / 96), of the rows ShortcutGroups gives for
// `hidden_actions`.
ShortcutHelpLayout LayoutShortcutHelp(float width, float height, float scale,
                                      const std::vector<int32_t>& hidden_actions = {});

// The colours of the window for the dark flag and the main window's accent.
struct ShortcutHelpColours {
    D2D1_COLOR_F scrim{};
    D2D1_COLOR_F card{};
    D2D1_COLOR_F primaryText{};
    D2D1_COLOR_F secondaryText{};
    D2D1_COLOR_F line{};
    D2D1_COLOR_F closeHover{};
    D2D1_COLOR_F chip{};
    D2D1_COLOR_F groupTitle{};
    D2D1_COLOR_F shadow{};
};
ShortcutHelpColours ShortcutHelpColoursFor(bool dark, const D2D1_COLOR_F& accent);

// One frame into the compositor's device context, at its client size, between the caller's
// BeginDraw and Clear (with the scrim colour) and its EndDraw. Nothing without a device context.
void DrawShortcutHelp(Compositor& compositor, bool dark, const D2D1_COLOR_F& accent, float scale, float scroll,
                      bool closeHovered, const std::vector<int32_t>& hidden_actions = {});

// The state of one open window, owned by the call that shows it.
struct ShortcutHelpWindow {
    HWND window = nullptr;  // set at WM_NCCREATE, cleared when the window is gone
    std::unique_ptr<Compositor> compositor;
    bool dark = false;
    bool closeRequested = false;  // ends the message loop; also set when the window is destroyed
    bool closeHovered = false;
    bool pressed = false;  // the left button went down in the window
    D2D1_COLOR_F accent{0.0f, 0.4706f, 0.8314f, 1.0f};
    float scale = 1.0f;   // the owner's DPI / 96 at opening
    float scroll = 0.0f;  // vertical offset of the list in pixels
    // The action texts whose rows are left out.
    std::vector<int32_t> hiddenActions;

    // A text format of the window: Microsoft JhengHei under Traditional Chinese, else Microsoft
    // YaHei; weight 600 when bold, else 400; `size` DIP times the text scale and `scale`. Null
    // without a factory or when it cannot be made.
    static Microsoft::WRL::ComPtr<IDWriteTextFormat> MakeTextFormat(IDWriteFactory* factory, float size, bool bold,
                                                                    float scale);
};

// The window class of the help window.
inline constexpr wchar_t kShortcutHelpWindowClass[] = L"QuorlShortcutHelp";

LRESULT CALLBACK ShortcutHelpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the window over `owner` with the state given (its hidden actions kept) and returns when it
// has closed; the state holds the window's last scroll and flags afterwards.
void RunShortcutHelp(ShortcutHelpWindow& help, HWND owner, bool dark, const D2D1_COLOR_F& accent);
// Shows the window over `owner`, without the rows of `hidden_actions`, and returns when it has closed.
void ShowShortcutHelp(HWND owner, bool dark, const D2D1_COLOR_F& accent,
                      const std::vector<int32_t>& hidden_actions = {});

}  // namespace quorl::ui
