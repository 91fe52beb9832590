// The omnibar EDIT in path mode over a shown main window: how the keys open it, what Enter
// navigates to or starts, what cancels it, its keys during a composition, Ctrl+Tab through it, and
// its placement by the shared inline-edit machinery.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/input/inline_edits.h"
#include "app/commands/menu_commands.h"
#include "app/commands/omnibar_command.h"
#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "tests/app/program_start_recorder.h"
#include "tests/app/input/omnibar_fixture.h"

namespace quorl {
namespace {

using test::kAltKey;
using test::kCtrlKey;
using test::kNoKeys;
using test::kShiftKey;

using StartRecorder = test::ProgramStartRecorder;

class AddressEditTest : public test::OmnibarWindowTest {
protected:
    // Hides the base class's function of the same name, so it has to call it first: the window and
    // its state come from there. The state may still be null afterwards, and then there is nothing
    // to install the recorder on.
    static void SetUpTestSuite() {
        OmnibarWindowTest::SetUpTestSuite();
        // A terminal typed into the edit must never really start.
        if (state_ != nullptr) starts_.Install(state_->ops);
    }

    // Opens the address edit over a tab of `location` with Ctrl+L and returns its EDIT.
    HWND OpenOver(const std::wstring& location) {
        // Works through the real shortcut, so a null result means that Ctrl+L opened no edit.
        // Callers check the handle before they use it.
        ResetTabs({location});
        Press('L', kCtrlKey);
        return OmnibarEdit();
    }

    // Opens the edit over a folder tab, types `text` in place of the path and presses Enter.
    app::Pane* Commit(const std::wstring& text) {
        // The starting folder is One, which no case expects as its result, so a commit that goes
        // nowhere leaves the wrong path and is noticed. Returns null when the edit did not open,
        // otherwise the pane that is active after Enter.
        HWND edit = OpenOver(Folder(L"One"));
        if (edit == nullptr) return nullptr;
        SetWindowTextW(edit, text.c_str());
        PressInEdit(VK_RETURN);
        return state_->activePane;
    }

