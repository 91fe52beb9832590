// The details columns measured with the fonts of the test prefix: the natural widths from the header
// texts and sample values, kept per scale and language, and the fit of the date, Type and Size
// columns to the rows from the first one in view.

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/renderer/badges_and_chips.h"
#include "ui/renderer/details_columns.h"
#include "ui/renderer/friendly_dates.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using Kind = DetailsColumnKind;

// The room between the column edges at scale 1 is the rectangle's width less 46.
D2D1_RECT_F RectWithRoom(float e) { return D2D1_RECT_F{0, 0, e + 46.0f, 600}; }

// Fixture that checks the renderer's column layout against widths it measures itself with the same
// text formats, so no expected width depends on which fonts are installed. A test builds a view
// over a made-up listing, asks the renderer for its natural widths or a layout, and compares
// columns by kind. The renderer keeps its natural widths between calls, and the UI language is
// shared by the whole process, so the order of steps inside a test matters.
class DetailsFitTest : public testing::Test {
protected:
    // The factory has to be in the compositor before OnDpiChanged, which makes the text formats
    // from it. A fatal failure here keeps the test body from running, so the tests use the formats
    // without checking them again.
    void SetUp() override {
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        compositor_.dwriteFactory = factory_;
        compositor_.OnDpiChanged(1.0f);
        ASSERT_TRUE(compositor_.secondaryFormat && compositor_.smallFormat && compositor_.titleFormat);
        renderer_.compositor = &compositor_;
    }
    // The language outlives the fixture. Restoring it here covers a test that stops halfway while
    // another language is set.
    void TearDown() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }

    // Widths in pixels: a header in the semibold heading format, a value in the row format.
    float Header(const std::wstring& text) {
        // The result is in pixels, which equal DIP at the scale of 1 set in SetUp.
        return MeasureTextWidthCached(factory_.Get(), compositor_.titleFormat.Get(), text);
    }
    float Value(const std::wstring& text) { return renderer_.MeasureText(text, kRowTextRole); }

    // The entries get no time, so their date cells add nothing to a fit. All have the same size
    // and a .txt name, which gives every row the same chip and type label.
    PaneView ListingView(size_t count) {
        std::vector<fs::DirEntry> entries;
        for (size_t i = 0; i < count; ++i) {
            fs::DirEntry entry;
            entry.name = L"f" + std::to_wstring(i) + L".txt";
            entry.size = 100;
            entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
            entries.push_back(entry);
        }
        PaneView view;
        view.address = L"C:\\data";
        view.view_mode = ViewMode::kDetails;
        view.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
        return view;
    }
    // A view whose row `wide` has a type text far wider than the others.
    PaneView ViewWithWideType(size_t count, size_t wide) {
        // The listing is shared as const, so its entries are copied, changed and put into a new
        // listing. `wide` must be less than `count`; it is not checked.
        PaneView view = ListingView(count);
        std::vector<fs::DirEntry> entries = *view.listing;
        entries[wide].note = kWideType;
        view.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
        return view;
    }
    // Looks a width up by kind, since the position of a column depends on which columns are shown.
    // A kind that is absent gives -1, which no expected width can match.
    float ColumnWidth(const DetailsColumns& columns, Kind kind) {
        for (int32_t i = 0; i < columns.count; ++i) {
            if (columns.kinds[static_cast<size_t>(i)] == kind) return columns.widths[static_cast<size_t>(i)];
        }
        return -1.0f;
    }
    // Only the first `count` slots belong to columns; the rest of the array is not read.
    float Sum(const DetailsColumns& columns) {
        float sum = 0.0f;
        for (int32_t i = 0; i < columns.count; ++i) sum += columns.widths[static_cast<size_t>(i)];
        return sum;
    }

    static constexpr const wchar_t* kWideType = L"A type text much wider than any label of the column";

    ComPtr<IDWriteFactory2> factory_;
    Compositor compositor_;
    PreviewCacheBundle services_;
    // Holds a reference to services_, which therefore has to be declared before it: members are
    // built in this order and destroyed in reverse.
    MainRenderer renderer_{services_};
};

