#pragma once

// The staging tray's card stack: which items it shows and in which order (the newest group first,
// each group's items in the order they were collected, starting from the front card; two items of
// the same path show as one card), the motion state of each card, and the per-frame tick that moves
// the stack, its leaving cards and the throw burst. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

namespace app {
class Tray;
struct TrayItem;
}  // namespace app

// One card of the stack: the tray group, the item within it, and the item itself, which stays valid
// until the tray changes.
struct TrayCardRef {
    int32_t group = -1;
    int32_t item = -1;
    const app::TrayItem* entry = nullptr;
};

// The press and drag of the front card, filled by the mouse handlers.
struct TrayCardDrag {
    bool pressed = false;
    // The pointer has moved more than 3 DIP (|dx| + |dy|) since the press.
    bool dragging = false;
    std::wstring path;
    int32_t start_x = 0;
    int32_t start_y = 0;
    int32_t last_x = 0;
    uint64_t last_move_tick = 0;
    // Horizontal speed in DIP per millisecond, smoothed over the moves.
    float velocity = 0.0f;
    // Offset of the pointer from the press in DIP.
    float dx = 0.0f;
    float dy = 0.0f;
};

// The state of one card that is shown or still animating out.
struct TrayCardMotion {
    std::wstring name;
    std::wstring folder;
    // Copied from the tray item by every tick.
    uint32_t attributes = 0;
    bool is_folder = false;
    bool missing = false;
    bool move_group = false;
    uint64_t size = 0;
    bool leaving = false;
    // 0 fades out, 1 is thrown away, 2 has rotated out of the shown cards.
    uint8_t leave_kind = 0;
    uint64_t leave_start = 0;
    uint64_t leave_delay = 0;
    float leave_opacity = 1.0f;
    // Stack position: 0 front, then 1, 2, 3 behind.
    float depth = 0.0f;
    float highlight = 0.0f;
    float appear = 1.0f;
    float opacity = 1.0f;
    // Horizontal fly-out in card widths.
    float fly = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float tilt = 0.0f;
    float scale = 1.0f;
    // 0 at rest, 1 swap out, 2 return, 3 spring back.
    uint8_t motion_kind = 0;
    uint64_t motion_start = 0;
    float from_fly = 0.0f;
    float from_dx = 0.0f;
    float from_dy = 0.0f;
    float from_tilt = 0.0f;
    float to_fly = 0.0f;
    float to_dy = 0.0f;
    float to_tilt = 0.0f;

    // Advances the motion to `now`; true while the card moves.
    bool Step(uint64_t now);
};

// A card to throw away instead of fading it when it leaves the shown set.
struct TrayLeaveMark {
    uint8_t kind = 1;
    // Milliseconds before the card starts to fly.
    uint64_t delay = 0;
};

// One particle of the throw burst; it lives 620 ms from its start.
struct TrayParticle {
    uint64_t start = 0;
    float angle = 0.0f;
    float distance = 0.0f;
    float scale = 0.0f;
};

inline constexpr uint64_t kTrayParticleLifeMs = 620;

// 64-bit FNV-1a over the bytes of the UTF-16 text.
struct TrayPathHash {
    size_t operator()(std::wstring_view path) const noexcept;
};

using TrayMotionMap = std::unordered_map<std::wstring, TrayCardMotion, TrayPathHash>;
using TrayLeaveMarks = std::unordered_map<std::wstring, TrayLeaveMark, TrayPathHash>;

// At most `n` cards in display order, from position `start` (taken modulo the number of items) of
// the card order; an item whose path an earlier card already shows is passed over, so the result can
// be shorter than `n` even when the tray holds more items.
std::vector<TrayCardRef> TrayCardsFrom(const app::Tray& tray, uint64_t start, uint64_t n);

// The front card's position in the card order: the window's rotation counter taken modulo the
// number of items; 0 without items.
int32_t TrayFrontIndex(const app::Tray& tray, int32_t rotation);

// The position among the shown cards of the card under the pointer, or -1, from the hovered element
// with its index and sub-index: a card's own place, the place a mode pill carries, or the place of the
// card whose tray group and item a remove button names among the cards shown from the front card
// that `rotation` gives.
int32_t HoveredTrayCardIndex(const app::Tray& tray, int32_t rotation, ui::ElementId element, int32_t index,
                             int32_t subIndex);

// Advances every animation of the tray block to `now`; true when anything changed or still moves.
bool TickTrayAnimations(AppState& state, uint64_t now = GetTickCount64());

// The text after the last '\' or '/'; the whole path when it has neither.
std::wstring TrayCardNameOf(std::wstring_view path);
// The folder of the plain form of the path: the text before its last separator, the drive root
// with its backslash for an item right under it, empty for a bare name.
std::wstring TrayCardFolderOf(std::wstring_view path);

namespace ui {

// The cubic Bézier from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2), at the curve
// point whose x is `t` (clamped to 0..1).
float CubicBezier(float x1, float y1, float x2, float y2, float t);

}  // namespace ui

}  // namespace quorl
