// The name line of a row: where its buttons, chip and dots go, and how a name is shortened to fit.
// The geometry tables run without a compositor (every text 0 wide); the name fitting measures
// with the test prefix's fonts.

#include "ui/view_model/row_name_line.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/rect_checks.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Lays out single rows with LayoutRowNameLine and compares rectangles, flags and widths with fixed
// numbers, then checks the functions that shorten a name. The first tests take their input from
// DetailsRow and change a few fields; with no compositor set the name is 0 wide, so the expected
// edges are plain sums. The NameFittingTest cases first set up a DirectWrite factory and a text
// format, because their expectations are built from measured widths.
constexpr uint32_t kAllButtons = kRowButtonStar | kRowButtonOpenInNewTab | kRowButtonMore;

// The configuration word with every button enabled and the slots 0, 1 and 2 naming these buttons.
uint32_t Order(uint32_t slot0, uint32_t slot1, uint32_t slot2, uint32_t enabled = kAllButtons) {
    // Each slot takes two bits above the three enable bits, so a slot value must stay within 0 to
    // 3. Slots 2, 0, 1 with all buttons enabled give 7 + (2 << 3) + (0 << 5) + (1 << 7) = 151, the
    // word used as a bare number below.
    return enabled | (slot0 << 3) | (slot1 << 5) | (slot2 << 7);
}

void ExpectRect(const D2D1_RECT_F& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.left, left);
    EXPECT_FLOAT_EQ(r.top, top);
    EXPECT_FLOAT_EQ(r.right, right);
    EXPECT_FLOAT_EQ(r.bottom, bottom);
}

// A details folder row from x 100 to the right limit, item 0..34, the name box 5..29.
RowNameLineInput DetailsRow(float right_limit, int32_t kind = kNameLineDetailsFolder) {
    // Fields not set here keep their defaults; the numbers below rely on those meaning scale 1 and
    // all three buttons enabled.
    RowNameLineInput in;
    in.name_left = 100;
    in.name_top = 5;
    in.name_height = 24;
    in.right_limit = right_limit;
    in.item_top = 0;
    in.item_bottom = 34;
    in.name = L"Projects";
    in.row_kind = kind;
    in.star_shown = in.open_shown = in.more_shown = true;
    return in;
}

TEST(RowNameLineTest, TheConfigurationOrdersTheButtonsFromTheRight) {
    struct Case {
        const char* name;
        uint32_t word;
        // The right edges expected of star, open in new tab and more; 0 for a button not shown.
        float star;
        float open;
        float more;
        float room;
    };
    // With no button the room is 1000 - 100 - 4 = 896, and a button takes 20 + 4 = 24 of it, so
    // three leave 824. The right edges step down by the same 24: 996, 972, 948. Slot 2 is the
    // rightmost, so in the doubled case its star gets 996 and the star in slot 0 adds nothing.
    // Zero in all the slots gives the default order, not three stars.
    const Case cases[] = {
        {"default order: more, star, open from the right", kAllButtons, 972, 948, 996, 824},
        {"word 151: open in new tab, star, more from the right", 151, 972, 996, 948, 824},
        {"slot values 2, 0, 1", Order(kRowButtonMoreSlot, kRowButtonStarSlot, kRowButtonOpenSlot), 972, 996, 948, 824},
        {"a button named twice stands once, in its rightmost slot",
         Order(kRowButtonStarSlot, kRowButtonMoreSlot, kRowButtonStarSlot), 996, 0, 972, 848},
        {"slot value 3 holds nothing", Order(kRowButtonNoSlot, kRowButtonNoSlot, kRowButtonMoreSlot), 0, 0, 996, 872},
        {"a disabled button takes no room", kRowButtonStar | kRowButtonMore, 972, 0, 996, 848},
        {"nothing enabled", 0, 0, 0, 0, 896},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowNameLineInput in = DetailsRow(1000);
        in.row_buttons = c.word;
        const RowNameLine line = LayoutRowNameLine(in);
        // Zero can mark a hidden button because no shown one here ends at x 0. The vertical 7 to
        // 27 is a 20 px square centred on 17, the middle of item 0..34.
        const auto check = [](const D2D1_RECT_F& rect, uint8_t shown, float right) {
            if (right == 0) {
                EXPECT_TRUE(IsZero(rect));
                EXPECT_EQ(shown, 0);
            } else {
                ExpectRect(rect, right - 20, 7, right, 27);
                EXPECT_EQ(shown, 1);
            }
        };
        check(line.star_rect, line.star_shown, c.star);
        check(line.open_rect, line.open_shown, c.open);
        check(line.more_rect, line.more_shown, c.more);
        EXPECT_FLOAT_EQ(line.room, c.room);
        EXPECT_FLOAT_EQ(line.gap, 4);
        EXPECT_FLOAT_EQ(line.centre_y, 17);
    }
}

