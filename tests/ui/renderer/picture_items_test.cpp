// The items of the picture-centred views drawn by the pane body into a real window and read back:
// icons at the item layout's icon squares, names wrapped under large icons (and laid out once, not
// in every frame), a folder's size under its name, the expanded name of the single selected item,
// and the detail lines and drive bars of tiles and content view; with the helpers they are placed by.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/ui/chrome_canvas.h"
#include "tests/ui/renderer/item_view_pixels.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/icon_names.h"
#include "ui/renderer/picture_item_texts.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using namespace item_pixels;

using quorl::test::kTestAccent;
// These sizes are used for the canvas, for the body that is drawn and for the layout the tests
// compute themselves. They have to agree, or the rectangles would not match the pixels read back.
constexpr int kPictureItemsWidth = 640;
constexpr int kPictureItemsHeight = 420;

using quorl::test::AnimationsOff;

// Counts the pixels of a rectangle whose colour is within the tolerance of rgb. The edges are cut
// to whole pixels, the right and bottom ones are excluded, and the area is limited to the bitmap,
// so a rectangle that hangs over the edge counts its visible part and one wholly outside gives 0.
int CountNear(const test::Pixels& p, uint32_t rgb, float x0, float y0, float x1, float y1, int tolerance) {
    int count = 0;
    for (int y = std::max(static_cast<int>(y0), 0); y < std::min(static_cast<int>(y1), p.height); ++y) {
        for (int x = std::max(static_cast<int>(x0), 0); x < std::min(static_cast<int>(x1), p.width); ++x) {
            count += ChannelDistance(test::Rgb(p.At(x, y)), rgb) <= tolerance;
        }
    }
    return count;
}

// Builds the view of an ordinary folder with exactly these entries. Nothing is read from disk for
// the listing, so the address need not exist.
PaneView Pane(std::vector<fs::DirEntry> entries, ViewMode mode) {
    PaneView view;
    view.address = L"C:\\Pictures test";
    view.is_real_folder = true;
    view.has_location = true;
    view.view_mode = mode;
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
    return view;
}

// The system image list's index for a name of those attributes.
int PictureItemsShellIndex(DWORD attributes) {
    // SHGFI_USEFILEATTRIBUTES makes the shell answer from the attributes without looking for the
    // file, so the name is arbitrary. An index alone is requested and no icon handle, so there is
    // nothing to destroy afterwards.
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(L"dummy", attributes, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES)) {
        return -1;
    }
    return info.iIcon;
}

// --- Helpers ----------------------------------------------------------------------------------------

TEST(TaggedLargeIconNameRectTest, TheNameAndItsDotsAreCentredAsOneGroupOnOneLine) {
    // The box is 96 wide and 38 high. The group's width is a gap of 4, the text and the dots; half
    // of what is left over moves the box's left edge in, while its right edge stays. The height is
    // cut to one line of 24 times the scale: 50 + 24 = 74.
    const D2D1_RECT_F name{100, 50, 196, 88};
    const struct {
        const char* name;
        float text;
        int32_t tags;
        float scale;
        float left;
        float bottom;
    } cases[] = {
        // 4 + 40 + 8 = 52 of 96: moved right by 22.
        {"one tag", 40, 1, 1, 122, 74},
        // 4 + 40 + 3 x 8 + 2 x 4 = 76: moved by 10.
        {"three tags", 40, 3, 1, 110, 74},
        // 96 - 70 - 4 = 22 leave no room for 3 dots (32): they overlap, 8 + 16 x 0.52 = 16.32.
        {"three tags without room", 70, 3, 1, 100 + (96 - 90.32f) / 2, 74},
        {"a name as wide as the box", 120, 2, 1, 100, 74},
        // At scale 2 the box is 24 DIP = 48 px high at most: the whole 38 px here.
        {"scale 2", 20, 1, 2, 100 + (96 - 8 - 20 - 16) / 2.0f, 88},
    };
    // A text wider than the box leaves nothing to share out, so its left edge stays at 100 and is
    // not moved outside. At scale 2 the gap and the dot double to 8 and 16 but the text is already
    // in pixels: (96 - 8 - 20 - 16) / 2 = 26.
    for (const auto& c : cases) {
        const D2D1_RECT_F box = TaggedLargeIconNameRect(name, c.text, c.tags, c.scale);
        EXPECT_NEAR(box.left, c.left, 0.01f) << c.name;
        EXPECT_EQ(box.right, name.right) << c.name;
        EXPECT_EQ(box.top, name.top) << c.name;
        EXPECT_NEAR(box.bottom, c.bottom, 0.01f) << c.name;
    }
}

