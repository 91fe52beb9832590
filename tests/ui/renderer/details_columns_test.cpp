// The details view's base column layout, with the natural widths that stand in for measured texts:
// which columns stay as the pane narrows, saved widths, shrinking, and the Name and Path split of
// views that list many folders.

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/details_columns.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/renderer/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

using Kind = DetailsColumnKind;

// Checks the arithmetic of the details columns in both directions. ComputeDetailsColumns turns a
// pane rectangle and saved widths into the columns' kinds, widths and edges, and
// DragDetailsDivider turns such a layout and a pointer position back into saved widths. The resize
// and reset queries lay the pane out themselves before they change a width. Two arrays of saved
// widths are in play, one for ordinary views and one for views of many folders, and
// DetailsWidthSlot tells which slot a column has in each. Saved widths are in DIP, layouts in
// pixels.
constexpr std::array<float, 5> kNoSaved{};
// Slots here are Name, date, Type and Size; the array of five holds date, Type, Size, Date created
// and Date accessed. A value of 1 or less means automatic, so all zeros ask for natural widths.
constexpr std::array<float, 4> kNoMultiSaved{};

// A rectangle whose columns have `e` pixels between their edges at scale 1: the rows' gutter of 8
// and margin of 22, then 4 and 12 more.
D2D1_RECT_F RectWithRoom(float e) { return D2D1_RECT_F{0, 0, e + 46.0f, 400}; }

// kinds and widths run in parallel, in the order of the columns from left to right, Name first.
struct Expected {
    std::vector<Kind> kinds;
    std::vector<float> widths;
};

// Besides kinds and widths, checks that the columns fill the room from left to right without a
// gap. The ASSERT guards the loop's indexing, but it leaves just this helper, so the calling test
// goes on with its next case.
void ExpectColumns(const DetailsColumns& columns, const Expected& expected, const char* what) {
    ASSERT_EQ(columns.count, static_cast<int32_t>(expected.kinds.size())) << what;
    float sum = 0.0f;
    for (size_t i = 0; i < expected.kinds.size(); ++i) {
        EXPECT_EQ(columns.kinds[i], expected.kinds[i]) << what << ", column " << i;
        EXPECT_NEAR(columns.widths[i], expected.widths[i], 0.01f) << what << ", column " << i;
        sum += columns.widths[i];
    }
    EXPECT_NEAR(columns.left + sum, columns.right, 0.01f) << what << ": the columns fill the room";
}

TEST_F(RendererGeometryTest, APaneWithoutRoomHasOnlyAnEmptyNameColumn) {
    // The edges take 46 pixels, so these widths leave a room of -16, 0 and -46. Name still exists
    // with width 0, and right must not fall below left.
    for (const float width : {30.0f, 46.0f, 0.0f}) {
        const DetailsColumns columns =
            renderer_.ComputeDetailsColumns(D2D1_RECT_F{0, 0, width, 400}, kNoSaved, false, kNoMultiSaved);
        EXPECT_EQ(columns.count, 1) << width;
        EXPECT_EQ(columns.kinds[0], Kind::kName) << width;
        EXPECT_FLOAT_EQ(columns.widths[0], 0.0f) << width;
        EXPECT_GE(columns.right, columns.left) << width;
    }
}

TEST_F(RendererGeometryTest, TheDefaultColumnsTakeTheirNaturalWidths) {
    // The pane starts at 228, so the columns start at 228 + 8 + 4 = 240 and end at 1276 - 22 - 12
    // = 1242. Of those 1002 pixels Name gets what date, Type and Size leave: 1002 - 348 = 654.
    const DetailsColumns columns =
        renderer_.ComputeDetailsColumns(D2D1_RECT_F{228, 212, 1276, 768}, kNoSaved, false, kNoMultiSaved);
    EXPECT_FLOAT_EQ(columns.left, 240.0f);
    EXPECT_FLOAT_EQ(columns.right, 1242.0f);
    EXPECT_FALSE(columns.pathHidden);
    ExpectColumns(columns, {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {654, 130, 128, 90}}, "default");
}

