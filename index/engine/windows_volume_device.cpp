// The real volume device: control codes and raw reads on "\\.\X:", and the configuration
// manager's removal notices for it.

#include "index/engine/windows_volume_device.h"

#include <cfgmgr32.h>

#include <utility>

#include "common/unique_handle.h"
#include "fs/device_notifications.h"

namespace quorl::index {

namespace {

using FileHandle = common::UniqueHandle<common::FileHandleTraits>;
using EventHandle = common::UniqueHandle<common::KernelHandleTraits>;

// Keeps a failed call from being reported as 0, which the device's methods use for success. Call
// it right after the failure, before another system call can replace the last error.
uint32_t LastErrorOr(uint32_t fallback) {
    const DWORD error = GetLastError();
    return error != 0 ? error : fallback;
}

// The registration is its own object, the callback's context, so that it may outlive the handle
// it was made for.
class WindowsRemovalRegistration final : public VolumeRemovalRegistration {
public:
    explicit WindowsRemovalRegistration(VolumeRemovalCallback callback) : callback_(std::move(callback)) {}
    // The unregistration waits for a callback in flight, which uses callback_.
    ~WindowsRemovalRegistration() override {
        if (notification_ != nullptr) fs::DeviceNotifications().unregister_notification(notification_);
    }
    // The system holds this object's address as the callback's context, and the destructor ends
    // the registration; a copy would end the same one twice.
    WindowsRemovalRegistration(const WindowsRemovalRegistration&) = delete;
    WindowsRemovalRegistration& operator=(const WindowsRemovalRegistration&) = delete;

    bool Register(HANDLE volume) {
        // The configuration manager checks cbSize against the layout it knows, so a structure of
        // another size stops the build here instead of failing at run time.
        static_assert(sizeof(CM_NOTIFY_FILTER) == 416);
        CM_NOTIFY_FILTER filter{};
        filter.cbSize = sizeof(CM_NOTIFY_FILTER);
        filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEHANDLE;
        filter.u.DeviceHandle.hTarget = volume;
        return fs::DeviceNotifications().register_notification(
                   &filter, this, &WindowsRemovalRegistration::OnDeviceEvent, &notification_) == CR_SUCCESS;
    }

private:
    // Runs on a thread of the system's, not on the one that registered. Actions without a case
    // reach the callback as Other. Returning ERROR_SUCCESS to a query lets the removal go ahead;
    // the callback has no say in that.
    static DWORD CALLBACK OnDeviceEvent(HCMNOTIFICATION, void* context, CM_NOTIFY_ACTION action,
                                        CM_NOTIFY_EVENT_DATA*, DWORD) {
        VolumeRemovalAction translated = VolumeRemovalAction::Other;
        switch (action) {
            case CM_NOTIFY_ACTION_DEVICEQUERYREMOVE: translated = VolumeRemovalAction::QueryRemove; break;
            case CM_NOTIFY_ACTION_DEVICEQUERYREMOVEFAILED: translated = VolumeRemovalAction::QueryRemoveFailed; break;
            case CM_NOTIFY_ACTION_DEVICEREMOVEPENDING: translated = VolumeRemovalAction::RemovePending; break;
            case CM_NOTIFY_ACTION_DEVICEREMOVECOMPLETE: translated = VolumeRemovalAction::RemoveComplete; break;
            default: break;
        }
        static_cast<WindowsRemovalRegistration*>(context)->callback_(translated);
        return ERROR_SUCCESS;
    }

    VolumeRemovalCallback callback_;
    HCMNOTIFICATION notification_ = nullptr;
};

// Owns one open volume handle, whose mode fixes what it can do: ReadAt needs Read, WaitJournal
// needs Watch, and the requests that go through Control work in both. Methods return 0 or a
// Windows error code. Use it from one thread at a time, since ReadAt shares the handle's file
// position and the overlapped requests share read_event_.
class WindowsVolumeDevice final : public VolumeDevice {
public:
    WindowsVolumeDevice(FileHandle volume, VolumeOpenMode mode) : volume_(std::move(volume)), mode_(mode) {}

    uint32_t GetNtfsVolumeData(NTFS_VOLUME_DATA_BUFFER& data) override {
        return Control(FSCTL_GET_NTFS_VOLUME_DATA, nullptr, 0, &data, sizeof(data), nullptr);
    }

    // Seeks, then reads in full or fails. Raw volume reads need an offset and a length that are
    // multiples of the sector size.
    uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
        if (mode_ != VolumeOpenMode::Read) return ERROR_INVALID_FUNCTION;
        // The seek takes a signed distance; 0x8000000000000000 would turn negative in the cast
        // below.
        if (offset > 0x7FFFFFFFFFFFFFFFull) return ERROR_INVALID_PARAMETER;
        LARGE_INTEGER distance;
        distance.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(volume_.Get(), distance, nullptr, FILE_BEGIN)) return LastErrorOr(ERROR_SEEK);
        DWORD read = 0;
        if (!ReadFile(volume_.Get(), buffer, length, &read, nullptr)) return LastErrorOr(ERROR_READ_FAULT);
        // A short read is an error as well: 4096 bytes asked and 512 read gives ERROR_HANDLE_EOF,
        // so on success the whole buffer is filled.
        return read == length ? 0 : ERROR_HANDLE_EOF;
    }

