/*
 * Checks the deletion walk that removes a file or a folder tree without the shell, against real
 * files in a fresh temporary folder per run. MakeWalkTree builds the nested tree that several
 * tests hand to DeleteTreeWithoutShell. The callback passed in observes each item just before its
 * deletion, and the cancel flag is read between items. ShellTransferResult then carries the
 * outcome back: hr holds the error or S_OK, and changed tells whether something was removed before
 * the walk ended.
 */
#include "ops/platform/permanent_delete_walk.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ops/delete_test_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

namespace quorl::ops {
namespace {

using test::DeleteTestPathExists;

// top\x\y\z.txt, top\x\w.txt (read-only), top\v.txt (read-only), and the read-only folder top\ro.
std::wstring MakeWalkTree(const std::wstring& base) {
    // Returns the path of top; base must already exist. Parents are made before children because
    // CreateDirectoryW creates only one level. The tree has seven items: four folders (top, x, y,
    // ro) and three files.
    const std::wstring top = base + L"\\top";
    CreateDirectoryW(top.c_str(), nullptr);
    CreateDirectoryW((top + L"\\x").c_str(), nullptr);
    CreateDirectoryW((top + L"\\x\\y").c_str(), nullptr);
    CreateDirectoryW((top + L"\\ro").c_str(), nullptr);
    test::WriteBytes(top + L"\\x\\y\\z.txt", "z");
    test::WriteBytes(top + L"\\x\\w.txt", "w");
    test::WriteBytes(top + L"\\v.txt", "v");
    // The attributes are set last, since a file that is already read-only could not be opened for
    // writing its bytes.
    SetFileAttributesW((top + L"\\x\\w.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((top + L"\\v.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((top + L"\\ro").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    return top;
}

// Each reported item must still be there when it is reported: a folder comes after its contents.
struct WalkReports {
    std::vector<std::wstring> items;
    // Starts true and is only ever lowered, so a single bad report is still visible after the
    // walk. The callback also lowers it for a percent other than -1.
    bool all_present = true;
};

TEST(PermanentDeleteWalkTest, DeletesTheTreePostOrderClearingReadOnly) {
    test::TempDir dir;
    const std::wstring top = MakeWalkTree(dir.Path());
    WalkReports reports;
    ShellTransferResult result;
    const bool deleted = DeleteTreeWithoutShell(top, nullptr, [&](const std::wstring& item, float percent) {
        reports.items.push_back(item);
        // Existence has to be tested inside the callback: once the call returns, the whole tree is
        // gone and the order can no longer be seen.
        if (!DeleteTestPathExists(item) || percent != -1.0f) reports.all_present = false;
    }, result);

    EXPECT_TRUE(deleted);
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(DeleteTestPathExists(top));
    EXPECT_TRUE(reports.all_present);
    // Seven items, each reported once in plain form, the top folder last.
    ASSERT_EQ(reports.items.size(), 7u);
    EXPECT_EQ(reports.items.back(), top);
    // rfind with start 0 matches only at the beginning, so this fails just for a path that carries
    // the extended-length prefix.
    for (const std::wstring& item : reports.items) EXPECT_NE(item.rfind(L"\\\\?\\", 0), 0u) << test::Narrow(item);
}

// A file as the root goes through the same entry point as a folder. The read-only attribute must
// be cleared first, as Windows refuses to delete such a file. The empty callback shows that
// reporting is optional.
TEST(PermanentDeleteWalkTest, DeletesASingleReadOnlyFile) {
    test::TempDir dir;
    const std::wstring file = dir.Child(L"locked.txt");
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    ShellTransferResult result;
    EXPECT_TRUE(DeleteTreeWithoutShell(file, nullptr, {}, result));
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_FALSE(DeleteTestPathExists(file));
}

TEST(PermanentDeleteWalkTest, ACancelRaisedDuringOneItemStopsBeforeTheNext) {
    // Each round needs a new tree because the previous one is partly deleted. With seven items and
    // top last, stopping after one, two or three leaves top in place.
    for (size_t cancel_at = 1; cancel_at <= 3; ++cancel_at) {
        test::TempDir dir;
        const std::wstring top = MakeWalkTree(dir.Path());
        std::atomic<bool> cancel{false};
        std::vector<std::wstring> reported;
        ShellTransferResult result;
        const bool deleted = DeleteTreeWithoutShell(top, &cancel, [&](const std::wstring& item, float) {
            reported.push_back(item);
            // The flag goes up while the item is being reported, before its deletion. With
            // cancel_at 2, the second item is still deleted and no third report comes, so changed
            // is true even when cancel_at is 1.
            if (reported.size() == cancel_at) cancel = true;
        }, result);

        EXPECT_FALSE(deleted) << cancel_at;
        EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED)) << cancel_at;
        EXPECT_TRUE(result.changed) << cancel_at;
        // The item being reported when the flag went up is deleted; nothing after it is touched.
        ASSERT_EQ(reported.size(), cancel_at);
        for (const std::wstring& item : reported) EXPECT_FALSE(DeleteTestPathExists(item)) << test::Narrow(item);
        EXPECT_TRUE(DeleteTestPathExists(top)) << cancel_at;
    }
}

TEST(PermanentDeleteWalkTest, AMissingPathFailsWithItsErrorAndChangesNothing) {
    test::TempDir dir;
    ShellTransferResult result;
    EXPECT_FALSE(DeleteTreeWithoutShell(dir.Child(L"nothing here"), nullptr, {}, result));
    // The parent folder exists, so Windows gives the file-not-found code and not the
    // path-not-found one.
    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(result.changed);
}

TEST(PermanentDeleteWalkTest, AnItemThatCannotBeDeletedEndsTheWalkWithItsError) {
    test::TempDir dir;
    const std::wstring top = dir.Child(L"held");
    ASSERT_TRUE(CreateDirectoryW(top.c_str(), nullptr));
    const std::wstring file = top + L"\\open.txt";
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    // Open without delete sharing, so the delete is refused.
    common::UniqueFile held(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // The handle has to stay open across the delete call. Being declared after dir, it is closed
    // before dir goes out of scope.
    ASSERT_TRUE(held);
    ShellTransferResult result;
    EXPECT_FALSE(DeleteTreeWithoutShell(top, nullptr, {}, result));
    EXPECT_TRUE(FAILED(result.hr));
    EXPECT_TRUE(DeleteTestPathExists(file));
    // The folder stays as well, since a folder that still has contents cannot be removed.
    EXPECT_TRUE(DeleteTestPathExists(top));
}

TEST(PermanentDeleteWalkTest, AJunctionIsDeletedAsItselfAndItsTargetKept) {
    QUORL_SKIP_UNDER_WINE("Wine cannot make junctions (FSCTL_SET_REPARSE_POINT fails with 50); on Windows the walk "
                          "removes the junction and leaves what it points to");
    test::TempDir dir;
    const std::wstring elsewhere = dir.Child(L"elsewhere");
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(elsewhere + L"\\secret.txt", "keep"));
    const std::wstring top = MakeWalkTree(dir.Path());
    const std::wstring link = top + L"\\x\\link";
    // Only the first junction may skip the test. Once it succeeds, the file system is known to
    // support them, so a failure for the second is a real one.
    if (!test::MakeJunction(link, elsewhere)) GTEST_SKIP() << "this file system cannot make a junction";
    const std::wstring top_link = dir.Child(L"top link");
    ASSERT_TRUE(test::MakeJunction(top_link, elsewhere));

    ShellTransferResult result;
    EXPECT_TRUE(DeleteTreeWithoutShell(top, nullptr, {}, result));
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_FALSE(DeleteTestPathExists(top));
    // A walk that followed the link inside top\x would have deleted this file, so its survival
    // shows that only the link was removed.
    EXPECT_TRUE(DeleteTestPathExists(elsewhere + L"\\secret.txt"));

    // A junction given as the item itself goes the same way.
    EXPECT_TRUE(DeleteTreeWithoutShell(top_link, nullptr, {}, result));
    EXPECT_FALSE(DeleteTestPathExists(top_link));
    EXPECT_TRUE(DeleteTestPathExists(elsewhere + L"\\secret.txt"));
}

}  // namespace
}  // namespace quorl::ops
