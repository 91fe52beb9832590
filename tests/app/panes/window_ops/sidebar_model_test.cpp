/*
 * Checks the functions that build and refresh the sidebar's rows: turning rows into a view-model
 * section, writing free space beside drives, reading registry texts, making known-folder entries,
 * and keeping the existence flags and paths of places up to date. Most tests run a table of inputs
 * through one function and compare the fields it leaves behind. Disk space and place lookups go
 * through replaceable probes that record what was asked, so a test can also prove that a path was
 * not touched or that critical-error boxes were off. The registry, known-folder and system-drive
 * tests use the real Windows services instead, and compare against values obtained or written
 * there.
 */
#include "app/panes/window_ops/sidebar_model.h"

#include <windows.h>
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
#include "tests/app/place_probe_recorder.h"
#include "tests/support/text.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

using test::Narrow;
using test::PlaceProbeRecorder;

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr std::array<float, 4> kSky = {0.22f, 0.74f, 0.97f, 1.0f};

// Sets just the title and location; the other fields keep their defaults, so a test states only
// what it is about.
app::SidebarRow Entry(std::wstring title, std::wstring path) {
    app::SidebarRow entry;
    entry.title = std::move(title);
    entry.location = std::move(path);
    return entry;
}

// The two rows set different optional fields, so a field copied from the wrong row, or entries in
// the wrong order, would show up.
TEST(BuildSidebarSection, CarriesEveryEntryOverInOrder) {
    app::SidebarRow desktop = Entry(L"Desktop", L"\\\\?\\C:\\Users\\me\\Desktop");
    desktop.detail = L"note";
    desktop.glyph = L"\uE7F4";
    desktop.key = L"Desktop";
    desktop.icon_colour = kSky;
    desktop.badge_colour = 0xFF8000;
    app::SidebarRow drive = Entry(L"Local Disk (C:)", L"\\\\?\\C:\\");
    drive.detail = L"5.0G / 100G";
    drive.low_space = true;
    drive.used_fraction = 0.95f;
    drive.badge_colour = 0x123456;

    // Collapsing sets only the flag. The entries must still be there in a collapsed section, which
    // is why the same expectations run for both values.
    for (const bool collapsed : {false, true}) {
        const ui::SidebarSection section = BuildSidebarSection(L"Quick access", {desktop, drive}, collapsed);
        EXPECT_EQ(section.kind, -1);
        EXPECT_EQ(section.title, L"Quick access");
        EXPECT_EQ(section.glyph, L"");
        EXPECT_EQ(section.collapsed, collapsed);
        EXPECT_EQ(section.action_kind, 0);
        EXPECT_FALSE(section.hidden);
        ASSERT_EQ(section.entries.size(), 2u);
        const ui::SidebarEntry& first = section.entries[0];
        EXPECT_EQ(first.label, L"Desktop");
        EXPECT_EQ(first.location, desktop.location);
        EXPECT_EQ(first.detail, L"note");
        EXPECT_EQ(first.glyph, L"\uE7F4");
        EXPECT_EQ(first.tag_text, L"Desktop");
        EXPECT_EQ(first.glyph_colour, kSky);
        EXPECT_FALSE(first.low_space);
        EXPECT_FALSE(first.is_tab);
        const ui::SidebarEntry& second = section.entries[1];
        EXPECT_EQ(second.label, L"Local Disk (C:)");
        EXPECT_EQ(second.location, L"\\\\?\\C:\\");
        EXPECT_EQ(second.detail, L"5.0G / 100G");
        EXPECT_TRUE(second.low_space);
        EXPECT_FLOAT_EQ(second.used_fraction, 0.95f);
    }
    EXPECT_TRUE(BuildSidebarSection(L"Empty", {}, false).entries.empty());
}

