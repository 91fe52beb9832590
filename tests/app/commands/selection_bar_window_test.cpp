// The selection bar of a shown main window: the buttons its next frame draws for the selection,
// read back from the frame, and what a click on a command button, on "More" and on the close
// button does. The popup menu's test hook stands in for the menu's window.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/selection_bar.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/hit_test/window_hit_test.h"

namespace quorl {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 700;

// Where the hit test finds one slot of the bar, in client pixels; empty when it finds none.
struct Slot {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Found() const { return right > left; }
};

class SelectionBarWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        listed_ = folder_->Child(L"listed");
        CreateDirectoryW(listed_.c_str(), nullptr);
        CreateDirectoryW((listed_ + L"\\alpha").c_str(), nullptr);
        CreateDirectoryW((listed_ + L"\\beta").c_str(), nullptr);
        test::WriteBytes(listed_ + L"\\notes.txt", "x");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 0, 0, kWidth, kHeight);
        if (window_ == nullptr) return;
        state_->settings.save_blocked = true;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        SetCursorPos(0, kHeight + 100);
        menus_ = 0;
        menu_point_ = POINT{};
        menu_ids_.clear();
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT point, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++menus_;
                menu_point_ = point;
                for (const ui::FluentMenuItem& entry : entries) menu_ids_.push_back(entry.id);
                return 0;
            });
        app::Pane* pane = state_->activePane;
        ASSERT_NE(pane, nullptr);
        if (pane->path != listed_) {
            NavigateTo(*state_, listed_);
            ASSERT_TRUE(test::PumpMessagesUntil(
                [pane] { return !pane->loading && pane->listing && pane->listing_path == pane->path; }, 10000));
        }
        ASSERT_EQ(pane->RowCountClamped(), 3);
    }

    void TearDown() override { ui::SetFluentMenuPopupHookForTesting({}); }

    static app::Pane& Pane() { return *state_->activePane; }

    static void Select(std::initializer_list<const wchar_t*> names) {
        Pane().ClearSelection();
        for (const wchar_t* name : names) Pane().ToggleSelected(test::RowNamed(Pane(), name));
    }

    test::Pixels Frame() { return test::DrawnFrame(*state_, folder_->Child(L"frame.png")); }

    // The eight slots of the bar (six commands, More, close) as the hit test finds them after a
    // frame: a coarse pass over the toolbar band finds the bar, a pass over every pixel around it
    // the slots.
    std::array<Slot, 8> Slots() {
        Frame();
        // One model for the whole search: the hit test of a single point builds it afresh, which
        // for tens of thousands of points costs minutes under load.
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        RECT client{};
        GetClientRect(window_, &client);
        const D2D1_RECT_F area{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
        auto on_bar = [&vm, &area](int x, int y) {
            const ui::HitResult hit =
                ui::HitTestWindow(state_->renderer, vm, area, static_cast<float>(x), static_cast<float>(y));
            return hit.element == ui::ElementId::SelectionCommand ? hit.index : -2;
        };
        int left = kWidth, top = kHeight, right = 0, bottom = 0;
        for (int y = 0; y < 160; y += 4) {
            for (int x = 0; x < kWidth; x += 4) {
                if (on_bar(x, y) == -2) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        std::array<Slot, 8> slots{};
        for (int y = std::max(top - 4, 0); y <= bottom + 4; ++y) {
            for (int x = std::max(left - 4, 0); x <= std::min(right + 4, kWidth - 1); ++x) {
                const int index = on_bar(x, y);
                if (index < 0 || index > 7) continue;
                Slot& slot = slots[static_cast<size_t>(index)];
                if (!slot.Found()) {
                    slot = Slot{x, y, x + 1, y + 1};
                } else {
                    slot.left = std::min(slot.left, x);
                    slot.right = std::max(slot.right, x + 1);
                    slot.bottom = std::max(slot.bottom, y + 1);
                }
            }
        }
        // The window's own hit test finds each slot at its centre, as a click there would.
        for (size_t k = 0; k < slots.size(); ++k) {
            if (!slots[k].Found()) continue;
            const ui::HitResult hit = HitTestClientPoint(*state_, (slots[k].left + slots[k].right) / 2,
                                                         (slots[k].top + slots[k].bottom) / 2);
            EXPECT_EQ(hit.element, ui::ElementId::SelectionCommand) << "slot " << k;
            EXPECT_EQ(hit.index, static_cast<int32_t>(k)) << "slot " << k;
        }
        return slots;
    }

    static void Click(const Slot& slot) {
        const LPARAM at = MAKELPARAM((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2);
        SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(window_, WM_LBUTTONUP, 0, at);
        test::PumpWindowMessages();
    }

    // Pixels of the slot that stand out from the slot's own ground: the glyph drawn on the button.
    static int InkPixels(const test::Pixels& frame, const Slot& slot) {
        const uint32_t ground = frame.At(slot.left + 1, slot.top + 1);
        int ink = 0;
        for (int y = slot.top + 2; y < slot.bottom - 2; ++y) {
            for (int x = slot.left + 2; x < slot.right - 2; ++x) {
                if (!test::NearRgb(frame.At(x, y), test::Rgb(ground), 48)) ++ink;
            }
        }
        return ink;
    }

    static std::wstring ClipboardText() {
        std::wstring text;
        if (!OpenClipboard(window_)) return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = chars;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::wstring listed_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;

    int menus_ = 0;
    POINT menu_point_{};
    std::vector<uint32_t> menu_ids_;
};

TEST_F(SelectionBarWindowTest, TheFrameDrawsOneButtonPerCommandOfTheSelection) {
    Select({L"alpha", L"beta"});
    // New folder with selection, Ungroup folder, Compare side by side, Tags..., Copy path and Open
    // in new tab.
    ASSERT_EQ(BuildSelectionCommands(*state_).size(), 6u);
    const std::array<Slot, 8> two = Slots();
    const test::Pixels frame = Frame();
    ASSERT_FALSE(frame.Empty());
    for (size_t k = 0; k < 6; ++k) {
        ASSERT_TRUE(two[k].Found()) << "command " << k;
        EXPECT_GE(InkPixels(frame, two[k]), 12) << "a glyph on command " << k;
    }
    ASSERT_TRUE(two[6].Found());
    ASSERT_TRUE(two[7].Found());
    EXPECT_GE(InkPixels(frame, two[6]), 6) << "the More glyph";
    EXPECT_LE(two[5].right, two[6].left) << "More follows the commands";

    // One file selected: Tags..., Copy path, Properties, Open terminal here and Pin as workspace
    // (of the folder it lies in), and More moves up to them.
    Select({L"notes.txt"});
    ASSERT_EQ(BuildSelectionCommands(*state_).size(), 5u);
    const std::array<Slot, 8> one = Slots();
    const test::Pixels single = Frame();
    for (size_t k = 0; k < 5; ++k) {
        ASSERT_TRUE(one[k].Found()) << "command " << k;
        EXPECT_GE(InkPixels(single, one[k]), 12) << "a glyph on command " << k;
    }
    EXPECT_FALSE(one[5].Found()) << "no command 5";
    ASSERT_TRUE(one[6].Found());
    EXPECT_LT(one[6].left, two[6].left);

    Pane().ClearSelection();
    const std::array<Slot, 8> none = Slots();
    for (const Slot& slot : none) EXPECT_FALSE(slot.Found());
}

TEST_F(SelectionBarWindowTest, MoreOpensTheItemMenuAtItsLeftBottomCorner) {
    Select({L"notes.txt"});
    const std::array<Slot, 8> slots = Slots();
    ASSERT_TRUE(slots[6].Found());
    Click(slots[6]);
    ASSERT_EQ(menus_, 1);
    EXPECT_NE(std::find(menu_ids_.begin(), menu_ids_.end(), 9u), menu_ids_.end()) << "the item menu's Copy path";
    EXPECT_NE(std::find(menu_ids_.begin(), menu_ids_.end(), 1u), menu_ids_.end()) << "the item menu's Open";
    POINT corner{slots[6].left, slots[6].bottom};
    ClientToScreen(window_, &corner);
    EXPECT_NEAR(menu_point_.x, corner.x, 1);
    EXPECT_NEAR(menu_point_.y, corner.y, 1);
    EXPECT_EQ(Pane().SelectedCount(), 1) << "the selection stays";
}

TEST_F(SelectionBarWindowTest, ACommandButtonRunsItsCommand) {
    Select({L"alpha", L"beta"});
    const std::vector<SelectionBarButton> buttons = BuildSelectionCommands(*state_);
    ASSERT_EQ(buttons.size(), 6u);
    ASSERT_EQ(buttons[4].command_id, 9);
    const std::array<Slot, 8> slots = Slots();
    ASSERT_TRUE(slots[4].Found());
    Click(slots[4]);
    EXPECT_EQ(ClipboardText(), StripLongPathPrefix(listed_ + L"\\alpha") + L"\r\n" +
                                   StripLongPathPrefix(listed_ + L"\\beta"));
    EXPECT_EQ(menus_, 0);
}

TEST_F(SelectionBarWindowTest, TheCloseButtonClearsTheSelection) {
    Select({L"alpha", L"notes.txt"});
    const std::array<Slot, 8> slots = Slots();
    ASSERT_TRUE(slots[7].Found());
    Click(slots[7]);
    EXPECT_EQ(Pane().SelectedCount(), 0);
    EXPECT_EQ(state_->pointer.row.deferredRow, -1);
    EXPECT_EQ(menus_, 0);
    const std::array<Slot, 8> after = Slots();
    EXPECT_FALSE(after[7].Found()) << "the bar goes with the selection";
}

}  // namespace
}  // namespace quorl
