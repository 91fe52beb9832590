// Wrapped item names: where lines break, how the last line keeps the end of a name that does not
// fit, that surrogate pairs stay whole, and how the cache carries match ranges onto the shown
// text. The tables measure 10 units per code unit; the cache measures with the test prefix's fonts
// through a compositor without a device.

#include "ui/renderer/icon_names.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/text.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

float TenPerUnit(std::wstring_view text) { return 10.0f * static_cast<float>(text.size()); }

// The lines as texts.
std::vector<std::wstring> Lines(std::wstring_view text, float width, int32_t count) {
    std::vector<std::wstring> lines;
    for (const IconNameLine& line : WrapIconNameLines(TenPerUnit, text, width, count)) {
        lines.emplace_back(text.substr(line.start, line.length));
    }
    return lines;
}

std::string Joined(const std::vector<std::wstring>& lines) {
    std::string out;
    for (const std::wstring& line : lines) out += "[" + test::EscapedNarrow(line) + "]";
    return out;
}

bool WholePairs(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IS_HIGH_SURROGATE(text[i])) {
            if (i + 1 >= text.size() || !IS_LOW_SURROGATE(text[i + 1])) return false;
            ++i;
        } else if (IS_LOW_SURROGATE(text[i])) {
            return false;
        }
    }
    return true;
}

TEST(IsWideBreakCharTest, CoversTheCjkBlocks) {
    for (const wchar_t c : {L'\u2E80', L'\u4E2D', L'\u9DFF', L'\uAC00', L'\uD7AF', L'\uF900', L'\uFAFF', L'\uFF00',
                            L'\uFF0C', L'\uFFEF', L'\u3001'}) {
        EXPECT_TRUE(IsWideBreakChar(c)) << std::hex << static_cast<int>(c);
    }
    for (const wchar_t c : {L'a', L' ', L'\u2E7F', L'\u9E00', L'\uD7B0', static_cast<wchar_t>(0xD800),
                            static_cast<wchar_t>(0xDC00), L'\uFB00', L'\uFFF0'}) {
        EXPECT_FALSE(IsWideBreakChar(c)) << std::hex << static_cast<int>(c);
    }
}

TEST(WrapIconNameLinesTest, BreaksWhereTheTextAllows) {
    struct Case {
        const char* what;
        std::wstring text;
        float width;
        int32_t lines;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"a name that fits is one line", L"Report.docx", 110, 2, {L"Report.docx"}},
        {"after a space; the next line starts after the spaces", L"Quarterly  budget review", 150, 3,
         {L"Quarterly  ", L"budget review"}},
        {"after a hyphen", L"alpha-beta_gamma", 100, 3, {L"alpha-", L"beta_gamma"}},
        {"after an underscore", L"alpha-beta_gamma", 110, 3, {L"alpha-beta_", L"gamma"}},
        {"after a closing bracket", L"photos(2024) copy", 120, 3, {L"photos(2024)", L"copy"}},
        {"before an opening bracket", L"abcde(fg)hi", 70, 3, {L"abcde", L"(fg)hi"}},
        {"right before the extension's dot", L"abcdefghij.txt", 120, 3, {L"abcdefghij", L".txt"}},
        {"between any two CJK characters, never before a full-width comma",
         L"\u5B63\u5EA6\u62A5\u544A\uFF0C\u6700\u7EC8\u7248\u672C", 40, 3,
         {L"\u5B63\u5EA6\u62A5", L"\u544A\uFF0C\u6700\u7EC8", L"\u7248\u672C"}},
        {"never before a full stop", L"\u4E00\u4E8C\u4E09\u56DB\u3002\u4E94", 40, 3,
         {L"\u4E00\u4E8C\u4E09", L"\u56DB\u3002\u4E94"}},
        {"a cut where no break keeps 55 %", L"abcdefghijklmnop", 100, 3, {L"abcdefghij", L"klmnop"}},
        {"a cut moves back before closing characters", L"abcdefghij)klm", 100, 3, {L"abcdefghi", L"j)klm"}},
        {"one more line than allowed tells that it does not fit", L"aaaa bbbb cccc dddd", 50, 2,
         {L"aaaa ", L"bbbb ", L"cccc "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Joined(Lines(c.text, c.width, c.lines)), Joined(c.expected));
    }
    EXPECT_TRUE(WrapIconNameLines(TenPerUnit, L"", 100, 2).empty());
}

