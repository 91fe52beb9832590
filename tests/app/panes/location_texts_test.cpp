/*
 * Turns sizes, paths and selections into the texts a pane shows, and compares paths, checking each
 * function against tables of inputs and exact expected strings. Each table row has a name that is
 * printed when its expectation fails, and the rest of the table still runs. LocationDisplayName
 * and SelectionSummaryText take words from the string table, so their tests call UseTestStrings
 * first. The selection tests give panes a listing, often SmallListing, whose order and sizes the
 * expected totals rest on.
 */
#include "app/panes/location_texts.h"
#include "common/path_text.h"
#include "common/size_and_date_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::FormatByteSize;
using quorl::kByteSizeCompact;
using quorl::kByteSizeSpaced;

// The cast comes before the shift because shifting a 32-bit int by 40 is undefined.
constexpr uint64_t kTiB = uint64_t{1} << 40;

// The count is divided by 1024 until it fits a unit, with terabytes as the last one. Spaced style
// keeps one decimal above plain bytes; compact style drops it from ten upwards, so 1024 gives
// "1.0K" but 10240 gives "10K". Compact also shortens the unit to one letter except for terabytes.
TEST(FormatByteSize, PicksTheUnitAndTheDigits) {
    struct Case {
        const char* name;
        uint64_t bytes;
        bool empty_for_zero;
        // Only the compact value changes the form; a value that is neither constant, such as the 7
        // below, is written spaced.
        int32_t style;
        const wchar_t* expected;
    };
    // The two ties are real ones, as both quotients are exact in binary: 1280 / 1024 = 1.25
    // becomes 1.2, and 10752 / 1024 = 10.5 becomes 10. The largest count is a hair under 2^24
    // terabytes, and rounding to one decimal lifts it to 16777216.0.
    const Case cases[] = {
        {"zero, empty for zero", 0, true, kByteSizeSpaced, L""},
        {"zero, empty for zero, compact", 0, true, kByteSizeCompact, L""},
        {"zero spaced", 0, false, kByteSizeSpaced, L"0 B"},
        {"zero compact", 0, false, kByteSizeCompact, L"0B"},
        {"plain bytes spaced", 1023, false, kByteSizeSpaced, L"1023 B"},
        {"plain bytes compact", 1023, false, kByteSizeCompact, L"1023B"},
        {"one and a half kilobytes spaced", 1536, false, kByteSizeSpaced, L"1.5 KB"},
        {"one and a half kilobytes compact", 1536, false, kByteSizeCompact, L"1.5K"},
        {"one kilobyte compact keeps a decimal", 1024, false, kByteSizeCompact, L"1.0K"},
        {"ten kilobytes compact drop the decimal", 10240, false, kByteSizeCompact, L"10K"},
        {"megabytes spaced", 5u << 20, false, kByteSizeSpaced, L"5.0 MB"},
        {"gigabytes compact", uint64_t{3} << 30, false, kByteSizeCompact, L"3.0G"},
        {"terabytes compact are written out", 2 * kTiB, false, kByteSizeCompact, L"2.0TB"},
        {"terabytes are the largest unit", 5 * (uint64_t{1} << 50), false, kByteSizeCompact, L"5120TB"},
        {"1023 terabytes spaced", 1023 * kTiB, false, kByteSizeSpaced, L"1023.0 TB"},
        {"the largest count", UINT64_MAX, false, kByteSizeSpaced, L"16777216.0 TB"},
        {"any other style is spaced", 1536, false, 7, L"1.5 KB"},
        // An exact half rounds to even, as mingw's printf does; the system runtime would round up.
        {"an exact half of one decimal rounds to even", 1280, false, kByteSizeSpaced, L"1.2 KB"},
        {"an exact half of a whole unit rounds to even", 10752, false, kByteSizeCompact, L"10K"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes, c.empty_for_zero, c.style), c.expected) << c.name;
}