TEST_F(RendererGeometryTest, ColumnsLeaveInTheirOrderAsThePaneNarrowsAndSizeStays) {
    // 0x7C sets the bits of all five switchable columns, the usual three and the two further
    // dates.
    renderer_.detailsColumns = 0x7C;
    const struct {
        const char* name;
        float room;
        Expected expected;
    } cases[] = {
        {"all five fit", 1002,
         {{Kind::kName, Kind::kDate, Kind::kCreated, Kind::kAccessed, Kind::kType, Kind::kSize},
          {394, 130, 130, 130, 128, 90}}},
        {"date accessed goes first", 700,
         {{Kind::kName, Kind::kDate, Kind::kCreated, Kind::kType, Kind::kSize}, {222, 130, 130, 128, 90}}},
        {"then date created", 600, {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {252, 130, 128, 90}}},
        {"then type", 500, {{Kind::kName, Kind::kDate, Kind::kSize}, {280, 130, 90}}},
        {"then the date", 300, {{Kind::kName, Kind::kSize}, {210, 90}}},
        {"size stays and shrinks", 100, {{Kind::kName, Kind::kSize}, {80, 20}}},
    };
    // A column leaves when Name would get too little beside it. At 500, date, Type and Size would
    // leave Name 152, so Type goes and Name gets 280; at 700 the 222 left is enough. At 100 even
    // Size has to yield: Name keeps 80 and Size shrinks to 20.
    for (const auto& c : cases) {
        ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(c.room), kNoSaved, false, kNoMultiSaved), c.expected,
                      c.name);
    }
    // 0x83 has no bit in common with 0x7C, so Name stands alone and takes the whole room.
    renderer_.detailsColumns = 0x83;
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(500), kNoSaved, false, kNoMultiSaved),
                  {{Kind::kName}, {500}}, "bits outside the switchable columns show nothing");
}

TEST_F(RendererGeometryTest, SavedWidthsReplaceNaturalOnesAndShrinkInProportion) {
    // Name pays for a wider column: 1002 - 200 - 128 - 90 = 584. The 1.0 in Type's slot counts as
    // automatic and gives the natural 128.
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(1002), {200, 1.0f, 0, 0, 0}, false, kNoMultiSaved),
                  {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {584, 200, 128, 90}},
                  "a saved date width; a width of 1 is automatic");
    renderer_.detailsColumns = 0x7C;
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(1002), {0, 0, 0, 150, 0}, false, kNoMultiSaved),
                  {{Kind::kName, Kind::kDate, Kind::kCreated, Kind::kAccessed, Kind::kType, Kind::kSize},
                   {374, 130, 150, 130, 128, 90}},
                  "a saved date-created width");
    renderer_.detailsColumns = 28;
    // 618 wanted where 520 are available: each column keeps 48 and gives from the rest in proportion.
    const float f = (520.0f - 3 * 48.0f) / (352.0f + 80.0f + 42.0f);
    // Name keeps 80 of the 600. The wanted 400, 128 and 90 exceed their 48 by 352, 80 and 42, and
    // f is 376 / 474, about 0.793, which gives roughly 327, 111 and 81. An oversized saved width
    // squeezes its neighbours here instead of driving Type out.
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(600), {400, 0, 0, 0, 0}, false, kNoMultiSaved),
                  {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize},
                   {80, 352 * f + 48, 80 * f + 48, 42 * f + 48}},
                  "too wide for the pane");
}

