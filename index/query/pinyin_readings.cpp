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
    const uint32_t rowNumber = entry - kGeneratedSyllableCount;
    if (rowNumber >= kGeneratedRowCount) return reading;
    const GeneratedReadingRow& row = kGeneratedRows[rowNumber];
    for (uint8_t i = 0; i < row.count && i < kMaxPinyinReadings; ++i) {
        reading.syllables[reading.count++] = PinyinSyllable(row.syllables[i]);
    }
    return reading;
}

}  // namespace quorl::index
