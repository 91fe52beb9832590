#include "ui/renderer/item_icons.h"

#include "ui/main_renderer.h"
#include "ui/pane_view.h"

namespace quorl::ui {

// Placeholders until the item pictures are drawn.
int ThumbnailPixelSize(uint8_t mode, float side) {
    (void)mode, (void)side;
    return 0;
}

void DrawSystemItemShield(ID2D1DeviceContext* dc, const D2D1_RECT_F& iconRect, float scale, const Theme& theme) {
    (void)dc, (void)iconRect, (void)scale, (void)theme;
}

void MainRenderer::DrawItemIcon(const RowPresentation& row, float x, float y, float side, const Theme& theme,
                                float opacity) {
    (void)row, (void)x, (void)y, (void)side, (void)theme, (void)opacity;
}

void MainRenderer::DrawGenericFolderIcon(float x, float y, float side, float opacity) {
    (void)x, (void)y, (void)side, (void)opacity;
}

void MainRenderer::DrawGenericFileIcon(float x, float y, float side, float opacity) {
    (void)x, (void)y, (void)side, (void)opacity;
}

int MainRenderer::DrawItemThumbnail(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, const RowPresentation& row,
                                    ViewMode mode, uint32_t thumbnailSource, int pixelSize, float opacity, bool flag,
                                    D2D1_RECT_F* covered, uint32_t* mediaInfo) {
    (void)dc, (void)rect, (void)row, (void)mode, (void)thumbnailSource, (void)pixelSize, (void)opacity, (void)flag,
        (void)covered, (void)mediaInfo;
    return 4;
}

void MainRenderer::DrawLinkBadge(float x, float y, float side, const Theme& theme, float opacity,
                                 std::wstring_view text, float reveal, float textLimit, const D2D1_RECT_F* box) {
    (void)x, (void)y, (void)side, (void)theme, (void)opacity, (void)text, (void)reveal, (void)textLimit, (void)box;
}

void MainRenderer::DrawExpandedItemName(const std::wstring& name, const D2D1_RECT_F& area, const D2D1_COLOR_F& colour,
                                        const Theme& theme, const std::vector<HighlightRange>& ranges,
                                        bool activePane) {
    (void)name, (void)area, (void)colour, (void)theme, (void)ranges, (void)activePane;
}

void MainRenderer::DrawItemPicture(const BodyItemState& item, const PaneView& view, const Theme& theme) {
    (void)item, (void)view, (void)theme;
}

}  // namespace quorl::ui
