/*
 * Feeds small texts to the JSON functions and compares the result and, where a reader reports it,
 * the position where it stopped. The strict readers move a JsonCursor, the member getters look a
 * key up in an object's text and fall back to a default, the raw readers only find where a value
 * ends, and the writer is checked by reading its output back. The last tests run damaged and
 * randomly changed texts through the readers. GuardedText puts a text against an inaccessible page
 * there and in several raw tests, so reading past its end crashes the run.
 */
#include "common/json.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using quorl::JsonCursor;

// Marks table rows whose end position is not checked; no real position in these texts can equal
// it.
constexpr size_t kNone = static_cast<size_t>(-1);

std::wstring Unit(unsigned code) { return std::wstring(1, static_cast<wchar_t>(code)); }

std::wstring Repeat(std::wstring_view part, size_t count) {
    std::wstring out;
    for (size_t i = 0; i < count; ++i) out += part;
    return out;
}

// Holds texts so that their last unit ends a committed page and the next page is inaccessible:
// a reader that looks one unit past the end of its view faults at once instead of reading
// whatever happens to follow in memory.
class GuardedText {
public:
    // Rounds the wanted size up to whole pages and adds one page behind them. For 64 units that is
    // 65 * 2 = 130 bytes; with 4096-byte pages it becomes one usable page of 2048 units and one
    // inaccessible page. If either system call fails, guarded_ stays false, and tests check Ready
    // before they place a text.
    explicit GuardedText(size_t max_units) {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        const size_t wanted = (max_units + 1) * sizeof(wchar_t);
        usable_ = (wanted + page_ - 1) / page_ * page_;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, usable_ + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        guarded_ = base_ != nullptr && VirtualProtect(base_ + usable_, page_, PAGE_NOACCESS, &old);
    }
    ~GuardedText() {
        // Releasing with MEM_RELEASE takes size 0 and gives back the whole reservation, the
        // inaccessible page included.
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    // The object owns the pages, so a copy would release them a second time.
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    bool Ready() const { return guarded_; }
    size_t Capacity() const { return usable_ / sizeof(wchar_t); }

    // Copies the text to the end of the usable pages and returns the view of the copy.
    std::wstring_view Place(std::wstring_view text) {
        // The text is aligned to the end, not the start, so that the unit after its last one lies
        // on the inaccessible page. The text may hold at most Capacity() units. Each call writes
        // over the same tail, so a view from an earlier call may no longer show its own text. An
        // empty text gives a view whose start is already the inaccessible page.
        wchar_t* end = reinterpret_cast<wchar_t*>(base_ + usable_);
        wchar_t* start = end - text.size();
        std::copy(text.begin(), text.end(), start);
        return std::wstring_view(start, text.size());
    }

private:
    size_t page_ = 4096;
    size_t usable_ = 0;
    char* base_ = nullptr;
    bool guarded_ = false;
};

// Compares addresses, not contents, so it shows that a reader returned a view into the given text
// and not into a copy. A view ending exactly at the text's end counts as inside.
bool ViewInside(std::wstring_view part, std::wstring_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// --- Strict readers -----------------------------------------------------------------------------

TEST(JsonExpect, SkipsOnlyTheFourBlanks) {
    struct Case {
        const char* name;
        std::wstring text;
        wchar_t unit;
        bool ok;
        uint64_t position;
    };
    // Blanks are passed even when the unit then fails to match: "  x:" leaves the cursor at 2, on
    // the x. On success the cursor goes past the unit, so four blanks and a colon end at 5.
    const Case cases[] = {
        {"blanks before", L" \t\r\n:", L':', true, 5},
        {"unit first", L":x", L':', true, 1},
        {"other unit", L"  x:", L':', false, 2},
        {"end after blanks", L"   ", L':', false, 3},
        {"empty", L"", L':', false, 0},
        {"form feed is no blank", L"\f:", L':', false, 0},
        {"no-break space is no blank", L"\u00a0:", L':', false, 0},
    };
    for (const Case& c : cases) {
        JsonCursor cursor(c.text);
        EXPECT_EQ(quorl::JsonExpect(cursor, c.unit), c.ok) << c.name;
        EXPECT_EQ(cursor.position, c.position) << c.name;
    }
}

TEST(JsonReadString, DecodesAndValidatesTokens) {
    struct Case {
        const char* name;
        std::wstring text;
        bool ok;
        std::wstring decoded;
        uint64_t end;  // checked on success, and for a missing quote
    };
    // Positions count source units, not decoded ones: an e acute and a pair as escapes take 1 + 3
    // * 6 + 1 = 20 units and decode to three. A surrogate pair may mix a raw half with an escaped
    // one, while a half without its partner fails the token. When the opening quote is missing,
    // the cursor stops where the quote should have been, after the blanks.
    const Case cases[] = {
        {"plain", L"\"abc\" x", true, L"abc", 5},
        {"blanks before", L" \r\n\t\"a\"", true, L"a", 7},
        {"empty", L"\"\"", true, L"", 2},
        {"simple escapes", LR"("\"\\\/\b\f\n\r\t")", true, L"\"\\/\b\f\n\r\t", 18},
        {"e acute and a pair as escapes", LR"("\u00e9\ud83d\ude00")", true, L"\u00e9\U0001F600", 20},
        {"upper-case hex digits", LR"("\u00C9\uD83D\uDE00")", true, L"\u00c9\U0001F600", 20},
        {"raw pair", L"\"\U0001F600\"", true, L"\U0001F600", 4},
        {"raw high, escaped low", L"\"" + Unit(0xD83D) + LR"(\ude00")", true, L"\U0001F600", 9},
        {"raw CJK", L"\"\u4e2d\u6587\"", true, L"\u4e2d\u6587", 4},
        {"escaped NUL", LR"("a\u0000b")", true, std::wstring(L"a\0b", 3), 10},
        {"no quote", L"abc", false, L"", 0},
        {"no quote after blanks", L"  abc", false, L"", 2},
        {"empty text", L"", false, L"", 0},
        {"unterminated", L"\"abc", false, L"", kNone},
        {"backslash at the end", L"\"abc\\", false, L"", kNone},
        {"escaped closing quote", L"\"abc\\\"", false, L"", kNone},
        {"unknown escape", LR"("\x41")", false, L"", kNone},
        {"upper-case U escape", LR"("\U0041")", false, L"", kNone},
        {"apostrophe escape", LR"("\'")", false, L"", kNone},
        {"three hex digits", LR"("\u123")", false, L"", kNone},
        {"hex digits cut by the end", LR"("\u12)", false, L"", kNone},
        {"non-hex digit", LR"("\u12G4")", false, L"", kNone},
        {"raw tab", L"\"a\tb\"", false, L"", kNone},
        {"raw line feed", L"\"a\nb\"", false, L"", kNone},
        {"raw 0x01", L"\"a" + Unit(1) + L"b\"", false, L"", kNone},
        {"raw NUL", L"\"a" + Unit(0) + L"b\"", false, L"", kNone},
        {"lone high escape", LR"("\ud800")", false, L"", kNone},
        {"lone low escape", LR"("\udc00")", false, L"", kNone},
        {"high before a letter", LR"("\ud800x")", false, L"", kNone},
        {"pair in wrong order", LR"("\ude00\ud83d")", false, L"", kNone},
        {"two highs and a low", LR"("\ud83d\ud83d\ude00")", false, L"", kNone},
        {"raw lone high", L"\"" + Unit(0xD800) + L"\"", false, L"", kNone},
        {"raw lone low at the end", L"\"a" + Unit(0xDFFF) + L"\"", false, L"", kNone},
    };
    for (const Case& c : cases) {
        JsonCursor cursor(c.text);
        // Starts with other text to show that the reader clears the output on failure and replaces
        // it, not appends, on success.
        std::wstring out = L"stale";
        EXPECT_EQ(quorl::JsonReadString(cursor, &out), c.ok) << c.name;
        EXPECT_EQ(out, c.decoded) << c.name;
        if (c.end != kNone) {
            EXPECT_EQ(cursor.position, c.end) << c.name;
        }
    }
}

// Passing no output makes the reader skip a token. Unpaired surrogates are then accepted, while
// raw control units, unknown escapes and a missing closing quote still fail.
TEST(JsonReadString, WithoutOutputSkipsOnlyTheSurrogateCheck) {
    struct Case {
        const char* name;
        std::wstring text;
        bool ok;
    };
    const Case cases[] = {
        {"lone high escape", LR"("\ud800")", true},
        {"lone low escape", LR"("\udc00" )", true},
        {"raw lone high", L"\"" + Unit(0xD800) + L"\"", true},
        {"raw tab", L"\"a\tb\"", false},
        {"bad escape", LR"("\q")", false},
        {"unterminated", L"\"a", false},
    };
    for (const Case& c : cases) {
        JsonCursor cursor(c.text);
        EXPECT_EQ(quorl::JsonReadString(cursor, nullptr), c.ok) << c.name;
        if (c.ok) {
            // Accepted rows start with the quote and hold no escaped one, so the next quote found
            // from index 1 is the closing one.
            EXPECT_EQ(cursor.position, c.text.find(L'"', 1) + 1) << c.name;
        }
    }
}

TEST(JsonSkipValue, PassesExactlyOneValue) {
    struct Case {
        const char* name;
        std::wstring text;
        bool allow_hex;
        bool ok;
        uint64_t end;  // checked on success
    };
    // The reader checks one value and stops right behind it, and whatever follows is for the
    // caller to judge: trueX ends at 4 and 01 ends at 1. Inside an object or array such a rest is
    // no comma or closer, so the container fails. Without allow_hex, 0x1F is just the number 0
    // followed by x and ends at 1.
    const Case cases[] = {
        {"string", LR"("a\"b" x)", false, true, 6},
        {"string with a lone surrogate escape", LR"("\ud800")", false, true, 8},
        {"string with a raw tab", L"\"a\tb\"", false, false, 0},
        {"blanks before", L" \n\t\r5 ", false, true, 5},
        {"true", L"true", false, true, 4},
        {"true followed by letters", L"trueX", false, true, 4},
        {"false", L"false", false, true, 5},
        {"null followed by a letter", L"nullx", false, true, 4},
        {"cut literal", L"tru", false, false, 0},
        {"cut null", L"nul", false, false, 0},
        {"lone t", L"t", false, false, 0},
        {"capitalised literal", L"True", false, false, 0},
        {"zero", L"0", false, true, 1},
        {"negative zero", L"-0", false, true, 2},
        {"leading zero leaves the digit", L"01", false, true, 1},
        {"integer", L"1234,", false, true, 4},
        {"negative integer", L"-42]", false, true, 3},
        {"bare minus", L"-", false, false, 0},
        {"minus and letter", L"-a", false, false, 0},
        {"plus sign", L"+1", false, false, 0},
        {"fraction", L"1.5", false, true, 3},
        {"fraction without digits", L"1.", false, false, 0},
        {"fraction without integer", L".5", false, false, 0},
        {"exponent after dot", L"1.e3", false, false, 0},
        {"exponent", L"1E-2", false, true, 4},
        {"exponent with plus", L"1e+5}", false, true, 4},
        {"exponent without digits", L"1e", false, false, 0},
        {"exponent sign without digits", L"1e+", false, false, 0},
        {"full number then a letter", L"-12.5e30x", false, true, 8},
        {"hex allowed", L"0x1F", true, true, 4},
        {"hex upper X", L"0X1f,", true, true, 4},
        {"hex not allowed leaves x", L"0x1F", false, true, 1},
        {"hex without digits", L"0x", true, false, 0},
        {"hex with a bad digit", L"0xg", true, false, 0},
        {"negative hex", L"-0x1f", true, true, 5},
        {"hex ends the number", L"0x1F.5", true, true, 4},
        {"x after another digit", L"1x2", true, true, 1},
        {"empty object", L"{}", false, true, 2},
        {"empty object with blanks", L"{ \n }", false, true, 5},
        {"empty array with blanks", L"[ ]", false, true, 3},
        {"nested containers", LR"({"a":1,"b":[true,null,{},[]],"c":{"d":"e"}} )", false, true, 43},
        {"what follows is left", LR"({"a":1}})", false, true, 7},
        {"trailing comma in array", L"[1,]", false, false, 0},
        {"trailing comma in object", LR"({"a":1,})", false, false, 0},
        {"leading comma in array", L"[,1]", false, false, 0},
        {"comma alone in object", L"{,}", false, false, 0},
        {"missing comma", L"[1 2]", false, false, 0},
        {"missing colon", LR"({"a" 1})", false, false, 0},
        {"unquoted key", L"{a:1}", false, false, 0},
        {"number as key", L"{1:1}", false, false, 0},
        {"closer mismatch", L"[1}", false, false, 0},
        {"open array", L"[", false, false, 0},
        {"open object after colon", LR"({"a":)", false, false, 0},
        {"open object after value", LR"({"a":1)", false, false, 0},
        {"open array after value", L"[1,2", false, false, 0},
        {"closer alone", L"]", false, false, 0},
        {"empty", L"", false, false, 0},
        {"blanks only", L"   ", false, false, 0},
    };
    for (const Case& c : cases) {
        JsonCursor cursor(c.text, c.allow_hex);
        EXPECT_EQ(quorl::JsonSkipValue(cursor, 0), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(cursor.position, c.end) << c.name;
        }
    }
}

// The second argument is the depth the value starts at, and the limit itself is still allowed. One
// level deeper the reader fails before it consumes a unit, so the position stays 0.
TEST(JsonSkipValue, DepthAboveTheLimitFailsAtOnce) {
    JsonCursor at_limit(std::wstring_view(L"1"));
    EXPECT_TRUE(quorl::JsonSkipValue(at_limit, quorl::kJsonMaxDepth));
    JsonCursor above(std::wstring_view(L"1"));
    EXPECT_FALSE(quorl::JsonSkipValue(above, quorl::kJsonMaxDepth + 1));
    EXPECT_EQ(above.position, 0u);
}

TEST(JsonFindMember, FindsTheFirstTopLevelMemberOfAValidObject) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring key;
        std::wstring marker;  // the value starts at the first occurrence; empty means -1
    };
    // An unpaired surrogate in a key makes the whole lookup fail, even for the well-formed key a
    // after it. The same kind of unit in a value does not.
    const std::wstring lone_high_key = L"{\"" + Unit(0xD800) + L"\":1,\"a\":2}";
    const Case cases[] = {
        {"first of two duplicates", LR"({"a":1,"a":2})", L"a", L"1"},
        {"blanks around the object", L" \r\n{ \"a\" :\t7 }\t\n ", L"a", L"7"},
        {"later member", LR"({"b":[1,{"a":0}],"a":"x"})", L"a", L"\"x\""},
        {"object value", LR"({"b":{"a":1}})", L"b", LR"({"a")"},
        {"nested member is not top-level", LR"({"b":{"a":1}})", L"a", L""},
        {"escaped key", LR"({"\u0061":5})", L"a", L"5"},
        {"key with a supplementary character", LR"({"\ud83d\ude00":5})", L"\U0001F600", L"5"},
        {"empty key", LR"({"":5})", L"", L"5"},
        {"keys compare exactly", LR"({"ab":1,"A":2})", L"a", L""},
        {"hex value", LR"({"a":0x1F})", L"a", L"0x1F"},
        {"value with a lone surrogate escape", LR"({"a":"\ud800"})", L"a", LR"("\ud800")"},
        {"empty object", L"{}", L"a", L""},
        {"empty object with blanks", L"{ \n}", L"a", L""},
        {"junk after the object", LR"({"a":1} x)", L"a", L""},
        {"second object after", LR"({"a":1}{})", L"a", L""},
        {"comma after the object", LR"({"a":1},)", L"a", L""},
        {"trailing comma", LR"({"a":1,})", L"a", L""},
        {"trailing comma in a nested array", LR"({"a":1,"b":[1,2,]})", L"a", L""},
        {"later member malformed", LR"({"a":1,"b":01})", L"a", L""},
        {"misspelt literal later", LR"({"a":1,"b":tru})", L"a", L""},
        {"lone surrogate in a key", lone_high_key, L"a", L""},
        {"lone surrogate escape in a key", LR"({"\udc00":1,"a":2})", L"a", L""},
        {"missing colon", LR"({"a" 1})", L"a", L""},
        {"unquoted key", L"{a:1}", L"a", L""},
        {"array at the top", LR"([{"a":1}])", L"a", L""},
        {"string at the top", LR"("a")", L"a", L""},
        {"empty text", L"", L"a", L""},
    };
    for (const Case& c : cases) {
        // The expected index is the first place where the marker occurs: in {"a":1,"a":2} the
        // marker 1 sits at index 5. A new row needs a marker that does not occur earlier in its
        // text.
        const int64_t expected = c.marker.empty() ? -1 : static_cast<int64_t>(c.text.find(c.marker));
        EXPECT_EQ(quorl::JsonFindMemberIn(c.text, c.key), expected) << c.name;
    }
}

