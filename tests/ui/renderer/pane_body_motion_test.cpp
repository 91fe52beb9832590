// The pane body's motion drawn into a real window's compositor and read back: the slide and the
// arrival light after a small change of rows, the view-mode transition that the body runs in two
// passes, the previous view's layer that fades out over it, and what stops them all (the system's
// animations off, a skipped frame, a pane beyond the eighth). The frame clock is set by each test.
// Layers ignore their opacity under Wine, so a fading layer's content is asserted by where it is
// drawn, and its opacity by its function.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/pane_body.h"
#include "ui/renderer/view_transition_layers.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using fluent::paint_test::CountDiffering;
using fluent::paint_test::OverRgb;
using fluent::paint_test::ToRgb;

using quorl::test::kTestAccent;
constexpr int kPaneBodyMotionWidth = 640;
constexpr int kPaneBodyMotionHeight = 420;
constexpr int kPaneBodyMotionRow = 34;
// Where a details row's plates show and no text or icon lies: left in the row, near its bottom.
constexpr int kPlateX = 22;
constexpr int kPlateDy = kPaneBodyMotionRow - 4;

using quorl::test::AnimationsOn;
using quorl::test::AnimationsOff;

fs::DirEntry PaneBodyMotionFile(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = 2048;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

// A folder of `count` files "file 0.txt" .. in details view, after `front` new files "new k.txt"
// listed first.
PaneView PaneBodyMotionFolder(int count, int front = 0, ViewMode mode = ViewMode::kDetails) {
    std::vector<fs::DirEntry> entries;
    for (int k = 0; k < front; ++k) entries.push_back(PaneBodyMotionFile(L"new " + std::to_wstring(k) + L".txt"));
    for (int k = 0; k < count; ++k) entries.push_back(PaneBodyMotionFile(L"file " + std::to_wstring(k) + L".txt"));
    PaneView view;
    view.address = L"C:\\Quorl motion";
    view.is_real_folder = true;
    view.has_location = true;
    view.view_mode = mode;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
    return view;
}

class PaneBodyMotionTest : public chrome_test::ChromeCanvasTest<kPaneBodyMotionWidth, kPaneBodyMotionHeight> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        renderer_.animationsQuery = &AnimationsOn;
        renderer_.listZebraRows = false;
        theme_ = BuildTheme(false, kTestAccent);
    }

    // One frame of the body over the whole window at time `now`; the frame id moves on by `frames`.
    test::Pixels Body(const PaneView& view, uint64_t now, int slot = 0, uint64_t frames = 1) {
        return Paint(theme_, theme_.background, [&] {
            renderer_.frameId += frames;
            renderer_.frameTimeMs = now;
            renderer_.keepAnimatingBody = false;
            renderer_.DrawPaneBody(view, 0, 0, kPaneBodyMotionWidth, kPaneBodyMotionHeight, theme_, 0, -1, false, slot);
        });
    }

    // The previous view's layer alone, drawn for the record over a clean window.
    test::Pixels Outgoing(const PaneView& view, const ViewTransition& transition) {
        return Paint(theme_, theme_.background,
                     [&] { renderer_.DrawOutgoingViewLayer(view, transition, BodyRect(), theme_); });
    }

    // The view with the rows of these listing indices selected; the set outlives the frame.
    static PaneView Selecting(PaneView view, const std::unordered_set<int32_t>& rows) {
        view.selected_set = &rows;
        view.selected_count = static_cast<int32_t>(rows.size());
        return view;
    }

    static D2D1_RECT_F BodyRect() { return D2D1_RECT_F{0, 0, kPaneBodyMotionWidth, kPaneBodyMotionHeight}; }
    uint32_t Background() const { return ToRgb(theme_.background); }
    uint32_t Lit(float strength) const {
        D2D1_COLOR_F glow = kTestAccent;
        glow.a = 0.2f * strength;
        return OverRgb(glow, theme_.background);
    }
    uint32_t Selected() const { return OverRgb(theme_.selectionFillInactive, theme_.background); }
    // The pixel at the plate of details row `row`.
    static uint32_t Plate(const test::Pixels& p, int row) { return test::Rgb(p.At(kPlateX, row * kPaneBodyMotionRow + kPlateDy)); }
    // Pixels of text in the name part of details row `row`, right of its icon.
    int NameInk(const test::Pixels& p, int row) const {
        return CountDiffering(p, Background(), 40, row * kPaneBodyMotionRow + 4, 220, row * kPaneBodyMotionRow + kPaneBodyMotionRow - 4, true, 40);
    }

    Theme theme_{};
};

// "file 5.txt" selected in ten rows; then "new 0.txt" comes first, and "file 5.txt" is listing
// entry 6, laid out in row 6.
const std::unordered_set<int32_t> kFifth = {5};
const std::unordered_set<int32_t> kFifthAfterOne = {6};

