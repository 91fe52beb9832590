// The tab and group menus on plain tab strips: the entries each menu offers, what every choice
// does to the strip and the groups, which tabs are announced as closing, and what the search box of
// the rename and group menus keeps. The popup menu's test hook stands in for its window: it records
// what would be shown, may type into the search box through the menu's item source, and answers
// with a command id.

#include "app/panes/window_ops/tab_controller.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/tab_strip_words.h"
#include "ui/popups/fluent_menu.h"

namespace quorl::app {
namespace {

using test::ActiveTitle;
using test::StripOf;
using test::WordsOf;
using C = TabMenuCommand;

// What one popup would have shown.
struct Shown {
    // The entries are copied, so they can be examined after the popup has returned and the
    // controller has dropped its own list.
    std::vector<ui::FluentMenuItem> entries;
    std::wstring cue;
    std::wstring initial;
    float width = 0;
};

// The test's side of one popup: texts typed into the search box, one after the other, then a choice.
struct Answer {
    // Zero stands for a menu that was dismissed without a choice.
    uint32_t id = 0;
    std::vector<std::wstring> typed;
};

// Searches depth first, an entry before its submenu, and returns null when the id is nowhere. The
// pointer leads into the given list and is valid only while that list stays unchanged. Entries
// that choose nothing carry id 0, so 0 is no useful id to ask for.
const ui::FluentMenuItem* FindId(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (const ui::FluentMenuItem& entry : entries) {
        if (entry.id == id) return &entry;
        if (const ui::FluentMenuItem* inner = FindId(entry.submenu, id)) return inner;
    }
    return nullptr;
}

// Looks at the top level only, unlike the search by id, and gives the first entry with the label.
const ui::FluentMenuItem* FindLabel(const std::vector<ui::FluentMenuItem>& entries, const std::wstring& label) {
    for (const ui::FluentMenuItem& entry : entries) {
        if (entry.label == label) return &entry;
    }
    return nullptr;
}

// The ids of the top-level entries in order; an entry without an id shows as its label.
std::vector<std::wstring> Outline(const std::vector<ui::FluentMenuItem>& entries) {
    std::vector<std::wstring> outline;
    for (const ui::FluentMenuItem& entry : entries) {
        // An entry 106 with a line under it reads "106 |". A colour row has neither id nor label,
        // so with a separator it reads " |".
        std::wstring line = entry.id != 0 ? std::to_wstring(entry.id) : entry.label;
        if (entry.separatorAfter) line += L" |";
        outline.push_back(line);
    }
    return outline;
}

// The checked colour buttons of a colour row, as palette indices.
std::vector<int32_t> CheckedColours(const ui::FluentMenuItem& row) {
    std::vector<int32_t> checked;
    for (const ui::FluentMenuButton& button : row.buttons) {
        // A button's id is its palette index counted from kFirstColor, so kFirstColor + 3 gives 3.
        if (button.selected) checked.push_back(button.id - static_cast<int32_t>(C::kFirstColor));
    }
    return checked;
}

// A test queues its answers, opens a menu through the controller, and then reads the strip and the
// records. The popup hook and the controller's callbacks write those records, so the order of the
// bracket around a change can be checked as well as its result.
class TabControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        // The hook is shared by all popups and holds this fixture's address, so TearDown has to
        // remove it before the fixture goes.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu& menu, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                // Cue, text and width are read while the popup is open because the controller puts
                // the menu's own values back afterwards.
                shown_.push_back({entries, menu.placeholder, menu.query, menu.widthDip});
                // A popup for which no answer was queued counts as dismissed, so tests that only
                // look at the entries need no reply.
                if (answers_.empty()) return 0;
                Answer answer = answers_.front();
                answers_.pop_front();
                for (const std::wstring& text : answer.typed) {
                    // Each text goes through the item source, which is how the controller hears of
                    // typing. Only the list returned for the last text is kept.
                    if (menu.itemProvider) latest_items_ = menu.itemProvider(text);
                }
                return answer.id;
            });
        controller_.repaint = [this] { ++repaints_; };
        controller_.before_change = [this] { events_.push_back("before"); };
        controller_.after_change = [this] { events_.push_back("after"); };
        controller_.tabs_closing = [this](std::vector<uint64_t> indices) {
            events_.push_back("closing");
            announced_.push_back(std::move(indices));
        };
        controller_.load_pane = [this](Pane& pane) { loaded_.push_back(pane.path); };
        // The flag is read at the time of the call, so a test can change it after the setup.
        controller_.last_tab_closes_window = [this] { return close_with_last_tab_; };
        controller_.close_window = [this] { ++window_closes_; };
    }
    void TearDown() override { ui::SetFluentMenuPopupHookForTesting({}); }

    // Answers are used up in the order of the calls, one for each popup. A command that opens a
    // second popup takes two.
    void Reply(uint32_t id, std::vector<std::wstring> typed = {}) { answers_.push_back({id, std::move(typed)}); }

    static std::wstring Text(int32_t id) { return ui::LocalizedString(id); }

    TabController controller_;
    ui::FluentMenu menu_;
    std::deque<Answer> answers_;
    std::vector<Shown> shown_;
    std::vector<ui::FluentMenuItem> latest_items_;
    std::vector<std::vector<uint64_t>> announced_;
    std::vector<std::string> events_;
    std::vector<std::wstring> loaded_;
    int repaints_ = 0;
    int window_closes_ = 0;
    bool close_with_last_tab_ = false;
};

