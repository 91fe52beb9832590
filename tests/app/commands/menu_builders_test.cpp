// The small entries every menu is assembled from: access keys, the Undo entry, the New menu's fixed
// entries, the split layouts and the keyboard shortcuts entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/menu_builders.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

TEST(MenuBuildersTest, AccessKeysFollowTheCommandIdAndEntriesWithoutIdTakeTheirGlyphs) {
    const struct {
        uint32_t id;
        wchar_t key;
    } cases[] = {{1, L'O'},  {2, L'T'},   {3, L'C'},   {4, L'P'},   {5, L'D'}, {6, L'M'}, {7, L'R'}, {20, L'R'},
                 {9, L'A'},  {10, L'U'},  {19, L'E'},  {175, L'E'}, {176, L'B'}, {8, 0},  {11, 0},  {5000, 0}};
    for (const auto& c : cases) EXPECT_EQ(app::MenuAccessKey(c.id), c.key) << c.id;

    EXPECT_EQ(MakeMenuItem(0, L"View", menu_glyph::kView).mnemonic, L'V');
    EXPECT_EQ(MakeMenuItem(0, L"Sort by", menu_glyph::kSort).mnemonic, L'O');
    EXPECT_EQ(MakeMenuItem(0, L"Group by", menu_glyph::kGroup).mnemonic, L'P');
    EXPECT_EQ(MakeMenuItem(0, L"Other", menu_glyph::kOpen).mnemonic, 0);
    // An id's own key wins over its glyph.
    EXPECT_EQ(MakeMenuItem(1, L"Open", menu_glyph::kView).mnemonic, L'O');
}

TEST(MenuBuildersTest, TheUndoEntryNamesTheStepOnlyWhenOneCanBeUndone) {
    test::UseTestStrings();
    const struct {
        bool available;
        std::wstring label;
        std::wstring shown;
    } cases[] = {{false, L"", L"Undo"},
                 {false, L"Undo rename", L"Undo"},
                 {true, L"", L"Undo"},
                 {true, L"Undo rename", L"Undo rename"}};
    for (const auto& c : cases) {
        const ui::FluentMenuItem undo = UndoMenuItem(c.available, c.label);
        EXPECT_EQ(undo.id, 10u);
        EXPECT_EQ(undo.label, c.shown) << c.label;
        EXPECT_EQ(undo.enabled, c.available) << c.label;
        EXPECT_EQ(undo.detail, L"Ctrl+Z");
        EXPECT_EQ(undo.mnemonic, L'U');
        EXPECT_FALSE(undo.separatorAfter);
    }
}

TEST(MenuBuildersTest, NewMenuLayoutAndShortcutEntries) {
    test::UseTestStrings();
    const std::vector<ui::FluentMenuItem> fresh = NewSubmenuEntries();
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[0].id, 11u);
    EXPECT_EQ(fresh[0].label, L"Folder");
    EXPECT_EQ(fresh[0].detail, L"Ctrl+Shift+N");
    EXPECT_EQ(fresh[1].id, 12u);
    EXPECT_EQ(fresh[1].label, L"Text document");
    EXPECT_EQ(fresh[2].id, 198u);
    EXPECT_EQ(fresh[2].label, L"Markdown document");

    for (int32_t current = -1; current < 5; ++current) {
        const std::vector<ui::FluentMenuItem> layouts = LayoutMenu(current);
        ASSERT_EQ(layouts.size(), 7u);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(layouts[i].id, 50u + static_cast<uint32_t>(i));
            EXPECT_EQ(layouts[i].layoutIcon, i + 1);
            EXPECT_EQ(layouts[i].dot, i == current) << current;
        }
        EXPECT_TRUE(layouts[4].separatorAfter);
        EXPECT_EQ(layouts[5].id, 55u);
        EXPECT_EQ(layouts[6].id, 56u);
    }
    EXPECT_EQ(LayoutMenu(0)[2].detail, L"") << "stacked panes has no shortcut";
    EXPECT_EQ(LayoutMenu(0)[3].label, L"Three panes");

    const ui::FluentMenuItem keys = KeyboardShortcutsMenuItem();
    EXPECT_EQ(keys.id, 182u);
    EXPECT_EQ(keys.detail, L"Ctrl+/");
    EXPECT_EQ(keys.icon, menu_glyph::kKeyboard);
}

}  // namespace
}  // namespace quorl
