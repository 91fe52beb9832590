/*
 * Checks of the small text helpers beneath query handling: cutting at white space, folding
 * letters, quoting, tidying extension lists and scanning raw text for date and size tokens. They
 * work on plain strings, without a parsed query, so each has its own view of quotes: the date scan
 * skips a quoted stretch, while the splitter and the size scan treat a quote as an ordinary
 * character.
 */
#include "app/search/search_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorl::app::SearchDatePreset;
using quorl::index::SearchKind;
using Words = std::vector<std::wstring>;

// SplitWhitespace knows nothing of the query syntax: a quoted "a b" falls into two words, each
// keeping its quote mark. Callers that need phrases kept whole cannot rely on it.
TEST(SearchText, SplitTrimAndJoinAtWhiteSpace) {
    struct Case {
        const char* name;
        std::wstring text;
        Words words;
        std::wstring trimmed;
    };
    const Case cases[] = {
        {"empty", L"", {}, L""},
        {"blanks only", L" \t\r\n ", {}, L""},
        {"runs of white space", L"  a \t b\nc  ", {L"a", L"b", L"c"}, L"a \t b\nc"},
        {"quotes are no separators", L"\"a b\"", {L"\"a", L"b\""}, L"\"a b\""},
        {"bars are no separators", L"a|b", {L"a|b"}, L"a|b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::app::SplitWhitespace(c.text), c.words);
        // TrimWhitespace edits its argument in place, so it gets a copy of the constant case.
        std::wstring trimmed = c.text;
        quorl::app::TrimWhitespace(trimmed);
        EXPECT_EQ(trimmed, c.trimmed);
    }
    EXPECT_EQ(quorl::app::JoinWithBlanks({L"a", L"", L"b c", L""}), L"a b c") << "empty items are skipped";
    EXPECT_EQ(quorl::app::JoinWithBlanks({}), L"");
}

// Lengths must match too, so a trailing backslash makes two spellings of one folder unequal.
// Accented capitals such as U+00C9 do not match their small forms.
TEST(SearchText, EqualsFoldedFoldsOnlyAToZ) {
    EXPECT_TRUE(quorl::app::EqualsFolded(L"C:\\Docs", L"c:\\docs"));
    EXPECT_FALSE(quorl::app::EqualsFolded(L"C:\\Docs", L"c:\\docs\\"));
    EXPECT_FALSE(quorl::app::EqualsFolded(L"\x00C9", L"\x00E9")) << "no fold beyond ASCII";
    EXPECT_TRUE(quorl::app::EqualsFolded(L"", L""));
}

// A term needs quotes for white space, a colon of either width, a bar, a leading negation mark or
// a quote. A path needs them for white space, a bar or a quote, so C:\x stays bare as a path but
// is quoted as a term. Quotes inside are removed: a"b c becomes "ab c".
TEST(SearchText, QuotesWhatTheParserWouldSplitOrReadAsAKeyword) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring term;
        std::wstring path;
    };
    // The literals with the full-width colon are split before the b because b is a hex digit and
    // would otherwise be read as part of the \xFF1A escape.
    const Case cases[] = {
        {"plain", L"report", L"report", L"report"},
        {"empty", L"", L"", L""},
        {"a blank", L"a b", L"\"a b\"", L"\"a b\""},
        {"a tab", L"a\tb", L"\"a\tb\"", L"\"a\tb\""},
        {"a colon quotes a term, not a path", L"C:\\x", L"\"C:\\x\"", L"C:\\x"},
        {"a full-width colon", L"a\xFF1A" L"b", L"\"a\xFF1A" L"b\"", L"a\xFF1A" L"b"},
        {"a bar", L"a|b", L"\"a|b\"", L"\"a|b\""},
        {"a leading negation", L"!x", L"\"!x\"", L"!x"},
        {"a negation inside", L"a!b", L"a!b", L"a!b"},
        {"quotes inside are dropped", L"a\"b c", L"\"ab c\"", L"\"ab c\""},
        {"a quote alone quotes", L"a\"b", L"\"ab\"", L"\"ab\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::app::QuoteTermIfNeeded(c.text), c.term);
        EXPECT_EQ(quorl::app::QuotePathIfNeeded(c.text), c.path);
    }
    // The long-path prefix and the trailing white space go, and the blank inside My Docs still
    // calls for quotes. The UNC form turns back into a path with two leading backslashes.
    EXPECT_EQ(quorl::app::QuotePathIfNeeded(L"\\\\?\\C:\\My Docs \t"), L"\"C:\\My Docs\"") << "plain form, trimmed";
    EXPECT_EQ(quorl::app::QuotePathIfNeeded(L"\\\\?\\UNC\\srv\\share"), L"\\\\srv\\share");
}

