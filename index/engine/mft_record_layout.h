#pragma once

// Field access shared by the record parser and the run-list reader: little-endian loads that do
// not assume alignment, the FILE header checks and the attribute walk, each bounded by the record.

#include "index/engine/mft_record.h"

#include <cstdint>
#include <cstring>

namespace quorl::index {

inline uint16_t MftLoad16(const unsigned char* at) {
    uint16_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline uint32_t MftLoad32(const unsigned char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline uint64_t MftLoad64(const unsigned char* at) {
    uint64_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline constexpr uint32_t kMftFileSignature = 0x454C4946;  // "FILE"
// The FILE header up to its update sequence array; nothing shorter is a record.
inline constexpr uint32_t kMftRecordHeaderBytes = 42;
inline constexpr uint32_t kMftEndOfAttributes = 0xFFFFFFFF;
inline constexpr uint32_t kMftStandardInformation = 0x10;
inline constexpr uint32_t kMftAttributeList = 0x20;
inline constexpr uint32_t kMftFileName = 0x30;
inline constexpr uint32_t kMftData = 0x80;
inline constexpr uint16_t kMftRecordInUse = 0x0001;
inline constexpr uint16_t kMftRecordDirectory = 0x0002;
// A non-resident attribute header is read up to its data size at 0x30.
inline constexpr uint32_t kMftNonResidentHeaderBytes = 64;
// $FILE_NAME's fixed part; the name follows at 0x42.
inline constexpr uint32_t kMftFileNameFixedBytes = 66;

struct MftRecordHeader {
    uint16_t sequence = 0;
    uint16_t flags = 0;
    uint32_t bytesInUse = 0;
    uint16_t firstAttribute = 0;
    uint64_t baseReference = 0;
};

// Signature, update sequence repair and header bounds; the in-use flag is the caller's to test.
inline bool MftCheckRecord(unsigned char* record, uint32_t recordSize, uint32_t sectorSize, MftRecordHeader& header) {
    if (recordSize < kMftRecordHeaderBytes) return false;
    if (MftLoad32(record) != kMftFileSignature) return false;
    if (!ApplyFileRecordFixups(record, recordSize, sectorSize)) return false;
    header.sequence = MftLoad16(record + 0x10);
    header.firstAttribute = MftLoad16(record + 0x14);
    header.flags = MftLoad16(record + 0x16);
    header.bytesInUse = MftLoad32(record + 0x18);
    header.baseReference = MftLoad64(record + 0x20);
    return header.bytesInUse <= recordSize && header.firstAttribute >= kMftRecordHeaderBytes &&
           header.firstAttribute <= header.bytesInUse;
}

// Calls visit(attribute, type, length) for each attribute within the bytes in use; a length that
// is too short or runs past them ends the walk, as does visit returning false.
template <typename Visit>
void MftWalkAttributes(const unsigned char* record, const MftRecordHeader& header, Visit&& visit) {
    uint32_t at = header.firstAttribute;
    const uint32_t end = header.bytesInUse;
    while (end - at >= 16) {
        const unsigned char* attribute = record + at;
        const uint32_t type = MftLoad32(attribute);
        if (type == kMftEndOfAttributes) return;
        const uint32_t length = MftLoad32(attribute + 4);
        if (length < 16 || length > end - at) return;
        if (!visit(attribute, type, length)) return;
        at += length;
    }
}

inline bool MftIsNonResident(const unsigned char* attribute) { return attribute[8] != 0; }
inline uint8_t MftAttributeNameLength(const unsigned char* attribute) { return attribute[9]; }

// The value of a resident attribute when its offset and length lie inside the attribute.
inline bool MftResidentValue(const unsigned char* attribute, uint32_t length, const unsigned char*& value,
                             uint32_t& valueLength) {
    if (length < 24) return false;
    const uint32_t size = MftLoad32(attribute + 0x10);
    const uint16_t offset = MftLoad16(attribute + 0x14);
    if (offset < 24 || offset > length || size > length - offset) return false;
    value = attribute + offset;
    valueLength = size;
    return true;
}

}  // namespace quorl::index
