/*
 * Arranges the panes of a tab as a binary tree of splits and turns it into rectangles, drop plans
 * and previews. The tab's pane list owns the panes and the tree's leaves only point at them, so
 * operations that change the tree set the layout kind next and then call AdoptPanes, which brings
 * the list, its indexes and the active flags in line. Trees, layout texts and ratio lists are all
 * walked node first, then first child, then second child, and this shared order lets a torn-off
 * pane return to its old place. Dropping goes from a plan through a check to the merge, while
 * previews run the same steps on copies.
 */
#include "app/panes/pane_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/panes/layout_text.h"
#include "app/panes/window_tabs.h"

namespace quorl::app {

namespace {

bool Contains(const std::vector<Pane*>& panes, const Pane* pane) {
    return std::find(panes.begin(), panes.end(), pane) != panes.end();
}

// A pane that is not in the list gives panes.size(), so a caller checks with Contains first.
size_t IndexIn(const std::vector<Pane*>& panes, const Pane* pane) {
    return static_cast<size_t>(std::find(panes.begin(), panes.end(), pane) - panes.begin());
}

uint64_t CountPanes(std::wstring_view text) {
    return static_cast<uint64_t>(std::count(text.begin(), text.end(), L'P'));
}

// The smallest share either child of a split keeps of the extent left after the splitter.
float SmallestShare(float extent, float splitter) {
    // Share that keeps a child near 80 units, or 20 gaps if that is more, but asks for no more
    // than 35 percent of the space. With a gap of 4, an extent of 404 leaves 400 and gives 80 /
    // 400 = 0.2; an extent of 204 leaves 200, where 70 is less than 80, and gives 0.35.
    const float gap = std::max(splitter, 0.0f);
    const float available = std::max(extent - gap, 0.0f);
    // Leaves before the division below could run into a zero or tiny extent.
    if (available <= 1.0f) return 0.12f;
    const float share = std::min(0.35f * available, std::max(20.0f * gap, 80.0f)) / available;
    // The upper bound stays under 0.5 so that callers can clamp to the range from the share to one
    // minus the share; std::clamp needs its lower bound not to exceed the upper one.
    return std::clamp(share, 0.08f, 0.45f);
}

// A vertical value of 1 means that the divider stands upright and the children lie side by side,
// so the width is what gets divided.
float Extent(const LayoutRect& rect, uint32_t vertical) {
    return vertical == 1 ? rect.right - rect.left : rect.bottom - rect.top;
}

// The shared index moves on at each split, so the second subtree continues where the first one
// stopped. When the list is too short, the remaining splits keep the ratio they have. Values are
// stored unclamped, since Layout clamps them when it uses them.
void ApplyRatiosFrom(PaneLayoutNode* node, const std::vector<float>& ratios, size_t& next) {
    if (!node || node->is_leaf) return;
    if (next < ratios.size()) node->ratio = ratios[next++];
    ApplyRatiosFrom(node->first.get(), ratios, next);
    ApplyRatiosFrom(node->second.get(), ratios, next);
}

// Every node consumes one letter, so the nesting is bounded by the length that the caller checked.
std::unique_ptr<PaneLayoutNode> ParseNode(std::wstring_view text, size_t& position, const std::vector<Pane*>& panes,
                                          size_t& cursor) {
    // Text that ends too early, or a list with too few panes, returns null, and each level above
    // passes the null on, so a half-built tree never gets out.
    if (position >= text.size()) return nullptr;
    const wchar_t letter = text[position++];
    if (letter == L'P') {
        if (cursor >= panes.size()) return nullptr;
        // Leaves take the panes strictly in text order, which is why ReinsertPane has to put the
        // returning pane at its old index before it parses.
        return MakeLeaf(panes[cursor++]);
    }
    std::unique_ptr<PaneLayoutNode> first = ParseNode(text, position, panes, cursor);
    if (!first) return nullptr;
    std::unique_ptr<PaneLayoutNode> second = ParseNode(text, position, panes, cursor);
    if (!second) return nullptr;
    // A letter other than P or V becomes a split with vertical 0; the check of the letters
    // themselves is left to IsWellFormedLayoutText in CanReinsertPane. Ratios are not part of the
    // text, so each split starts at one half.
    return MakeSplit(letter == L'V' ? 1 : 0, 0.5f, std::move(first), std::move(second));
}

// A pane that only stands for a place in a preview; never shown.
std::vector<std::unique_ptr<Pane>> MakePlaceholders(size_t count) {
    std::vector<std::unique_ptr<Pane>> panes;
    for (size_t i = 0; i < count; ++i) panes.push_back(std::make_unique<Pane>());
    return panes;
}

// The pointers stay valid only as long as the given vector keeps its panes.
std::vector<Pane*> Pointers(const std::vector<std::unique_ptr<Pane>>& panes) {
    std::vector<Pane*> pointers;
    for (const std::unique_ptr<Pane>& pane : panes) pointers.push_back(pane.get());
    return pointers;
}

// The rectangles of the given panes among the laid-out ones, in their order; empty when one of
// them is missing.
std::vector<LayoutRect> RectsOf(const std::vector<PaneRect>& laid_out, const std::vector<Pane*>& wanted) {
    std::vector<LayoutRect> rects;
    for (const Pane* pane : wanted) {
        auto found = std::find_if(laid_out.begin(), laid_out.end(), [pane](const PaneRect& r) { return r.pane == pane; });
        if (found == laid_out.end()) return {};
        rects.push_back(found->rect);
    }
    return rects;
}

}  // namespace

// Number of panes that a preset kind needs. The custom kind gives 0 because it has no fixed
// number, and this makes IsValidPreset refuse it, as a total there is at least 1. An unknown kind
// counts as a single pane, matching the default case of BuildPresetLayout.
uint64_t PresetPaneCount(int32_t kind) {
    switch (kind) {
        case 0: return 1;
        case 1:
        case 2: return 2;
        case 3: return 3;
        case 4: return 4;
        case kCustomLayoutKind: return 0;
        default: return 1;
    }
}

// Relies on a new node being a leaf by default; only MakeSplit switches that off.
std::unique_ptr<PaneLayoutNode> MakeLeaf(Pane* pane) {
    auto node = std::make_unique<PaneLayoutNode>();
    node->pane = pane;
    return node;
}

std::unique_ptr<PaneLayoutNode> MakeSplit(uint32_t vertical, float ratio, std::unique_ptr<PaneLayoutNode> first,
                                          std::unique_ptr<PaneLayoutNode> second) {
    auto node = std::make_unique<PaneLayoutNode>();
    node->is_leaf = false;
    node->vertical = vertical;
    node->ratio = ratio;
    node->first = std::move(first);
    node->second = std::move(second);
    return node;
}

// Never returns null, which PreviewPresetDrop depends on. With too few panes for the kind it falls
// back to a single leaf, and surplus panes get no leaf. The shapes must agree with the texts in
// LayoutKindOfTree, or a preset would be taken for a custom layout.
std::unique_ptr<PaneLayoutNode> BuildPresetLayout(int32_t kind, const std::vector<Pane*>& panes) {
    if (panes.empty()) return MakeLeaf(nullptr);
    if (panes.size() < PresetPaneCount(kind)) return MakeLeaf(panes[0]);
    switch (kind) {
        case 1: return MakeSplit(1, 0.5f, MakeLeaf(panes[0]), MakeLeaf(panes[1]));
        case 2: return MakeSplit(0, 0.5f, MakeLeaf(panes[0]), MakeLeaf(panes[1]));
        case 3:
            // The first pane takes the full height on the left; the second sits above the third on
            // the right.
            return MakeSplit(1, 0.5f, MakeLeaf(panes[0]), MakeSplit(0, 0.5f, MakeLeaf(panes[1]), MakeLeaf(panes[2])));
        case 4:
            // Two rows of two: the first and second pane on top, the third and fourth below.
            return MakeSplit(0, 0.5f, MakeSplit(1, 0.5f, MakeLeaf(panes[0]), MakeLeaf(panes[1])),
                             MakeSplit(1, 0.5f, MakeLeaf(panes[2]), MakeLeaf(panes[3])));
        default: return MakeLeaf(panes[0]);
    }
}

// The copied leaves point at the same panes as the original, so a preview can change the copy's
// shape without touching the tab or creating panes.
std::unique_ptr<PaneLayoutNode> CloneLayout(const PaneLayoutNode* node) {
    if (!node) return nullptr;
    auto copy = std::make_unique<PaneLayoutNode>();
    copy->is_leaf = node->is_leaf;
    copy->vertical = node->vertical;
    copy->ratio = node->ratio;
    copy->pane = node->pane;
    copy->first = CloneLayout(node->first.get());
    copy->second = CloneLayout(node->second.get());
    return copy;
}

// A leaf without a pane is skipped here although LayoutText still writes a P for it, so the two
// counts can differ for such a tree.
void CollectLayoutPanes(const PaneLayoutNode* node, std::vector<Pane*>& panes) {
    if (!node) return;
    if (node->is_leaf) {
        if (node->pane) panes.push_back(node->pane);
        return;
    }
    CollectLayoutPanes(node->first.get(), panes);
    CollectLayoutPanes(node->second.get(), panes);
}

void CollectSplitRatios(const PaneLayoutNode* node, std::vector<float>& ratios) {
    if (!node || node->is_leaf) return;
    ratios.push_back(node->ratio);
    CollectSplitRatios(node->first.get(), ratios);
    CollectSplitRatios(node->second.get(), ratios);
}

void PaneLayoutNode::ApplyRatios(const std::vector<float>& ratios) {
    size_t next = 0;
    ApplyRatiosFrom(this, ratios, next);
}

// Writes the split letter before its children, so the text needs no brackets: a left pane beside
// two stacked ones becomes VPHPP.
void AppendLayoutText(const PaneLayoutNode* node, std::wstring& text) {
    if (!node) return;
    if (node->is_leaf) {
        text += L'P';
        return;
    }
    text += node->vertical == 1 ? L'V' : L'H';
    AppendLayoutText(node->first.get(), text);
    AppendLayoutText(node->second.get(), text);
}

std::wstring LayoutText(const PaneLayoutNode* node) {
    std::wstring text;
    AppendLayoutText(node, text);
    return text;
}

// The length limit applies to what is left from the position on. Position and cursor move forward
// even when parsing fails, and text left over after a complete tree is not an error here.
std::unique_ptr<PaneLayoutNode> ParseLayoutText(std::wstring_view text, size_t& position,
                                                const std::vector<Pane*>& panes, size_t& cursor) {
    if (position >= text.size() || text.size() - position > kMaxLayoutTextLength) return nullptr;
    return ParseNode(text, position, panes, cursor);
}

// Compares the shape alone, so dragged splitters do not turn a preset into a custom layout. Three
// panes with the stacked pair on the left read VHPPP, which is no preset and gives the custom
// kind.
int32_t LayoutKindOfTree(const PaneLayoutNode* node) {
    const std::wstring text = LayoutText(node);
    if (text == L"P") return 0;
    if (text == L"VPP") return 1;
    if (text == L"HPP") return 2;
    if (text == L"VPHPP") return 3;
    if (text == L"HVPPVPP") return 4;
    return kCustomLayoutKind;
}

// Returns the address of the owning pointer rather than the node, so that InsertAtLeaf can put a
// split in the leaf's place without knowing its parent. The address is good only until the tree
// changes.
std::unique_ptr<PaneLayoutNode>* FindLayoutLeaf(std::unique_ptr<PaneLayoutNode>* slot, const Pane* pane) {
    if (!slot || !*slot) return nullptr;
    PaneLayoutNode& node = **slot;
    if (node.is_leaf) return node.pane == pane ? slot : nullptr;
    if (std::unique_ptr<PaneLayoutNode>* found = FindLayoutLeaf(&node.first, pane)) return found;
    return FindLayoutLeaf(&node.second, pane);
}

// Divides the rectangle from the top of the tree down and appends to the lists without clearing
// them. A width of 1000 with a splitter of 4 and a ratio of 0.5 leaves 996, so the first child
// covers 0 to 498 and the second 502 to 1000.
void PaneLayoutNode::Layout(const LayoutRect& rect, float splitter_width, std::vector<PaneRect>& panes,
                            std::vector<SplitterHit>* splitters) {
    if (is_leaf) {
        if (pane) panes.push_back({pane, rect});
        return;
    }
    const float gap = std::max(splitter_width, 0.0f);
    const float available = std::max(Extent(rect, vertical) - gap, 0.0f);
    const float smallest = SmallestShare(Extent(rect, vertical), splitter_width);
    // The clamped value is not written back to the ratio, so a share that a small window squeezes
    // returns when the window grows.
    const float used = std::clamp(ratio, smallest, 1.0f - smallest);
    LayoutRect first_rect = rect;
    LayoutRect second_rect = rect;
    LayoutRect band = rect;
    // The band that catches the pointer is at least 8 wide even if the gap is thinner, and is
    // centred on the gap. For the gap from 498 to 502 it runs from 496 to 504 and so overlaps both
    // panes.
    const float half_band = std::max(8.0f, gap) / 2;
    if (vertical == 1) {
        const float split = rect.left + available * used;
        first_rect.right = split;
        second_rect.left = split + gap;
        band.left = split + gap / 2 - half_band;
        band.right = split + gap / 2 + half_band;
    } else {
        const float split = rect.top + available * used;
        first_rect.bottom = split;
        second_rect.top = split + gap;
        band.top = split + gap / 2 - half_band;
        band.bottom = split + gap / 2 + half_band;
    }
    // The hit holds a plain pointer to this node, so the list must be rebuilt after a change to
    // the tree. It also carries the whole rectangle of the split, the extent that a ratio refers
    // to.
    if (splitters) splitters->push_back({this, band, rect, vertical});
    if (first) first->Layout(first_rect, splitter_width, panes, splitters);
    if (second) second->Layout(second_rect, splitter_width, panes, splitters);
}

void PaneLayoutNode::LayoutScaled(const LayoutRect& rect, float scale, std::vector<PaneRect>& panes,
                                  std::vector<SplitterHit>* splitters) {
    Layout(rect, kSplitterGapDip * scale, panes, splitters);
}

float ClampSplitRatio(float ratio, const LayoutRect& rect, uint32_t vertical, float splitter_width) {
    const float smallest = SmallestShare(Extent(rect, vertical), splitter_width);
    return std::clamp(ratio, smallest, 1.0f - smallest);
}

// Reverses the arithmetic of Layout so that the middle of the gap follows the pointer. In a width
// of 1000 with a gap of 4, a pointer at 300 gives 298 / 996, and Layout then puts the gap at 298
// to 302. The rectangle must be that of this split, not of the whole tab.
float PaneLayoutNode::DragSplitter(const LayoutRect& rect, float splitter_width, float x, float y) {
    const float pointer = vertical == 1 ? x : y;
    const float start = vertical == 1 ? rect.left : rect.top;
    const float end = vertical == 1 ? rect.right : rect.bottom;
    const float gap = std::max(splitter_width, 0.0f);
    // The lower limit of 1 avoids a division by zero when the rectangle is no larger than the gap.
    const float raw = (pointer - start - gap / 2) / std::max(end - start - gap, 1.0f);
    ratio = ClampSplitRatio(raw, rect, vertical, splitter_width);
    return ratio;
}

// Zero inside the rectangle and on its edges; past a corner it is the straight line, so 3 to the
// left and 4 above gives 5.
float DistanceToRect(const LayoutRect& rect, int32_t x, int32_t y) {
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    const float dx = px < rect.left ? rect.left - px : (px > rect.right ? px - rect.right : 0.0f);
    const float dy = py < rect.top ? rect.top - py : (py > rect.bottom ? py - rect.bottom : 0.0f);
    return std::sqrt(dx * dx + dy * dy);
}

// Finds the edge whose band the point lies in. The band is a share of the size: in a pane of 400
// by 200 with a band of 0.25, the side bands are 100 wide and the top and bottom bands 50 high.
// The point 30, 40 is then 0.3 into the left band and 0.8 into the top one, so left wins.
DropZone DropZoneInRect(const LayoutRect& rect, int32_t x, int32_t y, float band) {
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    // Written as a negated comparison so that a size that is not a number is refused as well as an
    // empty one.
    if (!(width > 0) || !(height > 0)) return kDropNone;
    if (px < rect.left || px >= rect.right || py < rect.top || py >= rect.bottom) return kDropNone;
    const float across = band * width;
    const float down = band * height;
    // In the order that wins ties: left, right, top, bottom.
    const float distances[4] = {(px - rect.left) / across, (rect.right - px) / across, (py - rect.top) / down,
                                (rect.bottom - py) / down};
    constexpr DropZone zones[4] = {kDropLeft, kDropRight, kDropTop, kDropBottom};
    const float smallest = *std::min_element(std::begin(distances), std::end(distances));
    // A value of 1 or more means that the point lies beyond all four bands.
    if (smallest >= 1.0f) return kDropCentre;
    for (size_t i = 0; i < 4; ++i) {
        if (distances[i] == smallest) return zones[i];
    }
    return kDropCentre;
}

// Chooses which panes a preset shows: those already in the tree first, then others from the list,
// with the focused pane always among them. The result follows the list order. With the list A B C
// D, the tree C A, a count of 3 and D focused, C A B are taken, D replaces B, and the result is A
// C D.
std::vector<Pane*> PickLayoutPanes(const std::vector<Pane*>& panes, Pane* focused, uint64_t count,
                                   const std::vector<Pane*>& tree_order) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, panes.size()));
    std::vector<Pane*> taken;
    for (const std::vector<Pane*>* source : {&tree_order, &panes}) {
        for (Pane* pane : *source) {
            if (taken.size() >= wanted) break;
            // A tree pane that the list no longer holds would take a place and then drop out,
            // leaving the layout short of panes.
            if (pane && !Contains(taken, pane) && Contains(panes, pane)) taken.push_back(pane);
        }
    }
    // The last one taken gives way because it has the weakest claim to a place.
    if (!taken.empty() && focused && !Contains(taken, focused) && Contains(panes, focused)) taken.back() = focused;
    std::vector<Pane*> ordered;
    for (Pane* pane : panes) {
        if (pane && Contains(taken, pane) && !Contains(ordered, pane)) ordered.push_back(pane);
    }
    return ordered;
}

