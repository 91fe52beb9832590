// Time from process start to the first presented frame of the main program, against a bare Win32
// window that presents one frame through the same compositor, all measured in the same run: the
// program without a session, and the program taking over a saved session of three windows with
// thirty layout tabs from its data folder (the file is written anew before each run and the one
// that was there is put back at the end). A test instance is started under this program as its
// debugger, so the moment of its "QuorlFirstPresent" debug line is seen as it is written; a test
// instance never reads a session, so the session run is an ordinary instance, timed until its
// window is shown and answers, beside an ordinary run without a session and the bare window timed
// the same way. Run by hand under Wine; prints the medians of ten runs and their ratios
// and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/session_file.h"
#include "bench/bench_clock.h"
#include "common/data_folder.h"
#include "common/text_file.h"
#include "ui/graphics/compositor.h"

namespace {

using quorl::bench::NowMs;

constexpr int kRuns = 10;
constexpr DWORD kChildTimeoutMs = 60000;

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring MainProgram() {
    std::wstring path = ThisProgram();
    path.resize(path.find_last_of(L'\\'));  // bench
    path.resize(path.find_last_of(L'\\'));  // the build folder
    return path + L"\\app\\quorl.exe";
}

// Starts the command under this process as its debugger; the milliseconds until the child wrote
// its first-present line, or a negative number when it did not within the time-out.
double TimeToFirstPresent(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const double start = NowMs();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &info)) {
        return -1;
    }
    double result = -1;
    const double deadline = start + kChildTimeoutMs;
    bool running = true;
    while (running && NowMs() < deadline) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 1000)) continue;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case OUTPUT_DEBUG_STRING_EVENT: {
                const auto& text = event.u.DebugString;
                char buffer[128] = {};
                SIZE_T read = 0;
                const SIZE_T size = std::min<SIZE_T>(text.nDebugStringLength, sizeof(buffer) - 2);
                if (ReadProcessMemory(info.hProcess, text.lpDebugStringData, buffer, size, &read)) {
                    std::string line;
                    if (text.fUnicode) {
                        for (SIZE_T i = 0; i + 1 < read; i += 2) line.push_back(buffer[i]);
                    } else {
                        line.assign(buffer, read);
                    }
                    if (line.rfind("QuorlFirstPresent", 0) == 0 && result < 0) {
                        result = NowMs() - start;
                        running = false;
                    }
                }
                break;
            }
            case EXCEPTION_DEBUG_EVENT:
                if (!event.u.Exception.dwFirstChance) break;
                status = event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT ? DBG_CONTINUE
                                                                                                 : DBG_EXCEPTION_NOT_HANDLED;
                break;
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                running = false;
                break;
            default:
                break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    TerminateProcess(info.hProcess, 0);
    DebugActiveProcessStop(info.dwProcessId);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return result;
}

struct ShownWindowSearch {
    DWORD pid = 0;
    const wchar_t* class_name = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK FindShownWindow(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<ShownWindowSearch*>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t name[64] = {};
    if (pid == search.pid && IsWindowVisible(window) && GetClassNameW(window, name, 64) > 0 &&
        std::wstring(name) == search.class_name) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// Starts the command as an ordinary child; the milliseconds until it shows a window of the class
// whose thread answers a message (so the show and its first paint are behind it), or a negative
// number when that does not happen within the time-out. An ordinary instance writes no
// first-present line, so this is how the session run, which only an ordinary instance makes, is
// timed; the runs it is compared with are timed the same way.
double TimeToAnsweringWindow(std::wstring command, const wchar_t* class_name) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const double start = NowMs();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return -1;
    }
    double result = -1;
    const double deadline = start + kChildTimeoutMs;
    // Polled: a benchmark may spend a core on watching, and nothing tells another process that a
    // window was shown.
    while (NowMs() < deadline && WaitForSingleObject(info.hProcess, 1) == WAIT_TIMEOUT) {
        ShownWindowSearch search{info.dwProcessId, class_name, nullptr};
        EnumWindows(&FindShownWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) continue;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_NORMAL, kChildTimeoutMs, &answer) != 0) {
            result = NowMs() - start;
        }
        break;
    }
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return result;
}

LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The reference child: one window, the same compositor, one cleared frame presented.
int RunBareWindow() {
    SetProcessDPIAware();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorlBenchBareWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, wc.lpszClassName, L"bare", WS_POPUP | WS_CAPTION, 0, 0,
                                  800, 600, nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return 1;
    quorl::ui::Compositor compositor;
    if (!compositor.Init(window)) return 1;
    compositor.OnDpiChanged(1.0f);
    ShowWindow(window, SW_SHOWNORMAL);
    RECT client{};
    GetClientRect(window, &client);
    compositor.Resize(client.right, client.bottom);
    compositor.deviceContext->BeginDraw();
    compositor.deviceContext->Clear(D2D1::ColorF(0.95f, 0.95f, 0.95f, 1.0f));
    compositor.deviceContext->EndDraw();
    compositor.Present();
    OutputDebugStringW(L"QuorlFirstPresent bare\n");
    // Answers messages for half a second, long enough for a watcher that polls for the shown window
    // to see it answer.
    const ULONGLONG until = GetTickCount64() + 500;
    for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return 0;
}

