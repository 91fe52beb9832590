// Open requests routed among real main windows of this process: bursts in each mode, the notice
// and its choices, and the input record the decisions read. Ticks are given to the routing, so
// nothing waits for time to pass.

#include "app/open_routing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/app_state.h"
#include "app/browser_windows.h"
#include "app/main_window.h"
#include "app/tab_commands.h"
#include "app/window_registry.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// The tick the tests pass as the present. It is large enough that subtracting an input age, at
// most 9000 here, stays far from 0, the value that stands for no input.
constexpr uint64_t kT = 50'000'000;
constexpr wchar_t kThisPc[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// Holds one real main window, and routing adds further ones to the same shared part. The fixture
// owns only the first state; the others are reached through the window registry and go when their
// windows are closed.
class OpenRoutingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        first_ = std::make_unique<AppState>();
        first_->testInstance = true;
        first_->launch.testInstance = true;
        // The state travels as the creation parameter, and the window procedure stores the handle
        // in it, which is why hwnd can be used right after this call. The test flags are set
        // earlier because messages already arrive during creation.
        ASSERT_NE(CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 40, 40,
                                  800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), first_.get()),
                  nullptr);
        ShowWindow(first_->hwnd, SW_SHOWNORMAL);
        // The names must be single letters, since Strip tells the folders apart by the last
        // character of their paths. folders_[0] is a and folders_[5] is f.
        for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f"}) {
            const std::wstring path = dir_.Child(name);
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
            folders_.push_back(path);
        }
        Reset(0);
    }

    void TearDown() override {
        // Further windows go first, while the shared part they use still exists. The first state
        // is freed last, because messages handled by Pump may still reach it.
        CloseExtraWindows();
        if (first_->hwnd != nullptr && IsWindow(first_->hwnd)) DestroyWindow(first_->hwnd);
        Pump();
        first_.reset();
    }

    // The first window alone, showing C:\ in one tab, with no routing memory.
    void Reset(int32_t mode) {
        CloseExtraWindows();
        Pump();
        ResetToSingleTab(*first_, L"C:\\");
        first_->settings.external_open = mode;
        // Routing remembers earlier requests, the notice and the choices made. Left in place, they
        // would let one table row change the decision in the next.
        first_->shared.routing = {};
        first_->shared.pendingWindowChoice = 0;
        first_->lastInputTick = 0;
        first_->toast = {};
        // Rows may have minimised, hidden or disabled the window, and each of these would
        // influence the next routing decision.
        ShowWindow(first_->hwnd, SW_SHOWNORMAL);
        EnableWindow(first_->hwnd, TRUE);
    }

    static void Pump() {
        MSG message{};
        // Handles what is queued and returns without waiting. A WM_QUIT is taken off the queue and
        // dropped, so it neither ends this loop nor stays behind for a later one.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        }
    }

    // The locations of a window's tabs: "C:" for C:\, the folder's letter for the test folders,
    // "PC" for This PC.
    std::string Strip(const AppState& state) const {
        std::string text;
        for (const auto& tab : state.tabs.tabs) {
            if (!text.empty()) text += ",";
            const std::wstring& path = tab->ActivePane()->path;
            if (path.empty()) {
                text += "PC";
                continue;
            }
            bool named = false;
            for (const std::wstring& folder : folders_) {
                // Panes hold the extended spelling, so the plain folder path has to be converted
                // to match. A strip of C:\, the first test folder and This PC reads "C:,a,PC".
                if (path == fs::ToExtendedPath(folder)) {
                    text += test::Narrow(folder.substr(folder.size() - 1));
                    named = true;
                }
            }
            if (!named) text += path == fs::ToExtendedPath(L"C:\\") ? "C:" : test::Narrow(path);
        }
        return text;
    }

    // The further window, when exactly one exists.
    AppState* Other() const {
        // Takes the first registered state that is not the fixture's own. With two further windows
        // the result would depend on the order of the entries, so tests close one before making
        // another.
        for (const auto& entry : first_->shared.windows.Entries()) {
            if (entry.second != first_.get()) return entry.second;
        }
        return nullptr;
    }

    test::TempDir dir_;
    std::vector<std::wstring> folders_;
    std::unique_ptr<AppState> first_;
};