TEST(JsonFindMember, StartsAtTheCursorAndUsesItsHexFlag) {
    const std::wstring text = LR"(xx {"a":0x10,"b":2})";
    JsonCursor strict(text.data(), text.size(), false);
    // The object begins after xx, so a cursor at 2 passes the blank and reads it, while one at 0
    // stops on the x. The strict cursor fails even for b, whose value is a plain 2, because the
    // hexadecimal member before it makes the object invalid.
    strict.position = 2;
    EXPECT_EQ(quorl::JsonFindMember(strict, L"b"), -1);
    JsonCursor lenient(text.data(), text.size(), true);
    lenient.position = 2;
    EXPECT_EQ(quorl::JsonFindMember(lenient, L"b"), static_cast<int64_t>(text.find(L'2')));
    JsonCursor from_start(text, true);
    EXPECT_EQ(quorl::JsonFindMember(from_start, L"b"), -1);
}

TEST(JsonIsObjectText, AcceptsOneObjectWithBlanksAround) {
    struct Case {
        const char* name;
        std::wstring text;
        bool allow_hex;
        bool expected;
    };
    // A key with an unpaired surrogate passes here, because keys are only skipped, while
    // JsonFindMember has to decode them and returns -1 for the same kind of text. So a text can be
    // a whole object and still yield no member.
    const Case cases[] = {
        {"empty object", L"{}", false, true},
        {"blanks around", L" \r\n\t{ } \n", false, true},
        {"members", LR"({"a":[1,{"b":null}],"c":"d"})", false, true},
        {"hex with the flag", LR"({"a":0x1})", true, true},
        {"hex without the flag", LR"({"a":0x1})", false, false},
        {"lone surrogate key is only skipped", LR"({"\ud800":1})", false, true},
        {"array", L"[]", false, false},
        {"junk after", L"{} x", false, false},
        {"unterminated", LR"({"a":1)", false, false},
        {"empty", L"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonIsObjectText(c.text, c.allow_hex), c.expected) << c.name;
        JsonCursor cursor(c.text, c.allow_hex);
        EXPECT_EQ(cursor.IsWholeObject(), c.expected) << c.name;
    }
}

TEST(JsonIsObjectText, CursorChecksFromItsPosition) {
    const std::wstring text = LR"([1] {"a":1} )";
    JsonCursor cursor(text);
    EXPECT_FALSE(cursor.IsWholeObject());
    JsonCursor later(text);
    // From 0 the cursor meets the array and fails. From 3 it passes the blank, the object and the
    // blank behind it, which leaves it at the end of the text.
    later.position = 3;
    EXPECT_TRUE(later.IsWholeObject());
    EXPECT_EQ(later.position, text.size());
}

// A member value is skipped at depth 1, so a scalar inside 63 containers sits at the limit of 64
// and one inside 64 containers lies beyond it.
TEST(JsonDepth, MemberValuesNestedInSixtyFourContainersFail) {
    struct Case {
        const char* name;
        bool objects;
        size_t levels;
        bool found;
    };
    const Case cases[] = {
        {"63 arrays", false, 63, true},
        {"64 arrays", false, 64, false},
        {"63 objects", true, 63, true},
        {"64 objects", true, 64, false},
    };
    for (const Case& c : cases) {
        const std::wstring value = c.objects
                                       ? Repeat(LR"({"n":)", c.levels) + L"1" + Repeat(L"}", c.levels)
                                       : Repeat(L"[", c.levels) + L"1" + Repeat(L"]", c.levels);
        // The opening {"a": is five units long, so the value starts at index 5. The member z comes
        // after the nested value to show that too much depth in one member hides the others as
        // well.
        const std::wstring text = LR"({"a":)" + value + LR"(,"z":3})";
        EXPECT_EQ(quorl::JsonFindMemberIn(text, L"a"), c.found ? 5 : -1) << c.name;
        EXPECT_EQ(quorl::JsonGetInt(text, L"z", -1), c.found ? 3 : -1) << c.name;
        EXPECT_EQ(quorl::JsonIsObjectText(text, false), c.found) << c.name;
        // Cut out, the value starts again at depth 0 and gains one level.
        EXPECT_EQ(quorl::JsonFindBracketed(text, L"a", c.objects ? L'{' : L'['), c.found ? value : L"") << c.name;
    }
}

// --- Member getters -------------------------------------------------------------------------------

TEST(JsonGetBool, ReadsTheLiteralsOnly) {
    struct Case {
        const char* name;
        std::wstring text;
        bool default_value;
        bool expected;
    };
    // For null, a number and a string, the default is the opposite of what a loose reading would
    // give: null has default true, and 1 and the string "true" have default false. So a getter
    // that converted other types would fail these rows.
    const Case cases[] = {
        {"true", LR"({"a":true})", false, true},
        {"false", LR"({"a" : false})", true, false},
        {"null", LR"({"a":null})", true, true},
        {"number", LR"({"a":1})", false, false},
        {"string", LR"({"a":"true"})", false, false},
        {"missing", LR"({"b":true})", true, true},
        {"malformed object", LR"({"a":true} x)", false, false},
        {"first duplicate wins", LR"({"a":false,"a":true})", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonGetBool(c.text, L"a", c.default_value), c.expected) << c.name;
    }
}

TEST(JsonGetInt, ReadsTheLeadingDecimalDigits) {
    struct Case {
        const char* name;
        std::wstring text;
        int32_t expected;
    };
    // No row's value reads as this number, so getting it back means the default was used.
    constexpr int32_t kDefault = -7;
    // Only the low 32 bits are kept: 4294967297 is 2^32 + 1 and gives 1, and 2147483648 gives the
    // smallest value. Reading stops at the first unit that is no digit, so 12.7 gives 12, 1e3
    // gives 1 and 0x10 gives 0. The lookup has to accept hexadecimal numbers for this, since
    // otherwise the last of these would give the default.
    const Case cases[] = {
        {"positive", LR"({"a":42})", 42},
        {"negative", LR"({"a":-42})", -42},
        {"zero", LR"({"a":0})", 0},
        {"negative zero", LR"({"a":-0})", 0},
        {"wraps past 2^32", LR"({"a":4294967297})", 1},
        {"2^32 - 1 wraps to -1", LR"({"a":4294967295})", -1},
        {"largest", LR"({"a":2147483647})", std::numeric_limits<int32_t>::max()},
        {"smallest", LR"({"a":-2147483648})", std::numeric_limits<int32_t>::min()},
        {"one past the largest wraps", LR"({"a":2147483648})", std::numeric_limits<int32_t>::min()},
        {"fraction is cut", LR"({"a":12.7})", 12},
        {"exponent is ignored", LR"({"a":1e3})", 1},
        {"hex reads its zero", LR"({"a":0x10})", 0},
        {"hex member accepted", LR"({"a":0x1F,"b":1})", 0},
        {"string holding a digit", LR"({"a":"5"})", kDefault},
        {"true", LR"({"a":true})", kDefault},
        {"null", LR"({"a":null})", kDefault},
        {"array", LR"({"a":[5]})", kDefault},
        {"missing", LR"({"b":5})", kDefault},
        {"malformed object", LR"({"a":5,})", kDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonGetInt(c.text, L"a", kDefault), c.expected) << c.name;
    }
}

TEST(JsonGetUint64, ReadsSixtyFourBitsAndSaturates) {
    struct Case {
        const char* name;
        std::wstring text;
        uint64_t expected;
    };
    constexpr uint64_t kDefault = 7;
    constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
    // Unlike JsonGetInt, a value that does not fit becomes the largest one and does not wrap:
    // 18446744073709551616 is 2^64 and gives 2^64 - 1. A negative number gives 0, not the default,
    // while a lone minus is malformed and gives the default 7.
    const Case cases[] = {
        {"small", LR"({"a":42})", 42},
        {"past 2^31", LR"({"a":2147483648})", 2147483648ull},
        {"past 2^32", LR"({"a":4294967297})", 4294967297ull},
        {"largest", LR"({"a":18446744073709551615})", kLargest},
        {"one past the largest saturates", LR"({"a":18446744073709551616})", kLargest},
        {"many digits saturate", LR"({"a":999999999999999999999999999})", kLargest},
        {"negative gives zero", LR"({"a":-5})", 0},
        {"fraction is cut", LR"({"a":12.7})", 12},
        {"lone minus", LR"({"a":-})", kDefault},
        {"string holding digits", LR"({"a":"5"})", kDefault},
        {"missing", LR"({"b":5})", kDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonGetUint64(c.text, L"a", kDefault), c.expected) << c.name;
    }
}

TEST(JsonGetString, DecodesStringValues) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring expected;
    };
    const std::wstring kDefault = L"fallback";
    // An empty string is a value of its own and must not be confused with the default. An unpaired
    // surrogate is passed through here, although JsonReadString with an output rejects it.
    const Case cases[] = {
        {"plain", LR"({"a":"x"})", L"x"},
        {"empty string is not the default", LR"({"a":""})", L""},
        {"escapes", LR"({"a":"tab\there \"q\" \\ \/"})", L"tab\there \"q\" \\ /"},
        {"e acute and a pair", LR"({"a":"\u00e9\ud83d\ude00"})", L"\u00e9\U0001F600"},
        {"lone high surrogate is returned", LR"({"a":"\ud800"})", Unit(0xD800)},
        {"first duplicate wins", LR"({"a":"1","a":"2"})", L"1"},
        {"number", LR"({"a":5})", kDefault},
        {"null", LR"({"a":null})", kDefault},
        {"missing", LR"({"b":"x"})", kDefault},
        {"raw tab makes the object malformed", L"{\"a\":\"x\ty\"}", kDefault},
        {"malformed object", LR"({"a":"x",})", kDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonGetString(c.text, L"a", kDefault), c.expected) << c.name;
    }
}

