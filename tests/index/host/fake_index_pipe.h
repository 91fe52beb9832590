#pragma once

// The server end of a pipe that a test plays the index host on: one overlapped instance on a
// name no other test uses, whose bytes the test reads and writes itself. Every wait is bounded, so
// a client that never comes or never writes fails the test instead of hanging it.

#include "common/unique_handle.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::index::test {

class FakeIndexPipe {
public:
    // Longer than any wait a passing test makes; only a broken client ever reaches it.
    static constexpr DWORD kBoundMs = 20000;

    FakeIndexPipe() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        static std::atomic<int> next{0};
        name_ = L"\\\\.\\pipe\\QuorlTest.IndexClient." + std::to_wstring(::GetCurrentProcessId()) +
                L"." + std::to_wstring(next++);
        pipe_ = common::UniqueFile(::CreateNamedPipeW(
            name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
            65536, 0, nullptr));
    }

    const std::wstring& Name() const { return name_; }
    bool IsValid() const { return pipe_.IsValid(); }
    HANDLE Handle() const { return pipe_.Get(); }

    // Waits for the client to connect. A client that came and has already closed its end counts:
    // what it wrote can still be read.
    bool Accept() {
        OVERLAPPED overlapped = Fresh();
        if (::ConnectNamedPipe(pipe_.Get(), &overlapped)) return true;
        const DWORD error = ::GetLastError();
        if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return true;
        if (error != ERROR_IO_PENDING) return false;
        DWORD ignored = 0;
        return Finish(overlapped, ignored);
    }

    bool Write(const std::vector<uint8_t>& bytes) {
        OVERLAPPED overlapped = Fresh();
        if (!::WriteFile(pipe_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                         &overlapped) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        DWORD written = 0;
        return Finish(overlapped, written) && written == bytes.size();
    }

    // Exactly `count` bytes from the client.
    bool ReadExactly(size_t count, std::vector<uint8_t>& bytes) {
        bytes.assign(count, 0);
        size_t done = 0;
        while (done < count) {
            DWORD got = 0;
            if (!ReadSome(bytes.data() + done, static_cast<DWORD>(count - done), got)) {
                return false;
            }
            done += got;
        }
        return true;
    }

    // Everything the client has written so far and the server has not read.
    std::vector<uint8_t> Pending() {
        DWORD available = 0;
        std::vector<uint8_t> bytes;
        if (!::PeekNamedPipe(pipe_.Get(), nullptr, 0, nullptr, &available, nullptr)) return bytes;
        if (available > 0 && !ReadExactly(available, bytes)) bytes.clear();
        return bytes;
    }

    // Whether the client closed its end without sending a byte.
    bool ClientLeftSilently() {
        uint8_t byte = 0;
        DWORD got = 0;
        if (ReadSome(&byte, 1, got)) return false;
        const DWORD error = ::GetLastError();
        return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
    }

    // Ends the connection as a host that closes a client would; what the client has not read yet
    // is lost.
    void Disconnect() { ::DisconnectNamedPipe(pipe_.Get()); }

private:
    OVERLAPPED Fresh() {
        ::ResetEvent(event_.Get());
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.Get();
        return overlapped;
    }

    bool ReadSome(void* buffer, DWORD count, DWORD& got) {
        OVERLAPPED overlapped = Fresh();
        if (!::ReadFile(pipe_.Get(), buffer, count, nullptr, &overlapped) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        return Finish(overlapped, got);
    }

    bool Finish(OVERLAPPED& overlapped, DWORD& moved) {
        if (::WaitForSingleObject(event_.Get(), kBoundMs) != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe_.Get(), &overlapped);
            ::GetOverlappedResult(pipe_.Get(), &overlapped, &moved, TRUE);
            ::SetLastError(ERROR_TIMEOUT);
            return false;
        }
        return ::GetOverlappedResult(pipe_.Get(), &overlapped, &moved, FALSE) != FALSE;
    }

    std::wstring name_;
    common::UniqueFile pipe_;
    common::UniqueKernelHandle event_;
};

}  // namespace quorl::index::test
