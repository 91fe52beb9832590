// The toolbar's placement: the navigation row (Back, Forward, Up, the address box, Refresh and the
// search box) and the command row (New, the edit buttons, the pinned items, the selection bar, Sort,
// Filter, Group, the view toggles and More). Drawing, the window hit test and the command code all
// place the toolbar through these functions.

#include "ui/renderer/toolbar_layout.h"

#include "core/ui_language.h"
#include "ui/graphics/fiber_local.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

// Turns widths, flags and counts into pixel rectangles for the toolbar and the selection bar.
// LayoutToolbar measures the labels, fills a ToolbarPlacement from the renderer's state and hands
// it to ComputeToolbarLayout, which is plain arithmetic on that struct. PlaceSelectionBar needs
// the finished toolbar layout, because it fits its bar between the last shown button and Sort. The
// rectangle getters of MainRenderer run the whole layout again for a single element, so they
// follow the current state and not an earlier call. An element that is left out keeps its all-zero
// rectangle, which later code detects with left < right.
D2D1_RECT_F Rect(float left, float top, float right, float bottom) { return D2D1_RECT_F{left, top, right, bottom}; }

// The last three button widths of a thread. A width holds for its label id, scale, format and label
// text (a language change misses); the format is compared by address together with its size, family
// and weight, since a released format's address is handed to the next format made.
struct ButtonWidthEntry {
    // A negative id marks an unused entry; MeasureToolbarButton looks for it when it needs a free
    // slot.
    int32_t label_id = -1;
    float scale = 0.0f;
    float font_size = 0.0f;
    uint32_t weight = 0;
    std::wstring family;
    const IDWriteTextFormat* format = nullptr;
    std::wstring label;
    float width = 0.0f;
};

// LayoutToolbar measures three label ids through this cache, 2302, 2035 and 2036, so each of them
// can hold a slot of its own.
struct ButtonWidthCache {
    std::array<ButtonWidthEntry, 3> entries;
};

// Returns an empty name on failure. The length excludes the terminating null, so the buffer is one
// longer for the call and is then cut back; a leftover null would be part of the string in the
// cache comparison.
std::wstring FamilyOf(IDWriteTextFormat* format) {
    const UINT32 length = format->GetFontFamilyNameLength();
    std::wstring family(length + 1, L'\0');
    if (FAILED(format->GetFontFamilyName(family.data(), length + 1))) return {};
    family.resize(length);
    return family;
}

}  // namespace

// Looks the width up in the cache, and on a miss measures and stores it. Without a painter or
// format the fallback is returned and nothing is cached; without a cache the width is measured on
// each call.
float MeasureToolbarButton(fluent::Painter* painter, IDWriteTextFormat* format, int32_t labelId,
                           std::wstring_view glyph, bool chevron, float scale, float fallbackDip) {
    if (!painter || !format) return scale * fallbackDip;
    const std::wstring& label = LocalizedString(labelId);
    const float fontSize = format->GetFontSize();
    const uint32_t weight = static_cast<uint32_t>(format->GetFontWeight());
    const std::wstring family = FamilyOf(format);
    ButtonWidthCache* cache = FiberLocal<ButtonWidthCache>::Get();
    if (cache) {
        for (const ButtonWidthEntry& entry : cache->entries) {
            if (entry.label_id == labelId && entry.scale == scale && entry.font_size == fontSize &&
                entry.format == format && entry.weight == weight && entry.label == label && entry.family == family) {
                return entry.width;
            }
        }
    }
    // The button is measured with and without its label. If the label adds nothing, the text could
    // not be measured and the fallback applies: 88 DIP at scale 1.5 gives 132 pixels.
    const float iconOnly = painter->MeasureButtonWidth(L"", glyph, chevron);
    const float full = painter->MeasureButtonWidth(label, glyph, chevron);
    const float width = full > iconOnly ? full : scale * fallbackDip;
    if (cache) {
        // The entry of the same label is replaced first, so a change of scale or font does not
        // push out the other labels. Next comes an unused entry, and with a full cache the third
        // one gives way.
        ButtonWidthEntry* slot = &cache->entries[2];
        for (ButtonWidthEntry& entry : cache->entries) {
            if (entry.label_id == labelId) {
                slot = &entry;
                break;
            }
        }
        if (slot->label_id != labelId) {
            for (ButtonWidthEntry& entry : cache->entries) {
                if (entry.label_id < 0) {
                    slot = &entry;
                    break;
                }
            }
        }
        *slot = ButtonWidthEntry{labelId, scale, fontSize, weight, family, format, label, width};
    }
    return width;
}

