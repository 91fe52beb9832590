// The main program observed from outside: quorl.exe runs as a child process with test switches
// (tests/app/program_child.h); its window is driven with messages and its exit and logs are read.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/hang_watch.h"
#include "tests/app/program_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

namespace quorl {
namespace {

// How long the program may take to answer a sent message: a busy machine can keep it from its
// messages for seconds, which is no answer; a program that does not answer in this time is stuck.
constexpr UINT kAnswerMs = 30000;

using test::Child;
using test::Narrow;
using test::ProgramPath;
using test::RuntimeLogPath;

class MainProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::FileExists(ProgramPath())) << "missing " << Narrow(ProgramPath()); }
};

// The material self-test runs before any window and ends the program with its verdict, which it also
// writes to the standard error stream.
TEST_F(MainProgramTest, MaterialSelfTestExitsWithItsVerdict) {
    test::TempDir folder;
    const std::wstring errors = folder.Child(L"stderr.txt");
    Child child(L"--material-selftest", {std::wstring(), errors});
    ASSERT_TRUE(child.Started());
    const long code = child.Wait();
    std::string text;
    ASSERT_TRUE(test::ReadBytes(errors, text));
    EXPECT_NE(text.find("selftest begin"), std::string::npos) << text;
    if (test::IsRunningUnderWine()) {
        // Wine registers no Gaussian blur, so the blur checks fail.
        EXPECT_EQ(code, 2) << text;
        EXPECT_NE(text.find("CreateEffect blur hr=0x88990028"), std::string::npos) << text;
        EXPECT_NE(text.find("verdict bitmap_blur=FAIL"), std::string::npos) << text;
    } else {
        EXPECT_EQ(code, 0) << text;
        EXPECT_NE(text.find("verdict bitmap_blur=PASS cmdlist_blur=PASS mica_graph=PASS"), std::string::npos) << text;
    }
}

TEST_F(MainProgramTest, TagSwitchWithoutBothValuesExitsOneBeforeAnyWindow) {
    Child child(L"--test-instance --tag C:\\x");
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 1);
}

// The event names that the child wrote to its runtime log, in file order.
std::vector<std::string> EventNames(const Child& child) {
    std::string text;
    std::vector<std::string> names;
    if (!test::ReadBytes(RuntimeLogPath(child.Pid()), text) || text.size() < child.LogOffset()) return names;
    size_t at = static_cast<size_t>(child.LogOffset());
    while ((at = text.find("\"event\":\"", at)) != std::string::npos) {
        at += 9;
        names.push_back(text.substr(at, text.find('"', at) - at));
    }
    return names;
}

size_t IndexOf(const std::vector<std::string>& names, const char* name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return names.size();
}

TEST_F(MainProgramTest, ComStartForTheTagServerEndsWithOneWhenTheServerIsNotRegistered) {
    // A test instance never registers the tag verb server, so such a process has nothing to serve.
    Child child(L"--test-instance --shell-tag-com");
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 1) << "-1: the process stayed, hidden, instead of ending";
}

// Waits until `done` holds, or the child ends, or 10 s have passed; whether it holds.
bool WaitUntil(const Child& child, const std::function<bool()>& done) {
    const uint64_t until = GetTickCount64() + 10000;
    while (!done()) {
        if (GetTickCount64() >= until || child.Ended(10)) return done();
    }
    return true;
}

// One child serves the live-window tests below: each test reports its own checks, in the order the
// suite declares them, and the last one closes the window and reads what the child left behind.
class LiveWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        child_ = std::make_unique<Child>(L"--test-instance");
        window_ = child_->Started() ? child_->FindMainWindow() : nullptr;
        // The window shows before its thread first waits for messages; the checks below begin once
        // it answers, so that a start slowed by a loaded machine does not read as a hung window.
        DWORD_PTR answer = 0;
        if (window_ != nullptr) SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
    }
    static void TearDownTestSuite() {
        child_.reset();
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(child_, nullptr);
        ASSERT_TRUE(child_->Started()) << "the shared child did not start";
    }
    // The window, while it is still there.
    static HWND LiveWindow() { return IsWindow(window_) ? window_ : nullptr; }
    // The program's answer; -1 when it gives none in time.
    static LRESULT HitTest(HWND window, int x, int y) {
        DWORD_PTR hit = 0;
        if (!SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, kAnswerMs, &hit)) return -1;
        return static_cast<LRESULT>(hit);
    }
    static bool WaitUntil(const std::function<bool()>& done) { return quorl::WaitUntil(*child_, done); }

    // The suite's own: gtest keeps no fixture object between the tests of a suite.
    static std::unique_ptr<Child> child_;
    static HWND window_;
};

