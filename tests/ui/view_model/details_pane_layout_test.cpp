// The details pane's layout and what its hit rules find on it, without a drawing device:
// the four actions share their row equally and tag names count as 0 wide.

#include "ui/view_model/details_pane_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "ui/renderer/details_pane_geometry.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/hit_test/details_pane_hit_test.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr float kWidth = 1280.0f;
// Tall enough that every section of one item lies inside the pane.
constexpr float kHeight = 1400.0f;

DetailsView OneFile() {
    DetailsView d;
    d.has_selection = true;
    d.selected_count = 1;
    d.name = L"notes.txt";
    TagChip red;
    red.name = L"Red";
    red.tag_index = 4;
    TagChip blue;
    blue.name = L"Blue";
    blue.tag_index = 9;
    d.tags = {red, blue};
    return d;
}

class DetailsPaneTest : public RendererGeometryTest {
protected:
    void SetUp() override { renderer_.detailsPaneShown = true; }

    WindowViewModel With(const DetailsView& details) {
        WindowViewModel vm;
        vm.details_visible = true;
        vm.details = details;
        return vm;
    }
    HitResult Hit(const WindowViewModel& vm, float x, float y, float height = kHeight) {
        return Rules(vm, x, y, kWidth, height);
    }
    // The pane's own hit rules where they answer (the window hit test leaves them out while the
    // frame draws none of the pane), the window's elsewhere.
    HitResult Rules(const WindowViewModel& vm, float x, float y, float width, float height) {
        HitResult out;
        if (vm.details_visible && HitTestDetailsPane(renderer_, vm, width, height, x, y, out)) return out;
        return HitTestWindow(renderer_, vm, D2D1_RECT_F{0.0f, 0.0f, width, height}, x, y);
    }
    D2D1_RECT_F Pane(float height = kHeight) const { return renderer_.DetailsPaneRect(kWidth, height); }
};

TEST_F(DetailsPaneTest, TheWindowFindsNothingOnThePaneWhoseControlsAreNotDrawn) {
    DetailsView d = OneFile();
    d.preview_shown = true;
    const WindowViewModel vm = With(d);
    DetailsPaneLayout layout;
    LayoutWindowDetailsPane(renderer_, vm.details, kWidth, kHeight, layout);
    std::vector<std::pair<const char*, D2D1_RECT_F>> controls = {
        {"Open", layout.open_button},
        {"Open in new tab", layout.open_in_tab_button},
        {"Copy path", layout.copy_path_button},
        {"More", layout.more_button},
        {"Favorite", layout.favorite_button},
        {"Rename", layout.rename_button},
        {"Add tag", layout.add_tag_button},
        {"preview", layout.preview_box},
        {"collapse bar", layout.collapse_bar},
        {"preview toggle", layout.preview_toggle},
        {"Read-only", layout.read_only_toggle},
        {"Hidden", layout.hidden_toggle},
        {"System properties", layout.system_attribute_button},
    };
    for (const D2D1_RECT_F& chip : layout.tag_chips) controls.emplace_back("tag chip", chip);
    for (const D2D1_RECT_F& header : layout.section_headers) controls.emplace_back("section header", header);
    const D2D1_RECT_F client{0.0f, 0.0f, kWidth, kHeight};
    for (const auto& [name, rect] : controls) {
        SCOPED_TRACE(name);
        ASSERT_GT(rect.right - rect.left, 0.0f) << "laid out";
        const float x = (rect.left + rect.right) / 2;
        const float y = (rect.top + rect.bottom) / 2;
        EXPECT_NE(Hit(vm, x, y).element, ElementId::None) << "the pane's rules have a control there";
        EXPECT_EQ(HitTestWindow(renderer_, vm, client, x, y).element, ElementId::None) << "nothing is drawn there";
    }
    // The edge is the panes' border, which is drawn, and drags as before.
    const D2D1_RECT_F pane = Pane();
    for (const float dx : {-4.0f, 0.0f, 4.0f}) {
        EXPECT_EQ(HitTestWindow(renderer_, vm, client, pane.left + dx, 1000).element, ElementId::DetailsSplitter)
            << "dx " << dx;
    }
    EXPECT_EQ(HitTestWindow(renderer_, vm, client, pane.left + 5, 1000).element, ElementId::None);
}

