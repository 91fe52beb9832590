#pragma once

// The sidebar laid out into a flat list of elements: section headers, rows, the rail's section
// icons and overflow markers, and the staging-tray block with its two buttons.

#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

enum class SidebarElementKind : uint32_t {
    kSectionHeader = 0,
    kRow = 1,
    // Two lines with a usage bar.
    kDriveRow = 2,
    // A compact row with a colour dot; the only rows that can be reordered by dragging.
    kTagRow = 3,
    // The rail's icon of a titled section.
    kSectionIcon = 4,
    // The rail's "+n" for tag rows that did not fit.
    kOverflow = 5,
    kTray = 6,
    // "Copy here" / "Move here".
    kTrayTransfer = 7,
    kTrayClear = 8,
};

struct SidebarElement {
    uint32_t kind = 0;
    D2D1_RECT_F rect{};
    // Position of the section in the view model's list, -1 when none.
    int32_t section = -1;
    int32_t row = -1;
    // Running number among the rows and rail icons laid out so far; the view model's hover and focus
    // indices refer to it. -1 when none.
    int32_t ordinal = -1;
    // kOverflow: rows that did not fit; kTrayTransfer: the newest tray group. -1 otherwise.
    int32_t value = -1;
    int32_t reserved = -1;
};

// The vertical extent of a laid-out section, for finding the section under a drag.
struct SidebarSectionExtent {
    int32_t section = -1;
    float top = 0.0f;
    float bottom = 0.0f;
};

// The sidebar's scroll bar as the painter draws it.
struct SidebarScrollState {
    D2D1_RECT_F track{};
    float offset = 0.0f;
    float viewport = 0.0f;
    float content = 0.0f;
    float hover_progress = 1.0f;
    float opacity = 1.0f;
    // No scrolling in the rail.
    bool enabled = false;
};

}  // namespace quorl::ui
