#include "ui/view_model/highlight_terms.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cwctype>

#include "index/query/name_match.h"

namespace quorl::ui {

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

// Text is searched eight UTF-16 units at a time, one SSE2 register's worth, whose mask bits
// follow the units' addresses upwards.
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
                    if (fuzzy.kind != 0 && fuzzy.start <= name.size() && fuzzy.length <= name.size() - fuzzy.start) {
                        markRun(fuzzy.start, fuzzy.length);
                    }
                }
                break;
            }
            case index::NameMatch::Wildcard: {
                if (!index::MatchWildcard(name, term)) break;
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

}  // namespace quorl::ui
