/*
 * A name is walked by code point, and each one contributes the letters it can start and end with.
 * Pairs come from inside a reading and from joining one code point's end letters with the start
 * letters of the next. The result is a set of bits, so a pair that occurs twice counts once, and
 * all readings of a character are merged.
 */
#include "index/engine/pinyin_bigrams.h"

#include <cstdint>

#include "index/query/pinyin_readings.h"
#include "index/query/query.h"

namespace quorl::index {

namespace {

// A set of the letters a to z, bit (letter - 'a').
using PinyinLetterSet = uint32_t;

bool IsPinyinLetter(char letter) noexcept { return letter >= 'a' && letter <= 'z'; }

// The letter must lie in a to z, or the shift leaves the valid range; callers test it first. The
// letter c gives 1 << 2 = 4.
PinyinLetterSet PinyinLetterBit(char letter) noexcept { return PinyinLetterSet{1} << (letter - 'a'); }

// Walks a name by code point: a high surrogate followed inside the name by a low one is one code
// point, every other unit stands for itself.
template <typename Visit>
void ForEachPinyinCodePoint(std::wstring_view name, Visit&& visit) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(name[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size()) {
            const char32_t low = static_cast<char16_t>(name[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                ++i;
                // The pair D840 DC00 gives (0x40 << 10) + 0 + 0x10000 = 0x20000. A visitor that
                // returns false ends the walk.
                if (!visit(((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000)) return;
                continue;
            }
        }
        if (!visit(unit)) return;
    }
}

}  // namespace

bool HasPinyinReading(std::wstring_view name) {
    bool found = false;
    ForEachPinyinCodePoint(name, [&](char32_t codePoint) {
        found = PinyinEntry(codePoint) != kNoPinyinReading;
        return !found;
    });
    return found;
}

void AddSyllableBigrams(std::string_view syllable, PinyinBigramSet& set) {
    // Written as i + 1 < size so that an empty syllable does not wrap below zero. For zhong the
    // pairs are zh, ho, on and ng.
    for (size_t i = 0; i + 1 < syllable.size(); ++i) {
        if (IsPinyinLetter(syllable[i]) && IsPinyinLetter(syllable[i + 1])) {
            set.set(PinyinBucketIndex(syllable[i], syllable[i + 1]));
        }
    }
}

PinyinBigramSet PinyinBigrams(std::wstring_view name) {
    PinyinBigramSet set;
    PinyinLetterSet previousEnds = 0;
    const auto& fold = CaseFoldTable();
    ForEachPinyinCodePoint(name, [&](char32_t codePoint) {
        PinyinLetterSet starts = 0;
        PinyinLetterSet ends = 0;
        if (codePoint < 0x80) {
            const wchar_t folded = fold[codePoint];
            if (folded >= L'a' && folded <= L'z') {
                starts = ends = PinyinLetterBit(static_cast<char>(folded));
            }
        } else {
            const PinyinReading readings = PinyinReadings(codePoint);
            for (size_t r = 0; r < readings.count; ++r) {
                const std::string_view syllable = readings.syllables[r];
                if (syllable.empty() || !IsPinyinLetter(syllable.front()) || !IsPinyinLetter(syllable.back())) {
                    continue;
                }
                starts |= PinyinLetterBit(syllable.front());
                // The first letter is an end as well, so a syllable shortened to its initial can
                // be followed by the next one. After zhong, a character read guo adds both zg and
                // gg.
                ends |= PinyinLetterBit(syllable.front()) | PinyinLetterBit(syllable.back());
                AddSyllableBigrams(syllable, set);
            }
        }
        for (size_t e = 0; e < kPinyinLetters; ++e) {
            if ((previousEnds & (PinyinLetterSet{1} << e)) == 0) continue;
            for (size_t s = 0; s < kPinyinLetters; ++s) {
                // This must stay the same numbering as PinyinBucketIndex, with the first letter
                // times 26 plus the second.
                if ((starts & (PinyinLetterSet{1} << s)) != 0) set.set(e * kPinyinLetters + s);
            }
        }
        // A code point without letters leaves this set empty, so nothing joins across it.
        previousEnds = ends;
        return true;
    });
    return set;
}

}  // namespace quorl::index
