// The drive commands' records and texts (the selected drives, the share of a selected row, which
// drive can be ejected, drive roots and labels) from fixture listings and fixture queries, and the
// answer of an eject or a disconnect: the panes of the drive list read again on success, and the
// questions after a failure, real confirm dialogs answered with keys posted into their own loop,
// with recorders in place of the actions that the answers start again.

#include "app/commands/drive_commands.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/places/bitlocker_unlock.h"
#include "app/places/drive_actions.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"
#include "fs/drive_type.h"
#include "ops/transfer_utilities.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/app/sidebar_load_probe.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/ui/modal_test_windows.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {
namespace {

// E: a fixed disk, F: a USB stick, G: a USB disk, H: an internal disk, K: a disk whose device does
// not answer, Z: a mapped share, D: a DVD drive.
UINT DrivesOfTheFixture(wchar_t letter) {
    // A letter without a case, such as Q, counts as a drive that is gone, which the test of
    // repeated failures relies on.
    switch (letter) {
        case L'E': case L'G': case L'H': case L'K': return DRIVE_FIXED;
        case L'F': return DRIVE_REMOVABLE;
        case L'D': return DRIVE_CDROM;
        case L'Z': return DRIVE_REMOTE;
        default: return DRIVE_NO_ROOT_DIR;
    }
}

// The letters whose storage device was asked, in order.
std::wstring devices_asked;

// The letter is noted before the answer is chosen, so K, whose device gives no answer, still shows
// up as asked. A false return leaves `facts` as the caller passed it.
bool DevicesOfTheFixture(wchar_t letter, StorageDeviceFacts& facts) {
    devices_asked += letter;
    switch (letter) {
        case L'G': facts = StorageDeviceFacts{7, false}; return true;   // USB
        case L'H': facts = StorageDeviceFacts{11, false}; return true;  // SATA
        case L'E': facts = StorageDeviceFacts{4, false}; return true;   // IEEE 1394
        default: return false;
    }
}

// The fixture queries for one test, the system's again after it.
class FixtureDriveQueries {
public:
    // Each replace call returns the query that was in place. Both are kept so that the destructor
    // can put them back, whatever they were. The log is cleared too, because it is a global that
    // outlives a single test.
    FixtureDriveQueries()
        : types_(fs::ReplaceDriveTypeQuery(&DrivesOfTheFixture)), devices_(ReplaceStorageDeviceQuery(&DevicesOfTheFixture)) {
        devices_asked.clear();
    }
    // Runs when the test leaves its scope, also after a failed ASSERT, so later tests do not see
    // the fixture's drives.
    ~FixtureDriveQueries() {
        ReplaceStorageDeviceQuery(devices_);
        fs::ReplaceDriveTypeQuery(types_);
    }
    // A copy would put the queries back a second time, and the first of the two to go would do it
    // while the other is still in use.
    FixtureDriveQueries(const FixtureDriveQueries&) = delete;
    FixtureDriveQueries& operator=(const FixtureDriveQueries&) = delete;

private:
    fs::DriveTypeQuery types_;
    StorageDeviceQuery devices_;
};

// Builds a row of the drive list. Name and path are the same text, so a test can pass any spelling
// of a drive, such as `\\?\e:\` or `d:/`, and see how the code normalizes it. A type of 0 stands
// for a row that is no drive.
fs::DirEntry Row(const wchar_t* path, uint8_t drive_type, bool locked = false) {
    fs::DirEntry entry;
    entry.name = path;
    entry.path = path;
    entry.is_directory = true;
    entry.drive_type = drive_type;
    entry.drive_locked = locked;
    return entry;
}

// A root is one ASCII letter and a colon, with at most one separator of either kind after it and
// an optional `\\?\` prefix. The result is always the capital letter with a colon and a backslash,
// so `\\?\d:\` gives `D:\`. A second separator, further text, a share or the `\\.\` prefix gives
// an empty string.
TEST(DriveRootOfTest, OnlyADriveRootGivesItsRoot) {
    const struct {
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {L"E:", L"E:\\"},          {L"e:\\", L"E:\\"},       {L"e:/", L"E:\\"},
        {L"\\\\?\\d:\\", L"D:\\"}, {L"\\\\?\\D:", L"D:\\"},  {L"z:", L"Z:\\"},
        {L"E:\\data", L""},        {L"E:\\\\", L""},         {L"E:x", L""},
        {L"1:\\", L""},            {L"\u00C4:\\", L""},      {L"E", L""},
        {L"", L""},                {L"\\\\srv\\share", L""}, {L"\\\\?\\UNC\\srv\\share", L""},
        {L"\\\\.\\E:", L""},       {L"quorl:recycle", L""},  {L"\\\\?\\", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveRootOf(c.path), c.root) << testing::PrintToString(std::wstring(c.path));
}

// The label is the first two characters at most, without a check that they name a drive: `E:\`
// gives `E:`, a lone `E` stays `E`, and a share path gives just its two backslashes.
TEST(DriveMessageLabelTest, IsTheLetterAndColon) {
    const struct {
        const wchar_t* drive;
        const wchar_t* label;
    } cases[] = {
        {L"E:\\", L"E:"}, {L"E:", L"E:"}, {L"E", L"E"}, {L"", L""}, {L"\\\\srv\\share", L"\\\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveMessageLabel(c.drive), c.label) << testing::PrintToString(std::wstring(c.drive));
}

TEST(SelectedDrivesTest, TakesTheSelectedDriveRowsOfTheDriveListOnly) {
    const std::vector<fs::DirEntry> rows = {
        Row(L"\\\\?\\e:\\", DRIVE_FIXED),        Row(L"\\\\?\\F:\\", DRIVE_REMOVABLE, true),
        Row(L"Z:", DRIVE_REMOTE),                Row(L"d:/", DRIVE_CDROM),
        Row(L"C:\\Users\\Desktop", 0),           Row(L"\\\\?\\E:\\data", DRIVE_FIXED),
        Row(L"\\\\?\\1:\\", DRIVE_FIXED),        Row(L"\\\\srv\\share", DRIVE_REMOTE),
    };
    // The path stays empty here, and an empty path is what makes this pane the drive list. Further
    // down the same rows under `C:\` give no drives at all.
    app::Tab pane;
    pane.SetListing(std::make_shared<std::vector<fs::DirEntry>>(rows));
    pane.SetSelectedRows({0, 1, 2, 3, 4, 5, 6, 7});
    // Rows 4 (no drive row), 6 (no letter) and 7 (a share) are skipped; row 5 stands for its drive.
    const std::vector<DriveRecord> drives = SelectedDrives(pane);
    // Rows 0, 1, 2, 3 and 5 remain. E: comes twice, from row 0 and from the folder in row 5, since
    // duplicates are not merged. This has to be an ASSERT because the loop below indexes a table
    // of five entries by the size of `drives`.
    ASSERT_EQ(drives.size(), 5u);
    const struct {
        const wchar_t* root;
        uint8_t type;
        bool locked;
    } expected[] = {
        {L"E:\\", DRIVE_FIXED, false},
        {L"F:\\", DRIVE_REMOVABLE, true},
        {L"Z:\\", DRIVE_REMOTE, false},
        {L"D:\\", DRIVE_CDROM, false},
        {L"E:\\", DRIVE_FIXED, false},
    };
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].root, expected[i].root) << i;
        EXPECT_EQ(drives[i].type, expected[i].type) << i;
        EXPECT_EQ(drives[i].locked, expected[i].locked) << i;
    }

    // Only what is selected, and only in the drive list.
    pane.SetSelectedRows({1});
    ASSERT_EQ(SelectedDrives(pane).size(), 1u);
    EXPECT_EQ(SelectedDrives(pane)[0].root, L"F:\\");
    pane.path = L"C:\\";
    EXPECT_TRUE(SelectedDrives(pane).empty());
    // A pane that never got a listing gives an empty result too, even though its path is that of
    // the drive list.
    app::Tab unlisted;
    EXPECT_TRUE(SelectedDrives(unlisted).empty());
}

// A share is answered only when exactly one row is selected and the caret is on that row. The path
// must be a server and a share: `\\srv` has one part too few and `\\srv\share\docs` one too many.
// The extended prefix is turned into the plain form, while a trailing separator is kept.
TEST(SelectedUncShareTest, IsTheOneSelectedShareInDisplayForm) {
    test::UseTestStrings();
    AppState state;
    app::Tab pane;
    state.activePane = &pane;
    pane.path = L"quorl:networks";
    pane.SetListing(std::make_shared<std::vector<fs::DirEntry>>(std::vector<fs::DirEntry>{
        Row(L"\\\\?\\UNC\\srv\\share", 0), Row(L"\\\\srv\\share\\docs", 0), Row(L"\\\\srv", 0), Row(L"\\\\box\\media\\", 0)}));
    const struct {
        const char* what;
        std::vector<int32_t> selected;
        int32_t caret;
        const wchar_t* share;
    } cases[] = {
        {"a share in the extended form", {0}, 0, L"\\\\srv\\share"},
        {"a share with a trailing separator", {3}, 3, L"\\\\box\\media\\"},
        {"a folder of a share", {1}, 1, L""},
        {"a server", {2}, 2, L""},
        {"two shares", {0, 3}, 0, L""},
        {"the focused row is not the selected one", {0}, 1, L""},
        {"no focused row", {0}, -1, L""},
    };
    // Selection and caret are set apart from each other, so a case can select row 0 while the
    // caret is on row 1 or, with -1, on no row.
    for (const auto& c : cases) {
        pane.SetSelectedRows(c.selected);
        pane.caret = c.caret;
        EXPECT_EQ(SelectedUncShare(state), c.share) << c.what;
    }
    // Without an active pane the answer is empty. This also drops the pointer to `pane`, which is
    // declared after `state` and therefore destroyed before it.
    state.activePane = nullptr;
    EXPECT_EQ(SelectedUncShare(state), L"");
}

// The recorded type decides first. Removable and optical drives can be ejected without asking the
// device, and locking makes no difference. A fixed record is checked against the type of the drive
// now, and only if that is fixed too is the device asked for its bus. So a fixed record of F:,
// which is removable now, is refused with nothing asked, while G: is asked and accepted and H: is
// asked and refused.
TEST(CanEjectDriveTest, RemovableOpticalAndFixedDrivesOnAnExternalBus) {
    const FixtureDriveQueries queries;
    const struct {
        const char* what;
        DriveRecord drive;
        bool ejectable;
        const wchar_t* asked;
    } cases[] = {
        {"a USB stick", {L"F:\\", DRIVE_REMOVABLE, false}, true, L""},
        {"a locked USB stick", {L"F:\\", DRIVE_REMOVABLE, true}, true, L""},
        {"a DVD drive", {L"D:\\", DRIVE_CDROM, false}, true, L""},
        {"a USB disk", {L"G:\\", DRIVE_FIXED, false}, true, L"G"},
        {"an IEEE 1394 disk", {L"E:\\", DRIVE_FIXED, false}, true, L"E"},
        {"an internal SATA disk", {L"H:\\", DRIVE_FIXED, false}, false, L"H"},
        {"a disk whose device does not answer", {L"K:\\", DRIVE_FIXED, false}, false, L"K"},
        {"a network drive", {L"Z:\\", DRIVE_REMOTE, false}, false, L""},
        {"a fixed record of a drive that is removable now", {L"F:\\", DRIVE_FIXED, false}, false, L""},
        {"a fixed record of a drive that is remote now", {L"Z:\\", DRIVE_FIXED, false}, false, L""},
        {"a RAM disk", {L"R:\\", DRIVE_RAMDISK, false}, false, L""},
        {"no drive", {L"", DRIVE_FIXED, false}, false, L""},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that `asked` is compared with the letters of this one call. An
        // empty expectation proves that the device query was skipped.
        devices_asked.clear();
        EXPECT_EQ(CanEjectDrive(c.drive), c.ejectable) << c.what;
        EXPECT_EQ(devices_asked, c.asked) << c.what;
    }
}

// Uses the real system query instead of the fixture, so it needs a letter that is free on the
// machine running the test.
TEST(CanEjectDriveTest, TheSystemQueryFindsNoDeviceForALetterWithoutADrive) {
    const DWORD drives = GetLogicalDrives();
    wchar_t unused = 0;
    // Bit i of the mask stands for the letter A + i. The search goes from bit 25, Z, down to bit
    // 3, D, and takes the first clear bit; A to C are left out.
    for (int i = 25; i >= 3 && unused == 0; --i) {
        if ((drives & (1u << i)) == 0) unused = static_cast<wchar_t>(L'A' + i);
    }
    ASSERT_NE(unused, 0) << "every letter holds a drive";
    // Passing null brings the system's query back in. The second call puts the earlier query in
    // place again and returns the system's, so it can be called directly while the global state
    // ends up as it was.
    const StorageDeviceQuery previous = ReplaceStorageDeviceQuery(nullptr);
    StorageDeviceQuery system = ReplaceStorageDeviceQuery(previous);
    StorageDeviceFacts facts;
    EXPECT_FALSE(system(unused, facts));
    EXPECT_FALSE(CanEjectDrive(DriveRecord{std::wstring{unused, L':', L'\\'}, DRIVE_FIXED, false}));
}

// The force question appears for open files; every other failure gets a notice whose text depends
// on the action and on the error.
TEST(DriveActionPromptsTest, TheQuestionAndTheNoticesSayWhatFailed) {
    test::UseTestStrings();
    DriveActionResult open_files{kDriveActionDisconnect, L"E:\\", 2401, L"", true};
    const ui::ConfirmDialogSpec question = DriveForceDisconnectQuestion(open_files);
    EXPECT_EQ(question.title, L"Disconnect E:?");
    EXPECT_EQ(question.message,
              L"Files or programs on this drive are open. Disconnecting anyway may lose unsaved changes.");
    EXPECT_EQ(question.primary_label, L"Disconnect anyway");
    EXPECT_TRUE(question.destructive);
    EXPECT_EQ(question.tone, 3);
    // The primary button is the one that may lose data, so it must not be the default. The dialog
    // tests below rely on it: Enter alone keeps the drive, Tab and then Enter forces the
    // disconnect.
    EXPECT_NE(question.default_button, 1u) << "Enter does not force the disconnect";

    const std::wstring in_use = L"The device is in use. Close any programs or windows that might be using files on it, "
                                L"then try again.";
    // Only an eject that fails with 2404 gets the text about a device in use, and only there are
    // the holders listed. The eject refused with error 5 carries a holder as well, but shows the
    // system's text and the code instead, and so does a disconnect with 2404. The last error has
    // no system text, so its message is empty and the code remains as the only hint, printed in
    // decimal: 0x2000FFFF is 536936447.
    const struct {
        const char* what;
        DriveActionResult report;
        bool can_retry;
        std::wstring title;
        std::wstring message;
        std::vector<std::wstring> details;
    } cases[] = {
        {"an eject of a busy device with its holders", {kDriveActionEject, L"F:\\", 2404, L"Notes, Player", false},
         true, L"Cannot eject F:", in_use, {L"In use by: Notes, Player"}},
        {"an eject of a busy device without holders", {kDriveActionEject, L"F:\\", 2404, L"", false}, true,
         L"Cannot eject F:", in_use, {}},
        {"an eject refused", {kDriveActionEject, L"F:\\", 5, L"Notes", false}, true, L"Cannot eject F:",
         ops::SystemMessageText(5), {L"Error code 5"}},
        {"a disconnect of a busy drive", {kDriveActionDisconnect, L"Z:\\", 2404, L"Notes", false}, true,
         L"Cannot disconnect network drive Z:", ops::SystemMessageText(2404), {L"Error code 2404"}},
        {"a forced disconnect that failed", {kDriveActionDisconnect, L"Z:", 2401, L"", false}, true,
         L"Cannot disconnect network drive Z:", ops::SystemMessageText(2401), {L"Error code 2401"}},
        {"an error without a system text", {kDriveActionEject, L"F:\\", 0x2000FFFFu, L"", false}, false,
         L"Cannot eject F:", L"", {L"Error code 536936447"}},
    };
    for (const auto& c : cases) {
        const ui::ConfirmDialogSpec notice = DriveActionFailureNotice(c.report, c.can_retry);
        EXPECT_EQ(notice.title, c.title) << c.what;
        EXPECT_EQ(notice.message, c.message) << c.what;
        EXPECT_EQ(notice.detail_lines, c.details) << c.what;
        EXPECT_EQ(notice.tone, 3) << c.what;
        EXPECT_FALSE(notice.destructive) << c.what;
        // The primary label follows `can_retry` alone, not the error. The secondary button reads
        // Close in both cases.
        EXPECT_EQ(notice.primary_label, c.can_retry ? L"Try again" : L"OK") << c.what;
        EXPECT_EQ(notice.secondary_label, L"Close") << c.what;
    }
    // The expected messages come from the same function as the real ones. If it had no text for
    // error 5, both sides would be empty and the refused eject would pass without proving
    // anything.
    EXPECT_FALSE(ops::SystemMessageText(5).empty()) << "the fixture needs an error with a system text";

    // The language holds for the whole process, so the test strings are put back at the end;
    // otherwise later tests would compare English texts with Chinese ones.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(DriveForceDisconnectQuestion(open_files).title, L"断开 E:？");
    EXPECT_EQ(DriveActionFailureNotice({kDriveActionEject, L"F:\\", 2404, L"Notes", false}, true).detail_lines,
              (std::vector<std::wstring>{L"占用者：Notes"}));
    EXPECT_EQ(DriveActionFailureNotice(open_files, true).title, L"无法断开网络驱动器 E:");
    EXPECT_EQ(DriveActionFailureNotice(open_files, true).primary_label, L"重试");
    test::UseTestStrings();
}

// Checks just that both callables are set. They are not called, since that would start real
// actions on the machine.
TEST(DriveActionPromptsTest, TheProgramCanStartAnEjectAndADisconnectAgain) {
    const DriveActionRestarts restarts = ProgramDriveActionRestarts();
    EXPECT_TRUE(restarts.disconnect);
    EXPECT_TRUE(restarts.eject);
}

// The unlock prompt and the drive of the BitLocker wait, replaced: the prompt does nothing, and the
// drive reads once the test lets it, so that a wait runs until then.
common::UniqueKernelHandle unlock_release;
// Filled by the window procedure below while the test pumps messages, so it is read and written on
// the test's own thread and needs no lock.
std::vector<BitLockerUnlockResult> unlock_answers;

// Reports a started prompt but leaves the process handle as it was passed in. With no prompt
// reported as open either, the end of the wait depends on the drive reading alone.
bool UnlockPromptStarts(HWND, const std::wstring&, common::UniqueKernelHandle&) { return true; }
bool NoUnlockPromptOpen() { return false; }
// Blocks until the test sets the event, for 20 seconds at most, so that a failed test cannot leave
// a wait running forever. Zero means that the drive could be read, which ends the wait as
// unlocked.
DWORD DriveReadsWhenReleased(const std::wstring&) {
    WaitForSingleObject(unlock_release.Get(), 20000);
    return 0;
}

// The message carries a heap payload whose ownership passes to the receiver. Taking it into a
// smart pointer frees it after the copy; a payload that cannot be taken adds no answer.
LRESULT CALLBACK TakeUnlockAnswers(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == AppMessage::DriveUnlockDone) {
        if (auto answer = TakeOwnedPayload<BitLockerUnlockResult>(message, lparam)) unlock_answers.push_back(*answer);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(UnlockDriveCommandTest, OnlyOneSelectedLockedDriveBringsUpTheUnlockPrompt) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &TakeUnlockAnswers;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuorlUnlockCommandTest";
    RegisterClassW(&window_class);
    // A message-only window is never shown, but it has a message queue, which is all that the
    // answer of the wait needs.
    const HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        window_class.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // A manual-reset event, closed at first. Once set it stays open for every look at the drive,
    // until the next case closes it again.
    unlock_release.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    BitLockerUnlockCalls calls;
    calls.launch = &UnlockPromptStarts;
    calls.prompt_open = &NoUnlockPromptOpen;
    calls.read_drive = &DriveReadsWhenReleased;
    // Returns the calls that were in place; they are put back at the end of the test, since the
    // replacement is global.
    const BitLockerUnlockCalls replaced = ReplaceBitLockerUnlockCalls(calls);

    AppState state;
    state.hwnd = window;
    app::Tab pane;
    state.activePane = &pane;
    pane.SetListing(std::make_shared<std::vector<fs::DirEntry>>(std::vector<fs::DirEntry>{
        Row(L"\\\\?\\C:\\", DRIVE_FIXED), Row(L"\\\\?\\E:\\", DRIVE_FIXED, true),
        Row(L"\\\\?\\F:\\", DRIVE_REMOVABLE, true)}));
    // Whether the command started a wait shows while it runs: a second start for the same drive is
    // refused then.
    const struct {
        const char* what;
        std::wstring location;
        std::vector<int32_t> selected;
        int32_t id;
        const wchar_t* drive;
        bool started;
    } cases[] = {
        {"a locked drive", L"", {1}, 3902, L"E:\\", true},
        {"a locked USB stick", L"", {2}, 3902, L"F:\\", true},
        {"an unlocked drive", L"", {0}, 3902, L"C:\\", false},
        {"two locked drives", L"", {1, 2}, 3902, L"E:\\", false},
        {"a locked drive outside the drive list", L"C:\\", {1}, 3902, L"E:\\", false},
        {"an eject of a locked drive", L"", {2}, 3900, L"F:\\", false},
        {"a disconnect of a locked drive", L"", {1}, 3901, L"E:\\", false},
    };
    for (const auto& c : cases) {
        unlock_answers.clear();
        // The gate has to be closed before the command is dispatched. With an open gate the
        // command's wait could end before the probe runs; the probe would then start, and the case
        // would look as if the command had done nothing.
        ResetEvent(unlock_release.Get());
        pane.path = c.location;
        pane.SetSelectedRows(c.selected);
        DispatchMenuCommand(state, c.id);
        // The probe asks for a wait on the same drive. If the command started one, the probe is
        // refused and returns false, so `!probe` is true. For two selected locked drives the
        // command does nothing, and the probe itself starts the wait on E:. Either way exactly one
        // wait runs and one answer follows.
        const bool probe = StartBitLockerUnlock(nullptr, window, AppMessage::DriveUnlockDone, c.drive);
        EXPECT_EQ(!probe, c.started) << c.what;
        // One wait runs, the command's or the probe's; it tells the window once the drive reads.
        SetEvent(unlock_release.Get());
        // The ASSERT guards the access to the first answer below. It also makes sure that this
        // case's wait has answered before the next case closes the gate again.
        ASSERT_TRUE(test::PumpMessagesUntil([] { return !unlock_answers.empty(); }, 20000)) << c.what;
        EXPECT_EQ(unlock_answers.size(), 1u) << c.what;
        EXPECT_EQ(unlock_answers[0].drive_root, c.drive) << c.what;
        EXPECT_TRUE(unlock_answers[0].unlocked) << c.what;
    }
    EXPECT_TRUE(MenuCommandAvailable(3902));
    // The pane and the window are about to go, so the state lets go of both before the window is
    // destroyed.
    state.activePane = nullptr;
    state.hwnd = nullptr;
    ReplaceBitLockerUnlockCalls(replaced);
    DestroyWindow(window);
}

// The eject, disconnect and map calls, replaced by recorders: each action asked for is noted, the
// eject and the disconnect succeed, and the map dialog answers as the test says.
std::mutex actions_mutex;
std::vector<std::wstring> actions_asked;
DWORD map_dialog_answer = 0;
std::vector<DriveActionResult> action_answers;

void NoteAction(const std::wstring& action) {
    const std::lock_guard<std::mutex> lock(actions_mutex);
    actions_asked.push_back(action);
}
// The text starts with the call's own word, so the log tells an eject through the disk device from
// one through the media call. The recorders that get the returned number ignore it, so one value
// serves for every drive.
DWORD RecordedFindDisk(const std::wstring& drive) {
    NoteAction(L"eject " + drive);
    return 7;
}
// No device has a parent and each one counts as removable, which is enough for the eject to go on
// to its request.
bool RecordedParentOf(DWORD, DWORD&) { return false; }
bool RecordedRemovable(DWORD) { return true; }
// Zero with no veto type and no veto name is a request that was granted, so the action answers
// with error 0.
DWORD RecordedRequestEject(DWORD, int& veto_type, std::wstring& veto_name) {
    veto_type = 0;
    veto_name.clear();
    return 0;
}
DWORD RecordedEjectMedia(const std::wstring& drive) {
    NoteAction(L"media " + drive);
    return 0;
}
// The suffix makes a forced disconnect visible in the log. The expected `disconnect Z:` therefore
// proves two things: the first try is not forced, and the name is passed without the trailing
// backslash.
DWORD RecordedCancelConnection(const std::wstring& local_name, bool force) {
    NoteAction(L"disconnect " + local_name + (force ? L" forced" : L""));
    return 0;
}
// The remote path is part of the note, so an entry of `map ` with nothing after it shows that the
// dialog was opened without a share filled in.
DWORD RecordedMapDialog(HWND, const std::wstring& remote_path) {
    NoteAction(L"map " + remote_path);
    return map_dialog_answer;
}

// Same scheme as for the unlock answers: the payload is owned by the receiver and is freed once
// its content has been copied.
LRESULT CALLBACK TakeActionAnswers(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == AppMessage::DriveActionResult) {
        if (auto answer = TakeOwnedPayload<DriveActionResult>(message, lparam)) action_answers.push_back(*answer);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(DriveActionCommandTest, EjectDisconnectAndMapRunForTheDrivesThatFitThem) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &TakeActionAnswers;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuorlDriveActionCommandTest";
    RegisterClassW(&window_class);
    const HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        window_class.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    const FixtureDriveQueries queries;
    DriveActionCalls calls;
    calls.find_disk = &RecordedFindDisk;
    calls.parent_of = &RecordedParentOf;
    calls.removable = &RecordedRemovable;
    calls.request_eject = &RecordedRequestEject;
    calls.eject_media = &RecordedEjectMedia;
    calls.cancel_connection = &RecordedCancelConnection;
    calls.connection_dialog = &RecordedMapDialog;
    const DriveActionCalls replaced = ReplaceDriveActionCalls(calls);

    AppState state;
    state.hwnd = window;
    app::Tab pane;
    state.activePane = &pane;
    pane.SetListing(std::make_shared<std::vector<fs::DirEntry>>(std::vector<fs::DirEntry>{
        Row(L"\\\\?\\F:\\", DRIVE_REMOVABLE), Row(L"\\\\?\\G:\\", DRIVE_FIXED), Row(L"\\\\?\\H:\\", DRIVE_FIXED),
        Row(L"\\\\?\\Z:\\", DRIVE_REMOTE), Row(L"\\\\?\\D:\\", DRIVE_CDROM)}));
    // The row numbers are F: 0, G: 1, H: 2, Z: 3 and D: 4. Eject and disconnect need a drive of
    // the right kind, and eject refuses more than one; the DVD drive goes through the media call
    // rather than the device request. A case with `answers` 0 expects no message, so `kind` is not
    // looked at there.
    const struct {
        const char* what;
        std::vector<int32_t> selected;
        int32_t id;
        std::vector<std::wstring> asked;
        int answers;
        uint8_t kind;
    } cases[] = {
        {"a USB stick ejects", {0}, 3900, {L"eject F:\\"}, 1, kDriveActionEject},
        {"a fixed USB disk ejects", {1}, 3900, {L"eject G:\\"}, 1, kDriveActionEject},
        {"an internal SATA disk does not", {2}, 3900, {}, 0, 0},
        {"a DVD drive ejects its tray", {4}, 3900, {L"media D:\\"}, 1, kDriveActionEject},
        {"two drives eject neither", {0, 1}, 3900, {}, 0, 0},
        {"a mapped drive disconnects", {3}, 3901, {L"disconnect Z:"}, 1, kDriveActionDisconnect},
        {"a local drive is no network drive", {0}, 3901, {}, 0, 0},
        {"the map dialog over a drive, closed", {0}, 3903, {L"map "}, 0, 0},
    };
    // The connection dialog of Windows returns -1 when the user closes it. `ShowMapDriveDialog`
    // turns that into 1223, the system's code for a cancelled operation, as checked after the
    // loop.
    map_dialog_answer = static_cast<DWORD>(-1);
    for (const auto& c : cases) {
        {
            // The lock ends with this block, before the command is dispatched. The recorders take
            // the same mutex, which is not recursive, so holding it longer would block them.
            const std::lock_guard<std::mutex> lock(actions_mutex);
            actions_asked.clear();
        }
        action_answers.clear();
        pane.SetSelectedRows(c.selected);
        DispatchMenuCommand(state, c.id);
        if (c.answers > 0) {
            ASSERT_TRUE(test::PumpMessagesUntil([] { return !action_answers.empty(); }, 20000)) << c.what;
            EXPECT_EQ(action_answers[0].kind, c.kind) << c.what;
            EXPECT_EQ(action_answers[0].error, 0u) << c.what;
        }
        // An action that started has asked before it answered; one that did not start asks nothing.
        const std::lock_guard<std::mutex> lock(actions_mutex);
        EXPECT_EQ(actions_asked, c.asked) << c.what;
    }
    EXPECT_EQ(ShowMapDriveDialog(window, L"\\\\srv\\share"), 1223u) << "a closed dialog is a cancel";
    map_dialog_answer = 0;
    state.activePane = nullptr;
    state.hwnd = nullptr;
    ReplaceDriveActionCalls(replaced);
    DestroyWindow(window);
}

// One answer per dialog, in order: keys posted to it, or closing it.
struct DriveAnswer {
    // Posted as key presses in this order. Tab and then Enter presses the button after the default
    // one.
    std::vector<WPARAM> keys;
    // Takes precedence over `keys`: the dialog gets a close message and no key at all.
    bool close = false;
};

// What the recorders in place of the actions were asked to do.
struct DriveRestart {
    std::wstring action;
    std::wstring drive;
    // For a disconnect 1 if it was forced and 0 if not; for an eject the drive type that was
    // passed along.
    uint32_t detail = 0;
    bool operator==(const DriveRestart&) const = default;
};

// GoogleTest finds this overload through the namespace of the type and uses it to print readable
// entries when two lists differ.
void PrintTo(const DriveRestart& restart, std::ostream* out) {
    *out << testing::PrintToString(restart.action) << " " << testing::PrintToString(restart.drive) << " "
         << restart.detail;
}

// The confirm dialog of this thread that is open, or null.
HWND OpenDriveQuestion() {
    HWND found = nullptr;
    // The callback must be a lambda without captures to convert to a plain function pointer, so
    // the result travels through the context parameter.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            // TRUE goes on to the next window and FALSE ends the search. Hidden windows are passed
            // over, so a dialog counts only once it is really on screen.
            if (std::wstring(name) != ui::kConfirmWindowClass || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class DriveActionResultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One Direct3D device for the suite spares every dialog its creation, which is slow under Wine.
        keeper_ = std::make_unique<test::RenderWindow>(8, 8);
    }
    static void TearDownTestSuite() { keeper_.reset(); }

    // Each test gets a fresh state with a real owner window for the dialogs. The recorders also
    // check that a restart is handed the very state that the answer came in with.
    void SetUp() override {
        test::UseTestStrings();
        state_ = test::MakeTestWindowState();
        owner_ = std::make_unique<test::TestOwner>();
        state_->hwnd = owner_->Get();
        restarts_.disconnect = [this](AppState& state, const std::wstring& drive, bool force) {
            EXPECT_EQ(&state, state_.get());
            restarted_.push_back({L"disconnect", drive, force ? 1u : 0u});
        };
        restarts_.eject = [this](AppState& state, const std::wstring& drive, UINT type) {
            EXPECT_EQ(&state, state_.get());
            restarted_.push_back({L"eject", drive, type});
        };
    }
    void TearDown() override {
        // The state lets go of the window handle before the owner destroys the window, so it never
        // names a window that is gone.
        state_->hwnd = nullptr;
        owner_.reset();
        state_.reset();
    }

    // Runs `ask` while each dialog that opens gets the next answer; every dialog's request is kept in
    // `asked_`. The handler opens one dialog at most, so no dialog is looked for after the last
    // answer; without answers a dialog that opens is recorded and closed, so that a fault cannot
    // hang the test.
    void Answering(const std::vector<DriveAnswer>& answers, const std::function<void()>& ask) {
        asked_.clear();
        restarted_.clear();
        test::ScriptWindow script;
        // A dialog that opens late is still answered; one that never opens ends the script.
        int looks = 0;
        std::function<void(size_t)> step = [&](size_t index) {
            const HWND dialog = OpenDriveQuestion();
            if (dialog == nullptr) {
                // Posting the step again lets other messages run between two looks, so the dialog
                // has time to open. After 200 looks in a row without a dialog the script gives up;
                // finding one starts the count anew.
                if (++looks < 200) script.Post([&step, index] { step(index); });
                return;
            }
            looks = 0;
            // The dialog keeps a pointer to its object in its user data. The spec is copied,
            // because the window and its object are gone once the dialog has been answered.
            const auto* shown = reinterpret_cast<const ui::ConfirmWindow*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
            asked_.push_back(shown != nullptr ? shown->spec : ui::ConfirmDialogSpec{});
            // The index can pass the end only when `answers` is empty, as a further step is posted
            // only while an answer is left for it.
            if (index >= answers.size() || answers[index].close) {
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            } else {
                // Posted, not sent, so the step returns at once and the dialog's own loop handles
                // the keys in order. The last argument is a repeat count of one.
                for (const WPARAM key : answers[index].keys) PostMessageW(dialog, WM_KEYDOWN, key, 1);
            }
            if (index + 1 < answers.size()) script.Post([&step, index] { step(index + 1); });
        };
        // Must come before `ask`, which does not return while a dialog is open. The step then runs
        // inside the dialog's modal loop.
        script.Post([&step] { step(0); });
        ask();
        // The posted steps refer to locals of this function, so it waits for them to run out
        // before it returns. This matters most when no dialog opened and the script is still
        // looking for one.
        test::PumpUntil([&] { return script.Pending() == 0; }, 2000);
        EXPECT_EQ(OpenDriveQuestion(), nullptr);
    }

    static inline std::unique_ptr<test::RenderWindow> keeper_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<test::TestOwner> owner_;
    DriveActionRestarts restarts_;
    std::vector<ui::ConfirmDialogSpec> asked_;
    std::vector<DriveRestart> restarted_;
};

TEST_F(DriveActionResultTest, ASuccessReadsTheDriveListAgainAndAsksNothing) {
    // Two layout tabs: the first holds a drive list and a folder, the second a drive list only.
    // The refresh has to reach the drive list in both tabs and skip the folder.
    std::vector<app::Pane*> panes = test::AddLayoutTab(*state_, {L"", L"C:\\data"});
    std::vector<app::Pane*> more = test::AddLayoutTab(*state_, {L""});
    for (app::Pane* pane : {panes[0], panes[1], more[0]}) {
        pane->SetListing(std::make_shared<std::vector<fs::DirEntry>>(std::vector<fs::DirEntry>{Row(L"\\\\?\\C:\\", 3)}));
        // Cleared so that the check below can tell a quiet read from one that would show the pane
        // as loading.
        pane->loading = false;
    }
    for (const uint8_t kind : {kDriveActionEject, kDriveActionDisconnect}) {
        // Back to 0 for each kind of action, so that any other value afterwards can only come from
        // a read asked for in this round.
        for (app::Pane* pane : {panes[0], panes[1], more[0]}) pane->requested_generation = 0;
        test::HoldSidebarLoad(state_->shared.sidebarLoad);
        Answering({}, [&] { ConfirmDriveDisconnect(*state_, {kind, L"E:\\", 0, L"", false}, restarts_); });
        EXPECT_TRUE(asked_.empty()) << int(kind);
        EXPECT_TRUE(restarted_.empty()) << int(kind);
        EXPECT_NE(panes[0]->requested_generation, 0u) << int(kind);
        EXPECT_NE(more[0]->requested_generation, 0u) << int(kind);
        EXPECT_EQ(panes[1]->requested_generation, 0u) << "a folder pane is left alone";
        EXPECT_FALSE(panes[0]->loading) << "the rows on screen stay while the list is read";
        EXPECT_EQ(test::AskedSidebarLoad(state_->shared.sidebarLoad), 1) << "the drives' space is read again" << int(kind);
    }
}

TEST_F(DriveActionResultTest, ADisconnectKeptByOpenFilesAsksWhetherToForceIt) {
    const FixtureDriveQueries queries;
    const DriveActionResult report{kDriveActionDisconnect, L"E:\\", 2401, L"", true};
    // Enter takes the default button, which keeps the drive. Tab moves on to the forcing button,
    // and the recorder then notes a detail of 1.
    const struct {
        const char* what;
        DriveAnswer answer;
        std::vector<DriveRestart> restarted;
    } cases[] = {
        {"Enter keeps the drive", {{VK_RETURN}}, {}},
        {"closed keeps the drive", {{}, true}, {}},
        {"Disconnect anyway forces it", {{VK_TAB, VK_RETURN}}, {{L"disconnect", L"E:\\", 1}}},
    };
    for (const auto& c : cases) {
        Answering({c.answer}, [&] { ConfirmDriveDisconnect(*state_, report, restarts_); });
        ASSERT_EQ(asked_.size(), 1u) << c.what;
        EXPECT_EQ(asked_[0].title, L"Disconnect E:?") << c.what;
        EXPECT_EQ(asked_[0].primary_label, L"Disconnect anyway") << c.what;
        EXPECT_EQ(restarted_, c.restarted) << c.what;
    }

    // The same answer with a busy device (2404) asks too.
    Answering({{{VK_TAB, VK_RETURN}}}, [&] {
        ConfirmDriveDisconnect(*state_, {kDriveActionDisconnect, L"Z:\\", 2404, L"", true}, restarts_);
    });
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].title, L"Disconnect Z:?");
    EXPECT_EQ(restarted_, (std::vector<DriveRestart>{{L"disconnect", L"Z:\\", 1}}));
}

