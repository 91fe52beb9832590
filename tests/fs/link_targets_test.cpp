/*
 * Exercises how link targets are read: reparse data parsed from bytes built in memory, junctions,
 * `.url` files, shell shortcuts, and whole listings run through ResolveLinkTargets. The tests go
 * from the parser and the name rules up to listings, which mix the kinds. Tests of shortcuts and
 * listings share fixtures that fill a temporary folder with real files. Rows are often seeded with
 * stale values first, so a field that was cleared can be told from one that was never touched. COM
 * state belongs to each thread, so the apartment tests run the reader on threads of their own.
 */
#include "fs/link_targets.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winioctl.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "fs/dir_entry.h"
#include "fs/drive_type.h"
#include "fs/enumerate.h"
#include "fs/link_targets_internal.h"
#include "fs/path_forms.h"
#include "tests/fs/remote_drives.h"
#include "tests/fs/wine_share.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using Microsoft::WRL::ComPtr;
using quorl::fs::DirEntry;
namespace internal = quorl::fs::internal;

constexpr uint32_t kTagSymlink = 0xA000000C;
constexpr uint32_t kTagMountPoint = 0xA0000003;
// A reparse tag that marks no link: the parser must reject its data, and LinkKindOf must fall back
// to the file name for it.
constexpr uint32_t kTagCloud = 0x9000001A;

// --- Reparse data -----------------------------------------------------------------------------

struct ReparseLayout {
    // Also selects the header size in BuildReparse: 20 bytes for a symbolic link, which has a
    // flags field, and 16 for a junction.
    uint32_t tag;
    std::wstring substitute;
    std::wstring print;
    // Swaps the order of the two names in the path area, so a parser that assumed the substitute
    // name comes first, instead of following the offsets, would return the wrong one.
    bool print_first = false;
    // Written for symbolic links only; 1 marks a relative target.
    uint32_t flags = 0;
};

// These helpers copy through memcpy because an offset into the byte vector need not be aligned for
// the type. They check no bounds, so the caller must keep `at` plus the width within the vector.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// A REPARSE_DATA_BUFFER as the system stores it, each name followed by a NUL the lengths leave out.
std::vector<uint8_t> BuildReparse(const ReparseLayout& layout) {
    // The path area starts right after the fixed fields, and the name offsets stored below count
    // from that start, not from the start of the buffer.
    const size_t header = layout.tag == kTagSymlink ? 20 : 16;
    const std::wstring& first = layout.print_first ? layout.print : layout.substitute;
    const std::wstring& second = layout.print_first ? layout.substitute : layout.print;
    const size_t first_bytes = first.size() * 2;
    const size_t second_at = first_bytes + 2;
    const size_t path_bytes = second_at + second.size() * 2 + 2;
    // Zero filling supplies both terminators and the reserved field at offset 6, none of which is
    // written later.
    std::vector<uint8_t> b(header + path_bytes, 0);
    Put32(b, 0, layout.tag);
    Put16(b, 4, static_cast<uint16_t>(header - 8 + path_bytes));
    const uint16_t substitute_at = static_cast<uint16_t>(layout.print_first ? second_at : 0);
    const uint16_t print_at = static_cast<uint16_t>(layout.print_first ? 0 : second_at);
    Put16(b, 8, substitute_at);
    // Lengths are in bytes and exclude the NUL, hence the factor of two on the character count.
    Put16(b, 10, static_cast<uint16_t>(layout.substitute.size() * 2));
    Put16(b, 12, print_at);
    Put16(b, 14, static_cast<uint16_t>(layout.print.size() * 2));
    if (layout.tag == kTagSymlink) Put32(b, 16, layout.flags);
    std::memcpy(b.data() + header, first.data(), first_bytes);
    std::memcpy(b.data() + header + second_at, second.data(), second.size() * 2);
    return b;
}

std::wstring Parse(const std::vector<uint8_t>& bytes) {
    return internal::ParseReparseTarget(bytes.data(), bytes.size());
}

