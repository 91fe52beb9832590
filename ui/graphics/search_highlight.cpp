#include "ui/graphics/search_highlight.h"

#include "ui/graphics/compositor.h"
#include "ui/graphics/text_hit_test.h"

#include <dwrite_1.h>
#include <emmintrin.h>
#include <wrl/client.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cwctype>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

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
        if (token.empty() || (token.front() == L'#' && token != L"#")) continue;
        if (!joined.empty()) joined += L' ';
        joined += token;
    }
    if (!joined.empty()) {
        index::QueryTerm typed;
        typed.text = index::FoldCase(joined);
        typed.name_match = joined.find_first_of(L"*?") != std::wstring::npos ? index::NameMatch::Wildcard
                                                                                : index::NameMatch::Contains;
        terms.push_back(std::move(typed));
    }
    const index::Query parsed = index::ParseQuery(query);
    for (const auto& group : parsed.groups) {
        for (const index::QueryTerm& term : group) {
            if (term.text.empty() || term.negated || term.on_path || term.name_match == index::NameMatch::None ||
                term.text.find(L':') != std::wstring::npos) {
                continue;
            }
            terms.push_back(term);
        }
    }
    return terms;
}

namespace {

// Marks are kept one bit per code unit in 64-bit words, so that a matched run is set with a mask
// or two and the runs are read back a word at a time rather than unit by unit.
constexpr size_t kWordBits = 64;
constexpr uint64_t kAllBits = ~uint64_t{0};

// Sets the marks of the units from `from` up to, not including, `to`; `from` lies before `to`.
void SetMarks(uint64_t* words, size_t from, size_t to) {
    const size_t first = from / kWordBits;
    const size_t last = (to - 1) / kWordBits;
    const uint64_t head = kAllBits << (from % kWordBits);
    const uint64_t tail = kAllBits >> (kWordBits - 1 - (to - 1) % kWordBits);
    if (first == last) {
        words[first] |= head & tail;
        return;
    }
    words[first] |= head;
    for (size_t word = first + 1; word < last; ++word) words[word] = kAllBits;
    words[last] |= tail;
}

// Calls `emit(start, end)` for every maximal run of marks among the first `size` units, in order,
// skipping whole words of clear or set marks at a time.
template <typename Emit>
void ForEachMarkRun(const uint64_t* words, size_t count, size_t size, Emit&& emit) {
    constexpr size_t kNoRun = ~size_t{0};
    size_t runStart = kNoRun;
    for (size_t word = 0; word < count; ++word) {
        const size_t base = word * kWordBits;
        size_t bit = 0;
        while (bit < kWordBits) {
            // The marks still to read in this word, shifted down to `bit`; clear ones sought
            // while a run is open, set ones otherwise.
            const uint64_t sought = (runStart == kNoRun ? words[word] : ~words[word]) >> bit;
            if (sought == 0) break;
            bit += static_cast<size_t>(std::countr_zero(sought));
            if (runStart == kNoRun) {
                runStart = base + bit;
            } else {
                emit(runStart, base + bit);
                runStart = kNoRun;
            }
        }
    }
    if (runStart != kNoRun) emit(runStart, std::min(size, count * kWordBits));
}

// Every maximal run of marks among the first `size` units. A short name gathers its runs on the
// stack first, so that the list is allocated once at its final size; no marks means no
// allocation at all.
std::vector<HighlightRange> RangesFromMarkWords(const uint64_t* words, size_t count, size_t size) {
    // Runs are separated by at least one clear mark.
    constexpr size_t kShortRuns = 128;
    std::vector<HighlightRange> ranges;
    if (size > 2 * kShortRuns) {
        ForEachMarkRun(words, count, size, [&](size_t start, size_t end) {
            ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
        });
        return ranges;
    }
    // Left uninitialised: a HighlightRange array would be cleared, a kilobyte for every name.
    struct Run {
        uint32_t start;
        uint32_t end;
    };
    Run runs[kShortRuns];
    size_t found = 0;
    ForEachMarkRun(words, count, size, [&](size_t start, size_t end) {
        runs[found++] = {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
    });
    if (found == 0) return ranges;
    ranges.reserve(found);
    for (size_t i = 0; i < found; ++i) ranges.push_back({runs[i].start, runs[i].end - runs[i].start});
    return ranges;
}

// Text is compared and searched eight UTF-16 units at a time, one SSE2 register's worth, whose
// mask bits follow the units' addresses upwards.
constexpr size_t kBlockUnits = sizeof(__m128i) / sizeof(wchar_t);

// The first position at or after `from` where the non-empty `piece` occurs in `text`, or npos.
// Eight candidate starts are tested at once: a start is kept only where both the piece's first
// unit and its last unit stand at their places, and only those are compared in full. The scalar
// loop takes the last few starts, for which a block would read past the text.
size_t FindPiece(std::wstring_view text, std::wstring_view piece, size_t from) {
    if (piece.size() > text.size() || from > text.size() - piece.size()) return std::wstring_view::npos;
    const size_t lastStart = text.size() - piece.size();
    const size_t lastOffset = piece.size() - 1;
    const wchar_t* units = text.data();
    const std::wstring_view middle = piece.substr(1, lastOffset == 0 ? 0 : lastOffset - 1);
    const __m128i firstUnits = _mm_set1_epi16(static_cast<short>(piece.front()));
    const __m128i lastUnits = _mm_set1_epi16(static_cast<short>(piece.back()));
    size_t at = from;
    for (; at <= lastStart && lastStart - at >= kBlockUnits - 1; at += kBlockUnits) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + lastOffset));
        // Two mask bits per unit.
        unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(heads, firstUnits), _mm_cmpeq_epi16(tails, lastUnits))));
        while (candidates != 0) {
            const size_t lane = static_cast<size_t>(std::countr_zero(candidates)) / 2;
            if (std::wstring_view(units + at + lane + 1, middle.size()) == middle) return at + lane;
            candidates &= ~(3u << (2 * lane));
        }
    }
    for (; at <= lastStart; ++at) {
        if (units[at] == piece.front() && std::wstring_view(units + at, piece.size()) == piece) return at;
    }
    return std::wstring_view::npos;
}

