/*
 * Lays out USN_RECORD_V2 records byte by byte in memory, so that tests can hand both well-formed
 * and deliberately damaged journal data to the code that reads it. The setters only store values
 * and return the builder; nothing is laid out until Build turns them into a byte vector.
 * UsnReadBuffer joins such vectors behind a next USN, and UsnFillerRecords drives the builder
 * itself to fill a wanted number of bytes.
 */
#include "index/engine/usn_record.h"
#include "tests/index/engine/usn_record_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace quorl::index::testing {

namespace {

// Callers name T, which fixes the width written whatever type the value has. offset + sizeof(T)
// must lie inside bytes; Build's buffer has at least 64 bytes, enough for the whole header.
template <typename T>
void PutUsnField(Bytes& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

}  // namespace

UsnRecordBuilder::UsnRecordBuilder(uint64_t reference, uint64_t parent_reference, std::wstring_view name)
    : reference_(reference), parent_reference_(parent_reference), name_(name) {}

UsnRecordBuilder& UsnRecordBuilder::Reason(uint32_t reason) {
    reason_ = reason;
    return *this;
}

// Replaces the whole mask, so a call after Directory() drops the directory bit again.
UsnRecordBuilder& UsnRecordBuilder::Attributes(uint32_t attributes) {
    attributes_ = attributes;
    return *this;
}

UsnRecordBuilder& UsnRecordBuilder::Directory() {
    attributes_ |= FILE_ATTRIBUTE_DIRECTORY;
    return *this;
}

UsnRecordBuilder& UsnRecordBuilder::Usn(int64_t usn) {
    usn_ = usn;
    return *this;
}

UsnRecordBuilder& UsnRecordBuilder::TimeStamp(uint64_t filetime) {
    timestamp_ = filetime;
    return *this;
}

UsnRecordBuilder& UsnRecordBuilder::Version(uint16_t major, uint16_t minor) {
    major_ = major;
    minor_ = minor;
    return *this;
}

UsnRecordBuilder& UsnRecordBuilder::NameOffset(uint16_t offset) {
    name_offset_ = offset;
    return *this;
}

UsnRecordBuilder& UsnRecordBuilder::RecordLengthField(uint32_t length) {
    record_length_field_ = length;
    return *this;
}

UsnRecordBuilder& UsnRecordBuilder::NameLengthField(uint16_t length) {
    name_length_field_ = length;
    return *this;
}

Bytes UsnRecordBuilder::Build() const {
    const size_t name_bytes = name_.size() * sizeof(wchar_t);
    const size_t end = std::max<size_t>(offsetof(USN_RECORD_V2, FileName), name_offset_ + name_bytes);
    // Rounds up to a multiple of 8: a 10-byte name at offset 60 ends at 70 and gives 72 bytes, an
    // empty name gives 64. The zeros also stand for SourceInfo and SecurityId, which have no
    // setter.
    Bytes bytes((end + 7) / 8 * 8, 0);
    // The name goes in first, so that an offset inside the fixed part leaves the header as set.
    if (name_bytes != 0) std::memcpy(bytes.data() + name_offset_, name_.data(), name_bytes);
    PutUsnField<uint32_t>(bytes, offsetof(USN_RECORD_V2, RecordLength),
                          record_length_field_.value_or(static_cast<uint32_t>(bytes.size())));
    PutUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, MajorVersion), major_);
    PutUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, MinorVersion), minor_);
    PutUsnField<uint64_t>(bytes, offsetof(USN_RECORD_V2, FileReferenceNumber), reference_);
    PutUsnField<uint64_t>(bytes, offsetof(USN_RECORD_V2, ParentFileReferenceNumber), parent_reference_);
    PutUsnField<int64_t>(bytes, offsetof(USN_RECORD_V2, Usn), usn_);
    PutUsnField<uint64_t>(bytes, offsetof(USN_RECORD_V2, TimeStamp), timestamp_);
    PutUsnField<uint32_t>(bytes, offsetof(USN_RECORD_V2, Reason), reason_);
    PutUsnField<uint32_t>(bytes, offsetof(USN_RECORD_V2, FileAttributes), attributes_);
    PutUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, FileNameLength),
                          name_length_field_.value_or(static_cast<uint16_t>(name_bytes)));
    PutUsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, FileNameOffset), name_offset_);
    return bytes;
}

// Adds no padding between records, so each must already be a multiple of 8 bytes long, as Build
// returns them.
Bytes UsnReadBuffer(int64_t next_usn, const std::vector<Bytes>& records) {
    Bytes buffer(sizeof(next_usn));
    std::memcpy(buffer.data(), &next_usn, sizeof(next_usn));
    for (const Bytes& record : records) buffer.insert(buffer.end(), record.begin(), record.end());
    return buffer;
}

std::vector<Bytes> UsnFillerRecords(size_t bytes) {
    // A record of s bytes (s a multiple of 8) holds a name of (s - 60) / 2 units exactly.
    constexpr size_t kLargest = 65528;
    constexpr size_t kSmallest = 64;
    std::vector<Bytes> records;
    uint64_t reference = 0x0001000000010000ull;
    while (bytes >= kSmallest) {
        size_t size = std::min(bytes, kLargest);
        // A remainder of 1 to 63 bytes could not hold a record, so this one shrinks to leave
        // exactly 64. With 65552 bytes left, 65528 would leave 24; 65488 is taken instead and the
        // last record gets 64.
        if (bytes - size != 0 && bytes - size < kSmallest) size = bytes - kSmallest;
        const std::wstring name((size - offsetof(USN_RECORD_V2, FileName)) / sizeof(wchar_t), L'f');
        records.push_back(UsnRecordBuilder(reference++, 0x0005000000000005ull, name)
                              .Reason(USN_REASON_SECURITY_CHANGE)
                              .Build());
        bytes -= size;
    }
    return records;
}

}  // namespace quorl::index::testing