// The sum mirrors PlaceSelectionBar, so the room reserved here holds the bar placed there; change
// both together. At scale 1, an 80 pixel text and 3 commands give 94 + 148 + 7 + 27 = 276.
float SelectionBarWidth(float scale, float textWidth, int32_t commandCount) {
    const float d = static_cast<float>(std::clamp(commandCount, 0, 6));
    // A text brings 10 DIP before it and 4 after it; without one only the 4 DIP inner margin
    // stays.
    const float lead = textWidth > 0.0f ? 10.0f * scale + textWidth + 4.0f * scale : 4.0f * scale;
    return lead + (30.0f * d + 58.0f) * scale + (d > 0 ? 7.0f * scale : 0.0f) + (4.0f + 13.0f + 10.0f) * scale;
}

std::wstring SelectedCountText(int32_t count) {
    // The table's text carries one "%d"; replacing it keeps the text bounded without a formatter.
    std::wstring text = LocalizedString(1068);
    // A text without the placeholder is returned as it stands, and only the first placeholder is
    // replaced.
    const size_t at = text.find(L"%d");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(count));
    if (text.size() > 63) text.resize(63);
    return text;
}

// Places the navigation row first, then the command row from both ends inwards: New and the edit
// buttons from the left, More and the view toggles from the right. Items, Sort, Filter and Group
// share what remains between n on the left and Q on the right. Thresholds compare A, the width
// right of the sidebar, in DIP.
ToolbarLayout ComputeToolbarLayout(const ToolbarPlacement& in) {
    using T = ToolbarLayout;
    ToolbarLayout out;
    const float s = in.scale;
    const float P = in.pad;
    const float W = in.width;
    const float S = in.sidebar_width;
    const float A = W - S;
    const float y0 = in.top;
    const float f = in.filter_expansion;

    // Navigation row.
    const float b = A >= 500.0f * s ? 34.0f * s : 26.0f * s;
    // The pitch b includes a 4 DIP gap, so the buttons are 30 DIP wide, or 22 DIP when the area is
    // under 500 DIP.
    for (size_t i = 0; i < 3; ++i) {
        const float x = S + P + static_cast<float>(i) * b;
        out[T::kBack + i] = Rect(x, y0 + 6.0f * s, x + b - 4.0f * s, y0 + 38.0f * s);
    }
    const float xe = S + P + 3.0f * b;
    // The usual search width is 27 percent of the area within 140 to 360 DIP; 1000 pixels at scale
    // 1 give 270.
    const float w0 = std::clamp(0.27f * A, 140.0f * s, 360.0f * s);
    float searchWidth = w0;
    if (in.wide_search_dip > 0.0f && A >= 480.0f * s) {
        // room is the search width that leaves the address box exactly k wide: 120 DIP for a
        // narrower request, 60 DIP from 500 up. The search never falls below w0, even when room is
        // smaller.
        const float k = in.wide_search_dip < 500.0f ? 120.0f * s : 60.0f * s;
        const float room = (W - P) - (k + xe + P) - b - 2.0f * P;
        searchWidth = std::max(w0, std::min(in.wide_search_dip * s, room));
    }
    D2D1_RECT_F& search = out[T::kSearch];
    search = Rect(W - P - searchWidth, y0 + 4.0f * s, W - P, y0 + 40.0f * s);
    // Under 480 DIP the search shrinks to a 32 DIP button at the right edge. This has to come
    // before Refresh and the address box are placed, since both are measured back from
    // search.left.
    if (A < 480.0f * s) search.left = search.right - 32.0f * s;
    const float refreshX = search.left - P - b;
    out[T::kRefresh] = Rect(refreshX, y0 + 6.0f * s, refreshX + b - 4.0f * s, y0 + 38.0f * s);
    out[T::kAddress] = Rect(xe + P, y0 + 4.0f * s, out[T::kRefresh].left - P, y0 + 40.0f * s);

    // Command row.
    const float top = y0 + 50.0f * s;
    const float bottom = y0 + 82.0f * s;
    const bool wide = A >= 540.0f * s;
    out[T::kNew] = Rect(S + P, top, S + P + in.new_width, bottom);
    const float x0 = out[T::kNew].right + 12.0f * s;
    float c = out[T::kNew].right;
    if (wide) {
        // Cut to Delete occupy consecutive indices, each 30 DIP wide at a pitch of 34. Five
        // pitches make the 170 below, so c ends 4 DIP past Delete.
        for (size_t i = 0; i < 5; ++i) {
            const float fi = static_cast<float>(i);
            out[T::kCut + i] = Rect(x0 + 34.0f * fi * s, top, x0 + (34.0f * fi + 30.0f) * s, bottom);
        }
        c = x0 + 170.0f * s;
    }
    out[T::kMore] = Rect(W - P - 32.0f * s, top, W - P, bottom);
    float Q = out[T::kMore].left - 8.0f * s;
    if (wide) {
        // Three 30 DIP buttons at a pitch of 34 end at 98, which leaves 4 DIP before More. Q then
        // stops 13 DIP left of the first of them.
        const float L = out[T::kMore].left - 102.0f * s;
        out[T::kSplitLayout] = Rect(L, top, L + 30.0f * s, bottom);
        out[T::kDetailsPane] = Rect(L + 34.0f * s, top, L + 64.0f * s, bottom);
        out[T::kColumnView] = Rect(L + 68.0f * s, top, L + 98.0f * s, bottom);
        Q = L - 13.0f * s;
    }
    float n = c + 8.0f * s;
    const float g = in.group_width;
    float R = in.selection_width;
    // 89 DIP is SelectionBarWidth without text or commands: 4 + 58 + 27. An opening filter may
    // thus squeeze the selection bar down to its More and Clear buttons.
    if (f > 0.0f) R = std::min(89.0f * s, in.selection_width);

    const bool dragging = in.drag.dragging;
    const float h = in.drag.hint_width;
    // In a narrow window the items appear only during a drag, when they can be drop targets; a
    // hint alone is also enough to enter during a drag.
    if ((wide || dragging) && (in.item_count > 0 || (dragging && h > 0.0f))) {
        // U is the least room kept for what follows the items: Sort and Filter as 32 DIP icons
        // with a 6 DIP gap, 38 more for Group, and for an opening filter 168 more (200 instead of
        // 32) plus the selection bar.
        const float U = 70.0f * s + (g > 0.0f ? 38.0f * s : 0.0f) + (f > 0.0f ? 168.0f * s + R : 0.0f);
        const int32_t m = std::min<int32_t>(in.item_count, static_cast<int32_t>(T::kMaxItems));
        const int32_t j = in.drag.pinned_command_count;
        // An extra 9 DIP separates pinned commands from pinned apps, but only if both kinds are
        // among the m items.
        const bool gap = j >= 1 && j < m;
        // Both cases start 13 DIP after the last button, as c already lies 4 DIP past Delete in
        // the wide case.
        float x = wide ? c + 9.0f * s : c + 13.0f * s;
        // The hint is shown only if it fits together with all m items, so it does not push an item
        // out.
        if (dragging && h > 0.0f && static_cast<float>(m) * 34.0f * s + 4.0f * s + h + x + 8.0f * s + U <= Q) {
            out[T::kDragHint] = Rect(x, top, x + h, bottom);
            x = out[T::kDragHint].right + 4.0f * s;
            n = x + 4.0f * s;
        }
        for (int32_t i = 0; i < m; ++i) {
            const float xi = gap && i == j ? x + 9.0f * s : x;
            // Stops at the first item that does not fit. The shown items are therefore a prefix of
            // the list, and the rest keep empty rectangles.
            if (xi + 30.0f * s + 8.0f * s + U > Q) break;
            out[T::kFirstItem + static_cast<size_t>(i)] = Rect(xi, top, xi + 30.0f * s, bottom);
            n = xi + 42.0f * s;
            x = xi + 34.0f * s;
        }
    }

    const bool roomy = A >= 700.0f * s;
    // Labels show from 700 DIP on; 88 DIP stands in for a width that was not supplied. Below that
    // both buttons are 32 DIP icons.
    float SW = roomy ? (in.sort_width > 0.0f ? in.sort_width : 88.0f * s) : 32.0f * s;
    float FW = roomy ? (in.filter_width > 0.0f ? std::max(64.0f * s, in.filter_width) : 88.0f * s) : 32.0f * s;
    // X is the free room for Sort, Filter and Group. The selection bar's share is taken off only
    // in a wide window.
    const float X = Q - n - (wide ? R : 0.0f);
    const float G6 = g > 0.0f ? g + 6.0f * s : 0.0f;
    // Shrinking goes in steps: Sort and Filter lose their labels together, then Sort alone gives
    // way to an opening filter that wants 200 DIP, and last the Group button narrows. The order
    // matters, since each step tests the widths left by the one before.
    if (X < SW + FW + 6.0f * s + G6) SW = FW = 32.0f * s;
    const float FR = f > 0.0f ? std::max(200.0f * s, FW) : FW;
    if (X < SW + 6.0f * s + FR + G6) SW = 32.0f * s;
    float GW = g;
    if (g > 0.0f && SW + 6.0f * s + FR + 6.0f * s + g > X) {
        // Group gives up just the excess, down to 32 DIP. At scale 1 with X = 200, both icons at
        // 32 and g = 150, the sum is 226, so Group becomes 124.
        GW = std::max(32.0f * s, g - (SW + 6.0f * s + FR + 6.0f * s + g - X));
    }
    const float groupSpan = GW > 0.0f ? GW + 6.0f * s : 0.0f;
    const float X2 = X - (SW + 6.0f * s + groupSpan);
    // The open filter takes the remaining room up to 220 DIP, and never less than its closed
    // width.
    const float target = X2 > 220.0f * s ? 220.0f * s : std::max(FW, X2);
    // The expansion blends closed and open width: 88 and 220 at 0.5 give 154.
    const float FF = FW + (target - FW) * std::clamp(f, 0.0f, 1.0f);
    // The trio is aligned right against Q. If it is too wide it starts at n instead, so that it
    // does not cover the buttons on its left.
    const float sortLeft = std::max(n, Q - (SW + 6.0f * s + FF + groupSpan));
    out[T::kSort] = Rect(sortLeft, top, sortLeft + SW, bottom);
    out[T::kFilter] = Rect(out[T::kSort].right + 6.0f * s, top, out[T::kSort].right + 6.0f * s + FF, bottom);
    if (g > 0.0f) out[T::kGroup] = Rect(out[T::kFilter].right + 6.0f * s, top, out[T::kFilter].right + 6.0f * s + GW, bottom);
    return out;
}

