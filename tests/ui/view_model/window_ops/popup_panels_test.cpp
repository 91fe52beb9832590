// The sort and group panels: the options each location offers, the previews, where the list opens
// and what a choice in it changes, and the panel drawn under the Sort by button.

#include "ui/view_model/window_ops/popup_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/commands/group_all_folders.h"
#include "app/commands/element_commands.h"
#include "ui/view_model/window_ops/popup_list_input.h"
#include "fs/sort_listing.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/session_test_support.h"
#include "tests/support/render_harness.h"
#include "ui/renderer/toolbar_layout.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace {

using quorl::AppState;
using quorl::app::Pane;
namespace fs = quorl::fs;
namespace ui = quorl::ui;

// Opens the sort and group panels for panes set up in different locations and checks the rows,
// previews and group summaries they put in the renderer's popup list. ShowSortPanel and
// ShowGroupPanel read the active pane and the settings, then fill the list; Send passes keys,
// clicks and wheel turns to it, and Enter writes the choice back to the pane and settings. The
// folder placement lives both in the settings and in a process-wide value, so the fixture resets
// both. Other tests call the text helpers directly, and one renders the open list and reads its
// pixels.
constexpr int kWidth = 1000;
constexpr int kHeight = 640;

using quorl::test::AnimationsOff;

fs::DirEntry PopupPanelsFile(const std::wstring& name, uint64_t size = 0) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.attributes = FILE_ATTRIBUTE_NORMAL;
    return entry;
}

// The directory flag and the attribute are both set, so the entry reads as a folder whichever of
// them is consulted.
fs::DirEntry PopupPanelsFolder(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = true;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return entry;
}

// Keeps the row order, so comparing the result also checks the order in which options are offered.
std::vector<int32_t> Ids(const ui::PopupList& list) {
    std::vector<int32_t> ids;
    for (const ui::PopupListRow& row : list.rows) ids.push_back(row.id);
    return ids;
}