// The line is joined from the parts that have text, so a missing type or size leaves no separator
// behind. A row with a detail text of its own shows that instead of everything else, the date
// included.
TEST(ItemDetailLineTest, SecondLineElseTypeSizeAndInContentViewTheDate) {
    RowPresentation file;
    file.type_text = L"Text Document";
    file.size_text = L"2.00 KB";
    file.modified_text = L"2024-11-02 08:00";
    RowPresentation folder;
    folder.type_text = L"File folder";
    RowPresentation bare;
    bare.size_text = L"12 B";
    bare.modified_text = L"2024-11-02 08:00";
    RowPresentation hit = file;
    hit.detail_text = L"line 3: the hit";
    // The rows are held by reference, so they must be declared before the table and outlive it.
    const struct {
        const char* name;
        const RowPresentation& row;
        bool content;
        std::wstring line;
    } cases[] = {
        {"a tile", file, false, L"Text Document \u00B7 2.00 KB"},
        {"a content row", file, true, L"Text Document \u00B7 2.00 KB \u00B7 2024-11-02 08:00"},
        {"a folder tile", folder, false, L"File folder"},
        {"no type", bare, true, L"12 B \u00B7 2024-11-02 08:00"},
        {"a second line", hit, true, L"line 3: the hit"},
        {"a second line in tiles", hit, false, L"line 3: the hit"},
    };
    for (const auto& c : cases) EXPECT_EQ(ItemDetailLine(c.row, c.content), c.line) << c.name;
}

// --- Drawn ------------------------------------------------------------------------------------------

class PictureItemsTest : public chrome_test::ChromeCanvasTest<kPictureItemsWidth, kPictureItemsHeight> {
protected:
    // Scale 1 makes a DIP one pixel, so layout rectangles can be used directly as pixel positions.
    // With animations off and the frame time fixed, two paints of the same view do not differ
    // because of when they were made.
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        renderer_.animationsQuery = &AnimationsOff;
        renderer_.frameTimeMs = 1000;
        theme_ = BuildTheme(false, kTestAccent);
    }
    void TearDown() override {
        // The window handle is taken from the renderer before the base class tears down, so that
        // the renderer does not keep it longer than the test.
        renderer_.SetNotifyWindow(nullptr);
        ChromeCanvasTest::TearDown();
    }

    // Paints one frame of the pane body over the theme's background and reads it back. The frame
    // number goes up with each call, so repeated calls count as successive frames, which the icon
    // loading and name layout tests rely on.
    test::Pixels Body(const PaneView& view) {
        return Paint(theme_, theme_.background, [&] {
            renderer_.frameId += 1;
            renderer_.DrawPaneBody(view, 0, 0, kPictureItemsWidth, kPictureItemsHeight, theme_, 0, -1, true, 0);
        });
    }

    // Builds the layout the drawing is expected to follow, from the same mode, body and row
    // height. The body starts at 0, 0 because DrawPaneBody is given no header here. It is valid
    // for views without groups at scale 1.
    ItemLayout Layout(const PaneView& view) const {
        const D2D1_RECT_F body{0, 0, static_cast<float>(kPictureItemsWidth), static_cast<float>(kPictureItemsHeight)};
        return BuildItemLayout(view.view_mode, body, PaneViewRowCount(view), 0, 0, 1.0f,
                               renderer_.PaneRowHeight(view, body), nullptr);
    }

    uint32_t Background() const { return ToRgb(theme_.background); }
    // The width a line in the small text format should have. Tests compare it with the width of
    // the drawn ink and allow a few pixels, as glyphs do not fill their advance widths exactly.
    float SmallWidth(const std::wstring& text) const { return renderer_.MeasureText(text, 1); }

    Theme theme_{};
};

