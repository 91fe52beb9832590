// The preview packs page's layout, section by section: the intro and the preview trigger, the
// supported formats, the Windows codec extensions, and the packs with the media source and the
// options. Every row that holds text grows with it; the interface text size G (ui_font_scale / 100)
// scales the rows whose height follows one line of text.

#include "ui/view_model/settings_packs_layout.h"

#include <algorithm>

#include "ui/preview/format_catalog.h"
#include "ui/preview/system_extensions.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Fallback widths without a painter.
constexpr float kButtonFallbackDip = 96.0f;
constexpr float kExtensionChipFallbackDip = 110.0f;
constexpr float kPackChipFallbackDip = 96.0f;
constexpr float kLegendChipFallbackDip[3] = {100.0f, 100.0f, 180.0f};

// What every step of the page reads: the column, its text and control edges, the scale, the text
// size factor and the painter.
struct PacksPage {
    const WindowViewModel& vm;
    const fluent::Painter* painter;
    float s;
    float g;
    float left;
    float right;
    float width;
    // Where the texts of a card begin and where its controls end.
    float text_left;
    float ctrl_right;

    float Dip(float dip) const { return dip * s; }

    // The height of a wrapped text in a width: the painter's for at least 40 DIP, 40 DIP without a
    // painter, nothing for an empty text.
    float Measure(const std::wstring& text, float w) const {
        if (text.empty()) return 0.0f;
        return WrappedTextHeightOrDefault(painter, text, std::max(w, Dip(40.0f)), s, 40.0f);
    }
    float Button(const std::wstring& text) const { return MeasureButtonOrDefault(painter, text, s, kButtonFallbackDip); }
    float Chip(const std::wstring& text, float fallbackDip) const {
        return MeasureChipOrDefault(painter, text, s, fallbackDip);
    }
    // A row across the column from y.
    D2D1_RECT_F Row(float y, float height) const { return {left, y, right, y + height}; }
};

// The intro, the trigger row and, for the hover card, its delay and size rows.
float LayoutTrigger(SettingsLayout& out, const PacksPage& p, float y) {
    y += p.Measure(PacksIntroText(), p.width) + p.Dip(10.0f);
    out.preview_trigger_title = p.Row(y, p.Dip(28.0f * p.g));
    y = out.preview_trigger_title.bottom;

    // Narrow, each control spans its row under the title; wide, it stands beside the title and
    // widens with the text.
    const bool narrow = p.width < p.Dip(560.0f);
    const float rowHeight = narrow ? p.Dip(112.0f) : p.Dip(64.0f + 32.0f * (p.g - 1.0f));
    out.trigger_row = p.Row(y, rowHeight);
    LayoutSegments(out.trigger_segments, out.trigger_row, 220.0f * p.g, narrow, p.s);
    y = out.trigger_row.bottom;

    // The delay and the card size only matter to the hover card (trigger 0).
    if (p.vm.preview_trigger == 0) {
        out.hover_delay_row = p.Row(y + p.Dip(8.0f), rowHeight);
        LayoutSegments(out.hover_delay_segments, out.hover_delay_row, 240.0f * p.g, narrow, p.s);
        out.card_size_row = p.Row(out.hover_delay_row.bottom + p.Dip(8.0f), rowHeight);
        LayoutSegments(out.card_size_segments, out.card_size_row, 240.0f * p.g, narrow, p.s);
        y = out.card_size_row.bottom;
    }
    return y;
}

// The legend chips, the dashed-line note and the format rows of the open formats section.
float LayoutFormatRows(SettingsLayout& out, const PacksPage& p, float y) {
    const float chipHeight = p.Dip(24.0f * p.g);
    const float lineTopFirst = y + p.Dip(4.0f);
    float lineTop = lineTopFirst;
    float x = p.text_left;
    float lastEnd = p.text_left;
    for (int32_t i = 0; i < 3; ++i) {
        const float w = std::min(p.Chip(PacksLegendChipText(i), kLegendChipFallbackDip[i]), p.ctrl_right - p.text_left);
        if (i > 0 && x + w > p.ctrl_right) {
            x = p.text_left;
            lineTop += p.Dip(30.0f * p.g);
        }
        out.legend_chips[i] = {x, lineTop, x + w, lineTop + chipHeight};
        lastEnd = x + w;
        x = lastEnd + p.Dip(10.0f);
    }

    float noteLeft = lastEnd + p.Dip(6.0f);
    float noteTop = lineTop + p.Dip(2.0f);
    if (!(p.ctrl_right - noteLeft > p.Dip(250.0f * p.g))) {
        noteLeft = p.text_left;
        noteTop = lineTop + p.Dip(32.0f * p.g);
    }
    const float noteHeight = p.Measure(PacksLegendNoteText(), p.ctrl_right - noteLeft);
    out.legend_note = {noteLeft, noteTop, p.ctrl_right, noteTop + noteHeight};

    const float legendEnd = std::max(out.legend_note.bottom, lineTop + chipHeight) + p.Dip(14.0f);
    out.legend_line = {p.text_left, lineTopFirst, p.ctrl_right, legendEnd};

    const FormatTextHeight measure = [&p](std::wstring_view text, float w) { return p.Measure(std::wstring(text), w); };
    const float rows = LayoutFormatSupport(p.left, legendEnd, p.right, p.s, nullptr, nullptr, measure);
    out.format_table = {p.left, legendEnd, p.right, legendEnd + rows};
    return out.format_table.bottom;
}