// A prefix goes only when a drive or "UNC\" in any letter case follows it. For a network path the
// eight units of "\\?\UNC\" are replaced by two backslashes, so the server name keeps its lead.
// The text is searched throughout, which is why one message may hold several paths.
TEST(PlainPathsInText, MakesEveryDevicePrefixPlain) {
    struct Case {
        const char* name;
        const wchar_t* input;
        const wchar_t* expected;
    };
    // A volume path must keep its prefix, since Windows cannot open "Volume{...}" without it. The
    // cut-off prefixes check that looking ahead stops at the end of the text.
    const Case cases[] = {
        {"extended drive path", L"\\\\?\\C:\\Users\\x", L"C:\\Users\\x"},
        {"extended network path", L"\\\\?\\UNC\\srv\\share\\x", L"\\\\srv\\share\\x"},
        {"lower-case unc", L"\\\\?\\unc\\srv\\share", L"\\\\srv\\share"},
        {"NT prefix before a drive", L"\\??\\D:\\data", L"D:\\data"},
        {"NT prefix before a network path", L"\\??\\UNC\\srv\\s", L"\\\\srv\\s"},
        {"two paths in one message", L"Copy \\\\?\\C:\\a to \\\\?\\UNC\\srv\\s\\b failed",
         L"Copy C:\\a to \\\\srv\\s\\b failed"},
        {"a volume path keeps its prefix", L"\\\\?\\Volume{1234}\\x", L"\\\\?\\Volume{1234}\\x"},
        {"a prefix at the very end", L"at \\\\?\\", L"at \\\\?\\"},
        {"UNC without its backslash", L"\\\\?\\UNCX", L"\\\\?\\UNCX"},
        {"a plain path", L"C:\\plain", L"C:\\plain"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::PlainPathsInText(c.input), c.expected) << c.name;
}

TEST(LocationDisplayName, NamesFoldersAndProgramLocations) {
    quorl::test::UseTestStrings();
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* expected;
    };
    // Program locations have to be told apart before the text is split at separators, or
    // "quorl:search:C:\x" would be named "x". For folders, trailing separators are dropped and the
    // last part remains, which gives "C:" for a drive root; a lone backslash would leave nothing
    // and is returned whole.
    const Case cases[] = {
        {"This PC", L"", L"This PC"},
        {"settings", L"quorl:settings", L"Settings"},
        {"settings page", L"quorl:settings:appearance", L"Settings"},
        {"starred", L"quorl:starred", L"Starred"},
        {"recent", L"quorl:recent", L"Recent"},
        {"recycle bin", L"quorl:recycle", L"Recycle Bin"},
        {"search", L"quorl:search:C:\\x", L"Search"},
        {"a tag gives its name", L"quorl:tag:Work", L"Work"},
        {"a tag without a name", L"quorl:tag:", L"Tag"},
        {"another kind is the whole text", L"quorl:changes", L"quorl:changes"},
        {"a drive root", L"C:\\", L"C:"},
        {"an extended drive root", L"\\\\?\\C:\\", L"C:"},
        {"a folder", L"C:\\Users\\ann", L"ann"},
        {"a folder with a trailing backslash", L"C:\\Users\\ann\\", L"ann"},
        {"forward slashes", L"C:/Users/ann", L"ann"},
        {"a share", L"\\\\srv\\share", L"share"},
        {"a lone backslash", L"\\", L"\\"},
        {"a bare name", L"name", L"name"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::LocationDisplayName(c.path), c.expected) << c.name;
}

TEST(SamePath, ComparesNetworkPathsInOneForm) {
    struct Case {
        const char* name;
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    // In the first row both sides come down to "\\srv\share": one loses its extended prefix and
    // trailing backslash, the other has its slashes turned. The extended prefix of a drive path is
    // not removed, so callers must bring drive paths to one form before comparing them.
    const Case cases[] = {
        {"extended with a trailing backslash and forward slashes", L"\\\\?\\UNC\\srv\\share\\", L"//srv/share", true},
        {"letter case", L"\\\\SRV\\Share\\Dir", L"\\\\srv\\share\\dir", true},
        {"lower-case unc prefix", L"\\\\?\\unc\\srv\\share", L"\\\\srv\\share", true},
        {"trailing backslashes", L"C:\\dir\\\\", L"c:\\DIR", true},
        {"another share", L"\\\\srv\\share", L"\\\\srv\\share2", false},
        {"a drive keeps its device prefix", L"\\\\?\\C:\\dir", L"C:\\dir", false},
        {"a root keeps its backslash", L"C:\\", L"C:", false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::SamePath(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(quorl::ComparablePath(L"\\\\?\\UNC\\srv\\s\\\\"), L"\\\\srv\\s");
    // One backslash must survive at a root, because "C:" alone means the current folder on that
    // drive.
    EXPECT_EQ(quorl::ComparablePath(L"C:\\\\"), L"C:\\");
}

// The answer is the part of the old path directly below the new one, in the old path's spelling:
// from "C:\a\b\c" up to "C:\a" it is "b", not "c". When the new path is not a true ancestor the
// answer is empty. Unlike SamePath, this accepts an extended drive path against a plain one.
TEST(ChildNameOnPath, NamesTheFolderOnTheWayDown) {
    struct Case {
        const char* name;
        const wchar_t* old_path;
        const wchar_t* new_path;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"the parent", L"C:\\a\\b", L"C:\\a", L"b"},
        {"the grandparent", L"C:\\a\\b\\c", L"C:\\a", L"b"},
        {"the drive root", L"C:\\a\\b", L"C:\\", L"a"},
        {"letter case and extended form", L"\\\\?\\C:\\A\\Bee\\c", L"c:\\a", L"Bee"},
        {"a network path", L"\\\\srv\\share\\x\\y", L"\\\\srv\\share", L"x"},
        {"unrelated folders", L"C:\\a\\b", L"D:\\x", L""},
        {"a sibling", L"C:\\a\\b", L"C:\\a\\c", L""},
        {"the same folder", L"C:\\a", L"c:\\A", L""},
        {"going down", L"C:\\a", L"C:\\a\\b", L""},
        {"a program location", L"quorl:recent", L"C:\\", L""},
        {"an empty path", L"", L"C:\\", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::ChildNameOnPath(c.old_path, c.new_path), c.expected) << c.name;
}

// A folder listing of two files (10 and 20 bytes) and a folder, in that order.
quorl::app::ListingSnapshot SmallListing() {
    // A new listing is built on each call, so panes of different cases share no rows.
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>(3);
    (*entries)[0].name = L"a.txt";
    (*entries)[0].size = 10;
    (*entries)[1].name = L"b.txt";
    (*entries)[1].size = 20;
    (*entries)[2].name = L"sub";
    (*entries)[2].is_directory = true;
    (*entries)[2].attributes = FILE_ATTRIBUTE_DIRECTORY;
    return entries;
}

TEST(SelectionSummaryText, SaysWhatIsSelected) {
    quorl::test::UseTestStrings();
    struct Case {
        const char* name;
        std::vector<int32_t> rows;
        int32_t caret;
        bool select_all;
        const wchar_t* expected;
    };
    // The name appears when exactly one row is selected and the caret is on it; otherwise the
    // count stands with the total of the selected files, 10 + 20 = 30 bytes for both. A folder
    // adds no size, and after its name the two blanks stay with nothing behind them. Rows {2, 2}
    // count once because the selection is a set. With select_all, the empty row set stands for all
    // three rows.
    const Case cases[] = {
        {"nothing", {}, -1, false, L"Nothing selected"},
        {"one file at the caret", {1}, 1, false, L"1 selected: b.txt  20 B"},
        {"one folder ends in two spaces", {2}, 2, false, L"1 selected: sub  "},
        {"one file without a caret counts", {0}, -1, false, L"1 selected  \u00B7  10 B"},
        {"two files with their total", {0, 1}, 0, false, L"2 selected  \u00B7  30 B"},
        {"a folder alone has no total", {2, 2}, -1, false, L"1 selected"},
        {"select-all", {}, 0, true, L"3 selected  \u00B7  30 B"},
    };
    for (const Case& c : cases) {
        quorl::app::Tab pane;
        pane.path = L"C:\\x";
        pane.SetListing(SmallListing());
        for (const int32_t row : c.rows) pane.selected_rows.insert(row);
        // The fields are written directly, so a case can have a selected row without a caret on
        // it.
        pane.caret = c.caret;
        pane.select_all = c.select_all;
        EXPECT_EQ(quorl::SelectionSummaryText(pane), c.expected) << c.name;
    }
}

TEST(SelectionSummaryText, PlaceholderAndContentResults) {
    quorl::test::UseTestStrings();
    quorl::app::Tab placeholder;
    placeholder.SetListing(SmallListing());
    placeholder.select_all = true;
    // Select-all would otherwise report three rows; placeholder rows are not to be counted as a
    // selection.
    placeholder.placeholder = true;
    EXPECT_EQ(quorl::SelectionSummaryText(placeholder), L"Nothing selected");

    // Content results are sized by their store, so the count stands alone.
    quorl::app::Tab content;
    content.SetListing(SmallListing());
    content.content_results = std::make_shared<quorl::index::ContentResultStore>();
    // The store holds five results while the listing has three rows. Rows 0 and 1 add up to 30
    // bytes in that listing, so a total in the text would show that sizes were read from the wrong
    // place.
    content.content_results->ReplaceView(5);
    content.selected_rows = {0, 1};
    EXPECT_EQ(quorl::SelectionSummaryText(content), L"2 selected");
}

TEST(SelectionSummaryText, KeepsALongNameToTheLineItFits) {
    quorl::test::UseTestStrings();
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>(1);
    (*entries)[0].name.assign(300, L'n');
    (*entries)[0].size = 1536;
    quorl::app::Tab pane;
    pane.SetListing(entries);
    pane.selected_rows = {0};
    pane.caret = 0;
    const std::wstring text = quorl::SelectionSummaryText(pane);
    // In full the text would take 12 units for "1 selected: ", 300 for the name, 2 blanks and 6
    // for "1.5 KB", 320 in all. Cut at 255, it keeps 255 - 12 = 243 units of the name and loses
    // the size.
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text, L"1 selected: " + std::wstring(243, L'n'));
}

}  // namespace