TEST_F(DetailsFitTest, NaturalWidthsComeFromTheHeadersAndTheWidestSamples) {
    // Set before the first request, because the widths measured then are kept.
    renderer_.listSmartDate = false;
    const std::array<float, 5> natural = renderer_.DetailsNaturalWidths();

    const float sample = Value(L"2026-12-30 23:59");
    // The larger of sample and header plus 15 counts, then 20 is added and the sum is held within
    // 72 to 176. A sample of 100 and a header of 90 give max(100, 105) + 20 = 125.
    EXPECT_FLOAT_EQ(natural[0], std::clamp(std::max(sample, Header(L"Date modified") + 15) + 20, 72.0f, 176.0f));
    EXPECT_FLOAT_EQ(natural[3], std::clamp(std::max(sample, Header(L"Date created") + 15) + 20, 72.0f, 176.0f));
    EXPECT_FLOAT_EQ(natural[4], std::clamp(std::max(sample, Header(L"Date accessed") + 15) + 20, 72.0f, 176.0f));

    const float chip = renderer_.TypeChipWidth(L"XLSX");
    // The dash stands alone without a chip, while each label below is measured together with one.
    float type = std::max(Value(L"\u2014"), Header(L"Type") + 15);
    for (const wchar_t* label : {L"Folder", L"File", L"Text document", L"Image", L"Video", L"Audio", L"Archive",
                                 L"Application", L"Unavailable", L"AutoCAD File"}) {
        type = std::max(type, Value(label) + chip);
    }
    EXPECT_FLOAT_EQ(natural[1], std::clamp(type + 20, 64.0f, 196.0f));
    EXPECT_FLOAT_EQ(natural[2], std::clamp(std::max(Value(L"1023.9") + 28, Header(L"Size") + 15) + 20, 60.0f, 112.0f));
    // These five numbers are what the renderer returns when it has no compositor to measure with,
    // so equality here would mean that nothing was measured.
    EXPECT_NE(natural, (std::array<float, 5>{130, 128, 90, 130, 130})) << "measured, not the constants";

    // With friendly dates the widest of their samples counts.
    renderer_.listSmartDate = true;
    // The widths are kept per scale and language, and neither has changed, so the switch to
    // friendly dates needs this call to take effect.
    renderer_.InvalidateDetailsNaturalWidths();
    float widest = 0.0f;
    for (const std::wstring& text : FriendlyDateSamples()) widest = std::max(widest, Value(text));
    EXPECT_FLOAT_EQ(renderer_.DetailsNaturalWidths()[0],
                    std::clamp(std::max(widest, Header(L"Date modified") + 15) + 20, 72.0f, 176.0f));
}

TEST_F(DetailsFitTest, NaturalWidthsAreMeasuredAgainOnlyForAnotherScaleLanguageOrSettings) {
    const std::array<float, 5> english = renderer_.DetailsNaturalWidths();
    // Kept: without the compositor the same scale and language give the widths measured before.
    renderer_.compositor = nullptr;
    // Had the renderer tried to measure again, it would have returned the constants checked below,
    // so equality proves that the kept widths were used.
    EXPECT_EQ(renderer_.DetailsNaturalWidths(), english);
    renderer_.InvalidateDetailsNaturalWidths();
    EXPECT_EQ(renderer_.DetailsNaturalWidths(), (std::array<float, 5>{130, 128, 90, 130, 130}))
        << "applying the settings measures again";
    renderer_.compositor = &compositor_;
    renderer_.DropTextCaches();
    EXPECT_EQ(renderer_.DetailsNaturalWidths(), english) << "dropping the text caches measures again";

    // No invalidation follows: the change of language alone has to cause the new measurement, both
    // here and on the way back to English.
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    const std::array<float, 5> chinese = renderer_.DetailsNaturalWidths();
    EXPECT_NE(chinese, english) << "the language key changed";
    InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    EXPECT_EQ(renderer_.DetailsNaturalWidths(), english);

    // At twice the scale the texts are twice as wide: about the same DIP.
    compositor_.OnDpiChanged(2.0f);
    // The compositor and the renderer each hold the scale, so both are told. With only one
    // changed, text widths and the scale they are divided by would not agree.
    renderer_.SetDpiScale(2.0f);
    const std::array<float, 5> doubled = renderer_.DetailsNaturalWidths();
    EXPECT_FLOAT_EQ(renderer_.detailsNaturalScale, 2.0f);
    // Text does not scale exactly with its font size, so each column may differ by up to 3 DIP.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(doubled[i], english[i], 3.0f) << i;
}

