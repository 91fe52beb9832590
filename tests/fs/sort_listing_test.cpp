/*
 * Pins down how listings are ordered, from comparing two names or entries up to sorting, merging
 * and fingerprinting whole sets. CompareEntries gets column, direction and folder mode as
 * arguments, while SortListing, SortListingBySize and EntrySortsBefore read the process-wide mode
 * set through SetFolderSortMode. A GroupScope is a second hidden input: it lasts as long as the
 * object and puts groups ahead of the names. Tests that sort or change the mode therefore use the
 * SortTest fixture, and a scope ends with its block or its test.
 */
#include "fs/sort_listing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/group_listing.h"
#include "tests/fs/entry_builders.h"

namespace {

using quorl::app::CompareEntries;
using quorl::app::CompareNames;
using quorl::app::FolderSizeMap;
using quorl::app::FolderSizeMapFingerprint;
using quorl::app::GroupScope;
using quorl::app::MakeNameSortKey;
using quorl::app::MergeKeepingOrder;
using quorl::app::NameSortKey;
using quorl::app::SortCheck;
using quorl::app::SortListing;
using quorl::app::SortListingBySize;
using quorl::app::SortSizeValue;
using quorl::fs::DirEntry;
using quorl::test::File;
using quorl::test::Folder;
using quorl::test::Names;

// Splits a 64-bit value into the two halves of a FILETIME; the first cast drops the upper 32 bits,
// which the shift recovers.
FILETIME Time(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

DirEntry Modified(const std::wstring& name, uint64_t modified) {
    DirEntry entry = File(name);
    entry.modified = Time(modified);
    return entry;
}

DirEntry Drive(const std::wstring& label, const std::wstring& root, uint8_t type) {
    DirEntry entry;
    entry.name = label;
    entry.path = root;
    entry.drive_type = type;
    return entry;
}

DirEntry Shortcut(const std::wstring& name, bool target_exists_as_folder) {
    DirEntry entry = File(name, 1000);
    if (target_exists_as_folder) {
        entry.link_target_path = L"C:\\target";
        entry.link_target_is_directory = true;
    }
    return entry;
}

std::vector<DirEntry> Files(std::initializer_list<const wchar_t*> names) {
    std::vector<DirEntry> listing;
    for (const wchar_t* name : names) listing.push_back(File(name));
    return listing;
}

// Every test starts and ends with the process-wide default of folders first.
class SortTest : public ::testing::Test {
protected:
    void SetUp() override { quorl::app::SetFolderSortMode(0); }
    // Runs even after a failed ASSERT has left the test body early, so a mode set there does not
    // leak into later tests.
    void TearDown() override { quorl::app::SetFolderSortMode(0); }
};

TEST(FolderSortModeFromSetting, MapsSettingsValues) {
    struct Case {
        const char* name;
        int32_t setting;
        uint8_t expected;
    };
    // The range test has to come before the value is narrowed to uint8_t: 258 is 256 + 2 and would
    // otherwise turn into 2, the mixed mode, instead of falling back to 0.
    const Case cases[] = {
        {"follow direction", 1, 1}, {"mixed", 2, 2}, {"zero", 0, 0}, {"three", 3, 0}, {"negative", -1, 0},
        {"large", 258, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::app::FolderSortModeFromSetting(c.setting), c.expected) << c.name;
}

// A result of true means that the first entry goes strictly before the second. The columns are 0
// name, 1 modified, 2 type, 3 size, 4 path, 5 created and 6 accessed.
TEST(CompareEntries, OrdersEveryColumnAndDirection) {
    // This pair is ordered one way by creation time and the other way by modification time, access
    // time and name, so reading a wrong column would flip the answer.
    DirEntry old_created = File(L"b");
    old_created.created = Time(100);
    old_created.modified = Time(900);
    old_created.accessed = Time(900);
    DirEntry new_created = File(L"a");
    new_created.created = Time(200);
    new_created.modified = Time(100);
    new_created.accessed = Time(100);
    DirEntry old_accessed = File(L"a");
    old_accessed.accessed = Time(5);
    old_accessed.modified = Time(9);
    DirEntry new_accessed = File(L"b");
    new_accessed.accessed = Time(6);
    new_accessed.modified = Time(1);

    struct Case {
        const char* name;
        DirEntry a;
        DirEntry b;
        int column;
        int direction;
        bool expected;
    };
    // Many rows give the names the opposite order, so that the column and not the name tie-break
    // must decide. The removable drive comes first because DRIVE_REMOVABLE is 2 and DRIVE_FIXED is
    // 3. A size of 1ull << 40 cut to 32 bits would be 0 and wrongly sort before 5. An unknown
    // column answers false both ways round, which makes the two files equivalent.
    const Case cases[] = {
        {"name natural ascending", File(L"file9"), File(L"file10"), 0, 0, true},
        {"name natural descending", File(L"file9"), File(L"file10"), 0, 1, false},
        {"name ignores case", File(L"apple"), File(L"Banana"), 0, 0, true},
        {"any direction but 1 ascends", File(L"file9"), File(L"file10"), 0, 7, true},
        {"modified ascending", Modified(L"z", 10), Modified(L"a", 20), 1, 0, true},
        {"modified descending", Modified(L"z", 10), Modified(L"a", 20), 1, 1, false},
        {"created uses created", old_created, new_created, 5, 0, true},
        {"created descending", old_created, new_created, 5, 1, false},
        {"accessed uses accessed", old_accessed, new_accessed, 6, 0, true},
        {"accessed descending", old_accessed, new_accessed, 6, 1, false},
        {"type by extension", File(L"z.c"), File(L"a.txt"), 2, 0, true},
        {"type by extension descending", File(L"z.c"), File(L"a.txt"), 2, 1, false},
        {"type ignores case", File(L"b.TXT"), File(L"a.txu"), 2, 0, true},
        {"type prefix first", File(L"z.tx"), File(L"a.txt"), 2, 0, true},
        {"type none before some", File(L"zzz"), File(L"a.c"), 2, 0, true},
        {"type tie by name", File(L"x.TXT"), File(L"y.txt"), 2, 0, true},
        {"type tie by name descending", File(L"x.TXT"), File(L"y.txt"), 2, 1, false},
        {"drive rows by drive type", Drive(L"USB", L"E:\\", DRIVE_REMOVABLE), Drive(L"Disk", L"C:\\", DRIVE_FIXED),
         2, 0, true},
        {"size ascending", File(L"z", 10), File(L"a", 20), 3, 0, true},
        {"size descending", File(L"z", 10), File(L"a", 20), 3, 1, false},
        {"size beyond 32 bits", File(L"a", 1ull << 40), File(L"z", 5), 3, 0, false},
        {"path ignores case", [] { auto e = File(L"z"); e.path = L"c:\\A\\z"; return e; }(),
         [] { auto e = File(L"a"); e.path = L"C:\\b\\a"; return e; }(), 4, 0, true},
        {"path descending", [] { auto e = File(L"z"); e.path = L"c:\\A\\z"; return e; }(),
         [] { auto e = File(L"a"); e.path = L"C:\\b\\a"; return e; }(), 4, 1, false},
        {"time tie by name", Modified(L"a", 5), Modified(L"b", 5), 1, 0, true},
        {"time tie by name descends too", Modified(L"a", 5), Modified(L"b", 5), 1, 1, false},
        {"unknown column files equal", File(L"a"), File(L"b"), 7, 0, false},
        {"unknown column files equal reversed", File(L"b"), File(L"a"), 7, 0, false},
        {"unknown column keeps folders first", Folder(L"z"), File(L"a"), 7, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareEntries(c.a, c.b, c.column, c.direction, 0), c.expected) << c.name;
    }
}

TEST(CompareEntries, FoldersFirstModes) {
    struct Case {
        const char* name;
        DirEntry a;
        DirEntry b;
        int direction;
        uint8_t mode;
        bool expected;
    };
    // Mode 0 keeps folders first in both directions, while mode 1 turns the folder rule around
    // with the direction. In the mode 1 descending row the name alone would put z before a, so the
    // answer false shows that the folder rule decides first. A shortcut counts as a folder only
    // when its target is known to be one.
    const Case cases[] = {
        {"mode 0 ascending", Folder(L"z"), File(L"a"), 0, 0, true},
        {"mode 0 descending", Folder(L"a"), File(L"z"), 1, 0, true},
        {"mode 0 file after folder", File(L"a"), Folder(L"z"), 1, 0, false},
        {"mode 1 ascending", Folder(L"z"), File(L"a"), 0, 1, true},
        {"mode 1 descending", Folder(L"z"), File(L"a"), 1, 1, false},
        {"mode 1 descending file first", File(L"a"), Folder(L"z"), 1, 1, true},
        {"mode 2 mixes by name", Folder(L"z"), File(L"a"), 0, 2, false},
        {"other modes mix", Folder(L"a"), File(L"z"), 0, 9, true},
        {"existing folder shortcut is a folder", Shortcut(L"z.lnk", true), File(L"a"), 0, 0, true},
        {"missing target shortcut is a file", Shortcut(L"z.lnk", false), File(L"a"), 0, 0, false},
        {"two folders by name", Folder(L"b"), Folder(L"a"), 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareEntries(c.a, c.b, 0, c.direction, c.mode), c.expected) << c.name;
    }
}

TEST(CompareEntries, KnownSizesGoFirstInBothDirections) {
    const DirEntry folder = Folder(L"a");
    const DirEntry file = File(L"b", 7);
    // The second field says whether the size is known. If it were ignored, the 0 here would sort
    // as the smallest size and go first when ascending.
    const SortSizeValue unknown{0, false};
    const SortSizeValue known{1ull << 33, true};
    // Mode 2 keeps the folder rule from settling the order. The second call swaps the size values
    // along with the entries.
    for (int direction : {0, 1}) {
        EXPECT_TRUE(CompareEntries(file, folder, 3, direction, 2, &known, &unknown)) << direction;
        EXPECT_FALSE(CompareEntries(folder, file, 3, direction, 2, &unknown, &known)) << direction;
    }
    // Given size values replace the entries' own sizes.
    const SortSizeValue small{3, true};
    EXPECT_TRUE(CompareEntries(folder, file, 3, 0, 2, &small, &known));
    EXPECT_FALSE(CompareEntries(folder, file, 3, 1, 2, &small, &known));
}

TEST(CompareNames, DrivesByRootKeysThenOrdinal) {
    const DirEntry c_drive = Drive(L"Zeta", L"C:\\", DRIVE_FIXED);
    const DirEntry d_drive = Drive(L"Alpha", L"d:\\", DRIVE_FIXED);
    EXPECT_LT(CompareNames(c_drive, d_drive), 0);
    EXPECT_GT(CompareNames(d_drive, c_drive), 0);

    // Equal keys fall through to the ordinal order, upper case first.
    const NameSortKey same = "\x01\x02";
    EXPECT_LT(CompareNames(File(L"A.txt"), File(L"a.txt"), &same, &same), 0);
    EXPECT_GT(CompareNames(File(L"a.txt"), File(L"A.txt"), &same, &same), 0);
    EXPECT_EQ(CompareNames(File(L"a.txt"), File(L"a.txt"), &same, &same), 0);

    // Given keys decide over the names, bytewise and unsigned, and a shorter key goes first.
    const NameSortKey low = "\x01\x7f";
    // With signed chars 0x80 would be -128 and go before 0x7f, so this pair fails unless the bytes
    // are compared as unsigned. The file names z and a run the opposite way to make sure that the
    // keys are what counts.
    const NameSortKey high = "\x01\x80";
    const NameSortKey shorter = "\x01";
    EXPECT_LT(CompareNames(File(L"z"), File(L"a"), &low, &high), 0);
    EXPECT_LT(CompareNames(File(L"z"), File(L"a"), &shorter, &low), 0);
    // A missing key means the natural order.
    EXPECT_LT(CompareNames(File(L"file9"), File(L"file10"), &high, nullptr), 0);
    EXPECT_LT(CompareNames(File(L"A"), File(L"a")), 0);
}

TEST(MakeNameSortKey, QualifyingNamesGetKeys) {
    // The marker text shows whether the function wrote to its output. An empty name succeeds and
    // clears it, so an empty key is a valid result and must not be read as a failure.
    NameSortKey key = "untouched";
    EXPECT_TRUE(MakeNameSortKey(std::wstring(), key));
    EXPECT_TRUE(key.empty());

    struct Case {
        const char* name;
        std::wstring text;
        bool qualifies;
    };
    // One character outside the accepted sets disqualifies the whole name, as the last letter of
    // the cyrillic row does. U+00D7 and U+00F7 sit in the middle of the accented Latin letters but
    // are signs, so a single unbroken range would let them through.
    const Case cases[] = {
        {"ascii", L"Report 2024 (final).txt", true},
        {"latin letters", L"\u00C0\u00E9\u017F", true},
        {"multiplication sign", L"a\u00D7b", false},
        {"division sign", L"a\u00F7b", false},
        {"hiragana and katakana", L"\u3041\u3096\u30A1\u30FA", true},
        {"cjk", L"\u4E2D\u6587\u3400\u9FFF", true},
        {"hangul", L"\uAC00\uD7A3", true},
        {"cjk punctuation", L"\u00B7\u2014\u2018\u2019\u201C\u201D\u2026\u3000\u3001\u3002\u300A\u3011", true},
        {"fullwidth punctuation", L"\uFF01\uFF08\uFF09\uFF0C\uFF1A\uFF1B\uFF1F\uFF5E", true},
        {"cyrillic", L"file\u0434", false},
        {"emoji", L"a\U0001F600", false},
        {"tab", L"a\tb", false},
        {"delete", L"a\u007F", false},
        {"fullwidth digit", L"\uFF10", false},
    };
    for (const auto& c : cases) {
        NameSortKey out = "untouched";
        EXPECT_EQ(MakeNameSortKey(c.text, out), c.qualifies) << c.name;
        if (c.qualifies) {
            EXPECT_FALSE(out.empty()) << c.name;
            EXPECT_NE(out, "untouched") << c.name;
        } else {
            EXPECT_EQ(out, "untouched") << c.name;
        }
    }
}

TEST(MakeNameSortKey, KeysIgnoreCaseAndCompareDigitsAsNumbers) {
    NameSortKey upper;
    NameSortKey lower;
    ASSERT_TRUE(MakeNameSortKey(L"A.txt", upper));
    ASSERT_TRUE(MakeNameSortKey(L"a.txt", lower));
    // Names that differ only in case share a key, which leaves it to the ordinal step of
    // CompareNames to separate them.
    EXPECT_EQ(upper, lower);

    NameSortKey nine;
    NameSortKey ten;
    ASSERT_TRUE(MakeNameSortKey(L"file9", nine));
    ASSERT_TRUE(MakeNameSortKey(L"file10", ten));
    EXPECT_LT(CompareNames(File(L"file9"), File(L"file10"), &nine, &ten), 0);
}

TEST(MakeNameSortKey, LongNamesNeedTheSecondCall) {
    // Each letter adds at least two bytes, so this key cannot fit the stack buffer.
    const std::wstring name(400, L'q');
    NameSortKey key;
    ASSERT_TRUE(MakeNameSortKey(name, key));
    EXPECT_GT(key.size(), 512u);
    // With no destination and a size of 0 the call only reports how many bytes it needs. The key
    // must have just that length, since leftover bytes at the end would take part in later
    // comparisons.
    const int expected = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, 0x409, name.c_str(), static_cast<int>(name.size()),
                                       nullptr, 0, nullptr, nullptr, 0);
    EXPECT_EQ(key.size(), static_cast<size_t>(expected));
    NameSortKey shorter;
    ASSERT_TRUE(MakeNameSortKey(name.substr(1), shorter));
    EXPECT_LT(CompareNames(File(name.substr(1)), File(name), &shorter, &key), 0);
}

TEST_F(SortTest, SortsListings) {
    struct Case {
        const char* name;
        std::vector<DirEntry> listing;
        int column;
        int direction;
        uint8_t folder_mode;
        std::vector<std::wstring> expected;
    };
    const std::vector<DirEntry> mixed = {File(L"c"), Folder(L"b"), File(L"a")};
    // The Cyrillic name cannot get a key, yet the other names must come out in the same natural
    // order. Makefile, .gitignore and file. all count as having no extension, so they tie and
    // follow the name order. In the size descending case a and b tie at 5, and the direction
    // reverses the tie-break as well, giving b, a, c.
    const Case cases[] = {
        {"natural order with keys", Files({L"file10", L"file9", L"file1"}), 0, 0, 0, {L"file1", L"file9", L"file10"}},
        {"natural order without keys", Files({L"file10", L"file9", L"\u0434", L"file1"}), 0, 0, 0,
         {L"file1", L"file9", L"file10", L"\u0434"}},
        {"natural order descending", Files({L"file9", L"file10", L"file1"}), 0, 1, 0, {L"file10", L"file9", L"file1"}},
        {"case tie ascending", Files({L"a.txt", L"A.txt"}), 0, 0, 0, {L"A.txt", L"a.txt"}},
        {"case tie descending", Files({L"A.txt", L"a.txt"}), 0, 1, 0, {L"a.txt", L"A.txt"}},
        {"case tie without keys", Files({L"a\u0434", L"A\u0434"}), 0, 0, 0, {L"A\u0434", L"a\u0434"}},
        {"mode 0 descending keeps folders first", mixed, 0, 1, 0, {L"b", L"c", L"a"}},
        {"mode 1 descending puts folders last", mixed, 0, 1, 1, {L"c", L"a", L"b"}},
        {"mode 1 ascending puts folders first", mixed, 0, 0, 1, {L"b", L"a", L"c"}},
        {"mode 2 mixes", mixed, 0, 0, 2, {L"a", L"b", L"c"}},
        {"type with empty extensions first", Files({L"a.c", L"Makefile", L".gitignore", L"file."}), 2, 0, 0,
         {L".gitignore", L"file.", L"Makefile", L"a.c"}},
        {"same extension by name", Files({L"y.txt", L"x.TXT", L"b.c"}), 2, 0, 0, {L"b.c", L"x.TXT", L"y.txt"}},
        {"size with name tie-break", {File(L"b", 5), File(L"a", 5), File(L"c", 1)}, 3, 0, 0, {L"c", L"a", L"b"}},
        {"size descending", {File(L"b", 5), File(L"a", 5), File(L"c", 1)}, 3, 1, 0, {L"b", L"a", L"c"}},
        {"shortcuts by target", {File(L"a"), Shortcut(L"b.lnk", false), Shortcut(L"c.lnk", true), Folder(L"d")}, 0, 0,
         0, {L"c.lnk", L"d", L"a", L"b.lnk"}},
    };
    for (const auto& c : cases) {
        // SortListing has no mode parameter, so the mode must be set before the call. Sorting
        // happens in place, hence the copy of the const case.
        quorl::app::SetFolderSortMode(c.folder_mode);
        std::vector<DirEntry> listing = c.listing;
        SortListing(listing, c.column, c.direction, nullptr);
        EXPECT_EQ(Names(listing), c.expected) << c.name;
    }
}

TEST_F(SortTest, SortMovesWholeEntries) {
    std::vector<DirEntry> listing = {File(L"b", 2), File(L"a", 1)};
    listing[0].note = L"note of b";
    SortListing(listing, 0, 0, nullptr);
    ASSERT_EQ(Names(listing), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(listing[0].size, 1u);
    EXPECT_EQ(listing[1].size, 2u);
    EXPECT_EQ(listing[1].note, L"note of b");
}

TEST_F(SortTest, UnknownColumnKeepsOnlyTheFolderRule) {
    std::vector<DirEntry> listing = {File(L"a"), Folder(L"x"), File(L"b"), Folder(L"y")};
    SortListing(listing, 7, 0, nullptr);
    ASSERT_EQ(listing.size(), 4u);
    // The two files are equivalent under column 7, and so are the two folders, so only the folder
    // flag is checked and no order of names is relied on.
    EXPECT_TRUE(listing[0].is_directory);
    EXPECT_TRUE(listing[1].is_directory);
    EXPECT_FALSE(listing[2].is_directory);
    EXPECT_FALSE(listing[3].is_directory);
}

TEST_F(SortTest, CheckIsNotCalledForTinyListings) {
    int calls = 0;
    const SortCheck check = [&] { ++calls; };
    std::vector<DirEntry> empty;
    SortListing(empty, 0, 0, &check);
    std::vector<DirEntry> one = {File(L"a")};
    SortListing(one, 0, 0, &check);
    FolderSizeMap sizes;
    SortListingBySize(one, 0, sizes, &check);
    EXPECT_EQ(calls, 0);

    std::vector<DirEntry> two = {File(L"b"), File(L"a")};
    SortListing(two, 0, 0, &check);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Names(two), (std::vector<std::wstring>{L"a", L"b"}));

    // An empty callable is allowed and simply not called.
    const SortCheck nothing;
    std::vector<DirEntry> again = {File(L"b"), File(L"a")};
    SortListing(again, 0, 0, &nothing);
    EXPECT_EQ(Names(again), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(SortTest, ThrowingCheckLeavesTheListingUnchanged) {
    struct Cancelled {};
    // The first value cancels at the very first call, the second after four calls have returned,
    // when a sort working directly on the listing could already have moved entries.
    for (int throw_at : {1, 5}) {
        int calls = 0;
        const SortCheck check = [&] {
            if (++calls == throw_at) throw Cancelled{};
        };
        std::vector<DirEntry> listing = Files({L"e", L"d", L"c", L"b", L"a", L"f"});
        listing[0].size = 42;
        EXPECT_THROW(SortListing(listing, 0, 0, &check), Cancelled) << throw_at;
        EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"e", L"d", L"c", L"b", L"a", L"f"})) << throw_at;
        EXPECT_EQ(listing[0].size, 42u) << throw_at;
        FolderSizeMap sizes;
        // The callback throws only when the count equals throw_at, so without this reset the count
        // would already be past it and the second sort would run to the end.
        calls = 0;
        EXPECT_THROW(SortListingBySize(listing, 1, sizes, &check), Cancelled) << throw_at;
        EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"e", L"d", L"c", L"b", L"a", L"f"})) << throw_at;
    }
}

