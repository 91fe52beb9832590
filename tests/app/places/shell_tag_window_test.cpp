// The main timer's tag-verb step on a window's state: the server's queued jobs become one
// confirmation each, the failures of a tick one message.
#include "app/places/window_ops/shell_tag_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/places/shell_tag_server.h"
#include "app/places/tag_batch.h"
#include "app/places/tag_command_line.h"
#include "app/places/window_ops/tag_batches.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

namespace st = app::shell_tags;

// Gives each test an AppState with a real window, three real files and a running server, so that
// jobs can be placed straight into the server's queue without Explorer or a worker.
class ShellTagWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        state_->settings.save_blocked = true;
        state_->settings.shell_tag_menu = true;
        state_->places.persist_enabled = false;
        // The system's STATIC class needs no registration, and a real handle lets the tests ask
        // IsWindow whether a run has ended.
        window_ = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        state_->hwnd = window_;
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test processes that run side by side out of each other's folder.
        folder_ = std::wstring(temp) + L"quorl_shell_tag_window_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        for (int i = 0; i < 3; ++i) {
            paths_.push_back(folder_ + L"\\" + std::to_wstring(i) + L".txt");
            HANDLE file = CreateFileW(paths_.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
        app::TagEntry tag;
        tag.id = L"red";
        tag.name = L"Urgent";
        state_->places.tags.push_back(tag);
        state_->places.RebuildTagIndex();
        // Queue depends on this, since it writes to the state that CurrentServerState returns.
        ASSERT_EQ(st::RunServer(), S_OK);
    }
    void TearDown() override {
        // Stopping drops what is still queued, so nothing is carried into the next test.
        st::StopServer();
        state_->hwnd = nullptr;
        // One test ends with the window already closed; the call then just fails.
        DestroyWindow(window_);
        state_.reset();
        for (const std::wstring& path : paths_) DeleteFileW(path.c_str());
        // Works only on an empty folder, so the files go first.
        RemoveDirectoryW(folder_.c_str());
        CoUninitialize();
    }

    // What a worker hands over.
    void Queue(uint32_t serial, bool count_failure = false) {
        std::shared_ptr<st::ServerState> server = st::CurrentServerState();
        ASSERT_TRUE(server);
        std::lock_guard<std::mutex> lock(server->mutex);
        // A failure carries no job, so the serial is ignored and callers pass 0.
        if (count_failure) {
            server->failed += 1;
            return;
        }
        st::TagJob job;
        // The serial is what sets one job's id apart from another's, so each job needs a fresh
        // one.
        job.id.Data1 = serial;
        // A minute ahead of the clock, far beyond the ticks at which the tests apply a job.
        job.deadline = GetTickCount64() + 60000;
        job.tag_id = L"red";
        job.paths = paths_;
        server->queue.push_back(std::move(job));
    }

    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
    std::wstring folder_;
    std::vector<std::wstring> paths_;
};

TEST_F(ShellTagWindowTest, AppliedJobsAreConfirmedAndFailuresShownOnce) {
    Queue(1);
    ApplyDueBatches(*state_, GetTickCount64());
    EXPECT_TRUE(state_->toast.visible);
    EXPECT_EQ(state_->toast.title, L"Quorl tags");
    EXPECT_EQ(state_->toast.message, L"Added \"Urgent\" to 3 items");
    EXPECT_EQ(state_->places.tags[0].paths.size(), 3u);

    // The same three files again under a new serial. They all carry the tag now, so the toggle
    // turns into a removal.
    Queue(2);
    ApplyDueBatches(*state_, GetTickCount64());
    EXPECT_EQ(state_->toast.message, L"Removed \"Urgent\" from 3 items");
    EXPECT_TRUE(state_->places.tags[0].paths.empty());

    for (int i = 0; i < 5; ++i) Queue(0, true);
    // Cleared so that the text checked next can only come from the coming call.
    state_->toast.message.clear();
    ApplyDueBatches(*state_, GetTickCount64());
    EXPECT_EQ(state_->toast.message,
              L"The complete selection could not be processed. Check the tags before trying again.");

    state_->toast.message.clear();
    ApplyDueBatches(*state_, GetTickCount64());
    EXPECT_TRUE(state_->toast.message.empty()) << "nothing queued, nothing shown";
}

