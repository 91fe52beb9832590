/*
 * Checks the binary tree that divides a tab among its panes: geometry, text form, presets, drops,
 * tearing off and putting back. Trees are written in preorder, V for children side by side, H for
 * stacked ones and P for a pane, so VPHPP is pane 0 on the left with pane 1 above pane 2 on the
 * right. Tabs own the panes while the tree only points at them, so many tests check the text, the
 * listed panes and the owned panes separately. MakeTab builds the starting tabs; most tests then
 * run one table of rows against them.
 */
#include "app/panes/pane_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"

namespace quorl::app {
namespace {

// Used for ratios as well as pixel coordinates. Tests that compare with a rounded literal need a
// wider tolerance of their own.
constexpr float kTolerance = 0.001f;

// A layout tab of `count` new panes whose tree is the given text over them in order.
std::unique_ptr<LayoutTab> MakeTab(size_t count, const std::wstring& text) {
    // The text decides how many of the panes are shown, and nothing here checks that it matches
    // `count`. Some tests rely on this: two panes with the text P give a tab that owns a pane its
    // tree does not show.
    auto tab = std::make_unique<LayoutTab>();
    std::vector<Pane*> order;
    for (size_t i = 0; i < count; ++i) {
        tab->panes.push_back(std::make_unique<Pane>());
        tab->panes.back()->path = L"C:\\pane" + std::to_wstring(i);
        order.push_back(tab->panes.back().get());
    }
    // The parser advances both: `position` is the next letter of the text and `cursor` the next
    // pane of `order` to hand to a leaf. They start at 0 for a whole tree.
    size_t position = 0;
    size_t cursor = 0;
    tab->layout_root = ParseLayoutText(text, position, order, cursor);
    // Derived from the tree rather than passed in, so that kind and tree agree at the start of a
    // test. A tree that matches no preset, such as HVPPP, gets kind 5.
    tab->layout_kind = LayoutKindOfTree(tab->layout_root.get());
    return tab;
}

std::vector<std::wstring> PathsOf(const std::vector<Pane*>& panes) {
    std::vector<std::wstring> paths;
    for (const Pane* pane : panes) paths.push_back(pane->path);
    return paths;
}

// The limit is worked out on the length left after the splitter. At width 1000 that is 992, and
// 160 / 992 is about 0.161, so a ratio of 0.9 is held at 0.839. At width 100 the same 160 px would
// exceed the 92 left, so 35 percent applies instead and 0.9 becomes 0.65.
TEST(PaneLayoutTest, SplitRatiosAreHeldSoEachChildKeepsItsShare) {
    struct Row {
        const char* name;
        float width;
        float ratio;
        float used;
    };
    const Row rows[] = {
        {"wide window holds 80 px of 20 splitters", 1000, 0.9f, 1.0f - 160.0f / 992.0f},
        {"wide window, small ratio", 1000, 0.05f, 160.0f / 992.0f},
        {"ratio inside the limits is kept", 1000, 0.3f, 0.3f},
        {"narrow window keeps 35 percent", 100, 0.9f, 0.65f},
        {"narrow window, small ratio", 100, 0.1f, 0.35f},
        {"one pixel gives 12 percent", 1, 0.95f, 0.88f},
    };
    for (const Row& row : rows) {
        // The height of 500 differs from the widths in the table, so measuring a vertical split
        // along the wrong axis would give other limits.
        const LayoutRect rect{0, 0, row.width, 500};
        EXPECT_NEAR(ClampSplitRatio(row.ratio, rect, 1, 8), row.used, kTolerance) << row.name;
    }
}

// VPHPP has one divider of each direction, so both axes are covered. The divider list must be in
// preorder, parent before child: index 0 is the root and index 1 its second child.
TEST(PaneLayoutTest, ScaledLayoutKeepsAGapOfEightDipAndPreordersTheDividers) {
    const struct {
        float scale;
        float gap;
    } cases[] = {{1.0f, 8.0f}, {1.5f, 12.0f}, {2.0f, 16.0f}, {0.5f, 4.0f}};
    for (const auto& c : cases) {
        std::unique_ptr<LayoutTab> tab = MakeTab(3, L"VPHPP");
        std::vector<PaneRect> panes;
        std::vector<SplitterHit> dividers;
        tab->layout_root->LayoutScaled({0, 0, 1000, 600}, c.scale, panes, &dividers);
        // The sizes are asserted, not just expected, because the lines below index into both
        // vectors.
        ASSERT_EQ(panes.size(), 3u) << c.scale;
        ASSERT_EQ(dividers.size(), 2u) << c.scale;
        EXPECT_EQ(dividers[0].node, tab->layout_root.get()) << "the root's divider comes first";
        EXPECT_EQ(dividers[1].node, tab->layout_root->second.get());
        EXPECT_EQ(dividers[0].vertical, 1u);
        EXPECT_EQ(dividers[1].vertical, 0u);
        EXPECT_NEAR(panes[1].rect.left - panes[0].rect.right, c.gap, kTolerance) << c.scale;
        EXPECT_NEAR(panes[2].rect.top - panes[1].rect.bottom, c.gap, kTolerance) << c.scale;
        // The band can be wider than the gap. At scale 0.5 the gap is 4 pixels and the band 8, so
        // it reaches 2 pixels into the pane on each side; at scale 1.5 both are 12.
        const float band = dividers[0].hit_rect.right - dividers[0].hit_rect.left;
        EXPECT_NEAR(band, std::max(8.0f, c.gap), kTolerance) << "the band is never narrower than 8 pixels";
        EXPECT_NEAR((dividers[0].hit_rect.left + dividers[0].hit_rect.right) / 2,
                    (panes[0].rect.right + panes[1].rect.left) / 2, kTolerance)
            << "the band is centred on the gap";
        // A divider's parent rectangle is the area its own split divides, not the whole window.
        // Here it is the root's right part, which begins where pane 1 begins and has the full
        // height. DragSplitter takes such a rectangle to turn a pointer position into a ratio.
        EXPECT_EQ(dividers[1].parent_rect, (LayoutRect{panes[1].rect.left, 0, 1000, 600}));
    }
}

// The rectangle starts at (100, 20) instead of the origin, so a layout that forgot to add the
// offset would fail.
TEST(PaneLayoutTest, LayoutPlacesPanesAndSplitterBandAtTheHeldRatio) {
    std::unique_ptr<LayoutTab> tab = MakeTab(2, L"VPP");
    tab->layout_root->ratio = 0.9f;
    std::vector<PaneRect> panes;
    std::vector<SplitterHit> splitters;
    tab->layout_root->Layout({100, 20, 1100, 620}, 8, panes, &splitters);
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0].pane, tab->panes[0].get());
    // The usable width is 992 and the right pane keeps 160 of it, so the left pane gets 832 and
    // ends at 932. The tolerance is wider here because 0.8387 is a rounded share.
    EXPECT_NEAR(panes[0].rect.right, 100 + 992 * 0.8387f, 0.1f);
    EXPECT_NEAR(panes[1].rect.left, panes[0].rect.right + 8, kTolerance);
    EXPECT_EQ(panes[1].rect.right, 1100);
    EXPECT_EQ(panes[1].rect.top, 20);
    EXPECT_NEAR(tab->layout_root->ratio, 0.9f, kTolerance) << "the stored ratio is not changed by the layout";
    ASSERT_EQ(splitters.size(), 1u);
    EXPECT_EQ(splitters[0].node, tab->layout_root.get());
    EXPECT_NEAR(splitters[0].hit_rect.left, panes[0].rect.right, kTolerance);
    EXPECT_NEAR(splitters[0].hit_rect.right, panes[1].rect.left, kTolerance);
    EXPECT_EQ(splitters[0].parent_rect, (LayoutRect{100, 20, 1100, 620}));
}

