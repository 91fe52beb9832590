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

#include "ui/graphics/tween.h"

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

// How a text format breaks and ends its lines. A layout takes these settings from its format when it
// is made and keeps them, and drawers switch them on shared formats for a single draw (a menu's
// one-line trimmed labels, a button's unwrapped caption): layouts of one format made under different
// settings are different layouts.
struct LineBreaking {
    uint32_t wordWrapping = 0;        // DWRITE_WORD_WRAPPING
    uint32_t trimming = 0;            // DWRITE_TRIMMING_GRANULARITY
    uint32_t delimiter = 0;           // trimming delimiter character
    uint32_t delimiterCount = 0;
    std::uintptr_t trimmingSign = 0;  // the trimming sign's identity; 0 without one

    bool operator==(const LineBreaking& other) const = default;
};

// The format's current line breaking.
LineBreaking LineBreakingOf(IDWriteTextFormat* format);

// The key of both text-layout caches. Sizes are kept in 1/64 DIP so that a rectangle that moves, or
// changes size by less than 1/128 DIP, finds the same layout.
struct LayoutKey {
    std::uintptr_t format = 0;  // the IDWriteTextFormat's identity
    std::wstring text;
    int32_t width64 = 0;
    int32_t height64 = 0;    // 0 in the measure cache
    uint32_t alignment = 0;  // DWRITE_TEXT_ALIGNMENT; 0 in the measure cache
    uint64_t generation = 0; // TextGeneration() when the layout was made
    LineBreaking lines;      // the format's at that time; all 0 in the measure cache, which sets its own

    bool operator==(const LayoutKey& other) const = default;
};

// 64-bit FNV-1a of each field (of each member of `lines` in turn), folded in field order into a seed
// that starts as the format's hash.
struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const noexcept;
};

// The hash of a key given by its parts, without the copy of the text that a LayoutKey owns; equal to
// LayoutKeyHash of the same key.
uint64_t HashLayoutKey(std::uintptr_t format, std::wstring_view text, int32_t width64, int32_t height64,
                       uint32_t alignment, uint64_t generation, const LineBreaking& lines);

inline constexpr std::size_t kDrawLayoutCacheLimit = 1024;
inline constexpr std::size_t kMeasureLayoutCacheLimit = 256;

// A layout of the text in the format sized width x height with the DirectWrite alignment and a
// centred paragraph, from the calling thread's draw cache. Borrowed: valid until that cache is
// cleared. Null without a compositor, factory or format, for an empty text, or when DirectWrite fails
// (nothing is cached then, so the next call tries again).
IDWriteTextLayout* GetDrawLayout(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text,
                                 float width, float height, uint32_t alignment);

// A one-line layout for drawing the text in a box of width x height, from the calling thread's draw
// cache: the format's own word wrapping, the given text and paragraph alignments, and the format's
// trimming; with `ellipsis`, no wrapping and character trimming with an ellipsis sign instead. Borrowed
// and null like GetDrawLayout's.
IDWriteTextLayout* GetLineLayout(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text,
                                 float width, float height, DWRITE_TEXT_ALIGNMENT alignment,
                                 DWRITE_PARAGRAPH_ALIGNMENT paragraph, bool ellipsis);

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

// ---- Records of the control, bar, field and panel drawers ----------------------------------------
// Plain values a caller fills for one frame. The drawers read only these fields; callers may keep
// further members of their own in records derived from them.

// Kinds of push button. A checked toggle or subtle toggle looks like an accent button; an unchecked
// subtle toggle like a subtle button and an unchecked toggle like a standard one.
enum ButtonKind : int32_t {
    kButtonStandard = 0,
    kButtonAccent = 1,
    kButtonDanger = 2,
    kButtonSubtle = 3,
    kButtonToggle = 4,
    kButtonSubtleToggle = 5,
};

struct ButtonSpec {
    D2D1_RECT_F rect{};
    std::wstring_view label;
    std::wstring_view icon;  // icon-font glyph text
    int32_t kind = kButtonStandard;
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool checked = false;  // toggle state of the toggle kinds
    bool focused = false;  // draw the keyboard focus ring
    bool iconOnly = false;
    bool chevron = false;
    bool elevated = false;           // outline and elevation line; ignored by subtle buttons
    bool iconDrawnByCaller = false;  // keep the icon's place empty for the caller's own image
    float chevronTurn = 0;           // 0 pointing down .. 1 turned by 180 degrees
};

