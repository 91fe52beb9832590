// The sidebar of a 1280 x 800 window drawn into a real window that holds its left 320 columns, read
// back as pixels: the highlight of the row that holds the active location and its slide, drive bars,
// tag dots, the rail, the staging-tray block and the collapse; and the plain functions it draws with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/render_harness.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "ui/view_model/hit_result.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"
#include "ui/renderer/sidebar_draw.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/themed_svg.h"
#include "ui/view_model/window_view_model.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using fluent::paint_colours::Black;
using fluent::paint_colours::ScaleAlpha;
using fluent::paint_colours::White;
using fluent::paint_test::ChannelDistance;
using fluent::paint_test::CountDiffering;
using fluent::paint_test::kTestAccent;
using fluent::paint_test::OverRgb;
using fluent::paint_test::ToRgb;

// Checks sidebar painting by comparing pixels with the rectangles that the layout gives for the
// same view model. Places or HoldingTray builds the model, Layout lists its elements, Find picks
// one by kind, section index and row, and PaintSidebar draws a frame whose pixels PixelIs,
// CountNear and CountDiffering examine. Renderer state lives on in the fixture from one frame to
// the next, which the slide and SVG tests depend on. A change to the collapse or the width has to
// come before the Layout call that should reflect it. The first tests need no window: they call
// the path, highlight key and ink functions directly.
constexpr D2D1_RECT_F kSidebarDrawClient{0, 0, 1280, 800};

using quorl::test::AnimationsOn;
using quorl::test::AnimationsOff;

// Takes channels from 0 to 255 and gives the 0 to 1 floats of an entry's accent colour, with full
// alpha: 232 becomes about 0.91.
std::array<float, 4> Rgba(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

SidebarEntry Place(const wchar_t* label, const wchar_t* location, const wchar_t* glyph) {
    SidebarEntry entry;
    entry.label = label;
    entry.location = location;
    entry.glyph = glyph;
    entry.tag_text = label;
    return entry;
}

// Starts from a plain place and adds what makes it a drive. The fraction, from 0 to 1, sets how
// far the bar is filled, and the low flag turns the fill from the accent to the danger colour.
SidebarEntry Drive(const wchar_t* label, const wchar_t* location, float used, bool low) {
    SidebarEntry entry = Place(label, location, L"\uE7F1");
    entry.detail = L"120 GB free";
    entry.large = true;
    entry.used_fraction = used;
    entry.low_space = low;
    return entry;
}

// A tag has no glyph, since its dot in the accent colour stands in for one. Its location is a tag
// name behind a prefix and not a folder path, so it does not compete with folders for the current
// row.
SidebarEntry Tag(const wchar_t* label, std::array<float, 4> colour) {
    SidebarEntry entry;
    entry.label = label;
    entry.location = std::wstring(L"quorl:tag:") + label;
    entry.compact = true;
    entry.accent_colour = colour;
    return entry;
}

// Quick access (Desktop, the home folder, Documents, Downloads), This PC with a drive and a nearly full
// one, and three tags; the active pane is in Documents\Reports.
WindowViewModel Places() {
    WindowViewModel vm;
    SidebarSection quick;
    quick.kind = 0;
    quick.title = L"Quick access";
    quick.glyph = L"\uE735";
    // The tests address these rows by position: 0 Desktop, 1 the home folder, 2 Documents, 3
    // Downloads. Reordering them or adding one in between changes what Find returns all through
    // the tests.
    quick.entries = {Place(L"Desktop", L"C:\\Users\\demo\\Desktop", L"\uE7F4"),
                     Place(L"demo", L"C:\\Users\\demo", L"\uE80F"),
                     Place(L"Documents", L"C:\\Users\\demo\\Documents", L"\uE8B7"),
                     Place(L"Downloads", L"C:\\Users\\demo\\Downloads", L"\uE896")};
    SidebarSection pc;
    pc.kind = 1;
    pc.title = L"This PC";
    pc.glyph = L"\uE977";
    pc.entries = {Drive(L"Local Disk (C:)", L"C:\\", 0.5f, false), Drive(L"Data (D:)", L"D:\\", 0.6f, true)};
    SidebarSection tags;
    tags.kind = 5;
    tags.title = L"Tags";
    tags.glyph = L"\uE8EC";
    tags.entries = {Tag(L"Red", Rgba(232, 17, 35)), Tag(L"Green", Rgba(16, 124, 16)), Tag(L"Violet", Rgba(136, 23, 152))};
    // Find takes the index in this list and not the section's kind: the tags have kind 5 but are
    // section 2.
    vm.sidebar_sections = {quick, pc, tags};
    // Lies inside three of the rows at once, C:\, C:\Users\demo and Documents, so a test can tell
    // whether the nearest one is chosen.
    vm.active_location = L"C:\\Users\\demo\\Documents\\Reports";
    return vm;
}

// The places with a tray of one batch holding `items`, `missing` of them gone, its front card shown.
WindowViewModel HoldingTray(int32_t items, int32_t missing, std::vector<TrayDestinationView> destinations) {
    WindowViewModel vm = Places();
    vm.tray.item_count = items;
    vm.tray.group_count = 1;
    vm.tray.missing_count = missing;
    TrayCardView card;
    card.name = L"report.docx";
    vm.tray.cards = {card};
    vm.tray.card_count = 1;
    // The list is taken by value and moved in, so callers can pass a braced list without a further
    // copy.
    vm.tray.destinations = std::move(destinations);
    return vm;
}

// Returns the first match, or null when the layout left the element out, so callers assert the
// pointer before using it. Headers, section icons and the tray are asked for with row -1, and the
// tray with section -1 too. The pointer leads into the caller's vector and is valid only until
// that vector is refilled or destroyed.
const SidebarElement* Find(const std::vector<SidebarElement>& elements, SidebarElementKind kind, int32_t section,
                           int32_t row) {
    for (const SidebarElement& element : elements) {
        if (element.kind == static_cast<uint32_t>(kind) && element.section == section && element.row == row) {
            return &element;
        }
    }
    return nullptr;
}

// The middle is cut to a whole pixel: a row from 100 to 133 has its centre at 116.5 and is sampled
// at 116.
int CentreY(const D2D1_RECT_F& r) { return static_cast<int>((r.top + r.bottom) / 2.0f); }

// Pixels of the box within the tolerance of the colour.
int CountNear(const test::Pixels& p, uint32_t rgb, int left, int top, int right, int bottom, int tolerance = 24) {
    int count = 0;
    // The right and bottom bounds are excluded, so boxes that share an edge do not count a pixel
    // twice.
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (ChannelDistance(test::Rgb(p.At(x, y)), rgb) <= tolerance) ++count;
        }
    }
    return count;
}

