// The popup menu's panel geometry and its entries' conventions: widths from the texts, rows, gaps, hit
// tests, replacement of shown entries, access keys and the icon factor; measured with the test prefix's
// fonts, without a window.

#include "ui/popups/fluent_menu.h"
#include "ui/graphics/text_formats.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Measures menu panels built from literal entries and compares sizes, row positions, hits and keys
// with numbers worked out by hand. A layout test fills the items, lets Measure derive the width,
// height and row height from a scale and a minimum width, and then queries that same layout,
// because rows and hits rest on the stored measurements. Tests that depend on label widths pass
// the DirectWrite factory made in SetUp; those about rows and hits pass null. The text scale is
// shared state: SetUp pins it to 100 percent, which the expected DIP values assume, and TearDown
// puts the former value back.
class MenuLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        previousScale_ = SetTextScalePercent(100);
        // The scale was changed before this check, so TearDown has a real value to restore even
        // when the factory cannot be made; a fatal failure here skips the test body but not
        // TearDown.
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
    }
    void TearDown() override { SetTextScalePercent(previousScale_); }

    static FluentMenuItem Entry(uint32_t id, std::wstring label, bool separator = false) {
        FluentMenuItem item;
        item.id = id;
        item.label = std::move(label);
        item.separatorAfter = separator;
        return item;
    }

    ComPtr<IDWriteFactory> factory_;
    int32_t previousScale_ = 100;
};

// With no rows only the least width of 160 DIP and the 8 DIP above and below the rows remain:
// scale 1.5 gives 240 by 12 pixels, scale 2.25 gives 360 by 18.
TEST_F(MenuLayoutTest, EmptyListMeasuresToTheSmallestPanel) {
    for (const float scale : {1.0f, 1.5f, 2.25f}) {
        FluentMenuLayout layout;
        layout.Measure(factory_.Get(), scale, 0);
        EXPECT_EQ(layout.width, static_cast<int32_t>(std::ceil(160 * scale))) << scale;
        EXPECT_EQ(layout.height, static_cast<int32_t>(std::ceil(8 * scale))) << scale;
        EXPECT_TRUE(layout.truncated.empty());
    }
    // A scale of 0.1 is raised to 0.25, and all sizes follow the raised value: 160 × 0.25 = 40, 8
    // × 0.25 = 2 and a 36 DIP row becomes 9.
    FluentMenuLayout tiny;
    tiny.Measure(factory_.Get(), 0.1f, 0);
    EXPECT_FLOAT_EQ(tiny.scale, 0.25f);
    EXPECT_EQ(tiny.width, 40);
    EXPECT_EQ(tiny.height, 2);
    EXPECT_FLOAT_EQ(tiny.rowHeight, 9.0f);
}

TEST_F(MenuLayoutTest, WideLabelIsCappedAndTruncatedUnlessTheMinimumWidthHoldsIt) {
    // A label that needs more than 500 DIP by itself in the label format.
    std::wstring label;
    FluentMenuLayout probe;
    // Measuring the empty list is enough to give the probe its label format, which the loop below
    // needs for TextWidth.
    probe.Measure(factory_.Get(), 1.0f, 0);
    while (FluentMenuLayout::TextWidth(factory_.Get(), probe.labelFormat.Get(), label) < 500) label += L"Wide label ";
    ASSERT_LT(label.size(), 400u);

    FluentMenuLayout capped;
    // The first label alone exceeds the 320 DIP cap, so the panel stops there. The truncated list
    // runs parallel to the items: 1 for the cut label, 0 for the short one.
    capped.items.push_back(Entry(1, label));
    capped.items.push_back(Entry(2, L"Short"));
    capped.Measure(factory_.Get(), 1.0f, 0);
    EXPECT_EQ(capped.width, 320);
    EXPECT_EQ(capped.truncated, (std::vector<uint8_t>{1, 0}));

    FluentMenuLayout wide;
    // A minimum width of 600 wins over the cap of 320, and the same label then fits, so its flag
    // is 0.
    wide.items = capped.items;
    wide.Measure(factory_.Get(), 1.0f, 600);
    EXPECT_EQ(wide.width, 600);
    EXPECT_EQ(wide.truncated, (std::vector<uint8_t>{0, 0}));

    FluentMenuLayout fixed;
    fixed.items = capped.items;
    // A fixed width beats the minimum and the texts alike: 250 stays 250 although 600 is asked
    // for.
    fixed.fixedWidth = 250;
    fixed.Measure(factory_.Get(), 1.0f, 600);
    EXPECT_EQ(fixed.width, 250);
}

