#include "ops/drop_staging.h"

#include <windows.h>
#include <tlhelp32.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

// The listing's error code is dropped, so a folder that cannot be listed gives the same empty
// result as one without children.
std::vector<std::wstring> Children(const std::wstring& folder) {
    std::vector<std::wstring> names;
    ForEachDirectoryChild(
        folder,
        [&](const WIN32_FIND_DATAW& entry) {
            names.push_back(entry.cFileName);
            return true;
        },
        SystemDirectoryEnumerator());
    return names;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path would
    // pass for a folder without the first test.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

BY_HANDLE_FILE_INFORMATION FileInfo(const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    // An access of 0 is enough to query metadata, full sharing avoids conflicts with other open
    // handles, and FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. When the
    // open fails, the record stays all zero.
    common::UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file) GetFileInformationByHandle(file.Get(), &info);
    return info;
}

// Hard links of one file share its index and volume serial number, while a copy gets an index of
// its own. Both paths must exist: two failed opens would compare as equal zero records.
bool SameFile(const std::wstring& a, const std::wstring& b) {
    const BY_HANDLE_FILE_INFORMATION left = FileInfo(a);
    const BY_HANDLE_FILE_INFORMATION right = FileInfo(b);
    return left.nFileIndexLow == right.nFileIndexLow && left.nFileIndexHigh == right.nFileIndexHigh &&
           left.dwVolumeSerialNumber == right.dwVolumeSerialNumber;
}

// The three numbers of a staging tree's name "<pid>-<counter>-<ticks>".
struct TreeName {
    unsigned long long pid = 0, counter = 0, ticks = 0;
};
// The scan alone would accept trailing text, signs or leading zeros. Rebuilding the name from the
// numbers catches these: "12-3-4x" scans as 12, 3 and 4, but the rebuilt "12-3-4" differs from it.
bool ParseTreeName(const std::wstring& name, TreeName& out) {
    return swscanf(name.c_str(), L"%llu-%llu-%llu", &out.pid, &out.counter, &out.ticks) == 3 &&
           name == std::to_wstring(out.pid) + L"-" + std::to_wstring(out.counter) + L"-" + std::to_wstring(out.ticks);
}

// A test folder standing in for the user's temporary folder, with the staging root inside it.
class DropStagingTest : public testing::Test {
protected:
    // Only the temporary folder is made here. The staging root stays absent unless a test writes
    // into it, so staging has to create it.
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(temp_.c_str(), nullptr));
    }

    // Makes the folders on the way and writes the file.
    static void Write(const std::wstring& path, const std::string& bytes = "data") {
        // The search starts at index 3 to step over a drive root such as "C:\". Folders that
        // already exist make CreateDirectoryW fail, which is ignored; a real problem shows up when
        // the file is written.
        for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
            CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
        }
        // A failed assertion leaves only this helper. The test is marked as failed but runs on.
        ASSERT_TRUE(test::WriteBytes(path, bytes)) << Narrow(path);
    }

    StagingResult Stage(const std::vector<std::wstring>& items, std::vector<std::wstring>& out,
                        const DirectoryEnumerator& enumerator = SystemDirectoryEnumerator()) {
        return StageDraggedItems(items, temp_, staging_, out, enumerator);
    }

    // The staged path's tree name, checked to be of this process.
    std::wstring TreeOf(const std::wstring& staged) {
        const std::wstring prefix = staging_ + L"\\";
        // A path that is not below the staging root gives an empty name, which ParseTreeName then
        // rejects.
        if (staged.compare(0, prefix.size(), prefix) != 0) return std::wstring();
        // The name runs up to the next backslash: below the root, "5-1-9\Downloads\a.txt" gives
        // "5-1-9". Without a further backslash the count is huge and substr stops at the end of
        // the path.
        return staged.substr(prefix.size(), staged.find(L'\\', prefix.size()) - prefix.size());
    }

    // The order of these three matters, since members are initialized as declared and each path is
    // built from the one before it.
    test::TempDir dir_;
    std::wstring temp_ = dir_.Child(L"Temp");
    std::wstring staging_ = temp_ + L"\\QuorlDrop";
};

