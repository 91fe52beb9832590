// A pane in column view as a person sees it: a folder three levels below a drive, its three ancestor
// columns with the path's folders highlighted, the folder's list and the preview of its selected
// folder, built from a window's own state (listings from the listing cache) into the frame record and
// drawn by the renderer into a 1280 x 800 window with the system's animations off. COLUMN_VIEW_SHOT
// names a PNG file to keep the picture in.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "ui/view_model/column_view_layout.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using fluent::paint_test::Ink;

using quorl::test::AnimationsOff;

using quorl::test::kTestAccent;

// Carries one window state all the way to pixels. The test fills an AppState with cached listings
// and a tab, BuildWindowViewModel turns it into the frame record, and the fixture's renderer draws
// that record with DrawFrame. The record is checked first, then the layout is computed from the
// same pane so that its slots tell where to look in the picture. Each slot is then measured by its
// ink, the pixels that stand out from the column's own surface.
class ColumnViewPictureTest : public chrome_test::ChromeCanvasTest<1280, 800> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        SetHighContrastForTesting(false);
    }
    // std::nullopt lifts the override made in SetUp, so a test run later in the same process does
    // not inherit the forced setting.
    void TearDown() override {
        SetHighContrastForTesting(std::nullopt);
        ChromeCanvasTest::TearDown();
    }
};

// Keeps the given order, so an item's position here is its row number in the checks below. Folders
// get size 0 and files a fixed 2048.
app::ListingSnapshot Entries(std::initializer_list<std::pair<const wchar_t*, bool>> items) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const auto& [name, folder] : items) {
        fs::DirEntry entry;
        entry.name = name;
        entry.is_directory = folder;
        entry.attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        entry.size = folder ? 0 : 2048;
        entries->push_back(std::move(entry));
    }
    return entries;
}