TEST_F(SortTest, SizeSortWithFolderSizes) {
    // The keys are in lower case while the rows are called Docs and BIG, so the lookup has to
    // ignore case. Unknown and Other have no entry and therefore no known size.
    const FolderSizeMap sizes = {{L"docs", 500}, {L"big", 1ull << 40}, {L"drive", 1}};
    const std::vector<DirEntry> listing = {File(L"file", 100), Folder(L"Docs"), Folder(L"Unknown"), Folder(L"BIG"),
                                           Drive(L"drive", L"C:\\", DRIVE_FIXED), Folder(L"Other")};
    struct Case {
        const char* name;
        int direction;
        std::vector<std::wstring> expected;
    };
    // Mixed mode lets the sizes alone decide; the drive row keeps its own size of 0.
    const Case cases[] = {
        {"ascending", 0, {L"drive", L"file", L"Docs", L"BIG", L"Other", L"Unknown"}},
        {"descending", 1, {L"BIG", L"Docs", L"file", L"drive", L"Unknown", L"Other"}},
    };
    quorl::app::SetFolderSortMode(2);
    // Ascending, the known sizes run 0, 100, 500, 1ull << 40. Descending reverses these, but the
    // two unknown folders stay at the end and only swap places, because their name tie-break
    // follows the direction.
    for (const auto& c : cases) {
        std::vector<DirEntry> sorted = listing;
        SortListingBySize(sorted, c.direction, sizes, nullptr);
        EXPECT_EQ(Names(sorted), c.expected) << c.name;
    }
    // With folders first, unknown sizes still end the folders.
    quorl::app::SetFolderSortMode(0);
    std::vector<DirEntry> sorted = listing;
    SortListingBySize(sorted, 1, sizes, nullptr);
    EXPECT_EQ(Names(sorted), (std::vector<std::wstring>{L"BIG", L"Docs", L"Unknown", L"Other", L"file", L"drive"}));
}

