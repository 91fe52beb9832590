// Merging real windows of this process into one another and taking the merges back, and the window
// overview over them: what the windows hold, which exist, and what the target's toast offers.

#include "app/window/window_merge.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/window_identity.h"
#include "app/window/window_overview.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "tests/app/first_window_fixture.h"
#include "tests/support/text.h"
#include "ui/renderer/window_overview.h"

namespace quorl {
namespace {

// Builds real windows with known strips on top of the fixture's first window. Tests describe tabs
// with the short notation of Fill, merge or drag them, and read the result back through Strip.
// Merges destroy windows, so a test copies the HWND it needs beforehand and does not touch the
// merged window's state afterwards.
class WindowMergeWindowTest : public test::FirstWindowTest {
protected:
    void SetUp() override {
        FirstWindowTest::SetUp();
        // The tests compare toast and overview texts literally, so the language is fixed instead
        // of following the machine's.
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        // Drains what creating the first window queued, so that it does not run in the middle of a
        // test.
        Pump();
    }

    // A further window with tabs at C:\<name> for each name; a leading '*' pins the tab, a digit
    // after '/' puts it in that group (made in the window).
    AppState* Window(const std::vector<std::wstring>& names) {
        const HWND handle = CreateBrowserWindow(*first_, NewWindowRequest{});
        AppState* state = FindRegisteredWindow(handle);
        // Callers check for null with ASSERT_NE, which ends the test before the pointer is used.
        if (state == nullptr) return nullptr;
        // Replaces whatever tabs the window opened with. An empty list leaves a window without
        // tabs, which one test needs.
        Fill(*state, names);
        return state;
    }

    // Rebuilds tabs and groups together, so the group ids on the tabs match the group list. The
    // old panes are destroyed on the way, which is why the active tab has to be synced at the end.
    static void Fill(AppState& state, const std::vector<std::wstring>& names) {
        state.tabs.tabs.clear();
        state.tabs.groups.clear();
        for (const std::wstring& given : names) {
            std::wstring name = given;
            const bool pinned = !name.empty() && name[0] == L'*';
            if (pinned) name.erase(0, 1);
            int32_t group = 0;
            if (const size_t slash = name.find(L'/'); slash != std::wstring::npos) {
                group = std::stoi(name.substr(slash + 1));
                name.resize(slash);
            }
            auto tab = ListedTab(L"C:\\" + name);
            tab->pinned = pinned;
            tab->group_id = group;
            // The group is made by the first tab that names it; later tabs with the same digit
            // only join it, so the list holds no duplicate id.
            if (group != 0 && std::none_of(state.tabs.groups.begin(), state.tabs.groups.end(),
                                           [&](const app::TabGroup& g) { return g.id == group; })) {
                state.tabs.groups.push_back({group, L"group " + std::to_wstring(group), 0x4CC2FF, false});
                // Keeps the counter above each id in use: "C/1" raises it to at least 2. A higher
                // value already set stays as it is.
                state.tabs.next_group_id = std::max(state.tabs.next_group_id, group + 1);
            }
            state.tabs.tabs.push_back(std::move(tab));
        }
        state.tabs.active_tab = 0;
        // The window's active pane may still point into a tab destroyed above, so it is brought in
        // line before any message can reach the window.
        SyncActiveTab(state);
    }

    // Reads the first pane of each tab without a check, so the strip must hold no empty slot and
    // no tab without panes.
    static std::string Strip(const AppState& state) {
        std::string text;
        for (const auto& tab : state.tabs.tabs) {
            if (!text.empty()) text += ",";
            const std::wstring& path = tab->panes[0]->path;
            text += test::Narrow(path.substr(path.find_last_of(L'\\') + 1));
        }
        return text;
    }

    static WINDOWPLACEMENT Placement(HWND window) {
        WINDOWPLACEMENT placement{};
        // GetWindowPlacement requires the length to be set before the call.
        placement.length = sizeof(placement);
        GetWindowPlacement(window, &placement);
        return placement;
    }