::testing::AssertionResult PixelIs(const test::Pixels& p, int x, int y, uint32_t rgb, int tolerance = 3) {
    // The result carries its own message, so a failing EXPECT_TRUE shows the position and both
    // colours instead of just "false". Returning a result rather than asserting here also lets
    // tests use EXPECT_FALSE for a colour that must be absent.
    const uint32_t got = test::Rgb(p.At(x, y));
    if (ChannelDistance(got, rgb) <= tolerance) return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof(text), "pixel (%d, %d) is %06X, expected %06X", x, y, got, rgb);
    return ::testing::AssertionFailure() << text;
}

// ---- Plain functions ------------------------------------------------------------------------------------

TEST(PathIsWithinTest, Cases) {
    struct Row {
        const wchar_t* path;
        const wchar_t* location;
        bool within;
    };
    const Row rows[] = {
        {L"C:\\Users\\demo", L"C:\\Users\\demo", true},
        {L"C:\\Users\\demo", L"C:\\Users\\demo\\Documents\\Reports", true},
        {L"C:\\Users\\demo\\Documents", L"C:\\Users\\demo\\Documents\\Reports", true},
        {L"C:\\Users\\an", L"C:\\Users\\demo", false},
        {L"C:\\Users\\demo", L"C:\\Users\\demonstration", false},
        {L"C:\\Users\\demo\\Documents", L"C:\\Users\\demo", false},
        {L"c:\\users\\DEMO", L"C:\\Users\\demo\\Music", true},
        {L"C:\\", L"C:\\Windows", true},
        {L"C:\\Users\\demo\\", L"C:\\Users\\demo\\Music", true},
        {L"\\\\?\\C:\\Users\\demo", L"C:\\Users\\demo\\Music", true},
        {L"C:\\Users\\demo", L"\\\\?\\C:\\Users\\demo\\Music", true},
        {L"", L"C:\\Users\\demo", false},
        {L"C:\\Users\\demo", L"", false},
        {L"D:\\", L"C:\\Users", false},
    };
    for (const Row& row : rows) {
        // The stream takes narrow text, so each wide character is cut to a char. That keeps the
        // message readable because the paths in the table are plain ASCII.
        EXPECT_EQ(PathIsWithin(row.path, row.location), row.within)
            << std::string(row.path, row.path + wcslen(row.path)) << " / "
            << std::string(row.location, row.location + wcslen(row.location));
    }
}

TEST(CurrentSidebarElementTest, TheLongestHoldingPathWins) {
    WindowViewModel vm = Places();
    std::vector<SidebarElement> elements;
    // The layout is called directly with a rectangle 224 wide from 52 to 768, so this test needs
    // neither a renderer nor a window.
    vm.LayoutSidebar(D2D1_RECT_F{0, 52, 224, 768}, 1.0f, elements);
    const SidebarElement* documents = Find(elements, SidebarElementKind::kRow, 0, 2);
    ASSERT_TRUE(documents);
    // C:\ and C:\Users\demo hold the location too; Documents is the nearest.
    EXPECT_EQ(CurrentSidebarElement(vm, elements), documents - elements.data());

    // Documents no longer holds the location, so the choice falls back to the home folder, whose
    // path is longer than C:\.
    vm.active_location = L"C:\\Users\\demo\\Music";
    EXPECT_EQ(CurrentSidebarElement(vm, elements), Find(elements, SidebarElementKind::kRow, 0, 1) - elements.data());
    // No row holds a path on E:, and the answer for that is -1, the same as for an empty location
    // below.
    vm.active_location = L"E:\\Backups";
    EXPECT_EQ(CurrentSidebarElement(vm, elements), -1);
    vm.active_location.clear();
    EXPECT_EQ(CurrentSidebarElement(vm, elements), -1);

    // A tab row is never the current place, and of two rows of one path the earlier wins.
    vm = Places();
    SidebarSection tabs;
    tabs.kind = 30;
    tabs.title = L"Tabs";
    // The tab's path equals the active location exactly, so it would beat Documents on length if
    // tabs took part. Being marked as the current tab does not bring it in either.
    SidebarEntry tab = Place(L"Reports", L"C:\\Users\\demo\\Documents\\Reports", L"\uE8B7");
    tab.is_tab = true;
    tab.is_current = true;
    tabs.entries = {tab};
    SidebarSection pinned;
    pinned.kind = 3;
    pinned.title = L"Pinned";
    pinned.entries = {Place(L"Documents", L"C:\\Users\\demo\\Documents", L"\uE8B7")};
    // Inserting at the front moves the other sections up by one: Quick access becomes 1 and the
    // pinned section, added last, becomes 4. The expected element below is therefore section 1,
    // row 2.
    vm.sidebar_sections.insert(vm.sidebar_sections.begin(), tabs);
    vm.sidebar_sections.push_back(pinned);
    // The rectangle is made taller, down to 1400, to give the added sections room. If the pinned
    // Documents row were not laid out, the tie between equal paths would not be tested, which is
    // why the next line asserts that it exists.
    vm.LayoutSidebar(D2D1_RECT_F{0, 52, 224, 1400}, 1.0f, elements);
    ASSERT_TRUE(Find(elements, SidebarElementKind::kRow, 4, 0));
    EXPECT_EQ(CurrentSidebarElement(vm, elements), Find(elements, SidebarElementKind::kRow, 1, 2) - elements.data());
}

