/*
 * Places the card and runs its motion and input; painting is left to Draw. The wheel has two
 * numbers, both in rows: `target`, the row it should rest on, and `position`, where it is now.
 * Keys and clicks change `target`, a drag moves `position` directly, and Tick pulls one to the
 * other with a spring. Tick also records which row is under the centre and when that changed,
 * which the preview's cross-fade is timed by. Show must come first, and Tick must go on being
 * called while it returns true.
 */
#include "ui/popups/popup_list.h"

#include "ui/graphics/window_dpi.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quorl::ui {
namespace {

// The wheel's spring: stiffness 240 per second squared with the damping that makes it critical
// (2 * sqrt(240)), so that it settles without overshoot.
constexpr float kSpringStiffness = 240.0f;
constexpr float kSpringDamping = 30.983868f;
constexpr float kSubStepsPerSecond = 240.0f;
// A longer gap between frames counts as 50 ms, so a stall slows the wheel instead of making it
// leap.
constexpr float kMaxStepSeconds = 0.05f;

constexpr float kOpenFadeMs = 160.0f;
constexpr float kCloseFadeMs = 110.0f;
// Draw compares the same 320 ms as a literal, so the two have to change together or the frames
// would stop before the fade is over.
constexpr int64_t kPreviewCrossFadeMs = 320;

// The wheel in DIP: the footer band under it, the drum's radius, the pointer travel of one row and the
// angle between rows.
constexpr float kFooterBand = 40.0f;
// The radius, the row angle and the column share repeat the values the rows are drawn with. If
// they drift apart, a click lands on a different row from the one seen under the pointer.
constexpr float kWheelRadius = 115.0f;
constexpr float kDragRowTravel = 60.0f;
constexpr float kRowAngleDegrees = 32.0f;
constexpr float kWheelColumnShare = 0.56f;

uint64_t Now() { return static_cast<uint64_t>(QpcMilliseconds()); }

bool InHalfOpen(const D2D1_RECT_F& r, float x, float y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

int32_t PopupList::LastRow() const { return rows.empty() ? 0 : static_cast<int32_t>(rows.size()) - 1; }

// Takes 64 bits so that a rounded position or a sum is clamped before it is narrowed. Without rows
// LastRow is 0, so the result is 0 and callers must check for emptiness before indexing.
int32_t PopupList::ClampRow(int64_t index) const {
    if (index > LastRow()) return LastRow();
    if (index < 0) return 0;
    return static_cast<int32_t>(index);
}

void PopupList::Show(PopupListSpec&& spec, const D2D1_RECT_F& anchor, const D2D1_RECT_F& area, float listScale,
                     bool animateList) {
    // Assigns only the base part, so the content is replaced while the motion state is reset field
    // by field below.
    static_cast<PopupListSpec&>(*this) = std::move(spec);
    spec = PopupListSpec{};
    scale = listScale;
    animated = animateList;

    const float s = scale;
    // The minimum wins over the space available. At scale 1, an area 1000 wide gives 480, 400
    // gives 376 and 300 still gives 360.
    const float width = std::max(std::min(area.right - area.left - 24 * s, 480 * s), 360 * s);
    // The card lines up with the anchor's left edge but moves left when its right margin would be
    // lost. If both margins cannot be kept, the left one is.
    rect.left =
        std::min(std::max(anchor.left, area.left + 12 * s), std::max(area.right - width - 12 * s, area.left + 12 * s));
    rect.right = rect.left + width;
    rect.top = anchor.bottom + 6 * s;
    const float height = std::max(std::min(area.bottom - rect.top - 12 * s, 300 * s), 220 * s);
    rect.bottom = rect.top + height;

    footerActionRect = D2D1_RECT_F{};
    footerActionHover = false;
    target = static_cast<float>(ClampRow(currentIndex));
    // Starting 0.6 of a row short lets the spring roll the current row into place during the
    // opening fade.
    position = animated ? target - 0.6f : target;
    velocity = 0.0f;
    open = true;
    closing = false;
    dragging = false;
    dragMoved = false;
    fadeStart = Now();
    lastTick = 0;
    // With -1 here the first Tick finds no previous row, so opening does not start a cross-fade.
    shownIndex = -1;
    previousIndex = -1;
    shownChangedAt = 0;
    fade = animated ? 0.0f : 1.0f;
}

void PopupList::Close() {
    if (!open) return;
    closing = animated;
    open = false;
    dragging = false;
    fadeStart = Now();
    if (!animated) fade = 0.0f;
}

bool PopupList::Tick(uint64_t now) {
    if (!open && !closing) return false;

    // A clock that went backwards steps nothing rather than running the spring in reverse.
    float dt = 1.0f / 60.0f;
    if (lastTick != 0) {
        dt = now > lastTick ? std::min(static_cast<float>(now - lastTick) / 1000.0f, kMaxStepSeconds) : 0.0f;
    }
    lastTick = now;

    bool moving = false;
    if (animated) {
        // The signed difference makes a `now` before the start negative, which clamps to 0, where
        // an unsigned one would end the fade at once.
        const float elapsed = static_cast<float>(static_cast<int64_t>(now - fadeStart));
        const float t = std::clamp(elapsed / (open ? kOpenFadeMs : kCloseFadeMs), 0.0f, 1.0f);
        const float rest = 1.0f - t;
        if (open) {
            // A cubic ease: halfway through opening the fade is already 0.875, and halfway through
            // closing it is down to 0.125.
            fade = 1.0f - rest * rest * rest;
        } else {
            fade = rest * rest * rest;
            if (t >= 1.0f) {
                closing = false;
                fade = 0.0f;
                return false;
            }
        }
        if (t < 1.0f) moving = true;
    } else {
        fade = open ? 1.0f : 0.0f;
        closing = false;
    }

    if (!dragging) {
        if (animated) {
            // Short sub-steps keep the integration stable on slow frames: 10 ms gives 3 of them.
            // The minimum of one avoids dividing by zero when `dt` is 0.
            const int steps = std::max(1, static_cast<int>(std::ceil(dt * kSubStepsPerSecond)));
            const float h = dt / static_cast<float>(steps);
            for (int i = 0; i < steps; ++i) {
                const float a = -kSpringStiffness * (position - target) - kSpringDamping * velocity;
                velocity += a * h;
                position += velocity * h;
            }
            if (std::fabs(position - target) < 0.0005f && std::fabs(velocity) < 0.005f) {
                position = target;
                velocity = 0.0f;
            } else {
                moving = true;
            }
        } else {
            position = target;
        }
    }

    const int32_t k = SelectedIndex();
    if (k != shownIndex) {
        previousIndex = shownIndex;
        shownIndex = k;
        shownChangedAt = now;
    }

    const bool crossFading =
        animated && previousIndex >= 0 && static_cast<int64_t>(now - shownChangedAt) < kPreviewCrossFadeMs;
    return moving || crossFading || dragging;
}

int32_t PopupList::SelectedIndex() const {
    const float clamped = std::clamp(position, 0.0f, static_cast<float>(LastRow()));
    return ClampRow(static_cast<int64_t>(std::lround(clamped)));
}

int32_t PopupList::ChosenId() const {
    if (rows.empty()) return 0;
    // Reads `target` rather than `position`, so confirming while the wheel still turns picks the
    // row it is heading for.
    return rows[static_cast<size_t>(ClampRow(std::llround(target)))].id;
}

void PopupList::MoveBy(int32_t step) {
    target = static_cast<float>(ClampRow(std::llround(target) + step));
    if (!animated) position = target;
}

void PopupList::MoveTo(int32_t index) {
    target = static_cast<float>(ClampRow(index));
    if (!animated) position = target;
}

bool PopupList::Contains(float x, float y) const { return open && InHalfOpen(rect, x, y); }

bool PopupList::HitFooterAction(float x, float y) const {
    return open && footerActionRect.left < footerActionRect.right && InHalfOpen(footerActionRect, x, y);
}

bool PopupList::UpdateFooterActionHover(float x, float y) {
    const bool hover = HitFooterAction(x, y);
    if (hover == footerActionHover) return false;
    footerActionHover = hover;
    return true;
}

D2D1_RECT_F PopupList::SegmentRect(int control, int segment) const {
    const float s = scale;
    const float xa = rect.left + kWheelColumnShare * (rect.right - rect.left) + 22 * s;
    const float xb = rect.right - 22 * s;
    // At scale 1 the order control starts 116 above the card's bottom and the folders control 68
    // above it, each 24 high.
    const float yc = rect.bottom - 132 * s + (control == 0 ? 16 * s : 64 * s);
    if (segment < 0) return D2D1_RECT_F{xa, yc, xb, yc + 24 * s};
    const int count = control == 0 ? 2 : 3;
    const float sw = (xb - xa) / static_cast<float>(count);
    return D2D1_RECT_F{xa + static_cast<float>(segment) * sw + 2 * s, yc + 2 * s,
                       xa + static_cast<float>(segment + 1) * sw - 2 * s, yc + 22 * s};
}

bool PopupList::PointerDown(float x, float y) {
    const float s = scale;
    if (sortMode && open) {
        for (int segment = 0; segment < 2; ++segment) {
            if (InHalfOpen(SegmentRect(0, segment), x, y)) {
                direction = segment == 1 ? 1 : 0;
                return false;
            }
        }
        for (int segment = 0; segment < 3; ++segment) {
            if (InHalfOpen(SegmentRect(1, segment), x, y)) {
                foldersMode = segment;
                return false;
            }
        }
    }
    if (!open) return false;
    const D2D1_RECT_F wheel{rect.left, rect.top, rect.left + kWheelColumnShare * (rect.right - rect.left),
                            rect.bottom - kFooterBand * s};
    if (!InHalfOpen(wheel, x, y)) return false;
    dragStartPosition = position;
    dragStartY = y;
    dragging = true;
    dragMoved = false;
    velocity = 0.0f;
    return true;
}

void PopupList::PointerMove(float y) {
    if (!dragging) return;
    const float s = scale;
    // Once set, the flag stays for the whole press, so returning to the starting point does not
    // turn a drag back into a click.
    if (std::fabs(y - dragStartY) > 3 * s) dragMoved = true;
    // Pulling down brings earlier rows to the centre: at scale 1, 60 pixels down from row 3 gives
    // row 2.
    float p = dragStartPosition - (y - dragStartY) / (kDragRowTravel * s);
    const float last = static_cast<float>(LastRow());
    // Past either end the wheel follows the pointer only 35 % of the way, like a rubber band.
    if (p < 0) {
        p *= 0.35f;
    } else if (p > last) {
        p = last + (p - last) * 0.35f;
    }
    position = p;
    if (!animated) target = static_cast<float>(ClampRow(std::llround(p)));
}

int32_t PopupList::PointerUp(float y) {
    if (!dragging) return -1;
    dragging = false;
    if (dragMoved) {
        target = static_cast<float>(ClampRow(std::llround(position)));
        if (!animated) position = target;
        return -1;
    }
    // A click: the angle of the point on the drum tells how many rows away from the centre it lies.
    const float s = scale;
    const float cy = (rect.top + rect.bottom - kFooterBand * s) / 2;
    const float u = std::clamp((y - cy) / (kWheelRadius * s), -1.0f, 1.0f);
    const double degrees = std::asin(static_cast<double>(u)) * 180.0 / std::numbers::pi;
    // At scale 1, a click 60 below the centre is about 31.5 degrees, hence one row on. Past the
    // drum's edge the angle stays at 90 degrees, which is three rows.
    const int64_t steps = std::llround(degrees / kRowAngleDegrees);
    if (steps == 0) return ChosenId();
    target = static_cast<float>(ClampRow(std::llround(target) + steps));
    if (!animated) position = target;
    return -1;
}

}  // namespace quorl::ui
