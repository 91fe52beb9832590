/*
 * Checks how the item count and size of the Recycle Bin are kept and shown in the bin's pane and
 * in the sidebar. An operation changes the stored count at once and remembers the count from
 * before it as a baseline; answers that still carry that old count are refused until a different
 * one arrives. Re-checks fall due at fixed delays after the operation, with the time passed in by
 * the test. The query itself runs as a task that posts an owned payload to a window, so the
 * fixture supplies a message-only window and takes the payload from its queue. The last test
 * follows that whole path with a file that is really recycled.
 */
#include "ui/view_model/window_ops/recycle_occupancy.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "ui/view_model/window_ops/recycle_summary.h"
#include "common/owned_payload.h"
#include "fs/recycle_bin.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace quorl {
namespace {

// The operation codes handed to ApplyRecycleOperation. The table of operations below also passes
// 0, for a copy, which must leave the bin's numbers and re-checks untouched.
constexpr int32_t kRecycle = 2;
constexpr int32_t kPermanentDelete = 3;
constexpr int32_t kRestore = 7;
constexpr int32_t kEmpty = 8;

// Wine's Recycle Bin is the desktop trash in the XDG data folder, which it uses only when that
// folder exists when the process first asks for it; a fresh test home has none, and Wine then
// deletes for good and fails every query of the process.
void EnsureDesktopTrashUnderWine() {
    if (!test::IsRunningUnderWine()) return;
    wchar_t unix_path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"XDG_DATA_HOME", unix_path, MAX_PATH);
    // A length of 0 means the variable is unset or empty, and a length of MAX_PATH or more means
    // the value did not fit, so the buffer cannot be used. A value without a leading slash is not
    // an absolute Unix path and has no place under Z:.
    if (length == 0 || length >= MAX_PATH || unix_path[0] != L'/') return;
    std::wstring folder = L"Z:";
    for (const wchar_t* c = unix_path; *c != L'\0'; ++c) folder.push_back(*c == L'/' ? L'\\' : *c);
    // The call creates missing parent folders as well, so the data folder itself need not exist.
    // The result is not looked at, because a folder that is already there is just as good.
    SHCreateDirectoryExW(nullptr, (folder + L"\\Trash\\files").c_str(), nullptr);
    SHCreateDirectoryExW(nullptr, (folder + L"\\Trash\\info").c_str(), nullptr);
}

// A window state with a message-only window, so that the answers of the query can be received.
class RecycleOccupancyTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureDesktopTrashUnderWine();
        test::UseTestStrings();
        // A message-only window is never shown but has a queue of its own, which is all the posted
        // answers need.
        window_ = CreateWindowExW(0, L"STATIC", L"recycle", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
    }
    void TearDown() override {
        // The pool is stopped while the window still exists, since its tasks post to that handle.
        // The state is a member and outlives this method, so the handle is cleared before the
        // window goes and no stale one stays behind.
        state_.workerPool.Stop();
        state_.hwnd = nullptr;
        DestroyWindow(window_);
    }

    // A layout tab showing the Recycle Bin, as its pane.
    app::Pane& AddRecycleBinPane() { return *test::AddLayoutTab(state_, {L"quorl:recycle"})[0]; }

    // The next WM_APP+57 answer that reaches the window within ten seconds, or null.
    std::unique_ptr<RecycleOccupancy> NextAnswer() {
        // The steady clock keeps the ten seconds right even when the system time is changed during
        // the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            MSG message;
            // The queue is drained completely before waiting, because MsgWaitForMultipleObjects
            // wakes for new input and not for messages an earlier peek has already seen.
            while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
                // The answer is taken here and not dispatched: its lParam carries an owned
                // payload, and the window procedure of a plain STATIC control would not free it.
                if (message.message == AppMessage::RecycleOccupancyReady) {
                    return TakeOwnedPayload<RecycleOccupancy>(message.message, message.lParam);
                }
                DispatchMessageW(&message);
            }
            // Waiting in slices of 100 ms returns to the deadline check even when no message
            // arrives.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
        return nullptr;
    }

    AppState state_;
    HWND window_ = nullptr;
};