TEST_F(PictureItemsTest, FoldersKnownToBeEmptyHaveTheirGlyphInTheLayoutsIconSquares) {
    std::vector<fs::DirEntry> entries;
    for (int i = 0; i < 6; ++i) entries.push_back(Folder(L"Empty " + std::to_wstring(i)));
    for (const ViewMode mode : {ViewMode::kLargeIcons, ViewMode::kTiles, ViewMode::kContent, ViewMode::kList}) {
        PaneView view = Pane(entries, mode);
        // The set is keyed by the entry's name, so these strings have to match the ones the
        // folders were created with.
        for (int i = 0; i < 6; ++i) view.folder_size_sets[kFolderSizeEmptySet].insert(L"Empty " + std::to_wstring(i));
        const ItemLayout layout = Layout(view);
        const test::Pixels p = Body(view);
        for (int32_t i = 0; i < 6; ++i) {
            const D2D1_RECT_F icon = layout.IconRect(i);
            // Guards the fractions below: with an empty or tiny square they would be met by almost
            // no ink.
            ASSERT_GT(icon.right - icon.left, 10.0f) << static_cast<int>(mode);
            const Ink inside = InkIn(p, Background(), icon.left, icon.top, icon.right, icon.bottom, 30);
            // The glyph has to fill more than a fifth of its square. For one of 16 x 16 that is
            // 51.2, so at least 52 pixels, which a few stray edge pixels cannot reach.
            EXPECT_GT(inside.count, (icon.right - icon.left) * (icon.bottom - icon.top) / 5)
                << "item " << i << " in mode " << static_cast<int>(mode);
            // The glyph's back and front: nothing of it leaves the square.
            const D2D1_RECT_F cell = layout.ItemRect(i);
            // The strip from the cell's left edge to the icon is as high as the icon and stops one
            // pixel short of it, which leaves room for a smoothed edge.
            const Ink besides = InkIn(p, Background(), cell.left, icon.top, icon.left - 1, icon.bottom, 30);
            EXPECT_EQ(besides.count, 0) << "item " << i << " in mode " << static_cast<int>(mode);
        }
    }
}

