// The pass that draws the rows or items of one pane into its body: the frame's shared values, the
// hover highlight under all items, every visible item (backgrounds, picture, texts) and what lies
// over them (the rename frame, the group headers, the rubber band and the scroll thumbs).

#include "ui/renderer/pane_body.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/highlight_terms.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/body_frame.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/row_backgrounds.h"
#include "ui/renderer/size_states.h"
#include "ui/renderer/scoped_clip.h"
#include "ui/renderer/scoped_translation.h"
#include "ui/view_model/status_chip.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/zintra_engine.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {

namespace {

using fluent::paint_colours::WithAlpha;

// Paints one pane's items from back to front: the hover highlight, each item's background, picture
// and texts, then what lies over them. DrawPaneBody gathers the frame's shared values in a
// BodyFrame, fills a BodyItemState for each item and hands both to the drawing helpers. The key
// functions before it identify items, places and contents, so that the motion, transition and
// hover records kept per slot can recognise them in the next frame. The motion record is opened
// before the item loop and closed after it, and keepAnimatingBody or stillChangeDueMs tells when a
// further frame is needed.
constexpr int32_t kTextClickToCalculate = 2022;
constexpr int32_t kTextCalculating = 1137;
// The hover highlight slides to a newly hovered row in this time.
constexpr uint32_t kHoverSlideMs = 100;
constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool PaneBodyIsLargeIconMode(ViewMode mode) {
    return mode == ViewMode::kExtraLargeIcons || mode == ViewMode::kLargeIcons || mode == ViewMode::kMediumIcons;
}

// The caret row counts as selected even when selected_set lacks it or is null. The early return
// keeps a negative source from matching a negative caret or select_all.
bool IsSelected(const PaneView& view, int32_t source) {
    if (source < 0) return false;
    return view.select_all || source == view.caret || (view.selected_set != nullptr && view.selected_set->contains(source));
}

// The row's chip, when it has one that shows: a text, a count of at least 1 and a state of 0 or 1.
const PathChip* RowChip(const PaneView& view, int32_t source) {
    if (!view.row_path_chips) return nullptr;
    const auto found = view.row_path_chips->find(source);
    if (found == view.row_path_chips->end()) return nullptr;
    const PathChip& chip = found->second;
    // The result points into the view's own map, so it must not be kept past a change to that map.
    return !chip.label.empty() && chip.count >= 1 && (chip.state == 0 || chip.state == 1) ? &chip : nullptr;
}

// Pushes the body rectangle as an aliased clip for the life of the scope.
using BodyClip = ScopedAliasedClip;

}  // namespace

// The motion, transition and link reveal records all find an item by this key, so it must not
// depend on the item's position. Rows without a path that share a name also share a key.
uint64_t BodyItemKey(const RowPresentation& row) { return ZintraTextHash(row.path.empty() ? row.name : row.path); }

// The row's path is converted to its extended form before the lookup, so cut_paths has to hold
// paths in that form. A row without a path never counts as cut.
bool IsCutRow(const PaneView& view, const RowPresentation& row) {
    if (view.cut_paths.empty() || row.path.empty()) return false;
    const std::wstring full = fs::ToExtendedPath(row.path);
    return !full.empty() && view.cut_paths.contains(full);
}

// The factor 31 keeps the two hashes apart: a plain XOR would give 0 whenever the address equals
// the filter text, and the same key when the two are swapped.
uint64_t BodyLocationKey(const PaneView& view) {
    return ZintraTextHash(view.address) ^ (31 * ZintraTextHash(view.filter_text));
}

// The view mode lands in the top byte, so mode 3 flips bits 56 and 57 of the location key. A
// change of mode therefore starts new content for the motion and hover records, while
// BodyLocationKey stays equal and lets the transition see the same place in another mode.
uint64_t BodyContentKey(const PaneView& view) {
    return BodyLocationKey(view) ^ (static_cast<uint64_t>(view.view_mode) << 56);
}

// A row being renamed can be missing from the visible order, in which case there is no place to
// put the frame.
bool RenameFrameShown(const PaneView& view) {
    return view.rename_row >= 0 && PaneViewVisibleIndex(view, view.rename_row) >= 0;
}