// The report carries no drive type, so the eject asks for it when it starts again: F: passes
// removable, and Q:, which the fixture does not know, passes a missing root. Try again is the
// default here, so Enter alone restarts the action. A failed disconnect is tried again with a
// detail of 0, that is, without force, even if the try before it was forced.
TEST_F(DriveActionResultTest, AFailureOffersToTryAgainWithTheDriveTypeOfNow) {
    const FixtureDriveQueries queries;
    const struct {
        const char* what;
        DriveActionResult report;
        DriveAnswer answer;
        std::wstring title;
        std::vector<std::wstring> details;
        std::vector<DriveRestart> restarted;
    } cases[] = {
        {"a busy USB stick ejected again", {kDriveActionEject, L"F:\\", 2404, L"Notes", false}, {{VK_RETURN}},
         L"Cannot eject F:", {L"In use by: Notes"}, {{L"eject", L"F:\\", DRIVE_REMOVABLE}}},
        {"a DVD whose eject was refused, closed", {kDriveActionEject, L"D:\\", 5, L"", false}, {{}, true},
         L"Cannot eject D:", {L"Error code 5"}, {}},
        {"a refused eject of a drive that is gone now", {kDriveActionEject, L"Q:\\", 5, L"", false}, {{VK_RETURN}},
         L"Cannot eject Q:", {L"Error code 5"}, {{L"eject", L"Q:\\", DRIVE_NO_ROOT_DIR}}},
        {"a forced disconnect that failed again", {kDriveActionDisconnect, L"Z:\\", 2401, L"", false}, {{VK_RETURN}},
         L"Cannot disconnect network drive Z:", {L"Error code 2401"}, {{L"disconnect", L"Z:\\", 0}}},
        {"a failed disconnect, Close", {kDriveActionDisconnect, L"Z:\\", 1222, L"", false}, {{VK_TAB, VK_RETURN}},
         L"Cannot disconnect network drive Z:", {L"Error code 1222"}, {}},
    };
    for (const auto& c : cases) {
        Answering({c.answer}, [&] { ConfirmDriveDisconnect(*state_, c.report, restarts_); });
        ASSERT_EQ(asked_.size(), 1u) << c.what;
        EXPECT_EQ(asked_[0].title, c.title) << c.what;
        EXPECT_EQ(asked_[0].detail_lines, c.details) << c.what;
        EXPECT_EQ(asked_[0].primary_label, L"Try again") << c.what;
        EXPECT_EQ(asked_[0].secondary_label, L"Close") << c.what;
        EXPECT_EQ(restarted_, c.restarted) << c.what;
    }
}

