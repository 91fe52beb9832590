// The frame of the settings pages: the navigation column's width and entries, the content column,
// the content's origin under the scroll offset, the content height, a page number that names no
// page, and a record that is made afresh by every layout.

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"

namespace quorl::ui {
namespace {

// The widths in the table stand on both sides of each switch: 759 DIP still gives 64 and 760 gives
// 200, 999 gives 200 and 1000 gives 220. The expected edges are multiplied by the scale but the
// switches are not, so they must stay at the same DIP widths at each scale.
TEST(SettingsFrameTest, TheNavigationColumnNarrowsBelow760And1000Dip) {
    const struct {
        float windowDip;
        float navigationDip;
    } cases[] = {{480, 64}, {759, 64}, {760, 200}, {999, 200}, {1000, 220}, {1600, 220}};
    for (const float s : kScales) {
        for (const auto& c : cases) {
            const std::string what = "window " + std::to_string(c.windowDip) + " DIP at scale " + std::to_string(s);
            const SettingsLayout layout = LayoutPage(SettingsModel(0), c.windowDip, 700, s);
            ExpectRectNear(layout.nav_column, {0, kTitleBarDip * s, c.navigationDip * s, (700 - kStatusBarDip) * s},
                           what + " navigation");
            ExpectRectNear(layout.content_column,
                           {c.navigationDip * s, kTitleBarDip * s, c.windowDip * s, (700 - kStatusBarDip) * s},
                           what + " content");
            // The viewport covers both columns, so it starts at 0 and not at the navigation's
            // right edge.
            ExpectRectNear(layout.viewport, {0, kTitleBarDip * s, c.windowDip * s, (700 - kStatusBarDip) * s},
                           what + " viewport");
            // The settings column keeps 20 DIP free on both sides of the content area. A 760 DIP
            // window leaves 220 to 740, which is 520 DIP, while 759 leaves 84 to 739, which is 655
            // DIP: a slightly wider window can have a narrower column.
            EXPECT_NEAR(SettingsColumnLeft(layout, s), (c.navigationDip + 20) * s, kPixelTolerance) << what;
            EXPECT_NEAR(SettingsColumnRight(layout, s), (c.windowDip - 20) * s, kPixelTolerance) << what;
        }
    }
}

TEST(SettingsFrameTest, EntriesStand46DipApartWithAboutAtTheBottomAndNoSystemMenuEntry) {
    // Pages 0, 1, 2, 4 and 5 take the slots from the top; the about page (3) sits 92 DIP above the
    // status bar, so it follows the window's height.
    const float slotTopDip[kSettingsPageCount] = {20, 66, 112, -1, 158, 204, -1};
    for (const float s : kScales) {
        // Two heights tell the entries counted from the title bar, which stay in place, from the
        // about entry, which must move down by 300 DIP.
        for (const float heightDip : {600.0f, 900.0f}) {
            // A client rectangle that does not start at 0 shows that everything is placed from its left.
            const D2D1_RECT_F client{10.0f * s, 0.0f, 1210.0f * s, heightDip * s};
            SettingsLayout layout;
            LayoutSettingsPage(layout, SettingsModel(2), client, s, kTitleBarDip * s, kStatusBarDip * s, nullptr);
            // The client runs from 10 to 1210 DIP. It is therefore 1200 DIP wide, the navigation
            // takes its 220 DIP width, and its right edge lies at 230.
            const float navigationRight = (10.0f + 220.0f) * s;
            for (int page = 0; page < kSettingsPageCount; ++page) {
                const std::string what = "page " + std::to_string(page) + " at scale " + std::to_string(s) +
                                         ", height " + std::to_string(heightDip);
                // The system menu page has no entry, so its rectangle must stay zero. The loop has
                // to go on from here, because the table's -1 is a placeholder and not a position.
                if (page == kSettingsPageSystemMenu) {
                    EXPECT_TRUE(IsZero(layout.nav_items[page])) << what << " " << Describe(layout.nav_items[page]);
                    continue;
                }
                // An entry is 40 DIP high, so the about entry's start 92 DIP above the status bar
                // leaves 52 DIP free below it.
                const float top = page == kSettingsPageAbout ? (heightDip - kStatusBarDip - 92.0f) * s
                                                             : (kTitleBarDip + slotTopDip[page]) * s;
                ExpectRectNear(layout.nav_items[page], {18.0f * s, top, navigationRight - 8.0f * s, top + 40.0f * s},
                               what);
            }
        }
    }
}

TEST(SettingsFrameTest, APageNumberThatNamesNoPageLaysOutTheFrameAlone) {
    for (const float s : kScales) {
        // -1 and 7 lie just outside the pages 0 to 6, and 100 lies far beyond them.
        for (const int page : {-1, 7, 100}) {
            const std::string what = "page " + std::to_string(page) + " at scale " + std::to_string(s);
            const SettingsLayout layout = LayoutPage(SettingsModel(page), 1100, 800, s);
            // The 64 DIP header and the 20 DIP bottom margin.
            EXPECT_NEAR(layout.content_height, 84.0f * s, kPixelTolerance) << what;
            EXPECT_NEAR(layout.content_origin_y, kTitleBarDip * s, kPixelTolerance) << what;
            EXPECT_FALSE(IsZero(layout.content_column)) << what;
            test::SettingsRectList rects;
            test::AppendGeneralPageRects(layout, rects);
            for (const test::NamedRect& r : rects) EXPECT_TRUE(IsZero(r.rect)) << what << " " << r.name;
            EXPECT_TRUE(layout.menu_entry_rows.empty()) << what;
            EXPECT_EQ(layout.default_manager_text_right, 0.0f) << what;
            // 84 DIP of content is shorter than the viewport of an 800 DIP window. The difference
            // would be negative, so the limit has to stop at 0.
            EXPECT_EQ(SettingsScrollLimit(layout), 0.0f) << what;
        }
    }
}

TEST(SettingsFrameTest, TheScrollOffsetMovesTheContentUpAndNotTheNavigation) {
    for (const float s : kScales) {
        WindowViewModel vm = SettingsModel(0);
        const SettingsLayout still = LayoutPage(vm, 1100, 700, s);
        vm.scroll_offset = 150.0f;
        const SettingsLayout scrolled = LayoutPage(vm, 1100, 700, s);
        // The scroll offset is in pixels: 150 is subtracted without the scale, at every scale.
        EXPECT_NEAR(scrolled.content_origin_y, still.content_origin_y - 150.0f, kPixelTolerance);
        EXPECT_NEAR(scrolled.content_height, still.content_height, kPixelTolerance);
        for (int page = 0; page < kSettingsPageCount; ++page) {
            ExpectRectNear(scrolled.nav_items[page], still.nav_items[page], "entry " + std::to_string(page));
        }
        ExpectRectNear(scrolled.viewport, still.viewport, "viewport");

        test::SettingsRectList before;
        test::SettingsRectList after;
        test::AppendGeneralPageRects(still, before);
        test::AppendGeneralPageRects(scrolled, after);
        // The loop below reads both lists with one index, so lists of different length must end
        // the test here.
        ASSERT_EQ(before.size(), after.size());
        int moved = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            // A rectangle that was not laid out is all zeros and must stay so after scrolling.
            // Shifting it like the others would expect a top of -150.
            if (IsZero(before[i].rect)) {
                EXPECT_TRUE(IsZero(after[i].rect)) << after[i].name;
                continue;
            }
            ++moved;
            const D2D1_RECT_F& r = before[i].rect;
            ExpectRectNear(after[i].rect, {r.left, r.top - 150.0f, r.right, r.bottom - 150.0f}, before[i].name);
        }
        // The loop passes over zero rectangles, so it would also succeed on a page that laid out
        // nothing. The count rules that out.
        EXPECT_GT(moved, 100) << "the page should have laid out its rows";
    }
}

TEST(SettingsFrameTest, TheContentHeightRunsFromTheOriginTo20DipBelowThePage) {
    for (const float s : kScales) {
        WindowViewModel vm = SettingsModel(0);
        // The offset moves the footer and the origin by the same 40 pixels, so it must drop out of
        // the content height.
        vm.scroll_offset = 40.0f;
        const SettingsLayout layout = LayoutPage(vm, 900, 700, s);
        // The general page ends 16 DIP below its footer.
        const float pageBottom = layout.footer_text.bottom + 16.0f * s;
        EXPECT_NEAR(layout.content_height, pageBottom - layout.content_origin_y + 20.0f * s, kPixelTolerance);
        // The page starts 64 DIP below the origin: its first title is 24 DIP lower still.
        EXPECT_NEAR(layout.section_titles[0].top, layout.content_origin_y + (64.0f + 24.0f) * s, kPixelTolerance);
        const float viewportHeight = layout.viewport.bottom - layout.viewport.top;
        // The limit equals this plain difference only while the content is taller than the
        // viewport. The check for a limit above 0 confirms that the window is low enough for that.
        EXPECT_NEAR(SettingsScrollLimit(layout), layout.content_height - viewportHeight, kPixelTolerance);
        EXPECT_GT(SettingsScrollLimit(layout), 0.0f);
    }
}

TEST(SettingsFrameTest, EveryLayoutStartsFromAFreshRecord) {
    SettingsLayout fresh;
    // The scale starts at 1, so a record filled with zeros would not count as fresh.
    EXPECT_EQ(fresh.system_menu_layout.scale, 1.0f);
    EXPECT_FALSE(fresh.system_menu_layout.wide);
    EXPECT_TRUE(fresh.menu_entry_rows.empty());
    EXPECT_EQ(fresh.content_height, 0.0f);
    EXPECT_TRUE(IsZero(fresh.viewport));

    // What an earlier layout left in the record is gone after the next one.
    SettingsLayout reused = LayoutPage(SettingsModel(0), 1100, 700, 1.0f);
    // Shows that the first layout did fill the card. Without this, the zero found after the second
    // layout would prove no reset.
    ASSERT_FALSE(IsZero(reused.theme_card));
    // Planted by hand, so that a list, the nested system menu record and a plain rectangle all
    // hold values which the next layout must clear.
    reused.menu_entry_rows.assign(3, D2D1_RECT_F{1, 2, 3, 4});
    reused.system_menu_layout.scale = 2.0f;
    reused.system_menu_layout.wide = true;
    reused.duplicates_scan_card = {5, 6, 7, 8};
    // Page 9 names no page, so no page content is written over the old values and anything left
    // behind would show. The frame is still laid out, which the navigation column confirms at the
    // end.
    LayoutSettingsPage(reused, SettingsModel(9), ClientDip(1100, 700, 1.0f), 1.0f, kTitleBarDip, kStatusBarDip,
                       nullptr);
    EXPECT_TRUE(reused.menu_entry_rows.empty());
    EXPECT_EQ(reused.system_menu_layout.scale, 1.0f);
    EXPECT_FALSE(reused.system_menu_layout.wide);
    EXPECT_TRUE(IsZero(reused.duplicates_scan_card));
    EXPECT_TRUE(IsZero(reused.theme_card));
    EXPECT_TRUE(IsZero(reused.footer_text));
    EXPECT_FALSE(IsZero(reused.nav_column));
}

}  // namespace
}  // namespace quorl::ui
