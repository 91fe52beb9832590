/*
 * Drives PipeTransfer over a connected test pipe and checks reads, writes, a deadline, a stop and
 * a departed peer. The server end goes through PipeTransfer while the client end is worked by
 * plain pipe calls, so the two sides check each other. Failures are told apart by the thread's
 * last error, which has to be read right after the call.
 */
#include "index/host/pipe_transfer.h"

#include "tests/index/host/test_pipe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

namespace quorl::index {
namespace {

using test::ConnectTestPipe;
using test::PipePair;
using test::WriteAll;

// A clock that moves a second on every reading, so a deadline passes after a few slices.
TransferControl SteppingClock() {
    // The lambda captures the pointer by value, so copies of the control share one counter that
    // outlives this function. Readings run 1000, 2000, 3000.
    auto ticks = std::make_shared<uint64_t>(0);
    return TransferControl{{}, [ticks] { return *ticks += 1000; }};
}

constexpr std::array<uint8_t, 16> kHeader = {'Q', 'I', 'D', 'X', 1, 0, 0, 0,
                                             9, 0, 0, 0, 0, 0, 0, 0};

TEST(PipeTransfer, AHeaderSentInPiecesIsReadWhole) {
    PipePair pipe = ConnectTestPipe();
    ASSERT_TRUE(pipe.server && pipe.client);
    ASSERT_TRUE(WriteAll(pipe.client.Get(), kHeader.data(), 6));
    ASSERT_TRUE(WriteAll(pipe.client.Get(), kHeader.data() + 6, 10));
    std::array<uint8_t, 16> read{};
    ASSERT_TRUE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, 0, {}));
    EXPECT_EQ(read, kHeader);
}

TEST(PipeTransfer, AWrittenFrameReachesThePeer) {
    PipePair pipe = ConnectTestPipe();
    ASSERT_TRUE(pipe.server && pipe.client);
    // The buffer parameter also receives reads, so the constant header is copied into a mutable
    // array before it is sent.
    std::array<uint8_t, 16> sent = kHeader;
    ASSERT_TRUE(PipeTransfer(pipe.server.Get(), sent.data(), 16, true, 0, {}));
    std::array<uint8_t, 16> read{};
    DWORD got = 0;
    ASSERT_TRUE(::ReadFile(pipe.client.Get(), read.data(), 16, &got, nullptr));
    EXPECT_EQ(got, 16u);
    EXPECT_EQ(read, kHeader);
}

TEST(PipeTransfer, AHalfFrameThatStallsTimesOut) {
    PipePair pipe = ConnectTestPipe();
    ASSERT_TRUE(pipe.server && pipe.client);
    ASSERT_TRUE(WriteAll(pipe.client.Get(), kHeader.data(), 6));
    const TransferControl control = SteppingClock();
    // This takes the first reading, 1000. Later readings add a second each, and with 6 of 16 bytes
    // sent only the deadline can end the read.
    const uint64_t deadline = control.now() + kFrameTransferMs;
    std::array<uint8_t, 16> read{};
    EXPECT_FALSE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, deadline, control));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST(PipeTransfer, AStopEndsAPendingRead) {
    PipePair pipe = ConnectTestPipe();
    ASSERT_TRUE(pipe.server && pipe.client);
    int checks = 0;
    // The first check gives 1 < 2 and lets the read go on; the second gives 2 < 2 and stops it.
    const TransferControl control{[&] { return ++checks < 2; }, {}};
    std::array<uint8_t, 16> read{};
    EXPECT_FALSE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, 0, control));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST(PipeTransfer, APeerThatLeftFailsTheRead) {
    PipePair pipe = ConnectTestPipe();
    ASSERT_TRUE(pipe.server && pipe.client);
    pipe.client.Reset();
    std::array<uint8_t, 16> read{};
    EXPECT_FALSE(PipeTransfer(pipe.server.Get(), read.data(), 16, false, 0, {}));
    // Saved before the expectation, whose own work could overwrite the last error.
    const DWORD error = ::GetLastError();
    EXPECT_TRUE(error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) << error;
}

}  // namespace
}  // namespace quorl::index