// Returns null when the id is not offered. The pointer leads into the list's own rows, so tests
// look the option up again after a panel is reopened.
const ui::PopupListRow* Option(const ui::PopupList& list, int32_t id) {
    for (const ui::PopupListRow& row : list.rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

class PopupPanelsTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // The test window is not drawn into, so the size is entered by hand to match it; placement
        // is checked against kWidth.
        state_.compositor.width = kWidth;
        state_.compositor.height = kHeight;
        // Without animations the list is at full opacity as soon as it opens, so no test has to
        // wait for a fade.
        state_.renderer.animationsQuery = &AnimationsOff;
        state_.tabs.tabs.clear();
        pane_ = quorl::test::AddLayoutTab(state_, {L"C:\\Data"})[0];
        state_.activePane = pane_;
        state_.settings.folder_sort_mode = 0;
        // This value belongs to the process and not to state_, so it is reset here and again in
        // TearDown; otherwise one test's placement would leak into the next.
        quorl::app::SetFolderSortMode(0);
    }
    void TearDown() override {
        quorl::app::SetFolderSortMode(0);
        if (window_ != nullptr) DestroyWindow(window_);
    }

    // Gives the pane a listing that belongs to its current path. A test that changes the path
    // afterwards has to set listing_path again, as the group button test does.
    void SetRows(std::vector<fs::DirEntry> rows) {
        pane_->listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(rows));
        pane_->listing_path = pane_->path;
    }

    bool Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return quorl::HandlePopupListKey(state_, window_, message, wParam, lParam);
    }

    ui::PopupList& List() { return state_.renderer.popupList; }

    // Works out a toolbar element's rectangle with the renderer's own layout code, so the expected
    // position follows layout changes. The toolbar counts as compact when less than 600 units,
    // times the scale, remain beside the sidebar.
    D2D1_RECT_F ToolbarRect(size_t element) {
        ui::ToolbarLayout layout;
        const float width = static_cast<float>(kWidth);
        const bool compact = width - state_.renderer.SidebarWidth(width) < 600.0f * state_.renderer.scale;
        state_.renderer.LayoutToolbar(layout, width, state_.renderer.NewButtonWidth(compact), 0.0f);
        return layout[element];
    }

    quorl::test::DataFileKeeper app_json_{quorl::test::AppJsonPath()};
    AppState state_;
    Pane* pane_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(PopupPanelsTest, EachLocationOffersItsSortColumns) {
    const struct {
        const char* name;
        std::wstring path;
        bool content_results;
        std::vector<int32_t> columns;
    } cases[] = {
        {"a folder", L"C:\\Data", false, {0, 1, 5, 6, 2, 3}},
        {"a name search", L"quorl:search:report", false, {0, 1, 3}},
        {"a saved name search", L"quorl:saved-search:0", false, {0, 1, 3}},
        {"a content search", L"quorl:search:report", true, {0, 1, 2, 3, 4}},
        {"the Recycle Bin", L"quorl:recycle", false, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane_->path = c.path;
        // An empty store is enough: its mere presence turns the same search path into a content
        // search with two more columns.
        pane_->content_results = c.content_results ? std::make_shared<quorl::index::ContentResultStore>() : nullptr;
        // Closed before each case, so a list left open by the previous one cannot satisfy the
        // check below.
        List().Close();
        quorl::ShowSortPanel(state_);
        ASSERT_TRUE(List().open);
        EXPECT_EQ(Ids(List()), c.columns);
        EXPECT_TRUE(List().sortMode);
        for (const ui::PopupListRow& row : List().rows) {
            for (const auto& preview : row.samples) EXPECT_EQ(preview.size(), 7u) << "column " << row.id;
        }
    }
    // The list still holds the last case, the Recycle Bin, so its Name and Size options are the
    // ones examined here.
    const ui::PopupListRow* name = Option(List(), 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->title, L"Name");
    EXPECT_EQ(name->subtitle, L"Alphabetical by file name");
    EXPECT_EQ(name->directionLabels[1], L"Z\u2192A");
    EXPECT_EQ(Option(List(), 3)->directionLabels[0], L"Small\u2192Large");
}

TEST_F(PopupPanelsTest, StarredAndRecentViewsOpenNoSortPanel) {
    for (const std::wstring path : {L"quorl:starred", L"quorl:recent"}) {
        pane_->path = path;
        quorl::ShowSortPanel(state_);
        EXPECT_FALSE(List().open);
    }
    // With no active pane there is nothing to sort or group, and both calls must return without
    // opening anything.
    state_.activePane = nullptr;
    quorl::ShowSortPanel(state_);
    quorl::ShowGroupPanel(state_);
    EXPECT_FALSE(List().open);
}

TEST_F(PopupPanelsTest, OpensOnThePanesSortDirectionAndPlacement) {
    pane_->sort_column = 3;
    pane_->sort_direction = 1;
    state_.settings.folder_sort_mode = 2;
    quorl::ShowSortPanel(state_);
    ASSERT_TRUE(List().open);
    // A folder offers the columns 0, 1, 5, 6, 2, 3, so column 3 sits at index 5.
    EXPECT_EQ(List().SelectedIndex(), 5);
    EXPECT_EQ(List().ChosenId(), 3) << "Size";
    EXPECT_EQ(List().direction, 1);
    EXPECT_EQ(List().foldersMode, 2);
    EXPECT_EQ(List().foldersLabels[2], L"Mixed");
    EXPECT_EQ(List().directionCaption, L"Order");
    EXPECT_EQ(List().currentLabel, L"Current");

    const D2D1_RECT_F sort = ToolbarRect(ui::ToolbarLayout::kSort);
    EXPECT_GE(List().rect.top, sort.bottom) << "the list hangs from the Sort by button";
    // Left-aligned with the button unless the card would leave the window's right edge.
    const float width = List().rect.right - List().rect.left;
    EXPECT_FLOAT_EQ(List().rect.left, std::min(sort.left, static_cast<float>(kWidth) - width - 12.0f));
}

TEST_F(PopupPanelsTest, SizeAscendingWithFoldersOnTopListsBothFoldersFirst) {
    quorl::ShowSortPanel(state_);
    const ui::PopupListRow* size = Option(List(), 3);
    ASSERT_NE(size, nullptr);
    // Previews are indexed as direction * 3 + placement: 0 * 3 + 0 is ascending with folders on
    // top, and 1 * 3 + 2 below is descending and mixed.
    const auto& top = size->samples[0 * 3 + 0];
    ASSERT_EQ(top.size(), 7u);
    const std::vector<std::wstring> expected{L"Photos",      L"Projects", L"Notes.docx", L"Budget.xlsx",
                                             L"Report.pdf",  L"Trip.jpg", L"Song.mp3"};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(top[i].name, expected[i]) << i;
    // Folders show a dash in place of a size.
    EXPECT_EQ(top[0].detail, L"\u2014");
    EXPECT_EQ(top[1].detail, L"\u2014");
    EXPECT_EQ(top[0].colour, 0xE8B64Cu);
    EXPECT_EQ(top[2].detail, L"25.4 KB");

    // Mixed and descending: the largest file first, the folders (size 0) last.
    const auto& mixed = size->samples[1 * 3 + 2];
    EXPECT_EQ(mixed.front().name, L"Song.mp3");
    EXPECT_TRUE(mixed[5].detail == L"\u2014" && mixed[6].detail == L"\u2014");
}

// Down moves from column 0 to 1 and Right turns the direction to 1, while the placement stays at
// 2. The process-wide value was set to 1 on purpose: if Enter wrote the placement regardless, it
// would become 2.
TEST_F(PopupPanelsTest, AChoiceSortsThePaneAndChangesOnlyAChangedPlacement) {
    state_.settings.folder_sort_mode = 2;
    quorl::app::SetFolderSortMode(1);  // not what the setting says: only a change would touch it
    pane_->sort_column = 0;
    pane_->sort_direction = 0;
    quorl::ShowSortPanel(state_);
    ASSERT_TRUE(Send(WM_KEYDOWN, VK_DOWN));
    ASSERT_TRUE(Send(WM_KEYDOWN, VK_RIGHT));
    ASSERT_TRUE(Send(WM_KEYDOWN, VK_RETURN));
    EXPECT_FALSE(List().open);
    EXPECT_EQ(pane_->sort_column, 1);
    EXPECT_EQ(pane_->sort_direction, 1);
    EXPECT_EQ(state_.settings.folder_sort_mode, 2);
    EXPECT_EQ(quorl::app::GetFolderSortMode(), 1) << "an unchanged placement leaves the setting alone";

    // A press on the first folder segment, then the centre option: the placement becomes "Top".
    quorl::ShowSortPanel(state_);
    // In SegmentRect the first argument selects the row of segments, here the folder placement,
    // and the second the segment within it.
    const D2D1_RECT_F top = List().SegmentRect(1, 0);
    const int x = static_cast<int>((top.left + top.right) / 2);
    const int y = static_cast<int>((top.top + top.bottom) / 2);
    // The segment reacts to the press itself; no button release is sent before Enter.
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)));
    EXPECT_EQ(List().foldersMode, 0);
    EXPECT_TRUE(Send(WM_KEYDOWN, VK_RETURN));
    EXPECT_EQ(state_.settings.folder_sort_mode, 0);
    EXPECT_EQ(quorl::app::GetFolderSortMode(), 0);
    // The panel reopened on column 1, so confirming a new placement leaves the sort column as it
    // was.
    EXPECT_EQ(pane_->sort_column, 1);
}

