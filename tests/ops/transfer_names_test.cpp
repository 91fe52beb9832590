/*
 * Checks the helpers that pick names, judge and show paths, word errors, make folders and hash a
 * file. The naming functions look at what is on disk, so their tests fill a temporary folder and
 * then compare the name returned. The UI language is shared by the tests and outlives each of
 * them; a test that compares worded text sets it first, and the Chinese test sets it back to
 * English.
 */
#include "ops/transfer_names.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "core/ui_language.h"
#include "ops/transfer_utilities.h"
#include "tests/ops/transfer_tree.h"

namespace quorl::ops {
namespace {

TEST(MakeCopyNameTest, NamesTheFirstFreeCopyBesideTheTarget) {
    struct Row {
        const char* name;
        // An entry ending in a backslash is made as a folder, the others as files.
        std::vector<std::wstring> present;
        std::wstring target;
        bool isFolder;
        std::wstring expected;
    };
    // The first free name wins: with report.txt and report - Copy.txt present, the next one is
    // report - Copy (2).txt. There is no (1).
    const Row rows[] = {
        {"nothing there: the target itself", {}, L"report.txt", false, L"report.txt"},
        {"the extension stays last", {L"report.txt"}, L"report.txt", false, L"report - Copy.txt"},
        {"then numbered from 2", {L"report.txt", L"report - Copy.txt"}, L"report.txt", false,
         L"report - Copy (2).txt"},
        {"numbers go on", {L"report.txt", L"report - Copy.txt", L"report - Copy (2).txt"}, L"report.txt", false,
         L"report - Copy (3).txt"},
        {"only the last dot splits", {L"archive.tar.gz"}, L"archive.tar.gz", false, L"archive.tar - Copy.gz"},
        {"a leading dot is no extension", {L".gitignore"}, L".gitignore", false, L".gitignore - Copy"},
        {"a folder is never split", {L"Photos.2024\\"}, L"Photos.2024", true, L"Photos.2024 - Copy"},
        {"a folder numbered", {L"Photos\\", L"Photos - Copy\\"}, L"Photos", true, L"Photos - Copy (2)"},
    };
    ui::SetUiLanguage(L"en-US");
    // Each row gets a fresh folder, or the files of one would count as taken for the next.
    for (const Row& row : rows) {
        test::TransferTree tree;
        for (const std::wstring& item : row.present) {
            if (item.back() == L'\\') {
                tree.Folder(item.substr(0, item.size() - 1));
            } else {
                tree.Write(item, "x");
            }
        }
        EXPECT_EQ(MakeCopyName(tree.Path(row.target), row.isFolder), tree.Path(row.expected)) << row.name;
    }
}

TEST(MakeCopyNameTest, ChineseCopiesTakeTheChineseSuffix) {
    test::TransferTree tree;
    tree.Write(L"report.txt", "x");
    ui::SetUiLanguage(L"zh-CN");
    EXPECT_EQ(MakeCopyName(tree.Path(L"report.txt"), false), tree.Path(L"report - \u526F\u672C.txt"));
    // With the plain copy taken as well, the number follows the suffix and stays before the
    // extension.
    tree.Write(L"report - \u526F\u672C.txt", "x");
    EXPECT_EQ(MakeCopyName(tree.Path(L"report.txt"), false), tree.Path(L"report - \u526F\u672C (2).txt"));
    ui::SetUiLanguage(L"en-US");
}

TEST(MakeSideNameTest, TheTargetTheProcessTheRequestAndThePlanIndex) {
    EXPECT_EQ(MakeSideNameForProcess(L"D:\\out\\a.bin", kCopySidePrefix, 4242, 12, 3),
              L"D:\\out\\a.bin.quorl-copy-4242-12-3");
    EXPECT_EQ(MakeSideNameForProcess(L"D:\\out\\a.bin", kBackupSidePrefix, 4242, 12, 3),
              L"D:\\out\\a.bin.quorl-backup-4242-12-3");

    test::TransferTree tree;
    const std::wstring target = tree.Path(L"a.bin");
    const std::wstring base = target + L".quorl-copy-4242-12-3";
    // A taken side name gets a further number at the end, from 2 on; the parts before it stay, so
    // the process id can still be read from it.
    tree.Write(L"a.bin.quorl-copy-4242-12-3", "taken");
    EXPECT_EQ(MakeSideNameForProcess(target, kCopySidePrefix, 4242, 12, 3), base + L"-2");
    tree.Write(L"a.bin.quorl-copy-4242-12-3-2", "taken");
    EXPECT_EQ(MakeSideNameForProcess(target, kCopySidePrefix, 4242, 12, 3), base + L"-3");
    EXPECT_EQ(MakeSideName(target, kCopySidePrefix, 12, 3),
              target + L".quorl-copy-" + std::to_wstring(GetCurrentProcessId()) + L"-12-3");
}

TEST(IsVolumeRootTest, DrivesServersAndSharesAreRootsFoldersAreNot) {
    struct Row {
        std::wstring path;
        bool root;
    };
    // A share is a root with or without its last backslash, and a folder below it is not; the long
    // path forms follow the same rule. Paths with no drive or server, such as a lone backslash or
    // C without its colon, are not roots.
    const Row rows[] = {
        {L"C:", true},           {L"C:\\", true},          {L"C:/", true},
        {L"C:\\a", false},       {L"\\\\?\\C:", true},     {L"\\\\?\\C:\\", true},
        {L"\\\\?\\C:\\a", false}, {L"\\\\server", true},    {L"\\\\server\\share", true},
        {L"\\\\server\\share\\", true}, {L"\\\\server\\share\\folder", false},
        {L"\\\\?\\UNC\\server\\share", true}, {L"\\\\?\\UNC\\server\\share\\folder", false},
        {L"\\", false},          {L"", false},             {L"C", false},
    };
    // Narrowing character by character is enough for the message, as the paths here are ASCII.
    for (const Row& row : rows) EXPECT_EQ(IsVolumeRoot(row.path), row.root) << std::string(row.path.begin(), row.path.end());
}

TEST(DisplayPathTest, LongPathPrefixesAreDropped) {
    EXPECT_EQ(DisplayPath(L"\\\\?\\UNC\\server\\share\\a"), L"\\\\server\\share\\a");
    EXPECT_EQ(DisplayPath(L"\\\\?\\C:\\a"), L"C:\\a");
    EXPECT_EQ(DisplayPath(L"C:\\a"), L"C:\\a");
}

TEST(SystemErrorTextTest, TheSystemTextWithoutItsLineEndOrAFallback) {
    const std::wstring text = SystemErrorText(ERROR_FILE_NOT_FOUND);
    // The wording depends on the system's language, so only its end is checked.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), L'\n');
    EXPECT_NE(text.back(), L'\r');
    ui::SetUiLanguage(L"en-US");
    EXPECT_EQ(SystemErrorText(0x7FFFFF01), L"File operation failed");
}

TEST(EnsureFolderTest, MakesMissingParentsAndRefusesAFile) {
    test::TransferTree tree;
    std::wstring message;
    EXPECT_TRUE(EnsureFolder(tree.Path(L"a\\b\\c"), message));
    EXPECT_TRUE(tree.IsFolder(L"a\\b\\c"));
    EXPECT_TRUE(EnsureFolder(tree.Path(L"a"), message));
    // An empty path asks for nothing and counts as success.
    EXPECT_TRUE(EnsureFolder(L"", message));
    EXPECT_TRUE(message.empty());
    tree.Write(L"file", "x");
    ui::SetUiLanguage(L"en-US");
    EXPECT_FALSE(EnsureFolder(tree.Path(L"file"), message));
    EXPECT_EQ(message, L"Could not create the destination folder: " + tree.Path(L"file") +
                           L" | The target exists and is not a folder");
}

TEST(VerifyCopySha256Test, DigestsTheWholeFileAndStopsOnCancel) {
    test::TransferTree tree;
    tree.Write(L"abc", "abc");
    std::atomic<bool> cancel{false};
    std::array<uint8_t, 32> digest{};
    std::wstring message;
    int pauses = 0;
    ASSERT_TRUE(VerifyCopySha256(tree.Path(L"abc"), &cancel, [&] { ++pauses; }, digest, message));
    // Written out rather than computed, so a hashing mistake cannot confirm itself.
    const std::array<uint8_t, 32> expected = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                              0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                              0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(digest, expected);
    EXPECT_EQ(pauses, 2) << "once before the read and once before the read that finds the end";

    cancel = true;
    message.clear();
    EXPECT_FALSE(VerifyCopySha256(tree.Path(L"abc"), &cancel, {}, digest, message));
    EXPECT_TRUE(message.empty()) << "a cancel leaves the message alone";

    // Left set, the flag could end the call before the missing file is noticed.
    cancel = false;
    EXPECT_FALSE(VerifyCopySha256(tree.Path(L"missing"), &cancel, {}, digest, message));
    // The bar and the path are looked for by themselves, because the system's wording varies.
    EXPECT_NE(message.find(L" | " + tree.Path(L"missing")), std::wstring::npos);
}

}  // namespace
}  // namespace quorl::ops
