// The key handler of a real main window: the window-level chords and the key table, tab switching
// over the visible tabs, caret and page moves over a listed folder, the selection's paths on the
// clipboard, and keys that are not the window's.

#include "app/input/key_input.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/commands/command_availability.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/commands/menu_commands.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_tabs.h"
#include "core/about.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/render_harness.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/modal_test_windows.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/popups/shortcut_help.h"
#include "ui/graphics/view_mode.h"

namespace quorl {
namespace {

// The page test needs more rows than two pages, and the listing waits compare against this count.
constexpr int kRows = 40;

// The two-digit number makes name order equal to number order, so row 3 of the listed folder is
// f03.txt. Without the padding, f10 would sort before f2 under a plain text comparison.
std::wstring RowName(int i) {
    wchar_t name[16];
    swprintf(name, 16, L"f%02d.txt", i);
    return name;
}

// The keys held while one key goes down, set as the thread's key state, which the handler reads.
enum Held : unsigned {
    // The values are separate bits and can be combined: kAltGr | kRightCtrl is 24 and holds the
    // right Alt with both Ctrl keys.
    kNone = 0,
    kCtrl = 1,        // left Ctrl
    kShift = 2,
    kAlt = 4,         // left Alt
    kAltGr = 8,       // right Alt with the left Ctrl that the layout adds
    kRightCtrl = 16,
};

// Builds the whole table from zero, so a call also releases what an earlier call held. A key
// counts as down when the high bit, 0x80, is set. The table belongs to the calling thread, which
// is also the one that handles the messages sent by Press.
void HoldKeys(unsigned held) {
    BYTE keys[256]{};
    if ((held & (kCtrl | kAltGr | kRightCtrl)) != 0) keys[VK_CONTROL] = 0x80;
    // AltGr shows up as left Ctrl with right Alt, while kCtrl | kAlt is left Ctrl with left Alt.
    // Both set the general Ctrl and Alt keys, so the side of the Alt key is what tells the two
    // apart.
    if ((held & (kCtrl | kAltGr)) != 0) keys[VK_LCONTROL] = 0x80;
    if ((held & kRightCtrl) != 0) keys[VK_RCONTROL] = 0x80;
    if ((held & kShift) != 0) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    if ((held & (kAlt | kAltGr)) != 0) keys[VK_MENU] = 0x80;
    if ((held & kAlt) != 0) keys[VK_LMENU] = 0x80;
    if ((held & kAltGr) != 0) keys[VK_RMENU] = 0x80;
    SetKeyboardState(keys);
}

class KeyInputTest : public ::testing::Test {
protected:
    // One shown window for the suite: the first window of a process starts its services.
    static void SetUpTestSuite() {
        // COM is set up first and released last in TearDownTestSuite, so the window and its state
        // live entirely inside the apartment.
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        for (int i = 0; i < kRows; ++i) test::WriteBytes(folder_->Child(RowName(i)), "x");
        tabFolders_ = std::make_unique<test::TempDir>();
        for (const wchar_t* name : {L"T1", L"T2", L"T3", L"T4"}) {
            CreateDirectoryW(tabFolders_->Child(name).c_str(), nullptr);
        }
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 40, 40, 900, 640);
        // Leaves window_ null on failure; the assertion in SetUp then fails the tests before they
        // use it.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        SetFocus(window_);
        Pump();
    }

    static void TearDownTestSuite() {
        HoldKeys(kNone);
        // The window goes before state_ is reset, because its messages are handled with that
        // state. The pump after it lets messages left over from the destruction run while the
        // state still exists. IsWindow covers a window that was already destroyed.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        Pump();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        tabFolders_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // The tests flip settings such as the collapsed sidebar, which must not reach the settings
        // of whoever runs them.
        ASSERT_TRUE(state_->settings.persistent == false) << "a test instance never writes the user's settings";
        // A key state left by the previous test would otherwise turn a plain key into a chord.
        HoldKeys(kNone);
    }

    void TearDown() override { HoldKeys(kNone); }

    static void Pump() { test::PumpWindowMessages(); }

    // Handles the window's messages until `done` holds or five seconds have passed.
    static bool PumpUntil(const std::function<bool()>& done) { return test::PumpMessagesUntil(done, 5000); }

    // SendMessageW runs the window procedure before it returns, so the handler sees the held keys
    // and they can be released straight after. The key does not pass through the message queue, so
    // it is not translated into a character message. The result is the window procedure's own,
    // which lets a test compare it with the default procedure's.
    static LRESULT Press(UINT key, unsigned held, UINT message = WM_KEYDOWN, LPARAM lParam = 0) {
        HoldKeys(held);
        const LRESULT result = SendMessageW(window_, message, key, lParam);
        HoldKeys(kNone);
        return result;
    }

    // Replaces the window's tabs with one single-pane tab per folder and activates the first.
    static std::vector<app::Pane*> ResetTabs(std::initializer_list<std::wstring> folders) {
        state_->tabs.tabs.clear();
        state_->tabs.groups.clear();
        std::vector<app::Pane*> panes;
        for (const std::wstring& folder : folders) {
            panes.push_back(test::AddLayoutTab(*state_, {fs::ToExtendedPath(folder)})[0]);
            // Preset 0 is the single-pane layout, which LayoutText shows as P.
            state_->tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, {panes.back()});
        }
        state_->tabs.active_tab = 0;
        // Setting active_tab alone does not move the window's active pane; this call brings it in
        // line with the new tab.
        SyncActiveTab(*state_);
        return panes;
    }

