// The context-menu configuration's queries as the settings page reads them: the section switches,
// whether a shell entry shows, the handlers switched off as slow, the hidden keys, the own-command
// orders, and the table of own commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_menus/context_menu_config.h"
#include "ui/view_model/own_menu_commands.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::app::ContextMenuConfig;
using quorl::app::ContextMenuSeenItem;

// Types 2, 3, 4 and 6 share section 3. Types 8 and 99 have no section of their own and fall back
// to 0, the one ruled by the software switch.
TEST(ContextMenuConfigTest, ItemTypesMapToTheirSections) {
    const struct {
        uint32_t type;
        int32_t section;
    } rows[] = {{0, 0}, {1, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 1}, {6, 3}, {7, 4}, {8, 0}, {99, 0}};
    for (const auto& row : rows) EXPECT_EQ(quorl::app::ShellItemCategory(row.type), row.section) << "type " << row.type;
}

TEST(ContextMenuConfigTest, TheExtrasSectionIsOnWhileAnyOfItsSwitchesIs) {
    // The first checks pin the defaults: sections 0, 1 and 4 start on, while 2 and 3 start off.
    ContextMenuConfig config;
    EXPECT_TRUE(config.CategoryShown(0));
    EXPECT_TRUE(config.CategoryShown(1));
    EXPECT_FALSE(config.CategoryShown(2));
    EXPECT_FALSE(config.CategoryShown(3));
    EXPECT_TRUE(config.CategoryShown(4));
    EXPECT_TRUE(config.CategoryShown(17)) << "an unknown section reads the software switch";
    config.categories.rotate = true;
    EXPECT_TRUE(config.CategoryShown(3));
    // Rotate goes off again so that systemExtra alone has to keep section 3 on.
    config.categories.rotate = false;
    config.categories.systemExtra = true;
    EXPECT_TRUE(config.CategoryShown(3));
    config.categories.software = false;
    // Like 17 above, -1 is no section and follows the software switch, which has just been turned
    // off.
    EXPECT_FALSE(config.CategoryShown(-1));
}

// Three sources decide, strongest first: a skipped handler hides the entry, then the key's own
// value in items counts, and only without one does the switch for the type apply.
TEST(ContextMenuConfigTest, AnEntryShowsByItsKeyThenItsTypeAndNeverWhenSlowDisabled) {
    ContextMenuConfig config;
    const ContextMenuSeenItem share{L"v:share", L"Share", quorl::app::kShellItemShare, false, false};
    // The last value marks an entry from COM. Both open-with entries have the same type and text,
    // so that mark is what sends this one to a different switch than the next.
    const ContextMenuSeenItem open_com{L"h:{open}", L"Open with", quorl::app::kShellItemOpenWith, false, true};
    const ContextMenuSeenItem open_verb{L"v:openwith", L"Open with", quorl::app::kShellItemOpenWith, false, false};
    const ContextMenuSeenItem other{L"h:{tool}", L"Tool", quorl::app::kShellItemSoftware, false, false};
    EXPECT_FALSE(config.ItemEnabled(share)) << "share is off by default";
    EXPECT_FALSE(config.ItemEnabled(open_com)) << "COM open-with entries have their own switch";
    EXPECT_TRUE(config.ItemEnabled(open_verb));
    EXPECT_TRUE(config.ItemEnabled(other));

    config.items[L"v:share"] = true;
    EXPECT_TRUE(config.ItemEnabled(share)) << "the key's own entry wins over the switch";
    config.items[L"h:{tool}"] = false;
    EXPECT_FALSE(config.ItemEnabled(other));
    // The key is set back to shown first, so only the skipped handler can explain why the entry is
    // hidden below.
    config.items[L"h:{tool}"] = true;
    config.handlers[L"h:{tool}"].skipped = true;
    EXPECT_FALSE(config.ItemEnabled(other)) << "a handler switched off as slow stays hidden";
    EXPECT_TRUE(config.ItemSlowDisabled(L"h:{tool}"));
    EXPECT_FALSE(config.ItemSlowDisabled(L"h:{none}"));
    config.handlers[L"h:{late}"].delayed = true;
    EXPECT_FALSE(config.ItemSlowDisabled(L"h:{late}")) << "asked late is not switched off";
}

TEST(ContextMenuConfigTest, HiddenKeysAreSortedAndUnique) {
    ContextMenuConfig config;
    // Hidden keys come from three places: seen entries whose switch is off (v:share), items set to
    // false (v:zip, never seen) and skipped handlers (h:{a}, never seen either). The entry h:{b}
    // is both seen and skipped but must be listed once.
    config.seen = {{L"v:share", L"Share", quorl::app::kShellItemShare, false, false},
                   {L"v:edit", L"Edit", quorl::app::kShellItemSoftware, false, false},
                   {L"h:{b}", L"B", quorl::app::kShellItemSoftware, false, false}};
    config.items[L"v:zip"] = false;
    // An explicit true keeps v:edit out of the list, and being only delayed keeps h:{c} out.
    config.items[L"v:edit"] = true;
    config.handlers[L"h:{b}"].skipped = true;
    config.handlers[L"h:{a}"].skipped = true;
    config.handlers[L"h:{c}"].delayed = true;
    EXPECT_EQ(config.HiddenKeys(), (std::vector<std::wstring>{L"h:{a}", L"h:{b}", L"v:share", L"v:zip"}));
}

