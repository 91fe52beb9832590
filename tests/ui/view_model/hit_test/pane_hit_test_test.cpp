// The pane hit test in the panes area of a 1280 x 800 window at scale 1, (228, 140) to (1276, 768):
// the header and its buttons, the bands, the column header, the empty states, the scroll bars, the
// group headers and the rows. The geometry tables run without a compositor (every text 0 wide); the
// parts of a row are told apart with a compositor that has the prefix's fonts.

#include "ui/view_model/hit_test/pane_hit_test.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/row_presentation.h"
#include "app/search/search_form.h"
#include "core/ui_language.h"
#include "app/index_clients/content_result_store.h"
#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "ui/graphics/compositor.h"
#include "ui/view_model/empty_state_layout.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/row_name_line.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

// 1048 wide and 628 high. Left and top belong to the pane, right and bottom do not. At scale 1 the
// header takes 140 to 180 and the column header 180 to 212, so the fixed y values below follow
// from this top edge.
constexpr D2D1_RECT_F kPane{228, 140, 1276, 768};
// Not 0, so a result whose pane was left at zero would not pass.
constexpr int32_t kPaneIndex = 3;

fs::DirEntry Entry(const std::wstring& name, bool folder = false) {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = folder;
    return entry;
}

// The entries are value-initialised and nameless, enough for tests that depend on row positions
// alone. A count of 0 still gives a listing that is set but empty, which is how the empty folder
// test uses it.
PaneView Rows(uint64_t count) {
    PaneView view;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(count);
    return view;
}

D2D1_POINT_2F Centre(const D2D1_RECT_F& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Probes HitTestPane point by point against the inherited renderer_. No compositor is attached
// here, so text measures 0 wide and positions can be written as plain numbers; tests that need
// real text widths use the derived fixture further down.
class PaneHitTest : public RendererGeometryTest {
protected:
    // Fixes the language, so the tests do not depend on the language of the machine they run on.
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }

    // The result handed in is filled with wrong values first, so a field that HitTestPane forgets
    // to reset shows up as a failure instead of passing as a default.
    HitResult Hit(const PaneView& view, float x, float y, bool active = true, const D2D1_RECT_F& pane = kPane) {
        HitResult result;
        result.element = ElementId::SidebarItem;  // overwritten in every case
        result.text = L"stale";
        return HitTestPane(renderer_, x, y, result, view, pane, kPaneIndex, active);
    }
    // Shorthand for the active, full-size pane. Tests of an inactive or narrow pane have to use
    // the longer overload.
    HitResult Hit(const PaneView& view, D2D1_POINT_2F point) { return Hit(view, point.x, point.y); }
    ElementId At(const PaneView& view, float x, float y, bool active = true) { return Hit(view, x, y, active).element; }
};

// A miss still reports which pane was asked, while the index falls back to -1 and the stale text
// is cleared. The probes at x 1276 and y 768 lie exactly on the right and bottom edges, which are
// exclusive.
TEST_F(PaneHitTest, OutsideThePaneNothingButThePane) {
    const HitResult outside = Hit(Rows(5), 227, 400);
    EXPECT_EQ(outside.element, ElementId::None);
    EXPECT_EQ(outside.pane, kPaneIndex);
    EXPECT_EQ(outside.index, -1);
    EXPECT_TRUE(outside.text.empty()) << "the result starts afresh";
    EXPECT_EQ(At(Rows(5), 1276, 400), ElementId::None) << "the right edge is outside";
    EXPECT_EQ(At(Rows(5), 700, 768), ElementId::None);
}

TEST_F(PaneHitTest, TheViewButtonsOnlyOnTheActivePaneWhileFadedIn) {
    PaneView view = Rows(5);
    // More from right - 40, medium icons 34 left of it, details 34 further, from top + 4 to top + 36.
    const struct {
        // The x values are button centres: each button is 32 wide with a gap of 2, so details
        // spans 1168 to 1200, medium icons 1202 to 1234 and More 1236 to 1268.
        float x;
        ElementId element;
    } buttons[] = {{1184, ElementId::ViewDetails}, {1218, ElementId::ViewMediumIcons}, {1252, ElementId::ViewMore}};
    for (const auto& button : buttons) {
        const HitResult hit = Hit(view, button.x, 160);
        EXPECT_EQ(hit.element, button.element) << button.x;
        // The index names the pane, not the button; the element alone tells the three apart.
        EXPECT_EQ(hit.index, kPaneIndex);
        // On an inactive pane the same points fall through to the header beneath.
        EXPECT_EQ(At(view, button.x, 160, false), ElementId::PaneHeader) << "an inactive pane";
    }
    EXPECT_EQ(At(view, 1168, 144), ElementId::ViewDetails) << "top left corner";
    EXPECT_EQ(At(view, 1168, 176), ElementId::PaneHeader) << "the bottom edge is outside";
    EXPECT_EQ(At(view, 1201, 160), ElementId::PaneHeader) << "between two buttons";
    // The comparison is strict: a fade of exactly 0.05 still hides the buttons from the hit test,
    // and the next value tried, 0.0501, brings them back.
    view.focus_amount = 0.05f;
    EXPECT_EQ(At(view, 1184, 160), ElementId::PaneHeader) << "a fade of exactly 0.05";
    view.focus_amount = 0.0501f;
    EXPECT_EQ(At(view, 1184, 160), ElementId::ViewDetails);
    // The pane's first row of pixels, away from the buttons.
    EXPECT_EQ(At(view, 400, 140), ElementId::PaneHeader);
    // The last row of the 40 high header; y 180 would already be the column header.
    EXPECT_EQ(At(view, 400, 179), ElementId::PaneHeader);
}