// Uses the same margins as SelectionBarWidth but tests against the real place of Sort, so it can
// show fewer parts than were asked for.
SelectionBarLayout PlaceSelectionBar(const ToolbarLayout& toolbar, float scale, float textWidth, int32_t commandCount) {
    using T = ToolbarLayout;
    SelectionBarLayout out;
    const float s = scale;
    const D2D1_RECT_F& del = toolbar[T::kDelete];
    float x0 = del.left < del.right ? del.right : toolbar[T::kNew].right;
    // Items are placed from left to right, so the last non-empty one is the rightmost.
    for (size_t i = T::kFirstItem; i < T::kFirstItem + T::kMaxItems; ++i) {
        if (toolbar[i].left < toolbar[i].right) x0 = toolbar[i].right;
    }
    const float start = x0 + 13.0f * s;
    const float limit = toolbar[T::kSort].left - 10.0f * s;
    const int32_t d = std::clamp(commandCount, 0, 6);
    float t = textWidth;
    // Each command takes 30 DIP; More and Clear are 28 each with 2 between them, together 58.
    const auto buttons = [s](int32_t count) { return (30.0f * static_cast<float>(count) + 58.0f) * s; };
    // The text stays only if it fits beside all d commands, so it goes before the first command
    // does.
    if (t > 0.0f && start + buttons(d) + (d >= 1 ? 7.0f * s : 0.0f) + 4.0f * s + 10.0f * s + t + 4.0f * s > limit) {
        t = 0.0f;
    }
    const float lead = t > 0.0f ? 10.0f * s + t + 4.0f * s : 4.0f * s;
    int32_t m = 0;
    // Finds the largest command count that fits. At scale 1 with start 400 and limit 600, six
    // commands end at 653, five at 623 and four at 593, so four are shown.
    for (int32_t k = d; k >= 1; --k) {
        if (start + lead + buttons(k) + 7.0f * s + 4.0f * s <= limit) {
            m = k;
            break;
        }
    }
    const float total = lead + buttons(m) + (m > 0 ? 7.0f * s : 0.0f) + 4.0f * s;
    if (start + total > limit) return out;

    const float top = toolbar[T::kNew].top;
    const float bottom = toolbar[T::kNew].bottom;
    out.rects[SelectionBarLayout::kBar] = Rect(start, top, start + total, bottom);
    float c = start;
    if (t > 0.0f) {
        out.rects[SelectionBarLayout::kText] = Rect(start + 10.0f * s, top, start + 10.0f * s + t, bottom);
        c = out.rects[SelectionBarLayout::kText].right;
    }
    c += 4.0f * s;
    for (int32_t k = 0; k < m; ++k) {
        const float left = c + 30.0f * static_cast<float>(k) * s;
        out.rects[SelectionBarLayout::kFirstCommand + static_cast<size_t>(k)] =
            Rect(left, top + 2.0f * s, left + 28.0f * s, bottom - 2.0f * s);
    }
    // The 7 DIP gap divides the commands from More and is left out when no command is shown.
    c += 30.0f * static_cast<float>(m) * s + (m > 0 ? 7.0f * s : 0.0f);
    out.rects[SelectionBarLayout::kMore] = Rect(c, top + 2.0f * s, c + 28.0f * s, bottom - 2.0f * s);
    out.rects[SelectionBarLayout::kClear] = Rect(c + 30.0f * s, top + 2.0f * s, c + 58.0f * s, bottom - 2.0f * s);
    return out;
}

