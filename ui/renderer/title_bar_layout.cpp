// The title bar's tab strip, the sidebar toggle and the window identity badge. The drawing and the
// window hit test lay the bar out with the same view model and width, so what is hit is what is drawn.

#include "ui/renderer/main_renderer.h"
#include "ui/graphics/text_formats.h"
#include "ui/view_model/window_view_model.h"

#include <algorithm>

namespace quorl::ui {
namespace {

// Three 46 DIP caption buttons, the theme and settings buttons with their separator and gaps.
constexpr float kCaptionAreaDip = 235.0f;

// Working copy of the scroll position and last active tab, so a layout can be computed without
// touching the renderer's own state. LayoutTitleBar decides whether it is written back.
struct StripState {
    float scroll = 0.0f;
    int32_t last_active = -1;
};

// An unnamed or out-of-range group still takes 8 DIP. A named one takes its text width capped at
// 88 DIP plus 16 DIP of padding, so a label is at most 104 DIP wide.
float GroupLabelWidth(const MainRenderer& r, const WindowViewModel& vm, int32_t group) {
    const float s = r.scale;
    const auto& groups = vm.tab_groups;
    if (group < 0 || static_cast<size_t>(group) >= groups.size() || groups[group].name.empty()) return 8.0f * s;
    IDWriteFactory* factory = r.compositor ? r.compositor->dwriteFactory.Get() : nullptr;
    IDWriteTextFormat* format = r.compositor ? r.compositor->smallFormat.Get() : nullptr;
    const float name = MeasureTextWidthCached(factory, format, groups[group].name);
    return std::min(name, 88.0f * s) + 16.0f * s;
}

// A run begins wherever the group index changes, so a group whose tabs are not adjacent gets one
// label per run. Ungrouped tabs have a negative index and never start one.
bool StartsGroupRun(const std::vector<TabStripEntry>& entries, size_t i) {
    const int32_t group = entries[i].group_index;
    return group >= 0 && (i == 0 || entries[i - 1].group_index != group);
}

// Fixed costs come off the width first (labels, pinned tabs, new-tab room), then the ordinary tabs
// share the rest. Tab i is at strip_left + i * stride + offsets[i]; the offsets absorb everything
// that is not one plain tab wide. The scroll in state is updated, and applied only on overflow.
TitleBarLayout ComputeTitleBar(const MainRenderer& r, const WindowViewModel& vm, float width, StripState& state) {
    const float s = r.scale;
    const float g = r.tabGap;
    const auto& entries = vm.tabs;
    TitleBarLayout layout;
    layout.strip_left = r.SidebarWidth(width) + r.outerMargin;
    const float e = width - kCaptionAreaDip * s;

    float labelSum = 0.0f;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!StartsGroupRun(entries, i)) continue;
        GroupLabelSlot slot;
        slot.group_index = entries[i].group_index;
        slot.width = GroupLabelWidth(r, vm, slot.group_index);
        labelSum += slot.width + 4.0f * s;
        layout.group_labels.push_back(slot);
    }
    layout.offsets.assign(entries.size(), 0.0f);

