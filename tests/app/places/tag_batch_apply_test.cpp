// The primary's side of tag batches on a window state of its own: the answer to a batch as it
// arrives, the groups applied at a tick with their toasts, and the end of a tag-only run.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/places/tag_batch.h"
#include "app/places/tag_command_line.h"
#include "app/places/window_ops/tag_batches.h"
#include "app/window/app_state.h"
#include "app/window/instance_endpoint.h"
#include "tests/app/pane_test_support.h"
#include "tests/ui/view_model/string_table_checks.h"

namespace quorl {
namespace {

// Each test gets a fresh AppState with two tags, Urgent and Work. The pending batches, remembered
// ids and exit deadline sit in the run state that GetShellTagRunState() hands out, outside
// AppState, so both SetUp and TearDown reset it. Tests queue batches, then drive the work by
// calling ApplyQueuedTagBatches or TickShellTags with a time of their own choosing, so no test
// waits on a real clock.
class TagBatchApplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        app::GetShellTagRunState() = {};
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        state_->settings.save_blocked = true;
        // Both switches are set before the CreateTag calls, so they already hold when the tag list
        // first changes.
        state_->places.persist_enabled = false;
        urgent_ = state_->places.CreateTag(L"Urgent", 0xFF0000);
        work_ = state_->places.CreateTag(L"Work", 0x00FF00);
        // A fatal failure in SetUp keeps the test body from running. An empty key would otherwise
        // show up later as a refused batch, because the store takes no batch with an empty tag.
        ASSERT_FALSE(urgent_.empty());
        ASSERT_FALSE(work_.empty());
    }

    void TearDown() override {
        // The tests that reach an exit deadline have their window destroyed by the tick, so the
        // handle may already be dead here.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        app::GetShellTagRunState() = {};
    }

    // A hidden plain window stands in for the main window.
    void UseHiddenWindow() {
        // STATIC is a system class and needs no registration. WS_VISIBLE is left out on purpose: a
        // tag-only run that finds its window shown turns into an ordinary one.
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
        ASSERT_NE(window_, nullptr);
        state_->hwnd = window_;
    }

    // PathTags lists positions, not keys, so the key is first turned into its current position.
    bool Tagged(const std::wstring& path, const std::wstring& id) const {
        const int32_t index = state_->places.TagIndex(id);
        for (const int32_t tag : state_->places.PathTags(path)) {
            if (tag == index) return true;
        }
        return false;
    }

    // The last argument, false, queues the batch without starting a tag-only run; the tests of
    // such runs call QueueTagBatch themselves with true. With the default empty id a batch is not
    // checked for repeats, so equal calls queue twice.
    void Queue(const std::wstring& tag, const std::wstring& path, int32_t remove = 0, const std::wstring& id = L"") {
        app::QueueTagBatch(*state_, {tag, path, remove, id}, false);
    }

    std::unique_ptr<AppState> state_;
    std::wstring urgent_;
    std::wstring work_;
    HWND window_ = nullptr;
};

TEST_F(TagBatchApplyTest, TheHostAnswersTwoForAnUnknownTagAndOneForAKnownOne) {
    std::wstring text = app::BuildTagBatch({L"nosuch", L"C:\\a.txt", 0, L"{00000000-0000-0000-0000-000000000001}"});
    // The receiver wants the last unit to be NUL and counted in cbData, so it is added before the
    // size is taken.
    text.push_back(L'\0');
    COPYDATASTRUCT data{app::kTagBatchCopyData, static_cast<DWORD>(text.size() * 2), text.data()};
    EXPECT_EQ(HandleForwardedLaunch(*state_, data), kTagBatchUnknownTag);
    EXPECT_TRUE(app::GetShellTagRunState().batches.pending.empty());

    // Each batch has an id of its own: the tag key is a random GUID, so an id made from its first
    // character would now and then repeat the other batch's and be taken as that batch sent again.
    const std::pair<std::wstring, wchar_t> batches[] = {{urgent_, L'2'}, {L"0", L'3'}};
    for (const auto& [tag, id_digit] : batches) {
        const std::wstring id = std::wstring(L"{00000000-0000-0000-0000-00000000000") + id_digit + L"}";
        // Assigning to text may move its buffer, so data is filled again below. Both live outside
        // the loop because the repeat after it sends the last batch, position 0 with id digit 3,
        // once more.
        text = app::BuildTagBatch({tag, L"C:\\a.txt", 0, id});
        text.push_back(L'\0');
        data = {app::kTagBatchCopyData, static_cast<DWORD>(text.size() * 2), text.data()};
        EXPECT_EQ(HandleForwardedLaunch(*state_, data), kTagBatchTaken) << std::string(tag.begin(), tag.end());
    }
    // A repeat is still answered as taken, and queued once.
    EXPECT_EQ(HandleForwardedLaunch(*state_, data), kTagBatchTaken);
    // Three messages were answered as taken, but the third carried the id of the second, which
    // leaves two.
    EXPECT_EQ(app::GetShellTagRunState().batches.pending.size(), 2u);
}