TEST_F(PaneHitTest, ColumnHeaderKindsGiveTheirSortColumns) {
    // 0x7C sets bits 2 to 6, one for each of the five optional columns.
    renderer_.detailsColumns = 0x7C;  // modified, created, accessed, type and size
    // A folder shows the dates; a view of many folders has its Path column, sorted for content results.
    PaneView folder = Rows(5);
    // This second view holds an empty result store. Having the store is enough to make its Path
    // column sortable, without any rows.
    PaneView view;
    view.is_search_like = true;
    view.content_results = std::make_shared<index::ContentResultStore>();
    // Indexed by the numeric value of the column kind and giving the sort column expected for it.
    // The two orders differ, for example kind 1 sorts by column 4, so a hit test that returned the
    // kind itself would fail.
    const int32_t kSortOfKind[] = {0, 4, 1, 2, 3, 5, 6};
    // Neither view has to show all seven kinds. The flags are collected over both, and the loop
    // after them fails if some kind was never probed.
    bool seen[7] = {};
    // Declared outside the loop on purpose: after it, the variable still holds the layout of the
    // second view, which the checks further down use.
    DetailsColumns columns;
    for (const PaneView* shown : {&folder, &view}) {
        const D2D1_RECT_F content = renderer_.PaneContentRect(*shown, kPane);
        // 140 plus the 40 high header and the 32 high column header. The probes at y 196 are the
        // middle of that column header, so this has to hold first.
        ASSERT_FLOAT_EQ(content.top, 212.0f);
        columns = renderer_.LayoutDetailsColumns(content, *shown);
        // Widths are stored by position, so each column's left edge is the running sum of the
        // widths before it.
        float left = columns.left;
        for (int32_t c = 0; c < columns.count; ++c) {
            const float width = columns.widths[static_cast<size_t>(c)];
            const auto kind = static_cast<size_t>(columns.kinds[static_cast<size_t>(c)]);
            const HitResult hit = Hit(*shown, left + width / 2, 196);
            EXPECT_EQ(hit.element, ElementId::ColumnHeader) << "column " << c;
            EXPECT_EQ(hit.column, kSortOfKind[kind]) << "kind " << kind;
            seen[kind] = true;
            left += width;
        }
    }
    for (size_t kind = 0; kind < 7; ++kind) EXPECT_TRUE(seen[kind]) << "kind " << kind;

    // The Path column sorts only content-search results.
    view.content_results.reset();
    const float path_left = columns.ColumnLeft(DetailsColumnKind::kPath);
    const DetailsColumns without = renderer_.LayoutDetailsColumns(renderer_.PaneContentRect(view, kPane), view);
    // Shows that the Path column has not moved, so the changed answer below comes from the missing
    // results and not from a probe that landed elsewhere.
    ASSERT_EQ(without.ColumnLeft(DetailsColumnKind::kPath), path_left);
    EXPECT_EQ(At(view, path_left + 20, 196), ElementId::PaneBackground);
    // The starred, recent and changes collections have no sorting header.
    view.content_results = std::make_shared<index::ContentResultStore>();
    view.is_starred_recent_or_changes = true;
    view.is_starred = true;
    EXPECT_EQ(At(view, columns.left + 20, 196), ElementId::PaneBackground);
}

TEST_F(PaneHitTest, DividersAndTheLastColumnsRightEdge) {
    const PaneView view = Rows(5);
    const DetailsColumns columns = renderer_.LayoutDetailsColumns(renderer_.PaneContentRect(view, kPane), view);
    ASSERT_GE(columns.count, 2);
    float edge = columns.left;
    // Stops one short of the last column, since a divider lies between two columns and the last
    // has none on its right.
    for (int32_t c = 0; c + 1 < columns.count; ++c) {
        edge += columns.widths[static_cast<size_t>(c)];
        // A divider reaches 4 to either side, both ends included, and wins over the header there;
        // 4.5 to the right is the next column's header again.
        for (const float dx : {-4.0f, 0.0f, 4.0f}) {
            const HitResult hit = Hit(view, edge + dx, 200);
            EXPECT_EQ(hit.element, ElementId::ColumnDivider) << "column " << c << " at " << dx;
            // The index is the column to the left of the divider, the one that ends at it.
            EXPECT_EQ(hit.index, c);
        }
        const HitResult beside = Hit(view, edge + 4.5f, 200);
        EXPECT_EQ(beside.element, ElementId::ColumnHeader);
    }
    // After the loop the sum stands at the last column's left edge; its own width takes it to the
    // right end of the columns.
    edge += columns.widths[static_cast<size_t>(columns.count - 1)];
    const HitResult last = Hit(view, edge - 3, 200);
    EXPECT_EQ(last.element, ElementId::ColumnHeader) << "the last column has no divider";
    EXPECT_EQ(last.column, 3) << "the size column is the last";
    EXPECT_EQ(Hit(view, edge + 3, 200).column, 3) << "right of the columns the last one answers";
    // The same holds on the other side: a point left of the columns is answered by the first one,
    // whose sort column is 0.
    EXPECT_EQ(Hit(view, columns.left - 2, 200).column, 0);
    EXPECT_EQ(At(view, 700, 211), ElementId::ColumnHeader);
    EXPECT_EQ(At(view, 700, 212), ElementId::Item) << "the rows start below the column header";
}