    float available = std::max(0.0f, e - layout.strip_left - 36.0f * s - labelSum);
    uint64_t pinned = 0;
    uint64_t ordinary = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TabStripEntry& entry = entries[i];
        // Tabs in a collapsed group take no width and are not counted. An active tab that is
        // collapsed or pinned leaves active_index at -1, so no ordinary tab gets the wider active
        // width.
        if (entry.group_collapsed) continue;
        if (entry.pinned) {
            ++pinned;
        } else {
            ++ordinary;
            if (entry.is_active) layout.active_index = static_cast<int32_t>(i);
        }
    }
    const float n = static_cast<float>(ordinary);
    layout.pinned_width = (vm.show_pinned_tab_names ? 112.0f : 36.0f) * s;
    available = std::max(0.0f, available - (layout.pinned_width + g) * static_cast<float>(pinned));
    const float perTab = ordinary > 0 ? available / n - g : 0.0f;
    const bool hasActive = layout.active_index >= 0;

    bool sized = false;
    // Frozen widths hold only while there are no more ordinary tabs than at the freeze and they
    // still fit, with half a pixel of slack for rounding. Otherwise the sizing below runs afresh.
    if (r.frozenTabWidth > 0.0f) {
        if (ordinary == 0) {
            sized = true;
        } else if (ordinary <= r.frozenTabCount &&
                   available + 0.5f >= (g + r.frozenTabWidth) * n +
                                           (hasActive ? r.frozenActiveWidth - r.frozenTabWidth : 0.0f)) {
            layout.tab_width = r.frozenTabWidth;
            layout.active_width = r.frozenActiveWidth;
            layout.compressed = r.frozenCompressed;
            sized = true;
        }
    }
    if (!sized && ordinary > 0) {
        if (perTab >= 72.0f * s) {
            layout.tab_width = layout.active_width = std::min(perTab, 240.0f * s);
        } else {
            layout.compressed = true;
            float tab = 0.0f;
            // The active tab keeps 120 DIP and the others split what is left. At scale 1 with a
            // gap of 4, 600 available and 10 tabs, an equal share is 56, under 72, so the others
            // get (600 - 120 - 4) / 9 - 4, about 48.9. With 12 tabs that falls to about 39.3,
            // which turns on overflow at a fixed 40. A lone active tab skips the division by zero.
            if (hasActive) {
                const float others = n - 1.0f;
                tab = others == 0.0f ? 72.0f * s : (available - 120.0f * s - g) / others - g;
            } else {
                tab = available / n - g;
            }
            layout.tab_width = std::min(72.0f * s, tab);
            layout.overflow = layout.tab_width < 40.0f * s;
            if (layout.overflow) layout.tab_width = 40.0f * s;
            layout.active_width = hasActive ? 120.0f * s : layout.tab_width;
        }
    }
    // Also covers frozen widths whose active tab is gone: the active-minus-plain difference used
    // below must then be zero.
    if (!hasActive) layout.active_width = layout.tab_width;

    layout.tab_top = 4.0f * s;
    layout.tab_height = r.titleBarHeight - 8.0f * s;
    layout.stride = layout.tab_width + g;

    // On overflow, an arrow is reserved at each end and the new-tab button is pinned at the right,
    // so the tabs are confined to visible_left through visible_right.
    if (layout.overflow) {
        layout.arrow_width = 24.0f * s;
        layout.visible_left = layout.strip_left + 24.0f * s;
        layout.visible_right = std::max(layout.visible_left, e - (32.0f + 4.0f + 24.0f) * s);
        layout.strip_left = layout.visible_left;
    }

    // run is the drift from a plain grid of strides. The labels are met in the same order as they
    // were pushed above, so a simple counter pairs them up.
    float run = 0.0f;
    size_t label = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (StartsGroupRun(entries, i) && label < layout.group_labels.size()) {
            layout.group_labels[label].x = static_cast<float>(i) * layout.stride + layout.strip_left + run;
            run += 4.0f * s + layout.group_labels[label].width;
            ++label;
        }
        layout.offsets[i] = run;
        // Taking back one stride puts the next tab on the same spot. With a stride of 100 and a
        // label using 54, two collapsed tabs leave run at 54 - 200 = -146, so tab 2 lands at 200 -
        // 146 = 54, right after the label.
        if (entries[i].group_collapsed) {
            run -= layout.stride;
        } else if (entries[i].pinned) {
            run += layout.pinned_width - layout.tab_width;
        } else if (static_cast<int32_t>(i) == layout.active_index) {
            run += layout.active_width - layout.tab_width;
        }
    }

    // Must add up to the same total as the loop above, since the scroll limit and the new-tab
    // position derive from it.
    layout.strip_end = layout.strip_left + labelSum + (layout.pinned_width + g) * static_cast<float>(pinned) +
                       n * layout.stride + (hasActive ? layout.active_width - layout.tab_width : 0.0f);

    if (layout.overflow) {
        const float visibleWidth = layout.visible_right - layout.visible_left;
        layout.largest_scroll = std::max(0.0f, layout.strip_end - g - layout.visible_left - visibleWidth);
        // Scrolls only when the active tab changes; doing it on every pass would drag the strip
        // back after the user scrolls away.
        if (hasActive && layout.active_index != state.last_active) {
            const float pos =
                static_cast<float>(layout.active_index) * layout.stride + layout.offsets[layout.active_index];
            // The margin leaves part of a neighbouring tab in view. With 400 visible, 40 wide tabs
            // and a 120 wide active tab at 600, the scroll becomes 600 + 120 + 40 - 400 = 360.
            const float margin = std::min(0.25f * visibleWidth, layout.tab_width);
            if (state.scroll > pos - margin) state.scroll = pos - margin;
            if (pos + layout.active_width + margin > state.scroll + visibleWidth) {
                state.scroll = pos + layout.active_width + margin - visibleWidth;
            }
        }
        state.scroll = std::clamp(state.scroll, 0.0f, layout.largest_scroll);
        layout.scroll = state.scroll;
        // From here on, strip_left, strip_end and the label positions include the scroll, while
        // offsets stay relative to strip_left. Subtracting the scroll again would shift the tabs
        // twice.
        layout.strip_left -= state.scroll;
        layout.strip_end -= state.scroll;
        for (GroupLabelSlot& slot : layout.group_labels) slot.x -= state.scroll;
        layout.new_tab_x = e - 32.0f * s;
    } else {
        state.scroll = 0.0f;
        layout.new_tab_x = layout.strip_end;
    }
    state.last_active = layout.active_index;
    return layout;
}

}  // namespace

