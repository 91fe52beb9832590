// The byte comparison of the staging tray's two files as its command runs it: the cancel flag read
// before every block, one comparison at a time per window (a newer one, or the window's end, stops
// the running one, which then stores nothing), and no comparison unless the tray holds exactly two
// items. A named pipe stands in for a file whose reads wait, so that a comparison is held in its
// first block until the test lets it go.

#include "app/file_tools/tray_compare_job.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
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

// A pipe whose reader waits until the test writes; the comparison opens it as its left file.
class HeldFile {
public:
    HeldFile()
        : name_(L"\\\\.\\pipe\\quorl-tray-compare-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++serial_)),
          pipe_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 static_cast<DWORD>(kBlock), 0, 0, nullptr)) {}
    const std::wstring& Name() const { return name_; }
    bool Valid() const { return pipe_.Get() != INVALID_HANDLE_VALUE && pipe_.Get() != nullptr; }
    // Waits until the comparison opened it.
    bool AwaitReader() { return ConnectNamedPipe(pipe_.Get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED; }
    // Hands the reader one whole block, then ends the file with a broken pipe: a comparison that
    // went on reading would fail.
    void ReleaseOneBlockThenBreak(const std::string& block) {
        DWORD written = 0;
        WriteFile(pipe_.Get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
        FlushFileBuffers(pipe_.Get());
        pipe_.Reset();
    }

private:
    static inline int serial_ = 0;
    std::wstring name_;
    common::UniqueKernelHandle pipe_;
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

    second->finished.wait(false);
    EXPECT_EQ(second->verdict.load(), kTrayCompareDifferent);

    held.ReleaseOneBlockThenBreak(block);
    first->finished.wait(false);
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
    job->finished.wait(false);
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
    state.tray_compare_job->finished.wait(false);
    EXPECT_EQ(state.tray_compare_job->verdict.load(), kTrayCompareIdentical);
}

}  // namespace
}  // namespace quorl