// The supported-formats section: its title, the expander with the summary line and, while bit 2 of
// the expanded sections is on, the legend and the rows.
float LayoutFormats(SettingsLayout& out, const PacksPage& p, float y) {
    out.formats_title = p.Row(y + p.Dip(24.0f), p.Dip(28.0f * p.g));
    const float titleBottom = out.formats_title.bottom;
    const float headingTop = titleBottom + p.Dip(12.0f);
    out.formats_heading = {p.text_left, headingTop, p.right - p.Dip(48.0f), headingTop + p.Dip(26.0f * p.g)};
    const float summaryHeight = p.Measure(PackFormatSummary(p.vm), p.width - p.Dip(102.0f));
    out.formats_summary = {p.text_left, out.formats_heading.bottom, p.right - p.Dip(48.0f),
                           out.formats_heading.bottom + summaryHeight};
    out.section_expanders[2] = {p.left, titleBottom, p.right, out.formats_summary.bottom + p.Dip(12.0f)};
    y = out.section_expanders[2].bottom;
    if ((p.vm.expanded_sections & 4u) != 0) y = LayoutFormatRows(out, p, y);
    out.formats_card = {p.left, titleBottom, p.right, y};
    return y;
}

// The four codec extensions, each a row with its name and description, its state chip and, when
// the extension is missing and sold in the Store, "Get"; then the note on the image pack.
float LayoutCodecExtensions(SettingsLayout& out, const PacksPage& p, float y) {
    out.extensions_title = p.Row(y + p.Dip(24.0f), p.Dip(28.0f * p.g));
    y = out.extensions_title.bottom;
    // Rows too narrow for the text beside the controls put the controls under it.
    const bool narrowRows = p.Dip(620.0f * p.g) > p.width;
    const float extra = p.Dip(narrowRows ? 46.0f : 12.0f);
    const std::wstring get = CodecGetButtonText();
    for (int32_t i = 0; i < 4; ++i) {
        const bool hasGet = CodecExtensionHasGet(p.vm, i);
        const float chipWidth = p.Chip(CodecExtensionStateText(p.vm, i), kExtensionChipFallbackDip);
        const float getWidth = hasGet ? p.Button(get) : 0.0f;
        const float textRight = narrowRows ? p.ctrl_right
                                           : p.right - p.Dip(28.0f) - chipWidth - (hasGet ? p.Dip(10.0f) + getWidth : 0.0f);
        const float textHeight =
            p.Dip(26.0f * p.g + 14.0f) + p.Measure(DescribeSystemExtension(i).description, textRight - p.text_left);
        const float rowHeight = std::max(extra + textHeight, p.Dip(64.0f));
        out.extension_rows[i] = p.Row(y, rowHeight);
        out.extension_texts[i] = {p.text_left, y + p.Dip(10.0f), textRight, y + textHeight};

        const D2D1_RECT_F& row = out.extension_rows[i];
        const float band = narrowRows ? row.bottom - p.Dip(42.0f) : (row.top + row.bottom) / 2.0f - p.Dip(16.0f);
        float x = p.ctrl_right;
        if (hasGet) {
            out.extension_get_buttons[i] = {x - getWidth, band, x, band + p.Dip(32.0f)};
            x = out.extension_get_buttons[i].left - p.Dip(10.0f);
        }
        out.extension_chips[i] = {x - chipWidth, band + p.Dip((32.0f - 24.0f * p.g) / 2.0f), x,
                                  band + p.Dip((32.0f + 24.0f * p.g) / 2.0f)};
        y = row.bottom;
    }
    const float noteHeight = p.Measure(CodecExtensionsNoteText(p.vm), p.width - p.Dip(32.0f));
    out.extensions_note = {p.left + p.Dip(16.0f), y + p.Dip(12.0f), p.right - p.Dip(16.0f), y + p.Dip(12.0f) + noteHeight};
    out.extensions_card = {p.left, out.extensions_title.bottom, p.right, out.extensions_note.bottom + p.Dip(14.0f)};
    return out.extensions_card.bottom;
}

