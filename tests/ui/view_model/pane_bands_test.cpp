// The bands of a pane between its header and its items, measured without a compositor (every text
// 0 wide): the info band and its bar, the strips, the search chips and their labels, the buttons of
// the empty states and the left edges of the details columns.

#include "ui/view_model/pane_bands.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/row_presentation.h"
#include "core/ui_language.h"
#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "ui/view_model/empty_state_layout.h"
#include "ui/graphics/compositor.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/details_columns.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

// These tests pin down the heights, rectangles, labels and actions of what a pane shows around its
// items, from view state to finished geometry. Most pass no compositor, so text has no measured
// width and the expected numbers follow from fixed sizes alone. A derived fixture at the end
// supplies a real DirectWrite factory and checks wrapping against widths it measures itself. The
// language is set to en-US before each test of this fixture, because labels are compared as
// English text.
class PaneBandsTest : public RendererGeometryTest {
protected:
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
};

// This flag alone gives the recent-changes strip of 36. The recent-items view in the table below
// sets is_recent instead and gets 40.
PaneView ChangesView() {
    PaneView view;
    view.is_starred_recent_or_changes = true;
    return view;
}

// The info value is the notice band alone; the bars value adds the strip that some views have. A
// search with a notice gives 36 + 40 = 76, and recent changes with a note 36 + 36 = 72.
TEST_F(PaneBandsTest, TheInfoBandOfEachKindOfView) {
    struct Case {
        const char* name;
        PaneView view;
        float info;
        float bars;
    };
    PaneView notice;
    notice.notice_title = L"Offline";
    notice.notice_text = L"Browsing the last snapshot read-only";
    PaneView text_only;
    text_only.notice_text = L"Browsing the last snapshot in read-only mode";
    PaneView compare;
    compare.compare_active = true;
    compare.notice_text = L"Only here 1";
    // The copy keeps compare_active set, so the case shows that a content search suppresses the
    // compare bar even while the comparison is on. The notice text is cleared because it would
    // otherwise ask for a bar itself.
    PaneView compare_content = compare;
    compare_content.search_query = L"content:budget";
    compare_content.search_has_filters = true;
    compare_content.notice_text.clear();
    PaneView recent;
    recent.is_recent = true;
    PaneView search;
    search.is_search = true;
    search.notice_title = L"Search incomplete";
    PaneView changes = ChangesView();
    PaneView changes_note = ChangesView();
    changes_note.changes_texts[0] = L"Reading the change records...";
    // A title here must not add a second band: the height of this view's band comes from
    // changes_texts.
    changes_note.notice_title = L"ignored in this view";
    const Case cases[] = {
        {"no notice", PaneView{}, 0, 0},
        {"a notice with a title", notice, 36, 36},
        {"a notice with only a text", text_only, 36, 36},
        {"a folder comparison", compare, 36, 36},
        {"a comparison inside a content search keeps no compare bar", compare_content, 0, 0},
        {"recent items", recent, 0, 40},
        {"a search with a notice", search, 36, 76},
        {"recent changes without a note", changes, 0, 36},
        // Without a compositor the note cannot be laid out and takes the least height.
        {"recent changes with a note", changes_note, 36, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.view.InfoBarHeight(1000, 1, nullptr), c.info);
        // The argument order differs between the two calls: InfoBarHeight takes the width and then
        // the scale, BarsHeight the scale and then the width. Both are plain numbers, so swapping
        // them would still compile.
        EXPECT_FLOAT_EQ(c.view.BarsHeight(1, 1000, nullptr), c.bars);
        EXPECT_FLOAT_EQ(c.view.BarsHeight(1.5f, 1000, nullptr), 1.5f * c.bars) << "scale 1.5";
        EXPECT_FALSE(c.view.InfoBarNeedsTwoLines(1000, 1, nullptr)) << "no format to measure with";
    }
    EXPECT_FLOAT_EQ(ChangesView().ChangesNoteHeight(1000, 1, nullptr), 0.0f);
    EXPECT_FLOAT_EQ(changes_note.ChangesNoteHeight(1000, 2, nullptr), 72.0f);
}

