/*
 * Runs DeleteWithFileOperation and compares its result fields with the items reported to the
 * progress callback and with what is left on disk. The second argument picks the road: true
 * deletes for good, false goes to the Recycle Bin. A test that cancels shares an atomic flag with
 * the call and raises it either beforehand or from inside the callback, so the moment of the
 * cancel is fixed by the items reported and not by timing.
 */
#include "ops/in_process_delete.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "ops/platform/shell_recycle_fallback.h"
#include "tests/ops/delete_test_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::ops {
namespace {

using test::DeleteTestPathExists;

// root\a.txt, root\sub\b.txt (read-only), root\sub\deeper\c.txt, root\sub\empty\.
struct NestedTree {
    // CreateDirectoryW makes only the last folder of a path, so each parent comes before its
    // children. The read-only mark goes on last, because a file that carries it can no longer be
    // opened for writing.
    explicit NestedTree(const std::wstring& base) : root(base + L"\\root") {
        CreateDirectoryW(root.c_str(), nullptr);
        CreateDirectoryW((root + L"\\sub").c_str(), nullptr);
        CreateDirectoryW((root + L"\\sub\\deeper").c_str(), nullptr);
        CreateDirectoryW((root + L"\\sub\\empty").c_str(), nullptr);
        test::WriteBytes(root + L"\\a.txt", "alpha");
        test::WriteBytes(root + L"\\sub\\b.txt", "bravo");
        test::WriteBytes(root + L"\\sub\\deeper\\c.txt", "charlie");
        SetFileAttributesW((root + L"\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    std::wstring root;
};

// The reported items in order, with the percent of each report.
struct ProgressLog {
    std::vector<std::wstring> items;
    // The callback holds a pointer to this log, so the log must outlive the delete call and stay
    // in place while it runs. It stores the path and ignores the float.
    DeleteProgress Callback() {
        return [this](const std::wstring& item, float) { items.push_back(item); };
    }
    // Gives the position of the first report of a path, compared without regard to case. A path
    // that was not reported gives items.size(), so a result below items.size() is the test for
    // presence.
    size_t IndexOf(const std::wstring& path) const {
        const auto found = std::find_if(items.begin(), items.end(), [&](const std::wstring& item) {
            return CompareStringOrdinal(item.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL;
        });
        return static_cast<size_t>(found - items.begin());
    }
};

class InProcessDeleteTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureWineDesktopTrash(); }
    test::DeleteTestApartment apartment_;
};

TEST_F(InProcessDeleteTest, PermanentDeleteRemovesANestedTreeWithAReadOnlyFileReportingEachItem) {
    test::TempDir dir;
    NestedTree tree(dir.Path());
    ProgressLog log;
    const ShellTransferResult result = DeleteWithFileOperation({tree.root}, true, nullptr, nullptr, log.Callback());

    EXPECT_EQ(result.hr, S_OK) << test::Narrow(result.message);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(result.thirdFlag);
    // Only the path that was passed in counts as completed; the items below it appear in the log
    // alone.
    EXPECT_EQ(result.completed, std::vector<std::wstring>{tree.root});
    EXPECT_TRUE(result.destinations.empty());
    EXPECT_TRUE(result.message.empty());
    EXPECT_FALSE(DeleteTestPathExists(tree.root));
    EXPECT_TRUE(DeleteTestPathExists(dir.Path()));

    // Every item is reported, and a folder only after what it held.
    for (const wchar_t* item : {L"\\a.txt", L"\\sub\\b.txt", L"\\sub\\deeper\\c.txt", L"\\sub\\deeper", L"\\sub\\empty",
                                L"\\sub", L""}) {
        EXPECT_LT(log.IndexOf(tree.root + item), log.items.size()) << test::Narrow(item);
    }
    // These comparisons lean on the presence checks above: a folder missing from the log would get
    // the index items.size() and so would pass as coming last.
    EXPECT_LT(log.IndexOf(tree.root + L"\\sub\\deeper\\c.txt"), log.IndexOf(tree.root + L"\\sub\\deeper"));
    EXPECT_LT(log.IndexOf(tree.root + L"\\sub\\b.txt"), log.IndexOf(tree.root + L"\\sub"));
    EXPECT_LT(log.IndexOf(tree.root + L"\\sub"), log.IndexOf(tree.root));
}

TEST_F(InProcessDeleteTest, CancelBetweenItemsOfATreeStopsAndLeavesTheRest) {
    test::TempDir dir;
    NestedTree tree(dir.Path());
    std::atomic<bool> cancel{false};
    size_t reports = 0;
    // The flag goes up while the second item is being deleted, as a click on Cancel would.
    const ShellTransferResult result =
        DeleteWithFileOperation({tree.root}, true, nullptr, &cancel, [&](const std::wstring&, float) {
            // Counts before it compares, so the flag goes up once, on the second report. The tree
            // has seven items with its root, so there is still work left to stop.
            if (++reports == 2) cancel = true;
        });

    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_TRUE(result.cancelled);
    // The root is the only path passed in and it still exists, so nothing is completed, even if
    // items inside it are gone.
    EXPECT_TRUE(result.completed.empty());
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(DeleteTestPathExists(tree.root));
    EXPECT_GE(reports, 2u);
}

TEST_F(InProcessDeleteTest, CancelBetweenPathsKeepsTheFirstDeletedAndTheRestUntouched) {
    test::TempDir dir;
    const std::wstring first = dir.Child(L"first.txt");
    const std::wstring second = dir.Child(L"second.txt");
    const std::wstring third = dir.Child(L"third.txt");
    for (const std::wstring& path : {first, second, third}) ASSERT_TRUE(test::WriteBytes(path, "x"));
    std::atomic<bool> cancel{false};
    const ShellTransferResult result =
        DeleteWithFileOperation({first, second, third}, true, nullptr, &cancel, [&](const std::wstring& item, float) {
            // Raised on the report for the first file, which must still end up deleted: the cancel
            // takes effect before the second path, not in the middle of the first.
            if (CompareStringOrdinal(item.c_str(), -1, first.c_str(), -1, TRUE) == CSTR_EQUAL) cancel = true;
        });

    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.completed, std::vector<std::wstring>{first});
    EXPECT_FALSE(DeleteTestPathExists(first));
    EXPECT_TRUE(DeleteTestPathExists(second));
    EXPECT_TRUE(DeleteTestPathExists(third));
}

TEST_F(InProcessDeleteTest, AFlagRaisedBeforehandDeletesNothing) {
    test::TempDir dir;
    const std::wstring file = dir.Child(L"kept.txt");
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    std::atomic<bool> cancel{true};
    // The same file serves both roads, so the permanent round must leave it in place for the
    // Recycle Bin round.
    for (const bool permanent : {true, false}) {
        const ShellTransferResult result = DeleteWithFileOperation({file}, permanent, nullptr, &cancel, {});
        EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED)) << permanent;
        EXPECT_TRUE(result.cancelled) << permanent;
        EXPECT_FALSE(result.changed) << permanent;
        EXPECT_TRUE(DeleteTestPathExists(file)) << permanent;
    }
}

