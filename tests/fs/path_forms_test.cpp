/*
 * Checks the path functions mostly through tables that pair a spelling with its exact expected
 * outcome: conversion to the extended form, recognising network and virtual paths, stripping
 * namespace prefixes, and walking up. ToExtendedPath reports failure as an empty string plus the
 * thread's last error, so its tests set that error before the call and read it straight after.
 * Only a few tests touch the disk or the process's current directory; the rest work on text alone.
 */
#include "fs/path_forms.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fs/dir_entry.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::fs::ToExtendedPath;

TEST(ToExtendedPath, NormalisesPathForms) {
    struct Case {
        const wchar_t* name;
        std::wstring input;
        std::wstring expected;
    };
    // The rows pin which inputs are rewritten. "C:/a/b/" has its slashes turned, its last
    // separator dropped and the prefix added. A drive root keeps its backslash, because "C:" alone
    // means the drive's current folder. Input already in extended form keeps even a trailing
    // backslash; the one exception is the bare drive, which gains one.
    const Case cases[] = {
        {L"virtual location unchanged", L"quorl:recycle", L"quorl:recycle"},
        {L"bare drive names its root", L"C:", L"\\\\?\\C:\\"},
        {L"slashes and trailing separator", L"C:/a/b/", L"\\\\?\\C:\\a\\b"},
        {L"drive root keeps its backslash", L"C:\\", L"\\\\?\\C:\\"},
        {L"dot segments resolve", L"C:\\a\\..\\b\\.\\c", L"\\\\?\\C:\\b\\c"},
        {L"bare extended drive is repaired", L"\\\\?\\C:", L"\\\\?\\C:\\"},
        {L"extended input is not touched", L"\\\\?\\C:\\a\\", L"\\\\?\\C:\\a\\"},
        {L"plain share", L"\\\\srv\\share\\", L"\\\\?\\UNC\\srv\\share"},
        {L"share with forward slashes", L"//srv/share", L"\\\\?\\UNC\\srv\\share"},
        {L"share folder", L"\\\\srv\\share\\dir", L"\\\\?\\UNC\\srv\\share\\dir"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToExtendedPath(c.input), c.expected) << c.name;
    }
}

TEST(ToExtendedPath, EmptyPathSetsNoError) {
    // An arbitrary value shows that the call leaves the last error alone. A caller can thus tell
    // empty input from a failure, which also returns an empty string but sets an error.
    SetLastError(12345);
    EXPECT_EQ(ToExtendedPath(std::wstring()), std::wstring());
    EXPECT_EQ(GetLastError(), 12345u);
}

TEST(ToExtendedPath, RelativePathResolvesAgainstTheCurrentDirectory) {
    quorl::test::TempDir dir;
    // The current directory belongs to the whole process, so it is saved here and put back before
    // the result is checked. Windows also refuses to remove a folder that is some process's
    // current directory, which would affect the temporary one.
    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
    const std::wstring result = ToExtendedPath(L"sub\\x");
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(result, L"\\\\?\\" + dir.Path() + L"\\sub\\x");
}

TEST(ToExtendedPath, FailuresGiveAnEmptyResultAndTheirError) {
    // The string is built in steps because a literal would end at its first NUL. An embedded NUL
    // must be refused: a Win32 call would stop there and act on "C:\a" instead.
    std::wstring with_nul = L"C:\\a";
    with_nul.push_back(L'\0');
    with_nul += L"b";
    SetLastError(0);
    EXPECT_EQ(ToExtendedPath(with_nul), L"");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

    // This makes 3 + 32770 = 32773 units, beyond the 32767 Windows allows. Only some non-zero
    // error is demanded here, not a particular one.
    std::wstring longest = L"C:\\" + std::wstring(32770, L'a');
    SetLastError(0);
    EXPECT_EQ(ToExtendedPath(longest), L"");
    EXPECT_NE(GetLastError(), 0u);
}

// A device path begins with two separators just as a share does. Taken for a share, "\\.\C:" would
// become "\\?\UNC\.\C:", with a server called ".". The plain name "NUL" belongs here because
// Windows resolves it to a device path.
TEST(ToExtendedPath, DevicePathsAreRefusedNotTakenForShares) {
    struct Case {
        const char* name;
        std::wstring input;
    };
    const Case cases[] = {
        {"a volume as a device", L"\\\\.\\C:"},
        {"a folder below a device", L"\\\\.\\C:\\Windows"},
        {"a pipe in forward slashes", L"//./pipe/quorl"},
        {"the device prefix alone", L"\\\\.\\"},
        {"the device prefix without its separator", L"\\\\."},
        {"a reserved device name", L"NUL"},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(ToExtendedPath(c.input), std::wstring()) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << c.name;
    }
    // A server whose name merely begins with a dot is a server.
    EXPECT_EQ(ToExtendedPath(L"\\\\.hidden\\share"), L"\\\\?\\UNC\\.hidden\\share");
}

