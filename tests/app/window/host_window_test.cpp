// The host window of a first window in this process: what it ignores, what it opens, where
// payloads that no window takes are freed, and its WM_COPYDATA gate.

#include "app/window/host_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/places/tag_batch.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/instance_endpoint.h"
#include "app/window/main_window.h"
#include "common/owned_payload.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

// Counts its own destruction, so that a test sees exactly when a posted record is freed.
struct CountedRecord {
    explicit CountedRecord(int& freed) : freed_(freed) {}
    // The count goes up through a reference, so the caller's int has to outlive each record posted
    // with it. Copying is deleted because a copy would count a second destruction for the same
    // payload.
    ~CountedRecord() { ++freed_; }
    CountedRecord(const CountedRecord&) = delete;
    CountedRecord& operator=(const CountedRecord&) = delete;
    int& freed_;
};

// Empties this thread's queue and returns as soon as nothing is left, without waiting. The null
// window filter takes messages for every window of the thread as well as thread messages. WM_QUIT
// is removed but not dispatched, since it belongs to no window, and the loop carries on behind it.
void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageW(&message);
    }
}

class HostWindowTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body while TearDown still runs, so
    // the bodies may rely on the host window existing. The flag is set in the state and in its
    // launch record; the tests of the WM_COPYDATA gate later switch only the one in the state.
    void SetUp() override {
        first_ = std::make_unique<AppState>();
        first_->testInstance = true;
        first_->launch.testInstance = true;
        AppState& first = *first_;
        // The handler keeps a reference to the AppState, which lives on the heap behind first_ and
        // does not move. The state therefore has to stay alive for as long as the host window can
        // receive messages.
        ASSERT_TRUE(CreateHostWindow(first_->shared.hostWindow, GetModuleHandleW(nullptr),
                                     [&first](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
                                         return HandleHostWindowMessage(first, window, message, wparam, lparam);
                                     }));
        host_ = first_->shared.hostWindow.hwnd;
    }

    // The first main window, registered as the front window that the host forwards to.
    void OpenMainWindow() {
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        // The state travels to the new window as its create parameter. A failed ASSERT leaves only
        // this helper and not the calling test, although the test is still marked as failed.
        ASSERT_NE(CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 40, 40,
                                  800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), first_.get()),
                  nullptr);
        ASSERT_NE(first_->activePane, nullptr);
        Pump();
    }

    // The order matters: windows go first, then the queue is emptied while the state still exists,
    // and only then is the state freed, because the host's handler refers to it. The last pump
    // takes out what is left in the queue, so that the next test starts with an empty one.
    void TearDown() override {
        CloseExtraWindows();
        if (first_->hwnd != nullptr && IsWindow(first_->hwnd)) DestroyWindow(first_->hwnd);
        Pump();
        first_.reset();
        Pump();
    }

    // Without an active pane the answer is a question mark, so that a comparison fails readably
    // instead of following a null pointer.
    std::wstring ShownPath() const { return first_->activePane != nullptr ? first_->activePane->path : L"?"; }

    std::unique_ptr<AppState> first_;
    HWND host_ = nullptr;
};