TEST_F(PictureItemsTest, FilesShowTheShellsIconInTheLayoutsIconSquaresOnceItIsLoaded) {
    ShellIconCache& cache = services_.shellIcons;
    // The lookup is replaced so that it does not depend on the names: the folder key gives the
    // folder icon, and any other key gives the icon of a plain file. The four files therefore
    // share one index.
    cache.indexLookup = [](std::wstring_view key) {
        return PictureItemsShellIndex(key == L"GEN:<dir>" ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    };
    const HWND hwnd = window_->Hwnd();
    // The renderer gets the window so that it can ask for a repaint there when icons arrive; the
    // loop below waits for that.
    renderer_.SetNotifyWindow(hwnd);
    PaneView view = Pane({File(L"a.txt"), File(L"b.bin"), File(L"c.dat"), File(L"d.log")}, ViewMode::kMediumIcons);
    const ItemLayout layout = Layout(view);

    // The generic icon stands in until the worker has the icons; the frames go on until it has.
    const auto allInked = [&](const test::Pixels& p) {
        // Fifty inked pixels in each of the four squares count as an icon. One empty square is
        // enough to go on waiting.
        for (int32_t i = 0; i < 4; ++i) {
            const D2D1_RECT_F icon = layout.IconRect(i);
            if (InkIn(p, Background(), icon.left, icon.top, icon.right, icon.bottom, 30).count < 50) return false;
        }
        return true;
    };
    test::Pixels p = Body(view);
    // A deadline instead of a number of frames, because the icons are loaded on another thread and
    // the time that takes varies. The loop also ends there if they do not come, and the assertion
    // after it then reports the failure.
    const ULONGLONG deadline = GetTickCount64() + 20'000;
    while (!allInked(p) && GetTickCount64() < deadline) {
        // Validating the window first removes a repaint request that was already seen, so the wait
        // really blocks until a new one comes or a second has passed. The second keeps the loop
        // going if a request was missed.
        ValidateRect(hwnd, nullptr);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_PAINT);
        p = Body(view);
    }
    ASSERT_TRUE(allInked(p)) << "every file shows an icon";
    for (int32_t i = 0; i < 4; ++i) {
        const D2D1_RECT_F icon = layout.IconRect(i);
        const D2D1_RECT_F name = layout.NameRect(i);
        // The search area reaches 6 pixels beyond the square on three sides, so an icon drawn too
        // large or out of place would show up. Below, it ends at the name's top, because the text
        // would otherwise count as ink of the icon.
        const Ink ink = InkIn(p, Background(), icon.left - 6, icon.top - 6, icon.right + 6, name.top, 30);
        EXPECT_GE(ink.left, icon.left - 0.5f) << i;
        EXPECT_LE(ink.right, icon.right + 0.5f) << i;
        EXPECT_GE(ink.top, icon.top - 0.5f) << i;
        EXPECT_LE(ink.bottom, icon.bottom + 0.5f) << "the icon stands on the square's bottom " << i;
    }
}

TEST_F(PictureItemsTest, ALargeIconsNameWrapsOnTwoLinesAndAFolderWithASizeOnOneAboveIt) {
    PaneView view = Pane({File(L"Quarterly planning notes.docx"), Folder(L"Quarterly planning notes")},
                           ViewMode::kLargeIcons);
    // The size text makes the folder give up its second name line. Its name is also in the
    // secondary set, which has the size drawn in the lighter colour checked at the end.
    view.folder_size_texts[L"Quarterly planning notes"] = L"12.3 MB";
    view.folder_size_sets[kFolderSizeSecondarySet] = {L"Quarterly planning notes"};
    const ItemLayout layout = Layout(view);
    const test::Pixels p = Body(view);

    const D2D1_RECT_F fileName = layout.NameRect(0);
    // The two samples leave a gap between 13 and 18 pixels below the top, so that descenders of
    // the first line are not taken for a second line.
    const Ink fileFirst = InkIn(p, Background(), fileName.left, fileName.top, fileName.right, fileName.top + 13);
    const Ink fileSecond = InkIn(p, Background(), fileName.left, fileName.top + 18, fileName.right, fileName.bottom);
    EXPECT_GT(fileFirst.count, 20);
    EXPECT_GT(fileSecond.count, 20) << "a file's name goes on to its second line";
    const float centre = (fileName.left + fileName.right) / 2.0f;
    // The ink's edges are the first and last inked columns, so one is added to get the far side.
    // Ink in columns 10 to 19 is 10 wide and has its centre at (10 + 19 + 1) / 2 = 15.
    EXPECT_NEAR((fileFirst.left + fileFirst.right + 1) / 2.0f, centre, 3.0f) << "centred under the icon";

    const D2D1_RECT_F folderName = layout.NameRect(1);
    const D2D1_RECT_F sizeLine = layout.InfoLineRect(1);
    const Ink name = InkIn(p, Background(), folderName.left, folderName.top, folderName.right, folderName.top + 17);
    const Ink size = InkIn(p, Background(), sizeLine.left, sizeLine.top, sizeLine.right, sizeLine.bottom);
    ASSERT_GT(name.count, 20);
    ASSERT_GT(size.count, 10);
    EXPECT_NEAR(size.right - size.left + 1, SmallWidth(L"12.3 MB"), 4.0f) << "only the size below the name";
    EXPECT_NEAR((size.left + size.right + 1) / 2.0f, (sizeLine.left + sizeLine.right) / 2.0f, 2.5f) << "centred";
    // The darkest value grows as text gets lighter, so the size has to be at least 16 above the
    // name. Comparing the two avoids depending on exact colours.
    EXPECT_GT(size.darkest, name.darkest + 15) << "a lower bound in the secondary colour";
}

