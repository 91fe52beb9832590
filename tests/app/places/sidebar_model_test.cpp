/*
 * Checks the functions that fill sidebar rows by giving them known input and comparing the
 * resulting fields. Free space comes from a fake query that is installed for the length of a test,
 * registry texts and OneDrive accounts from keys the tests write under HKEY_CURRENT_USER, and the
 * known folder is compared with what the shell itself reports. The fake keeps its answers and its
 * log in statics shared by its instances, so only one may be alive at a time. The registry
 * fixtures delete their keys in TearDown, which gtest runs even when SetUp has failed.
 */
#include "app/places/sidebar_model.h"

#include <windows.h>
#define SECURITY_WIN32
#include <secext.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/location_texts.h"
#include "app/places/places_catalog.h"
#include "fs/path_forms.h"
#include "tests/support/text.h"
#include "core/ui_language.h"

namespace quorl {
namespace {

using app::FillDriveFreeSpace;
using app::MakeKnownFolderRow;
using app::ReadRegistryString;
using test::Narrow;

// The 64-bit type matters: products such as 300 * kGiB would overflow 32 bits.
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr std::array<float, 4> kSky = {0.22f, 0.74f, 0.97f, 1.0f};

app::SidebarRow Entry(std::wstring title, std::wstring path) {
    app::SidebarRow entry;
    entry.title = std::move(title);
    entry.location = std::move(path);
    return entry;
}

// Free space by path for FillDriveFreeSpace; paths not listed cannot be read. Each answer
// records whether critical-error boxes were off while it was asked.
class DiskSpaceFake {
public:
    struct Space {
        uint64_t available;
        uint64_t total;
    };
    // The answers are stored and the old log is cleared before the query is installed, so a call
    // can't meet the figures or the entries of an earlier test.
    explicit DiskSpaceFake(std::map<std::wstring, Space> spaces) {
        std::lock_guard lock(Mutex());
        Spaces() = std::move(spaces);
        Asked().clear();
        system_ = ReplaceDiskSpaceQuery(&Query);
    }
    // Puts back the query that the constructor displaced. The shared answers and log stay as they
    // are until the next fake replaces them.
    ~DiskSpaceFake() { ReplaceDiskSpaceQuery(system_); }
    // A copy would restore the query a second time when destroyed, possibly while another fake is
    // in use.
    DiskSpaceFake(const DiskSpaceFake&) = delete;
    DiskSpaceFake& operator=(const DiskSpaceFake&) = delete;