// Removes a leaf by letting its sibling take the place of their common split, so no split is left
// with one child. A tree that is a single leaf is refused, which keeps the last pane in place. The
// ratio of the dissolved split is lost.
bool RemoveLayoutLeaf(std::unique_ptr<PaneLayoutNode>* root, const Pane* pane) {
    if (!root || !*root || (*root)->is_leaf) return false;
    PaneLayoutNode& split = **root;
    auto is_leaf_of = [pane](const std::unique_ptr<PaneLayoutNode>& child) {
        return child && child->is_leaf && child->pane == pane;
    };
    // The sibling has to leave the split before the root slot is overwritten, since that
    // assignment destroys the split and what it still owns.
    std::unique_ptr<PaneLayoutNode> sibling;
    if (is_leaf_of(split.first)) {
        sibling = std::move(split.second);
    } else if (is_leaf_of(split.second)) {
        sibling = std::move(split.first);
    } else {
        return RemoveLayoutLeaf(&split.first, pane) || RemoveLayoutLeaf(&split.second, pane);
    }
    if (!sibling) return false;
    *root = std::move(sibling);
    return true;
}

// Puts the subtree beside the target leaf in a new, evenly divided split. Left and top place it
// first, right and bottom second. The subtree is taken by value, so it is gone after a refusal
// too.
bool InsertAtLeaf(std::unique_ptr<PaneLayoutNode>* root, const Pane* target, uint32_t zone,
                  std::unique_ptr<PaneLayoutNode> subtree) {
    std::unique_ptr<PaneLayoutNode>* slot = FindLayoutLeaf(root, target);
    // The range test counts on left, right, top and bottom being the neighbouring values from
    // kDropLeft to kDropBottom.
    if (!slot || !subtree || zone < kDropLeft || zone > kDropBottom) return false;
    const uint32_t vertical = zone == kDropLeft || zone == kDropRight ? 1 : 0;
    std::unique_ptr<PaneLayoutNode> leaf = std::move(*slot);
    if (zone == kDropLeft || zone == kDropTop) {
        *slot = MakeSplit(vertical, 0.5f, std::move(subtree), std::move(leaf));
    } else {
        *slot = MakeSplit(vertical, 0.5f, std::move(leaf), std::move(subtree));
    }
    return true;
}

