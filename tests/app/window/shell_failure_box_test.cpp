// The boxes that report a failed open or start: shown on the window's own thread, owned by the
// window, drawn, and closed by Esc and Enter.

#include "app/window/shell_failure_box.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

// One call as RecordBox received it. The texts are held as std::wstring, so they are copied during
// the call and stay readable after the caller's own strings are gone.
struct BoxCall {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    DWORD thread = 0;
};
// Global because RecordBox is passed as a plain function and has no context argument to carry a
// list. A test clears it before each group of calls it wants to count.
std::vector<BoxCall> g_box_calls;

// Takes the arguments of MessageBoxW but returns IDOK at once, so no modal loop runs and no key is
// needed to end it.
int WINAPI RecordBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    g_box_calls.push_back(BoxCall{owner, text, caption, type, GetCurrentThreadId()});
    return IDOK;
}

HWND MakeOwnerWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorlTestFailureBoxOwner";
    // The result is ignored because the second test in the same process registers the class again.
    // That attempt fails, but the class from the first one is still there for CreateWindowExW.
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

TEST(ShellFailureBoxTest, EachTextGoesToTheStandardErrorBoxOfTheOwner) {
    const HWND owner = MakeOwnerWindow();
    ASSERT_NE(owner, nullptr);
    g_box_calls.clear();
    ShowShellFailures(owner, {L"first", L"second"}, RecordBox);
    ASSERT_EQ(g_box_calls.size(), 2u);
    for (const BoxCall& call : g_box_calls) {
        EXPECT_EQ(call.owner, owner);
        EXPECT_EQ(call.caption, L"Quorl");
        EXPECT_EQ(call.type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(call.thread, GetCurrentThreadId()) << "the owner's thread";
    }
    EXPECT_EQ(g_box_calls[0].text, L"first") << "oldest first";
    EXPECT_EQ(g_box_calls[1].text, L"second");

    // The handle value is kept and passed on after the window is destroyed, which is the case
    // under test: the text must still be shown, with no owner.
    DestroyWindow(owner);
    g_box_calls.clear();
    ShowShellFailures(owner, {L"after"}, RecordBox);
    ASSERT_EQ(g_box_calls.size(), 1u);
    EXPECT_EQ(g_box_calls[0].owner, nullptr) << "a window that is gone owns no box";
    g_box_calls.clear();
    ShowShellFailures(owner, {}, RecordBox);
    EXPECT_TRUE(g_box_calls.empty());
}

// What the timer saw of each real box while it was up.
struct SeenBox {
    HWND box = nullptr;
    HWND owner = nullptr;
    std::wstring caption;
    // Both counts stay 0 when the picture could not be read. The test asserts that pixels is above
    // 0 first, as the darkness comparison would say nothing about an unread box.
    size_t pixels = 0;
    size_t dark_pixels = 0;
    bool rescued = false;
};
struct BoxWatch {
    std::vector<SeenBox> seen;
    HWND current = nullptr;
    int ticks_on_current = 0;
};
BoxWatch g_watch;

// Finds the first visible dialog among this thread's top-level windows, or returns null when none
// is up yet.
HWND ThreadMessageBox() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            // #32770 is the window class of system dialogs, message boxes included. Returning TRUE
            // goes on with the enumeration.
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(out) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The box's own picture, as it paints itself.
void ReadBoxPixels(HWND box, SeenBox& seen) {
    RECT rect{};
    GetWindowRect(box, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // The negative height asks for a top-down bitmap. With 32 bits per pixel the rows have no
    // padding, so width * height values can be read as one run.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // PrintWindow has the box paint into the memory context, so windows lying over it on the
    // screen do not count.
    if (bits != nullptr && PrintWindow(box, memory, 0)) {
        const auto* pixel = static_cast<const uint32_t*>(bits);
        for (int i = 0; i < width * height; ++i) {
            const uint32_t p = pixel[i];
            const int sum = static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
            ++seen.pixels;
            // Dark means a channel average below 48: grey 40 gives 120, under the limit of 144,
            // while grey 60 gives 180 and is not counted.
            if (sum < 3 * 48) ++seen.dark_pixels;
        }
    }
    // The bitmap must be selected out of the context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Runs inside the box's modal loop: notes each new box, reads its picture and closes the first by
// Esc and the second by Enter, as a person would. A box that the keys leave open is closed after
// many ticks, so that the test ends and says so.
void CALLBACK WatchBoxes(HWND, UINT, UINT_PTR, DWORD) {
    const HWND box = ThreadMessageBox();
    if (box == nullptr) return;
    if (box != g_watch.current) {
        g_watch.current = box;
        g_watch.ticks_on_current = 0;
        SeenBox seen;
        seen.box = box;
        seen.owner = GetWindow(box, GW_OWNER);
        wchar_t caption[64] = {};
        GetWindowTextW(box, caption, 64);
        seen.caption = caption;
        ReadBoxPixels(box, seen);
        g_watch.seen.push_back(seen);
        // The box was added just above, so the size is 1 for the first box, which gets Esc, and 2
        // for the second, which gets Enter.
        const WPARAM key = g_watch.seen.size() == 1 ? VK_ESCAPE : VK_RETURN;
        const HWND focus = GetFocus() != nullptr ? GetFocus() : box;
        // Posted, not sent, so that the key passes through the box's own message loop, where
        // dialog keys are handled.
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
        return;
    }
    // At 50 ms a tick this is about 10 s. The equality makes the rescue happen once for a box.
    if (++g_watch.ticks_on_current == 200) {
        g_watch.seen.back().rescued = true;
        EndDialog(box, IDOK);
    }
}

TEST(ShellFailureBoxTest, TheRealBoxDrawsAndClosesByEscAndEnter) {
    const HWND owner = MakeOwnerWindow();
    ASSERT_NE(owner, nullptr);
    g_watch = BoxWatch{};
    // A timer without a window is dispatched by whatever loop runs on this thread, here the
    // message box's own. WatchBoxes therefore runs on the test's thread, and g_watch needs no
    // lock.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchBoxes);
    ASSERT_NE(timer, 0u);
    ShowShellFailures(owner, {L"Could not open this file with its default application.", L"Could not start wt.exe."});
    KillTimer(nullptr, timer);
    ASSERT_EQ(g_watch.seen.size(), 2u);
    for (const SeenBox& seen : g_watch.seen) {
        EXPECT_EQ(seen.owner, owner);
        EXPECT_EQ(seen.caption, L"Quorl");
        EXPECT_FALSE(seen.rescued) << "the key did not close the box";
        ASSERT_GT(seen.pixels, 0u);
        EXPECT_LT(seen.dark_pixels * 2, seen.pixels) << "the box is drawn dark";
    }
    EXPECT_FALSE(IsWindow(g_watch.seen[0].box));
    // A message box disables its owner while it is up, so an owner left disabled would no longer
    // react to the user.
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner takes input again";
    DestroyWindow(owner);
}

}  // namespace
}  // namespace quorl
