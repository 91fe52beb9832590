/*
 * Checks, mostly with tables of cases, how search text is read into a SearchForm and how a form is
 * written back as text. The first tests call the content splitter and the suggestion rewriter on
 * plain text, the next ones parse text and compare single form members, and the last ones format
 * forms filled in by hand, send text through parsing and formatting in one go, and set or drop the
 * folder scope. A table row carries a name that shows up when its check fails. No state passes
 * from one test to another.
 */
#include "app/search/search_form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Terms = std::vector<std::wstring>;

// A content keyword counts when it opens an unquoted token and is followed by a colon and a value;
// mycontent:x, contents:budget and a bare content give nothing. Two negation marks cancel each
// other, so !!content:draft lands in content_terms, while a single mark, even with a blank after
// it, sends the value to excluded_content_terms.
TEST(SplitSearchText, FindsTheContentTermsAsTheQueryParserReadsThem) {
    struct Case {
        const char* name;
        std::wstring text;
        // Compared as a whole list, so the order of the terms counts too: content:b content:a must
        // give b before a.
        Terms content;
        Terms excluded;
    };
    // Some wide literals are split in two, as after \xFF1A, because a hex escape takes in every
    // hex digit that follows: the b of budget would otherwise become part of the character code.
    // Note the two quoted forms: a closed quote gives its value without the marks, but an unclosed
    // one runs to the end of the text and keeps its opening mark in the term.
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
        // Adds the row's name to failures raised in this scope; the comparisons below would
        // otherwise show two lists without telling which text produced them.
        SCOPED_TRACE(c.name);
        const quorl::app::SearchTextParts parts = quorl::app::SplitSearchText(c.text);
        // EXPECT lets the test go on, so one run reports both lists of a row and the rows after
        // it.
        EXPECT_EQ(parts.content_terms, c.content);
        EXPECT_EQ(parts.excluded_content_terms, c.excluded);
    }
}

// A rewrite works on whole tokens and keeps the rest of the query. When there is nothing to take
// out, the text comes back exactly as typed, with its leading, doubled and trailing blanks, rather
// than joined again from its tokens.
TEST(RewriteSearchForKind, DropsWhatEachSuggestionLeavesOut) {
    struct Case {
        const char* name;
        std::wstring text;
        // 0 drops the type, size and date filters and keeps names, content and scope. 1 gathers
        // the plain names into one content term at the end. 2 drops the folder scope. A number
        // outside these, 7 in the last row, leaves the text as it is.
        int32_t kind;
        std::wstring expected;
    };
    // With kind 1, quarterly report ext:pdf loses its two names, which return behind ext:pdf as
    // one value, quoted because it now holds a blank; budget alone needs no quotes. With kind 0,
    // folder:"tax papers" gives up only its keyword, since its value is a name. With kind 2 a
    // scope is the first absolute path that is not negated, so path:docs and !path:C:\a stay, and
    // so does a second absolute path.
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

// The filters settle repeated tokens in different ways. For kinds the later list wins, except that
// folder: holds against a following ext:pdf. For dates the first one decides. For sizes a preset
// replaces Custom, but Custom does not replace a preset.
TEST(ParseSearchForm, ReadsTheFiltersOfAQuery) {
    struct Case {
        const char* name;
        const wchar_t* text;
        SearchKind kind;
        // Filled just in the rows that expect SearchKind::Custom, in lower case and without the
        // leading dot. A list that equals a kind's own list in the same order gives that kind and
        // leaves this empty; swapping mp3 and wav is enough to make it custom.
        const wchar_t* extensions;
        SearchDatePreset date;
        SearchSizePreset size;
    };
    // Sizes are matched by their byte count, not their spelling: 10485760 is 10 * 1024 * 1024, so
    // size:>10485760 is the Over10MB preset. From1To10MB needs both of its bounds; size:>=1mb
    // alone is Custom. A negated size sets the same preset as a plain one, whereas a negated date
    // sets nothing. A word such as huge counts as a custom size, but 1.5mb leaves the preset at
    // None.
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
        // The second argument is the current folder, which a scope is compared with. No row here
        // has a scope, so it can stay empty.
        const SearchForm form = ParseSearchForm(c.text, L"");
        EXPECT_EQ(form.kind, c.kind);
        EXPECT_EQ(form.extensions, c.extensions);
        EXPECT_EQ(form.date_preset, c.date);
        EXPECT_EQ(form.size_preset, c.size);
        // Parsing has to leave this flag off. With it on, FormatSearchForm writes name_text
        // unquoted and ahead of the other members, so words read from a query would go out as raw
        // text.
        EXPECT_FALSE(form.keep_raw_text);
    }
}