// One pack's card from y: the state chip (left of the switch when the card has one), the wrapped
// description, the main and update buttons, and the message box when the pack has a message.
float LayoutPackCard(PackCardRects& rects, float& descriptionHeight, const PacksPage& p, const PackCardState& card,
                     PackKind pack, float y0) {
    const bool narrowCards = p.Dip(560.0f * p.g) > p.width;
    const float f = narrowCards ? y0 + p.Dip(44.0f * p.g) : y0 + p.Dip(19.0f);
    float x = p.ctrl_right;
    if (card.has_switch) {
        rects.switch_rect = {p.ctrl_right - p.Dip(42.0f), f - p.Dip(5.0f), p.ctrl_right, f + p.Dip(27.0f)};
        x = rects.switch_rect.left - p.Dip(12.0f);
    }
    const PackState state = PackStateText(card.published, card.installed, card.busy, card.enabled, card.version);
    const float chipWidth = p.Chip(state.text, kPackChipFallbackDip);
    rects.state_chip = {x - chipWidth, f, x, f + p.Dip(24.0f * p.g)};

    descriptionHeight = p.Measure(PackDescriptionText(pack), p.ctrl_right - p.text_left);
    const float descriptionTop = narrowCards ? rects.state_chip.bottom + p.Dip(12.0f) : y0 + p.Dip(40.0f);
    const float buttonsTop = descriptionTop + descriptionHeight + p.Dip(12.0f);
    const float mainWidth = p.Button(PackMainButtonText(card));
    rects.main_button = {p.ctrl_right - mainWidth, buttonsTop, p.ctrl_right, buttonsTop + p.Dip(32.0f)};
    const std::wstring update = PackUpdateButtonText(card.installed, card.busy, card.update_version);
    if (!update.empty()) {
        const float right = rects.main_button.left - p.Dip(8.0f);
        rects.update_button = {right - p.Button(update), buttonsTop, right, buttonsTop + p.Dip(32.0f)};
    }

    float bottom = buttonsTop + p.Dip(46.0f);
    if (!card.message.empty()) {
        const float messageHeight = p.Measure(card.message, p.ctrl_right - p.text_left - p.Dip(12.0f));
        rects.message_box = {p.text_left - p.Dip(8.0f), bottom - p.Dip(4.0f), p.ctrl_right,
                             bottom + messageHeight + p.Dip(12.0f)};
        bottom = rects.message_box.bottom + p.Dip(12.0f);
    }
    rects.card = {p.left, y0, p.right, bottom};
    return bottom;
}

// The media source: its status row with the source switch, the custom FFmpeg row and the path row
// with "Browse…" and, when an FFmpeg on the search path differs from the chosen one, "Use found".
float LayoutMediaSource(SettingsLayout& out, const PacksPage& p, float y) {
    const float groupTop = y;
    const bool hasSwitch = MediaSourceHasSwitch(p.vm);
    const float statusHeight = p.Measure(MediaSourceStatusText(p.vm), p.width - p.Dip(hasSwitch ? 88.0f : 32.0f));
    out.media_source_row = p.Row(y, p.Dip(47.0f) + statusHeight);
    if (hasSwitch) {
        const float middle = (out.media_source_row.top + out.media_source_row.bottom) / 2.0f;
        out.media_pack_card.switch_rect = {p.ctrl_right - p.Dip(42.0f), middle - p.Dip(16.0f), p.ctrl_right,
                                      middle + p.Dip(16.0f)};
    }
    y = out.media_source_row.bottom;

    out.custom_ffmpeg_row = p.Row(y, p.Dip(47.0f) + p.Measure(PacksCustomFfmpegText(), p.width - p.Dip(126.0f)));
    y = out.custom_ffmpeg_row.bottom;

    const bool offerFound = FfmpegFoundDiffers(p.vm);
    out.ffmpeg_path_row = p.Row(y, p.Dip(offerFound ? 110.0f : 90.0f));
    const float bandTop = out.ffmpeg_path_row.bottom - p.Dip(44.0f);
    const float bandBottom = out.ffmpeg_path_row.bottom - p.Dip(12.0f);
    out.browse_ffmpeg_button = {p.ctrl_right - p.Button(PacksBrowseText()), bandTop, p.ctrl_right, bandBottom};
    if (offerFound) {
        const float right = out.browse_ffmpeg_button.left - p.Dip(8.0f);
        out.use_found_button = {right - p.Button(PacksUseFoundText()), bandTop, right, bandBottom};
    }
    y = out.ffmpeg_path_row.bottom;
    out.media_source_card = {p.left, groupTop, p.right, y};
    return y;
}

