// The renderer's measured widths of row texts and the path fitting that keeps the last component.
// The path tables measure one unit per code unit; the widths come from the test prefix's fonts
// through a compositor that has a DirectWrite factory and its text formats but no device.

#include "ui/renderer/text_fitting.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// One unit of width per code unit, counting the calls.
struct CountingMeasure {
    // Grows with each call of the function handed out below, so a test can bound how often the
    // fitting measures.
    int calls = 0;
    // The returned function captures this object by pointer, so the object has to outlive it.
    TextWidthMeasure Function() {
        return [this](std::wstring_view text) {
            ++calls;
            return static_cast<float>(text.size());
        };
    }
};

// The same measure without the count, so that working out expected widths does not disturb it.
float Units(std::wstring_view text) { return static_cast<float>(text.size()); }

// The candidates measure 39 units for the whole path, then 30, 20 and 12 with two, one and no
// folders after the elision. Widths on both sides of each step show that an exact fit is accepted.
// At 38 units a third folder would fit too (35), but two are the most that are kept.
TEST(FitPathPartsTest, KeepsTheRootTheLastFoldersThatFitAndTheName) {
    const std::wstring path = L"C:\\Users\\user\\Documents\\Reports\\q3.xlsx";
    const std::wstring twoFolders = L"C:\\\u2026\\Documents\\Reports\\";
    const std::wstring oneFolder = L"C:\\\u2026\\Reports\\";
    const std::wstring rootOnly = L"C:\\\u2026\\";
    const std::wstring name = L"q3.xlsx";
    struct Case {
        const char* what;
        float width;
        std::wstring folder;
        std::wstring name;
    };
    // A path that fits comes back entirely in the folder part with an empty name, so joining the
    // two parts gives the displayed text in each case.
    const Case cases[] = {
        {"the whole path fits", Units(path), path, std::wstring()},
        {"just too narrow for the whole path", Units(path) - 1, twoFolders, name},
        {"exactly the last two folders", Units(twoFolders + name), twoFolders, name},
        {"one unit less keeps one folder", Units(twoFolders + name) - 1, oneFolder, name},
        {"exactly one folder", Units(oneFolder + name), oneFolder, name},
        {"one unit less keeps the root", Units(oneFolder + name) - 1, rootOnly, name},
        {"exactly the root", Units(rootOnly + name), rootOnly, name},
        {"narrower still: the elision alone", Units(rootOnly + name) - 1, L"\u2026\\", name},
        {"even when that does not fit", 3, L"\u2026\\", name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingMeasure measure;
        const FittedPath fitted = FitPathParts(path, c.width, measure.Function());
        EXPECT_EQ(test::EscapedNarrow(fitted.folderPart), test::EscapedNarrow(c.folder));
        EXPECT_EQ(test::EscapedNarrow(fitted.namePart), test::EscapedNarrow(c.name));
        // The elision with the name is the last resort and is returned even if too wide: at width
        // 3 it still takes 9 units. That is why it needs no measurement of its own.
        EXPECT_LE(measure.calls, 4) << "the whole path and at most three candidates are measured";
    }
}

// Splitting at separators gives two empty components before "server". The first one with its
// separator counts as the root, so an elided path starts with a single backslash and the server
// name falls into the elision.
TEST(FitPathPartsTest, AUncPathHasTwoEmptyComponentsAndTheRootIsOneSeparator) {
    const std::wstring path = L"\\\\server\\share\\dir\\f.txt";
    struct Case {
        float width;
        std::wstring folder;
    };
    // The candidates take 18, 12, 8 and 7 units. Each later width is one unit below the candidate
    // before it, which forces the next shorter one.
    const Case cases[] = {
        {Units(L"\\\u2026\\share\\dir\\f.txt"), L"\\\u2026\\share\\dir\\"},
        {Units(L"\\\u2026\\share\\dir\\f.txt") - 1, L"\\\u2026\\dir\\"},
        {Units(L"\\\u2026\\dir\\f.txt") - 1, L"\\\u2026\\"},
        {Units(L"\\\u2026\\f.txt") - 1, L"\u2026\\"},
    };
    for (const Case& c : cases) {
        CountingMeasure measure;
        const FittedPath fitted = FitPathParts(path, c.width, measure.Function());
        EXPECT_EQ(test::EscapedNarrow(fitted.folderPart), test::EscapedNarrow(c.folder)) << c.width;
        EXPECT_EQ(fitted.namePart, L"f.txt");
    }
}

// The path takes 12 units and the candidate with its folder 14, because the elision replaces
// nothing here. At width 11 the choice falls to the root form with 10 units.
TEST(FitPathPartsTest, WithTwoComponentsTheLongerCandidateIsPassedOver) {
    const std::wstring path = L"C:\\dir\\f.txt";
    // "C:\…\dir\f.txt" is longer than the path itself, which did not fit.
    ASSERT_GT(Units(L"C:\\\u2026\\dir\\f.txt"), Units(path));
    CountingMeasure measure;
    const FittedPath fitted = FitPathParts(path, Units(path) - 1, measure.Function());
    EXPECT_EQ(test::EscapedNarrow(fitted.folderPart), test::EscapedNarrow(L"C:\\\u2026\\"));
    EXPECT_EQ(fitted.namePart, L"f.txt");
}

// No separator, a trailing separator and an empty text all leave no name to split off. The first
// two need 34 and 14 units, so they come back whole although they exceed the width of 4.
TEST(FitPathPartsTest, TextsWithoutALastComponentComeBackWhole) {
    for (const std::wstring path : {L"a-long-name-without-separators.txt", L"C:\\Users\\user\\", L""}) {
        CountingMeasure measure;
        const FittedPath fitted = FitPathParts(path, 4, measure.Function());
        EXPECT_EQ(fitted.folderPart, path) << test::Narrow(path);
        EXPECT_EQ(fitted.namePart, L"");
    }
}

// A renderer measuring with the fonts of the test prefix.
class MeasureTextTest : public testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can use the factory
    // and both formats without checking them again.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        // The factory has to be in place before OnDpiChanged, after which the text formats are
        // expected to exist.
        compositor_.dwriteFactory = factory_;
        compositor_.OnDpiChanged(1.0f);
        ASSERT_TRUE(compositor_.secondaryFormat && compositor_.smallFormat);
        renderer_.compositor = &compositor_;
    }

    // Measures without going through the renderer or its measuredTexts, which gives the tests a
    // width to compare the renderer's answer with.
    float Direct(IDWriteTextFormat* format, const std::wstring& text) {
        return MeasureTextWidthCached(factory_.Get(), format, text);
    }

    ComPtr<IDWriteFactory2> factory_;
    Compositor compositor_;
    PreviewCacheBundle services_;
    // Declared last because its initializer takes services_ and SetUp gives it the address of
    // compositor_. Members are destroyed in reverse order, so the renderer goes before both.
    MainRenderer renderer_{services_};
};