// Check boxes and radio buttons.
struct ToggleState {
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool checked = false;
    bool focused = false;
};

// Toggle switches; `checked` means on.
struct SwitchState {
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool checked = false;
    bool focused = false;
    float knobPosition = -1;  // the thumb's travel 0..1 while animating; negative at rest
};

struct CaptionButtonState {
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool checked = false;
};

// Caption button kinds of a custom title bar; other kinds draw the glyph text they are given.
enum CaptionButtonKind : int {
    kCaptionMinimize = 1,
    kCaptionMaximize = 2,
    kCaptionRestore = 3,
    kCaptionClose = 4,
};

enum BadgeKind : int32_t {
    kBadgePlain = 0,
    kBadgeAccent = 1,
    kBadgeSuccess = 2,
    kBadgeWarning = 3,
    kBadgeError = 4,
    kBadgeOutlined = 5,
};

struct BadgeSpec {
    D2D1_RECT_F rect{};
    std::wstring_view text;
    int32_t kind = kBadgePlain;
    D2D1_COLOR_F customFill{};
    D2D1_COLOR_F customText{};
    bool useCustomColours = false;
    bool dot = false;  // a filled circle instead of a pill with text
};

enum InfoBarKind : int32_t {
    kInfoBarInformation = 0,
    kInfoBarSuccess = 1,
    kInfoBarWarning = 2,
    kInfoBarError = 3,
    kInfoBarNeutral = 4,
};

struct InfoBarSpec {
    D2D1_RECT_F rect{};
    std::wstring_view title;
    std::wstring_view message;
    int32_t kind = kInfoBarInformation;
    bool closeHovered = false;
    bool hasClose = false;
    float trailingReserve = 0;  // unscaled DIPs kept free right of the texts
    float closeInset = 0;       // unscaled DIPs, beyond 2, between the close button and the right edge
    std::wstring_view primaryAction;
    std::wstring_view secondaryAction;
    int32_t hoveredAction = -1;  // 0 primary, 1 secondary, anything else none
    D2D1_COLOR_F baseColour{};   // mixed against when its alpha is positive, else the theme's background
};

// Where the parts of an info bar lie; absent parts are all-zero rectangles.
struct InfoBarLayout {
    D2D1_RECT_F iconRect{};
    D2D1_RECT_F titleRect{};
    D2D1_RECT_F messageRect{};
    D2D1_RECT_F primaryActionRect{};
    D2D1_RECT_F secondaryActionRect{};
    D2D1_RECT_F closeRect{};
    bool messageBelow = false;  // the message has a line of its own under the title
};

struct InfoBarColors {
    D2D1_COLOR_F accentColour{};     // icon disc
    D2D1_COLOR_F secondaryColour{};  // primary action text
    D2D1_COLOR_F fill{};
    D2D1_COLOR_F outline{};
};

struct ProgressSpec {
    D2D1_RECT_F rect{};
    float value = 0;  // 0..1
    bool indeterminate = false;
    bool paused = false;
    bool error = false;
    float phase = 0;  // animation time in cycles; its fractional part is used
};

struct InputState {
    bool enabled = true;
    bool hover = false;
    bool focused = false;
};

struct InputFieldSpec {
    D2D1_RECT_F rect{};
    std::wstring_view text;
    std::wstring_view placeholder;
    std::wstring_view leadingIcon;
    std::wstring_view trailingIcon;
    InputState state;
    bool focusVisible = false;
    float trailingIconWidth = 0;  // unscaled DIPs; 0 means 18
    bool hideText = false;
    std::wstring_view chip;
    std::wstring_view secondChip;
    bool smallLeadingIcon = false;
    bool active = false;  // the frame looks focused
    bool leadingIconDrawnByCaller = false;
};

struct ScrollBarSpec {
    D2D1_RECT_F track{};
    float offset = 0;
    float viewport = 0;
    float content = 0;
    float hoverProgress = 0;  // 0..1: widens the thumb and shows the track
    float opacity = 1;
    bool visible = true;
};

