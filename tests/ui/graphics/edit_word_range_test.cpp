/*
 * Checks which stretch of text is selected around a given index, at three levels: the class of one
 * code point, the class at an index of a text, and the range of neighbouring units that share a
 * class. Positions count UTF-16 units, so a character beyond the basic plane takes two of them.
 * The cases sit in tables whose row names appear in a failure, and a failing row does not stop the
 * rows after it.
 */
#include "ui/graphics/edit_word_range.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quorl::ui {
namespace {

// The index may lie outside the text and is then brought to the nearest unit. The range includes
// start and excludes end: index 7 in "alpha beta" gives 6 to 10, and an empty text gives 0 to 0.
struct WordCase {
    const char* name;
    std::wstring_view text;
    int32_t index;
    int32_t start;
    int32_t end;
};

// 𠀀 and 𠀁 (U+20000, U+20001) are Han beyond the basic plane; 😀 (U+1F600) is no letter.
const WordCase kWordCases[] = {
    {"second of two words", L"alpha beta", 7, 6, 10},
    {"first of two words", L"alpha beta", 0, 0, 5},
    {"the space between two words", L"alpha beta", 5, 5, 6},
    {"digits and underscore join a word", L"file_02.txt", 3, 0, 7},
    {"the dot is a word of its own", L"file_02.txt", 7, 7, 8},
    {"Han then kana: the Han run alone", L"\u6f22\u5b57\u304b\u306a", 0, 0, 2},
    {"Han then kana: the kana run alone", L"\u6f22\u5b57\u304b\u306a", 3, 2, 4},
    {"the ideographic space is white space", L"\u4e2d\u3000\u6587", 1, 1, 2},
    {"Hangul apart from Han", L"\ud55c\uae00\u6f22", 0, 0, 2},
    {"a combining mark selects its character's word", L"cafe\u0301 bar", 4, 0, 5},
    {"a combining mark at the end of the text", L"x cafe\u0301", 6, 2, 7},
    {"a surrogate pair clicked on its high half", L"a\U00020000\U00020001b", 1, 1, 5},
    {"a surrogate pair clicked on its low half", L"a\U00020000\U00020001b", 2, 1, 5},
    {"an emoji pair is punctuation beside a word", L"ok\U0001F600!", 3, 2, 5},
    {"an index past the end means the last unit", L"alpha beta", 99, 6, 10},
    {"a negative index means the first unit", L"alpha beta", -4, 0, 5},
    {"an empty text", L"", 0, 0, 0},
};

TEST(EditWordRange, SelectsTheRunOfTheClickedClass) {
    for (const WordCase& row : kWordCases) {
        // In the surrogate rows "a" is unit 0, the two Han characters fill units 1 to 4 and "b" is
        // unit 5. A click on either half must give 1 to 5, never a range that cuts a pair.
        const EditRange span = EditWordRange(row.text, row.index);
        EXPECT_EQ(span.start, row.start) << row.name;
        EXPECT_EQ(span.end, row.end) << row.name;
    }
}

struct ClassCase {
    const char* name;
    uint32_t codePoint;
    EditCharClass expected;
};

// Several rows come from the same Unicode block on purpose. U+3000, U+3002 and U+3005 are space,
// punctuation and Han, and U+FF0C, U+FF21 and U+FF71 are punctuation, word and kana, so a class
// cannot be given to a whole block.
const ClassCase kClassCases[] = {
    {"tab", L'\t', EditCharClass::Space},
    {"no-break space", 0x00A0, EditCharClass::Space},
    {"ideographic space", 0x3000, EditCharClass::Space},
    {"half-width katakana", 0xFF71, EditCharClass::Kana},
    {"katakana extension", 0x31F0, EditCharClass::Kana},
    {"Hangul jamo", 0x1100, EditCharClass::Hangul},
    {"ideographic iteration mark", 0x3005, EditCharClass::Han},
    {"CJK radical", 0x2E80, EditCharClass::Han},
    {"Han beyond the basic plane", 0x2A700, EditCharClass::Han},
    {"underscore", L'_', EditCharClass::Word},
    {"ASCII digit", L'7', EditCharClass::Word},
    {"ASCII hyphen", L'-', EditCharClass::Punctuation},
    {"ideographic full stop", 0x3002, EditCharClass::Punctuation},
    {"full-width comma", 0xFF0C, EditCharClass::Punctuation},
    {"full-width letter A", 0xFF21, EditCharClass::Word},
    {"emoji", 0x1F600, EditCharClass::Punctuation},
    {"Latin letter with acute", 0x00E9, EditCharClass::Word},
    {"Cyrillic letter", 0x0436, EditCharClass::Word},
    {"section sign", 0x00A7, EditCharClass::Punctuation},
};

TEST(EditCodePointClass, ClassesInTheirOrder) {
    for (const ClassCase& row : kClassCases) EXPECT_EQ(EditCodePointClass(row.codePoint), row.expected) << row.name;
}

TEST(EditCharClassAt, CombiningMarksAndSurrogateHalves) {
    // The units are the letter at 0, marks at 1 and 2, a space at 3 and the pair at 4 and 5.
    const std::wstring_view text = L"e\u0301\u0302 \U00020000";
    EXPECT_EQ(EditCharClassAt(text, 2), EditCharClass::Word) << "two marks step back to the letter";
    EXPECT_EQ(EditCharClassAt(text, 5), EditCharClass::Han) << "the low half belongs to the pair";
    // At index 0 there is no unit before to pair with. The "z" also ends the hex escape, which
    // would swallow a following hex digit.
    EXPECT_EQ(EditCharClassAt(L"\xDC00z", 0), EditCharClass::Punctuation) << "a lone low half";
}

}  // namespace
}  // namespace quorl::ui