TEST_F(PaneHitTest, TheEmptyFilteredListOffersItsSuggestions) {
    PaneView view = Rows(10);
    view.filter_text = L"zzz";
    // Ten entries are listed but no row passes the filter. An empty row map with a filter text is
    // what tells this state from an empty folder.
    view.visible_rows = std::make_shared<const std::vector<int32_t>>();
    // The content area below the header and the column header, 140 + 72 = 212. The expected
    // buttons are laid out in it with the layout function itself, so the test does not repeat its
    // numbers.
    const D2D1_RECT_F area{228, 212, 1276, 768};
    const EmptyStateButtons one = LayoutEmptyStateButtons(area, 1, 1);
    const HitResult single = Hit(view, Centre(one.buttons[0]));
    EXPECT_EQ(single.element, ElementId::EmptyStateAction);
    // The index identifies the suggestion, not the position. Here the single button sits in slot 0
    // but answers 1; a real folder adds a button before it that answers 0.
    EXPECT_EQ(single.index, 1) << "a single button is always index 1";
    EXPECT_EQ(single.pane, kPaneIndex);
    EXPECT_EQ(At(view, 752, 552), ElementId::PaneBackground) << "above the button";

    view.is_real_folder = true;
    const EmptyStateButtons two = LayoutEmptyStateButtons(area, 1, 2);
    EXPECT_EQ(Hit(view, Centre(two.buttons[0])).index, 0);
    EXPECT_EQ(Hit(view, Centre(two.buttons[1])).index, 1);

    // While the listing is read there is no empty state yet.
    view.listing_pending = true;
    EXPECT_EQ(At(view, Centre(two.buttons[0]).x, Centre(two.buttons[0]).y), ElementId::PaneBackground);
    view.listing_pending = false;
    // Buttons narrower than 40 DIP are not offered.
    const D2D1_RECT_F narrow{228, 140, 298, 768};
    const EmptyStateButtons tiny = LayoutEmptyStateButtons({228, 212, 298, 768}, 1, 2);
    ASSERT_LT(tiny.buttons[0].right - tiny.buttons[0].left, 40.0f);
    EXPECT_EQ(Hit(view, Centre(tiny.buttons[0]).x, Centre(tiny.buttons[0]).y, true, narrow).element,
              ElementId::PaneBackground);
}

TEST_F(PaneHitTest, AnEmptySearchSuggestsRewrittenSearches) {
    PaneView view;
    view.is_search = true;
    view.search_query = L"report ext:pdf";
    // The view keeps the query and the facets derived from it separately, so both have to be set
    // again whenever the query changes, as is done for the second query.
    view.search_facets = SearchFacetsOf(view.search_query);
    // Below the header and the search chip bar.
    const D2D1_RECT_F area{228, 252, 1276, 768};
    const EmptyStateButtons layout = LayoutEmptyStateButtons(area, 1, 2);
    const HitResult first = Hit(view, Centre(layout.buttons[0]));
    EXPECT_EQ(first.element, ElementId::SearchSuggestion);
    EXPECT_EQ(first.index, 0);
    // The hit carries the complete rewritten query in its text, so whoever handles the click need
    // not derive it from the index.
    EXPECT_EQ(first.text, L"report") << "without its filters";
    const HitResult second = Hit(view, Centre(layout.buttons[1]));
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(second.text, L"content:report ext:pdf") << "its names as content, a query-wide switch first";
    // Ties the hit to ApplySearchSuggestion: its text must be what that function gives for the
    // same index.
    EXPECT_EQ(second.text, app::ApplySearchSuggestion(view.search_query, 1));

    view.search_query = L"content:x path:C:\\Work";
    view.search_facets = SearchFacetsOf(view.search_query);
    const EmptyStateButtons scope = LayoutEmptyStateButtons(area, 1, 1);
    const HitResult only = Hit(view, Centre(scope.buttons[0]));
    EXPECT_EQ(only.element, ElementId::SearchSuggestion);
    // A lone search suggestion is numbered 0, unlike the lone button of a filtered list, which is
    // numbered 1.
    EXPECT_EQ(only.index, 0) << "the first and only suggestion";
    EXPECT_EQ(only.text, L"content:x") << "without its scope";
}

TEST_F(PaneHitTest, AnEmptyFolderOffersANewFolder) {
    PaneView view = Rows(0);
    view.is_real_folder = true;
    // The panel is laid out with its button regardless of the view, so the test knows where the
    // button would be even while the view does not offer it.
    const EmptyStateLayout panel = LayoutEmptyStatePanel({228, 212, 1276, 768}, 1, true, 1.4222223f);
    ASSERT_TRUE(panel.button_shown);
    EXPECT_EQ(At(view, Centre(panel.button).x, Centre(panel.button).y), ElementId::PaneBackground)
        << "a folder that cannot make items";
    view.offers_new_folder = true;
    const HitResult hit = Hit(view, Centre(panel.button));
    EXPECT_EQ(hit.element, ElementId::EmptyStateButton);
    // With one button per pane, the index carries the pane.
    EXPECT_EQ(hit.index, kPaneIndex);
}

