// The pointer over the details pane's preview: a press turns into a drag only once the pointer
// leaves the drag rectangle around the press point, and a drag pans a zoomed picture or scrolls a
// document by the movement, while a press let go inside the rectangle is a click.

#include "ui/preview/details_preview_pointer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorl::ui {
namespace {

struct PointerPoint {
    float x;
    float y;
};

TEST(DetailsPreviewPointerTest, APressBecomesADragOnlyBeyondTheDragRectangle) {
    // A 4 by 6 rectangle centred on the press at (100, 100): 2 across and 3 down either way.
    const struct {
        const char* name;
        std::vector<PointerPoint> moves;
        bool dragging;
    } cases[] = {
        {"no move", {}, false},
        {"inside", {{101, 102}}, false},
        {"on the edge", {{102, 103}, {98, 97}}, false},
        {"just past the side", {{102.5f, 100}}, true},
        {"just past the bottom", {{100, 103.5f}}, true},
        {"out and back in", {{110, 100}, {100, 100}}, true},
    };
    for (const auto& c : cases) {
        DetailsPreviewPointer pointer;
        ASSERT_TRUE(pointer.BeginPress(true, 100, 100)) << c.name;
        EXPECT_TRUE(pointer.pending) << c.name;
        for (const PointerPoint& p : c.moves) pointer.Drag(p.x, p.y, 4, 6);
        EXPECT_EQ(pointer.dragging, c.dragging) << c.name;
        EXPECT_EQ(pointer.pending, !c.dragging) << c.name;
    }
}

TEST(DetailsPreviewPointerTest, ADragPansAZoomedPictureAndScrollsADocument) {
    const struct {
        const char* name;
        float zoom;
        bool document;
        float pan_x, pan_y, scroll_y;
    } cases[] = {
        // Moves (100,100) -> (110,95) -> (130,80): 30 right and 20 up in all.
        {"zoomed picture", 2.0f, false, 30.0f, -20.0f, 40.0f},
        {"document", 1.0f, true, 0.0f, 0.0f, 60.0f},
        {"fitted picture", 1.0f, false, 0.0f, 0.0f, 40.0f},
    };
    for (const auto& c : cases) {
        DetailsPreviewPointer pointer;
        pointer.zoom = c.zoom;
        pointer.document = c.document;
        pointer.scroll_y = 40.0f;
        ASSERT_TRUE(pointer.BeginPress(true, 100, 100));
        pointer.Drag(110, 95, 4, 4);
        pointer.Drag(130, 80, 4, 4);
        EXPECT_TRUE(pointer.dragging) << c.name;
        EXPECT_FLOAT_EQ(pointer.pan_x, c.pan_x) << c.name;
        EXPECT_FLOAT_EQ(pointer.pan_y, c.pan_y) << c.name;
        EXPECT_FLOAT_EQ(pointer.scroll_y, c.scroll_y) << c.name;
    }
    // A document never scrolls above its top.
    DetailsPreviewPointer top;
    top.document = true;
    top.scroll_y = 5.0f;
    ASSERT_TRUE(top.BeginPress(true, 0, 0));
    top.Drag(0, 50, 4, 4);
    EXPECT_FLOAT_EQ(top.scroll_y, 0.0f);
}

TEST(DetailsPreviewPointerTest, WithoutAPreviewThereIsNoPressAndAClickGoesToTheDocumentView) {
    DetailsPreviewPointer pointer;
    EXPECT_FALSE(pointer.BeginPress(false, 10, 10));
    EXPECT_FALSE(pointer.pending);
    pointer.Drag(200, 200, 4, 4);
    EXPECT_FALSE(pointer.dragging) << "a move without a press drags nothing";

    std::vector<PointerPoint> clicks;
    pointer.click = [&](float x, float y) { clicks.push_back({x, y}); };
    pointer.Click(12, 14);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_FLOAT_EQ(clicks[0].x, 12.0f);
    EXPECT_FLOAT_EQ(clicks[0].y, 14.0f);

    ASSERT_TRUE(pointer.BeginPress(true, 10, 10));
    pointer.Drag(40, 10, 4, 4);
    pointer.EndPress();
    EXPECT_FALSE(pointer.pending);
    EXPECT_FALSE(pointer.dragging);

    EXPECT_TRUE(pointer.Hover(true));
    EXPECT_FALSE(pointer.Hover(true)) << "no change";
    EXPECT_TRUE(pointer.Hover(false));
}

}  // namespace
}  // namespace quorl::ui