// Fixed values pin the key, so a change to the hash shows up here. An empty path in section 0
// gives the hash's bare starting value.
TEST(SidebarHighlightKeyTest, HashOfThePathAndItsSection) {
    EXPECT_EQ(SidebarHighlightKey(L"", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(SidebarHighlightKey(L"C:\\Users", 0), 0xbd461bdf9395117aull);
    // Only the top 16 bits differ from the key for section 0: 0xbd45 against 0xbd46, and the XOR
    // of the two is 3, the section. The same path in two sections thus gets two keys.
    EXPECT_EQ(SidebarHighlightKey(L"C:\\Users", 3), 0xbd451bdf9395117aull);
    // The key is sensitive to letter case, unlike PathIsWithin, which treats the two spellings as
    // one folder.
    EXPECT_NE(SidebarHighlightKey(L"C:\\Users", 0), SidebarHighlightKey(L"C:\\users", 0));
}

// The second argument is hover and the third is missing. Hover picks the full text colour, rest
// the secondary one, and a missing folder keeps the secondary colour with its alpha scaled to 45
// %, so an alpha of 1 would become 0.45.
TEST(TrayDestinationInkTest, HoverAndMissing) {
    const Theme theme = BuildTheme(false, kTestAccent);
    EXPECT_EQ(ToRgb(TrayDestinationInk(theme, true, false)), ToRgb(theme.text));
    EXPECT_FLOAT_EQ(TrayDestinationInk(theme, true, false).a, theme.text.a);
    EXPECT_EQ(ToRgb(TrayDestinationInk(theme, false, false)), ToRgb(theme.textSecondary));
    EXPECT_FLOAT_EQ(TrayDestinationInk(theme, false, true).a, theme.textSecondary.a * 0.45f);
    EXPECT_EQ(ToRgb(TrayDestinationInk(theme, false, true)), ToRgb(theme.textSecondary));
}

// ---- Drawing --------------------------------------------------------------------------------------------

class SidebarDrawTest : public chrome_test::ChromeCanvasTest<320, 800> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        // Pinned to off, because the colours expected below are those of the plain theme and a
        // machine running in high contrast would draw others.
        SetHighContrastForTesting(false);
        // The renderer asks through this function whether to animate. Replacing it makes the slide
        // independent of the system's setting, and a test can swap it again between frames.
        renderer_.animationsQuery = &AnimationsOn;
    }
    void TearDown() override {
        // The override is set through a free function and not held by the fixture, so it would
        // outlive the test. Clearing it here also undoes the switch to high contrast made inside
        // the rail test.
        SetHighContrastForTesting(std::nullopt);
        ChromeCanvasTest::TearDown();
    }

    // One frame of the sidebar at the given time over the window background, as the next frame.
    test::Pixels PaintSidebar(const WindowViewModel& vm, uint64_t timeMs = 1000) {
        // As a frame of DrawFrame begins.
        ++renderer_.frameId;
        // The time comes from the test and not from a clock, so an animation can be stopped at an
        // exact moment. Tests that do not pass a time draw at 1000 ms.
        renderer_.frameTimeMs = timeMs;
        // Cleared before drawing, so that afterwards the flag tells whether this very frame asked
        // for another one.
        renderer_.keepAnimating = false;
        return Paint(theme_, theme_.background, [&] { renderer_.DrawSidebar(vm, kSidebarDrawClient, theme_); });
    }
    // Uses the renderer's own sidebar rectangle, so the result follows its present width and
    // collapsed state. Call it after changing either, and keep the returned vector alive as long
    // as pointers from Find are in use.
    std::vector<SidebarElement> Layout(const WindowViewModel& vm) const {
        std::vector<SidebarElement> out;
        vm.LayoutSidebar(renderer_.SidebarRect(1280, 800), 1.0f, out);
        return out;
    }
    uint32_t Background() const { return ToRgb(theme_.background); }
    // Black at 20/255 over the background: a channel of 255 would come out as 235. The rail marks
    // its current row differently, with the theme's selection fill.
    uint32_t Highlight() const { return OverRgb(Black(20 / 255.0f), theme_.background); }

    // Built with a fixed accent, so that checks for accent pixels do not depend on the colour
    // chosen on the machine.
    Theme theme_ = BuildTheme(false, kTestAccent);
};

TEST_F(SidebarDrawTest, HighlightsTheRowThatHoldsTheActiveLocation) {
    const WindowViewModel vm = Places();
    const std::vector<SidebarElement> elements = Layout(vm);
    const test::Pixels p = PaintSidebar(vm);
    ASSERT_FALSE(p.Empty());

    const SidebarElement* documents = Find(elements, SidebarElementKind::kRow, 0, 2);
    const SidebarElement* home = Find(elements, SidebarElementKind::kRow, 0, 1);
    ASSERT_TRUE(documents && home);
    // Six pixels inside the right end, where the row's fill shows without the icon or the start of
    // the label.
    const int x = static_cast<int>(documents->rect.right) - 6;
    EXPECT_TRUE(PixelIs(p, x, CentreY(documents->rect), Highlight()));
    // The home folder holds the active location as well, but only the nearest row may be marked.
    EXPECT_TRUE(PixelIs(p, x, CentreY(home->rect), Background()));
    // The highlight is the row's rectangle: the gap above it stays clear.
    EXPECT_TRUE(PixelIs(p, x, static_cast<int>(documents->rect.top) - 1, Background()));
    // The first frame puts the highlight straight on its row. There is no earlier place to slide
    // from, so no further frame is asked for.
    EXPECT_FALSE(renderer_.keepAnimating);
    // The row's label is drawn on it.
    EXPECT_GT(CountDiffering(p, Highlight(), static_cast<int>(documents->rect.left) + 34,
                             static_cast<int>(documents->rect.top), static_cast<int>(documents->rect.left) + 120,
                             static_cast<int>(documents->rect.bottom), true, 60),
              20);
    // Nothing lies beyond the sidebar's right edge.
    EXPECT_EQ(CountDiffering(p, Background(), 224, 0, p.width, p.height, true, 2), 0);
}

TEST_F(SidebarDrawTest, HeadersDrivesAndTags) {
    const WindowViewModel vm = Places();
    const std::vector<SidebarElement> elements = Layout(vm);
    const test::Pixels p = PaintSidebar(vm);

    for (int32_t section = 0; section < 3; ++section) {
        const SidebarElement* header = Find(elements, SidebarElementKind::kSectionHeader, section, -1);
        ASSERT_TRUE(header) << section;
        // Only the stretch where the title runs is examined, and a count above 20 proves that
        // something is written there without tying the test to exact glyph shapes.
        EXPECT_GT(CountDiffering(p, Background(), static_cast<int>(header->rect.left) + 30,
                                 static_cast<int>(header->rect.top), static_cast<int>(header->rect.left) + 110,
                                 static_cast<int>(header->rect.bottom), true, 60),
                  20)
            << "title of section " << section;
    }

    // Drive bars from 34 DIP inside the row to 10 DIP before its end, 8 to 12 DIP above its bottom.
    const struct {
        int32_t row;
        float used;
        uint32_t fill;
    } drives[] = {{0, 0.5f, ToRgb(theme_.accent)}, {1, 0.6f, ToRgb(theme_.danger)}};
    for (const auto& drive : drives) {
        const SidebarElement* element = Find(elements, SidebarElementKind::kDriveRow, 1, drive.row);
        ASSERT_TRUE(element) << drive.row;
        const float left = element->rect.left + 34;
        // The probes lie 6 pixels on either side of where the fill ends. In a bar 160 wide that is
        // half used, the fill ends at 80 and the samples are taken at 74 and 86, clear of the
        // blended edge.
        const float width = element->rect.right - 10 - left;
        // Ten above the row's bottom is the middle of the bar, which spans 8 to 12.
        const int y = static_cast<int>(element->rect.bottom) - 10;
        EXPECT_TRUE(PixelIs(p, static_cast<int>(left + width * drive.used) - 6, y, drive.fill)) << drive.row;
        EXPECT_TRUE(PixelIs(p, static_cast<int>(left + width * drive.used) + 6, y,
                            OverRgb(Black(18 / 255.0f), theme_.background)))
            << drive.row;
        // Five pixels higher is 15 above the bottom, outside the bar, so a bar drawn too thick or
        // too high fails here.
        EXPECT_TRUE(PixelIs(p, static_cast<int>(left) + 40, y - 5, Background())) << "above the bar";
    }

    // Tag dots of radius 5 DIP at 18 DIP inside each tag row, in the tag's colour.
    for (int32_t row = 0; row < 3; ++row) {
        const SidebarElement* tag = Find(elements, SidebarElementKind::kTagRow, 2, row);
        ASSERT_TRUE(tag) << row;
        const auto& c = vm.sidebar_sections[2].entries[static_cast<size_t>(row)].accent_colour;
        const uint32_t colour = ToRgb(D2D1_COLOR_F{c[0], c[1], c[2], 1});
        const int cx = static_cast<int>(tag->rect.left) + 18;
        const int cy = CentreY(tag->rect);
        EXPECT_TRUE(PixelIs(p, cx, cy, colour, 12)) << row;
        // Eight pixels from the centre is beyond the radius of 5, so this catches a dot that is
        // too large.
        EXPECT_TRUE(PixelIs(p, cx + 8, cy, Background())) << row;
    }
}

