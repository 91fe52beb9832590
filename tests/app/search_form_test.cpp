/*
 * Checks of the search form layer, which reads one query text in several ways: as content terms,
 * as a rewritten query for a suggestion, as the fields of a form and as a list of fitting
 * suggestions. The tables pin down a common syntax in which keywords ignore letter case and have
 * Chinese forms, ! negates, a bar separates alternatives and a wholly quoted token is a name.
 * SearchFacetKinds and RewriteSearchForKind use the same numbers, 0 for filters, 1 for names and 2
 * for the scope, so a change to one must be matched in the other.
 */
#include "app/search_form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Terms = std::vector<std::wstring>;

// Content terms of all alternatives land in two flat lists, wanted and excluded, each in typed
// order, so the grouping by bars is lost. Negation marks are counted as pairs: !!content:draft is
// wanted again, and blanks may stand between a mark and its term. A keyword with an empty value,
// or one inside a longer word, adds nothing.
TEST(SplitSearchText, FindsTheContentTermsAsTheQueryParserReadsThem) {
    struct Case {
        const char* name;
        std::wstring text;
        Terms content;
        Terms excluded;
    };
    // Edge cases of where a token ends. A closing quote ends it, so content:"a b"c yields a b
    // without the c. With no closing quote the value runs to the end of the text and keeps its
    // opening quote. A bar ends the token and also discards a waiting negation mark, which is why
    // x is wanted in ! | content:x.
    const Case cases[] = {
        {"name words only", L"quarterly report", {}, {}},
        {"empty text", L"", {}, {}},
        {"one content term", L"report content:budget", {L"budget"}, {}},
        {"value keeps its case, keyword folds", L"CONTENT:Budget", {L"Budget"}, {}},
        {"negated content term", L"report !content:draft", {}, {L"draft"}},
        {"double negation cancels", L"!!content:draft", {L"draft"}, {}},
        {"negation before blanks", L"! content:draft", {}, {L"draft"}},
        {"quoted value with a blank", L"content:\"hello world\" x", {L"hello world"}, {}},
        {"quoted value ends the token", L"content:\"a b\"c", {L"a b"}, {}},
        {"unclosed quoted value runs to the end", L"content:\"a b", {L"\"a b"}, {}},
        {"full-width colon", L"content\xFF1A" L"budget", {L"budget"}, {}},
        {"Chinese keyword", L"\x5185\x5BB9:\x9884\x7B97", {L"\x9884\x7B97"}, {}},
        {"second Chinese keyword", L"\x5305\x542B:x", {L"x"}, {}},
        {"in a later OR-group", L"a | content:b", {L"b"}, {}},
        {"bar ends the token", L"content:a|content:b", {L"a", L"b"}, {}},
        {"terms keep their order", L"content:b content:a !content:c", {L"b", L"a"}, {L"c"}},
        {"empty value adds nothing", L"content: report", {}, {}},
        {"bare keyword adds nothing", L"content", {}, {}},
        {"quoted token is a name", L"\"content:budget\"", {}, {}},
        {"longer word is no keyword", L"contents:budget", {}, {}},
        {"content mode switch is no content term", L"contentmode:any", {}, {}},
        {"keyword inside a word", L"mycontent:x", {}, {}},
        {"lone marks before a bar", L"! | content:x", {L"x"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quorl::app::SearchTextParts parts = quorl::app::SplitSearchText(c.text);
        EXPECT_EQ(parts.content_terms, c.content);
        EXPECT_EQ(parts.excluded_content_terms, c.excluded);
    }
}

// Terms that stay keep their typed order here, unlike in ApplySearchSuggestion, where scope and
// content move to the front. Kind 0 drops filters whether negated or not, even a size with an
// unknown word, but turns a folder condition with a value into a plain name. If there is nothing
// to drop, the text comes back with its blanks untouched.
TEST(RewriteSearchForKind, DropsWhatEachSuggestionLeavesOut) {
    struct Case {
        const char* name;
        std::wstring text;
        int32_t kind;
        std::wstring expected;
    };
    // Kind 1 gathers the plain names into one content term at the end: quarterly report ext:pdf
    // becomes ext:pdf content:"quarterly report", and a single word gets no quotes. Negated names
    // and terms with a backslash stay behind. Kind 2 removes the first absolute path that is not
    // negated, on a drive or a network share, and leaves a second one exactly as typed.
    const Case cases[] = {
        {"without filters", L"report ext:pdf size:>1mb dm:today", 0, L"report"},
        {"negated and Chinese filters too", L"report !ext:tmp \x5927\x5C0F:big \x65E5\x671F:\x4ECA\x5929 type:image", 0, L"report"},
        {"a folder condition keeps its name", L"folder:\"tax papers\" ext:pdf", 0, L"\"tax papers\""},
        {"a bare file condition goes", L"file: budget", 0, L"budget"},
        {"content and scope stay", L"a path:C:\\x content:b size:big", 0, L"a path:C:\\x content:b"},
        {"groups stay", L"a ext:txt | b", 0, L"a | b"},
        {"nothing to drop keeps the text as typed", L"  report   final ", 0, L"  report   final "},
        {"names into the content", L"quarterly report ext:pdf", 1, L"ext:pdf content:\"quarterly report\""},
        {"one name needs no quotes", L"budget path:D:\\docs", 1, L"path:D:\\docs content:budget"},
        {"quoted names move, negated ones and path terms stay", L"\"a b\" !draft sub\\dir", 1,
         L"!draft sub\\dir content:\"a b\""},
        {"no name to move", L"ext:pdf content:x", 1, L"ext:pdf content:x"},
        {"without the scope", L"report path:C:\\work ext:pdf", 2, L"report ext:pdf"},
        {"only the first scope", L"path:C:\\a path:D:\\b x", 2, L"path:D:\\b x"},
        {"a quoted scope", L"path:\"C:\\my docs\" x", 2, L"x"},
        {"a relative path term is no scope", L"path:docs x", 2, L"path:docs x"},
        {"a negated path is no scope", L"!path:C:\\a x", 2, L"!path:C:\\a x"},
        {"a network scope", L"x \x8DEF\x5F84:\\\\srv\\share", 2, L"x"},
        {"an unknown kind", L"report ext:pdf", 7, L"report ext:pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::app::RewriteSearchForKind(c.text, c.kind), c.expected);
    }
}

}  // namespace

namespace form_tests {

using quorl::app::ParseSearchForm;
using quorl::app::SearchDatePreset;
using quorl::app::SearchForm;
using quorl::app::SearchNameMode;
using quorl::app::SearchPathMode;
using quorl::app::SearchSizePreset;
using quorl::index::SearchKind;

// Repeated filters follow different rules. For kinds the later list wins, but a bare folder
// condition holds against an extension list and an empty list sets nothing. For dates the first
// token wins and a negated one is ignored. For sizes a later preset replaces a custom value, a
// custom value never replaces a preset, and negation makes no difference.
TEST(ParseSearchForm, ReadsTheFiltersOfAQuery) {
    struct Case {
        const char* name;
        const wchar_t* text;
        SearchKind kind;
        // Filled only when the kind is Custom; a list recognised as a kind's own leaves it empty.
        const wchar_t* extensions;
        SearchDatePreset date;
        SearchSizePreset size;
    };
    // Sizes are compared as bytes, not as text: 10485760 is 10 * 1024 * 1024, so size:>10485760
    // gives Over10MB. The 1 to 10 MB preset needs both bounds; size:>=1mb alone is Custom. An
    // unknown word such as huge is Custom as well, while the fraction in 1.5mb cannot be read and
    // leaves the size at None.
    const Case cases[] = {
        {"nothing", L"report", SearchKind::Any, L"", SearchDatePreset::None, SearchSizePreset::None},
        {"a kind word", L"type:image", SearchKind::Image, L"", SearchDatePreset::None, SearchSizePreset::None},
        {"a Chinese kind word", L"\x7C7B\x578B:\x6587\x6863", SearchKind::Document, L"", SearchDatePreset::None,
         SearchSizePreset::None},
        {"an extension list", L"ext:.PDF;md", SearchKind::Custom, L"pdf;md", SearchDatePreset::None,
         SearchSizePreset::None},
        {"a kind's own list is that kind", L"ext:mp3;wav;flac;aac;ogg;m4a;wma;aiff;opus", SearchKind::Audio, L"",
         SearchDatePreset::None, SearchSizePreset::None},
        {"the same list in another order stays custom", L"ext:wav;mp3;flac;aac;ogg;m4a;wma;aiff;opus",
         SearchKind::Custom, L"wav;mp3;flac;aac;ogg;m4a;wma;aiff;opus", SearchDatePreset::None, SearchSizePreset::None},
        {"an unknown kind word is a custom list", L"type:mp3;wav", SearchKind::Custom, L"mp3;wav",
         SearchDatePreset::None, SearchSizePreset::None},
        {"folders only", L"folder:", SearchKind::Folder, L"", SearchDatePreset::None, SearchSizePreset::None},
        {"a named folder condition is a name", L"folder:src", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None},
        {"folders stay folders", L"folder: ext:pdf", SearchKind::Folder, L"", SearchDatePreset::None,
         SearchSizePreset::None},
        {"not files is folders", L"!file:", SearchKind::Folder, L"", SearchDatePreset::None, SearchSizePreset::None},
        {"an empty list is no kind", L"ext: type:any", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None},
        {"the later list wins", L"type:image ext:txt", SearchKind::Custom, L"txt", SearchDatePreset::None,
         SearchSizePreset::None},
        {"today", L"dm:today", SearchKind::Any, L"", SearchDatePreset::Today, SearchSizePreset::None},
        {"this week, long keyword", L"DateModified:ThisWeek", SearchKind::Any, L"", SearchDatePreset::ThisWeek,
         SearchSizePreset::None},
        {"a quoted date is a name", L"\"dm:today\"", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None},
        {"a negated date sets nothing", L"!dm:today", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None},
        {"any Chinese date is custom", L"\x4FEE\x6539:2024", SearchKind::Any, L"", SearchDatePreset::Custom,
         SearchSizePreset::None},
        {"the first date decides", L"dm:yesterday dm:thisyear", SearchKind::Any, L"", SearchDatePreset::Yesterday,
         SearchSizePreset::None},
        {"empty", L"size:empty", SearchKind::Any, L"", SearchDatePreset::None, SearchSizePreset::Empty},
        {"zero", L"size:0", SearchKind::Any, L"", SearchDatePreset::None, SearchSizePreset::Empty},
        {"under a megabyte", L"size:<1mb", SearchKind::Any, L"", SearchDatePreset::None, SearchSizePreset::Under1MB},
        {"over 10 MB in bytes", L"size:>10485760", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Over10MB},
        {"over 100 MB", L"size:>100mb", SearchKind::Any, L"", SearchDatePreset::None, SearchSizePreset::Over100MB},
        {"over a gigabyte", L"size:>1g", SearchKind::Any, L"", SearchDatePreset::None, SearchSizePreset::Over1GB},
        {"a negated size sets the same", L"!size:>1gb", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Over1GB},
        {"1 to 10 MB", L"size:>=1mb size:<=10mb", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::From1To10MB},
        {"1 to 10 MB over an earlier preset", L"size:empty size:>=1mb size:<=10mb", SearchKind::Any, L"",
         SearchDatePreset::None, SearchSizePreset::From1To10MB},
        {"at least 1 MB alone is custom", L"size:>=1mb", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Custom},
        {"a size word is custom", L"size:huge", SearchKind::Any, L"", SearchDatePreset::None, SearchSizePreset::Custom},
        {"a preset replaces custom", L"size:5mb size:<1mb", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Under1MB},
        {"custom does not replace a preset", L"size:<1mb size:5mb", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::Under1MB},
        {"an unreadable size sets nothing", L"size:1.5mb", SearchKind::Any, L"", SearchDatePreset::None,
         SearchSizePreset::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchForm form = ParseSearchForm(c.text, L"");
        EXPECT_EQ(form.kind, c.kind);
        EXPECT_EQ(form.extensions, c.extensions);
        EXPECT_EQ(form.date_preset, c.date);
        EXPECT_EQ(form.size_preset, c.size);
        // None of these filters may set the raw text flag, not even the size that cannot be read.
        EXPECT_FALSE(form.keep_raw_text);
    }
}

// Names are folded and joined with blanks, but a quoted name takes the field for itself: "Budget
// 2024" x gives budget 2024 in Exact mode and leaves out x. A trailing star is removed and becomes
// Wildcard mode, while a leading one stays part of the word. Content words keep their capitals and
// lose their quotes.
TEST(ParseSearchForm, NameWordsContentAndScope) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* folder;
        const wchar_t* name_text;
        SearchNameMode mode;
        const wchar_t* content;
        SearchPathMode path;
        // The scope as typed, without the case of the folder it matched.
        const wchar_t* scope;
    };
    const Case cases[] = {
        {"words fold and join", L"Quarterly Report", L"", L"quarterly report", SearchNameMode::Words, L"",
         SearchPathMode::None, L""},
        {"a quoted name is exact", L"\"Budget 2024\" x", L"", L"budget 2024", SearchNameMode::Exact, L"",
         SearchPathMode::None, L""},
        {"a trailing star is a prefix", L"rep*", L"", L"rep", SearchNameMode::Wildcard, L"", SearchPathMode::None, L""},
        {"a leading star stays a word", L"*rep", L"", L"*rep", SearchNameMode::Words, L"", SearchPathMode::None, L""},
        {"negated and path names are not names", L"!draft x\\y path:src", L"", L"", SearchNameMode::Words, L"",
         SearchPathMode::None, L""},
        {"content words keep their case", L"content:Budget content:\"Q3 plan\"", L"", L"", SearchNameMode::Words,
         L"Budget Q3 plan", SearchPathMode::None, L""},
        {"a chosen folder", L"x path:D:\\Work", L"C:\\Docs", L"x", SearchNameMode::Words, L"",
         SearchPathMode::ChosenPath, L"D:\\Work"},
        {"the folder typed in, letter case aside", L"x path:c:\\docs", L"\\\\?\\C:\\Docs", L"x",
         SearchNameMode::Words, L"", SearchPathMode::CurrentFolder, L"c:\\docs"},
        {"switches are no names", L"ww: case: nopinyin: contentmode:any y", L"", L"y", SearchNameMode::Words, L"",
         SearchPathMode::None, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchForm form = ParseSearchForm(c.text, c.folder);
        EXPECT_EQ(form.name_text, c.name_text);
        EXPECT_EQ(form.name_mode, c.mode);
        EXPECT_EQ(form.content_text, c.content);
        EXPECT_EQ(form.path_mode, c.path);
        EXPECT_EQ(form.scope_path, c.scope);
    }
    // The folder is kept in plain form even when the query has no scope of its own.
    EXPECT_EQ(ParseSearchForm(L"x", L"\\\\?\\C:\\Docs").current_folder, L"C:\\Docs");
}

// Code 0 needs a filter, code 1 a name without any content term, and code 2 an absolute path, so
// report type:image path:C:\Work earns all three.
TEST(SearchFacetKinds, TheSuggestionsThatFitAQuery) {
    struct Case {
        const char* name;
        const wchar_t* text;
        std::vector<uint8_t> kinds;
    };
    const Case cases[] = {
        {"nothing to suggest", L"", {}},
        {"name words", L"report", {1}},
        {"name words with content", L"report content:budget", {}},
        {"filters and names", L"report ext:pdf", {0, 1}},
        {"a date alone", L"dm:today", {0}},
        {"a size and a scope", L"size:>1gb path:C:\\Work", {0, 2}},
        {"all three", L"report type:image path:C:\\Work", {0, 1, 2}},
        {"a relative path is no scope", L"path:src", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with a value that is no code, so that an unwritten slot cannot pass for code 0.
        std::array<uint8_t, 3> kinds{9, 9, 9};
        const int32_t count = quorl::app::SearchFacetKinds(c.text, kinds);
        // A wrong count ends the whole test here, before slots are compared with a list of another
        // length; the remaining cases do not run.
        ASSERT_EQ(count, static_cast<int32_t>(c.kinds.size()));
        for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(kinds[i], c.kinds[i]) << i;
    }
}

}  // namespace form_tests