TEST_F(DetailsPaneTest, ThePreviewFollowsThePaneWidthAndGrowsWithItsExpansion) {
    DetailsView d = OneFile();
    const struct {
        const char* name;
        float width, height, expansion, s;
        bool shown;
        float expected;
    } cases[] = {
        {"340 wide", 340, 900, 0.0f, 1.0f, true, 182.5f},
        {"narrow keeps 160", 200, 900, 0.0f, 1.0f, true, 160.0f},
        {"wide keeps 360", 900, 900, 0.0f, 1.0f, true, 360.0f},
        {"half expanded", 340, 900, 0.5f, 1.0f, true, 182.5f + (860.0f - 182.5f) * 0.5f},
        {"fully expanded", 340, 900, 1.0f, 1.0f, true, 860.0f},
        {"expansion above 1 is 1", 340, 900, 3.0f, 1.0f, true, 860.0f},
        {"low pane caps the base", 340, 150, 0.0f, 1.0f, true, 110.0f},
        {"no room leaves a pixel", 340, 20, 0.0f, 1.0f, true, 1.0f},
        {"at 150 %", 510, 900, 0.0f, 1.5f, true, 273.75f},
        {"hidden", 340, 900, 1.0f, 1.0f, false, 0.0f},
    };
    for (const auto& c : cases) {
        d.preview_expansion = c.expansion;
        d.preview_shown = c.shown;
        const D2D1_RECT_F pane{100.0f, 50.0f, 100.0f + c.width, 50.0f + c.height};
        EXPECT_FLOAT_EQ(DetailsPreviewHeight(d, pane, c.s), c.expected) << c.name;
    }
}

// One file without properties: the preview, the three small buttons, the action row and the five
// sections in the order General, Tags, Attributes, Security, Other.
TEST_F(DetailsPaneTest, OneItemLaysOutEverySectionInOrder) {
    const D2D1_RECT_F pane{936.0f, 140.0f, 1276.0f, 1368.0f};
    DetailsPaneLayout layout;
    LayoutDetailsPane(pane, 1.0f, OneFile(), nullptr, nullptr, 182.5f, layout);
    const float u = 140.0f + 12.0f + 182.5f;
    ExpectRect(layout.preview_box, {948, 152, 1264, u}, "preview box");
    ExpectRect(layout.collapse_bar, {948, u, 1264, u + 28}, "collapse bar");
    ExpectRect(layout.rename_button, {1242, u + 32, 1264, u + 54}, "rename");
    ExpectRect(layout.favorite_button, {1216, u + 32, 1238, u + 54}, "favorite");
    ExpectRect(layout.preview_toggle, {1190, u + 32, 1212, u + 54}, "preview toggle");
    // (316 − 18) / 4 = 74.5 each, 6 apart.
    ExpectRect(layout.open_button, {948, u + 78, 1022.5f, u + 126}, "open");
    ExpectRect(layout.open_in_tab_button, {1028.5f, u + 78, 1103, u + 126}, "open in new tab");
    ExpectRect(layout.copy_path_button, {1109, u + 78, 1183.5f, u + 126}, "copy path");
    ExpectRect(layout.more_button, {1189.5f, u + 78, 1264, u + 126}, "more");

    ASSERT_EQ(layout.section_headers.size(), 5u);
    EXPECT_EQ(layout.section_kinds, (std::vector<int32_t>{0, 2, 1, 3, 4}));
    ExpectRect(layout.section_headers[0], {948, u + 138, 1264, u + 166}, "general");
    // Six lines of a file (seven less one) and 8 DIP.
    ExpectRect(layout.section_headers[1], {948, u + 290, 1264, u + 318}, "tags");
    ExpectRect(layout.add_tag_button, {948, u + 318, 1264, u + 344}, "add tag");
    ASSERT_EQ(layout.tag_chips.size(), 2u);
    ExpectRect(layout.tag_chips[0], {948, u + 350, 972, u + 372}, "first chip");
    ExpectRect(layout.tag_chips[1], {980, u + 350, 1004, u + 372}, "second chip");
    EXPECT_EQ(layout.tag_chip_indexes, (std::vector<int32_t>{4, 9}));
    ExpectRect(layout.section_headers[2], {948, u + 388, 1264, u + 416}, "attributes");
    // f = (316 − 80) / 2 = 118.
    ExpectRect(layout.read_only_toggle, {948, u + 416, 1066, u + 440}, "read-only");
    ExpectRect(layout.hidden_toggle, {1074, u + 416, 1192, u + 440}, "hidden");
    ExpectRect(layout.system_attribute_button, {1200, u + 416, 1264, u + 440}, "system");
    ExpectRect(layout.section_headers[3], {948, u + 456, 1264, u + 484}, "security");
    ExpectRect(layout.system_properties_link, {1216, u + 484, 1264, u + 502}, "system properties");
    ExpectRect(layout.section_headers[4], {948, u + 536, 1264, u + 564}, "other");
    EXPECT_FLOAT_EQ(layout.content_height, u + 626 - 140);
}