TEST_F(DropStagingTest, AFileIsStagedAsAHardLinkUnderItsParentsName) {
    const std::wstring item = temp_ + L"\\Downloads\\report.txt";
    Write(item, "report");
    std::vector<std::wstring> out;
    const StagingResult result = Stage({item}, out);
    ASSERT_EQ(result.error, 0u) << Narrow(result.path);
    EXPECT_TRUE(result.staged);
    EXPECT_TRUE(result.path.empty());
    ASSERT_EQ(out.size(), 1u);
    const std::wstring tree = TreeOf(out[0]);
    TreeName name;
    ASSERT_TRUE(ParseTreeName(tree, name)) << Narrow(out[0]);
    EXPECT_EQ(name.pid, GetCurrentProcessId());
    // The counter belongs to the process, not to the test, so tests that ran earlier may already
    // have raised it above 1.
    EXPECT_GE(name.counter, 1u);
    EXPECT_EQ(out[0], staging_ + L"\\" + tree + L"\\Downloads\\report.txt");
    EXPECT_TRUE(SameFile(out[0], item)) << "a hard link of the file";
    // The two links are the user's name for the file and the staged one. A copy would leave the
    // count at 1.
    EXPECT_EQ(FileInfo(item).nNumberOfLinks, 2u);

    // The staged copy outlives the temporary file.
    ASSERT_TRUE(DeleteFileW(item.c_str()));
    std::string bytes;
    // Deleting one name of a hard-linked file leaves the data reachable through the other, which
    // is why a link is enough to keep the content.
    ASSERT_TRUE(test::ReadBytes(out[0], bytes));
    EXPECT_EQ(bytes, "report");

    // Every call that stages makes a tree of its own, with the next counter value.
    const std::wstring second = temp_ + L"\\Downloads\\other.txt";
    Write(second);
    std::vector<std::wstring> again;
    ASSERT_EQ(Stage({second}, again).error, 0u);
    TreeName next;
    ASSERT_EQ(again.size(), 1u);
    ASSERT_TRUE(ParseTreeName(TreeOf(again[0]), next));
    EXPECT_EQ(next.counter, name.counter + 1);
    // Both calls can fall into the same tick, so equality is allowed; the counter is what keeps
    // the two names apart.
    EXPECT_GE(next.ticks, name.ticks);
}

// Attributes belong to the file, not to one of its names. Clearing read-only on a staged hard link
// in order to delete it would clear it on the user's file as well, so such a file has to be
// copied.
TEST_F(DropStagingTest, AReadOnlyFileIsCopiedAndKeepsItsAttributesWhenTheTreeGoes) {
    const std::wstring item = temp_ + L"\\ro\\locked.txt";
    Write(item, "locked");
    ASSERT_TRUE(SetFileAttributesW(item.c_str(), FILE_ATTRIBUTE_READONLY));
    std::vector<std::wstring> out;
    const StagingResult result = Stage({item}, out);
    ASSERT_EQ(result.error, 0u);
    ASSERT_TRUE(result.staged);
    EXPECT_FALSE(SameFile(out[0], item)) << "copied, not linked";
    EXPECT_EQ(FileInfo(item).nNumberOfLinks, 1u);
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(out[0], bytes));
    EXPECT_EQ(bytes, "locked");

    // Passing true also removes the trees of the calling process, which is the one that made this
    // tree.
    CleanDropStaging(staging_, true);
    EXPECT_FALSE(Exists(out[0]));
    EXPECT_TRUE(Children(staging_).empty());
    EXPECT_EQ(GetFileAttributesW(item.c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Windows refuses to delete a read-only file, so the attribute is cleared before the test
    // folder is taken down.
    SetFileAttributesW(item.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Folders cannot be hard-linked, so the tree gets new folders, empty ones included, and only the
// files in them are links. Identity is therefore expected to match for the files and to differ for
// the folder.
TEST_F(DropStagingTest, AFolderIsRebuiltWithLinksOfItsFiles) {
    const std::wstring folder = temp_ + L"\\unzipped\\pack";
    Write(folder + L"\\x.txt", "x");
    Write(folder + L"\\sub\\y.txt", "y");
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\empty").c_str(), nullptr));
    std::vector<std::wstring> out;
    const StagingResult result = Stage({folder}, out);
    ASSERT_EQ(result.error, 0u) << Narrow(result.path);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], staging_ + L"\\" + TreeOf(out[0]) + L"\\unzipped\\pack");
    EXPECT_TRUE(IsFolder(out[0]));
    EXPECT_TRUE(IsFolder(out[0] + L"\\sub"));
    EXPECT_TRUE(IsFolder(out[0] + L"\\empty"));
    EXPECT_TRUE(SameFile(out[0] + L"\\x.txt", folder + L"\\x.txt"));
    EXPECT_TRUE(SameFile(out[0] + L"\\sub\\y.txt", folder + L"\\sub\\y.txt"));
    EXPECT_FALSE(SameFile(out[0], folder)) << "the folder itself is a new one";
}

// The result keeps one entry per item in the order given: items that need no staging pass through
// unchanged, and a staged one is replaced at its own position. One staged item is enough to set
// the staged flag.
TEST_F(DropStagingTest, OnlyTemporaryItemsOutsideTheStagingRootAreStagedInOrder) {
    const std::wstring outside = dir_.Child(L"outside.txt");
    // This item already lies in a staging tree, so staging it again would gain nothing. The root
    // itself, passed as the last item, is left alone too.
    const std::wstring inside_staging = staging_ + L"\\1-1-1\\x\\kept.txt";
    const std::wstring temporary = temp_ + L"\\t\\a.txt";
    Write(outside);
    Write(inside_staging);
    Write(temporary);
    std::vector<std::wstring> out;
    const std::vector<std::wstring> items = {outside, temporary, inside_staging, staging_};
    const StagingResult result = Stage(items, out);
    ASSERT_EQ(result.error, 0u);
    EXPECT_TRUE(result.staged);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], outside);
    EXPECT_EQ(out[1], staging_ + L"\\" + TreeOf(out[1]) + L"\\t\\a.txt");
    EXPECT_EQ(out[2], inside_staging);
    EXPECT_EQ(out[3], staging_);
}