// The vertical bar is 14 wide, 1276 - 14 = 1262, and the horizontal one 12 high, 768 - 12 = 756.
// Both answer with the same element, and sub_index tells them apart: -1 for vertical, 1 for
// horizontal.
TEST_F(PaneHitTest, ScrollBarsAlongTheRightAndTheBottomOfAList) {
    PaneView view = Rows(100);
    const HitResult vertical = Hit(view, 1262, 400);
    EXPECT_EQ(vertical.element, ElementId::Scrollbar);
    EXPECT_EQ(vertical.sub_index, -1);
    EXPECT_EQ(At(view, 1261, 400), ElementId::PaneBackground) << "the rows' right margin";

    view.view_mode = ViewMode::kList;
    // Without sideways overflow there is no bottom bar, and the probes below would prove nothing.
    ASSERT_GT(renderer_.PaneMaxScrollX(view, kPane), 0.0);
    const HitResult horizontal = Hit(view, 600, 756);
    EXPECT_EQ(horizontal.element, ElementId::Scrollbar);
    EXPECT_EQ(horizontal.sub_index, 1);
    // The point lies inside both strips, x past 1262 and y past 756, so this fixes which one takes
    // precedence.
    EXPECT_EQ(Hit(view, 1270, 760).sub_index, 1) << "the corner belongs to the bottom bar";
    EXPECT_NE(At(view, 600, 755), ElementId::Scrollbar);
    // A list that fits has no bar at the bottom.
    PaneView few = Rows(3);
    few.view_mode = ViewMode::kList;
    EXPECT_EQ(At(few, 600, 760), ElementId::PaneBackground);
}

TEST_F(PaneHitTest, AtScale15EverySizeGrows) {
    // The pane rectangle stays the same and only the sizes inside it are multiplied. The 40 high
    // header becomes 60, for example, and the column header then starts at 200 instead of 180.
    renderer_.SetDpiScale(1.5f);
    PaneView view = Rows(200);
    // The header is 60 high; details from right - 162 to right - 114, from top + 6 to top + 54.
    EXPECT_EQ(At(view, 1115, 147), ElementId::ViewDetails);
    EXPECT_EQ(At(view, 1113, 147), ElementId::PaneHeader);
    EXPECT_EQ(At(view, 1115, 194), ElementId::PaneHeader);
    // The column header from 200 to 248, the rows below it; the bar 21 wide at the right.
    EXPECT_EQ(At(view, 400, 247), ElementId::ColumnHeader);
    EXPECT_EQ(At(view, 400, 248), ElementId::Item);
    // 14 x 1.5 = 21, so the bar starts at 1276 - 21 = 1255 and the first x inside it is hit.
    EXPECT_EQ(Hit(view, 1255, 400).element, ElementId::Scrollbar);
    EXPECT_EQ(At(view, 1254, 400), ElementId::PaneBackground) << "the rows' right margin of 22 x 1.5";
    view.view_mode = ViewMode::kList;
    ASSERT_GT(renderer_.PaneMaxScrollX(view, kPane), 0.0);
    // 12 x 1.5 = 18, so the bar starts at 768 - 18 = 750.
    EXPECT_EQ(Hit(view, 600, 750).sub_index, 1) << "the bottom bar is 18 high";
    EXPECT_NE(At(view, 600, 749), ElementId::Scrollbar);
}

