#include "app/search_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Terms = std::vector<std::wstring>;

TEST(SplitSearchText, FindsTheContentTermsAsTheQueryParserReadsThem) {
    struct Case {
        const char* name;
        std::wstring text;
        Terms content;
        Terms excluded;
    };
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

TEST(RewriteSearchForKind, DropsWhatEachSuggestionLeavesOut) {
    struct Case {
        const char* name;
        std::wstring text;
        int32_t kind;
        std::wstring expected;
    };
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