    // One tab showing the fixture folder in details view, its rows listed and nothing chosen.
    static app::Pane* ListedFolder() {
        app::Pane* pane = ResetTabs({folder_->Path()})[0];
        LoadTabLocation(*state_, *pane, fs::ToExtendedPath(folder_->Path()), 0);
        // The rows arrive while messages are handled, so the wait has to pump. It asks for the end
        // of loading and for 40 rows, because either one alone could hold before the new listing
        // is complete.
        const bool listed = PumpUntil([pane] { return !pane->loading && pane->RowCountClamped() == kRows; });
        EXPECT_TRUE(listed) << "rows " << pane->RowCountClamped();
        // Details view puts one entry on a line, which the arrow and page tests count on. The
        // offset is put back to the top for the same reason.
        pane->view_mode = ui::ViewMode::kDetails;
        pane->scroll_y = 0.0;
        return listed ? pane : nullptr;
    }

    // A caret of -1 means that no row has it; that gives an empty name instead of an index out of
    // range.
    static std::wstring CaretName(const app::Pane& pane) {
        return pane.caret < 0 ? std::wstring() : pane.EntryAt(static_cast<uint64_t>(pane.caret)).name;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    // The listed folder holds the files only; the tabs show the folders of the other one.
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<test::TempDir> tabFolders_;
    // The window handles its messages with this object, so it has to outlive window_.
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

// Calls the classifier directly with the modifiers as arguments, so the thread's key state plays
// no part.
TEST_F(KeyInputTest, ChordsAreClassifiedInTheirTestOrder) {
    const struct {
        const char* name;
        UINT key;
        bool ctrl, shift, alt;
        // Kind 0 means no chord. The index counts from 0: Ctrl+1 gives 0, Ctrl+9 gives 8 and
        // Ctrl+Alt+4 gives 3.
        int32_t kind, index;
        // Set to 1 for the permanent delete, which shares kind 1 with the delete to the Recycle
        // Bin.
        uint8_t flag;
    } cases[] = {
        {"Ctrl+D deletes to the Recycle Bin", 'D', true, false, false, 1, 0, 0},
        {"Ctrl+Shift+D deletes permanently", 'D', true, true, false, 1, 0, 1},
        {"Ctrl+Alt+D marks the transfer target", 'D', true, false, true, 2, 0, 0},
        {"Ctrl+Alt+Shift+D is nothing", 'D', true, true, true, 0, 0, 0},
        {"Ctrl+Shift+N makes a folder", 'N', true, true, false, 3, 0, 0},
        {"Ctrl+N opens a new window", 'N', true, false, false, 12, 0, 0},
        {"Ctrl+E filters", 'E', true, false, false, 4, 0, 0},
        {"F3 filters", VK_F3, false, false, false, 4, 0, 0},
        {"Shift+F3 is nothing", VK_F3, false, true, false, 0, 0, 0},
        {"Ctrl+1 the first tab", '1', true, false, false, 5, 0, 0},
        {"Ctrl+9 the last tab", '9', true, false, false, 5, 8, 0},
        {"Ctrl+Alt+1 one pane", '1', true, false, true, 6, 0, 0},
        {"Ctrl+Alt+4 four panes", '4', true, false, true, 6, 3, 0},
        {"Ctrl+Alt+5 is nothing", '5', true, false, true, 0, 0, 0},
        {"Ctrl+Shift+1 extra-large icons", '1', true, true, false, 7, 0, 0},
        {"Ctrl+Shift+6 details", '6', true, true, false, 7, 5, 0},
        {"Ctrl+Shift+9 is nothing", '9', true, true, false, 0, 0, 0},
        {"Ctrl+Alt+Shift+7 the seventh tag", '7', true, true, true, 8, 6, 0},
        {"Ctrl+Alt+Shift+8 is nothing", '8', true, true, true, 0, 0, 0},
        {"Backspace goes back", VK_BACK, false, false, false, 9, 0, 0},
        {"Alt+Backspace is nothing", VK_BACK, false, false, true, 0, 0, 0},
        {"Shift+F10 the context menu", VK_F10, false, true, false, 10, 0, 0},
        {"F10 alone is nothing", VK_F10, false, false, false, 0, 0, 0},
        {"Shift+Apps the context menu", VK_APPS, false, true, false, 10, 0, 0},
        {"F11 maximises", VK_F11, false, false, false, 11, 0, 0},
        {"Ctrl+Shift+W closes the window", 'W', true, true, false, 13, 0, 0},
        {"Ctrl+W is no chord", 'W', true, false, false, 0, 0, 0},
        {"Ctrl+Shift+M a new window", 'M', true, true, false, 14, 0, 0},
        {"Ctrl+Alt+X is no chord", 'X', true, false, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyChord chord = ClassifyKeyChord(c.key, c.ctrl, c.shift, c.alt);
        EXPECT_EQ(chord.kind, c.kind);
        // Index and flag carry no meaning without a chord, so the table's zeros for them are not
        // checked.
        if (c.kind == 0) continue;
        EXPECT_EQ(chord.index, c.index);
        EXPECT_EQ(chord.flag, c.flag);
    }
}

// KeyRuleRow gives the number of the first rule that takes the key, or 34 when none does. Order
// matters: X with Ctrl and Alt stops at 10, before the cut at 15 that takes Ctrl+X. Ctrl+Shift+W
// gives 34 because it is a chord, kind 13 in the test above, and not a rule of this table.
TEST_F(KeyInputTest, KeysReachTheFirstRuleThatTakesThem) {
    const struct {
        const char* name;
        UINT key;
        bool ctrl, shift, alt;
        int32_t row;
    } cases[] = {
        {"Ctrl+B the sidebar", 'B', true, false, false, 1},
        {"Ctrl+Alt+T a new tab", 'T', true, false, true, 3},
        {"Ctrl+Shift+T reopens", 'T', true, true, false, 4},
        {"Ctrl+Alt+X moves to the target", 'X', true, false, true, 10},
        {"Ctrl+Alt+Shift+C copies to the target", 'C', true, true, true, 10},
        {"Ctrl+X cuts to the tray", 'X', true, false, false, 15},
        {"Ctrl+Shift+X cuts to the tray", 'X', true, true, false, 15},
        {"Ctrl+Shift+C copies the paths", 'C', true, true, false, 14},
        {"Ctrl+C copies to the tray", 'C', true, false, false, 14},
        {"Ctrl+Shift+W is no rule", 'W', true, true, false, 34},
        {"Alt+Enter properties", VK_RETURN, false, false, true, 21},
        {"Enter opens", VK_RETURN, false, false, false, 23},
        {"Alt+Up goes up", VK_UP, false, false, true, 24},
        {"Escape", VK_ESCAPE, false, true, false, 30},
        {"Right may walk the columns", VK_RIGHT, true, false, false, 31},
        {"Shift+Right moves the caret", VK_RIGHT, false, true, false, 32},
        {"Ctrl+Down moves the caret", VK_DOWN, true, false, false, 32},
        {"End", VK_END, false, true, false, 33},
        {"Tab is no rule", VK_TAB, false, false, false, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyRuleRow(c.key, c.ctrl, c.shift, c.alt), c.row);
    }
    // Without the Ctrl+Alt rules (AltGr typing a character) no rule that needs Ctrl takes the key,
    // also where the rule lets Alt be held; the keys that type nothing keep their rules.
    const struct {
        const char* name;
        UINT key;
        bool shift;
        int32_t row;
    } altgr[] = {
        {"AltGr+T", 'T', false, 34},
        {"AltGr+K", 'K', false, 34},
        {"AltGr+P", 'P', false, 34},
        {"AltGr+Shift+F", 'F', true, 34},
        {"AltGr+F", 'F', false, 34},
        {"AltGr+C", 'C', false, 34},
        {"AltGr+Shift+X", 'X', true, 34},
        {"AltGr+W", 'W', false, 34},
        {"AltGr+L", 'L', false, 34},
        {"AltGr+V", 'V', false, 34},
        {"AltGr+Z", 'Z', false, 34},
        {"AltGr+Shift+R", 'R', true, 34},
        {"AltGr+A", 'A', false, 34},
        {"AltGr+I", 'I', false, 34},
        {"AltGr+F2 still renames", VK_F2, false, 19},
        {"AltGr+Delete still deletes", VK_DELETE, false, 22},
        {"AltGr+Up still goes up", VK_UP, false, 24},
    };
    for (const auto& c : altgr) {
        SCOPED_TRACE(c.name);
        // Ctrl and Alt are passed as held, as AltGr sets them, and the last argument turns the
        // Ctrl+Alt rules off. V then gives 34, while the same modifiers with the argument left out
        // give 16 below. F2, Delete and Up keep their rows.
        EXPECT_EQ(KeyRuleRow(c.key, true, c.shift, true, false), c.row);
    }
    EXPECT_EQ(KeyRuleRow('V', true, false, true), 16) << "a held Ctrl+Alt+V pastes";
}

// Goes through the real window, so it covers what the two table tests cannot: reading the key
// state, telling AltGr from Ctrl+Alt and carrying the chord out. The number of P in the layout
// text is the number of panes: P, VPP and VPHPP for one, two and three.
TEST_F(KeyInputTest, ChordsChangeTheLayoutAndTheViewButAltGrTakesNone) {
    std::vector<app::Pane*> panes = ResetTabs({tabFolders_->Child(L"T1")});
    app::LayoutTab& tab = *state_->tabs.tabs[0];
    panes[0]->view_mode = ui::ViewMode::kList;

    EXPECT_EQ(Press('3', kAltGr), DefWindowProcW(window_, WM_KEYDOWN, '3', 0));
    EXPECT_EQ(LayoutText(tab.layout_root.get()), L"P") << "AltGr+3 types a character";
    EXPECT_EQ(Press('3', kCtrl | kAlt), 0);
    EXPECT_EQ(LayoutText(tab.layout_root.get()), L"VPHPP");
    EXPECT_EQ(Press('2', kCtrl | kAlt), 0);
    EXPECT_EQ(LayoutText(tab.layout_root.get()), L"VPP");
    // AltGr by itself brings the left Ctrl. A right Ctrl that is down as well can come from a real
    // press alone, so the key counts as a chord again.
    EXPECT_EQ(Press('1', kAltGr | kRightCtrl), 0) << "with the right Ctrl held the chord is meant";
    EXPECT_EQ(LayoutText(tab.layout_root.get()), L"P");

    // Read again after the layout changes, because the active pane need not be the one that the
    // test started with.
    app::Pane* active = state_->activePane;
    ASSERT_NE(active, nullptr);
    // Starts from list view so that both presses show a change: 6 is index 5, details, and 5 is
    // index 4, back to list.
    active->view_mode = ui::ViewMode::kList;
    EXPECT_EQ(Press('6', kCtrl | kShift), 0);
    EXPECT_EQ(active->view_mode, ui::ViewMode::kDetails);
    EXPECT_EQ(Press('5', kCtrl | kShift), 0);
    EXPECT_EQ(active->view_mode, ui::ViewMode::kList);

    // Ctrl+Alt+D marks the active pane as the transfer target; AltGr+D does not.
    Press('2', kCtrl | kAlt);
    ASSERT_GE(tab.panes.size(), 2u);
    // Cleared first, so that a target set by the AltGr press would show, and so would a missing
    // one after the real chord.
    state_->secondPane = nullptr;
    EXPECT_EQ(Press('D', kAltGr), DefWindowProcW(window_, WM_KEYDOWN, 'D', 0));
    EXPECT_EQ(state_->secondPane, nullptr);
    EXPECT_EQ(Press('D', kCtrl | kAlt), 0);
    EXPECT_EQ(state_->secondPane, state_->activePane);
}

TEST_F(KeyInputTest, AltGrWithALetterRunsNoShortcutAndPaintsNothing) {
    app::Pane* pane = ListedFolder();
    ASSERT_NE(pane, nullptr);
    // One selected row gives the copy and cut shortcuts something to act on, and makes a
    // select-all visible as a changed selection.
    pane->SelectOnly(2);
    const std::wstring sentinel = L"typed text";
    ASSERT_TRUE(CopyTextToClipboard(window_, sentinel));
    const size_t tabs = state_->tabs.tabs.size();
    for (const UINT key : {UINT{'C'}, UINT{'X'}, UINT{'F'}, UINT{'V'}, UINT{'Z'}, UINT{'T'}, UINT{'A'}}) {
        SCOPED_TRACE(key);
        Pump();
        // Empties the update region once older messages are handled, so a region found after the
        // key can come from that key alone.
        ValidateRect(window_, nullptr);
        EXPECT_EQ(Press(key, kAltGr), DefWindowProcW(window_, WM_KEYDOWN, key, 0));
        EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE)) << "the key is a typed character";
        EXPECT_FALSE(state_->filterEdit.open) << "AltGr+F opens no filter";
    }
    // T would have added a tab, and A would have selected all 40 rows instead of row 2.
    EXPECT_EQ(state_->tabs.tabs.size(), tabs);
    EXPECT_EQ(pane->SelectedRows(), std::vector<int32_t>{2});
}

TEST_F(KeyInputTest, AKeyThatMakesAnotherPaneActiveEndsTheMarquee) {
    // The marquee starts in an empty folder; the pane that becomes active lists rows under the
    // point that the pointer moves on to, which a marquee carried over would select.
    const struct {
        const char* name;
        bool split;
        UINT key;
        unsigned held;
    } cases[] = {
        {"Ctrl+Tab to the next tab", false, VK_TAB, kCtrl},
        {"Ctrl+2 to the second tab", false, '2', kCtrl},
        {"F6 to the next pane", true, VK_F6, kNone},
    };
    // A marquee starts on empty space, so this folder has to stay without entries; the row count
    // is asserted before the press.
    const std::wstring empty = tabFolders_->Child(L"T1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The split case needs one tab that is then divided; the two tab cases need a second tab
        // to switch to. Both ways end with panes[0] active and panes[1] as the one that the key
        // goes to.
        std::vector<app::Pane*> panes = c.split ? ResetTabs({empty}) : ResetTabs({empty, folder_->Path()});
        app::Pane* started = panes[0];
        if (c.split) {
            SetSplitLayout(*state_, 1);
            const std::vector<app::Pane*> shown = ActiveLayoutPanes(*state_);
            ASSERT_EQ(shown.size(), 2u);
            started = state_->activePane;
            // Which of the two shown panes is active after the split is not assumed; the other one
            // is picked by comparison.
            panes = {started, shown[0] == started ? shown[1] : shown[0]};
        }
        app::Pane* other = panes[1];
        LoadTabLocation(*state_, *other, fs::ToExtendedPath(folder_->Path()), 0);
        // The rows must be there before the key is pressed, or the final check for an empty
        // selection would pass without anything to select.
        ASSERT_TRUE(PumpUntil([other] { return !other->loading && other->RowCountClamped() == kRows; }));
        other->view_mode = ui::ViewMode::kDetails;
        other->ClearSelection();
        ASSERT_EQ(state_->activePane, started);
        ASSERT_EQ(started->RowCountClamped(), 0);

        const D2D1_RECT_F list = ActivePaneListRect(*state_);
        // Mouse messages carry client coordinates, the same that the list rectangle uses. The
        // start lies 30 right and 20 down inside the list, and the move of 40 both ways is far
        // enough to turn the press into a marquee.
        const POINT from{static_cast<LONG>(list.left + 30), static_cast<LONG>(list.top + 20)};
        HoldKeys(kNone);
        SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 40, from.y + 40));
        ASSERT_TRUE(state_->pointer.empty.marqueeActive) << "the press on empty space became a marquee";

