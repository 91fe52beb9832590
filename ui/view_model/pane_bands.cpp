// The bands of a pane between its header and its items, and the buttons of its empty states.

#include "ui/view_model/pane_bands.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>

#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

// These two actions get element ids of their own in DescribeInfoBar, with the pane number as the
// hit index; the other actions share InfoBarAction.
constexpr int32_t kActionManageIndex = 6;
constexpr int32_t kActionAddNetworkIndex = 7;

constexpr int32_t kTextDiffOnly = 2137;
constexpr int32_t kTextShowAll = 2138;
constexpr int32_t kTextExit = 2139;

IDWriteTextFormat* BodyFormat(Compositor* compositor) {
    return compositor != nullptr ? compositor->bodyFormat.Get() : nullptr;
}

IDWriteTextFormat* SmallFormat(Compositor* compositor) {
    return compositor != nullptr ? compositor->smallFormat.Get() : nullptr;
}

// The recent-changes note followed by its status text, on a line of its own when both are there.
std::wstring ChangesNoteText(const PaneView& view) {
    const std::wstring& note = view.changes_texts[0];
    const std::wstring& status = view.changes_texts[1];
    if (note.empty()) return status;
    if (status.empty()) return note;
    return note + L"\n" + status;
}

}  // namespace

// The result is a reference, so the empty label has to be a static string as well. The close
// action, 8, has no label and takes the default branch.
const std::wstring& InfoBarActionLabel(int32_t action) {
    static const std::wstring kNone;
    switch (action) {
        case 1:
            return LocalizedString(2474);
        case 2:
            return LocalizedString(2727);
        case 3:
            return LocalizedString(2728);
        case 4:
            return LocalizedString(2729);
        case 5:
            return LocalizedString(1194);
        case kActionManageIndex:
            return LocalizedString(1839);
        case kActionAddNetworkIndex:
            return LocalizedString(2495);
        case 9:
            return LocalizedString(1000);
        default:
            return kNone;
    }
}

// One flag covers three views, so the recent changes are what remains once the starred and recent
// views are ruled out.
bool IsChangesView(const PaneView& view) {
    return view.is_starred_recent_or_changes && !view.is_starred && !view.is_recent;
}

bool ShowsCompareBar(const PaneView& view) { return view.compare_active && !view.search_has_filters; }

// ChangesNoteHeight measures this same layout, so a change to its width, format or wrapping here
// also changes the height of the note's band.
Microsoft::WRL::ComPtr<IDWriteTextLayout> PaneInfoNoteLayout(const PaneView& view, float width, float scale,
                                                             Compositor* compositor) {
    const float s = scale;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    const std::wstring text = ChangesNoteText(view);
    IDWriteTextFormat* format = SmallFormat(compositor);
    if (text.empty() || compositor == nullptr || !compositor->dwriteFactory || format == nullptr) return layout;
    // The width is kept at 1 or more because a pane narrower than 32 DIP would otherwise ask for a
    // negative layout width. The large height leaves the wrapped lines unbounded, so the metrics
    // report the full text height.
    if (FAILED(compositor->dwriteFactory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format,
                                                           std::max(width - 32.0f * s, 1.0f), 10000.0f * s,
                                                           &layout)) ||
        !layout) {
        layout.Reset();
        return layout;
    }
    // The small format is made for single lines; the note wraps.
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    // The text must start at the top of the tall layout box; centred in it, the note would land
    // thousands of DIP lower.
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    return layout;
}

// No text means no band at all. Otherwise the band is the text plus 16 DIP, but at least 36 DIP:
// at scale 1 a text 30 high gives 46, and one 15 high gives 36. A note that cannot be measured
// also gets 36 DIP.
float PaneView::ChangesNoteHeight(float width, float scale, Compositor* compositor) const {
    const float s = scale;
    if (ChangesNoteText(*this).empty()) return 0.0f;
    const Microsoft::WRL::ComPtr<IDWriteTextLayout> layout = PaneInfoNoteLayout(*this, width, scale, compositor);
    DWRITE_TEXT_METRICS metrics{};
    if (!layout || FAILED(layout->GetMetrics(&metrics))) return 36.0f * s;
    return std::max(36.0f * s, 16.0f * s + metrics.height);
}

