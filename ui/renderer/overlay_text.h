#pragma once

// The text routines of the window overview and the window switcher, which draw with DirectWrite
// formats of their own rather than the compositor's shared ones.

#include <dwrite.h>
#include <wrl/client.h>

#include <string>

namespace quorl::ui {

// A format of the family and locale at `size` × `scale`, without word wrapping, centred in its
// paragraph and trimmed at a character with the factory's ellipsis sign (untrimmed when the sign
// cannot be made). Null when the factory is missing or the format cannot be made.
Microsoft::WRL::ComPtr<IDWriteTextFormat> MakeOverlayTextFormat(IDWriteFactory* factory, const wchar_t* family,
                                                                const wchar_t* locale, float size, float weight,
                                                                float scale);

// The family and locale of a reference format: "Segoe UI" and "zh-cn" without one, or where it
// cannot tell them.
struct OverlayFont {
    std::wstring family = L"Segoe UI";
    std::wstring locale = L"zh-cn";
};
OverlayFont OverlayFontOf(IDWriteTextFormat* reference);

// The width of the text on one line of a box 8192 × 256 DIP wide, trailing white space included; 0
// without a factory or format, for an empty text or when the layout fails.
float OverlayTextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text);

// The path when it fits the width; otherwise "…" followed by the path from its first "\" (after the
// first character) from which the rest fits, trying the separators from the left so that as much of
// the end as possible stays; the shortest such try when none fits, and the path itself when it has
// no separator after its first character.
std::wstring ElideLeadingFolders(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& path,
                                 float width);

}  // namespace quorl::ui
