/*
 * Tests ZipDiagnosticsFolder against real folders built below a temporary directory, first for
 * archives that must come out right and then for requests that must be refused. A test builds its
 * package folder with the fixture helpers, calls the zip function, and then either parses the
 * archive back with ReadArchive or checks that no new archive is left. Snapshot, taken before and
 * after the call, shows whether anything else on disk changed. The limits are tested from both
 * sides: 1,024 files and a 64 MiB file are accepted, one more file or byte is refused.
 */
#include "core/diag_zip.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "common/unique_handle.h"
#include "tests/core/zip_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using quorl::common::UniqueFile;
using quorl::common::UniqueFind;
using quorl::diag::ZipDiagnosticsFolder;
using quorl::test::ParsedEntry;
using quorl::test::ReadArchive;
using quorl::test::TempDir;

// The name is also written out literally in a few longer paths below, so a change here has to be
// repeated there.
constexpr wchar_t kArchiveName[] = L"Quorl-diagnostics.zip";
// Compared as a whole string, so the refusals checked against it must all report this one text,
// whatever the cause.
const std::wstring kFailedText = L"Could not create diagnostics ZIP; the exported folder is still available.";

// A u8 literal has type const char8_t* in C++20 and does not convert to std::string. Reading it
// through const char* is allowed and keeps the UTF-8 bytes as they are, up to the first zero byte.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// ---- Building fixture folders -------------------------------------------------------------

bool MakeFolders(const std::wstring& path) {
    // Tries the deepest folder first and goes up only when that fails. For package\User\Empty with
    // only package present, the first call fails, the recursion creates package\User, and the
    // second CreateDirectoryW then succeeds. A path with no parent left to cut off ends the
    // recursion with false.
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut == 0) return false;
    return MakeFolders(path.substr(0, cut)) && CreateDirectoryW(path.c_str(), nullptr);
}

// Writes root\relative (backslashes), creating the folders on the way.
void MakeFile(const std::wstring& root, const std::wstring& relative, const std::string& bytes) {
    // The separator added here guarantees that find_last_of finds one. A failed assertion below
    // returns from this helper only, so the calling test runs on unless it checks for the failure
    // itself.
    const std::wstring path = root + L"\\" + relative;
    const size_t cut = path.find_last_of(L'\\');
    ASSERT_TRUE(MakeFolders(path.substr(0, cut)));
    ASSERT_TRUE(quorl::test::WriteBytes(path, bytes));
}

// A file of the given size made by moving its end, so large fixtures cost no writing.
void MakeSizedFile(const std::wstring& path, uint64_t size) {
    // CREATE_NEW makes a repeated name fail instead of resizing an earlier fixture. The parent
    // folder must exist already, as it is not created here.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.IsValid()) << GetLastError();
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile sets the size from the current file pointer, so the pointer has to be moved
    // first.
    ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.Get()));
}