// Commas, semicolons and white space all separate. Each item then loses leading stars and the full
// stops at its ends, and an item left empty is dropped, so *.JPG, .png gives JPG;png.
TEST(SearchText, NormalizesExtensionLists) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring list;
    };
    const Case cases[] = {
        {"stars, dots and separators", L"*.JPG, .png", L"JPG;png"},
        {"full stops at both ends", L"..tar.gz.. ;", L"tar.gz"},
        {"a star inside stays", L"a*b;*", L"a*b"},
        {"nothing left", L" ;, * . ", L""},
        {"white space separates", L"pdf\tmd\ntxt", L"pdf;md;txt"},
        {"letter case kept", L"PDF;Md", L"PDF;Md"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::NormalizeExtensionList(c.text), c.list) << c.name;
}

// The whole list is compared in order with letter case aside, so swapping mp3 and wav is enough to
// make it Custom. A change to the audio or archive list must be repeated here.
TEST(SearchText, OnlyAKindsOwnListInItsOrderIsThatKind) {
    struct Case {
        const char* name;
        Words extensions;
        SearchKind kind;
    };
    const Case cases[] = {
        {"none", {}, SearchKind::Any},
        {"the audio list", {L"mp3", L"wav", L"flac", L"aac", L"ogg", L"m4a", L"wma", L"aiff", L"opus"},
         SearchKind::Audio},
        {"in capitals", {L"MP3", L"WAV", L"FLAC", L"AAC", L"OGG", L"M4A", L"WMA", L"AIFF", L"OPUS"},
         SearchKind::Audio},
        {"another order", {L"wav", L"mp3", L"flac", L"aac", L"ogg", L"m4a", L"wma", L"aiff", L"opus"},
         SearchKind::Custom},
        {"a part of a list", {L"mp3", L"wav"}, SearchKind::Custom},
        {"the archive list", {L"zip", L"7z", L"rar", L"tar", L"gz", L"tgz", L"iso", L"cab", L"xz", L"bz2"},
         SearchKind::Archive},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::KindOfExtensionList(c.extensions), c.kind) << c.name;
}

// The first date token that is neither quoted nor negated decides, and later ones are ignored.
// Only the English keywords map a word such as today to a preset; a Chinese keyword gives Custom
// whatever follows it, and so does an empty or quoted value.
TEST(SearchText, DatePresetOfTheFirstDateToken) {
    struct Case {
        const char* name;
        std::wstring text;
        SearchDatePreset preset;
    };
    const Case cases[] = {
        {"none", L"report", SearchDatePreset::None},
        {"today", L"x dm:today", SearchDatePreset::Today},
        {"the long keyword in capitals", L"DateModified:ThisWeek", SearchDatePreset::ThisWeek},
        {"yesterday, month and year", L"dm:yesterday dm:thismonth", SearchDatePreset::Yesterday},
        {"this year", L"datemodified:thisyear", SearchDatePreset::ThisYear},
        {"a date is custom", L"dm:2024-01", SearchDatePreset::Custom},
        {"a Chinese keyword with any value is custom", L"\x4FEE\x6539:today", SearchDatePreset::Custom},
        {"the other Chinese keyword", L"\x65E5\x671F:2024", SearchDatePreset::Custom},
        {"inside quotes", L"\"dm:today\"", SearchDatePreset::None},
        {"a quoted stretch is skipped whole", L"\"a dm:today\" dm:yesterday", SearchDatePreset::Yesterday},
        {"negated", L"!dm:today", SearchDatePreset::None},
        {"after a bar", L"a|dm:today", SearchDatePreset::Today},
        {"an empty value is custom", L"dm:", SearchDatePreset::Custom},
        {"a quoted value is custom", L"dm:\"today\"", SearchDatePreset::Custom},
        // The parser takes a quote inside a word as an ordinary character, so what follows the
        // word is read as tokens of its own.
        {"a quote inside a word hides nothing after it", L"ab\"cd dm:yesterday", SearchDatePreset::Yesterday},
        {"negated with a blank after the mark", L"! dm:today", SearchDatePreset::None},
        {"no keyword", L"dmtoday", SearchDatePreset::None},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::DatePresetOfText(c.text), c.preset) << c.name;
}

// The keyword must start the word and match it up to the colon, which rules out sizes: and
// mysize:. Matches keep their spelling and are joined with one blank.
TEST(SearchText, CollectsTheSizeTokensAsTyped) {
    EXPECT_EQ(quorl::app::CollectSizeTokens(L"x SIZE:>5mb y \x5927\x5C0F:<9mb"), L"SIZE:>5mb \x5927\x5C0F:<9mb");
    // The text is cut at the blank inside the quotes, so the closing quote stays on the collected
    // token.
    EXPECT_EQ(quorl::app::CollectSizeTokens(L"\"a size:1mb\""), L"size:1mb\"") << "quotes are not looked at";
    EXPECT_EQ(quorl::app::CollectSizeTokens(L"sizes:1 mysize:2"), L"");
    EXPECT_EQ(quorl::app::CollectSizeTokens(L"report"), L"");
}

}  // namespace
