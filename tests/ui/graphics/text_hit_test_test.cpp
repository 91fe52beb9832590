/*
 * Compares the computed hit tests for DirectWrite layouts with edges that the tests add up
 * themselves from the layout's cluster and line metrics. The fixture makes a real layout, its
 * helpers read the metrics back, and each test turns them into expected boxes, points or caret
 * positions. Most tests repeat this for leading, trailing and centred lines, because alignment
 * moves a line by a share of the free width. The last two tests compare with DirectWrite's own
 * answers and with the public entry points. Cluster indices double as text positions throughout,
 * so the sample texts must keep one cluster per UTF-16 unit.
 */
#include "ui/graphics/text_hit_test.h"

#include "tests/support/wine.h"
#include "ui/graphics/text_formats.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// gtest constructs a new fixture for each test, so nothing a test does to its layouts or format
// reaches the next one.
class TextHitTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps gtest from running the test body, which is why the tests use
    // factory_ and format_ without checking them.
    void SetUp() override {
        ASSERT_HRESULT_SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                     reinterpret_cast<IUnknown**>(factory_.GetAddressOf())));
        FontSpec spec;
        spec.size = 14;
        ASSERT_HRESULT_SUCCEEDED(CreateTextFormat(factory_.Get(), spec, &format_));
    }

    // Alignment and wrapping are set on the new layout and not on format_, so one call leaves
    // nothing behind for the next. The result is null when creation fails, and callers must assert
    // on that before they use it.
    ComPtr<IDWriteTextLayout> Layout(const std::wstring& text, float maxWidth, DWRITE_TEXT_ALIGNMENT alignment,
                                     bool wrap = false) {
        ComPtr<IDWriteTextLayout> layout;
        // This has to be EXPECT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a ComPtr.
        EXPECT_HRESULT_SUCCEEDED(factory_->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()),
                                                            format_.Get(), maxWidth, 100, &layout));
        if (!layout) return layout;
        layout->SetTextAlignment(alignment);
        // With near alignment the first line starts at the top of the box, so the tests can count
        // line tops from 0 whatever part of the height of 100 is left over.
        layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        layout->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
        return layout;
    }

    static std::vector<DWRITE_CLUSTER_METRICS> Clusters(IDWriteTextLayout* layout) {
        UINT32 count = 0;
        // With no buffer this call cannot succeed; it only reports how many clusters there are, so
        // its result is ignored. The second call fills the vector.
        layout->GetClusterMetrics(nullptr, 0, &count);
        // The vector needs its full size here, not just capacity, because DirectWrite writes
        // straight into its elements.
        std::vector<DWRITE_CLUSTER_METRICS> clusters(count);
        layout->GetClusterMetrics(clusters.data(), count, &count);
        return clusters;
    }

    static std::vector<DWRITE_LINE_METRICS> Lines(IDWriteTextLayout* layout) {
        UINT32 count = 0;
        layout->GetLineMetrics(nullptr, 0, &count);
        std::vector<DWRITE_LINE_METRICS> lines(count);
        layout->GetLineMetrics(lines.data(), count, &count);
        return lines;
    }

    // Left edge of each cluster of a one-line layout, and the line's width, before alignment.
    static std::vector<float> Lefts(const std::vector<DWRITE_CLUSTER_METRICS>& clusters, float* width) {
        std::vector<float> lefts;
        float x = 0;
        for (const DWRITE_CLUSTER_METRICS& c : clusters) {
            // Storing x before adding the width gives left edges: widths of 9, 8 and 8 give lefts
            // of 0, 9 and 17, and a line width of 25.
            lefts.push_back(x);
            x += c.width;
        }
        // The sum takes in every cluster, so a trailing blank counts towards the width. A null
        // pointer skips the output.
        if (width) *width = x;
        return lefts;
    }

    ComPtr<IDWriteFactory> factory_;
    ComPtr<IDWriteTextFormat> format_;
};

// The layout is built from alignment and the expected offset from shareOfSpace, so the two must
// describe the same placement. The name only labels failures.
struct AlignmentCase {
    const char* name;
    DWRITE_TEXT_ALIGNMENT alignment;
    float shareOfSpace;  // how much of the free width lies before the line
};

