#pragma once

// The record of a pane's view-mode transition: whether it runs, how long it has run, where each
// item stood when it began and what the previous layout looked like; the frame-by-frame update
// that starts, advances and ends it; and the place, size and opacity of an item at the present
// moment of the transition.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct ListGroup;

// One item at the present moment of a transition.
struct ItemTransitionSample {
    // The item has not reached its new place yet.
    bool running = false;
    // The item was not shown before the transition: it fades in and rises into its place.
    bool newItem = false;
    // 0 at the start to 1 at the new place.
    float progress = 1.0f;
    float opacity = 1.0f;
    D2D1_RECT_F itemRect{};
    D2D1_RECT_F iconRect{};
    // Where the item's old icon stood; for a new item, its moving icon rectangle.
    D2D1_RECT_F outgoingIconRect{};
};

// (3 - 2t) t^2 of t clamped to [0, 1]: flat at both ends.
float SmoothStep(float t);

struct ViewTransition {
    // A transition lasts this long of accumulated frame time; a slow frame advances it by at most
    // kMaxStepMs, so that the items are seen moving even when frames come late.
    static constexpr uint64_t kDurationMs = 490;
    static constexpr uint64_t kMaxStepMs = 33;
    // Items recorded per frame at most; the rest are drawn without interpolation when the next
    // transition starts.
    static constexpr size_t kMaxRecordedItems = 1024;

    // The item and icon rectangles of an item.
    struct StartRects {
        D2D1_RECT_F item{};
        D2D1_RECT_F icon{};
    };
    using ItemRects = std::unordered_map<uint64_t, StartRects>;

    // What a frame's layout was laid out from.
    struct Snapshot {
        bool valid = false;
        D2D1_RECT_F body{};
        double scrollX = 0.0;
        double scrollY = 0.0;
        float rowHeight = 0.0f;
        uint64_t rowCount = 0;
        // The group bands the layout was built with, so that the previous layout can be built
        // again as it was drawn; null without groups.
        std::shared_ptr<const std::vector<ListGroup>> groups;
    };

    // What one frame's update yields.
    struct Frame {
        // The body is drawn in two passes: pictures, then texts faded in.
        bool animating = false;
        // The opacity of the new texts: 0 for the first 120 ms, 1 from 340 ms on.
        float fadeIn = 1.0f;
    };

    bool valid = false;
    bool animating = false;
    // The location and filter the record belongs to, without the view mode, which the
    // transition itself follows.
    uint64_t contentKey = 0;
    int32_t viewMode = 0;
    int32_t previousViewMode = 0;
    uint64_t frameId = 0;
    uint64_t updateMs = 0;
    uint64_t startMs = 0;
    uint64_t advanceMs = 0;
    // Milliseconds of accumulated frame time since the transition began.
    float elapsedMs = 0.0f;
    int32_t frameCount = 0;
    Snapshot current;
    Snapshot previous;
    // By item key: the rectangles drawn in the last frame, those drawn in this frame and those
    // the running transition started from.
    ItemRects previousFrame;
    ItemRects currentFrame;
    ItemRects start;

    // Once per frame for the pane's slot, before any item is drawn. A record of another content,
    // or one that missed a frame, forgets its items and stops. A changed view mode starts a
    // transition from the rectangles drawn in the previous frame, unless the pane is loading,
    // nothing was drawn, or `systemAnimations` (the system's client-area animations) is false.
    Frame Update(uint64_t key, int32_t mode, uint64_t frame, uint64_t now, bool loading, const D2D1_RECT_F& body,
                 double scrollX, double scrollY, float rowHeight, uint64_t rowCount,
                 std::shared_ptr<const std::vector<ListGroup>> groups, bool systemAnimations);

    // Remembers where an item was drawn in this frame, up to kMaxRecordedItems items.
    void Record(uint64_t key, const D2D1_RECT_F& item, const D2D1_RECT_F& icon);

    // The item of key `key`, whose new rectangles are `item` and `icon`, as the `ordinal`-th item
    // asked in this frame (from 0): later items start a little later, up to 90 ms, and every item
    // takes 400 ms on a critically damped spring. An item without a start place rises by `slide`
    // pixels while it fades in.
    ItemTransitionSample InterpolateItem(uint64_t key, const D2D1_RECT_F& item, const D2D1_RECT_F& icon, int32_t ordinal,
                                         float slide) const;
};

}  // namespace quorl::ui
