/*
 * Answers caret, point and range queries on a DirectWrite layout. The Layout functions hand
 * through the layout's own answer, and E_NOTIMPL alone sends them to the Computed ones. Those
 * share one pass, Place, which rebuilds lines and clusters with the alignment applied, and then
 * search the resulting Placement. A Placement lives for one call, so a layout changed between
 * calls is read afresh. Coordinates stay relative to the layout's origin; only the range query
 * adds the caller's.
 */
#include "ui/graphics/text_hit_test.h"

#include <algorithm>

namespace quorl::ui {

namespace {

// A run of text units that is measured and hit as a whole. Position and length count UTF-16 units,
// so a surrogate pair makes a cluster of length 2 at least.
struct Cluster {
    uint32_t position = 0;
    uint32_t length = 0;
    float left = 0;  // from the layout's left edge
    float width = 0;
    // Lets the point test keep the caret in front of a line break.
    bool newline = false;
};

// The cluster fields index the Placement's shared vector, so a Line means nothing without its
// Placement. The length includes trailing white space and the line break.
struct Line {
    uint32_t position = 0;
    uint32_t length = 0;
    float top = 0;
    float height = 0;
    size_t firstCluster = 0;
    size_t clusterCount = 0;
};

// The layout's lines with their clusters placed, as DirectWrite draws them.
struct Placement {
    std::vector<Cluster> clusters;
    std::vector<Line> lines;
    // The sum of the line lengths, which is also the position reported for a caret at the end.
    uint32_t textLength = 0;
};

// Expects an empty Placement, since it appends without clearing. Every failure returns before the
// first write, so a failed call leaves the Placement as it was.
HRESULT Place(IDWriteTextLayout* layout, Placement& placement) {
    if (!layout) return E_INVALIDARG;
    UINT32 lineCount = 0;
    // The first call only asks for the count. With no buffer, E_NOT_SUFFICIENT_BUFFER is the
    // normal answer and any other failure is real.
    HRESULT hr = layout->GetLineMetrics(nullptr, 0, &lineCount);
    if (FAILED(hr) && hr != E_NOT_SUFFICIENT_BUFFER) return hr;
    std::vector<DWRITE_LINE_METRICS> lineMetrics(lineCount);
    if (lineCount > 0) {
        hr = layout->GetLineMetrics(lineMetrics.data(), lineCount, &lineCount);
        if (FAILED(hr)) return hr;
    }
    UINT32 clusterCount = 0;
    hr = layout->GetClusterMetrics(nullptr, 0, &clusterCount);
    if (FAILED(hr) && hr != E_NOT_SUFFICIENT_BUFFER) return hr;
    std::vector<DWRITE_CLUSTER_METRICS> clusterMetrics(clusterCount);
    if (clusterCount > 0) {
        hr = layout->GetClusterMetrics(clusterMetrics.data(), clusterCount, &clusterCount);
        if (FAILED(hr)) return hr;
    }

    const float maxWidth = layout->GetMaxWidth();
    const float maxHeight = layout->GetMaxHeight();
    // The free height goes above the text. A 100 high box with 40 of lines starts them at 60 for
    // far and 30 for centre; with 140 of lines the centred top is -20, so the text sticks out on
    // both sides.
    float totalHeight = 0;
    for (const DWRITE_LINE_METRICS& line : lineMetrics) totalHeight += line.height;
    float top = 0;
    switch (layout->GetParagraphAlignment()) {
        case DWRITE_PARAGRAPH_ALIGNMENT_FAR: top = maxHeight - totalHeight; break;
        case DWRITE_PARAGRAPH_ALIGNMENT_CENTER: top = (maxHeight - totalHeight) / 2; break;
        default: break;
    }

    // Cluster metrics are one flat list for the whole layout, so this index runs on from line to
    // line and must not restart.
    size_t next = 0;
    uint32_t position = 0;
    for (const DWRITE_LINE_METRICS& metrics : lineMetrics) {
        Line line;
        line.position = position;
        line.length = metrics.length;
        line.top = top;
        line.height = metrics.height;
        line.firstCluster = placement.clusters.size();
        // The line's drawn width leaves out its trailing white space, which is what alignment
        // places.
        const uint32_t end = position + metrics.length;
        // The min keeps the unsigned subtraction from wrapping. A line at 10 with length 8 and 3
        // trailing units has end 18 and inkEnd 15.
        const uint32_t inkEnd = end - std::min(metrics.trailingWhitespaceLength, metrics.length);
        float x = 0;
        float inkWidth = 0;
        for (; next < clusterMetrics.size() && position < end; ++next) {
            const DWRITE_CLUSTER_METRICS& cm = clusterMetrics[next];
            Cluster cluster;
            cluster.position = position;
            cluster.length = cm.length;
            cluster.left = x;
            cluster.width = cm.width;
            cluster.newline = cm.isNewline != 0;
            placement.clusters.push_back(cluster);
            x += cm.width;
            position += cm.length;
            // Keeps the last right edge that is not beyond the ink. Widths 7, 7 and a trailing
            // space of 4 leave x at 18 but inkWidth at 14.
            if (position <= inkEnd) inkWidth = x;
        }
        line.clusterCount = placement.clusters.size() - line.firstCluster;
        // The shift is known only once the whole line has been summed, so clusters are first
        // placed from 0 and moved afterwards. With inkWidth 14 in a width of 200, trailing gives
        // 186 and centre 93; other alignments stay at 0.
        float offset = 0;
        switch (layout->GetTextAlignment()) {
            case DWRITE_TEXT_ALIGNMENT_TRAILING: offset = maxWidth - inkWidth; break;
            case DWRITE_TEXT_ALIGNMENT_CENTER: offset = (maxWidth - inkWidth) / 2; break;
            default: break;
        }
        for (size_t i = line.firstCluster; i < placement.clusters.size(); ++i) placement.clusters[i].left += offset;
        placement.lines.push_back(line);
        // Starts the next line from the line metrics' own count rather than from the sum of the
        // cluster lengths.
        position = end;
        top += metrics.height;
    }
    placement.textLength = position;
    return S_OK;
}

// The box takes the height of the whole line, not of the glyphs, so neighbouring boxes on a line
// share top and bottom. Fields not set here stay zero.
DWRITE_HIT_TEST_METRICS ClusterMetrics(const Cluster& cluster, const Line& line) {
    DWRITE_HIT_TEST_METRICS metrics{};
    metrics.textPosition = cluster.position;
    metrics.length = cluster.length;
    metrics.left = cluster.left;
    metrics.top = line.top;
    metrics.width = cluster.width;
    metrics.height = line.height;
    metrics.isText = TRUE;
    return metrics;
}

// The place of a caret at the end of the text: after the last cluster of the last line.
DWRITE_HIT_TEST_METRICS EndMetrics(const Placement& placement) {
    // Length, width and isText stay zero, because no cluster stands here. With no lines at all the
    // position is the only field that can differ from zero.
    DWRITE_HIT_TEST_METRICS metrics{};
    metrics.textPosition = placement.textLength;
    if (placement.lines.empty()) return metrics;
    const Line& line = placement.lines.back();
    metrics.top = line.top;
    metrics.height = line.height;
    if (line.clusterCount > 0) {
        const Cluster& last = placement.clusters[line.firstCluster + line.clusterCount - 1];
        metrics.left = last.left + last.width;
    }
    return metrics;
}

}  // namespace

// Scans the clusters in text order. The outputs are optional and stay untouched when Place fails;
// `trailing` has no effect at the end of the text.
HRESULT ComputedHitTestPosition(IDWriteTextLayout* layout, uint32_t position, bool trailing, float* x, float* y,
                                DWRITE_HIT_TEST_METRICS* metrics) {
    Placement placement;
    const HRESULT hr = Place(layout, placement);
    if (FAILED(hr)) return hr;
    // A position at or past the end of the text stands after the last cluster.
    DWRITE_HIT_TEST_METRICS found = EndMetrics(placement);
    float caretX = found.left;
    bool placed = false;
    for (const Line& line : placement.lines) {
        for (size_t i = line.firstCluster; i < line.firstCluster + line.clusterCount && !placed; ++i) {
            const Cluster& cluster = placement.clusters[i];
            // The range is half open, and a position inside a cluster finds the whole of it:
            // position 5 in a cluster at 4 of length 2 reports textPosition 4 and a caret on that
            // cluster's edge.
            if (position < cluster.position || position >= cluster.position + cluster.length) continue;
            found = ClusterMetrics(cluster, line);
            caretX = cluster.left + (trailing ? cluster.width : 0);
            placed = true;
        }
        // The inner loop stops through its own condition; this ends the outer one.
        if (placed) break;
    }
    if (x) *x = caretX;
    if (y) *y = found.top;
    if (metrics) *metrics = found;
    return S_OK;
}

// Picks the line by y first and then the cluster by x, so a point far outside still gets the
// nearest line's answer, with isInside FALSE.
HRESULT ComputedHitTestPoint(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit, BOOL* isInside,
                             DWRITE_HIT_TEST_METRICS* metrics) {
    Placement placement;
    const HRESULT hr = Place(layout, placement);
    if (FAILED(hr)) return hr;
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    // Stands as the answer when the layout has no lines or the chosen line has no clusters.
    DWRITE_HIT_TEST_METRICS found = EndMetrics(placement);
    if (!placement.lines.empty()) {
        // Above the first line counts as the first, below the last as the last.
        size_t lineIndex = placement.lines.size() - 1;
        bool insideLine = false;
        for (size_t i = 0; i < placement.lines.size(); ++i) {
            const Line& line = placement.lines[i];
            if (y < line.top + line.height) {
                lineIndex = i;
                insideLine = y >= line.top;
                break;
            }
        }
        const Line& line = placement.lines[lineIndex];
        const Cluster* first = line.clusterCount ? &placement.clusters[line.firstCluster] : nullptr;
        // The caret after a line's last character, never after its line break.
        const Cluster* last = nullptr;
        // Walks back over line breaks. `last` stays null on a line that holds nothing but its
        // break.
        for (size_t i = line.firstCluster + line.clusterCount; i > line.firstCluster; --i) {
            if (!placement.clusters[i - 1].newline) {
                last = &placement.clusters[i - 1];
                break;
            }
        }
        if (first && x < first->left) {
            found = ClusterMetrics(*first, line);
        } else if (last && x >= last->left + last->width) {
            // The trailing side of the last character puts the caret at the line's visible end
            // rather than at the start of the next line.
            found = ClusterMetrics(*last, line);
            trailing = TRUE;
        } else if (first) {
            // Holds when no cluster below contains x, as on a line with only a break of no width:
            // the answer is then the leading edge of that break.
            found = ClusterMetrics(last ? *last : *first, line);
            for (size_t i = line.firstCluster; i < line.firstCluster + line.clusterCount; ++i) {
                const Cluster& cluster = placement.clusters[i];
                // Clusters run left to right, so the first one whose right edge lies beyond x
                // contains it. The exact middle counts as trailing: for left 10 and width 8, x 14
                // is trailing and 13.9 is not.
                if (x < cluster.left + cluster.width) {
                    found = ClusterMetrics(cluster, line);
                    trailing = x >= cluster.left + cluster.width / 2 ? TRUE : FALSE;
                    inside = insideLine ? TRUE : FALSE;
                    break;
                }
            }
        }
    }
    if (isTrailingHit) *isTrailingHit = trailing;
    if (isInside) *isInside = inside;
    if (metrics) *metrics = found;
    return S_OK;
}

// Builds at most one box per line, growing it from the first touched cluster to the last.
HRESULT ComputedHitTestRange(IDWriteTextLayout* layout, uint32_t start, uint32_t length, float originX,
                             float originY, std::vector<DWRITE_HIT_TEST_METRICS>& boxes) {
    boxes.clear();
    Placement placement;
    const HRESULT hr = Place(layout, placement);
    if (FAILED(hr)) return hr;
    // Added in 64 bits, so a huge length meaning "to the end" does not wrap round.
    const uint64_t end = static_cast<uint64_t>(start) + length;
    for (const Line& line : placement.lines) {
        DWRITE_HIT_TEST_METRICS box{};
        bool any = false;
        for (size_t i = line.firstCluster; i < line.firstCluster + line.clusterCount; ++i) {
            const Cluster& cluster = placement.clusters[i];
            // A cluster that the range touches is covered whole: a ligature cannot be split.
            if (cluster.position + cluster.length <= start || cluster.position >= end) continue;
            if (!any) {
                box = ClusterMetrics(cluster, line);
                box.length = 0;
                any = true;
            }
            // Measured from the box's start each time instead of summed. For start 4 and length 2,
            // clusters at 4 (left 30, width 6) and 5 (length 2, left 36, width 12) give length 3
            // and width 18.
            box.length = cluster.position + cluster.length - box.textPosition;
            box.width = cluster.left + cluster.width - box.left;
        }
        if (!any) continue;
        box.left += originX;
        box.top += originY;
        boxes.push_back(box);
    }
    return S_OK;
}

// The answers go into locals first, so a caller may pass null for any output, and a failing call
// changes none of them.
HRESULT LayoutHitTestPosition(IDWriteTextLayout* layout, uint32_t position, bool trailing, float* x, float* y,
                              DWRITE_HIT_TEST_METRICS* metrics) {
    if (!layout) return E_INVALIDARG;
    FLOAT px = 0, py = 0;
    DWRITE_HIT_TEST_METRICS found{};
    const HRESULT hr = layout->HitTestTextPosition(position, trailing ? TRUE : FALSE, &px, &py, &found);
    if (hr == E_NOTIMPL) return ComputedHitTestPosition(layout, position, trailing, x, y, metrics);
    if (SUCCEEDED(hr)) {
        if (x) *x = px;
        if (y) *y = py;
        if (metrics) *metrics = found;
    }
    return hr;
}

HRESULT LayoutHitTestPoint(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit, BOOL* isInside,
                           DWRITE_HIT_TEST_METRICS* metrics) {
    if (!layout) return E_INVALIDARG;
    BOOL trailing = FALSE, inside = FALSE;
    DWRITE_HIT_TEST_METRICS found{};
    const HRESULT hr = layout->HitTestPoint(x, y, &trailing, &inside, &found);
    // Nothing from the declined call is used; the computed form fills the caller's outputs itself.
    if (hr == E_NOTIMPL) return ComputedHitTestPoint(layout, x, y, isTrailingHit, isInside, metrics);
    if (SUCCEEDED(hr)) {
        if (isTrailingHit) *isTrailingHit = trailing;
        if (isInside) *isInside = inside;
        if (metrics) *metrics = found;
    }
    return hr;
}

HRESULT LayoutHitTestRange(IDWriteTextLayout* layout, uint32_t start, uint32_t length, float originX, float originY,
                           std::vector<DWRITE_HIT_TEST_METRICS>& boxes) {
    // Cleared before any check, so a failure never leaves boxes of an earlier query in the list.
    boxes.clear();
    if (!layout) return E_INVALIDARG;
    UINT32 count = 0;
    HRESULT hr = layout->HitTestTextRange(start, length, originX, originY, nullptr, 0, &count);
    if (hr == E_NOTIMPL) return ComputedHitTestRange(layout, start, length, originX, originY, boxes);
    if (FAILED(hr) && hr != E_NOT_SUFFICIENT_BUFFER) return hr;
    // A range that covers nothing is a success with an empty list.
    if (count == 0) return S_OK;
    boxes.resize(count);
    hr = layout->HitTestTextRange(start, length, originX, originY, boxes.data(), count, &count);
    if (FAILED(hr)) {
        // The resize filled the list with zeroed boxes, which must not pass for results.
        boxes.clear();
        return hr;
    }
    // The second call reports how many boxes it really wrote; any surplus is cut off.
    boxes.resize(count);
    return S_OK;
}

}  // namespace quorl::ui
