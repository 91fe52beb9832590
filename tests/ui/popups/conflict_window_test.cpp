// The file-conflict window: its geometry, hit test, focus stops and route names, and the real window
// over a real owner driven by messages posted into its own loop and by the keyboard (SendInput):
// keys, clicks, the details panel, the answer's flag, WM_QUIT, and the frame it presented read back.

#include "ui/popups/conflict_window.h"

#include "core/ui_language.h"
#include "tests/support/frame_colours.h"
#include "tests/support/render_harness.h"
#include "tests/support/synthesised_input.h"
#include "tests/ui/modal_test_windows.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/window_dpi.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;

class ConflictWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The thread's Direct3D device lives while any compositor holds it; one kept for the whole
        // suite spares every window the device creation, which is slow under Wine.
        keeper_ = std::make_unique<test::RenderWindow>(8, 8);
    }
    static void TearDownTestSuite() { keeper_.reset(); }
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
    // Built with the fixture object, so each test gets its own and drops it at its end, while the
    // static keeper_ spans all the tests.
    test::ComApartment com_;
    // Static because the suite hooks run without a fixture object. TearDownTestSuite resets it
    // explicitly, so the window goes away with the suite and does not wait for the static
    // destructors at exit.
    static inline std::unique_ptr<test::RenderWindow> keeper_;
};

// The argument becomes conflictsAhead, which decides on the check box: with 1 the window has five
// stops and no check box, with the larger counts used below it has six.
ops::ConflictItemInfo Question(uint64_t remaining) {
    ops::ConflictItemInfo prompt;
    prompt.promptId = 9;
    // Both paths carry the long-path prefix on purpose; the details test expects the window's own
    // copy of the path to come without it.
    prompt.sourcePath = L"\\\\?\\C:\\Users\\me\\Downloads\\report.txt";
    prompt.targetPath = L"\\\\?\\C:\\Users\\me\\Documents\\report.txt";
    // The source is larger and has the later write time, so the two sides of the question differ
    // in every value that is compared.
    prompt.sourceSize = 2048;
    prompt.targetSize = 1024;
    prompt.sourceWriteTime = 133000000000000000ULL;
    prompt.targetWriteTime = 132000000000000000ULL;
    prompt.conflictsAhead = remaining;
    return prompt;
}

TEST_F(ConflictWindowTest, TheFocusStopsAreFiveWithoutTheCheckBoxAndSixWithIt) {
    EXPECT_EQ(ConflictStopCount(false), 5);
    EXPECT_EQ(ConflictStopCount(true), 6);
    const std::vector<uint32_t> without = {kConflictReplaceCard, kConflictSkipCard, kConflictKeepBothCard,
                                           kConflictDetails, kConflictCancelButton};
    const std::vector<uint32_t> with = {kConflictReplaceCard, kConflictSkipCard,  kConflictKeepBothCard,
                                        kConflictApplyToAll,  kConflictDetails,   kConflictCancelButton};
    for (int32_t stop = 0; stop < 5; ++stop) EXPECT_EQ(ConflictStopElement(stop, false), without[stop]) << stop;
    for (int32_t stop = 0; stop < 6; ++stop) EXPECT_EQ(ConflictStopElement(stop, true), with[stop]) << stop;
    // The valid range depends on the flag: index 5 is the cancel button with the check box and out
    // of range without it. Indexes outside the range give kConflictNone.
    EXPECT_EQ(ConflictStopElement(5, false), kConflictNone);
    EXPECT_EQ(ConflictStopElement(-1, true), kConflictNone);
    EXPECT_EQ(ConflictStopElement(6, true), kConflictNone);
}