// A linear congruential generator that relies on unsigned wrap-around, so the same size and seed
// give the same bytes on every run and the expected content need not be stored. The top byte is
// taken because the low bits of such a generator repeat after short periods.
std::string PseudoRandomBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Every file (with its bytes, or its size when large) and folder (with a trailing "\") below root,
// so a test can tell that zipping changed nothing but the one new archive.
std::map<std::wstring, std::string> Snapshot(const std::wstring& root, const std::wstring& relative = {}) {
    std::map<std::wstring, std::string> result;
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    // A missing root gives an empty map, the same result as an existing folder with nothing in it.
    if (!find) return result;
    do {
        const std::wstring name = data.cFileName;
        // FindFirstFileW lists these two as well; following them would recurse without end.
        if (name == L"." || name == L"..") continue;
        const std::wstring child = relative.empty() ? name : relative + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A file name cannot contain a backslash, so the trailing one keeps a folder distinct
            // from an empty file, which also maps to an empty string.
            result[child + L"\\"] = "";
            // The nested call gets child as its prefix, so its keys are already relative to the
            // root and cannot collide with those collected here.
            result.merge(Snapshot(root, child));
        } else if (data.nFileSizeHigh != 0 || data.nFileSizeLow > (1u << 20)) {
            // Large fixtures are all zeros made by SetEndOfFile; their size is what could change.
            result[child] = "<" + std::to_string((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow) + " bytes>";
        } else {
            // Files up to and including 1 MiB are compared by content, which covers the
            // 200,000-byte fixture. A 64 MiB fixture is recorded as "<67108864 bytes>" instead.
            std::string bytes;
            quorl::test::ReadBytes(root + L"\\" + child, bytes);
            result[child] = bytes;
        }
    } while (FindNextFileW(find.Get(), &data));
    return result;
}

// ---- The main path ------------------------------------------------------------------------

struct TreeFile {
    std::wstring relative;  // below the package folder, backslashes
    std::string name;       // the entry name expected in the archive
    std::string bytes;
};

// A package folder as the export command builds it, plus names that exercise the order and
// the UTF-8 encoding. Listed here in the order the archive must hold them.
std::vector<TreeFile> PackageTree() {
    // The order is by character value, capitals before small letters, so Runtime precedes
    // diagnostics-manifest.json. The path separator is the exception and ranks lowest: a\z.txt
    // comes before "a b.txt" although a space (0x20) has a smaller value than a backslash (0x5C).
    // The four-byte content starts with a zero byte and therefore needs its explicit length.
    return {
        {L"IndexService\\Runtime\\index-service-700.jsonl", "IndexService/Runtime/index-service-700.jsonl",
         "{\"event\":\"service_start\"}\n"},
        {L"IndexService\\diagnostics-manifest.json", "IndexService/diagnostics-manifest.json", "{\"schema\":2}"},
        {L"User\\Crashes\\app-1.log", "User/Crashes/app-1.log", ""},
        {L"User\\Runtime\\app-42.jsonl", "User/Runtime/app-42.jsonl", PseudoRandomBytes(200000, 7)},
        {L"User\\Runtime\\app-42.jsonl.1", "User/Runtime/app-42.jsonl.1", std::string("\0\r\n\xFF", 4)},
        {L"User\\a\\z.txt", "User/a/z.txt", "separator sorts before the space"},
        {L"User\\a b.txt", "User/a b.txt", "after a\\z"},
        {L"User\\check.bin", "User/check.bin", "123456789"},
        {L"User\\summary.txt", "User/summary.txt", "Summary\r\n"},
        {L"User\\\u00DCn\u00EFc\u00F6d\u00E9 \U0001F600.txt", U8(u8"User/Ünïcödé 😀.txt"), "smile"},
        {L"User\\\u65E5\u5FD7\\\u8BCA\u65AD\u62A5\u544A.txt", U8(u8"User/日志/诊断报告.txt"), U8(u8"中文内容")},
        {L"feedback-summary.txt", "feedback-summary.txt", "Quorl diagnostic feedback package\r\n"},
    };
}

TEST(ZipDiagnosticsFolder, StoresEveryFileInPathOrderWithItsExactBytes) {
    TempDir temp;
    const std::wstring package = temp.Child(L"package");
    // Shuffled creation order: the archive order must come from sorting, not from the disk.
    const std::vector<TreeFile> tree = PackageTree();
    for (size_t i = 0; i < tree.size(); ++i) {
        // With 12 files the indices run 3, 8, 1, 6 and so on, reaching each file once because 5
        // and 12 share no factor. A tree whose size is a multiple of 5 would leave files out and
        // write others repeatedly.
        const TreeFile& file = tree[(i * 5 + 3) % tree.size()];
        MakeFile(package, file.relative, file.bytes);
    }
    ASSERT_TRUE(MakeFolders(package + L"\\User\\Empty\\Deeper"));  // folders are not entries
    const auto before = Snapshot(package);

    // Preset so that a write to the error text on success would show up.
    std::wstring error = L"untouched on success";
    const std::wstring archive = package + L"\\" + kArchiveName;
    ASSERT_TRUE(ZipDiagnosticsFolder(package, archive, &error));
    EXPECT_EQ(error, L"untouched on success");

    std::vector<ParsedEntry> entries;
    ASSERT_TRUE(ReadArchive(archive, entries));
    // Has to stop the test on a mismatch, since the loop indexes entries by the size of the tree.
    // Equal counts also show that the archive, though it lies in the source folder, did not
    // include itself.
    ASSERT_EQ(entries.size(), tree.size());
    for (size_t i = 0; i < tree.size(); ++i) {
        SCOPED_TRACE(tree[i].name);
        EXPECT_EQ(entries[i].name, tree[i].name);
        EXPECT_EQ(entries[i].size, tree[i].bytes.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print the 200,000-byte content.
        EXPECT_TRUE(entries[i].data == tree[i].bytes);
    }
    // Known CRC-32 values: the standard check value and the empty file.
    EXPECT_EQ(entries[7].crc32, 0xCBF43926u);
    // Indices 7 and 2 are check.bin and the empty app-1.log in PackageTree; a file inserted before
    // them shifts both.
    EXPECT_EQ(entries[2].crc32, 0u);

    auto after = Snapshot(package);
    // Erasing must remove exactly one key, which proves the archive was there; what remains has to
    // equal the earlier snapshot.
    ASSERT_EQ(after.erase(kArchiveName), 1u);
    EXPECT_TRUE(after == before) << "the source folder changed";
}

TEST(ZipDiagnosticsFolder, AcceptsEverySpellingOfTheSamePaths) {
    TempDir temp;
    const std::wstring package = temp.Child(L"pkg");
    MakeFile(package, L"User\\summary.txt", "summary");
    MakeFile(package, L"feedback-summary.txt", "feedback");
    std::wstring forward = package;
    std::replace(forward.begin(), forward.end(), L'\\', L'/');

    struct Case {
        const char* name;
        std::wstring source;
        std::wstring archive;
        bool relative_to_temp;
    };
    const Case cases[] = {
        {"plain", package, package + L"\\" + kArchiveName, false},
        {"source with trailing separator", package + L"\\", package + L"\\" + kArchiveName, false},
        {"forward slashes and doubled separators", forward + L"//", forward + L"//" + kArchiveName, false},
        {"dot segments", package + L"\\User\\.\\..", package + L"\\User\\..\\.\\" + kArchiveName, false},
        {"device path", L"\\\\?\\" + package, L"\\\\?\\" + package + L"\\" + kArchiveName, false},
        {"relative to the current folder", L"pkg", L".\\pkg\\" + std::wstring(kArchiveName), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wchar_t previous[MAX_PATH];
        // The current folder belongs to the whole process, so it is saved before a case may change
        // it.
        ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
        if (c.relative_to_temp) {
            ASSERT_TRUE(SetCurrentDirectoryW(temp.Path().c_str()));
        }
        std::wstring error;
        const bool ok = ZipDiagnosticsFolder(c.source, c.archive, &error);
        // Restored before the result is asserted, because a failing ASSERT leaves the test at once
        // and would keep the changed folder for the tests that follow.
        ASSERT_TRUE(SetCurrentDirectoryW(previous));
        ASSERT_TRUE(ok) << "failed with the error text " << (error == kFailedText ? "of a refusal" : "unset");

        // Whatever spelling was passed in, the archive must turn up at the plain path.
        const std::wstring archive = package + L"\\" + kArchiveName;
        std::vector<ParsedEntry> entries;
        ASSERT_TRUE(ReadArchive(archive, entries));
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].name, "User/summary.txt");
        EXPECT_EQ(entries[0].data, "summary");
        EXPECT_EQ(entries[1].name, "feedback-summary.txt");
        EXPECT_EQ(entries[1].data, "feedback");
        // An existing archive is a reason for refusal, so it must go before the next case writes
        // to the same path.
        ASSERT_TRUE(DeleteFileW(archive.c_str()));
    }
}

TEST(ZipDiagnosticsFolder, ArchivesExactlyTheMaximumNumberOfFiles) {
    TempDir temp;
    const std::wstring package = temp.Child(L"package");
    for (int i = 0; i < 1024; ++i) {
        std::wstring number = std::to_wstring(i);
        // Zero padding makes character order agree with numeric order; without it f10 would sort
        // before f2. The numbers stop at 1023, so the subtraction cannot go below zero.
        number.insert(0, 4 - number.size(), L'0');
        MakeFile(package, std::wstring(i % 2 ? L"User" : L"IndexService") + L"\\f" + number + L".log",
                 std::to_string(i));
    }
    const std::wstring archive = package + L"\\" + kArchiveName;
    ASSERT_TRUE(ZipDiagnosticsFolder(package, archive, nullptr));
    std::vector<ParsedEntry> entries;
    ASSERT_TRUE(ReadArchive(archive, entries));
    ASSERT_EQ(entries.size(), 1024u);
    // Even numbers go to IndexService and odd ones to User, so f0000 is the first entry and f1023
    // the last.
    EXPECT_EQ(entries.front().name, "IndexService/f0000.log");
    EXPECT_EQ(entries.front().data, "0");
    EXPECT_EQ(entries.back().name, "User/f1023.log");
    EXPECT_EQ(entries.back().data, "1023");
}

TEST(ZipDiagnosticsFolder, ArchivesAFileOfExactlyTheMaximumSize) {
    TempDir temp;
    const std::wstring package = temp.Child(L"package");
    // MakeSizedFile needs the folder to exist, and here it runs before the first MakeFile.
    ASSERT_TRUE(MakeFolders(package));
    MakeSizedFile(package + L"\\big.dmp", 64ull << 20);
    MakeFile(package, L"small.txt", "x");
    const std::wstring archive = package + L"\\" + kArchiveName;
    ASSERT_TRUE(ZipDiagnosticsFolder(package, archive, nullptr));
    std::vector<ParsedEntry> entries;
    ASSERT_TRUE(ReadArchive(archive, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "big.dmp");
    EXPECT_EQ(entries[0].size, 64u << 20);
    EXPECT_TRUE(entries[0].data == std::string(64u << 20, '\0'));
    EXPECT_EQ(entries[1].data, "x");
}

// ---- Refusals -----------------------------------------------------------------------------

struct Refusal {
    const char* name;
    // Builds the fixture below temp and returns {source folder, archive path}.
    std::function<std::pair<std::wstring, std::wstring>(const TempDir& temp)> setup;
};

// Only puts the two paths together and creates nothing, so a case that returns it without building
// a fixture has no source folder at all.
std::pair<std::wstring, std::wstring> InPackage(const TempDir& temp) {
    return {temp.Child(L"package"), temp.Child(L"package") + L"\\" + kArchiveName};
}

// The setups run when the test below calls them, one temporary folder per case, so a failed
// assertion in MakeFile is recorded against that test.
const Refusal kRefusals[] = {
    {"folder with only empty subfolders",
     [](const TempDir& t) {
         MakeFolders(t.Child(L"package\\User\\Runtime"));
         MakeFolders(t.Child(L"package\\IndexService"));
         return InPackage(t);
     }},
    {"source folder missing", [](const TempDir& t) { return InPackage(t); }},
    {"source is a file",
     [](const TempDir& t) {
         quorl::test::WriteBytes(t.Child(L"package"), "not a folder");
         return InPackage(t);
     }},
    {"archive in a subfolder of the source",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"User\\summary.txt", "s");
         return std::pair{t.Child(L"package"), t.Child(L"package\\User\\Quorl-diagnostics.zip")};
     }},
    {"archive beside the source",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"User\\summary.txt", "s");
         return std::pair{t.Child(L"package"), t.Child(L"Quorl-diagnostics.zip")};
     }},
    {"archive path is the source folder",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"User\\summary.txt", "s");
         return std::pair{t.Child(L"package"), t.Child(L"package")};
     }},
    {"archive exists as a file",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"User\\summary.txt", "s");
         // The snapshot holds this content, so overwriting or deleting the older archive would
         // fail the case.
         MakeFile(t.Child(L"package"), kArchiveName, "an older archive");
         return InPackage(t);
     }},
    {"archive exists as a folder",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"User\\summary.txt", "s");
         // MakeFile creates the parent folders of inside.txt, which turns the archive name itself
         // into a folder.
         MakeFile(t.Child(L"package"), std::wstring(kArchiveName) + L"\\inside.txt", "kept");
         return InPackage(t);
     }},
    {"file name with two dots after an archived file",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"User\\a.txt", "first");
         MakeFile(t.Child(L"package"), L"User\\report..txt", "second");
         return InPackage(t);
     }},
    {"folder name with two dots",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"User\\a.txt", "first");
         // The dots are part of an ordinary folder name here, not a step up to the parent.
         MakeFile(t.Child(L"package"), L"User\\old..1\\b.txt", "second");
         return InPackage(t);
     }},
    {"1,025 files",
     [](const TempDir& t) {
         // Counts 0 to 1024, one file more than the accepted maximum. Empty files keep the size
         // limits out of play.
         for (int i = 0; i < 1025; ++i) MakeFile(t.Child(L"package"), L"f" + std::to_wstring(i), "");
         return InPackage(t);
     }},
    {"file one byte over 64 MiB",
     [](const TempDir& t) {
         MakeFile(t.Child(L"package"), L"a.txt", "first");
         MakeSizedFile(t.Child(L"package\\b.dmp"), (64ull << 20) + 1);
         return InPackage(t);
     }},
    {"files one byte over 256 MiB together",
     [](const TempDir& t) {
         // Four files of 64 MiB make exactly 256 MiB, and this single byte takes the total over.
         // No file exceeds its own limit, so only the sum can cause the refusal.
         MakeFile(t.Child(L"package"), L"a.txt", "1");
         for (const wchar_t* name : {L"b.dmp", L"c.dmp", L"d.dmp", L"e.dmp"}) {
             MakeSizedFile(t.Child(L"package\\") + name, 64ull << 20);
         }
         return InPackage(t);
     }},
};