TEST_F(DetailsFitTest, WithoutSavedWidthsTheColumnsFitTheRowsFromTheFirstInView) {
    const std::array<float, 5> natural = renderer_.DetailsNaturalWidths();
    // 35 is the 15 added to a header plus the 20 added to every column.
    const float headerType = Header(L"Type") + 35;
    const D2D1_RECT_F rect = RectWithRoom(1400);

    // Row 200 is beyond the 128 rows measured from the top.
    PaneView view = ViewWithWideType(400, 200);
    const DetailsColumns top = renderer_.LayoutDetailsColumns(rect, view);
    ASSERT_EQ(top.count, 4);
    // The fit never goes below the header or the natural width; a row counts only when its label,
    // chip and 20 exceed both.
    const float plainType = std::max({headerType, natural[1], Value(L"Text document") + renderer_.TypeChipWidth(L"TXT") + 20});
    EXPECT_NEAR(ColumnWidth(top, Kind::kType), plainType, 0.01f);
    const std::wstring sizeText = view.RowPresentation(0).size_text;
    ASSERT_FALSE(sizeText.empty());
    EXPECT_NEAR(ColumnWidth(top, Kind::kSize), std::max({Header(L"Size") + 35, natural[2], Value(sizeText) + 20}), 0.01f);
    EXPECT_NEAR(ColumnWidth(top, Kind::kDate), std::max(Header(L"Date modified") + 35, natural[0]), 0.01f)
        << "rows without a time add nothing";
    EXPECT_NEAR(Sum(top), 1400, 0.05f) << "Name takes the rest";

    // Scrolled so that the first row in view is row 150: row 200 is measured.
    view.scroll_y = 150 * 34.0;
    const DetailsColumns scrolled = renderer_.LayoutDetailsColumns(rect, view);
    const float wideType = Value(kWideType) + renderer_.TypeChipWidth(L"TXT") + 20;
    // Without this difference the checks below would pass even if row 200 were never measured.
    ASSERT_GT(wideType, plainType);
    EXPECT_NEAR(ColumnWidth(scrolled, Kind::kType), wideType, 0.01f);
    // The total stays at 1400, so Name gives up exactly what Type gains.
    EXPECT_NEAR(scrolled.widths[0], top.widths[0] - (wideType - plainType), 0.05f);

    // Row 200 filtered out, or the listing still pending: it is passed over.
    auto rows = std::make_shared<std::vector<int32_t>>();
    // Row 200 keeps its place with -1 instead of an entry index, so the rows after it do not move
    // up and the scroll position still means the same row.
    for (int32_t i = 0; i < 400; ++i) rows->push_back(i == 200 ? -1 : i);
    PaneView filtered = view;
    filtered.visible_rows = rows;
    EXPECT_NEAR(ColumnWidth(renderer_.LayoutDetailsColumns(rect, filtered), Kind::kType), plainType, 0.01f);
    PaneView pending = view;
    pending.listing_pending = true;
    // While the listing is pending no row is measured at all, so even the plain label and its chip
    // drop out of the maximum.
    EXPECT_NEAR(ColumnWidth(renderer_.LayoutDetailsColumns(rect, pending), Kind::kType),
                std::max(headerType, natural[1]), 0.01f);
}