// The colour is packed as 0xRRGGBB and each byte is divided by 255. For 0xFF8000 this gives red
// 255/255 = 1, green 128/255 and blue 0. Alpha is 1 whatever the top byte holds, so 0xAB0000FF is
// plain opaque blue.
TEST(BuildSidebarSection, BadgeColoursBecomeRgbaWithFullAlpha) {
    const struct {
        const char* name;
        uint32_t rgb;
        std::array<float, 4> rgba;
    } rows[] = {
        {"black", 0x000000, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"orange", 0xFF8000, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {"each byte in its place", 0x123456, {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1.0f}},
        {"the top byte is ignored", 0xAB0000FF, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const auto& row : rows) {
        app::SidebarRow entry;
        entry.badge_colour = row.rgb;
        const ui::SidebarSection section = BuildSidebarSection(L"x", {entry}, false);
        ASSERT_EQ(section.entries.size(), 1u) << row.name;
        // The channels are quotients of floats, so they are compared within a few units in the
        // last place and not bit by bit.
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(section.entries[0].side_colour[i], row.rgba[i]) << row.name << i;
    }
}

TEST(WindowViewModel, SidebarSectionIndexFindsTheFirstSectionOfTheKind) {
    ui::WindowViewModel model;
    // Kind 7 is there twice, at positions 2 and 4, so the row that expects 2 proves that the
    // search stops at the first match.
    for (const int32_t id : {30, 6, 7, 1, 7}) {
        ui::SidebarSection section;
        section.kind = id;
        model.sidebar_sections.push_back(section);
    }
    const struct {
        int32_t id;
        int32_t index;
    } rows[] = {{30, 0}, {6, 1}, {7, 2}, {1, 3}, {5, -1}, {-1, -1}};
    for (const auto& row : rows) EXPECT_EQ(model.SidebarSectionIndex(row.id), row.index) << row.id;
    // With no sections at all the answer is -1 too, and not index 0.
    EXPECT_EQ(ui::WindowViewModel{}.SidebarSectionIndex(0), -1);
}

// Free space by path for UpdateDriveSpaceTexts; paths not listed cannot be read. Each answer
// records whether critical-error boxes were off while it was asked.
class DiskSpaceFake {
public:
    // Both counts are bytes, as the Windows query delivers them.
    struct Space {
        uint64_t available;
        uint64_t total;
    };
    // The answers live in static storage because the query is a plain function pointer and carries
    // no object. Two fakes alive at once would therefore share, and overwrite, the same answers.
    // The map is filled and the log cleared before the query is installed, so that no call can see
    // an earlier test's data.
    explicit DiskSpaceFake(std::map<std::wstring, Space> spaces) {
        std::lock_guard lock(Mutex());
        Spaces() = std::move(spaces);
        Asked().clear();
        system_ = ReplaceDiskSpaceQuery(&Query);
    }
    ~DiskSpaceFake() { ReplaceDiskSpaceQuery(system_); }
    // A copy would put the former query back when it is destroyed, while the first fake is still
    // meant to be answering.
    DiskSpaceFake(const DiskSpaceFake&) = delete;
    DiskSpaceFake& operator=(const DiskSpaceFake&) = delete;

    // Path asked, with whether critical errors were silenced then.
    static std::vector<std::pair<std::wstring, bool>> AskedPaths() {
        // Returns a copy made under the lock, so the caller can walk it without holding the mutex.
        std::lock_guard lock(Mutex());
        return Asked();
    }

private:
    // Has the parameters of GetDiskFreeSpaceExW; the last one, the total free bytes, is left
    // unwritten. The error mode belongs to the calling thread, so it has to be read here, during
    // the call. The path is logged before the lookup, so failed questions count as asked too.
    static BOOL WINAPI Query(LPCWSTR path, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER) {
        std::lock_guard lock(Mutex());
        Asked().emplace_back(path, (GetThreadErrorMode() & SEM_FAILCRITICALERRORS) != 0);
        const auto found = Spaces().find(path);
        if (found == Spaces().end()) {
            // Fails the way a drive without a medium does: an error code and FALSE, with the
            // output values untouched.
            SetLastError(ERROR_NOT_READY);
            return FALSE;
        }
        available->QuadPart = found->second.available;
        total->QuadPart = found->second.total;
        return TRUE;
    }
    // The mutex, the map and the log are function-local statics, which are created on first use
    // and need no definitions outside the class.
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

    // The query that was in place before this fake, put back by the destructor.
    DiskSpaceQuery system_ = nullptr;
};

// A drive is low when strictly less than a tenth is free. D: with 10 of 100 GiB is not low, while
// E: with 7 of 71 bytes is, since a tenth of 71 is 7.1. H: is left out of the fake on purpose, so
// that its query fails.
TEST(UpdateDriveSpaceTexts, FillsFreeSpaceAndFlagsDrivesBelowATenthFree) {
    const DiskSpaceFake fake({
        {L"\\\\?\\C:\\", {5 * kGiB, 100 * kGiB}},
        {L"\\\\?\\D:\\", {10 * kGiB, 100 * kGiB}},
        {L"\\\\?\\E:\\", {7, 71}},  // just under a tenth free
        {L"\\\\?\\F:\\", {300 * kGiB, 200 * kGiB}},  // quota larger than the disk
        {L"\\\\?\\G:\\", {0, 0}},
    });
    // The used share is one minus free over total: for C: 1 - 5/100 = 0.95, for E: 64/71. On F:
    // the 300 GiB available are cut to the total of 200 GiB, otherwise the share would be
    // negative. G: has a total of zero and must give 0 without a division.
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
        entry.used_fraction = 0.5f;
        entry.low_space = true;
        entries.push_back(entry);
    }
    // The update turns critical-error boxes off for its queries. The mode is a lasting property of
    // the thread, so it must be the same again afterwards.
    const DWORD mode_before = GetThreadErrorMode();
    UpdateDriveSpaceTexts(entries);
    EXPECT_EQ(GetThreadErrorMode(), mode_before) << "the thread's error mode is put back";

    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(entries[i].detail, rows[i].detail) << rows[i].name;
        // The expected shares are rounded floats, so a small tolerance is allowed.
        EXPECT_NEAR(entries[i].used_fraction, rows[i].used, 1e-6f) << rows[i].name;
        EXPECT_EQ(entries[i].low_space, rows[i].low) << rows[i].name;
    }
    const auto asked = DiskSpaceFake::AskedPaths();
    // Seven rows give six questions: only the row with the empty path is skipped, while the
    // unreadable H: is asked like the others.
    ASSERT_EQ(asked.size(), std::size(rows) - 1) << "an entry without a path is not asked";
    for (const auto& [path, silenced] : asked) EXPECT_TRUE(silenced) << Narrow(path);
}

