#pragma once

// The check of a whole journal read before any of its records is kept: a read's records come from
// a device, and one record whose lengths do not fit would make every record after it be read from
// the wrong place, or a record cut short be applied as if it were whole.

#include <cstddef>

namespace quorl::index {

// Whether the bytes after a journal read's first 8 (its next USN) are whole records, one after the
// other up to the end, each passing CheckUsnRecordV2 within the bytes left from its start. A read
// asked for with READ_USN_JOURNAL_DATA_V0 returns version 2 records only, so a record of any other
// version makes the read malformed. No bytes at all are well formed.
bool UsnRecordsWellFormed(const unsigned char* records, size_t length) noexcept;

}  // namespace quorl::index
