/*
 * Carries out rename, batch rename, new-item and delete requests one at a time on an OpsManager
 * that these tests do not start, and compares the final status with what is on disk. Run passes a
 * request in and reads the status back right after. With no worker taking requests off the queue,
 * an undo leaves its requests there, where a test can inspect them or run them itself. Duplicate
 * verification, drive label cleaning and long path forms are also checked directly, without a
 * request.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_language.h"
#include "ops/drive_label.h"
#include "ops/ops_manager.h"
#include "ops/shell_ops_duplicates.h"
#include "ops/undo_history.h"
#include "tests/ops/ops_manager_test_access.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// The manager lives as long as one test, so its undo history and counters carry over between Run
// calls but not between tests. The language is fixed because messages and titles are compared as
// English text.
class ShellOpsTest : public ::testing::Test {
protected:
    void SetUp() override { ui::SetUiLanguage(L"en-US"); }
    void TearDown() override { ui::SetUiLanguage(L"en-US"); }

    // The status is read straight after the call, which relies on the operation having ended by
    // then. The number passed as seq comes back as taskSeq and in the records of affected paths.
    OpStatus Run(const OpRequest& request, uint64_t seq = 3) {
        OpsManagerTestAccess::RunShellOp(manager_, request, seq);
        return manager_.GetStatus();
    }

    OpsManager manager_;
};

// The marker for an unreadable file is a text that no test writes, so a missing file can't pass
// for one with content.
std::string ContentOf(const std::wstring& path) {
    std::string bytes;
    return test::ReadBytes(path, bytes) ? bytes : std::string("<missing>");
}

// The source is a full path and the name a bare one, so the item stays in its folder.
OpRequest Rename(const std::wstring& source, const std::wstring& name) {
    OpRequest request;
    request.type = OpType::Rename;
    request.sources = {source};
    request.name = name;
    return request;
}

TEST_F(ShellOpsTest, ARenameEndsFinishedAndItsUndoRenamesBack) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "a"));
    const OpStatus status = Run(Rename(dir.Child(L"a.txt"), L"b.txt"), 11);
    EXPECT_FALSE(status.active);
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.taskSeq, 11u);
    EXPECT_EQ(status.title, L"Rename a.txt \u2192 b.txt completed");
    EXPECT_TRUE(status.message.empty());
    EXPECT_EQ(status.outcomeCounter, 1u);
    EXPECT_EQ(ContentOf(dir.Child(L"b.txt")), "a");

    const std::vector<AffectedPathRecord> paths = manager_.TakeOperationPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].seq, 11u);
    EXPECT_EQ(manager_.UndoLabel(), L"Undo rename a.txt \u2192 b.txt");
    // This queues the reverse rename and does not run it; the folder still holds b.txt until the
    // test runs the queued request.
    manager_.UndoLast();
    const std::vector<QueueEntry> queued = manager_.QueuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    // The undo is run the way the worker runs it.
    const OpStatus back = Run(queued[0].request, queued[0].sequence);
    EXPECT_EQ(back.phase, kPhaseFinished);
    EXPECT_EQ(ContentOf(dir.Child(L"a.txt")), "a");
    EXPECT_FALSE(test::FileExists(dir.Child(L"b.txt")));
    // If an undo recorded itself, repeated undos would switch the item between its two names and
    // never reach older entries.
    EXPECT_FALSE(manager_.CanUndo()) << "an undo leaves no entry of its own";
}

// The first case is refused because of what the folder holds, the second because of the name
// itself. Both have to end in the same phase, with the reason in message.
TEST_F(ShellOpsTest, ARefusedRenameEndsFailedWithItsText) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "a"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b.txt"), "b"));
    struct Case {
        const char* name;
        std::wstring newName;
        std::wstring message;
    };
    const Case cases[] = {
        {"taken", L"b.txt", L"The target name already exists"},
        {"reserved", L"con", L"Windows reserves this name (like CON, NUL or COM1). Choose a different name."},
    };
    for (const Case& c : cases) {
        const OpStatus status = Run(Rename(dir.Child(L"a.txt"), c.newName));
        EXPECT_EQ(status.phase, kPhaseFailed) << c.name;
        EXPECT_EQ(status.message, c.message) << c.name;
        EXPECT_FALSE(status.active) << c.name;
    }
    EXPECT_EQ(ContentOf(dir.Child(L"a.txt")), "a");
    EXPECT_EQ(ContentOf(dir.Child(L"b.txt")), "b");
    // An entry left by a refused rename would offer to take back something that did not happen.
    EXPECT_FALSE(manager_.CanUndo());
}

TEST_F(ShellOpsTest, ARenameOfAnItemInUseNamesItsHolder) {
    test::TempDir dir;
    const std::wstring file = dir.Child(L"held.txt");
    ASSERT_TRUE(test::WriteBytes(file, "a"));
    // Open without delete sharing, as an editor holds a document: the rename is refused.
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The Restart Manager lists nothing here; the holder is named for the lookup.
    SetEnvironmentVariableW(L"QUORL_TEST_LOCK_HOLDERS", std::to_wstring(GetCurrentProcessId()).c_str());
    const OpStatus status = Run(Rename(file, L"renamed.txt"), 21);
    // The variable is cleared and the file closed before the checks, so a failed assertion can't
    // pass the setting on to another test or keep the file open when the folder is removed.
    SetEnvironmentVariableW(L"QUORL_TEST_LOCK_HOLDERS", nullptr);
    CloseHandle(held);

    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_FALSE(status.message.empty());
    EXPECT_EQ(status.lockHolderText, file);
    ASSERT_EQ(status.lockHolders.size(), 1u);
    // The test process itself holds the file, so its own id is the one expected.
    EXPECT_EQ(status.lockHolders[0].processId, GetCurrentProcessId());
    EXPECT_TRUE(test::FileExists(file)) << "nothing was renamed";
}

TEST_F(ShellOpsTest, APartlyFailedBatchRenameEndsFailedWithTheCountRenamed) {
    test::TempDir dir;
    for (const wchar_t* name : {L"1.jpg", L"2.jpg", L"3.jpg", L"kept.jpg"}) {
        ASSERT_TRUE(test::WriteBytes(dir.Child(name), "x"));
    }
    OpRequest request;
    request.type = OpType::BatchRename;
    request.sources = {dir.Child(L"1.jpg"), dir.Child(L"2.jpg"), dir.Child(L"3.jpg")};
    // Paired with sources by index. The second name belongs to a file outside the batch, which
    // stays where it is and blocks that item.
    request.names = {L"a.jpg", L"kept.jpg", L"c.jpg"};
    const OpStatus status = Run(request);
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.message, L"The target name already exists");
    // Counts the items that were renamed, 1.jpg and 3.jpg, and not the three that were tried.
    EXPECT_EQ(status.itemsDone, 2u);
    EXPECT_TRUE(test::FileExists(dir.Child(L"a.jpg")));
    EXPECT_TRUE(test::FileExists(dir.Child(L"2.jpg")));
    EXPECT_TRUE(test::FileExists(dir.Child(L"c.jpg")));

    // The renamed two are what an undo takes back, from the last.
    manager_.UndoLast();
    const std::vector<QueueEntry> queued = manager_.QueuedRequests();
    // One undo of a batch queues a rename for each item that got its new name, the last first:
    // c.jpg, then a.jpg. 2.jpg kept its name and has nothing to take back.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{dir.Child(L"c.jpg")}));
    EXPECT_EQ(queued[0].request.name, L"3.jpg");
    EXPECT_EQ(queued[1].request.sources, (std::vector<std::wstring>{dir.Child(L"a.jpg")}));
}

// The folder lists the same two names before and after, so the contents are what show the swap.
TEST_F(ShellOpsTest, ABatchRenameSwapsTwoNames) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a"), "A"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b"), "B"));
    OpRequest request;
    request.type = OpType::BatchRename;
    request.sources = {dir.Child(L"a"), dir.Child(L"b")};
    request.names = {L"b", L"a"};
    const OpStatus status = Run(request);
    EXPECT_EQ(status.phase, kPhaseFinished);
    // The title has the first source with the size of the batch, and after the dot the number of
    // items done.
    EXPECT_EQ(status.title, L"Batch rename a (2 items) \u00b7 2 items completed");
    EXPECT_EQ(status.itemsDone, 2u);
    EXPECT_EQ(ContentOf(dir.Child(L"a")), "B");
    EXPECT_EQ(ContentOf(dir.Child(L"b")), "A");
}

TEST_F(ShellOpsTest, NewItemsAreMadeOnceAndNeverOverAnother) {
    test::TempDir dir;
    OpRequest folder;
    folder.type = OpType::NewFolder;
    folder.sources = {dir.Child(L"New folder")};
    EXPECT_EQ(Run(folder).phase, kPhaseFinished);
    const DWORD attributes = GetFileAttributesW(dir.Child(L"New folder").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The same request again: an existing folder is a failure, not a silent success and not a
    // second folder under another name.
    EXPECT_EQ(Run(folder).message, L"An item with this name already exists");

    OpRequest lost;
    lost.type = OpType::NewFolder;
    // The parent folder is missing too. It is not created along the way, and the text speaks of
    // the parent, not of the new item.
    lost.sources = {dir.Child(L"gone\\New folder")};
    EXPECT_EQ(Run(lost).message,
              L"This folder no longer exists. It may have been moved or deleted. Refresh and try again.");

    OpRequest document;
    document.type = OpType::NewTextDocument;
    document.sources = {dir.Child(L"notes.md")};
    // The bytes are written as they stand, with nothing added: the file reads back as exactly
    // these three characters.
    document.content = {'#', ' ', 'h'};
    const OpStatus made = Run(document);
    EXPECT_EQ(made.phase, kPhaseFinished);
    EXPECT_EQ(made.title, L"Create notes.md completed");
    EXPECT_EQ(ContentOf(dir.Child(L"notes.md")), "# h");
    // Different content from the first time, so an overwrite would show in the file.
    document.content = {'x'};
    EXPECT_EQ(Run(document).phase, kPhaseFailed);
    EXPECT_EQ(ContentOf(dir.Child(L"notes.md")), "# h") << "an existing document is never written over";
}

TEST_F(ShellOpsTest, ADocumentFromAReadOnlyTemplateIsWritableAndNew) {
    test::TempDir dir;
    const std::wstring templ = dir.Child(L"template.docx");
    ASSERT_TRUE(test::WriteBytes(templ, "T"));
    // The template is old and read-only; the document made from it is neither.
    const common::UniqueFile file(CreateFileW(templ.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // FILETIME lists its low half first. The time lies well before the one taken below, so a write
    // time copied from the template would fail the comparison.
    FILETIME old{0x10000000, 0x01A00000};
    ASSERT_TRUE(SetFileTime(file.Get(), &old, &old, &old));
    ASSERT_TRUE(SetFileAttributesW(templ.c_str(), FILE_ATTRIBUTE_READONLY));
    FILETIME before{};
    GetSystemTimeAsFileTime(&before);

    OpRequest document;
    document.type = OpType::NewTextDocument;
    document.sources = {dir.Child(L"report.docx")};
    // The content field stays empty here; the document's bytes come from this file.
    document.templatePath = templ;
    EXPECT_EQ(Run(document).phase, kPhaseFinished);
    EXPECT_EQ(ContentOf(dir.Child(L"report.docx")), "T");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(dir.Child(L"report.docx").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY, 0u);
    // Equal times pass: the clock can be coarse enough to give the document the same value as the
    // reading taken just before.
    EXPECT_GE(CompareFileTime(&data.ftLastWriteTime, &before), 0);
    // DeleteFileW refuses a read-only file, so the attribute is taken off before the temporary
    // folder is cleared.
    SetFileAttributesW(templ.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ShellOpsTest, ADuplicateCleanupWhoseFilesChangedDeletesNothing) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"kept.bin"), "same bytes"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"copy1.bin"), "same bytes"));
    // Ten bytes like the others, with a different last one, so the size can't tell it apart and
    // the contents have to be compared.
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"copy2.bin"), "same bytez"));
    // Reads size and write time from disk at the moment of the call, as a scan would have noted
    // them. A stamp stays true for as long as the file is left alone.
    auto stamp = [&](const wchar_t* name) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(dir.Child(name).c_str(), GetFileExInfoStandard, &data);
        FileStamp s;
        s.path = dir.Child(name);
        // The high half is widened before the shift; shifting a 32-bit value by 32 would be
        // undefined.
        s.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        s.writeTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
        return s;
    };
    // A group is the file to keep, followed by the copies that may go.
    DuplicateGroup same{stamp(L"kept.bin"), {stamp(L"copy1.bin")}};
    DuplicateGroup differs{stamp(L"kept.bin"), {stamp(L"copy2.bin")}};
    FileStamp touched = stamp(L"copy1.bin");
    // One unit is 100 nanoseconds, so even the smallest difference in write time counts as a
    // change.
    touched.writeTime += 1;
    struct Case {
        const char* name;
        std::vector<DuplicateGroup> groups;
        std::vector<std::wstring> sources;
        bool verified;
    };
    // The sources have to match the copies named by the groups letter for letter: COPY1.bin would
    // open the same file on Windows and is still turned down. Without groups the answer is false,
    // since nothing shows that the source has a twin that stays.
    const Case cases[] = {
        {"identical copy", {same}, {dir.Child(L"copy1.bin")}, true},
        {"one byte differs", {differs}, {dir.Child(L"copy2.bin")}, false},
        {"written since the scan", {DuplicateGroup{stamp(L"kept.bin"), {touched}}}, {dir.Child(L"copy1.bin")}, false},
        {"sources reordered", {same, differs}, {dir.Child(L"copy2.bin"), dir.Child(L"copy1.bin")}, false},
        {"a source more than the groups", {same}, {dir.Child(L"copy1.bin"), dir.Child(L"copy2.bin")}, false},
        {"another letter case", {same}, {dir.Child(L"COPY1.bin")}, false},
        {"no groups", {}, {dir.Child(L"copy1.bin")}, false},
    };
    for (const Case& c : cases) {
        // A new holder for each case, because a holder accepts one check and a reused one would
        // fail regardless of the case.
        HeldFiles held;
        EXPECT_EQ(VerifyDuplicateGroups(held, c.groups, c.sources, nullptr), c.verified) << c.name;
    }
    HeldFiles held;
    ASSERT_TRUE(VerifyDuplicateGroups(held, {same}, {dir.Child(L"copy1.bin")}, nullptr));
    // The kept file is held as well as the copy, which makes two for one group with one copy.
    EXPECT_EQ(held.Count(), 2u);
    EXPECT_FALSE(VerifyDuplicateGroups(held, {same}, {dir.Child(L"copy1.bin")}, nullptr)) << "one check per holder";
    EXPECT_FALSE(VerifyDuplicateGroups(held, {same}, {dir.Child(L"copy1.bin")}, [] { return true; }));

    OpRequest cleanup;
    cleanup.type = OpType::Delete;
    cleanup.duplicate_cleanup = true;
    // The group claims that copy2.bin matches the kept file, which its last byte disproves, so the
    // request ends before anything is deleted.
    cleanup.duplicateGroups = {differs};
    cleanup.sources = {dir.Child(L"copy2.bin")};
    const OpStatus status = Run(cleanup);
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.message, L"Duplicate files changed or could not be verified. Scan again before cleaning up.");
    EXPECT_TRUE(test::FileExists(dir.Child(L"copy2.bin")));
    // This time the group is one that verified above; what is wrong is the type of the request.
    cleanup.type = OpType::PermanentDelete;
    cleanup.duplicateGroups = {same};
    cleanup.sources = {dir.Child(L"copy1.bin")};
    EXPECT_EQ(Run(cleanup).phase, kPhaseFailed) << "only a delete to the Recycle Bin cleans up duplicates";
    EXPECT_TRUE(test::FileExists(dir.Child(L"copy1.bin")));
}

// The type is a plain number, so a request can carry one that no operation has. It still has to
// end as failed with a text, not stay active.
TEST_F(ShellOpsTest, AnUnknownTypeEndsFailed) {
    OpRequest request;
    request.type = 77;
    request.sources = {L"C:\\a"};
    const OpStatus status = Run(request);
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.message, L"The file operation service is not running");
}

// Blanks at the ends go first, then a suffix in parentheses that is this drive's letter, in either
// case, or a share path. Another drive's letter is part of the label and stays. When nothing would
// be left, as for (C:) alone, the text is kept as typed.
TEST(DriveLabel, TheTypedTextLosesOnlyThisDrivesSuffix) {
    struct Case {
        const char* name;
        std::wstring typed;
        wchar_t letter;
        std::wstring label;
    };
    const Case cases[] = {
        {"own letter", L"Data (C:)", L'C', L"Data"},
        {"own letter in lower case", L"  Data (c:)  ", L'C', L"Data"},
        {"another drive's letter stays", L"Data (D:)", L'C', L"Data (D:)"},
        {"a mapped share", L"Projects (\\\\srv\\work)", L'Z', L"Projects"},
        {"plain", L" Backup ", L'E', L"Backup"},
        {"nothing before the suffix", L"(C:)", L'C', L"(C:)"},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanDriveLabel(c.typed, c.letter), c.label) << c.name;
}

TEST(ToLongPathForOpen, GivesTheExtendedFormOfDriveAndSharePaths) {
    struct Case {
        std::wstring path;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\a\\b.txt", L"\\\\?\\C:\\a\\b.txt"},
        {L"\\\\srv\\share\\a", L"\\\\?\\UNC\\srv\\share\\a"},
        {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a"},
        {L"C:a", L"C:a"},
        {L"relative\\a", L"relative\\a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToLongPathForOpen(c.path), c.expected) << std::string(c.path.begin(), c.path.end());
    }
}

}  // namespace
}  // namespace quorl::ops