// The expected value always comes from the substitute name. Several rows give a print name that
// differs or is empty, so a parser that preferred the print name would fail them.
TEST(ParseReparseTarget, ReturnsTheSubstituteNameInDisplayForm) {
    struct Case {
        const char* name;
        ReparseLayout layout;
        std::wstring expected;
    };
    const Case cases[] = {
        {"junction to a drive folder", {kTagMountPoint, L"\\??\\D:\\target", L"D:\\target"}, L"D:\\target"},
        {"symbolic link to a drive folder", {kTagSymlink, L"\\??\\C:\\Users\\x", L"C:\\Users\\x"}, L"C:\\Users\\x"},
        {"symbolic link to a share",
         {kTagSymlink, L"\\??\\UNC\\server\\share\\dir", L"\\\\server\\share\\dir"},
         L"\\\\server\\share\\dir"},
        {"relative symbolic link",
         {kTagSymlink, L"..\\sibling\\file.txt", L"..\\sibling\\file.txt", false, 1},
         L"..\\sibling\\file.txt"},
        {"print name says something else", {kTagMountPoint, L"\\??\\E:\\real", L"Shown Elsewhere"}, L"E:\\real"},
        {"print name stored first in a symbolic link",
         {kTagSymlink, L"\\??\\F:\\data", L"F:\\shown", true},
         L"F:\\data"},
        {"print name stored first in a junction", {kTagMountPoint, L"\\??\\G:\\data", L"G:\\shown", true}, L"G:\\data"},
        {"empty print name", {kTagMountPoint, L"\\??\\H:\\x", std::wstring()}, L"H:\\x"},
        {"volume name stays as stored",
         {kTagMountPoint, L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", std::wstring()},
         L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\"},
        {"non-ASCII target",
         {kTagSymlink, L"\\??\\C:\\\u6587\u4ef6\u5939", L"C:\\\u6587\u4ef6\u5939"},
         L"C:\\\u6587\u4ef6\u5939"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(BuildReparse(c.layout)), c.expected) << c.name;
}

// Starts each case from a well-formed buffer and spoils one property, so an empty result can be
// traced to that property.
TEST(ParseReparseTarget, RejectsDataOfOtherKindsAndMalformedData) {
    const ReparseLayout junction{kTagMountPoint, L"\\??\\D:\\target", L"D:\\target"};
    const ReparseLayout symlink{kTagSymlink, L"\\??\\D:\\target", L"D:\\target"};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        auto b = BuildReparse(junction);
        // One byte short of the 16 that even the smaller, junction header takes.
        b.resize(15);
        cases.push_back({"fewer than 16 bytes", b});
    }
    {
        auto b = BuildReparse(junction);
        // Changes the tag alone; the rest is still a valid junction layout, so only the tag can
        // cause the rejection.
        Put32(b, 0, kTagCloud);
        cases.push_back({"other tag", b});
    }
    {
        auto b = BuildReparse(junction);
        // Cuts the buffer while the length at offset 4 keeps its old value, so the header now
        // claims two bytes more than are there.
        b.resize(b.size() - 2);
        cases.push_back({"data shorter than its header claims", b});
    }
    {
        auto b = BuildReparse(symlink);
        // For a symbolic link the stored length is 12 plus the path bytes, so subtracting 12 gives
        // the whole path area. Adding 2 makes the name, which starts at offset 0, end exactly one
        // character past it.
        Put16(b, 10, static_cast<uint16_t>(Get16(b, 4) - 12 + 2));
        cases.push_back({"substitute name runs past the data", b});
    }
    {
        auto b = BuildReparse(junction);
        // Names consist of two-byte characters, so an odd offset or length cannot describe one,
        // even when it lies within the data.
        Put16(b, 8, 1);
        cases.push_back({"odd offset", b});
    }
    {
        auto b = BuildReparse(junction);
        Put16(b, 10, 3);
        cases.push_back({"odd length", b});
    }
    {
        auto b = BuildReparse(symlink);
        // The print name is still intact here, so an empty result also shows that it is not used
        // as a fallback.
        Put16(b, 10, 0);
        cases.push_back({"empty substitute name", b});
    }
    {
        // The explicit count of 10 keeps the NUL and the `b` after it; built from the literal
        // alone, the string would stop at `a`.
        auto b = BuildReparse({kTagSymlink, std::wstring(L"\\??\\C:\\a\0b", 10), L"C:\\a"});
        cases.push_back({"NUL inside the name", b});
    }
    {
        // The substitute name ends exactly at the end of the data of a junction, so read with the
        // header of a symbolic link it would run four bytes past it.
        auto b = BuildReparse({kTagMountPoint, L"\\??\\D:\\t", std::wstring()});
        b.resize(b.size() - 4);  // drop the two terminators
        // The stored length must follow the cut, or the data would be rejected for being shorter
        // than claimed instead of for its layout.
        Put16(b, 4, static_cast<uint16_t>(b.size() - 8));
        // The empty print name was at offset 18, which now lies beyond the 16 bytes of path data,
        // so it is moved back inside.
        Put16(b, 12, 0);
        // Proves that the trimmed buffer is valid as a junction, so the change of tag below is the
        // only reason left for a rejection. With a 20-byte header the name would end at 36 of 32
        // bytes.
        ASSERT_EQ(Parse(b), L"D:\\t");
        Put32(b, 0, kTagSymlink);
        cases.push_back({"junction layout under a symbolic-link tag", b});
    }
    for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes), std::wstring()) << c.name;
}

// Covers an existing file, an existing folder, a missing item and an empty path; all of them
// answer with an empty string, so the caller needs no separate error path.
TEST(ReadReparseTarget, AnythingButALinkGivesAnEmptyTarget) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"plain.txt"), "x"));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"folder").c_str(), nullptr));
    EXPECT_EQ(quorl::fs::ReadReparseTarget(dir.Child(L"plain.txt")), std::wstring());
    EXPECT_EQ(quorl::fs::ReadReparseTarget(dir.Child(L"folder")), std::wstring());
    EXPECT_EQ(quorl::fs::ReadReparseTarget(dir.Child(L"missing")), std::wstring());
    EXPECT_EQ(quorl::fs::ReadReparseTarget(std::wstring()), std::wstring());
}