// NewButtonGlyph tests the same conditions in the same order, which keeps the text and the icon in
// step.
std::wstring MainRenderer::NewButtonLabel() const {
    if (newPrimaryMode == 2) return LocalizedString(1101);
    if (newPrimaryMode == 1 && lastNewIsText) return LocalizedString(1226);
    return LocalizedString(1099);
}

std::wstring_view MainRenderer::NewButtonGlyph() const {
    if (newPrimaryMode == 2) return L"\uE710";
    if (newPrimaryMode == 1 && lastNewIsText) return L"\uE8A5";
    return L"\uE8F4";
}

// The compact form has a fixed width. Otherwise the measured button gets 12 DIP extra.
float MainRenderer::NewButtonWidth(bool compact) {
    if (compact) return 60.0f * scale;
    return painter.MeasureButtonWidth(NewButtonLabel(), NewButtonGlyph(), true) + 12.0f * scale;
}

std::wstring MainRenderer::GroupButtonLabel() const {
    static constexpr int32_t kNames[] = {2277, 2278, 2279, 2280, 2328, 1120};
    std::wstring text = LocalizedString(2303);
    const size_t at = text.find(L"{g}");
    if (at == std::wstring::npos) return text;
    // Modes 1 to 6 map to the six names, so mode 5 picks id 2328; the clamp keeps other values
    // inside the array.
    text.replace(at, 3, LocalizedString(kNames[std::clamp(groupMode, 1, 6) - 1]));
    return text;
}

