#pragma once

// The payloads of the helper's reports and of the main program's answers on the authorized pipe:
// progress, conflict questions and answers, transferred pairs, deleted items and the final result.
// The helper writes what the main program reads with the same functions' counterparts here.

#include <cstdint>
#include <string>

#include "ops/conflict_item.h"
#include "ops/elevated_client/elevated_frame.h"
#include "ops/op_request.h"

namespace quorl::ops {

// A fresh status with the reported fields filled and all others at their defaults. The reader's
// ok flag falls for a phase above 8; the caller judges the payload with Reader::Complete.
OpStatus ReadElevatedProgress(elevated::Reader& reader);
void AppendElevatedProgress(elevated::Writer& writer, const OpStatus& status);

// The question without its request sequence (the frame carries that).
ConflictItemInfo ReadElevatedConflict(elevated::Reader& reader);
void AppendElevatedConflict(elevated::Writer& writer, const ConflictItemInfo& info);

// The final result of a request as the helper reports it.
struct ElevatedResultReport {
    int32_t hr = 0;
    bool cancelled = false;
    bool changed = false;
    std::wstring message;
};
ElevatedResultReport ReadElevatedResult(elevated::Reader& reader);
void AppendElevatedResult(elevated::Writer& writer, const ElevatedResultReport& report);

}  // namespace quorl::ops