    // Static because the recorder is installed once for the suite and stays hooked into the shared
    // state through all its tests. Recorded starts therefore carry over from one test to the next
    // unless they are taken out with Next.
    static inline StartRecorder starts_;
};

TEST_F(AddressEditTest, TheKeysOpenItWithTheWholePathSelected) {
    const struct {
        const char* name;
        UINT key;
        unsigned held;
        UINT message;
        LPARAM lParam;
    } keys[] = {
        {"Ctrl+L", 'L', kCtrlKey, WM_KEYDOWN, 0},
        {"Ctrl+Shift+L", 'L', kCtrlKey | kShiftKey, WM_KEYDOWN, 0},
        {"F4", VK_F4, kNoKeys, WM_KEYDOWN, 0},
        // The window procedure takes Alt+D itself; the message carries Alt in its context bit.
        {"Alt+D", 'D', kAltKey, WM_SYSKEYDOWN, LPARAM{1} << 29},
    };
    const struct {
        const char* name;
        std::wstring location;
        std::wstring shown;
    } tabs[] = {
        {"a folder, without its long-path prefix", Folder(L"Two"), Folder(L"Two")},
        {"This PC", L"", L"This PC"},
        {"a program location", L"quorl:recycle", L"quorl:recycle"},
    };
    // Runs the four keys over the three tabs, twelve openings in all. Every pass starts with a
    // fresh tab and a closed omnibar, which is why the loop body ends by closing the edit itself.
    for (const auto& tab : tabs) {
        for (const auto& key : keys) {
            SCOPED_TRACE(std::string(key.name) + " over " + tab.name);
            std::vector<app::Pane*> panes = ResetTabs({tab.location});
            // This PC is the pane with an empty path, so the path is cleared on the pane directly
            // after the tab was made.
            if (tab.location.empty()) panes[0]->path.clear();
            ASSERT_TRUE(OmnibarClosed());
            EXPECT_EQ(Press(key.key, key.held, key.message, key.lParam), 0);
            HWND edit = OmnibarEdit();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(test::WindowText(edit), tab.shown);
            // The selection runs from 0 to the length of the shown text, so the first typed
            // character replaces the whole path. For "This PC" that is 0 to 7.
            EXPECT_EQ(test::Selection(edit), std::make_pair(DWORD{0}, static_cast<DWORD>(tab.shown.size())));
            EXPECT_EQ(GetFocus(), edit);
            EXPECT_EQ(test::CueBanner(edit), L"") << "the address edit has no prompt";
            EXPECT_TRUE(state_->omnibar.shown);
            EXPECT_FALSE(state_->omnibar.searching);
            // Ends the edit without committing, so that the next key finds the omnibar closed and
            // the tab where it was.
            EndOmnibarEdit(*state_, false);
        }
    }
}

TEST_F(AddressEditTest, EnterNavigatesToTheTypedLocation) {
    // The expected folder is expanded at run time, because the Windows directory is not the same
    // on every machine.
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(ExpandEnvironmentStringsW(L"%SystemRoot%\\System32", system, MAX_PATH), 0u);
    // The path has 3 + 110 * 11 + 3 = 1216 characters, well above the 1039 asserted below. No such
    // folder needs to exist: the case looks at the path the pane was given, not at a listing.
    std::wstring deep = L"C:\\";
    for (int i = 0; i < 110; ++i) deep += L"abcdefghij\\";
    deep += L"end";
    ASSERT_GT(deep.size(), 1039u);
    const struct {
        const char* name;
        std::wstring typed;
        std::wstring location;
    } cases[] = {
        {"nothing typed", L"", fs::ToExtendedPath(L"C:\\")},
        {"blanks and quotes around a path", L"  \"D:\\x\"  ", fs::ToExtendedPath(L"D:\\x")},
        {"a bare drive", L"X:", fs::ToExtendedPath(L"X:\\")},
        {"the Recycle Bin's shell name", L"shell:RecycleBinFolder", L"quorl:recycle"},
        {"This PC's shell name", L"shell:MyComputerFolder", L""},
        {"an environment variable", L"%SystemRoot%\\System32", fs::ToExtendedPath(system)},
        {"This PC's own name, as the edit shows it", L"This PC", L""},
        {"a path longer than any fixed buffer", deep, fs::ToExtendedPath(deep)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::Pane* pane = Commit(c.typed);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->path, c.location);
        EXPECT_TRUE(OmnibarClosed());
        EXPECT_EQ(GetFocus(), window_) << "the main window takes the keyboard back";
    }
    EXPECT_EQ(starts_.Count(), 0u) << "no location starts a program";
}

TEST_F(AddressEditTest, ATypedTerminalStartsInTheTabsFolder) {
    wchar_t profile[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    ASSERT_GT(length, 0u);
    // GetEnvironmentVariableW returns 0 on failure and the needed size when the buffer is too
    // small. A length between 1 and MAX_PATH - 1 therefore proves that the whole profile path was
    // copied.
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    const struct {
        const char* name;
        std::wstring location;
        std::wstring typed;
        std::wstring program, folder, arguments;
    } cases[] = {
        {"Windows Terminal in a folder tab", Folder(L"Three"), L"wt -p x", L"wt.exe", Folder(L"Three"), L"-p x"},
        {"with its file name, in any case", Folder(L"Three"), L"  WT.exe   -p x ", L"wt.exe", Folder(L"Three"),
         L"-p x"},
        {"Windows Terminal in a program location", L"quorl:recycle", L"wt -p x", L"wt.exe", profile, L"-p x"},
        {"the command prompt", Folder(L"One"), L"cmd", L"cmd.exe", Folder(L"One"), L""},
        {"PowerShell in This PC", L"", L"powershell -NoLogo", L"powershell.exe", profile, L"-NoLogo"},
    };
    // The terminal is started by the full path that the lookup gives for its file name, never by
    // the bare name in the tab's folder.
    const std::wstring installed = L"C:\\Terminals\\";
    // The lambda takes a copy of the prefix because the function stays installed in the shared
    // state after this test returns. It invents a path for each name, so the test does not depend
    // on which terminals the machine has.
    state_->ops.SetProgramLookupFunction([installed](const std::wstring& name) { return installed + name; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<app::Pane*> panes = ResetTabs({c.location});
        if (c.location.empty()) panes[0]->path.clear();
        // Remembered after the path may have been cleared, so for This PC the later comparison
        // expects the empty path to have stayed empty.
        const std::wstring before = panes[0]->path;
        Press('L', kCtrlKey);
        HWND edit = OmnibarEdit();
        ASSERT_NE(edit, nullptr);
        SetWindowTextW(edit, c.typed.c_str());
        PressInEdit(VK_RETURN);
        ops::ProgramStart start;
        ASSERT_TRUE(starts_.Next(start));
        EXPECT_EQ(start.program, installed + c.program);
        EXPECT_EQ(start.folder, c.folder);
        // The expected arguments go through ProgramStartFor as well, so the comparison is made in
        // the form that function gives them and not with the raw text of the table.
        EXPECT_EQ(start.arguments, ops::ProgramStartFor(c.program, c.folder, c.arguments).arguments);
        EXPECT_EQ(state_->activePane->path, before) << "a terminal is no navigation";
        EXPECT_TRUE(OmnibarClosed());
    }
}

TEST_F(AddressEditTest, EscapeAPressOutsideAndAnotherWindowCancel) {
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    const std::wstring folder = pane->path;

    // Escape.
    Press('L', kCtrlKey);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    // The typed text is a valid location other than the tab's folder, so if Escape committed by
    // mistake the pane's path would change and the check below would fail.
    SetWindowTextW(edit, L"C:\\");
    EXPECT_EQ(PressInEdit(VK_ESCAPE), 0);
    EXPECT_TRUE(OmnibarClosed());
    EXPECT_EQ(pane->path, folder);

    // A press inside the address box keeps the edit, one outside it ends it.
    Press('L', kCtrlKey);
    ASSERT_NE(OmnibarEdit(), nullptr);
    RECT client{};
    GetClientRect(window_, &client);
    // The box depends on the width of the client area, so it is computed from the present client
    // rectangle. The first two presses are handed straight to CancelAddressEditOnPress; the third
    // one goes through the window's mouse messages.
    const D2D1_RECT_F box = state_->renderer.AddressBarRect(static_cast<float>(client.right));
    CancelAddressEditOnPress(*state_, static_cast<int>(box.left) + 2, static_cast<int>(box.top) + 2);
    EXPECT_TRUE(state_->omnibar.shown) << "inside the box";
    CancelAddressEditOnPress(*state_, static_cast<int>(box.right) + 1, static_cast<int>(box.top) + 2);
    EXPECT_TRUE(OmnibarClosed()) << "right of the box";
    Press('L', kCtrlKey);
    ASSERT_NE(OmnibarEdit(), nullptr);
    const D2D1_RECT_F panes = state_->renderer.PanesRect(static_cast<float>(client.right),
                                                           static_cast<float>(client.bottom));
    // The middle of the panes area is far from the address box, so this is a plain press into the
    // content. Both button messages are sent, which leaves no press pending for the steps that
    // follow.
    const LPARAM point = MAKELPARAM(static_cast<int>((panes.left + panes.right) / 2),
                                    static_cast<int>((panes.top + panes.bottom) / 2));
    SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(window_, WM_LBUTTONUP, 0, point);
    EXPECT_TRUE(OmnibarClosed()) << "a press into the file list";
    EXPECT_EQ(pane->path, folder);

    // The focus lost to another window; the other window keeps it.
    Press('L', kCtrlKey);
    edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(GetFocus(), edit);
    // A top-level EDIT made by the same thread can become active without another process being
    // involved. The assertion on GetActiveWindow below makes sure that the focus really moved
    // before the end of the omnibar edit is checked.
    HWND other = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 80, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    EXPECT_TRUE(OmnibarClosed());
    EXPECT_EQ(GetFocus(), other) << "the edit's end does not take the focus back";
    EXPECT_EQ(pane->path, folder);
    DestroyWindow(other);

    // In path mode even the main window taking the focus ends the edit.
    SetForegroundWindow(window_);
    Press('L', kCtrlKey);
    ASSERT_NE(OmnibarEdit(), nullptr);
    SetFocus(window_);
    EXPECT_TRUE(OmnibarClosed());
}

TEST_F(AddressEditTest, AClickInTheAddressBoxAroundTheEditKeepsTheEditAndItsTyping) {
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    const std::wstring folder = pane->path;
    Press('L', kCtrlKey);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    test::TypeInto(edit, L"C:\\Typed");
    ASSERT_EQ(test::WindowText(edit), L"C:\\Typed");

    RECT client{};
    GetClientRect(window_, &client);
    const D2D1_RECT_F box = state_->renderer.AddressBarRect(static_cast<float>(client.right));
    RECT placed{};
    GetWindowRect(edit, &placed);
    // GetWindowRect gives screen coordinates while the box is in client coordinates. The rectangle
    // is converted as two points, so that both can be compared on one scale.
    MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&placed), 2);
    // Points of the box that the EDIT does not cover: its left end and its right end.
    const int middle = static_cast<int>((box.top + box.bottom) / 2);
    for (const POINT point : {POINT{static_cast<int>(box.left) + 2, middle},
                              POINT{static_cast<int>(box.right) - 3, middle}}) {
        SCOPED_TRACE(point.x);
        // Guards the choice of points: the omnibar's placement leaves 10 DIP free on either side
        // of the EDIT, and 2 or 3 pixels from the edge of the box lie in that gap. If the gap
        // shrank, the click would no longer test the box itself.
        ASSERT_TRUE(point.x < placed.left || point.x >= placed.right) << "the point lies beside the EDIT";
        SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        EXPECT_TRUE(state_->omnibar.shown);
        EXPECT_EQ(state_->omnibar.edit, edit) << "the same EDIT, not a new one";
        EXPECT_EQ(test::WindowText(edit), L"C:\\Typed");
        EXPECT_EQ(GetFocus(), edit);
    }
    PressInEdit(VK_ESCAPE);
    EXPECT_TRUE(OmnibarClosed());
    EXPECT_EQ(pane->path, folder);
}

TEST_F(AddressEditTest, DuringACompositionEnterAndEscapeBelongToTheInputMethod) {
    app::Pane* pane = ResetTabs({Folder(L"One")})[0];
    const std::wstring folder = pane->path;
    Press('L', kCtrlKey);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    // Sets another existing folder's path, so that a commit during the composition would show as a
    // change of the pane's path. The same text is what the last Enter navigates to, once the
    // composition has ended.
    SetWindowTextW(edit, Folder(L"Two").c_str());
    SendMessageW(edit, WM_IME_STARTCOMPOSITION, 0, 0);
    EXPECT_TRUE(state_->omnibar.composing);
    PressInEdit(VK_RETURN);
    EXPECT_TRUE(state_->omnibar.shown) << "Enter neither commits";
    EXPECT_EQ(pane->path, folder);
    PressInEdit(VK_ESCAPE);
    EXPECT_TRUE(state_->omnibar.shown) << "nor does Escape cancel";
    SendMessageW(edit, WM_IME_ENDCOMPOSITION, 0, 0);
    EXPECT_FALSE(state_->omnibar.composing);
    PressInEdit(VK_RETURN);
    EXPECT_TRUE(OmnibarClosed());
    EXPECT_EQ(pane->path, fs::ToExtendedPath(Folder(L"Two"))) << "after the composition Enter commits";
}

TEST_F(AddressEditTest, CtrlTabSwitchesTheTabButCtrlAltTabIsNotTheWindows) {
    ResetTabs({Folder(L"One"), Folder(L"Two")});
    Press('L', kCtrlKey);
    ASSERT_NE(OmnibarEdit(), nullptr);

    // Ctrl+Alt+Tab is not the window's: it never reaches the key handler, which would have
    // dropped the slow-click record first.
    state_->pointer.slowClick.armed = true;
    // The armed record serves as a witness here. It survives this key because the key handler is
    // not reached, and the plain Ctrl+Tab further down must clear it.
    PressInEdit(VK_TAB, kCtrlKey | kAltKey);
    EXPECT_TRUE(state_->pointer.slowClick.armed);
    EXPECT_EQ(state_->tabs.active_tab, 0u);
    EXPECT_TRUE(state_->omnibar.shown);

    EXPECT_EQ(PressInEdit(VK_TAB, kCtrlKey), 0);
    EXPECT_FALSE(state_->pointer.slowClick.armed) << "Ctrl+Tab went through the key handler";
    EXPECT_EQ(state_->tabs.active_tab, 1u);
    EXPECT_EQ(state_->activePane->path, fs::ToExtendedPath(Folder(L"Two")));
    EXPECT_EQ(state_->tabs.tabs[0]->panes[0]->path, fs::ToExtendedPath(Folder(L"One")));
    EXPECT_TRUE(OmnibarClosed()) << "the switch ends the edit without going anywhere";
    EXPECT_EQ(GetFocus(), window_);
}

// Counts the margin changes that reach the EDIT.
LRESULT CALLBACK CountMargins(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // The counter lives on the stack of the test, so the subclass has to be removed before that
    // test returns. The message is still passed on, because the test also reads the margins back
    // from the EDIT.
    if (message == EM_SETMARGINS) ++*reinterpret_cast<int*>(data);
    return DefSubclassProc(edit, message, wParam, lParam);
}

TEST_F(AddressEditTest, ThePlacementCentresOneTextLineAndSetsChangedMarginsOnly) {
    ResetTabs({Folder(L"One")});
    Press('L', kCtrlKey);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);

