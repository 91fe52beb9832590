// The main program observed from outside: quorl.exe runs as a child process with test switches,
// every wait for it is bounded, and a child that does not end in time is killed.

#include <gtest/gtest.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "common/unique_handle.h"
#include "core/crash_capture.h"
#include "core/runtime_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "ui/theme.h"

namespace quorl {
namespace {

// A path that cannot be queried gives INVALID_FILE_ATTRIBUTES, which has all bits set; without the
// first check a missing file would pass for a reparse point.
bool ShowsAsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

using Microsoft::WRL::ComPtr;

constexpr DWORD kChildTimeoutMs = 60000;

// Each step cuts the last backslash and what follows it, so the test program must lie in tests\app
// of the build folder: from build\tests\app\x.exe the cuts leave build, and the result is
// build\app\quorl.exe.
std::wstring ProgramPath() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path.resize(path.find_last_of(L'\\'));  // tests\app
    path.resize(path.find_last_of(L'\\'));  // tests
    path.resize(path.find_last_of(L'\\'));  // the build folder
    return path + L"\\app\\quorl.exe";
}

// The process id is part of the file name, which lets the test work out a child's log from
// outside.
std::wstring RuntimeLogPath(DWORD pid) {
    return crash::DefaultDataFolder(false) + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("app", pid);
}

// Owns the process handle for as long as the object lives. Windows does not reuse a process id
// while a handle to the process is open, so the id and the log path derived from it keep meaning
// this child.
class Child {
public:
    // The child starts suspended so that the length of an event log left under the same process id
    // by an earlier run (process ids are reused) is known before the child writes a line.
    explicit Child(const std::wstring& arguments) {
        // The path is quoted because it may contain spaces and CreateProcessW takes the program
        // from the command line here. The string is a local, non-const one because CreateProcessW
        // may write to the buffer it is given.
        std::wstring command = L"\"" + ProgramPath() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                           &startup, &info)) {
            process_.Reset(info.hProcess);
            pid_ = info.dwProcessId;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            // Without an older log the query fails and the offset stays 0, so the whole file
            // counts as the child's.
            if (GetFileAttributesExW(RuntimeLogPath(pid_).c_str(), GetFileExInfoStandard, &data)) {
                logOffset_ = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            }
            // Only now may the child run, since the old length of the log has been read. The
            // thread handle has no further use; the process handle stays with the object.
            ResumeThread(info.hThread);
            CloseHandle(info.hThread);
        }
    }
    // A test that leaves early through a failed ASSERT gets here with the child still running. The
    // wait of zero only asks whether it runs. After the kill the process is waited for, because
    // termination is asynchronous and the fixture's folder, destroyed after this object, may still
    // hold files the child has open.
    ~Child() {
        if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.Get(), 99);
            WaitForSingleObject(process_.Get(), 10000);
        }
    }
    bool Started() const { return static_cast<bool>(process_); }
    DWORD Pid() const { return pid_; }
    // Where this child's own lines begin in its runtime event log.
    uint64_t LogOffset() const { return logOffset_; }
    // The exit code, or -1 when the child had to be killed after the time-out.
    long Wait(DWORD timeout_ms = kChildTimeoutMs) {
        // Anything but an ended process, a failed wait included, gives -1. The 99 passed to
        // TerminateProcess is therefore not returned from this call, and a test that expects 0 or
        // 1 cannot mistake a killed child for one that ended by itself.
        if (WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0) {
            TerminateProcess(process_.Get(), 99);
            WaitForSingleObject(process_.Get(), 10000);
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.Get(), &code);
        return static_cast<long>(code);
    }
    // The child's main window, found by class and title and checked to be the child's own.
    HWND FindMainWindow(DWORD timeout_ms = 30000) const {
        const uint64_t until = GetTickCount64() + timeout_ms;
        while (GetTickCount64() < until) {
            HWND found = nullptr;
            // Passing the last window found as the starting point continues the search behind it,
            // so windows of the same class and title that belong to other processes are stepped
            // over.
            while ((found = FindWindowExW(nullptr, found, kMainWindowClass, kMainWindowTitle)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(found, &owner);
                // A window exists before it is shown, so visibility is asked for as well; a hidden
                // one is looked at again in the next round.
                if (owner == pid_ && IsWindowVisible(found)) return found;
            }
            // This wait is also the pause between two searches. A child that ends early gives null
            // at once instead of using up the whole time-out.
            if (WaitForSingleObject(process_.Get(), 50) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }

private:
    common::UniqueKernelHandle process_;
    DWORD pid_ = 0;
    uint64_t logOffset_ = 0;
};

// Pixels lie row by row without padding, four bytes each. The coordinates are not checked, so they
// must be below width and height.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint8_t> bgra;
    D2D1_COLOR_F At(UINT x, UINT y) const {
        // For a width of 800, the point (777, 20) starts at byte (20 * 800 + 777) * 4 = 67108.
        // Blue comes first in memory, so the bytes are read in reverse to give red, green, blue.
        const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
        return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    }
};

// Needs COM initialised on the calling thread, which the fixture does. Each call uses what the one
// before it produced, and the chain stops at the first failure. The converter brings whatever
// pixel format the file has to 32-bit BGRA, the layout that Picture::At reads.
bool ReadPng(const std::wstring& path, Picture& picture) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&picture.width, &picture.height))) {
        return false;
    }
    picture.bgra.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    // The stride is exactly width * 4, which is what the index calculation in Picture::At relies
    // on.
    return SUCCEEDED(converter->CopyPixels(nullptr, picture.width * 4, static_cast<UINT>(picture.bgra.size()),
                                           picture.bgra.data()));
}