// Zero means that the tree and the pane list disagree in number, or that there is nothing to move;
// CanAbsorb refuses such a tab because a merge would leave panes without a leaf.
uint64_t ConsistentPaneCount(const LayoutTab& tab) {
    if (!tab.layout_root || tab.panes.empty()) return 0;
    return ListLayoutPanes(tab).size() == tab.panes.size() ? tab.panes.size() : 0;
}

// Checks a preset plan before MergePaneOrder relies on it: old and new panes together must fill
// the preset exactly.
bool SplitDropPlan::IsValidPreset(uint64_t existing_count, uint64_t new_count) const {
    const bool usable = target_pane ? zone >= kDropLeft && zone <= kDropBottom
                                    : layout_kind != 0 && !insert_positions.empty();
    if (!usable || existing_count == 0 || new_count != insert_positions.size()) return false;
    const uint64_t total = existing_count + new_count;
    if (total > kMaxLayoutPanes || total != PresetPaneCount(static_cast<int32_t>(layout_kind))) return false;
    for (size_t i = 0; i < insert_positions.size(); ++i) {
        if (insert_positions[i] >= total) return false;
        // Positions must rise strictly, because MergePaneOrder looks only at the next one and
        // would pass over an earlier or repeated place.
        if (i > 0 && insert_positions[i] <= insert_positions[i - 1]) return false;
    }
    // An empty order keeps the existing panes as they are; otherwise it must name each of their
    // positions exactly once, or a pane would be doubled and another lost.
    if (!existing_order.empty()) {
        if (existing_order.size() != existing_count) return false;
        std::vector<bool> seen(existing_count, false);
        for (uint64_t position : existing_order) {
            if (position >= existing_count || seen[position]) return false;
            seen[position] = true;
        }
    }
    return true;
}

