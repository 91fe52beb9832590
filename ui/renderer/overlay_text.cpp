// Text formats, widths and path shortening of the window overview and the window switcher.

#include "ui/renderer/overlay_text.h"

#include <cwchar>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

// Builds text formats, reads the font of an existing one and measures strings so that a long path
// can be cut from the left. The names OverlayFontOf returns suit MakeOverlayTextFormat, whose
// format in turn serves OverlayTextWidth; ElideLeadingFolders calls that once for the whole path
// and again for each shorter try. Nothing is kept between calls, and a failure ends in a null
// format, default names or a width of 0.
ComPtr<IDWriteTextFormat> MakeOverlayTextFormat(IDWriteFactory* factory, const wchar_t* family, const wchar_t* locale,
                                                float size, float weight, float scale) {
    ComPtr<IDWriteTextFormat> format;
    if (!factory || !family || !locale || !(size * scale > 0.0f)) return format;
    if (FAILED(factory->CreateTextFormat(family, nullptr, static_cast<DWRITE_FONT_WEIGHT>(static_cast<int>(weight)),
                                         DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size * scale, locale,
                                         &format))) {
        format.Reset();
        return format;
    }
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    ComPtr<IDWriteInlineObject> ellipsis;
    if (SUCCEEDED(factory->CreateEllipsisTrimmingSign(format.Get(), &ellipsis)) && ellipsis) {
        const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        format->SetTrimming(&trimming, ellipsis.Get());
    }
    return format;
}

OverlayFont OverlayFontOf(IDWriteTextFormat* reference) {
    OverlayFont font;
    if (!reference) return font;
    wchar_t family[128] = {};
    // The sizes count the terminating null. A name too long for its buffer makes the call fail,
    // and the default from OverlayFont then stays.
    if (SUCCEEDED(reference->GetFontFamilyName(family, 128)) && family[0] != L'\0') font.family = family;
    wchar_t locale[85] = {};
    if (SUCCEEDED(reference->GetLocaleName(locale, 85)) && locale[0] != L'\0') font.locale = locale;
    return font;
}

float OverlayTextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text) {
    if (!factory || !format || text.empty()) return 0.0f;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format, 8192.0f, 256.0f,
                                         &layout))) {
        return 0.0f;
    }
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return 0.0f;
    return metrics.widthIncludingTrailingWhitespace;
}

std::wstring ElideLeadingFolders(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& path,
                                 float width) {
    if (OverlayTextWidth(factory, format, path) <= width) return path;
    std::wstring last;
    // The search starts at index 1, so "C:\a\b\c" is tried as "…\a\b\c", then "…\b\c", then "…\c".
    // Each try measures a new layout, and the loop stops at the first that fits.
    for (size_t at = path.find(L'\\', 1); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
        last = L"\u2026" + path.substr(at);
        if (OverlayTextWidth(factory, format, last) <= width) return last;
    }
    return last.empty() ? path : last;
}

}  // namespace quorl::ui