TEST(JsonGetStringArray, CollectsStringsUpToTheFirstClosingBracket) {
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<std::wstring> expected;
    };
    // The scan collects strings until the first closing bracket outside a string and does not
    // track nesting. In ["x",["y"],"z",1] the bracket after y ends it, so z is left out, and the
    // keys of an object inside the array are collected like values. A bracket within a string, as
    // in q"], does not end the list. An unpaired surrogate adds an empty string and stops the
    // scan.
    const Case cases[] = {
        {"strings and other values", LR"({"a":[1,"x",true,null,"y",2.5]})", {L"x", L"y"}},
        {"nested array ends the list", LR"({"a":["x",["y"],"z",1]})", {L"x", L"y"}},
        {"keys and values of an object", LR"({"a":[{"k":"v"}]})", {L"k", L"v"}},
        {"escapes decode", LR"({"a":[ "\u00e9" , "q\"]" ,"\ud83d\ude00"]})", {L"\u00e9", L"q\"]", L"\U0001F600"}},
        {"empty strings kept", LR"({"a":["",""]})", {L"", L""}},
        {"lone surrogate adds empty and ends", LR"({"a":["x","\ud800","y"]})", {L"x", L""}},
        {"empty array", LR"({"a":[]})", {}},
        {"string value", LR"({"a":"x"})", {}},
        {"object value", LR"({"a":{"k":"v"}})", {}},
        {"missing", LR"({"b":["x"]})", {}},
        {"malformed object", LR"({"a":["x"],})", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonGetStringArray(c.text, L"a"), c.expected) << c.name;
    }
}

