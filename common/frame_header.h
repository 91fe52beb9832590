#pragma once

// The 16-byte header that starts every frame on the program's message pipes: four magic bytes
// naming the pipe, the operation or reply code, the request id and the payload's byte count. All
// fields are little-endian, as they lie in memory on x64, so a header is copied as it stands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorl::ipc {

// The shell-host pipe's magic, held by every header built without one of its own. Other pipes set
// their own, so a frame meant for one pipe is refused by the others.
inline constexpr std::array<uint8_t, 4> kDefaultFrameMagic = {'Q', 'R', 'L', 'S'};
inline constexpr size_t kFrameHeaderBytes = 16;

struct FrameHeader {
    std::array<uint8_t, 4> magic = kDefaultFrameMagic;
    uint32_t op = 0;  // the request's operation, or the reply code
    uint32_t requestId = 0;
    uint32_t payloadLength = 0;
};

static_assert(sizeof(FrameHeader) == kFrameHeaderBytes);
static_assert(offsetof(FrameHeader, magic) == 0);
static_assert(offsetof(FrameHeader, op) == 4);
static_assert(offsetof(FrameHeader, requestId) == 8);
static_assert(offsetof(FrameHeader, payloadLength) == 12);

// The header in the first 16 bytes of `bytes`.
inline FrameHeader ReadFrameHeader(const uint8_t* bytes) {
    FrameHeader header;
    std::memcpy(&header, bytes, kFrameHeaderBytes);
    return header;
}

// The header's 16 bytes as they go on the wire.
inline std::array<uint8_t, kFrameHeaderBytes> FrameHeaderBytes(const FrameHeader& header) {
    std::array<uint8_t, kFrameHeaderBytes> bytes{};
    std::memcpy(bytes.data(), &header, kFrameHeaderBytes);
    return bytes;
}

}  // namespace quorl::ipc