// Fills the places of the final layout one by one, taking a new pane where the plan names the
// place and the next existing pane elsewhere. With the existing panes A B, an order of 1, 0 and X
// inserted at 0, the result is X B A.
std::vector<Pane*> MergePaneOrder(const std::vector<Pane*>& existing, const std::vector<Pane*>& added,
                                  const SplitDropPlan& plan) {
    std::vector<Pane*> ordered = existing;
    if (!existing.empty() && plan.existing_order.size() == existing.size()) {
        for (size_t i = 0; i < existing.size(); ++i) {
            // A damaged order that names a place outside the list keeps the pane where it was.
            const uint64_t from = plan.existing_order[i];
            ordered[i] = from < existing.size() ? existing[from] : existing[i];
        }
    }
    std::vector<Pane*> merged;
    size_t next_added = 0;
    size_t next_existing = 0;
    const size_t total = existing.size() + added.size();
    for (size_t j = 0; j < total; ++j) {
        if (next_added < plan.insert_positions.size() && plan.insert_positions[next_added] == j &&
            next_added < added.size()) {
            merged.push_back(added[next_added++]);
        } else if (next_existing < ordered.size()) {
            merged.push_back(ordered[next_existing++]);
        }
    }
    return merged;
}

// Makes the tree fit the panes that the tab holds now. A custom tree stays untouched while all its
// panes are still held; otherwise the tab falls back to a preset chosen by its number of panes.
// For a preset the tree is built anew on each call, with its splits at one half.
void LayoutTab::SyncLayout() {
    std::vector<Pane*> held;
    for (const std::unique_ptr<Pane>& pane : panes) {
        if (pane) held.push_back(pane.get());
    }
    // These pointers may name panes that the tab has let go, so they are only compared with the
    // held ones and not followed.
    const std::vector<Pane*> listed = ListLayoutPanes(*this);
    if (layout_kind == kCustomLayoutKind) {
        const bool all_held =
            !listed.empty() && std::all_of(listed.begin(), listed.end(), [&](Pane* p) { return Contains(held, p); });
        if (all_held) return;
        const size_t count = panes.size();
        layout_kind = count <= 1 ? 0 : count == 2 ? 1 : count == 3 ? 3 : 4;
    }
    const std::vector<Pane*> chosen = PickLayoutPanes(held, ActivePane(), PresetPaneCount(layout_kind), listed);
    layout_root = chosen.empty() ? nullptr : BuildPresetLayout(layout_kind, chosen);
}