TEST_F(SidebarDrawTest, AHeaderButtonWithoutItsActionIsDrawnGreyed) {
    WindowViewModel vm;
    SidebarSection tags;
    tags.kind = 4;
    tags.title = L"Tags";
    tags.action_kind = 1;
    SidebarSection network;
    network.kind = 5;
    network.title = L"Network locations";
    // This action kind is the one whose button is drawn faintly, while the kind 1 above gets full
    // ink. Neither section has entries, so the headers appear only on account of their buttons.
    network.action_kind = kIndexServerFolderButtonKind;
    vm.sidebar_sections = {tags, network};
    const std::vector<SidebarElement> elements = Layout(vm);
    const test::Pixels p = PaintSidebar(vm);

    // The "+" sits 28 to 52 DIP before the header's right end.
    const auto ink = [&](int32_t section, int tolerance) {
        const SidebarElement* header = Find(elements, SidebarElementKind::kSectionHeader, section, -1);
        // A missing header gives -1 and not 0, so the assertions that the count is at least 0 tell
        // "no header" apart from "nothing drawn".
        if (header == nullptr) return -1;
        return CountDiffering(p, Background(), static_cast<int>(header->rect.right) - 52,
                              static_cast<int>(header->rect.top), static_cast<int>(header->rect.right) - 28,
                              static_cast<int>(header->rect.bottom), true, tolerance);
    };
    ASSERT_GE(ink(0, 8), 0) << "the Tags header is laid out";
    ASSERT_GE(ink(1, 8), 0) << "an empty section with an add button keeps its header";
    // The tolerance separates strong from faint ink: pixels count only when they differ from the
    // background by more than it. At 90 the working button still counts and the greyed one gives
    // 0, while at 8 the greyed one is seen too.
    EXPECT_GT(ink(0, 90), 3) << "the working button in full secondary ink";
    EXPECT_GT(ink(1, 8), 3) << "the waiting button is still drawn";
    EXPECT_EQ(ink(1, 90), 0) << "but only faintly";
}