// This needs no window state, so it does without the fixture and loads the test strings itself.
TEST(TagBatchTexts, TheToastTextsAreInEveryTableWithTheirFormatPlaces) {
    test::UseTestStrings();
    constexpr int32_t kIds[] = {2071, 2072, 2073};
    ui::ExpectTextsInEveryTable(kIds, ui::ChineseText::kTranslated);
    ui::ExpectTextsInEveryTable(kIds, ui::ChineseText::kSamePlaces);
}

TEST(TagBatchSend, ABatchThatCannotBeBuiltOrNamesNoFileIsNotSent) {
    // The receiver refuses a message whose dwData is any other number, so sender and receiver must
    // agree on this one.
    EXPECT_EQ(app::kTagBatchCopyData, 0x51544147u);
    const std::wstring id = L"{00000000-0000-0000-0000-000000000009}";
    // 16 units of header and operation, 39 of id, 2 of tag: this path makes the text 32768 units.
    const std::wstring long_path = L"C:\\" + std::wstring(32768 - 16 - 39 - 2 - 3, L'x');
    // One unit less still builds, which shows that long_path fails by its length alone.
    ASSERT_EQ(app::BuildTagBatch({L"t", long_path.substr(0, long_path.size() - 1), 0, id}).size(), 32767u);
    for (const std::wstring& path : {long_path, std::wstring(L"quorl:recent"), std::wstring(L"MyComputerFolder")}) {
        int asked = 0;
        // Starts at a value other than 0, so that the 0 checked below must have been written by
        // the call.
        LRESULT answer = 5;
        // The callback supplies the target window. A count of 0 proves the batch was turned down
        // before a window was looked for, not because none was found.
        EXPECT_FALSE(app::SendTagBatch({L"t", path, 0, id}, [&asked]() -> HWND {
            ++asked;
            return nullptr;
        }, &answer));
        EXPECT_EQ(asked, 0) << path.size();
        EXPECT_EQ(answer, 0);
    }
}

TEST_F(TagBatchApplyTest, ARepeatedBatchIdAppliesOnce) {
    const std::wstring id = L"{11111111-2222-3333-4444-555555555555}";
    Queue(urgent_, L"C:\\T\\a.txt", 0, id);
    // The same id with the opposite operation: had it been applied too, there would be two groups
    // and the tag would be off again.
    Queue(urgent_, L"C:\\T\\a.txt", 1, id);
    EXPECT_EQ(ApplyQueuedTagBatches(*state_, 1000), 1);
    EXPECT_TRUE(Tagged(L"C:\\T\\a.txt", urgent_));
}

TEST_F(TagBatchApplyTest, AdjacentBatchesGroupAndEachGroupThatChangedShowsItsToast) {
    Queue(urgent_, L"C:\\T\\1.txt");
    Queue(urgent_, L"C:\\T\\2.txt");
    Queue(urgent_, L"C:\\T\\3.txt");
    Queue(work_, L"C:\\T\\4.txt");
    Queue(urgent_, L"C:\\T\\5.txt");
    // The queue splits into Urgent for 1 to 3, Work for 4 and Urgent for 5. The result counts
    // groups that changed something, not paths.
    EXPECT_EQ(ApplyQueuedTagBatches(*state_, 1000), 3);
    EXPECT_EQ(state_->toast.title, L"Quorl tags");
    // Each group's toast replaces the one before it, so the last group's text, with its single
    // path, is what remains.
    EXPECT_EQ(state_->toast.message, L"Added \"Urgent\" to 1 items");
    for (const wchar_t* path : {L"C:\\T\\1.txt", L"C:\\T\\2.txt", L"C:\\T\\3.txt", L"C:\\T\\5.txt"}) {
        EXPECT_TRUE(Tagged(path, urgent_));
    }
    EXPECT_TRUE(Tagged(L"C:\\T\\4.txt", work_));
    EXPECT_TRUE(app::GetShellTagRunState().batches.pending.empty());

    // The first group's own text, with its count of three.
    state_->toast.message.clear();
    Queue(work_, L"C:\\T\\1.txt");
    Queue(work_, L"C:\\T\\2.txt");
    Queue(work_, L"C:\\T\\3.txt");
    EXPECT_EQ(ApplyQueuedTagBatches(*state_, 1000), 1);
    EXPECT_EQ(state_->toast.message, L"Added \"Work\" to 3 items");
}