// Runs without the fake, so the real query answers. The numbers differ from machine to machine, so
// only the shape of the text and the range of the share are checked.
TEST(UpdateDriveSpaceTexts, ReadsTheSystemDrive) {
    wchar_t windows[MAX_PATH] = {};
    // The return value is the length of the path. More than two characters are needed because the
    // first three, such as "C:\", are cut out below as the drive's root.
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    std::vector<app::SidebarRow> entries = {Entry(L"system", fs::ToExtendedPath(std::wstring(windows, 3)))};
    UpdateDriveSpaceTexts(entries);
    EXPECT_NE(entries[0].detail.find(L" / "), std::wstring::npos) << Narrow(entries[0].detail);
    EXPECT_GE(entries[0].used_fraction, 0.0f);
    EXPECT_LE(entries[0].used_fraction, 1.0f);
}

// Gives each test a real key of its own below HKEY_CURRENT_USER, which needs no elevated rights,
// and removes it afterwards.
class RegistryTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's key.
        subkey_ = L"Software\\QuorlTests\\RegistryText" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the key may never have
        // been opened. The handle is closed before the key is deleted.
        if (key_ != nullptr) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    }
    // Stores the units as written, terminators included.
    void SetText(const wchar_t* name, const std::wstring& units, DWORD type = REG_SZ) {
        // The registry takes the size in bytes, and size() does not count the string's implicit
        // terminator. A caller that wants a terminator stored has to put it into the text. A
        // failed assertion here leaves only this helper, not the test that called it.
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(units.data()),
                                 static_cast<DWORD>(units.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    std::wstring subkey_;
    HKEY key_ = nullptr;
};

// The limit is 1024 units with the terminator: 1023 letters and a NUL just fit and are read whole.
// One letter more makes 1025 units and gives an empty text, not a shortened one.
TEST_F(RegistryTextTest, ReadsShortTextsAndGivesEmptyForEverythingElse) {
    SetText(L"UserFolder", std::wstring(L"C:\\Users\\me\\OneDrive") + L'\0');
    // The explicit length 7 is needed for the four letters and three NULs; without it the
    // constructor would stop at the first NUL.
    SetText(L"Padded", std::wstring(L"Name\0\0\0", 7));
    SetText(L"Fits", std::wstring(1023, L'f') + L'\0');
    SetText(L"TooLong", std::wstring(1024, L'x') + L'\0');
    SetText(L"Empty", std::wstring(1, L'\0'));
    // A value of another type must be refused, not have its bytes read as text.
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExW(key_, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
              ERROR_SUCCESS);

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
    // Each kind of failure looks the same to the caller: an empty text, which cannot be told from
    // a value that is stored empty.
    for (const auto& row : rows) {
        EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, row.subkey, row.value), row.text) << row.name;
    }
}

