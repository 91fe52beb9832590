// The popup menu's window and pictures: the window it shows, where it lands on the screen, how a long
// list scrolls, the picture it draws (through RenderToPng), the test seam, and the loop's answers to a
// second Popup, a close request and a quit message, all driven by messages (no pointer).

#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/popups/fluent_menu_fixture.h"
#include "ui/graphics/window_material.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl::ui::menu_test {
namespace {

using test::Pixels;

// The class adds nothing to its base; it gives these tests a suite name and lets the picture
// fixture below build on the same menu_ and owner_.
class MenuWindowTest : public MenuTestBase {};

TEST_F(MenuWindowTest, OpensANonActivatingLayeredPopupAndLeavesTheOwnerInFront) {
    HWND found = nullptr;
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    HWND foreground = nullptr;
    bool visible = false;
    // The popup call returns only once the menu has ended, so the step reads the live window state
    // into locals and the checks follow afterwards. Everything must be read before Dismiss(): the
    // window is hidden by the time the call returns, and IsWindowVisible() would then answer
    // false.
    const uint32_t chosen = PopupWith(POINT{100, 100}, Entries(3), {[&] {
        found = FindMenuWindow(L"QuorlMenu");
        style = GetWindowLongPtrW(found, GWL_STYLE);
        exStyle = GetWindowLongPtrW(found, GWL_EXSTYLE);
        foreground = GetForegroundWindow();
        visible = IsWindowVisible(found) != FALSE;
        menu_.Dismiss();
        return true;
    }});
    EXPECT_EQ(chosen, 0u);
    // The left side was found while the menu was open and the right side is read after it closed,
    // so equality also shows that closing keeps the window handle. The visibility check below
    // rules out two null handles matching.
    EXPECT_EQ(found, menu_.window.Get());
    EXPECT_TRUE(visible);
    EXPECT_EQ(style & WS_POPUP, WS_POPUP);
    // Masking first means the window may carry further extended styles, but all three of these
    // must be set.
    const LONG_PTR wanted = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
    EXPECT_EQ(exStyle & wanted, wanted);
    EXPECT_EQ(GetWindow(found, GW_OWNER), owner_->Hwnd());
    EXPECT_EQ(foreground, owner_->Hwnd());
    EXPECT_FALSE(IsWindowVisible(menu_.window.Get()));
    EXPECT_FALSE(menu_.isOpen);
    // Labels are measured in the very format the rows are drawn in.
    EXPECT_EQ(menu_.mainLayout.labelFormat.Get(), menu_.painter.BodyFormat());
}

TEST_F(MenuWindowTest, KeepsInsideTheWorkAreaAndOpensDropDownsAboveTheirAnchorNearTheBottom) {
    const RECT work = WorkAreaAt(POINT{100, 100});
    RECT frame{};
    // The point lies 10 pixels from the right edge, far too little for the menu, so it has to be
    // shifted left until its frame ends at the work area's edge.
    PopupWith(POINT{work.right - 10, work.top + 50}, Entries(3), {[&] {
        GetWindowRect(menu_.window.Get(), &frame);
        menu_.Dismiss();
        return true;
    }});
    EXPECT_EQ(frame.right, work.right);
    // The window is 40 pixels wider than the panel: a margin of 20 on each side, which the
    // position and pixel arithmetic in the other tests also relies on.
    EXPECT_EQ(frame.right - frame.left, menu_.mainLayout.width + 40);

    // The anchor ends 10 pixels above the bottom of the work area, so four rows cannot fit below
    // it and the list has to open upwards.
    const RECT anchor{200, work.bottom - 40, 320, work.bottom - 10};
    // The steps are handed over before DropDown() is called, because that call does not return
    // until one of them dismisses the menu.
    owner_->RunSteps(menu_, {[&] {
        // From here frame is not a rectangle of edges: left and top hold the menu's own position
        // fields, while right and bottom are filled with the window's width and height.
        frame = RECT{menu_.windowX, menu_.windowY, 0, 0};
        RECT shown{};
        GetWindowRect(menu_.window.Get(), &shown);
        frame.right = shown.right - shown.left;
        frame.bottom = shown.bottom - shown.top;
        menu_.Dismiss();
        return true;
    }});
    EXPECT_EQ(menu_.DropDown(anchor, Entries(4)), 0u);
    // Top plus height gives the window's lower edge, and taking off the 20 pixel margin gives the
    // panel's. With a work area ending at 1040, the anchor's top is 1000, the panel must end at
    // 996 and the window at 1016.
    const int32_t panelBottom = frame.top + frame.bottom - 20;
    EXPECT_EQ(panelBottom, anchor.top - 4);
    EXPECT_EQ(frame.left, anchor.left - 20);
    EXPECT_EQ(menu_.slideDirection, 1);  // the glide runs upwards
    EXPECT_GE(frame.right - 40, anchor.right - anchor.left);  // at least as wide as the anchor
}

TEST_F(MenuWindowTest, LongListsScrollInTheWorkAreaAndRowLimitsShowThatManyRows) {
    const RECT work = WorkAreaAt(POINT{100, 100});
    bool scrollable = false;
    float viewport = 0;
    RECT frame{};
    PopupWith(POINT{100, work.top}, Entries(200), {[&] {
        scrollable = menu_.scrollable;
        viewport = menu_.VisibleListHeight();
        GetWindowRect(menu_.window.Get(), &frame);
        menu_.Dismiss();
        return true;
    }});
    // This is a precondition for the checks below: the full list must be taller than the work
    // area, or nothing would need to scroll. The layout height is that of all 200 rows, not of the
    // visible part.
    ASSERT_GT(menu_.mainLayout.height, work.bottom - work.top);
    EXPECT_TRUE(scrollable);
    // The margins count towards the space as well. A work area 1040 high leaves a viewport of
    // 1000, and the window then fills the 1040 exactly.
    EXPECT_FLOAT_EQ(viewport, static_cast<float>(work.bottom - work.top - 40));
    EXPECT_EQ(frame.bottom - frame.top, 40 + static_cast<int32_t>(std::ceil(viewport)));

    // The limit has to be set before each popup that wants it, since the popup puts it back to 0,
    // as checked at the end.
    menu_.maxRows = 9;
    PopupWith(POINT{100, work.top}, Entries(30), {[&] {
        scrollable = menu_.scrollable;
        viewport = menu_.VisibleListHeight();
        GetWindowRect(menu_.window.Get(), &frame);
        menu_.Dismiss();
        return true;
    }});
    EXPECT_FALSE(scrollable);
    EXPECT_FLOAT_EQ(viewport, menu_.mainLayout.RowTop(9) + 4);
    // Nine rows of 36 plus an inset of 4 above and below make 332, and the margins bring the
    // window to 372. The work area must be at least that high for the row limit to decide the
    // size.
    EXPECT_FLOAT_EQ(viewport, 4 + 9 * 36 + 4);
    EXPECT_EQ(frame.bottom - frame.top, 40 + 9 * 36 + 8);
    EXPECT_EQ(menu_.maxRows, 0);  // a one-shot option
}

TEST_F(MenuWindowTest, AnEmptyListShowsNothing) {
    // No steps are queued here, so the call must return by itself; a menu that entered its loop
    // would have nothing to dismiss it.
    EXPECT_EQ(menu_.Popup(POINT{100, 100}, {}), 0u);
    EXPECT_FALSE(menu_.isOpen);
    EXPECT_FALSE(IsWindowVisible(menu_.window.Get()));
}

TEST_F(MenuWindowTest, TheHookSeesTheDropDownsEntriesWithCheckMarksAndTheOneShotsAreReset) {
    std::vector<FluentMenuItem> seen;
    // The hook stands in for the real popup: its return value becomes the result of DropDown() and
    // no window is shown. The entries are copied out because the checks run after the call.
    SetFluentMenuPopupHookForTesting([&](FluentMenu&, POINT, const std::vector<FluentMenuItem>& entries) {
        seen = entries;
        return 42u;
    });
    std::vector<FluentMenuItem> entries = Entries(3);
    entries[1].isChecked = true;
    // The entry gets an icon of its own so that the check below can tell replacement from filling
    // an empty field: the hook must receive the check mark instead of this glyph.
    entries[1].icon = L"\uE8A7";
    // A value other than 0 makes the reset visible. The hook still receives all three entries, so
    // the limit does not shorten the list passed to it.
    menu_.maxRows = 2;
    EXPECT_EQ(menu_.DropDown(RECT{10, 10, 50, 30}, std::move(entries)), 42u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].icon, L"\uE73E");
    EXPECT_TRUE(seen[0].icon.empty());
    EXPECT_EQ(menu_.maxRows, 0);
    EXPECT_FALSE(menu_.hasAnchor);
    EXPECT_FALSE(IsWindowVisible(menu_.window.Get()));
}