TEST_F(TabControllerTest, TheTabMenuOffersWhatTheTabAllows) {
    struct Row {
        const char* name;
        std::string strip;
        int32_t index;
        bool with_groups;
        std::vector<std::wstring> expected;
        std::wstring pin_text;
    };
    const std::wstring color = Text(TabMenuText::kTabColor);
    const std::wstring add_to_group = Text(TabMenuText::kAddToGroup);
    // The entries between pinning and closing depend on the tab: 108 alone without groups, 108 and
    // the group submenu beside groups, 109 for a tab that is in a group, and neither for a pinned
    // tab. The separator moves to whichever of them comes last.
    const Row rows[] = {
        {"an ungrouped tab of a strip without groups", "A B", 1, false,
         {L"104", L"105", L"112", color, L"106 |", L"108 |", L"107", L"110", L"111"}, Text(TabMenuText::kPinTab)},
        {"an ungrouped tab beside groups", "A B/1", 0, true,
         {L"104", L"105", L"112", color, L"106 |", L"108", add_to_group + L" |", L"107", L"110", L"111"},
         Text(TabMenuText::kPinTab)},
        {"a grouped tab", "A B/1", 1, true,
         {L"104", L"105", L"112", color, L"106 |", L"109 |", L"107", L"110", L"111"}, Text(TabMenuText::kPinTab)},
        {"a pinned tab", "P* A", 0, true, {L"104", L"105", L"112", color, L"106 |", L"107", L"110", L"111"},
         Text(TabMenuText::kUnpinTab)},
    };
    for (const Row& row : rows) {
        shown_.clear();
        WindowTabs strip = StripOf(row.strip);
        // The second group has an empty name. Groups are set by hand because the strip text gives
        // only the ids that tabs refer to.
        if (row.with_groups) strip.groups = {{1, L"Work", 0x0078D4, false}, {2, L"", 0xE74856, false}};
        controller_.ShowTabMenu(strip, row.index, POINT{10, 10}, menu_);
        ASSERT_EQ(shown_.size(), 1u) << row.name;
        const std::vector<ui::FluentMenuItem>& entries = shown_[0].entries;
        EXPECT_EQ(Outline(entries), row.expected) << row.name;
        EXPECT_EQ(FindId(entries, C::kPinTab)->label, row.pin_text) << row.name;
        EXPECT_EQ(WordsOf(strip), row.strip) << row.name << ": a dismissed menu changes nothing";
    }
    // The glyphs of the entries that carry one.
    WindowTabs strip = StripOf("A B");
    shown_.clear();
    controller_.ShowTabMenu(strip, 0, POINT{}, menu_);
    const struct {
        uint32_t id;
        const wchar_t* glyph;
    } glyphs[] = {{104, L"\uE710"}, {105, L"\uE8C8"}, {112, L"\uE8AC"}, {106, L"\uE718"}, {107, L"\uE711"}, {110, L""}};
    for (const auto& glyph : glyphs) EXPECT_EQ(FindId(shown_[0].entries, glyph.id)->icon, glyph.glyph) << glyph.id;
    // This strip has no groups, so the entry offers to create one. Once groups exist the same
    // command is labelled as adding to a new group.
    EXPECT_EQ(FindId(shown_[0].entries, C::kAddToNewGroup)->label, Text(TabMenuText::kCreateGroup));
    EXPECT_EQ(FindId(shown_[0].entries, C::kCloseOtherTabs)->label, L"Close other tabs");
}

TEST_F(TabControllerTest, TheGroupSubmenuListsEveryGroupByNameAndAddsTheTabToIt) {
    WindowTabs strip = StripOf("A/1 B C/2", 1);
    strip.groups = {{1, L"Work", 0x0078D4, false}, {2, L"", 0xE74856, false}};
    // The offset counts positions in the group list, not group ids: 0 is the first group, whose id
    // happens to be 1.
    Reply(C::kFirstAddToGroup + 0);
    controller_.ShowTabMenu(strip, 1, POINT{}, menu_);
    const ui::FluentMenuItem* add = FindLabel(shown_[0].entries, Text(TabMenuText::kAddToGroup));
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->submenu.size(), 2u);
    EXPECT_EQ(add->submenu[0].id, 130u);
    EXPECT_EQ(add->submenu[0].label, L"Work");
    EXPECT_EQ(add->submenu[1].id, 131u);
    EXPECT_EQ(add->submenu[1].label, L"(Unnamed group)");
    EXPECT_EQ(FindId(shown_[0].entries, C::kAddToNewGroup)->label, Text(TabMenuText::kAddToNewGroup));
    // B joined group 1, and the strip still has A and B side by side, so nothing had to move.
    EXPECT_EQ(WordsOf(strip), "A/1 B/1 C/2");
    EXPECT_EQ(ActiveTitle(strip), "B");

}