// The expected path comes from the older SHGetFolderPathW call, a second way to the same folder,
// so the test also holds where the desktop has been moved.
TEST(MakeKnownFolderEntry, ResolvedFolderGetsItsExtendedPathAndTitle) {
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    const std::wstring expected = fs::ToExtendedPath(desktop);
    ASSERT_FALSE(expected.empty());

    // Without a title of its own, the entry takes the display name that belongs to its path.
    const app::SidebarRow named = MakeKnownFolderEntry(FOLDERID_Desktop, L"\uE7F4", L"Desktop", kSky);
    EXPECT_EQ(named.location, expected);
    EXPECT_EQ(named.title, LocationDisplayName(expected));
    EXPECT_FALSE(named.title.empty());
    EXPECT_EQ(named.glyph, L"\uE7F4");
    EXPECT_EQ(named.key, L"Desktop");
    EXPECT_EQ(named.icon_colour, kSky);

    // A given title replaces the display name, but has no influence on the path.
    const app::SidebarRow titled = MakeKnownFolderEntry(FOLDERID_Desktop, L"\uE7F4", L"Desktop", kSky, L"Bureau");
    EXPECT_EQ(titled.location, expected);
    EXPECT_EQ(titled.title, L"Bureau");
}

TEST(MakeKnownFolderEntry, UnknownFolderKeepsTheEnglishNameAndNoPath) {
    // No known folder has this id.
    const KNOWNFOLDERID unknown = {0x51c0ffee, 0x1234, 0x4abc, {0x9a, 0x0b, 0x7c, 0x11, 0x22, 0x33, 0x44, 0x55}};
    // When the folder cannot be resolved, the given title is dropped and the third argument serves
    // as both title and key. The empty location is how a caller can tell such an entry.
    const app::SidebarRow entry = MakeKnownFolderEntry(unknown, L"\uE753", L"OneDrive", kSky, L"Given title");
    EXPECT_EQ(entry.title, L"OneDrive");
    EXPECT_EQ(entry.location, L"");
    EXPECT_EQ(entry.key, L"OneDrive");
    EXPECT_EQ(entry.glyph, L"\uE753");
}

