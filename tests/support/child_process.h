#pragma once

#include <windows.h>

#include <string>

namespace quorl::test {

// The exit code a child gets when it did not end in time and was killed.
inline constexpr DWORD kChildKilled = 0xDEADDEAD;

struct ChildResult {
    bool started = false;        // CreateProcessW succeeded; start_error says why not
    bool timed_out = false;      // the child was killed after the time limit
    DWORD exit_code = kChildKilled;
    DWORD pid = 0;
    DWORD start_error = 0;
};

// Runs the command line to its end. A child that is still running after the limit is killed, so a
// test never waits for ever.
ChildResult RunChildProcess(std::wstring command, DWORD timeout_ms);

// The path of a program built next to the running test program.
std::wstring SiblingProgram(const std::wstring& file_name);

// The build folder that holds the running test program: its path up to the "tests" folder, however
// deep the program's own folder lies below it.
std::wstring BuildFolder();

}  // namespace quorl::test
