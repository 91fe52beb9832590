// Two live quorl.exe processes of one user and session: a primary instance started without test
// switches, and later launches that hand their path to it or give up. The primary runs for the
// whole suite; the tests run in the order they are declared and the last one ends it.
//
// A primary instance is the one instance of the user and session of the test prefix and reads the
// user's data folder, so this program holds the ctest resource lock "user_instance".

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/instance_endpoint.h"
#include "tests/app/program_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Child;
using test::Narrow;
using test::ProgramPath;
using test::RuntimeLogPath;

constexpr char kRoutedEvent[] = "\"event\":\"forwarded_path_routed\"";

class PrimaryInstanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::TempDir>();
        target_ = folder_->Child(L"forwarded target");
        CreateDirectoryW(target_.c_str(), nullptr);
        key_ = InstanceKey(L"");
        primary_ = std::make_unique<Child>(std::wstring());
        if (!primary_->Started()) return;
        window_ = primary_->FindMainWindow();
        // The endpoint is published after the main window exists; a launch before that keeps
        // retrying, but the tests below want to address the published host window themselves.
        const uint64_t until = GetTickCount64() + 30000;
        while ((host_ = InstanceEndpoint::FindPrimary(key_)) == nullptr && GetTickCount64() < until) {
            if (primary_->Ended(20)) break;
        }
    }
    static void TearDownTestSuite() {
        primary_.reset();
        folder_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(test::FileExists(ProgramPath())) << "missing " << Narrow(ProgramPath());
        ASSERT_NE(primary_, nullptr);
        ASSERT_TRUE(primary_->Started());
        ASSERT_NE(window_, nullptr) << "the primary's main window did not appear";
        ASSERT_NE(host_, nullptr) << "the primary did not publish its endpoint";
    }

    // How many forwarded paths the primary has handed to its router so far.
    static size_t RoutedCount() {
        std::string text;
        if (!test::ReadBytes(RuntimeLogPath(primary_->Pid()), text) || text.size() < primary_->LogOffset()) return 0;
        size_t count = 0;
        for (size_t at = static_cast<size_t>(primary_->LogOffset()); (at = text.find(kRoutedEvent, at)) != std::string::npos;
             at += sizeof(kRoutedEvent) - 1) {
            ++count;
        }
        return count;
    }
    // Waits until the count reaches `wanted` (at most 20 s); the count then.
    static size_t WaitForRoutedCount(size_t wanted) {
        const uint64_t until = GetTickCount64() + 20000;
        size_t count = RoutedCount();
        while (count < wanted && GetTickCount64() < until && !primary_->Ended(20)) count = RoutedCount();
        return count;
    }

    // WM_COPYDATA to the primary's host window; the reply, or -1 when the send failed.
    static LRESULT SendCopyData(ULONG_PTR kind, std::vector<uint8_t> bytes, DWORD size) {
        bytes.resize(bytes.size() + 8, 0);
        COPYDATASTRUCT data{kind, size, bytes.data()};
        DWORD_PTR reply = 0;
        if (!SendMessageTimeoutW(host_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                 &reply)) {
            return -1;
        }
        return static_cast<LRESULT>(reply);
    }
    static std::vector<uint8_t> Launch(const std::wstring& path) {
        GUID id{};
        CoCreateGuid(&id);
        return BuildForwardedLaunch(path, GetTickCount64() + 10000, id);
    }
    // A valid request sent after the ones under test: the primary handles its messages in order,
    // so once this one is routed, anything the earlier ones opened has been counted too.
    static void ExpectOnlyTheControlOpensAfter(size_t before) {
        const std::vector<uint8_t> control = Launch(target_);
        ASSERT_EQ(SendCopyData(kCopyDataLaunch, control, static_cast<DWORD>(control.size())), 1);
        EXPECT_EQ(WaitForRoutedCount(before + 1), before + 1);
    }

    static std::unique_ptr<test::TempDir> folder_;
    static std::wstring target_;
    static std::wstring key_;
    static std::unique_ptr<Child> primary_;
    static HWND window_;
    static HWND host_;
};

std::unique_ptr<test::TempDir> PrimaryInstanceTest::folder_;
std::wstring PrimaryInstanceTest::target_;
std::wstring PrimaryInstanceTest::key_;
std::unique_ptr<Child> PrimaryInstanceTest::primary_;
HWND PrimaryInstanceTest::window_ = nullptr;
HWND PrimaryInstanceTest::host_ = nullptr;

TEST_F(PrimaryInstanceTest, ASecondLaunchWithAFolderExitsZeroAndThePrimaryOpensItOnce) {
    const size_t before = RoutedCount();
    Child second(L"\"" + target_ + L"\"");
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(WaitForRoutedCount(before + 1), before + 1);
    ExpectOnlyTheControlOpensAfter(before + 1);
    EXPECT_EQ(primary_->Ended(0), false) << "the primary still runs";
}

