// A folder of several kinds of files in the details view, seen from outside in the main program's
// pictures: plain, with its first row selected and the details panel open, grouped by date, and in
// two panes side by side.

#include <gtest/gtest.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/theme.h"

namespace quorl {
namespace {

using Microsoft::WRL::ComPtr;

// The pixels lie row by row with no padding, four bytes each, so bgra holds width * height * 4
// bytes once ReadPng has succeeded. At checks no bounds: x must be below width and y below height.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint8_t> bgra;
    D2D1_COLOR_F At(UINT x, UINT y) const {
        // In a picture 1280 wide, At(2, 1) starts at byte (1 * 1280 + 2) * 4 = 5128.
        const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
        // The bytes are stored blue, green, red, alpha, while the colour takes red first, hence
        // p[2] before p[0].
        return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    }
};

// The calling thread must have COM initialised, which the fixture's SetUp does. On failure the
// picture may already carry a size without pixels, so it is usable only after true.
bool ReadPng(const std::wstring& path, Picture& picture) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The || chain stops at the first failure, so no step uses an interface pointer that an
    // earlier step did not fill. Converting to 32-bit BGRA gives every PNG the one layout that At
    // reads.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&picture.width, &picture.height)) || picture.width == 0 || picture.height == 0) {
        return false;
    }
    picture.bgra.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    // The stride of width * 4 must match the index in At.
    return SUCCEEDED(converter->CopyPixels(nullptr, picture.width * 4, static_cast<UINT>(picture.bgra.size()),
                                           picture.bgra.data()));
}

float Distance(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
    // The largest difference of the three channels, on the 0 to 255 scale; alpha is ignored.
    // Colours that differ by 10 in red and 51 in green are 51 apart.
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}) * 255.0f;
}

std::string Describe(const D2D1_COLOR_F& c) {
    // Rounds instead of truncating, because a byte divided by 255 and multiplied back can land
    // just below its whole number.
    return std::to_string(std::lround(c.r * 255)) + "," + std::to_string(std::lround(c.g * 255)) + "," +
           std::to_string(std::lround(c.b * 255));
}

// Pixels of [left, right) x [top, bottom) farther than `threshold` from the colour.
int InkIn(const Picture& p, const D2D1_COLOR_F& ground, UINT left, UINT top, UINT right, UINT bottom,
          float threshold = 40.0f) {
    // The right and bottom edges are excluded and must not exceed the picture's size. An empty
    // rectangle gives 0.
    int count = 0;
    for (UINT y = top; y < bottom; ++y) {
        for (UINT x = left; x < right; ++x) count += Distance(p.At(x, y), ground) > threshold;
    }
    return count;
}

// Pixels of the rectangle within `tolerance` of the colour.
int CountNear(const Picture& p, const D2D1_COLOR_F& colour, UINT left, UINT top, UINT right, UINT bottom,
              float tolerance = 6.0f) {
    int count = 0;
    for (UINT y = top; y < bottom; ++y) {
        // The limit itself counts as near here, whereas InkIn leaves out a pixel exactly at its
        // threshold.
        for (UINT x = left; x < right; ++x) count += Distance(p.At(x, y), colour) <= tolerance;
    }
    return count;
}

// Sets the file's three times to the local time.
bool SetTime(const std::wstring& path, const SYSTEMTIME& local) {
    FILETIME local_time{};
    FILETIME utc{};
    // SetFileTime takes UTC, so the local time is converted first; an invalid date fails here
    // before the file is opened.
    if (!SystemTimeToFileTime(&local, &local_time) || !LocalFileTimeToFileTime(&local_time, &utc)) return false;
    // Backup semantics let the path be a folder as well, and OPEN_EXISTING makes a path that does
    // not exist fail instead of creating it.
    common::UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && SetFileTime(file.Get(), &utc, &utc, &utc) != 0;
}

bool WriteSized(const std::wstring& path, uint64_t size) {
    // Gives the file its length by moving its end, without writing any data, so large sizes cost
    // little. An existing file of that name is replaced.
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
    // Cut back to midnight, so that the hour and minute added below count from the start of the
    // day.
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    SystemTimeToFileTime(&day, &midnight);
    ULARGE_INTEGER value{};
    value.LowPart = midnight.dwLowDateTime;
    value.HighPart = midnight.dwHighDateTime;
    // FILETIME counts units of 100 ns, 10,000,000 to the second. DayAt(1, 9, 30) takes off
    // 864,000,000,000 for the day and adds 342,000,000,000 for 34,200 seconds. Working on the
    // count carries over month and year ends.
    value.QuadPart -= static_cast<ULONGLONG>(days_ago) * 24ull * 3600ull * 10000000ull;
    value.QuadPart += (static_cast<ULONGLONG>(hour) * 3600ull + minute * 60ull) * 10000000ull;
    FILETIME result{value.LowPart, value.HighPart};
    SYSTEMTIME out{};
    // No time zone is applied in either direction, so the result is still local time, as SetTime
    // expects.
    FileTimeToSystemTime(&result, &out);
    return out;
}