    uint32_t QueryJournal(USN_JOURNAL_DATA_V0& data) override {
        return Control(FSCTL_QUERY_USN_JOURNAL, nullptr, 0, &data, sizeof(data), nullptr);
    }

    uint32_t CreateJournal(uint64_t maximum_size, uint64_t allocation_delta) override {
        CREATE_USN_JOURNAL_DATA create{};
        create.MaximumSize = maximum_size;
        create.AllocationDelta = allocation_delta;
        return Control(FSCTL_CREATE_USN_JOURNAL, &create, sizeof(create), nullptr, 0, nullptr);
    }

    uint32_t EnumUsnData(const MFT_ENUM_DATA_V0& input, void* output, uint32_t capacity,
                         uint32_t& returned) override {
        // DeviceIoControl takes its input through a non-const pointer, hence the copy.
        MFT_ENUM_DATA_V0 request = input;
        return Control(FSCTL_ENUM_USN_DATA, &request, sizeof(request), output, capacity, &returned);
    }

    uint32_t ReadJournal(const READ_USN_JOURNAL_DATA_V0& input, void* output, uint32_t capacity,
                         uint32_t& returned) override {
        READ_USN_JOURNAL_DATA_V0 request = input;
        return Control(FSCTL_READ_USN_JOURNAL, &request, sizeof(request), output, capacity, &returned);
    }

    uint32_t WaitJournal(const READ_USN_JOURNAL_DATA_V0& input, void* output, uint32_t capacity,
                         uint32_t& returned, std::span<const HANDLE> interrupts, size_t& interrupted) override;

    std::unique_ptr<VolumeRemovalRegistration> RegisterRemoval(VolumeRemovalCallback callback) override;

private:
    // One synchronous control request. On a device opened for watching the request is overlapped
    // and waited for, since such a handle takes no synchronous requests.
    uint32_t Control(DWORD code, void* input, DWORD input_bytes, void* output, DWORD output_bytes,
                     uint32_t* returned);
    // Cancels the pending read and waits until the system lets go of its buffer.
    void CancelPending(OVERLAPPED& overlapped);

    FileHandle volume_;
    VolumeOpenMode mode_;
    // Created at the first overlapped request and kept for the later ones. It is a manual-reset
    // event, so it is reset before each of them.
    EventHandle read_event_;  // the overlapped requests of a watching device
};

// Returns once the request is finished in either mode, so the OVERLAPPED and the caller's buffers
// are no longer in use by then. On failure `returned` stays 0.
uint32_t WindowsVolumeDevice::Control(DWORD code, void* input, DWORD input_bytes, void* output, DWORD output_bytes,
                                      uint32_t* returned) {
    DWORD bytes = 0;
    if (returned != nullptr) *returned = 0;
    if (mode_ == VolumeOpenMode::Read) {
        if (!DeviceIoControl(volume_.Get(), code, input, input_bytes, output, output_bytes, &bytes, nullptr)) {
            return LastErrorOr(ERROR_GEN_FAILURE);
        }
    } else {
        if (!read_event_) read_event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!read_event_) return LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
        OVERLAPPED overlapped{};
        overlapped.hEvent = read_event_.Get();
        ResetEvent(read_event_.Get());
        if (!DeviceIoControl(volume_.Get(), code, input, input_bytes, output, output_bytes, &bytes, &overlapped)) {
            // ERROR_IO_PENDING means that the request was accepted and is still running; other
            // errors mean that it never started, so there is nothing to wait for.
            if (GetLastError() != ERROR_IO_PENDING) return LastErrorOr(ERROR_GEN_FAILURE);
            // TRUE blocks until the request completes, with no time limit.
            if (!GetOverlappedResult(volume_.Get(), &overlapped, &bytes, TRUE)) return LastErrorOr(ERROR_GEN_FAILURE);
        }
    }
    if (returned != nullptr) *returned = bytes;
    return 0;
}

// CancelIoEx merely asks for the cancellation. The OVERLAPPED lives on the caller's stack and the
// output buffer is the caller's too, so returning before the request has ended would let the
// system write into memory already reused.
void WindowsVolumeDevice::CancelPending(OVERLAPPED& overlapped) {
    DWORD bytes = 0;
    CancelIoEx(volume_.Get(), &overlapped);
    GetOverlappedResult(volume_.Get(), &overlapped, &bytes, TRUE);
}