TEST_F(PopupPanelsTest, WheelNotchesMoveWholeOptions) {
    pane_->sort_column = 3;
    quorl::ShowSortPanel(state_);
    const D2D1_RECT_F card = List().rect;
    // The test window lies at the screen's origin, so screen and client points agree.
    const LPARAM over = MAKELPARAM(static_cast<int>(card.left + 40), static_cast<int>(card.top + 60));
    // Column 3 opens at index 5 and 240 is two notches of 120, so the target becomes 3. The two
    // halves of 60 that follow add up to one more notch and give 2.
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), over));
    EXPECT_FLOAT_EQ(List().target, 3) << "two notches up, two options";
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), over));
    EXPECT_FLOAT_EQ(List().target, 3);
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), over));
    EXPECT_FLOAT_EQ(List().target, 2);
    // A half notch left over is forgotten when a panel opens again.
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), over));
    quorl::ShowSortPanel(state_);
    // The reopened panel is back at index 5. Had the earlier 60 been kept, this one would complete
    // a notch and the target would be 4.
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), over));
    EXPECT_FLOAT_EQ(List().target, 5);
    EXPECT_TRUE(Send(WM_RBUTTONDOWN, 0, over)) << "a right click is consumed";
    EXPECT_FALSE(List().open);
}

TEST_F(PopupPanelsTest, PreviewTexts) {
    // Empty pieces are kept, and an empty text gives one empty piece, not an empty list.
    EXPECT_EQ(quorl::SplitOnBar(L"a||b"), (std::vector<std::wstring>{L"a", L"", L"b"}));
    EXPECT_EQ(quorl::SplitOnBar(L""), (std::vector<std::wstring>{L""}));
    // The text after the last dot counts, so x.tar.gz gives GZ. A leading dot, a trailing dot or
    // no dot gives a dash, and a folder is labelled as such even with a dot in its name.
    const struct {
        fs::DirEntry entry;
        std::wstring type;
    } types[] = {
        {PopupPanelsFile(L"report.pdf"), L"PDF"}, {PopupPanelsFile(L"x.tar.gz"), L"GZ"}, {PopupPanelsFile(L".gitignore"), L"-"},
        {PopupPanelsFile(L"file."), L"-"},        {PopupPanelsFile(L"README"), L"-"},    {PopupPanelsFolder(L"a.b"), L"Folders"},
    };
    for (const auto& t : types) EXPECT_EQ(quorl::EntryTypeText(t.entry), t.type) << t.entry.name;

    fs::DirEntry in_folder = PopupPanelsFile(L"Trip.jpg");
    in_folder.path = L"C:\\Pictures\\Trip.jpg";
    // The second argument is the sort column: 4 gives the name of the containing folder, 3 the
    // size and 2 the type. 1023 is the largest size still written in plain bytes.
    EXPECT_EQ(quorl::SortPreviewDetail(in_folder, 4), L"Pictures");
    EXPECT_EQ(quorl::SortPreviewDetail(PopupPanelsFile(L"a", 1023), 3), L"1023 B");
    EXPECT_EQ(quorl::SortPreviewDetail(PopupPanelsFile(L"a.txt"), 2), L"TXT");

    SYSTEMTIME now{};
    GetLocalTime(&now);
    SYSTEMTIME noon = now;
    // Noon keeps the calendar day the same even if converting to UTC and back differs by an hour
    // of daylight saving time.
    noon.wHour = 12;
    // The third field is the day of the week, which SystemTimeToFileTime ignores; the 4 is the day
    // of the month.
    SYSTEMTIME long_ago{2001, 3, 0, 4, 12, 0, 0, 0};
    FILETIME local{};
    FILETIME utc{};
    ASSERT_TRUE(SystemTimeToFileTime(&noon, &local) && LocalFileTimeToFileTime(&local, &utc));
    wchar_t expected[16] = {};
    // A date in the current year is shown as month and day alone; the 2001 date below gets its
    // year as well.
    swprintf(expected, 16, L"%02u-%02u", now.wMonth, now.wDay);
    EXPECT_EQ(quorl::ShortDateText(utc), expected);
    ASSERT_TRUE(SystemTimeToFileTime(&long_ago, &local) && LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(quorl::ShortDateText(utc), L"2001-03-04");
    // A FILETIME with the top bit set cannot be converted to a system time, so the text falls back
    // to a dash.
    EXPECT_EQ(quorl::ShortDateText(FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}), L"-");
}