    // Path asked, with whether critical errors were silenced then.
    static std::vector<std::pair<std::wstring, bool>> AskedPaths() {
        std::lock_guard lock(Mutex());
        return Asked();
    }

private:
    // The hook is a plain function pointer and can't carry an object, which is why this is static
    // and its data lives in function-local statics behind a mutex.
    static BOOL WINAPI Query(LPCWSTR path, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER) {
        std::lock_guard lock(Mutex());
        // Logged before the lookup, so paths that fail count as asked too. The error mode belongs
        // to the calling thread and has to be read here, during the call.
        Asked().emplace_back(path, (GetThreadErrorMode() & SEM_FAILCRITICALERRORS) != 0);
        const auto found = Spaces().find(path);
        // An unlisted path fails like a drive without a medium, and the output figures are left
        // untouched.
        if (found == Spaces().end()) {
            SetLastError(ERROR_NOT_READY);
            return FALSE;
        }
        available->QuadPart = found->second.available;
        total->QuadPart = found->second.total;
        return TRUE;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<std::wstring, Space>& Spaces() {
        static std::map<std::wstring, Space> spaces;
        return spaces;
    }
    static std::vector<std::pair<std::wstring, bool>>& Asked() {
        static std::vector<std::pair<std::wstring, bool>> asked;
        return asked;
    }

    DiskSpaceQuery system_ = nullptr;
};

TEST(FillDriveFreeSpace, FillsFreeSpaceAndFlagsDrivesBelowATenthFree) {
    // E: separates an exact comparison from a truncated one: 7 of 71 is about 9.86 percent and so
    // low, but in whole numbers 71 / 10 is 7, and 7 < 7 would not flag it. G: has a total of zero,
    // so the used share can't come from a plain division.
    const DiskSpaceFake fake({
        {L"\\\\?\\C:\\", {5 * kGiB, 100 * kGiB}},
        {L"\\\\?\\D:\\", {10 * kGiB, 100 * kGiB}},
        {L"\\\\?\\E:\\", {7, 71}},  // just under a tenth free
        {L"\\\\?\\F:\\", {300 * kGiB, 200 * kGiB}},  // quota larger than the disk
        {L"\\\\?\\G:\\", {0, 0}},
    });
    // The used share is (total - free) / total: C: gives 95 / 100 and E: gives 64 / 71. For F: the
    // free 300 GiB is first cut to the total of 200, which leaves 0 used. H: is missing from the
    // fake and stands for a failed read.
    const struct {
        const char* name;
        std::wstring path;
        std::wstring detail;
        float used;
        bool low;
    } rows[] = {
        {"five percent free", L"\\\\?\\C:\\", L"5.0G / 100G", 0.95f, true},
        {"exactly ten percent free", L"\\\\?\\D:\\", L"10G / 100G", 0.9f, false},
        {"just under ten percent free", L"\\\\?\\E:\\", L"7B / 71B", 64.0f / 71.0f, true},
        {"free is at most the total", L"\\\\?\\F:\\", L"200G / 200G", 0.0f, false},
        {"empty medium of size zero", L"\\\\?\\G:\\", L"0B / 0B", 0.0f, false},
        {"unreadable card reader", L"\\\\?\\H:\\", L"", 0.0f, false},
        {"entry without a path", L"", L"", 0.0f, false},
    };
    std::vector<app::SidebarRow> entries;
    for (const auto& row : rows) {
        app::SidebarRow entry = Entry(L"drive", row.path);
        // What an earlier pass left must not survive a failed read.
        entry.detail = L"stale";
        // No row expects 0.5 or the text "stale", so a field that was left alone shows up in every
        // row. The flag set below does the same for the rows that expect false.
        entry.used_fraction = 0.5f;
        entry.low_space = true;
        entries.push_back(entry);
    }
    const DWORD mode_before = GetThreadErrorMode();
    FillDriveFreeSpace(entries);
    EXPECT_EQ(GetThreadErrorMode(), mode_before) << "the thread's error mode is put back";

    // Rows are filled in place, so entry i still belongs to table row i.
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(entries[i].detail, rows[i].detail) << rows[i].name;
        // The tolerance covers float rounding, as 64 / 71 has no exact binary form.
        EXPECT_NEAR(entries[i].used_fraction, rows[i].used, 1e-6f) << rows[i].name;
        EXPECT_EQ(entries[i].low_space, rows[i].low) << rows[i].name;
    }
    const auto asked = DiskSpaceFake::AskedPaths();
    ASSERT_EQ(asked.size(), std::size(rows) - 1) << "an entry without a path is not asked";
    for (const auto& [path, silenced] : asked) EXPECT_TRUE(silenced) << Narrow(path);
}

// No fake is installed here, so the real query answers. The figures differ between machines, and
// only the form of the text and the range of the share can be checked.
TEST(FillDriveFreeSpace, ReadsTheSystemDrive) {
    wchar_t windows[MAX_PATH] = {};
    // More than two characters guarantees that the three taken below, such as C:\, are all there.
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    std::vector<app::SidebarRow> entries = {Entry(L"system", fs::ToExtendedPath(std::wstring(windows, 3)))};
    FillDriveFreeSpace(entries);
    EXPECT_NE(entries[0].detail.find(L" / "), std::wstring::npos) << Narrow(entries[0].detail);
    EXPECT_GE(entries[0].used_fraction, 0.0f);
    EXPECT_LE(entries[0].used_fraction, 1.0f);
}

class RegistryStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test runs at the same time from writing to one key.
        subkey_ = L"Software\\QuorlTests\\RegistryText" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is still null when SetUp could not create the key. It is closed before the
        // delete because a deleted key lingers until its last handle is gone.
        if (key_ != nullptr) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    }
    // Stores the units as written, terminators included.
    void SetText(const wchar_t* name, const std::wstring& units, DWORD type = REG_SZ) {
        // The size is in bytes and no terminator is added, so callers write their own L'\0'. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(units.data()),
                                 static_cast<DWORD>(units.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    std::wstring subkey_;
    HKEY key_ = nullptr;
};

TEST_F(RegistryStringTest, ReadsShortTextsAndGivesEmptyForEverythingElse) {
    SetText(L"UserFolder", std::wstring(L"C:\\Users\\me\\OneDrive") + L'\0');
    // The explicit length of 7 keeps the three NULs; built from the pointer alone, the string
    // would stop after "Name".
    SetText(L"Padded", std::wstring(L"Name\0\0\0", 7));
    // These two sit on either side of the limit: 1023 characters and a NUL make 1024 units and are
    // read whole, while one more character gives an empty result instead of a cut text.
    SetText(L"Fits", std::wstring(1023, L'f') + L'\0');
    SetText(L"TooLong", std::wstring(1024, L'x') + L'\0');
    SetText(L"Empty", std::wstring(1, L'\0'));
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExW(key_, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
              ERROR_SUCCESS);

    // A wrong type, a missing value, a missing key and a stored empty text all give the same empty
    // string, so a caller can't tell them apart.
    const struct {
        const char* name;
        std::wstring subkey;
        std::wstring value;
        std::wstring text;
    } rows[] = {
        {"text", subkey_, L"UserFolder", L"C:\\Users\\me\\OneDrive"},
        {"trailing NULs removed", subkey_, L"Padded", L"Name"},
        {"exactly the buffer", subkey_, L"Fits", std::wstring(1023, L'f')},
        {"longer than the buffer", subkey_, L"TooLong", L""},
        {"empty text", subkey_, L"Empty", L""},
        {"number", subkey_, L"Number", L""},
        {"missing value", subkey_, L"DisplayName", L""},
        {"missing key", subkey_ + L"\\Missing", L"UserFolder", L""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, row.subkey, row.value), row.text) << row.name;
    }
}

TEST(MakeKnownFolderRow, ResolvedFolderGetsItsExtendedPathAndTitle) {
    wchar_t desktop[MAX_PATH] = {};
    // The older shell call names the same physical desktop folder, which gives an expected path
    // that does not come from the function under test.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    const std::wstring expected = fs::ToExtendedPath(desktop);
    // Without this check, two empty paths would compare equal and hide a failed lookup.
    ASSERT_FALSE(expected.empty());

    const app::SidebarRow named = MakeKnownFolderRow(FOLDERID_Desktop, L"\uE7F4", L"Desktop", kSky);
    EXPECT_EQ(named.location, expected);
    EXPECT_EQ(named.title, LocationDisplayName(expected));
    EXPECT_FALSE(named.title.empty());
    EXPECT_EQ(named.glyph, L"\uE7F4");
    EXPECT_EQ(named.key, L"Desktop");
    EXPECT_EQ(named.icon_colour, kSky);

    // A given title replaces the folder's display name and leaves the location as it was.
    const app::SidebarRow titled = MakeKnownFolderRow(FOLDERID_Desktop, L"\uE7F4", L"Desktop", kSky, L"Bureau");
    EXPECT_EQ(titled.location, expected);
    EXPECT_EQ(titled.title, L"Bureau");
}

TEST(MakeKnownFolderRow, UnknownFolderIsTitledWithItsKeyAndHasNoLocation) {
    // No known folder has this id.
    const KNOWNFOLDERID unknown = {0x51c0ffee, 0x1234, 0x4abc, {0x9a, 0x0b, 0x7c, 0x11, 0x22, 0x33, 0x44, 0x55}};
    // The given title is dropped when the folder can't be resolved, and the key takes its place.
    const app::SidebarRow entry = MakeKnownFolderRow(unknown, L"\uE753", L"OneDrive", kSky, L"Given title");
    EXPECT_EQ(entry.title, L"OneDrive");
    EXPECT_EQ(entry.location, L"");
    EXPECT_EQ(entry.key, L"OneDrive");
    EXPECT_EQ(entry.glyph, L"\uE753");
}

TEST(DriveRowTitle, AnUnlabelledDriveIsALocalDiskAndALabelledOneKeepsItsLabel) {
    // "Local Disk" is a text of the interface language, so the language is fixed before titles are
    // compared.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const struct {
        wchar_t letter;
        std::wstring label;
        std::wstring title;
    } rows[] = {
        {L'C', L"", L"Local Disk (C:)"},
        {L'D', L"Data", L"Data (D:)"},
        {L'Z', L"Backup (old)", L"Backup (old) (Z:)"},
    };
    for (const auto& row : rows) EXPECT_EQ(app::DriveRowTitle(row.letter, row.label), row.title) << Narrow(row.title);
}

