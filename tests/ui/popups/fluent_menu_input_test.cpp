// The popup menu's loop under the display's pointer and keyboard (SendInput): the submenu's hover delay,
// Esc, access keys, right clicks, the wheel, clicks outside the menu, keys with Ctrl for the owner, and
// a close chord that waits for the menu.

#include "tests/ui/popups/fluent_menu_fixture.h"

#include "common/unique_handle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace quorl::ui::menu_test {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Records, while it is installed, when the thread's submenu window was first shown. The menu shows
// it from its own loop with SetWindowPos, so the time is taken inside that call, however late the
// test's own steps come round to look.
class SubmenuShowings {
public:
    // Publishes the object before the hook is installed, because the hook procedure is a static
    // function with no parameter for an object and finds it only through `current_`. One instance
    // can therefore record at a time. The hook covers the calling thread alone, which has to be
    // the thread that runs the menu's loop.
    SubmenuShowings() {
        current_ = this;
        hook_.Reset(SetWindowsHookExW(WH_CALLWNDPROCRET, &SubmenuShowings::Hook, nullptr, GetCurrentThreadId()));
    }
    // Unhooks in the body, before the pointer is cleared. Left to the member's own destructor, the
    // hook would outlive this body and run for a while with no object to write to.
    ~SubmenuShowings() {
        hook_.Reset();
        current_ = nullptr;
    }
    SubmenuShowings(const SubmenuShowings&) = delete;
    SubmenuShowings& operator=(const SubmenuShowings&) = delete;

    // False when the hook could not be installed; `first` would then stay empty however often the
    // submenu was shown.
    bool Installed() const { return hook_.IsValid(); }
    // Empty until the first showing is seen. Later showings leave it alone, so a submenu that
    // closes and opens again doesn't move the time.
    std::optional<SteadyClock::time_point> first;

private:
    // Called after a window procedure of this thread has handled a sent message. The order of the
    // conditions matters: `message` may be read only for HC_ACTION, and its lParam points to a
    // WINDOWPOS only for WM_WINDOWPOSCHANGED. SWP_SHOWWINDOW picks out the change that makes the
    // window visible from mere moves and resizes, and the window lookup comes last, so it runs
    // only for such a change.
    static LRESULT CALLBACK Hook(int code, WPARAM wparam, LPARAM lparam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
        if (code == HC_ACTION && current_ != nullptr && !current_->first && message->message == WM_WINDOWPOSCHANGED &&
            (reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_SHOWWINDOW) != 0 &&
            message->hwnd == FindMenuWindow(L"QuorlSubMenu")) {
            current_->first = SteadyClock::now();
        }
        // Passes the call on in every case, recorded or not, so other hooks on the thread still
        // get it.
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
    static inline SubmenuShowings* current_ = nullptr;
    common::UniqueHook hook_;
};

class MenuInputTest : public MenuTestBase {
protected:
    void SetUp() override {
        // The base has to go first: it puts the owner in front and creates the menu. The pointer
        // belongs to the desktop and would otherwise stay where the previous test left it.
        MenuTestBase::SetUp();
        // The pointer starts away from where the menus open.
        MovePointerTo(POINT{5, 5});
    }