// Rebuilds the owning list in the given order, taking each pane from the handed-over ones or else
// from the tab itself. Panes that the order does not name stay at the end of the list, but
// handed-over ones left unnamed are destroyed on return. The layout kind must be set before the
// call, because the compare flags depend on it.
void LayoutTab::AdoptPanes(const std::vector<Pane*>& order, std::vector<std::unique_ptr<Pane>> handed_over,
                           Pane* focus) {
    auto at = [this](int32_t index) -> Pane* {
        return index >= 0 && static_cast<size_t>(index) < panes.size() ? panes[static_cast<size_t>(index)].get()
                                                                        : nullptr;
    };
    // The indexes are turned into pointers before any pane moves; afterwards the old positions
    // mean nothing. An emptied slot gives null, so a target that was just torn off is simply
    // forgotten.
    Pane* const target = at(target_pane_index);
    if (!focus) focus = at(active_pane_index);
    auto take = [](std::vector<std::unique_ptr<Pane>>& from, const Pane* pane) -> std::unique_ptr<Pane> {
        for (std::unique_ptr<Pane>& held : from) {
            // Moving out leaves null in the slot, so a pane named twice in the order is adopted
            // only once.
            if (held && held.get() == pane) return std::move(held);
        }
        return nullptr;
    };
    std::vector<std::unique_ptr<Pane>> adopted;
    for (const Pane* pane : order) {
        if (!pane) continue;
        std::unique_ptr<Pane> owned = take(handed_over, pane);
        if (!owned) owned = take(panes, pane);
        if (owned) adopted.push_back(std::move(owned));
    }
    for (std::unique_ptr<Pane>& rest : panes) {
        if (rest) adopted.push_back(std::move(rest));
    }
    panes = std::move(adopted);
    // Without a match below, the first pane becomes active and there is no target.
    active_pane_index = 0;
    target_pane_index = -1;
    for (size_t i = 0; i < panes.size(); ++i) {
        if (panes[i].get() == focus) active_pane_index = static_cast<int32_t>(i);
        if (target && panes[i].get() == target) target_pane_index = static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < panes.size(); ++i) panes[i]->is_active = static_cast<int32_t>(i) == active_pane_index;
    // Comparing needs exactly two panes, which only these two presets stand for.
    if (layout_kind != 1 && layout_kind != 2) {
        compare_folders = false;
        compare_only_differences = false;
    }
}

