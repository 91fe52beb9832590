// The live sketch of the open scene's menu: the arrangement of its entries for a drop position,
// the rows that fit the panel, and the drop position nearest to a dragged entry's pointer.

#include "ui/view_model/system_menu_sketch_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quorl::ui {
namespace {

constexpr float kRowDip = 28.0f;
constexpr float kSectionHeaderDip = 20.0f;
constexpr float kHiddenHeaderDip = 22.0f;
constexpr float kRowInsetDip = 4.0f;
constexpr float kMaxSketchWidthDip = 290.0f;

// Top, Default and Bottom: the section of an effective position.
int32_t SectionOf(int32_t position) {
    if (position == 0) return 0;
    if (position == 3) return 2;
    return 1;
}

bool HasWaitingChange(const SysCtxView::SketchEntry& entry) {
    return entry.pending_position != 0 || entry.pending_visibility != 0;
}

bool ValidSketchEntry(const SysCtxView& view, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < view.sketch_entries.size();
}

// How many whole rows fit into `room`. A room of exactly n rows holds n, although the sums that
// made it may have come out a hair short.
int32_t RowsThatFit(float room, float rowH) {
    return static_cast<int32_t>(std::floor(room / rowH + 1e-4f));
}

bool SystemMenuSketchLayoutIsEmpty(const D2D1_RECT_F& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Makes `out` a fresh sketch for `area` with only the caption and the footer hint placed.
void StartSketch(SystemMenuSketchLayout& out, const D2D1_RECT_F& area, float s) {
    out = SystemMenuSketchLayout{};
    out.caption = {area.left, area.top, area.right, area.top + 20.0f * s};
    out.footer_hint = {area.left, area.bottom - 38.0f * s, area.right, area.bottom};
}

}  // namespace

SketchBuckets BuildSketchBuckets(const SysCtxView& view, int32_t dragged, int32_t candidate) {
    SketchBuckets buckets;
    const size_t count = view.sketch_entries.size();
    buckets.positions.resize(count);
    buckets.visible_order.reserve(count);
    buckets.hidden_order.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const SysCtxView::SketchEntry& entry = view.sketch_entries[i];
        bool hidden = entry.hidden;
        int32_t position = entry.position;
        if (static_cast<int32_t>(i) == dragged && candidate >= 0) {
            hidden = candidate == kSketchDropHidden;
            // An entry that Windows places keeps its place; only a hide or a show applies to it.
            if (candidate != kSketchDropHidden && entry.positionable) {
                position = candidate == kSketchDropTop ? 0 : candidate == kSketchDropBottom ? 3 : 1;
            }
        }
        buckets.positions[i] = position;
        (hidden ? buckets.hidden_order : buckets.visible_order).push_back(static_cast<int32_t>(i));
    }
    // Top entries first, then those at their default place, then Bottom ones, each in list order.
    // The sort key is the section, so a default place of any number stays between the two.
    std::stable_sort(buckets.visible_order.begin(), buckets.visible_order.end(), [&](int32_t a, int32_t b) {
        return SectionOf(buckets.positions[static_cast<size_t>(a)]) <
               SectionOf(buckets.positions[static_cast<size_t>(b)]);
    });
    // The dragged entry and the entries whose change waits lead the hidden section, so they are the
    // last to be folded into its summary row.
    std::stable_partition(buckets.hidden_order.begin(), buckets.hidden_order.end(), [&](int32_t i) {
        return i == dragged || HasWaitingChange(view.sketch_entries[static_cast<size_t>(i)]);
    });
    return buckets;
}