// Estimates whether title and message fit beside the buttons. At scale 1 and width 500, 444 remain
// after the fixed 56; an action label 50 wide takes 73 and the group's gap 6, and the close button
// 28, which leaves 337. A message 300 wide and a title 20 wide need 318 + 10 + 20 = 348, so the
// bar takes two lines.
bool PaneView::InfoBarNeedsTwoLines(float width, float scale, Compositor* compositor) const {
    const float s = scale;
    IDWriteTextFormat* format = BodyFormat(compositor);
    if (IsChangesView(*this) || ShowsCompareBar(*this) || notice_title.empty() || format == nullptr) return false;
    float room = width - 16.0f * s - 40.0f * s;
    bool any = false;
    for (size_t slot = 0; slot < 2; ++slot) {
        const std::wstring& label = InfoBarActionLabel(notice_values[slot]);
        // An empty slot (action 0) has an empty label and takes no room.
        if (label.empty()) continue;
        room -= 1.06f * CachedTextWidth(compositor, format, label) + 20.0f * s;
        any = true;
    }
    if (any) room -= 6.0f * s;
    if (notice_values[2] != 0) room -= 28.0f * s;
    const float texts = 1.06f * CachedTextWidth(compositor, format, notice_text) + 10.0f * s +
                        CachedTextWidth(compositor, format, notice_title);
    return texts > room;
}

// The changes view is decided first because its band holds the wrapped note instead of a notice. A
// compare bar, or a notice without a title, comes out at 36 DIP, since InfoBarNeedsTwoLines
// answers false for both.
float PaneView::InfoBarHeight(float width, float scale, Compositor* compositor) const {
    const float s = scale;
    if (IsChangesView(*this)) return ChangesNoteHeight(width, scale, compositor);
    // The compare bar shows its counts (or that both sides match) as its text, and the bars that
    // only explain a state (a network snapshot) have a text without a title: both are shown.
    if (!ShowsCompareBar(*this) && notice_title.empty() && notice_text.empty()) return 0.0f;
    return InfoBarNeedsTwoLines(width, scale, compositor) ? 54.0f * s : 36.0f * s;
}

// Scale comes before width here, the reverse of the other height methods, and both are floats, so
// the compiler accepts swapped arguments. The bands add up: a recent view with a one-line info bar
// at scale 1.5 is (36 + 40) * 1.5 = 114 high.
float PaneView::BarsHeight(float scale, float width, Compositor* compositor) const {
    const float s = scale;
    float height = InfoBarHeight(width, scale, compositor);
    if (is_recent) height += 40.0f * s;
    if (is_search) height += 40.0f * s;
    if (IsChangesView(*this)) height += 36.0f * s;
    return height;
}