        Press(c.key, c.held);
        ASSERT_EQ(state_->activePane, other);
        EXPECT_FALSE(state_->pointer.empty.marqueeActive);
        // Ending the marquee is not enough: with the press still noted, the next move with the
        // button down could start a new one in the other pane.
        EXPECT_FALSE(state_->pointer.empty.pressed);

        // Over the rows of the pane that is active now, with the button still held.
        const D2D1_RECT_F now = ActivePaneListRect(*state_);
        // The middle of the list lies over rows of the pane that is now active, where a surviving
        // marquee would reach them.
        const POINT over{static_cast<LONG>((now.left + now.right) / 2), static_cast<LONG>((now.top + now.bottom) / 2)};
        SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
        EXPECT_FALSE(state_->pointer.empty.marqueeActive);
        SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
        EXPECT_EQ(other->SelectedCount(), 0) << "the marquee selected nothing in the pane it did not start in";
        EXPECT_FALSE(other->select_all);
        // A capture kept after the button is up would send later mouse input to this window and
        // hold back its hover refresh.
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // Leaves a single unsplit tab behind, without the layout of the last case.
    ResetTabs({folder_->Path()});
}

TEST_F(KeyInputTest, NumberedAndNextTabsSkipCollapsedGroups) {
    const std::vector<std::wstring> folders = {tabFolders_->Child(L"T1"), tabFolders_->Child(L"T2"), tabFolders_->Child(L"T3")};
    ResetTabs({folders[0], folders[1], folders[2]});
    struct Step {
        const char* name;
        UINT key;
        unsigned held;
        // Counts in the full list of tabs, hidden ones included: in the grouped steps, the second
        // shown tab is index 3.
        size_t active_after;
    };
    const Step three_tabs[] = {
        {"Ctrl+9 the third of three", '9', kCtrl, 2},
        {"Ctrl+5 of three does nothing", '5', kCtrl, 2},
        {"Ctrl+Tab on the last wraps to the first", VK_TAB, kCtrl, 0},
        {"Ctrl+Shift+Tab on the first wraps to the last", VK_TAB, kCtrl | kShift, 2},
        {"Ctrl+Shift+Tab steps back", VK_TAB, kCtrl | kShift, 1},
        {"Ctrl+1 the first", '1', kCtrl, 0},
        {"Ctrl+Alt+Tab is not tab switching", VK_TAB, kCtrl | kAlt, 0},
    };
    // A step starts where the one before it ended, from tab 0: Ctrl+9 goes to 2, Ctrl+5 stays
    // there, Ctrl+Tab wraps to 0 and Ctrl+Shift+Tab wraps back to 2. Changing the order changes
    // the expected values.
    for (const Step& step : three_tabs) {
        SCOPED_TRACE(step.name);
        Press(step.key, step.held);
        EXPECT_EQ(state_->tabs.active_tab, step.active_after);
        // The active pane has to follow the tab, as other commands act on that pane.
        EXPECT_EQ(state_->activePane, state_->tabs.tabs[state_->tabs.active_tab]->ActivePane());
    }

    // Tabs 1 and 2 of four form a collapsed group: the strip shows tabs 0 and 3.
    ResetTabs({folders[0], folders[1], folders[2], tabFolders_->Child(L"T4")});
    // Tabs join the group through the id 7, and the last value makes it collapsed.
    state_->tabs.groups.push_back(app::TabGroup{7, L"Group", 0, true});
    state_->tabs.tabs[1]->group_id = 7;
    state_->tabs.tabs[2]->group_id = 7;
    EXPECT_EQ(VisibleTabIndices(state_->tabs), (std::vector<size_t>{0, 3}));
    const Step grouped[] = {
        {"Ctrl+Tab skips the group", VK_TAB, kCtrl, 3},
        {"Ctrl+Tab wraps past the group", VK_TAB, kCtrl, 0},
        {"Ctrl+Shift+Tab wraps to the last shown", VK_TAB, kCtrl | kShift, 3},
        {"Ctrl+1 the first shown", '1', kCtrl, 0},
        {"Ctrl+2 the second shown", '2', kCtrl, 3},
        {"Ctrl+3 beyond the shown tabs", '3', kCtrl, 3},
    };
    // With 0 and 3 shown, Ctrl+2 takes the second shown tab, index 3. Ctrl+3 finds no third one
    // and leaves the active tab alone.
    for (const Step& step : grouped) {
        SCOPED_TRACE(step.name);
        Press(step.key, step.held);
        EXPECT_EQ(state_->tabs.active_tab, step.active_after);
    }
    state_->tabs.groups[0].collapsed = false;
    EXPECT_EQ(VisibleTabIndices(state_->tabs), (std::vector<size_t>{0, 1, 2, 3}));
    // The last step left tab 3 active. With the group open again, the step back lands on 2, which
    // was skipped while collapsed.
    const VisibleTabChoice back = NextVisibleTab(state_->tabs, true);
    EXPECT_TRUE(back.found);
    EXPECT_EQ(back.index, 2u);
    // Without tabs there is nothing to choose, so a caller has to look at found before it uses the
    // index.
    EXPECT_FALSE(NextVisibleTab(app::WindowTabs{}, false).found);
}

