// The details view's base column layout, with the natural widths that stand in for measured texts:
// which columns stay as the pane narrows, saved widths, shrinking, and the Name and Path split of
// views that list many folders.

#include "ui/main_renderer.h"
#include "ui/pane_view.h"
#include "ui/renderer/details_columns.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

using Kind = DetailsColumnKind;

// A saved width of 0 means that none was saved, so the natural width applies. Ordinary views have
// five slots and views of many folders four, in a different order; DetailsWidthSlotTest below
// lists both.
constexpr std::array<float, 5> kNoSaved{};
constexpr std::array<float, 4> kNoMultiSaved{};

// A rectangle whose columns have `e` pixels between their edges at scale 1: the rows' gutter of 8
// and margin of 22, then 4 and 12 more.
D2D1_RECT_F RectWithRoom(float e) { return D2D1_RECT_F{0, 0, e + 46.0f, 400}; }

// The two lists run in parallel, from the leftmost column to the rightmost.
struct Expected {
    std::vector<Kind> kinds;
    std::vector<float> widths;
};

// The count is asserted before the loop so that the indexes stay within the columns in use. A
// failed ASSERT leaves only this helper, so the calling test goes on with its next case.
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
    // The gutters and margins take 46 pixels, so these widths leave a room of -16, 0 and -46. The
    // layout must clamp it to zero instead of giving Name a negative width.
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
    // The room runs from 228 + 12 = 240 to 1276 - 34 = 1242, which is 1002 pixels. Date, type and
    // size take 130 + 128 + 90 = 348 of them, and Name gets the remaining 654.
    const DetailsColumns columns =
        renderer_.ComputeDetailsColumns(D2D1_RECT_F{228, 212, 1276, 768}, kNoSaved, false, kNoMultiSaved);
    EXPECT_FLOAT_EQ(columns.left, 240.0f);
    EXPECT_FLOAT_EQ(columns.right, 1242.0f);
    EXPECT_FALSE(columns.pathHidden);
    ExpectColumns(columns, {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {654, 130, 128, 90}}, "default");
}

TEST_F(RendererGeometryTest, ColumnsLeaveInTheirOrderAsThePaneNarrowsAndSizeStays) {
    // 0x7C sets bits 2 to 6, one for each of the five columns that can be switched on beside Name.
    renderer_.detailsColumns = 0x7C;
    // What is left for Name decides whether a column stays. At 700 all five would leave it 92, so
    // date accessed goes and Name has 222; at 500 date, type and size would leave 152, so type
    // goes and Name has 280. At 100 nothing more may leave: Name holds 80 and Size shrinks to 20.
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
    for (const auto& c : cases) {
        ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(c.room), kNoSaved, false, kNoMultiSaved), c.expected,
                      c.name);
    }
    // 0x83 sets bits 0, 1 and 7 only, none of which belongs to a switchable column, so Name takes
    // the whole room.
    renderer_.detailsColumns = 0x83;
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(500), kNoSaved, false, kNoMultiSaved),
                  {{Kind::kName}, {500}}, "bits outside the switchable columns show nothing");
}

TEST_F(RendererGeometryTest, SavedWidthsReplaceNaturalOnesAndShrinkInProportion) {
    // The first slot is the date's and the second the type's: 1002 - 200 - 128 - 90 leaves 584 for
    // Name.
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(1002), {200, 1.0f, 0, 0, 0}, false, kNoMultiSaved),
                  {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {584, 200, 128, 90}},
                  "a saved date width; a width of 1 is automatic");
    // The fourth slot belongs to date created, which is off by default, so its bit must be set
    // before the saved 150 can show.
    renderer_.detailsColumns = 0x7C;
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(1002), {0, 0, 0, 150, 0}, false, kNoMultiSaved),
                  {{Kind::kName, Kind::kDate, Kind::kCreated, Kind::kAccessed, Kind::kType, Kind::kSize},
                   {374, 130, 150, 130, 128, 90}},
                  "a saved date-created width");
    // 28 is 0x1C, which leaves out the bits of date created and date accessed.
    renderer_.detailsColumns = 28;
    // 618 wanted where 520 are available: each column keeps 48 and gives from the rest in proportion.
    const float f = (520.0f - 3 * 48.0f) / (352.0f + 80.0f + 42.0f);
    // Name holds 80 of the 600, which leaves 520. The factor is 376 / 474, about 0.793, so the
    // three columns come to about 327.2, 111.5 and 81.3. All three stay although the saved 400 is
    // too wide: their natural widths would leave Name 252.
    ExpectColumns(renderer_.ComputeDetailsColumns(RectWithRoom(600), {400, 0, 0, 0, 0}, false, kNoMultiSaved),
                  {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize},
                   {80, 352 * f + 48, 80 * f + 48, 42 * f + 48}},
                  "too wide for the pane");
}

