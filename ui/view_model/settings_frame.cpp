// The frame of every settings page: the navigation column with its entries, the content column, the
// page's origin under its scroll offset and its height, and the dispatch to the page's own layout.

#include "ui/view_model/settings_layout.h"

#include <algorithm>

#include "ui/view_model/settings_about_layout.h"
#include "ui/view_model/settings_context_menu_layout.h"
#include "ui/view_model/settings_duplicates_layout.h"
#include "ui/view_model/settings_general_layout.h"
#include "ui/view_model/settings_index_layout.h"
#include "ui/view_model/settings_packs_layout.h"
#include "ui/view_model/settings_system_menu_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// The navigation column's width in DIP for a client width in pixels.
float NavigationWidthDip(float width, float scale) {
    if (width < 760.0f * scale) return 64.0f;
    if (width < 1000.0f * scale) return 200.0f;
    return 220.0f;
}

// The navigation slot of each page from the top, 46 DIP apart; the about page (-1) sits at the
// column's bottom and the system context-menu page (-2) has no entry.
constexpr int kNavigationSlot[kSettingsPageCount] = {0, 1, 2, -1, 3, 4, -2};

void LayoutFrame(SettingsLayout& out, const WindowViewModel& vm, const D2D1_RECT_F& client, float s, float top,
                 float bottomInset) {
    const float left = client.left;
    const float right = client.right;
    const float bottom = client.bottom - bottomInset;
    out.viewport = {left, top, right, bottom};
    const float navRight = left + NavigationWidthDip(right - left, s) * s;
    out.nav_column = {left, top, navRight, bottom};
    out.content_column = {navRight, top, right, bottom};

    for (int page = 0; page < kSettingsPageCount; ++page) {
        const int slot = kNavigationSlot[page];
        if (slot == -2) continue;
        const float entryTop = slot >= 0 ? top + (20.0f + 46.0f * static_cast<float>(slot)) * s : bottom - 92.0f * s;
        out.nav_items[page] = {left + 8.0f * s, entryTop, navRight - 8.0f * s, entryTop + 40.0f * s};
    }
    // The scroll offset is already in pixels, like the rectangles.
    out.content_origin_y = top - vm.scroll_offset;
}

// Lays out the page's content from y and returns the y below it. Each page is one case calling its
// own layout; a page whose layout does not exist yet shows the frame alone, as does a page number
// that names no page.
float LayoutPageContent(SettingsLayout& out, const WindowViewModel& vm, float s, float y,
                        const fluent::Painter* painter) {
    switch (vm.settings_page) {
        // General.
        case kSettingsPageGeneral: return LayoutSettingsGeneral(out, vm, s, y, painter);
        // Search and indexing.
        case kSettingsPageIndex: return LayoutSettingsIndex(out, vm, s, y, painter);
        // Context menu.
        case kSettingsPageContextMenu: return LayoutSettingsContextMenu(out, vm, s, y, painter);
        // About and diagnostics.
        case kSettingsPageAbout: return LayoutSettingsAbout(out, vm, s, y, painter);
        // Duplicate files.
        case kSettingsPageDuplicates: return LayoutSettingsDuplicates(out, vm, s, y, painter);
        // Preview packs.
        case kSettingsPagePacks: return LayoutSettingsPacks(out, vm, s, y, painter);
        // System context menu.
        case kSettingsPageSystemMenu: return LayoutSystemMenuPage(out, vm, s, y, painter);
        default: break;
    }
    return y;
}

}  // namespace

void LayoutSettingsPage(SettingsLayout& out, const WindowViewModel& vm, const D2D1_RECT_F& client, float scale,
                        float top, float bottomInset, const fluent::Painter* painter) {
    out = SettingsLayout{};
    try {
        LayoutFrame(out, vm, client, scale, top, bottomInset);
        // 20 DIP margin, the 36 DIP page title that the drawing puts there, and an 8 DIP gap.
        const float contentTop = out.content_origin_y + 64.0f * scale;
        const float pageBottom = LayoutPageContent(out, vm, scale, contentTop, painter);
        out.content_height = pageBottom - out.content_origin_y + 20.0f * scale;
    } catch (...) {
        // A half-filled record must not outlive the failure: nothing should draw or hit-test it.
        out = SettingsLayout{};
        throw;
    }
}

float SettingsScrollLimit(const SettingsLayout& layout) {
    return std::max(0.0f, layout.content_height - (layout.viewport.bottom - layout.viewport.top));
}

float SettingsColumnLeft(const SettingsLayout& layout, float scale) {
    return layout.content_column.left + 20.0f * scale;
}

float SettingsColumnRight(const SettingsLayout& layout, float scale) {
    return layout.content_column.right - 20.0f * scale;
}

}  // namespace quorl::ui