TEST_F(DropStagingTest, NothingToStageLeavesNoTree) {
    const std::wstring outside = dir_.Child(L"outside.txt");
    const std::wstring inside_staging = staging_ + L"\\old\\kept.txt";
    Write(outside);
    Write(inside_staging);
    // The output starts with an old entry to show that the call replaces the list instead of
    // appending to it.
    std::vector<std::wstring> out = {L"stale"};
    const StagingResult result = Stage({outside, inside_staging}, out);
    EXPECT_FALSE(result.staged);
    EXPECT_EQ(result.error, 0u);
    EXPECT_TRUE(result.path.empty());
    EXPECT_EQ(out, (std::vector<std::wstring>{outside, inside_staging}));
    // Only the folder written above may be there. A tree created before it was known that nothing
    // needs staging would show up as a second child.
    EXPECT_EQ(Children(staging_), std::vector<std::wstring>{L"old"});
}

// A staged path keeps only the name of the item's direct parent, so both files map to "same\n.txt"
// in one tree. The second is refused rather than renamed or written over the first.
TEST_F(DropStagingTest, SameNamesCollideAndTheWholeTreeGoes) {
    const std::wstring first = temp_ + L"\\one\\same\\n.txt";
    const std::wstring second = temp_ + L"\\two\\same\\n.txt";
    Write(first);
    Write(second);
    const std::vector<std::wstring> items = {first, second};
    std::vector<std::wstring> out;
    const StagingResult result = Stage(items, out);
    EXPECT_FALSE(result.staged);
    EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(result.path, second);
    EXPECT_EQ(out, items) << "a failure hands back the items unchanged";
    EXPECT_TRUE(Children(staging_).empty()) << "no half-staged tree is left";
    // The first item was linked before the second one failed. A count of 2 here would mean that
    // its staged name still exists.
    EXPECT_EQ(FileInfo(first).nNumberOfLinks, 1u) << "the link of the first item went with the tree";
}

// The present item comes first, so something has already been staged when the missing one fails
// and there is a tree to roll back.
TEST_F(DropStagingTest, FailuresNameTheItemAndRemoveTheTree) {
    const std::wstring present = temp_ + L"\\a\\present.txt";
    const std::wstring missing = temp_ + L"\\a\\missing.txt";
    Write(present);
    std::vector<std::wstring> out;
    StagingResult result = Stage({present, missing}, out);
    EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(result.path, missing);
    EXPECT_TRUE(Children(staging_).empty());

    // With an empty root no tree can be made at all, and the error is then reported against the
    // item that needed staging.
    result = StageDraggedItems({present}, temp_, std::wstring(), out);
    EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_PATH_NOT_FOUND)) << "no staging root";
    EXPECT_EQ(result.path, present);
    EXPECT_FALSE(result.staged);
}