TEST_F(OpenRoutingWindowTest, ThreePathsWithin500MsInEachMode) {
    const struct {
        const char* name;
        int32_t mode;
        const char* first;
        // The strip of the further window; empty when none was made.
        const char* other;
        // The expected kind of notice: 0 for none and 1 for a path put in a new window. Other
        // tests here meet 2, for a path added as a tab.
        uint8_t notice;
    } rows[] = {
        // The first becomes a tab beside C:\, the second takes that tab out into a new window and
        // opens there, the third follows it.
        {"automatic", 0, "C:", "a,b,c", 1},
        {"always in the most recent window", 1, "C:,a,b,c", "", 0},
        {"always a new window", 2, "C:", "a,b,c", 0},
    };
    for (const auto& row : rows) {
        Reset(row.mode);
        AppState* last = nullptr;
        // The requests arrive at kT, kT + 100 and kT + 200. All are handed to the first window,
        // even when an earlier one was sent elsewhere, and the last target is kept for comparison.
        for (size_t i = 0; i < 3; ++i) last = RouteOpenRequestAt(*first_, folders_[i], kT + 100 * i);
        EXPECT_EQ(Strip(*first_), row.first) << row.name;
        AppState* other = Other();
        if (row.other[0] == '\0') {
            EXPECT_EQ(other, nullptr) << row.name;
            EXPECT_EQ(last, first_.get()) << row.name;
        } else {
            ASSERT_NE(other, nullptr) << row.name;
            EXPECT_EQ(Strip(*other), row.other) << row.name;
            EXPECT_EQ(last, other) << row.name;
            // The count leaves out the fixture's own state, so 1 means that the three paths made a
            // single further window.
            EXPECT_EQ(LiveWindowStateCount(), 1u) << row.name;
        }
        const PendingWindowNotice& notice = first_->shared.routing.notice;
        EXPECT_EQ(notice.kind, row.notice) << row.name;
        if (row.notice == 1) {
            // window is where the path was opened, and otherWindow is the one its tabs would go
            // back to.
            EXPECT_EQ(notice.window, other->hwnd) << row.name;
            EXPECT_EQ(notice.otherWindow, first_->hwnd) << row.name;
            EXPECT_TRUE(other->toast.visible) << row.name;
            // Compared by string id, so the check holds in whichever language the interface uses.
            EXPECT_EQ(test::Narrow(other->toast.title), test::Narrow(ui::LocalizedString(2596))) << row.name;
        }
    }
}

TEST_F(OpenRoutingWindowTest, AShownPathIsOnlyActivatedAndStartsNoBurst) {
    Reset(2);
    // Mode 2 makes a window for this path, which leaves the new window in front of the first.
    AppState* other = RouteOpenRequestAt(*first_, folders_[0], kT);
    ASSERT_NE(other, first_.get());
    ASSERT_EQ(other, Other());
    OpenInNewTab(*first_, folders_[1]);
    ActivateTab(*first_, 0);
    // Forgets the request above, so anything found in the routing memory afterwards comes from the
    // request under test.
    first_->shared.routing = {};
    // Shown in the first window, which is not the front one, in mode 2.
    EXPECT_EQ(RouteOpenRequestAt(*first_, L"\"" + folders_[1] + L"\"", kT + 1000), first_.get());
    EXPECT_EQ(Strip(*first_), "C:,b");
    EXPECT_EQ(first_->tabs.activeIndex, 1u);
    EXPECT_EQ(Strip(*other), "a");
    // An activation leaves no trace in the memory, so a path arriving shortly afterwards is
    // decided as if it were the first.
    EXPECT_EQ(first_->shared.routing.memory, RouteMemory{});
    EXPECT_EQ(first_->shared.routing.lastTargetWindow, nullptr);
    EXPECT_EQ(LiveWindowStateCount(), 1u);
}