TEST(ReadReparseTarget, ReadsAJunctionMadeOnThisMachine) {
    QUORL_SKIP_UNDER_WINE(
        "FSCTL_SET_REPARSE_POINT and FSCTL_GET_REPARSE_POINT fail under Wine; Windows returns the junction's "
        "target folder in drive form");
    quorl::test::TempDir dir;
    const std::wstring target = dir.Child(L"target");
    const std::wstring junction = dir.Child(L"junction");
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    // The junction starts as an ordinary empty folder; a mount point cannot be set on a folder
    // that has content.
    ASSERT_TRUE(CreateDirectoryW(junction.c_str(), nullptr));
    {
        // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, and FILE_FLAG_OPEN_REPARSE_POINT
        // addresses the folder itself, not whatever it leads to. The surrounding block closes this
        // handle, opened without sharing, before the junction is read back.
        quorl::common::UniqueFile handle(CreateFileW(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                     nullptr));
        ASSERT_TRUE(handle);
        auto data = BuildReparse({kTagMountPoint, L"\\??\\" + target, target});
        DWORD returned = 0;
        ASSERT_TRUE(DeviceIoControl(handle.Get(), FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                    nullptr, 0, &returned, nullptr))
            << GetLastError();
    }
    EXPECT_EQ(quorl::fs::ReadReparseTarget(junction), target);

    std::vector<DirEntry> rows;
    // Checks the same junction through a real listing, where the tag comes from the directory
    // search and not from the Entry helper.
    quorl::fs::ListDirectoryFindFirst(quorl::fs::ToExtendedPath(dir.Path()), rows, nullptr);
    quorl::fs::ResolveLinkTargets(quorl::fs::ToExtendedPath(dir.Path()), rows, {});
    // Without this flag the loop would pass silently if the listing did not contain the junction
    // at all.
    bool seen = false;
    for (const DirEntry& row : rows) {
        if (row.name != L"junction") continue;
        seen = true;
        EXPECT_EQ(row.reparse_tag, kTagMountPoint);
        EXPECT_EQ(row.link_target, target);
    }
    EXPECT_TRUE(seen);
    // Removes the link and not the folder it points to, so the temporary folder holds no junction
    // when it is cleaned up.
    RemoveDirectoryW(junction.c_str());
}

// --- Kinds ------------------------------------------------------------------------------------

DirEntry Entry(const std::wstring& name, uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE, uint32_t tag = 0) {
    DirEntry e;
    e.name = name;
    e.attributes = attributes;
    // Both flags are derived from `attributes`, so a row cannot contradict itself. The tag is
    // stored independently, which lets a test pass a link tag without the reparse attribute.
    e.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.is_reparse_point = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    e.reparse_tag = tag;
    return e;
}