TEST_F(ColumnViewPictureTest, AFolderThreeLevelsDeepShowsItsAncestorsTheListAndThePreview) {
    AppState state;
    // The state has a renderer of its own beside the fixture's renderer_, which does the drawing.
    // Both get the query, so neither one animates and the single frame shows the final picture.
    state.renderer.animationsQuery = &AnimationsOff;
    renderer_.animationsQuery = &AnimationsOff;
    // Reports success without calling the visitor, so folder totals are worked out without reading
    // a disk.
    state.folderTotals.core->enumerate = [](const std::wstring&, const FolderTotalsVisitor&) { return true; };
    state.compositor.width = kWidth;
    state.compositor.height = kHeight;
    // The root column takes its title from this row: the test expects the drive's title there and
    // not the bare path.
    app::SidebarRow drive;
    drive.title = L"Local Disk (C:)";
    drive.location = L"C:\\";
    state.shared.sidebar.drives = {drive};
    state.listingCache.Put(L"\\\\?\\C:\\", Entries({{L"Projects", true}, {L"Users", true}, {L"Windows", true}}));
    state.listingCache.Put(L"\\\\?\\C:\\Projects",
                           Entries({{L"Notes", true}, {L"Quorl", true}, {L"Site", true}, {L"todo.txt", false}}));
    state.listingCache.Put(L"\\\\?\\C:\\Projects\\Quorl",
                           Entries({{L"app", true}, {L"docs", true}, {L"tests", true}, {L"README.md", false}}));
    state.listingCache.Put(L"\\\\?\\C:\\Projects\\Quorl\\docs\\guides",
                           Entries({{L"faq.md", false}, {L"setup.md", false}, {L"usage.md", false}}));

    app::Tab& tab = *test::AddLayoutTab(state, {L"\\\\?\\C:\\Projects\\Quorl\\docs"})[0];
    SyncActiveTab(state);
    tab.SetListing(Entries({{L"guides", true}, {L"api.md", false}, {L"intro.md", false}, {L"notes.md", false}}));
    tab.loading = false;
    tab.column_view_on = true;
    // Ancestors narrow enough that all three show beside the list and the preview.
    tab.column_widths = {0.0f, 130.0f, 130.0f, 130.0f};
    // Selects guides, row 0 of the listing set above, so this has to follow SetListing. Its three
    // cached files become the preview column.
    tab.SelectOnly(0);

    const WindowViewModel vm = BuildWindowViewModel(state, false);
    const PaneView& pane = vm.active_pane;
    ASSERT_TRUE(pane.column_view_ready);
    ASSERT_TRUE(pane.column_set);
    const ColumnViewColumns& columns = *pane.column_set;
    ASSERT_EQ(columns.columns.size(), 3u);
    EXPECT_EQ(columns.columns[0].title, L"Local Disk (C:)");
    // An ancestor's selected row is the next folder on the path: Projects is row 0 of the drive,
    // Quorl row 1 of Projects, and docs row 1 of Quorl.
    EXPECT_EQ(columns.columns[0].selected_row, 0) << "Projects";
    EXPECT_EQ(columns.columns[1].selected_row, 1) << "Quorl";
    EXPECT_EQ(columns.columns[2].selected_row, 1) << "docs";
    ASSERT_TRUE(columns.has_preview_column);
    ASSERT_TRUE(columns.preview_column.rows);
    EXPECT_EQ(columns.preview_column.rows->size(), 3u);

    const D2D1_RECT_F client{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    const ColumnViewLayout layout = renderer_.LayoutColumnView(pane, renderer_.PanesRect(client.right, client.bottom));
    ASSERT_TRUE(layout.valid);
    ASSERT_EQ(layout.slots.size(), 4u) << "three ancestors and the preview fit beside the list";
    EXPECT_EQ(layout.max_scroll, 0.0f);

    const Theme dark = BuildTheme(true, kTestAccent);
    const test::Pixels p = Paint(dark, dark.background, [&] { renderer_.DrawFrame(vm, client, dark); });
    if (const char* shot = std::getenv("COLUMN_VIEW_SHOT")) {
        const std::string path(shot);
        window_->Compositor().SaveBackBufferPng(std::wstring(path.begin(), path.end()));
    }

    const float row = renderer_.rowHeight;
    const float title = 28.0f;
    for (const ColumnSlot& slot : layout.slots) {
        // The preview is kept outside columns.columns, so its slot index is a marker and must not
        // be used as a subscript.
        const bool preview = slot.index == kPreviewColumnIndex;
        const ColumnView& column = preview ? columns.preview_column : columns.columns[static_cast<size_t>(slot.index)];
        SCOPED_TRACE(preview ? std::string("preview") : "ancestor " + std::to_string(slot.index));
        // The column's own surface: a point below its rows.
        const uint32_t surface = test::Rgb(p.At(static_cast<int>((slot.left + slot.right) / 2),
                                                static_cast<int>(slot.bottom) - 20));
        const float top = slot.top + title;
        const D2D1_RECT_F heading{slot.left + 8, slot.top + 4, slot.right - 8, top - 4};
        EXPECT_GT(Ink(p, heading, surface, 40), 15) << "the column's title";
        const size_t rows = column.rows->size();
        for (size_t i = 0; i < rows; ++i) {
            const float y = top + static_cast<float>(i) * row;
            const D2D1_RECT_F band{slot.left + 8, y + 2, slot.right - 8, y + row - 2};
            EXPECT_GT(Ink(p, band, surface, 40), 20) << "the name of row " << i;
        }
        const D2D1_RECT_F below{slot.left + 8, top + static_cast<float>(rows) * row + 4, slot.right - 8,
                                slot.bottom - 8};
        EXPECT_EQ(Ink(p, below, surface, 12), 0) << "nothing under the rows";
        if (column.selected_row >= 0) {
            // The highlighted folder's row is filled across; the others only carry their text.
            const float y = top + static_cast<float>(column.selected_row) * row;
            // Picks a row that is not highlighted for comparison: row 0, or row 1 when row 0 is
            // the selected one. That needs two rows, and each ancestor here has at least three.
            const int other_row = column.selected_row == 0 ? 1 : 0;
            const float z = top + static_cast<float>(other_row) * row;
            // The low threshold of 6 lets the faint fill count as ink. A filled row then counts
            // nearly its whole width and a plain one little more than its icon and name, which the
            // factor of 3 separates.
            const int highlighted = Ink(p, D2D1_RECT_F{slot.left + 8, y + 3, slot.right - 8, y + row - 3}, surface, 6);
            const int plain = Ink(p, D2D1_RECT_F{slot.left + 8, z + 3, slot.right - 8, z + row - 3}, surface, 6);
            EXPECT_GT(highlighted, 3 * plain) << "row " << column.selected_row << " is highlighted";
        }
    }
    // The list between the strip and the preview shows its four rows.
    const uint32_t bg = test::Rgb(p.At(static_cast<int>((layout.list_rect.left + layout.list_rect.right) / 2),
                                       static_cast<int>(layout.list_rect.bottom) - 60));
    EXPECT_GT(Ink(p, D2D1_RECT_F{layout.list_rect.left + 4, layout.list_rect.top + 60, layout.list_rect.right - 4,
                                 layout.list_rect.top + 260},
                  bg, 40),
              200)
        << "the folder's list";
}

}  // namespace
}  // namespace quorl::ui
