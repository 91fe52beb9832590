#pragma once

// What a scan of one NTFS volume collects before its tree is built: one record per name, from the
// master file table or from the change journal's enumeration, and the status text shown meanwhile.

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/mft_file.h"

namespace quorl::index {

// The most records one volume may yield, and the most nodes its tree may add: the node ids of every
// volume share one signed 32-bit space, with room kept for the volume node and a margin.
inline constexpr uint64_t kMaxVolumeRecords = 2147483583;

// The records vector is reserved for this many at the start of a volume.
inline constexpr size_t kInitialScanRecords = 256000;

// The name space of a record whose name came from neither a $FILE_NAME of its own nor a choice
// between them.
inline constexpr uint8_t kUnknownNameSpace = 0xFF;

struct ScanRecord {
    uint64_t reference = 0;      // sequence number in the top 16 bits
    uint64_t parent = 0;         // the parent folder's file reference
    uint64_t size = 0;           // 0 from the journal's enumeration
    uint64_t lastWriteTime = 0;  // FILETIME; 0 from the journal's enumeration
    std::wstring name;
    int32_t nodeId = -1;  // the node the tree gave the record; -1 until placed
    uint8_t directory = 0;
    uint8_t nameSpace = kUnknownNameSpace;  // unknown for journal records and further links
    uint8_t isLink = 0;                     // a further hard link of a file
};

// Appends a file of the master file table as its record and one record per further hard link.
// False, with `limit_reached` set and nothing more appended, once the volume holds the most records
// it may (`limit`, lowered only by tests).
bool AppendScanRecords(MftFile&& file, std::vector<ScanRecord>& records, bool& limit_reached,
                       uint64_t limit = kMaxVolumeRecords);

// "正在索引 C: 150000 项".
std::wstring FormatIndexingStatus(wchar_t drive_letter, uint64_t count);

}  // namespace quorl::index
