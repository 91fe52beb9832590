// The general settings page's rows and controls, section by section, and the rule that turns a
// pointer over a slider's track into a value.

#include "ui/view_model/settings_general_layout.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// The width of every two- and three-segment control and of the slider tracks, and of the font-size
// control with its four segments, in the wide layout.
constexpr float kChoiceWidthDip = 282.0f;
constexpr float kFontSizeWidthDip = 340.0f;

// String-table ids of the button labels measured below, so each button's width follows its text in
// the current language.
constexpr int32_t kThisPcText = 1048;
constexpr int32_t kChooseFolderText = 2362;
constexpr int32_t kChooseImageText = 1030;
constexpr int32_t kClearText = 1031;
constexpr int32_t kResetText = 2232;

// Rows placed one under the other across the column, each advancing y by its height.
struct RowCursor {
    // All positions are in pixels, while the heights and gaps passed to the methods are in DIP and
    // get multiplied by s. The struct is filled by position, so the order of these fields matters.
    float left;
    float right;
    float s;
    bool narrow;
    float y;

    // The returned bottom is also the next row's top, so consecutive rows touch unless Gap is
    // called between them. At scale 1.5 a 64 DIP row from y = 100 ends at 196, where the next one
    // starts.
    D2D1_RECT_F Row(float heightDip) {
        const D2D1_RECT_F row{left, y, right, y + heightDip * s};
        y = row.bottom;
        return row;
    }
    // A row whose control stands beside its title, or under it across the row when narrow.
    D2D1_RECT_F Choice() { return Row(narrow ? 98.0f : 64.0f); }
    // Takes the row first and then divides the control inside it, so y moves once however many
    // segments there are. Sliders come through here too, with their track as the segments.
    template <size_t N>
    D2D1_RECT_F Choice(std::array<D2D1_RECT_F, N>& segments, float totalDip) {
        const D2D1_RECT_F row = Choice();
        LayoutSegments(segments, row, totalDip, narrow, s);
        return row;
    }
    void Gap(float dip) { y += dip * s; }
};

// Two buttons on a row's bottom band, right-aligned: the second ends 16 DIP inside the column's
// right edge, the first ends 8 DIP left of it.
void PlaceBandButtons(std::array<D2D1_RECT_F, 2>& buttons, const D2D1_RECT_F& row, float firstWidth,
                      float secondWidth, float s) {
    // The band is 32 DIP high and ends 12 DIP above the row's bottom. The two widths are already
    // in pixels and must not be scaled again.
    const float top = row.bottom - 44.0f * s;
    const float bottom = row.bottom - 12.0f * s;
    const float secondRight = row.right - 16.0f * s;
    buttons[1] = {secondRight - secondWidth, top, secondRight, bottom};
    const float firstRight = buttons[1].left - 8.0f * s;
    buttons[0] = {firstRight - firstWidth, top, firstRight, bottom};
}

