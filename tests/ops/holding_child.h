#pragma once

// A stand-in holder of a file for the tests of the file-in-use road: Wine's Restart Manager names
// no holder, so a test names a process of its own through QUORL_TEST_LOCK_HOLDERS while it lives.

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/unique_handle.h"

namespace quorl::test {

// A process of the system's own command processor, suspended so that it does nothing, that the
// Restart Manager would name as a holder; Wine's names none, so the test names it itself.
class HoldingChild {
public:
    HoldingChild() {
        wchar_t folder[MAX_PATH] = {};
        GetSystemDirectoryW(folder, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(folder) + L"\\cmd.exe\" /c exit";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &info)) {
            return;
        }
        process_.Reset(info.hProcess);
        const common::UniqueKernelHandle thread(info.hThread);
        id = info.dwProcessId;
        SetEnvironmentVariableW(L"QUORL_TEST_LOCK_HOLDERS", std::to_wstring(id).c_str());
    }
    ~HoldingChild() {
        SetEnvironmentVariableW(L"QUORL_TEST_LOCK_HOLDERS", nullptr);
        if (process_ && !Ended()) {
            TerminateProcess(process_.Get(), 0);
            WaitForSingleObject(process_.Get(), 10000);
        }
    }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    bool Ended() const { return WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0; }
    // Waits for the end that something else brought about.
    bool WaitEnded() const { return WaitForSingleObject(process_.Get(), 10000) == WAIT_OBJECT_0; }

    uint32_t id = 0;

private:
    common::UniqueKernelHandle process_;
};

}  // namespace quorl::test