// Mode 5 groups by tag and mode 6 by location, and no location here offers both. The recent view
// has neither, and This PC, whose path is empty, has the folder modes but no link.
TEST_F(PopupPanelsTest, EachLocationOffersItsGroupingsAndTheLinkOnlyInFolders) {
    const struct {
        const char* name;
        std::wstring path;
        bool content_results;
        std::vector<int32_t> modes;
        bool link;
    } cases[] = {
        {"a folder", L"C:\\Data", false, {0, 1, 2, 3, 4, 5}, true},
        {"a search", L"quorl:search:report", false, {0, 1, 2, 3, 4, 6}, false},
        {"a content search", L"quorl:search:report", true, {0, 1, 2, 3, 4, 6}, false},
        {"a tag view", L"quorl:tag:1", false, {0, 1, 2, 3, 4, 6}, false},
        {"the Recycle Bin", L"quorl:recycle", false, {0, 1, 2, 3, 4, 6}, false},
        {"the recent view", L"quorl:recent", false, {0, 1, 2, 3, 4}, false},
        {"This PC", L"", false, {0, 1, 2, 3, 4, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane_->path = c.path;
        pane_->content_results = c.content_results ? std::make_shared<quorl::index::ContentResultStore>() : nullptr;
        quorl::ShowGroupPanel(state_);
        ASSERT_TRUE(List().open);
        EXPECT_FALSE(List().sortMode);
        EXPECT_EQ(Ids(List()), c.modes);
        EXPECT_EQ(List().footerAction, c.link ? L"Apply to all folders" : L"");
    }
}

TEST_F(PopupPanelsTest, TheFlatOptionCountsAtMostTwentyThousandRows) {
    std::vector<fs::DirEntry> rows;
    // All 25,000 files share one type, so the single type group shows that the cap of 20,000
    // applies to the grouping as well as to the flat count.
    for (int i = 0; i < 25000; ++i) rows.push_back(PopupPanelsFile(L"f" + std::to_wstring(i) + L".txt", 10));
    SetRows(std::move(rows));
    pane_->group_mode = 3;
    quorl::ShowGroupPanel(state_);
    const ui::PopupListRow* flat = Option(List(), 0);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->subtitle, L"20,000 items");
    EXPECT_EQ(flat->badge, L"Flat");
    EXPECT_TRUE(flat->groups.empty());
    EXPECT_EQ(List().ChosenId(), 3) << "opens on the pane's grouping";
    const ui::PopupListRow* type = Option(List(), 3);
    ASSERT_EQ(type->groups.size(), 1u);
    EXPECT_EQ(type->groups[0].count, 20000);
}

// a.TXT and b.txt fall into one group because case is ignored, which gives TXT two files and PDF
// one. With the pane sorted by type (column 2), descending order puts TXT first; ascending, and
// sorting by name ascending, put PDF first.
TEST_F(PopupPanelsTest, TypeGroupsAreNamedUpperCasedInThePanesOrder) {
    SetRows({PopupPanelsFile(L"a.TXT"), PopupPanelsFile(L"b.txt"), PopupPanelsFile(L"c.pdf")});
    const struct {
        int column;
        int direction;
        std::vector<std::wstring> names;
    } cases[] = {{2, 1, {L"TXT", L"PDF"}}, {2, 0, {L"PDF", L"TXT"}}, {0, 0, {L"PDF", L"TXT"}}};
    for (const auto& c : cases) {
        pane_->sort_column = c.column;
        pane_->sort_direction = c.direction;
        quorl::ShowGroupPanel(state_);
        const ui::PopupListRow* type = Option(List(), 3);
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->groups.size(), 2u);
        EXPECT_EQ(type->groups[0].name, c.names[0]);
        EXPECT_EQ(type->groups[1].name, c.names[1]);
        // Picks whichever position holds TXT in this case, the group with two files.
        EXPECT_EQ(type->groups[c.names[0] == L"TXT" ? 0 : 1].count, 2);
        EXPECT_EQ(type->badge, L"2 groups");
        EXPECT_EQ(type->subtitle, c.names[0] + L" \u00B7 " + c.names[1]);
    }
}