TEST_F(RendererGeometryTest, WidthsFollowTheScale) {
    // Edges and natural widths all grow by 1.5: the left edge is 12 * 1.5 = 18, the right one 1500
    // - 34 * 1.5 = 1449, and Name gets 1431 - 522 = 909.
    renderer_.SetDpiScale(1.5f);
    const DetailsColumns columns =
        renderer_.ComputeDetailsColumns(D2D1_RECT_F{0, 0, 1500, 400}, kNoSaved, false, kNoMultiSaved);
    EXPECT_FLOAT_EQ(columns.left, 18.0f);
    EXPECT_FLOAT_EQ(columns.right, 1449.0f);
    ExpectColumns(columns, {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {909, 195, 192, 135}}, "150 %");
}

TEST_F(RendererGeometryTest, ViewsOfManyFoldersSplitTheRestBetweenNameAndPath) {
    renderer_.detailsColumns = 0x7C;  // Date created and accessed never show there.
    // What Name and Path share: the room less the natural date, Type and Size, 130 + 128 + 90 =
    // 348.
    const float rest = 1002 - 348;
    const struct {
        const char* name;
        float room;
        std::array<float, 4> saved;
        Expected expected;
        bool path_hidden;
    } cases[] = {
        {"42 % for the name", 1002, {},
         {{Kind::kName, Kind::kPath, Kind::kDate, Kind::kType, Kind::kSize},
          {0.42f * rest, 0.58f * rest, 130, 128, 90}},
         false},
        {"a saved name width", 1002, {100, 0, 0, 0},
         {{Kind::kName, Kind::kPath, Kind::kDate, Kind::kType, Kind::kSize}, {100, rest - 100, 130, 128, 90}},
         false},
        {"a saved name width leaves the path 110", 1002, {900, 0, 0, 0},
         {{Kind::kName, Kind::kPath, Kind::kDate, Kind::kType, Kind::kSize}, {rest - 110, 110, 130, 128, 90}},
         false},
        {"a saved date width", 1002, {1.0f, 150, 0, 0},
         {{Kind::kName, Kind::kPath, Kind::kDate, Kind::kType, Kind::kSize},
          {0.42f * (rest - 20), 0.58f * (rest - 20), 150, 128, 90}},
         false},
        {"just room for the path: the name gets at least half", 708, {},
         {{Kind::kName, Kind::kPath, Kind::kDate, Kind::kType, Kind::kSize}, {180, 180, 130, 128, 90}}, false},
        {"no room for the path", 707, {},
         {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {359, 130, 128, 90}}, true},
    };
    // At 708 the rest is 360, and 42 % of it would give Name 151, so half, 180, is used instead.
    // One pixel less and Path is dropped, Name takes all 359, and pathHidden reports it. A saved
    // Name width is limited so that Path keeps 110, as 900 becoming 544 shows.
    for (const auto& c : cases) {
        const DetailsColumns columns = renderer_.ComputeDetailsColumns(RectWithRoom(c.room), kNoSaved, true, c.saved);
        ExpectColumns(columns, c.expected, c.name);
        EXPECT_EQ(columns.pathHidden, c.path_hidden) << c.name;
    }
}

TEST_F(RendererGeometryTest, ThePaneLayoutReadsThePanesSavedWidthsAndKind) {
    PaneView view;
    // The two arrays hold different widths, so a mix-up would show: reading the ordinary one gives
    // a date of 200, reading the other a Name of 100 and the natural date of 130.
    view.column_layout.fractions = {200, 0, 0, 0, 0};
    view.column_layout.search_fractions = {100, 0, 0, 0};
    const D2D1_RECT_F rect = RectWithRoom(1002);
    ExpectColumns(renderer_.LayoutDetailsColumns(rect, view),
                  {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {584, 200, 128, 90}}, "ordinary");
    view.is_search_like = true;
    ExpectColumns(renderer_.LayoutDetailsColumns(rect, view),
                  {{Kind::kName, Kind::kPath, Kind::kDate, Kind::kType, Kind::kSize}, {100, 554, 130, 128, 90}},
                  "many folders");
}

