// The toolbar of a window: the navigation row (Back, Forward, Up, the address box, Refresh and the
// search box), the divider, and the command row (New, the edit buttons, the view toggles, More, the
// pinned commands and apps, Sort, Filter, Group and the selection bar). Everything is placed by
// LayoutToolbar, the same placement the window hit test uses.

#include "ui/fluent/painter_colours.h"
#include "ui/renderer/main_renderer.h"

#include <algorithm>
#include <cmath>

#include "core/ui_language.h"
#include "ui/view_model/hit_result.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/graphics/popup_window.h"
#include "ui/renderer/toolbar_draw.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using T = ToolbarLayout;

bool ToolbarDrawShown(const D2D1_RECT_F& r) { return r.left < r.right; }

constexpr D2D1_COLOR_F kNoFill{0, 0, 0, 0};

// Compares the element alone. Elements that repeat, such as the toolbar items, also need
// hover_index compared.
bool ToolbarDrawHovered(const WindowViewModel& vm, ElementId id) { return vm.hover_element == static_cast<int32_t>(id); }

}  // namespace

// Picks the pane glyph from the views that exist and uses the stored kind where it agrees with
// them. With two views, a second one that starts at most one pixel before the first one's right
// edge still counts as side by side, so rounding does not change the glyph.
int SplitLayoutGlyphKind(int32_t layoutKind, const std::vector<PaneSlot>& panes) {
    static constexpr int32_t kPanesOf[5] = {1, 2, 2, 3, 4};
    static constexpr int kGlyphOf[5] = {9, 8, 10, 11, 12};
    // Clamped because the stored value indexes both tables.
    int32_t kind = std::clamp(layoutKind, 0, 4);
    const size_t n = panes.size();
    // Two views draw what they look like: side by side or one above the other, whatever kind the
    // tab stored.
    if (n == 2) return panes[1].rect.left >= panes[0].rect.right - 1.0f ? kGlyphOf[1] : kGlyphOf[2];
    // A kind that disagrees with the number of views is replaced: kind 4 with three views becomes
    // 3 and gives glyph 11. More than four views count as kind 4, and an empty list keeps the
    // stored kind.
    if (n > 0 && static_cast<int32_t>(n) != kPanesOf[kind]) kind = n == 1 ? 0 : n == 3 ? 3 : 4;
    return kGlyphOf[kind];
}