// Appearance: theme, accent, window effect, acrylic menus, language, text rendering, font size.
void LayoutAppearance(SettingsLayout& out, RowCursor& rows) {
    const float s = rows.s;
    const float left = rows.left;
    const float right = rows.right;
    const float width = right - left;

    // The title takes the lower 28 of the 52 DIP that y then moves by, which leaves 24 DIP free
    // above it.
    out.section_titles[0] = {left, rows.y + 24.0f * s, right, rows.y + 52.0f * s};
    rows.y += 52.0f * s;

    // The tiles begin 90 DIP above the card's bottom in both forms, so the narrow card keeps 52
    // DIP above them for its heading and the wide one 22.
    out.theme_card = rows.Row(rows.narrow ? 142.0f : 112.0f);
    // Three tiles share the width inside the 16 DIP margins, up to 96 DIP each: a 400 DIP column
    // gives 96, a 260 DIP one 76. The 4 DIP taken off each side in the loop leave 8 DIP between
    // neighbours.
    const float tile = std::min((width - 32.0f * s) / 3.0f, 96.0f * s);
    const float tilesStart = rows.narrow ? left + 16.0f * s : right - 16.0f * s - 3.0f * tile;
    const float cardBottom = out.theme_card.bottom;
    for (size_t i = 0; i < out.theme_tiles.size(); ++i) {
        const float k = static_cast<float>(i);
        out.theme_tiles[i] = {tilesStart + k * tile + 4.0f * s, cardBottom - 90.0f * s,
                              tilesStart + (k + 1.0f) * tile - 4.0f * s, cardBottom - 12.0f * s};
    }

    out.accent_row = rows.Row(96.0f);
    out.accent_picker = {right - 88.0f * s, out.accent_row.top + 12.0f * s, right - 16.0f * s,
                         out.accent_row.top + 84.0f * s};

    // Four effect tiles in a line, or two lines of two in a column below 440 DIP.
    const int columns = width < 440.0f * s ? 2 : 4;
    // The integer division gives the number of tile lines. One line makes the row 82 + 78 = 160
    // DIP, two make it 242; either way 20 DIP remain below the last tile, which starts 66 DIP down
    // plus 82 per line and is 74 high.
    out.window_effect_row = rows.Row(static_cast<float>(4 / columns) * 82.0f + 78.0f);
    // The language row uses the second slot alone; the first stays an empty rectangle.
    out.language_controls[0] = {};
    // Margins and the gaps between columns come off before dividing: 440 DIP in four columns gives
    // (440 - 32 - 24) / 4 = 96, and 400 DIP in two gives 180.
    const float tileWidth = (width - 32.0f * s - static_cast<float>(columns - 1) * 8.0f * s) / static_cast<float>(columns);
    for (int i = 0; i < 4; ++i) {
        const float x = left + 16.0f * s + static_cast<float>(i % columns) * (tileWidth + 8.0f * s);
        const float top = out.window_effect_row.top + 66.0f * s + static_cast<float>(i / columns) * 82.0f * s;
        out.window_effect_tiles[i] = {x, top, x + tileWidth, top + 74.0f * s};
    }

    out.acrylic_menus_row = rows.Row(64.0f);
    out.language_row = rows.Choice();
    out.language_controls[1] = {rows.narrow ? left + 16.0f * s : right - 192.0f * s, out.language_row.bottom - 44.0f * s,
                                right - 16.0f * s, out.language_row.bottom - 12.0f * s};
    out.text_rendering_row = rows.Choice(out.text_rendering_segments, kChoiceWidthDip);
    out.font_size_row = rows.Choice(out.font_size_segments, kFontSizeWidthDip);
    // Set last, because the card reaches from the first row under the title down to wherever the
    // cursor has arrived.
    out.group_cards[0] = {left, out.theme_card.top, right, rows.y};
}

// Takes its rows from the shared cursor, so the order of the statements is the order on screen,
// and moving one moves every row after it.
void LayoutStartupAndShutdown(SettingsLayout& out, RowCursor& rows, const fluent::Painter* painter) {
    const float s = rows.s;
    out.section_titles[1] = rows.Row(28.0f);
    out.launch_at_sign_in_row = rows.Row(64.0f);
    out.start_in_tray_row = rows.Row(64.0f);
    out.keep_running_row = rows.Row(64.0f);
    out.tray_icon_row = rows.Choice(out.tray_icon_segments, kChoiceWidthDip);
    // The plain overload reserves the height alone, since this row holds two measured buttons
    // instead of segments.
    out.default_location_row = rows.Choice();
    PlaceBandButtons(out.default_location_buttons, out.default_location_row,
                     MeasureButtonOrDefault(painter, kChooseFolderText, s, 120.0f),
                     MeasureButtonOrDefault(painter, kThisPcText, s, 80.0f), s);
    out.startup_row = rows.Choice(out.startup_segments, kChoiceWidthDip);
    out.new_tabs_row = rows.Choice(out.new_tabs_segments, kChoiceWidthDip);
    out.external_folders_row = rows.Choice(out.external_folders_segments, kChoiceWidthDip);
    out.close_with_last_tab_row = rows.Row(64.0f);
    out.double_click_tab_row = rows.Row(64.0f);
    out.group_cards[1] = {rows.left, out.launch_at_sign_in_row.top, rows.right, rows.y};
}

void LayoutFileList(SettingsLayout& out, RowCursor& rows) {
    out.section_titles[2] = rows.Row(28.0f);
    out.row_height_row = rows.Choice(out.row_height_segments, kChoiceWidthDip);
    out.performance_row = rows.Row(64.0f);
    for (D2D1_RECT_F& row : out.file_list_switch_rows) row = rows.Row(64.0f);
    out.folders_first_row = rows.Choice(out.folders_first_segments, kChoiceWidthDip);
    out.confirm_delete_row = rows.Row(64.0f);
    out.group_cards[2] = {rows.left, out.row_height_row.top, rows.right, rows.y};
}

