#pragma once

// A shown main window for the tests of the omnibar EDIT: tabs built from locations, keys sent with a
// chosen key state, and the EDIT found among the window's children and read back.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/omnibar_edit.h"
#include "app/panes/pane_layout.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"

namespace quorl::test {

// The keys held while one key goes down, set as the thread's key state, which the handlers read.
enum HeldKeys : unsigned {
    kNoKeys = 0,
    kCtrlKey = 1,
    kShiftKey = 2,
    kAltKey = 4,
};

inline void HoldKeys(unsigned held) {
    BYTE keys[256]{};
    if ((held & kCtrlKey) != 0) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    if ((held & kShiftKey) != 0) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    if ((held & kAltKey) != 0) keys[VK_MENU] = keys[VK_LMENU] = 0x80;
    SetKeyboardState(keys);
}

// Drops the history popup requests the omnibar posted, so that no popup opens behind a test's back.
inline void DropHistoryRequests(HWND window) {
    MSG message{};
    while (PeekMessageW(&message, window, AppMessage::ShowAddressHistory, AppMessage::ShowAddressHistory, PM_REMOVE)) {
    }
}

// The visible EDIT children of the window.
inline std::vector<HWND> ShownEdits(HWND window) {
    std::vector<HWND> edits;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(child, name, 16);
            if (CompareStringOrdinal(name, -1, L"EDIT", -1, TRUE) == CSTR_EQUAL && IsWindowVisible(child)) {
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&edits));
    return edits;
}

inline std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

inline std::pair<DWORD, DWORD> Selection(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

inline std::wstring CueBanner(HWND edit) {
    wchar_t cue[128] = {};
    if (!SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 128)) return L"<no cue banner>";
    return cue;
}

// Types the text into the EDIT one character after the other.
inline void TypeInto(HWND edit, const std::wstring& text) {
    for (const wchar_t ch : text) SendMessageW(edit, WM_CHAR, ch, 1);
}

// One main window for a whole suite: the first window of a process starts its services.
class OmnibarWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<ComApartment>();
        folders_ = std::make_unique<TempDir>();
        for (const wchar_t* name : {L"One", L"Two", L"Three"}) CreateDirectoryW(folders_->Child(name).c_str(), nullptr);
        UseTestStrings();
        state_ = MakeTestWindowState();
        window_ = CreateTestMainWindow(*state_, 40, 40, 1100, 700);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        SetFocus(window_);
        PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        HoldKeys(kNoKeys);
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folders_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        HoldKeys(kNoKeys);
        SetForegroundWindow(window_);
        SetFocus(window_);
    }

    void TearDown() override {
        HoldKeys(kNoKeys);
        EndOmnibarEdit(*state_, false);
        state_->omnibar.composing = false;
    }

    // The folder of the fixture named `name`, as the user sees it.
    static std::wstring Folder(const wchar_t* name) { return folders_->Child(name); }

    // Replaces the window's tabs with one single-pane tab per location (given as the user types
    // them; folders are held in their long form as panes hold them) and activates the first.
    static std::vector<app::Pane*> ResetTabs(std::initializer_list<std::wstring> locations) {
        EndOmnibarEdit(*state_, false);
        state_->tabs.tabs.clear();
        state_->tabs.groups.clear();
        std::vector<app::Pane*> panes;
        for (const std::wstring& location : locations) {
            const std::wstring path = fs::IsVirtualPath(location) ? location : fs::ToExtendedPath(location);
            panes.push_back(AddLayoutTab(*state_, {path})[0]);
            state_->tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, {panes.back()});
        }
        state_->tabs.active_tab = 0;
        SyncActiveTab(*state_);
        return panes;
    }

    static LRESULT Press(UINT key, unsigned held, UINT message = WM_KEYDOWN, LPARAM lParam = 0) {
        HoldKeys(held);
        const LRESULT result = SendMessageW(window_, message, key, lParam);
        HoldKeys(kNoKeys);
        return result;
    }

    static LRESULT PressInEdit(UINT key, unsigned held = kNoKeys, UINT message = WM_KEYDOWN) {
        HoldKeys(held);
        const LRESULT result = SendMessageW(state_->omnibar.edit, message, key, 1);
        HoldKeys(kNoKeys);
        return result;
    }

    // The one shown EDIT of the window, which must be the omnibar's; null (with a failure) else.
    static HWND OmnibarEdit() {
        const std::vector<HWND> edits = ShownEdits(window_);
        EXPECT_EQ(edits.size(), 1u);
        if (edits.size() != 1) return nullptr;
        EXPECT_EQ(edits[0], state_->omnibar.edit);
        return edits[0];
    }

    static bool OmnibarClosed() { return !state_->omnibar.shown && ShownEdits(window_).empty(); }

    static inline std::unique_ptr<ComApartment> com_;
    static inline std::unique_ptr<TempDir> folders_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

}  // namespace quorl::test
