#pragma once

// The letter pairs of a name's pinyin: which ordered pairs of letters a to z occur next to each
// other when the name's Chinese characters are spelt in their Mandarin readings (inside one
// syllable, or from a character's first or last letter to the next character's first letter).
// The pinyin side index files every name under each of its pairs, so that a typed pinyin text
// needs the full name match only for the names of one pair.

#include <bitset>
#include <cstddef>
#include <string_view>

namespace quorl::index {

inline constexpr size_t kPinyinLetters = 26;
inline constexpr size_t kPinyinBucketCount = kPinyinLetters * kPinyinLetters;

// Bit (x - 'a') * 26 + (y - 'a') stands for the pair x y.
using PinyinBigramSet = std::bitset<kPinyinBucketCount>;

// The bucket of a pair of lower-case letters a to z.
constexpr size_t PinyinBucketIndex(char first, char second) noexcept {
    return static_cast<size_t>(first - 'a') * kPinyinLetters + static_cast<size_t>(second - 'a');
}

// Whether at least one code point of the name has a Mandarin reading; false for an empty name.
bool HasPinyinReading(std::wstring_view name);

// Every pair of adjacent letters of one reading's letter string.
void AddSyllableBigrams(std::string_view syllable, PinyinBigramSet& set);

// The pairs of a name: within each reading, and from every end letter of a code point (the
// first and last letter of its readings, or a letter itself) to every start letter of the next.
// Anything else (a digit, a space, a character without a reading) breaks the chain.
PinyinBigramSet PinyinBigrams(std::wstring_view name);

}  // namespace quorl::index