TEST_F(TabControllerTest, CloseTabIsEnabledOnlyWhereItClosesSomething) {
    struct Row {
        const char* name;
        std::string strip;
        int32_t index;
        bool close_with_last_tab;
        bool enabled;
        std::string after_choice;
        int window_closes;
    };
    const Row rows[] = {
        {"the only tab, closing the window with it", "A", 0, true, true, "A", 1},
        {"the only tab, the window stays", "A", 0, false, false, "A", 0},
        {"the only tab, pinned", "P*", 0, true, false, "P*", 0},
        {"one of two", "A B", 1, false, true, "A", 0},
        {"a pinned one of two", "P* A", 0, true, false, "P* A", 0},
    };
    for (const Row& row : rows) {
        shown_.clear();
        announced_.clear();
        window_closes_ = 0;
        close_with_last_tab_ = row.close_with_last_tab;
        WindowTabs strip = StripOf(row.strip);
        // The hook returns this id whether or not the entry is enabled, so the rows with a
        // disabled entry also show that the command itself refuses: the pinned tab stays and no
        // window closes.
        Reply(C::kCloseTab);
        controller_.ShowTabMenu(strip, row.index, POINT{}, menu_);
        ASSERT_EQ(shown_.size(), 1u) << row.name;
        EXPECT_EQ(FindId(shown_[0].entries, C::kCloseTab)->enabled, row.enabled) << row.name;
        // The only tab is still in the strip after its row asked for the window to close. Closing
        // then is left to the callback, which here just counts.
        EXPECT_EQ(WordsOf(strip), row.after_choice) << row.name;
        EXPECT_EQ(window_closes_, row.window_closes) << row.name;
    }
    // Without a way to close the window the last tab has nothing to close.
    controller_.close_window = nullptr;
    // The setting is on, so only the missing callback can be what disables the entry.
    close_with_last_tab_ = true;
    shown_.clear();
    WindowTabs strip = StripOf("A");
    controller_.ShowTabMenu(strip, 0, POINT{}, menu_);
    EXPECT_FALSE(FindId(shown_[0].entries, C::kCloseTab)->enabled);
}

TEST_F(TabControllerTest, ColoursComeFromThePaletteAndTheCurrentOneIsChecked) {
    WindowTabs strip = StripOf("A B");
    // This is palette entry 3, counted from 0, and should be the only one checked. The reply then
    // picks entry 2, which is 0xFFB900.
    strip.tabs[1]->marker_rgb = 0x6CCB5F;
    Reply(C::kFirstColor + 2);
    controller_.ShowTabMenu(strip, 1, POINT{}, menu_);
    const ui::FluentMenuItem* color = FindLabel(shown_[0].entries, Text(TabMenuText::kTabColor));
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->submenu.size(), 2u);
    const ui::FluentMenuItem& row = color->submenu[0];
    EXPECT_EQ(row.id, 0u) << "the row itself chooses nothing";
    ASSERT_EQ(row.buttons.size(), 8u);
    // The entries were recorded before the choice took effect, so the check mark is still on the
    // old colour.
    EXPECT_EQ(CheckedColours(row), std::vector<int32_t>{3});
    // Entry 5 is 0x0078D4. Its bytes are 0, 120 and 212, each divided by 255 for the button.
    EXPECT_FLOAT_EQ(row.buttons[5].color.r, 0.0f);
    EXPECT_FLOAT_EQ(row.buttons[5].color.g, 120.0f / 255.0f);
    EXPECT_FLOAT_EQ(row.buttons[5].color.b, 212.0f / 255.0f);
    EXPECT_FLOAT_EQ(row.buttons[5].color.a, 1.0f);
    EXPECT_EQ(color->submenu[1].id, static_cast<uint32_t>(C::kNoColorDot));
    EXPECT_EQ(strip.tabs[1]->marker_rgb, 0xFFB900u);

    Reply(C::kNoColorDot);
    controller_.ShowTabMenu(strip, 1, POINT{}, menu_);
    // A marker of 0 means that the tab has no colour.
    EXPECT_EQ(strip.tabs[1]->marker_rgb, 0u);
}