D2D1_RECT_F ArrangeSketch(SystemMenuSketchLayout& out, const SketchBuckets& buckets, const SysCtxView& view,
                          const D2D1_RECT_F& area, float s, int32_t dragged) {
    const float rowH = kRowDip * s;
    const float xl = area.left;
    const float xr = std::min(area.right, area.left + kMaxSketchWidthDip * s);
    const float rowLeft = xl + kRowInsetDip * s;
    const float rowRight = xr - kRowInsetDip * s;
    const bool validDrag = ValidSketchEntry(view, dragged);
    const bool draggingPositionable = validDrag && view.sketch_entries[static_cast<size_t>(dragged)].positionable;

    out.entry_rects.assign(view.sketch_entries.size(), D2D1_RECT_F{});
    out.section_headers = {};
    out.more_visible = {};
    out.more_hidden = {};
    out.more_visible_count = 0;
    out.more_hidden_count = 0;
    D2D1_RECT_F slot{};

    // The visible menu gets what the hidden section (up to three rows) and its header leave.
    const float mt = area.top + 26.0f * s;
    const float fb = out.footer_hint.top - 8.0f * s;
    const size_t hiddenCount = buckets.hidden_order.size();
    const float reservedHiddenRows = hiddenCount == 0 ? 1.0f : static_cast<float>(std::min<size_t>(hiddenCount, 3));
    const float room = fb - mt - 12.0f * s - (reservedHiddenRows * rowH + kHiddenHeaderDip * s + 8.0f * s);
    const float headersRoom = draggingPositionable ? 3.0f * kSectionHeaderDip * s : 0.0f;
    const int32_t fitting = RowsThatFit(std::max(room, 8.0f * s + rowH) - 8.0f * s - headersRoom, rowH);
    const size_t maxRows = static_cast<size_t>(std::max(fitting, 1));

    // Which visible entries get a row: all when they fit; else all but one row, filled first with
    // the dragged entry, then the pinned entries and those whose change waits, then the rest.
    const size_t visibleCount = buckets.visible_order.size();
    std::vector<bool> shown(view.sketch_entries.size(), visibleCount <= maxRows);
    if (visibleCount > maxRows) {
        size_t free = maxRows - 1;
        auto take = [&](int32_t i) {
            if (free == 0 || shown[static_cast<size_t>(i)]) return;
            shown[static_cast<size_t>(i)] = true;
            --free;
        };
        if (std::find(buckets.visible_order.begin(), buckets.visible_order.end(), dragged) !=
            buckets.visible_order.end()) {
            take(dragged);
        }
        for (int32_t i : buckets.visible_order) {
            const int32_t position = buckets.positions[static_cast<size_t>(i)];
            if (position == 0 || position == 3 || HasWaitingChange(view.sketch_entries[static_cast<size_t>(i)])) {
                take(i);
            }
        }
        for (int32_t i : buckets.visible_order) take(i);
        out.more_visible_count = static_cast<int32_t>(visibleCount - (maxRows - 1));
    }

    float y = mt + kRowInsetDip * s;
    int32_t section = -1;
    auto placeHeadersUpTo = [&](int32_t last) {
        while (draggingPositionable && section < last) {
            ++section;
            out.section_headers[static_cast<size_t>(section)] = {rowLeft, y, rowRight, y + kSectionHeaderDip * s};
            y += kSectionHeaderDip * s;
        }
    };
    // The next row goes to the entry, or is the drop slot when the entry is the one dragged.
    auto placeEntry = [&](int32_t i) {
        const D2D1_RECT_F row{rowLeft, y, rowRight, y + rowH};
        if (i == dragged) {
            slot = row;
        } else {
            out.entry_rects[static_cast<size_t>(i)] = row;
        }
        y += rowH;
    };
    bool summaryPlaced = false;
    for (int32_t i : buckets.visible_order) {
        placeHeadersUpTo(SectionOf(buckets.positions[static_cast<size_t>(i)]));
        if (shown[static_cast<size_t>(i)]) {
            placeEntry(i);
        } else if (!summaryPlaced) {
            out.more_visible = {rowLeft, y, rowRight, y + rowH};
            summaryPlaced = true;
            y += rowH;
        }
    }
    placeHeadersUpTo(2);
    // An empty menu keeps the height of one row.
    if (visibleCount == 0 && !draggingPositionable) y += rowH;
    out.menu_frame = {xl, mt, xr, y + kRowInsetDip * s};

    const float hy = out.menu_frame.bottom + 12.0f * s;
    out.hidden_header = {xl, hy, xr, hy + kHiddenHeaderDip * s};
    const float ht = hy + kHiddenHeaderDip * s;
    const int32_t hiddenFit = RowsThatFit(fb - ht - 8.0f * s, rowH);
    const size_t hiddenRoom = static_cast<size_t>(std::max(hiddenFit, 1));
    const size_t hiddenShown = hiddenRoom >= hiddenCount ? hiddenCount : static_cast<size_t>(std::max(hiddenFit - 1, 0));
    y = ht + kRowInsetDip * s;
    for (size_t k = 0; k < hiddenShown; ++k) {
        placeEntry(buckets.hidden_order[k]);
    }
    if (hiddenRoom < hiddenCount) {
        out.more_hidden = {rowLeft, y, rowRight, y + rowH};
        out.more_hidden_count = static_cast<int32_t>(hiddenCount - hiddenShown);
        y += rowH;
    }
    // With nothing hidden the frame keeps one empty row, where the drop hint goes.
    if (hiddenCount == 0) y += rowH;
    out.hidden_frame = {xl, ht, xr, y + kRowInsetDip * s};
    return slot;
}

void LayoutSystemMenuEntries(SystemMenuSketchLayout& out, const SysCtxView& view, const D2D1_RECT_F& area, float s,
                             bool evaluateDrag) {
    const int32_t dragged =
        evaluateDrag && view.dragging && ValidSketchEntry(view, view.drag_entry) ? view.drag_entry : -1;
    StartSketch(out, area, s);
    ArrangeSketch(out, BuildSketchBuckets(view, dragged, -1), view, area, s, dragged);
    if (dragged < 0) return;

    const float rowH = kRowDip * s;
    const float pointer = std::clamp(view.drag_y - view.drag_grab, area.top, std::max(area.top, area.bottom - rowH));

    // An entry that Windows places can only stay where it is or be hidden.
    static constexpr int32_t kAllCandidates[] = {kSketchDropTop, kSketchDropDefault, kSketchDropBottom,
                                                 kSketchDropHidden};
    static constexpr int32_t kWindowsPlacedCandidates[] = {kSketchDropDefault, kSketchDropHidden};
    const bool positionable = view.sketch_entries[static_cast<size_t>(dragged)].positionable;
    const int32_t* first = positionable ? std::begin(kAllCandidates) : std::begin(kWindowsPlacedCandidates);
    const int32_t* last = positionable ? std::end(kAllCandidates) : std::end(kWindowsPlacedCandidates);

    float best = 0.0f;
    bool found = false;
    for (const int32_t* candidate = first; candidate != last; ++candidate) {
        SystemMenuSketchLayout scratch;
        StartSketch(scratch, area, s);
        const D2D1_RECT_F slot =
            ArrangeSketch(scratch, BuildSketchBuckets(view, dragged, *candidate), view, area, s, dragged);
        // A candidate under which the dragged entry found no row cannot take the drop.
        if (SystemMenuSketchLayoutIsEmpty(slot)) continue;
        const float distance = std::fabs(slot.top - pointer);
        // On a tie the earlier candidate keeps the drop.
        if (found && !(distance < best)) continue;
        found = true;
        best = distance;
        out = std::move(scratch);
        out.has_drop_target = true;
        out.drop_position = *candidate;
        out.drop_slot = slot;
        out.drag_ghost = {slot.left, pointer, slot.right, pointer + rowH};
    }
}

}  // namespace quorl::ui
