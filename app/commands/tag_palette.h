#pragma once

// The colours tags and badges are given from: seven built-in colours and the custom colours the
// user added, one list per process. Also the small text and menu helpers the tag commands share.
// UI thread only.

#include <d2d1.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// The built-in colours lead the palette, red to grey.
inline constexpr size_t kBuiltInTagColours = 7;
// The most custom colours the palette keeps. The menus number palette entries from fixed bases
// (90 in the place menu and badge editor, 31100 in the sidebar tag menu), and the ids after those
// ranges belong to other entries, so the list must not grow without bound.
inline constexpr size_t kMaxCustomTagColours = 24;

// The palette: the built-in colours, then the custom colours of the settings that are not already
// in the list (the newest 24 at most). Built on first use; later changes of the setting reach it
// only through AddCustomTagColor.
const std::vector<uint32_t>& TagPalette(AppState& state);
// Appends a colour that is not yet in the palette to it and to the settings' custom colours and
// saves the settings; when that makes more than 24 custom colours, the oldest one leaves both.
void AddCustomTagColor(AppState& state, uint32_t rgb);
// Forgets the palette so that the next TagPalette builds it again from the settings.
void ResetTagPaletteForTesting();

// The name of built-in palette colour i ("Red" … "Gray"), else the colour as "#RRGGBB".
std::wstring TagColourLabel(size_t index, uint32_t rgb);
// A 0xRRGGBB colour as an opaque Direct2D colour.
D2D1_COLOR_F TagColourValue(uint32_t rgb);
// The menu row of the palette's colours as inline swatches, swatch i with the id first_id + i and
// the one equal to `current` selected; the row itself has the id `row_id` (0 for none).
ui::FluentMenuItem TagColourRow(const std::vector<uint32_t>& palette, uint32_t first_id, uint32_t current,
                                uint32_t row_id = 0);
// "Custom color…" with a swatch of `current` and a separator after it.
ui::FluentMenuItem CustomColourItem(uint32_t id, uint32_t current);

// The string-table text `id` with its "%s" replaced by `text` and its "%zu" (or "%u", "%d",
// "%llu") by `number`; "%%" gives "%". The text is only ever an argument, never a format, and the
// result is cut at 1024 units.
std::wstring FormatLocalized(int32_t id, const std::wstring& text, uint64_t number);
// The same with the format given directly.
std::wstring FormatWithText(const std::wstring& format, const std::wstring& text, uint64_t number);

// The location that lists the paths of a tag.
std::wstring TagLocation(const std::wstring& tag_id);

// Appends one entry with the id, the label and the check mark when checked.
void AddCheckedMenuItem(std::vector<ui::FluentMenuItem>& items, uint32_t id, const std::wstring& label, bool checked);

}  // namespace quorl
