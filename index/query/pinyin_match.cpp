// The pinyin half of the name match: a name in Chinese characters against Latin letters typed
// as whole syllables, syllables cut short at the end, or initials.

#include "index/query/name_match.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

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

CodePoint CodePointAt(std::wstring_view text, size_t at) {
    const char32_t unit = static_cast<char16_t>(text[at]);
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size()) {
        const char32_t low = static_cast<char16_t>(text[at + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) return {((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000, 2};
    }
    return {unit, 1};
}

bool HasReadCodePoint(std::wstring_view name) {
    for (size_t at = 0; at < name.size();) {
        // Units below the first read code point are neither readings nor surrogates: the Latin
        // names that make up most of a volume leave after one comparison per unit.
        if (static_cast<char16_t>(name[at]) < kFirstPinyinCodePoint) {
            ++at;
            continue;
        }
        const CodePoint point = CodePointAt(name, at);
        if (PinyinEntry(point.value) != kNoPinyinReading) return true;
        at += point.units;
    }
    return false;
}

}  // namespace

FuzzyMatch PinyinAlign(std::wstring_view name, std::wstring_view query, bool initialsAllowed) {
    const size_t queryUnits = query.size();
    if (queryUnits == 0 || queryUnits > kMaxPinyinQueryUnits) return {};
    const auto& fold = CaseFoldTable();
    std::array<wchar_t, kMaxPinyinQueryUnits> folded;
    for (size_t k = 0; k < queryUnits; ++k) folded[k] = fold[static_cast<uint16_t>(query[k])];

    // For each query position, the earliest name position at which a partial match that has
    // consumed the query up to there began; one array for before the code point, one for after.
    std::array<uint32_t, kMaxPinyinQueryUnits + 1> first;
    std::array<uint32_t, kMaxPinyinQueryUnits + 1> second;
    uint32_t* current = first.data();
    uint32_t* next = second.data();
    std::fill(current, current + queryUnits + 1, kUnreachable);
    auto reach = [&next](size_t position, uint32_t start) {
        if (start < next[position]) next[position] = start;
    };

    for (size_t at = 0; at < name.size();) {
        const CodePoint point = CodePointAt(name, at);
        // A match may begin at any code point.
        current[0] = static_cast<uint32_t>(at);
        std::fill(next, next + queryUnits + 1, kUnreachable);
        const PinyinReading readings =
            point.value >= kFirstPinyinCodePoint ? PinyinReadings(point.value) : PinyinReading{};
        const wchar_t unit0 = fold[static_cast<uint16_t>(name[at])];
        const wchar_t unit1 = point.units == 2 ? fold[static_cast<uint16_t>(name[at + 1])] : L'\0';
        for (size_t k = 0; k < queryUnits; ++k) {
            const uint32_t start = current[k];
            if (start == kUnreachable) continue;
            const size_t left = queryUnits - k;
            // The code point typed as itself.
            if (left >= point.units && folded[k] == unit0 && (point.units == 1 || folded[k + 1] == unit1)) {
                reach(k + point.units, start);
            }
            for (size_t r = 0; r < readings.count; ++r) {
                const std::string_view syllable = readings.syllables[r];
                if (initialsAllowed && folded[k] == static_cast<wchar_t>(syllable.front())) reach(k + 1, start);
                // A whole syllable, or its beginning where the query ends.
                const size_t length = std::min(left, syllable.size());
                size_t same = 0;
                while (same < length && folded[k + same] == static_cast<wchar_t>(syllable[same])) ++same;
                if (same == length) reach(k + length, start);
            }
        }
        at += point.units;
        // The first code point that completes the query ends the walk: the match ends as early as
        // it can and, of those ending there, starts earliest.
        if (next[queryUnits] != kUnreachable) {
            FuzzyMatch match;
            match.kind = initialsAllowed ? 2 : 1;
            match.start = next[queryUnits];
            match.length = static_cast<uint32_t>(at) - match.start;
            return match;
        }
        std::swap(current, next);
    }
    return {};
}

FuzzyMatch FuzzyNameMatch(std::wstring_view name, std::wstring_view query) {
    // A longer text is not a pinyin spelling; refusing it bounds the cost of one name.
    if (query.size() > kMaxPinyinQueryUnits) return {};
    if (!HasAdjacentAsciiLetters(query) || !HasReadCodePoint(name)) return {};
    const FuzzyMatch whole = PinyinAlign(name, query, false);
    if (whole.kind != 0) return whole;
    return PinyinAlign(name, query, true);
}

}  // namespace quorl::index