TEST_F(RecycleOccupancyTest, RecyclingCountsAtOnceAndIgnoresTheShellUntilItCatchesUp) {
    app::Pane& pane = AddRecycleBinPane();
    state_.recycleOccupancy = {2048, 10, true};
    // Three sources on top of 10 give 13 at once. The size stays at 2048 because the call passes a
    // number of items but no bytes, and the first re-check is due 300 ms after the operation, at
    // 5300.
    ApplyRecycleOperation(state_, kRecycle, 3, 5000);
    EXPECT_EQ(state_.recycleOccupancy.items, 13u);
    EXPECT_EQ(state_.recycleOccupancy.bytes, 2048u);
    EXPECT_EQ(pane.banner_text, L"13 items \u00B7 2.0 KB");
    EXPECT_EQ(pane.banner_title, L"Recycle Bin");
    EXPECT_EQ(state_.shared.recycle_recheck_due, 5300u);

    // The shell still reports the count from before the operation.
    EXPECT_FALSE(ApplyRecycleOccupancy(state_, {2048, 10, true}));
    EXPECT_EQ(state_.recycleOccupancy.items, 13u);
    EXPECT_EQ(pane.banner_text, L"13 items \u00B7 2.0 KB");

    // A count of 13 no longer equals the baseline of 10, so the answer is taken. It brings the
    // real size, 4096 bytes or 4.0 KB, and ends the baseline.
    EXPECT_TRUE(ApplyRecycleOccupancy(state_, {4096, 13, true}));
    EXPECT_EQ(state_.recycleOccupancy.items, 13u);
    EXPECT_EQ(state_.recycleOccupancy.bytes, 4096u);
    EXPECT_FALSE(state_.shared.recycle_baseline_active);
    EXPECT_EQ(pane.banner_text, L"13 items \u00B7 4.0 KB");
    // With the baseline ended, a later answer of 10 (items restored elsewhere) is taken.
    EXPECT_TRUE(ApplyRecycleOccupancy(state_, {2048, 10, true}));
    EXPECT_EQ(state_.recycleOccupancy.items, 10u);
}

TEST_F(RecycleOccupancyTest, TheSummaryGoesOnTheFirstRecycleBinPlaceOfTheSharedSidebar) {
    auto place = [](const wchar_t* path, const wchar_t* detail) {
        app::SidebarRow entry;
        entry.location = path;
        entry.detail = detail;
        return entry;
    };
    // A location that only begins like the Recycle Bin's is another place.
    state_.shared.sidebar.places = {place(L"quorl:recycle:old", L"kept"), place(L"quorl:recycle", L""),
                                    place(L"quorl:recycle", L"second")};
    // 1536 bytes are 1.5 KB of 1024. The text goes to the second place, the first whose location
    // matches exactly; the third matches as well but keeps its own detail.
    EXPECT_TRUE(ApplyRecycleOccupancy(state_, {1536, 4, true}));
    const std::vector<app::SidebarRow>& places = state_.shared.sidebar.places;
    EXPECT_EQ(places[0].detail, L"kept");
    EXPECT_EQ(places[1].detail, L"4 items \u00B7 1.5 KB");
    EXPECT_EQ(places[2].detail, L"second");
    MarkRecycleBinEmpty(state_);
    EXPECT_EQ(places[1].detail, L"0 items \u00B7 0 B");
}