TEST_F(TagBatchApplyTest, NoChangeOrAnUnknownTagShowsNoToastAndARemovalCountsEveryPath) {
    Queue(urgent_, L"C:\\T\\b.txt");
    ASSERT_EQ(ApplyQueuedTagBatches(*state_, 1000), 1);
    state_->toast.message.clear();
    Queue(urgent_, L"C:\\T\\b.txt");
    // This makes a second group. Neither group changes anything, the first because b.txt already
    // has the tag, so the result is 0.
    Queue(L"nosuch", L"C:\\T\\b.txt");
    EXPECT_EQ(ApplyQueuedTagBatches(*state_, 1000), 0);
    EXPECT_TRUE(state_->toast.message.empty());

    Queue(urgent_, L"C:\\T\\a.txt", 1);
    Queue(urgent_, L"C:\\T\\b.txt", 1);
    Queue(urgent_, L"C:\\T\\c.txt", 1);
    EXPECT_EQ(ApplyQueuedTagBatches(*state_, 1000), 1);
    // Only b.txt had the tag, yet the text says 3: the count is of the group's paths, not of the
    // tags taken off.
    EXPECT_EQ(state_->toast.message, L"Removed \"Urgent\" from 3 items");
    EXPECT_FALSE(Tagged(L"C:\\T\\b.txt", urgent_));
}

TEST_F(TagBatchApplyTest, RemovingByPositionZeroTakesTheFirstTagOff) {
    // The first tag is looked up instead of being taken to be Urgent, so the test does not depend
    // on what else the list holds.
    const std::wstring first = state_->places.ResolveTagId(L"0");
    ASSERT_FALSE(first.empty());
    Queue(first, L"C:\\T\\z.txt");
    ASSERT_EQ(ApplyQueuedTagBatches(*state_, 1000), 1);
    ASSERT_TRUE(Tagged(L"C:\\T\\z.txt", first));
    Queue(L"0", L"C:\\T\\z.txt", 1);
    EXPECT_EQ(ApplyQueuedTagBatches(*state_, 1000), 1);
    EXPECT_FALSE(Tagged(L"C:\\T\\z.txt", first));
}

TEST_F(TagBatchApplyTest, ATagOnlyRunEndsFifteenHundredMillisecondsAfterTheAppliedTick) {
    UseHiddenWindow();
    app::QueueTagBatch(*state_, {urgent_, L"C:\\T\\a.txt", 0, L""}, true);
    EXPECT_TRUE(app::IsTagOnlyRun());
    TickShellTags(*state_, 10000);
    // The tick that applies the batch sets the deadline: 10000 + 1500 = 11500.
    EXPECT_EQ(app::GetShellTagRunState().exit_deadline, 11500u);
    EXPECT_TRUE(app::GetShellTagRunState().named_known_tag);
    TickShellTags(*state_, 11499);
    EXPECT_TRUE(IsWindow(window_));
    // The deadline itself already counts as reached. The test runs no message loop, so the window
    // must be gone by the time the call returns.
    TickShellTags(*state_, 11500);
    EXPECT_FALSE(IsWindow(window_));
    // Zero stands for no deadline set.
    EXPECT_EQ(app::GetShellTagRunState().exit_deadline, 0u);
}

TEST_F(TagBatchApplyTest, ATagOnlyRunOfAnUnknownTagStillEndsAndKnowsItNamedNone) {
    UseHiddenWindow();
    app::QueueTagBatch(*state_, {L"nosuch", L"C:\\T\\a.txt", 0, L""}, true);
    TickShellTags(*state_, 5000);
    EXPECT_FALSE(app::GetShellTagRunState().named_known_tag);
    // 5000 + 1500 = 6500: the deadline is set even though the batch changed nothing, so a wrong
    // tag does not keep the process waiting.
    TickShellTags(*state_, 6500);
    EXPECT_FALSE(IsWindow(window_));
}

TEST_F(TagBatchApplyTest, AWaitingComServerRunEndsAtThirtySecondsAndAShownWindowStaysOrdinary) {
    UseHiddenWindow();
    app::EnterTagOnlyRun(1000);
    // No batch ever arrives here, so the longer wait counts from the entry time: 1000 + 30000 =
    // 31000.
    TickShellTags(*state_, 30999);
    EXPECT_TRUE(IsWindow(window_));
    TickShellTags(*state_, 31000);
    EXPECT_FALSE(IsWindow(window_));

    app::GetShellTagRunState() = {};
    // The first window is already destroyed, so its handle can be overwritten.
    UseHiddenWindow();
    app::EnterTagOnlyRun(1000);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    // Well past 31000, so the window survives only because the tick saw it visible and gave up the
    // tag-only run.
    TickShellTags(*state_, 40000);
    EXPECT_FALSE(app::IsTagOnlyRun());
    EXPECT_TRUE(IsWindow(window_));
}

}  // namespace
}  // namespace quorl
