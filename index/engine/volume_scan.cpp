/*
 * Turns the files read from a volume's master file table into flat records, one for each name, and
 * words the progress and the failure of a scan. The appending function and the scan that drives it
 * share the records vector and a flag, which tells a full volume from a cancelled one. A failed
 * scan ends in one place, which logs it and leaves the code as the thread's last error.
 */
#include "index/engine/volume_scan.h"

#include <windows.h>

#include <utility>

#include "core/runtime_log.h"
#include "index/engine/engine.h"

namespace quorl::index {

std::wstring FormatIndexingStatus(wchar_t drive_letter, uint64_t count) {
    std::wstring text = L"\u6B63\u5728\u7D22\u5F15 ";
    text.push_back(drive_letter);
    text += L": ";
    text += std::to_wstring(count);
    text += L" \u9879";
    return text;
}

// The limit is checked before each append, so a file can be taken in part. With a limit of 10 and
// 9 records held, a file with two further links adds its primary record, then stops at the first
// link.
bool AppendScanRecords(MftFile&& file, std::vector<ScanRecord>& records, bool& limit_reached, uint64_t limit) {
    if (records.size() >= limit) {
        limit_reached = true;
        return false;
    }
    ScanRecord& primary = records.emplace_back();
    primary.reference = file.reference;
    primary.parent = file.parent;
    primary.size = file.size;
    primary.lastWriteTime = file.lastWriteTime;
    primary.name = std::move(file.name);
    primary.directory = file.directory ? 1 : 0;
    primary.nameSpace = file.nameSpace;
    // Copied out because the appends below may reallocate the vector and leave `primary` dangling.
    const uint64_t reference = primary.reference;
    const uint64_t size = primary.size;
    const uint64_t last_write = primary.lastWriteTime;
    for (MftFile::Link& link : file.links) {
        if (records.size() >= limit) {
            limit_reached = true;
            return false;
        }
        ScanRecord& further = records.emplace_back();
        further.reference = reference;
        further.parent = link.parent;
        further.size = size;
        further.lastWriteTime = last_write;
        further.name = std::move(link.name);
        further.isLink = 1;
    }
    return true;
}

bool Engine::FailVolumeScan(wchar_t drive_letter, uint64_t records, uint32_t error, uint32_t phase) {
    // A failure without a code of its own still has to read as one.
    const uint32_t code = error == 0 ? ERROR_READ_FAULT : error;
    const bool cancelled = code == ERROR_OPERATION_ABORTED;
    diag::RecordEvent(cancelled ? "index_volume_scan_cancelled" : "index_volume_scan_failed",
                      {{"operation", diag::CurrentOperation()},
                       {"drive", static_cast<uint16_t>(drive_letter)},
                       {"phase", phase},
                       {"records", records},
                       {"limit", kMaxVolumeRecords},
                       {"error", code}},
                      cancelled ? 0 : diag::kSeverityFailure);
    // Set after the event is recorded, since logging may itself change the last error.
    SetLastError(code);
    return false;
}

}  // namespace quorl::index
