// The byte comparison of the staging tray's two files as its command runs it: the cancel flag read
// before every block, one comparison at a time per window (a newer one, or the window's end, stops
// the running one, which then stores nothing), and no comparison unless the tray holds exactly two
// items. A named pipe stands in for a file whose reads wait, so that a comparison is held in its
// first block until the test lets it go.

#include "app/file_tools/tray_compare_job.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/menu_commands.h"
#include "app/window/app_state.h"
#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

constexpr size_t kBlock = 1024 * 1024;

void SetTray(AppState& state, const std::vector<std::wstring>& paths) {
    state.tray.groups.clear();
    app::TrayGroup group;
    for (const std::wstring& path : paths) {
        app::TrayItem item;
        item.path = path;
        item.exists = true;
        group.items.push_back(item);
    }
    state.tray.groups.push_back(std::move(group));
}

// Long enough for a loaded machine; a comparison or pipe that never answers fails the test instead
// of holding the program.
constexpr std::chrono::milliseconds kLimit{30000};

// A pipe whose reader waits until the test writes; the comparison opens it as its left file. It is
// overlapped so that each wait on the reader is bounded.
class HeldFile {
public:
    HeldFile()
        : name_(L"\\\\.\\pipe\\quorl-tray-compare-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++serial_)),
          pipe_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, static_cast<DWORD>(kBlock), 0, 0, nullptr)),
          event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    const std::wstring& Name() const { return name_; }
    bool Valid() const { return pipe_.Get() != INVALID_HANDLE_VALUE && pipe_.Get() != nullptr && event_; }
    // Waits until the comparison opened it.
    bool AwaitReader() {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.Get();
        if (ConnectNamedPipe(pipe_.Get(), &overlapped)) return true;
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) return true;
        return error == ERROR_IO_PENDING && Finish(overlapped);
    }
    // Hands the reader one whole block, then ends the file with a broken pipe: a comparison that
    // went on reading would fail. A reader that already stopped makes the write fail, which is
    // what the test wants of it too.
    void ReleaseOneBlockThenBreak(const std::string& block) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.Get();
        const bool written =
            WriteFile(pipe_.Get(), block.data(), static_cast<DWORD>(block.size()), nullptr, &overlapped) ||
            (GetLastError() == ERROR_IO_PENDING && Finish(overlapped));
        // The reader gets the whole block before the break.
        if (written) FlushFileBuffers(pipe_.Get());
        pipe_.Reset();
    }

private:
    // Waits for the pending operation within the limit; one left pending is cancelled.
    bool Finish(OVERLAPPED& overlapped) {
        if (WaitForSingleObject(event_.Get(), static_cast<DWORD>(kLimit.count())) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_.Get(), &overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(pipe_.Get(), &overlapped, &ignored, TRUE);
            return false;
        }
        DWORD transferred = 0;
        return GetOverlappedResult(pipe_.Get(), &overlapped, &transferred, FALSE) != FALSE;
    }

    static inline int serial_ = 0;
    std::wstring name_;
    common::UniqueKernelHandle pipe_;
    common::UniqueKernelHandle event_;
};

TEST(TrayCompareJobTest, CancelFlagIsReadBeforeEveryBlock) {
    test::TempDir dir;
    const std::string block(kBlock, 'q');
    // Equal in the first block, different in the second: only reading on finds the difference.
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"l"), block + "left"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"r"), block + "right"));
    const struct {
        const char* what;
        bool cancel_at_start;
        bool cancel_after_first_block;
        int32_t verdict;
        int blocks;
    } cases[] = {
        {"never cancelled", false, false, kTrayCompareDifferent, 1},
        {"cancelled before the second block", false, true, kTrayCompareCancelled, 1},
        {"cancelled before the first block", true, false, kTrayCompareCancelled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> cancel{c.cancel_at_start};
        int blocks = 0;
        const int32_t verdict = CompareFileContents(dir.Child(L"l"), dir.Child(L"r"), cancel, [&] {
            ++blocks;
            if (c.cancel_after_first_block) cancel.store(true);
        });
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(blocks, c.blocks);
    }
}

TEST(TrayCompareJobTest, NewerComparisonStopsTheRunningOne) {
    test::TempDir dir;
    const std::string block(kBlock, 'z');
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"same"), block + block));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a"), "alpha"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b"), "bravo"));
    HeldFile held;
    ASSERT_TRUE(held.Valid());

    AppState state;
    SetTray(state, {held.Name(), dir.Child(L"same")});
    StartTrayByteCompare(state);
    const std::shared_ptr<TrayCompareJob> first = state.tray_compare_job;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(held.AwaitReader());

    SetTray(state, {dir.Child(L"a"), dir.Child(L"b")});
    StartTrayByteCompare(state);
    const std::shared_ptr<TrayCompareJob> second = state.tray_compare_job;
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->cancel.load());
    EXPECT_FALSE(second->cancel.load());

    ASSERT_TRUE(second->WaitFinished(kLimit));
    EXPECT_EQ(second->verdict.load(), kTrayCompareDifferent);

    held.ReleaseOneBlockThenBreak(block);
    ASSERT_TRUE(first->WaitFinished(kLimit));
    // The first one stopped at its next block and left no verdict; the card still shows the newer.
    EXPECT_EQ(first->verdict.load(), kTrayCompareRunning);
    EXPECT_EQ(state.tray_compare_job, second);
    EXPECT_EQ(second->verdict.load(), kTrayCompareDifferent);
}

TEST(TrayCompareJobTest, WindowEndStopsTheRunningComparison) {
    test::TempDir dir;
    const std::string block(kBlock, 'w');
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"same"), block + block));
    HeldFile held;
    ASSERT_TRUE(held.Valid());
    std::shared_ptr<TrayCompareJob> job;
    {
        auto state = std::make_unique<AppState>();
        SetTray(*state, {held.Name(), dir.Child(L"same")});
        StartTrayByteCompare(*state);
        job = state->tray_compare_job;
        ASSERT_NE(job, nullptr);
        ASSERT_TRUE(held.AwaitReader());
        EXPECT_FALSE(job->cancel.load());
    }
    EXPECT_TRUE(job->cancel.load());
    held.ReleaseOneBlockThenBreak(block);
    ASSERT_TRUE(job->WaitFinished(kLimit));
    EXPECT_EQ(job->verdict.load(), kTrayCompareRunning);
}

TEST(TrayCompareJobTest, OnlyTwoItemsAreCompared) {
    test::TempDir dir;
    for (const wchar_t* name : {L"1", L"2", L"3"}) ASSERT_TRUE(test::WriteBytes(dir.Child(name), "same"));
    AppState state;
    for (const std::vector<std::wstring>& paths :
         {std::vector<std::wstring>{}, {dir.Child(L"1")}, {dir.Child(L"1"), dir.Child(L"2"), dir.Child(L"3")}}) {
        SCOPED_TRACE(paths.size());
        SetTray(state, paths);
        StartTrayByteCompare(state);
        EXPECT_EQ(state.tray_compare_job, nullptr);
    }
    SetTray(state, {dir.Child(L"1"), dir.Child(L"2")});
    StartTrayByteCompare(state);
    ASSERT_NE(state.tray_compare_job, nullptr);
    ASSERT_TRUE(state.tray_compare_job->WaitFinished(kLimit));
    EXPECT_EQ(state.tray_compare_job->verdict.load(), kTrayCompareIdentical);
}

}  // namespace
}  // namespace quorl
