/*
 * Finds which characters of a name a search matched and paints a box and an underline behind them.
 * The typed words and the query become terms, the terms become ordered ranges of UTF-16 units in
 * the matched name, and those ranges can be moved onto a displayed text that differs from it.
 * Drawing then widens the spacing around each range, asks the layout where the range lies and
 * fills the marks. It leaves the text colour on the layout, so the caller draws the text
 * afterwards.
 */
#include "ui/search_highlight.h"

#include "ui/compositor.h"
#include "ui/text_hit_test.h"

#include <dwrite_1.h>
#include <wrl/client.h>

#include <algorithm>
#include <bitset>
#include <cwctype>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

// The typed words become a single phrase term, followed by the name terms of the parsed query. For
// the words "foo #work  bar" the phrase is "foo bar": the tag is dropped and the run of spaces
// shrinks to one. A text that appears both as phrase and as query term does no harm, since it
// marks the same characters twice.
std::vector<index::QueryTerm> HighlightTerms(std::wstring_view words, std::wstring_view query) {
    std::vector<index::QueryTerm> terms;
    // Tags ('#' words) filter by label and match no part of a name; a lone '#' is a character typed.
    std::wstring joined;
    size_t at = 0;
    while (at < words.size()) {
        while (at < words.size() && std::iswspace(words[at])) ++at;
        const size_t start = at;
        while (at < words.size() && !std::iswspace(words[at])) ++at;
        const std::wstring_view token = words.substr(start, at - start);
        // The token is empty when only white space was left; the position is then at the end and
        // the loop stops.
        if (token.empty() || (token.front() == L'#' && token != L"#")) continue;
        if (!joined.empty()) joined += L' ';
        joined += token;
    }
    if (!joined.empty()) {
        index::QueryTerm typed;
        typed.text = index::FoldCase(joined);
        // One wildcard character anywhere turns the whole phrase into a pattern.
        typed.name_match = joined.find_first_of(L"*?") != std::wstring::npos ? index::NameMatch::Wildcard
                                                                                : index::NameMatch::Contains;
        terms.push_back(std::move(typed));
    }
    const index::Query parsed = index::ParseQuery(query);
    for (const auto& group : parsed.groups) {
        for (const index::QueryTerm& term : group) {
            // A negated term accepts a name for what it lacks and a path term may match outside
            // the name, so neither has characters to show here.
            if (term.text.empty() || term.negated || term.on_path || term.name_match == index::NameMatch::None ||
                term.text.find(L':') != std::wstring::npos) {
                continue;
            }
            terms.push_back(term);
        }
    }
    return terms;
}