TEST_F(PaneBandsTest, TheInfoBarDescribesItsActions) {
    PaneView view;
    view.notice_title = L"Search incomplete";
    view.notice_kind = 7;
    // The first two values are action numbers for the primary and secondary button, and the third
    // says whether there is a close button. Here 1 is "Try again" and 6 is "Manage index".
    view.notice_values = {1, 6, 0};
    PaneInfoBar info;
    const D2D1_RECT_F rect{10, 20, 500, 52};
    view.DescribeInfoBar(rect, 3, info);
    EXPECT_EQ(info.bar.kind, 4) << "kinds above 4 are 4";
    EXPECT_EQ(info.bar.title, L"Search incomplete");
    EXPECT_EQ(info.bar.primaryAction, L"Try again");
    EXPECT_EQ(info.bar.secondaryAction, L"Manage index");
    EXPECT_EQ(info.action_elements[0], ElementId::InfoBarAction);
    // The index has two meanings. For the general action element it is the action number, here 1;
    // for elements with a purpose of their own, such as Manage index, it is the pane number passed
    // in.
    EXPECT_EQ(info.action_indices[0], 1);
    EXPECT_EQ(info.action_elements[1], ElementId::InfoBarManageIndex);
    EXPECT_EQ(info.action_indices[1], 3) << "the pane";
    EXPECT_FALSE(info.bar.hasClose);
    ExpectRect(info.bar.rect, {10, 20, 500, 52}, "the bar");

    view.notice_kind = -2;
    view.notice_values = {7, 0, 1};
    // The same info object is filled again on purpose: the secondary label and element of the
    // first call must be cleared, or a stale "Manage index" button would remain.
    view.DescribeInfoBar(rect, 3, info);
    EXPECT_EQ(info.bar.kind, 0);
    EXPECT_EQ(info.action_elements[0], ElementId::InfoBarAddNetworkIndex);
    EXPECT_EQ(info.action_indices[0], 3);
    EXPECT_EQ(info.action_elements[1], ElementId::None);
    EXPECT_TRUE(info.bar.secondaryAction.empty());
    EXPECT_TRUE(info.bar.hasClose);

    // An active comparison takes precedence over the notice fields: the title, the kind of -2 and
    // the close flag are all still set, yet the bar has kind 4, no title and the two compare
    // actions, both carrying the pane number.
    view.compare_active = true;
    view.DescribeInfoBar(rect, 2, info);
    EXPECT_EQ(info.bar.kind, 4);
    EXPECT_TRUE(info.bar.title.empty());
    EXPECT_TRUE(info.bar.message.empty());
    EXPECT_EQ(info.bar.primaryAction, L"Diff only");
    EXPECT_EQ(info.bar.secondaryAction, L"Exit");
    EXPECT_EQ(info.action_elements[0], ElementId::CompareDiffOnly);
    EXPECT_EQ(info.action_elements[1], ElementId::CompareExit);
    EXPECT_EQ(info.action_indices[0], 2);
    EXPECT_EQ(info.action_indices[1], 2);
    // The first button names what a click would switch to, so it reads "Show all" once only
    // differences are shown.
    view.compare_differences_only = true;
    view.DescribeInfoBar(rect, 2, info);
    EXPECT_EQ(info.bar.primaryAction, L"Show all");
}

// Numbers without a label give an empty string. That covers 0 for no action, the gap at 8, and 10,
// the first number past the last label.
TEST_F(PaneBandsTest, ActionLabels) {
    const std::pair<int32_t, const wchar_t*> cases[] = {
        {1, L"Try again"}, {2, L"Go up"},        {3, L"Reconnect"},           {4, L"Unlock"}, {5, L"Refresh"},
        {6, L"Manage index"}, {7, L"Add to network index"}, {9, L"Settings"}, {8, L""},      {0, L""},
        {10, L""},
    };
    for (const auto& [action, label] : cases) EXPECT_EQ(InfoBarActionLabel(action), label) << action;
}