TEST_F(PopupPanelsTest, OnlyTheShownRowsAreGrouped) {
    SetRows({PopupPanelsFile(L"a.txt"), PopupPanelsFile(L"b.pdf"), PopupPanelsFile(L"c.txt")});
    pane_->filter_text = L"txt";
    // The numbers are indexes into the listing, so 0 and 2 stand for a.txt and c.txt. They count
    // as the shown rows as long as visible_rows_filter equals filter_text.
    pane_->visible_rows = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{0, 2});
    pane_->visible_rows_filter = L"txt";
    quorl::ShowGroupPanel(state_);
    EXPECT_EQ(Option(List(), 0)->subtitle, L"2 items");
    const ui::PopupListRow* type = Option(List(), 3);
    ASSERT_EQ(type->groups.size(), 1u);
    EXPECT_EQ(type->groups[0].name, L"TXT");

    // Rows computed for another filter text are not the shown ones: the listing counts.
    pane_->visible_rows_filter = L"t";
    quorl::ShowGroupPanel(state_);
    EXPECT_EQ(Option(List(), 0)->subtitle, L"3 items");
}

// No listing was set on the pane. The options are still offered, with zero counts and no named
// groups, instead of being left out.
TEST_F(PopupPanelsTest, AnEmptyPaneGivesNoGroups) {
    quorl::ShowGroupPanel(state_);
    EXPECT_EQ(Option(List(), 0)->subtitle, L"0 items");
    for (int32_t mode = 1; mode <= 5; ++mode) {
        const ui::PopupListRow* option = Option(List(), mode);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->badge, L"0 groups");
        EXPECT_TRUE(option->subtitle.empty());
        EXPECT_TRUE(option->groups.empty());
    }
}

