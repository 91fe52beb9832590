#pragma once

// The line that shows an item's name with its companions: the highlighted parts of search matches,
// up to three tag dots, one chip (a starred item's badge, or the folder chip of a recent change) and,
// at the right end of a details row, up to three row buttons (star, open in new tab, more). The
// renderer draws the line from this layout and the pane hit test lays out the row under the pointer
// with the same function, so that buttons and chip are hit where they are drawn. Sizes are DIP
// times the scale; widths are measured with CachedTextWidth in the given format, so without a
// compositor every text measures 0. UI thread only.

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/graphics/search_highlight.h"
#include "ui/view_model/own_menu_commands.h"

namespace quorl::ui {

class Compositor;

// The bits of the row-button configuration word that enable the buttons; bits 3 to 8 hold their
// order as three 2-bit slots (slot 0 in bits 3-4, slot 1 in 5-6, slot 2 in 7-8, which stands at
// the right end) naming kRowButtonStarSlot, kRowButtonOpenSlot, kRowButtonMoreSlot or
// kRowButtonNoSlot. All six bits 0 give the order open in new tab, star, more.
// The word is the one the own-menu model makes of the context-menu configuration.
inline constexpr uint32_t kRowButtonStar = app::kRowButtonsStarShown;
inline constexpr uint32_t kRowButtonOpenInNewTab = app::kRowButtonsNewTabShown;
inline constexpr uint32_t kRowButtonMore = app::kRowButtonsMoreShown;
inline constexpr uint32_t kRowButtonStarSlot = app::kRowButtonCodeStar;
inline constexpr uint32_t kRowButtonOpenSlot = app::kRowButtonCodeNewTab;
inline constexpr uint32_t kRowButtonMoreSlot = app::kRowButtonCodeMore;
inline constexpr uint32_t kRowButtonNoSlot = 3;

// The row kinds of the name line.
inline constexpr int32_t kNameLineOutsideDetails = 0;
inline constexpr int32_t kNameLineDetailsFile = 2;
inline constexpr int32_t kNameLineDetailsFolder = 3;

// What the name line is laid out from; every length in pixels.
struct RowNameLineInput {
    // The name box: its left edge, top and height.
    float name_left = 0;
    float name_top = 0;
    float name_height = 0;
    // Where the line must end on the right.
    float right_limit = 0;
    // The item's top and bottom, between which the buttons are centred.
    float item_top = 0;
    float item_bottom = 0;
    // The full name.
    std::wstring_view name;
    // The item's tags; at most three dots are drawn.
    int32_t tag_count = 0;
    // The width of the chip, 0 for none.
    float chip_width = 0;
    // Which buttons are shown (the hover, focus and starred states decide).
    bool star_shown = false;
    bool open_shown = false;
    bool more_shown = false;
    Compositor* compositor = nullptr;
    IDWriteTextFormat* format = nullptr;
    // The chip is a recent change's folder chip rather than a starred item's badge.
    bool changes_chip = false;
    // kNameLineOutsideDetails, kNameLineDetailsFile or kNameLineDetailsFolder.
    int32_t row_kind = kNameLineOutsideDetails;
    // The ranges of the full name that the highlight terms match.
    std::vector<HighlightRange> match_ranges;
    // The row-button configuration word.
    uint32_t row_buttons = kRowButtonStar | kRowButtonOpenInNewTab | kRowButtonMore;
    float scale = 1.0f;
};

// Where the parts of the name line go.
struct RowNameLine {
    // The left edge of the name.
    float left = 0;
    // The width the shown name takes with the extra width of its highlighted segments; never more
    // than the room given to the name.
    float name_width = 0;
    // The width left for name, chip and dots after the buttons, not below 0.
    float room = 0;
    // The dots drawn, 0 to 3.
    int32_t tag_dots = 0;
    // 4 DIP.
    float gap = 0;
    // From one dot's left edge to the next one's.
    float dot_step = 0;
    // The first dot's left edge.
    float first_dot_x = 0;
    // The vertical centre of the name box.
    float centre_y = 0;
    // All zero when absent.
    D2D1_RECT_F chip_rect{};
    D2D1_RECT_F star_rect{};
    D2D1_RECT_F open_rect{};
    D2D1_RECT_F more_rect{};
    uint8_t star_shown = 0;
    uint8_t open_shown = 0;
    uint8_t more_shown = 0;
};

// Lays out the name line. The buttons are squares of 20 DIP, vertically centred between the item's
// top and bottom, placed from the right limit minus 4 DIP leftwards with 4 DIP between them, slot 2
// first; a button that is only reserved (enabled, not shown, on a details row) keeps its square
// empty. A button named by two slots stands once, in the rightmost of them; a slot naming
// kRowButtonNoSlot holds nothing and takes no room. A compact row (every details file row, and a
// details folder row too narrow for all three buttons) never has the open-in-new-tab button.
RowNameLine LayoutRowNameLine(const RowNameLineInput& input);

// The name shortened to the width: unchanged when it fits; else the longest prefix of the name
// without its extension followed by "…" and the extension (a last '.' that is not the first
// character, followed by 1 to 8 letters or digits); without an extension, or when "…" and the
// extension alone do not fit, the longest prefix of the whole name followed by "…", or "…" alone.
// Empty for an empty name or a width of 1 or less. A prefix never ends inside a surrogate pair.
std::wstring EllipsizeName(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view name, float width);

// The name as EllipsizeName shortens it to the width less the extra width of its highlighted
// matches, shortened again for as long as the highlights that stay in sight keep widening it.
std::wstring FitNameWithHighlights(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view name,
                                   float width, const std::vector<HighlightRange>& ranges, float scale);

// How much the match highlighting widens the shown text: 4 DIP for every match segment of the full
// name that MapHighlightRanges carries over to the shown text.
float MatchHighlightExtraWidth(std::wstring_view full_name, std::wstring_view shown,
                               const std::vector<HighlightRange>& ranges, float scale);

}  // namespace quorl::ui
