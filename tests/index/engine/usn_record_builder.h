#pragma once

// Hand-made change-journal records (USN_RECORD_V2) and the buffers FSCTL_READ_USN_JOURNAL returns
// (the next USN, then the records), with every header field open to damage.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index::testing {

using Bytes = std::vector<unsigned char>;

class UsnRecordBuilder {
public:
    UsnRecordBuilder(uint64_t reference, uint64_t parent_reference, std::wstring_view name);

    UsnRecordBuilder& Reason(uint32_t reason);
    UsnRecordBuilder& Attributes(uint32_t attributes);
    // Adds FILE_ATTRIBUTE_DIRECTORY to the attributes.
    UsnRecordBuilder& Directory();
    UsnRecordBuilder& Usn(int64_t usn);
    UsnRecordBuilder& TimeStamp(uint64_t filetime);
    UsnRecordBuilder& Version(uint16_t major, uint16_t minor);
    // Where the name is written; the record grows to hold it. Below the fixed part the header
    // wins over the name's bytes.
    UsnRecordBuilder& NameOffset(uint16_t offset);
    // Header values written instead of the true ones; the bytes stay as they would be.
    UsnRecordBuilder& RecordLengthField(uint32_t length);
    UsnRecordBuilder& NameLengthField(uint16_t length);

    // The record: the name at its offset, padded with zeros to a multiple of 8 bytes.
    Bytes Build() const;

private:
    uint64_t reference_;
    uint64_t parent_reference_;
    std::wstring name_;
    uint32_t reason_ = 0;
    uint32_t attributes_ = 0;
    int64_t usn_ = 0;
    uint64_t timestamp_ = 0;
    uint16_t major_ = 2;
    uint16_t minor_ = 0;
    uint16_t name_offset_ = 60;
    std::optional<uint32_t> record_length_field_;
    std::optional<uint16_t> name_length_field_;
};

// A read buffer of the journal: `next_usn` in its first 8 bytes, then the records as given.
Bytes UsnReadBuffer(int64_t next_usn, const std::vector<Bytes>& records);

// The most record bytes one journal read holds after its next USN.
inline constexpr size_t kUsnReadRecordBytes = 262144 - 8;

// Whole records of exactly `bytes` bytes in all (a multiple of 8, at least 64), as few as names of
// up to 32734 units allow; they carry only USN_REASON_SECURITY_CHANGE, which changes no index.
std::vector<Bytes> UsnFillerRecords(size_t bytes);

}  // namespace quorl::index::testing