// Only a kFrame pass stores the scroll and last active tab. Other passes start from the stored
// values and discard their changes, so measuring cannot use up an active-tab change before a frame
// has handled it.
TitleBarLayout MainRenderer::LayoutTitleBar(const WindowViewModel& vm, float width, TitleBarPass pass) {
    StripState state{tabStripScroll, lastActiveTab};
    TitleBarLayout layout = ComputeTitleBar(*this, vm, width, state);
    if (pass == TitleBarPass::kFrame) {
        tabStripScroll = state.scroll;
        lastActiveTab = state.last_active;
    }
    return layout;
}

void MainRenderer::FreezeTabWidths(const WindowViewModel& vm, float width) {
    // Cleared first so that the layout measures natural widths instead of returning the previous
    // freeze.
    frozenTabWidth = 0.0f;
    const TitleBarLayout layout = LayoutTitleBar(vm, width);
    // Stays unfrozen when the strip overflows, has no ordinary tabs, or its tabs are already at
    // the 240 DIP maximum.
    if (layout.overflow || !(layout.tab_width > 0.0f) || !(layout.tab_width < 240.0f * scale - 0.5f)) return;
    frozenTabWidth = layout.tab_width;
    frozenActiveWidth = layout.active_width;
    frozenCompressed = layout.compressed;
    frozenTabCount = 0;
    for (const TabStripEntry& entry : vm.tabs) {
        // Must count the same tabs as ordinary in ComputeTitleBar, which compares the two.
        if (!entry.group_collapsed && !entry.pinned) ++frozenTabCount;
    }
}

// Returns whether anything was frozen. Zeroing the width is enough, because the other frozen
// fields are read only while it is positive.
bool MainRenderer::UnfreezeTabWidths() {
    if (!(frozenTabWidth > 0.0f)) return false;
    frozenTabWidth = 0.0f;
    return true;
}

bool MainRenderer::ScrollTabStripByWheel(const WindowViewModel& vm, float width, float x, float y, float notches) {
    if (verticalTabs || y < 0.0f || y >= titleBarHeight) return false;
    // The kFrame pass settles any pending active-tab scroll before the wheel moves the strip;
    // otherwise the next frame could override the movement.
    const TitleBarLayout layout = LayoutTitleBar(vm, width, TitleBarPass::kFrame);
    if (!layout.overflow || x < layout.visible_left - layout.arrow_width ||
        x >= layout.visible_right + layout.arrow_width) {
        return false;
    }
    // Positive notches move towards the first tab, two strides each. The result is true even when
    // the strip is already at its limit.
    tabStripScroll = std::clamp(tabStripScroll - notches * 2.0f * layout.stride, 0.0f, layout.largest_scroll);
    return true;
}

void MainRenderer::ScrollTabStrip(const WindowViewModel& vm, float width, int direction) {
    const TitleBarLayout layout = LayoutTitleBar(vm, width, TitleBarPass::kFrame);
    if (!layout.overflow) return;
    // Moves 60 percent of the visible width, but at least one stride so that a very narrow strip
    // still advances.
    const float step = std::max(0.6f * (layout.visible_right - layout.visible_left), layout.stride);
    tabStripScroll = std::clamp(tabStripScroll + static_cast<float>(direction) * step, 0.0f, layout.largest_scroll);
}

