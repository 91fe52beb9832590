#pragma once

// The values with which a view-mode transition draws what is not ordinary item drawing: how far the
// previous view's layer has faded, how much of an icon in flight is thumbnail, and where the
// previous details view's size cell puts its number and unit.

#include <string_view>

namespace quorl::ui {

struct ViewTransition;

// The opacity of the previous view's layer: 1 as the transition starts, 0.5 after 70 ms and 0
// from 140 ms on (smoothly); 0 when no transition runs.
float OutgoingLayerOpacity(const ViewTransition& transition);

// How much of an icon in flight shows its thumbnail at progress p (0 to 1), when the previous and
// the new view show thumbnails: always between two thumbnail views, leaving between 55 % and 95 %
// of the way, arriving between 5 % and 45 %, never between two views without them.
float MorphThumbnailWeight(bool oldThumbnail, bool newThumbnail, float progress);

// The size cell of the previous details view in its text width `R` from `textLeft` at scale `s`:
// a text of a number, a space and a unit is split at its last space ("≥ 4.1 GB" into "≥ 4.1" and
// "GB") when R is above 1.8 times the unit's 28 DIP; the number then stands right-aligned in the
// width before the unit's room and the unit 4 DIP into it. Otherwise the whole text stands
// right-aligned in R.
struct OutgoingSizeCell {
    bool split = false;
    std::wstring_view number;
    std::wstring_view unit;
    float numberLeft = 0.0f;
    float numberWidth = 0.0f;
    float unitLeft = 0.0f;
    float unitWidth = 0.0f;
};
OutgoingSizeCell LayoutOutgoingSizeCell(std::wstring_view text, float textLeft, float R, float s);

}  // namespace quorl::ui