bool LayoutTab::CanAbsorb(const LayoutTab& other) const {
    const uint64_t count = ConsistentPaneCount(other);
    return layout_root && count != 0 && count + ListLayoutPanes(*this).size() <= kMaxLayoutPanes;
}

// The target must be a leaf of this tab's tree; a pane that is merely in the list has no place to
// split.
bool LayoutTab::CanInsertAtTarget(const SplitDropPlan& plan, uint64_t added_count) const {
    if (!plan.target_pane || plan.zone < kDropLeft || plan.zone > kDropBottom || !layout_root || added_count == 0) {
        return false;
    }
    const std::vector<Pane*> listed = ListLayoutPanes(*this);
    return added_count + listed.size() <= kMaxLayoutPanes && Contains(listed, plan.target_pane);
}

// A plan with a target pane is checked against the tree, and one without a target as a preset.
bool LayoutTab::CanMergeTab(const LayoutTab& other, const SplitDropPlan& plan) const {
    if (!CanAbsorb(other)) return false;
    const uint64_t count = ConsistentPaneCount(other);
    if (plan.target_pane) return CanInsertAtTarget(plan, count);
    return plan.IsValidPreset(ListLayoutPanes(*this).size(), count);
}

// Takes over the panes of the other tab. That tab is passed by value and destroyed on return even
// after a refusal, so ask CanMergeTab first if it must survive one.
bool LayoutTab::MergeTab(std::unique_ptr<LayoutTab> other, const SplitDropPlan& plan) {
    if (!other || !CanMergeTab(*other, plan)) return false;
    // The pane order and the focus have to be read while the other tab still has its tree and
    // list; the two moves below empty it.
    const std::vector<Pane*> other_listed = ListLayoutPanes(*other);
    Pane* focus = other->ActivePane();
    if (!Contains(other_listed, focus)) focus = other_listed.empty() ? nullptr : other_listed.front();
    std::vector<std::unique_ptr<Pane>> other_panes = std::move(other->panes);
    std::unique_ptr<PaneLayoutNode> other_tree = std::move(other->layout_root);
    std::vector<Pane*> order;
    if (plan.target_pane) {
        if (!InsertAtLeaf(&layout_root, plan.target_pane, plan.zone, std::move(other_tree))) return false;
        // The kind is read back from the new tree, so a single pane that gets another on its right
        // becomes VPP, the preset 1, rather than a custom layout.
        layout_kind = LayoutKindOfTree(layout_root.get());
        order = ListLayoutPanes(*this);
    } else {
        order = MergePaneOrder(ListLayoutPanes(*this), other_listed, plan);
        layout_kind = static_cast<int32_t>(plan.layout_kind);
        layout_root = BuildPresetLayout(layout_kind, order);
    }
    AdoptPanes(order, std::move(other_panes), focus);
    return true;
}