TEST_F(TabControllerTest, PinningMovesTheTabToTheEndOfThePinnedTabsAndOutOfItsGroup) {
    struct Row {
        const char* name;
        std::string strip;
        int32_t index;
        uint32_t marker;
        std::string expected;
        uint32_t expected_marker;
        std::vector<int32_t> expected_groups;
    };
    // An unmarked tab gets the palette colour of its index before the move: tab 5 gets entry 5,
    // 0x0078D4, and tab 2 gets entry 2, 0xFFB900. In the first row D lands at index 2 behind P1
    // and P2 and leaves group 1 without members, so only group 2 remains.
    const Row rows[] = {
        {"unmarked tab 5 beside two pinned ones", "P1* P2* A B/2 C D/1", 5, 0, "P1* P2* D* A B/2 C", 0x0078D4, {2}},
        {"a marked tab keeps its colour", "P1* A/1 B/1", 1, 0x8661C5, "P1* A* B/1", 0x8661C5, {1}},
        {"the first pin of a strip", "A B C", 2, 0, "C* A B", 0x00FFB900, {}},
        {"unpinning the only pinned tab keeps it in front", "P* A B", 0, 0xE74856, "P A B", 0xE74856, {}},
        {"unpinning goes behind the other pinned tabs", "P1* P2* P3* A", 0, 0xE74856, "P2* P3* P1 A", 0xE74856, {}},
    };
    for (const Row& row : rows) {
        repaints_ = 0;
        WindowTabs strip = StripOf(row.strip);
        strip.groups = {{1, L"one", 0xE74856, false}, {2, L"two", 0xFFB900, false}};
        // The tab changes its place in the strip but stays the same object, so its address finds
        // it afterwards without knowing the new index.
        const LayoutTab* tab = strip.tabs[static_cast<size_t>(row.index)].get();
        strip.tabs[static_cast<size_t>(row.index)]->marker_rgb = row.marker;
        Reply(C::kPinTab);
        controller_.ShowTabMenu(strip, row.index, POINT{}, menu_);
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(tab->marker_rgb, row.expected_marker) << row.name;
        std::vector<int32_t> groups;
        // Groups that no tab refers to are dropped by the command. The last three strips have no
        // grouped tab at all, so both groups go.
        for (const TabGroup& group : strip.groups) groups.push_back(group.id);
        EXPECT_EQ(groups, row.expected_groups) << row.name;
        EXPECT_EQ(repaints_, 1) << row.name;
    }
}

TEST_F(TabControllerTest, CloseOtherTabsAnnouncesTheOthersAscendingAndLeavesPinnedTabs) {
    struct Row {
        const char* name;
        std::string strip;
        int32_t index;
        uint32_t command;
        std::vector<std::vector<uint64_t>> announced;
        std::string expected;
    };
    // The announced indices are those from before the change. Of five tabs with C clicked, 0, 1, 3
    // and 4 go; a pinned tab is missing from the list because it will not close.
    const Row rows[] = {
        {"close other tabs of five", "A B C D E", 2, C::kCloseOtherTabs, {{0, 1, 3, 4}}, "C"},
        {"a pinned one stays unannounced", "P* A B C D", 2, C::kCloseOtherTabs, {{1, 3, 4}}, "P* B"},
        {"close tabs to the right", "A B C D", 0, C::kCloseTabsToTheRight, {{1, 2, 3}}, "A"},
        {"nothing right of the last tab", "A B C", 2, C::kCloseTabsToTheRight, {}, "A B C"},
        {"close the tab", "A B C", 1, C::kCloseTab, {{1}}, "A C"},
    };
    for (const Row& row : rows) {
        announced_.clear();
        events_.clear();
        WindowTabs strip = StripOf(row.strip);
        Reply(row.command);
        controller_.ShowTabMenu(strip, row.index, POINT{}, menu_);
        EXPECT_EQ(announced_, row.announced) << row.name;
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        // The announcement comes inside the bracket of the change, before any tab goes.
        const std::vector<std::string> bracket =
            row.announced.empty() ? std::vector<std::string>{"before", "after"}
                                  : std::vector<std::string>{"before", "closing", "after"};
        // The bracket is there even when no tab closes: the row with nothing to its right records
        // "before" and "after" but no announcement.
        EXPECT_EQ(events_, bracket) << row.name;
    }
}

TEST_F(TabControllerTest, TheAnnouncedTabsAreExactlyThoseTheRemovalsClose) {
    struct Row {
        const char* name;
        std::string strip;
        std::vector<uint64_t> indices;
        std::vector<std::vector<uint64_t>> expected;
    };
    // The strip must keep a tab, so closing all of three spares the first and names 1 and 2. A
    // pinned tab that stays already meets this rule, which is why A at index 2 is named in full.
    // Indices come out sorted and once each: 3, 1, 3 gives 1 and 3.
    const Row rows[] = {
        {"all tabs: the first stays", "A B C", {0, 1, 2}, {{1, 2}}},
        {"out of order and twice", "A B C D", {3, 1, 3}, {{1, 3}}},
        {"past the strip", "A B", {1, 5}, {{1}}},
        {"pinned ones are skipped", "P* Q* A", {0, 1, 2}, {{2}}},
        {"only pinned ones", "P* A", {0}, {}},
        {"the only tab", "A", {0}, {}},
    };
    for (const Row& row : rows) {
        announced_.clear();
        WindowTabs strip = StripOf(row.strip);
        controller_.NotifyTabsClosing(strip, row.indices);
        // Where nothing would close, the listener is not called at all; it does not get an empty
        // list.
        EXPECT_EQ(announced_, row.expected) << row.name;
    }
    controller_.tabs_closing = nullptr;
    WindowTabs strip = StripOf("A B");
    controller_.NotifyTabsClosing(strip, {1});
    EXPECT_EQ(WordsOf(strip), "A B") << "without a listener nothing happens";
}

