#pragma once

// The split tree of a layout tab: every inner node divides its rectangle in two, side by side or
// one above the other, and every leaf shows one pane. Besides the tree itself this holds its text
// form, the preset layouts, the pane geometry with the splitter bands, and the tree operations
// behind tab dragging (merging tabs, tearing a pane off and putting it back, drops at pane edges).
// A layout never shows more than four panes, so every tree here is at most four leaves deep and
// the recursive walks stay shallow. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::app {

struct Tab;
using Pane = Tab;
struct LayoutTab;

// Client pixels.
struct LayoutRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    bool operator==(const LayoutRect&) const = default;
};

struct PaneRect {
    Pane* pane = nullptr;
    LayoutRect rect;
};

struct PaneLayoutNode;

struct SplitterHit {
    PaneLayoutNode* node = nullptr;
    // The band in which a pointer grabs the splitter.
    LayoutRect hit_rect;
    // The rectangle that the node divides.
    LayoutRect parent_rect;
    uint32_t vertical = 0;
};

struct PaneLayoutNode {
    bool is_leaf = true;
    // 1: children side by side (first left); 0: children stacked (first on top).
    uint32_t vertical = 0;
    // Share of the first child in the extent left after the splitter.
    float ratio = 0.5f;
    std::unique_ptr<PaneLayoutNode> first;
    std::unique_ptr<PaneLayoutNode> second;
    // Not owned: the layout tab owns its panes. A leaf without a pane shows nothing.
    Pane* pane = nullptr;

    // Assigns the ratios to the split nodes in preorder while entries remain.
    void ApplyRatios(const std::vector<float>& ratios);

    // Appends the rectangle of every shown pane, leaves left to right and top to bottom, and, when
    // asked, the grab band of every splitter in preorder.
    void Layout(const LayoutRect& rect, float splitter_width, std::vector<PaneRect>& panes,
                std::vector<SplitterHit>* splitters = nullptr);
    // Layout with the window's splitter gap, 8 DIP at the DPI scale.
    void LayoutScaled(const LayoutRect& rect, float scale, std::vector<PaneRect>& panes,
                      std::vector<SplitterHit>* splitters = nullptr);

    // Sets the ratio from a pointer over the splitter of this node (which divides `rect`) and
    // returns it, limited as in the layout.
    float DragSplitter(const LayoutRect& rect, float splitter_width, float x, float y);
};

enum DropZone : uint32_t {
    kDropNone = 0,
    kDropCentre = 1,
    kDropLeft = 2,
    kDropTop = 3,
    kDropRight = 4,
    kDropBottom = 5,
};

// How the panes of a dragged layout tab join a layout tab: a preset plan (no target pane) or a
// drop on an edge of the target pane.
struct SplitDropPlan {
    // The preset that results, or 5 for an edge drop.
    uint32_t layout_kind = 0;
    // Places of the new panes in the merged pane order.
    std::vector<uint64_t> insert_positions;
    // When not empty, entry i names the current position of the existing pane that comes i-th.
    std::vector<uint64_t> existing_order;
    Pane* target_pane = nullptr;
    uint32_t zone = kDropNone;

    bool IsValidPreset(uint64_t existing_count, uint64_t new_count) const;
};

// What a pane torn off into a tab of its own needs to go back where it was.
struct DetachedPaneSlot {
    uint64_t index = 0;
    uint32_t layout_kind = 0;
    std::vector<float> ratios;
    bool was_target = false;
    std::wstring layout_text;
};

inline constexpr int32_t kCustomLayoutKind = 5;

// The gap between two panes of a split, in DIP.
inline constexpr float kSplitterGapDip = 8.0f;

// 1 to 4 panes for the presets 0 to 4, 0 for a custom tree, 1 for any other value.
uint64_t PresetPaneCount(int32_t kind);

std::unique_ptr<PaneLayoutNode> MakeLeaf(Pane* pane);
std::unique_ptr<PaneLayoutNode> MakeSplit(uint32_t vertical, float ratio, std::unique_ptr<PaneLayoutNode> first,
                                          std::unique_ptr<PaneLayoutNode> second);
// A preset over the first panes of the list; a leaf of the first pane when the list is too short
// for the kind, a leaf without pane when it is empty.
std::unique_ptr<PaneLayoutNode> BuildPresetLayout(int32_t kind, const std::vector<Pane*>& panes);
std::unique_ptr<PaneLayoutNode> CloneLayout(const PaneLayoutNode* node);