// The link tags count only together with the reparse attribute, and then they win over the name:
// `x.lnk` with the symbolic-link tag is a symbolic link. Any other tag leaves the decision to the
// extension, which is ignored for folders.
TEST(LinkKindOf, DecidesByReparseTagThenName) {
    using internal::LinkKind;
    constexpr uint32_t kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr uint32_t kFolder = FILE_ATTRIBUTE_DIRECTORY;
    struct Case {
        const char* name;
        DirEntry entry;
        LinkKind expected;
    };
    const Case cases[] = {
        {"symbolic link named like a shortcut", Entry(L"x.lnk", kReparse, kTagSymlink), LinkKind::SymbolicLink},
        {"symbolic link to a folder", Entry(L"dir", kReparse | kFolder, kTagSymlink), LinkKind::SymbolicLink},
        {"junction", Entry(L"dir", kReparse | kFolder, kTagMountPoint), LinkKind::Junction},
        {"symlink tag without the reparse attribute", Entry(L"a.txt", 0, kTagSymlink), LinkKind::None},
        {"cloud file", Entry(L"doc.txt", kReparse, kTagCloud), LinkKind::None},
        {"cloud shortcut", Entry(L"a.lnk", kReparse, kTagCloud), LinkKind::Shortcut},
        {"shortcut", Entry(L"Program.lnk"), LinkKind::Shortcut},
        {"shortcut in capitals", Entry(L"A.LNK"), LinkKind::Shortcut},
        {"folder named like a shortcut", Entry(L"folder.lnk", kFolder), LinkKind::None},
        {"Internet shortcut", Entry(L"page.URL"), LinkKind::InternetShortcut},
        {"folder named like an Internet shortcut", Entry(L"site.url", kFolder), LinkKind::None},
        {"only the extension", Entry(L".url"), LinkKind::InternetShortcut},
        {"extension followed by more", Entry(L"x.url.txt"), LinkKind::None},
        {"plain file", Entry(L"notes.txt"), LinkKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(internal::LinkKindOf(c.entry), c.expected) << c.name;
}

// The dot is part of the four characters, so `.lnk` alone matches while `alnk` and the
// three-character `lnk` do not.
TEST(IsShortcutFile, ComparesTheLastFourCharactersIgnoringAsciiCase) {
    struct Case {
        std::wstring name;
        bool expected;
    };
    const Case cases[] = {
        {L"a.lnk", true},       {L"A.LNK", true},
        {L"x.LnK", true},       {L".lnk", true},
        {L"lnk", false},        {std::wstring(), false},
        {L"a.lnkx", false},     {L"a.lnk.txt", false},
        {L"alnk", false},       {L"a.\uff2c\uff2e\uff2b", false},  // full-width letters are not ASCII
        {L"a.\u0131nk", false},                                    // dotless i does not fold to i
    };
    for (const Case& c : cases) {
        // Only the name is set; the other fields keep their defaults.
        DirEntry e;
        e.name = c.name;
        EXPECT_EQ(quorl::fs::IsShortcutFile(e), c.expected) << "case " << (&c - cases);
    }
}

// --- Internet shortcuts -----------------------------------------------------------------------

TEST(ReadInternetShortcutUrl, AcceptsOnlyAPlausibleUrl) {
    quorl::test::TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        std::wstring expected;
    };
    // Together with the prefix this makes a URL of exactly 32766 characters, the longest one
    // accepted. The last case adds a single `b`, reaching 32767, and must give nothing instead of
    // a URL with its end missing.
    const std::string at_limit(32766 - 7, 'a');  // "https:/" is seven characters
    const Case cases[] = {
        {"web address", "[InternetShortcut]\r\nURL=https://example.com/page?q=1\r\n", L"https://example.com/page?q=1"},
        {"other keys around",
         "[DEFAULT]\r\nBASEURL=x:y\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=mailto:a@b.c\r\n"
         "IconFile=c:\\x.ico\r\n",
         L"mailto:a@b.c"},
        {"no URL line", "[InternetShortcut]\r\nIconIndex=0\r\n", std::wstring()},
        {"URL in another section", "[Other]\r\nURL=https://example.com/\r\n", std::wstring()},
        {"URL without a colon", "[InternetShortcut]\r\nURL=www.example.com\r\n", std::wstring()},
        {"tab inside the URL", "[InternetShortcut]\r\nURL=https://exa\tmple.com/\r\n", std::wstring()},
        {"empty URL", "[InternetShortcut]\r\nURL=\r\n", std::wstring()},
        {"longest URL that fits", "[InternetShortcut]\r\nURL=https:/" + at_limit + "\r\n",
         L"https:/" + std::wstring(at_limit.begin(), at_limit.end())},
        {"URL cut by the buffer", "[InternetShortcut]\r\nURL=https:/" + at_limit + "b\r\n", std::wstring()},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file of its own, so no case can read content left by the one before.
        const std::wstring path = dir.Child(L"case" + std::to_wstring(n++) + L".url");
        ASSERT_TRUE(quorl::test::WriteBytes(path, c.content));
        const std::wstring url = quorl::fs::ReadInternetShortcutUrl(path);
        // Sizes first: a failing comparison of the long cases would print 32 K characters.
        EXPECT_EQ(url.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(url == c.expected) << c.name;
    }
    EXPECT_EQ(quorl::fs::ReadInternetShortcutUrl(dir.Child(L"missing.url")), std::wstring());
    EXPECT_EQ(quorl::fs::ReadInternetShortcutUrl(std::wstring()), std::wstring());
}

// The `\\?\` prefix is how paths reach the reader from listings, so a reader that took only plain
// paths would fail there.
TEST(ReadInternetShortcutUrl, ReadsAFileGivenInExtendedForm) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"site.url"), "[InternetShortcut]\r\nURL=https://example.com/\r\n"));
    EXPECT_EQ(quorl::fs::ReadInternetShortcutUrl(quorl::fs::ToExtendedPath(dir.Child(L"site.url"))),
              L"https://example.com/");
}

// --- Shell shortcuts --------------------------------------------------------------------------

// Saves a shell shortcut to `target` (stored as given) at `lnk_path`.
bool CreateShortcut(const std::wstring& lnk_path, const std::wstring& target) {
    // May report S_FALSE when COM is already up on this thread; that still counts as a success and
    // needs its own CoUninitialize. A failed call must not be balanced, hence the check further
    // down.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool saved = false;
    {
        // Declared inside the block so that both interfaces are released before CoUninitialize
        // runs.
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> file;
        // The chain stops at the first failure, so `link` and `file` are used only after the step
        // that fills them has succeeded.
        saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) &&
                SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link.As(&file)) &&
                SUCCEEDED(file->Save(lnk_path.c_str(), TRUE));
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return saved;
}

// Joins the halves so that times compare as single numbers: the stale FILETIME{1, 2} has low part
// 1 and high part 2, which gives 2 * 2^32 + 1 = 8589934593.
uint64_t FileTimeValue(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Gives each link field a value that no test here expects as a result, so a resolver that leaves
// one unwritten is noticed.
void FillStale(DirEntry& e) {
    e.link_target = L"stale";
    e.link_target_path = L"stale";
    e.link_target_size = 99;
    e.link_target_modified = FILETIME{1, 2};
    e.link_target_is_directory = true;
}

// Provides a folder, a file of 1234 bytes and a shortcut to each. A failed assertion in SetUp
// keeps the test body from running.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.Child(L"Target Folder");
        file_ = dir_.Child(L"target.bin");
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        ASSERT_TRUE(quorl::test::WriteBytes(file_, std::string(1234, 'z')));
        ASSERT_TRUE(CreateShortcut(dir_.Child(L"folder.lnk"), folder_));
        ASSERT_TRUE(CreateShortcut(dir_.Child(L"file.lnk"), file_));
    }

    quorl::test::TempDir dir_;
    std::wstring folder_;
    std::wstring file_;
};