TEST_F(PopupPanelsTest, OneGroupAndOneItemAreCountedInTheSingular) {
    SetRows({PopupPanelsFile(L"only.txt")});
    quorl::ShowGroupPanel(state_);
    EXPECT_EQ(Option(List(), 0)->subtitle, L"1 item");
    const ui::PopupListRow* type = Option(List(), 3);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->groups.size(), 1u);
    EXPECT_EQ(type->badge, L"1 group");
}

TEST_F(PopupPanelsTest, OnlyTheFirstEightGroupsAreNamed) {
    std::vector<fs::DirEntry> rows;
    // Numbering from 10 to 21 keeps the extensions at two digits, so text order equals number
    // order and E10 comes first.
    for (int i = 0; i < 12; ++i) rows.push_back(PopupPanelsFile(L"x.e" + std::to_wstring(10 + i)));
    SetRows(std::move(rows));
    quorl::ShowGroupPanel(state_);
    const ui::PopupListRow* type = Option(List(), 3);
    EXPECT_EQ(type->groups.size(), 8u);
    // The badge counts all twelve groups although only eight are listed.
    EXPECT_EQ(type->badge, L"12 groups");
    EXPECT_EQ(type->groups[0].name, L"E10");
}

// Runs without the fixture, so it loads the test strings itself.
TEST(GroupDisplayName, NamesEachModesGroups) {
    quorl::test::UseTestStrings();
    // The location name is taken from this entry's path: the key is lower case, but the expected
    // name is "Reports" with its capital.
    fs::DirEntry first = PopupPanelsFile(L"a.txt");
    first.path = L"C:\\Work\\Reports\\a.txt";
    // In mode 5 the rank is an index into these tags: 1 is Blue, while 2, one past the end, and -1
    // both give "No tag".
    const std::vector<std::wstring> tags{L"Red", L"Blue"};
    const struct {
        int mode;
        int rank;
        std::wstring key;
        std::wstring name;
    } cases[] = {
        {1, 0, L"n0", L"0 \u2013 9"},       {1, 3, L"n3", L"Q \u2013 Z"},  {1, 4, L"n4", L"Other"},
        {2, 1, L"d1", L"Today"},            {2, 20, L"d20", L"A long time ago"},
        {2, -3, L"d-3", L"In the future"},  {3, 0, L"t0", L"Folders"},     {3, 1, L"t:txt", L"TXT"},
        {3, 1, L"t:", L"-"},                {4, 1, L"s1", L"Empty"},       {4, 9, L"s9", L"Gigantic (> 4 GB)"},
        {5, 1, L"g1", L"Blue"},             {5, 2, L"g2", L"No tag"},      {5, -1, L"g-1", L"No tag"},
        {6, 0, L"l:c:\\work\\reports", L"Reports"}, {0, 0, L"-0", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorl::GroupDisplayName(c.mode, c.rank, c.key, first, tags), c.name) << c.mode << " " << c.rank;
    }
}