    // A step that waits until the opening animation has ended.
    std::function<bool()> Opened() {
        // The step timer calls this again on each tick until it returns true, so the next step
        // doesn't start while the menu is still partly transparent.
        return [this] { return menu_.isOpen && menu_.alpha == 255; };
    }

};

// Takes two times on the same clock, the start of the hover from the menu and the first showing
// from the hook, and checks the gap between them. It then presses Esc twice: the first must close
// only the submenu, the second the menu.
TEST_F(MenuInputTest, TheSubmenuOpensAfterThePointerRestsAndEscClosesItFirst) {
    std::vector<FluentMenuItem> entries = Entries(3);
    entries[0].submenu = Entries(2, 10);
    // The hover delay runs on the menu's own clock from the pointer move that its loop handled, so the
    // times are compared with that start, not with when this test sent the move: under load the move
    // reaches the loop late, and that lateness is no part of the delay.
    const SubmenuShowings showings;
    ASSERT_TRUE(showings.Installed());
    SteadyClock::time_point sent{};
    // Stays empty if the step that sets it never runs, which keeps a timed-out run apart from a
    // real time.
    std::optional<SteadyClock::time_point> hoverStarted;
    bool menuOpenAfterFirstEsc = false;
    const uint32_t chosen = PopupWith(
        POINT{120, 120}, std::move(entries),
        {Opened(),
         [&] {
             // Taken before the move is sent, so a hover caused by that move can't have an earlier
             // start.
             sent = SteadyClock::now();
             MovePointerTo(RowCentre(menu_, 0));
             return true;
         },
         [&] {
             if (!Shown(L"QuorlSubMenu")) return false;
             // Opening the submenu ends the pending hover but leaves its start in place.
             hoverStarted = menu_.pendingSince;
             PressKey(VK_ESCAPE);
             return true;
         },
         [&] {
             // Waits until the submenu is gone before looking at the menu, since the key press is
             // handled only after the previous step has returned.
             if (Shown(L"QuorlSubMenu")) return false;
             menuOpenAfterFirstEsc = menu_.isOpen && !menu_.closing && menu_.submenuIndex == -1;
             PressKey(VK_ESCAPE);
             return true;
         }});
    // The entries' ids start at 1, so 0 can't be mistaken for a chosen entry.
    EXPECT_EQ(chosen, 0u);
    // These two must stop the test on failure, as the lines below dereference both values.
    ASSERT_TRUE(hoverStarted.has_value());
    ASSERT_TRUE(showings.first.has_value());
    EXPECT_GE(*hoverStarted, sent) << "the hover began before the pointer came to the entry";
    // The accepted gap runs from 200 ms up to, but not including, 2000 ms: 400 ms passes, 150 ms
    // fails. The wide upper bound leaves room for a loaded machine.
    EXPECT_GE(*showings.first - *hoverStarted, std::chrono::milliseconds(200));
    EXPECT_LT(*showings.first - *hoverStarted, std::chrono::milliseconds(2000));
    EXPECT_TRUE(menuOpenAfterFirstEsc);
}

// Rows 1 and 3 share the key C. Starting from row 0, three presses must go to row 1, then row 3,
// then round to row 1 again, with the menu open throughout.
TEST_F(MenuInputTest, AnAccessKeyOfTwoEntriesMovesTheHighlightAndChoosesNothing) {
    std::vector<FluentMenuItem> entries = {Entry(1, L"Open"), Entry(2, L"Copy (C)"), Entry(3, L"Paste"),
                                           Entry(4, L"Clone (C)")};
    std::vector<int32_t> highlights;
    bool stillOpen = false;
    const uint32_t chosen = PopupWith(POINT{120, 120}, std::move(entries),
                                      {Opened(),
                                       [&] {
                                           PressKey('C');
                                           return true;
                                       },
                                       [&] {
                                           if (menu_.highlight == 0) return false;
                                           highlights.push_back(menu_.highlight);
                                           PressKey('C');
                                           return true;
                                       },
                                       [&] {
                                           // Each press is sent only after the effect of the one
                                           // before has shown, so every stop is recorded. `back()`
                                           // is valid here because the previous step has pushed a
                                           // value.
                                           if (menu_.highlight == highlights.back()) return false;
                                           highlights.push_back(menu_.highlight);
                                           PressKey('C');
                                           return true;
                                       },
                                       [&] {
                                           if (menu_.highlight == highlights.back()) return false;
                                           highlights.push_back(menu_.highlight);
                                           stillOpen = menu_.isOpen && !menu_.closing;
                                           PressKey(VK_ESCAPE);
                                           return true;
                                       }});
    EXPECT_EQ(chosen, 0u);
    EXPECT_EQ(highlights, (std::vector<int32_t>{1, 3, 1}));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(owner_->Seen().keys.empty());
}

// The choice itself has to end the menu, so there is no Esc step. If the key did nothing, the
// owner's deadline would dismiss the menu and PopupWith would report the timeout. The result is
// the entry's id, 2, not its row, 1.
TEST_F(MenuInputTest, AnAccessKeyOfOneEntryChoosesIt) {
    std::vector<FluentMenuItem> entries = {Entry(1, L"Open"), Entry(2, L"Rename (R)"), Entry(3, L"Paste")};
    const uint32_t chosen = PopupWith(POINT{120, 120}, std::move(entries), {Opened(), [&] {
                                                                                PressKey('R');
                                                                                return true;
                                                                            }});
    EXPECT_EQ(chosen, 2u);
}

TEST_F(MenuInputTest, ARightClickOnAnEntryNeitherChoosesNorCloses) {
    bool stillOpen = false;
    int32_t lit = -1;
    const uint32_t chosen = PopupWith(POINT{120, 120}, Entries(4),
                                      {Opened(),
                                       [&] {
                                           MovePointerTo(RowCentre(menu_, 1));
                                           return true;
                                       },
                                       [&] {
                                           // The highlight on row 1 shows that the loop has
                                           // handled the pointer move, so the right click lands on
                                           // an entry.
                                           if (menu_.highlight != 1) return false;
                                           SendMouseEvents({MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP});
                                           // The same pointer then moves to the next row: the loop has
                                           // handled the right click before that move.
                                           MovePointerTo(RowCentre(menu_, 2));
                                           return true;
                                       },
                                       [&] {
                                           if (menu_.highlight != 2) return false;
                                           stillOpen = menu_.isOpen && !menu_.closing;
                                           lit = menu_.highlight;
                                           PressKey(VK_ESCAPE);
                                           return true;
                                       }});
    EXPECT_EQ(chosen, 0u);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(lit, 2);
}

// Row 2 carries id 3, as Entries numbers from 1.
TEST_F(MenuInputTest, AClickChoosesTheEntryUnderThePointer) {
    const uint32_t chosen = PopupWith(POINT{120, 120}, Entries(4),
                                      {Opened(),
                                       [&] {
                                           MovePointerTo(RowCentre(menu_, 2));
                                           return true;
                                       },
                                       [&] {
                                           if (menu_.highlight != 2) return false;
                                           SendMouseEvents({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
                                           return true;
                                       }});
    EXPECT_EQ(chosen, 3u);
    // The menu lies over the owner window here, so a press that fell through to the owner would be
    // counted.
    EXPECT_EQ(owner_->Seen().leftPresses, 0);
}

TEST_F(MenuInputTest, AWheelNotchScrollsThreeRows) {
    // With 30 entries and at most 6 rows in view, the menu has something to scroll.
    menu_.maxRows = 6;
    // No row top is negative, so a step that never ran can't pass the comparison at the end.
    float offset = -1;
    const uint32_t chosen = PopupWith(POINT{120, 120}, Entries(30),
                                      {Opened(),
                                       [&] {
                                           MovePointerTo(RowCentre(menu_, 1));
                                           return true;
                                       },
                                       [&] {
                                           if (menu_.highlight != 1) return false;
                                           // A negative delta turns the wheel towards the user,
                                           // which scrolls down the list.
                                           Wheel(-WHEEL_DELTA);
                                           return true;
                                       },
                                       [&] {
                                           if (menu_.scrollOffset < 1) return false;
                                           offset = menu_.scrollOffset;
                                           PressKey(VK_ESCAPE);
                                           return true;
                                       }});
    EXPECT_EQ(chosen, 0u);
    // The top of row 3 is the height of the three rows above it, so from an offset of 0 one notch
    // must bring row 3 to the top.
    EXPECT_FLOAT_EQ(offset, menu_.mainLayout.RowTop(3));
}

TEST_F(MenuInputTest, AClickInTheOwnerOutsideTheMenuCancelsWithoutFadeAndReachesTheOwner) {
    RECT ownerFrame{};
    GetWindowRect(owner_->Hwnd(), &ownerFrame);
    const uint32_t chosen = PopupWith(POINT{ownerFrame.left + 20, ownerFrame.top + 20}, Entries(3),
                                      {Opened(), [&] {
                                           // With the owner at its default place, the frame runs
                                           // from (40, 40) to (680, 520): the menu opens at (60,
                                           // 60) and the click falls at (650, 490), far from its
                                           // three rows.
                                           MovePointerTo(POINT{ownerFrame.right - 30, ownerFrame.bottom - 30});
                                           SendMouseEvents({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
                                           return true;
                                       }});
    EXPECT_EQ(chosen, 0u);
    EXPECT_FALSE(menu_.closing);  // gone at once, no fade
    EXPECT_FALSE(IsWindowVisible(menu_.window.Get()));
    // No messages are dispatched between the end of Popup and this check, so the press must have
    // reached the owner before Popup returned.
    EXPECT_EQ(owner_->Seen().leftPresses, 1);
}

TEST_F(MenuInputTest, KeysWithCtrlReachTheOwnerAndItsCloseChordWaitsForTheMenu) {
    // Starts as true so that the test fails if the step that looks at it never runs.
    bool closedWhileOpen = true;
    const uint32_t chosen = PopupWith(POINT{120, 120}, Entries(3),
                                      {Opened(),
                                       [&] {
                                           PressKey('C', {VK_CONTROL});
                                           return true;
                                       },
                                       [&] {
                                           if (owner_->Seen().keys.empty()) return false;
                                           PressKey('W', {VK_CONTROL, VK_SHIFT});
                                           return true;
                                       },
                                       [&] {
                                           // The owner counts a close request before it decides
                                           // whether to defer it, so the count rises while
                                           // `closed` is still false.
                                           if (owner_->Seen().closeRequests == 0) return false;
                                           closedWhileOpen = owner_->Seen().closed || !menu_.isOpen;
                                           PressKey(VK_ESCAPE);
                                           return true;
                                       }});
    EXPECT_EQ(chosen, 0u);
    // Guards the indexing below. Ctrl and Shift themselves are left out of `keys`, so C and W are
    // the first two.
    ASSERT_GE(owner_->Seen().keys.size(), 2u);
    EXPECT_EQ(owner_->Seen().keys[0], static_cast<UINT>('C'));
    EXPECT_EQ(owner_->Seen().keys[1], static_cast<UINT>('W'));
    EXPECT_FALSE(closedWhileOpen);
    EXPECT_FALSE(owner_->Seen().closed);
    // The menu's loop has ended, so the test empties the thread's queue itself to let the deferred
    // close reach the owner. Before this the owner must still be open, afterwards closed.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_TRUE(owner_->Seen().closed);
}

TEST_F(MenuInputTest, ActivatingAnotherWindowCancelsTheMenu) {
    HWND other = CreateWindowExW(0, L"STATIC", L"Other", WS_POPUP | WS_VISIBLE, 700, 500, 80, 60, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    // Showing the other window may have activated it. The owner has to be in front again before
    // the menu opens, or the step below would change nothing.
    SetForegroundWindow(owner_->Hwnd());
    const uint32_t chosen = PopupWith(POINT{120, 120}, Entries(3), {Opened(), [&] {
                                                                        SetForegroundWindow(other);
                                                                        return true;
                                                                    }});
    EXPECT_EQ(chosen, 0u);
    EXPECT_FALSE(menu_.closing);
    DestroyWindow(other);
}

}  // namespace
}  // namespace quorl::ui::menu_test
