#include "ui/graphics/search_highlight.h"

#include "ui/graphics/compositor.h"
#include "ui/graphics/text_hit_test.h"

#include <dwrite_1.h>
#include <emmintrin.h>
#include <wrl/client.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

// Texts are compared eight UTF-16 units at a time, one SSE2 register's worth, whose mask bits
// follow the units' addresses upwards.
constexpr size_t kBlockUnits = sizeof(__m128i) / sizeof(wchar_t);

// The lanes of two eight-unit blocks that differ, two mask bits per unit.
unsigned DifferingLanes(const wchar_t* a, const wchar_t* b) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(left, right))) & 0xFFFFu;
}

// How many units the two texts share from their starts, compared eight at a time.
size_t CommonPrefixLength(std::wstring_view a, std::wstring_view b) {
    const size_t shorter = std::min(a.size(), b.size());
    size_t length = 0;
    for (; shorter - length >= kBlockUnits; length += kBlockUnits) {
        const unsigned differ = DifferingLanes(a.data() + length, b.data() + length);
        if (differ != 0) return length + static_cast<size_t>(std::countr_zero(differ)) / 2;
    }
    while (length < shorter && a[length] == b[length]) ++length;
    return length;
}

// How many units, at most `limit`, the two texts share at their ends, compared eight at a time;
// `limit` is no longer than either text.
size_t CommonSuffixLength(std::wstring_view a, std::wstring_view b, size_t limit) {
    size_t length = 0;
    for (; limit - length >= kBlockUnits; length += kBlockUnits) {
        const unsigned differ = DifferingLanes(a.data() + a.size() - length - kBlockUnits,
                                               b.data() + b.size() - length - kBlockUnits);
        // The highest lane holds the unit nearest the end; the mask fills the low 16 bits.
        if (differ != 0) return length + static_cast<size_t>(std::countl_zero(differ) - 16) / 2;
    }
    while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length]) ++length;
    return length;
}

}  // namespace

std::vector<HighlightRange> MapHighlightRanges(std::wstring_view matched, std::wstring_view displayed,
                                               const std::vector<HighlightRange>& ranges) {
    if (ranges.empty()) return {};
    const size_t prefix = CommonPrefixLength(matched, displayed);
    if (prefix == matched.size() && prefix == displayed.size()) return ranges;
    // The suffix stops where it would reach into the prefix of either text.
    const size_t shorter = std::min(matched.size(), displayed.size());
    const size_t suffix = CommonSuffixLength(matched, displayed, shorter - prefix);
    // Each range keeps its part within the common prefix in place and moves its part within the
    // common suffix with the suffix; the parts are then put in order and touching ones joined, as
    // marking every displayed unit one by one would.
    const size_t matchedTail = matched.size() - suffix;
    const size_t displayedTail = displayed.size() - suffix;
    std::vector<HighlightRange> mapped;
    mapped.reserve(ranges.size() + 1);
    auto add = [&mapped](size_t from, size_t to) {
        if (from >= to) return;
        if (!mapped.empty() && from <= static_cast<size_t>(mapped.back().start) + mapped.back().length) {
            mapped.back().length = static_cast<uint32_t>(std::max<size_t>(
                                       to, static_cast<size_t>(mapped.back().start) + mapped.back().length)) -
                                   mapped.back().start;
            return;
        }
        mapped.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to - from)});
    };
    // The ranges are ordered, so their parts in the common prefix come first and in order, then
    // their parts in the common suffix, moved with it; a part that touches the one before joins it,
    // as marking every displayed unit one by one would.
    for (const HighlightRange& range : ranges) {
        add(range.start, std::min<size_t>(static_cast<size_t>(range.start) + range.length, prefix));
    }
    for (const HighlightRange& range : ranges) {
        const size_t from = std::max<size_t>(range.start, matchedTail);
        const size_t to = std::min<size_t>(static_cast<size_t>(range.start) + range.length, matched.size());
        if (from < to) add(from - matchedTail + displayedTail, to - matchedTail + displayedTail);
    }
    return mapped;
}

