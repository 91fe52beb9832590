// A folder of several kinds of files in the main program's pictures ("--shot", 1280 x 800) in the
// large-icons, list, tiles and content views: icons stand in the item layout's icon squares, names
// wrap under large icons, and tiles and content rows carry their detail lines. The items' places
// come from the renderer's own geometry for the same pane, so that the test reads where the
// program drew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/graphics/theme.h"

namespace quorl {
namespace {

using test::Describe;
using test::Distance;
using test::Picture;
using test::ReadPng;

// The size the pictures must have. It repeats the "--size 1280x800" given to the child programs,
// and Read turns down a picture of another size, so the two have to change together.
constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 800;
// The folder's rows sorted by name, folders first.
const wchar_t* const kNames[] = {L"Drafts",    L"archive.zip", L"notes.txt", L"photo.jpg",
                                 L"Quarterly planning notes.xlsx", L"Report.lnk"};
// A name's place in kNames is also its item index in the layouts and pictures: 0 is the folder
// "Drafts", 2 is "notes.txt" and 4 the long name. A new file has to go in at its sorted place, and
// the fixed indexes must move with it.
constexpr size_t kRows = std::size(kNames);
// The row whose name is too long for one line under a large icon.
constexpr int32_t kLongName = 4;

// Makes a file of the given size without writing any data: the file pointer is moved to the size
// and the end of the file set there. Returns false if the file can't be created or sized; an
// existing file is replaced.
bool WriteSized(const std::wstring& path, uint64_t size) {
    common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

// The bounding box of the pixels of a rectangle farther than the threshold from the ground.
struct InkBox {
    // The edges start inside out, so that the first pixel found sets all four. A box without ink
    // keeps these values and would pass checks such as "left is at least" or "right is at most",
    // which is why the tests look at count as well.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int count = 0;
};
// Scans whole pixels: left and top are rounded down, right and bottom up, and the result is cut to
// the picture. A rectangle from x 10.4 to 20.2 covers columns 10 to 20. The edges of the returned
// box are inclusive, so a single pixel at column 12 gives left 12 and right 12.
InkBox InkBoxIn(const Picture& p, const D2D1_COLOR_F& ground, const D2D1_RECT_F& r, float threshold = 40.0f) {
    InkBox box;
    // Negative edges are raised to 0 before the conversion, because a negative float has no
    // defined value as an unsigned number.
    const UINT x0 = static_cast<UINT>(std::max(r.left, 0.0f));
    const UINT y0 = static_cast<UINT>(std::max(r.top, 0.0f));
    const UINT x1 = std::min(static_cast<UINT>(std::ceil(std::max(r.right, 0.0f))), p.width);
    const UINT y1 = std::min(static_cast<UINT>(std::ceil(std::max(r.bottom, 0.0f))), p.height);
    for (UINT y = y0; y < y1; ++y) {
        for (UINT x = x0; x < x1; ++x) {
            if (Distance(p.At(x, y), ground) <= threshold) continue;
            ++box.count;
            box.left = std::min(box.left, static_cast<int>(x));
            box.top = std::min(box.top, static_cast<int>(y));
            box.right = std::max(box.right, static_cast<int>(x));
            box.bottom = std::max(box.bottom, static_cast<int>(y));
        }
    }
    return box;
}

class ViewModeShotTest : public ::testing::Test {
protected:
    struct Shot {
        const char* view;
        ui::ViewMode mode;
        std::wstring picture;
        // Stays at -2 when the child program does not start, so Read reports that view as failed
        // instead of looking for its picture.
        long exitCode = -2;
    };

    // Runs once for the whole suite, since starting the program is the slow part. It builds the
    // folder, starts one child for each view side by side, and waits for them all; the tests
    // afterwards only read the finished pictures.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        folder_ = dir_->Child(L"Project files");
        CreateDirectoryW(folder_.c_str(), nullptr);
        CreateDirectoryW((folder_ + L"\\Drafts").c_str(), nullptr);
        WriteSized(folder_ + L"\\Quarterly planning notes.xlsx", 12897485);
        WriteSized(folder_ + L"\\notes.txt", 2048);
        WriteSized(folder_ + L"\\photo.jpg", 340000);
        WriteSized(folder_ + L"\\archive.zip", 5200000);
        WriteSized(folder_ + L"\\Report.lnk", 2048);
        shots_ = {
            {"large-icons", ui::ViewMode::kLargeIcons, dir_->Child(L"large.png")},
            {"list", ui::ViewMode::kList, dir_->Child(L"list.png")},
            {"tiles", ui::ViewMode::kTiles, dir_->Child(L"tiles.png")},
            {"content", ui::ViewMode::kContent, dir_->Child(L"content.png")},
        };
        std::vector<std::unique_ptr<test::Child>> children;
        for (const Shot& shot : shots_) {
            const std::wstring view(shot.view, shot.view + std::strlen(shot.view));
            // The picture and folder paths are quoted because the folder's name, "Project files",
            // has a space that would otherwise split it into two arguments.
            children.push_back(std::make_unique<test::Child>(L"--test-instance --size 1280x800 --light --view " +
                                                             view + L" --shot \"" + shot.picture + L"\" \"" +
                                                             folder_ + L"\""));
        }
        // One deadline for the group, taken after all children were started. Each wait runs up to
        // the same moment, so a slow child does not add a full waiting time of its own for those
        // after it.
        const uint64_t until = test::GroupDeadline(children.size());
        for (size_t i = 0; i < shots_.size(); ++i) {
            if (children[i]->Started()) shots_[i].exitCode = children[i]->WaitUntil(until);
        }
    }
    // The pictures lie in this directory, so it is kept until the last test of the suite has read
    // them.
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    static const Shot& ShotOf(ui::ViewMode mode) {
        for (const Shot& shot : shots_) {
            if (shot.mode == mode) return shot;
        }
        return shots_.front();
    }

    // The items of the folder's pane as the program lays them out at 1280 x 800 and scale 1.
    static ui::ItemLayout LayoutOf(ui::ViewMode mode) {
        // Only names are filled in, in the order of kNames; sizes and dates stay at their
        // defaults. The rectangles that come back are therefore used for places, and what the rows
        // say is read from the pictures.
        ui::PreviewCacheBundle services;
        ui::MainRenderer renderer(services);
        renderer.SetDpiScale(1.0f);
        ui::PaneView view;
        view.view_mode = mode;
        view.is_real_folder = true;
        view.has_location = true;
        view.address = folder_;
        auto entries = std::make_shared<std::vector<fs::DirEntry>>();
        for (const wchar_t* name : kNames) {
            fs::DirEntry entry;
            entry.name = name;
            entries->push_back(std::move(entry));
        }
        view.listing = entries;
        // Checked here because every item rectangle is measured from the pane's corner: if the
        // sidebar's width changes, this fails with a clear message before the pixel checks do.
        const D2D1_RECT_F panes = renderer.PanesRect(static_cast<float>(kWidth), static_cast<float>(kHeight));
        EXPECT_EQ(panes.left, 228.0f) << "the pane right of the 224 DIP sidebar";
        return renderer.PaneItemLayout(view, panes);
    }

    // The pane's surface, which the items are drawn on.
    static D2D1_COLOR_F Ground() {
        // The children run with --light, and this colour has to come from the same theme. All ink
        // is counted as distance from it, so a wrong ground would turn the whole pane into ink.
        return ui::ThemeColour(ui::BuildTheme(false, D2D1_COLOR_F{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f}), 22);
    }

    // False when the child failed, the picture can't be read or its size is not the expected one.
    // Callers assert on it, as they go on to read pixels at fixed places.
    static bool Read(ui::ViewMode mode, Picture& picture) {
        const Shot& shot = ShotOf(mode);
        EXPECT_EQ(shot.exitCode, 0) << shot.view;
        return shot.exitCode == 0 && ReadPng(shot.picture, picture) && picture.width == kWidth &&
               picture.height == kHeight;
    }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::wstring folder_;
    static inline std::vector<Shot> shots_;
};

TEST_F(ViewModeShotTest, LargeIconsShowEveryIconInItsSquareWithTheNameWrappedBelow) {
    Picture p;
    ASSERT_TRUE(Read(ui::ViewMode::kLargeIcons, p));
    const ui::ItemLayout layout = LayoutOf(ui::ViewMode::kLargeIcons);
    const D2D1_COLOR_F ground = Ground();
    const D2D1_RECT_F first = layout.ItemRect(0);
    // Tries the ground colour on a spot just inside the first cell. If this fails, the ink counts
    // below mean nothing.
    EXPECT_LE(Distance(p.At(static_cast<UINT>(first.left) + 2, static_cast<UINT>(first.top) + 2), ground), 6.0f)
        << Describe(p.At(static_cast<UINT>(first.left) + 2, static_cast<UINT>(first.top) + 2));
    for (int32_t i = 0; i < static_cast<int32_t>(kRows); ++i) {
        const D2D1_RECT_F icon = layout.IconRect(i);
        const D2D1_RECT_F name = layout.NameRect(i);
        const D2D1_RECT_F cell = layout.ItemRect(i);
        // An item below the picture would be cut to an empty scan and look like a missing icon, so
        // the test stops here instead.
        ASSERT_LT(name.bottom, static_cast<float>(kHeight)) << "all six items are in view";
        // The first item carries the keyboard focus cue, a rounded outline along its cell: its icon is
        // looked for within the outline, and the icons of the others must keep to their squares.
        const float cue = i == 0 ? 8.0f : 0.0f;
        // The scan takes the whole cell above the name, wider than the icon square, so that an
        // icon drawn beside its square is caught by the edge checks below.
        const InkBox picture =
            InkBoxIn(p, ground, D2D1_RECT_F{cell.left + cue, cell.top + cue, cell.right - cue, name.top});
        EXPECT_GT(picture.count, 400) << "item " << i << " shows its icon";
        if (i > 0) {
            EXPECT_GE(picture.left, icon.left - 1) << "within its icon square, item " << i;
            EXPECT_LE(picture.right, icon.right + 1) << i;
            EXPECT_GE(picture.top, icon.top - 1) << i;
            EXPECT_LE(picture.bottom, icon.bottom + 1) << i;
        }
        // The first 17 pixels hold the first line of the name. The checks for a second line start
        // at 18, so one line's ink is not counted for the other.
        const InkBox line = InkBoxIn(p, ground, D2D1_RECT_F{name.left, name.top, name.right, name.top + 17});
        EXPECT_GT(line.count, 20) << "item " << i << " shows its name";
        // The right edge is inclusive, hence the 1 added. Ink in columns 100 to 109 has its middle
        // at (100 + 109 + 1) / 2 = 105.
        EXPECT_NEAR((line.left + line.right + 1) / 2.0f, (cell.left + cell.right) / 2.0f, 4.0f)
            << "centred under the icon, item " << i;
    }
    const D2D1_RECT_F name = layout.NameRect(kLongName);
    EXPECT_GT(InkBoxIn(p, ground, D2D1_RECT_F{name.left, name.top + 18, name.right, name.bottom}).count, 20)
        << "the long name goes on to a second line";
    const D2D1_RECT_F shortName = layout.NameRect(2);
    EXPECT_EQ(InkBoxIn(p, ground, D2D1_RECT_F{shortName.left, shortName.top + 18, shortName.right, shortName.bottom})
                  .count,
              0)
        << "\"notes.txt\" fits on one line";
}

TEST_F(ViewModeShotTest, TheListShowsEachIconBeforeItsName) {
    Picture p;
    ASSERT_TRUE(Read(ui::ViewMode::kList, p));
    const ui::ItemLayout layout = LayoutOf(ui::ViewMode::kList);
    const D2D1_COLOR_F ground = Ground();
    for (int32_t i = 0; i < static_cast<int32_t>(kRows); ++i) {
        const D2D1_RECT_F icon = layout.IconRect(i);
        const D2D1_RECT_F name = layout.NameRect(i);
        // Around the first item's row runs the keyboard focus cue, 3 pixels from its icon.
        const float margin = i == 0 ? 1.0f : 4.0f;
        // The margin of 1 for the first item stays clear of the focus cue 3 pixels away. The
        // margin of 4 for the others is wider than the tolerance of 1 below, so an icon that
        // sticks out to the left or below is seen.
        const InkBox picture = InkBoxIn(p, ground, D2D1_RECT_F{icon.left - margin, icon.top - margin,
                                                               icon.right + 3, icon.bottom + margin});
        EXPECT_GT(picture.count, 30) << "item " << i << " shows its icon";
        EXPECT_GE(picture.left, icon.left - 1) << i;
        EXPECT_LE(picture.bottom, icon.bottom + 1) << i;
        EXPECT_GT(InkBoxIn(p, ground, name).count, 20) << "item " << i << " shows its name";
    }
}

TEST_F(ViewModeShotTest, TilesAndContentRowsCarryTheirDetailLines) {
    Picture tiles;
    Picture content;
    ASSERT_TRUE(Read(ui::ViewMode::kTiles, tiles));
    ASSERT_TRUE(Read(ui::ViewMode::kContent, content));
    const D2D1_COLOR_F ground = Ground();
    // Index 0 holds the tiles and index 1 the content view, in the order of the loop below; the
    // closing comparison relies on that order.
    std::vector<int> widths[2];
    int mode = 0;
    for (const ui::ViewMode view : {ui::ViewMode::kTiles, ui::ViewMode::kContent}) {
        const Picture& p = view == ui::ViewMode::kTiles ? tiles : content;
        const ui::ItemLayout layout = LayoutOf(view);
        for (int32_t i = 0; i < static_cast<int32_t>(kRows); ++i) {
            const D2D1_RECT_F icon = layout.IconRect(i);
            const D2D1_RECT_F name = layout.NameRect(i);
            EXPECT_GT(InkBoxIn(p, ground, icon).count, 100) << "item " << i << " shows its icon";
            const InkBox title = InkBoxIn(p, ground, D2D1_RECT_F{name.left, name.top, name.right, name.top + 22});
            // The name is looked for in the first 22 pixels and the detail line from 25 to 47,
            // which leaves a gap between the two bands. The lower threshold lets fainter text
            // count as ink.
            const InkBox detail =
                InkBoxIn(p, ground, D2D1_RECT_F{name.left, name.top + 25, name.right, name.top + 47}, 30.0f);
            EXPECT_GT(title.count, 20) << "item " << i << " shows its name";
            EXPECT_GT(detail.count, 20) << "item " << i << " shows its detail line";
            EXPECT_NEAR(detail.left, name.left, 3.0f) << i;
            // Both edges are inclusive, so this is one less than the width in pixels. It is so in
            // both views and drops out when they are compared.
            widths[mode].push_back(detail.right - detail.left);
        }
        ++mode;
    }
    // notes.txt: its type and size on a tile; the date follows in content view.
    EXPECT_GT(widths[1][2], widths[0][2] + 60) << "content view adds the date";
}

}  // namespace
}  // namespace quorl