std::unique_ptr<Child> LiveWindowTest::child_;
HWND LiveWindowTest::window_ = nullptr;

TEST_F(LiveWindowTest, ClassStylesAndSize) {
    HWND window = LiveWindow();
    ASSERT_NE(window, nullptr) << "the main window did not appear";
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    EXPECT_STREQ(class_name, L"QuorlMainWindow");
    // A test instance starts in "C:\"; its first frame gives the caption the folder's name.
    const auto caption = [window] {
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        return std::wstring(title);
    };
    WaitUntil([&caption] { return caption() == L"C: \u2014 Quorl"; });
    EXPECT_EQ(caption(), L"C: \u2014 Quorl");
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD wanted = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & WS_SYSMENU, 0u);
    EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOREDIRECTIONBITMAP, 0);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.right - rect.left, 1600);
    EXPECT_EQ(rect.bottom - rect.top, 960);
}

TEST_F(LiveWindowTest, HitTestsOfTheRestoredWindow) {
    HWND window = LiveWindow();
    ASSERT_NE(window, nullptr) << "the main window is gone";
    ASSERT_FALSE(IsZoomed(window));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    // The resize band of a window at 96 DPI, as the window computes it.
    const int band = GetSystemMetrics(SM_CXPADDEDBORDER) + GetSystemMetrics(SM_CXFRAME);
    const int middle = rect.top + 200;
    const struct {
        const char* name;
        int x, y;
        LRESULT hit;
    } cases[] = {
        {"last point of the left band", rect.left + band - 1, middle, HTLEFT},
        {"left + band is inside", rect.left + band, middle, HTCLIENT},
        {"right - band is on the right edge", rect.right - band, middle, HTRIGHT},
        {"right - band - 1 is inside", rect.right - band - 1, middle, HTCLIENT},
        {"close button", rect.right - 23, rect.top + 20, HTCLOSE},
        {"maximise button", rect.right - 46 - 23, rect.top + 20, HTMAXBUTTON},
        {"minimise button", rect.right - 92 - 23, rect.top + 20, HTMINBUTTON},
        {"caption", (rect.left + rect.right) / 2, rect.top + 20, HTCAPTION},
        {"below the title bar", (rect.left + rect.right) / 2, rect.top + 200, HTCLIENT},
        {"left edge", rect.left, rect.top + 200, HTLEFT},
        {"right edge", rect.right - 1, rect.top + 200, HTRIGHT},
        {"bottom edge", rect.left + 200, rect.bottom - 1, HTBOTTOM},
        {"top-left corner", rect.left, rect.top, HTTOPLEFT},
        {"bottom-right corner", rect.right - 1, rect.bottom - 1, HTBOTTOMRIGHT},
        {"first row below the band", rect.right - 23, rect.top + 48, HTCLIENT},
        {"last row of the band", rect.right - 23, rect.top + 47, HTCLOSE},
    };
    for (const auto& c : cases) EXPECT_EQ(HitTest(window, c.x, c.y), c.hit) << c.name;
}

TEST_F(LiveWindowTest, MaximisedItFillsTheWorkAreaWithoutBordersAndItsButtonRestoresIt) {
    HWND window = LiveWindow();
    ASSERT_NE(window, nullptr) << "the main window is gone";
    ASSERT_TRUE(ShowWindowAsync(window, SW_MAXIMIZE));
    ASSERT_TRUE(WaitUntil([window] { return IsZoomed(window) != FALSE; })) << "the window was not maximised";
    DWORD_PTR synced = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &synced));
    RECT zoomed{};
    ASSERT_TRUE(GetWindowRect(window, &zoomed));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, monitor.rcWork.right - monitor.rcWork.left);
    EXPECT_EQ(client.bottom, monitor.rcWork.bottom - monitor.rcWork.top);
    for (const POINT edge : {POINT{zoomed.left, zoomed.top + 200}, POINT{zoomed.right - 1, zoomed.top + 200},
                             POINT{zoomed.left + 200, zoomed.bottom - 1}}) {
        EXPECT_EQ(HitTest(window, edge.x, edge.y), HTCLIENT)
            << "a maximized window has no border at " << edge.x << "," << edge.y;
    }
    EXPECT_EQ(HitTest(window, zoomed.right - 23 - 46, zoomed.top + 20), HTMAXBUTTON);
    // The maximise button of a maximized window restores it.
    ASSERT_TRUE(PostMessageW(window, WM_NCLBUTTONDOWN, HTMAXBUTTON, MAKELPARAM(zoomed.right - 69, zoomed.top + 20)));
    EXPECT_TRUE(WaitUntil([window] { return IsZoomed(window) == FALSE; })) << "the button did not restore it";
}

