// The default-file-manager card of the general settings page: the switch row with its status chip
// beside or below the description, the attention box with its repair buttons on one or two lines,
// the target chips, the described rows, the note beside or below the try-it button, and the texts
// the card shows in each state. Without a painter every text takes its fallback size; the wrapping
// checks measure with the fonts.

#include <gtest/gtest.h>

#include <string>

#include "core/ui_language.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/settings_general_layout.h"

namespace quorl::ui {
namespace {

// The general page in a window 700 DIP high whose column is `columnDip` wide, and a check that the
// column is that wide.
SettingsLayout LayoutColumn(const WindowViewModel& vm, float columnDip, float s,
                            const fluent::Painter* painter = nullptr) {
    SettingsLayout layout = LayoutPageColumn(vm, columnDip, 700, s, painter);
    EXPECT_NEAR(SettingsColumnRight(layout, s) - SettingsColumnLeft(layout, s), columnDip * s, kPixelTolerance);
    return layout;
}

WindowViewModel SwitchOn() {
    WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
    vm.integration_enabled = true;
    vm.default_manager_state = 1;
    vm.default_manager_any_on = true;
    return vm;
}

TEST(SettingsDefaultManagerLayoutTest, AWideCardPutsTheChipBesideTheTextAndTheNoteBesideTheTryItButton) {
    for (const float s : kScales) {
        SCOPED_TRACE("scale " + std::to_string(s));
        const SettingsLayout l = LayoutColumn(SwitchOn(), 840, s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        const float top = l.default_manager_title.bottom;
        EXPECT_NEAR(l.default_manager_card.top, top, kPixelTolerance);

        // The chip (96 DIP) leaves 60 DIP for the switch and 24 DIP of gap: the text ends 180 DIP in.
        EXPECT_NEAR(l.default_manager_text_right, right - 180.0f * s, kPixelTolerance);
        // 35 DIP, the 42 DIP description and 14 DIP.
        ExpectRectNear(l.default_manager_switch_row, {left, top, right, top + 91.0f * s}, "switch row");
        ExpectRectNear(l.default_manager_status_chip,
                       {right - 168.0f * s, top + 21.0f * s, right - 72.0f * s, top + 43.0f * s}, "status chip");
        EXPECT_TRUE(IsZero(l.default_manager_attention_box));
        EXPECT_TRUE(IsZero(l.default_manager_actions[0]));
        EXPECT_TRUE(IsZero(l.default_manager_actions[1]));

        // The three target chips (64 + 140 DIP) share one line under their label.
        const float labelTop = l.default_manager_switch_row.bottom;
        ExpectRectNear(l.default_manager_targets_label, {left, labelTop, right, labelTop + 32.0f * s}, "targets label");
        for (int i = 0; i < 3; ++i) {
            const float x = left + (54.0f + i * 212.0f) * s;
            ExpectRectNear(l.default_manager_target_chips[i],
                           {x, labelTop + 32.0f * s, x + 204.0f * s, labelTop + 68.0f * s},
                           "target chip " + std::to_string(i));
        }
        const float alsoTop = labelTop + 74.0f * s;
        ExpectRectNear(l.default_manager_also_label, {left, alsoTop, right, alsoTop + 32.0f * s}, "also label");
        // Described rows of 31 + 42 + 12 DIP.
        ExpectRectNear(l.recycle_bin_row, {left, alsoTop + 32.0f * s, right, alsoTop + 117.0f * s}, "Recycle Bin row");
        ExpectRectNear(l.external_apps_row, {left, alsoTop + 117.0f * s, right, alsoTop + 202.0f * s}, "other apps row");
        ExpectRectNear(l.experimental_chip,
                       {right - 76.0f * s, l.external_apps_row.top + 9.0f * s, right - 16.0f * s,
                        l.external_apps_row.top + 31.0f * s},
                       "experimental chip");

        // The note box starts 6 DIP lower; the 180 DIP try-it button leaves room for the note beside it.
        const float box = l.external_apps_row.bottom + 6.0f * s;
        ExpectRectNear(l.try_it_button, {left + 54.0f * s, box + 12.0f * s, left + 234.0f * s, box + 44.0f * s},
                       "try-it button");
        ExpectRectNear(l.default_manager_note, {left + 246.0f * s, box + 18.0f * s, right - 16.0f * s, box + 60.0f * s},
                       "note");
        ExpectRectNear(l.default_manager_note_box, {left, box, right, box + 74.0f * s}, "note box");
        ExpectRectNear(l.default_manager_card, {left, top, right, box + 74.0f * s}, "card");
        // The next section follows 24 DIP below the card.
        EXPECT_NEAR(l.section_titles[1].top, l.default_manager_card.bottom + 24.0f * s, kPixelTolerance);
    }
}

TEST(SettingsDefaultManagerLayoutTest, ANarrowCardMovesTheChipUnderTheDescriptionAndTheNoteUnderTheButton) {
    for (const float s : kScales) {
        SCOPED_TRACE("scale " + std::to_string(s));
        // 453 DIP: the text would keep 219 DIP beside the chip, under the 220 it needs.
        const SettingsLayout l = LayoutColumn(SwitchOn(), 453, s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        const float top = l.default_manager_switch_row.top;
        EXPECT_NEAR(l.default_manager_text_right, right - 72.0f * s, kPixelTolerance);
        EXPECT_NEAR(Height(l.default_manager_switch_row), 121.0f * s, kPixelTolerance);
        ExpectRectNear(l.default_manager_status_chip,
                       {left + 54.0f * s, top + 83.0f * s, left + 150.0f * s, top + 105.0f * s}, "status chip");

        // 64 + 140 DIP chips in 453 − 70 DIP: one per line after the first, 44 DIP apart.
        const float chipsTop = l.default_manager_targets_label.bottom;
        ExpectRectNear(l.default_manager_target_chips[0],
                       {left + 54.0f * s, chipsTop, left + 258.0f * s, chipsTop + 36.0f * s}, "chip 0");
        ExpectRectNear(l.default_manager_target_chips[1],
                       {left + 54.0f * s, chipsTop + 44.0f * s, left + 258.0f * s, chipsTop + 80.0f * s}, "chip 1");
        ExpectRectNear(l.default_manager_target_chips[2],
                       {left + 54.0f * s, chipsTop + 88.0f * s, left + 258.0f * s, chipsTop + 124.0f * s}, "chip 2");
        EXPECT_NEAR(l.default_manager_also_label.top, chipsTop + 130.0f * s, kPixelTolerance);

        // 453 − 16 − 246 DIP is under 200 DIP: the note goes 8 DIP below the button, across the card.
        const float box = l.default_manager_note_box.top;
        ExpectRectNear(l.try_it_button, {left + 54.0f * s, box + 12.0f * s, left + 234.0f * s, box + 44.0f * s},
                       "try-it button");
        ExpectRectNear(l.default_manager_note, {left + 54.0f * s, box + 52.0f * s, right - 16.0f * s, box + 94.0f * s},
                       "note");
        EXPECT_NEAR(l.default_manager_note_box.bottom, box + 108.0f * s, kPixelTolerance);
    }
    // At 454 DIP the text keeps its 220 DIP and the chip stays beside it.
    const SettingsLayout wider = LayoutColumn(SwitchOn(), 454, 1.0f);
    EXPECT_NEAR(Height(wider.default_manager_switch_row), 91.0f, kPixelTolerance);
    EXPECT_NEAR(wider.default_manager_status_chip.top, wider.default_manager_switch_row.top + 21.0f, kPixelTolerance);
}

TEST(SettingsDefaultManagerLayoutTest, RepairButtonsSit8DipApartOrTheSecondMoves40DipDown) {
    // Without a painter the buttons are 96 and 200 DIP: from 68 DIP in they fit before 28 DIP from
    // the right edge in a column of 400 DIP and no narrower.
    const struct {
        float column;
        bool twoLines;
    } cases[] = {{840, false}, {400, false}, {399, true}};
    for (const float s : kScales) {
        for (const auto& c : cases) {
            SCOPED_TRACE("column " + std::to_string(c.column) + " DIP, scale " + std::to_string(s));
            WindowViewModel vm = SwitchOn();
            vm.default_manager_state = 2;
            vm.default_manager_attention = true;
            const SettingsLayout l = LayoutColumn(vm, c.column, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float boxTop = l.default_manager_switch_row.bottom + 4.0f * s;
            // 32 DIP, the 42 DIP message, 10 DIP, the button band and 12 DIP.
            const float band = c.twoLines ? 72.0f : 32.0f;
            ExpectRectNear(l.default_manager_attention_box,
                           {left + 16.0f * s, boxTop, right - 16.0f * s, boxTop + (96.0f + band) * s}, "attention box");
            const float buttonTop = boxTop + 84.0f * s;
            ExpectRectNear(l.default_manager_actions[0],
                           {left + 68.0f * s, buttonTop, left + 164.0f * s, buttonTop + 32.0f * s}, "repair");
            if (c.twoLines) {
                ExpectRectNear(l.default_manager_actions[1],
                               {left + 68.0f * s, buttonTop + 40.0f * s, left + 268.0f * s, buttonTop + 72.0f * s},
                               "switch back");
            } else {
                ExpectRectNear(l.default_manager_actions[1],
                               {left + 172.0f * s, buttonTop, left + 372.0f * s, buttonTop + 32.0f * s}, "switch back");
            }
            // Everything after the box moves down 12 DIP below it; no try-it button while it needs repair.
            EXPECT_NEAR(l.default_manager_targets_label.top, l.default_manager_attention_box.bottom + 12.0f * s,
                        kPixelTolerance);
            EXPECT_TRUE(IsZero(l.try_it_button));
            EXPECT_NEAR(l.default_manager_note.left, left + 54.0f * s, kPixelTolerance);
            EXPECT_NEAR(l.default_manager_note.top, l.default_manager_note_box.top + 18.0f * s, kPixelTolerance);
        }
    }
}

TEST(SettingsDefaultManagerLayoutTest, TheAttentionBoxHasNoButtonBandWithoutButtonsAndAButtonAloneStartsAtItsLeft) {
    for (const float s : kScales) {
        WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
        vm.default_manager_state = 2;
        SettingsLayout l = LayoutColumn(vm, 840, s);
        EXPECT_NEAR(Height(l.default_manager_attention_box), (32.0f + 42.0f + 12.0f) * s, kPixelTolerance);
        EXPECT_TRUE(IsZero(l.default_manager_actions[0]));
        EXPECT_TRUE(IsZero(l.default_manager_actions[1]));

        // Only the switch-back button: it takes the first button's place, on one line.
        vm.default_manager_any_on = true;
        l = LayoutColumn(vm, 840, s);
        const float left = SettingsColumnLeft(l, s);
        const float buttonTop = l.default_manager_attention_box.top + 84.0f * s;
        EXPECT_NEAR(Height(l.default_manager_attention_box), (96.0f + 32.0f) * s, kPixelTolerance);
        EXPECT_TRUE(IsZero(l.default_manager_actions[0]));
        ExpectRectNear(l.default_manager_actions[1], {left + 68.0f * s, buttonTop, left + 268.0f * s, buttonTop + 32.0f * s},
                       "switch back alone");

        // A failed task (state 3) shows the box too; states 0 and 1 never do.
        vm.default_manager_state = 3;
        EXPECT_FALSE(IsZero(LayoutColumn(vm, 840, s).default_manager_attention_box));
        for (const int32_t state : {0, 1}) {
            vm.default_manager_state = state;
            EXPECT_TRUE(IsZero(LayoutColumn(vm, 840, s).default_manager_attention_box)) << state;
        }
    }
}

TEST(SettingsDefaultManagerLayoutTest, TheNoteMovesRightForTheCheckMarkAndStandsAloneWhileTheSwitchIsOff) {
    for (const float s : kScales) {
        WindowViewModel vm = SwitchOn();
        vm.default_manager_just_enabled = true;
        SettingsLayout l = LayoutColumn(vm, 840, s);
        float left = SettingsColumnLeft(l, s);
        EXPECT_NEAR(l.default_manager_note.left, left + 270.0f * s, kPixelTolerance);

        // Off: no try-it button; the note starts 54 DIP in, 18 DIP into its box, and the box ends
        // 14 DIP below it.
        vm = SettingsModel(kSettingsPageGeneral);
        l = LayoutColumn(vm, 840, s);
        left = SettingsColumnLeft(l, s);
        const float box = l.default_manager_note_box.top;
        EXPECT_TRUE(IsZero(l.try_it_button));
        ExpectRectNear(l.default_manager_note,
                       {left + 54.0f * s, box + 18.0f * s, SettingsColumnRight(l, s) - 16.0f * s, box + 60.0f * s},
                       "note");
        EXPECT_NEAR(l.default_manager_note_box.bottom, box + 74.0f * s, kPixelTolerance);
    }
}

TEST(SettingsDefaultManagerLayoutTest, TheCardShowsTheTextOfEachState) {
    struct Case {
        const char* name;
        int32_t state;
        bool enabled, attention, justEnabled, saved, keepRunning, launch;
        const wchar_t* drift;
        int32_t chip, repair, note;
    };
    const Case cases[] = {
        {"off", 0, false, false, false, false, false, false, L"", 2468, 0, 2472},
        {"on, just now", 1, true, false, true, true, true, true, L"", 2469, 0, 2723},
        {"on, not taking over windows", 1, true, false, false, false, true, true, L"", 2469, 0, 2722},
        {"on, kept running and launched", 1, true, false, false, true, true, true, L"", 2469, 0, 2722},
        {"on, kept running only", 1, true, false, false, true, true, false, L"", 2469, 0, 2484},
        {"on, not kept running", 1, true, false, false, true, false, true, L"", 2469, 0, 2485},
        {"changed back", 2, true, true, false, false, false, false, L"", 2470, 2489, 2722},
        {"held by another copy", 2, true, true, false, false, false, false, L"D:\\Quorl\\quorl.exe", 2470, 2726, 2722},
        {"changed back, nothing to repair", 2, true, false, false, false, false, false, L"", 2470, 0, 2722},
        {"failed", 3, false, true, false, false, false, false, L"", 2471, 2474, 2472},
    };
    for (const Case& c : cases) {
        WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
        vm.default_manager_state = c.state;
        vm.integration_enabled = c.enabled;
        vm.default_manager_attention = c.attention;
        vm.default_manager_just_enabled = c.justEnabled;
        vm.take_over_explorer_windows_saved = c.saved;
        vm.keep_running_on_close = c.keepRunning;
        vm.launch_on_startup = c.launch;
        vm.default_manager_drift_text = c.drift;
        EXPECT_EQ(DefaultManagerChipTextId(vm), c.chip) << c.name;
        EXPECT_EQ(DefaultManagerRepairTextId(vm), c.repair) << c.name;
        EXPECT_EQ(DefaultManagerNoteTextId(vm), c.note) << c.name;
    }
}

TEST(SettingsDefaultManagerLayoutTest, TheAttentionMessageFallsBackToTheStatesOwnText) {
    UseEnglishTexts();
    ASSERT_FALSE(LocalizedString(2471).empty());
    ASSERT_FALSE(LocalizedString(2488).empty());
    WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
    EXPECT_TRUE(DefaultManagerAttentionText(vm).empty());
    vm.default_manager_state = 3;
    EXPECT_EQ(DefaultManagerAttentionText(vm), LocalizedString(2471));
    vm.default_manager_text = L"Access is denied.";
    EXPECT_EQ(DefaultManagerAttentionText(vm), L"Access is denied.");
    vm.default_manager_state = 2;
    EXPECT_EQ(DefaultManagerAttentionText(vm), LocalizedString(2488));
    vm.default_manager_drift_text = L"Another copy holds it.";
    EXPECT_EQ(DefaultManagerAttentionText(vm), L"Another copy holds it.");
    vm.default_manager_state = 1;
    EXPECT_TRUE(DefaultManagerAttentionText(vm).empty());
}

TEST(SettingsDefaultManagerLayoutTest, WithTheFontsTheRowsGrowWithTheirWrappedTexts) {
    UseEnglishTexts();
    ASSERT_FALSE(LocalizedString(2461).empty());
    for (const float s : kScales) {
        SCOPED_TRACE("scale " + std::to_string(s));
        test::TextMeasuringPainter measuring(s);
        ASSERT_TRUE(measuring.Ready());
        const fluent::Painter* painter = measuring.Get();
        WindowViewModel vm = SwitchOn();
        vm.default_manager_state = 3;
        vm.default_manager_attention = true;
        vm.default_manager_text = L"Could not apply: Access is denied. Details are in the integration log.";

        for (const float column : {840.0f, 400.0f}) {
            SCOPED_TRACE("column " + std::to_string(column));
            const SettingsLayout l = LayoutColumn(vm, column, s, painter);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float chip = painter->MeasureChipWidth(LocalizedString(2471));
            EXPECT_NEAR(Width(l.default_manager_status_chip), chip, kPixelTolerance);
            float textRight = right - 84.0f * s - chip;
            const bool below = textRight - (left + 54.0f * s) < 220.0f * s;
            if (below) textRight = right - 72.0f * s;
            EXPECT_NEAR(l.default_manager_text_right, textRight, kPixelTolerance);
            const float description =
                painter->MeasureSmallTextHeight(LocalizedString(2461), std::max(textRight - left - 54.0f * s, 40.0f * s));
            ASSERT_GT(description, 0.0f);
            EXPECT_NEAR(Height(l.default_manager_switch_row),
                        std::max(35.0f * s + description + (below ? 30.0f * s : 0.0f) + 14.0f * s, 64.0f * s),
                        kPixelTolerance);
            const float message = painter->MeasureSmallTextHeight(vm.default_manager_text, right - left - 92.0f * s);
            // One repair button ("Try again"); "Switch everything back" joins it on its line or the next.
            const float f = painter->MeasureButtonWidth(LocalizedString(2474), {}, false);
            const float g = painter->MeasureButtonWidth(LocalizedString(2475), {}, false);
            const bool twoLines = left + 68.0f * s + f + 8.0f * s + g > right - 28.0f * s;
            EXPECT_NEAR(Height(l.default_manager_attention_box),
                        32.0f * s + message + 10.0f * s + (twoLines ? 72.0f : 32.0f) * s + 12.0f * s, kPixelTolerance);
            EXPECT_NEAR(Width(l.default_manager_actions[0]), f, kPixelTolerance);
            EXPECT_EQ(column == 400.0f, twoLines) << "the two buttons fit on one line only in the wide column";
        }
    }
}

}  // namespace
}  // namespace quorl::ui