// The rows under "More options", which exist only while that section is expanded.
void LayoutMoreOptions(SettingsLayout& out, RowCursor& rows, const fluent::Painter* painter) {
    const float s = rows.s;
    rows.Gap(10.0f);
    // The thumbnail covers 12 to 68 DIP of the row and the buttons 80 to 112, so they stay apart
    // at any column width.
    out.background_image_row = rows.Row(124.0f);
    out.background_image_thumb = {rows.left + 16.0f * s, out.background_image_row.top + 12.0f * s,
                                  rows.left + 112.0f * s, out.background_image_row.top + 68.0f * s};
    PlaceBandButtons(out.background_image_buttons, out.background_image_row,
                     MeasureButtonOrDefault(painter, kChooseImageText, s, 120.0f),
                     MeasureButtonOrDefault(painter, kClearText, s, 80.0f), s);
    rows.Gap(8.0f);
    out.transparency_row = rows.Choice(out.transparency_track, kChoiceWidthDip);
    rows.Gap(8.0f);
    out.blur_row = rows.Choice(out.blur_track, kChoiceWidthDip);
    rows.Gap(8.0f);
    out.staging_icon_row = rows.Choice(out.staging_icon_segments, kChoiceWidthDip);
    rows.Gap(8.0f);
    out.shell_tag_menu_row = rows.Row(64.0f);
    for (D2D1_RECT_F& row : out.more_options_switch_rows) {
        rows.Gap(8.0f);
        row = rows.Row(64.0f);
    }
    const float resetWidth = MeasureButtonOrDefault(painter, kResetText, s, 80.0f);
    // The reset button belongs to the sixth switch row, so this has to follow the loop that places
    // it. Reordering the switches means changing this index.
    const D2D1_RECT_F& resetRow = out.more_options_switch_rows[5];
    out.reset_tips_button = {rows.right - 16.0f * s - resetWidth, resetRow.top + 16.0f * s, rows.right - 16.0f * s,
                             resetRow.top + 48.0f * s};
    rows.Gap(8.0f);
    out.blank_double_click_row = rows.Choice(out.blank_double_click_segments, kChoiceWidthDip);
    rows.Gap(8.0f);
    out.change_tracking_row = rows.Row(64.0f);
    // No gap before this row: it joins directly onto the change-tracking row above.
    out.change_days_row = rows.Choice(out.change_days_segments, kChoiceWidthDip);
}

}  // namespace

float LayoutSettingsGeneral(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                            const fluent::Painter* painter) {
    const float left = SettingsColumnLeft(out, scale);
    const float right = SettingsColumnRight(out, scale);
    // The 560 DIP limit is scaled to compare with pixels, so at scale 1.5 a column under 840
    // pixels is narrow. The column edges come from the frame, which must be laid out first.
    RowCursor rows{left, right, scale, right - left < 560.0f * scale, y};

    LayoutAppearance(out, rows);
    rows.Gap(24.0f);

    out.default_manager_title = rows.Row(28.0f);
    // The card works from a plain y, so its result goes back into the cursor; otherwise the
    // sections below would overlap the card.
    rows.y = LayoutDefaultManagerCard(out, vm, left, right, rows.y, scale, painter);
    rows.Gap(24.0f);

    LayoutStartupAndShutdown(out, rows, painter);
    rows.Gap(24.0f);

    LayoutFileList(out, rows);
    rows.Gap(18.0f);

    out.section_expanders[0] = rows.Row(64.0f);
    // Bit 0 is this section's open state. While it is closed, its rectangles keep the zeros from
    // the page's reset.
    if (vm.expanded_sections & 1u) LayoutMoreOptions(out, rows, painter);

    rows.Gap(12.0f);
    out.footer_text = rows.Row(28.0f);
    return rows.y + 16.0f * scale;
}

int32_t SliderValueOnTrack(const std::array<D2D1_RECT_F, 3>& track, float x, int32_t range, float scale) {
    // For a track from 0 to 282 at scale 1, the value runs between x = 9 and x = 232. A pointer at
    // 120 gives t = 111 / 223, about 0.498, and so 45 of 90.
    const float a = track[0].left + 9.0f * scale;
    const float b = track[2].right - 50.0f * scale;
    // A track too short for its margins divides by one pixel, so it jumps between its ends.
    const float t = std::clamp((x - a) / std::max(b - a, 1.0f), 0.0f, 1.0f);
    // t is never negative, so the cast rounds to the nearest value, and t = 1 gives exactly range.
    return static_cast<int32_t>(t * static_cast<float>(range) + 0.5f);
}

D2D1_RECT_F SliderHitArea(const std::array<D2D1_RECT_F, 3>& track, float scale) {
    const D2D1_RECT_F& first = track[0];
    const D2D1_RECT_F& third = track[2];
    // Without this test an all-zero track would still get a small area around the origin from the
    // margins added below.
    if (!(first.left < third.right)) return {};
    return {first.left - 12.0f * scale, first.top - 8.0f * scale, third.right, third.bottom + 8.0f * scale};
}

}  // namespace quorl::ui