TEST(ToExtendedPath, FullPathOfExactlyTheBufferSizeIsTooLong) {
    // "C:\" plus 32765 units is a full path of 32768 units, which no longer fits with its NUL.
    std::wstring path = L"C:\\" + std::wstring(32765, L'a');
    SetLastError(0);
    EXPECT_EQ(ToExtendedPath(path), L"");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // One unit shorter fits.
    path.pop_back();
    // 3 + 32764 = 32767 units and the NUL fill the buffer of 32768 exactly. The result is four
    // units longer still, so the limit applies to the full path before the prefix is added.
    EXPECT_EQ(ToExtendedPath(path), L"\\\\?\\" + path);
}

TEST(PathTests, UncAndVirtual) {
    struct Case {
        const wchar_t* path;
        bool unc;
        bool is_virtual;
    };
    // Each path is put to both predicates. The virtual prefix must match in case and include its
    // colon: "quorl:" alone counts, "QUORL:x" and "quorl" do not.
    const Case cases[] = {
        {L"\\\\?\\UNC\\s\\x", true, false}, {L"\\\\s\\x", true, false}, {L"\\\\?\\C:\\x", false, false},
        {L"\\\\", true, false},             {L"\\", false, false},      {L"C:\\x", false, false},
        {L"\\\\?\\UNC\\", true, false},     {L"quorl:x", false, true},  {L"QUORL:x", false, false},
        {L"quorl:", false, true},           {L"quorl", false, false},   {L"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorl::fs::IsUncPath(c.path), c.unc) << c.path;
        EXPECT_EQ(quorl::fs::IsVirtualPath(c.path), c.is_virtual) << c.path;
    }
}

TEST(IsUncPath, KnowsEverySpellingOfANetworkPath) {
    struct Case {
        const char* name;
        std::wstring path;
        bool network;
    };
    // Behind a namespace prefix, the next component decides, whatever its letter case, and it must
    // match as a whole: "UNC" is a network path, "UNCx" is not, and likewise "Mup" and "Mupx".
    // "\\?x\share" names a server, since "?" is a prefix only when a separator or the end follows.
    // Without any prefix, "UNC\srv\share" is just a relative path.
    const Case cases[] = {
        {"plain share", L"\\\\srv\\share\\x", true},
        {"forward slashes", L"//srv/share/x", true},
        {"mixed slashes", L"\\/srv\\share", true},
        {"extended share", L"\\\\?\\UNC\\srv\\share", true},
        {"extended share in lower case", L"\\\\?\\unc\\srv\\share", true},
        {"extended share in mixed case", L"\\\\?\\Unc\\srv\\share", true},
        {"extended share with forward slashes", L"//?/UNC/srv/share", true},
        {"the UNC root alone", L"\\\\?\\UNC", true},
        {"device share", L"\\\\.\\UNC\\srv\\share", true},
        {"device share in lower case", L"\\\\.\\unc\\srv\\share", true},
        {"object-directory share", L"\\??\\UNC\\srv\\share", true},
        {"object-directory share in lower case", L"\\??\\uNc\\srv\\share", true},
        {"the network provider", L"\\\\?\\GLOBALROOT\\Device\\Mup\\srv\\share", true},
        {"the network provider in lower case", L"\\\\?\\globalroot\\device\\mup\\srv\\share", true},
        {"the network provider behind the device prefix", L"\\\\.\\GLOBALROOT\\Device\\Mup\\srv", true},
        {"the network provider alone", L"\\\\?\\GLOBALROOT\\Device\\Mup", true},
        {"a share through the root of the namespace", L"\\\\?\\GLOBALROOT\\??\\UNC\\srv\\share", true},
        {"a share through the global object directory", L"\\\\?\\GLOBALROOT\\GLOBAL??\\unc\\srv", true},
        {"a server called ?x", L"\\\\?x\\share", true},
        {"a lone pair of backslashes", L"\\\\", true},
        {"extended drive", L"\\\\?\\C:\\x", false},
        {"device drive", L"\\\\.\\C:", false},
        {"object-directory drive", L"\\??\\C:\\x", false},
        {"a drive through the root of the namespace", L"\\\\?\\GLOBALROOT\\??\\C:\\x", false},
        {"volume name", L"\\\\?\\Volume{0b1e5a6c-0000-0000-0000-100000000000}\\x", false},
        {"a local device", L"\\\\.\\pipe\\name", false},
        {"a local disk device", L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x", false},
        {"a provider-like name", L"\\\\?\\GLOBALROOT\\Device\\Mupx\\srv", false},
        {"a folder called UNCx", L"\\\\?\\UNCx\\srv", false},
        {"the extended prefix alone", L"\\\\?\\", false},
        {"the device root", L"\\\\.", false},
        {"the extended root", L"\\\\?", false},
        {"rooted path", L"\\Users\\x", false},
        {"drive path", L"C:\\x", false},
        {"relative path", L"docs\\x", false},
        {"relative path named UNC", L"UNC\\srv\\share", false},
        {"virtual location", L"quorl:recycle", false},
        {"empty", std::wstring(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::fs::IsUncPath(c.path), c.network) << c.name;
}

TEST(StripDevicePrefix, LeavesWhatFollowsTheNamespace) {
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring rest;
    };
    const Case cases[] = {
        {"extended", L"\\\\?\\C:\\x", L"C:\\x"},
        {"device", L"\\\\.\\C:", L"C:"},
        {"object directory", L"\\??\\UNC\\s", L"UNC\\s"},
        {"forward slashes", L"//?/C:/x", L"C:/x"},
        {"through the root of the namespace", L"\\\\?\\GLOBALROOT\\??\\D:\\y", L"D:\\y"},
        {"a device of the root", L"\\\\?\\GLOBALROOT\\Device\\Mup", L"GLOBALROOT\\Device\\Mup"},
        {"plain share", L"\\\\srv\\share", L"\\\\srv\\share"},
        {"drive path", L"C:\\x", L"C:\\x"},
        {"too short", L"\\\\?", L"\\\\?"},
        {"empty", std::wstring(), std::wstring()},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::fs::StripDevicePrefix(c.path), c.rest) << c.name;
}

TEST(ParentDirectory, WalksUpOneLevel) {
    struct Case {
        std::wstring input;
        std::wstring expected;
    };
    // Results are in extended form whatever the input was. Climbing ends at a fixed point: a drive
    // root and a server without a share are their own parents. A loop that walks up must therefore
    // stop when the path no longer changes, and compare extended forms to notice it, as "C:\"
    // comes back as "\\?\C:\".
    const Case cases[] = {
        {L"C:\\Users\\a", L"\\\\?\\C:\\Users"},
        {L"C:\\Users", L"\\\\?\\C:\\"},
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"\\\\srv\\share\\dir", L"\\\\?\\UNC\\srv\\share"},
        {L"\\\\srv\\share", L"\\\\?\\UNC\\srv"},
        {L"\\\\?\\UNC\\srv", L"\\\\?\\UNC\\srv"},
        {L"\\\\?\\C:\\a\\b", L"\\\\?\\C:\\a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorl::fs::ParentDirectory(c.input), c.expected) << c.input;
    }
}

TEST(ParentDirectory, EmptyPathThrows) {
    try {
        quorl::fs::ParentDirectory(std::wstring());
        // This is reached only if nothing was thrown. An exception of another type passes the
        // handler and is reported by the test framework.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid directory path");
    }
}

TEST(ReparseTagOf, PlainFilesAndMissingPathsHaveNone) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"f.txt"), "x"));
    // Zero covers an ordinary file, an ordinary folder, a missing path and an empty one alike, so
    // a caller cannot learn from it whether the path exists.
    EXPECT_EQ(quorl::fs::ReparseTagOf(dir.Child(L"f.txt")), 0u);
    EXPECT_EQ(quorl::fs::ReparseTagOf(dir.Path()), 0u);
    EXPECT_EQ(quorl::fs::ReparseTagOf(dir.Child(L"absent")), 0u);
    EXPECT_EQ(quorl::fs::ReparseTagOf(std::wstring()), 0u);
}