TEST_F(KeyInputTest, ArrowsStartAtTheFirstRowAndMoveByRows) {
    app::Pane* pane = ListedFolder();
    ASSERT_NE(pane, nullptr);
    // The first Down depends on this state: without a caret, and with nothing chosen since the
    // listing, it selects row 0 instead of moving on from a row.
    ASSERT_EQ(pane->caret, -1);
    ASSERT_EQ(pane->selection_generation, pane->selection_reset_generation) << "nothing chosen since the listing";
    const struct {
        const char* name;
        UINT key;
        unsigned held;
        std::wstring caret;
        size_t selected;
    } steps[] = {
        {"Down in a fresh folder selects the first row", VK_DOWN, kNone, RowName(0), 1},
        {"Down moves one row", VK_DOWN, kNone, RowName(1), 1},
        {"Right in details view moves one row", VK_RIGHT, kNone, RowName(2), 1},
        {"Ctrl+Down moves like Down", VK_DOWN, kCtrl, RowName(3), 1},
        {"Shift+Up extends the selection", VK_UP, kShift, RowName(2), 2},
        {"Left moves back one row and selects it alone", VK_LEFT, kNone, RowName(1), 1},
        {"Up at the top", VK_UP, kNone, RowName(0), 1},
        {"Up stops at the first row", VK_UP, kNone, RowName(0), 1},
    };
    // The steps build on each other. Ctrl+Down leaves the caret and the anchor on row 3, so
    // Shift+Up selects rows 3 and 2, two in total. Left then moves to row 1 and drops that range.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Clears the update region before the key. The last step needs this most: the caret stays
        // on row 0 and the key still has to repaint.
        ValidateRect(window_, nullptr);
        EXPECT_EQ(Press(step.key, step.held), 0);
        EXPECT_EQ(CaretName(*pane), step.caret);
        EXPECT_EQ(static_cast<size_t>(pane->SelectedCount()), step.selected);
        EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE)) << "a handled key repaints";
    }
}