TEST_F(PrimaryInstanceTest, ALaunchAtSignInExitsZeroWithoutContactingThePrimary) {
    const size_t before = RoutedCount();
    Child at_sign_in(L"--startup \"" + target_ + L"\"");
    ASSERT_TRUE(at_sign_in.Started());
    EXPECT_EQ(at_sign_in.Wait(), 0);
    ExpectOnlyTheControlOpensAfter(before);
}

TEST_F(PrimaryInstanceTest, ForgedLaunchMessagesAreAnsweredZeroAndOpenNothing) {
    const size_t before = RoutedCount();
    const std::vector<uint8_t> valid = Launch(target_);
    const struct {
        const char* name;
        ULONG_PTR kind;
        std::vector<uint8_t> bytes;
        DWORD size;
    } rows[] = {
        {"a device path", kCopyDataLaunch, Launch(L"\\\\.\\PhysicalDrive0"), 0},
        {"the NT namespace", kCopyDataLaunch, Launch(L"\\??\\GLOBALROOT\\Device\\HarddiskVolume1"), 0},
        {"a stream", kCopyDataLaunch, Launch(target_ + L":hidden"), 0},
        {"a control character", kCopyDataLaunch, Launch(target_ + L"\x0007"), 0},
        {"a count that disagrees with cbData", kCopyDataLaunch, valid, static_cast<DWORD>(valid.size() + 2)},
        {"a head cut short", kCopyDataLaunch, valid, 31},
        {"dwData with the letters in memory order", 0x324F5551u, valid, 0},
        {"a relative path in version 1", kCopyDataLaunchV1, {'x', 0, 0, 0}, 0},
    };
    for (const auto& row : rows) {
        const DWORD size = row.size != 0 ? row.size : static_cast<DWORD>(row.bytes.size());
        EXPECT_EQ(SendCopyData(row.kind, row.bytes, size), 0) << row.name;
    }
    // A main window takes no forwarded launch at all.
    COPYDATASTRUCT data{kCopyDataLaunch, static_cast<DWORD>(valid.size()), const_cast<uint8_t*>(valid.data())};
    DWORD_PTR reply = 7;
    ASSERT_TRUE(SendMessageTimeoutW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                    &reply));
    EXPECT_EQ(reply, 0u) << "the main window";
    ExpectOnlyTheControlOpensAfter(before);
}

// Resumes the thread however the test ends, so that the suite can close the primary.
class SuspendedThread {
public:
    explicit SuspendedThread(DWORD thread_id)
        : thread_(OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread_id)) {
        suspended_ = thread_ && SuspendThread(thread_.Get()) != static_cast<DWORD>(-1);
    }
    ~SuspendedThread() { Resume(); }
    SuspendedThread(const SuspendedThread&) = delete;
    SuspendedThread& operator=(const SuspendedThread&) = delete;
    bool Suspended() const { return suspended_; }
    void Resume() {
        if (suspended_) ResumeThread(thread_.Get());
        suspended_ = false;
    }

private:
    common::UniqueKernelHandle thread_;
    bool suspended_ = false;
};

// The busy message box of a process: a dialog titled "Quorl" that the process owns.
HWND FindBusyBox(DWORD pid) {
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, L"#32770", L"Quorl")) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(found, &owner);
        if (owner == pid) return found;
    }
    return nullptr;
}

TEST_F(PrimaryInstanceTest, WhileThePrimaryHangsALaunchShowsTheBusyMessageAfterTenSecondsAndExitsOne) {
    SuspendedThread hung(GetWindowThreadProcessId(window_, nullptr));
    ASSERT_TRUE(hung.Suspended());
    const uint64_t start = GetTickCount64();
    Child second(L"\"" + target_ + L"\"");
    ASSERT_TRUE(second.Started());
    // The launch gives up only at its 10 s deadline; the box is what the user sees then.
    HWND box = nullptr;
    const uint64_t until = start + 40000;
    while ((box = FindBusyBox(second.Pid())) == nullptr && GetTickCount64() < until) {
        if (second.Ended(50)) break;
    }
    const uint64_t shown_after = GetTickCount64() - start;
    ASSERT_NE(box, nullptr) << "no busy message; the launch ended with " << second.Wait(0);
    EXPECT_GE(shown_after, 9500u) << "the launch gave up before its deadline";
    PostMessageW(box, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.Wait(), 1);
    hung.Resume();
    // The primary answers again once it runs. It still counts as hung until it has caught up with
    // its queue, so the send waits rather than giving up at once as SMTO_ABORTIFHUNG would.
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &answer));
}

TEST_F(PrimaryInstanceTest, ThePrimaryEndsByItsExitCommandAndLeavesNoEndpoint) {
    ASSERT_TRUE(PostMessageW(window_, AppMessage::ExitAllWindows, 0, 0));
    EXPECT_EQ(primary_->Wait(), 0);
    EXPECT_EQ(InstanceEndpoint::FindPrimary(key_), nullptr);
    // The mutex went with it: this process could now be the primary.
    InstanceEndpoint next;
    EXPECT_EQ(next.Acquire(), kAcquiredPrimary);
}

}  // namespace
}  // namespace quorl