// A chip shows its filter's value only when that value has a short wording. Extensions lose their
// dot and case and are joined, so "ext:PDF;.md" reads "pdf;md", and two size bounds merge into one
// range. An exact date or a size above 5 MB keeps the plain "Date" or "Size", and an empty "ext:"
// leaves "Type".
TEST_F(PaneBandsTest, TheChipsOfASearchAreLabelledByItsFilters) {
    struct Case {
        const wchar_t* query;
        std::array<const wchar_t*, 5> labels;
    };
    const Case cases[] = {
        {L"report", {L"Type", L"Date", L"Size", L"Contents", L"Advanced search"}},
        {L"type:image dm:today size:>1gb", {L"Image", L"Today", L"Greater than 1 GB", L"Contents", L"Advanced search"}},
        {L"folder: dm:thisyear size:empty", {L"Folder", L"This year", L"Empty", L"Contents", L"Advanced search"}},
        {L"ext:PDF;.md size:<1mb", {L"pdf;md", L"Date", L"Less than 1 MB", L"Contents", L"Advanced search"}},
        {L"type:code size:>=1mb size:<=10mb", {L"Code", L"Date", L"1\u201310 MB", L"Contents", L"Advanced search"}},
        {L"dm:2024-01-01 size:>5mb content:budget",
         {L"Type", L"Date", L"Size", L"Contents: budget", L"Advanced search"}},
        {L"ext: x", {L"Type", L"Date", L"Size", L"Contents", L"Advanced search"}},
    };
    for (const Case& c : cases) {
        std::array<std::wstring, 5> labels;
        SearchChipLabels(SearchFacetsOf(c.query), labels);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(labels[i], c.labels[i]) << "chip " << i;
    }
}

TEST_F(PaneBandsTest, SearchChipsWithoutMeasuringAreEstimatedByTheirCharacters) {
    std::array<std::wstring, 5> labels;
    SearchChipLabels(SearchFacetsOf(L"report"), labels);
    // The result is indexed like the labels, not by position on screen: entry 4, the advanced
    // search, stands leftmost. The first chip starts 10 right of and 5 below the given origin.
    const std::array<D2D1_RECT_F, 5> chips = SearchChipRects(renderer_.painter, labels, 228, 180, 1);
    // "Advanced search" 18 + 15 x 7.4, "Type", "Date" and "Size" 38 + 4 x 7.4, "Contents" 18 + 8 x 7.4,
    // each 4 wider and rounded up, standing 4, 0, 1, 2, 3 with 8 between.
    ExpectRect(chips[4], {238, 185, 371, 215}, "advanced search");
    ExpectRect(chips[0], {379, 185, 451, 215}, "type");
    ExpectRect(chips[1], {459, 185, 531, 215}, "date");
    ExpectRect(chips[2], {539, 185, 611, 215}, "size");
    ExpectRect(chips[3], {619, 185, 701, 215}, "contents");

    labels[0] = L"\u56FE\u7247";
    // The estimate would be 18 + 60 x 7.4 = 462, well past the limit, so this label tests the cap
    // of 220, which is 440 at scale 2.
    labels[3].assign(60, L'x');
    const std::array<D2D1_RECT_F, 5> other = SearchChipRects(renderer_.painter, labels, 0, 0, 2);
    EXPECT_FLOAT_EQ(other[0].right - other[0].left, 136.0f) << "13 per character beyond U+007F: (38 + 26) x 2 + 8";
    EXPECT_FLOAT_EQ(other[3].right - other[3].left, 440.0f) << "at most 220";
    // At scale 2 the insets double to 20 and 10, and the chip height of 30 becomes 60.
    EXPECT_FLOAT_EQ(other[4].left, 20.0f);
    EXPECT_FLOAT_EQ(other[4].top, 10.0f);
    EXPECT_FLOAT_EQ(other[4].bottom, 70.0f);
}

TEST_F(PaneBandsTest, PathChipsCountOnlyWithALabelACountAndAShownState) {
    PathChip chip;
    chip.label = L"src";
    chip.count = 2;
    // With the text 0 wide, the fixed parts alone come to 34. An icon adds 14, so the next case
    // gives (34 + 14) x 2 = 96.
    EXPECT_FLOAT_EQ(PathChipWidth(chip, 1, nullptr), 34.0f);
    chip.icon = true;
    EXPECT_FLOAT_EQ(PathChipWidth(chip, 2, nullptr), 96.0f);
    chip.state = 1;
    // State 1 still takes room while state 2 takes none, so a nonzero state does not by itself
    // hide a chip.
    EXPECT_GT(PathChipWidth(chip, 1, nullptr), 0.0f);
    chip.state = 2;
    EXPECT_FLOAT_EQ(PathChipWidth(chip, 1, nullptr), 0.0f);
    chip.state = 0;
    chip.count = 0;
    EXPECT_FLOAT_EQ(PathChipWidth(chip, 1, nullptr), 0.0f);
    chip.count = 1;
    chip.label.clear();
    EXPECT_FLOAT_EQ(PathChipWidth(chip, 1, nullptr), 0.0f);
}

