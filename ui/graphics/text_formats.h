#pragma once

// The program's text foundation over DirectWrite: font families per role and UI language, text
// formats made from a small request record, the Chinese font fallback, the rendering parameters of
// each text backend, the user's text scale, the generation counter that invalidates every text
// cache, and the measuring functions with their per-thread width cache.

#include <windows.h>
#include <d2d1.h>
#include <dwrite_2.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::ui {

class Compositor;

// What a piece of text is for; it picks the font family. Any other value behaves as kUiText.
enum FontRole : uint32_t {
    kUiText = 0,
    kDisplay = 1,
    kIcons = 2,
    kMonospace = 3,
};

// The request for a text format.
struct FontSpec {
    uint32_t role = kUiText;  // a FontRole
    float size = 0;           // DIPs before the text scale
    uint32_t weight = 400;    // DWRITE_FONT_WEIGHT
    uint32_t style = 0;       // DWRITE_FONT_STYLE
    uint32_t stretch = 5;     // DWRITE_FONT_STRETCH
};

// The first candidate family of the role for the current UI language that the factory's system
// font collection holds; "Segoe UI" when none is installed or the factory is null.
const wchar_t* FontFamilyForRole(IDWriteFactory* factory, uint32_t role);

// A text format for a FontSpec: family by role, locale by UI language ("en-US" for icons), size
// times the text scale (icons unscaled), and the process-wide CJK fallback for every non-icon
// format. E_POINTER without an output, E_INVALIDARG without a factory or with a size <= 0.
HRESULT CreateTextFormat(IDWriteFactory* factory, const FontSpec& spec, IDWriteTextFormat** format);

// CreateTextFormat with style and stretch normal, then leading text, centred paragraph and
// character trimming when a format was made.
HRESULT CreateTrimmedTextFormat(IDWriteFactory* factory, float size, uint32_t weight, uint32_t role,
                                IDWriteTextFormat** format);

// A fallback that sends the CJK ranges to the Chinese UI families (Traditional families first when
// `traditional`), followed by every mapping of the system fallback.
bool CreateFontFallback(IDWriteFactory2* factory, bool traditional, IDWriteFontFallback** fallback);

// Drops the cached fallback and raises the text generation.
void ResetFontFallback();

// Rendering parameters of the current text backend built on the monitor's (or the default)
// parameters. E_POINTER without an output, E_INVALIDARG without a factory.
HRESULT CreateRenderingParams(IDWriteFactory2* factory, HMONITOR monitor, IDWriteRenderingParams** params);

// 0 the zintra engine where the compositor lets it draw, 1 DirectWrite GDI-classic, 2 DirectWrite
// natural. Setting clamps to 0..2; a change raises the generation and sends
// TextBackendChangedMessage to every window of the calling thread and their descendants.
int32_t TextBackend();
void SetTextBackend(int32_t value);
UINT TextBackendChangedMessage();

// 90, 112 and 125 are kept, anything else becomes 100. Returns the previous value.
int32_t SetTextScalePercent(int32_t value);
int32_t TextScalePercent();
float TextScale();

// Incremented by every change that can alter text metrics; text caches compare it.
uint64_t TextGeneration();
void BumpTextGeneration();

// Width of a one-line layout of the text: overhang + width with trailing white space + 1. 0 for a
// null factory or format or an empty text; font size times length when the layout fails.
float MeasureTextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text);

// The DirectWrite width through the compositor's factory, or the zintra engine's width plus
// ZintraWidthMargin when the engine measures the text.
float ComputeTextWidth(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text);

// ComputeTextWidth cached per thread until the text generation changes (texts of 1 to 1024
// characters; at most kTextWidthCacheLimit entries before the cache is emptied).
float CachedTextWidth(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text);
inline constexpr size_t kTextWidthCacheLimit = 16384;
// The width of a one-line layout of the text, as MeasureTextWidth gives it, remembered per thread
// until the text generation changes. The key holds the format's address together with its family,
// locale, size, weight, style and stretch, so that a format made at the address of a released one
// is measured afresh. 0 for a null factory or format or an empty text; a layout that cannot be made
// gives length times font size, not remembered. More than kMeasureTextCacheLimit entries empty the
// thread's table before the next width is stored.
float MeasureTextWidthCached(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text);
inline constexpr size_t kMeasureTextCacheLimit = 4095;
// The hash of a measured width's format address, text (UTF-16 code units as little-endian bytes) and
// text generation: three FNV-1a values mixed.
uint64_t TextMeasureKeyHash(uintptr_t formatIdentity, std::wstring_view text, uint64_t generation);
// The number of widths the calling thread holds.
size_t ThreadMeasuredWidthCount();

// Empties the calling thread's text widths, after a change that alters every width (a new scale).
void DropThreadTextWidths();
inline constexpr size_t kTextWidthCacheMaxLength = 1024;

// max(4, font size / 4); 4 for a null format.
float ZintraWidthMargin(IDWriteTextFormat* format);

// Height of the wrapped text at the width, rounded up; 1.4 times the font size when no layout.
float MeasureWrappedTextHeight(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text,
                               float width);

// Whether an icon font ("Segoe Fluent Icons", else "Segoe MDL2 Assets") is installed. Decided by
// the first call with that call's factory and kept for the process.
bool IconFontInstalled(IDWriteFactory* factory);
inline bool IconFontAvailable(IDWriteFactory* factory) { return IconFontInstalled(factory); }

// GDI fonts for the native edit controls.
const wchar_t* UiFontFamily();
int32_t UiPixelSize(float scale, float size);
HFONT CreateUiFont(float scale, float size);  // owned by the caller

// Top and bottom rounded to whole DIPs (halves away from zero), bottom at least top + 1.
D2D1_RECT_F SnapTextRect(D2D1_RECT_F rect);

}  // namespace quorl::ui