TEST_F(HostWindowTest, IsAHiddenToolWindowThatWmCloseDoesNotClose) {
    ASSERT_NE(host_, nullptr);
    wchar_t class_name[64] = {};
    GetClassNameW(host_, class_name, 64);
    EXPECT_STREQ(class_name, L"QuorlHostWindow");
    EXPECT_FALSE(IsWindowVisible(host_));
    EXPECT_NE(GetWindowLongW(host_, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    // SendMessageW calls the window procedure directly, so the 0 is the procedure's own answer.
    // The pump afterwards gives a destruction that was merely queued the chance to show.
    EXPECT_EQ(SendMessageW(host_, WM_CLOSE, 0, 0), 0);
    Pump();
    EXPECT_TRUE(IsWindow(host_));
    // A second window for the same record is refused.
    EXPECT_FALSE(CreateHostWindow(first_->shared.hostWindow, GetModuleHandleW(nullptr),
                                  [](HWND, UINT, WPARAM, LPARAM) { return HostWindow::Result{0, false}; }));
    // The refused second call must leave the handle of the first window in the record, or that
    // window could no longer be reached through it.
    EXPECT_EQ(first_->shared.hostWindow.hwnd, host_);
}

TEST_F(HostWindowTest, APostedPathOpensInTheFrontWindowAndNullOrForeignOnesOpenNothing) {
    OpenMainWindow();
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"opened-by-host");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring before = ShownPath();

    EXPECT_EQ(SendMessageW(host_, AppMessage::OpenPathInWindow, 0, 0), 0) << "a null lParam";
    // What another process could post: a number that is no payload of ours.
    ASSERT_TRUE(PostMessageW(host_, AppMessage::OpenPathInWindow, 0, static_cast<LPARAM>(0x51554F32)));
    Pump();
    EXPECT_EQ(ShownPath(), before) << "nothing opened";

    PostOpenPath(*first_, folder);
    // PostOpenPath has only queued the path at this point. The pane may change only when Pump
    // delivers the message, which is why the same path is compared before and after it.
    EXPECT_EQ(ShownPath(), before) << "opened at once instead of through the host window's queue";
    Pump();
    EXPECT_NE(ShownPath().find(L"opened-by-host"), std::wstring::npos) << Narrow(ShownPath());
    // A count of zero shows that the delivered path was taken out of the payload ledger and that
    // the foreign number left no entry behind.
    EXPECT_EQ(PendingOwnedPayloads(), 0u);
}

TEST_F(HostWindowTest, WithoutAHostWindowAPathOpensAtOnce) {
    OpenMainWindow();
    // With the host gone there is no queue to post to. The path has to show right after
    // PostOpenPath returns, so this test has no Pump before the check.
    first_->shared.hostWindow.Destroy();
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"opened-directly");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    PostOpenPath(*first_, folder);
    EXPECT_NE(ShownPath().find(L"opened-directly"), std::wstring::npos) << Narrow(ShownPath());
}

TEST_F(HostWindowTest, AForwardedPayloadWithoutAMainWindowIsFreedAtOnce) {
    int freed = 0;
    // OpenMainWindow was not called, so the host has nowhere to forward the record. Ownership
    // passes on posting, and the record lives on in the queue: freed is 0 before the pump and 1
    // after it.
    ASSERT_TRUE(PostOwnedPayload(host_, AppMessage::SearchResultsAppend, std::make_unique<CountedRecord>(freed)));
    EXPECT_EQ(freed, 0);
    Pump();
    EXPECT_EQ(freed, 1) << "no window took it, so the host freed it";
    EXPECT_EQ(PendingOwnedPayloads(), 0u);
    // Messages of the host route answer 0 without a window.
    EXPECT_EQ(SendMessageW(host_, AppMessage::ListingResults, 0, 0), 0);
    EXPECT_EQ(SendMessageW(host_, WM_QUERYENDSESSION, 0, 0), TRUE);
    // FALSE in wParam says that the session is not ending after all, so this message asks for no
    // shutdown work.
    EXPECT_EQ(SendMessageW(host_, WM_ENDSESSION, FALSE, 0), 0);
}

TEST_F(HostWindowTest, TheDestroyedHostFreesWhatIsStillFiledForIt) {
    int freed = 0;
    ASSERT_TRUE(PostOwnedPayload(host_, AppMessage::ExplorerTakeoverRequest, std::make_unique<CountedRecord>(freed)));
    // A second payload of another type and message is filed, so that the pending count of 0 below
    // covers more than the counted record.
    ASSERT_TRUE(PostOwnedPayload(host_, AppMessage::OpenPathInWindow, std::make_unique<std::wstring>(L"C:\\")));
    first_->shared.hostWindow.Destroy();
    EXPECT_FALSE(IsWindow(host_));
    // The count is read before any pump, so the record must have been freed inside Destroy and not
    // by a later delivery.
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(PendingOwnedPayloads(), 0u);
    Pump();
    EXPECT_EQ(freed, 1) << "freed once";
}