TEST_F(Shortcuts, AShortcutToAnExistingItemGetsTheItemsDetails) {
    struct Case {
        const char* name;
        std::wstring lnk;
        std::wstring target;
    };
    const Case cases[] = {
        {"folder", dir_.Child(L"folder.lnk"), folder_},
        {"file", dir_.Child(L"file.lnk"), file_},
        {"shortcut given in extended form", quorl::fs::ToExtendedPath(dir_.Child(L"file.lnk")), file_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirEntry entry;
        FillStale(entry);
        ASSERT_TRUE(quorl::fs::ResolveShortcutTarget(c.lnk, entry));
        // The expected details are asked of the system directly, for the target and not for the
        // shortcut, so the test depends on no fixed time stamp.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(c.target.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(entry.link_target, c.target);
        // `link_target` keeps the text as stored in the shortcut, while `link_target_path` holds
        // the extended form and is set only when the target was found.
        EXPECT_EQ(entry.link_target_path, quorl::fs::ToExtendedPath(c.target));
        EXPECT_EQ(entry.link_target_is_directory, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        EXPECT_EQ(entry.link_target_size, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        EXPECT_EQ(FileTimeValue(entry.link_target_modified), FileTimeValue(data.ftLastWriteTime));
    }
    // Repeats the main facts with fixed values, so they hold regardless of what the system query
    // above returned.
    DirEntry folder_entry;
    ASSERT_TRUE(quorl::fs::ResolveShortcutTarget(dir_.Child(L"folder.lnk"), folder_entry));
    EXPECT_TRUE(folder_entry.link_target_is_directory);
    DirEntry file_entry;
    ASSERT_TRUE(quorl::fs::ResolveShortcutTarget(dir_.Child(L"file.lnk"), file_entry));
    EXPECT_FALSE(file_entry.link_target_is_directory);
    EXPECT_EQ(file_entry.link_target_size, 1234u);
}

TEST_F(Shortcuts, AShortcutToADeletedItemGetsOnlyItsText) {
    const std::wstring doomed = dir_.Child(L"doomed.txt");
    ASSERT_TRUE(quorl::test::WriteBytes(doomed, "x"));
    ASSERT_TRUE(CreateShortcut(dir_.Child(L"doomed.lnk"), doomed));
    // The target exists while the shortcut is made and goes away afterwards, so the shortcut
    // itself is valid and only the lookup of the item can fail.
    ASSERT_TRUE(DeleteFileW(doomed.c_str()));
    DirEntry entry;
    FillStale(entry);
    // The return value tells whether the details were found, not whether the shortcut was
    // readable: here it is false although the text below is filled in.
    EXPECT_FALSE(quorl::fs::ResolveShortcutTarget(dir_.Child(L"doomed.lnk"), entry));
    EXPECT_EQ(entry.link_target, doomed);
    EXPECT_EQ(entry.link_target_path, std::wstring());
    EXPECT_EQ(entry.link_target_size, 0u);
    EXPECT_EQ(FileTimeValue(entry.link_target_modified), 0u);
    EXPECT_FALSE(entry.link_target_is_directory);
}

TEST_F(Shortcuts, ATargetWithAnEnvironmentVariableKeepsItsText) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORL_LINK_TEST_DIR", dir_.Path().c_str()));
    // Expanded, this would name the existing `target.bin`, so a resolver that expanded the
    // variable would find the file and the test would notice.
    const std::wstring stored = L"%QUORL_LINK_TEST_DIR%\\target.bin";
    ASSERT_TRUE(CreateShortcut(dir_.Child(L"env.lnk"), stored));
    DirEntry entry;
    FillStale(entry);
    const bool found = quorl::fs::ResolveShortcutTarget(dir_.Child(L"env.lnk"), entry);
    // Cleared before any check, because a skip or a failed assertion may leave the test early and
    // the variable would stay set for the whole process.
    SetEnvironmentVariableW(L"QUORL_LINK_TEST_DIR", nullptr);
    // Skips only if the text really came back different, so the checks below still run under a
    // Wine that keeps it.
    if (entry.link_target != stored && quorl::test::IsRunningUnderWine()) {
        GTEST_SKIP() << "Wine's shell link stores a path with an environment variable as a folder below the "
                        "current one; Windows keeps the text and SLGP_RAWPATH returns it unexpanded";
    }
    EXPECT_EQ(entry.link_target, stored);
    // The unexpanded text names no item relative to the current folder.
    EXPECT_FALSE(found);
    EXPECT_EQ(entry.link_target_path, std::wstring());
}

// Even when nothing can be loaded, the stale fields must be emptied; otherwise a row would go on
// showing the target of an earlier read.
TEST_F(Shortcuts, FilesThatAreNoShortcutGiveNothing) {
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"garbage.lnk"), "this is not a shell link"));
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"empty.lnk"), ""));
    const std::wstring cases[] = {dir_.Child(L"garbage.lnk"), dir_.Child(L"empty.lnk"), dir_.Child(L"missing.lnk")};
    for (const std::wstring& path : cases) {
        DirEntry entry;
        FillStale(entry);
        EXPECT_FALSE(quorl::fs::ResolveShortcutTarget(path, entry));
        EXPECT_EQ(entry.link_target, std::wstring());
        EXPECT_EQ(entry.link_target_path, std::wstring());
        EXPECT_EQ(entry.link_target_size, 0u);
        EXPECT_FALSE(entry.link_target_is_directory);
    }
}

