/*
 * Recovers where the file table lies on the volume from the table's own record.
 * ReadRecordZeroExtents checks and repairs that record in place, picks its unnamed non-resident
 * data attribute and passes the mapping pairs to DecodeDataRuns. Every failure comes back as an
 * empty list, which EnumerateMftRecordsResult answers by assuming one contiguous run.
 */
#include "index/engine/mft_record.h"

#include "index/engine/mft_record_layout.h"

namespace quorl::index {

namespace {

uint64_t MftRunField(const unsigned char* at, unsigned size) {
    uint64_t value = 0;
    // Least significant byte first; a size of 8 shifts by at most 56, and a size of 0 yields 0.
    for (unsigned i = 0; i < size; ++i) value |= uint64_t{at[i]} << (8 * i);
    return value;
}

}  // namespace

bool DecodeDataRuns(const unsigned char* pairs, size_t length, std::vector<MftExtent>& extents) {
    size_t at = 0;
    int64_t lcn = 0;
    while (at < length) {
        const unsigned char header = pairs[at];
        if (header == 0) return true;
        const unsigned lengthSize = header & 0x0F;
        const unsigned offsetSize = header >> 4;
        if (lengthSize < 1 || lengthSize > 8 || offsetSize > 8) return false;
        if (1 + size_t{lengthSize} + offsetSize > length - at) return false;
        const uint64_t clusters = MftRunField(pairs + at + 1, lengthSize);
        const bool sparse = offsetSize == 0;
        if (!sparse) {
            uint64_t raw = MftRunField(pairs + at + 1 + lengthSize, offsetSize);
            // A set top bit marks a negative offset, so the bits above it are filled: the single
            // byte 0xF6 becomes -10. Eight bytes already fill the value, and a shift by 64 would
            // be undefined.
            if (offsetSize < 8 && (pairs[at + lengthSize + offsetSize] & 0x80) != 0) raw |= ~uint64_t{0} << (8 * offsetSize);
            // Offsets are relative to the last run that had one: 11 08 64 gives 8 clusters at 100,
            // and 11 04 F6 after it gives 4 clusters at 90.
            if (__builtin_add_overflow(lcn, static_cast<int64_t>(raw), &lcn) || lcn < 0) return false;
        }
        if (clusters != 0) extents.push_back({lcn, clusters, sparse});
        at += 1 + lengthSize + offsetSize;
    }
    // The attribute ended before the terminating zero: the list is cut short.
    return false;
}

std::vector<MftExtent> ReadRecordZeroExtents(unsigned char* record, uint32_t recordSize, uint32_t sectorSize) {
    MftRecordHeader header;
    if (!MftCheckRecord(record, recordSize, sectorSize, header)) return {};
    const unsigned char* data = nullptr;
    uint32_t dataLength = 0;
    MftWalkAttributes(record, header, [&](const unsigned char* attribute, uint32_t type, uint32_t length) {
        if (type != kMftData || MftAttributeNameLength(attribute) != 0 || !MftIsNonResident(attribute)) return true;
        data = attribute;
        dataLength = length;
        return false;
    });
    if (data == nullptr || dataLength < kMftNonResidentHeaderBytes) return {};
    const uint16_t pairsOffset = MftLoad16(data + 0x20);
    if (pairsOffset < kMftNonResidentHeaderBytes || pairsOffset >= dataLength) return {};
    std::vector<MftExtent> extents;
    if (!DecodeDataRuns(data + pairsOffset, dataLength - pairsOffset, extents)) return {};
    return extents;
}

}  // namespace quorl::index
