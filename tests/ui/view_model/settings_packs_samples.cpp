// The preview packs page in the gallery and the layout tests: packs installed with a message, an
// update-less media pack on the user's FFmpeg and the hover-card rows; a fresh install while the
// codec check still runs, with the formats section closed; and every pack installing.

#include "tests/ui/view_model/settings_page_samples.h"

#include "ui/preview/system_extensions.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::test {
namespace {

using ui::SettingsLayout;
using ui::WindowViewModel;
using Kind = SettingsRectKind;

// Holds what the three states share, so each of them calls it and then sets only what differs.
// settings_shown and settings_page have to be set here because the gallery expects a state's fill
// to choose the page itself. No field written here is written again by a state below; if one ever
// is, the call must stay first or it would undo the state's value.
void FillPacksCommon(WindowViewModel& vm) {
    vm.settings_shown = true;
    vm.settings_page = ui::kSettingsPagePacks;
    vm.media_flag_a = true;
    vm.media_flag_b = true;
    vm.raw_flag = true;
    vm.archive_flag = true;
    vm.packs_folder = L"C:\\Users\\me\\AppData\\Local\\Quorl\\packs";
}

// The fullest state: three packs are present and the raw pack is left out, so its card is laid out
// beside installed ones.
void FillPacksInstalled(WindowViewModel& vm) {
    FillPacksCommon(vm);
    // A bit mask: 7 is binary 111, so bits 0, 1 and 2 are set. Bit 2 is the formats section, the
    // one whose expander AppendPacksPageRects lists as section_expanders[2].
    vm.expanded_sections = 7;
    vm.preview_trigger = 0;
    vm.system_extensions = ui::kExtensionsChecked | ui::kExtensionHevc;
    // Kept by hand to match the present flags set below: media, image and archive make 3. Nothing
    // here derives it, so change both together.
    vm.installed_pack_count = 3;
    vm.media_pack_present = true;
    vm.media_status_text = L"7.1";
    vm.ffmpeg_use_custom = true;
    vm.media_engine_state = 2;
    // Differs from system_ffmpeg_path below, so the user's own choice and the copy found on the
    // system can be told apart.
    vm.ffmpeg_custom_path = L"D:\\Tools\\ffmpeg\\bin\\ffmpeg.exe";
    vm.system_ffmpeg_path = L"C:\\ProgramData\\chocolatey\\bin\\ffmpeg.exe";
    vm.image_pack_present = true;
    vm.image_status_text = L"1.4.2";
    vm.image_message = L"Updated to 1.4.2; restart the preview to use the new decoders.";
    vm.archive_pack_present = true;
    // Present but switched off, unlike a pack that is absent: the card has a version text and an
    // off state at once.
    vm.archive_enabled = false;
    vm.archive_status_text = L"24.08";
}

// The running check is expressed by omission: system_extensions is not assigned, so
// kExtensionsChecked is not set here. Adding it would turn this into a finished check, as in
// FillPacksInstalling.
void FillPacksChecking(WindowViewModel& vm) {
    FillPacksCommon(vm);
    // 3 is binary 011: bits 0 and 1 stay set and bit 2 is clear, which closes the formats section.
    vm.expanded_sections = 3;
    // The installed state uses 0, so between them the samples lay the page out under both trigger
    // values.
    vm.preview_trigger = 1;
}

void FillPacksInstalling(WindowViewModel& vm) {
    FillPacksCommon(vm);
    vm.expanded_sections = 7;
    // The checked bit without kExtensionHevc means the check has finished and did not find that
    // extension.
    vm.system_extensions = ui::kExtensionsChecked;
    vm.media_installing = true;
    vm.image_installing = true;
    vm.raw_installing = true;
    vm.archive_installing = true;
    // Only the raw pack gets a progress text, so cards that are installing are laid out both with
    // and without a message.
    vm.raw_message = L"Downloading 18.2 of 41.0 MB";
}

// Flattens one card into six records named after its field, for example
// "media_pack_card.state_chip". The joined string is a temporary, but its c_str() lives until the
// call ends and AddRect copies it into NamedRect::name.
void AddPackCard(SettingsRectList& out, const std::string& name, const ui::PackCardRects& card) {
    AddRect(out, (name + ".card").c_str(), card.card, Kind::kCard);
    AddRect(out, (name + ".state_chip").c_str(), card.state_chip, Kind::kText);
    AddRect(out, (name + ".switch_rect").c_str(), card.switch_rect, Kind::kControl);
    AddRect(out, (name + ".main_button").c_str(), card.main_button, Kind::kControl);
    AddRect(out, (name + ".update_button").c_str(), card.update_button, Kind::kControl);
    AddRect(out, (name + ".message_box").c_str(), card.message_box, Kind::kText);
}

// A hand-kept list: a rectangle added to the page's layout stays invisible to users of this list
// until it gets a line here. Nothing is filtered, so parts that a state does not place are still
// recorded, with whatever rectangle the layout holds.
void AppendPacksPageRects(const SettingsLayout& layout, SettingsRectList& out) {
    const SettingsLayout& l = layout;
    AddRect(out, "preview_trigger_title", l.preview_trigger_title, Kind::kText);
    AddRect(out, "trigger_row", l.trigger_row, Kind::kRow);
    AddRects(out, "trigger_segments", l.trigger_segments, Kind::kControl);
    AddRect(out, "hover_delay_row", l.hover_delay_row, Kind::kRow);
    AddRects(out, "hover_delay_segments", l.hover_delay_segments, Kind::kControl);
    AddRect(out, "card_size_row", l.card_size_row, Kind::kRow);
    AddRects(out, "card_size_segments", l.card_size_segments, Kind::kControl);
    AddRect(out, "formats_title", l.formats_title, Kind::kText);
    AddRect(out, "formats_card", l.formats_card, Kind::kCard);
    AddRect(out, "format_table", l.format_table, Kind::kRow);
    AddRect(out, "legend_line", l.legend_line, Kind::kRow);
    AddRect(out, "legend_note", l.legend_note, Kind::kText);
    AddRect(out, "formats_heading", l.formats_heading, Kind::kText);
    AddRect(out, "formats_summary", l.formats_summary, Kind::kText);
    AddRects(out, "legend_chips", l.legend_chips, Kind::kText);
    // One element of the array is listed, so the index is written into the name by hand, in the
    // same form that AddRects produces. Keep the two numbers equal.
    AddRect(out, "section_expanders[2]", l.section_expanders[2], Kind::kControl);
    AddRect(out, "extensions_title", l.extensions_title, Kind::kText);
    AddRect(out, "extensions_card", l.extensions_card, Kind::kCard);
    AddRect(out, "extensions_note", l.extensions_note, Kind::kText);
    AddRect(out, "packs_title", l.packs_title, Kind::kText);
    AddRects(out, "extension_texts", l.extension_texts, Kind::kText);
    AddRects(out, "extension_chips", l.extension_chips, Kind::kText);
    AddRects(out, "extension_rows", l.extension_rows, Kind::kRow);
    AddRects(out, "extension_get_buttons", l.extension_get_buttons, Kind::kControl);
    AddRect(out, "packs_folder_row", l.packs_folder_row, Kind::kRow);
    AddRect(out, "open_packs_folder_button", l.open_packs_folder_button, Kind::kControl);
    AddRect(out, "media_title", l.media_title, Kind::kText);
    AddPackCard(out, "media_pack_card", l.media_pack_card);
    AddRect(out, "advanced_title", l.advanced_title, Kind::kText);
    // Marked as a control although it is named a row, as are keep_packs_row and auto_update_row
    // below; the kind follows what a press does, not the field's name.
    AddRect(out, "custom_ffmpeg_row", l.custom_ffmpeg_row, Kind::kControl);
    AddRect(out, "ffmpeg_path_row", l.ffmpeg_path_row, Kind::kRow);
    AddRect(out, "use_found_button", l.use_found_button, Kind::kControl);
    AddRect(out, "browse_ffmpeg_button", l.browse_ffmpeg_button, Kind::kControl);
    AddRect(out, "keep_packs_row", l.keep_packs_row, Kind::kControl);
    AddRect(out, "advanced_card", l.advanced_card, Kind::kCard);
    AddRect(out, "isolation_note", l.isolation_note, Kind::kText);
    AddRect(out, "media_source_card", l.media_source_card, Kind::kCard);
    AddRect(out, "media_source_row", l.media_source_row, Kind::kRow);
    AddRect(out, "auto_update_row", l.auto_update_row, Kind::kControl);
    AddRect(out, "images_title", l.images_title, Kind::kText);
    AddPackCard(out, "image_pack_card", l.image_pack_card);
    AddPackCard(out, "raw_pack_card", l.raw_pack_card);
    AddRect(out, "archives_title", l.archives_title, Kind::kText);
    AddPackCard(out, "archive_pack_card", l.archive_pack_card);
}

}  // namespace

// The state names become part of the picture names: "checking" gives
// "packs-checking-narrow-<scale>.png", while the empty first name gives
// "packs-narrow-<scale>.png". Names must therefore stay distinct within the page, or two states
// would share a file name.
SettingsGalleryPage PacksSettingsSamples() {
    return {"packs",
            AppendPacksPageRects,
            {{"", FillPacksInstalled}, {"checking", FillPacksChecking}, {"installing", FillPacksInstalling}}};
}

}  // namespace quorl::test
