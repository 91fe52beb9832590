#pragma once

// The Mandarin readings of Chinese characters that the pinyin name match compares a typed text
// with. The table is generated at build time from Unihan and a small supplement: a 16-bit entry
// for every code point of a few fixed ranges, the list of syllables and the list of reading rows
// of characters with several readings.

#include <array>
#include <cstdint>
#include <string_view>

namespace quorl::index {

// The entry of a code point without a reading.
inline constexpr uint16_t kNoPinyinReading = 0xFFFF;
// No code point below this one has a reading.
inline constexpr char32_t kFirstPinyinCodePoint = 0x3007;
// The most readings one character has.
inline constexpr size_t kMaxPinyinReadings = 10;

// The readings of one code point in alphabetical order, each once. A reading is a syllable kept as
// lower-case ASCII letters without its tone ("v" for u with diaeresis): the match compares letters
// only.
struct PinyinReading {
    uint8_t count = 0;  // 0 when the code point has no reading
    std::array<std::string_view, kMaxPinyinReadings> syllables{};
};

// The readings of a code point (a whole code point, not a surrogate unit).
PinyinReading PinyinReadings(char32_t codePoint);

// The table as stored, for code that keeps syllable numbers rather than texts.
// The code point's entry: kNoPinyinReading, a syllable number below PinyinSyllableCount(), or a
// reading row numbered from PinyinSyllableCount() on.
uint16_t PinyinEntry(char32_t codePoint);
// The number of syllables; the list is sorted and holds each syllable once.
uint32_t PinyinSyllableCount();
// The letters of a syllable; empty for a number past the list.
std::string_view PinyinSyllable(uint32_t number);
// The number of reading rows.
uint32_t PinyinReadingRowCount();
// The number of code points that have a reading.
uint32_t PinyinReadCodePointCount();

}  // namespace quorl::index
