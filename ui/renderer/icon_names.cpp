// Wrapped item names of the icon views, with their process-wide cache.

#include "ui/renderer/icon_names.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ui/renderer/text_fitting.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {

namespace {

// Breaks an item name into lines that fit a width and, when there are too many, shortens the last
// one around an ellipsis that keeps the end of the name. FitIconName looks up the finished layout
// in a process-wide map and on a miss has LayoutIconName build it, which passes CachedTextWidth to
// LayoutIconNameMeasured as its measure. The layout's segments tie each displayed piece to its
// place in the name, and FitIconName uses them to move highlight ranges onto the wrapped text. The
// map has no lock, so calls must not overlap on different threads.
constexpr wchar_t kEllipsis = L'\u2026';
// The longest extension, its dot included, that a wrapped name treats as one.
constexpr size_t kExtensionLength = 9;
// The most characters kept before the extension after the ellipsis.
constexpr size_t kSuffixLead = 6;
constexpr size_t kFamilyLength = 64;

// A line never starts with one of these.
constexpr std::wstring_view kClosingChars =
    L")]}\uFF09\u300D\u300F\u3011\u3015\u3009\u300B\uFF0C\u3002\u3001\uFF1B\uFF1A\uFF1F\uFF01,;:?!%\u2026";
// A line may end after one of these...
constexpr std::wstring_view kBreakAfter = L" ),-]_\u3001\uFF09\uFF0C";
// ...or start with one of these.
constexpr std::wstring_view kBreakBefore = L"([\uFF08\u3010";

bool IsClosingChar(wchar_t unit) { return kClosingChars.find(unit) != std::wstring_view::npos; }

bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Where the extension's dot stands, when the last dot is not the first character and the
// extension is short; npos otherwise.
size_t ExtensionDot(std::wstring_view text, size_t from) {
    // In "a.txt" the dot is at 1 and 4 characters count as the extension; ".gitignore" has none,
    // because its dot is not past `from`.
    const size_t dot = text.rfind(L'.');
    if (dot == std::wstring_view::npos || dot <= from || text.size() - dot > kExtensionLength) {
        return std::wstring_view::npos;
    }
    return dot;
}

// The length of a line starting at b when no break fits: what fits, moved back before closing
// characters and out of a surrogate pair.
size_t CutLength(std::wstring_view text, size_t b, size_t fit) {
    // `fit` must be at least 1. The result is then never 0, which is what makes the wrapping loop
    // advance.
    size_t length = fit;
    while (length > 1 && b + length < text.size() && IsClosingChar(text[b + length])) --length;
    if (length > 1 && b + length < text.size() && IsLowSurrogate(text[b + length])) --length;
    // A single character wider than the line still goes whole, both halves of a pair together.
    if (length == 1 && b + 1 < text.size() && IsHighSurrogate(text[b]) && IsLowSurrogate(text[b + 1])) length = 2;
    return length;
}

struct IconNameCache {
    std::unordered_map<std::wstring, IconNameLayout, TextKeyHash> layouts = [] {
        std::unordered_map<std::wstring, IconNameLayout, TextKeyHash> map;
        map.max_load_factor(1.0f);
        return map;
    }();
};

IconNameCache& ProcessIconNames() {
    static IconNameCache cache;
    return cache;
}

std::wstring FamilyOf(IDWriteTextFormat* format) {
    const UINT32 length = format->GetFontFamilyNameLength();
    std::wstring family(length + 1, L'\0');
    if (FAILED(format->GetFontFamilyName(family.data(), length + 1))) return {};
    family.resize(std::min<size_t>(length, kFamilyLength));
    return family;
}

}  // namespace

// Surrogates lie outside these ranges, so a break chosen by this test cannot split a pair.
bool IsWideBreakChar(wchar_t unit) {
    return (unit >= 0x2E80 && unit <= 0x9DFF) || (unit >= 0xAC00 && unit <= 0xD7AF) ||
           (unit >= 0xF900 && unit <= 0xFAFF) || (unit >= 0xFF00 && unit <= 0xFFEF);
}

