#include "ui/search_highlight.h"

#include "ui/compositor.h"
#include "ui/text_hit_test.h"

#include <dwrite_1.h>
#include <wrl/client.h>

#include <algorithm>
#include <cwctype>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

void MarkRun(std::vector<bool>& marks, size_t start, size_t length) {
    const size_t end = std::min(marks.size(), start + length);
    for (size_t i = start; i < end; ++i) marks[i] = true;
}

// Marks every occurrence of the piece, overlapping ones included.
void MarkOccurrences(std::vector<bool>& marks, const std::wstring& folded, std::wstring_view piece) {
    if (piece.empty()) return;
    for (size_t at = folded.find(piece); at != std::wstring::npos; at = folded.find(piece, at + 1)) {
        MarkRun(marks, at, piece.size());
    }
}

}  // namespace

std::vector<index::QueryTerm> HighlightTerms(std::wstring_view words, std::wstring_view query) {
    std::vector<index::QueryTerm> terms;
    // Tags ('#' words) filter by label and match no part of a name; a lone '#' is a character typed.
    std::wstring joined;
    size_t at = 0;
    while (at < words.size()) {
        while (at < words.size() && std::iswspace(words[at])) ++at;
        const size_t start = at;
        while (at < words.size() && !std::iswspace(words[at])) ++at;
        const std::wstring_view token = words.substr(start, at - start);
        if (token.empty() || (token.front() == L'#' && token != L"#")) continue;
        if (!joined.empty()) joined += L' ';
        joined += token;
    }
    if (!joined.empty()) {
        index::QueryTerm typed;
        typed.text = index::FoldCase(joined);
        typed.name_match = joined.find_first_of(L"*?") != std::wstring::npos ? index::NameMatch::Wildcard
                                                                                : index::NameMatch::Contains;
        terms.push_back(std::move(typed));
    }
    const index::Query parsed = index::ParseQuery(query);
    for (const auto& group : parsed.groups) {
        for (const index::QueryTerm& term : group) {
            if (term.text.empty() || term.negated || term.on_path || term.name_match == index::NameMatch::None ||
                term.text.find(L':') != std::wstring::npos) {
                continue;
            }
            terms.push_back(term);
        }
    }
    return terms;
}

std::vector<HighlightRange> FindHighlightRanges(std::wstring_view name, const std::vector<index::QueryTerm>& terms) {
    if (name.empty() || terms.empty()) return {};
    std::vector<bool> marks(name.size(), false);
    const std::wstring folded = index::FoldCase(name);
    for (const index::QueryTerm& term : terms) {
        if (!index::TermMatchesFoldedName(name, folded, term)) continue;
        if (term.name_match == index::NameMatch::Contains && term.pinyin &&
            (term.text.size() > folded.size() || folded.find(term.text) == std::wstring::npos)) {
            const index::FuzzyMatch fuzzy = index::FuzzyNameMatch(name, term.text);
            if (fuzzy.matched && fuzzy.start <= name.size() && fuzzy.length <= name.size() - fuzzy.start) {
                MarkRun(marks, fuzzy.start, fuzzy.length);
            }
        }
        if (term.name_match == index::NameMatch::Wildcard) {
            const std::wstring_view text = term.text;
            size_t start = 0;
            while (start <= text.size()) {
                size_t stop = text.find_first_of(L"*?", start);
                if (stop == std::wstring_view::npos) stop = text.size();
                MarkOccurrences(marks, folded, text.substr(start, stop - start));
                start = stop + 1;
            }
        } else {
            MarkOccurrences(marks, folded, term.text);
        }
    }
    return RangesFromMarks(marks);
}

std::vector<HighlightRange> MapHighlightRanges(std::wstring_view matched, std::wstring_view displayed,
                                               const std::vector<HighlightRange>& ranges) {
    if (ranges.empty()) return {};
    if (matched == displayed) return ranges;
    const size_t shorter = std::min(matched.size(), displayed.size());
    size_t prefix = 0;
    while (prefix < shorter && matched[prefix] == displayed[prefix]) ++prefix;
    // The suffix stops where it would reach into the prefix of either text.
    size_t suffix = 0;
    while (suffix < shorter - prefix &&
           matched[matched.size() - 1 - suffix] == displayed[displayed.size() - 1 - suffix]) {
        ++suffix;
    }
    auto inRanges = [&ranges](size_t position) {
        for (const HighlightRange& range : ranges) {
            if (position >= range.start && position - range.start < range.length) return true;
        }
        return false;
    };
    std::vector<bool> marks(displayed.size(), false);
    const size_t tailStart = displayed.size() - suffix;
    for (size_t k = 0; k < displayed.size(); ++k) {
        if (k < prefix) {
            marks[k] = inRanges(k);
        } else if (k >= tailStart) {
            marks[k] = inRanges(k - tailStart + (matched.size() - suffix));
        }
    }
    return RangesFromMarks(marks);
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