TEST_F(RendererGeometryTest, WidthsFollowTheScale) {
    // Edges and natural widths grow alike: 12 becomes 18, 34 becomes 51, and the 348 of the three
    // columns becomes 522. Name gets 1449 - 18 - 522 = 909.
    renderer_.SetDpiScale(1.5f);
    const DetailsColumns columns =
        renderer_.ComputeDetailsColumns(D2D1_RECT_F{0, 0, 1500, 400}, kNoSaved, false, kNoMultiSaved);
    EXPECT_FLOAT_EQ(columns.left, 18.0f);
    EXPECT_FLOAT_EQ(columns.right, 1449.0f);
    ExpectColumns(columns, {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {909, 195, 192, 135}}, "150 %");
}

TEST_F(RendererGeometryTest, ViewsOfManyFoldersSplitTheRestBetweenNameAndPath) {
    renderer_.detailsColumns = 0x7C;  // Date created and accessed never show there.
    // What Name and Path share once date, type and size have their 348: 654 pixels.
    const float rest = 1002 - 348;
    // A saved Name width is cut back so that Path keeps 110, hence 654 - 110 = 544 for the saved
    // 900. Without one Name takes 42 %, but not less than 180: at a room of 708 the rest is 360,
    // whose 42 % would be only 151.2. One pixel less leaves 359, too little for 180 each, so Path
    // is hidden and Name takes it all.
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
    for (const auto& c : cases) {
        const DetailsColumns columns = renderer_.ComputeDetailsColumns(RectWithRoom(c.room), kNoSaved, true, c.saved);
        ExpectColumns(columns, c.expected, c.name);
        EXPECT_EQ(columns.pathHidden, c.path_hidden) << c.name;
    }
}

TEST_F(RendererGeometryTest, ThePaneLayoutReadsThePanesSavedWidthsAndKind) {
    PaneView view;
    // Despite their names these arrays hold widths in pixels: 200 is the date's width in the
    // ordinary view, and 100 is Name's in the other.
    view.column_layout.fractions = {200, 0, 0, 0, 0};
    view.column_layout.search_fractions = {100, 0, 0, 0};
    const D2D1_RECT_F rect = RectWithRoom(1002);
    ExpectColumns(renderer_.LayoutDetailsColumns(rect, view),
                  {{Kind::kName, Kind::kDate, Kind::kType, Kind::kSize}, {584, 200, 128, 90}}, "ordinary");
    // The flag switches both the set of columns and the array that is read, so the date falls back
    // to 130 here instead of keeping the ordinary view's 200.
    view.is_search_like = true;
    ExpectColumns(renderer_.LayoutDetailsColumns(rect, view),
                  {{Kind::kName, Kind::kPath, Kind::kDate, Kind::kType, Kind::kSize}, {100, 554, 130, 128, 90}},
                  "many folders");
}

TEST(DetailsWidthSlotTest, SlotsOfEachKindOfView) {
    // A slot is the index into the saved widths of that kind of view, and -1 means the column has
    // none. Name has a slot only beside Path, since in an ordinary view it takes whatever is left.
    const struct {
        Kind kind;
        int32_t ordinary;
        int32_t multi;
    } rows[] = {
        {Kind::kName, -1, 0},    {Kind::kPath, -1, -1},    {Kind::kDate, 0, 1},     {Kind::kType, 1, 2},
        {Kind::kSize, 2, 3},     {Kind::kCreated, 3, -1},  {Kind::kAccessed, 4, -1},
        {static_cast<Kind>(7), -1, -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DetailsWidthSlot(row.kind, false), row.ordinary) << static_cast<int>(row.kind);
        EXPECT_EQ(DetailsWidthSlot(row.kind, true), row.multi) << static_cast<int>(row.kind);
    }
}

}  // namespace
}  // namespace quorl::ui
