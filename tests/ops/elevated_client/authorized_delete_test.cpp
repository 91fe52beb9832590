// Deletes queued on the operations manager run item by item: here while the user's rights reach
// the item, through the stand-in helper when they do not, with the permission question when the
// helper cannot be had; the first item that finally fails stops the rest. The stand-in reports
// every item of a delete as deleted without touching it, unless the item's name scripts otherwise.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "ops/ops_manager.h"
#include "tests/ops/elevated_client/authorized_run_driver.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

using test_support::AuthorizedRunDriver;
using test_support::MakeRequest;
using test_support::PermissionAnswer;

// The tests delete real files in two folders: what lies in "open" is deleted directly, what lies
// in "locked" needs the helper. The driver runs the request and keeps the permission questions,
// launches, statuses and records for the checks.
class AuthorizedDeleteTest : public testing::Test {
protected:
    // The write is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::wstring Make(const wchar_t* child) {
        const std::wstring path = driver_.Path(child);
        EXPECT_TRUE(test::WriteBytes(path, "x"));
        return path;
    }

    // The answers are used up in order, one for each permission question.
    OperationResult Delete(std::vector<std::wstring> items, std::vector<PermissionAnswer> answers = {}) {
        return driver_.Run(MakeRequest(OpType::PermanentDelete, std::move(items)), {}, std::move(answers));
    }

    // The deleted paths the runs recorded for undo and refresh (records without the done flag).
    std::vector<std::wstring> Deleted() {
        std::vector<std::wstring> paths;
        for (const AffectedPathRecord& record : driver_.Records()) {
            // Records with the done flag are left out, and the rest are joined in the order
            // recorded, so the result also shows the order of the deletes.
            if (!record.done) paths.insert(paths.end(), record.sources.begin(), record.sources.end());
        }
        return paths;
    }

    AuthorizedRunDriver driver_{{L"open", L"locked"}};
};

TEST_F(AuthorizedDeleteTest, AnItemInUseStopsTheDeleteAfterTheItemsBeforeIt) {
    const std::wstring first = Make(L"open\\first.txt");
    const std::wstring busy = Make(L"open\\busy.txt");
    const std::wstring third = Make(L"open\\third.txt");
    // The handle shares reading but not deletion, so deleting the file fails as a sharing
    // violation for as long as the holder lives.
    const common::UniqueFile holder(
        ::CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    const OperationResult result = Delete({first, busy, third});
    EXPECT_FALSE(result.finished);
    EXPECT_FALSE(test::FileExists(first));
    EXPECT_TRUE(test::FileExists(busy));
    EXPECT_TRUE(test::FileExists(third)) << "the items after the failure are not touched";
    EXPECT_EQ(Deleted(), std::vector<std::wstring>{first});
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.title, L"The item is in use by another program. Close it and try again.");
    EXPECT_EQ(status.message, status.title);
    // Only the first item counts as done; the busy one is not included although it was attempted.
    EXPECT_EQ(status.itemsDone, 1u);
    EXPECT_TRUE(driver_.permissions.empty()) << "an item in use is no question of rights";
    EXPECT_EQ(driver_.Launches(), 0);
}

TEST_F(AuthorizedDeleteTest, AnItemTheUserMayNotDeleteGoesToTheHelper) {
    const std::wstring here = Make(L"open\\here.txt");
    const std::wstring there = Make(L"locked\\there.txt");
    const OperationResult result = Delete({here, there});
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(test::FileExists(here)) << "deleted here";
    // That the file is still there proves that the delete went through the helper and was not done
    // here.
    EXPECT_TRUE(test::FileExists(there)) << "the stand-in only reports its delete";
    EXPECT_EQ(driver_.Launches(), 1);
    EXPECT_EQ(Deleted(), (std::vector<std::wstring>{here, there}));
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.title, L"Deletion completed");
    EXPECT_EQ(status.percent, 100.0f);
    EXPECT_FALSE(status.cancellable) << "deletes do not pause";
    bool sawRequesting = false;
    bool sawDeleting = false;
    for (const OpStatus& seen : driver_.Statuses()) {
        sawRequesting = sawRequesting || (seen.authorizationState == 1 &&
                                          seen.title == L"Requesting administrator permission…" && seen.currentItem == there);
        // "Deleting…" counts only after the request was seen, because the first item may already
        // have shown that title while it was deleted without the helper.
        sawDeleting = sawDeleting || (sawRequesting && seen.authorizationState == 0 && seen.title == L"Deleting…");
    }
    EXPECT_TRUE(sawRequesting) << "the Windows prompt's time shows as requesting";
    EXPECT_TRUE(sawDeleting) << "and the helper's start ends it";
}