TEST_F(KeyInputTest, PageAndEndMovesStopAtTheEndsAndHomeScrollsToTheTop) {
    app::Pane* pane = ListedFolder();
    ASSERT_NE(pane, nullptr);
    ui::PaneView view;
    BuildRowPresentation(view, pane, &state_->places);
    // The page depends on the height of the window and of a row, so it is asked from the renderer
    // for this pane instead of being written as a number.
    const int32_t page = state_->renderer.PanePageSize(view, ActivePaneRect(*state_));
    ASSERT_GT(page, 2);
    // Two full pages must fit before row 39, or the second Page Down would stop at the end and not
    // show a whole page. The lower bound above makes one page longer than the two rows that remain
    // in the clamping checks.
    ASSERT_LT(2 * page, kRows - 1) << "the fixture is taller than two pages";

    pane->SelectOnly(0);
    EXPECT_EQ(Press(VK_NEXT, kNone), 0);
    EXPECT_EQ(pane->caret, page);
    EXPECT_EQ(Press(VK_NEXT, kNone), 0);
    EXPECT_EQ(pane->caret, 2 * page);
    EXPECT_GT(pane->scroll_y, 0.0) << "the caret row was scrolled into view";

    // Starts at row 37. A page is at least 3, so the target would be row 40 or later, beyond the
    // last row, 39.
    pane->SelectOnly(kRows - 3);
    EXPECT_EQ(Press(VK_NEXT, kNone), 0);
    EXPECT_EQ(pane->caret, kRows - 1) << "Page Down stops at the last row";

    pane->SelectOnly(2);
    EXPECT_EQ(Press(VK_PRIOR, kNone), 0);
    EXPECT_EQ(pane->caret, 0) << "Page Up stops at the first row";

    pane->SelectOnly(5);
    EXPECT_EQ(Press(VK_END, kShift), 0);
    EXPECT_EQ(pane->caret, kRows - 1);
    // The anchor is row 5, so rows 5 to 39 are selected: 35 of the 40.
    EXPECT_EQ(pane->SelectedCount(), kRows - 5) << "Shift+End selects from the anchor";
    EXPECT_GT(pane->scroll_y, 0.0);
    // The scroll animation's target has to move along with the offset, so that no old target is
    // left to scroll to.
    EXPECT_DOUBLE_EQ(state_->smoothScroll.targetY, pane->scroll_y);

    // The first row is in view a pixel below the top; Home still sets the offset to 0.
    pane->SelectOnly(4);
    pane->scroll_y = 1.0;
    EXPECT_EQ(Press(VK_HOME, kNone), 0);
    EXPECT_EQ(pane->caret, 0);
    EXPECT_EQ(pane->scroll_y, 0.0);
}

