#pragma once

// The colour picker: a small light-dismiss popup with a hue and saturation field, a brightness slider,
// four channel rows (red, green, blue or hue, saturation, value, and alpha) with number boxes and
// sliders, a hexadecimal box, a mode button and accept and cancel buttons. It draws off screen with
// Direct2D on its caller's compositor and shows the picture on a layered window with per-pixel alpha;
// its number and hexadecimal boxes are real EDIT controls placed over the drawn boxes.
//
// PickColor runs the picker's own message loop until it closes: it disables no window, and any mouse
// button pressed outside it cancels it (the click still reaches its window). While the loop runs it
// holds a ModalLoopScope over the owner, so a request that would destroy the owner (and the compositor
// the picker draws on) waits until the picker has returned. UI thread only.

#include "common/unique_handle.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/theme.h"

#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <string>

namespace quorl::ui {

class Compositor;
class FluentMenu;

inline constexpr wchar_t kColorPickerWindowClass[] = L"QuorlFluentColorPicker";

// Hit-test ids of the picker's parts.
enum ColorPickerPart : uint32_t {
    kPickerPartNone = 0,
    kPickerPartField = 1,   // hue and saturation
    kPickerPartValue = 2,   // brightness slider
    kPickerPartRow0 = 3,    // sliders of channel rows 0..3 are 3..6
    kPickerPartRow3 = 6,
    kPickerPartMode = 7,
    kPickerPartAccept = 8,
    kPickerPartCancel = 9,
};

// Edit fields 0..3 are the channel rows' number boxes, 4 the hexadecimal box. Each EDIT carries its
// field index + 1 as its control id.
inline constexpr int32_t kPickerEditCount = 5;
inline constexpr int32_t kPickerHexField = 4;

struct ColorPickerState;

// What an EDIT's subclass procedure needs: the picker and the field it edits.
struct ColorPickerEditRecord {
    ColorPickerState* state = nullptr;
    int32_t field = 0;
};

// One open picker; lives on the stack of PickColor (or of the picture capture).
struct ColorPickerState {
    HWND window = nullptr;
    HWND owner = nullptr;
    Compositor* compositor = nullptr;  // borrowed
    FluentMenu* menu = nullptr;        // borrowed, may be null
    float scale = 1.0f;
    bool dark = false;
    D2D1_COLOR_F accent{0.0f, 0.4706f, 0.8314f, 1.0f};
    Theme theme{};
    bool capture = false;  // the picture capture: no window, high contrast not consulted
    fluent::Painter painter;

    uint32_t color = 0xFF000000u;  // ARGB
    int32_t hue = 0;               // 0..359
    int32_t saturation = 0;        // 0..255
    int32_t value = 0;             // 0..255
    bool hsv_mode = false;
    bool updating_edits = false;
    bool done = false;
    bool chosen = false;

    int32_t x = 0;  // screen position of the window's top-left corner
    int32_t y = 0;
    int32_t slide = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Part rectangles in window pixels.
    D2D1_RECT_F card{};
    D2D1_RECT_F field_rect{};
    D2D1_RECT_F value_slider{};
    D2D1_RECT_F mode_button{};
    D2D1_RECT_F hex_box{};
    std::array<D2D1_RECT_F, 4> row_labels{};
    std::array<D2D1_RECT_F, 4> row_boxes{};
    std::array<D2D1_RECT_F, 4> row_sliders{};
    D2D1_RECT_F divider{};
    D2D1_RECT_F accept_button{};
    D2D1_RECT_F cancel_button{};

    std::array<HWND, kPickerEditCount> edits{};
    std::array<ColorPickerEditRecord, kPickerEditCount> edit_records{};
    common::UniqueFont edit_font;
    common::UniqueBrush edit_brush;
    int32_t text_height = 16;
    int32_t focused_field = -1;
    bool edits_shown = false;

    uint32_t hovered = kPickerPartNone;
    uint32_t dragging = kPickerPartNone;
    bool accept_pressed = false;
    bool cancel_pressed = false;
    bool mode_pressed = false;
    bool tracking_leave = false;

    // Off-screen output.
    common::UniqueMemoryDc memory_dc;
    common::UniqueBitmap dib;
    void* dib_bits = nullptr;
    int32_t dib_width = 0;
    int32_t dib_height = 0;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> field_bitmap;
    int32_t field_bitmap_size = 0;
    uint64_t field_bitmap_device = 0;  // the compositor's device generation it was made on

    ColorPickerState() = default;
    ColorPickerState(const ColorPickerState&) = delete;
    ColorPickerState& operator=(const ColorPickerState&) = delete;

    // Row k (0..3) set to n, clamped to the row's range.
    void SetChannel(int32_t row, int32_t number);
    // Reads edit field i and applies it.
    void CommitEdit(int32_t field);
    // Writes the current numbers into the edit fields except `skip` (-1 skips none).
    void UpdateEdits(int32_t skip);
    void SwitchMode();
    // Renders and, when that succeeds, presents at full opacity at the current slide offset.
    void Refresh();

    // Part rectangles and window size from the scale.
    void Layout();
    uint32_t HitTest(float px, float py) const;
    void PlaceEdits();
    bool Render();
    void Present(uint8_t opacity, int32_t slideOffset);

    // The number row k shows and its largest value.
    int32_t RowNumber(int32_t row) const;
    int32_t RowMaximum(int32_t row) const;
    // The drag of part 1..6 applied at a window point.
    void ApplyDrag(uint32_t part, float px, float py);
};

// Opens the picker with its top-left corner at a screen point (moved into the monitor's work area) and
// returns when it closed: true when the user accepted. On a normal run `*result` gets the accepted RGB
// (0x00RRGGBB, alpha dropped), or `initial` when cancelled; when the picker cannot open (no compositor
// or device context, no window class or window) it returns false and leaves `*result` untouched.
bool PickColor(HWND owner, Compositor* compositor, FluentMenu* menu, float scale, POINT point, uint32_t initial,
               bool dark, uint32_t* result);

// The picker in its capture state (colour 0x2FDFF1, RGB mode, accept hovered, no edit controls) written
// to a PNG file of the window size; true when every step succeeded.
bool RenderColorPickerToPng(Compositor* compositor, const std::wstring& path, bool dark, const D2D1_COLOR_F& accent,
                            float scale);

}  // namespace quorl::ui
