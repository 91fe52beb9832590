// The main program's shot run with "--shot-tooltip", observed from outside: the sidebar row's tooltip
// "Project" lies in the picture 14 DIP right of and 16 DIP below the resting pointer (60, 320), and
// the picture of the same run without it shows none there.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/app/program_child.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/graphics/theme.h"

namespace quorl {
namespace {

using test::Child;
using test::Describe;
using test::Distance;
using test::Picture;
using test::ReadPng;

class TooltipShotTest : public ::testing::Test {
protected:
    // Both runs start together; each waits for its own window most of its time.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        const std::wstring common = L" --size 1000x700 --light";
        Child tooltip(L"--test-instance --shot \"" + dir_->Child(L"tooltip.png") + L"\"" + common + L" --shot-tooltip");
        Child plain(L"--test-instance --shot \"" + dir_->Child(L"plain.png") + L"\"" + common);
        const uint64_t until = test::GroupDeadline(2);
        tooltipExit_ = tooltip.Started() ? tooltip.WaitUntil(until) : -2;
        plainExit_ = plain.Started() ? plain.WaitUntil(until) : -2;
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline long tooltipExit_ = -2;
    static inline long plainExit_ = -2;
};

TEST_F(TooltipShotTest, TheProjectTooltipLiesBesideThePointer) {
    ASSERT_EQ(tooltipExit_, 0);
    ASSERT_EQ(plainExit_, 0);
    Picture shot;
    Picture plain;
    ASSERT_TRUE(ReadPng(dir_->Child(L"tooltip.png"), shot));
    ASSERT_TRUE(ReadPng(dir_->Child(L"plain.png"), plain));
    ASSERT_EQ(shot.width, 1000u);
    ASSERT_EQ(plain.width, 1000u);
    ASSERT_EQ(shot.height, plain.height);

    const ui::Theme theme = ui::BuildTheme(false, D2D1_COLOR_F{0.0f, 120 / 255.0f, 212 / 255.0f, 1.0f});
    const D2D1_COLOR_F card = theme.flyoutBackground;
    const D2D1_COLOR_F border = theme.border;
    // The card's outline is its first column and its first and last rows, at (74, 336) and 24 DIP high.
    EXPECT_LE(Distance(shot.At(74, 348), border), 4) << Describe(shot.At(74, 348));
    EXPECT_LE(Distance(shot.At(90, 336), border), 4) << Describe(shot.At(90, 336));
    EXPECT_LE(Distance(shot.At(90, 359), border), 4) << Describe(shot.At(90, 359));
    EXPECT_LE(Distance(shot.At(78, 340), card), 3) << Describe(shot.At(78, 340));
    EXPECT_LE(Distance(shot.At(78, 355), card), 3) << Describe(shot.At(78, 355));
    // Around it the window is as the plain run drew it.
    for (UINT y = 330; y < 366; ++y) {
        EXPECT_LE(Distance(shot.At(72, y), plain.At(72, y)), 3) << "left of the card, row " << y;
        EXPECT_LE(Distance(shot.At(73, y), plain.At(73, y)), 3) << "left of the card, row " << y;
    }
    for (UINT x = 74; x < 110; ++x) {
        EXPECT_LE(Distance(shot.At(x, 335), plain.At(x, 335)), 3) << "above the card, column " << x;
        EXPECT_LE(Distance(shot.At(x, 360), plain.At(x, 360)), 3) << "below the card, column " << x;
    }
    EXPECT_GT(Distance(plain.At(74, 348), border) + Distance(plain.At(78, 340), card), 6)
        << "the plain picture differs where the card is";
    // The text from 10 DIP in; the card ends 10 DIP after it.
    int ink = 0;
    for (UINT y = 338; y < 358; ++y) {
        for (UINT x = 84; x < 130; ++x) ink += Distance(shot.At(x, y), card) > 100;
    }
    EXPECT_GT(ink, 30) << "\"Project\" is written on the card";
    UINT right = 0;
    for (UINT x = 110; x < 200 && right == 0; ++x) {
        if (Distance(shot.At(x, 348), border) <= 4 && Distance(shot.At(x + 1, 348), plain.At(x + 1, 348)) <= 3) right = x;
    }
    ASSERT_NE(right, 0u) << "the card's right edge";
    EXPECT_GE(right - 74, 20u + 30u) << "the text's width and 20 DIP";
    EXPECT_LE(right - 74, 20u + 70u);
}

}  // namespace
}  // namespace quorl
