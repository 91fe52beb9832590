#pragma once

// The preview packs settings page (page 5): how a preview opens, the supported formats with their
// legend, the Windows codec extensions, and the four enhancement packs with the media source and the
// pack options. Every text that the page measures comes from the functions below, so that the
// settings drawing shows what the layout made room for. Rows grow with their wrapped texts and with
// the interface text size (the frame record's ui_font_scale).

#include <cstdint>
#include <string>

#include "ui/view_model/settings_layout.h"

namespace quorl::ui {

// Lays the page out from y into the packs fields and returns the page's bottom.
float LayoutSettingsPacks(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                          const fluent::Painter* painter);

// A pack's state chip: its text and its kind (0 plain, 1 busy, 2 installed and on).
struct PackState {
    std::wstring text;
    int32_t kind = 0;
};

// "Updating" or "Installing" while busy; "Installed" with the version after a space when installed
// and on, "Off" when installed and off; else "Not installed", or "Not published" without a release.
PackState PackStateText(bool published, bool installed, bool busy, bool enabled, const std::wstring& version);
// "Update to " and the offered version, for an installed idle pack with an offer; else empty, and
// the card has no update button.
std::wstring PackUpdateButtonText(bool installed, bool busy, const std::wstring& version);
// The supported-formats summary: the catalogue's formats, the installed packs of four and, once the
// codec check has ended, the codec extensions present of four.
std::wstring PackFormatSummary(const WindowViewModel& vm);

// The four packs in the order of their cards.
enum class PackKind : int32_t { kMedia = 0, kImages = 1, kRaw = 2, kArchives = 3 };

// What one pack card shows, read from the frame record's pack page state.
struct PackCardState {
    bool published = false;
    bool installed = false;
    bool busy = false;
    bool enabled = false;
    std::wstring version;
    // The offered update's version; the frame record carries no offer yet, so this stays empty.
    std::wstring update_version;
    std::wstring message;
    // The card has the pack's on/off switch (the media card's switch is the media source's).
    bool has_switch = false;
};
PackCardState PackCard(const WindowViewModel& vm, PackKind pack);

// "Cancel" while busy, "Remove" when installed, "Download and install" when published, else
// "Not published" (a button that does nothing).
std::wstring PackMainButtonText(const PackCardState& card);
std::wstring PackDescriptionText(PackKind pack);

// The page's fixed texts.
std::wstring PacksIntroText();
std::wstring PacksOpenFolderText();
std::wstring PacksLegendChipText(int32_t chip);
std::wstring PacksLegendNoteText();
std::wstring PacksCustomFfmpegText();
std::wstring PacksUseFoundText();
std::wstring PacksBrowseText();
std::wstring PacksAutoUpdateText();
std::wstring PacksKeepPacksText();
std::wstring PacksIsolationNoteText();
std::wstring CodecGetButtonText();

// The media source row's status line, and whether the row has its switch.
std::wstring MediaSourceStatusText(const WindowViewModel& vm);
bool MediaSourceHasSwitch(const WindowViewModel& vm);
// The note under the codec extensions: the image pack on, or what it would add.
std::wstring CodecExtensionsNoteText(const WindowViewModel& vm);

// An extension's state chip: "Checking" until the check has ended, then "Installed" or
// "Not installed"; and whether its row offers "Get" (checked, missing, and sold in the Store).
std::wstring CodecExtensionStateText(const WindowViewModel& vm, int32_t kind);
bool CodecExtensionHasGet(const WindowViewModel& vm, int32_t kind);

// The path row offers "Use found" when an FFmpeg on the search path differs, letter case aside,
// from the chosen one.
bool FfmpegFoundDiffers(const WindowViewModel& vm);

}  // namespace quorl::ui