// Listing functions whose listing fails part-way, or at once.
HANDLE WINAPI FailingFindFirst(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID, DWORD) {
    // The error is handed over through the thread's last error, as the real function does it, so
    // the staging code should return exactly this value.
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}
BOOL WINAPI FailingFindNext(HANDLE, LPWIN32_FIND_DATAW) {
    // A listing normally ends with ERROR_NO_MORE_FILES. Another code means that entries may be
    // missing, so it must not be taken for the end of the folder.
    SetLastError(ERROR_NETNAME_DELETED);
    return FALSE;
}

// A listing that breaks off must not pass for a complete one, or the target would receive a folder
// that silently lacks files. The error names the folder being listed, not one of its children.
TEST_F(DropStagingTest, AListingThatFailsFailsTheStagingAtItsFolder) {
    const std::wstring folder = temp_ + L"\\share\\pack";
    Write(folder + L"\\a.txt");
    Write(folder + L"\\b.txt");
    const struct {
        const char* name;
        DirectoryEnumerator enumerator;
        uint32_t error;
    } cases[] = {
        {"the first call fails", {&FailingFindFirst, &FindNextFileW}, ERROR_ACCESS_DENIED},
        {"a later call fails", {&FindFirstFileExW, &FailingFindNext}, ERROR_NETNAME_DELETED},
    };
    // Both cases stage the same source folder, and each must leave the staging root empty, so the
    // second case starts from the same state as the first.
    for (const auto& c : cases) {
        std::vector<std::wstring> out;
        const StagingResult result = Stage({folder}, out, c.enumerator);
        EXPECT_FALSE(result.staged) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.path, folder) << c.name;
        EXPECT_TRUE(Children(staging_).empty()) << c.name;
    }
}

// A junction leads out of the dragged folder. Following it would pull in foreign files and
// dropping it would stage an incomplete folder, so the call fails and names the junction itself.
TEST_F(DropStagingTest, AJunctionInsideAFolderFailsTheWholeStaging) {
    const std::wstring folder = temp_ + L"\\j\\pack";
    Write(folder + L"\\a.txt");
    const std::wstring elsewhere = dir_.Child(L"elsewhere");
    Write(elsewhere + L"\\secret.txt");
    if (!test::MakeJunction(folder + L"\\link", elsewhere)) {
        GTEST_SKIP() << "this file system cannot make a junction (Wine fails FSCTL_SET_REPARSE_POINT)";
    }
    std::vector<std::wstring> out;
    const StagingResult result = Stage({folder}, out);
    EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(result.path, folder + L"\\link");
    EXPECT_TRUE(Children(staging_).empty());
    EXPECT_TRUE(Exists(elsewhere + L"\\secret.txt"));
    // RemoveDirectoryW on a junction removes only the link and not what it points to, so the
    // scratch folder can then be taken down without passing through it.
    RemoveDirectoryW((folder + L"\\link").c_str());
}

