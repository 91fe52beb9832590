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
        // The characters the generator itself insists on.
        {"zhong", U'\x4E2D', {"zhong"}},
        {"wen", U'\x6587', {"wen"}},
        {"guo", U'\x56FD', {"guo"}},
        {"xing reads three ways, two tones of each dropped", U'\x884C', {"hang", "heng", "xing"}},
        {"chang and zhang", U'\x957F', {"chang", "zhang"}},
        {"chong and zhong", U'\x91CD', {"chong", "zhong"}},
        {"le and liao", U'\x4E86', {"le", "liao"}},
        {"de and di", U'\x7684', {"de", "di"}},
        {"ideographic zero from the supplement", U'\x3007', {"ling", "xing", "yuan"}},
        {"lu and lv", U'\x7EFF', {"lu", "lv"}},
        {"u with diaeresis before a toned vowel", U'\x347C', {"lve"}},
        // kHanyuPinyin adds ru, but only a character the other three do not read takes it.
        {"u with diaeresis and a tone is v; the last dictionary left out", U'\x5973', {"nv"}},
        {"a character only the last dictionary reads", U'\x228F5', {"chu"}},
        {"e with circumflex and a tone is e", U'\x6B38', {"ai", "e", "ei"}},
        {"m with a tone", U'\x5463', {"m"}},
        {"n with a tone", U'\x55EF', {"n", "ng"}},
        {"private-use point with a sourced line reads as its character", U'\xE816', {"zuo"}},
        {"private-use point without a line", U'\xE817', {}},
        {"first private-use point of the range", U'\xE815', {}},
        {"compatibility ideograph", U'\xFA18', {"li"}},
        {"compatibility supplement ideograph", U'\x2F835', {"hui"}},
        {"extension G biang", U'\x30EDE', {"biang"}},
        {"extension B character", U'\x2D016', {"li"}},
        {"character written with a surrogate pair", U'\x20087', {"zuo"}},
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

// Only a text with a unit from U+3007 on can hold a character with a reading; the test reads
// blocks of eight units, so the rows put such a unit in each place a block can leave it.
TEST(PinyinReadingsTest, UnitFromTheFirstReadCodePoint) {
    auto with = [](size_t size, size_t at, wchar_t unit) {
        std::wstring text(size, L'a');
        text[at] = unit;
        return text;
    };
    struct Case {
        const char* name;
        std::wstring text;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"empty", L"", false},
        {"ascii", L"Annual Report.pdf", false},
        {"just below", with(5, 2, L'\x3006'), false},
        {"the first read code point", with(5, 2, L'\x3007'), true},
        {"units whose OR passes the first read code point", L"\x2000\x1000\x0007", false},
        {"last of a short text", with(7, 6, L'\x4E2D'), true},
        {"first of eight", with(8, 0, L'\x4E2D'), true},
        {"last of eight", with(8, 7, L'\x4E2D'), true},
        {"eight without", std::wstring(8, L'\x3006'), false},
        {"in the overlapping last block", with(13, 12, L'\x4E2D'), true},
        {"last of sixteen", with(16, 15, L'\x4E2D'), true},
        {"in the middle block of seventeen", with(17, 8, L'\x4E2D'), true},
        {"in the middle of a long text", with(40, 20, L'\x4E2D'), true},
        {"a long text without", std::wstring(40, L'\x3006'), false},
        {"a surrogate", with(20, 10, L'\xD840'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasUnitFromFirstPinyinCodePoint(c.text), c.holds);
    }
}

// Every code point decodes to at most ten different ASCII letter strings in alphabetical order,
// the number of those that read at all is the table's own count, and the syllable list holds each
// syllable once in alphabetical order: as many as Unihan's data gives.
TEST(PinyinReadingsTest, WholeTableIsConsistent) {
    EXPECT_EQ(PinyinSyllableCount(), 422u);
    ASSERT_GT(PinyinReadingRowCount(), 0u);
    EXPECT_TRUE(PinyinSyllable(PinyinSyllableCount()).empty());
    for (uint32_t n = 0; n < PinyinSyllableCount(); ++n) {
        const std::string_view syllable = PinyinSyllable(n);
        ASSERT_FALSE(syllable.empty()) << n;
        ASSERT_LE(syllable.size(), 6u) << syllable;
        for (const char letter : syllable) {
            ASSERT_TRUE(letter >= 'a' && letter <= 'z') << syllable;
        }
        if (n > 0) {
            ASSERT_LT(PinyinSyllable(n - 1), syllable) << n;
        }
    }
    uint32_t read = 0;
    uint32_t several = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const uint16_t entry = PinyinEntry(cp);
        const PinyinReading reading = PinyinReadings(cp);
        if (entry == kNoPinyinReading) {
            ASSERT_EQ(reading.count, 0) << static_cast<uint32_t>(cp);
            continue;
        }
        ASSERT_LT(entry, PinyinSyllableCount() + PinyinReadingRowCount()) << static_cast<uint32_t>(cp);
        ASSERT_GE(reading.count, 1) << static_cast<uint32_t>(cp);
        ASSERT_LE(reading.count, kMaxPinyinReadings);
        ASSERT_EQ(reading.count > 1, entry >= PinyinSyllableCount()) << static_cast<uint32_t>(cp);
        for (uint8_t i = 0; i < reading.count; ++i) {
            ASSERT_FALSE(reading.syllables[i].empty());
            if (i > 0) {
                ASSERT_LT(reading.syllables[i - 1], reading.syllables[i]) << static_cast<uint32_t>(cp);
            }
        }
        ++read;
        if (reading.count > 1) ++several;
    }
    EXPECT_EQ(read, PinyinReadCodePointCount());
    // Unihan 15.0 reads about 41,400 of the table's code points, some hundreds of them several ways.
    EXPECT_GT(read, 41000u);
    EXPECT_LT(read, 42000u);
    EXPECT_GE(several, PinyinReadingRowCount());
}

}  // namespace
}  // namespace quorl::index