// Returns up to maxLines + 1 lines; the extra one tells the caller that the name overflows. Lines
// are offsets into `text` and may keep trailing spaces, while spaces before a later line are
// skipped and belong to no line.
std::vector<IconNameLine> WrapIconNameLines(const TextWidthMeasure& measure, std::wstring_view text, float maxWidth,
                                            int32_t maxLines) {
    std::vector<IconNameLine> lines;
    if (text.empty()) return lines;
    const size_t dot = ExtensionDot(text, 0);
    const size_t most = static_cast<size_t>(std::max(maxLines, 0)) + 1;
    size_t b = 0;
    while (true) {
        if (!lines.empty()) {
            while (b < text.size() && text[b] == L' ') ++b;
        }
        if (b >= text.size()) break;
        const size_t rest = text.size() - b;
        if (measure(text.substr(b)) <= maxWidth) {
            lines.push_back({b, rest});
            break;
        }
        // Binary search for the longest prefix that fits, taking width to grow with length. One
        // character is accepted unmeasured, so a very narrow width still makes progress. Rounding
        // `mid` up keeps the search from stalling when hi is lo + 1.
        size_t lo = 1;
        size_t hi = rest;
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (measure(text.substr(b, mid)) <= maxWidth) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        const size_t fit = lo;
        size_t length = 0;
        // Searches backwards for the break nearest to the full width. With one unit per character
        // and a width of 8, "my report.txt" has fit 8; the space would give c = 3, but 300 < 440
        // ends the search first, so the line is cut as "my repor".
        for (size_t c = fit; c >= 1; --c) {
            // A break that leaves the line much shorter than what fits is worse than a cut.
            if (c * 100 < fit * 55) break;
            const size_t k = b + c;
            if (k == 0 || k >= text.size()) continue;
            if (IsClosingChar(text[k])) continue;
            if (k == dot || kBreakAfter.find(text[k - 1]) != std::wstring_view::npos ||
                kBreakBefore.find(text[k]) != std::wstring_view::npos || IsWideBreakChar(text[k - 1]) ||
                IsWideBreakChar(text[k])) {
                length = c;
                break;
            }
        }
        if (length == 0) length = CutLength(text, b, fit);
        lines.push_back({b, length});
        b += length;
        if (b >= text.size() || lines.size() >= most) break;
    }
    return lines;
}

IconNameLayout LayoutIconNameMeasured(const TextWidthMeasure& measure, std::wstring_view name, float width,
                                      int32_t lineCount) {
    IconNameLayout layout;
    const float w = std::max(width - 1.0f, 1.0f);
    const size_t n = static_cast<size_t>(std::max(lineCount, 1));
    const std::vector<IconNameLine> lines = WrapIconNameLines(measure, name, w, static_cast<int32_t>(n));
    const bool overflows = lines.size() > n;
    // On overflow the last permitted line is not copied as wrapped but rebuilt below from
    // everything that remains of the name.
    const size_t whole = overflows ? n - 1 : lines.size();
    std::wstring& display = layout.displayText;
    for (size_t i = 0; i < whole; ++i) {
        if (i > 0) display.push_back(kIconNameLineSeparator);
        size_t length = lines[i].length;
        while (length > 0 && name[lines[i].start + length - 1] == L' ') --length;
        // Recorded before the append, while display.size() is still the piece's start. Separators
        // belong to no segment and so are never highlighted.
        layout.segments.push_back({display.size(), lines[i].start, length});
        display.append(name.substr(lines[i].start, length));
    }
    if (!overflows) return layout;

    // The last line: the start of what is left, "…", and the end of the name.
    layout.truncated = true;
    const size_t e = lines[n - 1].start;
    const std::wstring_view rest = name.substr(e);
    const size_t dot = ExtensionDot(name, e);
    const size_t extension = dot == std::wstring_view::npos ? 0 : name.size() - dot;
    const auto ellipsisAnd = [&](size_t t) {
        std::wstring text(1, kEllipsis);
        text.append(rest.substr(rest.size() - t));
        return text;
    };
    // At least one character stays hidden behind the ellipsis. For a rest of
    // "annual-summary-2023.xlsx" the extension is 5, so t starts at 11, "y-2023.xlsx". The first
    // loop gives up the characters before the extension until the ellipsis and suffix take at most
    // 60% of the width, leaving room for the start of the name; the second cuts into the extension
    // only if even that exceeds the whole width.
    size_t t = std::min(extension + kSuffixLead, rest.size() - 1);
    while (t > extension && measure(ellipsisAnd(t)) > 0.6f * w) --t;
    while (t > 0 && measure(ellipsisAnd(t)) > w) --t;
    if (t > 0 && IsLowSurrogate(rest[rest.size() - t])) --t;
    const std::wstring suffix(rest.substr(rest.size() - t));

    size_t p = 0;
    if (t != rest.size()) {
        // Zero is a valid result here, leaving just the ellipsis and suffix. The upper limit keeps
        // the start from overlapping the suffix.
        size_t lo = 0;
        size_t hi = rest.size() - t;
        std::wstring probe;
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            probe.assign(rest.substr(0, mid));
            probe.push_back(kEllipsis);
            probe += suffix;
            if (measure(probe) <= w) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        p = lo;
        if (p > 0 && IsHighSurrogate(rest[p - 1])) --p;
    }
    if (whole > 0) display.push_back(kIconNameLineSeparator);
    layout.segments.push_back({display.size(), e, p});
    display.append(rest.substr(0, p));
    display.push_back(kEllipsis);
    layout.segments.push_back({display.size(), name.size() - t, t});
    display += suffix;
    return layout;
}

