/*
 * Checks how saved searches get from a JSON file into a list, and which entries and files are
 * refused on the way. LoadFile reads the file, the objects of its "searches" array are cut out as
 * text, and each one becomes an entry if it meets the limits that Normalize applies. Loading has
 * distinct failure results: a missing file empties the list and succeeds, an unreadable one
 * empties it and fails, and a readable one with damaged JSON or another schema fails but keeps the
 * old list. The tests therefore start many loads from a store that already holds an entry.
 */
#include "app/settings/saved_searches.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/data_folder.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::app::ExtractSearchObjects;
using quorl::app::SavedSearch;
using quorl::app::SavedSearchMode;
using quorl::app::SavedSearchStore;

std::wstring Repeat(wchar_t unit, size_t count) { return std::wstring(count, unit); }
std::string RepeatA(char unit, size_t count) { return std::string(count, unit); }

// Returns the names in list order, so one comparison checks which entries were kept, how many
// there are and how they are ordered.
std::vector<std::wstring> NamesOf(const SavedSearchStore& store) {
    std::vector<std::wstring> names;
    for (const SavedSearch& search : store.Searches()) names.push_back(search.name);
    return names;
}

// One object of the file, members as given.
std::string Search(const std::string& members) { return "{" + members + "}"; }

// Both arguments are put in as raw JSON. That lets a test pass a schema of "\"1\"" to get a string
// instead of a number, or array elements such as 3 that are no objects.
std::string File(const std::vector<std::string>& objects, const std::string& schema = "1") {
    std::string text = "{\"schema\": " + schema + ", \"searches\": [";
    for (size_t i = 0; i < objects.size(); ++i) text += (i > 0 ? ",\n  " : "\n  ") + objects[i];
    return text + "\n]}\n";
}

// The name is inserted without escaping, so it has to be valid inside a JSON string already. The
// query is needed because a search in mode "name" is refused without one.
std::string Valid(const std::string& name) {
    return Search("\"name\": \"" + name + "\", \"mode\": \"name\", \"root\": \"C:\\\\Data\", \"query\": \"*.txt\"");
}

