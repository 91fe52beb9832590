// The column layout of a pane of a window's view model: a split pane by its index, the single pane
// over the whole panes area, and no layout for an index that names no pane.

#include <gtest/gtest.h>

#include "app/window/app_state.h"
#include "ui/view_model/column_view_layout.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/window_ops/column_view_input.h"

namespace {

// Checks which pane ColumnLayoutForPane picks and what it leaves in its output, both when it
// succeeds and when it returns false. The fixture holds an app state and a view model. Both tests
// fill the active pane, the second also the pane slots, and then ask by index. ColumnPane builds a
// pane that is ready to show the given number of empty ancestor columns, so the slot count in a
// result tells which pane it came from.
quorl::ui::PaneView ColumnPane(size_t ancestors) {
    quorl::ui::PaneView view;
    view.column_view = true;
    view.column_view_ready = true;
    auto set = std::make_shared<quorl::ui::ColumnViewColumns>();
    set->columns.resize(ancestors);
    view.column_set = std::move(set);
    return view;
}

class ColumnLayoutForPaneTest : public testing::Test {
protected:
    void SetUp() override {
        state_.compositor.width = 1280;
        state_.compositor.height = 800;
    }
    quorl::AppState state_;
    quorl::ui::WindowViewModel vm_;
};

TEST_F(ColumnLayoutForPaneTest, TheSinglePaneTakesTheWholePanesArea) {
    vm_.active_pane = ColumnPane(1);
    const D2D1_RECT_F panes = state_.renderer.PanesRect(1280, 800);
    // With no split panes in the view model, -1 and 0 must both name the active pane.
    for (const int32_t index : {-1, 0}) {
        quorl::ui::ColumnViewLayout layout;
        ASSERT_TRUE(quorl::ColumnLayoutForPane(state_, vm_, index, layout)) << index;
        EXPECT_FLOAT_EQ(layout.strip_rect.left, panes.left) << index;
        EXPECT_FLOAT_EQ(layout.strip_rect.right, panes.left + 200.0f) << index;
        EXPECT_FLOAT_EQ(layout.strip_rect.top, panes.top + 40.0f) << index;
        EXPECT_FLOAT_EQ(layout.list_rect.right, panes.right) << index;
    }
    quorl::ui::ColumnViewLayout layout;
    // Set beforehand so that the check below proves a refused index resets the layout instead of
    // leaving the old result.
    layout.valid = true;
    EXPECT_FALSE(quorl::ColumnLayoutForPane(state_, vm_, 1, layout)) << "no second pane";
    EXPECT_FALSE(layout.valid);

    vm_.active_pane.column_view_ready = false;
    EXPECT_FALSE(quorl::ColumnLayoutForPane(state_, vm_, 0, layout)) << "columns not built yet";
    EXPECT_FLOAT_EQ(layout.list_rect.left, panes.left) << "the list takes the whole pane";
}

TEST_F(ColumnLayoutForPaneTest, SplitPanesAnswerWithTheirOwnViewAndRectangle) {
    // Two ancestors here against one in the right pane: the slot counts at the end tell the active
    // pane from the split one.
    vm_.active_pane = ColumnPane(2);
    quorl::ui::PaneSlot left;
    left.view = quorl::ui::PaneView();
    left.rect = D2D1_RECT_F{228, 140, 748, 768};
    quorl::ui::PaneSlot right;
    right.view = ColumnPane(1);
    // 520 wide, which leaves the 200 of a default parent column room beside the list: the strip
    // runs from 756 to 956.
    right.rect = D2D1_RECT_F{756, 140, 1276, 768};
    vm_.panes = {left, right};

    quorl::ui::ColumnViewLayout layout;
    EXPECT_FALSE(quorl::ColumnLayoutForPane(state_, vm_, 0, layout)) << "the first pane has no column view";
    // A false result still carries the list rectangle of the pane that was asked for.
    EXPECT_FLOAT_EQ(layout.list_rect.left, 228.0f);
    ASSERT_TRUE(quorl::ColumnLayoutForPane(state_, vm_, 1, layout));
    EXPECT_FLOAT_EQ(layout.strip_rect.left, 756.0f);
    EXPECT_FLOAT_EQ(layout.strip_rect.right, 956.0f);
    ASSERT_EQ(layout.slots.size(), 1u);
    EXPECT_FALSE(quorl::ColumnLayoutForPane(state_, vm_, 2, layout));
    ASSERT_TRUE(quorl::ColumnLayoutForPane(state_, vm_, -1, layout)) << "a negative index is the single pane";
    EXPECT_EQ(layout.slots.size(), 2u);
}

}  // namespace