TEST_F(PictureItemsTest, TheFullNameOfTheSingleSelectedItemIsShownOverTheItemsBelow) {
    const std::wstring longName =
        L"A very long name of a document that needs many more lines than two under its icon.docx";
    PaneView view = Pane({File(longName)}, ViewMode::kLargeIcons);
    const ItemLayout layout = Layout(view);
    const D2D1_RECT_F cell = layout.ItemRect(0);
    const D2D1_RECT_F name = layout.NameRect(0);
    const D2D1_COLOR_F& back = ThemeColour(theme_, 0);
    const D2D1_COLOR_F& selection = ThemeColour(theme_, 6);
    // The expected colour is the selection blended over the background by its alpha: a background
    // of 1.0 and a selection of 0.0 at alpha 0.25 give 0.75. The pixels read back hold this mix
    // and not the selection colour itself.
    const uint32_t fill = ToRgb(D2D1::ColorF(back.r + (selection.r - back.r) * selection.a,
                                             back.g + (selection.g - back.g) * selection.a,
                                             back.b + (selection.b - back.b) * selection.a));
    // Below the cell nothing else is drawn: only the expanded name's box can reach there.
    const auto boxBelow = [&](const test::Pixels& p) {
        // Looks at the 30 pixels below the item's cell for the box's fill. The tolerance of 3
        // allows for rounding in the blend.
        return CountNear(p, fill, name.left, cell.bottom + 1, name.right, cell.bottom + 30, 3);
    };
    EXPECT_EQ(boxBelow(Body(view)), 0) << "not selected";

    // The caret says which item and the count says that it is the only one selected. Both are
    // needed, so a count of 2 hides the box although the caret has not moved.
    view.caret = 0;
    view.selected_count = 1;
    test::Pixels p = Body(view);
    EXPECT_GT(boxBelow(p), 200) << "the single selected item shows its whole name";
    // Ink is measured against the box's fill here and not the background, so what is counted is
    // the text on the box.
    EXPECT_GT(InkIn(p, fill, name.left, cell.bottom + 1, name.right, cell.bottom + 30).count, 20)
        << "with the lines that did not fit";

    view.selected_count = 2;
    EXPECT_EQ(boxBelow(Body(view)), 0) << "one of two selected items";
    view.selected_count = 1;
    // The selection is put back to one first, so the rubber band is the one reason left for hiding
    // the box.
    view.marquee_visible = true;
    EXPECT_EQ(boxBelow(Body(view)), 0) << "while a rubber band is drawn";
    view.marquee_visible = false;
    PaneView shortView = Pane({File(L"Short.txt")}, ViewMode::kLargeIcons);
    shortView.caret = 0;
    shortView.selected_count = 1;
    // The rectangles of the long name's view still apply, since this too is item 0 in the same
    // mode and the same body.
    EXPECT_EQ(boxBelow(Body(shortView)), 0) << "a name that fits needs no box";
}