// Places on shares, on mapped drives, in program locations or without a path keep whatever flag
// they had. The rows of this sort start with true in some cases and false in others, so a fixed
// answer in either direction would be noticed.
TEST(RefreshPlaceExistence, LooksUpLocalPlacesOnlyAndReportsChanges) {
    // M: and N: are mapped to shares.
    const PlaceProbeRecorder recorder(L"MN", {L"\\\\?\\C:\\Appeared", L"\\\\?\\C:\\Stays"});
    const struct {
        const char* name;
        std::wstring path;
        bool before;
        bool after;
        bool looked_up;
    } rows[] = {
        {"appeared", L"\\\\?\\C:\\Appeared", false, true, true},
        {"disappeared", L"\\\\?\\C:\\Gone", true, false, true},
        {"still there", L"\\\\?\\C:\\Stays", true, true, true},
        {"share", L"\\\\server\\share\\docs", true, true, false},
        {"share in extended form", L"\\\\?\\UNC\\server\\share", false, false, false},
        {"share in lower-case extended form", L"\\\\?\\unc\\server\\share", true, true, false},
        {"mapped drive", L"\\\\?\\M:\\docs", true, true, false},
        {"mapped drive in plain lower case", L"m:\\docs", false, false, false},
        {"second mapped drive", L"N:\\x", true, true, false},
        {"program location", L"quorl:recycle", true, true, false},
        {"empty path", L"", true, true, false},
    };
    // Spread over two sections, so that every section is walked.
    std::vector<app::PlaceSection> sections(2);
    // Even rows go to the first section and odd rows to the second, so row i is found again at
    // sections[i % 2].items[i / 2]. Row 5, for example, is item 2 of section 1.
    for (size_t i = 0; i < std::size(rows); ++i) {
        app::PlaceItem item;
        item.path = rows[i].path;
        item.exists = rows[i].before;
        sections[i % 2].items.push_back(item);
    }
    // True because two flags flip: "Appeared" becomes true and "Gone" becomes false.
    EXPECT_TRUE(RefreshPlaceExistence(sections));
    const std::vector<std::wstring> calls = PlaceProbeRecorder::Calls();
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(sections[i % 2].items[i / 2].exists, rows[i].after) << rows[i].name;
        // The recorder logs a lookup as "attributes " followed by the path exactly as the place
        // holds it.
        const bool asked = std::find(calls.begin(), calls.end(), L"attributes " + rows[i].path) != calls.end();
        EXPECT_EQ(asked, rows[i].looked_up) << rows[i].name;
    }
    // Only the three local places are looked up, and each drive is asked its type once.
    const auto count = [&](const std::wstring& call) { return std::count(calls.begin(), calls.end(), call); };
    // Three places lie on C: and two on M:, one of them written with a small letter, yet each
    // letter is asked once. The type is kept for the length of a pass.
    EXPECT_EQ(count(L"drive C"), 1);
    EXPECT_EQ(count(L"drive M"), 1);
    EXPECT_EQ(count(L"drive N"), 1);
    EXPECT_EQ(calls.size(), 3u + 3u) << "three lookups and three drive types";

    // Cleared so that the next count covers the second pass alone. Six calls again mean that the
    // drive types are not carried over from one pass to the next, so a drive mapped in between
    // would be noticed.
    PlaceProbeRecorder::ClearCalls();
    EXPECT_FALSE(RefreshPlaceExistence(sections)) << "nothing changed since";
    EXPECT_EQ(PlaceProbeRecorder::Calls().size(), 6u) << "each pass asks again";
    // One flag going from true to false is enough for the pass to report a change.
    PlaceProbeRecorder::SetPresent(L"\\\\?\\C:\\Stays", false);
    EXPECT_TRUE(RefreshPlaceExistence(sections));
    std::vector<app::PlaceSection> none;
    EXPECT_FALSE(RefreshPlaceExistence(none));
}

