#pragma once

// The checks a change-journal record (USN_RECORD_V2) must pass before any of its fields past the
// header is trusted: the journal is read from a device, and a record whose lengths or name do not
// fit would make the code that follows read outside the buffer.

#include <cstddef>
#include <cstdint>

namespace quorl::index {

// The fixed part of a version 2 record, up to where its name may start.
inline constexpr uint32_t kUsnRecordV2FixedBytes = 60;

// What is wrong with a record; the first failing check in this order.
enum class UsnRecordFault : uint8_t {
    None = 0,
    TooShort,        // fewer than the fixed bytes remain
    Version,         // not version 2.0
    BadLength,       // RecordLength below the fixed bytes or past the remaining bytes
    UnalignedLength, // RecordLength not a multiple of 8
    BadNameOffset,   // FileNameOffset below the fixed bytes, odd or past RecordLength
    OddNameLength,   // FileNameLength not a whole number of UTF-16 units
    NameOutside,     // the name runs past RecordLength
};

// Checks the record at `record`, of which `available` bytes may be read (the rest of its batch).
// Reads nothing past them, and makes no assumption about the alignment of `record`.
UsnRecordFault CheckUsnRecordV2(const void* record, size_t available) noexcept;

}  // namespace quorl::index