    // The text height of the EDIT's own font.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(edit);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    // The expected height is the font's line height held between 1 and 18 pixels. With a line
    // height of 15 the offset is (18 - 15) / 2 = 1, so an EDIT placed in a band that begins at 60
    // has its top at 61.
    const int height = std::min<int>(18, std::max<int>(metrics.tmHeight, 1));
    const int offset = (18 - height) / 2;

    int margins_sent = 0;
    ASSERT_TRUE(SetWindowSubclass(edit, CountMargins, 77, reinterpret_cast<DWORD_PTR>(&margins_sent)));
    const auto placed = [&] {
        RECT rect{};
        GetWindowRect(edit, &rect);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };

    // The rectangle is smaller than the limits on purpose. Its width of 30 is raised to 40, and
    // its height of 10 is replaced by a band of 18 in which the text line is centred.
    PlaceInlineEdit(edit, window_, D2D1_RECT_F{100.0f, 60.0f, 130.0f, 70.0f}, 1.0f, 3, 5);
    RECT rect = placed();
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right - rect.left, 40) << "at least 40 pixels wide";
    EXPECT_EQ(rect.bottom - rect.top, height);
    EXPECT_EQ(rect.top, offset >= 1 ? 60 + offset : 60) << "centred in an 18-pixel band at the top";
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELRESULT(3, 5));
    EXPECT_EQ(margins_sent, 1);

    PlaceInlineEdit(edit, window_, D2D1_RECT_F{100.0f, 60.0f, 130.0f, 70.0f}, 1.0f, 3, 5);
    EXPECT_EQ(margins_sent, 1) << "unchanged margins are not sent again";

    // 3 and 5 DIP at 150 %: 4.5 and 7.5 pixels, rounded half away from zero.
    PlaceInlineEdit(edit, window_, D2D1_RECT_F{10.4f, 20.5f, 300.6f, 60.0f}, 1.5f, 3, 5);
    rect = placed();
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELRESULT(5, 8));
    EXPECT_EQ(margins_sent, 2);
    EXPECT_EQ(rect.left, 10);
    // The left edge rounds from 10.4 to 10 and the width from 300.6 - 10.4 = 290.2 to 290. The top
    // rounds from 20.5 to 21, from where the EDIT is centred in the band of 40.
    EXPECT_EQ(rect.right - rect.left, 290);
    const int band = 40;  // 60 - 20.5 = 39.5, rounded
    EXPECT_EQ(rect.top, 21 + (band - (rect.bottom - rect.top)) / 2);

    // The omnibar's own placement puts it over the address box with no margins.
    PlaceOmnibarEdit(*state_);
    // The margins were 5 and 8 before, so going to 0 and 0 is a real change and raises the count
    // to three.
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELRESULT(0, 0));
    EXPECT_EQ(margins_sent, 3);
    RECT client{};
    GetClientRect(window_, &client);
    const D2D1_RECT_F box = state_->renderer.AddressBarRect(static_cast<float>(client.right));
    rect = placed();
    // The EDIT is inset by 10 DIP at either end of the address box, scaled by the window's DPI
    // factor before rounding. At a scale of 1.5 that makes 15 pixels.
    EXPECT_EQ(rect.left, static_cast<LONG>(std::lround(box.left + 10.0f * state_->dpiScale)));
    EXPECT_EQ(rect.right, static_cast<LONG>(std::lround(box.right - 10.0f * state_->dpiScale)));
    EXPECT_GT(rect.top, static_cast<LONG>(box.top));
    EXPECT_LT(rect.bottom, static_cast<LONG>(box.bottom));
    RemoveWindowSubclass(edit, CountMargins, 77);
}

TEST_F(AddressEditTest, ShowOmnibarReplacesTheOpenEditAndDropsItsTyping) {
    ResetTabs({Folder(L"One")});
    ShowOmnibar(*state_, OmnibarMode::AddressEdit);
    HWND edit = OmnibarEdit();
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"typed");
    // Opening the same mode a second time does not keep the open edit. The handle is read again
    // from the state, because the one taken above may belong to a window that is gone.
    ShowOmnibar(*state_, OmnibarMode::AddressEdit);
    ASSERT_NE(OmnibarEdit(), nullptr);
    EXPECT_EQ(test::WindowText(state_->omnibar.edit), Folder(L"One")) << "a new edit shows the path again";
}

}  // namespace
}  // namespace quorl