TEST_F(PaneHitTest, BandsUnderTheHeader) {
    // The notice bar from 8 in, 36 high less 4; its one action at the right end (labels 0 wide).
    PaneView notice = Rows(20);
    notice.notice_title = L"Offline";
    notice.notice_values = {3, 0, 0};
    // The bar pushes the content down by its 36, from 212 to 248. The probes at y 196 fall inside
    // the bar, in what would otherwise be the column header.
    EXPECT_FLOAT_EQ(renderer_.PaneContentRect(notice, kPane).top, 248.0f);
    const HitResult action = Hit(notice, 1255, 196);
    EXPECT_EQ(action.element, ElementId::InfoBarAction);
    EXPECT_EQ(action.index, 3);
    EXPECT_EQ(At(notice, 700, 196), ElementId::PaneBackground) << "the rest of the bar";
    // With these values the bar offers two targets next to each other: managing the index, which
    // reports the pane, and closing, which reports 8.
    notice.notice_values = {6, 0, 1};
    const HitResult manage = Hit(notice, 1231, 196);
    EXPECT_EQ(manage.element, ElementId::InfoBarManageIndex);
    EXPECT_EQ(manage.index, kPaneIndex);
    const HitResult close = Hit(notice, 1254, 196);
    EXPECT_EQ(close.element, ElementId::InfoBarAction);
    EXPECT_EQ(close.index, 8);

    PaneView compare = Rows(20);
    // Compare mode uses the same band but its own two buttons, with the exit at the right end and
    // the differences switch to its left.
    compare.compare_active = true;
    compare.notice_text = L"Only here 2";
    EXPECT_EQ(Hit(compare, 1255, 196).element, ElementId::CompareExit);
    EXPECT_EQ(Hit(compare, 1235, 196).element, ElementId::CompareDiffOnly);
    EXPECT_EQ(Hit(compare, 1235, 196).index, kPaneIndex);

    // The recent items strip: three chips of 72 from 10 in, and the clear button.
    PaneView recent = Rows(20);
    recent.is_recent = true;
    recent.is_starred_recent_or_changes = true;
    for (int32_t k = 0; k < 3; ++k) {
        // The chips start at 228 + 10 = 238, so the probes at 239, 311 and 383 are each one pixel
        // inside a chip's left edge, where a wrong offset or width shows at once.
        const HitResult chip = Hit(recent, 239 + 72.0f * static_cast<float>(k), 185);
        EXPECT_EQ(chip.element, ElementId::RecentRangeChip);
        EXPECT_EQ(chip.index, k);
    }
    EXPECT_EQ(Hit(recent, 1240, 200).element, ElementId::RecentClear);
    EXPECT_EQ(Hit(recent, 1240, 200).index, kPaneIndex);
    EXPECT_EQ(At(recent, 700, 200), ElementId::PaneBackground);
    EXPECT_EQ(At(recent, 239, 184), ElementId::PaneBackground) << "above the chips";
    // The column header of such a collection does not sort, so its band answers as background.
    EXPECT_EQ(At(recent, 700, 230), ElementId::PaneBackground) << "the collection's column header";

    // The search chip bar: chip 0 ("Type") is the second from the left.
    PaneView search = Rows(20);
    search.is_search = true;
    search.search_query = L"report";
    search.search_facets = SearchFacetsOf(search.search_query);
    // The index is the chip's identity and not its place in the bar: this second chip from the
    // left is 0, while the first one, probed at x 240 below, is 4.
    const HitResult type = Hit(search, 400, 200);
    EXPECT_EQ(type.element, ElementId::SearchFilterChip);
    EXPECT_EQ(type.index, 0);
    // Elements 0 and 2 of the reported rectangle are its left and right edges, 72 apart.
    EXPECT_FLOAT_EQ(type.rect[0], 379);
    EXPECT_FLOAT_EQ(type.rect[2], 451);
    EXPECT_EQ(Hit(search, 240, 200).index, 4);
    EXPECT_EQ(At(search, 375, 200), ElementId::PaneBackground) << "between two chips";
    EXPECT_EQ(At(search, 800, 200), ElementId::PaneBackground);

    // The recent-changes strip: three segments of (1048 - 16) / 3 from 8 in.
    PaneView changes = Rows(20);
    changes.is_starred_recent_or_changes = true;
    // This point lies 4 before the first segment starts, yet it belongs to that segment.
    EXPECT_EQ(Hit(changes, 232, 190).element, ElementId::ChangesRangeButton) << "4 right of the left edge";
    EXPECT_EQ(Hit(changes, 232, 190).index, 0);
    EXPECT_EQ(Hit(changes, 236 + 344 + 1, 190).element, ElementId::ChangesFilterButton);
    EXPECT_EQ(Hit(changes, 236 + 344 + 1, 190).index, 1);
    // The third segment is a button only while there is more to load; otherwise its space is
    // background.
    EXPECT_EQ(At(changes, 236 + 688 + 1, 190), ElementId::PaneBackground) << "no more to load";
    changes.changes_more = true;
    EXPECT_EQ(Hit(changes, 236 + 688 + 1, 190).element, ElementId::ChangesRescanButton);
    EXPECT_EQ(Hit(changes, 236 + 688 + 1, 190).index, 2);
    EXPECT_EQ(At(changes, 700, 216), ElementId::PaneBackground) << "the column header of the collection";
}

TEST_F(PaneHitTest, GroupHeadersAndTheirButton) {
    PaneView view = Rows(10);
    // Two groups of five: rows 0 to 4 are collapsed, and rows 5 to 9 are shown under the second
    // header.
    auto groups = std::make_shared<std::vector<ListGroup>>(2);
    (*groups)[0].row_count = 5;
    (*groups)[0].collapsed = true;
    (*groups)[1].first_row = 5;
    (*groups)[1].row_count = 5;
    view.list_groups = groups;
    // The header positions are taken from the renderer's own layout, since the collapsed group
    // changes where everything after it lies.
    const ItemLayout layout = renderer_.PaneItemLayout(view, kPane);
    ASSERT_EQ(layout.GroupCount(), 2);
    const D2D1_RECT_F first = layout.GroupHeaderRect(0);
    const D2D1_RECT_F second = layout.GroupHeaderRect(1);
    const HitResult collapsed = Hit(view, 400, Centre(first).y);
    EXPECT_EQ(collapsed.element, ElementId::GroupHeader) << "a collapsed group's header";
    EXPECT_EQ(collapsed.index, 0);
    // The button is some way in from the right end: 50 in hits it, while 95 in and 10 in are the
    // header again, as is a point 4 below the strip's top.
    const HitResult button = Hit(view, second.right - 50, Centre(second).y);
    EXPECT_EQ(button.element, ElementId::GroupHeaderButton);
    EXPECT_EQ(button.index, 1);
    EXPECT_EQ(At(view, second.right - 95, Centre(second).y), ElementId::GroupHeader);
    EXPECT_EQ(At(view, second.right - 10, Centre(second).y), ElementId::GroupHeader);
    EXPECT_EQ(At(view, second.right - 50, second.top + 4), ElementId::GroupHeader);
    // Row 6 is in the open group, and its row number does not shift because the group above is
    // collapsed.
    EXPECT_EQ(At(view, 400, Centre(layout.ItemRect(6)).y), ElementId::Item);
    EXPECT_EQ(At(view, 400, layout.ItemRect(9).bottom + 5), ElementId::PaneBackground) << "below the last row";

    // A strip narrower than 320 DIP has no button.
    const D2D1_RECT_F narrow{228, 140, 560, 768};
    const ItemLayout small = renderer_.PaneItemLayout(view, narrow);
    const D2D1_RECT_F strip = small.GroupHeaderRect(1);
    ASSERT_LT(strip.right - strip.left, 320.0f);
    EXPECT_EQ(Hit(view, strip.right - 50, Centre(strip).y, true, narrow).element, ElementId::GroupHeader);
}