TEST_F(KeyInputTest, CtrlShiftCPutsTheSelectedPathsOnTheClipboard) {
    app::Pane* pane = ListedFolder();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(CopyTextToClipboard(window_, L"before"));
    // Given as row 3 and then row 1, while the expected text has row 1 first: the paths come in
    // row order, not in the order of selection.
    pane->SetSelectedRows({test::RowNamed(*pane, RowName(3)), test::RowNamed(*pane, RowName(1))});
    EXPECT_EQ(Press('C', kCtrl | kShift), 0);

    ASSERT_TRUE(OpenClipboard(window_));
    std::wstring text;
    // The handle stays the property of the clipboard, so the text is copied out before the
    // clipboard is closed and the handle is not freed.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    // Closed before the checks, since an open clipboard would keep later copies from getting at
    // it.
    CloseClipboard();
    EXPECT_EQ(text, folder_->Child(RowName(1)) + L"\r\n" + folder_->Child(RowName(3)));
    // The pane was loaded with the extended form of the path, so the prefix has to be removed on
    // the way to the clipboard.
    EXPECT_EQ(text.find(L"\\\\?\\"), std::wstring::npos) << "the paths are in display form";
}

TEST_F(KeyInputTest, CtrlShiftCWithNothingSelectedCopiesTheFolderItselfAndCtrlShiftNWaitsForNewFolder) {
    app::Pane* pane = ListedFolder();
    ASSERT_NE(pane, nullptr);
    pane->ClearSelection();
    // A known text goes in first, so a copy that does nothing cannot pass on what an earlier test
    // left there.
    ASSERT_TRUE(CopyTextToClipboard(window_, L"before"));
    EXPECT_EQ(Press('C', kCtrl | kShift), 0);
    ASSERT_TRUE(OpenClipboard(window_));
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    EXPECT_EQ(text, folder_->Path()) << "the folder's own location in display form";

    // While new folders cannot be made the key is passed on rather than taken without effect.
    if (!MenuCommandAvailable(11)) {
        EXPECT_EQ(Press('N', kCtrl | kShift), DefWindowProcW(window_, WM_KEYDOWN, 'N', 0));
    }
}

