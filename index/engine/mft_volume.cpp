#include "index/engine/mft_reader.h"

namespace quorl::index {

bool ReadVolumeAt(HANDLE volume, uint64_t offset, void* buffer, uint32_t length) {
    if (offset > 0x7FFFFFFFFFFFFFFFull) return false;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(volume, distance, nullptr, FILE_BEGIN)) return false;
    DWORD read = 0;
    return ReadFile(volume, buffer, length, &read, nullptr) && read == length;
}

MftReadResult EnumerateMft(HANDLE volume, const std::atomic<bool>* running, const MftProgressCallback& progress,
                           const MftRecordCallback& record) {
    static_assert(sizeof(NTFS_VOLUME_DATA_BUFFER) == 96);
    NTFS_VOLUME_DATA_BUFFER volumeData{};
    DWORD returned = 0;
    if (!DeviceIoControl(volume, FSCTL_GET_NTFS_VOLUME_DATA, nullptr, 0, &volumeData, sizeof(volumeData), &returned,
                         nullptr))
        return MftReadResult::Failed;
    const MftVolumeReader reader = [volume](uint64_t offset, void* buffer, uint32_t length) {
        return ReadVolumeAt(volume, offset, buffer, length);
    };
    return EnumerateMftRecordsResult(volumeData, reader, running, progress, record);
}

}  // namespace quorl::index
