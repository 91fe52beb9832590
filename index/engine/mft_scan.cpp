/*
 * Walks the whole master file table and delivers its files through a callback. The volume geometry
 * is checked first, then record zero supplies the extents, and each extent is read in chunks whose
 * records go to ParseFileRecord one by one. Files that could not be finished on the spot collect
 * in the extension index and are completed after the last extent. Both routes deliver through one
 * CountedRecordSink, whose count decides between Complete and Failed at the end.
 */
#include "index/engine/mft_reader.h"
#include "index/engine/mft_record.h"

#include <algorithm>

namespace quorl::index {

namespace {

// Records are read in chunks of about 8 MiB: one seek and one read each, straight from the volume.
constexpr uint32_t kMftChunkBytes = 0x800000;
constexpr uint32_t kMftProgressStep = 50000;

bool MftKeepRunning(const std::atomic<bool>* running) { return running == nullptr || running->load(); }

// Counts what is delivered and reports progress before the file that completes a step is handed on.
class CountedRecordSink {
public:
    CountedRecordSink(const MftProgressCallback& progress, const MftRecordCallback& record)
        : progress_(progress), record_(record) {}

    bool operator()(MftFile&& file) {
        // The file is counted before the callback sees it, so one that the callback refuses is
        // still in the total.
        ++delivered_;
        if (progress_ && delivered_ % kMftProgressStep == 0) progress_(delivered_);
        return record_(std::move(file));
    }

    uint64_t delivered() const { return delivered_; }

private:
    // Both callbacks are held by reference and must outlive the sink.
    const MftProgressCallback& progress_;
    const MftRecordCallback& record_;
    uint64_t delivered_ = 0;
};

// False means the sum did not fit and value now holds the wrapped result, so the caller has to
// give up rather than go on with it.
bool MftAdd(uint64_t& value, uint64_t amount) { return !__builtin_add_overflow(value, amount, &value); }

}  // namespace

MftReadResult EnumerateMftRecordsResult(const NTFS_VOLUME_DATA_BUFFER& volumeData, const MftVolumeReader& reader,
                                        const std::atomic<bool>* running, const MftProgressCallback& progress,
                                        const MftRecordCallback& record) {
    const uint32_t recordSize = volumeData.BytesPerFileRecordSegment;
    const uint32_t clusterSize = volumeData.BytesPerCluster;
    const uint32_t sectorSize = volumeData.BytesPerSector;
    const int64_t startLcn = volumeData.MftStartLcn.QuadPart;
    const int64_t validLength = volumeData.MftValidDataLength.QuadPart;
    // These bounds keep the later divisions by record and cluster size defined and guarantee that
    // a chunk holds at least one record.
    if (recordSize < 512 || recordSize > 4096 || clusterSize == 0 || sectorSize == 0 || startLcn < 0 ||
        validLength < 0)
        return MftReadResult::Failed;
    uint64_t tableOffset = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(startLcn), uint64_t{clusterSize}, &tableOffset))
        return MftReadResult::Failed;

    std::vector<MftExtent> extents;
    {
        std::vector<unsigned char> recordZero(recordSize);
        if (!reader(tableOffset, recordZero.data(), recordSize)) return MftReadResult::Failed;
        extents = ReadRecordZeroExtents(recordZero.data(), recordSize, sectorSize);
    }
    if (extents.empty()) {
        // Without a usable run list the table is taken as one run of its valid length.
        const uint64_t valid = static_cast<uint64_t>(validLength);
        // Rounded up to whole clusters: 10000 valid bytes in clusters of 4096 make 3. A valid
        // length of 0 gives an extent without records, and the scan then ends as Failed.
        extents.push_back({startLcn, valid / clusterSize + (valid % clusterSize != 0 ? 1 : 0), false});
    }

    // The buffer is a whole number of records, so a full chunk does not split one; records of 1024
    // bytes give 8192 per chunk.
    std::vector<unsigned char> chunk(kMftChunkBytes - kMftChunkBytes % recordSize);
    const uint64_t chunkCapacity = chunk.size();
    MftExtensionIndex extensions;
    CountedRecordSink sink(progress, record);
    const MftRecordSink deliver = [&sink](MftFile&& file) { return sink(std::move(file)); };

    uint64_t position = 0;  // byte position within the $MFT data; record numbers follow from it
    for (const MftExtent& extent : extents) {
        if (!MftKeepRunning(running)) return MftReadResult::Stopped;
        uint64_t bytes = 0;
        // A run's cluster count can be up to eight bytes wide on disk, so the product is checked
        // before use.
        if (__builtin_mul_overflow(extent.clusters, uint64_t{clusterSize}, &bytes)) return MftReadResult::Failed;
        // Nothing is read for a sparse run or one shorter than a record, but its bytes still
        // advance position; otherwise the records after it would get numbers that are too low.
        if (extent.sparse || bytes < recordSize) {
            if (!MftAdd(position, bytes)) return MftReadResult::Failed;
            continue;
        }
        uint64_t volumeOffset = 0;
        if (__builtin_mul_overflow(static_cast<uint64_t>(extent.lcn), uint64_t{clusterSize}, &volumeOffset))
            return MftReadResult::Failed;
        uint64_t remaining = bytes;
        while (remaining >= recordSize) {
            if (!MftKeepRunning(running)) return MftReadResult::Stopped;
            uint64_t length = std::min(chunkCapacity, remaining);
            // The last read of an extent is cut to whole records: with 4096-byte records and 10240
            // bytes remaining, 8192 are read and 2048 are left for the step after the loop.
            length -= length % recordSize;
            if (length < recordSize) return MftReadResult::Failed;
            if (!reader(volumeOffset, chunk.data(), static_cast<uint32_t>(length))) return MftReadResult::Failed;
            for (uint64_t at = 0; at < length; at += recordSize) {
                if (!MftKeepRunning(running)) return MftReadResult::Stopped;
                uint64_t recordPosition = position;
                if (!MftAdd(recordPosition, at)) return MftReadResult::Failed;
                // The record number comes from the position in the table, not on the volume: 8 MiB
                // in, the record at byte 2048 of the chunk is number 8194 for 1024-byte records. A
                // false return ends the scan as Stopped.
                if (!ParseFileRecord(chunk.data() + at, recordSize, sectorSize, recordPosition / recordSize, extensions,
                                     deliver))
                    return MftReadResult::Stopped;
            }
            if (!MftAdd(position, length) || !MftAdd(volumeOffset, length)) return MftReadResult::Failed;
            remaining -= length;
        }
        // The bytes short of a whole record still count, so the next run's records are numbered after them.
        if (!MftAdd(position, remaining)) return MftReadResult::Failed;
    }

    // This has to wait until the extents are done, because the extension records a pending file
    // draws on may lie anywhere in the table. A file that cannot be completed is skipped and not
    // counted.
    for (MftPendingFile& pending : extensions.pending) {
        if (!MftKeepRunning(running)) return MftReadResult::Stopped;
        if (!CompletePendingFile(pending, extensions)) continue;
        if (!sink(std::move(pending.file))) return MftReadResult::Stopped;
    }
    if (!MftKeepRunning(running)) return MftReadResult::Stopped;
    // A full pass that delivered nothing is reported as a failure, not as an empty volume.
    return sink.delivered() != 0 ? MftReadResult::Complete : MftReadResult::Failed;
}

}  // namespace quorl::index
