// The context-menu settings page of a real main window under the mouse: the window reads the user's
// "context_menu.json" when it is made and its rows take their buttons from it (a test window writes
// nothing back), a press on a preset gives the hidden own commands its mask and the file rows the
// buttons it keeps, and an own command dragged in the preview stores the order the preview showed
// for the drop.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/panes/window_ops/virtual_location.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "common/data_folder.h"
#include "tests/app/session_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/own_menu_commands.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

constexpr int kOwnMenuPageWidth = 1300;
constexpr int kOwnMenuPageHeight = 1000;

LPARAM PointAt(float x, float y) { return MAKELPARAM(static_cast<int>(x), static_cast<int>(y)); }

// The user's file as the window finds it: Copy path and the star button hidden, the row buttons in
// an order of their own, and one key no version writes.
const std::string kUsersConfig =
    "{\"version\":2,\"quorl_items\":{\"copy_path\":false,\"row_star\":false,\"later_key\":false},"
    "\"quorl_order\":{\"row_buttons\":\"row_more,row_star,row_new_tab\"}}";

std::wstring UsersConfigPath() { return app::GetUserDataDirectory() + L"\\context_menu.json"; }

class OwnMenuInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        keeper_ = std::make_unique<test::DataFileKeeper>(UsersConfigPath());
        test::WriteBytes(UsersConfigPath(), kUsersConfig);
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kOwnMenuPageWidth, kOwnMenuPageHeight);
        if (window_ == nullptr) return;
        loadedMask_ = state_->contextMenuConfig.hiddenOwnCommands;
        loadedRowOrder_ = state_->contextMenuConfig.ItemOrder(app::kOwnMenuRowButtons);
        loadedRowButtons_ = state_->renderer.nameRowButtons;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }
    static void TearDownTestSuite() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        keeper_.reset();
        com_.reset();
    }
    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        OpenSettingsPage(*state_, ui::kSettingsPageContextMenu);
        test::PumpWindowMessages();
        state_->settingsController.menu_kind = 0;
        app::ContextMenuConfig& config = state_->contextMenuConfig;
        // A test instance never writes the user's file.
        ASSERT_FALSE(config.persist);
        config.hiddenOwnCommands = 0;
        for (std::vector<uint8_t>& order : config.ownOrders) order.clear();
        WriteRowButtonsMask(*state_);
    }

    // The page as the window lays it out now, with the frame record it was laid out from.
    static ui::SettingsLayout Layout(ui::WindowViewModel& vm) {
        vm = BuildWindowViewModel(*state_, false);
        RECT client{};
        GetClientRect(window_, &client);
        const ui::MainRenderer& renderer = state_->renderer;
        ui::SettingsLayout layout;
        ui::LayoutSettingsPage(layout, vm,
                               D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)},
                               renderer.scale, renderer.titleBarHeight, renderer.statusBarHeight, renderer.SettingsPainter());
        return layout;
    }

    static void Click(const D2D1_RECT_F& rect) {
        const LPARAM at = PointAt((rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f);
        SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(window_, WM_LBUTTONUP, 0, at);
        test::PumpWindowMessages();
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::DataFileKeeper> keeper_;
    static inline uint32_t loadedMask_ = 0;
    static inline std::vector<uint8_t> loadedRowOrder_;
    static inline uint32_t loadedRowButtons_ = 0;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

TEST_F(OwnMenuInputTest, TheWindowReadsTheUsersFileAndItsRowsKeepTheButtonsItLeaves) {
    EXPECT_EQ(loadedMask_, (1u << app::kOwnCopyPath) | (1u << app::kOwnRowStar));
    EXPECT_EQ(loadedRowOrder_, (std::vector<uint8_t>{app::kOwnRowMore, app::kOwnRowStar, app::kOwnRowNewTab}));
    EXPECT_EQ(loadedRowButtons_ & 7u, app::kRowButtonsNewTabShown | app::kRowButtonsMoreShown) << "no star button";
    EXPECT_EQ(loadedRowButtons_, app::RowButtonsMask(loadedMask_, loadedRowOrder_) & 0x1FF)
        << "the order of the buttons goes with them";
    EXPECT_NE(loadedRowButtons_ >> 3, 0u) << "an order that is not the default is carried";
}

TEST_F(OwnMenuInputTest, APresetPressedHidesItsCommandsAndTheRowsFollow) {
    ui::WindowViewModel vm;
    ui::SettingsLayout layout = Layout(vm);
    ASSERT_EQ(vm.settings_page, ui::kSettingsPageContextMenu);
    ASSERT_GT(layout.menu_preset_buttons[0].right, layout.menu_preset_buttons[0].left);
    ASSERT_EQ(state_->renderer.nameRowButtons & 7u, 7u) << "every row button shows at first";

    Click(layout.menu_preset_buttons[0]);
    EXPECT_EQ(state_->contextMenuConfig.hiddenOwnCommands, 0x1DFDu) << "Everyday only";
    EXPECT_EQ(state_->renderer.nameRowButtons, 0u) << "the rows lose their buttons at once";

    // The fourth chip only marks a set adjusted by hand: a press on it changes nothing.
    layout = Layout(vm);
    Click(layout.menu_preset_buttons[3]);
    EXPECT_EQ(state_->contextMenuConfig.hiddenOwnCommands, 0x1DFDu);

    layout = Layout(vm);
    Click(layout.menu_preset_buttons[2]);
    EXPECT_EQ(state_->contextMenuConfig.hiddenOwnCommands, 0u) << "Show all";
    EXPECT_EQ(state_->renderer.nameRowButtons, 7u);

    // An entry row's switch hides its one command.
    layout = Layout(vm);
    const size_t star = static_cast<size_t>(vm.shell_entry_count) + app::kOwnRowStar;
    Click(layout.menu_kind_tabs[2]);
    EXPECT_EQ(state_->settingsController.menu_kind, 2);
    layout = Layout(vm);
    ASSERT_LT(star, layout.menu_entry_rows.size());
    Click(layout.menu_entry_rows[star]);
    EXPECT_EQ(state_->contextMenuConfig.hiddenOwnCommands, 1u << app::kOwnRowStar);
    EXPECT_EQ(state_->renderer.nameRowButtons, app::kRowButtonsNewTabShown | app::kRowButtonsMoreShown);
}

TEST_F(OwnMenuInputTest, ACommandDraggedInThePreviewStoresTheOrderShownForTheDrop) {
    ui::WindowViewModel vm;
    const ui::SettingsLayout layout = Layout(vm);
    ASSERT_GT(layout.own_menu_preview.right, layout.own_menu_preview.left) << "the window is wide enough";
    const float s = state_->renderer.scale;
    const D2D1_RECT_F area = ui::OwnMenuPreviewArea(layout.own_menu_preview, s);
    const std::vector<uint8_t> defaults = app::ReorderableMenuSlots(app::kOwnMenuItem);
    const std::vector<ui::OwnMenuPreviewRow> rows = ui::LayoutOwnMenuRows(vm, defaults, area, s);
    const auto rowOf = [&rows](uint8_t command) {
        return std::find_if(rows.begin(), rows.end(), [command](const ui::OwnMenuPreviewRow& row) {
            return row.slot.slot.fixed == 0 && row.slot.slot.command == command;
        });
    };
    const auto dragged = rowOf(app::kOwnCopyPath);
    const auto target = rowOf(app::kOwnPinNetwork);
    ASSERT_NE(dragged, rows.end());
    ASSERT_NE(target, rows.end());

    const float x = (dragged->rect.left + dragged->rect.right) / 2.0f;
    const float fromY = (dragged->rect.top + dragged->rect.bottom) / 2.0f;
    const float toY = (target->rect.top + target->rect.bottom) / 2.0f;
    SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, PointAt(x, fromY));
    EXPECT_EQ(state_->settingsController.drag_item, app::kOwnCopyPath);
    EXPECT_EQ(GetCapture(), window_) << "the drag holds the mouse";
    // A wobble of a pixel is no drag yet.
    SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, PointAt(x, fromY + 1.0f));
    EXPECT_FALSE(state_->settingsController.drag_moved);
    SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, PointAt(x, toY));
    EXPECT_TRUE(state_->settingsController.drag_moved);

    // The order the preview shows for the drop now.
    ui::WindowViewModel dragging;
    const ui::SettingsLayout during = Layout(dragging);
    ui::OwnMenuPreviewLayout shown;
    ui::LayoutOwnMenuPreview(shown, dragging, ui::OwnMenuPreviewArea(during.own_menu_preview, s), s);
    ASSERT_TRUE(shown.dragging);
    ASSERT_NE(shown.order, defaults);

    SendMessageW(window_, WM_LBUTTONUP, 0, PointAt(x, toY));
    test::PumpWindowMessages();
    EXPECT_EQ(state_->settingsController.drag_item, -1);
    EXPECT_NE(GetCapture(), window_);
    EXPECT_EQ(state_->contextMenuConfig.ItemOrder(app::kOwnMenuItem), shown.order);
    EXPECT_TRUE(state_->contextMenuConfig.ownOrders[app::kOwnMenuBackground].empty());

    // A press that never moves leaves the order as it is.
    const std::vector<uint8_t> before = state_->contextMenuConfig.ItemOrder(app::kOwnMenuItem);
    ui::WindowViewModel again;
    const ui::SettingsLayout now = Layout(again);
    const std::vector<ui::OwnMenuPreviewRow> rowsNow =
        ui::LayoutOwnMenuRows(again, before, ui::OwnMenuPreviewArea(now.own_menu_preview, s), s);
    const auto command = std::find_if(rowsNow.begin(), rowsNow.end(),
                                      [](const ui::OwnMenuPreviewRow& row) { return row.slot.slot.fixed == 0; });
    ASSERT_NE(command, rowsNow.end());
    Click(command->rect);
    EXPECT_EQ(state_->contextMenuConfig.ItemOrder(app::kOwnMenuItem), before);
    EXPECT_EQ(state_->settingsController.drag_item, -1);
}

// Declared last: after every change the tests above made, the user's file is as it was, since a
// test window never saves.
TEST_F(OwnMenuInputTest, ATestWindowNeverWritesTheUsersFile) {
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(UsersConfigPath(), bytes));
    EXPECT_EQ(bytes, kUsersConfig);
}

}  // namespace
}  // namespace quorl