TEST_F(MenuWindowTest, ASecondPopupOnTheOpenMenuAnswersAtOnceAndTheOwnerClosesAfterTheMenu) {
    // Both start values are ones the checks reject, so the test cannot pass if a step never runs.
    uint32_t nested = 99;
    bool closedWhileOpen = true;
    PopupWith(POINT{100, 100}, Entries(3), {[&] {
                  nested = menu_.Popup(POINT{200, 200}, Entries(2));
                  // SendMessageW() calls the owner's window procedure directly, so the first close
                  // request is counted before this step returns, while the menu is still open.
                  SendMessageW(owner_->Hwnd(), WM_CLOSE, 0, 0);
                  return true;
              },
                                            [&] {
                                                closedWhileOpen = owner_->Seen().closed;
                                                menu_.Dismiss();
                                                return true;
                                            }});
    EXPECT_EQ(nested, 0u);
    EXPECT_EQ(menu_.mainLayout.Count(), 3);  // the open menu kept its entries
    EXPECT_FALSE(closedWhileOpen);
    // The count is still 1 after the menu has ended: the second request waits in the message
    // queue, and the owner closes only when the loop below dispatches it.
    EXPECT_EQ(owner_->Seen().closeRequests, 1);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_TRUE(owner_->Seen().closed);
    EXPECT_EQ(owner_->Seen().closeRequests, 2);
}