TEST_F(HostWindowTest, CopyDataPassesTheGateOnlyAtThePublishedWindowOrInATestInstance) {
    OpenMainWindow();
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"forwarded");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring before = ShownPath();
    const GUID id{0x1234, 5, 6, {7, 8, 9, 10, 11, 12, 13, 14}};
    // The deadline lies ten seconds ahead, inside the 60,000 ms that the request table allows. The
    // same bytes, and so the same request id, serve every launch sent in this test.
    std::vector<uint8_t> bytes = BuildForwardedLaunch(folder, GetTickCount64() + 10000, id);
    COPYDATASTRUCT data{kCopyDataLaunch, static_cast<DWORD>(bytes.size()), bytes.data()};

    // Switching the flag off leaves the published endpoint as the only way through the gate, and
    // none is published. The refused launch must not be remembered either, or the next send would
    // count as a repeat and open nothing.
    first_->testInstance = false;
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0)
        << "no endpoint is published for this window";
    Pump();
    EXPECT_EQ(ShownPath(), before);

    first_->testInstance = true;
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1) << "a repeat is acknowledged";
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, 0), 0) << "no COPYDATASTRUCT";
    Pump();
    EXPECT_NE(ShownPath().find(L"forwarded"), std::wstring::npos) << Narrow(ShownPath());
    // Two acknowledged sends leave one entry, because the second one carried the same id, deadline
    // and path.
    EXPECT_EQ(first_->instanceEndpoint.RememberedRequestCount(), 1u);

    // A header alone is no tag batch and is refused like any unknown kind.
    std::wstring batch = L"QUORL-TAG-2";
    // The terminating NUL is part of the data: 11 characters and the NUL are 12 units, so cbData
    // is 24 bytes.
    batch.push_back(L'\0');
    COPYDATASTRUCT tags{app::kTagBatchCopyData, static_cast<DWORD>(2 * batch.size()), batch.data()};
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tags)), 0);

    // A whole batch is taken (1) when its tag is in the list and refused with 2 when not; without
    // the endpoint it does not pass the gate.
    const std::wstring tag_id = first_->places.ResolveTagId(L"0");
    ASSERT_FALSE(tag_id.empty());
    // The expected answer also serves as the last digit of the batch's GUID, so the two batches
    // carry different ids, ending in 1 and in 2, and the second cannot be taken for a repeat of
    // the first.
    for (const auto& [tag, answer] : {std::pair{tag_id, 1}, std::pair{std::wstring(L"nosuch"), 2}}) {
        batch = L"QUORL-TAG-2\nadd\n{00000000-0000-0000-0000-00000000000" + std::to_wstring(answer) + L"}\n" + tag +
                L"\nC:\\T\\a.txt";
        batch.push_back(L'\0');
        // The descriptor is built anew for each batch, because the assignment and the push_back
        // may have moved the string's buffer.
        tags = {app::kTagBatchCopyData, static_cast<DWORD>(2 * batch.size()), batch.data()};
        EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tags)), answer);
    }
    first_->testInstance = false;
    // The batch sent again here was answered with 2 a moment ago. The 0 shows that the gate turns
    // it away before its tag is looked up.
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tags)), 0);
    // This state is reached through a function and not through the fixture, so it would outlive
    // the test unless it is reset here.
    app::GetShellTagRunState() = {};
}

