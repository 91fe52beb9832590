/*
 * Lays out a window's details pane from the renderer's own rectangle, scale, factory and body
 * format, so that callers get the geometry of the frame; without a compositor the factory and
 * format go on as null.
 */
#include "ui/renderer/details_pane_geometry.h"

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

void LayoutWindowDetailsPane(const MainRenderer& renderer, const DetailsView& details, float width, float height,
                             DetailsPaneLayout& out) {
    const D2D1_RECT_F pane = renderer.DetailsPaneRect(width, height);
    const float s = renderer.scale;
    IDWriteFactory* factory = renderer.compositor ? renderer.compositor->dwriteFactory.Get() : nullptr;
    IDWriteTextFormat* format = renderer.compositor ? renderer.compositor->bodyFormat.Get() : nullptr;
    LayoutDetailsPane(pane, s, details, factory, format, DetailsPreviewHeight(details, pane, s), out);
}

}  // namespace quorl::ui