TEST_F(Shortcuts, AThreadInTheMultithreadedApartmentCannotReadShortcuts) {
    const std::wstring lnk = dir_.Child(L"file.lnk");
    // Each flag starts at the opposite of its expected value, so a call that never ran cannot
    // pass.
    bool in_mta = true;
    bool in_mta_again = true;
    bool fresh = false;
    std::thread mta([&] {
        // Fixes the apartment of this thread: until the matching CoUninitialize, a request for a
        // single-threaded one fails with RPC_E_CHANGED_MODE.
        const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        DirEntry entry;
        in_mta = quorl::fs::ResolveShortcutTarget(lnk, entry);
        // The second call checks that the first failure leaves nothing behind on the thread that
        // would make a later read succeed.
        in_mta_again = quorl::fs::ResolveShortcutTarget(lnk, entry);
        if (SUCCEEDED(init)) CoUninitialize();
    });
    mta.join();
    // The same shortcut on a thread that has not touched COM must work, which shows that the
    // earlier failure came from the apartment and did not spread to other threads.
    std::thread clean([&] {
        DirEntry entry;
        fresh = quorl::fs::ResolveShortcutTarget(lnk, entry);
    });
    clean.join();
    EXPECT_FALSE(in_mta);
    EXPECT_FALSE(in_mta_again);
    EXPECT_TRUE(fresh);
}

TEST_F(Shortcuts, TargetsOnTheNetworkAreNeverQueried) {
    // The shortcuts' targets exist on the test machine's own drive; reported as a drive mapped from
    // a server, that drive must not be asked about them.
    const wchar_t letter = quorl::fs::DriveLetterOf(file_);
    ASSERT_NE(letter, 0) << "the temporary folder lies on a drive";
    // The `.invalid` top-level domain is reserved and never resolves, so no real server can answer
    // for this name.
    const std::wstring share_target = L"\\\\quorl-no-such-server.invalid\\share\\report.docx";
    ASSERT_TRUE(CreateShortcut(dir_.Child(L"share.lnk"), share_target));
    struct Case {
        const char* name;
        std::wstring lnk;
        std::wstring target;
        bool drive_mapped;
        // Expected both as the return value and as whether `link_target_path` gets filled.
        bool details;
    };
    // The first row is the control: the same file gives its details when the drive counts as
    // local, so the second row fails only because the drive is reported as remote.
    const Case cases[] = {
        {"file on a local drive", dir_.Child(L"file.lnk"), file_, false, true},
        {"the same file on a drive mapped from a server", dir_.Child(L"file.lnk"), file_, true, false},
        {"folder on a drive mapped from a server", dir_.Child(L"folder.lnk"), folder_, true, false},
        {"file on a share", dir_.Child(L"share.lnk"), share_target, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed only for the mapped cases and destroyed at the end of each pass, so the
        // pretended mapping does not reach the next case.
        std::optional<quorl::test::RemoteDrives> mapped;
        if (c.drive_mapped) mapped.emplace(std::wstring(1, letter));
        DirEntry entry;
        FillStale(entry);
        EXPECT_EQ(quorl::fs::ResolveShortcutTarget(c.lnk, entry), c.details);
        EXPECT_EQ(entry.link_target, c.target) << "the stored text is shown either way";
        EXPECT_EQ(!entry.link_target_path.empty(), c.details);
        // The remaining checks are for cleared details and do not apply to a target that was
        // queried.
        if (c.details) continue;
        EXPECT_EQ(entry.link_target_size, 0u);
        EXPECT_EQ(FileTimeValue(entry.link_target_modified), 0u);
        EXPECT_FALSE(entry.link_target_is_directory) << "a shortcut to a folder on a server does not sort as one";
    }
}

TEST_F(Shortcuts, ATargetOnAShareThatAnswersIsNotQueried) {
    quorl::test::WineShare share;
    if (!share.Available()) {
        GTEST_SKIP() << "needs a share that answers: under Wine a folder in the prefix's dosdevices\\unc is one, "
                        "on Windows none is made";
    }
    ASSERT_TRUE(share.MakeFile(L"report.docx", std::string(321, 'r')));
    const std::wstring target = share.Path() + L"\\report.docx";
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Makes sure the target can be reached and has its 321 bytes. Without this, the empty details
    // below might only mean that the lookup failed.
    ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data)) << "the share answers";
    ASSERT_EQ(data.nFileSizeLow, 321u);
    ASSERT_TRUE(CreateShortcut(dir_.Child(L"downloaded.lnk"), target));

    DirEntry entry;
    FillStale(entry);
    EXPECT_FALSE(quorl::fs::ResolveShortcutTarget(dir_.Child(L"downloaded.lnk"), entry));
    EXPECT_EQ(entry.link_target, target);
    EXPECT_EQ(entry.link_target_path, std::wstring());
    EXPECT_EQ(entry.link_target_size, 0u);
    EXPECT_EQ(FileTimeValue(entry.link_target_modified), 0u);

    // The same shortcut shown in a listing of its folder.
    std::vector<DirEntry> rows = {Entry(L"downloaded.lnk")};
    // Goes through the listing path as well, since it must withhold the query just as the direct
    // call does.
    quorl::fs::ResolveLinkTargets(dir_.Path(), rows, {});
    EXPECT_EQ(rows[0].link_target, target);
    EXPECT_EQ(rows[0].link_target_size, 0u);
    EXPECT_EQ(rows[0].link_target_path, std::wstring());
}