TEST_F(RendererGeometryTest, WithoutACompositorTheNaturalWidthsAreTheConstants) {
    // In slot order: date, Type, Size, Date created, Date accessed. They stay in DIP, so a new
    // scale changes the recorded detailsNaturalScale but not the numbers.
    const std::array<float, 5> expected = {130, 128, 90, 130, 130};
    EXPECT_EQ(renderer_.DetailsNaturalWidths(), expected);
    renderer_.SetDpiScale(2.0f);
    EXPECT_EQ(renderer_.DetailsNaturalWidths(), expected) << "in DIP at any scale";
    EXPECT_FLOAT_EQ(renderer_.detailsNaturalScale, 2.0f);
}

// The default columns of RectWithRoom(1002) at scale 1: Name [12, 666), date [666, 796), Type
// [796, 924), Size [924, 1014).
TEST_F(RendererGeometryTest, DraggingADividerStoresTheWidthsBesideIt) {
    const DetailsColumns columns = renderer_.ComputeDetailsColumns(RectWithRoom(1002), kNoSaved, false, kNoMultiSaved);
    ASSERT_FLOAT_EQ(columns.left, 12.0f);
    // The outer edges of the two columns beside the divider stay put. Divider 0 at 700 leaves the
    // date 796 - 700 = 96; at 0 it stops at 12 + 80 = 92, so the date gets 704. Divider 1 at 800
    // gives 800 - 666 = 134 and 924 - 800 = 124. Name has no slot in this array, so its width is
    // not stored.
    const struct {
        const char* name;
        std::array<float, 5> saved;
        int32_t divider;
        float x;
        std::array<float, 5> expected;
    } cases[] = {
        {"Name and date: only the date keeps a width", {}, 0, 700, {96, 0, 0, 0, 0}},
        {"the Name column keeps at least 80", {}, 0, 0, {704, 0, 0, 0, 0}},
        {"the date keeps at least 48", {}, 0, 900, {48, 0, 0, 0, 0}},
        {"two fixed columns share their room", {}, 1, 800, {134, 124, 0, 0, 0}},
        {"each keeps at least 48", {}, 1, 700, {48, 210, 0, 0, 0}},
        {"Type and Size", {}, 2, 1000, {0, 170, 48, 0, 0}},
        {"automatic widths read as 0, saved ones stay", {1.0f, 0.5f, 200, 1.01f, 0}, 0, 700, {96, 0, 200, 1.01f, 0}},
        {"the last column has no divider after it", {1.0f, 0, 0, 0, 0}, 3, 700, {1.0f, 0, 0, 0, 0}},
        {"nor does a negative index", {0.5f, 0, 0, 0, 0}, -1, 700, {0.5f, 0, 0, 0, 0}},
    };
    // A valid drag also rewrites untouched automatic slots, 1.0 and 0.5, as 0. A divider index out
    // of range returns the array as it came, the 1.0 or 0.5 included.
    for (const auto& c : cases) {
        const std::array<float, 5> result = DragDetailsDivider(columns, c.saved, false, c.divider, c.x, 1.0f);
        for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(result[i], c.expected[i], 0.01f) << c.name << ", slot " << i;
    }
    EXPECT_EQ(DragDetailsDivider(columns, {0.5f, 0, 0, 0, 0}, false, 1, 800, 0.0f), (std::array<float, 5>{0.5f}))
        << "no scale, no change";

    // Twice the pixels at scale 2 are the same DIP.
    renderer_.SetDpiScale(2.0f);
    // Pixel 1600 at scale 2 is 800 DIP, so the stored widths match the second fixed pair above,
    // 134 and 124.
    const DetailsColumns doubled =
        renderer_.ComputeDetailsColumns(D2D1_RECT_F{0, 0, 2 * (1002 + 46.0f), 400}, kNoSaved, false, kNoMultiSaved);
    const std::array<float, 5> result = DragDetailsDivider(doubled, kNoSaved, false, 1, 1600, 2.0f);
    EXPECT_NEAR(result[0], 134, 0.01f);
    EXPECT_NEAR(result[1], 124, 0.01f);
}