TEST(ContextMenuConfigTest, SavedOrdersAreCompletedWithTheMissingDefaults) {
    ContextMenuConfig config;
    EXPECT_EQ(config.ItemOrder(0), (std::vector<uint8_t>{7, 0, 1, 2, 20, 3, 4, 5, 6, 9}));
    EXPECT_EQ(config.ItemOrder(2), (std::vector<uint8_t>{10, 11, 12}));
    // Kind 3 has no commands of its own, so its order is empty.
    EXPECT_TRUE(config.ItemOrder(3).empty());
    // Two commands moved to the front; the others come back after their nearest predecessor.
    config.ownOrders[0] = {9, 2};
    // Traced from 9, 2: command 7 has no predecessor and goes to the front, 0 follows 7 and 1
    // follows 0. Then 20 goes after 2, and 3, 4, 5 and 6 follow in turn. The saved pair stays in
    // its order.
    EXPECT_EQ(config.ItemOrder(0), (std::vector<uint8_t>{7, 0, 1, 9, 2, 20, 3, 4, 5, 6}));
    // Commands of another kind and repeats are dropped.
    config.ownOrders[2] = {12, 12, 0, 10};
    // Command 0 is no row button and the second 12 is a repeat, which leaves 12, 10. The missing
    // 11 then goes after 10, its predecessor in the default.
    EXPECT_EQ(config.ItemOrder(2), (std::vector<uint8_t>{12, 10, 11}));
    const std::vector<uint8_t> background = config.ItemOrder(1);
    EXPECT_EQ(background.size(), 16u);
}

// A stored order is either empty, meaning the default, or complete. For example, 20 alone is
// completed with 7, 0, 1, 2 before it and 3 to 9 after it, which is the default again, so nothing
// is stored.
TEST(ContextMenuConfigTest, ADefaultOrderIsStoredEmpty) {
    const std::vector<uint8_t> none;
    const struct {
        const char* name;
        uint32_t kind;
        std::vector<uint8_t> order;
        std::vector<uint8_t> stored;
    } cases[] = {
        {"the item menu's default order", 0, {7, 0, 1, 2, 20, 3, 4, 5, 6, 9}, none},
        {"an order that completes to the default", 0, {20}, none},
        {"nothing", 1, {}, none},
        {"undo then open in new tab", 0, {9, 0}, {7, 9, 0, 1, 2, 20, 3, 4, 5, 6}},
        {"row buttons star, more, new tab", 2, {11, 12, 10}, {11, 12, 10}},
        {"row buttons with strangers and repeats", 2, {0, 12, 12, 10}, {12, 10, 11}},
        {"more alone completes to the default", 2, {12}, none},
    };
    for (const auto& c : cases) {
        ContextMenuConfig config;
        // Starts from a leftover order, so the cases that expect an empty one prove that
        // SetItemOrder clears it.
        config.ownOrders[c.kind] = {9};
        config.SetItemOrder(c.kind, c.order);
        EXPECT_EQ(config.ownOrders[c.kind], c.stored) << c.name;
        // Whatever form was stored, reading it must give the same order as normalizing the input
        // directly.
        EXPECT_EQ(config.ItemOrder(c.kind), quorl::app::NormalizeMenuOrder(c.kind, c.order)) << c.name;
    }
    // Kinds without a layout of their own keep no order.
    ContextMenuConfig config;
    config.SetItemOrder(3, {9, 0});
    for (const std::vector<uint8_t>& order : config.ownOrders) EXPECT_TRUE(order.empty());
}

TEST(OwnMenuCommandsTest, TheTableGivesKeysAndLabels) {
    // The expected labels are those of the test strings, so these are set up before a label is
    // read.
    quorl::test::UseTestStrings();
    const struct {
        uint32_t command;
        const wchar_t* key;
        const wchar_t* label;
    } rows[] = {{0, L"open_new_tab", L"Open in new tab"},
                {2, L"terminal", L"Open terminal here"},
                {6, L"tags", L"Tags (swatches and Tags...)"},
                {12, L"row_more", L"Row button: More actions"},
                {21, L"folder_properties", L"Properties (current folder)"}};
    for (const auto& row : rows) {
        EXPECT_EQ(quorl::app::OwnMenuItemKey(row.command), row.key) << row.command;
        EXPECT_EQ(quorl::app::OwnMenuItemLabel(row.command), row.label) << row.command;
    }
    // Command 21 is the highest in the rows above. For 22 both lookups answer with empty text.
    EXPECT_TRUE(quorl::app::OwnMenuItemKey(22).empty());
    EXPECT_TRUE(quorl::app::OwnMenuItemLabel(22).empty());
}

}  // namespace
