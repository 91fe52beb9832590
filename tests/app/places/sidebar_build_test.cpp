// The full build of the sidebar model on this machine: the fixed rows, the Recycle Bin's summary,
// the OneDrive row of the self-test runs and the drives with the free space of the test's query.

#include "app/places/window_ops/sidebar_build.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/places/sidebar_model.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/support/text.h"
#include "ui/view_model/window_ops/recycle_occupancy.h"

namespace quorl {
namespace {

using test::Narrow;

// The shift is made on a 64-bit one, so that products such as 100 * kBuildGiB, which is
// 107,374,182,400, fit without wrapping at 32 bits.
constexpr uint64_t kBuildGiB = uint64_t{1} << 30;

// The path is ignored, so every drive reports the same 5 of 100 GiB, and one text and one fraction
// hold for all drive rows. The first two results are written unchecked: a caller has to pass both
// pointers, and just the last may be null.
BOOL WINAPI FiveOfHundredGiB(LPCWSTR, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER total_free) {
    available->QuadPart = 5 * kBuildGiB;
    total->QuadPart = 100 * kBuildGiB;
    if (total_free != nullptr) total_free->QuadPart = available->QuadPart;
    return TRUE;
}

std::wstring KnownFolder(const KNOWNFOLDERID& id) {
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    // The shell's buffer has to be freed with CoTaskMemFree even when the call fails. Taking it
    // over before the result is looked at covers both return paths.
    const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> folder(raw, &CoTaskMemFree);
    if (FAILED(result) || !folder) return {};
    return fs::ToExtendedPath(folder.get());
}

class SidebarBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        replaced_ = ReplaceDiskSpaceQuery(&FiveOfHundredGiB);
        // SUCCEEDED also accepts S_FALSE, which means that COM was already initialized on this
        // thread. That case needs its CoUninitialize in TearDown as well.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override {
        CoUninitialize();
        ReplaceDiskSpaceQuery(replaced_);
        // The variables are cleared in the Windows environment and through the C runtime, which
        // keeps a copy of its own. For _wputenv a name with nothing after the equals sign removes
        // the variable, so no later test inherits a data folder or a OneDrive path.
        SetEnvironmentVariableW(L"QUORL_TEST_DATA_DIR", nullptr);
        SetEnvironmentVariableW(L"QUORL_TEST_ONEDRIVE", nullptr);
        _wputenv(L"QUORL_TEST_DATA_DIR=");
        _wputenv(L"QUORL_TEST_ONEDRIVE=");
    }

    DiskSpaceQuery replaced_ = nullptr;
};

TEST_F(SidebarBuildTest, AFullBuildMakesTheFixedRowsInTheirLists) {
    const app::SidebarModel model = BuildSidebarModel(nullptr);
    EXPECT_TRUE(model.networks.empty());
    EXPECT_TRUE(model.saved_searches.empty());
    ASSERT_EQ(model.starred.size(), 1u);
    const app::SidebarRow& starred = model.starred[0];
    EXPECT_EQ(starred.title, L"Starred");
    EXPECT_EQ(starred.key, L"Starred");
    EXPECT_EQ(starred.glyph, L"\uE735");
    EXPECT_EQ(starred.icon_colour, app::SidebarColour(0xFBBF24));
    EXPECT_EQ(starred.location, L"quorl:starred");
    EXPECT_TRUE(starred.expandable);
    EXPECT_EQ(starred.slot, -1);

    ASSERT_EQ(model.places.size(), 4u);
    // The locations of Desktop and Downloads are asked from the shell, since they differ between
    // machines; the two quorl: locations are fixed text. Each slot equals the row's position, 0 to
    // 3.
    const struct {
        std::wstring title;
        std::wstring key;
        std::wstring glyph;
        uint32_t colour;
        std::wstring location;
        int32_t slot;
        std::wstring badge;
    } rows[] = {
        {L"Recent", L"Recent", L"\uE823", 0x60A5FA, L"quorl:recent", 0, L""},
        {L"Desktop", L"Desktop", L"\uE7F4", 0x38BDF8, KnownFolder(FOLDERID_Desktop), 1, L"Desktop"},
        {L"Downloads", L"Downloads", L"\uE896", 0xC084FC, KnownFolder(FOLDERID_Downloads), 2, L""},
        {L"Recycle Bin", L"Bin", L"\uE75C", 0x94A3B8, L"quorl:recycle", 3, L""},
    };
    for (size_t i = 0; i < 4; ++i) {
        const app::SidebarRow& row = model.places[i];
        EXPECT_EQ(row.title, rows[i].title) << i;
        EXPECT_EQ(row.key, rows[i].key) << i;
        EXPECT_EQ(row.glyph, rows[i].glyph) << i;
        EXPECT_EQ(row.icon_colour, app::SidebarColour(rows[i].colour)) << i;
        EXPECT_EQ(row.location, rows[i].location) << i;
        EXPECT_EQ(row.slot, rows[i].slot) << i;
        EXPECT_EQ(row.badge_text, rows[i].badge) << i;
        EXPECT_EQ(row.badge_colour, 0x0078D4u) << i;
        EXPECT_EQ(row.detail, L"") << "no occupancy, no summary";
    }
    // The loop compares the desktop with the same shell lookup, so two empty strings would pass
    // there. This line rules that out.
    EXPECT_FALSE(model.places[1].location.empty()) << "the test prefix has a desktop";
}

