// The whole-window hit test, in the order in which the frame's regions overlap: the recent-changes
// popup and the tip card over everything, then the title bar, the toolbar and the lower part with
// the status bar, sidebar, details pane and panes.

#include "ui/view_model/hit_test/window_hit_test.h"

#include <algorithm>
#include <vector>

#include "ui/view_model/address_bar_layout.h"
#include "ui/view_model/hit_test/details_pane_hit_test.h"
#include "ui/renderer/frame_overlays.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/hit_test/pane_hit_test.h"
#include "ui/view_model/hit_test/settings_hit_test.h"
#include "ui/view_model/rect_contains.h"
#include "ui/view_model/settings_layout.h"
#include "ui/renderer/status_bar.h"
#include "ui/view_model/hit_test/sidebar_hit_test.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

float WindowHitWidth(const D2D1_RECT_F& r) { return r.right - r.left; }

// The index stays -1 for callers that pass none; TabScroll also uses -1, there as a direction.
// Pane and text keep the defaults of HitResult until a caller fills them in.
HitResult Code(ElementId element, int32_t index = -1) {
    HitResult hit;
    hit.element = element;
    hit.index = index;
    return hit;
}

// A negative tab_drag_first means that no tab is being dragged. A count below one is read as one,
// so first = 2 with count = 0 still makes tab 2 the whole block. HitTestTabStrip reads the two
// fields the same way when it walks the block; if they disagreed, a tab could be tested twice or
// not at all.
bool InDragBlock(const WindowViewModel& vm, int32_t i) {
    if (vm.tab_drag_first < 0) return false;
    return i >= vm.tab_drag_first && i < vm.tab_drag_first + std::max(vm.tab_drag_count, 1);
}