TEST(JsonReadStringAt, ReadsTheStringWhoseQuoteIsBeforeTheOffset) {
    struct Case {
        const char* name;
        std::wstring text;
        size_t offset;
        std::wstring expected;
        size_t end;
    };
    // The offset points just behind the opening quote, so reading starts one unit before it. On
    // success it moves past the closing quote. On failure the result is empty and the offset goes
    // to the end of the text: 10 in a text of 3 units becomes 3. An offset of 0 has no unit before
    // it and fails the same way.
    const Case cases[] = {
        {"at the start", LR"("abc" x)", 1, L"abc", 5},
        {"in the middle", LR"(x "a",)", 3, L"a", 5},
        {"pair escapes", LR"("\ud83d\ude00")", 1, L"\U0001F600", 14},
        {"blanks before the quote are skipped", LR"( "a")", 1, L"a", 4},
        {"offset 0 reads from the end", LR"("abc")", 0, L"", 5},
        {"lone surrogate fails", LR"("\ud800" )", 1, L"", 9},
        {"unterminated", LR"("abc)", 1, L"", 4},
        {"no quote before the offset", LR"(ab"c")", 1, L"", 5},
        {"offset past the end", LR"("a")", 10, L"", 3},
    };
    for (const Case& c : cases) {
        size_t offset = c.offset;
        EXPECT_EQ(quorl::JsonReadStringAt(c.text, offset), c.expected) << c.name;
        EXPECT_EQ(offset, c.end) << c.name;
    }
}

TEST(JsonReadStringBody, DecodesFromAfterTheOpeningQuote) {
    struct Case {
        const char* name;
        std::wstring text;
        size_t offset;
        bool ok;
        std::wstring expected;
        size_t end;
    };
    // This reader starts inside the string and does not look for an opening quote. On failure the
    // offset stays at the unit that could not be read, 1 for the backslash in a\qb, where
    // JsonReadStringAt jumps to the end. An unpaired surrogate is kept, and an offset past the end
    // is left as it is.
    const Case cases[] = {
        {"after a quote", LR"("abc",)", 1, true, L"abc", 5},
        {"from the start", LR"(abc"rest)", 0, true, L"abc", 4},
        {"empty body", L"\"", 0, true, L"", 1},
        {"escapes", LR"(\n\u00e9\ud83d\ude00")", 0, true, L"\n\u00e9\U0001F600", 21},
        {"lone surrogate kept", LR"(\ud800")", 0, true, Unit(0xD800), 7},
        {"raw control unit", L"a" + Unit(0x1F) + L"\"", 0, false, L"", 1},
        {"bad escape stops at the backslash", LR"(a\qb")", 0, false, L"", 1},
        {"unterminated", L"abc", 0, false, L"", 3},
        {"offset at the end", L"abc", 3, false, L"", 3},
        {"offset past the end", L"abc", 9, false, L"", 9},
    };
    for (const Case& c : cases) {
        size_t offset = c.offset;
        std::wstring out = L"stale";
        EXPECT_EQ(quorl::JsonReadStringBody(c.text, offset, out), c.ok) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(offset, c.end) << c.name;
    }
}

TEST(JsonFindBracketed, CutsOutTheBalancedValue) {
    struct Case {
        const char* name;
        std::wstring text;
        wchar_t bracket;
        std::wstring expected;
    };
    // The value has to start with the requested bracket; another type, or a string that merely
    // contains one, gives an empty text. Brackets inside strings do not count towards the balance,
    // so "}" does not end the object early, and the value comes back with its blanks unchanged.
    const Case cases[] = {
        {"object with brackets in strings", LR"({"a":{"b":[1,"}"]},"c":2})", L'{', LR"({"b":[1,"}"]})"},
        {"array", LR"({"a":[1,[2],{"x":"\"]"}]})", L'[', LR"([1,[2],{"x":"\"]"}])"},
        {"blanks inside are kept", LR"({"a" :  { } })", L'{', L"{ }"},
        {"first duplicate wins", LR"({"a":[1],"a":[2]})", L'[', L"[1]"},
        {"other bracket", LR"({"a":[1]})", L'{', L""},
        {"string holding a brace", LR"({"a":"{x}"})", L'{', L""},
        {"number", LR"({"a":1})", L'[', L""},
        {"missing", LR"({"b":{}})", L'{', L""},
        {"nested member is not top-level", LR"({"b":{"a":{}}})", L'{', L""},
        {"malformed object", LR"({"a":{},})", L'{', L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonFindBracketed(c.text, L"a", c.bracket), c.expected) << c.name;
    }
}