// The lanes of two eight-unit blocks that differ, two mask bits per unit.
unsigned DifferingLanes(const wchar_t* a, const wchar_t* b) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(left, right))) & 0xFFFFu;
}

// How many units the two texts share from their starts, compared eight at a time.
size_t CommonPrefixLength(std::wstring_view a, std::wstring_view b) {
    const size_t shorter = std::min(a.size(), b.size());
    size_t length = 0;
    for (; shorter - length >= kBlockUnits; length += kBlockUnits) {
        const unsigned differ = DifferingLanes(a.data() + length, b.data() + length);
        if (differ != 0) return length + static_cast<size_t>(std::countr_zero(differ)) / 2;
    }
    while (length < shorter && a[length] == b[length]) ++length;
    return length;
}

// How many units, at most `limit`, the two texts share at their ends, compared eight at a time;
// `limit` is no longer than either text.
size_t CommonSuffixLength(std::wstring_view a, std::wstring_view b, size_t limit) {
    size_t length = 0;
    for (; limit - length >= kBlockUnits; length += kBlockUnits) {
        const unsigned differ = DifferingLanes(a.data() + a.size() - length - kBlockUnits,
                                               b.data() + b.size() - length - kBlockUnits);
        // The highest lane holds the unit nearest the end; the mask fills the low 16 bits.
        if (differ != 0) return length + static_cast<size_t>(std::countl_zero(differ) - 16) / 2;
    }
    while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length]) ++length;
    return length;
}

}  // namespace