TEST_F(TabControllerTest, ARangeWhoseFirstIsAboveItsLastClosesNothing) {
    WindowTabs strip = StripOf("A B/1 C");
    strip.groups = {{1, L"one", 0, false}, {2, L"empty", 0, false}};
    // The range runs from 2 to 1 and is empty. The clean-up of the groups still runs and drops
    // group 2, which has no tab.
    controller_.CloseTabRange(strip, 2, 1, -1);
    EXPECT_EQ(WordsOf(strip), "A B/1 C");
    EXPECT_TRUE(announced_.empty());
    EXPECT_EQ(events_, (std::vector<std::string>{"before", "after"}));
    ASSERT_EQ(strip.groups.size(), 1u) << "the empty groups still go";
    EXPECT_EQ(strip.groups[0].id, 1);

    // The range covers B and C, yet B at index 1 stays because the last argument is 1. The end is
    // cut to the strip, so the largest 64-bit value is a valid way to say "up to the end".
    controller_.CloseTabRange(strip, 1, UINT64_MAX, 1);
    EXPECT_EQ(WordsOf(strip), "A B/1") << "a last index past the strip ends at the strip";
}

TEST_F(TabControllerTest, ANewGroupTakesTheFirstFreeColourAndOpensItsMenu) {
    struct Row {
        const char* name;
        std::vector<uint32_t> colours_in_use;
        uint32_t expected;
    };
    // The first palette colour that no group uses is taken: with entries 0 and 2 in use that is
    // entry 1. When none is free, the number of groups modulo 8 picks the entry, so 8 groups give
    // entry 0 and 9 give entry 1.
    const Row rows[] = {
        {"no groups", {}, 0xE74856},
        {"E74856 and FFB900 in use", {0xE74856, 0xFFB900}, 0xF7630C},
        {"all eight in use: the ninth of eight", {0xE74856, 0xF7630C, 0xFFB900, 0x6CCB5F, 0x00B7C3, 0x0078D4, 0x8661C5,
                                                  0xE3008C},
         0xE74856},
        {"all eight and one more: entry 9 mod 8",
         {0xE74856, 0xF7630C, 0xFFB900, 0x6CCB5F, 0x00B7C3, 0x0078D4, 0x8661C5, 0xE3008C, 0xE74856}, 0xF7630C},
    };
    for (const Row& row : rows) {
        shown_.clear();
        repaints_ = 0;
        WindowTabs strip = StripOf("A B C", 0);
        int32_t id = 1;
        // These groups have no tabs and must still be there afterwards, since making a group does
        // not clear out empty ones.
        for (const uint32_t colour : row.colours_in_use) strip.groups.push_back({id++, std::wstring(), colour, false});
        // The counter stands well above the ids in use, so an id of 20 can only have come from it.
        strip.next_group_id = 20;
        // This answers the tab menu only. The group menu that follows finds no answer and is
        // dismissed, which leaves the new group with its empty name.
        Reply(C::kAddToNewGroup);
        controller_.ShowTabMenu(strip, 2, POINT{5, 6}, menu_);
        ASSERT_EQ(strip.groups.size(), row.colours_in_use.size() + 1) << row.name;
        const TabGroup& made = strip.groups.back();
        EXPECT_EQ(made.color, row.expected) << row.name;
        EXPECT_EQ(made.id, 20) << row.name;
        EXPECT_EQ(strip.next_group_id, 21) << row.name;
        EXPECT_TRUE(made.name.empty()) << row.name;
        EXPECT_FALSE(made.collapsed) << row.name;
        EXPECT_EQ(WordsOf(strip), "A B C/20") << row.name;
        // The group's menu follows at once, for its name and colour.
        ASSERT_EQ(shown_.size(), 2u) << row.name;
        EXPECT_EQ(shown_[1].cue, Text(TabMenuText::kGroupName)) << row.name;
        EXPECT_EQ(CheckedColours(shown_[1].entries[0]).size(), 1u) << row.name;
        EXPECT_GE(repaints_, 2) << row.name;
    }
    // A pinned tab joins no group, and none is made for it.
    WindowTabs strip = StripOf("P* A");
    // Index 0 is the pinned tab and 5 lies outside the strip. Neither call may use up a group id.
    controller_.AddTabToNewGroup(strip, 0, POINT{}, menu_);
    controller_.AddTabToNewGroup(strip, 5, POINT{}, menu_);
    EXPECT_TRUE(strip.groups.empty());
    EXPECT_EQ(strip.next_group_id, 1);
}

