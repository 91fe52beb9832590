// The switches of the settings pages through the settings area's hit test, with the frame record's
// switches filled as the builder fills them: the context-menu page's switches answer with their
// ids, every other page's switch, whose work is not built, is marked so in the frame record and its
// row answers nothing. The frame record decides: flipping a switch's mark flips its answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/view_model/hit_test/settings_hit_fixture.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/own_menu_commands.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using namespace test_settings_hit;

struct SwitchCase {
    std::string name;
    D2D1_RECT_F rect;
    int32_t id;
    bool built;
};

class SettingsSwitchHitTest : public SettingsHitFixture {
protected:
    // The frame record of page `page` with its switches marked as the builder marks them.
    static WindowViewModel PageModel(int page) {
        WindowViewModel vm = SettingsModel(page);
        FillSettingsSwitches(vm);
        return vm;
    }

    void ExpectSwitches(const WindowViewModel& vm, const std::vector<SwitchCase>& cases) {
        for (const SwitchCase& c : cases) {
            ASSERT_LT(c.rect.left, c.rect.right) << c.name << " is laid out";
            EXPECT_EQ(vm.SettingsSwitchBuilt(c.id), c.built) << c.name << " is marked in the frame record";
            const HitResult hit = Hit(vm, MidX(c.rect), MidY(c.rect));
            if (c.built) {
                EXPECT_EQ(hit.element, ElementId::SettingsToggle) << c.name;
                EXPECT_EQ(hit.index, c.id) << c.name;
            } else {
                EXPECT_EQ(hit.element, ElementId::PaneBackground) << c.name << " takes no press";
            }

            WindowViewModel flipped = vm;
            flipped.settings_switches_built.flip(static_cast<size_t>(std::min(c.id, kSettingsEntrySwitchFirst)));
            const HitResult other = Hit(flipped, MidX(c.rect), MidY(c.rect));
            if (c.built) {
                EXPECT_EQ(other.element, ElementId::PaneBackground) << c.name << " unmarked";
            } else {
                EXPECT_EQ(other.element, ElementId::SettingsToggle) << c.name << " marked";
                EXPECT_EQ(other.index, c.id) << c.name << " marked";
            }
        }
    }
};

TEST_F(SettingsSwitchHitTest, TheGeneralPagesSwitchesAreMarkedUnbuiltAndTakeNoPress) {
    WindowViewModel vm = PageModel(kSettingsPageGeneral);
    vm.tips_seen_any = true;
    const SettingsLayout l = LayoutWhole(vm);
    std::vector<SwitchCase> cases = {
        {"performance", l.performance_row, 4, false},
        {"acrylic menus", l.acrylic_menus_row, 36, false},
        {"reset tips", l.reset_tips_button, 25, false},
        {"tag from the File Explorer menu", l.shell_tag_menu_row, 21, false},
        {"change tracking", l.change_tracking_row, 8, false},
        {"launch at sign-in", l.launch_at_sign_in_row, 1, false},
        {"keep running", l.keep_running_row, 2, false},
        {"close with the last tab", l.close_with_last_tab_row, 26, false},
        {"double-click a tab", l.double_click_tab_row, 35, false},
        {"confirm deleting", l.confirm_delete_row, 32, false},
        {"start in the tray", l.start_in_tray_row, 27, false},
    };
    static constexpr int32_t kFileList[] = {17, 18, 19, 22, 33, 34};
    for (size_t i = 0; i < std::size(kFileList); ++i) {
        cases.push_back({"file list switch " + std::to_string(i), l.file_list_switch_rows[i], kFileList[i], false});
    }
    // Show hidden files, protected files, pinned tab names, tabs in the sidebar, interaction tips.
    static constexpr int32_t kMoreOptions[] = {5, 16, 6, 23, 24};
    for (size_t i = 0; i < std::size(kMoreOptions); ++i) {
        cases.push_back({"more options switch " + std::to_string(i), l.more_options_switch_rows[i], kMoreOptions[i],
                         false});
    }
    ExpectSwitches(vm, cases);
}

TEST_F(SettingsSwitchHitTest, TheIndexAndAboutPagesSwitchesAreMarkedUnbuiltAndTakeNoPress) {
    const WindowViewModel index = PageModel(kSettingsPageIndex);
    const SettingsLayout i = LayoutWhole(index);
    ExpectSwitches(index, {{"global search", i.global_search_row, 15, false}, {"pinyin", i.pinyin_row, 9, false}});

    WindowViewModel about = PageModel(kSettingsPageAbout);
    // The automatic check is offered with an update service.
    about.update_service_configured = true;
    const SettingsLayout a = LayoutWhole(about);
    ExpectSwitches(about, {{"performance", a.about_performance_row, 4, false},
                           {"check automatically", a.auto_check_row, 31, false}});
}

TEST_F(SettingsSwitchHitTest, TheContextMenuPagesSwitchesAreBuiltAndAnswerWithTheirIds) {
    WindowViewModel vm = PageModel(kSettingsPageContextMenu);
    vm.context_menu_entries.resize(30);
    vm.shell_entry_count = 4;
    // An order of its own, so that "Restore order" is offered.
    vm.own_order_item = app::ReorderableMenuSlots(app::kOwnMenuItem);
    std::reverse(vm.own_order_item.begin(), vm.own_order_item.end());
    const SettingsLayout l = LayoutWhole(vm);
    std::vector<SwitchCase> cases = {
        {"restore defaults", l.restore_defaults_button, 67, true},
        {"restore order", l.restore_order_button, 68, true},
    };
    for (int32_t k = 0; k < 3; ++k) {
        const size_t i = static_cast<size_t>(k);
        cases.push_back({"preset " + std::to_string(k), l.menu_preset_buttons[i], 60 + k, true});
        cases.push_back({"menu kind " + std::to_string(k), l.menu_kind_tabs[i], 64 + k, true});
    }
    size_t rows = 0;
    for (size_t i = 0; i < l.menu_entry_rows.size(); ++i) {
        if (l.menu_entry_rows[i].left >= l.menu_entry_rows[i].right) continue;
        cases.push_back({"entry row " + std::to_string(i), l.menu_entry_rows[i],
                         kSettingsEntrySwitchFirst + static_cast<int32_t>(i), true});
        ++rows;
    }
    ASSERT_GT(rows, 0u);
    ExpectSwitches(vm, cases);
}

}  // namespace
}  // namespace quorl::ui