// The tolerance is two and a half 8-bit levels: against a colour that lies on a level, a channel
// two levels off passes and one three levels off fails. Alpha is not compared.
bool Near(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
    const float tolerance = 2.5f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

// Gives the channels as 0 to 255, so that a failure reads in the units of the tolerance above; 212
// / 255 comes out as 212. Alpha is left out here as well.
std::string Describe(const D2D1_COLOR_F& c) {
    return std::to_string(std::lround(c.r * 255)) + "," + std::to_string(std::lround(c.g * 255)) + "," +
           std::to_string(std::lround(c.b * 255));
}

class MainProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so a program that was not
        // built is reported as such and not as a child that failed to start.
        ASSERT_TRUE(test::FileExists(ProgramPath())) << "missing " << ProgramPath().size();
        // The WIC calls in ReadPng run on this thread and need COM.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override { CoUninitialize(); }
    test::TempDir dir;
};

TEST_F(MainProgramTest, ShotWritesThePictureOfTheWindowAndItsTimingFile) {
    const D2D1_COLOR_F accent{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    const struct {
        const char* name;
        const wchar_t* theme;
        bool dark;
    } cases[] = {{"light", L"--light", false}, {"dark", L"--dark", true}};
    for (const auto& c : cases) {
        // Skipping two characters drops the dashes: "--light" gives light.png, and further down
        // light.timing.txt beside it.
        const std::wstring shot = dir.Child(std::wstring(c.theme + 2) + L".png");
        Child child(L"--test-instance --shot \"" + shot + L"\" --size 800x600 " + c.theme);
        ASSERT_TRUE(child.Started()) << c.name;
        // The files are read only after the child has ended, so they are complete by then.
        ASSERT_EQ(child.Wait(), 0) << c.name;
        Picture picture;
        ASSERT_TRUE(ReadPng(shot, picture)) << c.name;
        EXPECT_EQ(picture.width, 800u) << c.name;
        EXPECT_EQ(picture.height, 600u) << c.name;
        // The background and the chrome band are the theme's and do not depend on the accent.
        const ui::Theme theme = ui::BuildTheme(c.dark, accent);
        const D2D1_COLOR_F body = picture.At(400, 400);
        EXPECT_TRUE(Near(body, theme.background)) << c.name << ": " << Describe(body) << " vs "
                                                  << Describe(theme.background);
        // The close button's cross is drawn through its centre, 23 px from the right, 20 px down.
        const D2D1_COLOR_F cross = picture.At(800 - 23, 20);
        EXPECT_FALSE(Near(cross, theme.chromeBackground)) << c.name << ": no close glyph, " << Describe(cross);
        // The band left of the title text and right of the buttons' glyphs is the chrome colour.
        EXPECT_TRUE(Near(picture.At(4, 4), theme.chromeBackground)) << c.name << ": " << Describe(picture.At(4, 4));

        std::string timing;
        ASSERT_TRUE(test::ReadBytes(dir.Child(std::wstring(c.theme + 2) + L".timing.txt"), timing)) << c.name;
        // The newline in front makes the key match only at the start of a line. It counts in the
        // offsets used below: 16 characters for "\nfirst_frame_ms=" and 19 for
        // "\nenum_sort_done_ms=". The conversion to a number stops at the end of the line by
        // itself.
        const size_t first = timing.find("\nfirst_frame_ms=");
        const size_t enumerate = timing.find("\nenum_sort_done_ms=");
        // A shot without a folder shows C:\, which its pane holds in extended-length form.
        EXPECT_EQ(timing.rfind("path=\\\\?\\C:\\\n", 0), 0u) << timing;
        ASSERT_NE(first, std::string::npos) << timing;
        ASSERT_NE(enumerate, std::string::npos) << timing;
        EXPECT_GT(std::stod(timing.substr(first + 16)), 0.0) << timing;
        EXPECT_GT(std::stod(timing.substr(enumerate + 19)), 0.0) << "the start folder was listed: " << timing;
        // One newline ends each of the path, first-frame and enumeration lines, so an additional
        // line in the timing file fails here.
        EXPECT_EQ(std::count(timing.begin(), timing.end(), '\n'), 3) << timing;
    }
}

TEST_F(MainProgramTest, ShotSizeIsRaisedToTheWindowMinimum) {
    const std::wstring shot = dir.Child(L"small.png");
    Child child(L"--test-instance --shot \"" + shot + L"\" --size 100x100");
    ASSERT_EQ(child.Wait(), 0);
    Picture picture;
    ASSERT_TRUE(ReadPng(shot, picture));
    // "--size" raises 100 x 100 to 320 x 240; the window's minimum tracking size is 320 x 420.
    EXPECT_EQ(picture.width, 320u);
    EXPECT_EQ(picture.height, 420u);
}

TEST_F(MainProgramTest, ShotRefusesDevicePathsAndWritesNothing) {
    const struct {
        const char* name;
        std::wstring path;
    } cases[] = {
        {"the null device", L"\\\\.\\NUL"},
        {"a device name in a folder", dir.Child(L"CON.png")},
        {"the object namespace", L"\\\\?\\GLOBALROOT\\Device\\Null"},
    };
    for (const auto& c : cases) {
        Child child(L"--test-instance --shot \"" + c.path + L"\" --size 400x300");
        ASSERT_TRUE(child.Started()) << c.name;
        // Exit code 1 is the child's own refusal; a child that hung on the device would be killed
        // and give -1.
        EXPECT_EQ(child.Wait(), 1) << c.name;
    }
    WIN32_FIND_DATAW data{};
    // Of the three paths only CON.png lies in this folder. Going by the names in the first test,
    // its timing file would be CON.timing.txt, which the pattern catches.
    HANDLE find = FindFirstFileW(dir.Child(L"*.txt").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "no timing file without a picture";
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(MainProgramTest, ShotThroughALinkIsRefused) {
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"target.png"), "keep"));
    // Making a symbolic link needs a privilege that an ordinary account may lack, so a failure
    // here skips the test instead of failing it.
    if (!CreateSymbolicLinkW(dir.Child(L"link.png").c_str(), dir.Child(L"target.png").c_str(), 0)) {
        GTEST_SKIP() << "symbolic links cannot be made here (error " << GetLastError()
                     << "); on Windows the shot refuses the link and leaves its target alone";
    }
    if (test::IsRunningUnderWine() && !ShowsAsReparsePoint(dir.Child(L"link.png"))) {
        DeleteFileW(dir.Child(L"link.png").c_str());
        GTEST_SKIP() << "Wine shows a symbolic link to a file as the file itself, not as a reparse point; on "
                        "Windows the shot refuses the link and leaves its target alone";
    }
    Child child(L"--test-instance --shot \"" + dir.Child(L"link.png") + L"\" --size 400x300");
    EXPECT_EQ(child.Wait(), 1);
    std::string kept;
    ASSERT_TRUE(test::ReadBytes(dir.Child(L"target.png"), kept));
    // The old contents show that the child neither wrote through the link nor emptied the file
    // behind it.
    EXPECT_EQ(kept, "keep");
    // DeleteFileW removes the link itself and not the file it points to.
    DeleteFileW(dir.Child(L"link.png").c_str());
}