TEST_F(PaneBodyMotionTest, AGainedRowIsLitAndTheRowsBelowSlideDownToTheirPlaces) {
    Body(Selecting(PaneBodyMotionFolder(10), kFifth), 1000);
    const PaneView after = Selecting(PaneBodyMotionFolder(10, 1), kFifthAfterOne);
    test::Pixels p = Body(after, 1016);
    EXPECT_TRUE(test::NearRgb(Plate(p, 0), Lit(1.0f), 2)) << "the new row";
    EXPECT_TRUE(test::NearRgb(Plate(p, 5), Selected(), 2)) << "the selected row starts where it was";
    EXPECT_TRUE(test::NearRgb(Plate(p, 6), Background(), 2));
    EXPECT_TRUE(renderer_.keepAnimatingBody) << "the slide needs frames";

    p = Body(after, 1016 + 90);
    // Half the time, seven eighths of the way: 4 pixels above row 6.
    EXPECT_TRUE(test::NearRgb(test::Rgb(p.At(kPlateX, 6 * kPaneBodyMotionRow - 2)), Selected(), 2));
    EXPECT_TRUE(test::NearRgb(test::Rgb(p.At(kPlateX, 6 * kPaneBodyMotionRow - 4)), Background(), 2));
    EXPECT_TRUE(test::NearRgb(test::Rgb(p.At(kPlateX, 6 * kPaneBodyMotionRow + 20)), Selected(), 2));

    p = Body(after, 1016 + 180);
    EXPECT_TRUE(test::NearRgb(Plate(p, 6), Selected(), 2)) << "in place after 180 ms";
    EXPECT_TRUE(test::NearRgb(Plate(p, 5), Background(), 2));
    EXPECT_TRUE(test::NearRgb(Plate(p, 0), Lit(0.8f), 2)) << "the light fades over 900 ms";

    p = Body(after, 1016 + 450);
    EXPECT_TRUE(test::NearRgb(Plate(p, 0), Lit(0.5f), 2));
    EXPECT_TRUE(renderer_.keepAnimatingBody) << "the light needs frames";
    p = Body(after, 1016 + 900);
    EXPECT_TRUE(test::NearRgb(Plate(p, 0), Background(), 1)) << "out after 900 ms";
    EXPECT_FALSE(renderer_.keepAnimatingBody) << "nothing moves any more";
}

TEST_F(PaneBodyMotionTest, ThirtyOneRowsAtOnceAreNeitherLitNorSlid) {
    // "file 0.txt" moves from row 0 out of view; drawn where it was, it would be seen.
    const std::unordered_set<int32_t> first = {0};
    const std::unordered_set<int32_t> moved = {31};
    Body(Selecting(PaneBodyMotionFolder(10), first), 1000);
    const test::Pixels p = Body(Selecting(PaneBodyMotionFolder(10, 31), moved), 1016);
    for (int row = 0; row < 12; ++row) EXPECT_TRUE(test::NearRgb(Plate(p, row), Background(), 1)) << row;
    EXPECT_FALSE(renderer_.itemMotions[0].Moving());
    EXPECT_FALSE(renderer_.keepAnimatingBody);
}

TEST_F(PaneBodyMotionTest, WithoutTheSystemsAnimationsEverythingIsAtItsEndAtOnce) {
    renderer_.animationsQuery = &AnimationsOff;
    Body(Selecting(PaneBodyMotionFolder(10), kFifth), 1000);
    test::Pixels p = Body(Selecting(PaneBodyMotionFolder(10, 1), kFifthAfterOne), 1016);
    EXPECT_TRUE(test::NearRgb(Plate(p, 0), Background(), 1)) << "no light";
    EXPECT_TRUE(test::NearRgb(Plate(p, 6), Selected(), 2)) << "no slide";

    // The hover highlight jumps to a newly hovered row.
    PaneView hovered = PaneBodyMotionFolder(10, 1);
    hovered.hover_row = 0;
    Body(hovered, 1020);
    hovered.hover_row = 4;
    p = Body(hovered, 1024);
    EXPECT_TRUE(test::NearRgb(Plate(p, 4), OverRgb(theme_.hoverFill, theme_.background), 1));
    EXPECT_TRUE(test::NearRgb(Plate(p, 0), Background(), 1));
    EXPECT_FALSE(renderer_.keepAnimatingBody);

    // A change of view mode shows the new view at once, in one pass.
    Body(PaneBodyMotionFolder(10, 1, ViewMode::kLargeIcons), 1032);
    EXPECT_FALSE(renderer_.viewTransitions[0].animating);
    EXPECT_TRUE(renderer_.viewTransitions[0].start.empty());
    EXPECT_FALSE(renderer_.keepAnimatingBody);
}

