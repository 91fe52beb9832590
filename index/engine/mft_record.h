#pragma once

// The pieces of one master file table scan: FILE record repair, mapping pairs, the parsing of one
// record and the choice of a file's name. The scan (mft_reader.h) strings them together; they are
// declared here so that each can be driven on its own with hand-made records.

#include "index/engine/mft_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorl::index {

// One run of the $MFT data, in file order.
struct MftExtent {
    int64_t lcn = 0;
    uint64_t clusters = 0;
    bool sparse = false;
};

// A $FILE_NAME seen in a record. `name` points at `length` UTF-16 units, either into the record
// buffer (which need not be aligned for wchar_t, hence bytes) or into an owned copy.
struct MftNameCandidate {
    uint64_t parent = 0;
    const unsigned char* name = nullptr;
    size_t length = 0;
    uint64_t realSize = 0;
    uint8_t nameSpace = 0;
};

// A name that has to outlive the chunk buffer it was read from.
struct MftOwnedName {
    uint64_t parent = 0;
    std::wstring name;
    uint64_t realSize = 0;
    uint8_t nameSpace = 0;
};

// A file whose base record carries an $ATTRIBUTE_LIST: its names and size may sit in extension
// records further on, so it is completed after the whole table was read.
struct MftPendingFile {
    MftFile file;
    std::vector<MftOwnedName> names;
    // An unnamed $DATA was seen in the base record.
    bool sizeKnown = false;
};

// What the extension records of one scan contribute, keyed by the full base file reference.
struct MftExtensionIndex {
    MftExtensionIndex();

    std::unordered_map<uint64_t, uint64_t> sizes;
    std::unordered_map<uint64_t, std::vector<MftOwnedName>> names;
    std::vector<MftPendingFile> pending;
    // The names of the record being parsed, kept here so that one scan allocates them once.
    std::vector<MftNameCandidate> candidates;
};

using MftRecordSink = std::function<bool(MftFile&&)>;

// Puts the update sequence entries back over the last word of each `sectorSize` stride. Returns
// false, leaving the record as it may be, when the header's array does not fit the record.
bool ApplyFileRecordFixups(unsigned char* record, uint32_t recordSize, uint32_t sectorSize);

// Decodes mapping pairs into `extents` (appended). False for a malformed header, a field that does
// not fit, an overflow, a cluster number below 0 or a missing terminator.
bool DecodeDataRuns(const unsigned char* pairs, size_t length, std::vector<MftExtent>& extents);

// The run list of the unnamed non-resident $DATA of record 0, repaired in place. Empty when the
// record or its attribute is unusable or the mapping pairs do not decode to any extent.
std::vector<MftExtent> ReadRecordZeroExtents(unsigned char* record, uint32_t recordSize, uint32_t sectorSize);

// Picks the primary name among `candidates` and makes the others the file's links. Sets the size
// from the chosen name when no unnamed $DATA was seen.
void ChooseFileName(MftFile& file, std::span<const MftNameCandidate> candidates, bool sizeKnown);

// Handles one record of `recordSize` bytes (repaired in place): delivers a file in use to `sink`,
// or keeps what it contributes in `extensions`. Returns false only when `sink` returned false.
bool ParseFileRecord(unsigned char* record, uint32_t recordSize, uint32_t sectorSize, uint64_t recordNumber,
                     MftExtensionIndex& extensions, const MftRecordSink& sink);

// Completes a file whose base record carries an attribute list with the extension records' size
// and names. Returns false when it has no usable name.
bool CompletePendingFile(MftPendingFile& pending, MftExtensionIndex& extensions);

}  // namespace quorl::index
