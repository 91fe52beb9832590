/*
 * Checks the decision whether a path lies on a volume where recycling can be relied on; only fixed
 * local drives pass. The decision first looks at the path's form, then asks for its volume, then
 * for the volume's drive type. VolumeQueries carries the last two steps as callbacks, so the table
 * can present drives the machine does not have. The final test uses the real system queries.
 */
#include "ops/recycle_safe_location.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::ops {
namespace {

struct LocationCase {
    const char* name;
    const wchar_t* path;
    UINT drive_type;      // what the fixture's volume has
    DWORD volume_error;   // 0: the volume is found
    bool safe;
    DWORD error;
    // False for share paths: they are refused by their form, even though these rows offer a fixed
    // drive type.
    bool volume_asked;
};

TEST(RecycleSafeLocationTest, OnlyFixedLocalVolumesAreSafe) {
    const LocationCase cases[] = {
        {"fixed drive", L"C:\\data\\a.txt", DRIVE_FIXED, 0, true, 0, true},
        {"fixed drive, extended form", L"\\\\?\\C:\\data\\a.txt", DRIVE_FIXED, 0, true, 0, true},
        {"removable drive", L"E:\\photos\\b.jpg", DRIVE_REMOVABLE, 0, false, 0, true},
        {"mapped network drive", L"N:\\shared\\c.doc", DRIVE_REMOTE, 0, false, 0, true},
        {"optical drive", L"D:\\setup.exe", DRIVE_CDROM, 0, false, 0, true},
        {"RAM disk", L"R:\\scratch.tmp", DRIVE_RAMDISK, 0, false, 0, true},
        {"unknown type", L"Q:\\x", DRIVE_UNKNOWN, 0, false, 0, true},
        {"share path", L"\\\\server\\share\\d.txt", DRIVE_FIXED, 0, false, 0, false},
        {"share path, extended form", L"\\\\?\\UNC\\server\\share\\d.txt", DRIVE_FIXED, 0, false, 0, false},
        {"volume not found", L"X:\\gone\\e.txt", DRIVE_FIXED, ERROR_PATH_NOT_FOUND, false, ERROR_PATH_NOT_FOUND, true},
        {"volume not ready", L"A:\\f.txt", DRIVE_REMOVABLE, ERROR_NOT_READY, false, ERROR_NOT_READY, true},
    };
    for (const LocationCase& c : cases) {
        bool asked = false;
        VolumeQueries queries;
        queries.volume_path = [&](const std::wstring& path, std::wstring& volume) -> DWORD {
            asked = true;
            // The query gets the path unchanged, including an extended prefix.
            EXPECT_EQ(path, c.path) << c.name;
            if (c.volume_error != 0) return c.volume_error;
            // No row uses drive V, so the drive type query must have received this answer and not
            // a root cut from the path.
            volume = L"V:\\";
            return 0;
        };
        queries.drive_type = [&](const std::wstring& volume) {
            EXPECT_EQ(volume, L"V:\\") << c.name;
            return c.drive_type;
        };
        // A value that no row expects, so the check for 0 shows that the error is written even
        // when nothing failed.
        DWORD error = 12345;
        EXPECT_EQ(IsRecycleSafeLocationFrom(queries, c.path, &error), c.safe) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // Checked before the second call, which would set the flag as well.
        EXPECT_EQ(asked, c.volume_asked) << c.name;
        // The error is optional.
        EXPECT_EQ(IsRecycleSafeLocationFrom(queries, c.path, nullptr), c.safe) << c.name;
    }
}

TEST(RecycleSafeLocationTest, TheSystemAnswersForThisMachinesOwnFolders) {
    test::TempDir dir;
    DWORD error = 12345;
    // The file is not created, so the answer has to come from its location. The temporary folder
    // must be on a fixed drive for this to hold.
    EXPECT_TRUE(IsRecycleSafeLocation(dir.Child(L"a.txt"), &error)) << test::Narrow(dir.Path());
    EXPECT_EQ(error, 0u);
    error = 12345;
    EXPECT_FALSE(IsRecycleSafeLocation(L"\\\\server\\share\\a.txt", &error));
    // An unsuitable location is an ordinary answer and not a failure, so the error is cleared to 0
    // along with the false result.
    EXPECT_EQ(error, 0u);
}

}  // namespace
}  // namespace quorl::ops