TEST_F(TabControllerTest, TheGroupMenuRenamesWithEveryKeystrokeAndKeepsTheNameWhenDismissed) {
    WindowTabs strip = StripOf("A/4 B/4 C");
    strip.groups = {{4, L"Work", 0x00B7C3, false}};
    menu_.placeholder = Text(TabMenuText::kSearchCue);
    // Two texts are typed and then the menu is dismissed. The name is written with each text, so
    // dismissing does not bring "Work" back.
    Reply(0, {L"Wor", L"Trip"});
    controller_.ShowGroupMenu(strip, 4, POINT{}, menu_);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].cue, L"Tab group name\u2026");
    EXPECT_EQ(shown_[0].initial, L"Work");
    EXPECT_FLOAT_EQ(shown_[0].width, 260.0f);
    // The first line is the colour row, which has no id and no label, only a separator.
    EXPECT_EQ(Outline(shown_[0].entries), (std::vector<std::wstring>{L" |", L"98", L"99", L"100"}));
    EXPECT_EQ(CheckedColours(shown_[0].entries[0]), std::vector<int32_t>{4});
    EXPECT_EQ(strip.groups[0].name, L"Trip");
    EXPECT_EQ(repaints_, 3) << "once for each changed name, and once at the end";
    EXPECT_EQ(Outline(latest_items_), Outline(shown_[0].entries)) << "typing does not change the entries";
    EXPECT_EQ(menu_.placeholder, Text(TabMenuText::kSearchCue)) << "the usual cue is back";
    EXPECT_EQ(WordsOf(strip), "A/4 B/4 C");

    // An id no group has shows nothing.
    shown_.clear();
    repaints_ = 0;
    controller_.ShowGroupMenu(strip, 9, POINT{}, menu_);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(repaints_, 0);
}

TEST_F(TabControllerTest, TheGroupMenusCommands) {
    struct Row {
        const char* name;
        std::string strip;
        uint32_t command;
        std::string expected;
        std::vector<std::vector<uint64_t>> announced;
        bool group_stays;
    };
    // In the first row the group covers the whole strip, so its first tab is spared, loses its
    // group and goes unannounced. In the second, X and Y remain, so both members close. Ungrouping
    // closes nothing and therefore announces nothing.
    const Row rows[] = {
        {"close group over every tab keeps the first, ungrouped", "A/1 B/1 C/1", C::kCloseGroup, "A", {{1, 2}}, false},
        {"close group leaves the others", "X A/1 B/1 Y", C::kCloseGroup, "X Y", {{1, 2}}, false},
        {"ungroup", "X A/1 B/1 Y", C::kUngroup, "X A B Y", {}, false},
        {"a colour", "A/1 B", C::kFirstColor + 7, "A/1 B", {}, true},
    };
    for (const Row& row : rows) {
        announced_.clear();
        WindowTabs strip = StripOf(row.strip);
        strip.groups = {{1, L"one", 0xE74856, true}};
        Reply(row.command);
        controller_.ShowGroupMenu(strip, 1, POINT{}, menu_);
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        EXPECT_EQ(announced_, row.announced) << row.name;
        EXPECT_EQ(!strip.groups.empty(), row.group_stays) << row.name;
        // Entry 7 is the last of the eight colours. The check for an empty list keeps a failed row
        // from reading a group that is not there.
        if (row.command == C::kFirstColor + 7 && !strip.groups.empty()) {
            EXPECT_EQ(strip.groups[0].color, 0xE3008Cu) << row.name;
        }
    }
}

TEST_F(TabControllerTest, NewTabsOpenBesideTheClickedTabWithTheRightFolder) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        int32_t index;
        uint32_t command;
        bool home;
        std::string expected;
        std::wstring folder;
    };
    // In the first row the click is on A while C is active: the new tab goes to index 1 and shows
    // C's folder. Clicking P, the first of two pinned tabs, puts the new unpinned tab at index 2,
    // because it must not split the pinned ones. The duplicate ignores the home folder although
    // the setting offers one.
    const Row rows[] = {
        {"right of an inactive tab, the active tab's folder", "A B C", 2, 0, C::kNewTabToTheRight, false, "A C B C",
         L"C:\\C"},
        {"the home folder when the settings ask for it", "A B", 0, 0, C::kNewTabToTheRight, true, "A Home B",
         L"D:\\Home"},
        {"on the last pinned tab, after the pinned tabs", "P* Q* A", 2, 0, C::kNewTabToTheRight, false, "P* Q* A A",
         L"C:\\A"},
        {"a duplicate shows the clicked tab's folder", "A B C", 2, 0, C::kDuplicateTab, true, "A A B C", L"C:\\A"},
    };
    for (const Row& row : rows) {
        loaded_.clear();
        events_.clear();
        WindowTabs strip = StripOf(row.strip, row.active);
        // The clicked tab gets a colour so that the later check can tell that the new tab does not
        // take it over, not even as a duplicate.
        strip.tabs[static_cast<size_t>(row.index)]->marker_rgb = 0xE74856;
        const bool home = row.home;
        // Returning false leaves the choice to the controller, which then uses the active tab's
        // folder. Returning true means that the location has been filled in.
        controller_.new_tab_location = [home](std::wstring& location) {
            if (!home) return false;
            location = L"D:\\Home";
            return true;
        };
        Reply(row.command);
        controller_.ShowTabMenu(strip, row.index, POINT{}, menu_);
        // The new tab has no title of its own; give it the name of its folder to read the strip.
        const LayoutTab* added = strip.ActiveTab();
        ASSERT_NE(added, nullptr) << row.name;
        EXPECT_TRUE(added->title.empty()) << row.name;
        EXPECT_EQ(added->marker_rgb, 0u) << row.name;
        EXPECT_EQ(added->group_id, 0) << row.name;
        ASSERT_EQ(added->panes.size(), 1u) << row.name;
        EXPECT_EQ(added->panes[0]->path, fs::ToExtendedPath(row.folder)) << row.name;
        EXPECT_EQ(WordsOf(strip), row.expected) << row.name;
        // The folder is loaded exactly once, for the one pane of the new tab.
        EXPECT_EQ(loaded_, std::vector<std::wstring>{fs::ToExtendedPath(row.folder)}) << row.name;
        EXPECT_EQ(events_, (std::vector<std::string>{"before", "after"})) << row.name;
    }
}

