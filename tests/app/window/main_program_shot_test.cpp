// Shot runs of the main program ("--shot"), observed from outside: the picture, its timing file,
// and the refusals of paths that must not be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "tests/app/program_child.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"
#include "ui/graphics/theme.h"

namespace quorl {
namespace {

using test::Child;
using test::ChildOptions;
using test::Narrow;
using test::Describe;
using test::Distance;
using test::InkIn;
using test::Picture;
using test::ReadPng;

bool ShowsAsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool Near(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
    const float tolerance = 2.5f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

// The shot runs that the tests below read. Each run spends most of its time waiting for its own
// window, so they all start together when the suite begins and each test reports on the runs it
// is about.
class ShotRunTest : public ::testing::Test {
protected:
    struct Run {
        const char* name;
        std::wstring arguments;
        ChildOptions options;
        std::unique_ptr<Child> child;
        long exitCode = -2;
    };
    // A picture run: its name, the picture's path, the switches and what the picture must be.
    struct PictureRun {
        const char* name;
        std::wstring picture;  // where the picture lands
        std::wstring timing;   // where its timing file lands
        bool dark;
        UINT width;
        UINT height;
        size_t run;  // index into runs_
    };
    // A run whose path is refused, with what standard error must say.
    struct RefusedRun {
        const char* name;
        const char* reason;
        std::wstring errors;
        size_t run;
    };

    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        CreateDirectoryW(dir_->Child(L"v1.2").c_str(), nullptr);
        CreateDirectoryW(dir_->Child(L"refused").c_str(), nullptr);
        runs_.clear();
        pictures_.clear();
        refusals_.clear();
        // The light run names its picture by a full path at the size it asks for. The dark run names
        // it relative to its current folder, in a folder whose name has a dot, and asks for less than
        // the window's minimum size.
        AddPicture({"light, full path", dir_->Child(L"light.png"), dir_->Child(L"light.timing.txt"), false, 800, 600, 0},
                   L"--test-instance --shot \"" + dir_->Child(L"light.png") + L"\" --size 800x600 --light", {});
        AddPicture({"dark, relative path", dir_->Child(L"v1.2\\dark.png"), dir_->Child(L"v1.2\\dark.timing.txt"), true,
                    320, 420, 0},
                   L"--test-instance --shot v1.2\\dark.png --size 100x100 --dark", {dir_->Path(), L""});
        const std::wstring refused = dir_->Child(L"refused");
        AddRefusal({"the null device", "names a device", L"", 0}, L"\\\\.\\NUL");
        AddRefusal({"a device name in a folder", "\"CON.png\" is the name of a device", L"", 0}, refused + L"\\CON.png");
        AddRefusal({"the object namespace", "names a device", L"", 0}, L"\\\\?\\GLOBALROOT\\Device\\Null");
        AddRefusal({"a missing folder", "does not exist", L"", 0}, refused + L"\\missing\\x.png");
        historyRun_ = runs_.size();
        runs_.push_back({"history popup", L"--test-instance --shot \"" + dir_->Child(L"window-history.png") +
                                              L"\" --size 900x600 --light",
                         {}, nullptr});
        for (Run& run : runs_) {
            // Only the history run's child inherits the variable that asks for the popup's picture.
            const bool history = &run == &runs_[historyRun_];
            const test::ScopedEnvironment picture(L"QUORL_TEST_HISTORY_SHOT",
                                                  history ? dir_->Child(L"history.png").c_str() : nullptr);
            run.child = std::make_unique<Child>(run.arguments, run.options);
        }
        const uint64_t until = test::GroupDeadline(runs_.size());
        for (Run& run : runs_) {
            if (run.child->Started()) run.exitCode = run.child->WaitUntil(until);
        }
    }
    static void TearDownTestSuite() {
        runs_.clear();
        dir_.reset();
    }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    static void AddPicture(PictureRun picture, std::wstring arguments, ChildOptions options) {
        picture.run = runs_.size();
        runs_.push_back({picture.name, std::move(arguments), std::move(options), nullptr});
        pictures_.push_back(std::move(picture));
    }
    static void AddRefusal(RefusedRun refusal, const std::wstring& path) {
        refusal.run = runs_.size();
        refusal.errors = dir_->Child(L"errors-" + std::to_wstring(refusal.run) + L".txt");
        runs_.push_back({refusal.name, L"--test-instance --shot \"" + path + L"\" --size 400x300", {L"", refusal.errors},
                         nullptr});
        refusals_.push_back(std::move(refusal));
    }
    static const Run& RunOf(size_t index) { return runs_[index]; }

    static std::unique_ptr<test::TempDir> dir_;
    static inline size_t historyRun_ = 0;
    static std::vector<Run> runs_;
    static std::vector<PictureRun> pictures_;
    static std::vector<RefusedRun> refusals_;
};

std::unique_ptr<test::TempDir> ShotRunTest::dir_;
std::vector<ShotRunTest::Run> ShotRunTest::runs_;
std::vector<ShotRunTest::PictureRun> ShotRunTest::pictures_;
std::vector<ShotRunTest::RefusedRun> ShotRunTest::refusals_;

TEST_F(ShotRunTest, ShotWritesThePictureOfTheWindow) {
    const D2D1_COLOR_F accent{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    for (const PictureRun& c : pictures_) {
        const Run& run = RunOf(c.run);
        ASSERT_TRUE(run.child->Started()) << c.name;
        ASSERT_EQ(run.exitCode, 0) << c.name;
        Picture picture;
        ASSERT_TRUE(ReadPng(c.picture, picture)) << c.name;
        ASSERT_EQ(picture.width, c.width) << c.name;
        ASSERT_EQ(picture.height, c.height) << c.name;
        // The pane's surface over the panes area and the frame tint of the title band are the theme's
        // and do not depend on the accent.
        const ui::Theme theme = ui::BuildTheme(c.dark, accent);
        const D2D1_COLOR_F body = picture.At(c.width / 2, c.height * 2 / 3);
        EXPECT_TRUE(Near(body, theme.cardBackground)) << c.name << ": " << Describe(body) << " vs "
                                                      << Describe(theme.cardBackground);
        // The close button's cross is drawn through its centre, 23 px from the right, 24 px down.
        const D2D1_COLOR_F cross = picture.At(c.width - 23, 24);
        EXPECT_FALSE(Near(cross, theme.chromeBackground)) << c.name << ": no close glyph, " << Describe(cross);
        // The band left of the title text and right of the buttons' glyphs is the chrome colour.
        EXPECT_TRUE(Near(picture.At(4, 4), theme.chromeBackground)) << c.name << ": " << Describe(picture.At(4, 4));
    }
}

TEST_F(ShotRunTest, ShotSizeIsRaisedToTheWindowMinimum) {
    const PictureRun& small = pictures_[1];
    ASSERT_EQ(RunOf(small.run).exitCode, 0) << small.name;
    Picture picture;
    ASSERT_TRUE(ReadPng(small.picture, picture));
    // "--size" raises 100 x 100 to 320 x 240; the window's minimum tracking size is 320 x 420.
    EXPECT_EQ(picture.width, 320u);
    EXPECT_EQ(picture.height, 420u);
}

TEST_F(ShotRunTest, ShotTimingFileSitsBesideThePicture) {
    for (const PictureRun& c : pictures_) {
        ASSERT_EQ(RunOf(c.run).exitCode, 0) << c.name;
        std::string timing;
        ASSERT_TRUE(test::ReadBytes(c.timing, timing)) << c.name << ": no " << Narrow(c.timing);
        const size_t first = timing.find("\nfirst_frame_ms=");
        const size_t enumerate = timing.find("\nenum_sort_done_ms=");
        // A shot without a folder shows C:\, which its pane holds in extended-length form.
        EXPECT_EQ(timing.rfind("path=\\\\?\\C:\\\n", 0), 0u) << c.name << ": " << timing;
        ASSERT_NE(first, std::string::npos) << c.name << ": " << timing;
        ASSERT_NE(enumerate, std::string::npos) << c.name << ": " << timing;
        EXPECT_GT(std::stod(timing.substr(first + 16)), 0.0) << c.name << ": " << timing;
        EXPECT_GT(std::stod(timing.substr(enumerate + 19)), 0.0) << c.name << ": the start folder was listed: " << timing;
        EXPECT_EQ(std::count(timing.begin(), timing.end(), '\n'), 3) << c.name << ": " << timing;
    }
    EXPECT_FALSE(test::FileExists(dir_->Child(L"v1.timing.txt"))) << "the folder's dot does not cut the name short";
}

TEST_F(ShotRunTest, ShotToARelativePathLandsInTheCurrentFolder) {
    const PictureRun& relative = pictures_[1];
    ASSERT_EQ(RunOf(relative.run).exitCode, 0) << relative.name;
    EXPECT_TRUE(test::FileExists(dir_->Child(L"v1.2\\dark.png")));
    for (const std::wstring& name : test::FilesIn(dir_->Path())) {
        EXPECT_EQ(name.find(L"dark"), std::wstring::npos) << "nothing of the dark run outside its folder: " << Narrow(name);
    }
}

TEST_F(ShotRunTest, HistoryShotWritesThePopupWithTheSampleSearches) {
    const Run& run = RunOf(historyRun_);
    ASSERT_TRUE(run.child->Started());
    EXPECT_EQ(run.exitCode, 0) << "the window's own picture is still taken";
    EXPECT_TRUE(test::FileExists(dir_->Child(L"window-history.png")));
    Picture picture;
    ASSERT_TRUE(ReadPng(dir_->Child(L"history.png"), picture)) << "no picture of the history popup";
    // At least 360 DIP wide between the 20-pixel shadow margins; a heading, the two searches and the
    // clearing row are at least four rows of 32 pixels.
    EXPECT_GE(picture.width, 400u);
    EXPECT_GE(picture.height, 40u + 4u * 32u);
    EXPECT_EQ(picture.At(0, 0).a, 0.0f);
    const D2D1_COLOR_F inset = picture.At(picture.width / 2, 22);
    EXPECT_EQ(inset.a, 1.0f);
    EXPECT_LE(Distance(inset, D2D1_COLOR_F{249 / 255.0f, 249 / 255.0f, 249 / 255.0f, 1}), 2) << Describe(inset);
    // Text is drawn on the panel: the rows are not empty.
    EXPECT_GT(InkIn(picture, inset, 28, 28, picture.width - 28, picture.height - 28), 50);
}

TEST_F(ShotRunTest, ShotRefusesDevicePathsAndSaysWhy) {
    for (const RefusedRun& c : refusals_) {
        const Run& run = RunOf(c.run);
        ASSERT_TRUE(run.child->Started()) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name;
        std::string text;
        ASSERT_TRUE(test::ReadBytes(c.errors, text)) << c.name;
        EXPECT_EQ(text.rfind("Quorl: the shot path \"", 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find("was refused: "), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": one line, " << text;
    }
    EXPECT_TRUE(test::FilesIn(dir_->Child(L"refused")).empty()) << "no picture and no timing file after a refusal";
}

class ShotLinkTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(ShotLinkTest, ShotThroughALinkIsRefused) {
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"target.png"), "keep"));
    if (!CreateSymbolicLinkW(dir.Child(L"link.png").c_str(), dir.Child(L"target.png").c_str(), 0)) {
        GTEST_SKIP() << "symbolic links cannot be made here (error " << GetLastError()
                     << "); on Windows the shot refuses the link and leaves its target alone";
    }
    if (test::IsRunningUnderWine() && !ShowsAsReparsePoint(dir.Child(L"link.png"))) {
        DeleteFileW(dir.Child(L"link.png").c_str());
        GTEST_SKIP() << "Wine shows a symbolic link to a file as the file itself, not as a reparse point; on "
                        "Windows the shot refuses the link and leaves its target alone";
    }
    Child child(L"--test-instance --shot \"" + dir.Child(L"link.png") + L"\" --size 400x300");
    EXPECT_EQ(child.Wait(), 1);
    std::string kept;
    ASSERT_TRUE(test::ReadBytes(dir.Child(L"target.png"), kept));
    EXPECT_EQ(kept, "keep");
    DeleteFileW(dir.Child(L"link.png").c_str());
}

// ---- The chrome at 1280 x 800 ---------------------------------------------------------------------------
// A folder the test makes, shown light and dark: the title band, the toolbar and the status bar over the
// content tint.

class ChromeShotTest : public ::testing::Test {
protected:
    struct Shot {
        const char* name;
        bool dark;
        std::wstring picture;
        long exitCode = -2;
    };

    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        folder_ = dir_->Child(L"Chrome folder");
        CreateDirectoryW(folder_.c_str(), nullptr);
        shots_ = {{"light", false, dir_->Child(L"light.png")}, {"dark", true, dir_->Child(L"dark.png")}};
        std::vector<std::unique_ptr<test::Child>> children;
        for (const Shot& shot : shots_) {
            children.push_back(std::make_unique<test::Child>(L"--test-instance --shot \"" + shot.picture +
                                                             L"\" --size 1280x800 " + (shot.dark ? L"--dark" : L"--light") +
                                                             L" \"" + folder_ + L"\""));
        }
        const uint64_t until = test::GroupDeadline(children.size());
        for (size_t i = 0; i < shots_.size(); ++i) {
            if (children[i]->Started()) shots_[i].exitCode = children[i]->WaitUntil(until);
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::wstring folder_;
    static inline std::vector<Shot> shots_;
};

TEST_F(ChromeShotTest, TheChromeLiesOverTheFrameAndContentTints) {
    const D2D1_COLOR_F accent{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    for (const Shot& shot : shots_) {
        ASSERT_EQ(shot.exitCode, 0) << shot.name;
        Picture picture;
        ASSERT_TRUE(ReadPng(shot.picture, picture)) << shot.name;
        ASSERT_EQ(picture.width, 1280u) << shot.name;
        ASSERT_EQ(picture.height, 800u) << shot.name;
        const ui::Theme theme = ui::BuildTheme(shot.dark, accent);
        // Theme colour 20 over the title band, theme colour 21 below it, and the pane's surface (theme
        // colour 22) over the panes area, where the empty folder shows nothing but its centred line.
        for (const auto& [x, y] : {std::pair{4u, 4u}, std::pair{4u, 44u}, std::pair{1000u, 2u}}) {
            EXPECT_LE(Distance(picture.At(x, y), theme.chromeBackground), 2.5f)
                << shot.name << " at " << x << "," << y << ": " << Describe(picture.At(x, y));
        }
        for (const auto& [x, y] : {std::pair{640u, 400u}, std::pair{1000u, 600u}, std::pair{300u, 300u}}) {
            EXPECT_LE(Distance(picture.At(x, y), theme.cardBackground), 2.5f)
                << shot.name << " at " << x << "," << y << ": " << Describe(picture.At(x, y));
        }
        EXPECT_GT(Distance(theme.cardBackground, theme.layerBackground), 2.5f) << shot.name;
        // The pane's title in its header band, left of its view buttons.
        EXPECT_GT(InkIn(picture, theme.cardBackground, 236, 148, 420, 172), 20) << shot.name;
        // The program's name from x 44, and a glyph in each caption button.
        EXPECT_GT(InkIn(picture, theme.chromeBackground, 44, 12, 200, 36), 20) << shot.name;
        EXPECT_EQ(InkIn(picture, theme.chromeBackground, 0, 20, 8, 28), 0) << shot.name;
        // Minimise is a single stroke thinner than a pixel at scale 1, which Wine does not draw; its
        // place is checked where strokes show.
        for (const UINT left : {1188u, 1234u}) {
            EXPECT_GT(InkIn(picture, theme.chromeBackground, left + 12, 12, left + 34, 36), 0)
                << shot.name << ": caption button at " << left;
        }
        // Breadcrumbs in the address box, and the divider under the navigation row at y 92.
        EXPECT_GT(InkIn(picture, theme.layerBackground, 334, 58, 948, 82), 20) << shot.name;
        int divider = 0;
        for (UINT x = 600; x < 700; ++x) divider += Distance(picture.At(x, 92), theme.layerBackground) > 2.5f;
        EXPECT_GT(divider, 90) << shot.name << ": " << Describe(picture.At(650, 92));
        // New is one solid fill above and below its label, through to its drop-down part, and stands
        // out from the toolbar's ground: in the accent while it can make a folder, else in the
        // disabled fill.
        const auto fill = picture.At(300, 101);
        EXPECT_GT(Distance(fill, theme.layerBackground), CommandAvailable(CommandKind::NewFolder) ? 40.0f : 10.0f)
            << shot.name << ": " << Describe(fill);
        for (const auto& [x, y] : {std::pair{300u, 127u}, std::pair{236u, 101u}, std::pair{365u, 127u}}) {
            EXPECT_LE(Distance(picture.At(x, y), fill), 2.5f)
                << shot.name << " at " << x << "," << y << ": " << Describe(picture.At(x, y));
        }
        // The edit buttons beside it have no fill of their own.
        EXPECT_LE(Distance(picture.At(404, 101), theme.layerBackground), 2.5f) << shot.name;
        // The bands meet at y 48.
        EXPECT_LE(Distance(picture.At(4, 48), theme.layerBackground), 2.5f) << shot.name;
        EXPECT_GT(Distance(theme.chromeBackground, theme.layerBackground), 2.5f) << shot.name;
    }
}

}  // namespace
}  // namespace quorl