    // Looks at what the toast would post rather than at its text, so the answer does not depend on
    // wording.
    static bool UndoOffered(const AppState& state) { return state.toast.PostsMessage(AppMessage::UndoWindowMerge); }
};

// Follows one window through a merge and back: pinned tab, group, active tab, name, colour and
// screen position each have to survive a window that is destroyed in between and created anew.
TEST_F(WindowMergeWindowTest, AMergeFoldsTheWindowInAndUndoBringsItBack) {
    Fill(*first_, {L"*P1", L"A", L"B"});
    // Set apart from the source's group id 1, so the id the group gets here, 5, cannot be mistaken
    // for the one it brought along.
    first_->tabs.next_group_id = 5;
    AppState* source = Window({L"*P2", L"C/1", L"D"});
    ASSERT_NE(source, nullptr);
    source->windowName = L"Work";
    source->windowColor = 2;
    source->tabs.active_tab = 1;
    // The handle and the rectangle are taken now, because the source state must not be used once
    // the window is gone.
    const HWND gone = source->hwnd;
    const RECT where = [&] {
        RECT rect{};
        GetWindowRect(gone, &rect);
        return rect;
    }();

    // Position 3 is the end of P1,A,B. C and D go there, while P2 joins the pinned tabs, giving
    // P1,P2,A,B,C,D.
    ASSERT_TRUE(MergeWindowInto(*source, *first_, 3, Placement(gone)));
    // Asked before any message runs: the toast's life is wall time, which a loaded machine can
    // spend inside one pump.
    EXPECT_TRUE(UndoOffered(*first_));
    Pump();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(Strip(*first_), "P1,P2,A,B,C,D");
    EXPECT_EQ(first_->tabs.tabs[4]->group_id, 5) << "the moved group takes the target's next id";
    EXPECT_EQ(first_->tabs.next_group_id, 6);
    ASSERT_EQ(first_->mergeUndoRecords.size(), 1u);
    // C was active in the source at index 1 and stands at index 4 here.
    EXPECT_EQ(first_->tabs.ActiveTab(), first_->tabs.tabs[4].get()) << "the source's active tab";

    // Sends the message that the toast would post, so the undo runs through the window's own
    // message handling and not by a direct call.
    SendMessageW(first_->hwnd, AppMessage::UndoWindowMerge, 0, 0);
    Pump();
    EXPECT_TRUE(first_->mergeUndoRecords.empty());
    EXPECT_EQ(Strip(*first_), "P1,A,B");
    // The first window had no groups before the merge, so an empty list means the group numbered 5
    // was removed and not just left without tabs.
    EXPECT_TRUE(first_->tabs.groups.empty()) << "the copy of the group leaves with its tab";
    const std::vector<HWND> windows = CollectRegisteredWindows();
    ASSERT_EQ(windows.size(), 2u);
    // Takes whichever of the two is not the first window, so the test does not rely on the
    // registry's order.
    AppState* back = FindRegisteredWindow(windows[0] == first_->hwnd ? windows[1] : windows[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Strip(*back), "P2,C,D");
    EXPECT_TRUE(back->tabs.tabs[0]->pinned);
    // The group was 5 while it stayed in the first window and returns as 1 in the new one.
    EXPECT_EQ(back->tabs.tabs[1]->group_id, 1) << "the group's own id again";
    ASSERT_EQ(back->tabs.groups.size(), 1u);
    EXPECT_EQ(back->tabs.groups[0].id, 1);
    EXPECT_EQ(back->tabs.ActiveTab(), back->tabs.tabs[1].get());
    EXPECT_EQ(back->windowName, L"Work");
    EXPECT_EQ(back->windowColor, 2);
    RECT now{};
    GetWindowRect(back->hwnd, &now);
    // The new window opens where the old one stood, from the placement that was handed to the
    // merge.
    EXPECT_EQ(now.left, where.left);
    EXPECT_EQ(now.top, where.top);
    EXPECT_EQ(GetForegroundWindow(), back->hwnd);

    // A second undo has nothing left to do.
    SendMessageW(first_->hwnd, AppMessage::UndoWindowMerge, 0, 0);
    // The record was used up by the first undo, so no third window appears.
    EXPECT_EQ(CollectRegisteredWindows().size(), 2u);
}

TEST_F(WindowMergeWindowTest, NothingMergesIntoItselfOrFromAWindowWithoutTabs) {
    Fill(*first_, {L"A"});
    // An empty name list leaves the strip without tabs, so there is nothing a merge could move.
    AppState* empty = Window({});
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(MergeWindowInto(*first_, *first_, 0, Placement(first_->hwnd)));
    EXPECT_FALSE(MergeWindowInto(*empty, *first_, 0, Placement(empty->hwnd)));
    // A refused merge must leave the source window open and the target without toast or undo
    // record.
    EXPECT_TRUE(IsWindow(empty->hwnd));
    EXPECT_FALSE(UndoOffered(*first_));
    EXPECT_TRUE(first_->mergeUndoRecords.empty());
    EXPECT_EQ(Strip(*first_), "A");
}

TEST_F(WindowMergeWindowTest, MergingAllWindowsGivesOneUndoForAll) {
    Fill(*first_, {L"A"});
    AppState* b = Window({L"B1", L"B2"});
    AppState* c = Window({L"C1"});
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // Copied before the merge, since b and c point to states that end with their windows.
    const HWND b_window = b->hwnd;
    const HWND c_window = c->hwnd;

    // The list deliberately contains the target itself and a null handle. Both are skipped and not
    // counted, so the result is 2.
    EXPECT_EQ(MergeWindowsInto({b_window, first_->hwnd, nullptr, c_window}, *first_), 2u);
    Pump();
    EXPECT_FALSE(IsWindow(b_window));
    EXPECT_FALSE(IsWindow(c_window));
    // The windows are appended in the order of the list, each keeping its own tab order.
    EXPECT_EQ(Strip(*first_), "A,B1,B2,C1");
    // There is one record for each merged window but a single toast, so one undo has to work
    // through both records.
    ASSERT_EQ(first_->mergeUndoRecords.size(), 2u);
    EXPECT_EQ(first_->toast.title, L"2 windows merged");
    EXPECT_EQ(first_->toast.message, L"");

    UndoWindowMerges(*first_);
    Pump();
    EXPECT_EQ(Strip(*first_), "A");
    const std::vector<HWND> windows = CollectRegisteredWindows();
    // The first window and two re-created ones.
    ASSERT_EQ(windows.size(), 3u);
    // The window merged first is re-created last and comes to the front.
    AppState* front = FindRegisteredWindow(GetForegroundWindow());
    ASSERT_NE(front, nullptr);
    // The records are undone last to first: C1 gets its window before B1,B2 does, so the latter is
    // the newest and ends in front.
    EXPECT_EQ(Strip(*front), "B1,B2");
}

// An undo normally takes the merged tabs away from the holder. Here that would leave the holder
// with no tab at all, so its tab stays where it is.
TEST_F(WindowMergeWindowTest, UndoLeavesTheHoldersLastTabAndSkipsClosedTabs) {
    Fill(*first_, {L"A"});
    AppState* b = Window({L"B"});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(MergeWindowsInto({b->hwnd}, *first_), 1u);
    Pump();
    // The holder closes its own tab: the merged one is all it has.
    first_->tabs.tabs.erase(first_->tabs.tabs.begin());
    first_->tabs.active_tab = 0;
    // Erasing the tab by hand bypasses the tab commands, so the active pane would still point into
    // the destroyed tab without this call.
    SyncActiveTab(*first_);
    ASSERT_EQ(Strip(*first_), "B");
    UndoWindowMerges(*first_);
    Pump();
    // No new window is made either: the tab that would have filled it never left.
    EXPECT_EQ(CollectRegisteredWindows().size(), 1u) << "the holder keeps its one tab";
    EXPECT_EQ(Strip(*first_), "B");
}

// The message goes to the dragged window and names the target in its WPARAM. The first two drops
// are refused and must leave the window alive, so that the third can use it again.
TEST_F(WindowMergeWindowTest, AWindowDroppedOnAStripMergesIntoAVisibleOtherWindow) {
    Fill(*first_, {L"A"});
    AppState* b = Window({L"B"});
    ASSERT_NE(b, nullptr);
    const HWND b_window = b->hwnd;
    SendMessageW(b_window, AppMessage::WindowDragDrop,  reinterpret_cast<WPARAM>(b_window), 0);
    EXPECT_TRUE(IsWindow(b_window)) << "not onto itself";
    SendMessageW(b_window, AppMessage::WindowDragDrop,  reinterpret_cast<WPARAM>(first_->hwnd), 0);
    EXPECT_TRUE(IsWindow(b_window)) << "not into a hidden window";
    // Shown without activation, so visibility is the only thing that changes between the refused
    // drop and the accepted one.
    ShowWindow(first_->hwnd, SW_SHOWNOACTIVATE);
    SendMessageW(b_window, AppMessage::WindowDragDrop,  reinterpret_cast<WPARAM>(first_->hwnd), 0);
    // Checked without a pump: the dragged window is already destroyed when SendMessageW returns.
    EXPECT_FALSE(IsWindow(b_window));
    // The dropped tab lands in front of the target's own.
    EXPECT_EQ(Strip(*first_), "B,A");
    EXPECT_TRUE(UndoOffered(*first_));
    EXPECT_EQ(first_->toast.message, L"B") << "the merged window's tab title";
}

// The overview over real windows.

class WindowOverviewWindowTest : public WindowMergeWindowTest {
protected:
    // Every new window came to the front when it was shown; the overview opens over the first one
    // as the most recently used.
    // The messages queued now, not the timers that busy windows keep firing.
    static void PumpSome() {
        MSG message{};
        // The limit of 64 makes the loop end even when timers keep producing messages; an
        // unlimited loop could go on for as long as a busy window has one running.
        for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
    }

    // Puts the first window at the front of the use order before opening, so that its card is card
    // 0 in the tests below. Opening first would build the cards from the order in which the
    // windows were created.
    void OpenOverFirst() {
        SetForegroundWindow(first_->hwnd);
        // The activation's messages only: timers of busy windows would keep a full pump going.
        MSG message{};
        for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
        MoveWindowToFront(first_->hwnd);
        WindowOverview::Open(*first_);
    }

    // A reference into the live renderer state. Layouts change when cards come or go, so tests
    // read a rectangle right before they use it.
    const ui::WindowOverviewView& View() const { return first_->renderer.windowOverview; }

    // The middle of a rectangle, packed the way mouse messages carry client coordinates: left 100,
    // right 200, top 40, bottom 60 gives the point 150, 50.
    static LPARAM At(const D2D1_RECT_F& rect) {
        return MAKELPARAM(static_cast<int>((rect.left + rect.right) / 2), static_cast<int>((rect.top + rect.bottom) / 2));
    }

    // A press on a row of a card, carried to `to` and released there.
    void Carry(int card, int row, LPARAM to) {
        // Read before the press, since the messages sent below may rebuild the layout this
        // rectangle comes from.
        const LPARAM from = At(View().cardLayouts[static_cast<size_t>(card)].tabRows[static_cast<size_t>(row)]);
        SendMessageW(first_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, from);
        // This move with the button held is what makes it a drag. The click test sends press and
        // release at one point without it and gets the other behaviour.
        SendMessageW(first_->hwnd, WM_MOUSEMOVE, MK_LBUTTON, to);
        SendMessageW(first_->hwnd, WM_LBUTTONUP, 0, to);
    }
};

TEST_F(WindowOverviewWindowTest, OneWindowIsThisWindowAndCannotMerge) {
    Fill(*first_, {L"A"});
    OpenOverFirst();
    ASSERT_TRUE(first_->overview.open);
    ASSERT_EQ(View().cards.size(), 1u);
    EXPECT_TRUE(View().cards[0].current);
    // A merge needs a second window, so the button is greyed with only one.
    EXPECT_FALSE(View().mergeEnabled);
    // The press lands on the greyed button and must neither start a merge nor close the overview.
    SendMessageW(first_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(View().mergeButton));
    EXPECT_TRUE(first_->overview.open) << "the greyed merge button is the panel";
    EXPECT_FALSE(UndoOffered(*first_));
    // Done acts on the press itself; no release is sent.
    SendMessageW(first_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(View().doneButton));
    EXPECT_FALSE(first_->overview.open);
    // The open state is kept both in the window's overview state and in the renderer's view, and
    // closing has to clear the two together.
    EXPECT_FALSE(View().open);
}

// Twelve tabs exceed the ten rows a card lists: ten are shown, the remaining two are summed up in
// one line, and the subtitle still counts all twelve.
TEST_F(WindowOverviewWindowTest, CardsListTenRowsOfTheirWindowsTabs) {
    std::vector<std::wstring> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(L"t" + std::to_wstring(i));
    Fill(*first_, {L"A"});
    AppState* b = Window(twelve);
    ASSERT_NE(b, nullptr);
    b->windowColor = 1;
    // Index 3 lies within the ten listed rows, so the active mark can be seen on the card.
    b->tabs.active_tab = 3;
    OpenOverFirst();
    ASSERT_EQ(View().cards.size(), 2u);
    const WindowOverviewCard& card = View().cards[1];
    EXPECT_FALSE(card.current);
    // Written as a literal, unlike the check below, so a change to the colour table's second entry
    // fails here.
    EXPECT_EQ(card.window_color, 0xF5A65Bu);
    EXPECT_EQ(View().cards[0].window_color, kWindowColors[0]) << "the colour the first window was given";
    EXPECT_EQ(card.tabs.size(), 10u);
    EXPECT_EQ(card.more_text, L"2 more tabs");
    EXPECT_EQ(card.subtitle, L"12 tabs");
    EXPECT_EQ(card.tabs[1].path, L"C:\\t1");
    EXPECT_TRUE(card.tabs[3].active);
    EXPECT_TRUE(View().mergeEnabled);
}

// Moving a window's only tab into a new window would merely swap one window for another, so it is
// refused with a status text. The second drag takes one of two tabs and goes through, which also
// clears that text.
TEST_F(WindowOverviewWindowTest, TheOnlyTabOntoTheNewWindowAreaIsRefused) {
    Fill(*first_, {L"A"});
    AppState* b = Window({L"B1", L"B2"});
    ASSERT_NE(b, nullptr);
    OpenOverFirst();
    Carry(0, 0, At(View().newWindowCell));
    EXPECT_TRUE(first_->overview.open);
    EXPECT_EQ(first_->overview.statusText, L"That tab already has a window of its own");
    // The text is set in the overview state and must also reach the view, which is what gets
    // drawn.
    EXPECT_EQ(View().texts[kOverviewStatus], first_->overview.statusText);
    EXPECT_EQ(CollectRegisteredWindows().size(), 2u);
    EXPECT_EQ(Strip(*first_), "A");
    // One of two tabs gets a window of its own.
    Carry(1, 1, At(View().newWindowCell));
    PumpSome();
    EXPECT_EQ(CollectRegisteredWindows().size(), 3u);
    // Row 1 was B2, so B1 stays behind.
    EXPECT_EQ(Strip(*b), "B1");
    EXPECT_TRUE(first_->overview.statusText.empty());
}

// Two drags that look alike differ by whose tab it is. From another window the tab is simply moved
// and its emptied window closes; from the window that hosts the overview the whole window merges,
// which leaves an undo record in the target.
TEST_F(WindowOverviewWindowTest, TheOwnOnlyTabMergesItsWindowAndAnothersOnlyTabMovesWithoutUndo) {
    Fill(*first_, {L"A"});
    AppState* b = Window({L"B"});
    AppState* c = Window({L"C"});
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    const HWND c_window = c->hwnd;
    OpenOverFirst();
    ASSERT_EQ(View().cards.size(), 3u);
    int c_card = -1;
    int b_card = -1;
    // The overview's order runs parallel to its cards, so a window's index there is its card
    // index. Looking both up by handle avoids relying on which of the two windows comes first.
    for (size_t i = 0; i < first_->overview.order.size(); ++i) {
        if (first_->overview.order[i] == c_window) c_card = static_cast<int>(i);
        if (first_->overview.order[i] == b->hwnd) b_card = static_cast<int>(i);
    }
    ASSERT_GE(c_card, 0);
    ASSERT_GE(b_card, 0);
    ASSERT_TRUE(View().cards[0].current);

    // Another window's only tab onto a card: the tab moves and its window closes, with no undo.
    Carry(c_card, 0, At(View().cardLayouts[static_cast<size_t>(b_card)].card));
    PumpSome();
    EXPECT_FALSE(IsWindow(c_window));
    EXPECT_EQ(Strip(*b), "B,C");
    // No toast with undo here, in contrast to the window merge further down.
    EXPECT_FALSE(UndoOffered(*b));
    EXPECT_TRUE(first_->overview.open);
    ASSERT_EQ(View().cards.size(), 2u) << "the closed window's card is gone";

    // The own window's only tab: the window merges into the other one, with undo there.
    const HWND own = first_->hwnd;
    // With c gone, two cards remain: the own window at 0 and b at 1.
    Carry(0, 0, At(View().cardLayouts[1].card));
    // Before the pump, as in the merge test above: the toast's six seconds are wall time.
    EXPECT_TRUE(UndoOffered(*b));
    PumpSome();
    // The overview belonged to the window that was merged away, so it has to close with it.
    EXPECT_FALSE(first_->overview.open);
    EXPECT_FALSE(IsWindowVisible(own)) << "merged away";
    EXPECT_EQ(Strip(*b), "B,C,A");
    EXPECT_FALSE(b->mergeUndoRecords.empty());
}

TEST_F(WindowOverviewWindowTest, AClickOnARowGoesToThatTabAndWindow) {
    Fill(*first_, {L"A"});
    AppState* b = Window({L"B1", L"B2", L"B3"});
    ASSERT_NE(b, nullptr);
    OpenOverFirst();
    const LPARAM row = At(View().cardLayouts[1].tabRows[2]);
    // The press only marks the row. Going to the tab waits for the release, because until then the
    // gesture can still become a drag.
    SendMessageW(first_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, row);
    EXPECT_TRUE(first_->overview.pressed);
    SendMessageW(first_->hwnd, WM_LBUTTONUP, 0, row);
    PumpSome();
    EXPECT_FALSE(first_->overview.open);
    // Row 2 is B3; the rows count from zero like the tabs.
    EXPECT_EQ(b->tabs.active_tab, 2u);
    EXPECT_EQ(GetForegroundWindow(), b->hwnd);
}

TEST_F(WindowOverviewWindowTest, KeysAndPointerStayWithTheOverviewWhileItIsOpen) {
    Fill(*first_, {L"A"});
    OpenOverFirst();
    // A letter, an arrow and the context-menu key would act on the pane.
    for (const UINT message : {WM_KEYDOWN, WM_CHAR, WM_KEYUP}) {
        for (const WPARAM key : {WPARAM{'T'}, WPARAM{VK_DOWN}, WPARAM{VK_APPS}, WPARAM{VK_DELETE}}) {
            // A result of 0 means the message was handled. The checks below prove it also had no
            // effect on the tabs, the overview or the menu.
            EXPECT_EQ(SendMessageW(first_->hwnd, message, key, 0x00140001), 0);
        }
    }
    // Opening or closing a tab by key would change this count.
    EXPECT_EQ(first_->tabs.tabs.size(), 1u);
    EXPECT_TRUE(first_->overview.open);
    EXPECT_EQ(first_->popupMenu, nullptr) << "no context menu opened";
    // The panel belongs to the client area; Esc closes the overview.
    POINT centre{static_cast<LONG>((View().panel.left + View().panel.right) / 2),
                 static_cast<LONG>((View().panel.top + View().panel.bottom) / 2)};
    // WM_NCHITTEST carries screen coordinates, while the panel rectangle is in client coordinates.
    ClientToScreen(first_->hwnd, &centre);
    EXPECT_EQ(SendMessageW(first_->hwnd, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLIENT);
    // Sent by the same message as the swallowed keys above, so Esc is told apart by its key code
    // alone.
    SendMessageW(first_->hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_FALSE(first_->overview.open);
}

}  // namespace
}  // namespace quorl
