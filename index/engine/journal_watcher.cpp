#include "index/engine/journal_watcher.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <system_error>
#include <utility>

#include "index/engine/aligned_buffer.h"
#include "index/engine/usn_buffer_check.h"

namespace quorl::index {

namespace {

HANDLE MakeEvent(bool manual_reset) { return CreateEventW(nullptr, manual_reset ? TRUE : FALSE, FALSE, nullptr); }

bool IsSet(const common::UniqueKernelHandle& event) { return WaitForSingleObject(event.Get(), 0) == WAIT_OBJECT_0; }

uint32_t LastErrorOr(uint32_t fallback) {
    const DWORD error = GetLastError();
    return error != 0 ? error : fallback;
}

// The removal notices of the open device. A removal request in flight waits for handle_closed, and
// ending the notices waits for that request: so handle_closed is set first, on every way out.
class RemovalNotices {
public:
    explicit RemovalNotices(HANDLE handle_closed) noexcept : handle_closed_(handle_closed) {}
    ~RemovalNotices() { Set(nullptr); }
    RemovalNotices(const RemovalNotices&) = delete;
    RemovalNotices& operator=(const RemovalNotices&) = delete;

    void Set(std::unique_ptr<VolumeRemovalRegistration> registration) {
        if (registration_ && handle_closed_ != nullptr) SetEvent(handle_closed_);
        registration_ = std::move(registration);
    }

private:
    HANDLE handle_closed_;
    std::unique_ptr<VolumeRemovalRegistration> registration_;
};

}  // namespace

std::vector<unsigned char> JournalQueue::TakeOldest() {
    std::vector<unsigned char> oldest = std::move(buffers.front());
    buffers.pop_front();
    count -= 1;
    bytes -= oldest.size();
    capacity -= oldest.capacity();
    used -= oldest.capacity() + kJournalBufferOverhead;
    return oldest;
}

JournalWatcher::JournalWatcher(const VolumeAccess& access, wchar_t drive_letter, uint64_t journal_id,
                               int64_t start_usn, HANDLE wake_event)
    : wake(wake_event),
      stop(MakeEvent(true)),
      remove_pending(MakeEvent(true)),
      handle_closed(MakeEvent(false)),
      device_changed(MakeEvent(false)),
      access_(access) {
    try {
        thread_ = std::thread(
            [this, drive_letter, journal_id, start_usn] { Run(drive_letter, journal_id, start_usn); });
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "journal watcher thread");
    }
}

JournalWatcher::~JournalWatcher() {
    if (stop) SetEvent(stop.Get());
    if (thread_.joinable()) thread_.join();
}

bool JournalWatcher::Enqueue(const void* bytes, size_t length) {
    std::lock_guard lock(queue_mutex);
    if (error != 0) return false;
    const auto* data = static_cast<const unsigned char*>(bytes);
    // A read that returns fewer bytes than its next USN, more than it was given room for, or
    // records that do not fit their lengths cannot come from a sound device; the volume is
    // rebuilt instead of applying any part of it.
    if (data == nullptr || length < sizeof(int64_t) || length > kJournalReadBytes ||
        !UsnRecordsWellFormed(data + sizeof(int64_t), length - sizeof(int64_t))) {
        error = ERROR_INVALID_DATA;
        return false;
    }
    if (queue.budget < queue.used || queue.budget - queue.used < length + kJournalBufferOverhead) {
        error = ERROR_BUFFER_OVERFLOW;
        queue.overflows += 1;
        return false;
    }
    std::vector<unsigned char> buffer(data, data + length);
    // The real capacity is what the budget holds; it may exceed the length.
    const uint64_t cost = buffer.capacity() + kJournalBufferOverhead;
    if (queue.budget - queue.used < cost) {
        error = ERROR_BUFFER_OVERFLOW;
        queue.overflows += 1;
        return false;
    }
    const uint64_t buffer_capacity = buffer.capacity();
    queue.buffers.push_back(std::move(buffer));
    queue.capacity += buffer_capacity;
    queue.count += 1;
    queue.bytes += length;
    queue.used += cost;
    queue.peak_count = std::max(queue.peak_count, queue.count);
    queue.peak_bytes = std::max(queue.peak_bytes, queue.bytes);
    queue.peak_capacity = std::max(queue.peak_capacity, queue.capacity);
    queue.peak_used = std::max(queue.peak_used, queue.used);
    return true;
}

void JournalWatcher::Fail(uint32_t code) {
    {
        std::lock_guard lock(queue_mutex);
        if (error == 0) error = code;
    }
    if (wake != nullptr) SetEvent(wake);
}

