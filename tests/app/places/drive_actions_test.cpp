// Eject, disconnect and the map dialog over replaced system calls: which device node is asked to
// leave, what a veto, open files and a cancelled dialog give, which paths a disconnect refuses, and
// that every answer reaches the window that started the action as an owned payload.

#include "app/places/drive_actions.h"

#include <windows.h>

#include <cfgmgr32.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/owned_payload.h"
#include "tests/support/message_pump.h"

namespace quorl {
namespace {

// Handed to every action as the message that carries its answer back. It lies in the range Windows
// leaves to applications, so no system message is mistaken for one.
constexpr UINT kActionAnswer = WM_APP + 90;

// The device tree of the fixture: node -> parent; 1 is the root, which has no parent.
std::map<DWORD, DWORD> g_parents;
std::vector<DWORD> g_removable_nodes;
// Zero stands for no disk behind the drive.
DWORD g_disk = 0;
// This and the other prepared replies are read on the threads of the actions without a lock. A
// test therefore sets them before it starts an action and changes them only once that action has
// answered.
DWORD g_eject_code = CR_SUCCESS;
int g_veto_type = PNP_VetoTypeUnknown;
std::wstring g_veto_name;
DWORD g_media_error = 0;
DWORD g_cancel_error = 0;
DWORD g_dialog_answer = 0;

// Guards g_asked, which the action threads fill while a test may be reading it.
std::mutex g_asked_mutex;
std::vector<std::wstring> g_asked;

// Logs a system call as text in the order of arrival, so that a test can compare both which calls
// were made and their arguments.
void Ask(const std::wstring& what) {
    const std::lock_guard<std::mutex> lock(g_asked_mutex);
    g_asked.push_back(what);
}

DWORD FixtureFindDisk(const std::wstring& drive) {
    Ask(L"disk " + drive);
    return g_disk;
}

// A node without an entry has no parent: the call returns false and leaves `parent` as it was,
// which ends a walk up the tree.
bool FixtureParentOf(DWORD node, DWORD& parent) {
    const auto found = g_parents.find(node);
    if (found == g_parents.end()) return false;
    parent = found->second;
    return true;
}

bool FixtureRemovable(DWORD node) {
    for (const DWORD removable : g_removable_nodes) {
        if (removable == node) return true;
    }
    return false;
}

// The veto is filled in whatever code is returned, so a case can pair CR_SUCCESS with a veto and
// check that the removal still counts as refused.
DWORD FixtureRequestEject(DWORD node, int& veto_type, std::wstring& veto_name) {
    Ask(L"eject node " + std::to_wstring(node));
    veto_type = g_veto_type;
    veto_name = g_veto_name;
    return g_eject_code;
}

DWORD FixtureEjectMedia(const std::wstring& drive) {
    Ask(L"media " + drive);
    return g_media_error;
}

// The suffix makes a forced call differ from a plain one in the log: "cancel Z: forced" against
// "cancel Z:".
DWORD FixtureCancelConnection(const std::wstring& local_name, bool force) {
    Ask(L"cancel " + local_name + (force ? L" forced" : L""));
    return g_cancel_error;
}

DWORD FixtureConnectionDialog(HWND, const std::wstring& remote_path) {
    Ask(L"dialog " + remote_path);
    return g_dialog_answer;
}

// Needs no lock, because it is filled by the window procedure, which runs on the test's own thread
// while that thread pumps messages.
std::vector<DriveActionResult> g_answers;

// Takes the payload over from the message, so the result is freed here after being copied. A
// message whose payload can't be taken adds no answer but still counts as handled.
LRESULT CALLBACK ActionAnswerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kActionAnswer) {
        if (std::unique_ptr<DriveActionResult> result = TakeOwnedPayload<DriveActionResult>(message, lparam)) {
            g_answers.push_back(*result);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Gives each test a message-only window to answer to and puts the fixture functions in place of
// the system calls. An action is started, AwaitAnswer pumps until its message arrives, and Asked
// then tells what the system was asked.
class DriveActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &ActionAnswerProc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QuorlDriveActionsTest";
        // The class stays registered between tests, so from the second test on this call fails and
        // the existing class is used. The check on the window covers both cases.
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        // A USB stick: disk 30 on the USB device 20 on the hub 10 under the root 1.
        g_parents = {{30, 20}, {20, 10}, {10, 1}};
        g_removable_nodes = {20};
        g_disk = 30;
        g_eject_code = CR_SUCCESS;
        g_veto_type = PNP_VetoTypeUnknown;
        g_veto_name.clear();
        g_media_error = 0;
        g_cancel_error = 0;
        g_dialog_answer = 0;
        g_asked.clear();
        g_answers.clear();
        DriveActionCalls calls;
        calls.find_disk = &FixtureFindDisk;
        calls.parent_of = &FixtureParentOf;
        calls.removable = &FixtureRemovable;
        calls.request_eject = &FixtureRequestEject;
        calls.eject_media = &FixtureEjectMedia;
        calls.cancel_connection = &FixtureCancelConnection;
        calls.connection_dialog = &FixtureConnectionDialog;
        // Keeps the calls that were in place, so that TearDown can put them back for other tests
        // of the same program.
        replaced_ = ReplaceDriveActionCalls(calls);
    }
    void TearDown() override {
        ReplaceDriveActionCalls(replaced_);
        // The window is already null when a test destroyed it itself.
        if (window_ != nullptr) DestroyWindow(window_);
    }

    // The one answer of an action that was started.
    DriveActionResult AwaitAnswer() {
        // The answer is sent to a window of this thread, so it is only delivered while messages
        // are pumped here, for at most 20 seconds.
        const bool answered = test::PumpMessagesUntil([] { return !g_answers.empty(); }, 20000);
        EXPECT_TRUE(answered);
        EXPECT_EQ(g_answers.size(), 1u);
        // After a timeout the list is empty and front() would be undefined, so a default result is
        // returned and the failure is already recorded.
        DriveActionResult answer = answered ? g_answers.front() : DriveActionResult{};
        g_answers.clear();
        return answer;
    }

    // Empties the log as it reads it, so each case of a table compares only its own calls.
    std::vector<std::wstring> Asked() {
        const std::lock_guard<std::mutex> lock(g_asked_mutex);
        std::vector<std::wstring> asked = g_asked;
        g_asked.clear();
        return asked;
    }

    HWND window_ = nullptr;
    DriveActionCalls replaced_;
};

// The walk starts at the disk and goes up to the first removable node. From disk 30 with 20
// removable, node 20 is asked and the hub 10 is left alone; if 30 is removable itself, it is asked
// directly. With no removable node at all, the disk's parent is asked.
TEST_F(DriveActionsTest, AnEjectAsksTheNearestRemovableNodeAndNamesTheBlockerOfAVeto) {
    // Any sign of a veto gives error 2404: the veto code, a veto type on a successful call, or
    // just a name. The name is passed on as the blocker except for a driver's veto, where it stays
    // empty. The last two cases end after the disk lookup, with no eject request.
    const struct {
        const char* what;
        std::vector<DWORD> removable;
        std::map<DWORD, DWORD> parents;
        DWORD disk;
        DWORD code;
        int veto_type;
        const wchar_t* veto_name;
        uint32_t error;
        const wchar_t* blocker;
        std::vector<std::wstring> asked;
    } cases[] = {
        {"a USB stick leaves through its USB device", {20}, {{30, 20}, {20, 10}, {10, 1}}, 30, CR_SUCCESS,
         PNP_VetoTypeUnknown, L"", 0, L"", {L"disk F:\\", L"eject node 20"}},
        {"a disk that is removable itself leaves by itself", {30, 20}, {{30, 20}, {20, 1}}, 30, CR_SUCCESS,
         PNP_VetoTypeUnknown, L"", 0, L"", {L"disk F:\\", L"eject node 30"}},
        {"without a removable node the disk's parent is asked", {}, {{30, 20}, {20, 10}, {10, 1}}, 30, CR_SUCCESS,
         PNP_VetoTypeUnknown, L"", 0, L"", {L"disk F:\\", L"eject node 20"}},
        {"a file held open vetoes the removal", {20}, {{30, 20}, {20, 1}}, 30, CR_REMOVE_VETOED,
         PNP_VetoOutstandingOpen, L"Notes.exe", 2404, L"Notes.exe", {L"disk F:\\", L"eject node 20"}},
        {"a device vetoes with a successful call", {20}, {{30, 20}, {20, 1}}, 30, CR_SUCCESS, PNP_VetoDevice,
         L"USB\\VID_0781", 2404, L"USB\\VID_0781", {L"disk F:\\", L"eject node 20"}},
        {"a driver vetoes without a name to pass on", {20}, {{30, 20}, {20, 1}}, 30, CR_REMOVE_VETOED,
         PNP_VetoDriver, L"usbstor", 2404, L"", {L"disk F:\\", L"eject node 20"}},
        {"a success that names a blocker anyway", {20}, {{30, 20}, {20, 1}}, 30, CR_SUCCESS, PNP_VetoTypeUnknown,
         L"Explorer", 2404, L"Explorer", {L"disk F:\\", L"eject node 20"}},
        {"no disk behind the drive", {20}, {{30, 20}}, 0, CR_SUCCESS, PNP_VetoTypeUnknown, L"", 2, L"",
         {L"disk F:\\"}},
        {"no node that could be asked", {}, {}, 30, CR_SUCCESS, PNP_VetoTypeUnknown, L"", 50, L"", {L"disk F:\\"}},
    };
    for (const auto& c : cases) {
        g_removable_nodes = c.removable;
        g_parents = c.parents;
        g_disk = c.disk;
        g_eject_code = c.code;
        g_veto_type = c.veto_type;
        g_veto_name = c.veto_name;
        ASSERT_TRUE(StartEjectDrive(window_, kActionAnswer, L"F:\\", DRIVE_REMOVABLE)) << c.what;
        const DriveActionResult answer = AwaitAnswer();
        EXPECT_EQ(answer.kind, kDriveActionEject) << c.what;
        EXPECT_EQ(answer.drive, L"F:\\") << c.what;
        EXPECT_EQ(answer.error, c.error) << c.what;
        EXPECT_EQ(answer.veto_name, c.blocker) << c.what;
        // Stays false even for a veto over an open file; in these tests only a disconnect that was
        // not forced sets it.
        EXPECT_FALSE(answer.open_files) << c.what;
        EXPECT_EQ(Asked(), c.asked) << c.what;
    }
}

TEST_F(DriveActionsTest, AnOpticalDriveEjectsItsMediaAndAFixedUsbDiskItsDevice) {
    // Serves the optical drive only. The fixed disk below goes through its device node, never asks
    // for media, and so answers 0 although this error is still set.
    g_media_error = ERROR_NOT_READY;
    ASSERT_TRUE(StartEjectDrive(window_, kActionAnswer, L"D:\\", DRIVE_CDROM));
    EXPECT_EQ(AwaitAnswer().error, static_cast<uint32_t>(ERROR_NOT_READY));
    EXPECT_EQ(Asked(), (std::vector<std::wstring>{L"media D:\\"}));
    // The drive type alone doesn't decide whether a device can leave: a fixed disk goes up the
    // tree from SetUp just as a removable one does, from 30 to 20.
    ASSERT_TRUE(StartEjectDrive(window_, kActionAnswer, L"G:\\", DRIVE_FIXED));
    EXPECT_EQ(AwaitAnswer().error, 0u);
    EXPECT_EQ(Asked(), (std::vector<std::wstring>{L"disk G:\\", L"eject node 20"}));
}

TEST_F(DriveActionsTest, ADisconnectWithOpenFilesAsksToBeForcedAndAUncPathIsRefused) {
    // open_files asks the window whether to force the disconnect. It is set only for a plain
    // attempt that failed with ERROR_OPEN_FILES or ERROR_DEVICE_IN_USE, as a forced attempt leaves
    // nothing more to offer.
    const struct {
        const char* what;
        const wchar_t* drive;
        bool force;
        DWORD error;
        bool open_files;
        const wchar_t* asked;
    } cases[] = {
        {"open files keep a plain disconnect", L"Z:\\", false, ERROR_OPEN_FILES, true, L"cancel Z:"},
        {"a device in use keeps it too", L"Z:", false, ERROR_DEVICE_IN_USE, true, L"cancel Z:"},
        {"a forced disconnect goes through", L"Z:\\", true, 0, false, L"cancel Z: forced"},
        {"a forced one that still fails is no question", L"Z:\\", true, ERROR_OPEN_FILES, false,
         L"cancel Z: forced"},
        {"another failure is no question", L"Y:\\", false, ERROR_NOT_CONNECTED, false, L"cancel Y:"},
        {"a plain disconnect", L"Y:\\", false, 0, false, L"cancel Y:"},
    };
    for (const auto& c : cases) {
        g_cancel_error = c.error;
        ASSERT_TRUE(StartDisconnectDrive(window_, kActionAnswer, c.drive, c.force)) << c.what;
        const DriveActionResult answer = AwaitAnswer();
        EXPECT_EQ(answer.kind, kDriveActionDisconnect) << c.what;
        // The answer repeats the drive as the caller wrote it, while the system is given the bare
        // device name: "Z:\" comes back unchanged but "Z:" is what gets cancelled.
        EXPECT_EQ(answer.drive, c.drive) << c.what;
        EXPECT_EQ(answer.error, c.error) << c.what;
        EXPECT_EQ(answer.open_files, c.open_files) << c.what;
        EXPECT_EQ(Asked(), (std::vector<std::wstring>{c.asked})) << c.what;
    }
    // A drive letter with its colon is required, and forcing doesn't get round that. The refusal
    // is the return value itself, so no answer has to be awaited.
    for (const wchar_t* refused : {L"\\\\srv\\share", L"\\\\?\\UNC\\srv\\share", L"Z", L""}) {
        EXPECT_FALSE(StartDisconnectDrive(window_, kActionAnswer, refused, true)) << testing::PrintToString(refused);
    }
    EXPECT_TRUE(Asked().empty()) << "a refused disconnect asks nothing";
}

TEST_F(DriveActionsTest, TheMapDialogSaysCancelledWhenClosed) {
    const struct {
        const char* what;
        const wchar_t* remote;
        DWORD dialog;
        uint32_t result;
    } cases[] = {
        {"closed", L"", static_cast<DWORD>(-1), ERROR_CANCELLED},
        {"a drive mapped", L"", NO_ERROR, 0},
        {"the share given", L"\\\\srv\\share", NO_ERROR, 0},
        {"a failure", L"\\\\srv\\share", ERROR_BAD_NETPATH, ERROR_BAD_NETPATH},
    };
    for (const auto& c : cases) {
        g_dialog_answer = c.dialog;
        // The dialog's result is returned directly, without a message to wait for. A dialog closed
        // by the user gives -1, which becomes ERROR_CANCELLED; other codes pass through unchanged.
        EXPECT_EQ(ShowMapDriveDialog(window_, c.remote), c.result) << c.what;
        EXPECT_EQ(Asked(), (std::vector<std::wstring>{std::wstring(L"dialog ") + c.remote})) << c.what;
    }
}

TEST_F(DriveActionsTest, AnAnswerForAWindowThatIsGoneIsDropped) {
    // The handle's value is kept to name a window that no longer exists, and window_ is cleared so
    // that TearDown doesn't destroy it again.
    const HWND gone = window_;
    DestroyWindow(window_);
    window_ = nullptr;
    // The start still succeeds, since a missing window only matters when the answer is delivered.
    ASSERT_TRUE(StartDisconnectDrive(gone, kActionAnswer, L"Z:\\", false));
    ASSERT_TRUE(StartDisconnectDrive(nullptr, kActionAnswer, L"Z:\\", false));
    // Both threads asked the system and freed their results; nothing reaches any window here.
    ASSERT_TRUE(test::PumpMessagesUntil(
        [] {
            // No answer will come to wait for, so the two logged calls serve as the sign that both
            // threads got as far as asking the system.
            const std::lock_guard<std::mutex> lock(g_asked_mutex);
            return g_asked.size() >= 2;
        },
        20000));
    EXPECT_TRUE(g_answers.empty());
}

// The letter keeps its case and a trailing backslash is dropped. Text without a letter and colon
// at its start gives an empty path.
TEST(DriveDevicePathTest, IsTheDeviceOfTheDriveLetter) {
    EXPECT_EQ(DriveDevicePath(L"E:\\"), L"\\\\.\\E:");
    EXPECT_EQ(DriveDevicePath(L"e:"), L"\\\\.\\e:");
    EXPECT_EQ(DriveDevicePath(L"\\\\srv\\share"), L"");
    EXPECT_EQ(DriveDevicePath(L"E"), L"");
}

}  // namespace
}  // namespace quorl