TEST_F(HostWindowTest, AVersionOneLaunchOpensAndARefusedPathDoesNot) {
    OpenMainWindow();
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"version-one");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring before = ShownPath();
    // A colon after the folder name would address a named stream. The fixture's test instance
    // passes the gate, so the 0 comes from the path check.
    std::wstring stream = folder + L":hidden";
    stream.push_back(L'\0');
    COPYDATASTRUCT refused{kCopyDataLaunchV1, static_cast<DWORD>(2 * stream.size()), stream.data()};
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&refused)), 0);
    Pump();
    EXPECT_EQ(ShownPath(), before);

    std::wstring path = folder;
    path.push_back(L'\0');
    COPYDATASTRUCT accepted{kCopyDataLaunchV1, static_cast<DWORD>(2 * path.size()), path.data()};
    EXPECT_EQ(SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&accepted)), 1);
    Pump();
    EXPECT_NE(ShownPath().find(L"version-one"), std::wstring::npos) << Narrow(ShownPath());
}

TEST_F(HostWindowTest, WhatTheHandlerTakesAndWhatItLeavesToTheDefaultProcedure) {
    // Windows assigns this number at run time and gives the same one to everyone who registers the
    // string, so the row matches what the handler compares with.
    const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    const struct {
        const char* name;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT result;
        bool handled;
    } rows[] = {
        {"message 0", 0, 0, 0, 0, false},
        {"a setting change of another name", WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), 0, false},
        {"the colour set changed, no window to apply it", WM_SETTINGCHANGE, 0,
         reinterpret_cast<LPARAM>(L"ImmersiveColorSet"), 0, true},
        {"the end of the session is allowed without a window", WM_QUERYENDSESSION, 0, 0, TRUE, true},
        {"a hot key without a window", WM_HOTKEY, 1, 0, 0, true},
        {"a new shell", taskbar_created, 0, 0, 0, true},
        {"the reap", AppMessage::ReapWindows, 0, 0, 0, true},
        {"a message of the direct route", AppMessage::FrameTick, 0, 0, 0, false},
        {"an offset that means nothing", WM_APP + 5, 0, 0, 0, false},
        {"WM_CLOSE goes to the procedure, which ignores it", WM_CLOSE, 0, 0, 0, false},
    };
    for (const auto& row : rows) {
        // The handler is called directly, because SendMessageW would return only a number and hide
        // whether the handler or the default procedure produced it.
        const HostWindow::Result result =
            HandleHostWindowMessage(*first_, host_, row.message, row.wparam, row.lparam);
        EXPECT_EQ(result.second, row.handled) << row.name;
        // The first value means something only for a handled message; otherwise the default
        // procedure supplies the answer.
        if (row.handled) {
            EXPECT_EQ(result.first, row.result) << row.name;
        }
    }
}

TEST_F(HostWindowTest, AtThePublishedWindowALaunchIsTakenUntilTheEndpointCloses) {
    OpenMainWindow();
    first_->testInstance = false;
    const std::wstring key = L"Local\\QuorlHostWindowTest-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_EQ(first_->instanceEndpoint.Acquire(key), kAcquiredPrimary);
    ASSERT_TRUE(first_->instanceEndpoint.Publish(host_));
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"published");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Each call makes a message with its own request id from the seed, so the second send is a new
    // request and not a repeat. The bytes are local, which is enough because SendMessageW returns
    // only after the handler has finished.
    const auto send = [this, &folder](uint32_t seed) {
        const GUID id{seed, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
        std::vector<uint8_t> bytes = BuildForwardedLaunch(folder, GetTickCount64() + 10000, id);
        COPYDATASTRUCT data{kCopyDataLaunch, static_cast<DWORD>(bytes.size()), bytes.data()};
        return SendMessageW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    EXPECT_EQ(send(1), 1) << "the published host window";
    first_->instanceEndpoint.Close();
    EXPECT_EQ(send(2), 0) << "after the endpoint was closed";
    // The launch accepted before Close is still waiting in the queue and must open even though the
    // endpoint is closed by now.
    Pump();
    EXPECT_NE(ShownPath().find(L"published"), std::wstring::npos) << Narrow(ShownPath());
    first_->testInstance = true;
}

}  // namespace
}  // namespace quorl
