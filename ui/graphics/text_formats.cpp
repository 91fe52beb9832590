// Font families, text formats, the CJK font fallback, rendering parameters and GDI UI fonts.

#include "ui/graphics/text_formats.h"

#include "core/ui_language.h"
#include "ui/graphics/compat_mode.h"

#include <dwrite_3.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <span>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Returned without a lookup when there is no factory or no candidate is installed, so it may name
// a family the system lacks.
constexpr const wchar_t* kLastResortFamily = L"Segoe UI";

using Candidates = std::span<const wchar_t* const>;

constexpr const wchar_t* kUiTextZhCn[] = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"Segoe UI"};
constexpr const wchar_t* kUiTextZhTw[] = {L"Microsoft JhengHei UI", L"Microsoft JhengHei", L"Microsoft YaHei UI",
                                          L"Segoe UI"};
// The Chinese families come last, so they become the base font only when no Segoe family is
// installed; Chinese characters in English text normally come from the fallback that
// ApplyCjkFallback sets.
constexpr const wchar_t* kUiTextEnUs[] = {L"Segoe UI Variable Text", L"Segoe UI", L"Microsoft YaHei UI",
                                          L"Microsoft YaHei"};
constexpr const wchar_t* kDisplayEnUs[] = {L"Segoe UI Variable Display", L"Segoe UI Variable Text", L"Segoe UI",
                                           L"Microsoft YaHei UI", L"Microsoft YaHei"};
constexpr const wchar_t* kIconFamilies[] = {L"Segoe Fluent Icons", L"Segoe MDL2 Assets", L"Segoe UI"};
constexpr const wchar_t* kMonospaceZhTw[] = {L"Cascadia Mono", L"Consolas", L"Microsoft JhengHei UI", L"Segoe UI"};
constexpr const wchar_t* kMonospaceOther[] = {L"Cascadia Mono", L"Consolas", L"Microsoft YaHei UI", L"Segoe UI"};

// The candidate families of a role in the current UI language, best first.
Candidates FamilyCandidates(uint32_t role) {
    const UiLanguage language = CurrentUiLanguage();
    switch (role) {
        case kDisplay:
            // Traditional Chinese has no display face of its own and uses the UI text list.
            if (language == UiLanguage::kZhCn) return kUiTextZhCn;
            if (language == UiLanguage::kZhTw) return kUiTextZhTw;
            return kDisplayEnUs;
        case kIcons:
            return kIconFamilies;
        case kMonospace:
            return language == UiLanguage::kZhTw ? Candidates(kMonospaceZhTw) : Candidates(kMonospaceOther);
        // A role without a case of its own, unknown values included, gets the UI text list.
        default:
            if (language == UiLanguage::kZhCn) return kUiTextZhCn;
            if (language == UiLanguage::kZhTw) return kUiTextZhTw;
            return kUiTextEnUs;
    }
}

// FindFamilyName succeeds for an absent family too and reports the absence through exists, so both
// the result and the flag are tested.
bool CollectionHasFamily(IDWriteFactory* factory, const wchar_t* family) {
    ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE)) || !collection) return false;
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(collection->FindFamilyName(family, &index, &exists)) && exists;
}

// The fallback shared by every non-icon format: one per factory and Chinese script.
struct FontFallbackCache {
    // Guards the three fields below, which are read and replaced together.
    std::mutex mutex;
    ComPtr<IDWriteFontFallback> fallback;
    // Holding a reference keeps the factory alive, so a later factory cannot turn up at the same
    // address and be taken for this one.
    ComPtr<IDWriteFactory> factory;
    bool traditional = false;
};

FontFallbackCache& FallbackCache() {
    static FontFallbackCache cache;
    return cache;
}