// The program runs once per shot for the whole suite, and the tests only read the exit codes and
// pictures left behind. The shared state is static because SetUpTestSuite runs before any fixture
// object exists.
class DetailsShotTest : public ::testing::Test {
protected:
    struct Shot {
        const char* name;
        std::wstring arguments;
        std::wstring picture;
        bool split = false;
        // Stays -2 when the child did not start, so such a shot fails the test's comparison with
        // 0.
        long exitCode = -2;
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
        // Compared in minutes since midnight: 14:05 is 845, so at 14:04 (844) the file gets 00:01.
        const bool afternoon = now.wHour * 60 + now.wMinute >= 14 * 60 + 5;
        today_ = afternoon ? DayAt(0, 14, 5) : DayAt(0, 0, 1);
        SetTime(folder_ + L"\\notes.txt", today_);

        // The trailing space matters, since further arguments are appended directly.
        const std::wstring base = L"--test-instance --size 1280x800 --light --view details ";
        shots_ = {
            {"plain", base, dir_->Child(L"plain.png")},
            {"details", base + L"--shot-details ", dir_->Child(L"details.png")},
            {"grouped", base + L"--shot-group 2 ", dir_->Child(L"grouped.png")},
            {"split", base, dir_->Child(L"split.png"), true},
        };
        // All children are created before the first wait, so the runs can overlap.
        std::vector<std::unique_ptr<test::Child>> children;
        for (Shot& shot : shots_) {
            // Lives until the end of this pass, so it covers the creation of the split child and
            // of no other.
            std::unique_ptr<test::ScopedEnvironment> split;
            if (shot.split) split = std::make_unique<test::ScopedEnvironment>(L"QUORL_SHOT_SPLIT_PATH", second_.c_str());
            // The quotes keep a path with spaces, such as "Project files", one argument.
            children.push_back(std::make_unique<test::Child>(shot.arguments + L"--shot \"" + shot.picture + L"\" \"" +
                                                             folder_ + L"\""));
        }
        for (size_t i = 0; i < shots_.size(); ++i) {
            if (children[i]->Started()) shots_[i].exitCode = children[i]->Wait();
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    // ReadPng's COM pointers are released when it returns, so none outlives the CoUninitialize in
    // TearDown.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    // A subfolder, a 12.3 MB spreadsheet, today's notes, yesterday's photo, an older archive and a
    // shortcut: six rows sorted by name, folders first.
    static void MakeFolder() {
        CreateDirectoryW((folder_ + L"\\Drafts").c_str(), nullptr);
        // With 1,048,576 bytes to the MB, 12.3 MB is 12,897,484.8 bytes, rounded up.
        WriteSized(folder_ + L"\\report.xlsx", 12897485);  // 12.3 MB
        WriteSized(folder_ + L"\\notes.txt", 2048);
        WriteSized(folder_ + L"\\photo.jpg", 340000);
        WriteSized(folder_ + L"\\archive.zip", 5200000);
        WriteSized(folder_ + L"\\Report.lnk", 2048);
        // The times are set after the files are written, because writing would move the last-write
        // time to now.
        SetTime(folder_ + L"\\photo.jpg", DayAt(1, 9, 30));
        SetTime(folder_ + L"\\archive.zip", DayAt(400, 10, 0));
        SetTime(folder_ + L"\\report.xlsx", DayAt(3, 8, 0));
        SetTime(folder_ + L"\\Report.lnk", DayAt(3, 8, 0));
    }

    static const Shot& ShotNamed(const char* name) {
        for (const Shot& shot : shots_) {
            if (std::string(shot.name) == name) return shot;
        }
        // An unknown name yields the first shot, so shots_ must not be empty.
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
        // A bad exit code or unreadable picture ends the test at that shot; a wrong size is
        // reported and the loop goes on.
        ASSERT_EQ(shot.exitCode, 0) << shot.name;
        Picture picture;
        ASSERT_TRUE(ReadPng(shot.picture, picture)) << shot.name;
        EXPECT_EQ(picture.width, 1280u) << shot.name;
        EXPECT_EQ(picture.height, 800u) << shot.name;
    }
}

}  // namespace
}  // namespace quorl