// Names are folded to lower case and joined with one blank, while content words and the scope keep
// their letters as typed. Switches, path terms and negated names must not leak into name_text, or
// a search box filled from the form would show them as words to look for.
TEST(ParseSearchForm, NameWordsContentAndScope) {
    struct Case {
        const char* name;
        const wchar_t* text;
        // Passed as the current folder. A scope naming the same folder gives CurrentFolder, with
        // letter case and the long-path prefix set aside; a different one gives ChosenPath.
        const wchar_t* folder;
        const wchar_t* name_text;
        // One mode covers the whole name. A quoted name therefore makes the form Exact and the
        // plain word x beside it is not taken into name_text.
        SearchNameMode mode;
        const wchar_t* content;
        SearchPathMode path;
        const wchar_t* scope;
    };
    // The star of rep* moves from the text into the mode: name_text is rep and the mode is
    // Wildcard, and formatting puts the star back. A leading star has no such mode, so *rep stays
    // an ordinary word with the star in its text.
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
    // The folder is stored without its long-path prefix, in the form that is later written after
    // path: in a query.
    EXPECT_EQ(ParseSearchForm(L"x", L"\\\\?\\C:\\Docs").current_folder, L"C:\\Docs");
}

// The numbers match the kinds that RewriteSearchForKind takes. 0 fits a query with a type, size or
// date filter, 1 a query with names but no content term, and 2 a query with an absolute folder
// scope. A suggestion that would change nothing is thereby left out: path:src is relative, so
// there is no scope to drop.
TEST(SearchFacetKinds, TheSuggestionsThatFitAQuery) {
    struct Case {
        const char* name;
        const wchar_t* text;
        // Expected kinds in ascending order; the length of the list is also the expected return
        // value.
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
        // 9 is no kind, so a slot that the call counts but does not fill fails the comparison
        // below. With zeros, a forgotten slot could pass for kind 0.
        std::array<uint8_t, 3> kinds{9, 9, 9};
        const int32_t count = quorl::app::SearchFacetKinds(c.text, kinds);
        // A wrong count ends the test here, since comparing slots against a list of another length
        // would only add misleading failures.
        ASSERT_EQ(count, static_cast<int32_t>(c.kinds.size()));
        // Slots past the count are not compared; a caller must go by the returned number and not
        // by what stands in the array.
        for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(kinds[i], c.kinds[i]) << i;
    }
}

}  // namespace form_tests