// Text is 24 high, the first button starts 10 below it, and buttons are 32 high at a step of 38,
// so n buttons add 4 + 38n: 42 for one, 118 for three. The group is centred in the height. Two
// buttons under a picture make 124 + 24 + 80 = 228, so the group starts at 212 + (556 - 228) / 2 =
// 376 and the text at 500.
TEST(EmptyStateButtonsTest, TheGroupIsCentredWithAPictureWhenThereIsRoom) {
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        float scale;
        int32_t count;
        bool picture;
        ExpectedRect text;
        ExpectedRect first;
        int32_t laid_out;
    };
    const Case cases[] = {
        // Block 42, picture min(556 - 42 - 24 - 44, 120, 1016 / 1.333) = 120 and 4 below it: a group of
        // 190 whose top is 183 below the area's.
        {"one button under a picture", {228, 212, 1276, 768}, 1, 1, true, {240, 519, 1264, 543}, {642, 553, 862, 585}, 1},
        {"two buttons", {228, 212, 1276, 768}, 1, 2, true, {240, 500, 1264, 524}, {642, 534, 862, 566}, 2},
        // 200 high with three buttons: a picture would be 200 - 118 - 68 = 14 high.
        {"no room for a picture", {0, 0, 300, 200}, 1, 3, false, {12, 29, 288, 53}, {40, 63, 260, 95}, 3},
        {"more than three buttons are three", {0, 0, 300, 200}, 1, 5, false, {12, 29, 288, 53}, {40, 63, 260, 95}, 3},
        {"no buttons", {0, 0, 400, 400}, 1, 0, true, {12, 250, 388, 274}, {0, 0, 0, 0}, 0},
        {"a narrow area keeps the top 8 below its top", {0, 0, 100, 60}, 1, 1, false, {12, 8, 88, 32}, {16, 42, 84, 74}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the narrow case the group is 66 high in an area of 60. Centring would put it at -3,
        // so it starts at 8 and the button runs past the bottom edge. The button's width is the
        // area's less 32, here 68, and at most 220.
        const EmptyStateButtons layout = LayoutEmptyStateButtons(c.rect, c.scale, c.count);
        EXPECT_EQ(layout.count, c.laid_out);
        EXPECT_EQ(layout.picture_shown, c.picture);
        ExpectRect(layout.text, c.text, "text row");
        // Without buttons, the rectangle in the table is only a filler and is not compared. The
        // guard also keeps the index of the last button from going below zero.
        if (c.laid_out > 0) {
            ExpectRect(layout.buttons[0], c.first, "first button");
            const D2D1_RECT_F& last = layout.buttons[static_cast<size_t>(c.laid_out - 1)];
            EXPECT_FLOAT_EQ(last.top - layout.buttons[0].top, 38.0f * static_cast<float>(c.laid_out - 1));
        }
    }
    const EmptyStateButtons one = LayoutEmptyStateButtons({228, 212, 1276, 768}, 1, 1);
    // A height of 120 at 4 : 3 gives a width of 160, set around the area's middle at 752.
    ExpectRect(one.picture, {672, 395, 832, 515}, "picture 4 : 3, centred");
    const EmptyStateButtons scaled = LayoutEmptyStateButtons({0, 0, 2000, 1500}, 2, 1);
    EXPECT_FLOAT_EQ(scaled.buttons[0].right - scaled.buttons[0].left, 440.0f);
    EXPECT_FLOAT_EQ(scaled.picture.bottom - scaled.picture.top, 240.0f);
}