TEST_F(DetailsPaneTest, TheWheelScrollsAsFarAsTheWindowsPaneLaysOutItsContent) {
    // The window's pane is the one laid out above, {936, 140, 1276, 1368}, with its 182.5 DIP preview.
    ExpectRect(Pane(), {936, 140, 1276, 1368}, "pane");
    const float u = 140.0f + 12.0f + 182.5f;
    EXPECT_FLOAT_EQ(renderer_.DetailsContentHeight(With(OneFile()), kWidth, kHeight), u + 626 - 140);
    DetailsView hidden = OneFile();
    hidden.preview_shown = false;
    EXPECT_FLOAT_EQ(renderer_.DetailsContentHeight(With(hidden), kWidth, kHeight), u + 626 - 140 - 182.5f)
        << "without the preview the content is that much shorter";
    renderer_.detailsPaneShown = false;
    EXPECT_FLOAT_EQ(renderer_.DetailsContentHeight(With(OneFile()), kWidth, kHeight), 0.0f) << "no pane, no content";
}

TEST_F(DetailsPaneTest, FoldersPropertiesCollapsedSectionsAndScrollMoveTheFlow) {
    const D2D1_RECT_F pane{936.0f, 140.0f, 1276.0f, 1368.0f};
    const float u = 140.0f + 12.0f + 182.5f;
    DetailsView d = OneFile();
    d.is_directory = true;
    d.properties = {{L"Width", L"10"}, {L"Height", L"20"}};
    DetailsPaneLayout layout;
    LayoutDetailsPane(pane, 1.0f, d, nullptr, nullptr, 182.5f, layout);
    // Nine general lines of a folder with two properties.
    EXPECT_FLOAT_EQ(layout.section_headers[1].top, u + 166 + 9 * 18 + 8 + 8);

    // A collapsed General section keeps its header and 6 DIP.
    d.collapsed_sections = 1 << 0;
    LayoutDetailsPane(pane, 1.0f, d, nullptr, nullptr, 182.5f, layout);
    EXPECT_FLOAT_EQ(layout.section_headers[1].top, u + 166 + 6 + 8);
    // A collapsed Attributes section places no switches.
    d.collapsed_sections = 1 << 1;
    LayoutDetailsPane(pane, 1.0f, d, nullptr, nullptr, 182.5f, layout);
    EXPECT_TRUE(IsZero(layout.read_only_toggle));
    EXPECT_TRUE(IsZero(layout.system_attribute_button));
    const float unscrolledLast = layout.section_headers[4].top;
    const float unscrolledHeight = layout.content_height;

    // Scrolling moves the buttons and sections, not the preview, and not the content height.
    d.details_scroll = 40.0f;
    LayoutDetailsPane(pane, 1.0f, d, nullptr, nullptr, 182.5f, layout);
    EXPECT_FLOAT_EQ(layout.preview_box.bottom, u);
    EXPECT_FLOAT_EQ(layout.rename_button.top, u + 32 - 40);
    EXPECT_FLOAT_EQ(layout.section_headers[4].top, unscrolledLast - 40);
    EXPECT_FLOAT_EQ(layout.content_height, unscrolledHeight);

    // Nothing is laid out while no selection is described.
    d.has_selection = false;
    LayoutDetailsPane(pane, 1.0f, d, nullptr, nullptr, 182.5f, layout);
    EXPECT_TRUE(IsZero(layout.preview_box));
    EXPECT_TRUE(layout.section_headers.empty());
    EXPECT_FLOAT_EQ(layout.content_height, 0.0f);
}

