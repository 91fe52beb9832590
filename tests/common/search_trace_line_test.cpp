/*
 * Checks how a search trace record becomes one line of comma-separated text and how that line
 * reaches a file. Formatting and appending are tested apart: the formatter supplies the closing CR
 * LF, and the append step is given finished lines and adds them unchanged.
 */
#include "common/search_trace_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

TEST(SearchTraceLine, WritesTheFieldsInOrderWithTheTextQuoted) {
    struct Case {
        const char* name;
        SearchTraceFields fields;
        std::string line;
    };
    // Only the last field is quoted, so a comma is harmless there and an inner quote is doubled:
    // say "hi" becomes "say ""hi""". Line breaks turn into blanks to keep one record on one line.
    // The surrogate literals are split because a hex escape would otherwise swallow the b that
    // follows it.
    const Case cases[] = {
        {"shutdown step, empty text",
         {123456789, 10000000, 4242, "filename_shutdown_message_loop_done", 0, L""},
         "123456789,10000000,4242,filename_shutdown_message_loop_done,0,\"\"\r\n"},
        {"quote doubled",
         {1, 2, 3, "filename_event", 7, L"say \"hi\""},
         "1,2,3,filename_event,7,\"say \"\"hi\"\"\"\r\n"},
        {"CR and LF each a blank",
         {1, 2, 3, "filename_event", 7, L"a\r\nb\nc\rd"},
         "1,2,3,filename_event,7,\"a  b c d\"\r\n"},
        {"only a quote", {1, 2, 3, "e", 0, L"\""}, "1,2,3,e,0,\"\"\"\"\r\n"},
        {"extreme numbers",
         {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
          std::numeric_limits<uint32_t>::max(), "e", std::numeric_limits<uint64_t>::max(), L""},
         "-9223372036854775808,9223372036854775807,4294967295,e,18446744073709551615,\"\"\r\n"},
        {"text in UTF-8",
         {1, 2, 3, "e", 0, L"C:\\\u4e2d\u6587\\\U0001F600.txt"},
         "1,2,3,e,0,\"C:\\\xE4\xB8\xAD\xE6\x96\x87\\\xF0\x9F\x98\x80.txt\"\r\n"},
        {"lone surrogates replaced",
         {1, 2, 3, "e", 0, L"a\xD800" L"b\xDC00"},
         "1,2,3,e,0,\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\"\r\n"},
        {"comma in the text stays", {1, 2, 3, "e", 0, L"a,b"}, "1,2,3,e,0,\"a,b\"\r\n"},
        {"event byte widened as it is", {1, 2, 3, "caf\xE9", 0, L""}, "1,2,3,caf\xC3\xA9,0,\"\"\r\n"},
        {"no event name", {1, 2, 3, nullptr, 5, L"x"}, "1,2,3,,5,\"x\"\r\n"},
    };
    for (const Case& row : cases) EXPECT_EQ(FormatSearchTraceLine(row.fields), row.line) << row.name;
}

TEST(SearchTraceLine, AppendsToTheFileAndNeverTruncatesIt) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"trace.txt");
    ASSERT_TRUE(test::WriteBytes(path, "earlier\r\n"));
    AppendSearchTraceLine(path, "one\r\n");
    AppendSearchTraceLine(path, "two\r\n");
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "earlier\r\none\r\ntwo\r\n");

    // The first append to a path that does not exist yet has to create the file.
    const std::wstring fresh = dir.Child(L"fresh.txt");
    AppendSearchTraceLine(fresh, "first\r\n");
    ASSERT_TRUE(test::ReadBytes(fresh, bytes));
    EXPECT_EQ(bytes, "first\r\n");
}

TEST(SearchTraceLine, AFileThatCannotBeOpenedGetsNothing) {
    test::TempDir dir;
    const std::wstring inside_missing = dir.Child(L"missing\\trace.txt");
    // The call gives the test no result to check, so the disk is examined instead: neither the
    // file nor its parent folder may appear.
    AppendSearchTraceLine(inside_missing, "line\r\n");
    EXPECT_FALSE(test::FileExists(inside_missing));
    EXPECT_FALSE(test::FileExists(dir.Child(L"missing"))) << "no folder is made for the trace";
}

}  // namespace
}  // namespace quorl