TEST_F(PaneHitTest, RowAMillionDownIsHitExactly) {
    auto store = std::make_shared<index::ContentResultStore>();
    // Announces two million rows without loading any of them; the page stored below is the only
    // one present. The probes of the rows just before and just after row 1,000,000 rely on that
    // page too.
    store->ReplaceView(2'000'000);
    const uint64_t page = 1'000'000 / index::ContentResultStore::kPageRows;
    store->StorePage(page, std::vector<index::ContentResultStore::Row>(index::ContentResultStore::kPageRows));
    PaneView view;
    view.content_results = store;
    // Rows of 36 for content results; row 1,000,000 from 312 to 348.
    view.scroll_y = 1'000'000.0 * 36.0 - 100.0;
    const HitResult hit = Hit(view, 400, 313);
    EXPECT_EQ(hit.element, ElementId::Item);
    EXPECT_EQ(hit.index, 1'000'000);
    EXPECT_EQ(Hit(view, 400, 311).index, 999'999);
    EXPECT_EQ(Hit(view, 400, 347.5f).index, 1'000'000);
    EXPECT_EQ(Hit(view, 400, 348).index, 1'000'001);

    // A row whose page has not arrived asks for it and is not hit yet.
    view.scroll_y = 10.0 * 36.0;
    EXPECT_EQ(At(view, 400, 213), ElementId::PaneBackground);
    // The hit test itself records the request. Page 0 is the only entry, so the hits around row
    // 1,000,000 asked for nothing.
    EXPECT_EQ(store->PendingPages(), std::vector<uint64_t>{0});
}

TEST_F(PaneHitTest, ColumnViewColumnsAnswerFirstAndTheRestIsTheCurrentList) {
    PaneView view = Rows(5);
    view.column_view = true;
    view.column_view_ready = true;
    // One ancestor column of two rows. Its rows are positions in its own listing, separate from
    // the five rows of the current list.
    ColumnView ancestor;
    ancestor.path = L"C:\\";
    ancestor.rows = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{0, 1});
    ancestor.listing = std::make_shared<const std::vector<fs::DirEntry>>(2);
    auto set = std::make_shared<ColumnViewColumns>();
    set->columns.push_back(ancestor);
    view.column_set = std::move(set);
    const ColumnViewLayout layout = renderer_.LayoutColumnView(view, kPane);
    ASSERT_TRUE(layout.valid);
    // The part left for the current list. It has to start right of the pane's edge, or there would
    // be no ancestor column to hit.
    const D2D1_RECT_F body = layout.list_rect;
    ASSERT_GT(body.left, kPane.left);
    // The expected answer comes from the renderer's own column test. What is checked is that
    // HitTestPane passes the point on and keeps its result, not the geometry of the columns.
    HitResult expected;
    ASSERT_TRUE(renderer_.HitTestColumnView(view, kPane, kPane.left + 20, 300, expected));
    const HitResult column = Hit(view, kPane.left + 20, 300);
    EXPECT_EQ(column.element, expected.element);
    EXPECT_EQ(column.sub_index, expected.sub_index);
    EXPECT_EQ(column.pane, kPaneIndex);
    // The current list: its rows start below the header and the column header.
    const HitResult row = Hit(view, body.left + 40, 213);
    EXPECT_EQ(row.element, ElementId::Item);
    EXPECT_EQ(row.index, 0);
}

// The parts of a row, laid out with real text widths.
class PaneRowPartsTest : public PaneHitTest {
protected:
    // The order matters: the factory has to be in place before OnDpiChanged, since the text
    // formats checked right after it are needed for measuring, and the renderer gets the
    // compositor once it is complete. The three rows are a folder, a file and a second folder.
    void SetUp() override {
        PaneHitTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        compositor_.dwriteFactory = factory_;
        compositor_.OnDpiChanged(1.0f);
        ASSERT_TRUE(compositor_.secondaryFormat);
        renderer_.AttachCompositor(&compositor_);
        view_.listing = std::make_shared<const std::vector<fs::DirEntry>>(
            std::vector<fs::DirEntry>{Entry(L"Projects", true), Entry(L"notes.txt"), Entry(L"Archive", true)});
    }
    // compositor_ belongs to this derived fixture and is destroyed before the inherited renderer_,
    // which would otherwise keep a pointer to it.
    void TearDown() override { renderer_.AttachCompositor(nullptr); }

