#pragma once

// Hand-made master file table pieces: FILE records with their update sequence arrays and
// attributes, mapping pairs, and a volume held in memory that serves them through a reader.

#include "index/engine/mft_reader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index::testing {

using Bytes = std::vector<unsigned char>;

// The root folder's reference on the hand-made volumes.
inline constexpr uint64_t kRoot = (uint64_t{5} << 48) | 5;

// The update sequence number the builder writes over every sector tail.
inline constexpr uint16_t kTestSequenceNumber = 0xA55A;

class FileRecordBuilder {
public:
    explicit FileRecordBuilder(uint32_t recordSize = 1024, uint32_t strideSize = 512);

    FileRecordBuilder& Sequence(uint16_t sequence);
    FileRecordBuilder& Flags(uint16_t flags);
    FileRecordBuilder& Directory();
    FileRecordBuilder& NotInUse();
    FileRecordBuilder& Base(uint64_t baseReference);
    // Overrides the header's array position and length (and the attributes move behind them).
    FileRecordBuilder& UpdateSequence(uint16_t offset, uint16_t count);
    FileRecordBuilder& StandardInformation(uint64_t lastWriteTime, uint32_t attributes = 0);
    FileRecordBuilder& FileName(uint64_t parent, std::wstring_view name, uint8_t nameSpace, uint64_t realSize = 0);
    FileRecordBuilder& ResidentData(uint32_t valueLength, std::wstring_view streamName = {});
    FileRecordBuilder& NonResidentData(uint64_t dataSize, const Bytes& pairs = {0}, uint64_t startVcn = 0,
                                       std::wstring_view streamName = {});
    FileRecordBuilder& AttributeList();
    // An attribute given whole, exactly as it is to appear.
    FileRecordBuilder& RawAttribute(const Bytes& attribute);

    // The record laid out, before its sector tails are protected.
    Bytes Layout() const;
    // The record as it lies on disk: every sector tail that fits moved into the array.
    Bytes Build() const;

private:
    uint32_t recordSize_;
    uint32_t strideSize_;
    uint16_t sequence_ = 1;
    uint16_t flags_ = 0x0001;
    uint64_t base_ = 0;
    uint16_t arrayOffset_ = 0x30;
    uint16_t arrayCount_;
    std::vector<Bytes> attributes_;
};

// Moves the word at each stride tail into the update sequence array and writes the sequence number
// there instead, for the tails that lie inside the record.
void ProtectRecord(Bytes& record, uint32_t strideSize);

struct TestRun {
    uint64_t clusters = 0;
    int64_t delta = 0;  // added to the previous run's cluster number
    bool sparse = false;
};

// Mapping pairs for the runs, with the smallest fields that hold them, and the terminating zero.
Bytes EncodeRuns(const std::vector<TestRun>& runs);

// Record 0: $MFT in the root with a non-resident unnamed $DATA holding `pairs`.
FileRecordBuilder RecordZero(uint64_t dataSize, const Bytes& pairs, uint32_t recordSize = 1024,
                             uint32_t strideSize = 512);
// An ordinary file record with one Win32 name in the root and a resident unnamed $DATA of 3 bytes.
FileRecordBuilder PlainFile(std::wstring_view name, uint32_t recordSize = 1024, uint32_t strideSize = 512);

class MemoryVolume {
public:
    MemoryVolume(uint64_t bytes, uint32_t clusterSize = 4096, uint32_t sectorSize = 512, uint32_t recordSize = 1024);

    void Put(uint64_t offset, const Bytes& data);
    // Places records[i] at record slot i of the run starting at cluster `lcn`.
    void PutRecords(int64_t lcn, const std::vector<Bytes>& records);
    Bytes& bytes() { return bytes_; }

    NTFS_VOLUME_DATA_BUFFER VolumeData(int64_t mftLcn, int64_t validLength) const;
    // Serves reads inside the volume; each call is noted in `reads` when it is given.
    MftVolumeReader Reader(std::vector<std::pair<uint64_t, uint32_t>>* reads = nullptr) const;

    uint32_t clusterSize() const { return clusterSize_; }
    uint32_t recordSize() const { return recordSize_; }

private:
    Bytes bytes_;
    uint32_t clusterSize_;
    uint32_t sectorSize_;
    uint32_t recordSize_;
};

struct ScanOutcome {
    MftReadResult result = MftReadResult::Failed;
    std::vector<MftFile> files;
};

// Runs the scan and keeps every file delivered.
ScanOutcome Scan(const NTFS_VOLUME_DATA_BUFFER& volumeData, const MftVolumeReader& reader,
                 const std::atomic<bool>* running = nullptr, const MftProgressCallback& progress = {});

uint64_t RecordNumberOf(const MftFile& file);

// The seed of the mutation passes: a table with every kind of record the reader handles. Record 0
// has two runs, records 0-7 at cluster kSeedFirstRunLcn and 8-11 at kSeedSecondRunLcn; names in
// every name space, both kinds of $DATA, an attribute list with its extension records, a folder.
inline constexpr int64_t kSeedFirstRunLcn = 4;
inline constexpr int64_t kSeedSecondRunLcn = 10;
std::vector<Bytes> MutationSeedRecords();
// Places the seed's records on a volume of 4096-byte clusters where record 0's runs say.
void PutMutationSeed(MemoryVolume& volume, const std::vector<Bytes>& records);
// Mapping pairs with every kind of field: sparse, negative and large deltas, wide lengths.
Bytes MutationSeedRuns();

}  // namespace quorl::index::testing
