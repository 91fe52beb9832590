/*
 * Exercises the persisted list of recent searches from four sides: the rule for a valid entry,
 * changes made in memory, the strict one-line JSON text, and the background writer that saves it.
 * Entries run newest first, and the expectations lean on that order, because both the cap of fifty
 * and the size limit drop from the old end. Text cases pass through the serializer and the parser,
 * load cases put bytes in a temporary folder, and writer cases replace the disk write with a
 * recording function. The writer tests follow a fixed order of Start, Submit and Stop, and share
 * their recorded writes with the writer thread under a mutex.
 */
#include "app/settings/search_history.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/data_folder.h"
#include "common/text_file.h"
#include "common/utf8.h"
#include "core/runtime_log.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::app::IsValidHistoryEntry;
using quorl::app::kMaxSearchHistoryFileSize;
using quorl::app::ParseSearchHistory;
using quorl::app::SearchHistory;
using quorl::app::SearchHistoryEntry;
using quorl::app::SearchHistorySnapshot;
using quorl::app::SearchHistoryWriter;
using quorl::app::SerializeSearchHistory;

// U+1F600 and U+20BB7 (CJK Extension B), each one surrogate pair.
const std::wstring kEmoji = L"\U0001F600";
// wchar_t holds UTF-16 units on Windows, so this one character counts as two units wherever a
// length limit is tested.
const std::wstring kExtensionB = L"\U00020BB7";

// The count is of copies of part, not of units: repeating a surrogate pair 2048 times gives 4096
// units.
std::wstring SearchHistoryRepeat(std::wstring_view part, size_t count) {
    std::wstring out;
    out.reserve(part.size() * count);
    for (size_t i = 0; i < count; ++i) out += part;
    return out;
}

// Puts the 13-unit prefix in front without escaping or trimming. The length cases subtract those
// 13 units to hit a limit exactly.
std::wstring Location(const std::wstring& argument) { return L"quorl:search:" + argument; }

// Builds q0, q1, q2 and so on with q0 at the front. Read as a history list, q0 is therefore the
// newest entry, and cutting the list to fifty leaves NumberedEntries(50).
std::vector<SearchHistoryEntry> NumberedEntries(size_t count) {
    std::vector<SearchHistoryEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        entries.push_back({L"q" + std::to_wstring(i), Location(L"q" + std::to_wstring(i))});
    }
    return entries;
}

// A history file in the writer's shape with the given raw entry texts.
std::wstring FileWith(const std::vector<std::wstring>& raw_entries) {
    // The raw texts are joined as they are, so a caller can put a malformed entry into an
    // otherwise correct file.
    std::wstring text = L"{\"version\":1,\"entries\":[";
    for (size_t i = 0; i < raw_entries.size(); ++i) {
        if (i > 0) text += L",";
        text += raw_entries[i];
    }
    return text + L"]}\n";
}

// Does no escaping: the arguments are the characters between the JSON quotes. A test that wants an
// escape in the file passes the backslash itself, so L"a\\/b" reaches the parser as an escaped
// slash.
std::wstring RawEntry(std::wstring_view query, std::wstring_view path) {
    return L"{\"query\":\"" + std::wstring(query) + L"\",\"path\":\"" + std::wstring(path) + L"\"}";
}

