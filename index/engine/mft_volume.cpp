/*
 * Connects the table scan to a real volume. EnumerateMft queries the geometry, offers it to the
 * optional callback before any record is read, and wraps ReadAt, where 0 means success, in the
 * bool reader the scan expects.
 */
#include "index/engine/mft_reader.h"

namespace quorl::index {

bool ReadVolumeAt(HANDLE volume, uint64_t offset, void* buffer, uint32_t length) {
    // The seek distance is signed, so a larger offset would turn negative.
    if (offset > 0x7FFFFFFFFFFFFFFFull) return false;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(volume, distance, nullptr, FILE_BEGIN)) return false;
    DWORD read = 0;
    // A short read counts as failure, so callers never parse a half-filled buffer.
    return ReadFile(volume, buffer, length, &read, nullptr) && read == length;
}

MftReadResult EnumerateMft(VolumeDevice& volume, const std::atomic<bool>* running,
                           const MftProgressCallback& progress, const MftRecordCallback& record,
                           const MftGeometryCallback& geometry) {
    NTFS_VOLUME_DATA_BUFFER volumeData{};
    if (volume.GetNtfsVolumeData(volumeData) != 0) return MftReadResult::Failed;
    if (geometry) geometry(volumeData);
    const MftVolumeReader reader = [&volume](uint64_t offset, void* buffer, uint32_t length) {
        return volume.ReadAt(offset, buffer, length) == 0;
    };
    return EnumerateMftRecordsResult(volumeData, reader, running, progress, record);
}

}  // namespace quorl::index
