/*
 * Checks, mostly with tables of input and expected text, the filter that turns raw event log lines
 * into lines holding known members only. ParseEventLine takes a buffer of lines, writes the
 * accepted ones anew and adds the refused ones to a counter. A bad line is refused whole, while an
 * unsuitable member of a good line is left out uncounted. The integer and data helpers are also
 * tested alone and differ in strictness: one wants a valid object throughout, the other keeps what
 * came before the damage.
 */
#include "core/event_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorl::diag::JsonIntegerText;
using quorl::diag::ParseEventLine;
using quorl::diag::SanitizeEventData;

// ParseEventLine adds to rejected, so a caller that wants the count of one call must start it at
// 0.
std::string Filter(const std::string& bytes, uint64_t& rejected) {
    return ParseEventLine(bytes.data(), bytes.size(), rejected);
}

TEST(JsonIntegerText, KeepsOnlyWholeIntegersAsWritten) {
    struct Case {
        const char* name;
        const wchar_t* json;
        const char* expected;
    };
    // The number is returned as text: the twenty digits here are the largest unsigned 64-bit
    // value, and one digit more gives the fallback. The trailing comma in {"a":1,} spoils the
    // whole object, although the member itself is fine.
    const std::vector<Case> cases = {
        {"positive", LR"({"a":12})", "12"},
        {"negative keeps its sign", LR"({"a":-7})", "-7"},
        {"zero", LR"({"a":0})", "0"},
        {"spaces around", LR"({ "a" : 12 , "b":1})", "12"},
        {"twenty digits", LR"({"a":18446744073709551615})", "18446744073709551615"},
        {"twenty-one digits", LR"({"a":184467440737095516150})", "default"},
        {"string of digits", LR"({"a":"12"})", "default"},
        {"fraction", LR"({"a":1.5})", "default"},
        {"exponent", LR"({"a":1e3})", "default"},
        {"hexadecimal", LR"({"a":0x10})", "default"},
        {"null", LR"({"a":null})", "default"},
        {"missing", LR"({"b":1})", "default"},
        {"nested member is not top-level", LR"({"b":{"a":1}})", "default"},
        {"malformed object", LR"({"a":1,})", "default"},
        {"text after the object", LR"({"a":1} x)", "default"},
        {"first of two members with the key", LR"({"a":1,"a":2})", "1"},
        {"not an object", LR"([1])", "default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonIntegerText(c.json, L"a", "default"), c.expected) << c.name;
    }
}

TEST(SanitizeEventData, KeepsSafeKeysWithIntegerAndBooleanValues) {
    const std::wstring key48(48, L'k');
    const std::wstring key49(49, L'k');
    struct Case {
        const char* name;
        std::wstring object;
        std::string expected;
    };
    // In {"a":1,"b" 2,"c":3} the scan ends at the missing colon, so a is kept and c is lost though
    // well formed. A dropped value is instead skipped to its true end: in
    // {"o":{"x":1,"y":2},"z":9} the inner comma must not make y a member of its own.
    const std::vector<Case> cases = {
        {"empty", L"{}", "{}"},
        {"integers and booleans", LR"({"a":1,"b":-2,"c":true,"d":false})", R"({"a":1,"b":-2,"c":true,"d":false})"},
        {"string, fraction, null, object, array dropped",
         LR"({"s":"C:\\Users\\me","f":1.5,"n":null,"o":{"x":1},"r":[1,2],"k":3})", R"({"k":3})"},
        {"21 digits dropped", LR"({"big":123456789012345678901,"ok":5})", R"({"ok":5})"},
        {"48-unit key kept, 49 dropped", L"{\"" + key48 + L"\":1,\"" + key49 + L"\":2}",
         "{\"" + std::string(48, 'k') + "\":1}"},
        {"unsafe keys dropped", LR"({"a b":1,"a\\b":2,"é":3,"":4,"ok.key:1+x-y_z":5})", R"({"ok.key:1+x-y_z":5})"},
        {"escaped key decoded", LR"({"\u0061b":1})", R"({"ab":1})"},
        {"white space around values", L"{ \"a\" :\t7 \r\n, \"b\" : true }", R"({"a":7,"b":true})"},
        {"bad escape in a key ends the scan", LR"({"a":1,"b\q":2,"c":3})", R"({"a":1})"},
        {"raw control character in a key ends the scan", L"{\"a\":1,\"b\x01\":2,\"c\":3}", R"({"a":1})"},
        {"missing colon ends the scan", LR"({"a":1,"b" 2,"c":3})", R"({"a":1})"},
        {"comma inside a nested value is skipped", LR"({"o":{"x":1,"y":2},"z":9})", R"({"z":9})"},
        {"comma inside a string is skipped", LR"({"s":"a,b}","z":9})", R"({"z":9})"},
        {"empty value dropped", LR"({"a":,"b":2})", R"({"b":2})"},
        {"truncated text keeps what came before", LR"({"a":1,"b":2)", R"({"a":1,"b":2})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SanitizeEventData(c.object), c.expected) << c.name;
    }
}

TEST(ParseEventLine, CopiesKnownMembersInTheirOrder) {
    // The input starts with schema and the expected output with event, so copying in input order
    // would fail. The hresult 2147500037 exceeds a signed 32-bit integer and must still come out
    // digit for digit.
    const std::string line =
        R"({"schema":1,"utc":"2026-01-02T03:04:05.678Z","tick_ms":123,"session":133000000000000000,"pid":42,)"
        R"("tid":7,"seq":3,"component":"app","version":"1.0.56","build":"20261016T005022Z-C715C169",)"
        R"("event":"preview_handler_failure","severity":2,"evidence":"first","occurrences":4,)"
        R"("data":{"hresult":2147500037,"path":"C:\\secret\\file.txt","ok":true},"extra":"dropped"})";
    uint64_t rejected = 0;
    EXPECT_EQ(Filter(line + "\n", rejected),
              R"({"event":"preview_handler_failure","utc":"2026-01-02T03:04:05.678Z","component":"app",)"
              R"("version":"1.0.56","build":"20261016T005022Z-C715C169","evidence":"first","schema":1,)"
              R"("tick_ms":123,"session":133000000000000000,"pid":42,"tid":7,"seq":3,"occurrences":4,)"
              R"("severity":2,"data":{"hresult":2147500037,"ok":true}})"
              "\n");
    // The dropped path and extra do not count: the counter is for lines, not members.
    EXPECT_EQ(rejected, 0u);
}

TEST(ParseEventLine, RejectsAndKeepsLinesAsTheFilterRulesSay) {
    const std::string name80(80, 'e');
    const std::string name81(81, 'e');
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
        uint64_t rejected;
    };
    // In the last case junk and {broken give a count of 2, the empty line adds nothing and both
    // good events come through. A line holding just a carriage return is counted, unlike an empty
    // one. Accepted lines end with a data member, which is {} when the input has none or one that
    // is not an object.
    const std::vector<Case> cases = {
        {"empty lines neither copied nor counted", "\n\n\n", "", 0},
        {"minimal event", R"({"event":"a"})", "{\"event\":\"a\",\"data\":{}}\n", 0},
        {"last line needs no line feed", "{\"event\":\"a\"}\n{\"event\":\"b\"}",
         "{\"event\":\"a\",\"data\":{}}\n{\"event\":\"b\",\"data\":{}}\n", 0},
        {"carriage return before the line feed", "{\"event\":\"a\"}\r\n", "{\"event\":\"a\",\"data\":{}}\n", 0},
        {"leading white space", " \t{\"event\":\"a\"}", "{\"event\":\"a\",\"data\":{}}\n", 0},
        {"event name of 80 characters", "{\"event\":\"" + name80 + "\"}",
         "{\"event\":\"" + name80 + "\",\"data\":{}}\n", 0},
        {"event name of 81 characters", "{\"event\":\"" + name81 + "\"}", "", 1},
        {"event name with a space", R"({"event":"a b"})", "", 1},
        {"event missing", R"({"utc":"x"})", "", 1},
        {"event not a string", R"({"event":5})", "", 1},
        {"text after the closing brace", R"({"event":"a"} x)", "", 1},
        {"two objects on one line", R"({"event":"a"}{"event":"b"})", "", 1},
        {"not an object", R"(["event","a"])", "", 1},
        {"malformed object", R"({"event":"a",})", "", 1},
        {"invalid UTF-8", "{\"event\":\"a\",\"x\":\"\xC3\x28\"}", "", 1},
        {"hexadecimal number makes it malformed", R"({"event":"a","pid":0x10})", "", 1},
        {"only a carriage return is a rejected line", "\r\n", "", 1},
        {"component with a backslash left out", R"({"event":"a","component":"C:\\x","pid":1})",
         "{\"event\":\"a\",\"pid\":1,\"data\":{}}\n", 0},
        {"component with a space left out", R"({"event":"a","component":"my app","utc":"t"})",
         "{\"event\":\"a\",\"utc\":\"t\",\"data\":{}}\n", 0},
        {"string value of 81 characters left out", "{\"event\":\"a\",\"level\":\"" + name81 + "\"}",
         "{\"event\":\"a\",\"data\":{}}\n", 0},
        {"integer member as a string left out", R"({"event":"a","pid":"12","tid":-3})",
         "{\"event\":\"a\",\"tid\":-3,\"data\":{}}\n", 0},
        {"data that is not an object", R"({"event":"a","data":[1,2]})", "{\"event\":\"a\",\"data\":{}}\n", 0},
        {"data values filtered", R"({"event":"a","data":{"s":"x","f":1.5,"n":null,"o":{},"i":-4}})",
         "{\"event\":\"a\",\"data\":{\"i\":-4}}\n", 0},
        {"good and bad lines mixed", "junk\n{\"event\":\"a\"}\n{broken\n\n{\"event\":\"b\"}\n",
         "{\"event\":\"a\",\"data\":{}}\n{\"event\":\"b\",\"data\":{}}\n", 2},
    };
    for (const Case& c : cases) {
        uint64_t rejected = 0;
        EXPECT_EQ(Filter(c.input, rejected), c.expected) << c.name;
        EXPECT_EQ(rejected, c.rejected) << c.name;
    }
}

