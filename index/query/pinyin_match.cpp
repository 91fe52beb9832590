// The pinyin half of the name match: a name in Chinese characters against Latin letters typed
// as whole syllables, syllables cut short at the end, or initials.

#include "index/query/name_match.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "index/query/pinyin_readings.h"

namespace quorl::index {

namespace {

// A query position that no partial match has reached.
constexpr uint32_t kUnreachable = UINT32_MAX;

// A name is read by code point: a high surrogate followed by a low one is one code point of two
// units, every other unit (a lone surrogate too) stands for itself.
struct CodePoint {
    char32_t value;
    uint32_t units;
};

// Inline: it runs for every unit of a name the walk reads.
[[gnu::always_inline]] inline CodePoint CodePointAt(std::wstring_view text, size_t at) {
    const char32_t unit = static_cast<char16_t>(text[at]);
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size()) {
        const char32_t low = static_cast<char16_t>(text[at + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) return {((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000, 2};
    }
    return {unit, 1};
}

// The position of the first unit at or above the first read code point, or the name's length.
// Such units are neither readings nor surrogates, and most names of a volume hold nothing else:
// they are skipped eight at a time.
size_t FirstUnitFromPinyinRange(std::wstring_view name) {
    const __m128i below = _mm_set1_epi16(static_cast<short>(kFirstPinyinCodePoint - 1));
    const __m128i zero = _mm_setzero_si128();
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data() + at));
        // A unit above `below` leaves a non-zero difference in its lane.
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, below), zero));
        if (clear != 0xFFFF) return at + static_cast<size_t>(std::countr_one(static_cast<unsigned>(clear))) / 2;
    }
    for (; at < name.size(); ++at) {
        if (static_cast<char16_t>(name[at]) >= kFirstPinyinCodePoint) return at;
    }
    return name.size();
}

bool HasReadCodePoint(std::wstring_view name) {
    for (size_t at = FirstUnitFromPinyinRange(name); at < name.size();) {
        const CodePoint point = CodePointAt(name, at);
        if (point.value >= kFirstPinyinCodePoint && PinyinEntry(point.value) != kNoPinyinReading) return true;
        at += point.units;
    }
    return false;
}

// The query, folded once.
struct FoldedQuery {
    std::array<wchar_t, kMaxPinyinQueryUnits> units;
    size_t size;
};

// One code point of the name as the alignment compares it: its folded units and its readings.
struct Character {
    uint32_t at;     // its first unit in the name
    uint32_t units;  // 1 or 2
    wchar_t unit0;
    wchar_t unit1;
    std::span<const uint16_t> readings;  // syllable numbers
};

// The partial matches before or after one code point: the query positions below the query's
// length that are reached, as bits, and for each the earliest name position its match began at;
// and the earliest start of a match that consumed the whole query.
struct AlignState {
    uint64_t reached = 0;
    std::array<uint32_t, kMaxPinyinQueryUnits> start;
    uint32_t complete = kUnreachable;

    void Reach(size_t position, uint32_t from, size_t querySize) {
        if (position == querySize) {
            complete = std::min(complete, from);
            return;
        }
        const uint64_t bit = uint64_t{1} << position;
        if ((reached & bit) == 0) {
            reached |= bit;
            start[position] = from;
        } else if (from < start[position]) {
            start[position] = from;
        }
    }
};

// One pass of the alignment: the states before and after a code point, swapped at each one.
class AlignPass {
public:
    const AlignState& Now() const { return states_[current_]; }

    // The partial matches after the code point from those before it. A match may begin at any
    // code point, so query position 0 is reached before it.
    template <bool kInitials>
    void Step(const Character& c, const FoldedQuery& query, std::span<const std::string_view> syllables) {
        AlignState& before = states_[current_];
        AlignState& after = states_[current_ ^ 1];
        before.reached |= 1;
        before.start[0] = c.at;
        after.reached = 0;
        after.complete = kUnreachable;
        for (uint64_t bits = before.reached; bits != 0; bits &= bits - 1) {
            const size_t k = static_cast<size_t>(std::countr_zero(bits));
            const uint32_t from = before.start[k];
            const size_t left = query.size - k;
            const wchar_t* q = query.units.data() + k;
            // The code point typed as itself.
            if (left >= c.units && q[0] == c.unit0 && (c.units == 1 || q[1] == c.unit1)) {
                after.Reach(k + c.units, from, query.size);
            }
            for (const uint16_t number : c.readings) {
                const std::string_view syllable = syllables[number];
                if (q[0] != static_cast<wchar_t>(syllable[0])) continue;
                if constexpr (kInitials) after.Reach(k + 1, from, query.size);
                // A whole syllable, or its beginning where the query ends.
                const size_t length = std::min(left, syllable.size());
                size_t same = 1;
                while (same < length && q[same] == static_cast<wchar_t>(syllable[same])) ++same;
                if (same == length) after.Reach(k + length, from, query.size);
            }
        }
        current_ ^= 1;
    }

private:
    std::array<AlignState, 2> states_;
    size_t current_ = 0;
};

// The fold table is fetched once per match and handed down: each fetch is a call.
using FoldTable = std::array<wchar_t, 65536>;