std::vector<HighlightRange> FindHighlightRanges(std::wstring_view name, const std::vector<index::QueryTerm>& terms) {
    if (name.empty() || terms.empty()) return {};
    // Names of a list are short: their folded copy and their marks live on the stack, and only a
    // longer name takes the heap.
    constexpr size_t kShort = 256;
    wchar_t shortFolded[kShort];
    uint64_t shortMarks[kShort / kWordBits] = {};
    std::wstring longFolded;
    std::vector<uint64_t> longMarks;
    wchar_t* foldedUnits = shortFolded;
    uint64_t* marks = shortMarks;
    const size_t markWords = (name.size() + kWordBits - 1) / kWordBits;
    if (name.size() > kShort) {
        longFolded.resize(name.size());
        foldedUnits = longFolded.data();
        longMarks.assign(markWords, 0);
        marks = longMarks.data();
    }
    index::FoldCaseInto(name, foldedUnits);
    const std::wstring_view folded(foldedUnits, name.size());
    auto markRun = [&](size_t start, size_t length) {
        const size_t end = std::min(name.size(), start + length);
        if (start < end) SetMarks(marks, start, end);
    };
    auto markFrom = [&](size_t first, std::wstring_view piece) {
        for (size_t at = first; at != std::wstring_view::npos; at = FindPiece(folded, piece, at + 1)) {
            markRun(at, piece.size());
        }
    };
    auto markPiece = [&](std::wstring_view piece) {
        if (!piece.empty()) markFrom(FindPiece(folded, piece, 0), piece);
    };
    for (const index::QueryTerm& term : terms) {
        switch (term.name_match) {
            case index::NameMatch::Contains: {
                // The name test and the first occurrence are one search: a plain term accepts the
                // name exactly when its text occurs, or through the fuzzy match when it does not.
                if (term.text.empty()) break;
                const size_t first = FindPiece(folded, term.text, 0);
                if (first != std::wstring_view::npos) {
                    markFrom(first, term.text);
                } else if (term.pinyin) {
                    const index::FuzzyMatch fuzzy = index::FuzzyNameMatch(name, term.text);
                    if (fuzzy.matched && fuzzy.start <= name.size() && fuzzy.length <= name.size() - fuzzy.start) {
                        markRun(fuzzy.start, fuzzy.length);
                    }
                }
                break;
            }
            case index::NameMatch::Wildcard: {
                if (!index::WildcardMatch(folded, term.text)) break;
                const std::wstring_view text = term.text;
                size_t start = 0;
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
    return RangesFromMarkWords(marks, markWords, name.size());
}

std::vector<HighlightRange> MapHighlightRanges(std::wstring_view matched, std::wstring_view displayed,
                                               const std::vector<HighlightRange>& ranges) {
    if (ranges.empty()) return {};
    const size_t prefix = CommonPrefixLength(matched, displayed);
    if (prefix == matched.size() && prefix == displayed.size()) return ranges;
    // The suffix stops where it would reach into the prefix of either text.
    const size_t shorter = std::min(matched.size(), displayed.size());
    const size_t suffix = CommonSuffixLength(matched, displayed, shorter - prefix);
    // Each range keeps its part within the common prefix in place and moves its part within the
    // common suffix with the suffix; the parts are then put in order and touching ones joined, as
    // marking every displayed unit one by one would.
    const size_t matchedTail = matched.size() - suffix;
    const size_t displayedTail = displayed.size() - suffix;
    std::vector<HighlightRange> mapped;
    mapped.reserve(ranges.size() + 1);
    auto add = [&mapped](size_t from, size_t to) {
        if (from >= to) return;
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

void DrawNameHighlights(Compositor* compositor, IDWriteTextLayout* layout, D2D1_POINT_2F origin, const D2D1_RECT_F& clip,
                        const std::vector<HighlightRange>& ranges, const Theme& theme, float scale) {
    if (!compositor || !layout || ranges.empty()) return;

    // The space keeps a box from touching the characters next to it.
    ComPtr<IDWriteTextLayout1> spaced;
    if (SUCCEEDED(layout->QueryInterface(IID_PPV_ARGS(&spaced)))) {
        const float space = 2 * scale;
        for (const HighlightRange& range : ranges) {
            if (range.length == 0) continue;
            if (range.length == 1) {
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
        for (const DWRITE_HIT_TEST_METRICS& metrics : boxes) {
            HighlightMark mark;
            if (!HighlightMarkFor(metrics, scale, &mark)) continue;
            dc->FillRoundedRectangle(D2D1::RoundedRect(mark.box, mark.radius, mark.radius), boxBrush.Get());
            dc->FillRectangle(mark.underline, underlineBrush.Get());
        }
        layout->SetDrawingEffect(textBrush.Get(), {range.start, range.length});
    }
    dc->PopAxisAlignedClip();
    dc->SetAntialiasMode(antialias);
}

}  // namespace quorl::ui
