/*
 * Checks bringing deleted items back from the Recycle Bin, in two layers. The match tests work on
 * a fixed list of entries and touch no files: a path is reduced to a comparison form and must then
 * pick out exactly one entry. The restore tests use the real bin, recycling files with
 * DeleteWithFileOperation and then passing their former paths to RestoreFromRecycleBin. Its result
 * lists the paths that came back and holds an error if one did not.
 */
#include "ops/platform/recycle_restore.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ops/in_process_delete.h"
#include "ops/recycle_restore_match.h"
#include "tests/ops/delete_test_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

namespace quorl::ops {
namespace {

using test::DeleteTestPathExists;

// What Wine 8 does with the Recycle Bin folder's items, as measured: the folder lists them, but
// their parsing names are bare file names, GetDetailsEx has no original location (E_NOTIMPL), and
// its item menu answers a verb given by name ("undelete") with S_OK and restores nothing; only a
// command given by its number in the menu restores there.
constexpr char kWineHasNoUndelete[] =
    "Wine's Recycle Bin folder neither names its items' places in the bin nor carries out the "
    "\"undelete\" verb (it answers S_OK and restores nothing); Windows restores the item";

// A path may be the item's place in the bin or the place it was deleted from. Entries 1 and 2
// share the former place twice.txt, so that path gives no entry, while the bin path ending in
// $RIJ56KL.txt still selects entry 2.
TEST(RecycleRestoreMatchTest, APathNamesOneEntryByItsPlaceInTheBinOrWhereItCameFrom) {
    const std::vector<RecycleBinEntry> entries = {
        {L"C:\\$Recycle.Bin\\S-1-5-21-1\\$RAB12CD.txt", L"C:\\data\\report.txt"},
        {L"C:\\$Recycle.Bin\\S-1-5-21-1\\$REF34GH.txt", L"C:\\data\\twice.txt"},
        {L"C:\\$Recycle.Bin\\S-1-5-21-1\\$RIJ56KL.txt", L"C:\\data\\twice.txt"},
        {L"D:\\$Recycle.Bin\\S-1-5-21-1\\$RMN78OP", L"D:\\projects\\old"},
    };
    struct Case {
        const char* name;
        const wchar_t* path;
        // The index into entries, or nullopt both when nothing matches and when more than one
        // entry does.
        std::optional<size_t> entry;
    };
    const Case cases[] = {
        {"former place", L"C:\\data\\report.txt", 0},
        {"former place, other case and slashes", L"c:/DATA/Report.TXT", 0},
        {"former place, extended form", L"\\\\?\\C:\\data\\report.txt", 0},
        {"folder with a trailing separator", L"D:\\projects\\old\\", 3},
        {"place in the bin, any case", L"c:\\$recycle.bin\\s-1-5-21-1\\$rab12cd.txt", 0},
        {"one of two versions by its place in the bin", L"C:\\$Recycle.Bin\\S-1-5-21-1\\$RIJ56KL.txt", 2},
        {"two versions of one place", L"C:\\data\\twice.txt", std::nullopt},
        {"never deleted", L"C:\\data\\other.txt", std::nullopt},
        {"empty", L"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FindRestoreEntry(entries, c.path), c.entry) << c.name;
}

TEST(RecycleRestoreMatchTest, ComparisonFormKeepsADriveRoot) {
    // The separator stays after a drive letter, because C: alone means the current folder of that
    // drive and not its root.
    EXPECT_EQ(RestoreComparisonForm(L"c:\\"), L"C:\\");
    // The extended UNC prefix becomes a plain double backslash, letters become upper case, and
    // both trailing separators go.
    EXPECT_EQ(RestoreComparisonForm(L"\\\\?\\UNC\\srv\\share\\a\\\\"), L"\\\\SRV\\SHARE\\A");
}

class RecycleRestoreTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureWineDesktopTrash(); }
    test::DeleteTestApartment apartment_;
};

TEST_F(RecycleRestoreTest, NothingToRestoreOrNothingDeletedFails) {
    // An empty list is an invalid argument, unlike a path that has no entry, which is reported as
    // not found.
    ShellTransferResult result = RestoreFromRecycleBin({}, nullptr, nullptr);
    EXPECT_EQ(result.hr, E_INVALIDARG);

    test::HomeTree home;
    result = RestoreFromRecycleBin({home.Child(L"never deleted.txt")}, nullptr, nullptr);
    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The same message serves a path with no entry and one with several, as neither identifies a
    // single item.
    EXPECT_EQ(result.message, kRestoreEntryAmbiguousText);
    EXPECT_TRUE(result.completed.empty());
    EXPECT_FALSE(result.changed);
}

TEST_F(RecycleRestoreTest, ARecycledFileComesBackWhereItWas) {
    QUORL_SKIP_UNDER_WINE(kWineHasNoUndelete);
    test::HomeTree home;
    const std::wstring file = home.Child(L"come back.txt");
    ASSERT_TRUE(test::WriteBytes(file, "restored"));
    ShellTransferResult deleted = DeleteWithFileOperation({file}, false, nullptr, nullptr, {});
    ASSERT_EQ(deleted.hr, S_OK) << test::Narrow(deleted.message);
    // The file must be gone first; otherwise the read below could pass on the original without a
    // restore having happened.
    ASSERT_FALSE(DeleteTestPathExists(file));

    const ShellTransferResult result = RestoreFromRecycleBin({file}, nullptr, nullptr);
    EXPECT_EQ(result.hr, S_OK) << test::Narrow(result.message);
    // A restored item is listed under the path the caller gave, not under its name in the bin.
    EXPECT_EQ(result.completed, std::vector<std::wstring>{file});
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(file, bytes));
    EXPECT_EQ(bytes, "restored");
}

TEST_F(RecycleRestoreTest, AnItemWhosePlaceIsTakenStaysInTheBin) {
    QUORL_SKIP_UNDER_WINE(kWineHasNoUndelete);
    test::HomeTree home;
    const std::wstring file = home.Child(L"taken.txt");
    const std::wstring other = home.Child(L"other.txt");
    ASSERT_TRUE(test::WriteBytes(file, "old"));
    ASSERT_TRUE(test::WriteBytes(other, "other"));
    ASSERT_EQ(DeleteWithFileOperation({file, other}, false, nullptr, nullptr, {}).hr, S_OK);
    // Written after the delete, so the former place is occupied by the time the restore runs.
    ASSERT_TRUE(test::WriteBytes(file, "new"));

    // One of the two comes back; the one whose place is taken does not replace what is there.
    const ShellTransferResult result = RestoreFromRecycleBin({file, other}, nullptr, nullptr);
    // One of two items came back, which gives the partial code; completed tells the caller which
    // one.
    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_PARTIAL_COPY));
    EXPECT_EQ(result.message, kRestoreFailedText);
    EXPECT_EQ(result.completed, std::vector<std::wstring>{other});
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(file, bytes));
    // The recycled file held "old", so this content proves that the newer file was not
    // overwritten.
    EXPECT_EQ(bytes, "new");
}

}  // namespace
}  // namespace quorl::ops