TEST_F(PictureItemsTest, NamesUnderLargeIconsAreLaidOutOnceAndDrawnAgainFromTheirLayouts) {
    std::vector<fs::DirEntry> entries;
    for (int i = 0; i < 12; ++i) entries.push_back(File(L"Holiday photo number " + std::to_wstring(i) + L".jpg"));
    PaneView view = Pane(std::move(entries), ViewMode::kLargeIcons);
    const ItemLayout layout = Layout(view);
    const auto [first, last] = layout.VisibleRange();
    int visible = 0;
    // The visible range may hold lines that lie wholly below the canvas. They are left out because
    // no name has to be laid out for them.
    for (int32_t i = first; i <= last; ++i) visible += layout.ItemRect(i).top < kPictureItemsHeight;
    ASSERT_GT(visible, 5);

    // The counter goes on rising over the renderer's life, so the tests below work with the
    // difference from this value.
    const uint64_t before = renderer_.wrappedNameLayouts.Made();
    const test::Pixels p = Body(view);
    const uint64_t made = renderer_.wrappedNameLayouts.Made() - before;
    EXPECT_GT(made, 5u);
    // At most one layout for each item in view; more would mean that a name was laid out twice
    // within a single frame.
    EXPECT_LE(made, static_cast<uint64_t>(visible));
    const size_t wrapped = IconNameCacheSize();
    for (int frame = 0; frame < 3; ++frame) {
        // Moving the hover changes what each frame draws, so the frames are real repaints, while
        // the names and their widths stay the same.
        view.hover_row = frame;
        Body(view);
    }
    EXPECT_EQ(renderer_.wrappedNameLayouts.Made() - before, made) << "later frames lay nothing out again";
    EXPECT_EQ(IconNameCacheSize(), wrapped) << "nor wrap any name again";
    // The hover is removed so that this frame shows the same state as the first one and the two
    // can be compared pixel by pixel.
    view.hover_row = -1;
    const test::Pixels again = Body(view);
    for (int32_t i = first; i <= last; ++i) {
        const D2D1_RECT_F name = layout.NameRect(i);
        if (name.top >= kPictureItemsHeight) continue;
        // The first paint made the layouts and this one reuses them, so a stale or misplaced
        // layout would show as a difference here. Names that run over the bottom are compared as
        // far as the canvas goes.
        for (int y = static_cast<int>(name.top); y < std::min(static_cast<int>(name.bottom), kPictureItemsHeight); ++y) {
            for (int x = static_cast<int>(name.left); x < static_cast<int>(name.right); ++x) {
                ASSERT_EQ(again.At(x, y), p.At(x, y)) << "the same names are drawn, item " << i;
            }
        }
    }

    // A layout made for one scale has the wrong size at another, so it must not be reused. The
    // counter has to rise although names and view are unchanged.
    renderer_.SetDpiScale(1.25f);
    Body(view);
    EXPECT_GT(renderer_.wrappedNameLayouts.Made() - before, made) << "a new scale lays the names out anew";
}

