// The two blocks of the system context-menu page that lay themselves out from a left and a right
// edge: an entry's details (its lines, switches, note box and the button line that wraps) and the
// overview (its tiles, the slow extensions with their buttons, and the marks and journal cards side
// by side or stacked). Without a painter every text takes its fallback size.

#include <gtest/gtest.h>

#include <string>

#include "core/ui_language.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_system_menu_fixture.h"
#include "ui/view_model/settings_system_menu_layout.h"

namespace quorl::ui {
namespace {

class SystemMenuDetailsTest : public EnglishTextsTest {};

// ---- Overview ------------------------------------------------------------------------------------

TEST_F(SystemMenuDetailsTest, OverviewCardsRowsAndButtons) {
    const float s = 1.0f;
    SysCtxView view;
    view.slow_extensions = {
        {true, false, true},    // both buttons
        {true, true, true},     // already skipped: Turn off only
        {true, false, false},   // cannot be turned off: Skip in Quorl at the row's end
        {false, false, true},   // not actionable: none
    };
    view.foreign_marks.resize(2);
    view.journal.resize(3);

    // 700 DIP: the marks and journal cards stand side by side.
    SystemMenuOverviewLayout o;
    const float bottom = LayoutSystemMenuOverview(o, view, 100, 800, 50, nullptr, s);
    const float tileW = (700.0f - 58.0f) / 4.0f;
    for (size_t i = 0; i < 4; ++i) {
        const float tl = 114 + static_cast<float>(i) * (tileW + 10);
        ExpectRectNear(o.stat_tiles[i], {tl, 64, tl + tileW, 126}, "stat_tiles[" + std::to_string(i) + "]");
    }
    ExpectRectNear(o.stats_card, {100, 50, 800, 140}, "stats_card");
    // Slow card from 152: 14 DIP padding, 22 DIP title, the 36 DIP fallback text and a 10 DIP gap.
    ASSERT_EQ(o.slow_rows.size(), 4u);
    ASSERT_EQ(o.skip_buttons.size(), 4u);
    ASSERT_EQ(o.turn_off_buttons.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const float top = 234 + 42 * static_cast<float>(i);
        ExpectRectNear(o.slow_rows[i], {114, top, 786, top + 42}, "slow_rows[" + std::to_string(i) + "]");
    }
    const float m0 = 234 + 21;
    ExpectRectNear(o.turn_off_buttons[0], {714, m0 - 13, 786, m0 + 13}, "turn_off_buttons[0]");
    ExpectRectNear(o.skip_buttons[0], {636, m0 - 13, 708, m0 + 13}, "skip_buttons[0]");
    EXPECT_FALSE(IsZero(o.turn_off_buttons[1]));
    EXPECT_TRUE(IsZero(o.skip_buttons[1]));
    EXPECT_TRUE(IsZero(o.turn_off_buttons[2]));
    const float m2 = 234 + 84 + 21;
    ExpectRectNear(o.skip_buttons[2], {714, m2 - 13, 786, m2 + 13}, "skip_buttons[2]");
    EXPECT_TRUE(IsZero(o.turn_off_buttons[3]));
    EXPECT_TRUE(IsZero(o.skip_buttons[3]));
    EXPECT_TRUE(IsZero(o.slow_empty));
    ExpectRectNear(o.slow_card, {100, 152, 800, 234 + 168 + 14}, "slow_card");

    // Cards of 344 DIP from 428; marks rows 46 DIP, journal rows 40 DIP, after 82 DIP of heading.
    const float cardsTop = 428;
    ASSERT_EQ(o.mark_rows.size(), 2u);
    ASSERT_EQ(o.restore_buttons.size(), 2u);
    ASSERT_EQ(o.journal_rows.size(), 3u);
    ExpectRectNear(o.mark_rows[1], {114, cardsTop + 82 + 46, 430, cardsTop + 82 + 92}, "mark_rows[1]");
    const float mm = cardsTop + 82 + 46 + 23;
    ExpectRectNear(o.restore_buttons[1], {358, mm - 13, 430, mm + 13}, "restore_buttons[1]");
    ExpectRectNear(o.journal_rows[2], {470, cardsTop + 82 + 80, 786, cardsTop + 82 + 120}, "journal_rows[2]");
    // Both cards take the bottom of the taller one (the journal: 3 × 40 DIP against 2 × 46 DIP).
    const float cardsBottom = cardsTop + 82 + 120 + 14;
    ExpectRectNear(o.marks_card, {100, cardsTop, 444, cardsBottom}, "marks_card");
    ExpectRectNear(o.journal_card, {456, cardsTop, 800, cardsBottom}, "journal_card");
    EXPECT_FLOAT_EQ(bottom, cardsBottom);
}

TEST_F(SystemMenuDetailsTest, OverviewStacksItsCardsBelow640DipAndShowsEmptyLines) {
    SysCtxView view;
    for (const float width : {639.0f, 640.0f}) {
        SCOPED_TRACE("width " + std::to_string(width));
        SystemMenuOverviewLayout o;
        const float bottom = LayoutSystemMenuOverview(o, view, 0, width, 0, nullptr, 1.0f);
        // Nothing to list: a 40 DIP empty line in the slow card, 20 DIP lines in the others.
        ExpectRectNear(o.slow_empty, {14, 184, width - 14, 224}, "slow_empty");
        ExpectRectNear(o.slow_card, {0, 102, width, 238}, "slow_card");
        const float cardH = 82 + 20 + 14;
        if (width < 640) {
            ExpectRectNear(o.marks_card, {0, 250, width, 250 + cardH}, "marks_card");
            ExpectRectNear(o.journal_card, {0, 262 + cardH, width, 262 + 2 * cardH}, "journal_card");
            ExpectRectNear(o.journal_empty, {14, 262 + cardH + 82, width - 14, 262 + cardH + 102}, "journal_empty");
            EXPECT_FLOAT_EQ(bottom, 262 + 2 * cardH);
        } else {
            const float half = (width - 12) / 2;
            ExpectRectNear(o.marks_card, {0, 250, half, 250 + cardH}, "marks_card");
            ExpectRectNear(o.journal_card, {width - half, 250, width, 250 + cardH}, "journal_card");
            ExpectRectNear(o.marks_empty, {14, 332, half - 14, 352}, "marks_empty");
            EXPECT_FLOAT_EQ(bottom, 250 + cardH);
        }
        EXPECT_TRUE(o.slow_rows.empty());
        EXPECT_TRUE(o.mark_rows.empty());
        EXPECT_TRUE(o.journal_rows.empty());
    }
}

// ---- Entry details -------------------------------------------------------------------------------

TEST_F(SystemMenuDetailsTest, DetailsLinesSwitchesNoteAndButtons) {
    const float s = 1.0f;
    SysCtxView::Entry entry = PlainEntry();
    entry.quorl_menu_key = 7;
    SystemMenuEntryDetailsLayout d;
    const float bottom = LayoutSystemMenuEntryDetails(d, entry, 100, 500, 40, nullptr, s, false);
    // In the side panel the header is 48 DIP; each line falls back to 36 DIP with a 6 DIP gap.
    ExpectRectNear(d.header, {100, 40, 500, 88}, "header");
    for (size_t i = 0; i < 4; ++i) {
        const float top = 94 + 42 * static_cast<float>(i);
        ExpectRectNear(d.lines[i], {100, top, 500, top + 36}, "lines[" + std::to_string(i) + "]");
    }
    ExpectRectNear(d.windows_switch_row, {100, 268, 500, 312}, "windows_switch_row");
    ExpectRectNear(d.windows_switch, {456, 279, 500, 301}, "windows_switch");
    ExpectRectNear(d.note_box, {100, 316, 500, 368}, "note_box");
    ExpectRectNear(d.quorl_switch_row, {100, 372, 500, 416}, "quorl_switch_row");
    ExpectRectNear(d.quorl_switch, {456, 383, 500, 405}, "quorl_switch");
    // The buttons fall back to 120 DIP, 8 DIP apart, 6 DIP below the Quorl switch row.
    ExpectRectNear(d.copy_path_button, {100, 422, 220, 450}, "copy_path_button");
    ExpectRectNear(d.open_folder_button, {228, 422, 348, 450}, "open_folder_button");
    EXPECT_TRUE(IsZero(d.leftover_button));
    ExpectRectNear(d.frame, {100, 40, 500, 450}, "frame");
    EXPECT_FLOAT_EQ(bottom, 450);

    // Inline the header is 24 DIP; without a Quorl switch the buttons sit 10 DIP below the note box.
    entry.quorl_menu_key = 0;
    const float inlineBottom = LayoutSystemMenuEntryDetails(d, entry, 100, 500, 40, nullptr, s, true);
    ExpectRectNear(d.header, {100, 40, 500, 64}, "inline header");
    EXPECT_TRUE(IsZero(d.quorl_switch_row));
    EXPECT_TRUE(IsZero(d.quorl_switch));
    EXPECT_NEAR(d.copy_path_button.top, d.note_box.bottom + 10, kPixelTolerance);
    EXPECT_FLOAT_EQ(inlineBottom, d.copy_path_button.bottom);
}

TEST_F(SystemMenuDetailsTest, DetailsOfEntriesThatCannotBeSwitchedOrOpened) {
    struct Case {
        const char* name;
        bool isProtected, ownedByWindows, noFolder, noRegistryPath, noFilePath;
        bool windowsSwitch, copyButton, openButton;
    };
    const Case cases[] = {
        {"plain", false, false, false, false, false, true, true, true},
        {"protected", true, false, false, false, false, false, true, true},
        {"Windows' own", false, true, false, false, false, false, true, true},
        {"no folder", false, false, true, false, false, true, true, false},
        {"no registry path", false, false, false, true, false, true, false, true},
        {"no paths", false, false, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysCtxView::Entry entry = PlainEntry();
        entry.is_protected = c.isProtected;
        entry.owned_by_windows = c.ownedByWindows;
        entry.no_folder = c.noFolder;
        if (c.noRegistryPath) entry.registry_path.clear();
        if (c.noFilePath) entry.file_path.clear();
        SystemMenuEntryDetailsLayout d;
        LayoutSystemMenuEntryDetails(d, entry, 0, 400, 0, nullptr, 1.0f, true);
        EXPECT_EQ(!IsZero(d.windows_switch), c.windowsSwitch);
        EXPECT_FALSE(IsZero(d.windows_switch_row));
        EXPECT_EQ(!IsZero(d.copy_path_button), c.copyButton);
        EXPECT_EQ(!IsZero(d.open_folder_button), c.openButton);
        // Empty values show as "—" and still take a wrapped line's fallback height.
        for (const D2D1_RECT_F& line : d.lines) EXPECT_NEAR(Height(line), 36.0f, kPixelTolerance);
        if (c.openButton && !c.copyButton) {
            EXPECT_FLOAT_EQ(d.open_folder_button.left, 0.0f);
        }
    }
}

TEST_F(SystemMenuDetailsTest, DetailsLeftoverButtonWrapsWhenTheLineIsFull) {
    SysCtxView::Entry entry = PlainEntry();
    entry.leftover = true;
    entry.note.clear();
    struct Case {
        float width;
        bool wraps;
    };
    // Copy, Open folder and the leftover button need 3 × 120 + 2 × 8 = 376 DIP on one line.
    const Case cases[] = {{376.0f, false}, {400.0f, false}, {300.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        SystemMenuEntryDetailsLayout d;
        const float bottom = LayoutSystemMenuEntryDetails(d, entry, 0, c.width, 0, nullptr, 1.0f, true);
        // An empty note is exactly 18 DIP: the box is 34 DIP.
        EXPECT_NEAR(Height(d.note_box), 34.0f, kPixelTolerance);
        const float line = d.note_box.bottom + 10;
        if (c.wraps) {
            EXPECT_FALSE(IsZero(d.open_folder_button));
            ExpectRectNear(d.leftover_button, {0, line + 34, 120, line + 62}, "leftover_button");
            EXPECT_FLOAT_EQ(bottom, line + 62);
        } else {
            ExpectRectNear(d.leftover_button, {256, line, 376, line + 28}, "leftover_button");
            EXPECT_FLOAT_EQ(bottom, line + 28);
        }
    }
    // Alone on its line the leftover button starts at the left edge.
    entry.registry_path.clear();
    entry.file_path.clear();
    SystemMenuEntryDetailsLayout d;
    LayoutSystemMenuEntryDetails(d, entry, 0, 300, 0, nullptr, 1.0f, true);
    ExpectRectNear(d.leftover_button, {0, d.note_box.bottom + 10, 120, d.note_box.bottom + 38}, "alone");
}

}  // namespace
}  // namespace quorl::ui
