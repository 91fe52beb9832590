// Time from process start to the first presented frame of the main program, against a bare Win32
// window that presents one frame through the same compositor, both measured in the same run.
// Each child is started under this program as its debugger, so the moment of its
// "QuorlFirstPresent" debug line is seen as it is written. Run by hand under Wine; prints the
// medians of ten runs and their ratio and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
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
    const std::wstring bare = L"\"" + ThisProgram() + L"\" --bare";
    std::vector<double> quorl_times;
    std::vector<double> bare_times;
    for (int i = 0; i < kRuns; ++i) {
        // Interleaved so that both see the same state of the machine.
        const double q = TimeToFirstPresent(program);
        const double b = TimeToFirstPresent(bare);
        if (q >= 0) quorl_times.push_back(q);
        if (b >= 0) bare_times.push_back(b);
        std::printf("run %d: quorl %.1f ms, bare window %.1f ms\n", i + 1, q, b);
    }
    const double q = Median(quorl_times);
    const double b = Median(bare_times);
    std::printf("median time to first present: quorl %.1f ms (%zu runs), bare window %.1f ms (%zu runs)\n", q,
                quorl_times.size(), b, bare_times.size());
    if (q > 0 && b > 0) std::printf("ratio %.2fx (goal: within 1.5x)\n", q / b);
    return 0;
}
