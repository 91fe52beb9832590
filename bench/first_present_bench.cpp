// Time from process start to the first presented frame of the main program, against a bare Win32
// window that presents one frame through the same compositor, all measured in the same run: the
// program without a session, and the program taking over a saved session of three windows with
// thirty layout tabs from its data folder (a test instance that asks for persistence; the file is
// written anew before each run and the one that was there is put back at the end). Each child is
// started under this program as its debugger, so the moment of its "QuorlFirstPresent" debug line
// is seen as it is written. Run by hand under Wine; prints the medians of ten runs and their ratios
// and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/session_file.h"
#include "bench/bench_clock.h"
#include "common/data_folder.h"
#include "common/text_file.h"
#include "ui/compositor.h"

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
    Sleep(100);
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
    const std::wstring with_session = L"\"" + MainProgram() + L"\"";
    const std::wstring bare = L"\"" + ThisProgram() + L"\" --bare";
    if (quorl::app::GetUserDataDirectory().empty()) {
        std::printf("no per-user data folder: the session case cannot run\n");
        return 1;
    }
    const KeptSessionFile kept;
    const std::wstring session_text = quorl::app::WriteSession(ThirtyTabSession());
    std::vector<double> quorl_times;
    std::vector<double> session_times;
    std::vector<double> bare_times;
    for (int i = 0; i < kRuns; ++i) {
        // Interleaved so that all three see the same state of the machine. The session run saves on
        // its first tick, so the file is written anew before each of its runs.
        const double q = TimeToFirstPresent(program);
        const bool written = quorl::app::SaveSessionFile(session_text);
        const double s = written ? TimeToFirstPresent(with_session) : -1;
        const double b = TimeToFirstPresent(bare);
        if (q >= 0) quorl_times.push_back(q);
        if (s >= 0) session_times.push_back(s);
        if (b >= 0) bare_times.push_back(b);
        std::printf("run %d: quorl %.1f ms, quorl with a %d-window %d-tab session %.1f ms, bare window %.1f ms\n", i + 1,
                    q, kSessionWindows, kSessionWindows * kTabsPerWindow, s, b);
    }
    const double q = Median(quorl_times);
    const double s = Median(session_times);
    const double b = Median(bare_times);
    std::printf("median time to first present: quorl %.1f ms (%zu runs), with the session %.1f ms (%zu runs), "
                "bare window %.1f ms (%zu runs)\n",
                q, quorl_times.size(), s, session_times.size(), b, bare_times.size());
    if (q > 0 && b > 0) std::printf("ratio without a session %.2fx (goal: within 1.5x)\n", q / b);
    if (s > 0 && b > 0) std::printf("ratio with the session %.2fx (goal: within 1.5x)\n", s / b);
    return 0;
}