// Every term adds its marks to one set, so overlapping and touching matches come out as a single
// range and the result is ordered and disjoint. With the name "banana" and the term "ana", the
// text is found at 1 and at 3, units 1 to 5 are marked, and the result is the one range {1, 5}.
std::vector<HighlightRange> FindHighlightRanges(std::wstring_view name, const std::vector<index::QueryTerm>& terms) {
    if (name.empty() || terms.empty()) return {};
    // Names of a list are short: their folded copy and their marks live on the stack, and only a
    // longer name takes the heap.
    constexpr size_t kShort = 256;
    wchar_t shortFolded[kShort];
    std::wstring longFolded;
    wchar_t* foldedUnits = shortFolded;
    if (name.size() > kShort) {
        longFolded.resize(name.size());
        foldedUnits = longFolded.data();
    }
    // Folding goes unit by unit, so a position in the folded copy is the same position in the
    // name.
    for (size_t i = 0; i < name.size(); ++i) foldedUnits[i] = index::FoldUnit(name[i]);
    const std::wstring_view folded(foldedUnits, name.size());
    std::bitset<kShort> shortMarks;
    std::vector<bool> longMarks;
    if (name.size() > kShort) longMarks.assign(name.size(), false);
    bool marked = false;
    auto markRun = [&](size_t start, size_t length) {
        const size_t end = std::min(name.size(), start + length);
        for (size_t i = start; i < end; ++i) {
            if (name.size() > kShort) {
                longMarks[i] = true;
            } else {
                shortMarks[i] = true;
            }
        }
        marked = marked || start < end;
    };
    auto markFrom = [&](size_t first, std::wstring_view piece) {
        // The search resumes one unit after the last hit, not behind it, so that overlapping
        // occurrences are found too.
        for (size_t at = first; at != std::wstring_view::npos; at = folded.find(piece, at + 1)) markRun(at, piece.size());
    };
    auto markPiece = [&](std::wstring_view piece) {
        if (!piece.empty()) markFrom(folded.find(piece), piece);
    };
    for (const index::QueryTerm& term : terms) {
        switch (term.name_match) {
            case index::NameMatch::Contains: {
                // The name test and the first occurrence are one search: a plain term accepts the
                // name exactly when its text occurs, or through the fuzzy match when it does not.
                if (term.text.empty()) break;
                const size_t first = folded.find(term.text);
                if (first != std::wstring_view::npos) {
                    markFrom(first, term.text);
                } else if (term.pinyin) {
                    const index::FuzzyMatch fuzzy = index::FuzzyNameMatch(name, term.text);
                    // The start is tested first, because the subtraction after it would wrap round
                    // for a start beyond the name.
                    if (fuzzy.matched && fuzzy.start <= name.size() && fuzzy.length <= name.size() - fuzzy.start) {
                        markRun(fuzzy.start, fuzzy.length);
                    }
                }
                break;
            }
            case index::NameMatch::Wildcard: {
                // Once the whole name matches, each literal piece is marked wherever it occurs,
                // not just where the pattern used it: "a*b" on "abcab" gives {0, 2} and {3, 2}.
                if (!index::WildcardMatch(folded, term.text)) break;
                const std::wstring_view text = term.text;
                size_t start = 0;
                // A start equal to the size is still allowed and yields an empty piece, as after
                // the star of "a*"; the next start lies past the end and stops the loop before
                // substr could throw.
                while (start <= text.size()) {
                    size_t stop = text.find_first_of(L"*?", start);
                    if (stop == std::wstring_view::npos) stop = text.size();
                    markPiece(text.substr(start, stop - start));
                    start = stop + 1;
                }
                break;
            }
            case index::NameMatch::Exact:
                if (folded == term.text) markPiece(term.text);
                break;
            default:
                // A term without a name condition accepts every name; its text, if any, is marked.
                markPiece(term.text);
                break;
        }
    }
    if (!marked) return {};
    if (name.size() > kShort) return RangesFromMarks(longMarks);
    std::vector<HighlightRange> ranges;
    ranges.reserve(4);
    size_t i = 0;
    while (i < name.size()) {
        if (!shortMarks[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < name.size() && shortMarks[i]) ++i;
        ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
    }
    return ranges;
}

// Only the common prefix and suffix of the two texts carry marks over; whatever lies between them
// is dropped. For "holiday.txt" shown as "hol….txt" the prefix is 3 and the suffix 4, so the range
// {1, 8} becomes {1, 2} in the prefix and {4, 2} in the suffix.
std::vector<HighlightRange> MapHighlightRanges(std::wstring_view matched, std::wstring_view displayed,
                                               const std::vector<HighlightRange>& ranges) {
    if (ranges.empty()) return {};
    if (matched == displayed) return ranges;
    const size_t shorter = std::min(matched.size(), displayed.size());
    size_t prefix = 0;
    while (prefix < shorter && matched[prefix] == displayed[prefix]) ++prefix;
    // The suffix stops where it would reach into the prefix of either text.
    size_t suffix = 0;
    while (suffix < shorter - prefix &&
           matched[matched.size() - 1 - suffix] == displayed[displayed.size() - 1 - suffix]) {
        ++suffix;
    }
    // Each range keeps its part within the common prefix in place and moves its part within the
    // common suffix with the suffix; the parts are then put in order and touching ones joined, as
    // marking every displayed unit one by one would.
    const size_t matchedTail = matched.size() - suffix;
    const size_t displayedTail = displayed.size() - suffix;
    std::vector<HighlightRange> mapped;
    // Of disjoint ranges at most one can reach into both the prefix and the suffix and so split in
    // two.
    mapped.reserve(ranges.size() + 1);
    auto add = [&mapped](size_t from, size_t to) {
        if (from >= to) return;
        // Parts must arrive in order of their start, as only the last one is compared. With
        // "abXcd" shown as "abcd", the range {1, 3} gives the parts 1–2 and 2–3, which join to {1,
        // 2}. The maximum keeps a part lying inside the last one from shortening it.
        if (!mapped.empty() && from <= static_cast<size_t>(mapped.back().start) + mapped.back().length) {
            mapped.back().length = static_cast<uint32_t>(std::max<size_t>(
                                       to, static_cast<size_t>(mapped.back().start) + mapped.back().length)) -
                                   mapped.back().start;
            return;
        }
        mapped.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to - from)});
    };
    // The ranges are ordered, so their parts in the common prefix come first and in order, then
    // their parts in the common suffix, moved with it; a part that touches the one before joins it,
    // as marking every displayed unit one by one would.
    for (const HighlightRange& range : ranges) {
        add(range.start, std::min<size_t>(static_cast<size_t>(range.start) + range.length, prefix));
    }
    for (const HighlightRange& range : ranges) {
        const size_t from = std::max<size_t>(range.start, matchedTail);
        const size_t to = std::min<size_t>(static_cast<size_t>(range.start) + range.length, matched.size());
        if (from < to) add(from - matchedTail + displayedTail, to - matchedTail + displayedTail);
    }
    return mapped;
}