TEST(RowNameLineTest, ADetailsFileRowNeverOffersOpenInNewTabNorKeepsItsRoom) {
    // The two words put open in new tab at opposite ends: leftmost by default, rightmost in 151.
    // With 151 the other two must move right to close the hole.
    for (const uint32_t word : {kAllButtons, 151u}) {
        SCOPED_TRACE(word);
        RowNameLineInput in = DetailsRow(1000, kNameLineDetailsFile);
        in.row_buttons = word;
        const RowNameLine line = LayoutRowNameLine(in);
        EXPECT_TRUE(IsZero(line.open_rect));
        EXPECT_EQ(line.open_shown, 0);
        EXPECT_EQ(line.star_shown, 1);
        EXPECT_EQ(line.more_shown, 1);
        EXPECT_FLOAT_EQ(std::max(line.star_rect.right, line.more_rect.right), 996) << "the right end is not kept empty";
        EXPECT_FLOAT_EQ(line.room, 848);
    }
}

TEST(RowNameLineTest, ButtonsOnlyReservedKeepTheirPlaceEmpty) {
    struct Case {
        const char* name;
        int32_t kind;
        bool star;
        bool more;
        float room;
    };
    // The details kinds give up room for buttons that are not shown: 896 - 3 x 24 = 824 for a
    // folder and 896 - 2 x 24 = 848 for a file. Without that, a name's room would change whenever
    // its buttons appear.
    const Case cases[] = {
        {"a details folder row keeps room for all three", kNameLineDetailsFolder, false, false, 824},
        {"a details file row for star and more", kNameLineDetailsFile, false, false, 848},
        {"outside details only the shown ones count", kNameLineOutsideDetails, false, true, 872},
        {"outside details nothing shown takes nothing", kNameLineOutsideDetails, false, false, 896},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowNameLineInput in = DetailsRow(1000, c.kind);
        in.star_shown = c.star;
        in.open_shown = false;
        in.more_shown = c.more;
        const RowNameLine line = LayoutRowNameLine(in);
        EXPECT_FLOAT_EQ(line.room, c.room);
        EXPECT_TRUE(IsZero(line.star_rect));
        EXPECT_TRUE(IsZero(line.open_rect));
        EXPECT_EQ(line.more_shown, c.more ? 1 : 0);
    }
}

TEST(RowNameLineTest, NarrowRowsGoCompactAndThenLoseTheirButtons) {
    struct Case {
        const char* name;
        float right_limit;
        bool open;
        int32_t buttons;
    };
    // 100 + 4 + 76: three buttons with their gaps fill the row exactly.
    const Case cases[] = {
        {"room for three", 180, true, 3},
        {"one pixel less is compact", 179, false, 2},
        {"below two buttons' room nothing is shown", 151, false, 0},
        {"just two buttons' room", 152, false, 2},
    };
    // Counted from 104, a limit of 179 leaves 75, one short of three buttons, and open in new tab
    // is the one dropped. A limit of 152 leaves 48 = 2 x 24; 151 leaves 47, and then both
    // remaining buttons go together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowNameLine line = LayoutRowNameLine(DetailsRow(c.right_limit));
        EXPECT_EQ(line.open_shown, c.open ? 1 : 0);
        EXPECT_EQ(line.star_shown + line.open_shown + line.more_shown, c.buttons);
    }
}