TEST(StripLinkExtension, DropsOnlyAShortcutExtension) {
    struct Case {
        std::wstring name;
        std::wstring expected;
    };
    // The extension counts only at the very end and with its dot, in any letter case. A name that
    // is nothing but ".lnk" becomes empty, so a caller showing the result must expect that.
    const Case cases[] = {
        {L"a.LNK", L"a"}, {L".lnk", std::wstring()}, {L"lnk", L"lnk"}, {L"notes.lnk.txt", L"notes.lnk.txt"},
        {L"x.lnk", L"x"}, {std::wstring(), std::wstring()},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::fs::StripLinkExtension(c.name), c.expected) << c.name;
}

TEST(DirEntry, DefaultIsEmpty) {
    // Numbers in a local object have no defined value unless the type initialises them, so this
    // guards the defaults of the members checked below.
    const quorl::fs::DirEntry e;
    EXPECT_TRUE(e.name.empty() && e.path.empty() && e.stored_path.empty() && e.note.empty() &&
                e.related_path.empty() && e.link_target_path.empty() && e.link_target.empty());
    // Joining the fields with OR gives zero only if each of them is zero, so one comparison covers
    // the group.
    EXPECT_EQ(e.size | e.link_target_size | e.drive_total_bytes | e.drive_free_bytes, 0u);
    EXPECT_EQ(e.attributes | e.reparse_tag | e.drive_type, 0u);
    EXPECT_EQ(e.modified.dwLowDateTime | e.modified.dwHighDateTime | e.created.dwHighDateTime |
                  e.accessed.dwHighDateTime | e.link_target_modified.dwHighDateTime,
              0u);
    EXPECT_FALSE(e.is_directory || e.is_reparse_point || e.recall_on_access || e.missing ||
                 e.link_target_is_directory || e.drive_locked);
}

}  // namespace
