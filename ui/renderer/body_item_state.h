#pragma once

// The values of one item of a pane body that the body hands to its item painters: where the item
// and its parts lie, what it shows and in which state it is drawn this frame.

#include <cstdint>
#include <string>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct RowPresentation;
struct PathChip;

struct BodyItemState {
    // Position in the item layout, and the listing index of its entry.
    int32_t item_index = -1;
    int32_t source_index = -1;
    // From the item layout, moved and shrunk as the body places the item this frame.
    D2D1_RECT_F item_rect{};
    D2D1_RECT_F name_rect{};
    D2D1_RECT_F icon_rect{};
    D2D1_RECT_F thumbnail_rect{};
    // The row's presentation (valid for the frame) and the key that finds the item across frames.
    const RowPresentation* row = nullptr;
    uint64_t key = 0;
    bool selected = false;
    bool hovered = false;
    // Cut to the clipboard, or its entry is gone.
    bool dimmed = false;
    // View modes extra-large, large and medium icons.
    bool large_icons = false;
    // The pass draws texts; the pass belongs to a running view-mode transition.
    bool text_pass = true;
    bool transition_pass = false;
    // 1, 0.5 for a hidden entry, 0.42 for a hidden system entry.
    float icon_opacity = 1.0f;
    // How far a link's target is revealed (0 to 1), and the text shown for it: the target,
    // "Target unavailable", or empty for rows that are not links.
    float reveal = 0.0f;
    std::wstring secondary_text;
    // Whole-pixel offsets of the item's slide, and the strength of its arrival highlight (0 to 1).
    float dx = 0.0f;
    float dy = 0.0f;
    float arrival = 0.0f;
    // The row's status chip when it has one that shows; null otherwise.
    const PathChip* chip = nullptr;
};

}  // namespace quorl::ui