// Tears a pane out into a tab of its own and notes in the slot what ReinsertPane needs to undo it.
// Removing the middle pane of VPHPP stores index 1, that text and two ratios, and leaves VPP
// behind. A tab with fewer than two listed panes is refused.
std::unique_ptr<LayoutTab> DetachPane(LayoutTab& tab, Pane* pane, DetachedPaneSlot& slot) {
    const std::vector<Pane*> listed = ListLayoutPanes(tab);
    if (!pane || listed.size() < 2 || !Contains(listed, pane) || !tab.layout_root) return nullptr;
    // The slot must be filled before the leaf is removed, because the removal changes the order
    // and dissolves a split with its ratio.
    slot.index = IndexIn(listed, pane);
    slot.layout_kind = static_cast<uint32_t>(tab.layout_kind);
    slot.layout_text = LayoutText(tab.layout_root.get());
    slot.was_target = tab.target_pane_index >= 0 && static_cast<size_t>(tab.target_pane_index) < tab.panes.size() &&
                      tab.panes[static_cast<size_t>(tab.target_pane_index)].get() == pane;
    slot.ratios.clear();
    CollectSplitRatios(tab.layout_root.get(), slot.ratios);
    // The active pane keeps the focus unless it is the one that leaves; then the first remaining
    // pane gets it.
    Pane* focus = tab.ActivePane() == pane ? nullptr : tab.ActivePane();
    if (!RemoveLayoutLeaf(&tab.layout_root, pane)) return nullptr;
    auto torn = std::make_unique<LayoutTab>();
    for (std::unique_ptr<Pane>& held : tab.panes) {
        if (held.get() == pane) {
            // The emptied entry stays in the list until AdoptPanes below drops it.
            torn->panes.push_back(std::move(held));
            break;
        }
    }
    const std::vector<Pane*> remaining = ListLayoutPanes(tab);
    if (!focus && !remaining.empty()) focus = remaining.front();
    tab.layout_kind = LayoutKindOfTree(tab.layout_root.get());
    tab.AdoptPanes(remaining, {}, focus);
    torn->layout_root = MakeLeaf(pane);
    torn->layout_kind = 0;
    torn->active_pane_index = 0;
    pane->is_active = true;
    pane->is_current = false;
    return torn;
}

// The stored text must have room for exactly one pane more than the destination shows, so a slot
// no longer fits once panes were added or closed in between.
bool CanReinsertPane(const LayoutTab& destination, const LayoutTab& single, const DetachedPaneSlot& slot) {
    if (single.panes.size() != 1 || !single.panes[0]) return false;
    return IsWellFormedLayoutText(slot.layout_text) &&
           CountPanes(slot.layout_text) == ListLayoutPanes(destination).size() + 1;
}

// Restores the stored shape and ratios in place of the destination's present tree, so splits moved
// since the pane left go back to their old positions. The returned pane gets the focus.
bool ReinsertPane(LayoutTab& destination, std::unique_ptr<LayoutTab> single, const DetachedPaneSlot& slot) {
    if (!single || !CanReinsertPane(destination, *single, slot)) return false;
    Pane* returned = single->panes[0].get();
    std::vector<Pane*> order = ListLayoutPanes(destination);
    // Back at its old index, the pane meets its old leaf: with A and C left and index 1, the
    // parser sees A B C. The limit keeps the insertion inside the list.
    order.insert(order.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(slot.index, order.size())), returned);
    if (CountPanes(slot.layout_text) != order.size()) return false;
    size_t position = 0;
    size_t cursor = 0;
    std::unique_ptr<PaneLayoutNode> tree = ParseLayoutText(slot.layout_text, position, order, cursor);
    if (!tree) return false;
    std::vector<std::unique_ptr<Pane>> handed_over = std::move(single->panes);
    single->layout_root.reset();
    // The ratios fit because they were collected in the same order from a tree of the same shape.
    tree->ApplyRatios(slot.ratios);
    destination.layout_root = std::move(tree);
    destination.layout_kind = LayoutKindOfTree(destination.layout_root.get());
    destination.AdoptPanes(order, std::move(handed_over), returned);
    returned->is_current = slot.was_target;
    // AdoptPanes can only carry over a target that the destination already held, so a returning
    // target has to be set here, after it.
    if (slot.was_target) {
        for (size_t i = 0; i < destination.panes.size(); ++i) {
            if (destination.panes[i].get() == returned) destination.target_pane_index = static_cast<int32_t>(i);
        }
    }
    return true;
}

