#include "index/query/pinyin_readings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorl::index {
namespace {

std::vector<std::string> ReadingTexts(char32_t codePoint) {
    const PinyinReading reading = PinyinReadings(codePoint);
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < reading.count; ++i) texts.emplace_back(reading.syllables[i]);
    return texts;
}

TEST(PinyinReadingsTest, CharactersAndTheirReadings) {
    struct Case {
        const char* name;
        char32_t codePoint;
        std::vector<std::string> readings;
    };
    const std::vector<Case> cases = {
        {"zhang has one reading", U'\x5F20', {"zhang"}},
        {"san has one reading", U'\x4E09', {"san"}},
        // The dictionaries' readings follow the common one, each toned syllable once: xing2,
        // hang2, heng2, hang4, xing4.
        {"xing reads five ways, the common one first", U'\x884C', {"xing", "hang", "heng", "hang", "xing"}},
        {"lv before lu", U'\x7EFF', {"lv", "lu"}},
        {"u with diaeresis before a toned vowel", U'\x347C', {"lve"}},
        // kHanyuPinyin adds nv4 and ru3, but only a character the other three do not read takes it.
        {"u with diaeresis and a tone is v; the last dictionary left out", U'\x5973', {"nv"}},
        {"a character only the last dictionary reads", U'\x228F5', {"chu"}},
        {"ten readings, e with circumflex as e", U'\x6B38', {"ai", "ai", "e", "e", "e", "e", "ei", "ei", "ei", "ei"}},
        {"ideographic zero from the supplement", U'\x3007', {"ling"}},
        {"private-use point reads as its character", U'\xE816', {"zuo"}},
        {"private-use point whose character has no reading", U'\xE817', {}},
        {"private-use point outside GB18030's two-byte codes", U'\xE815', {}},
        {"compatibility ideograph", U'\xFA18', {"li"}},
        {"compatibility supplement ideograph", U'\x2F835', {"hui"}},
        {"extension G biang", U'\x30EDE', {"biang"}},
        {"extension B character", U'\x2D016', {"li"}},
        {"last character of the first range", U'\x9FED', {"ni"}},
        {"ideograph in a range without a reading", U'\x3402', {}},
        {"extension B ideograph without a reading", U'\x20002', {}},
        {"ascii letter", U'A', {}},
        {"just before the first range", U'\x33FF', {}},
        {"just past the first range", U'\x9FEE', {}},
        {"just past the second range", U'\x2D017', {}},
        {"surrogate unit", U'\xD800', {}},
        {"last code point", U'\x10FFFF', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadingTexts(c.codePoint), c.readings);
        EXPECT_EQ(PinyinEntry(c.codePoint) == kNoPinyinReading, c.readings.empty());
    }
}

// Every code point decodes to at most ten ASCII letter strings, the number of those that read at
// all is the table's own count, and the syllable list is sorted by its letters.
TEST(PinyinReadingsTest, WholeTableIsConsistent) {
    ASSERT_GT(PinyinSyllableCount(), 400u);
    ASSERT_GT(PinyinReadingSetCount(), 0u);
    EXPECT_TRUE(PinyinSyllable(PinyinSyllableCount()).empty());
    for (uint32_t n = 0; n < PinyinSyllableCount(); ++n) {
        const std::string_view syllable = PinyinSyllable(n);
        ASSERT_FALSE(syllable.empty()) << n;
        for (const char letter : syllable) {
            ASSERT_TRUE(letter >= 'a' && letter <= 'z') << syllable;
        }
        if (n > 0) {
            ASSERT_LE(PinyinSyllable(n - 1), syllable) << n;
        }
    }
    uint32_t read = 0;
    uint32_t many = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const uint16_t entry = PinyinEntry(cp);
        const PinyinReading reading = PinyinReadings(cp);
        if (entry == kNoPinyinReading) {
            ASSERT_EQ(reading.count, 0) << static_cast<uint32_t>(cp);
            continue;
        }
        ASSERT_LT(entry, PinyinSyllableCount() + PinyinReadingSetCount()) << static_cast<uint32_t>(cp);
        ASSERT_GE(reading.count, 1) << static_cast<uint32_t>(cp);
        ASSERT_LE(reading.count, kMaxPinyinReadings);
        ASSERT_EQ(reading.count > 1, entry >= PinyinSyllableCount()) << static_cast<uint32_t>(cp);
        for (uint8_t i = 0; i < reading.count; ++i) ASSERT_FALSE(reading.syllables[i].empty());
        ++read;
        if (reading.count > 1) ++many;
    }
    EXPECT_EQ(read, PinyinReadCodePointCount());
    EXPECT_GT(read, 40000u);
    EXPECT_GT(many, PinyinReadingSetCount() - 1);
}

}  // namespace
}  // namespace quorl::index
