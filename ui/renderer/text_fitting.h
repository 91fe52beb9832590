#pragma once

// The renderer's cached widths of the short texts of rows and cells, and the shortening of a path
// that elides folders in its middle while it keeps the root, the last folders and the last
// component apart, so that the caller can draw the folder part and the name in different colours.
// A plain text is shortened at its end by FitTextEnd (ui/graphics/popup_window.h) with the same widths.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/graphics/popup_window.h"

namespace quorl::ui {

// The formats MainRenderer::MeasureText measures in: the compositor's 13 DIP row format and its
// 12 DIP small format.
inline constexpr int kRowTextRole = 0;
inline constexpr int kSmallTextRole = 1;

// 64-bit FNV-1a over the key's UTF-16 units taken as little-endian bytes.
struct TextKeyHash {
    size_t operator()(const std::wstring& key) const noexcept;
};

// The renderer's measured widths, in device pixels, by the role's letter ("n" for the row format,
// "s" for the small one) followed by the text.
struct MeasuredTextCache {
    // More entries than this empty the cache before the next lookup.
    static constexpr size_t kLimit = 8192;
    std::unordered_map<std::wstring, float, TextKeyHash> widths;
    // The renderer's scale when the cache was last emptied.
    float scale = 0.0f;
    // The key being looked up, kept to save an allocation per lookup.
    std::wstring key;
};

// A path as fitted to a width. When the path is kept whole, folderPart holds all of it and namePart
// is empty; otherwise folderPart ends with "\" and namePart is the path's last component.
struct FittedPath {
    std::wstring folderPart;
    std::wstring namePart;
};

// The path whole when it fits the width (or has no "\" before a last component); else its root
// ("C:\", or "\" for a UNC path), "…\", as many of its last two folders as fit, and the whole last
// component. When not even "…\" and the last component fit, folderPart is "…\" and the caller
// shortens the whole further at its end. `measure` gives widths in the unit of `width`.
FittedPath FitPathParts(std::wstring_view path, float width, const TextWidthMeasure& measure);

}  // namespace quorl::ui
