/*
 * Decides whether the bytes at a position hold one whole version 2.0 journal record, without
 * changing anything. The checks run from the outside in: room for the fixed part, version, record
 * length, then the name's place and size. Each one relies on those before it, so their order must
 * stay.
 */
#include "index/engine/usn_record_check.h"

#include <cstring>

#include "index/engine/usn_record.h"

namespace quorl::index {

namespace {

static_assert(offsetof(USN_RECORD_V2, FileName) == kUsnRecordV2FixedBytes);

template <typename T>
T ReadUsnField(const unsigned char* bytes, size_t offset) noexcept {
    T value;
    // Copied rather than read through a cast pointer, which would need an aligned address.
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

}  // namespace

UsnRecordFault CheckUsnRecordV2(const void* record, size_t available) noexcept {
    if (record == nullptr || available < kUsnRecordV2FixedBytes) return UsnRecordFault::TooShort;
    const auto* bytes = static_cast<const unsigned char*>(record);
    if (ReadUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, MajorVersion)) != 2 ||
        ReadUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, MinorVersion)) != 0) {
        return UsnRecordFault::Version;
    }
    const auto length = ReadUsnField<uint32_t>(bytes, offsetof(USN_RECORD_V2, RecordLength));
    if (length < kUsnRecordV2FixedBytes || length > available) return UsnRecordFault::BadLength;
    if (length % 8 != 0) return UsnRecordFault::UnalignedLength;
    const auto name_offset = ReadUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, FileNameOffset));
    const auto name_length = ReadUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, FileNameLength));
    if (name_offset < kUsnRecordV2FixedBytes || name_offset % 2 != 0 || name_offset > length) {
        return UsnRecordFault::BadNameOffset;
    }
    if (name_length % 2 != 0) return UsnRecordFault::OddNameLength;
    // The offset was held to the length above, so the subtraction cannot wrap. With length 72 and
    // offset 60, a 12-byte name fits and a 14-byte one does not.
    if (name_length > length - name_offset) return UsnRecordFault::NameOutside;
    return UsnRecordFault::None;
}

}  // namespace quorl::index