TEST_F(SidebarDrawTest, TrayBlockHeader) {
    WindowViewModel vm = Places();
    const std::vector<SidebarElement> elements = Layout(vm);
    const SidebarElement* tray = Find(elements, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    EXPECT_FLOAT_EQ(tray->rect.top, 648.0f);
    const test::Pixels p = PaintSidebar(vm);
    const int left = static_cast<int>(tray->rect.left);
    const int top = static_cast<int>(tray->rect.top);
    // The card is not quite opaque, 245/255, so the expected colour is its blend with the
    // background and not the card colour itself.
    const uint32_t card = OverRgb(fluent::paint_colours::Rgb(243, 247, 253, 245 / 255.0f), theme_.background);
    EXPECT_TRUE(PixelIs(p, left + 4, top + 16, card));
    // "Staging tray" in the accent colour from 10 DIP inside the card.
    EXPECT_GT(CountNear(p, ToRgb(theme_.accent), left + 10, top + 6, left + 110, top + 28, 40), 15);
    // An empty tray shows no action pill at the header's end.
    EXPECT_EQ(CountNear(p, ToRgb(theme_.accent), static_cast<int>(tray->rect.right) - 80, top + 8,
                        static_cast<int>(tray->rect.right) - 12, top + 26, 10),
              0);

    // Holding items: the count and the action pill in the accent colour.
    vm.tray.item_count = 3;
    vm.tray.group_count = 1;
    const test::Pixels held = PaintSidebar(vm);
    // The block is taller once it holds items, so its rectangle has to be laid out again; the one
    // found for the empty tray is out of date.
    const std::vector<SidebarElement> heldElements = Layout(vm);
    const SidebarElement* heldTray = Find(heldElements, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(heldTray);
    EXPECT_FLOAT_EQ(heldTray->rect.bottom - heldTray->rect.top, 164.0f);
    const int r = static_cast<int>(heldTray->rect.right) - 10;
    const int t = static_cast<int>(heldTray->rect.top);
    // Fourteen pixels inside the block's right edge and 17 below its top, within the pill. The
    // same corner held no accent pixels while the tray was empty.
    EXPECT_TRUE(PixelIs(held, r - 4, t + 17, ToRgb(theme_.accent), 6));
}

TEST_F(SidebarDrawTest, HighlightSlidesToTheNextRow) {
    WindowViewModel vm = Places();
    const std::vector<SidebarElement> elements = Layout(vm);
    const D2D1_RECT_F from = Find(elements, SidebarElementKind::kRow, 0, 2)->rect;
    const D2D1_RECT_F to = Find(elements, SidebarElementKind::kRow, 0, 3)->rect;
    // The checks below sample the gap between the two rows, so the rows must not touch.
    ASSERT_GT(to.top, from.bottom);

    // This frame gives the highlight its starting place at Documents. Without it the change of
    // location would meet no earlier position, and there would be no slide to measure.
    PaintSidebar(vm, 1000);
    vm.active_location = L"C:\\Users\\demo\\Downloads";
    PaintSidebar(vm, 1100);  // the slide starts here
    EXPECT_TRUE(renderer_.keepAnimating);
    const test::Pixels mid = PaintSidebar(vm, 1200);
    EXPECT_TRUE(renderer_.keepAnimating);
    // Half of its 200 ms on the cubic ease-out: seven eighths of the way.
    const float top = from.top + (to.top - from.top) * 0.875f;
    // At 1200 ms, 100 of the 200 ms have passed. The ease-out gives 1 - (1 - 0.5)^3 = 0.875, and
    // the renderer's own value is compared because pixels cannot show a fraction this exactly.
    EXPECT_NEAR(renderer_.sidebarHighlight.current.top, top, 0.01f);
    const int x = static_cast<int>(from.right) - 6;
    // The gap between the two rows is covered only by the moving highlight.
    EXPECT_TRUE(PixelIs(mid, x, static_cast<int>(from.bottom), Highlight()));
    // The moving top seldom falls on a whole pixel. Rounding down and going one further lands
    // above the partly covered line, on clean background.
    EXPECT_TRUE(PixelIs(mid, x, static_cast<int>(std::floor(top)) - 1, Background()));

    // The slide began at 1100 ms and lasts 200, so at 1300 it is finished: the gap is clear again
    // and no further frame is asked for.
    const test::Pixels end = PaintSidebar(vm, 1300);
    EXPECT_FALSE(renderer_.keepAnimating);
    EXPECT_TRUE(PixelIs(end, x, static_cast<int>(from.bottom), Background()));
    EXPECT_TRUE(PixelIs(end, x, CentreY(to), Highlight()));

    // Without the system's animations the highlight is at its row at once.
    renderer_.animationsQuery = &AnimationsOff;
    // The element list from the start is still used, since moving the active location changes
    // which row is marked but not where the rows lie.
    vm.active_location = L"C:\\Users\\demo\\Desktop";
    const test::Pixels jumped = PaintSidebar(vm, 1400);
    EXPECT_FALSE(renderer_.keepAnimating);
    EXPECT_TRUE(PixelIs(jumped, x, CentreY(Find(elements, SidebarElementKind::kRow, 0, 0)->rect), Highlight()));
    EXPECT_TRUE(PixelIs(jumped, x, CentreY(to), Background()));
}

TEST_F(SidebarDrawTest, WhileATagIsDraggedNothingHoversAndTheHighlightStays) {
    WindowViewModel vm = Places();
    // Section 2, position 1 is the Green tag, whose colour is expected under the lifted card
    // further down.
    vm.sidebar_drag_section = 2;
    vm.sidebar_drag_position = 1;
    const std::vector<SidebarElement> elements = Layout(vm);
    // The lifted tag comes after every row, before the tray.
    const SidebarElement& ghost = elements[elements.size() - 2];
    // The position in the list is asserted first. Find would return the earliest tag row with this
    // number and could not tell the lifted copy from one left in its place.
    ASSERT_EQ(ghost.kind, static_cast<uint32_t>(SidebarElementKind::kTagRow));
    ASSERT_EQ(ghost.row, 1);
    const SidebarElement* desktop = Find(elements, SidebarElementKind::kRow, 0, 0);
    const SidebarElement* documents = Find(elements, SidebarElementKind::kRow, 0, 2);
    ASSERT_TRUE(desktop && documents);
    vm.hover_element = static_cast<int32_t>(ElementId::SidebarItem);
    // The hover is matched by the element's ordinal and not by its row in the section.
    vm.hover_index = desktop->ordinal;
    const test::Pixels p = PaintSidebar(vm);
    EXPECT_TRUE(PixelIs(p, static_cast<int>(desktop->rect.right) - 6, CentreY(desktop->rect), Background()))
        << "the hovered row shows no hover";
    // The current row is still marked, drawn in place rather than by the sliding highlight.
    EXPECT_TRUE(PixelIs(p, static_cast<int>(documents->rect.right) - 6, CentreY(documents->rect), Highlight()));
    // The marked row is painted by the row itself here, so the frame leaves the sliding highlight
    // without a valid place.
    EXPECT_FALSE(renderer_.sidebarHighlight.valid);
    // The lifted card is opaque white under the dragged tag's dot.
    EXPECT_TRUE(PixelIs(p, static_cast<int>(ghost.rect.right) - 8, CentreY(ghost.rect), 0xFFFFFF));
    EXPECT_TRUE(PixelIs(p, static_cast<int>(ghost.rect.left) + 18, CentreY(ghost.rect),
                        ToRgb(D2D1_COLOR_F{16 / 255.0f, 124 / 255.0f, 16 / 255.0f, 1}), 12));

    // Without the drag the same hover shows.
    vm.sidebar_drag_section = -1;
    vm.sidebar_drag_position = -1;
    const test::Pixels hovered = PaintSidebar(vm);
    EXPECT_TRUE(PixelIs(hovered, static_cast<int>(desktop->rect.right) - 6, CentreY(desktop->rect),
                        OverRgb(theme_.hoverFill, theme_.background)));
}

TEST_F(SidebarDrawTest, RailShowsIconsDotsAndTheCurrentRow) {
    WindowViewModel vm = Places();
    vm.sidebar_sections[2].collapsed = true;
    // The second argument is false and the width asserted next is already the final 48, so the
    // collapse takes effect at once instead of running as an animation.
    renderer_.SetSidebarCollapsed(true, false);
    const D2D1_RECT_F rail = renderer_.SidebarRect(1280, 800);
    ASSERT_FLOAT_EQ(rail.right - rail.left, 48.0f);
    const std::vector<SidebarElement> elements = Layout(vm);
    const test::Pixels p = PaintSidebar(vm);

    const SidebarElement* documents = Find(elements, SidebarElementKind::kRow, 0, 2);
    ASSERT_TRUE(documents);
    const uint32_t selection = OverRgb(theme_.selectionFill, theme_.background);
    // Three pixels from the left edge lies beside the icon, which is centred, so only the fill of
    // the row is sampled.
    EXPECT_TRUE(PixelIs(p, static_cast<int>(documents->rect.left) + 3, CentreY(documents->rect), selection));
    const SidebarElement* home = Find(elements, SidebarElementKind::kRow, 0, 1);
    ASSERT_TRUE(home);
    EXPECT_TRUE(PixelIs(p, static_cast<int>(home->rect.left) + 3, CentreY(home->rect), Background()));

    // The tray's rail button on the flyout colour.
    const SidebarElement* tray = Find(elements, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    EXPECT_TRUE(PixelIs(p, static_cast<int>(tray->rect.left) + 3, CentreY(tray->rect),
                        OverRgb(theme_.flyoutBackground, theme_.background)));

    // The collapsed tags section shows its tags' colours at its icon's lower right, the first
    // rightmost.
    const SidebarElement* tagsIcon = Find(elements, SidebarElementKind::kSectionIcon, 2, -1);
    ASSERT_TRUE(tagsIcon);
    const D2D1_RECT_F square = fluent::CenteredSquare(tagsIcon->rect, 20.0f);
    EXPECT_TRUE(PixelIs(p, static_cast<int>(square.right + 1), static_cast<int>(square.bottom - 1), ToRgb(
        D2D1_COLOR_F{232 / 255.0f, 17 / 255.0f, 35 / 255.0f, 1}), 12));
    // The second dot, Green, sits 8 pixels to the left of the first, Red: the samples are at the
    // icon's right edge plus 1 and minus 7.
    EXPECT_TRUE(PixelIs(p, static_cast<int>(square.right - 7), static_cast<int>(square.bottom - 1), ToRgb(
        D2D1_COLOR_F{16 / 255.0f, 124 / 255.0f, 16 / 255.0f, 1}), 12));
    EXPECT_EQ(CountDiffering(p, Background(), 48, 0, p.width, p.height, true, 2), 0);

    // In high contrast no colours peek out.
    SetHighContrastForTesting(true);
    const test::Pixels contrast = PaintSidebar(vm);
    // The check is negated, so the wide tolerance makes it stricter: even a colour within 40 of
    // the tag's red would fail.
    EXPECT_FALSE(PixelIs(contrast, static_cast<int>(square.right + 1), static_cast<int>(square.bottom - 1), ToRgb(
        D2D1_COLOR_F{232 / 255.0f, 17 / 255.0f, 35 / 255.0f, 1}), 40));
}

TEST_F(SidebarDrawTest, RailOverflowPillCountsTheTagsLeftOut) {
    WindowViewModel vm = Places();
    // Together with the three tags from Places this makes twelve, more than the rail has room for,
    // so the overflow element must appear.
    for (int i = 0; i < 9; ++i) vm.sidebar_sections[2].entries.push_back(Tag(L"More", Rgba(40, 40, 200)));
    renderer_.SetSidebarCollapsed(true, false);
    const std::vector<SidebarElement> elements = Layout(vm);
    const auto overflow = std::find_if(elements.begin(), elements.end(), [](const SidebarElement& e) {
        return e.kind == static_cast<uint32_t>(SidebarElementKind::kOverflow);
    });
    ASSERT_NE(overflow, elements.end());
    // The value is the number of tags without an icon of their own, the n of the "+n" text.
    ASSERT_GE(overflow->value, 2);
    const test::Pixels p = PaintSidebar(vm);
    // The pill, 30 x 20 DIP, in the hover colour with the "+n" text.
    const int cx = static_cast<int>((overflow->rect.left + overflow->rect.right) / 2);
    const int cy = CentreY(overflow->rect);
    const uint32_t pill = OverRgb(theme_.hoverFill, theme_.background);
    EXPECT_TRUE(PixelIs(p, cx - 13, cy, pill));
    // The pill is 30 wide and so reaches 15 to each side: 13 from the centre is inside it and 17
    // is outside.
    EXPECT_TRUE(PixelIs(p, cx - 17, cy, Background()));
    EXPECT_GT(CountDiffering(p, pill, cx - 10, cy - 7, cx + 10, cy + 7, true, 40), 8);
}

TEST_F(SidebarDrawTest, CollapsingKeepsTheExpandedLayoutCutAtTheMovingEdge) {
    const WindowViewModel vm = Places();
    // Taken before the state is changed, because Layout would otherwise follow the narrower
    // rectangle. These are the places where the rows must stay while the edge moves.
    const std::vector<SidebarElement> expanded = Layout(vm);
    // The fields are set directly, which holds the collapse at its middle instead of starting one
    // and depending on its timing.
    renderer_.sidebarCollapsed = true;
    renderer_.collapseAnimating = true;
    renderer_.collapseProgress = 0.5f;
    const float edge = renderer_.SidebarWidth(1280);
    // Halfway between the full 224 and the rail's 48: 224 - 0.5 x 176 = 136.
    ASSERT_NEAR(edge, 136.0f, 0.01f);
    const test::Pixels p = PaintSidebar(vm);

    const SidebarElement* documents = Find(expanded, SidebarElementKind::kRow, 0, 2);
    ASSERT_TRUE(documents);
    // The highlight keeps the expanded row's place and is cut at the edge.
    EXPECT_TRUE(PixelIs(p, static_cast<int>(edge) - 2, CentreY(documents->rect), Highlight()));
    EXPECT_EQ(CountDiffering(p, Background(), static_cast<int>(edge), 0, p.width, p.height, true, 2), 0);
    // The tray block is drawn at its expanded place too.
    const SidebarElement* tray = Find(expanded, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    EXPECT_TRUE(PixelIs(p, static_cast<int>(tray->rect.left) + 4, static_cast<int>(tray->rect.top) + 16,
                        OverRgb(fluent::paint_colours::Rgb(243, 247, 253, 245 / 255.0f), theme_.background)));
}

TEST_F(SidebarDrawTest, TrayDestinationsAndMissingItems) {
    // Four items with two gone bring up the missing line, and the second folder, B, is itself
    // marked missing. The two conditions are separate: one concerns the held items, the other a
    // destination.
    WindowViewModel vm = HoldingTray(4, 2, {{L"C:\\A", L"A", false}, {L"C:\\B", L"B", true}});
    const std::vector<SidebarElement> elements = Layout(vm);
    const SidebarElement* tray = Find(elements, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    // A block that holds items is 164 high. The missing line and the destination row together add
    // 58, which makes 222.
    EXPECT_FLOAT_EQ(tray->rect.bottom - tray->rect.top, 164.0f + 30.0f + 28.0f);
    const D2D1_RECT_F a = TrayDestinationRect(tray->rect, vm.tray, 1.0f, 0);
    const D2D1_RECT_F b = TrayDestinationRect(tray->rect, vm.tray, 1.0f, 1);
    ASSERT_GT(a.right, a.left);

    // The buttons lie on the block's card: the hover colour at 55 % at rest, in full under the pointer.
    const D2D1_COLOR_F under = fluent::paint_test::FromRgb(
        OverRgb(fluent::paint_colours::Rgb(243, 247, 253, 245 / 255.0f), theme_.background));
    const uint32_t idle = OverRgb(ScaleAlpha(theme_.hoverFill, 0.55f), under);
    const uint32_t lit = OverRgb(theme_.hoverFill, under);
    // The probe accepts a distance of 2, so the two fills have to be at least 4 apart, or a button
    // drawn in one could pass for the other.
    ASSERT_GE(ChannelDistance(idle, lit), 4);
    // Two blends in 8 bits round apart by up to 2 steps.
    const auto probe = [&](const test::Pixels& p, const D2D1_RECT_F& box, uint32_t rgb) {
        return PixelIs(p, static_cast<int>(box.right) - 4, CentreY(box), rgb, 2);
    };
    const test::Pixels rest = PaintSidebar(vm);
    EXPECT_TRUE(probe(rest, a, idle));
    EXPECT_TRUE(probe(rest, b, idle));
    vm.hover_element = static_cast<int32_t>(ElementId::TrayDestination);
    // For destinations the hover index is the position in the tray's list, the same number that
    // TrayDestinationRect takes.
    vm.hover_index = 0;
    const test::Pixels hoverA = PaintSidebar(vm);
    EXPECT_TRUE(probe(hoverA, a, lit));
    EXPECT_TRUE(probe(hoverA, b, idle));
    // A folder found missing does not answer the pointer.
    vm.hover_index = 1;
    const test::Pixels hoverB = PaintSidebar(vm);
    EXPECT_TRUE(probe(hoverB, b, idle));

    // The missing line above the destinations in amber.
    const D2D1_RECT_F line = TrayMissingLineRect(tray->rect, vm.tray, 1.0f);
    // The box stops 122 before the block's right edge, where the text ends and the line's buttons
    // take over.
    EXPECT_GT(CountNear(rest, 0xE0A43A, static_cast<int>(line.left), static_cast<int>(line.top),
                        static_cast<int>(tray->rect.right) - 122, static_cast<int>(line.bottom), 30),
              10);
}

TEST_F(SidebarDrawTest, WhileTheTrayCannotBeCopiedItsHeaderButtonIsLeftOutAndItsDestinationsAreDisabled) {
    WindowViewModel vm = HoldingTray(3, 0, {{L"C:\\A", L"A", false}});
    vm.tray.transfers_available = false;
    const std::vector<SidebarElement> elements = Layout(vm);
    const SidebarElement* tray = Find(elements, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    // The button is missing from the layout and not just undrawn, so a search of the elements for
    // it finds nothing to click.
    EXPECT_FALSE(Find(elements, SidebarElementKind::kTrayTransfer, -1, -1)) << "no header button to hit";

    // No accent pill at the header's end, where a tray that can be copied shows "Copy here".
    const int r = static_cast<int>(tray->rect.right) - 10;
    const int t = static_cast<int>(tray->rect.top);
    const test::Pixels rest = PaintSidebar(vm);
    EXPECT_EQ(CountNear(rest, ToRgb(theme_.accent), r - 72, t + 8, r - 2, t + 26, 10), 0);

    // The destination keeps its resting fill under the pointer and its label is dimmed.
    const D2D1_RECT_F box = TrayDestinationRect(tray->rect, vm.tray, 1.0f, 0);
    ASSERT_GT(box.right, box.left);
    const D2D1_COLOR_F under = fluent::paint_test::FromRgb(
        OverRgb(fluent::paint_colours::Rgb(243, 247, 253, 245 / 255.0f), theme_.background));
    const uint32_t idle = OverRgb(ScaleAlpha(theme_.hoverFill, 0.55f), under);
    vm.hover_element = static_cast<int32_t>(ElementId::TrayDestination);
    vm.hover_index = 0;
    const test::Pixels hovered = PaintSidebar(vm);
    // The fill is the same as without a pointer, although the hover fields name this very button.
    EXPECT_TRUE(PixelIs(hovered, static_cast<int>(box.right) - 4, CentreY(box), idle, 2));
    const int left = static_cast<int>(box.left) + 24;
    const int right = static_cast<int>(box.right) - 6;
    // A hovered destination that can be used has its label in the full text colour, so no pixel
    // near that colour may appear where the label runs.
    EXPECT_EQ(CountNear(hovered, ToRgb(theme_.text), left, static_cast<int>(box.top), right,
                        static_cast<int>(box.bottom), 12),
              0)
        << "no label in the full text colour";

    // The same tray that can be copied answers the pointer and shows its pill.
    vm.tray.transfers_available = true;
    const test::Pixels enabled = PaintSidebar(vm);
    // The hover is still set from before, so enabling transfers alone must change the fill. The
    // rectangles computed earlier serve again, as the button has not moved.
    EXPECT_FALSE(PixelIs(enabled, static_cast<int>(box.right) - 4, CentreY(box), idle, 2));
    EXPECT_GT(CountNear(enabled, ToRgb(theme_.accent), r - 72, t + 8, r - 2, t + 26, 10), 0);
}

TEST_F(SidebarDrawTest, NarrowTrayBlockShortensTheMissingLineAndSharesItsWidth) {
    EXPECT_EQ(TrayMissingItemsText(12), L"\u26A0 12 moved or deleted");
    renderer_.SetSidebarWidth(200);
    const WindowViewModel vm =
        HoldingTray(14, 12, {{L"C:\\A", L"A", false}, {L"C:\\B", L"B", false}, {L"C:\\C", L"C", false}});
    const std::vector<SidebarElement> elements = Layout(vm);
    const SidebarElement* tray = Find(elements, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    // The sidebar is 200 wide and the tray leaves 8 free on each side, which gives 184.
    ASSERT_FLOAT_EQ(tray->rect.right - tray->rect.left, 184.0f);
    // The block's 184 less 10 of padding at each end and two gaps of 6 leaves 152, so each of the
    // three buttons is about 50.67 wide and they start at 10, 66.67 and 123.33.
    const float width = (184.0f - 20.0f - 12.0f) / 3.0f;
    for (int32_t i = 0; i < 3; ++i) {
        const D2D1_RECT_F box = TrayDestinationRect(tray->rect, vm.tray, 1.0f, i);
        EXPECT_NEAR(box.right - box.left, width, 0.01f) << i;
        EXPECT_NEAR(box.left, tray->rect.left + 10.0f + static_cast<float>(i) * (width + 6.0f), 0.01f) << i;
    }
    const test::Pixels p = PaintSidebar(vm);
    const D2D1_COLOR_F under = fluent::paint_test::FromRgb(
        OverRgb(fluent::paint_colours::Rgb(243, 247, 253, 245 / 255.0f), theme_.background));
    const uint32_t idle = OverRgb(ScaleAlpha(theme_.hoverFill, 0.55f), under);
    for (int32_t i = 0; i < 3; ++i) {
        const D2D1_RECT_F box = TrayDestinationRect(tray->rect, vm.tray, 1.0f, i);
        EXPECT_TRUE(PixelIs(p, static_cast<int>(box.right) - 4, CentreY(box), idle, 2)) << i;
        if (i > 0) {
            // Three pixels to the left of a button is the middle of the gap of 6, where the bare
            // card has to show.
            EXPECT_TRUE(PixelIs(p, static_cast<int>(box.left) - 3, CentreY(box), ToRgb(under), 1)) << "gap " << i;
        }
    }
    // The amber text ends where its box does, 122 DIP before the block's right edge, shortened.
    const D2D1_RECT_F line = TrayMissingLineRect(tray->rect, vm.tray, 1.0f);
    const int textEnd = static_cast<int>(tray->rect.right) - 122;
    EXPECT_GT(CountNear(p, 0xE0A43A, static_cast<int>(line.left), static_cast<int>(line.top), textEnd,
                        static_cast<int>(line.bottom), 30),
              10);
    // No amber may reach the part of the line where the buttons are. Text that ran on instead of
    // being shortened would be caught here.
    EXPECT_EQ(CountNear(p, 0xE0A43A, textEnd, static_cast<int>(line.top), static_cast<int>(tray->rect.right),
                        static_cast<int>(line.bottom), 30),
              0);
    // Both buttons on the line, Find's right edge 66 DIP and Remove's 10 DIP inside the block.
    for (int32_t button = 0; button < 2; ++button) {
        const D2D1_RECT_F box = TrayMissingButtonRect(tray->rect, vm.tray, 1.0f, button);
        EXPECT_FLOAT_EQ(box.right, tray->rect.right - (button == 0 ? 66.0f : 10.0f));
        EXPECT_TRUE(PixelIs(p, static_cast<int>(box.left) + 1, CentreY(box), idle, 2)) << button;
    }
}

// A device context without an SVG-capable form, counted.
int g_svgQueries = 0;
// Stands in for the renderer's query and answers as a COM object does for an interface it lacks: a
// failure code with the out pointer set to null. The context itself is not used.
HRESULT NoSvgContext(ID2D1DeviceContext*, ID2D1DeviceContext5** out) {
    ++g_svgQueries;
    *out = nullptr;
    return E_NOINTERFACE;
}

TEST_F(SidebarDrawTest, ADeviceWithoutSvgDocumentsIsAskedOnce) {
    const WindowViewModel vm = Places();
    // The counter is a global and keeps its value between runs in one process, so it starts from
    // zero here.
    g_svgQueries = 0;
    renderer_.svgContextQuery = &NoSvgContext;
    const test::Pixels first = PaintSidebar(vm);
    // One query serves the whole frame, although the sidebar draws many icons. The failure has to
    // be remembered just as a success would be.
    EXPECT_EQ(g_svgQueries, 1);
    const test::Pixels second = PaintSidebar(vm);
    EXPECT_EQ(g_svgQueries, 1) << "the second frame asked again";
    // The fallback glyphs are drawn in both frames alike.
    EXPECT_EQ(CountDiffering(first, Background(), 0, 0, 224, 800, true, 2),
              CountDiffering(second, Background(), 0, 0, 224, 800, true, 2));
    // Another device is asked again.
    window_->Compositor().deviceGeneration += 1;
    // The remembered answer belongs to one device generation. After the number goes up, the next
    // frame asks once more, and the frame after that relies on the new answer.
    PaintSidebar(vm);
    EXPECT_EQ(g_svgQueries, 2);
    PaintSidebar(vm);
    EXPECT_EQ(g_svgQueries, 2);
}

// A picture of the sidebar as a person sees it, saved (to SIDEBAR_SHOT, else a temporary file) and
// read back from the file.
TEST_F(SidebarDrawTest, Screenshot) {
    WindowViewModel vm = Places();
    vm.tray.item_count = 3;
    vm.tray.group_count = 1;
    vm.tray.destinations = {{L"C:\\Users\\demo\\Pictures", L"Pictures", false}};
    const std::vector<SidebarElement> elements = Layout(vm);
    const test::Pixels p = PaintSidebar(vm);
    std::filesystem::path path;
    // With the variable set, the picture goes to the named path and stays there to be looked at.
    // Otherwise it goes to the temporary folder and is deleted after reading.
    if (const char* shot = std::getenv("SIDEBAR_SHOT")) {
        path = shot;
    } else {
        path = std::filesystem::temp_directory_path() / L"quorl_sidebar_shot.png";
    }
    // Saves what the last frame left in the back buffer, so it has to follow PaintSidebar with no
    // other drawing in between.
    ASSERT_TRUE(window_->Compositor().SaveBackBufferPng(path.wstring()));
    const test::Pixels file = test::DecodePng(path.wstring());
    if (!std::getenv("SIDEBAR_SHOT")) std::filesystem::remove(path);
    // The sizes must match first, because the positions below come from the layout and are used
    // directly as pixels of the file.
    ASSERT_EQ(file.width, p.width);
    ASSERT_EQ(file.height, p.height);

    const SidebarElement* documents = Find(elements, SidebarElementKind::kRow, 0, 2);
    ASSERT_TRUE(documents);
    EXPECT_TRUE(PixelIs(file, static_cast<int>(documents->rect.right) - 6, CentreY(documents->rect), Highlight()));
    const SidebarElement* drive = Find(elements, SidebarElementKind::kDriveRow, 1, 0);
    ASSERT_TRUE(drive);
    // The bar starts 34 inside the row, so 40 is 6 pixels into its filled half, and 10 above the
    // bottom is its middle line.
    EXPECT_TRUE(PixelIs(file, static_cast<int>(drive->rect.left) + 40, static_cast<int>(drive->rect.bottom) - 10,
                        ToRgb(theme_.accent)));
    const SidebarElement* tray = Find(elements, SidebarElementKind::kTray, -1, -1);
    ASSERT_TRUE(tray);
    EXPECT_GT(CountNear(file, ToRgb(theme_.accent), static_cast<int>(tray->rect.left) + 10,
                        static_cast<int>(tray->rect.top) + 6, static_cast<int>(tray->rect.left) + 110,
                        static_cast<int>(tray->rect.top) + 28, 40),
              15);
    // The sidebar's right edge: nothing drawn from 224 DIP on.
    EXPECT_EQ(CountDiffering(file, Background(), 224, 0, file.width, file.height, true, 2), 0);
    // The last 24 columns before the edge must hold something. Along with the empty area from 224
    // on, this places the sidebar's right edge and fails for a sidebar drawn too narrow.
    EXPECT_GT(CountDiffering(file, Background(), 200, 52, 224, 768, true, 2), 0);
}

}  // namespace
}  // namespace quorl::ui
