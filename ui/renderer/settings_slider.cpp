// The renderer's side of the settings pages' sliders: while a slider is dragged, the pointer-move
// handler asks for the value under the pointer, from the page laid out exactly as it was drawn.

#include "ui/graphics/compositor.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/settings_general_layout.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

const fluent::Painter* MainRenderer::SettingsPainter() const {
    if (!painter.compositor || !painter.compositor->dwriteFactory) return nullptr;
    return &painter;
}

int32_t MainRenderer::SettingsSliderValue(const WindowViewModel& vm, const D2D1_RECT_F& client, int32_t slider,
                                          float x) const {
    SettingsLayout layout;
    LayoutSettingsPage(layout, vm, client, scale, titleBarHeight, statusBarHeight, SettingsPainter());
    const bool transparency = slider == 0;
    const std::array<D2D1_RECT_F, 3>& track = transparency ? layout.transparency_track : layout.blur_track;
    const int32_t current = transparency ? vm.panel_transparency : vm.wallpaper_blur_px;
    // A track that is not laid out (another page, or "More options" collapsed) has no position to
    // read; the drag then leaves the value where it was.
    if (!(track[0].left < track[2].right)) return current;
    return SliderValueOnTrack(track, x, transparency ? kTransparencySliderRange : kBlurSliderRange, scale);
}

}  // namespace quorl::ui