TEST_F(PaneBodyMotionTest, AChangeOfViewModeRunsATransitionThatEndsAt490Ms) {
    const PaneView details = PaneBodyMotionFolder(6);
    Body(details, 1000);
    EXPECT_FALSE(renderer_.viewTransitions[0].animating);
    EXPECT_EQ(renderer_.viewTransitions[0].currentFrame.size(), 6u) << "every drawn item is recorded";

    const PaneView icons = PaneBodyMotionFolder(6, 0, ViewMode::kLargeIcons);
    test::Pixels p = Body(icons, 2000);
    const ViewTransition& transition = renderer_.viewTransitions[0];
    ASSERT_TRUE(transition.animating);
    EXPECT_EQ(transition.previousViewMode, static_cast<int32_t>(ViewMode::kDetails));
    EXPECT_EQ(transition.start.size(), 6u);
    EXPECT_TRUE(renderer_.keepAnimatingBody);
    // The old names stand where the details view drew them, in the previous view's layer.
    EXPECT_GT(NameInk(p, 2), 20);

    // The items start at their old places: what the first frame recorded of item 2 is its details
    // rectangle.
    const uint64_t key = BodyItemKey(icons.RowPresentation(2));
    ASSERT_TRUE(transition.currentFrame.contains(key));
    EXPECT_FLOAT_EQ(transition.currentFrame.at(key).item.top, transition.start.at(key).item.top);

    int frames = 1;
    uint64_t now = 2000;
    while (renderer_.viewTransitions[0].animating && frames < 100) {
        now += 16;
        Body(icons, now);
        ++frames;
    }
    EXPECT_EQ(now - 2000, 496u) << "the first frame past 490 ms ends it";
    EXPECT_FALSE(renderer_.keepAnimatingBody);
    EXPECT_TRUE(renderer_.viewTransitions[0].start.empty());
}

TEST_F(PaneBodyMotionTest, AViewSwitchThatChangesTheRowCountDrawsNoPreviousLayer) {
    // The new view's names travel with their items from the old places, so the previous view's
    // layer is drawn alone over a clean window to be told apart from them.
    const PaneView sameIcons = PaneBodyMotionFolder(6, 0, ViewMode::kLargeIcons);
    Body(PaneBodyMotionFolder(6), 1000);
    Body(sameIcons, 1016);
    ASSERT_TRUE(renderer_.viewTransitions[0].animating);
    const test::Pixels same = Outgoing(sameIcons, renderer_.viewTransitions[0]);
    renderer_.frameId += 5;
    const PaneView grownIcons = PaneBodyMotionFolder(6, 1, ViewMode::kLargeIcons);
    Body(PaneBodyMotionFolder(6), 3000);
    Body(grownIcons, 3016);
    ASSERT_TRUE(renderer_.viewTransitions[0].animating) << "the items still move";
    const test::Pixels grown = Outgoing(grownIcons, renderer_.viewTransitions[0]);
    EXPECT_GT(NameInk(same, 3), 20);
    EXPECT_EQ(NameInk(grown, 3), 0) << "the previous layout no longer fits the rows";
}

TEST_F(PaneBodyMotionTest, ASkippedFrameOrASlotBeyondTheEighthRunsNoTransition) {
    Body(PaneBodyMotionFolder(6), 1000);
    Body(PaneBodyMotionFolder(6, 0, ViewMode::kLargeIcons), 1016, 0, 2);
    EXPECT_FALSE(renderer_.viewTransitions[0].animating) << "a frame was skipped";
    EXPECT_TRUE(renderer_.viewTransitions[0].start.empty());

    Body(PaneBodyMotionFolder(6), 2000, 8);
    Body(PaneBodyMotionFolder(6, 0, ViewMode::kLargeIcons), 2016, 8);
    for (const ViewTransition& record : renderer_.viewTransitions) EXPECT_FALSE(record.animating);
    EXPECT_FALSE(renderer_.keepAnimatingBody);
}

// The previous details view's layer drawn for a record built by hand: six rows, each at its old
// place (vanished from the current frame) or moved in it.
class OutgoingLayerTest : public PaneBodyMotionTest {
protected:
    // Six entries of the recent-changes kind that are gone: their icon is the removed-item glyph,
    // which needs no shell icon.
    static PaneView Removed() {
        PaneView view;
        view.address = L"quorl:test-rows";
        view.is_item_list = true;
        view.view_mode = ViewMode::kLargeIcons;
        for (int k = 0; k < 6; ++k) {
            RowPresentation row;
            row.name = L"gone " + std::to_wstring(k) + L".txt";
            row.entry_flag = true;
            view.item_rows.push_back(row);
        }
        return view;
    }
    int IconInk(const test::Pixels& p, int row) const {
        return CountDiffering(p, Background(), 16, row * kPaneBodyMotionRow + 9, 32, row * kPaneBodyMotionRow + 25, true, 8);
    }