TEST_F(MainProgramTest, TagSwitchWithoutBothValuesExitsOneBeforeAnyWindow) {
    // Only one value follows the switch. A child that went on to open its window would keep
    // running until the time-out and give -1 instead of 1.
    Child child(L"--test-instance --tag C:\\x");
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 1);
}

// The event names that the child wrote to its runtime log, in file order.
std::vector<std::string> EventNames(const Child& child) {
    std::string text;
    std::vector<std::string> names;
    // A log shorter than the offset taken at the start no longer holds the older lines that were
    // measured, so the child's own part cannot be located. The empty list then shows up in the
    // caller as missing events.
    if (!test::ReadBytes(RuntimeLogPath(child.Pid()), text) || text.size() < child.LogOffset()) return names;
    size_t at = static_cast<size_t>(child.LogOffset());
    while ((at = text.find("\"event\":\"", at)) != std::string::npos) {
        // Nine is the length of the search text, quotes and colon included, so the position now
        // stands on the first letter of the name. The text is scanned and not parsed as JSON: a
        // space after the colon would hide an event.
        at += 9;
        // If the closing quote is missing, the computed length exceeds what is left and substr
        // stops at the end of the text.
        names.push_back(text.substr(at, text.find('"', at) - at));
    }
    return names;
}

// Gives the first occurrence, or the size of the list when the name is absent; callers must
// compare with the size before using the result as a position.
size_t IndexOf(const std::vector<std::string>& names, const char* name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return names.size();
}