uint32_t JournalWatcher::Error() const {
    std::lock_guard lock(queue_mutex);
    return error;
}

std::unique_ptr<VolumeRemovalRegistration> JournalWatcher::RegisterRemoval(VolumeDevice& device) {
    if (!remove_pending || !handle_closed || !device_changed) return nullptr;
    ResetEvent(handle_closed.Get());
    ResetEvent(device_changed.Get());
    may_reopen = false;
    return device.RegisterRemoval([this](VolumeRemovalAction action) { OnDeviceEvent(action); });
}

void JournalWatcher::OnDeviceEvent(VolumeRemovalAction action) {
    switch (action) {
    case VolumeRemovalAction::QueryRemove:
        // The removal waits for no open handle; the thread is given a while to close its own.
        ResetEvent(handle_closed.Get());
        SetEvent(remove_pending.Get());
        WaitForSingleObject(handle_closed.Get(), kJournalRemovalWaitMs);
        break;
    case VolumeRemovalAction::QueryRemoveFailed:
        may_reopen = true;
        SetEvent(device_changed.Get());
        break;
    case VolumeRemovalAction::RemovePending:
    case VolumeRemovalAction::RemoveComplete:
        SetEvent(device_changed.Get());
        break;
    case VolumeRemovalAction::Other:
        break;
    }
}

void JournalWatcher::Run(wchar_t drive_letter, uint64_t journal_id, int64_t start_usn) {
    try {
        Watch(drive_letter, journal_id, start_usn);
    } catch (const std::bad_alloc&) {
        // The device and the registration are gone with the unwinding; the volume is read again
        // by a rebuild rather than the thread ending the process.
        Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

void JournalWatcher::Watch(wchar_t drive_letter, uint64_t journal_id, int64_t start_usn) {
    if (!stop) {
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    // Declared before the device, so that on every way out the device is closed first and the
    // removal notices end after it.
    RemovalNotices notices(handle_closed.Get());
    uint32_t open_error = 0;
    std::unique_ptr<VolumeDevice> device = access_.Open(drive_letter, VolumeOpenMode::Watch, open_error);
    if (!device) {
        Fail(open_error != 0 ? open_error : ERROR_OPEN_FAILED);
        return;
    }
    notices.Set(RegisterRemoval(*device));

    AlignedBytes buffer(kJournalReadBytes);
    // BytesToWaitFor 1 with no timeout: the read completes as soon as one new record exists.
    READ_USN_JOURNAL_DATA_V0 request{};
    request.StartUsn = start_usn;
    request.ReasonMask = 0xFFFFFFFF;
    request.ReturnOnlyOnClose = 0;
    request.Timeout = 0;
    request.BytesToWaitFor = 1;
    request.UsnJournalID = journal_id;
    const HANDLE interrupts[] = {stop.Get(), remove_pending.Get()};
    const size_t interrupt_count = remove_pending ? 2 : 1;

    for (;;) {
        if (IsSet(stop)) break;
        if (remove_pending && IsSet(remove_pending)) {
            ResetEvent(remove_pending.Get());
            device.reset();
            SetEvent(handle_closed.Get());
            const HANDLE waits[] = {stop.Get(), device_changed.Get()};
            const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (woken == WAIT_OBJECT_0) break;
            if (woken != WAIT_OBJECT_0 + 1) {
                Fail(woken == WAIT_FAILED ? LastErrorOr(ERROR_GEN_FAILURE) : ERROR_GEN_FAILURE);
                break;
            }
            notices.Set(nullptr);
            if (!may_reopen) {
                Fail(ERROR_DEVICE_REMOVED);
                break;
            }
            device = access_.Open(drive_letter, VolumeOpenMode::Watch, open_error);
            if (!device) {
                Fail(open_error != 0 ? open_error : ERROR_OPEN_FAILED);
                break;
            }
            notices.Set(RegisterRemoval(*device));
            continue;
        }

        uint32_t returned = 0;
        size_t interrupted = interrupt_count;
        const uint32_t result = device->WaitJournal(request, buffer.data(), kJournalReadBytes, returned,
                                                    std::span<const HANDLE>(interrupts, interrupt_count), interrupted);
        if (result == 0) {
            const bool queued = Enqueue(buffer.data(), returned);
            if (wake != nullptr) SetEvent(wake);
            if (!queued) break;
            std::memcpy(&request.StartUsn, buffer.data(), sizeof(request.StartUsn));
            continue;
        }
        if (result == ERROR_OPERATION_ABORTED && interrupted < interrupt_count) {
            if (interrupted == 0) break;
            continue;  // a removal request: the handle is closed above
        }
        Fail(result);
        break;
    }
    device.reset();
}

}  // namespace quorl::index