struct SplitterSpec {
    D2D1_RECT_F rect{};
    bool vertical = false;  // separates side-by-side panes
    bool hover = false;
    bool dragging = false;
};

struct EmptyStateSpec {
    D2D1_RECT_F rect{};
    std::wstring_view icon;
    std::wstring_view title;
    std::wstring_view subtitle;
};

// The kind colours of an info bar mixed against `base`.
InfoBarColors InfoBarColorsFor(const Theme& theme, int kind, bool dark, bool highContrast, D2D1_COLOR_F base);

// The thumb DrawScrollBar paints (fullWidth gives the widest thumb); all-zero when none is drawn.
D2D1_RECT_F ScrollThumbRect(const ScrollBarSpec& spec, float scale, bool fullWidth);

// ---- Rows, menu items and cards: spec records ---------------------------------------------------------
// Each record describes one row for one frame; its caller fills it and hands it to the drawer at once.
// Rectangles are in scaled DIPs like every painter length unless a field says otherwise.

// A selectable item of a list (a settings list, a picker's list).
struct ListItemSpec {
    D2D1_RECT_F rect{};
    std::wstring_view text;
    std::wstring_view icon;
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool selected = false;
    bool current = false;
    bool focused = false;
    int32_t style = 0;  // 2 = square corners (unless compact)
    bool compact = false;
};

// A toolbar icon button of a pane header.
struct IconButtonSpec {
    D2D1_RECT_F rect{};
    std::wstring_view icon;
    bool enabled = true;
    bool hover = false;
    bool checked = false;
    bool focused = false;
};

// A drive of the sidebar with its capacity bar.
struct DriveRowSpec {
    D2D1_RECT_F rect{};
    std::wstring_view label;
    std::wstring_view detail;
    std::wstring_view icon;
    float usage = 0;  // 0..1
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool selected = false;
    bool focused = false;
    bool dropTarget = false;
    bool iconDrawnByCaller = false;
    D2D1_COLOR_F iconColour{};  // used when its alpha is positive
    D2D1_COLOR_F barColour{};   // used when its alpha is positive
};

// A place (folder, tag, saved search) of the sidebar.
struct PlaceRowSpec {
    D2D1_RECT_F rect{};
    std::wstring_view label;
    std::wstring_view detail;
    std::wstring_view icon;
    std::wstring_view badge;
    D2D1_COLOR_F badgeColour{};  // used when its alpha is positive
    bool compactBadge = false;
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool selected = false;
    int32_t count = 0;
    bool showCount = false;
    bool dropTarget = false;
    bool colourDotIcon = false;
    bool leadingDot = false;
    bool labelHidden = false;
    bool iconDrawnByCaller = false;
    float rightReserve = 0;       // DIPs kept free at the right, not scaled
    D2D1_COLOR_F iconColour{};    // used when its alpha is positive
    D2D1_COLOR_F dotColour{};
    D2D1_COLOR_F leadingDotColour{};  // used when its alpha is positive
};

// The header of a collapsible sidebar section.
struct SectionHeaderSpec {
    D2D1_RECT_F rect{};
    std::wstring_view label;
    std::wstring_view icon;
    bool iconDrawnByCaller = false;
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool expanded = true;
};

// The notice card of the sidebar: a title line with an optional pill and count, and a wrapped body.
struct NoticeCardSpec {
    D2D1_RECT_F rect{};
    std::wstring_view title;
    std::wstring_view body;
    std::wstring_view countText;
    std::wstring_view pill;
    int32_t count = 0;
    bool highlighted = false;
    bool pillAccentLight = false;
    bool showBody = true;
};

// One item of the program's own popup menu.
struct MenuItemSpec {
    D2D1_RECT_F rect{};
    std::wstring_view label;
    std::wstring_view shortcut;  // trailing text: a key combination or a value
    std::wstring_view badge;
    std::wstring_view icon;      // an icon-font glyph
    bool enabled = true;
    bool hover = false;
    bool pressed = false;
    bool keyboardHot = false;
    float toggleKnob = -1;       // the toggle's knob position (negative: at rest)
    bool submenu = false;
    bool separatorBelow = false;
    bool swatch = false;
    bool checked = false;
    bool swatchHovered = false;
    bool partial = false;        // a swatch in the mixed state: thin rings outside and inside the dot
    bool toggle = false;
    bool secondary = false;
    bool accentText = false;     // the label in the accent colour, also when disabled
    bool showCheckDot = false;
    bool checkColumn = false;
    int32_t layoutGlyph = 0;     // pane-layout glyph 1..5 in the icon place (0 = none)
    D2D1_COLOR_F swatchColour{};
    float iconScale = 1;         // clamped to 0.6..1.2
    bool shortcutAtColumn = false;
    float shortcutColumn = 0;    // offset from the text start
    ID2D1Bitmap* bitmap = nullptr;  // borrowed; drawn in the icon place
};