// Steps T1 to T5: the arrows of an overflowing strip, the dragged tabs, the group chips, the other
// tabs and the new-tab button. False when none of them is under the point.
bool HitTestTabStrip(const WindowViewModel& vm, const TitleBarLayout& layout, float s, float x, float y,
                     HitResult& out) {
    const bool inStrip = y >= layout.tab_top && y < layout.tab_top + layout.tab_height;
    // The arrows answer only while the tabs overflow. They sit just outside the visible range, one
    // on either side, and the index carries the scroll direction: -1 for left, 1 for right.
    if (layout.overflow && inStrip) {
        if (x >= layout.visible_left - layout.arrow_width && x < layout.visible_left) {
            out = Code(ElementId::TabScroll, -1);
            return true;
        }
        if (x >= layout.visible_right && x < layout.visible_right + layout.arrow_width) {
            out = Code(ElementId::TabScroll, 1);
            return true;
        }
    }
    const int32_t count = static_cast<int32_t>(vm.tabs.size());
    // Dragged tabs stand at tab_drag_offset and can cover chips and other tabs, so they are asked
    // first. The end is cut to the tab count: first = 4 and count = 3 among 5 tabs tests tab 4
    // alone.
    if (vm.tab_drag_first >= 0) {
        const int32_t end = std::min(count, vm.tab_drag_first + std::max(vm.tab_drag_count, 1));
        for (int32_t i = vm.tab_drag_first; i < end; ++i) {
            if (HitTestTab(vm, layout, i, x, y, s, out)) return true;
        }
    }
    const bool inVisible = x >= layout.visible_left && x < layout.visible_right;
    // In an overflowing strip chips can be laid out beyond the visible range, and a single test of
    // x settles it for all of them. A chip is 4 DIP shorter than a tab at top and bottom; a point
    // in that margin goes on to the tabs.
    for (const GroupLabelSlot& chip : layout.group_labels) {
        if (layout.overflow && !inVisible) break;
        if (x >= chip.x && x < chip.x + chip.width && y >= layout.tab_top + 4.0f * s &&
            y < layout.tab_top + layout.tab_height - 4.0f * s) {
            out = Code(ElementId::TabGroupChip, chip.group_index);
            return true;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        // The block was already tested above. HitTestTab would place it at the drag position
        // again, not in the slot it left.
        if (InDragBlock(vm, i)) continue;
        if (HitTestTab(vm, layout, i, x, y, s, out)) return true;
    }
    // Only x is compared, since the caller has already limited y to the title band; the button
    // answers over the full height of the band.
    if (x >= layout.new_tab_x && x < layout.new_tab_x + 32.0f * s) {
        out = Code(ElementId::NewTab);
        return true;
    }
    return false;
}

// Step 5.4: the settings and theme buttons and the caption buttons, by x alone.
HitResult HitTestCaptionRow(float w, float s, float x) {
    // The first two buttons are bounded on both sides, but the last three are open to the right
    // and have to be tested from the edge inward; with Minimize first, it would take the other
    // two. For w = 1000 and s = 1, settings is 773 to 809, theme 810 to 846, Minimize 862 to 908,
    // MaximizeRestore 908 to 954 and CloseWindow the rest. The gaps give None.
    if (x >= w - 227.0f * s && x < w - 191.0f * s) return Code(ElementId::SettingsButton);
    if (x >= w - 190.0f * s && x < w - 154.0f * s) return Code(ElementId::ThemeToggle);
    if (x >= w - 46.0f * s) return Code(ElementId::CloseWindow);
    if (x >= w - 92.0f * s) return Code(ElementId::MaximizeRestore);
    if (x >= w - 138.0f * s) return Code(ElementId::Minimize);
    return HitResult{};
}

// What counts is the width that the sidebar leaves, and the limit grows with the scale: 900 pixels
// at scale 1.5.
bool Compact(const MainRenderer& renderer, float width) {
    return width - renderer.SidebarWidth(width) < 600.0f * renderer.scale;
}

// OnCompactNavigation and HitTestToolbar both get their rectangles here, so a point that the first
// claims for the toolbar is judged by the second against the same places.
ToolbarLayout ToolbarFor(MainRenderer& renderer, const WindowViewModel& vm, float width) {
    ToolbarLayout layout;
    renderer.LayoutToolbar(layout, width, renderer.NewButtonWidth(Compact(renderer, width)),
                           vm.active_pane.filter_bar_amount);
    return layout;
}

// Step 4: in the compact title form the navigation row, address box and search box lie in the title
// band; a point on them belongs to the toolbar.
bool OnCompactNavigation(MainRenderer& renderer, const WindowViewModel& vm, float width, float x, float y) {
    using T = ToolbarLayout;
    const ToolbarLayout layout = ToolbarFor(renderer, vm, width);
    // Relies on kBack to kRefresh being consecutive slots. The sort, filter and other toolbar
    // parts are not asked, so a point on one of them in the title band stays with the title bar.
    for (size_t i = T::kBack; i <= T::kRefresh; ++i) {
        if (RectContains(layout[i], x, y)) return true;
    }
    if (RectContains(layout[T::kAddress], x, y) || RectContains(layout[T::kSearch], x, y)) return true;
    // In search mode the box may be drawn at SearchBoxRect instead of in its layout slot, so that
    // place counts as well.
    return vm.omnibar_search_mode && RectContains(renderer.SearchBoxRect(width), x, y);
}

// The search box, and its parts while it shows a search (`shows_search`), as they are drawn.
HitResult HitTestSearchBox(const WindowViewModel& vm, const D2D1_RECT_F& box, bool shows_search, float s, float x,
                           float y) {
    // Without a search the box is a single target. With one, its parts are tried first and
    // whatever lies between them is text, so this function never returns None; the caller must
    // have checked that the point is in the box.
    if (!shows_search) return Code(ElementId::SearchBox);
    const AddressBarLayout parts = LayoutAddressBar(box, s);
    if (RectContains(parts.scope, x, y)) return Code(ElementId::SearchScope);
    if (RectContains(parts.mode, x, y)) return Code(ElementId::SearchModeToggle);
    if (RectContains(parts.last_button, x, y)) {
        return Code(SearchLastButtonClears(vm) ? ElementId::SearchClear : ElementId::SearchBack);
    }
    // The layout is made without the view model, so it has a rectangle for the options even when
    // there are none to offer; that place then counts as text.
    if (vm.search_options_available && RectContains(parts.options, x, y)) return Code(ElementId::SearchOptions);
    return Code(ElementId::SearchBoxText);
}

// Steps B1 to B12. A point of the toolbar band on none of its parts is None.
HitResult HitTestToolbar(MainRenderer& renderer, const WindowViewModel& vm, float width, float x, float y) {
    using T = ToolbarLayout;
    const float s = renderer.scale;
    // Both 480 DIP limits below are measured against this rest, not against the window width.
    const float room = width - renderer.SidebarWidth(width);
    const bool compact = Compact(renderer, width);
    const ToolbarLayout layout = ToolbarFor(renderer, vm, width);

    // In search mode with little room the navigation buttons must not answer, as the search box
    // may lie over them. At scale 1 with a 240 pixel sidebar this starts below a window width of
    // 720.
    if (!(vm.omnibar_search_mode && room < 480.0f * s)) {
        // The order must match the layout's slots, since slot kBack + i answers as kNavigation[i].
        static constexpr ElementId kNavigation[] = {ElementId::Back, ElementId::Forward, ElementId::Up, ElementId::Refresh};
        for (size_t i = 0; i < 4; ++i) {
            if (RectContains(layout[T::kBack + i], x, y)) return Code(kNavigation[i]);
        }
    }

    // Where the search box is drawn: with the parts of a search it may cover the navigation row.
    const bool shows_search = SearchBoxShowsSearch(vm, room < 480.0f * s);
    const D2D1_RECT_F search = shows_search ? renderer.SearchBoxRect(width) : layout[T::kSearch];
    // Asked before the address box, so the search box wins wherever the two overlap.
    if (RectContains(search, x, y)) return HitTestSearchBox(vm, search, shows_search, s, x, y);

    const D2D1_RECT_F& address = layout[T::kAddress];
    if (RectContains(address, x, y)) {
        // The breadcrumbs are laid out only when the point could be on one: not while the omnibar
        // is open and not in the last 28 DIP of the box. There, and between the segments, the hit
        // is the address box itself.
        if (!vm.omnibar_open && x < address.right - 28.0f * s) {
            std::vector<BreadcrumbItem> crumbs;
            renderer.LayoutBreadcrumbs(BreadcrumbLocationOf(vm.active_pane), width, crumbs);
            for (size_t i = 0; i < crumbs.size(); ++i) {
                if (RectContains(crumbs[i].rect, x, y)) {
                    HitResult hit = Code(ElementId::BreadcrumbSegment, static_cast<int32_t>(i));
                    hit.text = crumbs[i].path;
                    return hit;
                }
            }
        }
        return Code(ElementId::AddressBox);
    }

    if (RectContains(layout[T::kSort], x, y)) return Code(ElementId::SortBy);

    const D2D1_RECT_F& group = layout[T::kGroup];
    if (RectContainsNonEmpty(group, x, y)) {
        // The remove part answers only while a grouping is set and the button is at least 60 DIP
        // wide. With group.right = 300 at scale 1 it covers x from 272 to 294; the 5 DIP above and
        // below it stay with GroupBy.
        if (renderer.groupMode > 0 && WindowHitWidth(group) >= 60.0f * s && x >= group.right - 28.0f * s &&
            x < group.right - 6.0f * s && y >= group.top + 5.0f * s && y < group.bottom - 5.0f * s) {
            return Code(ElementId::RemoveGrouping);
        }
        return Code(ElementId::GroupBy);
    }

    if (RectContains(layout[T::kMore], x, y)) return Code(ElementId::ToolbarMore);

    const float opened = vm.active_pane.filter_bar_amount;
    if (RectContains(layout[T::kFilter], x, y)) {
        const D2D1_RECT_F client{0.0f, 0.0f, width, 0.0f};
        // The clear button needs a text to clear and a bar that is almost fully open; until then
        // the same spot is plain filter box.
        if (!vm.active_pane.filter_text.empty() && opened >= 0.985f &&
            RectContains(renderer.FilterClearButtonRect(client, opened), x, y)) {
            return Code(ElementId::FilterClear);
        }
        return Code(ElementId::FilterBox);
    }

    const D2D1_RECT_F& create = layout[T::kNew];
    if (RectContains(create, x, y)) {
        if (RectContains(renderer.NewButtonMenuRect(create, compact), x, y)) return Code(ElementId::NewItemMenu);
        return Code(ElementId::NewItem);
    }

    // The selection bar takes each point inside it, so the app buttons and actions tested below
    // cannot be pressed through it. During an app drop it is skipped, which leaves the app buttons
    // and the pin drop zone reachable.
    if (vm.active_pane.selected_count > 0 && !vm.app_drop_active) {
        SelectionBarLayout bar;
        renderer.LayoutSelectionBar(bar, layout, width, vm.active_pane.selected_count,
                                    static_cast<int32_t>(vm.selection_commands.size()));
        if (RectContains(bar[SelectionBarLayout::kBar], x, y)) {
            // A slot that stays -1 tells the caller that the point is on the bar but on none of
            // its commands.
            int32_t slot = -1;
            for (int32_t k = 0; k < 8; ++k) {
                if (RectContains(bar[SelectionBarLayout::kFirstCommand + static_cast<size_t>(k)], x, y)) slot = k;
            }
            return Code(ElementId::SelectionCommand, slot);
        }
    }

    for (size_t i = 0; i < T::kMaxItems; ++i) {
        if (RectContains(layout[T::kFirstItem + i], x, y)) return Code(ElementId::ToolbarAppButton, static_cast<int32_t>(i));
    }
    if (RectContains(layout[T::kDragHint], x, y)) return Code(ElementId::ToolbarPinDropZone);

    // The loop below takes the first rectangle that holds the point, so the order of the entries
    // matters only where two of them overlap.
    static constexpr std::pair<size_t, ElementId> kActions[] = {
        {T::kCut, ElementId::Cut},
        {T::kCopy, ElementId::Copy},
        {T::kPaste, ElementId::Paste},
        {T::kRename, ElementId::Rename},
        {T::kDelete, ElementId::Delete},
        {T::kSplitLayout, ElementId::SplitLayout},
        {T::kDetailsPane, ElementId::DetailsToggle},
        {T::kColumnView, ElementId::ColumnViewToggle},
    };
    for (const auto& [element, code] : kActions) {
        if (RectContains(layout[element], x, y)) return Code(code);
    }
    return HitResult{};
}

// Step P: the splitters' swap buttons and handles, then the pane under the point.
HitResult HitTestPanes(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& panes, float x, float y) {
    const int32_t dividers = static_cast<int32_t>(vm.dividers.size());
    // A swap button answers only once the pointer is already on its splitter, and not during a
    // drag. Both forms of the hover index count, the plain one of the handle and the one raised by
    // kSplitterSwapButtonBase; with the plain one alone the button would be lost as soon as the
    // pointer reached it.
    if (vm.hover_element == static_cast<int32_t>(ElementId::PaneSplitter) && !vm.splitter_dragging) {
        for (int32_t i = 0; i < dividers; ++i) {
            const D2D1_RECT_F& swap = vm.dividers[static_cast<size_t>(i)].swap_button;
            const bool hovered = vm.hover_index == i || vm.hover_index == i + kSplitterSwapButtonBase;
            if (hovered && RectContainsNonEmpty(swap, x, y)) return Code(ElementId::PaneSplitter, i + kSplitterSwapButtonBase);
        }
    }
    // The handles come before the panes, so a band that reaches over the edge of a pane still
    // answers as the splitter.
    for (int32_t i = 0; i < dividers; ++i) {
        if (RectContains(vm.dividers[static_cast<size_t>(i)].band, x, y)) return Code(ElementId::PaneSplitter, i);
    }
    HitResult hit;
    // An empty list means a single pane: active_pane fills the whole area as pane 0 and counts as
    // active.
    if (vm.panes.empty()) return HitTestPane(renderer, x, y, hit, vm.active_pane, panes, 0, true);
    for (size_t i = 0; i < vm.panes.size(); ++i) {
        const PaneSlot& slot = vm.panes[i];
        if (RectContains(slot.rect, x, y)) {
            return HitTestPane(renderer, x, y, hit, slot.view, slot.rect, static_cast<int32_t>(i), slot.is_active);
        }
    }
    return HitResult{};
}

}  // namespace

