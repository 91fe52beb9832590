// A second launch of the main program that hands a folder to the running primary instance, from
// process start to exit, against a bare program that sends the same version 2 message to the same
// host window, both measured in the same run with their runs interleaved. Run by hand under Wine;
// prints the medians of ten runs of each and their ratio and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/instance_endpoint.h"
#include "app/window/main_window.h"
#include "bench/bench_clock.h"
#include "common/unique_handle.h"

namespace {

using quorl::bench::NowMs;

constexpr int kRuns = 10;
constexpr DWORD kChildTimeoutMs = 60000;

std::wstring BuildFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L'\\'));  // bench
    folder.resize(folder.find_last_of(L'\\'));  // the build folder
    return folder;
}

struct Child {
    quorl::common::UniqueKernelHandle process;
    DWORD pid = 0;
};

Child Start(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    Child child;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        child.process.Reset(info.hProcess);
        child.pid = info.dwProcessId;
    }
    return child;
}

// Milliseconds from CreateProcessW to the end of the process; negative when it did not start, did
// not end in time or did not exit with 0.
double TimeToExit(const std::wstring& command) {
    const double start = NowMs();
    Child child = Start(command);
    if (!child.process) return -1;
    if (WaitForSingleObject(child.process.Get(), kChildTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(child.process.Get(), 99);
        return -1;
    }
    const double elapsed = NowMs() - start;
    DWORD code = 1;
    GetExitCodeProcess(child.process.Get(), &code);
    return code == 0 ? elapsed : -1;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The primary's main window, once it shows.
HWND FindMainWindow(DWORD pid) {
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, quorl::kMainWindowClass, quorl::kMainWindowTitle)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(found, &owner);
        if (owner == pid) return found;
    }
    return nullptr;
}

}  // namespace

int wmain() {
    const std::wstring build = BuildFolder();
    const std::wstring program = build + L"\\app\\quorl.exe";
    const std::wstring bare = build + L"\\bench\\forward_bare_sender.exe";
    const std::wstring folder = build + L"\\bench";
    const std::wstring key = quorl::InstanceKey(L"");
    if (quorl::InstanceEndpoint::FindPrimary(key) != nullptr) {
        std::fprintf(stderr, "a primary instance already runs; close it first\n");
        return 1;
    }
    Child primary = Start(L"\"" + program + L"\"");
    if (!primary.process) return 1;
    HWND host = nullptr;
    for (const double until = NowMs() + kChildTimeoutMs; host == nullptr && NowMs() < until;) {
        host = quorl::InstanceEndpoint::FindPrimary(key);
        if (WaitForSingleObject(primary.process.Get(), 20) == WAIT_OBJECT_0) break;
    }
    if (host == nullptr) {
        std::fprintf(stderr, "the primary did not publish its endpoint\n");
        TerminateProcess(primary.process.Get(), 99);
        return 1;
    }
    wchar_t window_text[32] = {};
    swprintf(window_text, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(host)));

    const std::wstring forward_command = L"\"" + program + L"\" \"" + folder + L"\"";
    const std::wstring bare_command = L"\"" + bare + L"\" " + window_text + L" \"" + folder + L"\"";
    // One unmeasured run of each loads their files into the cache.
    TimeToExit(forward_command);
    TimeToExit(bare_command);
    std::vector<double> forwarded;
    std::vector<double> baseline;
    for (int i = 0; i < kRuns; ++i) {
        forwarded.push_back(TimeToExit(forward_command));
        baseline.push_back(TimeToExit(bare_command));
    }

    if (HWND window = FindMainWindow(primary.pid); window != nullptr) {
        PostMessageW(window, quorl::AppMessage::ExitAllWindows, 0, 0);
    }
    if (WaitForSingleObject(primary.process.Get(), kChildTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(primary.process.Get(), 99);
    }
    if (std::any_of(forwarded.begin(), forwarded.end(), [](double t) { return t < 0; }) ||
        std::any_of(baseline.begin(), baseline.end(), [](double t) { return t < 0; })) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double forward_ms = Median(forwarded);
    const double bare_ms = Median(baseline);
    std::printf("quorl.exe <folder> to a running primary: median %.1f ms, fastest %.1f ms (%d runs)\n", forward_ms,
                *std::min_element(forwarded.begin(), forwarded.end()), kRuns);
    std::printf("bare QUO2 sender to the same window:     median %.1f ms, fastest %.1f ms (%d runs)\n", bare_ms,
                *std::min_element(baseline.begin(), baseline.end()), kRuns);
    std::printf("ratio %.2f (goal: at most 2)\n", forward_ms / bare_ms);
    return 0;
}
