#pragma once

// The two animators whose records the renderer keeps between frames: a per-item value that fades
// towards 1 while its item is shown and back to 0 when it is not (the revealed target of a link
// row), and a rectangle that slides to each new target (the hover highlight of the pane body, the
// sidebar and the settings pages). Both are timed with the renderer's frame time in milliseconds
// and continue only across consecutive frame ids; both eased with 1 - (1 - t)^3. UI thread only.

#include <d2d1.h>

#include <cstdint>
#include <unordered_map>

#include "ui/view_model/row_presentation_cache.h"

namespace quorl::ui {

class FadeTracker {
public:
    // The fade of an item takes this long either way.
    static constexpr uint32_t kFadeMs = 220;
    // More items than this are shown at once without fading.
    static constexpr size_t kMaxEntries = 2048;

    // The value in 0..1 of item `key` of the content `owner` in frame `frame` at time `now`. A new
    // owner forgets every item; items not asked for in the previous frame are forgotten. A newly
    // shown item starts at 0 (at 1 without `animate` or with the system's client-area animations
    // off); a change between shown and hidden fades from the value shown at that moment. A hidden
    // item is forgotten once it reaches 0. Reads the system's animation setting.
    float Value(uint64_t owner, uint64_t key, bool shown, uint64_t frame, uint64_t now, bool animate);
    // The same with the system's animation setting given.
    float ValueWith(uint64_t owner, uint64_t key, bool shown, uint64_t frame, uint64_t now, bool animate,
                    bool systemAnimations);

    struct Entry {
        float value = 0.0f;
        float target = 0.0f;
        uint64_t startMs = 0;
        uint64_t lastFrame = 0;
    };

    uint64_t ownerKey = 0;
    uint64_t frameId = 0;
    std::unordered_map<uint64_t, Entry, RowIndexHash> entries = MakeEntries();

private:
    static std::unordered_map<uint64_t, Entry, RowIndexHash> MakeEntries();
};

class RectAnimator {
public:
    // The rectangle to draw in frame `frame` at time `now` for the target `target` named `id` of
    // the content `owner`. A new id slides from the rectangle shown now to the target in
    // `durationMs`; a target of the same id that moves while sliding drags the start along. A
    // record that was not used in the previous frame or the same one, another owner, a duration of
    // 0 or the system's client-area animations off put the rectangle at its target at once. Reads
    // the system's animation setting.
    D2D1_RECT_F Update(uint64_t owner, uint64_t id, const D2D1_RECT_F& target, uint64_t frame, uint64_t now,
                       uint32_t durationMs);
    // The same with the system's animation setting given.
    D2D1_RECT_F UpdateWith(uint64_t owner, uint64_t id, const D2D1_RECT_F& target, uint64_t frame, uint64_t now,
                           uint32_t durationMs, bool systemAnimations);

    bool valid = false;
    bool done = false;
    uint64_t ownerKey = 0;
    uint64_t targetId = 0;
    uint64_t frameId = 0;
    uint64_t startMs = 0;
    uint32_t durationMs = 0;
    D2D1_RECT_F start{};
    D2D1_RECT_F target{};
    D2D1_RECT_F current{};
};

}  // namespace quorl::ui
