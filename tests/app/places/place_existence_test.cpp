// The place-existence pass and the rebase of place items after a folder moved.

#include "app/places/place_existence.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/place_probe_recorder.h"

namespace quorl {
namespace {

using test::PlaceProbeRecorder;

// Walks a table of places through one pass and checks three things: the new exists flag, whether
// the place was looked up, and the full list of recorded calls. Places that are not looked up must
// keep the flag they had, whether it was true or false.
TEST(RefreshPlaceExistence, LooksUpLocalPlacesOnlyAndReportsChanges) {
    // M: and N: are mapped to shares.
    const PlaceProbeRecorder recorder(L"MN", {L"\\\\?\\C:\\Appeared", L"\\\\?\\C:\\Stays"});
    const struct {
        const char* name;
        std::wstring path;
        bool before;
        bool after;
        bool looked_up;
    } rows[] = {
        {"appeared", L"\\\\?\\C:\\Appeared", false, true, true},
        {"disappeared", L"\\\\?\\C:\\Gone", true, false, true},
        {"still there", L"\\\\?\\C:\\Stays", true, true, true},
        {"share", L"\\\\server\\share\\docs", true, true, false},
        {"share in extended form", L"\\\\?\\UNC\\server\\share", false, false, false},
        {"share in lower-case extended form", L"\\\\?\\unc\\server\\share", true, true, false},
        {"mapped drive", L"\\\\?\\M:\\docs", true, true, false},
        {"mapped drive in plain lower case", L"m:\\docs", false, false, false},
        {"second mapped drive", L"N:\\x", true, true, false},
        {"program location", L"quorl:recycle", true, true, false},
        {"empty path", L"", true, true, false},
    };
    // Spread over two sections, so that every section is walked.
    std::vector<app::PlaceSection> sections(2);
    // Even rows go to section 0 and odd rows to section 1, so row i is found again as sections[i %
    // 2].items[i / 2]. Row 5, for example, is item 2 of section 1.
    for (size_t i = 0; i < std::size(rows); ++i) {
        app::PlaceItem item;
        item.path = rows[i].path;
        item.exists = rows[i].before;
        sections[i % 2].items.push_back(item);
    }
    // The result tells whether a flag changed; here "appeared" turns true and "disappeared" turns
    // false.
    EXPECT_TRUE(RefreshPlaceExistence(sections));
    const std::vector<std::wstring> calls = PlaceProbeRecorder::Calls();
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(sections[i % 2].items[i / 2].exists, rows[i].after) << rows[i].name;
        // The recorder notes a lookup as "attributes " followed by the path as it was asked, so
        // the stored spelling must reach the lookup unchanged.
        const bool asked = std::find(calls.begin(), calls.end(), L"attributes " + rows[i].path) != calls.end();
        EXPECT_EQ(asked, rows[i].looked_up) << rows[i].name;
    }
    // Only the three local places are looked up, and each drive is asked its type once.
    const auto count = [&](const std::wstring& call) { return std::count(calls.begin(), calls.end(), call); };
    // Three rows lie on C: and two on M:, one of them in lower case, yet each letter is asked once
    // and noted in upper case.
    EXPECT_EQ(count(L"drive C"), 1);
    EXPECT_EQ(count(L"drive M"), 1);
    EXPECT_EQ(count(L"drive N"), 1);
    EXPECT_EQ(calls.size(), 3u + 3u) << "three lookups and three drive types";

