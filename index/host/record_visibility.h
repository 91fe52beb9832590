#pragma once

// Whether a change or feed record may be shown to the client of one request.

#include "index/engine/change_record.h"
#include "index/host/path_visibility.h"

namespace quorl::index {

// The record's folder is visible and, for a move, the folder it came from as well.
inline bool IsRecordVisible(PathVisibility& visibility, const ChangeRecord& record) {
    return visibility.IsRecordVisible(record.path, record.old_path);
}

}  // namespace quorl::index
