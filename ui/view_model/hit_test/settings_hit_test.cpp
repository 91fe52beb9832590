// The settings area's hit test: the page laid out as drawn, the status bar, the navigation column,
// the controls that several pages share and the dispatch to the current page's own order.

#include "ui/view_model/hit_test/settings_hit_test.h"

#include <iterator>

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/hit_test/settings_page_hit_tests.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using settings_hit::Element;
using settings_hit::One;
using settings_hit::Segments;
using settings_hit::Switch;

// The checks common to all pages. They can hit only on the page that laid the rectangles out,
// since every other page leaves them zero.
bool HitTestSharedControls(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y,
                           HitResult& out) {
    // The card and the link below carry the same page number under different elements, which keeps
    // the two apart for the receiver.
    if (One(layout.menu_summary_cards[1], ElementId::SettingsNavSystemMenu, kSettingsPageSystemMenu, x, y, out)) {
        return true;
    }
    if (One(layout.system_menu_link, ElementId::SettingsNavItem, kSettingsPageSystemMenu, x, y, out)) return true;
    if (Segments(layout.section_expanders, ElementId::SettingsSectionToggle, x, y, out)) return true;
    if (Segments(layout.extension_get_buttons, ElementId::SettingsCodecLink, x, y, out)) return true;

    // The tiles stand light, dark, follow Windows; the choice numbers are 1, 2 and 0.
    static constexpr int32_t kThemeChoices[] = {1, 2, 0};
    // The tile's position cannot be reported as it stands: tile 0, light, must become choice 1.
    // The table has three entries, so `theme_tiles` may hold no more.
    const int32_t tile = settings_hit::First(layout.theme_tiles, x, y);
    if (tile >= 0) {
        out = Element(ElementId::SettingsThemeChoice, kThemeChoices[tile]);
        return true;
    }
    if (Segments(layout.language_controls, ElementId::SettingsLanguage, x, y, out)) return true;

    if (Switch(vm, layout.performance_row, 4, x, y, out)) return true;
    if (Switch(vm, layout.acrylic_menus_row, 36, x, y, out)) return true;
    // Ids and rows are matched by position, so row 3 answers as switch 22; a row inserted in the
    // layout needs its id at the same place here.
    static constexpr int32_t kFileListSwitches[] = {17, 18, 19, 22, 33, 34};
    for (size_t i = 0; i < std::size(kFileListSwitches); ++i) {
        if (Switch(vm, layout.file_list_switch_rows[i], kFileListSwitches[i], x, y, out)) return true;
    }

    // The three controls share one element, and the index names the action: 1 pause, 2 encoding, 3
    // rebuild.
    if (One(layout.content_pause_button, ElementId::SettingsIndexAction, 1, x, y, out)) return true;
    if (One(layout.content_encoding_row, ElementId::SettingsIndexAction, 2, x, y, out)) return true;
    return One(layout.content_rebuild_row, ElementId::SettingsIndexAction, 3, x, y, out);
}

bool HitTestPage(const SettingsLayout& layout, const WindowViewModel& vm, float scale, float x, float y,
                 HitResult& out) {
    // False means that the point is on none of the page's controls, which HitTestSettingsArea
    // turns into the background. A page number without a case behaves the same way.
    switch (vm.settings_page) {
        case kSettingsPageGeneral: return HitTestGeneralPage(layout, vm, scale, x, y, out);
        case kSettingsPageIndex: return HitTestIndexPage(layout, vm, x, y, out);
        case kSettingsPageContextMenu: return HitTestContextMenuPage(layout, vm, scale, x, y, out);
        case kSettingsPageAbout: return HitTestAboutPage(layout, vm, x, y, out);
        // While duplicates are unavailable the page's test is not even called, so `out` stays
        // untouched.
        case kSettingsPageDuplicates: return vm.duplicates_available && HitTestDuplicatesPage(layout, x, y, out);
        case kSettingsPagePacks: return HitTestPacksPage(layout, vm, x, y, out);
        case kSettingsPageSystemMenu: {
            // This page returns a code instead of filling the result; 0 is a valid code, and only
            // a negative one means a miss.
            const int32_t code = HitTestSystemMenuPage(layout, vm, x, y);
            if (code < 0) return false;
            out = Element(ElementId::SystemMenuElement, code);
            return true;
        }
        default: return false;
    }
}

}  // namespace

// The view model is asked first, so a switch that is not built takes no hit even when its row has
// a rectangle.
bool settings_hit::Switch(const WindowViewModel& vm, const D2D1_RECT_F& rect, int32_t id, float x, float y,
                          HitResult& out) {
    return vm.SettingsSwitchBuilt(id) && One(rect, ElementId::SettingsToggle, id, x, y, out);
}

// Lays the page out afresh for each point and keeps nothing between calls. Whatever no control
// claims, inside the content column or beside it, answers as the background.
HitResult HitTestSettingsArea(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, float x,
                              float y) {
    const float s = renderer.scale;
    const float statusHeight = renderer.statusBarHeight;
    // The status bar's strip is settled before any page layout, and its answer is final whatever
    // element it names.
    if (y >= client.bottom - statusHeight) {
        HitResult status;
        status.element = vm.HitTestStatusBar(client, x, y, s, statusHeight, renderer.compositor);
        return status;
    }

    SettingsLayout layout;
    // The client rectangle, scale and bar heights must be those the page is drawn with, or the
    // rectangles tested would not be the ones on screen.
    LayoutSettingsPage(layout, vm, client, s, renderer.titleBarHeight, statusHeight, renderer.SettingsPainter());

    HitResult hit;
    // The navigation items go before the content column's check, which answers as background for
    // everything outside that column.
    if (Segments(layout.nav_items, ElementId::SettingsNavItem, x, y, hit)) return hit;
    if (!RectContains(layout.content_column, x, y)) return Element(ElementId::PaneBackground);
    // Shared controls go before the page's own, so they win where rectangles overlap.
    if (HitTestSharedControls(layout, vm, x, y, hit)) return hit;
    if (HitTestPage(layout, vm, s, x, y, hit)) return hit;
    return Element(ElementId::PaneBackground);
}

}  // namespace quorl::ui