// Each unbroken run of marks gives one range: 0, 1, 1, 0, 1 becomes {1, 2} and {4, 1}.
std::vector<HighlightRange> RangesFromMarks(const std::vector<bool>& marks) {
    std::vector<HighlightRange> ranges;
    size_t i = 0;
    while (i < marks.size()) {
        if (!marks[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < marks.size() && marks[i]) ++i;
        ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
    }
    return ranges;
}

// The red channel of the background alone decides between dark and light. The box is translucent
// accent colour, while the text is forced opaque whatever alpha the theme gives it.
HighlightColours HighlightColoursFor(const Theme& theme) {
    const bool dark = theme.background.r < 0.5f;
    HighlightColours colours;
    colours.box = theme.accent;
    colours.box.a = dark ? 0.24f : 0.18f;
    colours.text = dark ? D2D1_COLOR_F{1, 1, 1, 1} : theme.text;
    colours.text.a = 1;
    colours.underline = theme.accent;
    return colours;
}

// Returns false where there is nothing to mark: no text, trimmed text or an empty box. At scale 1,
// a box at left 10, top 0, 20 wide and 18 high gives a mark from 10.5 to 29.5 and from 1 to 17,
// with radius 3 and the underline from 15 to 17. The inset is at most a tenth of the width, so
// narrow characters keep most of their box.
bool HighlightMarkFor(const DWRITE_HIT_TEST_METRICS& metrics, float scale, HighlightMark* mark) {
    if (!metrics.isText || metrics.isTrimmed || metrics.width <= 0 || metrics.height <= 0) return false;
    const float inset = std::min(metrics.width * 0.1f, scale * 0.5f);
    HighlightMark shape;
    shape.box = {metrics.left + inset, metrics.top + scale, metrics.left + metrics.width - inset,
                 metrics.top + metrics.height - scale};
    shape.radius = std::min((shape.box.right - shape.box.left) * 0.5f, scale * 3);
    shape.underline = {shape.box.left, shape.box.bottom - std::max(2 * scale, 1.0f), shape.box.right,
                       shape.box.bottom};
    if (mark) *mark = shape;
    return true;
}

// Changes the layout as well as the target: spacing and text brush stay on it after the return.
// The spacing values are set, not added, so drawing the same layout again with the same ranges
// does not widen it further.
void DrawNameHighlights(Compositor* compositor, IDWriteTextLayout* layout, D2D1_POINT_2F origin, const D2D1_RECT_F& clip,
                        const std::vector<HighlightRange>& ranges, const Theme& theme, float scale) {
    if (!compositor || !layout || ranges.empty()) return;

    // The space keeps a box from touching the characters next to it.
    ComPtr<IDWriteTextLayout1> spaced;
    // Spacing moves the characters, so it must be in place before the hit tests below read their
    // positions.
    if (SUCCEEDED(layout->QueryInterface(IID_PPV_ARGS(&spaced)))) {
        const float space = 2 * scale;
        for (const HighlightRange& range : ranges) {
            if (range.length == 0) continue;
            if (range.length == 1) {
                // A single character is both first and last; two separate calls would let the
                // second reset the leading space to 0.
                spaced->SetCharacterSpacing(space, space, 0, {range.start, 1});
            } else {
                spaced->SetCharacterSpacing(space, 0, 0, {range.start, 1});
                spaced->SetCharacterSpacing(0, space, 0, {range.start + range.length - 1, 1});
            }
        }
    }

    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    if (!dc) return;
    const HighlightColours colours = HighlightColoursFor(theme);
    ComPtr<ID2D1SolidColorBrush> boxBrush, textBrush, underlineBrush;
    if (FAILED(dc->CreateSolidColorBrush(colours.box, &boxBrush)) ||
        FAILED(dc->CreateSolidColorBrush(colours.text, &textBrush)) ||
        FAILED(dc->CreateSolidColorBrush(colours.underline, &underlineBrush))) {
        return;
    }

    const D2D1_ANTIALIAS_MODE antialias = dc->GetAntialiasMode();
    dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    dc->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    std::vector<DWRITE_HIT_TEST_METRICS> boxes;
    for (const HighlightRange& range : ranges) {
        if (FAILED(LayoutHitTestRange(layout, range.start, range.length, origin.x, origin.y, boxes))) continue;
        // One range can give several boxes, for instance when it wraps onto a second line.
        for (const DWRITE_HIT_TEST_METRICS& metrics : boxes) {
            HighlightMark mark;
            if (!HighlightMarkFor(metrics, scale, &mark)) continue;
            dc->FillRoundedRectangle(D2D1::RoundedRect(mark.box, mark.radius, mark.radius), boxBrush.Get());
            dc->FillRectangle(mark.underline, underlineBrush.Get());
        }
        // The layout holds its own reference to the brush, which therefore outlives this call.
        layout->SetDrawingEffect(textBrush.Get(), {range.start, range.length});
    }
    dc->PopAxisAlignedClip();
    dc->SetAntialiasMode(antialias);
}

}  // namespace quorl::ui