// The panes of the leaves, first subtree before second; leaves without pane are skipped.
void CollectLayoutPanes(const PaneLayoutNode* node, std::vector<Pane*>& panes);
void CollectSplitRatios(const PaneLayoutNode* node, std::vector<float>& ratios);

void AppendLayoutText(const PaneLayoutNode* node, std::wstring& text);
std::wstring LayoutText(const PaneLayoutNode* node);

// Builds a tree from the text at `position`, giving the leaves the panes of the list from
// `cursor` on; both advance. Null at the end of the text, when the panes run out or a split lacks
// a child. A letter other than "P" or "V" reads as "H". A text longer than the largest layout's
// is refused before any node is built, whatever it holds, so a damaged file cannot nest the
// reading deeper than a layout can be. Callers check the text with IsWellFormedLayoutText and its
// pane count against the list before they use the tree.
std::unique_ptr<PaneLayoutNode> ParseLayoutText(std::wstring_view text, size_t& position,
                                                const std::vector<Pane*>& panes, size_t& cursor);

// 0 to 4 when the tree's text is that of a preset, otherwise 5.
int32_t LayoutKindOfTree(const PaneLayoutNode* node);

// The slot that holds the leaf of the pane, searching the first subtree before the second.
std::unique_ptr<PaneLayoutNode>* FindLayoutLeaf(std::unique_ptr<PaneLayoutNode>* slot, const Pane* pane);

float ClampSplitRatio(float ratio, const LayoutRect& rect, uint32_t vertical, float splitter_width);
float DistanceToRect(const LayoutRect& rect, int32_t x, int32_t y);
// Which part of the rectangle the point is in, with edge bands of `band` times the width or height.
DropZone DropZoneInRect(const LayoutRect& rect, int32_t x, int32_t y, float band);

// The panes to show: the tree's panes first, then the list's, `count` at most, with the focused
// pane kept among them, in the order of the list.
std::vector<Pane*> PickLayoutPanes(const std::vector<Pane*>& panes, Pane* focused, uint64_t count,
                                   const std::vector<Pane*>& tree_order);

// Replaces the split that holds the pane's leaf by the leaf's sibling. False for a tree of one
// leaf or none, and when the pane has no leaf.
bool RemoveLayoutLeaf(std::unique_ptr<PaneLayoutNode>* root, const Pane* pane);
// Splits the target pane's leaf to put the subtree beside it on the zone's side; the subtree is
// destroyed when this fails.
bool InsertAtLeaf(std::unique_ptr<PaneLayoutNode>* root, const Pane* target, uint32_t zone,
                  std::unique_ptr<PaneLayoutNode> subtree);

// The number of panes of a tab whose tree shows every one of them; 0 otherwise.
uint64_t ConsistentPaneCount(const LayoutTab& tab);
std::vector<Pane*> MergePaneOrder(const std::vector<Pane*>& existing, const std::vector<Pane*>& added,
                                  const SplitDropPlan& plan);

std::unique_ptr<LayoutTab> DetachPane(LayoutTab& tab, Pane* pane, DetachedPaneSlot& slot);
bool CanReinsertPane(const LayoutTab& destination, const LayoutTab& single, const DetachedPaneSlot& slot);
bool ReinsertPane(LayoutTab& destination, std::unique_ptr<LayoutTab> single, const DetachedPaneSlot& slot);

// An edge drop on the pane nearest the point; an empty plan when the point is outside the panes
// or the panes would not fit. `zone_out` gets 1 for a point inside and then the zone.
SplitDropPlan PlanSplitDrop(const LayoutTab& tab, uint64_t added_count, const LayoutRect& rect, float dpi_scale,
                            int32_t x, int32_t y, int32_t* zone_out = nullptr);
// Where the dragged tab's panes would appear; the whole rectangle when that cannot be worked out.
std::vector<LayoutRect> PreviewSplitDrop(const LayoutTab& tab, const SplitDropPlan& plan, const LayoutRect& rect,
                                         float dpi_scale, const LayoutTab& dragged);
std::vector<PaneRect> PreviewPresetDrop(const std::vector<Pane*>& existing, const std::vector<Pane*>& added,
                                        const SplitDropPlan& plan, const LayoutRect& rect, float dpi_scale);

}  // namespace quorl::app

namespace quorl {

// The panes that the tab's tree shows, in leaf order; empty without a tree.
std::vector<app::Pane*> ListLayoutPanes(const app::LayoutTab& tab);

}  // namespace quorl