TEST_F(DriveActionResultTest, WithoutTheActionsNothingOffersToStartThemAgain) {
    // Without restarts a disconnect kept by open files is not offered to be forced, and no notice
    // offers to try again; Enter on the notice closes it.
    const DriveActionRestarts none;
    // The first report would bring up the force question if there were a way to start a disconnect
    // again. Without one it falls back to the plain notice like the other two.
    const DriveActionResult reports[] = {
        {kDriveActionDisconnect, L"E:\\", 2401, L"", true},
        {kDriveActionDisconnect, L"E:\\", 5, L"", false},
        {kDriveActionEject, L"F:\\", 2404, L"Notes", false},
    };
    for (const DriveActionResult& report : reports) {
        Answering({{{VK_RETURN}}}, [&] { ConfirmDriveDisconnect(*state_, report, none); });
        ASSERT_EQ(asked_.size(), 1u) << report.error;
        // A reverse search from position 0 can match only at the start, so 0 means that the title
        // begins with this text. The title of the force question would give `npos`.
        EXPECT_EQ(asked_[0].title.rfind(L"Cannot ", 0), 0u) << report.error;
        EXPECT_EQ(asked_[0].primary_label, L"OK") << report.error;
        EXPECT_EQ(asked_[0].secondary_label, L"Close") << report.error;
    }
}