TEST_F(DetailsPaneTest, TagChipsWrapAtTheRightEdge) {
    const D2D1_RECT_F pane{0.0f, 0.0f, 124.0f, 1000.0f};
    DetailsView d = OneFile();
    d.tags.resize(5);
    for (size_t i = 0; i < d.tags.size(); ++i) d.tags[i].tag_index = static_cast<int32_t>(i);
    DetailsPaneLayout layout;
    LayoutDetailsPane(pane, 1.0f, d, nullptr, nullptr, 0.0f, layout);
    // Chips 24 wide with 8 between from 12 to the edge at 112: three fit on a line.
    ASSERT_EQ(layout.tag_chips.size(), 5u);
    EXPECT_FLOAT_EQ(layout.tag_chips[2].left, 76.0f);
    EXPECT_FLOAT_EQ(layout.tag_chips[3].left, 12.0f);
    EXPECT_FLOAT_EQ(layout.tag_chips[3].top, layout.tag_chips[0].top + 28.0f);
    // The attributes header follows the second line of chips.
    EXPECT_FLOAT_EQ(layout.section_headers[2].top, layout.tag_chips[3].top + 22 + 8 + 8);
}

TEST_F(DetailsPaneTest, TheLeftEdgeIsTheSplitterWithin4Dip) {
    const WindowViewModel vm = With(OneFile());
    const D2D1_RECT_F pane = Pane();
    ASSERT_GT(pane.right - pane.left, 0.0f);
    for (const float dx : {-4.0f, -2.0f, 0.0f, 4.0f}) {
        EXPECT_EQ(Hit(vm, pane.left + dx, 1000).element, ElementId::DetailsSplitter) << "dx " << dx;
    }
    // Further left lies the pane (its scroll bar at its right edge); further right the details.
    const HitResult left = Hit(vm, pane.left - 5.0f, 1000);
    EXPECT_NE(left.element, ElementId::DetailsSplitter);
    EXPECT_EQ(left.pane, 0);
    EXPECT_EQ(Hit(vm, pane.left + 5.0f, 1000).element, ElementId::None);
    // Above the pane's top the toolbar band answers, not the splitter.
    EXPECT_NE(Hit(vm, pane.left, pane.top - 1).element, ElementId::DetailsSplitter);

    // At 150 % the band is 6 pixels wide on either side.
    renderer_.SetDpiScale(1.5f);
    const D2D1_RECT_F wide = renderer_.DetailsPaneRect(kWidth * 1.5f, kHeight);
    const auto at = [&](float x) {
        return Rules(vm, x, 1000, kWidth * 1.5f, kHeight).element;
    };
    EXPECT_EQ(at(wide.left - 6.0f), ElementId::DetailsSplitter);
    EXPECT_EQ(at(wide.left + 6.0f), ElementId::DetailsSplitter);
    EXPECT_NE(at(wide.left - 6.5f), ElementId::DetailsSplitter);
    EXPECT_EQ(at(wide.left + 6.5f), ElementId::None);
}

