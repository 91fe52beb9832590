#pragma once

// Item names wrapped under or beside their pictures in the icon views, tiles and content view: a
// few lines broken where Chinese, Japanese and Korean text, brackets and punctuation allow, and,
// when the name does not fit, a last line that keeps the end of the name (its extension and a few
// characters before it) after an ellipsis. The one-line name of list and details rows is laid out
// by LayoutRowNameLine (ui/view_model/row_name_line.h). Widths are pixels; positions and lengths UTF-16 code
// units, and no line, prefix or suffix ever splits a surrogate pair. UI thread only.

#include <dwrite.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/graphics/popup_window.h"
#include "ui/graphics/search_highlight.h"

namespace quorl::ui {

class Compositor;

// The line separator between the shown lines of a wrapped name.
inline constexpr wchar_t kIconNameLineSeparator = L'\u2028';

// One piece of the name that the display text shows: where it stands in the display text, where
// in the name, and how long it is.
struct IconNameSegment {
    uint64_t displayStart = 0;
    uint64_t sourceStart = 0;
    uint64_t length = 0;
};

struct IconNameLayout {
    // The shown lines separated by kIconNameLineSeparator.
    std::wstring displayText;
    // In display order; they map display positions back to the name.
    std::vector<IconNameSegment> segments;
    // The name did not fit and its last line was shortened.
    bool truncated = false;
};

struct FittedIconName {
    std::wstring displayText;
    // The search-match ranges carried onto the display text.
    std::vector<HighlightRange> ranges;
    bool truncated = false;
};

// One line of a wrapped text.
struct IconNameLine {
    size_t start = 0;
    size_t length = 0;
};

// True for the wide scripts between any two characters of which a line may break: U+2E80 to
// U+9DFF, U+AC00 to U+D7AF, U+F900 to U+FAFF and U+FF00 to U+FFEF.
bool IsWideBreakChar(wchar_t unit);

// The lines of the text in `maxWidth`: each as long as fits and broken after a space or ")", ",",
// "-", "]", "_", "、", "）", "，", before "(", "[", "（", "【", the extension's dot or any wide
// character, never before a closing character, and cut where it fits when no break keeps the line
// at least 55 % of what fits. At most maxLines + 1 lines: the one more tells that the text does
// not fit. A character wider than the width makes a line of its own.
std::vector<IconNameLine> WrapIconNameLines(const TextWidthMeasure& measure, std::wstring_view text, float maxWidth,
                                            int32_t maxLines);

// The name wrapped into at most `lines` lines of `width`, measured with CachedTextWidth in the
// format; a name that needs more lines ends its last one with "…" and the name's last characters
// (the extension and up to six before it, as much of that as takes at most 60 % of the line).
IconNameLayout LayoutIconName(Compositor* compositor, IDWriteFactory* factory, IDWriteTextFormat* format,
                              std::wstring_view name, float width, int32_t lines);
// The same with any measure.
IconNameLayout LayoutIconNameMeasured(const TextWidthMeasure& measure, std::wstring_view name, float width,
                                      int32_t lines);

// LayoutIconName remembered for the process by everything that changes it (name, width, line count,
// font size and family), with the match ranges carried onto the shown text; ranges in a part
// replaced by "…" are dropped. Without a factory or format, or for an empty name, the name itself.
FittedIconName FitIconName(Compositor* compositor, IDWriteFactory* factory, IDWriteTextFormat* format,
                           std::wstring_view name, float width, int32_t lines,
                           const std::vector<HighlightRange>& ranges);

// The layouts FitIconName holds; past this many it starts again empty.
inline constexpr size_t kIconNameCacheLimit = 4096;
size_t IconNameCacheSize();

}  // namespace quorl::ui