    // The name line of row `row` as the hit test lays it out: no tags, no highlights.
    RowNameLine Line(int32_t row, float chip_width = 0, bool changes_chip = false) {
        const ItemLayout layout = renderer_.PaneItemLayout(view_, kPane);
        const DetailsColumns columns = renderer_.LayoutDetailsColumns(renderer_.PaneContentRect(view_, kPane), view_);
        const D2D1_RECT_F item = layout.ItemRect(row);
        const D2D1_RECT_F name = layout.NameRect(row);
        const fs::DirEntry& entry = (*view_.listing)[static_cast<size_t>(row)];
        RowNameLineInput in;
        in.name_left = name.left;
        in.name_top = name.top;
        in.name_height = name.bottom - name.top;
        // The name column's right edge less its inset; the buttons and the chip have to fit in
        // front of it.
        in.right_limit = columns.left + columns.widths[0] - renderer_.nameInset;
        in.item_top = item.top;
        in.item_bottom = item.bottom;
        in.name = entry.name;
        in.chip_width = chip_width;
        in.changes_chip = changes_chip;
        in.row_kind = entry.is_directory ? kNameLineDetailsFolder : kNameLineDetailsFile;
        const bool hovered = view_.hover_row == row;
        in.star_shown = hovered;
        in.more_shown = hovered;
        // Opening in a new tab is for folders, so a file row has one button fewer.
        in.open_shown = hovered && entry.is_directory;
        in.compositor = &compositor_;
        in.format = compositor_.secondaryFormat.Get();
        return LayoutRowNameLine(in);
    }

    Microsoft::WRL::ComPtr<IDWriteFactory2> factory_;
    Compositor compositor_;
    PaneView view_;
};

TEST_F(PaneRowPartsTest, AHoveredFolderRowOffersItsThreeButtons) {
    // Has to come before Line(), which lays the buttons out for the hovered row.
    view_.hover_row = 0;
    const RowNameLine line = Line(0);
    ASSERT_TRUE(line.star_shown && line.open_shown && line.more_shown);
    const struct {
        D2D1_RECT_F rect;
        ElementId element;
    } buttons[] = {{line.star_rect, ElementId::ItemStar},
                   {line.open_rect, ElementId::ItemOpenInNewTab},
                   {line.more_rect, ElementId::ItemMore}};
    for (const auto& button : buttons) {
        const HitResult hit = Hit(view_, Centre(button.rect));
        EXPECT_EQ(hit.element, button.element);
        EXPECT_EQ(hit.index, 0);
    }
    // Two into the name, clear of the buttons, the answer is the row itself.
    const HitResult name = Hit(view_, line.left + 2, line.centre_y);
    EXPECT_EQ(name.element, ElementId::Item);
    EXPECT_EQ(name.index, 0);

    // Not hovered, nothing but the row; the row being renamed is the row wherever it is hit.
    view_.hover_row = -1;
    // The rectangle is still the one from the hovered state, so the point is unchanged and only
    // the hover is gone.
    EXPECT_EQ(At(view_, Centre(line.star_rect).x, Centre(line.star_rect).y), ElementId::Item);
    view_.hover_row = 0;
    // Renaming outranks hovering: the row is hovered again, and still its star is not offered.
    view_.rename_row = 0;
    EXPECT_EQ(At(view_, Centre(line.star_rect).x, Centre(line.star_rect).y), ElementId::Item);
}

TEST_F(PaneRowPartsTest, AFileRowNeverOpensInANewTab) {
    view_.hover_row = 1;
    const RowNameLine line = Line(1);
    EXPECT_FALSE(line.open_shown);
    ASSERT_TRUE(line.star_shown && line.more_shown);
    EXPECT_EQ(Hit(view_, Centre(line.star_rect)).element, ElementId::ItemStar);
    EXPECT_EQ(Hit(view_, Centre(line.more_rect)).element, ElementId::ItemMore);
    // Every point of the row's right end is a button or the row itself.
    const D2D1_RECT_F item = renderer_.PaneItemLayout(view_, kPane).ItemRect(1);
    // Walks the name line in steps of one to the row's right end, so a new-tab target left
    // anywhere along it would be found.
    for (float x = line.left; x < item.right; x += 1.0f) {
        EXPECT_NE(At(view_, x, line.centre_y), ElementId::ItemOpenInNewTab) << x;
    }
    // The focus row alone in the selection shows star and more too.
    view_.hover_row = -1;
    // The caret's row shows its buttons without hovering as long as it is the whole selection. The
    // rectangles from the hovered layout still apply, and a second selected row takes the buttons
    // away.
    view_.caret = 1;
    view_.selected_count = 1;
    EXPECT_EQ(Hit(view_, Centre(line.more_rect)).element, ElementId::ItemMore);
    view_.selected_count = 2;
    EXPECT_EQ(Hit(view_, Centre(line.more_rect)).element, ElementId::Item);
}