const AlignmentCase kAlignments[] = {
    {"leading", DWRITE_TEXT_ALIGNMENT_LEADING, 0.0f},
    {"trailing", DWRITE_TEXT_ALIGNMENT_TRAILING, 1.0f},
    {"centred", DWRITE_TEXT_ALIGNMENT_CENTER, 0.5f},
};

// The expected left edge is the origin, plus the line's alignment offset, plus the widths of the
// clusters before the range. The ranges cover both ends of the text, a run inside it and one that
// has to be cut at the end.
TEST_F(TextHitTest, RangeBoxesFollowTheLineAlignment) {
    const std::wstring text = L"Annual Report.pdf";
    const float maxWidth = 300;
    const struct {
        const char* name;
        uint32_t start, length;
    } ranges[] = {{"first unit", 0, 1}, {"middle run", 7, 6}, {"last unit", 16, 1}, {"whole text", 0, 17},
                  {"past the end", 13, 40}};
    for (const AlignmentCase& a : kAlignments) {
        ComPtr<IDWriteTextLayout> layout = Layout(text, maxWidth, a.alignment);
        ASSERT_NE(layout, nullptr);
        const std::vector<DWRITE_CLUSTER_METRICS> clusters = Clusters(layout.Get());
        // The checks below index clusters and lefts by text position, which holds only while each
        // unit has a cluster of its own. A ligature in the font would stop the test here.
        ASSERT_EQ(clusters.size(), text.size()) << "one cluster per Latin letter";
        float lineWidth = 0;
        const std::vector<float> lefts = Lefts(clusters, &lineWidth);
        ASSERT_GT(lineWidth, 40.0f);
        // There must be free width left over, or the three alignments would all give the same
        // offset and the test could not tell them apart.
        ASSERT_LT(lineWidth, maxWidth);
        const float offset = (maxWidth - lineWidth) * a.shareOfSpace;
        const float lineHeight = Lines(layout.Get()).at(0).height;
        for (const auto& r : ranges) {
            SCOPED_TRACE(std::string(a.name) + ", " + r.name);
            std::vector<DWRITE_HIT_TEST_METRICS> boxes;
            // The origin 3, 4 uses two different non-zero numbers, so an origin that is dropped or
            // has its axes swapped shows up in left and top.
            ASSERT_HRESULT_SUCCEEDED(ComputedHitTestRange(layout.Get(), r.start, r.length, 3, 4, boxes));
            ASSERT_EQ(boxes.size(), 1u);
            // The last unit covered, after cutting the range at the text's end. For start 13 and
            // length 40 it is min(53, 17) - 1 = 16, so the box must report a length of 4.
            const uint32_t last = std::min<uint32_t>(r.start + r.length, text.size()) - 1;
            EXPECT_EQ(boxes[0].textPosition, r.start);
            EXPECT_EQ(boxes[0].length, last + 1 - r.start);
            EXPECT_NEAR(boxes[0].left, 3 + offset + lefts[r.start], 0.01f);
            EXPECT_NEAR(boxes[0].width, lefts[last] + clusters[last].width - lefts[r.start], 0.01f);
            EXPECT_FLOAT_EQ(boxes[0].top, 4);
            EXPECT_FLOAT_EQ(boxes[0].height, lineHeight);
            EXPECT_TRUE(boxes[0].isText);
            EXPECT_FALSE(boxes[0].isTrimmed);
        }
        std::vector<DWRITE_HIT_TEST_METRICS> none;
        // Position 40 lies beyond all 17 units; the call must still succeed and just give no
        // boxes.
        ASSERT_HRESULT_SUCCEEDED(ComputedHitTestRange(layout.Get(), 40, 3, 0, 0, none));
        EXPECT_TRUE(none.empty()) << a.name << ": a range beyond the text has no box";
    }
}