    ViewTransition Record(const PaneView& view, float elapsed) {
        ViewTransition transition;
        transition.animating = true;
        transition.elapsedMs = elapsed;
        transition.previousViewMode = static_cast<int32_t>(ViewMode::kDetails);
        transition.previous = ViewTransition::Snapshot{true, BodyRect(), 0.0, 0.0, 34.0f, PaneViewRowCount(view), nullptr};
        for (int32_t i = 0; i < static_cast<int32_t>(PaneViewRowCount(view)); ++i) {
            const float top = static_cast<float>(i * kPaneBodyMotionRow);
            transition.start[BodyItemKey(view.RowPresentation(i))] = {D2D1_RECT_F{8, top, 632, top + kPaneBodyMotionRow},
                                                                     D2D1_RECT_F{16, top + 9, 32, top + 25}};
        }
        return transition;
    }
};

TEST_F(OutgoingLayerTest, ItShowsAtTheStartAndIsGoneAt140Ms) {
    const PaneView view = Removed();
    const test::Pixels start = Outgoing(view, Record(view, 0));
    EXPECT_GT(NameInk(start, 1), 20);
    EXPECT_GT(IconInk(start, 1), 0) << "an item gone from the current frame leaves its icon";
    const test::Pixels gone = Outgoing(view, Record(view, 140));
    EXPECT_EQ(CountDiffering(gone, Background(), 0, 0, kPaneBodyMotionWidth, kPaneBodyMotionHeight, true, 4), 0);
    EXPECT_FLOAT_EQ(OutgoingLayerOpacity(Record(view, 70)), 0.5f);
}

TEST_F(OutgoingLayerTest, ANameMovesWithItsIconAndAPresentItemLeavesNoIcon) {
    const PaneView view = Removed();
    ViewTransition transition = Record(view, 0);
    const uint64_t key = BodyItemKey(view.RowPresentation(1));
    // In this frame item 1's icon was drawn 3 rows lower.
    transition.currentFrame[key] = {D2D1_RECT_F{8, 4.0f * kPaneBodyMotionRow, 632, 5.0f * kPaneBodyMotionRow},
                                    D2D1_RECT_F{16, 4.0f * kPaneBodyMotionRow + 9, 32, 4.0f * kPaneBodyMotionRow + 25}};
    const test::Pixels p = Outgoing(view, transition);
    EXPECT_EQ(NameInk(p, 1), 0) << "not at its old place";
    EXPECT_EQ(IconInk(p, 1), 0) << "the body draws a present item's icon in flight";
    EXPECT_GT(IconInk(p, 2), 0);
    // Row 4 shows its own name and item 1's, one over the other.
    const test::Pixels alone = Outgoing(view, Record(view, 0));
    EXPECT_GT(NameInk(p, 4), NameInk(alone, 4));
}

TEST_F(OutgoingLayerTest, ASizeSplitsIntoItsNumberAndItsUnitAtTheLastSpace) {
    PaneView view;
    view.address = L"quorl:test-rows";
    view.is_item_list = true;
    RowPresentation row;
    row.name = L"Big folder";
    row.is_folder = true;
    row.size_text = L"\u2265 4.1 GB";
    view.item_rows.push_back(row);
    const DetailsColumns columns = renderer_.LayoutDetailsColumns(BodyRect(), view);
    float left = columns.left;
    float x = -1;
    float R = 0;
    for (int32_t c = 0; c < columns.count; ++c) {
        const float w = columns.widths[static_cast<size_t>(c)];
        if (columns.kinds[static_cast<size_t>(c)] == DetailsColumnKind::kSize) {
            x = left + 8;
            R = w - 16;
        }
        left += w;
    }
    ASSERT_GT(x, 0) << "a Size column";
    const OutgoingSizeCell cell = LayoutOutgoingSizeCell(row.size_text, x, R, 1.0f);
    ASSERT_TRUE(cell.split) << "R = " << R;

    const test::Pixels p = Outgoing(view, Record(view, 0));
    const auto ink = [&](float from, float to) {
        return CountDiffering(p, Background(), static_cast<int>(from), 4, static_cast<int>(to), kPaneBodyMotionRow - 4, true, 40);
    };
    EXPECT_GT(ink(cell.unitLeft, cell.unitLeft + cell.unitWidth), 10) << "the unit in its own room";
    const float numberRight = cell.numberLeft + cell.numberWidth;
    EXPECT_GT(ink(numberRight - 8, numberRight), 5) << "the number right-aligned before the unit";
    EXPECT_GT(ink(numberRight - 30, numberRight - 16), 5) << "the bound's sign stays with the number";
}

}  // namespace
}  // namespace quorl::ui