TEST_F(ShellTagWindowTest, InATagOnlyRunAppliedJobsMoveTheEndOnAndTheHiddenWindowClosesAfterIt) {
    ShowWindow(window_, SW_HIDE);
    // The job's own deadline is taken from the clock, and the ledger compares it with the tick.
    const uint64_t start = GetTickCount64();
    app::EnterTagOnlyRun(start);
    // A reference to process-wide state, so the test has to switch tag_only off again before it
    // ends.
    app::ShellTagRunState& run = app::GetShellTagRunState();
    ASSERT_TRUE(run.tag_only);
    EXPECT_EQ(run.exit_deadline, start + 30000) << "Explorer's first call is awaited for 30 s";

    // A job id of its own: the process's ledger applies each id once.
    Queue(101);
    // Time is an argument of the tick, so the test moves it by hand and never sleeps.
    const uint64_t applied = start + 200;
    TickShellTags(*state_, applied);
    EXPECT_EQ(state_->places.tags[0].paths.size(), 3u) << "the job was applied";
    EXPECT_EQ(run.exit_deadline, applied + 1500) << "the applied tick moves the end on";

    // The end is inclusive. With the job applied at start + 200 the deadline is start + 1700: the
    // tick at start + 1699 leaves the window open and the one at start + 1700 closes it.
    TickShellTags(*state_, applied + 1499);
    EXPECT_TRUE(IsWindow(window_)) << "not yet";
    TickShellTags(*state_, applied + 1500);
    EXPECT_FALSE(IsWindow(window_)) << "the run ends 1.5 s after its last job";
    EXPECT_EQ(run.exit_deadline, 0u);
    run.tag_only = false;
}

// The new end is the tick plus 1500 ms even if that is earlier than the old one. Here the wait of
// about 30 s is cut to 1.5 s by a job, by failures alone, or by both, while an empty tick leaves
// it as it was.
TEST_F(ShellTagWindowTest, InATagOnlyRunEveryTickWithJobsOrFailuresMovesTheEndOn) {
    ShowWindow(window_, SW_HIDE);
    app::EnterTagOnlyRun(GetTickCount64());
    app::ShellTagRunState& run = app::GetShellTagRunState();
    const struct {
        const char* what;
        int jobs;
        int failures;
        bool moved;
        const wchar_t* message;
    } cases[] = {
        {"nothing arrived", 0, 0, false, L""},
        {"a job", 1, 0, true, L"Added \"Urgent\" to 3 items"},
        {"failed invocations only", 0, 2, true,
         L"The complete selection could not be processed. Check the tags before trying again."},
        {"a job and a failure", 1, 1, true,
         L"The complete selection could not be processed. Check the tags before trying again."},
    };
    // Job ids of their own: the process's ledger applies each id once.
    uint32_t serial = 201;
    for (const auto& c : cases) {
        const uint64_t waiting = GetTickCount64() + 30000;
        // Set anew for each case, so a deadline moved by the case before cannot pass for this
        // one's.
        run.exit_deadline = waiting;
        for (int i = 0; i < c.jobs; ++i) Queue(serial++);
        for (int i = 0; i < c.failures; ++i) Queue(0, true);
        state_->toast.message.clear();
        // The job's deadline is taken from the clock, so the tick is too.
        const uint64_t now = GetTickCount64();
        // In the last case the job finds its files tagged by the second one and would remove the
        // tag, yet the message left standing is the one about the failure.
        TickShellTags(*state_, now);
        EXPECT_EQ(state_->toast.message, c.message) << c.what;
        EXPECT_EQ(run.exit_deadline, c.moved ? now + 1500 : waiting) << c.what;
        EXPECT_TRUE(IsWindow(window_)) << c.what;
    }
    // The run state outlives the fixture, so both fields are put back for the tests that follow.
    run.tag_only = false;
    run.exit_deadline = 0;
}

}  // namespace
}  // namespace quorl