TEST(RowNameLineTest, ButtonsFollowTheScaleAndTheItemsMiddle) {
    RowNameLineInput in = DetailsRow(1000);
    in.scale = 1.5f;
    // The name box stays at 5..29 while the item moves to 100..151, so the buttons' middle of
    // 125.5 can come only from the item.
    in.item_top = 100;
    in.item_bottom = 151;
    const RowNameLine line = LayoutRowNameLine(in);
    // 30 px squares centred in 51 px, from 1000 - 6 leftwards with 6 px between them.
    ExpectRect(line.more_rect, 964, 110.5f, 994, 140.5f);
    ExpectRect(line.star_rect, 928, 110.5f, 958, 140.5f);
    ExpectRect(line.open_rect, 892, 110.5f, 922, 140.5f);
    EXPECT_FLOAT_EQ(line.gap, 6);
}

TEST(RowNameLineTest, AStarLabelFollowsTheNameAndTheDotsFollowIt) {
    RowNameLineInput in = DetailsRow(1000, kNameLineOutsideDetails);
    in.star_shown = in.open_shown = in.more_shown = false;
    // After a name of width 0 the chip runs from 100 + 4 = 104 to 134, and the first dot stands 4
    // later at 138. Five tags are capped at three dots.
    in.chip_width = 30;
    in.tag_count = 5;
    const RowNameLine line = LayoutRowNameLine(in);
    ExpectRect(line.chip_rect, 104, 7, 134, 27);
    EXPECT_EQ(line.tag_dots, 3);
    EXPECT_FLOAT_EQ(line.first_dot_x, 138);
    EXPECT_FLOAT_EQ(line.dot_step, 12) << "room enough to set them apart";
}

TEST(RowNameLineTest, AChangesChipFollowsTheDotsOrIsDroppedWithoutRoom) {
    RowNameLineInput in = DetailsRow(1000, kNameLineOutsideDetails);
    in.star_shown = in.open_shown = in.more_shown = false;
    in.row_buttons = 0;
    // With this flag the dots come first and the chip follows them. Two 8 px dots 12 apart end at
    // 104 + 12 + 8 = 124, and a gap of 4 puts the chip at 128. It is 24 high, against 20 for a
    // star label.
    in.changes_chip = true;
    in.chip_width = 60;
    in.tag_count = 2;
    RowNameLine line = LayoutRowNameLine(in);
    EXPECT_FLOAT_EQ(line.first_dot_x, 104);
    EXPECT_FLOAT_EQ(line.dot_step, 12);
    ExpectRect(line.chip_rect, 128, 5, 188, 29);

    in.tag_count = 0;
    in.right_limit = 212;  // room 108 = 48 + 60
    line = LayoutRowNameLine(in);
    ExpectRect(line.chip_rect, 104, 5, 164, 29);
    // This leaves a room of 107, under the 108 needed, so the chip is dropped whole instead of
    // being squeezed.
    in.right_limit = 211;
    EXPECT_TRUE(IsZero(LayoutRowNameLine(in).chip_rect));

    in.changes_chip = false;
    EXPECT_FALSE(IsZero(LayoutRowNameLine(in).chip_rect)) << "a star label stays";
}