TEST(JsonArrayMemberText, GivesTheTextBetweenTheBrackets) {
    struct Case {
        const char* name;
        std::wstring text;
        bool found;
        std::wstring inner;
    };
    const Case cases[] = {
        {"elements with blanks", LR"({"a": [ {"x":"]"}, 2 ] })", true, LR"( {"x":"]"}, 2 )"},
        {"empty array", LR"({"a":[]})", true, L""},
        {"first duplicate wins", LR"({"a":[1],"a":[2]})", true, L"1"},
        {"object value", LR"({"a":{"b":1}})", false, L"untouched"},
        {"string holding brackets", LR"({"a":"[1]"})", false, L"untouched"},
        {"nested member only", LR"({"b":{"a":[1]}})", false, L"untouched"},
        {"malformed object", LR"({"a":[1],})", false, L"untouched"},
    };
    for (const Case& c : cases) {
        // On failure the output keeps its old text, unlike the readers that clear theirs, so a
        // caller has to go by the returned flag. An empty array succeeds with an empty text.
        std::wstring inner = L"untouched";
        EXPECT_EQ(quorl::JsonArrayMemberText(c.text, L"a", inner), c.found) << c.name;
        EXPECT_EQ(inner, c.inner) << c.name;
    }
}

// --- Raw readers ----------------------------------------------------------------------------------

TEST(JsonSkipSpace, StopsAtTheFirstOtherUnit) {
    // Form feed is not one of the four JSON blanks, so the run ends at index 4.
    const std::wstring text = L" \t\r\n\fx";
    size_t offset = 0;
    quorl::JsonSkipSpace(text, offset);
    EXPECT_EQ(offset, 4u);
    size_t at_end = text.size();
    quorl::JsonSkipSpace(text, at_end);
    EXPECT_EQ(at_end, text.size());
}

TEST(JsonRawValueAt, FindsExtentsWithoutValidating) {
    struct Case {
        const char* name;
        std::wstring text;
        size_t offset;
        bool ok;
        std::wstring raw;
        size_t end;
    };
    // Only the extent is found, the content is not judged: {a:01,,} is accepted because its
    // brackets balance, and a bare run goes on to the next blank, comma or closing bracket, so
    // tru} gives tru. The failure position depends on the kind of value: an unterminated string
    // leaves the offset at the end of the text, an unbalanced array leaves it at the opening
    // bracket, and leading blanks stay consumed.
    const Case cases[] = {
        {"string with escaped quote", LR"(  "a\"b" ,)", 0, true, LR"("a\"b")", 8},
        {"string ending in an escaped backslash", LR"("a\\" x)", 0, true, LR"("a\\")", 5},
        {"string with a raw tab", L"\"a\tb\"", 0, true, L"\"a\tb\"", 5},
        {"array with a bracket in a string", LR"([1,{"x":"]"},2] tail)", 0, true, LR"([1,{"x":"]"},2])", 15},
        {"object with bad content", LR"({a:01,,}x)", 0, true, LR"({a:01,,})", 8},
        {"literal", L"true,", 0, true, L"true", 4},
        {"number", L"12.5e3]", 0, true, L"12.5e3", 6},
        {"misspelt literal", L"tru}", 0, true, L"tru", 3},
        {"quote inside a bare run", L"abc\"def ", 0, true, L"abc\"def", 7},
        {"from the middle", L"[1, 22 ]", 3, true, L"22", 6},
        {"unterminated string", L"\"abc", 0, false, L"", 4},
        {"string cut after a backslash", L"\"abc\\", 0, false, L"", 5},
        {"only an escaped quote closes", L"\"ab\\\"", 0, false, L"", 5},
        {"unbalanced array", L"[1,2", 0, false, L"", 0},
        {"mismatched closer", LR"({"a":[})", 0, false, L"", 0},
        {"comma", L" ,", 0, false, L"", 1},
        {"closing bracket", L"]", 0, false, L"", 0},
        {"closing brace", L"}", 0, false, L"", 0},
        {"blanks only", L"  \n", 0, false, L"", 3},
        {"empty", L"", 0, false, L"", 0},
        {"offset past the end", L"1", 5, false, L"", 5},
    };
    GuardedText guard(64);
    ASSERT_TRUE(guard.Ready());
    for (const Case& c : cases) {
        const std::wstring_view text = guard.Place(c.text);
        size_t offset = c.offset;
        std::wstring_view raw = L"stale";
        EXPECT_EQ(quorl::JsonRawValueAt(text, offset, raw), c.ok) << c.name;
        EXPECT_EQ(raw, c.raw) << c.name;
        EXPECT_EQ(offset, c.end) << c.name;
        if (c.ok) {
            EXPECT_TRUE(ViewInside(raw, text)) << c.name;
        }

        size_t skipped = c.offset;
        EXPECT_EQ(quorl::JsonSkipRawValue(text, skipped), c.ok) << c.name;
        EXPECT_EQ(skipped, c.end) << c.name;
    }
}

TEST(JsonFindMatchingBracket, PairsBracketsOutsideStrings) {
    struct Case {
        const char* name;
        std::wstring text;
        size_t index;
        int64_t expected;
    };
    // A hundred thousand opening brackets and as many closing ones put the partner of index 0 at
    // 199999. A reader that called itself for each level would need that many stack frames.
    const std::wstring deep = Repeat(L"[", 100000) + Repeat(L"]", 100000);
    // A bracket has to be closed by its own kind at the right level, so {[}] fails although each
    // kind is balanced by count. A backslash escapes only inside a string, which is why [\] ends
    // at 2. An index that does not point at an opening bracket gives -1.
    const Case cases[] = {
        {"empty array", L"[]", 0, 1},
        {"empty object", L"{} x", 0, 1},
        {"nested", LR"([1,[2,3],{"a":[4]}] ])", 0, 18},
        {"inner bracket", L"[[1]]", 1, 3},
        {"closer in a string", LR"(["]"])", 0, 4},
        {"escaped quote in a string", LR"(["\"]"])", 0, 6},
        {"backslash outside strings is plain", LR"([\])", 0, 2},
        {"deep nesting uses no recursion", deep, 0, 199999},
        {"mismatched closer", L"[}", 0, -1},
        {"mismatched inner closer", L"{[}]", 0, -1},
        {"unbalanced", L"[[]", 0, -1},
        {"unterminated string", LR"(["])", 0, -1},
        {"backslash at the end of a string", L"[\"\\", 0, -1},
        {"no bracket at the index", L"a[]", 0, -1},
        {"closer at the index", L"]", 0, -1},
        {"index past the end", L"[]", 2, -1},
        {"empty", L"", 0, -1},
    };
    GuardedText guard(deep.size());
    ASSERT_TRUE(guard.Ready());
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::JsonFindMatchingBracket(guard.Place(c.text), c.index), c.expected) << c.name;
    }
}

TEST(JsonForEachRawElement, WalksTheElementsOfAnArray) {
    struct Case {
        const char* name;
        std::wstring text;
        bool ok;
        std::vector<std::wstring> elements;
    };
    // The text has to begin with the bracket itself, as not even a blank is passed before it.
    // Commas are passed if present but not required, and text after the array is not looked at.
    // Elements are handed out while walking, so a failure comes too late to take them back: [1,2
    // reports 1 and 2 and then returns false.
    const Case cases[] = {
        {"mixed elements", LR"([1, "a,b" ,{"k":[2]} ,true])", true, {L"1", LR"("a,b")", LR"({"k":[2]})", L"true"}},
        {"empty", L"[]", true, {}},
        {"empty with blanks", L"[ \n ]", true, {}},
        {"commas are optional", L"[1 2]", true, {L"1", L"2"}},
        {"trailing comma", L"[1,]", true, {L"1"}},
        {"text after the array is ignored", L"[1]junk", true, {L"1"}},
        {"blank before the bracket", L" [1]", false, {}},
        {"one unit", L"[", false, {}},
        {"empty text", L"", false, {}},
        {"object", L"{}", false, {}},
        {"leading comma", L"[,1]", false, {}},
        {"runs off the end", L"[1,2", false, {L"1", L"2"}},
        {"unterminated element keeps earlier calls", LR"([1,"x)", false, {L"1"}},
        {"unbalanced element", L"[1,[2]", false, {L"1", L"[2]"}},
    };
    GuardedText guard(64);
    ASSERT_TRUE(guard.Ready());
    for (const Case& c : cases) {
        const std::wstring_view text = guard.Place(c.text);
        std::vector<std::wstring> seen;
        bool all_inside = true;
        // Each element is a view into the text, checked by address before its contents are copied.
        const bool ok = quorl::JsonForEachRawElement(text, [&](std::wstring_view element) {
            all_inside = all_inside && ViewInside(element, text);
            seen.emplace_back(element);
        });
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(seen, c.elements) << c.name;
        EXPECT_TRUE(all_inside) << c.name;
    }
}

