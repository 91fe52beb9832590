/*
 * Checks the framing layer both over a real named pipe and in memory. The pipe tests open both
 * ends in this process, write whole frames or raw bytes at the client end and read them at the
 * server end, then look at the result, the last error and what is still in the pipe. The memory
 * tests hold Writer, Reader and ToHex to exact bytes and limits. Frames carry one fixed token,
 * while each pair of pipe ends gets its own name, so a test does not depend on another's pipe.
 */
#include "ops/elevated_client/elevated_frame.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "ops/elevated_client/elevated_pipe.h"

namespace quorl::elevated {
namespace {

// Sixteen different non-zero bytes, so a token copied to the wrong offset or cut short shows up in
// the layout test.
const Token kFrameTestToken = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Both ends of a fresh authorized pipe in this process: the server as the main program makes it,
// the client opened as the helper opens it.
struct FramePipePair {
    common::UniqueFile server;
    common::UniqueFile client;

    // The counter replaces only the first token byte, and only for the pipe name; the frames
    // themselves still carry kFrameTestToken. The cast to a byte makes names repeat after 256
    // pairs.
    FramePipePair() {
        static int counter = 0;
        Token token = kFrameTestToken;
        token[0] = static_cast<uint8_t>(++counter);
        const std::wstring name = ops::ElevatedPipeName(::GetCurrentProcessId(), token);
        // The server end has to exist first, because the client opens the name with OPEN_EXISTING.
        server = ops::CreateElevatedPipe(name);
        client = common::UniqueFile(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    }
};

// Raw bytes as a peer that does not follow the rules would write them.
void WriteRawBytes(HANDLE pipe, const void* bytes, uint32_t size) {
    // PipeIo takes one non-const buffer for both directions, hence the cast; true selects writing.
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(PipeIo(pipe, nullptr, const_cast<void*>(bytes), size, true, {}, 5000));
}

// Fills in a header that ReadFrame would accept, so that a test can spoil a single field. The
// length is only what the header claims; the caller has to write that many bytes itself.
FrameHeader GoodHeader(uint32_t payload_length) {
    FrameHeader header{};
    std::memcpy(header.magic, kMagic.data(), 4);
    header.version = kVersion;
    header.type = kProgress;
    header.payloadLength = payload_length;
    header.sequence = 9;
    std::memcpy(header.token, kFrameTestToken.data(), kTokenBytes);
    return header;
}

// Numbers are little-endian: length 0x01020304 puts 04 at byte 8 and 01 at byte 11. The eight-byte
// sequence starts at 12 and the token directly after it at 20, so padding added to the struct
// would fail here.
TEST(ElevatedFrameTest, HeaderLayoutIsTheWireLayout) {
    FrameHeader header = GoodHeader(0x01020304);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "SRQE");
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[6], kProgress);
    EXPECT_EQ(bytes[8], 0x04);
    EXPECT_EQ(bytes[11], 0x01);
    EXPECT_EQ(bytes[12], 9);
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes[35], 16);
}

