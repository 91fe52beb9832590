#pragma once

// The live sketch of the open scene's context menu in the side panel of the system context-menu
// page: the menu's visible entries as Windows will show them after the waiting changes (grouped
// into Top, Default and Bottom while a repositionable entry is dragged), a summary row for those
// that do not fit, and below them the hidden entries. During a drag the layout finds the drop
// position nearest to the pointer and the slot the dragged entry would take there. The settings
// drawing and the window hit test (without the drag) call it with the same view and area.

#include <array>
#include <cstdint>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/sys_ctx_view.h"

namespace quorl::ui {

// Drop positions of a dragged entry.
inline constexpr int32_t kSketchDropTop = 0;
inline constexpr int32_t kSketchDropDefault = 1;
inline constexpr int32_t kSketchDropBottom = 2;
inline constexpr int32_t kSketchDropHidden = 3;

struct SystemMenuSketchLayout {
    D2D1_RECT_F caption{};
    // The frame around the visible entries.
    D2D1_RECT_F menu_frame{};
    // The hidden section's header line and the frame around its entries.
    D2D1_RECT_F hidden_header{};
    D2D1_RECT_F hidden_frame{};
    D2D1_RECT_F footer_hint{};
    // One per sketch entry, by its index in the view's sketch_entries; empty for an entry that is
    // not shown and for the dragged entry, whose row is the drop slot.
    std::vector<D2D1_RECT_F> entry_rects;
    // Top, Default and Bottom; placed only while a repositionable entry is dragged.
    std::array<D2D1_RECT_F, 3> section_headers{};
    // The summary rows of the visible and the hidden entries that do not fit, and their counts.
    D2D1_RECT_F more_visible{};
    D2D1_RECT_F more_hidden{};
    int32_t more_visible_count = 0;
    int32_t more_hidden_count = 0;
    bool has_drop_target = false;
    // kSketchDropTop … kSketchDropHidden, or -1 when no drop position was found.
    int32_t drop_position = -1;
    // The row the dragged entry would take there, and the dragged row under the pointer.
    D2D1_RECT_F drop_slot{};
    D2D1_RECT_F drag_ghost{};
};

// One arrangement of the sketch's entries.
struct SketchBuckets {
    // Entry indices of the menu and of the hidden section, each in display order.
    std::vector<int32_t> visible_order;
    std::vector<int32_t> hidden_order;
    // The effective position of every entry, by entry index.
    std::vector<int32_t> positions;
};

// Lays the sketch out for the side panel's content rectangle `area`. With `evaluateDrag` set, while
// the view drags a valid sketch entry, the nearest drop position is found and the sketch shows the
// entries as that drop would leave them.
void LayoutSystemMenuEntries(SystemMenuSketchLayout& out, const SysCtxView& view, const D2D1_RECT_F& area, float s,
                             bool evaluateDrag);

// The arrangement when the entry `dragged` (-1: none) is dropped at `candidate` (kSketchDropTop …
// kSketchDropHidden; -1 keeps every entry as stored).
SketchBuckets BuildSketchBuckets(const SysCtxView& view, int32_t dragged, int32_t candidate);

// Lays one arrangement out into `out` for `area`, whose caption and footer hint must already be
// placed, and returns the slot of the entry `dragged` in it (empty when it found no row, or when
// nothing is dragged). `out`'s entry rectangles are made afresh.
D2D1_RECT_F ArrangeSketch(SystemMenuSketchLayout& out, const SketchBuckets& buckets, const SysCtxView& view,
                          const D2D1_RECT_F& area, float s, int32_t dragged);

}  // namespace quorl::ui
