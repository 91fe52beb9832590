// quorl.exe started with a tag switch while this test holds the instance endpoint and publishes a
// window of its own as the primary's host: the batch crosses the process boundary by WM_COPYDATA,
// the window answers as the primary does, and the child's exit code tells what it made of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/places/tag_batch.h"
#include "common/data_folder.h"
#include "app/places/window_ops/tag_batches.h"
#include "app/window/app_state.h"
#include "app/window/instance_endpoint.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/program_child.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

constexpr wchar_t kHostClass[] = L"QuorlTagBatchTestHost";

// What HostProc needs to answer as the primary. The two pointers are borrowed from the fixture,
// which outlives their use because TearDown clears g_host first.
struct Host {
    AppState* state = nullptr;
    InstanceEndpoint* endpoint = nullptr;
    std::vector<LRESULT> answers;
};

// A window procedure gets no fixture passed to it, so it finds its host here. Null outside a
// running test, which sends messages to the default handling.
Host* g_host = nullptr;

// Answers WM_COPYDATA while the sender is blocked in its send: the returned value is what the
// child receives, and the data it points to may be used only until the return.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA && g_host != nullptr) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        // A window that is not the published endpoint answers 0, and nothing is recorded in
        // answers.
        if (data == nullptr || !g_host->endpoint->IsEndpointWindow(window)) return 0;
        const LRESULT answer = HandleForwardedLaunch(*g_host->state, *data);
        g_host->answers.push_back(answer);
        return answer;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class TagSendProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        // This state belongs to the process, not to a test, so batches left pending by an earlier
        // test would be counted here.
        app::GetShellTagRunState() = {};
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        state_->settings.save_blocked = true;
        state_->places.persist_enabled = false;
        urgent_ = state_->places.CreateTag(L"Urgent", 0xFF0000);
        ASSERT_FALSE(urgent_.empty());

        WNDCLASSW window_class{};
        window_class.lpfnWndProc = HostProc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = kHostClass;
        // The class stays registered for the life of the process. From the second test on this
        // call fails, and the first registration serves the new window.
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
        ASSERT_NE(window_, nullptr);
        // Acquired before the window is published. A Quorl already running on the desktop makes
        // the test end here instead of receiving its batches.
        ASSERT_EQ(endpoint_.Acquire(), kAcquiredPrimary) << "another Quorl holds the endpoint";
        ASSERT_TRUE(endpoint_.Publish(window_));
        host_.state = state_.get();
        host_.endpoint = &endpoint_;
        g_host = &host_;
    }

    // Runs even if SetUp stopped at an ASSERT, hence the null check. The host is detached first,
    // then the endpoint is closed while its window still exists, and the window goes last.
    void TearDown() override {
        g_host = nullptr;
        endpoint_.Close();
        if (window_ != nullptr) DestroyWindow(window_);
        app::GetShellTagRunState() = {};
    }

    // Runs quorl.exe with the arguments, answering its messages meanwhile; its exit code.
    long Run(const std::wstring& arguments) {
        test::Child child(arguments);
        if (!child.Started()) return -2;
        const uint64_t deadline = GetTickCount64() + 30000;
        while (!child.Ended(0) && GetTickCount64() < deadline) {
            // Waits on no handle, so the child's end does not wake it; the 50 ms bound lets the
            // loop notice the end.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        return child.WaitUntil(deadline);
    }

    std::unique_ptr<AppState> state_;
    std::wstring urgent_;
    InstanceEndpoint endpoint_;
    HWND window_ = nullptr;
    Host host_;
};

TEST_F(TagSendProgramTest, AKnownTagIsTakenByThePrimaryAndTheSenderEndsWithZero) {
    EXPECT_EQ(Run(L"--tag-add " + urgent_ + L" C:\\T\\a.txt"), 0);
    ASSERT_EQ(host_.answers, std::vector<LRESULT>{kTagBatchTaken});
    const std::vector<app::TagBatch>& pending = app::GetShellTagRunState().batches.pending;
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].tag, urgent_);
    EXPECT_EQ(pending[0].path, L"C:\\T\\a.txt");
    EXPECT_EQ(pending[0].remove, 0);
    EXPECT_EQ(pending[0].batch_id.size(), 38u);
    // Taking the message merely queued the batch. This call applies it, and the toast text appears
    // only then.
    EXPECT_EQ(ApplyQueuedTagBatches(*state_, 1000), 1);
    EXPECT_EQ(state_->toast.message, L"Added \"Urgent\" to 1 items");
}

TEST_F(TagSendProgramTest, AnUnknownTagIsRefusedAndTheSenderEndsWithOneWithoutTheBusyMessage) {
    // A busy message would hold the child until the test's time-out: -1 instead of 1.
    EXPECT_EQ(Run(L"--tag nosuch C:\\T\\a.txt"), 1);
    EXPECT_EQ(host_.answers, std::vector<LRESULT>{kTagBatchUnknownTag});
    EXPECT_TRUE(app::GetShellTagRunState().batches.pending.empty());
}

TEST_F(TagSendProgramTest, AnUnusableTagCommandEndsWithOneAndSendsNothing) {
    // In turn: no path, a virtual path, a name that is no file path, and an empty tag. The child
    // must refuse each before it contacts the host.
    for (const wchar_t* arguments : {L"--tag Urgent", L"--tag Urgent quorl:recent", L"--tag Urgent MyComputerFolder",
                                     L"--tag \"\" C:\\T\\a.txt"}) {
        // Narrows character by character, which keeps the text intact because every argument is
        // plain ASCII.
        EXPECT_EQ(Run(arguments), 1) << std::string(arguments, arguments + wcslen(arguments));
    }
    EXPECT_TRUE(host_.answers.empty());
}

// No primary runs: the child becomes the primary itself, hidden, applies its batch and ends by
// itself, without writing a session.
class TagOnlyProgramTest : public ::testing::Test {
protected:
    // Empties bytes first, so a missing session file gives false and an empty text, and the
    // comparison before and after holds for that case too.
    static bool ReadSession(std::string& bytes) {
        bytes.clear();
        const std::wstring folder = app::GetUserDataDirectory();
        return !folder.empty() && test::ReadBytes(folder + L"\\session.json", bytes);
    }
};

TEST_F(TagOnlyProgramTest, ARunOfAKnownTagEndsWithZeroAndOfAnUnknownOneWithOneAndNeitherTouchesTheSession) {
    std::string before;
    const bool existed = ReadSession(before);
    struct Case {
        const wchar_t* arguments;
        long code;
    } cases[] = {
        {L"--tag finder-red C:\\QuorlTagOnly\\a.txt", 0},
        {L"--tag-remove finder-red C:\\QuorlTagOnly\\a.txt", 0},
        {L"--tag nosuch C:\\QuorlTagOnly\\a.txt", 1},
    };
    for (const Case& row : cases) {
        test::Child child(row.arguments);
        ASSERT_TRUE(child.Started());
        // -1: the hidden run did not end by itself.
        EXPECT_EQ(child.Wait(), row.code) << std::string(row.arguments, row.arguments + wcslen(row.arguments));
    }
    std::string after;
    // Compares existence as well as content, so a session file newly created by a child counts as
    // a change even if it is empty.
    EXPECT_EQ(ReadSession(after), existed);
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace quorl