TEST_F(MenuLayoutTest, WidthGrowsWithEachPartOfTheRow) {
    FluentMenuLayout plain;
    plain.items.push_back(Entry(1, L"Open this entry label"));
    plain.Measure(factory_.Get(), 1.0f, 0);
    const int32_t base = plain.width;
    // Wider than the least panel and narrow enough that no addition reaches the cap.
    ASSERT_GT(base, 165);
    ASSERT_LT(base + 52, 320);
    struct Case {
        const char* name;
        void (*change)(FluentMenuItem&);
        int32_t extra;  // DIP added on top of the plain row
    } cases[] = {
        {"remove button", [](FluentMenuItem& m) { m.trailingId = 9; }, 32},
        {"toggle", [](FluentMenuItem& m) { m.toggle = true; }, 52},
        {"submenu", [](FluentMenuItem& m) { m.submenu.push_back(FluentMenuItem{}); }, 26},
        {"marker column", [](FluentMenuItem& m) { m.markerColumn = true; }, 12},
    };
    // Every case changes a fresh copy of the plain row, so the extras do not add up. The tolerance
    // of one pixel allows for the rounding of fractional text widths.
    for (const Case& c : cases) {
        FluentMenuLayout layout;
        layout.items = plain.items;
        c.change(layout.items[0]);
        layout.Measure(factory_.Get(), 1.0f, 0);
        EXPECT_NEAR(layout.width, base + c.extra, 1) << c.name;
    }
}