// The limits are independent and each case lies just below one: the button needs 280 of height and
// 180 of width, the subtitle 220 of height. At 279 high the subtitle therefore stays although the
// button has gone.
TEST(EmptyStatePanelTest, SubtitleAndButtonNeedTheirRoom) {
    struct Case {
        const char* name;
        D2D1_RECT_F rect;
        bool with_button;
        bool subtitle;
        bool button;
    };
    const Case cases[] = {
        {"tall and wide", {0, 0, 600, 500}, true, true, true},
        {"no button asked", {0, 0, 600, 500}, false, true, false},
        {"below 280 high", {0, 0, 600, 279}, true, true, false},
        {"below 220 high", {0, 0, 600, 219}, true, false, false},
        {"below 180 wide", {0, 0, 179, 500}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EmptyStateLayout layout = LayoutEmptyStatePanel(c.rect, 1, c.with_button, 1.4222223f);
        EXPECT_EQ(layout.subtitle_shown, c.subtitle);
        EXPECT_EQ(layout.button_shown, c.button);
        // A part that is not shown must also have no height, so its rectangle is checked together
        // with the flag.
        EXPECT_EQ(layout.subtitle.bottom - layout.subtitle.top, c.subtitle ? 20.0f : 0.0f);
        EXPECT_EQ(layout.button.bottom - layout.button.top, c.button ? 34.0f : 0.0f);
    }
    // 600 x 500 with both: the text block is 2 + 24 + 20 + 14 + 34 = 94, the picture
    // min(362 x 1.4222223, 200) = 200 wide and 140.625 high, its top (500 - 236.625) / 2 below.
    const EmptyStateLayout layout = LayoutEmptyStatePanel({0, 0, 600, 500}, 1, true, 0.0f);
    ExpectRect(layout.picture, {200, 131.6875f, 400, 272.3125f}, "picture");
    // Downwards from the picture's bottom at 272.3125: 2 of space, the title of 24, 2 more, the
    // subtitle of 20, 14 of space and the button of 34, which ends at 368.3125. The 2 above the
    // title is why the group is 140.625 + 94 + 2 = 236.625 high.
    ExpectRect(layout.title, {12, 274.3125f, 588, 298.3125f}, "title");
    ExpectRect(layout.subtitle, {12, 300.3125f, 588, 320.3125f}, "subtitle");
    ExpectRect(layout.button, {229, 334.3125f, 371, 368.3125f}, "button: at most 142 wide");
    const EmptyStateLayout scaled = LayoutEmptyStatePanel({0, 0, 1200, 1000}, 2, true, 0.0f);
    ExpectRect(scaled.button, {458, 668.625f, 742, 736.625f}, "everything doubles at unit 2");
}

TEST_F(PaneBandsTest, ColumnLeftIsTheFirstColumnOfAKind) {
    DetailsColumns columns;
    columns.left = 100;
    columns.count = 4;
    columns.kinds = {DetailsColumnKind::kName, DetailsColumnKind::kDate, DetailsColumnKind::kSize,
                     DetailsColumnKind::kSize};
    columns.widths = {300, 130, 90, 80};
    EXPECT_FLOAT_EQ(columns.ColumnLeft(DetailsColumnKind::kName), 100);
    EXPECT_FLOAT_EQ(columns.ColumnLeft(DetailsColumnKind::kDate), 400);
    // Lefts are running sums of the widths: 100 + 300 = 400 for the date, and 400 + 130 = 530 for
    // the first size column. A kind that is absent gives the left edge of the whole row, so the
    // result alone does not tell whether the column exists.
    EXPECT_FLOAT_EQ(columns.ColumnLeft(DetailsColumnKind::kSize), 530) << "the first of two";
    EXPECT_FLOAT_EQ(columns.ColumnLeft(DetailsColumnKind::kType), 100) << "none of that kind";

    const DetailsColumns laid = renderer_.LayoutDetailsColumns({228, 212, 1276, 768}, PaneView{});
    float x = laid.left;
    for (int32_t c = 0; c < laid.count; ++c) {
        // This holds only if no kind occurs twice in the real layout: a repeated kind would return
        // the left of its first column and fail here.
        EXPECT_FLOAT_EQ(laid.ColumnLeft(laid.kinds[static_cast<size_t>(c)]), x) << "column " << c;
        x += laid.widths[static_cast<size_t>(c)];
    }
}

// The bands measured with the prefix's fonts.
class MeasuredBandsTest : public PaneBandsTest {
protected:
    void SetUp() override {
        // The base call sets the language, which matters here too: the expected widths are
        // measured from English button labels.
        PaneBandsTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        // The factory has to be in place before OnDpiChanged, after which the formats are checked.
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test measures with a
        // missing format.
        compositor_.dwriteFactory = factory_;
        compositor_.OnDpiChanged(1.0f);
        ASSERT_TRUE(compositor_.bodyFormat && compositor_.smallFormat);
    }
    float Width(std::wstring_view text) { return CachedTextWidth(&compositor_, compositor_.bodyFormat.Get(), text); }

    Microsoft::WRL::ComPtr<IDWriteFactory2> factory_;
    Compositor compositor_;
};

TEST_F(MeasuredBandsTest, ANoticeTooLongForItsButtonsTakesTwoLines) {
    PaneView view;
    view.notice_title = L"Could not open";
    view.notice_text = L"This folder can't be opened. It may not exist, may have moved, or you may not have access.";
    view.notice_values = {1, 2, 0};
    // Room: W - 56, less 1.06 x each label + 20 and 6; the texts need 1.06 x text + 10 + title.
    const float labels = 1.06f * Width(L"Try again") + 20 + 1.06f * Width(L"Go up") + 20 + 6;
    const float texts = 1.06f * Width(view.notice_text) + 10 + Width(view.notice_title);
    // This guards against fonts that measure as nothing, which would make the boundary below
    // meaningless.
    ASSERT_GT(texts, 100.0f);
    // This is the narrowest whole width sure to fit, plus 1 against rounding. Two less is the
    // rounded-up sum minus 1, which is below the exact sum, so the pair of checks brackets the
    // switch to two lines tightly.
    const float fits = std::ceil(texts + labels + 56) + 1;
    EXPECT_FALSE(view.InfoBarNeedsTwoLines(fits, 1, &compositor_));
    EXPECT_FLOAT_EQ(view.InfoBarHeight(fits, 1, &compositor_), 36.0f);
    EXPECT_TRUE(view.InfoBarNeedsTwoLines(fits - 2, 1, &compositor_));
    EXPECT_FLOAT_EQ(view.InfoBarHeight(fits - 2, 1, &compositor_), 54.0f);
    view.notice_values[2] = 1;
    EXPECT_TRUE(view.InfoBarNeedsTwoLines(fits, 1, &compositor_)) << "a close button takes 28 more";
    // Adding exactly the 28 of the close button brings the texts back onto one line.
    EXPECT_FALSE(view.InfoBarNeedsTwoLines(fits + 28, 1, &compositor_));
    // A bar without a title, a compare bar and the recent-changes view never take two lines.
    view.notice_title.clear();
    // 200 is far too narrow for these texts, so one line here follows from the missing title and
    // not from enough room.
    EXPECT_FALSE(view.InfoBarNeedsTwoLines(200, 1, &compositor_));
    view.notice_title = L"Could not open";
    view.compare_active = true;
    EXPECT_FALSE(view.InfoBarNeedsTwoLines(200, 1, &compositor_));
    EXPECT_FLOAT_EQ(view.InfoBarHeight(200, 1, &compositor_), 36.0f);
}

TEST_F(MeasuredBandsTest, TheChangesNoteWrapsToThePaneWidth) {
    PaneView view;
    view.is_starred_recent_or_changes = true;
    view.changes_texts[0] = L"Cannot read the change records";
    EXPECT_FLOAT_EQ(view.ChangesNoteHeight(1000, 1, &compositor_), 36.0f) << "one short line";
    view.changes_texts[1] = L"The index service keeps no change feed for this folder yet; reload later.";
    // Line heights depend on the installed fonts, so the results are compared with each other
    // instead of with fixed numbers. Only the least height of 36 is exact.
    const float two = view.ChangesNoteHeight(1000, 1, &compositor_);
    EXPECT_GT(two, 36.0f) << "note and status on two lines";
    const float narrow = view.ChangesNoteHeight(160, 1, &compositor_);
    EXPECT_GT(narrow, two) << "wrapped at 128 pixels";
    EXPECT_FLOAT_EQ(view.InfoBarHeight(160, 1, &compositor_), narrow);
    // The wrapped note pushes the strip down: the bars are the note's height plus the strip's 36.
    // Width and scale again come in the other order here.
    EXPECT_FLOAT_EQ(view.BarsHeight(1, 160, &compositor_), narrow + 36.0f);
    view.notice_title = L"ignored";
    EXPECT_FLOAT_EQ(view.InfoBarHeight(160, 1, &compositor_), narrow);
}

}  // namespace
}  // namespace quorl::ui
