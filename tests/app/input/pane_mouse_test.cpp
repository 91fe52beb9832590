// The left mouse button over a real main window's details view: the selection rules of a row click,
// the slow click that renames, the double click on rows and on empty space, the marquee with its
// auto-scroll and the loss of capture, and what the next frame shows of them.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/window/main_timer.h"
#include "app/window/main_window.h"
#include "app/input/marquee.h"
#include "app/input/pane_hover.h"
#include "app/input/pane_input.h"
#include "app/input/rename_edit.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/row_presentation.h"
#include "ui/graphics/window_dpi.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/render_harness.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/pane_geometry.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {
namespace {

// The size must leave empty list space below the eight rows of the main folder, where EmptyPoint
// presses, and still be lower than the sixty rows of the tall folder, so that the auto-scroll has
// something to scroll.
constexpr int kWidth = 900;
constexpr int kHeight = 640;

// The modifiers of one simulated mouse message. Braces fill them in the order Ctrl, Shift, so
// {true, false} is Ctrl alone and {} is a plain click.
struct Mods {
    bool ctrl = false;
    bool shift = false;
};

// One byte is enough, since the tests look at rows and not at contents. The suite setup ignores
// the result; a main-folder file that was not made shows up as a wrong row count in SetUp.
bool MakeFile(const std::wstring& path) { return test::WriteBytes(path, "x"); }

// The tests name rows by displayed position, counted from 0 at the top, while the pane's
// selection, caret and press record hold source indices; RowAt and Selected translate between the
// two. Window, state and folders are shared by the suite, so whatever a test changes in them must
// be put back by SetUp or TearDown.
class PaneMouseTest : public ::testing::Test {
protected:
    // One shown window for the suite: the first window of a process starts its services, which takes
    // longer than the tests.
    static void SetUpTestSuite() {
        // Made first and released last in TearDownTestSuite, so that the apartment outlives the
        // window and its state.
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        // This folder takes the runtime log and also the picture files whose paths are handed to
        // DrawnFrame. It stands apart from the listed folders, so that writing there adds no row
        // to a pane.
        logs_ = std::make_unique<test::TempDir>();
        // The main folder: one folder with a folder inside it, and seven files.
        const std::wstring docs = folder_->Child(L"docs");
        CreateDirectoryW(docs.c_str(), nullptr);
        // The second level lets the empty-space test walk up two folders. It also makes a double
        // click that opens one folder too many visible, because the path would then end in
        // "deeper".
        CreateDirectoryW((docs + L"\\deeper").c_str(), nullptr);
        MakeFile(docs + L"\\deeper\\note.txt");
        // One folder and seven files make the eight rows, positions 0 to 7, that SetUp asserts and
        // the marquee tests count on.
        for (int i = 1; i <= 7; ++i) MakeFile(folder_->Child(L"file" + std::to_wstring(i) + L".txt"));
        // A folder taller than the list, for the auto-scroll.
        tall_ = std::make_unique<test::TempDir>();
        // Numbers from 100 to 159 all have three digits, so sorting by name and sorting by number
        // give the same order.
        for (int i = 0; i < 60; ++i) MakeFile(tall_->Child(L"row" + std::to_wstring(100 + i) + L".txt"));
        // The log has to run before the window gets its first click. The label "test" is also part
        // of the file name that DoubleClickEvents builds, so the two must stay equal.
        diag::StartRuntimeLog(logs_->Path(), "test");

        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 40, 40, kWidth, kHeight);
        // Without a window the setup just stops; the assertion at the top of SetUp then fails each
        // test rather than letting it run on a null handle.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        // RealClicks sends input to whatever window lies under the system pointer, so this one
        // must stay above all ordinary windows.
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(window_);
        SetActiveWindow(window_);
        SetFocus(window_);
        UpdateWindow(window_);
        Pump();
    }

