/*
 * Runs a host program as a child process and ends it, either by a shutdown request over its pipe
 * or by force in the destructor. Start keeps the process handle and the id; the pipe name is
 * derived from that id, and the waits use the handle. Until Start succeeds the waits return
 * nothing, and an object that has started one process refuses to start another.
 */
#include "tests/index/host/test_host_process.h"

#include "tests/index/host/index_test_client.h"
#include "tests/index/host/index_test_frames.h"

#include <atomic>

namespace quorl::index::test {
namespace {

// The exit code of a host the test left running.
constexpr UINT kEndedByForce = 0xDEADDEAD;
constexpr DWORD kEndWaitMs = 20000;

}  // namespace

std::wstring UniqueTestHostId(std::wstring_view stem) {
    // The counter is atomic, so calls from several threads get different numbers; process 1234
    // might yield "greet-1234-0", then "greet-1234-1".
    static std::atomic<unsigned> next{0};
    return std::wstring(stem) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(next++);
}

std::wstring QuoteArgument(std::wstring_view argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        quoted.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(unit);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

TestHostProcess::~TestHostProcess() {
    if (!process_ || ::WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0) return;
    ::TerminateProcess(process_.Get(), kEndedByForce);
    ::WaitForSingleObject(process_.Get(), kEndWaitMs);
}

bool TestHostProcess::Start(const std::wstring& program, const std::wstring& id,
                            const std::vector<std::wstring>& more) {
    if (process_) return false;
    std::wstring command = QuoteArgument(program) + L" --test-host " + QuoteArgument(id);
    for (const std::wstring& argument : more) command += L" " + QuoteArgument(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write to the command line, so it gets the string's own mutable buffer.
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info)) {
        return false;
    }
    common::UniqueKernelHandle thread(info.hThread);
    process_.Reset(info.hProcess);
    id_ = id;
    return true;
}

std::wstring TestHostProcess::PipeName() const { return TestHostPipeName(id_); }

std::optional<DWORD> TestHostProcess::WaitForExit(uint64_t timeoutMs) {
    if (!process_) return std::nullopt;
    // Capped below INFINITE, so a huge timeout neither wraps to a short one nor waits forever.
    const DWORD wait = timeoutMs >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(timeoutMs);
    if (::WaitForSingleObject(process_.Get(), wait) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
    return code;
}

std::optional<DWORD> TestHostProcess::Shutdown(uint64_t timeoutMs) {
    if (!process_) return std::nullopt;
    const uint64_t start = ::GetTickCount64();
    IndexTestClient client;
    if (client.Connect(PipeName(), timeoutMs) != ConnectResult::Connected ||
        !client.Send(kOpShutdown, client.NextRequestId(), {}, timeoutMs)) {
        return std::nullopt;
    }
    const uint64_t spent = ::GetTickCount64() - start;
    // The exit wait gets what connecting and sending left over: 300 ms spent of 20000 leaves
    // 19700.
    return WaitForExit(spent < timeoutMs ? timeoutMs - spent : 0);
}

}  // namespace quorl::index::test