TEST_F(ConflictWindowTest, TheHitTestFindsEachElementAndTheCheckBoxOnlyWhenShown) {
    const ConflictLayout collapsed = ComputeConflictLayout(1.0f, false);
    const ConflictLayout expanded = ComputeConflictLayout(1.0f, true);
    // Points are in pixels at scale 1. The expanded rows aim at the same elements 110 lower, which
    // still hits because those elements moved by 112: y 450 in the expanded layout matches y 338
    // in the collapsed one. The point (40, 340) is tried three ways: check box, no check box, and
    // covered by the panel.
    const struct {
        const char* name;
        bool expanded;
        bool checkBox;
        float x, y;
        uint32_t expected;
    } cases[] = {
        {"close box", false, true, 470, 10, kConflictClose},
        {"caption beside it", false, true, 300, 20, kConflictNone},
        {"replace card", false, true, 100, 130, kConflictReplaceCard},
        {"skip card", false, true, 100, 200, kConflictSkipCard},
        {"keep-both card", false, true, 450, 300, kConflictKeepBothCard},
        {"between the cards", false, true, 100, 182, kConflictNone},
        {"check box", false, true, 40, 340, kConflictApplyToAll},
        {"no check box for one conflict", false, false, 40, 340, kConflictNone},
        {"details button", false, true, 60, 390, kConflictDetails},
        {"cancel button", false, true, 400, 390, kConflictCancelButton},
        {"expanded: the panel is no element", true, true, 40, 340, kConflictNone},
        {"expanded: the check box moved down", true, true, 40, 450, kConflictApplyToAll},
        {"expanded: details moved down", true, true, 60, 500, kConflictDetails},
        {"expanded: cancel moved down", true, true, 400, 500, kConflictCancelButton},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConflictHitTest(c.expanded ? expanded : collapsed, c.checkBox, c.x, c.y), c.expected) << c.name;
    }

    // Expanding moves the check box, the line and both buttons down; the cards stay.
    EXPECT_FLOAT_EQ(expanded.checkBox.top - collapsed.checkBox.top, 112);
    // The line moves two units more than the check box and the buttons, so a single common offset
    // for everything below the cards would fail here.
    EXPECT_FLOAT_EQ(expanded.footerLine.top - collapsed.footerLine.top, 114);
    EXPECT_FLOAT_EQ(expanded.detailsButton.top - collapsed.detailsButton.top, 112);
    EXPECT_FLOAT_EQ(expanded.cancelButton.top - collapsed.cancelButton.top, 112);
    EXPECT_FLOAT_EQ(expanded.cards[2].top, collapsed.cards[2].top);
    // A hidden path is a rectangle without width, not a missing one; code that uses the layout can
    // tell the collapsed state by that.
    EXPECT_EQ(collapsed.sourcePath.right, collapsed.sourcePath.left) << "no path texts while collapsed";
    EXPECT_FLOAT_EQ(expanded.sourcePath.left, 32);
    EXPECT_FLOAT_EQ(expanded.existingPath.bottom, 419);

    // The layout comes back already scaled and the hit test takes pixels of that same scale: (800,
    // 780) is the cancel row's point (400, 390) doubled.
    const ConflictLayout doubled = ComputeConflictLayout(2.0f, false);
    EXPECT_FLOAT_EQ(doubled.cancelButton.left, 724);
    EXPECT_EQ(ConflictHitTest(doubled, true, 800, 780), kConflictCancelButton);
}

TEST_F(ConflictWindowTest, TheRouteNamesAreTheParentFolders) {
    // The rows fix the edge cases: a trailing separator belongs to the item itself, so "folder\"
    // still gives its parent; both kinds of slash separate; a file in a drive's root gives the
    // drive; a name without any parent comes back unchanged, and an empty path stays empty.
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\Users\\me\\Downloads\\report.txt", L"Downloads"},
        {L"C:\\Users\\me\\Downloads\\folder\\", L"Downloads"},
        {L"D:/data/x/file.bin", L"x"},
        {L"C:\\report.txt", L"C:"},
        {L"\\\\server\\share\\a.txt", L"share"},
        {L"report.txt", L"report.txt"},
        {L"", L""},
    };
    // The message shows the path's length, which differs for each row and so tells which one
    // failed.
    for (const auto& c : cases) EXPECT_EQ(ParentFolderName(c.path), c.expected) << std::wstring(c.path).size();
}