TEST(JsonSplitObjects, KeepsTheObjectElementsOfTheInnerText) {
    struct Case {
        const char* name;
        std::wstring inner;
        bool ok;
        std::vector<std::wstring> objects;
    };
    // The input is the text between an array's brackets, as JsonArrayMemberText gives it. Elements
    // that are not objects are passed over without looking inside, so the object within [{"b":2}]
    // is not returned. A stray closing bracket ends the walk with success, while an unreadable
    // element returns false and keeps the objects found before it.
    const Case cases[] = {
        {"objects among other values", LR"( {"a":"},"} , 1, "x", [{"b":2}], {} )", true, {LR"({"a":"},"})", L"{}"}},
        {"empty", L"", true, {}},
        {"blanks only", L" \r\n\t", true, {}},
        {"no commas", L"{}{}", true, {L"{}", L"{}"}},
        {"trailing comma", L"{},", true, {L"{}"}},
        {"a bracket inside ends the walk", L"{\"a\":1}],{}", true, {L"{\"a\":1}"}},
        {"leading comma cannot be passed", L",{}", false, {}},
        {"unbalanced object", L"{},{\"a\":[}", false, {L"{}"}},
        {"unterminated string", L"{},\"x", false, {L"{}"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> objects = {L"stale"};
        EXPECT_EQ(quorl::JsonSplitObjects(c.inner, objects), c.ok) << c.name;
        EXPECT_EQ(objects, c.objects) << c.name;
    }
}

// --- Writer ---------------------------------------------------------------------------------------

TEST(JsonAppendEscaped, EscapesQuotesBackslashesControlsAndSurrogates) {
    struct Case {
        const char* name;
        std::wstring value;
        std::wstring written;
    };
    const Case cases[] = {
        {"tab, quote and 0x01", L"\t\"" + Unit(1), LR"(\t\"\u0001)"},
        {"backslash", L"a\\b", LR"(a\\b)"},
        {"named controls", L"\n\r\b\f", LR"(\n\r\b\f)"},
        {"NUL and 0x1F", Unit(0) + Unit(0x1F), LR"(\u0000\u001f)"},
        {"slash and DEL stay", L"/\x7f", L"/\x7f"},
        {"BMP characters stay", L"\u00e9\u4e2d\uFFFF", L"\u00e9\u4e2d\uFFFF"},
        {"supplementary character", L"\U0001F600", LR"(\ud83d\ude00)"},
        {"lone low surrogate", Unit(0xDC00), LR"(\udc00)"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) {
        // The writer appends, so text already in the buffer has to survive.
        std::wstring out = L"kept:";
        quorl::JsonAppendEscaped(c.value, out);
        EXPECT_EQ(out, L"kept:" + c.written) << c.name;
    }
}

// Settings are written with JsonAppendEscaped and read back by the strict readers; any text
// without unpaired surrogates must come back unit for unit through every reading path.
TEST(JsonRoundTrip, StrictReadersReturnWhatTheWriterWrote) {
    // Holds each code unit from 0 to 0xFFFF except the surrogate range, 65536 - 2048 = 63488
    // units, followed by the first and the last supplementary character as valid pairs.
    std::wstring every_unit;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        if (code < 0xD800 || code > 0xDFFF) every_unit.push_back(static_cast<wchar_t>(code));
    }
    every_unit += L"\U00010000\U0010FFFF";
    std::wstring controls;
    for (unsigned code = 0; code < 0x20; ++code) controls.push_back(static_cast<wchar_t>(code));
    struct Case {
        const char* name;
        std::wstring value;
    };
    const Case cases[] = {
        {"empty", L""},
        {"plain", L"plain text"},
        {"emoji", L"\U0001F600 smile \U0001F44D\U0001F3FD"},
        {"pair at the end", L"x\U0001F600"},
        {"CJK", L"\u4e2d\u6587\u6587\u4ef6\u5939"},
        {"control units", controls},
        {"quotes and backslashes", L"\"\\\"\\\\/\"C:\\Users\\Ann\\x.txt\""},
        {"every unit", every_unit},
    };
    for (const Case& c : cases) {
        std::wstring escaped;
        quorl::JsonAppendEscaped(c.value, escaped);

        const std::wstring token = L"\"" + escaped + L"\"";
        JsonCursor cursor(token);
        std::wstring read;
        EXPECT_TRUE(quorl::JsonReadString(cursor, &read)) << c.name;
        EXPECT_EQ(read, c.value) << c.name;
        EXPECT_EQ(cursor.position, token.size()) << c.name;

        // Both readers that take an offset start at 1, just behind the opening quote at index 0.
        size_t at = 1;
        EXPECT_EQ(quorl::JsonReadStringAt(token, at), c.value) << c.name;
        EXPECT_EQ(at, token.size()) << c.name;

        size_t body = 1;
        std::wstring body_value;
        EXPECT_TRUE(quorl::JsonReadStringBody(token, body, body_value)) << c.name;
        EXPECT_EQ(body_value, c.value) << c.name;

        // The same token serves as a value, twice as an array element and as a key, so key
        // decoding is tested with the same range of units as value decoding.
        const std::wstring object = L"{\n  \"k\": " + token + L",\n  \"list\": [" + token + L", " + token +
                                    L"],\n  " + token + L": 9\n}";
        EXPECT_EQ(quorl::JsonGetString(object, L"k", L"\x01unset"), c.value) << c.name;
        EXPECT_EQ(quorl::JsonGetStringArray(object, L"list"), (std::vector<std::wstring>{c.value, c.value}))
            << c.name;
        // A key written by the same writer is found by its text, unless it is "k" or "list" itself.
        EXPECT_EQ(quorl::JsonGetInt(object, c.value, -1), 9) << c.name;
    }
}

TEST(JsonRoundTrip, LoneSurrogateIsWrittenButOnlyTheBodyReaderAcceptsIt) {
    std::wstring escaped;
    quorl::JsonAppendEscaped(Unit(0xD800), escaped);
    ASSERT_EQ(escaped, LR"(\ud800)");
    // In this text {"k": takes up five units, so index 5 below is the value's opening quote. The
    // getter hands the surrogate back, while the strict reader with an output refuses the same
    // token.
    const std::wstring object = L"{\"k\":\"" + escaped + L"\"}";
    EXPECT_EQ(quorl::JsonGetString(object, L"k", L"unset"), Unit(0xD800));
    JsonCursor cursor(std::wstring_view(object).substr(5));
    std::wstring read;
    EXPECT_FALSE(quorl::JsonReadString(cursor, &read));
}

// --- Damaged input ----------------------------------------------------------------------------------