TEST(RowNameLineTest, FewerDotsWhenTheyDoNotFitAndCloserWhenCrowded) {
    struct Case {
        float room;
        int32_t dots;
        // 0 when a single dot or none has no step.
        float step;
    };
    // Without a compositor the name counts 0 wide: three dots need 4 + 8.32 + 8, and stand apart
    // when 2 x 4 + 3 x 8 fits after the first one's left edge at 104 (with half a pixel to spare).
    const Case cases[] = {{40, 3, 12}, {35.5f, 3, 12}, {35.4f, 3, 4.16f}, {21, 3, 4.16f},
                          {20, 2, 4.16f}, {16.1f, 1, 0}, {11.9f, 0, 0}};
    // Close together, each further dot costs 4.16: one needs 12, two 16.16 and three 20.32. So a
    // room of 20 shows two, 16.1 one and 11.9 none. The wide step needs 4 + 32 - 0.5 = 35.5, which
    // is why 35.5 and 35.4 differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        RowNameLineInput in = DetailsRow(100 + 4 + c.room, kNameLineOutsideDetails);
        in.star_shown = in.open_shown = in.more_shown = false;
        in.tag_count = 3;
        const RowNameLine line = LayoutRowNameLine(in);
        EXPECT_NEAR(line.room, c.room, 1e-3);
        EXPECT_EQ(line.tag_dots, c.dots);
        EXPECT_FLOAT_EQ(line.first_dot_x, 104);
        if (c.step != 0) {
            EXPECT_NEAR(line.dot_step, c.step, 1e-4);
        }
    }
}

// Name fitting with the fonts of the test prefix, measured through a compositor that has only a
// DirectWrite factory.
class NameFittingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        compositor_.dwriteFactory = factory_;
        FontSpec spec;
        spec.size = 13;
        ASSERT_TRUE(SUCCEEDED(CreateTextFormat(factory_.Get(), spec, &format_)));
        // Stops a test at setup if the fonts measure next to nothing, since a name would then fit
        // almost anywhere and the shortening checks would prove little.
        ASSERT_GT(Width(L"report.final.docx"), 60.0f) << "the prefix's fonts measure texts";
    }

    float Width(std::wstring_view text) { return CachedTextWidth(&compositor_, format_.Get(), text); }
    std::wstring Fit(std::wstring_view name, float width) {
        return EllipsizeName(&compositor_, format_.Get(), name, width);
    }

    ComPtr<IDWriteFactory2> factory_;
    Compositor compositor_;
    ComPtr<IDWriteTextFormat> format_;
};

TEST_F(NameFittingTest, ALongNameKeepsItsExtension) {
    const std::wstring name = L"report.final.docx";
    EXPECT_EQ(Fit(name, Width(name)), name) << "a name that fits exactly stays";
    const float width = Width(name) - 1;
    const std::wstring shown = Fit(name, width);
    ASSERT_GE(shown.size(), 6u);
    EXPECT_TRUE(shown.ends_with(L"\u2026.docx")) << "the last dot's part is kept";
    // The tail, an ellipsis and .docx, is 6 characters long; what stands before it must be an
    // unbroken start of the name. If 14 characters are shown, that is the first 8, and the longer
    // text below takes 14 - 5 = 9.
    EXPECT_TRUE(name.starts_with(shown.substr(0, shown.size() - 6)));
    EXPECT_LE(Width(shown), width);
    // The longest prefix that fits: one more character would not.
    const std::wstring longer = name.substr(0, shown.size() - 5) + L"\u2026.docx";
    EXPECT_GT(Width(longer), width);
}

TEST_F(NameFittingTest, NamesWithoutAKeptExtensionAreCutPlainly) {
    // The names differ in their endings: eleven letters after the dot, a dot that opens the name,
    // a hyphen after the dot, and no dot at all. In all four the ellipsis comes last and no ending
    // is kept.
    for (const std::wstring name : {L"backup.verylongext", L".gitignore-settings", L"notes.tx-t", L"plain name of a file"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const float width = Width(name) * 0.6f;
        const std::wstring shown = Fit(name, width);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.back(), L'\u2026');
        EXPECT_EQ(name.substr(0, shown.size() - 1), shown.substr(0, shown.size() - 1));
        EXPECT_LE(Width(shown), width);
        // The shown size is the kept prefix plus one ellipsis, so taking that many characters of
        // the name tests a prefix longer by one.
        EXPECT_GT(Width(name.substr(0, shown.size()) + L"\u2026"), width);
    }
    const std::wstring dotfile = Fit(L".gitignore", Width(L".gitignore") - 1);
    EXPECT_EQ(dotfile.back(), L'\u2026');
    EXPECT_TRUE(dotfile.starts_with(L".git"));
}

