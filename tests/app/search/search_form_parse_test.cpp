/*
 * Checks the two readers of query text. SplitSearchText separates the content terms from the part
 * that searches names and reports which kinds of filter are present; ParseSearchForm fills the
 * members of a SearchForm and attaches the source text as its origin. Nearly all tests are tables
 * run through one loop, with SCOPED_TRACE naming the row that failed. The form can hold less than
 * a query can say, so many rows settle which of several competing terms wins and which are left
 * out.
 */
#include "app/search/search_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorl::app::ParseSearchForm;
using quorl::app::SearchDatePreset;
using quorl::app::SearchForm;
using quorl::app::SearchNameMode;
using quorl::app::SearchPathMode;
using quorl::app::SearchSizePreset;
using quorl::app::SearchTextParts;
using quorl::app::SplitSearchText;
using quorl::index::ContentMode;
using quorl::index::SearchKind;
using Terms = std::vector<std::wstring>;

// Two properties are checked together: which tokens count as content terms, and whether each lands
// in the wanted or the excluded list, in the order typed.
TEST(SplitSearchText, FindsTheContentTermsAsTheQueryParserReadsThem) {
    struct Case {
        const char* name;
        std::wstring text;
        Terms content;
        Terms excluded;
    };
    // Negation marks are counted up to the next term, also across blanks: !!content:draft has two
    // and is wanted, ! content:draft has one and is excluded. A bar clears them, so the mark in "!
    // | content:x" does not reach x. A closing quote ends the token, which makes the c in
    // content:"a b"c a separate name, while an unclosed quote stays in the value and runs to the
    // end. The keyword must match as a whole, so contents:, mycontent: and contentmode: are not
    // content terms.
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
    // The checks are EXPECT rather than ASSERT, so a failing row does not keep the later rows from
    // running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchTextParts parts = SplitSearchText(c.text);
        EXPECT_EQ(parts.content_terms, c.content);
        EXPECT_EQ(parts.excluded_content_terms, c.excluded);
    }
}

// Describes what remains once the content terms are taken out, which decides whether a query can
// be answered from content alone.
TEST(SplitSearchText, TellsTheNamePartTheScopeAndWhatKindOfTermsTheQueryHas) {
    struct Case {
        const char* name;
        std::wstring text;
        // What is left for the name search: content terms, switches and the scope are removed,
        // while filters, negated names, path terms and bars stay as typed.
        std::wstring name_query;
        std::wstring scope;
        bool extensions;
        bool names;
        bool kinds;
        // Not a member of SearchTextParts but the expected result of IsContentOnly, which is
        // computed from the parts.
        bool content_only;
    };
    // IsContentOnly needs a content term, wanted or excluded, and gives false as soon as a name,
    // an extension, a kind filter or a scope is present. Switches do not count against it. The two
    // path rows differ: path:C:\Work becomes the scope and makes the result false, whereas
    // path:docs stays in name_query as a path term, counts as no name and leaves the result true.
    const Case cases[] = {
        {"names", L"quarterly report", L"quarterly report", L"", false, true, false, false},
        {"content alone", L"content:budget", L"", L"", false, false, false, true},
        {"excluded content alone", L"!content:draft", L"", L"", false, false, false, true},
        {"content with switches", L"content:a ww: case:", L"", L"", false, false, false, true},
        {"content with a name", L"content:a report", L"report", L"", false, true, false, false},
        {"content with an extension", L"content:a ext:txt", L"ext:txt", L"", true, false, false, false},
        {"content in folders", L"content:a folder:", L"folder:", L"", false, false, true, false},
        {"content in a scope", L"path:C:\\Work content:a", L"", L"C:\\Work", false, false, false, false},
        {"a path term is no name", L"content:a path:docs", L"path:docs", L"", false, false, false, true},
        {"a negated name is a name", L"content:a !draft", L"!draft", L"", false, true, false, false},
        {"no content", L"ext:pdf", L"ext:pdf", L"", true, false, false, false},
        {"alternatives", L"a | b content:x", L"a | b", L"", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchTextParts parts = SplitSearchText(c.text);
        EXPECT_EQ(parts.name_query, c.name_query);
        EXPECT_EQ(parts.scope_path, c.scope);
        EXPECT_EQ(parts.has_extension_filter, c.extensions);
        EXPECT_EQ(parts.has_name_terms, c.names);
        EXPECT_EQ(parts.has_kind_filter, c.kinds);
        EXPECT_EQ(quorl::app::IsContentOnly(parts), c.content_only);
    }
    // The switches are recognised by keyword with letter case folded, and an explicit contentmode:
    // applies to both content terms.
    const SearchTextParts switches = SplitSearchText(L"contentmode:any ww: CASE:1 content:a content:b");
    EXPECT_EQ(switches.content_mode, ContentMode::Any);
    EXPECT_TRUE(switches.whole_word);
    EXPECT_TRUE(switches.match_case);
    // A single quoted value containing a blank implies the phrase mode without any contentmode:
    // term.
    EXPECT_EQ(SplitSearchText(L"content:\"a b\"").content_mode, ContentMode::Phrase);
}

// Covers the kind, date and size filters. A form has one slot for each, so the rows also fix what
// happens when a query names several.
TEST(ParseSearchForm, ReadsTheFiltersOfAQuery) {
    struct Case {
        const char* name;
        const wchar_t* text;
        SearchKind kind;
        const wchar_t* extensions;
        SearchDatePreset date;
        SearchSizePreset size;
    };
    // The three filters settle conflicts differently. For kinds the later list wins, but folders
    // stay folders even when ext: follows. For dates the first usable one decides and a negated
    // one is skipped, while a negated size counts like a plain one. For sizes a preset replaces
    // Custom and not the reverse: size:<1mb with size:5mb gives Under1MB in either order. Sizes
    // are compared by value, so >10485760, which is 10 * 1024 * 1024, is Over10MB. From1To10MB
    // needs both of its bounds and then replaces even an earlier preset.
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
        // Filled only for the Custom kind. A list equal to a kind's own, in the same order, turns
        // into that kind and leaves this empty; the same extensions in another order remain a
        // custom list.
        EXPECT_EQ(form.extensions, c.extensions);
        EXPECT_EQ(form.date_preset, c.date);
        EXPECT_EQ(form.size_preset, c.size);
        // The parser leaves raw mode off, so formatting such a form goes through its origin.
        EXPECT_FALSE(form.keep_raw_text);
    }
}

