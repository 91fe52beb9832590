// quorl.exe copying a large file, slowed so that the copy is seen under way, driven as a person
// drives it: the status bar's operation element, whose tooltip is "Details", opens the progress
// window; its Pause stops the copy, which then holds no handle on its side file and adds nothing to
// it; its Resume lets the copy go on where it stopped; Esc cancels it, so that the side file goes and
// nothing appears under the target's name, and a second Esc closes the window, with no toast shown
// for the cancellation. The places to click are laid out by the program's own layout code, for the
// size and scale of the child's windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/screen_dc.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "tests/app/program_child.h"
#include "tests/app/program_copy_steps.h"
#include "tests/app/program_waits.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/graphics/window_dpi.h"
#include "ui/popups/operation_window.h"
#include "ui/renderer/status_bar.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

using test::Child;
using test::FilesIn;
using test::SideFiles;
using test::SizeOf;
using test::WaitForFolder;
using test::WaitForWindow;

constexpr wchar_t kSourceName[] = L"zz-large.bin";
constexpr LONGLONG kTwoGiB = 2LL * 1024 * 1024 * 1024;
constexpr LONGLONG kChunk = 1024 * 1024;
constexpr DWORD kSizeChanges = FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
// The progress window's caption names the operation; a paused copy's title ends so.
constexpr wchar_t kPausedMark[] = L" paused";
// Frames drawn one after another until the first of them is surely on the screen.
constexpr int kFramesToScreen = 4;

std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return text;
}

