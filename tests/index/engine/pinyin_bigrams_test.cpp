/*
 * Checks which pairs of adjacent letters a file name yields for pinyin search, which names count
 * as having a reading, and what a single syllable adds. The pair sets are turned back into
 * two-letter texts and compared whole, so an extra pair fails a case just as a missing one does.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "index/engine/pinyin_bigrams.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

std::set<std::string> PairTexts(const PinyinBigramSet& set) {
    std::set<std::string> texts;
    // A bucket number is the first letter times kPinyinLetters plus the second, both counted from
    // 'a': bucket 1 is "ab" and bucket kPinyinLetters is "ba".
    for (size_t bucket = 0; bucket < kPinyinBucketCount; ++bucket) {
        if (set.test(bucket)) {
            texts.insert(std::string{static_cast<char>('a' + bucket / kPinyinLetters),
                                     static_cast<char>('a' + bucket % kPinyinLetters)});
        }
    }
    return texts;
}

TEST(PinyinBigrams, ThePairsOfANameAreExactlyTheseAndNoOthers) {
    // Neighbouring characters are linked twice: the first letter of the second syllable follows
    // both the first and the last letter of the one before. For zhang and san that adds "zs" and
    // "gs" to the pairs inside each syllable. A literal is split after an escape where the next
    // character could be read as another hex digit.
    const struct {
        const char* label;
        std::wstring name;
        std::set<std::string> pairs;
    } cases[] = {
        {"zhang san: inside each syllable and across by first and last letter", L"\x5F20\x4E09",
         {"zh", "ha", "an", "ng", "sa", "zs", "gs"}},
        {"xing, hang, heng: every reading", L"\x884C", {"ha", "an", "ng", "he", "en", "xi", "in"}},
        {"an upper-case letter links through its lower-case form", L"A\x5F20", {"az", "zh", "ha", "an", "ng"}},
        {"letters before a character", L"ab\x5F20", {"ab", "bz", "zh", "ha", "an", "ng"}},
        {"a character before a letter links by its last and first letter", L"\x5F20x", {"zh", "ha", "an", "ng", "zx", "gx"}},
        {"a digit breaks the chain", L"\x5F20" L"1\x4E09", {"zh", "ha", "an", "ng", "sa"}},
        {"a space breaks the chain", L"\x5F20 \x4E09", {"zh", "ha", "an", "ng", "sa"}},
        {"a surrogate pair is one code point with a reading", L"\xD84A\xDCF5", {"ch", "hu"}},
        {"an unpaired high surrogate has no reading and breaks", L"\x5F20\xD84A\x4E09", {"zh", "ha", "an", "ng", "sa"}},
        {"an unpaired low surrogate likewise", L"\xDCF5\x4E09", {"sa", "an"}},
        {"letters alone pair with each other", L"Ab", {"ab"}},
        {"other scripts give nothing", L"\x0416\x3042", {}},
        {"empty", L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(PairTexts(PinyinBigrams(c.name)), c.pairs) << c.label;
}

TEST(PinyinBigrams, OnlyNamesWithAReadingHaveOne) {
    // One character with a reading is enough, wherever it stands in the name.
    const struct {
        std::wstring name;
        bool has;
    } cases[] = {
        {L"", false},
        {L"readme.txt", false},
        {L"2024", false},
        {L"\x0416\x3042", false},
        {L"\xD84A", false},                // a lone high surrogate
        {L"\xD84A" L"a", false},           // followed by no low one
        {L"\xD84A\xDCF5", true},           // U+228F5 reads chu
        {L"a\x4E09.txt", true},
        {L"\x3007", true},                 // ideographic zero
        {L"\xE815", false},                // a private-use point without a character
    };
    for (const auto& c : cases) EXPECT_EQ(HasPinyinReading(c.name), c.has) << quorl::test::Narrow(c.name);
}

TEST(PinyinBigrams, ASyllableAddsItsAdjacentLetters) {
    // A syllable of n letters has n - 1 adjacent pairs, so six letters give five, and one letter
    // or none gives nothing.
    const struct {
        const char* syllable;
        std::set<std::string> pairs;
    } cases[] = {
        {"zhuang", {"zh", "hu", "ua", "an", "ng"}},
        {"lv", {"lv"}},
        {"a", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // A new set for each syllable, since AddSyllableBigrams adds to the set it is given.
        PinyinBigramSet set;
        AddSyllableBigrams(c.syllable, set);
        EXPECT_EQ(PairTexts(set), c.pairs) << c.syllable;
    }
}

}  // namespace
}  // namespace quorl::index
