#pragma once

// A client of the index pipe for the pipe server's tests: it opens the pipe, writes whatever bytes
// a test hands it and reads whole frames back with its own reading of the header, never with the
// host's code. Every read waits at most a bound, so a host that answers nothing fails the test
// instead of hanging it.

#include "common/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quorl::index::test {

inline constexpr DWORD kClientWaitMs = 10000;

struct ReceivedFrame {
    char magic[5] = {};
    uint32_t op = 0;
    uint32_t requestId = 0;
    std::vector<uint8_t> payload;
};

enum class ClientRead {
    Frame,     // a whole frame came
    Closed,    // the host closed the connection before a single byte of another frame
    TimedOut,  // nothing came within the bound
    Broken,    // part of a frame came, then nothing or the end
};

class RawIndexClient {
public:
    // Opens the pipe; Open() tells whether it worked and error() why not.
    explicit RawIndexClient(const std::wstring& name) {
        pipe_ = common::UniqueFile(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                                 nullptr));
        error_ = pipe_ ? ERROR_SUCCESS : ::GetLastError();
    }

    bool Open() const { return static_cast<bool>(pipe_); }
    DWORD error() const { return error_; }
    HANDLE pipe() const { return pipe_.Get(); }
    void Close() { pipe_.Reset(); }

    bool Write(const std::vector<uint8_t>& bytes) {
        DWORD moved = 0;
        return Transfer(const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), true,
                        moved) &&
               moved == bytes.size();
    }

    ClientRead Read(ReceivedFrame& frame) {
        uint8_t header[16] = {};
        const ClientRead got = ReadExactly(header, sizeof header, true);
        if (got != ClientRead::Frame) return got;
        std::memcpy(frame.magic, header, 4);
        std::memcpy(&frame.op, header + 4, 4);
        std::memcpy(&frame.requestId, header + 8, 4);
        uint32_t length = 0;
        std::memcpy(&length, header + 12, 4);
        frame.payload.assign(length, 0);
        if (length == 0) return ClientRead::Frame;
        return ReadExactly(frame.payload.data(), length, false);
    }

private:
    ClientRead ReadExactly(uint8_t* bytes, DWORD count, bool frameStart) {
        DWORD done = 0;
        while (done < count) {
            DWORD moved = 0;
            if (!Transfer(bytes + done, count - done, false, moved)) {
                if (error_ == WAIT_TIMEOUT) return done == 0 && frameStart ? ClientRead::TimedOut : ClientRead::Broken;
                return done == 0 && frameStart ? ClientRead::Closed : ClientRead::Broken;
            }
            done += moved;
        }
        return ClientRead::Frame;
    }

    // One overlapped read or write, waited for at most kClientWaitMs.
    bool Transfer(uint8_t* bytes, DWORD count, bool write, DWORD& moved) {
        common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.Get();
        const BOOL started = write ? ::WriteFile(pipe_.Get(), bytes, count, nullptr, &overlapped)
                                   : ::ReadFile(pipe_.Get(), bytes, count, nullptr, &overlapped);
        if (!started && ::GetLastError() != ERROR_IO_PENDING) {
            error_ = ::GetLastError();
            return false;
        }
        if (::WaitForSingleObject(event.Get(), kClientWaitMs) != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe_.Get(), &overlapped);
            ::GetOverlappedResult(pipe_.Get(), &overlapped, &moved, TRUE);
            error_ = WAIT_TIMEOUT;
            return false;
        }
        if (!::GetOverlappedResult(pipe_.Get(), &overlapped, &moved, FALSE)) {
            error_ = ::GetLastError();
            return false;
        }
        if (moved == 0) {
            error_ = ERROR_BROKEN_PIPE;
            return false;
        }
        return true;
    }

    common::UniqueFile pipe_;
    DWORD error_ = ERROR_SUCCESS;
};

}  // namespace quorl::index::test
