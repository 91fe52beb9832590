#pragma once

// One open NTFS volume device, as the engine's scans, journal reads and journal watchers use it.
// Every call answers a Win32 error code (0 for success) instead of setting the thread's last
// error, so that the fake devices of the tests and the real one fail alike: a journal that is not
// active answers 1179, a deleted journal entry 1181, the end of an enumeration 38, a request the
// volume refuses 87. The device is closed when the object is destroyed.

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace quorl::index {

// The control codes' structures under their Windows names: the headers of this tool chain declare
// the version 0 layouts without the suffix.
using MFT_ENUM_DATA_V0 = ::MFT_ENUM_DATA;
using READ_USN_JOURNAL_DATA_V0 = ::READ_USN_JOURNAL_DATA;
using USN_JOURNAL_DATA_V0 = ::USN_JOURNAL_DATA;
static_assert(sizeof(MFT_ENUM_DATA_V0) == 24);
static_assert(sizeof(READ_USN_JOURNAL_DATA_V0) == 40);
static_assert(sizeof(USN_JOURNAL_DATA_V0) == 56);
static_assert(sizeof(NTFS_VOLUME_DATA_BUFFER) == 96);

// How a volume is opened.
enum class VolumeOpenMode : uint8_t {
    // FILE_READ_DATA, shared for reading and writing, synchronous: scans and direct journal reads.
    Read,
    // GENERIC_READ, shared for reading, writing and deletion, overlapped: a journal watcher's
    // pending read, which WaitJournal issues and which can be cancelled.
    Watch,
};

// What the configuration manager says of the device behind an open volume.
enum class VolumeRemovalAction : uint8_t {
    QueryRemove,        // the device is about to be removed: the handle must be closed soon
    QueryRemoveFailed,  // the removal was cancelled: the volume may be opened again
    RemovePending,
    RemoveComplete,
    Other,
};

// Called on a system thread; must return once the device may go (within 5000 ms for QueryRemove).
using VolumeRemovalCallback = std::function<void(VolumeRemovalAction)>;

// The notices of one device's removal; they end when the object is destroyed, which waits for a
// callback in flight (so it must not be destroyed from inside the callback). It outlives the
// device it was asked on: a watcher closes the device on QueryRemove and still hears whether the
// removal went ahead.
class VolumeRemovalRegistration {
public:
    virtual ~VolumeRemovalRegistration() = default;
};

class VolumeDevice {
public:
    virtual ~VolumeDevice() = default;

    // FSCTL_GET_NTFS_VOLUME_DATA: the volume's NTFS geometry.
    virtual uint32_t GetNtfsVolumeData(NTFS_VOLUME_DATA_BUFFER& data) = 0;
    // Exactly `length` bytes at byte `offset` of the volume (a seek and one synchronous read);
    // a read that returns fewer bytes answers ERROR_HANDLE_EOF.
    virtual uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) = 0;
    // FSCTL_QUERY_USN_JOURNAL.
    virtual uint32_t QueryJournal(USN_JOURNAL_DATA_V0& data) = 0;
    // FSCTL_CREATE_USN_JOURNAL with the journal's maximum size and allocation delta.
    virtual uint32_t CreateJournal(uint64_t maximum_size, uint64_t allocation_delta) = 0;
    // FSCTL_ENUM_USN_DATA: the next start reference in the output's first 8 bytes, then
    // USN_RECORD_V2 records; `returned` is the number of bytes written.
    virtual uint32_t EnumUsnData(const MFT_ENUM_DATA_V0& input, void* output, uint32_t capacity,
                                 uint32_t& returned) = 0;
    // FSCTL_READ_USN_JOURNAL, synchronous (a device opened for reading): the next USN in the
    // output's first 8 bytes, then the records.
    virtual uint32_t ReadJournal(const READ_USN_JOURNAL_DATA_V0& input, void* output, uint32_t capacity,
                                 uint32_t& returned) = 0;
    // FSCTL_READ_USN_JOURNAL on a device opened for watching: waits without time limit until the
    // read completes or one of `interrupts` (event handles) is set. A completed read answers 0
    // with `returned` bytes. A set event cancels the read and answers ERROR_OPERATION_ABORTED
    // with its index in `interrupted`. A failed read answers its error, a failed wait its error
    // or ERROR_GEN_FAILURE.
    virtual uint32_t WaitJournal(const READ_USN_JOURNAL_DATA_V0& input, void* output, uint32_t capacity,
                                 uint32_t& returned, std::span<const HANDLE> interrupts, size_t& interrupted) = 0;
    // Asks to hear of the device's removal. Null when the system offers no such notice (Wine),
    // which is no error: the volume is then simply not released on removal requests.
    virtual std::unique_ptr<VolumeRemovalRegistration> RegisterRemoval(VolumeRemovalCallback callback) = 0;
};

}  // namespace quorl::index
