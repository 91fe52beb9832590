#pragma once

// The renderer's documents of the sidebar's colour icons (ui/graphics/themed_svg.h): each made once per
// device from the program's resources, rewritten into the plain form where Direct2D rejects the original,
// and drawn scaled into a square. Every failure answers false, and the caller draws the glyph with the
// icon font instead.

#include <d2d1_1.h>

#include <cstdint>

namespace quorl::ui {

class MainRenderer;

// Whether a document for the id is ready in the renderer's cache, making it on first need. An icon whose
// resource is missing or unusable is remembered and not tried again; so is a device whose context has no
// SVG-capable form (until the compositor brings another device). A missing compositor or device context
// is not remembered, so that a later call tries again.
bool LoadThemedSvgIcon(MainRenderer& renderer, uint32_t resourceId);

// Draws the icon into the largest square centred in rect, at the opacity clamped to 0..1. False when it
// did not draw.
bool DrawThemedSvgIcon(MainRenderer& renderer, uint32_t resourceId, const D2D1_RECT_F& rect, float opacity);

// Empties the document cache and the failed set, forgets a device without SVG documents and lets go of the
// SVG-capable context, so that the icons are made again on the next device.
void DiscardThemedSvgIcons(MainRenderer& renderer);

}  // namespace quorl::ui
