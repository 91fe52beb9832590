#pragma once

// The toolbar customise window: a modal, custom-drawn popup over a main window with three sections
// (the New button's main action, the pinned commands, the pinned applications). It knows nothing of
// commands, settings or applications: it shows the rows of a spec, lets the user check them and add
// application rows, and on the primary button hands the changed request back.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <utility>

#include "common/menu_icon_pixels.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"

namespace quorl::ui {

struct ToolbarCustomizeRow {
    // One icon-font character before the label; may be empty.
    std::wstring glyph;
    std::wstring label;
    // Secondary text at the row's right end; may be empty.
    std::wstring detail;
    // Application rows; may be null.
    std::shared_ptr<const common::MenuIconPixels> icon;
    // A short text drawn as an accent pill after the label; may be empty.
    std::wstring badge;
    // The program or shortcut of an application row; rows are matched by it.
    std::wstring path;
    // Shown checked and disabled; cannot be toggled or focused.
    bool locked = false;
    bool checked = false;
};

struct ToolbarCustomizeSpec {
    std::wstring title;
    std::wstring description;
    std::wstring first_heading;
    std::wstring second_heading;
    std::wstring primary_text;
    std::wstring secondary_text;
    // Radio choices: exactly one is meant to be checked.
    std::vector<ToolbarCustomizeRow> first_rows;
    // Check boxes.
    std::vector<ToolbarCustomizeRow> second_rows;
    // An empty heading hides the whole application section.
    std::wstring app_heading;
    std::wstring app_subheading;
    std::wstring add_text;
    std::wstring add_hint;
    std::wstring app_note;
    std::vector<ToolbarCustomizeRow> app_rows;
    // The most application rows that may be checked at once.
    uint64_t app_limit = 0;
    // Fills a new application row; the window passes itself as the owner of any window it opens.
    // Without it the add row is neither drawn nor reachable.
    std::function<bool(HWND, ToolbarCustomizeRow&)> add;
};

// Where everything of the window lies, in pixels. A part that is not shown keeps an empty rectangle.
struct ToolbarCustomizeLayout {
    float width = 0;
    float height = 0;
    float caption_height = 0;
    D2D1_RECT_F close_button{};
    D2D1_RECT_F title{};
    D2D1_RECT_F description{};
    D2D1_RECT_F first_heading{};
    D2D1_RECT_F second_heading{};
    D2D1_RECT_F app_heading{};
    std::vector<D2D1_RECT_F> first_rows;
    std::vector<D2D1_RECT_F> second_rows;
    std::vector<D2D1_RECT_F> app_rows;
    D2D1_RECT_F add_row{};
    D2D1_RECT_F app_note{};
    D2D1_RECT_F footer{};
    D2D1_RECT_F primary_button{};
    D2D1_RECT_F secondary_button{};
};

// The Direct2D bitmaps of the application rows' icons, made once per icon object for one device
// context and emptied when the context changes.
struct ToolbarIconBitmaps {
    ID2D1DeviceContext* context = nullptr;
    std::vector<std::pair<std::shared_ptr<const common::MenuIconPixels>, Microsoft::WRL::ComPtr<ID2D1Bitmap>>> bitmaps;
    void Clear() {
        bitmaps.clear();
        context = nullptr;
    }
};

// Element ids of the window.
inline constexpr int kCustomizeNone = 0;
inline constexpr int kCustomizePrimary = 1;
inline constexpr int kCustomizeSecondary = 2;
inline constexpr int kCustomizeClose = 3;
inline constexpr int kCustomizeAddRow = 4;
inline constexpr int kCustomizeFirstBase = 100;
inline constexpr int kCustomizeSecondBase = 200;
inline constexpr int kCustomizeAppBase = 300;

inline constexpr wchar_t kToolbarCustomizeClass[] = L"QuorlToolbarCustomizeWindow";

// The state of one running window.
struct ToolbarCustomizeWindow {
    HWND owner = nullptr;
    HWND window = nullptr;
    Compositor compositor;
    fluent::Painter painter;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> title_format;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> body_format;
    ToolbarCustomizeLayout layout;
    int hover = kCustomizeNone;
    int pressed = kCustomizeNone;
    int focus = kCustomizePrimary;
    bool focus_visible = false;
    ToolbarIconBitmaps icons;
    ToolbarCustomizeSpec spec;
    D2D1_COLOR_F accent{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    float scale = 1.0f;
    bool dark = false;
    bool backdrop = false;
    bool result = false;
    bool done = false;
    bool resizing = false;
};

// Lays the window out; in one column it lays out again in two when the content is taller than a
// positive `max_height` and there is an application section.
ToolbarCustomizeLayout LayoutToolbarCustomize(const ToolbarCustomizeSpec& spec, fluent::Painter& painter,
                                              IDWriteFactory* factory, IDWriteTextFormat* title_format,
                                              IDWriteTextFormat* body_format, float scale, float max_height,
                                              bool two_columns);

// The element under a point (client pixels).
int ToolbarCustomizeHitTest(const ToolbarCustomizeSpec& spec, const ToolbarCustomizeLayout& layout, float x, float y);
// The elements the focus visits, in order.
std::vector<int> ToolbarCustomizeFocusOrder(const ToolbarCustomizeSpec& spec);

// Draws one frame's content between the compositor's popup begin and end.
void DrawToolbarCustomize(fluent::Painter& painter, const Theme& theme, const ToolbarCustomizeSpec& spec,
                          const ToolbarCustomizeLayout& layout, IDWriteTextFormat* title_format,
                          IDWriteTextFormat* body_format, int hover, int pressed, int focus, bool focus_visible,
                          bool high_contrast, ToolbarIconBitmaps& icons);

// Runs the window over `owner`; true when the user chose the primary button, `spec` then holding the
// window's working copy. On false the spec is untouched.
bool ShowToolbarCustomize(HWND owner, ToolbarCustomizeSpec& spec, bool dark, const D2D1_COLOR_F& accent);
// A test's stand-in for the window: when set, ShowToolbarCustomize hands it the spec, which it may
// change as the user would, and answers with its result (true for the primary button) without any
// window; on false the caller's spec stays as it was. An empty hook puts the window back.
using ToolbarCustomizeHook = std::function<bool(ToolbarCustomizeSpec& spec)>;
void SetToolbarCustomizeHookForTesting(ToolbarCustomizeHook hook);
// The same with the caller's window state, which tests read.
bool RunToolbarCustomize(ToolbarCustomizeWindow& state, HWND owner, ToolbarCustomizeSpec& spec, bool dark,
                         const D2D1_COLOR_F& accent);

}  // namespace quorl::ui