IconNameLayout LayoutIconName(Compositor* compositor, IDWriteFactory*, IDWriteTextFormat* format,
                              std::wstring_view name, float width, int32_t lines) {
    return LayoutIconNameMeasured(
        [&](std::wstring_view text) { return CachedTextWidth(compositor, format, text); }, name, width, lines);
}

FittedIconName FitIconName(Compositor* compositor, IDWriteFactory* factory, IDWriteTextFormat* format,
                           std::wstring_view name, float width, int32_t lines,
                           const std::vector<HighlightRange>& ranges) {
    FittedIconName fitted;
    // The name is returned unwrapped, so the ranges still match it unchanged.
    if (!factory || !format || name.empty()) {
        fitted.displayText.assign(name);
        fitted.ranges = ranges;
        return fitted;
    }
    // The key holds what the layout is made from. Width is rounded to quarters, so 80.1 and 80.0
    // share the entry 320, and font size to hundredths.
    std::wstring key(name);
    key.push_back(L'\u001F');
    key += std::to_wstring(std::lround(width * 4.0f));
    key.push_back(L':');
    key += std::to_wstring(lines);
    key.push_back(L':');
    key += std::to_wstring(std::lround(format->GetFontSize() * 100.0f));
    key.push_back(L':');
    key += FamilyOf(format);

    auto& layouts = ProcessIconNames().layouts;
    auto found = layouts.find(key);
    if (found == layouts.end()) {
        // Clearing comes before the insertion, so the new entry survives and `found` stays valid
        // for the copies below.
        if (layouts.size() > kIconNameCacheLimit) layouts.clear();
        found = layouts.emplace(std::move(key), LayoutIconName(compositor, factory, format, name, width, lines)).first;
    }
    const IconNameLayout& layout = found->second;
    fitted.displayText = layout.displayText;
    fitted.truncated = layout.truncated;
    // Each range is intersected with each segment and may come out in pieces. Take a name cut at
    // 6, with segments (display 0, source 0, length 6) and (7, 6, 5): a range at 4 of length 5
    // becomes 4 with length 2 and 7 with length 3, stepping over the separator.
    for (const HighlightRange& range : ranges) {
        const uint64_t start = range.start;
        const uint64_t end = start + range.length;
        for (const IconNameSegment& segment : layout.segments) {
            const uint64_t lo = std::max(start, segment.sourceStart);
            const uint64_t hi = std::min(end, segment.sourceStart + segment.length);
            if (lo < hi) {
                fitted.ranges.push_back({static_cast<uint32_t>(segment.displayStart + lo - segment.sourceStart),
                                         static_cast<uint32_t>(hi - lo)});
            }
        }
    }
    return fitted;
}

// This can reach kIconNameCacheLimit + 1, as the map is cleared only once its size is already over
// the limit.
size_t IconNameCacheSize() { return ProcessIconNames().layouts.size(); }

}  // namespace quorl::ui