// Applying mode 4 sets the pane's own grouping as well as the default. Each refusal that follows
// returns false and leaves that default at 4: location groups in a folder, then a search path,
// then the empty path.
TEST_F(PopupPanelsTest, GroupingAllFoldersBecomesTheDefault) {
    pane_->path = L"C:\\Data";
    EXPECT_TRUE(quorl::ApplyGroupingToAllFolders(state_, 4, false));
    EXPECT_EQ(pane_->group_mode, 4);
    EXPECT_TRUE(state_.settings.folder_group_modes.has_default);
    EXPECT_EQ(state_.settings.folder_group_modes.default_mode, 4);
    EXPECT_TRUE(state_.settings.folder_group_modes.modes.empty()) << "the folders' own choices are forgotten";

    EXPECT_FALSE(quorl::ApplyGroupingToAllFolders(state_, 6, false)) << "a folder has no location groups";
    pane_->path = L"quorl:search:x";
    EXPECT_FALSE(quorl::ApplyGroupingToAllFolders(state_, 1, false));
    pane_->path = L"";
    EXPECT_FALSE(quorl::ApplyGroupingToAllFolders(state_, 1, false));
    EXPECT_EQ(state_.settings.folder_group_modes.default_mode, 4);
}

// The sort panel open on Size, drawn without animation: the card under the Sort by button, its
// preview listing the samples in Size order with their colour squares.
TEST_F(PopupPanelsTest, PictureOfTheSortPanelOpenOnSize) {
    // Declared before the render window, so the window is destroyed while the COM apartment still
    // exists.
    quorl::test::ComApartment com;
    quorl::test::RenderWindow window(kWidth, kHeight);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    pane_->sort_column = 3;
    quorl::ShowSortPanel(state_);
    ui::PopupList& list = List();
    ASSERT_TRUE(list.open);
    EXPECT_EQ(list.fade, 1.0f) << "no fade without animations";

    const ui::Theme theme = ui::BuildTheme(false, D2D1_COLOR_F{0.0f, 0.37f, 0.72f, 1.0f});
    // Draws over white with or without the list, so the blank frame serves as the reference and a
    // differing pixel counts as ink.
    const auto draw = [&](bool with_list) {
        EXPECT_HRESULT_SUCCEEDED(window.Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(D2D1_COLOR_F{1, 1, 1, 1});
            if (with_list) {
                list.Draw(dc, window.Compositor().dwriteFactory.Get(), window.Compositor().bodyFormat.Get(), theme);
            }
        }));
        return window.ReadBack();
    };
    const quorl::test::Pixels blank = draw(false);
    list.Tick(list.fadeStart + 16);
    const quorl::test::Pixels frame = draw(true);

    const D2D1_RECT_F sort = ToolbarRect(ui::ToolbarLayout::kSort);
    const D2D1_RECT_F card = list.rect;
    EXPECT_GE(card.top, sort.bottom);
    // Ink inside the card, none above it where the toolbar would be.
    int inside = 0;
    // Covers the full width above the button's lower edge, so a card that opened too high would be
    // noticed even beside the button.
    int above = 0;
    // Every second pixel in both directions is enough, so the counts are about a quarter of the
    // real inked area.
    for (int y = 0; y < kHeight; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            if (frame.At(x, y) == blank.At(x, y)) continue;
            if (x >= card.left && x < card.right && y >= card.top && y < card.bottom) ++inside;
            if (y < sort.bottom) ++above;
        }
    }
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(above, 0);

    // The preview's colour squares, one per sample row that fits the card, in Size order (folders
    // first): the two folders' amber, then the files' type colours.
    const float w = card.right - card.left;
    // These offsets repeat the list's own drawing measures: the preview starts 0.56 of the card's
    // width in. If that layout changes, they have to change with it, or the samples miss the
    // squares.
    const float area_left = card.left + 0.56f * w + 22.0f;
    const float area_top = card.top + 22.0f;
    const float area_bottom = card.bottom - 44.0f - 98.0f;
    // Index 0 is ascending with folders on top, the order drawn for this pane.
    const auto& samples = list.rows[static_cast<size_t>(list.SelectedIndex())].samples[0];
    ASSERT_EQ(samples.size(), 7u);
    int checked = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const float y = area_top + 12.0f + 22.0f * static_cast<float>(i);
        // A row counts if its 20 units end at least 6 above the area's bottom. The fifth row
        // starts 12 + 4 * 22 = 100 below the area's top, so it needs an area 126 high, which means
        // a card of 290.
        if (y + 20.0f > area_bottom - 6.0f) break;
        EXPECT_EQ(quorl::test::Rgb(frame.At(static_cast<int>(area_left + 14.0f + 5.5f), static_cast<int>(y + 10.5f))),
                  samples[i].colour)
            << samples[i].name;
        ++checked;
    }
    // Keeps the loop from passing without having checked much: two folders and at least three
    // files must have been compared.
    EXPECT_GE(checked, 5);
}