TEST_F(DetailsPaneTest, EveryControlOfOneItemIsHitAndTheRestIsNone) {
    const WindowViewModel vm = With(OneFile());
    const D2D1_RECT_F pane = Pane();
    ASSERT_FLOAT_EQ(pane.left, 936.0f);
    ASSERT_FLOAT_EQ(pane.top, 140.0f);
    const float u = 140.0f + 12.0f + 182.5f;
    const struct {
        const char* name;
        float x, y;
        ElementId element;
        int32_t index;
    } cases[] = {
        {"preview", 1100, 200, ElementId::DetailsPreviewBox, -1},
        {"collapse bar", 1100, u + 10, ElementId::DetailsCollapse, -1},
        {"preview toggle", 1200, u + 40, ElementId::DetailsPreviewToggle, -1},
        {"favorite", 1226, u + 40, ElementId::DetailsFavorite, -1},
        {"rename", 1250, u + 40, ElementId::DetailsRename, -1},
        {"open", 960, u + 100, ElementId::DetailsOpen, -1},
        {"open in new tab", 1050, u + 100, ElementId::DetailsOpenInNewTab, -1},
        {"copy path", 1150, u + 100, ElementId::DetailsCopyPath, -1},
        {"more", 1250, u + 100, ElementId::DetailsMore, -1},
        {"general header", 1000, u + 150, ElementId::DetailsSectionToggle, 0},
        {"tags header", 1000, u + 300, ElementId::DetailsSectionToggle, 2},
        {"add tag", 1000, u + 330, ElementId::DetailsAddTag, -1},
        {"second chip", 990, u + 360, ElementId::DetailsTagChip, 9},
        {"attributes header", 1000, u + 400, ElementId::DetailsSectionToggle, 1},
        {"read-only", 1000, u + 430, ElementId::DetailsAttribute, 0},
        {"hidden", 1100, u + 430, ElementId::DetailsAttribute, 1},
        {"system attribute", 1220, u + 430, ElementId::DetailsAttribute, 2},
        {"security header", 1000, u + 470, ElementId::DetailsSectionToggle, 3},
        {"system properties", 1240, u + 490, ElementId::DetailsSystemProperties, -1},
        {"other header", 1000, u + 550, ElementId::DetailsSectionToggle, 4},
        // Nothing: the left margin, the gap under the collapse bar, left of the small buttons, between
        // two actions, the general lines, the other section's body and below the content.
        {"left margin", 942, 600, ElementId::None, -1},
        {"under the bar", 1100, u + 30, ElementId::None, -1},
        {"left of the small buttons", 1100, u + 40, ElementId::None, -1},
        {"between two actions", 1025, u + 100, ElementId::None, -1},
        {"general lines", 1000, u + 200, ElementId::None, -1},
        {"other body", 1000, u + 600, ElementId::None, -1},
        {"below the content", 1000, 1300, ElementId::None, -1},
    };
    for (const auto& c : cases) {
        const HitResult hit = Hit(vm, c.x, c.y);
        EXPECT_EQ(hit.element, c.element) << c.name;
        EXPECT_EQ(hit.index, c.index) << c.name;
        EXPECT_EQ(hit.pane, -1) << c.name << ": never a pane element";
    }

    // While tags cannot be changed the add-tag button and the chips answer nothing.
    DetailsView fixed = OneFile();
    fixed.tags_editable = false;
    const WindowViewModel untagged = With(fixed);
    EXPECT_EQ(Hit(untagged, 1000, u + 330).element, ElementId::None) << "add tag";
    EXPECT_EQ(Hit(untagged, 990, u + 360).element, ElementId::None) << "second chip";
    EXPECT_EQ(Hit(untagged, 1000, u + 300).element, ElementId::DetailsSectionToggle) << "the tags header still folds";
}