TEST(ElevatedFrameTest, BadHeadersAreRefusedBeforeTheirPayload) {
    // Each case spoils one field of an otherwise good header, so the refusal can come only from
    // that field.
    struct Case {
        const char* name;
        void (*spoil)(FrameHeader&);
    };
    const Case cases[] = {
        {"version 2", [](FrameHeader& h) { h.version = 2; }},
        {"length 1,048,577", [](FrameHeader& h) { h.payloadLength = kMaxPayload + 1; }},
        {"foreign token", [](FrameHeader& h) { h.token[7] ^= 0xFF; }},
        {"type 0", [](FrameHeader& h) { h.type = 0; }},
        {"type 15", [](FrameHeader& h) { h.type = 15; }},
        {"magic", [](FrameHeader& h) { h.magic[3] = 'X'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePipePair pair;
        ASSERT_TRUE(pair.server && pair.client);
        FrameHeader header = GoodHeader(4);
        c.spoil(header);
        // Stands in for the payload. Its four bytes match the length that GoodHeader(4) claims,
        // except in the case that spoils the length.
        const uint32_t marker = 0xA1B2C3D4;
        WriteRawBytes(pair.client.Get(), &header, sizeof(header));
        WriteRawBytes(pair.client.Get(), &marker, sizeof(marker));

        FrameHeader read{};
        std::vector<uint8_t> payload;
        ::SetLastError(0);
        EXPECT_FALSE(ReadFrame(pair.server.Get(), nullptr, kFrameTestToken, read, payload, {}, 5000));
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        // The four bytes after the header are still in the pipe: nothing of the payload was read.
        uint32_t left = 0;
        // Reads past the frame layer. Had ReadFrame taken any of the marker, this read would lack
        // bytes and run into its five seconds.
        ASSERT_TRUE(PipeIo(pair.server.Get(), nullptr, &left, sizeof(left), false, {}, 5000));
        EXPECT_EQ(left, marker);
    }
}

TEST(ElevatedFrameTest, FramesOfEveryTypeAndTheLargestPayloadCrossThePipe) {
    FramePipePair pair;
    ASSERT_TRUE(pair.server && pair.client);
    Writer largest;
    std::vector<uint8_t> filler(kMaxPayload);
    // Multiplying by 7 modulo 256 runs through all 256 byte values before repeating (0, 7, ...
    // 252, 3), so a lost or shifted piece would nearly always change the comparison.
    for (size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<uint8_t>(i * 7);
    largest.AppendRaw(filler.data(), filler.size());
    // A payload of exactly kMaxPayload bytes is still allowed.
    ASSERT_TRUE(largest.ok());

    // Writing runs on its own thread because a write larger than the pipe can buffer waits until
    // the other end reads.
    std::thread writer_thread([&] {
        for (uint16_t type = kFirstMessageType; type <= kLastMessageType; ++type) {
            Writer small;
            small.AppendU64(type);
            // The sequence is ten times the type, so a reader that mixed up the two fields would
            // be noticed.
            EXPECT_TRUE(WriteFrame(pair.client.Get(), nullptr, kFrameTestToken, type, type * 10u, small, 10000));
        }
        EXPECT_TRUE(WriteFrame(pair.client.Get(), nullptr, kFrameTestToken, kProgress, 1, largest, 10000));
    });
    for (uint16_t type = kFirstMessageType; type <= kLastMessageType; ++type) {
        FrameHeader header{};
        std::vector<uint8_t> payload;
        ASSERT_TRUE(ReadFrame(pair.server.Get(), nullptr, kFrameTestToken, header, payload, {}, 10000));
        EXPECT_EQ(header.type, type);
        EXPECT_EQ(header.sequence, type * 10u);
        Reader reader(payload);
        EXPECT_EQ(reader.ReadU64(), type);
        EXPECT_TRUE(reader.Complete());
    }
    FrameHeader header{};
    std::vector<uint8_t> payload;
    ASSERT_TRUE(ReadFrame(pair.server.Get(), nullptr, kFrameTestToken, header, payload, {}, 10000));
    EXPECT_EQ(payload, filler);
    writer_thread.join();
}

TEST(ElevatedFrameTest, AWriterThatIsNotOkSendsNothing) {
    FramePipePair pair;
    ASSERT_TRUE(pair.server && pair.client);
    Writer broken;
    // One unit over the string limit is enough to put the writer in its failed state.
    broken.AppendString(std::wstring(kMaxStringUnits + 1, L'a'));
    ASSERT_FALSE(broken.ok());
    ::SetLastError(0);
    EXPECT_FALSE(WriteFrame(pair.client.Get(), nullptr, kFrameTestToken, kProgress, 1, broken, 1000));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    // Starts at 1 so that the zero below must come from PeekNamedPipe, which looks without waiting
    // for data.
    DWORD available = 1;
    ASSERT_TRUE(::PeekNamedPipe(pair.server.Get(), nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(available, 0u);
}

// All steps share one pipe, so their order matters: each failed wait must leave it usable for the
// next, and the client is closed last.
TEST(ElevatedFrameTest, WaitsEndByTimeOutKeepWaitingOrAbort) {
    FramePipePair pair;
    ASSERT_TRUE(pair.server && pair.client);
    FrameHeader header{};
    std::vector<uint8_t> payload;

    ::SetLastError(0);
    EXPECT_FALSE(ReadFrame(pair.server.Get(), nullptr, kFrameTestToken, header, payload, {}, 200));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));

    int asked = 0;
    ::SetLastError(0);
    // With no time limit, only the callback can end this wait. It answers true on the first and
    // second call and false on the third, which is reported as a timeout too.
    EXPECT_FALSE(ReadFrame(pair.server.Get(), nullptr, kFrameTestToken, header, payload,
                           [&] { return ++asked < 3; }, kNoTimeout));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(asked, 3);

    // Manual-reset and already signalled, so the abort is pending before the read starts. It gives
    // the same error as a peer that has gone.
    common::UniqueKernelHandle abort_event(::CreateEventW(nullptr, TRUE, TRUE, nullptr));
    ::SetLastError(0);
    EXPECT_FALSE(ReadFrame(pair.server.Get(), abort_event.Get(), kFrameTestToken, header, payload, {}, kNoTimeout));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));

    // After the cancelled reads the pipe still carries a whole frame.
    ASSERT_TRUE(WriteFrame(pair.client.Get(), nullptr, kFrameTestToken, kHello, 0, Writer(), 1000));
    EXPECT_TRUE(ReadFrame(pair.server.Get(), nullptr, kFrameTestToken, header, payload, {}, 1000));
    EXPECT_EQ(header.type, kHello);

    pair.client.Reset();
    ::SetLastError(0);
    EXPECT_FALSE(ReadFrame(pair.server.Get(), nullptr, kFrameTestToken, header, payload, {}, 1000));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

TEST(ElevatedFrameTest, WriterKeepsToThePayloadAndStringLimits) {
    Writer exact;
    // Leaves room for exactly the four bytes of the next AppendU32, which brings the payload to
    // its limit.
    exact.AppendRaw(std::vector<uint8_t>(kMaxPayload - 4).data(), kMaxPayload - 4);
    exact.AppendU32(7);
    EXPECT_TRUE(exact.ok());
    EXPECT_EQ(exact.bytes().size(), kMaxPayload);
    // An append that does not fit fails the writer but leaves the bytes already there unchanged.
    exact.AppendRaw("x", 1);
    EXPECT_FALSE(exact.ok());
    EXPECT_EQ(exact.bytes().size(), kMaxPayload);

    Writer longest;
    longest.AppendString(std::wstring(kMaxStringUnits, L'a'));
    EXPECT_TRUE(longest.ok());
    // A four-byte count, then two bytes per unit: 32,760 units make 65,524 bytes.
    EXPECT_EQ(longest.bytes().size(), 4u + 2u * kMaxStringUnits);
    Writer too_long;
    too_long.AppendString(std::wstring(kMaxStringUnits + 1, L'a'));
    EXPECT_FALSE(too_long.ok());
    // Not even the count of a refused string is left behind.
    EXPECT_TRUE(too_long.bytes().empty());

    Writer flags;
    flags.AppendBool(true);
    EXPECT_EQ(flags.bytes(), (std::vector<uint8_t>{1, 0, 0, 0}));
}

// Builds the wire form by hand instead of with Writer, so the count may disagree with the units. A
// count of 2 with 'h', 'i' gives 02 00 00 00 68 00 69 00.
std::vector<uint8_t> StringPayload(uint32_t count, const std::vector<uint16_t>& units) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &count, 4);
    for (uint16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// The text returned and the verdict on the payload are separate: a zero unit or a trailing byte
// still yields the text, yet Complete() is false.
TEST(ElevatedFrameTest, ReaderJudgesStringsAndTheWholePayload) {
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        std::wstring text;
        bool complete;
    };
    const Case cases[] = {
        {"two units", StringPayload(2, {'h', 'i'}), L"hi", true},
        {"empty", StringPayload(0, {}), L"", true},
        {"zero unit inside", StringPayload(3, {'a', 0, 'b'}), std::wstring(L"a\0b", 3), false},
        {"count over what remains", StringPayload(3, {'a', 'b'}), L"", false},
        {"32,761 units", StringPayload(kMaxStringUnits + 1, std::vector<uint16_t>(kMaxStringUnits + 1, 'a')), L"",
         false},
        {"trailing byte", [] { auto b = StringPayload(1, {'a'}); b.push_back(0); return b; }(), L"a", false},
        {"count cut short", std::vector<uint8_t>{1, 0}, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.payload);
        EXPECT_EQ(reader.ReadString(), c.text);
        EXPECT_EQ(reader.Complete(), c.complete);
    }
    // Three bytes cannot hold a 32-bit number, so the read gives 0 and marks the reader as failed.
    Reader past_end(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(past_end.ReadU32(), 0u);
    EXPECT_FALSE(past_end.ok());
}

// 0x0F must become "0f", keeping its leading zero. The pipe name joins the process id in decimal
// with the token's 32 hex digits.
TEST(ElevatedFrameTest, ToHexIsLowerCaseHighNibbleFirst) {
    const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(ToHex(bytes, 4), L"000fa5ff");
    EXPECT_EQ(ops::ElevatedPipeName(4242, kFrameTestToken),
              L"\\\\.\\pipe\\Quorl.Elevated.4242.0102030405060708090a0b0c0d0e0f10");
}

}  // namespace
}  // namespace quorl::elevated