bool HitTestTab(const WindowViewModel& vm, const TitleBarLayout& layout, int32_t index, float x, float y, float s,
                HitResult& out) {
    if (index < 0 || static_cast<size_t>(index) >= vm.tabs.size()) return false;
    const TabStripEntry& tab = vm.tabs[static_cast<size_t>(index)];
    if (tab.group_collapsed) return false;
    if (layout.overflow && !(x >= layout.visible_left && x < layout.visible_right)) return false;
    if (!(y >= layout.tab_top && y < layout.tab_top + layout.tab_height)) return false;
    const float pitch = layout.stride;
    // Pinned is decided before active, so a pinned tab keeps its width even while it is the active
    // one.
    const float width = tab.pinned ? layout.pinned_width : index == layout.active_index ? layout.active_width : layout.tab_width;
    float left = 0.0f;
    if (InDragBlock(vm, index)) {
        // Dragged tabs stand side by side from tab_drag_offset, and those of collapsed groups take
        // no room. In a block of tabs 3 to 5 with tab 4 collapsed, tab 5 gets before = 1 and
        // starts one stride after the offset.
        int32_t before = 0;
        for (int32_t j = vm.tab_drag_first; j < index; ++j) {
            if (!vm.tabs[static_cast<size_t>(j)].group_collapsed) ++before;
        }
        left = vm.tab_drag_offset + pitch * static_cast<float>(before);
    } else {
        const size_t i = static_cast<size_t>(index);
        const float offset = i < layout.offsets.size() ? layout.offsets[i] : 0.0f;
        // slide_offset is counted in strides but offsets[i] in pixels. Tab 2 with a slide of 0.5,
        // stride 200, strip_left 50 and offset 10 starts at 2.5 * 200 + 50 + 10 = 560.
        left = (static_cast<float>(index) + tab.slide_offset) * pitch + layout.strip_left + offset;
    }
    if (!(x >= left && x < left + width)) return false;

    // The tab is hit from here on; the rest only decides whether the point is on its close button.
    // A pinned tab has none, and in a compressed strip only the active tab has one.
    out = Code(ElementId::Tab, index);
    if (tab.pinned) return true;
    if (!layout.compressed || index == layout.active_index) {
        // Both elements count as hovering: over the close button the hover element is TabClose,
        // and without that case a narrow tab's button would stop answering under the pointer.
        const bool hovered = (vm.hover_element == static_cast<int32_t>(ElementId::Tab) ||
                              vm.hover_element == static_cast<int32_t>(ElementId::TabClose)) &&
                             vm.hover_index == index;
        // A narrow tab shows its close button only under the pointer, so that it does not close by
        // surprise on a first click.
        if (width < 96.0f * s && !tab.is_active && !hovered) return true;
        if (x >= left + width - 26.0f * s) out.element = ElementId::TabClose;
    }
    return true;
}