TEST_F(SidebarBuildTest, TheRecycleBinShowsItsCountAndSizeWhenTheOccupancyIsKnown) {
    // The occupancy is given as bytes, item count and whether it is known. 3584 / 1024 gives "3.5
    // KB", while 1000 is below 1024 and stays in bytes. The last row repeats the first one's
    // numbers with the flag off and must give no text.
    const struct {
        RecycleOccupancy occupancy;
        std::wstring detail;
    } rows[] = {
        {{3584, 12, true}, L"12 items \u00B7 3.5 KB"},
        {{0, 0, true}, L"0 items \u00B7 0 B"},
        {{1000, 1234, true}, L"1234 items \u00B7 1000 B"},
        {{3584, 12, false}, L""},
    };
    for (const auto& row : rows) {
        const app::SidebarModel model = BuildSidebarModel(&row.occupancy);
        ASSERT_EQ(model.places.size(), 4u);
        EXPECT_EQ(model.places[3].detail, row.detail) << Narrow(row.detail);
    }
}

TEST_F(SidebarBuildTest, EveryDriveLetterIsARowWithItsFreeSpace) {
    const app::SidebarModel model = BuildSidebarModel(nullptr);
    // The result has one bit for each drive letter in use, so the number of set bits is the
    // expected row count: C: and D: alone give binary 1100, which is two rows.
    const DWORD letters = GetLogicalDrives();
    ASSERT_EQ(model.drives.size(), static_cast<size_t>(__builtin_popcount(letters)));
    const uint32_t colours[] = {0x60A5FA, 0x34D399, 0xFBBF24, 0xC084FC};
    bool found_c = false;
    for (size_t i = 0; i < model.drives.size(); ++i) {
        const app::SidebarRow& drive = model.drives[i];
        EXPECT_TRUE(drive.is_drive) << i;
        EXPECT_EQ(drive.key, L"Drive") << i;
        EXPECT_EQ(drive.glyph, L"\uE7F1") << i;
        // The four colours repeat, so the fifth drive, i = 4, has the first colour again.
        EXPECT_EQ(drive.icon_colour, app::SidebarColour(colours[i % 4])) << i;
        EXPECT_EQ(drive.detail, L"5.0G / 100G") << i;
        // 95 of 100 GiB are used, hence 0.95, and that already counts as low space.
        EXPECT_FLOAT_EQ(drive.used_fraction, 0.95f);
        EXPECT_TRUE(drive.low_space);
        ASSERT_EQ(drive.location.size(), 7u) << Narrow(drive.location);
        // The title has to end in five characters such as " (C:)". What stands before them depends
        // on the machine and is not checked.
        EXPECT_EQ(drive.title.substr(drive.title.size() - 5), std::wstring(L" (") + drive.location[4] + L":)");
        if (drive.location == L"\\\\?\\C:\\") found_c = true;
    }
    EXPECT_TRUE(found_c);
}

TEST_F(SidebarBuildTest, TheSelfTestOneDriveRowStandsInOnlyWithATestDataFolder) {
    const std::wstring known = KnownFolder(FOLDERID_OneDrive);
    HKEY accounts = nullptr;
    const bool has_accounts =
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\OneDrive\\Accounts", 0, KEY_READ, &accounts) ==
        ERROR_SUCCESS;
    // Closed before the assertion, which leaves the test when it fails.
    if (has_accounts) RegCloseKey(accounts);
    ASSERT_FALSE(has_accounts) << "the test prefix keeps no OneDrive accounts";

    // The last two rows sit on either side of the length limit: "C:\" and 257 letters make 260
    // characters and give no row, while 256 letters make 259 and give one.
    const struct {
        const char* name;
        const wchar_t* data;
        std::wstring folder;
        bool row;
    } rows[] = {
        {"without a data folder", nullptr, L"C:\\OneDriveTest", false},
        {"with a data folder", L"C:\\data", L"C:\\OneDriveTest", true},
        {"an empty path", L"C:\\data", L"", false},
        {"a path of 260 characters", L"C:\\data", L"C:\\" + std::wstring(257, L'o'), false},
        {"a path of 259 characters", L"C:\\data", L"C:\\" + std::wstring(256, L'o'), true},
    };
    for (const auto& row : rows) {
        // An empty value removes the variable, so a null data folder and an empty path both mean
        // "not set", and nothing is left over from the row before.
        _wputenv_s(L"QUORL_TEST_DATA_DIR", row.data != nullptr ? row.data : L"");
        _wputenv_s(L"QUORL_TEST_ONEDRIVE", row.folder.c_str());
        const app::SidebarModel model = BuildSidebarModel(nullptr);
        if (!known.empty()) {
            // The machine has a OneDrive folder, which comes first.
            ASSERT_EQ(model.onedrive.size(), 1u) << row.name;
            EXPECT_EQ(model.onedrive[0].location, known) << row.name;
            continue;
        }
        ASSERT_EQ(model.onedrive.size(), row.row ? 1u : 0u) << row.name;
        if (!row.row) continue;
        EXPECT_EQ(model.onedrive[0].title, L"OneDrive") << row.name;
        EXPECT_EQ(model.onedrive[0].key, L"OneDrive") << row.name;
        EXPECT_EQ(model.onedrive[0].location, fs::ToExtendedPath(row.folder)) << row.name;
    }
}

}  // namespace
}  // namespace quorl
