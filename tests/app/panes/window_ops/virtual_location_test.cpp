/*
 * Checks how ParseVirtualLocation tells a quorl: location from other text and splits the rest into
 * a kind and an argument. A table covers accepted and rejected texts with both outputs given, then
 * a second test passes null for one or both outputs. The prefix is matched with its case, and only
 * the first colon after it splits, so quorl:search:a:b\c%20 gives search and a:b\c%20 with nothing
 * decoded.
 */
#include "app/panes/window_ops/virtual_location.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseVirtualLocation, SplitsKindAndArgumentAtTheFirstColon) {
    struct Case {
        const char* name;
        const wchar_t* text;
        bool accepted;
        const wchar_t* kind;
        const wchar_t* argument;
    };
    // Both outputs start with text of their own, to show what is written, cleared or left alone.
    const wchar_t* const untouched = L"untouched";
    const Case cases[] = {
        {"search with a query", L"quorl:search:report 2024", true, L"search", L"report 2024"},
        {"bare prefix", L"quorl:", true, L"", L""},
        {"kind without argument clears the argument", L"quorl:recycle", true, L"recycle", L""},
        {"argument keeps the drive colon", L"quorl:changes:C:\\Data", true, L"changes", L"C:\\Data"},
        {"empty argument after the colon", L"quorl:tag:", true, L"tag", L""},
        {"empty kind", L"quorl::x", true, L"", L"x"},
        {"argument taken literally", L"quorl:search:a:b\\c%20", true, L"search", L"a:b\\c%20"},
        {"capital Q", L"Quorl:recent", false, untouched, untouched},
        {"bare word", L"quorl", false, untouched, untouched},
        {"folder path", L"C:\\quorl:search", false, untouched, untouched},
        {"empty text", L"", false, untouched, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row: a rejected text must leave both strings as they are, while an
        // accepted one without an argument must clear the second.
        std::wstring kind = untouched;
        std::wstring argument = untouched;
        EXPECT_EQ(quorl::ParseVirtualLocation(c.text, &kind, &argument), c.accepted);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(argument, c.argument);
    }
}

TEST(ParseVirtualLocation, WritesOnlyTheOutputsGiven) {
    std::wstring argument = L"old";
    EXPECT_TRUE(quorl::ParseVirtualLocation(L"quorl:tag:7", nullptr, &argument));
    EXPECT_EQ(argument, L"7");

    std::wstring kind = L"old";
    EXPECT_TRUE(quorl::ParseVirtualLocation(L"quorl:tag:7", &kind, nullptr));
    EXPECT_EQ(kind, L"tag");

    // Without outputs the call still answers whether the text has the prefix.
    EXPECT_TRUE(quorl::ParseVirtualLocation(L"quorl:tag:7", nullptr, nullptr));
    EXPECT_FALSE(quorl::ParseVirtualLocation(L"tag:7", nullptr, nullptr));
}

}  // namespace