std::vector<HighlightRange> RangesFromMarks(const std::vector<bool>& marks) {
    std::vector<HighlightRange> ranges;
    size_t i = 0;
    while (i < marks.size()) {
        if (!marks[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < marks.size() && marks[i]) ++i;
        ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
    }
    return ranges;
}

HighlightColours HighlightColoursFor(const Theme& theme) {
    const bool dark = theme.background.r < 0.5f;
    HighlightColours colours;
    colours.box = theme.accent;
    colours.box.a = dark ? 0.24f : 0.18f;
    colours.text = dark ? D2D1_COLOR_F{1, 1, 1, 1} : theme.text;
    colours.text.a = 1;
    colours.underline = theme.accent;
    return colours;
}

bool HighlightMarkFor(const DWRITE_HIT_TEST_METRICS& metrics, float scale, HighlightMark* mark) {
    if (!metrics.isText || metrics.isTrimmed || metrics.width <= 0 || metrics.height <= 0) return false;
    const float inset = std::min(metrics.width * 0.1f, scale * 0.5f);
    HighlightMark shape;
    shape.box = {metrics.left + inset, metrics.top + scale, metrics.left + metrics.width - inset,
                 metrics.top + metrics.height - scale};
    shape.radius = std::min((shape.box.right - shape.box.left) * 0.5f, scale * 3);
    shape.underline = {shape.box.left, shape.box.bottom - std::max(2 * scale, 1.0f), shape.box.right,
                       shape.box.bottom};
    if (mark) *mark = shape;
    return true;
}

void DrawNameHighlights(Compositor* compositor, IDWriteTextLayout* layout, D2D1_POINT_2F origin, const D2D1_RECT_F& clip,
                        const std::vector<HighlightRange>& ranges, const Theme& theme, float scale) {
    if (!compositor || !layout || ranges.empty()) return;

    // The space keeps a box from touching the characters next to it.
    ComPtr<IDWriteTextLayout1> spaced;
    if (SUCCEEDED(layout->QueryInterface(IID_PPV_ARGS(&spaced)))) {
        const float space = 2 * scale;
        for (const HighlightRange& range : ranges) {
            if (range.length == 0) continue;
            if (range.length == 1) {
                spaced->SetCharacterSpacing(space, space, 0, {range.start, 1});
            } else {
                spaced->SetCharacterSpacing(space, 0, 0, {range.start, 1});
                spaced->SetCharacterSpacing(0, space, 0, {range.start + range.length - 1, 1});
            }
        }
    }

    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    if (!dc) return;
    const HighlightColours colours = HighlightColoursFor(theme);
    ComPtr<ID2D1SolidColorBrush> boxBrush, textBrush, underlineBrush;
    if (FAILED(dc->CreateSolidColorBrush(colours.box, &boxBrush)) ||
        FAILED(dc->CreateSolidColorBrush(colours.text, &textBrush)) ||
        FAILED(dc->CreateSolidColorBrush(colours.underline, &underlineBrush))) {
        return;
    }

    const D2D1_ANTIALIAS_MODE antialias = dc->GetAntialiasMode();
    dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    dc->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    std::vector<DWRITE_HIT_TEST_METRICS> boxes;
    for (const HighlightRange& range : ranges) {
        if (FAILED(LayoutHitTestRange(layout, range.start, range.length, origin.x, origin.y, boxes))) continue;
        for (const DWRITE_HIT_TEST_METRICS& metrics : boxes) {
            HighlightMark mark;
            if (!HighlightMarkFor(metrics, scale, &mark)) continue;
            dc->FillRoundedRectangle(D2D1::RoundedRect(mark.box, mark.radius, mark.radius), boxBrush.Get());
            dc->FillRectangle(mark.underline, underlineBrush.Get());
        }
        layout->SetDrawingEffect(textBrush.Get(), {range.start, range.length});
    }
    dc->PopAxisAlignedClip();
    dc->SetAntialiasMode(antialias);
}

}  // namespace quorl::ui
