/*
 * Checks what an engine that was never started reports: its status text, its progress posts and
 * the failures it records. Posts go to a message-only window of the test's thread and are taken
 * from that thread's queue, so no message loop is needed. Failures go through the process-wide
 * runtime log to a file in a temporary folder; the log must be started before them and flushed
 * before the file is read. The last test covers the per-thread operation id that those log events
 * carry.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

constexpr UINT kProgressMessage = WM_APP + 1;

TEST(EngineStatus, TheTextIsReplacedWhole) {
    Engine engine;
    EXPECT_TRUE(engine.GetStatusText().empty());
    engine.SetStatusText(L"索引正在后台建立…");
    EXPECT_EQ(engine.GetStatusText(), L"索引正在后台建立…");
    engine.SetStatusText(L"");
    EXPECT_TRUE(engine.GetStatusText().empty());
}

TEST(EngineStatus, TheIndexedCountWithItsSuffix) {
    // An empty suffix drops the separator as well, and the largest 64-bit count shows that the
    // number is neither narrowed nor treated as signed.
    const struct {
        uint64_t count;
        const wchar_t* suffix;
        const wchar_t* text;
    } cases[] = {
        {123, L"实时更新", L"已索引 123 项 · 实时更新"},
        {0, L"正在监视", L"已索引 0 项 · 正在监视"},
        {18446744073709551615ull, L"部分磁盘未实时更新", L"已索引 18446744073709551615 项 · 部分磁盘未实时更新"},
        {7, L"", L"已索引 7 项"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatIndexedStatus(c.count, c.suffix), c.text) << c.count;
}

// A message-only window of this thread and the progress posts waiting in its queue.
class ProgressWindow {
public:
    // Creation can fail and a constructor returns nothing, so tests check Get() before use.
    ProgressWindow() : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~ProgressWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    // A copy would destroy the same window a second time.
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    HWND Get() const { return window_; }

    // The posts of the progress message that arrived, taken out of the queue.
    std::vector<WPARAM> TakePosts() const {
        std::vector<WPARAM> posts;
        MSG message{};
        // Peeking does not wait, so only posts already queued are found. It must run on the thread
        // that made the window; the equal bounds leave other messages alone.
        while (PeekMessageW(&message, window_, kProgressMessage, kProgressMessage, PM_REMOVE)) {
            posts.push_back(message.wParam);
        }
        return posts;
    }

private:
    HWND window_;
};

TEST(EngineStatus, ProgressPostsAreSpacedUnlessForced) {
    ProgressWindow window;
    ASSERT_NE(window.Get(), nullptr);
    Engine engine;
    engine.PostProgress(true);
    EXPECT_TRUE(window.TakePosts().empty()) << "no window set: nothing posted";

    engine.notify_window = window.Get();
    engine.notify_message = kProgressMessage;
    engine.PostProgress(false);
    // The braces make a vector of one element with the value 0, so exactly one post is expected.
    EXPECT_EQ(window.TakePosts(), std::vector<WPARAM>{0}) << "the last post lies long past";
    EXPECT_NE(engine.last_progress_post.load(), 0u);

    // A post stamped in the future stands for one made less than 50 ms ago, whatever the clock does
    // while the test runs.
    engine.last_progress_post = GetTickCount64() + 600000;
    engine.PostProgress(false);
    EXPECT_TRUE(window.TakePosts().empty()) << "within 50 ms of the last post";
    engine.PostProgress(true);
    EXPECT_EQ(window.TakePosts(), std::vector<WPARAM>{0}) << "a forced post goes at once";

    // The clock does not run backwards, so at least 50 ms have passed by the check inside. This
    // pins the limit as inclusive: exactly 50 ms is enough.
    engine.last_progress_post = GetTickCount64() - 50;
    engine.PostProgress(false);
    EXPECT_EQ(window.TakePosts(), std::vector<WPARAM>{0}) << "50 ms have passed";
}

class FailOperationTest : public testing::Test {
protected:
    // Runs even when an assertion ends the test early, and before `dir_` is destroyed, so the log
    // does not run on into another test. After a full run it is a second Stop.
    void TearDown() override { diag::RuntimeLog::Instance().Stop(); }

    // The file name is built from the same program name that StartRuntimeLog was given and this
    // process's id; the two must stay in step.
    std::vector<test::EventLine> EventsNamed(const std::string& name) const {
        const std::wstring file = dir_.Path() + L"\\Diagnostics\\Runtime\\" +
                                  diag::RuntimeEventFileName("enginetest", GetCurrentProcessId());
        std::vector<test::EventLine> found;
        for (test::EventLine& line : test::ReadEventLines(file)) {
            if (line.event == name) found.push_back(std::move(line));
        }
        return found;
    }

    test::TempDir dir_;
};

TEST_F(FailOperationTest, RecordsTheOperationAndErrorAndSetsTheLastError) {
    ASSERT_TRUE(diag::StartRuntimeLog(dir_.Path(), "enginetest"));
    ASSERT_TRUE(diag::RuntimeLogRunning());
    const struct {
        const char* event;
        uint32_t error;
        uint64_t severity;
    } cases[] = {
        {"index_test_write_failed", ERROR_DISK_FULL, 2},
        {"index_test_cancelled", ERROR_OPERATION_ABORTED, 0},
    };
    const uint64_t operation = diag::NewOperationId();
    {
        // The scope ends before the file is read, so the id found there was taken when the failure
        // was recorded.
        const diag::CurrentOperationScope scope(operation);
        for (const auto& c : cases) {
            // Cleared in each round, so a matching last error below cannot be left over from
            // earlier code.
            SetLastError(0);
            EXPECT_FALSE(Engine::FailOperation(c.event, c.error, L"C:\\Index\\quorl-index.bin"));
            EXPECT_EQ(GetLastError(), c.error) << c.event;
        }
    }
    ASSERT_TRUE(diag::FlushRuntimeLog(10000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        const std::vector<test::EventLine> lines = EventsNamed(c.event);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].severity, c.severity);
        // The whole key list is compared: the path handed to FailOperation is not among the
        // event's fields, and an added field would fail here.
        EXPECT_EQ(lines[0].Keys(), (std::vector<std::string>{"operation", "error"}));
        EXPECT_EQ(lines[0].Field("operation"), operation);
        EXPECT_EQ(lines[0].Field("error"), c.error);
    }
    diag::RuntimeLog::Instance().Stop();
    EXPECT_FALSE(diag::RuntimeLogRunning());
}

TEST(CurrentOperation, AScopeSetsTheIdAndRestoresTheOneItReplaced) {
    EXPECT_EQ(diag::CurrentOperation(), 0u) << "a thread starts with no operation";
    {
        const diag::CurrentOperationScope outer(41);
        EXPECT_EQ(diag::CurrentOperation(), 41u);
        {
            const diag::CurrentOperationScope inner(42);
            EXPECT_EQ(diag::CurrentOperation(), 42u);
            // 99 is neither 0 nor an id in use, so reading 0 afterwards proves that the other
            // thread wrote it.
            uint64_t seen_elsewhere = 99;
            std::thread other([&] { seen_elsewhere = diag::CurrentOperation(); });
            // Joining first makes the plain variable safe to read here.
            other.join();
            EXPECT_EQ(seen_elsewhere, 0u) << "the id belongs to its thread";
        }
        EXPECT_EQ(diag::CurrentOperation(), 41u);
    }
    EXPECT_EQ(diag::CurrentOperation(), 0u);
}

}  // namespace
}  // namespace quorl::index