TEST_F(RendererGeometryTest, ADragNeverStoresLessThanTheAutomaticThreshold) {
    // Two columns of half a pixel each: whatever the drag, both are stored just above 1 DIP.
    DetailsColumns columns;
    columns.left = 0;
    columns.count = 3;
    // count is 3, so the first three kinds describe columns and the repeated Size entries just
    // fill the array.
    columns.kinds = {Kind::kName, Kind::kDate, Kind::kType, Kind::kSize, Kind::kSize, Kind::kSize, Kind::kSize};
    columns.widths = {100, 0.5f, 0.5f};
    columns.right = 101;
    for (const float x : {0.0f, 100.5f, 500.0f}) {
        const std::array<float, 5> result = DragDetailsDivider(columns, kNoSaved, false, 1, x, 1.0f);
        // The pair has 1 pixel in all, far below 48 for each. Storing 0.5 would read back as
        // automatic and undo the drag, so 1.01 is the least that is stored.
        EXPECT_FLOAT_EQ(result[0], 1.01f) << x;
        EXPECT_FLOAT_EQ(result[1], 1.01f) << x;
    }
}

TEST_F(RendererGeometryTest, DividersOfViewsOfManyFolders) {
    renderer_.detailsColumns = 0x7C;
    // Name 0.42 and Path 0.58 of 654, then date 130, Type 128 and Size 90.
    const DetailsColumns columns = renderer_.ComputeDetailsColumns(RectWithRoom(1002), kNoSaved, true, kNoMultiSaved);
    ASSERT_EQ(columns.count, 5);
    // Name ends at 12 + 274.68, about 286.7. It depends on the 42 % share, so the expected date
    // width at Path's limit is written with it instead of a rounded number.
    const float name = 0.42f * 654;
    // Path has no slot and its width follows from the others. Divider 0 at 300 stores a Name of
    // 300 - 12 = 288, and at 600 it stops at 654 - 110 = 544. Divider 1 at 300 would squeeze Path
    // to 13, so it stops where Path has 110 and the date gets the rest up to 796.
    const struct {
        const char* name;
        int32_t divider;
        float x;
        std::array<float, 4> expected;
    } cases[] = {
        {"Name and Path: the Name width is kept", 0, 300, {288, 0, 0, 0}},
        {"the Path keeps at least 110", 0, 600, {544, 0, 0, 0}},
        {"the Name keeps at least 80", 0, 20, {80, 0, 0, 0}},
        {"Path and date: the date's width", 1, 700, {0, 96, 0, 0}},
        {"the Path keeps at least 110", 1, 300, {0, 796 - (12 + name + 110), 0, 0}},
        {"date and Type", 2, 800, {0, 134, 124, 0}},
    };
    for (const auto& c : cases) {
        const std::array<float, 4> result = DragDetailsDivider(columns, kNoMultiSaved, true, c.divider, c.x, 1.0f);
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(result[i], c.expected[i], 0.01f) << c.name << ", slot " << i;
    }
    // The ordinary array has no slot for a Name width; the multi-folder array none for Date accessed.
    EXPECT_EQ(DragDetailsDivider(columns, kNoSaved, false, 0, 300, 1.0f), kNoSaved);
    const DetailsColumns dates = renderer_.ComputeDetailsColumns(RectWithRoom(1002), kNoSaved, false, kNoMultiSaved);
    ASSERT_EQ(dates.kinds[3], Kind::kAccessed);
    ASSERT_EQ(dates.kinds[4], Kind::kType);
    // The false flag looks slots up as for an ordinary view although the array has four. Type runs
    // from 804 to 924 and stores 120 in slot 1; Date accessed's slot 4 lies past the end and must
    // be skipped, not written.
    const std::array<float, 4> four = DragDetailsDivider(dates, kNoMultiSaved, false, 3, 804, 1.0f);
    EXPECT_EQ(four, (std::array<float, 4>{0, 120, 0, 0})) << "Type's slot 1 stored, Date accessed's slot 4 ignored";
}

