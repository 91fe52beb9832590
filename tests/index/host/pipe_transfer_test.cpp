#include "index/host/pipe_transfer.h"

#include "common/unique_handle.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace quorl::index {
namespace {

// One connected pipe: the overlapped server end the host uses and a plain client end.
struct PipePair {
    common::UniqueFile server;
    common::UniqueFile client;
};

PipePair Connect() {
    static std::atomic<int> next{0};
    const std::wstring name = L"\\\\.\\pipe\\QuorlTest.Transfer." +
                              std::to_wstring(::GetCurrentProcessId()) + L"." +
                              std::to_wstring(next++);
    PipePair pair;
    pair.server = common::UniqueFile(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
        65536, 0, nullptr));
    if (!pair.server) return pair;
    pair.client = common::UniqueFile(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    if (!::ConnectNamedPipe(pair.server.Get(), &overlapped)) {
        const DWORD error = ::GetLastError();
        DWORD ignored = 0;
        if (error == ERROR_IO_PENDING) {
            ::GetOverlappedResult(pair.server.Get(), &overlapped, &ignored, TRUE);
        }
    }
    return pair;
}

bool WriteAll(HANDLE pipe, const uint8_t* bytes, DWORD count) {
    DWORD written = 0;
    return ::WriteFile(pipe, bytes, count, &written, nullptr) && written == count;
}

// A clock that moves a second on every reading, so a deadline passes after a few slices.
TransferControl SteppingClock() {
    auto ticks = std::make_shared<uint64_t>(0);
    return TransferControl{{}, [ticks] { return *ticks += 1000; }};
}

constexpr std::array<uint8_t, 16> kHeader = {'Q', 'I', 'D', 'X', 1, 0, 0, 0,
                                             9, 0, 0, 0, 0, 0, 0, 0};

TEST(PipeTransfer, AHeaderSentInPiecesIsReadWhole) {
    PipePair pipe = Connect();
    ASSERT_TRUE(pipe.server && pipe.client);
    ASSERT_TRUE(WriteAll(pipe.client.Get(), kHeader.data(), 6));
    ASSERT_TRUE(WriteAll(pipe.client.Get(), kHeader.data() + 6, 10));
    std::array<uint8_t, 16> read{};
    ASSERT_TRUE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, 0, {}));
    EXPECT_EQ(read, kHeader);
}

TEST(PipeTransfer, AWrittenFrameReachesThePeer) {
    PipePair pipe = Connect();
    ASSERT_TRUE(pipe.server && pipe.client);
    std::array<uint8_t, 16> sent = kHeader;
    ASSERT_TRUE(PipeTransfer(pipe.server.Get(), sent.data(), 16, true, 0, {}));
    std::array<uint8_t, 16> read{};
    DWORD got = 0;
    ASSERT_TRUE(::ReadFile(pipe.client.Get(), read.data(), 16, &got, nullptr));
    EXPECT_EQ(got, 16u);
    EXPECT_EQ(read, kHeader);
}

TEST(PipeTransfer, AHalfFrameThatStallsTimesOut) {
    PipePair pipe = Connect();
    ASSERT_TRUE(pipe.server && pipe.client);
    ASSERT_TRUE(WriteAll(pipe.client.Get(), kHeader.data(), 6));
    const TransferControl control = SteppingClock();
    const uint64_t deadline = control.now() + kFrameTransferMs;
    std::array<uint8_t, 16> read{};
    EXPECT_FALSE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, deadline, control));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST(PipeTransfer, AStopEndsAPendingRead) {
    PipePair pipe = Connect();
    ASSERT_TRUE(pipe.server && pipe.client);
    int checks = 0;
    const TransferControl control{[&] { return ++checks < 2; }, {}};
    std::array<uint8_t, 16> read{};
    EXPECT_FALSE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, 0, control));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST(PipeTransfer, APeerThatLeftFailsTheRead) {
    PipePair pipe = Connect();
    ASSERT_TRUE(pipe.server && pipe.client);
    pipe.client.Reset();
    std::array<uint8_t, 16> read{};
    EXPECT_FALSE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, 0, {}));
    const DWORD error = ::GetLastError();
    EXPECT_TRUE(error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) << error;
}

}  // namespace
}  // namespace quorl::index
