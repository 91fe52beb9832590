/*
 * Checks the text of places.json and tags.json in both directions, and how damaged files are told
 * apart and set aside. The writer tests compare whole texts built from a PlacesSnapshot or a list
 * of tags, so key order and spacing are part of what they hold fixed. The reader tests feed short
 * literals to the parsing functions and look at the resulting PlacesCatalog or tags, and one test
 * goes on through Snapshot() back to the written text. Tests that touch the disk create a
 * CatalogDataFolder first, because the writers take no path and go to the current data folder.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/places/catalog_file.h"
#include "app/places/places_catalog.h"
#include "app/places/places_file.h"
#include "app/places/tags_file.h"
#include "tests/app/places/catalog_store_fixture.h"
#include "tests/support/text.h"

namespace {

using quorl::app::PlacesCatalog;
using quorl::app::PlacesSnapshot;
using quorl::app::TagEntry;
using quorl::test::CatalogDataFolder;
using quorl::test::Narrow;

// Lists of objects put their closing bracket on a line of its own even when empty, while the two
// lists of plain paths stay on one line. The generation is quoted, and -1 stands for no active
// workspace.
constexpr wchar_t kEmptyPlacesText[] =
    L"{\n"
    L"  \"places_version\":2,\n"
    L"  \"tag_version\":2,\n"
    L"  \"tags_generation\":\"0\",\n"
    L"  \"active_workspace\":-1,\n"
    L"  \"workspaces\":[\n"
    L"  ],\n"
    L"  \"tags\":[\n"
    L"  ],\n"
    L"  \"networks\":[\n"
    L"  ],\n"
    L"  \"starred\":[],\n"
    L"  \"quick_access_paths\":[],\n"
    L"  \"starred_items\":[\n"
    L"  ],\n"
    L"  \"quick_access_badges\":[\n"
    L"  ],\n"
    L"  \"recent_items\":[\n"
    L"  ]\n"
    L"}\n";

TEST(PlacesFileWriter, EmptyCatalogIsWrittenAsHeaderAndEmptyLists) {
    EXPECT_EQ(Narrow(quorl::app::BuildPlacesJson(PlacesSnapshot{})), Narrow(kEmptyPlacesText));
    // Must exist before the write, which would otherwise go to whatever data folder is set at the
    // time.
    CatalogDataFolder folder;
    ASSERT_TRUE(quorl::app::WritePlacesJson(PlacesSnapshot{}));
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(folder.Child(L"places.json"), bytes));
    EXPECT_EQ(bytes, Narrow(kEmptyPlacesText));
    // The text passes through a temporary file next to the target, and a successful write must
    // leave none behind.
    EXPECT_FALSE(quorl::test::PathExists(folder.Child(L"places.json.tmp")));
}

TEST(PlacesFileWriter, EveryListIsWrittenOneObjectPerLine) {
    PlacesSnapshot snapshot;
    quorl::app::Workspace first;
    first.name = L"Site \"A\"";
    first.root = L"\\\\?\\C:\\Work";
    first.layout = 2;
    first.panes = {L"\\\\?\\C:\\Work", L"\\\\?\\C:\\Work\\Docs"};
    // View 4 is written as "list". 200 has no name of its own and comes out as "details", so an
    // unknown value still gives a readable file.
    first.views = {4, 200};
    first.frequent_folders = {{L"\\\\?\\C:\\Work\\Docs", 7}};
    quorl::app::Workspace second;
    second.name = L"B";
    second.root = L"\\\\?\\D:\\";
    snapshot.workspaces = {first, second};
    // Only the low 24 bits of a colour are written: 0x12FF0000 becomes 0xFF0000.
    snapshot.tags = {TagEntry{L"t1", L"Red", 0x12FF0000, {L"\\\\?\\C:\\a.txt", L"\\\\?\\C:\\b"}}};
    // Only the name and the path reach the file; the two numbers have no counterpart in the
    // expected text.
    snapshot.network_places = {{L"Share", L"\\\\?\\UNC\\srv\\share", 1, 20}};
    snapshot.quick_access_paths = {L"\\\\?\\C:\\Pinned"};
    // Kinds are written as words: 2 is "folder", 1 is "file" and 0 is "unknown". Colours are
    // padded to six digits, so 0x78D4 becomes 0x0078D4. Each starred path appears twice in the
    // file, in the plain "starred" list and as a full object in "starred_items".
    snapshot.starred_items = {{L"\\\\?\\C:\\Work", 2, L"WIP", 0x78D4}, {L"\\\\?\\C:\\x.txt", 0, L"", 0xEF4444}};
    snapshot.quick_access_badges = {{L"\\\\?\\C:\\Pinned", L"Hot", 0xFFFFFF}};
    snapshot.recent_items = {{L"\\\\?\\C:\\x.txt", 1, 133000000000000000ull}};
    snapshot.active_workspace = 1;
    snapshot.tags_generation = 42;
    // Backslashes are escaped twice here, once for JSON and once for C++, so the four characters
    // of the extended prefix take up seven in the file. A frequent folder is one string holding
    // the path, an escaped tab and the count. The 0x colours are not standard JSON, so a strict
    // parser would refuse this file.
    const std::wstring expected =
        L"{\n"
        L"  \"places_version\":2,\n"
        L"  \"tag_version\":2,\n"
        L"  \"tags_generation\":\"42\",\n"
        L"  \"active_workspace\":1,\n"
        L"  \"workspaces\":[\n"
        L"    {\"name\":\"Site \\\"A\\\"\",\"root\":\"\\\\\\\\?\\\\C:\\\\Work\",\"layout\":2,"
        L"\"panes\":[\"\\\\\\\\?\\\\C:\\\\Work\",\"\\\\\\\\?\\\\C:\\\\Work\\\\Docs\"],\"views\":[\"list\",\"details\"],"
        L"\"freq\":[\"\\\\\\\\?\\\\C:\\\\Work\\\\Docs\\t7\"]},\n"
        L"    {\"name\":\"B\",\"root\":\"\\\\\\\\?\\\\D:\\\\\",\"layout\":0,\"panes\":[],\"views\":[],\"freq\":[]}\n"
        L"  ],\n"
        L"  \"tags\":[\n"
        L"    {\"id\":\"t1\",\"name\":\"Red\",\"rgb\":0xFF0000,\"paths\":[\"\\\\\\\\?\\\\C:\\\\a.txt\",\"\\\\\\\\?\\\\C:\\\\b\"]}\n"
        L"  ],\n"
        L"  \"networks\":[\n"
        L"    {\"name\":\"Share\",\"unc\":\"\\\\\\\\?\\\\UNC\\\\srv\\\\share\"}\n"
        L"  ],\n"
        L"  \"starred\":[\"\\\\\\\\?\\\\C:\\\\Work\",\"\\\\\\\\?\\\\C:\\\\x.txt\"],\n"
        L"  \"quick_access_paths\":[\"\\\\\\\\?\\\\C:\\\\Pinned\"],\n"
        L"  \"starred_items\":[\n"
        L"    {\"path\":\"\\\\\\\\?\\\\C:\\\\Work\",\"kind\":\"folder\",\"badge\":\"WIP\",\"rgb\":0x0078D4},\n"
        L"    {\"path\":\"\\\\\\\\?\\\\C:\\\\x.txt\",\"kind\":\"unknown\",\"badge\":\"\",\"rgb\":0xEF4444}\n"
        L"  ],\n"
        L"  \"quick_access_badges\":[\n"
        L"    {\"path\":\"\\\\\\\\?\\\\C:\\\\Pinned\",\"badge\":\"Hot\",\"rgb\":0xFFFFFF}\n"
        L"  ],\n"
        L"  \"recent_items\":[\n"
        L"    {\"path\":\"\\\\\\\\?\\\\C:\\\\x.txt\",\"kind\":\"file\",\"opened_at\":\"133000000000000000\"}\n"
        L"  ]\n"
        L"}\n";
    EXPECT_EQ(Narrow(quorl::app::BuildPlacesJson(snapshot)), Narrow(expected));
}

TEST(TagsFileWriter, TagsAreWrittenWithTheSavedGeneration) {
    const std::vector<TagEntry> tags = {TagEntry{L"a-1", L"Work \"x\"", 0x1FF0000, {L"\\\\?\\C:\\a.txt"}},
                                        TagEntry{L"b", L"Home", 0x78D4, {}}};
    // The one generation passed in is written under both keys, "save_generation" and
    // "tags_generation". The colour 0x1FF0000 loses its bit above the low 24 and becomes 0xFF0000.
    EXPECT_EQ(Narrow(quorl::app::BuildTagsJson(tags, 9)),
              Narrow(L"{\n"
                     L"\"save_generation\":\"9\",\n"
                     L"  \"version\":2,\n"
                     L"  \"tags_generation\":\"9\",\n"
                     L"  \"tags\":[\n"
                     L"    {\"id\":\"a-1\",\"name\":\"Work \\\"x\\\"\",\"rgb\":0xFF0000,\"paths\":[\"\\\\\\\\?\\\\C:\\\\a.txt\"]},\n"
                     L"    {\"id\":\"b\",\"name\":\"Home\",\"rgb\":0x0078D4,\"paths\":[]}\n"
                     L"  ]\n"
                     L"}\n"));
    EXPECT_EQ(Narrow(quorl::app::BuildTagsJson({}, 0)),
              Narrow(L"{\n\"save_generation\":\"0\",\n  \"version\":2,\n  \"tags_generation\":\"0\",\n  \"tags\":[\n  ]\n}\n"));
}

TEST(TagsFileWriter, AFailedWriteGoesToThePendingFile) {
    CatalogDataFolder folder;
    // A folder where the temporary file goes makes the write fail; a read-only target would not
    // (Wine replaces it anyway).
    ASSERT_TRUE(CreateDirectoryW(folder.Child(L"tags.json.tmp").c_str(), nullptr));
    const std::vector<TagEntry> tags = {TagEntry{L"a", L"A", 1, {}}};
    EXPECT_FALSE(quorl::app::WriteTagsJson(tags, 4));
    // Read before the other file calls below, which could replace the thread's last error.
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(quorl::test::PathExists(folder.Child(L"tags.json")));
    // The failed save is not lost: its full text, with generation 4, is in the pending file
    // although the call returned false.
    EXPECT_EQ(quorl::test::ReadWholeText(folder.Child(L"tags.pending.json")), quorl::app::BuildTagsJson(tags, 4));
    ASSERT_TRUE(RemoveDirectoryW(folder.Child(L"tags.json.tmp").c_str()));
    EXPECT_TRUE(quorl::app::WriteTagsJson(tags, 5));
    EXPECT_EQ(quorl::test::ReadWholeText(folder.Child(L"tags.json")), quorl::app::BuildTagsJson(tags, 5));
    // A later save that succeeds removes the pending file, so the older generation 4 cannot be
    // found beside the newer 5.
    EXPECT_FALSE(quorl::test::PathExists(folder.Child(L"tags.pending.json")));
}

TEST(TagsFileReader, ColoursReadAsHexadecimalOrDecimal) {
    struct Case {
        const wchar_t* object;
        uint32_t colour;
    };
    // A missing colour gives the default 0xEF4444, but one that is present and not a number gives
    // 0. Nine hexadecimal digits overflow 32 bits and the highest is lost: 0x123456789 leaves
    // 0x23456789. The top byte stays, so cutting to 24 bits is not done by this function.
    const Case cases[] = {
        {L"{\"name\":\"a\"}", 0xEF4444},       {L"{\"rgb\":0x0078D4}", 0x0078D4}, {L"{\"rgb\":0Xff0000}", 0xFF0000},
        {L"{\"rgb\":16711680}", 0xFF0000},     {L"{\"rgb\":\"red\"}", 0},         {L"{\"rgb\":0x123456789}", 0x23456789},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::JsonGetColor(c.object), c.colour) << Narrow(c.object);
}

TEST(TagsFileReader, GenerationsMustBeQuotedDecimalNumbers) {
    struct Case {
        const wchar_t* text;
        bool valid;
        uint64_t value;
    };
    // A missing generation is valid and means 0; one that is present must be a quoted run of
    // digits. The largest accepted value is 18446744073709551614, one below the 64-bit maximum,
    // and the maximum itself is refused just like a number that overflows.
    const Case cases[] = {
        {L"{}", true, 0},
        {L"{\"tags_generation\":\"12\"}", true, 12},
        {L"{\"tags_generation\":\"18446744073709551614\"}", true, 18446744073709551614ull},
        {L"{\"tags_generation\":12}", false, 0},
        {L"{\"tags_generation\":\"\"}", false, 0},
        {L"{\"tags_generation\":\"1a\"}", false, 0},
        {L"{\"tags_generation\":\"-1\"}", false, 0},
        {L"{\"tags_generation\":\"18446744073709551615\"}", false, 0},
        {L"{\"tags_generation\":\"99999999999999999999\"}", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a missing generation passes only if the reader
        // really writes 0. After a refusal the content of value is left unchecked.
        uint64_t value = 77;
        EXPECT_EQ(quorl::app::ReadTagsGeneration(c.text, value), c.valid) << Narrow(c.text);
        if (c.valid) {
            EXPECT_EQ(value, c.value) << Narrow(c.text);
        }
    }
    // This reader has no way to report failure: an empty or missing number both read as 0.
    EXPECT_EQ(quorl::app::ReadSaveGeneration(L"{\"save_generation\":\"9\"}"), 9u);
    EXPECT_EQ(quorl::app::ReadSaveGeneration(L"{\"save_generation\":\"\"}"), 0u);
    EXPECT_EQ(quorl::app::ReadSaveGeneration(L"{}"), 0u);
}

TEST(TagsFileReader, TagsWithoutIdOrNameAreDropped) {
    // Starts as true, so that the first call has to clear it.
    bool empty = true;
    // Of the four objects only the first survives: the second has no name, the third has no id,
    // and the fourth has a number where the name should be a string.
    const std::vector<TagEntry> tags = quorl::app::ReadTagsFileTags(
        L"{\"tags\":[{\"id\":\"a\",\"name\":\"A\",\"paths\":[\"p\"]},{\"id\":\"b\"},{\"name\":\"C\"},{\"id\":\"d\",\"name\":7}]}",
        empty);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].id, L"a");
    EXPECT_EQ(tags[0].rgb, 0xEF4444u);
    EXPECT_EQ(tags[0].paths, std::vector<std::wstring>{L"p"});
    EXPECT_FALSE(empty);
    EXPECT_TRUE(quorl::app::ReadTagsFileTags(L"{\"tags\":[ \r\n\t]}", empty).empty());
    EXPECT_TRUE(empty);
    // The flag tells whether the array in the file had anything in it, not whether tags came out.
    // Here the only object is dropped, so the result is empty while the flag is false; an array of
    // mere white space sets it to true.
    EXPECT_TRUE(quorl::app::ReadTagsFileTags(L"{\"tags\":[{\"id\":\"b\"}]}", empty).empty());
    EXPECT_FALSE(empty);
}

TEST(PlacesFileReader, ArrayObjectsAreCutOutWhole) {
    // Brackets inside strings must not count. In the first object the "}]" is text, and in the
    // second the escaped quote does not end the string, so the brace after it is text too. The
    // scan also has to stop at the end of "x" and leave the object of "y" out.
    const std::vector<std::wstring> objects =
        quorl::app::JsonArrayObjects(L"{\"x\":[{\"a\":\"}]\",\"b\":{\"c\":[1]}} , {\"d\":\"\\\"{\"}],\"y\":[{\"e\":1}]}", L"x");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], L"{\"a\":\"}]\",\"b\":{\"c\":[1]}}");
    EXPECT_EQ(objects[1], L"{\"d\":\"\\\"{\"}");
    // A key that holds an object instead of an array gives the same empty result as a key that is
    // absent.
    EXPECT_TRUE(quorl::app::JsonArrayObjects(L"{\"x\":{\"a\":1}}", L"x").empty());
    EXPECT_TRUE(quorl::app::JsonArrayObjects(L"{\"y\":[{\"a\":1}]}", L"x").empty());
}

TEST(PlacesFileReader, WorkspacesReadTheirViewsAndFrequentFolders) {
    PlacesCatalog catalog;
    // The workspace with an empty root is dropped, which leaves two of three. Its neighbours keep
    // their order.
    quorl::app::ReadPlacesLists(
        L"{\"workspaces\":[{\"name\":\"W\",\"root\":\"C:\\\\W\",\"layout\":3,\"panes\":[\"C:\\\\W\",\"C:\\\\W\\\\a\","
        L"\"C:\\\\W\\\\b\"],\"views\":[\"list\"],\"freq\":[\"C:\\\\W\\\\a\\t5\",\"C:\\\\W\\\\b\",\"C:\\\\W\\\\c\\tx\",\"\\t9\"]},"
        L"{\"name\":\"No root\",\"root\":\"\"},"
        L"{\"name\":\"Long\",\"root\":\"D:\\\\\",\"panes\":[\"D:\\\\\"],\"views\":[\"tiles\",\"content\",\"bogus\"]}]}",
        catalog);
    ASSERT_EQ(catalog.workspaces.size(), 2u);
    const quorl::app::Workspace& w = catalog.workspaces[0];
    EXPECT_EQ(w.name, L"W");
    EXPECT_EQ(w.root, L"C:\\W");
    EXPECT_EQ(w.layout, 3);
    EXPECT_EQ(w.panes.size(), 3u);
    // One view is given for three panes, so the list is filled up with 5 to match the panes.
    EXPECT_EQ(w.views, (std::vector<uint8_t>{4, 5, 5}));
    // Four entries become three. The number after the tab is the count; without a tab it is 1, and
    // text that is no number gives 0. The entry with nothing before its tab has no path and is
    // dropped.
    ASSERT_EQ(w.frequent_folders.size(), 3u);
    EXPECT_EQ(w.frequent_folders[0].path, L"C:\\W\\a");
    EXPECT_EQ(w.frequent_folders[0].count, 5);
    EXPECT_EQ(w.frequent_folders[1].path, L"C:\\W\\b");
    EXPECT_EQ(w.frequent_folders[1].count, 1);
    EXPECT_EQ(w.frequent_folders[2].path, L"C:\\W\\c");
    EXPECT_EQ(w.frequent_folders[2].count, 0);
    // The unknown name "bogus" becomes 5. Surplus views are kept: this workspace has one pane and
    // still three views.
    EXPECT_EQ(catalog.workspaces[1].views, (std::vector<uint8_t>{6, 7, 5}));
}

TEST(PlacesFileReader, ActiveWorkspaceDefaults) {
    struct Case {
        const wchar_t* text;
        int32_t active;
    };
    const Case cases[] = {
        {L"{}", -1}, {L"{\"active_workspace\":\"x\"}", 0}, {L"{\"active_workspace\":3}", 3}, {L"{\"active_workspace\":-1}", -1}};
    for (const Case& c : cases) {
        PlacesCatalog catalog;
        // A value no case expects, so that a missing key must actively be set to -1. A key holding
        // something other than a number gives 0 instead.
        catalog.active_workspace = 55;
        quorl::app::ReadPlacesLists(c.text, catalog);
        EXPECT_EQ(catalog.active_workspace, c.active) << Narrow(c.text);
    }
}

TEST(PlacesFileReader, OlderStarredListBecomesItemsAndIsWrittenBackInBothForms) {
    PlacesCatalog catalog;
    // The program location and the empty string are dropped, which leaves two of the four entries.
    quorl::app::ReadPlacesLists(L"{\"starred\":[\"C:\\\\Docs\",\"quorl:recent\",\"\",\"C:\\\\a.txt\"]}", catalog);
    ASSERT_EQ(catalog.starred_items.size(), 2u);
    for (const quorl::app::StarredItem& item : catalog.starred_items) {
        EXPECT_EQ(item.kind, 0);
        // Items made from the older list get 0x0078D4, not the 0xEF4444 that an object without a
        // colour gets.
        EXPECT_EQ(item.badge_colour, 0x0078D4u);
        EXPECT_TRUE(item.badge_text.empty());
    }
    // Drive paths are brought to the extended form while reading, so the text written back differs
    // from the text read.
    EXPECT_EQ(catalog.starred_items[0].path, L"\\\\?\\C:\\Docs");
    const std::wstring written = quorl::app::BuildPlacesJson(catalog.Snapshot());
    EXPECT_NE(written.find(L"  \"starred\":[\"\\\\\\\\?\\\\C:\\\\Docs\",\"\\\\\\\\?\\\\C:\\\\a.txt\"],\n"), std::wstring::npos);
    EXPECT_NE(written.find(L"    {\"path\":\"\\\\\\\\?\\\\C:\\\\Docs\",\"kind\":\"unknown\",\"badge\":\"\",\"rgb\":0x0078D4},\n"),
              std::wstring::npos);
}

TEST(PlacesFileReader, StarredItemsKeepTheFirstOfEachPathWithFoldersFirst) {
    PlacesCatalog catalog;
    // With "starred_items" present the older "starred" list is not used, so C:\ignored must not
    // turn up. Of the six objects, the second spelling of a.txt and the program location are
    // dropped.
    quorl::app::ReadPlacesLists(
        L"{\"starred\":[\"C:\\\\ignored\"],\"starred_items\":["
        L"{\"path\":\"C:\\\\a.txt\",\"kind\":\"file\",\"badge\":\"  a very long badge text  \",\"rgb\":0x112233},"
        L"{\"path\":\"C:\\\\F1\",\"kind\":\"folder\"},"
        L"{\"path\":\"c:\\\\A.TXT\",\"kind\":\"folder\"},"
        L"{\"path\":\"quorl:recent\",\"kind\":\"folder\"},"
        L"{\"path\":\"C:\\\\b\",\"kind\":\"thing\"},"
        L"{\"path\":\"C:\\\\F2\",\"kind\":\"folder\"}]}",
        catalog);
    ASSERT_EQ(catalog.starred_items.size(), 4u);
    // Folders move to the front but keep their order among themselves, F1 before F2, and the rest
    // follow in file order.
    EXPECT_EQ(catalog.starred_items[0].path, L"\\\\?\\C:\\F1");
    EXPECT_EQ(catalog.starred_items[0].badge_colour, 0xEF4444u);
    EXPECT_EQ(catalog.starred_items[1].path, L"\\\\?\\C:\\F2");
    EXPECT_EQ(catalog.starred_items[2].path, L"\\\\?\\C:\\a.txt");
    // The later duplicate called itself a folder; the kind of the first entry stands.
    EXPECT_EQ(catalog.starred_items[2].kind, 1);
    // The spaces around the text are removed first and the rest is cut to 12 characters. The cut
    // falls right after the space behind "long", and that space stays because nothing is trimmed
    // again.
    EXPECT_EQ(catalog.starred_items[2].badge_text, L"a very long ");
    EXPECT_EQ(catalog.starred_items[2].badge_colour, 0x112233u);
    // The kind "thing" is not known and reads as 0, the same as "unknown".
    EXPECT_EQ(catalog.starred_items[3].kind, 0);
}

TEST(PlacesFileReader, RecentItemsKeepTheNewestHundredAndTheFirstOfEachPath) {
    std::wstring text = L"{\"recent_items\":[";
    for (int i = 0; i < 150; ++i) {
        if (i > 0) text += L',';
        // Written in no particular order of time.
        const uint64_t time = static_cast<uint64_t>((i * 37) % 150) + 1000;
        text += L"{\"path\":\"C:\\\\r" + std::to_wstring(i) + L".txt\",\"kind\":\"file\",\"opened_at\":\"" +
                std::to_wstring(time) + L"\"}";
    }
    // The same path as entry 0 in other case, with the newest time of all. Entry 0 has time 1000
    // and falls outside the newest hundred, so duplicates must be removed before the cut:
    // afterwards there would be no first entry left to compare with and this one would stay.
    text += L",{\"path\":\"C:\\\\R0.TXT\",\"kind\":\"folder\",\"opened_at\":\"999999\"}]}";
    PlacesCatalog catalog;
    quorl::app::ReadPlacesLists(text, catalog);
    ASSERT_EQ(catalog.recent_items.size(), 100u);
    EXPECT_EQ(catalog.recent_items.front().opened_at, 1149u);
    EXPECT_EQ(catalog.recent_items.back().opened_at, 1050u);
    for (size_t i = 1; i < catalog.recent_items.size(); ++i) {
        EXPECT_GT(catalog.recent_items[i - 1].opened_at, catalog.recent_items[i].opened_at);
    }
    for (const quorl::app::RecentItem& item : catalog.recent_items) EXPECT_NE(item.opened_at, 999999u);

    // Shows which of two duplicates stays: the first in the file with time 5, even though the
    // second is newer with 9.
    PlacesCatalog cased;
    quorl::app::ReadPlacesLists(L"{\"recent_items\":[{\"path\":\"C:\\\\Docs\\\\a.txt\",\"kind\":\"file\",\"opened_at\":\"5\"},"
                                L"{\"path\":\"c:\\\\docs\\\\A.TXT\",\"kind\":\"folder\",\"opened_at\":\"9\"}]}",
                                cased);
    ASSERT_EQ(cased.recent_items.size(), 1u);
    EXPECT_EQ(cased.recent_items[0].path, L"\\\\?\\C:\\Docs\\a.txt");
    EXPECT_EQ(cased.recent_items[0].opened_at, 5u);
}

TEST(PlacesFileReader, NetworkPlacesQuickAccessAndBadges) {
    PlacesCatalog catalog;
    quorl::app::ReadPlacesLists(
        L"{\"networks\":[{\"name\":\"S\",\"unc\":\"\\\\\\\\srv\\\\s\"},{\"name\":\"none\",\"unc\":\"\"},"
        L"{\"name\":\"S\",\"unc\":\"\\\\\\\\srv\\\\s\"}],"
        L"\"quick_access_paths\":[\"C:\\\\Q\",\"c:\\\\q\",\"quorl:recent\",\"\",\"D:\\\\Q\"],"
        L"\"quick_access_badges\":[{\"path\":\"quorl:recent\",\"badge\":\"\",\"rgb\":0x1FF00FF},"
        L"{\"path\":\"C:\\\\Q\",\"badge\":\"x\"},{\"path\":\"c:\\\\q\",\"badge\":\"y\"}]}",
        catalog);
    // Only the place with an empty path is dropped. Network places are not checked for duplicates,
    // so the same share stays in the list twice.
    ASSERT_EQ(catalog.network_places.size(), 2u);
    EXPECT_EQ(catalog.network_places[0].unc, L"\\\\srv\\s");
    // Five entries leave two: the second spelling of C:\Q, the program location and the empty
    // string go.
    EXPECT_EQ(catalog.quick_access_paths, (std::vector<std::wstring>{L"\\\\?\\C:\\Q", L"\\\\?\\D:\\Q"}));
    ASSERT_EQ(catalog.quick_access_badges.size(), 2u);
    // Unlike the quick access paths, badges may belong to a program location, and an empty badge
    // text does not drop the entry.
    EXPECT_EQ(catalog.quick_access_badges[0].path, L"quorl:recent");
    // Here the colour is cut to 24 bits, so 0x1FF00FF becomes 0xFF00FF.
    EXPECT_EQ(catalog.quick_access_badges[0].badge_colour, 0xFF00FFu);
    // The badge of the first spelling of the path wins; "y" is dropped with the second.
    EXPECT_EQ(catalog.quick_access_badges[1].badge_text, L"x");
    EXPECT_EQ(catalog.quick_access_badges[1].badge_colour, 0xEF4444u);
}

TEST(PlacesFileReader, TheTagCopyGivesIdsToTagsWithoutAndDropsNamelessOnes) {
    const std::vector<TagEntry> tags = quorl::app::ReadPlacesTags(
        L"{\"tags\":[{\"name\":\"Work\",\"rgb\":0x00FF00,\"paths\":[\"C:\\\\a\"]},{\"id\":\"x\"},{\"id\":\"y\",\"name\":\"Y\"}]}");
    ASSERT_EQ(tags.size(), 2u);
    // A tag without an id is given a new one of 36 characters, the length of a GUID with hyphens
    // and no braces. ReadTagsFileTags drops such a tag instead. A tag without a name is dropped by
    // both.
    EXPECT_EQ(tags[0].id.size(), 36u);
    EXPECT_EQ(tags[0].rgb, 0x00FF00u);
    EXPECT_EQ(tags[1].id, L"y");
    EXPECT_EQ(tags[1].rgb, 0xEF4444u);
}

TEST(CatalogFile, ReadingTellsMissingFromDamaged) {
    CatalogDataFolder folder;
    std::wstring text = L"left";
    // A missing file counts as read, with empty text, so a first start is not taken for damage.
    // The same holds below for a missing folder. The old content of text must be cleared.
    EXPECT_EQ(quorl::app::ReadCatalogFileChecked(folder.Path(), L"\\places.json", text), quorl::app::CatalogFileRead::kRead);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(quorl::app::ReadCatalogFile(folder.Path() + L"\\missing", L"\\places.json", text));
    // An empty file is damaged, unlike a missing one. The others are white space alone, an object
    // left open, an array at the top and a second object after the first.
    const char* damaged[] = {"", "  \r\n", "{\"a\":1", "[1]", "{\"a\":1}{}"};
    for (const char* bytes : damaged) {
        ASSERT_TRUE(quorl::test::WriteBytes(folder.Child(L"places.json"), bytes));
        EXPECT_EQ(quorl::app::ReadCatalogFileChecked(folder.Path(), L"\\places.json", text),
                  quorl::app::CatalogFileRead::kDamaged)
            << bytes;
        EXPECT_TRUE(text.empty());
    }
    // White space around the object is allowed and comes back untrimmed, and a 0x colour does not
    // count as damage although standard JSON has no such number.
    ASSERT_TRUE(quorl::test::WriteBytes(folder.Child(L"places.json"), " {\"rgb\":0x00FF00}\n"));
    EXPECT_EQ(quorl::app::ReadCatalogFileChecked(folder.Path(), L"\\places.json", text), quorl::app::CatalogFileRead::kRead);
    EXPECT_EQ(text, L" {\"rgb\":0x00FF00}\n");
}

TEST(CatalogFile, ADamagedFileIsKeptUnderAStampedName) {
    CatalogDataFolder folder;
    // A fixed time makes the file name predictable. Single digits are padded, so hour 4, minute 15
    // and second 2 give 041502.
    SYSTEMTIME utc{};
    utc.wYear = 2026;
    utc.wMonth = 12;
    utc.wDay = 21;
    utc.wHour = 4;
    utc.wMinute = 15;
    utc.wSecond = 2;
    EXPECT_EQ(quorl::app::DamagedCatalogFileName(L"places.json", utc), L"places.json.unreadable-20261221-041502");
    ASSERT_TRUE(quorl::test::WriteBytes(folder.Child(L"places.json"), "first"));
    ASSERT_TRUE(quorl::app::SetAsideDamagedCatalogFile(folder.Path(), L"places.json", 0, utc));
    ASSERT_TRUE(quorl::test::WriteBytes(folder.Child(L"places.json"), "second"));
    // The same second again: the name is taken, so this copy gets "-2" at its end and the first
    // one keeps its content.
    ASSERT_TRUE(quorl::app::SetAsideDamagedCatalogFile(folder.Path(), L"places.json", 0, utc));
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(folder.Child(L"places.json.unreadable-20261221-041502"), bytes));
    EXPECT_EQ(bytes, "first");
    ASSERT_TRUE(quorl::test::ReadBytes(folder.Child(L"places.json.unreadable-20261221-041502-2"), bytes));
    EXPECT_EQ(bytes, "second");
    // The damaged file is moved and not copied, which leaves its name free for a new one.
    EXPECT_FALSE(quorl::test::PathExists(folder.Child(L"places.json")));
    // Gone already: nothing to keep and nothing in the way.
    EXPECT_TRUE(quorl::app::SetAsideDamagedCatalogFile(folder.Path(), L"places.json", 0, utc));
}

}  // namespace