TEST_F(PaneRowPartsTest, TheFolderSizeCellOfAFolderSizedOnClick) {
    const ItemLayout layout = renderer_.PaneItemLayout(view_, kPane);
    const DetailsColumns columns = renderer_.LayoutDetailsColumns(renderer_.PaneContentRect(view_, kPane), view_);
    // Widths are stored by position and not by kind, so the size column has to be searched for. A
    // width still at 0 means the column is not shown, and the assertion stops the test there.
    float size_width = 0;
    for (int32_t c = 0; c < columns.count; ++c) {
        if (columns.kinds[static_cast<size_t>(c)] == DetailsColumnKind::kSize) size_width = columns.widths[static_cast<size_t>(c)];
    }
    ASSERT_GT(size_width, 0.0f);
    const float x = columns.ColumnLeft(DetailsColumnKind::kSize) + size_width / 2;
    const float y = Centre(layout.ItemRect(0)).y;
    EXPECT_EQ(At(view_, x, y), ElementId::Item) << "not offered for calculation";
    // The set is keyed by folder name. Row 0 is "Projects" and becomes clickable, while row 2,
    // "Archive", is not in the set and stays a plain row.
    view_.folder_size_sets[kFolderSizeOfferedSet].insert(L"Projects");
    const HitResult cell = Hit(view_, x, y);
    EXPECT_EQ(cell.element, ElementId::ItemFolderSize);
    EXPECT_EQ(cell.index, 0);
    EXPECT_EQ(At(view_, x, Centre(layout.ItemRect(2)).y), ElementId::Item) << "another folder";
    EXPECT_EQ(At(view_, columns.ColumnLeft(DetailsColumnKind::kSize) - 2, y), ElementId::Item);
    // Nothing else changes: the folder is still in the set and the point is the same, so the view
    // mode alone removes the cell.
    view_.view_mode = ViewMode::kList;
    EXPECT_NE(At(view_, x, y), ElementId::ItemFolderSize) << "the list shows no sizes";
}

TEST_F(PaneRowPartsTest, TheRecentChangesChipOfARow) {
    PathChip chip;
    chip.label = L"src\\ui";
    chip.count = 4;
    auto chips = std::make_shared<std::unordered_map<int32_t, PathChip>>();
    (*chips)[1] = chip;
    view_.row_path_chips = chips;
    const float width = PathChipWidth(chip, 1, &compositor_);
    ASSERT_GT(width, 34.0f) << "the label is measured";
    // The width is handed to the layout, which reserves room for the chip; the last argument marks
    // it as the chip of the recent changes.
    const RowNameLine line = Line(1, width, true);
    ASSERT_GT(line.chip_rect.right - line.chip_rect.left, 0.0f);
    const HitResult hit = Hit(view_, Centre(line.chip_rect));
    EXPECT_EQ(hit.element, ElementId::ChangesPathChip);
    EXPECT_EQ(hit.index, 1);
    EXPECT_EQ(At(view_, line.left + 2, line.centre_y), ElementId::Item) << "the name beside it";

    // In the large icons the chip is centred at the item's top.
    view_.view_mode = ViewMode::kLargeIcons;
    // The item rectangle is fetched again because the view mode has changed the layout. The chip
    // covers the item's top centre: 10 down hits it, 21 down is the item.
    const D2D1_RECT_F item = renderer_.PaneItemLayout(view_, kPane).ItemRect(1);
    const HitResult top = Hit(view_, (item.left + item.right) / 2, item.top + 10);
    EXPECT_EQ(top.element, ElementId::ChangesPathChip);
    EXPECT_EQ(top.index, 1);
    EXPECT_EQ(At(view_, (item.left + item.right) / 2, item.top + 21), ElementId::Item);
}

TEST_F(PaneRowPartsTest, TheHeaderChipBesideTheTitle) {
    view_.title = L"Recent changes";
    view_.path_chip.label = L"Work";
    view_.path_chip.count = 3;
    const float w = PathChipWidth(view_.path_chip, 1, &compositor_);
    const float title = CachedTextWidth(&compositor_, compositor_.titleFormat.Get(), view_.title);
    ASSERT_GT(title, 0.0f);
    // The chip follows the title, which starts 14 in, so its left edge depends on the measured
    // title. Two to the left of it is still header.
    const float left = kPane.left + 14 + title;
    const HitResult hit = Hit(view_, left + w / 2, 150);
    EXPECT_EQ(hit.element, ElementId::ChangesPathChip);
    // No row belongs to the header's chip, so the index is -1, where a row's chip gives its row
    // number.
    EXPECT_EQ(hit.index, -1);
    EXPECT_EQ(At(view_, left - 2, 150), ElementId::PaneHeader);
    // Too narrow a pane for the chip and the buttons shows none.
    const float needed = 64 + w + 108 + 8;
    const D2D1_RECT_F narrow{kPane.left, kPane.top, kPane.left + needed - 1, kPane.bottom};
    EXPECT_EQ(Hit(view_, kPane.left + 20 + title, 150, false, narrow).element, ElementId::PaneHeader);
    const D2D1_RECT_F just{kPane.left, kPane.top, kPane.left + needed, kPane.bottom};
    // The chip's right edge is held at 108 + 8 = 116 from the pane's right, so at exactly this
    // width it starts 64 in, whatever the title's length. The pane is inactive here and shows no
    // buttons, yet their room is still kept free.
    const HitResult fits = Hit(view_, just.right - 116 - w / 2, 150, false, just);
    EXPECT_EQ(fits.element, ElementId::ChangesPathChip) << "held left of the view buttons";
}

}  // namespace
}  // namespace quorl::ui
