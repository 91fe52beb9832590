// A folder of several kinds of files in the details view, seen from outside in the main program's
// pictures: plain, with its first row selected and the details panel open, grouped by date, and in
// two panes side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/theme_colours.h"
#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "tests/app/program_child.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/graphics/theme.h"

namespace quorl {
namespace {

using test::Describe;
using test::Distance;
using test::InkIn;
using test::Picture;
using test::ReadPng;

// Pixels of the rectangle within `tolerance` of the colour.
int CountNear(const Picture& p, const D2D1_COLOR_F& colour, UINT left, UINT top, UINT right, UINT bottom,
              float tolerance = 6.0f) {
    int count = 0;
    for (UINT y = top; y < bottom; ++y) {
        for (UINT x = left; x < right; ++x) count += Distance(p.At(x, y), colour) <= tolerance;
    }
    return count;
}

// The per-channel median of a rectangle: the ground a band is filled with, whatever text lies on it.
D2D1_COLOR_F MedianIn(const Picture& p, UINT left, UINT top, UINT right, UINT bottom) {
    std::vector<float> r, g, b;
    for (UINT y = top; y < bottom; ++y) {
        for (UINT x = left; x < right; ++x) {
            const D2D1_COLOR_F c = p.At(x, y);
            r.push_back(c.r), g.push_back(c.g), b.push_back(c.b);
        }
    }
    auto middle = [](std::vector<float>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {middle(r), middle(g), middle(b), 1.0f};
}

// The darkest pixel of a rectangle (by luminance): the body of a text's strokes.
D2D1_COLOR_F DarkestIn(const Picture& p, UINT left, UINT top, UINT right, UINT bottom) {
    D2D1_COLOR_F darkest{1.0f, 1.0f, 1.0f, 1.0f};
    float lowest = 2.0f;
    for (UINT y = top; y < bottom; ++y) {
        for (UINT x = left; x < right; ++x) {
            const D2D1_COLOR_F c = p.At(x, y);
            const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
            if (luminance < lowest) lowest = luminance, darkest = c;
        }
    }
    return darkest;
}

// Sets the file's three times to the local time.
bool SetTime(const std::wstring& path, const SYSTEMTIME& local) {
    FILETIME local_time{};
    FILETIME utc{};
    if (!SystemTimeToFileTime(&local, &local_time) || !LocalFileTimeToFileTime(&local_time, &utc)) return false;
    common::UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && SetFileTime(file.Get(), &utc, &utc, &utc) != 0;
}

bool WriteSized(const std::wstring& path, uint64_t size) {
    common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

// A local time of `days_ago` days before today, at hour:minute.
SYSTEMTIME DayAt(int days_ago, WORD hour, WORD minute) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME midnight{};
    SYSTEMTIME day = now;
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    SystemTimeToFileTime(&day, &midnight);
    ULARGE_INTEGER value{};
    value.LowPart = midnight.dwLowDateTime;
    value.HighPart = midnight.dwHighDateTime;
    value.QuadPart -= static_cast<ULONGLONG>(days_ago) * 24ull * 3600ull * 10000000ull;
    value.QuadPart += (static_cast<ULONGLONG>(hour) * 3600ull + minute * 60ull) * 10000000ull;
    FILETIME result{value.LowPart, value.HighPart};
    SYSTEMTIME out{};
    FileTimeToSystemTime(&result, &out);
    return out;
}

class DetailsShotTest : public ::testing::Test {
protected:
    struct Shot {
        const char* name;
        std::wstring arguments;
        std::wstring picture;
        bool split = false;
        long exitCode = -2;
        // Why the run's child did not start, when it did not.
        std::string startFailure{};
    };

    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        folder_ = dir_->Child(L"Project files");
        second_ = dir_->Child(L"Second pane");
        CreateDirectoryW(folder_.c_str(), nullptr);
        CreateDirectoryW(second_.c_str(), nullptr);
        MakeFolder();
        WriteSized(second_ + L"\\readme.txt", 1200);

        // Today's file is dated 14:05, or a minute after midnight when the test runs before then.
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const bool afternoon = now.wHour * 60 + now.wMinute >= 14 * 60 + 5;
        today_ = afternoon ? DayAt(0, 14, 5) : DayAt(0, 0, 1);
        SetTime(folder_ + L"\\notes.txt", today_);

        const std::wstring base = L"--test-instance --size 1280x800 --light --view details ";
        shots_ = {
            {"plain", base, dir_->Child(L"plain.png")},
            {"details", base + L"--shot-details ", dir_->Child(L"details.png")},
            {"grouped", base + L"--shot-group 2 ", dir_->Child(L"grouped.png")},
            {"split", base, dir_->Child(L"split.png"), true},
        };
        std::vector<std::unique_ptr<test::Child>> children;
        for (Shot& shot : shots_) {
            std::unique_ptr<test::ScopedEnvironment> split;
            if (shot.split) split = std::make_unique<test::ScopedEnvironment>(L"QUORL_SHOT_SPLIT_PATH", second_.c_str());
            children.push_back(std::make_unique<test::Child>(shot.arguments + L"--shot \"" + shot.picture + L"\" \"" +
                                                             folder_ + L"\""));
        }
        const uint64_t until = test::GroupDeadline(children.size());
        for (size_t i = 0; i < shots_.size(); ++i) {
            if (children[i]->Started()) {
                shots_[i].exitCode = children[i]->WaitUntil(until);
            } else {
                shots_[i].startFailure = children[i]->StartFailure();
            }
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    // A subfolder, a 12.3 MB spreadsheet, today's notes, yesterday's photo, an older archive and a
    // shortcut: six rows sorted by name, folders first.
    static void MakeFolder() {
        CreateDirectoryW((folder_ + L"\\Drafts").c_str(), nullptr);
        WriteSized(folder_ + L"\\report.xlsx", 12897485);  // 12.3 MB
        WriteSized(folder_ + L"\\notes.txt", 2048);
        WriteSized(folder_ + L"\\photo.jpg", 340000);
        WriteSized(folder_ + L"\\archive.zip", 5200000);
        WriteSized(folder_ + L"\\Report.lnk", 2048);
        SetTime(folder_ + L"\\photo.jpg", DayAt(1, 9, 30));
        SetTime(folder_ + L"\\archive.zip", DayAt(400, 10, 0));
        SetTime(folder_ + L"\\report.xlsx", DayAt(3, 8, 0));
        SetTime(folder_ + L"\\Report.lnk", DayAt(3, 8, 0));
    }

    static const Shot& ShotNamed(const char* name) {
        for (const Shot& shot : shots_) {
            if (std::string(shot.name) == name) return shot;
        }
        return shots_.front();
    }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::wstring folder_;
    static inline std::wstring second_;
    static inline SYSTEMTIME today_{};
    static inline std::vector<Shot> shots_;
};

TEST_F(DetailsShotTest, EveryRunWritesItsPicture) {
    for (const Shot& shot : shots_) {
        ASSERT_EQ(shot.exitCode, 0) << shot.name << " " << shot.startFailure;
        Picture picture;
        ASSERT_TRUE(ReadPng(shot.picture, picture)) << shot.name;
        EXPECT_EQ(picture.width, 1280u) << shot.name;
        EXPECT_EQ(picture.height, 800u) << shot.name;
    }
}

// The light theme of the runs. The colours these tests compare with do not depend on the accent.
ui::Theme LightTheme() { return ui::BuildTheme(false, D2D1_COLOR_F{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f}); }

// The accent the program took from the system: the fill of New folder, right of its icon, while it
// can make a folder; otherwise the accent the program resolves for its default settings.
D2D1_COLOR_F AccentOf(const Picture& p) {
    if (CommandAvailable(CommandKind::NewFolder)) return p.At(300, 101);
    const AccentColor accent = app::ResolveAccentColour(app::AppSettings{}, false, app::DwmColorization);
    return ui::BuildTheme(false, D2D1_COLOR_F{accent.r, accent.g, accent.b, 1.0f}).accent;
}

constexpr UINT kRowsTop = 212;  // panes from y 140: the 40 DIP header, then the 32 DIP column header
constexpr UINT kRowHeight = 34;

TEST_F(DetailsShotTest, APaneShowsItsHeaderButtonsColumnHeaderAndRows) {
    const Shot& shot = ShotNamed("plain");
    ASSERT_EQ(shot.exitCode, 0) << shot.name << " " << shot.startFailure;
    Picture p;
    ASSERT_TRUE(ReadPng(shot.picture, p));
    const ui::Theme theme = LightTheme();
    // The header band between the title and the buttons is the pane's surface.
    const D2D1_COLOR_F header = p.At(1150, 160);
    EXPECT_LE(Distance(header, ui::ThemeColour(theme, 22)), 6.0f) << Describe(header);
    struct Box {
        const char* name;
        UINT left, right;
    };
    for (const Box& box : {Box{"More", 1236, 1268}, Box{"Medium icons", 1202, 1234}, Box{"Details", 1168, 1200}}) {
        EXPECT_GT(InkIn(p, header, box.left, 144, box.right, 176), 10) << box.name << " has its glyph";
    }
    EXPECT_GT(InkIn(p, header, 236, 146, 400, 176), 20) << "the pane's title";
    EXPECT_EQ(InkIn(p, header, 1000, 146, 1160, 176), 0) << "nothing between the title and the buttons";

    // The column header's fill, under and between its labels.
    const int header_fill = CountNear(p, ui::ThemeColour(theme, 11), 240, 196, 1240, 197);
    EXPECT_GT(header_fill, 700) << Describe(p.At(700, 196));
    EXPECT_GT(InkIn(p, ui::ThemeColour(theme, 11), 240, 184, 400, 208), 10) << "the Name label";

    // Six rows, one every 34 px, each with its icon at the left of its name; nothing below them.
    for (UINT row = 0; row < 7; ++row) {
        const UINT top = kRowsTop + row * kRowHeight;
        const D2D1_COLOR_F ground = MedianIn(p, 240, top + 2, 1240, top + kRowHeight - 2);
        const int icon = InkIn(p, ground, 236, top + 4, 280, top + kRowHeight - 4);
        const int text = InkIn(p, ground, 280, top + 4, 1240, top + kRowHeight - 4);
        if (row < 6) {
            EXPECT_GT(icon, 20) << "row " << row << " shows an icon";
            EXPECT_GT(text, 40) << "row " << row << " shows its texts";
        } else {
            EXPECT_EQ(icon + text, 0) << "only six rows";
        }
    }
    // Stripes on the odd rows only.
    const D2D1_COLOR_F even = MedianIn(p, 240, kRowsTop + 2 * kRowHeight + 2, 1240, kRowsTop + 3 * kRowHeight - 2);
    const D2D1_COLOR_F odd = MedianIn(p, 240, kRowsTop + kRowHeight + 2, 1240, kRowsTop + 2 * kRowHeight - 2);
    EXPECT_LE(Distance(even, ui::ThemeColour(theme, 22)), 4.0f) << Describe(even);
    EXPECT_GE(Distance(odd, even), 3.0f) << Describe(odd) << " vs " << Describe(even);
}

TEST_F(DetailsShotTest, TheFirstRowIsSelectedBesideTheDetailsPanel) {
    const Shot& shot = ShotNamed("details");
    const Shot& plainShot = ShotNamed("plain");
    ASSERT_EQ(shot.exitCode, 0) << shot.name << " " << shot.startFailure;
    ASSERT_EQ(plainShot.exitCode, 0) << plainShot.name << " " << plainShot.startFailure;
    Picture p, plain;
    ASSERT_TRUE(ReadPng(shot.picture, p));
    ASSERT_TRUE(ReadPng(plainShot.picture, plain));
    const ui::Theme theme = LightTheme();
    const D2D1_COLOR_F accent = AccentOf(p);
    // The details panel takes 344 DIP: the pane ends at 932 and its More button moves with it.
    const D2D1_COLOR_F header = p.At(860, 160);
    EXPECT_GT(InkIn(p, header, 892, 144, 924, 176), 10) << "More at the pane's new right end";
    EXPECT_EQ(InkIn(p, header, 1236, 144, 1268, 176), 0) << "no pane button under the details panel";

    // The active pane's selection has the accent bar at its left edge, and the selected row shows
    // its buttons (star and more) after its name.
    const UINT row0 = kRowsTop;
    const UINT row2 = kRowsTop + 2 * kRowHeight;
    // Its plate is tinted from end to end: the left and the right part of it stand off the ground
    // of an unselected row (the gradient's subtle end, or the plain fill where the gradient would
    // wash the accent out).
    const D2D1_COLOR_F ground = MedianIn(p, 250, row2 + 3, 920, row2 + kRowHeight - 3);
    const D2D1_COLOR_F plateStart = MedianIn(p, 250, row0 + 4, 560, row0 + kRowHeight - 4);
    const D2D1_COLOR_F plateEnd = MedianIn(p, 620, row0 + 4, 920, row0 + kRowHeight - 4);
    EXPECT_GE(Distance(plateStart, ground), 6.0f) << Describe(plateStart) << " vs " << Describe(ground);
    EXPECT_GE(Distance(plateEnd, ground), 4.0f) << Describe(plateEnd) << " vs " << Describe(ground);
    EXPECT_GT(CountNear(p, accent, 236, row0, 244, row0 + kRowHeight, 24.0f), 8) << Describe(accent);
    EXPECT_EQ(CountNear(p, accent, 236, row2, 244, row2 + kRowHeight, 24.0f), 0);
    EXPECT_EQ(CountNear(plain, accent, 236, row0, 244, row0 + kRowHeight, 24.0f), 0) << "nothing selected";
    const D2D1_COLOR_F surface = ui::ThemeColour(theme, 22);
    EXPECT_GT(InkIn(p, surface, 420, row0 + 4, 480, row0 + kRowHeight - 4), 10) << "the row's buttons";
    EXPECT_EQ(InkIn(plain, surface, 420, row0 + 4, 480, row0 + kRowHeight - 4), 0);
}

TEST_F(DetailsShotTest, DateGroupsHaveAccentHeaders) {
    const Shot& grouped = ShotNamed("grouped");
    const Shot& plain = ShotNamed("plain");
    ASSERT_EQ(grouped.exitCode, 0) << grouped.name << " " << grouped.startFailure;
    ASSERT_EQ(plain.exitCode, 0) << plain.name << " " << plain.startFailure;
    Picture g, p;
    ASSERT_TRUE(ReadPng(grouped.picture, g));
    ASSERT_TRUE(ReadPng(plain.picture, p));
    const D2D1_COLOR_F accent = AccentOf(g);
    const int grouped_accent = CountNear(g, accent, 228, kRowsTop, 1276, 760, 24.0f);
    const int plain_accent = CountNear(p, accent, 228, kRowsTop, 1276, 760, 24.0f);
    EXPECT_GT(grouped_accent, plain_accent + 20) << "the group headers bring accent ink";
    // The groups push rows down: the first item no longer starts right below the column header.
    int differing = 0;
    for (UINT y = kRowsTop; y < kRowsTop + 3 * kRowHeight; ++y) {
        for (UINT x = 236; x < 700; ++x) differing += Distance(g.At(x, y), p.At(x, y)) > 40.0f;
    }
    EXPECT_GT(differing, 100);
}

TEST_F(DetailsShotTest, TwoPanesSideBySideDimTheInactiveTitle) {
    const Shot& shot = ShotNamed("split");
    ASSERT_EQ(shot.exitCode, 0) << shot.name << " " << shot.startFailure;
    Picture p;
    ASSERT_TRUE(ReadPng(shot.picture, p));
    const ui::Theme theme = LightTheme();
    // The 1048 DIP of panes less the 8 DIP gap: 228-748 and 756-1276.
    const D2D1_COLOR_F left_ground = p.At(600, 160);
    const D2D1_COLOR_F right_ground = p.At(1130, 160);
    EXPECT_GT(InkIn(p, left_ground, 708, 144, 740, 176), 10) << "the active pane shows its More button";
    EXPECT_EQ(InkIn(p, right_ground, 1236, 144, 1268, 176), 0) << "the inactive pane hides its buttons";
    const D2D1_COLOR_F active_title = DarkestIn(p, 236, 146, 400, 176);
    const D2D1_COLOR_F inactive_title = DarkestIn(p, 764, 146, 928, 176);
    EXPECT_LE(Distance(active_title, ui::ThemeColour(theme, 1)), 40.0f) << Describe(active_title);
    EXPECT_GT(Distance(inactive_title, ui::ThemeColour(theme, 1)), 30.0f) << Describe(inactive_title);
    EXPECT_GT(inactive_title.r, active_title.r) << "the inactive title is the dimmer one";
    // The gap between the panes shows the content tint, not a pane surface.
    EXPECT_LE(Distance(p.At(752, 400), ui::ThemeColour(theme, 21)), 6.0f) << Describe(p.At(752, 400));
    // Both panes list their folder.
    EXPECT_GT(InkIn(p, MedianIn(p, 240, kRowsTop + 2, 740, kRowsTop + 32), 236, kRowsTop + 4, 740, kRowsTop + 30), 40);
    EXPECT_GT(InkIn(p, MedianIn(p, 768, kRowsTop + 2, 1268, kRowsTop + 32), 764, kRowsTop + 4, 1268, kRowsTop + 30), 40);
}

}  // namespace
}  // namespace quorl