// The button is stricter than ShowGroupPanel, which does open for a content search. Here the
// location and the view mode must both allow grouping, so the same folder opens the panel in
// details and content view but not in icons or list view.
TEST_F(PopupPanelsTest, GroupButtonOpensThePanelOnlyWhereGroupingIsOffered) {
    SetRows({PopupPanelsFile(L"a.txt", 10), PopupPanelsFolder(L"sub")});
    const struct {
        const char* name;
        std::wstring path;
        ui::ViewMode mode;
        bool content_results;
        bool opens;
    } cases[] = {
        {"a folder in details", L"C:\\Data", ui::ViewMode::kDetails, false, true},
        {"a folder in the content view", L"C:\\Data", ui::ViewMode::kContent, false, true},
        {"a folder in icons", L"C:\\Data", ui::ViewMode::kMediumIcons, false, false},
        {"a folder in the list view", L"C:\\Data", ui::ViewMode::kList, false, false},
        {"content results", L"quorl:search:report", ui::ViewMode::kDetails, true, false},
        {"the recent items", L"quorl:recent", ui::ViewMode::kDetails, false, true},
        {"the starred items", L"quorl:starred", ui::ViewMode::kDetails, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane_->path = c.path;
        // Kept equal to the path, so the rows set above still count as this location's listing.
        pane_->listing_path = c.path;
        pane_->view_mode = c.mode;
        pane_->content_results = c.content_results ? std::make_shared<quorl::index::ContentResultStore>() : nullptr;
        List().Close();
        quorl::OpenGroupPanelFromButton(state_);
        EXPECT_EQ(List().open, c.opens);
        // Where the button does open the list, it must be the group panel and not the sort panel.
        EXPECT_FALSE(List().open && List().sortMode);
    }
    List().Close();
    state_.activePane = nullptr;
    quorl::OpenGroupPanelFromButton(state_);
    EXPECT_FALSE(List().open);
}

}  // namespace
