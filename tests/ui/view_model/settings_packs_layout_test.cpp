// The preview packs settings page: the trigger rows at each text size and width, the formats
// section open and closed with its legend, the codec extensions before and after their check (and
// the check itself ending under Wine), the pack cards in every state, the media source, the page's
// rows in order, and its texts in English and Chinese. Without a painter every text takes its 40 DIP
// fallback, so the page is known to the pixel; the wrapping checks measure with the fonts.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "app/window/app_messages.h"
#include "core/ui_language.h"
#include "tests/support/snapshot_window.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/preview/format_catalog.h"
#include "ui/view_model/settings_packs_layout.h"
#include "ui/preview/system_extensions.h"

namespace quorl::ui {
namespace {

// Lays out the preview packs page from records in many states and compares the result with
// positions worked out in DIP. A test takes a record from PacksModel, changes the fields of its
// case, and passes it to LayoutPacks, which picks a window width for the wanted column. Expected
// rectangles mostly start from the bottom of the part above and from the column's edges, so a
// failure points at the step that moved. Other tests compare the status and button texts with
// their states, and one waits for the real codec check to end.
constexpr float kSettingsPacksLayoutHeightDip = 800.0f;

// The base class loads the English tables before and after each test. The text comparisons need
// them, and the test that switches to Chinese relies on the second load to leave nothing behind
// for later tests.
class SettingsPacksLayoutTest : public EnglishTextsTest {};

// Starts with the sections open and the releases present, and with no pack marked as installed.
// Each test gets its own copy by value, so its changes do not reach another test.
WindowViewModel PacksModel() {
    WindowViewModel vm = SettingsModel(kSettingsPagePacks);
    // What a filled record always carries: every pack has a release.
    vm.media_flag_a = true;
    vm.media_flag_b = true;
    vm.raw_flag = true;
    vm.archive_flag = true;
    return vm;
}

// The width is that of the page column, not of the window: a column of 840 DIP is laid out in a
// window of 1100, one of 500 in a window of 604. The height stays at 800 DIP.
SettingsLayout LayoutPacks(const WindowViewModel& vm, float columnDip, float s, const fluent::Painter* painter = nullptr) {
    return LayoutPageColumn(vm, columnDip, kSettingsPacksLayoutHeightDip, s, painter);
}

// Names the column and scale in a failure message, since the nested loops run the same checks many
// times.
std::string SettingsPacksLayoutCase(float columnDip, float s) {
    return "column " + std::to_string(columnDip) + " DIP, scale " + std::to_string(s);
}

// A wide row is 32 DIP plus 32 times the text scale: 64 at 100 %, 72 at 125 % and 80 at 150 %. A
// narrow row is 112 at both text sizes tried. The pair 560 and 559 fixes the border: 560 is still
// wide.
TEST_F(SettingsPacksLayoutTest, TheTriggerRowIs64DipAt100PercentAnd80At150WideAnd112Narrow) {
    const struct {
        int32_t fontScale;
        float columnDip;
        float rowDip;
    } cases[] = {{100, kWideColumnDip, 64}, {150, kWideColumnDip, 80}, {125, kWideColumnDip, 72},
                 {100, 560, 64},            {100, 559, 112},           {100, 500, 112},
                 {150, 500, 112}};
    for (const float s : kScales) {
        for (const auto& c : cases) {
            const std::string what = SettingsPacksLayoutCase(c.columnDip, s) + ", text " + std::to_string(c.fontScale) + " %";
            WindowViewModel vm = PacksModel();
            vm.ui_font_scale = c.fontScale;
            const SettingsLayout l = LayoutPacks(vm, c.columnDip, s);
            // The text scale as a factor. It is applied apart from s, because text sizes change
            // some measures while margins and button heights follow the display scale alone.
            const float g = static_cast<float>(c.fontScale) / 100.0f;
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            // All later positions are taken from these two edges, so a column of the wrong width
            // ends the test here instead of failing in each rectangle.
            ASSERT_NEAR(right - left, c.columnDip * s, kPixelTolerance) << what;

            // The intro's fallback height and a 10 DIP gap, then the title of one text line.
            const float titleTop = FirstContentY(l, s) + 50.0f * s;
            ExpectRectNear(l.preview_trigger_title, {left, titleTop, right, titleTop + 28.0f * g * s}, what + " title");
            const float rowTop = l.preview_trigger_title.bottom;
            ExpectRectNear(l.trigger_row, {left, rowTop, right, rowTop + c.rowDip * s}, what + " trigger row");

            const bool wide = c.columnDip >= 560.0f;
            // In the wide form the control is 220 DIP times the text factor and ends 16 DIP before
            // the edge, so at 150 % it is 330 wide and starts 346 from the right. In the narrow
            // form it spans the row between its margins.
            const float start = wide ? right - (220.0f * g + 16.0f) * s : left + 16.0f * s;
            const float end = right - 16.0f * s;
            const float middle = (start + end) / 2.0f;
            const float band = l.trigger_row.bottom;
            // The segments hang from the row's bottom, from 44 to 12 DIP above it, so they stay 32
            // DIP high when larger text makes the row taller. They meet at the middle without a
            // gap.
            ExpectRectNear(l.trigger_segments[0], {start, band - 44.0f * s, middle, band - 12.0f * s}, what + " first");
            ExpectRectNear(l.trigger_segments[1], {middle, band - 44.0f * s, end, band - 12.0f * s}, what + " second");
        }
    }
}

TEST_F(SettingsPacksLayoutTest, TheDelayAndSizeRowsExistOnlyForTheHoverCard) {
    for (const float s : kScales) {
        for (const float column : {kWideColumnDip, 500.0f}) {
            const std::string what = SettingsPacksLayoutCase(column, s);
            WindowViewModel vm = PacksModel();
            vm.ui_font_scale = 150;
            // The value 0 chooses the hover card, the trigger that has a delay and a size to set.
            // The text size of 150 % makes the wide rows 80 DIP high; the narrow ones are 112.
            vm.preview_trigger = 0;
            const SettingsLayout hover = LayoutPacks(vm, column, s);
            const float left = SettingsColumnLeft(hover, s);
            const float right = SettingsColumnRight(hover, s);
            const float rowDip = column < 560.0f ? 112.0f : 80.0f;
            const D2D1_RECT_F& trigger = hover.trigger_row;
            ExpectRectNear(hover.hover_delay_row, {left, trigger.bottom + 8.0f * s, right, trigger.bottom + (8.0f + rowDip) * s},
                           what + " delay row");
            const float sizeTop = hover.hover_delay_row.bottom + 8.0f * s;
            ExpectRectNear(hover.card_size_row, {left, sizeTop, right, sizeTop + rowDip * s}, what + " size row");
            // At 150 % the wide control takes 240 * 1.5 = 360 DIP, so each of the three segments
            // is 120 wide. In the 500 DIP column 468 remain between the margins, which gives 156
            // each.
            const float start = column < 560.0f ? left + 16.0f * s : right - (240.0f * 1.5f + 16.0f) * s;
            const float step = (right - 16.0f * s - start) / 3.0f;
            for (int i = 0; i < 3; ++i) {
                const float k = static_cast<float>(i);
                ExpectRectNear(hover.hover_delay_segments[i],
                               {start + k * step, hover.hover_delay_row.bottom - 44.0f * s, start + (k + 1) * step,
                                hover.hover_delay_row.bottom - 12.0f * s},
                               what + " delay segment " + std::to_string(i));
                ExpectRectNear(hover.card_size_segments[i],
                               {start + k * step, hover.card_size_row.bottom - 44.0f * s, start + (k + 1) * step,
                                hover.card_size_row.bottom - 12.0f * s},
                               what + " size segment " + std::to_string(i));
            }
            EXPECT_NEAR(hover.formats_title.top, hover.card_size_row.bottom + 24.0f * s, kPixelTolerance) << what;

            // The same record is laid out again with nothing but the trigger changed. LayoutPage
            // starts with a new layout each time, so a zero rectangle below means that the row was
            // not placed, not that an old one was cleared.
            vm.preview_trigger = 1;
            const SettingsLayout space = LayoutPacks(vm, column, s);
            EXPECT_TRUE(IsZero(space.hover_delay_row)) << what;
            EXPECT_TRUE(IsZero(space.card_size_row)) << what;
            for (const D2D1_RECT_F& r : space.hover_delay_segments) EXPECT_TRUE(IsZero(r)) << what << Describe(r);
            for (const D2D1_RECT_F& r : space.card_size_segments) EXPECT_TRUE(IsZero(r)) << what << Describe(r);
            // The formats follow the trigger row at once.
            EXPECT_NEAR(space.formats_title.top, space.trigger_row.bottom + 24.0f * s, kPixelTolerance) << what;
        }
    }
}

// The closed card is the height of its expander: 12 DIP of space, a 26 DIP heading, the summary's
// 40 DIP fallback and 12 DIP more make 90. The heading and summary begin 54 DIP inside the card
// and stop 48 before its right edge.
TEST_F(SettingsPacksLayoutTest, TheFormatsSectionClosedKeepsItsExpanderAndSummaryOnly) {
    for (const float s : kScales) {
        WindowViewModel vm = PacksModel();
        // 3 is binary 011, which clears the third bit, the one that belongs to
        // section_expanders[2].
        vm.expanded_sections = 3;
        const SettingsLayout l = LayoutPacks(vm, kWideColumnDip, s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        const float titleBottom = l.formats_title.bottom;
        EXPECT_NEAR(Height(l.formats_title), 28.0f * s, kPixelTolerance);
        ExpectRectNear(l.formats_heading, {left + 54.0f * s, titleBottom + 12.0f * s, right - 48.0f * s, titleBottom + 38.0f * s},
                       "heading");
        ExpectRectNear(l.formats_summary, {left + 54.0f * s, titleBottom + 38.0f * s, right - 48.0f * s, titleBottom + 78.0f * s},
                       "summary");
        // The expander covers the full width and height of the closed card, so it also lies under
        // the heading and the summary.
        ExpectRectNear(l.section_expanders[2], {left, titleBottom, right, titleBottom + 90.0f * s}, "expander");
        ExpectRectNear(l.formats_card, {left, titleBottom, right, l.section_expanders[2].bottom}, "card");
        EXPECT_TRUE(IsZero(l.legend_line));
        EXPECT_TRUE(IsZero(l.legend_note));
        EXPECT_TRUE(IsZero(l.format_table));
        for (const D2D1_RECT_F& chip : l.legend_chips) EXPECT_TRUE(IsZero(chip)) << Describe(chip);
        // The next section moves up to the closed card with the usual 24 DIP gap, so the hidden
        // legend and table leave no empty room.
        EXPECT_NEAR(l.extensions_title.top, l.formats_card.bottom + 24.0f * s, kPixelTolerance);
        // The expander of the other pages stays empty here.
        EXPECT_TRUE(IsZero(l.section_expanders[0]));
        EXPECT_TRUE(IsZero(l.section_expanders[1]));
        EXPECT_TRUE(IsZero(l.section_expanders[3]));
    }
}

// The legend's chips flow from the card's text edge, 10 DIP apart; the dashed-line note stays on
// their line while more than 250 DIP (at 100 %) remain, else it starts a line below; the format rows
// follow the legend.
TEST_F(SettingsPacksLayoutTest, TheLegendFlowsAndTheFormatRowsFollowIt) {
    // Without a painter the chips are 100, 100 and 180 DIP wide. In the 300 DIP column the text
    // runs from 54 to 284: the second chip ends at 264 and fits, but the third would run from 274
    // to 454 and wraps. In the 840 column the note needs 250 DIP at 100 % and 375 at 150 %,
    // against the 364 that remain.
    const struct {
        float columnDip;
        int32_t fontScale;
        bool noteOnChipLine;
        bool thirdChipWraps;
    } cases[] = {// 364 DIP remain beside the chips: enough at 100 %, not at 150 %.
                 {kWideColumnDip, 100, true, false},
                 {kWideColumnDip, 150, false, false},
                 {500, 100, false, false},
                 {300, 100, false, true}};
    for (const float s : kScales) {
        for (const auto& c : cases) {
            const std::string what = SettingsPacksLayoutCase(c.columnDip, s) + ", text " + std::to_string(c.fontScale) + " %";
            WindowViewModel vm = PacksModel();
            vm.ui_font_scale = c.fontScale;
            const float g = static_cast<float>(c.fontScale) / 100.0f;
            const SettingsLayout l = LayoutPacks(vm, c.columnDip, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float textLeft = left + 54.0f * s;
            const float ctrlRight = right - 16.0f * s;
            const float lineTop = l.section_expanders[2].bottom + 4.0f * s;
            const float chipHeight = 24.0f * g * s;
            ExpectRectNear(l.legend_chips[0], {textLeft, lineTop, textLeft + 100.0f * s, lineTop + chipHeight}, what + " chip 0");
            ExpectRectNear(l.legend_chips[1], {textLeft + 110.0f * s, lineTop, textLeft + 210.0f * s, lineTop + chipHeight},
                           what + " chip 1");
            const float thirdLeft = c.thirdChipWraps ? textLeft : textLeft + 220.0f * s;
            // A wrapped chip goes 30 DIP lower, times the text factor, and is itself 24 times that
            // factor high, so 6 DIP stay free between the lines at 100 %.
            const float thirdTop = c.thirdChipWraps ? lineTop + 30.0f * g * s : lineTop;
            // A chip never passes the control edge.
            const float thirdRight = std::min(thirdLeft + 180.0f * s, ctrlRight);
            ExpectRectNear(l.legend_chips[2], {thirdLeft, thirdTop, thirdRight, thirdTop + chipHeight}, what + " chip 2");

            D2D1_RECT_F note{};
            if (c.noteOnChipLine) {
                // Beside the chips the note starts 6 DIP after the last one and 2 DIP lower, and
                // keeps its 40 DIP fallback height.
                note = {thirdRight + 6.0f * s, thirdTop + 2.0f * s, ctrlRight, thirdTop + 42.0f * s};
            } else {
                // Below the chips the note returns to the text edge. The step of 32 DIP grows with
                // the text, to 48 at 150 %, while the note's fallback height of 40 does not.
                note = {textLeft, thirdTop + 32.0f * g * s, ctrlRight, thirdTop + 32.0f * g * s + 40.0f * s};
            }
            ExpectRectNear(l.legend_note, note, what + " note");
            // The legend ends 14 DIP below whichever reaches lower. With the note beside the chips
            // at 100 % that is the note, at 42 against 24 DIP, so the legend is 56 DIP high.
            const float legendEnd = std::max(note.bottom, thirdTop + chipHeight) + 14.0f * s;
            ExpectRectNear(l.legend_line, {textLeft, lineTop, ctrlRight, legendEnd}, what + " legend line");

            // Called here without outputs, just for the height it returns. The measuring function
            // gives each text that is not empty 40 DIP, the fallback the page itself uses without
            // a painter, so the two heights can be compared; the width it is offered is ignored.
            const float rows = LayoutFormatSupport(left, legendEnd, right, s, nullptr, nullptr,
                                                   [s](std::wstring_view text, float) { return text.empty() ? 0.0f : 40.0f * s; });
            ExpectRectNear(l.format_table, {left, legendEnd, right, legendEnd + rows}, what + " format table");
            // Both sides of the check above depend on the format layout, so this lower bound makes
            // sure that the table is not simply empty.
            EXPECT_GT(rows, 200.0f * s) << what << ": the catalogue's eight groups";
            ExpectRectNear(l.formats_card, {left, l.formats_title.bottom, right, l.format_table.bottom}, what + " card");
        }
    }
}

// Index 0 is HEIF, 1 HEVC, 2 AV1 and 3 WebP. While the bit for an ended check is missing, a
// missing extension bit says nothing, so the page must show "Checking" and no Get. Once it is set,
// a missing bit means not installed. The second half lays the same record out again with the check
// ended and HEVC present.
TEST_F(SettingsPacksLayoutTest, ExtensionsSayCheckingWithoutGetUntilTheCheckHasEnded) {
    for (const float s : kScales) {
        WindowViewModel vm = PacksModel();
        vm.system_extensions = 0;
        SettingsLayout l = LayoutPacks(vm, kWideColumnDip, s);
        const float right = SettingsColumnRight(l, s);
        const float ctrlRight = right - 16.0f * s;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(CodecExtensionStateText(vm, i), L"Checking") << i;
            EXPECT_FALSE(CodecExtensionHasGet(vm, i)) << i;
            EXPECT_TRUE(IsZero(l.extension_get_buttons[i])) << i << " " << Describe(l.extension_get_buttons[i]);
            EXPECT_NEAR(l.extension_chips[i].right, ctrlRight, kPixelTolerance) << i;
            // The text stops 138 DIP before the card's edge: the 16 DIP margin, the 110 DIP chip
            // and 12 DIP between chip and text.
            EXPECT_NEAR(l.extension_texts[i].right, right - (28.0f + 110.0f) * s, kPixelTolerance) << i;
        }
        EXPECT_EQ(PackFormatSummary(vm), L"173 formats · Preview packs 0/4 · Checking system extensions");

        // Checked with HEVC present: HEIF and AV1 offer Get, HEVC is installed, WebP has no Store product.
        vm.system_extensions = kExtensionsChecked | kExtensionHevc;
        vm.installed_pack_count = 2;
        l = LayoutPacks(vm, kWideColumnDip, s);
        // Two separate conditions decide about Get: HEVC has none because it is installed, and
        // WebP has none although it is missing.
        const bool get[4] = {true, false, true, false};
        const wchar_t* state[4] = {L"Not installed", L"Installed", L"Not installed", L"Not installed"};
        for (int i = 0; i < 4; ++i) {
            const std::string what = "extension " + std::to_string(i);
            EXPECT_EQ(CodecExtensionStateText(vm, i), state[i]) << what;
            EXPECT_EQ(CodecExtensionHasGet(vm, i), get[i]) << what;
            const D2D1_RECT_F& row = l.extension_rows[i];
            // The controls are centred on the row: in a row of 92 DIP the 32 DIP button runs from
            // 30 to 62. The chip is 24 high and therefore sits 4 DIP lower than the button's top.
            const float band = (row.top + row.bottom) / 2.0f - 16.0f * s;
            float x = ctrlRight;
            if (get[i]) {
                ExpectRectNear(l.extension_get_buttons[i], {x - 96.0f * s, band, x, band + 32.0f * s}, what + " Get");
                // The button's 96 DIP and a 10 DIP gap push the chip to the left. The text gives
                // up the same 106 DIP, so it does not run under the chip.
                x -= (96.0f + 10.0f) * s;
            } else {
                EXPECT_TRUE(IsZero(l.extension_get_buttons[i])) << what;
            }
            ExpectRectNear(l.extension_chips[i], {x - 110.0f * s, band + 4.0f * s, x, band + 28.0f * s}, what + " chip");
            const float textRight = right - (28.0f + 110.0f + (get[i] ? 106.0f : 0.0f)) * s;
            ExpectRectNear(l.extension_texts[i], {SettingsColumnLeft(l, s) + 54.0f * s, row.top + 10.0f * s, textRight,
                                                  row.top + 80.0f * s},
                           what + " text");
            // 12 DIP over the text's 26 + 14 + 40 DIP.
            EXPECT_NEAR(Height(row), 92.0f * s, kPixelTolerance) << what;
        }
        // The summary counts two things apart: the packs come from installed_pack_count, the
        // extensions from the bits. The bit for the ended check is not counted, so HEVC alone
        // gives 1/4.
        EXPECT_EQ(PackFormatSummary(vm), L"173 formats · Preview packs 2/4 · System extensions 1/4");
    }
}

// One DIP decides the form: at 620 the row is 92 high with the controls at the side; at 619 it is
// 126 high, the text runs to the control edge, and the controls get a band at the bottom.
TEST_F(SettingsPacksLayoutTest, NarrowExtensionRowsPutTheirControlsUnderTheText) {
    for (const float s : kScales) {
        WindowViewModel vm = PacksModel();
        vm.system_extensions = kExtensionsChecked;
        // 620 DIP at 100 % is the narrowest column that keeps the controls beside the text.
        const SettingsLayout beside = LayoutPacks(vm, 620, s);
        EXPECT_NEAR(Height(beside.extension_rows[0]), 92.0f * s, kPixelTolerance);
        const SettingsLayout under = LayoutPacks(vm, 619, s);
        const float ctrlRight = SettingsColumnRight(under, s) - 16.0f * s;
        for (int i = 0; i < 4; ++i) {
            const std::string what = "extension " + std::to_string(i);
            const D2D1_RECT_F& row = under.extension_rows[i];
            EXPECT_NEAR(Height(row), (46.0f + 80.0f) * s, kPixelTolerance) << what;
            EXPECT_NEAR(under.extension_texts[i].right, ctrlRight, kPixelTolerance) << what;
            // The band starts 42 DIP above the row's bottom; with a 32 DIP button, 10 DIP remain
            // below it.
            const float band = row.bottom - 42.0f * s;
            EXPECT_NEAR(under.extension_chips[i].top, band + 4.0f * s, kPixelTolerance) << what;
            // No extension is marked as present in this record, so the first three rows have a Get
            // button and the WebP row does not.
            if (i < 3) {
                ExpectRectNear(under.extension_get_buttons[i], {ctrlRight - 96.0f * s, band, ctrlRight, band + 32.0f * s},
                               what + " Get");
            } else {
                EXPECT_TRUE(IsZero(under.extension_get_buttons[i])) << "no Get for WebP";
            }
        }
        // At 150 % the text needs 930 DIP beside the controls.
        vm.ui_font_scale = 150;
        // The border grows with the text, 620 * 1.5 = 930, so the 840 DIP column now puts the
        // controls underneath. Only the first text line grows, from 26 to 39 DIP, and the row
        // becomes 46 + 39 + 14 + 40 = 139 high.
        EXPECT_NEAR(Height(LayoutPacks(vm, 840, s).extension_rows[0]), (46.0f + 39.0f + 14.0f + 40.0f) * s,
                    kPixelTolerance);
    }
}

// Under Wine no codec extension is installed, yet the check must end: the page then offers Get for
// every missing extension with a Store product, and never for WebP.
TEST_F(SettingsPacksLayoutTest, TheCodecCheckEndsUnderWineAndThePageOffersGetForWhatIsMissing) {
    quorl::test::SnapshotWindow window;
    // The window has to exist before the check is asked for, because its handle is passed along as
    // the receiver of the closing message.
    ASSERT_NE(window.Handle(), nullptr);

    // This first call gives the bits known so far, which may still lack the one for an ended
    // check; the loop below waits for it.
    uint32_t bits = QuerySystemExtensions(false, window.Handle(), quorl::AppMessage::SettingsSnapshotReady);
    // The check posts to the window it was started for when it ends; one started earlier for another
    // window may still be running, so the bits are asked for again at each turn (a cheap read).
    window.PumpUntil(
        [&] {
            bits = QuerySystemExtensions(false, window.Handle(), quorl::AppMessage::SettingsSnapshotReady);
            return (bits & kExtensionsChecked) != 0;
        },
        20000);
    // The expectations below read a missing extension bit as "not installed", which holds only
    // after the check has ended, so the test stops here otherwise.
    ASSERT_NE(bits & kExtensionsChecked, 0u) << "the check never ended";

    WindowViewModel vm = PacksModel();
    vm.system_extensions = bits;
    const SettingsLayout l = LayoutPacks(vm, kWideColumnDip, 1.0f);
    EXPECT_EQ(PackFormatSummary(vm).find(L"Checking"), std::wstring::npos);
    for (int i = 0; i < 4; ++i) {
        // The expectation is taken from the bits found at run time, not from a fixed list, so the
        // test also holds on a system where some of the extensions are installed.
        const bool present = (bits & (1u << i)) != 0;
        EXPECT_EQ(CodecExtensionStateText(vm, i), present ? L"Installed" : L"Not installed") << i;
        // Get must appear exactly when the extension is missing and is not WebP, the one at index
        // 3; a button too many fails just as a missing one does.
        EXPECT_EQ(!IsZero(l.extension_get_buttons[i]), !present && i != 3) << i;
    }
    EXPECT_TRUE(IsZero(l.extension_get_buttons[3])) << "WebP has no Store product";
}

// The states are decided in order. A busy pack comes first, whatever its other flags say:
// "Updating" if installed, else "Installing". Then an installed pack is "Off" when disabled, else
// "Installed" with its version, and without a version no blank is left at the end. Last, the
// release decides between "Not installed" and "Not published". The kind is 1 while busy, 2 when
// installed and switched on, and 0 otherwise.
TEST_F(SettingsPacksLayoutTest, PackStateTextsAndKinds) {
    const struct {
        bool published, installed, busy, enabled;
        const wchar_t* version;
        const wchar_t* text;
        int32_t kind;
    } cases[] = {
        {true, true, true, true, L"6.1", L"Updating", 1},
        {true, false, true, true, L"", L"Installing", 1},
        {false, false, true, false, L"", L"Installing", 1},
        {true, true, false, true, L"6.1", L"Installed 6.1", 2},
        {true, true, false, true, L"", L"Installed", 2},
        {true, true, false, false, L"6.1", L"Off", 0},
        {true, false, false, true, L"", L"Not installed", 0},
        {false, false, false, true, L"", L"Not published", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const PackState state = PackStateText(c.published, c.installed, c.busy, c.enabled, c.version);
        EXPECT_EQ(state.text, c.text) << "case " << i;
        EXPECT_EQ(state.kind, c.kind) << "case " << i;
    }
    // An update button needs three things at once: an installed pack, no running operation and an
    // offered version. The calls after this one take away one of them each and must give an empty
    // text.
    EXPECT_EQ(PackUpdateButtonText(true, false, L"6.2"), L"Update to 6.2");
    EXPECT_TRUE(PackUpdateButtonText(true, true, L"6.2").empty()) << "busy";
    EXPECT_TRUE(PackUpdateButtonText(false, false, L"6.2").empty()) << "not installed";
    EXPECT_TRUE(PackUpdateButtonText(true, false, std::wstring()).empty()) << "no offer";

    // One card is carried through its states, so each step keeps the flags set before it. "Cancel"
    // wins while the card is busy, installed or not; at rest an installed pack offers "Remove".
    PackCardState card;
    card.published = true;
    EXPECT_EQ(PackMainButtonText(card), L"Download and install");
    card.busy = true;
    EXPECT_EQ(PackMainButtonText(card), L"Cancel");
    card.installed = true;
    EXPECT_EQ(PackMainButtonText(card), L"Cancel");
    card.busy = false;
    EXPECT_EQ(PackMainButtonText(card), L"Remove");
    // The reset also takes away the release set at the start, which is what the last two checks
    // need.
    card = {};
    EXPECT_EQ(PackMainButtonText(card), L"Not published");
    card.busy = true;
    EXPECT_EQ(PackMainButtonText(card), L"Cancel") << "a pack without a release can still cancel its install";
}

TEST_F(SettingsPacksLayoutTest, PackStateAndTextsInChinese) {
    // Replaces the string tables that the fixture has just loaded in English. The texts below are
    // looked up after this call, so they come from the Chinese tables.
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(PackStateText(true, true, false, true, L"6.1").text, L"\u5DF2\u5B89\u88C5 6.1");
    EXPECT_EQ(PackStateText(false, false, false, true, std::wstring()).text, L"\u5C1A\u672A\u53D1\u5E03");
    EXPECT_EQ(PackUpdateButtonText(true, false, L"6.2"), L"\u66F4\u65B0\u5230 6.2");
    WindowViewModel vm = PacksModel();
    vm.installed_pack_count = 2;
    // No extension bits have been set in this record, so the last part of the summary says that
    // the check is still running instead of giving a count.
    EXPECT_EQ(PackFormatSummary(vm), L"\u5171 173 \u79CD\u683C\u5F0F \u00B7 \u589E\u5F3A\u5305 2/4 \u00B7 "
                                     L"\u7CFB\u7EDF\u6269\u5C55\u68C0\u6D4B\u4E2D");
    // HEIF and WebP are two of the four extensions, so the summary counts 2/4, and the bit for the
    // ended check adds nothing to it.
    vm.system_extensions = kExtensionsChecked | kExtensionHeif | kExtensionWebP;
    EXPECT_EQ(PackFormatSummary(vm), L"\u5171 173 \u79CD\u683C\u5F0F \u00B7 \u589E\u5F3A\u5305 2/4 \u00B7 "
                                     L"\u7CFB\u7EDF\u6269\u5C55 2/4");
    EXPECT_EQ(CodecExtensionStateText(vm, 3), L"\u5DF2\u5B89\u88C5");
    EXPECT_EQ(CodecGetButtonText(), L"\u83B7\u53D6");
}

// A card in the wide layout: the chip 19 DIP below the top (left of the switch when the card has
// one), the description from 40 DIP, the buttons 12 DIP below it, and the message box 46 DIP below
// the buttons' top; narrow cards put the chip on a line of its own.
TEST_F(SettingsPacksLayoutTest, PackCardsPlaceChipSwitchButtonsAndMessage) {
    // The last case is wide by its column but not by its layout: at 150 % text a card needs 840
    // DIP to be wide, so one of 800 takes the narrow form.
    const struct {
        const char* name;
        float columnDip;
        int32_t fontScale;
        bool installed;
        bool message;
    } cases[] = {
        {"wide, installed", kWideColumnDip, 100, true, false},
        {"wide, installed, message", kWideColumnDip, 100, true, true},
        {"wide, not installed", kWideColumnDip, 100, false, false},
        {"narrow, installed, message", 500, 100, true, true},
        {"wide column, large text", 800, 150, true, false},
    };
    for (const float s : kScales) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.name) + ", scale " + std::to_string(s);
            WindowViewModel vm = PacksModel();
            vm.ui_font_scale = c.fontScale;
            vm.image_pack_present = c.installed;
            vm.images_enabled = true;
            vm.image_status_text = L"1.4";
            if (c.message) vm.image_message = L"Downloaded 12 MB";
            const SettingsLayout l = LayoutPacks(vm, c.columnDip, s);
            const float g = static_cast<float>(c.fontScale) / 100.0f;
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float textLeft = left + 54.0f * s;
            const float ctrlRight = right - 16.0f * s;
            // The 560 DIP border is multiplied by the text factor, and a column of exactly that
            // width is still wide.
            const bool narrowCards = 560.0f * g * s > right - left;
            const PackCardRects& card = l.image_pack_card;
            const float y0 = l.images_title.bottom;
            // The top of the chip's line, from which the switch and the chip are both placed. In a
            // narrow card it lies 44 DIP down, times the text factor, so 66 at 150 %.
            const float f = narrowCards ? y0 + 44.0f * g * s : y0 + 19.0f * s;

            float chipRight = ctrlRight;
            if (c.installed) {
                ExpectRectNear(card.switch_rect, {ctrlRight - 42.0f * s, f - 5.0f * s, ctrlRight, f + 27.0f * s}, what + " switch");
                // The switch takes the right edge and the chip moves 12 DIP to its left; without a
                // switch the chip itself ends at the control edge.
                chipRight = card.switch_rect.left - 12.0f * s;
            } else {
                EXPECT_TRUE(IsZero(card.switch_rect)) << what;
            }
            ExpectRectNear(card.state_chip, {chipRight - 96.0f * s, f, chipRight, f + 24.0f * g * s}, what + " chip");
            EXPECT_NEAR(l.image_pack_description_height, 40.0f * s, kPixelTolerance) << what;
            const float descriptionTop = narrowCards ? card.state_chip.bottom + 12.0f * s : y0 + 40.0f * s;
            // The description's 40 DIP fallback and a 12 DIP gap. In a wide card the buttons
            // therefore start 92 DIP below the top.
            const float buttons = descriptionTop + 52.0f * s;
            ExpectRectNear(card.main_button, {ctrlRight - 96.0f * s, buttons, ctrlRight, buttons + 32.0f * s}, what + " main");
            EXPECT_TRUE(IsZero(card.update_button)) << what << ": the record carries no update offer";
            // The 32 DIP button and 14 DIP below it. A wide card without a message ends here, at
            // 40 + 52 + 46 = 138 DIP.
            float bottom = buttons + 46.0f * s;
            if (c.message) {
                ExpectRectNear(card.message_box, {textLeft - 8.0f * s, bottom - 4.0f * s, ctrlRight, bottom + 52.0f * s},
                               what + " message");
                // The box takes 56 DIP, starting 4 above the old bottom and ending 52 below it.
                // Adding 64 leaves 12 DIP under the box and makes the wide card 202 high.
                bottom += 64.0f * s;
            } else {
                EXPECT_TRUE(IsZero(card.message_box)) << what;
            }
            ExpectRectNear(card.card, {left, y0, right, bottom}, what + " card");
            // The RAW card follows 12 DIP lower, without its switch while it is not installed.
            EXPECT_NEAR(l.raw_pack_card.card.top, bottom + 12.0f * s, kPixelTolerance) << what;
            // This record marks just the image pack as installed, so the RAW card shows that a
            // switch depends on the card's own pack.
            EXPECT_TRUE(IsZero(l.raw_pack_card.switch_rect)) << what;
            // The media card never has its own switch; its switch rectangle is the media source's.
            EXPECT_EQ(l.media_pack_card.switch_rect.top == 0.0f, !MediaSourceHasSwitch(vm)) << what;
        }
    }
}

// The chosen source decides, not whatever happens to be available: with a custom FFmpeg chosen and
// state 0 the line reports an invalid path even though the media pack is present. A disabled
// source is still named, after "Off". The release flag changes just the advice given when there is
// no source, where downloading is suggested only if a release exists.
TEST_F(SettingsPacksLayoutTest, TheMediaSourceLineFollowsTheChosenSourceAndItsState) {
    const struct {
        bool useCustom;
        uint32_t state;
        bool enabled;
        bool mediaPresent;
        bool published;
        const wchar_t* text;
        bool hasSwitch;
    } cases[] = {
        {true, 2, true, false, true, L"Source: existing FFmpeg (user file, not verified)", true},
        {true, 2, false, false, true, L"Off; selected source: existing FFmpeg", true},
        {true, 0, true, true, true, L"Source: existing FFmpeg (invalid path; choose again)", true},
        {false, 0, true, false, true, L"No media source available; download a pack or choose existing FFmpeg", false},
        {false, 0, true, false, false, L"No media source available; choose existing FFmpeg", false},
        {false, 1, true, true, true, L"Source: Quorl-managed pack", true},
        {false, 1, false, true, true, L"Off; selected source: Quorl-managed pack", true},
    };
    for (const float s : kScales) {
        for (const auto& c : cases) {
            WindowViewModel vm = PacksModel();
            vm.ffmpeg_use_custom = c.useCustom;
            vm.media_engine_state = c.state;
            vm.ffmpeg_enabled = c.enabled;
            vm.media_pack_present = c.mediaPresent;
            vm.media_flag_a = c.published;
            EXPECT_EQ(MediaSourceStatusText(vm), c.text);
            // The switch is missing only where no custom FFmpeg is chosen and the state is 0,
            // because then there is no source to turn on or off. An invalid custom path keeps its
            // switch.
            EXPECT_EQ(MediaSourceHasSwitch(vm), c.hasSwitch) << MediaSourceStatusText(vm);
            const SettingsLayout l = LayoutPacks(vm, kWideColumnDip, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float top = l.media_pack_card.card.bottom + 12.0f * s;
            ExpectRectNear(l.media_source_row, {left, top, right, top + 87.0f * s}, "source row");
            if (c.hasSwitch) {
                // The row is 47 DIP plus the 40 DIP text fallback, so its middle lies at 43.5. The
                // switch is 42 by 32 DIP around that middle and ends 16 DIP before the edge.
                const float middle = top + 43.5f * s;
                ExpectRectNear(l.media_pack_card.switch_rect,
                               {right - 58.0f * s, middle - 16.0f * s, right - 16.0f * s, middle + 16.0f * s}, "switch");
            } else {
                EXPECT_TRUE(IsZero(l.media_pack_card.switch_rect)) << Describe(l.media_pack_card.switch_rect);
            }
            // One card encloses the source row, the custom FFmpeg row and the path row, so it
            // grows when the path row does.
            ExpectRectNear(l.media_source_card, {left, top, right, l.ffmpeg_path_row.bottom}, "source card");
        }
    }
}

// Paths that differ only in letter case count as the same, so nothing is offered for them. An
// empty choice differs from any found path and does get the offer, while an empty found path never
// leads to one.
TEST_F(SettingsPacksLayoutTest, UseFoundAppearsOnlyForAFoundFfmpegThatDiffersBeyondLetterCase) {
    const struct {
        const wchar_t* found;
        const wchar_t* chosen;
        bool offered;
    } cases[] = {
        {L"C:\\Tools\\FFMPEG.EXE", L"c:\\tools\\ffmpeg.exe", false},
        {L"C:\\Tools\\ffmpeg.exe", L"D:\\ffmpeg\\ffmpeg.exe", true},
        {L"C:\\Tools\\ffmpeg.exe", L"", true},
        {L"", L"D:\\ffmpeg\\ffmpeg.exe", false},
    };
    for (const float s : kScales) {
        for (const auto& c : cases) {
            WindowViewModel vm = PacksModel();
            vm.system_ffmpeg_path = c.found;
            vm.ffmpeg_custom_path = c.chosen;
            EXPECT_EQ(FfmpegFoundDiffers(vm), c.offered);
            const SettingsLayout l = LayoutPacks(vm, kWideColumnDip, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float ctrlRight = right - 16.0f * s;
            // The custom FFmpeg row: 47 DIP and its one measured text.
            ExpectRectNear(l.custom_ffmpeg_row, {left, l.media_source_row.bottom, right, l.media_source_row.bottom + 87.0f * s},
                           "custom row");
            const float top = l.custom_ffmpeg_row.bottom;
            // The offer makes the path row 20 DIP higher.
            const float rowDip = c.offered ? 110.0f : 90.0f;
            ExpectRectNear(l.ffmpeg_path_row, {left, top, right, top + rowDip * s}, "path row");
            // The buttons are placed from the bottom of the row, 44 to 12 DIP above it, so the
            // extra height of an offer goes above them.
            const float band = l.ffmpeg_path_row.bottom - 44.0f * s;
            ExpectRectNear(l.browse_ffmpeg_button, {ctrlRight - 96.0f * s, band, ctrlRight, band + 32.0f * s}, "Browse");
            if (c.offered) {
                // The second button stands 8 DIP to the left of Browse in the same band, and both
                // have the 96 DIP fallback width.
                const float x = l.browse_ffmpeg_button.left - 8.0f * s;
                ExpectRectNear(l.use_found_button, {x - 96.0f * s, band, x, band + 32.0f * s}, "Use found");
            } else {
                EXPECT_TRUE(IsZero(l.use_found_button)) << Describe(l.use_found_button);
            }
        }
    }
}

// The page from top to bottom with every state that adds a row: each part follows the one before
// at its gap, and the content height ends 24 DIP below the isolation note.
TEST_F(SettingsPacksLayoutTest, ThePageRunsFromTheTriggerToTheIsolationNote) {
    for (const float s : kScales) {
        for (const float column : {kWideColumnDip, 500.0f}) {
            const std::string what = SettingsPacksLayoutCase(column, s);
            WindowViewModel vm = PacksModel();
            // A check that has ended with nothing found gives the three extensions with a Store
            // product their Get buttons. Media state 1 with the pack present makes the managed
            // pack the source, so the source row has its switch.
            vm.system_extensions = kExtensionsChecked;
            vm.media_pack_present = true;
            vm.media_engine_state = 1;
            vm.archive_pack_present = true;
            const SettingsLayout l = LayoutPacks(vm, column, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const bool narrow = column < 560.0f;

            EXPECT_NEAR(l.extensions_title.top, l.formats_card.bottom + 24.0f * s, kPixelTolerance) << what;
            EXPECT_NEAR(l.extension_rows[0].top, l.extensions_title.bottom, kPixelTolerance) << what;
            for (int i = 1; i < 4; ++i) EXPECT_NEAR(l.extension_rows[i].top, l.extension_rows[i - 1].bottom, kPixelTolerance);
            const float noteTop = l.extension_rows[3].bottom + 12.0f * s;
            ExpectRectNear(l.extensions_note, {left + 16.0f * s, noteTop, right - 16.0f * s, noteTop + 40.0f * s}, what + " note");
            ExpectRectNear(l.extensions_card, {left, l.extensions_title.bottom, right, l.extensions_note.bottom + 14.0f * s},
                           what + " extensions card");

            // The packs title stands apart from the section titles: it has a 30 DIP gap above it
            // and is 32 high, against 24 and 28 for the others.
            const float packsTop = l.extensions_card.bottom + 30.0f * s;
            ExpectRectNear(l.packs_title, {left, packsTop, right, packsTop + 32.0f * s}, what + " packs title");
            // The narrow folder row is 40 DIP higher. Its button is placed from the bottom in both
            // forms, 48 to 16 DIP above it.
            const float folderDip = narrow ? 116.0f : 76.0f;
            ExpectRectNear(l.packs_folder_row, {left, l.packs_title.bottom, right, l.packs_title.bottom + folderDip * s},
                           what + " folder row");
            const float folderBottom = l.packs_folder_row.bottom;
            ExpectRectNear(l.open_packs_folder_button,
                           {right - 112.0f * s, folderBottom - 48.0f * s, right - 16.0f * s, folderBottom - 16.0f * s},
                           what + " open folder");
            ExpectRectNear(l.media_title, {left, folderBottom + 24.0f * s, right, folderBottom + 52.0f * s}, what);
            EXPECT_NEAR(l.media_pack_card.card.top, l.media_title.bottom, kPixelTolerance) << what;
            EXPECT_NEAR(l.media_source_row.top, l.media_pack_card.card.bottom + 12.0f * s, kPixelTolerance) << what;
            EXPECT_NEAR(l.images_title.top, l.media_source_card.bottom + 24.0f * s, kPixelTolerance) << what;
            EXPECT_NEAR(Height(l.images_title), 28.0f * s, kPixelTolerance) << what;
            EXPECT_NEAR(l.image_pack_card.card.top, l.images_title.bottom, kPixelTolerance) << what;
            EXPECT_NEAR(l.raw_pack_card.card.top, l.image_pack_card.card.bottom + 12.0f * s, kPixelTolerance) << what;
            EXPECT_NEAR(l.archives_title.top, l.raw_pack_card.card.bottom + 24.0f * s, kPixelTolerance) << what;
            EXPECT_NEAR(l.archive_pack_card.card.top, l.archives_title.bottom, kPixelTolerance) << what;
            EXPECT_FALSE(IsZero(l.archive_pack_card.switch_rect)) << what << ": an installed archive pack has its switch";
            EXPECT_NEAR(l.archive_pack_card.state_chip.right, l.archive_pack_card.switch_rect.left - 12.0f * s, kPixelTolerance)
                << what;

            EXPECT_NEAR(l.advanced_title.top, l.archive_pack_card.card.bottom + 24.0f * s, kPixelTolerance) << what;
            ExpectRectNear(l.auto_update_row, {left, l.advanced_title.bottom, right, l.advanced_title.bottom + 87.0f * s},
                           what + " auto update");
            ExpectRectNear(l.keep_packs_row, {left, l.auto_update_row.bottom, right, l.auto_update_row.bottom + 87.0f * s},
                           what + " keep packs");
            ExpectRectNear(l.advanced_card, {left, l.advanced_title.bottom, right, l.keep_packs_row.bottom}, what + " card");
            const float isolationTop = l.keep_packs_row.bottom + 12.0f * s;
            ExpectRectNear(l.isolation_note, {left, isolationTop, right, isolationTop + 44.0f * s}, what + " isolation");
            // The height is counted from the content's origin, so the position of the title bar
            // drops out of it, and 20 DIP are added to the 24 below the note.
            EXPECT_NEAR(l.content_height, l.isolation_note.bottom + 24.0f * s - l.content_origin_y + 20.0f * s,
                        kPixelTolerance)
                << what;
            // No field of another page is written.
            EXPECT_TRUE(IsZero(l.section_titles[0])) << what;
            // These fields belong to the index page. They must stay zero, since a leftover
            // rectangle would describe a part that this page does not have.
            EXPECT_TRUE(IsZero(l.group_cards[0])) << what;
            EXPECT_TRUE(IsZero(l.file_name_index_row)) << what;
            EXPECT_TRUE(IsZero(l.content_summary_row)) << what;
        }
    }
}

// The offset is in pixels and is not scaled: at scale 1.5 the content moves up by 300, not by 450.
// Checking a row near the top and a button near the bottom shows that the whole page moves
// together.
TEST_F(SettingsPacksLayoutTest, AScrolledPageMovesItsContentAndNotItsFrame) {
    WindowViewModel vm = PacksModel();
    const SettingsLayout still = LayoutPacks(vm, kWideColumnDip, 1.5f);
    vm.scroll_offset = 300.0f;
    const SettingsLayout scrolled = LayoutPacks(vm, kWideColumnDip, 1.5f);
    EXPECT_NEAR(scrolled.trigger_row.top, still.trigger_row.top - 300.0f, kPixelTolerance);
    EXPECT_NEAR(scrolled.archive_pack_card.main_button.top, still.archive_pack_card.main_button.top - 300.0f, kPixelTolerance);
    // The content height must not depend on the offset, or the scroll range would change while the
    // page is being scrolled.
    EXPECT_NEAR(scrolled.content_height, still.content_height, kPixelTolerance);
    ExpectRectNear(scrolled.nav_items[kSettingsPagePacks], still.nav_items[kSettingsPagePacks], "navigation entry");
}

// With the fonts, texts wrap: a narrower column makes the descriptions and the message taller, and
// every measured row keeps its fixed part.
TEST_F(SettingsPacksLayoutTest, MeasuredTextsWrapWithTheColumnWidth) {
    // The painter is made for scale 1.0, the same scale that the layouts below use; measured
    // pixels would not match the layout otherwise.
    test::TextMeasuringPainter fonts(1.0f);
    ASSERT_TRUE(fonts.Ready());
    WindowViewModel vm = PacksModel();
    // The message has to be long enough to take more lines in the 360 DIP column than in the 840
    // DIP one, as the comparison of the message boxes requires.
    vm.media_message = L"The download was interrupted. Check the connection and try again; the pack keeps what it "
                       L"has downloaded so far.";
    const SettingsLayout wide = LayoutPacks(vm, kWideColumnDip, 1.0f, fonts.Get());
    const SettingsLayout narrow = LayoutPacks(vm, 360, 1.0f, fonts.Get());
    // The heights depend on the fonts, so this test compares the two widths with each other and
    // with lower bounds instead of naming exact values.
    EXPECT_GT(wide.media_pack_description_height, 0.0f);
    EXPECT_GT(narrow.media_pack_description_height, wide.media_pack_description_height);
    EXPECT_GT(Height(narrow.media_pack_card.message_box), Height(wide.media_pack_card.message_box));
    EXPECT_GT(Height(narrow.isolation_note), Height(wide.isolation_note));
    for (const SettingsLayout* l : {&wide, &narrow}) {
        // 47 DIP is the fixed part of the row, so any height above it comes from the measured
        // text.
        EXPECT_GT(Height(l->auto_update_row), 47.0f);
        for (const D2D1_RECT_F& row : l->extension_rows) EXPECT_GE(Height(row), 64.0f);
        // A measured button is as wide as its text needs, and "Download and install" needs more than "Remove".
        EXPECT_GT(Width(l->media_pack_card.main_button), 60.0f);
    }
    // The taller texts add up: the narrow page must be longer as a whole, which also fails if a
    // part grows without pushing down what follows it.
    EXPECT_GT(narrow.content_height, wide.content_height);
}

}  // namespace
}  // namespace quorl::ui