// A slot outside 0 to kBodySlots - 1 still draws the body, but without any per-slot record: no
// slide, crossfade or sliding highlight, and link texts appear at once. Coordinates are in pixels,
// with DIP lengths multiplied by the scale.
void MainRenderer::DrawPaneBody(const PaneView& view, float x, float y, float width, float height, const Theme& theme,
                                int hoverElement, int hoverRow, bool active, int slot) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const bool recorded = slot >= 0 && slot < kBodySlots;
    // Without a record k is just 0, which is also a real slot, so every per-slot array below may
    // be touched only when `recorded` holds.
    const size_t k = recorded ? static_cast<size_t>(slot) : 0;
    // Cleared ahead of the early returns, so that a skeleton or an empty pane does not keep the
    // name noted in an earlier frame.
    if (recorded) drawnHoverNames[k] = DrawnRowName{-1, true};

    BodyFrame frame;
    frame.view = &view;
    frame.theme = &theme;
    frame.body = D2D1_RECT_F{x, y, x + width, y + height};
    frame.hover_element = hoverElement;
    frame.hover_index = hoverRow;
    frame.active = active;
    frame.slot = slot;
    frame.terms = HighlightTerms(view.filter_text,
                                 view.is_search_like ? std::wstring_view(view.search_query) : std::wstring_view(L" "));

    SolidBrush(bodyHoverBrush, ThemeColour(theme, 4));
    SolidBrush(bodySelectionBrush, ThemeColour(theme, active ? 6 : 7));
    SolidBrush(bodyAccentBrush, ThemeColour(theme, 23));

    const uint64_t rows = PaneViewRowCount(view);
    // The skeleton stands in only while nothing has arrived; a pending listing that already has
    // rows draws them as usual.
    if (view.listing_pending && rows == 0) {
        DrawLoadingSkeleton(slot, frame.body, theme);
        return;
    }

    frame.size_now_ms = sizeStateClock();
    const bool systemAnimations = animationsQuery ? animationsQuery() : true;
    // High contrast stills what reads frame.animations, while the item slide, the crossfade and
    // the hover highlight are given systemAnimations itself. Without a query animations count as
    // on.
    frame.animations = systemAnimations && !highContrast;
    if (recorded) {
        loadingStartTicks[k] = 0;
        // Each folder is timed from its own entry into the set being sized.
        frame.size_clock = &sizeCalculationClocks[k];
        FolderSizeClock& clock = sizeCalculationClocks[k];
        if (clock.Follow(view.folder_size_sets[kFolderSizeCalculatingSet], frame.size_now_ms)) {
            // With animations the bar fades in and sweeps, so frames keep coming; without them the
            // cells stand still until a bar appears or a folder is given up on, and the window
            // repaints at that moment instead.
            if (frame.animations) {
                keepAnimatingBody = true;
            } else if (const uint64_t due = clock.NextStillChange(frame.size_now_ms); due != 0) {
                // Keeps the earliest moment, with 0 meaning none: if 500 is held, a due time of
                // 300 replaces it and one of 800 does not.
                if (stillChangeDueMs == 0 || due < stillChangeDueMs) stillChangeDueMs = due;
            }
        }
    }
    frame.click_to_calculate = LocalizedString(kTextClickToCalculate);
    frame.calculating = LocalizedString(kTextCalculating);

    // The size clock has been followed by now, so an emptied pane still updates it. Everything
    // below, the rubber band and scroll thumbs included, is left out for an empty pane.
    if (rows == 0) return;

    const std::vector<ListGroup>* groups = PaneViewGroupBands(view);
    const ViewMode mode = view.view_mode;
    const float rowHeightDip = PaneRowHeight(view, frame.body);
    frame.layout = BuildItemLayout(mode, frame.body, rows, view.scroll_x, view.scroll_y, s, rowHeightDip, groups);
    const ItemLayout& layout = frame.layout;
    // A negative `first` means that no item is in view, which both item loops test before they use
    // the range.
    const auto [first, last] = layout.VisibleRange();
    if (mode == ViewMode::kDetails) frame.columns = LayoutDetailsColumns(frame.body, view);
    frame.corner_radius = theme.metrics[Theme::controlCornerRadius] * s;
    frame.dark_by_red = theme.background.r < 0.5f;
    frame.dark_by_luminance = IsDarkColour(theme.background);
    frame.zebra = WithAlpha(ThemeColour(theme, 1), frame.dark_by_red ? 0.035f : 0.025f);
    RowSelectionPainter selection(dc, theme, s, active, highContrast, listSelectionOutline);
    const uint64_t contentKey = BodyContentKey(view);
    const D2D1_RECT_F& body = frame.body;

    // The slot's motion records: the slide after a small change of rows, and the crossfade after a
    // change of view mode, which draws the body in two passes while it runs.
    ItemMotionTracker* motion = recorded ? &itemMotions[k] : nullptr;
    ViewTransition* transition = recorded ? &viewTransitions[k] : nullptr;
    ViewTransition::Frame crossfade;
    if (recorded) {
        // Must come before the Slide and ArrivalStrength calls in the item loop, and is matched by
        // EndFrame after it. Search-like and pending views pass false for the row change argument.
        motion->BeginFrame(contentKey, view.scroll_x, view.scroll_y, rows, frameId, frameTimeMs,
                           !view.is_search_like && !view.listing_pending, systemAnimations);
        crossfade = transition->Update(BodyLocationKey(view), static_cast<int32_t>(mode), frameId, frameTimeMs,
                                       view.listing_pending, body, view.scroll_x, view.scroll_y, rowHeightDip, rows,
                                       groups != nullptr ? view.list_groups : nullptr, systemAnimations);
    }
    const bool transitioning = crossfade.animating;
    const auto previousMode = transition != nullptr ? static_cast<ViewMode>(transition->previousViewMode) : mode;

    // The hover highlight, once under all items, sliding from the row hovered before.
    if (recorded && !transitioning && view.hover_row >= 0 && first >= 0) {
        for (int64_t position = first; position <= last; ++position) {
            const auto i = static_cast<int32_t>(position);
            // hover_row is a source index while the loop walks visible positions, so each position
            // is mapped first. A hovered row that is scrolled out of view gets no highlight.
            if (PaneViewSourceIndex(view, i) != view.hover_row) continue;
            const D2D1_RECT_F target = InsetRowRect(layout.ItemRect(i), 4.0f * s, s);
            const D2D1_RECT_F shown = hoverRectangles[k].UpdateWith(contentKey, static_cast<uint64_t>(view.hover_row),
                                                                    target, frameId, frameTimeMs, kHoverSlideMs,
                                                                    systemAnimations);
            if (!hoverRectangles[k].done) keepAnimatingBody = true;
            BodyClip clip(dc, body);
            FillRoundedRect(dc, SolidBrush(bodyHoverBrush, ThemeColour(theme, 4)), shown.left, shown.top,
                            shown.right - shown.left, shown.bottom - shown.top, frame.corner_radius);
            break;
        }
    }

    const std::wstring unavailable = PickLocalized(L"目标不可用", L"Target unavailable");
    const int passes = transitioning ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // Without a transition the single pass has both flags set and finishes one item after
        // another. During a transition pass 0 draws backgrounds and pictures, and pass 1 the
        // texts, so the texts can fade as one layer.
        const bool backgroundPass = pass == 0;
        const bool textPass = !transitioning || pass == 1;
        // The new texts fade in over the pictures; where layers ignore their opacity they show whole.
        const bool fading = transitioning && pass == 1 && crossfade.fadeIn < 0.999f;
        if (fading) {
            // The lower bound keeps the opacity above 0 even when fadeIn is 0. The layer must be
            // popped under the same `fading` condition; the `continue` statements below stay
            // inside the item loop and cannot skip that.
            dc->PushLayer(D2D1::LayerParameters1(body, nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                 D2D1::IdentityMatrix(), std::max(crossfade.fadeIn, 1.0f / 255.0f)),
                          nullptr);
        }
        // Each pass counts its items from 0, so that both place an item alike.
        int32_t ordinal = 0;
        // Counted in 64 bits so that the last index of a full range does not overflow the step.
        for (int64_t position = first; first >= 0 && position <= last; ++position) {
            const auto i = static_cast<int32_t>(position);
            const D2D1_RECT_F r = layout.ItemRect(i);
            // An item that merely touches the body's edge is skipped, as is one less than half a
            // pixel high. The test uses the resting rectangle, before any slide or morph is added.
            if (r.right <= body.left || r.left >= body.right || r.bottom <= body.top || r.top >= body.bottom ||
                r.bottom - r.top < 0.5f) {
                continue;
            }
            const int32_t source = PaneViewSourceIndex(view, i);
            if (source < 0) continue;
            // A content row that is not cached is requested and drawn as a placeholder instead of
            // being read here. Tying the placeholder to the text pass draws it once even when a
            // transition runs two passes.
            if (view.content_results && !PaneViewContentRowCached(view, static_cast<uint64_t>(source))) {
                PaneViewPrefetchContentRow(view, static_cast<uint64_t>(source));
                if (textPass) DrawLoadingRow(r, theme);
                continue;
            }
            const RowPresentation& row = view.RowPresentation(source);

            BodyItemState item;
            item.item_index = i;
            item.source_index = source;
            item.row = &row;
            item.key = BodyItemKey(row);
            item.large_icons = PaneBodyIsLargeIconMode(mode);
            item.text_pass = textPass;
            item.transition_pass = transitioning;
            const D2D1_POINT_2F slide = motion != nullptr ? motion->Slide(item.key, r.left, r.top) : D2D1_POINT_2F{};
            item.name_rect = layout.NameRect(i);
            item.icon_rect = layout.IconRect(i);
            item.thumbnail_rect = layout.ThumbnailRect(i);
            item.chip = RowChip(view, source);
            if (item.chip != nullptr && item.large_icons) {
                // Makes room above the picture for the chip. At scale 1 a 96 pixel icon gives
                // 28.8, capped to 18, and becomes 78 × 78; a 40 pixel icon gives 12 and becomes 28
                // × 28. Height and width lose the same amount and the bottom edge stays.
                const float h = std::min(0.3f * (item.icon_rect.bottom - item.icon_rect.top), 18.0f * s);
                for (D2D1_RECT_F* rect : {&item.icon_rect, &item.thumbnail_rect}) {
                    rect->top += h;
                    rect->left += h / 2.0f;
                    rect->right -= h / 2.0f;
                }
            }

            // Where the transition has the item now, recorded in the first pass for the next frame.
            ItemTransitionSample morph;
            bool interpolated = false;
            // Runs on frames without a transition too, so that item positions are already on
            // record when the view mode changes.
            if (transition != nullptr) {
                morph = transition->InterpolateItem(item.key, r, item.icon_rect, ordinal++, 12.0f * s);
                if (backgroundPass) transition->Record(item.key, morph.itemRect, morph.iconRect);
                interpolated = transitioning && morph.running;
            }
            const D2D1_RECT_F& placed = interpolated ? morph.itemRect : r;
            // Offsets are rounded to whole pixels so that a moving item stays on the pixel grid
            // relative to its layout place.
            item.dx = std::round(slide.x + placed.left - r.left);
            item.dy = std::round(slide.y + placed.top - r.top);
            const ScopedTranslation moved(dc, item.dx, item.dy);
            // Drawing is already shifted by dx and dy, so a morphing rectangle has them taken off
            // again. With r.left at 100, no slide and placed.left at 130.4, dx is 30 and the
            // rectangle starts at 100.4, which shows at 130.4.
            item.item_rect = interpolated ? D2D1_RECT_F{placed.left - item.dx, placed.top - item.dy,
                                                        placed.right - item.dx, placed.bottom - item.dy}
                                          : r;
            item.arrival = motion != nullptr ? motion->ArrivalStrength(item.key) : 0.0f;

            item.selected = IsSelected(view, source);
            item.hovered = source == view.hover_row && !view.marquee_visible;
            item.dimmed = row.entry_flag || IsCutRow(view, row);
            // Both bits are tested first, because a hidden system item would also pass the plain
            // hidden test. An item with the system bit alone stays fully opaque.
            item.icon_opacity = (row.attributes & kHiddenSystem) == kHiddenSystem        ? 0.42f
                                : (row.attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? 0.5f
                                                                                : 1.0f;
            if (row.link_kind != 0) {
                // The link text gives way while the row is being renamed or a rubber band is
                // drawn, even if the row is selected.
                const bool shown =
                    !view.marquee_visible && (item.hovered || item.selected) && source != view.rename_row;
                item.reveal = recorded ? linkReveals[k].ValueWith(contentKey, item.key, shown, frameId, frameTimeMs,
                                                                 !highContrast && !view.marquee_visible,
                                                                 systemAnimations)
                                       : (shown ? 1.0f : 0.0f);
                // Strictly between 0 and 1 the reveal is still under way and needs another frame;
                // at either end it has settled.
                if (item.reveal > 0.0f && item.reveal < 1.0f) keepAnimatingBody = true;
                item.secondary_text = row.link_text.empty() ? unavailable : row.link_text;
            }

            if (backgroundPass) {
                DrawItemBackgrounds(frame, item, selection);
                if (interpolated) {
                    DrawMorphingIcon(row, view, morph, item.dx, item.dy, item.icon_rect, previousMode, theme);
                } else {
                    DrawItemPicture(item, view, theme);
                }
            }
            if (textPass) {
                if (item.large_icons && item.chip != nullptr) {
                    const D2D1_RECT_F& ir = item.item_rect;
                    // An item 100 pixels wide at scale 1 holds a chip of at most 88, leaving 6 on
                    // each side when centred. The chip is 18 DIP high, the same as the most the
                    // picture was lowered, and fades in with the texts.
                    const float chipWidth =
                        std::min(ir.right - ir.left - 12.0f * s, MeasureStatusChip(*item.chip, s, compositor));
                    const float centre = (ir.left + ir.right) / 2.0f;
                    DrawStatusChip(theme, *item.chip,
                                   D2D1_RECT_F{centre - chipWidth / 2.0f, ir.top + 2.0f * s, centre + chipWidth / 2.0f,
                                               ir.top + 20.0f * s},
                                   s);
                }
                DrawRowTexts(frame, item);
            }
        }
        if (fading) dc->PopLayer();
    }

    // Waits until the item loop is done, since rows drawn later would otherwise cover a name that
    // reaches beyond its own row.
    if (frame.expanded.shown) {
        BodyClip clip(dc, body);
        DrawExpandedItemName(frame.expanded.name, frame.expanded.rect, frame.expanded.colour, theme,
                             frame.expanded.ranges, active);
    }

    if (RenameFrameShown(view)) {
        BodyClip clip(dc, body);
        fluent::InputState focused;
        focused.enabled = true;
        focused.focused = true;
        painter.DrawInputFrame(RenameBoxRect(view, body, view.rename_row), focused, true);
    }

    // The old view goes over the new items but under the group headers, which are drawn next and
    // so stay on top during the crossfade.
    if (transitioning) {
        DrawOutgoingViewLayer(view, *transition, body, theme);
        keepAnimatingBody = true;
    }
    if (motion != nullptr) {
        // The frame is closed before asking whether anything still moves.
        motion->EndFrame();
        if (motion->Moving()) keepAnimatingBody = true;
    }

    if (groups != nullptr && layout.GroupCount() > 0) {
        BodyClip clip(dc, body);
        // Hover is taken over only when the pointer is in this slot's pane; otherwise a group with
        // the same index in another pane would light up as well.
        const bool overHeaders = hoveredPaneSlot == slot &&
                                 (hoverElement == static_cast<int>(ElementId::GroupHeader) ||
                                  hoverElement == static_cast<int>(ElementId::GroupHeaderButton));
        const int32_t element = overHeaders ? hoverElement : 0;
        const int32_t index = overHeaders ? hoverRow : -1;
        for (int32_t g = 0; g < layout.GroupCount(); ++g) {
            const D2D1_RECT_F header = layout.GroupHeaderRect(g);
            if (header.bottom < body.top) continue;
            // Stopping here relies on headers lying further down as g grows; those above the body
            // are passed over one by one.
            if (header.top > body.bottom) break;
            DrawGroupHeader(view, *groups, g, header, false, theme, element, index);
        }
        D2D1_RECT_F pinned{};
        const int32_t group = layout.StickyGroupHeader(&pinned);
        // Drawn last so that the pinned header covers any ordinary header scrolling beneath it. A
        // negative group means none is pinned.
        if (group >= 0) DrawGroupHeader(view, *groups, group, pinned, true, theme, element, index);
    }

    if (view.marquee_visible) {
        BodyClip clip(dc, body);
        const D2D1_RECT_F& band = view.marquee_rect;
        // The band needs ordered edges: one with no area, or with left and right swapped, draws
        // nothing.
        if (band.right > band.left && band.bottom > band.top) {
            FillRect(dc, SolidBrush(bodyFillBrush, WithAlpha(ThemeColour(theme, 23), 0.16f)), band.left, band.top,
                     band.right - band.left, band.bottom - band.top);
            if (ID2D1SolidColorBrush* accent = SolidBrush(bodyAccentBrush, ThemeColour(theme, 23))) {
                dc->DrawRectangle(band, accent, s);
            }
        }
    }

    DrawPaneScrollIndicator(view, x, y, width, height);

    const double maxScrollX = layout.MaxScrollX();
    // A positive MaxScrollX also guards the division that places the thumb.
    if (mode == ViewMode::kList && maxScrollX > 0.0 && layout.content_width > 0.0) {
        const float v = std::max(width, 1.0f);
        // The thumb is to the pane as the pane is to the content: 800 pixels over 3200 gives 200,
        // and at half of the scroll range it starts 300 from the left. Very long content stops at
        // 28 DIP so that the thumb stays visible.
        const float thumb = std::max(static_cast<float>(v * v / layout.content_width), 28.0f * s);
        // The travel is at least 1 pixel, so a thumb wider than a very narrow pane does not move
        // backwards.
        const float left = x + static_cast<float>(view.scroll_x / maxScrollX) * std::max(v - thumb, 1.0f);
        FillRoundedRect(dc, SolidBrush(listThumbBrush, ThemeColour(theme, 33)), left, y + height - 8.0f * s, thumb,
                        6.0f * s, 3.0f * s);
    }
}

}  // namespace quorl::ui