// The pointer stands for the middle of the splitter, so half its thickness is taken off first: x =
// 504 with a splitter of 8 gives 500, and 500 / 992 is the ratio. The result goes through the same
// limits as ClampSplitRatio, and is both returned and stored in the node.
TEST(PaneLayoutTest, DraggingASplitterSetsTheClampedRatio) {
    struct Row {
        const char* name;
        uint32_t vertical;
        float x;
        float y;
        float ratio;
    };
    const Row rows[] = {
        {"vertical to the middle", 1, 504, 0, 500.0f / 992.0f},
        {"vertical far right is held", 1, 990, 0, 1.0f - 160.0f / 992.0f},
        {"horizontal uses the pointer's y", 0, 900, 204, 200.0f / 992.0f},
    };
    for (const Row& row : rows) {
        PaneLayoutNode node;
        node.is_leaf = false;
        node.vertical = row.vertical;
        const float ratio = node.DragSplitter({0, 0, 1000, 1000}, 8, row.x, row.y);
        EXPECT_NEAR(ratio, row.ratio, kTolerance) << row.name;
        EXPECT_NEAR(node.ratio, row.ratio, kTolerance) << row.name;
    }
}

// With a band share of 0.25, a 400 pixel side has bands of 100 pixels. The point (10, 10) is
// equally near to the left and top edges, so the order in which edges are compared decides it.
// Left and top coordinates belong to the rectangle, right and bottom ones do not, so x = 400 gives
// no zone.
TEST(PaneLayoutTest, DropZonesOfPoints) {
    struct Row {
        const char* name;
        LayoutRect rect;
        int32_t x;
        int32_t y;
        DropZone zone;
    };
    const Row rows[] = {
        {"centre", {0, 0, 400, 400}, 200, 200, kDropCentre},
        {"left band", {0, 0, 400, 400}, 10, 200, kDropLeft},
        {"corner: left wins the tie", {0, 0, 400, 400}, 10, 10, kDropLeft},
        {"right band", {0, 0, 400, 400}, 390, 200, kDropRight},
        {"bottom band", {0, 0, 400, 400}, 200, 395, kDropBottom},
        {"right edge is outside", {0, 0, 400, 400}, 400, 200, kDropNone},
        {"no width", {0, 0, 0, 400}, 0, 200, kDropNone},
    };
    for (const Row& row : rows) EXPECT_EQ(DropZoneInRect(row.rect, row.x, row.y, 0.25f), row.zone) << row.name;
}

