/*
 * Checks how an edited query keeps the parts of its text that the edit does not touch. The tests
 * follow the text on its way: it is split into tokens grouped by alternative, a token gets its
 * category, a term is written back as text, and whole queries are then parsed, changed through the
 * form and formatted. The last two tests cover the ends of a custom date and the merging of raw
 * text with composed terms. Classifying depends on order, because a flag tells later tokens that a
 * scope has been seen.
 */
#include "app/search/search_origin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/search/search_form.h"

namespace {

using quorl::app::FormatSearchForm;
using quorl::app::ParseSearchForm;
using quorl::app::QueryTextToken;
using quorl::app::SearchDatePreset;
using quorl::app::SearchForm;
using quorl::app::SearchNameMode;
using quorl::app::SearchPathMode;
using quorl::app::SearchSizePreset;
using quorl::app::TokenClass;
using quorl::index::NameMatch;
using quorl::index::QueryTerm;
using quorl::index::SearchKind;

// A token as "raw|body|q|n" with the flags written only when set, for readable tables.
std::wstring Describe(const QueryTextToken& token) {
    // raw keeps the negation marks and the blanks after them, while body starts behind them: the
    // text ! a is described as ! a|a|n. For !!a the raw part still has both marks, but the flag is
    // missing because they cancel.
    std::wstring text = token.raw + L"|" + token.body;
    if (token.quoted) text += L"|q";
    if (token.negated) text += L"|n";
    return text;
}

// The outer list has one entry per alternative. Leading and doubled bars open no group, so | a ||
// b gives two, but a trailing bar does open an empty one. Text without tokens still gives one
// empty group, which is what {{}} spells: a list holding an empty list.
TEST(SplitQueryTextTokens, KeepsEachTokensCharactersAndItsAlternative) {
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<std::vector<std::wstring>> groups;
    };
    // A quote opens a quoted part at the start of a token or right behind a colon, plain or
    // full-width; in a"b it is an ordinary character and the next blank ends the token. Inside
    // quotes a bar is text and does not start a new alternative. Negation marks with no token
    // after them are dropped.
    const Case cases[] = {
        {"empty", L"", {{}}},
        {"blanks", L" \t ", {{}}},
        {"two words", L"a  b", {{L"a|a", L"b|b"}}},
        {"bars", L"| a || b", {{L"a|a"}, {L"b|b"}}},
        {"a trailing bar opens an empty group", L"a |", {{L"a|a"}, {}}},
        {"tabs around a bar", L"a\t|\tb", {{L"a|a"}, {L"b|b"}}},
        {"a negation with blanks after it", L"! a", {{L"! a|a|n"}}},
        {"a double negation", L"!!a", {{L"!!a|a"}}},
        {"marks before a bar are dropped", L"!|a", {{L"a|a"}}},
        {"marks at the end are dropped", L"a !", {{L"a|a"}}},
        {"a quoted token", L"\"a b\"c", {{L"\"a b\"|\"a b\"|q", L"c|c"}}},
        {"an unclosed quote runs to the end", L"\"a b", {{L"\"a b|\"a b|q"}}},
        {"a quoted value ends its token", L"ext:\"x y\"z", {{L"ext:\"x y\"|ext:\"x y\"", L"z|z"}}},
        {"after a full-width colon too", L"\x5185\x5BB9\xFF1A\"x y\"",
         {{L"\x5185\x5BB9\xFF1A\"x y\"|\x5185\x5BB9\xFF1A\"x y\""}}},
        {"a quote elsewhere is a character", L"a\"b c", {{L"a\"b|a\"b", L"c|c"}}},
        {"a bar ends an unquoted token", L"a|b", {{L"a|a"}, {L"b|b"}}},
        {"a negated quoted token", L"!\"a|b\"", {{L"!\"a|b\"|\"a|b\"|q|n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::wstring>> groups;
        for (const auto& group : quorl::app::SplitQueryTextTokens(c.text)) {
            groups.emplace_back();
            // Flattening tokens to strings lets one comparison cover the grouping, the order and
            // the flags together, with a readable message on failure.
            for (const QueryTextToken& token : group) groups.back().push_back(Describe(token));
        }
        EXPECT_EQ(groups, c.groups);
    }
}

// Categories are flags that can combine: folder:src is a Type and a Name at once, so an edit of
// either one touches this token. A size that does not parse still belongs to Size, so that
// changing the size replaces it. A path term has the category None, as no form member stands for
// it.
TEST(ClassifyQueryTextToken, NamesTheFormCategoryOfAToken) {
    struct Case {
        const char* name;
        std::wstring text;
        // The state left by the tokens before this one. With it set, path:D:\b is no longer the
        // scope but a path term, and its text moves into the term.
        bool scope_seen_before;
        TokenClass category;
        // True for tokens that hold for the whole query, such as content, switches and the scope;
        // false for those that belong to their own alternative.
        bool query_wide;
        // Non-empty just for tokens with a name or path condition, with the letters folded and the
        // quotes taken off.
        std::wstring term_text;
    };
    const Case cases[] = {
        {"content", L"content:x", false, TokenClass::Content, true, L""},
        {"a bare content keyword", L"content", false, TokenClass::Content, true, L""},
        {"negated content", L"!content:x", false, TokenClass::ExcludedContent, true, L""},
        {"Chinese content", L"\x5305\x542B\xFF1Ax", false, TokenClass::Content, true, L""},
        {"content mode", L"contentmode:any", false, TokenClass::ContentMode, true, L""},
        {"whole words", L"ww:", false, TokenClass::WholeWord, true, L""},
        {"Chinese whole words", L"\x5168\x8BCD:1", false, TokenClass::WholeWord, true, L""},
        {"a bare ww is a name", L"ww", false, TokenClass::Name, false, L"ww"},
        {"case", L"CASE:yes", false, TokenClass::MatchCase, true, L""},
        {"pinyin off", L"nopinyin:", false, TokenClass::NoPinyin, true, L""},
        {"the scope", L"path:C:\\a", false, TokenClass::Scope, true, L""},
        {"a second scope is a path term", L"path:D:\\b", true, TokenClass::None, false, L"d:\\b"},
        {"a relative path", L"path:docs", false, TokenClass::None, false, L"docs"},
        {"a path in a name", L"docs\\readme", false, TokenClass::None, false, L"docs\\readme"},
        {"an extension", L"ext:pdf", false, TokenClass::Type, false, L""},
        {"a negated extension", L"!ext:pdf", false, TokenClass::Type, false, L""},
        {"a Chinese kind", L"\x7C7B\x578B:\x6587\x6863", false, TokenClass::Type, false, L""},
        {"folders", L"folder:", false, TokenClass::Type, false, L""},
        {"a named folder", L"folder:src", false, TokenClass::Type | TokenClass::Name, false, L"src"},
        {"a folder not named", L"!folder:tmp", false, TokenClass::Type | TokenClass::ExcludedName, false, L"tmp"},
        {"a named file", L"\x6587\x4EF6:notes", false, TokenClass::Type | TokenClass::Name, false, L"notes"},
        {"a size", L"size:>1mb", false, TokenClass::Size, false, L""},
        {"a size that does not parse", L"\x5927\x5C0F:big", false, TokenClass::Size, false, L""},
        {"a date", L"dm:today", false, TokenClass::Date, false, L""},
        {"a Chinese date", L"\x4FEE\x6539:2024", false, TokenClass::Date, false, L""},
        {"a quoted keyword is a name", L"\"ext:pdf\"", false, TokenClass::Name, false, L"ext:pdf"},
        {"a quoted content keyword too", L"\"content:x\"", false, TokenClass::Name, false, L"content:x"},
        {"a negated name", L"!Draft", false, TokenClass::ExcludedName, false, L"draft"},
        {"a name", L"Report", false, TokenClass::Name, false, L"report"},
        {"an unknown keyword is a name", L"foo:bar", false, TokenClass::Name, false, L"foo:bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto groups = quorl::app::SplitQueryTextTokens(c.text);
        ASSERT_EQ(groups.size(), 1u);
        // Both sizes are asserted because the call below indexes the first token of the first
        // group, which must exist.
        ASSERT_EQ(groups[0].size(), 1u);
        bool scope_seen = c.scope_seen_before;
        // Starts as the opposite of the expected value, so the check fails if the call forgets to
        // set it.
        bool query_wide = !c.query_wide;
        QueryTerm term;
        EXPECT_EQ(quorl::app::ClassifyQueryTextToken(groups[0][0], scope_seen, query_wide, term), c.category);
        EXPECT_EQ(query_wide, c.query_wide);
        EXPECT_EQ(term.text, c.term_text);
        // The flag may turn on but never off: a scope token sets it, and for other tokens it must
        // come back as it went in.
        EXPECT_EQ(scope_seen, c.scope_seen_before || c.category == TokenClass::Scope);
    }
}

// The written text has to be read back as the same condition. Quotes alone would turn a contains
// match into an exact one, so tax papers is written with stars inside the quotes, as "*tax
// papers*". Stars without quotes are enough for a!b, where the mark does not open the token.
TEST(FormatTermText, WritesANameConditionBack) {
    struct Case {
        const char* name;
        std::wstring text;
        NameMatch match;
        bool negated;
        std::wstring written;
    };
    const Case cases[] = {
        {"a word", L"report", NameMatch::Contains, false, L"report"},
        {"an exact name", L"a b", NameMatch::Exact, false, L"\"a b\""},
        {"a blank keeps its contains meaning with stars", L"tax papers", NameMatch::Contains, false,
         L"\"*tax papers*\""},
        {"a colon too", L"a:b", NameMatch::Contains, false, L"\"*a:b*\""},
        {"a negation mark needs no quotes inside stars", L"a!b", NameMatch::Contains, false, L"*a!b*"},
        {"a pattern", L"rep*", NameMatch::Wildcard, false, L"rep*"},
        {"a pattern with a blank", L"my rep*", NameMatch::Wildcard, false, L"\"my rep*\""},
        {"negated", L"draft", NameMatch::Contains, true, L"!draft"},
        {"negated exact", L"old", NameMatch::Exact, true, L"!\"old\""},
        // Bare keywords would be read back as the keyword, not as the name they are.
        {"a name that is the folder keyword", L"folder", NameMatch::Contains, false, L"*folder*"},
        {"a name that is the Chinese file keyword", L"\x6587\x4EF6", NameMatch::Contains, false,
         L"*\x6587\x4EF6*"},
        {"a name that is a content keyword", L"content", NameMatch::Contains, false, L"*content*"},
        {"a name that is a filter keyword", L"size", NameMatch::Contains, false, L"*size*"},
        {"a word that only starts like a keyword", L"folders", NameMatch::Contains, false, L"folders"},
    };
    for (const Case& c : cases) {
        QueryTerm term;
        term.text = c.text;
        term.name_match = c.match;
        term.negated = c.negated;
        EXPECT_EQ(quorl::app::FormatTermText(term), c.written) << c.name;
    }
}

// One edit of a parsed form and the text it is written as.
struct Rewrite {
    const char* name;
    std::wstring text;
    // Runs on the parsed form itself, which carries its origin along to the formatter.
    std::function<void(SearchForm&)> edit;
    std::wstring expected;
};

// The current folder is left empty, so a scope in these rows is parsed as a chosen path.
void ExpectRewrites(const std::vector<Rewrite>& rows) {
    for (const Rewrite& row : rows) {
        SearchForm form = ParseSearchForm(row.text, L"");
        row.edit(form);
        EXPECT_EQ(FormatSearchForm(form), row.expected) << row.name;
    }
}

// An edited member replaces the tokens of its own category; the others stay as typed, Chinese
// keywords included. Query-wide parts are written once at the front, the rest in every
// alternative: setting Over10MB on alpha size:>1mb | beta size:<5kb puts size:>10mb into both
// halves.
TEST(FormatAgainstOrigin, RewritesOnlyTheChangedCategories) {
    // Two results need care. A new name cannot be placed into several alternatives, so it takes
    // over the whole choice: alpha | beta ext:pdf becomes gamma, and the filter that belonged to
    // one side goes too. When the scope is cleared, a second absolute path would move up and
    // become the scope; it is therefore written as the pattern "*d:\b*". If the scope is merely
    // changed, that path is still second and stays as typed.
    ExpectRewrites({
        {"nothing changed", L"  a  | b ", [](SearchForm&) {}, L"  a  | b "},
        {"changed and changed back", L"  a  | b ",
         [](SearchForm& f) {
             // Any is the parsed value, so after both assignments nothing differs and the text
             // must return with its odd blanks. What counts is the final value, not that a member
             // was assigned.
             f.kind = SearchKind::Image;
             f.kind = SearchKind::Any;
         },
         L"  a  | b "},
        {"whole words over two alternatives", L"alpha | beta ext:pdf", [](SearchForm& f) { f.whole_word = true; },
         L"ww: alpha | beta ext:pdf"},
        {"a name over alternatives of names only", L"content:x alpha | beta",
         [](SearchForm& f) { f.name_text = L"gamma"; }, L"content:x gamma"},
        {"a name given up with the alternatives and their filter", L"alpha | beta ext:pdf",
         [](SearchForm& f) { f.name_text = L"gamma"; }, L"gamma"},
        {"a size over alternatives with names", L"alpha size:>1mb | beta size:<5kb",
         [](SearchForm& f) { f.size_preset = SearchSizePreset::Over10MB; },
         L"alpha size:>10mb | beta size:>10mb"},
        {"a scope set", L"report ext:pdf content:x",
         [](SearchForm& f) {
             // Mode and path have to be set together, since a path without its mode is not
             // written.
             f.path_mode = SearchPathMode::ChosenPath;
             f.scope_path = L"C:\\Work";
         },
         L"content:x path:C:\\Work report ext:pdf"},
        {"a scope cleared, the second absolute path kept as a path term", L"path:C:\\a x path:D:\\b",
         [](SearchForm& f) { f.path_mode = SearchPathMode::None; }, L"x path:\"*d:\\b*\""},
        {"a scope changed keeps the second absolute path as typed", L"path:C:\\a x path:D:\\b",
         [](SearchForm& f) { f.scope_path = L"E:\\c"; }, L"path:E:\\c x path:D:\\b"},
        {"a named folder with a new name", L"folder:src report", [](SearchForm& f) { f.name_text = L"lib"; },
         L"folder: lib"},
        {"a named folder with a new kind", L"folder:src", [](SearchForm& f) { f.kind = SearchKind::Image; },
         L"src type:image"},
        {"a named file with a new kind", L"file:tmp x", [](SearchForm& f) { f.kind = SearchKind::Code; },
         L"tmp x type:code"},
        {"unchanged Chinese aliases stay", L"\x62A5\x544A \x7C7B\x578B:\x6587\x6863 \x5927\x5C0F:>1mb",
         [](SearchForm& f) { f.size_preset = SearchSizePreset::Over1GB; },
         L"\x62A5\x544A \x7C7B\x578B:\x6587\x6863 size:>1gb"},
        {"changed ones are written in English", L"\x62A5\x544A \x7C7B\x578B:\x6587\x6863 \x5927\x5C0F:>1mb",
         [](SearchForm& f) { f.kind = SearchKind::Image; }, L"\x62A5\x544A \x5927\x5C0F:>1mb type:image"},
        {"a quoted keyword is a name, not a filter", L"\"ext:pdf\" report",
         [](SearchForm& f) { f.kind = SearchKind::Image; }, L"\"ext:pdf\" report type:image"},
        {"a bare content keyword is content", L"content report",
         [](SearchForm& f) { f.content_text = L"plan"; }, L"content:plan report"},
        {"a filter cleared adds nothing", L"report ext:pdf", [](SearchForm& f) { f.kind = SearchKind::Any; },
         L"report"},
        {"an excluded name", L"a !old", [](SearchForm& f) { f.excluded_name = L"new draft"; },
         L"a !\"new draft\""},
        {"content mode goes with the content", L"contentmode:any content:a content:b x",
         [](SearchForm& f) { f.content_mode = quorl::index::ContentMode::All; }, L"content:a content:b x"},
        {"excluded content", L"!content:old x", [](SearchForm& f) { f.excluded_content.clear(); }, L"x"},
        {"pinyin back on", L"nopinyin: x", [](SearchForm& f) { f.pinyin = true; }, L"x"},
        {"case on", L"x", [](SearchForm& f) { f.match_case = true; }, L"case: x"},
        {"a date preset", L"x \x65E5\x671F:2024 | y",
         [](SearchForm& f) { f.date_preset = SearchDatePreset::Today; }, L"x dm:today | y dm:today"},
        {"a term on the path stays", L"docs\\readme report", [](SearchForm& f) { f.name_text = L"plan"; },
         L"docs\\readme plan"},
        // A quote left open runs to the end of the text: such a token stays last, so that nothing
        // written after it is read inside it.
        {"an open quoted name stays last", L"\"abc", [](SearchForm& f) { f.size_preset = SearchSizePreset::Over100MB; },
         L"size:>100mb \"abc"},
        {"an open quoted name after a term", L"x \"a b",
         [](SearchForm& f) { f.kind = SearchKind::Image; }, L"x type:image \"a b"},
        {"an open quoted value stays last after the query-wide part", L"report content:\"hello wor",
         [](SearchForm& f) { f.whole_word = true; }, L"ww: report content:\"hello wor"},
        {"a named file whose name is a keyword keeps it a name", L"\x6587\x4EF6:folder",
         [](SearchForm& f) { f.kind = SearchKind::Image; }, L"*folder* type:image"},
        {"an open quote stays at the end of the last alternative", L"a | b ext:pdf \"c",
         [](SearchForm& f) { f.kind = SearchKind::Image; }, L"a type:image | b type:image \"c"},
    });
}

TEST(AttachSearchOrigin, ReadsTheEndsOfACustomDate) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring from;
        std::wstring to;
    };
    const Case cases[] = {
        {"a range", L"dm:2024-01..2024-03 x", L"2024-01", L"2024-03"},
        {"a quoted range", L"x dm:\"2024-01..2024-03\"", L"2024-01", L"2024-03"},
        {"a quoted date without two dots", L"dm:\"2024\"", L"2024", L""},
        {"one date fills the start", L"\x4FEE\x6539:2024", L"2024", L""},
        {"a negated date is passed over", L"!dm:2024 dm:2023", L"2023", L""},
        {"the first date decides", L"dm:2022..2023 dm:2024", L"2022", L"2023"},
        {"in a later alternative", L"a | \x65E5\x671F:..2024", L"", L"2024"},
        {"behind a scope", L"path:C:\\x dm:2024..", L"2024", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchForm form = ParseSearchForm(c.text, L"");
        EXPECT_EQ(form.date_preset, SearchDatePreset::Custom);
        EXPECT_EQ(form.date_from, c.from);
        EXPECT_EQ(form.date_to, c.to);
        // Stops the test on a null origin, because the next line reads through the pointer.
        ASSERT_NE(form.origin, nullptr);
        // Were the ends missing in the origin's copy, an unedited form would already differ from
        // it in its date.
        EXPECT_EQ(form.origin->form.date_from, c.from) << "the origin holds the form as completed";
    }
}

// Query-wide tokens of both texts go to the front, those of the raw text first, and the other
// composed terms are appended to each alternative. Merging ww: size:>1gb into a content:x | b
// moves content:x and ww: ahead and puts size:>1gb behind both a and b. A query has one scope: if
// the raw text brings it, a composed path is appended as a path term; if not, the composed path
// becomes the scope and moves to the front.
TEST(MergeRawQueryText, PutsTheQueryWideTokensFirstAndTheComposedTermsInEveryAlternative) {
    struct Case {
        const char* name;
        std::wstring raw;
        std::wstring composed;
        std::wstring merged;
    };
    const Case cases[] = {
        {"one group", L"a b", L"ext:pdf", L"a b ext:pdf"},
        {"alternatives", L"a | b", L"ext:pdf dm:today", L"a ext:pdf dm:today | b ext:pdf dm:today"},
        {"query-wide tokens of both first", L"a content:x | b", L"ww: size:>1gb",
         L"content:x ww: a size:>1gb | b size:>1gb"},
        {"the raw scope stays query-wide, the composed one is a path term", L"path:C:\\a x | y", L"path:D:\\b",
         L"path:C:\\a x path:D:\\b | y path:D:\\b"},
        {"a composed scope alone is the scope", L"x", L"path:D:\\b", L"path:D:\\b x"},
        {"nothing raw", L"", L"ext:pdf", L"ext:pdf"},
        {"switches only", L"ww:", L"ext:pdf", L"ww: ext:pdf"},
    };
    // The raw text is the first argument; swapping the two would change which path becomes the
    // scope.
    for (const Case& c : cases) EXPECT_EQ(quorl::app::MergeRawQueryText(c.raw, c.composed), c.merged) << c.name;
}

}  // namespace
