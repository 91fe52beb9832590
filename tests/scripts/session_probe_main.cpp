// A window program for the check of the private sessions (private_session_check.sh). It shows a
// top-level window with the title of its first argument and leaves a file saying so in the folder of
// its third; once the program it is paired with (the second argument is that one's title) has left
// the same file, it reports which of the two windows it can find and the display it runs on. It
// keeps its window until the other program has reported too, so that each one looks while both
// windows exist.
//
//   quorl_session_probe <own title> <other title> <folder>
//
// The files stand in for events because named events do not cross wineservers. The report is one
// line, "session_probe: display=<DISPLAY> own=<found|absent> other=<found|absent>", and the program
// ends with the completion line of cmake/run_test_program.cmake when it could report at all.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "common/unique_handle.h"

namespace {

struct ChangeNotificationTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Type h) noexcept { ::FindCloseChangeNotification(h); }
};

struct LocalFreeTraits {
    using Type = LPWSTR*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static void Close(Type p) noexcept { ::LocalFree(p); }
};

struct WindowTraits {
    using Type = HWND;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { ::DestroyWindow(h); }
};

// Long enough for a peer whose session starts on a loaded machine, short enough that a peer that
// never comes fails the check well inside its time-out.
constexpr ULONGLONG kPeerTimeoutMs = 60'000;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Touch(const std::wstring& path) {
    quorl::common::UniqueHandle<quorl::common::FileHandleTraits> file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

// Waits until `path` appears in `folder`, woken by the folder's change notifications, and keeps
// the window's messages flowing meanwhile.
bool WaitForFile(const std::wstring& folder, const std::wstring& path) {
    quorl::common::UniqueHandle<ChangeNotificationTraits> change(
        FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    if (!change) return false;
    const ULONGLONG deadline = GetTickCount64() + kPeerTimeoutMs;
    while (!Exists(path)) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        HANDLE handle = change.Get();
        const DWORD woke = MsgWaitForMultipleObjects(1, &handle, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            if (!FindNextChangeNotification(change.Get())) return false;
        } else if (woke == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        } else if (woke != WAIT_TIMEOUT) {
            return false;
        }
    }
    return true;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Environment(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), needed));
    return value;
}

}  // namespace

int main() {
    int count = 0;
    quorl::common::UniqueHandle<LocalFreeTraits> raw(CommandLineToArgvW(GetCommandLineW(), &count));
    // The test runner adds the test framework's own argument after these three.
    if (!raw || count < 4) {
        std::fprintf(stderr, "usage: quorl_session_probe <own title> <other title> <folder>\n");
        return 2;
    }
    const std::wstring own = raw.Get()[1], other = raw.Get()[2], folder = raw.Get()[3];

    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuorlSessionProbe";
    if (!RegisterClassW(&window_class)) return 3;
    quorl::common::UniqueHandle<WindowTraits> window(CreateWindowExW(0, window_class.lpszClassName, own.c_str(),
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 320, 200, nullptr, nullptr, window_class.hInstance, nullptr));
    if (!window) return 4;
    UpdateWindow(window.Get());

    if (!Touch(folder + L"\\" + own + L".up")) return 5;
    if (!WaitForFile(folder, folder + L"\\" + other + L".up")) {
        std::fprintf(stderr, "session_probe: %s never came up\n", Narrow(other).c_str());
        return 6;
    }
    const bool sees_own = FindWindowW(nullptr, own.c_str()) == window.Get();
    const bool sees_other = FindWindowW(nullptr, other.c_str()) != nullptr;
    std::printf("session_probe: display=%s own=%s other=%s\n", Narrow(Environment(L"DISPLAY")).c_str(),
                sees_own ? "found" : "absent", sees_other ? "found" : "absent");
    std::fflush(stdout);

    if (!Touch(folder + L"\\" + own + L".done")) return 7;
    if (!WaitForFile(folder, folder + L"\\" + other + L".done")) {
        std::fprintf(stderr, "session_probe: %s never reported\n", Narrow(other).c_str());
        return 8;
    }
    std::printf("[quorl] all tests of this program ran and passed\n");
    return 0;
}
