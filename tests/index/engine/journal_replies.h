#pragma once

// Answers of the fake device's journal reads, and how long the journal tests wait for the threads
// they start before they call one stuck.

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/index/engine/fake_volume_access.h"

namespace quorl::index::test {

inline constexpr DWORD kJournalStuckMs = 20000;

// A read that returns these bytes whole.
inline FakeVolumeAccess::DeviceReply ReplyOf(std::vector<unsigned char> bytes) {
    FakeVolumeAccess::DeviceReply reply;
    reply.bytes = std::move(bytes);
    return reply;
}

// A read that fails with the error.
inline FakeVolumeAccess::DeviceReply ErrorReply(uint32_t error) {
    FakeVolumeAccess::DeviceReply reply;
    reply.error = error;
    return reply;
}

}  // namespace quorl::index::test