// The conflict window of this thread, once it is open.
HWND OpenConflictWindow() {
    HWND found = nullptr;
    // The callback cannot capture, as it has to convert to a plain function pointer, so the result
    // travels through the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            // A window that exists but is not shown yet does not count as open. TRUE goes on with
            // the enumeration, FALSE ends it at the first match.
            if (std::wstring(name) != kConflictWindowClass || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Reads the state pointer that the window keeps in its user data. Use it from inside a step, while
// the window is open, and copy out what is needed after the window has closed.
ConflictWindow* StateOf(HWND window) {
    return reinterpret_cast<ConflictWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// One step of a script: a key posted to the open window, or a check run on it.
struct Step {
    WPARAM key = 0;
    bool shift = false;
    // Marks the posted message as typed with Alt, through its context bit; unlike shift, no key is
    // held down for it.
    bool alt = false;
    UINT message = WM_KEYDOWN;
    // When set, it runs in place of posting a key, and the key, shift, alt and message fields are
    // ignored.
    std::function<void(HWND)> check;
    // The last step: nothing more is posted, so that what it started (input from the keyboard, a
    // quit) is what the loop takes next; the window must close by it.
    bool last = false;
};

// These four helpers fill Step by position, so a field added or moved in Step has to be followed
// here.
Step Key(WPARAM key, bool shift = false) { return Step{key, shift, false, WM_KEYDOWN, {}, false}; }
Step SysKey(WPARAM key) { return Step{key, false, true, WM_SYSKEYDOWN, {}, false}; }
Step Check(std::function<void(HWND)> check) { return Step{0, false, false, 0, std::move(check), false}; }
Step Last(std::function<void(HWND)> check) { return Step{0, false, false, 0, std::move(check), true}; }

// Set when the guard of a last step had to close a window that its step did not close.
bool guardClosed = false;

// Closes a window that a last step left open, so that a failing case cannot hang the program. A
// timer's message comes after every posted and input message, so it never overtakes the step's.
void CALLBACK CloseLeftWindow(HWND, UINT, UINT_PTR timer, DWORD) {
    // Windows timers repeat until killed, so this makes the guard fire once.
    KillTimer(nullptr, timer);
    if (const HWND window = OpenConflictWindow()) {
        guardClosed = true;
        // Posted, so that the window closes through its own loop as it would for a user, and
        // ShowConflictDialog returns normally.
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

struct Outcome {
    ConflictChoice answer;
    // Counts the steps that were started. When a step closes the window early, the ones after it
    // are not counted, and the number falls short of the script's length.
    size_t stepsRun = 0;
    // True when the window had to be closed from outside: by the end of the script or by the guard
    // timer.
    bool leftOpen = false;
};

// Runs the window over a fresh owner and plays the steps from inside its loop, one per dispatch, so
// that every key is handled before the next step. A window still open after the steps is closed
// (and reported), so that a failing case cannot hang the program.
Outcome RunSteps(const ops::ConflictItemInfo& prompt, const std::vector<Step>& steps, HWND owner = nullptr) {
    // Declared before the script window, so it is destroyed after it; it stays empty when the
    // caller brings an owner.
    std::unique_ptr<test::TestOwner> own;
    if (owner == nullptr) {
        own = std::make_unique<test::TestOwner>();
        owner = own->Get();
    }
    test::ScriptWindow script;
    Outcome outcome;
    UINT_PTR guard = 0;
    std::shared_ptr<test::HeldKeys> held;
    // Each call plays one step and queues the next. With the script {enter}, play(0) posts Enter
    // and queues play(1). If Enter answered, play(1) finds no window and stops, with stepsRun 1
    // and leftOpen false. If not, play(1) finds the window still open at the end of the script and
    // sets leftOpen.
    std::function<void(size_t)> play = [&](size_t index) {
        // Lets go of a Shift held for the previous step, whose key has been handled by now.
        held.reset();
        // Looked up anew for each step, since the step before may have closed the window.
        const HWND window = OpenConflictWindow();
        if (window == nullptr) return;
        if (index == steps.size()) {
            outcome.leftOpen = true;
            PostMessageW(window, WM_CLOSE, 0, 0);
            return;
        }
        ++outcome.stepsRun;
        const Step& step = steps[index];
        if (step.check) {
            step.check(window);
        } else {
            // A posted WM_KEYDOWN says nothing about Shift, so the key itself has to be down while
            // the window handles the message. It stays down until the next step begins or this
            // function returns.
            if (step.shift) held = std::make_shared<test::HeldKeys>(std::initializer_list<int>{VK_SHIFT});
            // Bit 0 is a repeat count of one. Bit 29 is the context code, which Windows sets when
            // Alt is down, giving 0x20000001 for an Alt key.
            const LPARAM context = step.alt ? (LPARAM{1} << 29) | 1 : 1;
            PostMessageW(window, step.message, step.key, context);
        }
        if (step.last) {
            // Without a window the id passed in is ignored and a new one is returned, so it must
            // be kept to stop the timer later. The window's loop dispatches the callback after ten
            // seconds at the earliest.
            guard = SetTimer(nullptr, 0, 10000, CloseLeftWindow);
            return;
        }
        // Queued behind the key just posted, so the key is dispatched first. The index is copied
        // because the parameter is gone by then; play is taken by reference because it outlives
        // the loop.
        script.Post([&play, index] { play(index + 1); });
    };
    guardClosed = false;
    // Queued before the window exists: the call below does not return until the window has closed,
    // so its own loop has to pick the first step up.
    script.Post([&play] { play(0); });
    outcome.answer = ShowConflictDialog(owner, prompt, false, kTestAccent);
    // The guard of a window that closed in time must not close the next case's window.
    if (guard != 0) KillTimer(nullptr, guard);
    outcome.leftOpen = outcome.leftOpen || guardClosed;
    EXPECT_EQ(OpenConflictWindow(), nullptr) << "the window is gone when the call returns";
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    // Pumped only while steps wait: the pump would take a quit the window posted again.
    if (script.Pending() > 0) test::PumpUntil([&] { return script.Pending() == 0; }, 2000);
    return outcome;
}

TEST_F(ConflictWindowTest, KeysMoveOverTheStopsAndAnswer) {
    const Step tab = Key(VK_TAB);
    const Step enter = Key(VK_RETURN);
    struct Case {
        const char* name;
        // Chooses the set of stops as well: 1 gives five stops, the larger counts six, so the same
        // number of tabs ends on different elements.
        uint64_t remaining;
        std::vector<Step> steps;
        uint32_t choice;
        bool flag;
    } cases[] = {
        {"enter on the first stop replaces", 1, {enter}, ops::kConflictReplace, false},
        {"space on the second stop skips", 1, {tab, Key(VK_SPACE)}, ops::kConflictSkip, false},
        {"third stop keeps both", 1, {tab, tab, enter}, ops::kConflictKeepBoth, false},
        {"one conflict: the fifth stop is cancel", 1, {tab, tab, tab, tab, enter}, ops::kConflictCancel, false},
        {"one conflict: five stops go round", 1, {tab, tab, tab, tab, tab, enter}, ops::kConflictReplace, false},
        {"one conflict: shift+tab from the first is cancel", 1, {Key(VK_TAB, true), enter}, ops::kConflictCancel,
         false},
        {"six stops: the fourth flips the check box", 5, {tab, tab, tab, Key(VK_SPACE), tab, tab, enter},
         ops::kConflictCancel, true},
        {"six stops go round", 5, {tab, tab, tab, tab, tab, tab, Key(VK_RETURN)}, ops::kConflictReplace, false},
        {"the flag comes with a card", 5, {tab, tab, tab, enter, Key(VK_TAB, true), Key(VK_TAB, true), enter},
         ops::kConflictSkip, true},
        {"alt+S skips whatever has the focus", 1, {tab, tab, SysKey('S')}, ops::kConflictSkip, false},
        {"alt+R replaces", 5, {tab, SysKey('R')}, ops::kConflictReplace, false},
        {"alt+K keeps both", 1, {SysKey('K')}, ops::kConflictKeepBoth, false},
        {"a plain S answers nothing", 1, {Key('S'), tab, tab, enter}, ops::kConflictKeepBoth, false},
        {"escape cancels with the flag as it stands", 3, {tab, tab, tab, Key(VK_SPACE), Key(VK_ESCAPE)},
         ops::kConflictCancel, true},
        {"escape without the flag", 3, {Key(VK_ESCAPE)}, ops::kConflictCancel, false},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunSteps(Question(c.remaining), c.steps);
        // Holds when no step before the last closed the window; together with leftOpen it pins the
        // answer to exactly the last key.
        EXPECT_EQ(outcome.stepsRun, c.steps.size()) << c.name << ": the window closed too early";
        EXPECT_FALSE(outcome.leftOpen) << c.name << ": the last key did not answer";
        EXPECT_EQ(outcome.answer.choice, c.choice) << c.name;
        EXPECT_EQ(outcome.answer.applyToAll, c.flag) << c.name;
    }
}

TEST_F(ConflictWindowTest, AltWithALetterFromTheKeyboardChoosesWhateverHasTheFocus) {
    const struct {
        WORD key;
        uint32_t choice;
    } cases[] = {{'S', ops::kConflictSkip}, {'R', ops::kConflictReplace}, {'K', ops::kConflictKeepBoth}};
    for (const auto& c : cases) {
        // Three tabs put the focus on the details button, the fourth of five stops, so the answer
        // must come from the letter and not from a focused card.
        const Outcome outcome = RunSteps(Question(1), {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Last([&](HWND window) {
                                                           // SendInput goes to the foreground window, so the
                                                           // window has to be there before the key is pressed.
                                                           // It is a last step because posted messages are
                                                           // taken before input: a queued next step would run
                                                           // before the key and find the window still open.
                                                           SetForegroundWindow(window);
                                                           test::PressKey(c.key, {VK_MENU});
                                                       })});
        EXPECT_FALSE(outcome.leftOpen) << static_cast<char>(c.key);
        EXPECT_EQ(outcome.answer.choice, c.choice) << static_cast<char>(c.key);
        // With one conflict there is no check box, so the flag has nothing that could set it.
        EXPECT_FALSE(outcome.answer.applyToAll);
    }
}

TEST_F(ConflictWindowTest, TheCloseRequestAndTheCloseBoxCancelWithTheFlag) {
    const D2D1_RECT_F box = ComputeConflictLayout(1.0f, false).closeBox;
    const struct {
        const char* name;
        bool closeBox;
        bool flag;
    } cases[] = {{"WM_CLOSE", false, true}, {"WM_CLOSE, no flag", false, false}, {"close box", true, true}};
    for (const auto& c : cases) {
        std::vector<Step> steps;
        // With four conflicts the fourth stop is the check box, so three tabs and Space set the
        // flag before the close.
        if (c.flag) steps = {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_SPACE)};
        steps.push_back(Check([&](HWND window) {
            if (!c.closeBox) {
                PostMessageW(window, WM_CLOSE, 0, 0);
                return;
            }
            // The box was computed at scale 1, while mouse messages carry client pixels, so the
            // point is scaled by what the open window uses.
            const float scale = StateOf(window)->scale;
            const LPARAM at = MAKELPARAM(static_cast<int>((box.left + 20) * scale), static_cast<int>(20 * scale));
            PostMessageW(window, WM_MOUSEMOVE, 0, at);
            PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageW(window, WM_LBUTTONUP, 0, at);
        }));
        // Does nothing itself; it gives the loop one more turn before a window that is still there
        // counts as left open.
        steps.push_back(Check([](HWND) {}));
        const Outcome outcome = RunSteps(Question(4), steps);
        EXPECT_FALSE(outcome.leftOpen) << c.name;
        EXPECT_EQ(outcome.answer.choice, ops::kConflictCancel) << c.name;
        EXPECT_EQ(outcome.answer.applyToAll, c.flag) << c.name;
    }
}

TEST_F(ConflictWindowTest, AClickAnswersOnlyWhenPressAndReleaseMeetOnOneCard) {
    const ConflictLayout layout = ComputeConflictLayout(1.0f, false);
    // Takes a rectangle of the scale 1 layout and gives its middle in the window's pixels, packed
    // as a mouse message expects it.
    const auto centre = [](const D2D1_RECT_F& r, float scale) {
        return MAKELPARAM(static_cast<int>((r.left + r.right) / 2 * scale), static_cast<int>((r.top + r.bottom) / 2 * scale));
    };
    // Recorded inside a step, because the owner is enabled again by the time RunSteps returns. It
    // starts false, so a step that did not run fails the test.
    bool disabledWhileOpen = false;
    std::vector<Step> steps = {
        Check([&](HWND window) {
            disabledWhileOpen = !IsWindowEnabled(GetWindow(window, GW_OWNER));
            const float scale = StateOf(window)->scale;
            // Pressed on the replace card, released on the skip card: nothing.
            PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre(layout.cards[0], scale));
            PostMessageW(window, WM_LBUTTONUP, 0, centre(layout.cards[1], scale));
        }),
        Check([&](HWND window) {
            // This step was queued after both mouse messages, so they have been handled; the
            // window must still be waiting for an answer.
            EXPECT_FALSE(StateOf(window)->done);
            const float scale = StateOf(window)->scale;
            PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre(layout.cards[2], scale));
            PostMessageW(window, WM_LBUTTONUP, 0, centre(layout.cards[2], scale));
        }),
        Check([](HWND) {}),
    };
    const Outcome outcome = RunSteps(Question(1), steps);
    EXPECT_TRUE(disabledWhileOpen) << "the owner is disabled while the window is open";
    EXPECT_FALSE(outcome.leftOpen);
    EXPECT_EQ(outcome.answer.choice, ops::kConflictKeepBoth);
}

// The rectangle of a tool of the window's path tooltip.
RECT ToolRect(const ConflictWindow& state, UINT id) {
    TTTOOLINFOW tool{};
    // The V2 size leaves out the last field of the structure, so versions of the common controls
    // that do not know that field accept it too.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // The tooltip finds a tool by the pair of window and id, and fills in the rest, of which the
    // rectangle is returned.
    tool.hwnd = state.window;
    tool.uId = id;
    SendMessageW(state.tooltip.Get(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
    return tool.rect;
}

TEST_F(ConflictWindowTest, TheDetailsGrowTheWindowDownwardAndShowThePathsAsTooltips) {
    // What one look at the open window found, held by value since the window and its state are
    // gone when the checks run.
    struct Seen {
        RECT frame{};
        RECT sourceTool{};
        RECT existingTool{};
        std::wstring sourcePath;
    };
    Seen collapsed;
    Seen expanded;
    Seen again;
    float scale = 1.0f;
    // Builds a check that fills the given record. The record and the scale are captured by
    // reference, so they must outlive the RunSteps call.
    const auto look = [&scale](Seen& seen) {
        return Check([&seen, &scale](HWND window) {
            const ConflictWindow& state = *StateOf(window);
            scale = state.scale;
            GetWindowRect(window, &seen.frame);
            seen.sourceTool = ToolRect(state, 1);
            seen.existingTool = ToolRect(state, 2);
            seen.sourcePath = state.sourcePath;
        });
    };
    // The details stop of one conflict is the fourth.
    const Outcome outcome = RunSteps(
        Question(1), {look(collapsed), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN), look(expanded),
                      Key(VK_SPACE), look(again), Key(VK_ESCAPE)});
    EXPECT_EQ(outcome.answer.choice, ops::kConflictCancel);
    EXPECT_FALSE(outcome.leftOpen);

    const int width = static_cast<int>(480 * scale);
    EXPECT_EQ(collapsed.frame.right - collapsed.frame.left, width);
    // Sizes are cut to whole pixels after scaling: at scale 1.5 the height goes from 642 to 807
    // and the width is 720. The window grows by 110 units, not by the 112 that the buttons move.
    EXPECT_EQ(collapsed.frame.bottom - collapsed.frame.top, static_cast<int>(428 * scale));
    EXPECT_EQ(expanded.frame.bottom - expanded.frame.top, static_cast<int>(538 * scale));
    EXPECT_EQ(expanded.frame.top, collapsed.frame.top) << "it grows downward";
    EXPECT_EQ(expanded.frame.left, collapsed.frame.left);
    EXPECT_EQ(expanded.frame.right - expanded.frame.left, width);
    EXPECT_EQ(again.frame.bottom - again.frame.top, static_cast<int>(428 * scale));

    EXPECT_TRUE(IsRectEmpty(&collapsed.sourceTool)) << "no tooltip over a path that is not shown";
    EXPECT_TRUE(IsRectEmpty(&collapsed.existingTool));
    const ConflictLayout layout = ComputeConflictLayout(scale, true);
    EXPECT_EQ(expanded.sourceTool.left, static_cast<LONG>(layout.sourcePath.left));
    // Tool rectangles are whole pixels rounded outward, left cut down and bottom rounded up, so
    // they cover the edges of the path's area.
    EXPECT_EQ(expanded.sourceTool.bottom, static_cast<LONG>(std::ceil(layout.sourcePath.bottom)));
    EXPECT_EQ(expanded.existingTool.left, static_cast<LONG>(layout.existingPath.left));
    EXPECT_TRUE(IsRectEmpty(&again.sourceTool)) << "collapsing empties the tools again";
    EXPECT_EQ(collapsed.sourcePath, L"C:\\Users\\me\\Downloads\\report.txt") << "the long-path prefix is not shown";
}

TEST_F(ConflictWindowTest, AQuitEndsTheWindowWithCancelAndReachesTheMainLoop) {
    // The flag is set first, so the test shows that a quit keeps it and does not fall back to a
    // plain cancel.
    const Outcome outcome = RunSteps(Question(2), {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_SPACE),
                                                   Last([](HWND) { PostQuitMessage(7); })});
    EXPECT_EQ(outcome.answer.choice, ops::kConflictCancel);
    EXPECT_TRUE(outcome.answer.applyToAll) << "the flag as the check box stood";
    EXPECT_FALSE(outcome.leftOpen);
    MSG message{};
    // Taking the message out matters beyond this check: a WM_QUIT left in the queue would end the
    // loop of the next window opened on this thread.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
    // The exit code must survive the reposting, hence a value other than zero.
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(ConflictWindowTest, AWindowThatCannotBeMadeAnswersCancelWithoutTheFlag) {
    // A destroyed owner: the window cannot be created over it.
    HWND gone = nullptr;
    {
        test::TestOwner owner;
        gone = owner.Get();
    }
    ASSERT_FALSE(IsWindow(gone));
    // Called directly, since RunSteps expects an owner that is enabled afterwards. Three conflicts
    // are passed so that the clear flag is not merely the result of a question without a check
    // box.
    const ConflictChoice answer = ShowConflictDialog(gone, Question(3), false, kTestAccent);
    EXPECT_EQ(answer.choice, ops::kConflictCancel);
    EXPECT_FALSE(answer.applyToAll);
    EXPECT_EQ(OpenConflictWindow(), nullptr);
}

// Keeps a copy of every presented frame for the scope, so that a test reads what was presented.
class FrameCopyScope {
public:
    // The earlier setting is saved before copying is switched on, so the destructor puts back what
    // was there and scopes can nest.
    FrameCopyScope() : kept_(FrameCopyEnabled()) { SetFrameCopyEnabled(true); }
    ~FrameCopyScope() { SetFrameCopyEnabled(kept_); }
    // A copy would restore the setting a second time, possibly while the first scope is still in
    // use.
    FrameCopyScope(const FrameCopyScope&) = delete;
    FrameCopyScope& operator=(const FrameCopyScope&) = delete;

private:
    bool kept_;
};

// The frame the open window presents now.
test::Pixels PresentedFrame(HWND window) {
    ConflictWindow& state = *StateOf(window);
    // RDW_UPDATENOW paints before the call returns, so the copy read next is of the current state
    // and not of an earlier frame.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return test::ReadBitmap(state.compositor.deviceContext.Get(), state.compositor.frameCopy.Get());
}

TEST_F(ConflictWindowTest, TheFrameShowsTheCardDiscsAndTheCheckBoxOnlyForSeveralConflicts) {
    const FrameCopyScope frameCopy;
    test::Pixels one;
    test::Pixels several;
    float scale = 1.0f;
    RunSteps(Question(1), {Check([&](HWND window) {
                               scale = StateOf(window)->scale;
                               one = PresentedFrame(window);
                           }),
                           Key(VK_ESCAPE)});
    RunSteps(Question(6), {Check([&](HWND window) { several = PresentedFrame(window); }), Key(VK_ESCAPE)});
    // Both start empty, so this also catches a step that did not run, before any pixel is looked
    // up.
    ASSERT_FALSE(one.Empty()) << "nothing was presented";
    ASSERT_FALSE(several.Empty());

    // Computed at the window's own scale, so the rectangles are already in pixels; just the added
    // offsets of 4 and 10 units are scaled below. The layout does not depend on the check box, so
    // it serves both frames.
    const ConflictLayout layout = ComputeConflictLayout(scale, false);
    const uint32_t discs[3] = {0x107C10, 0x0078D4, 0x6B69D6};
    for (size_t i = 0; i < 3; ++i) {
        const D2D1_RECT_F& disc = layout.discs[i];
        // Sampled near the disc's left edge at mid-height, not at its centre. The colours are
        // listed in card order and may differ by up to 8.
        const int x = static_cast<int>(disc.left + 4 * scale);
        const int y = static_cast<int>((disc.top + disc.bottom) / 2);
        EXPECT_TRUE(test::NearRgb(one.At(x, y), discs[i], 8)) << i << std::hex << " " << one.At(x, y);
    }

    // The check box's row: the background alone without the box (as right of the row, where
    // nothing is drawn), drawn marks with it.
    const auto marks = [&](const test::Pixels& pixels) {
        int count = 0;
        const D2D1_RECT_F& row = layout.checkBox;
        // The background is read from the same frame, so the count does not depend on a fixed
        // theme colour.
        const uint32_t background = test::Rgb(pixels.At(static_cast<int>(row.right + 10 * scale),
                                                        static_cast<int>((row.top + row.bottom) / 2)));
        for (int y = static_cast<int>(row.top); y < static_cast<int>(row.bottom); ++y) {
            for (int x = static_cast<int>(row.left); x < static_cast<int>(row.right); ++x) {
                if (!test::NearRgb(pixels.At(x, y), background, 6)) ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(marks(one), 0) << "no check box for the last conflict";
    // A minimum well above zero, so that a few stray pixels do not pass for a drawn check box.
    EXPECT_GT(marks(several), 40) << "the check box and its label";
}

}  // namespace
}  // namespace quorl::ui