TEST_F(MenuWindowTest, AQuitMessageEndsTheMenuAndIsPostedAgain) {
    // The step does not call Dismiss(), so the quit message alone has to end the menu's loop.
    const uint32_t chosen = PopupWith(POINT{100, 100}, Entries(3), {[&] {
        PostQuitMessage(7);
        return true;
    }});
    EXPECT_EQ(chosen, 0u);
    EXPECT_FALSE(menu_.isOpen);
    MSG message{};
    // The menu's loop has already taken the message once, so finding it here with its exit code
    // shows it was posted again for the outer loop. PM_REMOVE also takes it off the queue, where
    // it could otherwise end the loop of a later test on this thread.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(MenuWindowTest, OpensOpaqueWhereTheTranslucentBackdropCannotBeMade) {
    // The owner's presented frame is kept for the backdrop; where the blur is missing (Wine) or command
    // lists record nothing, the panel is drawn without shadow or backdrop, and the menu still opens.
    SetPopupTranslucency(true);
    // A frame must be presented before the menu opens, because the backdrop is made from the copy
    // kept of it.
    owner_->DrawFrame(D2D1_COLOR_F{0.9f, 0.1f, 0.1f, 1});
    ASSERT_TRUE(owner_->Compositor().frameCopy);
    bool opened = false;
    PopupWith(POINT{100, 100}, Entries(3), {[&] {
        opened = menu_.isOpen && IsWindowVisible(menu_.window.Get());
        menu_.Dismiss();
        return true;
    }});
    EXPECT_TRUE(opened);
    // The expected value is asked for at run time, so the test holds whether or not the system
    // allows transparency.
    EXPECT_EQ(menu_.translucent, IsTransparencyAllowed());
}

// ---- The picture ---------------------------------------------------------------------------------------

class MenuPictureTest : public MenuWindowTest {
protected:
    // Sets the theme and accent, renders the menu to a file and decodes it again, so the tests
    // judge the written PNG. A highlightRow of -1 lights no row. The render check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    Pixels Picture(bool dark, int32_t highlightRow, std::vector<FluentMenuItem> entries) {
        menu_.SetAccent(dark, D2D1_COLOR_F{0, 0.47f, 0.84f, 1});
        const std::wstring path = dir_.Child(dark ? L"dark.png" : L"light.png");
        EXPECT_TRUE(menu_.RenderToPng(path, std::move(entries), highlightRow));
        return test::DecodePng(path);
    }
    test::TempDir dir_;
};

