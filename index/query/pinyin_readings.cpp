#include "index/query/pinyin_readings.h"

namespace quorl::index {

namespace {

// The shapes the generated table is written in.
struct GeneratedReadingRow {
    uint8_t count;
    uint16_t syllables[kMaxPinyinReadings];
};

struct GeneratedRange {
    char32_t first;
    char32_t last;
    uint32_t offset;  // of the range's first entry in kGeneratedEntries
};

#include "pinyin_readings.inc"

static_assert(kGeneratedLowestCodePoint == kFirstPinyinCodePoint,
              "the matcher skips the units below the table's lowest range");
static_assert(kGeneratedSyllableCount + kGeneratedRowCount < kNoPinyinReading,
              "the syllables and the reading rows must leave the no-reading entry free");

// The first letters of each syllable and of each row, so that a code point that cannot begin a
// match is passed over with one test.
constexpr auto kSyllableFirstLetters = [] {
    std::array<uint32_t, kGeneratedSyllableCount> letters{};
    for (uint32_t i = 0; i < kGeneratedSyllableCount; ++i) letters[i] = 1u << (kGeneratedSyllables[i][0] - 'a');
    return letters;
}();

constexpr auto kRowFirstLetters = [] {
    std::array<uint32_t, kGeneratedRowCount> letters{};
    for (uint32_t r = 0; r < kGeneratedRowCount; ++r) {
        for (uint8_t i = 0; i < kGeneratedRows[r].count; ++i) {
            letters[r] |= kSyllableFirstLetters[kGeneratedRows[r].syllables[i]];
        }
    }
    return letters;
}();

}  // namespace

uint16_t PinyinEntry(char32_t codePoint) {
    // The units of Latin names lie below every range.
    if (codePoint < kFirstPinyinCodePoint) return kNoPinyinReading;
    // The ranges are tried in their order; the first that holds the code point decides.
    for (const GeneratedRange& range : kGeneratedRanges) {
        if (codePoint >= range.first && codePoint <= range.last) {
            return kGeneratedEntries[range.offset + (codePoint - range.first)];
        }
    }
    return kNoPinyinReading;
}

uint32_t PinyinSyllableCount() { return kGeneratedSyllableCount; }

std::string_view PinyinSyllable(uint32_t number) {
    return number < kGeneratedSyllableCount ? kGeneratedSyllables[number] : std::string_view();
}

std::span<const std::string_view> PinyinSyllables() { return kGeneratedSyllables; }

std::span<const uint16_t> PinyinRow(uint16_t entry) {
    if (entry < kGeneratedSyllableCount || entry - kGeneratedSyllableCount >= kGeneratedRowCount) return {};
    const GeneratedReadingRow& row = kGeneratedRows[entry - kGeneratedSyllableCount];
    return {row.syllables, row.count};
}

uint32_t PinyinFirstLetters(uint16_t entry) {
    if (entry < kGeneratedSyllableCount) return kSyllableFirstLetters[entry];
    if (entry - kGeneratedSyllableCount < kGeneratedRowCount) return kRowFirstLetters[entry - kGeneratedSyllableCount];
    return 0;
}

uint32_t PinyinReadingRowCount() { return kGeneratedRowCount; }

uint32_t PinyinReadCodePointCount() { return kGeneratedReadCodePoints; }

PinyinReading PinyinReadings(char32_t codePoint) {
    PinyinReading reading;
    const uint16_t entry = PinyinEntry(codePoint);
    if (entry == kNoPinyinReading) return reading;
    if (entry < kGeneratedSyllableCount) {
        reading.count = 1;
        reading.syllables[0] = kGeneratedSyllables[entry];
        return reading;
    }
    for (const uint16_t number : PinyinRow(entry)) {
        if (reading.count == kMaxPinyinReadings) break;
        reading.syllables[reading.count++] = PinyinSyllable(number);
    }
    return reading;
}

}  // namespace quorl::index
