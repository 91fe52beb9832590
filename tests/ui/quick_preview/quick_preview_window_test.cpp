// The quick preview's queue of commands for its owner, with a real owner window that records the
// messages it gets: the key each post carries, taking a record back once, the limit of waiting
// records, a queue that Close empties, and whether the preview counts as open.

#include "ui/quick_preview/quick_preview_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/message_pump.h"

namespace quorl::ui {
namespace {

// The owner records only kCommand; the other two numbers are passed to Create and, if they ever
// arrive, fall through to DefWindowProcW. The three must stay distinct, or a different message
// would be counted as a queued command.
constexpr UINT kNavigate = WM_APP + 54;
constexpr UINT kOpen = WM_APP + 55;
constexpr UINT kCommand = WM_APP + 65;

struct Posted {
    WPARAM command;
    LPARAM key;
};

// Global because the window procedure is a plain callback with no access to the fixture. It
// outlives each test, so SetUp clears it before the next owner is made.
std::vector<Posted> g_posted;

LRESULT CALLBACK RecordingOwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kCommand) {
        g_posted.push_back({wparam, lparam});
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeOwner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingOwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorlTest.PreviewOwner";
    // The result is not checked because every test runs this. From the second time in one process
    // the class already exists, registration fails, and CreateWindowExW uses the class registered
    // earlier.
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

QueuedPreviewCommand Command(int32_t kind, const std::wstring& path) {
    QueuedPreviewCommand command;
    command.kind = kind;
    command.path = path;
    // For C:\w\a.txt the last backslash is at index 4, so the name starts at 5 and is a.txt. With
    // no backslash, npos + 1 wraps to 0 and the whole path becomes the name.
    command.name = path.substr(path.find_last_of(L'\\') + 1);
    return command;
}

class QuickPreviewQueue : public ::testing::Test {
protected:
    void SetUp() override {
        g_posted.clear();
        owner_ = MakeOwner();
        ASSERT_NE(owner_, nullptr);
        ASSERT_TRUE(preview_.Create(owner_, kNavigate, kOpen, kCommand));
    }
    void TearDown() override {
        // The preview goes first because Windows destroys owned windows along with their owner.
        // The final pump keeps leftover messages on this thread from running into the next test.
        preview_.window.Destroy();
        if (owner_ != nullptr) DestroyWindow(owner_);
        test::PumpWindowMessages();
    }

    // Handles the posts that reached the owner so far.
    static void Deliver() { test::PumpWindowMessages(); }

    HWND owner_ = nullptr;
    QuickPreviewWindow preview_;
};

TEST_F(QuickPreviewQueue, EachCommandReachesTheOwnerUnderItsOwnKeyAndIsTakenOnce) {
    const HWND made = preview_.window.Get();
    ASSERT_TRUE(preview_.Create(owner_, kNavigate, kOpen, kCommand)) << "a second Create keeps the window";
    EXPECT_EQ(preview_.window.Get(), made);
    EXPECT_EQ(GetWindow(made, GW_OWNER), owner_);
    wchar_t class_name[64] = {};
    GetClassNameW(made, class_name, 64);
    EXPECT_STREQ(class_name, kQuickPreviewClass);

    QueuedPreviewCommand delete_command = Command(7, L"C:\\w\\a.txt");
    delete_command.permanent = true;
    delete_command.attributes = FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(preview_.QueueCommand(delete_command));
    ASSERT_TRUE(preview_.QueueCommand(Command(4, L"C:\\w\\b.txt")));
    EXPECT_EQ(preview_.QueuedCommandCount(), 2u);
    Deliver();
    ASSERT_EQ(g_posted.size(), 2u);
    // WPARAM carries the kind and LPARAM the key, and the posts arrive in the order they were
    // queued: 7, then 4.
    EXPECT_EQ(g_posted[0].command, 7u);
    EXPECT_EQ(g_posted[1].command, 4u);
    EXPECT_NE(g_posted[0].key, 0);
    EXPECT_NE(g_posted[0].key, g_posted[1].key) << "five deletes in a row are five records";

    QueuedPreviewCommand taken;
    // The second record is taken before the first, which shows that the lookup goes by key and not
    // by position in the queue.
    ASSERT_TRUE(preview_.TakeQueuedCommand(static_cast<uint64_t>(g_posted[1].key), taken));
    EXPECT_EQ(taken.kind, 4);
    EXPECT_EQ(taken.path, L"C:\\w\\b.txt");
    ASSERT_TRUE(preview_.TakeQueuedCommand(static_cast<uint64_t>(g_posted[0].key), taken));
    EXPECT_EQ(taken.kind, 7);
    EXPECT_EQ(taken.name, L"a.txt");
    EXPECT_TRUE(taken.permanent);
    EXPECT_EQ(taken.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(preview_.TakeQueuedCommand(static_cast<uint64_t>(g_posted[0].key), taken)) << "taken once";
    EXPECT_FALSE(preview_.TakeQueuedCommand(12345, taken)) << "a key never given out";
    EXPECT_EQ(preview_.QueuedCommandCount(), 0u);
}

TEST_F(QuickPreviewQueue, WhatCannotBeQueuedPostsNothing) {
    QueuedPreviewCommand no_command = Command(0, L"C:\\w\\a.txt");
    EXPECT_FALSE(preview_.QueueCommand(no_command)) << "command 0";
    QueuedPreviewCommand no_path = Command(3, L"C:\\w\\a.txt");
    // The kind and name stay filled in, so the empty path alone must cause the refusal.
    no_path.path.clear();
    EXPECT_FALSE(preview_.QueueCommand(no_path)) << "an empty path";
    QuickPreviewWindow unmade;
    EXPECT_FALSE(unmade.QueueCommand(Command(3, L"C:\\w\\a.txt"))) << "a preview without an owner";
    // Pump before checking: a post made by mistake would otherwise still sit in the message queue,
    // and g_posted would be empty either way.
    Deliver();
    EXPECT_TRUE(g_posted.empty());
    EXPECT_EQ(preview_.QueuedCommandCount(), 0u);
}

TEST_F(QuickPreviewQueue, ThirtyTwoRecordsWaitAtMostAndAFailedPostKeepsNone) {
    for (size_t i = 0; i < QuickPreviewWindow::kMaxQueuedCommands; ++i) {
        ASSERT_TRUE(preview_.QueueCommand(Command(3, L"C:\\w\\a.txt"))) << i;
    }
    EXPECT_FALSE(preview_.QueueCommand(Command(3, L"C:\\w\\a.txt"))) << "the 33rd is dropped";
    EXPECT_EQ(preview_.QueuedCommandCount(), QuickPreviewWindow::kMaxQueuedCommands);
    Deliver();
    // Exactly 32 posts show that the refused command sent none. Delivery frees no room; the
    // records wait until they are taken.
    ASSERT_EQ(g_posted.size(), QuickPreviewWindow::kMaxQueuedCommands);

    // Once the owner took one, there is room again, under a key that no waiting record has.
    QueuedPreviewCommand taken;
    ASSERT_TRUE(preview_.TakeQueuedCommand(static_cast<uint64_t>(g_posted[5].key), taken));
    // Cleared so that index 0 below is the new post. 31 older records still wait, all of kind 3,
    // so getting kind 2 back shows that the new key found the new record.
    g_posted.clear();
    ASSERT_TRUE(preview_.QueueCommand(Command(2, L"C:\\w\\b.txt")));
    Deliver();
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_TRUE(preview_.TakeQueuedCommand(static_cast<uint64_t>(g_posted[0].key), taken));
    EXPECT_EQ(taken.kind, 2);

    // An owner that is gone gets no post, and the record is not kept for it.
    preview_.Close();
    DestroyWindow(owner_);
    // Set to null so that TearDown does not destroy the same handle again.
    owner_ = nullptr;
    // Close has already emptied the queue of the 31 older records, so a count of 0 afterwards
    // shows that this refused command left nothing behind.
    EXPECT_FALSE(preview_.QueueCommand(Command(3, L"C:\\w\\a.txt")));
    EXPECT_EQ(preview_.QueuedCommandCount(), 0u);
}

TEST_F(QuickPreviewQueue, ThePreviewIsOpenOnlyWhileShownAndClosingDropsWhatWaits) {
    EXPECT_FALSE(preview_.IsOpen()) << "made hidden";
    // Shows the window without activating it, so the test does not take the focus.
    ShowWindow(preview_.window.Get(), SW_SHOWNOACTIVATE);
    EXPECT_TRUE(preview_.IsOpen());
    ASSERT_TRUE(preview_.QueueCommand(Command(1, L"C:\\w\\a.txt")));
    preview_.Close();
    EXPECT_FALSE(preview_.IsOpen());
    EXPECT_FALSE(IsWindowVisible(preview_.window.Get()));
    EXPECT_NE(preview_.window.Get(), nullptr) << "kept for the next use";
    // Close drops the record but does not recall the message already posted. An owner must
    // therefore expect a key for which TakeQueuedCommand returns false.
    Deliver();
    ASSERT_EQ(g_posted.size(), 1u) << "the post was on its way";
    QueuedPreviewCommand taken;
    EXPECT_FALSE(preview_.TakeQueuedCommand(static_cast<uint64_t>(g_posted[0].key), taken))
        << "a command for an item no longer shown finds nothing";

    // TearDown calls Destroy once more after this, so the call has to tolerate a window that is
    // already gone.
    preview_.window.Destroy();
    EXPECT_FALSE(preview_.IsOpen()) << "no window";
}

}  // namespace
}  // namespace quorl::ui