bool FoldQuery(const FoldTable& fold, std::wstring_view query, FoldedQuery& folded) {
    if (query.empty() || query.size() > kMaxPinyinQueryUnits) return false;
    for (size_t k = 0; k < query.size(); ++k) folded.units[k] = fold[static_cast<uint16_t>(query[k])];
    folded.size = query.size();
    return true;
}

// Calls `visit` with each code point of the name in order until it returns true. While `idle()`
// holds no partial match is under way, and a code point that cannot begin one (neither its unit
// nor a reading's first letter is the query's first unit) is passed over unvisited: stepping it
// would leave nothing reached.
template <typename Idle, typename Visit>
void ForEachCharacter(const FoldTable& fold, std::wstring_view name, const FoldedQuery& query, Idle&& idle,
                      Visit&& visit) {
    const uint32_t syllableCount = PinyinSyllableCount();
    const wchar_t first = query.units[0];
    const uint32_t firstLetter = first >= L'a' && first <= L'z' ? 1u << (first - L'a') : 0;
    const size_t size = name.size();
    uint16_t single = 0;
    for (size_t at = 0; at < size;) {
        if (idle()) {
            while (at < size) {
                const wchar_t unit = name[at];
                // A unit below the first read code point is a code point without readings.
                if (static_cast<char16_t>(unit) < kFirstPinyinCodePoint) {
                    if (fold[static_cast<uint16_t>(unit)] == first) break;
                    ++at;
                    continue;
                }
                if (fold[static_cast<uint16_t>(unit)] == first) break;
                const CodePoint point = CodePointAt(name, at);
                if ((PinyinFirstLetters(PinyinEntry(point.value)) & firstLetter) != 0) break;
                at += point.units;
            }
            if (at == size) return;
        }
        const CodePoint point = CodePointAt(name, at);
        Character c{static_cast<uint32_t>(at), point.units, fold[static_cast<uint16_t>(name[at])],
                    point.units == 2 ? fold[static_cast<uint16_t>(name[at + 1])] : L'\0', {}};
        const uint16_t entry = point.value >= kFirstPinyinCodePoint ? PinyinEntry(point.value) : kNoPinyinReading;
        if (entry < syllableCount) {
            single = entry;
            c.readings = std::span<const uint16_t>(&single, 1);
        } else if (entry != kNoPinyinReading) {
            c.readings = PinyinRow(entry);
        }
        at += point.units;
        if (visit(c)) return;
    }
}

FuzzyMatch Found(uint8_t kind, uint32_t start, const Character& c) {
    FuzzyMatch match;
    match.kind = kind;
    match.start = start;
    match.length = c.at + c.units - start;
    return match;
}

}  // namespace

FuzzyMatch PinyinAlign(std::wstring_view name, std::wstring_view query, bool initialsAllowed) {
    const FoldTable& fold = CaseFoldTable();
    FoldedQuery folded;
    if (!FoldQuery(fold, query, folded)) return {};
    const std::span<const std::string_view> syllables = PinyinSyllables();
    AlignPass pass;
    FuzzyMatch match;
    // The first code point that completes the query ends the walk: the match ends as early as it
    // can and, of those ending there, starts earliest.
    ForEachCharacter(fold, name, folded, [&] { return pass.Now().reached == 0; }, [&](const Character& c) {
        if (initialsAllowed) {
            pass.Step<true>(c, folded, syllables);
        } else {
            pass.Step<false>(c, folded, syllables);
        }
        if (pass.Now().complete == kUnreachable) return false;
        match = Found(initialsAllowed ? 2 : 1, pass.Now().complete, c);
        return true;
    });
    return match;
}

FuzzyMatch FuzzyNameMatch(std::wstring_view name, std::wstring_view query) {
    // A longer text is not a pinyin spelling; refusing it bounds the cost of one name.
    if (query.size() > kMaxPinyinQueryUnits) return {};
    if (!HasReadCodePoint(name) || !HasAdjacentAsciiLetters(query)) return {};
    const FoldTable& fold = CaseFoldTable();
    FoldedQuery folded;
    if (!FoldQuery(fold, query, folded)) return {};
    // The pass with whole syllables and the pass with initials walk the name together, reading
    // each code point once. A match with whole syllables wins wherever it ends, so the walk goes
    // on after one with initials.
    const std::span<const std::string_view> syllables = PinyinSyllables();
    AlignPass syllablePass;
    AlignPass initialPass;
    FuzzyMatch withSyllables;
    FuzzyMatch withInitials;
    auto idle = [&] {
        return syllablePass.Now().reached == 0 && (withInitials.kind != 0 || initialPass.Now().reached == 0);
    };
    ForEachCharacter(fold, name, folded, idle, [&](const Character& c) {
        syllablePass.Step<false>(c, folded, syllables);
        if (syllablePass.Now().complete != kUnreachable) {
            withSyllables = Found(1, syllablePass.Now().complete, c);
            return true;
        }
        if (withInitials.kind == 0) {
            initialPass.Step<true>(c, folded, syllables);
            if (initialPass.Now().complete != kUnreachable) withInitials = Found(2, initialPass.Now().complete, c);
        }
        return false;
    });
    return withSyllables.kind != 0 ? withSyllables : withInitials;
}

}  // namespace quorl::index