// The long form adds the "\\?\" prefix, or "\\?\UNC\" for a network share, turns "/" into "\" and
// drops a trailing separator, while NormalizeDropPath takes the prefix off again. The containment
// checks are expected to give the same answer whichever of these forms a path arrives in.
TEST(DropStagingPaths, FormsAndContainment) {
    EXPECT_EQ(ToLongDropPath(L"C:/a/b/"), L"\\\\?\\C:\\a\\b");
    EXPECT_EQ(ToLongDropPath(L"\\\\?\\C:\\a"), L"\\\\?\\C:\\a");
    EXPECT_EQ(ToLongDropPath(L"\\\\srv\\share\\x"), L"\\\\?\\UNC\\srv\\share\\x");
    EXPECT_EQ(ToLongDropPath(L"\\\\?\\UNC\\srv\\share"), L"\\\\?\\UNC\\srv\\share");
    // A drive root keeps its backslash, because "C:" alone means the current folder of that drive.
    EXPECT_EQ(ToLongDropPath(L"C:\\"), L"\\\\?\\C:\\");
    EXPECT_EQ(ToLongDropPath(L"//?/C:/a"), L"\\\\?\\C:\\a") << "a prefix written with '/'";
    EXPECT_EQ(NormalizeDropPath(L"//?/UNC/srv/s/"), L"\\\\srv\\s");
    EXPECT_EQ(LongFormOfPath(L"C:\\Missing~1\\x\\"), L"C:\\Missing~1\\x") << "an unknown short name stays";

    // Containment ignores letter case and is strict, so a folder is not inside itself. It also
    // ends at a separator: "C:\Tempest" begins with "C:\Temp" but is a sibling. An empty folder
    // name contains nothing.
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        bool inside;
    } cases[] = {
        {L"C:\\Temp\\a", L"C:\\Temp", true},
        {L"c:\\temp\\A\\b", L"C:\\TEMP\\", true},
        {L"\\\\?\\C:\\Temp\\a", L"C:/Temp", true},
        {L"C:\\Temp", L"C:\\Temp", false},
        {L"C:\\Temp\\", L"C:\\Temp", false},
        {L"C:\\Tempest\\a", L"C:\\Temp", false},
        {L"C:\\a", L"C:\\", true},
        {L"C:\\a", L"", false},
        {L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsStrictlyInside(c.path, c.folder), c.inside) << Narrow(c.path) << " in " << Narrow(c.folder);
    }

    // The third argument takes a folder and everything below it out of the answer. "QuorlDropped"
    // only shares its first letters and still counts as inside, and an empty exception excludes
    // nothing.
    const std::wstring temp = L"C:\\Users\\u\\AppData\\Local\\Temp";
    const std::wstring staging = temp + L"\\QuorlDrop";
    EXPECT_TRUE(IsInsideFolderExcept(temp + L"\\a.zip", temp, staging));
    EXPECT_TRUE(IsInsideFolderExcept(temp + L"\\QuorlDropped\\a", temp, staging));
    EXPECT_FALSE(IsInsideFolderExcept(staging, temp, staging));
    EXPECT_FALSE(IsInsideFolderExcept(staging + L"\\", temp, staging));
    EXPECT_FALSE(IsInsideFolderExcept(L"c:\\users\\U\\appdata\\local\\temp\\quorldrop\\1-2-3\\x", temp, staging));
    EXPECT_FALSE(IsInsideFolderExcept(L"C:\\Users\\u\\a.txt", temp, staging));
    EXPECT_TRUE(IsInsideFolderExcept(staging + L"\\x", temp, std::wstring()));
}

TEST(DropStagingPaths, ShortNamesCompareInTheirLongForm) {
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"A Rather Long Folder Name");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // 32768 characters hold the longest path Windows supports, so neither call below has to be
    // repeated with a larger buffer.
    std::wstring short_form(32768, L'\0');
    const DWORD length = GetShortPathNameW(folder.c_str(), short_form.data(), static_cast<DWORD>(short_form.size()));
    // The returned length does not count the terminator. A failed call returns 0, which leaves an
    // empty string without "~" and ends in the skip.
    short_form.resize(length);
    if (short_form.find(L'~') == std::wstring::npos) GTEST_SKIP() << "the file system gives no short names";
    std::wstring resolved(32768, L'\0');
    // The call fills the buffer before resize cuts it to the returned length; a failure gives an
    // empty string, which the next check catches.
    resolved.resize(GetLongPathNameW(short_form.c_str(), resolved.data(), static_cast<DWORD>(resolved.size())));
    if (resolved.find(L'~') != std::wstring::npos || resolved.empty()) {
        GTEST_SKIP() << "GetLongPathNameW does not resolve the short names GetShortPathNameW gives (Wine)";
    }
    EXPECT_EQ(LongFormOfPath(short_form), LongFormOfPath(folder));
    // Long forms come from the file system, so the item must exist.
    ASSERT_TRUE(test::WriteBytes(folder + L"\\x.txt", "x"));
    EXPECT_TRUE(IsStrictlyInside(short_form + L"\\x.txt", folder));
    EXPECT_TRUE(IsStrictlyInside(folder + L"\\x.txt", short_form));
}

TEST(DropStagingPaths, TheStagingRootLiesInTheTemporaryFolder) {
    const std::wstring temp = LongTempPath();
    ASSERT_FALSE(temp.empty());
    // The root's name is appended with its own backslash, so a trailing one here would be doubled.
    EXPECT_NE(temp.back(), L'\\');
    EXPECT_TRUE(IsFolder(temp)) << Narrow(temp);
    EXPECT_EQ(DropStagingRoot(), temp + L"\\QuorlDrop");
}