// Zero tells both SelectionBarWidth and PlaceSelectionBar to leave the text out. LayoutToolbar and
// LayoutSelectionBar both ask here, so reserved and drawn text widths agree for the same count.
float MainRenderer::SelectedCountTextWidth(float width, int32_t count) const {
    if (count <= 0 || width - SidebarWidth(width) < 700.0f * scale || !compositor || !compositor->smallFormat) {
        return 0.0f;
    }
    return std::ceil(CachedTextWidth(compositor, compositor->smallFormat.Get(), SelectedCountText(count)));
}

// Measures the variable parts, then runs the placement once, or twice with vertical tabs. A
// negative groupMode leaves the group width at 0, which means no Group button.
void MainRenderer::LayoutToolbar(ToolbarLayout& out, float width, float newButtonWidth, float filterExpansion) {
    const float s = scale;
    const float S = SidebarWidth(width);
    const float A = width - S;
    IDWriteTextFormat* body = compositor ? compositor->bodyFormat.Get() : nullptr;
    fluent::Painter* measurer = &painter;

    float group = 0.0f;
    if (groupMode >= 0) {
        if (A < 700.0f * s) {
            group = 32.0f * s;
        } else if (groupMode == 0) {
            group = MeasureToolbarButton(measurer, body, 2302, L"\uF168", true, s, 108.0f);
        } else if (!compositor || !compositor->dwriteFactory) {
            group = 212.0f * s;
        } else {
            const float label = MeasureTextWidthCached(compositor->dwriteFactory.Get(), body, GroupButtonLabel());
            // 64 DIP covers everything but the label, and the cap of 212 keeps a long group name
            // from crowding the row.
            group = std::min(212.0f * s, 64.0f * s + std::ceil(label));
        }
    }
    const float sort = MeasureToolbarButton(measurer, body, 2035, L"\uE8CB", true, s, 88.0f);
    const float filter = MeasureToolbarButton(measurer, body, 2036, L"\uE71C", false, s, 88.0f);
    const bool dragging = appDropActive && !pickerLayout;
    float selection = 0.0f;
    // During a drag no room is reserved for the selection bar, which leaves it to the hint and the
    // items.
    if (selectedCount >= 1 && !pickerLayout && !dragging) {
        selection = SelectionBarWidth(s, SelectedCountTextWidth(width, selectedCount), selectionCommandCount);
    }
    float hint = 0.0f;
    if (dragging && !appDropText.empty() && compositor && compositor->smallFormat) {
        hint = 42.0f * s + std::ceil(CachedTextWidth(compositor, compositor->smallFormat.Get(), appDropText));
    }

    ToolbarPlacement placement;
    placement.top = titleBarHeight;
    placement.width = width;
    placement.scale = s;
    placement.pad = 4.0f * s;
    placement.new_width = newButtonWidth;
    placement.sidebar_width = S;
    placement.filter_expansion = filterExpansion;
    placement.wide_search_dip = wideSearchWidthDip;
    placement.group_width = group;
    placement.sort_width = sort;
    placement.filter_width = filter;
    placement.selection_width = selection;
    placement.item_count = toolbarItemCount;
    placement.drag = ToolbarDragInfo{pinnedCommandCount, dragging, hint};
    if (!verticalTabs) {
        out = ComputeToolbarLayout(placement);
        return;
    }
    // Vertical tabs leave the title bar free: the navigation row moves up into it, left of the title
    // bar's own buttons, and the toolbar keeps only the command row.
    placement.top = titleBarHeight - 46.0f * s;
    // Only the command row of this first placement is kept, so a widened search has no use here.
    // The raised top puts that row 4 DIP below the title bar, because it starts 50 DIP under the
    // top.
    placement.wide_search_dip = 0.0f;
    out = ComputeToolbarLayout(placement);
    ToolbarPlacement navigation;
    // Centres the 36 DIP high boxes in the title bar; the 4 DIP come off because they start that
    // far below the row's top. A height of 48 at scale 1 gives top 2 and boxes from 6 to 42.
    navigation.top = (titleBarHeight - 36.0f * s) * 0.5f - 4.0f * s;
    navigation.width = width - 231.0f * s;
    navigation.scale = s;
    navigation.pad = 4.0f * s;
    navigation.new_width = newButtonWidth;
    navigation.sidebar_width = S;
    navigation.wide_search_dip = wideSearchWidthDip;
    navigation.drag = ToolbarDragInfo{-1, false, 0.0f};
    const ToolbarLayout row = ComputeToolbarLayout(navigation);
    // Relies on the navigation elements being the first six of the enum.
    for (size_t i = ToolbarLayout::kBack; i <= ToolbarLayout::kSearch; ++i) out[i] = row[i];
}