// A tag-coloured chip.
struct TagChipSpec {
    D2D1_RECT_F rect{};
    std::wstring_view text;
    D2D1_COLOR_F colour{};  // used when its alpha is positive, else the theme's accent
    bool outlined = false;
};

class Painter {
public:
    Painter() = default;
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // ---- Binding and frames ----------------------------------------------------------------------

    // Binds to a compositor (null detaches). A no-op while the compositor and its device context are
    // the ones already bound (the context is told by the compositor's device generation, since a
    // recovered device's context can have the old one's address); otherwise every device and text
    // resource is dropped.
    void Attach(Compositor* compositor);
    // The UI scale, never below 0.25. A change of more than 0.001 drops the text formats and layouts.
    void SetScale(float scale);
    // Starts a frame in the theme's colours. False, with nothing to be drawn in this frame, when no
    // compositor is attached or it has no device context. A compositor that made a new device context
    // since the last frame gets its resources rebuilt first, as by a new Attach.
    bool BeginFrame(const Theme& theme, bool highContrast);
    // Drops the thread's layouts and the painter's text formats, so that the next BeginFrame builds them
    // again (after a font or language change, or a rebuilt device).
    void ResetTextCache();
    // Builds the text formats for the scale and text generation when they are missing or stale, as
    // BeginFrame does; for a surface that measures its texts in the painter's formats before it draws.
    void EnsureTextFormats();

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
    // Text format 3, else the compositor's 12 px small format.
    IDWriteTextFormat* SmallTextFormat() const;
    // The 13 px semibold format, else the 12 px one, else the compositor's small format.
    IDWriteTextFormat* TitleFormat() const;

    // ---- Measuring (scaled DIPs) ------------------------------------------------------------------

    // The measuring operations change nothing of the painter: layouts that only read the frame record
    // measure through a const painter.
    float MeasureChipWidth(std::wstring_view text) const;
    float MeasureButtonWidth(std::wstring_view label, std::wstring_view icon, bool chevron) const;
    // One line of body text with its padding; at least 32 scaled DIPs.
    float TextRowHeight();
    float MeasureSmallTextHeight(std::wstring_view text, float width) const;
    // The rectangle grown to the button's width (to the right) and the row height (about its centre).
    D2D1_RECT_F FitButtonRect(const D2D1_RECT_F& rect, std::wstring_view label, std::wstring_view icon,
                              bool chevron);
    // The highlight rectangle behind a label placed in a row, to be filled with radius 6 scaled DIPs.
    D2D1_RECT_F LayoutLabelRow(const D2D1_RECT_F& rect, std::wstring_view text, bool hasIcon);

    // ---- Buttons and toggles ----------------------------------------------------------------------

    void DrawButton(const ButtonSpec& spec);
    // The accent ring around a focused control, just outside its rectangle.
    void DrawFocusRing(const D2D1_RECT_F& rect, float radius);
    void DrawCheckBox(const D2D1_RECT_F& rect, std::wstring_view label, const ToggleState& state);
    void DrawRadioButton(const D2D1_RECT_F& rect, std::wstring_view label, const ToggleState& state);
    void DrawToggleSwitch(const D2D1_RECT_F& rect, std::wstring_view label, const SwitchState& state);
    void DrawBadge(const BadgeSpec& spec);
    // A CaptionButtonKind, or any other kind with its own glyph text.
    void DrawCaptionButton(const D2D1_RECT_F& rect, int kind, std::wstring_view glyph,
                           const CaptionButtonState& state);

    // ---- Bars, fields and panels ------------------------------------------------------------------

