#pragma once

// The tag picker of a selection (search the tags, toggle one, create one from the typed text) and
// the popup that creates a tag with a chosen colour. Both are search menus of the window's popup
// menu. UI thread only.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// Menu ids of the two popups.
inline constexpr uint32_t kTagPickerFirstTag = 20000;
inline constexpr uint32_t kTagCreateItem = 29999;
inline constexpr uint32_t kTagColourRow = 30050;
inline constexpr uint32_t kTagCustomColour = 30051;
inline constexpr uint32_t kTagColourCellBase = 30060;

// Toggles tags on the paths, or on the active pane's selection without them, one chosen tag at a
// time: a tag all of them carry is taken off, any other is put on all of them. A typed name that no
// tag has creates that tag in the next palette colour. The picker reopens after every choice and
// ends when dismissed.
void ShowTagPicker(AppState& state, POINT screen, std::optional<std::vector<std::wstring>> paths = std::nullopt);
// The picker's entries for the filter: the tags whose name holds it (A to Z folded), checked when
// every path carries the tag and marked partial when some do, then the create entry when no tag
// has exactly that name.
std::vector<ui::FluentMenuItem> BuildTagPickerItems(AppState& state, const std::vector<std::wstring>& paths,
                                                    const std::wstring& filter);

// Creates one tag from a typed name and a colour of the palette or the colour picker.
void ShowCreateTagPicker(AppState& state, POINT screen);
// The creation popup's entries: the colour row, the create entry and "Custom color…".
std::vector<ui::FluentMenuItem> BuildCreateTagItems(AppState& state, uint32_t colour, const std::wstring& typed);

}  // namespace quorl