// Lays the toolbar out once into L and draws from that, the navigation row first and the command
// row after it. Both rows read hover and enabled states from the view model, and the helpers for
// the apps and the selection bar get the same L, so the parts cannot disagree about where an item
// is.
void MainRenderer::DrawToolbar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    ID2D1DeviceContext* dc = painter.deviceContext;
    if (!dc) return;
    const float s = scale;
    const float W = client.right - client.left;
    const float S = SidebarWidth(W);
    const float A = W - S;
    const float P = 4.0f * s;
    // Hides the file's alias T for plain uses only. A name before :: is looked up among types and
    // namespaces, so T::kBack below still means ToolbarLayout while a bare T is the title bar
    // height.
    const float T = titleBarHeight;
    // Measured on the width right of the sidebar and in scaled pixels: at scale 1.5 the limit is
    // 900. It drops the label of New, so it also feeds the width given to the layout.
    const bool compact = A < 600.0f * s;
    const PaneView& pane = vm.active_pane;

    ToolbarLayout L;
    // The filter's opening amount is an input of the layout, so this has to be the same value that
    // the filter field is drawn with further down.
    LayoutToolbar(L, W, NewButtonWidth(compact), pane.filter_bar_amount);
    ID2D1SolidColorBrush* divider = ThemeBrush(16);

    // Navigation row; a search edited in a narrow window covers it.
    if (!(vm.omnibar_search_mode && A < 480.0f * s)) {
        struct Nav {
            size_t element;
            std::wstring_view glyph;
            bool enabled;
            ElementId id;
        };
        const Nav nav[] = {
            {T::kBack, L"\uE72B", vm.can_go_back, ElementId::Back},
            {T::kForward, L"\uE72A", vm.can_go_forward, ElementId::Forward},
            {T::kUp, L"\uE898", true, ElementId::Up},
            {T::kRefresh, L"\uE72C", true, ElementId::Refresh},
        };
        for (const Nav& button : nav) {
            fluent::IconButtonSpec spec;
            spec.rect = L[button.element];
            spec.icon = button.glyph;
            spec.enabled = button.enabled;
            // A disabled button gets no hover look even with the pointer on it; the edit buttons
            // and pinned commands follow the same rule.
            spec.hover = button.enabled && ToolbarDrawHovered(vm, button.id);
            painter.DrawIconButton(spec);
        }
        DrawAddressBox(vm, L[T::kAddress], W, theme);
    }
    // Stands outside the condition because the search box is drawn in both cases, alone when it
    // covers the row.
    DrawSearchBox(vm, W, theme);

    // Runs from 4 DIP right of the sidebar to 4 DIP before the window's edge: at scale 1, a width
    // of 1000 and a sidebar of 200 give a start of 204 and a length of 792.
    FillRect(dc, divider, S + P, T + 44.0f * s, W - P - (S + P), s);
    // The picker has the navigation row and the divider only; the command row and the selection
    // bar are both skipped.
    if (pickerLayout) return;

    // New, with its drop-down part.
    const D2D1_RECT_F& newRect = L[T::kNew];
    if (ToolbarDrawShown(newRect)) {
        const std::wstring label = compact ? std::wstring() : NewButtonLabel();
        const bool canCreate = pane.is_real_folder && vm.new_item_available;
        const bool canChoose = pane.is_real_folder && vm.new_menu_available;
        fluent::ButtonSpec spec;
        spec.rect = newRect;
        spec.label = label;
        spec.icon = NewButtonGlyph();
        spec.kind = fluent::kButtonAccent;
        // The button looks enabled if either part works, but each part lights up on hover only if
        // its own condition holds.
        spec.enabled = canCreate || canChoose;
        spec.iconOnly = compact;
        spec.chevron = true;
        painter.DrawButton(spec);
        const D2D1_RECT_F menu = NewButtonMenuRect(newRect, compact);
        // Draws the whole button again in its hover state, clipped to one part, so that corners,
        // label and chevron stay exactly where the first drawing put them. Each pushed clip must
        // be popped before anything else is drawn.
        const auto hoveredPart = [&](const D2D1_RECT_F& part) {
            if (!(part.left < part.right)) return;
            dc->PushAxisAlignedClip(part, D2D1_ANTIALIAS_MODE_ALIASED);
            fluent::ButtonSpec hovered = spec;
            hovered.hover = true;
            painter.DrawButton(hovered);
            dc->PopAxisAlignedClip();
        };
        if (canCreate && ToolbarDrawHovered(vm, ElementId::NewItem)) {
            hoveredPart(D2D1_RECT_F{newRect.left, newRect.top, menu.left, newRect.bottom});
        } else if (canChoose && ToolbarDrawHovered(vm, ElementId::NewItemMenu)) {
            hoveredPart(menu);
        }
        // The line between the two parts needs a menu part that starts to the right of the
        // button's own left edge.
        if (menu.left > newRect.left && ToolbarDrawShown(menu)) {
            FillRect(dc, SpareBrush(kToolbarTextBrush, fluent::paint_colours::ScaleAlpha(theme.textOnAccent, 0.35f)), menu.left - 0.5f * s,
                     menu.top + 7.0f * s, s, (menu.bottom - menu.top) - 14.0f * s);
        }
    }

    // The edit buttons and the three view toggles.
    const bool paste = vm.can_paste;
    const int splitKind = SplitLayoutGlyphKind(vm.layout_kind, vm.panes);
    struct Edit {
        size_t element;
        std::wstring_view glyph;
        bool enabled;
        bool on;
        ElementId id;
        int paneGlyph;  // 0: the font glyph
    };
    // The selection traits are read by position: 0 cut, 1 copy, 2 rename and 3 delete. Paste
    // depends on can_paste instead, and the three toggles are enabled in all cases.
    const Edit edits[] = {
        {T::kCut, L"\uE8C6", vm.selection_traits[0], false, ElementId::Cut, 0},
        {T::kCopy, L"\uE8C8", vm.selection_traits[1], false, ElementId::Copy, 0},
        {T::kPaste, L"\uE77F", paste, false, ElementId::Paste, 0},
        {T::kRename, L"\uE8AC", vm.selection_traits[2], false, ElementId::Rename, 0},
        {T::kDelete, L"\uE74D", vm.selection_traits[3], false, ElementId::Delete, 0},
        {T::kSplitLayout, L"", true, vm.panes.size() > 1, ElementId::SplitLayout, splitKind},
        {T::kDetailsPane, vm.details_visible ? L"\uE89F" : L"\uE8A0", true, vm.details_visible,
         ElementId::DetailsToggle, 0},
        {T::kColumnView, L"", true, pane.column_view, ElementId::ColumnViewToggle, 3},
    };
    for (const Edit& button : edits) {
        const D2D1_RECT_F& r = L[button.element];
        if (!ToolbarDrawShown(r)) continue;
        const bool hovered = button.enabled && ToolbarDrawHovered(vm, button.id);
        // Hover wins over the on state for the fill, but the colour below still shows the accent,
        // so a toggle that is on can be recognised under the pointer.
        const D2D1_COLOR_F fill = hovered ? theme.hoverFill : button.on ? theme.selectionFill : kNoFill;
        const D2D1_COLOR_F colour = !button.enabled ? theme.textTertiary
                                    : button.on     ? theme.accent
                                                    : theme.textSecondary;
        DrawIconButton(r, theme, fill, button.glyph, L"", colour, 1.0f);
        // Entries with a pane glyph pass an empty font glyph and an empty fallback, and their
        // picture is drawn over the button here.
        if (button.paneGlyph != 0) DrawPaneGlyph(r, button.paneGlyph, colour);
    }

    if (ToolbarDrawShown(L[T::kMore])) {
        const bool more = vm.toolbar_more_available;
        DrawIconButton(L[T::kMore], theme, more && ToolbarDrawHovered(vm, ElementId::ToolbarMore) ? theme.hoverFill : kNoFill,
                       L"\uE712", L"...", more ? theme.textSecondary : theme.textTertiary, 1.0f);
    }

    // Pinned commands: the first toolbar items.
    const size_t commands = std::min(vm.toolbar_commands.size(), T::kMaxItems);
    for (size_t j = 0; j < commands; ++j) {
        const D2D1_RECT_F& item = L[T::kFirstItem + j];
        // The first item without room ends the run, so this relies on the layout hiding items from
        // the end.
        if (!ToolbarDrawShown(item)) break;
        if (j == 0) FillRect(dc, divider, item.left - 7.0f * s, item.top + 7.0f * s, s, 18.0f * s);
        const CommandEntry& command = vm.toolbar_commands[j];
        // Commands and apps share one hover element. With three commands, indexes 0 to 2 are
        // commands and 3 is the first app, which DrawToolbarApps handles.
        const bool hovered =
            command.enabled && ToolbarDrawHovered(vm, ElementId::ToolbarAppButton) && vm.hover_index == static_cast<int32_t>(j);
        DrawIconButton(item, theme, hovered ? theme.hoverFill : kNoFill, command.glyph, command.label,
                       command.enabled ? theme.textSecondary : theme.textTertiary, 1.0f);
    }

    DrawToolbarApps(vm, L, theme);

    // Separators between the groups of the command row.
    if (ToolbarDrawShown(L[T::kCut])) {
        FillRect(dc, divider, newRect.right + 6.0f * s, newRect.top + 7.0f * s, s, 18.0f * s);
    }
    // When the split button has no room, More is the leftmost button of that group and the
    // separator moves to it.
    const D2D1_RECT_F& toggleOrMore = ToolbarDrawShown(L[T::kSplitLayout]) ? L[T::kSplitLayout] : L[T::kMore];
    const float groupRight = std::max(L[T::kFilter].right, ToolbarDrawShown(L[T::kGroup]) ? L[T::kGroup].right : 0.0f);
    const float toggleSeparator = toggleOrMore.left - 7.0f * s;
    // Needs more than 8 DIP of space after Filter or Group. At scale 1 with their right edge at
    // 500, a button at 515 puts the line at 508 and it is left out; at 516 it is drawn at 509.
    if (toggleSeparator > groupRight + 8.0f * s) {
        FillRect(dc, divider, toggleSeparator, toggleOrMore.top + 7.0f * s, s, 18.0f * s);
    }

    // Sort, Filter and Group as subtle buttons: their labels (and chevrons) only when 60 DIP wide.
    const auto subtleButton = [&](const D2D1_RECT_F& rect, int32_t labelId, std::wstring_view glyph, bool chevron,
                                  float chevronTurn, bool hovered) {
        // The width is compared in scaled pixels, so at scale 1.5 a button needs 90 of them to
        // show its label.
        const bool labelled = rect.right - rect.left >= 60.0f * s;
        fluent::ButtonSpec spec;
        spec.rect = rect;
        spec.label = labelled ? std::wstring_view(LocalizedString(labelId)) : std::wstring_view();
        spec.icon = glyph;
        spec.kind = fluent::kButtonSubtle;
        spec.iconOnly = !labelled;
        spec.chevron = chevron && labelled;
        spec.chevronTurn = chevronTurn;
        spec.hover = hovered;
        painter.DrawButton(spec);
    };
    // One popup list serves both Sort and Group. Its sortMode tells which button's chevron follows
    // the fade; the other stays at 0.
    const bool listOpen = popupList.OpenOrClosing();
    const D2D1_RECT_F& sort = L[T::kSort];
    if (ToolbarDrawShown(sort)) {
        subtleButton(sort, 2035, L"\uE8CB", true, listOpen && popupList.sortMode ? popupList.fade : 0.0f,
                     ToolbarDrawHovered(vm, ElementId::SortBy));
    }

    // Filter: a button until it opens into a field.
    const D2D1_RECT_F& filter = L[T::kFilter];
    if (ToolbarDrawShown(filter)) {
        const float expansion = pane.filter_bar_amount;
        const bool focused = vm.filter_open;
        // Both conditions must hold for the button. A filter that has just been opened is drawn as
        // a field at once, even while its amount is still 0, and a closing one stays a field until
        // it has almost shrunk away.
        if (expansion <= 0.015f && !focused) {
            subtleButton(filter, 2036, L"\uE71C", false, 0.0f, ToolbarDrawHovered(vm, ElementId::FilterBox));
        } else {
            const std::wstring& placeholder = LocalizedString(1100);
            fluent::InputFieldSpec spec;
            spec.rect = filter;
            spec.text = pane.filter_text;
            spec.placeholder = placeholder;
            spec.leadingIcon = L"\uE71C";
            spec.state.focused = focused;
            spec.state.hover = ToolbarDrawHovered(vm, ElementId::FilterBox);
            spec.active = focused;
            if (!pane.filter_text.empty()) spec.trailingIconWidth = 30.0f;
            painter.DrawInputField(spec);
            // The clear button waits until the field is almost fully open, and is left out while
            // there is no text to clear.
            if (!pane.filter_text.empty() && expansion >= 0.985f) {
                const D2D1_RECT_F clear = FilterClearButtonRect(client, expansion);
                DrawIconButton(clear, theme, ToolbarDrawHovered(vm, ElementId::FilterClear) ? theme.hoverFill : kNoFill, L"\uE711",
                               L"x", theme.textSecondary, 0.65f);
            }
        }
    }

    // Group.
    const D2D1_RECT_F& group = L[T::kGroup];
    if (ToolbarDrawShown(group)) {
        const bool hovered = ToolbarDrawHovered(vm, ElementId::GroupBy);
        const float width = group.right - group.left;
        // Three looks: a subtle button without grouping, an accent icon when grouped but narrower
        // than 60 DIP, and otherwise a pill with the label and a cross. The narrow form has no
        // cross.
        if (groupMode == 0) {
            subtleButton(group, 2302, L"\uF168", true, listOpen && !popupList.sortMode ? popupList.fade : 0.0f,
                         hovered);
        } else if (width < 60.0f * s) {
            DrawIconButton(group, theme, hovered ? theme.hoverFill : theme.selectionFill, L"\uF168", L"#", theme.accent,
                           1.0f);
        } else {
            const float height = group.bottom - group.top;
            painter.FillRoundedRect(group, height * 0.5f, fluent::paint_colours::ScaleAlpha(theme.accent, hovered ? 0.26f : 0.16f));
            DrawGlyphIn(*this, D2D1_RECT_F{group.left + 6.0f * s, group.top, group.left + 30.0f * s, group.bottom},
                        L"\uF168", L"#", theme.accent, 0.8f);
            const D2D1_RECT_F remove{group.right - 28.0f * s, group.top + 5.0f * s, group.right - 6.0f * s,
                                     group.bottom - 5.0f * s};
            if (ToolbarDrawHovered(vm, ElementId::RemoveGrouping)) {
                painter.FillRoundedRect(remove, (remove.bottom - remove.top) * 0.5f, fluent::paint_colours::ScaleAlpha(theme.accent, 0.28f));
            }
            DrawGlyphIn(*this, remove, L"\uE711", L"x", theme.accent, 0.5f);
            // The label gets what the icon and the cross leave: in a pill 120 DIP wide it runs
            // from 30 to 120 - 28 - 2 = 90, which is 60 DIP.
            const D2D1_RECT_F labelBox{group.left + 30.0f * s, group.top, remove.left - 2.0f * s, group.bottom};
            std::wstring label = GroupButtonLabel();
            IDWriteTextFormat* body = compositor ? compositor->bodyFormat.Get() : nullptr;
            if (compositor && compositor->dwriteFactory && body) {
                IDWriteFactory* factory = compositor->dwriteFactory.Get();
                // Measured with the same format that draws it, so the shortened text fits the box.
                // Without a factory or a format the label is drawn at full length.
                label = FitTextEnd(label, labelBox.right - labelBox.left, [factory, body](std::wstring_view text) {
                    return MeasureTextWidthCached(factory, body, std::wstring(text));
                });
            }
            painter.DrawText(label, labelBox, body, theme.accent, 0);
        }
    }

    // Comes last so that the bar lies over the command row wherever the two overlap.
    DrawSelectionBar(vm, L, W, theme);
}

}  // namespace quorl::ui