TEST(WrapIconNameLinesTest, SurrogatePairsStayWhole) {
    const std::wstring faces = L"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604";
    // Three units fit, which would end inside the second pair.
    EXPECT_EQ(Joined(Lines(faces, 30, 5)),
              Joined({L"\U0001F600", L"\U0001F601", L"\U0001F602", L"\U0001F603", L"\U0001F604"}));
    EXPECT_EQ(Joined(Lines(faces, 40, 5)),
              Joined({L"\U0001F600\U0001F601", L"\U0001F602\U0001F603", L"\U0001F604"}));
    // A character wider than the line still makes a line of its own, both halves together.
    for (const std::wstring& line : Lines(faces, 5, 9)) {
        EXPECT_EQ(line.size(), 2u);
        EXPECT_TRUE(WholePairs(line));
    }
    EXPECT_EQ(Joined(Lines(L"abc", 5, 5)), Joined({L"a", L"b", L"c"}));
}

TEST(LayoutIconNameTest, ANameThatFitsIsOneSegment) {
    const IconNameLayout layout = LayoutIconNameMeasured(TenPerUnit, L"Report.docx", 200, 2);
    EXPECT_EQ(layout.displayText, L"Report.docx");
    ASSERT_EQ(layout.segments.size(), 1u);
    EXPECT_EQ(layout.segments[0].displayStart, 0u);
    EXPECT_EQ(layout.segments[0].sourceStart, 0u);
    EXPECT_EQ(layout.segments[0].length, 11u);
    EXPECT_FALSE(layout.truncated);
}

TEST(LayoutIconNameTest, TheLastLineKeepsTheExtensionAfterTheEllipsis) {
    const std::wstring name = L"Quarterly budget review final.docx";
    // 150 units a line: "Quarterly " and then more than one further line.
    const IconNameLayout layout = LayoutIconNameMeasured(TenPerUnit, name, 151, 2);
    EXPECT_TRUE(layout.truncated);
    // The suffix may take 60 % of the line: "…" and eight units, "nal.docx".
    EXPECT_EQ(test::EscapedNarrow(layout.displayText), test::EscapedNarrow(L"Quarterly\u2028budget\u2026nal.docx"));
    ASSERT_EQ(layout.segments.size(), 3u);
    const IconNameSegment expected[] = {{0, 0, 9}, {10, 10, 6}, {17, 26, 8}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.segments[i].displayStart, expected[i].displayStart) << i;
        EXPECT_EQ(layout.segments[i].sourceStart, expected[i].sourceStart) << i;
        EXPECT_EQ(layout.segments[i].length, expected[i].length) << i;
    }
    // In one line the whole name goes into the shortened line.
    const IconNameLayout one = LayoutIconNameMeasured(TenPerUnit, name, 151, 1);
    EXPECT_EQ(test::EscapedNarrow(one.displayText), test::EscapedNarrow(L"Quarte\u2026nal.docx"));
    ASSERT_EQ(one.segments.size(), 2u);
    EXPECT_EQ(one.segments[0].sourceStart, 0u);
    EXPECT_EQ(one.segments[1].sourceStart, name.size() - 8);
    // Without a short extension the suffix is the last six characters at most.
    const IconNameLayout plain = LayoutIconNameMeasured(TenPerUnit, L"abcdefghijklmnopqrstuvwxyz", 151, 1);
    EXPECT_EQ(test::EscapedNarrow(plain.displayText), test::EscapedNarrow(L"abcdefgh\u2026uvwxyz"));
}

TEST(LayoutIconNameTest, TheEllipsisNeverSplitsASurrogatePair) {
    std::wstring name;
    for (int i = 0; i < 8; ++i) name += L"\U0001F600";
    name += L".docx";
    // Nine units of "…" and suffix fit 60 % of 150: eight would start inside a pair, so seven; the
    // prefix of seven units would end inside one, so six.
    const IconNameLayout layout = LayoutIconNameMeasured(TenPerUnit, name, 151, 1);
    EXPECT_TRUE(layout.truncated);
    EXPECT_EQ(test::EscapedNarrow(layout.displayText),
              test::EscapedNarrow(L"\U0001F600\U0001F600\U0001F600\u2026\U0001F600.docx"));
    EXPECT_TRUE(WholePairs(layout.displayText));
    for (float width = 21; width < 220; width += 7) {
        for (int32_t lines = 1; lines <= 3; ++lines) {
            const IconNameLayout any = LayoutIconNameMeasured(TenPerUnit, name, width, lines);
            EXPECT_TRUE(WholePairs(any.displayText)) << width << " " << lines;
        }
    }
}