TEST_F(InProcessDeleteTest, AMissingPathFailsWithTheSystemTextAndStopsThere) {
    test::TempDir dir;
    const std::wstring missing = dir.Child(L"missing.txt");
    const std::wstring after = dir.Child(L"after.txt");
    ASSERT_TRUE(test::WriteBytes(after, "x"));
    // The missing path comes first and a good one follows, so a delete that carried on past the
    // failure would show in after.txt being gone.
    const ShellTransferResult result = DeleteWithFileOperation({missing, after}, true, nullptr, nullptr, {});

    EXPECT_TRUE(FAILED(result.hr));
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.completed.empty());
    EXPECT_FALSE(result.message.empty());
    EXPECT_TRUE(DeleteTestPathExists(after));
}

TEST_F(InProcessDeleteTest, RecycleBinDeleteRefusesNetworkPathsWithItsText) {
    // Both spellings of a network path must get the same refusal; the second starts with the
    // long-path prefix, so its server name is not directly behind the first two backslashes.
    for (const wchar_t* path : {L"\\\\server\\share\\file.txt", L"\\\\?\\UNC\\server\\share\\file.txt"}) {
        const ShellTransferResult result = DeleteWithFileOperation({path}, false, nullptr, nullptr, {});
        EXPECT_EQ(result.hr, kRecycleBinNotFound) << test::Narrow(path);
        EXPECT_EQ(result.message, L"This location cannot be safely sent to the Recycle Bin. The item was not deleted.");
        EXPECT_FALSE(result.changed);
        EXPECT_TRUE(result.completed.empty());
    }
}

TEST_F(InProcessDeleteTest, RecycleBinDeleteOfARealTreeRaisesTheBinCount) {
    test::HomeTree home;
    const std::wstring file = home.Child(L"recycled.txt");
    const std::wstring folder = home.Child(L"recycled folder");
    ASSERT_TRUE(test::WriteBytes(file, "recycle me"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(folder + L"\\inside.txt", "and me"));
    int64_t before = 0;
    ASSERT_TRUE(SystemRecycleBinItemCount()(before));
    ProgressLog log;

    const ShellTransferResult result = DeleteWithFileOperation({file, folder}, false, nullptr, nullptr, log.Callback());

    EXPECT_EQ(result.hr, S_OK) << test::Narrow(result.message);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.completed, (std::vector<std::wstring>{file, folder}));
    EXPECT_FALSE(DeleteTestPathExists(file));
    EXPECT_FALSE(DeleteTestPathExists(folder));
    EXPECT_LT(log.IndexOf(file), log.items.size());
    EXPECT_LT(log.IndexOf(folder), log.items.size());
    int64_t after = 0;
    ASSERT_TRUE(SystemRecycleBinItemCount()(after));
    // Two paths were recycled, and the folder has to count only once, whatever it holds: from 5
    // the count must reach at least 7. More is accepted, since other programs can use the bin too.
    EXPECT_GE(after, before + 2);
}

}  // namespace
}  // namespace quorl::ops
