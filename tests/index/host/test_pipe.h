#pragma once

// One connected pipe for tests of the index host's pipe code: the overlapped server end the host
// uses and a plain client end, on a name of this process that no other test uses.

#include "common/unique_handle.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace quorl::index::test {

struct PipePair {
    common::UniqueFile server;
    common::UniqueFile client;
};

inline PipePair ConnectTestPipe() {
    static std::atomic<int> next{0};
    const std::wstring name = L"\\\\.\\pipe\\QuorlTest.HostPipe." +
                              std::to_wstring(::GetCurrentProcessId()) + L"." +
                              std::to_wstring(next++);
    PipePair pair;
    pair.server = common::UniqueFile(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
        65536, 0, nullptr));
    if (!pair.server) return pair;
    pair.client = common::UniqueFile(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
    common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    // The client is already there, so this returns at once (ERROR_PIPE_CONNECTED) in practice.
    if (!::ConnectNamedPipe(pair.server.Get(), &overlapped) &&
        ::GetLastError() == ERROR_IO_PENDING) {
        DWORD ignored = 0;
        ::GetOverlappedResult(pair.server.Get(), &overlapped, &ignored, TRUE);
    }
    return pair;
}

inline bool WriteAll(HANDLE pipe, const uint8_t* bytes, DWORD count) {
    DWORD written = 0;
    return ::WriteFile(pipe, bytes, count, &written, nullptr) && written == count;
}

}  // namespace quorl::index::test