TEST_F(MenuLayoutTest, RowsAndGapsAreHitByTheirTopEdges) {
    FluentMenuLayout layout;
    layout.items = {Entry(1, L"A"), Entry(2, L"B", true), Entry(3, L"C")};
    // Rows need no text measuring, so the factory may be null. The first row starts at 4 and a row
    // is 36 high; the separator after row 1 adds 5, so row 2 starts at 40 + 36 + 5 = 81.
    layout.Measure(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(layout.rowHeight, 36);
    EXPECT_FLOAT_EQ(layout.RowTop(0), 4);
    EXPECT_FLOAT_EQ(layout.RowTop(1), 40);
    EXPECT_FLOAT_EQ(layout.RowTop(2), 81);
    // The index one past the last row gives the end of the list, 81 + 36, and a negative index is
    // treated as row 0.
    EXPECT_FLOAT_EQ(layout.RowTop(3), 117);
    EXPECT_FLOAT_EQ(layout.RowTop(-3), 4);
    EXPECT_EQ(layout.height, 121);  // 8 + 3 × 36 + 5
    EXPECT_EQ(layout.RowAt(3.9f), -1);
    EXPECT_EQ(layout.RowAt(4), 0);
    EXPECT_EQ(layout.RowAt(40), 1);   // the bottom edge of row 0 is row 1
    EXPECT_EQ(layout.RowAt(76), -1);  // the bottom edge of row 1 is its separator gap
    EXPECT_EQ(layout.RowAt(80.9f), -1);
    EXPECT_EQ(layout.RowAt(81), 2);
    EXPECT_EQ(layout.RowAt(117), -1);
    EXPECT_EQ(layout.ItemAt(3), nullptr);
    EXPECT_EQ(layout.ItemAt(-1), nullptr);
    ASSERT_NE(layout.ItemAt(2), nullptr);
    EXPECT_EQ(layout.ItemAt(2)->id, 3u);
}

TEST_F(MenuLayoutTest, EnabledStepsWrapAndReturnTheStartWhenItIsTheOnlyOne) {
    FluentMenuLayout layout;
    layout.items = {Entry(1, L"A"), Entry(2, L"B"), Entry(3, L"C"), Entry(4, L"D")};
    layout.items[1].enabled = false;
    struct Case {
        int32_t from;
        int32_t direction;
        int32_t expected;
    } cases[] = {{-1, 1, 0}, {0, -1, 3}, {0, 1, 2}, {3, 1, 0}, {2, -1, 0}, {-1, -1, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(layout.NextEnabled(c.from, c.direction), c.expected) << c.from << " " << c.direction;
    }
    EXPECT_EQ(layout.FirstEnabled(), 0);
    for (FluentMenuItem& item : layout.items) item.enabled = false;
    layout.items[2].enabled = true;
    // The walk goes full circle and may end where it began; −1 is left for a list without any
    // enabled entry.
    EXPECT_EQ(layout.NextEnabled(2, 1), 2);
    EXPECT_EQ(layout.FirstEnabled(), 2);
    layout.items[2].enabled = false;
    EXPECT_EQ(layout.NextEnabled(0, 1), -1);
    EXPECT_EQ(layout.FirstEnabled(), -1);
}

TEST_F(MenuLayoutTest, ClicksChooseTheRemoveButtonTheInlineButtonOrTheEntry) {
    FluentMenuLayout layout;
    FluentMenuItem removable = Entry(10, L"Recent place");
    removable.trailingId = 11;
    FluentMenuItem dots = Entry(20, L"");
    for (int32_t i = 0; i < 3; ++i) {
        FluentMenuButton button;
        button.id = 21 + i;
        dots.buttons.push_back(button);
    }
    FluentMenuItem disabled = Entry(30, L"Off");
    disabled.enabled = false;
    disabled.trailingId = 31;
    layout.items = {removable, dots, disabled};
    layout.Measure(nullptr, 2.0f, 0);
    // The x passed to CommandAt and ButtonAt counts from 20 px left of the panel. That margin
    // stays 20 at scale 2, while the distances inside the panel double.
    const auto right = static_cast<float>(layout.width + 20);
    // The remove button reaches from 36 to 6 DIP before the right edge, here 72 to 12 px, with the
    // start included. Left or right of it the entry's own id is returned.
    EXPECT_EQ(layout.CommandAt(0, right - 36 * 2, 2.0f), 11u);
    EXPECT_EQ(layout.CommandAt(0, right - 6 * 2 - 0.01f, 2.0f), 11u);
    EXPECT_EQ(layout.CommandAt(0, right - 6 * 2, 2.0f), 10u);  // the end is exclusive
    EXPECT_EQ(layout.CommandAt(0, right - 37 * 2, 2.0f), 10u);
    // Three dot buttons 28 DIP apart about the panel's middle, hit within 13 DIP.
    const float middle = static_cast<float>(layout.width) / 2 + 20;
    // At scale 2 the centres lie 56 px apart and the reach is 26 px, edge included: 26 px past the
    // last centre still hits, 27 px misses. The point 28 px right of the middle is out of reach of
    // both neighbours.
    EXPECT_EQ(layout.ButtonAt(1, middle, 2.0f), 1);
    EXPECT_EQ(layout.CommandAt(1, middle - 56, 2.0f), 21u);
    EXPECT_EQ(layout.CommandAt(1, middle + 56 + 26, 2.0f), 23u);
    EXPECT_EQ(layout.ButtonAt(1, middle + 56 + 27, 2.0f), -1);
    EXPECT_EQ(layout.CommandAt(1, middle + 28, 2.0f), 20u);  // between buttons: the entry itself
    // This point lies within the remove button's span, but a disabled entry gives 0 for its button
    // as well as for itself. An index past the list gives 0 too.
    EXPECT_EQ(layout.CommandAt(2, right - 20, 2.0f), 0u);
    EXPECT_EQ(layout.CommandAt(5, middle, 2.0f), 0u);
    EXPECT_EQ(layout.ButtonAt(0, middle, 2.0f), -1);
}

TEST_F(MenuLayoutTest, ReplacementKeepsTheShapeOrGrowsWithoutNarrowing) {
    FluentMenuLayout layout;
    layout.items = {Entry(1, L"A much longer first label here", true), Entry(2, L"B")};
    layout.Measure(factory_.Get(), 1.0f, 0);
    const int32_t width = layout.width;

    // Growing needs more entries than are shown, so an equal count is refused even though the
    // separators match. The list handed over is emptied all the same; a caller who needs it after
    // a refusal must keep a copy.
    std::vector<FluentMenuItem> same = {Entry(5, L"A", true), Entry(6, L"B")};
    EXPECT_FALSE(layout.ReplaceGrowing(std::move(same), factory_.Get()));
    EXPECT_TRUE(same.empty());
    EXPECT_EQ(layout.items[0].id, 1u);
    EXPECT_EQ(layout.width, width);

    // More entries are not enough: the separator after the first shown entry would vanish and move
    // the rows below it, so the shown list stays.
    std::vector<FluentMenuItem> dropsSeparator = {Entry(5, L"A"), Entry(6, L"B"), Entry(7, L"C")};
    EXPECT_FALSE(layout.ReplaceGrowing(std::move(dropsSeparator), factory_.Get()));
    EXPECT_EQ(layout.items.size(), 2u);

    // The shown separator after entry 0 is kept. Entry 1 was the last one, so it may gain a
    // separator when more rows follow.
    std::vector<FluentMenuItem> longer = {Entry(5, L"A", true), Entry(6, L"B", true), Entry(7, L"C")};
    EXPECT_TRUE(layout.ReplaceGrowing(std::move(longer), factory_.Get()));
    EXPECT_EQ(layout.items.size(), 3u);
    EXPECT_EQ(layout.width, width);  // shorter labels, the panel keeps its width

    std::vector<FluentMenuItem> reshaped = {Entry(8, L"X"), Entry(9, L"Y"), Entry(10, L"Z")};
    // Equal counts do not make an equal shape: the separators after entries 0 and 1 are missing
    // here, so the ids of the earlier list remain.
    EXPECT_FALSE(layout.ReplaceSameShape(std::move(reshaped), factory_.Get()));
    EXPECT_EQ(layout.items[0].id, 5u);
    std::vector<FluentMenuItem> sameShape = {Entry(8, L"X", true), Entry(9, L"Y", true), Entry(10, L"Z")};
    EXPECT_TRUE(layout.ReplaceSameShape(std::move(sameShape), factory_.Get()));
    EXPECT_EQ(layout.items[0].id, 8u);
    EXPECT_EQ(layout.width, width);
    EXPECT_EQ(layout.fixedWidth, 0);
}

// The key is one ASCII letter or digit in brackets at the label's end, where dots, an ellipsis and
// spaces may follow. Both brackets must be of the same kind, plain or full-width, and the letter
// keeps its case.
TEST(MenuAccessKeys, LabelEndingsGiveTheKey) {
    struct Case {
        const wchar_t* label;
        wchar_t key;
    } cases[] = {
        {L"Open (O)\u2026", L'O'},
        {L"Open (o). ", L'o'},
        {L"\u6253\u5F00\uFF08O\uFF09", L'O'},
        {L"Save (3)", L'3'},
        {L"Open (O\uFF09", 0},
        {L"Open \uFF08O)", 0},
        {L"Open (\u00C9)", 0},
        {L"Open (OK)", 0},
        {L"Open", 0},
        {L"(O", 0},
    };
    for (const Case& c : cases) {
        FluentMenuItem item;
        item.label = c.label;
        EXPECT_EQ(AccessKeyOf(item), c.key) << static_cast<int>(c.key);
    }
    // A key set on the entry itself goes before the one in its label.
    FluentMenuItem chosen;
    chosen.label = L"Open (O)";
    chosen.mnemonic = L'P';
    EXPECT_EQ(AccessKeyOf(chosen), L'P');
}

TEST(MenuAccessKeys, MatchesAreEnabledChoosableAndInListOrder) {
    std::vector<FluentMenuItem> items(5);
    items[0].id = 1;
    items[0].label = L"Copy (C)";
    items[1].id = 2;
    items[1].label = L"Cut (C)";
    items[1].enabled = false;
    items[2].label = L"Caption (C)";  // id 0, no submenu: chooses nothing
    items[3].label = L"Colour (c)";
    items[3].submenu.resize(1);
    items[4].id = 5;
    items[4].label = L"Tags";
    FluentMenuButton withKey;
    withKey.id = 7;
    withKey.mnemonic = L'c';
    FluentMenuButton withoutKey;
    withoutKey.id = 8;
    items[4].buttons = {withoutKey, withKey};
    // A match is an entry index and a button index, −1 for the entry itself. Case is ignored.
    // Entry 1 is disabled and drops out; entry 3 has no id but opens a submenu, so it counts;
    // entry 4 matches only through its second button.
    const std::vector<FluentMenuKeyMatch> matches = FindAccessKeys(items, L'C', 0);
    EXPECT_EQ(matches, (std::vector<FluentMenuKeyMatch>{{0, -1}, {3, -1}, {4, 1}}));
    // The two characters are alternatives, and 0 stands for none. Passing 0 twice must not match
    // entries or buttons that have no key.
    EXPECT_EQ(FindAccessKeys(items, 0, L'c'), matches);
    EXPECT_TRUE(FindAccessKeys(items, 0, 0).empty());
    EXPECT_TRUE(FindAccessKeys(items, L'X', L'Y').empty());
}

// Factors are held between 0.6 and 1.2. A deviation of 0.0005 from 1 snaps to 1, while one of
// 0.0015 is kept as it is.
TEST(MenuIconScale, ClampedAndSnappedToOne) {
    EXPECT_FLOAT_EQ(EffectiveIconScale(2.0f), 1.2f);
    EXPECT_FLOAT_EQ(EffectiveIconScale(0.3f), 0.6f);
    EXPECT_FLOAT_EQ(EffectiveIconScale(1.0005f), 1.0f);
    EXPECT_FLOAT_EQ(EffectiveIconScale(0.9985f), 0.9985f);
    EXPECT_FLOAT_EQ(EffectiveIconScale(0.8f), 0.8f);
}

}  // namespace
}  // namespace quorl::ui
