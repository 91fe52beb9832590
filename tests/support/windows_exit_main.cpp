// Runs a test program under Wine and ends with the exit code its Windows process ended with.
//
// Wine's server counts a process as ended when its last thread ends, and then gives the Unix process
// behind it about a second to run its own teardown (the unloading of the X, OpenGL and LLVM
// libraries that Direct2D and Direct3D brought in); a process still there after that second is
// killed with SIGKILL. On a loaded machine a window test program's teardown takes longer, and the
// shell that started it then sees a kill (status 137) although the program ended with its own code.
// Waiting on the process handle here ends with that code, whatever happens to the Unix process after.
//
//   windows_exit.exe [--outliving] <program> [arguments]
//
// The program and its arguments are taken from this program's command line as they stand and get
// its standard handles, so the runner reads the program's output from the same pipes as before.
// The program ends with this one when the runner kills it; what the program starts does not.
// With --outliving the program itself is not tied to this one either, for the programs that start
// a Wine session, whose desktop and services must outlive them.

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/unique_handle.h"

namespace {

// The command line after its first word, as it was written.
const wchar_t* AfterFirstWord(const wchar_t* line) {
    bool quoted = false;
    for (; *line != L'\0'; ++line) {
        if (*line == L'"') quoted = !quoted;
        if (!quoted && (*line == L' ' || *line == L'\t')) break;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

constexpr std::wstring_view kOutliving = L"--outliving";
constexpr int kStartAttempts = 3;

// Leaves the file that QUORL_RELAY_STARTED names, when it names one: the test runner tells by it a
// program that failed from a start that never reached this relay.
void MarkStarted() {
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(L"QUORL_RELAY_STARTED", path, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) return;
    const quorl::common::UniqueFile file(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

int main() {
    MarkStarted();
    const wchar_t* tail = AfterFirstWord(GetCommandLineW());
    const std::wstring_view rest(tail);
    const bool outliving = rest.substr(0, kOutliving.size()) == kOutliving &&
                           (rest.size() == kOutliving.size() || rest[kOutliving.size()] == L' ' ||
                            rest[kOutliving.size()] == L'\t');
    std::wstring command = outliving ? AfterFirstWord(tail) : tail;
    if (command.empty()) {
        std::fprintf(stderr, "usage: windows_exit.exe [--outliving] <program> [arguments]\n");
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // The program goes with this one when the runner kills it (ctest does at a time-out): Wine
    // starts a child as a Unix process of its own, which a kill of this one's process tree misses.
    quorl::common::UniqueKernelHandle job;
    if (!outliving) {
        job.Reset(CreateJobObjectW(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // Only the program itself is held: what it starts breaks away. Among those can be the
        // session's desktop, which Wine starts again from the first program that makes a window
        // after the desktop closed for want of users; killed with that program, it would take the
        // notification area and the desktop from every other program of the session.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
        if (!job ||
            !SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
            std::fprintf(stderr, "windows_exit.exe: no job for the program (error %lu)\n", GetLastError());
            return 2;
        }
    }
    PROCESS_INFORMATION info{};
    // Wine answers ERROR_INTERNAL_ERROR when the new process ended before it reported its start,
    // which happened now and then on a loaded machine; none of the program has run then, so it is
    // started again, twice at most, and the output says so.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                           &startup, &info)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
            std::fprintf(stderr, "windows_exit.exe: the program did not start (error %lu)\n", error);
            return 2;
        }
        std::fprintf(stderr, "windows_exit.exe: the program did not start (error %lu); starting it again\n", error);
        std::fflush(stderr);
    }
    const quorl::common::UniqueKernelHandle process(info.hProcess);
    const quorl::common::UniqueKernelHandle thread(info.hThread);
    if (job && !AssignProcessToJobObject(job.Get(), process.Get())) {
        std::fprintf(stderr, "windows_exit.exe: the program could not join the job (error %lu)\n", GetLastError());
        TerminateProcess(process.Get(), 2);
        return 2;
    }
    ResumeThread(thread.Get());
    DWORD code = 0;
    if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &code)) {
        std::fprintf(stderr, "windows_exit.exe: the program's end could not be read (error %lu)\n", GetLastError());
        return 2;
    }
    return static_cast<int>(code);
}
