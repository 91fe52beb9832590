/*
 * Checks how a path is turned into a drive letter and how the type of that drive, or the form of
 * the path, makes it count as remote or removable. Most tests walk a table of paths in one loop
 * and name the row when it fails. Drive types come from one replaceable query that the predicates
 * share, so the tests install known answers instead of depending on the machine's drives. A test
 * that swaps the query itself keeps the previous one and puts it back at its end. The last two
 * tests count queries to show that the function objects remember the answer for a letter.
 */
#include "fs/drive_type.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "tests/fs/remote_drives.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::fs::DriveLetterOf;
using quorl::fs::IsRemotePath;
using quorl::test::RemoteDrives;

// The letter comes back in upper case whatever the path holds, so d:\x gives D. A letter counts
// only with a colon after it, which is why a lone C gives no drive, and a digit before a colon
// gives none either.
TEST(DriveLetterOf, ReadsTheLetterOfPlainAndExtendedDrivePaths) {
    struct Case {
        const char* name;
        std::wstring path;
        // Zero stands for a path that names no drive letter.
        wchar_t expected;
    };
    const Case cases[] = {
        {"drive path", L"C:\\Users", L'C'},
        {"lower case", L"d:\\x", L'D'},
        {"bare drive", L"e:", L'E'},
        {"forward slash", L"F:/x", L'F'},
        {"drive-relative path", L"G:x", L'G'},
        {"extended drive path", L"\\\\?\\h:\\x", L'H'},
        {"device drive path", L"\\\\.\\J:", L'J'},
        {"object-directory drive path", L"\\??\\k:\\x", L'K'},
        {"extended drive path with forward slashes", L"//?/L:/x", L'L'},
        {"a drive through the root of the namespace", L"\\\\?\\GLOBALROOT\\??\\M:\\x", L'M'},
        {"extended share", L"\\\\?\\UNC\\srv\\share", 0},
        {"plain share", L"\\\\srv\\share", 0},
        {"volume name", L"\\\\?\\Volume{0b1e5a6c-0000-0000-0000-100000000000}\\x", 0},
        {"relative path", L"sub\\x", 0},
        {"digit", L"1:\\x", 0},
        {"one letter", L"C", 0},
        {"virtual location", L"quorl:recycle", 0},
        {"empty", std::wstring(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveLetterOf(c.path), c.expected) << c.name;
}

TEST(IsRemotePath, SharesAndMappedNetworkDrivesAreRemote) {
    // N and R are the letters that answer as network drives here, while C stays local. Shares must
    // come out remote by their form alone, since they have no letter to ask about.
    const RemoteDrives mapped(L"NR");
    struct Case {
        const char* name;
        std::wstring path;
        bool expected;
    };
    const Case cases[] = {
        {"plain share", L"\\\\srv\\share\\x", true},
        {"extended share", L"\\\\?\\UNC\\srv\\share\\x", true},
        {"the bare network prefix", L"\\\\?\\UNC\\", true},
        {"mapped drive", L"N:\\docs\\a.txt", true},
        {"mapped drive in lower case", L"r:\\x", true},
        {"mapped drive in extended form", L"\\\\?\\N:\\docs", true},
        {"mapped drive root", L"R:", true},
        {"mapped drive without a backslash", L"N:docs", true},
        {"mapped drive as a device", L"\\\\.\\N:", true},
        {"mapped drive in the object directory", L"\\??\\r:\\x", true},
        {"mapped drive in extended form with forward slashes", L"//?/N:/docs", true},
        {"mapped drive through the root of the namespace", L"\\\\?\\GLOBALROOT\\??\\N:\\x", true},
        {"share in lower case", L"\\\\?\\unc\\srv\\share", true},
        {"share in the object directory", L"\\??\\UNC\\srv\\share", true},
        {"share behind the device prefix", L"\\\\.\\UNC\\srv\\share", true},
        {"share through the network provider", L"\\\\?\\GLOBALROOT\\Device\\Mup\\srv\\share", true},
        {"share with forward slashes", L"//srv/share", true},
        {"a server behind the extended prefix", L"\\\\?\\\\\\srv\\share", true},
        {"a lone pair of backslashes", L"\\\\", false},
        {"a lone pair of forward slashes", L"//", false},
        {"the extended root alone", L"\\\\?", false},
        {"local drive as a device", L"\\\\.\\C:", false},
        {"local drive in the object directory", L"\\??\\C:\\x", false},
        {"a local device", L"\\\\.\\pipe\\name", false},
        {"volume name", L"\\\\?\\Volume{0b1e5a6c-0000-0000-0000-100000000000}\\x", false},
        {"the extended prefix alone", L"\\\\?\\", false},
        {"rooted path without a drive", L"\\docs\\a.txt", false},
        {"a letter without a colon", L"N\\a.txt", false},
        {"local drive", L"C:\\Users", false},
        {"local drive in extended form", L"\\\\?\\C:\\Users", false},
        {"relative path", L"docs\\a.txt", false},
        {"virtual location", L"quorl:search:x", false},
        {"empty", std::wstring(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRemotePath(c.path), c.expected) << c.name;
}

// Ignores the letter, so even a drive known to be local turns remote while this is installed. Its
// address is also compared below to see which query was replaced.
UINT EveryDriveRemote(wchar_t) { return DRIVE_REMOTE; }

// Drive types for the test below: R remote, U removable, D a disc drive, F fixed, every other
// letter absent.
UINT MixedDriveTypes(wchar_t letter) {
    switch (letter) {
        case L'R': return DRIVE_REMOTE;
        case L'U': return DRIVE_REMOVABLE;
        case L'D': return DRIVE_CDROM;
        case L'F': return DRIVE_FIXED;
        default: return DRIVE_NO_ROOT_DIR;
    }
}

TEST(IsRemoteOrRemovablePath, AddsRemovableAndDiscDrivesToTheRemoteOnes) {
    struct Case {
        const char* name;
        std::wstring path;
        bool remote;
        // True in each row where remote is true; the card reader and disc drive rows are the ones
        // where the two answers differ.
        bool remote_or_removable;
    };
    const Case cases[] = {
        {"share", L"\\\\srv\\share", true, true},
        {"share in the object directory", L"\\??\\unc\\srv\\share", true, true},
        {"mapped drive", L"R:\\x", true, true},
        {"card reader", L"U:\\photo.jpg", false, true},
        {"card reader in extended form", L"\\\\?\\u:\\photo.jpg", false, true},
        {"disc drive", L"D:\\", false, true},
        {"disc drive as a device", L"\\\\.\\D:", false, true},
        {"fixed drive", L"F:\\x", false, false},
        {"absent drive", L"Q:\\x", false, false},
        {"volume name", L"\\\\?\\Volume{0b1e5a6c-0000-0000-0000-100000000000}\\x", false, false},
        {"relative path", L"x\\y", false, false},
        {"empty", std::wstring(), false, false},
    };
    // The replaced query is kept for the last line of the test. The loop uses EXPECT, which does
    // not leave the function on a failure, so a failing row does not skip putting it back.
    const quorl::fs::DriveTypeQuery system = quorl::fs::ReplaceDriveTypeQuery(&MixedDriveTypes);
    for (const Case& c : cases) {
        EXPECT_EQ(IsRemotePath(c.path), c.remote) << c.name;
        EXPECT_EQ(quorl::fs::IsRemoteOrRemovablePath(c.path), c.remote_or_removable) << c.name;
    }
    quorl::fs::ReplaceDriveTypeQuery(system);
}

// The folder's drive is first shown not to be a network drive, then made remote by the fake, then
// must be local again once null has been passed.
TEST(IsRemotePath, TheSystemQueryComesBackWhenReplacedByNull) {
    quorl::test::TempDir dir;
    const wchar_t letter = DriveLetterOf(dir.Path());
    ASSERT_NE(letter, 0) << "the temporary folder lies on a drive";
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    // On a network drive the system's own answer would equal the fake's, and the checks below
    // could not tell the two queries apart.
    ASSERT_NE(GetDriveTypeW(root), static_cast<UINT>(DRIVE_REMOTE));

    const quorl::fs::DriveTypeQuery system = quorl::fs::ReplaceDriveTypeQuery(&EveryDriveRemote);
    EXPECT_TRUE(IsRemotePath(dir.Path()));
    // The return value is the query that was in place before the call, here the fake installed two
    // lines earlier.
    EXPECT_EQ(quorl::fs::ReplaceDriveTypeQuery(nullptr), &EveryDriveRemote);
    EXPECT_FALSE(IsRemotePath(dir.Path()));
    EXPECT_EQ(quorl::fs::DriveTypeOf(letter), GetDriveTypeW(root));
    // Checks and restores in one call: the query found at the start goes back in, and what it
    // replaces must be that same one.
    EXPECT_EQ(quorl::fs::ReplaceDriveTypeQuery(system), system) << "null installed the system's query";
    EXPECT_EQ(quorl::fs::DriveTypeOf(L'1'), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

// The function object is kept across all paths, because what it has learned about a letter lives
// as long as it does.
TEST(RemotePathTest, AsksEachDriveOnce) {
    const RemoteDrives mapped(L"N");
    quorl::fs::RemotePathTest remote;
    // C is spelled in three ways and N in two, so the answers have to be remembered by upper-cased
    // letter and not by path text.
    const std::wstring paths[] = {L"C:\\a", L"c:\\b", L"\\\\?\\C:\\c", L"N:\\a", L"n:\\b", L"\\\\srv\\s\\x", L"rel"};
    const bool expected[] = {false, false, false, true, true, true, false};
    for (size_t i = 0; i < std::size(paths); ++i) {
        EXPECT_EQ(remote(paths[i]), expected[i]) << i;
        // This call adds one query for each path with a drive letter, which the totals below have
        // to include.
        EXPECT_EQ(remote(paths[i]), IsRemotePath(paths[i])) << i;
    }
    // Each IsRemotePath call above asked once more; the test itself asked each letter once in all.
    EXPECT_EQ(RemoteDrives::QueriesOf(L'C'), 1 + 3);
    EXPECT_EQ(RemoteDrives::QueriesOf(L'N'), 1 + 2);
}

TEST(RemoteOrRemovablePathTest, AnswersAsThePredicateAndAsksEachDriveOnce) {
    // N answers as a network drive and R as a removable one; C is neither.
    const RemoteDrives drives(L"N", L"R");
    quorl::fs::RemoteOrRemovablePathTest slow;
    const std::wstring paths[] = {L"C:\\a",       L"c:\\b",  L"\\\\?\\C:\\c", L"N:\\a", L"\\\\?\\n:\\b", L"R:\\DCIM\\x.jpg",
                                  L"r:\\y",       L"\\\\srv\\s\\x", L"\\\\?\\UNC\\srv\\s\\y", L"rel"};
    const bool expected[] = {false, false, false, true, true, true, true, true, true, false};
    for (size_t i = 0; i < std::size(paths); ++i) {
        EXPECT_EQ(slow(paths[i]), expected[i]) << i;
        EXPECT_EQ(slow(paths[i]), quorl::fs::IsRemoteOrRemovablePath(paths[i])) << i;
    }
    // Each predicate call above asked once more; the test itself asked each letter once in all.
    EXPECT_EQ(RemoteDrives::QueriesOf(L'C'), 1 + 3);
    EXPECT_EQ(RemoteDrives::QueriesOf(L'N'), 1 + 2);
    // Two paths name R, giving one query from the function object and two from the predicate. A
    // total of 3 also shows that the predicate asks for the type once per call, not separately for
    // remote and removable.
    EXPECT_EQ(RemoteDrives::QueriesOf(L'R'), 1 + 2);
}

}  // namespace