TEST_F(NameFittingTest, BelowTheTailsWidthAPrefixOfTheWholeName) {
    const std::wstring name = L"report.final.docx";
    const float tail = Width(L"\u2026.docx");
    // A width equal to the tail leaves nothing for a first letter, so the extension is given up
    // and the name is cut from its end.
    const std::wstring shown = Fit(name, tail);
    EXPECT_EQ(shown.back(), L'\u2026');
    EXPECT_EQ(shown.find(L".docx"), std::wstring::npos);
    EXPECT_TRUE(name.starts_with(shown.substr(0, shown.size() - 1)));
    EXPECT_LE(Width(shown), tail);
    EXPECT_EQ(Fit(name, Width(L"\u2026")), L"\u2026") << "no prefix fits";
    // At very small widths the result may be wider than the room: 2 px still gives the ellipsis,
    // and only 1 px gives an empty text.
    EXPECT_EQ(Fit(name, 2), L"\u2026") << "nothing fits at all";
    EXPECT_EQ(Fit(name, 1), L"");
    EXPECT_EQ(Fit(L"", 100), L"");
    EXPECT_EQ(EllipsizeName(nullptr, nullptr, name, 10), name) << "without a compositor every text fits";
}

TEST_F(NameFittingTest, APrefixNeverSplitsASurrogatePair) {
    std::wstring name;
    // This character takes two wchar_t units on Windows, so the name has 24 units before .txt, and
    // a cut that counts units could land inside a pair.
    for (int i = 0; i < 12; ++i) name += L"\U0001F600";
    name += L".txt";
    for (float width = 20; width < Width(name); width += 3) {
        const std::wstring shown = Fit(name, width);
        for (size_t i = 0; i < shown.size(); ++i) {
            if (IS_HIGH_SURROGATE(shown[i])) {
                ASSERT_LT(i + 1, shown.size()) << width;
                EXPECT_TRUE(IS_LOW_SURROGATE(shown[i + 1])) << width;
            } else if (IS_LOW_SURROGATE(shown[i])) {
                EXPECT_TRUE(i > 0 && IS_HIGH_SURROGATE(shown[i - 1])) << width;
            }
        }
    }
}

TEST_F(NameFittingTest, HighlightsWidenTheNameAndItIsShortenedForThem) {
    const std::wstring name = L"quarterly-report-final.docx";
    const std::vector<HighlightRange> report = {{10, 6}};
    // The range covers the word report, which starts after the 10 characters of quarterly- in the
    // name. A visible match adds 4 px times the scale, so 4 x 1.5 = 6 here and 2 x 4 = 8 for the
    // two matches below.
    EXPECT_FLOAT_EQ(MatchHighlightExtraWidth(name, name, report, 1.5f), 6);
    EXPECT_FLOAT_EQ(MatchHighlightExtraWidth(name, name, {{0, 3}, {10, 6}}, 1), 8);
    EXPECT_FLOAT_EQ(MatchHighlightExtraWidth(name, L"quar\u2026.docx", report, 1), 0) << "the match was cut away";
    // Ranges use positions in the full name. There .docx starts at 22, but in the shortened text
    // it starts at 14, so the match has to be carried over to the kept tail.
    EXPECT_FLOAT_EQ(MatchHighlightExtraWidth(name, L"quarterly-rep\u2026.docx", {{22, 5}}, 1), 4)
        << "the kept extension carries its match";
    EXPECT_FLOAT_EQ(MatchHighlightExtraWidth(name, name, {}, 1), 0);

    RowNameLineInput in;
    in.name = name;
    in.compositor = &compositor_;
    in.format = format_.Get();
    in.match_ranges = report;
    in.name_height = 20;
    in.item_bottom = 34;
    // The name starts at 0 by default, so the room is this limit less the gap of 4, which is 10 px
    // short of the whole name.
    in.right_limit = 4 + Width(name) - 10;
    const RowNameLine line = LayoutRowNameLine(in);
    const float room = in.right_limit - 4;
    EXPECT_FLOAT_EQ(line.room, room);
    // The name shortened for the width less the highlight's 4 px still shows the match.
    const std::wstring shown = Fit(name, room - 4);
    // The width expected below includes the highlight's 4 px, which holds only if the match
    // survives the cut.
    ASSERT_NE(shown.find(L"report"), std::wstring::npos);
    EXPECT_FLOAT_EQ(line.name_width, std::min(Width(shown) + 4, room));
    EXPECT_LE(line.name_width, room);

    in.match_ranges.clear();
    EXPECT_FLOAT_EQ(LayoutRowNameLine(in).name_width, Width(Fit(name, room)));
    in.right_limit = 1000;
    EXPECT_FLOAT_EQ(LayoutRowNameLine(in).name_width, Width(name)) << "a name that fits is drawn whole";
}