TEST_F(RecycleOccupancyTest, OptimisticCountsOfEachOperation) {
    struct Case {
        const char* name;
        int32_t op;
        size_t sources;
        bool bin_pane;
        RecycleOccupancy before;
        uint64_t items;
        uint64_t bytes;
        const wchar_t* summary;
    };
    // Restoring 5 of 2 must stop at 0 and not wrap the unsigned count, and an empty bin also has
    // no bytes. Restoring 1 of 2 leaves all 700 bytes, since the size of the restored item is not
    // passed in.
    const Case cases[] = {
        {"restoring more than stored", kRestore, 5, false, {700, 2, true}, 0, 0, L"0 items \u00B7 0 B"},
        {"restoring some", kRestore, 1, false, {700, 2, true}, 1, 700, L"1 items \u00B7 700 B"},
        {"emptying", kEmpty, 0, true, {1 << 20, 40, true}, 0, 0, L"0 items \u00B7 0 B"},
        {"recycling into an unknown bin", kRecycle, 2, true, {}, 2, 0, L"2 items \u00B7 0 B"},
        {"deleting from the bin's pane", kPermanentDelete, 2, true, {700, 5, true}, 3, 700, L"3 items \u00B7 700 B"},
        {"deleting elsewhere", kPermanentDelete, 2, false, {700, 5, true}, 5, 700, L"5 items \u00B7 700 B"},
        {"a copy", 0, 2, true, {700, 5, true}, 5, 700, L"5 items \u00B7 700 B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A state of its own for each case, hiding nothing from the next: counts, baseline and
        // re-checks all start fresh.
        AppState state;
        state.hwnd = window_;
        app::Pane* pane = c.bin_pane ? test::AddLayoutTab(state, {L"quorl:recycle"})[0] : nullptr;
        // The second tab is there in every case, so the two permanent deletes differ just in
        // whether a tab shows the bin: with one, 5 - 2 = 3 items remain, without one the count
        // stays 5.
        test::AddLayoutTab(state, {L"C:\\"});
        state.recycleOccupancy = c.before;
        ApplyRecycleOperation(state, c.op, c.sources, 1000);
        // Holds for the unknown bin as well: recycling two items into it counts from zero and
        // makes the numbers valid.
        EXPECT_TRUE(state.recycleOccupancy.valid);
        EXPECT_EQ(state.recycleOccupancy.items, c.items);
        EXPECT_EQ(state.recycleOccupancy.bytes, c.bytes);
        EXPECT_EQ(RecycleSummaryText(state.recycleOccupancy), c.summary);
        // Every bin-related operation asks again, also one that changed no count.
        EXPECT_EQ(state.shared.recycle_rechecks_left, c.op == 0 ? 0 : 3);
        // The copy is left out because it does not refresh the pane, whose banner then has no
        // summary to compare.
        if (pane != nullptr && c.op != 0) {
            EXPECT_EQ(pane->banner_text, c.summary);
        }
        // The window belongs to the fixture and serves the next case too, so this state lets go of
        // it before it is destroyed.
        state.hwnd = nullptr;
    }
}

TEST_F(RecycleOccupancyTest, AFailedFirstQueryLeavesTheSummaryEmpty) {
    app::Pane& pane = AddRecycleBinPane();
    // The numbers in a failed answer mean nothing, so the two fives must not reach the state.
    EXPECT_FALSE(ApplyRecycleOccupancy(state_, {5, 5, false}));
    EXPECT_FALSE(state_.recycleOccupancy.valid);
    // Refreshing the entries with no valid numbers still sets the title, while the text stays
    // empty. An unknown bin is thereby told apart from an empty one, which reads "0 items" further
    // down.
    UpdateRecycleBinEntries(state_);
    EXPECT_EQ(pane.banner_text, L"");
    EXPECT_EQ(pane.banner_title, L"Recycle Bin");
    EXPECT_EQ(RecycleSummaryText(state_.recycleOccupancy), L"");

    // A failure after a success keeps the numbers.
    EXPECT_TRUE(ApplyRecycleOccupancy(state_, {0, 0, true}));
    EXPECT_EQ(pane.banner_text, L"0 items \u00B7 0 B");
    EXPECT_FALSE(ApplyRecycleOccupancy(state_, {}));
    EXPECT_TRUE(state_.recycleOccupancy.valid);
}

TEST_F(RecycleOccupancyTest, ReChecksRun300And1200And2800MsAfterTheOperation) {
    // With nothing scheduled no re-check runs, however late the time.
    EXPECT_FALSE(RefreshRecycleBinIfDue(state_, 100'000));
    // Called directly, without an operation. It sets up the three re-checks and also the baseline,
    // as the last check of this test shows.
    ScheduleRecycleRecheck(state_, 10'000);
    struct Step {
        uint64_t now;
        bool runs;
        int32_t left;
    };
    // Each due time is tried 1 ms early and then exactly: 10'000 plus 300, 1200 and 2800. The
    // delays count from the operation and not from the previous re-check.
    const Step steps[] = {
        {10'299, false, 3}, {10'300, true, 2}, {11'199, false, 2}, {11'200, true, 1},
        {12'799, false, 1}, {12'800, true, 0}, {20'000, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        EXPECT_EQ(RefreshRecycleBinIfDue(state_, step.now), step.runs);
        EXPECT_EQ(state_.shared.recycle_rechecks_left, step.left);
    }
    EXPECT_EQ(state_.shared.recycle_recheck_due, 0u);
    // The baseline outlives the re-checks.
    EXPECT_TRUE(state_.shared.recycle_baseline_active);
}

TEST_F(RecycleOccupancyTest, ANewOperationRenewsTheReChecksButKeepsTheDueTime) {
    state_.recycleOccupancy = {0, 4, true};
    ApplyRecycleOperation(state_, kRecycle, 1, 1000);
    // Running the first re-check moves the due time to the second, 1000 + 1200 = 2200.
    ASSERT_TRUE(RefreshRecycleBinIfDue(state_, 1300));
    EXPECT_EQ(state_.shared.recycle_recheck_due, 2200u);
    ApplyRecycleOperation(state_, kRecycle, 1, 1500);
    EXPECT_EQ(state_.shared.recycle_rechecks_left, 3);
    // The second operation would by itself ask for 1500 + 300 = 1800, but a due time that is
    // already set is kept. The count of re-checks does go back to three.
    EXPECT_EQ(state_.shared.recycle_recheck_due, 2200u);
    // The baseline moves to the count shown just before the latest operation: 4 + 1 = 5, while the
    // optimistic count goes on to 6.
    EXPECT_EQ(state_.shared.recycle_baseline_items, 5u);
    EXPECT_EQ(state_.recycleOccupancy.items, 6u);
}

TEST_F(RecycleOccupancyTest, TheTaskPostsItsAnswerAndFreesItWithoutAWindow) {
    // Run directly on the test's thread, so the answer is already posted when NextAnswer starts to
    // look for it.
    RecycleOccupancyTask(window_);
    const std::unique_ptr<RecycleOccupancy> answer = NextAnswer();
    ASSERT_NE(answer, nullptr);
    fs::RecycleBinTotals totals;
    const bool answered = fs::QueryRecycleBinTotals(totals);
    // Just the validity is compared with a direct query, as the bin's content may change between
    // the two.
    EXPECT_EQ(answer->valid, answered);
    // A window that is gone: the post fails and the task keeps nothing.
    RecycleOccupancyTask(nullptr);
}

// SHQueryRecycleBinW and recycling through SHFileOperationW work under Wine as on Windows (there
// the bin is the desktop trash), so this runs on both.
TEST_F(RecycleOccupancyTest, ARecycledFileRaisesTheCountEndToEnd) {
    // The answer comes as a window message, not as a work result, so the pool's result callback
    // has nothing to do.
    state_.workerPool.Start([](app::WorkResult) {});
    test::TempDir dir;
    const std::wstring file = dir.Child(L"recycle me.txt");
    ASSERT_TRUE(test::WriteBytes(file, "to the bin"));
    fs::RecycleBinTotals before;
    fs::QueryRecycleBinTotals(before);

    std::wstring from = file;
    // SHFileOperationW reads a list of paths that ends with an empty one, so the string needs a
    // second null after the terminator that c_str supplies.
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // FOF_ALLOWUNDO is what sends the file to the bin instead of deleting it. The other flags
    // suppress prompts, progress and error boxes, which would block an unattended run.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ASSERT_EQ(SHFileOperationW(&operation), 0);
    ASSERT_FALSE(test::FileExists(file));

    app::Pane& pane = AddRecycleBinPane();
    RequestRecycleOccupancy(state_);
    const std::unique_ptr<RecycleOccupancy> answer = NextAnswer();
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(answer->valid);
    EXPECT_TRUE(ApplyRecycleOccupancy(state_, *answer));
    // At least one more, not exactly one, because the bin is shared with everything else the user
    // runs.
    EXPECT_GE(state_.recycleOccupancy.items, static_cast<uint64_t>(before.items) + 1);
    EXPECT_EQ(pane.banner_text, RecycleSummaryText(*answer));
    EXPECT_FALSE(pane.banner_text.empty());
}

}  // namespace
}  // namespace quorl