TEST_F(KeyInputTest, EscapeClearsTheSelectionAfterStoppingAContentSearch) {
    app::Pane* pane = ListedFolder();
    ASSERT_NE(pane, nullptr);
    pane->SetSelectedRows({1, 2});
    // Both are set by hand: a pending click on row 2, and a running flag without a real search
    // behind it. The second Escape must also reset the pending row, or it would still point at a
    // selection that is gone.
    state_->pointer.row.deferredRow = 2;
    pane->content_search_running = true;
    EXPECT_EQ(Press(VK_ESCAPE, kNone), 0);
    EXPECT_FALSE(pane->content_search_running);
    EXPECT_EQ(pane->SelectedCount(), 2) << "the first Escape only stops the search";
    EXPECT_EQ(Press(VK_ESCAPE, kNone), 0);
    EXPECT_EQ(pane->SelectedCount(), 0);
    EXPECT_EQ(pane->caret, -1);
    EXPECT_EQ(state_->pointer.row.deferredRow, -1);
}

TEST_F(KeyInputTest, WindowChordsPostTheirMessages) {
    ResetTabs({tabFolders_->Child(L"T1")});
    Pump();
    MSG message{};
    // The queue must hold no such request yet, or the check after Ctrl+N could find an old one.
    // The filter with equal ends looks at this one message.
    ASSERT_FALSE(PeekMessageW(&message, window_, AppMessage::OpenInNewWindow, AppMessage::OpenInNewWindow, PM_NOREMOVE));
    EXPECT_EQ(Press('N', kCtrl), 0);
    EXPECT_TRUE(PeekMessageW(&message, window_, AppMessage::OpenInNewWindow, AppMessage::OpenInNewWindow, PM_REMOVE))
        << "Ctrl+N leaves its request in the queue";
    EXPECT_EQ(Press('M', kCtrl | kShift), 0);
    EXPECT_TRUE(
        PeekMessageW(&message, window_, AppMessage::MoveTabToNewWindow, AppMessage::MoveTabToNewWindow, PM_REMOVE));
    EXPECT_EQ(Press('W', kCtrl | kShift), 0);
    // Removing the message is part of the test: dispatched by a later pump, it would ask the
    // window shared by the suite to close.
    EXPECT_TRUE(PeekMessageW(&message, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

// The shortcut help window of this thread, once it is shown.
HWND OpenShortcutHelp() {
    HWND found = nullptr;
    // The callback cannot capture anything, so the result travels through its LPARAM. Returning
    // FALSE stops at the first match, and found stays null when no visible window of that class
    // exists.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            if (std::wstring(name) != ui::kShortcutHelpWindowClass || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(KeyInputTest, CtrlSlashAndCommand182OpenTheShortcutHelpOverTheWindow) {
    ResetTabs({tabFolders_->Child(L"T1")});
    Pump();
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+/" : "command 182");
        test::ScriptWindow script;
        bool shown = false;
        bool ownerDisabled = false;
        RECT frame{};
        // Posted before the help opens, because the call that opens it does not return until the
        // help is closed. The script runs from the message loop in between, notes what it sees and
        // leaves the checks for afterwards.
        script.Post([&] {
            const HWND help = OpenShortcutHelp();
            if (help == nullptr) return;
            shown = true;
            ownerDisabled = !IsWindowEnabled(window_);
            GetWindowRect(help, &frame);
            // Posted and not sent, so the help closes after the script has returned and not in the
            // middle of it.
            PostMessageW(help, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        if (byKey) {
            EXPECT_EQ(Press(VK_OEM_2, kCtrl), 0);
        } else {
            DispatchMenuCommand(*state_, 182);
        }
        EXPECT_TRUE(shown);
        EXPECT_TRUE(ownerDisabled);
        RECT client{};
        // The client rectangle starts at 0, 0, so right and bottom are its size. The help's frame
        // is in screen coordinates, so the origin is converted before they are compared.
        GetClientRect(window_, &client);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        EXPECT_EQ(frame.left, origin.x);
        EXPECT_EQ(frame.top, origin.y);
        EXPECT_EQ(frame.right - frame.left, client.right);
        EXPECT_EQ(frame.bottom - frame.top, client.bottom);
        EXPECT_TRUE(IsWindowEnabled(window_));
        // Nothing of the help may remain, or the second round would find the window of the first.
        EXPECT_EQ(OpenShortcutHelp(), nullptr);
    }
}

TEST_F(KeyInputTest, CtrlBAndF1FlipTheirSettings) {
    ResetTabs({tabFolders_->Child(L"T1")});
    const bool collapsed = state_->settings.sidebar_collapsed;
    EXPECT_EQ(Press('B', kCtrl), 0);
    EXPECT_EQ(state_->settings.sidebar_collapsed, !collapsed);
    // The renderer keeps its own copy of the setting, which has to change together with it. The
    // second press puts both back for the tests that follow.
    EXPECT_EQ(state_->renderer.sidebarCollapsed, !collapsed);
    EXPECT_EQ(Press('B', kCtrl), 0);
    EXPECT_EQ(state_->settings.sidebar_collapsed, collapsed);
    EXPECT_EQ(state_->renderer.sidebarCollapsed, collapsed);

    const bool readout = state_->settings.show_status_performance;
    // Taken out first, so that the readout follows the setting that F1 flips.
    state_->launch.framesForced = false;
    EXPECT_EQ(Press(VK_F1, kNone), 0);
    EXPECT_EQ(state_->settings.show_status_performance, !readout);
    EXPECT_EQ(state_->launch.framesShown, !readout);
    EXPECT_EQ(Press(VK_F1, kNone), 0);
    EXPECT_EQ(state_->launch.framesShown, readout);
}

TEST_F(KeyInputTest, KeysOfNoRuleGoToTheDefaultProcedureAndPaintNothing) {
    ListedFolder();
    // Tab switches tabs with Ctrl held, so without it the key falls through, as does Q.
    for (const UINT key : {UINT{VK_TAB}, UINT{'Q'}}) {
        SCOPED_TRACE(key);
        Pump();
        ValidateRect(window_, nullptr);
        ASSERT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
        EXPECT_EQ(Press(key, kNone), DefWindowProcW(window_, WM_KEYDOWN, key, 0));
        EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
    }
    // A handled key, for contrast, repaints the whole window.
    ValidateRect(window_, nullptr);
    EXPECT_EQ(Press(VK_DOWN, kNone), 0);
    EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE));
}

// The system keys that reach the handler: Alt+arrows move through the history, posted or sent,
// also when the thread's key state no longer shows Alt.
TEST_F(KeyInputTest, AltArrowsComeAsSystemKeys) {
    const std::wstring parent = fs::ToExtendedPath(tabFolders_->Child(L"T1"));
    const std::wstring child = parent + L"\\B";
    // A folder that already exists serves as well as a new one.
    ASSERT_TRUE(CreateDirectoryW(child.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    app::Pane* pane = ResetTabs({child})[0];
    // Bit 29 of the message's lParam says that Alt was down when the key was pressed. Up and Right
    // are sent with no keys held, so the handler has to take Alt from this bit.
    constexpr LPARAM kAltDown = LPARAM{1} << 29;
    EXPECT_EQ(Press(VK_UP, kNone, WM_SYSKEYDOWN, kAltDown), 0);
    // The three presses walk one history: Up opens the parent, Left goes back to the child and
    // Right forward to the parent. The path changes within the key press, so no pump is needed
    // before the comparison.
    EXPECT_EQ(pane->path, parent);
    EXPECT_EQ(Press(VK_LEFT, kAlt, WM_SYSKEYDOWN, kAltDown), 0);
    EXPECT_EQ(pane->path, child);
    EXPECT_EQ(Press(VK_RIGHT, kNone, WM_SYSKEYDOWN, kAltDown), 0);
    EXPECT_EQ(pane->path, parent);
}

}  // namespace
}  // namespace quorl