// The steps build on each other: the rectangle read at the start holds only until the window is
// maximized, so the hit tests that use it come first, and the log is read last, after the child
// has ended.
TEST_F(MainProgramTest, LiveWindowAnswersItsFrameAndEndsInOrder) {
    Child child(L"--test-instance");
    ASSERT_TRUE(child.Started());
    HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr) << "the main window did not appear";

    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    EXPECT_STREQ(class_name, L"QuorlMainWindow");
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Quorl");
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD wanted = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // The whole mask is compared because a test for non-zero would pass with a single bit;
    // WS_CAPTION alone consists of two.
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & WS_SYSMENU, 0u);
    EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOREDIRECTIONBITMAP, 0);

    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.right - rect.left, 1600);
    EXPECT_EQ(rect.bottom - rect.top, 960);

    // The resize band of a window at 96 DPI, as the window computes it.
    const int band = GetSystemMetrics(SM_CXPADDEDBORDER) + GetSystemMetrics(SM_CXFRAME);
    // Far enough down to be clear of the title bar and the top corners, so that only the left and
    // right bands decide the answer.
    const int middle = rect.top + 200;
    // The right and bottom of a window rectangle lie just outside it, so its last points are right
    // - 1 and bottom - 1. With a band of 8, left + 7 is still the edge and left + 8 is inside,
    // while right - 8 is the edge and right - 9 is inside. The buttons are 46 px apart, which puts
    // their centres 23, 69 and 115 px from the right, and the title band covers rows 0 to 39.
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
        {"first row below the band", rect.right - 23, rect.top + 40, HTCLIENT},
        {"last row of the band", rect.right - 23, rect.top + 39, HTCLOSE},
    };
    for (const auto& c : cases) {
        DWORD_PTR hit = 0;
        // WM_NCHITTEST takes screen coordinates, which is why the points are built from the window
        // rectangle. The time-out keeps a child that no longer answers from blocking the test.
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y), SMTO_ABORTIFHUNG, 5000, &hit))
            << c.name;
        EXPECT_EQ(static_cast<LRESULT>(hit), c.hit) << c.name;
    }

    // Maximized, the window has no resize band and its client area is the monitor's work area.
    ASSERT_TRUE(ShowWindowAsync(window, SW_MAXIMIZE));
    // ShowWindowAsync only hands the request to the child's thread and returns, so the result has
    // to be polled for, with a limit.
    const uint64_t until = GetTickCount64() + 10000;
    while (!IsZoomed(window) && GetTickCount64() < until) Sleep(20);
    ASSERT_TRUE(IsZoomed(window));
    DWORD_PTR synced = 0;
    // The window can count as maximized while its thread is still busy with the change. The answer
    // to an empty message comes once that thread takes messages again, and only then are the
    // rectangles read.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &synced));
    RECT zoomed{};
    ASSERT_TRUE(GetWindowRect(window, &zoomed));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height to
    // compare with the work area.
    EXPECT_EQ(client.right, monitor.rcWork.right - monitor.rcWork.left);
    EXPECT_EQ(client.bottom, monitor.rcWork.bottom - monitor.rcWork.top);
    for (const POINT edge : {POINT{zoomed.left, zoomed.top + 200}, POINT{zoomed.right - 1, zoomed.top + 200},
                             POINT{zoomed.left + 200, zoomed.bottom - 1}}) {
        DWORD_PTR hit = 0;
        ASSERT_TRUE(
            SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y), SMTO_ABORTIFHUNG, 5000, &hit));
        EXPECT_EQ(static_cast<LRESULT>(hit), HTCLIENT) << "a maximized window has no border at " << edge.x << ","
                                                        << edge.y;
    }
    DWORD_PTR restore_hit = 0;
    // The middle button keeps its place and its answer when maximized: 23 + 46 = 69 px from the
    // right.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(zoomed.right - 23 - 46, zoomed.top + 20),
                                    SMTO_ABORTIFHUNG, 5000, &restore_hit));
    EXPECT_EQ(static_cast<LRESULT>(restore_hit), HTMAXBUTTON);
    // The maximise button of a maximized window restores it.
    ASSERT_TRUE(PostMessageW(window, WM_NCLBUTTONDOWN, HTMAXBUTTON, MAKELPARAM(zoomed.right - 69, zoomed.top + 20)));
    // The click is posted and returns at once, so the restore is polled for too; the check after
    // the loop tells success from the time-out.
    const uint64_t restore_until = GetTickCount64() + 10000;
    while (IsZoomed(window) && GetTickCount64() < restore_until) Sleep(20);
    EXPECT_FALSE(IsZoomed(window));

    // Answers that the window gives without handing the message to the default procedure.
    const struct {
        const char* name;
        // A registered message has the same number in every process that registers the same
        // string, so the test and the child agree on it.
        UINT message;
        WPARAM wParam;
        // WM_APPCOMMAND carries its command in the high word, hence MAKELPARAM(0, command).
        LPARAM lParam;
        LRESULT result;
    } answers[] = {
        {"device removal query", WM_DEVICECHANGE, 0x8001, 0, 0},
        {"browser back", WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_BROWSER_BACKWARD), TRUE},
        {"browser forward", WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_BROWSER_FORWARD), TRUE},
        // Without an update installer the program cannot get ready for being replaced.
        {"update shutdown request", RegisterWindowMessageW(L"Quorl.PrepareUpdateShutdown.v1"), 0, 0, 3},
    };
    for (const auto& a : answers) {
        // The starting value differs from each expected result, so a result that was not written
        // cannot pass for 0.
        DWORD_PTR result = 0xDEAD;
        ASSERT_TRUE(SendMessageTimeoutW(window, a.message, a.wParam, a.lParam, SMTO_ABORTIFHUNG, 5000, &result))
            << a.name;
        EXPECT_EQ(static_cast<LRESULT>(result), a.result) << a.name;
    }

    // WM_APP + 1 (listing results) reaches the window procedure, which drains the queue.
    ASSERT_TRUE(PostMessageW(window, WM_APP + 1, 0, 0));
    DWORD_PTR ignored = 0;
    // This shows only that the child still answers, since a sent message can overtake a posted
    // one. That the listing message is handled before the close rests on WM_CLOSE being posted
    // after it.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0) << "the last window's close ends the message loop with 0";

    // Read after the wait above, when the child can add no more lines.
    const std::vector<std::string> names = EventNames(child);
    const char* order[] = {"worker_pool_started", "main_window_created", "listing_results_applied",
                           "worker_pool_stopped", "main_window_destroyed", "app_exit"};
    size_t previous = 0;
    for (const char* name : order) {
        const size_t at = IndexOf(names, name);
        ASSERT_LT(at, names.size()) << name << " is missing from the runtime log";
        // First occurrences are compared and other events may lie between them: positions 0, 2, 5
        // pass, while 0, 5, 2 fails at the third name.
        EXPECT_GE(at, previous) << name << " is out of order";
        previous = at;
    }
}

TEST_F(MainProgramTest, ExitMessageEndsTheProgramWithZero) {
    Child child(L"--test-instance");
    ASSERT_TRUE(child.Started());
    HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr) << "the main window did not appear";
    // The test sends no WM_CLOSE here; this message alone has to bring the program to its end.
    ASSERT_TRUE(PostMessageW(window, WM_APP + 72, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
    // Windows destroys the windows of a process that has ended, so the handle no longer names one.
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace quorl
