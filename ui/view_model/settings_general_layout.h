#pragma once

// The general settings page (page 0): appearance, the default-file-manager card with its status and
// repair actions, start-up and shutdown, the file list and the collapsible "More options". The
// column is the content column less 20 DIP on each side; below 560 DIP it is narrow, and every
// choice row puts its control under its title instead of beside it.

#include <array>
#include <cstdint>
#include <string>

#include "ui/view_model/settings_layout.h"

namespace quorl::ui {

// Lays the page out from y into the general-page fields and returns the page's bottom.
float LayoutSettingsGeneral(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                            const fluent::Painter* painter);

// The default-file-manager card from y (its top), between the column's left and right edges;
// returns the y below the card.
float LayoutDefaultManagerCard(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y,
                               float scale, const fluent::Painter* painter);

// The texts of the card by string-table id, so that what is drawn is what was measured.
// The status chip: "Not applied", "Needs attention", "On" or "Off".
int32_t DefaultManagerChipTextId(const WindowViewModel& vm);
// The repair button of the attention box, 0 while none is offered.
int32_t DefaultManagerRepairTextId(const WindowViewModel& vm);
// The note under the card.
int32_t DefaultManagerNoteTextId(const WindowViewModel& vm);
// The message of the attention box (states 2 and 3; empty otherwise).
std::wstring DefaultManagerAttentionText(const WindowViewModel& vm);

// The sliders' ranges: interface transparency 0..90, background blur 0..40.
inline constexpr int32_t kTransparencySliderRange = 90;
inline constexpr int32_t kBlurSliderRange = 40;

// A slider's value for a pointer at x over its track (laid out as three segments): the track runs
// from the first segment's left + 9 DIP to the third's right − 50 DIP; beyond its ends the value is
// 0 or `range`, between them ⌊t · range + 0.5⌋.
int32_t SliderValueOnTrack(const std::array<D2D1_RECT_F, 3>& track, float x, int32_t range, float scale);
// Where a press grabs the slider: from 12 DIP left of the track to its right end, 8 DIP above and
// below it. All zero for a track that is not laid out.
D2D1_RECT_F SliderHitArea(const std::array<D2D1_RECT_F, 3>& track, float scale);

}  // namespace quorl::ui
