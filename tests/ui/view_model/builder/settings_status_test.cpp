// The update section's line and flags, the install status of test runs, and the duplicate
// finder's members with the cached group rows.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/support/text.h"
#include "tests/ui/view_model/builder/settings_model_fixture.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/view_model/builder/update_status.h"

namespace {

using quorl::test::SettingsModelTest;
using quorl::ui::WindowViewModel;

TEST_F(SettingsModelTest, InstallingBeatsARecordedError) {
    // The braces hold phase, bytes done and bytes total; then come the installing flag and the
    // error code. Error 23 is reported together with the installation and must not replace its
    // line.
    state_.updateInstaller.Report({7, 0, 0}, true, 23);
    const WindowViewModel vm = BuildAt(L"quorl:settings:about");
    EXPECT_TRUE(vm.update_installing);
    EXPECT_FALSE(vm.update_downloading);
    EXPECT_EQ(vm.update_status_text, L"Updating silently. Quorl will reopen and restore your tabs automatically.");
}

TEST_F(SettingsModelTest, TheLastInstallErrorPicksItsLine) {
    // 1223 and 170 have lines of their own. 5 gets the general failure line, the same one that the
    // state text "failed" produces in a test run.
    const struct {
        uint32_t error;
        const wchar_t* text;
    } rows[] = {{1223, L"Update cancelled. You can retry later."},
                {170, L"Wait for file operations or index migration to finish, then retry."},
                {5, L"Could not download, verify, or start the installer. Please retry."}};
    for (const auto& row : rows) {
        state_.updateInstaller.Report({}, false, row.error);
        // A check is marked as running too, so each row also shows that an install error takes
        // precedence over "Checking for updates...".
        state_.updateChecker.SetChecking(true);
        EXPECT_EQ(BuildAt(L"quorl:settings:about").update_status_text, row.text) << row.error;
    }
}

TEST_F(SettingsModelTest, ADownloadShowsTheInstallersLine) {
    // 0x300000 bytes are 3 MiB and 0x800000 are 8 MiB. That is 37.5 percent, which is rounded down
    // to 37.
    state_.updateInstaller.Report({2, 0x300000, 0x800000}, false, 0);
    WindowViewModel vm = BuildAt(L"quorl:settings:about");
    EXPECT_TRUE(vm.update_downloading);
    EXPECT_EQ(vm.update_status_text, L"Downloading update 37% \u00B7 3.0 / 8.0 MiB");
    state_.updateInstaller.Report({4, 0, 0}, false, 0);
    EXPECT_EQ(BuildAt(L"quorl:settings:about").update_status_text, L"Starting installer\u2026");
}

TEST_F(SettingsModelTest, TheCheckResultPicksTheLineWhenNothingInstalls) {
    // The rows fix the precedence. A running check hides an available update, a result code of 9
    // or 3 also comes before availability, and only without any result does the automatic setting
    // choose the line.
    const struct {
        const char* name;
        bool result;
        uint8_t code;
        bool available;
        bool checking;
        bool automatic;
        const wchar_t* text;
    } rows[] = {
        {"unsupported beats available", true, 9, true, false, true, L"The new release does not support this Windows build"},
        {"failed check", true, 3, true, false, true, L"The update manifest could not be downloaded or verified"},
        {"available", true, 0, true, false, true, L"Quorl 1.0.57 is available"},
        {"up to date", true, 0, false, false, true, L"Quorl is up to date"},
        {"checking", true, 0, true, true, true, L"Checking for updates..."},
        {"no result, automatic", false, 0, false, false, true,
         L"Checks automatically; one click updates and restores your workspace"},
        {"no result, manual", false, 0, false, false, false,
         L"Automatic checks are off; click Check for updates to check now"},
    };
    for (const auto& row : rows) {
        // Each row gets its own state, since a result stored by an earlier row would otherwise
        // remain and spoil the two rows that need none.
        quorl::AppState fresh;
        quorl::test::AddLayoutTab(fresh, {L"quorl:settings:about"});
        quorl::SyncActiveTab(fresh);
        if (row.result) fresh.updateChecker.StoreResult({row.code, row.available, L"1.0.57"});
        fresh.updateChecker.SetChecking(row.checking);
        fresh.settings.auto_check_updates = row.automatic;
        const WindowViewModel vm = quorl::BuildWindowViewModel(fresh, false);
        EXPECT_EQ(vm.update_status_text, row.text) << row.name;
        EXPECT_TRUE(vm.update_service_configured) << row.name;
        // Availability follows the stored flag alone: it stays true in the rows where the line
        // reports code 9, code 3 or a running check.
        EXPECT_EQ(vm.update_available, row.result && row.available) << row.name;
        EXPECT_EQ(vm.update_checking, row.checking) << row.name;
    }
}

TEST(UpdateInstallStatusTextTest, TheDownloadLineHasAPercentageOnlyWithAKnownSize) {
    // A plain TEST has no fixture to prepare the texts, so it selects the test strings itself.
    quorl::test::UseTestStrings();
    // For 37 percent the bound is 3,103,785 bytes and for 38 it is 3,187,672, so 3,145,728 bytes
    // reach 37 but not 38.
    EXPECT_EQ(quorl::UpdateInstallPercent(0x300000, 0x800000), 37)
        << "37 is the largest p with 3,145,728 >= ceil(8,388,608 p / 100)";
    EXPECT_EQ(quorl::UpdateInstallPercent(100, 100), 100);
    // -1 means that no percentage can be given, either because more bytes arrived than were
    // announced or, as in the next line, because the total is 0.
    EXPECT_EQ(quorl::UpdateInstallPercent(101, 100), -1);
    EXPECT_EQ(quorl::UpdateInstallPercent(5, 0), -1);
    // Multiplying this count by 100 would not fit in 64 bits. One byte short of the total must
    // also give 99 and not round up to 100.
    EXPECT_EQ(quorl::UpdateInstallPercent(UINT64_MAX - 1, UINT64_MAX), 99) << "no overflow near the top";
    // With a usable total the download line has the percentage and both sizes. With a total of 0,
    // or one below the bytes done (9 MiB of 8), only the received size is left. Phases 0 and 8
    // give no text, even when phase 0 carries byte counts.
    const struct {
        quorl::app::UpdateInstallStatus status;
        const wchar_t* text;
    } rows[] = {
        {{2, 0x300000, 0x800000}, L"Downloading update 37% \u00B7 3.0 / 8.0 MiB"},
        {{2, 0x300000, 0}, L"Downloading update \u00B7 3.0 MiB"},
        {{2, 0x900000, 0x800000}, L"Downloading update \u00B7 9.0 MiB"},
        {{1, 0, 0}, L"Connecting to update server\u2026"},
        {{3, 0, 0}, L"Verifying update\u2026"},
        {{5, 0, 0}, L"Waiting for current tasks, then updating and restarting automatically\u2026"},
        {{6, 0, 0}, L"Starting installer\u2026"},
        {{7, 0, 0}, L"Updating; your workspace will reopen automatically\u2026"},
        {{0, 5, 5}, L""},
        {{8, 0, 0}, L""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(quorl::UpdateInstallStatusText(row.status), row.text) << "phase " << row.status.phase;
    }
}

TEST_F(SettingsModelTest, TestRunsTakeTheInstallStatusFromTheirStateText) {
    // In a test run the status is read from launch.shotUpdateState instead of the installer, so a
    // page can be shown in a given phase without any download.
    state_.testInstance = true;
    // "downloading" stands for 3 of 8 MiB, "downloading-unknown" for the same 3 MiB with no total.
    // An unknown word such as "other" falls back to phase 0.
    const struct {
        const wchar_t* text;
        int32_t phase;
        uint64_t done;
        uint64_t total;
    } rows[] = {{L"connecting", 1, 0, 0},         {L"downloading", 2, 0x300000, 0x800000},
                {L"downloading-unknown", 2, 0x300000, 0}, {L"verifying", 3, 0, 0},
                {L"waiting", 5, 0, 0},             {L"launching", 6, 0, 0},
                {L"installing", 7, 0, 0},          {L"other", 0, 0, 0}};
    for (const auto& row : rows) {
        state_.launch.shotUpdateState = row.text;
        const quorl::app::UpdateInstallStatus status = quorl::CurrentUpdateInstallStatus(state_);
        EXPECT_EQ(status.phase, row.phase) << quorl::test::Narrow(row.text);
        EXPECT_EQ(status.done, row.done) << quorl::test::Narrow(row.text);
        EXPECT_EQ(status.total, row.total) << quorl::test::Narrow(row.text);
    }
    state_.launch.shotUpdateState = L"downloading-unknown";
    WindowViewModel vm = BuildAt(L"quorl:settings:about");
    EXPECT_TRUE(vm.update_downloading);
    EXPECT_EQ(vm.update_status_text, L"Downloading update \u00B7 3.0 MiB");
    EXPECT_EQ(vm.status.task_text, L"Downloading update \u00B7 3.0 MiB") << "the status bar shows the install too";
    state_.launch.shotUpdateState = L"installing";
    vm = BuildAt(L"quorl:settings:about");
    EXPECT_TRUE(vm.update_installing);
    EXPECT_FALSE(vm.update_downloading);
    // "cancelled" and "failed" do not appear in the table above: what is checked for them is the
    // error line on the page, not a phase.
    state_.launch.shotUpdateState = L"cancelled";
    EXPECT_EQ(BuildAt(L"quorl:settings:about").update_status_text, L"Update cancelled. You can retry later.");
    state_.launch.shotUpdateState = L"failed";
    EXPECT_EQ(BuildAt(L"quorl:settings:about").update_status_text,
              L"Could not download, verify, or start the installer. Please retry.");
    // The state text is left at "downloading" on purpose. With testInstance cleared it must be
    // ignored, so the phase is 0 and not 2.
    state_.testInstance = false;
    state_.launch.shotUpdateState = L"downloading";
    EXPECT_EQ(quorl::CurrentUpdateInstallStatus(state_).phase, 0) << "outside test runs the installer's";
}

// Builds a group of equally large files named f0.bin, f1.bin and so on. keep is the index of the
// file to be kept. The file at index 1 has a shown path that differs from its real one, so a test
// can tell which of the two a row uses.
quorl::app::DuplicateGroup Group(uint64_t size, size_t files, uint64_t keep) {
    quorl::app::DuplicateGroup group;
    group.size = size;
    group.keep = keep;
    for (size_t i = 0; i < files; ++i) {
        const std::wstring path = L"C:\\d\\f" + std::to_wstring(i) + L".bin";
        // 2024-05-06 07:08 UTC; the row shows it in local time, whatever the zone.
        group.files.push_back({path, i == 1 ? L"D:\\shown" : path, size, FILETIME{0x210F4800, 0x01DA9F84}});
    }
    return group;
}

TEST_F(SettingsModelTest, GroupsAreCappedAtEightyOfFortyFiles) {
    quorl::app::DuplicateFinderState& finder = state_.duplicates;
    // 50 files exceed the limit of 40 rows in a group, and the 99 pairs added next bring the
    // number of groups to 100, above the limit of 80.
    finder.groups.push_back(Group(1536, 50, 1));
    for (int i = 1; i < 100; ++i) finder.groups.push_back(Group(1023, 2, 0));
    // The rows are cached by generation, so a test that fills in groups by hand also has to set a
    // new number.
    finder.generation = 5;
    WindowViewModel vm = BuildAt(L"quorl:settings:duplicates");
    ASSERT_EQ(vm.duplicate_groups.size(), 80u);
    const quorl::ui::DuplicateGroupRow& first = vm.duplicate_groups[0];
    EXPECT_EQ(first.header, L"1.5 KB \u00B7 50 copies") << "the header counts every file";
    ASSERT_EQ(first.files.size(), 40u);
    EXPECT_EQ(first.files[0].title, L"C:\\d\\f0.bin");
    // The title comes from the shown path, while the path field keeps the real one.
    EXPECT_EQ(first.files[1].title, L"D:\\shown");
    EXPECT_EQ(first.files[1].path, L"C:\\d\\f1.bin");
    EXPECT_TRUE(first.files[1].keep);
    EXPECT_FALSE(first.files[0].keep);
    // rfind with position 0 tests for a prefix. The date stops before its last digit because local
    // time can move it to a neighbouring day.
    EXPECT_EQ(first.files[0].detail.rfind(L"C:\\d\\f0.bin \u00B7 2024-05-0", 0), 0u) << quorl::test::Narrow(first.files[0].detail);
    EXPECT_EQ(vm.duplicate_groups[1].header, L"1023 B \u00B7 2 copies");
    EXPECT_TRUE(vm.duplicate_can_delete_all);
    // Each group keeps one file, so the extras are 49 + 99 x 1 = 148. The limits on rows do not
    // apply here: the 80 visible groups alone would give 128.
    EXPECT_EQ(vm.duplicate_delete_all_text, L"Delete all extras \u00B7 148");

    // Below 1024 the size is given in whole bytes; from there on it is divided by 1024 per unit
    // with one decimal, so 1536 becomes 1.5 KB.
    EXPECT_EQ(quorl::DuplicateSizeText(1536), L"1.5 KB");
    EXPECT_EQ(quorl::DuplicateSizeText(1023), L"1023 B");
    EXPECT_EQ(quorl::DuplicateSizeText(3ull << 40), L"3.0 TB");
}

TEST_F(SettingsModelTest, TheGroupRowsAreRebuiltForANewResultOrAnotherLanguageOnly) {
    quorl::app::DuplicateFinderState& finder = state_.duplicates;
    finder.groups.push_back(Group(2048, 2, 0));
    finder.generation = 1;
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_groups.size(), 1u);
    // The same generation: the cached rows stay, although the groups changed behind them.
    finder.groups.push_back(Group(4096, 3, 0));
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_groups.size(), 1u);
    // Only the number changes here. The group added earlier now appears, which shows that the
    // generation is what triggers the rebuild.
    finder.generation = 2;
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_groups.size(), 2u);

    // The generation stays at 2, so any rebuild from here on is due to the language. The setting
    // and the loaded strings are changed together.
    state_.settings.language = L"zh-CN";
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    const WindowViewModel chinese = BuildAt(L"quorl:settings:duplicates");
    // The test strings are restored before the first assertion, because a failing ASSERT leaves
    // the function and the Chinese texts would then carry over into later tests.
    quorl::test::UseTestStrings();
    ASSERT_EQ(chinese.duplicate_groups.size(), 2u);
    EXPECT_EQ(chinese.duplicate_groups[0].header, L"2.0 KB \u00B7 2 \u4E2A\u526F\u672C") << "rebuilt in the new language";
    EXPECT_EQ(state_.duplicateGroupCache.language, L"zh-CN");
}