// Sets the cached fallback on the format, rebuilding it first when the factory or the script has
// changed. A switch between English and Simplified Chinese keeps the cached one, since traditional
// is false for both. Without a fallback the format is left as it was created.
void ApplyCjkFallback(IDWriteFactory* factory, IDWriteTextFormat* format) {
    const bool traditional = CurrentUiLanguage() == UiLanguage::kZhTw;
    FontFallbackCache& cache = FallbackCache();
    std::lock_guard lock(cache.mutex);
    // The test for a null fallback makes the next call try again after a failed build or a reset.
    if (cache.factory.Get() != factory || !cache.fallback || cache.traditional != traditional) {
        // Dropped before the rebuild, so that a failure leaves no fallback instead of one made for
        // another factory or script.
        cache.fallback.Reset();
        cache.factory = factory;
        cache.traditional = traditional;
        ComPtr<IDWriteFactory2> factory2;
        if (SUCCEEDED(factory->QueryInterface(IID_PPV_ARGS(&factory2)))) {
            CreateFontFallback(factory2.Get(), traditional, &cache.fallback);
        }
    }
    if (!cache.fallback) return;
    ComPtr<IDWriteTextFormat1> format1;
    if (SUCCEEDED(format->QueryInterface(IID_PPV_ARGS(&format1)))) format1->SetFontFallback(cache.fallback.Get());
}

}  // namespace

// Looks the candidates up again on every call and returns the first one installed. The result
// points to a string literal, so it stays valid and is not freed.
const wchar_t* FontFamilyForRole(IDWriteFactory* factory, uint32_t role) {
    if (!factory) return kLastResortFamily;
    for (const wchar_t* family : FamilyCandidates(role)) {
        if (CollectionHasFamily(factory, family)) return family;
    }
    return kLastResortFamily;
}

HRESULT CreateTextFormat(IDWriteFactory* factory, const FontSpec& spec, IDWriteTextFormat** format) {
    if (!format) return E_POINTER;
    *format = nullptr;
    // Written as a negated comparison so that a NaN size is refused as well as zero and negative
    // ones.
    if (!factory || !(spec.size > 0)) return E_INVALIDARG;
    const bool icons = spec.role == kIcons;
    const wchar_t* family = FontFamilyForRole(factory, spec.role);
    const wchar_t* locale = icons ? L"en-US" : UiLanguageTag();
    // Only text follows the text scale: at 125 percent a text size of 12 becomes 15, while an icon
    // of 12 stays 12.
    const float size = icons ? spec.size : spec.size * static_cast<float>(TextScalePercent()) / 100.0f;
    const HRESULT hr = factory->CreateTextFormat(
        family, nullptr, static_cast<DWRITE_FONT_WEIGHT>(spec.weight), static_cast<DWRITE_FONT_STYLE>(spec.style),
        static_cast<DWRITE_FONT_STRETCH>(spec.stretch), size, locale, format);
    if (FAILED(hr)) return hr;
    // A fallback that could not be made does not fail the call; the format is still returned.
    if (!icons && *format) ApplyCjkFallback(factory, *format);
    return hr;
}

HRESULT CreateTrimmedTextFormat(IDWriteFactory* factory, float size, uint32_t weight, uint32_t role,
                                IDWriteTextFormat** format) {
    FontSpec spec;
    spec.role = role;
    spec.size = size;
    spec.weight = weight;
    spec.style = DWRITE_FONT_STYLE_NORMAL;
    spec.stretch = DWRITE_FONT_STRETCH_NORMAL;
    const HRESULT hr = CreateTextFormat(factory, spec, format);
    // After a failure *format is null, and format itself may be null, so both are tested before
    // the format is adjusted.
    if (format && *format) {
        (*format)->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        (*format)->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        // Text that is too long is cut between characters, and the null trimming sign means that
        // no ellipsis is drawn.
        const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        (*format)->SetTrimming(&trimming, nullptr);
    }
    return hr;
}

