/*
 * Checks how the catalog maps between tags and paths. Tags live in a list, and an index built from
 * it by RebuildTagIndex answers which list positions a path carries, so a test that fills the list
 * by hand rebuilds before it asks about paths. Lookups by id go to a position in the same list,
 * which is why deleting a tag shifts the later ones. The changing calls report the affected paths
 * together with the tags left on them, and the tests follow revision and places_generation to see
 * that a change was counted.
 */
#include "app/places/places_catalog.h"
#include "core/ui_language.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include <string>
#include <vector>

namespace {

using quorl::app::PlacesCatalog;
using quorl::app::TagEntry;

// Builds a tag without touching a catalog; the colour keeps its default. The paths are stored
// exactly as given, so tests can put in spellings that the index has to normalise itself.
TagEntry Tag(std::wstring id, std::wstring name, std::vector<std::wstring> paths = {}) {
    TagEntry tag;
    tag.id = std::move(id);
    tag.name = std::move(name);
    tag.paths = std::move(paths);
    return tag;
}

// Three tags; the file a.txt carries the first and the third, the folder Docs only the second.
class PlacesCatalogTest : public ::testing::Test {
protected:
    // The paths are spelled differently on purpose: a.txt is in extended form under the first tag
    // and in plain form with other letter case under the third, yet both must meet under one key.
    void SetUp() override {
        catalog_.tags.push_back(Tag(L"finder-red", L"Urgent", {L"\\\\?\\C:\\Data\\a.txt"}));
        catalog_.tags.push_back(Tag(L"Work", L"Work", {L"C:\\Data\\Docs", L"quorl:recent"}));
        catalog_.tags.push_back(Tag(L"9f1c", L"Later", {L"c:\\data\\A.TXT", L"\\\\server\\share\\b.txt"}));
        catalog_.RebuildTagIndex();
    }