TEST_F(SettingsModelTest, TheScanLinesFollowTheFinder) {
    quorl::app::DuplicateFinderState& finder = state_.duplicates;
    finder.scope = quorl::app::kDuplicateScopeDrive;
    // Written in lower case while the listed root is "D:\", so selecting the drive depends on a
    // comparison that ignores case.
    finder.drive = L"d:\\";
    finder.minimumSize = 1048576;
    finder.running = true;
    finder.phase = quorl::app::kDuplicatePhaseComparing;
    // 2,500 of 10,000 gives the progress of 0.25 expected below. The rates are rounded for
    // display: 12.34 to 12.3 MB/s and 45.6 to 46 files/s.
    finder.compared = 2500;
    finder.toCompare = 10000;
    finder.byteRate = 12.34;
    finder.fileRate = 45.6;
    // The list is put in place directly, so the first frame already has its drives. The second one
    // gets no label and must appear as plain "D:".
    state_.duplicateDrives = {quorl::index::VolumeInfo(), quorl::index::VolumeInfo()};
    state_.duplicateDrives[0].rootPath = L"C:\\";
    state_.duplicateDrives[0].label = L"System";
    state_.duplicateDrives[1].rootPath = L"D:\\";
    WindowViewModel vm = BuildAt(L"quorl:settings:duplicates");
    EXPECT_EQ(vm.duplicate_min_size_class, 1);
    EXPECT_TRUE(vm.duplicate_scan_running);
    EXPECT_TRUE(vm.duplicate_running);
    EXPECT_FALSE(vm.duplicate_progress_indeterminate);
    EXPECT_FLOAT_EQ(vm.duplicate_progress, 0.25f);
    // Only the range is checked for the animation phase: 0 is included, 1 is not.
    EXPECT_GE(vm.duplicate_anim_phase, 0.0f);
    EXPECT_LT(vm.duplicate_anim_phase, 1.0f);
    EXPECT_EQ(vm.duplicate_progress_text, L"Comparing contents \u00B7 2,500 / 10,000");
    EXPECT_EQ(vm.duplicate_rate_text, L"12.3 MB/s \u00B7 46 files/s");
    ASSERT_EQ(vm.duplicate_drives.size(), 2u);
    EXPECT_EQ(vm.duplicate_drives[0].label, L"C: System");
    EXPECT_FALSE(vm.duplicate_drives[0].selected);
    EXPECT_EQ(vm.duplicate_drives[1].label, L"D:");
    EXPECT_EQ(vm.duplicate_drives[1].root, L"D:\\");
    EXPECT_TRUE(vm.duplicate_drives[1].selected) << "the chosen drive, ignoring case";
    EXPECT_TRUE(vm.duplicate_can_start);
    EXPECT_TRUE(vm.duplicate_result_text.empty()) << "nothing while running";

    // Phase 0 is the listing. The number of files is not known yet, so the bar is indeterminate,
    // the text counts the files seen, and the rate line drops its MB/s part.
    finder.phase = 0;
    finder.filesSeen = 1234;
    finder.currentPath = L"D:\\photos\\2024";
    vm = BuildAt(L"quorl:settings:duplicates");
    EXPECT_TRUE(vm.duplicate_progress_indeterminate);
    EXPECT_EQ(vm.duplicate_progress_text, L"Listing \u00B7 D: \u00B7 1,234 files");
    EXPECT_EQ(vm.duplicate_rate_text, L"46 files/s");
    // Without a current path the text falls back to the drive as it is stored, hence the
    // lower-case "d:". A folder scan has no such fallback and shows a dash.
    finder.currentPath.clear();
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_progress_text, L"Listing \u00B7 d: \u00B7 1,234 files")
        << "a drive scan names its drive";
    finder.scope = quorl::app::kDuplicateScopeFolder;
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_progress_text, L"Listing \u00B7 \u2014 \u00B7 1,234 files");

    // From here each step adds a condition that outranks the one before it: finished without
    // groups, then truncated, then an error code.
    finder.running = false;
    finder.finished = true;
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_result_text, L"No duplicate files found");
    finder.truncated = true;
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_result_text,
              L"Results truncated; only some groups are shown.");
    finder.error = 5;
    EXPECT_EQ(BuildAt(L"quorl:settings:duplicates").duplicate_result_text, L"Error code 5");
    // The scan still counts as finished without groups, so unless 1223 were treated specially the
    // page would claim that no duplicates were found.
    finder.error = 1223;
    finder.truncated = false;
    EXPECT_TRUE(BuildAt(L"quorl:settings:duplicates").duplicate_result_text.empty()) << "a cancelled scan says nothing";

    finder.scope = quorl::app::kDuplicateScopeAllDisks;
    // Scanning all disks covers fixed ones only. With both drives removable nothing is left to
    // scan, and the start button must be off.
    state_.duplicateDrives[0].kind = quorl::index::kVolumeRemovable;
    state_.duplicateDrives[1].kind = quorl::index::kVolumeRemovable;
    vm = BuildAt(L"quorl:settings:duplicates");
    EXPECT_FALSE(vm.duplicate_can_start) << "no fixed disk to walk";
    vm = BuildAt(L"quorl:settings:index");
    EXPECT_TRUE(vm.duplicate_drives.empty()) << "duplicates page only";
    EXPECT_EQ(vm.duplicate_scan_scope, quorl::app::kDuplicateScopeAllDisks) << "every settings page";
}

}  // namespace
