#pragma once

// The bands of a pane between its header and its items (the info bar, the recent items strip, the
// search chip bar and the recent-changes strip), its header chip and the buttons of its empty
// states: the geometry that the pane's drawing and its hit test share. Sizes are DIP times the
// scale; texts are measured with CachedTextWidth, so without a compositor every text is 0 wide.

#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <string>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/hit_result.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {

class Compositor;

// The info bar of a pane as the painter lays it out and draws it, with what its two action buttons
// answer when hit (slot 0 is the painter's primary action, slot 1 its secondary one).
struct PaneInfoBar {
    fluent::InfoBarSpec bar;
    std::array<ElementId, 2> action_elements{ElementId::None, ElementId::None};
    std::array<int32_t, 2> action_indices{-1, -1};
};

// The info-bar action that closes the bar.
inline constexpr int32_t kInfoBarCloseAction = 8;

// The label of an info-bar action: 1 try again, 2 go up, 3 reconnect, 4 unlock, 5 refresh, 6 manage
// index, 7 add to the network index, 9 settings; empty for any other action.
const std::wstring& InfoBarActionLabel(int32_t action);

// The pane shows the recent changes below a folder.
bool IsChangesView(const PaneView& view);

// The pane is in folder-compare mode with its compare bar shown: a search for file contents keeps
// its own bar.
bool ShowsCompareBar(const PaneView& view);

// The recent-changes view's note over its strip, wrapped in the 12 DIP format to the width less
// 32 DIP; null without a note, a compositor or its format, or when no layout can be made.
Microsoft::WRL::ComPtr<IDWriteTextLayout> PaneInfoNoteLayout(const PaneView& view, float width, float scale,
                                                             Compositor* compositor);

// The width of a recent-changes path chip: its label in the 12 DIP format and 48 DIP with the icon,
// else 34 DIP; 0 for a chip without a label, without a count or in a state other than 0 or 1.
float PathChipWidth(const PathChip& chip, float scale, Compositor* compositor);

// The search filter chips of a search's facets: 0 type, 1 date, 2 size, 3 contents, 4 advanced
// search.
void SearchChipLabels(const SearchFacets& facets, std::array<std::wstring, 5>& labels);

// The chips of the search chip bar whose top is `top`, by chip number, standing in the order 4, 0,
// 1, 2, 3 from `left` + 10 DIP with 8 DIP between them. A label that cannot be measured is
// estimated by its characters.
std::array<D2D1_RECT_F, 5> SearchChipRects(fluent::Painter& painter, const std::array<std::wstring, 5>& labels,
                                           float left, float top, float scale);

// The empty-state panel with up to three buttons stacked under a text row and, when there is room,
// a picture above it; the whole group centred in the rectangle.
struct EmptyStateButtons {
    D2D1_RECT_F picture{};
    bool picture_shown = false;
    D2D1_RECT_F text{};
    std::array<D2D1_RECT_F, 3> buttons{};
    // The buttons laid out, 0 to 3.
    int32_t count = 0;
};
EmptyStateButtons LayoutEmptyStateButtons(const D2D1_RECT_F& rect, float scale, int32_t count);

}  // namespace quorl::ui