// Every row holds a member "a" that a well-formed object would yield, so the getters' defaults
// show that the damage, not a missing key, decided.
TEST(JsonMalformed, EveryLookupFailsAndNoReaderOverruns) {
    // Tells what JsonRawValueAt makes of the text from offset 0. It fails where there is no value
    // or where its brackets or strings do not close properly, and passes other damage, since it
    // does not check the grammar.
    enum class Raw { kFails, kPasses };
    struct Case {
        const char* name;
        std::wstring text;
        Raw raw;
        // Set for rows damaged only by an unpaired surrogate in a key: skipping accepts them,
        // while lookups do not.
        bool skips_as_object = false;
    };
    // The value of b sits at depth 1, so 64 arrays push the number to depth 65, one beyond the
    // limit of 64.
    const std::wstring depth_65 = LR"({"a":1,"b":)" + Repeat(L"[", 64) + L"1" + Repeat(L"]", 64) + L"}";
    const std::wstring very_deep = LR"({"a":1,"b":)" + Repeat(L"[", 100000);
    const Case cases[] = {
        {"empty text", L"", Raw::kFails},
        {"blanks only", L" \r\n\t", Raw::kFails},
        {"lone brace", L"{", Raw::kFails},
        {"truncated key", LR"({"a)", Raw::kFails},
        {"truncated after key", LR"({"a")", Raw::kFails},
        {"truncated after colon", LR"({"a":)", Raw::kFails},
        {"truncated string value", LR"({"a":"xy)", Raw::kFails},
        {"truncated in an escape", LR"({"a":"x\)", Raw::kFails},
        {"truncated in a unicode escape", LR"({"a":"\u00)", Raw::kFails},
        {"no closing brace", LR"({"a":1)", Raw::kFails},
        {"no closing brace after a comma", LR"({"a":1,)", Raw::kFails},
        {"truncated array", LR"({"a":[1,2)", Raw::kFails},
        {"truncated nested object", LR"({"a":{"b":1})", Raw::kFails},
        {"closer mismatch", LR"({"a":[1})", Raw::kFails},
        {"very deep and unterminated", very_deep, Raw::kFails},
        {"bad escape", LR"({"a":"\q"})", Raw::kPasses},
        {"bad unicode escape digit", LR"({"a":"\u12g4"})", Raw::kPasses},
        {"raw tab in a value", L"{\"a\":\"x\ty\"}", Raw::kPasses},
        {"raw line feed in a key", L"{\"a\n\":1,\"a\":2}", Raw::kPasses},
        {"raw NUL in a value", L"{\"a\":\"x" + Unit(0) + L"\"}", Raw::kPasses},
        {"trailing comma", LR"({"a":1,})", Raw::kPasses},
        {"trailing comma in a nested array", LR"({"a":1,"b":[1,2,]})", Raw::kPasses},
        {"junk after the object", LR"({"a":1} x)", Raw::kPasses},
        {"second object after", LR"({"a":1}{})", Raw::kPasses},
        {"form feed after the object", L"{\"a\":1}\f", Raw::kPasses},
        {"no-break space after the object", L"{\"a\":1}\u00a0", Raw::kPasses},
        {"NUL before the object", Unit(0) + LR"({"a":1})", Raw::kPasses},
        {"missing colon", LR"({"a" 1})", Raw::kPasses},
        {"equals for colon", LR"({"a"=1})", Raw::kPasses},
        {"unquoted key", L"{a:1}", Raw::kPasses},
        {"single quotes", L"{'a':1}", Raw::kPasses},
        {"missing comma", LR"({"a":1 "b":2})", Raw::kPasses},
        {"double comma", LR"({"a":1,,"b":2})", Raw::kPasses},
        {"leading zero", LR"({"a":01})", Raw::kPasses},
        {"bare minus", LR"({"a":-})", Raw::kPasses},
        {"fraction without digits", LR"({"a":1.})", Raw::kPasses},
        {"exponent without digits", LR"({"a":1e})", Raw::kPasses},
        {"plus sign", LR"({"a":+1})", Raw::kPasses},
        {"hex without digits", LR"({"a":0x})", Raw::kPasses},
        {"misspelt literal", LR"({"a":tru})", Raw::kPasses},
        {"array at the top", LR"([{"a":1}])", Raw::kPasses},
        {"depth 65", depth_65, Raw::kPasses},
        {"lone high escape in a key", LR"({"\ud800":1,"a":2})", Raw::kPasses, true},
        {"lone low escape in a key", LR"({"a":1,"\udc00x":2})", Raw::kPasses, true},
        {"raw lone surrogate in a key", L"{\"a\":1,\"" + Unit(0xDBFF) + L"\":2}", Raw::kPasses, true},
    };
    GuardedText guard(very_deep.size());
    ASSERT_TRUE(guard.Ready());
    for (const Case& c : cases) {
        const std::wstring_view text = guard.Place(c.text);
        for (const wchar_t* key : {L"a", L"b"}) {
            EXPECT_EQ(quorl::JsonFindMemberIn(text, key), -1) << c.name;
            // Asked with both defaults, so that a value read from the text would show up in one of
            // the two.
            EXPECT_TRUE(quorl::JsonGetBool(text, key, true)) << c.name;
            EXPECT_FALSE(quorl::JsonGetBool(text, key, false)) << c.name;
            EXPECT_EQ(quorl::JsonGetInt(text, key, -7), -7) << c.name;
            EXPECT_EQ(quorl::JsonGetString(text, key, L"unset"), L"unset") << c.name;
            EXPECT_TRUE(quorl::JsonGetStringArray(text, key).empty()) << c.name;
            EXPECT_EQ(quorl::JsonFindBracketed(text, key, L'{'), L"") << c.name;
            EXPECT_EQ(quorl::JsonFindBracketed(text, key, L'['), L"") << c.name;
        }
        EXPECT_EQ(quorl::JsonIsObjectText(text, true), c.skips_as_object) << c.name;

        size_t offset = 0;
        std::wstring_view raw;
        EXPECT_EQ(quorl::JsonRawValueAt(text, offset, raw), c.raw == Raw::kPasses) << c.name;
        EXPECT_LE(offset, text.size()) << c.name;

        // The position-taking readers must stay inside the text from every starting point; the
        // guard page turns any overrun into a crash.
        const size_t step = text.size() > 2000 ? 997 : 1;
        // Starts run up to and including the end of the text. Short texts are tried from each
        // unit; the text with 100000 open brackets is tried from every 997th, about a hundred
        // places, as each start can cost a walk over the rest.
        for (size_t start = 0; start <= text.size(); start += step) {
            JsonCursor cursor(text.data(), text.size(), true);
            cursor.position = start;
            std::wstring out;
            // Results are ignored from here on, since many starts lie in the middle of a token;
            // only the positions and the absence of a crash count.
            quorl::JsonReadString(cursor, &out);
            cursor.position = start;
            quorl::JsonSkipValue(cursor, 0);
            EXPECT_LE(cursor.position, text.size()) << c.name;
            size_t at = start;
            quorl::JsonReadStringAt(text, at);
            at = start;
            quorl::JsonReadStringBody(text, at, out);
            at = start;
            quorl::JsonSkipRawValue(text, at);
            EXPECT_LE(at, text.size()) << c.name;
            quorl::JsonFindMatchingBracket(text, start);
            // A null callback is allowed and makes this a walk without reports.
            quorl::JsonForEachRawElement(text.substr(start), nullptr);
        }
    }
}

// Deterministic pseudo-random numbers, the same on every run and platform.
class Mutator {
public:
    explicit Mutator(uint64_t seed) : state_(seed) {}
    // Each call advances the state by a fixed step and scrambles a copy of it. Unsigned 64-bit
    // arithmetic wraps by definition, so a seed gives the same sequence wherever it runs.
    uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a number from 0 to bound - 1; a bound of 0 gives 0, which avoids a division by zero
    // and uses up no random number.
    size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(Next() % bound); }

    wchar_t RandomUnit() {
        static constexpr std::wstring_view kJsonish = L"{}[]\":,\\ \t\n0123456789-+.eExXabfnrtu";
        // About a quarter of the units are any 16-bit value, a quarter are surrogates from 0xD800
        // to 0xDFFF, and half come from characters that occur in JSON syntax, numbers, literals
        // and escapes, which keeps many mutants close to JSON.
        switch (Below(4)) {
            case 0: return static_cast<wchar_t>(Next() & 0xFFFF);
            case 1: return static_cast<wchar_t>(0xD800 + Below(0x800));
            default: return kJsonish[Below(kJsonish.size())];
        }
    }

    void Mutate(std::wstring& text) {
        // The place may equal the text's length, so an insertion can also append and cutting can
        // leave the text whole. The other changes do nothing when there is no unit, or no pair of
        // units, at that place. One change adds at most one unit.
        const size_t where = Below(text.size() + 1);
        switch (Below(5)) {
            case 0:
                if (where < text.size()) text[where] = RandomUnit();
                break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(where), RandomUnit()); break;
            case 2:
                if (where < text.size()) text.erase(where, 1 + Below(3));
                break;
            case 3: text.resize(where); break;
            default:
                if (where + 1 < text.size()) std::swap(text[where], text[where + 1]);
                break;
        }
    }