// Starts an overlapped journal read and waits for it or for one of the interrupts, without a time
// limit of its own. `interrupted` is the index of the handle that ended the wait, or
// interrupts.size() when none did. The interrupt handles stay the caller's.
uint32_t WindowsVolumeDevice::WaitJournal(const READ_USN_JOURNAL_DATA_V0& input, void* output, uint32_t capacity,
                                          uint32_t& returned, std::span<const HANDLE> interrupts,
                                          size_t& interrupted) {
    returned = 0;
    interrupted = interrupts.size();
    if (mode_ != VolumeOpenMode::Watch) return ERROR_INVALID_FUNCTION;
    // The read's own event takes one place in the wait, so with a limit of 64 at most 63
    // interrupts fit.
    if (interrupts.size() >= MAXIMUM_WAIT_OBJECTS) return ERROR_INVALID_PARAMETER;
    if (!read_event_) read_event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!read_event_) return LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
    READ_USN_JOURNAL_DATA_V0 request = input;
    OVERLAPPED overlapped{};
    overlapped.hEvent = read_event_.Get();
    ResetEvent(read_event_.Get());
    DWORD bytes = 0;
    // The read can finish at once when the journal already has records for it; no wait is needed
    // then.
    if (DeviceIoControl(volume_.Get(), FSCTL_READ_USN_JOURNAL, &request, sizeof(request), output, capacity, &bytes,
                        &overlapped)) {
        returned = bytes;
        return 0;
    }
    if (GetLastError() != ERROR_IO_PENDING) return LastErrorOr(ERROR_GEN_FAILURE);

    HANDLE waits[MAXIMUM_WAIT_OBJECTS];
    // The read comes first because the wait reports the lowest signalled index: when data and an
    // interrupt arrive together, the data is returned and an interrupt that stays signalled is
    // seen by the next call.
    waits[0] = read_event_.Get();
    for (size_t i = 0; i < interrupts.size(); ++i) waits[i + 1] = interrupts[i];
    const DWORD count = static_cast<DWORD>(interrupts.size() + 1);
    const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0) {
        if (!GetOverlappedResult(volume_.Get(), &overlapped, &bytes, FALSE)) {
            // Taken before CancelPending, whose own calls can replace the last error.
            const uint32_t error = LastErrorOr(ERROR_GEN_FAILURE);
            CancelPending(overlapped);
            return error;
        }
        returned = bytes;
        return 0;
    }
    // With two interrupts count is 3; waking at WAIT_OBJECT_0 + 2 gives interrupted = 1. A read
    // that completes just before it is cancelled is dropped: `returned` stays 0, and the caller
    // can ask again from the same position.
    if (woken > WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + count) {
        CancelPending(overlapped);
        interrupted = woken - WAIT_OBJECT_0 - 1;
        return ERROR_OPERATION_ABORTED;
    }
    // Only WAIT_FAILED sets a last error; another unexpected result, such as an abandoned mutex
    // among the interrupts, gets the general code.
    const uint32_t error = woken == WAIT_FAILED ? LastErrorOr(ERROR_GEN_FAILURE) : ERROR_GEN_FAILURE;
    CancelPending(overlapped);
    return error;
}

// Null when the notification functions are not available, the callback is empty or the system
// refuses. The registration does not own the volume handle, and the caller ends it by destroying
// it.
std::unique_ptr<VolumeRemovalRegistration> WindowsVolumeDevice::RegisterRemoval(VolumeRemovalCallback callback) {
    if (fs::DeviceNotifications().register_notification == nullptr || !callback) return nullptr;
    auto registration = std::make_unique<WindowsRemovalRegistration>(std::move(callback));
    if (!registration->Register(volume_.Get())) return nullptr;
    return registration;
}

}  // namespace

std::unique_ptr<VolumeDevice> OpenWindowsVolume(wchar_t drive_letter, VolumeOpenMode mode, uint32_t& error) {
    // A local array, so the '?' at index 4 can be replaced: 'C' gives \\.\C:. Without a backslash
    // at the end the path names the volume itself, not its root folder.
    wchar_t path[] = L"\\\\.\\?:";
    path[4] = drive_letter;
    const bool watch = mode == VolumeOpenMode::Watch;
    // Both modes share reading and writing, as a mounted volume is in use by others.
    // FILE_FLAG_OVERLAPPED must go with Watch: Control and WaitJournal choose their way of asking
    // by the mode alone.
    FileHandle volume(CreateFileW(path, watch ? GENERIC_READ : FILE_READ_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | (watch ? FILE_SHARE_DELETE : 0), nullptr,
                                  OPEN_EXISTING, watch ? FILE_FLAG_OVERLAPPED : 0, nullptr));
    if (!volume) {
        error = LastErrorOr(ERROR_OPEN_FAILED);
        return nullptr;
    }
    error = 0;
    return std::make_unique<WindowsVolumeDevice>(std::move(volume), mode);
}

}  // namespace quorl::index