TEST_F(LiveWindowTest, AnswersWithoutTheDefaultProcedure) {
    HWND window = LiveWindow();
    ASSERT_NE(window, nullptr) << "the main window is gone";
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    } answers[] = {
        {"device removal query", WM_DEVICECHANGE, 0x8001, 0, 0},
        {"browser back", WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_BROWSER_BACKWARD), TRUE},
        {"browser forward", WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_BROWSER_FORWARD), TRUE},
        // This test program is not the program's own update installer, and none runs: refused.
        {"update shutdown request", RegisterWindowMessageW(L"Quorl.PrepareUpdateShutdown.v1"), 0, 0, 2},
    };
    for (const auto& a : answers) {
        DWORD_PTR result = 0xDEAD;
        ASSERT_TRUE(SendMessageTimeoutW(window, a.message, a.wParam, a.lParam, SMTO_NORMAL, kAnswerMs, &result))
            << a.name;
        EXPECT_EQ(static_cast<LRESULT>(result), a.result) << a.name;
    }
    // A refused request leaves the window as it was.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(LiveWindowTest, ListingResultsAreDeliveredAndTheLastCloseEndsInOrder) {
    HWND window = LiveWindow();
    ASSERT_NE(window, nullptr) << "the main window is gone";
    // WM_APP + 1 (listing results) reaches the window procedure, which drains the queue.
    ASSERT_TRUE(PostMessageW(window, WM_APP + 1, 0, 0));
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &ignored));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child_->Wait(), 0) << "the last window's close ends the message loop with 0";

    const std::vector<std::string> names = EventNames(*child_);
    const char* order[] = {"worker_pool_started", "main_window_created", "listing_results_applied",
                           "worker_pool_stopped", "main_window_destroyed", "app_exit"};
    size_t previous = 0;
    for (const char* name : order) {
        const size_t at = IndexOf(names, name);
        ASSERT_LT(at, names.size()) << name << " is missing from the runtime log";
        EXPECT_GE(at, previous) << name << " is out of order";
        previous = at;
    }
}

// One child with the hang watch serves the two tests below: it is ended by the exit message, and
// then its hang-watch log is read. The watch is kept out of the live-window child: starting it
// loads symbols, which holds up that child's window for a while.
class ExitingProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring program = ProgramPath();
        besideProgram_ = program.substr(0, program.find_last_of(L'\\') + 1) + L"quorl_hang.log";
        DeleteFileW(besideProgram_.c_str());
        hangLog_ = diag::DefaultHangLogPath();
        hangLogOffset_ = 0;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(hangLog_.c_str(), GetFileExInfoStandard, &data)) {
            hangLogOffset_ = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
        child_ = std::make_unique<Child>(L"--test-instance --hang-watch");
    }
    static void TearDownTestSuite() { child_.reset(); }
    void SetUp() override {
        ASSERT_NE(child_, nullptr);
        ASSERT_TRUE(child_->Started()) << "the shared child did not start";
    }

    static std::unique_ptr<Child> child_;
    static std::wstring hangLog_;
    static uint64_t hangLogOffset_;
    static std::wstring besideProgram_;
};

std::unique_ptr<Child> ExitingProgramTest::child_;
std::wstring ExitingProgramTest::hangLog_;
uint64_t ExitingProgramTest::hangLogOffset_ = 0;
std::wstring ExitingProgramTest::besideProgram_;

TEST_F(ExitingProgramTest, ExitMessageEndsTheProgramWithZero) {
    HWND window = child_->FindMainWindow();
    ASSERT_NE(window, nullptr) << "the main window did not appear";
    ASSERT_TRUE(PostMessageW(window, WM_APP + 72, 0, 0));
    EXPECT_EQ(child_->Wait(), 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ExitingProgramTest, HangWatchLogsToTheDataFolder) {
    ASSERT_FALSE(hangLog_.empty()) << "no per-user data folder";
    // The watch writes its first line from its own thread once it has started; the child has
    // usually ended by now, which joins that thread.
    std::string text;
    const char* started = "### hang watch started ";
    WaitUntil(*child_, [&text, started] {
        return test::ReadBytes(hangLog_, text) && text.size() > hangLogOffset_ &&
               text.find(started, static_cast<size_t>(hangLogOffset_)) != std::string::npos;
    });
    ASSERT_GT(text.size(), hangLogOffset_) << "nothing was added to " << Narrow(hangLog_);
    EXPECT_NE(text.find(started, static_cast<size_t>(hangLogOffset_)), std::string::npos) << text.substr(hangLogOffset_);
    EXPECT_FALSE(test::FileExists(besideProgram_)) << "no log beside the program: " << Narrow(besideProgram_);
}

}  // namespace
}  // namespace quorl