private:
    uint64_t state_;
};

// Calls every reader on a text and checks what must follow from one result for another.
void ExerciseAllReaders(std::wstring_view text, Mutator& random, const std::string& name) {
    // Apart from the empty one, each key is a top-level member of at least one fuzz document and
    // absent from the top level of at least one other, so lookups that succeed and lookups that
    // fail both occur.
    static const wchar_t* const kKeys[] = {L"version", L"window", L"recent", L"columns", L"title",
                                           L"nested",  L"tabs",   L"a",      L"missing", L""};
    const bool strict_object = quorl::JsonIsObjectText(text, false);
    const bool lenient_object = quorl::JsonIsObjectText(text, true);
    // Hexadecimal numbers only widen what is accepted.
    if (strict_object) {
        EXPECT_TRUE(lenient_object) << name;
    }

    for (const wchar_t* key : kKeys) {
        const int64_t found = quorl::JsonFindMemberIn(text, key);
        const bool flag = quorl::JsonGetBool(text, key, true);
        const int32_t number = quorl::JsonGetInt(text, key, -7);
        const std::wstring string = quorl::JsonGetString(text, key, L"unset");
        const std::vector<std::wstring> strings = quorl::JsonGetStringArray(text, key);
        const std::wstring object = quorl::JsonFindBracketed(text, key, L'{');
        const std::wstring array = quorl::JsonFindBracketed(text, key, L'[');
        // When the key is not found, each getter must have returned its default or an empty
        // result; none may find something the lookup denies.
        if (found < 0) {
            EXPECT_TRUE(flag && number == -7 && string == L"unset" && strings.empty() && object.empty() &&
                        array.empty())
                << name;
            continue;
        }
        // A lookup validates the same grammar as the whole-object check, and more strictly.
        EXPECT_TRUE(lenient_object) << name;
        ASSERT_LT(static_cast<size_t>(found), text.size()) << name;
        // A value that passed validation is whole again once cut out.
        if (!object.empty()) {
            // The cut-out text must be the very units at the found index, neither decoded nor
            // tidied.
            EXPECT_EQ(text.substr(static_cast<size_t>(found), object.size()), object) << name;
            EXPECT_TRUE(quorl::JsonIsObjectText(object, true)) << name;
        }
        if (!array.empty()) {
            EXPECT_EQ(text.substr(static_cast<size_t>(found), array.size()), array) << name;
            EXPECT_TRUE(quorl::JsonForEachRawElement(array, [](std::wstring_view) {})) << name;
        }
    }

    for (int sample = 0; sample < 12; ++sample) {
        const size_t start = random.Below(text.size() + 1);
        JsonCursor cursor(text.data(), text.size(), true);
        cursor.position = start;
        std::wstring decoded;
        if (quorl::JsonReadString(cursor, &decoded)) {
            // Whatever the strict reader accepts, the writer reproduces.
            std::wstring token = L"\"";
            quorl::JsonAppendEscaped(decoded, token);
            token += L"\"";
            JsonCursor again(token);
            std::wstring reread;
            EXPECT_TRUE(quorl::JsonReadString(again, &reread)) << name;
            EXPECT_EQ(reread, decoded) << name;
        }
        cursor.position = start;
        quorl::JsonSkipValue(cursor, 0);
        EXPECT_LE(cursor.position, text.size()) << name;
        // The answer depends on the random start, so only a crash would count here.
        cursor.position = start;
        quorl::JsonFindMember(cursor, L"a");

        size_t at = start;
        quorl::JsonReadStringAt(text, at);
        EXPECT_LE(at, text.size()) << name;
        at = start;
        std::wstring body;
        if (!quorl::JsonReadStringBody(text, at, body)) {
            EXPECT_TRUE(body.empty()) << name;
        }

        at = start;
        std::wstring_view raw;
        if (quorl::JsonRawValueAt(text, at, raw)) {
            // A successful read gives a non-empty view that ends exactly where the offset was
            // left, so a caller can go on from there.
            EXPECT_TRUE(!raw.empty() && ViewInside(raw, text) && raw.data() + raw.size() == text.data() + at)
                << name;
            if (raw.front() == L'[') {
                // The brackets of raw balance, yet its content may be bad, so the walk's result is
                // not checked, only that no element leaves the array.
                quorl::JsonForEachRawElement(raw, [&](std::wstring_view element) {
                    EXPECT_TRUE(ViewInside(element, raw)) << name;
                });
            }
        }
        const int64_t close = quorl::JsonFindMatchingBracket(text, start);
        if (close >= 0) {
            EXPECT_GT(static_cast<size_t>(close), start) << name;
            EXPECT_TRUE(text[static_cast<size_t>(close)] == L']' || text[static_cast<size_t>(close)] == L'}') << name;
        }
    }
    quorl::JsonForEachRawElement(text, [&](std::wstring_view element) {
        EXPECT_TRUE(ViewInside(element, text)) << name;
    });
}

TEST(JsonFuzz, MutatedDocumentsNeverCrashOrDisagree) {
    // The documents mix cases from the tables: hexadecimal numbers, escaped and raw surrogate
    // pairs, deep nesting and strings full of backslashes. Two of them hold hexadecimal numbers,
    // so those two only count as objects with the flag set.
    const std::wstring documents[] = {
        LR"({
  "version": 3,
  "window": {"x": -12, "y": 40, "width": 1280, "height": 720, "maximized": false},
  "folder_sort_mode": 2,
  "accent": 0x1F3A,
  "recent": ["C:\\Users\\Ann\\Documents", "D:\\Fotos \u00e9t\u00e9", "\ud83d\ude00 smile"],
  "columns": [{"name": "size", "width": 80.5, "visible": true}, {"name": "date", "width": 1.2e2, "visible": null}],
  "title": "Quote \" slash \/ tab \t nl \n",
  "nested": {"a": {"b": {"c": [1, [2, [3, {"d": "deep"}]]]}}}
})",
        LR"({"tabs":[{"path":"C:\\","pinned":true,"history":["C:\\Windows","\\\\server\\share"]},)"
        LR"({"path":"quorl:places","pinned":false,"history":[]}],"a":"\u4e2d\u6587","tray":{"groups":[[1,2],[3]]}})",
        L"{\"title\":\"\u4e2d\u6587 \U0001F600\",\"a\":[\"x\",[\"y\"],{\"k\":\"v\"},-0.5E+3,0X7f],\"missing\":null}",
    };
    constexpr int kMutantsPerDocument = 1000;
    // The seed is fixed, so a failing mutant comes back under the same number on the next run. One
    // sequence serves mutation and sampling for the documents in turn, so changing a document or a
    // count also changes the mutants after it.
    Mutator random(20240611);
    GuardedText guard(4096);
    ASSERT_TRUE(guard.Ready());
    int document_index = 0;
    for (const std::wstring& document : documents) {
        ++document_index;
        // Checked first, so that a mistake in a document is not taken for the effect of a
        // mutation.
        ASSERT_TRUE(quorl::JsonIsObjectText(document, true)) << "document " << document_index;
        // Every prefix is a truncated file.
        for (size_t length = 0; length <= document.size(); ++length) {
            // The last prefix is the whole document. Place copies each one to the guarded end, so
            // a reader that expects more than the cut left crashes here.
            ExerciseAllReaders(guard.Place(std::wstring_view(document).substr(0, length)), random,
                               "document " + std::to_string(document_index) + " cut to " + std::to_string(length));
        }
        for (int mutant = 0; mutant < kMutantsPerDocument; ++mutant) {
            std::wstring text = document;
            const size_t mutations = 1 + random.Below(4);
            for (size_t i = 0; i < mutations; ++i) random.Mutate(text);
            // Four changes add at most four units, so the documents have to stay that much below
            // the capacity for Place to have room.
            ASSERT_LE(text.size(), guard.Capacity());
            ExerciseAllReaders(guard.Place(text), random,
                               "document " + std::to_string(document_index) + " mutant " + std::to_string(mutant));
        }
    }
}

}  // namespace