    PlacesCatalog catalog_;
};

// The result holds positions in the tag list, in rising order. A lookup is exact per item: neither
// the parent folder nor a sibling inherits a tag. "quorl:recent" is listed by the second tag and
// still finds nothing, since program locations are not indexed.
TEST_F(PlacesCatalogTest, PathTagsFindsTheTagsOfAnySpellingOfThePath) {
    const struct {
        const char* name;
        std::wstring path;
        std::vector<int32_t> positions;
    } rows[] = {
        {"plain path", L"C:\\Data\\a.txt", {0, 2}},
        {"other letter case", L"c:\\DATA\\A.txt", {0, 2}},
        {"extended form", L"\\\\?\\C:\\Data\\a.txt", {0, 2}},
        {"forward slashes", L"C:/Data/a.txt", {0, 2}},
        {"folder with a trailing backslash", L"C:\\Data\\Docs\\", {1}},
        {"share in plain form", L"\\\\SERVER\\share\\b.txt", {2}},
        {"share in extended form", L"\\\\?\\UNC\\server\\share\\b.txt", {2}},
        {"untagged sibling", L"C:\\Data\\b.txt", {}},
        {"parent of a tagged file", L"C:\\Data", {}},
        {"empty path", {}, {}},
        {"a program location listed by a tag", L"quorl:recent", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(catalog_.PathTags(row.path), row.positions) << row.name;
}

// Callers may change the returned vector freely; clearing it must not empty the entry in the
// index.
TEST_F(PlacesCatalogTest, PathTagsIsACopyOfTheIndex) {
    std::vector<int32_t> positions = catalog_.PathTags(L"C:\\Data\\a.txt");
    positions.clear();
    EXPECT_EQ(catalog_.PathTags(L"C:\\Data\\a.txt"), (std::vector<int32_t>{0, 2}));
}

// Ids are compared by folding A to Z only, so "FINDER-RED" finds "finder-red" but a small e with
// acute does not find the capital one. Of two ids that are equal in this sense the earlier
// position wins, and -1 means not found.
TEST_F(PlacesCatalogTest, TagIndexComparesIdsFoldingOnlyAsciiLetters) {
    // No rebuild follows these additions: the id lookup has to see tags that were just appended to
    // the list.
    catalog_.tags.push_back(Tag(L"\u00C9t\u00E9", L"Summer"));
    catalog_.tags.push_back(Tag(L"WORK", L"Second work"));
    const struct {
        const char* name;
        std::wstring id;
        int32_t index;
    } rows[] = {
        {"exact id", L"finder-red", 0},
        {"upper case", L"FINDER-RED", 0},
        {"the first of two ids equal ignoring case", L"work", 1},
        {"accented capital does not fold", L"\u00E9t\u00E9", -1},
        {"accented id as written", L"\u00C9t\u00E9", 3},
        {"unknown id", L"finder-blue", -1},
        {"prefix of an id", L"finder", -1},
        {"empty id", {}, -1},
    };
    for (const auto& row : rows) EXPECT_EQ(catalog_.TagIndex(row.id), row.index) << row.name;
}

// An id is tried first and comes back in its stored spelling. Otherwise the text is read as a
// decimal number that must reach the end of the text: "002" is position 2, but "2x" and "1 " fail.
// Leading blanks and a sign are accepted, so "+1" is position 1 and "-0" is position 0. Numbers
// outside the list, even ones too large for an integer, give an empty id.
TEST_F(PlacesCatalogTest, ResolveTagIdTakesAnIdOrAWholeDecimalPosition) {
    const struct {
        const char* name;
        std::wstring text;
        std::wstring id;
    } rows[] = {
        {"id in another case gives the stored id", L"WORK", L"Work"},
        {"position 0", L"0", L"finder-red"},
        {"position 2", L"2", L"9f1c"},
        {"leading zeros", L"002", L"9f1c"},
        {"position past the end", L"3", {}},
        {"position far past the end", L"99999999999999999999999", {}},
        {"trailing letters", L"2x", {}},
        {"nine with three tags", L"9", {}},
        {"negative number", L"-1", {}},
        {"minus zero reads as zero", L"-0", L"finder-red"},
        {"plus sign", L"+1", L"Work"},
        {"leading blank, skipped by the conversion", L" 1", L"Work"},
        {"trailing blank", L"1 ", {}},
        {"sign alone", L"-", {}},
        {"blank alone", L" ", {}},
        {"empty text", {}, {}},
        {"unknown id", L"finder-green", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(catalog_.ResolveTagId(row.text), row.id) << row.name;
}

// The new tag sits at position 3 with the id "0". Asking for "0" must find it and not the tag at
// position 0, while "1" matches no id and still works as a position.
TEST_F(PlacesCatalogTest, AnIdThatIsADigitNamesItsOwnTagBeforeAPosition) {
    catalog_.tags.push_back(Tag(L"0", L"Numbered"));
    EXPECT_EQ(catalog_.ResolveTagId(L"0"), L"0");
    EXPECT_EQ(catalog_.ResolveTagId(L"1"), L"Work");
}

// Follows one tag that starts without an id through two rebuilds: the first gives it an id, the
// second keeps it although the position changed. An id therefore identifies a tag, a position only
// until the list changes.
TEST_F(PlacesCatalogTest, RebuildingCountsARevisionAndGivesEveryTagAnId) {
    const uint64_t revision = catalog_.revision;
    catalog_.tags.push_back(Tag({}, L"New", {L"C:\\Data\\a.txt", L"C:\\DATA\\a.txt"}));
    catalog_.RebuildTagIndex();
    EXPECT_EQ(catalog_.revision, revision + 1);
    const std::wstring id = catalog_.tags[3].id;
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(catalog_.TagIndex(id), 3);
    // A path listed twice by one tag counts that tag once.
    EXPECT_EQ(catalog_.PathTags(L"C:\\Data\\a.txt"), (std::vector<int32_t>{0, 2, 3}));

    // The index follows the list: with the first tag gone, the others move down one position.
    catalog_.tags.erase(catalog_.tags.begin());
    catalog_.RebuildTagIndex();
    // Position 0 was erased, so the former {0, 2, 3} becomes {1, 2}.
    EXPECT_EQ(catalog_.PathTags(L"C:\\Data\\a.txt"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(catalog_.PathTags(L"C:\\Data\\Docs"), (std::vector<int32_t>{0}));
    EXPECT_EQ(catalog_.tags[2].id, id) << "an id, once given, is kept";
}

// The revision starts at 1 while the generation starts at 0. Lookups on an empty catalog give
// empty results, and "0" is not a valid position when there are no tags.
TEST(PlacesCatalogNewTest, StartsEmptyAtTheFirstRevision) {
    PlacesCatalog catalog;
    EXPECT_TRUE(catalog.tags.empty());
    EXPECT_TRUE(catalog.path_tags.empty());
    EXPECT_EQ(catalog.revision, 1u);
    EXPECT_EQ(catalog.places_generation, 0u);
    EXPECT_TRUE(catalog.ResolveTagId(L"0").empty());
    EXPECT_TRUE(catalog.PathTags(L"C:\\a").empty());
}

}  // namespace

namespace {

TEST(TagOnPaths, AddsAndRemovesEachPathOnceAndReportsWhatChanged) {
    PlacesCatalog catalog;
    catalog.tags = {Tag(L"t1", L"Red", {quorl::app::CatalogPath(L"C:\\T\\a.txt")}), Tag(L"t2", L"Blue")};
    catalog.RebuildTagIndex();
    std::vector<std::wstring> changed;
    // Four paths go in and one change comes out: a.txt already has the tag, the two spellings of
    // b.txt are one item, and a program location cannot be tagged. The changed path is reported in
    // catalog form, not in the spelling that was passed.
    EXPECT_TRUE(catalog.SetTagOnPaths(0, {L"C:\\T\\a.txt", L"C:\\T\\b.txt", L"c:\\t\\B.TXT", L"quorl:recent"}, true,
                                      &changed));
    EXPECT_EQ(changed, (std::vector<std::wstring>{quorl::app::CatalogPath(L"C:\\T\\b.txt")}))
        << "a.txt had the tag, and b.txt counts once";
    EXPECT_TRUE(catalog.PathHasTag(L"C:\\T\\b.txt", 0));
    EXPECT_FALSE(catalog.PathHasTag(L"C:\\T\\b.txt", 1));
    changed.clear();
    // Adding a tag that is already there is no change: the call returns false and reports no path.
    EXPECT_FALSE(catalog.SetTagOnPaths(0, {L"C:\\T\\b.txt"}, true, &changed));
    EXPECT_TRUE(changed.empty());
    // Removal also matches without regard to letter case, and it leaves b.txt as the one path of
    // the tag.
    EXPECT_TRUE(catalog.SetTagOnPaths(0, {L"c:\\t\\A.TXT"}, false, &changed));
    EXPECT_FALSE(catalog.PathHasTag(L"C:\\T\\a.txt", 0));
    EXPECT_TRUE(catalog.PathHasTag(L"C:\\T\\b.txt", 0));
    EXPECT_EQ(catalog.tags[0].paths.size(), 1u);
    // Two tags exist, so 2 is one past the end. Bad positions are refused on both sides, and the
    // list of changes may be null.
    EXPECT_FALSE(catalog.SetTagOnPaths(2, {L"C:\\T\\b.txt"}, true, &changed)) << "no tag at that position";
    EXPECT_FALSE(catalog.SetTagOnPaths(-1, {L"C:\\T\\b.txt"}, true, nullptr));
}

// The name is trimmed before it is checked and stored, and a refused name gives an empty id and
// adds nothing. Names are unique without regard to letter case, so "work" collides with "Work".
TEST(TagStoreChanges, CreateTagTrimsKeepsTwentyFourBitsAndRefusesEmptyAndTakenNames) {
    PlacesCatalog catalog;
    const uint64_t generation = catalog.places_generation;
    const std::wstring id = catalog.CreateTag(L"  Work  ", 0x1234567);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(catalog.tags.size(), 1u);
    EXPECT_EQ(catalog.tags[0].name, L"Work");
    // 0x1234567 has 25 bits; keeping the low 24 drops the leading 1.
    EXPECT_EQ(catalog.tags[0].rgb, 0x234567u);
    EXPECT_EQ(catalog.tags[0].id, id);
    EXPECT_EQ(id.size(), 36u) << "a GUID without braces";
    EXPECT_GT(catalog.places_generation, generation) << "the new tag is saved";
    const struct {
        const wchar_t* name;
        const char* what;
    } refused[] = {{L"work", "another letter case of a taken name"}, {L" \t\r\n ", "only blanks"}, {L"", "empty"}};
    for (const auto& c : refused) {
        EXPECT_TRUE(catalog.CreateTag(c.name, 0xFF0000).empty()) << c.what;
    }
    EXPECT_EQ(catalog.tags.size(), 1u);
}

// One update is reported for each path the deleted tag had, holding the tags that remain on it.
// one.txt keeps Alpha, two.txt keeps nothing, and three.txt is not mentioned because it never had
// the tag.
TEST(TagStoreChanges, DeleteTagYieldsTheRemainingTagsOfItsFormerPathsAndShiftsLaterIndices) {
    PlacesCatalog catalog;
    catalog.tags.push_back(Tag(L"a", L"Alpha", {L"C:\\T\\one.txt"}));
    catalog.tags.push_back(Tag(L"b", L"Beta", {L"C:\\T\\one.txt", L"C:\\T\\two.txt"}));
    catalog.tags.push_back(Tag(L"c", L"Gamma", {L"C:\\T\\three.txt"}));
    catalog.RebuildTagIndex();
    std::vector<quorl::app::TagAdsUpdate> updates;
    // The return value is the number of paths the tag had, not the number of tags removed.
    EXPECT_EQ(catalog.DeleteTag(L"B", &updates), 2u) << "ids ignore letter case";
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].path, L"C:\\T\\one.txt");
    EXPECT_EQ(updates[0].names, std::vector<std::wstring>{L"Alpha"});
    ASSERT_EQ(updates[0].records.size(), 1u);
    EXPECT_EQ(updates[0].records[0].id, L"a");
    EXPECT_TRUE(updates[1].names.empty());
    EXPECT_TRUE(updates[1].records.empty()) << "a file left without tags loses its stream";
    // Gamma moves from position 2 to 1, and both the id lookup and the path index must agree on
    // that.
    EXPECT_EQ(catalog.TagIndex(L"c"), 1);
    EXPECT_TRUE(catalog.PathHasTag(L"C:\\T\\three.txt", 1)) << "the index follows the new positions";
    EXPECT_EQ(catalog.DeleteTag(L"b", &updates), 0u) << "an unknown id";
    // A failed deletion leaves the caller's list as it was, with the two updates of the first
    // call.
    EXPECT_EQ(updates.size(), 2u);
}

TEST(TagStoreChanges, SetTagColorApplyTagByIdAndTagCoverage) {
    PlacesCatalog catalog;
    catalog.tags.push_back(Tag(L"w", L"Work", {L"C:\\T\\a.txt"}));
    catalog.tags[0].rgb = 0x112233;
    catalog.RebuildTagIndex();
    const uint64_t revision = catalog.revision;
    // 0xFF112233 masked to 24 bits is the present 0x112233, so nothing changes and false is
    // returned.
    EXPECT_FALSE(catalog.SetTagColor(L"w", 0xFF112233)) << "the same low 24 bits";
    EXPECT_FALSE(catalog.SetTagColor(L"nope", 0x445566));
    EXPECT_TRUE(catalog.SetTagColor(L"W", 0x445566));
    EXPECT_EQ(catalog.tags[0].rgb, 0x445566u);
    EXPECT_GT(catalog.revision, revision);

    const std::vector<std::wstring> paths{L"C:\\T\\a.txt", L"C:\\T\\b.txt", L"C:\\T\\c.txt"};
    // Coverage has three values: 0 when none of the paths has the tag, 1 when some have it and 2
    // when all do. An empty list and an unknown tag both count as 0.
    EXPECT_EQ(catalog.TagCoverage(L"w", {}), 0) << "no paths";
    EXPECT_EQ(catalog.TagCoverage(L"nope", paths), 0);
    EXPECT_EQ(catalog.TagCoverage(L"w", paths), 1);
    EXPECT_EQ(catalog.TagCoverage(L"w", {L"c:\\t\\A.TXT"}), 2);
    std::vector<quorl::app::TagAdsUpdate> updates;
    EXPECT_FALSE(catalog.ApplyTagById(L"nope", paths, true, &updates));
    EXPECT_TRUE(catalog.ApplyTagById(L"w", paths, true, &updates));
    // Of the three paths a.txt already had the tag, so updates come for b.txt and c.txt.
    ASSERT_EQ(updates.size(), 2u) << "only the paths that changed";
    EXPECT_EQ(updates[0].names, std::vector<std::wstring>{L"Work"});
    EXPECT_EQ(catalog.TagCoverage(L"w", paths), 2);
    EXPECT_FALSE(catalog.ApplyTagById(L"w", paths, true, &updates)) << "nothing left to add";
    EXPECT_TRUE(catalog.ApplyTagById(L"w", paths, false, &updates));
    EXPECT_EQ(catalog.TagCoverage(L"w", paths), 0);
}

}  // namespace

namespace {

// Pins the ids, the names in both languages, the colours and the order of the defaults. The ids
// stay the same in either language; only the names differ.
TEST(DefaultTags, AnEmptyCatalogGetsTheSevenColourTagsInTheLanguageOfTheStart) {
    const struct {
        const wchar_t* id;
        const wchar_t* english;
        const wchar_t* chinese;
        uint32_t rgb;
    } expected[] = {
        {L"finder-red", L"Urgent", L"\u7d27\u6025\u4fee\u8865", 0xEF4444},
        {L"finder-orange", L"Design review", L"\u8bbe\u8ba1\u5ba1\u9605", 0xF59E0B},
        {L"finder-green", L"In progress", L"\u8fdb\u884c\u4e2d", 0x22C55E},
        {L"finder-yellow", L"Pending", L"\u5f85\u786e\u8ba4", 0xEAB308},
        {L"finder-purple", L"Inspiration", L"\u7075\u611f\u53c2\u8003", 0xA855F7},
        {L"finder-blue", L"Reference", L"\u53c2\u8003\u8d44\u6599", 0x3B82F6},
        {L"finder-gray", L"Archive", L"\u5f52\u6863", 0x94A3B8},
    };
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh-CN" : "en-US");
        // SeedDefaultTags takes no language argument and uses the one set here, so this call has
        // to come before it.
        quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), chinese ? L"zh-CN" : L"en-US");
        PlacesCatalog catalog;
        const uint64_t revision = catalog.revision;
        catalog.SeedDefaultTags();
        ASSERT_EQ(catalog.tags.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(catalog.tags[i].id, expected[i].id);
            EXPECT_EQ(catalog.tags[i].name, chinese ? expected[i].chinese : expected[i].english);
            EXPECT_EQ(catalog.tags[i].rgb, expected[i].rgb);
            EXPECT_TRUE(catalog.tags[i].paths.empty());
        }
        EXPECT_GT(catalog.revision, revision) << "the index is rebuilt";
        // Position 6 is the last of the seven, so this also holds the order in place.
        EXPECT_EQ(catalog.ResolveTagId(L"6"), L"finder-gray");
    }
    // Puts English back after the Chinese round, so that tests running later in the process find
    // it.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
}

// Seeding is for an empty catalog only. With a tag present neither the list nor the revision may
// change, and a second seeding must not double the defaults.
TEST(DefaultTags, ACatalogThatHasTagsKeepsThemAsTheyAre) {
    PlacesCatalog catalog;
    catalog.tags.push_back(Tag(L"w", L"Work", {L"C:\\T\\a.txt"}));
    catalog.RebuildTagIndex();
    const uint64_t revision = catalog.revision;
    catalog.SeedDefaultTags();
    ASSERT_EQ(catalog.tags.size(), 1u);
    EXPECT_EQ(catalog.tags[0].id, L"w");
    EXPECT_EQ(catalog.revision, revision);

    // Seeding twice gives the defaults once.
    PlacesCatalog fresh;
    fresh.SeedDefaultTags();
    fresh.SeedDefaultTags();
    EXPECT_EQ(fresh.tags.size(), 7u);
}

TEST(NewTagIdTest, IsALowerCaseGuidWithoutBracesAndNewEachTime) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 20; ++i) {
        const std::wstring id = quorl::app::NewTagId();
        ASSERT_EQ(id.size(), 36u) << testing::PrintToString(id);
        for (size_t k = 0; k < id.size(); ++k) {
            SCOPED_TRACE(k);
            // A GUID is written as 8-4-4-4-12 hex digits, which puts the dashes at 8, 13, 18 and
            // 23 and makes 36 characters in all.
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                EXPECT_EQ(id[k], L'-');
            } else {
                EXPECT_TRUE((id[k] >= L'0' && id[k] <= L'9') || (id[k] >= L'a' && id[k] <= L'f')) << id;
            }
        }
        seen.insert(id);
    }
    // The set drops duplicates, so a repeated id would leave fewer than 20.
    EXPECT_EQ(seen.size(), 20u) << "every id is new";
}