// A visitor that returns false ends the listing with ERROR_CANCELLED, so a caller can tell its own
// stop from a complete listing, which returns 0.
TEST(DropStagingListing, ChildrenEmptyFoldersAndStops) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "a"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b.txt"), "b"));
    int seen = 0;
    EXPECT_EQ(ForEachDirectoryChild(
                  dir.Path(),
                  [&](const WIN32_FIND_DATAW&) {
                      ++seen;
                      return false;
                  },
                  SystemDirectoryEnumerator()),
              static_cast<uint32_t>(ERROR_CANCELLED));
    EXPECT_EQ(seen, 1);
    std::vector<std::wstring> names = Children(dir.Path());
    // The order of a listing depends on the file system, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt", L"b.txt"})) << "without . and ..";

    const std::wstring empty = dir.Child(L"empty");
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
    // An empty folder is a success without visits, whereas a missing one has to report an error.
    // Without the difference, a vanished folder would be staged as an empty one.
    EXPECT_EQ(ForEachDirectoryChild(empty, [](const WIN32_FIND_DATAW&) { return true; }, SystemDirectoryEnumerator()),
              0u);
    EXPECT_NE(ForEachDirectoryChild(dir.Child(L"missing"), [](const WIN32_FIND_DATAW&) { return true; },
                                    SystemDirectoryEnumerator()),
              0u);
}

// Another process of this session that runs now, or 0 when none can be opened.
DWORD RunningOtherProcess() {
    common::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == 0 || entry.th32ProcessID == GetCurrentProcessId()) continue;
        common::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        DWORD code = 0;
        // A process in the snapshot may have ended since, and one that has ended can still be
        // opened while somebody holds a handle to it, so its exit code is checked too.
        if (process && GetExitCodeProcess(process.Get(), &code) && code == STILL_ACTIVE) return entry.th32ProcessID;
    }
    return 0;
}

// A process id that no process has: a multiple of four above every listed one.
DWORD UnusedProcessId() {
    DWORD highest = GetCurrentProcessId();
    common::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (snapshot) {
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
            if (entry.th32ProcessID > highest) highest = entry.th32ProcessID;
        }
    }
    // Setting the two lowest bits and adding 1 gives the next multiple of four: 5000 becomes 5003,
    // then 5004. The added 0x100000, itself a multiple of four, makes 1053580 and leaves room for
    // processes that start in the meantime.
    return (highest | 3) + 1 + 0x100000;
}