// The cache key is one letter for the role followed by the text. Without the letter, the second
// role would get the width stored for the first.
TEST_F(MeasureTextTest, EachRoleMeasuresInItsFormatUnderItsOwnKey) {
    const std::wstring text = L"Quarterly report.docx";
    const float row = renderer_.MeasureText(text, kRowTextRole);
    const float small = renderer_.MeasureText(text, kSmallTextRole);
    // A lower bound well above zero catches the case where nothing was measured, in which the
    // comparisons of equal widths could pass with zeros.
    EXPECT_GT(row, 60.0f) << "the prefix's fonts measure texts";
    EXPECT_FLOAT_EQ(row, Direct(compositor_.secondaryFormat.Get(), text));
    EXPECT_FLOAT_EQ(small, Direct(compositor_.smallFormat.Get(), text));
    EXPECT_LT(small, row) << "12 DIP is narrower than 13 DIP";
    EXPECT_EQ(renderer_.measuredTexts.widths.size(), 2u);
    EXPECT_EQ(renderer_.measuredTexts.widths.count(L"n" + text), 1u);
    EXPECT_EQ(renderer_.measuredTexts.widths.count(L"s" + text), 1u);
    EXPECT_FLOAT_EQ(renderer_.MeasureText(text, kRowTextRole), row);
    EXPECT_EQ(renderer_.measuredTexts.widths.size(), 2u) << "a second measurement is a lookup";
}

// Covers an empty text, an unknown role, a missing format and a missing compositor. The order
// matters, since each later step takes away something the earlier ones still had.
TEST_F(MeasureTextTest, NothingToMeasureIsZeroWide) {
    EXPECT_EQ(renderer_.MeasureText(L"", kRowTextRole), 0.0f);
    EXPECT_EQ(renderer_.MeasureText(L"text", 2), 0.0f) << "no format for another role";
    compositor_.smallFormat.Reset();
    EXPECT_EQ(renderer_.MeasureText(L"text", kSmallTextRole), 0.0f);
    renderer_.compositor = nullptr;
    EXPECT_EQ(renderer_.MeasureText(L"text", kRowTextRole), 0.0f);
    // The zeros are not stored. A stored one would keep answering for that text after its format
    // became available.
    EXPECT_TRUE(renderer_.measuredTexts.widths.empty());
}

TEST_F(MeasureTextTest, TheCacheStartsAgainPastItsBoundAndAfterAScaleChange) {
    // The loop includes kLimit itself, so it stores kLimit + 1 distinct texts: the size is tested
    // against the bound before an insertion, and the cache may exceed it by one entry.
    for (size_t i = 0; i <= MeasuredTextCache::kLimit; ++i) renderer_.MeasureText(std::to_wstring(i), kRowTextRole);
    EXPECT_EQ(renderer_.measuredTexts.widths.size(), MeasuredTextCache::kLimit + 1);
    renderer_.MeasureText(L"one more", kRowTextRole);
    EXPECT_EQ(renderer_.measuredTexts.widths.size(), 1u) << "8193 entries empty the cache first";

    renderer_.MeasureText(L"another", kRowTextRole);
    EXPECT_EQ(renderer_.measuredTexts.widths.size(), 2u);
    // The renderer's scale and the compositor's formats are set separately, so a scale change
    // needs both calls.
    renderer_.SetDpiScale(1.5f);
    compositor_.OnDpiChanged(1.5f);
    // The key holds no scale, so an entry left over from scale 1 would be found under the same key
    // and returned with its old width.
    const float wider = renderer_.MeasureText(L"another", kRowTextRole);
    EXPECT_EQ(renderer_.measuredTexts.widths.size(), 1u) << "widths of the old scale are gone";
    EXPECT_FLOAT_EQ(wider, Direct(compositor_.secondaryFormat.Get(), L"another"));
}

// The key names no font either, so stored widths have to be dropped explicitly when they may no
// longer hold.
TEST_F(MeasureTextTest, DroppingTheTextCachesEmptiesIt) {
    renderer_.MeasureText(L"kept until fonts change", kSmallTextRole);
    ASSERT_EQ(renderer_.measuredTexts.widths.size(), 1u);
    renderer_.DropTextCaches();
    EXPECT_TRUE(renderer_.measuredTexts.widths.empty());
}

}  // namespace
}  // namespace quorl::ui