TEST(LayoutIconNameTest, TheLastLineKeepsAtLeastTheEllipsis) {
    const IconNameLayout layout = LayoutIconNameMeasured(TenPerUnit, L"abcdef.txt", 5, 1);
    EXPECT_TRUE(layout.truncated);
    EXPECT_EQ(test::EscapedNarrow(layout.displayText), test::EscapedNarrow(L"\u2026"));
}

// The cache with the test prefix's fonts.
class FitIconNameTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        compositor_.dwriteFactory = factory_;
        FontSpec spec;
        spec.size = 13;
        ASSERT_TRUE(SUCCEEDED(CreateTextFormat(factory_.Get(), spec, &format_)));
    }

    FittedIconName Fit(std::wstring_view name, float width, int32_t lines, const std::vector<HighlightRange>& ranges) {
        return FitIconName(&compositor_, factory_.Get(), format_.Get(), name, width, lines, ranges);
    }

    ComPtr<IDWriteFactory2> factory_;
    Compositor compositor_;
    ComPtr<IDWriteTextFormat> format_;
};

TEST_F(FitIconNameTest, MatchRangesFollowTheShownTextAndVanishWithTheElidedPart) {
    const std::wstring name = L"Quarterly budget review of the final figures.docx";
    const float width = CachedTextWidth(&compositor_, format_.Get(), L"Quarterly budget") + 2;
    const IconNameLayout layout = LayoutIconName(&compositor_, factory_.Get(), format_.Get(), name, width, 2);
    ASSERT_TRUE(layout.truncated);
    ASSERT_EQ(layout.segments.size(), 3u);
    // "Quar", "review" (in the second line's prefix or elided), "docx" (in the suffix).
    const std::vector<HighlightRange> ranges = {{0, 4}, {17, 6}, {45, 4}};
    const FittedIconName fitted = Fit(name, width, 2, ranges);
    EXPECT_EQ(fitted.displayText, layout.displayText);
    EXPECT_TRUE(fitted.truncated);
    ASSERT_GE(fitted.ranges.size(), 2u);
    EXPECT_EQ(fitted.ranges.front(), (HighlightRange{0, 4}));
    EXPECT_EQ(fitted.displayText.substr(fitted.ranges.back().start, fitted.ranges.back().length), L"docx");
    for (const HighlightRange& range : fitted.ranges) {
        // Every carried range shows a part of the name that the range marked.
        const std::wstring shown = fitted.displayText.substr(range.start, range.length);
        EXPECT_NE(name.find(shown), std::wstring::npos) << test::Narrow(shown);
    }
    // "review" is carried as far as the shown prefix of the last line holds it.
    const IconNameSegment& prefix = layout.segments[1];
    const bool reviewShown = prefix.sourceStart < 23 && prefix.sourceStart + prefix.length > 17;
    EXPECT_EQ(fitted.ranges.size(), reviewShown ? 3u : 2u);
}

TEST_F(FitIconNameTest, WithoutFontsOrNameTheNameItself) {
    const std::vector<HighlightRange> ranges = {{1, 2}};
    const FittedIconName plain = FitIconName(&compositor_, nullptr, format_.Get(), L"name.txt", 5, 2, ranges);
    EXPECT_EQ(plain.displayText, L"name.txt");
    EXPECT_EQ(plain.ranges, ranges);
    EXPECT_FALSE(plain.truncated);
    EXPECT_EQ(FitIconName(&compositor_, factory_.Get(), nullptr, L"name.txt", 5, 2, ranges).displayText, L"name.txt");
    EXPECT_EQ(Fit(L"", 100, 2, {}).displayText, L"");
}

TEST_F(FitIconNameTest, TheCacheKeepsOneLayoutPerWidthAndLineCountAndStartsAgainPastItsBound) {
    const size_t before = IconNameCacheSize();
    Fit(L"cached.txt", 100, 2, {});
    const size_t one = IconNameCacheSize();
    EXPECT_EQ(one, before + 1);
    Fit(L"cached.txt", 100.1f, 2, {});
    EXPECT_EQ(IconNameCacheSize(), one) << "the same width in quarter pixels";
    Fit(L"cached.txt", 100, 3, {});
    EXPECT_EQ(IconNameCacheSize(), one + 1);
    for (size_t i = 0; IconNameCacheSize() <= kIconNameCacheLimit; ++i) {
        Fit(L"cached.txt", 200.0f + static_cast<float>(i) * 0.25f, 2, {});
    }
    EXPECT_EQ(IconNameCacheSize(), kIconNameCacheLimit + 1);
    Fit(L"cached.txt", 50, 2, {});
    EXPECT_EQ(IconNameCacheSize(), 1u) << "emptied before the next layout is stored";
}

}  // namespace
}  // namespace quorl::ui