namespace {

// Callers must derive the New button's width from this one test, or their rectangles would
// disagree.
bool Compact(MainRenderer& r, float width) { return width - r.SidebarWidth(width) < 600.0f * r.scale; }

}  // namespace

D2D1_RECT_F MainRenderer::AddressBarRect(float width) {
    ToolbarLayout layout;
    LayoutToolbar(layout, width, NewButtonWidth(Compact(*this, width)), 0.0f);
    return layout[ToolbarLayout::kAddress];
}

D2D1_RECT_F MainRenderer::SearchBoxRect(float width) {
    ToolbarLayout layout;
    LayoutToolbar(layout, width, NewButtonWidth(Compact(*this, width)), 0.0f);
    D2D1_RECT_F box = layout[ToolbarLayout::kSearch];
    // When the search is only an icon in the row, the box spans the whole row from the sidebar on,
    // over the address box.
    if (width - SidebarWidth(width) < 480.0f * scale) {
        const D2D1_RECT_F& address = layout[ToolbarLayout::kAddress];
        box = D2D1_RECT_F{SidebarWidth(width) + 4.0f * scale, address.top, box.right, address.bottom};
    }
    return box;
}

D2D1_RECT_F MainRenderer::NewButtonRect(float width) {
    ToolbarLayout layout;
    LayoutToolbar(layout, width, NewButtonWidth(Compact(*this, width)), 0.0f);
    return layout[ToolbarLayout::kNew];
}

