#pragma once

// The Fluent-style painter: the one object through which a custom-drawn surface puts text, rounded
// shapes, icons and controls on screen in the colours of the frame's theme. A surface keeps a painter
// as a plain member and, at the start of every frame and between its compositor's BeginDraw and
// EndDraw, calls Attach, SetScale and BeginFrame in that order before it draws.
//
// Lengths handed to the painter are DIPs already multiplied by the painter's scale; the measuring
// operations answer in the same unit. Colours are straight (not premultiplied) with channels 0..1.
// Text alignment codes are 0 leading, 1 centre, 2 trailing. Nothing here reports errors: an operation
// that cannot draw (no device context, no format, an empty rectangle, a failed layout) draws nothing.
//
// Everything runs on the thread that owns the surface. The text-layout caches are per thread and shared
// by all painters of that thread.

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/tween.h"

namespace quorl::ui {
class Compositor;
struct Theme;
}  // namespace quorl::ui

namespace quorl::ui::fluent {

// The painter's theme brushes, one per slot, recoloured from the theme at every BeginFrame.
enum BrushSlot : int {
    kBrushBackground = 0,
    kBrushText = 1,
    kBrushTextSecondary = 2,
    kBrushTextTertiary = 3,
    kBrushHoverFill = 4,
    kBrushPressedFill = 5,
    kBrushSelectionFill = 6,
    kBrushControlFill = 7,
    kBrushControlFillHover = 8,
    kBrushBorder = 9,
    kBrushDivider = 10,
    kBrushStrongStroke = 11,
    kBrushFlyoutBackground = 12,
    kBrushAccent = 13,
    kBrushAccentLight = 14,
    kBrushAccentDark = 15,
    kBrushTextOnAccent = 16,
    kBrushTextOnAccentMuted = 17,  // textOnAccent with 0.63 of its alpha
    kBrushDanger = 18,
    kBrushDangerPressed = 19,
    kBrushWhite = 20,
    kBrushScrollThumb = 21,
    kBrushSurfaceRaised = 22,
};
inline constexpr std::size_t kBrushSlotCount = 23;

// The painter's own text formats, rebuilt when the scale or the text generation changes.
enum TextFormatSlot : int {
    kFormatBody = 0,      // UI text 14
    kFormatSecondary = 1, // UI text 13
    kFormatSemibold = 2,  // UI text 13, weight 600
    kFormatSmall = 3,     // UI text 12
    kFormatIcon12 = 4,
    kFormatIcon14 = 5,
    kFormatIcon10 = 6,
};
inline constexpr std::size_t kTextFormatCount = 7;
inline constexpr std::size_t kTrimmingSignCount = 2;  // ellipses of the body and secondary formats

// The key of both text-layout caches. Sizes are kept in 1/64 DIP so that a rectangle that moves, or
// changes size by less than 1/128 DIP, finds the same layout.
struct LayoutKey {
    std::uintptr_t format = 0;  // the IDWriteTextFormat's identity
    std::wstring text;
    int32_t width64 = 0;
    int32_t height64 = 0;    // 0 in the measure cache
    uint32_t alignment = 0;  // DWRITE_TEXT_ALIGNMENT; 0 in the measure cache
    uint64_t generation = 0; // TextGeneration() when the layout was made

    bool operator==(const LayoutKey& other) const = default;
};

// 64-bit FNV-1a of each field, folded in field order into a seed that starts as the format's hash.
struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const noexcept;
};

// The hash of a key given by its parts, without the copy of the text that a LayoutKey owns; equal to
// LayoutKeyHash of the same key.
uint64_t HashLayoutKey(std::uintptr_t format, std::wstring_view text, int32_t width64, int32_t height64,
                       uint32_t alignment, uint64_t generation);

inline constexpr std::size_t kDrawLayoutCacheLimit = 1024;
inline constexpr std::size_t kMeasureLayoutCacheLimit = 256;

// A layout of the text in the format sized width x height with the DirectWrite alignment and a
// centred paragraph, from the calling thread's draw cache. Borrowed: valid until that cache is
// cleared. Null without a compositor, factory or format, for an empty text, or when DirectWrite fails
// (nothing is cached then, so the next call tries again).
IDWriteTextLayout* GetDrawLayout(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text,
                                 float width, float height, uint32_t alignment);

// A layout of the text wrapped at maxWidth, leading and top-aligned and untrimmed, from the calling
// thread's measure cache. Borrowed like GetDrawLayout's; null also when maxWidth is not positive.
IDWriteTextLayout* GetMeasureLayout(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text,
                                    float maxWidth);

// Releases every layout of both caches of the calling thread.
void ClearLayoutCaches();

// What a cache of the calling thread holds and has done since the thread started.
struct LayoutCacheStats {
    std::size_t entries = 0;
    uint64_t hits = 0;
    uint64_t created = 0;  // layouts made and inserted after a miss
    uint64_t clears = 0;   // whole clearings, by overflow or ClearLayoutCaches
};
LayoutCacheStats DrawLayoutCacheStats();
LayoutCacheStats MeasureLayoutCacheStats();

class Painter {
public:
    Painter() = default;
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // ---- Binding and frames ----------------------------------------------------------------------

