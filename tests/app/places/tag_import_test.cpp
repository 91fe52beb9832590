/*
 * Checks how a places catalog takes over the tags read from one file's stream, given either as
 * records (id, name, colour) or as the bare names of the older form. The tests fill the catalog's
 * tag list directly, rebuild its index, call ImportFileTags and then look at the tags, their paths
 * and places_generation, whose change stands for a save. A table covers the matching rules; the
 * tests after it cover a repeated import, paths that name no file, and the limits on records and
 * tags.
 */
#include "app/places/places_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/places/tag_id.h"
#include "tests/app/places/catalog_data_folder.h"

namespace {

using quorl::app::PlacesCatalog;
using quorl::app::TagEntry;
using quorl::app::TagStreamRecord;

constexpr wchar_t kFile[] = L"C:\\Data\\a.txt";
// The form in which the import stores kFile, with the long-path prefix. It is compared exactly in
// one test; PathKey and PathHasTag match other spellings too.
constexpr wchar_t kStoredFile[] = L"\\\\?\\C:\\Data\\a.txt";

TagEntry ImportTag(std::wstring id, std::wstring name, uint32_t rgb, std::vector<std::wstring> paths = {}) {
    TagEntry tag;
    tag.id = std::move(id);
    tag.name = std::move(name);
    tag.rgb = rgb;
    tag.paths = std::move(paths);
    return tag;
}

// An import asks the stream journal of the data folder whether the file's stream is stale: each test
// has a folder, and so a journal, of its own.
class ImportFileTags : public ::testing::Test {
    quorl::test::CatalogDataFolder folder_;
};

// Red, Blue and Green; Blue already lists the file in another spelling.
void FillImportCatalog(PlacesCatalog& catalog) {
    catalog.tags.push_back(ImportTag(L"finder-red", L"Red", 0xEF4444));
    catalog.tags.push_back(ImportTag(L"blue-id", L"Blue", 0x3B82F6, {L"c:\\data\\A.TXT"}));
    catalog.tags.push_back(ImportTag(L"green-id", L"Green", 0x22C55E));
    // The tags went straight into the vector, so the index is built here. The tests read
    // places_generation after this, which leaves the import as the sole cause of a later change.
    catalog.RebuildTagIndex();
}

// What a tag looks like after the import: its id (empty: any valid new id), name, colour and
// whether it lists the file.
struct ExpectedTag {
    std::wstring id;
    std::wstring name;
    uint32_t rgb;
    bool lists_file;
};

TEST_F(ImportFileTags, MergesOneFilesStream) {
    struct Case {
        const char* label;
        std::vector<TagStreamRecord> records;
        std::vector<std::wstring> names;
        std::vector<ExpectedTag> tags;
        bool saved;
    };
    // Rows reuse these by position, 0 for Red, 1 for Blue and 2 for Green, so a row spells out
    // just the tags that differ.
    const std::vector<ExpectedTag> unchanged = {{L"finder-red", L"Red", 0xEF4444, false},
                                                {L"blue-id", L"Blue", 0x3B82F6, true},
                                                {L"green-id", L"Green", 0x22C55E, false}};
    // The control-character name is split into two literals because a hex escape takes every hex
    // digit that follows it: unsplit, both letters e would become part of the \x01 escape and the
    // name could not reduce to "Green".
    const std::vector<Case> cases = {
        {"a known id in other letter case",
         {{L"FINDER-RED", L"Whatever", 0x123456}},
         {},
         {{L"finder-red", L"Red", 0xEF4444, true}, unchanged[1], unchanged[2]},
         true},
        {"an unknown id with a known name takes that tag and keeps its colour",
         {{L"other-computer-id", L"green", 0x000001}},
         {},
         {unchanged[0], unchanged[1], {L"green-id", L"Green", 0x22C55E, true}},
         true},
        {"an unknown id with a blank name makes an imported tag",
         {{L"new-id", L"   ", 0xABCDEF}},
         {},
         {unchanged[0], unchanged[1], unchanged[2], {L"new-id", L"Imported tag", 0xABCDEF, true}},
         true},
        {"an unknown id with a new name makes that tag, trimmed",
         {{L"new-id", L"  Work\t", 0x010203}},
         {},
         {unchanged[0], unchanged[1], unchanged[2], {L"new-id", L"Work", 0x010203, true}},
         true},
        {"a tag that lists the file already changes nothing",
         {{L"blue-id", L"Blue", 0x3B82F6}},
         {},
         unchanged,
         false},
        {"an id that is no valid tag id is matched by name",
         {{L"bad id\\..", L"Red", 0x000001}},
         {},
         {{L"finder-red", L"Red", 0xEF4444, true}, unchanged[1], unchanged[2]},
         true},
        {"an id that is no valid tag id, a new name: a new id",
         {{L"a/b", L"Work", 0x000001}},
         {},
         {unchanged[0], unchanged[1], unchanged[2], {L"", L"Work", 0x000001, true}},
         true},
        {"an invalid id with a blank name: an imported tag with a new id",
         {{L"x y", L"", 0x000002}},
         {},
         {unchanged[0], unchanged[1], unchanged[2], {L"", L"Imported tag", 0x000002, true}},
         true},
        {"names lose control characters",
         {{L"z-id", L"Gr\x01" L"een\x7f", 0x000003}},
         {},
         {unchanged[0], unchanged[1], {L"green-id", L"Green", 0x22C55E, true}},
         true},
        {"the older form adds the path to the tags of those names and makes none",
         {},
         {L"red", L" Green ", L"Unknown", L"Blue"},
         {{L"finder-red", L"Red", 0xEF4444, true}, unchanged[1], {L"green-id", L"Green", 0x22C55E, true}},
         true},
        {"older-form names that match nothing change nothing", {}, {L"Unknown", L""}, unchanged, false},
        {"nothing at all changes nothing", {}, {}, unchanged, false},
    };
    for (const Case& c : cases) {
        PlacesCatalog catalog;
        FillImportCatalog(catalog);
        // Read after the filling, so that the rebuild in FillImportCatalog is not mistaken for a
        // save by the import.
        const uint64_t generation = catalog.places_generation;
        catalog.ImportFileTags(kFile, c.records, c.names);
        // Stops the test on a wrong count, because the loop below indexes both lists by position.
        ASSERT_EQ(catalog.tags.size(), c.tags.size()) << c.label;
        for (size_t i = 0; i < c.tags.size(); ++i) {
            const TagEntry& tag = catalog.tags[i];
            const ExpectedTag& expected = c.tags[i];
            // An id made up by the import differs from run to run, so its length of 36 characters
            // is checked, and its validity below.
            if (expected.id.empty()) {
                EXPECT_EQ(tag.id.size(), 36u) << c.label << ": a new id, not " << testing::PrintToString(tag.id);
            } else {
                EXPECT_EQ(tag.id, expected.id) << c.label;
            }
            EXPECT_TRUE(quorl::app::IsValidTagId(tag.id)) << c.label;
            EXPECT_EQ(tag.name, expected.name) << c.label;
            EXPECT_EQ(tag.rgb, expected.rgb) << c.label;
            EXPECT_EQ(catalog.PathHasTag(kFile, static_cast<int32_t>(i)), expected.lists_file) << c.label << " tag " << i;
        }
        // Compares for a change, not for a step of one, so an import may raise the generation more
        // than once and still count as saved.
        EXPECT_EQ(catalog.places_generation != generation, c.saved) << c.label;
        // Whatever was added is in the catalog form, once.
        for (const TagEntry& tag : catalog.tags) {
            size_t count = 0;
            // Adds 1 for each path with the file's key. Blue starts with "c:\\data\\A.TXT", which
            // has the same key as kFile, so adding the stored spelling beside it would give 2 and
            // fail.
            for (const std::wstring& path : tag.paths) count += quorl::app::PathKey(path) == quorl::app::PathKey(kFile);
            EXPECT_LE(count, 1u) << c.label;
        }
    }
}

TEST_F(ImportFileTags, TheSameImportTwiceSavesOnce) {
    PlacesCatalog catalog;
    FillImportCatalog(catalog);
    // The first record makes a fourth tag; the second has an unknown id but its name matches Red
    // without regard to letter case, so the total is 3 + 1 = 4.
    const std::vector<TagStreamRecord> records = {{L"new-id", L"Work", 0x010203}, {L"other", L"red", 1}};
    catalog.ImportFileTags(kFile, records, {});
    const uint64_t after_first = catalog.places_generation;
    const uint64_t revision = catalog.revision;
    ASSERT_EQ(catalog.tags.size(), 4u);
    EXPECT_EQ(catalog.tags[3].paths, std::vector<std::wstring>{kStoredFile});
    // Now "new-id" is known and "other" still leads to Red by name. Both tags list the file
    // already, so neither a save nor an index rebuild may follow.
    catalog.ImportFileTags(kFile, records, {});
    EXPECT_EQ(catalog.tags.size(), 4u);
    EXPECT_EQ(catalog.places_generation, after_first) << "no second save";
    EXPECT_EQ(catalog.revision, revision) << "no second rebuild";
}

TEST_F(ImportFileTags, EmptyAndVirtualPathsAreIgnored) {
    for (const wchar_t* path : {L"", L"quorl:recent", L"quorl:tag:finder-red"}) {
        PlacesCatalog catalog;
        FillImportCatalog(catalog);
        const uint64_t generation = catalog.places_generation;
        // Passes both forms at once: an accepted record would make a fourth tag, and an accepted
        // name would put a path on Red, so either slip shows in the checks below.
        catalog.ImportFileTags(path, {{L"new-id", L"Work", 1}}, {L"Red"});
        EXPECT_EQ(catalog.tags.size(), 3u);
        EXPECT_TRUE(catalog.tags[0].paths.empty());
        EXPECT_EQ(catalog.places_generation, generation);
    }
}

TEST_F(ImportFileTags, AFileGivesAtMostSixtyFourRecordsAndTheCatalogGrowsToAThousandTags) {
    std::vector<TagStreamRecord> many;
    for (int i = 0; i < 70; ++i) many.push_back({L"id-" + std::to_wstring(i), L"Name " + std::to_wstring(i), 1});
    {
        PlacesCatalog catalog;
        FillImportCatalog(catalog);
        catalog.ImportFileTags(kFile, many, {});
        // The ids run from id-0 to id-69; the 64th is id-63, which must be the last tag.
        EXPECT_EQ(catalog.tags.size(), 3u + 64u) << "the records after the 64th are not read";
        EXPECT_EQ(catalog.tags.back().id, L"id-63");
    }
    {
        // Repeated names use up the limit as well: Green stands in 71st place and is not reached,
        // although the list holds just two different names.
        std::vector<std::wstring> names(70, L"Red");
        names.push_back(L"Green");
        PlacesCatalog catalog;
        FillImportCatalog(catalog);
        catalog.ImportFileTags(kFile, {}, names);
        EXPECT_TRUE(catalog.PathHasTag(kFile, 0));
        EXPECT_FALSE(catalog.PathHasTag(kFile, 2)) << "the older form's names after the 64th are not read";
    }
    {
        PlacesCatalog catalog;
        // Fills indexes 0 to 997; Red then takes index 998, which makes 999 tags and leaves room
        // for exactly one more.
        for (int i = 0; i < 998; ++i) catalog.tags.push_back(ImportTag(L"t" + std::to_wstring(i), L"T" + std::to_wstring(i), 1));
        catalog.tags.push_back(ImportTag(L"finder-red", L"Red", 0xEF4444));
        catalog.RebuildTagIndex();
        // "a" takes the last place, index 999. "b" would be the 1,001st tag and is dropped, yet
        // the import goes on to "c", which finds Red by name and needs no new tag.
        catalog.ImportFileTags(kFile, {{L"a", L"A", 1}, {L"b", L"B", 1}, {L"c", L"red", 1}}, {});
        ASSERT_EQ(catalog.tags.size(), 1000u) << "the 1,000th tag is the last one an import makes";
        EXPECT_EQ(catalog.tags.back().id, L"a");
        EXPECT_TRUE(catalog.PathHasTag(kFile, 999));
        EXPECT_TRUE(catalog.PathHasTag(kFile, 998)) << "a known name still takes the file at the ceiling";
    }
}

}  // namespace
