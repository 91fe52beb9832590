// The renderer's metrics and the bands of a main window: title bar, toolbar, sidebar, panes,
// details pane and status bar. Drawing, hit testing and the window's input code all ask these same
// functions, so that what is hit is what is drawn.

#include "ui/renderer/main_renderer.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

// The collapsed sidebar.
constexpr float kRailDip = 48.0f;
// Below this width the sidebar is always the rail; below the second the details pane is hidden.
constexpr float kSidebarMinWindowDip = 900.0f;
constexpr float kDetailsMinWindowDip = 1000.0f;

}  // namespace

void MainRenderer::SetDpiScale(float s) {
    const bool changed = s != scale || std::isnan(s) || std::isnan(scale);
    if (changed) {
        DropThreadTextWidths();
        glyphFormats.clear();
    }
    scale = s;
    titleBarHeight = (pickerLayout ? pickerTitleHeightDip : 48.0f) * s;
    toolbarHeight = (verticalTabs || pickerLayout ? 44.0f : 88.0f) * s;
    statusBarHeight = (pickerLayout ? pickerBottomHeightDip : 28.0f) * s;
    paneHeaderHeight = 40.0f * s;
    sidebarWidthPx = sidebarWidthSettingDip * s;
    outerMargin = 4.0f * s;
    tabGap = 4.0f * s;
    nameInset = 4.0f * s;
    columnHeaderHeight = 32.0f * s;
    rowHeight = rowHeightSettingDip * s;
    painter.SetScale(s);
    shellIcons.SetScale(s);
}

void MainRenderer::ConfigurePickerLayout(float titleHeightDip, float bottomHeightDip) {
    pickerLayout = true;
    verticalTabs = false;
    detailsPaneShown = false;
    pickerTitleHeightDip = titleHeightDip;
    pickerBottomHeightDip = bottomHeightDip;
    SetDpiScale(scale);
}

void MainRenderer::SetSidebarWidth(float dip) {
    sidebarWidthSettingDip = std::clamp(dip, 160.0f, 4000.0f);
    sidebarWidthPx = sidebarWidthSettingDip * scale;
}

void MainRenderer::SetDetailsPaneWidthSetting(float dip) {
    detailsPaneWidthSettingDip = std::clamp(dip, 300.0f, 4000.0f);
}

void MainRenderer::SetTrayIconSize(int32_t dip) { trayIconSizeDip = static_cast<float>(std::clamp(dip, 32, 64)); }

void MainRenderer::SetRowHeightSetting(int32_t dip, int32_t uiFontScalePercent) {
    int32_t height = std::clamp(dip, 24, 48);
    // Rows must hold one line of the larger text: 28 DIP of the normal scale grown by the percentage.
    if (uiFontScalePercent == 112 || uiFontScalePercent == 125) {
        height = std::max(height, (28 * uiFontScalePercent + 99) / 100);
    }
    rowHeightSettingDip = static_cast<float>(std::clamp(height, 24, 48));
    rowHeight = rowHeightSettingDip * scale;
}

void MainRenderer::SetVerticalTabs(bool on) {
    verticalTabs = on && !pickerLayout;
    toolbarHeight = (verticalTabs || pickerLayout ? 44.0f : 88.0f) * scale;
}

float MainRenderer::ExpandedSidebarWidth(float width) const {
    const float w = width / scale;
    const float details = detailsPaneShown && w >= kDetailsMinWindowDip ? detailsPaneWidthSettingDip : 0.0f;
    const float room = std::max(160.0f, std::min(w - 360.0f, w - (details + 8.0f + 112.0f)));
    return std::min(room, sidebarWidthSettingDip) * scale;
}

float MainRenderer::SidebarWidth(float width) const {
    const float w = width / scale;
    if (w < kSidebarMinWindowDip || collapseProgress >= 1.0f) return kRailDip * scale;
    const float expanded = ExpandedSidebarWidth(width);
    if (collapseProgress <= 0.0f) return expanded;
    return expanded + (kRailDip * scale - expanded) * collapseProgress;
}

float MainRenderer::MaxSidebarWidth(float width) const {
    const float w = width / scale;
    const float details = detailsPaneShown && w >= kDetailsMinWindowDip ? detailsPaneWidthSettingDip : 0.0f;
    return std::max(160.0f, std::min(w - 360.0f, w - details - 2.0f * outerMargin / scale - 112.0f));
}

namespace {

// The sidebar's share of the width that the details pane rules count with: the setting itself, not
// the width after the window's limits, so that the two panes do not chase each other.
float SidebarBaseDip(float w, bool collapsed, float settingDip) {
    return w < kSidebarMinWindowDip || collapsed ? kRailDip : settingDip;
}

}  // namespace

float MainRenderer::DetailsPaneWidth(float width) const {
    const float w = width / scale;
    if (!detailsPaneShown || w < kDetailsMinWindowDip) return 0.0f;
    const float base = SidebarBaseDip(w, sidebarCollapsed, sidebarWidthSettingDip);
    const float room = std::max(300.0f, w - (8.0f + base + 112.0f));
    return std::min(room, detailsPaneWidthSettingDip) * scale + outerMargin;
}

float MainRenderer::DetailsPaneWidthLimit(float width) const {
    const float w = width / scale;
    const float base = SidebarBaseDip(w, sidebarCollapsed, sidebarWidthSettingDip);
    return std::max(300.0f, w - (base + 8.0f + 112.0f));
}

D2D1_RECT_F MainRenderer::PanesRect(float width, float height) const {
    return D2D1_RECT_F{SidebarWidth(width) + outerMargin, toolbarHeight + titleBarHeight + outerMargin,
                       width - outerMargin - DetailsPaneWidth(width), height - statusBarHeight - outerMargin};
}

D2D1_RECT_F MainRenderer::DetailsPaneRect(float width, float height) const {
    const float details = DetailsPaneWidth(width);
    if (details <= 0.0f) return D2D1_RECT_F{};
    return D2D1_RECT_F{width - details, titleBarHeight + toolbarHeight + outerMargin, width - outerMargin,
                       height - statusBarHeight - outerMargin};
}

bool MainRenderer::SidebarPeeking(float width) const {
    return sidebarPeekOpen && sidebarCollapsed && !collapseAnimating && width / scale >= kSidebarMinWindowDip;
}

D2D1_RECT_F MainRenderer::SidebarRect(float width, float height) const {
    const float right = SidebarPeeking(width) ? ExpandedSidebarWidth(width) : SidebarWidth(width);
    return D2D1_RECT_F{0.0f, outerMargin + titleBarHeight, right, height - statusBarHeight - outerMargin};
}

}  // namespace quorl::ui