namespace compose_tests {

using quorl::app::FormatSearchForm;
using quorl::app::ParseSearchForm;
using quorl::app::SearchDatePreset;
using quorl::app::SearchForm;
using quorl::app::SearchNameMode;
using quorl::app::SearchPathMode;
using quorl::app::SearchSizePreset;
using quorl::index::ContentMode;
using quorl::index::SearchKind;

// Leaves the other members at their defaults, so a row built with it shows what the name and its
// mode write on their own.
SearchForm Named(std::wstring text, SearchNameMode mode) {
    SearchForm form;
    form.name_text = std::move(text);
    form.name_mode = mode;
    return form;
}

// The forms are filled in by hand instead of parsed, so a failure here points at the writing side.
// A member at its default writes nothing, and that is why a default form gives an empty text.
TEST(FormatSearchForm, ComposesAFormMemberByMember) {
    struct Case {
        const char* name;
        SearchForm form;
        std::wstring expected;
    };
    // Each push_back copies the form into its row, so a block may go on changing its local form
    // without touching rows already stored. Changes do carry over to later rows of the same block:
    // a member set for one row stays set until it is overwritten, so inserting or moving a row can
    // alter the ones after it.
    std::vector<Case> cases;
    cases.push_back({"a default form", SearchForm{}, L""});
    cases.push_back({"name words", Named(L"  quarterly   report ", SearchNameMode::Words), L"quarterly report"});
    cases.push_back({"a word with a colon is quoted", Named(L"a:b c", SearchNameMode::Words), L"\"a:b\" c"});
    // Unquoted, the mark would be read back as a negation and x would turn into an excluded name.
    cases.push_back({"a word that would negate is quoted", Named(L"!x", SearchNameMode::Words), L"\"!x\""});
    cases.push_back({"a full-width colon is quoted", Named(L"a\xFF1A" L"b", SearchNameMode::Words), L"\"a\xFF1A" L"b\""});
    cases.push_back({"an exact name", Named(L"budget 2024", SearchNameMode::Exact), L"\"budget 2024\""});
    // Wildcard text without a wildcard of its own means a prefix and gets a star at the end; re?p
    // in the next row already has one and is left alone.
    cases.push_back({"a prefix gets its star", Named(L"rep", SearchNameMode::Wildcard), L"rep*"});
    cases.push_back({"a pattern keeps its own wildcard", Named(L"re?p", SearchNameMode::Wildcard), L"re?p"});
    // The star has to stand inside the quotes. A closing quote ends its token, so a star behind it
    // would be read as a token of its own.
    cases.push_back({"a prefix with a blank is quoted whole", Named(L"my rep", SearchNameMode::Wildcard), L"\"my rep*\""});
    {
        SearchForm form;
        // The outer blanks are trimmed and the inner one forces quotes. Written as !old draft, the
        // mark would cover just old, and draft would become a name to find.
        form.excluded_name = L" old draft ";
        cases.push_back({"an excluded name is one part", form, L"!\"old draft\""});
    }
    {
        SearchForm form;
        form.kind = SearchKind::Folder;
        cases.push_back({"folders", form, L"folder:"});
        form.kind = SearchKind::Image;
        cases.push_back({"a kind", form, L"type:image"});
        form.kind = SearchKind::Custom;
        // Blanks, commas and semicolons separate the entries; stars and dots around an entry are
        // stripped. So *.JPG becomes JPG and .png.. becomes png, joined by a semicolon. The letter
        // case is kept here, unlike in parsing.
        form.extensions = L"*.JPG, .png..;";
        cases.push_back({"an extension list is normalised", form, L"ext:JPG;png"});
        // No entry is left after the stripping, so the whole part is omitted rather than written
        // as ext: with an empty value.
        form.extensions = L" ;, *";
        cases.push_back({"an empty extension list writes nothing", form, L""});
    }
    {
        SearchForm form;
        form.path_mode = SearchPathMode::CurrentFolder;
        form.current_folder = L"\\\\?\\C:\\My Docs";
        // Set to another folder on purpose: in CurrentFolder mode the text must come from
        // current_folder, and this path may only show up once the mode is ChosenPath.
        form.scope_path = L"D:\\Other";
        cases.push_back({"the current folder, quoted for its blank", form, L"path:\"C:\\My Docs\""});
        form.path_mode = SearchPathMode::ChosenPath;
        cases.push_back({"the chosen folder", form, L"path:D:\\Other"});
        // The prefix of a network path is turned into two backslashes, not just cut off; srv\share
        // without them would be a relative path and no scope.
        form.scope_path = L"\\\\?\\UNC\\srv\\share";
        cases.push_back({"a network folder in plain form", form, L"path:\\\\srv\\share"});
        // Both folders are still filled at this point, which shows that the mode alone decides
        // whether a scope is written.
        form.path_mode = SearchPathMode::None;
        cases.push_back({"no scope without its mode", form, L""});
    }
    {
        SearchForm form;
        form.date_preset = SearchDatePreset::ThisWeek;
        cases.push_back({"a date preset", form, L"dm:thisweek"});
        form.date_preset = SearchDatePreset::Custom;
        // The blanks around an end are trimmed, so the range has none on either side of its two
        // dots; a blank would end the token early.
        form.date_from = L" 2024-01 ";
        form.date_to = L"2024-03";
        cases.push_back({"a date range", form, L"dm:2024-01..2024-03"});
        // With one end empty the two dots are left out as well, and the remaining end is written
        // as a single date.
        form.date_from.clear();
        cases.push_back({"a date range with only an end", form, L"dm:2024-03"});
        form.date_to.clear();
        cases.push_back({"a custom date without ends", form, L""});
    }
    {
        SearchForm form;
        // This preset has no single token. Both bounds are written, because parsing recognises the
        // preset only when it meets the two together.
        form.size_preset = SearchSizePreset::From1To10MB;
        cases.push_back({"1 to 10 MB is two parts", form, L"size:>=1mb size:<=10mb"});
        form.size_preset = SearchSizePreset::Over1GB;
        cases.push_back({"over a gigabyte", form, L"size:>1gb"});
        form.size_preset = SearchSizePreset::Custom;
        // Text that already carries size keywords, in any letter case or in Chinese, is written as
        // typed. Text without one, as in the row after, is trimmed and gets size: in front.
        form.size_text = L"SIZE:>5mb \x5927\x5C0F:<9mb";
        cases.push_back({"size tokens as typed", form, L"SIZE:>5mb \x5927\x5C0F:<9mb"});
        form.size_text = L" >5mb ";
        cases.push_back({"a bare size gets its keyword", form, L"size:>5mb"});
    }
    {
        SearchForm form;
        // The doubled blank shows the difference between the modes: split into words it vanishes,
        // while a phrase keeps it inside the quotes.
        form.content_text = L"hello  world";
        cases.push_back({"content words, one part each", form, L"content:hello content:world"});
        form.content_mode = ContentMode::Phrase;
        cases.push_back({"a phrase", form, L"content:\"hello  world\" contentmode:phrase"});
        // The mode token stands before the content words here but after them for a phrase. The
        // order makes no difference to parsing, but the text is compared exactly.
        form.content_mode = ContentMode::Any;
        cases.push_back({"any of the words", form, L"contentmode:any content:hello content:world"});
    }
    {
        SearchForm form;
        form.excluded_content = L"draft old";
        form.whole_word = true;
        form.match_case = true;
        // Pinyin is on by default, so it is the off state that needs a token, unlike the two
        // switches above.
        form.pinyin = false;
        cases.push_back({"excluded content and the switches", form, L"!content:draft !content:old ww: case: nopinyin:"});
    }
    {
        // Sets one member of nearly every group, so the expected text shows the fixed order: name,
        // excluded name, kind, scope, date, size, content, switches.
        SearchForm form = Named(L"report", SearchNameMode::Words);
        form.kind = SearchKind::Code;
        form.path_mode = SearchPathMode::ChosenPath;
        form.scope_path = L"C:\\x";
        form.date_preset = SearchDatePreset::Today;
        form.size_preset = SearchSizePreset::Empty;
        form.content_text = L"q";
        form.whole_word = true;
        form.excluded_name = L"tmp";
        cases.push_back({"the order of the parts", form, L"report !tmp type:code path:C:\\x dm:today size:empty content:q ww:"});
    }
    {
        SearchForm form;
        // In this state the name is trimmed but neither split nor quoted, so the bar in it still
        // separates alternatives when the text is read again.
        form.keep_raw_text = true;
        form.name_text = L"  a|b  ";
        cases.push_back({"a raw text alone", form, L"a|b"});
        form.kind = SearchKind::Folder;
        cases.push_back({"a raw text before the other members", form, L"a|b folder:"});
    }
    for (const Case& c : cases) EXPECT_EQ(FormatSearchForm(c.form), c.expected) << c.name;
}

// Without a mode token, the content mode follows from the values: a single value with a blank is a
// Phrase, two values stay All even if one of them has a blank. An explicit contentmode overrides
// this, and the last one wins.
TEST(ParseSearchForm, ReadsTheSwitchesAndTheExcludedParts) {
    struct Case {
        const char* name;
        const wchar_t* text;
        // Off only in the nopinyin: row; a form starts with pinyin on.
        bool pinyin;
        ContentMode mode;
        const wchar_t* content;
        // Excluded values are joined with blanks, so !content:draft !content:"old copy" gives
        // draft old copy and the grouping of the quoted value is not kept.
        const wchar_t* excluded_content;
        bool whole_word;
        bool match_case;
        const wchar_t* name_text;
        // Holds one name: a later negated name replaces an earlier one, where excluded content
        // adds up instead.
        const wchar_t* excluded_name;
    };
    // A switch is known by its colon and not by its value: ww:, CASE:yes and wholeword:1 turn
    // theirs on, but ww case without colons is two name words. A negation in front does not turn a
    // switch off either.
    const Case cases[] = {
        {"nothing", L"report", true, ContentMode::All, L"", L"", false, false, L"report", L""},
        {"pinyin off", L"nopinyin: x", false, ContentMode::All, L"", L"", false, false, L"x", L""},
        {"one value with a blank is a phrase", L"content:\"hello world\"", true, ContentMode::Phrase, L"hello world",
         L"", false, false, L"", L""},
        {"two values stay all", L"content:a content:\"b c\"", true, ContentMode::All, L"a b c", L"", false, false, L"",
         L""},
        {"any of them", L"contentmode:any content:a content:b", true, ContentMode::Any, L"a b", L"", false, false, L"",
         L""},
        {"the last mode wins", L"contentmode:any \x5185\x5BB9\x5339\x914D:\x77ED\x8BED content:a", true,
         ContentMode::Phrase, L"a", L"", false, false, L"", L""},
        {"excluded content", L"!content:draft !content:\"old copy\"", true, ContentMode::All, L"", L"draft old copy",
         false, false, L"", L""},
        {"whole words and case", L"ww: CASE:yes x", true, ContentMode::All, L"", L"", true, true, L"x", L""},
        {"a negation does not stop a switch", L"!wholeword:1 x", true, ContentMode::All, L"", L"", true, false, L"x",
         L""},
        {"bare switch words are names", L"ww case", true, ContentMode::All, L"", L"", false, false, L"ww case", L""},
        {"the last negated name is excluded", L"!old !Draft x", true, ContentMode::All, L"", L"", false, false, L"x",
         L"draft"},
        {"a negated folder name", L"!folder:tmp", true, ContentMode::All, L"", L"", false, false, L"", L"tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchForm form = ParseSearchForm(c.text, L"");
        EXPECT_EQ(form.pinyin, c.pinyin);
        EXPECT_EQ(form.content_mode, c.mode);
        EXPECT_EQ(form.content_text, c.content);
        EXPECT_EQ(form.excluded_content, c.excluded_content);
        EXPECT_EQ(form.whole_word, c.whole_word);
        EXPECT_EQ(form.match_case, c.match_case);
        EXPECT_EQ(form.name_text, c.name_text);
        EXPECT_EQ(form.excluded_name, c.excluded_name);
    }
}

// The text of a date or size is kept for the Custom presets alone. A known preset says everything
// by itself, and leftover text beside it would give the form two answers.
TEST(ParseSearchForm, KeepsTheTextOfACustomDateAndSize) {
    struct Case {
        const char* name;
        const wchar_t* text;
        SearchDatePreset date;
        // The start of the range, found by cutting the unquoted value at its two dots; a single
        // date goes here and leaves the end empty.
        const wchar_t* from;
        const wchar_t* to;
        SearchSizePreset size;
        // Holds whole tokens with their keywords, joined by a blank, so several size conditions
        // survive and can be written back unchanged.
        const wchar_t* size_text;
    };
    const Case cases[] = {
        {"a date range", L"dm:2024-01..2024-03 x", SearchDatePreset::Custom, L"2024-01", L"2024-03",
         SearchSizePreset::None, L""},
        {"a quoted range", L"dm:\"2024-01..2024-03\"", SearchDatePreset::Custom, L"2024-01", L"2024-03",
         SearchSizePreset::None, L""},
        {"one date fills the start", L"\x4FEE\x6539:2024", SearchDatePreset::Custom, L"2024", L"",
         SearchSizePreset::None, L""},
        {"a negated date is passed over", L"!dm:2024 dm:2023", SearchDatePreset::Custom, L"2023", L"",
         SearchSizePreset::None, L""},
        {"a preset keeps no text", L"dm:today", SearchDatePreset::Today, L"", L"", SearchSizePreset::None, L""},
        {"a custom size", L"x size:>5mb", SearchDatePreset::None, L"", L"", SearchSizePreset::Custom, L"size:>5mb"},
        {"every size token as typed", L"SIZE:huge \x5927\x5C0F:>2mb", SearchDatePreset::None, L"", L"",
         SearchSizePreset::Custom, L"SIZE:huge \x5927\x5C0F:>2mb"},
        {"at least a megabyte alone", L"size:>=1mb", SearchDatePreset::None, L"", L"", SearchSizePreset::Custom,
         L"size:>=1mb"},
        {"a preset keeps no size text", L"size:>1gb", SearchDatePreset::None, L"", L"", SearchSizePreset::Over1GB, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchForm form = ParseSearchForm(c.text, L"");
        EXPECT_EQ(form.date_preset, c.date);
        EXPECT_EQ(form.date_from, c.from);
        EXPECT_EQ(form.date_to, c.to);
        EXPECT_EQ(form.size_preset, c.size);
        EXPECT_EQ(form.size_text, c.size_text);
    }
}

// The expected text is the form's normal spelling and need not equal the input. Names come back
// folded, switches move to the end, and a quoted content value gains contentmode:phrase because
// parsing took it as a phrase.
TEST(FormatSearchForm, WritesBackWhatAParsedFormHolds) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* expected;
    };
    // The row with 1 to 10 MB shows both directions: the two bounds arrive in reverse, are read as
    // the one preset, and leave in the preset's fixed order. The audio list becomes type:audio,
    // but ext:wav;mp3 does not equal that kind's list and stays as it is.
    const Case cases[] = {
        {"a name and its scope", L"report path:C:\\Docs", L"report path:C:\\Docs"},
        {"names are folded", L"Quarterly  REPORT", L"quarterly report"},
        {"a prefix pattern", L"rep*", L"rep*"},
        {"a leading star stays a word", L"*rep", L"*rep"},
        {"a quoted name", L"\"Budget 2024\"", L"\"budget 2024\""},
        {"a quoted content value is a phrase", L"content:\"Q3 plan\"", L"content:\"Q3 plan\" contentmode:phrase"},
        {"a custom size", L"size:>=1mb", L"size:>=1mb"},
        {"1 to 10 MB", L"size:<=10mb size:>=1mb", L"size:>=1mb size:<=10mb"},
        {"a kind's own list is the kind", L"ext:mp3;wav;flac;aac;ogg;m4a;wma;aiff;opus", L"type:audio"},
        {"another order stays a list", L"ext:wav;mp3", L"ext:wav;mp3"},
        {"switches last", L"nopinyin: case: x ww:", L"x ww: case: nopinyin:"},
        {"a date range", L"dm:2024-01..2024-03", L"dm:2024-01..2024-03"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSearchForm(ParseSearchForm(c.text, L"")), c.expected) << c.name;
}

// An existing scope has to be replaced, not joined by a second one: of two absolute paths only the
// first is the scope, so an appended folder would not take effect as one.
TEST(QueryWithScopePath, SetsOrKeepsTheFolderScope) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* folder;
        const wchar_t* expected;
    };
    // An empty folder means no change at all: blanks, letter case and an existing scope stay. With
    // a folder given, the scope goes behind the names and ahead of the content terms.
    const Case cases[] = {
        {"no folder keeps the text", L"  Report  ", L"", L"  Report  "},
        {"no folder keeps a scope too", L"report path:D:\\x", L"", L"report path:D:\\x"},
        {"a folder is added", L"report", L"C:\\Docs", L"report path:C:\\Docs"},
        {"a folder replaces the scope", L"report path:D:\\Old", L"C:\\Docs", L"report path:C:\\Docs"},
        {"a long-path folder in plain form, quoted", L"report", L"\\\\?\\C:\\My Docs", L"report path:\"C:\\My Docs\""},
        {"an empty text gets only the scope", L"", L"C:\\Docs", L"path:C:\\Docs"},
        {"content stays after the scope", L"content:budget", L"C:\\x", L"path:C:\\x content:budget"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::QueryWithScopePath(c.text, c.folder), c.expected) << c.name;
}

// The counterpart of QueryWithScopePath. The scope goes together with its quoted value, and a
// query that has none comes back with its other filters in place.
TEST(QueryWithoutScopePath, DropsTheFolderScope) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"a name search", L"report path:C:\\Docs", L"report"},
        {"a content search", L"path:\"C:\\My Docs\" content:budget", L"content:budget"},
        {"no scope", L"report ext:pdf", L"report ext:pdf"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::QueryWithoutScopePath(c.text), c.expected) << c.name;
}

// Pins the present contract: the call returns false, hands the whole text back as the rest and
// leaves the form at its defaults, so a caller can go on with the rest as an ordinary query.
TEST(ExtractNaturalFilters, RecognisesNoFilterWordYet) {
    SearchForm form;
    // Both outputs start with leftovers, a kind here and a text below, to prove that the call
    // overwrites them even when it finds nothing.
    form.kind = SearchKind::Image;
    std::wstring rest = L"old";
    EXPECT_FALSE(quorl::app::ExtractNaturalFilters(L"pdf report this week", form, rest));
    EXPECT_EQ(rest, L"pdf report this week");
    EXPECT_EQ(form.kind, SearchKind::Any) << "the form out holds no filter";
    // An empty text also covers the members that are not compared one by one, since a filter left
    // in one of them would be written out.
    EXPECT_EQ(FormatSearchForm(form), L"");
}

}  // namespace compose_tests