TEST_F(NameFittingTest, FittingWithHighlightsLeavesRoomForTheMarksThatStay) {
    const std::wstring name = L"alpha-beta-gamma-delta.txt";
    const std::vector<HighlightRange> ranges = {{0, 5}, {11, 5}};
    const auto fit = [&](float width) {
        return FitNameWithHighlights(&compositor_, format_.Get(), name, width, ranges, 1.0f);
    };
    EXPECT_EQ(fit(Width(name) + 8), name) << "the name and its two marks fit";
    // Two marks add 8: a width that holds only the name shortens it by that much.
    const std::wstring shown = fit(Width(name));
    EXPECT_EQ(shown, Fit(name, Width(name) - 8));
    EXPECT_LE(Width(shown) + MatchHighlightExtraWidth(name, shown, ranges, 1.0f), Width(name));
    // With the second match cut away only the first one's 4 are kept free.
    const float narrow = Width(L"alpha-be\u2026.txt") + 4;
    // This width holds alpha-be, the tail and one mark. Reserving 8 for both marks would cut more
    // than needed, so the expected text is the plain fit at 4 px less.
    const std::wstring cut = fit(narrow);
    EXPECT_EQ(MatchHighlightExtraWidth(name, cut, ranges, 1.0f), 4.0f);
    EXPECT_EQ(cut, Fit(name, narrow - 4));
    EXPECT_EQ(fit(-5), L"");
    EXPECT_EQ(FitNameWithHighlights(&compositor_, format_.Get(), name, 50, {}, 1.0f), Fit(name, 50));
}

TEST_F(NameFittingTest, ARowWhoseNameLeavesTooLittleRoomShowsFewerDots) {
    RowNameLineInput in;
    in.name = L"a rather long file name.txt";
    in.compositor = &compositor_;
    in.format = format_.Get();
    in.name_height = 20;
    in.item_bottom = 34;
    in.tag_count = 3;
    // Three dots need 4 + 24 + 2 x 4.16 + 8 = 44.32 next to the name's 24, two 40.16, one 36.
    struct Case {
        float room;
        int32_t dots;
    };
    // The limits are 44.32, 40.16 and 36, so 42 shows two dots, 37 one and 35 none. The name's
    // width and the first dot's place are filled in even when no dot is shown.
    for (const Case& c : {Case{44.5f, 3}, Case{42, 2}, Case{37, 1}, Case{35, 0}}) {
        in.right_limit = 4 + c.room;
        const RowNameLine line = LayoutRowNameLine(in);
        EXPECT_EQ(line.tag_dots, c.dots) << c.room;
        EXPECT_GT(line.name_width, 0) << c.room;
        EXPECT_FLOAT_EQ(line.first_dot_x, line.name_width + 4) << c.room;
    }
}

}  // namespace
}  // namespace quorl::ui
