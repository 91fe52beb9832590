#pragma once

// Reads the master file table of one NTFS volume straight from the volume in large chunks and
// delivers one MftFile per file in use.

#include "index/engine/mft_file.h"

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "index/engine/volume_device.h"

namespace quorl::index {

// Reads `length` bytes at byte `offset` of the volume into `buffer`; true only when all of them
// were read.
using MftVolumeReader = std::function<bool(uint64_t offset, void* buffer, uint32_t length)>;
// Called with the number of files delivered so far at every multiple of 50000.
using MftProgressCallback = std::function<void(uint64_t)>;
using MftRecordCallback = std::function<bool(MftFile&&)>;

// The whole scan over a reader, whatever serves the bytes (a volume, an image file, memory).
// `running` may be null; `progress` may be empty; `record` must be set.
MftReadResult EnumerateMftRecordsResult(const NTFS_VOLUME_DATA_BUFFER& volumeData, const MftVolumeReader& reader,
                                        const std::atomic<bool>* running, const MftProgressCallback& progress,
                                        const MftRecordCallback& record);

// One seek and one synchronous read on a file or volume handle.
bool ReadVolumeAt(HANDLE volume, uint64_t offset, void* buffer, uint32_t length);

// Told the volume's NTFS geometry before the first read, so that a caller can size what it keeps.
using MftGeometryCallback = std::function<void(const NTFS_VOLUME_DATA_BUFFER&)>;

// Asks the volume for its NTFS geometry, then scans through the device's ReadAt. `geometry` may be
// empty.
MftReadResult EnumerateMft(VolumeDevice& volume, const std::atomic<bool>* running,
                           const MftProgressCallback& progress, const MftRecordCallback& record,
                           const MftGeometryCallback& geometry = {});

}  // namespace quorl::index