// The packs folder row, the media pack with its source, the image and RAW packs, and the archives.
float LayoutPacks(SettingsLayout& out, const PacksPage& p, float y) {
    out.packs_title = p.Row(y + p.Dip(30.0f), p.Dip(32.0f * p.g));
    out.packs_folder_row = p.Row(out.packs_title.bottom, p.Dip(p.Dip(560.0f * p.g) > p.width ? 116.0f : 76.0f));
    const D2D1_RECT_F& folder = out.packs_folder_row;
    out.open_packs_folder_button = {p.ctrl_right - p.Button(PacksOpenFolderText()), folder.bottom - p.Dip(48.0f),
                                    p.ctrl_right, folder.bottom - p.Dip(16.0f)};
    out.media_title = p.Row(folder.bottom + p.Dip(24.0f), p.Dip(28.0f));
    y = out.media_title.bottom;

    y = LayoutPackCard(out.media_pack_card, out.media_pack_description_height, p, PackCard(p.vm, PackKind::kMedia),
                       PackKind::kMedia, y);
    y += p.Dip(12.0f);
    y = LayoutMediaSource(out, p, y);

    out.images_title = p.Row(y + p.Dip(24.0f), p.Dip(28.0f));
    y = LayoutPackCard(out.image_pack_card, out.image_pack_description_height, p, PackCard(p.vm, PackKind::kImages),
                       PackKind::kImages, out.images_title.bottom);
    y += p.Dip(12.0f);
    y = LayoutPackCard(out.raw_pack_card, out.raw_pack_description_height, p, PackCard(p.vm, PackKind::kRaw),
                       PackKind::kRaw, y);

    out.archives_title = p.Row(y + p.Dip(24.0f), p.Dip(28.0f));
    return LayoutPackCard(out.archive_pack_card, out.archive_pack_description_height, p,
                          PackCard(p.vm, PackKind::kArchives), PackKind::kArchives, out.archives_title.bottom);
}

// The options: automatic pack updates and keeping the packs on uninstall, then the isolation note.
float LayoutAdvanced(SettingsLayout& out, const PacksPage& p, float y) {
    out.advanced_title = p.Row(y + p.Dip(24.0f), p.Dip(28.0f));
    y = out.advanced_title.bottom;
    out.auto_update_row = p.Row(y, p.Dip(47.0f) + p.Measure(PacksAutoUpdateText(), p.width - p.Dip(126.0f)));
    out.keep_packs_row =
        p.Row(out.auto_update_row.bottom, p.Dip(47.0f) + p.Measure(PacksKeepPacksText(), p.width - p.Dip(126.0f)));
    out.advanced_card = {p.left, out.advanced_title.bottom, p.right, out.keep_packs_row.bottom};
    y = out.keep_packs_row.bottom + p.Dip(12.0f);
    const float noteHeight = p.Measure(PacksIsolationNoteText(), p.width - p.Dip(8.0f));
    out.isolation_note = p.Row(y, noteHeight + p.Dip(4.0f));
    return out.isolation_note.bottom + p.Dip(24.0f);
}

}  // namespace

float LayoutSettingsPacks(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                          const fluent::Painter* painter) {
    const float left = SettingsColumnLeft(out, scale);
    const float right = SettingsColumnRight(out, scale);
    const PacksPage page{vm,
                         painter,
                         scale,
                         static_cast<float>(vm.ui_font_scale) / 100.0f,
                         left,
                         right,
                         right - left,
                         left + 54.0f * scale,
                         right - 16.0f * scale};
    y = LayoutTrigger(out, page, y);
    y = LayoutFormats(out, page, y);
    y = LayoutCodecExtensions(out, page, y);
    y = LayoutPacks(out, page, y);
    return LayoutAdvanced(out, page, y);
}

}  // namespace quorl::ui
