// The texts of the drag's hint card without windows: the replacement of placeholders, the action
// with its emphasized run, the name of a drop position, the texts of a target over no window, and
// the card's texts in the three string tables.

#include "app/panes/window_ops/drag_hint.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/panes/window_ops/tab_drag_state.h"
#include "core/ui_language.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

class DragHintTest : public ::testing::Test {
protected:
    // The expected texts below are the en-US ones, so the language is set before each test.
    // GetModuleHandleW(nullptr) yields the running executable, whose string tables therefore have
    // to be linked into the test program.
    void SetUp() override { ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
};

// The second row guards the step past the inserted text: %1 becomes %1%1, and a search that
// started again at the same place would find the pattern forever.
TEST_F(DragHintTest, ReplaceAllGoesOnAfterEachReplacement) {
    struct Row {
        const char* name;
        std::wstring_view text;
        std::wstring_view pattern;
        std::wstring_view replacement;
        std::wstring_view expected;
    };
    // In aaa the match at 0 uses up two characters and leaves one a, hence ba. An empty pattern
    // would match at every place, so the text has to come back unchanged.
    const Row rows[] = {
        {"every occurrence", L"a%1b%1", L"%1", L"X", L"aXbX"},
        {"a replacement holding the pattern", L"%1-%1", L"%1", L"%1%1", L"%1%1-%1%1"},
        {"overlapping occurrences from the left", L"aaa", L"aa", L"b", L"ba"},
        {"nothing to replace", L"plain", L"%1", L"X", L"plain"},
        {"an empty pattern", L"abc", L"", L"x", L"abc"},
        {"an empty text", L"", L"%1", L"x", L""},
        {"an empty replacement", L"“%1”", L"%1", L"", L"“”"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ReplaceAll(row.text, row.pattern, row.replacement), std::wstring(row.expected)) << row.name;
    }
}

// The emphasized run is an offset and a length into the finished action. In Into “Work” as tab 2
// the digit follows 19 characters, so it starts at 19. In the pane text the position comes before
// the window name, so it starts at 7 however long the name is.
TEST_F(DragHintTest, TheActionEmphasizesTheSecondValueWhereTheTextPutsIt) {
    struct Row {
        const char* name;
        int32_t id;
        std::wstring first;
        std::wstring second;
        std::wstring action;
        uint64_t start;
        uint64_t length;
    };
    // The window named 50%2 shows that the second value must not be searched for in text that
    // already holds the first: the placeholder inside the name sits at 8, but the run is expected
    // at 19 with the name left as it is.
    const Row rows[] = {
        {"the tab number", kTextDropIntoStrip, L"Work", L"2", L"Into “Work” as tab 2", 19, 1},
        {"a two-digit number", kTextDropIntoStrip, L"Work", L"12", L"Into “Work” as tab 12", 19, 2},
        {"the pane position", kTextDropAsPane, L"Work", L"left", L"As the left pane of the current tab in “Work”", 7, 4},
        {"a longer name shifts nothing before it", kTextDropAsPane, L"Projects 2024", L"bottom-right",
         L"As the bottom-right pane of the current tab in “Projects 2024”", 7, 12},
        {"a window named with the placeholder", kTextDropIntoStrip, L"50%2", L"3", L"Into “50%2” as tab 3", 19, 1},
        {"a text without the placeholder", kTextReleaseForWindow, L"Work", L"2", L"Release for a new window", 0, 0},
    };
    for (const Row& row : rows) {
        DragHint hint;
        // Values that fit no row, so the text without a placeholder passes only if SetAction
        // itself writes both zeros.
        hint.highlight_start = 99;
        hint.highlight_length = 99;
        hint.SetAction(row.id, row.first, row.second);
        EXPECT_EQ(test::Narrow(hint.action), test::Narrow(row.action)) << row.name;
        EXPECT_EQ(hint.highlight_start, row.start) << row.name;
        EXPECT_EQ(hint.highlight_length, row.length) << row.name;
        // With length 0 the substring is empty and could not equal the second value, which is 2
        // even in that row.
        if (row.length > 0) {
            EXPECT_EQ(hint.action.substr(hint.highlight_start, hint.highlight_length), row.second) << row.name;
        }
    }
}

// An edge counts when the bounds of the preview lie within the margin of it, the margin itself
// included. Reaching two opposite edges says nothing about that axis: the left half touches both
// top and bottom and is named just left.
TEST_F(DragHintTest, TheDropPositionIsNamedFromTheEdgesThePreviewKeepsTo) {
    // 4 % of the panes' width is 40 px, of their height 32 px.
    const app::LayoutRect panes{0, 0, 1000, 800};
    struct Row {
        const char* name;
        std::vector<app::LayoutRect> preview;
        // Decides where the edges settle nothing, as with the whole panes. Several other rows pass
        // a kind that disagrees with the result, such as kDropLeft for the right half, to show
        // that the edges come first.
        int32_t kind;
        int32_t id;
    };
    // A left edge at 40 still keeps to the left; at 41 it does not, and as top and bottom cancel
    // out, kDropTop names it top. A bottom at 768 is exactly 32 px from 800. A kind that is none
    // of the four sides ends as bottom, and an empty preview as left.
    const Row rows[] = {
        {"no rectangles", {}, app::kDropRight, kTextPositionLeft},
        {"left half", {{0, 0, 496, 800}}, app::kDropLeft, kTextPositionLeft},
        {"right half", {{504, 0, 1000, 800}}, app::kDropLeft, kTextPositionRight},
        {"top half", {{0, 0, 1000, 396}}, app::kDropBottom, kTextPositionTop},
        {"bottom half", {{0, 404, 1000, 800}}, app::kDropTop, kTextPositionBottom},
        {"top-left quarter", {{0, 0, 496, 396}}, app::kDropLeft, kTextPositionTopLeft},
        {"top-right quarter", {{504, 0, 1000, 396}}, app::kDropTop, kTextPositionTopRight},
        {"bottom-left quarter", {{0, 404, 496, 800}}, app::kDropBottom, kTextPositionBottomLeft},
        {"bottom-right quarter", {{504, 404, 1000, 800}}, app::kDropRight, kTextPositionBottomRight},
        {"two rectangles by their bounds", {{0, 0, 496, 396}, {0, 404, 496, 800}}, app::kDropTop, kTextPositionLeft},
        {"within the margin of the left edge", {{40, 0, 500, 800}}, app::kDropTop, kTextPositionLeft},
        {"just beyond the margin", {{41, 0, 500, 800}}, app::kDropTop, kTextPositionTop},
        {"within the margin of the bottom edge", {{0, 500, 1000, 768}}, app::kDropTop, kTextPositionBottom},
        {"the whole panes, a left drop", {{0, 0, 1000, 800}}, app::kDropLeft, kTextPositionLeft},
        {"the whole panes, a top drop", {{0, 0, 1000, 800}}, app::kDropTop, kTextPositionTop},
        {"the whole panes, a right drop", {{0, 0, 1000, 800}}, app::kDropRight, kTextPositionRight},
        {"the whole panes, a bottom drop", {{0, 0, 1000, 800}}, app::kDropBottom, kTextPositionBottom},
        {"clear of every edge", {{300, 200, 700, 600}}, app::kDropRight, kTextPositionRight},
        {"clear of every edge, another kind", {{300, 200, 700, 600}}, kDropAsNewTab, kTextPositionBottom},
    };
    for (const Row& row : rows) EXPECT_EQ(DropPositionTextId(row.preview, panes, row.kind), row.id) << row.name;

    // The panes need not start at the client's corner.
    EXPECT_EQ(DropPositionTextId({{250, 100, 500, 900}}, app::LayoutRect{250, 100, 1250, 900}, app::kDropRight),
              kTextPositionLeft);
    // Measured from the panes, the right edge is 1250 - 1250 = 0 and the top 100 - 100 = 0 away,
    // the left 750 and the bottom 400, so the name is top right despite kDropLeft.
    EXPECT_EQ(DropPositionTextId({{1000, 100, 1250, 500}}, app::LayoutRect{250, 100, 1250, 900}, app::kDropLeft),
              kTextPositionTopRight);
}

TEST_F(DragHintTest, OverNoWindowTheCardOffersANewWindowAndTheRest) {
    DragHint hint;
    // Leftovers of an earlier target: the call has to replace all of them, the note included.
    hint.action = L"old";
    hint.highlight_start = 3;
    hint.highlight_length = 2;
    std::wstring note = L"old note";
    TabDropTarget none;
    SetDragHintTexts(none, hint, note);
    EXPECT_EQ(test::Narrow(hint.action), "Release for a new window");
    EXPECT_EQ(hint.highlight_start, 0u);
    EXPECT_EQ(hint.highlight_length, 0u);
    EXPECT_TRUE(note.empty()) << test::Narrow(note);

    // Resting over a window that is not the program's names no window.
    none.rest_here = true;
    SetDragHintTexts(none, hint, note);
    EXPECT_EQ(test::Narrow(note), "Rest here to drop into “”");
}

// Every text of the card is in the three string tables, and the values go where each language
// puts them: the same placeholders in every language.
TEST_F(DragHintTest, TheCardsTextsAreInEveryTableWithTheSamePlaceholders) {
    // Written as numbers, without 2633, so a text added to the card has to be added here by hand.
    const int32_t ids[] = {2621, 2622, 2623, 2624, 2625, 2626, 2627, 2628, 2629,
                           2630, 2631, 2632, 2634, 2635, 2636, 2637};
    const LANGID languages[] = {ui::kLangIdEnUs, ui::kLangIdZhCn, ui::kLangIdZhTw};
    // Notes only whether each placeholder occurs, so a language is free to put %2 before %1.
    const auto placeholders = [](const std::wstring& text) {
        return std::pair{text.find(L"%1") != std::wstring::npos, text.find(L"%2") != std::wstring::npos};
    };
    for (const int32_t id : ids) {
        const std::wstring english = ui::LoadResourceString(id, ui::kLangIdEnUs);
        ASSERT_FALSE(english.empty()) << id;
        for (const LANGID language : languages) {
            const std::wstring text = ui::LoadResourceString(id, language);
            EXPECT_FALSE(text.empty()) << id << " in " << language;
            EXPECT_EQ(placeholders(text), placeholders(english)) << id << " in " << language;
            if (language != ui::kLangIdEnUs) {
                // A table holding a copy of the English text would pass the two checks above.
                EXPECT_NE(text, english) << id << " is translated in " << language;
            }
        }
    }
    EXPECT_EQ(test::Narrow(ui::LoadResourceString(2621, ui::kLangIdEnUs)), "Into “%1” as tab %2");
    EXPECT_EQ(test::Narrow(ui::LoadResourceString(2626, ui::kLangIdEnUs)), "Can't split here, only a new tab");
}

}  // namespace
}  // namespace quorl
