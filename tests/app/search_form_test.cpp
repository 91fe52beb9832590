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

}  // namespace