TEST(ParseEventLine, LineLengthLimitIsInclusive) {
    // A valid event padded with a string member to an exact byte length.
    const auto line_of = [](size_t length) {
        const std::string head = R"({"event":"a","pad":")";
        const std::string tail = "\"}";
        // Head and tail take 20 and 2 bytes, so a length of 32768 gets 32746 filler characters. A
        // length below 22 would wrap around, as size_t is unsigned.
        return head + std::string(length - head.size() - tail.size(), 'p') + tail;
    };
    const std::string at_limit = line_of(quorl::diag::kMaxEventLineBytes);
    const std::string over_limit = line_of(quorl::diag::kMaxEventLineBytes + 1);
    // The literal sizes pin the limit itself, so changing the constant fails here even if the
    // filter follows it.
    ASSERT_EQ(at_limit.size(), 32768u);
    ASSERT_EQ(over_limit.size(), 32769u);

    uint64_t rejected = 0;
    // The line that is one byte too long stands between two that fit, so refusing it must not lose
    // its neighbours. Line feeds do not count towards the length.
    EXPECT_EQ(Filter(at_limit + "\n" + over_limit + "\n" + at_limit, rejected),
              "{\"event\":\"a\",\"data\":{}}\n{\"event\":\"a\",\"data\":{}}\n");
    EXPECT_EQ(rejected, 1u);
}