    // Clearing the calls lets the next count cover the second pass alone. It is 6 again, so
    // neither drive types nor lookups are kept between passes.
    PlaceProbeRecorder::ClearCalls();
    EXPECT_FALSE(RefreshPlaceExistence(sections)) << "nothing changed since";
    EXPECT_EQ(PlaceProbeRecorder::Calls().size(), 6u) << "each pass asks again";
    // The flag of this place was true after both passes, so its loss is the one change the third
    // pass can report.
    PlaceProbeRecorder::SetPresent(L"\\\\?\\C:\\Stays", false);
    EXPECT_TRUE(RefreshPlaceExistence(sections));
    std::vector<app::PlaceSection> none;
    EXPECT_FALSE(RefreshPlaceExistence(none));
}

TEST(RefreshPlaceExistence, PlacesAreAskedWithCriticalErrorBoxesOff) {
    // "E:" stands for a card reader, which asks for a disk when it is empty and the boxes are on.
    const PlaceProbeRecorder recorder(L"", {L"\\\\?\\E:\\Photos"});
    std::vector<app::PlaceSection> sections(1);
    app::PlaceItem item;
    item.path = L"\\\\?\\E:\\Photos";
    item.exists = false;
    sections[0].items.push_back(item);
    const DWORD original = GetThreadErrorMode();
    // Clears the bit whatever mode the thread started with; otherwise a test process that already
    // runs with the boxes off would prove nothing.
    const DWORD shown = original & ~static_cast<DWORD>(SEM_FAILCRITICALERRORS);
    ASSERT_TRUE(SetThreadErrorMode(shown, nullptr));
    EXPECT_TRUE(RefreshPlaceExistence(sections)) << "the place was asked and found";
    EXPECT_EQ(QueryPlaceAttributes(L"\\\\?\\E:\\Photos"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Read before the original mode is put back, so that it shows what the two calls above left
    // behind.
    EXPECT_EQ(GetThreadErrorMode(), shown) << "the thread's mode comes back";
    SetThreadErrorMode(original, nullptr);
    // The pass asks the drive type and then the attributes; the direct query adds one more lookup
    // and does not ask for the type.
    EXPECT_EQ(PlaceProbeRecorder::Calls().size(), 1u + 1u + 1u) << "the drive's type and two lookups";
    EXPECT_TRUE(PlaceProbeRecorder::LoudAttributeCalls().empty());
}

// A match ignores letter case and ends at a whole path component, so "C:\Photos 2024" is no child
// of "C:\Photos". Only the leading part is exchanged: "C:\photos\2024\May" becomes
// "D:\Pictures\2024\May", with the tail kept as written. The old and new paths may come in plain
// or extended form and with a trailing backslash; the result is in extended form. Special items
// and calls with an empty old or new path leave the item as it was.
TEST(RebasePlacePaths, FollowsTheFolderAndWhatLiesBelowIt) {
    const struct {
        const char* name;
        std::wstring old_path;
        std::wstring new_path;
        std::wstring item;
        std::wstring special;
        std::wstring rebased;
    } rows[] = {
        {"the folder itself", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\Photos", L"", L"\\\\?\\D:\\Pictures"},
        {"the folder in other case", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\c:\\PHOTOS", L"", L"\\\\?\\D:\\Pictures"},
        {"a folder below it", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\photos\\2024\\May", L"",
         L"\\\\?\\D:\\Pictures\\2024\\May"},
        {"a sibling with the same first letters", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\Photos 2024", L"",
         L"\\\\?\\C:\\Photos 2024"},
        {"a sibling's child", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\PhotosX\\a", L"", L"\\\\?\\C:\\PhotosX\\a"},
        {"the parent", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\", L"", L"\\\\?\\C:\\"},
        {"a special item", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\Photos", L"Desktop", L"\\\\?\\C:\\Photos"},
        {"given in extended form with a trailing backslash", L"\\\\?\\C:\\Photos\\", L"D:\\Pictures\\",
         L"\\\\?\\C:\\Photos\\a", L"", L"\\\\?\\D:\\Pictures\\a"},
        {"a drive root as the old path", L"C:\\", L"E:\\", L"\\\\?\\C:\\x\\y", L"", L"\\\\?\\E:\\x\\y"},
        {"a drive root itself", L"C:\\", L"E:\\", L"\\\\?\\C:\\", L"", L"\\\\?\\E:\\"},
        {"a share", L"\\\\srv\\share\\a", L"\\\\srv\\share\\b", L"\\\\?\\UNC\\srv\\share\\a\\c", L"",
         L"\\\\?\\UNC\\srv\\share\\b\\c"},
        {"empty old path", L"", L"D:\\Pictures", L"\\\\?\\C:\\Photos", L"", L"\\\\?\\C:\\Photos"},
        {"empty new path", L"C:\\Photos", L"", L"\\\\?\\C:\\Photos", L"", L"\\\\?\\C:\\Photos"},
    };
    for (const auto& row : rows) {
        std::vector<app::PlaceSection> sections(2);
        app::PlaceItem item;
        item.path = row.item;
        item.special_item = row.special;
        // The same item in a second section, so that every section is walked.
        sections[0].items.push_back(item);
        sections[1].items.push_back(item);
        RebasePlacePaths(sections, row.old_path, row.new_path);
        EXPECT_EQ(sections[0].items[0].path, row.rebased) << row.name;
        EXPECT_EQ(sections[1].items[0].path, row.rebased) << row.name;
    }
}

}  // namespace
}  // namespace quorl
