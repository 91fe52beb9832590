/*
 * Checks, through two tables, how words typed without keywords turn into the filters of a search
 * form. One table gives whole texts to ApplyPlainWords and compares the form's kind, extensions,
 * date and size as well as the words handed back as unused. The other gives single words to
 * ApplySizeWord and compares the size filter alone. Each row starts from a fresh form, so the
 * order of the rows does not matter, and a filter that a row does not set is expected as Any, None
 * or empty.
 */
#include "app/search/plain_words.h"

#include <gtest/gtest.h>

#include <string>

#include "app/search/search_form.h"

namespace {

using quorl::app::SearchDatePreset;
using quorl::app::SearchForm;
using quorl::app::SearchSizePreset;
using quorl::index::SearchKind;

TEST(ApplyPlainWords, TakesTheWordsThatNameFilters) {
    struct Case {
        const char* name;
        std::wstring text;
        // False only where no word became a filter; the rest then holds all the words of the text.
        bool taken;
        // A kind word and extensions exclude each other, and the earlier one wins: "pdf image"
        // gives Custom and leaves "image", "video mp4" gives Video and leaves "mp4".
        SearchKind kind;
        // Lower case, without the dot, joined by semicolons in typed order, each once: "pdf PDF
        // .pdf" gives "pdf".
        std::wstring extensions;
        SearchDatePreset date;
        SearchSizePreset size;
        // Filled only beside the Custom preset; a bound that has a preset of its own, such as
        // ">100M", leaves it empty.
        std::wstring size_text;
        // The unused words in typed order with one blank between them, so " quarterly \t report "
        // comes back as "quarterly report" even though nothing was taken.
        std::wstring rest;
    };
    // The first word of a category wins and later ones stay words: "today this week" sets Today
    // and leaves "this week". "this" counts only together with the word after it; in "this pdf" it
    // stays a word while "pdf" is still read by itself. In a new row, a \x escape takes in every
    // hex digit that follows it, so the next character must not be one.
    const Case cases[] = {
        {"extensions in typed order", L"pdf docx xls", true, SearchKind::Custom, L"pdf;docx;xls",
         SearchDatePreset::None, SearchSizePreset::None, L"", L""},
        {"a dot and capitals", L".PDF", true, SearchKind::Custom, L"pdf", SearchDatePreset::None,
         SearchSizePreset::None, L"", L""},
        {"an extension twice", L"pdf PDF .pdf", true, SearchKind::Custom, L"pdf", SearchDatePreset::None,
         SearchSizePreset::None, L"", L""},
        {"words, an extension and a day", L"report pdf today", true, SearchKind::Custom, L"pdf",
         SearchDatePreset::Today, SearchSizePreset::None, L"", L"report"},
        {"a kind word", L"Photos of cats", true, SearchKind::Image, L"", SearchDatePreset::None,
         SearchSizePreset::None, L"", L"of cats"},
        {"Chinese kind and day words", L"\x56FE\x7247 \x6628\x5929", true, SearchKind::Image, L"",
         SearchDatePreset::Yesterday, SearchSizePreset::None, L"", L""},
        {"this week", L"notes This Week", true, SearchKind::Any, L"", SearchDatePreset::ThisWeek,
         SearchSizePreset::None, L"", L"notes"},
        {"this month and this year", L"this month this year", true, SearchKind::Any, L"",
         SearchDatePreset::ThisMonth, SearchSizePreset::None, L"", L"this year"},
        {"a kind word after an extension", L"pdf image", true, SearchKind::Custom, L"pdf", SearchDatePreset::None,
         SearchSizePreset::None, L"", L"image"},
        {"an extension after a kind word", L"video mp4", true, SearchKind::Video, L"", SearchDatePreset::None,
         SearchSizePreset::None, L"", L"mp4"},
        {"a second date word", L"today \x672C\x6708", true, SearchKind::Any, L"", SearchDatePreset::Today,
         SearchSizePreset::None, L"", L"\x672C\x6708"},
        {"a second size word", L">10mb <1mb", true, SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Over10MB, L"", L"<1mb"},
        {"this at the end", L"report this", false, SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None, L"", L"report this"},
        {"this before another word, which is still read", L"this pdf", true, SearchKind::Custom, L"pdf",
         SearchDatePreset::None, SearchSizePreset::None, L"", L"this"},
        {"this after a day word", L"today this week", true, SearchKind::Any, L"", SearchDatePreset::Today,
         SearchSizePreset::None, L"", L"this week"},
        {"English week alone is no date", L"week month", false, SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None, L"", L"week month"},
        {"keyword words are never taken", L"ext:pdf type\xFF1Aimage dm:today size:>1gb", false, SearchKind::Any, L"",
         SearchDatePreset::None, SearchSizePreset::None, L"", L"ext:pdf type\xFF1Aimage dm:today size:>1gb"},
        {"nothing taken", L" quarterly \t report ", false, SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None, L"", L"quarterly report"},
        {"a bound with a preset", L"logs >100M", true, SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Over100MB, L"", L"logs"},
        {"a bound without a unit", L">10", true, SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Custom, L"size:>10", L""},
        {"a bound the parser cannot read stays a word", L"video >1.5gb", true, SearchKind::Video, L"",
         SearchDatePreset::None, SearchSizePreset::None, L"", L">1.5gb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchForm form;
        // Starts non-empty so that a row expecting an empty rest fails if the call leaves the old
        // text or appends to it.
        std::wstring rest = L"old";
        EXPECT_EQ(quorl::app::ApplyPlainWords(c.text, form, rest), c.taken);
        EXPECT_EQ(form.kind, c.kind);
        EXPECT_EQ(form.extensions, c.extensions);
        EXPECT_EQ(form.date_preset, c.date);
        EXPECT_EQ(form.size_preset, c.size);
        EXPECT_EQ(form.size_text, c.size_text);
        EXPECT_EQ(rest, c.rest);
        // Unused words come back through `rest` alone: after "report pdf today" the form's name is
        // still empty.
        EXPECT_EQ(form.name_text, L"") << "only the filters are set";
    }
}

TEST(ApplySizeWord, ReadsABoundThatTheParserCanRead) {
    struct Case {
        const char* name;
        std::wstring word;
        bool taken;
        SearchSizePreset size;
        // The typed word behind "size:" when the preset is Custom, otherwise empty.
        std::wstring size_text;
    };
    // A bound needs a comparison, then a whole number, then an optional unit. ">10mb" and ">10m"
    // both give Over10MB, but ">=1mb" becomes Custom with "size:>=1mb", since the comparison is
    // part of what a preset means. A refused word must leave the form without a size:
    // 99999999999999999999 is above 18446744073709551615, the largest 64-bit value, so it gives
    // None and no text.
    const Case cases[] = {
        {"over 10 MB", L">10mb", true, SearchSizePreset::Over10MB, L""},
        {"over 10 M", L">10m", true, SearchSizePreset::Over10MB, L""},
        {"over 100 MB", L">100mb", true, SearchSizePreset::Over100MB, L""},
        {"over a gigabyte", L">1g", true, SearchSizePreset::Over1GB, L""},
        {"under a megabyte", L"<1mb", true, SearchSizePreset::Under1MB, L""},
        {"at least is no preset", L">=1mb", true, SearchSizePreset::Custom, L"size:>=1mb"},
        {"at most", L"<=500k", true, SearchSizePreset::Custom, L"size:<=500k"},
        {"no unit", L">10", true, SearchSizePreset::Custom, L"size:>10"},
        {"kilobytes", L"<20kb", true, SearchSizePreset::Custom, L"size:<20kb"},
        {"a decimal point the parser drops", L">1.5gb", false, SearchSizePreset::None, L""},
        {"a lone full stop", L">.", false, SearchSizePreset::None, L""},
        {"beyond 64 bits", L">99999999999999999999", false, SearchSizePreset::None, L""},
        {"terabytes", L">1tb", false, SearchSizePreset::None, L""},
        {"bytes", L">1b", false, SearchSizePreset::None, L""},
        {"a unit without a number", L">mb", false, SearchSizePreset::None, L""},
        {"a comparison alone", L">=", false, SearchSizePreset::None, L""},
        {"no comparison", L"10mb", false, SearchSizePreset::None, L""},
        {"equals is no comparison", L"=10mb", false, SearchSizePreset::None, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchForm form;
        EXPECT_EQ(quorl::app::ApplySizeWord(c.word, form), c.taken);
        EXPECT_EQ(form.size_preset, c.size);
        EXPECT_EQ(form.size_text, c.size_text);
    }
}

}  // namespace