// Starts from a fresh value, so a slot without an action keeps ElementId::None and index -1,
// whatever the caller passed in.
void PaneView::DescribeInfoBar(const D2D1_RECT_F& rect, int32_t pane, PaneInfoBar& out) const {
    out = PaneInfoBar{};
    out.bar.rect = rect;
    // The compare bar replaces a notice the view may hold as well. Its first button offers the
    // mode that is not active now, and both buttons answer with the pane number.
    if (ShowsCompareBar(*this)) {
        out.bar.kind = fluent::kInfoBarNeutral;
        out.bar.primaryAction = LocalizedString(compare_differences_only ? kTextShowAll : kTextDiffOnly);
        out.bar.secondaryAction = LocalizedString(kTextExit);
        out.action_elements = {ElementId::CompareDiffOnly, ElementId::CompareExit};
        out.action_indices = {pane, pane};
        return;
    }
    // A kind outside the range becomes the nearest end: 7 turns into 4 and -1 into 0.
    out.bar.kind = std::clamp(notice_kind, 0, 4);
    out.bar.title = notice_title;
    out.bar.message = notice_text;
    out.bar.hasClose = notice_values[2] != 0;
    for (size_t slot = 0; slot < 2; ++slot) {
        const int32_t action = notice_values[slot];
        if (action == 0) continue;
        (slot == 0 ? out.bar.primaryAction : out.bar.secondaryAction) = InfoBarActionLabel(action);
        if (action == kActionManageIndex) {
            out.action_elements[slot] = ElementId::InfoBarManageIndex;
            out.action_indices[slot] = pane;
        } else if (action == kActionAddNetworkIndex) {
            out.action_elements[slot] = ElementId::InfoBarAddNetworkIndex;
            out.action_indices[slot] = pane;
        } else {
            out.action_elements[slot] = ElementId::InfoBarAction;
            // Here the index is the action number and not the pane, because the shared element id
            // alone does not tell which action was hit.
            out.action_indices[slot] = action;
        }
    }
}

// The number added to the label is padding, scaled like the rest: a label 60 wide with an icon
// makes a chip 108 wide at scale 1.
float PathChipWidth(const PathChip& chip, float scale, Compositor* compositor) {
    if (chip.label.empty() || chip.count < 1 || chip.state < 0 || chip.state > 1) return 0.0f;
    return CachedTextWidth(compositor, SmallFormat(compositor), chip.label) + (chip.icon ? 48.0f : 34.0f) * scale;
}

// Each of the first four chips shows the chosen value, or its general label when the facet is
// unset or out of range. The advanced chip's label is fixed.
void SearchChipLabels(const SearchFacets& facets, std::array<std::wstring, 5>& labels) {
    const auto kind = static_cast<int32_t>(facets.kind);
    // The text ids follow the numeric values of SearchKind (kind 3 gives 1382), so renumbering the
    // enumeration would change the labels. This range is tested first, so Custom reaches its
    // branch only with a value outside 1 to 7.
    if (kind >= 1 && kind <= 7) {
        labels[0] = LocalizedString(1379 + kind);
    } else if (facets.kind == index::SearchKind::Custom) {
        labels[0] = !facets.extensions.empty() ? facets.extensions : LocalizedString(1419);
    } else {
        labels[0] = LocalizedString(1370);
    }
    const int32_t date = facets.date_preset;
    labels[1] = date >= 1 && date <= 5 ? LocalizedString(1393 + date) : LocalizedString(1371);
    // The size texts need a table because their ids do not run on: preset 4 is 1404, but preset 5
    // is 2149.
    static constexpr int32_t kSizeTexts[] = {1401, 1402, 1403, 1404, 2149, 2150};
    const int32_t size = facets.size_preset;
    labels[2] = size >= 1 && size <= 6 ? LocalizedString(kSizeTexts[size - 1]) : LocalizedString(1372);
    labels[3] = facets.content_text.empty() ? LocalizedString(1373)
                                            : FillText(LocalizedString(2153), {facets.content_text}, 0);
    labels[4] = LocalizedString(1369);
}