// Plans a drop at the pane nearest to the point, on the side it is closest to; there is no centre
// zone here. The plan is empty if the point is outside, nothing is added or the panes would exceed
// the limit.
SplitDropPlan PlanSplitDrop(const LayoutTab& tab, uint64_t added_count, const LayoutRect& rect, float dpi_scale,
                            int32_t x, int32_t y, int32_t* zone_out) {
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    const bool inside = px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom;
    // Written before the checks, so a caller can tell a point outside, 0, from one inside that
    // allows no drop, 1; a successful plan replaces it with the zone.
    if (zone_out) *zone_out = inside ? 1 : 0;
    const std::vector<Pane*> listed = ListLayoutPanes(tab);
    if (!inside || !tab.layout_root || listed.empty() || added_count == 0 ||
        added_count + listed.size() > kMaxLayoutPanes) {
        return {};
    }
    std::vector<PaneRect> laid_out;
    tab.layout_root->LayoutScaled(rect, dpi_scale, laid_out);
    if (laid_out.empty()) return {};
    const PaneRect* nearest = &laid_out[0];
    for (const PaneRect& candidate : laid_out) {
        // A point over a gap belongs to no pane, so the closest one is used; on a tie the earlier
        // pane stays.
        if (DistanceToRect(candidate.rect, x, y) < DistanceToRect(nearest->rect, x, y)) nearest = &candidate;
    }
    const LayoutRect& r = nearest->rect;
    // Pulls a point from the gap into the pane so that no distance turns negative. The inner
    // maximum keeps the bounds in order for a pane narrower than 1.
    const float cx = std::clamp(px, r.left, std::max(r.left, r.right - 1));
    const float cy = std::clamp(py, r.top, std::max(r.top, r.bottom - 1));
    const float w = std::max(r.right - r.left, 1.0f);
    const float h = std::max(r.bottom - r.top, 1.0f);
    // Distances are shares of the pane's size, so its shape does not favour a side. In a pane of
    // 400 by 200 the point 100, 40 is 0.25 from the left and 0.2 from the top, and top wins
    // although it is also 40 against 100 units.
    const float distances[4] = {(cx - r.left) / w, (r.right - cx) / w, (cy - r.top) / h, (r.bottom - cy) / h};
    constexpr uint32_t zones[4] = {kDropLeft, kDropRight, kDropTop, kDropBottom};
    size_t best = 0;
    for (size_t i = 1; i < 4; ++i) {
        if (distances[i] < distances[best]) best = i;
    }
    if (zone_out) *zone_out = static_cast<int32_t>(zones[best]);
    SplitDropPlan plan;
    // Only a provisional kind: with a target pane, MergeTab works out the real one from the
    // finished tree.
    plan.layout_kind = kCustomLayoutKind;
    plan.target_pane = nearest->pane;
    plan.zone = zones[best];
    return plan;
}

// Returns the rectangles of existing and added panes together, in the order of the tree's leaves.
std::vector<PaneRect> PreviewPresetDrop(const std::vector<Pane*>& existing, const std::vector<Pane*>& added,
                                        const SplitDropPlan& plan, const LayoutRect& rect, float dpi_scale) {
    std::unique_ptr<PaneLayoutNode> tree =
        BuildPresetLayout(static_cast<int32_t>(plan.layout_kind), MergePaneOrder(existing, added, plan));
    std::vector<PaneRect> laid_out;
    tree->LayoutScaled(rect, dpi_scale, laid_out);
    return laid_out;
}

// Shows where the dragged panes would land, one rectangle for each in their order. Whenever the
// plan does not fit, the answer is the whole area, so the caller gets at least one rectangle.
std::vector<LayoutRect> PreviewSplitDrop(const LayoutTab& tab, const SplitDropPlan& plan, const LayoutRect& rect,
                                         float dpi_scale, const LayoutTab& dragged) {
    const std::vector<LayoutRect> whole{rect};
    if (plan.target_pane) {
        std::vector<std::unique_ptr<Pane>> placeholder;
        std::vector<Pane*> added;
        std::unique_ptr<PaneLayoutNode> subtree;
        if (dragged.layout_root && ConsistentPaneCount(dragged) != 0) {
            added = ListLayoutPanes(dragged);
            subtree = CloneLayout(dragged.layout_root.get());
        } else {
            placeholder = MakePlaceholders(1);
            added = Pointers(placeholder);
            subtree = MakeLeaf(added[0]);
        }
        if (!tab.CanInsertAtTarget(plan, added.size())) return whole;
        // Works on a copy, since inserting into the tab's own tree would carry out the drop.
        std::unique_ptr<PaneLayoutNode> tree = CloneLayout(tab.layout_root.get());
        if (!InsertAtLeaf(&tree, plan.target_pane, plan.zone, std::move(subtree))) return whole;
        std::vector<PaneRect> laid_out;
        tree->LayoutScaled(rect, dpi_scale, laid_out);
        std::vector<LayoutRect> rects = RectsOf(laid_out, added);
        return rects.empty() ? whole : rects;
    }
    const std::vector<Pane*> existing = ListLayoutPanes(tab);
    const size_t count = plan.insert_positions.size();
    if (!plan.IsValidPreset(existing.size(), count)) return whole;
    const std::vector<std::unique_ptr<Pane>> placeholders = MakePlaceholders(count);
    const std::vector<Pane*> added = Pointers(placeholders);
    std::vector<LayoutRect> rects = RectsOf(PreviewPresetDrop(existing, added, plan, rect, dpi_scale), added);
    return rects.empty() ? whole : rects;
}

}  // namespace quorl::app

namespace quorl {

// Lists the panes that have a leaf, in tree order, which can differ from the order and the number
// of the tab's owning list. A tab without a tree gives an empty list.
std::vector<app::Pane*> ListLayoutPanes(const app::LayoutTab& tab) {
    std::vector<app::Pane*> panes;
    app::CollectLayoutPanes(tab.layout_root.get(), panes);
    return panes;
}

}  // namespace quorl