TEST_F(DetailsPaneTest, SeveralItemsHaveNoActionRowAndNoSmallButtons) {
    DetailsView d = OneFile();
    d.selected_count = 3;
    const WindowViewModel vm = With(d);
    const float u = 140.0f + 12.0f + 182.5f;
    DetailsPaneLayout layout;
    LayoutDetailsPane(Pane(), 1.0f, d, nullptr, nullptr, 182.5f, layout);
    for (const D2D1_RECT_F* r : {&layout.open_button, &layout.open_in_tab_button, &layout.copy_path_button,
                                 &layout.more_button, &layout.rename_button, &layout.favorite_button,
                                 &layout.preview_toggle}) {
        EXPECT_TRUE(IsZero(*r));
    }
    // The general header follows 46 + 64 DIP after the buttons' line: 12 lower than for one item.
    EXPECT_FLOAT_EQ(layout.section_headers[0].top, u + 32 + 46 + 64 + 8);
    // Where the four actions of one item lie, nothing is hit.
    for (const float x : {960.0f, 1050.0f, 1150.0f, 1250.0f}) {
        EXPECT_EQ(Hit(vm, x, u + 100).element, ElementId::None) << x;
    }
    EXPECT_EQ(Hit(vm, 1250, u + 40).element, ElementId::None) << "no rename button";
    EXPECT_EQ(Hit(vm, 1000, u + 150).element, ElementId::DetailsSectionToggle) << "the general header";
}

// With the details collapsed under a shown preview, the layout places no small buttons, so the
// preview toggle is not hit either; the collapse bar still brings the details back.
TEST_F(DetailsPaneTest, DetailsCollapsedUnderThePreviewLeaveOnlyThePreviewAndItsBar) {
    DetailsView d = OneFile();
    d.details_collapsed = true;
    const WindowViewModel vm = With(d);
    const D2D1_RECT_F pane = Pane();
    const float u = 140.0f + 12.0f + 182.5f;
    DetailsPaneLayout layout;
    LayoutDetailsPane(pane, 1.0f, d, nullptr, nullptr, 182.5f, layout);
    EXPECT_TRUE(IsZero(layout.preview_toggle));
    EXPECT_TRUE(layout.section_headers.empty());
    EXPECT_FLOAT_EQ(layout.content_height, (pane.bottom - pane.top));

    EXPECT_EQ(Hit(vm, 1100, 200).element, ElementId::DetailsPreviewBox);
    EXPECT_EQ(Hit(vm, 1100, u + 10).element, ElementId::DetailsCollapse);
    const struct {
        const char* name;
        float x, y;
    } gone[] = {
        {"preview toggle", 1200, u + 40}, {"rename", 1250, u + 40},        {"open", 960, u + 100},
        {"general header", 1000, u + 150}, {"add tag", 1000, u + 330},     {"read-only", 1000, u + 430},
        {"system properties", 1240, u + 490},
    };
    for (const auto& c : gone) EXPECT_EQ(Hit(vm, c.x, c.y).element, ElementId::None) << c.name;

    // A hidden preview with collapsed details keeps the whole flow, toggle included, and no bar.
    d.preview_shown = false;
    const WindowViewModel hidden = With(d);
    EXPECT_EQ(Hit(hidden, 1100, 155).element, ElementId::None) << "no preview box, no bar";
    EXPECT_EQ(Hit(hidden, 1200, 152 + 32 + 8).element, ElementId::DetailsPreviewToggle);
    EXPECT_EQ(Hit(hidden, 960, 152 + 78 + 8).element, ElementId::DetailsOpen);
}

TEST_F(DetailsPaneTest, WithoutASelectionOrWhileHiddenThePaneHasNoControls) {
    DetailsView d = OneFile();
    d.has_selection = false;
    const WindowViewModel empty = With(d);
    for (const float y : {200.0f, 400.0f, 600.0f}) EXPECT_EQ(Hit(empty, 1100, y).element, ElementId::None) << y;
    EXPECT_EQ(Hit(empty, 936, 600).element, ElementId::DetailsSplitter);

    // A view model that does not show the details pane has no splitter and no controls there.
    WindowViewModel off = With(OneFile());
    off.details_visible = false;
    EXPECT_EQ(Hit(off, 936, 600).element, ElementId::None);
    EXPECT_EQ(Hit(off, 960, 140.0f + 12.0f + 182.5f + 100).element, ElementId::None);
}

}  // namespace
}  // namespace quorl::ui