TEST_F(TabControllerTest, AnEmptyLocationOpensThisPc) {
    WindowTabs strip = StripOf("A B");
    strip.tabs[0]->panes[0]->path.clear();
    // The copy opens right behind its source, at index 1, and becomes active. The empty path is
    // passed on as it is, and the pane is still handed over for loading.
    controller_.DuplicateTab(strip, 0);
    ASSERT_EQ(strip.tabs.size(), 3u);
    EXPECT_EQ(strip.active_tab, 1u);
    EXPECT_TRUE(strip.tabs[1]->panes[0]->path.empty());
    EXPECT_EQ(loaded_, std::vector<std::wstring>{L""});

    // The strip now has the indices 0 to 2, so 3 is the first one outside.
    controller_.DuplicateTab(strip, 3);
    EXPECT_EQ(strip.tabs.size(), 3u) << "an index outside the strip duplicates nothing";
}

TEST_F(TabControllerTest, NewTabInGroupOpensBehindTheLastMember) {
    WindowTabs strip = StripOf("A/2 B C/2 D", 3);
    strip.groups = {{2, L"two", 0x6CCB5F, false}};
    // The members of a group have to stand together: C moves up behind A, and B and D follow in
    // their old order.
    strip.RegroupTabs();
    ASSERT_EQ(WordsOf(strip), "A/2 C/2 B D");
    Reply(C::kNewTabInGroup);
    controller_.ShowGroupMenu(strip, 2, POINT{}, menu_);
    // The new tab reads as C because it has no title and shows the folder of C, the group's last
    // member, and not that of D, which the strip was made with as the active tab. It joins group 2
    // and stands before B, so the group stays in one piece.
    EXPECT_EQ(WordsOf(strip), "A/2 C/2 C/2 B D");
    EXPECT_EQ(strip.active_tab, 2u);
    EXPECT_EQ(loaded_, std::vector<std::wstring>{fs::ToExtendedPath(L"C:\\C")});
}

TEST_F(TabControllerTest, RemovingATabFromItsGroupDropsAGroupLeftEmpty) {
    WindowTabs strip = StripOf("A/1 B/1 C/2");
    strip.groups = {{1, L"one", 0, false}, {2, L"two", 0, false}};
    Reply(C::kRemoveFromGroup);
    controller_.ShowTabMenu(strip, 0, POINT{}, menu_);
    // A was the first member of group 1, so taking it out still leaves the rest of the group
    // together. Group 1 keeps B and is not dropped.
    EXPECT_EQ(WordsOf(strip), "A B/1 C/2") << "an ungrouped tab stays where it is";
    Reply(C::kRemoveFromGroup);
    // C is the only member of group 2, so this removal empties the group and takes it out of the
    // list.
    controller_.ShowTabMenu(strip, 2, POINT{}, menu_);
    EXPECT_EQ(WordsOf(strip), "A B/1 C");
    ASSERT_EQ(strip.groups.size(), 1u);
    EXPECT_EQ(strip.groups[0].id, 1);
}

TEST_F(TabControllerTest, RenamingTrimsTheTypedNameOrGoesBackToTheAutomaticOne) {
    struct Row {
        const char* name;
        std::vector<std::wstring> typed;
        uint32_t command;
        std::wstring expected;
    };
    // Unlike a group's name, a tab's name is written only when a command is chosen, and then from
    // the last text typed. An empty title means that the tab shows its automatic one, so a name
    // made only of blanks leads back to that.
    const Row rows[] = {
        {"blanks around the name", {L"Pro", L" \t Projects \r\n"}, C::kSaveName, L"Projects"},
        {"blanks only: the automatic title", {L"   "}, C::kSaveName, L""},
        {"the name left as shown", {}, C::kSaveName, L"Music \u00b7 2"},
        {"the automatic name", {L"Other"}, C::kAutomaticName, L""},
        {"dismissed", {L"Other"}, 0, L"Music"},
    };
    for (const Row& row : rows) {
        shown_.clear();
        WindowTabs strip = StripOf("A B");
        LayoutTab& tab = *strip.tabs[1];
        tab.title.clear();
        tab.panes[0]->path = L"C:\\Music";
        tab.panes.push_back(std::make_unique<Pane>());
        tab.layout_kind = 1;
        // The dismissed row starts with a title of its own, to show that the typed "Other" is
        // thrown away and the title kept.
        if (row.command == 0) tab.title = L"Music";
        // Two popups follow each other: this answers the tab menu, and the next reply answers the
        // rename menu it opens.
        Reply(C::kRenameTab);
        Reply(row.command, row.typed);
        controller_.ShowTabMenu(strip, 1, POINT{}, menu_);
        ASSERT_EQ(shown_.size(), 2u) << row.name;
        EXPECT_EQ(shown_[1].cue, L"Tab alias (does not rename the folder)") << row.name;
        EXPECT_EQ(shown_[1].initial, row.command == 0 ? L"Music" : L"Music \u00b7 2") << row.name;
        EXPECT_FLOAT_EQ(shown_[1].width, 320.0f) << row.name;
        EXPECT_EQ(Outline(shown_[1].entries), (std::vector<std::wstring>{L"113", L"114"})) << row.name;
        EXPECT_EQ(tab.title, row.expected) << row.name;
        // The same menu object serves other popups too, so the cue and the width of the rename
        // menu must not stay behind in it.
        EXPECT_EQ(menu_.placeholder, Text(TabMenuText::kSearchCue)) << row.name;
        EXPECT_FLOAT_EQ(menu_.widthDip, 0.0f) << row.name;
    }
}

