// The column header menu's entries for a column mask, and what each of its commands does to the
// mask.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/column_header_menu.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// The bit number of a column is also its command id less 33000: date created is bit 5 and command
// 33005, size is bit 4 and command 33004. The tests use the ids as plain numbers, so a change to
// the bit order shows up here.
constexpr uint32_t kModified = 1u << 2, kType = 1u << 3, kSize = 1u << 4, kCreated = 1u << 5, kAccessed = 1u << 6;

std::vector<uint32_t> MenuIds(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& item : items) ids.push_back(item.id);
    return ids;
}

// Returns a reference into the given vector, so it is valid only as long as that vector. Reading a
// field in the same expression works with a temporary one, as it lives until the expression ends.
const ui::FluentMenuItem& Item(const std::vector<ui::FluentMenuItem>& items, uint32_t id) {
    for (const ui::FluentMenuItem& item : items) {
        if (item.id == id) return item;
    }
    // Static, so that the reference returned for a missing id stays valid and the caller can go on
    // after the recorded failure.
    static const ui::FluentMenuItem none;
    ADD_FAILURE() << "no entry " << id;
    return none;
}

TEST(ColumnHeaderMenuTest, NameIsAlwaysShownTheColumnsFollowInMenuOrderAndResetGoesLast) {
    test::UseTestStrings();
    // All bits set in the second mask means every column has room, and false means the pane is not
    // showing a search.
    const std::vector<ui::FluentMenuItem> items = ColumnHeaderMenuItems(kDefaultColumns, 0xFFFFFFFFu, false);
    // The three dates stand together, so the menu order differs from the order of the ids and
    // bits: 33005 and 33006 come before 33003.
    EXPECT_EQ(MenuIds(items), (std::vector<uint32_t>{33000, 33002, 33005, 33006, 33003, 33004, 33100}));
    EXPECT_EQ(Item(items, 33000).label, L"Name");
    EXPECT_TRUE(Item(items, 33000).isChecked);
    EXPECT_FALSE(Item(items, 33000).enabled) << "Name cannot be hidden";
    const struct {
        uint32_t id;
        const wchar_t* label;
        bool checked;
    } columns[] = {{33002, L"Date modified", true}, {33005, L"Date created", false}, {33006, L"Date accessed", false},
                   {33003, L"Type", true}, {33004, L"Size", true}};
    for (const auto& c : columns) {
        const ui::FluentMenuItem& item = Item(items, c.id);
        EXPECT_EQ(item.label, c.label) << c.id;
        EXPECT_EQ(item.isChecked, c.checked) << c.id;
        // An icon is present exactly when the entry is checked, so a hidden column must have none.
        EXPECT_EQ(item.icon.empty(), !c.checked) << "the check mark goes with the check, " << c.id;
        EXPECT_TRUE(item.enabled) << c.id;
        EXPECT_TRUE(item.detail.empty()) << "every column fits, " << c.id;
    }
    EXPECT_TRUE(Item(items, 33004).separatorAfter) << "Reset columns stands apart";
    EXPECT_EQ(Item(items, 33100).label, L"Reset columns");
}

TEST(ColumnHeaderMenuTest, ResetIsOfferedOnlyWhenTheColumnsAreNotTheDefaultOnes) {
    test::UseTestStrings();
    // Only the column bits count in the comparison with the defaults. The second row adds bits 0,
    // 1 and 8, which belong to no optional column, and reset stays disabled.
    const struct {
        const char* name;
        uint32_t mask;
        bool enabled;
    } rows[] = {
        {"the default columns", kDefaultColumns, false},
        {"the default columns with bits outside the columns", kDefaultColumns | 0x3u | 0x100u, false},
        {"date created added", kDefaultColumns | kCreated, true},
        {"size hidden", kModified | kType, true},
        {"only Name", 0, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Item(ColumnHeaderMenuItems(row.mask, 0xFFFFFFFFu, false), 33100).enabled, row.enabled) << row.name;
    }
}

TEST(ColumnHeaderMenuTest, AShownColumnWithoutRoomSaysWhy) {
    test::UseTestStrings();
    const uint32_t mask = kDefaultColumns | kCreated | kAccessed;
    // All five optional columns are shown but only date modified and type have room, which leaves
    // size, date created and date accessed to explain themselves.
    const uint32_t fits = kModified | kType;
    for (const bool search : {false, true}) {
        const std::vector<ui::FluentMenuItem> items = ColumnHeaderMenuItems(mask, fits, search);
        EXPECT_TRUE(Item(items, 33002).detail.empty()) << search;
        EXPECT_TRUE(Item(items, 33003).detail.empty()) << search;
        EXPECT_EQ(Item(items, 33004).detail, L"No room") << "size never says it is not in search";
        EXPECT_EQ(Item(items, 33004).tooltip,
                  L"The pane is too narrow. Widen the window or collapse the sidebar to show it.");
        for (const uint32_t date : {33005u, 33006u}) {
            const ui::FluentMenuItem& item = Item(items, date);
            // In a search these two dates are absent for another reason than width, so that reason
            // replaces the one about room even though they do not fit either.
            EXPECT_EQ(item.detail, search ? L"Not in search" : L"No room") << date << " " << search;
            // The tooltip advises widening the window, which would not bring the dates back in a
            // search, so it is expected only outside one.
            EXPECT_EQ(item.tooltip.empty(), search) << date << " " << search;
            // The entry stays usable without room, so the column can still be switched off.
            EXPECT_TRUE(item.enabled) << date;
        }
    }
    // A hidden column says nothing, whatever room there is.
    EXPECT_TRUE(Item(ColumnHeaderMenuItems(kModified, 0, false), 33004).detail.empty());
}

TEST(ColumnHeaderMenuTest, EachCommandTogglesItsColumnAndResetShowsTheDefaultOnes) {
    // A column command flips one bit: hiding size turns 0x10 into 0. Reset replaces only the
    // column bits, so 0x43 loses the 0x40 of date accessed, gains the defaults and keeps the low
    // 0x3.
    const struct {
        const char* name;
        uint32_t mask;
        uint32_t id;
        uint32_t expected;
    } rows[] = {
        {"date created on", kDefaultColumns, 33005, kDefaultColumns | kCreated},
        {"date created off", kDefaultColumns | kCreated, 33005, kDefaultColumns},
        {"the last optional column hidden leaves only Name", kSize, 33004, 0},
        {"Name itself", kDefaultColumns, 33000, kDefaultColumns},
        {"reset keeps the bits outside the columns", 0x3u | kAccessed, 33100, 0x3u | kDefaultColumns},
        {"nothing chosen", kType, 0, kType},
        {"another menu's id", kType, 33001, kType},
        {"beyond the columns", kType, 33007, kType},
    };
    for (const auto& row : rows) {
        // Ids that name no optional column, namely 0, 33000, 33001 and 33007, must return the mask
        // unchanged; 33001 and 33007 lie just outside the range 33002 to 33006.
        EXPECT_EQ(ApplyColumnHeaderChoice(row.mask, row.id), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace quorl