TEST(RefreshPlaceExistence, PlacesAreAskedWithCriticalErrorBoxesOff) {
    // "E:" stands for a card reader, which asks for a disk when it is empty and the boxes are on.
    const PlaceProbeRecorder recorder(L"", {L"\\\\?\\E:\\Photos"});
    std::vector<app::PlaceSection> sections(1);
    app::PlaceItem item;
    item.path = L"\\\\?\\E:\\Photos";
    item.exists = false;
    sections[0].items.push_back(item);
    const DWORD original = GetThreadErrorMode();
    // The bit is cleared first. If the thread already ran with the boxes off, the test would pass
    // even when the lookup did nothing about them.
    const DWORD shown = original & ~static_cast<DWORD>(SEM_FAILCRITICALERRORS);
    ASSERT_TRUE(SetThreadErrorMode(shown, nullptr));
    EXPECT_TRUE(RefreshPlaceExistence(sections)) << "the place was asked and found";
    // A direct lookup must silence the boxes by itself too, not only when it is called through the
    // refresh.
    EXPECT_EQ(QueryPlaceAttributes(L"\\\\?\\E:\\Photos"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetThreadErrorMode(), shown) << "the thread's mode comes back";
    SetThreadErrorMode(original, nullptr);
    // The refresh asks the drive type once and the attributes once; the direct call adds a second
    // attribute lookup and asks no type.
    EXPECT_EQ(PlaceProbeRecorder::Calls().size(), 1u + 1u + 1u) << "the drive's type and two lookups";
    EXPECT_TRUE(PlaceProbeRecorder::LoudAttributeCalls().empty());
}

// A path follows when it equals the old one or goes on with a backslash after it, letter case
// aside. The remainder is kept as written: "C:\photos\2024\May" moves to "D:\Pictures\2024\May".
// "Photos 2024" merely starts with the same letters and stays. Special items stay as well, and an
// empty old or new path changes nothing.
TEST(RebasePlacePaths, FollowsTheFolderAndWhatLiesBelowIt) {
    // The old and new paths may come in plain or extended form, with or without a trailing
    // backslash. The places hold extended paths, and the result has to be extended as well.
    const struct {
        const char* name;
        std::wstring old_path;
        std::wstring new_path;
        std::wstring item;
        std::wstring special;
        std::wstring rebased;
    } rows[] = {
        {"the folder itself", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\Photos", L"", L"\\\\?\\D:\\Pictures"},
        {"the folder in other case", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\c:\\PHOTOS", L"", L"\\\\?\\D:\\Pictures"},
        {"a folder below it", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\photos\\2024\\May", L"",
         L"\\\\?\\D:\\Pictures\\2024\\May"},
        {"a sibling with the same first letters", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\Photos 2024", L"",
         L"\\\\?\\C:\\Photos 2024"},
        {"a sibling's child", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\PhotosX\\a", L"", L"\\\\?\\C:\\PhotosX\\a"},
        {"the parent", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\", L"", L"\\\\?\\C:\\"},
        {"a special item", L"C:\\Photos", L"D:\\Pictures", L"\\\\?\\C:\\Photos", L"Desktop", L"\\\\?\\C:\\Photos"},
        {"given in extended form with a trailing backslash", L"\\\\?\\C:\\Photos\\", L"D:\\Pictures\\",
         L"\\\\?\\C:\\Photos\\a", L"", L"\\\\?\\D:\\Pictures\\a"},
        {"a drive root as the old path", L"C:\\", L"E:\\", L"\\\\?\\C:\\x\\y", L"", L"\\\\?\\E:\\x\\y"},
        {"a drive root itself", L"C:\\", L"E:\\", L"\\\\?\\C:\\", L"", L"\\\\?\\E:\\"},
        {"a share", L"\\\\srv\\share\\a", L"\\\\srv\\share\\b", L"\\\\?\\UNC\\srv\\share\\a\\c", L"",
         L"\\\\?\\UNC\\srv\\share\\b\\c"},
        {"empty old path", L"", L"D:\\Pictures", L"\\\\?\\C:\\Photos", L"", L"\\\\?\\C:\\Photos"},
        {"empty new path", L"C:\\Photos", L"", L"\\\\?\\C:\\Photos", L"", L"\\\\?\\C:\\Photos"},
    };
    for (const auto& row : rows) {
        // The sections are built anew for each row, so one rebase cannot feed the next.
        std::vector<app::PlaceSection> sections(2);
        app::PlaceItem item;
        item.path = row.item;
        item.special_item = row.special;
        // The same item in a second section, so that every section is walked.
        sections[0].items.push_back(item);
        sections[1].items.push_back(item);
        RebasePlacePaths(sections, row.old_path, row.new_path);
        EXPECT_EQ(sections[0].items[0].path, row.rebased) << row.name;
        EXPECT_EQ(sections[1].items[0].path, row.rebased) << row.name;
    }
}

}  // namespace
}  // namespace quorl
