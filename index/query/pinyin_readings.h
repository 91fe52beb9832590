#pragma once

// The Mandarin readings of Chinese characters that the pinyin name match compares a typed text
// with. The table is generated at build time from Unihan and a small supplement: a 16-bit entry
// for every code point of a few fixed ranges, the list of syllables and the list of reading rows
// of characters with several readings.

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorl::index {

// The entry of a code point without a reading.
inline constexpr uint16_t kNoPinyinReading = 0xFFFF;
// No code point below this one has a reading.
inline constexpr char32_t kFirstPinyinCodePoint = 0x3007;
// Whether the text holds a UTF-16 unit at or above kFirstPinyinCodePoint, which any character
// with a reading needs. Most names hold none; they are read eight units at a time, the last block
// overlapping the one before it. Inline, as the name match asks it of every name it fails.
inline bool HasUnitFromFirstPinyinCodePoint(std::wstring_view text) {
    const size_t size = text.size();
    if (size < 8) {
        uint32_t seen = 0;
        for (const wchar_t unit : text) seen |= static_cast<uint16_t>(unit);
        // An OR below the first code point has every unit below it; above, a unit may still be.
        if (seen < kFirstPinyinCodePoint) return false;
        for (const wchar_t unit : text) {
            if (static_cast<uint16_t>(unit) >= kFirstPinyinCodePoint) return true;
        }
        return false;
    }
    const __m128i below = _mm_set1_epi16(static_cast<short>(kFirstPinyinCodePoint - 1));
    const auto block = [&](size_t at) {
        return _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)), below);
    };
    // A unit above `below` leaves a non-zero difference in its lane. The first and the last block
    // cover a name of up to 16 units without a loop.
    __m128i above = _mm_or_si128(block(0), block(size - 8));
    for (size_t at = 8; at + 8 < size; at += 8) above = _mm_or_si128(above, block(at));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF;
}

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
// The whole syllable list, indexed by syllable number.
std::span<const std::string_view> PinyinSyllables();
// The syllable numbers of a reading row entry (PinyinSyllableCount() or above); empty for any
// other entry.
std::span<const uint16_t> PinyinRow(uint16_t entry);
// The first letters of an entry's readings as bits, bit 0 for 'a'; 0 for kNoPinyinReading.
uint32_t PinyinFirstLetters(uint16_t entry);
// The number of reading rows.
uint32_t PinyinReadingRowCount();
// The number of code points that have a reading.
uint32_t PinyinReadCodePointCount();

}  // namespace quorl::index
