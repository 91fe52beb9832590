#pragma once

// The value rules that the reader and the writer of app.json share, so that a value normalised on
// reading is written back by the same rule.

#include <cstdint>
#include <initializer_list>

namespace quorl::app::settings_rules {

inline int32_t InRangeOr(int32_t value, int32_t low, int32_t high, int32_t fallback) {
    return (value >= low && value <= high) ? value : fallback;
}

inline int32_t OneOfOr(int32_t value, std::initializer_list<int32_t> accepted, int32_t fallback) {
    for (int32_t candidate : accepted) {
        if (value == candidate) return value;
    }
    return fallback;
}

// Settings whose only choices are 0 and 1, where anything unknown means the first.
inline int32_t OneOrZero(int32_t value) { return value == 1 ? 1 : 0; }

inline int32_t NotifyIconMode(int32_t value) { return InRangeOr(value, 0, 2, 0); }
inline int32_t FolderSortMode(int32_t value) { return InRangeOr(value, 0, 2, 0); }
inline uint32_t DetailsColumns(uint32_t value) { return value & 0x7Cu; }
inline int32_t ExternalOpen(int32_t value) { return InRangeOr(value, 0, 2, 0); }
inline int32_t TextRender(int32_t value) { return InRangeOr(value, 0, 2, 0); }
inline int32_t UiFontScale(int32_t value) { return OneOfOr(value, {90, 100, 112, 125}, 100); }
inline int32_t HoverPreviewDelay(int32_t value) { return OneOfOr(value, {300, 500, 800}, 500); }
inline int32_t HoverCardSize(int32_t value) { return InRangeOr(value, 0, 2, 1); }
inline int32_t ChangeTrackingDays(int32_t value) { return OneOfOr(value, {1, 3, 7}, 7); }

// Older files stored the transparency and the blur in three steps; the steps still supply the
// defaults of the finer values and are written for older versions of the program.
inline int32_t TransparencyOfLook(int32_t look) {
    static constexpr int32_t kByLook[] = {25, 50, 75};
    return kByLook[InRangeOr(look, 0, 2, 1)];
}
inline int32_t BlurOfStep(int32_t step) {
    static constexpr int32_t kByStep[] = {0, 14, 28};
    return kByStep[InRangeOr(step, 0, 2, 1)];
}
inline int32_t LookOfTransparency(int32_t transparency) {
    if (transparency < 38) return 0;
    if (transparency < 63) return 1;
    return 2;
}
inline int32_t StepOfBlur(int32_t blur_px) {
    if (blur_px < 1) return 0;
    if (blur_px < 22) return 1;
    return 2;
}

inline constexpr int kMaxToolbarApps = 8;

}  // namespace quorl::app::settings_rules