TEST(ZipDiagnosticsFolder, RefusesAndLeavesNoArchive) {
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const auto [source, archive] = c.setup(temp);
        // Assertions inside a setup return from their helper only; this check stops the test when
        // a fixture could not be built.
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // Covers the whole temporary folder, not just the package, because one case asks for the
        // archive beside it.
        const auto before = Snapshot(temp.Path());
        std::wstring error = L"stale text";
        EXPECT_FALSE(ZipDiagnosticsFolder(source, archive, &error));
        EXPECT_EQ(error, kFailedText);
        // Whatever existed is untouched, and a newly created archive is gone again.
        EXPECT_TRUE(Snapshot(temp.Path()) == before) << "the folder changed";
    }
}

TEST(ZipDiagnosticsFolder, RefusesWithoutAnErrorTextToo) {
    TempDir temp;
    const auto [source, archive] = InPackage(temp);
    MakeFile(source, L"User\\a.txt", "first");
    MakeFile(source, L"User\\b..txt", "second");
    EXPECT_FALSE(ZipDiagnosticsFolder(source, archive, nullptr));
    EXPECT_FALSE(quorl::test::FileExists(archive));
}

TEST(ZipDiagnosticsFolder, RemovesTheArchiveWhenAFileCannotBeOpened) {
    TempDir temp;
    const auto [source, archive] = InPackage(temp);
    MakeFile(source, L"User\\a.txt", "archived before the failure");
    MakeFile(source, L"User\\z-locked.log", "held without sharing");
    // Share mode 0 makes further attempts to open the file fail while this handle lives. Its name
    // sorts after a.txt, so the failure comes with an earlier file ahead of it.
    UniqueFile held(CreateFileW((source + L"\\User\\z-locked.log").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.IsValid());
    std::wstring error;
    EXPECT_FALSE(ZipDiagnosticsFolder(source, archive, &error));
    EXPECT_EQ(error, kFailedText);
    EXPECT_FALSE(quorl::test::FileExists(archive));
    // The handle must be closed before the second attempt. That attempt would also be refused if
    // the first had left its archive behind.
    held.Reset();
    // Once the file is free again the same folder archives normally.
    ASSERT_TRUE(ZipDiagnosticsFolder(source, archive, nullptr));
    std::vector<ParsedEntry> entries;
    ASSERT_TRUE(ReadArchive(archive, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].data, "held without sharing");
}

TEST(ZipDiagnosticsFolder, RefusesANameThatIsNotValidUtf16) {
    QUORL_SKIP_UNDER_WINE("Wine cannot create a file whose name holds an unpaired surrogate (error 2); NTFS can, "
                          "and the archive is then refused because the name has no UTF-8 form");
    TempDir temp;
    const auto [source, archive] = InPackage(temp);
    MakeFile(source, L"a.txt", "first");
    // The escape ends after D800 because n is not a hexadecimal digit; a following letter from a
    // to f would be read as part of it. The result is a high surrogate without its low half.
    MakeFile(source, L"bad\xD800name.txt", "second");
    std::wstring error;
    EXPECT_FALSE(ZipDiagnosticsFolder(source, archive, &error));
    EXPECT_EQ(error, kFailedText);
    EXPECT_FALSE(quorl::test::FileExists(archive));
}

// ---- Links and reparse points (NTFS only) -------------------------------------------------

// Turns an empty folder into a junction to target, as "mklink /J" does.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, and FILE_FLAG_OPEN_REPARSE_POINT opens
    // the folder itself instead of following a link.
    UniqueFile dir(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!dir) return false;
    // The substitute name is the one the system resolves and needs the NT prefix, so target must
    // be an absolute path. The print name is for display and goes without it.
    const std::wstring substitute = L"\\??\\" + target;
    const USHORT substitute_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const USHORT print_bytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    // REPARSE_DATA_BUFFER's mount-point form: tag, lengths, four offsets, then both names.
    std::vector<char> buffer(8 + 8 + substitute_bytes + 2 + print_bytes + 2, '\0');
    auto put16 = [&](size_t at, USHORT v) { std::memcpy(buffer.data() + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    // The length leaves out the 8-byte header. For a target of 4 characters the names take 16 and
    // 8 bytes, the buffer is 44 bytes, and 36 is stored here.
    put16(4, static_cast<USHORT>(buffer.size() - 8));
    put16(8, 0);
    put16(10, substitute_bytes);
    // Name offsets count from byte 16, where the names begin. In the same example the print name
    // lies at offset 18, after 16 bytes of substitute name and its terminator.
    put16(12, static_cast<USHORT>(substitute_bytes + 2));
    put16(14, print_bytes);
    // The lengths exclude the terminators, which are already present because the buffer starts
    // zero-filled.
    std::memcpy(buffer.data() + 16, substitute.data(), substitute_bytes);
    std::memcpy(buffer.data() + 16 + substitute_bytes + 2, target.data(), print_bytes);
    DWORD returned = 0;
    return DeviceIoControl(dir.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                           nullptr, 0, &returned, nullptr) != FALSE;
}

TEST(ZipDiagnosticsFolder, RefusesJunctionsBelowAndAtTheFolder) {
    QUORL_SKIP_UNDER_WINE("Wine 8 cannot create junctions (FSCTL_SET_REPARSE_POINT fails); on Windows a junction "
                          "below or at the package folder makes the archive fail without leaving a file");
    TempDir temp;
    MakeFile(temp.Child(L"elsewhere"), L"secret.txt", "outside the package");
    {
        const auto [source, archive] = InPackage(temp);
        MakeFile(source, L"User\\a.txt", "inside");
        ASSERT_TRUE(MakeJunction(source + L"\\User\\Linked", temp.Child(L"elsewhere"))) << GetLastError();
        EXPECT_FALSE(ZipDiagnosticsFolder(source, archive, nullptr));
        EXPECT_FALSE(quorl::test::FileExists(archive));
    }
    {
        const std::wstring source = temp.Child(L"junction-package");
        ASSERT_TRUE(MakeJunction(source, temp.Child(L"elsewhere"))) << GetLastError();
        const std::wstring archive = source + L"\\" + kArchiveName;
        EXPECT_FALSE(ZipDiagnosticsFolder(source, archive, nullptr));
        // A path through the junction leads into the target folder, so a leftover archive would
        // appear there.
        EXPECT_FALSE(quorl::test::FileExists(temp.Child(L"elsewhere\\Quorl-diagnostics.zip")));
    }
}

TEST(ZipDiagnosticsFolder, RefusesAFileSymbolicLink) {
    QUORL_SKIP_UNDER_WINE("Wine 8's CreateSymbolicLinkW reports success and creates nothing; on Windows a symbolic "
                          "link below the package folder makes the archive fail without leaving a file");
    TempDir temp;
    const auto [source, archive] = InPackage(temp);
    MakeFile(source, L"User\\a.txt", "inside");
    MakeFile(temp.Child(L"elsewhere"), L"secret.txt", "outside the package");
    // The flag lets an unprivileged process create the link in developer mode. Where that is not
    // available either, the test is skipped, since no link exists to be refused.
    if (!CreateSymbolicLinkW((source + L"\\User\\link.txt").c_str(), temp.Child(L"elsewhere\\secret.txt").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "creating a symbolic link needs developer mode or the privilege (error " << GetLastError()
                     << ")";
    }
    EXPECT_FALSE(ZipDiagnosticsFolder(source, archive, nullptr));
    EXPECT_FALSE(quorl::test::FileExists(archive));
}

}  // namespace
