#pragma once

// The width of a row's status chip, which the pane body reserves before drawing it.

namespace quorl::ui {

class Compositor;
struct PathChip;

// The chip's width in pixels (its text and clock glyph); 0 when its text is empty, its count is
// below 1 or its state above 1.
float MeasureStatusChip(const PathChip& chip, float scale, Compositor* compositor);

}  // namespace quorl::ui