// Empty when the area is under 540 DIP, where the view toggles are not placed.
D2D1_RECT_F MainRenderer::LayoutButtonRect(float width) {
    ToolbarLayout layout;
    LayoutToolbar(layout, width, NewButtonWidth(Compact(*this, width)), 0.0f);
    return layout[ToolbarLayout::kSplitLayout];
}

D2D1_RECT_F MainRenderer::FilterBoxRect(const D2D1_RECT_F& client, float expansion) {
    const float width = client.right - client.left;
    ToolbarLayout layout;
    LayoutToolbar(layout, width, NewButtonWidth(Compact(*this, width)), expansion);
    return layout[ToolbarLayout::kFilter];
}

D2D1_RECT_F MainRenderer::FilterClearButtonRect(const D2D1_RECT_F& client, float expansion) {
    const D2D1_RECT_F r = FilterBoxRect(client, expansion);
    const float s = scale;
    return D2D1_RECT_F{r.right - 30.0f * s, r.top + 3.0f * s, r.right - 3.0f * s, r.bottom - 3.0f * s};
}

// Insets the text by 34 DIP on the left, and on the right by 34 with the clear button or 10
// without it.
D2D1_RECT_F MainRenderer::FilterEditRect(const D2D1_RECT_F& client, float expansion, bool clearShown) {
    const D2D1_RECT_F r = FilterBoxRect(client, expansion);
    const float s = scale;
    float left = r.left + 34.0f * s;
    float right = clearShown ? r.right - 34.0f * s : r.right - 10.0f * s;
    // A narrow box gives up left inset to keep 24 DIP of text. At scale 1, an 88 pixel box with
    // the clear button has only 34 to 54, so left moves back to 30.
    if (right < left + 24.0f * s) {
        left = std::max(right - 24.0f * s, r.left + 26.0f * s);
        if (!clearShown) right = std::max(left + 24.0f * s, right);
    }
    // Keeps the rectangle from turning inside out when even that room is missing.
    left = std::min(left, right);
    return D2D1_RECT_F{left, r.top, right, r.bottom};
}

// The menu part is the right end of the button, 32 DIP or 28 when compact. In mode 2 the whole
// button is the menu part, and an empty button is passed back unchanged.
D2D1_RECT_F MainRenderer::NewButtonMenuRect(const D2D1_RECT_F& button, bool compact) const {
    const bool empty = !(button.left < button.right);
    if (newPrimaryMode == 2 || empty) return button;
    D2D1_RECT_F part = button;
    part.left = std::max(button.right - (compact ? 28.0f : 32.0f) * scale, button.left);
    return part;
}

void MainRenderer::LayoutSelectionBar(SelectionBarLayout& out, const ToolbarLayout& toolbar, float width,
                                      int32_t count, int32_t commandCount) const {
    // Clears the caller's rectangles first, so an early return leaves no bar from an earlier
    // selection.
    out = SelectionBarLayout{};
    if (count <= 0 || pickerLayout) return;
    out = PlaceSelectionBar(toolbar, scale, SelectedCountTextWidth(width, count), commandCount);
}

}  // namespace quorl::ui