// Builds a fallback that sends the CJK ranges to the families of the chosen script and leaves the
// rest to the system's mappings. On success the caller owns the reference in *fallback.
bool CreateFontFallback(IDWriteFactory2* factory, bool traditional, IDWriteFontFallback** fallback) {
    if (!fallback) return false;
    *fallback = nullptr;
    if (!factory) return false;
    ComPtr<IDWriteFontFallbackBuilder> builder;
    if (FAILED(factory->CreateFontFallbackBuilder(&builder)) || !builder) return false;

    // Both ends of a range are included. Kana (from 0x3040) and Hangul syllables (from 0xAC00) lie
    // in the gaps, so they go to the system's mappings.
    static const DWRITE_UNICODE_RANGE kCjkRanges[] = {
        {0x2E80, 0x303F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xF900, 0xFAFF}, {0xFF00, 0xFFEF}, {0x20000, 0x2FA1F},
    };
    static const wchar_t* const kTraditionalFamilies[] = {L"Microsoft JhengHei UI", L"Microsoft JhengHei",
                                                          L"Microsoft YaHei UI", L"Microsoft YaHei"};
    static const wchar_t* const kSimplifiedFamilies[] = {L"Microsoft YaHei UI", L"Microsoft YaHei"};
    const wchar_t* const* families = traditional ? kTraditionalFamilies : kSimplifiedFamilies;
    // Must equal the lengths of the two arrays above, because the pointer no longer carries them.
    const UINT32 familyCount = traditional ? 4 : 2;

    ComPtr<IDWriteFontCollection> collection;
    factory->GetSystemFontCollection(&collection, FALSE);
    // Our mapping goes in first so that it wins over the system's for these ranges.
    builder->AddMapping(kCjkRanges, static_cast<UINT32>(std::size(kCjkRanges)), const_cast<const WCHAR**>(families),
                        familyCount, collection.Get(), nullptr, nullptr, 1.0f);
    ComPtr<IDWriteFontFallback> system;
    // If the system's fallback is not available, the result still covers the CJK ranges.
    if (SUCCEEDED(factory->GetSystemFontFallback(&system)) && system) builder->AddMappings(system.Get());
    return SUCCEEDED(builder->CreateFontFallback(fallback)) && *fallback;
}

// Empties the cache so that the next text format builds a new fallback. Formats made earlier hold
// their own reference and keep the old one.
void ResetFontFallback() {
    {
        FontFallbackCache& cache = FallbackCache();
        std::lock_guard lock(cache.mutex);
        cache.fallback.Reset();
        cache.factory.Reset();
    }
    // Runs after the block above has released the mutex, which is not recursive, so that code
    // reached from here could create formats without deadlocking.
    BumpTextGeneration();
}

