/*
 * Checks how a places catalog comes up from the bytes found in its data folder, and which runs may
 * write there afterwards. A test seeds places.json, tags.json or tags.pending.json, calls Load,
 * and compares the tags in memory with the files left behind. Generations decide between competing
 * tag lists, and a list that has to move into tags.json is written by the tags thread. Files must
 * be seeded before Load, tags.json is read back after the thread's second wait on the manual
 * clock, and the catalog is destroyed before the folder is checked for unwanted writes. The last
 * test covers the texts of the save notices.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/places/places_file.h"
#include "app/places/save_notices.h"
#include "app/places/tags_file.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "tests/app/places/catalog_store_fixture.h"
#include "tests/support/text.h"

namespace {

using quorl::app::PlacesCatalog;
using quorl::app::TagEntry;
using quorl::test::CatalogDataFolder;
using quorl::test::FolderNames;
using quorl::test::ManualClock;
using quorl::test::Narrow;
using quorl::test::PathExists;
using quorl::test::ReadWholeText;

// Keeps the catalog's order, so comparisons against this result check the order of the tags as
// well as their ids.
std::vector<std::wstring> TagIds(const PlacesCatalog& catalog) {
    std::vector<std::wstring> ids;
    for (const TagEntry& tag : catalog.tags) ids.push_back(tag.id);
    return ids;
}

// Load falls back to these ids in this order, both when there are no files and when an empty tag
// list wins.
const std::vector<std::wstring> kDefaultIds = {L"finder-red",    L"finder-orange", L"finder-green", L"finder-yellow",
                                               L"finder-purple", L"finder-blue",   L"finder-gray"};

// The tags argument is raw JSON pasted between the brackets, so "" produces an empty list. Both
// generations are written as quoted strings, the form the loader accepts; a bare number there
// makes it reject the file.
std::string TagsFileBytes(const char* save_generation, const char* tags_generation, const char* tags) {
    return std::string("{\n\"save_generation\":\"") + save_generation + "\",\n  \"version\":2,\n  \"tags_generation\":\"" +
           tags_generation + "\",\n  \"tags\":[" + tags + "]\n}\n";
}

// Carries a tags_generation but no save_generation. The starred folder is there in every result,
// so a test can tell that places.json was read even when its tags lost. The escaping has two
// layers: four backslashes here are two in the file and one in the parsed path, C:\S.
std::string PlacesFileBytes(const char* tags_generation, const char* tags) {
    return std::string("{\"tags_generation\":\"") + tags_generation + "\",\"tags\":[" + tags +
           "],\"starred_items\":[{\"path\":\"C:\\\\S\",\"kind\":\"folder\"}]}";
}

// A catalog on the test's data folder and clock; the tags thread's waits show when it settled.
struct LoadedCatalog {
    // Members are destroyed in reverse order and the destructor resets the catalog first, so the
    // folder and the clock outlive the catalog and anything it still does while shutting down.
    // Keep the catalog last when adding members.
    CatalogDataFolder folder;
    ManualClock clock;
    std::unique_ptr<PlacesCatalog> catalog = std::make_unique<PlacesCatalog>();
    // The clock goes in before the test body can call Load, because Load may start the tags
    // thread, whose waits have to be seen by this clock.
    LoadedCatalog() { clock.Install(*catalog); }
    ~LoadedCatalog() { catalog.reset(); }
};

TEST(CatalogLoad, AFirstStartHasTheDefaultTagsAndWritesNothing) {
    LoadedCatalog run;
    run.catalog->Load();
    EXPECT_FALSE(run.catalog->load_failed);
    EXPECT_EQ(TagIds(*run.catalog), kDefaultIds);
    EXPECT_TRUE(run.catalog->starred_items.empty());
    EXPECT_TRUE(run.catalog->recent_items.empty());
    EXPECT_EQ(run.catalog->active_workspace, -1);
    EXPECT_FALSE(run.catalog->tags_thread.joinable());
    EXPECT_EQ(run.catalog->TakeSaveNotices(), 0u);
    // Destroying the catalog before listing the folder means that a write made during shutdown
    // would be caught too.
    run.catalog.reset();
    EXPECT_TRUE(FolderNames(run.folder.Path()).empty());
}

// Without a Load the catalog does not know what is on disk, so a save would replace the user's
// file with an almost empty one. Edits still work in memory, but SavePlaces reports false and the
// seeded file must come through byte for byte.
TEST(CatalogLoad, ACatalogThatWasNeverLoadedWritesNothing) {
    LoadedCatalog run;
    ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"places.json"), PlacesFileBytes("4", "")));
    EXPECT_FALSE(run.catalog->CreateTag(L"New", 1).empty());
    run.catalog->starred_items.push_back({L"\\\\?\\C:\\x", 1, L"", 0x0078D4});
    EXPECT_FALSE(run.catalog->SavePlaces());
    run.catalog->MarkPlacesDirty();
    // Moves the clock on by 5000 after the mark, so that the flush below runs at a later time than
    // the change and has a real chance to write.
    run.clock.Advance(run.clock.Now() + 5000, run.catalog->places_mutex, run.catalog->places_wake);
    run.catalog->FlushPlacesIfDue();
    EXPECT_FALSE(run.catalog->tags_thread.joinable());
    EXPECT_FALSE(run.catalog->places_thread.joinable());
    run.catalog.reset();
    EXPECT_EQ(FolderNames(run.folder.Path()), std::vector<std::wstring>{L"places.json"});
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(run.folder.Child(L"places.json"), bytes));
    EXPECT_EQ(bytes, PlacesFileBytes("4", ""));
}

TEST(CatalogLoad, SelfTestModeNeverWrites) {
    LoadedCatalog run;
    const std::string places = PlacesFileBytes("0", "{\"id\":\"w\",\"name\":\"Work\"}");
    ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"places.json"), places));
    // Set before Load, because Load itself can start the tags thread when tags have to move into
    // tags.json, as they would here with a places copy and no tags file.
    run.catalog->persist_enabled = false;
    run.catalog->Load();
    ASSERT_FALSE(run.catalog->load_failed);
    EXPECT_EQ(TagIds(*run.catalog), std::vector<std::wstring>{L"w"});
    EXPECT_FALSE(run.catalog->CreateTag(L"New", 0x123456).empty());
    // Reports success although nothing is written, unlike a catalog that was never loaded or
    // failed to load, where the same call returns false.
    EXPECT_TRUE(run.catalog->SavePlaces());
    run.catalog->MarkPlacesDirty();
    run.clock.Advance(run.clock.Now() + 5000, run.catalog->places_mutex, run.catalog->places_wake);
    run.catalog->FlushPlacesIfDue();
    EXPECT_FALSE(run.catalog->tags_thread.joinable());
    EXPECT_FALSE(run.catalog->places_thread.joinable());
    run.catalog.reset();
    EXPECT_EQ(FolderNames(run.folder.Path()), std::vector<std::wstring>{L"places.json"});
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(run.folder.Child(L"places.json"), bytes));
    EXPECT_EQ(bytes, places);
}

// The pending file carries generation 9 against 7 in tags.json, so its list replaces the older one
// completely; the two are not merged and the tag "old" is gone.
TEST(CatalogLoad, ANewerPendingFileWinsAndIsWrittenToTheTagsFile) {
    LoadedCatalog run;
    ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"tags.json"),
                                        TagsFileBytes("7", "7", "{\"id\":\"old\",\"name\":\"Old\",\"rgb\":0x000001}")));
    ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"tags.pending.json"),
                                        TagsFileBytes("9", "9", "{\"id\":\"new\",\"name\":\"New\",\"rgb\":16711680}")));
    run.catalog->Load();
    ASSERT_FALSE(run.catalog->load_failed);
    EXPECT_EQ(TagIds(*run.catalog), std::vector<std::wstring>{L"new"});
    // The pending file has the colour in decimal: 16711680 is 255 * 65536, which is 0xFF0000.
    EXPECT_EQ(run.catalog->tags[0].rgb, 0xFF0000u);
    // One wait before the write, one after it.
    ASSERT_TRUE(run.clock.WaitForWaits(2));
    // The rewrite takes the next generation after the winning one, 9 + 1 = 10. Colours come out in
    // hexadecimal whatever form they were read in, and the pending file is gone once its content
    // is in tags.json.
    const std::wstring written = ReadWholeText(run.folder.Child(L"tags.json"));
    EXPECT_EQ(Narrow(written), Narrow(quorl::app::BuildTagsJson(run.catalog->tags, 10)));
    EXPECT_NE(written.find(L"\"rgb\":0xFF0000"), std::wstring::npos);
    EXPECT_FALSE(PathExists(run.folder.Child(L"tags.pending.json")));
}

TEST(CatalogLoad, AnOlderOrDamagedPendingFileIsNotUsed) {
    // Three reasons to pass over a pending file: generation 5 is below the 7 of tags.json, the
    // text is not JSON, and the last one would be newer with 9 but has its tags_generation as a
    // bare number instead of a string.
    const char* pending[] = {"{\"save_generation\":\"5\",\"tags\":[{\"id\":\"p\",\"name\":\"P\"}]}", "not json",
                             "{\"save_generation\":\"9\",\"tags_generation\":9,\"tags\":[{\"id\":\"p\",\"name\":\"P\"}]}"};
    for (const char* bytes : pending) {
        LoadedCatalog run;
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"tags.json"),
                                            TagsFileBytes("7", "7", "{\"id\":\"kept\",\"name\":\"Kept\"}")));
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"tags.pending.json"), bytes));
        run.catalog->Load();
        EXPECT_FALSE(run.catalog->load_failed) << bytes;
        EXPECT_EQ(TagIds(*run.catalog), std::vector<std::wstring>{L"kept"}) << bytes;
        // The list in use came from tags.json itself, so there is nothing to write and the thread
        // is not started.
        EXPECT_FALSE(run.catalog->tags_thread.joinable()) << bytes;
    }
}

// An empty list can mean that the user has no tags of their own or that the file is out of date.
// The generation tells the two apart: 3 beats the places copy at 2, while 0 and 1 lose to it.
TEST(CatalogLoad, AnEmptyTagListWinsOnlyWithItsOwnNewerGeneration) {
    {
        LoadedCatalog run;
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"places.json"),
                                            PlacesFileBytes("2", "{\"id\":\"copy\",\"name\":\"Copy\"}")));
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"tags.json"), TagsFileBytes("3", "3", "")));
        run.catalog->Load();
        ASSERT_FALSE(run.catalog->load_failed);
        // The empty list wins over the tag "copy" and is then filled with the defaults in memory.
        // The generation stays 3 and no thread starts, so filling in defaults does not count as a
        // change to save.
        EXPECT_EQ(TagIds(*run.catalog), kDefaultIds);
        EXPECT_EQ(run.catalog->tags_generation, 3u);
        EXPECT_FALSE(run.catalog->tags_thread.joinable());
    }
    const char* older[] = {"0", "1"};
    for (const char* generation : older) {
        LoadedCatalog run;
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"places.json"),
                                            PlacesFileBytes("2", "{\"id\":\"copy\",\"name\":\"Copy\",\"rgb\":16711680}")));
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"tags.json"), TagsFileBytes(generation, generation, "")));
        run.catalog->Load();
        ASSERT_FALSE(run.catalog->load_failed);
        EXPECT_EQ(TagIds(*run.catalog), std::vector<std::wstring>{L"copy"}) << generation;
        ASSERT_TRUE(run.clock.WaitForWaits(2));
        // The copy from places.json had generation 2, so the new tags file is written with 2 + 1 =
        // 3, for both of the older generations tried.
        EXPECT_EQ(Narrow(ReadWholeText(run.folder.Child(L"tags.json"))),
                  Narrow(quorl::app::BuildTagsJson(run.catalog->tags, 3)));
    }
}

TEST(CatalogLoad, TheTagsFileWinsOverAnOlderPlacesCopy) {
    LoadedCatalog run;
    ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"places.json"),
                                        PlacesFileBytes("4", "{\"id\":\"copy\",\"name\":\"Copy\"}")));
    ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(L"tags.json"),
                                        TagsFileBytes("5", "5", "{\"id\":\"file\",\"name\":\"File\",\"paths\":[\"C:\\\\a\"]}")));
    run.catalog->Load();
    EXPECT_EQ(TagIds(*run.catalog), std::vector<std::wstring>{L"file"});
    EXPECT_EQ(run.catalog->tags_generation, 5u);
    // The result holds positions in the tags list, not ids: the path belongs to the tag "file",
    // which is the first, hence 0.
    EXPECT_EQ(run.catalog->PathTags(L"C:\\a"), std::vector<int32_t>{0});
    // Losing on tags, 4 against 5, does not discard the rest of places.json; its starred folder is
    // still loaded.
    ASSERT_EQ(run.catalog->starred_items.size(), 1u);
    EXPECT_TRUE(run.catalog->IsStarred(L"C:\\S")) << "the starred keys follow the loaded list";
    EXPECT_FALSE(run.catalog->tags_thread.joinable());
}

// A file that is not one JSON object is kept under another name and the run saves as usual.
TEST(CatalogLoad, DamagedFilesAreMovedAsideAndSavingGoesOn) {
    struct Case {
        const wchar_t* name;
        const char* bytes;
    };
    // Covers an empty file, one with just white space, one cut off in the middle, and plain text.
    // A well-formed object counts as damaged as well when its tags_generation is a bare number or
    // a string that is not a number.
    const Case cases[] = {{L"places.json", ""},
                          {L"places.json", " \r\n"},
                          {L"places.json", "{\"starred\":["},
                          {L"places.json", "{\"tags_generation\":3}"},
                          {L"tags.json", "garbage"},
                          {L"tags.json", "{\"tags_generation\":\"x\",\"tags\":[]}"}};
    for (const Case& c : cases) {
        LoadedCatalog run;
        // The file that is not damaged holds the tag "t" in either direction, so finding "t" after
        // Load shows that the catalog fell back on the intact one.
        const std::wstring other = std::wstring(c.name) == L"places.json" ? L"tags.json" : L"places.json";
        const std::string other_bytes = other == L"tags.json"
                                            ? TagsFileBytes("1", "1", "{\"id\":\"t\",\"name\":\"T\"}")
                                            : PlacesFileBytes("1", "{\"id\":\"t\",\"name\":\"T\"}");
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(other), other_bytes));
        ASSERT_TRUE(quorl::test::WriteBytes(run.folder.Child(c.name), c.bytes));
        run.catalog->Load();
        ASSERT_FALSE(run.catalog->load_failed) << Narrow(c.name) << " " << c.bytes;
        // Moving a damaged file aside raises no notice, since saving still works for the rest of
        // the run.
        EXPECT_EQ(run.catalog->TakeSaveNotices(), 0u);
        std::wstring kept;
        for (const std::wstring& name : FolderNames(run.folder.Path())) {
            if (name.starts_with(std::wstring(c.name) + L".unreadable-")) kept = name;
        }
        // The length checked below is the name plus 27: ".unreadable-" has 12 characters and the
        // date and time with their hyphen have 15. places.json with its 11 characters therefore
        // becomes a name of 38.
        ASSERT_FALSE(kept.empty()) << Narrow(c.name) << " " << c.bytes;
        // "<name>.unreadable-YYYYMMDD-HHMMSS"
        EXPECT_EQ(kept.size(), wcslen(c.name) + 27);
        std::string bytes;
        ASSERT_TRUE(quorl::test::ReadBytes(run.folder.Child(kept), bytes));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(TagIds(*run.catalog), std::vector<std::wstring>{L"t"});
        // SavePlaces has finished the file when it returns true, so places.json can be read at
        // once, without the wait that the tags thread needs.
        EXPECT_TRUE(run.catalog->SavePlaces());
        EXPECT_NE(ReadWholeText(run.folder.Child(L"places.json")).find(L"\"id\":\"t\""), std::wstring::npos);
        if (std::wstring(c.name) == L"tags.json") {
            // The places copy moves into a new tags file.
            ASSERT_TRUE(run.clock.WaitForWaits(2));
            EXPECT_NE(ReadWholeText(run.folder.Child(L"tags.json")).find(L"\"id\":\"t\""), std::wstring::npos);
        }
    }
}

// A file that exists but cannot be read stays as it is for the whole run, and the user is told.
TEST(CatalogLoad, AnUnreadableFileFailsTheLoadAndNothingIsWritten) {
    const wchar_t* names[] = {L"places.json", L"tags.json"};
    for (const wchar_t* name : names) {
        // Two ways to make a read fail: a file over the size limit, and one held open by somebody
        // else. Neither says that the content is damaged, so the file must not be moved aside.
        for (const bool oversized : {false, true}) {
            LoadedCatalog run;
            const std::wstring path = run.folder.Child(name);
            std::string original = std::wstring(name) == L"tags.json" ? TagsFileBytes("1", "1", "")
                                                                      : PlacesFileBytes("1", "");
            // Declared outside the branches so that the lock lasts through Load, the save attempts
            // and the destruction of the catalog.
            quorl::common::UniqueFile held;
            if (oversized) {
                // Larger than any text file the program reads; sparse, so it costs no disk.
                quorl::common::UniqueFile file(
                    CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
                ASSERT_TRUE(file);
                LARGE_INTEGER size{};
                // One byte over the limit, the smallest size that has to be refused. The handle
                // closes at the end of this branch, before Load, so it is the size and not a
                // sharing conflict that makes the read fail.
                size.QuadPart = static_cast<LONGLONG>(quorl::kMaxTextFileBytes) + 1;
                EXPECT_TRUE(SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
            } else {
                ASSERT_TRUE(quorl::test::WriteBytes(path, original));
                // Open without sharing: the catalog's read fails while the file plainly exists.
                held.Reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
                ASSERT_TRUE(held);
            }
            const std::vector<std::wstring> before = FolderNames(run.folder.Path());
            run.catalog->Load();
            EXPECT_TRUE(run.catalog->load_failed) << Narrow(name) << oversized;
            // Taking the notices also clears them, so the second call returns 0 and the user is
            // told once.
            EXPECT_EQ(run.catalog->TakeSaveNotices(), quorl::app::kSaveNoticeLoadFailed);
            EXPECT_EQ(run.catalog->TakeSaveNotices(), 0u);
            // Not even the default tags appear after a failed load, in contrast to a first start
            // with no files.
            EXPECT_TRUE(run.catalog->tags.empty());
            EXPECT_FALSE(run.catalog->SavePlaces());
            EXPECT_TRUE(run.catalog->CreateTag(L"New", 1).size() > 0);
            run.catalog->MarkPlacesDirty();
            run.clock.Advance(run.clock.Now() + 5000, run.catalog->places_mutex, run.catalog->places_wake);
            run.catalog->FlushPlacesIfDue();
            EXPECT_FALSE(run.catalog->tags_thread.joinable());
            EXPECT_FALSE(run.catalog->places_thread.joinable());
            run.catalog.reset();
            EXPECT_EQ(FolderNames(run.folder.Path()), before);
            // The file was opened with no sharing, so the handle has to be released before the
            // test can read the bytes back.
            held.Reset();
            if (!oversized) {
                std::string bytes;
                ASSERT_TRUE(quorl::test::ReadBytes(path, bytes));
                EXPECT_EQ(bytes, original);
            }
        }
    }
}

TEST(SaveNotices, EachNoticeHasItsTextInEveryLanguage) {
    // SaveNoticeText answers in the language of the user interface, so the language is fixed
    // before the English texts are compared.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    EXPECT_EQ(Narrow(quorl::app::SaveNoticeText(quorl::app::kSaveNoticeLoadFailed)),
              "Places and tags could not be read; changes made now will not be saved.");
    EXPECT_EQ(Narrow(quorl::app::SaveNoticeText(quorl::app::kSaveNoticeTagSavesFailing)),
              "Tags could not be saved; your changes are kept and saving is tried again with the next change.");
    // Values without a text, here 0 and 3, give an empty string and not some default message.
    EXPECT_TRUE(quorl::app::SaveNoticeText(0).empty());
    EXPECT_TRUE(quorl::app::SaveNoticeText(3).empty());
    // Each table has both texts of its own.
    for (const int32_t id : {2740, 2741}) {
        // Reads the string tables by language directly, independent of the language set above.
        // Comparing the texts with one another catches a table that was filled with a copy of
        // another language.
        const std::wstring english = quorl::ui::LoadResourceString(id, quorl::ui::UiLanguageLangId(quorl::ui::UiLanguage::kEnUs));
        const std::wstring simplified =
            quorl::ui::LoadResourceString(id, quorl::ui::UiLanguageLangId(quorl::ui::UiLanguage::kZhCn));
        const std::wstring traditional =
            quorl::ui::LoadResourceString(id, quorl::ui::UiLanguageLangId(quorl::ui::UiLanguage::kZhTw));
        EXPECT_FALSE(simplified.empty()) << id;
        EXPECT_FALSE(traditional.empty()) << id;
        EXPECT_NE(simplified, english) << id;
        EXPECT_NE(traditional, simplified) << id;
    }
}

}  // namespace