std::array<D2D1_RECT_F, 5> SearchChipRects(fluent::Painter& painter, const std::array<std::wstring, 5>& labels,
                                           float left, float top, float scale) {
    const float s = scale;
    static constexpr wchar_t kAdvancedGlyph[] = L"\xE9E9";
    std::array<D2D1_RECT_F, 5> rects{};
    float x = left + 10.0f * s;
    // The loop runs in display order while the results are stored by chip number, so rects[4] is
    // the leftmost chip.
    for (const int32_t chip : {4, 0, 1, 2, 3}) {
        const std::wstring& label = labels[static_cast<size_t>(chip)];
        const bool arrow = chip <= 2;
        float width = 0.0f;
        // Only a label that measures is measured as a button; otherwise its characters estimate it.
        if (CachedTextWidth(painter.compositor, BodyFormat(painter.compositor), label) >= 1.0f) {
            width = painter.MeasureButtonWidth(label, chip == 4 ? std::wstring_view(kAdvancedGlyph) : std::wstring_view(),
                                               arrow);
        }
        // Also catches a button measure that comes back below 1. A four-letter ASCII label with an
        // arrow counts 380 + 4 * 74 = 676 tenths, so 67.6 DIP, and at scale 1 the chip becomes
        // ceil(71.6) = 72 wide.
        if (width < 1.0f) {
            // Counted in tenths of a DIP, so that whole estimates round up to themselves.
            int64_t tenths = arrow ? 380 : 180;
            for (const wchar_t c : label) tenths += c <= 0x7F ? 74 : 130;
            width = static_cast<float>(tenths) / 10.0f * s;
        }
        width = std::min(std::max(std::ceil(4.0f * s + width), 32.0f * s), 220.0f * s);
        rects[static_cast<size_t>(chip)] = D2D1_RECT_F{x, top + 5.0f * s, x + width, top + 35.0f * s};
        x += width + 8.0f * s;
    }
    return rects;
}

// For a 400 by 300 rectangle at scale 1 with two buttons, the block is 80 and the picture 120
// high. The group is then 124 + 24 + 80 = 228 high and starts 36 down: picture 36 to 156, text 160
// to 184, buttons 194 to 226 and 232 to 264.
EmptyStateButtons LayoutEmptyStateButtons(const D2D1_RECT_F& rect, float scale, int32_t count) {
    const float s = scale;
    constexpr float kPictureRatio = 1.3333334f;
    EmptyStateButtons out;
    out.count = std::clamp(count, 0, 3);
    const float w = rect.right - rect.left;
    const float h = rect.bottom - rect.top;
    // Without buttons the gap above them must go too, and the count - 1 term would turn negative.
    const float block = out.count == 0 ? 0.0f
                                       : static_cast<float>(out.count) * 32.0f * s + 10.0f * s +
                                             static_cast<float>(out.count - 1) * 6.0f * s;
    const float text_row = 24.0f * s;
    // The picture gets the smallest of the spare height, 120 DIP and what the width allows at its
    // ratio. Below 48 DIP it is left out and the group closes up.
    const float v = std::min({h - block - text_row - 44.0f * s, 120.0f * s, (w - 32.0f * s) / kPictureRatio});
    out.picture_shown = v >= 48.0f * s;
    const float picture = out.picture_shown ? v + 4.0f * s : 0.0f;
    const float group = picture + text_row + block;
    // A group too tall for the rectangle still starts 8 DIP below its top, so it runs over at the
    // bottom and the text stays in view.
    const float top = rect.top + std::max((h - group) / 2.0f, 8.0f * s);
    const float cx = (rect.left + rect.right) / 2.0f;
    if (out.picture_shown) {
        const float half = kPictureRatio * v / 2.0f;
        out.picture = D2D1_RECT_F{cx - half, top, cx + half, top + v};
    }
    const float text_top = top + picture;
    out.text = D2D1_RECT_F{rect.left + 12.0f * s, text_top, rect.right - 12.0f * s, text_top + text_row};
    // The floor of 0 keeps left and right from crossing in a rectangle narrower than 32 DIP.
    const float half = std::max(std::min(w - 32.0f * s, 220.0f * s), 0.0f) / 2.0f;
    for (int32_t i = 0; i < out.count; ++i) {
        // The 38 DIP step is the 32 DIP button plus the 6 DIP gap counted in `block`; change them
        // together or the group is no longer centred.
        const float button_top = out.text.bottom + 10.0f * s + static_cast<float>(i) * 38.0f * s;
        out.buttons[static_cast<size_t>(i)] = D2D1_RECT_F{cx - half, button_top, cx + half, button_top + 32.0f * s};
    }
    return out;
}

}  // namespace quorl::ui