// The folder column is the current folder given to the parser, needed to tell a scope that means
// this folder from any other chosen path.
TEST(ParseSearchForm, NameWordsContentAndScope) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* folder;
        const wchar_t* name_text;
        SearchNameMode mode;
        const wchar_t* content;
        SearchPathMode path;
        const wchar_t* scope;
    };
    // Name words are folded to lower case, but content words keep theirs. An exact name closes the
    // name text, so the x after "Budget 2024" is left out. Only a trailing star makes a prefix and
    // is then dropped from the text; *rep stays a plain word with its star. A negated name, a name
    // with a backslash and a relative path: term do not enter name_text at all.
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
        // The scope keeps the spelling of the query even when it was recognised as the current
        // folder, hence c:\docs in lower case.
        EXPECT_EQ(form.scope_path, c.scope);
    }
    // The folder is stored without its long-path prefix, and also when the query has no scope, so
    // that the form can later switch to it.
    EXPECT_EQ(ParseSearchForm(L"x", L"\\\\?\\C:\\Docs").current_folder, L"C:\\Docs");
}

// Checks the members that default to something other than empty, such as pinyin being on, along
// with the negated terms that have a place of their own in the form.
TEST(ParseSearchForm, ReadsTheSwitchesAndTheExcludedParts) {
    struct Case {
        const char* name;
        const wchar_t* text;
        bool pinyin;
        ContentMode mode;
        const wchar_t* content;
        const wchar_t* excluded_content;
        bool whole_word;
        bool match_case;
        const wchar_t* name_text;
        const wchar_t* excluded_name;
    };
    // Explicit modes override one another, so the last one holds, here given by a Chinese keyword
    // and value after contentmode:any. Without one, a single value with a blank means Phrase,
    // while two values mean All even if one contains a blank. A switch needs its colon: ww: turns
    // whole words on, but ww alone is a name. Neither the value after the colon nor a negation
    // turns a switch off.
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
        // Excluded content values are all kept and joined with blanks, so !content:"old copy" ends
        // up as two further words after draft.
        EXPECT_EQ(form.excluded_content, c.excluded_content);
        EXPECT_EQ(form.whole_word, c.whole_word);
        EXPECT_EQ(form.match_case, c.match_case);
        EXPECT_EQ(form.name_text, c.name_text);
        // Unlike excluded content there is room for one name only: in !old !Draft the second
        // replaces the first and is folded to draft.
        EXPECT_EQ(form.excluded_name, c.excluded_name);
    }
}