// Whether a file can be opened with no sharing at all: no other handle is open on it, so nothing
// writes to it.
bool NoOneHolds(const std::wstring& path) {
    const common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

// Whether the file keeps its size through every change of the folder's files for `quiet_ms`; a
// running copy writes several times in that time.
bool StaysTheSize(const std::wstring& folder, const std::wstring& path, LONGLONG size, DWORD quiet_ms) {
    const std::unique_ptr<void, test::ChangeNotificationClose> change(
        FindFirstChangeNotificationW(folder.c_str(), FALSE, kSizeChanges));
    if (change.get() == INVALID_HANDLE_VALUE) return false;
    const uint64_t until = GetTickCount64() + quiet_ms;
    for (uint64_t now = GetTickCount64(); now < until; now = GetTickCount64()) {
        if (WaitForSingleObject(change.get(), static_cast<DWORD>(until - now)) != WAIT_OBJECT_0) break;
        if (SizeOf(path).value_or(-1) != size) return false;
        FindNextChangeNotification(change.get());
    }
    return SizeOf(path).value_or(-1) == size;
}

// How many pixels of the window's client rectangle (in client pixels) stand out from the commonest
// colour there, as the screen shows them.
int InkIn(HWND window, RECT rect) {
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return -1;
    const common::ScreenDc screen;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const common::UniqueBitmap dib(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const common::UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
    if (screen.Get() == nullptr || !dib || !memory || bits == nullptr) return -1;
    const HGDIOBJ previous = SelectObject(memory.Get(), dib.Get());
    const BOOL copied = BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY);
    GdiFlush();
    SelectObject(memory.Get(), previous);
    if (!copied) return -1;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::map<uint32_t, size_t> colours;
    for (size_t i = 0; i < count; ++i) ++colours[pixels[i] & 0xFFFFFFu];
    const uint32_t ground =
        std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    int ink = 0;
    for (size_t i = 0; i < count; ++i) {
        for (const int shift : {0, 8, 16}) {
            const int a = static_cast<int>((pixels[i] >> shift) & 0xFF);
            const int b = static_cast<int>((ground >> shift) & 0xFF);
            if (a - b > 48 || b - a > 48) {
                ++ink;
                break;
            }
        }
    }
    return ink;
}

// Where the window's toast card stands: at the bottom right, above the status bar.
RECT ToastPlace(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const float s = static_cast<float>(GetWindowDpi(window)) / 96.0f;
    return RECT{client.right - static_cast<LONG>(376 * s), client.bottom - static_cast<LONG>(138 * s),
                client.right - static_cast<LONG>(16 * s), client.bottom - static_cast<LONG>(52 * s)};
}

void ClickAt(POINT screen) {
    test::MovePointerTo(screen);
    test::SendMouseEvents({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

// The screen point of the window's status-bar operation element while a file operation reports: a
// few DIPs inside the left end of the place the status bar gives it, where it lies whatever the text
// at the bar's right end is.
POINT OperationElementPoint(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const float s = static_cast<float>(GetWindowDpi(window)) / 96.0f;
    ui::WindowViewModel vm;
    vm.status.task_text = L"Copying";
    vm.status.op_running = true;
    const D2D1_RECT_F area{0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom)};
    const ui::StatusBarLayout layout = ui::LayoutStatusBar(vm, area, s, 28.0f * s, nullptr, nullptr);
    POINT point{static_cast<LONG>(layout.activity.left + 6.0f * s),
                static_cast<LONG>((layout.activity.top + layout.activity.bottom) / 2.0f)};
    ClientToScreen(window, &point);
    return point;
}

// Lays the progress window's footer out as the child's window does, with a window of the same class
// in this process: its painter measures the labels, taken from the program's string table in the
// language the child picks by default, in the same fonts.
class FooterLayout {
public:
    FooterLayout() {
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"system");
        created_ = window_.Create(nullptr, {});
    }
    bool Created() const { return created_; }

    // The screen point at the middle of the pause or resume button of the child's progress window
    // for a running or a paused copy.
    POINT PauseButton(HWND progress, bool paused) {
        RECT client{};
        GetClientRect(progress, &client);
        const float s = static_cast<float>(GetWindowDpi(progress)) / 96.0f;
        ops::OpStatus status;
        status.active = true;
        status.operationType = 0;
        status.phase = paused ? ops::kPhasePaused : ops::kPhaseRunning;
        window_.Drawing().EnsureTextFormats();
        const ui::OperationButtons buttons = ui::MakeOperationButtons(status, false);
        const ui::OperationButtonRects rects = ui::LayoutOperationButtons(
            buttons, window_.Drawing(), static_cast<float>(client.right), static_cast<float>(client.bottom), s);
        POINT point{static_cast<LONG>((rects.pause.left + rects.pause.right) / 2.0f),
                    static_cast<LONG>((rects.pause.top + rects.pause.bottom) / 2.0f)};
        ClientToScreen(progress, &point);
        return point;
    }

private:
    ui::OperationWindow window_;
    bool created_ = false;
};

TEST(ProgressWindowProgram, DetailsOpensTheProgressWindowWhosePauseResumeAndCancelActOnTheCopy) {
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(test::MakeLargeFile(dir.Child(kSourceName), kTwoGiB));
    FooterLayout footer;
    ASSERT_TRUE(footer.Created());

    // The chunked copy, slowed to a chunk per 100 ms, so that it is under way for minutes.
    const test::ScopedEnvironment fallback(L"QUORL_TEST_COPY_FALLBACK", L"1");
    const test::ScopedEnvironment delay(L"QUORL_TEST_COPY_CHUNK_DELAY_MS", L"100");
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer));
    ASSERT_NO_FATAL_FAILURE(test::CopyIntoOutByTheKeys(child, window));

    ASSERT_TRUE(WaitForFolder(child, out, [&] { return SideFiles(out).size() == 1; }))
        << "Ctrl+Alt+C started no copy into the target pane's folder";
    const std::wstring side = out + L"\\" + SideFiles(out).front();
    const std::wstring target = out + L"\\" + kSourceName;
    const auto grows_past = [&](LONGLONG size) {
        return WaitForFolder(child, out, [&] { return SizeOf(side).value_or(0) > size; }, kSizeChanges);
    };
    // The pace of the copy, measured over three chunks: the time in which a running copy surely
    // writes again.
    ASSERT_TRUE(grows_past(kChunk)) << "the copy did not get under way";
    const LONGLONG measured_from = SizeOf(side).value_or(0);
    const uint64_t pace_start = GetTickCount64();
    ASSERT_TRUE(grows_past(measured_from + 2 * kChunk)) << "the copy stopped on its own";
    const DWORD three_chunks = static_cast<DWORD>(GetTickCount64() - pace_start);
    EXPECT_EQ(test::ShownWindowOf(child, ui::kOperationWindowClass), nullptr)
        << "an ordinary copy opened the progress window by itself";

    // The status bar's operation element opens the progress window.
    ClickAt(OperationElementPoint(window));
    HWND progress = nullptr;
    ASSERT_TRUE(WaitForWindow(child, [&] {
        return (progress = test::ShownWindowOf(child, ui::kOperationWindowClass)) != nullptr;
    })) << "a click on the status bar's operation element showed no progress window";
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == progress; }))
        << "the progress window opened by hand is not the active window";
    EXPECT_EQ(WindowText(progress).find(kPausedMark), std::wstring::npos) << test::Narrow(WindowText(progress));

    // Pause: the copy lets go of its side file and adds nothing to it.
    ClickAt(footer.PauseButton(progress, false));
    ASSERT_TRUE(WaitForWindow(child, [&] { return WindowText(progress).find(kPausedMark) != std::wstring::npos; }))
        << "Pause did not pause the copy; the caption is " << test::Narrow(WindowText(progress));
    EXPECT_TRUE(NoOneHolds(side)) << "the paused copy still holds its side file open";
    const LONGLONG paused_at = SizeOf(side).value_or(0);
    EXPECT_TRUE(StaysTheSize(out, side, paused_at, 2 * three_chunks)) << "the paused copy went on writing";
    EXPECT_FALSE(test::FileExists(target));

    // Resume: the copy goes on from where it stopped.
    ClickAt(footer.PauseButton(progress, true));
    ASSERT_TRUE(WaitForWindow(child, [&] { return WindowText(progress).find(kPausedMark) == std::wstring::npos; }))
        << "Resume left the copy paused";
    ASSERT_TRUE(grows_past(paused_at + kChunk)) << "the resumed copy did not go on writing its side file";
    EXPECT_EQ(SideFiles(out).size(), 1u) << "the resumed copy began another side file";

    // Esc in the progress window cancels the copy: its side file goes, no file takes the target's name.
    ASSERT_EQ(GetForegroundWindow(), progress);
    test::PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitForFolder(child, out, [&] { return FilesIn(out).empty(); }))
        << "the cancelled copy left " << FilesIn(out).size() << " files in the target folder";
    EXPECT_FALSE(test::FileExists(target));
    // The caption carries the percent only while the operation runs. The window the user opened
    // stays, showing how the copy ended, until the user closes it.
    ASSERT_TRUE(WaitForWindow(child, [&] { return WindowText(progress).find(L'%') == std::wstring::npos; }))
        << "the cancelled copy did not end; the caption is " << test::Narrow(WindowText(progress));
    EXPECT_TRUE(IsWindowVisible(progress));
    test::PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitForWindow(child, [&] { return !IsWindowVisible(progress); }))
        << "Esc after the cancelled copy did not close the progress window";
    // A cancellation is no failure to report: no toast stands over the target pane's floor. A toast
    // would have been put up with the ended status that the progress window shows. The frames drawn now would all show it; the swap chain presents a
    // frame on the screen at the latest when the frames queued behind it fill its queue (three deep).
    for (int frame = 0; frame < kFramesToScreen; ++frame) {
        InvalidateRect(window, nullptr, FALSE);
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_PAINT, 0, 0, SMTO_NORMAL, 30000, &answer));
    }
    EXPECT_EQ(InkIn(window, ToastPlace(window)), 0) << "the cancelled copy showed a toast";

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace quorl