TEST(ParseEventLine, AddsToTheCounterItIsGiven) {
    uint64_t rejected = 5;
    // Two refused lines take the counter from 5 to 7, so one counter can run over several buffers.
    Filter("x\ny\n", rejected);
    EXPECT_EQ(rejected, 7u);
}

TEST(DiagnosticsUtf8ToWide, StrictWithAnOptionalByteOrderMark) {
    // The literal is split because a hexadecimal escape takes in the hex digits that follow it,
    // and a and b are such digits.
    EXPECT_EQ(quorl::diag::Utf8ToWide("\xEF\xBB\xBF" "ab"), L"ab");
    EXPECT_EQ(quorl::diag::Utf8ToWide("\xE4\xB8\xAD"), L"\u4E2D");
    // One bad byte empties the whole result; the valid a before it is not kept.
    EXPECT_EQ(quorl::diag::Utf8ToWide("a\xFF"), L"");
    // Decoded loosely, these two bytes would give 0x2F, a slash, which UTF-8 allows only as a
    // single byte.
    EXPECT_EQ(quorl::diag::Utf8ToWide("\xC0\xAF"), L"") << "overlong encoding";
    EXPECT_EQ(quorl::diag::Utf8ToWide("\xED\xA0\x80"), L"") << "encoded surrogate";
    // Only one mark is skipped; a second one is text.
    EXPECT_EQ(quorl::diag::Utf8ToWide("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), L"\uFEFF" L"a");
}

}  // namespace