constexpr int kSessionWindows = 3;
constexpr int kTabsPerWindow = 10;

// A session such as a user leaves it: three windows of ten tabs each over the folders of the system
// drive, the first window as large as the plain run's (1600 x 960).
quorl::app::SessionData ThirtyTabSession() {
    const wchar_t* folders[] = {L"C:\\windows", L"C:\\windows\\system32", L"C:\\windows\\fonts", L"C:\\users",
                                L"C:\\ProgramData", L"C:\\Program Files", L"C:\\windows\\temp", L"C:\\",
                                L"C:\\windows\\system32\\drivers", L"C:\\windows\\inf"};
    quorl::app::SessionData session;
    for (int w = 0; w < kSessionWindows; ++w) {
        quorl::app::WindowSessionSnapshot window;
        window.left = 40 + 40 * w;
        window.top = 40 + 40 * w;
        window.right = window.left + 1600;
        window.bottom = window.top + 960;
        window.window_name = L"window " + std::to_wstring(w + 1);
        for (int t = 0; t < kTabsPerWindow; ++t) {
            quorl::app::LayoutTabSnapshot tab;
            quorl::app::PaneSnapshot pane;
            pane.path = folders[t];
            tab.panes.push_back(pane);
            window.layout_tabs.push_back(tab);
        }
        session.windows.push_back(window);
    }
    const quorl::app::WindowSessionSnapshot& first = session.windows.front();
    session.left = first.left;
    session.top = first.top;
    session.right = first.right;
    session.bottom = first.bottom;
    session.layout_tabs = first.layout_tabs;
    session.path = first.layout_tabs.front().panes.front().path;
    return session;
}

// The data folder's session file as it was before the benchmark, put back when it ends.
class KeptSessionFile {
public:
    KeptSessionFile() : path_(quorl::app::GetUserDataDirectory() + L"\\session.json") {
        had_ = quorl::ReadTextFile(path_, before_);
    }
    ~KeptSessionFile() {
        if (had_) {
            quorl::WriteFileAtomically(path_, before_);
        } else {
            DeleteFileW(path_.c_str());
        }
    }
    KeptSessionFile(const KeptSessionFile&) = delete;
    KeptSessionFile& operator=(const KeptSessionFile&) = delete;

private:
    std::wstring path_;
    std::wstring before_;
    bool had_ = false;
};

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"--bare") return RunBareWindow();
    const std::wstring program = L"\"" + MainProgram() + L"\" --test-instance --size 800x600";
    const std::wstring ordinary = L"\"" + MainProgram() + L"\" --size 800x600";
    const std::wstring with_session = L"\"" + MainProgram() + L"\"";
    const std::wstring bare = L"\"" + ThisProgram() + L"\" --bare";
    if (quorl::app::GetUserDataDirectory().empty()) {
        std::printf("no per-user data folder: the session case cannot run\n");
        return 1;
    }
    const KeptSessionFile kept;
    const std::wstring session_text = quorl::app::WriteSession(ThirtyTabSession());
    std::vector<double> quorl_times, bare_times;
    std::vector<double> ordinary_times, session_times, bare_shown_times;
    for (int i = 0; i < kRuns; ++i) {
        // Interleaved so that all of them see the same state of the machine. The session run saves
        // when it closes, so the file is written anew before each of its runs, and the ordinary run
        // without a session starts from none.
        const double q = TimeToFirstPresent(program);
        const double b = TimeToFirstPresent(bare);
        DeleteFileW((quorl::app::GetUserDataDirectory() + L"\\session.json").c_str());
        const double o = TimeToAnsweringWindow(ordinary, L"QuorlMainWindow");
        const bool written = quorl::app::SaveSessionFile(session_text);
        const double s = written ? TimeToAnsweringWindow(with_session, L"QuorlMainWindow") : -1;
        const double bs = TimeToAnsweringWindow(bare, L"QuorlBenchBareWindow");
        for (auto [value, list] : {std::pair{q, &quorl_times}, std::pair{b, &bare_times}, std::pair{o, &ordinary_times},
                                   std::pair{s, &session_times}, std::pair{bs, &bare_shown_times}}) {
            if (value >= 0) list->push_back(value);
        }
        std::printf("run %d: first present: quorl %.1f ms, bare %.1f ms; shown and answering: quorl %.1f ms, "
                    "quorl with a %d-window %d-tab session %.1f ms, bare %.1f ms\n",
                    i + 1, q, b, o, kSessionWindows, kSessionWindows * kTabsPerWindow, s, bs);
    }
    const double q = Median(quorl_times);
    const double b = Median(bare_times);
    const double o = Median(ordinary_times);
    const double s = Median(session_times);
    const double bs = Median(bare_shown_times);
    std::printf("medians, first present: quorl (test instance) %.1f ms, bare %.1f ms; ratio %.2fx (goal: within 1.5x)\n",
                q, b, b > 0 ? q / b : 0.0);
    std::printf("medians, shown and answering: quorl %.1f ms, with the session %.1f ms, bare %.1f ms; ratios "
                "%.2fx without and %.2fx with the session (goal: within 1.5x)\n",
                o, s, bs, bs > 0 ? o / bs : 0.0, bs > 0 ? s / bs : 0.0);
    return 0;
}