TEST_F(TabControllerTest, CollapsingTheActiveTabsGroupMovesTheActivity) {
    struct Row {
        const char* name;
        std::string strip;
        size_t active;
        int32_t group;
        std::string expected_active;
        bool changed;
    };
    // Group 3 is collapsed already; group 9 names no group.
    const Row rows[] = {
        {"the nearest shown tab to the right", "A B/1 C/1 D/3 E", 1, 1, "E", true},
        {"a tab of a group that no longer exists is shown", "A/1 B/1 C/9", 0, 1, "C", true},
        {"to the left when the right has only collapsed groups", "A B/1 C/3", 1, 1, "A", true},
        {"nowhere to go: the active tab stays", "A/1 B/3", 0, 1, "A", false},
        {"another group collapses: nothing moves", "A/1 B/2", 0, 2, "A", false},
    };
    for (const Row& row : rows) {
        events_.clear();
        repaints_ = 0;
        WindowTabs strip = StripOf(row.strip, row.active);
        // In the first row C is in the collapsing group and D in a collapsed one, so the search to
        // the right goes on to E, although A stands closer on the left. The left side is tried
        // only when the right has no shown tab.
        strip.groups = {{1, L"one", 0, false}, {2, L"two", 0, false}, {3, L"three", 0, true}};
        controller_.ToggleGroupCollapsed(strip, row.group);
        EXPECT_EQ(ActiveTitle(strip), row.expected_active) << row.name;
        // The bracket belongs to a change of the active tab. A collapse that moves nothing is only
        // repainted, even when the active tab sits in the collapsed group because no shown tab is
        // left.
        const std::vector<std::string> bracket =
            row.changed ? std::vector<std::string>{"before", "after"} : std::vector<std::string>{};
        EXPECT_EQ(events_, bracket) << row.name;
        EXPECT_EQ(repaints_, 1) << row.name;
    }
    WindowTabs strip = StripOf("A/1 B", 0);
    strip.groups = {{1, L"one", 0, true}};
    controller_.ToggleGroupCollapsed(strip, 1);
    EXPECT_FALSE(strip.groups[0].collapsed) << "a second click expands";
    EXPECT_EQ(ActiveTitle(strip), "A");
}

TEST_F(TabControllerTest, AMenuOfATabThatIsNotThereShowsNothing) {
    WindowTabs strip = StripOf("A");
    // A strip of one tab has only index 0, so these two are the nearest indices on either side.
    controller_.ShowTabMenu(strip, -1, POINT{}, menu_);
    controller_.ShowTabMenu(strip, 1, POINT{}, menu_);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(repaints_, 0);
}

TEST_F(TabControllerTest, EmptyCallbacksAreSkipped) {
    // No callback is set on this controller. The popup hook is not tied to a controller, so queued
    // answers reach its menus as well.
    TabController empty;
    WindowTabs strip = StripOf("A B C");
    Reply(C::kCloseOtherTabs);
    empty.ShowTabMenu(strip, 1, POINT{}, menu_);
    EXPECT_EQ(WordsOf(strip), "B");
    // Without a location callback or a loader the tab is still added, so the one tab left by the
    // first command becomes two.
    Reply(C::kNewTabToTheRight);
    empty.ShowTabMenu(strip, 0, POINT{}, menu_);
    EXPECT_EQ(strip.tabs.size(), 2u);
}

TEST_F(TabControllerTest, TrimmingCutsOnlyBlanksTabsAndLineBreaks) {
    const struct {
        // Only the space, tab, carriage return and line feed are cut, and only at the ends: the
        // blank inside "a b" stays, and so does the wide space U+3000, which a general test for
        // white space would remove.
        const wchar_t* text;
        const wchar_t* expected;
    } rows[] = {{L"  a b  ", L"a b"}, {L"\t\r\n", L""}, {L"", L""}, {L"\u3000a", L"\u3000a"}, {L"x\n", L"x"}};
    for (const auto& row : rows) EXPECT_EQ(TrimTabName(row.text), row.expected) << test::Narrow(row.text);
}

}  // namespace
}  // namespace quorl::app
