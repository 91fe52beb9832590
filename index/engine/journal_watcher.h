#pragma once

// One thread per followed NTFS volume that keeps a read of the volume's change journal pending,
// so that an idle volume costs no polling: each read that completes is queued for the worker's
// journal pass and wakes the worker. When the volume's device is about to be removed the thread
// closes its handle so that the removal can go ahead, and opens the volume again when the removal
// is cancelled.

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/volume_access.h"

namespace quorl::index {

// The most one read of the journal returns, and the size of the thread's read buffer.
inline constexpr uint32_t kJournalReadBytes = 262144;
// The most queued data a watcher holds before it gives up and the volume is rebuilt instead.
inline constexpr uint64_t kJournalQueueBudget = 67108864;
// What each queued buffer is counted with beyond its capacity.
inline constexpr uint64_t kJournalBufferOverhead = 32;
// How long a removal request waits for the thread to close its handle.
inline constexpr DWORD kJournalRemovalWaitMs = 5000;

// The read results a watcher has queued and not yet handed to a journal pass, with their figures.
// Guarded by the watcher's queue_mutex.
struct JournalQueue {
    // Oldest first; each is one read's output: the next USN in 8 bytes, then whole records.
    std::deque<std::vector<unsigned char>> buffers;
    uint64_t budget = kJournalQueueBudget;
    uint64_t count = 0;
    uint64_t bytes = 0;
    uint64_t capacity = 0;
    uint64_t used = 0;  // capacity plus the overhead of each buffer
    uint64_t peak_count = 0;
    uint64_t peak_bytes = 0;
    uint64_t peak_capacity = 0;
    uint64_t peak_used = 0;
    uint64_t overflows = 0;

    // Removes the oldest buffer and takes it out of the figures; the queue must not be empty.
    std::vector<unsigned char> TakeOldest();
};

class JournalWatcher {
public:
    // Creates the events and starts the thread, which reads the journal of that id from
    // `start_usn` on and sets `wake` (the engine's wake event, which must outlive the watcher)
    // after every queued buffer and every failure. A thread that cannot be started throws
    // std::system_error for an unavailable resource.
    JournalWatcher(const VolumeAccess& access, wchar_t drive_letter, uint64_t journal_id, int64_t start_usn,
                   HANDLE wake);
    // Stops the thread, cancelling its pending read, and waits for it.
    ~JournalWatcher();
    JournalWatcher(const JournalWatcher&) = delete;
    JournalWatcher& operator=(const JournalWatcher&) = delete;

    // Queues one read result. False, and nothing queued, when the watcher has already failed or
    // the result is refused: a length below 8 or above kJournalReadBytes, no data, or records that
    // are not whole version 2 records (ERROR_INVALID_DATA), or no room left in the budget
    // (ERROR_BUFFER_OVERFLOW, counted as an overflow); a refusal is the watcher's failure.
    bool Enqueue(const void* bytes, size_t length);
    // Records the code unless an error was recorded before, then wakes the worker.
    void Fail(uint32_t code);
    // The first error recorded; 0 while the watcher has not failed.
    uint32_t Error() const;

    // What a journal pass takes from: the queue and the error, both under queue_mutex.
    mutable std::mutex queue_mutex;
    JournalQueue queue;
    uint32_t error = 0;

    const HANDLE wake;
    common::UniqueKernelHandle stop;            // manual reset: the thread must end
    common::UniqueKernelHandle remove_pending;  // manual reset: the thread must close its handle
    common::UniqueKernelHandle handle_closed;   // auto reset: the thread has closed its handle
    common::UniqueKernelHandle device_changed;  // auto reset: the removal was cancelled or went ahead
    std::atomic<bool> may_reopen{false};        // the removal was cancelled: the volume may be opened again

private:
    void Run(wchar_t drive_letter, uint64_t journal_id, int64_t start_usn);
    void Watch(wchar_t drive_letter, uint64_t journal_id, int64_t start_usn);
    // Asks for the device's removal notices; null when they are not offered or an event is missing.
    std::unique_ptr<VolumeRemovalRegistration> RegisterRemoval(VolumeDevice& device);
    // Called by the system on a thread of its own.
    void OnDeviceEvent(VolumeRemovalAction action);

    const VolumeAccess& access_;
    std::thread thread_;
};

}  // namespace quorl::index