// Units 2 to 11 start inside the first word and end inside the third, so the boxes must start at
// units 2, 5 and 10, each on its own line.
TEST_F(TextHitTest, WrappedRangesGetOneBoxPerLine) {
    const std::wstring text = L"aaaa bbbb cccc";
    // Room for one word and its blank, not for two words.
    ComPtr<IDWriteTextLayout> probe = Layout(L"aaaa ", 1000, DWRITE_TEXT_ALIGNMENT_LEADING);
    ASSERT_NE(probe, nullptr);
    float wordWidth = 0;
    // Only the width is wanted here. It includes the blank, because Lefts adds up every cluster.
    Lefts(Clusters(probe.Get()), &wordWidth);
    for (const AlignmentCase& a : kAlignments) {
        SCOPED_TRACE(a.name);
        // One and a half times "aaaa " holds a word with its blank but not a second word, so each
        // word wraps onto a line of its own in whatever font is used.
        const float maxWidth = wordWidth * 1.5f;
        ComPtr<IDWriteTextLayout> layout = Layout(text, maxWidth, a.alignment, true);
        ASSERT_NE(layout, nullptr);
        const std::vector<DWRITE_LINE_METRICS> lines = Lines(layout.Get());
        ASSERT_EQ(lines.size(), 3u);
        const std::vector<DWRITE_CLUSTER_METRICS> clusters = Clusters(layout.Get());
        std::vector<DWRITE_HIT_TEST_METRICS> boxes;
        ASSERT_HRESULT_SUCCEEDED(ComputedHitTestRange(layout.Get(), 2, 10, 0, 0, boxes));
        ASSERT_EQ(boxes.size(), 3u) << "from the first word into the last";
        uint32_t lineStart = 0;
        float top = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            EXPECT_FLOAT_EQ(boxes[i].top, top);
            EXPECT_FLOAT_EQ(boxes[i].height, lines[i].height);
            // Only the first box starts partway into its line; the others start with the line, at
            // units 5 and 10.
            EXPECT_EQ(boxes[i].textPosition, i == 0 ? 2u : lineStart);
            // The line's ink leaves out its trailing blank, and alignment places the ink.
            float ink = 0;
            // On the first line the length is 5 with 1 trailing blank, so this adds up units 0 to
            // 3.
            for (uint32_t k = lineStart; k < lineStart + lines[i].length - lines[i].trailingWhitespaceLength; ++k) {
                ink += clusters[k].width;
            }
            float before = 0;
            // Adds the units on this line that lie before the range: units 0 and 1 on the first
            // line, none on the other two.
            for (uint32_t k = lineStart; k < boxes[i].textPosition; ++k) before += clusters[k].width;
            EXPECT_NEAR(boxes[i].left, (maxWidth - ink) * a.shareOfSpace + before, 0.01f);
            // The length includes the trailing blank, so the starts run 0, 5, 10. Leaving the
            // blank out would shift every later line.
            lineStart += lines[i].length;
            top += lines[i].height;
        }
        // The range ends at 2 + 10 = 12, so the last box covers two units of "cccc" and not the
        // whole word.
        EXPECT_EQ(boxes[2].textPosition + boxes[2].length, 12u);
    }
}

// Each unit is probed at a quarter and at three quarters of its width. For a unit 8 wide at 20
// those are x = 22, nearer the leading edge, and x = 26, nearer the trailing one.
TEST_F(TextHitTest, PointsFallOnTheNearerEdgeOfAUnit) {
    const std::wstring text = L"abc";
    for (const AlignmentCase& a : kAlignments) {
        ComPtr<IDWriteTextLayout> layout = Layout(text, 200, a.alignment);
        ASSERT_NE(layout, nullptr);
        const std::vector<DWRITE_CLUSTER_METRICS> clusters = Clusters(layout.Get());
        float width = 0;
        const std::vector<float> lefts = Lefts(clusters, &width);
        // The 200 must match the width given to Layout above.
        const float offset = (200 - width) * a.shareOfSpace;
        const float y = 5;
        struct PointCase {
            std::string name;
            float x, y;
            uint32_t position;
            BOOL trailing, inside;
        };
        std::vector<PointCase> cases;
        for (uint32_t i = 0; i < clusters.size(); ++i) {
            const float left = offset + lefts[i];
            cases.push_back({"leading half of " + std::to_string(i), left + clusters[i].width * 0.25f, y, i, FALSE,
                             TRUE});
            cases.push_back({"trailing half of " + std::to_string(i), left + clusters[i].width * 0.75f, y, i, TRUE,
                             TRUE});
        }
        cases.push_back({"before the line", offset - 2, y, 0, FALSE, FALSE});
        // A point past either end goes to the nearest unit: unit 0 on its leading side, or unit 2,
        // the last of "abc", on its trailing side.
        cases.push_back({"after the line", offset + width + 2, y, 2, TRUE, FALSE});
        // Above or below the text, x still chooses the unit and its half as it would on the line;
        // only inside turns false.
        cases.push_back({"above the text", offset + lefts[1] + 0.75f * clusters[1].width, -30, 1, TRUE, FALSE});
        cases.push_back({"below the text", offset + lefts[1] + 0.25f * clusters[1].width, 500, 1, FALSE, FALSE});
        for (const PointCase& c : cases) {
            SCOPED_TRACE(std::string(a.name) + ", " + c.name);
            // 2 is neither TRUE nor FALSE, so an output that the call leaves unwritten fails the
            // comparisons below.
            BOOL trailing = 2, inside = 2;
            DWRITE_HIT_TEST_METRICS metrics{};
            ASSERT_HRESULT_SUCCEEDED(ComputedHitTestPoint(layout.Get(), c.x, c.y, &trailing, &inside, &metrics));
            EXPECT_EQ(metrics.textPosition, c.position);
            EXPECT_EQ(trailing, c.trailing);
            EXPECT_EQ(inside, c.inside);
        }
    }
}

