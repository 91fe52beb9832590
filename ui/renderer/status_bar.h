#pragma once

// The status bar at the bottom of a main window: the location, the selection summary, and at the right
// an info text, a hint with its action badge, or the progress of the running operations.

#include <dwrite.h>

#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct StatusView;
struct WindowViewModel;

// Pixels. The three inner rectangles are all zero when they are not used.
struct StatusBarLayout {
    D2D1_RECT_F bar{};
    // The centred progress group, or the operation indicator's place.
    D2D1_RECT_F activity{};
    // The cancel-search button.
    D2D1_RECT_F button{};
    // The hint's action badge.
    D2D1_RECT_F badge{};
    // The left pad, and the width kept free at the right end for the right text, badge and button.
    float pad = 0.0f;
    float reserve = 0.0f;
};

// A centred progress group replaces the right part: a search runs, or a background task reports.
bool StatusShowsProgressGroup(const StatusView& status);

// The bar in the client rectangle at scale `s` with its height `height`. Texts are measured in `format`;
// without a factory or format nothing is measured and the texts take no room.
StatusBarLayout LayoutStatusBar(const WindowViewModel& vm, const D2D1_RECT_F& client, float s, float height,
                                IDWriteFactory* factory, IDWriteTextFormat* format);

// What the operation indicator shows at one moment, and the state it keeps between frames.
struct OperationIndicatorState {
    bool wasBusy = false;
    // GetTickCount64 when a busy period ended without a detail message; 0 when none.
    uint64_t completedAt = 0;
    bool animationsEnabled = true;
};

enum class OperationPhase : uint8_t { kNone, kBusy, kDone };

struct OperationIndicatorLook {
    OperationPhase phase = OperationPhase::kNone;
    // The spinner turns without a known percentage.
    bool indeterminate = false;
    // 0..1: how much of the pill, mark and margins is shown.
    float presence = 0.0f;
};

// Steps the state to `now` for an operation that is `busy` with `percentage` (negative when not known)
// and reports a detail message `withMessage`. `animationsOn` is read only when a busy period ends.
OperationIndicatorLook StepOperationIndicator(OperationIndicatorState& state, bool busy, float percentage,
                                              bool withMessage, uint64_t now, bool animationsOn);

// The spinner's arc in degrees, 0 at 12 o'clock and growing clockwise: a quarter turn that goes round
// once a second without a known percentage, else the done part of the circle, never less than 12
// degrees so that a small start is still seen.
struct SpinnerArc {
    float start = 0.0f;
    float sweep = 0.0f;
};
SpinnerArc OperationSpinnerArc(float percentage, uint64_t now);

}  // namespace quorl::ui