// A failed conversion marks the running test as failed but does not stop it, because EXPECT is
// used here rather than ASSERT.
std::string Utf8(std::wstring_view text) {
    std::vector<char> bytes;
    EXPECT_TRUE(quorl::WideToUtf8(text, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// --- Validity -------------------------------------------------------------------------------------

TEST(SearchHistoryValidityTest, ChecksLengthsPrefixAndControlUnits) {
    struct Case {
        const char* name;
        SearchHistoryEntry entry;
        bool valid;
    };
    // The limits are inclusive and count UTF-16 units: 4096 for the query, and 32768 for the path
    // with its prefix, so 13 + 32755 passes and one more unit fails. Units below 32 and unit 127
    // are refused, while 128 passes. The prefix must match in exact case here, although comparing
    // two stored paths ignores case.
    const Case cases[] = {
        {"plain search", {L"cats", Location(L"cats")}, true},
        {"supplementary characters", {kEmoji + kExtensionB, Location(kEmoji)}, true},
        {"empty query", {L"", Location(L"x")}, false},
        {"query of 4096 units", {SearchHistoryRepeat(L"a", 4096), Location(L"x")}, true},
        {"query of 4097 units", {SearchHistoryRepeat(L"a", 4097), Location(L"x")}, false},
        {"path of 32768 units", {L"q", Location(SearchHistoryRepeat(L"p", 32768 - 13))}, true},
        {"path of 32769 units", {L"q", Location(SearchHistoryRepeat(L"p", 32769 - 13))}, false},
        {"path without the prefix", {L"q", L"C:\\Users"}, false},
        {"prefix in capitals", {L"q", L"Quorl:Search:q"}, false},
        {"prefix only", {L"q", L"quorl:search:"}, false},
        {"prefix and spaces only", {L"q", L"quorl:search:   "}, false},
        {"prefix, spaces and text", {L"q", L"quorl:search:  q"}, true},
        {"tab in the query", {L"a\tb", Location(L"x")}, false},
        {"unit 31 in the path", {L"q", Location(L"a\x1f")}, false},
        {"DEL in the query", {L"a\x7f", Location(L"x")}, false},
        {"DEL in the path", {L"q", Location(L"a\x7f")}, false},
        {"unit 128 is fine", {L"a\x80", Location(L"x")}, true},
    };
    for (const Case& c : cases) {
        // Names the row in the failure message, since the rows share the same assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidHistoryEntry(c.entry), c.valid);
    }
}

// --- Changes on the UI thread ---------------------------------------------------------------------

TEST(SearchHistoryTest, AddingTheNewestSearchAgainChangesNothing) {
    // Add returns whether the list changed, so a false result here means that nothing new has to
    // be saved.
    SearchHistory history;
    ASSERT_TRUE(history.Add(L"cats", Location(L"cats")));
    ASSERT_TRUE(history.Add(L"dogs", Location(L"dogs")));
    const std::vector<SearchHistoryEntry> before = history.entries;
    EXPECT_FALSE(history.Add(L"dogs", Location(L"dogs")));
    // The query is trimmed before the comparison.
    EXPECT_FALSE(history.Add(L"  dogs\t", Location(L"dogs")));
    // Comparing the whole list also shows that neither refused call reordered the entries or
    // stored the untrimmed query.
    EXPECT_EQ(history.entries, before);
}

TEST(SearchHistoryTest, RepeatingAnOlderSearchMovesItFirst) {
    SearchHistory history;
    history.Add(L"cats", Location(L"cats"));
    history.Add(L"dogs", Location(L"dogs"));
    // The repeated path is taken out of its old place before it goes to the front, so the list
    // stays at two entries and no path appears twice.
    EXPECT_TRUE(history.Add(L"cats", Location(L"cats")));
    const std::vector<SearchHistoryEntry> expected = {{L"cats", Location(L"cats")}, {L"dogs", Location(L"dogs")}};
    EXPECT_EQ(history.entries, expected);
}

TEST(SearchHistoryTest, ALocationDifferingOnlyInCaseReplacesTheOlderEntry) {
    SearchHistory history;
    history.Add(L"Cats", Location(L"Cats"));
    history.Add(L"dogs", Location(L"dogs"));
    // Paths are matched without regard to case, but the stored text is that of the latest call:
    // both the query and the path take the new spelling.
    EXPECT_TRUE(history.Add(L"cats", Location(L"CATS")));
    const std::vector<SearchHistoryEntry> expected = {{L"cats", Location(L"CATS")}, {L"dogs", Location(L"dogs")}};
    EXPECT_EQ(history.entries, expected);
}

TEST(SearchHistoryTest, TheSameLocationWithANewQueryIsAChange) {
    SearchHistory history;
    history.Add(L"cats", Location(L"cats"));
    // The path identifies an entry and the query is just its label. A new label on the newest path
    // therefore counts as a change, yet replaces the entry rather than adding one.
    EXPECT_TRUE(history.Add(L"kittens", Location(L"cats")));
    const std::vector<SearchHistoryEntry> expected = {{L"kittens", Location(L"cats")}};
    EXPECT_EQ(history.entries, expected);
}

TEST(SearchHistoryTest, StoresTheQueryTrimmed) {
    SearchHistory history;
    // Blanks and tabs go from both ends, while the spaces between the words stay.
    ASSERT_TRUE(history.Add(L" \t cats and dogs  ", Location(L"cats")));
    EXPECT_EQ(history.entries.front().query, L"cats and dogs");
}

TEST(SearchHistoryTest, RefusesInvalidSearches) {
    struct Case {
        const char* name;
        std::wstring query;
        std::wstring location;
    };
    // The first row becomes empty once it is trimmed. The line feed in the last row stands between
    // two letters, so trimming cannot remove it and the control-unit rule refuses the query.
    const Case cases[] = {
        {"query of spaces only", L"    ", Location(L"x")},
        {"location of a folder", L"x", L"C:\\Temp"},
        {"prefix followed by spaces", L"x", L"quorl:search:   "},
        {"prefix alone", L"x", L"quorl:search:"},
        {"control unit in the query", L"a\nb", Location(L"x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchHistory history;
        // An entry is already present so that a refusal can be told from a call that clears or
        // replaces the list.
        history.Add(L"kept", Location(L"kept"));
        EXPECT_FALSE(history.Add(c.query, c.location));
        ASSERT_EQ(history.entries.size(), 1u);
        EXPECT_EQ(history.entries.front().query, L"kept");
    }
}

TEST(SearchHistoryTest, TheFiftyFirstSearchPushesOutTheOldest) {
    SearchHistory history;
    // Adding in ascending order makes q50 the newest. The list then holds q50 down to q1, and q0,
    // the first one added, is the one pushed out.
    for (const SearchHistoryEntry& entry : NumberedEntries(51)) ASSERT_TRUE(history.Add(entry.query, entry.path));
    ASSERT_EQ(history.entries.size(), 50u);
    EXPECT_EQ(history.entries.front().query, L"q50");
    EXPECT_EQ(history.entries.back().query, L"q1");
}

TEST(SearchHistoryTest, RemoveIgnoresCaseAndClearEmpties) {
    SearchHistory history;
    history.Add(L"cats", Location(L"cats"));
    history.Add(L"dogs", Location(L"dogs"));
    // Remove takes a path and not a query, and returns false when no entry matches.
    EXPECT_FALSE(history.Remove(Location(L"birds")));
    EXPECT_TRUE(history.Remove(L"QUORL:SEARCH:CATS"));
    const std::vector<SearchHistoryEntry> expected = {{L"dogs", Location(L"dogs")}};
    EXPECT_EQ(history.entries, expected);
    // Like the other changes, Clear reports whether anything changed: true for the one entry left,
    // false on the list that is already empty.
    EXPECT_TRUE(history.Clear());
    EXPECT_TRUE(history.entries.empty());
    EXPECT_FALSE(history.Clear());
}

// --- File text ------------------------------------------------------------------------------------

TEST(SearchHistoryFormatTest, WritesOneLineInTheFixedShape) {
    struct Case {
        const char* name;
        std::vector<SearchHistoryEntry> entries;
        std::wstring text;
    };
    // Quotes and backslashes are escaped, but a slash is written plainly. A supplementary
    // character becomes two escapes with lower-case digits: U+1F600 less 0x10000 is 0xF600, whose
    // upper ten bits give d83d and lower ten give de00. Entries that the reader would refuse are
    // skipped one by one, since a single bad entry makes the reader reject the whole file.
    const Case cases[] = {
        {"empty list", {}, L"{\"version\":1,\"entries\":[]}\n"},
        {"two entries, quote, backslash and slash",
         {{L"say \"hi\"", Location(L"a\\b/c")}, {L"x", Location(L"x")}},
         L"{\"version\":1,\"entries\":[{\"query\":\"say \\\"hi\\\"\",\"path\":\"quorl:search:a\\\\b/c\"},"
         L"{\"query\":\"x\",\"path\":\"quorl:search:x\"}]}\n"},
        {"supplementary characters as lower-case escapes",
         {{kEmoji, Location(kExtensionB)}},
         L"{\"version\":1,\"entries\":[{\"query\":\"\\ud83d\\ude00\",\"path\":\"quorl:search:\\ud842\\udfb7\"}]}\n"},
        {"invalid entries left out",
         {{L"", Location(L"x")}, {L"ok", Location(L"ok")}, {L"tab\there", Location(L"y")}},
         L"{\"version\":1,\"entries\":[{\"query\":\"ok\",\"path\":\"quorl:search:ok\"}]}\n"},
        // The reader trims before checking, so a query of white space would make it refuse the file.
        {"query of white space left out",
         {{L"  ", Location(L"x")}, {L"ok", Location(L"ok")}},
         L"{\"version\":1,\"entries\":[{\"query\":\"ok\",\"path\":\"quorl:search:ok\"}]}\n"},
        // A lone surrogate would be written as a lone escape, which the reader refuses.
        {"unpaired surrogate left out",
         {{L"a\xd800", Location(L"x")}, {L"ok", Location(L"b\xdc00")}, {L"ok", Location(L"ok")}},
         L"{\"version\":1,\"entries\":[{\"query\":\"ok\",\"path\":\"quorl:search:ok\"}]}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The full text is compared, so member order, spacing and the closing line feed are all
        // part of the contract.
        EXPECT_EQ(SerializeSearchHistory(c.entries), c.text);
    }
}

TEST(SearchHistoryFormatTest, WritesAtMostFiftyValidEntries) {
    std::vector<SearchHistoryEntry> entries = NumberedEntries(60);
    // The invalid entry stands first to show that it takes none of the fifty places. If the cap
    // were applied before the check, q49 would be missing from the result.
    entries.insert(entries.begin(), SearchHistoryEntry{L"", Location(L"invalid")});
    std::vector<SearchHistoryEntry> parsed;
    ASSERT_TRUE(ParseSearchHistory(SerializeSearchHistory(entries), parsed));
    EXPECT_EQ(parsed, NumberedEntries(50));
}

TEST(SearchHistoryFormatTest, AListTooLargeForTheReaderKeepsTheNewestEntriesThatFit) {
    // Each path holds 16,000 supplementary characters, written as twelve bytes each: fifty of them
    // would make a file of about 9.6 MB.
    std::vector<SearchHistoryEntry> entries;
    // A path has 13 + 2 + 32000 units at most, which is within the limit for one entry. Only the
    // size of the whole file can therefore make the serializer drop any of them.
    for (int i = 0; i < 50; ++i) {
        entries.push_back({L"q" + std::to_wstring(i), Location(std::to_wstring(i) + SearchHistoryRepeat(kEmoji, 16000))});
    }
    const std::wstring text = SerializeSearchHistory(entries);
    // The limit is on bytes in the file, so the text is measured after conversion to UTF-8. At
    // about 192,000 bytes an entry, some 43 entries fit into 8 MiB.
    EXPECT_LE(Utf8(text).size(), kMaxSearchHistoryFileSize);
    std::vector<SearchHistoryEntry> parsed;
    ASSERT_TRUE(ParseSearchHistory(text, parsed));
    // These bounds keep the test from passing on an empty list or on one that was never cut. The
    // exact count is left open, as it depends on the bytes around the paths.
    ASSERT_GT(parsed.size(), 0u);
    ASSERT_LT(parsed.size(), 50u);
    // The survivors must be an unbroken run from the front, which means that the oldest entries
    // are the ones given up.
    EXPECT_EQ(parsed, std::vector<SearchHistoryEntry>(entries.begin(), entries.begin() + parsed.size()));
}

TEST(SearchHistoryParseTest, ReadsWhatTheWriterWrites) {
    struct Case {
        const char* name;
        std::vector<SearchHistoryEntry> entries;
    };
    // The last row sits on both limits: 2048 pairs make a query of 4096 units, and 16377 pairs
    // plus one letter plus the 13-unit prefix make a path of 32768.
    const Case cases[] = {
        {"empty", {}},
        {"plain", {{L"cats", Location(L"cats")}, {L"dogs", Location(L"dogs scope:C:\\Pets")}}},
        {"emoji", {{L"party " + kEmoji, Location(L"party " + kEmoji)}}},
        {"CJK Extension B", {{kExtensionB + L"\u5b57", Location(kExtensionB)}}},
        {"quotes, backslashes and slashes", {{L"\"\\/", Location(L"\\\\server\\share/\"x\"")}}},
        {"longest texts", {{SearchHistoryRepeat(kEmoji, 2048), Location(SearchHistoryRepeat(kExtensionB, 16377) + L"x")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts with an unrelated entry to show that a successful parse replaces the
        // vector and does not append to it.
        std::vector<SearchHistoryEntry> parsed = {{L"stale", Location(L"stale")}};
        ASSERT_TRUE(ParseSearchHistory(SerializeSearchHistory(c.entries), parsed));
        EXPECT_EQ(parsed, c.entries);
    }
}

TEST(SearchHistoryParseTest, AcceptsWhiteSpaceAndTheOtherFormsOfAPair) {
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<SearchHistoryEntry> entries;
    };
    // The reader takes somewhat more than the writer produces: white space around tokens, escaped
    // slashes, upper-case hex digits, and pairs stored raw instead of escaped. Queries are trimmed
    // after decoding, so an escaped line feed or tab at either end disappears as a plain blank
    // does.
    const Case cases[] = {
        {"white space between every token",
         L" \r\n{ \"version\" :\t1 , \"entries\" : [ { \"query\" : \"a\" , \"path\" : \"quorl:search:a\" } ] }\r\n\t ",
         {{L"a", Location(L"a")}}},
        {"empty list with white space", L"{\"version\":1,\"entries\":[ \n ]}", {}},
        {"no final line feed", FileWith({RawEntry(L"a", L"quorl:search:a")}), {{L"a", Location(L"a")}}},
        {"escaped slash", FileWith({RawEntry(L"a\\/b", L"quorl:search:a\\/b")}), {{L"a/b", Location(L"a/b")}}},
        {"upper-case escape digits", FileWith({RawEntry(L"\\uD83D\\uDE00", L"quorl:search:x")}), {{kEmoji, Location(L"x")}}},
        {"raw pair", FileWith({RawEntry(kEmoji, L"quorl:search:" + kExtensionB)}), {{kEmoji, Location(kExtensionB)}}},
        {"query trimmed on reading", FileWith({RawEntry(L"  a  ", L"quorl:search:a")}), {{L"a", Location(L"a")}}},
        {"query trimmed of escaped blanks", FileWith({RawEntry(L"\\n a \\t", L"quorl:search:a")}), {{L"a", Location(L"a")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SearchHistoryEntry> parsed;
        ASSERT_TRUE(ParseSearchHistory(c.text, parsed));
        EXPECT_EQ(parsed, c.entries);
    }
}

TEST(SearchHistoryParseTest, RefusesEverythingButTheWritersShape) {
    // A known good entry, so that rows about commas, braces and trailing text fail for the
    // structure and not for what the entry holds.
    const std::wstring ok = RawEntry(L"a", L"quorl:search:a");
    struct Case {
        const char* name;
        std::wstring text;
    };
    // The grammar is fixed: version then entries, query then path, no other members, and the
    // version is the bare digit 1. In strings, a numeric escape is accepted just for a surrogate
    // pair with both halves escaped, so letters, control units, lone halves and mixed raw and
    // escaped halves all fail. Entry rules apply after decoding, which is why an escaped tab
    // inside a query is refused even though the escape itself can be read.
    const Case cases[] = {
        {"empty text", L""},
        {"white space only", L"  \n"},
        {"path before query", FileWith({L"{\"path\":\"quorl:search:a\",\"query\":\"a\"}"})},
        {"version 2", L"{\"version\":2,\"entries\":[]}"},
        {"version 10", L"{\"version\":10,\"entries\":[]}"},
        {"version 1.0", L"{\"version\":1.0,\"entries\":[]}"},
        {"version as a string", L"{\"version\":\"1\",\"entries\":[]}"},
        {"entries before version", L"{\"entries\":[],\"version\":1}"},
        {"extra member after entries", L"{\"version\":1,\"entries\":[],\"x\":1}"},
        {"extra member before entries", L"{\"version\":1,\"x\":1,\"entries\":[]}"},
        {"missing entries", L"{\"version\":1}"},
        {"entries not an array", L"{\"version\":1,\"entries\":{}}"},
        {"extra member in an entry", FileWith({L"{\"query\":\"a\",\"path\":\"quorl:search:a\",\"x\":\"y\"}"})},
        {"missing path", FileWith({L"{\"query\":\"a\"}"})},
        {"path not a string", FileWith({L"{\"query\":\"a\",\"path\":1}"})},
        {"key in other case", FileWith({L"{\"Query\":\"a\",\"path\":\"quorl:search:a\"}"})},
        {"trailing comma in the list", L"{\"version\":1,\"entries\":[" + ok + L",]}"},
        {"missing comma between entries", L"{\"version\":1,\"entries\":[" + ok + ok + L"]}"},
        {"missing closing brace", L"{\"version\":1,\"entries\":[" + ok + L"]"},
        {"text after the object", FileWith({ok}) + L"x"},
        {"second object", FileWith({ok}) + L"{}"},
        {"unterminated string", L"{\"version\":1,\"entries\":[{\"query\":\"a"},
        {"escape \\b", FileWith({RawEntry(L"a\\bb", L"quorl:search:a")})},
        {"escape \\f", FileWith({RawEntry(L"a\\fb", L"quorl:search:a")})},
        {"unknown escape \\x", FileWith({RawEntry(L"a\\xb", L"quorl:search:a")})},
        {"escape of a letter", FileWith({RawEntry(L"\\u0041", L"quorl:search:a")})},
        {"escape of U+00E9", FileWith({RawEntry(L"\\u00e9", L"quorl:search:a")})},
        {"escape of a control unit", FileWith({RawEntry(L"a\\u0001", L"quorl:search:a")})},
        {"escape of a tab", FileWith({RawEntry(L"a\\u0009b", L"quorl:search:a")})},
        {"escaped lone high surrogate", FileWith({RawEntry(L"a\\ud83d", L"quorl:search:a")})},
        {"escaped lone low surrogate", FileWith({RawEntry(L"a\\ude00", L"quorl:search:a")})},
        {"escaped low before high", FileWith({RawEntry(L"\\ude00\\ud83d", L"quorl:search:a")})},
        {"escaped high before a letter escape", FileWith({RawEntry(L"\\ud83d\\u0041", L"quorl:search:a")})},
        {"escaped high before a raw low", FileWith({RawEntry(L"\\ud83d\xde00", L"quorl:search:a")})},
        {"raw high before an escaped low", FileWith({RawEntry(L"\xd83d\\ude00", L"quorl:search:a")})},
        {"raw lone high surrogate", FileWith({RawEntry(L"a\xd83d", L"quorl:search:a")})},
        {"raw lone low surrogate", FileWith({RawEntry(L"a\xde00", L"quorl:search:a")})},
        {"short escape", FileWith({RawEntry(L"\\ud83", L"quorl:search:a")})},
        {"escape with a non-hex digit", FileWith({RawEntry(L"\\ud83g\\ude00", L"quorl:search:a")})},
        {"raw tab in a string", FileWith({RawEntry(L"a\tb", L"quorl:search:a")})},
        {"raw line feed in a string", FileWith({RawEntry(L"a", L"quorl:search:a\nb")})},
        {"escaped tab inside the query", FileWith({RawEntry(L"a\\tb", L"quorl:search:a")})},
        {"escaped line feed inside the path", FileWith({RawEntry(L"a", L"quorl:search:a\\nb")})},
        {"DEL in the path", FileWith({RawEntry(L"a", L"quorl:search:a\x7f")})},
        {"query of spaces", FileWith({RawEntry(L"   ", L"quorl:search:a")})},
        {"path without the prefix", FileWith({RawEntry(L"a", L"C:\\\\Temp")})},
        {"string past 32768 units", FileWith({RawEntry(L"a", SearchHistoryRepeat(L"p", 32769))})},
        {"string past 32768 units through a pair", FileWith({RawEntry(L"a", SearchHistoryRepeat(L"p", 32767) + kEmoji)})},
        {"one invalid entry among valid ones", FileWith({ok, RawEntry(L"", L"quorl:search:b"), ok})},
        {"invalid entry after the fiftieth", [] {
             // Fifty-five valid entries come first, so the bad one lies beyond the fifty that are
             // kept. Parsing must go on checking entries it will not store, and one bad entry
             // still refuses the whole text.
             std::vector<std::wstring> raw;
             for (const SearchHistoryEntry& entry : NumberedEntries(55)) raw.push_back(RawEntry(entry.query, entry.path));
             raw.push_back(RawEntry(L"x", L"elsewhere"));
             return FileWith(raw);
         }()},
        {"byte-order mark in the text", L"\xfeff" + FileWith({ok})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused text must leave the caller's vector as it was, which is what lets a failed
        // load keep the current list.
        std::vector<SearchHistoryEntry> parsed = {{L"kept", Location(L"kept")}};
        EXPECT_FALSE(ParseSearchHistory(c.text, parsed));
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed.front().query, L"kept");
    }
}

TEST(SearchHistoryParseTest, TakesTheFirstFiftyDistinctPaths) {
    std::vector<std::wstring> raw;
    // With the repeat inserted below, the text holds 61 entries. The first of two equal paths
    // wins, as the front is the newest, and the skipped repeat uses none of the fifty places: q0
    // to q49 remain.
    for (const SearchHistoryEntry& entry : NumberedEntries(60)) raw.push_back(RawEntry(entry.query, entry.path));
    // A repeat of the first path in other letter case is skipped, not refused.
    raw.insert(raw.begin() + 1, RawEntry(L"again", L"quorl:search:Q0"));
    std::vector<SearchHistoryEntry> parsed;
    ASSERT_TRUE(ParseSearchHistory(FileWith(raw), parsed));
    EXPECT_EQ(parsed, NumberedEntries(50));
}

TEST(SearchHistoryParseTest, RefusesATextLongerThanTheFileLimit) {
    const std::wstring body = FileWith({RawEntry(L"a", L"quorl:search:a")});
    // The body is plain ASCII, so units and bytes agree, and trailing blanks are allowed. The
    // padding therefore brings the text exactly to the limit without altering its meaning.
    std::wstring text = body + std::wstring(kMaxSearchHistoryFileSize - body.size(), L' ');
    std::vector<SearchHistoryEntry> parsed;
    EXPECT_TRUE(ParseSearchHistory(text, parsed));
    EXPECT_EQ(parsed.size(), 1u);
    // One blank more is the whole difference between the accepted and the refused text.
    text.push_back(L' ');
    parsed.clear();
    EXPECT_FALSE(ParseSearchHistory(text, parsed));
    EXPECT_TRUE(parsed.empty());
}

// --- Reading the file -----------------------------------------------------------------------------

class SearchHistoryLoadTest : public ::testing::Test {
protected:
    // Load is given the folder and finds this file name in it, so the name here has to match the
    // one used by Load.
    std::wstring SearchHistoryFilePath() const { return dir_.Child(L"search_history.json"); }

    // A history that already holds one entry, so that a refused file shows it kept what it held.
    static SearchHistory Preloaded() {
        SearchHistory history;
        history.Add(L"kept", Location(L"kept"));
        return history;
    }

    // GoogleTest builds a new fixture object for each test, so files written by one test are not
    // seen by the next.
    quorl::test::TempDir dir_;
};

TEST_F(SearchHistoryLoadTest, ReadsValidFilesAndKeepsTheListOnAnyFailure) {
    const std::string one = Utf8(FileWith({RawEntry(L"a", L"quorl:search:a")}));
    // Built by hand rather than with the serializer, which would stop at fifty entries.
    std::string sixty = "{\"version\":1,\"entries\":[";
    for (size_t i = 0; i < 60; ++i) {
        if (i > 0) sixty += ",";
        sixty += "{\"query\":\"q" + std::to_string(i) + "\",\"path\":\"quorl:search:q" + std::to_string(i) + "\"}";
    }
    sixty += "]}\n";
    // More than 8 MiB of bytes but far fewer UTF-16 units: only the byte limit refuses it.
    std::string wide_paths = "{\"version\":1,\"entries\":[";
    // This is 30000 characters of three UTF-8 bytes each, hence 90,000 bytes but 30,000 units. A
    // path stays below 32768 units, while a hundred of them make about 9,000,000 bytes, above the
    // 8,388,608 allowed.
    std::string ideographs;
    for (int i = 0; i < 30000; ++i) ideographs += "\xe4\xb8\x80";
    for (size_t i = 0; i < 100; ++i) {
        if (i > 0) wide_paths += ",";
        // The index in front of the ideographs keeps the paths distinct, so the entries are not
        // repeats of one another.
        wide_paths += "{\"query\":\"q\",\"path\":\"quorl:search:" + std::to_string(i) + ideographs + "\"}";
    }
    wide_paths += "]}\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        size_t count;
    };
    // Where a row does not load, the count of 1 is the preloaded entry. A UTF-8 byte-order mark is
    // accepted here although the parser refuses U+FEFF in its text, so loading has to remove it
    // first. In the invalid UTF-8 row, the byte c3 starts a two-byte sequence and 28 cannot
    // continue it.
    const Case cases[] = {
        {"one entry", one, true, 1},
        {"byte-order mark", "\xef\xbb\xbf" + one, true, 1},
        {"sixty entries", sixty, true, 50},
        {"empty list", "{\"version\":1,\"entries\":[]}\n", true, 0},
        {"empty file", "", false, 1},
        {"invalid UTF-8", "{\"version\":1,\"entries\":[{\"query\":\"\xc3\x28\",\"path\":\"quorl:search:a\"}]}", false, 1},
        {"path before query", "{\"version\":1,\"entries\":[{\"path\":\"quorl:search:a\",\"query\":\"a\"}]}", false, 1},
        {"version 2", "{\"version\":2,\"entries\":[]}", false, 1},
        {"escaped tab in the query", "{\"version\":1,\"entries\":[{\"query\":\"a\\tb\",\"path\":\"quorl:search:a\"}]}", false,
         1},
        {"exactly 8 MiB", one + std::string(kMaxSearchHistoryFileSize - one.size(), ' '), true, 1},
        {"one byte more than 8 MiB", one + std::string(kMaxSearchHistoryFileSize - one.size() + 1, ' '), false, 1},
        {"valid entries filling more than 8 MiB", wide_paths, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(quorl::test::WriteBytes(SearchHistoryFilePath(), c.bytes));
        SearchHistory history = Preloaded();
        EXPECT_EQ(history.Load(dir_.Path()), c.loads);
        EXPECT_EQ(history.entries.size(), c.count);
        // The empty list loads with no entries, and front() must not be called on an empty vector.
        if (!c.loads) {
            EXPECT_EQ(history.entries.front().query, L"kept");
        }
    }
}

TEST_F(SearchHistoryLoadTest, AMissingFileOrFolderOrANonPersistentHistoryReadsNothing) {
    SearchHistory history = Preloaded();
    // The folder exists but holds no file yet; the next call passes no folder at all. Both report
    // false and keep the preloaded entry.
    EXPECT_FALSE(history.Load(dir_.Path()));
    EXPECT_FALSE(history.Load(std::wstring()));
    ASSERT_TRUE(quorl::test::WriteBytes(SearchHistoryFilePath(), "{\"version\":1,\"entries\":[]}\n"));
    // The file is now present and valid, so the flag alone accounts for the refusal.
    history.persistent = false;
    EXPECT_FALSE(history.Load(dir_.Path()));
    EXPECT_EQ(history.entries.size(), 1u);
    history.persistent = true;
    // Setting the flag back makes the same file load, and its empty list replaces the preloaded
    // entry. An empty list is a successful read, unlike a missing file.
    EXPECT_TRUE(history.Load(dir_.Path()));
    EXPECT_TRUE(history.entries.empty());
}

TEST_F(SearchHistoryLoadTest, AWrittenListTooLargeForFiftyEntriesStillLoads) {
    std::vector<SearchHistoryEntry> entries;
    for (int i = 0; i < 50; ++i) {
        entries.push_back({L"q" + std::to_wstring(i), Location(std::to_wstring(i) + SearchHistoryRepeat(kExtensionB, 16000))});
    }
    // Writes the text through the project's own file helper, so the size cut made by the
    // serializer is checked against the byte limit that Load applies to a real file.
    ASSERT_TRUE(quorl::WriteFileAtomically(SearchHistoryFilePath(), SerializeSearchHistory(entries)));
    SearchHistory history;
    ASSERT_TRUE(history.Load(dir_.Path()));
    ASSERT_GT(history.entries.size(), 0u);
    EXPECT_EQ(history.entries.front(), entries.front());
}

// --- The background writer ------------------------------------------------------------------------

// Records every write the writer makes and can hold the first one until the test releases it.
class WriterTest : public ::testing::Test {
protected:
    // Holds its own copies, because the recorder receives the text as a view and the test reads it
    // after the write function has returned.
    struct Write {
        std::wstring target;
        std::wstring text;
    };

    // The returned function runs on the writer's thread and uses this fixture. The writers are
    // locals of the test bodies, so they are gone before the fixture's members are destroyed.
    SearchHistoryWriter::WriteFunction Recorder() {
        return [this](const std::wstring& target, std::wstring_view text) {
            std::unique_lock lock(mutex_);
            writes_.push_back({target, std::wstring(text)});
            changed_.notify_all();
            // The write is recorded and announced before it blocks, so a test can wait for it and
            // then act while it is held. Waiting gives up the mutex, which lets Writes() and
            // Release() run meanwhile. The size test limits the hold to the first write.
            if (hold_first_ && writes_.size() == 1) changed_.wait(lock, [this] { return released_; });
            return true;
        };
    }

    void WaitForWrites(size_t count) {
        std::unique_lock lock(mutex_);
        // Compares with at least count, so a further write does not upset the wait. There is no
        // time limit, so count must be a number the test really brings about.
        changed_.wait(lock, [&] { return writes_.size() >= count; });
    }

    void Release() {
        std::lock_guard lock(mutex_);
        // The flag is set under the mutex and stays set, so a release that comes before the
        // recorder starts to wait is not lost.
        released_ = true;
        changed_.notify_all();
    }

    std::vector<Write> Writes() {
        // Returns a copy taken under the lock, which the test can examine while the writer thread
        // is still running.
        std::lock_guard lock(mutex_);
        return writes_;
    }

    static SearchHistorySnapshot SnapshotOf(size_t count) { return SearchHistorySnapshot{true, NumberedEntries(count)}; }

    // Guards writes_ and released_, which the test and the writer thread both use.
    std::mutex mutex_;
    // Signals both a new write and the release. Waiters on either side share it, hence notify_all
    // and a predicate for each wait.
    std::condition_variable changed_;
    std::vector<Write> writes_;
    // Has to be set before the writer starts, as the tests change it without taking the mutex.
    bool hold_first_ = false;
    bool released_ = false;
    quorl::test::TempDir dir_;
};

TEST_F(WriterTest, SubmitsDuringAWriteCoalesceIntoOneMoreWriteOfTheNewestList) {
    hold_first_ = true;
    SearchHistoryWriter writer(Recorder());
    writer.Start(dir_.Child(L"history.json"));
    writer.Submit(SnapshotOf(1));
    // Ensures that the first snapshot has left the queue and is being written. Without this wait,
    // a later Submit could replace it first, and there might be a single write.
    WaitForWrites(1);
    // Snapshots 2 to 6 arrive while the first write is held. Each takes the place of the one
    // waiting, so only the list of six entries is left to write.
    for (size_t count = 2; count <= 6; ++count) writer.Submit(SnapshotOf(count));
    Release();
    // Stop returns after the waiting snapshot has been written, so the recorded writes are
    // complete when they are read below.
    writer.Stop();
    const std::vector<Write> writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].text, SerializeSearchHistory(NumberedEntries(1)));
    EXPECT_EQ(writes[1].text, SerializeSearchHistory(NumberedEntries(6)));
    EXPECT_EQ(writes[1].target, dir_.Child(L"history.json"));
}

// A write held as one on a stalled disk is: the bounded stop returns while it is held and the log
// says the save was left running; the change handed over meanwhile is not dropped: the writer
// finishes it on its own.
TEST_F(WriterTest, ABoundedStopReturnsWhileAWriteIsHeldAndTheLeftWriterStillWritesTheNewestList) {
    // The log goes into the temporary folder, so the line the writer logs can be read back from
    // there.
    ASSERT_TRUE(quorl::diag::StartRuntimeLog(dir_.Path(), "test"));
    hold_first_ = true;
    SearchHistoryWriter writer(Recorder());
    writer.Start(dir_.Child(L"history.json"));
    writer.Submit(SnapshotOf(1));
    WaitForWrites(1);
    // Waits behind the held write. This is the change that must survive the stop that runs out of
    // time.
    writer.Submit(SnapshotOf(2));

    // A false result means that the writer had not finished when the limit ran out. The write is
    // still blocked in the recorder at this point.
    EXPECT_FALSE(writer.StopWithin(50));
    EXPECT_EQ(Writes().size(), 1u) << "the stop returned while the write was held";
    // Comes after the stop was requested, so it must not replace the waiting list of two entries.
    writer.Submit(SnapshotOf(3));
    // The log lines have to be in the file before it is read, otherwise the count below could miss
    // the event.
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(30000));
    size_t left = 0;
    for (const quorl::test::EventLine& line : quorl::test::ReadEventLines(
             dir_.Path() + L"\\Diagnostics\\Runtime\\" +
             quorl::diag::RuntimeEventFileName("test", GetCurrentProcessId()))) {
        if (line.event == "search_history_save_left_running") ++left;
    }
    // The log is closed while the temporary folder that contains its file still exists.
    quorl::diag::RuntimeLog::Instance().Stop();
    EXPECT_EQ(left, 1u);

    Release();
    // Waits for the second write before Stop is called again, which shows that the writer left
    // behind gets to it without further help.
    WaitForWrites(2);
    // The full stop ends the writer's use of the recorder before the test leaves its scope.
    writer.Stop();
    const std::vector<Write> writes = Writes();
    ASSERT_EQ(writes.size(), 2u) << "a snapshot handed over after the stop is dropped";
    EXPECT_EQ(writes[1].text, SerializeSearchHistory(NumberedEntries(2)));
}

TEST_F(WriterTest, StopWritesTheChangeMadeJustBeforeAndARestartReadsIt) {
    SearchHistory history;
    history.Add(L"party " + kEmoji, Location(L"party " + kEmoji));
    history.Add(kExtensionB, Location(kExtensionB + L" scope:C:\\Temp"));
    history.Add(L"say \"hi\" / bye", Location(L"say"));
    {
        // With no function passed in, the writer uses its own way of writing, so this test covers
        // the real file.
        SearchHistoryWriter writer;
        writer.Start(dir_.Child(L"search_history.json"));
        writer.Submit(history.Snapshot());
        // Follows the Submit at once, as a change made just before exit would. Stop has to write
        // the waiting snapshot rather than drop it.
        writer.Stop();
    }
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(dir_.Child(L"search_history.json"), bytes));
    EXPECT_EQ(bytes, Utf8(SerializeSearchHistory(history.entries)));
    // The supplementary character is in the file as an escape, not as raw UTF-8 bytes.
    EXPECT_NE(bytes.find("\\ud842\\udfb7"), std::string::npos);
    // The first line feed found is also the last byte, so the file is a single line.
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);

    // A fresh object stands for the next run of the program, and it must get the same entries in
    // the same order.
    SearchHistory restarted;
    ASSERT_TRUE(restarted.Load(dir_.Path()));
    EXPECT_EQ(restarted.entries, history.entries);
}

TEST_F(WriterTest, AnEmptyTargetMeansTheFileInTheDataFolder) {
    const std::wstring data_folder = quorl::app::GetUserDataDirectory();
    if (data_folder.empty()) GTEST_SKIP() << "no per-user data folder on this machine";
    // The recorder stands in for the disk write, so the real history file in the user's folder is
    // not touched by this test.
    SearchHistoryWriter writer(Recorder());
    // An empty target makes the writer work out the path itself from the data folder.
    writer.Start(L"");
    writer.Submit(SnapshotOf(1));
    writer.Stop();
    const std::vector<Write> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].target, data_folder + L"\\search_history.json");
}

TEST_F(WriterTest, NonPersistentSnapshotsAndSubmitsAfterStopWriteNothing) {
    SearchHistoryWriter writer(Recorder());
    writer.Start(dir_.Child(L"history.json"));
    // The first member of the snapshot is the persistent flag. With false, the snapshot is not
    // written, even by the Stop that follows.
    writer.Submit(SearchHistorySnapshot{false, NumberedEntries(3)});
    writer.Submit(SearchHistorySnapshot{false, NumberedEntries(4)});
    writer.Stop();
    writer.Submit(SnapshotOf(5));
    // A second Stop on a writer that has already stopped must simply return.
    writer.Stop();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(WriterTest, AWriteThatThrowsIsIgnoredAndTheNextSnapshotIsWritten) {
    // Declared before the writer, as are the mutex and the texts in it, so they outlive the thread
    // that uses them.
    std::vector<std::wstring> texts;
    std::mutex texts_mutex;
    SearchHistoryWriter writer([&](const std::wstring&, std::wstring_view text) -> bool {
        std::lock_guard lock(texts_mutex);
        texts.emplace_back(text);
        // The exception leaves the write function on the writer's thread, where it must be caught:
        // an exception escaping a thread ends the process.
        if (texts.size() == 1) throw std::runtime_error("disk gone");
        return false;
    });
    writer.Start(dir_.Child(L"history.json"));
    writer.Submit(SnapshotOf(1));
    writer.Stop();
    // A stopped writer can be started again, even after its last write threw.
    writer.Start(dir_.Child(L"history.json"));
    writer.Submit(SnapshotOf(2));
    writer.Stop();
    // Two calls for two snapshots show that neither the thrown write nor the one that returned
    // false was tried again.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], SerializeSearchHistory(NumberedEntries(2)));
}

TEST_F(WriterTest, StoppingFromTheWriterThreadIsRefusedAndTheWriterKeepsRunning) {
    // The write function needs the writer that it is passed to, so it goes through a pointer that
    // is set after construction and before Start.
    SearchHistoryWriter* self = nullptr;
    std::error_code refused;
    bool tried = false;
    std::vector<std::wstring> texts;
    std::mutex texts_mutex;
    std::condition_variable texts_changed;
    SearchHistoryWriter writer([&](const std::wstring&, std::wstring_view text) {
        std::error_code code;
        {
            // The lock ends with this block and is not held while Stop is called below.
            std::lock_guard lock(texts_mutex);
            texts.emplace_back(text);
            // The attempt to stop is made in the first write alone; the second write just records
            // its text.
            if (texts.size() > 1) return true;
        }
        try {
            // Runs on the writer's own thread, which cannot wait for itself to end. Stop must
            // throw instead of blocking.
            self->Stop();
        } catch (const std::system_error& error) {
            code = error.code();
        }
        std::lock_guard lock(texts_mutex);
        // The outcome is published under the mutex together with tried, so the test thread sees
        // both once its wait ends.
        refused = code;
        tried = true;
        texts_changed.notify_all();
        return true;
    });
    self = &writer;
    writer.Start(dir_.Child(L"history.json"));
    writer.Submit(SnapshotOf(1));
    {
        std::unique_lock lock(texts_mutex);
        // The test waits for the attempt to finish before it calls Stop itself, so the two calls
        // do not overlap.
        texts_changed.wait(lock, [&] { return tried; });
    }
    // This snapshot is written only if the refused Stop left the writer running and still
    // accepting work.
    writer.Submit(SnapshotOf(2));
    writer.Stop();
    EXPECT_EQ(refused, std::make_error_code(std::errc::resource_deadlock_would_occur));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], SerializeSearchHistory(NumberedEntries(2)));
}

TEST_F(WriterTest, StartingTwiceIsRefused) {
    SearchHistoryWriter writer(Recorder());
    writer.Start(dir_.Child(L"history.json"));
    // The second Start must throw without taking over the new target: the write below still goes
    // to history.json.
    EXPECT_THROW(writer.Start(dir_.Child(L"other.json")), std::logic_error);
    writer.Submit(SnapshotOf(1));
    writer.Stop();
    const std::vector<Write> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].target, dir_.Child(L"history.json"));
}

}  // namespace
