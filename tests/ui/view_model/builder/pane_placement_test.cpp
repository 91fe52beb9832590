// The split panes placed in the panes area: slots, dividers and the per-pane state they carry.

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_tabs.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/builder/pane_placement.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_view_model.h"

namespace {

using Names = std::unordered_set<std::wstring>;

TEST(CutPaths, MarkTheCutItemsOfTheShownFolderOnly) {
    // The explicit length of 12 keeps the embedded NUL. Without it the string would stop at
    // C:\A\x, an ordinary child of C:\A, and would turn up in the result.
    const std::wstring nul_path(L"C:\\A\\x\0y.txt", 12);
    const std::vector<std::wstring> cut = {L"C:\\A\\b.txt", L"C:\\A/c.txt", L"C:\\B\\d.txt", nul_path,
                                           L"\\\\?\\C:\\A\\e.txt", L"C:\\A\\sub"};
    const Names in_a = {L"\\\\?\\C:\\A\\b.txt", L"\\\\?\\C:\\A\\c.txt", L"\\\\?\\C:\\A\\e.txt",
                        L"\\\\?\\C:\\A\\sub"};
    // A location that is not a single folder gets every cut path that can be normalised, with no
    // folder test. The NUL path is missing here as well.
    const Names every = {L"\\\\?\\C:\\A\\b.txt", L"\\\\?\\C:\\A\\c.txt", L"\\\\?\\C:\\B\\d.txt",
                         L"\\\\?\\C:\\A\\e.txt", L"\\\\?\\C:\\A\\sub"};
    const struct {
        const char* name;
        const wchar_t* location;
        Names paths;
    } cases[] = {
        {"plain form", L"C:\\A", in_a},
        {"extended form", L"\\\\?\\C:\\A", in_a},
        {"trailing separator", L"C:\\A\\", in_a},
        {"forward slash", L"C:/A", in_a},
        {"differs only in case", L"C:\\a", {}},
        {"another folder", L"C:\\B", {L"\\\\?\\C:\\B\\d.txt"}},
        {"the parent's parent", L"C:\\", {}},
        {"a location of many folders", L"quorl:recent", every},
        {"This PC", L"", {}},
    };
    for (const auto& c : cases) {
        Names paths;
        quorl::AddCutPaths(cut, c.location, paths);
        EXPECT_EQ(paths, c.paths) << c.name;
    }
}

TEST(CutPaths, APathThatCannotBeNormalisedMarksNothingAndThrowsNothing) {
    // Two ways to fail: a NUL inside the name, and 40,000 characters, which is beyond the roughly
    // 32,767 that an extended Windows path can hold. Both have to be skipped one by one, without
    // an exception reaching the code that builds the frame.
    const std::vector<std::wstring> cut = {std::wstring(L"C:\\A\\x\0y", 8), std::wstring(40000, L'a')};
    Names paths;
    EXPECT_NO_THROW(quorl::AddCutPaths(cut, L"C:\\A", paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_NO_THROW(quorl::AddCutPaths(cut, L"quorl:search:a", paths));
    EXPECT_TRUE(paths.empty()) << "not in a location of many folders either";
    // The set starts with an entry because AddCutPaths adds to what it is given. A location it
    // cannot use must leave earlier entries alone, not clear them.
    Names kept = {L"old"};
    quorl::AddCutPaths({L"C:\\A\\b.txt"}, std::wstring(L"C:\\A\0", 5), kept);
    EXPECT_EQ(kept, (Names{L"old"})) << "a location that cannot be normalised marks nothing and keeps the set";
}

constexpr float kTolerance = 0.01f;

// A window whose panes area is 1000 x 600 pixels at the scale, with one layout tab of the given
// panes in a preset layout (1 side by side, 2 stacked, 3 three panes), the first pane active.
class Placement : public ::testing::Test {
protected:
    // The kind has to be set before SyncLayout, which brings the tab's split tree in line with it.
    // Every pane gets its own listing of three entries, so rows 0 to 2 exist, and listing_path
    // equals path so that the listing belongs to the folder shown. The returned pointers are in
    // the order of the locations.
    std::vector<quorl::app::Pane*> Panes(std::initializer_list<std::wstring> locations, int32_t kind) {
        std::vector<quorl::app::Pane*> panes = quorl::test::AddLayoutTab(state_, locations);
        quorl::app::LayoutTab& tab = *state_.tabs.tabs.back();
        tab.layout_kind = kind;
        tab.SyncLayout();
        state_.activePane = panes.front();
        for (quorl::app::Pane* pane : panes) {
            auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>(3);
            (*entries)[0].name = L"a.txt";
            (*entries)[1].name = L"b.txt";
            (*entries)[2].name = L"c.txt";
            pane->listing = entries;
            pane->listing_path = pane->path;
        }
        return panes;
    }

    // Finds the window size that leaves exactly 1000 x 600 for the panes. It starts with that size
    // for the whole window and adds what the area lacks: if the area came out 760 wide, the window
    // grows by 240. Further rounds settle rounding and any surroundings that change with the
    // window size. It returns void because the ASSERT macros require that.
    void SizeArea(float scale) {
        // The scale is held both in the state and in the renderer, and the two must agree before
        // the area is measured.
        state_.dpiScale = scale;
        state_.renderer.SetDpiScale(scale);
        state_.compositor.width = 1000;
        state_.compositor.height = 600;
        for (int i = 0; i < 4; ++i) {
            const D2D1_RECT_F area = Area();
            state_.compositor.width += static_cast<int32_t>(std::lround(1000.0f - (area.right - area.left)));
            state_.compositor.height += static_cast<int32_t>(std::lround(600.0f - (area.bottom - area.top)));
        }
        ASSERT_NEAR(Area().right - Area().left, 1000.0f, kTolerance);
        ASSERT_NEAR(Area().bottom - Area().top, 600.0f, kTolerance);
    }

    D2D1_RECT_F Area() const {
        return state_.renderer.PanesRect(static_cast<float>(state_.compositor.width),
                                         static_cast<float>(state_.compositor.height));
    }

    // Writes to both members: the model gets panes and dividers, the state gets dividerNodes.
    // Tests call it again on the same model to see that a second pass replaces what the first one
    // left.
    void Place() { quorl::FillPaneAreaAndSettings(state_, model_); }

    quorl::AppState state_;
    quorl::ui::WindowViewModel model_;
};

TEST_F(Placement, TwoPanesSideBySideShareOneDividerWithASwapButton) {
    SizeArea(1.0f);
    std::vector<quorl::app::Pane*> panes = Panes({L"C:\\A", L"D:\\B"}, 1);
    // The second pane is marked on its own, apart from the active one, so is_second and is_active
    // end up on different panes below.
    state_.secondPane = panes[1];
    Place();
    const D2D1_RECT_F area = Area();
    ASSERT_EQ(model_.panes.size(), 2u);
    ASSERT_EQ(model_.dividers.size(), 1u);
    const quorl::ui::DividerView& divider = model_.dividers[0];
    EXPECT_TRUE(divider.vertical);
    EXPECT_NEAR(model_.panes[1].rect.left - model_.panes[0].rect.right, 8.0f, kTolerance) << "gap";
    EXPECT_NEAR(divider.band.right - divider.band.left, 8.0f, kTolerance) << "band width";
    EXPECT_NEAR((divider.band.left + divider.band.right) / 2,
                (model_.panes[0].rect.right + model_.panes[1].rect.left) / 2, kTolerance)
        << "band centred on the gap";
    EXPECT_NEAR(divider.band.top, area.top, kTolerance);
    EXPECT_NEAR(divider.band.bottom, area.bottom, kTolerance);
    EXPECT_NEAR(divider.area.left, area.left, kTolerance);
    EXPECT_NEAR(divider.area.right, area.right, kTolerance);
    EXPECT_NEAR(divider.swap_button.right - divider.swap_button.left, 32.0f, kTolerance);
    EXPECT_NEAR(divider.swap_button.bottom - divider.swap_button.top, 32.0f, kTolerance);
    EXPECT_NEAR((divider.swap_button.left + divider.swap_button.right) / 2,
                (divider.band.left + divider.band.right) / 2, kTolerance);
    // In a vertical band the button sits near the top and is not centred: with its middle at 29
    // and a height of 32 it spans 13 to 45 pixels below the top of the area.
    EXPECT_NEAR((divider.swap_button.top + divider.swap_button.bottom) / 2, area.top + 29.0f, kTolerance);
    EXPECT_NEAR(model_.panes[0].rect.left, area.left, kTolerance);
    EXPECT_NEAR(model_.panes[1].rect.right, area.right, kTolerance);
    EXPECT_TRUE(model_.panes[0].is_active);
    EXPECT_FALSE(model_.panes[1].is_active);
    EXPECT_FALSE(model_.panes[0].is_second);
    EXPECT_TRUE(model_.panes[1].is_second);
    // dividerNodes runs parallel to model_.dividers: entry i is the tree node whose split divider
    // i shows. The entries point into the tab's tree, so they hold only as long as that tree does.
    ASSERT_EQ(state_.dividerNodes.size(), 1u);
    EXPECT_EQ(state_.dividerNodes[0], state_.tabs.tabs.back()->layout_root.get());
}

// The area stays 1000 x 600 pixels while the DIP sizes grow: 8 becomes 12 and 32 becomes 48. The
// button is centred on the band in both directions here, so it reaches (48 - 12) / 2 = 18 pixels
// beyond the band above and below.
TEST_F(Placement, TwoStackedPanesCentreTheSwapButtonOnTheBand) {
    SizeArea(1.5f);
    Panes({L"C:\\A", L"D:\\B"}, 2);
    Place();
    ASSERT_EQ(model_.dividers.size(), 1u);
    const quorl::ui::DividerView& divider = model_.dividers[0];
    EXPECT_FALSE(divider.vertical);
    EXPECT_NEAR(model_.panes[1].rect.top - model_.panes[0].rect.bottom, 12.0f, kTolerance) << "8 DIP at 1.5";
    EXPECT_NEAR(divider.band.bottom - divider.band.top, 12.0f, kTolerance);
    EXPECT_NEAR(divider.swap_button.right - divider.swap_button.left, 48.0f, kTolerance);
    EXPECT_NEAR((divider.swap_button.left + divider.swap_button.right) / 2, (Area().left + Area().right) / 2,
                kTolerance);
    EXPECT_NEAR((divider.swap_button.top + divider.swap_button.bottom) / 2, (divider.band.top + divider.band.bottom) / 2,
                kTolerance);
}

TEST_F(Placement, ThreePanesHaveTwoDividersAndNoSwapButton) {
    SizeArea(1.0f);
    Panes({L"C:\\A", L"D:\\B", L"E:\\C"}, 3);
    Place();
    ASSERT_EQ(model_.panes.size(), 3u);
    ASSERT_EQ(model_.dividers.size(), 2u);
    // The preset splits the root left and right, and its second child top and bottom. Preorder
    // therefore gives the vertical divider first and the horizontal one after it.
    const quorl::app::PaneLayoutNode* root = state_.tabs.tabs.back()->layout_root.get();
    ASSERT_EQ(state_.dividerNodes.size(), 2u);
    EXPECT_EQ(state_.dividerNodes[0], root) << "dividers in preorder";
    EXPECT_EQ(state_.dividerNodes[1], root->second.get());
    EXPECT_TRUE(model_.dividers[0].vertical);
    EXPECT_FALSE(model_.dividers[1].vertical);
    // An all-zero rectangle stands for "no button"; with three panes neither divider offers a
    // swap.
    for (const quorl::ui::DividerView& divider : model_.dividers) {
        EXPECT_EQ(divider.swap_button.left, 0.0f);
        EXPECT_EQ(divider.swap_button.top, 0.0f);
        EXPECT_EQ(divider.swap_button.right, 0.0f);
        EXPECT_EQ(divider.swap_button.bottom, 0.0f);
    }
}

// Of the 1000 pixels, 992 remain beside the 8 pixel gap. A ratio of 0.01 would give 9.92 pixels,
// so the pane is held at 160, a share of 160 / 992 = 0.161. The limit acts on the placement only
// and is not written back to the tree.
TEST_F(Placement, ATinyRatioIsShownAtTheSmallestShare) {
    SizeArea(1.0f);
    Panes({L"C:\\A", L"D:\\B"}, 1);
    state_.tabs.tabs.back()->layout_root->ratio = 0.01f;
    Place();
    ASSERT_EQ(model_.panes.size(), 2u);
    const float first = model_.panes[0].rect.right - model_.panes[0].rect.left;
    EXPECT_NEAR(first / 992.0f, 160.0f / 992.0f, 0.0005f);
    EXPECT_NEAR(first / 992.0f, 0.161f, 0.001f);
    EXPECT_FLOAT_EQ(state_.tabs.tabs.back()->layout_root->ratio, 0.01f) << "the stored ratio stays";
}

TEST_F(Placement, WithoutATreeThereAreNoSlotsAndTheOldOnesGo) {
    SizeArea(1.0f);
    Panes({L"C:\\A", L"D:\\B"}, 1);
    Place();
    ASSERT_EQ(model_.panes.size(), 2u);
    // Without a root there is nothing to place. The second pass must empty all three lists, since
    // dividerNodes would otherwise keep pointers to the nodes just destroyed.
    state_.tabs.tabs.back()->layout_root.reset();
    Place();
    EXPECT_TRUE(model_.panes.empty());
    EXPECT_TRUE(model_.dividers.empty());
    EXPECT_TRUE(state_.dividerNodes.empty());
}

TEST_F(Placement, ACutFileIsMarkedInEveryPaneOfItsFolderExactly) {
    SizeArea(1.0f);
    Panes({L"C:\\A", L"\\\\?\\C:\\A", L"C:\\a"}, 3);
    state_.cutPaths = {L"C:\\A\\b.txt", std::wstring(L"C:\\A\\x\0y", 8)};
    // The second cut path has an embedded NUL, so this also shows that one bad path neither stops
    // the placement nor hides b.txt.
    EXPECT_NO_THROW(Place());
    ASSERT_EQ(model_.panes.size(), 3u);
    const Names b = {L"\\\\?\\C:\\A\\b.txt"};
    EXPECT_EQ(model_.panes[0].view.cut_paths, b) << "the active pane in plain form";
    EXPECT_EQ(model_.panes[1].view.cut_paths, b) << "another pane in extended form";
    EXPECT_TRUE(model_.panes[2].view.cut_paths.empty()) << "a location that differs only in case";
}

// Hover, drop target and column drag are kept once for the window, together with a pane index.
// Placement hands each to the pane with that index and leaves the others at their defaults, -1 for
// the hovered row and for aux_index.
TEST_F(Placement, PointerStateGoesToItsOwnPaneOnly) {
    SizeArea(1.0f);
    Panes({L"C:\\A", L"D:\\B"}, 1);
    state_.hover.row_pane = 1;
    state_.hover.row = 2;
    state_.dropTargetPane = 1;
    state_.dropTargetRow = 1;
    state_.dropTargetFlag = true;
    state_.column_divider_drag = true;
    state_.column_drag_pane = 1;
    state_.column_drag_column = 3;
    Place();
    ASSERT_EQ(model_.panes.size(), 2u);
    const quorl::ui::PaneView& first = model_.panes[0].view;
    const quorl::ui::PaneView& second = model_.panes[1].view;
    EXPECT_EQ(first.hover_row, -1) << "the hovered row of pane 1 is not pane 0's";
    EXPECT_EQ(second.hover_row, 2);
    EXPECT_EQ(first.drop_row, quorl::ui::PaneView().drop_row);
    EXPECT_FALSE(first.drop_row_flag);
    EXPECT_EQ(second.drop_row, 1);
    EXPECT_TRUE(second.drop_row_flag);
    EXPECT_EQ(first.aux_index, -1);
    EXPECT_EQ(second.aux_index, 3);
    EXPECT_FALSE(second.aux_flag);
    // column_drag_column still holds 3 from the first drag. Only a column divider drag may pass it
    // on, so the thumb drag sets aux_flag and leaves aux_index at -1.
    state_.column_divider_drag = false;
    state_.column_thumb_drag = true;
    state_.column_drag_pane = 0;
    Place();
    EXPECT_TRUE(model_.panes[0].view.aux_flag);
    EXPECT_EQ(model_.panes[0].view.aux_index, -1) << "a thumb drag names no column";
    EXPECT_FALSE(model_.panes[1].view.aux_flag);
}

TEST_F(Placement, TheActivePaneCopiesItsViewAndCarriesTheEdits) {
    SizeArea(1.0f);
    std::vector<quorl::app::Pane*> panes = Panes({L"C:\\A", L"D:\\B"}, 1);
    // The two carets come from different places: the active pane's is set in the view model
    // beforehand and copied by Place, the other is read from the pane itself. Values 7 and 1 tell
    // the sources apart.
    model_.active_pane.caret = 7;
    panes[1]->caret = 1;
    // A real EDIT control is needed because the rename text is read from the window. As a popup it
    // needs no parent, and without WS_VISIBLE it never shows. It is destroyed before the checks,
    // so the view has to hold the text itself.
    const HWND edit = CreateWindowExW(0, L"EDIT", L"renamed.txt", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    state_.rename.edit = edit;
    state_.rename.row = 1;
    // The press was at y 400 with the list scrolled by 10; it is now scrolled by 50, so the
    // pressed spot has moved to 400 - (50 - 10) = 360. The pointer went left from 300 to 250, so
    // the edges must be sorted to give left 250 and right 300.
    state_.pointer.empty.marqueeActive = true;
    state_.pointer.empty.press = POINT{300, 400};
    state_.pointer.empty.scrollYAtPress = 10.0f;
    panes[0]->scroll_y = 50.0f;
    state_.pointer.empty.current = POINT{250, 500};
    state_.filterEdit.open = true;
    Place();
    DestroyWindow(edit);
    ASSERT_EQ(model_.panes.size(), 2u);
    const quorl::ui::PaneView& active = model_.panes[0].view;
    const quorl::ui::PaneView& other = model_.panes[1].view;
    EXPECT_EQ(active.caret, 7) << "the active pane's view is the view model's copy";
    EXPECT_EQ(other.caret, 1) << "another pane's view is built from its pane";
    EXPECT_EQ(active.rename_row, 1);
    EXPECT_EQ(active.rename_text, L"renamed.txt");
    EXPECT_EQ(other.rename_row, -1);
    EXPECT_TRUE(other.rename_text.empty());
    EXPECT_TRUE(active.marquee_visible);
    EXPECT_EQ(active.marquee_rect.left, 250.0f);
    EXPECT_EQ(active.marquee_rect.top, 360.0f) << "the press point moves up by the 40 pixels scrolled";
    EXPECT_EQ(active.marquee_rect.right, 300.0f);
    EXPECT_EQ(active.marquee_rect.bottom, 500.0f);
    EXPECT_FALSE(other.marquee_visible);
    EXPECT_TRUE(model_.filter_open);
}

}  // namespace