// Counts the COM initialisations and uninitialisations of the thread that registers it.
class InitializeSpy : public IInitializeSpy {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Hands out the pointer without counting a reference; the counts here are fixed and never
        // free the object.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IInitializeSpy)) {
            *out = static_cast<IInitializeSpy*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The spy lives on the test's stack, longer than any thread that holds it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT result, DWORD, DWORD) override {
        // Counts S_FALSE too, so a repeated initialisation on the same thread would show up as a
        // second one.
        if (SUCCEEDED(result)) ++inits;
        // What the spy returns here becomes the result of CoInitializeEx, so it must pass the
        // value on unchanged.
        return result;
    }
    HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD references) override {
        ++uninits;
        // The number of initialisations still open on the thread; 0 means COM was given back
        // completely.
        references_left = references;
        return S_OK;
    }

    // Atomic because the callbacks run on the reader thread while the test reads the values from
    // its own.
    std::atomic<int> inits{0};
    std::atomic<int> uninits{0};
    // Starts at a value other than 0, so a callback that never came cannot pass for a complete
    // release.
    std::atomic<DWORD> references_left{~0u};
};

TEST_F(Shortcuts, ComIsInitialisedOncePerThreadAndGivenBackWhenTheThreadEnds) {
    InitializeSpy spy;
    bool registered = false;
    bool read_both = false;
    int inits_while_running = -1;
    int uninits_while_running = -1;
    std::thread reader([&] {
        ULARGE_INTEGER cookie{};
        // Registration applies to the calling thread only, so it happens here, before the first
        // shortcut is read; COM use on the test's own thread is not counted.
        registered = SUCCEEDED(CoRegisterInitializeSpy(&spy, &cookie));
        if (!registered) return;
        DirEntry entry;
        read_both = quorl::fs::ResolveShortcutTarget(dir_.Child(L"file.lnk"), entry) &&
                    quorl::fs::ResolveShortcutTarget(dir_.Child(L"folder.lnk"), entry);
        // Taken while the thread is still running, because after the join the uninitialisation at
        // its end would already be included.
        inits_while_running = spy.inits.load();
        uninits_while_running = spy.uninits.load();
        // The spy stays registered: the thread's end is what must give COM back.
    });
    reader.join();
    // The assertions wait for the join, when the locals written by the thread can be read without
    // a race.
    ASSERT_TRUE(registered);
    EXPECT_TRUE(read_both);
    EXPECT_EQ(inits_while_running, 1) << "one initialisation for the thread, not one per shortcut";
    EXPECT_EQ(uninits_while_running, 0) << "COM stays up between shortcuts";
    EXPECT_EQ(spy.uninits.load(), 1);
    EXPECT_EQ(spy.references_left.load(), 0u);
}

// --- Whole listings ---------------------------------------------------------------------------

class LinkListing : public Shortcuts {
protected:
    void SetUp() override {
        // Must come first: it creates the target folder, the target file and the shortcuts that
        // the listings below refer to.
        Shortcuts::SetUp();
        ASSERT_TRUE(
            quorl::test::WriteBytes(dir_.Child(L"site.url"), "[InternetShortcut]\r\nURL=https://a.example/\r\n"));
        // This file and `missing.url` hold readable URLs on purpose. If their rows come back
        // empty, it is because the flags on the row stopped the read, not because there was
        // nothing to find.
        ASSERT_TRUE(
            quorl::test::WriteBytes(dir_.Child(L"cloud.url"), "[InternetShortcut]\r\nURL=https://b.example/\r\n"));
        ASSERT_TRUE(
            quorl::test::WriteBytes(dir_.Child(L"missing.url"), "[InternetShortcut]\r\nURL=https://c.example/\r\n"));
        ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"sym"), "plain file standing where a link was listed"));
        ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"elsewhere").c_str(), nullptr));
        ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"elsewhere\\other.url"),
                                            "[InternetShortcut]\r\nURL=https://d.example/\r\n"));
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(
                quorl::test::WriteBytes(dir_.Child(L"n" + std::to_wstring(i) + L".url"),
                                        "[InternetShortcut]\r\nURL=https://n" + std::to_string(i) + ".example/\r\n"));
        }
        extended_ = quorl::fs::ToExtendedPath(dir_.Path());
    }

    static DirEntry Stale(DirEntry e) {
        // Marks only the text, which is enough to tell the three outcomes apart: resolved,
        // cleared, or left as `stale`.
        e.link_target = L"stale";
        return e;
    }

    std::wstring extended_;
};