// A preset with too few panes, or a kind that is no preset, falls back to a single leaf instead of
// failing. With no panes at all the tree is still one leaf, which has no pane to list.
TEST(PaneLayoutTest, TreeKindsAndPresets) {
    struct Row {
        const char* name;
        int32_t kind;
        size_t panes;
        const wchar_t* text;
    };
    const Row rows[] = {
        {"one pane", 0, 1, L"P"},
        {"side by side", 1, 2, L"VPP"},
        {"stacked", 2, 2, L"HPP"},
        {"one plus two", 3, 3, L"VPHPP"},
        {"grid", 4, 4, L"HVPPVPP"},
        {"grid from three panes", 4, 3, L"P"},
        {"custom kind is one pane", 5, 3, L"P"},
        {"unknown kind is one pane", 7, 3, L"P"},
        {"no panes", 1, 0, L"P"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<LayoutTab> tab = MakeTab(row.panes, L"P");
        std::vector<Pane*> panes;
        for (const auto& pane : tab->panes) panes.push_back(pane.get());
        std::unique_ptr<PaneLayoutNode> tree = BuildPresetLayout(row.kind, panes);
        EXPECT_EQ(LayoutText(tree.get()), row.text) << row.name;
        std::vector<Pane*> listed;
        CollectLayoutPanes(tree.get(), listed);
        // A tree of n leaves has n - 1 splits and so 2n - 1 letters, which makes size / 2 + 1 the
        // leaf count: VPHPP has 5 letters and 3 leaves. The minimum covers the row without panes,
        // whose one leaf is empty.
        const size_t shown = std::min<size_t>(row.panes, std::wstring(row.text).size() / 2 + 1);
        EXPECT_EQ(listed, std::vector<Pane*>(panes.begin(), panes.begin() + shown)) << row.name;
    }
    // Unknown kinds count as one pane, in line with the single leaf built for them. Kind 5, the
    // custom tree, has no fixed count and gives 0.
    EXPECT_EQ(PresetPaneCount(7), 1u);
    EXPECT_EQ(PresetPaneCount(-1), 1u);
    EXPECT_EQ(PresetPaneCount(5), 0u);
    // Three panes alone do not make kind 3; the shape has to match as well. HVPPP has its pair on
    // top instead of on the right, so it is custom.
    EXPECT_EQ(LayoutKindOfTree(MakeTab(3, L"HVPPP")->layout_root.get()), 5);
    EXPECT_EQ(LayoutKindOfTree(MakeTab(3, L"VPHPP")->layout_root.get()), 3);
}

TEST(PaneLayoutTest, ParsingGivesPanesInOrderOrNothing) {
    struct Row {
        const char* name;
        std::wstring text;
        size_t panes;
        const wchar_t* parsed;  // null: no tree
    };
    // Seven letters, four panes and three splits, are accepted elsewhere in these tests. The last
    // row is well-formed and has enough panes, but its nine letters are refused all the same.
    const Row rows[] = {
        {"side by side", L"VPP", 2, L"VPP"},
        {"too few panes", L"VPP", 1, nullptr},
        {"a split without children", L"V", 2, nullptr},
        {"other letters read as stacked", L"XPP", 2, L"HPP"},
        {"custom tree", L"HVPPP", 3, L"HVPPP"},
        {"empty", L"", 1, nullptr},
        {"longer than any layout", L"VVVVPPPPP", 5, nullptr},
    };
    for (const Row& row : rows) {
        std::unique_ptr<LayoutTab> tab = MakeTab(row.panes, L"P");
        std::vector<Pane*> panes;
        for (const auto& pane : tab->panes) panes.push_back(pane.get());
        size_t position = 0;
        size_t cursor = 0;
        // The tab made above only supplies the panes. `position` and `cursor` restart at 0 because
        // this parse is independent of the one in MakeTab.
        std::unique_ptr<PaneLayoutNode> tree = ParseLayoutText(row.text, position, panes, cursor);
        if (!row.parsed) {
            EXPECT_EQ(tree.get(), nullptr) << row.name;
            continue;
        }
        ASSERT_NE(tree.get(), nullptr) << row.name;
        EXPECT_EQ(LayoutText(tree.get()), row.parsed) << row.name;
        std::vector<Pane*> listed;
        CollectLayoutPanes(tree.get(), listed);
        EXPECT_EQ(listed, panes) << row.name;
        // The parser stops after one complete tree, so the caller has to compare the position with
        // the text's length to notice letters left over.
        EXPECT_EQ(position, row.text.size()) << row.name;
    }
}

// The text is well-formed and there is a pane for each leaf, so nothing but its size speaks
// against it. A cursor still at 0 shows that no pane was handed out before the refusal.
TEST(PaneLayoutTest, AMillionLetterTreeIsRefusedWithoutNesting) {
    // Read node by node this would nest a million calls deep and overflow the stack.
    const size_t splits = 1000000;
    std::wstring text(splits, L'V');
    text.append(splits + 1, L'P');
    Pane pane;
    const std::vector<Pane*> panes(splits + 1, &pane);
    size_t position = 0;
    size_t cursor = 0;
    EXPECT_EQ(ParseLayoutText(text, position, panes, cursor).get(), nullptr);
    EXPECT_EQ(cursor, 0u);
}

// The target leaf becomes a vertical split that holds the old pane on one side and the whole
// dragged tree on the other. Dropping VPP on the right gives V, P, VPP; dropping it on the left
// gives V, VPP, P. Only the stacked pair on the right happens to form a preset, kind 3.
TEST(PaneLayoutTest, TabDroppedOnAPaneEdgeSplitsThatPane) {
    struct Row {
        const char* name;
        const wchar_t* dragged;
        size_t dragged_panes;
        int32_t x;
        const wchar_t* merged;
        int32_t kind;
    };
    const Row rows[] = {
        {"stacked pair on the right edge", L"HPP", 2, 990, L"VPHPP", 3},
        {"side-by-side pair on the right edge", L"VPP", 2, 990, L"VPVPP", 5},
        {"side-by-side pair on the left edge", L"VPP", 2, 10, L"VVPPP", 5},
    };
    for (const Row& row : rows) {
        std::unique_ptr<LayoutTab> tab = MakeTab(1, L"P");
        std::unique_ptr<LayoutTab> dragged = MakeTab(row.dragged_panes, row.dragged);
        const Pane* kept = tab->panes[0].get();
        // Collected before the merge, because the dragged tab is moved away below while its panes
        // live on in the merged tab.
        std::vector<Pane*> added = ListLayoutPanes(*dragged);
        // Starts at a value that is no edge zone, so the comparison below fails if the plan does
        // not write it.
        int32_t zone = -1;
        const SplitDropPlan plan =
            PlanSplitDrop(*tab, dragged->panes.size(), {0, 0, 1000, 600}, 1.0f, row.x, 300, &zone);
        EXPECT_EQ(plan.target_pane, kept) << row.name;
        EXPECT_EQ(zone, static_cast<int32_t>(plan.zone)) << row.name;
        ASSERT_TRUE(tab->CanMergeTab(*dragged, plan)) << row.name;
        ASSERT_TRUE(tab->MergeTab(std::move(dragged), plan)) << row.name;
        EXPECT_EQ(LayoutText(tab->layout_root.get()), row.merged) << row.name;
        EXPECT_EQ(tab->layout_kind, row.kind) << row.name;
        ASSERT_EQ(tab->panes.size(), 3u) << row.name;
        EXPECT_EQ(ListLayoutPanes(*tab).size(), 3u) << row.name;
        // The dragged tab's focused pane has the focus in the merged tab.
        EXPECT_EQ(tab->ActivePane(), added[0]) << row.name;
        EXPECT_TRUE(tab->ActivePane()->is_active) << row.name;
    }
}

// A tab holds at most four panes. A refused merge must leave the target as it was, which is why
// tree and pane count are checked again afterwards.
TEST(PaneLayoutTest, MergesThatWouldNotFitAreRefused) {
    std::unique_ptr<LayoutTab> full = MakeTab(4, L"HVPPVPP");
    std::unique_ptr<LayoutTab> one = MakeTab(1, L"P");
    SplitDropPlan edge;
    // Kind 5 marks a plan that splits one pane at an edge, given by target pane and zone. Preset
    // plans use insert positions instead.
    edge.layout_kind = 5;
    edge.target_pane = full->panes[0].get();
    edge.zone = kDropRight;
    EXPECT_FALSE(full->CanMergeTab(*one, edge));
    EXPECT_FALSE(full->MergeTab(std::move(one), edge));
    EXPECT_EQ(LayoutText(full->layout_root.get()), L"HVPPVPP");
    EXPECT_EQ(full->panes.size(), 4u);

    // A tab with a pane that its tree does not show cannot be merged: the hidden pane would be lost.
    std::unique_ptr<LayoutTab> target = MakeTab(1, L"P");
    std::unique_ptr<LayoutTab> hiding = MakeTab(2, L"P");
    SplitDropPlan beside;
    beside.layout_kind = 5;
    beside.target_pane = target->panes[0].get();
    beside.zone = kDropLeft;
    // A count of 0 reports that the owned panes and the tree's leaves disagree, here two panes
    // against one leaf.
    EXPECT_EQ(ConsistentPaneCount(*hiding), 0u);
    EXPECT_FALSE(target->MergeTab(std::move(hiding), beside));
    EXPECT_EQ(LayoutText(target->layout_root.get()), L"P");
}

TEST(PaneLayoutTest, PresetPlansAreCheckedAndMergeInOrder) {
    struct Row {
        const char* name;
        uint32_t kind;
        // Positions are indexes into the merged list, not into the existing one: {1} with a and b
        // gives a, n, b. An empty `existing_order` keeps the present order; otherwise it must name
        // each existing index once, so {1, 1} is refused.
        std::vector<uint64_t> positions;
        std::vector<uint64_t> existing_order;
        bool valid;
        std::vector<std::wstring> order;  // for a valid plan: existing a, b, new n
    };
    const Row rows[] = {
        {"new pane in the middle", 3, {1}, {}, true, {L"a", L"n", L"b"}},
        {"existing panes swapped", 3, {2}, {1, 0}, true, {L"b", L"a", L"n"}},
        {"kind does not fit the count", 4, {1}, {}, false, {}},
        {"position past the end", 3, {3}, {}, false, {}},
        {"no positions", 3, {}, {}, false, {}},
        {"order not a permutation", 3, {0}, {1, 1}, false, {}},
    };
    Pane a;
    a.path = L"a";
    Pane b;
    b.path = L"b";
    Pane n;
    n.path = L"n";
    for (const Row& row : rows) {
        SplitDropPlan plan;
        plan.layout_kind = row.kind;
        plan.insert_positions = row.positions;
        plan.existing_order = row.existing_order;
        // Two existing panes and one new one make three, so kind 4, which needs four, is invalid,
        // and 2 is the last usable position.
        EXPECT_EQ(plan.IsValidPreset(2, 1), row.valid) << row.name;
        if (row.valid) {
            // Merging is tried only for valid plans; the validity check has to come first.
            EXPECT_EQ(PathsOf(MergePaneOrder({&a, &b}, {&n}, plan)), row.order) << row.name;
        }
    }
}

// The slot records what the tab loses when the pane goes: index, kind, tree text, ratios and
// target role. Putting the pane back rebuilds the tree from that text and those ratios, so the
// split returns at 0.3.
TEST(PaneLayoutTest, TearingOffAndPuttingBackKeepsTheRatio) {
    std::unique_ptr<LayoutTab> tab = MakeTab(2, L"VPP");
    tab->layout_root->ratio = 0.3f;
    tab->target_pane_index = 1;
    // Panes change owner but are not copied, so these pointers can identify them in either tab
    // throughout the test.
    Pane* first = tab->panes[0].get();
    Pane* second = tab->panes[1].get();

    DetachedPaneSlot slot;
    std::unique_ptr<LayoutTab> torn = DetachPane(*tab, second, slot);
    ASSERT_NE(torn.get(), nullptr);
    EXPECT_EQ(slot.index, 1u);
    EXPECT_EQ(slot.layout_kind, 1u);
    EXPECT_EQ(slot.layout_text, L"VPP");
    EXPECT_EQ(slot.ratios, std::vector<float>{0.3f});
    EXPECT_TRUE(slot.was_target);
    EXPECT_EQ(LayoutText(tab->layout_root.get()), L"P");
    EXPECT_EQ(tab->layout_kind, 0);
    ASSERT_EQ(tab->panes.size(), 1u);
    EXPECT_EQ(tab->panes[0].get(), first);
    ASSERT_EQ(torn->panes.size(), 1u);
    EXPECT_EQ(torn->panes[0].get(), second);
    EXPECT_EQ(LayoutText(torn->layout_root.get()), L"P");
    EXPECT_TRUE(second->is_active);

    ASSERT_TRUE(CanReinsertPane(*tab, *torn, slot));
    ASSERT_TRUE(ReinsertPane(*tab, std::move(torn), slot));
    EXPECT_EQ(LayoutText(tab->layout_root.get()), L"VPP");
    EXPECT_EQ(tab->layout_kind, 1);
    EXPECT_NEAR(tab->layout_root->ratio, 0.3f, kTolerance);
    EXPECT_EQ(ListLayoutPanes(*tab), (std::vector<Pane*>{first, second}));
    EXPECT_EQ(tab->ActivePane(), second);
    EXPECT_EQ(tab->target_pane_index, 1);
    EXPECT_TRUE(second->is_current);
}

// The tab holds one pane and gets one back, so the saved text must have exactly two leaves. VPPP
// is a complete tree with a letter left over. In VPX the X reads as a stacked split, which then
// has no children.
TEST(PaneLayoutTest, PutBackWithATreeOfTheWrongLeafCountIsRefused) {
    struct Row {
        const char* name;
        const wchar_t* text;
    };
    const Row rows[] = {
        {"one leaf too many", L"VPHPP"},
        {"no room for the pane", L"P"},
        {"not well-formed", L"VPPP"},
        {"not a tree text", L"VPX"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<LayoutTab> tab = MakeTab(1, L"P");
        std::unique_ptr<LayoutTab> torn = MakeTab(1, L"P");
        DetachedPaneSlot slot;
        // Index 1, right behind the only pane, is a proper place for the second one, so the text
        // is what makes these slots unusable.
        slot.index = 1;
        slot.layout_text = row.text;
        EXPECT_FALSE(CanReinsertPane(*tab, *torn, slot)) << row.name;
        EXPECT_FALSE(ReinsertPane(*tab, std::move(torn), slot)) << row.name;
        EXPECT_EQ(LayoutText(tab->layout_root.get()), L"P") << row.name;
        EXPECT_EQ(tab->panes.size(), 1u) << row.name;
    }
}

// The replacement preset follows from the number of panes still held: three give kind 3, two give
// kind 1 and one gives kind 0.
TEST(PaneLayoutTest, SyncTurnsACustomTreeThatNoLongerFitsIntoThePreset) {
    struct Row {
        const char* name;
        size_t held;  // panes kept of the tree's four
        int32_t kind;
        const wchar_t* text;
    };
    const Row rows[] = {
        {"three held", 3, 3, L"VPHPP"},
        {"two held", 2, 1, L"VPP"},
        {"one held", 1, 0, L"P"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<LayoutTab> tab = MakeTab(4, L"VVPPHPP");
        ASSERT_EQ(tab->layout_kind, 5) << row.name;
        // The first panes leave the tab (kept alive here, as while they move to another tab); the
        // last pane held has the focus.
        std::vector<std::unique_ptr<Pane>> gone;
        // Moving a pane out leaves a null entry in the tab, so the entries are erased right after,
        // before anything reads the list.
        for (size_t i = 0; i < 4 - row.held; ++i) gone.push_back(std::move(tab->panes[i]));
        tab->panes.erase(tab->panes.begin(), tab->panes.begin() + static_cast<std::ptrdiff_t>(4 - row.held));
        tab->active_pane_index = static_cast<int32_t>(row.held) - 1;
        Pane* focused = tab->ActivePane();
        tab->SyncLayout();
        EXPECT_EQ(tab->layout_kind, row.kind) << row.name;
        EXPECT_EQ(LayoutText(tab->layout_root.get()), row.text) << row.name;
        // The focused pane has to be among the shown ones, or the focus would sit on a pane that
        // is not visible.
        const std::vector<Pane*> listed = ListLayoutPanes(*tab);
        EXPECT_NE(std::find(listed.begin(), listed.end(), focused), listed.end()) << row.name;
    }

    // A custom tree whose panes are all held stays as it is.
    std::unique_ptr<LayoutTab> kept = MakeTab(3, L"HVPPP");
    kept->SyncLayout();
    EXPECT_EQ(LayoutText(kept->layout_root.get()), L"HVPPP");
}

TEST(PaneLayoutTest, ShownPanesKeepTheFocusedPane) {
    Pane a, b, c, d;
    // The last list names the panes to prefer. It asks for c and a, but only two fit and the
    // focused d must be shown, so a gives up its place.
    EXPECT_EQ(PickLayoutPanes({&a, &b, &c, &d}, &d, 2, {&c, &a}), (std::vector<Pane*>{&c, &d}));
    EXPECT_EQ(PickLayoutPanes({&a, &b, &c}, &a, 2, {}), (std::vector<Pane*>{&a, &b}));
    // Asking for more panes than there are returns them all, and without a focused pane nothing is
    // forced in.
    EXPECT_EQ(PickLayoutPanes({&a, &b}, nullptr, 4, {}), (std::vector<Pane*>{&a, &b}));
}

TEST(PaneLayoutTest, PreviewShowsWhereTheDroppedPanesGo) {
    std::unique_ptr<LayoutTab> tab = MakeTab(1, L"P");
    std::unique_ptr<LayoutTab> dragged = MakeTab(1, L"P");
    const LayoutRect rect{0, 0, 1000, 600};
    const SplitDropPlan plan = PlanSplitDrop(*tab, 1, rect, 1.0f, 995, 300);
    ASSERT_EQ(plan.zone, static_cast<uint32_t>(kDropRight));
    // The usable width of 992 is split in halves of 496, so the new right pane starts at 496 + 8 =
    // 504.
    EXPECT_EQ(PreviewSplitDrop(*tab, plan, rect, 1.0f, *dragged), (std::vector<LayoutRect>{{504, 0, 1000, 600}}));

    SplitDropPlan preset;
    preset.layout_kind = 2;
    preset.insert_positions = {0};
    // Position 0 of the stacked preset is the upper pane, with a height of (600 - 8) / 2 = 296.
    EXPECT_EQ(PreviewSplitDrop(*tab, preset, rect, 1.0f, *dragged), (std::vector<LayoutRect>{{0, 0, 1000, 296}}));

    SplitDropPlan too_many = preset;
    too_many.insert_positions = {0, 1};
    // Two positions for one dragged pane do not fit together, and the preview falls back to the
    // whole rectangle.
    EXPECT_EQ(PreviewSplitDrop(*tab, too_many, rect, 1.0f, *dragged), std::vector<LayoutRect>{rect});
}

TEST(PaneLayoutTest, LeavesAreInsertedAndRemovedInPlace) {
    struct Row {
        const char* name;
        const wchar_t* tree;
        size_t panes;
        size_t target;    // index of the pane whose leaf is split or removed
        // Here 0 is this table's own sign for removal; such rows never reach InsertAtLeaf.
        uint32_t zone;    // 0: remove the leaf instead
        bool done;
        const wchar_t* result;
    };
    const Row rows[] = {
        {"above the second of a pair", L"VPP", 2, 1, kDropTop, true, L"VPHPP"},
        {"below the only pane", L"P", 1, 0, kDropBottom, true, L"HPP"},
        {"centre is not an edge", L"VPP", 2, 0, kDropCentre, false, L"VPP"},
        {"remove from deep in the tree", L"VPHPP", 3, 2, 0, true, L"VPP"},
        {"remove the left of a grid", L"HVPPVPP", 4, 0, 0, true, L"HPVPP"},
        {"the only leaf stays", L"P", 1, 0, 0, false, L"P"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<LayoutTab> tab = MakeTab(row.panes, row.tree);
        // Three ratios are enough for the largest tree, four leaves with three splits. Smaller
        // trees use fewer of them.
        std::vector<float> ratios(3, 0.25f);
        tab->layout_root->ApplyRatios(ratios);
        const Pane* target = tab->panes[row.target].get();
        Pane added;
        // Both calls take the address of the root pointer because the root itself may be replaced:
        // splitting the only leaf puts a new split above it, and removing a leaf of VPP leaves its
        // sibling as the root.
        const bool done = row.zone == 0 ? RemoveLayoutLeaf(&tab->layout_root, target)
                                        : InsertAtLeaf(&tab->layout_root, target, row.zone, MakeLeaf(&added));
        EXPECT_EQ(done, row.done) << row.name;
        EXPECT_EQ(LayoutText(tab->layout_root.get()), row.result) << row.name;
        std::vector<Pane*> listed;
        CollectLayoutPanes(tab->layout_root.get(), listed);
        const bool target_shown = std::find(listed.begin(), listed.end(), target) != listed.end();
        // The target drops out of the list only after a successful removal; an insertion keeps it
        // next to the new leaf.
        EXPECT_EQ(target_shown, row.zone != 0 || !row.done) << row.name;
        if (row.zone == 0 && row.done) {
            // The sibling that takes the split's place keeps its own ratios.
            std::vector<float> kept;
            CollectSplitRatios(tab->layout_root.get(), kept);
            for (float ratio : kept) EXPECT_NEAR(ratio, 0.25f, kTolerance) << row.name;
        }
    }
}

// Active and target are stored as indexes, so they must be worked out again when the order
// changes. The target a moves from index 0 to 2 and the index has to follow it.
TEST(PaneLayoutTest, AdoptedPanesFollowTheOrderAndKeepTheTarget) {
    std::unique_ptr<LayoutTab> tab = MakeTab(2, L"VPP");
    Pane* a = tab->panes[0].get();
    Pane* b = tab->panes[1].get();
    tab->target_pane_index = 0;
    tab->compare_folders = true;
    tab->compare_only_differences = true;
    std::vector<std::unique_ptr<Pane>> handed_over;
    handed_over.push_back(std::make_unique<Pane>());
    handed_over.push_back(std::make_unique<Pane>());
    Pane* c = handed_over[0].get();
    // Set before the call to match the three panes the tab ends up with; the compare flags set
    // above cannot stay on for this kind.
    tab->layout_kind = 3;
    tab->AdoptPanes({c, b}, std::move(handed_over), c);
    // The second handed-over pane is named nowhere and goes; the pane left out of the order follows.
    ASSERT_EQ(tab->panes.size(), 3u);
    EXPECT_EQ(tab->panes[0].get(), c);
    EXPECT_EQ(tab->panes[1].get(), b);
    EXPECT_EQ(tab->panes[2].get(), a);
    EXPECT_EQ(tab->active_pane_index, 0);
    EXPECT_EQ(tab->target_pane_index, 2);
    EXPECT_TRUE(c->is_active);
    EXPECT_FALSE(a->is_active);
    EXPECT_FALSE(b->is_active);
    EXPECT_FALSE(tab->compare_folders) << "compare needs two panes side by side or stacked";
    EXPECT_FALSE(tab->compare_only_differences);
}

}  // namespace
}  // namespace quorl::app