// A skip is an answer and not a failure, so the run ends as finished even though nothing was
// deleted, and no path is recorded.
TEST_F(AuthorizedDeleteTest, SkippingTheOnlyItemEndsAsFinishedWithTheSkipCounted) {
    driver_.DeclineLaunches(1);
    const std::wstring item = Make(L"locked\\only.txt");
    const OperationResult result = Delete({item}, {PermissionAnswer::kSkip});
    ASSERT_EQ(driver_.permissions.size(), 1u);
    EXPECT_EQ(driver_.permissions[0].message, L"Administrator permission was not granted. Retry or skip this item.");
    EXPECT_EQ(driver_.permissions[0].item, item);
    EXPECT_TRUE(result.finished);
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.title, L"Deletion finished; skipped 1");
    EXPECT_TRUE(Deleted().empty());
}

// The launch for a is declined and a is skipped. For b the question comes first, repeating a's
// message, since another prompt would probably meet the same refusal. The retry at b makes the
// second launch, which succeeds, and c then uses the helper without a question.
TEST_F(AuthorizedDeleteTest, AfterASkipTheNextElevatedItemIsAskedAboutFirstUntilARetry) {
    driver_.DeclineLaunches(1);
    const std::wstring a = Make(L"locked\\a.txt");
    const std::wstring b = Make(L"locked\\b.txt");
    const std::wstring c = Make(L"locked\\c.txt");
    const OperationResult result = Delete({a, b, c}, {PermissionAnswer::kSkip, PermissionAnswer::kRetry});
    ASSERT_EQ(driver_.permissions.size(), 2u) << "c is not asked about after the retry at b";
    EXPECT_EQ(driver_.permissions[0].item, a);
    EXPECT_EQ(driver_.permissions[1].item, b);
    EXPECT_EQ(driver_.permissions[1].message, driver_.permissions[0].message) << "b is asked with a's failure";
    // Had b been attempted first, its launch would have succeeded, as only one is declined, and
    // there would have been no second question.
    EXPECT_EQ(driver_.Launches(), 2) << "b was asked about before its attempt";
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(Deleted(), (std::vector<std::wstring>{b, c}));
    EXPECT_EQ(driver_.manager.GetStatus().title, L"Deletion finished; skipped 1");
}

TEST_F(AuthorizedDeleteTest, TheHelpersRefusalIsAskedAboutAndACancelThereEndsEverything) {
    const std::wstring refused = Make(L"locked\\refused");
    const std::wstring after = Make(L"open\\after.txt");
    const OperationResult result = Delete({refused, after}, {PermissionAnswer::kCancel});
    ASSERT_EQ(driver_.permissions.size(), 1u);
    EXPECT_EQ(driver_.permissions[0].message,
              L"Access denied. The item may be protected, its permissions may not allow deletion, or another program "
              L"may be using it.");
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(test::FileExists(after)) << "the remaining items are untouched";
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.title, L"Canceled");
    EXPECT_EQ(status.message, L"Canceled");
    // A cancel is the user's decision, so there is no point in looking for a program that holds
    // the item.
    EXPECT_TRUE(status.lockHolderText.empty()) << "no lock report for a cancel";
    EXPECT_TRUE(Deleted().empty());
}

TEST_F(AuthorizedDeleteTest, AnItemsOwnProgressCountsAsAFractionOfAnItem) {
    const std::vector<std::wstring> items = {Make(L"open\\one.txt"), Make(L"locked\\half"), Make(L"open\\three.txt"),
                                             Make(L"open\\four.txt")};
    const OperationResult result = Delete(items);
    EXPECT_TRUE(result.finished);
    bool sawFraction = false;
    for (const OpStatus& status : driver_.Statuses()) {
        // One finished item plus half of the second, out of four, is 1.5 / 4 = 37.5 %. A float
        // holds 37.5 exactly, so the comparison with == is reliable. The value is only passed
        // through, which is why the recorded statuses are searched and not the final one.
        sawFraction = sawFraction || (status.percent == 37.5f && status.itemsDone == 1 && status.currentItem == items[1]);
    }
    EXPECT_TRUE(sawFraction) << "4 items, 1 deleted, the second at 50 %";
}

}  // namespace
}  // namespace quorl::ops