// A row that is some kind of link loses its old text even if no target can be read, so it expects
// an empty string. A row that is no link keeps `stale`.
TEST_F(LinkListing, FillsEachKindOfLinkAndLeavesTheRestAlone) {
    constexpr uint32_t kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
    struct Case {
        const char* name;
        DirEntry entry;
        std::wstring expected_target;
        bool target_details;
    };
    DirEntry cloud = Stale(Entry(L"cloud.url"));
    cloud.recall_on_access = true;
    DirEntry missing = Stale(Entry(L"missing.url"));
    missing.missing = true;
    DirEntry elsewhere = Stale(Entry(L"listed elsewhere.url"));
    // The row's name matches no file in the listed folder, so the URL can only be found through
    // this path, which takes precedence over folder plus name.
    elsewhere.path = dir_.Child(L"elsewhere\\other.url");
    const Case cases[] = {
        {"Internet shortcut", Stale(Entry(L"site.url")), L"https://a.example/", false},
        {"shortcut to a folder", Stale(Entry(L"folder.lnk")), folder_, true},
        {"shortcut to a file", Stale(Entry(L"FILE.LNK")), file_, true},
        {"plain file", Stale(Entry(L"notes.txt")), L"stale", false},
        {"cloud-only Internet shortcut is not opened", cloud, std::wstring(), false},
        {"missing item is not opened", missing, std::wstring(), false},
        {"symbolic link without readable reparse data", Stale(Entry(L"sym", kReparse, kTagSymlink)), std::wstring(),
         false},
        {"junction that is gone", Stale(Entry(L"gone", kReparse | FILE_ATTRIBUTE_DIRECTORY, kTagMountPoint)),
         std::wstring(), false},
        {"folder named like a shortcut", Stale(Entry(L"d.lnk", FILE_ATTRIBUTE_DIRECTORY)), L"stale", false},
        {"cloud file", Stale(Entry(L"cloudfile.txt", kReparse, kTagCloud)), L"stale", false},
        {"row with its own path", elsewhere, L"https://d.example/", false},
    };
    // The folder may arrive in extended form, with a trailing backslash, or as a plain path;
    // joining it with a name must reach the same files each time.
    const std::wstring folders[] = {extended_, extended_ + L"\\", dir_.Path()};
    for (const std::wstring& folder : folders) {
        // Rebuilt for each folder form because the rows are changed in place; reused rows would
        // already hold the results of the pass before.
        std::vector<DirEntry> entries;
        for (const Case& c : cases) entries.push_back(c.entry);
        quorl::fs::ResolveLinkTargets(folder, entries, {});
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(entries[i].link_target, c.expected_target) << c.name;
            EXPECT_EQ(!entries[i].link_target_path.empty(), c.target_details) << c.name;
        }
        // Indexes 1 and 2 are the shortcuts to the folder and the file in `cases`, so reordering
        // that table means changing these lines.
        EXPECT_TRUE(entries[1].link_target_is_directory);
        EXPECT_FALSE(entries[2].link_target_is_directory);
        EXPECT_EQ(entries[2].link_target_size, 1234u);
    }
}

// If no row is a link, the work ends before the stop callback is asked even once. The folder named
// `b.lnk` and the cloud entry do not count as links.
TEST_F(LinkListing, AListingWithoutLinksIsNotTouched) {
    std::vector<DirEntry> entries = {Stale(Entry(L"a.txt")), Stale(Entry(L"b.lnk", FILE_ATTRIBUTE_DIRECTORY)),
                                     Stale(Entry(L"c", FILE_ATTRIBUTE_REPARSE_POINT, kTagCloud))};
    bool asked = false;
    quorl::fs::ResolveLinkTargets(extended_, entries, [&] {
        asked = true;
        return false;
    });
    EXPECT_FALSE(asked);
    for (const DirEntry& e : entries) EXPECT_EQ(e.link_target, L"stale") << std::string(e.name.begin(), e.name.end());
}

TEST_F(LinkListing, TheStopCallbackIsAskedBeforeEveryEntry) {
    // Starts with a plain file: once a listing holds any link, the callback is asked for rows that
    // are no link as well, giving 3 calls for 3 rows.
    std::vector<DirEntry> entries = {Stale(Entry(L"notes.txt")), Stale(Entry(L"n0.url")), Stale(Entry(L"n1.url"))};
    int asked = 0;
    quorl::fs::ResolveLinkTargets(extended_, entries, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(entries[2].link_target, L"https://n1.example/");
}

TEST_F(LinkListing, StoppingOnTheThirdEntryKeepsTheFirstTwoResolved) {
    std::vector<DirEntry> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(Stale(Entry(L"n" + std::to_wstring(i) + L".url")));
    int asked = 0;
    // Returns true on the third call, which comes before the row at index 2 is handled. That row
    // keeps its stale text instead of being cleared, and no fourth call follows.
    quorl::fs::ResolveLinkTargets(extended_, entries, [&] { return ++asked == 3; });
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(entries[0].link_target, L"https://n0.example/");
    EXPECT_EQ(entries[1].link_target, L"https://n1.example/");
    for (int i = 2; i < 5; ++i) EXPECT_EQ(entries[i].link_target, L"stale") << i;
}

TEST_F(LinkListing, RowsOfProgramLocationsNeedTheirOwnPath) {
    DirEntry with_path = Stale(Entry(L"site.url"));
    with_path.path = dir_.Child(L"site.url");
    // Neither value names a folder on disk, so there is nothing to join a row's name to. The row
    // without a path is cleared, while the row of the same name with a path still gets its URL.
    const std::wstring folders[] = {L"quorl:recent", std::wstring()};
    for (const std::wstring& folder : folders) {
        std::vector<DirEntry> entries = {Stale(Entry(L"site.url")), with_path};
        quorl::fs::ResolveLinkTargets(folder, entries, {});
        EXPECT_EQ(entries[0].link_target, std::wstring());
        EXPECT_EQ(entries[1].link_target, L"https://a.example/");
    }
}

}  // namespace
