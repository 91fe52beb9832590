#pragma once

// The main program run as a child process of a test: quorl.exe from the build folder, started with
// test switches; every wait for it is bounded, and a child that does not end in time is killed.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "common/unique_handle.h"
#include "core/crash_capture.h"
#include "core/runtime_log.h"
#include "tests/support/child_process.h"

namespace quorl::test {

inline constexpr DWORD kChildTimeoutMs = 60000;

inline std::wstring ProgramPath() { return BuildFolder() + L"\\app\\quorl.exe"; }

inline std::wstring RuntimeLogPath(DWORD pid) {
    return crash::DefaultDataFolder(false) + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("app", pid);
}

// How a child is started besides its arguments.
struct ChildOptions {
    // The child's current folder; empty: the test's own.
    std::wstring currentFolder;
    // A file that receives the child's standard error; empty: none.
    std::wstring errorFile;
};

class Child {
public:
    // The child starts suspended so that the length of an event log left under the same process id
    // by an earlier run (process ids are reused) is known before the child writes a line.
    explicit Child(const std::wstring& arguments, const ChildOptions& options = {}) {
        std::wstring command = L"\"" + ProgramPath() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        common::UniqueFile error;
        if (!options.errorFile.empty()) {
            SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
            error.Reset(CreateFileW(options.errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!error) {
                Refuse("CreateFileW of the error file");
                return;
            }
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdError = error.Get();
        }
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, error ? TRUE : FALSE, CREATE_SUSPENDED, nullptr,
                           options.currentFolder.empty() ? nullptr : options.currentFolder.c_str(), &startup, &info)) {
            process_.Reset(info.hProcess);
            pid_ = info.dwProcessId;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (GetFileAttributesExW(RuntimeLogPath(pid_).c_str(), GetFileExInfoStandard, &data)) {
                logOffset_ = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            }
            ResumeThread(info.hThread);
            CloseHandle(info.hThread);
        } else {
            Refuse("CreateProcessW");
        }
    }
    ~Child() {
        if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.Get(), 99);
            WaitForSingleObject(process_.Get(), 10000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return static_cast<bool>(process_); }
    // Why the child did not start: the failed call and its error; empty when it started.
    const std::string& StartFailure() const { return startFailure_; }
    DWORD Pid() const { return pid_; }
    // Where this child's own lines begin in its runtime event log.
    uint64_t LogOffset() const { return logOffset_; }
    // Whether the child has ended, waiting at most `timeout_ms`.
    bool Ended(DWORD timeout_ms) const { return WaitForSingleObject(process_.Get(), timeout_ms) == WAIT_OBJECT_0; }
    // Ends the child at once, as a power cut or a kill from outside would, and waits until it has gone.
    void Kill() {
        TerminateProcess(process_.Get(), 99);
        WaitForSingleObject(process_.Get(), 10000);
    }
    // The exit code, or -1 when the child had to be killed at `deadline` (a GetTickCount64 value).
    long WaitUntil(uint64_t deadline) {
        const uint64_t now = GetTickCount64();
        return Wait(deadline > now ? static_cast<DWORD>(deadline - now) : 0);
    }
    // The exit code, or -1 when the child had to be killed after the time-out.
    long Wait(DWORD timeout_ms = kChildTimeoutMs) {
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
            // The caption follows the shown folder, so the window is found by its class alone.
            while ((found = FindWindowExW(nullptr, found, kMainWindowClass, nullptr)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(found, &owner);
                if (owner == pid_ && IsWindowVisible(found)) return found;
            }
            if (Ended(20)) return nullptr;
        }
        return nullptr;
    }

private:
    // Keeps the failed call and its error, and writes them to standard error: a test that only
    // checks Started() or an exit code would otherwise hide the reason from the run's output.
    void Refuse(const char* call) {
        const DWORD error = GetLastError();
        wchar_t text[256] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 256,
                       nullptr);
        char narrow[512] = {};
        WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof(narrow), nullptr, nullptr);
        char line[640] = {};
        std::snprintf(line, sizeof(line), "%s failed with error %lu: %s", call, static_cast<unsigned long>(error),
                      narrow);
        startFailure_ = line;
        while (!startFailure_.empty() && (startFailure_.back() == '\n' || startFailure_.back() == '\r')) {
            startFailure_.pop_back();
        }
        std::fprintf(stderr, "quorl.exe was not started: %s\n", startFailure_.c_str());
        std::fflush(stderr);
    }

    common::UniqueKernelHandle process_;
    std::string startFailure_;
    DWORD pid_ = 0;
    uint64_t logOffset_ = 0;
};

// The deadline for `count` children started together. They share the machine, so on a slow one the
// first of them may need the time of all; each waiting on its own time-out from when its wait began
// would judge the first by a deadline the others' work used up. Five time-outs at most, well inside
// the test program's own limit.
inline uint64_t GroupDeadline(size_t count) {
    const size_t shares = count == 0 ? 1 : (count > 5 ? 5 : count);
    return GetTickCount64() + static_cast<uint64_t>(kChildTimeoutMs) * shares;
}

// The names of the files in a folder.
inline std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

}  // namespace quorl::test
