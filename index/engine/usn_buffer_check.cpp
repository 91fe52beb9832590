#include "index/engine/usn_buffer_check.h"

#include <cstdint>
#include <cstring>

#include "index/engine/usn_record_check.h"

namespace quorl::index {

bool UsnRecordsWellFormed(const unsigned char* records, size_t length) noexcept {
    if (length != 0 && records == nullptr) return false;
    for (size_t offset = 0; offset < length;) {
        // The check holds the record's length to at least its fixed part and within the rest, so
        // the walk moves forward and ends exactly at the end.
        if (CheckUsnRecordV2(records + offset, length - offset) != UsnRecordFault::None) return false;
        uint32_t record_length = 0;
        std::memcpy(&record_length, records + offset, sizeof(record_length));
        offset += record_length;
    }
    return true;
}

}  // namespace quorl::index
