// The window switcher over three real windows, driven by keys sent through the system as a user
// types them (Ctrl held, the key left of 1 by its scan code), its keyboard hook, the model it
// hands to the view, and pictures of it and of the window overview in both themes.

#include "app/window/window_switcher.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/window/window_display_name.h"
#include "app/window/window_identity.h"
#include "app/window/window_overview.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "tests/app/first_window_fixture.h"
#include "tests/support/render_harness.h"
#include "tests/support/text.h"
#include "tests/support/temp_dir.h"
#include "ui/renderer/window_overview.h"
#include "ui/renderer/window_switcher.h"

namespace quorl {
namespace {

// The Esc key messages this thread takes from its queue, by their lParam.
std::vector<LPARAM> g_escapes;

// Runs as a WH_GETMESSAGE hook, where wParam tells whether a message is being removed or only
// peeked at. Counting removals alone keeps a message that is peeked first and taken later from
// being recorded twice.
LRESULT CALLBACK RecordEscapes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) g_escapes.push_back(message->lParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Queues one key event for whatever window is in the foreground, so the window under test has to
// be in front first, and nothing arrives until the queue is pumped. The scan code ends up in bits
// 16 to 23 of the message's lParam: 0x29 gives 0x00290001 for a first press.
void Key(WORD vk, WORD scan, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
}

class WindowSwitcherWindowTest : public test::FirstWindowTest {
protected:
    void SetUp() override {
        FirstWindowTest::SetUp();
        // The strings expected below, such as "2 tabs" and the hint, are English, so the language
        // must not follow the machine.
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        Fill(*first_, {L"Users"});
        first_->windowColor = 0;
    }
    void TearDown() override {
        // No key stays down for the next test.
        for (const WORD vk : {WORD{VK_SHIFT}, WORD{VK_CONTROL}}) Key(vk, 0, true);
        Pump();
        FirstWindowTest::TearDown();
    }

    static void Fill(AppState& state, const std::vector<std::wstring>& names) {
        state.tabs.tabs.clear();
        for (const std::wstring& name : names) state.tabs.tabs.push_back(ListedTab(L"C:\\" + name));
        state.tabs.active_tab = 0;
        SyncActiveTab(state);
    }

    // Windows A (this one, in front), B and C, in that registry order.
    void ThreeWindows() {
        b_ = FindRegisteredWindow(CreateBrowserWindow(*first_, NewWindowRequest{}));
        c_ = FindRegisteredWindow(CreateBrowserWindow(*first_, NewWindowRequest{}));
        ASSERT_NE(b_, nullptr);
        ASSERT_NE(c_, nullptr);
        Fill(*b_, {L"Windows", L"Temp"});
        Fill(*c_, {L"Program Files"});
        b_->windowColor = 1;
        c_->windowColor = 2;
        b_->windowName = L"Photos";
        c_->windowName = L"Archive";
        first_->windowName = L"Work";
        // Each Front call puts its window at the head of the registry, so fronting C, then B, then
        // A leaves the order A, B, C. The tests rely on index 0 being A, 1 being B and 2 being C.
        Front(c_->hwnd);
        Front(b_->hwnd);
        Front(first_->hwnd);
        ASSERT_EQ(CollectRegisteredWindows(), (std::vector<HWND>{first_->hwnd, b_->hwnd, c_->hwnd}));
    }

    // Brings a window to the foreground for SendInput and then moves it to the front of the
    // registry directly, so that the registry order does not depend on the activation messages
    // handled by Pump.
    static void Front(HWND window) {
        SetForegroundWindow(window);
        Pump();
        MoveWindowToFront(window);
    }

    // The switch key as the keyboard sends it: VK_OEM_3 with scan code 0x29.
    static void SwitchKey() {
        Key(VK_OEM_3, 0x29, false);
        Key(VK_OEM_3, 0x29, true);
        Pump();
    }

    AppState* b_ = nullptr;
    AppState* c_ = nullptr;
};

// The switcher starts from the front window at index 0, so the first press selects 1, the second 2
// and the third wraps to 0. After each press the switcher and the view model must show the same
// selection, and the hook must belong to the window that received the key.
TEST_F(WindowSwitcherWindowTest, CtrlAndTheKeyStepThroughTheWindowsAndWrap) {
    ThreeWindows();
    Key(VK_CONTROL, 0, false);
    Pump();
    const std::vector<int32_t> expected = {1, 2, 0};
    for (const int32_t selected : expected) {
        SwitchKey();
        EXPECT_EQ(first_->switcher.selected, selected);
        EXPECT_NE(SwitcherHookHandle(), nullptr);
        EXPECT_EQ(SwitcherHookOwner(), first_->hwnd);
        EXPECT_TRUE(first_->renderer.windowSwitcher.open);
        EXPECT_EQ(first_->renderer.windowSwitcher.selected, selected);
    }
    ASSERT_EQ(first_->renderer.windowSwitcher.entries.size(), 3u);
    EXPECT_EQ(first_->renderer.windowSwitcher.entries[1].window_name, L"Photos");
    EXPECT_EQ(first_->renderer.windowSwitcher.entries[1].window_color, kWindowColors[1]);
    EXPECT_EQ(first_->renderer.windowSwitcher.entries[1].subtitle, L"2 tabs");
    EXPECT_EQ(first_->renderer.windowSwitcher.hint.rfind(L"Hold Ctrl and press ", 0), 0u);
    // Releasing Ctrl on the current window changes nothing.
    Key(VK_CONTROL, 0, true);
    Pump();
    EXPECT_FALSE(first_->switcher.IsActive());
    EXPECT_EQ(SwitcherHookHandle(), nullptr);
    EXPECT_FALSE(first_->renderer.windowSwitcher.open);
    EXPECT_EQ(GetForegroundWindow(), first_->hwnd);
}

// One press selects B, and letting go of Ctrl is what brings it to the foreground. The Ctrl press
// needs no Pump of its own, since SwitchKey pumps the queue and the keys are handled in the order
// sent.
TEST_F(WindowSwitcherWindowTest, ReleasingCtrlGoesToTheSelectedWindow) {
    ThreeWindows();
    Key(VK_CONTROL, 0, false);
    SwitchKey();
    ASSERT_EQ(first_->switcher.selected, 1);
    Key(VK_CONTROL, 0, true);
    Pump();
    EXPECT_EQ(GetForegroundWindow(), b_->hwnd);
    EXPECT_EQ(SwitcherHookHandle(), nullptr);
}

// With Shift held the step goes backwards, from index 0 round to 2, which is C. After Esc no
// selection is left to act on, so the later release of Ctrl must leave A in front.
TEST_F(WindowSwitcherWindowTest, ShiftStepsBackAndEscCancelsWithoutReachingAWindow) {
    ThreeWindows();
    Key(VK_CONTROL, 0, false);
    Key(VK_SHIFT, 0, false);
    SwitchKey();
    EXPECT_EQ(first_->switcher.selected, 2) << "the least recently used window first";
    Key(VK_SHIFT, 0, true);
    Pump();

    g_escapes.clear();
    const HHOOK recorder = SetWindowsHookExW(WH_GETMESSAGE, RecordEscapes, nullptr, GetCurrentThreadId());
    ASSERT_NE(recorder, nullptr);
    Key(VK_ESCAPE, 0x01, false);
    Key(VK_ESCAPE, 0x01, true);
    Pump();
    UnhookWindowsHookEx(recorder);
    EXPECT_FALSE(first_->switcher.IsActive());
    EXPECT_EQ(SwitcherHookHandle(), nullptr);
    // A typed Esc with scan code 0x01 would show up as 0x00010001. The one entry expected here has
    // a different lParam, so the real key was held back and another message took its place.
    EXPECT_EQ(g_escapes, (std::vector<LPARAM>{0x53570001})) << "only the hook's own Esc";
    Key(VK_CONTROL, 0, true);
    Pump();
    EXPECT_EQ(GetForegroundWindow(), first_->hwnd);
}

// Stepping needs at least two windows. With one, OnKeyDown returns false although Ctrl is down and
// the scan code fits, so the key stays available to other handling.
TEST_F(WindowSwitcherWindowTest, WithOneWindowTheKeyFallsThrough) {
    Key(VK_CONTROL, 0, false);
    Pump();
    EXPECT_FALSE(WindowSwitcher::OnKeyDown(*first_, 0x00290001));
    SwitchKey();
    EXPECT_FALSE(first_->switcher.IsActive());
    EXPECT_EQ(SwitcherHookHandle(), nullptr);
}

TEST_F(WindowSwitcherWindowTest, OnlyTheSwitchKeyWithCtrlAndWithoutAltSteps) {
    const struct {
        const char* name;
        LPARAM lParam;
        bool expected;
    } rows[] = {
        {"scan code 0x29", 0x00290001, true},
        {"extended", 0x01290001, false},
        {"another scan code", 0x00020001, false},
        {"by virtual key alone", 0x00000001, false},
    };
    // Bits 16 to 23 of the lParam hold the scan code and bit 24 marks an extended key: 0x00290001
    // passes, 0x01290001 fails by bit 24 alone, and 0x00020001 fails because its scan code is 2.
    for (const auto& row : rows) EXPECT_EQ(IsWindowSwitchKey(row.lParam), row.expected) << row.name;
    ThreeWindows();
    EXPECT_FALSE(WindowSwitcher::OnKeyDown(*first_, 0x00290001)) << "Ctrl is up";
    EXPECT_FALSE(first_->switcher.IsActive());
}

// B is brought to the front first so that it, and not the fixture's own window, owns the hook when
// it is destroyed. A hook left behind would go on catching Esc for a window that no longer exists.
TEST_F(WindowSwitcherWindowTest, ClosingTheOwnerWhileActiveLeavesNoHook) {
    ThreeWindows();
    Front(b_->hwnd);
    Key(VK_CONTROL, 0, false);
    SwitchKey();
    ASSERT_TRUE(b_->switcher.IsActive());
    ASSERT_EQ(SwitcherHookOwner(), b_->hwnd);
    DestroyWindow(b_->hwnd);
    Pump();
    EXPECT_EQ(SwitcherHookHandle(), nullptr);
    EXPECT_EQ(SwitcherHookOwner(), nullptr);
    // Esc goes on reaching the windows.
    Front(first_->hwnd);
    g_escapes.clear();
    const HHOOK recorder = SetWindowsHookExW(WH_GETMESSAGE, RecordEscapes, nullptr, GetCurrentThreadId());
    Key(VK_ESCAPE, 0x01, false);
    Key(VK_ESCAPE, 0x01, true);
    Pump();
    UnhookWindowsHookEx(recorder);
    EXPECT_EQ(g_escapes.size(), 1u);
    EXPECT_NE(g_escapes.empty() ? 0 : g_escapes[0], 0x53570001);
}

// The shortcut is first shown to open and close the overview, so its lack of effect later can be
// put down to the running switcher. Ctrl stays down throughout; Shift is released for a forward
// step and pressed again for the shortcut.
TEST_F(WindowSwitcherWindowTest, TheOverviewShortcutIsIgnoredWhileTheSwitcherRuns) {
    ThreeWindows();
    Key(VK_CONTROL, 0, false);
    Key(VK_SHIFT, 0, false);
    Key('O', 0x18, false);
    Key('O', 0x18, true);
    Pump();
    ASSERT_TRUE(first_->overview.open) << "Ctrl+Shift+O opens the overview";
    Key('O', 0x18, false);
    Key('O', 0x18, true);
    Pump();
    ASSERT_FALSE(first_->overview.open) << "and closes it";
    Key(VK_SHIFT, 0, true);
    SwitchKey();
    ASSERT_TRUE(first_->switcher.IsActive());
    Key(VK_SHIFT, 0, false);
    Key('O', 0x18, false);
    Key('O', 0x18, true);
    Pump();
    EXPECT_FALSE(first_->overview.open);
    EXPECT_TRUE(first_->switcher.IsActive());
}

TEST_F(WindowSwitcherWindowTest, AnEntryListsThreeTabTitlesAroundTheActiveOne) {
    std::vector<std::wstring> eight;
    for (int i = 0; i < 8; ++i) eight.push_back(L"t" + std::to_wstring(i));
    // The list holds the active tab and the two before it: active 6 gives t4 to t6 with the mark
    // on entry 2. Near the start it begins at t0, so active 1 gives t0 to t2 and mark 1. An index
    // past the end, 9 of 8 tabs, is treated as the last tab, 7.
    const struct {
        size_t active;
        std::vector<std::wstring> titles;
        int32_t listed;
    } rows[] = {
        {6, {L"t4", L"t5", L"t6"}, 2},
        {1, {L"t0", L"t1", L"t2"}, 1},
        {7, {L"t5", L"t6", L"t7"}, 2},
        {9, {L"t5", L"t6", L"t7"}, 2},
    };
    Fill(*first_, eight);
    for (const auto& row : rows) {
        first_->tabs.active_tab = row.active;
        const WindowSwitcherEntry entry = BuildWindowSwitcherItem(*first_);
        EXPECT_EQ(entry.tab_titles, row.titles) << row.active;
        EXPECT_EQ(entry.active_tab, row.listed) << row.active;
        EXPECT_EQ(entry.subtitle, L"8 tabs");
    }
    first_->windowColor = -1;
    EXPECT_EQ(BuildWindowSwitcherItem(*first_).window_color, 0x94A3B8u);
}

TEST_F(WindowSwitcherWindowTest, SyncKeepsTheSelectionOnItsWindowOrTheNextOne) {
    const HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20), c = reinterpret_cast<HWND>(0x30),
               d = reinterpret_cast<HWND>(0x40);
    // The selection follows its window: c at index 2 moves to 1 when b goes. When the selected b
    // goes, index 1 stays and now means c. When d goes from the end, 3 falls back to 2. Losing the
    // first window of the order, or having only one left, clears the list and gives -1.
    const struct {
        const char* name;
        int32_t selected;
        std::vector<HWND> registered;
        std::vector<HWND> order;
        int32_t expected;
    } rows[] = {
        {"all there", 2, {a, b, c, d}, {a, b, c, d}, 2},
        {"an earlier one gone", 2, {a, c, d}, {a, c, d}, 1},
        {"the selected one gone", 1, {a, c, d}, {a, c, d}, 1},
        {"the last selected gone", 3, {a, b, c}, {a, b, c}, 2},
        {"the first gone", 1, {b, c, d}, {}, -1},
        {"one left", 1, {a}, {}, -1},
    };
    for (const auto& row : rows) {
        WindowSwitcher& switcher = first_->switcher;
        switcher.Reset();
        ASSERT_TRUE(switcher.Step({a, b, c, d}, 1));
        switcher.Select(row.selected);
        switcher.Sync(row.registered);
        EXPECT_EQ(switcher.order, row.order) << row.name;
        EXPECT_EQ(switcher.selected, row.expected) << row.name;
    }
    first_->switcher.Reset();
    EXPECT_FALSE(first_->switcher.Step({a}, 1)) << "fewer than two windows";
    EXPECT_EQ(first_->switcher.TakeSelection(), nullptr);
}

// Pictures of the overlays over the front window of three, from the window's own frame.

class OverlayPictureTest : public WindowSwitcherWindowTest {
protected:
    // Renders one frame with the capture flag set, takes the PNG out of the window's state, writes
    // it to disk and decodes it again. A missing capture or a file that cannot be created gives
    // empty pixels, which the test asserts against.
    test::Pixels Frame(const std::wstring& name) {
        first_->shotCapture.requested = true;
        RenderWindowFrame(*first_);
        first_->shotCapture.requested = false;
        const std::vector<uint8_t> png = std::move(first_->shotCapture.png);
        first_->shotCapture.png.clear();
        if (png.empty()) return {};
        std::unique_ptr<test::TempDir> scratch;
        std::wstring folder;
        // With the variable set, the pictures stay in that folder, each run overwriting the last.
        // Otherwise a temporary folder is used; it is held outside the branch so that it still
        // exists when DecodePng reads the file.
        if (const wchar_t* kept = _wgetenv(L"QUORL_TEST_SHOT_DIR"); kept && *kept) {
            folder = kept;
        } else {
            scratch = std::make_unique<test::TempDir>();
            folder = scratch->Path();
        }
        const std::wstring path = folder + L"\\" + name;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return {};
        DWORD written = 0;
        WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
        CloseHandle(file);
        return test::DecodePng(path);
    }

