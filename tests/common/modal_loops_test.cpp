// The count of modal loops per window with the requests that wait for them, and the run and
// dismissal of a modal popup over a real owner window: the owner disabled while the popup runs,
// keys sent to the owner handed to the popup, owned windows hidden first, WM_QUIT passed on.

#include "common/modal_loops.h"
#include "ui/popups/modal_popup.h"

#include "tests/ui/modal_test_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace quorl::ui {
namespace {

// A top-level window that keeps the application messages it receives.
class RecordingWindow {
public:
    // A second instance registers the same class name again, which fails because the class already
    // exists. The result is ignored, since window creation needs only the name; a real failure
    // shows as a null Get().
    RecordingWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestRecorder";
        RegisterClassExW(&wc);
        // The this pointer travels in the creation parameters to WM_NCCREATE, where Procedure
        // stores it. The object must therefore stay at its address for as long as the window
        // lives.
        window_ = CreateWindowExW(0, L"QuorlTestRecorder", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    }
    ~RecordingWindow() {
        // A test may destroy the window through the raw handle, which leaves window_ set. IsWindow
        // keeps the destructor from destroying it a second time.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    }
    HWND Get() const { return window_; }
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Filled in arrival order and only when a message is dispatched, so it stays empty while
    // posted requests still wait in the queue.
    std::vector<Received> received;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        // Messages sent before WM_NCCREATE find no stored pointer and take the default path below.
        auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Application messages run from WM_APP to 0xBFFF; from 0xC000 on come registered window
        // messages. The bounds keep system traffic out of the record, so tests can compare exact
        // counts.
        if (self != nullptr && message >= WM_APP && message < 0xC000) {
            self->received.push_back({message, wParam, lParam});
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

// Whether a message for the window is waiting in the thread's queue.
bool MessageWaiting(HWND window) {
    // PM_NOREMOVE leaves the message queued, so asking does not change what a later pump delivers.
    MSG message{};
    return PeekMessageW(&message, window, 0, 0, PM_NOREMOVE | PM_NOYIELD) != 0;
}

TEST(ModalLoopScopeTest, CountsNestedLoopsPerWindowAndIgnoresANullOwner) {
    RecordingWindow first;
    RecordingWindow second;
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(ModalLoopDepth(first.Get()), 0);
    {
        ModalLoopScope outer(first.Get());
        EXPECT_EQ(ModalLoopDepth(first.Get()), 1);
        {
            ModalLoopScope inner(first.Get());
            // A scope without an owner must count for nothing: with it alive, the depth of the
            // first window is still 2 and that of a null handle 0.
            ModalLoopScope none(nullptr);
            EXPECT_EQ(ModalLoopDepth(first.Get()), 2);
            EXPECT_EQ(ModalLoopDepth(second.Get()), 0);
            EXPECT_EQ(ModalLoopDepth(nullptr), 0);
        }
        EXPECT_EQ(ModalLoopDepth(first.Get()), 1);
    }
    EXPECT_EQ(ModalLoopDepth(first.Get()), 0);
}

// DeferWhileModal returns true when it has kept the request and false when no loop runs for that
// window, in which case nothing is posted. Here WM_APP + 5 is deferred at depth 2 and WM_APP + 6
// at depth 1. The end of the inner scope releases nothing; the end of the outer one releases both,
// oldest first.
TEST(ModalLoopScopeTest, ARequestWaitsForTheOutermostLoopAndArrivesInOrder) {
    RecordingWindow window;
    RecordingWindow other;
    ASSERT_NE(window.Get(), nullptr);
    EXPECT_FALSE(DeferWhileModal(window.Get(), WM_APP + 5, 1, 2)) << "no loop runs";
    EXPECT_FALSE(DeferWhileModal(nullptr, WM_APP + 5, 1, 2));
    EXPECT_FALSE(MessageWaiting(window.Get()));
    {
        ModalLoopScope outer(window.Get());
        {
            ModalLoopScope inner(window.Get());
            EXPECT_TRUE(DeferWhileModal(window.Get(), WM_APP + 5, 1, 2));
            EXPECT_FALSE(DeferWhileModal(other.Get(), WM_APP + 9, 0, 0)) << "another window has no loop";
        }
        EXPECT_FALSE(MessageWaiting(window.Get())) << "the outer loop still runs";
        EXPECT_TRUE(DeferWhileModal(window.Get(), WM_APP + 6, 3, 4));
    }
    // Checked before any pumping: the requests are posted to the queue when the outer scope ends,
    // not delivered from inside its destructor.
    EXPECT_TRUE(MessageWaiting(window.Get()));
    test::PumpUntil([&] { return window.received.size() >= 2; }, 2000);
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0].message, static_cast<UINT>(WM_APP + 5));
    EXPECT_EQ(window.received[0].wParam, 1u);
    EXPECT_EQ(window.received[0].lParam, 2);
    EXPECT_EQ(window.received[1].message, static_cast<UINT>(WM_APP + 6));
    EXPECT_EQ(window.received[1].wParam, 3u);
    EXPECT_TRUE(other.received.empty());
    EXPECT_FALSE(DeferWhileModal(window.Get(), WM_APP + 5, 1, 2)) << "the loops are over";
}

TEST(ModalLoopScopeTest, AWindowDestroyedUnderItsLoopGetsNothingAndLeavesNoCount) {
    HWND gone = nullptr;
    {
        RecordingWindow window;
        gone = window.Get();
        // Locals are destroyed in reverse order, so this scope ends before the RecordingWindow
        // does, and it ends with a handle that is already dead. It must then drop both its count
        // and the waiting request.
        ModalLoopScope loop(gone);
        EXPECT_TRUE(DeferWhileModal(gone, WM_APP + 7, 0, 0));
        DestroyWindow(gone);
    }
    EXPECT_EQ(ModalLoopDepth(gone), 0);
    MSG message{};
    // A null window filter covers all windows of this thread and also messages posted to the
    // thread itself, so a request that went astray would be found too.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_APP + 7, WM_APP + 7, PM_NOREMOVE));
}

// A bare modal popup: its WM_DESTROY ends its loop, and it keeps the keys it receives.
struct TestPopup {
    HWND window = nullptr;
    // RunModalPopup is handed this flag and its loop runs until the flag is set, either by Close
    // or by WM_DESTROY.
    bool done = false;
    std::vector<WPARAM> keys;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<TestPopup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // A window of this class created with a null parameter, like the owned window in the first
        // popup test, has no TestPopup behind it. Its destruction therefore does not end the
        // popup's loop.
        if (self != nullptr) {
            if (message == WM_DESTROY) self->done = true;
            if (message == WM_KEYDOWN) self->keys.push_back(wParam);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    bool Create(HWND owner, int width, int height) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestModalPopup";
        RegisterClassExW(&wc);
        // For a WS_POPUP window the parent argument names the owner, so the system destroys the
        // popup along with it. The window starts hidden; showing it is left to the run.
        window = CreateWindowExW(0, L"QuorlTestModalPopup", L"Popup", WS_POPUP, 0, 0, width, height, owner,
                                 nullptr, GetModuleHandleW(nullptr), this);
        return window != nullptr;
    }
    // The close path of a modal popup.
    void Close(HWND owner) {
        done = true;
        // The handle is copied because the run clears the window member, as the first popup test
        // checks.
        const HWND closing = window;
        // The dismissal enables the owner and must come before DestroyWindow. If the popup
        // vanished while its owner was still disabled, the system could not activate the owner and
        // might bring another application's window forward.
        DismissModalPopup(closing, owner);
        DestroyWindow(closing);
    }
};

TEST(ModalPopupTest, DisablesTheOwnerWhileRunningAndHidesOwnedWindowsFirstOnClose) {
    test::TestOwner owner;
    test::ScriptWindow script;
    ASSERT_TRUE(script.Ready());
    TestPopup popup;
    ASSERT_TRUE(popup.Create(owner.Get(), 240, 120));
    // A window owned by the popup, as a menu or tooltip of it would be.
    const HWND owned = CreateWindowExW(WS_EX_TOOLWINDOW, L"QuorlTestModalPopup", L"Owned", WS_POPUP, 0, 0, 50, 20,
                                       popup.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owned, nullptr);
    ShowWindow(owned, SW_SHOWNOACTIVATE);
    // RunModalPopup nulls popup.window, so the checks after the run need their own copy of the
    // handle.
    const HWND popupWindow = popup.window;

    bool ownerDisabled = false;
    bool popupShown = false;
    // Starts at a value no count can have, so a step that never ran cannot pass for a measured
    // depth.
    int depth = -1;
    bool ownedHidden = false;
    bool ownerEnabledByDismiss = false;
    // The step runs inside the loop of RunModalPopup, the only time the disabled owner and the
    // depth of 1 can be seen. It stores its findings in locals, which are checked once the run has
    // returned. Visibility of the owned window is read between dismissal and destruction, because
    // afterwards the window no longer exists.
    script.Post([&] {
        ownerDisabled = !IsWindowEnabled(owner.Get());
        popupShown = IsWindowVisible(popupWindow) != FALSE;
        depth = ModalLoopDepth(owner.Get());
        DismissModalPopup(popupWindow, owner.Get());
        ownedHidden = !IsWindowVisible(owned);
        ownerEnabledByDismiss = IsWindowEnabled(owner.Get()) != FALSE;
        popup.done = true;
        DestroyWindow(popupWindow);
    });
    RunModalPopup(popup.window, owner.Get(), popup.done);

    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(popupShown);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(ownedHidden);
    EXPECT_TRUE(ownerEnabledByDismiss);
    EXPECT_EQ(popup.window, nullptr) << "the run clears the popup handle";
    EXPECT_FALSE(IsWindow(popupWindow));
    EXPECT_FALSE(IsWindow(owned)) << "owned windows go with the popup";
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    EXPECT_EQ(ModalLoopDepth(owner.Get()), 0);
}

TEST(ModalPopupTest, APopupDestroyedFromOutsideEndsItsLoopAndTheOwnerIsEnabledAgain) {
    test::TestOwner owner;
    test::ScriptWindow script;
    TestPopup popup;
    ASSERT_TRUE(popup.Create(owner.Get(), 200, 100));
    const HWND popupWindow = popup.window;
    // No dismissal takes place here. WM_DESTROY sets done, which ends the loop, and the run itself
    // has to enable the owner again.
    script.Post([&] { DestroyWindow(popupWindow); });
    RunModalPopup(popup.window, owner.Get(), popup.done);
    EXPECT_TRUE(popup.done);
    EXPECT_FALSE(IsWindow(popupWindow));
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
}

TEST(ModalPopupTest, KeysSentToTheDisabledOwnerReachThePopup) {
    test::TestOwner owner;
    test::ScriptWindow script;
    TestPopup popup;
    ASSERT_TRUE(popup.Create(owner.Get(), 200, 100));
    script.Post([&] {
        PostMessageW(owner.Get(), WM_KEYDOWN, VK_F5, 1);
        // The lParam of 1 is a repeat count with the Alt bit, bit 29, clear, which is how F10
        // pressed alone arrives. TestPopup records only WM_KEYDOWN, so finding F10 in its keys
        // shows that the message was changed on the way.
        PostMessageW(owner.Get(), WM_SYSKEYDOWN, VK_F10, 1);
        // Posted from within the first step, after both keys, so that the popup is still open when
        // they are handled. Closing it directly here would end the loop before either key was
        // read.
        script.Post([&] { popup.Close(owner.Get()); });
    });
    RunModalPopup(popup.window, owner.Get(), popup.done);
    EXPECT_EQ(popup.keys, (std::vector<WPARAM>{VK_F5, VK_F10})) << "F10 without Alt arrives as a plain key";
}

TEST(ModalPopupTest, QuitEndsTheLoopAndIsPostedAgainWithItsCode) {
    test::TestOwner owner;
    test::ScriptWindow script;
    TestPopup popup;
    ASSERT_TRUE(popup.Create(owner.Get(), 200, 100));
    const HWND popupWindow = popup.window;
    // Nothing closes the popup or sets done, so WM_QUIT alone has to end the loop. The run
    // consumes that message and must post it again, or an enclosing loop would never learn of the
    // quit.
    script.Post([] { PostQuitMessage(37); });
    RunModalPopup(popup.window, owner.Get(), popup.done);
    EXPECT_FALSE(IsWindow(popupWindow)) << "the run destroys a popup its loop left alive";
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    MSG message{};
    // PM_REMOVE also takes the quit off this thread's queue, where it would otherwise end the
    // message loop of a later test.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 37u);
}

TEST(ModalPopupTest, APopupWithoutOwnerIsCentredOnItsMonitor) {
    test::ScriptWindow script;
    TestPopup popup;
    ASSERT_TRUE(popup.Create(nullptr, 300, 160));
    RECT frame{};
    RECT work{};
    // Measured inside the loop, because the popup is created at 0,0, is placed by the run and is
    // gone when the run returns.
    script.Post([&] {
        GetWindowRect(popup.window, &frame);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(MonitorFromWindow(popup.window, MONITOR_DEFAULTTONEAREST), &info);
        work = info.rcWork;
        popup.Close(nullptr);
    });
    RunModalPopup(popup.window, nullptr, popup.done);
    EXPECT_EQ(frame.right - frame.left, 300);
    // One pixel of tolerance covers the integer halving. In a work area 1041 high, a popup of 160
    // may sit at 440 or 441, giving a centre of 520 or 521 against 520.
    EXPECT_LE(std::abs((frame.left + frame.right) / 2 - (work.left + work.right) / 2), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - (work.top + work.bottom) / 2), 1);
}

TEST(ModalPopupTest, DismissingNothingOrADestroyedPopupDoesNothing) {
    test::TestOwner owner;
    // Disabled by hand, so that a dismissal that wrongly enabled the owner would show.
    EnableWindow(owner.Get(), FALSE);
    DismissModalPopup(nullptr, owner.Get());
    EXPECT_FALSE(IsWindowEnabled(owner.Get())) << "a null popup leaves the owner alone";
    TestPopup popup;
    ASSERT_TRUE(popup.Create(owner.Get(), 100, 50));
    const HWND gone = popup.window;
    // The popup handle is now stale but not null, the second case the dismissal must ignore.
    DestroyWindow(gone);
    DismissModalPopup(gone, owner.Get());
    EXPECT_FALSE(IsWindowEnabled(owner.Get()));
    EnableWindow(owner.Get(), TRUE);
}

}  // namespace
}  // namespace quorl::ui
