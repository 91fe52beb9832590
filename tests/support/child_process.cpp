/*
 * Runs a command line as a child process with a time limit, and derives paths from the running
 * program's own folder.
 */
#include "tests/support/child_process.h"

#include "common/path_text.h"
#include "common/unique_handle.h"

namespace quorl::test {

ChildResult RunChildProcess(std::wstring command, DWORD timeout_ms) {
    ChildResult result;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line buffer, so it gets this function's own copy.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        result.start_error = GetLastError();
        return result;
    }
    result.started = true;
    common::UniqueKernelHandle process(info.hProcess);
    common::UniqueKernelHandle thread(info.hThread);
    result.pid = info.dwProcessId;
    if (WaitForSingleObject(process.Get(), timeout_ms) != WAIT_OBJECT_0) {
        TerminateProcess(process.Get(), kChildKilled);
        // TerminateProcess only starts the ending, so this second wait lets the child go first; a
        // timed-out call can take twice the limit. exit_code keeps its default, kChildKilled.
        WaitForSingleObject(process.Get(), timeout_ms);
        result.timed_out = true;
        return result;
    }
    GetExitCodeProcess(process.Get(), &result.exit_code);
    return result;
}

std::wstring SiblingProgram(const std::wstring& file_name) { return ExecutableFolder() + L"\\" + file_name; }

std::wstring BuildFolder() {
    const std::wstring folder = ExecutableFolder();
    // The last "tests" component is the build's own, whatever folders above the build are called.
    const size_t tests = (folder + L"\\").rfind(L"\\tests\\");
    return tests == std::wstring::npos ? folder : folder.substr(0, tests);
}

}  // namespace quorl::test