TEST_F(DetailsFitTest, ASavedWidthAnotherViewOrExtraDateColumnsKeepTheBaseLayout) {
    const D2D1_RECT_F rect = RectWithRoom(1400);
    PaneView view = ViewWithWideType(10, 3);
    // Compares a layout with the base one computed from the view's own saved widths. The fatal
    // check of the counts leaves only this lambda, before the loop could compare unrelated slots.
    const auto same = [&](const PaneView& v, const char* what) {
        const DetailsColumns fitted = renderer_.LayoutDetailsColumns(rect, v);
        const DetailsColumns base = renderer_.ComputeDetailsColumns(rect, v.column_layout.fractions, v.is_search_like,
                                                                    v.column_layout.search_fractions);
        ASSERT_EQ(fitted.count, base.count) << what;
        for (int32_t i = 0; i < base.count; ++i) EXPECT_FLOAT_EQ(fitted.widths[i], base.widths[i]) << what << " " << i;
    };
    const float natural = ColumnWidth(renderer_.ComputeDetailsColumns(rect, {}, false, {}), Kind::kType);
    // Shows that the wide row does change an ordinary layout; otherwise the comparisons with the
    // base layout would prove nothing.
    ASSERT_GT(ColumnWidth(renderer_.LayoutDetailsColumns(rect, view), Kind::kType), natural) << "fitted";

    PaneView saved = view;
    // One saved width, here for Size, is enough to switch off the fit of the other columns too.
    saved.column_layout.fractions[2] = 100;
    same(saved, "a saved Size width");
    PaneView automatic = view;
    automatic.column_layout.fractions[2] = 1.0f;
    EXPECT_GT(ColumnWidth(renderer_.LayoutDetailsColumns(rect, automatic), Kind::kType), natural)
        << "a width of 1 is automatic";
    PaneView otherArray = view;
    // This view is not search-like, so its widths come from `fractions` and the value saved here
    // has no effect.
    otherArray.column_layout.search_fractions[0] = 300;
    EXPECT_GT(ColumnWidth(renderer_.LayoutDetailsColumns(rect, otherArray), Kind::kType), natural)
        << "the array of the other kind of view does not count";
    PaneView tiles = view;
    tiles.view_mode = ViewMode::kTiles;
    same(tiles, "tiles");
    // The set of columns belongs to the renderer and not to the view, so it would affect every
    // later layout; that is why this case comes last.
    renderer_.detailsColumns = 28 | 0x20;
    same(view, "with Date created");
}

TEST_F(DetailsFitTest, ViewsOfManyFoldersKeepTheProportionOfNameAndPath) {
    PaneView view = ViewWithWideType(10, 3);
    view.is_search_like = true;
    view.address = L"quorl:search:f";
    const D2D1_RECT_F rect = RectWithRoom(1400);
    const DetailsColumns base = renderer_.ComputeDetailsColumns(rect, {}, true, {});
    const DetailsColumns fitted = renderer_.LayoutDetailsColumns(rect, view);
    ASSERT_EQ(fitted.count, 5);
    ASSERT_EQ(fitted.kinds[1], Kind::kPath);
    // Name and Path share what the fitted columns leave. If the base gives them 400 and 600 and
    // the fit takes 100, they become 360 and 540, and Name's share stays 0.4.
    EXPECT_NEAR(fitted.widths[0] / (fitted.widths[0] + fitted.widths[1]), base.widths[0] / (base.widths[0] + base.widths[1]),
                1e-4);
    EXPECT_NEAR(Sum(fitted), 1400, 0.05f);
}

}  // namespace
}  // namespace quorl::ui
