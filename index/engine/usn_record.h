#pragma once

// The change journal's record of version 2 under its Windows name: the headers of this tool chain
// declare its layout only as USN_RECORD.

#include <windows.h>
#include <winioctl.h>

#include <cstddef>

namespace quorl::index {

using USN_RECORD_V2 = ::USN_RECORD;

static_assert(offsetof(USN_RECORD_V2, MajorVersion) == 4 && offsetof(USN_RECORD_V2, MinorVersion) == 6);
static_assert(offsetof(USN_RECORD_V2, FileReferenceNumber) == 8 && offsetof(USN_RECORD_V2, Usn) == 24);
static_assert(offsetof(USN_RECORD_V2, Reason) == 40 && offsetof(USN_RECORD_V2, FileAttributes) == 52);
static_assert(offsetof(USN_RECORD_V2, FileNameLength) == 56 && offsetof(USN_RECORD_V2, FileNameOffset) == 58);
static_assert(offsetof(USN_RECORD_V2, FileName) == 60);

}  // namespace quorl::index
