/*
 * Table-driven checks of the functions that offer, apply and describe edits to a search query.
 * SearchFacetKinds reports suggestion codes for a text and ApplySearchSuggestion takes the same
 * codes: 0 clears the filters, 1 moves the names into the content search, 2 drops the folder
 * scope. An edit with nothing to change must hand the text back as typed, blanks and capitals
 * included, while a real edit may write the query out again in another order.
 */
#include "app/search/search_form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The codes come back in rising order, packed from the front of the buffer. A content term
// suppresses code 1 even beside a name, and path:src earns neither 1 nor 2: it is a path term, not
// a name, and being relative it sets no scope.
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
        {"Chinese keywords over alternatives", L"\x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863", {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 9 is no suggestion code, so a slot that is counted but never filled fails the comparison
        // below.
        std::array<uint8_t, 3> kinds{9, 9, 9};
        const int32_t count = quorl::app::SearchFacetKinds(c.text, kinds);
        ASSERT_EQ(count, static_cast<int32_t>(c.kinds.size()));
        for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(kinds[i], c.kinds[i]) << i;
    }
}

// Code 0 removes what really filters: size:huge goes, while the Chinese size keyword with the
// value big filters nothing and stays. Code 1 makes one content term per plain name and leaves
// negated names and path terms alone. Code 2 removes the first absolute path that is not negated.
TEST(ApplySearchSuggestion, EditsTheParsedFormAndKeepsTheRestAsTyped) {
    struct Case {
        const char* name;
        std::wstring text;
        int32_t code;
        std::wstring expected;
    };
    // Scope and content terms move ahead of the remaining names in a rewritten query. Path terms
    // return in folded pattern form: with code 2, path:C:\a path:D:\b x loses C:\a, and the second
    // path comes back as path:"*d:\b*".
    const Case cases[] = {
        {"without filters", L"report ext:pdf size:>1mb dm:today", 0, L"report"},
        {"negated and Chinese filters too", L"report !ext:tmp \x65E5\x671F:\x4ECA\x5929 type:image", 0, L"report"},
        {"a size that filters nothing stays", L"report ext:pdf \x5927\x5C0F:big", 0, L"report \x5927\x5C0F:big"},
        {"a named folder keeps its name", L"folder:\"tax papers\" ext:pdf", 0, L"\"*tax papers*\""},
        {"content and scope stay first", L"a path:C:\\x content:b size:huge", 0, L"path:C:\\x content:b a"},
        {"alternatives stay", L"a ext:txt | b", 0, L"a | b"},
        {"Chinese alternatives stay", L"\x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863", 0, L"\x62A5\x544A | notes"},
        {"nothing to clear keeps the text as typed", L"  report   final ", 0, L"  report   final "},
        {"names into the content", L"quarterly report ext:pdf", 1, L"content:quarterly content:report ext:pdf"},
        {"after the scope", L"budget path:D:\\docs", 1, L"path:D:\\docs content:budget"},
        {"an exact name becomes a phrase, excluded names and path terms stay", L"\"a b\" !draft sub\\dir", 1,
         L"content:\"a b\" contentmode:phrase !draft sub\\dir"},
        {"a prefix without its star", L"Rep*", 1, L"content:rep"},
        {"no name to move", L"ext:pdf content:x", 1, L"ext:pdf content:x"},
        {"without the scope", L"report path:C:\\work ext:pdf", 2, L"report ext:pdf"},
        {"a second absolute path stays a path term", L"path:C:\\a path:D:\\b x", 2, L"path:\"*d:\\b*\" x"},
        {"a quoted scope", L"path:\"C:\\my docs\" x", 2, L"x"},
        {"a relative path term is no scope", L"path:docs x", 2, L"path:docs x"},
        {"a negated path is no scope", L"!path:C:\\a x", 2, L"!path:C:\\a x"},
        {"a network scope", L"x \x8DEF\x5F84:\\\\srv\\share", 2, L"x"},
        {"an unknown code", L"report ext:pdf", 7, L"report ext:pdf"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::ApplySearchSuggestion(c.text, c.code), c.expected) << c.name;
}

TEST(QueryWithScopePath, SetsOrKeepsTheFolderScope) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* folder;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"no folder keeps the text", L"  Report  ", L"", L"  Report  "},
        {"no folder keeps a scope too", L"report path:D:\\x", L"", L"report path:D:\\x"},
        {"a folder is added first", L"Report", L"C:\\Docs", L"path:C:\\Docs Report"},
        {"a folder replaces the scope", L"report path:D:\\Old", L"C:\\Docs", L"path:C:\\Docs report"},
        {"the same folder changes nothing", L"report  path:C:\\Docs", L"C:\\Docs", L"report  path:C:\\Docs"},
        {"a long-path folder in plain form, quoted", L"report", L"\\\\?\\C:\\My Docs", L"path:\"C:\\My Docs\" report"},
        {"an empty text gets only the scope", L"", L"C:\\Docs", L"path:C:\\Docs"},
        {"after the content", L"content:budget", L"C:\\x", L"content:budget path:C:\\x"},
        {"alternatives and Chinese keywords stay", L"\x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863", L"C:\\x",
         L"path:C:\\x \x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::QueryWithScopePath(c.text, c.folder), c.expected) << c.name;
}

// One scope is dropped for the whole query, not one per alternative: in a path:C:\x | b path:D:\y
// the second path stays as a term of b.
TEST(QueryWithoutScopePath, DropsTheFolderScope) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"a name search", L"report path:C:\\Docs", L"report"},
        {"a content search", L"path:\"C:\\My Docs\" content:budget", L"content:budget"},
        {"no scope", L" report  ext:pdf", L" report  ext:pdf"},
        {"empty", L"", L""},
        {"alternatives and Chinese keywords stay", L"path:C:\\x \x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863",
         L"\x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863"},
        {"a second absolute path stays a path term", L"a path:C:\\x | b path:D:\\y", L"a | b path:\"*d:\\y*\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::QueryWithoutScopePath(c.text), c.expected) << c.name;
}

// Content words win over name words and keep their capitals, while names are folded and joined
// with single blanks across the alternatives. A query of switches and filters gives an empty text.
TEST(SearchNameText, NamesTheContentWordsElseTheNameWords) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* title;
    };
    const Case cases[] = {
        {"names", L"Quarterly  Report ext:pdf", L"quarterly report"},
        {"content over names", L"report content:Budget content:Plan", L"Budget Plan"},
        {"switches and filters only", L"ww: ext:pdf path:C:\\x", L""},
        {"every alternative's names", L"\x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863", L"\x62A5\x544A notes"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::SearchNameText(c.text), c.title) << c.name;
}

}  // namespace