    // Binds to a compositor (null detaches). A no-op while the compositor and its device context are
    // the ones already bound; otherwise every device and text resource is dropped.
    void Attach(Compositor* compositor);
    // The UI scale, never below 0.25. A change of more than 0.001 drops the text formats and layouts.
    void SetScale(float scale);
    // Starts a frame in the theme's colours. False, with nothing to be drawn in this frame, when no
    // compositor is attached or it has no device context.
    bool BeginFrame(const Theme& theme, bool highContrast);
    // Drops the thread's layouts and the painter's text formats, so that the next BeginFrame builds them
    // again (after a font or language change, or a rebuilt device).
    void ResetTextCache();

    // ---- Shapes -----------------------------------------------------------------------------------

    void FillRoundedRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour);
    void FillRoundedRectSlot(const D2D1_RECT_F& rect, float radius, int slot);
    // The stroke lies inside the rectangle: it is inset by half the width (at least 1) on every side.
    void StrokeRoundedRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour, float width);
    void StrokeRoundedRectSlot(const D2D1_RECT_F& rect, float radius, int slot, float width);
    // The one brush of every ad-hoc colour, recoloured; borrowed. Null when it cannot be made.
    ID2D1SolidColorBrush* SharedBrush(const D2D1_COLOR_F& colour);

    // ---- Text and icons ---------------------------------------------------------------------------
    // windows.h maps DrawText to DrawTextW; the member is renamed with it wherever this header is seen,
    // so callers write DrawText as usual.

    // DrawTextWithTint over the theme's background (opaque white without a theme).
    void DrawText(std::wstring_view text, const D2D1_RECT_F& rect, IDWriteTextFormat* format,
                  const D2D1_COLOR_F& colour, int alignment);
    // One line of text centred vertically in the rectangle and clipped to it. `background` is the
    // opaque colour behind the text, which only the zintra engine uses.
    void DrawTextWithTint(std::wstring_view text, const D2D1_RECT_F& rect, IDWriteTextFormat* format,
                          const D2D1_COLOR_F& colour, int alignment, const D2D1_COLOR_F& background);
    // Wrapped small text with its top-left corner at the origin, not clipped.
    void DrawSmallText(std::wstring_view text, D2D1_POINT_2F origin, float maxWidth, const D2D1_COLOR_F& colour);
    // An icon glyph as its built-in vector geometry when it has one, else as centred text in iconFormat.
    void DrawIcon(std::wstring_view glyph, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour,
                  IDWriteTextFormat* iconFormat);
    // DrawIcon with the attached compositor's icon format.
    void DrawIconGlyph(std::wstring_view glyph, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour);
    // The 13 px format, else the 14 px one, else the compositor's body format.
    IDWriteTextFormat* BodyFormat() const;
    // The 13 px semibold format, else the 12 px one, else the compositor's small format.
    IDWriteTextFormat* TitleFormat() const;

    // ---- Measuring (scaled DIPs) ------------------------------------------------------------------

    float MeasureChipWidth(std::wstring_view text);
    float MeasureButtonWidth(std::wstring_view label, std::wstring_view icon, bool chevron);
    // One line of body text with its padding; at least 32 scaled DIPs.
    float TextRowHeight();
    float MeasureSmallTextHeight(std::wstring_view text, float width);
    // The rectangle grown to the button's width (to the right) and the row height (about its centre).
    D2D1_RECT_F FitButtonRect(const D2D1_RECT_F& rect, std::wstring_view label, std::wstring_view icon,
                              bool chevron);
    // The highlight rectangle behind a label placed in a row, to be filled with radius 6 scaled DIPs.
    D2D1_RECT_F LayoutLabelRow(const D2D1_RECT_F& rect, std::wstring_view text, bool hasIcon);

    // ---- Buttons and toggles ----------------------------------------------------------------------
    // (drawn in their own source files; their declarations go here)

    // ---- Bars, fields and panels ------------------------------------------------------------------
    // (drawn in their own source files; their declarations go here)

    // ---- Rows, menu items and cards ---------------------------------------------------------------
    // (drawn in their own source files; their declarations go here)

    // ---- Data -------------------------------------------------------------------------------------
    // Read by the drawers; changed only through the operations above. Borrowed pointers are not owned.

    Compositor* compositor = nullptr;           // borrowed; null when detached
    ID2D1DeviceContext* deviceContext = nullptr; // borrowed; captured by BeginFrame
    const Theme* theme = nullptr;               // borrowed; the current frame's
    float scale = 1.0f;
    bool highContrast = false;
    bool dark = false;
    float formatsScale = 0;  // scale of the text formats; 0 when they are not built
    uint64_t formatsGeneration = 0;
    std::array<Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>, kBrushSlotCount> brushes;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> sharedBrush;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> strokeStyle;
    std::array<Microsoft::WRL::ComPtr<IDWriteTextFormat>, kTextFormatCount> textFormats;
    std::array<Microsoft::WRL::ComPtr<IDWriteInlineObject>, kTrimmingSignCount> trimmingSigns;

private:
    void EnsureTextFormats();
    void EnsureStrokeStyle();
    void ReleaseTextFormats();
    void ReleaseDeviceResources();
    // Text format 0, else the compositor's 14 px body format.
    IDWriteTextFormat* BodyTextFormat() const;
    // Text format 3, else the compositor's 12 px small format.
    IDWriteTextFormat* SmallTextFormat() const;

    // ---- Helpers of the control drawers -----------------------------------------------------------
};

}  // namespace quorl::ui::fluent
