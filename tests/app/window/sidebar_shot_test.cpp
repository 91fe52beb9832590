// The sidebar in the main program's screenshots ("--shot"), read from the pictures: expanded in a
// 1280 x 800 window, the 48 DIP rail asked for by "--shot-rail", and the rail of a window too narrow
// for more (880 x 700). The program fills the sidebar as it does at every start.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/temp_dir.h"
#include "ui/fluent/painter_colours.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl {
namespace {

using test::Describe;
using test::Distance;
using test::InkIn;
using test::Picture;
using test::ReadPng;

// The theme's colours that the sidebar's ground and cards use do not depend on the accent.
using quorl::test::kTestAccent;

D2D1_COLOR_F Over(const D2D1_COLOR_F& colour, const D2D1_COLOR_F& under) {
    return ui::fluent::paint_colours::Over(colour, under);
}

class SidebarShotTest : public ::testing::Test {
protected:
    struct Shot {
        const char* name;
        std::wstring switches;
        UINT width;
        UINT height;
        std::wstring picture;
        long exitCode = -2;
    };

    // The three runs start together: each spends most of its time waiting for its own window.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        folder_ = dir_->Child(L"Sidebar folder");
        CreateDirectoryW(folder_.c_str(), nullptr);
        shots_ = {{"expanded", L"--size 1280x800", 1280, 800, dir_->Child(L"expanded.png")},
                  {"rail", L"--size 1280x800 --shot-rail", 1280, 800, dir_->Child(L"rail.png")},
                  {"narrow", L"--size 880x700", 880, 700, dir_->Child(L"narrow.png")}};
        std::vector<std::unique_ptr<test::Child>> children;
        for (const Shot& shot : shots_) {
            children.push_back(std::make_unique<test::Child>(L"--test-instance --shot \"" + shot.picture + L"\" " +
                                                             shot.switches + L" --light \"" + folder_ + L"\""));
        }
        const uint64_t until = test::GroupDeadline(children.size());
        for (size_t i = 0; i < shots_.size(); ++i) {
            if (children[i]->Started()) shots_[i].exitCode = children[i]->WaitUntil(until);
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    // The picture of a run, checked for its size.
    static ::testing::AssertionResult Read(const Shot& shot, Picture& picture) {
        if (shot.exitCode != 0) return ::testing::AssertionFailure() << shot.name << " exited with " << shot.exitCode;
        if (!ReadPng(shot.picture, picture)) return ::testing::AssertionFailure() << shot.name << ": no picture";
        if (picture.width != shot.width || picture.height != shot.height) {
            return ::testing::AssertionFailure() << shot.name << ": " << picture.width << " x " << picture.height;
        }
        return ::testing::AssertionSuccess();
    }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::wstring folder_;
    static inline std::vector<Shot> shots_;
    const ui::Theme theme_ = ui::BuildTheme(false, kTestAccent);
};

TEST_F(SidebarShotTest, ExpandedSidebarEndsAt224DipWithTheTrayBlock) {
    Picture picture;
    ASSERT_TRUE(Read(shots_[0], picture));
    // The sidebar lies on the content tint from y 52 to 768; its tray block, 112 DIP high while the
    // tray is empty, runs from 8 to 216 DIP across and from 648 to 760 DIP down.
    const D2D1_COLOR_F ground = theme_.layerBackground;
    const D2D1_COLOR_F card = Over(ui::fluent::paint_colours::Rgb(243, 247, 253, 245 / 255.0f), ground);
    for (const auto& [x, y] : {std::pair{4u, 664u}, std::pair{220u, 664u}, std::pair{30u, 640u}, std::pair{30u, 764u}}) {
        EXPECT_LE(Distance(picture.At(x, y), ground), 2.5f) << x << "," << y << ": " << Describe(picture.At(x, y));
    }
    for (const auto& [x, y] : {std::pair{12u, 664u}, std::pair{210u, 664u}, std::pair{12u, 752u}, std::pair{210u, 700u}}) {
        EXPECT_LE(Distance(picture.At(x, y), card), 2.5f) << x << "," << y << ": " << Describe(picture.At(x, y));
    }
    // Its outline at the block's left and right edges.
    for (const UINT x : {8u, 215u}) {
        EXPECT_GT(Distance(picture.At(x, 700), card), 20.0f) << x << ": " << Describe(picture.At(x, 700));
        EXPECT_GT(Distance(picture.At(x, 700), ground), 20.0f) << x << ": " << Describe(picture.At(x, 700));
    }
    // "Staging tray" at the block's top left, in the accent colour (the system's, in a program run).
    EXPECT_GT(InkIn(picture, card, 18, 654, 120, 676), 15);
    // The sidebar's right edge: nothing of it from 216 DIP to the pane, which begins at 228 DIP.
    EXPECT_EQ(InkIn(picture, ground, 216, 52, 228, 768, 2.5f), 0);
    EXPECT_GT(Distance(picture.At(228, 400), ground), 2.5f) << Describe(picture.At(228, 400));
}

TEST_F(SidebarShotTest, RailIs48DipWide) {
    struct Case {
        size_t shot;
        UINT trayTop;  // the rail's tray button, 40 DIP high, 4 DIP above the sidebar's bottom
        UINT bottom;   // the sidebar's bottom, above the status bar
    };
    for (const Case& c : {Case{1, 724, 768}, Case{2, 624, 668}}) {
        const Shot& shot = shots_[c.shot];
        Picture picture;
        ASSERT_TRUE(Read(shot, picture));
        const D2D1_COLOR_F ground = theme_.layerBackground;
        const D2D1_COLOR_F button = Over(theme_.flyoutBackground, ground);
        const UINT middle = c.trayTop + 20;
        // The button from 4 to 44 DIP across.
        for (const UINT x : {5u, 42u}) {
            EXPECT_LE(Distance(picture.At(x, middle), button), 2.5f) << shot.name << " at " << x << ": "
                                                                       << Describe(picture.At(x, middle));
        }
        for (const UINT x : {2u, 45u}) {
            EXPECT_LE(Distance(picture.At(x, middle), ground), 2.5f) << shot.name << " at " << x << ": "
                                                                       << Describe(picture.At(x, middle));
        }
        EXPECT_LE(Distance(picture.At(24, c.trayTop - 2), ground), 2.5f) << shot.name << ": above the button";
        // The tray glyph on the button.
        EXPECT_GT(InkIn(picture, button, 8, c.trayTop + 4, 40, c.trayTop + 36), 10) << shot.name;
        // The rail's right edge: nothing of it from 44 DIP to the pane, which begins at 52 DIP.
        EXPECT_EQ(InkIn(picture, ground, 44, 52, 52, c.bottom, 2.5f), 0) << shot.name;
        EXPECT_GT(Distance(picture.At(52, 400), ground), 2.5f) << shot.name << ": " << Describe(picture.At(52, 400));
        // No expanded tray block anywhere.
        const D2D1_COLOR_F card = Over(ui::fluent::paint_colours::Rgb(243, 247, 253, 245 / 255.0f), ground);
        EXPECT_GT(Distance(picture.At(12, c.trayTop - 20), card), 2.5f) << shot.name;
    }
}

}  // namespace
}  // namespace quorl
