// The filter box of a real main window over a listed folder: Ctrl+F slides the box open and then
// shows its EDIT with its cue, typing narrows the rows and scrolls to the top, Escape keeps the
// filter and the clear button removes it; "Select by pattern" selects what its pattern matched and
// Escape puts the earlier filter back; in content results the pattern filters the results; opening
// the filter ends a rename and the omnibar edit; the boxes of all tabs move towards their targets.

#include "app/input/filter_edit.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/input/omnibar_edit.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/rename_edit.h"
#include "ui/graphics/window_dpi.h"
#include "app/panes/window_tabs.h"
#include "fs/path_forms.h"
#include "app/index_clients/content_result_store.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 640;
// The text files run from f00.txt to f56.txt; with the three jpg files the folder has 60 rows,
// which the checks write as kTextFiles + 3. Adding or removing a jpg file means changing each of
// those literals and the expected row counts of 3.
constexpr int kTextFiles = 57;

// The values are separate bits, so a chord is written as kCtrl | kShift.
enum Held : unsigned { kNone = 0, kCtrl = 1, kShift = 2 };

// Key messages carry no modifier state, so a chord is faked through the calling thread's key
// table, which GetKeyState reads. The table is replaced whole: keys not named in held come out
// released, and HoldKeys(kNone) lets go of everything. The bit 0x80 marks a key as down, and both
// the general code and the left-hand code are set so that either query sees it.
void HoldKeys(unsigned held) {
    BYTE keys[256]{};
    if ((held & kCtrl) != 0) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    if ((held & kShift) != 0) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
}

// The number is padded to two digits, so 5 gives f05.txt, the name the rename test looks up.
std::wstring TextFileName(int i) {
    wchar_t name[16];
    swprintf(name, 16, L"f%02d.txt", i);
    return name;
}

// A time long enough ago that every later tick of the window's own clock finds a motion started
// then already finished: the tests step the boxes at chosen instants without racing the clock.
uint64_t PastInstant() { return static_cast<uint64_t>(QpcMilliseconds()) - 60000; }