// The OneDrive accounts key of the test prefix's user, written by the test and removed after it.
class OneDriveAccountsTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kAccounts = L"Software\\Microsoft\\OneDrive\\Accounts";

    void SetUp() override {
        HKEY existing = nullptr;
        const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kAccounts, 0, KEY_READ, &existing);
        if (opened == ERROR_SUCCESS) RegCloseKey(existing);
        ASSERT_NE(opened, ERROR_SUCCESS) << "the test prefix keeps no OneDrive accounts of its own";
        // Set only once the key is known to be absent. TearDown also runs after the failed check
        // above, and without this flag it would delete accounts that the test did not write.
        owns_key_ = true;
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        wchar_t name[256] = {};
        DWORD size = 256;
        ASSERT_TRUE(GetUserNameW(name, &size));
        user_plain_ = name;
    }
    void TearDown() override {
        if (owns_key_) RegDeleteTreeW(HKEY_CURRENT_USER, kAccounts);
    }

    void SetAccount(const std::wstring& subkey, const wchar_t* value, const std::wstring& text) {
        const std::wstring path = std::wstring(kAccounts) + L"\\" + subkey;
        // Creates the missing keys on the path, so the first call also makes the Accounts key. The
        // size counts the terminator.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), value, REG_SZ, text.c_str(),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    std::wstring user_plain_;
    bool owns_key_ = false;
};