// Trailing asks for the edge after the unit instead of the one before it. On the second line x
// starts again at 0 and y is the first line's height.
TEST_F(TextHitTest, PositionsStandAtUnitEdgesAndOnTheirLine) {
    const std::wstring text = L"aaaa bbbb";
    ComPtr<IDWriteTextLayout> probe = Layout(L"aaaa ", 1000, DWRITE_TEXT_ALIGNMENT_LEADING);
    ASSERT_NE(probe, nullptr);
    float wordWidth = 0;
    Lefts(Clusters(probe.Get()), &wordWidth);
    ComPtr<IDWriteTextLayout> layout = Layout(text, wordWidth * 1.5f, DWRITE_TEXT_ALIGNMENT_LEADING, true);
    ASSERT_NE(layout, nullptr);
    const std::vector<DWRITE_LINE_METRICS> lines = Lines(layout.Get());
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<DWRITE_CLUSTER_METRICS> clusters = Clusters(layout.Get());
    // The first line is "aaaa " (its blank trails), the second "bbbb" from unit 5.
    const float first = clusters[0].width;
    const float b0 = clusters[5].width, b1 = clusters[6].width, b2 = clusters[7].width, b3 = clusters[8].width;
    const struct {
        const char* name;
        uint32_t position;
        bool trailing;
        float x, y;
    } cases[] = {
        {"start of the text", 0, false, 0, 0},
        {"after the first unit", 0, true, first, 0},
        {"second line, first unit", 5, false, 0, lines[0].height},
        {"second line, after its second unit", 6, true, b0 + b1, lines[0].height},
        {"past the end stands after the last unit", 40, false, b0 + b1 + b2 + b3, lines[0].height},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float x = -1, y = -1;
        DWRITE_HIT_TEST_METRICS metrics{};
        ASSERT_HRESULT_SUCCEEDED(ComputedHitTestPosition(layout.Get(), c.position, c.trailing, &x, &y, &metrics));
        EXPECT_NEAR(x, c.x, 0.01f);
        EXPECT_NEAR(y, c.y, 0.01f);
        // A position past the end is reported as the text length, so 40 comes back as 9 while x
        // stands after the last unit.
        EXPECT_EQ(metrics.textPosition, std::min<uint32_t>(c.position, text.size()));
        EXPECT_FLOAT_EQ(metrics.top, c.y);
    }
}