// Normalize changes the entry in place and returns whether it may be kept. After trimming, a name
// needs 1 to 128 units and a root 1 to 32768. A query may have up to 4096 units and may be empty
// only for a duplicate search.
TEST(SavedSearchNormalizeTest, TrimsNameAndRootAndChecksTheLimits) {
    struct Case {
        const char* name;
        SavedSearch search;
        bool accepted;
        std::wstring name_after;
        std::wstring root_after;
    };
    // Fills the fields as given, without normalizing, so the rows can hold blanks and lengths
    // beyond the limits.
    const auto make = [](std::wstring name, SavedSearchMode mode, std::wstring root, std::wstring query) {
        SavedSearch search;
        search.name = std::move(name);
        search.mode = mode;
        search.root = std::move(root);
        search.query = std::move(query);
        return search;
    };
    // The limits are tested on both sides, as with 128 and 129 units. A name of 128 units between
    // two pairs of blanks has 132 before trimming and is still accepted, so the length must be
    // checked afterwards. Refused entries are trimmed too: a name of blanks only ends up empty.
    const Case cases[] = {
        {"plain", make(L"Logs", SavedSearchMode::kName, L"C:\\Logs", L"*.log"), true, L"Logs", L"C:\\Logs"},
        {"blanks around name and root",
         make(L" \t Logs \r\n", SavedSearchMode::kContent, L"  C:\\Logs\t", L"error"), true, L"Logs", L"C:\\Logs"},
        {"name of 128 units", make(Repeat(L'n', 128), SavedSearchMode::kName, L"C:\\", L"q"), true, Repeat(L'n', 128),
         L"C:\\"},
        {"name of 129 units", make(Repeat(L'n', 129), SavedSearchMode::kName, L"C:\\", L"q"), false, Repeat(L'n', 129),
         L"C:\\"},
        {"name of 128 units after trimming", make(L"  " + Repeat(L'n', 128) + L"  ", SavedSearchMode::kName, L"C:\\", L"q"),
         true, Repeat(L'n', 128), L"C:\\"},
        {"name of blanks only", make(L" \t\r\n", SavedSearchMode::kName, L"C:\\", L"q"), false, L"", L"C:\\"},
        {"empty root", make(L"n", SavedSearchMode::kName, L"   ", L"q"), false, L"n", L""},
        {"root of 32768 units", make(L"n", SavedSearchMode::kName, Repeat(L'r', 32768), L"q"), true, L"n",
         Repeat(L'r', 32768)},
        {"root of 32769 units", make(L"n", SavedSearchMode::kName, Repeat(L'r', 32769), L"q"), false, L"n",
         Repeat(L'r', 32769)},
        {"query of 4096 units", make(L"n", SavedSearchMode::kContent, L"C:\\", Repeat(L'q', 4096)), true, L"n", L"C:\\"},
        {"query of 4097 units", make(L"n", SavedSearchMode::kContent, L"C:\\", Repeat(L'q', 4097)), false, L"n", L"C:\\"},
        {"name search without query", make(L"n", SavedSearchMode::kName, L"C:\\", L""), false, L"n", L"C:\\"},
        {"content search without query", make(L"n", SavedSearchMode::kContent, L"C:\\", L""), false, L"n", L"C:\\"},
        {"duplicate search without query", make(L"n", SavedSearchMode::kDuplicates, L"C:\\", L""), true, L"n", L"C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are const and Normalize modifies its object, so it works on a copy, and the row
        // keeps the original query for the last check.
        SavedSearch search = c.search;
        EXPECT_EQ(search.Normalize(), c.accepted);
        EXPECT_EQ(search.name, c.name_after);
        EXPECT_EQ(search.root, c.root_after);
        EXPECT_EQ(search.query, c.search.query);
    }
}

// No query in the table above has blanks at its ends, so only this test would notice if Normalize
// began to trim them.
TEST(SavedSearchNormalizeTest, LeavesTheQueryUntrimmed) {
    SavedSearch search;
    search.name = L"n";
    search.root = L"C:\\";
    search.query = L"  spaced  ";
    ASSERT_TRUE(search.Normalize());
    EXPECT_EQ(search.query, L"  spaced  ");
}

// Finds the "searches" member of the top-level object and returns the text of each object in its
// array, braces included. Anything other than such an array gives an empty result.
TEST(ExtractSearchObjectsTest, CutsOutTheObjectsOfTheArray) {
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<std::wstring> objects;
    };
    // Braces within strings must not count, and an escaped quote does not end a string:
    // {"name":"a\"}"} is one object. A nested array is entered, and its closing bracket ends the
    // walk, so [[{"a":1}],{"b":2}] yields only the first object. The last row lacks the outer
    // closing brace and yields nothing, even though its array is complete.
    const Case cases[] = {
        {"two objects", L"{\"searches\": [{\"a\":1}, {\"b\":2}]}", {L"{\"a\":1}", L"{\"b\":2}"}},
        {"empty array", L"{\"searches\": []}", {}},
        {"brace inside a quoted name", L"{\"searches\":[{\"name\":\"x}\",\"k\":1},{\"b\":2}]}",
         {L"{\"name\":\"x}\",\"k\":1}", L"{\"b\":2}"}},
        {"escaped quote before a brace", L"{\"searches\":[{\"name\":\"a\\\"}\"}]}", {L"{\"name\":\"a\\\"}\"}"}},
        {"nested object kept whole", L"{\"searches\":[{\"o\":{\"p\":{}}}]}", {L"{\"o\":{\"p\":{}}}"}},
        {"values that are not objects", L"{\"searches\":[1, \"{not}\", true, null, {\"a\":1}]}", {L"{\"a\":1}"}},
        {"bracket inside an object", L"{\"searches\":[{\"list\":[1,2]},{\"b\":2}]}", {L"{\"list\":[1,2]}", L"{\"b\":2}"}},
        {"nested array ends the walk", L"{\"searches\":[[{\"a\":1}],{\"b\":2}]}", {L"{\"a\":1}"}},
        {"first of two members", L"{\"searches\":[{\"a\":1}],\"searches\":[{\"b\":2}]}", {L"{\"a\":1}"}},
        {"not an array", L"{\"searches\":{\"a\":1}}", {}},
        {"missing", L"{\"other\":[{\"a\":1}]}", {}},
        {"only nested deeper", L"{\"x\":{\"searches\":[{\"a\":1}]}}", {}},
        {"damaged top-level object", L"{\"searches\":[{\"a\":1}]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractSearchObjects(c.text), c.objects);
    }
}

// The visitor gets views and not strings, so they stay valid only while the text exists unchanged.
TEST(ForEachSearchObjectTest, HandsOutViewsIntoTheTextAndStopsWhenAsked) {
    const std::wstring text = L"{\"searches\":[{\"a\":1},{\"b\":2},{\"c\":3},{\"d\":4}]}";
    std::vector<std::wstring_view> seen;
    quorl::app::ForEachSearchObject(text, [&seen](std::wstring_view object) {
        seen.push_back(object);
        // True asks for the next object. After the first one the size is 1 and the walk goes on;
        // after the second it is 2 and the walk stops, leaving the last two objects unvisited.
        return seen.size() < 2;
    });
    ASSERT_EQ(seen.size(), 2u) << "the walk ends when the visitor says so";
    EXPECT_EQ(seen[0], L"{\"a\":1}");
    EXPECT_EQ(seen[1], L"{\"b\":2}");
    for (std::wstring_view object : seen) {
        // The whole range of each view has to lie inside the buffer of the text, which a view of a
        // copied string would not.
        EXPECT_TRUE(object.data() >= text.data() && object.data() + object.size() <= text.data() + text.size())
            << "objects are not copied";
    }
}

// Gives each test its own folder and one fixed file path in it. GoogleTest creates a new fixture
// object per test, so tests do not see each other's files.
class SavedSearchStoreTest : public ::testing::Test {
protected:
    std::wstring FilePath() const { return dir_.Child(L"saved_searches.json"); }

    // A store that already holds one entry named "previous".
    SavedSearchStore Preloaded() {
        // The checks here use EXPECT because the ASSERT macros return without a value and cannot
        // be used in a function that returns a store. The file stays on disk afterwards, so a test
        // has to overwrite or delete it before the next load.
        SavedSearchStore store;
        EXPECT_TRUE(quorl::test::WriteBytes(FilePath(), File({Valid("previous")})));
        EXPECT_TRUE(store.LoadFile(FilePath()));
        EXPECT_EQ(NamesOf(store), std::vector<std::wstring>{L"previous"});
        return store;
    }

    quorl::test::TempDir dir_;
};

// Covers files that can be read as text. The return value tells whether the file as a whole was
// taken; single entries that are refused are left out without making the load fail.
TEST_F(SavedSearchStoreTest, LoadsTheEntriesThatPassTheChecks) {
    std::vector<std::string> many;
    // More entries than the list takes: of s0 to s149 only the first hundred, s0 to s99, are kept.
    for (int i = 0; i < 150; ++i) many.push_back(Valid("s" + std::to_string(i)));
    std::vector<std::wstring> first_hundred;
    for (int i = 0; i < 100; ++i) first_hundred.push_back(L"s" + std::to_wstring(i));
    // Entries that are dropped do not count towards the hundred.
    std::vector<std::string> refused_first(20, Valid(""));
    // The 20 refused entries have empty names. If they used up places, the list would end at s79
    // instead of s99.
    refused_first.insert(refused_first.end(), many.begin(), many.end());

    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        std::vector<std::wstring> names;
    };
    // Rows that fail expect "previous", which shows that the old list was kept, while rows that
    // load without a usable entry expect an empty list. Modes must match exactly, so "Name" is
    // refused. Escapes are decoded before the checks, so a name written as \t \r\n counts as
    // blanks only.
    const Case cases[] = {
        {"one entry", File({Valid("one")}), true, {L"one"}},
        {"byte-order mark", "\xef\xbb\xbf" + File({Valid("bom")}), true, {L"bom"}},
        {"no entries", File({}), true, {}},
        {"schema 2 keeps the list", File({Valid("two")}, "2"), false, {L"previous"}},
        {"schema as a string keeps the list", File({Valid("two")}, "\"1\""), false, {L"previous"}},
        {"no schema keeps the list", "{\"searches\": [" + Valid("x") + "]}", false, {L"previous"}},
        {"damaged file keeps the list", File({Valid("x")}) + "}", false, {L"previous"}},
        {"no searches member", "{\"schema\": 1}", true, {}},
        {"mode with a capital letter", File({Search("\"name\":\"a\",\"mode\":\"Name\",\"root\":\"C:\\\\\",\"query\":\"q\""),
                                             Valid("b")}),
         true, {L"b"}},
        {"mode missing", File({Search("\"name\":\"a\",\"root\":\"C:\\\\\",\"query\":\"q\"")}), true, {}},
        {"mode as a number", File({Search("\"name\":\"a\",\"mode\":0,\"root\":\"C:\\\\\",\"query\":\"q\"")}), true, {}},
        {"duplicates without a query", File({Search("\"name\":\"dups\",\"mode\":\"duplicates\",\"root\":\"D:\\\\\"")}),
         true, {L"dups"}},
        {"name search without a query", File({Search("\"name\":\"a\",\"mode\":\"name\",\"root\":\"D:\\\\\"")}), true, {}},
        {"name of 129 characters", File({Valid(RepeatA('n', 129)), Valid(RepeatA('m', 128))}), true,
         {Repeat(L'm', 128)}},
        {"name of blanks only", File({Valid(" \\t \\r\\n "), Valid("b")}), true, {L"b"}},
        {"name not a string", File({Search("\"name\":5,\"mode\":\"name\",\"root\":\"C:\\\\\",\"query\":\"q\"")}), true,
         {}},
        {"escapes decoded in the name", File({Valid("caf\\u00e9 \\\"x\\\"")}), true, {L"caf\u00e9 \"x\""}},
        {"name ending with a brace", File({Valid("braces {}}"), Valid("after")}), true, {L"braces {}}", L"after"}},
        {"other members ignored", File({Search("\"id\":7,\"name\":\"a\",\"mode\":\"content\",\"extra\":{\"x\":[1]},"
                                               "\"root\":\"C:\\\\\",\"query\":\"q\"")}),
         true, {L"a"}},
        {"non-objects in the array", File({"3", "\"text\"", Valid("a")}), true, {L"a"}},
        {"150 valid entries", File(many), true, first_hundred},
        {"20 refused entries before 150 valid ones", File(refused_first), true, first_hundred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store has to be loaded before the row's bytes are written, because Preloaded writes
        // to the same path.
        SavedSearchStore store = Preloaded();
        ASSERT_TRUE(quorl::test::WriteBytes(FilePath(), c.bytes));
        EXPECT_EQ(store.LoadFile(FilePath()), c.loads);
        EXPECT_EQ(NamesOf(store), c.names);
        // The program never writes the file, not even to drop the entries it refused.
        std::string after;
        ASSERT_TRUE(quorl::test::ReadBytes(FilePath(), after));
        EXPECT_EQ(after, c.bytes);
    }
}

// The entries differ in which members they have and in how "recursive" is written. The first also
// shows that the name and root are trimmed after decoding while the query keeps its blanks.
TEST_F(SavedSearchStoreTest, ReadsEveryMemberOfAnEntry) {
    ASSERT_TRUE(quorl::test::WriteBytes(
        FilePath(),
        File({Search("\"name\":\" Reports \",\"mode\":\"content\",\"root\":\"  \\\\\\\\srv\\\\docs \\t\","
                     "\"query\":\" budget \",\"recursive\":false"),
              Search("\"name\":\"Twins\",\"mode\":\"duplicates\",\"root\":\"E:\\\\\",\"recursive\":true"),
              Search("\"name\":\"Default\",\"mode\":\"name\",\"root\":\"F:\\\\\",\"query\":\"*\""),
              Search("\"name\":\"Odd\",\"mode\":\"name\",\"root\":\"G:\\\\\",\"query\":\"*\",\"recursive\":\"false\""),
              Search("\"name\":\"Zero\",\"mode\":\"name\",\"root\":\"H:\\\\\",\"query\":\"*\",\"recursive\":0")})));
    SavedSearchStore store;
    ASSERT_TRUE(store.LoadFile(FilePath()));
    // Stops the test here if an entry was refused, since the indexes below would otherwise reach
    // past the end.
    ASSERT_EQ(store.Searches().size(), 5u);

    const SavedSearch& reports = store.Searches()[0];
    EXPECT_EQ(reports.name, L"Reports");
    EXPECT_EQ(reports.mode, SavedSearchMode::kContent);
    EXPECT_EQ(reports.root, L"\\\\srv\\docs");
    EXPECT_EQ(reports.query, L" budget ");
    EXPECT_FALSE(reports.recursive);

    // Without a "query" member the query stays empty, which is accepted here because the mode is a
    // duplicate search.
    const SavedSearch& twins = store.Searches()[1];
    EXPECT_EQ(twins.mode, SavedSearchMode::kDuplicates);
    EXPECT_EQ(twins.query, L"");
    EXPECT_TRUE(twins.recursive);

    // Only a value that begins with false turns subfolders off; a missing member, a string and a
    // number all leave them on.
    EXPECT_TRUE(store.Searches()[2].recursive);
    EXPECT_TRUE(store.Searches()[3].recursive);
    EXPECT_TRUE(store.Searches()[4].recursive);

    // Find takes a position counted from 0, so with five entries 4 is the last one and 5 gives
    // null.
    ASSERT_NE(store.Find(4), nullptr);
    EXPECT_EQ(store.Find(4)->name, L"Zero");
    EXPECT_EQ(store.Find(5), nullptr);
}

// A missing file counts as an empty list and not as an error. Entries loaded earlier must go, or
// searches whose file was deleted would live on.
TEST_F(SavedSearchStoreTest, AMissingFileEmptiesTheListAndSucceeds) {
    SavedSearchStore store = Preloaded();
    ASSERT_TRUE(DeleteFileW(FilePath().c_str()));
    EXPECT_TRUE(store.LoadFile(FilePath()));
    EXPECT_TRUE(store.Searches().empty());
}

// Unlike damaged JSON, which keeps the old list, a file whose bytes cannot be turned into text or
// that cannot be opened empties it.
TEST_F(SavedSearchStoreTest, AFileThatCannotBeReadEmptiesTheListAndFails) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The byte 0xFF cannot occur in UTF-8, so decoding fails before any JSON is looked at.
    const Case cases[] = {
        {"invalid UTF-8", "{\"schema\":1,\"searches\":[{\"name\":\"\xff\"}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedSearchStore store = Preloaded();
        ASSERT_TRUE(quorl::test::WriteBytes(FilePath(), c.bytes));
        EXPECT_FALSE(store.LoadFile(FilePath()));
        EXPECT_TRUE(store.Searches().empty());
    }

    // A folder where the file should be cannot be opened as a file.
    SavedSearchStore store = Preloaded();
    // The file has to go first, because CreateDirectoryW fails while something of that name
    // exists.
    ASSERT_TRUE(DeleteFileW(FilePath().c_str()));
    ASSERT_TRUE(CreateDirectoryW(FilePath().c_str(), nullptr));
    EXPECT_FALSE(store.LoadFile(FilePath()));
    EXPECT_TRUE(store.Searches().empty());
    RemoveDirectoryW(FilePath().c_str());
}

// The path is the data folder, one backslash and the file name.
TEST(SavedSearchesPathTest, IsTheFileInTheDataFolder) {
    const std::wstring folder = quorl::app::GetUserDataDirectory();
    // Without a data folder there is nothing to compare with, so the test is reported as skipped
    // and not as failed.
    if (folder.empty()) GTEST_SKIP() << "no per-user data folder on this machine";
    EXPECT_EQ(quorl::app::SavedSearchesPath(), folder + L"\\saved_searches.json");
}

}  // namespace