bool Near(uint32_t pixel, uint32_t rgb, int tolerance) { return test::NearRgb(pixel, rgb, tolerance); }

TEST_F(MenuPictureTest, PanelRowsAndMarginsInBothThemes) {
    struct Case {
        bool dark;
        uint32_t panel;
    } cases[] = {{false, 0xF9F9F9}, {true, 0x2B2B2B}};
    for (const Case& c : cases) {
        std::vector<FluentMenuItem> entries = Entries(4);
        entries[1].separatorAfter = true;
        const Pixels pixels = Picture(c.dark, 2, std::move(entries));
        ASSERT_FALSE(pixels.Empty());
        const FluentMenuLayout& layout = menu_.mainLayout;
        EXPECT_EQ(pixels.width, layout.width + 40);
        EXPECT_EQ(pixels.height, layout.height + 40);
        // The corners lie in the margin outside the panel, so their alpha, the top byte of the
        // pixel, must be 0.
        for (const POINT corner : {POINT{0, 0}, POINT{pixels.width - 1, 0}, POINT{0, pixels.height - 1},
                                   POINT{pixels.width - 1, pixels.height - 1}}) {
            EXPECT_EQ(pixels.At(corner.x, corner.y) >> 24, 0u) << corner.x << "," << corner.y;
        }
        const int middle = 20 + layout.width / 2;
        // Row 22 of the picture is 2 pixels inside the panel and above the first row, which starts
        // at 24, so only the panel's own colour can be there.
        EXPECT_TRUE(Near(pixels.At(middle, 22), c.panel, 1)) << std::hex << pixels.At(middle, 22);
        // The highlighted row is filled where no ink lies (the empty icon column); the others are not.
        const int column = 20 + 20;
        // Turns a row index into a picture coordinate. Row 1 starts at 4 + 36 = 40 in the panel,
        // so its middle is 20 + 40 + 18 = 78; row 2 lies lower by the separator's gap as well.
        const auto rowMiddle = [&](int row) { return 20 + static_cast<int>(layout.RowTop(row) + layout.rowHeight / 2); };
        const uint32_t lit = pixels.At(column, rowMiddle(2));
        const uint32_t plain = pixels.At(column, rowMiddle(1));
        EXPECT_TRUE(Near(plain, c.panel, 1)) << std::hex << plain;
        EXPECT_FALSE(Near(lit, c.panel, 2)) << std::hex << lit;
        EXPECT_EQ(lit >> 24, 0xFFu);
        // Label ink: present in every row, and only inside rows (never in the insets or the gap).
        std::vector<int> inkPerRow(4, 0);
        int strayInk = 0;
        for (int y = 20; y < 20 + layout.height; ++y) {
            // The scan starts behind the 40 pixel icon column and stops 16 short of the panel's
            // right edge, which leaves the border there out of the ink count.
            for (int x = 20 + 40; x < 20 + layout.width - 16; ++x) {
                const uint32_t p = pixels.At(x, y);
                // The green channel serves as brightness. The panels, at 0xF9 and 0x2B, lie well
                // on the far side of both thresholds, so only text counts as ink.
                const int level = static_cast<int>((p >> 8) & 0xFF);
                const bool ink = c.dark ? level > 0x90 : level < 0x70;
                if (!ink) continue;
                // RowAt() works in panel coordinates, hence the margin is taken off; a negative
                // result means an inset or the separator's gap.
                const int32_t row = layout.RowAt(static_cast<float>(y - 20));
                if (row < 0) {
                    ++strayInk;
                } else {
                    ++inkPerRow[static_cast<size_t>(row)];
                }
            }
        }
        EXPECT_EQ(strayInk, 0);
        for (int row = 0; row < 4; ++row) EXPECT_GT(inkPerRow[static_cast<size_t>(row)], 10) << row;
    }
}