// The same deletion on the seeded tags, with paths already in catalog form. The record for the
// remaining tag must carry its colour as well as its id.
TEST(TagStoreChanges, DeleteTagOfTwoFilesTellsEachFileItsRemainingTags) {
    PlacesCatalog catalog;
    catalog.SeedDefaultTags();
    const std::wstring shared = quorl::app::CatalogPath(L"C:\\T\\shared.txt");
    const std::wstring only = quorl::app::CatalogPath(L"C:\\T\\only.txt");
    std::vector<quorl::app::TagAdsUpdate> ignored;
    // The order of the paths passed here is the order in which the updates are expected after the
    // deletion.
    ASSERT_TRUE(catalog.ApplyTagById(L"finder-red", {shared, only}, true, &ignored));
    ASSERT_TRUE(catalog.ApplyTagById(L"finder-blue", {shared}, true, &ignored));
    const uint64_t generation = catalog.places_generation;
    std::vector<quorl::app::TagAdsUpdate> updates;
    EXPECT_EQ(catalog.DeleteTag(L"FINDER-RED", &updates), 2u);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].path, shared);
    EXPECT_EQ(updates[0].names, std::vector<std::wstring>{L"Reference"});
    ASSERT_EQ(updates[0].records.size(), 1u);
    EXPECT_EQ(updates[0].records[0].id, L"finder-blue");
    EXPECT_EQ(updates[0].records[0].rgb, 0x3B82F6u);
    EXPECT_EQ(updates[1].path, only);
    EXPECT_TRUE(updates[1].names.empty());
    EXPECT_TRUE(updates[1].records.empty()) << "its only tag went, so its stream is removed";
    EXPECT_GT(catalog.places_generation, generation) << "the deletion is saved";
    // finder-blue was at position 5 and finder-red at 0, so blue is now at 4 and the index entry
    // of the shared file has to say the same.
    EXPECT_EQ(catalog.TagIndex(L"finder-blue"), 4) << "later tags move down one position";
    EXPECT_EQ(catalog.PathTags(shared), std::vector<int32_t>{4});
    EXPECT_TRUE(catalog.PathTags(only).empty());
}

}  // namespace

