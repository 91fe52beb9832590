// Type-to-select through a real main window: the characters that WM_CHAR brings select by name and
// are answered with 0, while space and Ctrl+letter go on to the default handling and select
// nothing.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_tabs.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

// Three names begin with b, so typing b repeatedly can step through bar, beta and bin and then
// come back to bar. red.txt is there for Ctrl+R: if that letter were taken as typed text, the
// caret would land on it.
const std::vector<std::wstring> kNames = {L"alpha.txt", L"bar.txt", L"beta.txt", L"bin.txt", L"red.txt"};

// Replaces the whole key table of the calling thread, so every key but Ctrl counts as up. The
// window belongs to the same thread and therefore sees this state while it handles a message.
void HoldCtrl(bool down) {
    BYTE keys[256]{};
    if (down) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    SetKeyboardState(keys);
}

class TypeToSelectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        for (const std::wstring& name : kNames) ASSERT_TRUE(test::WriteBytes(folder_->Child(name), "x"));
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 40, 40, 900, 640);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        SetFocus(window_);
        test::PumpWindowMessages();

        // The tabs the state came with are dropped, so the one pane on the fixture folder is the
        // only one that typing can reach.
        state_->tabs.tabs.clear();
        state_->tabs.groups.clear();
        pane_ = test::AddLayoutTab(*state_, {fs::ToExtendedPath(folder_->Path())})[0];
        state_->tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, {pane_});
        state_->tabs.active_tab = 0;
        SyncActiveTab(*state_);
        LoadTabLocation(*state_, *pane_, fs::ToExtendedPath(folder_->Path()), 0);
        // The listing finishes while messages are pumped. Typing before all five rows are there
        // would search a partial list.
        const bool listed = test::PumpMessagesUntil(
            [this] { return !pane_->loading && pane_->RowCountClamped() == static_cast<int32_t>(kNames.size()); },
            5000);
        ASSERT_TRUE(listed) << "rows " << pane_->RowCountClamped();
    }

    void TearDown() override {
        // Ctrl is released first, so that a test that ended early leaves no held key behind. The
        // window goes before the state it was created with, and COM goes last.
        HoldCtrl(false);
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    std::wstring CaretName() const {
        return pane_->caret < 0 ? std::wstring() : pane_->EntryAt(static_cast<uint64_t>(pane_->caret)).name;
    }

    std::unique_ptr<test::ComApartment> com_;
    std::unique_ptr<test::TempDir> folder_;
    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
    app::Pane* pane_ = nullptr;
};

TEST_F(TypeToSelectWindowTest, TypedLettersSelectByNameAndOtherCharactersPassOn) {
    ASSERT_EQ(GetFocus(), window_) << "the window needs the keyboard focus for typed names";
    // The steps share one pane and build on each other: the two that select nothing must leave the
    // caret on beta.txt, so that the next b reaches bin.txt.
    const struct {
        const char* what;
        wchar_t ch;
        bool ctrl;
        std::wstring caret;
        size_t selected;
    } steps[] = {
        {"b selects the first name with b", L'b', false, L"bar.txt", 1},
        {"b again moves to the next", L'b', false, L"beta.txt", 1},
        {"space selects nothing", L' ', false, L"beta.txt", 1},
        {"Ctrl+letter selects nothing", L'r', true, L"beta.txt", 1},
        {"b once more", L'b', false, L"bin.txt", 1},
        {"and it wraps", L'b', false, L"bar.txt", 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Clears any pending repaint, so that an update region found after the message was caused
        // by this step.
        ValidateRect(window_, nullptr);
        HoldCtrl(step.ctrl);
        // The message carries a plain r even for the Ctrl step, so only the key state tells it
        // apart from typing.
        const LRESULT result = SendMessageW(window_, WM_CHAR, step.ch, 1);
        HoldCtrl(false);
        EXPECT_EQ(CaretName(), step.caret);
        EXPECT_EQ(static_cast<size_t>(pane_->SelectedCount()), step.selected);
        const bool taken = step.ch != L' ' && !step.ctrl;
        if (taken) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE)) << "a selection by name repaints";
        }
    }
}

}  // namespace
}  // namespace quorl