    static void TearDownTestSuite() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        // Messages left over from the destruction are handled while the state still exists, so the
        // state is released only after this.
        Pump();
        window_ = nullptr;
        state_.reset();
        // The log writes into the folder of logs_, so it is stopped before that folder goes.
        diag::RuntimeLog::Instance().Stop();
        logs_.reset();
        tall_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // The system pointer rests outside the window, so that no move of its own reaches a press
        // that a test makes with messages.
        SetCursorPos(5, 5);
        // Key states outlast a test because they belong to the thread. A Ctrl left down would turn
        // the next plain click into a toggle.
        SetKeys({}, false);
        state_->settings.blank_click_action = 0;
        // A test that ended at a failed assertion can leave a marquee or a press behind. Both are
        // cleared before the navigation, so that nothing of the old press acts on the new listing.
        EndMarquee(*state_);
        ClearPressState(*state_);
        Open(folder_->Path());
        // A failed assertion inside Open returns from Open only, and the test would go on. The
        // count here stops it before any position from 0 to 7 is used on a wrong or missing
        // listing.
        ASSERT_EQ(Pane().RowCountClamped(), 8);
        Pane().ClearSelection();
        Pane().scroll_y = 0.0;
        // Taken from the pane and not from folder_, because the pane holds its path in extended
        // form; later comparisons with the pane's path then match as plain strings.
        root_ = Pane().path;
    }

    void TearDown() override {
        SetKeys({}, false);
        // A test stopped between press and release still holds the mouse. Releasing it here keeps
        // the next test from starting with a capture it did not take.
        if (GetCapture() == window_) ReleaseCapture();
    }

    static app::Tab& Pane() { return *state_->activePane; }

    static void Pump() { test::PumpWindowMessages(); }

    // Handles the window's messages until `done` holds or five seconds have passed.
    static bool WaitFor(const std::function<bool()>& done) { return test::PumpMessagesUntil(done, 5000); }

    // Navigates the active pane and waits for the folder's listing.
    static void Open(const std::wstring& path) {
        NavigateTo(*state_, path);
        // The end of loading alone does not prove that the right rows are there: the pane may
        // still hold the listing of the folder before. Comparing listing_path with path tells the
        // two apart.
        ASSERT_TRUE(WaitFor([] {
            const app::Tab& pane = Pane();
            return !pane.loading && pane.listing && pane.listing_path == pane.path;
        })) << "the listing of the folder arrives";
    }

    // The thread's key state as the handlers read it.
    static void SetKeys(Mods mods, bool button) {
        // The current table is the starting point, so that only the modifiers and the left button
        // change and other keys keep their state.
        BYTE keys[256]{};
        GetKeyboardState(keys);
        // The high bit of an entry means that the key is down. The general code and the left-hand
        // code of a modifier are set together, so that a handler gets the same answer from either;
        // Alt is always set as up.
        auto set = [&](int key, bool down) { keys[key] = down ? 0x80 : 0x00; };
        set(VK_CONTROL, mods.ctrl);
        set(VK_LCONTROL, mods.ctrl);
        set(VK_SHIFT, mods.shift);
        set(VK_LSHIFT, mods.shift);
        set(VK_MENU, false);
        set(VK_LMENU, false);
        set(VK_LBUTTON, button);
        // This changes the table of the calling thread only. GetKeyState sees it, whereas
        // GetAsyncKeyState still reports the real keyboard.
        SetKeyboardState(keys);
    }

    // Builds the key flags a mouse message carries. A press with Ctrl gives MK_LBUTTON |
    // MK_CONTROL, 1 + 8 = 9; a release passes false for the button, as the system leaves out the
    // flag of the button that just went up.
    static WPARAM Flags(Mods mods, bool button) {
        return (button ? MK_LBUTTON : 0) | (mods.ctrl ? MK_CONTROL : 0) | (mods.shift ? MK_SHIFT : 0);
    }

    // Key table and message flags are set from the same values, so a handler that reads either
    // sees the same keys. SendMessageW runs the window procedure before it returns, so a test can
    // check the state at once; only work the window puts off needs Pump or WaitFor.
    static void Send(UINT message, POINT p, Mods mods, bool button) {
        SetKeys(mods, button);
        SendMessageW(window_, message, Flags(mods, button), MAKELPARAM(p.x, p.y));
    }
    static void Press(POINT p, Mods mods = {}) { Send(WM_LBUTTONDOWN, p, mods, true); }
    static void Release(POINT p, Mods mods = {}) { Send(WM_LBUTTONUP, p, mods, false); }
    // A move with the button held, which is what a drag sends. Tests that need a move with the
    // button up call Send with false instead.
    static void Move(POINT p, Mods mods = {}) { Send(WM_MOUSEMOVE, p, mods, true); }
    static void Click(POINT p, Mods mods = {}) {
        Press(p, mods);
        Release(p, mods);
    }
    // Sends the order the system uses: down, up, double click, up. The second press comes as
    // WM_LBUTTONDBLCLK in place of a WM_LBUTTONDOWN, so the first press still goes through all the
    // rules of a single click.
    static void DoubleClick(POINT p, Mods mods = {}) {
        Click(p, mods);
        Send(WM_LBUTTONDBLCLK, p, mods, true);
        Release(p, mods);
    }

    // The double-click time passes after the presses so far: the next press is a slow click, not
    // the second click of a double click.
    static void AfterTheDoubleClickTime() {
        // Moving the recorded press back saves a real wait. With a double-click time of 500 ms the
        // press becomes 501 ms older, just past the limit.
        state_->pointer.row.downTime -= static_cast<int32_t>(GetDoubleClickTime()) + 1;
    }

    // Built anew at each call, so that positions and rectangles follow the listing, view mode and
    // scroll offset of the moment. A view kept from before a navigation would describe the old
    // rows.
    static ui::PaneView View() {
        ui::PaneView view;
        BuildRowPresentation(view, &Pane(), &state_->places);
        return view;
    }
    // Turns a displayed position into the source index that the pane's selection, caret and hit
    // results use. Comparing a position with such an index directly works only while the two
    // orders happen to agree.
    static int32_t RowAt(int32_t position) { return ui::PaneViewSourceIndex(View(), position); }
    // The rectangle is in client pixels, so points taken from it can go straight into
    // HitTestClientPoint and the mouse messages.
    static D2D1_RECT_F RowRect(int32_t position) {
        return state_->renderer.PaneItemRect(View(), ActivePaneRect(*state_), position);
    }
    static POINT Centre(const D2D1_RECT_F& r) {
        return POINT{static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
    }
    // The runs of columns of the row at `position` that the frame draws ink in, from the left: the
    // icon first, then the name. Ink is a pixel far from the colour most of the row's band has; runs
    // are apart by more than the gaps between letters.
    static std::vector<std::pair<int, int>> DrawnRuns(int32_t position) {
        const D2D1_RECT_F r = RowRect(position);
        const test::Pixels frame = test::DrawnFrame(*state_, logs_->Child(L"row.png"));
        std::vector<std::pair<int, int>> runs;
        if (frame.Empty()) return runs;
        // Three pixels are cut from the top and bottom of the band, so that lines at its edges and
        // the neighbouring rows do not count as ink.
        const int top = static_cast<int>(r.top) + 3;
        const int bottom = static_cast<int>(r.bottom) - 3;
        // Counting the colours finds the ground without knowing the theme or whether the row is
        // selected: text and icon cover less of the band than the fill does.
        std::map<uint32_t, int> counts;
        for (int y = top; y < bottom; ++y) {
            for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
                ++counts[test::Rgb(frame.At(x, y))];
            }
        }
        if (counts.empty()) return runs;
        const auto most = [](const auto& a, const auto& b) { return a.second < b.second; };
        const uint32_t ground = std::max_element(counts.begin(), counts.end(), most)->first;
        // A pixel is ink when one of its colour channels is more than 80 away from the ground. On
        // a ground of 0xF0F0F0 a text pixel of 0x202020 differs by 208 and counts; a pale 0xD0D0D0
        // differs by 32 and does not.
        const auto inked = [ground](uint32_t rgb) {
            int d = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = static_cast<int>((rgb >> shift) & 0xFF);
                const int b = static_cast<int>((ground >> shift) & 0xFF);
                d = std::max(d, std::abs(a - b));
            }
            return d > 80;
        };
        for (int x = static_cast<int>(r.left) + 2; x < static_cast<int>(r.right); ++x) {
            bool ink = false;
            for (int y = top; y < bottom && !ink; ++y) ink = inked(test::Rgb(frame.At(x, y)));
            if (!ink) continue;
            // Gaps of up to five columns are bridged. If a run ends at column 40, ink at 45
            // extends it, while ink at 46 starts a new run; this keeps the letters of a name
            // together and the icon apart from them.
            if (!runs.empty() && x - runs.back().second <= 5) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        return runs;
    }
    // A point on the drawn name of the row at `position`, found in the frame's pixels.
    static POINT NamePoint(int32_t position) {
        const D2D1_RECT_F r = RowRect(position);
        const std::vector<std::pair<int, int>> runs = DrawnRuns(position);
        // With fewer than two runs there is no telling icon from name. The point {-1, -1} reports
        // that, so a caller must check that x is not negative before it clicks.
        if (runs.size() < 2) return POINT{-1, -1};
        // Three pixels into the second run, to land on the name itself and not on its outermost
        // column.
        return POINT{runs[1].first + 3, static_cast<LONG>((r.top + r.bottom) / 2)};
    }
    // A point of the row left of its name: the middle of its drawn icon.
    static POINT IconPoint(int32_t position) {
        const D2D1_RECT_F r = RowRect(position);
        const std::vector<std::pair<int, int>> runs = DrawnRuns(position);
        if (runs.size() < 2) return POINT{-1, -1};
        // The middle of the first run: an icon drawn from column 12 to 28 gives 20.
        return POINT{(runs[0].first + runs[0].second) / 2, static_cast<LONG>((r.top + r.bottom) / 2)};
    }
    // Empty list space below the last row.
    static POINT EmptyPoint(int32_t dx = 0) {
        const D2D1_RECT_F list = ActivePaneListRect(*state_);
        const D2D1_RECT_F last = RowRect(Pane().RowCountClamped() - 1);
        // Sixty pixels below the last row, or halfway to the list's bottom if that is nearer. With
        // the row ending at 500 and the list at 560, the halfway point 530 wins over 560, so the
        // point stays inside the list.
        return POINT{static_cast<LONG>(list.left + 150 + dx),
                     static_cast<LONG>(std::min(last.bottom + 60.0f, (last.bottom + list.bottom) / 2))};
    }

    // The selected rows as displayed positions, in order.
    static std::vector<int32_t> Selected() {
        const ui::PaneView view = View();
        std::vector<int32_t> positions;
        for (const int32_t row : Pane().SelectedRows()) positions.push_back(ui::PaneViewVisibleIndex(view, row));
        // The selection comes back as source rows, whose order need not be the displayed one.
        // Sorting lets the tests compare with plain ascending lists.
        std::sort(positions.begin(), positions.end());
        return positions;
    }
    // Each position is toggled from an empty selection, so naming one twice would take it out
    // again. The Shift cases also build on the anchor this leaves: after {2}, a Shift click on 5
    // is expected to select 2 to 5.
    static void SelectPositions(const std::vector<int32_t>& positions) {
        Pane().ClearSelection();
        for (const int32_t position : positions) Pane().ToggleSelected(RowAt(position));
    }

    static std::vector<test::EventLine> DoubleClickEvents() {
        // Events reach the file with a delay, so the log is flushed before it is read; without
        // that a click just made could be missing.
        EXPECT_TRUE(diag::FlushRuntimeLog(10000));
        std::vector<test::EventLine> found;
        const std::wstring file = logs_->Path() + L"\\Diagnostics\\Runtime\\" +
                                  diag::RuntimeEventFileName("test", GetCurrentProcessId());
        // The file is read from its start and holds the double clicks of every test so far.
        // Callers therefore take the count before their click and compare it with the count after.
        for (test::EventLine& line : test::ReadEventLines(file)) {
            if (line.event == "file_double_click") found.push_back(std::move(line));
        }
        return found;
    }

    static POINT Screen(POINT p) {
        ClientToScreen(window_, &p);
        return p;
    }
    // A real click (or two) of the system pointer at a client point.
    static bool RealClicks(POINT p, int clicks) {
        SetKeys({}, false);
        const POINT s = Screen(p);
        std::vector<INPUT> inputs;
        INPUT move{};
        move.type = INPUT_MOUSE;
        // Absolute mouse input runs from 0 to 65535 across the primary screen, whatever its size.
        // On a screen 1920 wide, x = 960 becomes 960 * 65535 / 1919, rounded to 32785.
        move.mi.dx = MulDiv(s.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        move.mi.dy = MulDiv(s.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        inputs.push_back(move);
        // Move, presses and releases go out in a single SendInput call, so no other input gets
        // between them and two clicks come close enough together to be a double click.
        for (int i = 0; i < clicks; ++i) {
            INPUT button{};
            button.type = INPUT_MOUSE;
            button.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
            inputs.push_back(button);
            button.mi.dwFlags = MOUSEEVENTF_LEFTUP;
            inputs.push_back(button);
        }
        // SendInput returns how many events it inserted, which is fewer when the system blocks
        // them. Success means only that they are queued; the window sees them once the caller
        // handles messages, as with WaitFor.
        return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
    }

    test::Pixels Frame() { return test::DrawnFrame(*state_, logs_->Child(L"frame.png")); }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<test::TempDir> tall_;
    static inline std::unique_ptr<test::TempDir> logs_;
    // The window works on this state through its whole life, so the state is made before the
    // window and released after it.
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    std::wstring root_;
};

using Positions = std::vector<int32_t>;

// Each case checks the selection twice because some rules wait for the release. A plain or Ctrl
// press on a row already selected changes nothing yet, since it may become a drag of the whole
// selection; a press on an unselected row acts at once.
TEST_F(PaneMouseTest, RowClicksFollowTheSelectionRules) {
    const struct {
        const char* name;
        Positions before;
        // Caret and anchor cleared after the selection was set.
        bool no_caret;
        Mods mods;
        int32_t row;
        Positions at_press;
        Positions at_release;
    } cases[] = {
        {"plain on an unselected row", {1}, false, {}, 4, {4}, {4}},
        {"plain on one row of three keeps all until the release", {1, 2, 3}, false, {}, 2, {1, 2, 3}, {2}},
        {"Ctrl on an unselected row adds it at once", {1}, false, {true, false}, 3, {1, 3}, {1, 3}},
        {"Ctrl on a selected row removes it at the release", {1, 3}, false, {true, false}, 3, {1, 3}, {1}},
        {"Shift from the anchor", {2}, false, {false, true}, 5, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"Shift without anchor or caret selects the row only", {}, true, {false, true}, 3, {3}, {3}},
        {"Ctrl+Shift is Shift", {2}, false, {true, true}, 4, {2, 3, 4}, {2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectPositions(c.before);
        // The value -1 stands for no row. It is set by hand so that a caret or anchor from the
        // case before cannot serve as the start of the Shift range.
        if (c.no_caret) Pane().caret = Pane().anchor = -1;
        const POINT p = Centre(RowRect(c.row));
        // Makes sure the point really hits the intended row; otherwise a layout change would look
        // like a broken selection rule.
        ASSERT_EQ(HitTestClientPoint(*state_, p.x, p.y).index, RowAt(c.row));
        Press(p, c.mods);
        EXPECT_EQ(Selected(), c.at_press);
        EXPECT_EQ(GetCapture(), window_) << "a row press holds the mouse";
        EXPECT_TRUE(state_->pointer.row.pressed);
        Release(p, c.mods);
        EXPECT_EQ(Selected(), c.at_release);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_FALSE(state_->pointer.row.pressed);

        // The same click without a pointer ends where the release ends.
        SelectPositions(c.before);
        if (c.no_caret) Pane().caret = Pane().anchor = -1;
        state_->ClickRow(RowAt(c.row), c.mods.ctrl, c.mods.shift);
        EXPECT_EQ(Selected(), c.at_release) << "ClickRow";
        // Without a pointer there is no release to wait for, so ClickRow must finish the selection
        // itself and leave neither a deferred row nor an armed slow click.
        EXPECT_EQ(state_->pointer.row.deferredRow, -1);
        EXPECT_FALSE(state_->pointer.slowClick.armed);
    }
}

TEST_F(PaneMouseTest, ADragFromAPressedRowStartsOnlyAtTheFullDragThreshold) {
    SelectPositions({1, 2, 3});
    const POINT p = Centre(RowRect(2));
    // The move is sideways only, so the horizontal threshold alone decides. If it is 4 pixels, a
    // move of 3 is still a click and one of 4 starts the drag.
    const int cx = GetSystemMetrics(SM_CXDRAG);
    Press(p);
    Move(POINT{p.x + cx - 1, p.y});
    EXPECT_TRUE(state_->pointer.row.pressed) << "below the threshold";
    EXPECT_EQ(state_->pointer.row.deferredRow, RowAt(2));
    Move(POINT{p.x + cx, p.y});
    EXPECT_FALSE(state_->pointer.row.pressed) << "the drag out starts";
    EXPECT_EQ(state_->pointer.row.deferredRow, -1) << "the drag takes the whole selection";
    // Had the press still been a click, this release would reduce the selection to row 2. After a
    // drag all three rows must stay selected.
    Release(POINT{p.x + cx, p.y});
    EXPECT_EQ(Selected(), (Positions{1, 2, 3}));
}

TEST_F(PaneMouseTest, RealClicksSelectAndADoubleClickOpensAFolder) {
    // The position is looked up by name, since the sort order decides where the folder stands.
    const int32_t docs = ui::PaneViewVisibleIndex(View(), test::RowNamed(Pane(), L"docs"));
    ASSERT_GE(docs, 0);
    const int32_t other = docs == 2 ? 3 : 2;
    ASSERT_TRUE(RealClicks(Centre(RowRect(other)), 1));
    // The row is selected at the press already. Waiting for the capture to end as well makes sure
    // that the release has been handled before the next clicks are sent.
    ASSERT_TRUE(WaitFor([&] { return Selected() == Positions{other} && GetCapture() == nullptr; }))
        << "a click of the pointer selects the row";

    const size_t before = DoubleClickEvents().size();
    const std::wstring opened = Pane().path + L"\\docs";
    // Read before the clicks, because afterwards the pane lists the opened folder and the same
    // position means another row.
    const int32_t source = RowAt(docs);
    ASSERT_TRUE(RealClicks(Centre(RowRect(docs)), 2));
    ASSERT_TRUE(WaitFor([&] { return Pane().path != root_; })) << "the folder opens";
    // Compared as normalized keys, so that two spellings of the same path count as equal.
    EXPECT_EQ(NormalizedPathKey(Pane().path), NormalizedPathKey(opened));
    const std::vector<test::EventLine> events = DoubleClickEvents();
    ASSERT_EQ(events.size(), before + 1) << "one line per double click";
    const test::EventLine& line = events.back();
    EXPECT_EQ(line.Keys(),
              (std::vector<std::string>{"row_hit", "details_view", "column_layout", "has_index", "item_index"}));
    EXPECT_EQ(line.Field("row_hit"), 1u);
    EXPECT_EQ(line.Field("details_view"), 1u);
    EXPECT_EQ(line.Field("column_layout"), 0u);
    EXPECT_EQ(line.Field("has_index"), 1u);
    EXPECT_EQ(line.Field("item_index"), static_cast<uint64_t>(source));
}

TEST_F(PaneMouseTest, TheDoubleClickEventNamesAMissedRowAsNoRow) {
    const size_t before = DoubleClickEvents().size();
    state_->settings.blank_click_action = 0;
    DoubleClick(EmptyPoint());
    const std::vector<test::EventLine> events = DoubleClickEvents();
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().Field("row_hit"), 0u);
    EXPECT_EQ(events.back().Field("has_index"), 0u);
    // An item_index of 0 would also fit the first row; has_index being 0 is what says that no row
    // was hit.
    EXPECT_EQ(events.back().Field("item_index"), 0u);
    EXPECT_EQ(Pane().path, root_);
}

// Follows a slow click through its life: a press on the name of the selected row arms it, the
// release gives it a due time, and StartDueSlowClickRename uses it up. The steps must keep this
// order, as each one checks what the one before left.
TEST_F(PaneMouseTest, SlowSecondClickOnTheNameGetsItsDueTimeAtTheRelease) {
    const POINT name = NamePoint(3);
    ASSERT_GE(name.x, 0) << "the row's name is drawn";
    Click(name);
    ASSERT_EQ(Selected(), Positions{3});
    EXPECT_FALSE(state_->pointer.slowClick.armed) << "the first click only selects";

    Press(name);
    EXPECT_FALSE(state_->pointer.slowClick.armed) << "a second press within the double-click time";
    Release(name);
    AfterTheDoubleClickTime();
    Press(name);
    // A reference and not a copy, so that the checks below see the live record as it changes.
    const SlowClick& slow = state_->pointer.slowClick;
    ASSERT_TRUE(slow.armed);
    EXPECT_EQ(slow.dueTick, 0u) << "no due time before the release";
    EXPECT_EQ(slow.row, RowAt(3));
    EXPECT_EQ(slow.tabAtPress, &Pane());
    EXPECT_EQ(slow.rowPath, TabRowPath(Pane(), RowAt(3)));
    const uint64_t pressed = slow.pressTick;
    Release(name);
    ASSERT_TRUE(slow.armed) << "the capture released at the end of the click keeps it";
    // The due time counts from the press and not from the release. With a press at tick 10000 and
    // a double-click time of 500 ms it is 10500, however long the button was held.
    EXPECT_EQ(slow.dueTick, pressed + GetDoubleClickTime());

    // The main timer starts the rename once the due time has come, and only then.
    EXPECT_FALSE(StartDueSlowClickRename(*state_, slow.dueTick - 1));
    // A call one tick early must leave the click armed, or the timer's first look would cancel the
    // rename. The call at the due tick starts it and disarms the record, so it cannot start twice.
    EXPECT_TRUE(slow.armed);
    EXPECT_TRUE(StartDueSlowClickRename(*state_, slow.dueTick));
    EXPECT_FALSE(slow.armed);

    // A selection changed after the click renames nothing.
    AfterTheDoubleClickTime();
    Click(name);
    ASSERT_NE(slow.dueTick, 0u);
    Pane().ToggleSelected(RowAt(4));
    EXPECT_FALSE(StartDueSlowClickRename(*state_, slow.dueTick));
    // The record is dropped even though no rename started; left armed, it could still fire if the
    // selection later came back to the single row.
    EXPECT_FALSE(slow.armed);
}

TEST_F(PaneMouseTest, NoSlowClickOnTheIconWithAModifierAsADoubleClickOrAfterAClear) {
    const POINT name = NamePoint(3);
    const POINT icon = IconPoint(3);
    ASSERT_GE(name.x, 0);
    ASSERT_GE(icon.x, 0) << "the row shows its icon left of its name";
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"on the icon", [&] { Click(icon); }},
        {"with Ctrl", [&] { Click(name, {true, false}); }},
        {"cleared as a wheel turn clears it", [&] { Press(name); Release(name); ClearPressState(*state_); }},
        {"cleared by a right press", [&] {
             Click(name);
             // The release opens the row's menu: answered at once instead of running its loop.
             int32_t menus = 0;
             // The hook stands in for the popup menu, counts the call and answers 0. It refers to
             // the local counter, so it must be taken out again before this case returns.
             ui::SetFluentMenuPopupHookForTesting(
                 [&](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>&) -> uint32_t {
                     ++menus;
                     return 0;
                 });
             SendMessageW(window_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(name.x, name.y));
             SendMessageW(window_, WM_RBUTTONUP, 0, MAKELPARAM(name.x, name.y));
             ui::SetFluentMenuPopupHookForTesting(nullptr);
             EXPECT_EQ(menus, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 3 is selected and the double-click time has passed, so a plain click on its name
        // would arm the slow click. Only the action of the case can therefore be what leaves it
        // unarmed.
        SelectPositions({3});
        AfterTheDoubleClickTime();
        c.act();
        EXPECT_FALSE(state_->pointer.slowClick.armed);
        EXPECT_EQ(state_->pointer.slowClick.dueTick, 0u);
    }
}

TEST_F(PaneMouseTest, ADoubleClickOnTheSelectedRowsNameOpensItAndNeverRenames) {
    const int32_t docs = ui::PaneViewVisibleIndex(View(), test::RowNamed(Pane(), L"docs"));
    ASSERT_GE(docs, 0);
    // The folder is selected beforehand, which is what a slow click needs. The double click must
    // leave no due time behind, or a rename could start while the folder opens.
    SelectPositions({docs});
    const POINT name = NamePoint(docs);
    ASSERT_GE(name.x, 0);
    DoubleClick(name);
    EXPECT_FALSE(state_->pointer.slowClick.armed);
    EXPECT_EQ(state_->pointer.slowClick.dueTick, 0u);
    EXPECT_TRUE(WaitFor([&] { return Pane().path != root_; })) << "the folder opens";
}

TEST_F(PaneMouseTest, PointerClicksAroundTheDoubleClickTimeRenameOnlyWhenSlowAndOpenOneFolder) {
    const int32_t docs = ui::PaneViewVisibleIndex(View(), test::RowNamed(Pane(), L"docs"));
    ASSERT_GE(docs, 0);
    const POINT name = NamePoint(docs);
    ASSERT_GE(name.x, 0);
    const int32_t time = static_cast<int32_t>(GetDoubleClickTime());
    // The system's double-click rectangle is centred on the first click, so half its width plus
    // one pixel lies just outside. With a width of 4 that is 3 pixels.
    const int beside = GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 1;
    // Two clicks of the system pointer on the selected folder's name, each press and release with
    // the message time given, the second click `dx` pixels to the right of the first; the clicks
    // happened a while ago, so that the times lie in the past.
    const auto clicks = [&](int32_t gap, int dx) {
        SetKeys({}, false);
        // For a double-click time of 500 ms the first press is dated 3000 ms back. The longest gap
        // here, 700 ms, still puts the last release 2280 ms in the past.
        const int32_t start = static_cast<int32_t>(GetTickCount()) - 4 * time - 1000;
        std::vector<INPUT> inputs;
        const auto add = [&](POINT client, DWORD flags, int32_t at) {
            const POINT s = Screen(client);
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dx = MulDiv(s.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
            input.mi.dy = MulDiv(s.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
            input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            // The message time is set by hand, so the gap between the clicks is exact and does not
            // depend on how fast the test runs.
            input.mi.time = static_cast<DWORD>(at);
            inputs.push_back(input);
        };
        const POINT second{name.x + dx, name.y};
        add(name, MOUSEEVENTF_LEFTDOWN, start);
        add(name, MOUSEEVENTF_LEFTUP, start + 20);
        add(second, MOUSEEVENTF_LEFTDOWN, start + gap);
        add(second, MOUSEEVENTF_LEFTUP, start + gap + 20);
        // Returns the time of the first press, from which callers work out the time of the second;
        // 0 means that not all events were inserted.
        return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size() ? start
                                                                                                          : 0;
    };
    const struct {
        const char* name;
        int32_t gap;
        int dx;
        bool renames;
    } cases[] = {
        {"a second click too far for the system's double click, in time", time - 60, beside, false},
        {"a slow second click", time + 200, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectPositions({docs});
        AfterTheDoubleClickTime();
        const int32_t start = clicks(c.gap, c.dx);
        ASSERT_NE(start, 0);
        ASSERT_TRUE(WaitFor([&] {
            // The recorded time equals start + gap only once the second press has been handled, so
            // this cannot be satisfied by the first click.
            return state_->pointer.row.downTime == start + c.gap && !state_->pointer.row.pressed &&
                   GetCapture() == nullptr;
        })) << "both clicks arrive";
        EXPECT_EQ(Pane().path, root_) << "two single clicks open nothing";
        if (!c.renames) {
            // Nothing armed, so nothing can start a rename later.
            EXPECT_FALSE(state_->pointer.slowClick.armed);
            EXPECT_EQ(state_->pointer.slowClick.dueTick, 0u);
            EXPECT_LT(state_->rename.row, 0);
            continue;
        }
        EXPECT_TRUE(WaitFor([&] { return state_->rename.row == RowAt(docs); }))
            << "the main timer starts the rename one double-click time after the second press";
        // The edit is ended before the next part, which expects that no row is being renamed.
        EndRenameEdit(*state_, false);
        ASSERT_LT(state_->rename.row, 0);
    }

    // A double click at the edge of the double-click time opens the folder, and only it.
    SelectPositions({docs});
    AfterTheDoubleClickTime();
    const std::wstring opened = Pane().path + L"\\docs";
    // At a double-click time of 500 ms the second press comes after 480 ms, at the same point, so
    // the system still makes it a double click.
    const int32_t start = clicks(time - 20, 0);
    ASSERT_NE(start, 0);
    // Waiting for the listing as well gives a second, unwanted navigation the chance to show: the
    // folder "docs" holds another folder that a stray click could open.
    ASSERT_TRUE(WaitFor([&] {
        return state_->pointer.row.downTime == start + time - 20 && GetCapture() == nullptr && !Pane().loading &&
               Pane().listing && Pane().listing_path == Pane().path;
    })) << "the double click arrives";
    EXPECT_EQ(NormalizedPathKey(Pane().path), NormalizedPathKey(opened)) << "one folder down, not two";
    EXPECT_FALSE(state_->pointer.slowClick.armed);
    EXPECT_EQ(state_->pointer.slowClick.dueTick, 0u);
    EXPECT_LT(state_->rename.row, 0);
}

TEST_F(PaneMouseTest, ADoubleClickOnAColumnDividerGivesBothNeighboursTheirAutomaticWidths) {
    const std::array<float, 5> saved{260.0f, 170.0f, 150.0f, 110.0f, 120.0f};
    Pane().column_fractions = saved;
    const D2D1_RECT_F list = ActivePaneListRect(*state_);
    POINT divider{-1, -1};
    // Searches the header from 2 to 39 pixels above the list, row by row from left to right, and
    // stops at the first point that hits the divider with index 1. The header's exact height need
    // not be known.
    for (LONG y = static_cast<LONG>(list.top) - 2; y > static_cast<LONG>(list.top) - 40 && divider.x < 0; --y) {
        for (LONG x = static_cast<LONG>(list.left); x < static_cast<LONG>(list.right); ++x) {
            const ui::HitResult hit = HitTestClientPoint(*state_, x, y);
            if (hit.element == ui::ElementId::ColumnDivider && hit.index == 1) {
                divider = POINT{x, y};
                break;
            }
        }
    }
    ASSERT_GE(divider.x, 0) << "the column header shows the divider after its date column";
    // The first press of the double click fixes every column at the width it is drawn with.
    Click(divider);
    // Read after the first click, because that press has already replaced the saved widths;
    // comparing with the array set above would fail for columns that kept their drawn width.
    const std::array<float, 5> drawn = Pane().column_fractions;
    Send(WM_LBUTTONDBLCLK, divider, {}, true);
    Release(divider);
    int reset = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        // A width of 0 stands for automatic, so counting zeros counts the columns that were reset.
        if (Pane().column_fractions[i] == 0.0f) {
            ++reset;
        } else {
            EXPECT_EQ(Pane().column_fractions[i], drawn[i]) << "column " << i << " keeps its width";
        }
    }
    EXPECT_EQ(reset, 2) << "the two columns beside the divider";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(state_->pointer.parts.columnResize);
}

TEST_F(PaneMouseTest, ColumnWidthsAtADividerGoToTheArrayOfTheirKindOfView) {
    const std::array<float, 5> saved{260.0f, 170.0f, 150.0f, 110.0f, 120.0f};
    const std::array<float, 4> saved_results{300.0f, 200.0f, 150.0f, 100.0f};
    Pane().column_fractions = saved;
    Pane().search_column_fractions = saved_results;
    ui::PaneView view;
    BuildRowPresentation(view, &Pane(), &state_->places);
    const D2D1_RECT_F body = ui::PaneBodyRect(state_->renderer, view, ActivePaneRect(*state_));

    // A divider beyond the last column and one before the first change nothing.
    for (const int32_t outside : {-1, 40}) {
        ResetColumnPairAt(Pane(), view, state_->renderer, body, outside);
        SetColumnWidthAt(Pane(), view, state_->renderer, body, outside, body.left + 200.0f);
        EXPECT_EQ(Pane().column_fractions, saved) << outside;
    }
    SetColumnWidthAt(Pane(), view, state_->renderer, body, 0, body.left + 200.0f);
    EXPECT_NE(Pane().column_fractions, saved) << "the name column's divider moved";
    EXPECT_EQ(Pane().search_column_fractions, saved_results) << "a folder's view keeps the result widths";

    Pane().column_fractions = saved;
    // Only this flag changes, while the pane stays the same. It shows that the view, and not the
    // pane's path, decides which of the two arrays is written.
    view.is_search_like = true;
    SetColumnWidthAt(Pane(), view, state_->renderer, body, 0, body.left + 200.0f);
    EXPECT_EQ(Pane().column_fractions, saved) << "a result view keeps the folder widths";
    EXPECT_NE(Pane().search_column_fractions, saved_results);
    ResetColumnPairAt(Pane(), view, state_->renderer, body, 0);
    EXPECT_GE(std::count(Pane().search_column_fractions.begin(), Pane().search_column_fractions.end(), 0.0f), 1)
        << "a reset gives the result view's columns their automatic widths";
}

TEST_F(PaneMouseTest, DoubleClickOnEmptySpaceGoesBackOrUpAsTheSettingSays) {
    const std::wstring root = Pane().path;
    Open(folder_->Child(L"docs\\deeper"));
    const std::wstring deeper = Pane().path;
    // Cutting the last part off the pane's own path gives the parent in the same form, so it can
    // be compared as a string.
    const std::wstring docs = deeper.substr(0, deeper.find_last_of(L'\\'));
    ASSERT_FALSE(Pane().back_paths.empty());
    ASSERT_EQ(Pane().back_paths.back(), root);

    // One walk from the innermost folder: the cases that go nowhere first, then up to the folder
    // above, up again without a history, and back into the innermost folder, which going up from
    // there would not reach.
    const struct {
        const char* name;
        int setting;
        Mods mods;
        bool search;
        // The listing is replaced between the two clicks.
        bool relisted;
        // A key that no rule takes is pressed between the two clicks.
        bool keyed;
        std::deque<std::wstring> history;
        const std::wstring* expected;
    } cases[] = {
        {"setting 0 does nothing", 0, {}, false, false, false, {root}, &deeper},
        {"with Ctrl nothing happens", 1, {true, false}, false, false, false, {root}, &deeper},
        {"in a search tab nothing happens", 2, {}, true, false, false, {root}, &deeper},
        {"a listing replaced between the clicks stops it", 2, {}, false, true, false, {root}, &deeper},
        {"a key between the clicks stops it", 2, {}, false, false, true, {root}, &deeper},
        {"setting 2 goes up", 2, {}, false, false, false, {root}, &docs},
        {"setting 1 without history goes up", 1, {}, false, false, false, {}, &root},
        {"setting 1 goes back", 1, {}, false, false, false, {deeper}, &deeper},
    };
    // The cases are not independent: each starts in the folder where the one before ended.
    // Inserting or reordering one changes what "up" and "back" lead to for those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring shown = Pane().path;
        Pane().back_paths = c.history;
        // Each back path has its search origin at the same place in this second list, so it is
        // filled to the same length, with no origin for any entry.
        Pane().back_search_origins.assign(c.history.size(), std::nullopt);
        state_->settings.blank_click_action = c.setting;
        // Found again for every case, because the folders have different numbers of rows and the
        // empty space starts at a different height.
        const POINT p = EmptyPoint();
        ASSERT_EQ(HitTestClientPoint(*state_, p.x, p.y).element, ui::ElementId::PaneBackground);
        // The path is swapped only after the point was found and checked, and put back before the
        // next case. Nothing is listed for it; it just makes the tab look like a search to the
        // click.
        if (c.search) Pane().path = L"quorl:search:deeper";
        Click(p, c.mods);
        // Raising the number by hand imitates a new listing without waiting for one: the second
        // click finds another generation than the first click saw.
        if (c.relisted) ++Pane().listing_generation;
        if (c.keyed) {
            SetKeys(c.mods, false);
            SendMessageW(window_, WM_KEYDOWN, VK_TAB, 0);
        }
        Send(WM_LBUTTONDBLCLK, p, c.mods, true);
        Release(p, c.mods);
        EXPECT_FALSE(state_->pointer.empty.secondClick);
        EXPECT_EQ(GetCapture(), nullptr);
        if (c.search) {
            EXPECT_EQ(Pane().path, L"quorl:search:deeper");
            Pane().path = shown;
            continue;
        }
        // Where nothing may happen there is nothing to wait for, so the path is compared at once.
        if (*c.expected == shown) {
            EXPECT_EQ(Pane().path, shown);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] {
            const app::Tab& pane = Pane();
            return pane.path == *c.expected && !pane.loading && pane.listing && pane.listing_path == pane.path;
        })) << "the pane moved elsewhere";
    }
}

TEST_F(PaneMouseTest, AMarqueeSelectsTheRowsItTouches) {
    const POINT start = EmptyPoint();
    Pane().SelectOnly(RowAt(0));
    Press(start);
    EXPECT_EQ(Selected(), Positions{}) << "a plain press on empty space clears the selection";
    EXPECT_EQ(GetCapture(), window_);
    const int cx = GetSystemMetrics(SM_CXDRAG);
    const int cy = GetSystemMetrics(SM_CYDRAG);
    // One pixel short of the threshold on both axes, so that neither direction may start the
    // marquee.
    Move(POINT{start.x + cx - 1, start.y - (cy - 1)});
    EXPECT_FALSE(state_->pointer.empty.marqueeActive) << "below the drag threshold";

    const POINT row2 = Centre(RowRect(2));
    Move(POINT{row2.x + 40, row2.y});
    EXPECT_TRUE(state_->pointer.empty.marqueeActive);
    // The move message only records the new rectangle; the selection may follow later, so the test
    // handles messages until it does. The press was below the last row, so the rectangle reaches
    // from row 2 down to row 7.
    ASSERT_TRUE(WaitFor([] { return Selected() == Positions{2, 3, 4, 5, 6, 7}; }))
        << "rows 2 to the last lie in the rectangle";
    EXPECT_EQ(Pane().caret, RowAt(2)) << "the row under the pointer is the caret";
    Release(POINT{row2.x + 40, row2.y});
    EXPECT_EQ(Selected(), (Positions{2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(state_->pointer.empty.marqueeActive);
    EXPECT_EQ(GetCapture(), nullptr);

    // Over every row the pane selects all.
    Press(start);
    Move(Centre(RowRect(0)));
    ASSERT_TRUE(WaitFor([] { return Pane().select_all; }));
    // Selecting everything is kept as a flag with an empty row list, not as eight entries. Code
    // that looks at selected_rows alone would see no selection here.
    EXPECT_TRUE(Pane().selected_rows.empty());
    Release(Centre(RowRect(0)));
    EXPECT_TRUE(Pane().select_all);
}

TEST_F(PaneMouseTest, ACtrlMarqueeKeepsTheRowsSelectedBefore) {
    SelectPositions({0});
    const POINT start = EmptyPoint();
    const Mods ctrl{true, false};
    Press(start, ctrl);
    EXPECT_EQ(Selected(), Positions{0}) << "Ctrl keeps the selection";
    Move(Centre(RowRect(4)), ctrl);
    ASSERT_TRUE(WaitFor([] { return Selected() == Positions{0, 4, 5, 6, 7}; }));
    Move(Centre(RowRect(6)), ctrl);
    // Rows 4 and 5 leave again although they were selected a moment ago, while row 0 stays. The
    // result is worked out from the selection at the press plus the present rectangle, not added
    // to the last result.
    ASSERT_TRUE(WaitFor([] { return Selected() == Positions{0, 6, 7}; })) << "also when the rectangle shrinks";
    Release(Centre(RowRect(6)), ctrl);
    EXPECT_EQ(Selected(), (Positions{0, 6, 7}));
}

TEST_F(PaneMouseTest, AMoveWithTheButtonFoundUpEndsThePressThatLostItsRelease) {
    Press(EmptyPoint());
    Move(Centre(RowRect(5)));
    ASSERT_TRUE(state_->pointer.empty.marqueeActive);
    // A move without MK_LBUTTON means that the release went elsewhere. The position of this move
    // must not count: row 4 lies under it, yet the selection stays at 5 to 7.
    Send(WM_MOUSEMOVE, Centre(RowRect(4)), {}, false);
    EXPECT_FALSE(state_->pointer.empty.marqueeActive);
    EXPECT_FALSE(state_->pointer.empty.pressed);
    EXPECT_EQ(Selected(), (Positions{5, 6, 7})) << "the last rectangle before the lost release";
    EXPECT_EQ(GetCapture(), nullptr);

    const POINT name = NamePoint(2);
    SelectPositions({2});
    // Needed for the press below to arm a slow click at all; the armed record is what the lost
    // release has to clear.
    AfterTheDoubleClickTime();
    Press(name);
    ASSERT_TRUE(state_->pointer.row.pressed);
    ASSERT_TRUE(state_->pointer.slowClick.armed);
    Send(WM_MOUSEMOVE, name, {}, false);
    EXPECT_FALSE(state_->pointer.row.pressed);
    EXPECT_FALSE(state_->pointer.slowClick.armed) << "a slow click without its release never renames";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PaneMouseTest, ACaptureTakenByAnotherWindowAppliesAndEndsTheMarquee) {
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    Press(EmptyPoint());
    Move(Centre(RowRect(3)));
    ASSERT_TRUE(state_->pointer.empty.marqueeActive);
    // SetCapture tells the old owner with WM_CAPTURECHANGED before it returns. The checks below
    // therefore need no message loop, and the pending rectangle must have been applied within that
    // call.
    SetCapture(other);
    EXPECT_FALSE(state_->pointer.empty.marqueeActive);
    EXPECT_FALSE(state_->pointer.empty.pressed);
    EXPECT_FALSE(state_->pointer.empty.autoScrollRunning);
    EXPECT_EQ(Selected(), (Positions{3, 4, 5, 6, 7})) << "the rectangle of the moment is applied";
    ReleaseCapture();
    DestroyWindow(other);

    // A row press loses its record the same way.
    Press(Centre(RowRect(1)));
    ASSERT_TRUE(state_->pointer.row.pressed);
    const HWND thief = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    SetCapture(thief);
    EXPECT_FALSE(state_->pointer.row.pressed);
    ReleaseCapture();
    DestroyWindow(thief);
}

TEST_F(PaneMouseTest, PressFeedbackNamesTheElementAndEndsAfter1200Ms) {
    ui::MainRenderer& renderer = state_->renderer;
    renderer.NotePressFeedback(static_cast<int32_t>(ui::ElementId::DetailsCopyPath), 0);
    // Read after the flash was recorded, so the recorded time cannot be later than this one. The
    // check for that comes first, as the unsigned subtraction would otherwise wrap to a huge
    // number.
    const uint64_t now = static_cast<uint64_t>(QpcMilliseconds());
    EXPECT_EQ(renderer.clickFlashElement, static_cast<int32_t>(ui::ElementId::DetailsCopyPath));
    EXPECT_EQ(renderer.clickFlashIndex, 0);
    EXPECT_LE(renderer.clickFlashMs, now);
    EXPECT_LT(now - renderer.clickFlashMs, 1000u) << "recorded just now on the frames' clock";
    EXPECT_TRUE(RendererWantsFrame(renderer, now)) << "a fresh flash asks for frames";
    // At 1201 ms one more frame is asked for, the one that draws the button without its flash. The
    // same call resets the element to -1, so asking also changes the renderer.
    EXPECT_TRUE(RendererWantsFrame(renderer, renderer.clickFlashMs + 1201));
    EXPECT_EQ(renderer.clickFlashElement, -1) << "it ends after 1200 ms";
}

TEST_F(PaneMouseTest, TheButtonsOfTheLocationBannerActOnThePane) {
    // The banner of a folder that could not be opened offers Retry and Up.
    const auto show_banner = [] {
        // The banner is put on the pane by hand, although the folder can be read. That is why
        // Retry can succeed and clear it.
        Pane().banner_title = ui::LocalizedString(1265);
        Pane().banner_text = ui::LocalizedString(1267);
        InvalidateRect(window_, nullptr, FALSE);
        Pump();
    };
    // A point of the banner's button for `action`, searched from the right, where the buttons stand.
    const auto button_point = [](int32_t action) {
        const D2D1_RECT_F pane = ActivePaneRect(*state_);
        // Steps of 3 and 4 pixels keep the search short and cannot step over a button larger than
        // that. If no point matches, the result is {-1, -1}, which the callers check.
        for (LONG y = static_cast<LONG>(pane.top); y < static_cast<LONG>(pane.top) + 200; y += 3) {
            for (LONG x = static_cast<LONG>(pane.right) - 2; x > static_cast<LONG>(pane.left); x -= 4) {
                const ui::HitResult hit = HitTestClientPoint(*state_, x, y);
                if (hit.element == ui::ElementId::InfoBarAction && hit.index == action) return POINT{x, y};
            }
        }
        return POINT{-1, -1};
    };

    Open(tall_->Path());
    show_banner();
    const POINT up = button_point(2);
    ASSERT_GE(up.x, 0) << "the banner shows its Up button";
    Click(up);
    // The pane keeps its path in extended form, so the expected parent is converted before the two
    // are compared.
    const std::wstring parent = fs::ToExtendedPath(tall_->Path().substr(0, tall_->Path().find_last_of(L'\\')));
    EXPECT_EQ(Pane().path, parent) << "Up goes to the parent folder";

    Open(tall_->Path());
    show_banner();
    const POINT retry = button_point(1);
    ASSERT_GE(retry.x, 0) << "the banner shows its Retry button";
    Click(retry);
    EXPECT_TRUE(WaitFor([] { return !Pane().loading && Pane().banner_title.empty(); }))
        << "Retry reads the folder again, and the folder that opens has no banner";
    EXPECT_EQ(Pane().path, fs::ToExtendedPath(tall_->Path()));
}

TEST(MarqueeScrollSpeed, GrowsWithTheOvershootBetweenItsLimits) {
    const struct {
        float overshoot;
        float scale;
        float speed;
    } cases[] = {
        {1.0f, 1.0f, 0.125f},   {-1.0f, 1.0f, 0.125f}, {100.0f, 1.0f, 2.2f},  {-100.0f, 1.0f, 2.2f},
        {1000.0f, 1.0f, 3.75f}, {1000.0f, 2.0f, 7.5f}, {3.0f, 1.5f, 0.1875f}, {150.0f, 1.5f, 3.3f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(MarqueeScrollSpeed(c.overshoot, c.scale), c.speed, 1e-5f) << c.overshoot << " at " << c.scale;
    }
}

TEST_F(PaneMouseTest, TheEdgeZoneIsTwelveDipInsideTheList) {
    // The zone is measured in DIP; only at scale 1 are twelve DIP twelve pixels, as the table
    // assumes.
    ASSERT_FLOAT_EQ(state_->dpiScale, 1.0f);
    const D2D1_RECT_F list = ActivePaneListRect(*state_);
    // At scale 1 the list lies on whole pixels, so that "12 pixels inside" is a pointer position.
    ASSERT_EQ(list.top, std::round(list.top));
    ASSERT_EQ(list.bottom, std::round(list.bottom));
    ASSERT_EQ(list.left, std::round(list.left));
    const LONG x = static_cast<LONG>((list.left + list.right) / 2);
    const LONG top = static_cast<LONG>(list.top);
    const LONG bottom = static_cast<LONG>(list.bottom);
    // The overshoot counts from the inner edge of the zone, negative towards the top and left. A
    // pointer at top + 12 gives 0, at top + 11 gives -1, and at top - 88 gives -(88 + 12) = -100;
    // left + 5 gives 5 - 12 = -7.
    const struct {
        LONG x;
        LONG y;
        float dx;
        float dy;
    } cases[] = {
        {x, top + 12, 0.0f, 0.0f},     {x, top + 11, 0.0f, -1.0f},       {x, top - 88, 0.0f, -100.0f},
        {x, bottom - 12, 0.0f, 0.0f},  {x, bottom - 11, 0.0f, 1.0f},     {x, (top + bottom) / 2, 0.0f, 0.0f},
        {static_cast<LONG>(list.left) + 5, (top + bottom) / 2, -7.0f, 0.0f},
    };
    for (const auto& c : cases) {
        state_->pointer.empty.current = POINT{c.x, c.y};
        // Starting from 5 and not from 0 shows that the function writes both results, also when
        // the overshoot is zero.
        float dx = 5.0f;
        float dy = 5.0f;
        MarqueeEdgeOvershoot(*state_, &dx, &dy);
        EXPECT_FLOAT_EQ(dx, c.dx) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.x << ", " << c.y;
    }
}

TEST_F(PaneMouseTest, TheAutoScrollRunsOnlyOnTheViewsAxisAndStepsByItsSpeed) {
    Open(tall_->Path());
    ASSERT_EQ(Pane().RowCountClamped(), 60);
    const D2D1_RECT_F list = ActivePaneListRect(*state_);
    const LONG x = static_cast<LONG>((list.left + list.right) / 2);
    // 100 pixels beyond the edge zone at the top.
    const POINT beyond{x, static_cast<LONG>(std::lround(list.top + 12.0f - 100.0f))};
    EmptyPress& empty = state_->pointer.empty;

    // In list view only the sideways overshoot scrolls.
    Pane().view_mode = ui::ViewMode::kList;
    // The record is filled in by hand instead of by a press and moves, so the test controls
    // exactly which overshoot the auto-scroll sees. No capture is taken, and EndMarquee at the end
    // clears the record.
    empty.marqueeActive = true;
    empty.tabAtPress = &Pane();
    empty.press = POINT{x - 60, static_cast<LONG>(list.top + 100)};
    empty.current = beyond;
    UpdateMarqueeAutoScroll(*state_);
    EXPECT_FALSE(empty.autoScrollRunning) << "list view scrolls sideways only";
    Pane().view_mode = ui::ViewMode::kDetails;
    UpdateMarqueeAutoScroll(*state_);
    ASSERT_TRUE(empty.autoScrollRunning);

    const POINT screen = Screen(beyond);
    // Each step takes the position from the system cursor and not from the last mouse message, so
    // the real pointer must stand at the point the test calculates with.
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    ASSERT_EQ(cursor.y, screen.y);
    // A step that finds the button up stops the auto-scroll, so the thread's key table must show
    // it pressed.
    SetKeys({}, true);
    // An overshoot of 100 pixels at scale 1 gives 2.2 pixels per millisecond. After 30 ms that is
    // at least 66 pixels; a slow test run can add time, but a step counts 50 ms at most, so 110 is
    // the upper limit and also the exact result after a long pause.
    const struct {
        const char* name;
        int32_t ago_ms;
        double least;
        double most;
    } steps[] = {
        {"30 ms at 2.2 px/ms", 30, 30 * 2.2, 50 * 2.2},
        {"a long pause counts as 50 ms", 10000, 50 * 2.2 - 0.01, 50 * 2.2 + 0.01},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.name);
        // Starting at 600 leaves room for a step of 110 pixels upwards, so the top of the list
        // cannot cut the distance short.
        Pane().scroll_y = 600.0;
        empty.scrollYAtPress = 600.0;
        empty.lastAutoScrollStep = std::chrono::steady_clock::now() - std::chrono::milliseconds(c.ago_ms);
        StepMarqueeAutoScroll(*state_);
        EXPECT_EQ(empty.current.y, beyond.y) << "the step follows the cursor";
        const double moved = 600.0 - Pane().scroll_y;
        EXPECT_GE(moved, c.least);
        EXPECT_LE(moved, c.most);
        // The smooth scroll's target has to move along with the offset; with the old target it
        // would pull the list back.
        EXPECT_EQ(state_->smoothScroll.targetY, Pane().scroll_y);
        EXPECT_FALSE(Pane().SelectedRows().empty()) << "the rows scrolled under the marquee are selected";
    }
    // With the button found up the timer stops.
    SetKeys({}, false);
    StepMarqueeAutoScroll(*state_);
    EXPECT_FALSE(empty.autoScrollRunning);
    EndMarquee(*state_);
}

TEST_F(PaneMouseTest, TheFrameShowsTheSelectionOfCtrlClicksAndTheMarquee) {
    // Hover highlights are dropped before each of these frames, as a row lit by the pointer would
    // count as changed pixels.
    state_->hover = HoverStore{};
    const test::Pixels calm = Frame();
    ASSERT_FALSE(calm.Empty());
    Click(Centre(RowRect(1)), {true, false});
    Click(Centre(RowRect(3)), {true, false});
    ASSERT_EQ(Selected(), (Positions{1, 3}));
    state_->hover = HoverStore{};
    const test::Pixels selected = Frame();
    ASSERT_FALSE(selected.Empty());
    // Pixels of a row's band that the frame changed.
    auto changed = [&](const test::Pixels& a, const test::Pixels& b, const D2D1_RECT_F& r) {
        int count = 0;
        for (int y = static_cast<int>(r.top) + 2; y < static_cast<int>(r.bottom) - 2; ++y) {
            for (int x = static_cast<int>(r.left) + 2; x < static_cast<int>(r.right) - 2; ++x) {
                // A difference of up to 6 is ignored, so small rounding differences in drawing do
                // not count as a change.
                count += !test::NearRgb(a.At(x, y), test::Rgb(b.At(x, y)), 6);
            }
        }
        return count;
    };
    // Leaves out the same two pixels on each side as the count above, so the two can be compared.
    // The marquee of 120 by 30 pixels gives 116 * 26 = 3016, and more than 1508 of them must have
    // changed.
    auto area = [](const D2D1_RECT_F& r) { return static_cast<int>((r.right - r.left - 4) * (r.bottom - r.top - 4)); };
    // A selected row carries the accent mark along its left edge and its fill (which under some
    // drivers comes out as light as the ground); an unselected row between them stays as it was.
    auto left_edge = [](D2D1_RECT_F r) {
        r.right = r.left + 14.0f;
        return r;
    };
    for (const int32_t position : {1, 3}) {
        const D2D1_RECT_F r = RowRect(position);
        // One changed pixel for every second line of the row is enough, so the test does not
        // depend on the mark's exact width or on rounded ends.
        EXPECT_GE(changed(calm, selected, left_edge(r)), static_cast<int>((r.bottom - r.top) / 2))
            << "row " << position << " shows its selection mark";
    }
    EXPECT_EQ(changed(calm, selected, RowRect(2)), 0) << "row 2 stays as it was";

    // The marquee's rectangle, drawn over empty space below the rows, against the frame before.
    Pane().ClearSelection();
    // The first frame can serve again because it was taken without a selection, which is the state
    // ClearSelection has just restored.
    const test::Pixels& before = calm;
    const POINT start = EmptyPoint();
    const POINT end{start.x + 120, start.y + 30};
    Press(start);
    Move(end);
    ASSERT_TRUE(state_->pointer.empty.marqueeActive);
    const test::Pixels during = Frame();
    ASSERT_FALSE(during.Empty());
    const D2D1_RECT_F band{static_cast<float>(start.x), static_cast<float>(start.y), static_cast<float>(end.x),
                           static_cast<float>(end.y)};
    EXPECT_GT(changed(before, during, band), area(band) / 2) << "the rectangle is filled";
    int edge = 0;
    // Looks at the single column where the press was made, leaving out two pixels at each end. Of
    // the 26 left, more than 13 must differ from the frame before.
    for (int y = start.y + 2; y < end.y - 2; ++y) edge += !test::NearRgb(during.At(start.x, y), test::Rgb(before.At(start.x, y)), 6);
    EXPECT_GT(edge, (end.y - start.y - 4) / 2) << "its left edge is drawn";
    // A strip 50 pixels wide that starts 10 pixels to the right of the rectangle, far enough for
    // its border not to reach into it.
    const D2D1_RECT_F outside{band.right + 10, band.top, band.right + 60, band.bottom};
    EXPECT_EQ(changed(before, during, outside), 0) << "nothing beside it changes";
    Release(end);
    EXPECT_FALSE(state_->pointer.empty.marqueeActive);
}

}  // namespace
}  // namespace quorl
