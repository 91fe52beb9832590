#pragma once

// The program's own popup menu: its entries, and the layered popup window that shows them, runs its own
// modal loop and returns the command id the user chose (0 for nothing). A main window owns one on the
// heap; destroying the record destroys the menu's windows.

#include "common/menu_icon_pixels.h"
#include "ui/owned_window.h"

#include <windows.h>
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {

class Compositor;

// An inline button drawn across a menu row: a colour dot, or an icon-font glyph when `glyph` is set.
struct FluentMenuButton {
    int32_t id = 0;            // reported when clicked or its access key pressed; 0 chooses nothing
    D2D1_COLOR_F color{};
    bool selected = false;
    bool partial = false;
    std::wstring glyph;
    wchar_t mnemonic = 0;      // access key; 0 = none
};

// One entry of a popup menu. A value: copies are deep, a moved-from entry keeps empty strings and lists.
struct FluentMenuItem {
    uint32_t id = 0;           // 0 chooses nothing
    std::wstring label;
    std::wstring icon;         // icon-font glyphs of the icon column
    std::wstring detail;       // secondary text at the row's end (shortcut, path, count)
    std::wstring badge;
    bool enabled = true;
    bool separatorAfter = false;
    bool swatch = false;
    bool isChecked = false;
    bool partial = false;
    bool toggle = false;
    bool dimmed = false;
    bool dot = false;
    bool markerColumn = false;
    int32_t layoutIcon = 0;    // pane-layout pictogram 1..5, 0 none
    D2D1_COLOR_F swatchColor{};
    std::vector<FluentMenuButton> buttons;
    std::vector<FluentMenuItem> submenu;
    float iconScale = 1.0f;
    bool alignDetail = false;
    uint32_t trailingId = 0;   // the row's remove button; 0 = none
    std::wstring tooltip;
    wchar_t mnemonic = 0;      // access key; 0 = taken from the label
    std::shared_ptr<const common::MenuIconPixels> iconPixels;
};

// The entries a search menu shows for a query.
using FluentMenuItemProvider = std::function<std::vector<FluentMenuItem>(const std::wstring& query)>;

class FluentMenu {
public:
    FluentMenu() = default;
    ~FluentMenu();
    FluentMenu(const FluentMenu&) = delete;
    FluentMenu& operator=(const FluentMenu&) = delete;

    // Binds the menu to its owner and the owner's compositor and makes its window; may be called again
    // to re-bind. False when the window cannot be created.
    bool Create(HWND owner, Compositor* compositor, float scale);
    bool EnsureWindows();
    void SetAccent(bool dark, const D2D1_COLOR_F& accent);
    void SetRowHeight(float dip);

    // Shows the menu with its window's top-left corner (the 20-px shadow margin included) at `point`
    // and returns the chosen command id, 0 for nothing. The list and the provider are moved from.
    uint32_t Popup(POINT point, std::vector<FluentMenuItem>&& entries, FluentMenuItemProvider provider = {},
                   bool centreUnderCaption = false);
    // Opens under (or, near the screen's bottom, above) the anchor; checked entries show the check mark.
    uint32_t DropDown(const RECT& anchor, std::vector<FluentMenuItem>&& entries);
    void Dismiss();
    bool UpdateItems(std::vector<FluentMenuItem>&& entries);
    void RequestRefresh();

    HWND owner = nullptr;
    OwnedWindow window;
    Compositor* compositor = nullptr;
    float scale = 1.0f;
    bool dark = false;
    D2D1_COLOR_F accent{};
    // One-shot options, restored when Popup returns.
    float widthDip = 0;
    int32_t maxRows = 0;
    bool preselectFirst = true;
    bool selectAllOnOpen = true;
    std::wstring initialQuery;
    RECT anchorRect{};
    bool hasAnchor = false;
    RECT editRect{};
    bool hasEditRect = false;
    HWND attachedEdit = nullptr;
    // Persistent.
    bool topmost = false;
    std::wstring placeholder;
    // Results.
    bool enterWithoutChoice = false;
    std::wstring query;
    bool isOpen = false;
    bool closing = false;
    uint32_t result = 0;
};

// A test's stand-in for the menu's window and loop: when set, Popup hands it the entries it would show
// (after the same preparation DropDown makes) and returns what it answers, without any window.
using FluentMenuPopupHook =
    std::function<uint32_t(FluentMenu& menu, POINT point, const std::vector<FluentMenuItem>& entries)>;
void SetFluentMenuPopupHookForTesting(FluentMenuPopupHook hook);

}  // namespace quorl::ui
