// The staging tray of a window's own state as a person sees it: a tray of two files, its cards
// moved by the tick until they rest, built into the frame record and drawn by the renderer at the
// block's place in a 1280 x 800 window, with the system's animations off.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/tray.h"
#include "tests/app/pane_test_support.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/painter_canvas.h"
#include "tests/ui/renderer/tray_canvas.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/tray_cards.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using fluent::paint_test::Ink;
using fluent::paint_test::ToRgb;

using quorl::test::AnimationsOff;

// The high-contrast override is set through a free function, so it would outlive the fixture. Each
// test starts with it off, whatever the machine's setting, and TearDown gives it back with nullopt
// even when the test has switched it on.
class TrayPictureTest : public chrome_test::ChromeCanvasTest<1280, 800> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        SetHighContrastForTesting(false);
    }
    void TearDown() override {
        SetHighContrastForTesting(std::nullopt);
        ChromeCanvasTest::TearDown();
    }
};

app::TrayItem File(const wchar_t* path, uint64_t size) {
    app::TrayItem item;
    item.path = path;
    item.exists = true;
    item.size = size;
    item.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return item;
}

TEST_F(TrayPictureTest, ATrayOfTwoFilesShowsTwoStackedCardsAndCompare) {
    AppState state;
    state.renderer.animationsQuery = &AnimationsOff;
    // Returns true without calling the visitor, so the contents of a real C:\Work cannot reach the
    // state this way.
    state.folderTotals.core->enumerate = [](const std::wstring&, const FolderTotalsVisitor&) { return true; };
    test::AddLayoutTab(state, {L"C:\\Work"});
    SyncActiveTab(state);
    app::TrayGroup group;
    group.items = {File(L"\\\\?\\C:\\Work\\draft.txt", 1536), File(L"\\\\?\\C:\\Work\\final.txt", 2048)};
    // Entered by hand as 1536 + 2048; a change to either size above has to be carried over here.
    group.total_bytes = 3584;
    state.tray.groups = {group};
    // The tick returns true while a card still moves. The limit of 6000 ends the loop after five
    // simulated seconds if the cards never rest, and the assertion after it tells that exit from
    // the good one.
    uint64_t now = 1000;
    while (TickTrayAnimations(state, now) && now < 6000) now += 16;
    ASSERT_FALSE(TickTrayAnimations(state, now + 16)) << "the cards have come to rest";

    const WindowViewModel vm = BuildWindowViewModel(state, false);
    ASSERT_EQ(vm.tray.card_count, 2);
    ASSERT_EQ(vm.tray.cards.size(), 2u);
    EXPECT_FLOAT_EQ(vm.tray.cards[0].depth, 0.0f);
    EXPECT_FLOAT_EQ(vm.tray.cards[1].depth, 1.0f);
    EXPECT_EQ(vm.tray.cards[0].name, L"draft.txt");
    EXPECT_TRUE(vm.tray.compare_available);

    // The panel and the places below come from the layout functions, so the probes move along with
    // the layout. The two size checks stop the test before an empty panel could make the ink
    // counts meaningless.
    const D2D1_RECT_F panel = renderer_.TrayPanelRect(vm, 1280, 800);
    ASSERT_GT(panel.right - panel.left, 100.0f);
    ASSERT_GT(panel.bottom - panel.top, 100.0f);
    const D2D1_RECT_F card = LayoutTrayCard(panel, vm.tray.icon_size, 1.0f);
    const D2D1_RECT_F compare = TrayFooterLayout(panel, 1.0f, 2, 0.0f, true).compare;

    const Theme dark = BuildTheme(true, tray_test::kTestAccent);
    const uint32_t bg = ToRgb(dark.background);
    const test::Pixels p = Paint(dark, dark.background, [&] { renderer_.DrawTrayPanel(vm, panel, dark); });
    const int cardArea = static_cast<int>((card.right - card.left) * (card.bottom - card.top));
    EXPECT_GT(Ink(p, card, bg, 6), cardArea * 3 / 4) << "the front card's surface fills its place";
    // The ground for the text is read from the picture itself, near the card's right top corner,
    // so the letters are counted against the card's surface and not against the window's
    // background.
    EXPECT_GT(Ink(p, D2D1_RECT_F{card.left + 70, card.top + 8, card.right - 10, card.bottom - 8},
                  test::Rgb(p.At(static_cast<int>(card.right) - 6, static_cast<int>(card.top) + 4)), 40),
              30)
        << "its name and folder";
    EXPECT_GT(Ink(p, compare, bg, 24), 20) << "\u21C4 Compare";
    // Nothing of the tray is drawn outside its block.
    EXPECT_EQ(Ink(p, D2D1_RECT_F{0, 0, 1280, panel.top - 4}, bg, 3), 0) << "above";
    EXPECT_EQ(Ink(p, D2D1_RECT_F{panel.right + 4, 0, 1280, 800}, bg, 3), 0) << "right";
    EXPECT_EQ(Ink(p, D2D1_RECT_F{0, panel.bottom + 4, 1280, 800}, bg, 3), 0) << "below";

    // In high contrast (no shadows) the second card shows exactly under the front card, and no
    // third one under it.
    SetHighContrastForTesting(true);
    const Theme contrast = tray_test::ContrastTheme();
    const uint32_t surface = ToRgb(contrast.flyoutBackground);
    const uint32_t contrastBg = ToRgb(contrast.background);
    // The same view model and panel are drawn again, so the card's place from before still holds;
    // the theme and the override are what changed.
    const test::Pixels h = Paint(contrast, contrast.background, [&] { renderer_.DrawTrayPanel(vm, panel, contrast); });
    const int mid = static_cast<int>((card.left + card.right) / 2);
    const int below = static_cast<int>(card.bottom);
    // Four pixels below the front card there is still card surface and thirteen pixels below there
    // is background, so the second card's lower edge lies between the two.
    EXPECT_LE(fluent::paint_test::ChannelDistance(test::Rgb(h.At(mid, below + 4)), surface), 3) << "the second card";
    EXPECT_LE(fluent::paint_test::ChannelDistance(test::Rgb(h.At(mid, below + 13)), contrastBg), 3) << "no third card";
    EXPECT_LE(fluent::paint_test::ChannelDistance(test::Rgb(h.At(mid, static_cast<int>(card.top) + 3)), surface), 3)
        << "the front card";
}

}  // namespace
}  // namespace quorl::ui