TEST_F(SortTest, SortReadsTheGroupScopeOfItsThread) {
    // Size groups: "b" is empty (group 1), "c" small (2), "a" large (4); groups come before names.
    const std::vector<DirEntry> listing = {File(L"a", 2'000'000), File(L"b", 0), File(L"c", 100)};
    {
        // The scope is not passed to the calls below; SortListing picks it up by itself. The
        // braces matter, because the grouping ends with them.
        GroupScope scope(4, std::wstring());
        std::vector<DirEntry> sorted = listing;
        SortListing(sorted, 0, 0, nullptr);
        EXPECT_EQ(Names(sorted), (std::vector<std::wstring>{L"b", L"c", L"a"}));
        // A mode-0 scope on top hides the size grouping.
        GroupScope none(0, std::wstring());
        sorted = listing;
        SortListing(sorted, 0, 0, nullptr);
        EXPECT_EQ(Names(sorted), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    }
    std::vector<DirEntry> sorted = listing;
    SortListing(sorted, 0, 0, nullptr);
    EXPECT_EQ(Names(sorted), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST_F(SortTest, EntrySortsBeforeUsesScopeAndCurrentMode) {
    const DirEntry folder = Folder(L"b");
    const DirEntry file = File(L"a", 5);
    EXPECT_TRUE(quorl::app::EntrySortsBefore(folder, file, 0, 0));
    quorl::app::SetFolderSortMode(2);
    EXPECT_FALSE(quorl::app::EntrySortsBefore(folder, file, 0, 0));
    EXPECT_TRUE(quorl::app::EntrySortsBefore(file, folder, 0, 0));
    {
        // Name groups: "a" and "b" share group 1, so the name decides; "z" is group 3.
        GroupScope scope(1, std::wstring());
        EXPECT_TRUE(quorl::app::EntrySortsBefore(file, folder, 0, 0));
        // z is in group 3 and a in group 1; sorting by name in descending order also reverses the
        // groups, so z goes first.
        EXPECT_TRUE(quorl::app::EntrySortsBefore(File(L"z"), file, 0, 1));
        // Column 1 is not what the groups are made from, so they stay ascending even though the
        // direction is 1, and group 1 goes before group 3.
        EXPECT_FALSE(quorl::app::EntrySortsBefore(File(L"z"), file, 1, 1));
    }
    EXPECT_FALSE(quorl::app::EntrySortsBefore(File(L"z"), file, 0, 0));
}

TEST(FolderSizeMapFingerprint, IsAnOrderFreeSumOfMixedHashes) {
    EXPECT_EQ(FolderSizeMapFingerprint({}), 0u);
    // Reference values worked out by hand from the definition.
    EXPECT_EQ(FolderSizeMapFingerprint({{L"docs", 5}}), 0x5e8764a2dc5ce002ull);
    EXPECT_EQ(FolderSizeMapFingerprint({{L"docs", 5}, {L"src", 1ull << 40}}), 0xa6a244037095966cull);

    FolderSizeMap forward;
    FolderSizeMap backward;
    // The reserved space and the reversed insertion are there to make the two maps iterate
    // differently, so that a fingerprint depending on order would show up.
    backward.reserve(64);
    for (int i = 0; i < 20; ++i) forward[L"folder" + std::to_wstring(i)] = static_cast<uint64_t>(i) * 1000;
    for (int i = 19; i >= 0; --i) backward[L"folder" + std::to_wstring(i)] = static_cast<uint64_t>(i) * 1000;
    EXPECT_EQ(FolderSizeMapFingerprint(forward), FolderSizeMapFingerprint(backward));
    backward[L"folder7"] += 1;
    EXPECT_NE(FolderSizeMapFingerprint(forward), FolderSizeMapFingerprint(backward));
}

TEST(MergeKeepingOrder, KeepsThePreviousOrder) {
    struct Case {
        const char* name;
        std::vector<DirEntry> previous;
        std::vector<DirEntry> fresh;
        std::vector<quorl::app::RenamePair> renames;
        std::vector<std::wstring> expected;
    };
    // A previous name is matched through the renames and then against the fresh listing, ignoring
    // case. In the first rename case x becomes y and takes place 0, z follows and w, being new,
    // goes to the end. With two renames of x the later one counts, so y inherits the place and q
    // is treated as new. New entries keep their fresh order and are not sorted, as c, a, b shows.
    const Case cases[] = {
        {"empty previous", {}, Files({L"c", L"a", L"b"}), {}, {L"c", L"a", L"b"}},
        {"new entries at the end", Files({L"b", L"a"}), Files({L"a", L"b", L"c"}), {}, {L"b", L"a", L"c"}},
        {"renamed entry keeps its place", Files({L"x", L"z"}), Files({L"y", L"z", L"w"}), {{L"x", L"y"}},
         {L"y", L"z", L"w"}},
        {"rename names ignore case", Files({L"X", L"z"}), Files({L"w", L"Y", L"z"}), {{L"x", L"y"}},
         {L"Y", L"z", L"w"}},
        {"later rename of one name wins", Files({L"x", L"z"}), Files({L"q", L"z", L"y"}), {{L"x", L"q"}, {L"x", L"y"}},
         {L"y", L"z", L"q"}},
        {"names match ignoring case", Files({L"B", L"a"}), Files({L"a", L"b"}), {}, {L"b", L"a"}},
        {"removed entries vanish", Files({L"c", L"gone", L"a"}), Files({L"a", L"c"}), {}, {L"c", L"a"}},
        {"duplicate previous names count once", Files({L"b", L"b", L"a"}), Files({L"a", L"b"}), {}, {L"b", L"a"}},
        {"empty fresh", Files({L"a"}), {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Names(MergeKeepingOrder(c.previous, c.fresh, c.renames, 0, 0)), c.expected) << c.name;
    }
}

TEST(MergeKeepingOrder, CopiesFreshEntries) {
    std::vector<DirEntry> previous = {File(L"a", 1)};
    std::vector<DirEntry> fresh = {File(L"a", 2)};
    const auto merged = MergeKeepingOrder(previous, fresh, {}, 0, 0);
    ASSERT_EQ(merged.size(), 1u);
    // The previous listing supplies only the order: the merged entry has the fresh size 2, and the
    // name still present in fresh shows that entries are copied out and not moved.
    EXPECT_EQ(merged[0].size, 2u);
    EXPECT_EQ(fresh[0].name, L"a");
}

TEST(MergeKeepingOrder, NewEntriesGoToTheEndOfTheirGroup) {
    // Size groups while sorted by name: empty files are group 1, small files group 2.
    GroupScope scope(4, std::wstring());
    const std::vector<DirEntry> previous = {File(L"x", 0), File(L"y", 100)};
    const std::vector<DirEntry> fresh = {File(L"n", 0), File(L"x", 0), File(L"m", 200), File(L"y", 100)};
    // n and x fall into group 1, m and y into group 2. In each group the entry already known comes
    // first, so n lands behind x and not at the end of the whole list.
    EXPECT_EQ(Names(MergeKeepingOrder(previous, fresh, {}, 0, 0)),
              (std::vector<std::wstring>{L"x", L"n", L"y", L"m"}));

    // An entry that changed group is placed like a new one.
    const std::vector<DirEntry> grown = {File(L"n", 0), File(L"m", 200), File(L"x", 300), File(L"y", 100)};
    // x has grown from 0 to 300 bytes and so moves from group 1 to group 2. It loses its old
    // place: y, which stayed in its group, goes first, followed by m and x in their fresh order.
    EXPECT_EQ(Names(MergeKeepingOrder(previous, grown, {}, 0, 0)),
              (std::vector<std::wstring>{L"n", L"y", L"m", L"x"}));
}

}  // namespace
