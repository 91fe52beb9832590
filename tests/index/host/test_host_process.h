#pragma once

// One index host run as a test host for a test: `Quorl.Index --test-host <id> [scan index]`
// started as a child process, asked to stop with the pipe's shutdown request, and ended by force
// when the test leaves it running, so a failed test never leaves a host behind.

#include "common/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index::test {

// A test id that no other test of any running program uses: the stem, the process id and a count
// of this process, all within the id's characters (letters, digits, '-').
std::wstring UniqueTestHostId(std::wstring_view stem);

// One argument as CommandLineToArgvW reads it back: quoted, with the backslashes before a quote
// doubled.
std::wstring QuoteArgument(std::wstring_view argument);

class TestHostProcess {
public:
    TestHostProcess() = default;
    ~TestHostProcess();
    TestHostProcess(const TestHostProcess&) = delete;
    TestHostProcess& operator=(const TestHostProcess&) = delete;

    // Starts `program --test-host id` followed by `more` (the scan folder and the index folder).
    bool Start(const std::wstring& program, const std::wstring& id,
               const std::vector<std::wstring>& more = {});
    const std::wstring& Id() const { return id_; }
    std::wstring PipeName() const;
    HANDLE Process() const { return process_.Get(); }

    // The host's exit code once it has ended within the wait; nothing while it still runs.
    std::optional<DWORD> WaitForExit(uint64_t timeoutMs);
    // Sends the shutdown request over a connection of its own, then waits for the host to end.
    // Nothing when the host could not be reached or did not end in time.
    std::optional<DWORD> Shutdown(uint64_t timeoutMs);

private:
    std::wstring id_;
    common::UniqueKernelHandle process_;
};

}  // namespace quorl::index::test