TEST_F(OpenRoutingWindowTest, TheStateOfTheMostRecentWindowDecidesInTheAutomaticMode) {
    // The rows differ in one condition at a time. Input 3000 ms old keeps the path out of the
    // window and input 9000 ms old no longer does. A minimised or hidden window takes the path
    // even 10 ms after input, so its visibility outweighs the input.
    const struct {
        const char* name;
        int show;
        bool enabled;
        uint64_t inputAge;  // 0: no input yet
        bool capture;
        bool newWindow;
    } rows[] = {
        {"untouched", SW_SHOWNORMAL, true, 0, false, false},
        {"typed in 3 s ago", SW_SHOWNORMAL, true, 3000, false, true},
        {"typed in 9 s ago", SW_SHOWNORMAL, true, 9000, false, false},
        {"minimised, typed in just now", SW_MINIMIZE, true, 10, false, false},
        {"hidden, typed in just now", SW_HIDE, true, 10, false, false},
        {"disabled by a modal dialog", SW_SHOWNORMAL, false, 0, false, true},
        {"a drag holds the mouse", SW_SHOWNORMAL, true, 0, true, true},
    };
    for (const auto& row : rows) {
        Reset(0);
        ShowWindow(first_->hwnd, row.show);
        EnableWindow(first_->hwnd, row.enabled ? TRUE : FALSE);
        // The age has to become a tick: 3000 gives 49,997,000. An age of 0 is mapped to tick 0,
        // because kT - 0 would mean input at this very moment.
        first_->lastInputTick = row.inputAge == 0 ? 0 : kT - row.inputAge;
        // Mouse capture belongs to a thread, and the routing runs on this one, so the window looks
        // as if it were in the middle of a drag. The capture is released right after the request,
        // before a fatal assertion can leave the test.
        if (row.capture) SetCapture(first_->hwnd);
        AppState* target = RouteOpenRequestAt(*first_, folders_[0], kT);
        if (row.capture) ReleaseCapture();
        // Enabled again before the assertions for the same reason.
        EnableWindow(first_->hwnd, TRUE);
        if (row.newWindow) {
            EXPECT_EQ(Strip(*first_), "C:") << row.name;
            ASSERT_NE(Other(), nullptr) << row.name;
            EXPECT_EQ(target, Other()) << row.name;
            EXPECT_EQ(Strip(*Other()), "a") << row.name;
        } else {
            EXPECT_EQ(target, first_.get()) << row.name;
            EXPECT_EQ(Other(), nullptr) << row.name;
            EXPECT_EQ(Strip(*first_), "C:,a") << row.name;
            // Opened there, the window is brought back.
            EXPECT_TRUE(IsWindowVisible(first_->hwnd)) << row.name;
            EXPECT_FALSE(IsIconic(first_->hwnd)) << row.name;
        }
    }
}