namespace {

// Tags read from older files may hold spellings that are not in catalog form; the index keys them
// as any other spelling of the same item.
TEST(TagIndexKeys, StoredSpellingsOutsideTheCatalogFormFindTheirItem) {
    PlacesCatalog catalog;
    // The tag is put straight into the list, as a load would do, so nothing has normalised its
    // paths before the rebuild.
    catalog.tags.push_back(Tag(L"t", L"Mixed",
                               {L"\\\\?\\C:/Data/Slashed.txt", L"\\\\?\\D:", L"E:\\Plain\\File.txt",
                                L"\\\\?\\F:\\Extended\\FILE.txt"}));
    catalog.RebuildTagIndex();
    const struct {
        const char* name;
        const wchar_t* path;
    } rows[] = {
        {"forward slashes in extended form", L"c:\\data\\slashed.TXT"},
        {"a bare drive in extended form", L"D:\\"},
        {"a plain path", L"\\\\?\\e:\\plain\\file.txt"},
        {"extended form in other letter case", L"F:\\EXTENDED\\file.TXT"},
    };
    for (const auto& row : rows) EXPECT_EQ(catalog.PathTags(row.path), std::vector<int32_t>{0}) << row.name;
    // Four stored spellings give four keys, and the lookups above have added none.
    EXPECT_EQ(catalog.path_tags.size(), 4u);
}

}  // namespace