    test::ComApartment com_;
};

TEST_F(OverlayPictureTest, TheOverviewAndTheSwitcherInBothThemes) {
    ThreeWindows();
    for (const bool dark : {false, true}) {
        const std::wstring theme = dark ? L"dark" : L"light";
        first_->dark = dark;
        WindowOverview::Open(*first_);
        const ui::WindowOverviewView& overview = first_->renderer.windowOverview;
        ASSERT_EQ(overview.cards.size(), 3u);
        const test::Pixels shown = Frame(L"window-overview-" + theme + L".png");
        ASSERT_FALSE(shown.Empty()) << "the frame was captured";
        const int32_t colours[] = {0, 1, 2};
        for (size_t i = 0; i < 3; ++i) {
            const D2D1_RECT_F& card = overview.cardLayouts[i].card;
            const uint32_t mark = shown.At(static_cast<int>(card.left) + 19, static_cast<int>(card.top) + 23);
            EXPECT_TRUE(test::NearRgb(mark, kWindowColors[static_cast<size_t>(colours[i])], 10))
                << std::hex << mark << " card " << i << " " << test::Narrow(theme);
        }
        EXPECT_TRUE(overview.cards[0].current);
        WindowOverview::Close(*first_);

        Key(VK_CONTROL, 0, false);
        SwitchKey();
        ASSERT_EQ(first_->switcher.selected, 1);
        const test::Pixels stepped = Frame(L"window-switcher-" + theme + L".png");
        ASSERT_FALSE(stepped.Empty());
        const ui::WindowSwitcherView& view = first_->renderer.windowSwitcher;
        ASSERT_EQ(view.entries.size(), 3u);
        EXPECT_EQ(view.selected, 1);
        // Cancelled, not ended by letting go of Ctrl: a release with index 1 selected would bring
        // B to the front, and the dark pass needs A there again.
        WindowSwitcher::Cancel(*first_);
        Key(VK_CONTROL, 0, true);
        Pump();
    }
}

}  // namespace
}  // namespace quorl