// Takes gamma, contrast and ClearType level from the monitor's parameters, or from the default
// ones for a null monitor, and combines them with a flat pixel geometry and the rendering mode and
// grid fit of the chosen text backend.
HRESULT CreateRenderingParams(IDWriteFactory2* factory, HMONITOR monitor, IDWriteRenderingParams** params) {
    if (!params) return E_POINTER;
    *params = nullptr;
    if (!factory) return E_INVALIDARG;

    ComPtr<IDWriteRenderingParams> base;
    const HRESULT baseResult =
        monitor ? factory->CreateMonitorRenderingParams(monitor, &base) : factory->CreateRenderingParams(&base);
    if (FAILED(baseResult) || !base) return baseResult;

    // The ordinary contrast stands in where the interface with a separate grayscale value is not
    // offered.
    float grayscaleContrast = base->GetEnhancedContrast();
    ComPtr<IDWriteRenderingParams2> base2;
    if (SUCCEEDED(base.As(&base2))) grayscaleContrast = base2->GetGrayscaleEnhancedContrast();

    const bool gdiClassic = TextBackend() == 1;
    const DWRITE_GRID_FIT_MODE gridFit = gdiClassic ? DWRITE_GRID_FIT_MODE_ENABLED : DWRITE_GRID_FIT_MODE_DISABLED;
    const float gamma = base->GetGamma();
    const float contrast = base->GetEnhancedContrast();
    const float clearTypeLevel = base->GetClearTypeLevel();

    // When the newer interface is absent or its call fails, control falls through to the
    // IDWriteFactory2 call below, which asks for the same values and the matching mode.
    if (!CompatibilityMode81()) {
        ComPtr<IDWriteFactory3> factory3;
        if (SUCCEEDED(factory->QueryInterface(IID_PPV_ARGS(&factory3)))) {
            ComPtr<IDWriteRenderingParams3> made;
            const DWRITE_RENDERING_MODE1 mode =
                gdiClassic ? DWRITE_RENDERING_MODE1_GDI_CLASSIC : DWRITE_RENDERING_MODE1_NATURAL_SYMMETRIC;
            if (SUCCEEDED(factory3->CreateCustomRenderingParams(gamma, contrast, grayscaleContrast, clearTypeLevel,
                                                                 DWRITE_PIXEL_GEOMETRY_FLAT, mode, gridFit, &made)) &&
                made) {
                *params = made.Detach();
                return S_OK;
            }
        }
    }

    ComPtr<IDWriteRenderingParams2> made;
    const DWRITE_RENDERING_MODE mode =
        gdiClassic ? DWRITE_RENDERING_MODE_GDI_CLASSIC : DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
    const HRESULT hr = factory->CreateCustomRenderingParams(gamma, contrast, grayscaleContrast, clearTypeLevel,
                                                            DWRITE_PIXEL_GEOMETRY_FLAT, mode, gridFit, &made);
    if (SUCCEEDED(hr)) *params = made.Detach();
    return hr;
}

// The first call decides for the whole process, so it needs a real factory: a null one would fix
// the answer at false. Segoe UI, the last of kIconFamilies, does not count as an icon font.
bool IconFontInstalled(IDWriteFactory* factory) {
    // The painter asks on every icon; the fonts do not come and go while the program runs.
    static const bool installed = factory && (CollectionHasFamily(factory, L"Segoe Fluent Icons") ||
                                              CollectionHasFamily(factory, L"Segoe MDL2 Assets"));
    return installed;
}

// Names the family by language alone, without checking that it is installed as FontFamilyForRole
// does; GDI's font mapper substitutes another for a missing one.
const wchar_t* UiFontFamily() {
    switch (CurrentUiLanguage()) {
        case UiLanguage::kZhCn: return L"Microsoft YaHei UI";
        case UiLanguage::kZhTw: return L"Microsoft JhengHei UI";
        default: return L"Segoe UI Variable Text";
    }
}

// At text scale 125 percent, scale 1.5 and size 12 this gives 22.5, which lround takes away from
// zero to 23. A scale below 0.25 counts as 0.25, and the result is at least 1.
int32_t UiPixelSize(float scale, float size) {
    const double pixels =
        static_cast<double>(TextScalePercent()) / 100.0 * size * std::max(static_cast<double>(scale), 0.25);
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(pixels)));
}

// The caller owns the font and releases it with DeleteObject; null when both attempts fail.
HFONT CreateUiFont(float scale, float size) {
    // A negative height asks GDI for the character height; a positive one would mean the cell
    // height, internal leading included, and give smaller glyphs.
    const int height = -UiPixelSize(scale, size);
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, UiFontFamily());
    if (!font) {
        font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    }
    return font;
}

// Moves top and bottom to whole units and keeps the height at 1 or more; left and right stay as
// they are. From 10.4 to 30.6 becomes 10 to 31, while 10.6 to 10.7 would collapse at 11 and
// becomes 11 to 12.
D2D1_RECT_F SnapTextRect(D2D1_RECT_F rect) {
    rect.top = std::round(rect.top);
    rect.bottom = std::max(std::round(rect.bottom), rect.top + 1.0f);
    return rect;
}

}  // namespace quorl::ui
