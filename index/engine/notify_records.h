#pragma once

// The records of a directory-change notification buffer (FILE_NOTIFY_INFORMATION, as
// ReadDirectoryChangesW writes them): a next-entry offset, an action and a name of UTF-16 units
// relative to the watched folder. The reader walks them by bytes alone, so the checks that come
// before a name is read can be tried on any buffer; it needs no Windows header.

#include <cstddef>
#include <cstdint>

namespace quorl::index {

// The actions ReadDirectoryChangesW reports.
namespace NotifyAction {
inline constexpr uint32_t Added = 1;
inline constexpr uint32_t Removed = 2;
inline constexpr uint32_t Modified = 3;
inline constexpr uint32_t RenamedOldName = 4;
inline constexpr uint32_t RenamedNewName = 5;
}  // namespace NotifyAction

// Offset of the name in a record, and the least distance between two records.
inline constexpr size_t kNotifyNameOffset = 12;
inline constexpr size_t kNotifyMinRecordBytes = 16;

// One record as it lies in the buffer; the name is `name_bytes` bytes at `name_offset` from the
// buffer's start, and may lie at an odd address.
struct NotifyRecord {
    size_t offset = 0;
    uint32_t next_entry_offset = 0;
    uint32_t action = 0;
    size_t name_offset = 0;
    uint32_t name_bytes = 0;
};

enum class NotifyStep : uint8_t {
    Record,     // the record is valid and may be applied
    End,        // no record follows: a next offset of 0, or fewer than 16 bytes left
    Malformed,  // an odd or oversized name length, or a next offset below 16 or past the data
};

class NotifyReader {
public:
    NotifyReader(const uint8_t* buffer, size_t bytes) noexcept : buffer_(buffer), bytes_(bytes) {}

    // Moves past the previous record, if any, and reads the next one. Once End or Malformed came
    // back, every further call answers the same.
    NotifyStep Next(NotifyRecord& record) noexcept;

private:
    const uint8_t* buffer_;
    size_t bytes_;
    size_t offset_ = 0;
    uint32_t next_ = 0;
    bool started_ = false;
    NotifyStep final_ = NotifyStep::Record;
};

}  // namespace quorl::index