TEST_F(RendererGeometryTest, TheResizeQueriesLayOutThePaneAndDragItsDivider) {
    // Same numbers as dragging divider 1 in the layout computed above: the query lays the pane out
    // with the saved widths and then applies the drag.
    EXPECT_EQ(renderer_.ResizeDetailsColumn(RectWithRoom(1002), kNoSaved, 1, 800),
              (std::array<float, 5>{134, 124, 0, 0, 0}));
    const std::array<float, 5> saved{200, 0, 0, 0, 0};
    // With the date saved at 200 the Name column is 584 wide: Name [12, 596), date [596, 796).
    EXPECT_EQ(renderer_.ResizeDetailsColumn(RectWithRoom(1002), saved, 0, 646), (std::array<float, 5>{150, 0, 0, 0, 0}));
    const std::array<float, 4> multi = renderer_.ResizeMultiFolderDetailsColumn(RectWithRoom(1002), kNoMultiSaved, 0, 300);
    EXPECT_NEAR(multi[0], 288, 0.01f);
    // Five columns have dividers 0 to 3, so index 4 lies after the last column and the widths come
    // back unchanged.
    EXPECT_EQ(renderer_.ResizeMultiFolderDetailsColumn(RectWithRoom(1002), kNoMultiSaved, 4, 300), kNoMultiSaved);
}

TEST_F(RendererGeometryTest, ResettingADividerClearsTheSlotsOfItsTwoColumns) {
    const struct {
        const char* name;
        int32_t divider;
        std::array<float, 5> expected;
    } ordinary[] = {
        {"Name and date: the date only", 0, {0, 150, 100, 0, 0}},
        {"date and Type", 1, {0, 0, 100, 0, 0}},
        {"Type and Size", 2, {200, 0, 0, 0, 0}},
        {"after the last column", 3, {200, 150, 100, 0, 0}},
        {"before the first", -1, {200, 150, 100, 0, 0}},
    };
    // The arrays are made anew for each case because the reset changes them in place. The flag
    // decides which one it touches, and the divider index is resolved against the columns visible
    // at this pane width.
    for (const auto& c : ordinary) {
        std::array<float, 5> saved{200, 150, 100, 0, 0};
        std::array<float, 4> multi{300, 150, 120, 100};
        renderer_.ResetDetailsColumnPair(RectWithRoom(1002), saved, multi, false, c.divider);
        EXPECT_EQ(saved, c.expected) << c.name;
        EXPECT_EQ(multi, (std::array<float, 4>{300, 150, 120, 100})) << c.name << ": the other array stays";
    }
    std::array<float, 5> saved{200, 150, 100, 0, 0};
    std::array<float, 4> multi{300, 150, 120, 100};
    renderer_.ResetDetailsColumnPair(RectWithRoom(1002), saved, multi, true, 0);
    EXPECT_EQ(multi, (std::array<float, 4>{0, 150, 120, 100})) << "Name beside Path";
    // Continues from the reset before it, so Name's slot is already 0. Path has no slot, so only
    // the date's slot 1 is cleared now.
    renderer_.ResetDetailsColumnPair(RectWithRoom(1002), saved, multi, true, 1);
    EXPECT_EQ(multi, (std::array<float, 4>{0, 0, 120, 100})) << "Path and the date";
    EXPECT_EQ(saved, (std::array<float, 5>{200, 150, 100, 0, 0}));
}