TEST_F(DropStagingTest, CleaningRemovesTreesOfGoneProcessesAndOnlyThen) {
    const std::wstring own = std::to_wstring(GetCurrentProcessId()) + L"-1-5";
    const std::wstring dead = std::to_wstring(UnusedProcessId()) + L"-3-9";
    const DWORD live_pid = RunningOtherProcess();
    const std::wstring live = live_pid == 0 ? std::wstring() : std::to_wstring(live_pid) + L"-1-1";
    Write(staging_ + L"\\" + own + L"\\t\\a.txt");
    Write(staging_ + L"\\" + dead + L"\\t\\sub\\b.txt");
    // DeleteFileW refuses a read-only file, so the cleanup has to clear the attribute before the
    // tree can go.
    ASSERT_TRUE(SetFileAttributesW((staging_ + L"\\" + dead + L"\\t\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    if (!live.empty()) Write(staging_ + L"\\" + live + L"\\t\\c.txt");
    // None of these consists of three numbers: one has no digits, one has a letter after them, one
    // lacks the first number and one has only a single number. The cleanup must leave folders it
    // cannot have made.
    const std::vector<std::wstring> strangers = {L"notes", L"12x-1", L"-1-1", L"77"};
    for (const std::wstring& name : strangers) ASSERT_TRUE(CreateDirectoryW((staging_ + L"\\" + name).c_str(), nullptr));
    Write(staging_ + L"\\123-4-5", "a file named like a tree");

    CleanDropStaging(staging_, false);
    EXPECT_FALSE(Exists(staging_ + L"\\" + dead)) << "a gone process's tree is removed, read-only files and all";
    EXPECT_TRUE(Exists(staging_ + L"\\" + own + L"\\t\\a.txt")) << "the own tree stays while the window lives";
    if (!live.empty()) {
        EXPECT_TRUE(Exists(staging_ + L"\\" + live + L"\\t\\c.txt")) << "a running process keeps its tree";
    }
    for (const std::wstring& name : strangers) EXPECT_TRUE(IsFolder(staging_ + L"\\" + name)) << Narrow(name);
    EXPECT_TRUE(Exists(staging_ + L"\\123-4-5")) << "files are left alone";

    // The flag extends the cleanup to the trees of this process only; one that belongs to another
    // running process still stays.
    CleanDropStaging(staging_, true);
    EXPECT_FALSE(Exists(staging_ + L"\\" + own));
    if (!live.empty()) {
        EXPECT_TRUE(Exists(staging_ + L"\\" + live));
    }
    CleanDropStaging(std::wstring(), true);  // nothing to clean, and nothing breaks
    // The skip comes last so that the other checks have run by then, and only the untested case is
    // reported.
    if (live.empty()) GTEST_SKIP() << "no other running process could be opened to hold a tree";
}

// Stand-ins for OpenProcess, one per answer the cleanup must tell apart.
HANDLE WINAPI StagingOpenDenied(DWORD, BOOL, DWORD) {
    // This refusal means that some process does have the id, so its tree has to stay.
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}
HANDLE WINAPI StagingOpenNoSuchProcess(DWORD, BOOL, DWORD) {
    // OpenProcess reports an id that no process has with this error, the one refusal that proves
    // the owner gone.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}
// A handle of a process that runs: this one.
HANDLE WINAPI StagingOpenRunning(DWORD, BOOL, DWORD) {
    HANDLE copy = nullptr;
    // GetCurrentProcess returns a pseudo handle. The duplicate is a real one that the caller can
    // own and close, like the result of OpenProcess.
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}
// An open handle whose exit code cannot be read as a process's: a thread that has ended.
HANDLE WINAPI StagingOpenUnanswerable(DWORD, BOOL, DWORD) {
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    // GetExitCodeProcess fails on a thread handle, so the caller gets a handle that opened but
    // yields no exit code.
    if (thread != nullptr) WaitForSingleObject(thread, INFINITE);
    return thread;
}
// Shared by the whole test program, so a test sets it to 0 before it counts.
int g_staging_opens = 0;
HANDLE WINAPI StagingOpenCounted(DWORD access, BOOL inherit, DWORD pid) {
    ++g_staging_opens;
    return StagingOpenNoSuchProcess(access, inherit, pid);
}

TEST_F(DropStagingTest, CleaningKeepsATreeUnlessItsProcessIsKnownToBeGone) {
    const struct {
        const char* name;
        ProcessOpener open;
        bool removed;
    } cases[] = {
        {"no process has the id", &StagingOpenNoSuchProcess, true},
        {"another user's process cannot be opened", &StagingOpenDenied, false},
        {"the process runs", &StagingOpenRunning, false},
        {"the handle gives no exit code", &StagingOpenUnanswerable, true},
    };
    // An id that is not this process's, so that the opener is asked.
    const std::wstring tree = std::to_wstring(GetCurrentProcessId() + 4) + L"-2-7";
    for (const auto& c : cases) {
        Write(staging_ + L"\\" + tree + L"\\t\\a.txt");
        CleanDropStaging(staging_, false, c.open);
        EXPECT_EQ(!Exists(staging_ + L"\\" + tree), c.removed) << c.name;
        // Trees that were kept are removed here, so that each case starts with a tree written
        // afresh.
        RemoveStagedTree(staging_ + L"\\" + tree);
    }

    // A number no process id can reach names a tree whose process is gone, asked or not.
    const std::wstring huge = L"99999999999-1-1";
    Write(staging_ + L"\\" + huge + L"\\t\\b.txt");
    g_staging_opens = 0;
    CleanDropStaging(staging_, false, &StagingOpenCounted);
    EXPECT_FALSE(Exists(staging_ + L"\\" + huge));
    // The first number exceeds 4294967295, the largest process id a DWORD can hold. Cut to 32 bits
    // it would become 1215752191 and ask about an unrelated process, so the opener must not be
    // called at all.
    EXPECT_EQ(g_staging_opens, 0);
}

}  // namespace
}  // namespace quorl