TEST_F(PictureItemsTest, TilesShowTheirDetailLineAndDrivesTheirUsage) {
    fs::DirEntry drive = Folder(L"Local Disk (C:)");
    drive.path = L"C:\\";
    drive.drive_type = 3;
    // A total of 100 units with 25 free gives a bar that is three quarters full. The ull suffix
    // matters: 100 << 30 does not fit in a 32-bit int.
    drive.drive_total_bytes = 100ull << 30;
    drive.drive_free_bytes = 25ull << 30;
    PaneView view = Pane({File(L"notes.txt", 2048), drive, Folder(L"Archive")}, ViewMode::kTiles);
    view.folder_size_texts[L"Archive"] = L"12.3 MB";
    const ItemLayout layout = Layout(view);
    const test::Pixels p = Body(view);

    // The file: its type and size on the line under its name.
    const RowPresentation& file = view.RowPresentation(0);
    const std::wstring line = ItemDetailLine(file, false);
    // The equality also shows that type and size both have text. If one were empty the separator
    // would be dropped and the two sides would differ.
    ASSERT_EQ(line, file.type_text + L" \u00B7 " + file.size_text);
    const D2D1_RECT_F fileName = layout.NameRect(0);
    const Ink name = InkIn(p, Background(), fileName.left, fileName.top, fileName.right, fileName.top + 22);
    // The samples split the tile by height: the name in the first 22 pixels, the detail line from
    // 25 to 47. Keeping them apart allows their colours and widths to be judged separately.
    const Ink detail = InkIn(p, Background(), fileName.left, fileName.top + 25, fileName.right, fileName.top + 47);
    ASSERT_GT(name.count, 10);
    ASSERT_GT(detail.count, 10);
    EXPECT_NEAR(detail.left, fileName.left, 2.5f);
    EXPECT_NEAR(detail.right - detail.left + 1, SmallWidth(line), 4.0f);
    EXPECT_GT(detail.darkest, name.darkest + 15) << "in the secondary colour";

    // The drive: a bar three quarters full in the accent, its free space under it.
    const D2D1_RECT_F driveName = layout.NameRect(1);
    // The bar is as wide as the name's area but at most 240. A full-width one would have 0.75 x
    // 240 = 180 accent pixels.
    const float barWidth = std::min(240.0f, driveName.right - driveName.left);
    const uint32_t accent = ToRgb(ThemeColour(theme_, 23));
    int filled = 0;
    for (int x = static_cast<int>(driveName.left); x < static_cast<int>(driveName.left + barWidth); ++x) {
        // One row of pixels through the bar, 30 below the name's top, is enough, because the
        // filled part ends at the same column over its height. The tolerance and the 4 pixels
        // allowed below cover blended ends.
        filled += ChannelDistance(test::Rgb(p.At(x, static_cast<int>(driveName.top + 30))), accent) <= 12;
    }
    EXPECT_NEAR(filled, 0.75f * barWidth, 4.0f) << "used three quarters";
    const RowPresentation& disk = view.RowPresentation(1);
    ASSERT_FALSE(disk.capacity_text.empty());
    // The drive has a bar between its name and its text, so the text is looked for lower than the
    // detail line of the other tiles, from 35 to 55.
    const Ink free = InkIn(p, Background(), driveName.left, driveName.top + 35, driveName.right, driveName.top + 55);
    ASSERT_GT(free.count, 10);
    EXPECT_NEAR(free.right - free.left + 1, SmallWidth(disk.capacity_text), 4.0f);

    // The folder: its size in place of its type.
    const D2D1_RECT_F folderName = layout.NameRect(2);
    const Ink size = InkIn(p, Background(), folderName.left, folderName.top + 25, folderName.right, folderName.top + 47);
    ASSERT_GT(size.count, 10);
    // The width matches the size text alone, so neither a type nor a separator is drawn with it.
    EXPECT_NEAR(size.right - size.left + 1, SmallWidth(L"12.3 MB"), 4.0f);
}

TEST_F(PictureItemsTest, ContentRowsAddTheDateToTheirLine) {
    PaneView view = Pane({File(L"notes.txt", 2048)}, ViewMode::kContent);
    const ItemLayout layout = Layout(view);
    const test::Pixels p = Body(view);
    const RowPresentation& row = view.RowPresentation(0);
    // Without a date the line would be the same as a tile's, and the comparisons below would prove
    // nothing about the added part.
    ASSERT_FALSE(row.modified_text.empty());
    const std::wstring line = ItemDetailLine(row, true);
    ASSERT_EQ(line, row.type_text + L" \u00B7 " + row.size_text + L" \u00B7 " + row.modified_text);
    const D2D1_RECT_F name = layout.NameRect(0);
    const Ink detail = InkIn(p, Background(), name.left, name.top + 25, name.right, name.top + 47);
    ASSERT_GT(detail.count, 10);
    EXPECT_NEAR(detail.left, name.left, 2.5f);
    EXPECT_NEAR(detail.right - detail.left + 1, SmallWidth(line), 4.0f);
    // The drawn line is more than 40 pixels wider than the tile's line would be, so the date is
    // really on the screen and not just in the string.
    EXPECT_GT(detail.right - detail.left + 1, SmallWidth(ItemDetailLine(row, false)) + 40) << "longer than a tile's";
}

}  // namespace
}  // namespace quorl::ui
