/*
 * Tests how request frames are read from a real pipe: the client end writes raw bytes and
 * ReadRequestFrame parses them at the server end. An unknown op still counts as a complete frame,
 * while a wrong magic or too great a length is malformed. The later tests cover a header that
 * stops short and two frames sent back to back.
 */
#include "index/host/request_frame.h"

#include "index/host/index_protocol.h"
#include "tests/index/host/test_pipe.h"
#include "tests/index/host/wire_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorl::index {
namespace {

using test::WireWriter;

// The stated length and the payload bytes really written are separate, so a header can promise a
// payload that never follows.
std::vector<uint8_t> Frame(const char* magic, uint32_t op, uint32_t id, uint32_t length,
                           size_t payloadBytes) {
    WireWriter writer;
    writer.Ascii(magic).U32(op).U32(id).U32(length).Zeros(payloadBytes);
    return writer.bytes();
}

struct FrameCase {
    const char* name;
    std::vector<uint8_t> bytes;
    FrameRead result;
    uint32_t op;
    size_t payloadBytes;
};

TEST(RequestFrame, FramesAreReadOrRefused) {
    const FrameCase cases[] = {
        {"status request", Frame("QIDX", 1, 5, 0, 0), FrameRead::Complete, 1, 0},
        {"unknown op with its payload", Frame("QIDX", 42, 6, 3, 3), FrameRead::Complete, 42, 3},
        {"query-sized request", Frame("QIDX", 2, 7, 1000, 1000), FrameRead::Complete, 2, 1000},
        {"another pipe's magic", Frame("QRLS", 1, 8, 0, 0), FrameRead::Malformed, 1, 0},
        // The payload is not there at all: a reader that waited for it would time out instead.
        {"too long a payload", Frame("QIDX", 2, 9, kMaxRequestPayload + 1, 0),
         FrameRead::Malformed, 2, 0},
    };
    for (const FrameCase& c : cases) {
        test::PipePair pipe = test::ConnectTestPipe();
        ASSERT_TRUE(pipe.server && pipe.client) << c.name;
        ASSERT_TRUE(test::WriteAll(pipe.client.Get(), c.bytes.data(),
                                   static_cast<DWORD>(c.bytes.size())))
            << c.name;
        RequestFrame frame;
        EXPECT_EQ(ReadRequestFrame(pipe.server.Get(), {}, frame), c.result) << c.name;
        // Holds for the refused rows too: the header is filled in even when the frame is
        // malformed, while the payload stays empty.
        EXPECT_EQ(frame.header.op, c.op) << c.name;
        EXPECT_EQ(frame.payload.size(), c.payloadBytes) << c.name;
    }
}

TEST(RequestFrame, AHeaderThatStallsHalfWayIsDropped) {
    test::PipePair pipe = test::ConnectTestPipe();
    ASSERT_TRUE(pipe.server && pipe.client);
    const std::vector<uint8_t> bytes = Frame("QIDX", 1, 1, 0, 0);
    // Seven bytes are the four of the magic and three of the op's four, so the header can't be
    // completed.
    ASSERT_TRUE(test::WriteAll(pipe.client.Get(), bytes.data(), 7));
    auto ticks = std::make_shared<uint64_t>(0);
    // Each look at this clock moves it on by 1000 ms, so the deadline passes without the test
    // waiting that long in real time.
    const TransferControl control{{}, [ticks] { return *ticks += 1000; }};
    RequestFrame frame;
    EXPECT_EQ(ReadRequestFrame(pipe.server.Get(), control, frame), FrameRead::Failed);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST(RequestFrame, AnIgnoredOpsPayloadDoesNotSpillIntoTheNextFrame) {
    test::PipePair pipe = test::ConnectTestPipe();
    ASSERT_TRUE(pipe.server && pipe.client);
    // Both frames are in the pipe before the first read. Were the five payload bytes left unread,
    // the second read would take them for the start of a header and never see the magic where it
    // belongs.
    std::vector<uint8_t> bytes = Frame("QIDX", 42, 1, 5, 5);
    const std::vector<uint8_t> status = Frame("QIDX", 1, 2, 0, 0);
    bytes.insert(bytes.end(), status.begin(), status.end());
    ASSERT_TRUE(test::WriteAll(pipe.client.Get(), bytes.data(), static_cast<DWORD>(bytes.size())));
    RequestFrame frame;
    ASSERT_EQ(ReadRequestFrame(pipe.server.Get(), {}, frame), FrameRead::Complete);
    EXPECT_EQ(frame.header.op, 42u);
    ASSERT_EQ(ReadRequestFrame(pipe.server.Get(), {}, frame), FrameRead::Complete);
    EXPECT_EQ(frame.header.op, 1u);
    EXPECT_EQ(frame.header.requestId, 2u);
}

}  // namespace
}  // namespace quorl::index