// The total of the incoming widths is kept, with at least 80 reserved for Name at scale 1. Widths
// adding up to 400 leave 320 for the fixed columns: date 150 and Size 100 fit, and Type gets the
// 70 left over. With a total of 300 even date and Size exceed the 220 available, so all three are
// scaled by 220 / 390.
TEST(ApplyDetailsAutoFitTest, TheThreeColumnsGiveWayTypeFirstAndNameTakesTheRest) {
    const struct {
        const char* name;
        int32_t count;
        std::array<float, 7> widths;
        float date, type, size;
        std::array<float, 7> expected;
    } cases[] = {
        {"room for all three", 4, {600, 130, 128, 90}, 150, 140, 100, {558, 150, 140, 100}},
        {"Type gives way first", 4, {52, 130, 128, 90}, 150, 140, 100, {80, 150, 70, 100}},
        {"all three shrink in proportion", 4, {0, 130, 80, 90}, 150, 140, 100,
         {80, 150 * 220.0f / 390, 140 * 220.0f / 390, 100 * 220.0f / 390}},
        {"Name and Path keep their proportion", 5, {300, 200, 130, 128, 90}, 150, 140, 100,
         {274.8f, 183.2f, 150, 140, 100}},
        {"Path keeps 110", 5, {480, 20, 130, 128, 90}, 150, 140, 100, {348, 110, 150, 140, 100}},
        {"a narrow rest splits 42 : 58", 5, {60, 60, 100, 100, 80}, 150, 140, 100,
         {180 * 0.42105263f, 180 * (1 - 0.42105263f), 150 * 220.0f / 390, 140 * 220.0f / 390, 100 * 220.0f / 390}},
        {"nothing to fit to", 4, {50, 0, 0, 0}, 0, 0, 0, {50, 0, 0, 0}},
        {"too few columns", 3, {300, 130, 90}, 150, 140, 100, {300, 130, 90}},
    };
    // With five columns, Name and Path share what remains in their old ratio: 458 at 300 : 200
    // gives 274.8 and 183.2. If that leaves Path under 110, it gets 110 and Name the rest, 348.
    // When 180 remain, less than 80 + 110, they are split 80 : 110, which is the factor 0.42105.
    for (const auto& c : cases) {
        std::array<float, 7> widths = c.widths;
        ApplyDetailsAutoFit(widths, c.count, c.date, c.type, c.size, 1.0f);
        for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(widths[i], c.expected[i], 0.01f) << c.name << ", column " << i;
    }
    // The reserves follow the scale.
    std::array<float, 7> widths{104, 260, 256, 180};
    // The widths add up to 800 pixels, and at scale 2 Name's reserve is 160, which leaves 640 for
    // the three others.
    ApplyDetailsAutoFit(widths, 4, 300, 280, 200, 2.0f);
    EXPECT_NEAR(widths[0], 160, 0.01f);
    EXPECT_NEAR(widths[2], 140, 0.01f) << "Type gives way to 640 - 300 - 200";
}

TEST(DetailsWidthSlotTest, SlotsOfEachKindOfView) {
    const struct {
        Kind kind;
        int32_t ordinary;
        int32_t multi;
    } rows[] = {
        {Kind::kName, -1, 0},    {Kind::kPath, -1, -1},    {Kind::kDate, 0, 1},     {Kind::kType, 1, 2},
        {Kind::kSize, 2, 3},     {Kind::kCreated, 3, -1},  {Kind::kAccessed, 4, -1},
        {static_cast<Kind>(7), -1, -1},
    };
    // -1 means no slot. Name has none in ordinary views and Path none in either, since each takes
    // what the other columns leave. The two extra dates have none in views of many folders, where
    // they do not appear, and a value outside the known kinds is also turned away.
    for (const auto& row : rows) {
        EXPECT_EQ(DetailsWidthSlot(row.kind, false), row.ordinary) << static_cast<int>(row.kind);
        EXPECT_EQ(DetailsWidthSlot(row.kind, true), row.multi) << static_cast<int>(row.kind);
    }
}

}  // namespace
}  // namespace quorl::ui
