/*
 * Computes where a row's name, tag dots, chip and buttons go, working in pixels from the right
 * edge inwards and then from the left outwards. LayoutRowNameLine takes the buttons off the right
 * first, then drops dots and perhaps the chip until the rest fits, and gives the name what
 * remains. The name is then shortened by FitNameWithHighlights, which calls EllipsizeName and
 * MatchHighlightExtraWidth in turn, and its final width fixes the badge, dots and folder chip
 * after it. Nothing is kept between calls here, so equal inputs and text measurements give equal
 * layouts.
 */
#include "ui/view_model/row_name_line.h"

#include <algorithm>
#include <array>
#include <cwctype>

#include "ui/graphics/text_formats.h"

namespace quorl::ui {

namespace {

constexpr wchar_t kEllipsis[] = L"\u2026";
constexpr size_t kLongestExtension = 8;

// The button each of the three slots holds, slot 2 at the right end. A button named again further
// left stands only in its rightmost slot, so no button is placed twice.
std::array<uint32_t, 3> ButtonSlots(uint32_t word) {
    // Six zero bits select the default order, so a word naming code 0 in all three slots can't be
    // told from one that sets no order.
    const uint32_t order = (word >> 3) & 0x3F;
    std::array<uint32_t, 3> slots{kRowButtonOpenSlot, kRowButtonStarSlot, kRowButtonMoreSlot};
    if (order != 0) {
        for (uint32_t slot = 0; slot < 3; ++slot) slots[slot] = (order >> (2 * slot)) & 3;
    }
    // Walking from the right lets the rightmost naming win: codes 1, 0, 1 in slots 0 to 2 become
    // 3, 0, 1. Code 3 must be skipped before `seen` is indexed, as the array has room for 0 to 2
    // alone.
    bool seen[3] = {false, false, false};
    for (int slot = 2; slot >= 0; --slot) {
        uint32_t& button = slots[static_cast<size_t>(slot)];
        if (button == kRowButtonNoSlot) continue;
        if (seen[button]) {
            button = kRowButtonNoSlot;
        } else {
            seen[button] = true;
        }
    }
    return slots;
}

// The extension a shortened name keeps, with its dot; empty when it has none worth keeping.
std::wstring_view KeptExtension(std::wstring_view name) {
    // The last dot decides, so "archive.tar.gz" keeps ".gz", while ".profile", "name." and
    // "notes.v2 final" keep nothing.
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot == 0) return {};
    const std::wstring_view after = name.substr(dot + 1);
    if (after.empty() || after.size() > kLongestExtension) return {};
    for (const wchar_t c : after) {
        if (!std::iswalnum(c)) return {};
    }
    return name.substr(dot);
}

// A prefix length that does not end between the two halves of a surrogate pair.
size_t WholeCharacters(std::wstring_view text, size_t length) {
    if (length > 0 && length < text.size() && IS_HIGH_SURROGATE(text[length - 1])) return length - 1;
    return length;
}

// The longest prefix of `text` (at most `longest` units) followed by `tail` that fits the width;
// the empty prefix when none does.
std::wstring LongestFittingPrefix(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text,
                                  size_t longest, std::wstring_view tail, float width) {
    // Measuring and returning go through the same lambda, so a prefix trimmed at a surrogate pair
    // is measured exactly as it will be shown.
    const auto candidate = [&](size_t length) {
        std::wstring shown(text.substr(0, WholeCharacters(text, length)));
        shown += tail;
        return shown;
    };
    // Binary search that relies on longer prefixes not measuring narrower. If 3 of 5 units fit, it
    // tries 3 (fits), then 4 (too wide), and ends at 3. Length 0 is not measured, so the bare tail
    // comes back even when it is too wide.
    size_t low = 0;
    size_t high = std::min(longest, text.size());
    while (low < high) {
        // Rounds up so that the range shrinks each time: with low 3 and high 4, rounding down
        // would try 3 again and loop forever.
        const size_t middle = low + (high - low + 1) / 2;
        if (CachedTextWidth(compositor, format, candidate(middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return candidate(low);
}

}  // namespace

std::wstring EllipsizeName(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view name, float width) {
    if (name.empty() || width <= 1.0f) return {};
    if (CachedTextWidth(compositor, format, name) <= width) return std::wstring(name);
    const std::wstring_view extension = KeptExtension(name);
    std::wstring tail(kEllipsis);
    tail += extension;
    if (width <= CachedTextWidth(compositor, format, tail)) {
        return LongestFittingPrefix(compositor, format, name, name.size(), kEllipsis, width);
    }
    const std::wstring_view stem = name.substr(0, name.size() - extension.size());
    return LongestFittingPrefix(compositor, format, stem, stem.size(), tail, width);
}

std::wstring FitNameWithHighlights(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view name,
                                   float width, const std::vector<HighlightRange>& ranges, float scale) {
    std::wstring shown = EllipsizeName(compositor, format, name, std::max(width, 0.0f));
    // The ranges refer to the full name, so each pass shortens `name` afresh instead of cutting
    // `shown` further. With a width of 100 at scale 1 and two segments in sight, the second
    // attempt gets 92. The loop goes on only while `extra` strictly grows.
    float extra = MatchHighlightExtraWidth(name, shown, ranges, scale);
    // The highlights widen the name: shorten it by that much for as long as the widening grows.
    while (extra > 0.0f) {
        shown = EllipsizeName(compositor, format, name, std::max(width - extra, 0.0f));
        const float next = MatchHighlightExtraWidth(name, shown, ranges, scale);
        if (extra >= next) break;
        extra = next;
    }
    return shown;
}

float MatchHighlightExtraWidth(std::wstring_view full_name, std::wstring_view shown,
                               const std::vector<HighlightRange>& ranges, float scale) {
    if (ranges.empty()) return 0.0f;
    return 4.0f * scale * static_cast<float>(MapHighlightRanges(full_name, shown, ranges).size());
}

RowNameLine LayoutRowNameLine(const RowNameLineInput& in) {
    const float s = in.scale;
    const float g = 4.0f * s;
    const float b = 20.0f * s;
    const float dot = 8.0f * s;
    const float overlap_step = dot * 0.52f;
    // Least width of n dots, overlapped, with the gap before the first: at scale 1, three take 2 *
    // 4.16 + 8 + 4 = 20.32.
    const auto dots_width = [&](int32_t n) {
        return n <= 0 ? 0.0f : static_cast<float>(n - 1) * overlap_step + dot + g;
    };
    const float left = in.name_left;
    const float chip = std::max(in.chip_width, 0.0f);

    RowNameLine line;
    line.left = left;
    line.gap = g;
    line.centre_y = in.name_top + in.name_height / 2.0f;

    int32_t n = std::clamp(in.tag_count, 0, 3);
    const float button_top = in.item_top + (in.item_bottom - in.item_top - b) / 2.0f;
    float right = in.right_limit - g;

    const float full_width = CachedTextWidth(in.compositor, in.format, in.name) +
                             MatchHighlightExtraWidth(in.name, in.name, in.match_ranges, s);
    // Reserving keeps the squares of enabled buttons free while they are hidden, so the name
    // doesn't change width when they appear. Rows with a folder chip reserve too, whatever their
    // kind.
    bool reserve = in.row_kind > 0 || (in.changes_chip && chip > 0.0f);
    const bool compact = in.row_kind == kNameLineDetailsFile ||
                         (reserve && full_width + chip + g + dots_width(n) + 3.0f * (b + g) > right - left);
    // Too narrow for up to 96 DIP of name, the dots and two buttons: then even buttons marked as
    // shown are left out. A 200 pixel name without tags at scale 1 needs 96 + 48 = 144.
    const bool no_room = right - left < std::min(96.0f * s, full_width) + dots_width(n) + 2.0f * (b + g);
    if (no_room) reserve = false;

    if (!no_room) {
        const std::array<uint32_t, 3> slots = ButtonSlots(in.row_buttons);
        for (int slot = 2; slot >= 0; --slot) {
            const uint32_t button = slots[static_cast<size_t>(slot)];
            bool enabled = false;
            bool shown = false;
            D2D1_RECT_F* rect = nullptr;
            uint8_t* flag = nullptr;
            switch (button) {
                case kRowButtonStarSlot:
                    enabled = (in.row_buttons & kRowButtonStar) != 0;
                    shown = in.star_shown;
                    rect = &line.star_rect;
                    flag = &line.star_shown;
                    break;
                case kRowButtonOpenSlot:
                    // A compact row offers no open in new tab, and keeps no room for it.
                    enabled = (in.row_buttons & kRowButtonOpenInNewTab) != 0 && !compact;
                    shown = in.open_shown;
                    rect = &line.open_rect;
                    flag = &line.open_shown;
                    break;
                case kRowButtonMoreSlot:
                    enabled = (in.row_buttons & kRowButtonMore) != 0;
                    shown = in.more_shown;
                    rect = &line.more_rect;
                    flag = &line.more_shown;
                    break;
                default: continue;
            }
            if (!enabled || !(shown || reserve)) continue;
            if (shown) {
                *rect = D2D1::RectF(right - b, button_top, right, button_top + b);
                *flag = 1;
            }
            // Moves on for a reserved button as well. With a right limit of 300 at scale 1, the
            // first square spans 276 to 296 and the next ends at 272.
            right -= b + g;
        }
    }

    line.room = std::max(right - left, 0.0f);
    // Gives up dots one by one to keep up to 24 DIP of name. At scale 1 with a long name, three
    // dots need 44.32 and two need 40.16, so a room of 42 shows two.
    while (n > 0 && g + std::min(full_width, 24.0f * s) + static_cast<float>(n - 1) * overlap_step + dot > line.room) {
        --n;
    }
    line.tag_dots = n;

    bool has_chip = chip > 0.0f;
    // A changes chip needs room for some of the name beside it; a star label always stays.
    if (has_chip && in.changes_chip && 48.0f * s + chip + dots_width(n) > line.room) has_chip = false;
    const float chip_room = has_chip ? g + chip : 0.0f;
    // Sets aside the overlapped width of the dots; they spread out later only if the shortened
    // name leaves space.
    const float name_room = std::max(right - left - chip_room - dots_width(n), 0.0f);

    const std::wstring shown = FitNameWithHighlights(in.compositor, in.format, in.name, name_room, in.match_ranges, s);
    const float extra = MatchHighlightExtraWidth(in.name, shown, in.match_ranges, s);
    line.name_width = std::min(CachedTextWidth(in.compositor, in.format, shown) + extra, name_room);
    float name_end = left + line.name_width;

    // The starred badge stands between name and dots, so it must move `name_end` before the first
    // dot is placed.
    if (has_chip && !in.changes_chip) {
        const float height = std::min(in.name_height, 20.0f * s);
        line.chip_rect = D2D1::RectF(name_end + g, line.centre_y - height / 2.0f, name_end + g + chip,
                                     line.centre_y + height / 2.0f);
        name_end = line.chip_rect.right;
    }

    line.first_dot_x = name_end + g;
    line.dot_step = dot + g;
    if (n > 1) {
        // The folder chip comes after the dots, so its width is withheld before deciding whether
        // they may spread. Three spread dots take 2 * 4 + 3 * 8 = 32 at scale 1; the extra 0.5
        // pixel absorbs rounding.
        const float kept_chip = has_chip && in.changes_chip ? g + chip : 0.0f;
        const float spread = static_cast<float>(n - 1) * g + static_cast<float>(n) * dot;
        if (spread > std::max(right - line.first_dot_x - kept_chip, 0.0f) + 0.5f) line.dot_step = overlap_step;
    }

    if (has_chip && in.changes_chip) {
        // Needs the final `dot_step`, since the chip starts one gap after the last dot, or after
        // the name when there are no dots.
        const float after = n > 0 ? line.first_dot_x + static_cast<float>(n - 1) * line.dot_step + dot : name_end;
        const float chip_left = after + g;
        line.chip_rect =
            D2D1::RectF(chip_left, in.name_top, std::min(chip_left + chip, right), in.name_top + in.name_height);
    }
    return line;
}

}  // namespace quorl::ui