// Below 900 DIP the result is an empty rectangle, which LayoutIdentityBadge reads as no toggle.
D2D1_RECT_F MainRenderer::SidebarToggleRect(float width) const {
    const float s = scale;
    if (width / s < 900.0f) return D2D1_RECT_F{};
    const float top = (titleBarHeight - 32.0f * s) / 2.0f;
    if (sidebarCollapsed) return D2D1_RECT_F{8.0f * s, top, 40.0f * s, top + 32.0f * s};
    const float right = SidebarWidth(width) - 8.0f * s;
    return D2D1_RECT_F{right - 32.0f * s, top, right, top + 32.0f * s};
}

// Picks one of three forms: a dot on the collapsed sidebar's toggle, a pill with the name, or a
// dot at 34 DIP when the pill would be under 40 DIP. Without an identity, name or compositor the
// default badge is returned.
IdentityBadgeLayout MainRenderer::LayoutIdentityBadge(const WindowViewModel& vm, float width) const {
    IdentityBadgeLayout badge;
    if (!vm.has_window_identity || vm.window_name.empty() || !compositor) return badge;
    const float s = scale;
    const D2D1_RECT_F toggle = SidebarToggleRect(width);
    const bool togglePresent = toggle.right > toggle.left;
    if (togglePresent && sidebarCollapsed) {
        badge.dot_only = true;
        badge.dot_radius = 4.0f * s;
        badge.dot_x = toggle.right - 3.0f * s;
        badge.dot_y = toggle.bottom - 3.0f * s;
        badge.rect = D2D1_RECT_F{badge.dot_x - 7.0f * s, badge.dot_y - 7.0f * s, badge.dot_x + 7.0f * s,
                                 badge.dot_y + 7.0f * s};
        return badge;
    }
    float rightLimit = SidebarWidth(width) - 8.0f * s;
    if (togglePresent) rightLimit = std::min(toggle.left - 4.0f * s, rightLimit);
    const float name = CachedTextWidth(compositor, compositor->titleFormat.Get(), vm.window_name);
    // The pill starts at 40 DIP and must end before the toggle. With a 240 DIP sidebar and the
    // toggle shown, the limit is 240 - 8 - 32 - 4 = 196, so the pill is at most 156 wide.
    const float pill = std::min(28.0f * s + name, rightLimit - 40.0f * s);
    if (pill >= 40.0f * s) {
        const float top = (titleBarHeight - 28.0f * s) / 2.0f;
        badge.rect = D2D1_RECT_F{40.0f * s, top, 40.0f * s + pill, top + 28.0f * s};
        badge.dot_radius = 5.0f * s;
        badge.dot_x = 51.0f * s;
        badge.dot_y = top + 14.0f * s;
        return badge;
    }
    const float iconTop = (titleBarHeight - 24.0f * s) / 2.0f;
    badge.dot_only = true;
    badge.dot_radius = 4.0f * s;
    badge.dot_x = 34.0f * s;
    badge.dot_y = iconTop + 22.0f * s;
    badge.rect = D2D1_RECT_F{8.0f * s, iconTop - 4.0f * s, 40.0f * s, iconTop + 28.0f * s};
    return badge;
}

// Placed from the right edge inwards. Settings starts at 138 + 14 + 2 + 36 + 1 + 36 = 227 DIP from
// that edge, 8 short of kCaptionAreaDip, so widening anything here means raising that constant
// too.
TitleBarButtons MainRenderer::LayoutTitleBarButtons(float width) const {
    const float s = scale;
    const float H = titleBarHeight;
    const float caption = 46.0f * s;
    TitleBarButtons out;
    out.close = D2D1_RECT_F{width - caption, 0.0f, width, H};
    out.maximize = D2D1_RECT_F{width - 2.0f * caption, 0.0f, width - caption, H};
    out.minimize = D2D1_RECT_F{width - 3.0f * caption, 0.0f, width - 2.0f * caption, H};
    out.caption_gap_left = width - 3.0f * caption - 14.0f * s;
    out.mid = H / 2.0f;
    const float themeLeft = out.caption_gap_left - 2.0f * s - 36.0f * s;
    const float settingsLeft = themeLeft - 1.0f * s - 36.0f * s;
    out.theme = D2D1_RECT_F{themeLeft, out.mid - 16.0f * s, themeLeft + 36.0f * s, out.mid + 16.0f * s};
    out.settings = D2D1_RECT_F{settingsLeft, out.mid - 16.0f * s, settingsLeft + 36.0f * s, out.mid + 16.0f * s};
    return out;
}

}  // namespace quorl::ui