// One real window, its state and its folder serve the whole suite through the static members,
// while SetUp gives each test a new tab and pane. Whatever a test leaves open in the shared state
// would reach the next one, so both SetUp and TearDown close edits. The helpers send messages
// straight to the window or the EDIT, which makes their effects visible as soon as the call
// returns.
class FilterEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        for (int i = 0; i < kTextFiles; ++i) test::WriteBytes(folder_->Child(TextFileName(i)), "x");
        for (const wchar_t* name : {L"zz1.jpg", L"zz2.jpg", L"zz3.jpg"}) test::WriteBytes(folder_->Child(name), "x");
        test::UseTestStrings();
        state_ = test::MakeTestWindowState();
        state_->settings.save_blocked = true;
        window_ = test::CreateTestMainWindow(*state_, 40, 40, kWidth, kHeight);
        // A suite set-up that stops here leaves window_ null, and the first assertion in SetUp
        // then fails every test instead of letting it run without a window.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        // The tests compare GetFocus with the window and the EDIT, so the window takes the focus
        // before anything else happens.
        SetForegroundWindow(window_);
        SetFocus(window_);
        test::PumpWindowMessages();
    }

    // This undoes the set-up in reverse. The window goes first because it works on state_, the
    // remaining messages are pumped while that state still exists, and COM is released last.
    static void TearDownTestSuite() {
        HoldKeys(kNone);
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    // A failed assertion here keeps the test body from running, so tests may use pane_ without
    // checking it. An edit left open is ended before ListedFolder throws away the tabs it was
    // opened on.
    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        HoldKeys(kNone);
        if (state_->filterEdit.open) EndFilterEdit(*state_, false);
        state_->omnibar.shown = false;
        pane_ = ListedFolder();
        ASSERT_NE(pane_, nullptr);
        SetFocus(window_);
        // The operation queue belongs to the shared state and may already hold requests, so a test
        // compares against this count and not against zero.
        queuedBefore_ = state_->ops.QueuedRequests().size();
    }

    // Runs after a failed assertion too, so a test that stops halfway does not leave a rename or a
    // filter edit open in the shared window. A rename row of 0 or more means a rename is under
    // way.
    void TearDown() override {
        HoldKeys(kNone);
        if (state_->rename.row >= 0) EndRenameEdit(*state_, false);
        if (state_->filterEdit.open) EndFilterEdit(*state_, false);
    }

    // A fresh tab showing the fixture folder in details view, listed, at its top.
    static app::Pane* ListedFolder() {
        state_->tabs.tabs.clear();
        state_->tabs.groups.clear();
        app::Pane* pane = test::AddLayoutTab(*state_, {fs::ToExtendedPath(folder_->Path())})[0];
        state_->tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, {pane});
        state_->tabs.active_tab = 0;
        // The active pane is taken over from the tab list, so this has to follow the change of
        // active_tab.
        SyncActiveTab(*state_);
        pane->view_mode = ui::ViewMode::kDetails;
        LoadTabLocation(*state_, *pane, fs::ToExtendedPath(folder_->Path()), 0);
        // The listing arrives while messages are pumped. Waiting for the exact count as well as
        // for the end of loading keeps a pane that is not yet filled from passing as listed.
        const bool listed = test::PumpMessagesUntil(
            [pane] { return !pane->loading && pane->RowCountClamped() == kTextFiles + 3; }, 5000);
        // ASSERT macros cannot be used in a function that returns a value, so a failed listing is
        // reported here and the null return makes SetUp stop the test.
        EXPECT_TRUE(listed) << "rows " << pane->RowCountClamped();
        pane->scroll_y = 0.0;
        return listed ? pane : nullptr;
    }

    // SendMessageW returns after the window procedure has handled the key, so the modifiers are
    // down for exactly this one message. The message skips the message loop, and therefore no
    // WM_CHAR follows from it.
    static LRESULT Press(UINT key, unsigned held) {
        HoldKeys(held);
        const LRESULT result = SendMessageW(window_, WM_KEYDOWN, key, 1);
        HoldKeys(kNone);
        return result;
    }

    static HWND Edit() { return state_->filterEdit.edit; }
    // A handle alone proves nothing, since the EDIT exists hidden while its box is still sliding
    // open.
    static bool EditShown() { return Edit() != nullptr && IsWindow(Edit()) && IsWindowVisible(Edit()); }

    // Slides the box open (Ctrl+F, or Ctrl+Shift+A for the pattern) at chosen instants until its EDIT
    // shows.
    void OpenBox(bool pattern) {
        // The assertions below return from this helper and not from the calling test, which goes
        // on with the failure recorded.
        Press(pattern ? 'A' : 'F', pattern ? kCtrl | kShift : kCtrl);
        ASSERT_TRUE(state_->filterEdit.open);
        const uint64_t start = PastInstant();
        // The first step takes the new target and its starting time; the second, a full easing
        // time later, ends the motion and shows the EDIT. A single step would leave a closed box
        // at 0.
        StepFilterBoxes(*state_, start);
        StepFilterBoxes(*state_, start + kFilterBoxEaseMs);
        ASSERT_TRUE(EditShown());
    }

    // Replaces the EDIT's text by typing it.
    static void Type(const std::wstring& text) {
        // With everything selected, the first character replaces the old text and the others are
        // added after it. Each one is a change of its own: typing ZZ filters by Z and then by ZZ.
        // An empty text sends no character and so leaves the old text selected but in place.
        SendMessageW(Edit(), EM_SETSEL, 0, -1);
        for (const wchar_t unit : text) SendMessageW(Edit(), WM_CHAR, unit, 1);
    }

    // The key goes to the EDIT itself, since Enter and Escape have to be handled there.
    static void Key(UINT key) { SendMessageW(Edit(), WM_KEYDOWN, key, 1); }

    static std::wstring Cue() {
        wchar_t text[128] = {};
        // The message returns FALSE when no cue could be read; the marker text then makes the
        // comparison fail with a readable value.
        if (!SendMessageW(Edit(), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), 128)) return L"<none>";
        return text;
    }

    static std::wstring EditText() {
        // One more unit makes room for the terminating null that GetWindowTextW writes; the resize
        // below cuts the string back to the units copied.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Edit())) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(Edit(), text.data(), static_cast<int>(text.size()))));
        return text;
    }

    static void Selection(DWORD& start, DWORD& end) {
        // The positions are read through the pointers because the packed return value holds just
        // 16 bits for each.
        SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    }

    // The rows the next frame shows.
    static uint64_t ShownRows() { return ui::PaneViewRowCount(BuildWindowViewModel(*state_, false).active_pane); }

    static D2D1_RECT_F Client() {
        RECT client{};
        GetClientRect(window_, &client);
        return D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
    }

    static RECT EditRect() {
        RECT rect{};
        GetWindowRect(Edit(), &rect);
        // GetWindowRect answers in screen coordinates, while the renderer's rectangles are
        // relative to the client area. The RECT is mapped as two points.
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // The press and the release are sent to the window directly, so the real mouse pointer neither
    // moves nor matters. Fractions of the point are cut off, which is harmless for the centre of a
    // button.
    static void Click(float x, float y) {
        const LPARAM point = MAKELPARAM(static_cast<int>(x), static_cast<int>(y));
        SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(window_, WM_LBUTTONUP, 0, point);
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    // Not owned: the pane belongs to the tab made in ListedFolder and is replaced in each SetUp.
    app::Pane* pane_ = nullptr;
    size_t queuedBefore_ = 0;
};

TEST_F(FilterEditTest, CtrlFSlidesTheBoxOpenThenShowsItsEditWithTheCue) {
    Press('F', kCtrl);
    ASSERT_TRUE(state_->filterEdit.open);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_TRUE(state_->filterEdit.showPending);
    EXPECT_FALSE(IsWindowVisible(Edit())) << "the EDIT waits for its box";
    EXPECT_EQ(Cue(), L"Filter by name or tag...");
    EXPECT_TRUE(FilterBoxesWantFrames(*state_));
    EXPECT_TRUE(WindowWantsFrame(*state_, static_cast<uint64_t>(QpcMilliseconds()))) << "frames come while it moves";

    const uint64_t start = PastInstant();
    // Progress follows 1 - (1 - t / 140)^3 for t milliseconds. At 70 that is 1 - 0.125 = 0.875. At
    // 139 it differs from 1 by less than a millionth, well inside the tolerance below, so the
    // shown column is what tells the last moving step from the finished one.
    const struct {
        uint64_t after;
        float progress;
        bool shown;
    } steps[] = {
        {0, 0.0f, false},
        {70, 0.875f, false},  // 1 - (1 - 0.5)^3
        {139, 1.0f - std::pow(1.0f - 139.0f / 140.0f, 3.0f), false},
        {140, 1.0f, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.after);
        const bool moving = StepFilterBoxes(*state_, start + step.after);
        EXPECT_NEAR(pane_->filter_box_progress, step.progress, 1e-4f);
        EXPECT_EQ(IsWindowVisible(Edit()) != FALSE, step.shown);
        EXPECT_EQ(moving, !step.shown);
    }
    EXPECT_EQ(pane_->filter_box_progress, 1.0f);
    EXPECT_FALSE(state_->filterEdit.showPending);
    EXPECT_EQ(GetFocus(), Edit());
    EXPECT_FALSE(FilterBoxesWantFrames(*state_)) << "nothing moves any more";

    // In the box as the toolbar lays it out when open, one text line centred in it.
    const D2D1_RECT_F box = state_->renderer.FilterEditRect(Client(), 1.0f, false);
    const RECT rect = EditRect();
    EXPECT_EQ(rect.left, std::lround(box.left));
    // The EDIT is kept at least 40 pixels wide, even where the box offers less.
    EXPECT_EQ(rect.right - rect.left, std::max<LONG>(std::lround(box.right - box.left), 40));
    // The height depends on the font, so just the vertical centre is compared, with room for
    // rounding.
    EXPECT_NEAR((rect.top + rect.bottom) / 2.0f, (box.top + box.bottom) / 2.0f, 1.5f);
}

TEST_F(FilterEditTest, TheWindowsOwnFramesOpenTheBox) {
    Press('F', kCtrl);
    ASSERT_TRUE(state_->filterEdit.open);
    // No step is called by hand here: pumping messages has to bring the window's own frames, and
    // those must carry the box through to the shown EDIT.
    EXPECT_TRUE(test::PumpMessagesUntil([] { return EditShown(); }, 5000));
    EXPECT_EQ(pane_->filter_box_progress, 1.0f);
    EXPECT_EQ(GetFocus(), Edit());
}

TEST_F(FilterEditTest, TypingNarrowsTheRowsAtOnceAndScrollsToTheTop) {
    OpenBox(false);
    // Starting away from the top makes the reset to 0 visible.
    pane_->scroll_y = 300.0;
    Type(L"ZZ");
    EXPECT_EQ(pane_->filter_text, L"ZZ");
    EXPECT_EQ(pane_->scroll_y, 0.0);
    // The smooth scroll keeps a target of its own, which has to be reset together with the
    // position.
    EXPECT_EQ(state_->smoothScroll.targetY, 0.0);
    EXPECT_EQ(ShownRows(), 3u) << "names match without regard to case";

    // With a text the EDIT leaves room for the clear button, and takes it back when the text goes.
    const D2D1_RECT_F with_text = state_->renderer.FilterEditRect(Client(), 1.0f, true);
    const D2D1_RECT_F without_text = state_->renderer.FilterEditRect(Client(), 1.0f, false);
    ASSERT_LT(with_text.right - with_text.left, without_text.right - without_text.left);
    // The rectangle is read again at each call, so every check sees the EDIT as the last change
    // left it.
    auto width = [] { return EditRect().right - EditRect().left; };
    EXPECT_EQ(width(), std::max<LONG>(std::lround(with_text.right - with_text.left), 40));
    // VK_BACK has the value of the backspace character, so it can be sent as WM_CHAR. The caret
    // stands after the typed text, and each backspace removes one unit: ZZ, then Z, then nothing.
    SendMessageW(Edit(), WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(width(), std::max<LONG>(std::lround(with_text.right - with_text.left), 40)) << "one unit is left";
    SendMessageW(Edit(), WM_CHAR, VK_BACK, 1);
    EXPECT_TRUE(pane_->filter_text.empty());
    EXPECT_EQ(width(), std::max<LONG>(std::lround(without_text.right - without_text.left), 40));
    Type(L"ZZ");
    EXPECT_EQ(width(), std::max<LONG>(std::lround(with_text.right - with_text.left), 40));

    // Escape closes the edit and keeps the filter; the box stays for it.
    Key(VK_ESCAPE);
    EXPECT_FALSE(state_->filterEdit.open);
    EXPECT_FALSE(EditShown());
    EXPECT_EQ(GetFocus(), window_);
    EXPECT_EQ(pane_->filter_text, L"ZZ");
    EXPECT_EQ(ShownRows(), 3u);
    // The edit is closed by now, so it is the remaining filter text alone that keeps the target at
    // 1.
    EXPECT_EQ(FilterBoxTarget(*state_, *pane_), 1.0f);

    // The clear button of the open box.
    const D2D1_RECT_F clear = state_->renderer.FilterClearButtonRect(Client(), pane_->filter_box_progress);
    // This goes through the window's own hit testing, whereas the next test calls ClearFilter
    // directly.
    Click((clear.left + clear.right) / 2.0f, (clear.top + clear.bottom) / 2.0f);
    EXPECT_TRUE(pane_->filter_text.empty());
    EXPECT_EQ(ShownRows(), static_cast<uint64_t>(kTextFiles + 3));
    const uint64_t start = PastInstant();
    StepFilterBoxes(*state_, start);
    // Closing runs the same curve downwards: halfway through, 0.875 of the distance from 1 to 0 is
    // covered and 0.125 is left.
    StepFilterBoxes(*state_, start + 70);
    EXPECT_NEAR(pane_->filter_box_progress, 0.125f, 1e-4f) << "the box closes";
    StepFilterBoxes(*state_, start + kFilterBoxEaseMs);
    EXPECT_EQ(pane_->filter_box_progress, 0.0f);
}

TEST_F(FilterEditTest, TheClearButtonEndsAnOpenEditAndRemovesTheFilter) {
    OpenBox(false);
    Type(L"f1");
    ASSERT_EQ(pane_->filter_text, L"f1");
    // The edit is still open here, so the call must both end it and drop the text; ending it alone
    // would keep f1, as the test below shows for Enter.
    ClearFilter(*state_);
    EXPECT_FALSE(state_->filterEdit.open);
    EXPECT_FALSE(EditShown());
    EXPECT_TRUE(pane_->filter_text.empty());
    EXPECT_EQ(GetFocus(), window_);
    EXPECT_EQ(FilterBoxTarget(*state_, *pane_), 0.0f);
}

TEST_F(FilterEditTest, EnterAndAFocusLossKeepTheTypedFilter) {
    OpenBox(false);
    Type(L"f2");
    Key(VK_RETURN);
    EXPECT_FALSE(state_->filterEdit.open);
    EXPECT_EQ(pane_->filter_text, L"f2");

    OpenBox(false);
    EXPECT_EQ(EditText(), L"f2") << "the box opens on the filter in force";
    Type(L"f3");
    // Moving the focus sends WM_KILLFOCUS to the EDIT before SetFocus returns, so the result can
    // be checked without pumping messages.
    SetFocus(window_);
    EXPECT_FALSE(state_->filterEdit.open);
    EXPECT_EQ(pane_->filter_text, L"f3");
}

TEST_F(FilterEditTest, SelectByPatternSelectsExactlyTheMatchingRowsAndShowsAllAgain) {
    OpenBox(true);
    EXPECT_TRUE(state_->filterEdit.patternMode);
    EXPECT_EQ(Cue(), L"e.g. *.jpg");
    Type(L"*.jpg");
    EXPECT_EQ(ShownRows(), 3u) << "the pattern's rows are shown while it is typed";
    Key(VK_RETURN);

    // Enter turns the matches into a selection and drops the pattern as a filter, so all 60 rows
    // are back with three of them selected.
    EXPECT_EQ(test::SelectedNames(*pane_), (std::vector<std::wstring>{L"zz1.jpg", L"zz2.jpg", L"zz3.jpg"}));
    EXPECT_TRUE(pane_->filter_text.empty());
    EXPECT_EQ(ShownRows(), static_cast<uint64_t>(kTextFiles + 3));
    EXPECT_FALSE(state_->filterEdit.patternMode);

    // The caret row, far down the folder, is scrolled into view.
    ASSERT_GE(pane_->caret, 0);
    EXPECT_GT(pane_->scroll_y, 0.0);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ASSERT_FALSE(vm.panes.empty());
    const ui::PaneSlot& slot = vm.panes.front();
    const D2D1_RECT_F area = state_->renderer.PaneContentRect(slot.view, slot.rect);
    // The caret is a row number of the pane, while the renderer wants a position among the visible
    // rows, hence the conversion.
    const D2D1_RECT_F item =
        state_->renderer.PaneItemRect(slot.view, slot.rect, ui::PaneViewVisibleIndex(slot.view, pane_->caret));
    // Half a pixel of slack allows for rounding at either edge of the list.
    EXPECT_GE(item.top, area.top - 0.5f);
    EXPECT_LE(item.bottom, area.bottom + 0.5f);
}

TEST_F(FilterEditTest, EscapeInPatternModePutsTheEarlierFilterBack) {
    // The second case presses Ctrl+Shift+A again while *.jpg is in force. The filter remembered
    // for Escape must stay f0; taking the current text again would make Escape bring back *.jpg.
    const struct {
        const char* name;
        int presses;
    } cases[] = {{"asked once", 1}, {"asked again while typing", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane_->filter_text = L"f0";
        // With no selection at the start, the count of 0 at the end shows that the pattern
        // selected nothing.
        pane_->ClearSelection();
        OpenBox(true);
        EXPECT_EQ(EditText(), L"f0");
        Type(L"*.jpg");
        ASSERT_EQ(pane_->filter_text, L"*.jpg");
        if (c.presses == 2) {
            Press('A', kCtrl | kShift);
            EXPECT_EQ(GetFocus(), Edit());
        }
        Key(VK_ESCAPE);
        EXPECT_FALSE(state_->filterEdit.open);
        EXPECT_EQ(pane_->filter_text, L"f0");
        EXPECT_EQ(pane_->SelectedCount(), 0) << "nothing was selected";
    }
}

TEST_F(FilterEditTest, InContentResultsThePatternFiltersTheResults) {
    // A selected row is needed beforehand; without it the count of 0 at the end would prove
    // nothing.
    pane_->SelectOnly(1);
    pane_->content_results = std::make_shared<index::ContentResultStore>();
    pane_->content_results->ReplaceView(4);
    BeginPatternSelect(*state_);
    const uint64_t start = PastInstant();
    StepFilterBoxes(*state_, start);
    StepFilterBoxes(*state_, start + kFilterBoxEaseMs);
    ASSERT_TRUE(EditShown());
    Type(L"*.jpg");
    Key(VK_RETURN);
    // While the pane has a content result store, Enter leaves the pattern in content_filter_text,
    // a field separate from the filter_text used for the folder's rows.
    EXPECT_EQ(pane_->content_filter_text, L"*.jpg");
    EXPECT_EQ(pane_->SelectedCount(), 0) << "the old selection stood for other results";
    pane_->content_results.reset();
}

TEST_F(FilterEditTest, OpeningTheFilterEndsARenameAndTheOmnibarEditWithoutApplyingThem) {
    pane_->SelectOnly(test::RowNamed(*pane_, L"f05.txt"));
    ShowRenameOverlay(*state_);
    ASSERT_GE(state_->rename.row, 0);
    SendMessageW(state_->rename.edit, EM_SETSEL, 0, -1);
    // The typed letter replaces the selected name, so there is a real change to lose. With the
    // name untouched, a cancelled rename and an applied one could look the same.
    SendMessageW(state_->rename.edit, WM_CHAR, L'q', 1);
    Press('F', kCtrl);
    // A rename row of -1 means that none is under way. The unchanged queue length is what shows
    // that the typed name was dropped and not carried out.
    EXPECT_EQ(state_->rename.row, -1);
    EXPECT_FALSE(IsWindowVisible(state_->rename.edit));
    EXPECT_EQ(state_->ops.QueuedRequests().size(), queuedBefore_) << "the rename was cancelled";
    EXPECT_TRUE(state_->filterEdit.open);
    // The filter is closed again so that the last check of this test proves that Ctrl+E opened it
    // anew.
    EndFilterEdit(*state_, false);

    BeginAddressEdit(*state_);
    ASSERT_TRUE(state_->omnibar.shown);
    SendMessageW(state_->omnibar.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\Elsewhere"));
    const std::wstring before = pane_->path;
    // Ctrl+E opens the filter just as Ctrl+F does, and it has to end the address edit without
    // going to the location typed there.
    Press('E', kCtrl);
    EXPECT_FALSE(state_->omnibar.shown);
    EXPECT_EQ(pane_->path, before) << "the typed location was not gone to";
    EXPECT_TRUE(state_->filterEdit.open);
}

TEST_F(FilterEditTest, CtrlFOnAShownEditOnlyFocusesAndSelectsIt) {
    OpenBox(false);
    Type(L"ab");
    // A bare caret between the two letters, so that the range 0 to 2 found below must come from
    // the second Ctrl+F.
    SendMessageW(Edit(), EM_SETSEL, 1, 1);
    Press('F', kCtrl);
    EXPECT_TRUE(EditShown());
    EXPECT_FALSE(state_->filterEdit.showPending) << "the box does not open again";
    EXPECT_EQ(GetFocus(), Edit());
    // Neither expected position is 99, so a query that wrote nothing would be noticed.
    DWORD start = 99;
    DWORD end = 99;
    Selection(start, end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(pane_->filter_text, L"ab");
    EXPECT_EQ(Cue(), L"Filter by name or tag...");

    // "Select by pattern" turns the shown live filter into the pattern's edit.
    Press('A', kCtrl | kShift);
    EXPECT_TRUE(state_->filterEdit.patternMode);
    EXPECT_EQ(Cue(), L"e.g. *.jpg");
    // The pattern began with ab in the EDIT, and Escape goes back to that text instead of an empty
    // filter.
    Key(VK_ESCAPE);
    EXPECT_EQ(pane_->filter_text, L"ab") << "the live filter was in force when the pattern began";
}

TEST_F(FilterEditTest, ALongFilterIsTakenWhole) {
    OpenBox(false);
    // The length is chosen to show any cut made by a small fixed buffer, both when the change is
    // passed on and when Enter closes the edit.
    const std::wstring text(600, L'z');
    SetWindowTextW(Edit(), text.c_str());
    EXPECT_EQ(pane_->filter_text, text) << "the window's EN_CHANGE passes it on";
    Key(VK_RETURN);
    EXPECT_EQ(pane_->filter_text.size(), 600u);
}

// ---- The boxes of every tab ------------------------------------------------------------------------

TEST(FilterBoxSteps, EveryTabsBoxEasesTowardsItsTargetAndTurnsInMidFlight) {
    AppState state;
    std::vector<app::Pane*> panes = test::AddLayoutTab(state, {L"C:\\A", L"C:\\B", L"C:\\C"});
    state.tabs.tabs.back()->layout_root = app::BuildPresetLayout(1, {panes[0], panes[1]});
    state.tabs.active_tab = 0;
    SyncActiveTab(state);
    ASSERT_EQ(state.activePane, panes[0]);
    panes[1]->filter_text = L"report";
    // The filter edit is open on the active pane (no EDIT is made here, so none waits to be shown).
    state.filterEdit.open = true;

    // The edit closes at 1070 with the first box at 0.875. That step must not make it jump; it
    // starts a new motion from there. At 1140 half of the new 140 milliseconds are over and 0.875
    // - 0.875 * 0.875 = 0.109375 is left, and at 1210 it reaches 0. The filtered box keeps its
    // start at 1000 and is done at 1140, but the call still reports motion because of the first
    // box.
    const struct {
        const char* name;
        uint64_t now;
        bool editOpen;
        float active;
        float filtered;
        bool moving;
    } steps[] = {
        {"targets taken", 1000, true, 0.0f, 0.0f, true},
        {"half way", 1070, true, 0.875f, 0.875f, true},
        {"edit closed in mid-flight", 1070, false, 0.875f, 0.875f, true},
        {"closing from where it was", 1140, false, 0.875f - 0.875f * 0.875f, 1.0f, true},
        {"settled", 1210, false, 0.0f, 1.0f, false},
        {"stays", 5000, false, 0.0f, 1.0f, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        state.filterEdit.open = step.editOpen;
        EXPECT_EQ(StepFilterBoxes(state, step.now), step.moving);
        EXPECT_NEAR(panes[0]->filter_box_progress, step.active, 1e-5f);
        EXPECT_NEAR(panes[1]->filter_box_progress, step.filtered, 1e-5f) << "a filtered pane keeps its box open";
        EXPECT_EQ(panes[2]->filter_box_progress, 0.0f) << "a pane without a filter keeps it closed";
        // The return value of a step and the separate query must agree, or frames would stop early
        // or go on after the boxes have settled.
        EXPECT_EQ(FilterBoxesWantFrames(state), step.moving);
    }
    EXPECT_EQ(FilterBoxTarget(state, *panes[0]), 0.0f);
    // Opening the edit changes the target at once, without a step in between, since the target is
    // worked out from the state and is apart from the progress.
    state.filterEdit.open = true;
    EXPECT_EQ(FilterBoxTarget(state, *panes[0]), 1.0f);
    EXPECT_EQ(FilterBoxTarget(state, *panes[2]), 0.0f) << "only the active pane's box opens for the edit";
    state.filterEdit.open = false;
}

}  // namespace
}  // namespace quorl