TEST_F(OpenRoutingWindowTest, MakeItATabMovesTheNewWindowsTabsBackAfterTheActiveTab) {
    Reset(0);
    // The first window now shows C:,f and the next line makes C: active. A tab put after the
    // active one therefore gives C:,a,f, while one added at the end would give C:,f,a.
    OpenInNewTab(*first_, folders_[5]);
    ActivateTab(*first_, 0);
    // Input 3 seconds earlier sends the path to a new window, which is the situation the choice
    // can undo.
    first_->lastInputTick = kT - 3000;
    AppState* made = RouteOpenRequestAt(*first_, folders_[0], kT);
    ASSERT_NE(made, first_.get());
    // The handle is copied because the state behind made goes with its window, and after the
    // choice only the handle may still be used.
    const HWND made_window = made->hwnd;
    // A copy and not a reference, since the choice clears the notice in the shared part.
    const PendingWindowNotice notice = first_->shared.routing.notice;
    ASSERT_EQ(notice.kind, 1);
    EXPECT_EQ(notice.window, made_window);
    EXPECT_EQ(notice.otherWindow, first_->hwnd);
    ASSERT_EQ(made->toast.actions.size(), 1u);
    EXPECT_EQ(test::Narrow(made->toast.actions[0].label), test::Narrow(ui::LocalizedString(2638)));
    // Two missing strings would compare equal above, so the text must also exist.
    EXPECT_FALSE(ui::LocalizedString(2638).empty());
    EXPECT_EQ(made->toast.actions[0].message, static_cast<UINT>(AppMessage::ApplyWindowChoice));

    // Only the notice's own window acts on the choice.
    SendMessageW(first_->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
    EXPECT_TRUE(IsWindow(made_window));
    // The refused message leaves the notice in place, otherwise the click below would find nothing
    // to act on.
    EXPECT_EQ(first_->shared.routing.notice.kind, 1);

    // The action of the toast, as a click posts it.
    ASSERT_TRUE(made->toast.ClickAction(0));
    Pump();
    EXPECT_FALSE(IsWindow(made_window));
    EXPECT_EQ(Strip(*first_), "C:,a,f");
    EXPECT_EQ(first_->tabs.activeIndex, 1u);
    EXPECT_EQ(first_->shared.routing.notice.kind, 0);
    // The burst memory is cleared while the count of equal choices stays, since that count has to
    // build up over several requests.
    EXPECT_EQ(first_->shared.routing.memory, RouteMemory{});
    EXPECT_EQ(first_->shared.routing.sameChoice.count, 1);
}

TEST_F(OpenRoutingWindowTest, ThreeEqualChoicesOfferTheDefaultAndAnotherChoiceRestartsTheCount) {
    Reset(0);
    uint64_t tick = kT;
    // Each request takes a new folder, because a path already shown would only be activated and
    // raise no notice. The six calls below use up exactly the six folders.
    size_t next_folder = 0;
    // A path opened in a new window because of recent input, then "Make it a tab".
    const auto make_it_a_tab = [&] {
        // Set from the current tick each time, so the input stays 3 seconds old as the ticks
        // advance.
        first_->lastInputTick = tick - 3000;
        AppState* made = RouteOpenRequestAt(*first_, folders_[next_folder++], tick);
        tick += 1000;
        // A fatal assertion in a lambda returns from the lambda only, and the test goes on with
        // the next call.
        ASSERT_NE(made, first_.get());
        // SendMessageW returns after the message has been handled, so the new window is expected
        // to be gone without a Pump.
        SendMessageW(made->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
        ASSERT_EQ(Other(), nullptr);
    };
    // A path opened as a tab of the untouched window, then "Move to a new window"; the new window
    // is closed again so that the first window stays the most recent.
    const auto move_to_new_window = [&] {
        // Without recent input the path becomes a tab of the first window, which raises the notice
        // of kind 2.
        first_->lastInputTick = 0;
        ASSERT_EQ(RouteOpenRequestAt(*first_, folders_[next_folder++], tick), first_.get());
        tick += 1000;
        ASSERT_EQ(first_->shared.routing.notice.kind, 2);
        EXPECT_EQ(test::Narrow(first_->toast.title), test::Narrow(ui::LocalizedString(2597)));
        SendMessageW(first_->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
        AppState* other = Other();
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(Strip(*other).size(), 1u) << "the tab moved out alone";
        DestroyWindow(other->hwnd);
        Pump();
    };

    // Two choices for a tab bring the count to 2, and the move to a window then starts it again
    // for the other choice. The following three for a tab count 1, 2 and 3, and only the last
    // brings the offer.
    make_it_a_tab();
    make_it_a_tab();
    move_to_new_window();
    make_it_a_tab();
    EXPECT_EQ(first_->shared.pendingWindowChoice, 0) << "the other choice restarted the count";
    make_it_a_tab();
    EXPECT_EQ(first_->shared.pendingWindowChoice, 0);
    make_it_a_tab();
    // The pending choice uses the numbers of the external_open setting: 1 is the most recent
    // window, and accepting the offer below stores that same 1.
    ASSERT_EQ(first_->shared.pendingWindowChoice, 1);
    ASSERT_TRUE(first_->toast.visible);
    EXPECT_EQ(test::Narrow(first_->toast.title), test::Narrow(ui::LocalizedString(2600)));
    EXPECT_EQ(test::Narrow(first_->toast.message), test::Narrow(ui::LocalizedString(2644)));
    EXPECT_EQ(first_->toast.durationMs, 9000u);
    ASSERT_EQ(first_->toast.actions.size(), 2u);
    EXPECT_EQ(first_->toast.actions[0].message, static_cast<UINT>(AppMessage::MakeWindowChoiceDefault));
    // The second action carries no message, so only the first can change the setting.
    EXPECT_EQ(first_->toast.actions[1].message, 0u);

    ASSERT_TRUE(first_->toast.ClickAction(0));
    Pump();
    EXPECT_EQ(first_->settings.external_open, 1);
    EXPECT_EQ(first_->shared.pendingWindowChoice, 0);
    // A second offer action finds nothing pending.
    first_->settings.external_open = 2;
    SendMessageW(first_->hwnd, AppMessage::MakeWindowChoiceDefault, 0, 0);
    EXPECT_EQ(first_->settings.external_open, 2);
}

TEST_F(OpenRoutingWindowTest, MoveToANewWindowActsOnlyOnTheNoticedTab) {
    Reset(0);
    ASSERT_EQ(RouteOpenRequestAt(*first_, folders_[0], kT), first_.get());
    ASSERT_EQ(first_->shared.routing.notice.kind, 2);
    ASSERT_EQ(Strip(*first_), "C:,a");
    // The noticed tab is closed and another opened, which may well take its memory.
    first_->tabs.tabs.erase(first_->tabs.tabs.begin() + 1);
    ActivateTab(*first_, 0);
    // The new tab stands at the same index as the noticed one did, so neither the position nor the
    // address of a tab is enough to recognise it. The folder b has to stay where it is.
    OpenInNewTab(*first_, folders_[1]);
    SendMessageW(first_->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
    EXPECT_EQ(Other(), nullptr);
    EXPECT_EQ(Strip(*first_), "C:,b");
    // A choice that moves nothing still ends the notice, so sending it again cannot act on a later
    // tab.
    EXPECT_EQ(first_->shared.routing.notice.kind, 0) << "the notice is used up";
}

TEST_F(OpenRoutingWindowTest, ThisPcNeverMatchesAShownPathAndKeepsItsQuotes) {
    const struct {
        const char* name;
        std::wstring path;
    } rows[] = {{"alias", kThisPc}, {"quoted name", L"\"MyComputerFolder\""}};
    for (const auto& row : rows) {
        Reset(2);
        // The first window itself shows This PC. Were its empty path matched like a folder, the
        // request would activate that tab instead of making the window that mode 2 asks for.
        ResetToSingleTab(*first_, std::wstring());
        AppState* target = RouteOpenRequestAt(*first_, row.path, kT);
        ASSERT_NE(Other(), nullptr) << row.name;
        EXPECT_EQ(target, Other()) << row.name;
        EXPECT_EQ(Strip(*Other()), "PC") << row.name;
        EXPECT_EQ(Strip(*first_), "PC") << row.name;
    }
    Reset(0);
    EXPECT_EQ(RouteOpenRequestAt(*first_, kThisPc, kT), first_.get());
    // In the automatic mode This PC is routed like a folder and becomes a tab of the untouched
    // window.
    EXPECT_EQ(Strip(*first_), "C:,PC");
}

TEST_F(OpenRoutingWindowTest, AScreenshotRunOpensEveryPathInTheReceivingWindow) {
    Reset(2);
    // Mode 2 would make a window for a path, so both tabs landing in the first window show that
    // this flag is considered before the mode.
    first_->launch.shot = true;
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(RouteOpenRequestAt(*first_, folders_[i], kT + 10 * i), first_.get());
    first_->launch.shot = false;
    EXPECT_EQ(Other(), nullptr);
    EXPECT_EQ(Strip(*first_), "C:,a,b");
}

TEST_F(OpenRoutingWindowTest, InputRunsAreInputsCloserThan1500Ms) {
    // Input usually goes to a control inside the window, so the message's handle must be traced up
    // to the main window that contains it.
    const HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, first_->hwnd, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    // A top-level window without an owner or an entry in the registry. Its input must not count
    // for any main window.
    const HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(stranger, nullptr);
    const struct {
        const char* name;
        HWND window;
        UINT message;
        uint64_t tick;
        uint64_t lastInput;
        // The expected values after each row, which build on one another, so their order matters.
        // runStart holds the last input before the current run: at 12600 the gap to 11000 is 1600
        // ms, so a new run begins and 11000 is kept. At 14100 the gap is exactly 1500 ms and the
        // run goes on. At 40000 the pause is 25900 ms, and runStart becomes 14100.
        uint64_t runStart;
    } rows[] = {
        {"a mouse move is no input", first_->hwnd, WM_MOUSEMOVE, 1000, 0, 0},
        {"first input: no run before it", first_->hwnd, WM_KEYDOWN, 10000, 10000, 0},
        {"1000 ms later: the same run", child, WM_LBUTTONDOWN, 11000, 11000, 0},
        {"1600 ms later: a new run after the last input", first_->hwnd, WM_MOUSEWHEEL, 12600, 12600, 11000},
        {"exactly 1500 ms later: the same run", first_->hwnd, WM_NCLBUTTONDOWN, 14100, 14100, 11000},
        {"a window of no registered window", stranger, WM_KEYDOWN, 30000, 14100, 11000},
        {"no window at all", nullptr, WM_KEYDOWN, 30000, 14100, 11000},
        {"a key up is no input", first_->hwnd, WM_KEYUP, 30000, 14100, 11000},
        {"a horizontal wheel after a pause", child, WM_MOUSEHWHEEL, 40000, 40000, 14100},
    };
    first_->lastInputTick = 0;
    first_->inputRunStart = 0;
    for (const auto& row : rows) {
        // The message is built by hand and never dispatched. Its time is passed as a separate
        // tick, so the gaps are exact.
        MSG message{};
        message.hwnd = row.window;
        message.message = row.message;
        RecordWindowInput(message, row.tick);
        EXPECT_EQ(first_->lastInputTick, row.lastInput) << row.name;
        EXPECT_EQ(first_->inputRunStart, row.runStart) << row.name;
    }
    // The child goes with its parent in TearDown, but this window has none and must be destroyed
    // here.
    DestroyWindow(stranger);
}

}  // namespace
}  // namespace quorl