// Does not test whether the point is in the bar at all; that is up to the caller, and what matches
// no part is StatusBar. The order settles overlaps: cancel button, badge, then the activity text,
// which answers only while no progress group shows. Without a compositor the layout is made with a
// null factory and format.
ElementId WindowViewModel::HitTestStatusBar(const D2D1_RECT_F& client, float x, float y, float s, float statusHeight,
                                            const Compositor* compositor) const {
    IDWriteFactory* factory = compositor ? compositor->dwriteFactory.Get() : nullptr;
    IDWriteTextFormat* format = compositor ? compositor->smallFormat.Get() : nullptr;
    const StatusBarLayout layout = LayoutStatusBar(*this, client, s, statusHeight, factory, format);
    if (status.progress_visible && RectContains(layout.button, x, y)) return ElementId::StatusCancelSearch;
    if (RectContainsNonEmpty(layout.badge, x, y)) return ElementId::StatusSideText;
    if (!StatusShowsProgressGroup(status) && RectContains(layout.activity, x, y)) return ElementId::StatusOperations;
    return ElementId::StatusBar;
}

HitResult HitTestWindow(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, float x,
                        float y) {
    // The negated form also turns away a NaN coordinate, for which each comparison is false.
    if (!(x >= client.left && x < client.right && y >= client.top && y < client.bottom)) return HitResult{};
    const float s = renderer.scale;
    const float width = WindowHitWidth(client);
    const float height = client.bottom - client.top;
    const float T = renderer.titleBarHeight;
    const float S = renderer.statusBarHeight;
    // A host that draws its own title and bottom bands answers for them itself.
    if (renderer.pickerLayout && (y < client.top + T || y >= client.bottom - S)) return HitResult{};

    if (vm.changes_popup.visible && RectContains(ChangesPopupRect(vm.changes_popup, client, s), x, y)) {
        HitResult hit = Code(ElementId::ChangesPopup, vm.changes_popup_index);
        hit.pane = vm.changes_popup_pane;
        return hit;
    }

    if (vm.tip_visible) {
        const TipCardLayout tip = LayoutTipCard(client, S, s);
        // A card squeezed below 200 DIP counts as absent, and the point goes on to what lies
        // beneath it.
        if (WindowHitWidth(tip.card) >= 200.0f * s && RectContains(tip.card, x, y)) {
            if (RectContains(tip.primary, x, y)) return Code(ElementId::TipAction);
            if (RectContains(tip.close, x, y)) return Code(ElementId::TipClose);
            if (RectContains(tip.secondary, x, y)) return Code(ElementId::TipsOff);
            return Code(ElementId::TipCard);
        }
    }

    // The compact title form is the one in which the navigation row moves up into the title band.
    const bool compactTitle = renderer.verticalTabs;
    const bool toolbarInTitle = compactTitle && y < T && OnCompactNavigation(renderer, vm, width, x, y);
    if (y < T && !toolbarInTitle) {
        // The caption row is asked last because it looks at x alone and would otherwise take
        // points that belong to the badge, the sidebar toggle or a tab.
        if (RectContains(renderer.LayoutIdentityBadge(vm, width).rect, x, y)) return Code(ElementId::WindowIdentity);
        if (RectContains(renderer.SidebarToggleRect(width), x, y)) return Code(ElementId::SidebarToggle);
        if (!compactTitle) {
            const TitleBarLayout layout = renderer.LayoutTitleBar(vm, width, TitleBarPass::kHitTest);
            HitResult tab;
            if (HitTestTabStrip(vm, layout, s, x, y, tab)) return tab;
        }
        return HitTestCaptionRow(width, s, x);
    }
    if (toolbarInTitle) return HitTestToolbar(renderer, vm, width, x, y);

    // Of the settings pages the frame draws only the context-menu page, without the navigation
    // column; a point of any other page, or of the navigation, is empty space and takes no press.
    if (vm.settings_shown) {
        if (vm.settings_page == kSettingsPageContextMenu) {
            HitResult hit = HitTestSettingsArea(renderer, vm, client, x, y);
            // The page's link to the system context-menu page is the one navigation it draws.
            if (hit.element != ElementId::SettingsNavItem || hit.index == kSettingsPageSystemMenu) return hit;
        }
        HitResult blank = Code(ElementId::PaneBackground);
        if (y >= client.bottom - S) blank.element = vm.HitTestStatusBar(client, x, y, s, S, renderer.compositor);
        return blank;
    }

    const D2D1_RECT_F sidebar = renderer.SidebarRect(width, height);
    // A peeking sidebar can reach over the toolbar; without this test a point on it would go to
    // the toolbar beneath.
    const bool overPeek = renderer.SidebarPeeking(width) && x < sidebar.right && y >= sidebar.top && y < sidebar.bottom;
    if (!overPeek && x >= renderer.SidebarWidth(width) && y < T + renderer.toolbarHeight) {
        return HitTestToolbar(renderer, vm, width, x, y);
    }

    // Comes before the sidebar and the panes, so the status bar owns the bottom band across the
    // whole window width.
    if (y >= client.bottom - S) {
        HitResult hit;
        hit.element = vm.HitTestStatusBar(client, x, y, s, S, renderer.compositor);
        return hit;
    }
    if (RectContains(sidebar, x, y)) return HitTestSidebar(renderer, vm, width, height, x, y);
    // Nor does it draw the details pane's controls: only the pane's edge, which the panes' border
    // shows, drags; the rest of the pane's place is nothing.
    if (vm.details_visible) {
        // The edge is asked first, since the pane's own rectangle answers None and would swallow
        // any part of the edge inside it.
        if (OnDetailsPaneEdge(renderer, width, height, x, y)) return Code(ElementId::DetailsSplitter);
        if (RectContains(renderer.DetailsPaneRect(width, height), x, y)) return HitResult{};
    }
    const D2D1_RECT_F panes = renderer.PanesRect(width, height);
    if (RectContains(panes, x, y)) return HitTestPanes(renderer, vm, panes, x, y);
    return HitResult{};
}

}  // namespace quorl::ui