// DirectWrite's own answers, where it gives them, equal the computed ones.
TEST_F(TextHitTest, ComputedAnswersEqualDirectWrites) {
    QUORL_SKIP_UNDER_WINE("Wine's DirectWrite answers E_NOTIMPL to every hit test; Windows answers them all");
    const std::wstring text = L"Annual Report.pdf Annual Report.pdf";
    for (const AlignmentCase& a : kAlignments) {
        SCOPED_TRACE(a.name);
        ComPtr<IDWriteTextLayout> layout = Layout(text, 120, a.alignment, true);
        ASSERT_NE(layout, nullptr);
        // The text has 35 units, so the starts run from 0 to 30 and the last range, 30 to 38, also
        // runs past the end.
        for (uint32_t start = 0; start < text.size(); start += 5) {
            UINT32 count = 0;
            // This call only asks for the number of boxes, and its result is ignored because a
            // missing buffer makes it fail.
            layout->HitTestTextRange(start, 9, 0, 0, nullptr, 0, &count);
            std::vector<DWRITE_HIT_TEST_METRICS> native(count);
            ASSERT_HRESULT_SUCCEEDED(layout->HitTestTextRange(start, 9, 0, 0, native.data(), count, &count));
            std::vector<DWRITE_HIT_TEST_METRICS> computed;
            ASSERT_HRESULT_SUCCEEDED(ComputedHitTestRange(layout.Get(), start, 9, 0, 0, computed));
            ASSERT_EQ(computed.size(), native.size()) << "range at " << start;
            for (size_t i = 0; i < native.size(); ++i) {
                EXPECT_NEAR(computed[i].left, native[i].left, 0.01f);
                EXPECT_NEAR(computed[i].top, native[i].top, 0.01f);
                EXPECT_NEAR(computed[i].width, native[i].width, 0.01f);
                EXPECT_EQ(computed[i].textPosition, native[i].textPosition);
            }
            FLOAT nx = 0, ny = 0, cx = 0, cy = 0;
            DWRITE_HIT_TEST_METRICS m{};
            ASSERT_HRESULT_SUCCEEDED(layout->HitTestTextPosition(start, TRUE, &nx, &ny, &m));
            // This overwrites the metrics in m, which is fine because only the two coordinates are
            // compared.
            ASSERT_HRESULT_SUCCEEDED(ComputedHitTestPosition(layout.Get(), start, true, &cx, &cy, &m));
            EXPECT_NEAR(cx, nx, 0.01f);
            EXPECT_NEAR(cy, ny, 0.01f);
            BOOL nt = 0, ni = 0, ct = 0, ci = 0;
            DWRITE_HIT_TEST_METRICS nm{}, cm{};
            // Both sides get the same point, taken from DirectWrite's caret. The small step right
            // and down moves it off the caret's edge and the line's top.
            ASSERT_HRESULT_SUCCEEDED(layout->HitTestPoint(nx + 1, ny + 2, &nt, &ni, &nm));
            ASSERT_HRESULT_SUCCEEDED(ComputedHitTestPoint(layout.Get(), nx + 1, ny + 2, &ct, &ci, &cm));
            EXPECT_EQ(cm.textPosition, nm.textPosition);
            EXPECT_EQ(ct, nt);
            EXPECT_EQ(ci, ni);
        }
    }
}

// Under Wine the public entry points reach the computed forms.
TEST_F(TextHitTest, EntryPointsAnswerWhereDirectWriteDeclines) {
    ComPtr<IDWriteTextLayout> layout = Layout(L"Annual Report.pdf", 300, DWRITE_TEXT_ALIGNMENT_LEADING);
    ASSERT_NE(layout, nullptr);
    std::vector<DWRITE_HIT_TEST_METRICS> boxes, computed;
    ASSERT_HRESULT_SUCCEEDED(LayoutHitTestRange(layout.Get(), 7, 6, 10, 5, boxes));
    ASSERT_HRESULT_SUCCEEDED(ComputedHitTestRange(layout.Get(), 7, 6, 10, 5, computed));
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(computed.size(), 1u);
    EXPECT_NEAR(boxes[0].left, computed[0].left, 0.01f);
    EXPECT_NEAR(boxes[0].width, computed[0].width, 0.01f);
    EXPECT_GT(boxes[0].left, 10.0f) << "\"Annual \" lies before the run";
    float x = 0, y = 0;
    ASSERT_HRESULT_SUCCEEDED(LayoutHitTestPosition(layout.Get(), 7, false, &x, &y, nullptr));
    // The position call takes no origin, while the range was asked for at x = 10, so 10 has to be
    // added before the two can agree.
    EXPECT_NEAR(x + 10, boxes[0].left, 0.01f);
    BOOL trailing = FALSE, inside = FALSE;
    DWRITE_HIT_TEST_METRICS metrics{};
    // Half a unit right of the edge is still in the leading half of the "R", so the answer is unit
    // 7 and not trailing.
    ASSERT_HRESULT_SUCCEEDED(LayoutHitTestPoint(layout.Get(), x + 0.5f, 3, &trailing, &inside, &metrics));
    EXPECT_EQ(metrics.textPosition, 7u);
    EXPECT_FALSE(trailing);
    EXPECT_TRUE(inside);
    // A null layout must be refused with an error code before it is used.
    EXPECT_EQ(LayoutHitTestRange(nullptr, 0, 1, 0, 0, boxes), E_INVALIDARG);
}

}  // namespace
}  // namespace quorl::ui
