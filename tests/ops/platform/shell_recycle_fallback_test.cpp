/*
 * Checks recycling through the shell's file operation, where success is judged by the bin's item
 * count and not by the item's disappearance alone. A query callback supplies the count before and
 * after the operation, which lets the tests use the real bin, a constant count or a failing query.
 * The changed flag reports separately whether the item was removed.
 */
#include "ops/platform/shell_recycle_fallback.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/ops/delete_test_tree.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

using test::DeleteTestPathExists;

class ShellRecycleFallbackTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureWineDesktopTrash(); }
    // Declared before home_, so it is set up first and torn down after the test folder.
    test::DeleteTestApartment apartment_;
    test::HomeTree home_;
};

TEST_F(ShellRecycleFallbackTest, AnItemThatArrivesInTheBinIsDone) {
    const std::wstring file = home_.Child(L"into the bin.txt");
    ASSERT_TRUE(test::WriteBytes(file, "kept in the bin"));
    bool changed = false;
    EXPECT_EQ(RecycleWithShellFileOperation(file, SystemRecycleBinItemCount(), changed), S_OK);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(DeleteTestPathExists(file));
}

TEST_F(ShellRecycleFallbackTest, AGoneItemWhoseBinCountDidNotRiseFails) {
    // The count stays where it was, as when the shell deleted the item for good instead.
    const std::wstring file = home_.Child(L"not counted.txt");
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    int queries = 0;
    bool changed = false;
    const HRESULT hr = RecycleWithShellFileOperation(file, [&](int64_t& items) {
        ++queries;
        // Both queries answer 7, so the rise is 7 - 7 = 0 although the file is gone.
        items = 7;
        return true;
    }, changed);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x8027003AL));
    EXPECT_EQ(queries, 2);
    // The shell did remove it, which the caller must know even though it is not counted as done.
    EXPECT_TRUE(changed);
    EXPECT_FALSE(DeleteTestPathExists(file));
}

TEST_F(ShellRecycleFallbackTest, ABinThatCannotBeQueriedLeavesTheItemAlone) {
    const std::wstring file = home_.Child(L"untouched.txt");
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    // Starts true so that the check below proves the function itself writes false when it gives up
    // early.
    bool changed = true;
    EXPECT_EQ(RecycleWithShellFileOperation(file, [](int64_t&) { return false; }, changed), kRecycleBinNotFound);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(DeleteTestPathExists(file));
}

TEST_F(ShellRecycleFallbackTest, ANetworkPathIsRefusedBeforeTheBinIsAsked) {
    int queries = 0;
    bool changed = true;
    // The query would succeed if it were called, so a count of zero queries shows that the path
    // alone caused the refusal.
    const HRESULT hr = RecycleWithShellFileOperation(L"\\\\server\\share\\a.txt", [&](int64_t& items) {
        ++queries;
        items = 0;
        return true;
    }, changed);
    EXPECT_EQ(hr, kRecycleBinNotFound);
    EXPECT_EQ(queries, 0);
    EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace quorl::ops