    void DrawInfoBar(const InfoBarSpec& spec);
    InfoBarLayout LayoutInfoBar(const InfoBarSpec& spec);
    // The icon colour of an info-bar kind in this frame; all-zero without a theme.
    D2D1_COLOR_F InfoBarAccent(int kind) const;
    // The round status icon of message bars and toasts; a base without alpha means the background.
    void DrawStatusIcon(int kind, const D2D1_RECT_F& rect, D2D1_COLOR_F base);
    void DrawProgressBar(const ProgressSpec& spec);
    void DrawUsageBar(const D2D1_RECT_F& rect, float fraction, const D2D1_COLOR_F& colour);
    void DrawInputFrame(const D2D1_RECT_F& rect, const InputState& state, bool active);
    void DrawInputField(const InputFieldSpec& spec);
    void DrawScrollBar(const ScrollBarSpec& spec);
    void DrawPanel(const D2D1_RECT_F& rect);
    void DrawSplitter(const SplitterSpec& spec);
    void DrawTooltip(const D2D1_RECT_F& rect, std::wstring_view text);
    // The centred empty-state block: icon disc, title and subtitle.
    void DrawIconTile(const EmptyStateSpec& spec);

    // ---- Rows, menu items and cards -----------------------------------------------------------------
    // Each drawer paints one row from its record and returns at once without a theme or device context
    // or for an empty rectangle.

    void DrawListItem(const ListItemSpec& spec);
    void DrawIconButton(const IconButtonSpec& spec);
    void DrawDriveRow(const DriveRowSpec& spec);
    // Where DrawDriveRow puts the icon of a row whose top-left corner is given.
    D2D1_RECT_F DriveRowIconRect(D2D1_POINT_2F topLeft) const;
    void DrawPlaceRow(const PlaceRowSpec& spec);
    D2D1_RECT_F PlaceRowIconRect(const D2D1_RECT_F& rect, bool leadingDot) const;
    void DrawSectionHeader(const SectionHeaderSpec& spec);
    D2D1_RECT_F SectionHeaderIconRect(const D2D1_RECT_F& rect) const;
    void DrawNoticeCard(const NoticeCardSpec& spec);
    void DrawMenuItem(const MenuItemSpec& spec);
    // The popup menu's rounded frame; skipFill leaves the inside to the caller (not in high contrast).
    void DrawMenuBackground(const D2D1_RECT_F& rect, bool skipFill);
    void DrawTagChip(const TagChipSpec& spec);
    // radius in DIPs before scaling.
    void DrawColorDot(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour);
    void DrawColorSwatch(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour, bool selected,
                         bool hovered, bool halo);
    // Pane layout 1 single, 2 side by side, 3 stacked, 4 three panes, 5 four panes.
    void DrawLayoutGlyph(const D2D1_RECT_F& rect, int layout, const D2D1_COLOR_F& colour);

    // ---- Data -------------------------------------------------------------------------------------
    // Read by the drawers; changed only through the operations above. Borrowed pointers are not owned.

    Compositor* compositor = nullptr;           // borrowed; null when detached
    uint64_t deviceGeneration = 0;              // the compositor's deviceGeneration the brushes belong to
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
    // Binds to the compositor as it is now, dropping every device and text resource.
    void Rebind(Compositor* target);
    void EnsureStrokeStyle();
    void ReleaseTextFormats();
    void ReleaseDeviceResources();
    // Text format 0, else the compositor's 14 px body format.
    IDWriteTextFormat* BodyTextFormat() const;

    // ---- Helpers of the control drawers -----------------------------------------------------------
    void FillCircle(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour);
    void StrokeCircle(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour, float width,
                      bool withStrokeStyle);
    void StrokeLine(D2D1_POINT_2F from, D2D1_POINT_2F to, const D2D1_COLOR_F& colour, float width);
    IDWriteTextFormat* IconFormat() const;  // the compositor's 16 px icon format
    // An icon glyph at iconScale times the size DrawIcon gives it, about the place's centre and kept
    // inside the place: its vector geometry, else its fallback drawing while the icon font is
    // unusable, else its text with the font size scaled (DrawIcon when none of them can draw).
    void DrawScaledIcon(std::wstring_view glyph, const D2D1_RECT_F& place, const D2D1_COLOR_F& colour,
                        IDWriteTextFormat* iconFormat, float iconScale);
};

}  // namespace quorl::ui::fluent