// Custom presets need the typed text next to them, because the enum value alone could not rebuild
// the term.
TEST(ParseSearchForm, KeepsTheTextOfACustomDateAndSize) {
    struct Case {
        const char* name;
        const wchar_t* text;
        SearchDatePreset date;
        const wchar_t* from;
        const wchar_t* to;
        SearchSizePreset size;
        const wchar_t* size_text;
    };
    // A date range is cut at its two dots after any quotes are removed, so dm:"2024-01..2024-03"
    // gives the same two ends as the bare form. Dates are stored without their keyword. Sizes are
    // stored as whole tokens, keyword and letter case included, and several are joined by a blank,
    // since more than one size term can apply at once.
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
        // Empty for presets such as Today as well, so that old range text cannot remain beside a
        // preset.
        EXPECT_EQ(form.date_from, c.from);
        EXPECT_EQ(form.date_to, c.to);
        EXPECT_EQ(form.size_preset, c.size);
        // Also filled for size:>=1mb, which is half of the 1 to 10 MB pair and falls back to
        // Custom when the other bound is absent.
        EXPECT_EQ(form.size_text, c.size_text);
    }
}

// The form has no notion of alternatives, so terms on both sides of a bar are gathered into the
// same members.
TEST(ParseSearchForm, ReadsEveryAlternativeAsOne) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* name_text;
        SearchNameMode mode;
        SearchKind kind;
    };
    // The first name settles how the rest is treated. A quoted name or a prefix takes the single
    // slot, and words after it are dropped: rep* c leaves rep. A pattern that is no plain prefix,
    // such as re*p, starts in Words mode and still takes the c after it, yet the same pattern
    // coming second is not joined, so a re*p leaves only a. In re?* the question mark rules out a
    // prefix, and the star stays in the text.
    const Case cases[] = {
        {"two alternatives of one word", L"alpha | beta", L"alpha beta", SearchNameMode::Words, SearchKind::Any},
        {"a filter of a later alternative", L"alpha | beta type:image", L"alpha beta", SearchNameMode::Words,
         SearchKind::Image},
        {"words after an exact name are not in the form", L"\"a b\" c d", L"a b", SearchNameMode::Exact,
         SearchKind::Any},
        {"words after a prefix are not in the form", L"rep* c", L"rep", SearchNameMode::Wildcard, SearchKind::Any},
        {"a star in the middle stays a word and takes more", L"re*p c", L"re*p c", SearchNameMode::Words,
         SearchKind::Any},
        {"a pattern joins no words", L"a re*p", L"a", SearchNameMode::Words, SearchKind::Any},
        {"a question mark is no prefix", L"re?*", L"re?*", SearchNameMode::Words, SearchKind::Any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchForm form = ParseSearchForm(c.text, L"");
        EXPECT_EQ(form.name_text, c.name_text);
        EXPECT_EQ(form.name_mode, c.mode);
        EXPECT_EQ(form.kind, c.kind);
    }
}

// The origin is what lets FormatSearchForm return the typed text, so it has to hold both that text
// and a snapshot of the members parsed from it.
TEST(ParseSearchForm, KeepsTheTextAndTheFormAsParsedAsItsOrigin) {
    const std::wstring text = L"  Report ext:pdf | x  ";
    const SearchForm form = ParseSearchForm(text, L"C:\\Docs");
    // ASSERT stops the test here, as the lines below dereference the pointer.
    ASSERT_NE(form.origin, nullptr);
    EXPECT_EQ(form.origin->text, text) << "exactly as given, blanks and all";
    // The snapshot has no origin of its own, which ends the chain after one level.
    EXPECT_EQ(form.origin->form.origin, nullptr);
    EXPECT_EQ(form.origin->form.name_text, L"report x");
    EXPECT_EQ(form.origin->form.extensions, L"pdf");
    EXPECT_EQ(form.origin->form.current_folder, L"C:\\Docs");
    // Copying a form copies the pointer, not the snapshot, so both forms refer to the same object
    // and a reset on one leaves the other's origin in place.
    const SearchForm copy = form;
    EXPECT_EQ(copy.origin.get(), form.origin.get()) << "a copy shares the origin";

    // Empty text gets an origin as well, so callers can tell a parsed empty query from a form
    // built by hand, and the remaining members hold their defaults.
    const SearchForm empty = ParseSearchForm(L"", L"");
    ASSERT_NE(empty.origin, nullptr);
    EXPECT_EQ(empty.origin->text, L"");
    EXPECT_TRUE(empty.pinyin);
    EXPECT_EQ(empty.name_text, L"");
    EXPECT_EQ(empty.kind, SearchKind::Any);
    EXPECT_EQ(empty.path_mode, SearchPathMode::None);
}

}  // namespace