TEST_F(OneDriveAccountsTest, NoKeyGivesNoRows) { EXPECT_TRUE(app::ListOneDriveAccounts().empty()); }

TEST_F(OneDriveAccountsTest, EachFolderOnceInKeyOrderWithItsLabel) {
    // Six accounts give three rows. Personal comes first although Business is written first,
    // account 1 is dropped as a repeat of Personal's folder, 3 has no folder, and 17 gives no row
    // despite having one.
    SetAccount(L"Business", L"UserFolder", L"C:\\Users\\me\\OneDrive - Contoso");
    SetAccount(L"Business", L"DisplayName", L"Contoso");
    SetAccount(L"Personal", L"UserFolder", L"C:\\Users\\me\\OneDrive");
    // The same folder as the personal one in other letters: OneDrive wrote it twice.
    SetAccount(L"1", L"UserFolder", L"c:\\users\\ME\\onedrive");
    SetAccount(L"1", L"DisplayName", L"Again");
    SetAccount(L"2", L"UserFolder", L"D:\\Fabrikam");
    SetAccount(L"2", L"UserName", L"me@fabrikam.example");
    SetAccount(L"3", L"DisplayName", L"No folder");
    SetAccount(L"17", L"UserFolder", L"D:\\Beyond");

    const std::vector<app::SidebarRow> rows = app::ListOneDriveAccounts();
    ASSERT_EQ(rows.size(), 3u);
    // Under Wine the display name is not known, so the plain user name stands in.
    wchar_t display[256] = {};
    ULONG display_size = 256;
    // A call that succeeds but returns an empty name also falls back to the plain user name.
    const std::wstring user = GetUserNameExW(NameDisplay, display, &display_size) && display[0] != L'\0'
                                  ? std::wstring(display)
                                  : user_plain_;
    // The part after the dash is the DisplayName where there is one, as with Contoso, and
    // otherwise the UserName, as with Fabrikam.
    const struct {
        std::wstring title;
        std::wstring location;
    } expected[] = {
        {user + L" - Personal", L"\\\\?\\C:\\Users\\me\\OneDrive"},
        {user + L" - Contoso", L"\\\\?\\C:\\Users\\me\\OneDrive - Contoso"},
        {user + L" - me@fabrikam.example", L"\\\\?\\D:\\Fabrikam"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].title, expected[i].title) << i;
        EXPECT_EQ(rows[i].location, expected[i].location) << i;
        EXPECT_EQ(rows[i].key, L"1D") << i;
        EXPECT_EQ(rows[i].glyph, L"\uE753") << i;
        EXPECT_EQ(rows[i].icon_colour, app::SidebarColour(0x2B88D8)) << i;
        EXPECT_EQ(rows[i].slot, -1) << i;
    }
}

}  // namespace
}  // namespace quorl