TEST_F(DriveActionResultTest, TheMainWindowTakesTheAnswerOfADriveAction) {
    // A real main window: the answer posted to it as an owned payload opens the notice over it.
    auto window_state = test::MakeTestWindowState();
    const HWND window = test::CreateTestMainWindow(*window_state, 40, 40, 800, 600);
    ASSERT_NE(window, nullptr);
    Answering({{{}, true}}, [&] {
        // An ASSERT that fails inside the lambda leaves only the lambda. The check of `asked_`
        // after the call is what stops the test then.
        ASSERT_TRUE(PostOwnedPayload(window, AppMessage::DriveActionResult,
                                     std::make_unique<DriveActionResult>(
                                         DriveActionResult{kDriveActionEject, L"F:\\", 2404, L"Notes", false})));
        // Posting returns at once, so the message has to be pumped here for the window to receive
        // it and open the notice. The loop ends when the request has been recorded and the dialog
        // is closed again.
        test::PumpUntil([&] { return !asked_.empty() && OpenDriveQuestion() == nullptr; }, 10000);
    });
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].title, L"Cannot eject F:");
    EXPECT_EQ(asked_[0].detail_lines, (std::vector<std::wstring>{L"In use by: Notes"}));
    // The window goes before its state, which is a local of this test, and the messages left over
    // are handled while that state still exists.
    DestroyWindow(window);
    test::PumpWindowMessages();
}

}  // namespace
}  // namespace quorl