TEST_F(MenuPictureTest, AnEmptyListWritesNothing) {
    const std::wstring path = dir_.Child(L"none.png");
    EXPECT_FALSE(menu_.RenderToPng(path, {}, -1));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MenuPictureTest, BitmapIconsShowAndInvalidOnesAreSkipped) {
    auto red = std::make_shared<common::MenuIconPixels>();
    red->width = 16;
    red->height = 16;
    red->pixels.assign(256, 0xFFFF0000u);
    auto tooLarge = std::make_shared<common::MenuIconPixels>();
    // The pixel count matches the size here, so the size alone can be the reason for rejection.
    // The next record is the reverse: an accepted size with 100 pixels instead of 256.
    tooLarge->width = 65;
    tooLarge->height = 65;
    tooLarge->pixels.assign(65 * 65, 0xFFFF0000u);
    auto wrongCount = std::make_shared<common::MenuIconPixels>();
    wrongCount->width = 16;
    wrongCount->height = 16;
    wrongCount->pixels.assign(100, 0xFFFF0000u);
    std::vector<FluentMenuItem> entries = Entries(4);
    entries[0].iconPixels = red;
    entries[1].iconPixels = tooLarge;
    entries[2].iconPixels = wrongCount;
    // Rows 0 and 3 share one record, which is why the cache must end up with a single entry; the
    // two rejected records must not add any.
    entries[3].iconPixels = red;
    entries[3].enabled = false;
    const Pixels pixels = Picture(false, -1, std::move(entries));
    ASSERT_FALSE(pixels.Empty());
    const FluentMenuLayout& layout = menu_.mainLayout;
    const auto redIn = [&](int row) {
        int count = 0;
        const int top = 20 + static_cast<int>(layout.RowTop(row));
        for (int y = top; y < top + static_cast<int>(layout.rowHeight); ++y) {
            for (int x = 20; x < 20 + 40; ++x) {
                const uint32_t p = pixels.At(x, y);
                // The light panel has a high red value too, so the green limit is what separates
                // icon pixels from the background.
                if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0xC0) ++count;
            }
        }
        return count;
    };
    EXPECT_GT(redIn(0), 150);
    EXPECT_EQ(redIn(1), 0);
    EXPECT_EQ(redIn(2), 0);
    // At 0.45 over a panel of 0xF9, green becomes about 0.55 * 249 = 137, still under the limit of
    // 192, and red stays near 252.
    EXPECT_GT(redIn(3), 100);  // dimmed to 0.45, still reddish over the light panel
    EXPECT_EQ(menu_.iconCache.size(), 1u);  // one record, converted once
}

TEST_F(MenuPictureTest, AnAccentTextIsDrawnInTheAccentColourEvenWhenDisabled) {
    std::vector<FluentMenuItem> entries = Entries(3);
    // Rows 1 and 2 are both disabled and differ only in accentText, so any blue in row 2 comes
    // from that flag.
    entries[1].enabled = false;
    entries[2].enabled = false;
    entries[2].accentText = true;
    const Pixels pixels = Picture(false, -1, std::move(entries));
    ASSERT_FALSE(pixels.Empty());
    const FluentMenuLayout& layout = menu_.mainLayout;
    // Pixels of the label's ink that lean to the accent's blue; the light panel and the grey or
    // black texts have none.
    const auto blueIn = [&](int row) {
        int count = 0;
        const int top = 20 + static_cast<int>(layout.RowTop(row));
        for (int y = top; y < top + static_cast<int>(layout.rowHeight); ++y) {
            for (int x = 20; x < pixels.width - 20; ++x) {
                const uint32_t p = pixels.At(x, y);
                const int r = static_cast<int>((p >> 16) & 0xFF);
                const int b = static_cast<int>(p & 0xFF);
                // Picture() sets an accent with red 0 and blue about 214. Blended over the neutral
                // panel, an edge pixel passes this margin once the glyph covers roughly 28 percent
                // of it.
                if (b > r + 60) ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(blueIn(0), 0) << "an ordinary entry";
    EXPECT_EQ(blueIn(1), 0) << "a disabled entry";
    EXPECT_GT(blueIn(2), 20) << "the accent text";
}

}  // namespace
}  // namespace quorl::ui::menu_test
